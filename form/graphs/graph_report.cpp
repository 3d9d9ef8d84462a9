// The Graph in reports: placing a copy on an output page (slot 41), the
// binding check (slot 47), the detach, and the notices that a report's
// record band receives when a table-data graph starts or stops taking its
// rows from the report's master table (the band then counts its records
// per section again with the graph left out, or takes the number as its
// new band value).
//
// The copy placed on a page gathers its rows at once: a summary graph
// builds its own answer first. The report run's own stepping (the copy
// advancing the run of its record band) is not offered by the report
// layer yet, so the copy reads its data link from its first record.
#include "fmgraph.h"
#include "graph_internal.h"

#include "fmerrors.h"
#include "fmneighbours.h"
#include "fmquery.h"
#include "fmreport.h"
#include "tablelink.h"

namespace {

bool inReport(const FORMMGR *d) { return d && (d->docFlags & DF_REPORT); }

int32_t bandValue(void *band) { return static_cast<FMBAND *>(band)->value.records; }

void sendBand(void *band, GRAPHOBJ *g, uint32_t number) {
  NOTIFYPACKET p{};
  p.type = NP_FORWARD17;
  p.object = g;
  p.value = number;
  FOnotify(band, &p);
}

// The enclosing record band, when the graph lies in a report.
void *recordBand(GRAPHOBJ *g) {
  if (!inReport(FOdocumentOf(g))) return nullptr;
  void *band = GRenclosingBand(g);
  return band && FMbandKind(band) == BAND_KIND_RECORD ? band : nullptr;
}

} // namespace

void *GRenclosingBand(GRAPHOBJ *g) {
  for (RS2OBJECT *c = g->obj.head.container; c && !(c->objFlags & RS2OF_DOCUMENT); c = c->container)
    if (FOisKind(c, CID_BAND)) return c;
  return nullptr;
}

void GRbandNoticeAfterBinding(GRAPHOBJ *g, TABLELINK *oldLink, TABLELINK *newLink) {
  void *band = recordBand(g);
  if (!band) return;
  TABLELINK *root = FOdocumentOf(g)->dataModel, *from = FLTOPOFVTUPLE(oldLink), *to = FLTOPOFVTUPLE(newLink);
  if (from == to) return;
  if (from == root && root) {
    if (bandValue(band) == 0) sendBand(band, g, 1);
  } else if (to == root && root && bandValue(band) == 1) {
    sendBand(band, g, 0);
  }
}

void GRbandNoticeTableCleared(GRAPHOBJ *g, TABLELINK *oldLink) {
  void *band = recordBand(g);
  if (!band || GRgetKind(g) != GK_TABLE) return;
  if (FLTOPOFVTUPLE(oldLink) == FOdocumentOf(g)->dataModel && bandValue(band) == 0) sendBand(band, g, 1);
}

void GRbandNoticeBeforeKind(GRAPHOBJ *g, uint16_t newKind) {
  void *band = recordBand(g);
  if (!band || !g->boundLink || FLTOPOFVTUPLE(g->boundLink) != FOdocumentOf(g)->dataModel) return;
  if (GRgetKind(g) == GK_TABLE) {
    if (bandValue(band) == 0) sendBand(band, g, 1);
  } else if (newKind == GK_TABLE && bandValue(band) == 1) {
    sendBand(band, g, 0);
  }
}

void GRbandNoticeAfterKind(GRAPHOBJ *g, TABLELINK *oldLink) {
  void *band = recordBand(g);
  if (!band) return;
  TABLELINK *root = FOdocumentOf(g)->dataModel;
  bool newAtRoot = g->boundLink && FLTOPOFVTUPLE(g->boundLink) == root;
  bool oldAtRoot = oldLink && FLTOPOFVTUPLE(oldLink) == root;
  if (!newAtRoot && !oldAtRoot) return;
  if (newAtRoot && bandValue(band) == 1)
    sendBand(band, g, 0);
  else if (!newAtRoot)
    sendBand(band, g, 1);
}

void GRmasterBandNotice(GRAPHOBJ *g, bool detaching) {
  FORMMGR *d = FOdocumentOf(g);
  void *band = GRenclosingBand(g);
  if (!band) return;
  bool record = FMbandKind(band) == BAND_KIND_RECORD;
  if (detaching) {
    if (record && bandValue(band) == 0) sendBand(band, g, 1);
    return;
  }
  if (record) {
    if (bandValue(band) == 1) sendBand(band, g, 0);
    return;
  }
  void *first = d ? FMrecordBand(d) : nullptr;
  if (first && bandValue(first) == 0) sendBand(first, g, 1);
}

void GRdetachSlot(void *self) {
  GRAPHOBJ *g = GRgraph(self);
  FORMMGR *d = FOdocumentOf(g);
  bool hidden = g->obj.head.stateFlags & 0x0060;
  RS2OBJECT *c = g->obj.head.container;
  if (inReport(d) && c && !(c->objFlags & RS2OF_DOCUMENT) && !hidden && GRgetKind(g) == GK_TABLE &&
      g->boundLink && FLTOPOFVTUPLE(g->boundLink) == d->dataModel)
    GRmasterBandNotice(g, true);
  if (auto parent = GRparent<FO_DETACH>(FO_detachFromDocument)) parent(self);
}

uint16_t GRcanBindSlot(void *self, void *container, TABLELINK *link, TABLELINK *current, uint16_t kind,
                       uint16_t request, uint16_t flags) {
  FORMMGR *d = FOdocumentOf(self);
  bool report = inReport(d);
  bool summary = kind & 0x1000;
  if (summary && report && link && FLTOPOFVTUPLE(link) == d->dataModel) {
    void *band = nullptr;
    for (RS2OBJECT *c = Rs2Head(container); c && !(c->objFlags & RS2OF_DOCUMENT) && !band; c = c->container)
      if (FOisKind(c, CID_BAND)) band = c;
    if (!band || FMbandKind(band) == BAND_KIND_PAGE) return 0;
  }
  if (!FOcanBindTo(self, container, request)) return 0;
  if (!link) return 1;
  if (request & 0x0800) {
    TABLELINK *ctx = current;
    uint32_t word = request;
    uint16_t f = flags;
    if (!FOcheckBindingLevel(self, container, link, &ctx, kind, &word, &f)) return 0;
  }
  if (flags & BF_APPLY)
    FMobj(self)->recordObj = container && FOisKind(container, CID_RECORD) ? FMobj(container) : nullptr;
  if (link == current) {
    if (!(request & 0x0401)) return 0;
    if (!report) return 1;
    if ((request & 0x0500) == 0x0400 &&
        FOfindBindingRecord(self, container, link, flags & BF_CHECKONLY, 0, 1, flags & BF_APPLY) == 2)
      return 0;
    return 1;
  }
  if (FMlinkRelation(link, current) > 1) {
    if (FMlinkNestingLevel(link, current, 1) != 2) return 0;
    return report && (request & 0x0500) == 0x0500 ? 0 : 1;
  }
  if ((!(request & 0x0400) && FMlinkRelation(current, link) > 0) || (flags & BF_FOREIGN) || link->master)
    return 0;
  return 1;
}

uint16_t GRinstantiateSlot(void *self, FOLAYOUTENTRY *continuation, int32_t available, int32_t x, int32_t y,
                           void *container, void **copy, FOLAYOUTENTRY **next) {
  if (copy) *copy = nullptr;
  if (next) *next = nullptr;
  GRAPHOBJ *g = GRgraph(self);
  FORMMGR *d = FOdocumentOf(self);
  if (!(g->graphState & GS_BOUND) || (d && (d->docFlags2 & GR_DF2_LISTITEM))) return FMERR_NOOUTPUT;
  if (uint16_t e = CAN_INSTANTIATE(self, container, available)) return e;
  void *made = nullptr;
  auto parent = GRparent<FO_INSTANTIATE>(FO_instantiate);
  if (!parent) return FMERR_NOTHERE;
  if (uint16_t e = parent(self, continuation, available, x, y, container, &made, next)) return e;
  GRAPHOBJ *c = GRgraph(made);
  if (GRgetKind(c) != GK_TABLE) {
    uint16_t e = GRbuildAnswer(c);
    if (e) {
      Rs2DestroyObject(made);
      return e == FMERR_QDNORECORDS ? uint16_t(FMERR_NOOUTPUT) : e;
    }
    c->graphState |= GS_ANSWEROPEN;
  }
  g->graphState &= uint16_t(~GS_REGATHER);
  if (uint16_t e = GRgather(c, FOdocumentOf(made), GRenclosingBand(g), 0)) {
    Rs2DestroyObject(made);
    return e;
  }
  if (copy) *copy = made;
  return 0;
}
