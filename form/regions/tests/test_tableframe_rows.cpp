// The TableFrame's rows and scroll bar: the row count a frame's height
// gives, the thumb's proportion over a track of any length (0 or negative
// in a tiny frame), the centred thumb of a frame without link, and the
// 3-D colours of the grid.
#include "tftest.h"

namespace {

using tftest::FrameFixture;

class Rows : public FrameFixture {};

TEST_F(Rows, TheFramesHeightGivesItsRows) {
  FORMTABLE *t = frame({1000, 500});
  int32_t row = TFrowHeight(&t->obj, nullptr);
  ASSERT_GT(row, 0);
  struct Case {
    int32_t height;
    uint16_t rows;
  } cases[] = {
      {tftest::kHeaderHeight + tftest::kRowHeight - 10,
       1}, // lower than the record and its gap: the record alone
      {tftest::kHeaderHeight + tftest::kRowHeight + TF_GAPY, 1},
      {tftest::kHeaderHeight + tftest::kRowHeight + TF_GAPY + 3 * row, 4},
  };
  for (const Case &c : cases) {
    t->obj.head.height = c.height;
    EXPECT_EQ(TFrowCount(&t->obj, 1), c.rows) << c.height;
  }
}

TEST_F(Rows, ThumbProportionsAreGuarded) {
  struct Case {
    int32_t position, track;
    uint16_t proportion;
  } cases[] = {
      {0, 0, 0},           // a tiny frame: no track at all
      {10, -5, 0},         // a negative track
      {100, 200, 512},     // half way
      {300, 200, 1024},    // beyond the track: the end
      {30000, 40000, 768}, // no 16-bit overflow
  };
  for (const Case &c : cases)
    EXPECT_EQ(TFthumbProportion(c.position, c.track), c.proportion) << c.position << "/" << c.track;
}

TEST_F(Rows, AFrameWithoutLinkHasACentredThumb) {
  FORMTABLE *t = frame({1000});
  for (int32_t bottom : {200, 20, 0}) {
    TFSCROLLBAR bar{{0, 0}, 0, bottom, 16, 0, 0, 1000, 0};
    TFscrollBarInfo(&t->obj, &bar);
    EXPECT_EQ(bar.updates[0], 1);
    EXPECT_EQ(bar.thumbSize, 10) << bottom;
    EXPECT_EQ(bar.range, 2 * bar.extent) << bottom;
  }
}

TEST_F(Rows, ThreeDColoursOfTheGrid) {
  struct Case {
    uint32_t base, shadow, highlight;
  } cases[] = {
      {0xC0C0C0, 0x808080, 0xFFFFFF}, // grey: its shadow is the dark grey
      {0x808080, 0x404040, 0xC0C0C0}, // dark grey: its highlight is the grey
      {0x402010, 0x201008, 0x804020},
      {0x000000, 0x000000, 0xFFFFFF}, // a colour that stays the same lights up white
  };
  for (const Case &c : cases) {
    EXPECT_EQ(TFshadowColour(c.base, 128), c.shadow) << std::hex << c.base;
    EXPECT_EQ(TFhighlightColour(c.base, 128), c.highlight) << std::hex << c.base;
  }
}

} // namespace
