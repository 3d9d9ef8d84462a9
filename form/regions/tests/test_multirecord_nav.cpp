// The Multirecord's navigation: the neighbours of each copy at the grid's
// edges in both fill orders, the column and row of a copy index, and the
// scroll thumb (its proportion guards a track of 0 or less; a non-native
// table shows a centred 10-pixel thumb).
#include "mrtest.h"

#include <gtest/gtest.h>

namespace {

using mrtest::Grid;
using mrtest::RegionFixture;

using Navigation = RegionFixture;

// The copy index of a neighbour, -1 for none.
int16_t indexOf(FORMOBJ *o) { return o ? FRrecord(o)->row : int16_t(-1); }

TEST_F(Navigation, NeighboursAtTheEdgesOfTheGrid) {
  struct Case {
    Grid grid;
    int16_t from;
    int16_t left, right, above, below;
  } cases[] = {
      // 3 x 2 by rows: 0 1 2 / 3 4 5
      {{3, 2, true, 144, 144}, 0, -1, 1, -1, 3},
      {{3, 2, true, 144, 144}, 2, 1, -1, -1, 5}, // right at the end of row 0: none
      {{3, 2, true, 144, 144}, 3, -1, 4, 0, -1}, // left at the start of row 1: none
      {{3, 2, true, 144, 144}, 4, 3, 5, 1, -1},  // down from the bottom row: none (a record move)
      {{3, 2, true, 144, 144}, 5, 4, -1, 2, -1},
      // 2 across, 2 down by columns: 0 2 / 1 3
      {{2, 2, false, 144, 144}, 0, -1, 2, -1, 1},
      {{2, 2, false, 144, 144}, 1, -1, 3, 0, -1}, // down from the bottom of column 0: none
      {{2, 2, false, 144, 144}, 3, 1, -1, 2, -1},
      // one row of 4 by rows, one column of 3 by columns
      {{4, 1, true, 0, 0}, 3, 2, -1, -1, -1},
      {{1, 3, false, 0, 0}, 1, -1, -1, 0, 2},
  };
  for (const Case &c : cases) {
    FORMMULTIREC *m = region(c.grid, true);
    FORMOBJ *from = copy(c.from);
    ASSERT_NE(from, nullptr);
    std::string label = std::to_string(c.grid.across) + "x" + std::to_string(c.grid.down) +
                        (c.grid.rowOrder ? " by rows" : " by columns") + " from " + std::to_string(c.from);
    EXPECT_EQ(indexOf(MRcellLeft(&m->obj, from)), c.left) << label;
    EXPECT_EQ(indexOf(MRcellRight(&m->obj, from)), c.right) << label;
    EXPECT_EQ(indexOf(MRcellAbove(&m->obj, from)), c.above) << label;
    EXPECT_EQ(indexOf(MRcellBelow(&m->obj, from)), c.below) << label;
    Rs2DestroyObject(m);
  }
  FORMMULTIREC *m = region({2, 2, true, 144, 144}, true);
  EXPECT_EQ(MRcellLeft(&m->obj, nullptr), nullptr);
  EXPECT_EQ(MRcellBelow(&m->obj, &m->obj), nullptr) << "the region is no Record";
}

TEST_F(Navigation, ColumnAndRowOfACopyIndex) {
  struct Case {
    Grid grid;
    int16_t index, column, row;
  } cases[] = {
      {{3, 2, true, 0, 0}, 4, 2, 2},  // the fifth copy of 3 x 2 by rows
      {{3, 2, false, 0, 0}, 4, 3, 1}, // ... by columns
      {{3, 2, true, 0, 0}, 0, 1, 1},  {{3, 2, true, 0, 0}, 2, 3, 1},
      {{3, 2, false, 0, 0}, 5, 3, 2}, {{1, 1, true, 0, 0}, 0, 1, 1},
  };
  for (const Case &c : cases) {
    FORMMULTIREC *m = region(c.grid, false);
    int16_t column = 0, row = 0;
    MRcellOfIndex(&m->obj, c.index, &column, &row);
    EXPECT_EQ(column, c.column) << "index " << c.index << (c.grid.rowOrder ? " by rows" : " by columns");
    EXPECT_EQ(row, c.row) << "index " << c.index << (c.grid.rowOrder ? " by rows" : " by columns");
    Rs2DestroyObject(m);
  }
}

TEST_F(Navigation, ThumbProportionGuardsATrackOfNoLength) {
  struct Case {
    int32_t position, track;
    uint16_t proportion;
  } cases[] = {
      {50, 100, 512}, {100, 100, 1024}, {500, 100, 1024}, {0, 100, 0},
      {-5, 100, 0},   {10, 0, 0},       {10, -40, 0},     {INT32_MAX, 1, 1024},
  };
  for (const Case &c : cases)
    EXPECT_EQ(MRthumbProportion(c.position, c.track), c.proportion) << c.position << " of " << c.track;
}

TEST_F(Navigation, AnUnboundRegionShowsACentredThumb) {
  FORMMULTIREC *m = region({2, 2, true, 144, 144}, false);
  MRSCROLLBAR bar{0, 0, 216, 8, 0, 0, 300, 0};
  MRscrollMetrics(&m->obj, &bar);
  EXPECT_EQ(bar.thumbSize, 10);
  EXPECT_EQ(bar.thumbPos, (216 - 16) / 2 - 5);
  EXPECT_EQ(bar.totalExtent, 600);
  MRSCROLLBAR tiny{0, 0, 4, 8, 0, 0, 300, 0}; // arrows larger than the track
  MRscrollMetrics(&m->obj, &tiny);
  EXPECT_EQ(tiny.thumbSize, 10);
  EXPECT_EQ(tiny.thumbPos, -12 / 2 - 5) << "a track of less than nothing divides by nothing";
}

} // namespace
