// The Crosstab's painting on a 96-ppi window (15 twips a pixel): the inner
// rectangle of each grid style, the coloured area bands, the outline in
// the grid colour (merged with the background when asked), the 3-D frame,
// and the design continuation labelled "Spalte %d" that a running form
// does not show.
#include "cttest.h"

#include "painttest.h"

using namespace cttest;

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);

class CrosstabPaint : public formtest::PaintFixture {
 protected:
  CrosstabPaint() : PaintFixture(500, 260) {}
  void SetUp() override {
    PaintFixture::SetUp();
    t_ = CTcrosstab(FMCREATEOBJECTOFCLASS(doc_, &CrosstabClass));
    RS2RECT r{150, 150, 150 + 6000, 150 + 3000}; // pixels 10..410 and 10..210
    Rs2SetObjectRect(t_, &r);
    Rs2InsertChild(doc_, t_, nullptr);
    ASSERT_EQ(CTcreateDefaultCells(&t_->obj), 0);
  }
  void draw() {
    paint(kWhite);
    ASSERT_NE(FMGETDC(doc_), 0u);
    RS2RECT r;
    Rs2GetObjectFormRect(t_, &r);
    Rs2Slot<FO_DRAW>(&CrosstabClass, FO_draw)(t_, &r);
    FMRELEASEDC(doc_);
  }
  // Pixels of the box (pixel coordinates) that are not white.
  int inked(int l, int t, int r, int b) {
    int n = 0;
    for (int y = t; y < b; ++y)
      for (int x = l; x < r; ++x) n += at(x, y) != kWhite;
    return n;
  }
  RS2RECT inner(uint16_t style) {
    t_->gridStyle = style;
    RS2RECT r{0, 0, 6000, 3000};
    Rs2Slot<FO_GETINNERRECT>(&CrosstabClass, FO_getInnerRect)(t_, &r);
    return r;
  }
  FORMCROSSTAB *t_ = nullptr;
};

TEST_F(CrosstabPaint, EachGridStyleHasItsMargins) {
  ASSERT_NE(FMGETDC(doc_), 0u);
  doc_->pixelW = doc_->pixelH = 15; // one pixel, as the window's zoom sets it
  int32_t p = doc_->pixelW;
  struct Case {
    uint16_t style;
    RS2RECT expected;
  } cases[] = {
      {CTG_SINGLE, {p, p, 6000 - 2 * p, 3000 - 2 * p}},
      {CTG_MARGIN, {75 + p, 75, 6000 - 75 - p, 2925}},
      {CTG_DOUBLE, {75 + p, 75, 6000 - 75 - 2 * p, 2925 - p}},
      {CTG_3D, {37, 37, 5963, 3000 - 37 + p}},
      {CTG_NONE, {0, 0, 6000, 3000}},
  };
  for (const Case &c : cases) EXPECT_EQ(text(inner(c.style)), text(c.expected)) << c.style;
  // At a quarter of the size 75 twips are less than 3 pixels: the margin styles fall back to single lines.
  Rs2SetDeviceMapping(doc_, doc_->dc, 256);
  p = doc_->pixelW = doc_->pixelH = 60;
  EXPECT_EQ(text(inner(CTG_MARGIN)), text({p, p, 6000 - 2 * p, 3000 - 2 * p}));
  FMRELEASEDC(doc_);
}

TEST_F(CrosstabPaint, AreaBandsRunToTheEdgesInTheirCellsColour) {
  t_->summaryCell->colour = RGB(255, 200, 200);
  t_->columnCell->colour = RGB(200, 200, 255);
  t_->categoryCell->colour = FM_TRANSPARENT;
  draw();
  // The summary band right of and below its cell, the column band right of its cell.
  EXPECT_EQ(at(350, 180), RGB(255, 200, 200));
  EXPECT_EQ(at(350, 20), RGB(200, 200, 255));
  EXPECT_EQ(at(30, 180), kWhite) << "an uncoloured category area";
  t_->summaryCell->colour = t_->colour = RGB(255, 255, 200);
  draw();
  EXPECT_EQ(at(350, 180), RGB(255, 255, 200)) << "a cell coloured like the Crosstab: the background shows";
}

TEST_F(CrosstabPaint, TheOutlineIsInTheGridColourOrMergedWithTheBackground) {
  t_->gridColour = RGB(0, 128, 0);
  draw();
  EXPECT_EQ(at(10, 100), RGB(0, 128, 0)) << "the outline's left edge";
  t_->colour = RGB(0, 0, 255);
  t_->gridColour = 0x01000000 | RGB(255, 0, 0);
  draw();
  EXPECT_EQ(at(10, 100), RGB(255, 0, 255)) << "red merged into blue";
  t_->gridStyle = CTG_3D, t_->colour = RGB(192, 192, 192);
  draw();
  EXPECT_EQ(at(200, 208), RGB(128, 128, 128)) << "the dark band of the 3-D frame";
  EXPECT_EQ(at(200, 11), kWhite) << "its light band";
}

TEST_F(CrosstabPaint, DesignShowsTheContinuationLabelledAndRunningFormsDoNot) {
  // The first virtual column: right of the column cell (x 1740..3330 twips + 150), in the column band.
  const int l = (150 + 3330 + 300) / 15, r = (150 + 3330 + 1300) / 15, top = (150 + 75 + 60) / 15,
            bottom = (150 + 465 - 60) / 15;
  draw();
  EXPECT_GT(inked(l, top, r, bottom), 20) << "\"Spalte 2\"";
  // The first virtual row, below the category cell.
  EXPECT_GT(inked((150 + 300) / 15, (150 + 930 + 100) / 15, (150 + 1400) / 15, (150 + 930 + 300) / 15), 20)
      << "\"Zeile 2\"";
  doc_->docFlags &= uint16_t(~DF_DESIGNMODE);
  t_->ctFlags |= CTF_RUNNING;
  draw();
  EXPECT_EQ(inked(l, top, r, bottom), 0) << "no labels outside design";
  t_->gridStyle = CTG_NONE;
  draw();
  EXPECT_EQ(at(10, 100), kWhite) << "no grid at all outside design";
  doc_->docFlags |= DF_DESIGNMODE;
  draw();
  EXPECT_NE(at(10, 100), kWhite) << "design shows it inverted";
}

} // namespace
