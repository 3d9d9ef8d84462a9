// The "LISTBOX" class (and "ComboLBox", the list inside a combo box).
//
// Items are strings with a data word each, or, in an owner-drawn list
// without LBS_HASSTRINGS, just data words. LBS_SORT keeps the strings in
// case-blind 1252 order (a new item goes after equal ones); an owner-drawn
// sorted list without strings asks its owner with WM_COMPAREITEM. Searches
// (LB_FINDSTRING prefix, LB_FINDSTRINGEXACT whole text, both case-blind)
// start after the given index and wrap around; -1 searches from the top.
//
// Selection: a single-selection list has one selected item (curSel, -1 for
// none); LBS_MULTIPLESEL toggles items on click/Space, LBS_EXTENDEDSEL
// selects ranges with Shift and single items with Ctrl. LB_SETCURSEL works
// on single-selection lists only, LB_SETSEL/LB_GETSELCOUNT/LB_GETSELITEMS on
// multiple ones. Program calls never notify; mouse and keyboard choices send
// LBN_SELCHANGE (and LBN_DBLCLK on a double click) when LBS_NOTIFY is set.
// LBN_SETFOCUS/LBN_KILLFOCUS are always sent.
#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <cstring>

#include "ctl_state.h"

namespace cvdlg {

namespace {

// Null when the window carries no list state. Several callers fetch it again after sending a
// message, because the receiver may have destroyed the list in the meantime and the old pointer
// would then dangle.
ListBoxState *state(HWND hwnd) { return ctl_as<ListBoxState>(hwnd, Kind::ListBox); }

// LBS_HASSTRINGS counts only together with an owner-draw style; a list without one holds strings
// whatever that bit says.
bool has_strings(HWND hwnd) {
  DWORD st = style_of(hwnd);
  if (!(st & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE))) return true;
  return (st & LBS_HASSTRINGS) != 0;
}
bool multi(HWND hwnd) { return (style_of(hwnd) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }
bool owner_drawn(HWND hwnd) { return (style_of(hwnd) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }

// The window that gets owner-draw messages: the combo box's parent for the
// list of a combo box, else the parent. Notifications of a combo box's list
// go to the combo box itself (notify below).
HWND owner_of(HWND hwnd, ListBoxState *s) { return s->combo ? GetParent(s->combo) : GetParent(hwnd); }

UINT ctl_type(ListBoxState *s) { return s->combo ? ODT_COMBOBOX : ODT_LISTBOX; }

// SendMessage returns only after the owner has handled the notification, and that handler may
// empty or destroy the list. Callers therefore notify as their last step or fetch the state again
// afterwards.
void notify(HWND hwnd, ListBoxState *s, UINT code) {
  HWND owner = s->combo ? s->combo : GetParent(hwnd);
  if (!owner) return;
  SendMessage(owner, WM_COMMAND, (WPARAM)id_of(hwnd), cmd_lparam(hwnd, code));
}

// The sign of the result gives the order: negative when a comes first, 0 for equal, positive when
// b comes first. Without an owner to ask, all data-word items count as equal, so add_string puts a
// new one at the end.
int compare_items(HWND hwnd, ListBoxState *s, const ListItem &a, int ia, const ListItem &b, int ib) {
  if (has_strings(hwnd)) return compare_ci(a.text, b.text);
  COMPAREITEMSTRUCT cis{};
  cis.CtlType = ctl_type(s);
  cis.CtlID = id_of(s->combo ? s->combo : hwnd);
  cis.hwndItem = s->combo ? s->combo : hwnd;
  cis.itemID1 = (UINT)ia;
  cis.itemData1 = a.data;
  cis.itemID2 = (UINT)ib;
  cis.itemData2 = b.data;
  HWND owner = owner_of(hwnd, s);
  return owner ? (int)SendMessage(owner, WM_COMPAREITEM, cis.CtlID, (LPARAM)&cis) : 0;
}

// Asks the owner for the height of one item, in LBS_OWNERDRAWVARIABLE lists only. It runs before
// the item is inserted, so index is the place the item is about to take. The request is preset
// with the list's default height, which stands if the owner leaves it alone, and an answer above
// 255 is cut to 255.
void measure(HWND hwnd, ListBoxState *s, int index, ListItem &it) {
  if (!(style_of(hwnd) & LBS_OWNERDRAWVARIABLE)) return;
  MEASUREITEMSTRUCT mis{};
  mis.CtlType = ctl_type(s);
  mis.CtlID = id_of(s->combo ? s->combo : hwnd);
  mis.itemID = (UINT)index;
  mis.itemHeight = (UINT)s->itemHeight;
  mis.itemData = has_strings(hwnd) ? 0 : it.data;
  HWND owner = owner_of(hwnd, s);
  if (owner) SendMessage(owner, WM_MEASUREITEM, mis.CtlID, (LPARAM)&mis);
  it.height = (int)std::min<UINT>(mis.itemHeight, 255);
}

// Tells the owner that an item has gone, so that it can release what the data word refers to. A
// list that is not owner-drawn sends this only for items with a nonzero data word. The callers
// have already taken the item out of the list, so it is passed as a separate copy together with
// its former index.
void send_delete(HWND hwnd, ListBoxState *s, int index, const ListItem &it) {
  if (!owner_drawn(hwnd) && it.data == 0) return;
  DELETEITEMSTRUCT dis{};
  dis.CtlType = ctl_type(s);
  dis.CtlID = id_of(s->combo ? s->combo : hwnd);
  dis.itemID = (UINT)index;
  dis.hwndItem = hwnd;
  dis.itemData = it.data;
  HWND owner = owner_of(hwnd, s);
  if (owner) SendMessage(owner, WM_DELETEITEM, dis.CtlID, (LPARAM)&dis);
}

// The same lParam is a string pointer in a list with strings and the data word itself in one
// without. A null string pointer becomes an empty text.
ListItem make_item(HWND hwnd, LPARAM lParam) {
  ListItem it;
  if (has_strings(hwnd)) {
    const char *p = (const char *)lParam;
    it.text = p ? p : "";
  } else {
    it.data = (ULONG_PTR)lParam;
  }
  return it;
}

// Every insertion ends here, and the index returned is where the item really went: a negative
// index or one past the end appends.
int insert_at(HWND hwnd, ListBoxState *s, int index, ListItem it) {
  int n = (int)s->items.size();
  if (index < 0 || index > n) index = n;
  measure(hwnd, s, index, it);
  s->items.insert(s->items.begin() + index, std::move(it));
  // The selection, caret and anchor follow their items when these move down. With curSel 2,
  // inserting at 2 makes it 3, while inserting at 3 leaves it. The value -1 (none) is never
  // shifted, because index is at least 0 here.
  if (s->curSel >= index) ++s->curSel;
  if (s->caret >= index) ++s->caret;
  if (s->anchor >= index) ++s->anchor;
  invalidate(hwnd);
  return index;
}

int add_string(HWND hwnd, ListBoxState *s, LPARAM lParam) {
  ListItem it = make_item(hwnd, lParam);
  // The list inside a combo box takes its sorting from the combo box's CBS_SORT, not from its own
  // style.
  bool sorted = s->combo ? (style_of(s->combo) & CBS_SORT) != 0 : (style_of(hwnd) & LBS_SORT) != 0;
  int n = (int)s->items.size();
  int index = n;
  if (sorted) {
    // After every item that is not greater: equal items keep their order.
    int lo = 0, hi = n;
    // Binary search for the first item greater than the new one; it relies on the items already
    // being in order. Adding "B" to a, b, b, c tests item 2 (equal, so lo is 3), then item 3
    // (greater, so hi is 3), and the item goes in at 3, after both equal ones.
    while (lo < hi) {
      int mid = (lo + hi) / 2;
      // The new item has no place in the list yet, so its index is given as -1.
      if (compare_items(hwnd, s, s->items[mid], mid, it, -1) <= 0)
        lo = mid + 1;
      else
        hi = mid;
    }
    index = lo;
  }
  return insert_at(hwnd, s, index, std::move(it));
}

// Without strings, lParam is compared with the data word as a plain number, and exact makes no
// difference.
bool item_matches(HWND hwnd, const ListItem &it, LPARAM lParam, bool exact) {
  if (!has_strings(hwnd)) return it.data == (ULONG_PTR)lParam;
  const char *p = (const char *)lParam;
  std::string key = p ? p : "";
  return exact ? equal_ci(key, it.text) : prefix_ci(key, it.text);
}

int find(HWND hwnd, ListBoxState *s, int start, LPARAM lParam, bool exact) {
  int n = (int)s->items.size();
  if (n == 0) return LB_ERR;
  // A start outside the list is treated as -1, which makes the search begin at item 0.
  if (start < -1 || start >= n) start = -1;
  // Counting k from 1 to n visits every item once and the start item last. With 5 items and start
  // 3 the order is 4, 0, 1, 2, 3, so a search can come back to the item it started from when no
  // other one matches.
  for (int k = 1; k <= n; ++k) {
    int i = (start + k) % n;
    if (item_matches(hwnd, s->items[i], lParam, exact)) return i;
  }
  return LB_ERR;
}

// Moves the top row by the least amount that brings index into view. With 5 visible rows and top
// 0, index 7 gives top 3, which shows rows 3 to 7. A negative index changes nothing.
void ensure_visible(HWND hwnd, ListBoxState *s, int index) {
  if (index < 0) return;
  int rows = list_visible_rows(hwnd, s);
  if (index < s->top)
    s->top = index;
  else if (index >= s->top + rows)
    s->top = index - rows + 1;
  if (s->top < 0) s->top = 0;
}

// A choice by the user at index: selects it as a click would, notifies.
void user_choose(HWND hwnd, ListBoxState *s, int index, bool shift, bool ctrl, bool toggle) {
  // The toggle argument matters only for LBS_MULTIPLESEL, where false moves the caret and leaves
  // the selection alone. The shift and ctrl arguments matter only for the extended style.
  int n = (int)s->items.size();
  if (index < 0 || index >= n) return;
  bool changed = false;
  DWORD st = style_of(hwnd);
  if (!multi(hwnd)) {
    // Choosing the item that is already selected is no change and sends no LBN_SELCHANGE.
    changed = s->curSel != index;
    s->curSel = index;
    s->caret = index;
  } else if (st & LBS_MULTIPLESEL) {
    s->caret = index;
    if (toggle) {
      s->items[index].selected = !s->items[index].selected;
      changed = true;
    }
  } else { // extended
    // The anchor stays put here, so each further Shift choice spans from the same item. With
    // anchor 2, Shift on 5 selects 2 to 5, and Shift on 3 then leaves only 2 and 3. With Ctrl as
    // well, items outside the range keep their selection. With no anchor yet, Shift is ignored and
    // the branches below set one.
    if (shift && s->anchor >= 0) {
      int a = std::min(s->anchor, index), b = std::max(s->anchor, index);
      for (int i = 0; i < n; ++i) {
        bool sel = (i >= a && i <= b) || (ctrl && s->items[i].selected);
        if (s->items[i].selected != sel) changed = true;
        s->items[i].selected = sel;
      }
    } else if (ctrl) {
      s->items[index].selected = !s->items[index].selected;
      s->anchor = index;
      changed = true;
    } else {
      for (int i = 0; i < n; ++i) {
        bool sel = i == index;
        if (s->items[i].selected != sel) changed = true;
        s->items[i].selected = sel;
      }
      s->anchor = index;
    }
    s->caret = index;
  }
  ensure_visible(hwnd, s, index);
  invalidate(hwnd);
  // This comes last because the handler may destroy the list; s is not used after it. The list of
  // a combo box reports to the combo box even without LBS_NOTIFY.
  if (changed && ((st & LBS_NOTIFY) || s->combo)) notify(hwnd, s, LBN_SELCHANGE);
}

// Turns a client y position into an item index by adding up heights from the top item. With rows
// of 16 and top 3, y 40 lies in the third row and gives item 5. Above the client area or below the
// last item the result is -1. An item height of 0 stands for the list's default height.
int index_at(HWND hwnd, ListBoxState *s, int y) {
  if (y < 0) return -1;
  int acc = 0;
  for (int i = s->top; i < (int)s->items.size(); ++i) {
    int h = s->items[i].height > 0 ? s->items[i].height : s->itemHeight;
    if (y < acc + h) return i;
    acc += h;
  }
  return -1;
}

// Adds the directory entries that match spec and returns the index of the last one added, or
// LB_ERR if the directory can't be opened or nothing was added.
int add_dir(HWND hwnd, ListBoxState *s, UINT attr, const char *spec) {
  std::string path = spec ? spec : "*";
  for (char &c : path)
    if (c == '\\') c = '/';
  std::string dir = ".", pattern = path;
  // Splits the path at the last slash: "src\*.c" becomes directory "src" and pattern "*.c". A
  // slash in first place means the root, which a plain substr would turn into an empty name. A
  // path ending in a slash leaves the pattern empty, which then means everything.
  size_t slash = path.rfind('/');
  if (slash != std::string::npos) {
    dir = slash == 0 ? "/" : path.substr(0, slash);
    pattern = path.substr(slash + 1);
  }
  if (pattern.empty()) pattern = "*";
  // To fnmatch, "*.*" would demand a dot in the name and pass over files such as "Makefile".
  if (pattern == "*.*") pattern = "*";
  DIR *d = opendir(dir.c_str());
  if (!d) return LB_ERR;
  std::vector<std::string> files, dirs;
  while (dirent *e = readdir(d)) {
    std::string name = e->d_name;
    if (name == ".") continue;
    struct stat sb;
    std::string full = dir + "/" + name;
    // stat follows symbolic links, so a link to a directory is listed as a directory, and a link
    // without a target is skipped.
    if (stat(full.c_str(), &sb) != 0) continue;
    bool isDir = S_ISDIR(sb.st_mode);
    if (isDir) {
      // Directories are not tested against the pattern. They are shown in brackets, "src" as
      // "[src]", and ".." is left out at the root, which has no parent.
      if ((attr & DDL_DIRECTORY) && (name != ".." || dir != "/")) dirs.push_back("[" + name + "]");
      continue;
    }
    if ((attr & DDL_EXCLUSIVE) && !(attr & DDL_READWRITE)) continue;
    // A leading dot marks a hidden file, listed only when DDL_HIDDEN is given.
    if (!(attr & DDL_HIDDEN) && name[0] == '.') continue;
    if (fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0) files.push_back(name);
  }
  closedir(d);
  int last = LB_ERR;
  if (!(attr & DDL_EXCLUSIVE) || (attr & DDL_READWRITE) == 0)
    for (auto &f : files) last = add_string(hwnd, s, (LPARAM)f.c_str());
  // Directories are added after the files, but a sorted list still puts each one in its sorted
  // place, so last need not be the final row.
  for (auto &f : dirs) last = add_string(hwnd, s, (LPARAM)f.c_str());
  return last;
}

} // namespace

// Counts whole rows at the list's default item height, so 100 pixels with a height of 16 give 6.
// The result is at least 1 even for a tiny window, so scrolling and paging always have a row to
// work with.
int list_visible_rows(HWND lb, ListBoxState *s) {
  RECT rc;
  GetClientRect(lb, &rc);
  int h = std::max(1, s->itemHeight);
  return std::max(1, (rc.bottom - rc.top) / h);
}

// Makes a choice for a caller outside this class as an unmodified click would, without moving the
// focus. It returns false, and changes nothing, for a disabled list or an index outside it.
bool list_user_select(HWND lb, int index, bool dbl) {
  ListBoxState *s = state(lb);
  if (!s || !IsWindowEnabled(lb) || index < 0 || index >= (int)s->items.size()) return false;
  user_choose(lb, s, index, false, false, true);
  // The LBN_SELCHANGE handler may have destroyed the list, so the state is fetched again before
  // the second notification.
  if (dbl && (s = state(lb)) != nullptr && ((style_of(lb) & LBS_NOTIFY) || s->combo))
    notify(lb, s, LBN_DBLCLK);
  return true;
}

namespace {

// The list's own vertical bar: range 0..(items - visible rows), position
// the top item; hidden while every item fits (LBS_DISABLENOSCROLL keeps it).
void sync_bar(HWND hwnd, ListBoxState *s) {
  static bool busy = false; // hiding the bar resizes the client area
  // A WM_SIZE caused by showing or hiding the bar comes back through ListBoxProc into this
  // function; the flag stops that recursion.
  if (busy) return;
  busy = true;
  int n = (int)s->items.size();
  int maxTop = std::max(0, n - list_visible_rows(hwnd, s));
  // An empty range would hide the bar, so a list that must keep it gets the dummy range 0..1 and a
  // disabled bar instead.
  if (maxTop == 0 && (style_of(hwnd) & LBS_DISABLENOSCROLL)) {
    SetScrollRange(hwnd, SB_VERT, 0, 1, FALSE);
    EnableScrollBar(hwnd, SB_VERT, ESB_DISABLE_BOTH);
  } else {
    SetScrollRange(hwnd, SB_VERT, 0, maxTop, FALSE);
    if (style_of(hwnd) & LBS_DISABLENOSCROLL) EnableScrollBar(hwnd, SB_VERT, ESB_ENABLE_BOTH);
  }
  if ((s = state(hwnd)) != nullptr) SetScrollPos(hwnd, SB_VERT, s->top, TRUE);
  busy = false;
}

// The bar's codes move the top item.
void on_vscroll(HWND hwnd, ListBoxState *s, int code, int pos) {
  int n = (int)s->items.size();
  int rows = list_visible_rows(hwnd, s);
  int maxTop = std::max(0, n - rows);
  int top = s->top;
  switch (code) {
  case SB_LINEUP: --top; break;
  case SB_LINEDOWN: ++top; break;
  // A page is one row less than fits, so one row stays in view for orientation, but it always
  // moves by at least one.
  case SB_PAGEUP: top -= std::max(1, rows - 1); break;
  case SB_PAGEDOWN: top += std::max(1, rows - 1); break;
  case SB_THUMBTRACK:
  case SB_THUMBPOSITION: top = pos; break;
  case SB_TOP: top = 0; break;
  case SB_BOTTOM: top = maxTop; break;
  default: return;
  }
  // With 20 items and 6 rows maxTop is 14, so a page down from 12 aims at 17 and stops at 14. The
  // bar itself is not touched here: ListBoxProc sees that the top item has changed and updates it.
  top = std::max(0, std::min(top, maxTop));
  if (top != s->top) {
    s->top = top;
    invalidate(hwnd);
  }
}

LRESULT list_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

} // namespace

// Wraps list_proc to keep the scroll bar in step. It notes the item count and top row before the
// message and compares them afterwards, so the handlers can change either without knowing about
// the bar.
LRESULT ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  ListBoxState *s = state(hwnd);
  size_t count = s ? s->items.size() : 0;
  int top = s ? s->top : 0;
  LRESULT r = list_proc(hwnd, msg, wParam, lParam);
  // The message may have destroyed the list, and then there is no bar left to update.
  if ((s = state(hwnd)) == nullptr) return r;
  // Whether the list wants a bar is recorded once, at creation, so hiding the bar later does not
  // make the list forget it.
  if (msg == WM_CREATE) s->wantsBar = (style_of(hwnd) & WS_VSCROLL) != 0;
  if (s->wantsBar &&
      (msg == WM_CREATE || msg == WM_SIZE || msg == WM_SETFONT || count != s->items.size() || top != s->top))
    sync_bar(hwnd, s);
  return r;
}

namespace {

/* Messages that add, remove, find and read items. */
std::optional<LRESULT> item_message(HWND hwnd, ListBoxState *s, UINT msg, WPARAM wParam, LPARAM lParam) {
  // An empty result means the message is not handled here and list_proc should try the next group.
  switch (msg) {
  case LB_ADDSTRING: return add_string(hwnd, s, lParam);
  case LB_INSERTSTRING: {
    int n = (int)s->items.size();
    int index = (int)(intptr_t)wParam;
    // A low word of 0xFFFF means -1, append. Read as a plain number it would be 65535, and the
    // check below would refuse it.
    if ((WORD)wParam == 0xFFFF) index = -1;
    if (index > n) return LB_ERR;
    // The item goes where the caller says, even in a sorted list; only add_string looks for the
    // sorted place.
    return insert_at(hwnd, s, index < 0 ? n : index, make_item(hwnd, lParam));
  }
  case LB_DELETESTRING: {
    // Here, as in most messages with an index, only the low word counts and is read as signed, so
    // 0xFFFF arrives as -1 and is refused as out of range.
    int index = (int)(short)LOWORD(wParam);
    if (index < 0 || index >= (int)s->items.size()) return LB_ERR;
    // The copy keeps the text and data word for send_delete after the erase. The owner is told
    // last, when the indexes already fit the shorter list.
    ListItem it = s->items[index];
    s->items.erase(s->items.begin() + index);
    if (s->curSel == index)
      s->curSel = -1;
    else if (s->curSel > index)
      --s->curSel;
    // When the last remaining item goes, the size is 0 and the caret and anchor become -1, none.
    if (s->caret >= (int)s->items.size()) s->caret = (int)s->items.size() - 1;
    if (s->anchor >= (int)s->items.size()) s->anchor = (int)s->items.size() - 1;
    if (s->top > 0 && s->top >= (int)s->items.size()) s->top = (int)s->items.size() - 1;
    invalidate(hwnd);
    send_delete(hwnd, s, index, it);
    // The owner's WM_DELETEITEM handler may have destroyed the list; 0 is returned then.
    s = state(hwnd);
    return s ? (LRESULT)s->items.size() : 0;
  }
  case LB_RESETCONTENT: {
    std::vector<ListItem> old;
    // The items are moved out first, so an owner that looks at the list during WM_DELETEITEM finds
    // it empty and can't disturb the vector being walked.
    old.swap(s->items);
    s->curSel = s->caret = s->anchor = -1;
    s->top = 0;
    invalidate(hwnd);
    for (size_t i = 0; i < old.size(); ++i) send_delete(hwnd, s, (int)i, old[i]);
    return 0;
  }
  case LB_GETCOUNT: return (LRESULT)s->items.size();
  case LB_GETCURSEL:
    // A multiple-selection list has no single selected item, so it reports its caret.
    if (multi(hwnd)) return s->caret >= 0 ? s->caret : LB_ERR;
    return s->curSel >= 0 ? s->curSel : LB_ERR;
  case LB_SETCURSEL: {
    if (multi(hwnd)) return LB_ERR;
    int index = (int)(short)LOWORD(wParam);
    // An index out of range, -1 included, clears the selection. The answer is LB_ERR even when
    // clearing was what the caller wanted.
    if (index < 0 || index >= (int)s->items.size()) {
      s->curSel = -1;
      invalidate(hwnd);
      return LB_ERR;
    }
    s->curSel = s->caret = index;
    ensure_visible(hwnd, s, index);
    invalidate(hwnd);
    return index;
  }
  case LB_GETTEXT: {
    int index = (int)(short)LOWORD(wParam);
    if (index < 0 || index >= (int)s->items.size() || !lParam) return LB_ERR;
    const ListItem &it = s->items[index];
    if (!has_strings(hwnd)) {
      // Without strings the caller receives the raw data word, with no terminator, so its buffer
      // must hold a ULONG_PTR.
      memcpy((void *)lParam, &it.data, sizeof it.data);
      return sizeof it.data;
    }
    // The message carries no buffer size. The caller must provide the length from LB_GETTEXTLEN
    // plus one byte for the terminator.
    memcpy((char *)lParam, it.text.c_str(), it.text.size() + 1);
    return (LRESULT)it.text.size();
  }
  case LB_GETTEXTLEN: {
    int index = (int)(short)LOWORD(wParam);
    if (index < 0 || index >= (int)s->items.size()) return LB_ERR;
    return has_strings(hwnd) ? (LRESULT)s->items[index].text.size() : (LRESULT)sizeof(ULONG_PTR);
  }
  case LB_FINDSTRING:
  case LB_FINDSTRINGEXACT:
    return find(hwnd, s, (int)(short)LOWORD(wParam), lParam, msg == LB_FINDSTRINGEXACT);
  case LB_SELECTSTRING: {
    if (multi(hwnd)) return LB_ERR;
    // A prefix search that starts after the given index. When nothing matches, the old selection
    // stays.
    int i = find(hwnd, s, (int)(short)LOWORD(wParam), lParam, false);
    if (i == LB_ERR) return LB_ERR;
    s->curSel = s->caret = i;
    ensure_visible(hwnd, s, i);
    invalidate(hwnd);
    return i;
  }
  case LB_GETITEMDATA: {
    int index = (int)(short)LOWORD(wParam);
    if (index < 0 || index >= (int)s->items.size()) return LB_ERR;
    // A stored data word of -1 looks the same to the caller as LB_ERR.
    return (LRESULT)s->items[index].data;
  }
  case LB_SETITEMDATA: {
    int index = (int)(short)LOWORD(wParam);
    if (index < 0 || index >= (int)s->items.size()) return LB_ERR;
    s->items[index].data = (ULONG_PTR)lParam;
    return LB_OKAY;
  }
  case LB_DIR: return add_dir(hwnd, s, (UINT)wParam, (const char *)lParam);
  case LB_SETTABSTOPS:
  case LB_SETCOLUMNWIDTH:
  case LB_SETHORIZONTALEXTENT: return TRUE;
  case LB_GETHORIZONTALEXTENT: return 0;
  default: return std::nullopt;
  }
}

/* Selection, caret, top row, item heights and rectangles. */
std::optional<LRESULT> view_message(HWND hwnd, ListBoxState *s, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
  case LB_GETTOPINDEX: return s->top;
  case LB_SETTOPINDEX: {
    int index = (int)(short)LOWORD(wParam);
    int n = (int)s->items.size();
    // An empty list accepts any index that is not negative; maxTop is 0 then, so the top stays 0.
    if (index < 0 || (index >= n && n > 0)) return LB_ERR;
    int maxTop = std::max(0, n - list_visible_rows(hwnd, s));
    // The limit keeps the last page full instead of scrolling past the end.
    s->top = std::min(index, maxTop);
    invalidate(hwnd);
    return LB_OKAY;
  }
  case LB_GETSEL: {
    int index = (int)(short)LOWORD(wParam);
    if (index < 0 || index >= (int)s->items.size()) return LB_ERR;
    return multi(hwnd) ? (s->items[index].selected ? 1 : 0) : (s->curSel == index ? 1 : 0);
  }
  case LB_SETSEL: {
    if (!multi(hwnd)) return LB_ERR;
    // The parameters are the other way round here: lParam holds the index and wParam the new
    // state. Index -1 applies the state to every item and leaves the caret where it is.
    int index = (int)(short)LOWORD(lParam);
    int n = (int)s->items.size();
    if (index == -1) {
      for (auto &it : s->items) it.selected = wParam != 0;
    } else {
      if (index < 0 || index >= n) return LB_ERR;
      s->items[index].selected = wParam != 0;
      s->caret = index;
    }
    invalidate(hwnd);
    return LB_OKAY;
  }
  case LB_SELITEMRANGE: {
    if (!multi(hwnd)) return LB_ERR;
    int a = LOWORD(lParam), b = HIWORD(lParam);
    // The ends may come in either order: 5 and 2 select items 2 to 5. An end beyond the last item
    // is cut off by the loop.
    if (a > b) std::swap(a, b);
    for (int i = a; i <= b && i < (int)s->items.size(); ++i) s->items[i].selected = wParam != 0;
    invalidate(hwnd);
    return LB_OKAY;
  }
  case LB_GETSELCOUNT: {
    if (!multi(hwnd)) return LB_ERR;
    return std::count_if(s->items.begin(), s->items.end(), [](const ListItem &it) { return it.selected; });
  }
  case LB_GETSELITEMS: {
    if (!multi(hwnd)) return LB_ERR;
    int *out = (int *)lParam;
    // wParam is the room in the caller's array, counted in ints. Indexes are written in rising
    // order until it is full, and the number written is returned.
    int max = (int)wParam, k = 0;
    for (int i = 0; i < (int)s->items.size() && k < max; ++i)
      if (s->items[i].selected) out[k++] = i;
    return k;
  }
  case LB_SETCARETINDEX: {
    int index = (int)(short)LOWORD(wParam);
    if (index < 0 || index >= (int)s->items.size()) return LB_ERR;
    s->caret = index;
    ensure_visible(hwnd, s, index);
    invalidate(hwnd);
    return LB_OKAY;
  }
  case LB_GETCARETINDEX: return multi(hwnd) ? s->caret : s->curSel;
  case LB_GETITEMHEIGHT: {
    int index = (int)(short)LOWORD(wParam);
    if ((style_of(hwnd) & LBS_OWNERDRAWVARIABLE) && index >= 0) {
      if (index >= (int)s->items.size()) return LB_ERR;
      return s->items[index].height;
    }
    return s->itemHeight;
  }
  case LB_SETITEMHEIGHT: {
    int index = (int)(short)LOWORD(wParam);
    int h = (int)LOWORD(lParam);
    if (h <= 0 || h > 255) return LB_ERR;
    // Only a variable-height list keeps a height per item. In other lists the index is ignored,
    // and the height set is the default for all rows.
    if ((style_of(hwnd) & LBS_OWNERDRAWVARIABLE) && index >= 0) {
      if (index >= (int)s->items.size()) return LB_ERR;
      s->items[index].height = h;
    } else {
      s->itemHeight = h;
    }
    invalidate(hwnd);
    return LB_OKAY;
  }
  case LB_GETITEMRECT: {
    int index = (int)(short)LOWORD(wParam);
    RECT *rc = (RECT *)lParam;
    if (index < 0 || index >= (int)s->items.size() || !rc) return LB_ERR;
    RECT client;
    GetClientRect(hwnd, &client);
    int y = 0;
    // The reverse of index_at: y is measured from the top item. An item above it gets a negative
    // position: with top 5 and rows of 16, item 3 gives -32 to -16.
    if (index >= s->top) {
      for (int i = s->top; i < index; ++i) y += s->items[i].height > 0 ? s->items[i].height : s->itemHeight;
    } else {
      for (int i = index; i < s->top; ++i) y -= s->items[i].height > 0 ? s->items[i].height : s->itemHeight;
    }
    int h = s->items[index].height > 0 ? s->items[index].height : s->itemHeight;
    SetRect(rc, 0, y, client.right, y + h);
    return LB_OKAY;
  }
  default: return std::nullopt;
  }
}

/* Mouse, keys and focus. */
std::optional<LRESULT> input_message(HWND hwnd, ListBoxState *s, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
  case WM_LBUTTONDOWN:
  case WM_LBUTTONDBLCLK: {
    // The list of a combo box does not take the focus. For other lists, SetFocus runs focus
    // handlers that may destroy the list, so the state is fetched again.
    if (GetFocus() != hwnd && !s->combo) SetFocus(hwnd);
    if ((s = state(hwnd)) == nullptr) return 0;
    // The cast keeps the sign, so a position above the client area stays negative and index_at
    // refuses it.
    int i = index_at(hwnd, s, (short)HIWORD(lParam));
    if (i < 0) return 0;
    user_choose(hwnd, s, i, (wParam & MK_SHIFT) != 0, (wParam & MK_CONTROL) != 0, true);
    if (msg == WM_LBUTTONDBLCLK && (s = state(hwnd)) != nullptr &&
        ((style_of(hwnd) & LBS_NOTIFY) || s->combo))
      notify(hwnd, s, LBN_DBLCLK);
    return 0;
  }
  case WM_LBUTTONUP:
    // A click in the open list of a combo box chooses the item.
    if (s->combo && SendMessage(s->combo, CB_GETDROPPEDSTATE, 0, 0))
      SendMessage(s->combo, WM_KEYDOWN, VK_RETURN, 0);
    return 0;
  case WM_KEYDOWN: {
    int n = (int)s->items.size();
    if (n == 0) return 0;
    int cur = multi(hwnd) ? s->caret : s->curSel;
    int rows = list_visible_rows(hwnd, s);
    int next = cur;
    switch (wParam) {
    case VK_UP: next = cur <= 0 ? 0 : cur - 1; break;
    case VK_DOWN: next = cur < 0 ? 0 : std::min(n - 1, cur + 1); break;
    case VK_HOME: next = 0; break;
    case VK_END: next = n - 1; break;
    // Paging moves by one row less than fits: with 6 rows, caret 10 goes to 5 or 15. Having no
    // current item counts as being at item 0.
    case VK_PRIOR: next = std::max(0, (cur < 0 ? 0 : cur) - rows + 1); break;
    case VK_NEXT: next = std::min(n - 1, (cur < 0 ? 0 : cur) + rows - 1); break;
    case VK_SPACE:
      // Space passes ctrl as true, so an extended list toggles this one item instead of clearing
      // the others.
      if (multi(hwnd) && cur >= 0) user_choose(hwnd, s, cur, false, true, true);
      return 0;
    default: return 0;
    }
    if (next == cur && !(cur >= 0 && !multi(hwnd) && s->curSel != cur)) return 0;
    bool shift = GetKeyState(VK_SHIFT) < 0;
    // In an LBS_MULTIPLESEL list the movement keys only move the caret, and Space does the
    // selecting. In the other kinds the selection follows the keys.
    bool multiple = (style_of(hwnd) & LBS_MULTIPLESEL) != 0;
    user_choose(hwnd, s, next, shift, false, !multiple);
    return 0;
  }
  case WM_CHAR: {
    unsigned char c = (unsigned char)wParam;
    if (c < 0x20 || !has_strings(hwnd)) return 0;
    int cur = multi(hwnd) ? s->caret : s->curSel;
    std::string key(1, (char)c);
    // The search starts after the current item, so typing the same letter again steps through the
    // matches. With Ada, Alan, Bob and Ada current, "a" goes to Alan and the next "a" wraps back
    // to Ada.
    int i = find(hwnd, s, cur, (LPARAM)key.c_str(), false);
    if (i != LB_ERR) user_choose(hwnd, s, i, false, false, !(style_of(hwnd) & LBS_MULTIPLESEL));
    return 0;
  }
  case WM_SETFOCUS:
    s->focus = true;
    invalidate(hwnd);
    notify(hwnd, s, LBN_SETFOCUS);
    return 0;
  case WM_KILLFOCUS:
    s->focus = false;
    invalidate(hwnd);
    notify(hwnd, s, LBN_KILLFOCUS);
    return 0;
  default: return std::nullopt;
  }
}

LRESULT list_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  ListBoxState *s = state(hwnd);
  // Before the state exists, only the two creation messages go on; the handlers below use s
  // without testing it.
  if (!s && msg != WM_NCCREATE && msg != WM_CREATE) return DefWindowProc(hwnd, msg, wParam, lParam);
  // During creation s may still be null here. The three groups have no case for the creation
  // messages, so they return without touching it.
  if (auto r = item_message(hwnd, s, msg, wParam, lParam)) return *r;
  if (auto r = view_message(hwnd, s, msg, wParam, lParam)) return *r;
  if (auto r = input_message(hwnd, s, msg, wParam, lParam)) return *r;
  switch (msg) {
  case WM_NCCREATE:
  case WM_CREATE:
    if (!s) {
      s = new ListBoxState;
      // At least 1, because this height serves as the divisor and step for rows.
      s->itemHeight = std::max(1, font_height(nullptr));
      set_ctl(hwnd, s);
      if (style_of(hwnd) & LBS_OWNERDRAWFIXED) {
        MEASUREITEMSTRUCT mis{};
        mis.CtlType = ODT_LISTBOX;
        mis.CtlID = id_of(hwnd);
        mis.itemHeight = (UINT)s->itemHeight;
        HWND owner = GetParent(hwnd);
        if (owner && msg == WM_CREATE && kind_of(owner) != Kind::ComboBox) {
          SendMessage(owner, WM_MEASUREITEM, mis.CtlID, (LPARAM)&mis);
          s->itemHeight = (int)std::max<UINT>(1, std::min<UINT>(mis.itemHeight, 255));
        }
      }
    }
    return msg == WM_NCCREATE ? DefWindowProc(hwnd, msg, wParam, lParam) : 0;
  case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
  case WM_SETREDRAW:
    if (wParam) invalidate(hwnd);
    return 0;
  case WM_ENABLE: invalidate(hwnd); return 0;
  case WM_SETFONT:
    s->font = (HFONT)wParam;
    // An owner-drawn list keeps its height when the font changes, since that height is the owner's
    // to decide. For other lists the number of visible rows may change, which is why ListBoxProc
    // updates the bar after WM_SETFONT.
    if (!owner_drawn(hwnd)) s->itemHeight = std::max(1, font_height(s->font));
    if (lParam) invalidate(hwnd);
    return 0;
  case WM_GETFONT: return (LRESULT)s->font;
  // Returning 1 reports the background as done, so it isn't erased before WM_PAINT, which avoids
  // flicker.
  case WM_ERASEBKGND: return 1;
  case WM_PAINT: paint_listbox(hwnd, s); return 0;
  case WM_VSCROLL: on_vscroll(hwnd, s, (int)LOWORD(wParam), (short)LOWORD(lParam)); return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

} // namespace

} // namespace cvdlg
