// The change notices of a running document's links and the record notice
// of the objects that show a link.
//
// The engine's change callbacks never act at once: they mark the link
// (LM_CHANGEDNOTICE, LM_OTHERNOTICE) and post a command to the document
// window, which sends notification 31 or 38; the document answers with
// FDMlinkChangedNotice. A changed table re-reads the link where it stands
// (a record deleted elsewhere gives way to its neighbour) and tells the
// objects through the record notice (ACT_RECORD_NOTICE), whose document
// part (FDMrecordNotice) re-reads the link at its row and brings the other
// links along; the summaries of the link are marked for the next rescan.
// A field being edited keeps its edit: it is refreshed with
// its editing state saved and restored, never re-read over.
//
// Notices are ignored while a record notice runs on the link
// (TL2_NOTICERUNNING); none of these reports errors of its own.
//
// A locked record that vanished during a refresh (FDM_LOCKLOST, posted by
// the end of the snapshot) is cancelled through the cancel action of the
// objects that show the link, the link is re-read with resynchronisation
// and those objects get the notice ACT_NOTE_RESYNCHED. The lock never
// outlives the record: when the action is refused (no edit mode, a method
// that refuses it) the edit is cancelled directly.
#include "datamode_refresh_internal.h"

#include "cvwform.h"
#include "fmclasses.h"
#include "fmdatamode.h"
#include "fmeditor.h"
#include "fmneighbours.h"
#include "fmobject.h"
#include "fmservices.h"
#include "fmsummary.h"
#include "formfield.h"

namespace {

bool isDocument(const void *o) { return o && (Rs2Head(o)->objFlags & OF_DOCUMENT); }

// The active field: the field services' answer, else the active object when it is a Field.
FORMOBJ *activeField(FORMMGR *d) {
  if (FORMOBJ *f = FFfindActiveField(d)) return f;
  void *a = d->activeObject;
  return a && !isDocument(a) && FOisKind(a, CID_FIELD) ? FMobj(a) : nullptr;
}

// The Record object (class 11) the object is or lies in, or null.
void *recordAround(void *o) {
  for (RS2OBJECT *h = o ? Rs2Head(o) : nullptr; h && !(h->objFlags & OF_DOCUMENT); h = h->container)
    if (FOisKind(h, CID_RECORD)) return h;
  return nullptr;
}

TABLELINK *fieldLink(FORMOBJ *f) {
  auto *ff = reinterpret_cast<FORMFIELD *>(f);
  return ff->binding.kind == FR_FIELD ? ff->binding.link : nullptr;
}

// The edit of field f must survive a re-read of link l: f is unbound, or
// bound to l or a link below it that holds a lock.
bool editSurvives(FORMOBJ *f, TABLELINK *l) {
  if (!(f->selFlags & SEL_EDITING)) return false;
  auto *ff = reinterpret_cast<FORMFIELD *>(f);
  if (ff->binding.kind == FR_UNBOUND) return true;
  TABLELINK *own = fieldLink(f);
  if (!own || !(own->state & RS_LOCKED)) return false;
  return own == l || FMlinkRelation(own, l) != 0;
}

// The field is shown anew with its edit kept.
void refreshKeepingEdit(FORMMGR *d, FORMOBJ *f) {
  FDMEXITREFRESH(d->dataModel);
  TABLELINK *own = fieldLink(f);
  FIELDEDITSTATE state{}; // the whole record: FFsaveEditState fills all of it
  bool saved = !(own && own->currentRow < 0) && FFsaveEditState(f, &state, 0);
  FFrefreshValueState(f, 1);
  if (saved) FFrestoreEditState(f, &state);
}

bool atEndReadOnly(TABLELINK *l) {
  TABLELINK *t = FOlinkTop(l);
  return (t->state & RS_EOF) && !(t->state & RS_BOF) && (t->flags2 & TL2_READONLY);
}

} // namespace

extern "C" {

void FDMlinkChangedNotice(FORMMGR *d, TABLELINK *l, uint16_t kind) {
  if (!d || !l || (l->flags2 & TL2_NOTICERUNNING)) return;
  l->mode &= static_cast<uint16_t>(~(kind ? LM_OTHERNOTICE : LM_CHANGEDNOTICE));
  l->cachedCount = l->cachedPos = -1;
  if (kind) {
    l->flags2 |= TL2_NOTICERUNNING;
    FMrecordNotice(nullptr, l, ACT_NOTE_CHANGED);
    l->flags2 &= static_cast<uint16_t>(~TL2_NOTICERUNNING);
  } else {
    // The link is re-read before the model is marked: a snapshot taken
    // first would put a record deleted elsewhere back when it ends.
    FMsetLinkState(l, 0, RS_VALID);
    // What another user changed is in no summary yet: the next pass rescans them.
    FMsumMarkLink(l);
    FMRESYNCHRECORD(l, (l->flags2 & TL2_READONLY) ? 0 : 1);
    FDMmarkLinksForRefresh(d->dataModel);
    FMrereadDetails(l, 0, 0, 0);

    FDMEXITREFRESH(d->dataModel);
  }
  if (FORMOBJ *f = FFfindActiveField(d)) FFrefreshValueState(f, 0);
  FDMstatusLine(d, nullptr);
}

uint16_t FDMrecordNotice(FORMMGR *d, TABLELINK *l) {
  FORMOBJ *f = d && l ? activeField(d) : nullptr;
  if (!f) return 0;
  if (void *record = recordAround(d->activeObject)) return FRresynchRecord(FMobj(record), l);
  if (l->currentRow == -1) l->state |= RS_BOF;
  if (editSurvives(f, l))
    refreshKeepingEdit(d, f);
  else
    FMdocumentMoveRecord(d, nullptr, l, l->currentRow, 0, MV_USUAL);
  if (atEndReadOnly(l)) {
    bool open = l->state & RS_SNAPSHOT;
    if (open) FDMEXITREFRESH(l);
    FDMDOACTION(d, f, ACT_PREV_RECORD);
    if (open) FDMmarkLinksForRefresh(d->dataModel);
  }
  return 0;
}

uint16_t FDMlockLost(FORMMGR *d, TABLELINK *l) {
  if (!d || !l || !(l->mode & LM_REFRESHPENDING)) return 0; // handled already
  void *record = FDMrecordObjectOfLink(l);
  void *target = record ? record : d;
  uint16_t r = 0;
  if (l->state & RS_LOCKED) {
    r = FDMDOACTION(d, target, ACT_CANCEL_RECORD);
    if (l->state & RS_LOCKED) r = FMcancelRecordEdit(d, l, 0);
  }
  l->mode &= static_cast<uint16_t>(~LM_REFRESHPENDING);
  uint16_t e = FDMrereadLink(d, l, 1, 0, 1);
  for (TABLELINK *list : {l->oneToOne, l->oneToMany})
    if (list) FDMrereadLink(d, list, 1, 1, 1);
  if (!r) r = e;
  // The objects told are those the cancel went to, unless the cancel took them.
  if (target != d && !Rs2IsLiveObject(target)) target = FDMrecordObjectOfLink(l);
  FMrecordNotice(target ? target : d, l, ACT_NOTE_RESYNCHED);
  return r;
}

int FDMrereadObjectLink(void *o) {
  NOTIFYPACKET p{};
  p.type = NP_DATAMODEL;
  FOMNOTIFY(o, &p);
  if (auto *l = static_cast<TABLELINK *>(p.answer)) FDMrereadLink(FOdocumentOf(o), l, 1, 0, 0);
  Rs2InvalidateObject(o, 1, 0);
  return 0;
}

} // extern "C"
