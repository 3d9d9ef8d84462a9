// Internal accessors of the window manager for the other parts of the
// Windows layer (GDI, dialogs, controls, menus). Not for users of the layer.
//
// Window records live in a table indexed by the handle value (0x10..0xFFFE);
// a destroyed slot is reused only after every other free slot was used
// once, so stale handles stay refused for a long time. Rectangles in a
// record are in the parent's client coordinates (screen coordinates for
// top-level windows); the helpers below give screen coordinates.
//
// This interface only grows: fields and functions are added, none change.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "win/types.h"
#include "win/user.h"

namespace cvwin {

struct WndClass;

struct Wnd {
  HWND hwnd = nullptr;
  WndClass *cls = nullptr;
  std::string className; // as registered
  WNDPROC proc = nullptr;
  HINSTANCE hInstance = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  HWND parent = nullptr;            // WS_CHILD windows only
  HWND owner = nullptr;             // popups and overlapped windows
  UINT_PTR id = 0;                  // child id (hMenu argument of CreateWindow for children)
  HMENU menu = nullptr;             // menu of a top-level window (SetMenu)
  RECT rect{};                      // window rectangle, parent client coordinates
  std::string text;                 // 1252 bytes
  std::vector<unsigned char> extra; // cbWndExtra bytes
  std::vector<HWND> children;       // z-order, top first
  bool destroying = false;
  bool shownOnce = false; // first-show hook already ran
  // Update region as a list of rectangles in client coordinates, kept by
  // InvalidateRect/ValidateRect/BeginPaint. WM_PAINT is produced while it
  // is non-empty (or internalPaint is set).
  std::vector<RECT> update;
  bool eraseBackground = false; // WM_ERASEBKGND due at the next BeginPaint
  bool internalPaint = false;
  // Room for the other parts of the layer (controls, dialogs, GDI surface).
  void *gdiData = nullptr;
  void *dlgData = nullptr;
  void *ctlData = nullptr;
  void *menuData = nullptr;
  // MDI: for a MDICLIENT window, its children's bookkeeping.
  HWND mdiActive = nullptr;
  bool mdiMaximized = false;
  HMENU mdiWindowMenu = nullptr;
  UINT mdiFirstChild = 0;
  // Client area in window coordinates (0,0 is the window's top left):
  // what WM_NCCALCSIZE left after the frame, caption, menu bar and scroll
  // bars. Equal to the whole window for a window without a frame.
  RECT client{};
  LONG_PTR userData = 0; // GWL_USERDATA
  RECT normalRect{};     // rectangle to restore from minimized/maximized
};

// The record of a live window, or nullptr for a stale/unknown handle.
Wnd *wnd(HWND hwnd);
// Live top-level windows (no WS_CHILD) in z-order, top first.
std::vector<HWND> toplevel_windows();
// The parent chain from hwnd (inclusive) up to its top-level window.
std::vector<HWND> parent_chain(HWND hwnd);
// hwnd's top-level ancestor (itself for a top-level window).
HWND toplevel_of(HWND hwnd);
// Window and client rectangles in screen coordinates.
RECT window_rect_screen(HWND hwnd);
RECT client_rect_screen(HWND hwnd);
// Visible: WS_VISIBLE set on the window and on every ancestor.
bool is_really_visible(HWND hwnd);
// Recomputes the client area (WM_NCCALCSIZE) after a change of style,
// menu or scroll bars, and sends WM_SIZE when the client size changed.
void recalc_client(HWND hwnd);
// Screen size in pixels (the desktop window's rectangle).
constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
// Ask for a WM_PAINT check (call after changing Wnd::update).
void paint_changed(HWND hwnd);

// Hooks for top-level windows: when one is first shown, and when one is
// about to be destroyed (before WM_DESTROY). Several can be installed.
using WndHook = std::function<void(HWND)>;
void add_first_shown_hook(WndHook fn);
void add_destroy_hook(WndHook fn);
// Called for every window just before its record is freed (after
// WM_NCDESTROY): other parts free what they keep in gdiData, ctlData...
void add_free_hook(WndHook fn);

// Handlers that DefWindowProc calls for one message before its own
// default (e.g. GDI for WM_ERASEBKGND/WM_PAINT, dialogs for WM_CTLCOLOR).
// The last installed handler for a message wins.
using DefProcHandler = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
void set_defwindowproc_handler(UINT msg, DefProcHandler fn);

// Built-in window classes registered by other parts (controls, dialogs):
// found for every hInstance, like CS_GLOBALCLASS classes.
ATOM register_system_class(const WNDCLASS &wc);

// The bytes of a resource of a module (hInstance NULL: the program), by
// number (MAKEINTRESOURCE) or name; false when the module has none.
bool resource_bytes(HINSTANCE hInstance, LPCSTR name, LPCSTR type, const void **data, size_t *size);

} // namespace cvwin
