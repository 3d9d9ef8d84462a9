// MDI: the "MDICLIENT" window class, DefFrameProc and DefMDIChildProc, as
// far as a host frame with document children needs them.
//
// The client keeps its active child and whether it is maximized in its
// record. Messages keep their 16-bit forms where handles fit (window
// handles are below 0x10000): WM_MDIACTIVATE sent to a child
// carries wParam TRUE/FALSE (activated or not) and lParam
// MAKELONG(activated, deactivated); WM_MDIGETACTIVE returns
// MAKELONG(active child, maximized). Child ids count from idFirstChild of
// the CLIENTCREATESTRUCT in creation order and close up when one goes.
#include <windows.h>

#include <algorithm>

#include "wm.h"

namespace cvwin {

namespace {

// Makes repeated calls of register_builtin_classes harmless: the class is registered once.
bool g_registered = false;

// Returns a copy in the order of the client's child list, so callers can send messages that
// reorder or destroy children while they loop. Children being destroyed are left out, which keeps
// them from being numbered or chosen as successor.
std::vector<HWND> mdi_children(HWND client) {
  std::vector<HWND> r;
  Wnd *c = wnd(client);
  if (!c) return r;
  for (HWND h : c->children)
    if (Wnd *w = wnd(h); w && !w->destroying) r.push_back(h);
  return r;
}

void renumber(HWND client) {
  Wnd *c = wnd(client);
  if (!c) return;
  // Ids in creation order: keep the current ids' order.
  std::vector<HWND> kids = mdi_children(client);
  // The child list follows the z-order, so creation order survives only in the ids. With first id
  // 100, children 100 and 102 become 100 and 101.
  std::sort(kids.begin(), kids.end(), [](HWND a, HWND b) { return wnd(a)->id < wnd(b)->id; });
  UINT id = c->mdiFirstChild;
  for (HWND k : kids) wnd(k)->id = id++;
}

// Makes `child` the active one, or none if it is null. The old child is told first, then the new
// one is raised, told and perhaps focused. Handles are looked up again between steps because a
// window procedure may destroy windows.
void mdi_activate(HWND client, HWND child) {
  Wnd *c = wnd(client);
  if (!c) return;
  HWND old = c->mdiActive;
  if (old == child) {
    if (child && wnd(child)) SetFocus(child);
    return;
  }
  // Stored before any message goes out: handlers that ask for the active child get the new one,
  // and DefMDIChildProc does not start a second activation when the focus arrives.
  c->mdiActive = child;
  LPARAM lp = MAKELPARAM(from_hwnd(child), from_hwnd(old));
  if (old && wnd(old)) {
    SendMessage(old, WM_NCACTIVATE, FALSE, 0);
    SendMessage(old, WM_MDIACTIVATE, FALSE, lp);
  }
  if (child && wnd(child)) {
    SetWindowPos(child, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SendMessage(child, WM_NCACTIVATE, TRUE, 0);
    SendMessage(child, WM_MDIACTIVATE, TRUE, lp);
    // The maximized state passes from the old child to the new. The old one is no longer active
    // here, so a WM_SIZE it gets does not clear mdiMaximized in DefMDIChildProc.
    if (c->mdiMaximized && old && wnd(old) && IsZoomed(old)) {
      ShowWindow(old, SW_SHOWNORMAL);
      ShowWindow(child, SW_SHOWMAXIMIZED);
    }
    HWND top = toplevel_of(client);
    // The focus moves only if this frame is active or no window is, so activating a child in a
    // background frame does not take it from another window.
    if (GetActiveWindow() == top || !GetActiveWindow()) SetFocus(child);
  }
}

// With children A, B, C from the top, next after A is B, next after C is A, and previous is C. A
// lone child yields itself, so callers must compare the result. A `from` that is not listed, such
// as a dying child, yields the topmost.
HWND next_child(HWND client, HWND from, bool prev) {
  std::vector<HWND> kids = mdi_children(client);
  if (kids.empty()) return nullptr;
  auto it = std::find(kids.begin(), kids.end(), from);
  if (it == kids.end()) return kids.front();
  // Children are in z-order with the active one first: "next" is the one
  // below, wrapping; "previous" is the bottom one.
  if (prev) return kids.back();
  ++it;
  return it == kids.end() ? kids.front() : *it;
}

} // namespace

// Calls made from here can destroy the client, so several cases look up hwnd again before they
// touch its record afterwards.
LRESULT mdi_client_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Wnd *c = wnd(hwnd);
  if (!c) return 0;
  switch (msg) {
  case WM_CREATE: {
    auto *cs = reinterpret_cast<CREATESTRUCT *>(lParam);
    auto *ccs = cs ? reinterpret_cast<CLIENTCREATESTRUCT *>(cs->lpCreateParams) : nullptr;
    if (ccs) {
      c->mdiWindowMenu = ccs->hWindowMenu;
      c->mdiFirstChild = ccs->idFirstChild;
    }
    return 0;
  }
  case WM_MDICREATE: {
    auto *mcs = reinterpret_cast<MDICREATESTRUCT *>(lParam);
    if (!mcs) return 0;
    DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | static_cast<DWORD>(mcs->style);
    // Unless the client has MDIS_ALLCHILDSTYLES, every child gets the full document frame,
    // whatever styles the caller passed.
    if (!(c->style & MDIS_ALLCHILDSTYLES))
      style |= WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    if (c->mdiMaximized) style &= ~WS_MAXIMIZE;
    // Counting works because renumber leaves no gaps: first id 100 with three children gives 103.
    UINT id = c->mdiFirstChild + static_cast<UINT>(mdi_children(hwnd).size());
    int x = mcs->x, y = mcs->y, cx = mcs->cx, cy = mcs->cy;
    // -32768 is CW_USEDEFAULT in its 16-bit form. The default replaces both coordinates and steps
    // by 20 pixels, starting over after eight: with ten children open, n is 2 and the place is 40,
    // 40.
    if (x == CW_USEDEFAULT || x == -32768) {
      int n = static_cast<int>(mdi_children(hwnd).size() % 8);
      x = y = 20 * n;
    }
    // A default width replaces the height too: a client of 800 by 600 gives 600 by 450.
    if (cx == CW_USEDEFAULT || cx == -32768) {
      cx = (c->client.right - c->client.left) * 3 / 4;
      cy = (c->client.bottom - c->client.top) * 3 / 4;
    }
    // A new child also starts maximized when the client is in that state. It is created hidden and
    // unmaximized; the ShowWindow below then brings it up in its final state.
    bool maximize = (style & WS_MAXIMIZE) != 0 || c->mdiMaximized;
    style &= ~WS_MAXIMIZE;
    // For a child window the menu argument carries the id. `mcs` goes along as the creation
    // parameter, so the child's WM_CREATE can reach it.
    HWND child = CreateWindowEx(0, mcs->szClass, mcs->szTitle, style & ~WS_VISIBLE, x, y, cx, cy, hwnd,
                                reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), mcs->hOwner, mcs);
    if (!child || !wnd(hwnd)) return 0;
    // The newest child sits on top, but its id is the next in order.
    ShowWindow(child, maximize ? SW_SHOWMAXIMIZED : SW_SHOWNA);
    if (!wnd(child)) return 0;
    mdi_activate(hwnd, child);
    return reinterpret_cast<LRESULT>(child);
  }
  case WM_MDIDESTROY: {
    HWND child = reinterpret_cast<HWND>(wParam);
    Wnd *cw = wnd(child);
    if (!cw || cw->parent != hwnd) return 0;
    if (c->mdiActive == child) {
      // The successor is activated before the child is destroyed, so the WM_PARENTNOTIFY case no
      // longer finds the dying child active. A lone child has no successor.
      HWND next = next_child(hwnd, child, false);
      if (next == child) next = nullptr;
      // mdi_activate hands on the maximized state only while this flag is set.
      if (IsZoomed(child) && next) c->mdiMaximized = true;
      mdi_activate(hwnd, next);
      if (!next) c->mdiMaximized = false;
    }
    DestroyWindow(child);
    renumber(hwnd);
    return 0;
  }
  case WM_MDIACTIVATE: {
    HWND child = reinterpret_cast<HWND>(wParam);
    Wnd *cw = wnd(child);
    if (cw && cw->parent == hwnd) mdi_activate(hwnd, child);
    return 0;
  }
  case WM_MDIGETACTIVE: {
    // The stored handle may belong to a window that is gone.
    HWND a = wnd(c->mdiActive) ? c->mdiActive : nullptr;
    return MAKELRESULT(from_hwnd(a), (a && IsZoomed(a)) ? 1 : 0);
  }
  case WM_MDINEXT: {
    HWND from = wParam ? reinterpret_cast<HWND>(wParam) : c->mdiActive;
    HWND n = next_child(hwnd, from, lParam != 0);
    // Nothing to do without children, or when the only child is already active.
    if (!n || n == c->mdiActive) return 0;
    // Going forward sends the current child to the back, so repeated
    // WM_MDINEXT visits every child in turn.
    HWND old = c->mdiActive;
    mdi_activate(hwnd, n);
    // With A, B, C and A active, activating B gives B, A, C; moving A down gives B, C, A, so the
    // next call reaches C.
    if (!lParam && old && wnd(old) && wnd(hwnd))
      SetWindowPos(old, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return 0;
  }
  case WM_MDIMAXIMIZE: {
    HWND child = reinterpret_cast<HWND>(wParam);
    if (!wnd(child)) return 0;
    ShowWindow(child, SW_SHOWMAXIMIZED);
    if (wnd(hwnd)) wnd(hwnd)->mdiMaximized = true;
    return 0;
  }
  case WM_MDIRESTORE: {
    HWND child = reinterpret_cast<HWND>(wParam);
    if (!wnd(child)) return 0;
    ShowWindow(child, SW_RESTORE);
    if (wnd(hwnd)) wnd(hwnd)->mdiMaximized = false;
    return 0;
  }
  case WM_MDICASCADE: {
    std::vector<HWND> kids = mdi_children(hwnd);
    int n = 0;
    int cx = (c->client.right - c->client.left) * 3 / 4;
    int cy = (c->client.bottom - c->client.top) * 3 / 4;
    // Runs from the bottom child to the top one, so each later window lies 20 pixels further in
    // and leaves the captions beneath it visible. Minimized children take no step.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
      if (IsIconic(*it)) continue;
      if (IsZoomed(*it)) ShowWindow(*it, SW_RESTORE);
      SetWindowPos(*it, nullptr, 20 * n, 20 * n, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
      ++n;
    }
    if (wnd(hwnd)) wnd(hwnd)->mdiMaximized = false;
    return 0;
  }
  case WM_MDITILE: {
    std::vector<HWND> kids;
    for (HWND k : mdi_children(hwnd))
      if (!IsIconic(k)) kids.push_back(k);
    if (kids.empty()) return 0;
    int n = static_cast<int>(kids.size());
    int W = c->client.right - c->client.left, H = c->client.bottom - c->client.top;
    // Finds the smallest square grid that holds all windows, then drops unneeded rows: five
    // windows give 3 columns and 2 rows, or 2 columns and 3 rows after the horizontal swap. The
    // sixth cell stays empty.
    int cols = 1;
    while (cols * cols < n) ++cols;
    int rows = (n + cols - 1) / cols;
    if (wParam & MDITILE_HORIZONTAL) std::swap(cols, rows);
    for (int i = 0; i < n; ++i) {
      int r = i / cols, col = i % cols;
      if (IsZoomed(kids[i])) ShowWindow(kids[i], SW_RESTORE);
      // Multiplying before dividing keeps rounding errors from adding up over the columns.
      SetWindowPos(kids[i], nullptr, col * W / cols, r * H / rows, W / cols, H / rows,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (wnd(hwnd)) wnd(hwnd)->mdiMaximized = false;
    return 0;
  }
  case WM_MDIICONARRANGE: return 0;
  case WM_MDISETMENU: {
    // Menu handles do not fit the 16-bit halves of one lParam: wParam is
    // the frame's new menu, lParam the new window menu (NULL: keep).
    HWND frame = c->parent;
    // Read before SetMenu, since the old menu is the return value.
    HMENU oldFrameMenu = frame ? GetMenu(frame) : nullptr;
    if (wParam && frame) SetMenu(frame, reinterpret_cast<HMENU>(wParam));
    if (lParam) c->mdiWindowMenu = reinterpret_cast<HMENU>(lParam);
    return reinterpret_cast<LRESULT>(oldFrameMenu);
  }
  case WM_SIZE: {
    HWND a = c->mdiActive;
    // Only a maximized active child follows the client's size; others keep theirs.
    if (a && wnd(a) && IsZoomed(a))
      SetWindowPos(a, nullptr, 0, 0, LOWORD(lParam), HIWORD(lParam), SWP_NOZORDER | SWP_NOACTIVATE);
    return 0;
  }
  case WM_SETFOCUS:
    if (c->mdiActive && wnd(c->mdiActive)) SetFocus(c->mdiActive);
    return 0;
  case WM_PARENTNOTIFY:
    // A child destroyed directly (not through WM_MDIDESTROY): the next
    // one becomes active.
    if (LOWORD(wParam) == WM_DESTROY) {
      HWND child = to_hwnd(LOWORD(lParam));
      if (child == c->mdiActive) {
        // A child already marked as being destroyed is missing from the list, so the topmost
        // remaining one is chosen; the comparison covers one not yet marked.
        HWND next = next_child(hwnd, child, false);
        if (next == child) next = nullptr;
        mdi_activate(hwnd, next);
        if (wnd(hwnd) && !next) wnd(hwnd)->mdiMaximized = false;
      }
      if (wnd(hwnd)) renumber(hwnd); // the dying child is left out
    }
    return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

void register_builtin_classes() {
  if (g_registered) return;
  g_registered = true;
  WNDCLASS wc{};
  wc.lpfnWndProc = mdi_client_proc;
  wc.lpszClassName = "MDICLIENT";
  register_system_class(wc);
}

} // namespace cvwin

using namespace cvwin;

namespace {

// The MDI client among a frame's children.
HWND frame_client(HWND frame, HWND given) {
  // A live handle from the caller is taken as it is; the search runs only when it is null or
  // stale.
  if (wnd(given)) return given;
  Wnd *f = wnd(frame);
  if (!f) return nullptr;
  for (HWND h : f->children)
    if (Wnd *w = wnd(h); w && name_equal(w->className.c_str(), "MDICLIENT")) return h;
  return nullptr;
}

} // namespace

extern "C" {

// Cases that need the client fall through to DefWindowProc when there is none; those that return
// here bypass it.
LRESULT DefFrameProc(HWND hwnd, HWND hwndMDIClient, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND client = frame_client(hwnd, hwndMDIClient);
  Wnd *c = wnd(client);
  switch (msg) {
  case WM_COMMAND:
    if (c) {
      UINT id = LOWORD(wParam);
      std::vector<HWND> kids;
      // A command whose id equals a child's id activates that child. Returning at once matters,
      // because activation can reorder the list being walked.
      for (HWND h : c->children)
        if (Wnd *w = wnd(h); w && w->id == id && id >= c->mdiFirstChild) {
          SendMessage(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(h), 0);
          return 0;
        }
      // System commands of a maximized child come through the frame.
      if (id >= 0xF000 && c->mdiActive && IsZoomed(c->mdiActive))
        return SendMessage(c->mdiActive, WM_SYSCOMMAND, wParam, lParam);
    }
    break;
  case WM_SETFOCUS:
    if (client) {
      SetFocus(client);
      return 0;
    }
    break;
  case WM_SIZE:
    if (client) {
      RECT r;
      GetClientRect(hwnd, &r);
      // A client rectangle starts at 0, 0, so right and bottom are the width and height.
      MoveWindow(client, 0, 0, r.right, r.bottom, TRUE);
      return 0;
    }
    break;
  case WM_MDIGETACTIVE:
    // Callers ask the frame for its active child; the client knows.
    if (client) return SendMessage(client, WM_MDIGETACTIVE, wParam, lParam);
    break;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

LRESULT DefMDIChildProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Wnd *w = wnd(hwnd);
  if (!w) return 0;
  HWND client = w->parent;
  Wnd *c = wnd(client);
  switch (msg) {
  case WM_SETFOCUS:
  case WM_CHILDACTIVATE:
    // Focus given to an inactive child activates it, and mdi_activate sets the focus itself. Once
    // the child is active the message goes on to DefWindowProc, which ends the cycle.
    if (c && c->mdiActive != hwnd) {
      mdi_activate(client, hwnd);
      return 0;
    }
    break;
  case WM_CLOSE:
    if (c) {
      // Closing goes through the client so that a successor is activated and the ids close up.
      SendMessage(client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(hwnd), 0);
      return 0;
    }
    break;
  case WM_SYSCOMMAND:
    // The low four bits of a system command are reserved: 0xF032 still means SC_MAXIMIZE, 0xF030.
    switch (wParam & 0xFFF0) {
    case SC_MAXIMIZE:
      if (c) SendMessage(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(hwnd), 0);
      return 0;
    case SC_RESTORE:
      if (c) SendMessage(client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(hwnd), 0);
      return 0;
    case SC_NEXTWINDOW:
      if (c) SendMessage(client, WM_MDINEXT, 0, 0);
      return 0;
    case SC_PREVWINDOW:
      if (c) SendMessage(client, WM_MDINEXT, 0, 1);
      return 0;
    }
    break;
  case WM_SIZE:
    if (c) {
      // Any child that becomes maximized sets the flag, but only the active one clears it, so
      // restoring the old child during a switch leaves it set.
      if (wParam == SIZE_MAXIMIZED)
        c->mdiMaximized = true;
      else if (c->mdiActive == hwnd)
        c->mdiMaximized = false;
    }
    break;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// TRUE means the key was used and the caller should not translate or dispatch it. Only key presses
// with Ctrl held count.
BOOL TranslateMDISysAccel(HWND hwndClient, LPMSG msg) {
  if (!msg || !wnd(hwndClient)) return FALSE;
  if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return FALSE;
  if (!(GetKeyState(VK_CONTROL) & 0x8000)) return FALSE;
  Wnd *c = wnd(hwndClient);
  if (!c->mdiActive) return FALSE;
  if (msg->wParam == VK_F4) {
    // Sent as a system command, so the child's own procedure sees it first and can keep the window
    // open.
    SendMessage(c->mdiActive, WM_SYSCOMMAND, SC_CLOSE, 0);
    return TRUE;
  }
  if (msg->wParam == VK_F6 || msg->wParam == VK_TAB) {
    // Ctrl+F6 and Ctrl+Tab go forward; with Shift, lParam 1 makes WM_MDINEXT go back.
    SendMessage(hwndClient, WM_MDINEXT, 0, (GetKeyState(VK_SHIFT) & 0x8000) ? 1 : 0);
    return TRUE;
  }
  return FALSE;
}

} // extern "C"
