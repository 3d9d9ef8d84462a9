// Window records: classes, creation and destruction, parent and owner,
// z-order, styles, position, text, extra bytes and window longs,
// properties, focus, activation and capture.
//
// A window handle is the index of its record in a table of 0x10000 slots.
// New handles are taken round-robin from the slot after the last one
// issued, so a destroyed handle is not issued again until every other slot
// was used once: a stale handle is refused instead of reaching a new
// window. Child windows keep their siblings in z-order with the first
// created on top (the order dialogs use for tabbing); a new top-level
// window goes to the top of the screen's z-order.
//
// Creation sends WM_GETMINMAXINFO (top-level windows), WM_NCCREATE,
// WM_NCCALCSIZE, WM_CREATE, then WM_SIZE and WM_MOVE, WM_PARENTNOTIFY to the
// parent, and shows the window if WS_VISIBLE was given. Destruction sends
// WM_DESTROY to the window and then to its children (parents first), and
// WM_NCDESTROY to the children first and the window last, as Windows does.
#include <windows.h>

#include <algorithm>
#include <cstring>

#include "wm.h"

namespace cvwin {

// The state is built on the first call, so code that runs during static initialisation can already
// use it.
WM &wm() {
  static WM *state = new WM(); // never destroyed: windows may be touched at exit
  return *state;
}

// The range test keeps the value inside the table and refuses null and 0xFFFF. A handler called
// through SendMessage may destroy any window, so code in this file looks the handle up again after
// a message instead of keeping the old pointer.
Wnd *wnd(HWND hwnd) {
  uintptr_t v = reinterpret_cast<uintptr_t>(hwnd);
  if (v == 0 || v >= 0xFFFF) return nullptr;
  Wnd *w = wm().table[v];
  return w;
}

// Compares without regard to case by the 1252 mapping. A null name equals only another null.
bool name_equal(const char *a, const char *b) {
  if (!a || !b) return a == b;
  while (*a && *b) {
    if (upper1252(static_cast<unsigned char>(*a)) != upper1252(static_cast<unsigned char>(*b))) return false;
    ++a;
    ++b;
  }
  // One string has ended here; they are equal only if both have, so "edit" does not match
  // "editor".
  return *a == *b;
}

std::string name_upper(const char *s) {
  std::string r;
  if (!s) return r;
  for (; *s; ++s) r.push_back(static_cast<char>(upper1252(static_cast<unsigned char>(*s))));
  return r;
}

std::vector<HWND> toplevel_windows() {
  std::vector<HWND> r;
  for (HWND h : wm().top)
    if (wnd(h)) r.push_back(h);
  return r;
}

// The list starts with the window itself and ends with its top-level window; a dead handle gives
// an empty list.
std::vector<HWND> parent_chain(HWND hwnd) {
  std::vector<HWND> r;
  for (Wnd *w = wnd(hwnd); w; w = wnd(w->parent)) r.push_back(w->hwnd);
  return r;
}

HWND toplevel_of(HWND hwnd) {
  Wnd *w = wnd(hwnd);
  if (!w) return nullptr;
  while (w->parent && wnd(w->parent)) w = wnd(w->parent);
  return w->hwnd;
}

// A child's rect is relative to its parent's client area, so this function and client_rect_screen
// call each other up the parent chain. A child at 10,20 in a parent whose client area starts at
// screen 100,150 lies at 110,170.
RECT window_rect_screen(HWND hwnd) {
  Wnd *w = wnd(hwnd);
  if (!w) return RECT{};
  RECT r = w->rect;
  if (w->parent) {
    RECT p = client_rect_screen(w->parent);
    OffsetRect(&r, p.left, p.top);
  }
  return r;
}

RECT client_rect_screen(HWND hwnd) {
  Wnd *w = wnd(hwnd);
  if (!w) return RECT{};
  // The stored client rectangle is measured from the window's own top left corner, so the window's
  // screen position is added to all four edges.
  RECT r = window_rect_screen(hwnd);
  return RECT{r.left + w->client.left, r.top + w->client.top, r.left + w->client.right,
              r.top + w->client.bottom};
}

bool is_really_visible(HWND hwnd) {
  Wnd *w = wnd(hwnd);
  if (!w) return false;
  // One hidden ancestor is enough to hide the window, whatever its own style says.
  for (; w; w = wnd(w->parent))
    if (!(w->style & WS_VISIBLE)) return false;
  return true;
}

void paint_changed(HWND) {}

void add_first_shown_hook(WndHook fn) { wm().firstShownHooks.push_back(std::move(fn)); }
void add_destroy_hook(WndHook fn) { wm().destroyHooks.push_back(std::move(fn)); }
void add_free_hook(WndHook fn) { wm().freeHooks.push_back(std::move(fn)); }
// There is one handler per message; setting another replaces the earlier one.
void set_defwindowproc_handler(UINT msg, DefProcHandler fn) { wm().defHandlers[msg] = fn; }

void invalidate_all(HWND hwnd, bool erase) {
  Wnd *w = wnd(hwnd);
  if (!w) return;
  // The update region is in client coordinates, so the client area is moved to the origin and just
  // its size is kept.
  RECT c{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
  // The whole area replaces the rectangles gathered so far, since it covers them. With erase false
  // an earlier request to erase stays in force.
  w->update.clear();
  if (!IsRectEmpty(&c)) w->update.push_back(c);
  if (erase) w->eraseBackground = true;
}

// Adds a rectangle (client coordinates of hwnd) to its update region.
static void invalidate_rect(HWND hwnd, const RECT &r) {
  Wnd *w = wnd(hwnd);
  if (!w || IsRectEmpty(&r)) return;
  RECT c{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
  RECT i;
  // Parts outside the client area are dropped, and a rectangle wholly outside leaves the window
  // unmarked. Accepted rectangles are appended without merging, so they may overlap.
  if (!IntersectRect(&i, &r, &c)) return;
  w->update.push_back(i);
  w->eraseBackground = true;
}

// ---- classes -------------------------------------------------------------

WndClass *find_class(HINSTANCE inst, const char *name) {
  // The built-in classes have to be in the list before it is searched, as the lookup may come
  // before anything else has registered them.
  register_builtin_classes();
  auto &cl = wm().classes;
  // A name in the low pointer range is a class atom; dereferencing it as a string would fault.
  bool byAtom = IS_INTRESOURCE(name);
  auto match = [&](const WndClass &c) {
    if (byAtom) return c.atom == static_cast<ATOM>(reinterpret_cast<uintptr_t>(name));
    return name_equal(c.name.c_str(), name);
  };
  if (!byAtom && !name) return nullptr;
  // The passes run from narrow to wide: the instance's own class, then global classes, then system
  // classes. An application can therefore replace a system class such as a control by registering
  // the same name.
  for (auto &c : cl)
    if (!c->system && !(c->wc.style & CS_GLOBALCLASS) && c->wc.hInstance == inst && match(*c)) return c.get();
  for (auto &c : cl)
    if (!c->system && (c->wc.style & CS_GLOBALCLASS) && match(*c)) return c.get();
  for (auto &c : cl)
    if (c->system && match(*c)) return c.get();
  // A class of another instance: Win16 applications often pass a different
  // instance than the registering library; accept it as the last resort.
  for (auto &c : cl)
    if (!c->system && match(*c)) return c.get();
  return nullptr;
}

// Checks a class and copies it into the list, returning its atom or 0 when it is refused. A system
// class clashes only with another system class. An application class clashes with one of the same
// instance, or with any application class of that name when either of the two is global.
static ATOM add_class(const WNDCLASS &wc, bool system) {
  // The name has to be real, non-empty text; an atom is not accepted for registration.
  if (!wc.lpszClassName || IS_INTRESOURCE(wc.lpszClassName) || !*wc.lpszClassName) return 0;
  if (wc.cbClsExtra < 0 || wc.cbWndExtra < 0 || wc.cbClsExtra > 0x10000 || wc.cbWndExtra > 0x10000) return 0;
  auto &cl = wm().classes;
  for (auto &c : cl) {
    if (!name_equal(c->name.c_str(), wc.lpszClassName)) continue;
    if (system && c->system) return 0;
    if (!system && !c->system &&
        (c->wc.hInstance == wc.hInstance || ((c->wc.style | wc.style) & CS_GLOBALCLASS)))
      return 0; // already registered
  }
  auto c = std::make_unique<WndClass>();
  c->wc = wc;
  c->name = wc.lpszClassName;
  // The record keeps its own copy of the name, so the caller's buffer may go away afterwards. The
  // pointer is cleared to avoid a dangling one, and fill_wndclass puts in a pointer to the copy
  // when the class is queried.
  c->wc.lpszClassName = nullptr;
  // A menu given by number is no pointer and stays in wc as it is; only text is copied.
  if (wc.lpszMenuName && !IS_INTRESOURCE(wc.lpszMenuName)) {
    c->menuName = wc.lpszMenuName;
    c->wc.lpszMenuName = nullptr;
  }
  c->extra.assign(static_cast<size_t>(wc.cbClsExtra), 0);
  c->system = system;
  c->atom = wm().nextClassAtom++;
  // The atom is read out before the move, after which c no longer holds the record.
  ATOM a = c->atom;
  cl.push_back(std::move(c));
  return a;
}

ATOM register_system_class(const WNDCLASS &wc) { return add_class(wc, true); }

} // namespace cvwin

using namespace cvwin;

namespace {

// Scans the whole handle table. A window being destroyed still counts until destroy_free has
// cleared its slot.
int live_count_of_class(WndClass *c) {
  int n = 0;
  for (Wnd *w : wm().table)
    if (w && w->cls == c) ++n;
  return n;
}

// The strings handed out belong to the class record, so they are valid only while the class stays
// registered.
void fill_wndclass(const WndClass &c, WNDCLASS *out) {
  *out = c.wc;
  out->lpszClassName = c.name.c_str();
  if (!c.menuName.empty()) out->lpszMenuName = c.menuName.c_str();
}

// Handles run from 0x10 to 0xFFFE: 0 and 1 mean HWND_TOP and HWND_BOTTOM
// to SetWindowPos, and 0xFFFF is HWND_BROADCAST.
constexpr unsigned kFirstHandle = 0x10, kLastHandle = 0xFFFE;

// Finds a free slot but does not reserve it: the caller has to store its record in the table
// before anything else asks for a handle. Returns null once all slots in the range have been
// tried.
HWND new_handle() {
  WM &s = wm();
  for (unsigned tries = 0; tries <= kLastHandle - kFirstHandle; ++tries) {
    unsigned v = s.nextHandle;
    if (v < kFirstHandle || v > kLastHandle) v = kFirstHandle;
    // The search position moves on even when the slot turns out to be taken, and wraps from 0xFFFE
    // to 0x10.
    s.nextHandle = v >= kLastHandle ? kFirstHandle : v + 1;
    if (!s.table[v]) return to_hwnd(v);
  }
  return nullptr;
}

// Returns the live list, not a copy, with the topmost window first. The list is chosen by
// w->parent, so a window must be unlinked before its parent field changes, or it would be looked
// for in the wrong list.
std::vector<HWND> &sibling_list(Wnd *w) {
  if (w->parent) {
    if (Wnd *p = wnd(w->parent)) return p->children;
  }
  return wm().top;
}

void unlink(Wnd *w) {
  auto &l = sibling_list(w);
  l.erase(std::remove(l.begin(), l.end(), w->hwnd), l.end());
}

// Serves for first insertion and for reordering alike, because the window is taken out before it
// is put in. The window lands directly below after; if after is not among the siblings, or is the
// window itself, it goes to the top. The topmost and not-topmost values are treated as plain top.
void link(Wnd *w, HWND after) {
  auto &l = sibling_list(w);
  l.erase(std::remove(l.begin(), l.end(), w->hwnd), l.end());
  if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
    l.insert(l.begin(), w->hwnd);
  } else if (after == HWND_BOTTOM) {
    l.push_back(w->hwnd);
  } else {
    // The search has to follow the removal, which would invalidate an iterator found earlier.
    auto it = std::find(l.begin(), l.end(), after);
    if (it == l.end())
      l.insert(l.begin(), w->hwnd);
    else
      l.insert(it + 1, w->hwnd);
  }
}

// The whole value must fit: with 8 extra bytes, a 4-byte value may start at offset 4 but not at 5.
// The sign is tested first because a negative offset would turn into a huge size_t.
bool valid_extra(Wnd *w, int offset, int bytes) {
  return offset >= 0 && static_cast<size_t>(offset) + static_cast<size_t>(bytes) <= w->extra.size();
}

UINT size_kind(Wnd *w) {
  if (w->style & WS_MINIMIZE) return SIZE_MINIMIZED;
  if (w->style & WS_MAXIMIZE) return SIZE_MAXIMIZED;
  return SIZE_RESTORED;
}

// Asks the window procedure for the client area and stores it relative to the window's corner. If
// the window is 100,100 to 300,200 and the handler answers 104,120 to 296,196, the stored area is
// 4,20 to 196,96.
void calc_client(Wnd *w) {
  NCCALCSIZE_PARAMS p{};
  p.rgrc[0] = w->rect; // parent coordinates, as the message carries them
  HWND h = w->hwnd;
  SendMessage(h, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&p));
  // The handler may have destroyed the window, so the record is fetched anew; callers have to do
  // the same after this function returns.
  if (!(w = wnd(h))) return;
  RECT c = p.rgrc[0];
  OffsetRect(&c, -w->rect.left, -w->rect.top);
  w->client = c;
}

// WM_SIZE carries the client width and height, and WM_MOVE the client origin in the parent's
// coordinates, not the corner of the frame.
void send_size_move(HWND h) {
  Wnd *w = wnd(h);
  if (!w) return;
  SendMessage(h, WM_SIZE, size_kind(w),
              MAKELPARAM(w->client.right - w->client.left, w->client.bottom - w->client.top));
  if (!(w = wnd(h))) return;
  SendMessage(h, WM_MOVE, 0, MAKELPARAM(w->rect.left + w->client.left, w->rect.top + w->client.top));
}

void parent_notify(Wnd *w, UINT event) {
  if (!(w->style & WS_CHILD) || (w->exStyle & WS_EX_NOPARENTNOTIFY)) return;
  // Handle and id are copied first, as the record may be gone once a parent has handled the
  // message.
  HWND child = w->hwnd;
  UINT_PTR id = w->id;
  // The notice climbs the chain and ends at the first ancestor that is not a child or that has
  // notifications turned off; that ancestor itself still receives it.
  for (Wnd *p = wnd(w->parent); p; p = wnd(p->parent)) {
    HWND ph = p->hwnd;
    SendMessage(ph, WM_PARENTNOTIFY, event, MAKELPARAM(from_hwnd(child), id));
    // The parent's handler may have destroyed the parent, so the loop must not step on from the
    // old pointer.
    p = wnd(ph);
    if (!p || !(p->style & WS_CHILD) || (p->exStyle & WS_EX_NOPARENTNOTIFY)) break;
  }
}

// Hands activation on when a window is hidden, minimized or destroyed, and does nothing if that
// window was not active. A usable owner comes first, so closing a dialog returns to the window
// that opened it; otherwise the highest visible and enabled top-level window is taken.
void activate_other(HWND leaving) {
  WM &s = wm();
  if (s.active != leaving) return;
  HWND next = nullptr;
  Wnd *lw = wnd(leaving);
  if (lw && lw->owner && is_really_visible(lw->owner) && IsWindowEnabled(lw->owner)) next = lw->owner;
  if (!next) {
    for (HWND h : s.top) {
      if (h == leaving) continue;
      Wnd *w = wnd(h);
      if (w && !w->destroying && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED)) {
        next = h;
        break;
      }
    }
  }
  if (next)
    SetActiveWindow(next);
  else {
    // Nothing left to activate: the leaving window just loses activation.
    s.active = nullptr;
    if (lw) {
      SendMessage(leaving, WM_NCACTIVATE, FALSE, 0);
      SendMessage(leaving, WM_ACTIVATE, WA_INACTIVE, 0);
    }
    // Focus must not stay inside a window that has lost activation.
    if (s.focus && (s.focus == leaving || IsChild(leaving, s.focus))) SetFocus(nullptr);
  }
}

void destroy_send(HWND h) {
  SendMessage(h, WM_DESTROY, 0, 0);
  Wnd *w = wnd(h);
  if (!w) return;
  // Works on a copy, since a child's handler may destroy siblings or change their order; those
  // already gone are skipped below.
  std::vector<HWND> kids = w->children;
  for (HWND c : kids) {
    Wnd *cw = wnd(c);
    if (!cw) continue;
    // With the mark set, a DestroyWindow call for this child from inside a handler is refused, so
    // its teardown does not start twice.
    cw->destroying = true;
    destroy_send(c);
  }
}

// Frees the children before the window, so the parent's record still exists when unlink takes each
// child out of its list. It sends no WM_DESTROY; DestroyWindow has run destroy_send before.
void destroy_free(HWND h) {
  Wnd *w = wnd(h);
  if (!w) return;
  std::vector<HWND> kids = w->children;
  for (HWND c : kids) destroy_free(c);
  WM &s = wm();
  // These references are dropped silently, with no focus or activation message to a window that is
  // about to vanish.
  if (s.focus == h) s.focus = nullptr;
  if (s.capture == h) s.capture = nullptr;
  if (s.active == h) s.active = nullptr;
  SendMessage(h, WM_NCDESTROY, 0, 0);
  if (!(w = wnd(h))) return;
  // The hooks run while the handle still resolves, so they can read the record.
  for (auto &f : s.freeHooks) f(h);
  kill_window_timers(h);
  remove_window_messages(h);
  s.props.erase(reinterpret_cast<uintptr_t>(h));
  unlink(w);
  // The slot is cleared before the record is deleted, so wnd() cannot return a freed pointer.
  s.table[from_hwnd(h)] = nullptr;
  delete w;
}

} // namespace

namespace cvwin {

// Used when the frame may have changed without the window rectangle changing. WM_SIZE goes out
// only if the client width or height differs, but the client area is marked for repainting in
// either case.
void recalc_client(HWND hwnd) {
  Wnd *w = wnd(hwnd);
  if (!w) return;
  RECT old = w->client;
  calc_client(w);
  if (!(w = wnd(hwnd))) return;
  if (old.right - old.left != w->client.right - w->client.left ||
      old.bottom - old.top != w->client.bottom - w->client.top) {
    SendMessage(hwnd, WM_SIZE, size_kind(w),
                MAKELPARAM(w->client.right - w->client.left, w->client.bottom - w->client.top));
  }
  invalidate_all(hwnd, true);
}

} // namespace cvwin

extern "C" {

ATOM RegisterClass(const WNDCLASS *wc) {
  if (!wc) return 0;
  return add_class(*wc, false);
}

// The first class that fits decides the outcome. Built-in classes cannot be removed, and a global
// class can be removed by any instance.
BOOL UnregisterClass(LPCSTR className, HINSTANCE hInstance) {
  auto &cl = wm().classes;
  for (auto it = cl.begin(); it != cl.end(); ++it) {
    WndClass *c = it->get();
    if (c->system) continue;
    bool m = IS_INTRESOURCE(className) ? c->atom == static_cast<ATOM>(reinterpret_cast<uintptr_t>(className))
                                       : name_equal(c->name.c_str(), className);
    if (!m || (c->wc.hInstance != hInstance && !(c->wc.style & CS_GLOBALCLASS))) continue;
    // Windows point at their class record, so the class must outlive the last of them.
    if (live_count_of_class(c)) return FALSE;
    cl.erase(it);
    return TRUE;
  }
  return FALSE;
}

BOOL GetClassInfo(HINSTANCE hInstance, LPCSTR className, WNDCLASS *out) {
  WndClass *c = find_class(hInstance, className);
  if (!c || !out) return FALSE;
  fill_wndclass(*c, out);
  return TRUE;
}

int GetClassName(HWND hwnd, LPSTR buf, int cchMax) {
  Wnd *w = wnd(hwnd);
  if (!w || !buf || cchMax <= 0) return 0;
  // A long name is cut to leave room for the terminator, which the returned length does not count.
  int n = std::min<int>(static_cast<int>(w->className.size()), cchMax - 1);
  memcpy(buf, w->className.data(), static_cast<size_t>(n));
  buf[n] = 0;
  return n;
}

LONG_PTR GetClassLongPtr(HWND hwnd, int offset) {
  Wnd *w = wnd(hwnd);
  if (!w || !w->cls) return 0;
  WndClass *c = w->cls;
  switch (offset) {
  case GCL_WNDPROC: return reinterpret_cast<LONG_PTR>(c->wc.lpfnWndProc);
  case GCW_HBRBACKGROUND: return reinterpret_cast<LONG_PTR>(c->wc.hbrBackground);
  case GCW_HCURSOR: return reinterpret_cast<LONG_PTR>(c->wc.hCursor);
  case GCW_HICON: return reinterpret_cast<LONG_PTR>(c->wc.hIcon);
  case GCW_HMODULE: return reinterpret_cast<LONG_PTR>(c->wc.hInstance);
  case GCW_CBWNDEXTRA: return c->wc.cbWndExtra;
  case GCW_CBCLSEXTRA: return c->wc.cbClsExtra;
  case GCW_STYLE: return c->wc.style;
  }
  // Offsets from zero up address the class extra bytes, and all 8 bytes must lie inside them.
  // memcpy is used because the offset need not be aligned.
  if (offset >= 0 && static_cast<size_t>(offset) + 8 <= c->extra.size()) {
    LONG_PTR v;
    memcpy(&v, c->extra.data() + offset, 8);
    return v;
  }
  return 0;
}

// Fetches the old value through the getter before writing, and returns it. The fields are shared
// by the whole class.
LONG_PTR SetClassLongPtr(HWND hwnd, int offset, LONG_PTR value) {
  Wnd *w = wnd(hwnd);
  if (!w || !w->cls) return 0;
  WndClass *c = w->cls;
  LONG_PTR old = GetClassLongPtr(hwnd, offset);
  switch (offset) {
  // Windows copy the procedure when they are created, so this affects only windows created later.
  case GCL_WNDPROC: c->wc.lpfnWndProc = reinterpret_cast<WNDPROC>(value); return old;
  case GCW_HBRBACKGROUND: c->wc.hbrBackground = reinterpret_cast<HBRUSH>(value); return old;
  case GCW_HCURSOR: c->wc.hCursor = reinterpret_cast<HCURSOR>(value); return old;
  case GCW_HICON: c->wc.hIcon = reinterpret_cast<HICON>(value); return old;
  case GCW_STYLE: c->wc.style = static_cast<UINT>(value); return old;
  }
  if (offset >= 0 && static_cast<size_t>(offset) + 8 <= c->extra.size()) {
    memcpy(c->extra.data() + offset, &value, 8);
    return old;
  }
  return 0;
}

LONG GetClassLong(HWND hwnd, int offset) {
  Wnd *w = wnd(hwnd);
  if (!w || !w->cls) return 0;
  if (offset < 0) return static_cast<LONG>(GetClassLongPtr(hwnd, offset));
  // The check is for 4 bytes, so with 12 extra bytes offset 8 is usable here, although the 8-byte
  // call would refuse it.
  if (static_cast<size_t>(offset) + 4 > w->cls->extra.size()) return 0;
  LONG v;
  memcpy(&v, w->cls->extra.data() + offset, 4);
  return v;
}

LONG SetClassLong(HWND hwnd, int offset, LONG value) {
  Wnd *w = wnd(hwnd);
  if (!w || !w->cls) return 0;
  if (offset < 0) return static_cast<LONG>(SetClassLongPtr(hwnd, offset, value));
  if (static_cast<size_t>(offset) + 4 > w->cls->extra.size()) return 0;
  LONG old;
  memcpy(&old, w->cls->extra.data() + offset, 4);
  memcpy(w->cls->extra.data() + offset, &value, 4);
  return old;
}

WORD GetClassWord(HWND hwnd, int offset) {
  Wnd *w = wnd(hwnd);
  if (!w || !w->cls) return 0;
  // Negative offsets name class fields and go through the pointer-sized getter; only the low 16
  // bits come back.
  if (offset < 0) return static_cast<WORD>(GetClassLongPtr(hwnd, offset));
  if (static_cast<size_t>(offset) + 2 > w->cls->extra.size()) return 0;
  WORD v;
  memcpy(&v, w->cls->extra.data() + offset, 2);
  return v;
}

WORD SetClassWord(HWND hwnd, int offset, WORD value) {
  Wnd *w = wnd(hwnd);
  if (!w || !w->cls) return 0;
  if (offset < 0) return static_cast<WORD>(SetClassLongPtr(hwnd, offset, value));
  if (static_cast<size_t>(offset) + 2 > w->cls->extra.size()) return 0;
  WORD old;
  memcpy(&old, w->cls->extra.data() + offset, 2);
  memcpy(w->cls->extra.data() + offset, &value, 2);
  return old;
}

// ---- creation and destruction ---------------------------------------------

HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int cx,
                    int cy, HWND parent, HMENU menuOrId, HINSTANCE hInstance, LPVOID param) {
  WndClass *cls = find_class(hInstance, className);
  if (!cls) return nullptr;
  bool child = (style & WS_CHILD) != 0;
  // A child needs a live parent. For other windows the argument is the owner, which may be null
  // but not a dead handle.
  if (child && !wnd(parent)) return nullptr;
  if (!child && parent && !wnd(parent)) return nullptr;
  HWND h = new_handle();
  if (!h) return nullptr;

  WM &s = wm();
  if (!child) {
    if (x == CW_USEDEFAULT || x == -32768) {
      // Default positions step down in a cascade of eight: with three top-level windows present
      // the new one starts at 60,60, and with eight it starts at 0,0 again.
      int n = static_cast<int>(s.top.size() % 8);
      x = 20 * n;
      y = 20 * n;
    }
    // A default width decides both dimensions, so the height passed along with it is ignored.
    if (cx == CW_USEDEFAULT || cx == -32768) {
      cx = kScreenWidth * 3 / 4;
      cy = kScreenHeight * 3 / 4;
    }
  } else {
    if (x == CW_USEDEFAULT || x == -32768) x = y = 0;
    if (cx == CW_USEDEFAULT || cx == -32768) cx = cy = 0;
  }
  if (cx < 0) cx = 0;
  if (cy < 0) cy = 0;

  Wnd *w = new Wnd();
  w->hwnd = h;
  w->cls = cls;
  w->className = cls->name;
  // The window gets its own copy of the procedure, so it can be subclassed without touching other
  // windows of the class.
  w->proc = cls->wc.lpfnWndProc;
  w->hInstance = hInstance;
  // An overlapped window always has a caption and clips its siblings.
  if (!(style & (WS_POPUP | WS_CHILD))) style |= WS_CAPTION | WS_CLIPSIBLINGS;
  // These three bits are held back while the creation messages run; ShowWindow sets them at the
  // end. Setting them here would make the window count as already shown and skip the messages and
  // activation that belong to showing.
  w->style = style & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
  w->exStyle = exStyle;
  // menuOrId has two meanings: the control id for a child, and a menu handle for other windows. An
  // owner is raised to its top-level window, so a dialog opened from a button is owned by the
  // button's main window.
  if (child) {
    w->parent = parent;
    w->id = reinterpret_cast<UINT_PTR>(menuOrId);
  } else {
    w->owner = parent ? toplevel_of(parent) : nullptr;
    w->menu = menuOrId;
  }
  w->rect = RECT{x, y, x + cx, y + cy};
  w->normalRect = w->rect;
  // Until WM_NCCALCSIZE has been answered the client area is taken as the whole window.
  w->client = RECT{0, 0, cx, cy};
  w->extra.assign(static_cast<size_t>(cls->wc.cbWndExtra), 0);
  // The record must be in the table before the first message, because SendMessage and the handlers
  // find the window by its handle.
  s.table[from_hwnd(h)] = w;
  if (child)
    wnd(parent)->children.push_back(h);
  else
    s.top.insert(s.top.begin(), h);

  CREATESTRUCT cs{};
  cs.lpCreateParams = param;
  cs.hInstance = hInstance;
  cs.hMenu = menuOrId;
  cs.hwndParent = parent;
  cs.cx = cx;
  cs.cy = cy;
  cs.x = x;
  cs.y = y;
  // The creation data carries the full style, including the bits held back from the record, so
  // handlers can see what was asked for.
  cs.style = static_cast<LONG>(style);
  cs.lpszName = windowName;
  cs.lpszClass = className;
  cs.dwExStyle = exStyle;

  if (!child) {
    MINMAXINFO mmi{};
    mmi.ptMaxSize = POINT{kScreenWidth, kScreenHeight};
    mmi.ptMaxPosition = POINT{0, 0};
    mmi.ptMinTrackSize = POINT{0, 0};
    mmi.ptMaxTrackSize = POINT{kScreenWidth, kScreenHeight};
    SendMessage(h, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
  }
  if (!wnd(h)) return nullptr;
  // A zero answer stops creation. The window is freed directly, without WM_DESTROY, since it never
  // received WM_CREATE; marking it first makes a DestroyWindow call from its WM_NCDESTROY handler
  // harmless.
  if (!SendMessage(h, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    if (wnd(h)) {
      wnd(h)->destroying = true;
      destroy_free(h);
    }
    return nullptr;
  }
  if (!(w = wnd(h))) return nullptr;
  calc_client(w);
  if (!wnd(h)) return nullptr;
  // By now the window has set itself up, so -1 takes the full destruction path, with WM_DESTROY.
  if (SendMessage(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(h);
    return nullptr;
  }
  if (!wnd(h)) return nullptr;
  send_size_move(h);
  if (!(w = wnd(h))) return nullptr;
  parent_notify(w, WM_CREATE);
  if (!(w = wnd(h))) return nullptr;
  if (style & WS_MAXIMIZE)
    ShowWindow(h, (style & WS_VISIBLE) ? SW_SHOWMAXIMIZED : SW_MAXIMIZE);
  else if (style & WS_MINIMIZE)
    ShowWindow(h, (style & WS_VISIBLE) ? SW_SHOWMINIMIZED : SW_MINIMIZE);
  // Shows the window only if the maximize or minimize step has not done so, and only if it is
  // still alive.
  if (wnd(h) && (style & WS_VISIBLE) && !(wnd(h)->style & WS_VISIBLE)) ShowWindow(h, SW_SHOW);
  return wnd(h) ? h : nullptr;
}

HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int cx, int cy, HWND parent,
                  HMENU menuOrId, HINSTANCE hInstance, LPVOID param) {
  return CreateWindowEx(0, className, windowName, style, x, y, cx, cy, parent, menuOrId, hInstance, param);
}

// Tears a window down in a fixed order: hooks, notice to the parent, owned windows, hiding,
// capture, activation, focus, and only then the destroy messages and the release of the record.
// Activation and focus move while the window is still valid, so their handlers can refer to it. A
// second call on a window already being destroyed returns FALSE.
BOOL DestroyWindow(HWND hwnd) {
  Wnd *w = wnd(hwnd);
  if (!w || w->destroying || hwnd == wm().desktop) return FALSE;
  w->destroying = true;
  WM &s = wm();
  if (!(w->style & WS_CHILD))
    for (auto &f : s.destroyHooks) f(hwnd);
  // If the window vanished during a callback, the aim is reached and the call reports success.
  if (!(w = wnd(hwnd))) return TRUE;
  parent_notify(w, WM_DESTROY);
  if (!(w = wnd(hwnd))) return TRUE;
  // Owned windows go first.
  if (!(w->style & WS_CHILD)) {
    // The handles are collected first because destroying an owned window changes the list being
    // walked.
    std::vector<HWND> owned;
    for (HWND t : s.top)
      if (Wnd *tw = wnd(t); tw && tw->owner == hwnd) owned.push_back(t);
    for (HWND o : owned) DestroyWindow(o);
  }
  if (!(w = wnd(hwnd))) return TRUE;
  // The window counts as hidden from here on, and the area it covered is marked in the parent
  // while its position is still known.
  if (w->style & WS_VISIBLE) {
    w->style &= ~WS_VISIBLE;
    if (w->parent) invalidate_rect(w->parent, w->rect);
  }
  if (s.capture == hwnd || (s.capture && IsChild(hwnd, s.capture))) s.capture = nullptr;
  if (!(w->style & WS_CHILD)) activate_other(hwnd);
  // Tested after activate_other, which may already have moved the focus. A child gives it back to
  // its parent if that is visible; otherwise nobody has the focus.
  if (s.focus && (s.focus == hwnd || IsChild(hwnd, s.focus))) {
    HWND p = (w->style & WS_CHILD) ? w->parent : nullptr;
    SetFocus(p && is_really_visible(p) ? p : nullptr);
  }
  destroy_send(hwnd);
  destroy_free(hwnd);
  return TRUE;
}

BOOL IsWindow(HWND hwnd) { return wnd(hwnd) != nullptr; }

// Looks through the whole chain of parents, so grandchildren count, but a window is not its own
// child. The walk ends at the first window without WS_CHILD.
BOOL IsChild(HWND parent, HWND hwnd) {
  Wnd *w = wnd(hwnd);
  if (!w || !wnd(parent)) return FALSE;
  while (w && (w->style & WS_CHILD) && w->parent) {
    if (w->parent == parent) return TRUE;
    w = wnd(w->parent);
  }
  return FALSE;
}

HWND GetParent(HWND hwnd) {
  Wnd *w = wnd(hwnd);
  if (!w) return nullptr;
  // For a window that is not a child the answer is its owner, so walks that use this function
  // cross from a dialog to its owner.
  return (w->style & WS_CHILD) ? w->parent : w->owner;
}

HWND SetParent(HWND hwnd, HWND newParent) {
  Wnd *w = wnd(hwnd);
  if (!w || (newParent && !wnd(newParent))) return nullptr;
  for (HWND p = newParent; p; p = GetParent(p))
    if (p == hwnd) return nullptr; // would make a cycle
  // A top-level window reports the desktop as its old parent, which keeps success apart from the
  // null returned on failure.
  HWND old = w->parent ? w->parent : GetDesktopWindow();
  bool visible = (w->style & WS_VISIBLE) != 0;
  // This has to come before the move, as the rectangle is in the old parent's coordinates.
  if (visible && w->parent) invalidate_rect(w->parent, w->rect);
  // The list is chosen by the parent field, so the window leaves its old list before that field
  // changes.
  unlink(w);
  w->parent = newParent;
  if (newParent) {
    w->style |= WS_CHILD;
    // The window enters on top of its new siblings. Its rectangle keeps its numbers, which now
    // count from the new parent's client area.
    wnd(newParent)->children.insert(wnd(newParent)->children.begin(), hwnd);
  } else {
    w->style &= ~WS_CHILD;
    wm().top.insert(wm().top.begin(), hwnd);
  }
  if (visible) invalidate_all(hwnd, true);
  return old;
}

HWND GetWindow(HWND hwnd, UINT rel) {
  Wnd *w = wnd(hwnd);
  if (!w) return nullptr;
  if (rel == GW_OWNER) return (w->style & WS_CHILD) ? nullptr : w->owner;
  if (rel == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
  // The desktop is in no sibling list, so only the owner and child questions above apply to it.
  if (hwnd == wm().desktop) return nullptr;
  auto &l = sibling_list(w);
  auto it = std::find(l.begin(), l.end(), hwnd);
  if (it == l.end()) return nullptr;
  switch (rel) {
  case GW_HWNDFIRST: return l.front();
  case GW_HWNDLAST: return l.back();
  // The list runs from top to bottom, so the next window is the one below.
  case GW_HWNDNEXT: return it + 1 == l.end() ? nullptr : *(it + 1);
  case GW_HWNDPREV: return it == l.begin() ? nullptr : *(it - 1);
  }
  return nullptr;
}

HWND GetTopWindow(HWND hwnd) {
  // Top-level windows are kept in their own list rather than as children of the desktop record, so
  // null and the desktop are answered from there.
  if (!hwnd || hwnd == wm().desktop) return wm().top.empty() ? nullptr : wm().top.front();
  return GetWindow(hwnd, GW_CHILD);
}

HWND GetDesktopWindow(void) {
  WM &s = wm();
  // The desktop is made on first request. It gets a handle and a table slot but is not put in the
  // top-level list, so enumeration, searches and hit tests do not meet it.
  if (!wnd(s.desktop)) {
    register_builtin_classes();
    HWND h = new_handle();
    Wnd *w = new Wnd();
    w->hwnd = h;
    w->className = "#32769";
    w->proc = DefWindowProc;
    w->style = WS_VISIBLE | WS_CLIPCHILDREN;
    w->rect = RECT{0, 0, kScreenWidth, kScreenHeight};
    w->client = RECT{0, 0, kScreenWidth, kScreenHeight};
    s.table[from_hwnd(h)] = w;
    s.desktop = h;
  }
  return s.desktop;
}

HWND GetLastActivePopup(HWND hwnd) {
  if (!wnd(hwnd)) return nullptr;
  HWND a = wm().active;
  // Only a popup owned directly by hwnd counts; in other cases the window itself is the answer.
  if (a && a != hwnd && wnd(a) && wnd(a)->owner == hwnd) return a;
  return hwnd;
}

BOOL EnumWindows(WNDENUMPROC fn, LPARAM lParam) {
  if (!fn) return FALSE;
  // The callback may create or destroy windows, so a copy is walked: windows that have gone are
  // skipped, and new ones are not reported.
  std::vector<HWND> list = wm().top;
  for (HWND h : list)
    if (wnd(h) && !fn(h, lParam)) return FALSE;
  return TRUE;
}

static bool enum_children(HWND parent, WNDENUMPROC fn, LPARAM lParam) {
  Wnd *p = wnd(parent);
  if (!p) return true;
  std::vector<HWND> list = p->children;
  for (HWND h : list) {
    if (!wnd(h)) continue;
    if (!fn(h, lParam)) return false;
    // Descends before going on to the next sibling, so a child's whole subtree is reported right
    // after it. A false from the callback ends the walk at all levels.
    if (!enum_children(h, fn, lParam)) return false;
  }
  return true;
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC fn, LPARAM lParam) {
  if (!fn || !wnd(parent)) return FALSE;
  return enum_children(parent, fn, lParam) ? TRUE : FALSE;
}

// A null argument matches anything. The search goes from the top of the z-order and takes the
// first hit; the title is read from the record without sending a message, and must match in full
// apart from case.
HWND FindWindow(LPCSTR className, LPCSTR windowName) {
  for (HWND h : wm().top) {
    Wnd *w = wnd(h);
    if (!w) continue;
    if (className) {
      if (IS_INTRESOURCE(className)) {
        if (!w->cls || w->cls->atom != static_cast<ATOM>(reinterpret_cast<uintptr_t>(className))) continue;
      } else if (!name_equal(w->className.c_str(), className)) {
        continue;
      }
    }
    if (windowName && !name_equal(w->text.c_str(), windowName)) continue;
    return h;
  }
  return nullptr;
}

// ---- state -------------------------------------------------------------------

BOOL ShowWindow(HWND hwnd, int cmd) {
  Wnd *w = wnd(hwnd);
  if (!w) return FALSE;
  WM &s = wm();
  // The return value throughout is whether the window was visible before the call, not whether the
  // command worked.
  BOOL wasVisible = (w->style & WS_VISIBLE) ? TRUE : FALSE;
  bool child = (w->style & WS_CHILD) != 0;
  if (cmd == SW_HIDE) {
    if (!wasVisible) return FALSE;
    SendMessage(hwnd, WM_SHOWWINDOW, FALSE, 0);
    if (!(w = wnd(hwnd))) return wasVisible;
    w->style &= ~WS_VISIBLE;
    if (w->parent) invalidate_rect(w->parent, w->rect);
    // Focus may not stay in a hidden window: a child passes it to its visible parent, otherwise it
    // is cleared.
    if (s.focus && (s.focus == hwnd || IsChild(hwnd, s.focus)))
      SetFocus(child && is_really_visible(w->parent) ? w->parent : nullptr);
    if (!child) activate_other(hwnd);
    return wasVisible;
  }

  // Size state changes.
  int sizeCmd = 0; // 1 minimize, 2 maximize, 3 restore
  if (cmd == SW_MINIMIZE || cmd == SW_SHOWMINIMIZED || cmd == SW_SHOWMINNOACTIVE)
    sizeCmd = 1;
  else if (cmd == SW_SHOWMAXIMIZED)
    sizeCmd = 2;
  else if ((cmd == SW_RESTORE || cmd == SW_SHOWNORMAL) && (w->style & (WS_MINIMIZE | WS_MAXIMIZE)))
    sizeCmd = 3;
  if (sizeCmd) {
    // The rectangle is saved only when leaving the normal state. Going from maximized to minimized
    // must not overwrite it, or restoring would bring back the maximized size.
    if (!(w->style & (WS_MINIMIZE | WS_MAXIMIZE))) w->normalRect = w->rect;
    w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
    RECT r = w->normalRect;
    if (sizeCmd == 1) {
      w->style |= WS_MINIMIZE;
      // A minimized window becomes a 36 by 36 square at the corner of its normal position.
      r = RECT{w->normalRect.left, w->normalRect.top, w->normalRect.left + 36, w->normalRect.top + 36};
    } else if (sizeCmd == 2) {
      w->style |= WS_MAXIMIZE;
      if (child) {
        Wnd *p = wnd(w->parent);
        // A maximized child fills its parent's client area; a top-level window uses the screen
        // size, which it may change through WM_GETMINMAXINFO.
        r = RECT{0, 0, p->client.right - p->client.left, p->client.bottom - p->client.top};
      } else {
        MINMAXINFO mmi{};
        mmi.ptMaxSize = POINT{kScreenWidth, kScreenHeight};
        mmi.ptMaxTrackSize = mmi.ptMaxSize;
        SendMessage(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
        if (!(w = wnd(hwnd))) return wasVisible;
        r = RECT{mmi.ptMaxPosition.x, mmi.ptMaxPosition.y, mmi.ptMaxPosition.x + mmi.ptMaxSize.x,
                 mmi.ptMaxPosition.y + mmi.ptMaxSize.y};
      }
    }
    // SWP_FRAMECHANGED has the client area computed anew even if the rectangle stays the same,
    // since the style bits have changed.
    SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    if (!(w = wnd(hwnd))) return wasVisible;
  }
  if (cmd == SW_MINIMIZE || cmd == SW_MAXIMIZE) {
    if (cmd == SW_MAXIMIZE && !(w->style & WS_MAXIMIZE)) return ShowWindow(hwnd, SW_SHOWMAXIMIZED);
    if (cmd == SW_MINIMIZE && !child) {
      // A minimized window gives up activation.
      if (!wasVisible) return ShowWindow(hwnd, SW_SHOWMINNOACTIVE);
      if (s.active == hwnd) activate_other(hwnd);
      return wasVisible;
    }
  }

  if (!wasVisible) {
    // The message goes out before the style bit is set, so its handler still sees the window as
    // hidden.
    SendMessage(hwnd, WM_SHOWWINDOW, TRUE, 0);
    if (!(w = wnd(hwnd))) return wasVisible;
    w->style |= WS_VISIBLE;
    invalidate_all(hwnd, true);
    if (w->parent) invalidate_rect(w->parent, w->rect);
  }
  // Children are not activated, nor are windows shown by one of the commands that leave activation
  // alone.
  bool activate = !child && cmd != SW_SHOWNA && cmd != SW_SHOWNOACTIVATE && cmd != SW_SHOWMINNOACTIVE &&
                  cmd != SW_MINIMIZE;
  if (activate && !(w->style & WS_DISABLED)) SetActiveWindow(hwnd);
  if ((w = wnd(hwnd)) && !child && !w->shownOnce && (w->style & WS_VISIBLE)) {
    // Set before the hooks run, so a hook that shows the window again does not start them a second
    // time.
    w->shownOnce = true;
    for (auto &f : s.firstShownHooks) f(hwnd);
  }
  return wasVisible;
}

// Takes hidden ancestors into account, so it can be FALSE although the window's own WS_VISIBLE bit
// is set.
BOOL IsWindowVisible(HWND hwnd) { return is_really_visible(hwnd) ? TRUE : FALSE; }

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  Wnd *w = wnd(hwnd);
  if (!w) return FALSE;
  // Returns the previous state as disabled or not, so a caller can put it back. WM_ENABLE is sent
  // only when the state really changes.
  BOOL wasDisabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
  if (enable && wasDisabled) {
    w->style &= ~WS_DISABLED;
    SendMessage(hwnd, WM_ENABLE, TRUE, 0);
  } else if (!enable && !wasDisabled) {
    w->style |= WS_DISABLED;
    WM &s = wm();
    // A disabled window must not keep receiving keys, so focus is taken from it and from its
    // descendants.
    if (s.focus && (s.focus == hwnd || IsChild(hwnd, s.focus))) SetFocus(nullptr);
    if (s.capture == hwnd) s.capture = nullptr;
    SendMessage(hwnd, WM_ENABLE, FALSE, 0);
  }
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
  Wnd *w = wnd(hwnd);
  // Only the window's own bit counts; a child of a disabled parent still reports as enabled.
  return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

BOOL IsIconic(HWND hwnd) {
  Wnd *w = wnd(hwnd);
  return w && (w->style & WS_MINIMIZE) ? TRUE : FALSE;
}

BOOL IsZoomed(HWND hwnd) {
  Wnd *w = wnd(hwnd);
  return w && (w->style & WS_MAXIMIZE) ? TRUE : FALSE;
}

void CloseWindow(HWND hwnd) {
  if (wnd(hwnd) && !(wnd(hwnd)->style & WS_CHILD)) ShowWindow(hwnd, SW_MINIMIZE);
}

BOOL OpenIcon(HWND hwnd) {
  if (!IsIconic(hwnd)) return FALSE;
  ShowWindow(hwnd, SW_SHOWNORMAL);
  return TRUE;
}

// Activation is not suppressed here, so a visible top-level window also becomes the active one.
BOOL BringWindowToTop(HWND hwnd) { return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

BOOL FlashWindow(HWND hwnd, BOOL) { return hwnd == wm().active; }

// ---- position --------------------------------------------------------------------

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  Wnd *w = wnd(hwnd);
  if (!w || hwnd == wm().desktop) return FALSE;
  // The request is gathered in one structure that the window may alter in WM_WINDOWPOSCHANGING.
  // After that message the code has to read wp, not the arguments.
  WINDOWPOS wp{hwnd, insertAfter, x, y, cx, cy, flags};
  // Values the caller left out are filled with the current ones, so handlers see a complete
  // position.
  if (flags & SWP_NOMOVE) {
    wp.x = w->rect.left;
    wp.y = w->rect.top;
  }
  if (flags & SWP_NOSIZE) {
    wp.cx = w->rect.right - w->rect.left;
    wp.cy = w->rect.bottom - w->rect.top;
  }
  if (wp.cx < 0) wp.cx = 0;
  if (wp.cy < 0) wp.cy = 0;
  // A move or size that changes nothing is flagged as such, which saves recomputing the client
  // area further down.
  if (wp.x == w->rect.left && wp.y == w->rect.top) wp.flags |= SWP_NOMOVE;
  if (wp.cx == w->rect.right - w->rect.left && wp.cy == w->rect.bottom - w->rect.top) wp.flags |= SWP_NOSIZE;
  SendMessage(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
  if (!(w = wnd(hwnd))) return FALSE;
  RECT oldRect = w->rect;
  RECT oldClient = w->client;
  bool visible = (w->style & WS_VISIBLE) != 0;
  if (!(wp.flags & SWP_NOMOVE) || !(wp.flags & SWP_NOSIZE)) {
    w->rect = RECT{wp.x, wp.y, wp.x + wp.cx, wp.y + wp.cy};
  }
  if (!(wp.flags & SWP_NOSIZE) || (wp.flags & SWP_FRAMECHANGED)) {
    calc_client(w);
    if (!(w = wnd(hwnd))) return FALSE;
  }
  // The z-order changes after the rectangle, and only when asked; link also copes with an unknown
  // neighbour.
  if (!(wp.flags & SWP_NOZORDER)) link(w, wp.hwndInsertAfter);
  bool sizeChanged = oldClient.right - oldClient.left != w->client.right - w->client.left ||
                     oldClient.bottom - oldClient.top != w->client.bottom - w->client.top;
  if (!EqualRect(&oldRect, &w->rect) && visible && !(wp.flags & SWP_NOREDRAW)) {
    invalidate_all(hwnd, true);
    if (w->parent) {
      // Both the old and the new place are marked in the parent: the first to uncover what lay
      // beneath, the second for the new position.
      invalidate_rect(w->parent, oldRect);
      invalidate_rect(w->parent, w->rect);
    }
  }
  // A frame change can alter the client size with the window size unchanged. Clearing the flag
  // tells the WM_WINDOWPOSCHANGED handler that there is a new size to deal with.
  if (sizeChanged) wp.flags &= ~SWP_NOSIZE;
  if (wp.flags & SWP_SHOWWINDOW) ShowWindow(hwnd, (wp.flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
  if (wp.flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
  // The position was applied before the window went away, so this counts as success.
  if (!wnd(hwnd)) return TRUE;
  SendMessage(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
  // Raising a visible top-level window also activates it; a change that leaves the z-order alone
  // does not.
  if (!(wp.flags & SWP_NOACTIVATE) && !(wp.flags & SWP_NOZORDER) && wnd(hwnd) &&
      !(wnd(hwnd)->style & WS_CHILD) && (wnd(hwnd)->style & WS_VISIBLE))
    SetActiveWindow(hwnd);
  return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int cx, int cy, BOOL repaint) {
  return SetWindowPos(hwnd, nullptr, x, y, cx, cy,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL GetWindowRect(HWND hwnd, LPRECT rc) {
  if (!rc || !wnd(hwnd)) return FALSE;
  *rc = window_rect_screen(hwnd);
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, LPRECT rc) {
  Wnd *w = wnd(hwnd);
  if (!rc || !w) return FALSE;
  *rc = RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
  return TRUE;
}

BOOL ClientToScreen(HWND hwnd, LPPOINT pt) {
  if (!pt || !wnd(hwnd)) return FALSE;
  RECT c = client_rect_screen(hwnd);
  pt->x += c.left;
  pt->y += c.top;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT pt) {
  if (!pt || !wnd(hwnd)) return FALSE;
  RECT c = client_rect_screen(hwnd);
  pt->x -= c.left;
  pt->y -= c.top;
  return TRUE;
}

// A null window stands for the screen. The shift is the difference of the two client origins: from
// 100,50 to 30,20 adds 70 and 30 to each point. It is also returned, packed with the horizontal
// part in the low word; 0 can mean either failure or no shift.
int MapWindowPoints(HWND from, HWND to, LPPOINT pts, UINT count) {
  POINT o1{0, 0}, o2{0, 0};
  if (from && !ClientToScreen(from, &o1)) return 0;
  if (to && !ClientToScreen(to, &o2)) return 0;
  int dx = o1.x - o2.x, dy = o1.y - o2.y;
  for (UINT i = 0; pts && i < count; ++i) {
    pts[i].x += dx;
    pts[i].y += dy;
  }
  return MAKELONG(dx, dy);
}

static HWND child_at(HWND parent, POINT screen, bool skipHidden) {
  Wnd *p = wnd(parent);
  if (!p) return nullptr;
  for (HWND c : p->children) {
    Wnd *cw = wnd(c);
    if (!cw) continue;
    // With skipHidden set, disabled children are passed over as well, so a click on one goes to
    // whatever lies behind it.
    if (skipHidden && (!(cw->style & WS_VISIBLE) || (cw->style & WS_DISABLED))) continue;
    RECT r = window_rect_screen(c);
    if (PtInRect(&r, screen)) return c;
  }
  return nullptr;
}

HWND WindowFromPoint(POINT pt) {
  for (HWND h : wm().top) {
    Wnd *w = wnd(h);
    if (!w || !(w->style & WS_VISIBLE)) continue;
    RECT r = window_rect_screen(h);
    if (!PtInRect(&r, pt)) continue;
    // Goes down one level at a time until no child contains the point, so the innermost window is
    // returned.
    HWND cur = h;
    while (HWND c = child_at(cur, pt, true)) cur = c;
    return cur;
  }
  return nullptr;
}

// Takes client coordinates and looks at direct children only, hidden and disabled ones included. A
// point in the client area but on no child gives the parent, and a point outside gives null.
HWND ChildWindowFromPoint(HWND parent, POINT pt) {
  Wnd *p = wnd(parent);
  if (!p) return nullptr;
  RECT c{0, 0, p->client.right - p->client.left, p->client.bottom - p->client.top};
  if (!PtInRect(&c, pt)) return nullptr;
  POINT s = pt;
  ClientToScreen(parent, &s);
  HWND h = child_at(parent, s, false);
  return h ? h : parent;
}

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT *wp) {
  Wnd *w = wnd(hwnd);
  if (!w || !wp) return FALSE;
  wp->length = sizeof(*wp);
  wp->flags = 0;
  wp->showCmd = !(w->style & WS_VISIBLE)   ? SW_HIDE
                : (w->style & WS_MINIMIZE) ? SW_SHOWMINIMIZED
                : (w->style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED
                                           : SW_SHOWNORMAL;
  wp->ptMinPosition = POINT{-1, -1};
  wp->ptMaxPosition = POINT{-1, -1};
  // While minimized or maximized the current rectangle is not the normal one, so the saved one is
  // reported.
  wp->rcNormalPosition = (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) ? w->normalRect : w->rect;
  return TRUE;
}

BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT *wp) {
  Wnd *w = wnd(hwnd);
  if (!w || !wp) return FALSE;
  // In these states only the saved rectangle changes; it takes effect when the window is restored.
  // A window in the normal state is moved at once.
  if (w->style & (WS_MINIMIZE | WS_MAXIMIZE))
    w->normalRect = wp->rcNormalPosition;
  else {
    const RECT &r = wp->rcNormalPosition;
    SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    if (wnd(hwnd)) wnd(hwnd)->normalRect = r;
  }
  ShowWindow(hwnd, static_cast<int>(wp->showCmd));
  return TRUE;
}

// ---- text, words, longs --------------------------------------------------------------

BOOL SetWindowText(HWND hwnd, LPCSTR text) {
  if (!wnd(hwnd)) return FALSE;
  // Text goes through messages, so a window procedure can keep it in its own way.
  return SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int GetWindowText(HWND hwnd, LPSTR buf, int cchMax) {
  if (!wnd(hwnd) || !buf || cchMax <= 0) return 0;
  // The buffer is emptied first, so a procedure that ignores the message leaves an empty string
  // rather than old contents.
  buf[0] = 0;
  return static_cast<int>(
      SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(cchMax), reinterpret_cast<LPARAM>(buf)));
}

int GetWindowTextLength(HWND hwnd) {
  if (!wnd(hwnd)) return 0;
  return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

LONG_PTR GetWindowLongPtr(HWND hwnd, int offset) {
  Wnd *w = wnd(hwnd);
  if (!w) return 0;
  switch (offset) {
  case GWL_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
  case GWW_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->hInstance);
  case GWW_HWNDPARENT: return reinterpret_cast<LONG_PTR>(GetParent(hwnd));
  case GWW_ID: return static_cast<LONG_PTR>(w->id);
  // The cast to LONG makes the value signed, so a style with the top bit set, such as a popup's,
  // comes back negative.
  case GWL_STYLE: return static_cast<LONG>(w->style);
  case GWL_EXSTYLE: return static_cast<LONG>(w->exStyle);
  case GWL_USERDATA: return w->userData;
  }
  if (!valid_extra(w, offset, 8)) return 0;
  LONG_PTR v;
  memcpy(&v, w->extra.data() + offset, 8);
  return v;
}

LONG_PTR SetWindowLongPtr(HWND hwnd, int offset, LONG_PTR value) {
  Wnd *w = wnd(hwnd);
  if (!w) return 0;
  // Read before the change and returned, so a subclassing caller gets the previous procedure to
  // pass messages on to.
  LONG_PTR old = GetWindowLongPtr(hwnd, offset);
  switch (offset) {
  case GWL_WNDPROC: w->proc = reinterpret_cast<WNDPROC>(value); return old;
  case GWW_HINSTANCE: w->hInstance = reinterpret_cast<HINSTANCE>(value); return old;
  case GWW_HWNDPARENT:
    // A child has to move between sibling lists, which SetParent does; for other windows the value
    // is the owner and no list depends on it.
    if (w->style & WS_CHILD)
      SetParent(hwnd, reinterpret_cast<HWND>(value));
    else
      w->owner = reinterpret_cast<HWND>(value);
    return old;
  case GWW_ID: w->id = static_cast<UINT_PTR>(value); return old;
  case GWL_STYLE: {
    // WS_CHILD moves the window between the screen and its parent only
    // through SetParent; the other bits are taken as given.
    DWORD keep = w->style & WS_CHILD;
    w->style = (static_cast<DWORD>(value) & ~WS_CHILD) | keep;
    return old;
  }
  case GWL_EXSTYLE: w->exStyle = static_cast<DWORD>(value); return old;
  case GWL_USERDATA: w->userData = value; return old;
  }
  if (!valid_extra(w, offset, 8)) return 0;
  memcpy(w->extra.data() + offset, &value, 8);
  return old;
}

LONG GetWindowLong(HWND hwnd, int offset) {
  Wnd *w = wnd(hwnd);
  if (!w) return 0;
  if (offset < 0) return static_cast<LONG>(GetWindowLongPtr(hwnd, offset));
  // Checked for 4 bytes, so values can sit at offsets 0 and 4 of 8 extra bytes, where the
  // pointer-sized call accepts only offset 0.
  if (!valid_extra(w, offset, 4)) return 0;
  LONG v;
  memcpy(&v, w->extra.data() + offset, 4);
  return v;
}

LONG SetWindowLong(HWND hwnd, int offset, LONG value) {
  Wnd *w = wnd(hwnd);
  if (!w) return 0;
  if (offset == GWL_WNDPROC) return 0; // a procedure needs SetWindowLongPtr
  if (offset < 0) return static_cast<LONG>(SetWindowLongPtr(hwnd, offset, value));
  if (!valid_extra(w, offset, 4)) return 0;
  LONG old;
  memcpy(&old, w->extra.data() + offset, 4);
  memcpy(w->extra.data() + offset, &value, 4);
  return old;
}

WORD GetWindowWord(HWND hwnd, int offset) {
  Wnd *w = wnd(hwnd);
  if (!w) return 0;
  if (offset < 0) return static_cast<WORD>(GetWindowLongPtr(hwnd, offset));
  if (!valid_extra(w, offset, 2)) return 0;
  WORD v;
  memcpy(&v, w->extra.data() + offset, 2);
  return v;
}

WORD SetWindowWord(HWND hwnd, int offset, WORD value) {
  Wnd *w = wnd(hwnd);
  if (!w) return 0;
  if (offset == GWL_WNDPROC) return 0;
  if (offset < 0) {
    if (offset == GWW_HWNDPARENT) return static_cast<WORD>(SetWindowLongPtr(hwnd, offset, value));
    LONG_PTR old = GetWindowLongPtr(hwnd, offset);
    SetWindowLongPtr(hwnd, offset, value);
    return static_cast<WORD>(old);
  }
  if (!valid_extra(w, offset, 2)) return 0;
  WORD old;
  memcpy(&old, w->extra.data() + offset, 2);
  memcpy(w->extra.data() + offset, &value, 2);
  return old;
}

// ---- properties -----------------------------------------------------------------

static std::string prop_key(LPCSTR name) {
  // Property names are either numbers or text. The number 5 becomes the key "#5", the same key the
  // text "#5" gives; text is upper-cased, so lookups ignore case.
  if (IS_INTRESOURCE(name)) return "#" + std::to_string(reinterpret_cast<uintptr_t>(name));
  return name_upper(name);
}

BOOL SetProp(HWND hwnd, LPCSTR name, HANDLE data) {
  if (!wnd(hwnd) || !name) return FALSE;
  // The list for the window is created here on first use and lasts until destroy_free removes it.
  // Setting an existing name replaces its data, so a name occurs once.
  auto &l = wm().props[reinterpret_cast<uintptr_t>(hwnd)];
  std::string k = prop_key(name);
  for (auto &p : l)
    if (p.name == k) {
      p.data = data;
      return TRUE;
    }
  l.push_back(Prop{k, data});
  return TRUE;
}

HANDLE GetProp(HWND hwnd, LPCSTR name) {
  if (!wnd(hwnd) || !name) return nullptr;
  // A lookup with find does not create an empty list for a window without properties.
  auto it = wm().props.find(reinterpret_cast<uintptr_t>(hwnd));
  if (it == wm().props.end()) return nullptr;
  std::string k = prop_key(name);
  for (auto &p : it->second)
    if (p.name == k) return p.data;
  return nullptr;
}

HANDLE RemoveProp(HWND hwnd, LPCSTR name) {
  if (!wnd(hwnd) || !name) return nullptr;
  auto it = wm().props.find(reinterpret_cast<uintptr_t>(hwnd));
  if (it == wm().props.end()) return nullptr;
  std::string k = prop_key(name);
  auto &l = it->second;
  for (auto p = l.begin(); p != l.end(); ++p)
    if (p->name == k) {
      // The data is copied out before the entry is erased and goes back to the caller; the handle
      // itself is not freed here.
      HANDLE d = p->data;
      l.erase(p);
      return d;
    }
  return nullptr;
}

int EnumProps(HWND hwnd, PROPENUMPROC fn) {
  if (!wnd(hwnd) || !fn) return -1;
  auto it = wm().props.find(reinterpret_cast<uintptr_t>(hwnd));
  if (it == wm().props.end()) return -1;
  // The callback may remove properties, which would upset a walk over the live list, so a copy is
  // used. Names arrive in key form, that is upper-cased or as "#5". The walk stops at the first
  // zero answer, and -1 means there was nothing to report.
  std::vector<Prop> copy = it->second;
  int last = -1;
  for (auto &p : copy) {
    last = fn(hwnd, p.name.c_str(), p.data);
    if (!last) break;
  }
  return last;
}

// ---- focus, activation, capture ----------------------------------------------------

HWND SetFocus(HWND hwnd) {
  WM &s = wm();
  HWND old = s.focus;
  if (hwnd && !wnd(hwnd)) return nullptr;
  if (hwnd == old) return old;
  if (hwnd) {
    Wnd *w = wnd(hwnd);
    if (w->style & WS_DISABLED) return nullptr;
    HWND top = toplevel_of(hwnd);
    // Focus always lies in the active top-level window, so that window is activated first. Its
    // handlers may destroy hwnd or move the focus, hence the checks that follow and the fresh
    // reading of old.
    if (s.active != top) {
      SetActiveWindow(top);
      if (!wnd(hwnd)) return nullptr;
      if (s.focus == hwnd) return old; // activation moved it already
      old = s.focus;
    }
  }
  // The new value is stored before the messages, so GetFocus inside the WM_KILLFOCUS handler
  // already returns the new window.
  s.focus = hwnd;
  if (old && wnd(old)) SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  // Sent only if the focus is still here; the handler of the loss message may have moved it on.
  if (hwnd && wnd(hwnd) && s.focus == hwnd) SendMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

// The stored handle is checked, so a window that is gone is reported as no focus.
HWND GetFocus(void) { return wnd(wm().focus) ? wm().focus : nullptr; }

HWND SetActiveWindow(HWND hwnd) {
  WM &s = wm();
  HWND old = s.active;
  if (hwnd) {
    Wnd *w = wnd(hwnd);
    if (!w) return nullptr;
    // A child cannot be active itself; its top-level window is activated in its place.
    hwnd = toplevel_of(hwnd);
  }
  if (hwnd == old) return old;
  // Stored before any message, so a nested call from a handler sees the new state and does not
  // repeat the switch.
  s.active = hwnd;
  if (old && wnd(old)) {
    SendMessage(old, WM_NCACTIVATE, FALSE, 0);
    // The low word names the other window involved, and the high word tells whether the window
    // receiving the message is minimized.
    SendMessage(old, WM_ACTIVATE, WA_INACTIVE, MAKELPARAM(from_hwnd(hwnd), IsIconic(old) ? 1 : 0));
  }
  if (s.active != hwnd) return old; // a handler moved activation on
  if (hwnd && wnd(hwnd)) {
    // The active window moves to the top of the z-order before it is told, so its handlers find it
    // already in place.
    link(wnd(hwnd), HWND_TOP);
    SendMessage(hwnd, WM_NCACTIVATE, TRUE, 0);
    SendMessage(hwnd, WM_ACTIVATE, WA_ACTIVE, MAKELPARAM(from_hwnd(old), IsIconic(hwnd) ? 1 : 0));
  } else if (s.focus) {
    // With no active window left, nothing may hold the focus.
    SetFocus(nullptr);
  }
  return old;
}

HWND GetActiveWindow(void) { return wnd(wm().active) ? wm().active : nullptr; }

HWND SetCapture(HWND hwnd) {
  WM &s = wm();
  HWND old = s.capture;
  // A dead or null handle clears the capture. No message tells the previous holder; its handle is
  // returned if it is still alive.
  s.capture = wnd(hwnd) ? hwnd : nullptr;
  return wnd(old) ? old : nullptr;
}

HWND GetCapture(void) { return wnd(wm().capture) ? wm().capture : nullptr; }

void ReleaseCapture(void) { wm().capture = nullptr; }

} // extern "C"
