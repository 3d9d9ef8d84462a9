// A Graph drawn into a window at 96 ppi through the chart engine: in design
// mode it shows its sample values (3p + s + 3), and the bars of a series,
// read back from the window's pixels, are as long as their values give
// (within one pixel on the scale the bars set).
#include "fmgraph.h"

#include "painttest.h"

#include <cvchart.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

class GraphPaint : public formtest::PaintFixture {
 protected:
  GraphPaint() : PaintFixture(480, 320) {}
};

// Runs of columns holding the colour, with the number of its pixels in the run's middle column.
struct Bar {
  int left, right, height;
};
std::vector<Bar> bars(const std::vector<COLORREF> &px, int w, int h, COLORREF c, int from, int to) {
  std::vector<Bar> out;
  auto count = [&](int x) {
    int n = 0;
    for (int y = 0; y < h; ++y) n += px[size_t(y) * w + x] == c;
    return n;
  };
  for (int x = std::max(from, 0); x < std::min(to, w); ++x) {
    if (count(x) < 3) continue;
    int l = x;
    while (x + 1 < std::min(to, w) && count(x + 1) >= 3) ++x;
    out.push_back({l, x, count((l + x) / 2)});
  }
  return out;
}

TEST_F(GraphPaint, SampleBarsAreAsLongAsTheirValues) {
  GRAPHOBJ *g = GRgraph(FMCREATEOBJECTOFCLASS(doc_, &GraphClass));
  ASSERT_NE(g, nullptr);
  RS2RECT r{150, 150, 150 + 15 * 440, 150 + 15 * 290};
  Rs2SetObjectRect(g, &r);
  auto insert = Rs2Slot<RS2_INSERTCHILD>(doc_->head.cls, FO_insertChild);
  ASSERT_EQ(insert(doc_, g, 1, nullptr, 0), 0);
  ASSERT_TRUE(doc_->docFlags & DF_DESIGNMODE);
  GRsetChartWord(g, GRkey(0, GRP_POINTCOUNT), 4);
  uint32_t red = RGB(255, 0, 0), blue = RGB(0, 0, 255);
  g->curSeries = 0;
  ASSERT_EQ(GRsetProperty(g, GRP_COLOUR, GRpath(GRC_SERIES), &red), 0);
  g->curSeries = 1;
  ASSERT_EQ(GRsetProperty(g, GRP_COLOUR, GRpath(GRC_SERIES), &blue), 0);
  g->curSeries = 0;
  auto draw = Rs2Slot<FO_DRAW>(Rs2Head(g)->cls, FO_draw);
  draw(g, &r);
  EXPECT_FALSE(g->graphState & GS_CHARTDIRTY) << "the chart was drawn";
  std::vector<COLORREF> px = pixels();
  // The plot as the layout left it (the legend's swatches lie outside it).
  int from = g->chart->layout.plot[0], to = g->chart->layout.plot[2] + 1;
  std::vector<Bar> first = bars(px, width_, height_, red, from, to),
                   second = bars(px, width_, height_, blue, from, to);
  ASSERT_EQ(first.size(), 4u);
  ASSERT_EQ(second.size(), 4u);
  // Series 0 shows 3, 6, 9, 12; series 1 shows 4, 7, 10, 13. Each bar's
  // filled part is its length less its outline, the same for every bar:
  // the differences of the heights follow the differences of the values.
  double unit = (first[3].height - first[0].height) / 9.0;
  ASSERT_GT(unit, 5.0);
  for (int p = 0; p < 4; ++p) {
    EXPECT_NEAR(first[size_t(p)].height - first[0].height, unit * (3 * p), 1.0) << p;
    EXPECT_NEAR(second[size_t(p)].height - first[0].height, unit * (3 * p + 1), 1.0) << p;
    EXPECT_LT(first[size_t(p)].right, second[size_t(p)].left) << "side by side";
  }
  Rs2DestroyObject(g);
}

} // namespace
