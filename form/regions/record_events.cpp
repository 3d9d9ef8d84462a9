// The Record's focus-event handlers (may arrive, arrived, may depart,
// departed), its action handler and the class's event routine and
// built-in event hook.
//
// Arriving in a copy makes the link stand on the copy's row; only the row
// right after the last record may be entered (FMERR_FOCUSREFUSED for rows
// further down), and a refused arrival puts the cursor back on the row it
// came from. Leaving a row with a locked record posts it first, except for
// moves that follow the data (JOVMR_ROWMOVE) and moves into a detail below.
#include "fmrecord.h"

#include "cvwform.h"
#include "fmactions.h"
#include "fmevents.h"
#include "fmrecactions.h"
#include "fmrefresh.h"
#include "fmdatamode.h"
#include "record_internal.h"
#include "tablelink.h"

#include <eng.h>

namespace {

using namespace frregions;

FORMMGR *docAndRecord(void *o, FORMRECORD **r) {
  *r = FRisRecord(o) ? FRrecord(o) : nullptr;
  return *r ? docOf(*r) : nullptr;
}

// Step 1 of the departure handlers: a locked record elsewhere is left first.
void leaveLockedElsewhere(FORMMGR *d, FORMRECORD *r, EVENTPACKET *p) {
  if (p->subKind == JOVMR_ROWMOVE || !r->link) return;
  if (FManyLinkState(r->link, RS_LOCKED) && r->row != r->link->regionRow)
    p->result = FDMleaveRecord(d, r, r->link, 0, nullptr);
}

} // namespace

extern "C" {

uint32_t FRcanArrive(void *record, EVENTPACKET *p) {
  FORMRECORD *r = nullptr;
  FORMMGR *d = docAndRecord(record, &r);
  if (!r || !p) return 0;
  leaveLockedElsewhere(d, r, p);
  TABLELINK *l = r->link;
  FORMOBJ *prev = l ? FRcopyWithRow(&r->obj, l->regionRow < 0 ? 0 : l->regionRow) : nullptr;
  if (!p->result && l) {
    bool empty = showsNoRecord(r) && r->row > 0;
    if (empty && !FRrowReachable(l, r->row, 1)) {
      p->result = ENGERR_EOF;
      return 0;
    }
    FRselectRow(&r->obj, 0);
    if (empty) {
      FORMOBJ *above = FRcopyWithRow(&r->obj, int16_t(r->row - 1));
      if (above) FRselectRow(above, 0);
      if ((l->flags2 & TL2_READONLY) || !above || showsNoRecord(above)) p->result = FMERR_FOCUSREFUSED;
    }
    if (!p->result) {
      uint16_t e = FRselectRow(&r->obj, 0);
      if (e && e != ENGERR_EOF) p->result = e;
    }
  }
  if (p->result && prev) FRselectRow(prev, 0);
  return 0;
}

uint32_t FRarrive(void *record, EVENTPACKET *p) {
  FORMRECORD *r = nullptr;
  docAndRecord(record, &r);
  if (!r || !r->link) return 0;
  if (FORMOBJ *container = FRfindRecordContainer(&r->obj)) FDMdeferRedraw(container, FDMDEFER_HORZ, 0);
  if (!(r->recFlags & RECF_PAINTBODY)) repaint(r, false);
  FMnotifyVtupleMoved(r, r->link);
  return 0;
}

uint32_t FRcanDepart(void *record, EVENTPACKET *p) {
  FORMRECORD *r = nullptr;
  FORMMGR *d = docAndRecord(record, &r);
  if (!r || !p) return 0;
  if (p->result) return p->result;
  if (!r->link || p->subKind == JOVMR_ROWMOVE || FMvtupleInChangeNotice(r->link)) return 1;
  if (!FManyLinkState(r->link, RS_LOCKED)) return 0;
  void *target = p->u.moveTarget;
  TABLELINK *tlink = target ? FMGETOBJECTTABLE(target) : nullptr;
  if (target && tlink && tlink != r->link && FMlinkRelation(tlink, r->link) >= 1) {
    p->result = FDMbeforeMove(d, tlink, target, 1);
  } else {
    FORMOBJ *container = FRfindRecordContainer(&r->obj);
    bool outside = !container || !target || !Rs2IsObjectWithin(container, target, 0);
    uint16_t keep = tlink && FMsameVtuple(tlink, r->link) && outside ? 1 : 0;
    p->result = FDMleaveRecord(d, r, r->link, keep, nullptr);
  }
  return p->result;
}

uint32_t FRdepart(void *record, EVENTPACKET *p) {
  FORMRECORD *r = nullptr;
  FORMMGR *d = docAndRecord(record, &r);
  if (!r || !p) return 0;
  if (!p->result && r->link && p->subKind != JOVMR_ROWMOVE && !FMvtupleInChangeNotice(r->link) &&
      FManyLinkState(r->link, RS_LOCKED)) {
    void *target = p->u.moveTarget;
    TABLELINK *tlink = target ? FMGETOBJECTTABLE(target) : nullptr;
    FORMOBJ *container = FRfindRecordContainer(&r->obj);
    bool outside = !container || !target || !Rs2IsObjectWithin(container, target, 0);
    uint16_t keep = tlink && FMsameVtuple(tlink, r->link) && outside ? 1 : 0;
    p->result = FDMleaveRecord(d, r, r->link, keep, nullptr);
  }
  if (showsNoRecord(r) && r->row != 0) repaint(r, true);
  return 0;
}

uint32_t FRactionEvent(void *record, EVENTPACKET *p) {
  FORMRECORD *r = nullptr;
  FORMMGR *d = docAndRecord(record, &r);
  if (!r || !p) return 0;
  if (p->result) return p->result;
  Rs2PassEventUp(record, p);
  if (p->result) return p->result;
  uint16_t code = p->u.action.code;
  if ((code == ACT_POST_RECORD || code == ACT_POST_KEEPLOCK) && r->link &&
      (r->link->flags2 & (TL2_MOVEDAFTER | TL2_MOVEDBEFORE))) {
    void *current = currentObject(d);
    if (current && FRfindRecord(FMobj(current)) == &r->obj && r->link->regionRow != r->row)
      if (FORMOBJ *to = FRobjectInRow(FMobj(current), r->link->regionRow)) JOVMOVETO(d, to, JOVMR_ROWMOVE);
  }
  if (code == ACT_INSERT_RECORD && p->result == 0) setNoRecord(r, false);
  return code;
}

// The class's event routine: the Record's own entries of its event table.
// The built-in hook of the Record runs here too, before the handlers: a
// bound Record makes its row current when the focus arrives in it (leaving
// a locked record elsewhere first; the region then remembers that row as
// the one that shows the current record) and when the focus departs from
// it, so that the cursor ends on the row that holds the focus whatever the
// other objects of the move did meanwhile.
uint32_t FMevent_Record(void *object, EVENTPACKET *p) {
  if (!FRisRecord(object) || !p) return 0;
  FORMRECORD *r = FRrecord(object);
  switch (p->eventId) {
  case JOVEV_ACTION: return FRactionEvent(object, p);
  case JOVEV_CANARRIVE: return FRcanArrive(object, p);
  case JOVEV_ARRIVE:
    // The row the focus arrived in shows the link's current record from now on.
    if (r->link && FRselectRow(&r->obj, 1) == 0) FDMrememberRegionPosition(r->link);
    return FRarrive(object, p);
  case JOVEV_CANDEPART: return FRcanDepart(object, p);
  case JOVEV_DEPART:
    if (r->link) FRselectRow(&r->obj, 0);
    return FRdepart(object, p);
  default: return 0;
  }
}

} // extern "C"
