// Charts drawn from known data at 96 ppi, saved as PNG and read back: bar
// lengths, line and XY points and pie angles are measured in the pixels
// and compared with what the values give on the scale the test sets.
#include <gtest/gtest.h>

#include "fake_owner.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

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

// The centre of the pixels of one colour inside a window around (x, y).
bool centreOf(const Picture &p, COLORREF c, int x, int y, int half, double &cx, double &cy) {
  double sx = 0, sy = 0;
  int n = 0;
  for (int j = y - half; j <= y + half; ++j)
    for (int i = x - half; i <= x + half; ++i)
      if (p.at(i, j) == c) sx += i, sy += j, ++n;
  if (!n) return false;
  cx = sx / n;
  cy = sy / n;
  return true;
}

// Markers of a line chart sit at the slot centres, at their values.
TEST(ChartLines, PointsLieAtTheirValues) {
  const double values[] = {20, 80, 50, 5, 100};
  for (uint16_t type : {CHART_TYPE_LINE, CHART_TYPE_LINE_3D}) {
    SCOPED_TRACE(type);
    FakeOwner o(type);
    o.setValues({{values[0]}, {values[1]}, {values[2]}, {values[3]}, {values[4]}});
    o.fixedScale(o.chart->yAxis, 0, 100, 20);
    o.chart->series[0].line.style = PS_NULL; // the markers alone
    o.chart->series[0].marker.shape = CHART_MARK_SQUARE;
    Picture pic;
    ASSERT_TRUE(charttest::render(o, 480, 320, pic));
    RECT plot = plotOf(*o.chart);
    double slot = (plot.right - plot.left) / 5.0;
    for (int p = 0; p < 5; ++p) {
      double wx = plot.left + slot * (p + 0.5), wy = plot.bottom - values[p] / 100 * (plot.bottom - plot.top);
      double cx, cy;
      ASSERT_TRUE(centreOf(pic, o.chart->series[0].line.color, int(wx), int(wy), 6, cx, cy)) << p;
      EXPECT_NEAR(cx, wx, 1.0) << p;
      EXPECT_NEAR(cy, wy, 1.0) << p;
    }
  }
}

TEST(ChartLines, ABlankBreaksTheLine) {
  FakeOwner o(CHART_TYPE_LINE);
  o.setValues({{50}, {50}, {charttest::blank()}, {50}});
  o.fixedScale(o.chart->yAxis, 0, 100, 25);
  o.chart->series[0].marker.shape = CHART_MARK_NONE;
  Picture pic;
  ASSERT_TRUE(charttest::render(o, 400, 300, pic));
  RECT plot = plotOf(*o.chart);
  double slot = (plot.right - plot.left) / 4.0, y = plot.bottom - 0.5 * (plot.bottom - plot.top);
  COLORREF c = o.chart->series[0].line.color;
  double cx, cy;
  EXPECT_TRUE(centreOf(pic, c, int(plot.left + slot), int(y), 2, cx, cy));        // between points 0 and 1
  EXPECT_FALSE(centreOf(pic, c, int(plot.left + slot * 2.5), int(y), 2, cx, cy)); // at the blank
  EXPECT_FALSE(centreOf(pic, c, int(plot.left + slot * 3), int(y), 2, cx, cy));   // between it and point 3
}

// The top of an area is the value (stacked: the sum). Points come in
// pairs of one value, so between the two the top edge is level and is
// measured where no slope is drawn.
TEST(ChartAreas, TopFollowsTheValues) {
  struct Case {
    uint16_t type;
    bool stacked;
  } cases[] = {{CHART_TYPE_AREA, false}, {CHART_TYPE_AREA_3D, false}, {CHART_TYPE_STACKED_AREA, true}};
  const double first[] = {20, 70, 40}, second[] = {10, 25, 50};
  for (const Case &k : cases) {
    SCOPED_TRACE(k.type);
    FakeOwner o(k.type);
    std::vector<std::vector<double>> v;
    for (int i = 0; i < 3; ++i)
      for (int twice = 0; twice < 2; ++twice)
        v.push_back(k.stacked ? std::vector<double>{first[i], second[i]} : std::vector<double>{first[i]});
    o.setValues(v);
    o.fixedScale(o.chart->yAxis, 0, 100, 20);
    Picture pic;
    ASSERT_TRUE(charttest::render(o, 480, 320, pic));
    RECT plot = plotOf(*o.chart);
    double slot = (plot.right - plot.left) / 6.0, h = plot.bottom - plot.top;
    COLORREF c0 = o.chart->series[0].fill.color, c1 = o.chart->series[1].fill.color;
    for (int i = 0; i < 3; ++i) {
      int x = int(std::lround(plot.left + slot * (2 * i + 1))); // between the pair's points
      int top0 = run(pic, x, plot.bottom - 1, 0, -1, c0, edgeOf(c0));
      EXPECT_NEAR(top0, plot.bottom - first[i] / 100 * h, 1.0) << i;
      if (!k.stacked) continue;
      int top1 = run(pic, x, top0 - 1, 0, -1, c1, edgeOf(c1));
      EXPECT_NEAR(top1, plot.bottom - (first[i] + second[i]) / 100 * h, 1.0) << i;
    }
  }
}

// XY points at their x and y on the two fixed scales.
TEST(ChartXY, PointsLieAtTheirXAndY) {
  FakeOwner o(CHART_TYPE_XY);
  o.setValues({{10, 60}, {50, 20}, {90, 95}, {35, 5}});
  o.x = {1, 3, 7, 9.5};
  o.fixedScale(o.chart->xAxis, 0, 10, 2);
  o.fixedScale(o.chart->yAxis, 0, 100, 20);
  Picture pic;
  ASSERT_TRUE(charttest::render(o, 480, 320, pic));
  RECT plot = plotOf(*o.chart);
  for (int s = 0; s < 2; ++s)
    for (int p = 0; p < 4; ++p) {
      double wx = plot.left + o.x[p] / 10 * (plot.right - plot.left);
      double wy = plot.bottom - o.values[p][s] / 100 * (plot.bottom - plot.top);
      double cx, cy;
      ASSERT_TRUE(centreOf(pic, o.chart->series[s].line.color, int(wx), int(wy), 5, cx, cy)) << s << "/" << p;
      EXPECT_NEAR(cx, wx, 1.0) << s << "/" << p;
      EXPECT_NEAR(cy, wy, 1.0) << s << "/" << p;
    }
  EXPECT_EQ(o.badIndexes, 0);
}

// Clockwise angles from 12 o'clock where the colour changes from one
// slice to the next, sampled on a circle at 0.6 of the radius.
std::vector<double> sliceEdges(const Picture &pic, const CHARTREC &c, const std::vector<COLORREF> &colors,
                               double &tolerance) {
  double cx = (c.layout.pie[0] + c.layout.pie[2]) / 2.0, cy = (c.layout.pie[1] + c.layout.pie[3]) / 2.0;
  double rx = (c.layout.pie[2] - c.layout.pie[0]) / 2.0 * 0.6,
         ry = (c.layout.pie[3] - c.layout.pie[1]) / 2.0 * 0.6;
  const double step = 0.1;
  tolerance = 180 / M_PI / std::min(rx, ry) + step;
  std::vector<double> edges;
  int last = -1;
  double lastAt = 0;
  for (double t = 0; t < 360; t += step) {
    double a = (90 - t) * M_PI / 180;
    COLORREF px = pic.at(int(std::lround(cx + rx * std::cos(a))), int(std::lround(cy - ry * std::sin(a))));
    int k = int(std::find(colors.begin(), colors.end(), px) - colors.begin());
    if (k == int(colors.size())) continue;
    if (last >= 0 && k != last && t > 1 && t < 359) edges.push_back((lastAt + t) / 2); // not the edge at 12
    last = k;
    lastAt = t;
  }
  return edges;
}

TEST(ChartPie, SliceAnglesFollowTheShares) {
  const double values[] = {10, 20, 30, 40};
  const std::vector<COLORREF> colors = {RGB(200, 0, 0), RGB(0, 150, 0), RGB(0, 0, 220), RGB(230, 180, 0)};
  for (uint16_t type :
       {CHART_TYPE_PIE, CHART_TYPE_PIE_3D, CHART_TYPE_PIE_PERCENT, CHART_TYPE_PIE_3D_PERCENT}) {
    SCOPED_TRACE(type);
    FakeOwner o(type);
    o.setValues({{values[0]}, {values[1]}, {values[2]}, {values[3]}});
    for (int p = 0; p < 4; ++p) o.chart->pointFills[0][p] = {CHART_PAT_SOLID, colors[p], RGB(255, 255, 255)};
    Picture pic;
    ASSERT_TRUE(charttest::render(o, 480, 320, pic));
    double tol;
    std::vector<double> edges = sliceEdges(pic, *o.chart, colors, tol);
    ASSERT_EQ(edges.size(), 3u);
    double cum = 0;
    for (int k = 0; k < 3; ++k) {
      cum += values[k];
      EXPECT_NEAR(edges[k], 360 * cum / 100, tol) << k;
    }
  }
}

TEST(ChartPie, NegativeAndBlankValuesDrawNoSlice) {
  const std::vector<COLORREF> colors = {RGB(200, 0, 0), RGB(0, 150, 0), RGB(0, 0, 220), RGB(230, 180, 0)};
  FakeOwner o(CHART_TYPE_PIE);
  o.setValues({{25}, {-10}, {charttest::blank()}, {75}});
  for (int p = 0; p < 4; ++p) o.chart->pointFills[0][p] = {CHART_PAT_SOLID, colors[p], RGB(255, 255, 255)};
  Picture pic;
  ASSERT_TRUE(charttest::render(o, 400, 300, pic));
  double tol;
  std::vector<double> edges = sliceEdges(pic, *o.chart, colors, tol);
  ASSERT_EQ(edges.size(), 1u); // red to yellow at 90 degrees, and back at 0
  EXPECT_NEAR(edges[0], 90, tol);
}

TEST(ChartPie, AnExplodedSliceMovesOutAlongItsMiddle) {
  const std::vector<COLORREF> colors = {RGB(200, 0, 0), RGB(0, 150, 0)};
  FakeOwner o(CHART_TYPE_PIE);
  o.setValues({{50}, {50}});
  for (int p = 0; p < 2; ++p) o.chart->pointFills[0][p] = {CHART_PAT_SOLID, colors[p], RGB(255, 255, 255)};
  CHARTKEY key{CHART_EL_EXPLODE, 0, 0};
  ASSERT_EQ(ChartSetExplode(ChartLocateElement(o.chart.get(), &key, nullptr), 0, CHART_EXPLODE_DEFAULT),
            CHART_OK);
  Picture pic;
  ASSERT_TRUE(charttest::render(o, 400, 300, pic));
  const int16_t *b = o.chart->layout.pie;
  double cx = (b[0] + b[2]) / 2.0, cy = (b[1] + b[3]) / 2.0, r = (b[2] - b[0]) / 2.0;
  double out =
      r * CHART_EXPLODE_DEFAULT / CHART_EXPLODE_DIVISOR;        // slice 0 spans 12 to 6 o'clock: moves right
  EXPECT_EQ(pic.at(int(cx + r + out / 2), int(cy)), colors[0]); // beyond the pie's edge
  EXPECT_NE(pic.at(int(cx + out / 2), int(cy)), colors[0]);     // the gap at the centre
  EXPECT_EQ(pic.at(int(cx + out + 2), int(cy)), colors[0]);     // the moved tip
  EXPECT_EQ(pic.at(int(cx - r / 2), int(cy)), colors[1]);       // slice 1 stays
  EXPECT_NE(pic.at(int(cx - r - 3), int(cy)), colors[1]);
}

// What a bar's and an area's fill pattern gives inside them: the colour
// alone, hatches of it over the back colour, or no fill (the frame only).
TEST(ChartFills, PatternsFillAsTheyName) {
  struct Case {
    uint16_t pattern;
    bool color, back;
  } cases[] = {{CHART_PAT_SOLID, true, false},
               {CHART_PAT_HATCH_FIRST + HS_CROSS, true, true},
               {CHART_PAT_TEXTURE_FIRST + 3, true, true},
               {CHART_PAT_NONE, false, false}};
  const COLORREF color = RGB(200, 0, 0), back = RGB(0, 0, 160);
  for (uint16_t type : {CHART_TYPE_BAR, CHART_TYPE_AREA})
    for (const Case &k : cases) {
      SCOPED_TRACE(testing::Message() << type << "/" << k.pattern);
      FakeOwner o(type);
      o.setValues({{80}, {80}});
      o.fixedScale(o.chart->yAxis, 0, 100, 25);
      o.chart->series[0].fill = {k.pattern, color, back};
      Picture pic;
      ASSERT_TRUE(charttest::render(o, 400, 300, pic));
      RECT plot = plotOf(*o.chart);
      // A square well inside the first bar and the area.
      int x0 = int(plot.left + (plot.right - plot.left) * 0.3),
          y0 = int(plot.bottom - 0.5 * (plot.bottom - plot.top));
      int seenColor = 0, seenBack = 0;
      for (int y = y0; y < y0 + 10; ++y)
        for (int x = x0; x < x0 + 10; ++x) {
          seenColor += pic.at(x, y) == color;
          seenBack += pic.at(x, y) == back;
        }
      EXPECT_EQ(seenColor > 0, k.color);
      EXPECT_EQ(seenBack > 0, k.back);
      if (!k.back && k.color) { EXPECT_EQ(seenColor, 100); }
    }
}

// Every graph type draws with many series and points, and the engine never
// asks for an index beyond what the record says.
TEST(ChartTypes, EveryTypeAsksOnlyForIndexesInRange) {
  const uint16_t types[] = {1, 3, 5, 6, 9, 11, 12, 13, 14, 17, 19, 20, 21, 22, 23, 24, 26};
  for (uint16_t type : types) {
    FakeOwner o(type);
    std::vector<std::vector<double>> v(6, std::vector<double>(CHART_MAX_SERIES + 3));
    for (int p = 0; p < 6; ++p)
      for (int s = 0; s < CHART_MAX_SERIES + 3; ++s) v[p][s] = (p * 7 + s * 3) % 23 + 1;
    o.setValues(v);
    o.x.assign(6, 0);
    for (int p = 0; p < 6; ++p) o.x[p] = p * 1.5;
    o.chart->valueLabelsShown = 1;
    o.quietLabels = true; // asked for, and counted, but nothing to draw
    Picture pic;
    ASSERT_TRUE(charttest::render(o, 240, 160, pic)) << type;
    EXPECT_EQ(o.badIndexes, 0) << type;
    EXPECT_GT(o.dataCalls, 0) << type;
    EXPECT_EQ(o.chart->layout.series, type >= 20 && type <= 23 ? 1 : CHART_MAX_SERIES) << type;
  }
}

// Values at the ends of the double range (and sums beyond it) still lay
// out on finite scales and draw every type.
TEST(ChartTypes, HugeValuesStayOnFiniteScales) {
  const double big = 1.7976931348623157e308;
  for (uint16_t type : {1, 3, 5, 9, 14, 19, 20, 22}) {
    SCOPED_TRACE(type);
    FakeOwner o(type);
    o.setValues({{big, big}, {-big, 5}, {1e-300, big}});
    o.x = {-big, 0, big};
    Picture pic;
    ASSERT_TRUE(charttest::render(o, 400, 300, pic));
    const CHARTLAYOUT &L = o.chart->layout;
    EXPECT_TRUE(std::isfinite(L.valueMin) && std::isfinite(L.valueMax) && std::isfinite(L.valueStep));
    EXPECT_LT(L.valueMin, L.valueMax);
    EXPECT_GT(L.valueStep, 0);
    if (type == CHART_TYPE_XY) { EXPECT_TRUE(std::isfinite(L.xMax - L.xMin)); }
  }
}

// A record full of arbitrary bytes (as a damaged copy could be) lays out
// and draws every type without reading or asking beyond its bounds.
TEST(ChartTypes, ArbitraryRecordBytesStayInBounds) {
  const uint16_t types[] = {1, 3, 5, 6, 9, 11, 12, 13, 14, 17, 19, 20, 21, 22, 23, 24, 26};
  uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  for (int round = 0; round < 1; ++round)
    for (uint16_t type : types) {
      SCOPED_TRACE(testing::Message() << round << "/" << type);
      FakeOwner o(type);
      CHARTLINKS links = o.chart->links;
      auto *bytes = reinterpret_cast<uint8_t *>(o.chart.get());
      for (size_t i = 0; i < offsetof(CHARTREC, links); ++i) bytes[i] = uint8_t(next() >> 16);
      o.chart->links = links;
      o.chart->graphType = type;
      o.chart->pointCount %= 24;
      o.quietLabels = true;
      for (CHARTSTYLE *st : {&o.chart->title.style, &o.chart->subtitle.style, &o.chart->legend.style})
        st->fontId = 0; // the fake's fonts would be as big as the id
      std::vector<std::vector<double>> v(o.chart->pointCount, std::vector<double>(CHART_MAX_SERIES));
      for (auto &row : v)
        for (double &d : row) {
          uint32_t r = next();
          d = r % 17 == 0 ? charttest::blank() : r % 23 == 0 ? 1e308 : double(int32_t(r)) / 1000;
        }
      o.values = v;
      o.x.assign(o.chart->pointCount, 0);
      for (size_t p = 0; p < o.x.size(); ++p) o.x[p] = double(int32_t(next())) / 7;
      uint16_t points = o.chart->pointCount, series = o.chart->seriesCount;
      o.chart->seriesCount = series < CHART_MAX_SERIES ? series : uint16_t(CHART_MAX_SERIES + series % 3);
      Picture pic;
      charttest::render(o, 300, 200, pic); // may refuse (a damaged layout); must not misbehave
      EXPECT_EQ(o.badIndexes, 0);
      EXPECT_EQ(o.chart->pointCount, points);
    }
}

TEST(ChartTypes, PointsBeyondTheDrawingLimitAreNotAskedFor) {
  FakeOwner o(CHART_TYPE_LINE);
  o.chart->pointCount = 60000;
  o.chart->seriesCount = 1;
  o.values.assign(60000, std::vector<double>{1});
  o.quietLabels = true;
  o.chart->series[0].marker.shape = CHART_MARK_NONE;
  o.chart->xAxis.ticks = 0;
  Picture pic;
  ASSERT_TRUE(charttest::render(o, 300, 200, pic));
  EXPECT_EQ(o.chart->layout.points, CHART_MAX_POINTS);
  int highest = -1;
  for (auto &k : o.labelsAsked)
    if (k.first == CHART_LABEL_CATEGORY) highest = std::max(highest, k.second);
  EXPECT_EQ(highest, CHART_MAX_POINTS - 1);
}

TEST(ChartTypes, TypesNotDrawnAndEmptyRectanglesAreRefused) {
  for (uint16_t type : {0, 2, 4, 18, 25, 27, 61, 62, 0xFFFF}) {
    FakeOwner o(type);
    o.setValues({{1}});
    Picture pic;
    EXPECT_FALSE(charttest::render(o, 200, 100, pic)) << type;
  }
  FakeOwner o(CHART_TYPE_BAR);
  o.setValues({{1}});
  Picture pic;
  EXPECT_FALSE(charttest::render(o, 10, 10, pic)); // no room for a plot
  RECT empty{5, 5, 5, 50};
  charttest::Canvas cv(20, 60);
  EXPECT_EQ(ChartLayout(cv.dc, &empty, o.chart.get(), 0, 0, 0x10001, nullptr, nullptr), 0);
  RECT huge{0, 0, 40000, 300}; // beyond the layout's 16-bit coordinates
  EXPECT_EQ(ChartLayout(cv.dc, &huge, o.chart.get(), 0, 0, 0x10001, nullptr, nullptr), 0);
  EXPECT_EQ(ChartDraw(cv.dc, o.chart.get(), 0x10001, nullptr, nullptr), 0); // no layout to draw
}

} // namespace
