// Menus: menu bars and popup menus, built by calls or from menu templates
// (win/restempl.h), their item state, the system menu of a window, popup
// tracking through the dialog driver, and the delivery of a menu choice.
//
// A menu is a list of items; an item is a command (id and text), a popup
// (a submenu and text) or a separator, with MF_GRAYED / MF_DISABLED /
// MF_CHECKED / MF_MENUBREAK / MF_MENUBARBREAK / MF_HELP flags. Menu handles
// are numbers issued here and never reused, so a destroyed menu stays
// refused. Calls by command (MF_BYCOMMAND) search the popups as well.
//
// Choosing an item delivers what the menu loop of Windows delivers to the
// owner window: WM_INITMENU with the menu bar (not for a popup of
// TrackPopupMenu), WM_INITMENUPOPUP for each popup that opens (wParam the
// popup, lParam MAKELPARAM(index, 0)), WM_MENUSELECT for the item
// (wParam id, lParam MAKELPARAM(flags, menu)) and at the close (lParam
// MAKELPARAM(0xFFFF, 0)), then a posted WM_COMMAND with the id (lParam 0).
// Grayed or disabled items and popups are never chosen.
#include <cstring>
#include <map>
#include <memory>

#include "dlg_internal.h"
#include "gdi_nonclient.h"
#include "win/gdi.h"
#include "win/kernel.h"
#include "win/restempl.h"

namespace cvdlg {
namespace {

struct MenuItem {
  UINT flags = 0; // MF_* state and kind bits, without MF_BYPOSITION
  UINT id = 0;    // command id; 0 for separators and popups
  HMENU sub = nullptr;
  std::string text;
  ULONG_PTR data = 0; // MF_BITMAP / MF_OWNERDRAW item value
};

struct Menu {
  std::vector<MenuItem> items;
  bool popup = false;
};

struct Menus {
  std::map<uintptr_t, std::unique_ptr<Menu>> table;
  uintptr_t next = 1;
  std::map<HWND, HMENU> sysMenus;
};

Menus &menus() {
  static Menus *m = new Menus;
  return *m;
}

Menu *get(HMENU h) {
  auto &t = menus().table;
  auto it = t.find((uintptr_t)h);
  return it == t.end() ? nullptr : it->second.get();
}

HMENU create(bool popup) {
  Menus &m = menus();
  uintptr_t v = m.next++;
  auto menu = std::make_unique<Menu>();
  menu->popup = popup;
  m.table[v] = std::move(menu);
  return (HMENU)v;
}

void destroy(HMENU h) {
  Menu *m = get(h);
  if (!m) return;
  std::vector<HMENU> subs;
  for (auto &it : m->items)
    if (it.sub) subs.push_back(it.sub);
  menus().table.erase((uintptr_t)h);
  for (HMENU s : subs) destroy(s);
}

// Finds an item: by position in `h`, or by command anywhere below `h`.
bool locate(HMENU h, UINT pos, UINT flags, HMENU &owner, size_t &index, int depth = 0) {
  Menu *m = get(h);
  if (!m || depth > 32) return false;
  if (flags & MF_BYPOSITION) {
    if (pos >= m->items.size()) return false;
    owner = h;
    index = pos;
    return true;
  }
  for (size_t i = 0; i < m->items.size(); ++i) {
    const MenuItem &it = m->items[i];
    if (!it.sub && !(it.flags & MF_SEPARATOR) && it.id == pos) {
      owner = h;
      index = i;
      return true;
    }
  }
  for (size_t i = 0; i < m->items.size(); ++i)
    if (m->items[i].sub && locate(m->items[i].sub, pos, flags, owner, index, depth + 1)) return true;
  return false;
}

MenuItem make_item(UINT flags, UINT_PTR id, LPCSTR text) {
  MenuItem it;
  it.flags = flags & ~(UINT)(MF_BYPOSITION | MF_CHANGE | MF_APPEND | MF_DELETE | MF_REMOVE);
  if (flags & MF_POPUP)
    it.sub = (HMENU)id;
  else if (!(flags & MF_SEPARATOR))
    it.id = (UINT)(WORD)id;
  if (flags & (MF_BITMAP | MF_OWNERDRAW))
    it.data = (ULONG_PTR)text;
  else if (text && !(flags & MF_SEPARATOR))
    it.text = text;
  if (it.sub)
    if (Menu *s = get(it.sub)) s->popup = true;
  return it;
}

UINT state_bits(const MenuItem &it) {
  return it.flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_SEPARATOR | MF_MENUBREAK |
                     MF_MENUBARBREAK | MF_BITMAP | MF_OWNERDRAW | MF_HELP | MF_HILITE);
}

void build_from(HMENU h, const std::vector<cvres::MenuItem> &items) {
  for (const cvres::MenuItem &src : items) {
    UINT flags = src.flags & (CV_MF_GRAYED | CV_MF_DISABLED | CV_MF_CHECKED | CV_MF_MENUBARBREAK |
                              CV_MF_MENUBREAK | CV_MF_SEPARATOR | CV_MF_HELP);
    if (src.flags & CV_MF_POPUP) {
      HMENU sub = create(true);
      build_from(sub, src.children);
      AppendMenu(h, flags | MF_POPUP, (UINT_PTR)sub, src.text.c_str());
    } else if ((src.flags & CV_MF_SEPARATOR) || (src.id == 0 && src.text.empty())) {
      AppendMenu(h, MF_SEPARATOR, 0, nullptr);
    } else {
      AppendMenu(h, flags, src.id, src.text.c_str());
    }
  }
}

bool chooseable(const MenuItem &it) { return !(it.flags & (MF_GRAYED | MF_DISABLED | MF_SEPARATOR)); }

// The path of popups from `root` down to the command `id`: indexes per level.
bool path_to(HMENU root, UINT id, std::vector<std::pair<HMENU, size_t>> &path, int depth = 0) {
  Menu *m = get(root);
  if (!m || depth > 32) return false;
  for (size_t i = 0; i < m->items.size(); ++i) {
    const MenuItem &it = m->items[i];
    if (it.sub) {
      path.push_back({root, i});
      if (path_to(it.sub, id, path, depth + 1)) return true;
      path.pop_back();
    } else if (!(it.flags & MF_SEPARATOR) && it.id == id) {
      path.push_back({root, i});
      return true;
    }
  }
  return false;
}

// Delivers the choice of command `id` in `root` to `owner` (see the head
// comment). Returns false when the id is not a chooseable item.
bool deliver(HWND owner, HMENU root, UINT id, bool bar) {
  std::vector<std::pair<HMENU, size_t>> path;
  if (!path_to(root, id, path)) return false;
  for (auto &step : path) {
    Menu *m = get(step.first);
    if (!m || !chooseable(m->items[step.second])) return false;
  }
  if (bar) SendMessage(owner, WM_INITMENU, (WPARAM)root, 0);
  if (!bar) SendMessage(owner, WM_INITMENUPOPUP, (WPARAM)root, MAKELPARAM(0, 0));
  for (size_t k = 0; k + 1 < path.size(); ++k) {
    Menu *m = get(path[k].first);
    if (!m) return false;
    HMENU sub = m->items[path[k].second].sub;
    SendMessage(owner, WM_INITMENUPOPUP, (WPARAM)sub, MAKELPARAM((WORD)path[k].second, 0));
  }
  // WM_INITMENUPOPUP handlers may have changed the item: look again.
  path.clear();
  if (!path_to(root, id, path)) return false;
  for (auto &step : path) {
    Menu *m = get(step.first);
    if (!m || !chooseable(m->items[step.second])) {
      SendMessage(owner, WM_MENUSELECT, 0, MAKELPARAM(0xFFFF, 0));
      return false;
    }
  }
  Menu *last = get(path.back().first);
  SendMessage(
      owner, WM_MENUSELECT, (WPARAM)id,
      MAKELPARAM((WORD)state_bits(last->items[path.back().second]), (WORD)(uintptr_t)path.back().first));
  SendMessage(owner, WM_MENUSELECT, 0, MAKELPARAM(0xFFFF, 0));
  PostMessage(owner, WM_COMMAND, (WPARAM)id, 0);
  return true;
}

// Finds a command by a path of item texts separated by '|' ("Datei|Öffnen")
// or a single text anywhere, compared without '&' and the part after a tab;
// "#n" names the id n.
bool find_by_text(HMENU h, const std::vector<std::string> &parts, size_t k, UINT &id, int depth = 0) {
  Menu *m = get(h);
  if (!m || k >= parts.size() || depth > 32) return false;
  const std::string &want = parts[k];
  for (const MenuItem &it : m->items) {
    if (it.flags & MF_SEPARATOR) continue;
    bool match = equal_ci(strip_prefix(it.text), want) ||
                 (want.size() > 1 && want[0] == '#' && !it.sub && it.id == (UINT)atoi(want.c_str() + 1));
    if (match) {
      if (k + 1 == parts.size() && !it.sub) {
        id = it.id;
        return true;
      }
      if (it.sub && find_by_text(it.sub, parts, k + 1, id, depth + 1)) return true;
    }
  }
  // A single text: search the popups as well.
  if (parts.size() == 1)
    for (const MenuItem &it : m->items)
      if (it.sub && find_by_text(it.sub, parts, k, id, depth + 1)) return true;
  return false;
}

std::vector<std::string> split_path(const std::string &path) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : path) {
    if (c == '|') {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  parts.push_back(cur);
  return parts;
}

bool g_hooked = false;
void hook() {
  if (g_hooked) return;
  g_hooked = true;
  cvwin::add_free_hook([](HWND hwnd) {
    Menus &m = menus();
    auto it = m.sysMenus.find(hwnd);
    if (it != m.sysMenus.end()) {
      destroy(it->second);
      m.sysMenus.erase(it);
    }
    cvwin::Wnd *w = cvwin::wnd(hwnd);
    if (w && !(w->style & WS_CHILD) && w->menu && get(w->menu)) {
      destroy(w->menu);
      w->menu = nullptr;
    }
  });
}

} // namespace

// ---- the menu bar ------------------------------------------------------------
//
// A window's menu bar is one row of its items' texts in the System font,
// each 8 pixels of room on both sides; an item with MF_HELP and those after
// it stand at the right end. Opening an item runs what the menu loop does:
// WM_INITMENU with the bar, WM_INITMENUPOPUP for the popup, the choice
// from the dialog driver (as for a popup menu), WM_MENUSELECT and a posted
// WM_COMMAND. A command item on the bar itself is chosen at once.

namespace {

const int kItemPad = 8; // pixels left and right of a bar item's text

// Item rectangles in window coordinates, left to right.
std::vector<RECT> bar_items(HWND hwnd) {
  std::vector<RECT> out;
  cvwin::Wnd *w = cvwin::wnd(hwnd);
  cvnc::Layout l;
  if (!w || !cvnc::layout(hwnd, l) || !l.menu) return out;
  Menu *m = get(w->menu);
  if (!m) return out;
  RECT bar = l.menuRect;
  size_t help = m->items.size();
  std::vector<int> widths;
  for (size_t i = 0; i < m->items.size(); ++i) {
    const MenuItem &it = m->items[i];
    if ((it.flags & MF_HELP) && help == m->items.size()) help = i;
    widths.push_back((it.flags & MF_SEPARATOR)
                         ? kItemPad
                         : text_width(nullptr, strip_prefix(it.text.substr(0, it.text.find('\t')))) +
                               2 * kItemPad);
  }
  int right = bar.right;
  for (size_t i = help; i < widths.size(); ++i) right -= widths[i];
  int x = bar.left;
  for (size_t i = 0; i < widths.size(); ++i) {
    if (i == help) x = std::max(x, right);
    out.push_back(RECT{x, bar.top, x + widths[i], bar.bottom - 1});
    x += widths[i];
  }
  return out;
}

// The item whose mnemonic is `ch`, or -1.
int bar_item_for_key(HMENU bar, unsigned char ch) {
  Menu *m = get(bar);
  if (!m) return -1;
  for (size_t i = 0; i < m->items.size(); ++i) {
    unsigned char k = mnemonic_of(m->items[i].text);
    if (k && upper(k) == upper(ch)) return (int)i;
  }
  return -1;
}

// Alt pressed and released with no other key between selects the bar.
bool g_altAlone = false;

// Alt+letter opens that item of the top-level window's menu bar, F10 or
// Alt alone its first item.
LRESULT on_syschar(HWND hwnd, UINT, WPARAM wParam, LPARAM) {
  HWND top = cvwin::toplevel_of(hwnd);
  cvwin::Wnd *w = cvwin::wnd(top);
  if (!w || !w->menu || !get(w->menu)) return 0;
  g_altAlone = false;
  int item = bar_item_for_key(w->menu, (unsigned char)wParam);
  if (item >= 0) menu_bar_open(top, item);
  return 0;
}

LRESULT on_syskeydown(HWND hwnd, UINT, WPARAM wParam, LPARAM lParam) {
  g_altAlone = wParam == VK_MENU;
  cvwin::Wnd *w = cvwin::wnd(hwnd);
  // Alt+F4 closes a top-level window.
  if (w && wParam == VK_F4 && (HIWORD(lParam) & 0x2000) && !(w->style & WS_CHILD))
    SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
  return 0;
}

LRESULT on_syskeyup(HWND hwnd, UINT, WPARAM wParam, LPARAM) {
  bool alone = wParam == VK_MENU && g_altAlone;
  g_altAlone = false;
  if (wParam != VK_F10 && !alone) return 0;
  HWND top = cvwin::toplevel_of(hwnd);
  cvwin::Wnd *w = cvwin::wnd(top);
  if (!w || !w->menu) return 0;
  Menu *m = get(w->menu);
  if (m && !m->items.empty()) menu_bar_open(top, 0);
  return 0;
}

const bool kBarKeys = [] {
  cvwin::set_defwindowproc_handler(WM_SYSCHAR, on_syschar);
  cvwin::set_defwindowproc_handler(WM_SYSKEYUP, on_syskeyup);
  cvwin::set_defwindowproc_handler(WM_SYSKEYDOWN, on_syskeydown);
  return true;
}();

} // namespace

void paint_menu_bar(HWND hwnd, HDC hdc, const RECT &bar) {
  cvwin::Wnd *w = cvwin::wnd(hwnd);
  Menu *m = w ? get(w->menu) : nullptr;
  if (!m) return;
  std::vector<RECT> rects = bar_items(hwnd);
  HGDIOBJ old = SelectObject(hdc, GetStockObject(SYSTEM_FONT));
  SetBkMode(hdc, TRANSPARENT);
  for (size_t i = 0; i < rects.size() && i < m->items.size(); ++i) {
    const MenuItem &it = m->items[i];
    if (it.flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW)) continue;
    RECT r = rects[i];
    IntersectRect(&r, &r, &bar);
    bool hilite = (it.flags & MF_HILITE) != 0;
    if (hilite) {
      HBRUSH b = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
      FillRect(hdc, &r, b);
      DeleteObject(b);
    }
    SetTextColor(hdc, (it.flags & MF_GRAYED) ? GetSysColor(COLOR_GRAYTEXT)
                      : hilite               ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                             : GetSysColor(COLOR_MENUTEXT));
    std::string t = it.text.substr(0, it.text.find('\t'));
    DrawText(hdc, t.c_str(), (int)t.size(), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  SelectObject(hdc, old);
}

int menu_bar_item_at(HWND hwnd, int x) {
  std::vector<RECT> rects = bar_items(hwnd);
  for (size_t i = 0; i < rects.size(); ++i)
    if (x >= rects[i].left && x < rects[i].right) return (int)i;
  return -1;
}

void menu_bar_open(HWND hwnd, int index) {
  cvwin::Wnd *w = cvwin::wnd(hwnd);
  if (!w || (w->style & WS_CHILD)) return;
  HMENU bar = w->menu;
  Menu *m = get(bar);
  if (!m || index < 0 || index >= (int)m->items.size()) return;
  SendMessage(hwnd, WM_INITMENU, (WPARAM)bar, 0);
  if (!(m = get(bar)) || index >= (int)m->items.size() || !IsWindow(hwnd)) return;
  MenuItem item = m->items[index];
  if (!item.sub) {
    if (chooseable(item)) {
      SendMessage(hwnd, WM_MENUSELECT, (WPARAM)item.id,
                  MAKELPARAM((WORD)state_bits(item), (WORD)(uintptr_t)bar));
      SendMessage(hwnd, WM_MENUSELECT, 0, MAKELPARAM(0xFFFF, 0));
      PostMessage(hwnd, WM_COMMAND, (WPARAM)item.id, 0);
    } else {
      SendMessage(hwnd, WM_MENUSELECT, 0, MAKELPARAM(0xFFFF, 0));
    }
    return;
  }
  if (!chooseable(item)) {
    SendMessage(hwnd, WM_MENUSELECT, 0, MAKELPARAM(0xFFFF, 0));
    return;
  }
  SendMessage(hwnd, WM_INITMENUPOPUP, (WPARAM)item.sub, MAKELPARAM((WORD)index, 0));
  // The popup opens below its bar item.
  std::vector<RECT> rects = bar_items(hwnd);
  RECT wr = cvwin::window_rect_screen(hwnd);
  int x = wr.left + (index < (int)rects.size() ? rects[index].left : 0);
  int y = wr.top + (index < (int)rects.size() ? rects[index].bottom + 1 : 0);
  UINT id = 0;
  CvDialogDriver drv = driver();
  if (drv.popupMenu && get(item.sub)) id = drv.popupMenu(CvMenuInfo{item.sub, hwnd, x, y});
  bool chosen = false;
  std::vector<std::pair<HMENU, size_t>> path;
  if (id && get(item.sub) && path_to(item.sub, id, path)) {
    chosen = true;
    for (size_t k = 0; k + 1 < path.size() && chosen; ++k) {
      Menu *pm = get(path[k].first);
      if (!pm || !chooseable(pm->items[path[k].second]))
        chosen = false;
      else
        SendMessage(hwnd, WM_INITMENUPOPUP, (WPARAM)pm->items[path[k].second].sub,
                    MAKELPARAM((WORD)path[k].second, 0));
    }
    // The WM_INITMENUPOPUP handlers may have changed the items.
    path.clear();
    if (chosen && get(item.sub) && path_to(item.sub, id, path)) {
      for (auto &step : path)
        if (!get(step.first) || !chooseable(get(step.first)->items[step.second])) chosen = false;
    } else {
      chosen = false;
    }
    if (chosen) {
      Menu *last = get(path.back().first);
      SendMessage(
          hwnd, WM_MENUSELECT, (WPARAM)id,
          MAKELPARAM((WORD)state_bits(last->items[path.back().second]), (WORD)(uintptr_t)path.back().first));
    }
  }
  SendMessage(hwnd, WM_MENUSELECT, 0, MAKELPARAM(0xFFFF, 0));
  if (chosen) PostMessage(hwnd, WM_COMMAND, (WPARAM)id, 0);
}

UINT menu_find_command(HMENU menu, const std::string &path) {
  UINT id = 0;
  return find_by_text(menu, split_path(path), 0, id) ? id : 0;
}

} // namespace cvdlg

using namespace cvdlg;

bool CvDriverChooseMenu(HWND hwnd, const char *path) {
  cvwin::Wnd *w = cvwin::wnd(hwnd);
  if (!w || !w->menu || !path) return false;
  UINT id = menu_find_command(w->menu, path);
  if (!id) return false;
  return deliver(hwnd, w->menu, id, true);
}

extern "C" {

HMENU WINAPI CreateMenu(void) {
  hook();
  return create(false);
}

HMENU WINAPI CreatePopupMenu(void) {
  hook();
  return create(true);
}

HMENU WINAPI LoadMenuIndirect(const void *lpMenuTemplate) {
  std::vector<cvres::MenuItem> items;
  if (!lpMenuTemplate || !cvres::ParseMenuTemplate(lpMenuTemplate, 1u << 16, items)) return nullptr;
  HMENU h = CreateMenu();
  build_from(h, items);
  return h;
}

HMENU WINAPI LoadMenu(HINSTANCE hInstance, LPCSTR lpMenuName) {
  HRSRC res = FindResource(hInstance, lpMenuName, RT_MENU);
  if (!res) return nullptr;
  HGLOBAL g = LoadResource(hInstance, res);
  const void *data = g ? LockResource(g) : nullptr;
  DWORD size = SizeofResource(hInstance, res);
  std::vector<cvres::MenuItem> items;
  if (!data || !cvres::ParseMenuTemplate(data, size, items)) return nullptr;
  HMENU h = CreateMenu();
  build_from(h, items);
  return h;
}

BOOL WINAPI DestroyMenu(HMENU hMenu) {
  if (!get(hMenu)) return FALSE;
  destroy(hMenu);
  return TRUE;
}

BOOL WINAPI IsMenu(HMENU hMenu) { return get(hMenu) ? TRUE : FALSE; }

BOOL WINAPI AppendMenu(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem) {
  Menu *m = get(hMenu);
  if (!m) return FALSE;
  if ((uFlags & MF_POPUP) && !get((HMENU)uIDNewItem)) return FALSE;
  m->items.push_back(make_item(uFlags, uIDNewItem, lpNewItem));
  return TRUE;
}

BOOL WINAPI InsertMenu(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem) {
  Menu *m = get(hMenu);
  if (!m) return FALSE;
  if ((uFlags & MF_POPUP) && !get((HMENU)uIDNewItem)) return FALSE;
  if (uFlags & MF_BYPOSITION) {
    size_t at = std::min<size_t>(uPosition, m->items.size());
    m->items.insert(m->items.begin() + (ptrdiff_t)at, make_item(uFlags, uIDNewItem, lpNewItem));
    return TRUE;
  }
  HMENU owner;
  size_t index;
  if (!locate(hMenu, uPosition, uFlags, owner, index)) return FALSE;
  Menu *o = get(owner);
  o->items.insert(o->items.begin() + (ptrdiff_t)index, make_item(uFlags, uIDNewItem, lpNewItem));
  return TRUE;
}

BOOL WINAPI ModifyMenu(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem) {
  HMENU owner;
  size_t index;
  if (!locate(hMenu, uPosition, uFlags, owner, index)) return FALSE;
  if ((uFlags & MF_POPUP) && !get((HMENU)uIDNewItem)) return FALSE;
  Menu *o = get(owner);
  MenuItem &it = o->items[index];
  HMENU oldSub = it.sub;
  it = make_item(uFlags, uIDNewItem, lpNewItem);
  if (oldSub && oldSub != it.sub) destroy(oldSub);
  return TRUE;
}

BOOL WINAPI RemoveMenu(HMENU hMenu, UINT uPosition, UINT uFlags) {
  HMENU owner;
  size_t index;
  if (!locate(hMenu, uPosition, uFlags, owner, index)) return FALSE;
  Menu *o = get(owner);
  o->items.erase(o->items.begin() + (ptrdiff_t)index);
  return TRUE;
}

BOOL WINAPI DeleteMenu(HMENU hMenu, UINT uPosition, UINT uFlags) {
  HMENU owner;
  size_t index;
  if (!locate(hMenu, uPosition, uFlags, owner, index)) return FALSE;
  Menu *o = get(owner);
  HMENU sub = o->items[index].sub;
  o->items.erase(o->items.begin() + (ptrdiff_t)index);
  if (sub) destroy(sub);
  return TRUE;
}

BOOL WINAPI ChangeMenu(HMENU hMenu, UINT cmd, LPCSTR lpszNewItem, UINT cmdInsert, UINT flags) {
  if (flags & MF_APPEND) return AppendMenu(hMenu, flags, cmdInsert, lpszNewItem);
  if (flags & MF_DELETE) return DeleteMenu(hMenu, cmd, flags);
  if (flags & MF_REMOVE) return RemoveMenu(hMenu, cmd, flags);
  if (flags & MF_CHANGE) return ModifyMenu(hMenu, cmd, flags, cmdInsert, lpszNewItem);
  return InsertMenu(hMenu, cmd, flags, cmdInsert, lpszNewItem);
}

UINT WINAPI EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable) {
  HMENU owner;
  size_t index;
  if (!locate(hMenu, uIDEnableItem, uEnable, owner, index)) return (UINT)-1;
  MenuItem &it = get(owner)->items[index];
  UINT old = it.flags & (MF_GRAYED | MF_DISABLED);
  it.flags = (it.flags & ~(UINT)(MF_GRAYED | MF_DISABLED)) | (uEnable & (MF_GRAYED | MF_DISABLED));
  return old;
}

DWORD WINAPI CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck) {
  HMENU owner;
  size_t index;
  if (!locate(hMenu, uIDCheckItem, uCheck, owner, index)) return (DWORD)-1;
  MenuItem &it = get(owner)->items[index];
  DWORD old = it.flags & MF_CHECKED;
  it.flags = (it.flags & ~(UINT)MF_CHECKED) | (uCheck & MF_CHECKED);
  return old;
}

BOOL WINAPI HiliteMenuItem(HWND hwnd, HMENU hMenu, UINT uIDHiliteItem, UINT uHilite) {
  HMENU owner;
  size_t index;
  if (!locate(hMenu, uIDHiliteItem, uHilite, owner, index)) return FALSE;
  MenuItem &it = get(owner)->items[index];
  it.flags = (it.flags & ~(UINT)MF_HILITE) | (uHilite & MF_HILITE);
  return TRUE;
}

UINT WINAPI GetMenuState(HMENU hMenu, UINT uId, UINT uFlags) {
  HMENU owner;
  size_t index;
  if (!locate(hMenu, uId, uFlags, owner, index)) return (UINT)-1;
  const MenuItem &it = get(owner)->items[index];
  UINT st = state_bits(it);
  if (it.sub) {
    Menu *s = get(it.sub);
    st = (st & 0xFF) | ((s ? (UINT)s->items.size() : 0) << 8);
  }
  return st;
}

int WINAPI GetMenuString(HMENU hMenu, UINT uIDItem, LPSTR lpString, int nMaxCount, UINT uFlag) {
  HMENU owner;
  size_t index;
  if (lpString && nMaxCount > 0) lpString[0] = 0;
  if (!locate(hMenu, uIDItem, uFlag, owner, index)) return 0;
  const std::string &t = get(owner)->items[index].text;
  if (!lpString || nMaxCount <= 0) return (int)t.size();
  size_t n = std::min(t.size(), (size_t)nMaxCount - 1);
  memcpy(lpString, t.data(), n);
  lpString[n] = 0;
  return (int)n;
}

int WINAPI GetMenuItemCount(HMENU hMenu) {
  Menu *m = get(hMenu);
  return m ? (int)m->items.size() : -1;
}

UINT WINAPI GetMenuItemID(HMENU hMenu, int nPos) {
  Menu *m = get(hMenu);
  if (!m || nPos < 0 || nPos >= (int)m->items.size()) return (UINT)-1;
  const MenuItem &it = m->items[nPos];
  if (it.sub) return (UINT)-1;
  return it.id;
}

HMENU WINAPI GetSubMenu(HMENU hMenu, int nPos) {
  Menu *m = get(hMenu);
  if (!m || nPos < 0 || nPos >= (int)m->items.size()) return nullptr;
  return m->items[nPos].sub;
}

BOOL WINAPI SetMenu(HWND hwnd, HMENU hMenu) {
  cvwin::Wnd *w = cvwin::wnd(hwnd);
  if (!w || (w->style & WS_CHILD)) return FALSE;
  if (hMenu && !get(hMenu)) return FALSE;
  hook();
  w->menu = hMenu;
  cvwin::recalc_client(hwnd);
  return TRUE;
}

HMENU WINAPI GetMenu(HWND hwnd) {
  cvwin::Wnd *w = cvwin::wnd(hwnd);
  if (!w || (w->style & WS_CHILD)) return nullptr;
  return get(w->menu) ? w->menu : nullptr;
}

void WINAPI DrawMenuBar(HWND hwnd) { cvnc::repaint(hwnd); }

BOOL WINAPI TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int nReserved, HWND hwnd,
                           const RECT *prcRect) {
  if (!get(hMenu) || !IsWindow(hwnd)) return FALSE;
  CvMenuInfo info{hMenu, hwnd, x, y};
  UINT id = 0;
  CvDialogDriver drv = driver();
  // The popup opens: its owner may set up the items first.
  SendMessage(hwnd, WM_INITMENUPOPUP, (WPARAM)hMenu, MAKELPARAM(0, 0));
  if (drv.popupMenu) id = drv.popupMenu(info);
  bool chosen = false;
  if (id) {
    std::vector<std::pair<HMENU, size_t>> path;
    chosen = path_to(hMenu, id, path);
    for (auto &step : path)
      if (chosen && !chooseable(get(step.first)->items[step.second])) chosen = false;
    if (chosen) {
      for (size_t k = 0; k + 1 < path.size(); ++k) {
        HMENU sub = get(path[k].first)->items[path[k].second].sub;
        SendMessage(hwnd, WM_INITMENUPOPUP, (WPARAM)sub, MAKELPARAM((WORD)path[k].second, 0));
      }
      Menu *last = get(path.back().first);
      if (last)
        SendMessage(hwnd, WM_MENUSELECT, (WPARAM)id,
                    MAKELPARAM((WORD)state_bits(last->items[path.back().second]),
                               (WORD)(uintptr_t)path.back().first));
    }
  }
  SendMessage(hwnd, WM_MENUSELECT, 0, MAKELPARAM(0xFFFF, 0));
  ui_log("PopupMenu -> " + std::to_string(chosen ? id : 0));
  if (chosen) PostMessage(hwnd, WM_COMMAND, (WPARAM)id, 0);
  (void)uFlags;
  (void)nReserved;
  (void)prcRect;
  return TRUE;
}

HMENU WINAPI GetSystemMenu(HWND hwnd, BOOL bRevert) {
  if (!IsWindow(hwnd)) return nullptr;
  hook();
  Menus &m = menus();
  auto it = m.sysMenus.find(hwnd);
  if (bRevert) {
    if (it != m.sysMenus.end()) {
      destroy(it->second);
      m.sysMenus.erase(it);
    }
    return nullptr;
  }
  if (it != m.sysMenus.end() && get(it->second)) return it->second;
  HMENU h = create(true);
  AppendMenu(h, MF_STRING, SC_RESTORE, "&Wiederherstellen");
  AppendMenu(h, MF_STRING, SC_MOVE, "&Verschieben");
  AppendMenu(h, MF_STRING, SC_SIZE,
             "&Gr\xF6\xDF"
             "e \xE4ndern");
  AppendMenu(h, MF_STRING, SC_MINIMIZE, "Mi&nimieren");
  AppendMenu(h, MF_STRING, SC_MAXIMIZE, "Ma&ximieren");
  AppendMenu(h, MF_SEPARATOR, 0, nullptr);
  AppendMenu(h, MF_STRING, SC_CLOSE,
             "&Schlie\xDF"
             "en\tAlt+F4");
  AppendMenu(h, MF_SEPARATOR, 0, nullptr);
  AppendMenu(h, MF_STRING, SC_TASKLIST, "&Wechseln zu...\tStrg+Esc");
  m.sysMenus[hwnd] = h;
  return h;
}

DWORD WINAPI GetMenuCheckMarkDimensions(void) { return (DWORD)MAKELONG(13, 13); }

} // extern "C"
