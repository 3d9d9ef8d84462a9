// The non-client area: frame, caption, menu bar and scroll bars of every
// window that has them, top-level or child (an edit field with WS_BORDER,
// a list box with WS_VSCROLL).
//
// One mechanism paints it: WM_NCPAINT, answered by DefWindowProc through
// the painter here. BeginPaint sends WM_NCPAINT when the background is due
// (a window is shown, moved, resized or wholly invalidated) or when the
// frame's look changed since it was last painted (size, style, caption
// text, menu); a new caption text and the calls that change a window's
// scroll bars or menu bar repaint it at once.
//
// The layout follows the client area that WM_NCCALCSIZE left, so a window
// procedure with its own frame metrics (the dialogs: caption 18 above the
// client) gets its frame painted where its client area leaves room: the
// frame is client.left thick, the caption fills the band above the menu
// bar with a black line as its lowest row, the bars stand right of and
// below the client area.
#include "gdi_nonclient.h"

#include <map>
#include <string>

#include "gdi_internal.h"
#include "internal.h"
#include "win/dialogs.h"
#include "win/gdi.h"

namespace cvnc {
namespace {

constexpr int kMenuBar = 18; // menu bar height, the line under it included
constexpr int kBar = 17;     // scroll bar thickness

// What the painted frame showed; a difference makes the frame due again.
struct Painted {
  int width = -1, height = -1;
  RECT client{};
  DWORD style = 0;
  std::string caption;
  HMENU menu = nullptr;
};

std::map<HWND, Painted> &painted() {
  static auto *m = new std::map<HWND, Painted>;
  return *m;
}

Painted look_of(cvwin::Wnd *w) {
  Painted p;
  p.width = w->rect.right - w->rect.left;
  p.height = w->rect.bottom - w->rect.top;
  p.client = w->client;
  p.style = w->style & (WS_BORDER | WS_DLGFRAME | WS_THICKFRAME | WS_SYSMENU | WS_HSCROLL | WS_VSCROLL |
                        WS_MINIMIZE | WS_MAXIMIZE | WS_VISIBLE);
  if ((w->style & WS_CAPTION) == WS_CAPTION) p.caption = w->text;
  if (!(w->style & WS_CHILD)) p.menu = w->menu;
  return p;
}

bool same(const Painted &a, const Painted &b) {
  return a.width == b.width && a.height == b.height && EqualRect(&a.client, &b.client) &&
         a.style == b.style && a.caption == b.caption && a.menu == b.menu;
}

void fill(HDC hdc, const RECT &r, COLORREF c) {
  if (IsRectEmpty(&r)) return;
  HBRUSH b = CreateSolidBrush(c);
  FillRect(hdc, &r, b);
  DeleteObject(b);
}

void ring(HDC hdc, const RECT &r, COLORREF c) {
  HBRUSH b = CreateSolidBrush(c);
  FrameRect(hdc, &r, b);
  DeleteObject(b);
}

void paint_caption(HDC hdc, cvwin::Wnd *w, const Layout &l) {
  RECT cap = l.captionRect;
  COLORREF black = GetSysColor(COLOR_WINDOWFRAME);
  fill(hdc, RECT{cap.left, cap.top, cap.right, cap.bottom - 1}, GetSysColor(COLOR_ACTIVECAPTION));
  fill(hdc, RECT{cap.left, cap.bottom - 1, cap.right, cap.bottom}, black);
  RECT textRect{cap.left, cap.top, cap.right, cap.bottom - 1};
  if (l.sysMenu) {
    RECT box = l.sysMenuRect;
    fill(hdc, box, GetSysColor(COLOR_BTNFACE));
    fill(hdc, RECT{box.right, box.top, box.right + 1, box.bottom}, black);
    RECT bar{box.left + 4, box.top + 7, box.right - 4, box.top + 10};
    fill(hdc, bar, GetSysColor(COLOR_WINDOW));
    ring(hdc, bar, black);
    textRect.left = box.right + 1;
  }
  HGDIOBJ old = SelectObject(hdc, GetStockObject(SYSTEM_FONT));
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, GetSysColor(COLOR_CAPTIONTEXT));
  DrawText(hdc, w->text.c_str(), int(w->text.size()), &textRect,
           DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(hdc, old);
}

LRESULT on_ncpaint(HWND hwnd, UINT, WPARAM, LPARAM) {
  paint(hwnd);
  return 0;
}

// The caption is part of the frame: a new text shows at once.
LRESULT on_settext(HWND hwnd, UINT, WPARAM, LPARAM lParam) {
  cvwin::Wnd *w = cvwin::wnd(hwnd);
  if (!w) return FALSE;
  const char *t = reinterpret_cast<const char *>(lParam);
  w->text = t ? t : "";
  if ((w->style & WS_CAPTION) == WS_CAPTION) repaint(hwnd);
  return TRUE;
}

// The window manager's hit test with the parts of the frame painted here.
LRESULT on_nchittest(HWND hwnd, UINT, WPARAM, LPARAM lParam) {
  Layout l;
  if (!layout(hwnd, l)) return HTNOWHERE;
  RECT wr = cvwin::window_rect_screen(hwnd);
  POINT pt{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))};
  if (!PtInRect(&wr, pt)) return HTNOWHERE;
  POINT p{pt.x - wr.left, pt.y - wr.top};
  if (PtInRect(&l.client, p)) return HTCLIENT;
  if (l.vscroll && PtInRect(&l.vscrollRect, p)) return HTVSCROLL;
  if (l.hscroll && PtInRect(&l.hscrollRect, p)) return HTHSCROLL;
  if (l.menu && PtInRect(&l.menuRect, p)) return HTMENU;
  if (l.caption && PtInRect(&l.captionRect, p)) {
    if (l.sysMenu && PtInRect(&l.sysMenuRect, p)) return HTSYSMENU;
    return HTCAPTION;
  }
  return HTBORDER;
}

LRESULT on_nclbuttondown(HWND hwnd, UINT, WPARAM wParam, LPARAM lParam) {
  POINT pt{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))};
  switch (wParam) {
  case HTVSCROLL: cvdlg::window_bar_mouse_down(hwnd, SB_VERT, pt); break;
  case HTHSCROLL: cvdlg::window_bar_mouse_down(hwnd, SB_HORZ, pt); break;
  case HTMENU: {
    RECT wr = cvwin::window_rect_screen(hwnd);
    int item = cvdlg::menu_bar_item_at(hwnd, pt.x - wr.left);
    if (item >= 0) cvdlg::menu_bar_open(hwnd, item);
    break;
  }
  default: break;
  }
  return 0;
}

// The mouse while a window's own scroll bar is pressed.
LRESULT on_bar_mouse(HWND hwnd, UINT msg, WPARAM, LPARAM lParam) {
  if (cvdlg::window_bar_mouse(hwnd, msg, lParam)) return 0;
  if (msg == WM_CANCELMODE && GetCapture() == hwnd) ReleaseCapture();
  return 0;
}

// A window procedure that leaves WM_PAINT to DefWindowProc still gets its
// frame and background painted, as BeginPaint does them.
LRESULT on_paint(HWND hwnd, UINT, WPARAM, LPARAM) {
  PAINTSTRUCT ps;
  if (BeginPaint(hwnd, &ps)) EndPaint(hwnd, &ps);
  if (cvwin::Wnd *w = cvwin::wnd(hwnd)) {
    w->update.clear();
    w->internalPaint = false;
  }
  return 0;
}

} // namespace

bool layout(HWND hwnd, Layout &l) {
  cvwin::Wnd *w = cvwin::wnd(hwnd);
  if (!w) return false;
  l = Layout{};
  l.width = w->rect.right - w->rect.left;
  l.height = w->rect.bottom - w->rect.top;
  l.client = w->client;
  const RECT &c = w->client;
  l.frame = std::max(0, int(c.left));
  l.vscroll = (w->style & WS_VSCROLL) && !(w->style & WS_MINIMIZE);
  l.hscroll = (w->style & WS_HSCROLL) && !(w->style & WS_MINIMIZE);
  if (l.vscroll) l.vscrollRect = RECT{c.right, c.top, c.right + kBar, c.bottom};
  if (l.hscroll) l.hscrollRect = RECT{c.left, c.bottom, c.right, c.bottom + kBar};
  if (l.vscroll && l.hscroll) l.corner = RECT{c.right, c.bottom, c.right + kBar, c.bottom + kBar};
  int top = c.top;
  l.menu = !(w->style & WS_CHILD) && w->menu && top - l.frame >= kMenuBar;
  if (l.menu) {
    l.menuRect = RECT{l.frame, top - kMenuBar, l.width - l.frame, top};
    top -= kMenuBar;
  }
  l.caption = (w->style & WS_CAPTION) == WS_CAPTION && top > l.frame;
  if (l.caption) {
    l.captionRect = RECT{l.frame, l.frame, l.width - l.frame, top};
    l.sysMenu = (w->style & WS_SYSMENU) != 0;
    int h = top - l.frame - 1;
    if (l.sysMenu) l.sysMenuRect = RECT{l.frame, l.frame, l.frame + h, l.frame + h};
  }
  return true;
}

bool has_nonclient(HWND hwnd) {
  cvwin::Wnd *w = cvwin::wnd(hwnd);
  if (!w) return false;
  const RECT &c = w->client;
  return c.left > 0 || c.top > 0 || c.right < w->rect.right - w->rect.left ||
         c.bottom < w->rect.bottom - w->rect.top;
}

bool frame_changed(HWND hwnd) {
  cvwin::Wnd *w = cvwin::wnd(hwnd);
  if (!w) return false;
  auto it = painted().find(hwnd);
  return it == painted().end() || !same(it->second, look_of(w));
}

void paint(HWND hwnd) {
  cvwin::Wnd *w = cvwin::wnd(hwnd);
  if (!w) return;
  painted()[hwnd] = look_of(w);
  Layout l;
  if (!layout(hwnd, l) || !has_nonclient(hwnd)) return;
  HDC hdc = GetWindowDC(hwnd);
  if (!hdc) return;
  COLORREF black = GetSysColor(COLOR_WINDOWFRAME);
  RECT all{0, 0, l.width, l.height};
  if (l.frame == 1) {
    ring(hdc, all, black);
  } else if (l.frame > 1) {
    // Black outline, the border colour, a black inner line.
    RECT r = all;
    ring(hdc, r, black);
    HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_ACTIVEBORDER));
    for (int k = 1; k < l.frame - 1; ++k) {
      InflateRect(&r, -1, -1);
      FrameRect(hdc, &r, face);
    }
    DeleteObject(face);
    InflateRect(&r, -1, -1);
    ring(hdc, r, black);
  }
  if (l.caption) paint_caption(hdc, w, l);
  if (l.menu) {
    RECT bar = l.menuRect;
    fill(hdc, RECT{bar.left, bar.top, bar.right, bar.bottom - 1}, GetSysColor(COLOR_MENU));
    fill(hdc, RECT{bar.left, bar.bottom - 1, bar.right, bar.bottom}, black);
    cvdlg::paint_menu_bar(hwnd, hdc, RECT{bar.left, bar.top, bar.right, bar.bottom - 1});
  }
  bool enabled = !(w->style & WS_DISABLED);
  for (int bar : {SB_HORZ, SB_VERT}) {
    if (!(bar == SB_HORZ ? l.hscroll : l.vscroll)) continue;
    int mn = 0, mx = 100, pos = 0, pressed = 0;
    cvdlg::window_bar_state(hwnd, bar, mn, mx, pos, pressed);
    cvdlg::draw_scroll_bar(hdc, bar == SB_HORZ ? l.hscrollRect : l.vscrollRect, bar == SB_VERT, mn, mx, pos,
                           enabled, pressed);
  }
  if (l.vscroll && l.hscroll) fill(hdc, l.corner, GetSysColor(COLOR_BTNFACE));
  ReleaseDC(hwnd, hdc);
}

void repaint(HWND hwnd) {
  if (cvwin::is_really_visible(hwnd) && has_nonclient(hwnd)) SendMessage(hwnd, WM_NCPAINT, 1, 0);
}

void install() {
  static bool done = false;
  if (done) return;
  done = true;
  cvwin::add_free_hook([](HWND h) { painted().erase(h); });
  cvwin::set_defwindowproc_handler(WM_NCPAINT, on_ncpaint);
  cvwin::set_defwindowproc_handler(WM_PAINT, on_paint);
  cvwin::set_defwindowproc_handler(WM_SETTEXT, on_settext);
  cvwin::set_defwindowproc_handler(WM_NCHITTEST, on_nchittest);
  cvwin::set_defwindowproc_handler(WM_NCLBUTTONDOWN, on_nclbuttondown);
  cvwin::set_defwindowproc_handler(WM_MOUSEMOVE, on_bar_mouse);
  cvwin::set_defwindowproc_handler(WM_LBUTTONUP, on_bar_mouse);
  cvwin::set_defwindowproc_handler(WM_CANCELMODE, on_bar_mouse);
}

} // namespace cvnc

namespace {
// The handlers are in place before the first window is created.
const bool kInstalled = (cvnc::install(), true);
} // namespace
