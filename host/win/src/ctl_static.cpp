// The "STATIC" class: text (left, centred, right, simple, without word
// wrap, with or without '&' prefixes), icons, filled rectangles and frames.
// A static never takes the focus through the dialog keys; its mnemonic
// moves the focus to the next control (done by the dialog manager).
#include "ctl_state.h"

namespace cvdlg {

LRESULT StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  StaticState *s = ctl_as<StaticState>(hwnd, Kind::Static);
  if (!s && msg != WM_NCCREATE && msg != WM_CREATE) return DefWindowProc(hwnd, msg, wParam, lParam);
  switch (msg) {
  case WM_NCCREATE:
    if (!s) set_ctl(hwnd, new StaticState);
    return DefWindowProc(hwnd, msg, wParam, lParam);
  case WM_CREATE:
    if (!s) set_ctl(hwnd, new StaticState);
    return 0;
  case WM_GETDLGCODE: return DLGC_STATIC;
  case WM_NCHITTEST: return HTTRANSPARENT;
  case STM_SETICON: {
    HICON old = s->icon;
    s->icon = (HICON)wParam;
    invalidate(hwnd);
    return (LRESULT)old;
  }
  case STM_GETICON: return (LRESULT)s->icon;
  case WM_SETTEXT: {
    LRESULT r = DefWindowProc(hwnd, msg, wParam, lParam);
    invalidate(hwnd);
    return r;
  }
  case WM_ENABLE: invalidate(hwnd); return 0;
  case WM_SETFONT:
    s->font = (HFONT)wParam;
    if (lParam) invalidate(hwnd);
    return 0;
  case WM_GETFONT: return (LRESULT)s->font;
  case WM_ERASEBKGND: return 1;
  case WM_PAINT: paint_static(hwnd, s); return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

} // namespace cvdlg
