// The Graph's chart record (host/chart): its allocation with the owner's
// work block, the create's settings (the engine's defaults, the callbacks,
// the fixed words, the ten text styles with the graph's font ids, the
// formats and the legend colour), the copy of a clone, and the elements
// the property map addresses.
//
// An element is reached by kind, series (curSeries) and point; the engine
// answers its address and size, and an offset whose value would not lie
// inside the element (the value labels' style also owns the word before
// it) locates nothing, so no write of the property map leaves its element.
#include "fmgraph.h"
#include "graph_internal.h"
#include "graph_keymap.h"

#include "fgcallbacks.h"

#include <cvchart.h>
#include <srv.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr char kFace[] = "MS Sans Serif";

void style(CHARTSTYLE &s, uint16_t font) {
  s.escapement = -1;
  s.fontId = font;
}

} // namespace

CHARTREC *GRallocChart() {
  auto *chart = static_cast<CHARTREC *>(SrvAlloc(sizeof(CHARTREC)));
  void *work = SrvAlloc(CHART_WORK_SIZE);
  if (!chart || !work) {
    SrvFree(chart);
    SrvFree(work);
    return nullptr;
  }
  chart->links.workBlock = work;
  return chart;
}

void GRfreeChart(CHARTREC *chart) {
  if (!chart) return;
  SrvFree(chart->links.workBlock);
  SrvFree(chart);
}

void GRinitChart(GRAPHOBJ *g) {
  CHARTREC *c = g->chart;
  ChartInit(c, 0, kFace);
  c->links.owner = g;
  c->links.callbacks = FGCALLBACKS{FGGETGRAPHDATA, FGGETGRAPHDATAX, FGGETGRAPHLABEL, FGSETPAGE,
                                   FGREALTOSTR,    FGEXPANDSTRING,  FGERROR};
  c->word0074 = c->word0238 = c->legend.reserved10 = 0;
  c->word0836 = c->word08B6 = c->word08CA = c->xAxis.reserved110 = 0;
  c->word023A = 1;
  c->title.style.color = 0;
  c->long07CC = 0;
  c->word0786 = 2;
  c->word0788 = 3;
  for (CHARTSTYLE *s :
       {&c->valueLabels, &c->legend.style, &c->subtitle.style, &c->xTitle.style, &c->yTitle.style,
        &c->spareText[0].style, &c->spareText[1].style, &c->noteStyle, &c->xAxis.labelStyle})
    style(*s, GR_FONT_BODY);
  style(c->title.style, GR_FONT_TITLE);
}

void GRchartDefaults(GRAPHOBJ *g) {
  uint16_t f = 0;
  SrvDefaultFormat(SRVFMTKIND_NUMBER, &f);
  for (uint16_t path :
       {GRpath(GRC_VALUELABELS), GRpath(GRC_XAXIS, GRC_AXISLABELS), GRpath(GRC_YAXIS, GRC_AXISLABELS)})
    GRsetChartWord(g, GRkey(path, GRP_FORMAT), f);
  uint32_t none = CHART_NO_COLOR;
  GRsetChartProperty(g, GRkey(GRpath(GRC_LEGEND), GRP_COLOUR), &none);
}

void GRcopyChart(GRAPHOBJ *copy, const CHARTREC *source) {
  CHARTREC *c = copy->chart;
  void *work = c->links.workBlock;
  memcpy(static_cast<void *>(c), source, sizeof(CHARTREC));
  c->links.workBlock = work;
  c->links.owner = copy;
}

uint8_t *GRelement(GRAPHOBJ *g, const GRKEYMAP &m, size_t need) {
  if (!g->chart || m.kind < 0) return nullptr;
  CHARTKEY key{uint16_t(m.kind), g->curSeries, uint16_t(m.point >= 0 ? m.point : g->curPoint)};
  uint16_t size = 0;
  auto *e = static_cast<uint8_t *>(ChartLocateElement(g->chart, &key, &size));
  int lowest = m.kind == CHART_EL_VALUELABELS ? -2 : 0;
  if (!e || m.offset < lowest || int64_t(m.offset) + int64_t(need) > int64_t(size)) return nullptr;
  return e + m.offset;
}

size_t GRelementRoom(GRAPHOBJ *g, const GRKEYMAP &m, size_t max) {
  if (!g->chart || m.kind < 0 || m.offset < 0) return 0;
  CHARTKEY key{uint16_t(m.kind), g->curSeries, uint16_t(m.point >= 0 ? m.point : g->curPoint)};
  uint16_t size = 0;
  if (!ChartLocateElement(g->chart, &key, &size) || m.offset >= size) return 0;
  // Texts lie in a field of CHART_TEXT_MAX bytes at the start of what is left.
  size_t room = std::min<size_t>(size_t(size - m.offset), CHART_TEXT_MAX);
  return room < max ? room : max;
}

uint16_t GRgetExplode(GRAPHOBJ *g, const GRKEYMAP &, uint16_t point) {
  CHARTKEY key{CHART_EL_EXPLODE, g->curSeries, 0};
  const void *e = g->chart ? ChartLocateElement(g->chart, &key, nullptr) : nullptr;
  return e ? uint16_t(ChartGetExplode(e, point)) : 0;
}

void GRsetExplode(GRAPHOBJ *g, const GRKEYMAP &, uint16_t point, uint16_t value) {
  CHARTKEY key{CHART_EL_EXPLODE, g->curSeries, 0};
  if (void *e = g->chart ? ChartLocateElement(g->chart, &key, nullptr) : nullptr)
    ChartSetExplode(e, point, int16_t(value));
}
