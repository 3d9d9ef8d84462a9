// The chart record: the defaults ChartInit leaves, the elements that keys
// locate (the addresses an owner reaches by kind and byte offset), the
// bounds of the per-series and per-point elements, and the explode lists.
#include <gtest/gtest.h>

#include <cvchart.h>

#include <cstring>
#include <memory>

namespace {

// A chart record for one test, already through ChartInit. The constructor first fills the bytes
// with 0xA5, so a field that ChartInit leaves unset holds that pattern instead of a lucky zero.
// The unique_ptr owns the record, so addresses taken from it are valid only while the Record
// lives.
struct Record {
  std::unique_ptr<CHARTREC> chart = std::make_unique<CHARTREC>();
  Record() {
    std::memset(chart.get(), 0xA5, sizeof(CHARTREC));
    // ChartInit keeps the links it finds, so they are reset by hand after the fill; otherwise they
    // would hold 0xA5A5... as pointers.
    chart->links = CHARTLINKS{};
    ChartInit(chart.get(), 0, "MS Sans Serif");
  }
  uint8_t *base() { return reinterpret_cast<uint8_t *>(chart.get()); }
  // Builds the key and returns the element as a byte pointer, so that callers can add offsets in
  // bytes. Series and point may stay 0 for kinds that have a single element, and a null size means
  // the caller does not want the element's length.
  uint8_t *locate(uint16_t kind, uint16_t series = 0, uint16_t point = 0, uint16_t *size = nullptr) {
    CHARTKEY key{kind, series, point};
    return static_cast<uint8_t *>(ChartLocateElement(chart.get(), &key, size));
  }
};

TEST(ChartRecord, InitKeepsTheLinksAndSetsDefaults) {
  CHARTREC *c = new CHARTREC;
  int work = 0, owner = 0;
  // The links must be set before ChartInit: the test checks that initialising leaves these two
  // pointers as they were.
  c->links.workBlock = &work;
  c->links.owner = &owner;
  ChartInit(c, 0, "Arial");
  EXPECT_EQ(c->links.workBlock, &work);
  EXPECT_EQ(c->links.owner, &owner);
  EXPECT_EQ(uint16_t(c->graphType), CHART_TYPE_BAR);
  EXPECT_STREQ(c->faceName, "Arial");
  EXPECT_EQ(uint16_t(c->yAxis.autoScale), 1);
  // Read as signed 16 bits, so a stored 0xFFFF compares equal to -1.
  EXPECT_EQ(int16_t(c->title.style.escapement), -1);
  EXPECT_EQ(uint16_t(c->legend.shown), 1);
  for (unsigned s = 0; s < CHART_MAX_SERIES; ++s)
    EXPECT_EQ(uint16_t(c->series[s].fill.pattern), CHART_PAT_SOLID) << s;
  // Neighbouring series need different default colours to be told apart in the drawing.
  EXPECT_NE(uint32_t(c->series[0].fill.color), uint32_t(c->series[1].fill.color));
  delete c;
}

// Kind, series, point and byte offset as an owner addresses them, and the
// field of the record that must lie there.
TEST(ChartRecord, KeysLocateTheFieldsAtTheirOffsets) {
  Record r;
  CHARTREC &c = *r.chart;
  // Offsets count bytes from the start of the located element, not of the record. On the y axis
  // max, min and step are 8-byte values, hence 6, 14 and 22. A field moved or resized in the
  // record shifts the ones behind it and fails here.
  struct Case {
    uint16_t kind, series, point;
    int offset;
    const void *field;
  } cases[] = {
      {CHART_EL_TITLE, 0, 0, 16, c.title.text},
      {CHART_EL_TITLE, 0, 0, 96, &c.title.style.fontId},
      {CHART_EL_TITLE, 0, 0, 130, &c.title.style.color},
      {CHART_EL_SUBTITLE, 0, 0, 16, c.subtitle.text},
      {CHART_EL_XTITLE, 0, 0, 16, c.xTitle.text},
      {CHART_EL_YTITLE, 0, 0, 96, &c.yTitle.style.fontId},
      {CHART_EL_XAXIS, 0, 0, 160, &c.xAxis.labelFormat},
      {CHART_EL_XAXIS, 0, 0, 114, &c.xAxis.labelStyle.fontId},
      {CHART_EL_XAXIS, 0, 0, 2, &c.xAxis.grid},
      {CHART_EL_YAXIS, 0, 0, 4, &c.yAxis.autoScale},
      {CHART_EL_YAXIS, 0, 0, 6, &c.yAxis.max},
      {CHART_EL_YAXIS, 0, 0, 14, &c.yAxis.min},
      {CHART_EL_YAXIS, 0, 0, 22, &c.yAxis.step},
      {CHART_EL_YAXIS, 0, 0, 46, &c.yAxis.logScale},
      {CHART_EL_YAXIS, 0, 0, 52, &c.yAxis.labelsShown},
      {CHART_EL_YAXIS, 0, 0, 60, &c.yAxis.ticks},
      {CHART_EL_YAXIS, 0, 0, 62, &c.yAxis.line},
      {CHART_EL_TITLEBOX, 0, 0, 0, &c.titleBox.shown},
      {CHART_EL_TITLEBOX, 0, 0, 20, &c.titleBox.fill.color},
      {CHART_EL_LEGEND, 0, 0, 16, &c.legend.style.fontId},
      {CHART_EL_LEGEND, 0, 0, 62, &c.legend.position},
      {CHART_EL_LEGEND, 0, 0, 66, &c.legend.fill.color},
      {CHART_EL_PLOTAREA, 0, 0, 24, &c.plotArea.fill.color},
      {CHART_EL_WALL, 0, 2, 2, &c.walls[2].color},
      {CHART_EL_SERIESLINE, 3, 0, 4, &c.series[3].line.color},
      {CHART_EL_SERIESFILL, 31, 0, 0, &c.series[31].fill.pattern},
      {CHART_EL_MARKER, 5, 0, 2, &c.series[5].marker.shape},
      {CHART_EL_POINTFILL, 2, 7, 2, &c.pointFills[2][7].color},
      {CHART_EL_EXPLODE, 1, 0, 82, &c.series[1].explode.valueLabelMode},
      {CHART_EL_VALUELABELS, 0, 0, -2, &c.valueLabelsShown},
      {CHART_EL_VALUELABELS, 0, 0, 2, &c.valueLabels.fontId},
      {CHART_EL_VALUELABELPOS, 0, 0, 0, &c.valueLabelPos},
      {CHART_EL_VALUEFORMAT, 0, 0, 0, &c.valueFormat},
      {CHART_EL_TYPE, 0, 0, 0, &c.graphType},
      {CHART_EL_SERIESCOUNT, 0, 0, 0, &c.seriesCount},
      {CHART_EL_POINTCOUNT, 0, 0, 0, &c.pointCount},
      {CHART_EL_VIEW3D, 0, 0, 4, &c.view3d.elevation},
      {CHART_EL_BAROPTIONS, 0, 0, 2, &c.barOptions.depth},
  };
  for (const Case &k : cases) {
    // Starts at 0, so a call that never writes the size fails the offset check below, even for
    // offset 0.
    uint16_t size = 0;
    uint8_t *e = r.locate(k.kind, k.series, k.point, &size);
    // Stops the test here, since the next checks do arithmetic on the pointer.
    ASSERT_NE(e, nullptr) << k.kind;
    EXPECT_EQ(static_cast<const void *>(e + k.offset), k.field)
        << "kind " << k.kind << " offset " << k.offset;
    // The uint16_t size is promoted to int, so the comparison is signed and the -2 of the value
    // labels passes. This checks the upper end only.
    EXPECT_TRUE(k.offset < size) << k.kind;
    EXPECT_GE(e, r.base());
    EXPECT_LE(e + size, r.base() + sizeof(CHARTREC));
  }
}

// Every address an owner reaches as element + offset (with the width of
// the value written there) lies inside the record, the negative offsets of
// the legend and the value labels included.
TEST(ChartRecord, EveryReachableAddressLiesInTheRecord) {
  Record r;
  // The width is the number of bytes written at the offset: offset 6 with width 8 covers bytes 6
  // to 13 of the element.
  struct Case {
    uint16_t kind;
    int offset, width;
  } cases[] = {
      {CHART_EL_XAXIS, 2, 2},        {CHART_EL_XAXIS, 4, 4},
      {CHART_EL_XAXIS, 6, 8},        {CHART_EL_XAXIS, 14, 8},
      {CHART_EL_XAXIS, 22, 8},       {CHART_EL_XAXIS, 46, 2},
      {CHART_EL_XAXIS, 50, 2},       {CHART_EL_XAXIS, 52, 2},
      {CHART_EL_XAXIS, 114, 2},      {CHART_EL_XAXIS, 148, 4},
      {CHART_EL_XAXIS, 160, 2},      {CHART_EL_YAXIS, 60, 2},
      {CHART_EL_YAXIS, 62, 2},       {CHART_EL_YAXIS, 160, 2},
      {CHART_EL_TITLEBOX, 0, 2},     {CHART_EL_TITLEBOX, 20, 4},
      {CHART_EL_TITLEBOX, 24, 4},    {CHART_EL_LEGEND, 0, 2},
      {CHART_EL_LEGEND, 16, 2},      {CHART_EL_LEGEND, 50, 4},
      {CHART_EL_LEGEND, 62, 2},      {CHART_EL_LEGEND, 70, 4},
      {CHART_EL_LEGEND, -46, 2},     {CHART_EL_LEGEND, -48, 2},
      {CHART_EL_LEGEND, -92, 4},     {CHART_EL_LEGEND, -98, 2},
      {CHART_EL_SERIESLINE, 4, 4},   {CHART_EL_SERIESFILL, 6, 4},
      {CHART_EL_MARKER, 2, 2},       {CHART_EL_POINTFILL, 6, 4},
      {CHART_EL_EXPLODE, 82, 2},     {CHART_EL_PLOTAREA, 28, 4},
      {CHART_EL_WALL, 6, 4},         {CHART_EL_VALUELABELS, -2, 2},
      {CHART_EL_VALUELABELS, 36, 4}, {CHART_EL_VIEW3D, 4, 4},
      {CHART_EL_BAROPTIONS, 2, 2},   {CHART_EL_TITLE, 16, CHART_TEXT_MAX},
      {CHART_EL_TITLE, 130, 4},      {CHART_EL_SUBTITLE, 6, 4},
      {CHART_EL_XTITLE, 96, 2},      {CHART_EL_YTITLE, 130, 4},
  };
  // The first and last series are the two extremes: a negative offset comes closest to the
  // record's start at index 0, a positive one closest to its end at the last index.
  for (const Case &k : cases)
    for (uint16_t index : {uint16_t(0), uint16_t(CHART_MAX_SERIES - 1)}) {
      // Walls are chosen by the point and have a count of their own, so they get their last valid
      // index in both passes instead of the series index.
      uint16_t point = k.kind == CHART_EL_WALL ? CHART_WALLS - 1 : index;
      uint8_t *e = r.locate(k.kind, index, point);
      ASSERT_NE(e, nullptr) << k.kind;
      // A legend offset of -98, for instance, needs at least 98 bytes of record in front of the
      // legend.
      EXPECT_GE(e + k.offset, r.base()) << k.kind << " " << k.offset;
      EXPECT_LE(e + k.offset + k.width, r.base() + sizeof(CHARTREC)) << k.kind << " " << k.offset;
    }
}

TEST(ChartRecord, KeysBeyondTheElementsLocateNothing) {
  Record r;
  // Each indexed kind is tried at the first index past its end or further out; the last four rows
  // are kinds that name no element.
  struct Case {
    uint16_t kind, series, point;
  } cases[] = {
      {CHART_EL_SERIESFILL, CHART_MAX_SERIES, 0},
      {CHART_EL_SERIESLINE, 0xFFFF, 0},
      {CHART_EL_EXPLODE, CHART_MAX_SERIES, 0},
      {CHART_EL_MARKER, 40, 0},
      {CHART_EL_POINTFILL, 0, CHART_MAX_POINT_STYLES},
      {CHART_EL_POINTFILL, CHART_MAX_SERIES, 0},
      {CHART_EL_WALL, 0, CHART_WALLS},
      {0, 0, 0},
      {1, 0, 0},
      {43, 0, 0},
      {0xFFFF, 0, 0},
  };
  for (const Case &k : cases) {
    // A value other than 0, so the check below proves that a failed lookup resets the size.
    uint16_t size = 99;
    EXPECT_EQ(r.locate(k.kind, k.series, k.point, &size), nullptr)
        << k.kind << "/" << k.series << "/" << k.point;
    EXPECT_EQ(size, 0);
  }
  CHARTKEY key{CHART_EL_TITLE, 0, 0};
  EXPECT_EQ(ChartLocateElement(nullptr, &key, nullptr), nullptr);
  EXPECT_EQ(ChartLocateElement(r.chart.get(), nullptr, nullptr), nullptr);
}

// The record must hold its texts and explode lists inside its own bytes, not behind pointers, for
// memcpy to copy a chart.
TEST(ChartRecord, ACopyOfTheBytesIsACopyOfTheChart) {
  Record a;
  std::strcpy(a.chart->title.text, "Umsatz");
  ASSERT_EQ(ChartSetExplode(a.locate(CHART_EL_EXPLODE, 0), 3, CHART_EXPLODE_DEFAULT), CHART_OK);
  Record b;
  std::memcpy(b.chart.get(), a.chart.get(), sizeof(CHARTREC));
  // The original changes after the copy. If the two shared any storage, b would now show "Kosten"
  // and no exploded slice.
  std::strcpy(a.chart->title.text, "Kosten");
  ChartSetExplode(a.locate(CHART_EL_EXPLODE, 0), 3, 0);
  EXPECT_STREQ(b.chart->title.text, "Umsatz");
  EXPECT_EQ(ChartGetExplode(b.locate(CHART_EL_EXPLODE, 0), 3), CHART_EXPLODE_DEFAULT);
}

TEST(ChartExplode, SetGetAndClear) {
  Record r;
  void *e = r.locate(CHART_EL_EXPLODE, 2);
  EXPECT_EQ(ChartGetExplode(e, 0), 0);
  EXPECT_EQ(ChartSetExplode(e, 4, 40), CHART_OK);
  EXPECT_EQ(ChartSetExplode(e, 9, 20), CHART_OK);
  EXPECT_EQ(ChartSetExplode(e, 4, 60), CHART_OK); // a second set changes the amount
  EXPECT_EQ(ChartGetExplode(e, 4), 60);
  EXPECT_EQ(ChartGetExplode(e, 9), 20);
  // Three sets but two entries, since the second set of point 4 reused its entry.
  EXPECT_EQ(uint16_t(r.chart->series[2].explode.count), 2);
  // An amount of 0 removes the entry, and the count drops from 2 to 1. Point 9 must survive the
  // removal.
  EXPECT_EQ(ChartSetExplode(e, 4, 0), CHART_OK);
  EXPECT_EQ(ChartGetExplode(e, 4), 0);
  EXPECT_EQ(ChartGetExplode(e, 9), 20);
  EXPECT_EQ(ChartSetExplode(e, 7, 0), CHART_OK); // clearing an unexploded slice
  EXPECT_EQ(uint16_t(r.chart->series[2].explode.count), 1);
  EXPECT_EQ(ChartGetExplode(r.locate(CHART_EL_EXPLODE, 1), 9), 0); // per series
}

TEST(ChartExplode, AFullListAndABigPointAreRefused) {
  Record r;
  void *e = r.locate(CHART_EL_EXPLODE, 0);
  for (uint16_t p = 0; p < CHART_MAX_EXPLODE; ++p) ASSERT_EQ(ChartSetExplode(e, p, 40), CHART_OK);
  // Points 0 to CHART_MAX_EXPLODE - 1 fill the list, so the next point finds no room, and reading
  // it back gives 0.
  EXPECT_EQ(ChartSetExplode(e, CHART_MAX_EXPLODE, 40), CHART_ERR_EXPLODE_FULL);
  EXPECT_EQ(ChartGetExplode(e, CHART_MAX_EXPLODE), 0);
  EXPECT_EQ(ChartSetExplode(e, 5, 10), CHART_OK); // a listed slice still changes
  // The list is still full here, yet the error names the point: the range of the point is checked
  // before the room in the list.
  EXPECT_EQ(ChartSetExplode(e, CHART_EXPLODE_POINT_MAX + 1, 40), CHART_ERR_EXPLODE_POINT);
  EXPECT_EQ(ChartSetExplode(nullptr, 1, 40), CHART_ERR_ARGS);
  EXPECT_EQ(ChartGetExplode(nullptr, 1), 0);
  EXPECT_EQ(uint16_t(r.chart->series[0].explode.valueLabelMode), 0); // the word after the list is untouched
}

TEST(ChartExplode, ACountBeyondTheListIsNotReadPastItsEnd) {
  Record r;
  CHARTEXPLODELIST &list = r.chart->series[0].explode;
  list.count = 0xFFFF; // as a damaged copy could carry
  // The word right behind the entries gets the same number as the point asked for next, so a
  // search running past the list could meet it and report a match.
  list.valueLabelMode = 7;
  EXPECT_EQ(ChartGetExplode(&list, 7), 0);
  // Point 200 is not listed and the oversized count is taken as full, so nothing is appended.
  // Writing at the position the count gives would land far outside the list.
  EXPECT_EQ(ChartSetExplode(&list, 200, 40), CHART_ERR_EXPLODE_FULL);
  EXPECT_EQ(uint16_t(list.valueLabelMode), 7);
}

} // namespace
