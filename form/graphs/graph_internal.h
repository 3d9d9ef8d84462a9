// graph_internal.h - helpers the Graph's files share: bounded text copies,
// the notices a report's record band receives when a graph starts or stops
// taking its rows from the report's master table (graph_report.cpp), and
// the parent class's slots.
#pragma once

#include "fmclasses.h"
#include "fmgraph.h"
#include "fmplace.h"

#include <cstddef>
#include <cstring>

// Copies text into out (size bytes, always ended); answers the length copied.
inline size_t GRcopyText(char *out, const char *text, size_t size) {
  if (!size) return 0;
  size_t n = text ? strnlen(text, size - 1) : 0;
  if (n) memcpy(out, text, n);
  out[n] = 0;
  return n;
}

template <class F> F GRparent(int slot) { return Rs2ParentSlot<F>(&GraphClass, slot); }

// Record-band notices (reports only; nothing elsewhere).
void GRbandNoticeAfterBinding(GRAPHOBJ *g, TABLELINK *oldLink, TABLELINK *newLink);
void GRbandNoticeTableCleared(GRAPHOBJ *g, TABLELINK *oldLink);
void GRbandNoticeBeforeKind(GRAPHOBJ *g, uint16_t newKind);
void GRbandNoticeAfterKind(GRAPHOBJ *g, TABLELINK *oldLink);
// The master-band notice of the run-mode change and of the detach.
void GRmasterBandNotice(GRAPHOBJ *g, bool detaching);
// The graph's enclosing Band (class 16), or null.
void *GRenclosingBand(GRAPHOBJ *g);

// The chart record (graph_chart.cpp): allocation with its work block, the
// create's initialisation (engine defaults, callbacks, fixed fields, text
// styles), the create's formats and colours, copy and release.
CHARTREC *GRallocChart();
void GRinitChart(GRAPHOBJ *g);
void GRchartDefaults(GRAPHOBJ *g);

// Class slots defined in the room's other files.
uint16_t GRloadSlot(void *self, void *stream, uint16_t mode);
uint16_t GRsaveSlot(void *self, void *stream, uint16_t mode);
uint16_t GRfixupSlot(void *self, void *arg);
uint16_t GRdrawSlot(void *self, const RS2RECT *rect);
uint16_t GRinstantiateSlot(void *self, FOLAYOUTENTRY *continuation, int32_t available, int32_t x, int32_t y,
                           void *container, void **copy, FOLAYOUTENTRY **next);
uint32_t GRnotifySlot(void *self, NOTIFYPACKET *packet);
void GRdetachSlot(void *self);
uint16_t GRcanBindSlot(void *self, void *container, TABLELINK *link, TABLELINK *current, uint16_t kind,
                       uint16_t request, uint16_t flags);

// Chart elements (graph_chart.cpp). The address of a mapped key's value in
// its element when need bytes from there lie inside the element, else
// null; the room for a text there (at most max bytes); the explode flag
// of a slice of the current series.
struct GRKEYMAP;
uint8_t *GRelement(GRAPHOBJ *g, const GRKEYMAP &m, size_t need);
size_t GRelementRoom(GRAPHOBJ *g, const GRKEYMAP &m, size_t max);
uint16_t GRgetExplode(GRAPHOBJ *g, const GRKEYMAP &m, uint16_t point);
void GRsetExplode(GRAPHOBJ *g, const GRKEYMAP &m, uint16_t point, uint16_t value);
// The document's flag of a List's item document (docFlags2).
enum : uint16_t { GR_DF2_LISTITEM = 0x0800 };

// Inverts the chart's highlighted element (a second call restores it).
void GRinvertHighlight(GRAPHOBJ *g);
