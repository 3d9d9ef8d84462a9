// Forms run as modal dialogs, the desktop windows disabled around them, and
// the deferred close of a running document.
//
// A modal form keeps a modal state (FDMMODALSTATE) while the desktop windows
// are disabled: the windows that were disabled already are remembered, so
// enabling afterwards leaves enabled exactly those that were enabled
// before. Disabling twice keeps the first state. The message loop of the
// modal wait runs on the window thread; in this headless Windows layer it
// ends when nothing but timers is left in the queue (the caller then drives
// the next input), when message 7372 reaches the form's window (unless
// stay), or when the form's modal run ends.
//
// The deferred close: a leave or close asked while language code runs is
// remembered in the run-mode flags and started here after the next event.
#include "cvwform.h"
#include "fmdatamode.h"
#include "fmwindow.h"

#include <srv.h>

#include <cstdlib>

namespace {

HWND hwnd(uintptr_t w) { return reinterpret_cast<HWND>(w); }

bool isDocumentWindowOfOther(HWND w) {
  FORMMGR *other = FMdocumentOfWindow(reinterpret_cast<uintptr_t>(w));
  return other && !(other->objectFlags & DOF_DIALOGWINDOW);
}

void visitAll(FDMMODALSTATE *state) {
  FDMENABLEWINDOWCB(state->hostWindow, reinterpret_cast<LPARAM>(state));
  EnumWindows(
      [](HWND w, LPARAM p) -> BOOL {
        auto *s = reinterpret_cast<FDMMODALSTATE *>(p);
        if (w != s->hostWindow) FDMENABLEWINDOWCB(w, p);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(state));
}

bool wasDisabled(const FDMMODALSTATE *s, HWND w) {
  for (uint16_t i = 0; i < s->count; ++i)
    if (s->disabled[i] == w) return true;
  return false;
}

} // namespace

FMAPI BOOL FDMENABLEWINDOWCB(HWND w, LPARAM p) {
  auto *s = reinterpret_cast<FDMMODALSTATE *>(p);
  if (!s || !w || w == s->documentWindow || isDocumentWindowOfOther(w)) return 0;
  if (s->mode == 1) {
    if (!wasDisabled(s, w)) EnableWindow(w, TRUE);
    return 0;
  }
  if (!IsWindowEnabled(w)) {
    auto *grown = static_cast<HWND *>(realloc(s->disabled, sizeof(HWND) * (s->count + 1u)));
    if (!grown) return 0; // the window stays disabled and is enabled afterwards
    s->disabled = grown;
    s->disabled[s->count++] = w;
  } else {
    EnableWindow(w, FALSE);
  }
  return 0;
}

void FDMenableDesktopWindows(FORMMGR *d, uint16_t enable) {
  if (!d) return;
  if (!enable) {
    if (d->modalState) return;
    auto *s = static_cast<FDMMODALSTATE *>(calloc(1, sizeof(FDMMODALSTATE)));
    if (!s) return; // without a state the desktop stays enabled
    s->hostWindow = hwnd(d->hostWindow);
    s->documentWindow = hwnd(d->window);
    d->modalState = s;
    visitAll(s);
    return;
  }
  FDMMODALSTATE *s = d->modalState;
  if (!s) return;
  s->mode = 1;
  visitAll(s);
  free(s->disabled);
  free(s);
  d->modalState = nullptr;
}

FMAPI void FDMMODALDIALOGWAIT(FORMMGR *d, uint16_t stay) {
  if (!d) return;
  HWND w = hwnd(d->window), host = hwnd(d->hostWindow);
  bool already = d->windowState & WSF_MODAL;
  HWND client = FMqueryMDIClient(d);
  bool disabled = false;
  if (!already) {
    FDMenableDesktopWindows(d, 0);
    d->windowState |= WSF_MODAL;
    disabled = true;
  }
  HWND frame = hwnd(d->frameWindow ? d->frameWindow : d->window);
  EnableWindow(frame, TRUE);
  if (IsIconic(frame) || !IsWindowVisible(frame)) ShowWindow(frame, SW_RESTORE);
  BringWindowToTop(frame);
  SetFocus(w);
  MSG m;
  while (IsWindow(w) && PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) break;
    if (m.message == FM_MODALEND && m.hwnd == w && !stay) break;
    FORMMGR *now = FMdocumentOfWindow(reinterpret_cast<uintptr_t>(w));
    if (!now || !(now->windowState & WSF_MODAL)) break;
    if (client && TranslateMDISysAccel(client, &m)) continue;
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  FORMMGR *now = IsWindow(w) ? FMdocumentOfWindow(reinterpret_cast<uintptr_t>(w)) : nullptr;
  if (disabled && now) FDMenableDesktopWindows(now, 1);
  if (!IsWindow(w)) {
    if (stay && IsWindow(host)) SetFocus(host);
  } else if (now) {
    now->windowState &= uint16_t(~WSF_MODAL);
  }
}

FMAPI uint16_t FMCHECKCLOSE(FORMMGR *d) {
  if (!d) return 0;
  if (!(d->runModeFlags & (RMF_LEAVEPENDING | RMF_CLOSEPENDING))) return 0;
  if ((d->runModeFlags & RMF_CODERUNNING) || Rs2IsObjectBusy(d)) return 0;
  if (d->runModeFlags & RMF_CLOSEPENDING)
    SrvPostMessage(hwnd(d->window), WM_COMMAND, FDMCMD_CLOSE, 0);
  else if (IsWindow(hwnd(d->window)))
    SrvPostMessage(hwnd(d->window), WM_COMMAND, FDMCMD_LEAVE, 1);
  d->runModeFlags &= uint16_t(~(RMF_LEAVEPENDING | RMF_CLOSEPENDING));
  return 1;
}
