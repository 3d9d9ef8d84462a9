// The record moves of the record actions (FDMmoveRecord) and the check a
// record region makes before it moves a link itself (FDMbeforeMove).
//
// FDMmoveRecord leaves the record first: an edited field value is committed
// and a locked record is posted (whichever link of the data model holds the
// lock, so that moving a master never drops a detail's pending edit); a
// refused post ends the move before anything moved. The focus is parked on
// the record container (or the container of the field) for the move, so
// that a field of the old record is left by the focus rules, and returns
// to the field's counterpart afterwards.
//
// Results: 0, FMERR_FOCUSREFUSED (the focus could not be parked; nothing
// moved), the post's refusal, or the move-record slot's result; a focus
// move back that fails after a successful move gives its own result.
#include "datamode_refresh_internal.h"

#include "cvwform.h"
#include "fmclasses.h"
#include "fmdatamode.h"
#include "fmevents.h"
#include "fmneighbours.h"
#include "fmobject.h"
#include "fmrecactions.h"
#include "fmservices.h"

namespace {

bool isDocument(const void *o) { return o && (Rs2Head(o)->objFlags & OF_DOCUMENT); }

// Where the focus waits while the record moves: the record container of
// the field's record region; else the container of the first Field met
// from the field outwards, the first Page, or the topmost object.
void *parkObject(FORMOBJ *field, FORMOBJ *record) {
  if (record)
    if (FORMOBJ *c = FRfindRecordContainer(record)) return c;
  if (!field) return nullptr;
  RS2OBJECT *last = nullptr;
  for (RS2OBJECT *o = Rs2Head(field); o && !(o->objFlags & OF_DOCUMENT); o = o->container) {
    if (FOisKind(o, CID_FIELD)) return o->container;
    if (FOisKind(o, CID_PAGE)) return o;
    last = o;
  }
  return last;
}

// The posted record jumped one position already: a step in that direction
// re-reads the current position instead.
int16_t adjustForPostedMove(const TABLELINK *locked, uint16_t flags, int16_t n) {
  if (!locked || !(flags & MV_RELATIVE)) return n;
  if ((locked->flags2 & TL2_MOVEDBEFORE) && n < 0) return static_cast<int16_t>(n + 1);
  if ((locked->flags2 & TL2_MOVEDAFTER) && n > 0) return static_cast<int16_t>(n - 1);
  return n;
}

void refreshSlot(FORMMGR *d) {
  if (auto refresh = Rs2Slot<RS2_REFRESH>(d->head.cls, SLOT_Form_refresh)) refresh(d);
}

} // namespace

uint16_t DMleaveRecord(FORMMGR *d, void *target, TABLELINK *link, uint16_t keep) {
  // With the form's code attached the record actions' own leave does it.
  if (d->runFlags & RF_CODEATTACHED) return FDMleaveRecord(d, target, link, keep, nullptr);
  FORMOBJ *f = FFfindActiveField(d);
  if (f && (f->selFlags & SEL_EDITING))
    if (uint16_t e = FDMDOACTION(d, f, ACT_COMMIT_FIELD)) return e;
  if (!link) link = FMfindLockedLink(d->dataModel);
  if (!link || !(link->state & RS_LOCKED)) return 0;
  if (keep && !(link->state & RS_CHANGED)) return 0;
  link->flags2 &= static_cast<uint16_t>(~(TL2_MOVEDAFTER | TL2_MOVEDBEFORE));
  // The post action, so that the form's methods see it; a document whose
  // code is not attached takes no events: the record is posted directly.
  if (d->runFlags & RF_CODEATTACHED)
    return FDMDOACTION(d, target ? target : d, keep ? ACT_POST_KEEPLOCK : ACT_POST_RECORD);
  return FMendRecordEdit(d, link, keep ? FE_KEEPEDITING : 0);
}

extern "C" {

TABLELINK *FDMlockedMasterOf(TABLELINK *l) {
  for (TABLELINK *m = l ? l->master : nullptr; m; m = m->master)
    if (m->state & RS_LOCKED) return m;
  return nullptr;
}

void *FDMrecordObjectOfLink(TABLELINK *l) {
  TABLELINK *t = FOlinkTop(l);
  void *region = t ? t->boundRegion : nullptr;
  if (!region) return nullptr;
  if (!FOisKind(region, CID_TABLEFRAME) && !FOisKind(region, CID_MULTIRECORD)) return region;
  for (RS2OBJECT *o = Rs2Head(region)->firstChild; o; o = o->next)
    if (FOisKind(o, CID_RECORD)) {
      FORMOBJ *copy = FRrecordOfCurrentRow(FMobj(o));
      return copy ? static_cast<void *>(copy) : o;
    }
  return region;
}

} // extern "C"

FMAPI uint16_t FDMmoveRecord(FORMMGR *d, void *object, TABLELINK *l, int32_t row, int16_t n, uint16_t flags) {
  if (!d || !l) return FMERR_BADTABLE;
  TABLELINK *locked = FMfindLockedLink(d->dataModel);
  FORMOBJ *field = FFfindActiveField(d);
  if (!field && d->activeObject && !isDocument(d->activeObject)) field = FMobj(d->activeObject);
  FORMOBJ *record = field ? FRfindRecord(field) : nullptr;
  if (uint16_t e = DMleaveRecord(d, nullptr, locked, 0)) return e;
  void *park = parkObject(field, record);
  l = FOlinkTop(l);
  FMGETDC(d);
  uint16_t result = 0;
  if (park) {
    d->runModeFlags |= RMF_MOVINGRECORD;
    if (JOVMOVETO(d, park, JOVMR_ORDINARY) != 0) result = FMERR_FOCUSREFUSED;
  }
  if (!result) {
    flags |= (flags & (MV_FIRST | MV_LAST)) ? uint16_t(MV_KEEPFROMLAST | MV_KEEPROW) : uint16_t(MV_RELATIVE);
    flags |= MV_USUAL;
    n = adjustForPostedMove(locked, flags, n);
    uint16_t saved = l->flags2;
    if (n > 1 && !(l->state & RS_EOF))
      l->flags2 |= TL2_READONLY; // a multi-record step stops on the last record
    result = FMdocumentMoveRecord(d, object ? object : d, l, row, n, flags);
    l->flags2 = static_cast<uint16_t>((l->flags2 & ~TL2_READONLY) | (saved & TL2_READONLY));
    refreshSlot(d);
    if (park && field) {
      if (record)
        if (TABLELINK *rl = FMGETOBJECTTABLE(record))
          if (FORMOBJ *copy = FRobjectInRow(field, rl->regionRow)) field = copy;
      uint16_t back = JOVMOVETO(d, field, JOVMR_ORDINARY);
      if (!result) result = back;
    }
    if (!record) FMnotifyVtupleMoved(object, l);
  }
  FMRELEASEDC(d);
  d->runModeFlags &= static_cast<uint16_t>(~RMF_MOVINGRECORD);
  if (!result) FDMstatusLineThrottled(d, 0); // where the record stands now (or owed to the timer)
  return result;
}

FMAPI uint16_t FDMbeforeMove(FORMMGR *d, TABLELINK *l, void *, uint16_t post) {
  if (!l) return 0;
  TABLELINK *q = FOlinkTop(l);
  if (q->state & RS_LOCKED) return 0;
  if (post)
    if (TABLELINK *a = FDMlockedMasterOf(q)) {
      TABLELINK *bound = a;
      while (bound && !bound->boundRegion) bound = bound->master;
      void *target = bound ? FDMrecordObjectOfLink(bound) : nullptr;
      if (uint16_t e = DMleaveRecord(d, target ? target : d, a, 1)) return e;
    }
  FMdocumentMoveRecord(d, nullptr, q, MV_REGIONROW, 0, MV_SYNC);
  if (q->master && (q->master->state & (RS_BOF | RS_EOF))) return FMERR_NOTHANDLED;
  return 0;
}
