// State records of the standard controls, shared by their window
// procedures and the painting code (ctl_paint.cpp).
#pragma once

#include <string>
#include <vector>

#include "dlg_internal.h"

namespace cvdlg {

struct ButtonState : CtlBase {
  ButtonState() : CtlBase(Kind::Button) {}
  UINT check = 0;      // 0, 1 (checked), 2 (indeterminate, 3-state only)
  bool pushed = false; // shown pressed (mouse or space held, BM_SETSTATE)
  bool focus = false;
  bool tracking = false; // mouse captured after a button-down
  bool spaceDown = false;
};

struct StaticState : CtlBase {
  StaticState() : CtlBase(Kind::Static) {}
  HICON icon = nullptr;
};

struct EditState : CtlBase {
  EditState() : CtlBase(Kind::Edit) {}
  std::string text;      // 1252 bytes; lines of a multi-line edit end in "\r\n"
  size_t anchor = 0;     // selection start as set (the end that stays)
  size_t caret = 0;      // selection end where the caret is
  size_t limit = 30000;  // EM_LIMITTEXT (0 given = 65535)
  bool modified = false; // EM_GETMODIFY
  bool focus = false;
  char passwordChar = '*';
  // One level of undo: the text and selection before the last change;
  // undoing swaps them with the current ones (a second undo redoes).
  bool canUndo = false;
  std::string undoText;
  size_t undoAnchor = 0, undoCaret = 0;
  bool typing = false;     // the last change was typing: more typing joins it
  size_t firstVisible = 0; // first shown character (single line) / line (multi)
  bool tracking = false;
  size_t selMin() const { return anchor < caret ? anchor : caret; }
  size_t selMax() const { return anchor < caret ? caret : anchor; }
};

struct ListItem {
  std::string text;      // empty for owner-draw lists without LBS_HASSTRINGS
  ULONG_PTR data = 0;    // LB_SETITEMDATA, or the value added to a list without strings
  bool selected = false; // multiple / extended selection
  int height = 0;        // owner-draw variable: measured height
};

struct ListBoxState : CtlBase {
  ListBoxState() : CtlBase(Kind::ListBox) {}
  std::vector<ListItem> items;
  int curSel = -1; // single selection: the selected item
  int caret = -1;  // item with the focus rectangle (multiple selection)
  int anchor = -1; // extended selection: start of a shift range
  int top = 0;     // first visible item
  int itemHeight = 16;
  bool focus = false;
  bool tracking = false;
  HWND combo = nullptr;  // the combo box owning this list (ComboLBox)
  bool wantsBar = false; // created with WS_VSCROLL: the bar shows when items overflow
};

struct ComboState : CtlBase {
  ComboState() : CtlBase(Kind::ComboBox) {}
  HWND list = nullptr;
  HWND edit = nullptr; // none for CBS_DROPDOWNLIST
  bool dropped = false;
  bool extendedUI = false;
  int editHeight = 18; // CB_GETITEMHEIGHT(-1)
  int selAtDrop = -1;  // selection when the list opened (Esc restores it)
  bool focus = false;
  std::string lastEditText;
  bool syncing = false; // the combo box itself sets the edit's text
};

struct ScrollState : CtlBase {
  ScrollState() : CtlBase(Kind::ScrollBar) {}
  int min = 0, max = 0, pos = 0;
  UINT disabled = 0; // ESB_DISABLE_* bits
  bool tracking = false;
  int trackCode = -1; // SB_* while the mouse is down on an arrow or the shaft
  int trackPos = 0;
};

struct ThermoState : CtlBase {
  ThermoState() : CtlBase(Kind::Thermo) {}
  int percent = 0; // as set (signed); shown clamped to 0..100
  bool terminalShown = false;
};

// The shown lines of an edit field (ctl_edit.cpp): offsets into its text.
// A multi-line field without ES_AUTOHSCROLL wraps its lines at word
// boundaries to the client width; otherwise only "\r\n" breaks lines. A
// single-line field has one line.
struct EditLine {
  size_t start = 0; // first character
  size_t end = 0;   // end of the shown text (before "\r\n" or at the wrap)
  size_t next = 0;  // start of the next line
};
std::vector<EditLine> edit_lines(HWND hwnd, const EditState *s);
// Left margin of an edit field's text, pixels.
constexpr int kEditMargin = 2;

// Where the parts of a scroll bar lie along it (ctl_scroll.cpp): arrow
// buttons as long as the bar is thick (at most half its length each), a
// square thumb in the shaft between them placed by the position.
struct ScrollGeometry {
  int length = 0;  // along the bar, pixels
  int arrow = 0;   // each arrow button's length
  int thumbAt = 0; // thumb start from the bar's start
  int thumb = 0;   // thumb length (0: no room for one)
};
ScrollGeometry scroll_geometry(int length, int thickness, int min, int max, int pos);
// The arrow pressed on a bar now: 0 none, 1 up/left, 2 down/right.
int scroll_pressed(HWND hwnd, int bar);

// Painting (ctl_paint.cpp); each answers as WM_PAINT does.
void paint_button(HWND hwnd, ButtonState *s);
void paint_static(HWND hwnd, StaticState *s);
void paint_edit(HWND hwnd, EditState *s);
void paint_listbox(HWND hwnd, ListBoxState *s);
void paint_combo(HWND hwnd, ComboState *s);
void paint_scrollbar(HWND hwnd, ScrollState *s);
void paint_thermo(HWND hwnd, ThermoState *s);
void invalidate(HWND hwnd);
// Owner draw: sends WM_DRAWITEM with a DC of the control.
void send_drawitem(HWND ctlWnd, UINT ctlType, UINT itemID, UINT action, UINT state, const RECT &rc,
                   ULONG_PTR data);
// Visible rows of a list box (client height / item height, at least 1).
int list_visible_rows(HWND lb, ListBoxState *s);

} // namespace cvdlg
