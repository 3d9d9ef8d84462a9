// The text driver and the dBASE driver through the whole engine, as the
// import and export use them: a delimited text copied into a dBASE table
// through the layout of the table's fields, a table copied out into a new
// text file, and a fixed-column text read by a layout of positions.
#include "engtest.h"

#include <fstream>
#include <sstream>

using namespace engtest;

namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void spit(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data.data(), std::streamsize(data.size()));
}

class TextTransfer : public EngineTest {
 protected:
  // Gives the text cursor the layout of the table's fields.
  void layoutFromTable(ENGCUR table, const char* tableDriver, ENGCUR text, const char* textDriver) {
    CURPROPS p{};
    ASSERT_EQ(EngGetCurProps(table, &p), 0);
    std::vector<FLDDESC> d(p.fieldCount), t(p.fieldCount);
    ASSERT_EQ(EngGetFieldDescs(table, d.data()), 0);
    ASSERT_EQ(EngConvertFieldDescs(tableDriver, textDriver, p.fieldCount, d.data(), t.data()), 0);
    ASSERT_EQ(EngSetFieldLayout(text, p.fieldCount, t.data()), 0);
  }
};

}  // namespace

TEST_F(TextTransfer, DelimitedTextIntoDbaseTable) {
  spit(path("KUNDEN.TXT"),
       "\"Anna\";12;24.12.1999;\"erste\"\r\n"
       "\"M\x81ller \"\"Max\"\"\";-7;;\r\n"
       "Carla;40000;01.01.2000\n"
       "Dora;;;");  // last line without its end
  TableDef t;
  t.name = "KUNDEN.DBF";
  t.driver = ENG_DRV_DBASE;
  // The import's descriptors: the numbered dBASE types.
  t.fields = {{"FELD001", 0x0201, 12}, {"FELD002", 0x0202, 6}, {"FELD003", 0x0205}, {"FELD004", 0x0201, 5}};
  ASSERT_EQ(createTable(db_, t), 0);

  ENGCUR table = nullptr, text = nullptr;
  ASSERT_EQ(openTable(db_, "KUNDEN.DBF", &table, ENG_DRV_DBASE), 0);
  ASSERT_EQ(openTable(db_, "KUNDEN.TXT", &text, "ASCIIDRV-\"-;"), 0);
  layoutFromTable(table, ENG_DRV_DBASE, text, "ASCIIDRV-\"-;");
  uint32_t copied = 0, failed = 0;
  ASSERT_EQ(EngCopyRecords(text, table, 0, nullptr, nullptr, 0, &copied, &failed, 1), 0);
  EXPECT_EQ(copied, 4u);
  EXPECT_EQ(failed, 0u);
  ASSERT_EQ(EngCloseCursor(&text), 0);
  ASSERT_EQ(EngCloseCursor(&table), 0);

  // The result is a plain dBASE file.
  std::string dbf = slurp(path("KUNDEN.DBF"));
  ASSERT_GT(dbf.size(), 32u);
  EXPECT_EQ(uint8_t(dbf[0]), 0x03);
  EXPECT_EQ(dbf[4], 4);
  size_t first = 32 + 4 * 32 + 1;
  EXPECT_EQ(dbf.substr(first, 1 + 12 + 6 + 8 + 5), " Anna            12" "19991224" "erste");
  EXPECT_NE(dbf.find("M\x81ller \"Max\""), std::string::npos);
  EXPECT_NE(dbf.find("Carla        40000" "20000101"), std::string::npos);
}

TEST_F(TextTransfer, DbaseTableOutToNewDelimitedText) {
  TableDef t;
  t.name = "ARTIKEL.DBF";
  t.driver = ENG_DRV_DBASE;
  t.fields = {{"NAME", ENG_FLD_ZSTRING, 10}, {"PREIS", 0x0206, 10, 0, 2}, {"DA", ENG_FLD_DATE}};
  ASSERT_EQ(createTable(db_, t), 0);
  ENGCUR table = nullptr;
  ASSERT_EQ(openTable(db_, "ARTIKEL.DBF", &table, ENG_DRV_DBASE), 0);
  {
    Record r(table);
    r.putText(1, "Schraube");
    r.put<double>(2, 0.25);
    ENGDATE d = 730120;
    r.put<ENGDATE>(3, d);
    ASSERT_EQ(EngInsertRecord(table, 0, r.data()), 0);
    r.blank();
    r.putText(1, "a;b");
    ASSERT_EQ(EngInsertRecord(table, 0, r.data()), 0);
  }

  spit(path("ARTIKEL.TXT"), "");
  ENGCUR text = nullptr;
  ASSERT_EQ(openTable(db_, "ARTIKEL.TXT", &text, "ASCIIDRV-\"-;"), 0);
  layoutFromTable(table, ENG_DRV_DBASE, text, "ASCIIDRV-\"-;");
  uint32_t copied = 0, failed = 0;
  ASSERT_EQ(EngCopyRecords(table, text, 0, nullptr, nullptr, 0, &copied, &failed, 1), 0);
  EXPECT_EQ(copied, 2u);
  EXPECT_EQ(failed, 0u);
  ASSERT_EQ(EngCloseCursor(&text), 0);
  ASSERT_EQ(EngCloseCursor(&table), 0);
  EXPECT_EQ(slurp(path("ARTIKEL.TXT")), "\"Schraube\";0.25;01.01.2000\r\n\"a;b\";;\r\n");
}

TEST_F(TextTransfer, FixedColumnsIntoTable) {
  spit(path("FEST.TXT"),
       "Anna                12345\r\n"
       "Bernd               7\r\n"
       "\r\n"
       "Carla");
  TableDef t;
  t.name = "FEST.DBF";
  t.driver = ENG_DRV_DBASE;
  t.fields = {{"NAME", 0x0201, 20}, {"PLZ", 0x0202, 5}};
  ASSERT_EQ(createTable(db_, t), 0);
  ENGCUR table = nullptr, text = nullptr;
  ASSERT_EQ(openTable(db_, "FEST.DBF", &table, ENG_DRV_DBASE), 0);
  ASSERT_EQ(openTable(db_, "FEST.TXT", &text, ENG_DRV_ASCII), 0);
  layoutFromTable(table, ENG_DRV_DBASE, text, ENG_DRV_ASCII);
  uint32_t copied = 0, failed = 0;
  ASSERT_EQ(EngCopyRecords(text, table, 0, nullptr, nullptr, 0, &copied, &failed, 1), 0);
  EXPECT_EQ(copied, 3u);
  EXPECT_EQ(failed, 0u);
  ASSERT_EQ(EngCloseCursor(&text), 0);
  ASSERT_EQ(EngCloseCursor(&table), 0);
  std::string dbf = slurp(path("FEST.DBF"));
  size_t first = 32 + 2 * 32 + 1;
  EXPECT_EQ(dbf.substr(first, 3 * 26),
            " Anna                12345"
            " Bernd                   7"
            " Carla                    ");
}
