// The print progress dialog of a report run, the cancel check of the long
// loops and the print warnings (fmprint.h).
//
// The dialog (resource 204) is modeless and lives from the start of a
// layout or print step to its end; it shows "%s wird vorbereitet." or
// "%s wird gedruckt." and offers "Abbruch". Nothing runs on a second
// thread: the loops call CHECKFORCANCEL between steps, which sends the
// dialog message PS_MSG_CHECK; the dialog then takes the messages queued
// for itself only (so the rest of the program does not run meanwhile),
// and when its state "S" is no longer "running" marks the document
// cancelled. A cancel requested from outside (Ctrl-C on a terminal,
// SrvRequestInterrupt) marks it the same way at the next check.
//
// Window properties of the dialog: "S" its state (PS_STATE_*), "L" the
// document that owns it (the whole pointer), "H" set when "L" is.
//
// Print warnings: the clipping warnings 215, 217 and 230 are each shown at
// most once per run, each with a bit of its own, so no warning silences
// another one: only 230 ("parts of the report are cut off") is taken as
// said once 215 ("data will not be visible because it is cut off") was
// shown, the same news in other words. 215 after 230, and 217 after
// either, are still shown.
#include "fmprint.h"
#include "fmreportrun.h"

#include "cvwform.h"
#include "fmneighbours.h"
#include "fmwindow.h"
#include "tablelink.h"

#include <srv.h>
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr char kState[] = "S", kDocLow[] = "L", kDocHigh[] = "H";
constexpr uint16_t kCancelButton = 2;

HWND hwnd(uintptr_t w) { return reinterpret_cast<HWND>(w); }

char g_text[PS_TEXT_MAX]; // the shared progress text

FORMMGR *partnerOf(FORMMGR *d) { return d ? d->companion : nullptr; }

// The document's run record when it has one (nothing is made for a look).
RMRUN *runIfAny(const FORMMGR *d) { return d ? d->reportRun : nullptr; }

void setAbortWindow(FORMMGR *d, uintptr_t w) {
  if (RMRUN *run = w ? RMrunOf(d) : runIfAny(d)) run->abortWindow = w;
  if (RMRUN *run = w ? RMrunOf(partnerOf(d)) : runIfAny(partnerOf(d))) run->abortWindow = w;
}

FORMMGR *ownerOf(HWND dialog) {
  if (!GetProp(dialog, kDocHigh)) return nullptr;
  return static_cast<FORMMGR *>(GetProp(dialog, kDocLow));
}

void markCancelled(FORMMGR *d) {
  if (RMRUN *run = RMrunOf(d)) run->state |= RST_FAILED;
  if (RMRUN *run = RMrunOf(partnerOf(d))) run->state |= RST_FAILED;
}

// Takes the messages queued for the dialog, while it is still running.
void pumpDialog(HWND dialog) {
  MSG msg;
  while (uintptr_t(GetProp(dialog, kState)) == PS_STATE_RUNNING &&
         PeekMessage(&msg, dialog, 0, 0, PM_REMOVE)) {
    if (!IsDialogMessage(dialog, &msg)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
}

BOOL CALLBACK progressProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_INITDIALOG: {
    SetProp(dialog, kState, reinterpret_cast<HANDLE>(uintptr_t(PS_STATE_RUNNING)));
    auto *d = reinterpret_cast<FORMMGR *>(lParam);
    char name[PS_TEXT_MAX];
    RMdocumentName(d, name, sizeof name);
    SetWindowText(dialog, name);
    SetDlgItemText(dialog, PS_DIALOG_TEXT, RMprogressText(d, PS_PREPARING));
    return TRUE;
  }
  case WM_COMMAND:
    if (LOWORD(wParam) != kCancelButton) return FALSE;
    SetProp(dialog, kState, reinterpret_cast<HANDLE>(uintptr_t(PS_STATE_CANCELLED)));
    MessageBeep(0);
    return TRUE;
  case PS_MSG_CHECK:
    pumpDialog(dialog);
    if (uintptr_t(GetProp(dialog, kState)) != PS_STATE_RUNNING)
      markCancelled(reinterpret_cast<FORMMGR *>(lParam));
    return TRUE;
  case WM_CLOSE: DestroyWindow(dialog); return TRUE;
  case WM_DESTROY:
    RemoveProp(dialog, kState);
    if (FORMMGR *d = ownerOf(dialog)) setAbortWindow(d, 0);
    RemoveProp(dialog, kDocLow);
    RemoveProp(dialog, kDocHigh);
    return FALSE;
  default: return FALSE;
  }
}

bool singleTable(const TABLELINK *l) { return l && !l->oneToOne && !l->oneToMany && !l->next; }

void openDialog(FORMMGR *d) {
  if (RMprintAbortWindow(d)) return;
  HWND host = hwnd(d->hostWindow);
  HWND active = host ? reinterpret_cast<HWND>(SendMessage(host, WM_MDIGETACTIVE, 0, 0)) : nullptr;
  HWND dialog = CreateDialogParam(reinterpret_cast<HINSTANCE>(FMinstance), MAKEINTRESOURCE(PS_DIALOG),
                                  hwnd(d->window), progressProc, reinterpret_cast<LPARAM>(d));
  if (!dialog) return;
  setAbortWindow(d, reinterpret_cast<uintptr_t>(dialog));
  ShowWindow(dialog, SW_SHOW);
  SetProp(dialog, kDocLow, d);
  SetProp(dialog, kDocHigh, reinterpret_cast<HANDLE>(uintptr_t(1)));
  UpdateWindow(dialog);
  if (IsWindow(hwnd(d->window))) {
    InvalidateRect(hwnd(d->window), nullptr, TRUE);
    UpdateWindow(hwnd(d->window));
  }
  FORMMGR *p = partnerOf(d);
  if (p) FMFORMATSTATUSLINE(p);
  RMRUN *partnerRun = RMrunOf(p);
  if (partnerRun && (!active || !IsWindow(active) || active == hwnd(d->frameWindow)))
    partnerRun->runFlags |= RRF_REFOCUS;
}

void closeDialog(FORMMGR *d) {
  RMRUN *run = runIfAny(d);
  HWND dialog = run ? hwnd(run->abortWindow) : nullptr;
  if (!dialog) return;
  if (IsWindow(hwnd(d->window))) SetFocus(hwnd(d->window));
  if (IsWindow(dialog)) DestroyWindow(dialog);
  setAbortWindow(d, 0);
  FORMMGR *p = partnerOf(d);
  RMRUN *partnerRun = runIfAny(p);
  if (partnerRun && (partnerRun->runFlags & RRF_REFOCUS)) {
    partnerRun->runFlags &= ~RRF_REFOCUS;
    JOVSETWINDOWFOCUS(p);
  }
}

// Whether a warning is shown; clears the bits it uses up.
bool warningWanted(FORMMGR *d, uint16_t id) {
  RMRUN *run = RMrunOf(d);
  if (!run) return id != PS_WARN_HIDDEN && id != PS_WARN_WIDTH && id != PS_WARN_CUT;
  uint8_t &w = run->printWarnings;
  switch (id) {
  case PS_WARN_HIDDEN:
    if (!(w & RPW_CLIP)) return false;
    w &= uint8_t(~(RPW_CLIP | RPW_CUT));
    return true;
  case PS_WARN_WIDTH:
    if (!(w & RPW_WIDTH)) return false;
    w &= uint8_t(~RPW_WIDTH);
    return true;
  case PS_WARN_CUT:
    if (!(w & RPW_CUT)) return false;
    w &= uint8_t(~RPW_CUT);
    return true;
  default: return true;
  }
}

} // namespace

void RMprogressDialog(FORMMGR *d, uint16_t open) {
  if (!d) return;
  if (open)
    openDialog(d);
  else
    closeDialog(d);
}

uintptr_t RMprintAbortWindow(const FORMMGR *d) {
  const RMRUN *run = runIfAny(d);
  if (!run || !run->abortWindow) return 0;
  return IsWindow(hwnd(run->abortWindow)) ? run->abortWindow : 0;
}

void RMresetPrintWarnings(FORMMGR *d) {
  if (RMRUN *run = RMrunOf(d)) run->printWarnings = RPW_ALL;
  if (RMRUN *run = RMrunOf(partnerOf(d))) run->printWarnings = RPW_ALL;
}

void RMdocumentName(FORMMGR *d, char *out, size_t size) {
  if (!out || !size) return;
  out[0] = 0;
  if (!d) return;
  const char *name = nullptr;
  if (d->caption && *d->caption)
    name = d->caption;
  else if (d->fileName && *d->fileName)
    name = d->fileName;
  else if (singleTable(d->dataModel) && d->dataModel->tableName)
    name = d->dataModel->tableName;
  else
    name = Rs2GetObjectName(d);
  std::snprintf(out, size, "%s", name ? name : "");
}

const char *RMprogressText(FORMMGR *d, uint16_t id) {
  char format[PS_TEXT_MAX] = "", name[PS_TEXT_MAX];
  if (FMloadString(id, format, sizeof format) <= 0) format[0] = 0;
  RMdocumentName(d, name, sizeof name);
  std::snprintf(g_text, sizeof g_text, format, name);
  if (uintptr_t w = RMprintAbortWindow(d)) SetDlgItemText(hwnd(w), PS_DIALOG_TEXT, g_text);
  return g_text;
}

void RMshowPreparing(FORMMGR *d) { RMprogressText(d, PS_PREPARING); }
void RMshowPrinting(FORMMGR *d) { RMprogressText(d, PS_PRINTING); }

extern "C" {

uint16_t CHECKFORCANCEL(FORMMGR *d) {
  if (!d) return 1;
  if (uintptr_t w = RMprintAbortWindow(d)) SendMessage(hwnd(w), PS_MSG_CHECK, 0, reinterpret_cast<LPARAM>(d));
  if (SrvInterruptRequested()) markCancelled(d);
  const RMRUN *run = runIfAny(d), *report = runIfAny(RMreportOf(d));
  if (run && (run->state & RST_FAILED)) return 0;
  if (report && ((report->state & RST_FAILED) || (report->runFlags & RRF_DATACHANGED))) return 0;
  return 1;
}

uint16_t PRINTERROR(FORMMGR *d, uintptr_t, uint16_t beep, uint16_t id) {
  if (!d) return 1;
  if (warningWanted(d, id)) {
    char text[PS_TEXT_MAX] = "";
    if (FMloadString(id, text, sizeof text) <= 0) text[0] = 0;
    FMshowStatus(d, text, 0);
    if (RMRUN *run = RMrunOf(RMreportOf(d))) run->runFlags |= RRF_STATUSTEXT;
    if (beep) MessageBeep(0);
  }
  return CHECKFORCANCEL(d);
}

} // extern "C"
