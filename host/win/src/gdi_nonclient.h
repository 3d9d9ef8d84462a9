// The non-client area of a window: where its frame, caption, menu bar and
// scroll bars lie, for the painter, the hit test and the mouse handling of
// the window's scroll bars and menu bar. Rectangles are in window
// coordinates (0,0 is the window's top left corner).
#pragma once

#include "win/types.h"
#include "win/user.h"

namespace cvnc {

struct Layout {
  int width = 0, height = 0; // the window rectangle's size
  int frame = 0;             // frame thickness: 0, 1 (border) or 4 (dialog/sizing frame)
  bool caption = false;      // WS_CAPTION: caption bar in `captionRect`
  bool sysMenu = false;      // WS_SYSMENU box at the caption's left end
  RECT captionRect{};        // caption bar, its lowest row the black line under it
  RECT sysMenuRect{};
  bool menu = false; // a menu bar in `menuRect` (top-level windows with SetMenu)
  RECT menuRect{};   // its lowest row the line under the bar
  bool vscroll = false, hscroll = false;
  RECT vscrollRect{}, hscrollRect{}, corner{}; // corner: where both bars meet
  RECT client{};
};

// False for a stale handle.
bool layout(HWND hwnd, Layout &out);
// The window has something outside its client area to paint.
bool has_nonclient(HWND hwnd);
// The frame looks different from when it was last painted.
bool frame_changed(HWND hwnd);
// The frame painter, run for WM_NCPAINT by DefWindowProc.
void paint(HWND hwnd);
// Repaints the window's frame now when it is visible.
void repaint(HWND hwnd);
// Installs the non-client handlers of DefWindowProc (once).
void install();

} // namespace cvnc

namespace cvdlg {
// Scroll bars (ctl_paint.cpp): one bar in `r` of `hdc`. pressed: 0 none,
// 1 the up/left arrow, 2 the down/right arrow.
void draw_scroll_bar(HDC hdc, const RECT &r, bool vertical, int min, int max, int pos, bool enabled,
                     int pressed);
// A window's standard bar (ctl_scroll.cpp); false when the window has none.
bool window_bar_state(HWND hwnd, int bar, int &min, int &max, int &pos, int &pressed);
// Mouse on a window's standard bar (ctl_scroll.cpp), pt in screen coordinates.
void window_bar_mouse_down(HWND hwnd, int bar, POINT pt);
// Client mouse messages while a window bar is tracked (WM_MOUSEMOVE,
// WM_LBUTTONUP, WM_CANCELMODE); false when no bar of hwnd is tracked.
bool window_bar_mouse(HWND hwnd, UINT msg, LPARAM lParam);
// The menu bar (menu_menu.cpp): its items in `bar` of `hdc`.
void paint_menu_bar(HWND hwnd, HDC hdc, const RECT &bar);
// The index of the menu bar item under x (window coordinates), or -1.
int menu_bar_item_at(HWND hwnd, int x);
// Opens menu bar item `index` as the menu loop does (menu_menu.cpp).
void menu_bar_open(HWND hwnd, int index);
} // namespace cvdlg
