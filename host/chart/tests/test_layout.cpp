// The layout: where the legend goes, the scales chosen from the data or
// the axis, the logarithmic scale, the highlight rectangle, the scale
// argument and a printer's 300 dpi, and that a draw on the printer's page
// measures as on the screen.
#include <gtest/gtest.h>

#include "fake_owner.h"

#include <cvtest/files.h>

#include <cmath>
#include <cstring>
#include <filesystem>

namespace {

using charttest::FakeOwner;
using charttest::Picture;

RECT rectOf(const int16_t r[4]) { return RECT{r[0], r[1], r[2], r[3]}; }

bool overlaps(const RECT &a, const RECT &b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

TEST(ChartLayout, TheLegendStandsAtItsSideOfThePlot) {
  struct Case {
    uint16_t position;
    int side; // 0 right, 1 below, 2 left, 3 above
  } cases[] = {
      {CHART_LEGEND_RIGHT, 0}, {CHART_LEGEND_BOTTOM, 1}, {CHART_LEGEND_LEFT, 2}, {CHART_LEGEND_TOP, 3}};
  for (const Case &k : cases) {
    FakeOwner o(CHART_TYPE_BAR);
    o.setValues({{1, 2}, {3, 4}});
    o.chart->legend.position = k.position;
    Picture pic;
    ASSERT_TRUE(charttest::render(o, 480, 320, pic));
    RECT legend = rectOf(o.chart->layout.legend), plot = rectOf(o.chart->layout.plot);
    ASSERT_GT(legend.right, legend.left) << k.position;
    EXPECT_FALSE(overlaps(legend, plot)) << k.position;
    switch (k.side) {
    case 0: EXPECT_GE(legend.left, plot.right); break;
    case 1: EXPECT_GE(legend.top, plot.bottom); break;
    case 2: EXPECT_LE(legend.right, plot.left); break;
    default: EXPECT_LE(legend.bottom, plot.top);
    }
  }
  FakeOwner o(CHART_TYPE_BAR);
  o.setValues({{1}});
  o.chart->legend.shown = 0;
  Picture pic;
  ASSERT_TRUE(charttest::render(o, 480, 320, pic));
  EXPECT_EQ(o.chart->layout.legend[2], 0);
}

// An automatic scale covers the data with round steps; the bars measure on
// that scale.
TEST(ChartLayout, AutomaticScalesCoverTheData) {
  struct Case {
    double lo, hi;
    uint16_t type;
    double wantMin;
  } cases[] = {{3, 47, CHART_TYPE_BAR, 0},    {-12, 30, CHART_TYPE_BAR, -20},
               {0.2, 0.9, CHART_TYPE_BAR, 0}, {120, 180, CHART_TYPE_LINE, 120},
               {5, 5, CHART_TYPE_BAR, 0},     {-7, -3, CHART_TYPE_STACKED_BAR, -8}};
  for (const Case &k : cases) {
    SCOPED_TRACE(k.lo);
    FakeOwner o(k.type);
    o.setValues({{k.lo}, {k.hi}});
    Picture pic;
    ASSERT_TRUE(charttest::render(o, 400, 300, pic));
    const CHARTLAYOUT &L = o.chart->layout;
    EXPECT_LE(L.valueMin, std::min(k.lo, k.hi));
    EXPECT_GE(L.valueMax, std::max(k.lo, k.hi));
    EXPECT_NEAR(L.valueMin, k.wantMin, 1e-9);
    double steps = (L.valueMax - L.valueMin) / L.valueStep;
    EXPECT_NEAR(steps, std::round(steps), 1e-6);
    EXPECT_LE(steps, 10);
    double mag = std::pow(10, std::floor(std::log10(L.valueStep)));
    double lead = L.valueStep / mag;
    EXPECT_TRUE(std::fabs(lead - 1) < 1e-9 || std::fabs(lead - 2) < 1e-9 || std::fabs(lead - 2.5) < 1e-9 ||
                std::fabs(lead - 5) < 1e-9)
        << L.valueStep;
  }
}

TEST(ChartLayout, StackedScalesCoverTheSums) {
  FakeOwner o(CHART_TYPE_STACKED_BAR);
  o.setValues({{30, 40, 25}, {10, -20, -15}});
  Picture pic;
  ASSERT_TRUE(charttest::render(o, 400, 300, pic));
  EXPECT_GE(o.chart->layout.valueMax, 95);
  EXPECT_LE(o.chart->layout.valueMin, -35);
}

// A fixed logarithmic scale 1..1000: a bar of 10 reaches a third of the
// plot, a bar of 100 two thirds.
TEST(ChartLayout, LogarithmicScaleMeasuresByDecades) {
  FakeOwner o(CHART_TYPE_BAR);
  o.setValues({{10}, {100}, {1000}});
  o.fixedScale(o.chart->yAxis, 1, 1000, 10);
  o.chart->yAxis.logScale = 1;
  Picture pic;
  ASSERT_TRUE(charttest::render(o, 400, 300, pic));
  RECT plot = rectOf(o.chart->layout.plot);
  EXPECT_EQ(o.chart->layout.valueLog, 1);
  COLORREF fill = o.chart->series[0].fill.color;
  double slot = (plot.right - plot.left) / 3.0, h = plot.bottom - plot.top;
  for (int p = 0; p < 3; ++p) {
    int x = int(plot.left + slot * (p + 0.5)), y = plot.bottom - 2;
    while (pic.at(x, y - 1) == fill || pic.at(x, y - 1) == RGB(0, 0, GetBValue(fill) / 2)) --y;
    EXPECT_NEAR(y, plot.bottom - h * (p + 1) / 3.0, 1.0) << p;
  }
  // Without a minimum above 0 the scale stays linear.
  FakeOwner lin(CHART_TYPE_BAR);
  lin.setValues({{10}});
  lin.fixedScale(lin.chart->yAxis, 0, 100, 10);
  lin.chart->yAxis.logScale = 1;
  ASSERT_TRUE(charttest::render(lin, 400, 300, pic));
  EXPECT_EQ(lin.chart->layout.valueLog, 0);
}

TEST(ChartLayout, AFixedScaleWithAStepTooSmallGetsACoarserOne) {
  FakeOwner o(CHART_TYPE_BAR);
  o.setValues({{10}});
  o.fixedScale(o.chart->yAxis, 0, 1e6, 0.001);
  Picture pic;
  ASSERT_TRUE(charttest::render(o, 400, 300, pic));
  EXPECT_LE((o.chart->layout.valueMax - o.chart->layout.valueMin) / o.chart->layout.valueStep, 100);
  o.fixedScale(o.chart->yAxis, 50, 0, -1); // reversed bounds, a step not above 0
  ASSERT_TRUE(charttest::render(o, 400, 300, pic));
  EXPECT_EQ(o.chart->layout.valueMin, 0);
  EXPECT_EQ(o.chart->layout.valueMax, 50);
  EXPECT_GT(o.chart->layout.valueStep, 0);
}

int countColor(const Picture &p, const RECT &r, COLORREF c) {
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) n += p.at(x, y) == c;
  return n;
}

// The switches of the axis elements: grid lines, tick labels, the axis.
TEST(ChartLayout, AxisSwitchesShowAndHideTheirParts) {
  const COLORREF grid = RGB(192, 192, 192);
  FakeOwner on(CHART_TYPE_BAR), off(CHART_TYPE_BAR);
  for (FakeOwner *o : {&on, &off}) {
    o->setValues({{10}, {20}});
    o->chart->legend.shown = 0;
  }
  off.chart->yAxis.grid = 0;
  off.chart->yAxis.labelsShown = 0;
  off.chart->yAxis.shown = 0;
  off.chart->xAxis.labelsShown = 0;
  Picture a, b;
  ASSERT_TRUE(charttest::render(on, 400, 300, a));
  ASSERT_TRUE(charttest::render(off, 400, 300, b));
  RECT pa = rectOf(on.chart->layout.plot), pb = rectOf(off.chart->layout.plot);
  EXPECT_GT(countColor(a, pa, grid), 50);
  EXPECT_EQ(countColor(b, pb, grid), 0);
  EXPECT_LT(pb.left, pa.left); // no tick labels: the plot starts further left
  EXPECT_EQ(a.at(pa.left, (pa.top + pa.bottom) / 2), RGB(0, 0, 0));
  EXPECT_NE(b.at(pb.left, (pb.top + pb.bottom) / 2 - 3), RGB(0, 0, 0)); // no value axis line
  auto categories = [](const FakeOwner &o) {
    int n = 0;
    for (auto &k : o.labelsAsked) n += k.first == CHART_LABEL_CATEGORY;
    return n;
  };
  EXPECT_GT(categories(on), 0);
  EXPECT_GT(categories(on), categories(off)); // measured for the layout, but not drawn
}

// The highlight marks the title, else the legend, else the plot.
TEST(ChartLayout, TheHighlightMarksTitleLegendOrPlot) {
  for (int k = 0; k < 3; ++k) {
    FakeOwner o(CHART_TYPE_BAR);
    o.setValues({{1}});
    if (k == 0) std::strcpy(o.chart->title.text, "Umsatz");
    o.chart->legend.shown = k < 2;
    Picture pic;
    ASSERT_TRUE(charttest::render(o, 400, 300, pic));
    const int16_t *want = k == 0   ? o.chart->title.box
                          : k == 1 ? o.chart->layout.legend
                                   : o.chart->layout.plot;
    EXPECT_NE(o.chart->highlightOn, 0) << k;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(o.chart->highlight[i], want[i]) << k;
    EXPECT_LT(o.chart->highlight[0], o.chart->highlight[2]) << k;
  }
  FakeOwner o(2); // a type not drawn: no highlight either
  o.setValues({{1}});
  Picture pic;
  EXPECT_FALSE(charttest::render(o, 400, 300, pic));
  EXPECT_EQ(o.chart->highlightOn, 0);
}

// At scale 2/1 on a rectangle twice the size, the plot is where the
// plot of scale 1/1 is, twice as far (give or take the fonts' metrics).
TEST(ChartLayout, TheScaleGrowsMarginsAndTheEnginesFonts) {
  FakeOwner a(CHART_TYPE_BAR), b(CHART_TYPE_BAR);
  a.setValues({{10}, {20}});
  b.setValues({{10}, {20}});
  Picture pic;
  ASSERT_TRUE(charttest::render(a, 400, 300, pic));
  ASSERT_TRUE(charttest::render(b, 800, 600, pic, nullptr, nullptr, 0x00020001));
  // Left, top and bottom; the right edge follows the legend, whose text
  // widths do not grow exactly with the font size.
  for (int i : {0, 1, 3}) EXPECT_NEAR(b.chart->layout.plot[i], 2 * a.chart->layout.plot[i], 8) << i;
  EXPECT_NEAR(b.chart->layout.plot[2], 2 * a.chart->layout.plot[2], 0.1 * 800);
}

// On a printer page (300 dpi) the chart is drawn as on the screen: the
// bars measure the same, and the job becomes a PDF.
TEST(ChartLayout, APrintedChartMeasuresAsOnTheScreen) {
  cvtest::TempDir dir("chartpdf");
  std::string pdf = dir.file("chart.pdf");
  HDC pr = CreateDC("WINSPOOL", "PDF", nullptr, nullptr);
  ASSERT_NE(pr, nullptr);
  ASSERT_EQ(GetDeviceCaps(pr, LOGPIXELSY), 300);
  DOCINFO di{int(sizeof(DOCINFO)), "Grafik", pdf.c_str()};
  ASSERT_GT(StartDoc(pr, &di), 0);
  ASSERT_GT(StartPage(pr), 0);
  FakeOwner o(CHART_TYPE_BAR);
  o.setValues({{25}, {50}, {100}});
  o.fixedScale(o.chart->yAxis, 0, 100, 25);
  RECT r{300, 300, 1500, 1200};
  ChartBeginDraw(nullptr);
  ASSERT_NE(ChartLayout(pr, &r, o.chart.get(), 0, 0, 0x00010001, nullptr, nullptr), 0);
  ASSERT_NE(ChartDraw(pr, o.chart.get(), 0x00010001, nullptr, nullptr), 0);
  ChartEndDraw();
  RECT plot = rectOf(o.chart->layout.plot);
  EXPECT_GT(plot.left - r.left, 3 * 12); // margins and labels grew with the dots per inch
  COLORREF fill = o.chart->series[0].fill.color;
  double slot = (plot.right - plot.left) / 3.0, h = plot.bottom - plot.top;
  const double values[] = {25, 50, 100};
  for (int p = 0; p < 3; ++p) {
    int x = int(plot.left + slot * (p + 0.5)), y = plot.bottom - 2;
    while (GetPixel(pr, x, y - 1) == fill || GetPixel(pr, x, y - 1) == RGB(0, 0, GetBValue(fill) / 2)) --y;
    EXPECT_NEAR(y, plot.bottom - h * values[p] / 100, 1.0) << p;
  }
  ASSERT_GT(EndPage(pr), 0);
  ASSERT_GT(EndDoc(pr), 0);
  DeleteDC(pr);
  EXPECT_GT(std::filesystem::file_size(pdf), 1000u);
}

} // namespace
