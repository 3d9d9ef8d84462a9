// DefWindowProc: the default behaviour every window procedure falls back on.
//
// Text messages keep the window's text; WM_CLOSE destroys the window;
// WM_WINDOWPOSCHANGED turns into WM_MOVE and WM_SIZE; activation gives the
// window the focus; WM_PAINT validates the window. Other parts of the layer
// take over single messages (GDI erases backgrounds and paints, dialogs
// answer WM_CTLCOLOR) through set_defwindowproc_handler.
#include <windows.h>

#include <algorithm>
#include <cstring>

#include "wm.h"

using namespace cvwin;

// Looks the window up, offers the message to a handler registered for that message number, and
// only then falls into the built-in switch. Several cases send further messages instead of acting
// directly: Alt+F4 becomes WM_SYSCOMMAND, that becomes WM_CLOSE, and that destroys the window.
// Each step passes through the window's own procedure, which can stop the chain. An unknown window
// or an unlisted message answers 0.
extern "C" LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Wnd *w = wnd(hwnd);
  if (!w) return 0;
  {
    // A registered handler replaces the built-in case completely, its result being final; a null
    // entry falls through to the switch.
    auto &h = wm().defHandlers;
    auto it = h.find(msg);
    if (it != h.end() && it->second) return it->second(hwnd, msg, wParam, lParam);
  }
  switch (msg) {
  case WM_NCCREATE: {
    auto *cs = reinterpret_cast<CREATESTRUCT *>(lParam);
    if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) w->text = cs->lpszName;
    return TRUE;
  }
  case WM_NCCALCSIZE: {
    // The frame takes what the style asks for, with the display's VGA
    // metrics: border 1, dialog and sizing frames 4, caption 20 (its
    // lower line shared with the frame), menu bar 18, scroll bars 17.
    auto *p = reinterpret_cast<NCCALCSIZE_PARAMS *>(lParam);
    if (!p) return 0;
    RECT c = p->rgrc[0];
    if (!(w->style & WS_MINIMIZE)) {
      int frame = 0;
      // The frame widths exclude each other, so the widest is tested first. WS_CAPTION contains
      // WS_BORDER and WS_DLGFRAME, so a plain captioned window gets frame 1: 200 x 100 leaves a
      // client area of 198 x 79 (100 - 2 - 19).
      if (w->style & WS_THICKFRAME)
        frame = 4;
      else if ((w->exStyle & WS_EX_DLGMODALFRAME) || ((w->style & WS_DLGFRAME) && !(w->style & WS_BORDER)))
        frame = 4;
      else if (w->style & WS_BORDER)
        frame = 1;
      InflateRect(&c, -frame, -frame);
      if ((w->style & WS_CAPTION) == WS_CAPTION) c.top += 19;
      // For a child window the menu argument of CreateWindow carries its control id, so it takes
      // no menu bar space.
      if (!(w->style & WS_CHILD) && w->menu) c.top += 18;
      if (w->style & WS_VSCROLL) c.right -= 17;
      if (w->style & WS_HSCROLL) c.bottom -= 17;
    }
    // A window smaller than its frame gets an empty client area, never a negative one.
    if (c.right < c.left) c.right = c.left;
    if (c.bottom < c.top) c.bottom = c.top;
    p->rgrc[0] = c;
    return 0;
  }
  case WM_SETTEXT: {
    const char *t = reinterpret_cast<const char *>(lParam);
    w->text = t ? t : "";
    return TRUE;
  }
  case WM_GETTEXT: {
    char *buf = reinterpret_cast<char *>(lParam);
    if (!buf || wParam == 0) return 0;
    // wParam counts the terminating null: with 5, "Hello!" is copied as "Hell" and 4 is returned.
    size_t n = std::min(w->text.size(), static_cast<size_t>(wParam) - 1);
    memcpy(buf, w->text.data(), n);
    buf[n] = 0;
    return static_cast<LRESULT>(n);
  }
  case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w->text.size());
  case WM_CLOSE: DestroyWindow(hwnd); return 0;
  case WM_PAINT:
    w->update.clear();
    w->eraseBackground = false;
    w->internalPaint = false;
    return 0;
  case WM_ERASEBKGND: return w->cls && w->cls->wc.hbrBackground ? 1 : 0;
  case WM_WINDOWPOSCHANGED: {
    auto *wp = reinterpret_cast<WINDOWPOS *>(lParam);
    if (!wp) return 0;
    if (!(wp->flags & SWP_NOSIZE)) {
      UINT kind = (w->style & WS_MINIMIZE)   ? SIZE_MINIMIZED
                  : (w->style & WS_MAXIMIZE) ? SIZE_MAXIMIZED
                                             : SIZE_RESTORED;
      SendMessage(hwnd, WM_SIZE, kind,
                  MAKELPARAM(w->client.right - w->client.left, w->client.bottom - w->client.top));
      // The WM_SIZE handler may destroy the window, so w is looked up again before WM_MOVE reads
      // it.
      if (!(w = wnd(hwnd))) return 0;
    }
    if (!(wp->flags & SWP_NOMOVE))
      SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(w->rect.left + w->client.left, w->rect.top + w->client.top));
    return 0;
  }
  case WM_ACTIVATE:
    if (LOWORD(wParam) != WA_INACTIVE && !(w->style & WS_MINIMIZE)) SetFocus(hwnd);
    return 0;
  case WM_NCACTIVATE: return TRUE;
  case WM_MOUSEACTIVATE:
    if ((w->style & WS_CHILD) && w->parent) {
      // The parent decides first; only its zero answer lets the child activate.
      LRESULT r = SendMessage(w->parent, WM_MOUSEACTIVATE, wParam, lParam);
      if (r) return r;
    }
    return MA_ACTIVATE;
  case WM_SETCURSOR:
    if ((w->style & WS_CHILD) && w->parent) return SendMessage(w->parent, WM_SETCURSOR, wParam, lParam);
    return FALSE;
  case WM_NCHITTEST: {
    RECT r = window_rect_screen(hwnd);
    // The casts keep the sign of screen coordinates left of or above the origin: 0xFFF6 is -10,
    // not 65526.
    POINT pt{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))};
    if (!PtInRect(&r, pt)) return HTNOWHERE;
    RECT c = client_rect_screen(hwnd);
    if (PtInRect(&c, pt)) return HTCLIENT;
    if ((w->style & WS_CAPTION) == WS_CAPTION && pt.y < c.top) return HTCAPTION;
    return HTBORDER;
  }
  case WM_SYSCOMMAND:
    // The low four bits of a system command are reserved for the system, so 0xF063 still matches
    // SC_CLOSE (0xF060).
    switch (wParam & 0xFFF0) {
    case SC_CLOSE: SendMessage(hwnd, WM_CLOSE, 0, 0); return 0;
    case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); return 0;
    case SC_MAXIMIZE: ShowWindow(hwnd, SW_MAXIMIZE); return 0;
    case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); return 0;
    }
    return 0;
  case WM_SYSKEYDOWN:
    // Bit 29 of lParam, 0x2000 in its high word, is set while Alt is held.
    if (wParam == VK_F4 && (HIWORD(lParam) & 0x2000) && !(w->style & WS_CHILD))
      SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    return 0;
  case WM_QUERYENDSESSION:
  case WM_QUERYOPEN: return TRUE;
  case WM_CANCELMODE:
    if (GetCapture() == hwnd) ReleaseCapture();
    return 0;
  case WM_CHARTOITEM:
  // -1 tells the list box to carry out its own default action for the key.
  case WM_VKEYTOITEM: return -1;
  case WM_GETMINMAXINFO:
  case WM_SHOWWINDOW:
  case WM_NCDESTROY:
  case WM_DESTROY:
  case WM_CREATE:
  default: return 0;
  }
}
