// What the engine asks of its owner for the texts of a chart: labels of
// the categories, the legend and the values, the titles through
// FGEXPANDSTRING, and the fonts of the text styles through FGGETFONT; and
// that texts which fill their buffers to the end stay bounded.
#include <gtest/gtest.h>

#include "fake_owner.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace {

using charttest::FakeOwner;
using charttest::Picture;

int asked(const FakeOwner &o, int kind, int index) {
  return int(std::count(o.labelsAsked.begin(), o.labelsAsked.end(), std::make_pair(kind, index)));
}

TEST(ChartTexts, LabelsAreAskedForEveryCategoryAndSeries) {
  struct Case {
    uint16_t type;
    bool legendOfPoints; // a pie's legend lists its slices
  } cases[] = {
      {CHART_TYPE_BAR, false}, {CHART_TYPE_HBAR, false}, {CHART_TYPE_LINE, false}, {CHART_TYPE_PIE, true}};
  for (const Case &k : cases) {
    SCOPED_TRACE(k.type);
    FakeOwner o(k.type);
    o.setValues({{1, 2}, {3, 4}, {5, 6}});
    Picture pic;
    ASSERT_TRUE(charttest::render(o, 480, 320, pic));
    for (int p = 0; p < 3; ++p) EXPECT_GT(asked(o, CHART_LABEL_CATEGORY, p), 0) << p;
    EXPECT_EQ(asked(o, CHART_LABEL_LEGEND, 0) > 0, !k.legendOfPoints);
    EXPECT_EQ(asked(o, CHART_LABEL_LEGEND, 1) > 0, !k.legendOfPoints);
    EXPECT_EQ(asked(o, CHART_LABEL_CATEGORY, 3), 0);
    EXPECT_EQ(asked(o, 0, 0), 0); // value labels are off
    EXPECT_EQ(o.badIndexes, 0);
  }
}

TEST(ChartTexts, ValueLabelsAreAskedForEachPointWhenShown) {
  for (uint16_t type : {CHART_TYPE_BAR, CHART_TYPE_LINE, CHART_TYPE_XY, CHART_TYPE_PIE}) {
    SCOPED_TRACE(type);
    FakeOwner o(type);
    o.setValues({{10, 20}, {30, charttest::blank()}, {50, 60}});
    o.x = {1, 2, 3};
    o.chart->valueLabelsShown = 1;
    Picture pic;
    ASSERT_TRUE(charttest::render(o, 480, 320, pic));
    uint16_t series = type == CHART_TYPE_PIE ? 1 : 2;
    for (int p = 0; p < 3; ++p)
      for (int s = 0; s < series; ++s) {
        bool blank = p == 1 && s == 1;
        EXPECT_EQ(asked(o, p, s) > 0, !blank) << p << "/" << s;
      }
    EXPECT_EQ(o.badIndexes, 0);
  }
}

TEST(ChartTexts, TitlesPassThroughTheExpansion) {
  FakeOwner o(CHART_TYPE_BAR);
  o.setValues({{1}, {2}});
  std::strcpy(o.chart->title.text, "Umsatz");
  std::strcpy(o.chart->subtitle.text, "nach Monat");
  std::strcpy(o.chart->yTitle.text, "DM");
  o.chart->xTitle.shown = 0;
  std::strcpy(o.chart->xTitle.text, "Monat");
  Picture pic;
  ASSERT_TRUE(charttest::render(o, 400, 300, pic));
  std::set<std::string> texts(o.expanded.begin(), o.expanded.end());
  EXPECT_EQ(texts, (std::set<std::string>{"Umsatz", "nach Monat", "DM"}));
  EXPECT_GT(o.chart->title.box[2], o.chart->title.box[0]);
  EXPECT_EQ(o.chart->xTitle.box[2], o.chart->xTitle.box[0]); // not shown: no room taken
}

TEST(ChartTexts, HiddenTitleBoxLaysNoTitle) {
  FakeOwner o(CHART_TYPE_BAR);
  o.setValues({{1}});
  std::strcpy(o.chart->title.text, "Umsatz");
  o.chart->titleBox.shown = 0;
  Picture pic;
  ASSERT_TRUE(charttest::render(o, 400, 300, pic));
  EXPECT_TRUE(o.expanded.empty());
  EXPECT_EQ(o.chart->title.box[3], 0);
}

// Font ids of the styles go to FGGETFONT; the y axis' labels without an
// id of their own take the x axis' font, and both take the common tick
// label style's without one; no id 0 is ever asked for.
TEST(ChartTexts, StyleFontsComeFromTheOwner) {
  FakeOwner o(CHART_TYPE_BAR);
  o.setValues({{1, 2}, {3, 4}});
  std::strcpy(o.chart->title.text, "Umsatz");
  o.chart->title.style.fontId = 14;
  o.chart->legend.style.fontId = 11;
  o.chart->xAxis.labelStyle.fontId = 12;
  o.chart->yAxis.labelStyle.fontId = 0;
  o.chart->axisLabelStyle.fontId = 13; // not asked while the x axis has its own
  Picture pic;
  ASSERT_TRUE(charttest::render(o, 480, 320, pic, nullptr, o.fontCallback()));
  std::set<uint16_t> ids(o.fontsAsked.begin(), o.fontsAsked.end());
  EXPECT_EQ(ids, (std::set<uint16_t>{11, 12, 14}));
  o.fontsAsked.clear();
  o.chart->xAxis.labelStyle.fontId = 0;
  ASSERT_TRUE(charttest::render(o, 480, 320, pic, nullptr, o.fontCallback()));
  ids = std::set<uint16_t>(o.fontsAsked.begin(), o.fontsAsked.end());
  EXPECT_EQ(ids, (std::set<uint16_t>{11, 13, 14}));
  // The title is laid out in the owner's 14-pixel font: its box is that high.
  EXPECT_NEAR(o.chart->title.box[3] - o.chart->title.box[1], 14, 3);
}

// A label that fills the whole buffer without a zero, and a title text
// that fills its field to the end, are cut, never read past.
TEST(ChartTexts, FullBuffersStayBounded) {
  FakeOwner o(CHART_TYPE_BAR);
  o.setValues({{1}, {2}});
  o.fillLabels = true;
  std::memset(o.chart->title.text, 'T', CHART_TEXT_MAX); // no zero
  o.chart->valueLabelsShown = 1;
  Picture pic;
  ASSERT_TRUE(charttest::render(o, 400, 300, pic));
  ASSERT_FALSE(o.expanded.empty());
  EXPECT_EQ(o.expanded[0], std::string(CHART_TEXT_MAX, 'T'));
}

} // namespace
