// One character-set rule for the text of tables: a table's text is in its
// language driver's primary code page (for dBASE the header's code-page
// byte names it), and every import and export converts at the file. Every
// printable 1252 character goes through every format and back into native
// and dBASE tables unchanged; a dBASE table from another program in code
// page 850 is converted on the way in and out.
#include "transfer_test.h"

using namespace trtest;

namespace {

// Every printable character of code page 1252 (the five bytes 1252 leaves
// undefined are no characters), in rows of at most 48 between two 'x'
// (so that no row starts or ends with a blank).
std::vector<std::string> printable1252Rows() {
  std::string all;
  for (unsigned b = 0x20; b < 0x100; ++b)
    if (b != 0x7F && b != 0x81 && b != 0x8D && b != 0x8F && b != 0x90 && b != 0x9D) all += char(b);
  std::vector<std::string> rows;
  for (size_t i = 0; i < all.size(); i += 48) rows.push_back("x" + all.substr(i, 48) + "x");
  return rows;
}

// Delimited text of the rows, quoted, quotes doubled.
std::string quotedLines(const std::vector<std::string> &rows) {
  std::string text;
  for (const std::string &r : rows) {
    std::string q;
    for (char c : r) q += c == '"' ? std::string("\"\"") : std::string(1, c);
    text += "\"" + q + "\"\r\n";
  }
  return text;
}

std::vector<std::string> firstColumn(const TableDump &d) {
  std::vector<std::string> v;
  for (const auto &row : d.rows) v.push_back(row.empty() ? std::string() : row[0]);
  return v;
}

struct Format {
  const char *name;
  uint16_t type;
  const char *file;
};

const Format kFormats[] = {
    {"delimited", TFT_DELIMITED, "OUT.TXT"},
    {"fixed", TFT_FIXED, "OUT.FIX"},
    {"xls", TFT_XLS, "OUT.XLS"},
    {"wks", TFT_WKS, "OUT.WKS"},
    {"wk1", TFT_WK1, "OUT.WK1"},
    {"wkt", TFT_WKT, "OUT.WKT"},
    {"wt1", TFT_WT1, "OUT.WT1"},
};

class TrCharset : public TransferTest {
 protected:
  // The rows into a new table of one text field FELD001.
  void makeSource(const std::string &table) {
    req_->fileType = TFT_DELIMITED;
    req_->tableKind = TTK_UNKNOWN; // by the name
    ASSERT_EQ(importText(quotedLines(printable1252Rows()), table), 0) << ::testing::PrintToString(codes());
    ASSERT_EQ(firstColumn(dumpTable(path(table))), printable1252Rows()) << table;
  }

  uint16_t transfer(bool import, const Format &f, const std::string &file, const std::string &table) {
    setNames(file, table);
    req_->fileType = f.type;
    req_->tableKind = TTK_UNKNOWN;
    req_->firstCell[0] = req_->lastCell[0] = 0;
    if (f.type == TFT_FIXED) {
      // The type letter of a text field: A native, C dBASE.
      bool dbase = table.size() > 4 && table.compare(table.size() - 4, 4, ".DBF") == 0;
      makeSpec(import ? "IMP.DB" : "EXP.DB", {{"FELD001", import ? (dbase ? "C60" : "A60") : "", 1, 60}},
               !import);
    } else {
      req_->specTable[0] = 0;
    }
    uint16_t rc = run(import);
    CLEANUPLINKEDLIST(nullptr, req_); // the host frees a scan's list
    return rc;
  }
};

TEST_F(TrCharset, EveryPrintableCharacterThroughEveryFormatAndBack) {
  for (const char *ext : {"DB", "DBF"}) {
    std::string source = std::string("SRC.") + ext, back = std::string("BACK.") + ext;
    makeSource(source);
    for (const Format &f : kFormats) {
      SCOPED_TRACE(std::string(f.name) + " " + ext);
      ASSERT_EQ(transfer(false, f, f.file, source), 0) << ::testing::PrintToString(codes());
      ASSERT_EQ(transfer(true, f, f.file, back), 0) << ::testing::PrintToString(codes());
      EXPECT_EQ(firstColumn(dumpTable(path(back))), printable1252Rows());
    }
  }
}

// A dBASE table we write is stamped ANSI (code-page byte 0x03) and holds
// the 1252 bytes themselves, as other programs read that byte.
TEST_F(TrCharset, NewDbaseTableIsAnsiAndHoldsTheBytes) {
  makeSource("SRC.DBF");
  std::string file = slurp(path("SRC.DBF"));
  ASSERT_GT(file.size(), 29u);
  EXPECT_EQ(uint8_t(file[29]), 0x03);
  for (const std::string &row : printable1252Rows()) EXPECT_NE(file.find(row), std::string::npos) << row;
}

// A dBASE table whose header names code page 850 (as DOS programs write
// it): its bytes are converted to the file's character set on export and
// from it on import, so the same characters come out and go in.
TEST_F(TrCharset, DbaseTableInCodePage850ConvertsAtTheFile) {
  req_->fileType = TFT_DELIMITED;
  ASSERT_EQ(importText("\"Mxller\"\r\n", "OEM.DBF"), 0);
  std::string dbf = slurp(path("OEM.DBF"));
  dbf[29] = 0x02;
  dbf[dbf.find("Mxller") + 1] = char(0x81); // 'ü' in 850
  spit(path("OEM.DBF"), dbf);

  struct Case {
    uint16_t ansi;
    const char *exported; // the file's bytes
  } cases[] = {{1, "\"M\xFCller\"\r\n"}, {0, "\"M\x81ller\"\r\n"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.ansi);
    req_->ansi = c.ansi;
    setNames("OUT.TXT", "OEM.DBF");
    req_->fileType = TFT_DELIMITED;
    ASSERT_EQ(run(false), 0) << ::testing::PrintToString(codes());
    EXPECT_EQ(slurp(path("OUT.TXT")), c.exported);
  }
  // An ANSI file appended: its 'ü' lands as the table's 0x81.
  req_->ansi = 1;
  req_->append = 1;
  ASSERT_EQ(importText("\"Gr\xFC\xDF\"\r\n", "OEM.DBF"), 0) << ::testing::PrintToString(codes());
  EXPECT_NE(slurp(path("OEM.DBF")).find("Gr\x81\xE1"), std::string::npos);
}

} // namespace
