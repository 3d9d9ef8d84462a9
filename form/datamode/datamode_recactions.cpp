// The record editing actions of a running form: lock, post, post keeping
// the lock, cancel and the toggle between lock and post, and the step every
// move and post makes first (FDMleaveRecord: the value being edited is
// committed, then the record it belongs to is posted). Posts and cancels
// tell the summary registry.
//
// The link an action works on is the one its target shows (notification
// NP_DATAMODEL), else the data model. A post or cancel raised by a key or a
// menu command, or aimed at the document, works on the first locked link
// of the data model and answers FMERR_NOTLOCKED when none is locked; aimed
// at a field whose record is not locked it does nothing. The edit-mode
// check (FMERR_PRESSF9) is the action handler's. Status texts are shown
// only on success; every refusal is the action's result, and a refused
// post keeps the record locked with its changes.
#include "cvwform.h"
#include "datamode_recactions_internal.h"
#include "fmdatamode.h"
#include "fmeditor.h"
#include "fmneighbours.h"
#include "fmsummary.h"
#include "fmobject.h"
#include "fmwindow.h"

#include <cstdint>

using namespace dmrec;

namespace {

// The target of a post or cancel: the document when the action came from
// the key map or the menu table.
void *postTarget(FORMMGR *d, void *t, const EVENTPACKET *p) {
  return p && (p->flags & (EPF_FROMKEYMAP | EPF_FROMMENUTABLE)) ? d : t;
}

// The link a post or cancel works on: the first locked link for the
// document, else the top of the tuple the target shows.
TABLELINK *postLink(FORMMGR *d, void *t) {
  if (t == d) return FMfindLockedLink(d->dataModel);
  TABLELINK *l = FDMlinkOfObject(d, t, nullptr);
  return FOlinkTop(l ? l : d->dataModel);
}

// The link the action's target shows, else the data model.
TABLELINK *targetLink(FORMMGR *d, void *t) {
  TABLELINK *l = t == d ? nullptr : FDMlinkOfObject(d, t, nullptr);
  return l ? l : d->dataModel;
}

uint16_t lock(FORMMGR *d, void *t) {
  TABLELINK *l = targetLink(d, t);
  if (!l) return FMERR_BADTABLE;
  if (uint16_t e = FMCANMODIFYTABLE(l)) return e;
  TABLELINK *top = FOlinkTop(l);
  FORMOBJ *f = activeField(d);
  FIELDEDITSTATE state{};
  bool saved = f && relatedTo(f, top) && FFsaveEditState(f, &state, 0);
  // The tuple and its masters stand on the rows their regions show first;
  // where that move cannot be made, the lock takes the record shown.
  moveRecord(d, t, top, kMoveSyncAll);
  uint16_t e = FMlockRecordTree(d, top);
  if (!e) status(d, IDS_LOCKED);
  if (saved) {
    const FORMFIELD *ff = FFfield(f);
    if (FMisBlobField(ff->binding.link, ff->binding.field)) Rs2InvalidateObject(f, 0, 0);
    FFrestoreEditState(f, &state);
  }
  FMUPDATEMODEWINDOW(d);
  return e;
}

uint16_t post(FORMMGR *d, void *t, const EVENTPACKET *p, bool keep) {
  if (!keep) t = postTarget(d, t, p);
  TABLELINK *l = postLink(d, t);
  if (!l) return FMERR_NOTLOCKED;
  if (!(l->state & RS_LOCKED)) return 0;
  uint16_t flags = t == d ? FDMPOST_DOCUMENT : FDMPOST_FIELD;
  if (keep) flags |= FDMPOST_KEEPLOCK;
  uint16_t e = FDMpostRecord(d, l, flags);
  if (!e) status(d, keep ? IDS_POSTKEEPLOCK : IDS_POSTED);
  FMUPDATEMODEWINDOW(d);
  return e;
}

uint16_t cancel(FORMMGR *d, void *t, const EVENTPACKET *p) {
  t = postTarget(d, t, p);
  TABLELINK *l = postLink(d, t);
  if (!l) return FMERR_NOTLOCKED;
  uint16_t e = FMcancelRecordEdit(d, l, t == d ? FDMCANCEL_DOCUMENT : FDMCANCEL_FIELD);
  if (!e) {
    FMsumRecordCancelled(l);
    status(d, IDS_CANCELLED);
    FORMOBJ *f = activeField(d);
    if (f && relatedTo(f, l)) FDMDOACTION(d, f, ACT_UNDO_FIELD);
    moveRecord(d, t, l, kMoveReread);
  }
  FMUPDATEMODEWINDOW(d);
  return e;
}

uint16_t toggleLock(FORMMGR *d, void *t, const EVENTPACKET *p) {
  if (!targetLink(d, t)) return FMERR_BADTABLE;
  bool locked = t == d ? FDMANYLOCKED(d) : FDMRECORDLOCKED(d);
  uint16_t flags = p ? uint16_t(p->flags & (EPF_FROMKEYMAP | EPF_FROMMENUTABLE)) : 0;
  return FDMdoActionFlags(d, t, locked ? ACT_POST_RECORD : ACT_LOCK_RECORD, flags);
}

uint16_t toggleDelete(FORMMGR *d, void *t) {
  TABLELINK *l = targetLink(d, t);
  if (!l) return FMERR_BADTABLE;
  return FDMDOACTION(d, t, FMRECDELETED(l) ? ACT_UNDELETE_RECORD : ACT_DELETE_RECORD);
}

uint16_t showDeleted(FORMMGR *d, uint16_t action) {
  if (action == ACT_TOGGLE_SHOWDELETED)
    return FDMDOACTION(d, d, d->docFlags & DF_SHOWDELETED ? ACT_SHOWDELETED_OFF : ACT_SHOWDELETED_ON);
  return FDMshowDeleted(d, action == ACT_SHOWDELETED_ON);
}

} // namespace

uint16_t FDMleaveRecord(FORMMGR *d, void *t, TABLELINK *l, uint16_t keep, uint16_t *posted) {
  if (posted) *posted = 0;
  if (!d) return 0;
  FORMOBJ *f = activeField(d);
  void *record = l ? FDMrecordObjectOfLink(l) : nullptr;
  bool belongs = f && l && (relatedTo(f, l) || (record && Rs2IsObjectWithin(record, f, 0)));
  if (belongs && (f->selFlags & SEL_EDITING))
    if (uint16_t e = FDMDOACTION(d, f, ACT_COMMIT_FIELD)) return e;
  if (!l) l = FMfindLockedLink(d->dataModel);
  if (!l || !(l->state & RS_LOCKED) || (keep && !(l->state & RS_CHANGED))) return 0;
  l->flags2 &= uint16_t(~(TL2_MOVEDAFTER | TL2_MOVEDBEFORE));
  uint16_t e = FDMDOACTION(d, t ? t : d, keep ? ACT_POST_KEEPLOCK : ACT_POST_RECORD);
  if (!e && posted) *posted = 1;
  return e;
}

uint16_t FDMleaveRecordOf(FORMMGR *d, TABLELINK *l, uint16_t keep, uint16_t *posted) {
  void *record = l ? FDMrecordObjectOfLink(l) : nullptr;
  return FDMleaveRecord(d, record ? record : d, l, keep, posted);
}

uint16_t FDMpostRecord(FORMMGR *d, TABLELINK *l, uint16_t flags) {
  if (!d || !l) return FMERR_BADTABLE;
  FORMOBJ *f = activeField(d);
  bool committed = false;
  if (f && (f->selFlags & SEL_HASEDITOR) && relatedTo(f, l)) {
    if (uint16_t e = FDMDOACTION(d, f, ACT_COMMIT_FIELD)) return e;
    committed = true;
  }
  if (FDMlinkInRegion(l)) return FRpostRecord(l, flags);
  bool inserted = l->state & RS_INSERTING;
  if (uint16_t e = FMendRecordEdit(d, l, flags)) return e;
  FMsumRecordPosted(l, inserted);
  // The post stands: a re-read that fails afterwards is not the post's error.
  moveRecord(d, committed ? static_cast<void *>(f) : d, l, kMoveReread);
  return FMnotifyVtupleMoved(committed ? f : nullptr, l);
}

int FDMrecordEditAction(FORMMGR *d, void *t, EVENTPACKET *p, uint16_t action, uint16_t *result) {
  if (!d || !result) return 0;
  if (!t) t = d;
  switch (action) {
  case ACT_LOCK_RECORD: *result = lock(d, t); return 1;
  case ACT_POST_RECORD: *result = post(d, t, p, false); return 1;
  case ACT_POST_KEEPLOCK: *result = post(d, t, p, true); return 1;
  case ACT_CANCEL_RECORD: *result = cancel(d, t, p); return 1;
  case ACT_TOGGLE_LOCK: *result = toggleLock(d, t, p); return 1;
  case ACT_INSERT_RECORD: *result = FDMinsertRecord(d, t, targetLink(d, t)); return 1;
  case ACT_DELETE_RECORD: *result = FDMdeleteRecord(d, t, targetLink(d, t)); return 1;
  case ACT_UNDELETE_RECORD: *result = FDMundeleteRecord(d, t, targetLink(d, t)); return 1;
  case ACT_TOGGLE_DELETE: *result = toggleDelete(d, t); return 1;
  case ACT_SHOWDELETED_ON:
  case ACT_SHOWDELETED_OFF:
  case ACT_TOGGLE_SHOWDELETED: *result = showDeleted(d, action); return 1;
  default: return 0;
  }
}
