// The chart record's elements as the Graph reaches them. Until the chart
// engine (host/chart) is part of the build, the Graph keeps each element
// the property map addresses in a block of its own, one per element kind
// and series or point, inside the chart record's allocation; the layout of
// an element is the offsets of the property map. The chart is not drawn.
#include "fmgraph.h"
#include "graph_internal.h"
#include "graph_keymap.h"

#include <srv.h>

#include <cstring>
#include <map>
#include <memory>
#include <utility>

enum : uint16_t { ELEMENT_BYTES = 256 };

struct CHARTREC {
  GRAPHOBJ *graph = nullptr;
  std::map<std::pair<int, int>, std::unique_ptr<uint8_t[]>> elements; // (kind, series or point)
  std::map<std::pair<int, int>, uint32_t> exploded;                   // (series, point) -> flag
};

CHARTREC *GRallocChart() { return new (std::nothrow) CHARTREC; }
void GRinitChart(GRAPHOBJ *g) { g->chart->graph = g; }
void GRchartDefaults(GRAPHOBJ *) {}
void GRcopyChart(GRAPHOBJ *c, const CHARTREC *s) {
  for (auto &[k, v] : s->elements) {
    auto copy = std::make_unique<uint8_t[]>(ELEMENT_BYTES);
    memcpy(copy.get(), v.get(), ELEMENT_BYTES);
    c->chart->elements[k] = std::move(copy);
  }
  c->chart->exploded = s->exploded;
  c->chart->graph = c;
}
void GRfreeChart(CHARTREC *c) { delete c; }

namespace {
int instance(GRAPHOBJ *g, const GRKEYMAP &m) {
  if (m.kind == 16) return m.point >= 0 ? m.point : g->curPoint;
  if (m.kind == 10 || m.kind == 8 || m.kind == 47) return g->curSeries;
  return 0;
}
} // namespace

uint8_t *GRelement(GRAPHOBJ *g, const GRKEYMAP &m, size_t need) {
  if (!g->chart || m.kind < 0 || m.offset < 0 || size_t(m.offset) + need > ELEMENT_BYTES) return nullptr;
  auto &e = g->chart->elements[{m.kind, instance(g, m)}];
  if (!e) e = std::make_unique<uint8_t[]>(ELEMENT_BYTES);
  return e.get() + m.offset;
}
size_t GRelementRoom(GRAPHOBJ *, const GRKEYMAP &m, size_t max) {
  size_t room = m.offset >= 0 && m.offset < ELEMENT_BYTES ? ELEMENT_BYTES - size_t(m.offset) : 0;
  return room < max ? room : max;
}
uint16_t GRgetExplode(GRAPHOBJ *g, const GRKEYMAP &, uint16_t point) {
  auto it = g->chart->exploded.find({g->curSeries, point});
  return it != g->chart->exploded.end() && it->second ? 1 : 0;
}
void GRsetExplode(GRAPHOBJ *g, const GRKEYMAP &, uint16_t point, uint16_t value) {
  g->chart->exploded[{g->curSeries, point}] = value;
}
void GRinvertHighlight(GRAPHOBJ *) {}
uint16_t GRdrawSlot(void *self, const RS2RECT *) {
  (void)self;
  return 0;
}
