// Inserting, deleting and undeleting records of a running form, and
// showing or hiding the deleted records of tables whose records carry a
// deleted flag (soft deletion, dBASE).
//
// An insert or delete works on the first link from the target's link up
// through its one-to-one masters whose table may be changed. The record
// being left is posted first; an insert already running on the link
// answers FMERR_INSERTRUNNING (a field's method that inserts again from
// its own insert cannot loop), a one-to-one detail of a native table that
// already has its record answers FMERR_NOINSERTHERE. A delete on the empty
// row after the last record moves to the last record instead (and says that
// nothing was deleted); a new record
// not yet posted is removed by cancelling it. After an insert or delete the
// document is told (FDMNP_INSERTED, FDMNP_DELETED) and refreshed, and a
// deleted record leaves the summaries that counted it. The
// document's device context is held for the length of each and released
// on every path.
#include "cvwform.h"
#include "datamode_recactions_internal.h"
#include "fmdatamode.h"
#include "fmneighbours.h"
#include "fmsummary.h"
#include "fmobject.h"
#include "fmwindow.h"

#include <engbind.h>

#include <vector>

using namespace dmrec;

namespace {

bool softDeletes(const TABLELINK *l) { return l->props.softDeletes && l->props.deletedOn; }

// The value pending in the active field when it is the target or lies in
// it: committed for a soft delete (the record stays), else undone.
uint16_t settleField(FORMMGR *d, void *t, bool soft) {
  FORMOBJ *f = activeField(d);
  if (!f || !t || !(f == t || Rs2IsObjectWithin(t, f, 0))) return 0;
  return FDMDOACTION(d, f, soft ? ACT_COMMIT_FIELD : ACT_UNDO_FIELD);
}

// The prior record, when the link stands after its last one.
uint16_t stepBack(FORMMGR *d, void *t) { return FDMDOACTION(d, t, ACT_PREV_RECORD); }

uint16_t insertOn(FORMMGR *d, void *t, TABLELINK *p) {
  if (uint16_t e = FMCANMODIFYTABLE(p)) return e;
  if (p->flags2 & TL2_INSERTING) return FMERR_INSERTRUNNING;
  if (uint16_t e = FDMleaveRecordOf(d, p, 0, nullptr)) return e;
  if ((p->state & RS_VALID) && p->master && (p->linkFlags & TL_ONETOONE) && FMisNativeTable(p))
    return FMERR_NOINSERTHERE;
  bool region = FDMlinkInRegion(p);
  p->flags2 |= TL2_INSERTING;
  uint16_t e = region ? FRinsertRecord(p) : FMINSERTRECORD(d, p);
  p->flags2 &= uint16_t(~TL2_INSERTING);
  if (e) return e;
  notifyRows(d, FDMNP_INSERTED, p, t);
  if (!region) e = FMnotifyVtupleMoved(t == d ? nullptr : t, p);
  refresh(d);
  return e;
}

uint16_t deleteOn(FORMMGR *d, void *t, TABLELINK *p) {
  if (uint16_t e = FMCANMODIFYTABLE(p)) return e;
  p->mode &= uint16_t(~LM_REFRESHPENDING);
  if ((p->state & RS_EOF) && !(p->linkFlags & TL_ONETOONE)) return stepBack(d, t);
  bool soft = softDeletes(p);
  if (uint16_t e = settleField(d, t, soft)) return e;
  bool inserting = p->state & RS_INSERTING;
  if (uint16_t e = FDMreleaseRecordForDelete(d, t, p)) return e;
  bool region = FDMlinkInRegion(p);
  uint16_t e = 0;
  if (!inserting || soft) {
    // The record as it was, for the summaries that counted it.
    const auto *record = static_cast<const uint8_t *>(p->record);
    std::vector<uint8_t> image(record, record ? record + p->props.recordSize : record);
    e = region ? FRdeleteRecord(p) : FMDELETERECORD(p, (p->state & RS_LOCKED) ? 0 : 1);
    if (!e) FMsumRecordDeleted(p, image.empty() ? nullptr : image.data());
  } else {
    FMsumRecordCancelled(p);
  }
  if (!e && !soft) {
    notifyRows(d, FDMNP_DELETED, p, t);
    refresh(d);
  }
  TABLELINK *top = FOlinkTop(p);
  if ((top->state & RS_EOF) && (!e || e == ENGERR_EOF)) {
    uint16_t back = stepBack(d, t);
    if (e == ENGERR_EOF) e = back;
  }
  if ((inserting || !region) && !e) e = FMnotifyVtupleMoved(t == d ? nullptr : t, p);
  return e;
}

} // namespace

uint16_t FDMinsertRecord(FORMMGR *d, void *t, TABLELINK *l) {
  if (!d || !l) return FMERR_BADTABLE;
  HeldDC dc(d);
  uint16_t e = insertOn(d, t, FDMmodifiableLinkOf(l));
  if (!e) status(d, IDS_INSERTED);
  return e;
}

uint16_t FDMdeleteRecord(FORMMGR *d, void *t, TABLELINK *l) {
  if (!d || !l) return FMERR_BADTABLE;
  uint16_t e;
  TABLELINK *p = FDMmodifiableLinkOf(l);
  // On the empty row after the last record the delete only steps back:
  // nothing was deleted, and the status says so.
  bool nothing = p && (p->state & RS_EOF) && !(p->linkFlags & TL_ONETOONE);
  {
    HeldDC dc(d);
    e = deleteOn(d, t, p);
  }
  if (!e && !(l->mode & LM_SERVER)) status(d, nothing ? IDS_NOTHINGDELETED : IDS_RECORDDELETED);
  FMUPDATEMODEWINDOW(d);
  return e;
}

uint16_t FDMreleaseRecordForDelete(FORMMGR *d, void *t, TABLELINK *l) {
  if (!l) return FMERR_BADTABLE;
  if (!editMode(d)) return FMERR_PRESSF9;
  if (!(l->state & RS_LOCKED)) return 0;
  if (softDeletes(l) && (l->state & RS_CHANGED))
    if (uint16_t e = FDMleaveRecord(d, t, l, 1, nullptr)) return e;
  return FMcancelRecordEdit(d, l, FDMCANCEL_FORDELETE);
}

uint16_t FDMundeleteRecord(FORMMGR *d, void *t, TABLELINK *l) {
  if (!l) return FMERR_BADTABLE;
  if (!editMode(d)) return FMERR_PRESSF9;
  if (!FMRECDELETED(l)) return FMERR_CANNOTUNDELETE;
  HeldDC dc(d);
  uint16_t e = FDMreleaseRecordForDelete(d, t, l);
  if (!e) e = FMUNDELETERECORD(l);
  if (!e) status(d, IDS_UNDELETED);
  return e;
}

uint16_t FDMshowDeleted(FORMMGR *d, uint16_t on) {
  if (!d) return 0;
  if (bool(d->docFlags & DF_SHOWDELETED) == bool(on)) return 0;
  if (uint16_t e = FDMleaveRecordOf(d, d->dataModel, 0, nullptr)) return e;
  FMshowDeletedRecords(d->dataModel, on);
  if (on)
    d->docFlags |= DF_SHOWDELETED;
  else
    d->docFlags &= uint16_t(~DF_SHOWDELETED);
  if (d->dataModel) FDMrereadLink(d, d->dataModel, 0, 1, 1);
  refresh(d);
  status(d, on ? IDS_SHOWDELETED : IDS_HIDEDELETED);
  return 0;
}

void FMshowDeletedRecords(TABLELINK *l, uint16_t on) {
  for (; l; l = l->next) {
    if (l->props.softDeletes && l->cursor &&
        EngSetProperty(l->cursor, ENG_PROP_SOFTDELETEON, on ? 1 : 0) == 0)
      l->props.deletedOn = on ? 1 : 0;
    if (on)
      l->linkFlags |= TL_SHOWDELETED;
    else
      l->linkFlags &= uint16_t(~TL_SHOWDELETED);
    if (FORMMGR *d = l->document) {
      if (on)
        d->docFlags |= DF_SHOWDELETED;
      else
        d->docFlags &= uint16_t(~DF_SHOWDELETED);
    }
    FMshowDeletedRecords(l->oneToOne, on);
    FMshowDeletedRecords(l->oneToMany, on);
  }
}
