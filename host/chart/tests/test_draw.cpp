// Charts drawn from known data at 96 ppi, saved as PNG and read back: bar
// lengths, line and XY points and pie angles are measured in the pixels
// and compared with what the values give on the scale the test sets.
#include <gtest/gtest.h>

#include "fake_owner.h"

#include <cmath>

namespace {

using charttest::FakeOwner;
using charttest::Picture;

RECT plotOf(const CHARTREC &c) {
  return RECT{c.layout.plot[0], c.layout.plot[1], c.layout.plot[2], c.layout.plot[3]};
}

COLORREF edgeOf(COLORREF c) { // the frame a bar gets: the fill at half brightness
  return RGB(GetRValue(c) / 2, GetGValue(c) / 2, GetBValue(c) / 2);
}

// Steps from (x, y) by (dx, dy) while the pixel is one of the colours;
// answers the last position that was.
int run(const Picture &p, int x, int y, int dx, int dy, COLORREF a, COLORREF b) {
  int last = dx ? x - dx : y - dy;
  while (p.at(x, y) == a || p.at(x, y) == b) {
    last = dx ? x : y;
    x += dx;
    y += dy;
  }
  return last;
}

struct BarCase {
  const char *name;
  uint16_t type;
  bool horizontal;
};

// One series on a fixed scale 0..100: each bar ends where value / 100 of
// the plot's length says, within one pixel.
TEST(ChartBars, LengthFollowsTheValueOnTheAxisScale) {
  const BarCase cases[] = {{"bars", CHART_TYPE_BAR, false},
                           {"stacked bars", CHART_TYPE_STACKED_BAR, false},
                           {"horizontal bars", CHART_TYPE_HBAR, true},
                           {"stacked horizontal bars", CHART_TYPE_STACKED_HBAR, true},
                           {"3-D bars", CHART_TYPE_BAR_3D, false},
                           {"3-D horizontal bars", CHART_TYPE_HBAR_3D, true},
                           {"3-D stacked bars", CHART_TYPE_STACKED_BAR_3D, false}};
  const double values[] = {25, 50, 100, 10, 75};
  for (const BarCase &k : cases) {
    SCOPED_TRACE(k.name);
    FakeOwner o(k.type);
    o.setValues({{values[0]}, {values[1]}, {values[2]}, {values[3]}, {values[4]}});
    o.fixedScale(o.chart->yAxis, 0, 100, 25);
    Picture pic;
    ASSERT_TRUE(charttest::render(o, 480, 320, pic));
    RECT plot = plotOf(*o.chart);
    COLORREF fill = o.chart->series[0].fill.color;
    double slot = double(k.horizontal ? plot.bottom - plot.top : plot.right - plot.left) / 5;
    for (int p = 0; p < 5; ++p) {
      int mid = int((k.horizontal ? plot.top : plot.left) + slot * (p + 0.5));
      if (k.horizontal) {
        int end = run(pic, plot.left, mid, 1, 0, fill, edgeOf(fill));
        double want = plot.left + values[p] / 100 * (plot.right - plot.left);
        EXPECT_NEAR(end + 1, want, 1.0) << "point " << p;
      } else {
        int top = run(pic, mid, plot.bottom - 1, 0, -1, fill, edgeOf(fill));
        double want = plot.bottom - values[p] / 100 * (plot.bottom - plot.top);
        EXPECT_NEAR(top, want, 1.0) << "point " << p;
      }
    }
    EXPECT_EQ(o.badIndexes, 0);
  }
}

// Two series stacked: the second starts where the first ends.
TEST(ChartBars, StackedSeriesFollowEachOther) {
  for (uint16_t type : {CHART_TYPE_STACKED_BAR, CHART_TYPE_STACKED_HBAR}) {
    bool horizontal = type == CHART_TYPE_STACKED_HBAR;
    FakeOwner o(type);
    o.setValues({{20, 30}, {40, 50}, {10, 80}});
    o.fixedScale(o.chart->yAxis, 0, 100, 10);
    Picture pic;
    ASSERT_TRUE(charttest::render(o, 400, 300, pic));
    RECT plot = plotOf(*o.chart);
    COLORREF c0 = o.chart->series[0].fill.color, c1 = o.chart->series[1].fill.color;
    double slot = double(horizontal ? plot.bottom - plot.top : plot.right - plot.left) / 3;
    for (int p = 0; p < 3; ++p) {
      double a = o.values[p][0], b = o.values[p][1];
      int mid = int((horizontal ? plot.top : plot.left) + slot * (p + 0.5));
      if (horizontal) {
        double len = plot.right - plot.left;
        int end0 = run(pic, plot.left, mid, 1, 0, c0, edgeOf(c0));
        int end1 = run(pic, end0 + 1, mid, 1, 0, c1, edgeOf(c1));
        EXPECT_NEAR(end0 + 1, plot.left + a / 100 * len, 1.0) << p;
        EXPECT_NEAR(end1 + 1, plot.left + (a + b) / 100 * len, 1.0) << p;
      } else {
        double len = plot.bottom - plot.top;
        int top0 = run(pic, mid, plot.bottom - 1, 0, -1, c0, edgeOf(c0));
        int top1 = run(pic, mid, top0 - 1, 0, -1, c1, edgeOf(c1));
        EXPECT_NEAR(top0, plot.bottom - a / 100 * len, 1.0) << p;
        EXPECT_NEAR(top1, plot.bottom - (a + b) / 100 * len, 1.0) << p;
      }
    }
  }
}

TEST(ChartBars, NegativeValuesGoBelowTheBase) {
  FakeOwner o(CHART_TYPE_BAR);
  o.setValues({{-40}, {60}});
  o.fixedScale(o.chart->yAxis, -50, 100, 25);
  Picture pic;
  ASSERT_TRUE(charttest::render(o, 400, 300, pic));
  RECT plot = plotOf(*o.chart);
  COLORREF fill = o.chart->series[0].fill.color;
  double h = plot.bottom - plot.top;
  double base = plot.bottom - 50 / 150.0 * h;
  int mid0 = int(plot.left + (plot.right - plot.left) * 0.25);
  int bottom = run(pic, mid0, int(std::lround(base)), 0, 1, fill, edgeOf(fill));
  EXPECT_NEAR(bottom + 1, base + 40 / 150.0 * h, 1.0);
}

TEST(ChartBars, BlankValuesDrawNoBar) {
  FakeOwner o(CHART_TYPE_BAR);
  o.setValues({{50}, {charttest::blank()}, {50}});
  o.fixedScale(o.chart->yAxis, 0, 100, 25);
  Picture pic;
  ASSERT_TRUE(charttest::render(o, 400, 300, pic));
  RECT plot = plotOf(*o.chart);
  COLORREF fill = o.chart->series[0].fill.color;
  int mid1 = (plot.left + plot.right) / 2;
  EXPECT_NE(pic.at(mid1, plot.bottom - 2), fill);
  EXPECT_EQ(pic.at(int(plot.left + (plot.right - plot.left) / 6.0), plot.bottom - 2), fill);
}

} // namespace
