// The chart record: its defaults (ChartInit), the map from an element key
// to the element (ChartLocateElement), the type table, and the explode
// lists of the pie slices.
//
// Elements are parts of the record itself, so a copy of the record's bytes
// is a complete copy of the chart. The per-series elements exist for
// CHART_MAX_SERIES series and the per-point fills for
// CHART_MAX_POINT_STYLES points; a key beyond them locates nothing, which
// the owner treats as a setting that is not there. An explode list holds at
// most CHART_MAX_EXPLODE slices; its count word is bounded again on every
// read, so a list copied from elsewhere is never read past its end.
#include "internal.h"

#include <algorithm>
#include <cstring>

namespace cvchart {

namespace {

// Default colours, handed out by index: ChartInit takes one per series and sliceFill one per
// point. The order of the entries therefore decides how a chart without fills of its own looks.
const COLORREF kPalette[] = {
    RGB(0, 0, 255),   RGB(255, 0, 0),   RGB(0, 160, 0),     RGB(255, 200, 0),
    RGB(0, 200, 200), RGB(200, 0, 200), RGB(128, 64, 0),    RGB(128, 128, 128),
    RGB(0, 0, 128),   RGB(128, 0, 0),   RGB(0, 96, 0),      RGB(255, 128, 0),
    RGB(0, 128, 128), RGB(128, 0, 128), RGB(192, 192, 255), RGB(255, 192, 192),
};
constexpr unsigned kPaletteSize = sizeof(kPalette) / sizeof(kPalette[0]);

// A font id of 0 leaves the choice to styleFont: the fallback style's font, else the engine's own.
void initStyle(CHARTSTYLE &s) {
  s.escapement = -1;
  s.fontId = 0;
  s.color = RGB(0, 0, 0);
}

void initFill(CHARTFILL &f, uint16_t pattern, COLORREF color) {
  f.pattern = pattern;
  f.color = color;
  f.backColor = RGB(255, 255, 255);
}

// With autoScale set, axisScale takes the range from the data and ignores max, min and step. The
// three still form a usable fixed scale of 0 to 10 by 1, since equal bounds would send axisScale
// back to the automatic one once autoScale is cleared.
void initAxis(CHARTAXIS &a, bool grid) {
  a.shown = 1;
  a.grid = grid ? 1 : 0;
  a.autoScale = 1;
  a.max = 10;
  a.min = 0;
  a.step = 1;
  a.logScale = 0;
  a.labelsShown = 1;
  a.labelsHidden = 0;
  a.ticks = 1;
  a.line = 1;
  initStyle(a.labelStyle);
}

void initText(CHARTTEXT &t) {
  t.shown = 1;
  initStyle(t.style);
}

// An element's address inside the record and its size in bytes. A key that matches nothing gives a
// null address together with size 0.
struct Region {
  void *at;
  uint16_t size;
};

// The default case stands for the explode list, so locate must pass only the four per-series
// kinds; a further kind sent here without its own case would be answered with the explode list.
Region seriesElement(CHARTREC *c, uint16_t kind, uint16_t s) {
  if (s >= CHART_MAX_SERIES) return {nullptr, 0};
  CHARTSERIES &e = c->series[s];
  switch (kind) {
  case CHART_EL_SERIESLINE: return {&e.line, sizeof e.line};
  case CHART_EL_SERIESFILL: return {&e.fill, sizeof e.fill};
  case CHART_EL_MARKER: return {&e.marker, sizeof e.marker};
  default: return {&e.explode, sizeof e.explode};
  }
}

// Only the kinds that index an array read the key's series or point. For the others both are
// ignored, so title keys with different series numbers give the same address.
Region locate(CHARTREC *c, const CHARTKEY &k) {
  switch (k.kind) {
  case CHART_EL_XAXIS: return {&c->xAxis, sizeof c->xAxis};
  case CHART_EL_YAXIS: return {&c->yAxis, sizeof c->yAxis};
  case CHART_EL_TITLEBOX: return {&c->titleBox, sizeof c->titleBox};
  case CHART_EL_LEGEND: return {&c->legend, sizeof c->legend};
  case CHART_EL_BAROPTIONS: return {&c->barOptions, sizeof c->barOptions};
  case CHART_EL_PLOTAREA: return {&c->plotArea, sizeof c->plotArea};
  case CHART_EL_XTITLE: return {&c->xTitle, sizeof c->xTitle};
  case CHART_EL_YTITLE: return {&c->yTitle, sizeof c->yTitle};
  case CHART_EL_TITLE: return {&c->title, sizeof c->title};
  case CHART_EL_SUBTITLE: return {&c->subtitle, sizeof c->subtitle};
  case CHART_EL_VALUELABELS: return {&c->valueLabels, sizeof c->valueLabels};
  case CHART_EL_VALUELABELPOS: return {&c->valueLabelPos, sizeof c->valueLabelPos};
  case CHART_EL_TYPE: return {&c->graphType, sizeof c->graphType};
  case CHART_EL_VALUEFORMAT: return {&c->valueFormat, sizeof c->valueFormat};
  case CHART_EL_SERIESCOUNT: return {&c->seriesCount, sizeof c->seriesCount};
  case CHART_EL_POINTCOUNT: return {&c->pointCount, sizeof c->pointCount};
  case CHART_EL_VIEW3D: return {&c->view3d, sizeof c->view3d};
  case CHART_EL_WALL:
    if (k.point >= CHART_WALLS) return {nullptr, 0};
    return {&c->walls[k.point], sizeof(CHARTFILL)};
  case CHART_EL_POINTFILL:
    if (k.series >= CHART_MAX_SERIES || k.point >= CHART_MAX_POINT_STYLES) return {nullptr, 0};
    return {&c->pointFills[k.series][k.point], sizeof(CHARTFILL)};
  case CHART_EL_SERIESLINE:
  case CHART_EL_SERIESFILL:
  case CHART_EL_MARKER:
  case CHART_EL_EXPLODE: return seriesElement(c, k.kind, k.series);
  default: return {nullptr, 0};
  }
}

} // namespace

// The values follow the field order of TypeInfo: family, stacked, depth, percent. An unknown
// number gets the defaults with Family::None, on which ChartLayout returns 0 before it lays
// anything out.
TypeInfo typeInfo(uint16_t type) {
  switch (type) {
  case CHART_TYPE_BAR: return {Family::Bars, false, false, false};
  case CHART_TYPE_STACKED_BAR: return {Family::Bars, true, false, false};
  case CHART_TYPE_HBAR: return {Family::HBars, false, false, false};
  case CHART_TYPE_STACKED_HBAR: return {Family::HBars, true, false, false};
  case CHART_TYPE_LINE: return {Family::Lines, false, false, false};
  case CHART_TYPE_BAR_3D: return {Family::Bars, false, true, false};
  case CHART_TYPE_LINE_3D: return {Family::Lines, false, true, false};
  case CHART_TYPE_HBAR_3D: return {Family::HBars, false, true, false};
  case CHART_TYPE_STACKED_AREA: return {Family::Areas, true, false, false};
  case CHART_TYPE_AREA_3D: return {Family::Areas, false, true, false};
  case CHART_TYPE_XY: return {Family::XY, false, false, false};
  case CHART_TYPE_PIE: return {Family::Pie, false, false, false};
  case CHART_TYPE_PIE_3D: return {Family::Pie, false, true, false};
  case CHART_TYPE_PIE_PERCENT: return {Family::Pie, false, false, true};
  case CHART_TYPE_PIE_3D_PERCENT: return {Family::Pie, false, true, true};
  case CHART_TYPE_STACKED_BAR_3D: return {Family::Bars, true, true, false};
  case CHART_TYPE_AREA: return {Family::Areas, false, false, false};
  default: return {};
  }
}

// Indexes past the end start over: the palette has 16 colours, so index 17 gives entry 1, red.
COLORREF paletteColor(unsigned i) { return kPalette[i % kPaletteSize]; }

// A pattern of CHART_PAT_NONE means the point has no fill of its own. A series out of range falls
// back to series 0, so the reference always points into the record and stays good only as long as
// the record does.
const CHARTFILL &pointFill(const CHARTREC &c, uint16_t s, uint16_t p) {
  if (s < CHART_MAX_SERIES && p < CHART_MAX_POINT_STYLES && c.pointFills[s][p].pattern != CHART_PAT_NONE)
    return c.pointFills[s][p];
  return c.series[s < CHART_MAX_SERIES ? s : 0].fill;
}

// Looks in row 0 because a pie shows the first series. The series' own fill is passed over, as it
// would give every slice without a point fill the same colour. Returned by value, since the
// palette fill is built here and is not in the record.
CHARTFILL sliceFill(const CHARTREC &c, uint16_t p) {
  if (p < CHART_MAX_POINT_STYLES && c.pointFills[0][p].pattern != CHART_PAT_NONE) return c.pointFills[0][p];
  CHARTFILL f{};
  initFill(f, CHART_PAT_SOLID, paletteColor(p));
  return f;
}

// Copied with memcpy because the words in the packed record need not be aligned for int16_t
// access.
RECT rectOf(const void *box) {
  int16_t r[4];
  std::memcpy(r, box, sizeof r);
  return RECT{r[0], r[1], r[2], r[3]};
}

// Each coordinate is cut to 16 bits, so a value outside -32768..32767 would come back from rectOf
// as a different one.
void storeRect(void *box, const RECT &rc) {
  int16_t r[4] = {static_cast<int16_t>(rc.left), static_cast<int16_t>(rc.top), static_cast<int16_t>(rc.right),
                  static_cast<int16_t>(rc.bottom)};
  std::memcpy(box, r, sizeof r);
}

} // namespace cvchart

using namespace cvchart;

extern "C" {

// Resets the whole record except its links, which are saved across the memset and keep whatever
// they held before the call. Fields not set below stay 0, among them the series and point counts
// and the layout's valid flag.
CVCHARTAPI void ChartInit(CHARTREC *chart, uint16_t mode, const char *face) {
  if (!chart) return;
  CHARTLINKS links = chart->links;
  std::memset(chart, 0, sizeof *chart);
  chart->links = links;
  chart->engineTag = 0x4343; // "CC"
  chart->reserved0002 = mode;
  // strncpy adds no terminator to a name that it cuts; the zero after it comes from the memset
  // above.
  std::strncpy(chart->faceName, face && *face ? face : "MS Sans Serif", CHART_FACE_MAX - 1);
  chart->graphType = CHART_TYPE_BAR;
  initStyle(chart->valueLabels);
  chart->titleBox.shown = 1;
  initFill(chart->titleBox.fill, CHART_PAT_NONE, RGB(255, 255, 255));
  initFill(chart->plotArea.fill, CHART_PAT_NONE, RGB(255, 255, 255));
  for (CHARTFILL &w : chart->walls) initFill(w, CHART_PAT_SOLID, RGB(224, 224, 224));
  chart->barOptions = {50, 50};
  chart->view3d = {0.7853982f, 0.5235988f}; // 45 and 30 degrees
  chart->legend.shown = 1;
  chart->legend.position = CHART_LEGEND_RIGHT;
  initStyle(chart->legend.style);
  initFill(chart->legend.fill, CHART_PAT_NONE, RGB(255, 255, 255));
  initAxis(chart->yAxis, true);
  initAxis(chart->xAxis, false);
  for (CHARTTEXT *t : {&chart->title, &chart->subtitle, &chart->xTitle, &chart->yTitle, &chart->spareText[0],
                       &chart->spareText[1]})
    initText(*t);
  initStyle(chart->noteStyle);
  initStyle(chart->axisLabelStyle);
  for (unsigned s = 0; s < CHART_MAX_SERIES; ++s) {
    CHARTSERIES &e = chart->series[s];
    e.line = {PS_SOLID, 1, paletteColor(s)};
    initFill(e.fill, CHART_PAT_SOLID, paletteColor(s));
    // Shapes run from 1 to CHART_MARK_COUNT - 1 and then repeat, so shape 0 is never a default.
    e.marker = {0, static_cast<uint16_t>(1 + s % (CHART_MARK_COUNT - 1))};
  }
  // CHART_PAT_NONE makes pointFill and sliceFill go on to the series fill or the palette until the
  // owner sets a point's fill.
  for (auto &row : chart->pointFills)
    for (CHARTFILL &f : row) initFill(f, CHART_PAT_NONE, RGB(255, 255, 255));
}

// The pointer leads into the chart itself, so writing through it changes the chart. The size is
// stored on a miss too, as 0, and null arguments count as a miss.
CVCHARTAPI void *ChartLocateElement(CHARTREC *chart, const CHARTKEY *key, uint16_t *size) {
  Region r{nullptr, 0};
  if (chart && key) r = locate(chart, *key);
  if (size) *size = r.size;
  return r.at;
}

// A point that is not listed is not moved out, so it answers 0, as does a null list.
CVCHARTAPI int16_t ChartGetExplode(const void *element, uint16_t point) {
  auto *list = static_cast<const CHARTEXPLODELIST *>(element);
  if (!list) return 0;
  unsigned n = std::min<unsigned>(list->count, CHART_MAX_EXPLODE);
  for (unsigned i = 0; i < n; ++i)
    if (list->entries[i].point == point) return static_cast<int16_t>(list->entries[i].amount);
  return 0;
}

// Sets, replaces or removes one slice's amount. Errors are returned before anything is written, so
// a refused call leaves the list as it was.
CVCHARTAPI uint16_t ChartSetExplode(void *element, uint16_t point, int16_t amount) {
  auto *list = static_cast<CHARTEXPLODELIST *>(element);
  if (!list) return CHART_ERR_ARGS;
  // The entry keeps its point in a uint8_t, so larger numbers must be refused before the cast
  // below.
  if (point > CHART_EXPLODE_POINT_MAX) return CHART_ERR_EXPLODE_POINT;
  unsigned n = std::min<unsigned>(list->count, CHART_MAX_EXPLODE);
  unsigned i = 0;
  while (i < n && list->entries[i].point != point) ++i;
  // An amount of 0 or less takes the slice off the list; if it was not there, that counts as
  // success.
  if (amount <= 0) {
    if (i == n) return CHART_OK;
    // Closes the gap so that the used entries stay at the front, where the count expects them.
    // With points 2, 5 and 7, removing 5 moves 7 to index 1, clears index 2 and leaves a count of
    // 2.
    for (; i + 1 < n; ++i) list->entries[i] = list->entries[i + 1];
    list->entries[n - 1] = CHARTEXPLODE{};
    list->count = static_cast<uint16_t>(n - 1);
    return CHART_OK;
  }
  if (i == n) {
    // Only a new point needs a free entry; a listed one can still be changed when the list is
    // full.
    if (n == CHART_MAX_EXPLODE) return CHART_ERR_EXPLODE_FULL;
    list->count = static_cast<uint16_t>(n + 1);
  }
  list->entries[i] = CHARTEXPLODE{static_cast<uint8_t>(point), 0, static_cast<uint16_t>(amount)};
  return CHART_OK;
}

} // extern "C"
