// The host's dialog classes: "RunBtnII", a push button that behaves as a
// "BUTTON" push button (default push style honoured), and
// "CRSRVThermoClass", a thermometer bar.
//
// The thermometer shows its window text as a percentage: the progress
// dialog sets it with SetDlgItemInt. The value is kept as set (a negative
// value is legal and shown as 0), drawn clamped to 0..100. While the bar
// exists and stderr is a terminal, the host program's progress bar
// (CvProgressBegin/Set/End, found at run time when the host program has
// them) shows the same percentage, or a simple bar drawn here.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "ctl_state.h"

namespace cvdlg {

LRESULT ButtonProc(HWND, UINT, WPARAM, LPARAM);

namespace {

using BeginFn = void (*)(const char *);
using SetFn = void (*)(int, const char *);
using EndFn = void (*)(void);

struct TerminalBar {
  BeginFn begin = nullptr;
  SetFn set = nullptr;
  EndFn end = nullptr;
  bool looked = false;
};

TerminalBar &terminal() {
  static TerminalBar t;
  if (!t.looked) {
    t.looked = true;
    t.begin = (BeginFn)dlsym(RTLD_DEFAULT, "CvProgressBegin");
    t.set = (SetFn)dlsym(RTLD_DEFAULT, "CvProgressSet");
    t.end = (EndFn)dlsym(RTLD_DEFAULT, "CvProgressEnd");
    if (!t.begin || !t.set || !t.end) t.begin = nullptr, t.set = nullptr, t.end = nullptr;
  }
  return t;
}

int shown_percent(int p) { return p < 0 ? 0 : (p > 100 ? 100 : p); }

void terminal_update(HWND hwnd, ThermoState *s) {
  TerminalBar &t = terminal();
  int p = shown_percent(s->percent);
  if (t.set) {
    // The host program's bar draws only on a terminal itself.
    if (!s->terminalShown) {
      char caption[256] = "";
      if (HWND top = GetParent(hwnd)) GetWindowText(top, caption, sizeof caption);
      t.begin(caption);
      s->terminalShown = true;
    }
    t.set(p, nullptr);
    return;
  }
  if (!isatty(2)) return;
  s->terminalShown = true;
  int filled = p * 40 / 100;
  fprintf(stderr, "\r[%.*s%*s] %3d%%", filled, "########################################", 40 - filled, "",
          p);
  fflush(stderr);
}

void terminal_end(ThermoState *s) {
  if (!s->terminalShown) return;
  s->terminalShown = false;
  TerminalBar &t = terminal();
  if (t.end) {
    t.end();
  } else if (isatty(2)) {
    fputc('\n', stderr);
    fflush(stderr);
  }
}

LRESULT ThermoProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  ThermoState *s = ctl_as<ThermoState>(hwnd, Kind::Thermo);
  if (!s && msg != WM_NCCREATE && msg != WM_CREATE) return DefWindowProc(hwnd, msg, wParam, lParam);
  switch (msg) {
  case WM_NCCREATE:
  case WM_CREATE:
    if (!s) set_ctl(hwnd, s = new ThermoState);
    if (msg == WM_CREATE) {
      const CREATESTRUCT *cs = (const CREATESTRUCT *)lParam;
      if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) s->percent = atoi(cs->lpszName);
      return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
  case WM_SETTEXT: {
    LRESULT r = DefWindowProc(hwnd, msg, wParam, lParam);
    if ((s = ctl_as<ThermoState>(hwnd, Kind::Thermo)) == nullptr) return r;
    const char *p = (const char *)lParam;
    s->percent = p ? atoi(p) : 0;
    invalidate(hwnd);
    terminal_update(hwnd, s);
    return r;
  }
  case WM_GETDLGCODE: return DLGC_STATIC;
  case WM_DESTROY: terminal_end(s); return 0;
  case WM_SETFONT: s->font = (HFONT)wParam; return 0;
  case WM_GETFONT: return (LRESULT)s->font;
  case WM_ERASEBKGND: return 1;
  case WM_PAINT: paint_thermo(hwnd, s); return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// "RunBtnII" is a push button whatever check-box style bits it carries.
LRESULT RunButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    if (cvwin::Wnd *w = cvwin::wnd(hwnd)) {
      DWORD t = w->style & 0x0F;
      if (t != BS_PUSHBUTTON && t != BS_DEFPUSHBUTTON && t != BS_OWNERDRAW) w->style &= ~(DWORD)0x0F;
    }
  }
  return ButtonProc(hwnd, msg, wParam, lParam);
}

bool g_hostRegistered = false;

} // namespace

} // namespace cvdlg

extern "C" BOOL WINAPI CvRegisterHostClasses(HINSTANCE hInstance) {
  cvdlg::ensure_classes();
  if (cvdlg::g_hostRegistered) return TRUE;
  cvdlg::g_hostRegistered = true;
  WNDCLASS wc{};
  wc.style = CS_GLOBALCLASS | CS_DBLCLKS | CS_PARENTDC;
  wc.lpfnWndProc = cvdlg::RunButtonProc;
  wc.cbWndExtra = 8;
  wc.hInstance = hInstance;
  wc.lpszClassName = "RunBtnII";
  cvwin::register_system_class(wc);
  wc.style = CS_GLOBALCLASS | CS_PARENTDC;
  wc.lpfnWndProc = cvdlg::ThermoProc;
  wc.lpszClassName = "CRSRVThermoClass";
  cvwin::register_system_class(wc);
  return TRUE;
}
