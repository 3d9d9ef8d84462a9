// The Graph's properties through the chart record and its callbacks: the
// ids it answers itself, value formats of the chart properties (colours
// with "none", angles, scale bounds, booleans), custom labels against the
// default titles, and what the callbacks answer for sample values, blank
// values, labels and indexes beyond the gathered rows.
#include "fgcallbacks.h"
#include "fmgraph.h"

#include "fmerrors.h"
#include "formtest.h"

#include <cvchart.h>

#include <cstring>
#include <string>

namespace {

// Drives a Graph through its property calls and checks what comes back against the chart record,
// then calls the chart callbacks directly. SetUp gives each test a new document and graph, so
// nothing carries over between tests. Within a test the order counts, because the addressed
// series, the design-mode flag and the chart's scale settings stay as earlier steps left them. The
// graph is never bound to a table here, so its values are samples or blank rows.
class GraphProps : public formtest::FormFixture {
 protected:
  void SetUp() override {
    FormFixture::SetUp();
    doc_ = makeDoc();
    g_ = GRgraph(FMCREATEOBJECTOFCLASS(doc_, &GraphClass));
    auto insert = Rs2Slot<RS2_INSERTCHILD>(doc_->head.cls, FO_insertChild);
    // insert runs only if both the graph and the slot exist, and a failure here keeps the test
    // body from running on a null g_.
    ASSERT_TRUE(g_ && insert && insert(doc_, g_, 1, nullptr, 0) == 0);
  }
  // The value travels as a bare pointer, so v must point to the type the id expects: a uint16_t,
  // uint32_t, float, double or text. The error code is handed back so that refusals can be tested.
  uint16_t set(uint16_t id, uint16_t path, const void *v) {
    return GRsetProperty(g_, id, path, const_cast<void *>(v));
  }
  // T must be as wide as what the property writes, or the write runs past v. A failed read is
  // reported but the test goes on with whatever v holds.
  template <class T> T get(uint16_t id, uint16_t path = 0) {
    T v{};
    EXPECT_EQ(GRgetProperty(g_, id, path, &v), 0) << id;
    return v;
  }
  // No buffer size is passed on, so any text read this way must fit 256 bytes with its end.
  std::string text(uint16_t id, uint16_t path) {
    char t[256] = "";
    EXPECT_EQ(GRgetProperty(g_, id, path, t), 0);
    return t;
  }
  FORMMGR *doc_ = nullptr;
  GRAPHOBJ *g_ = nullptr;
};

TEST_F(GraphProps, MinimumPointsAndWindowSizeFollowEachOther) {
  uint16_t twelve = 12, four = 4;
  ASSERT_EQ(set(GRP_MINPOINTS, 0, &twelve), 0);
  EXPECT_EQ(get<uint16_t>(GRP_MINPOINTS), 12);
  EXPECT_EQ(get<uint16_t>(GRP_WINDOWSIZE), 12);
  ASSERT_EQ(set(GRP_WINDOWSIZE, 0, &four), 0);
  EXPECT_EQ(get<uint16_t>(GRP_MINPOINTS), 4);
  EXPECT_EQ(get<uint16_t>(GRP_WINDOWSIZE), 4);
}

TEST_F(GraphProps, TheAddressedSeriesAndPointStayInRange) {
  // Values are counted from 1 but stored from 0: 3 is stored as 2 and reads back as 3. Values out
  // of range, 4 and 900, fall back to the first series and are not clamped to the last.
  const struct { uint16_t value, series; } cases[] = {{0, 0}, {1, 0}, {3, 2}, {4, 0}, {900, 0}};
  for (auto c : cases) {
    ASSERT_EQ(set(GRP_CURSERIES, 0, &c.value), 0);
    EXPECT_EQ(g_->curSeries, c.series) << c.value;
    EXPECT_EQ(get<uint16_t>(GRP_CURSERIES), c.series + 1);
  }
  uint16_t zero = 0, five = 5;
  ASSERT_EQ(set(GRP_CURPOINT, 0, &zero), 0);
  EXPECT_EQ(g_->curPoint, 0);
  ASSERT_EQ(set(GRP_CURPOINT, 0, &five), 0);
  EXPECT_EQ(get<uint16_t>(GRP_CURPOINT), 5);
  // The point was set to 5 just before, so the 0 expected after the call can only come from the
  // selection.
  auto select = Rs2Slot<uint16_t (*)(void *, uint16_t, uint16_t)>(Rs2Head(g_)->cls, FO_select);
  select(g_, 1, 0);
  EXPECT_EQ(g_->curPoint, 0) << "selecting resets series and point";
}

TEST_F(GraphProps, ChartValuesKeepTheirFormats) {
  uint32_t none = CHART_NO_COLOR, blue = 0x00FF0000;
  ASSERT_EQ(set(GRP_COLOUR, GRpath(GRC_TITLE), &none), 0);
  EXPECT_EQ(get<uint32_t>(GRP_COLOUR, GRpath(GRC_TITLE)), CHART_NO_COLOR) << "no title background";
  ASSERT_EQ(set(GRP_COLOUR, GRpath(GRC_TITLE), &blue), 0);
  EXPECT_EQ(get<uint32_t>(GRP_COLOUR, GRpath(GRC_TITLE)), blue);
  ASSERT_EQ(set(GRP_COLOUR, GRpath(GRC_SERIES, GRC_LINE), &none), 0);
  EXPECT_EQ(get<uint32_t>(GRP_COLOUR, GRpath(GRC_SERIES, GRC_LINE)), 0x00FFFFFFu) << "a line keeps a colour";
  // The angle goes in as a float but comes out as a uint16_t, so set and get need different types
  // for this id.
  float ninety = 90;
  ASSERT_EQ(set(108, GRpath(GRC_CHART), &ninety), 0);
  EXPECT_EQ(get<uint16_t>(108, GRpath(GRC_CHART)), 90);
  uint16_t off = 0, on = 1;
  double zero = 0, step = 0;
  // Automatic scaling is switched off first, so the 1 read below must come from the log switch.
  // Zero has no logarithm, so a minimum of 0 cannot stand on a log scale.
  ASSERT_EQ(set(GRP_AUTOSCALE, GRpath(GRC_YAXIS, GRC_SCALE), &off), 0);
  ASSERT_EQ(set(GRP_SCALEMIN, GRpath(GRC_YAXIS, GRC_SCALE), &zero), 0);
  ASSERT_EQ(set(GRP_LOGSCALE, GRpath(GRC_YAXIS, GRC_SCALE), &on), 0);
  EXPECT_EQ(get<uint16_t>(GRP_AUTOSCALE, GRpath(GRC_YAXIS, GRC_SCALE)), 1)
      << "a log scale from 0 scales itself";
  EXPECT_EQ(set(GRP_SCALESTEP, GRpath(GRC_YAXIS, GRC_SCALE), &step), FMERR_BADVALUE);
  // Only the lowest bit counts. A test for nonzero would store 2 as true.
  uint16_t two = 2;
  ASSERT_EQ(set(GRP_AUTOSCALE, GRpath(GRC_XAXIS, GRC_SCALE), &two), 0);
  EXPECT_EQ(get<uint16_t>(GRP_AUTOSCALE, GRpath(GRC_XAXIS, GRC_SCALE)), 0) << "an even value is false";
  EXPECT_EQ(int(g_->chart->xAxis.autoScale), 0);
  uint16_t bad = 2, pie = 20;
  EXPECT_EQ(set(GRP_TYPE, 0, &bad), FMERR_BADVALUE);
  ASSERT_EQ(set(GRP_TYPE, 0, &pie), 0);
  EXPECT_EQ(int(g_->chart->graphType), 20);
  EXPECT_TRUE(g_->typeFlags & GTF_ALLRECORDS);
  // The low two bits hold the class and the bits above them the number within it: 9 is class 1,
  // number 2. The chart stores its own code, and the get must turn that back into 9.
  uint8_t hatch = 2 * 4 + 1, classThree = 3;
  ASSERT_EQ(set(GRP_PATTERN, GRpath(GRC_SERIES, GRC_FILL), &hatch), 0);
  EXPECT_EQ(int(g_->chart->series[0].fill.pattern), 158);
  EXPECT_EQ(get<uint8_t>(GRP_PATTERN, GRpath(GRC_SERIES, GRC_FILL)), hatch);
  EXPECT_EQ(set(GRP_PATTERN, GRpath(GRC_SERIES, GRC_FILL), &classThree), FMERR_BADVALUE);
}

TEST_F(GraphProps, RefusedAndUnmappedKeys) {
  uint16_t w = 1;
  EXPECT_EQ(set(53, 0, &w), FMERR_BADPROPERTY);
  EXPECT_EQ(GRgetProperty(g_, 139, 0, &w), FMERR_BADPROPERTY);
  // A get reports the missing pair while a set returns 0, so a caller cannot tell from the set
  // that nothing was stored. The key must be turned down before the value is touched, as w has two
  // bytes and a scale bound is a double.
  EXPECT_EQ(GRgetProperty(g_, GRP_SCALEMIN, GRpath(GRC_TITLE), &w), FMERR_NOACCESS) << "no such pair";
  EXPECT_EQ(set(GRP_SCALEMIN, GRpath(GRC_TITLE), &w), 0) << "a set changes nothing";
  EXPECT_EQ(set(41, GRpath(GRC_SERIES, GRC_TITLETEXT, GRC_TEXTSTYLE), &w), FMERR_NOACCESS);
}

TEST_F(GraphProps, CustomLabelsStandInForTheDefaultTitles) {
  auto title = [&] { return std::string(g_->chart->title.text); };
  EXPECT_EQ(title(), "Undefiniertes Diagramm");
  EXPECT_EQ(std::string(g_->chart->xTitle.text), "X-Undefiniert");
  ASSERT_EQ(set(GRP_LABELTEXT, GRpath(GRC_TITLE, GRC_TITLETEXT), "Umsatz"), 0);
  EXPECT_EQ(title(), "Umsatz");
  // The title is label 0, so its custom text sets bit 0 of the mask. An empty text clears the bit
  // again.
  EXPECT_TRUE(g_->customLabelMask & 1);
  EXPECT_EQ(get<uint16_t>(GRP_AUTOLABEL, GRpath(GRC_TITLE, GRC_TITLETEXT)), 0);
  EXPECT_EQ(text(GRP_LABELTEXT, GRpath(GRC_TITLE, GRC_TITLETEXT)), "Umsatz");
  ASSERT_EQ(set(GRP_LABELTEXT, GRpath(GRC_TITLE, GRC_TITLETEXT), ""), 0);
  EXPECT_FALSE(g_->customLabelMask & 1);
  EXPECT_EQ(title(), "Undefiniertes Diagramm") << "the default title comes back";
  // A text longer than the chart's text field is cut inside it.
  std::string longText(200, 'L');
  ASSERT_EQ(set(GRP_TEXT, GRpath(GRC_XAXIS, GRC_TITLETEXT), longText.c_str()), 0);
  // One place of the field goes to the terminating zero.
  EXPECT_EQ(std::string(g_->chart->xTitle.text), std::string(CHART_TEXT_MAX - 1, 'L'));
  EXPECT_EQ(int(g_->chart->xTitle.style.escapement), -1) << "the style after the text is untouched";
}

TEST_F(GraphProps, CallbacksAnswerSamplesAndCheckEveryIndex) {
  double v = 0;
  doc_->docFlags |= DF_DESIGNMODE;
  EXPECT_EQ(FGGETGRAPHDATA(g_, 0, 0, &v), 1);
  EXPECT_EQ(v, 3) << "3p + s + 3";
  // Point 2 of series 1 gives 3 * 2 + 1 + 3 = 10. With point and series swapped it would be 8, so
  // this case also pins the argument order.
  EXPECT_EQ(FGGETGRAPHDATA(g_, 2, 1, &v), 1);
  EXPECT_EQ(v, 10);
  char label[64];
  EXPECT_EQ(FGGETGRAPHLABEL(g_, CHART_LABEL_CATEGORY, 0, label, sizeof label, nullptr), 1);
  EXPECT_STREQ(label, "x1");
  EXPECT_EQ(FGGETGRAPHLABEL(g_, CHART_LABEL_LEGEND, 0, label, sizeof label, nullptr), 1);
  EXPECT_STREQ(label, "Y-Wert 1");
  // The label path names no series number; curSeries picks the one that gets the text, here the
  // second, which the legend callback knows as index 1.
  g_->curSeries = 1;
  ASSERT_EQ(set(GRP_LABELTEXT, GRpath(GRC_SERIES, GRC_TITLETEXT), "Nordregion"), 0);
  // The limit of 5 counts the terminating zero, which leaves four characters.
  EXPECT_EQ(FGGETGRAPHLABEL(g_, CHART_LABEL_LEGEND, 1, label, 5, nullptr), 1);
  EXPECT_STREQ(label, "Nord") << "cut to the limit";
  EXPECT_EQ(FGGETGRAPHLABEL(g_, -3, 0, label, sizeof label, nullptr), 0);
  EXPECT_EQ(FGGETGRAPHLABEL(g_, CHART_LABEL_LEGEND, -1, label, sizeof label, nullptr), 0);
  // Run mode with gathered rows: an unbound graph gathers minPoints blank rows.
  doc_->docFlags &= uint16_t(~DF_DESIGNMODE);
  ASSERT_EQ(GRgather(g_, doc_, nullptr, 1), 0);
  EXPECT_EQ(g_->matrixRows, 8);
  // Point 7 is the last of the eight rows. A blank and a bad index both answer 0, so only the
  // written value tells them apart.
  EXPECT_EQ(FGGETGRAPHDATA(g_, 7, 0, &v), 0);
  EXPECT_TRUE(GRisBlank(v)) << "a blank answers 0 and writes the blank value";
  EXPECT_EQ(FGGETGRAPHDATA(g_, 8, 0, &v), 0) << "a point beyond the rows";
  EXPECT_EQ(FGGETGRAPHDATA(g_, 0, 9, &v), 0) << "a series beyond the row";
  EXPECT_EQ(FGGETGRAPHLABEL(g_, CHART_LABEL_CATEGORY, 900, label, sizeof label, nullptr), 1);
  EXPECT_STREQ(label, "x901") << "no data link: sample labels";
  EXPECT_EQ(FGREALTOSTR(nullptr, 1234.5, label, 0, 2), 1);
  // The 0 after the buffer does not cut the text to nothing: all four characters arrive. The null
  // first argument shows that no graph is needed.
  EXPECT_EQ(FGEXPANDSTRING(nullptr, "Text", label, 0), 1);
  EXPECT_STREQ(label, "Text");
}

TEST_F(GraphProps, TheCreateSetsTheChartsFixedFields) {
  const CHARTREC *c = g_->chart;
  EXPECT_EQ(c->links.owner, g_);
  EXPECT_EQ(c->links.callbacks.getGraphData, &FGGETGRAPHDATA);
  EXPECT_EQ(int(c->word023A), 1);
  EXPECT_EQ(int(c->word0786), 2);
  EXPECT_EQ(int(c->word0788), 3);
  EXPECT_EQ(int(c->title.style.fontId), GR_FONT_TITLE);
  EXPECT_EQ(int(c->xAxis.labelStyle.fontId), GR_FONT_BODY);
  EXPECT_EQ(int(c->title.style.escapement), -1);
  uint16_t clip = 0;
  auto clipboard = Rs2Slot<uint16_t (*)(void *, uint16_t *, uint16_t)>(Rs2Head(g_)->cls, FO_clipboard);
  clipboard(g_, &clip, 1);
  EXPECT_EQ(clip, 12);
  // Without this reset the 12 from the call before would remain if the next call writes nothing.
  clip = 0;
  clipboard(g_, &clip, 2);
  EXPECT_EQ(clip, 0);
}

} // namespace
