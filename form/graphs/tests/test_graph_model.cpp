// The Graph's pure parts checked against plain models: the key map from a
// property key to a chart element (a table of keys), the custom label pool
// after any sequence of texts (a map of label to text as the model), and
// the record-window deltas of the first- and last-record actions at the
// ends of the 32-bit range.
#include "fmgraph.h"
#include "graph_keymap.h"

#include "formtest.h"

#include <srv.h>

#include <cstring>
#include <map>
#include <random>
#include <string>

namespace {

struct KeyCase {
  uint32_t key;
  uint16_t result;
  int kind, offset, point;
};

TEST(GraphKeyMap, PathsAndIdsMapToElementsAndOffsets) {
  const KeyCase cases[] = {
      {GRkey(GRpath(14, 25), 250), GRMAP_ELEMENT, 36, 16, -1},   // title text
      {GRkey(GRpath(14, 25, 3), 41), GRMAP_ELEMENT, 36, 96, -1}, // title font
      {GRkey(GRpath(16, 28), 253), GRMAP_ELEMENT, 2, 160, -1},   // x-axis label format
      {GRkey(GRpath(17, 27), 113), GRMAP_ELEMENT, 12, 14, -1},   // y-axis minimum
      {GRkey(0, 255), GRMAP_ELEMENT, 42, 0, -1},                 // points
      {GRkey(0, 248), GRMAP_ELEMENT, 39, 0, -1},                 // series
      {GRkey(GRpath(23), 37), GRMAP_ELEMENT, 16, 2, 1},          // second point style's colour
      {GRkey(GRpath(24, 2), 38), GRMAP_ELEMENT, 16, 0, 2},       // third point style's pattern
      {GRkey(GRpath(18, 28, 3), 41), GRMAP_ELEMENT, 5, 16, -1},  // grid labels' font: moved back by 98
      {GRkey(GRpath(15, 3), 37), GRMAP_ELEMENT, 5, 50, -1},      // legend text colour
      {GRkey(GRpath(19, 25, 3), 41), GRMAP_NOACCESS, -1, 0, -1}, // series title: no access
      {GRkey(GRpath(14, 25), 65), GRMAP_SPECIAL, -1, 0, -1},     // label text
      {GRkey(GRpath(13), 106), GRMAP_SPECIAL, -1, 0, -1},        // y-axis shortcut
      {GRkey(GRpath(14), 113), GRMAP_UNMAPPED, -1, 0, -1},       // no pair
      {GRkey(GRpath(28), 253), GRMAP_UNMAPPED, -1, 0, -1},       // labels without an axis: no kind
  };
  for (const KeyCase &c : cases) {
    GRKEYMAP m = GRmapKey(c.key);
    SCOPED_TRACE(testing::Message() << std::hex << c.key);
    EXPECT_EQ(m.result, c.result);
    if (c.result != GRMAP_ELEMENT) continue;
    EXPECT_EQ(m.kind, c.kind);
    EXPECT_EQ(m.offset, c.offset);
    EXPECT_EQ(m.point, c.point);
  }
}

TEST(GraphKeyMap, ChartKeysAreTheChartsSubObjects) {
  EXPECT_TRUE(GRisChartKey(GRkey(0, 99)));
  EXPECT_TRUE(GRisChartKey(GRkey(0, 29)));
  EXPECT_TRUE(GRisChartKey(GRkey(GRpath(16, 28), 253)));
  EXPECT_TRUE(GRisChartKey(GRkey(GRpath(14, 25), 250)));
  EXPECT_FALSE(GRisChartKey(GRkey(0, 37)));  // the frame colour: the Graph's own
  EXPECT_FALSE(GRisChartKey(GRkey(0, 126))); // data kind
  EXPECT_FALSE(GRisChartKey(GRkey(GRpath(25), 250)));
}

// A Graph record with only the label fields in use.
struct Labels {
  GRAPHOBJ g{};
  explicit Labels(uint16_t columns) {
    g.columnCount = columns;
    g.labelPoolOffsets = static_cast<uint16_t *>(SrvAlloc((columns + 3u) * 2));
  }
  ~Labels() {
    SrvFree(g.labelPool);
    SrvFree(g.labelPoolOffsets);
  }
};

void expectFramed(const GRAPHOBJ &g) {
  if (!g.labelPoolSize) {
    EXPECT_EQ(g.labelPool, nullptr);
    return;
  }
  ASSERT_NE(g.labelPool, nullptr);
  EXPECT_EQ(g.labelPool[0], 0);
  EXPECT_EQ(g.labelPool[g.labelPoolSize - 1], 0);
  for (uint16_t i = 0; i < g.columnCount + 3; ++i) EXPECT_LT(g.labelPoolOffsets[i], g.labelPoolSize);
}

TEST(GraphLabels, ThePoolHoldsWhatAPlainMapHolds) {
  Labels l(6); // labels 0..8
  std::map<uint16_t, std::string> model;
  std::mt19937 rng(45);
  const char *texts[] = {"", "Umsatz", "Umsatz 1992", "x", "Ein recht langer Titel des Diagramms", "Y"};
  for (int step = 0; step < 400; ++step) {
    uint16_t i = uint16_t(rng() % 9);
    std::string t = texts[rng() % 6];
    bool changed = false;
    ASSERT_EQ(GRsetLabelText(&l.g, i, t.c_str(), &changed), 0);
    std::string before = model.count(i) ? model[i] : "";
    EXPECT_EQ(changed, before != t) << "step " << step;
    if (t.empty())
      model.erase(i);
    else
      model[i] = t;
    for (uint16_t k = 0; k < 9; ++k) EXPECT_EQ(GRlabelText(&l.g, k), model.count(k) ? model[k] : "");
    expectFramed(l.g);
    size_t bytes = 0;
    for (auto &[k, v] : model) bytes += v.size() + 1;
    EXPECT_EQ(l.g.labelPoolSize, bytes ? bytes + 1 : 0) << "step " << step;
  }
}

TEST(GraphLabels, IndexesBeyondTheColumnsOrTheMaskAreRefused) {
  Labels l(2); // labels 0..4
  bool changed = true;
  EXPECT_EQ(GRsetLabelText(&l.g, 5, "zu weit", &changed), 0);
  EXPECT_FALSE(changed);
  EXPECT_STREQ(GRlabelText(&l.g, 5), "");
  Labels wide(40); // labels 0..42, but the mask has 32 bits
  EXPECT_EQ(GRsetLabelText(&wide.g, 32, "Reihe 29", &changed), 0);
  EXPECT_FALSE(changed);
  GRsetLabelCustom(&wide.g, 32, true);
  EXPECT_EQ(wide.g.customLabelMask, 0u);
  GRsetLabelCustom(&wide.g, 31, true); // the label of series 27
  EXPECT_EQ(wide.g.customLabelMask, 0x80000000u);
}

TEST(GraphLabels, LabelIndexFollowsTheMiddleCode) {
  GRAPHOBJ g{};
  g.curSeries = 5;
  EXPECT_EQ(GRlabelIndex(&g, GRpath(14, 25)), 0);
  EXPECT_EQ(GRlabelIndex(&g, GRpath(14, 26)), 1);
  EXPECT_EQ(GRlabelIndex(&g, GRpath(17, 25)), 2);
  EXPECT_EQ(GRlabelIndex(&g, GRpath(16, 25)), 3);
  EXPECT_EQ(GRlabelIndex(&g, GRpath(19, 25)), 9);
}

TEST(GraphWindow, FirstAndLastRecordDeltasWrapWithoutOverflow) {
  const int32_t offsets[] = {0, -5, 7, INT32_MIN, INT32_MAX, INT32_MIN + 3, INT32_MAX - 8};
  for (int32_t off : offsets) {
    GRAPHOBJ g{};
    g.windowOffset = off;
    g.windowSize = 8;
    EXPECT_EQ(int32_t(uint32_t(off) + uint32_t(GRfirstRecordDelta(&g))), INT32_MIN) << off;
    EXPECT_EQ(int32_t(uint32_t(off) + uint32_t(GRlastRecordDelta(&g))), INT32_MAX - 8) << off;
  }
}

TEST(GraphTypes, TheTypeTableMarksValidTypes) {
  const uint16_t valid[] = {1, 3, 5, 6, 9, 11, 12, 13, 14, 17, 19, 20, 21, 22, 23, 24, 26};
  int count = 0;
  for (uint16_t t = 0; t <= 70; ++t) count += GRtypeFlags(t) & GTF_VALID;
  EXPECT_EQ(count, int(std::size(valid)));
  for (uint16_t t : valid) EXPECT_TRUE(GRtypeFlags(t) & GTF_VALID) << t;
  EXPECT_TRUE(GRtypeFlags(19) & GTF_ALLRECORDS); // XY gathers every record
  EXPECT_FALSE(GRtypeFlags(1) & GTF_ALLRECORDS);
  EXPECT_EQ(GRtypeFlags(62), 0);
}

} // namespace
