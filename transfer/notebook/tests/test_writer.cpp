// The notebook writer: the byte-exact header and styles, the cell records
// and their padding, the pages of an export, and a written notebook read
// back by the scan and the cell stream.
#include "nb_fixtures.h"

#include <gtest/gtest.h>

using namespace cvnotebook;
using namespace nbfix;
using cvsheets::ExportValue;

TEST(NbWriter, HeaderAndStyles) {
  NotebookWriter w;
  // The arguments are the last column, page and row. They come back as the final four header
  // bytes, column 2, page 1 and row 8191 (FF 1F, low byte first).
  w.Begin(2, 1, 8191);
  const Bytes head{0x00, 0x00, 0x02, 0x00, 0x01, 0x10, 0xC9, 0x00, 0x02, 0x00, 0x01, 0x00,
                   0x06, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x01, 0xFF, 0x1F};
  const Bytes &b = w.bytes();
  // 24 header bytes and twelve style records of 4 + 8 bytes make 168. The check must be an ASSERT,
  // since the iterators below would leave a shorter buffer.
  ASSERT_EQ(b.size(), head.size() + 12 * 12);
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 24), head);
  const Bytes first{0xCE, 0x00, 0x08, 0x00, 0x02, 0x00, 0x03, 0x30, 0x01, 0x00, 0xFE, 0x00};
  const Bytes last{0xCE, 0x00, 0x08, 0x00, 0x08, 0x00, 0x03, 0x30, 0x01, 0x00, 0x02, 0x01};
  EXPECT_EQ(Bytes(b.begin() + 24, b.begin() + 36), first);
  EXPECT_EQ(Bytes(b.end() - 12, b.end()), last);
  /* The styles the cells name: 11 currency, 12 date. */
  NbScan s;
  w.End();
  ASSERT_EQ(ScanNotebookBytes(Cat({w.bytes(), Eof()}), "", s), 0);
  EXPECT_EQ(StyleFormatClass(kNbFmtMoney, &s.styles), NumFormat::Currency);
  EXPECT_EQ(StyleFormatClass(kNbFmtDate, &s.styles), NumFormat::Date);
  EXPECT_EQ(StyleFormatClass(kNbFmtNumber, &s.styles), NumFormat::Plain);
}

TEST(NbWriter, CellRecords) {
  struct Case {
    const char *what;
    ExportField field;
    ExportValue value;
    Bytes bytes;
  };
  // Record header, then column 3, page 1, row 5 and the format word. The length covers these last
  // 6 bytes plus the payload. High bytes are fixed at zero, so lengths and formats must stay below
  // 256.
  auto head = [](uint8_t type, uint8_t len, uint8_t fmt) {
    return Bytes{type, 0, len, 0, 3, 1, 5, 0, fmt, 0};
  };
  // A label's payload is the prefix, the text and a zero, padded to an even length: 5 characters
  // give 6 + 1 + 5 + 1 = 13, written as 14. Numbers are little-endian doubles, so 2.0 ends in 0x40
  // and 1.0 in F0 3F.
  const Case cases[] = {
      {"label of 4: length 12",
       {"T", cvsheets::kFldText},
       ExportValue::Text("abcd"),
       Cat({head(0x0F, 12, 1), Bytes{'\'', 'a', 'b', 'c', 'd', 0}})},
      {"label of 5: length 14",
       {"T", cvsheets::kFldText},
       ExportValue::Text("abcde"),
       Cat({head(0x0F, 14, 1), Bytes{'\'', 'a', 'b', 'c', 'd', 'e', 0, 0}})},
      {"failed time: empty label of length 8",
       {"T", cvsheets::kFldTime},
       ExportValue::Failed(),
       Cat({head(0x0F, 8, 1), Bytes{'\'', 0}})},
      {"logical",
       {"L", cvsheets::kFldLogical},
       ExportValue::Int(1),
       Cat({head(0x0F, 10, 1), Bytes{'\'', 'T', 0, 0}})},
      {"short", {"S", cvsheets::kFldShort}, ExportValue::Int(-2), Cat({head(0x0D, 8, 2), Bytes{0xFE, 0xFF}})},
      {"money",
       {"M", cvsheets::kFldFloat, cvsheets::kSubMoney},
       ExportValue::Num(2.0),
       Cat({head(0x0E, 14, 0x58), Bytes{0, 0, 0, 0, 0, 0, 0, 0x40}})},
      {"date: day number",
       {"D", cvsheets::kFldDate},
       ExportValue::Int(cvsheets::kDayOffset + 2), /* 1 January 1900: day 1 */
       Cat({head(0x0E, 14, 0x63), Bytes{0, 0, 0, 0, 0, 0, 0xF0, 0x3F}})},
      {"long as number",
       {"I", cvsheets::kFldLong},
       ExportValue::Int(2),
       Cat({head(0x0E, 14, 0x02), Bytes{0, 0, 0, 0, 0, 0, 0, 0x40}})},
      {"blank writes nothing", {"T", cvsheets::kFldText}, ExportValue::Blank(), {}},
      {"blob writes nothing", {"B", cvsheets::kFldBlob}, ExportValue::Text("x"), {}},
  };
  for (const Case &c : cases) {
    // A fresh writer without Begin holds the cell's record alone, so an empty result proves that
    // nothing was written.
    NotebookWriter w;
    w.Cell(c.field, c.value, 3, 1, 5);
    EXPECT_EQ(w.bytes(), c.bytes) << c.what;
  }
}

TEST(NbWriter, PagesOfAnExport) {
  struct Case {
    uint32_t records;
    bool names;
    unsigned lastPage, lastRow;
  };
  // A page has 8192 rows, and a names row takes one on every page, so 8192 records with names need
  // a second page. Once there are several pages the last row stays 8191, however few rows the last
  // page uses. No records and no names give 0 - 1, which is 0xFFFF in 16 bits.
  const Case cases[] = {
      {8192, false, 0, 8191}, {8193, false, 1, 8191}, {8191, true, 0, 8191},
      {8192, true, 1, 8191},  {0, false, 0, 0xFFFF},  {0, true, 0, 0},
      {5, true, 0, 5},        {5, false, 0, 4},       {2097152, false, 255, 8191},
  };
  for (const Case &c : cases) {
    NbExtent e = NotebookExtent(c.records, c.names);
    EXPECT_EQ(e.lastPage, c.lastPage) << c.records << " " << c.names;
    EXPECT_EQ(e.lastRow, c.lastRow) << c.records << " " << c.names;
  }
  // 256 pages of 8192 records, or of 8191 below a names row.
  EXPECT_EQ(NotebookRecordLimit(false), 2097152u);
  EXPECT_EQ(NotebookRecordLimit(true), 2096896u);
}

TEST(NbWriter, ReadBack) {
  NotebookWriter w;
  w.Begin(1, 1, 2);
  for (unsigned p = 0; p < 2; ++p) {
    w.PageBegin(p);
    w.Label(0, p, 0, "Name");
    w.Label(1, p, 0, "Zahl");
    w.Label(0, p, 1, "eins" + std::to_string(p));
    w.Number(1, p, 1, kNbFmtNumber, 1.5 + p);
    w.Integer(1, p, 2, int16_t(7 + p));
    w.PageEnd(p);
  }
  w.End();
  NbScan s;
  ASSERT_EQ(ScanNotebookBytes(w.bytes(), "", s), 0);
  // Pages are lettered like columns and rows count from 1 in the text: page 1, column 1, row 2 is
  // B:B3.
  EXPECT_EQ(s.last, "B:B3");
  ASSERT_EQ(s.ranges.size(), 2u);
  EXPECT_EQ(s.ranges[1].first, "B:A1");
  EXPECT_EQ(s.ranges[1].last, "B:B3");
  // Both pages and both columns, but only rows 1 and 2, so the names in row 0 stay out of the
  // typing and of the cells read.
  NbBlock block{0, 1, 0, 1, 1, 2};
  std::vector<ColumnGuess> cols;
  ASSERT_EQ(InferNotebookColumns(w.bytes(), block, false, TableKind::Native, &s.styles, cols), 0);
  EXPECT_EQ(cols[0].type, cvsheets::kNatAlpha);
  EXPECT_EQ(cols[1].type, cvsheets::kNatNumber);
  NbCellStream cs(w.bytes(), block);
  ASSERT_EQ(cs.Start(), 0);
  uint32_t index;
  unsigned col;
  NbCell c;
  std::string got;
  // An error also ends the loop, and then shows as a shorter string in the comparison below.
  while (cs.Next(index, col, c) == 1)
    got += std::to_string(index) + "/" + std::to_string(col) + "=" +
           (c.type == kNbLabel ? c.text : cvsheets::NumberText(c.type == kNbInteger ? c.integer : c.number)) +
           " ";
  // The index runs on across pages, two block rows to each: page 1, row 2 gives 1 x 2 + 1 = 3.
  // Column 0 has no cell in row 2, so 1/0 and 3/0 do not appear.
  EXPECT_EQ(got, "0/0=eins0 0/1=1.5 1/1=7 2/0=eins1 2/1=2.5 3/1=8 ");
}
