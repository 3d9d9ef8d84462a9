// The "COMBOBOX" class: simple (edit and list always shown), drop-down
// (edit and a list that opens) and drop-down list (a static field showing
// the selected item and a list that opens).
//
// The combo box is built from two child windows: an "Edit" field (id 1001,
// not for CBS_DROPDOWNLIST) and a "ComboLBox" list (id 1000) that is shown
// only while dropped for the drop-down kinds. CB_ messages are answered by
// the list; the combo turns the list's and the edit's notifications into
// CBN_ codes to its parent: a choice in the list gives CBN_SELCHANGE (and
// puts the item's text into the edit), Enter or a click in the open list
// CBN_SELENDOK and CBN_CLOSEUP, Esc CBN_SELENDCANCEL and CBN_CLOSEUP;
// typing CBN_EDITUPDATE and CBN_EDITCHANGE. F4 and Alt+Down open and close
// the list; with the extended interface (CB_SETEXTENDEDUI) Down opens it as
// well and F4 does nothing.
#include <cstring>

#include "ctl_state.h"

namespace cvdlg {

namespace {

ComboState *state(HWND hwnd) { return ctl_as<ComboState>(hwnd, Kind::ComboBox); }
// The kind is a number in the two low style bits, so it is compared with ==.
UINT ctype(HWND hwnd) { return style_of(hwnd) & 0x03; }

// Before the list exists the answer is CB_ERR. LB_ERR has the same value, -1, so callers need only
// one test for failure.
LRESULT to_list(ComboState *s, UINT msg, WPARAM wParam, LPARAM lParam) {
  return s->list ? SendMessage(s->list, msg, wParam, lParam) : CB_ERR;
}

// Gives an empty string for no selection (-1) and for an index the list refuses.
std::string item_text(ComboState *s, int index) {
  if (index < 0) return {};
  LRESULT n = to_list(s, LB_GETTEXTLEN, (WPARAM)index, 0);
  if (n < 0) return {};
  // The extra bytes hold the terminating zero and, for a list without strings, the item value that
  // LB_GETTEXT stores instead of text. A text of 5 characters gets 13 bytes where ULONG_PTR has 8,
  // and is then cut back to 5.
  std::string t((size_t)n + sizeof(ULONG_PTR), '\0');
  SendMessage(s->list, LB_GETTEXT, (WPARAM)index, (LPARAM)t.data());
  t.resize((size_t)n);
  return t;
}

// Owner-drawn lists hold bare item values unless CBS_HASSTRINGS is set; such values must not be
// shown as text.
bool list_has_strings(HWND hwnd) {
  DWORD st = style_of(hwnd);
  return !(st & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) || (st & CBS_HASSTRINGS);
}

// Shows the selected item in the edit field (without CBN_EDITCHANGE).
void sync_edit(HWND hwnd, ComboState *s) {
  int sel = (int)to_list(s, LB_GETCURSEL, 0, 0);
  std::string t = list_has_strings(hwnd) ? item_text(s, sel) : std::string();
  if (s->edit) {
    s->lastEditText = t;
    // While syncing is set, on_command drops the EN_UPDATE and EN_CHANGE that WM_SETTEXT causes,
    // so the parent does not take this for typing.
    s->syncing = true;
    SendMessage(s->edit, WM_SETTEXT, 0, (LPARAM)t.c_str());
    if ((s = state(hwnd)) == nullptr) return;
    s->syncing = false;
    // Start 0 and end 0xFFFF select the whole text, so the next typed character replaces it.
    SendMessage(s->edit, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
  } else if (cvwin::Wnd *w = cvwin::wnd(hwnd)) {
    // The window text is written directly. WM_SETTEXT would arrive in on_set_text, which calls
    // sync_edit again and would never end.
    w->text = t;
  }
  invalidate(hwnd);
}

void notify(HWND hwnd, UINT code) { notify_parent(hwnd, code); }

void show_list(HWND hwnd, ComboState *s, bool show) {
  if (ctype(hwnd) == CBS_SIMPLE || !s->list) return;
  // Asking for the state the list is already in does nothing, so CBN_DROPDOWN and CBN_CLOSEUP are
  // not sent twice.
  if (show == s->dropped) return;
  if (show) {
    // Sent before the list appears, so a parent may fill it in the handler. The handler may also
    // destroy the combo, hence the new state lookup.
    notify(hwnd, CBN_DROPDOWN);
    if ((s = state(hwnd)) == nullptr) return;
    s->dropped = true;
    // Read after CBN_DROPDOWN so that it includes any selection the parent made there. end_choice
    // goes back to it on cancel.
    s->selAtDrop = (int)to_list(s, LB_GETCURSEL, 0, 0);
    ShowWindow(s->list, SW_SHOWNA);
  } else {
    // Cleared before CBN_CLOSEUP, so a parent that asks with CB_GETDROPPEDSTATE in its handler
    // already gets FALSE.
    s->dropped = false;
    ShowWindow(s->list, SW_HIDE);
    invalidate(hwnd);
    notify(hwnd, CBN_CLOSEUP);
  }
}

// Closes the open list with OK (Enter, click) or cancel (Esc).
void end_choice(HWND hwnd, ComboState *s, bool ok) {
  // Moving keys change the selection while the list is open, so a cancel must undo them. If item 2
  // was selected at the drop and the arrows reached 4, Esc selects 2 again and puts its text back.
  // A stored -1 clears the selection.
  if (!ok && s->selAtDrop != (int)to_list(s, LB_GETCURSEL, 0, 0)) {
    to_list(s, LB_SETCURSEL, (WPARAM)s->selAtDrop, 0);
    sync_edit(hwnd, s);
  }
  notify(hwnd, ok ? CBN_SELENDOK : CBN_SELENDCANCEL);
  // The parent may have destroyed the combo in its handler. If it only closed the list, show_list
  // below finds nothing to do.
  if ((s = state(hwnd)) == nullptr) return;
  show_list(hwnd, s, false);
}

// Puts the edit field at the top and the list directly below it at full width. Except in the
// simple kind, the edit leaves 17 pixels free at the right.
void layout(HWND hwnd, ComboState *s) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  int w = rc.right - rc.left, h = rc.bottom - rc.top;
  int eh = s->editHeight;
  int arrow = ctype(hwnd) == CBS_SIMPLE ? 0 : 17;
  if (s->edit) MoveWindow(s->edit, 0, 0, w - arrow, eh, FALSE);
  if (s->list) {
    // The list fills the rest of the window but is at least two items high. With an edit height of
    // 22 and items of 16, a window of height 100 gives max(78, 32) = 78, and one of height 22
    // gives max(0, 32) = 32.
    int lh = std::max(h - eh, (int)to_list(s, LB_GETITEMHEIGHT, 0, 0) * 2);
    MoveWindow(s->list, 0, eh, w, lh, FALSE);
  }
}

} // namespace

// Plays a user's choice: opens the list if it can drop, selects the item and closes with OK, so
// the parent sees the notifications in their usual order. False means that nothing was done,
// because the combo is disabled or the index is out of range.
bool combo_user_select(HWND cb, int index, bool dbl) {
  ComboState *s = state(cb);
  if (!s || !IsWindowEnabled(cb)) return false;
  int n = (int)to_list(s, LB_GETCOUNT, 0, 0);
  if (index < 0 || index >= n) return false;
  bool drop = ctype(cb) != CBS_SIMPLE;
  if (drop) show_list(cb, s, true);
  // The parent's handlers may destroy the combo at either step. The choice had already begun, so
  // the result is still true.
  if ((s = state(cb)) == nullptr) return true;
  // A double click is passed on only for the simple kind; in a drop-down kind the choice itself
  // closes the list.
  list_user_select(s->list, index, dbl && !drop);
  if ((s = state(cb)) == nullptr) return true;
  // The parent may have closed the list while handling the selection; then no second end of the
  // choice is reported.
  if (drop && s->dropped) end_choice(cb, s, true);
  return true;
}

// Takes a combo box or a list box; for a combo it searches the inner list.
int list_find_for_user(HWND hwnd, const std::string &text) {
  HWND lb = hwnd;
  UINT exact = LB_FINDSTRINGEXACT, prefix = LB_FINDSTRING;
  if (ComboState *cs = state(hwnd)) lb = cs->list;
  if (!lb) return -1;
  // An exact match goes first. With the items "Rotbraun" and "Rot", the text "Rot" gives index 1,
  // where a prefix search alone would stop at 0. The start value -1 searches from the first item.
  LRESULT i = SendMessage(lb, exact, (WPARAM)-1, (LPARAM)text.c_str());
  if (i < 0) i = SendMessage(lb, prefix, (WPARAM)-1, (LPARAM)text.c_str());
  return i < 0 ? -1 : (int)i;
}

namespace {

/* WM_CREATE: measures the edit part, makes the list and, unless the box is a
 * drop-down list, the edit control. -1 when a child cannot be made. */
LRESULT on_create(HWND hwnd, ComboState *s, LPARAM lParam) {
  DWORD st = style_of(hwnd);
  HINSTANCE inst = (HINSTANCE)(uintptr_t)GetWindowWord(hwnd, GWW_HINSTANCE);
  // A font height of 16 gives a field of 22. Without owner drawing this value stands until the
  // font or CB_SETITEMHEIGHT changes it.
  s->editHeight = std::max(1, font_height(nullptr)) + 6;
  if (st & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) {
    MEASUREITEMSTRUCT mis{};
    mis.CtlType = ODT_COMBOBOX;
    mis.CtlID = id_of(hwnd);
    // The item number -1 asks the owner for the height of the field, not of a list item. An owner
    // that does not answer leaves the height computed above.
    mis.itemID = (UINT)-1;
    mis.itemHeight = (UINT)s->editHeight;
    if (HWND p = GetParent(hwnd)) SendMessage(p, WM_MEASUREITEM, mis.CtlID, (LPARAM)&mis);
    s->editHeight = (int)std::max<UINT>(1, mis.itemHeight);
  }
  // LBS_NOTIFY makes the list report selections and double clicks to the combo, where on_command
  // turns them into CBN_ codes.
  DWORD lstyle = WS_CHILD | WS_BORDER | WS_VSCROLL | LBS_NOTIFY;
  if (st & CBS_OWNERDRAWFIXED) lstyle |= LBS_OWNERDRAWFIXED;
  if (st & CBS_OWNERDRAWVARIABLE) lstyle |= LBS_OWNERDRAWVARIABLE;
  if (st & CBS_HASSTRINGS) lstyle |= LBS_HASSTRINGS;
  if (ctype(hwnd) == CBS_SIMPLE) lstyle |= WS_VISIBLE;
  s->list = CreateWindow("ComboLBox", "", lstyle, 0, 0, 10, 10, hwnd, (HMENU)(uintptr_t)CV_COMBO_LIST_ID,
                         inst, nullptr);
  // Creating a child sends messages, during which the combo itself may be destroyed. The same
  // check follows the creation of the edit.
  if ((s = state(hwnd)) == nullptr) return -1;
  if (ListBoxState *ls = ctl_as<ListBoxState>(s->list, Kind::ListBox)) {
    ls->combo = hwnd;
    if (st & CBS_OWNERDRAWFIXED) {
      MEASUREITEMSTRUCT mis{};
      mis.CtlType = ODT_COMBOBOX;
      mis.CtlID = id_of(hwnd);
      // A fixed-height list needs just one answer, so the owner is asked about item 0 only. The
      // result is held between 1 and 255: 0 becomes 1 and 300 becomes 255.
      mis.itemID = 0;
      mis.itemHeight = (UINT)ls->itemHeight;
      if (HWND p = GetParent(hwnd)) SendMessage(p, WM_MEASUREITEM, mis.CtlID, (LPARAM)&mis);
      // Looked up again because the parent's handler has run in between.
      if ((ls = ctl_as<ListBoxState>(s->list, Kind::ListBox)) != nullptr)
        ls->itemHeight = (int)std::max<UINT>(1, std::min<UINT>(mis.itemHeight, 255));
    }
  }
  if (ctype(hwnd) != CBS_DROPDOWNLIST) {
    DWORD estyle = WS_CHILD | WS_VISIBLE | ES_LEFT;
    if (st & CBS_AUTOHSCROLL) estyle |= ES_AUTOHSCROLL;
    if (st & CBS_OEMCONVERT) estyle |= ES_OEMCONVERT;
    const CREATESTRUCT *cs = (const CREATESTRUCT *)lParam;
    // The edit starts with the combo's window name. Until CreateWindow returns, s->edit is still
    // null, so on_command ignores what the edit reports while it is being made.
    s->edit = CreateWindow("Edit", cs && cs->lpszName ? cs->lpszName : "", estyle, 0, 0, 10, 10, hwnd,
                           (HMENU)(uintptr_t)CV_COMBO_EDIT_ID, inst, nullptr);
    if ((s = state(hwnd)) == nullptr) return -1;
  }
  // A result of -1 from WM_CREATE makes the creation of the combo window fail.
  if (!s->list || (ctype(hwnd) != CBS_DROPDOWNLIST && !s->edit)) return -1;
  layout(hwnd, s);
  return 0;
}

/* WM_SETTEXT: the edit part takes the text; a drop-down list selects the item. */
LRESULT on_set_text(HWND hwnd, ComboState *s, WPARAM wParam, LPARAM lParam) {
  if (s->edit) {
    // Keeps the comparison text of on_command in step, so a later EN_CHANGE with the same text is
    // not reported as typing.
    s->lastEditText = lParam ? (const char *)lParam : "";
    s->syncing = true;
    LRESULT r = SendMessage(s->edit, WM_SETTEXT, wParam, lParam);
    if ((s = state(hwnd)) != nullptr) s->syncing = false;
    return r;
  }
  {
    // A drop-down list shows only items: select the one with this text.
    LRESULT i = to_list(s, LB_FINDSTRINGEXACT, (WPARAM)-1, lParam);
    // A text that is not in the list leaves the selection and the shown text as they were.
    if (i < 0) return CB_ERR;
    to_list(s, LB_SETCURSEL, (WPARAM)i, 0);
    sync_edit(hwnd, s);
    return TRUE;
  }
}

/* WM_GETTEXT: the edit part's text, or the selected item's. */
LRESULT on_get_text(ComboState *s, WPARAM wParam, LPARAM lParam) {
  if (s->edit) return SendMessage(s->edit, WM_GETTEXT, wParam, lParam);
  {
    std::string t = item_text(s, (int)to_list(s, LB_GETCURSEL, 0, 0));
    if (!lParam || wParam == 0) return 0;
    // wParam counts the terminating zero. For "Blau" and a buffer of 3, two characters and the
    // zero are stored and 2 is returned.
    size_t n = std::min(t.size(), (size_t)wParam - 1);
    memcpy((char *)lParam, t.data(), n);
    ((char *)lParam)[n] = 0;
    return (LRESULT)n;
  }
}

LRESULT on_reset_content(HWND hwnd, ComboState *s) {
  to_list(s, LB_RESETCONTENT, 0, 0);
  if ((s = state(hwnd)) == nullptr) return 0;
  if (s->edit) {
    s->lastEditText.clear();
    // Emptying the field is the program's doing, so its change notifications are held back as in
    // sync_edit.
    s->syncing = true;
    SendMessage(s->edit, WM_SETTEXT, 0, (LPARAM) "");
    if ((s = state(hwnd)) != nullptr) s->syncing = false;
  } else if (cvwin::Wnd *w = cvwin::wnd(hwnd)) {
    w->text.clear();
  }
  invalidate(hwnd);
  return CB_OKAY;
}

LRESULT on_get_dropped_rect(HWND hwnd, ComboState *s, LPARAM lParam) {
  RECT *rc = (RECT *)lParam;
  if (!rc) return CB_ERR;
  GetWindowRect(hwnd, rc);
  if (s->list) {
    RECT lr;
    GetWindowRect(s->list, &lr);
    // The combo's own rectangle is stretched down to the list's lower edge. This works with the
    // list closed too, since a hidden window keeps its position.
    rc->bottom = std::max(rc->bottom, lr.bottom);
  }
  return CB_OKAY;
}

/* Notifications of the list and the edit part, passed on as CBN_ codes. */
LRESULT on_command(HWND hwnd, ComboState *s, LPARAM lParam) {
  // Here the low word of lParam is the child's handle and the high word its notification code.
  HWND from = (HWND)(uintptr_t)LOWORD(lParam);
  UINT code = HIWORD(lParam);
  if (from == s->list) {
    if (code == LBN_SELCHANGE) {
      // The edit is filled before CBN_SELCHANGE, so a parent that reads the text in its handler
      // gets the new item.
      sync_edit(hwnd, s);
      notify(hwnd, CBN_SELCHANGE);
    } else if (code == LBN_DBLCLK) {
      notify(hwnd, CBN_DBLCLK);
    }
    return 0;
  }
  // The test for a null handle matters for a drop-down list, whose s->edit is null and would
  // otherwise match.
  if (from && from == s->edit) {
    if (s->syncing && (code == EN_UPDATE || code == EN_CHANGE)) return 0;
    if (code == EN_UPDATE) {
      notify(hwnd, CBN_EDITUPDATE);
    } else if (code == EN_CHANGE) {
      char buf[1024];
      SendMessage(s->edit, WM_GETTEXT, sizeof buf, (LPARAM)buf);
      if ((s = state(hwnd)) == nullptr) return 0;
      // The edit can report EN_CHANGE although the text is the same; CBN_EDITCHANGE is passed on
      // only when it differs from the last known text.
      if (s->lastEditText != buf) {
        s->lastEditText = buf;
        notify(hwnd, CBN_EDITCHANGE);
      }
    } else if (code == EN_SETFOCUS) {
      if (!s->focus) {
        s->focus = true;
        notify(hwnd, CBN_SETFOCUS);
      }
    } else if (code == EN_KILLFOCUS) {
      // The focus may just have moved between the parts of the combo. Only when it has gone
      // elsewhere does the combo as a whole lose it.
      HWND f = GetFocus();
      if (f != hwnd && f != s->list && s->focus) {
        s->focus = false;
        if (s->dropped) end_choice(hwnd, s, false);
        // end_choice notifies the parent, which may have destroyed the combo by now.
        if (IsWindow(hwnd)) notify(hwnd, CBN_KILLFOCUS);
      }
    }
  }
  return 0;
}

void on_set_focus(HWND hwnd, ComboState *s) {
  if (s->edit) {
    // The edit takes the focus over. Its EN_SETFOCUS comes back to on_command, which sets s->focus
    // and sends CBN_SETFOCUS, so neither is done here.
    SetFocus(s->edit);
    if ((s = state(hwnd)) != nullptr && s->edit) SendMessage(s->edit, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
    return;
  }
  if (!s->focus) {
    s->focus = true;
    invalidate(hwnd);
    notify(hwnd, CBN_SETFOCUS);
  }
}

void on_kill_focus(HWND hwnd, ComboState *s, WPARAM wParam) {
  HWND to = (HWND)wParam;
  if (to == s->edit || to == s->list) return;
  if (s->focus) {
    s->focus = false;
    // An open list is cancelled before CBN_KILLFOCUS, so the parent hears of the end of the choice
    // first.
    if (s->dropped) end_choice(hwnd, s, false);
    if (IsWindow(hwnd)) notify(hwnd, CBN_KILLFOCUS);
    invalidate(hwnd);
  }
}

/* Keys: F4 and Alt+arrows open and close the list, Enter and Esc end a
 * choice, the moving keys go to the list. */
void on_key_down(HWND hwnd, ComboState *s, UINT vk, WPARAM wParam, LPARAM lParam) {
  if (vk == VK_F4) {
    // With the extended interface F4 is swallowed, even while the list is open.
    if (s->extendedUI) return;
    if (s->dropped)
      end_choice(hwnd, s, true);
    else
      show_list(hwnd, s, true);
    return;
  }
  if (s->dropped && vk == VK_RETURN) {
    end_choice(hwnd, s, true);
    return;
  }
  if (s->dropped && vk == VK_ESCAPE) {
    end_choice(hwnd, s, false);
    return;
  }
  if (vk == VK_DOWN && s->extendedUI && !s->dropped && ctype(hwnd) != CBS_SIMPLE) {
    show_list(hwnd, s, true);
    return;
  }
  if (vk == VK_UP || vk == VK_DOWN || vk == VK_HOME || vk == VK_END || vk == VK_PRIOR || vk == VK_NEXT) {
    // This holds for a closed list as well: the selection then moves without the list opening, and
    // the list reports it through on_command.
    if (s->list) SendMessage(s->list, WM_KEYDOWN, wParam, lParam);
    return;
  }
}

void on_set_font(HWND hwnd, ComboState *s, WPARAM wParam, LPARAM lParam) {
  s->font = (HFONT)wParam;
  if (s->edit) SendMessage(s->edit, WM_SETFONT, wParam, lParam);
  if (s->list) SendMessage(s->list, WM_SETFONT, wParam, lParam);
  // An owner-drawn field keeps the height its owner gave it. Otherwise the height follows the
  // font, so a font height of 20 gives 26, and layout must run afterwards to move the children.
  if (!(style_of(hwnd) & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)))
    s->editHeight = std::max(1, font_height(s->font)) + 6;
  layout(hwnd, s);
}

} // namespace

LRESULT ComboProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  ComboState *s = state(hwnd);
  if (!s && msg != WM_NCCREATE && msg != WM_CREATE) return DefWindowProc(hwnd, msg, wParam, lParam);
  switch (msg) {
  case WM_NCCREATE:
    if (!s) set_ctl(hwnd, new ComboState);
    // Scroll bars asked for belong to the list (which has its own), not to
    // the combo box's window.
    SetWindowLong(hwnd, GWL_STYLE, LONG(style_of(hwnd) & ~DWORD(WS_VSCROLL | WS_HSCROLL)));
    return DefWindowProc(hwnd, msg, wParam, lParam);
  case WM_CREATE:
    // s is assigned as well because on_create uses it at once.
    if (!s) set_ctl(hwnd, s = new ComboState);
    return on_create(hwnd, s, lParam);
  case WM_SIZE: layout(hwnd, s); return 0;
  case WM_GETDLGCODE:
    // While the list is open, Enter and Esc belong to the combo box.
    return DLGC_WANTARROWS | DLGC_WANTCHARS | (s->edit ? DLGC_HASSETSEL : 0) |
           (s->dropped ? DLGC_WANTALLKEYS : 0);
  case WM_SETTEXT: return on_set_text(hwnd, s, wParam, lParam);
  case WM_GETTEXT: return on_get_text(s, wParam, lParam);
  // Must agree with WM_GETTEXT: the edit's text if there is one, otherwise the selected item's.
  case WM_GETTEXTLENGTH:
    if (s->edit) return SendMessage(s->edit, WM_GETTEXTLENGTH, 0, 0);
    return (LRESULT)item_text(s, (int)to_list(s, LB_GETCURSEL, 0, 0)).size();
  case CB_ADDSTRING: return to_list(s, LB_ADDSTRING, wParam, lParam);
  case CB_INSERTSTRING: return to_list(s, LB_INSERTSTRING, wParam, lParam);
  case CB_DELETESTRING: return to_list(s, LB_DELETESTRING, wParam, lParam);
  case CB_DIR: return to_list(s, LB_DIR, wParam, lParam);
  case CB_GETCOUNT: return to_list(s, LB_GETCOUNT, wParam, lParam);
  case CB_GETCURSEL: return to_list(s, LB_GETCURSEL, wParam, lParam);
  case CB_GETLBTEXT: return to_list(s, LB_GETTEXT, wParam, lParam);
  case CB_GETLBTEXTLEN: return to_list(s, LB_GETTEXTLEN, wParam, lParam);
  case CB_FINDSTRING: return to_list(s, LB_FINDSTRING, wParam, lParam);
  case CB_FINDSTRINGEXACT: return to_list(s, LB_FINDSTRINGEXACT, wParam, lParam);
  case CB_GETITEMDATA: return to_list(s, LB_GETITEMDATA, wParam, lParam);
  case CB_SETITEMDATA: return to_list(s, LB_SETITEMDATA, wParam, lParam);
  case CB_RESETCONTENT: return on_reset_content(hwnd, s);
  case CB_SETCURSEL: {
    LRESULT r = to_list(s, LB_SETCURSEL, wParam, lParam);
    // Runs whatever the result, since an index of -1 removes the selection and must empty the
    // field too. The parent gets no CBN_SELCHANGE for a change made by message.
    sync_edit(hwnd, s);
    return r;
  }
  case CB_SELECTSTRING: {
    LRESULT r = to_list(s, LB_SELECTSTRING, wParam, lParam);
    // When nothing was found the selection is unchanged, and text typed into the edit must not be
    // overwritten.
    if (r >= 0) sync_edit(hwnd, s);
    return r;
  }
  // Closing this way sends CBN_CLOSEUP alone, without CBN_SELENDOK or CBN_SELENDCANCEL.
  case CB_SHOWDROPDOWN: show_list(hwnd, s, wParam != 0); return TRUE;
  case CB_GETDROPPEDSTATE: return s->dropped ? TRUE : FALSE;
  case CB_SETEXTENDEDUI: s->extendedUI = wParam != 0; return CB_OKAY;
  case CB_GETEXTENDEDUI: return s->extendedUI ? TRUE : FALSE;
  case CB_LIMITTEXT:
    if (!s->edit) return CB_ERR;
    SendMessage(s->edit, EM_LIMITTEXT, wParam, 0);
    return TRUE;
  case CB_GETEDITSEL:
    if (!s->edit) return CB_ERR;
    return SendMessage(s->edit, EM_GETSEL, 0, 0);
  case CB_SETEDITSEL:
    if (!s->edit) return CB_ERR;
    SendMessage(s->edit, EM_SETSEL, 0, lParam);
    return TRUE;
  case CB_GETITEMHEIGHT:
    // An index of -1 means the field instead of a list item. The low word 0xFFFF becomes -1
    // through the cast to short.
    if ((int)(short)LOWORD(wParam) == -1) return s->editHeight;
    return to_list(s, LB_GETITEMHEIGHT, wParam, lParam);
  case CB_SETITEMHEIGHT:
    if ((int)(short)LOWORD(wParam) == -1) {
      int h = (int)LOWORD(lParam);
      // Heights from 1 to 255 are accepted; others leave the field as it is.
      if (h <= 0 || h > 255) return CB_ERR;
      s->editHeight = h;
      layout(hwnd, s);
      return CB_OKAY;
    }
    return to_list(s, LB_SETITEMHEIGHT, wParam, lParam);
  case CB_GETDROPPEDCONTROLRECT: return on_get_dropped_rect(hwnd, s, lParam);
  case WM_COMMAND: return on_command(hwnd, s, lParam);
  case WM_SETFOCUS: on_set_focus(hwnd, s); return 0;
  case WM_KILLFOCUS: on_kill_focus(hwnd, s, wParam); return 0;
  case WM_SYSKEYDOWN:
    // With Alt held, both arrows toggle the list: an open one closes with OK, a closed one opens.
    if (wParam == VK_DOWN || wParam == VK_UP) {
      if (s->dropped)
        end_choice(hwnd, s, true);
      else
        show_list(hwnd, s, true);
      return 0;
    }
    break;
  case WM_KEYDOWN: on_key_down(hwnd, s, (UINT)wParam, wParam, lParam); return 0;
  case WM_CHAR:
    // With no edit to type into, characters go to the list.
    if (!s->edit && s->list) SendMessage(s->list, WM_CHAR, wParam, lParam);
    return 0;
  case WM_LBUTTONDOWN:
    // A focus already in the edit is left there, so that a click does not cause a needless loss
    // and return of the focus.
    if (GetFocus() != hwnd && (!s->edit || GetFocus() != s->edit)) SetFocus(hwnd);
    if ((s = state(hwnd)) == nullptr) return 0;
    if (s->dropped)
      end_choice(hwnd, s, true);
    else
      show_list(hwnd, s, true);
    return 0;
  case WM_ENABLE:
    // The children are windows of their own and would still take input if only the combo were
    // disabled.
    if (s->edit) EnableWindow(s->edit, (BOOL)wParam);
    if (s->list) EnableWindow(s->list, (BOOL)wParam);
    invalidate(hwnd);
    return 0;
  case WM_SETFONT: on_set_font(hwnd, s, wParam, lParam); return 0;
  case WM_GETFONT: return (LRESULT)s->font;
  case WM_ERASEBKGND: return 1;
  case WM_PAINT: paint_combo(hwnd, s); return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

} // namespace cvdlg
