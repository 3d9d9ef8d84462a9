// Scroll bars: the "SCROLLBAR" control class and the standard bars of a
// window with WS_HSCROLL / WS_VSCROLL, behind SetScrollRange,
// SetScrollPos, ShowScrollBar and EnableScrollBar.
//
// A standard bar starts with the range 0..100, a control with 0..0. The
// position is always kept inside the range. Setting an empty range (min ==
// max) on a standard bar hides it (its WS_HSCROLL/WS_VSCROLL style bit is
// cleared), a non-empty range shows it again.
//
// The control does not move itself: a click on an arrow sends SB_LINEUP or
// SB_LINEDOWN, a click on the shaft SB_PAGEUP or SB_PAGEDOWN, dragging the
// thumb SB_THUMBTRACK and on release SB_THUMBPOSITION, and every action
// ends with SB_ENDSCROLL; the keyboard sends the same codes (Home SB_TOP,
// End SB_BOTTOM). The messages go to the parent in the 16-bit form:
// WM_HSCROLL / WM_VSCROLL, wParam the code, lParam MAKELPARAM(pos, hwnd).
#include <map>

#include "ctl_state.h"

namespace cvdlg {

namespace {

struct WindowBars {
  ScrollInfo bar[2];  // SB_HORZ, SB_VERT
};

std::map<HWND, WindowBars>& window_bars() {
  static std::map<HWND, WindowBars> m;
  return m;
}

ScrollState* state(HWND hwnd) { return ctl_as<ScrollState>(hwnd, Kind::ScrollBar); }

bool vertical(HWND hwnd) { return (style_of(hwnd) & SBS_VERT) != 0; }

int clampi(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

void send_scroll(HWND hwnd, int code, int pos) {
  HWND parent = GetParent(hwnd);
  if (!parent) return;
  SendMessage(parent, vertical(hwnd) ? WM_VSCROLL : WM_HSCROLL, (WPARAM)code,
              MAKELPARAM((WORD)pos, (WORD)(uintptr_t)hwnd));
}

struct Geometry {
  int length = 0;  // along the bar
  int arrow = 0;   // arrow button size
  int thumbAt = 0; // thumb start
  int thumb = 0;   // thumb size
};

Geometry geometry(HWND hwnd, ScrollState* s) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  Geometry g;
  int w = rc.right - rc.left, h = rc.bottom - rc.top;
  g.length = vertical(hwnd) ? h : w;
  g.arrow = std::min(vertical(hwnd) ? w : h, g.length / 2);
  int shaft = g.length - 2 * g.arrow;
  g.thumb = std::min(g.arrow, std::max(0, shaft));
  int span = s->max - s->min;
  g.thumbAt = g.arrow + (span > 0 ? (int)((long long)(s->pos - s->min) * (shaft - g.thumb) / span) : 0);
  return g;
}

int pos_from_offset(ScrollState* s, const Geometry& g, int off) {
  int shaft = g.length - 2 * g.arrow - g.thumb;
  if (shaft <= 0) return s->min;
  long long v = (long long)(off - g.arrow) * (s->max - s->min) / shaft + s->min;
  return clampi((int)v, s->min, s->max);
}

ScrollInfo* window_bar(HWND hwnd, int bar) {
  if (!IsWindow(hwnd) || (bar != SB_HORZ && bar != SB_VERT)) return nullptr;
  return &window_bars()[hwnd].bar[bar];
}

void set_bar_style(HWND hwnd, int bar, bool show) {
  cvwin::Wnd* w = cvwin::wnd(hwnd);
  if (!w) return;
  DWORD bit = bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL;
  DWORD old = w->style;
  if (show)
    w->style |= bit;
  else
    w->style &= ~bit;
  if (w->style != old) invalidate(hwnd);
}

}  // namespace

void register_scroll_hooks() {
  cvwin::add_free_hook([](HWND hwnd) { window_bars().erase(hwnd); });
}

LRESULT ScrollBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  ScrollState* s = state(hwnd);
  if (!s && msg != WM_NCCREATE && msg != WM_CREATE) return DefWindowProc(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_NCCREATE:
    case WM_CREATE:
      if (!s) set_ctl(hwnd, new ScrollState);
      return msg == WM_NCCREATE ? DefWindowProc(hwnd, msg, wParam, lParam) : 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      Geometry g = geometry(hwnd, s);
      int off = vertical(hwnd) ? (short)HIWORD(lParam) : (short)LOWORD(lParam);
      int code;
      if (off < g.arrow)
        code = SB_LINEUP;
      else if (off >= g.length - g.arrow)
        code = SB_LINEDOWN;
      else if (off < g.thumbAt)
        code = SB_PAGEUP;
      else if (off >= g.thumbAt + g.thumb)
        code = SB_PAGEDOWN;
      else
        code = SB_THUMBTRACK;
      bool upDisabled = (s->disabled & ESB_DISABLE_LTUP) != 0;
      bool downDisabled = (s->disabled & ESB_DISABLE_RTDN) != 0;
      if ((code == SB_LINEUP && upDisabled) || (code == SB_LINEDOWN && downDisabled)) return 0;
      if (!IsWindowEnabled(hwnd)) return 0;
      s->tracking = true;
      s->trackCode = code;
      s->trackPos = s->pos;
      SetCapture(hwnd);
      if (code != SB_THUMBTRACK) send_scroll(hwnd, code, s->pos);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (s->tracking && s->trackCode == SB_THUMBTRACK) {
        Geometry g = geometry(hwnd, s);
        int off = vertical(hwnd) ? (short)HIWORD(lParam) : (short)LOWORD(lParam);
        int p = pos_from_offset(s, g, off - g.thumb / 2);
        if (p != s->trackPos) {
          s->trackPos = p;
          send_scroll(hwnd, SB_THUMBTRACK, p);
        }
      }
      return 0;
    case WM_LBUTTONUP:
      if (s->tracking) {
        s->tracking = false;
        ReleaseCapture();
        if (s->trackCode == SB_THUMBTRACK) {
          send_scroll(hwnd, SB_THUMBPOSITION, s->trackPos);
          if ((s = state(hwnd)) == nullptr) return 0;
        }
        send_scroll(hwnd, SB_ENDSCROLL, s->pos);
      }
      return 0;
    case WM_KEYDOWN: {
      int code = -1;
      switch (wParam) {
        case VK_LEFT:
        case VK_UP: code = SB_LINEUP; break;
        case VK_RIGHT:
        case VK_DOWN: code = SB_LINEDOWN; break;
        case VK_PRIOR: code = SB_PAGEUP; break;
        case VK_NEXT: code = SB_PAGEDOWN; break;
        case VK_HOME: code = SB_TOP; break;
        case VK_END: code = SB_BOTTOM; break;
      }
      if (code >= 0) send_scroll(hwnd, code, s->pos);
      return 0;
    }
    case WM_KEYUP:
      switch (wParam) {
        case VK_LEFT: case VK_UP: case VK_RIGHT: case VK_DOWN:
        case VK_PRIOR: case VK_NEXT: case VK_HOME: case VK_END:
          send_scroll(hwnd, SB_ENDSCROLL, s->pos);
      }
      return 0;
    case WM_ENABLE:
      invalidate(hwnd);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      paint_scrollbar(hwnd, s);
      return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace cvdlg

using namespace cvdlg;

extern "C" {

int WINAPI SetScrollPos(HWND hwnd, int nBar, int nPos, BOOL bRedraw) {
  if (nBar == SB_CTL) {
    ScrollState* s = ctl_as<ScrollState>(hwnd, Kind::ScrollBar);
    if (!s) return 0;
    int old = s->pos;
    s->pos = clampi(nPos, std::min(s->min, s->max), std::max(s->min, s->max));
    if (bRedraw && s->pos != old) invalidate(hwnd);
    return old;
  }
  ScrollInfo* b = window_bar(hwnd, nBar);
  if (!b) return 0;
  int old = b->pos;
  b->pos = clampi(nPos, std::min(b->min, b->max), std::max(b->min, b->max));
  if (bRedraw && b->pos != old) invalidate(hwnd);
  return old;
}

int WINAPI GetScrollPos(HWND hwnd, int nBar) {
  if (nBar == SB_CTL) {
    ScrollState* s = ctl_as<ScrollState>(hwnd, Kind::ScrollBar);
    return s ? s->pos : 0;
  }
  ScrollInfo* b = window_bar(hwnd, nBar);
  return b ? b->pos : 0;
}

void WINAPI SetScrollRange(HWND hwnd, int nBar, int nMinPos, int nMaxPos, BOOL bRedraw) {
  if (nBar == SB_CTL) {
    ScrollState* s = ctl_as<ScrollState>(hwnd, Kind::ScrollBar);
    if (!s) return;
    s->min = nMinPos;
    s->max = nMaxPos;
    s->pos = clampi(s->pos, std::min(s->min, s->max), std::max(s->min, s->max));
    if (bRedraw) invalidate(hwnd);
    return;
  }
  ScrollInfo* b = window_bar(hwnd, nBar);
  if (!b) return;
  b->min = nMinPos;
  b->max = nMaxPos;
  b->pos = clampi(b->pos, std::min(b->min, b->max), std::max(b->min, b->max));
  b->shown = nMinPos != nMaxPos;
  set_bar_style(hwnd, nBar, b->shown);
  if (bRedraw) invalidate(hwnd);
}

void WINAPI GetScrollRange(HWND hwnd, int nBar, int* lpMinPos, int* lpMaxPos) {
  int lo = 0, hi = 0;
  if (nBar == SB_CTL) {
    if (ScrollState* s = ctl_as<ScrollState>(hwnd, Kind::ScrollBar)) {
      lo = s->min;
      hi = s->max;
    }
  } else if (ScrollInfo* b = window_bar(hwnd, nBar)) {
    lo = b->min;
    hi = b->max;
  }
  if (lpMinPos) *lpMinPos = lo;
  if (lpMaxPos) *lpMaxPos = hi;
}

void WINAPI ShowScrollBar(HWND hwnd, int wBar, BOOL bShow) {
  if (wBar == SB_CTL) {
    ShowWindow(hwnd, bShow ? SW_SHOWNA : SW_HIDE);
    return;
  }
  for (int bar : {SB_HORZ, SB_VERT}) {
    if (wBar != bar && wBar != SB_BOTH) continue;
    if (ScrollInfo* b = window_bar(hwnd, bar)) {
      b->shown = bShow != 0;
      set_bar_style(hwnd, bar, b->shown);
    }
  }
}

BOOL WINAPI EnableScrollBar(HWND hwnd, int wSBflags, UINT wArrows) {
  bool changed = false;
  if (wSBflags == SB_CTL) {
    ScrollState* s = ctl_as<ScrollState>(hwnd, Kind::ScrollBar);
    if (!s) return FALSE;
    changed = s->disabled != (wArrows & 3);
    s->disabled = wArrows & 3;
  } else {
    for (int bar : {SB_HORZ, SB_VERT}) {
      if (wSBflags != bar && wSBflags != SB_BOTH) continue;
      ScrollInfo* b = window_bar(hwnd, bar);
      if (!b) return FALSE;
      if (b->disabled != (wArrows & 3)) changed = true;
      b->disabled = wArrows & 3;
    }
  }
  if (changed) invalidate(hwnd);
  return changed ? TRUE : FALSE;
}

}  // extern "C"
