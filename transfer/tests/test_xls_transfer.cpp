// Excel worksheets through the transfer library: import of sheets built as
// Excel writes them, the range scan's list, append, the errors of bad
// files (and that they leave no table behind), and the export read back.
#include "transfer_test.h"

#include "../sheets/tests/sheet_fixtures.h"
#include "cvsheets/biff.h"

using namespace trtest;
using fixture::XlsBuilder;

namespace {

// Builds the workbook most tests here start from: a names row and two data rows, four columns
// wide, with row and column given from 0. The builder is returned rather than the bytes, so a test
// can switch flags or add cells before calling Build.
XlsBuilder Sample() {
  XlsBuilder b;
  // Cells pick one of these by position through their last argument: 1 makes a cell a date, 2 a
  // currency amount, and a cell without that argument stays plain. Reordering the list changes the
  // field types the import derives.
  b.xfFormats = {0, 14, 5}; // plain, date, currency
  b.Add(fixture::XLabel(0, 0, "Artikel"));
  b.Add(fixture::XLabel(0, 1, "Preis"));
  b.Add(fixture::XLabel(0, 2, "Datum"));
  b.Add(fixture::XNumber(0, 3, 1)); // a number in the names row
  b.Add(fixture::XLabel(1, 0, "Schraube"));
  // The two low bits of the packed value mean divide by 100 and integer: 0x4CE3 is 19683, shifted
  // right by 2 gives 4920, and divided by 100 gives 49.20.
  b.Add(fixture::XRk(1, 1, 0x4CE3, 2)); // 49.20 currency
  // Day number 36526 is 1 January 2000, which the import tests expect as 2000-01-01.
  b.Add(fixture::XNumber(1, 2, 36526, 1));
  b.Add(fixture::XBool(1, 3, 1));
  b.Add(fixture::XLabel(2, 0, "Mutter"));
  b.Add(fixture::XNumber(2, 1, 0.5, 2));
  b.Add(fixture::XBlank(2, 2));
  b.Add(fixture::XBool(2, 3, 0));
  // The numbers are first and last row, then first and last column, from 0: rows 0 to 2 and
  // columns 0 to 3 are A1:D3.
  b.names = {{0, "Liste", true, 0, 2, 0, 3}};
  return b;
}

class XlsTransfer : public TransferTest {
 protected:
  // Both corners are rewritten on each call, so a block set by an earlier import in the same test
  // does not carry over. Left empty, they select the whole sheet as long as the request is silent.
  uint16_t importXls(const fixture::Bytes &bytes, const char *from = "", const char *to = "",
                     const std::string &table = "T.DB") {
    setCells(from, to);
    return importFile(bytes, "IN.XLS", TFT_XLS, table);
  }
};

} // namespace

TEST_F(XlsTransfer, ImportsNamesTypesAndValues) {
  req_->fieldNamesRow = 1;
  ASSERT_EQ(importXls(Sample().Build()), 0) << ::testing::PrintToString(codes());
  TableDump d = dumpTable(path("T.DB"));
  ASSERT_EQ(d.status, 0);
  // The fourth column has a number where its name should be, so it gets the generated name
  // FELD004.
  EXPECT_EQ(names(d), "Artikel,Preis,Datum,FELD004");
  // The text width 8 is the length of "Schraube", the currency format makes the second column
  // money, and the truth values arrive as 16-bit integers 1 and 0.
  EXPECT_EQ(sigs(d), "A8,$,D,S");
  EXPECT_EQ(rowsText(d), "Schraube|49.2|2000-01-01|1\nMutter|0.5||0\n");
  EXPECT_EQ(files(), (std::vector<std::string>{"IN.XLS", "T.DB"}));
}

// A sheet without ROW records whose INDEX leads nowhere (blocks and rows
// 0) is read by scanning its cell records: every row arrives.
TEST_F(XlsTransfer, SheetWithoutRowRecordsIsReadByItsCells) {
  XlsBuilder b = Sample();
  b.bareCells = true;
  // Rows 3 to 39 add 37 records to the two of the sample, hence the 39 expected below. Each has a
  // cell in the second column only.
  for (uint16_t r = 3; r < 40; ++r) b.Add(fixture::XNumber(r, 1, r));
  req_->fieldNamesRow = 1;
  ASSERT_EQ(importXls(b.Build()), 0) << ::testing::PrintToString(codes());
  TableDump d = dumpTable(path("T.DB"));
  ASSERT_EQ(d.status, 0);
  EXPECT_EQ(names(d), "Artikel,Preis,Datum,FELD004");
  ASSERT_EQ(d.rows.size(), 39u);
  // Searching backwards from position 0 can match only at the start, so this compares the first
  // three records. The third, "|3||", shows that columns without a cell become blank fields.
  EXPECT_EQ(rowsText(d).rfind("Schraube|49.2|2000-01-01|1\nMutter|0.5||0\n|3||\n", 0), 0u) << rowsText(d);
}

TEST_F(XlsTransfer, ImportsIntoDBaseAndAppends) {
  req_->fieldNamesRow = 1;
  req_->tableKind = TTK_DBASE;
  // The block A1:C3 leaves out the fourth column, so the table has three fields.
  ASSERT_EQ(importXls(Sample().Build(), "A1", "C3", "T.DBF"), 0) << ::testing::PrintToString(codes());
  TableDump d = dumpTable(path("T.DBF"));
  ASSERT_EQ(d.status, 0);
  EXPECT_EQ(d.rows.size(), 2u);
  EXPECT_EQ(names(d), "ARTIKEL,PREIS,DATUM");
  // The request keeps its other settings, including the names row, so the second run adds two data
  // records and not the heading: 2 + 2 = 4.
  req_->append = 1;
  ASSERT_EQ(importXls(Sample().Build(), "A1", "C3", "T.DBF"), 0) << ::testing::PrintToString(codes());
  TableDump twice = dumpTable(path("T.DBF"));
  EXPECT_EQ(twice.rows.size(), 4u) << "the append flag adds rows instead of replacing the table";
}

TEST_F(XlsTransfer, RangeScanListsNamesAndFillsTheUsedArea) {
  // The bytes are held in one variable because both iterators of the string must come from the
  // same buffer; two Build calls would give two separate ones.
  spit(path("IN.XLS"), [] {
    auto b = Sample().Build();
    return std::string(b.begin(), b.end());
  }());
  setNames("IN.XLS", "T.DB");
  ASSERT_EQ(EXCELSCANFORRANGES(req_), 0);
  EXPECT_STREQ(req_->firstCell, "A1");
  EXPECT_STREQ(req_->lastCell, "D3");
  ASSERT_NE(req_->ranges, nullptr);
  EXPECT_STREQ(req_->ranges->name, "(keine)");
  ASSERT_NE(req_->ranges->next, nullptr);
  EXPECT_STREQ(req_->ranges->next->name, "Liste");
  EXPECT_STREQ(req_->ranges->next->firstCell, "A1");
  EXPECT_STREQ(req_->ranges->next->lastCell, "D3");
  EXPECT_EQ(req_->ranges->next->next, nullptr);
  // Frees the list the scan attached to the request and clears the pointer, so entries must not be
  // read after this call.
  CLEANUPLINKEDLIST(nullptr, req_);
  EXPECT_EQ(req_->ranges, nullptr);
}

TEST_F(XlsTransfer, BadFilesFailAndLeaveNoTable) {
  XlsBuilder noIndex = Sample();
  noIndex.noIndex = true;
  XlsBuilder pass = Sample();
  pass.filepass = true;
  fixture::Bytes biff5 = Sample().Build();
  // Overwrites the first record's identifier with the BIFF5 one; the remaining bytes stay as
  // built.
  cvsheets::Set16(biff5, 0, 0x0809);
  fixture::Bytes cut = Sample().Build();
  cut.resize(cut.size() - 45); // into the last row's cells
  struct Case {
    const char *what;
    fixture::Bytes bytes;
    const char *from;
    const char *to;
    uint16_t code;
  } cases[] = {
      {"BIFF5 workbook", biff5, "A1", "B2", TE_NOTXLS},
      {"no INDEX", noIndex.Build(), "A1", "B2", TE_XLSINDEX},
      {"password", pass.Build(), "A1", "B2", TE_PASSWORD},
      {"all 256 columns", Sample().Build(), "A1", "IV10", TE_RANGETOOBIG},
      {"no range", Sample().Build(), "", "", TE_CELLORDER},
      {"cut file", cut, "A1", "D3", TE_NOTXLS},
  };
  // The cases share one directory and overwrite the same IN.XLS, so a table left by any of them
  // would show up in the file list.
  for (auto &c : cases) {
    req_->silent = 0; // a silent request would fill the range itself
    EXPECT_EQ(importXls(c.bytes, c.from, c.to), c.code) << c.what;
    EXPECT_NE(std::find(codes().begin(), codes().end(), c.code), codes().end()) << c.what;
    EXPECT_EQ(files(), (std::vector<std::string>{"IN.XLS"})) << c.what;
  }
}

// The sheets' day numbers count a 29 February 1900: days before March 1900
// are written one number lower than later ones would suggest (1 January
// 1900 is day 1, 28 February day 59, 1 March day 61) and read back so.
TEST_F(XlsTransfer, DatesBeforeMarch1900HaveTheSheetsDayNumbers) {
  ASSERT_EQ(importText("01.01.1900\n28.02.1900\n01.03.1900\n"), 0);
  setNames("OUT.XLS", "T.DB");
  req_->fileType = TFT_XLS;
  ASSERT_EQ(run(false), 0) << ::testing::PrintToString(codes());
  const std::string text = slurp(path("OUT.XLS"));
  const std::vector<uint8_t> bytes(text.begin(), text.end());
  cvsheets::ExcelFile xf;
  ASSERT_EQ(cvsheets::CheckExcelHeader(bytes, xf), 0);
  std::vector<double> days;
  // Reads the day numbers straight from the exported cells. A round trip alone would not notice an
  // export and import that were wrong by the same amount.
  ASSERT_EQ(cvsheets::WalkExcelRows(xf, nullptr,
                                    [&](const cvsheets::ExcelCell &c) {
                                      days.push_back(c.number);
                                      return true;
                                    }),
            0);
  EXPECT_EQ(days, (std::vector<double>{1, 59, 61}));
  // The sheet goes into a second table, so the comparison cannot succeed merely because the source
  // table is still there.
  setNames("OUT.XLS", "BACK.DB");
  req_->firstCell[0] = req_->lastCell[0] = 0;
  ASSERT_EQ(run(true), 0) << ::testing::PrintToString(codes());
  CLEANUPLINKEDLIST(nullptr, req_);
  EXPECT_EQ(rowsText(dumpTable(path("BACK.DB"))), "1900-01-01\n1900-02-28\n1900-03-01\n");
}

TEST_F(XlsTransfer, ExportReadsBackThroughTheImport) {
  // The fixture's WIN.INI sets a semicolon as list separator and a comma as decimal sign, so 0,25
  // is one number. The last line has four empty fields and must survive both ways as a blank
  // record.
  ASSERT_EQ(importText("\"Schraube\";0,25;1200;31.12.1999\n\"Mutter\";0,1;-8;29.02.2000\n;;;\n"), 0);
  setNames("OUT.XLS", "T.DB");
  req_->fileType = TFT_XLS;
  req_->fieldNamesRow = 1;
  ASSERT_EQ(run(false), 0) << ::testing::PrintToString(codes());
  std::string bytes = slurp(path("OUT.XLS"));
  ASSERT_GT(bytes.size(), 1138u);
  setNames("OUT.XLS", "BACK.DB");
  req_->firstCell[0] = req_->lastCell[0] = 0; // silent: the whole sheet
  ASSERT_EQ(run(true), 0) << ::testing::PrintToString(codes());
  CLEANUPLINKEDLIST(nullptr, req_);
  TableDump back = dumpTable(path("BACK.DB"));
  ASSERT_EQ(back.status, 0);
  // The text import had no names row, so the source fields carry generated names; export writes
  // them into the sheet's first row and the import takes them from there.
  EXPECT_EQ(names(back), "FELD001,FELD002,FELD003,FELD004");
  EXPECT_EQ(sigs(back), "A8,N,N,D");
  EXPECT_EQ(rowsText(back), "Schraube|0.25|1200|1999-12-31\nMutter|0.1|-8|2000-02-29\n|||\n");
}

TEST_F(XlsTransfer, ExportRefusesItsOwnTable) {
  ASSERT_EQ(importText("1\n"), 0);
  // File and table are the same path, so writing the sheet would destroy the table being read; the
  // export must answer with a file name error.
  setNames("T.DB", "T.DB");
  req_->fileType = TFT_XLS;
  EXPECT_EQ(run(false), TE_FILENAME);
}

TEST_F(XlsTransfer, FailedExportKeepsTheOldFile) {
  spit(path("OUT.XLS"), "old contents");
  // The source table does not exist, so the export fails, and the target must still hold its
  // earlier contents.
  setNames("OUT.XLS", "MISSING.DB");
  req_->fileType = TFT_XLS;
  EXPECT_NE(run(false), 0);
  EXPECT_EQ(slurp(path("OUT.XLS")), "old contents");
}

// Faults of sheets written by other programs.
TEST_F(XlsTransfer, DatesOfThe1904SystemAreShifted) {
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    XlsBuilder b;
    b.xfFormats = {0, 14};
    b.dateMode = mode;
    // The 1904 system counts from a day 1462 later: the stored 35064 means 35064 + 1462 = 36526, 1
    // January 2000, in mode 1, but 31 December 1995 in mode 0.
    b.Add(fixture::XNumber(0, 0, 36526 - 1462, 1));
    // The same day as a packed integer: shifted left by 2, with bit 1 marking an integer and bit 0
    // clear, so nothing is divided by 100. Both cell encodings need the shift.
    b.Add(fixture::XRk(1, 0, uint32_t(36526 - 1462) << 2 | 2, 1));
    ASSERT_EQ(importXls(b.Build()), 0) << ::testing::PrintToString(codes());
    TableDump d = dumpTable(path("T.DB"));
    EXPECT_EQ(rowsText(d), mode ? "2000-01-01\n2000-01-01\n" : "1995-12-31\n1995-12-31\n");
  }
}

// A number column that later holds a label turns to text: as wide as its
// longest number text (twelve significant digits, rounded), no decimals,
// in native and dBASE tables alike.
TEST_F(XlsTransfer, NumberColumnTurningToTextKeepsWholeNumbers) {
  XlsBuilder b;
  b.Add(fixture::XNumber(0, 0, 0.48462104689852326));
  b.Add(fixture::XNumber(1, 0, -1.5e-100));
  b.Add(fixture::XLabel(2, 0, "abc"));
  for (const char *table : {"T.DB", "T.DBF"}) {
    SCOPED_TRACE(table);
    // Reset on each pass so that no table kind left in the shared request by the first import
    // affects the second.
    req_->tableKind = TTK_UNKNOWN;
    ASSERT_EQ(importXls(b.Build(), "", "", table), 0) << ::testing::PrintToString(codes());
    TableDump d = dumpTable(path(table));
    ASSERT_EQ(d.fields.size(), 1u);
    EXPECT_EQ(d.fields[0].type, ENG_FLD_ZSTRING);
    EXPECT_GE(d.fields[0].units1, 14u); // "0.484621046899"
    EXPECT_EQ(rowsText(d), "0.484621046899\n-1.5e-100\nabc\n");
  }
}

// A BIFF4 workbook: its first sheet is imported as a sheet file of its own.
TEST_F(XlsTransfer, FirstSheetOfABiff4Workbook) {
  req_->fieldNamesRow = 1;
  XlsBuilder sheet = Sample();
  sheet.xfFormats[1] = 18; // the date format's BIFF4 index
  ASSERT_EQ(importXls(fixture::Biff4Workbook(sheet)), 0) << ::testing::PrintToString(codes());
  TableDump d = dumpTable(path("T.DB"));
  EXPECT_EQ(names(d), "Artikel,Preis,Datum,FELD004");
  EXPECT_EQ(rowsText(d), "Schraube|49.2|2000-01-01|1\nMutter|0.5||0\n");
}

TEST_F(XlsTransfer, OtherExcelVersionsAreNoExcelFiles) {
  struct Case {
    const char *what;
    fixture::Bytes bytes;
  } cases[] = {
      {"OLE compound file", {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1, 0, 0, 0, 0}},
      {"XLSX", {'P', 'K', 3, 4, 20, 0, 6, 0, 8, 0, 0, 0}},
      {"BIFF2", {0x09, 0x00, 0x04, 0x00, 0x02, 0x00, 0x10, 0x00}},
      {"BIFF4 workbook without a sheet", {0x09, 0x04, 0x06, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(importXls(c.bytes), TE_NOTXLS);
    // Compares the whole list: exactly one error may be posted, with no follow-up message.
    EXPECT_EQ(codes(), std::vector<uint16_t>{TE_NOTXLS});
    EXPECT_FALSE(fs::exists(path("T.DB")));
  }
}
