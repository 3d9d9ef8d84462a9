// Shared internals of the dialog manager, the standard controls, menus,
// message boxes and common dialogs. Not for users of the layer.
//
// Every standard control keeps its state in a record derived from CtlBase,
// hung on the window record (Wnd::ctlData) when the window is created and
// freed by the layer's free hook after WM_NCDESTROY. A dialog keeps its
// record (DlgState) on Wnd::dlgData in the same way.
#pragma once

#include <string>
#include <vector>

#include "internal.h"
#include "win/dialogs.h"

namespace cvdlg {

enum class Kind { Other, Button, Edit, Static, ListBox, ComboBox, ComboLBox, ScrollBar, Thermo };

struct CtlBase {
  explicit CtlBase(Kind k) : kind(k) {}
  virtual ~CtlBase() = default;
  Kind kind;
  HFONT font = nullptr; // WM_SETFONT; nullptr = system font
};

// Registers the control classes, the dialog class and the free hook once.
void ensure_classes();

// The state record of a control of the given kind, or nullptr.
CtlBase *ctl(HWND hwnd);
template <class T> T *ctl_as(HWND hwnd, Kind k) {
  CtlBase *c = ctl(hwnd);
  return (c && c->kind == k) ? static_cast<T *>(c) : nullptr;
}
void set_ctl(HWND hwnd, CtlBase *c); // takes ownership
Kind kind_of(HWND hwnd);

// Style and id of a live window (0 for a stale handle).
DWORD style_of(HWND hwnd);
UINT id_of(HWND hwnd);

// WM_COMMAND to the parent in the 16-bit form: wParam id, lParam
// MAKELPARAM(hwnd, code).
LRESULT notify_parent(HWND ctl, UINT code);
inline LPARAM cmd_lparam(HWND ctl, UINT code) { return MAKELPARAM((WORD)(uintptr_t)ctl, (WORD)code); }

// Code page 1252 case folding (upper to lower) and comparisons.
unsigned char fold(unsigned char c);
unsigned char upper(unsigned char c);
int compare_ci(const std::string &a, const std::string &b);
bool prefix_ci(const std::string &prefix, const std::string &s);
bool equal_ci(const std::string &a, const std::string &b);
bool contains_ci(const std::string &hay, const std::string &needle);

// The mnemonic character after '&' (folded), 0 when none.
unsigned char mnemonic_of(const std::string &text);
// Text without '&' prefixes ("&&" stays one '&') and cut at a tab.
std::string strip_prefix(const std::string &text);

// Recorded calls (CvUiLog).
void ui_log(const std::string &line);
std::string quoted(const std::string &s);

// The installed driver (an empty driver when none).
const CvDialogDriver &driver();

// The dialog record.
struct DlgState {
  DLGPROC proc = nullptr;
  bool modal = false;
  bool ended = false;
  int result = 0;
  int defId = IDOK;
  HWND focusSaved = nullptr; // control that had the focus
  HFONT font = nullptr;      // font of the template (owned when ownFont)
  bool ownFont = false;
  int baseX = 6, baseY = 13; // dialog base units of the font, in pixels
  unsigned templateId = 0;
  std::string templateName;
  // The dialog driver's turns while the dialog runs modally.
  int driverRound = 0;
  bool askDriver = true;
  bool inOwnLoop = false; // the modal loop itself is looking for messages
};
DlgState *dlg(HWND hwnd);

// A message pump inside a modal dialog's own work (a dialog that works in
// steps and looks for input between them) found nothing to do: the dialog
// driver gets its turn there, as at the modal loop's idle moments, so an
// answer script can press a button of a dialog that never becomes idle.
void modal_nested_idle();

// A push button of a dialog that gets the focus is shown as the default
// button; when the focus moves on to a control of the dialog that is no
// push button, the dialog's default id (DM_GETDEFID) gets the look back.
// Called by the button as it gains (newFocus == btn) or loses the focus.
void dialog_button_focus(HWND btn, HWND newFocus);

// User actions on controls, as a click or a choice would do them.
bool button_click(HWND btn);
bool list_user_select(HWND lb, int index, bool dbl);
bool combo_user_select(HWND cb, int index, bool dbl);
// Index of the list/combo item matching text: equal first, else prefix.
int list_find_for_user(HWND ctlOrCombo, const std::string &text);

// Auto radio group: checks `btn` and clears the other auto radio buttons of
// its group.
void check_radio_in_group(HWND btn);

// The font the control draws with and its line height in pixels.
int font_height(HFONT f);
int text_width(HFONT f, const std::string &s);

// Painting helpers shared by the controls (no-ops without a DC).
void paint_3d_button(HDC hdc, const RECT &rc, bool pressed, bool isDefault);
COLORREF sys_color(int index);
HBRUSH ctl_brush(HWND ctl, HDC hdc, int ctlType);

// A standard scroll bar of a window (WS_HSCROLL / WS_VSCROLL).
struct ScrollInfo {
  int min = 0, max = 100, pos = 0; // range and position; pos stays inside
  UINT disabled = 0;               // ESB_DISABLE_* arrows
  bool shown = true;
};

// The command id of a menu item found by its text path (see
// CvDriverChooseMenu), 0 when none.
UINT menu_find_command(HMENU menu, const std::string &path);

} // namespace cvdlg
