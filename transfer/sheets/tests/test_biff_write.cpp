/* The BIFF3 writer: byte layout against hand-computed positions, row
 * blocks, limits, widths, and the cells each field type becomes. */
#include "cvsheets/biff.h"
#include "sheet_fixtures.h"

#include <gtest/gtest.h>

using namespace cvsheets;
using namespace fixture;

namespace {

// Reads pairs of upper-case hex digits into bytes. Every other character is skipped, lower-case a
// to f included, so expected strings can be spaced by field but must use capitals. "0B02 10" gives
// 0x0B, 0x02, 0x10. A single digit left at the end is dropped.
Bytes Hex(const char *hex) {
  Bytes v;
  int hi = -1;
  for (const char *p = hex; *p; ++p) {
    int d = (*p >= '0' && *p <= '9') ? *p - '0' : (*p >= 'A' && *p <= 'F') ? *p - 'A' + 10 : -1;
    // The waiting high digit in hi survives the skip, so a pair may even be split by a space.
    if (d < 0) continue;
    if (hi < 0)
      hi = d;
    else {
      v.push_back(uint8_t(hi * 16 + d));
      hi = -1;
    }
  }
  return v;
}

// Copies n bytes from position at. There is no range check: at + n must not pass b.size().
Bytes Slice(const Bytes &b, size_t at, size_t n) {
  return Bytes(b.begin() + long(at), b.begin() + long(at + n));
}

/* A sheet of n rows of one number column. */
Bytes Numbers(unsigned rows, unsigned sheetRows) {
  Biff3Writer w;
  // EXPECT and not ASSERT, as a fatal assertion returns without a value and cannot stand in a
  // function that returns Bytes.
  EXPECT_EQ(w.Begin(1, sheetRows, 256), 0);
  for (unsigned r = 0; r < rows; ++r) {
    XlsCell c;
    c.kind = XlsCell::Number;
    // The value equals the row number, so a reader can check order and content with one counter.
    c.number = r;
    w.WriteRow(r, {c});
  }
  return w.Finish();
}

} // namespace

TEST(SheetsBiff3Layout, OneLabelByteForByte) {
  Biff3Writer w;
  ASSERT_EQ(w.Begin(1, 1, 256), 0);
  XlsCell c;
  c.kind = XlsCell::Label;
  c.text = "ab";
  c.xf = 15;
  c.width = 2;
  w.WriteRow(0, {c});
  // INDEX sits near the head but holds offsets of later parts, low byte first: 9E020000 is 670 for
  // the first NAME, F8020000 is 760 for the first XF and 85040000 is 1157 for block 0. Moving any
  // of these parts changes the INDEX bytes too.
  const Bytes &b = w.Finish();
  /* b = 1: BOF at 0, INDEX at 10 (data 16 bytes), NAME at 670, XF at 760,
   * COLINFO at 1128, DIMENSIONS at 1143, block 0 at 1157. */
  EXPECT_EQ(Slice(b, 0, 30), Hex("0902 0600 0000 1000 B904"
                                 "0B02 1000 9E020000 0000 0100 F8020000 85040000"));
  // BOF takes 10 bytes and INDEX 4 of header plus 16 of data, hence position 30.
  EXPECT_EQ(Slice(b, 30, 6), Hex("4200 0200 0180"));                                  /* CODEPAGE follows */
  EXPECT_EQ(Slice(b, 670, 11), Hex("1802 0700 20002F01000005"));                      /* first NAME */
  // Each XF takes 4 + 12 = 16 bytes, so XF n starts at 760 + 16 * n. Records 0 to 20 fill 336
  // bytes, which puts the first STYLE at 1096.
  EXPECT_EQ(Slice(b, 760, 16), Hex("4302 0C00 000005 00F0FF00CE00000000"));           /* XF 0 */
  EXPECT_EQ(Slice(b, 760 + 15 * 16, 16), Hex("4302 0C00 000001000000 00CE00000000")); /* XF 15 */
  /* The number and date cell formats say their format is used (0x04 in
   * the used-attribute byte): readers apply "#,##0.00" and "m/d/yy". */
  EXPECT_EQ(Slice(b, 760 + 19 * 16, 16), Hex("4302 0C00 00040004F0FF00CE00000000")); /* XF 19 */
  EXPECT_EQ(Slice(b, 760 + 20 * 16, 16), Hex("4302 0C00 000E0004F0FF00CE00000000")); /* XF 20 */
  EXPECT_EQ(Slice(b, 1096, 8), Hex("9302 0400 108003FF"));                           /* first STYLE */
  // The width field is 0x0500 although the cell is only 2 characters wide: 2 * 256 = 512 lies
  // below the smallest width the writer gives.
  EXPECT_EQ(Slice(b, 1128, 15), Hex("7D00 0B00 0000 0000 0005 0000 0000 00"));
  EXPECT_EQ(Slice(b, 1143, 14), Hex("0002 0A00 0000 0100 0000 0100 0000"));
  EXPECT_EQ(Slice(b, 1157, 20), Hex("0802 1000 0000 0000 0100 FF00 0000 0000 0000 6500"));
  // Row 0, column 0, XF 15 (0F00), text length 2, then "ab". The record is 14 bytes long, so the
  // next one starts at 1177 + 14 = 1191.
  EXPECT_EQ(Slice(b, 1177, 14), Hex("0402 0A00 0000 0000 0F00 0200 6162"));
  EXPECT_EQ(Slice(b, 1191, 13), Hex("3D00 0900 78008700DB24631500"));
  // The total of 1251 must hold before the tail is cut out: the last 14 bytes are a 10-byte record
  // and the 4-byte EOF.
  ASSERT_EQ(b.size(), 1191u + 13 + 14 + 19 + 10 + 4);
  EXPECT_EQ(Slice(b, b.size() - 14, 14), Hex("9400 0600 01000200FFFF 0A00 0000"));
}

TEST(SheetsBiff3Layout, BlocksOfThirtyTwoRows) {
  // The block count is rows / 32 + 1 in whole numbers: 31 gives 1, 32 gives 2, 64 gives 3. A row
  // count that is a multiple of 32 thus ends in a block without rows, whose offset is 0.
  // secondZero is tested on the last block, which for 64 rows is the third.
  struct Case {
    unsigned rows;
    unsigned blocks;
    bool secondZero;
  } cases[] = {
      {40, 2, false}, {32, 2, true}, {31, 1, false}, {64, 3, true}, {0, 1, false},
  };
  for (auto &c : cases) {
    Bytes b = Numbers(c.rows, c.rows);
    ExcelFile xf;
    ASSERT_EQ(CheckExcelHeader(b, xf), 0) << c.rows;
    ASSERT_EQ(xf.blocks.size(), c.blocks) << c.rows;
    // INDEX starts at 10; past its 4 header bytes, a 4-byte offset and the 2-byte first row comes
    // the row count.
    EXPECT_EQ(Get16(&b[10 + 4 + 6]), c.rows) << "INDEX rows";
    if (c.blocks > 1) { EXPECT_EQ(xf.blocks[c.blocks - 1] == 0, c.secondZero) << c.rows; }
    /* every row comes back, in order, with its value */
    unsigned seen = 0;
    // Either callback may be null: here only cells are asked for, other tests ask only for rows.
    // Returning true lets the walk go on.
    ASSERT_EQ(WalkExcelRows(xf, nullptr,
                            [&](const ExcelCell &cell) {
                              EXPECT_EQ(cell.row, seen);
                              EXPECT_DOUBLE_EQ(cell.number, seen);
                              ++seen;
                              return true;
                            }),
              0);
    EXPECT_EQ(seen, c.rows);
  }
}

TEST(SheetsBiff3Layout, FortyRowsSecondBlockHoldsRows32To39) {
  Bytes b = Numbers(40, 40);
  ExcelFile xf;
  ASSERT_EQ(CheckExcelHeader(b, xf), 0);
  ASSERT_EQ(xf.blocks.size(), 2u);
  // Offset 0 marks a block without rows; used as a position it would point at the BOF.
  ASSERT_NE(xf.blocks[1], 0u);
  /* eight ROW records at the second block's head, rows 32..39 */
  for (unsigned i = 0; i < 8; ++i) {
    // Block offsets count from the start of the file. A ROW record takes 20 bytes, with the row
    // number right behind its 4-byte header.
    size_t at = xf.blocks[1] + 20 * i;
    EXPECT_EQ(Get16(&b[at]), kBiffRow);
    EXPECT_EQ(Get16(&b[at + 4]), 32 + i);
  }
  // 8 * 20 = 160: behind the eighth ROW the cells begin, so no ninth ROW may stand there.
  EXPECT_NE(Get16(&b[xf.blocks[1] + 160]), kBiffRow);
}

TEST(SheetsBiff3Layout, RowsPassedOverAreStillValidRows) {
  /* rows 1 and 3 are never written (records that could not be read) */
  Biff3Writer w;
  ASSERT_EQ(w.Begin(1, 4, 256), 0);
  XlsCell c;
  c.kind = XlsCell::Number;
  c.number = 7;
  w.WriteRow(0, {c});
  w.WriteRow(2, {c});
  // No WriteRow follows for row 3, so its ROW record depends on the count of 4 given to Begin, not
  // on a later row closing the gap.
  Bytes b = w.Finish();
  ExcelFile xf;
  ASSERT_EQ(CheckExcelHeader(b, xf), 0);
  std::vector<unsigned> rows;
  ASSERT_EQ(WalkExcelRows(
                xf,
                [&](uint16_t r, uint16_t, uint16_t) {
                  rows.push_back(r);
                  return true;
                },
                nullptr),
            0);
  EXPECT_EQ(rows, (std::vector<unsigned>{0, 1, 2, 3}));
  // All four ROW records stand together at the head of the block, before any cell, with the
  // skipped rows in their places.
  for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(Get16(&b[xf.blocks[0] + 20 * i]), kBiffRow);
}

TEST(SheetsBiff3Limits, FieldsAndRows) {
  Biff3Writer w;
  // Too many fields are refused with nothing written, while too many rows, below, are cut to the
  // limit without an error. The same writer can begin again after either.
  EXPECT_EQ(w.Begin(257, 1, 256), kErrTooManyFields);
  EXPECT_TRUE(w.bytes().empty());
  EXPECT_EQ(w.Begin(256, 1, 256), 0);
  EXPECT_EQ(w.Begin(1, 20000, 256), 0);
  EXPECT_EQ(w.rows(), kXlsMaxRows);
  EXPECT_EQ(w.blocks(), kXlsMaxRows / 32 + 1);
}

TEST(SheetsBiff3Widths, WidestValueWidensItsColumn) {
  // Expected width is chars * factor, but at least 0x0500 (1280). With factor 256, 2 characters
  // give 512 and are raised, 5 give exactly 1280, 6 give 1536; with factor 512, 3 characters
  // already give 1536.
  struct Case {
    unsigned chars;
    unsigned factor;
    unsigned width;
  } cases[] = {
      {2, 256, 0x0500}, {5, 256, 0x0500}, {6, 256, 6 * 256}, {30, 256, 30 * 256}, {3, 512, 0x0600},
  };
  for (auto &c : cases) {
    Biff3Writer w;
    ASSERT_EQ(w.Begin(2, 2, c.factor), 0);
    XlsCell small;
    small.kind = XlsCell::Label;
    small.text = "x";
    small.width = 1;
    // The text stays "x": the column follows the cell's width field, not the length of its text.
    XlsCell wide = small;
    wide.width = uint16_t(c.chars);
    w.WriteRow(0, {wide, small});
    // A narrow row after the wide one must not shrink the column again.
    w.WriteRow(1, {small, small});
    Bytes b = w.Finish();
    // The width lies 8 bytes into COLINFO, behind the header and the first and last column. The
    // second column's record follows 15 bytes later and must keep the smallest width.
    EXPECT_EQ(Get16(&b[1128 + 8]), c.width) << c.chars;
    EXPECT_EQ(Get16(&b[1128 + 15 + 8]), 0x0500) << c.chars;
  }
  EXPECT_EQ(XlsCharFactor(7, 14), 256u);
  EXPECT_EQ(XlsCharFactor(4, 14), 512u);
  EXPECT_EQ(XlsCharFactor(0, 14), 256u);
}

TEST(SheetsXlsCells, ByFieldType) {
  // Expected XF is 15 for text, 20 for dates, 19 for money and 0 for other numbers. The day number
  // has 693595 taken off, so 693596 becomes 1.0. For money, 6 + 5 / 3 + 3 is 10, as 5 / 3 is cut
  // to 1. A failed value still makes an empty label, whereas a blank value, a memo or a blob makes
  // no cell.
  struct Case {
    ExportField field;
    ExportValue value;
    XlsCell::Kind kind;
    double number;
    const char *text;
    uint16_t xf, width;
  } cases[] = {
      {{"t", kFldText, 0}, ExportValue::Text("Hallo"), XlsCell::Label, 0, "Hallo", 15, 5},
      {{"d", kFldDate, 0}, ExportValue::Int(693596), XlsCell::Number, 1.0, "", 20, 8}, /* 1 January 1900 */
      {{"l", kFldLogical, 0}, ExportValue::Int(1), XlsCell::Number, 1, "", 0, 1},
      {{"s", kFldShort, 0}, ExportValue::Int(-123), XlsCell::Number, -123, "", 0, 4},
      {{"u", kFldUShort, 0}, ExportValue::Int(65535), XlsCell::Number, 65535, "", 0, 5},
      {{"L", kFldLong, 0}, ExportValue::Int(123456789), XlsCell::Number, 123456789, "", 0, 9},
      {{"U", kFldULong, 0}, ExportValue::Int(4294967295LL), XlsCell::Number, 4294967295.0, "", 0, 10},
      {{"f", kFldFloat, 0}, ExportValue::Num(2.5), XlsCell::Number, 2.5, "", 0, 3},
      {{"m", kFldFloat, kSubMoney}, ExportValue::Num(1234.5), XlsCell::Number, 1234.5, "", 19, 6 + 5 / 3 + 3},
      {{"b", kFldBcd, 0}, ExportValue::Num(0.25), XlsCell::Number, 0.25, "", 0, 4},
      {{"b", kFldBcd, 0}, ExportValue::Failed(), XlsCell::Label, 0, "", 15, 0},
      {{"z", kFldTime, 0}, ExportValue::Text("12:30:00"), XlsCell::Label, 0, "12:30:00", 15, 8},
      {{"z", kFldTimestamp, 0}, ExportValue::Failed(), XlsCell::Label, 0, "", 15, 0},
      {{"t", kFldText, 0}, ExportValue::Blank(), XlsCell::None, 0, "", 0, 0},
      {{"memo", kFldMemo, 0}, ExportValue::Text("long"), XlsCell::None, 0, "", 0, 0},
      {{"blob", kFldBlob, 0}, ExportValue::Text("bin"), XlsCell::None, 0, "", 0, 0},
  };
  for (auto &c : cases) {
    XlsCell got = XlsCellFor(c.field, c.value);
    EXPECT_EQ(got.kind, c.kind) << c.field.name;
    // Number and text are compared only for the kind that uses them; the table's other entry is a
    // filler.
    if (got.kind == XlsCell::Number) { EXPECT_DOUBLE_EQ(got.number, c.number) << c.field.name; }
    if (got.kind == XlsCell::Label) { EXPECT_EQ(got.text, c.text) << c.field.name; }
    if (got.kind != XlsCell::None) {
      EXPECT_EQ(got.xf, c.xf) << c.field.name;
      EXPECT_EQ(got.width, c.width) << c.field.name;
    }
  }
}

TEST(SheetsBiff3Layout, EmptySheetIsValid) {
  // Both a sheet without columns and one with columns but no rows must open, report a used area
  // and yield no row.
  for (unsigned fields : {0u, 3u}) {
    Biff3Writer w;
    ASSERT_EQ(w.Begin(fields, 0, 256), 0);
    Bytes b = w.Finish();
    ExcelFile xf;
    ASSERT_EQ(CheckExcelHeader(b, xf), 0);
    ASSERT_EQ(ExcelUsedArea(xf), 0);
    unsigned rows = 0;
    ASSERT_EQ(WalkExcelRows(
                  xf,
                  [&](uint16_t, uint16_t, uint16_t) {
                    ++rows;
                    return true;
                  },
                  nullptr),
              0);
    EXPECT_EQ(rows, 0u);
    // EOF carries no data, so its type stands 4 bytes before the end.
    EXPECT_EQ(Get16(&b[b.size() - 4]), kBiffEof);
  }
}
