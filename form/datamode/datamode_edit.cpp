// Edit mode of a running document (F9, actions 3078 and 3079). Outside it
// the links are marked read-only and no value can be put; entering it marks
// the writable links editable, leaving it commits the field being edited and
// posts the locked record. A post that fails without force keeps the
// document in edit mode with its record locked and intact: the caller
// (leaving data mode, the edit-off action) gets the error and refuses.
// With force a record that cannot be posted is cancelled.
#include "cvwform.h"
#include "fmdatamode.h"
#include "fmrecord.h"
#include "fmservices.h"
#include "tablelink.h"

#include <eng.h>

namespace {

HWND hwnd(uintptr_t w) { return reinterpret_cast<HWND>(w); }

bool writable(TABLELINK *l) {
  for (; l; l = l->next) {
    if (FMCANMODIFYTABLE(l) != FMERR_TABLEREADONLY) return true;
    if (writable(l->oneToOne) || writable(l->oneToMany)) return true;
  }
  return false;
}

// Edit marks of every link: in edit mode TL2_MAYEDIT, outside TL2_READONLY;
// a read-only table keeps TL2_READONLY.
void markEditing(TABLELINK *l, bool on) {
  for (; l; l = l->next) {
    bool readOnly = FMCANMODIFYTABLE(l) == FMERR_TABLEREADONLY;
    if (on && !readOnly)
      l->flags2 = uint16_t((l->flags2 | TL2_MAYEDIT) & ~TL2_READONLY);
    else if (!on)
      l->flags2 = uint16_t((l->flags2 | TL2_READONLY) & ~TL2_MAYEDIT);
    markEditing(l->oneToOne, on);
    markEditing(l->oneToMany, on);
  }
}

void endEngineEdits(TABLELINK *l) {
  for (; l; l = l->next) {
    if (l->cursor && !(l->linkFlags & TL_QUERY)) EngCursorOp65(l->cursor, 0);
    endEngineEdits(l->oneToOne);
    endEngineEdits(l->oneToMany);
  }
}

bool hasFocus(const FORMMGR *d) { return d->window && GetFocus() == hwnd(d->window); }

uint16_t notLockedIsDone(uint16_t e) { return e == FMERR_NOTLOCKED ? 0 : e; }

// Posts the locked record of the data model: the active object's tuple
// first, then whatever link still holds a lock.
uint16_t postLocked(FORMMGR *d) {
  uint16_t e = 0;
  for (int guard = 0; guard < 8 && !e; ++guard) {
    TABLELINK *locked = FMfindLockedLink(d->dataModel);
    if (!locked) break;
    e = notLockedIsDone(FMendRecordEdit(d, locked, 0));
  }
  return e;
}

} // namespace

uint16_t FDMenterEditMode(FORMMGR *d) {
  if (d->runFlags & RF_EDITMODE) {
    FMUPDATEMODEWINDOW(d);
    return 0;
  }
  if (d->dataModel && !writable(d->dataModel)) {
    FMERROR(d, nullptr, FMERR_TABLEREADONLY, 0);
    return FMERR_TABLEREADONLY;
  }
  if (d->dataModel) FDMrereadLink(d, d->dataModel, 0, 1, 0);
  d->runFlags |= RF_EDITMODE;
  markEditing(d->dataModel, true);
  FMSETTITLE(d, nullptr);
  FMCALLSTATUSID(d, d, IDS_EDITMODEHINT);
  FMUPDATEMODEWINDOW(d);
  return 0;
}

uint16_t FDMleaveEditMode(FORMMGR *d, uint16_t force) {
  if (!(d->runFlags & RF_EDITMODE)) {
    FMUPDATEMODEWINDOW(d);
    return 0;
  }
  FMGETDC(d);
  uint16_t e = 0;
  void *active = d->activeObject;
  if (active && active != d && (FMobj(active)->selFlags & SEL_EDITING)) {
    e = FDMDOACTION(d, active, ACT_COMMIT_FIELD);
    if (e && !force) {
      FMRELEASEDC(d);
      return e;
    }
  }
  if (!e) e = postLocked(d);
  if (force && FMfindLockedLink(d->dataModel)) {
    FDMDOACTION(d, d, ACT_CANCEL_RECORD);
    if (TABLELINK *still = FMfindLockedLink(d->dataModel))
      FMcancelRecordEdit(d, still, FE_ONETOONE | FE_DETAILS);
  }
  if (force || !e) {
    endEngineEdits(d->dataModel);
    d->runFlags &= uint16_t(~RF_EDITMODE);
    markEditing(d->dataModel, false);
  }
  FMRELEASEDC(d);
  FMSETTITLE(d, nullptr);
  if (hasFocus(d)) {
    FDMclearStatus(d);
    FMUPDATEMODEWINDOW(d);
  }
  return e;
}
