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
// A window's own bars work the same way (the mouse reaches them as
// WM_NCLBUTTONDOWN with HTVSCROLL/HTHSCROLL) and send their messages to the
// window itself with 0 in place of the control's handle.
//
// While the mouse button stays down on an arrow or on the shaft, the code
// repeats on a timer: first after 400 ms, then every 100 ms (on the layer's
// clock), as long as the mouse is over the pressed part (for the shaft: on
// the same side of the thumb) and the left button is held. The release, or
// a timer tick that finds the button up, ends the action.
#include <map>

#include "ctl_state.h"
#include "gdi_nonclient.h"

namespace cvdlg {

namespace {

struct WindowBars {
  ScrollInfo bar[2]; // SB_HORZ, SB_VERT
};

std::map<HWND, WindowBars> &window_bars() {
  static std::map<HWND, WindowBars> m;
  return m;
}

ScrollState *state(HWND hwnd) { return ctl_as<ScrollState>(hwnd, Kind::ScrollBar); }

bool vertical(HWND hwnd) { return (style_of(hwnd) & SBS_VERT) != 0; }

int clampi(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

void send_scroll(HWND hwnd, int code, int pos) {
  HWND parent = GetParent(hwnd);
  if (!parent) return;
  SendMessage(parent, vertical(hwnd) ? WM_VSCROLL : WM_HSCROLL, (WPARAM)code,
              MAKELPARAM((WORD)pos, (WORD)(uintptr_t)hwnd));
}

int pos_from_offset(int min, int max, const ScrollGeometry &g, int off) {
  int shaft = g.length - 2 * g.arrow - g.thumb;
  if (shaft <= 0) return min;
  long long v = (long long)(off - g.arrow) * (max - min) / shaft + min;
  return clampi((int)v, std::min(min, max), std::max(min, max));
}

ScrollInfo *window_bar(HWND hwnd, int bar) {
  if (!IsWindow(hwnd) || (bar != SB_HORZ && bar != SB_VERT)) return nullptr;
  return &window_bars()[hwnd].bar[bar];
}

void set_bar_style(HWND hwnd, int bar, bool show) {
  cvwin::Wnd *w = cvwin::wnd(hwnd);
  if (!w) return;
  DWORD bit = bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL;
  DWORD old = w->style;
  if (show)
    w->style |= bit;
  else
    w->style &= ~bit;
  // The client area gives the bar its room (or takes it back).
  if (w->style != old) cvwin::recalc_client(hwnd);
}

// The one scroll action the mouse is doing (there is one mouse).
struct Track {
  bool active = false;
  HWND hwnd = nullptr; // the control, or the window owning the bar
  int bar = SB_CTL;    // SB_CTL, SB_HORZ or SB_VERT
  int code = -1;       // SB_LINEUP, SB_LINEDOWN, SB_PAGEUP, SB_PAGEDOWN or SB_THUMBTRACK
  int trackPos = 0;    // thumb position while dragging
  int grab = 0;        // where in the thumb the mouse took it
  int offset = 0;      // the mouse along the bar, pixels from its start
  bool over = true;    // the mouse is over the pressed part
};

Track &track() {
  static Track t;
  return t;
}

const UINT kRepeatTimer = 0x5C01; // timer id on the tracked window
const UINT kFirstRepeatMs = 400, kRepeatMs = 100;

bool bar_vertical(HWND hwnd, int bar) { return bar == SB_CTL ? vertical(hwnd) : bar == SB_VERT; }

// The bar's rectangle in screen coordinates.
bool bar_rect(HWND hwnd, int bar, RECT &r) {
  if (bar == SB_CTL) {
    r = cvwin::client_rect_screen(hwnd);
    return IsWindow(hwnd);
  }
  cvnc::Layout l;
  if (!cvnc::layout(hwnd, l)) return false;
  if (!(bar == SB_VERT ? l.vscroll : l.hscroll)) return false;
  RECT wr = cvwin::window_rect_screen(hwnd);
  r = bar == SB_VERT ? l.vscrollRect : l.hscrollRect;
  OffsetRect(&r, wr.left, wr.top);
  return true;
}

bool bar_values(HWND hwnd, int bar, int &min, int &max, int &pos, UINT &disabled) {
  if (bar == SB_CTL) {
    ScrollState *s = state(hwnd);
    if (!s) return false;
    min = s->min, max = s->max, pos = s->pos, disabled = s->disabled;
    return true;
  }
  ScrollInfo *b = window_bar(hwnd, bar);
  if (!b) return false;
  min = b->min, max = b->max, pos = b->pos, disabled = b->disabled;
  return true;
}

bool geometry_of(HWND hwnd, int bar, ScrollGeometry &g, int &min, int &max, int &pos, UINT &disabled) {
  RECT r;
  if (!bar_rect(hwnd, bar, r) || !bar_values(hwnd, bar, min, max, pos, disabled)) return false;
  bool v = bar_vertical(hwnd, bar);
  g = scroll_geometry(v ? r.bottom - r.top : r.right - r.left, v ? r.right - r.left : r.bottom - r.top, min,
                      max, pos);
  return true;
}

int part_at(const ScrollGeometry &g, int off) {
  if (off < g.arrow) return SB_LINEUP;
  if (off >= g.length - g.arrow) return SB_LINEDOWN;
  if (off < g.thumbAt) return SB_PAGEUP;
  if (off >= g.thumbAt + g.thumb) return SB_PAGEDOWN;
  return SB_THUMBTRACK;
}

void send_code(HWND hwnd, int bar, int code, int pos) {
  if (bar == SB_CTL) {
    send_scroll(hwnd, code, pos);
    return;
  }
  SendMessage(hwnd, bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL, (WPARAM)code, MAKELPARAM((WORD)pos, 0));
}

void redraw_bar(HWND hwnd, int bar) {
  if (bar == SB_CTL)
    invalidate(hwnd);
  else
    cvnc::repaint(hwnd);
}

void end_track();

void CALLBACK repeat_tick(HWND hwnd, UINT, UINT id, DWORD) {
  Track &t = track();
  if (!t.active || t.hwnd != hwnd || t.code == SB_THUMBTRACK) {
    KillTimer(hwnd, (UINT)id);
    return;
  }
  if (!(GetKeyState(VK_LBUTTON) & 0x8000)) {
    end_track();
    return;
  }
  SetTimer(hwnd, kRepeatTimer, kRepeatMs, repeat_tick);
  ScrollGeometry g;
  int min, max, pos;
  UINT disabled;
  if (!geometry_of(hwnd, t.bar, g, min, max, pos, disabled)) return;
  // The shaft repeats until the thumb reaches the mouse.
  if (t.over && part_at(g, t.offset) == t.code) send_code(hwnd, t.bar, t.code, pos);
}

void end_track() {
  Track &t = track();
  if (!t.active) return;
  Track was = t;
  t = Track{};
  KillTimer(was.hwnd, kRepeatTimer);
  if (GetCapture() == was.hwnd) ReleaseCapture();
  if (!IsWindow(was.hwnd)) return;
  if (ScrollState *s = was.bar == SB_CTL ? state(was.hwnd) : nullptr) s->tracking = false;
  int min = 0, max = 0, pos = 0;
  UINT disabled = 0;
  if (was.code == SB_THUMBTRACK) send_code(was.hwnd, was.bar, SB_THUMBPOSITION, was.trackPos);
  if (!IsWindow(was.hwnd)) return;
  bar_values(was.hwnd, was.bar, min, max, pos, disabled);
  send_code(was.hwnd, was.bar, SB_ENDSCROLL, pos);
  if (IsWindow(was.hwnd)) redraw_bar(was.hwnd, was.bar);
}

int offset_of(HWND hwnd, int bar, POINT screen) {
  RECT r{};
  bar_rect(hwnd, bar, r);
  return bar_vertical(hwnd, bar) ? screen.y - r.top : screen.x - r.left;
}

void begin_track(HWND hwnd, int bar, POINT screen) {
  end_track();
  ScrollGeometry g;
  int min, max, pos;
  UINT disabled;
  if (!geometry_of(hwnd, bar, g, min, max, pos, disabled)) return;
  if (!IsWindowEnabled(hwnd)) return;
  int off = offset_of(hwnd, bar, screen);
  int code = part_at(g, off);
  if ((code == SB_LINEUP && (disabled & ESB_DISABLE_LTUP)) ||
      (code == SB_LINEDOWN && (disabled & ESB_DISABLE_RTDN)))
    return;
  if (code == SB_THUMBTRACK && !(max > min && g.thumb > 0)) return;
  Track &t = track();
  t.active = true;
  t.hwnd = hwnd;
  t.bar = bar;
  t.code = code;
  t.trackPos = pos;
  t.grab = off - g.thumbAt;
  t.offset = off;
  if (ScrollState *s = bar == SB_CTL ? state(hwnd) : nullptr) {
    s->tracking = true;
    s->trackCode = code;
    s->trackPos = pos;
  }
  SetCapture(hwnd);
  if (code == SB_LINEUP || code == SB_LINEDOWN) redraw_bar(hwnd, bar);
  if (code != SB_THUMBTRACK) {
    SetTimer(hwnd, kRepeatTimer, kFirstRepeatMs, repeat_tick);
    send_code(hwnd, bar, code, pos);
  }
}

void move_track(HWND hwnd, POINT screen) {
  Track &t = track();
  if (!t.active || t.hwnd != hwnd) return;
  ScrollGeometry g;
  int min, max, pos;
  UINT disabled;
  if (!geometry_of(hwnd, t.bar, g, min, max, pos, disabled)) return;
  int off = offset_of(hwnd, t.bar, screen);
  t.offset = off;
  if (t.code == SB_THUMBTRACK) {
    int p = pos_from_offset(min, max, g, off - t.grab);
    if (p != t.trackPos) {
      t.trackPos = p;
      if (ScrollState *s = t.bar == SB_CTL ? state(hwnd) : nullptr) s->trackPos = p;
      send_code(hwnd, t.bar, SB_THUMBTRACK, p);
    }
    return;
  }
  bool over = part_at(g, off) == t.code;
  if (over != t.over) {
    t.over = over;
    if (t.code == SB_LINEUP || t.code == SB_LINEDOWN) redraw_bar(hwnd, t.bar);
  }
}

POINT client_to_screen(HWND hwnd, LPARAM lParam) {
  POINT p{(short)LOWORD(lParam), (short)HIWORD(lParam)};
  ClientToScreen(hwnd, &p);
  return p;
}

} // namespace

ScrollGeometry scroll_geometry(int length, int thickness, int min, int max, int pos) {
  ScrollGeometry g;
  g.length = std::max(0, length);
  g.arrow = std::max(0, std::min(thickness, g.length / 2));
  int shaft = g.length - 2 * g.arrow;
  g.thumb = std::min(g.arrow, std::max(0, shaft));
  int span = max - min;
  g.thumbAt = g.arrow;
  if (span > 0 && shaft > g.thumb)
    g.thumbAt += (int)((long long)(clampi(pos, min, max) - min) * (shaft - g.thumb) / span);
  return g;
}

int scroll_pressed(HWND hwnd, int bar) {
  const Track &t = track();
  if (!t.active || t.hwnd != hwnd || t.bar != bar || !t.over) return 0;
  return t.code == SB_LINEUP ? 1 : t.code == SB_LINEDOWN ? 2 : 0;
}

bool window_bar_state(HWND hwnd, int bar, int &min, int &max, int &pos, int &pressed) {
  ScrollInfo *b = window_bar(hwnd, bar);
  if (!b) return false;
  min = b->min, max = b->max, pos = b->pos;
  pressed = scroll_pressed(hwnd, bar);
  return true;
}

void window_bar_mouse_down(HWND hwnd, int bar, POINT pt) { begin_track(hwnd, bar, pt); }

bool window_bar_mouse(HWND hwnd, UINT msg, LPARAM lParam) {
  Track &t = track();
  if (!t.active || t.hwnd != hwnd || t.bar == SB_CTL) return false;
  if (msg == WM_MOUSEMOVE) {
    move_track(hwnd, client_to_screen(hwnd, lParam));
  } else if (msg == WM_LBUTTONUP) {
    move_track(hwnd, client_to_screen(hwnd, lParam));
    end_track();
  } else if (msg == WM_CANCELMODE) {
    end_track();
  }
  return true;
}

// A freed window takes its bars' state and a scroll action in progress
// with it. Installed once, before the first window exists.
void register_scroll_hooks() {
  static bool done = false;
  if (done) return;
  done = true;
  cvwin::add_free_hook([](HWND hwnd) {
    window_bars().erase(hwnd);
    if (track().hwnd == hwnd) track() = Track{};
  });
}

namespace {
const bool kScrollHooks = (register_scroll_hooks(), true);
} // namespace

LRESULT ScrollBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  ScrollState *s = state(hwnd);
  if (!s && msg != WM_NCCREATE && msg != WM_CREATE) return DefWindowProc(hwnd, msg, wParam, lParam);
  switch (msg) {
  case WM_NCCREATE:
  case WM_CREATE:
    if (!s) set_ctl(hwnd, new ScrollState);
    return msg == WM_NCCREATE ? DefWindowProc(hwnd, msg, wParam, lParam) : 0;
  case WM_GETDLGCODE: return DLGC_WANTARROWS;
  case WM_LBUTTONDOWN:
  case WM_LBUTTONDBLCLK: begin_track(hwnd, SB_CTL, client_to_screen(hwnd, lParam)); return 0;
  case WM_MOUSEMOVE: move_track(hwnd, client_to_screen(hwnd, lParam)); return 0;
  case WM_LBUTTONUP:
    if (track().active && track().hwnd == hwnd) {
      move_track(hwnd, client_to_screen(hwnd, lParam));
      end_track();
    }
    return 0;
  case WM_CANCELMODE:
    if (track().active && track().hwnd == hwnd) end_track();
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
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_HOME:
    case VK_END: send_scroll(hwnd, SB_ENDSCROLL, s->pos);
    }
    return 0;
  case WM_ENABLE: invalidate(hwnd); return 0;
  case WM_ERASEBKGND: return 1;
  case WM_PAINT: paint_scrollbar(hwnd, s); return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

} // namespace cvdlg

using namespace cvdlg;

extern "C" {

int WINAPI SetScrollPos(HWND hwnd, int nBar, int nPos, BOOL bRedraw) {
  if (nBar == SB_CTL) {
    ScrollState *s = ctl_as<ScrollState>(hwnd, Kind::ScrollBar);
    if (!s) return 0;
    int old = s->pos;
    s->pos = clampi(nPos, std::min(s->min, s->max), std::max(s->min, s->max));
    if (bRedraw && s->pos != old) invalidate(hwnd);
    return old;
  }
  ScrollInfo *b = window_bar(hwnd, nBar);
  if (!b) return 0;
  int old = b->pos;
  b->pos = clampi(nPos, std::min(b->min, b->max), std::max(b->min, b->max));
  if (bRedraw && b->pos != old) cvnc::repaint(hwnd);
  return old;
}

int WINAPI GetScrollPos(HWND hwnd, int nBar) {
  if (nBar == SB_CTL) {
    ScrollState *s = ctl_as<ScrollState>(hwnd, Kind::ScrollBar);
    return s ? s->pos : 0;
  }
  ScrollInfo *b = window_bar(hwnd, nBar);
  return b ? b->pos : 0;
}

void WINAPI SetScrollRange(HWND hwnd, int nBar, int nMinPos, int nMaxPos, BOOL bRedraw) {
  if (nBar == SB_CTL) {
    ScrollState *s = ctl_as<ScrollState>(hwnd, Kind::ScrollBar);
    if (!s) return;
    s->min = nMinPos;
    s->max = nMaxPos;
    s->pos = clampi(s->pos, std::min(s->min, s->max), std::max(s->min, s->max));
    if (bRedraw) invalidate(hwnd);
    return;
  }
  ScrollInfo *b = window_bar(hwnd, nBar);
  if (!b) return;
  b->min = nMinPos;
  b->max = nMaxPos;
  b->pos = clampi(b->pos, std::min(b->min, b->max), std::max(b->min, b->max));
  b->shown = nMinPos != nMaxPos;
  set_bar_style(hwnd, nBar, b->shown);
  if (bRedraw) cvnc::repaint(hwnd);
}

void WINAPI GetScrollRange(HWND hwnd, int nBar, int *lpMinPos, int *lpMaxPos) {
  int lo = 0, hi = 0;
  if (nBar == SB_CTL) {
    if (ScrollState *s = ctl_as<ScrollState>(hwnd, Kind::ScrollBar)) {
      lo = s->min;
      hi = s->max;
    }
  } else if (ScrollInfo *b = window_bar(hwnd, nBar)) {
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
    if (ScrollInfo *b = window_bar(hwnd, bar)) {
      b->shown = bShow != 0;
      set_bar_style(hwnd, bar, b->shown);
    }
  }
}

BOOL WINAPI EnableScrollBar(HWND hwnd, int wSBflags, UINT wArrows) {
  bool changed = false;
  if (wSBflags == SB_CTL) {
    ScrollState *s = ctl_as<ScrollState>(hwnd, Kind::ScrollBar);
    if (!s) return FALSE;
    changed = s->disabled != (wArrows & 3);
    s->disabled = wArrows & 3;
  } else {
    for (int bar : {SB_HORZ, SB_VERT}) {
      if (wSBflags != bar && wSBflags != SB_BOTH) continue;
      ScrollInfo *b = window_bar(hwnd, bar);
      if (!b) return FALSE;
      if (b->disabled != (wArrows & 3)) changed = true;
      b->disabled = wArrows & 3;
    }
  }
  if (changed) {
    if (wSBflags == SB_CTL)
      invalidate(hwnd);
    else
      cvnc::repaint(hwnd);
  }
  return changed ? TRUE : FALSE;
}

} // extern "C"
