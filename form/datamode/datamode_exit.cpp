// Leaving data mode (FDMEXITDATAMODE): the focus leaves every object, the
// edited record is posted (edit mode is left), the close event runs, the
// timer stops, the tables close and the code is detached. The document
// class stays the run class: switching to design mode is the caller's part.
//
// Leaving is refused, and the document stays in data mode with its record
// locked and intact, when an object refuses to lose the focus or the record
// cannot be posted and the user does not agree to discard it (string 396,
// Yes/No with No as the default button, so that a question nobody answers
// keeps the record). With force nothing is asked: a record that cannot be
// posted is cancelled.
#include "cvwform.h"
#include "fmdatamode.h"
#include "fmdesign.h"
#include "fmevents.h"
#include "fmrecord.h"
#include "fmservices.h"
#include "fmsummary.h"
#include "fmwindow.h"
#include "tablelink.h"
#include "fmhooks.h"

#include <exe_lang.h>
#include <srv.h>

namespace {

HWND hwnd(uintptr_t w) { return reinterpret_cast<HWND>(w); }

// The user's answer to discarding what cannot be posted: true for Yes.
bool userDiscards(FORMMGR *d) {
  char text[160] = "";
  FMloadString(IDS_DISCARDCHANGES, text, sizeof text - 1);
  return MessageBox(hwnd(d->window), text, nullptr, MB_YESNO | MB_DEFBUTTON2) == IDYES;
}

uint16_t refuse(FORMMGR *d) {
  FMRELEASEDC(d);
  if (d->windowState & WSF_MODAL) FDMenableDesktopWindows(d, 0);
  return 0;
}

} // namespace

FMAPI uint16_t FDMEXITDATAMODE(FORMMGR *d, uint16_t force) {
  if (auto hook = fmhook::FDMEXITDATAMODE) return hook(d, force);
  if (!d) return 1;
  FMGETDC(d);
  JOVEXITMODAL(d);
  if (d->docFlags & DF_DESIGNMODE) {
    FMRELEASEDC(d);
    return 1;
  }
  if (d->runModeFlags & RMF_FORCED) force = 1;
  // Forced, the objects are not asked: their answer would not count, and a
  // method that refuses would show its message once more.
  if (!force && JOVcanLeaveAll(d)) {
    if (!userDiscards(d)) return refuse(d);
    force = 1;
  }
  if (d->runFlags & RF_EDITMODE) {
    if (FDMleaveEditMode(d, force) && !force) {
      // The record could not be posted: discard it only when the user says so.
      if (!userDiscards(d)) return refuse(d);
      force = 1;
      FDMleaveEditMode(d, force);
    }
  }
  if (d->runModeFlags & RMF_EVENTSLIVE) {
    FDMmouseLeft(d);
    void *from = d->activeObject ? d->activeObject : d;
    JOVDEPART(from, nullptr, d, JOVMR_LEAVEALL);
    JOVCLOSEALL(d);
    d->runModeFlags &= uint16_t(~(RMF_EVENTSLIVE | RMF_TABLESOPENED));
  }
  if (d->window) KillTimer(hwnd(d->window), FDM_TIMERID);
  if (d->runFlags & RF_LANGEVENTS) {
    NOTIFYPACKET p{};
    p.type = FDMNP_CLOSING;
    FMNOTIFY(d, &p);
  }
  d->objectFlags |= DOF_PAINTOFF;
  FMRELEASEDC(d);
  d->activeObject = nullptr;
  d->scrollingObject = d->deferredObject = d->mouseObject = nullptr;
  d->leftDownObject = d->rightDownObject = nullptr;
  FMsumFreeTree(d->dataModel);
  FMCLOSEALLTABLES(d);
  if (d->dataModel) d->dataModel->flags3 &= uint16_t(~0x0001);
  if (d->runFlags & RF_CODEATTACHED) ExeDetachDocument(d);
  d->runFlags &= uint16_t(~RF_LEAVE_CLEAR);
  d->docFlags |= DF_DESIGNMODE;
  d->runModeFlags &= uint16_t(~RMF_LEAVE_CLEAR);
  if (d->window && GetFocus() == hwnd(d->window)) FDMclearStatus(d);
  FDMenableDesktopWindows(d, 1);
  FOBSELECTALL(d, 0, 0);
  return 1;
}
