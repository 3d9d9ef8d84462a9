// Entering data mode (FDMDATAMODE), the data-mode timer and the small
// services both directions share.
//
// Entry compiles the document's method texts with the language executor and
// attaches the program, switches the document to its run class (FormData,
// Script or Library), numbers its links, delivers the open event (whose
// built-in part opens the tables and shows the first record), starts the
// 1000 ms timer of forms and gives the first object the focus. Entry is all
// or nothing: any failure (a compile error, a refused open event, tables
// that cannot be opened, a user cancel) closes the tables again, detaches
// the code, switches a switched class back and leaves the document in
// design mode; the error is posted to its error context with severity 1
// (a compile error with its object, event, line and column).
#include "cvwform.h"
#include "datamode_internal.h"
#include "fmclasses.h"
#include "fmdatamode.h"
#include "fmdesign.h"
#include "fmevents.h"
#include "fmneighbours.h"
#include "fmpages.h"
#include "fmrecord.h"
#include "fmservices.h"
#include "fmwindow.h"
#include "tablelink.h"

#include <exe_lang.h>
#include <srv.h>

#include <cstdio>
#include <string>

namespace {

HWND hwnd(uintptr_t w) { return reinterpret_cast<HWND>(w); }

bool isForm(const FORMMGR *d) { return d->designType != DT_SCRIPT && d->designType != DT_LIBRARY; }

OBJCLASS *runClassOf(const FORMMGR *d) {
  if (d->designType == DT_SCRIPT) return &ScriptClass;
  if (d->designType == DT_LIBRARY) return &LibraryClass;
  return &FormDataClass;
}

OBJCLASS *designClassOf(const FORMMGR *d) {
  if (d->designType == DT_SCRIPT) return &ScriptClass;
  if (d->designType == DT_LIBRARY) return &LibraryClass;
  return &FormClass;
}

void timerProc(HWND w, UINT, UINT, DWORD) {
  if (FORMMGR *d = FMdocumentOfWindow(reinterpret_cast<uintptr_t>(w))) FDMtimerTick(d);
}

void notify(FORMMGR *d, uint8_t type) {
  NOTIFYPACKET p{};
  p.type = type;
  FMNOTIFY(d, &p);
}

// Resets what a run leaves behind in the document record (entry masks).
void resetRunState(FORMMGR *d) {
  d->activeObject = nullptr;
  d->leftDownObject = d->rightDownObject = d->mouseObject = nullptr;
  d->deferredObject = d->scrollingObject = nullptr;
  d->objectFlags |= DOF_PAINTOFF;
  d->runFlags = uint16_t((d->runFlags & ~RF_ENTRY_CLEAR) | RF_ENTERED);
  d->runModeFlags = uint16_t((d->runModeFlags & ~RMF_ENTRY_CLEAR) | RMF_ENTRY_SET);
  d->captureFlags |= CF_DATAMODE;
  d->dataModeFlags &= uint16_t(~DMF_ENTRY_CLEAR);
  d->mouseBusy &= uint16_t(~MB_ENTRY_CLEAR);
  FMsetLinkFlagsTree(d->dataModel, TL2_READONLY, TL2_ENTRY_CLEAR);
  d->docFlags &= uint16_t(~DF_DESIGNMODE);
  FMFORMATSTATUSLINE(d);
  FDMclearStatus(d);
  FDMresetRowWindows(d->dataModel);
  if (d->docFlags & DF_DELIVERED) d->docFlags2 &= uint16_t(~DF2_NEEDSCOMPILE);
}

// The compile error as the user sees it: the library's text, then where.
void postCompileError(FORMMGR *d, const EXEERROR &err) {
  char where[EXE_ERRTEXT_MAX + 128] = "";
  ExeFormatError(&err, where, sizeof where);
  char text[160] = "";
  SrvErrorText(FMERR_FORMCOMPILE, text, sizeof text);
  std::string full = std::string(text) + "\n" + where;
  SrvErrorPostText(d->sessionRecord, FMERR_FORMCOMPILE, 1, full.c_str());
  d->dataModeFlags |= DMF_ERRORPOSTED;
}

// The tables show their first records (an empty table shows none).
void showFirstRecords(FORMMGR *d) {
  for (TABLELINK *l = d->dataModel; l; l = l->next)
    if (l->cursor && (!(l->state & RS_VALID) || (l->state & (RS_BOF | RS_ATSTART))))
      FMdocumentMoveRecord(d, nullptr, l, -1, 0, MV_FIRST);
}

struct Entry {
  FORMMGR *d;
  bool classSwitched = false;
  bool dcHeld = false;

  void takeDC() {
    if (!dcHeld) FMGETDC(d);
    dcHeld = true;
  }
  void releaseDC() {
    if (dcHeld) FMRELEASEDC(d);
    dcHeld = false;
  }

  // Ending entry with an error: nothing of the run stays.
  uint16_t fail(uint16_t e, bool posted = false) {
    releaseDC();
    FMCLOSEALLTABLES(d);
    if (!posted) FMpostError(d, e, 1);
    if (d->runFlags & RF_CODEATTACHED) {
      ExeDetachDocument(d);
      d->runFlags &= uint16_t(~RF_CODEATTACHED);
    }
    d->runFlags &= uint16_t(~(RF_ENTERED | uint16_t(RF_LANGEVENTS)));
    d->runModeFlags &= uint16_t(~(RMF_EVENTSLIVE | RMF_TABLESOPENED | RMF_FIRSTFOCUS | RMF_OPENING));
    d->activeObject = nullptr;
    d->docFlags |= DF_DESIGNMODE;
    if (classSwitched) FMsetDocumentClass(d, designClassOf(d));
    d->objectFlags &= uint16_t(~DOF_PAINTOFF);
    FMerrorFrameEnd(d);
    return e;
  }

  // Compiles the method texts and attaches the program (steps 3-6).
  uint16_t attachCode() {
    FMCLOSEALLTABLES(d);
    if (d->runFlags & RF_RUNCOMMAND)
      if (uint16_t e = FMOPENALLTABLES(d)) return fail(e);
    FDMinstallLanguageCalls();
    EXEPROGRAM *program = nullptr;
    EXEERROR err{};
    if (ExeCompileCode(d, &program, &err)) {
      postCompileError(d, err);
      return fail(FMERR_FORMCOMPILE, true);
    }
    FMCLOSEALLTABLES(d);
    if (ExeAttachDocument(d, program)) {
      ExeFreeCompiledCode(program);
      return fail(FMERR_FORMCOMPILE);
    }
    d->docFlags2 &= uint16_t(~DF2_NEEDSCOMPILE);
    d->runFlags |= RF_CODEATTACHED;
    return 0;
  }

  // The first focus: the next field from nothing, else a page, else the
  // document itself (step 15).
  void firstFocus() {
    if (d->activeObject && d->activeObject != d) return;
    FDMmoveByAction(d, ACT_NEXT_FIELD, nullptr);
    if (d->activeObject && d->activeObject != d) return;
    for (RS2OBJECT *o = d->head.firstChild; o; o = o->next)
      if (FMisPage(o) && JOVMOVETO(d, o, JOVMR_FIRSTFOCUS) == 0) return;
    JOVMOVETO(d, d, JOVMR_FIRSTFOCUS);
  }
};

} // namespace

FMAPI uint16_t FDMDATAMODE(FORMMGR *d) {
  if (!d) return SRVERR_FAILED;
  bool script = d->designType == DT_SCRIPT;
  uint16_t runAtEntry = d->runFlags;
  Entry entry{d};
  FMCLEARUNDOSTACK(d);
  SrvErrorReset(d->sessionRecord);
  FMerrorFrameBegin(d);
  entry.takeDC();
  resetRunState(d);
  if (uint16_t e = entry.attachCode()) return e;

  if (uint16_t e = FMsetDocumentClass(d, runClassOf(d))) return entry.fail(e);
  entry.classSwitched = true;
  FMNUMBERTABLELINKS(d->dataModel, d, 0);
  notify(d, NP_MODELRENUMBERED);
  FMsendToFrame(d, FRM_DESIGN, 1, reinterpret_cast<intptr_t>(d->fileName));
  if (isForm(d)) FMSETTITLE(d, nullptr);

  // The tables open for data (records, layers) while the open event runs
  // (RMF_OPENING) and once FDMopenData opened them (RMF_TABLESOPENED).
  d->runModeFlags |= RMF_OPENING;
  uint16_t e = JOVOPENALL(d);
  d->runModeFlags &= uint16_t(~RMF_OPENING);
  if (e) return entry.fail(e);
  if ((d->windowState & WSF_DISPLAYDESTROYED) || (d->docFlags2 & DF2_LOADCANCELLED))
    return entry.fail(FMERR_CANCELLED);
  if (!(d->runFlags & RF_LANGEVENTS))
    if (uint16_t open = FDMopenData(d)) return entry.fail(open);

  d->runModeFlags |= RMF_EVENTSLIVE;
  if (isForm(d) && d->window) SetTimer(hwnd(d->window), FDM_TIMERID, FDM_TIMERMS, timerProc);
  entry.releaseDC();
  FMerrorFrameEnd(d);

  if (script) {
    if (d->runFlags & RF_NORUNSCRIPT) return 0;
    uintptr_t window = d->window;
    FMRUNSCRIPT(d);
    FDMEXITDATAMODE(d, 1);
    JOVDESTROYDISPLAY(window, 0);
    return 0;
  }

  d->objectFlags &= uint16_t(~DOF_PAINTOFF);
  if (auto extent = Rs2Slot<RS2_SETEXTENT>(d->head.cls, SLOT_Form_setExtent)) extent(d, nullptr, nullptr, 1);
  if (auto refresh = Rs2Slot<RS2_REFRESH>(d->head.cls, SLOT_Form_refresh)) refresh(d);
  entry.takeDC();
  showFirstRecords(d);
  entry.firstFocus();
  d->runModeFlags &= uint16_t(~RMF_FIRSTFOCUS);
  d->runFlags &= uint16_t(~RF_NOMODALWAIT);
  entry.releaseDC();

  bool ownDialog = d->objectFlags & DOF_DIALOGWINDOW;
  bool focus = d->window && GetFocus() == hwnd(d->window);
  if (!ownDialog && !(d->objectFlags & DOF_HIDDEN) &&
      (focus || (d->runFlags & RF_RUNCOMMAND) || (d->runModeFlags & RMF_DATAWINDOW))) {
    if (!(d->runModeFlags & RMF_NOFIRSTCMD)) SendMessage(hwnd(d->window), WM_COMMAND, FDMCMD_FIRST, 1);
    FMUPDATEMODEWINDOW(d);
  }
  if (ownDialog && (d->reportOptions[0] & 0x0002) &&
      !(runAtEntry & (RF_NORUNSCRIPT | uint16_t{RF_NOMODALWAIT})))
    FDMMODALDIALOGWAIT(d, 1);
  return 0;
}

void FDMtimerTick(FORMMGR *d) {
  if (!d || (d->docFlags & DF_DESIGNMODE)) return;
  if (d->dataModeFlags & DMF_STATUSOWED) FDMstatusLineThrottled(d, 1);
  if (d->mouseObject && d->mouseObject != d) {
    HWND w = hwnd(d->window);
    POINT p{};
    GetCursorPos(&p);
    ScreenToClient(w, &p);
    RECT client{};
    GetClientRect(w, &client);
    bool left = p.x < client.left || p.y < client.top || p.x >= client.right || p.y >= client.bottom;
    if (!left) {
      RS2RECT r{};
      Rs2GetObjectFormRect(d->mouseObject, &r);
      int32_t in[4] = {r.left, r.top, r.right, r.bottom}, out[4];
      Rs2FormToDevice(d, out, in, 2);
      left = p.x < out[0] || p.y < out[1] || p.x >= out[2] || p.y >= out[3];
    }
    if (left) FDMmouseLeft(d);
  }
  if (d->runFlags & RF_TICKNOTIFY) notify(d, FDMNP_TICK);
}
