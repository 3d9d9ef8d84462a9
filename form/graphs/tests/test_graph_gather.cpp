// Gathering a Graph's rows from a real table, checked against a plain
// computation over the same rows: the record window around the current
// record (its moves to both ends clamped by the counting), minimum points
// filled with blank rows, blank values, category texts cut to 28
// characters, the XY layout with the x value in the last slot, and the
// caps of the matrix with the rows left out said in the status text.
#include "graphtest.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

class GraphGather : public graphtest::GraphTables {
 protected:
  GraphGather() : GraphTables("graph_gather") {}
};
using graphtest::Row;
using graphtest::rowsOf;

// The window a plain computation gives: first row, rows and the new offset.
struct Window {
  int32_t start, count, offset;
};
Window plainWindow(int32_t rows, int32_t current, int64_t offset, int32_t size) {
  int64_t end = std::clamp<int64_t>(current + offset + size - 1, 0, std::max(rows - 1, 0));
  int32_t start = int32_t(std::max<int64_t>(end - (size - 1), 0));
  return {start, std::min(size, rows - start), start - current};
}

TEST_F(GraphGather, TheWindowMatchesAPlainComputationAtEveryPlace) {
  table(rowsOf(20));
  graph(1, {3, 4});
  struct Case {
    int32_t current;
    int64_t offset;
    uint16_t size;
  } cases[] = {
      {0, 0, 8},
      {5, -2, 8},
      {0, -5, 8}, // the window starts at the first record
      {19, 0, 8},
      {12, 3, 8},
      {3, 0, 1}, // a window of one record
      {0, INT32_MIN, 8},
      {7, INT32_MIN, 8}, // first-record action
      {0, INT32_MAX - 8, 8},
      {13, INT32_MAX - 8, 8}, // last-record action
      {2, 100, 8},
      {10, 0, 20},
      {4, 0, 30}, // windows larger than the table
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "current " << c.current << " offset " << c.offset << " size "
                                    << c.size);
    moveTo(c.current);
    g_->windowOffset = int32_t(c.offset);
    g_->windowSize = g_->minPoints = c.size;
    ASSERT_EQ(GRgather(g_, doc_, nullptr, 1), 0);
    Window w = plainWindow(int32_t(rows_.size()), c.current, c.offset, c.size);
    EXPECT_EQ(g_->windowOffset, w.offset);
    ASSERT_EQ(g_->rowsRead, w.count);
    ASSERT_EQ(g_->rowStride, 2);
    for (int32_t i = 0; i < w.count; ++i) {
      const double *r = g_->dataMatrix + i * 2;
      double amount = value(size_t(w.start + i), 3);
      if (amount == GR_BLANK)
        EXPECT_TRUE(GRisBlank(r[0])) << i;
      else
        EXPECT_DOUBLE_EQ(r[0], amount) << i;
      EXPECT_DOUBLE_EQ(r[1], value(size_t(w.start + i), 4)) << i;
      EXPECT_EQ(std::string(g_->labelChars + g_->labelOffsets[i]), rows_[size_t(w.start + i)].month);
    }
    // The document's own cursor stays where it was.
    EXPECT_EQ(link_->cursor ? FMSEQNO(link_) : 0, c.current + 1);
  }
}

TEST_F(GraphGather, MinimumPointsAreFilledWithBlankRows) {
  table(rowsOf(3));
  graph(1, {3});
  ASSERT_EQ(g_->minPoints, 8);
  ASSERT_EQ(GRgather(g_, doc_, nullptr, 1), 0);
  EXPECT_EQ(g_->rowsRead, 3);
  EXPECT_EQ(g_->matrixRows, 8);
  uint16_t points = GRchartWord(g_, GRkey(0, GRP_POINTCOUNT));
  EXPECT_EQ(points, 8);
  for (int i = 3; i < 8; ++i) {
    EXPECT_TRUE(GRisBlank(g_->dataMatrix[i])) << i;
    EXPECT_STREQ(g_->labelChars + g_->labelOffsets[i], "") << i;
  }
  char note[80];
  GRcappedNote(g_, note, sizeof note);
  EXPECT_STREQ(note, "") << "nothing left out";
}

TEST_F(GraphGather, LongCategoriesAreCutTo28Characters) {
  std::vector<Row> rows = rowsOf(2);
  rows[0].month = std::string(40, 'a');
  table(rows);
  graph(1, {3});
  ASSERT_EQ(GRgather(g_, doc_, nullptr, 1), 0);
  EXPECT_EQ(std::string(g_->labelChars + g_->labelOffsets[0]), std::string(28, 'a'));
  EXPECT_EQ(std::string(g_->labelChars + g_->labelOffsets[1]), "Monat 2");
}

TEST_F(GraphGather, XyGraphsHoldTheXValueInTheLastSlot) {
  table(rowsOf(11));
  graph(GT_XY, {3, 4});
  ASSERT_EQ(GRgather(g_, doc_, nullptr, 1), 0);
  ASSERT_EQ(g_->rowStride, 3);
  ASSERT_EQ(g_->rowsRead, 11) << "XY gathers every record";
  EXPECT_EQ(g_->labelChars, nullptr);
  for (size_t i = 0; i < 11; ++i) {
    const double *r = g_->dataMatrix + i * 3;
    EXPECT_DOUBLE_EQ(r[2], double(i + 1));
    EXPECT_DOUBLE_EQ(r[1], value(i, 4));
    EXPECT_EQ(GRisBlank(r[0]), value(i, 3) == GR_BLANK);
  }
}

TEST_F(GraphGather, CappedRowsAreSaidNotDroppedSilently) {
  table(rowsOf(2100));
  graph(20, {4}); // an all-records type, one series: at most 2046 rows
  ASSERT_TRUE(g_->typeFlags & GTF_ALLRECORDS);
  ASSERT_EQ(GRgather(g_, doc_, nullptr, 1), 0);
  EXPECT_EQ(g_->rowsRead, 2046);
  EXPECT_EQ(g_->sourceRows, 2100);
  EXPECT_DOUBLE_EQ(g_->dataMatrix[2045], value(2045, 4));
  char note[80];
  GRcappedNote(g_, note, sizeof note);
  EXPECT_STREQ(note, "Gezeigt: 2046 von 2100 Datens\xe4tzen"); // the text is 1252
}

} // namespace

namespace {

TEST_F(GraphGather, SummaryDataGathersTheAnswersSums) {
  std::vector<Row> rows = rowsOf(9);
  for (size_t i = 0; i < rows.size(); ++i)
    rows[i].month = i % 3 == 0 ? "Januar" : i % 3 == 1 ? "Februar" : "März";
  table(rows);
  g_ = place();
  uint16_t type = 1, kind = GK_SUMMARY;
  ASSERT_EQ(GRsetProperty(g_, GRP_TYPE, 0, &type), 0);
  ASSERT_EQ(GRsetProperty(g_, GRP_DATAKIND, 0, &kind), 0);
  FIELDREF cat = ref(2), sum = ref(4);
  sum.summaryOp = SUMOP_SUM;
  sum.valueType = ENG_FLD_FLOAT;
  ASSERT_EQ(GRbindColumn(g_, GRC_XAXIS, GRP_COLUMNREF, &cat), 0);
  ASSERT_EQ(GRbindColumn(g_, GRC_YAXIS, GRP_COLUMNREF, &sum), 0);
  ASSERT_EQ(g_->columnCount, 2);
  ASSERT_TRUE(g_->graphState & GS_BOUND);
  g_->graphState |= GS_ANSWERPENDING;
  ASSERT_EQ(GRrebuildAnswer(g_), 0);
  ASSERT_TRUE(g_->graphState & GS_ANSWEROPEN);
  ASSERT_EQ(GRgather(g_, doc_, nullptr, 1), 0);
  std::map<std::string, double> expected;
  for (const Row &r : rows) expected[r.month] += r.count;
  ASSERT_EQ(g_->rowsRead, expected.size());
  for (uint16_t i = 0; i < g_->rowsRead; ++i) {
    std::string label = g_->labelChars + g_->labelOffsets[i];
    ASSERT_TRUE(expected.count(label)) << label;
    EXPECT_DOUBLE_EQ(g_->dataMatrix[i], expected[label]) << label;
  }
}

} // namespace
