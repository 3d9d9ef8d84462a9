// The text driver and the dBASE driver through the whole engine, as the
// import and export use them: a delimited text copied into a dBASE table
// through the layout of the table's fields, a table copied out into a new
// text file, and a fixed-column text read by a layout of positions.
#include <cvtest/files.h>
#include "engtest.h"

#include <fstream>
#include <sstream>

using namespace engtest;

namespace {

using cvtest::slurp;
using cvtest::spit;

class TextTransfer : public EngineTest {
 protected:
  // Gives the text cursor the layout of the table's fields.
  void layoutFromTable(ENGCUR table, const char *tableDriver, ENGCUR text, const char *textDriver) {
    CURPROPS p{};
    ASSERT_EQ(EngGetCurProps(table, &p), 0);
    std::vector<FLDDESC> d(p.fieldCount), t(p.fieldCount);
    ASSERT_EQ(EngGetFieldDescs(table, d.data()), 0);
    ASSERT_EQ(EngConvertFieldDescs(tableDriver, textDriver, p.fieldCount, d.data(), t.data()), 0);
    ASSERT_EQ(EngSetFieldLayout(text, p.fieldCount, t.data()), 0);
  }
};

} // namespace

TEST_F(TextTransfer, DelimitedTextIntoDbaseTable) {
  spit(path("KUNDEN.TXT"),
       "\"Anna\";12;24.12.1999;\"erste\"\r\n"
       "\"M\x81ller \"\"Max\"\"\";-7;;\r\n"
       "Carla;40000;01.01.2000\n"
       "Dora;;;"); // last line without its end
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
  EXPECT_EQ(dbf.substr(first, 1 + 12 + 6 + 8 + 5), " Anna            12"
                                                   "19991224"
                                                   "erste");
  EXPECT_NE(dbf.find("M\x81ller \"Max\""), std::string::npos);
  EXPECT_NE(dbf.find("Carla        40000"
                     "20000101"),
            std::string::npos);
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
  spit(path("FEST.TXT"), "Anna                12345\r\n"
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
  EXPECT_EQ(dbf.substr(first, 3 * 26), " Anna                12345"
                                       " Bernd                   7"
                                       " Carla                    ");
}

// The export's way: the text file is made as a table with no fields, then
// the layout names each field's width and its column (gaps included).
TEST_F(TextTransfer, FixedExportIntoFieldlessTextByColumns) {
  TableDef t;
  t.name = "ADRESSEN.DBF";
  t.driver = ENG_DRV_DBASE;
  t.fields = {{"NAME", 0x0201, 10}, {"PLZ", 0x0201, 5}};
  ASSERT_EQ(createTable(db_, t), 0);
  ENGCUR table = nullptr;
  ASSERT_EQ(openTable(db_, "ADRESSEN.DBF", &table, ENG_DRV_DBASE), 0);
  {
    Record r(table);
    r.putText(1, "Anna");
    r.putText(2, "123");
    ASSERT_EQ(EngInsertRecord(table, 0, r.data()), 0);
  }
  TableDef text;
  text.name = "ADRESSEN.TXT";
  text.driver = ENG_DRV_ASCII;
  ASSERT_EQ(createTable(db_, text), 0);
  ENGCUR out = nullptr;
  ASSERT_EQ(openTable(db_, "ADRESSEN.TXT", &out, ENG_DRV_ASCII), 0);
  CURPROPS p{};
  ASSERT_EQ(EngGetCurProps(table, &p), 0);
  std::vector<FLDDESC> d(p.fieldCount), c(p.fieldCount);
  ASSERT_EQ(EngGetFieldDescs(table, d.data()), 0);
  ASSERT_EQ(EngConvertFieldDescs(ENG_DRV_DBASE, ENG_DRV_ASCII, p.fieldCount, d.data(), c.data()), 0);
  // Name in columns 3..8 (cut to 6 characters), postcode from column 12.
  c[0].offset = 2;
  c[0].length = 6;
  c[1].offset = 11;
  c[1].length = 5;
  ASSERT_EQ(EngSetFieldLayout(out, p.fieldCount, c.data()), 0);
  uint32_t copied = 0, failed = 0;
  ASSERT_EQ(EngCopyRecords(table, out, 0, nullptr, nullptr, 0, &copied, &failed, 1), 0);
  EXPECT_EQ(copied, 1u);
  ASSERT_EQ(EngCloseCursor(&out), 0);
  ASSERT_EQ(EngCloseCursor(&table), 0);
  EXPECT_EQ(slurp(path("ADRESSEN.TXT")), "  Anna     123\r\n");

  // Read back through the same columns.
  ASSERT_EQ(openTable(db_, "ADRESSEN.TXT", &out, ENG_DRV_ASCII), 0);
  ASSERT_EQ(EngSetFieldLayout(out, p.fieldCount, c.data()), 0);
  Record r(out);
  ASSERT_EQ(EngNextRecord(out, 0, r.data(), nullptr), 0);
  EXPECT_EQ(r.text(1), "Anna");
  EXPECT_EQ(r.text(2), "123");
  EXPECT_EQ(EngNextRecord(out, 0, r.data(), nullptr), ENGERR_EOF);
  ASSERT_EQ(EngCloseCursor(&out), 0);
}

// Converted into text types, the fields follow one another in the line.
TEST_F(TextTransfer, ConversionIntoTextLaysColumnsEndToEnd) {
  std::vector<FLDDESC> d =
      fieldDescs({{"A", ENG_FLD_ZSTRING, 7}, {"B", ENG_FLD_INT16}, {"C", ENG_FLD_ZSTRING, 3}});
  d[1].offset = 8; // record-buffer offsets of the source must not leak into columns
  d[2].offset = 11;
  std::vector<FLDDESC> t(d.size());
  ASSERT_EQ(EngConvertFieldDescs(nullptr, ENG_DRV_ASCII, 3, d.data(), t.data()), 0);
  EXPECT_EQ(t[0].offset, 0);
  EXPECT_EQ(t[1].offset, t[0].length);
  EXPECT_EQ(t[2].offset, t[0].length + t[1].length);
  EXPECT_EQ(t[0].length, 7);
}

TEST_F(TextTransfer, QuoteEveryFieldPropertyReachesTheTextDriver) {
  TableDef t;
  t.name = "PREISE";
  t.fields = {{"NAME", ENG_FLD_ZSTRING, 10}, {"PREIS", ENG_FLD_FLOAT}};
  ASSERT_EQ(createTable(db_, t), 0);
  ENGCUR table = nullptr;
  ASSERT_EQ(openTable(db_, "PREISE", &table), 0);
  {
    Record r(table);
    r.putText(1, "Mutter");
    r.put<double>(2, 1.5);
    ASSERT_EQ(EngInsertRecord(table, 0, r.data()), 0);
  }
  for (uint32_t quoteAll : {0u, 1u}) {
    SCOPED_TRACE(quoteAll);
    TableDef text;
    text.name = "PREISE.TXT";
    text.driver = "ASCIIDRV-\"-,";
    ASSERT_EQ(createTable(db_, text), 0);
    ENGCUR out = nullptr;
    ASSERT_EQ(openTable(db_, "PREISE.TXT", &out, "ASCIIDRV-\"-,"), 0);
    ASSERT_EQ(EngSetProperty(out, 0x03050000, quoteAll), 0);
    layoutFromTable(table, "", out, "ASCIIDRV-\"-,");
    uint32_t copied = 0, failed = 0;
    ASSERT_EQ(EngCopyRecords(table, out, 0, nullptr, nullptr, 0, &copied, &failed, 1), 0);
    ASSERT_EQ(EngCloseCursor(&out), 0);
    EXPECT_EQ(slurp(path("PREISE.TXT")), quoteAll ? "\"Mutter\",\"1.5\"\r\n" : "\"Mutter\",1.5\r\n");
  }
  ASSERT_EQ(EngCloseCursor(&table), 0);
}

// Only a text file may be made without fields; the others keep refusing.
TEST_F(TextTransfer, FieldlessCreateOnlyForText) {
  struct Case {
    const char *name;
    const char *driver;
    ENGRESULT code;
  } cases[] = {
      {"LEER.TXT", ENG_DRV_ASCII, ENGERR_NONE},
      {"LEER2.TXT", "ASCIIDRV-\"-;", ENGERR_NONE},
      {"LEER", "", ENGERR_INVALIDPARAM},
      {"LEER.DBF", ENG_DRV_DBASE, ENGERR_INVALIDPARAM},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ENGTABLEDESC d{};
    std::strncpy(d.tableName, c.name, sizeof d.tableName - 1);
    std::strncpy(d.driverType, c.driver, sizeof d.driverType - 1);
    EXPECT_EQ(EngCreateTable(db_, 1, &d), c.code);
    EXPECT_EQ(std::filesystem::exists(path(c.name)), c.code == ENGERR_NONE);
  }
  // A field count without fields stays an error for every driver.
  ENGTABLEDESC d{};
  std::strcpy(d.tableName, "X.TXT");
  std::strcpy(d.driverType, ENG_DRV_ASCII);
  d.fieldCount = 2;
  EXPECT_EQ(EngCreateTable(db_, 1, &d), ENGERR_INVALIDPARAM);
}

// A record whose text the field type refuses fails alone: the cursor stands
// on it with 0x2702, the copy counts it as failed and goes on.
TEST_F(TextTransfer, RefusedRecordIsCountedAndTheCopyGoesOn) {
  spit(path("ZAHLEN.TXT"), "1;eins\r\nzwei;zwei\r\n3;drei\r\n70000;vier\r\n5;fuenf\r\n");
  TableDef t;
  t.name = "ZAHLEN";
  t.fields = {{"N", ENG_FLD_INT16}, {"WORT", ENG_FLD_ZSTRING, 8}};
  ASSERT_EQ(createTable(db_, t), 0);
  ENGCUR table = nullptr, text = nullptr;
  ASSERT_EQ(openTable(db_, "ZAHLEN", &table), 0);
  ASSERT_EQ(openTable(db_, "ZAHLEN.TXT", &text, "ASCIIDRV-\"-;"), 0);
  layoutFromTable(table, "", text, "ASCIIDRV-\"-;");

  // Walking the text: the refused records answer 0x2702 in their place.
  Record r(text);
  std::vector<ENGRESULT> walk;
  for (ENGRESULT rc = 0; rc != ENGERR_EOF;) walk.push_back(rc = EngNextRecord(text, 0, r.data(), nullptr));
  EXPECT_EQ(walk, (std::vector<ENGRESULT>{0, ENGERR_INVALIDPARAM, 0, ENGERR_INVALIDPARAM, 0, ENGERR_EOF}));

  uint32_t copied = 0, failed = 0;
  ASSERT_EQ(EngCopyRecords(text, table, 0, nullptr, nullptr, 0, &copied, &failed, 1), 0);
  EXPECT_EQ(copied, 3u);
  EXPECT_EQ(failed, 2u);
  uint32_t count = 0;
  ASSERT_EQ(EngRecordCount(table, &count), 0);
  EXPECT_EQ(count, 3u);
  // With a limit, failed records count towards it.
  ASSERT_EQ(EngCopyRecords(text, table, 0, nullptr, nullptr, 3, &copied, &failed, 1), 0);
  EXPECT_EQ(copied, 2u);
  EXPECT_EQ(failed, 1u);
  ASSERT_EQ(EngCloseCursor(&text), 0);
  ASSERT_EQ(EngCloseCursor(&table), 0);
}
