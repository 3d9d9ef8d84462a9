// The dialog driver: who answers modal dialogs, message boxes, file and
// directory dialogs and popup menus in a run without a person.
//
// Tests install a C++ driver (CvInstallDialogDriver); the host program
// installs one that reads an answer script (CvInstallAnswerFile, format in
// docs/answers.md). The CvDriver* calls do what a person's click or choice
// does, through the controls' own handling, so the dialog procedure sees
// the same notifications.
#include "ctl_state.h"

namespace cvdlg {

namespace {

CvDialogDriver &installed() {
  static CvDialogDriver d;
  return d;
}

HWND item(HWND dlg, int id) { return GetDlgItem(dlg, id); }

} // namespace

const CvDialogDriver &driver() { return installed(); }

bool driver_dialog_idle(HWND dlgWnd, DlgState *d, int round) {
  const CvDialogDriver &drv = driver();
  if (!drv.dialog) return false;
  CvDialogInfo info;
  info.hwnd = dlgWnd;
  info.templateId = d->templateId;
  info.templateName = d->templateName;
  if (cvwin::Wnd *w = cvwin::wnd(dlgWnd)) info.caption = w->text;
  info.round = round;
  CvDialogDriver copy = drv; // the driver may replace itself while acting
  return copy.dialog(info);
}

} // namespace cvdlg

using namespace cvdlg;

void CvInstallDialogDriver(const CvDialogDriver &d) { installed() = d; }
void CvRemoveDialogDriver() { installed() = CvDialogDriver{}; }
CvDialogDriver CvCurrentDialogDriver() { return installed(); }

bool CvDriverPress(HWND dlg, int id) {
  HWND b = item(dlg, id);
  if (b) {
    if (!IsWindowEnabled(b)) return false;
    if (kind_of(b) == Kind::Button) return button_click(b);
    SendMessage(dlg, WM_COMMAND, (WPARAM)id, cmd_lparam(b, BN_CLICKED));
    return true;
  }
  if (id == IDOK || id == IDCANCEL) {
    SendMessage(dlg, WM_COMMAND, (WPARAM)id, 0);
    return true;
  }
  return false;
}

namespace {

struct ButtonSearch {
  std::string text; // without '&' prefixes
  HWND found = nullptr;
};

BOOL CALLBACK findButtonByText(HWND hwnd, LPARAM lParam) {
  auto *s = reinterpret_cast<ButtonSearch *>(lParam);
  if (kind_of(hwnd) != Kind::Button || !IsWindowVisible(hwnd)) return TRUE;
  char text[256] = {0};
  GetWindowText(hwnd, text, sizeof text);
  if (!equal_ci(strip_prefix(text), s->text)) return TRUE;
  s->found = hwnd;
  return FALSE;
}

} // namespace

bool CvDriverPressText(HWND root, const char *text) {
  if (!root || !text) return false;
  ButtonSearch search{strip_prefix(text)};
  EnumChildWindows(root, findButtonByText, reinterpret_cast<LPARAM>(&search));
  if (!search.found || !IsWindowEnabled(search.found)) return false;
  return CvDriverPress(GetParent(search.found), GetDlgCtrlID(search.found));
}

bool CvDriverType(HWND dlg, int id, const char *text) {
  HWND c = item(dlg, id);
  if (!c || !IsWindowEnabled(c)) return false;
  HWND edit = c;
  if (ComboState *cs = ctl_as<ComboState>(c, Kind::ComboBox)) {
    if (!cs->edit) return false;
    edit = cs->edit;
  }
  if (kind_of(edit) != Kind::Edit) return false;
  if (style_of(edit) & ES_READONLY) return false;
  SetFocus(edit);
  // Select everything and type over it: the field notifies as typing does.
  SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
  if (EditState *es = ctl_as<EditState>(edit, Kind::Edit)) {
    if (es->selMin() != es->selMax()) SendMessage(edit, WM_CLEAR, 0, 0);
  }
  for (const char *p = text ? text : ""; *p; ++p) SendMessage(edit, WM_CHAR, (unsigned char)*p, 0);
  return true;
}

bool CvDriverCheck(HWND dlg, int id, UINT state) {
  HWND b = item(dlg, id);
  if (!b || kind_of(b) != Kind::Button || !IsWindowEnabled(b)) return false;
  UINT t = style_of(b) & 0x0F;
  bool radio = t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON;
  if (t == BS_PUSHBUTTON || t == BS_DEFPUSHBUTTON || t == BS_GROUPBOX || t == BS_OWNERDRAW) return false;
  if ((UINT)SendMessage(b, BM_GETCHECK, 0, 0) == state) return true;
  if (t == BS_AUTOCHECKBOX || t == BS_AUTO3STATE || t == BS_AUTORADIOBUTTON) {
    // Click until the state is reached (at most three for a 3-state box).
    for (int k = 0; k < 3 && (UINT)SendMessage(b, BM_GETCHECK, 0, 0) != state; ++k) {
      if (radio && state == 0) {
        SendMessage(b, BM_SETCHECK, 0, 0);
        break;
      }
      button_click(b);
    }
    return (UINT)SendMessage(b, BM_GETCHECK, 0, 0) == state;
  }
  // A plain box: its owner sets the check on BN_CLICKED; set it when the
  // owner did not.
  button_click(b);
  if ((UINT)SendMessage(b, BM_GETCHECK, 0, 0) != state) {
    if (radio && state)
      CheckRadioButton(dlg, (int)id, (int)id, (int)id);
    else
      SendMessage(b, BM_SETCHECK, state, 0);
  }
  return true;
}

bool CvDriverSelectIndex(HWND dlg, int id, int index, bool doubleClick) {
  HWND c = item(dlg, id);
  if (!c) return false;
  if (kind_of(c) == Kind::ComboBox) return combo_user_select(c, index, doubleClick);
  if (kind_of(c) == Kind::ListBox) {
    if (GetFocus() != c) SetFocus(c);
    return list_user_select(c, index, doubleClick);
  }
  return false;
}

bool CvDriverSelect(HWND dlg, int id, const char *text, bool doubleClick) {
  HWND c = item(dlg, id);
  if (!c) return false;
  int i = list_find_for_user(c, text ? text : "");
  if (i < 0) return false;
  return CvDriverSelectIndex(dlg, id, i, doubleClick);
}
