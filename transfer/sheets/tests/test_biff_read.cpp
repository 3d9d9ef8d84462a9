/* Reading Excel 3/4 sheets: RK values, format classes, the header check,
 * the range scan, the field scan with its typing rules and the rows. */
#include "cvsheets/biff.h"
#include "sheet_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace cvsheets;
using namespace fixture;

// The two low bits say how to read the rest: bit 1 marks a signed 30-bit integer, otherwise the
// upper bits are the top of a double, and bit 0 divides the result by 100. For 0x00004CE3 both
// bits are set, the integer is 0x4CE3 >> 2 = 4920, and the value is 49.20.
TEST(SheetsRk, Decodings) {
  struct {
    uint32_t rk;
    double value;
  } cases[] = {
      {0x00000002u, 0.0},          /* integer 0 */
      {0x00000006u, 1.0},          /* integer 1 */
      {0x00000192u, 100.0},        /* integer 100 */
      {0xFFFFFFFEu, -1.0},         /* negative integer keeps its sign */
      {0x80000002u, -536870912.0}, /* smallest 30-bit integer */
      {0x7FFFFFFEu, 536870911.0},  /* largest */
      {0x00000193u, 1.0},          /* 100 / 100 */
      {0x00004CE3u, 49.20},        /* 4920 / 100 */
      {0xFFFFFFFFu, -0.01},        /* -1 / 100 */
      {0x3FF00000u, 1.0},          /* high half of the double 1.0 */
      {0x40590000u, 100.0},
      {0xC0000000u, -2.0},
      {0x405EDD2Cu, 123.455810546875}, /* high half of 123.456, low half dropped */
      {0x3FF00001u, 0.01},             /* 1.0 / 100 */
  };
  for (auto &c : cases) EXPECT_DOUBLE_EQ(DecodeRk(c.rk), c.value) << std::hex << c.rk;
}

// BiffFormatClass works on BIFF3 numbers, so a BIFF4 index has to be converted first. The first
// table probes both sides of each class border (4 and 5, 8 and 9, 13 and 14, 17 and 18). In the
// second, BIFF4 5 and 8 move up by 18, the listed numbers from 9 to 26 move down by 4, and 27
// stays.
TEST(SheetsFormatClass, Biff3AndBiff4Numbering) {
  struct {
    uint16_t f;
    NumFormat cls;
  } b3[] = {
      {0, NumFormat::Plain},  {4, NumFormat::Plain},  {5, NumFormat::Currency}, {8, NumFormat::Currency},
      {9, NumFormat::Plain},  {13, NumFormat::Plain}, {14, NumFormat::Date},    {17, NumFormat::Date},
      {18, NumFormat::Plain}, {23, NumFormat::Plain},
  };
  for (auto &c : b3) EXPECT_EQ(BiffFormatClass(c.f), c.cls) << c.f;
  struct {
    uint16_t in, out;
  } b4[] = {
      {0, 0}, {4, 4}, {5, 23}, {8, 26}, {9, 5}, {12, 8}, {18, 14}, {21, 17}, {26, 22}, {27, 27},
  };
  for (auto &c : b4) EXPECT_EQ(Biff4ToBiff3Format(c.in), c.out) << c.in;
}

namespace {

/* XF 0 plain, XF 1 date (14), XF 2 currency (5). */
XlsBuilder Sheet() {
  // A cell builder's xf argument is an index into this list: XNumber(0, 1, 2, 1) is the value 2
  // shown as a date, and a cell built without the argument is plain.
  XlsBuilder b;
  b.xfFormats = {0, 14, 5};
  return b;
}

// The code comes back through rc so that a test can assert it before using the list. The scan
// object is both input and output: texts set in it before the call take part in the scan.
std::vector<NamedRange> Names(const Bytes &bytes, RangeScan &scan, uint16_t &rc) {
  rc = ScanExcelRanges(bytes, scan);
  return scan.ranges;
}

} // namespace

TEST(SheetsExcelHeader, Errors) {
  XlsBuilder ok = Sheet();
  ok.Add(XNumber(0, 0, 1));
  ExcelFile xf;
  EXPECT_EQ(CheckExcelHeader(ok.Build(), xf), 0);

  /* BIFF5 BOF */
  Bytes biff5 = ok.Build();
  // Offset 0 is the record type of the first record, so just the BOF changes and the rest stays a
  // readable sheet.
  Set16(biff5, 0, 0x0809);
  EXPECT_EQ(CheckExcelHeader(biff5, xf), kErrNotExcel);
  /* a BIFF2 BOF */
  Bytes biff2 = ok.Build();
  Set16(biff2, 0, 0x0009);
  EXPECT_EQ(CheckExcelHeader(biff2, xf), kErrNotExcel);
  /* an empty file, an OLE compound file (BIFF5/BIFF8), an XLSX (zip) and a
   * BIFF4 workbook are no sheets either */
  EXPECT_EQ(CheckExcelHeader(Bytes{}, xf), kErrNotExcel);
  EXPECT_EQ(CheckExcelHeader(Bytes{0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1, 0, 0, 0, 0}, xf),
            kErrNotExcel);
  EXPECT_EQ(CheckExcelHeader(Bytes{'P', 'K', 3, 4, 20, 0, 6, 0, 8, 0}, xf), kErrNotExcel);
  Bytes workbook = ok.Build();
  // Guards the two writes below, the second of which touches bytes 6 and 7.
  ASSERT_GT(workbook.size(), 8u);
  Set16(workbook, 0, 0x0409);
  // Offset 6 skips the 4 bytes of record header and the BOF's first word. The BIFF4 record type
  // set above is accepted for a sheet, so it is this word that makes the file a workbook.
  Set16(workbook, 6, 0x0100); /* BOF type: workbook */
  EXPECT_EQ(CheckExcelHeader(workbook, xf), kErrNotExcel);
  XlsBuilder noIndex = Sheet();
  noIndex.noIndex = true;
  EXPECT_EQ(CheckExcelHeader(noIndex.Build(), xf), kErrNoIndex);
  XlsBuilder pass = Sheet();
  // The builder puts this record between the BOF and the INDEX, so the check has to notice it on
  // its way to the INDEX and answer with the password code.
  pass.filepass = true;
  EXPECT_EQ(CheckExcelHeader(pass.Build(), xf), kErrPassword);
  /* a record length running past the end of the file */
  Bytes cut = ok.Build();
  // The BOF takes 10 bytes, so 12 leaves just two bytes of the INDEX record's header.
  cut.resize(12);
  EXPECT_EQ(CheckExcelHeader(cut, xf), kErrNotExcel);
}

TEST(SheetsExcelHeader, UsedRowsFromIndex) {
  XlsBuilder b = Sheet();
  b.Add(XNumber(3, 1, 1));
  b.Add(XNumber(7, 4, 1));
  ExcelFile xf;
  ASSERT_EQ(CheckExcelHeader(b.Build(), xf), 0);
  // The INDEX stores the zero-based first row 3 and the row after the last, 8. The header check
  // reports one-based rows, so the first becomes 4 while the end value 8 already is the number of
  // the last row.
  EXPECT_EQ(xf.firstRow, 4);
  EXPECT_EQ(xf.lastRow, 8);
}

TEST(SheetsExcelRanges, UsedAreaAndNames) {
  XlsBuilder b = Sheet();
  // Rows 1 and 40 fall into different blocks of 32 rows. The corner C2 comes from the first block
  // and F41 from the second, so a scan that stopped after one block would fail here.
  b.Add(XNumber(1, 2, 1));
  b.Add(XNumber(40, 5, 1)); /* second block */
  // After the area flag come first row, last row, first column and last column, all zero-based: 0,
  // 9, 1, 3 is B1 to D10. For the single cell the two top bits of 0xC004 are flags and must be
  // masked off, which leaves row 4 and, with column 7, H5 as both ends.
  b.names = {{0, "Umsatz", true, 0, 9, 1, 3},
             {0x20, "Print", false, 0, 0, 0, 0},
             {0, "Zelle", false, 0xC004, 0, 7, 0} /* relative flags in the row */};
  RangeScan scan;
  uint16_t rc;
  auto names = Names(b.Build(), scan, rc);
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(scan.first, "C2");
  EXPECT_EQ(scan.last, "F41");
  EXPECT_TRUE(scan.listed);
  ASSERT_EQ(names.size(), 2u); /* option word 0 only */
  EXPECT_EQ(names[0].name, "Umsatz");
  EXPECT_EQ(names[0].first, "B1");
  EXPECT_EQ(names[0].last, "D10");
  EXPECT_EQ(names[1].name, "Zelle");
  EXPECT_EQ(names[1].first, "H5");
  EXPECT_EQ(names[1].last, "H5");
}

TEST(SheetsExcelRanges, GivenTextsStayAndNoNameMeansNoList) {
  XlsBuilder b = Sheet();
  b.Add(XNumber(0, 0, 1));
  RangeScan scan;
  scan.first = "B2";
  uint16_t rc;
  auto names = Names(b.Build(), scan, rc);
  ASSERT_EQ(rc, 0);
  // The ends are filled independently and are not put in order: the given B2 stays although the
  // used area ends at A1. Callers leave the ordering to ParseCellRange.
  EXPECT_EQ(scan.first, "B2");
  EXPECT_EQ(scan.last, "A1");
  EXPECT_FALSE(scan.listed);
  EXPECT_TRUE(names.empty());
}

TEST(SheetsExcelRanges, LyingNameRecordIsRefused) {
  XlsBuilder b = Sheet();
  b.Add(XNumber(0, 0, 1));
  b.names = {{0, "Umsatz", true, 0, 9, 1, 3}};
  Bytes bytes = b.Build();
  /* the NAME record follows the INDEX (16 bytes after BOF): its name
   * length byte at data offset 3 claims more than the record holds */
  size_t nameRec = 10 + 4 + 12 + 4;
  // The offset is 10 bytes of BOF plus the INDEX: 4 of header, 12 fixed and 4 for its single
  // block. If the builder's layout changes, this stops the test before it alters some other byte.
  ASSERT_EQ(Get16(&bytes[nameRec]), 0x0218);
  // The record holds 19 data bytes: 6 before the name, 6 of name and 7 of formula. A name of 200
  // bytes would be read far beyond it.
  bytes[nameRec + 4 + 3] = 200;
  RangeScan scan;
  EXPECT_EQ(ScanExcelRanges(bytes, scan), kErrNotExcel);
}

/* The typing table, one row per (current type, cell class) pair. */
TEST(SheetsExcelTyping, NativeTable) {
  // Each row gives the column's type and width before the cell, the cell's class and text length,
  // and the type and width afterwards; type 0 is a column not typed yet. Once a column is text it
  // stays text, and its width grows but does not shrink: 3 becomes 12 for a number, 20 stays 20. A
  // blank turns an untyped column into text of width 1, while an error leaves it untyped.
  struct Case {
    uint16_t type, width;
    uint16_t cls;
    size_t len;
    uint16_t outType, outWidth;
  } cases[] = {
      {0, 0, kClsBlank, 0, kNatAlpha, 1},
      {kNatNumber, 0, kClsBlank, 0, kNatNumber, 0},
      {0, 0, kClsRkPlain, 0, kNatNumber, 0},
      {kNatAlpha, 3, kClsNumPlain, 0, kNatAlpha, 12},
      {kNatAlpha, 20, kClsFmlPlain, 0, kNatAlpha, 20},
      {kNatDate, 0, kClsNumPlain, 0, kNatNumber, 0},
      {kNatMoney, 0, kClsNumPlain, 0, kNatNumber, 0},
      {0, 0, kClsRkDate, 0, kNatDate, 0},
      {kNatDate, 0, kClsNumDate, 0, kNatDate, 0},
      {kNatNumber, 0, kClsNumDate, 0, kNatAlpha, 12}, /* becomes text wide enough for its values */
      {kNatAlpha, 30, kClsFmlDate, 0, kNatAlpha, 30},
      {0, 0, kClsNumCurrency, 0, kNatMoney, 0},
      {kNatMoney, 0, kClsRkCurrency, 0, kNatMoney, 0},
      {kNatAlpha, 4, kClsNumCurrency, 0, kNatAlpha, 12},
      {kNatDate, 0, kClsNumCurrency, 0, kNatNumber, 0},
      {kNatShort, 0, kClsNumCurrency, 0, kNatNumber, 0},
      {0, 0, kClsLabel, 7, kNatAlpha, 7},
      {kNatNumber, 0, kClsLabel, 0, kNatAlpha, 12}, /* the numbers already seen must fit */
      {kNatAlpha, 9, kClsFmlText, 4, kNatAlpha, 9},
      {0, 0, kClsLogical, 0, kNatShort, 0},
      {kNatShort, 0, kClsFmlLogical, 0, kNatShort, 0},
      {kNatDate, 0, kClsLogical, 0, kNatAlpha, 12},
      {kNatAlpha, 2, kClsLogical, 0, kNatAlpha, 8}, /* TRUE / FALSE fit */
      {kNatAlpha, 10, kClsLogical, 0, kNatAlpha, 10},
      {kNatNumber, 0, kClsLogical, 0, kNatNumber, 0},
      {kNatMoney, 0, kClsLogical, 0, kNatNumber, 0},
      {0, 0, kClsError, 0, 0, 0},
      {kNatDate, 0, kClsFmlError, 0, kNatDate, 0},
  };
  for (auto &c : cases) {
    ColumnGuess g{"", c.type, c.width, 0};
    // The guess is changed in place. Each case starts from a fresh one and checks a single step;
    // in a field scan the result is the starting point for the next cell, which makes the order of
    // cells matter.
    ExcelFoldCell(g, c.cls, c.len, TableKind::Native);
    EXPECT_EQ(g.type, c.outType) << std::hex << c.type << " + " << c.cls;
    EXPECT_EQ(g.width, c.outWidth) << std::hex << c.type << " + " << c.cls;
  }
}

TEST(SheetsExcelTyping, DBaseTable) {
  // The same steps with dBASE field types. Numbers and currency share one float type of width 20
  // with 4 decimals. A logical after a date gives a float here but text in the native table, and a
  // float column turned to text by a date keeps its 20 characters, being wider than the 12 a
  // number needs.
  struct Case {
    uint16_t type, width;
    uint16_t cls;
    size_t len;
    uint16_t outType, outWidth, outDec;
  } cases[] = {
      {0, 0, kClsBlank, 0, kDbChar, 1, 0},
      {0, 0, kClsNumPlain, 0, kDbFloat, 20, 4},
      {kDbChar, 5, kClsRkPlain, 0, kDbChar, 12, 0},
      {kDbDate, 0, kClsNumPlain, 0, kDbFloat, 20, 4},
      {0, 0, kClsNumCurrency, 0, kDbFloat, 20, 4}, /* currency as plain */
      {0, 0, kClsNumDate, 0, kDbDate, 0, 0},
      {kDbFloat, 20, kClsNumDate, 0, kDbChar, 20, 0},
      {0, 0, kClsLabel, 11, kDbChar, 11, 0},
      {0, 0, kClsLogical, 0, kDbLogical, 0, 0},
      {kDbChar, 3, kClsLogical, 0, kDbChar, 8, 0},
      {kDbDate, 0, kClsLogical, 0, kDbFloat, 20, 4},
      {kDbLogical, 0, kClsNumPlain, 0, kDbFloat, 20, 4},
      {kDbLogical, 0, kClsError, 0, kDbLogical, 0, 0},
  };
  for (auto &c : cases) {
    ColumnGuess g{"", c.type, c.width, 0};
    ExcelFoldCell(g, c.cls, c.len, TableKind::DBase);
    EXPECT_EQ(g.type, c.outType) << std::hex << c.type << " + " << c.cls;
    EXPECT_EQ(g.width, c.outWidth) << std::hex << c.type << " + " << c.cls;
    EXPECT_EQ(g.decimals, c.outDec) << std::hex << c.type << " + " << c.cls;
  }
}

// Years before 2000 are written with two digits and later ones with four. Serial 60 is a day the
// real calendar lacks, so the serials after it are one higher than a true day count from 1 January
// 1900. The fraction of 45291.75 is a time of day and is dropped.
TEST(SheetsExcelDates, SerialDayTexts) {
  struct {
    double serial;
    const char *text;
  } cases[] = {
      {1, "01/01/00"},          {31, "01/31/00"},
      {59, "02/28/00"},         {60, "02/29/00"}, /* the sheets' own 29 February 1900 */
      {61, "03/01/00"},         {36525, "12/31/99"},
      {36526, "01/01/2000"},    {36585, "02/29/2000"}, /* 2000 is a leap year */
      {73109, "02/28/2100"},    {73110, "03/01/2100"}, /* 2100 is not */
      {45291.75, "12/31/2023"},
  };
  for (auto &c : cases) EXPECT_EQ(ExcelSerialDateText(c.serial), c.text) << c.serial;
}

TEST(SheetsExcelValues, PutByFieldType) {
  // The fourth value is the cell class, the fifth the number, the sixth the raw logical or error
  // byte and the last the text.
  ExcelCell num{0, 0, 0, kClsNumPlain, 12, 0, ""};
  ExcelCell money{0, 0, 0, kClsRkCurrency, 2.5, 0, ""};
  ExcelCell date{0, 0, 0, kClsNumDate, 2, 0, ""};
  ExcelCell label{0, 0, 0, kClsLabel, 0, 0, "Hallo Welt"};
  ExcelCell t{0, 0, 0, kClsLogical, 1, 1, ""};
  ExcelCell f{0, 0, 0, kClsFmlLogical, 0, 0, ""};
  ExcelCell blank{0, 0, 0, kClsBlank, 0, 0, ""};
  ExcelCell err{0, 0, 0, kClsError, 0, 7, ""};
  // A text field takes all of these classes and cuts to its width, so FALSE in width 3 is FAL;
  // blank and error cells give an empty text there, not a blank. The other field types give a
  // blank for a class that does not suit them: a date cell in a float field must not turn up as
  // the number 2. Logicals do pass into a float, as 1 for true.
  struct Case {
    uint16_t type, width;
    ExcelCell cell;
    PutValue want;
  } cases[] = {
      {kFldText, 20, num, PutValue::MakeText("12")},
      {kFldText, 20, money, PutValue::MakeText("2.5")},
      {kFldText, 20, date, PutValue::MakeText("01/02/00")},
      {kFldText, 5, label, PutValue::MakeText("Hallo")},
      {kFldText, 20, t, PutValue::MakeText("TRUE")},
      {kFldText, 3, f, PutValue::MakeText("FAL")},
      {kFldText, 20, blank, PutValue::MakeText("")},
      {kFldText, 20, err, PutValue::MakeText("")},
      {kFldDate, 0, date, PutValue::MakeDate(693597)}, /* day 2: 2 January 1900 */
      {kFldDate, 0, num, PutValue::MakeBlank()},
      {kFldShort, 0, t, PutValue::MakeInt(1)},
      {kFldLogical, 0, f, PutValue::MakeInt(0)},
      {kFldShort, 0, num, PutValue::MakeBlank()},
      {kFldFloat, 0, num, PutValue::MakeDouble(12)},
      {kFldFloat, 0, money, PutValue::MakeDouble(2.5)},
      {kFldFloat, 0, t, PutValue::MakeDouble(1)},
      {kFldFloat, 0, date, PutValue::MakeBlank()}, /* a date cell in a number column */
      {kFldFloat, 0, blank, PutValue::MakeBlank()},
      {kFldFloat, 0, label, PutValue::MakeBlank()},
  };
  for (auto &c : cases)
    EXPECT_EQ(PutExcelValue(c.type, c.width, c.cell), c.want) << c.type << " " << c.cell.cls;
}

namespace {

// Rows keep the cells as read, before any put. An empty optional means that the sheet has no
// record for the cell, which differs from a present cell of class kClsBlank.
struct Imported {
  std::vector<ColumnGuess> cols;
  std::vector<std::vector<std::optional<ExcelCell>>> rows;
};

// Runs the same steps as ImportXlsTable but needs both corner texts and stops short of the put, so
// tests can look at cell classes and apply PutExcelValue themselves. The first nonzero code is
// returned, and whatever out received by then stays in it.
uint16_t Import(const Bytes &bytes, const char *from, const char *to, bool names, TableKind kind,
                Imported &out) {
  std::string a = from, b = to;
  CellRange block;
  if (uint16_t rc = ParseCellRange(a, b, block)) return rc;
  ExcelFile xf;
  if (uint16_t rc = CheckExcelHeader(bytes, xf)) return rc;
  if (uint16_t rc = ScanExcelFields(xf, block, names, kind, out.cols)) return rc;
  return ReadExcelRows(xf, block, names, [&](const std::vector<std::optional<ExcelCell>> &r) {
    out.rows.push_back(r);
    return true;
  });
}

} // namespace

TEST(SheetsExcelImport, BlockFromReversedTextsAndNamesRow) {
  XlsBuilder b = Sheet();
  b.Add(XLabel(0, 0, "Artikel Nr"));
  b.Add(XNumber(0, 1, 5)); /* a number in the names row */
  b.Add(XFormulaOther(0, 2, 0, 0, "Preis"));
  b.Add(XLabel(1, 0, "Schraube"));
  b.Add(XRk(1, 1, 0x192)); /* 100 */
  b.Add(XNumber(1, 2, 2.5, 2));
  b.Add(XLabel(2, 0, "Mutter"));
  b.Add(XBlank(2, 1));
  b.Add(XRk(2, 2, 0x4CE3, 2)); /* 49.20 */
  b.Add(XNumber(3, 5, 99));    /* outside the block */
  Imported imp;
  // The corners are given in reverse and must come out as A1 to C5, with row 1 as the names row.
  ASSERT_EQ(Import(b.Build(), "C5", "A1", true, TableKind::Native, imp), 0);
  ASSERT_EQ(imp.cols.size(), 3u);
  EXPECT_EQ(imp.cols[0].name, "Artikel Nr");
  // A number cannot serve as a name, so the column gets a made-up one with its one-based position
  // in three digits.
  EXPECT_EQ(imp.cols[1].name, "FELD002");
  EXPECT_EQ(imp.cols[2].name, "Preis");
  EXPECT_EQ(imp.cols[0].type, kNatAlpha);
  // The width comes from "Schraube" with 8 characters. The 10 of "Artikel Nr" do not count,
  // because the names row takes no part in typing; for the same reason the text "Preis" does not
  // stop the third column from being money.
  EXPECT_EQ(imp.cols[0].width, 8);
  EXPECT_EQ(imp.cols[1].type, kNatNumber);
  EXPECT_EQ(imp.cols[2].type, kNatMoney);
  // The block reaches down to row 5, but the sheet has no record for that row, so it adds nothing.
  // Row 4 does count, although its one cell lies outside the block and all three positions are
  // empty.
  ASSERT_EQ(imp.rows.size(), 3u); /* the names row is not imported; row 4 has a ROW record */
  EXPECT_FALSE(imp.rows[2][0] || imp.rows[2][1] || imp.rows[2][2]);
  EXPECT_EQ(imp.rows[0][0]->text, "Schraube");
  EXPECT_DOUBLE_EQ(imp.rows[0][1]->number, 100);
  EXPECT_EQ(imp.rows[1][1]->cls, kClsBlank);
  EXPECT_EQ(PutExcelValue(kFldFloat, 0, *imp.rows[1][1]).kind, PutValue::Blank); /* blank stays blank */
  EXPECT_DOUBLE_EQ(imp.rows[1][2]->number, 49.2);
  EXPECT_EQ(imp.rows[1][2]->cls, kClsRkCurrency);
}

TEST(SheetsExcelImport, DBaseNamesCutAndSpacesReplaced) {
  XlsBuilder b = Sheet();
  b.Add(XLabel(0, 0, "Artikel Nummer lang"));
  b.Add(XFormulaOther(0, 1, 0, 0, "Mit Leer"));
  b.Add(XNumber(1, 0, 1));
  b.Add(XNumber(1, 1, 1));
  Imported imp;
  ASSERT_EQ(Import(b.Build(), "A1", "B2", true, TableKind::DBase, imp), 0);
  // The name is cut to 10 characters, "Artikel Nu", and its space becomes an underscore.
  EXPECT_EQ(imp.cols[0].name, "Artikel_Nu");
  EXPECT_EQ(imp.cols[1].name, "Mit Leer"); /* a formula's text keeps its spaces */
}

TEST(SheetsExcelImport, MixedDateColumns) {
  /* 12 then a date: text, both as text; a date then 12: number, the date blank */
  XlsBuilder b = Sheet();
  b.Add(XNumber(0, 0, 12));
  b.Add(XNumber(0, 1, 2, 1));
  b.Add(XNumber(1, 0, 2, 1));
  b.Add(XNumber(1, 1, 12));
  Imported imp;
  ASSERT_EQ(Import(b.Build(), "A1", "B2", false, TableKind::Native, imp), 0);
  // Both columns hold the same two cells in opposite order, which shows that typing depends on
  // order: a date turns a number column into text, while a plain number turns a date column into a
  // number column.
  EXPECT_EQ(imp.cols[0].type, kNatAlpha);
  EXPECT_EQ(imp.cols[1].type, kNatNumber);
  EXPECT_EQ(imp.cols[0].name, "FELD001");
  EXPECT_EQ(PutExcelValue(kFldText, imp.cols[0].width, *imp.rows[0][0]), PutValue::MakeText("12"));
  EXPECT_EQ(PutExcelValue(kFldText, imp.cols[0].width, *imp.rows[1][0]), PutValue::MakeText("01/02/00"));
  // The date's serial 2 must not appear as a plain value in the number column, so the put gives a
  // blank.
  EXPECT_EQ(PutExcelValue(kFldFloat, 0, *imp.rows[0][1]).kind, PutValue::Blank);
  EXPECT_EQ(PutExcelValue(kFldFloat, 0, *imp.rows[1][1]), PutValue::MakeDouble(12));
}

TEST(SheetsExcelImport, Biff4FormatsAndFormulas) {
  XlsBuilder b;
  b.biff4 = true;
  b.xfFormats = {0, 18 /* BIFF4 18 = BIFF3 14, a date */, 5 /* BIFF4 5 = 23, plain */};
  // Both formats change class on conversion. Read as BIFF3 numbers, 18 would be plain and 5 would
  // be currency, so the classes checked below fail if the conversion is left out.
  b.Add(XFormulaNum(0, 0, 3, 1, true));
  b.Add(XFormulaNum(0, 1, 4, 2, true));
  b.Add(XFormulaOther(0, 2, 1, 1, "", true));
  b.Add(XFormulaOther(0, 3, 2, 7, "", true));
  // The last argument marks the byte as an error code, so 0x2A must not be taken for a logical.
  b.Add(XBool(0, 4, 0x2A, 1));
  Imported imp;
  ASSERT_EQ(Import(b.Build(), "A1", "E1", false, TableKind::Native, imp), 0);
  ASSERT_EQ(imp.rows.size(), 1u);
  EXPECT_EQ(imp.rows[0][0]->cls, kClsFmlDate);
  EXPECT_EQ(imp.rows[0][1]->cls, kClsFmlPlain);
  EXPECT_EQ(imp.rows[0][2]->cls, kClsFmlLogical);
  EXPECT_EQ(imp.rows[0][3]->cls, kClsFmlError);
  EXPECT_EQ(imp.rows[0][4]->cls, kClsError);
  EXPECT_EQ(imp.cols[0].type, kNatDate);
  EXPECT_EQ(imp.cols[2].type, kNatShort);
  EXPECT_EQ(imp.cols[3].type, kNatAlpha); /* error only: untyped, then text of width 1 */
  EXPECT_EQ(imp.cols[3].width, 1);
}

TEST(SheetsExcelImport, LogicalIntoTextAndManyBlocks) {
  XlsBuilder b = Sheet();
  b.Add(XLabel(0, 0, "x"));
  b.Add(XBool(1, 0, 1));
  // Shifting by 2 and setting bit 1 makes the integer form of an RK value. Rows 0 to 99 spread
  // over four blocks of 32 rows, so the reader has to follow several block positions from the
  // INDEX.
  for (uint16_t r = 2; r < 100; ++r) b.Add(XRk(r, 0, (uint32_t(r) << 2) | 2));
  Imported imp;
  ASSERT_EQ(Import(b.Build(), "A1", "A100", false, TableKind::Native, imp), 0);
  EXPECT_EQ(imp.cols[0].type, kNatAlpha);
  ASSERT_EQ(imp.rows.size(), 100u);
  EXPECT_EQ(PutExcelValue(kFldText, imp.cols[0].width, *imp.rows[1][0]), PutValue::MakeText("TRUE"));
  // The column is text, yet the cell still carries its number; turning it into text is left to the
  // put.
  EXPECT_DOUBLE_EQ(imp.rows[99][0]->number, 99);
}

TEST(SheetsExcelImport, LyingRecordsAreRefused) {
  XlsBuilder b = Sheet();
  b.Add(XLabel(0, 0, "abc"));
  b.Add(XNumber(0, 1, 1));
  Bytes good = b.Build();
  /* find the LABEL record and make its text length claim more than it has */
  size_t at = 0;
  // The length 11 is 6 bytes of row, column and XF, 2 of text length and 3 of text. The search
  // steps by single bytes, not by records, so type and length are tested together to avoid a
  // chance match.
  for (size_t i = 0; i + 4 < good.size(); ++i)
    if (Get16(&good[i]) == 0x0204 && Get16(&good[i + 2]) == 11) at = i;
  // Offset 0 holds the BOF, so 0 can stand for not found.
  ASSERT_NE(at, 0u);
  // The first case claims 300 characters where 3 are stored. The second shrinks the record to 4
  // bytes, less than row, column and XF alone take up.
  struct Case {
    const char *what;
    size_t offset;
    unsigned value;
  } cases[] = {
      {"label text length", at + 4 + 6, 300},
      {"label record length", at + 2, 4},
  };
  for (auto &c : cases) {
    Bytes bad = good;
    Set16(bad, c.offset, c.value);
    Imported imp;
    EXPECT_EQ(Import(bad, "A1", "B1", false, TableKind::Native, imp), kErrNotExcel) << c.what;
  }
  /* a row block position past the end of the file */
  Bytes bad = good;
  // The first block position follows 10 bytes of BOF, 4 of INDEX header and 12 fixed bytes of
  // INDEX data.
  Set32(bad, 10 + 4 + 12, uint32_t(good.size() + 100));
  Imported imp;
  EXPECT_EQ(Import(bad, "A1", "B1", false, TableKind::Native, imp), kErrNotExcel);
  /* a file cut in the middle of its cells */
  Bytes cut(good.begin(), good.begin() + long(at + 8));
  Imported imp2;
  // The cut leaves the LABEL's header and 4 of its 11 data bytes. The test asks just for a
  // failure, not for a particular code.
  EXPECT_NE(Import(cut, "A1", "B1", false, TableKind::Native, imp2), 0);
}
