// DOS worksheets through the transfer library: import of sheets as the DOS
// programs wrote them (cells in any order, names row, formulas), the range
// scan, failures that leave no table, and every format's export read back.
#include "transfer_test.h"

#include "../sheets/tests/sheet_fixtures.h"
#include "wks_shared.h"

#include <cvtest/native_file.h>

#include <cvsheets/sheet_table.h>

using namespace trtest;
using namespace fixture;

namespace {

struct SheetFile {
  const char *name;
  uint16_t type;
  bool wt1;
};
const SheetFile kSheets[] = {{"IN.WKS", TFT_WKS, false},
                             {"IN.WK1", TFT_WK1, false},
                             {"IN.WKT", TFT_WKT, false},
                             {"IN.WT1", TFT_WT1, true}};

Bytes Sample(bool wt1) {
  return Cat({WBof(), WRange(0, 0, 2, 3), WName("LISTE", 0, 0, 2, 3, wt1), WLabel(0, 0, "Name", wt1),
              WLabel(1, 0, "Menge", wt1), WLabel(2, 0, "Datum", wt1),
              /* rows out of order */
              WLabel(0, 3, "Drei", wt1), WInteger(1, 3, 30), WNumber(2, 3, 36526, 0xF2),
              WLabel(0, 1, "Eins", wt1), WInteger(1, 1, 10), WNumber(2, 1, 36585, 0xF2),
              WFormula(0, 2, 0, true), WString(0, 2, "Zwei", wt1), WFormula(1, 2, 20, false),
              WInteger(9, 9, 1), WEof()});
}

class WksTransfer : public TransferTest {
 protected:
  uint16_t importSheet(const SheetFile &s, const Bytes &bytes, const std::string &table = "T.DB") {
    return importFile(bytes, s.name, s.type, table);
  }
};

} // namespace

TEST_F(WksTransfer, ImportsEveryFormat) {
  for (const SheetFile &s : kSheets) {
    req_->fieldNamesRow = 1;
    req_->firstCell[0] = req_->lastCell[0] = 0;
    ASSERT_EQ(importSheet(s, Sample(s.wt1)), 0) << s.name << ::testing::PrintToString(codes());
    TableDump d = dumpTable(path("T.DB"));
    ASSERT_EQ(d.status, 0) << s.name;
    EXPECT_EQ(names(d), "Name,Menge,Datum") << s.name;
    EXPECT_EQ(sigs(d), "A4,N,D") << s.name;
    EXPECT_EQ(rowsText(d), "Eins|10|2000-02-29\nZwei|20|\nDrei|30|2000-01-01\n") << s.name;
    CLEANUPLINKEDLIST(nullptr, req_);
  }
}

TEST_F(WksTransfer, RangeScan) {
  spit(path("IN.WK1"), [] {
    auto b = Sample(false);
    return std::string(b.begin(), b.end());
  }());
  setNames("IN.WK1", "T.DB");
  req_->fileType = TFT_WK1;
  std::snprintf(req_->firstCell, sizeof req_->firstCell, "B2");
  ASSERT_EQ(SHEETSCANFORRANGES(req_), 0);
  EXPECT_STREQ(req_->firstCell, "B2") << "a given text stays";
  EXPECT_STREQ(req_->lastCell, "C4");
  ASSERT_NE(req_->ranges, nullptr);
  EXPECT_STREQ(req_->ranges->name, "(keine)");
  ASSERT_NE(req_->ranges->next, nullptr);
  EXPECT_STREQ(req_->ranges->next->name, "LISTE");
  EXPECT_STREQ(req_->ranges->next->lastCell, "C4");
  CLEANUPLINKEDLIST(nullptr, req_);

  spit(path("BAD.WK1"), "not a sheet");
  setNames("BAD.WK1", "T.DB");
  EXPECT_EQ(SHEETSCANFORRANGES(req_), TE_BADINPUT);
}

TEST_F(WksTransfer, FailuresLeaveNoTable) {
  struct Case {
    const char *what;
    Bytes bytes;
    const char *from;
    const char *to;
    uint16_t code;
  } cases[] = {
      {"no BOF", Cat({WRange(0, 0, 1, 1), WEof()}), "A1", "B2", TE_BADINPUT},
      {"password", Cat({WBof(), Rec(75, Bytes{1, 2}), WRange(0, 0, 1, 1), WEof()}), "", "", TE_PASSWORD},
      {"a cell record that lies",
       Cat({WBof(), WRange(0, 0, 0, 1), WInteger(0, 0, 1), Rec(14, Bytes{0xF1, 0, 0, 1, 0}), WEof()}), "A1",
       "A2", TE_BADINPUT},
      {"past IV", Cat({WBof(), WRange(0, 0, 0, 0), WEof()}), "A1", "IW2", TE_RANGETOOBIG},
      // Later versions keep their cells otherwise: refused, not read as blanks.
      {"a multi-sheet version", Cat({WBof(0x1000), WRange(0, 0, 0, 0), WInteger(0, 0, 7), WEof()}), "", "",
       TE_BADINPUT},
      {"a version after WT1", Cat({WBof(0x5121), WRange(0, 0, 0, 0), WInteger(0, 0, 7), WEof()}), "", "",
       TE_BADINPUT},
  };
  for (auto &c : cases) {
    std::snprintf(req_->firstCell, sizeof req_->firstCell, "%s", c.from);
    std::snprintf(req_->lastCell, sizeof req_->lastCell, "%s", c.to);
    EXPECT_EQ(importSheet(kSheets[1], c.bytes), c.code) << c.what << ::testing::PrintToString(codes());
    EXPECT_EQ(files(), (std::vector<std::string>{"IN.WK1"})) << c.what;
  }
}

TEST_F(WksTransfer, ExportReadsBackInEveryFormat) {
  ASSERT_EQ(importText("\"Schraube\";0,25;1200;31.12.1999\n\"Mutter\";0,1;-8;29.02.2000\n;;;\n"), 0);
  for (const SheetFile &s : kSheets) {
    std::string out = std::string("OUT") + (s.name + 2);
    setNames(out, "T.DB");
    req_->fileType = s.type;
    req_->fieldNamesRow = 1;
    ASSERT_EQ(run(false), 0) << s.name << ::testing::PrintToString(codes());
    setNames(out, "BACK.DB");
    req_->firstCell[0] = req_->lastCell[0] = 0;
    ASSERT_EQ(run(true), 0) << s.name << ::testing::PrintToString(codes());
    TableDump back = dumpTable(path("BACK.DB"));
    ASSERT_EQ(back.status, 0) << s.name;
    EXPECT_EQ(names(back), "FELD001,FELD002,FELD003,FELD004") << s.name;
    EXPECT_EQ(sigs(back), "A8,N,S,D") << s.name;
    // The blank last record has no cell in the sheet: no row comes back for it.
    EXPECT_EQ(rowsText(back), "Schraube|0.25|1200|1999-12-31\nMutter|0.1|-8|2000-02-29\n") << s.name;
    CLEANUPLINKEDLIST(nullptr, req_);
  }
}

TEST_F(WksTransfer, ExportRefusesItsOwnTable) {
  ASSERT_EQ(importText("1\n"), 0);
  setNames("T.DB", "T.DB");
  req_->fileType = TFT_WK1;
  EXPECT_EQ(run(false), TE_FILENAME);
}

TEST_F(WksTransfer, NamesTheEngineRefusesBecomeGeneric) {
  Bytes sheet = Cat({WBof(), WRange(0, 0, 1, 1), WLabel(0, 0, "(Preis)"), WLabel(1, 0, "Menge"),
                     WNumber(0, 1, 2.5), WInteger(1, 1, 3), WEof()});
  req_->fieldNamesRow = 1;
  ASSERT_EQ(importSheet(kSheets[1], sheet), 0) << ::testing::PrintToString(codes());
  TableDump d = dumpTable(path("T.DB"));
  EXPECT_EQ(names(d), "FELD001,Menge"); // only the refused name is generic
  EXPECT_EQ(rowsText(d), "2.5|3\n");
}

TEST_F(WksTransfer, NamesRowAloneImportsNoRecords) {
  // The names row alone, also at the sheet's very last row (8192), where
  // moving the block below it must not leave the sheet.
  struct Case {
    unsigned row;
    const char *from;
    const char *to;
  } cases[] = {
      {0, "A1", "B1"},
      {8191, "A8192", "B8192"},
  };
  for (auto &c : cases) {
    Bytes sheet = Cat(
        {WBof(), WRange(0, c.row, 1, c.row), WLabel(0, c.row, "Name"), WLabel(1, c.row, "Menge"), WEof()});
    req_->fieldNamesRow = 1;
    std::snprintf(req_->firstCell, sizeof req_->firstCell, "%s", c.from);
    std::snprintf(req_->lastCell, sizeof req_->lastCell, "%s", c.to);
    ASSERT_EQ(importSheet(kSheets[1], sheet), 0) << c.from << ::testing::PrintToString(codes());
    TableDump d = dumpTable(path("T.DB"));
    ASSERT_EQ(d.status, 0) << c.from;
    EXPECT_EQ(names(d), "Name,Menge") << c.from;
    EXPECT_TRUE(d.rows.empty()) << c.from << ": " << d.rows.size() << " records";
  }
}

namespace {

// A table of n records of one number field.
std::string numberLines(unsigned n) {
  std::string s;
  s.reserve(n * 6);
  for (unsigned i = 0; i < n; ++i) s += std::to_string(i) + "\n";
  return s;
}

} // namespace

TEST_F(WksTransfer, RowLimitCutsAndWarnsOnce) {
  // Sheet rows are limited to 8192 (DOS sheets) and 16384 (Excel), the
  // names row counted; the rest is left out after one warning.
  ASSERT_EQ(importText(numberLines(8192), "W.DB"), 0);
  ASSERT_EQ(importText(numberLines(16384), "X.DB"), 0);
  struct Case {
    const char *table;
    const char *file;
    uint16_t type;
    bool names;
    bool warns;
    unsigned rows;
  } cases[] = {
      {"W.DB", "A.WK1", TFT_WK1, false, false, 8192}, {"W.DB", "B.WK1", TFT_WK1, true, true, 8192},
      {"W.DB", "C.WT1", TFT_WT1, true, true, 8192},   {"X.DB", "D.XLS", TFT_XLS, false, false, 16384},
      {"X.DB", "E.XLS", TFT_XLS, true, true, 16384},
  };
  for (auto &c : cases) {
    int warnings = 0;
    CvDialogDriver driver;
    driver.messageBox = [&](const CvMessageBoxInfo &m) {
      ++warnings;
      EXPECT_EQ(m.caption, "Warnung");
      EXPECT_EQ(m.text.rfind("Die zu exportierende Tabelle enth\xE4lt mehr Datens\xE4tze", 0), 0u) << m.text;
      EXPECT_EQ(m.style & 0x0F, unsigned(MB_OK));
      return IDOK;
    };
    CvInstallDialogDriver(driver);
    setNames(c.file, c.table);
    req_->fileType = c.type;
    req_->fieldNamesRow = c.names ? 1 : 0;
    req_->silent = 0;
    uint16_t rc = run(false);
    req_->silent = 1;
    CvRemoveDialogDriver();
    ASSERT_EQ(rc, 0) << c.file << ::testing::PrintToString(codes());
    EXPECT_EQ(warnings, c.warns ? 1 : 0) << c.file;
    std::string b = slurp(path(c.file));
    ASSERT_GT(b.size(), 40u) << c.file;
    auto w16 = [&](size_t at) { return unsigned(uint8_t(b[at])) | (unsigned(uint8_t(b[at + 1])) << 8); };
    if (c.type == TFT_XLS) {
      EXPECT_EQ(w16(10 + 4 + 6), c.rows) << c.file << ": rows in the INDEX";
    } else {
      EXPECT_EQ(w16(16), c.rows - 1) << c.file << ": last row of the RANGE";
    }
    // Read back (by the sheet reader alone: an engine import of this many
    // rows commits every record): the data rows that fit, in order.
    cvsheets::ImportedTable back;
    Bytes bytes(b.begin(), b.end());
    uint16_t brc = c.type == TFT_XLS
                       ? cvsheets::ImportXlsTable(bytes, "", "", c.names, cvsheets::TableKind::Native, back)
                       : cvsheets::ImportSheetTable(bytes, tran::sheetTypeOf(c.type), "", "", c.names,
                                                    cvsheets::TableKind::Native, back);
    ASSERT_EQ(brc, 0) << c.file;
    ASSERT_EQ(back.records.size(), c.rows - (c.names ? 1 : 0)) << c.file;
    // Small whole numbers: 16-bit integers in the DOS sheets, doubles in Excel.
    auto number = [](const cvsheets::PutValue &v) {
      return v.kind == cvsheets::PutValue::Integer  ? double(v.integer)
             : v.kind == cvsheets::PutValue::Double ? v.number
                                                    : -1.0;
    };
    EXPECT_EQ(number(back.records.front()[0]), 0) << c.file;
    EXPECT_EQ(number(back.records.back()[0]), c.rows - (c.names ? 2 : 1)) << c.file;
  }
}

TEST_F(WksTransfer, DeclinedOverwriteKeepsFileAndTable) {
  ASSERT_EQ(importText("1\n2\n"), 0);
  struct Case {
    const char *file;
    uint16_t type;
    bool import;
    const char *question;
  } cases[] = {
      {"OLD.XLS", TFT_XLS, false,
       "Datei bereits vorhanden. \xDC"
       "berschreiben?"},
      {"OLD.WK1", TFT_WK1, false,
       "Datei bereits vorhanden. \xDC"
       "berschreiben?"},
      {"OLD.XLS", TFT_XLS, true,
       "Tabelle bereits vorhanden. \xDC"
       "berschreiben?"},
      {"OLD.WK1", TFT_WK1, true,
       "Tabelle bereits vorhanden. \xDC"
       "berschreiben?"},
  };
  // Sheets to import (and to be kept when an export is declined).
  for (const char *f : {"OLD.XLS", "OLD.WK1"}) {
    setNames(f, "T.DB");
    req_->fileType = std::string(f).find("XLS") != std::string::npos ? TFT_XLS : TFT_WK1;
    ASSERT_EQ(run(false), 0) << f;
  }
  for (auto &c : cases) {
    std::string before = slurp(path(c.file));
    int asked = 0;
    CvDialogDriver driver;
    driver.messageBox = [&](const CvMessageBoxInfo &m) {
      ++asked;
      EXPECT_EQ(m.text, c.question);
      EXPECT_EQ(m.caption, "Warnung");
      return IDCANCEL;
    };
    CvInstallDialogDriver(driver);
    setNames(c.file, "T.DB");
    req_->fileType = c.type;
    std::snprintf(req_->firstCell, sizeof req_->firstCell, "A1");
    std::snprintf(req_->lastCell, sizeof req_->lastCell, "A2");
    req_->silent = 0;
    uint16_t rc = run(c.import);
    req_->silent = 1;
    CvRemoveDialogDriver();
    EXPECT_EQ(rc, 1) << c.file << (c.import ? " import" : " export");
    EXPECT_EQ(asked, 1) << c.file;
    EXPECT_TRUE(posted_.empty()) << c.file << ::testing::PrintToString(codes());
    EXPECT_EQ(slurp(path(c.file)), before) << c.file;
    EXPECT_EQ(rowsText(dumpTable(path("T.DB"))), "1\n2\n") << c.file;
  }
}

TEST_F(WksTransfer, AppendAddsRowsInsteadOfReplacing) {
  req_->fieldNamesRow = 1;
  req_->append = 1;
  for (int pass = 1; pass <= 2; ++pass) {
    // The first pass makes the missing table, the second adds to it.
    req_->firstCell[0] = req_->lastCell[0] = 0;
    ASSERT_EQ(importSheet(kSheets[1], Sample(false)), 0) << pass << ::testing::PrintToString(codes());
    TableDump d = dumpTable(path("T.DB"));
    ASSERT_EQ(d.status, 0);
    EXPECT_EQ(names(d), "Name,Menge,Datum");
    EXPECT_EQ(d.rows.size(), 3u * pass) << pass;
    EXPECT_EQ(d.rows.back(), (std::vector<std::string>{"Drei", "30", "2000-01-01"})) << pass;
  }
  EXPECT_EQ(files(), (std::vector<std::string>{"IN.WK1", "T.DB"})) << "no temporary table left";
}

// A sheet holds 8192 rows: a RANGE record that claims 65,535 rows for one
// cell (a 34-byte file) gives a block that ends at the sheet's last row, and
// a range starting past it is too big. (The import itself then makes one
// record per block row: SheetClaimingEveryRowImportsInOneCommit.)
TEST_F(WksTransfer, BlockStaysWithinTheSheet) {
  Bytes sheet = Cat({WBof(), WRange(0, 0, 0, 65534), WInteger(0, 0, 7), WEof()});
  spit(path("BIG.WK1"), std::string(sheet.begin(), sheet.end()));
  setNames("BIG.WK1", "T.DB");
  req_->fileType = TFT_WK1;
  struct Case {
    uint16_t silent;
    const char *from, *to;
    uint16_t rc;
    unsigned rows;
  } cases[] = {{1, "", "", 0, cvsheets::kWksMaxRows},
               {0, "A1", "A65535", 0, cvsheets::kWksMaxRows},
               {0, "A8192", "A9000", 0, 1},
               {0, "A8193", "A9000", TE_RANGETOOBIG, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.from) + ":" + c.to);
    req_->silent = c.silent;
    std::snprintf(req_->firstCell, sizeof req_->firstCell, "%s", c.from);
    std::snprintf(req_->lastCell, sizeof req_->lastCell, "%s", c.to);
    cvsheets::CellRange block;
    posted_.clear();
    SrvErrorBegin(SrvErrorContextOf(nullptr));
    EXPECT_EQ(tran::importBlock(req_, SHEETSCANFORRANGES, cvsheets::kWksMaxRows, &block), c.rc);
    SrvErrorEnd(SrvErrorContextOf(nullptr));
    CLEANUPLINKEDLIST(nullptr, req_);
    if (c.rc == 0) { EXPECT_EQ(block.rows(), c.rows); }
  }
}

// The import of such a sheet makes the records its cells fill (rows below
// the last cell are no records), in one commit of the built table: as a
// one-cell sheet does.
TEST_F(WksTransfer, SheetClaimingEveryRowImportsInOneCommit) {
  uint32_t commits[2] = {0, 0};
  const unsigned lastRows[2] = {0, 65534};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(lastRows[i]);
    req_->firstCell[0] = req_->lastCell[0] = 0;
    Bytes sheet = Cat({WBof(), WRange(0, 0, 0, lastRows[i]), WInteger(0, 0, 7), WEof()});
    ASSERT_EQ(importSheet(kSheets[1], sheet), 0) << ::testing::PrintToString(codes());
    TableDump d = dumpTable(path("T.DB"));
    ASSERT_EQ(d.rows.size(), 1u);
    EXPECT_EQ(d.rows.front(), (std::vector<std::string>{"7"}));
    commits[i] = cvtest::nativeCommitCount(path("T.DB"));
  }
  EXPECT_NE(commits[0], 0u);
  EXPECT_EQ(commits[1], commits[0]);
}
