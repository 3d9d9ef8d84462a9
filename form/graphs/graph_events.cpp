// The Graph's language events: the built-in actions that move its record
// window, copy it to the clipboard or refresh it; the arrival test (a
// graph takes the focus only when it may and its type has a record
// window); the arrive and depart events that show and hide the chart's
// highlight; the click that moves the focus to the graph.
#include "fmgraph.h"
#include "graph_internal.h"

#include "cvwform.h"
#include "fmactions.h"
#include "fmclasses.h"
#include "fmclipboard.h"
#include "fmerrors.h"
#include "fmevents.h"

namespace {

enum : uint16_t { ACT_RECORD_FIRST = 3072, ACT_RECORD_LAST = 3327 };
// The graph takes the focus when it is a focus object (FormObj flag) and
// its type shows a record window.
enum : uint16_t { GR_FOF_MAYFOCUS = FOF_FOCUSOBJECT, GR_RF_NOCLICKFOCUS = 0x0004 };

uint32_t moved(GRAPHOBJ *g, EVENTPACKET *p, int32_t delta) {
  uint16_t e = GRmoveWindow(g, delta);
  FMCALLSTATUS(FOdocumentOf(g), g, nullptr);
  p->result = e;
  return e;
}

uint32_t action(GRAPHOBJ *g, EVENTPACKET *p) {
  uint16_t code = p->u.action.code;
  bool record = code >= ACT_RECORD_FIRST && code <= ACT_RECORD_LAST;
  if (record && !((g->graphState & GS_BOUND) && g->dataLink)) return Rs2PassEventUp(g, p);
  int32_t size = g->windowSize;
  switch (code) {
  case ACT_COPY: p->result = FMcopyToClipboard(FOdocumentOf(g), g); return p->result;
  case ACT_NEXT_RECORD: return moved(g, p, 1);
  case ACT_PREV_RECORD: return moved(g, p, -1);
  case ACT_PAGEDOWN:
  case ACT_NEXT_SET:
  case ACT_NEXT_SET10: return moved(g, p, size);
  case ACT_PAGEUP:
  case ACT_PREV_SET:
  case ACT_PREV_SET10: return moved(g, p, -size);
  case ACT_FIRST_RECORD: return moved(g, p, GRfirstRecordDelta(g));
  case ACT_LAST_RECORD: return moved(g, p, GRlastRecordDelta(g));
  case ACT_FIELD_CONTENT: GRinvalidate(g, nullptr, 1); return Rs2PassEventUp(g, p);
  default: return Rs2PassEventUp(g, p);
  }
}

uint32_t canArrive(GRAPHOBJ *g, EVENTPACKET *p) {
  if (FMeventHasResult(0, 0, p)) return 0;
  bool may = (g->obj.foFlags & GR_FOF_MAYFOCUS) == GR_FOF_MAYFOCUS && !(g->typeFlags & GTF_ALLRECORDS);
  if (!may) p->result = FMERR_NOTHANDLED;
  return 0;
}

} // namespace

extern "C" uint32_t FMevent_Graph(void *object, EVENTPACKET *p) {
  if (!object || !p || !GRisGraph(object)) return 0;
  GRAPHOBJ *g = GRgraph(object);
  switch (p->eventId) {
  case JOVEV_ACTION: return action(g, p);
  case JOVEV_CANARRIVE: return canArrive(g, p);
  case JOVEV_ARRIVE:
    FOmakeVisible(g);
    GRinvertHighlight(g);
    return 0;
  case JOVEV_DEPART: GRinvertHighlight(g); return 0;
  case JOVEV_SETFOCUS: FMCALLSTATUS(FOdocumentOf(g), g, nullptr); return 0;
  case JOVEV_CLICK:
    if (p->u.mouse.inside && !(g->obj.head.objFlags & GR_RF_NOCLICKFOCUS))
      return JOVMOVETO(FOdocumentOf(g), g, 1);
    return 0;
  default: return 0;
  }
}
