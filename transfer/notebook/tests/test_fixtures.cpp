// A notebook written by another program (tests/fixtures, source in the
// README there): every record read, each described object taking exactly
// its record, and the scan, typing and cells giving the values it holds.
#include "nb_fixtures.h"

#include <gtest/gtest.h>

using namespace cvnotebook;
using namespace nbfix;

namespace {

Bytes Quattro() { return ReadFile(std::string(CV_NOTEBOOK_FIXTURES) + "/testQuattro.wb1"); }

} // namespace

TEST(NbForeignFile, ObjectsTakeExactlyTheirRecords) {
  const Bytes b = Quattro();
  ASSERT_EQ(b.size(), 4813u);
  /* The file walked by record lengths, with the records whose object has a
   * description given as 0 as the reader gives them. */
  std::vector<uint16_t> expected;
  unsigned described = 0;
  for (size_t p = 0; p + 4 <= b.size();) {
    uint16_t type = cvsheets::Get16(&b[p]), len = cvsheets::Get16(&b[p + 2]);
    const ObjectDesc *d = IsObjectRecord(type) ? FindObjectDesc(cvsheets::Get16(&b[p + 4])) : nullptr;
    if (d && !d->bare) ++described;
    expected.push_back(d && !d->bare ? 0 : type);
    p += 4 + len;
  }
  EXPECT_EQ(described, 3u) << "the three objects of type 140";
  NotebookReader r(b);
  NbRecord rec;
  std::vector<uint16_t> got;
  while (r.Read(rec)) {
    EXPECT_FALSE(rec.skipped);
    got.push_back(rec.type);
  }
  EXPECT_EQ(r.status(), 0);
  EXPECT_EQ(got, expected);
  EXPECT_EQ(got.back(), kNbEof);
}

TEST(NbForeignFile, ScanListsThePageAndItsStyles) {
  NbScan scan;
  ASSERT_EQ(ScanNotebookBytes(Quattro(), "[Seite] ", scan), 0);
  EXPECT_EQ(scan.first, "A:A1");
  EXPECT_EQ(scan.last, "A:C11");
  EXPECT_EQ(scan.styles, (StyleTable{0x02, 0x52, 0x32, 0x42, 0x12, 0x78, 0x02, 0x02, 0x02, 0x50, 0x30}));
  ASSERT_EQ(scan.ranges.size(), 1u);
  EXPECT_EQ(scan.ranges[0].name, "[Seite] A");
  EXPECT_EQ(scan.ranges[0].first, "A:A1");
  EXPECT_EQ(scan.ranges[0].last, "A:C11");
  EXPECT_EQ(scan.pageNames[0], "A");
}

TEST(NbForeignFile, TypingAndCells) {
  const Bytes b = Quattro();
  NbScan scan;
  ASSERT_EQ(ScanNotebookBytes(b, "", scan), 0);
  NbBlock block;
  block.lastCol = 2;
  block.lastRow = 10;
  std::vector<ColumnGuess> cols;
  ASSERT_EQ(InferNotebookColumns(b, block, true, TableKind::Native, &scan.styles, cols), 0);
  ASSERT_EQ(cols.size(), 3u);
  EXPECT_EQ(cols[0].name, "X");
  EXPECT_EQ(cols[1].name, "Y");
  EXPECT_EQ(cols[2].name, "Z");
  EXPECT_EQ(cols[0].type, cvsheets::kNatShort);
  EXPECT_EQ(cols[1].type, cvsheets::kNatShort);
  EXPECT_EQ(cols[2].type, cvsheets::kNatNumber);

  block.firstRow = 1; /* the data below the names */
  NbCellStream s(b, block);
  ASSERT_EQ(s.Start(), 0);
  double sum[3][10] = {};
  uint32_t index;
  unsigned col;
  NbCell cell;
  unsigned n = 0;
  while (s.Next(index, col, cell) == 1) {
    ASSERT_LT(index, 10u);
    sum[col][index] = cell.type == kNbInteger ? cell.integer : cell.number;
    ++n;
  }
  EXPECT_EQ(n, 30u);
  for (unsigned i = 0; i < 10; ++i) {
    EXPECT_EQ(sum[0][i], i + 1);
    EXPECT_EQ(sum[1][i], 10 - i);
    EXPECT_EQ(sum[2][i], (i + 1) * (10 - i));
  }
}
