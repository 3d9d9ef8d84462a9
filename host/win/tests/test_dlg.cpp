// Dialogs from templates driven through the dialog driver, default
// answers without a driver, keyboard navigation, dialog item calls and
// message boxes.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "win/testhooks.h"

namespace {

// Opens dialogs from templates in the test program's own resources and checks what the procedure,
// the focus and the log show afterwards. The fixture removes the driver and clears the log before
// each test, so a test starts with default answers and must install its driver before it opens a
// dialog. DialogBox returns when the dialog has ended, so checks on an open modal dialog run
// inside the driver callback. Tests of modeless dialogs call CreateDialog, pass hand-made messages
// to IsDialogMessage and destroy the window themselves.
HINSTANCE self() { return GetModuleHandle(nullptr); }

class Dlg : public ::testing::Test {
 protected:
  void SetUp() override {
    CvTestResetWindows();
    CvTestResetKeyState();
    CvRemoveDialogDriver();
    CvClearUiLog();
    CvRegisterHostClasses(self());
  }
  // A driver can hold lambdas that capture locals of the test by reference, so it must be gone
  // before another test opens a dialog.
  void TearDown() override { CvRemoveDialogDriver(); }
};

// What the dialog procedure of template 100 saw and read back on OK.
struct Form {
  std::vector<std::string> events;
  std::string name;
  UINT sorted = 0;
  int radio = 0;
  std::string listItem;
  std::string comboItem;
  int scroll = -1;
};

// WM_INITDIALOG alone carries the Form pointer; the global keeps it for the messages that follow.
Form *g_form = nullptr;

// Ends the dialog with 1 on OK and 0 on Cancel. The controls are read on OK, so after Cancel the
// Form holds events but no values.
BOOL AllProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
  case WM_INITDIALOG: {
    g_form = (Form *)lParam;
    for (const char *s : {"Kiwi", "apfel", "Birne"}) SendDlgItemMessage(dlg, 105, LB_ADDSTRING, 0, (LPARAM)s);
    for (const char *s : {"Rot", "Gr\xFCn", "Blau"}) SendDlgItemMessage(dlg, 106, CB_ADDSTRING, 0, (LPARAM)s);
    SetScrollRange(GetDlgItem(dlg, 107), SB_CTL, 0, 10, FALSE);
    return TRUE;
  }
  case WM_COMMAND: {
    // Messages are packed the 16-bit way: wParam is the bare control id and the high word of
    // lParam the notification code, so an OK click is recorded as "1:0".
    UINT code = HIWORD(lParam);
    g_form->events.push_back(std::to_string(wParam) + ":" + std::to_string(code));
    if (wParam == IDOK) {
      char buf[64];
      GetDlgItemText(dlg, 101, buf, sizeof buf);
      g_form->name = buf;
      g_form->sorted = IsDlgButtonChecked(dlg, 102);
      for (int id : {103, 104, 109})
        if (IsDlgButtonChecked(dlg, id)) g_form->radio = id;
      int i = (int)SendDlgItemMessage(dlg, 105, LB_GETCURSEL, 0, 0);
      if (i >= 0) {
        SendDlgItemMessage(dlg, 105, LB_GETTEXT, i, (LPARAM)buf);
        g_form->listItem = buf;
      }
      GetDlgItemText(dlg, 106, buf, sizeof buf);
      g_form->comboItem = buf;
      g_form->scroll = GetScrollPos(GetDlgItem(dlg, 107), SB_CTL);
      EndDialog(dlg, 1);
    } else if (wParam == IDCANCEL) {
      EndDialog(dlg, 0);
    }
    return TRUE;
  }
  // A scroll bar control does not move its own thumb on an arrow; the parent has to set the new
  // position. The control's handle comes in the high word of lParam, so handles must fit 16 bits.
  // One VK_RIGHT arrives as SB_LINEDOWN and takes the position from 0 to 1.
  case WM_HSCROLL:
    if (wParam == SB_LINEDOWN) {
      HWND sb = (HWND)(uintptr_t)HIWORD(lParam);
      SetScrollPos(sb, SB_CTL, GetScrollPos(sb, SB_CTL) + 1, TRUE);
    }
    return TRUE;
  }
  return FALSE;
}

TEST_F(Dlg, EveryControlDrivenThroughTheDriver) {
  Form form;
  std::vector<CvDialogInfo> seen;
  CvDialogDriver d;
  // Runs inside DialogBoxParam while the dialog is open. OK makes the procedure read the controls,
  // so the press must follow the inputs.
  d.dialog = [&](const CvDialogInfo &info) {
    seen.push_back(info);
    HWND dlg = info.hwnd;
    EXPECT_TRUE(CvDriverType(dlg, 101, "Meier"));
    EXPECT_TRUE(CvDriverCheck(dlg, 102, 1));
    EXPECT_TRUE(CvDriverCheck(dlg, 104, 1));
    // Case does not count: "birne" finds "Birne". In the next call the beginning "Gr" is enough to
    // find its entry.
    EXPECT_TRUE(CvDriverSelect(dlg, 105, "birne"));
    EXPECT_TRUE(CvDriverSelect(dlg, 106, "Gr"));
    SendDlgItemMessage(dlg, 107, WM_KEYDOWN, VK_RIGHT, 0);
    SetDlgItemInt(dlg, 108, 42, TRUE);
    EXPECT_TRUE(CvDriverPress(dlg, IDOK));
    return false;
  };
  CvInstallDialogDriver(d);
  int r = DialogBoxParam(self(), MAKEINTRESOURCE(100), nullptr, AllProc, (LPARAM)&form);
  EXPECT_EQ(r, 1);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].templateId, 100u);
  EXPECT_EQ(seen[0].caption, "Alle Steuerelemente");
  EXPECT_EQ(form.name, "Meier");
  EXPECT_EQ(form.sorted, 1u);
  EXPECT_EQ(form.radio, 104);
  EXPECT_EQ(form.listItem, "Birne");
  EXPECT_EQ(form.comboItem, "Gr\xFCn");
  EXPECT_EQ(form.scroll, 1);
  // The notifications a user's actions produce, in order.
  auto has = [&](const std::string &e) {
    for (auto &x : form.events)
      if (x == e) return true;
    return false;
  };
  EXPECT_TRUE(has("101:" + std::to_string(EN_CHANGE)));
  EXPECT_TRUE(has("102:" + std::to_string(BN_CLICKED)));
  EXPECT_TRUE(has("104:" + std::to_string(BN_CLICKED)));
  EXPECT_TRUE(has("105:" + std::to_string(LBN_SELCHANGE)));
  EXPECT_TRUE(has("106:" + std::to_string(CBN_SELCHANGE)));
  EXPECT_TRUE(has("106:" + std::to_string(CBN_SELENDOK)));
  EXPECT_TRUE(has("1:0"));
  EXPECT_FALSE(has("2:0"));
  ASSERT_FALSE(CvUiLog().empty());
  EXPECT_EQ(CvUiLog().back(), "Dialog 100 \"Alle Steuerelemente\" -> 1");
}

TEST_F(Dlg, WithoutDriverTheDefaultButtonAnswers) {
  Form form;
  EXPECT_EQ(DialogBoxParam(self(), MAKEINTRESOURCE(100), nullptr, AllProc, (LPARAM)&form), 1);
  // The procedure got a click on OK rather than a bare end of the dialog, so it ran its read-back;
  // the edit it read was empty.
  EXPECT_NE(std::find(form.events.begin(), form.events.end(), "1:0"), form.events.end());
  EXPECT_EQ(form.name, "");
}

TEST_F(Dlg, DriverAnsweringAgainIsAskedAgainAndADialogThatIgnoresEverythingEnds) {
  int asked = 0;
  CvDialogDriver d;
  // Returning true asks for another round, false ends the driver's part. Rounds count from 0: the
  // calls see 0, 1 and 2, return true, true and false, and leave asked at 3.
  d.dialog = [&](const CvDialogInfo &info) {
    EXPECT_EQ(info.round, asked);
    ++asked;
    if (asked < 3) return true;
    return false;
  };
  CvInstallDialogDriver(d);
  // A procedure that ignores OK and Cancel: the layer ends it with IDCANCEL.
  auto deaf = [](HWND, UINT, WPARAM, LPARAM) -> BOOL { return FALSE; };
  EXPECT_EQ(DialogBox(self(), MAKEINTRESOURCE(200), nullptr, deaf), IDCANCEL);
  EXPECT_EQ(asked, 3);
}

TEST_F(Dlg, MissingTemplateAndUnknownControlClassFail) {
  auto proc = [](HWND, UINT, WPARAM, LPARAM) -> BOOL { return FALSE; };
  // DialogBox reports failure as -1, since 0 can be a procedure's own result, as on Cancel in
  // AllProc; CreateDialog reports it as a null handle.
  EXPECT_EQ(DialogBox(self(), MAKEINTRESOURCE(999), nullptr, proc), -1);
  EXPECT_EQ(DialogBox(self(), "BROKEN", nullptr, proc), -1);
  EXPECT_EQ(CreateDialog(self(), "broken", nullptr, proc), nullptr);
}

TEST_F(Dlg, EscapeAndEnterAndCloseGoThroughTheButtons) {
  std::vector<WPARAM> cmds;
  // The procedure must convert to a plain function pointer, so its lambda cannot capture; the
  // static pointer gives it the vector of this run.
  static std::vector<WPARAM> *s_cmds;
  s_cmds = &cmds;
  auto proc = [](HWND, UINT msg, WPARAM w, LPARAM l) -> BOOL {
    if (msg == WM_COMMAND && HIWORD(l) == BN_CLICKED) s_cmds->push_back(w);
    return FALSE;
  };
  HWND dlg = CreateDialog(self(), MAKEINTRESOURCE(200), nullptr, proc);
  ASSERT_NE(dlg, nullptr);
  ShowWindow(dlg, SW_SHOW);
  SetFocus(GetDlgItem(dlg, 201));
  MSG m{GetFocus(), WM_KEYDOWN, VK_ESCAPE, 0, 0, {0, 0}};
  EXPECT_TRUE(IsDialogMessage(dlg, &m));
  // No default push button: Enter in the edit sends IDOK.
  m.wParam = VK_RETURN;
  EXPECT_TRUE(IsDialogMessage(dlg, &m));
  // Enter on a focused push button presses that one.
  SetFocus(GetDlgItem(dlg, 203));
  m.hwnd = GetFocus();
  EXPECT_TRUE(IsDialogMessage(dlg, &m));
  // WM_CLOSE becomes IDCANCEL. The list is checked without pumping messages in between, so the
  // commands must arrive inside the calls.
  SendMessage(dlg, WM_CLOSE, 0, 0);
  EXPECT_EQ(cmds, (std::vector<WPARAM>{IDCANCEL, IDOK, 203, IDCANCEL}));
  DestroyWindow(dlg);
}

// Tab order and group navigation of template 100 (the label, the group box
// and the thermometer take no focus; 103..109 is one group).
TEST_F(Dlg, TabAndGroupNavigationOrder) {
  auto proc = [](HWND, UINT msg, WPARAM, LPARAM) -> BOOL { return msg == WM_INITDIALOG; };
  HWND dlg = CreateDialog(self(), MAKEINTRESOURCE(100), nullptr, proc);
  ASSERT_NE(dlg, nullptr);
  ShowWindow(dlg, SW_SHOW);
  EXPECT_EQ(GetDlgCtrlID(GetNextDlgTabItem(dlg, nullptr, FALSE)), 101);
  std::vector<int> order;
  HWND h = GetDlgItem(dlg, 101);
  // Eight controls are tab stops, so the eighth step wraps from 2 to 101 and the ninth shows the
  // walk repeating. 104 and 109 are missing because Tab stops once in the radio group, at 103.
  for (int k = 0; k < 9; ++k) {
    h = GetNextDlgTabItem(dlg, h, FALSE);
    order.push_back(GetDlgCtrlID(h));
  }
  EXPECT_EQ(order, (std::vector<int>{102, 103, 105, 106, 107, 1, 2, 101, 102}));
  EXPECT_EQ(GetDlgCtrlID(GetNextDlgTabItem(dlg, GetDlgItem(dlg, 101), TRUE)), 2);

  // Groups wrap at both ends: 109 goes forward to 103 and 103 back to 109. OK and Cancel form a
  // group of their own.
  struct Case {
    int from;
    BOOL prev;
    int to;
  } cases[] = {{103, FALSE, 104}, {104, FALSE, 109}, {109, FALSE, 103},
               {103, TRUE, 109},  {1, FALSE, 2},     {2, FALSE, 1}};
  for (auto &c : cases)
    EXPECT_EQ(GetDlgCtrlID(GetNextDlgGroupItem(dlg, GetDlgItem(dlg, c.from), c.prev)), c.to)
        << c.from << (c.prev ? " back" : " forward");

  // A disabled control is skipped.
  EnableWindow(GetDlgItem(dlg, 104), FALSE);
  EXPECT_EQ(GetDlgCtrlID(GetNextDlgGroupItem(dlg, GetDlgItem(dlg, 103), FALSE)), 109);

  // Keys: Tab moves the focus, Shift+Tab back, an arrow checks an auto radio.
  SetFocus(GetDlgItem(dlg, 101));
  MSG m{GetFocus(), WM_KEYDOWN, VK_TAB, 0, 0, {0, 0}};
  IsDialogMessage(dlg, &m);
  EXPECT_EQ(GetDlgCtrlID(GetFocus()), 102);
  // A MSG carries no modifier keys, so Shift is read from the key state, which has to be set
  // before the call and reset before the next key.
  CvTestSetKeyState(VK_SHIFT, TRUE, FALSE);
  m.hwnd = GetFocus();
  IsDialogMessage(dlg, &m);
  EXPECT_EQ(GetDlgCtrlID(GetFocus()), 101);
  CvTestResetKeyState();
  SetFocus(GetDlgItem(dlg, 103));
  // 104 is still disabled, so Down from 103 lands on 109.
  m = MSG{GetFocus(), WM_KEYDOWN, VK_DOWN, 0, 0, {0, 0}};
  IsDialogMessage(dlg, &m);
  EXPECT_EQ(GetDlgCtrlID(GetFocus()), 109);
  EXPECT_EQ(IsDlgButtonChecked(dlg, 109), 1u);
  EXPECT_EQ(IsDlgButtonChecked(dlg, 103), 0u);
  // Alt+mnemonic of a label moves to the control after it.
  m = MSG{GetFocus(), WM_SYSCHAR, 'n', 0, 0, {0, 0}};
  IsDialogMessage(dlg, &m);
  EXPECT_EQ(GetDlgCtrlID(GetFocus()), 101);
  DestroyWindow(dlg);
}

// DialogBox gets a child window as its owner; the window that is disabled is its top-level parent,
// and it is enabled again when the dialog has ended.
TEST_F(Dlg, ModalDialogDisablesItsOwnerAndNextDlgCtlMovesTheFocus) {
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.hInstance = self();
  wc.lpszClassName = "DlgOwner";
  RegisterClass(&wc);
  HWND top = CreateWindow("DlgOwner", "", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 300, 300, nullptr, nullptr,
                          self(), nullptr);
  HWND child =
      CreateWindow("DlgOwner", "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, top, (HMENU)1, self(), nullptr);
  static HWND s_top;
  static std::vector<int> s_focus;
  s_top = top;
  s_focus.clear();
  CvDialogDriver d;
  d.dialog = [](const CvDialogInfo &info) {
    EXPECT_FALSE(IsWindowEnabled(s_top));
    HWND dlg = info.hwnd;
    // With lParam TRUE, wParam is the handle of the control to focus; with FALSE it is a
    // direction, 0 for next and nonzero for previous.
    SendMessage(dlg, WM_NEXTDLGCTL, (WPARAM)GetDlgItem(dlg, 203), TRUE);
    s_focus.push_back(GetDlgCtrlID(GetFocus()));
    SendMessage(dlg, WM_NEXTDLGCTL, 0, FALSE); // next tab stop
    s_focus.push_back(GetDlgCtrlID(GetFocus()));
    SendMessage(dlg, WM_NEXTDLGCTL, 1, FALSE); // previous
    SendMessage(dlg, WM_NEXTDLGCTL, 1, FALSE); // over the disabled 202 to the edit
    s_focus.push_back(GetDlgCtrlID(GetFocus()));
    SetDlgItemText(dlg, 201, "abc");
    SendMessage(dlg, WM_NEXTDLGCTL, (WPARAM)GetDlgItem(dlg, 201), TRUE);
    LRESULT sel = SendDlgItemMessage(dlg, 201, EM_GETSEL, 0, 0);
    EXPECT_EQ(sel, MAKELONG(0, 3)) << "the edit's text is selected";
    CvDriverPress(dlg, IDCANCEL);
    return false;
  };
  CvInstallDialogDriver(d);
  auto proc = [](HWND dlg, UINT msg, WPARAM w, LPARAM) -> BOOL {
    // 7 differs from IDCANCEL, which is 2, so the result is seen to come from EndDialog.
    if (msg == WM_COMMAND && w == IDCANCEL) EndDialog(dlg, 7);
    return msg == WM_INITDIALOG;
  };
  EXPECT_EQ(DialogBox(self(), MAKEINTRESOURCE(200), child, proc), 7);
  EXPECT_EQ(s_focus, (std::vector<int>{203, 2, 201}));
  EXPECT_TRUE(IsWindowEnabled(top));
}

TEST_F(Dlg, DefaultIdAndItemIntegers) {
  auto proc = [](HWND, UINT msg, WPARAM, LPARAM) -> BOOL { return msg == WM_INITDIALOG; };
  HWND dlg = CreateDialog(self(), MAKEINTRESOURCE(100), nullptr, proc);
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(SendMessage(dlg, DM_GETDEFID, 0, 0), MAKELONG(IDOK, DC_HASDEFID));
  SendMessage(dlg, DM_SETDEFID, 2, 0);
  EXPECT_EQ(LOWORD(SendMessage(dlg, DM_GETDEFID, 0, 0)), 2);
  // The low four bits of the style hold the button type. Moving the default id to 2 takes the
  // default look from button 1 and gives it to button 2.
  EXPECT_EQ(GetWindowLong(GetDlgItem(dlg, 1), GWL_STYLE) & 0x0F, BS_PUSHBUTTON);
  EXPECT_EQ(GetWindowLong(GetDlgItem(dlg, 2), GWL_STYLE) & 0x0F, BS_DEFPUSHBUTTON);

  // Values are held to 16 bits: unsigned up to 65535, signed up to 32767, so "32768" fails as
  // signed. Blanks around the number are accepted, letters after it are not, and a failure yields
  // 0.
  struct Case {
    const char *text;
    BOOL isSigned;
    BOOL ok;
    int value;
  } cases[] = {{"42", FALSE, TRUE, 42},       {" -17 ", TRUE, TRUE, -17}, {"-17", FALSE, FALSE, 0},
               {"65535", FALSE, TRUE, 65535}, {"65536", FALSE, FALSE, 0}, {"32768", TRUE, FALSE, 0},
               {"12abc", FALSE, FALSE, 0},    {"", FALSE, FALSE, 0}};
  for (auto &c : cases) {
    SetDlgItemText(dlg, 101, c.text);
    // 99 is neither TRUE nor FALSE, so a call that leaves ok unwritten fails the check.
    BOOL ok = 99;
    UINT v = GetDlgItemInt(dlg, 101, &ok, c.isSigned);
    EXPECT_EQ(ok, c.ok) << c.text;
    EXPECT_EQ((int)v, c.value) << c.text;
  }
  SetDlgItemInt(dlg, 101, (UINT)-5, TRUE);
  char buf[16];
  GetDlgItemText(dlg, 101, buf, sizeof buf);
  EXPECT_STREQ(buf, "-5");
  // The base units of MS Sans Serif 8 are 6 x 13.
  RECT r{4, 8, 8, 16};
  // x is scaled by 6/4 and y by 13/8: across, 4 gives 6 and 8 gives 12; down, 8 gives 13 and 16
  // gives 26.
  MapDialogRect(dlg, &r);
  EXPECT_EQ(r.left, 6);
  EXPECT_EQ(r.top, 13);
  EXPECT_EQ(r.right, 12);
  EXPECT_EQ(r.bottom, 26);
  DestroyWindow(dlg);
}

TEST_F(Dlg, MessageBoxDefaultsAndDriverAnswers) {
  struct Case {
    UINT style;
    int expected;
  } defaults[] = {{MB_OK, IDOK},
                  {MB_OKCANCEL, IDOK},
                  {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
                  {MB_ABORTRETRYIGNORE, IDABORT},
                  {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE},
                  {MB_YESNOCANCEL | MB_DEFBUTTON2, IDNO},
                  {MB_YESNO | MB_ICONQUESTION, IDYES},
                  {MB_YESNO | MB_DEFBUTTON3, IDYES}, // no third button: the first
                  {MB_RETRYCANCEL, IDRETRY}};
  for (auto &c : defaults) EXPECT_EQ(MessageBox(nullptr, "Text", "Titel", c.style), c.expected) << c.style;

  CvDialogDriver d;
  d.messageBox = [](const CvMessageBoxInfo &info) { return info.text == "Nein?" ? IDNO : IDRETRY; };
  CvInstallDialogDriver(d);
  EXPECT_EQ(MessageBox(nullptr, "Nein?", "T", MB_YESNO), IDNO);
  // An answer the box does not offer takes the default.
  EXPECT_EQ(MessageBox(nullptr, "x", "T", MB_YESNO), IDYES);
  // The log holds the answer the caller got, IDYES as 6, and not the driver's IDRETRY, which is 4.
  EXPECT_EQ(CvUiLog().back(), "MessageBox \"T\" \"x\" 0x0004 -> 6");
  MessageBeep(0);
  EXPECT_EQ(CvUiLog().back(), "MessageBeep 0");
}

TEST_F(Dlg, WinHelpIsRecordedAndCanBeUnavailable) {
  EXPECT_TRUE(WinHelp(nullptr, "kavrocfg.HLP", HELP_CONTEXT, 22));
  EXPECT_EQ(CvUiLog().back(), "WinHelp \"kavrocfg.HLP\" 1 22");
  // File names are compared without regard to case. HELP_QUIT still succeeds while the file is
  // marked unavailable.
  CvSetWinHelpUnavailable("ODBC.HLP", true);
  EXPECT_FALSE(WinHelp(nullptr, "odbc.hlp", HELP_CONTEXT, 2));
  EXPECT_TRUE(WinHelp(nullptr, "odbc.hlp", HELP_QUIT, 0));
  CvSetWinHelpUnavailable("ODBC.HLP", false);
  EXPECT_TRUE(WinHelp(nullptr, "odbc.hlp", HELP_CONTEXT, 2));
  EXPECT_FALSE(WinHelp(nullptr, "", HELP_CONTEXT, 2));
}

} // namespace

namespace {

// The push buttons of a dialog that look like the default one.
std::vector<int> default_looking(HWND dlg) {
  std::vector<int> ids;
  for (HWND h = GetWindow(dlg, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
    if (SendMessage(h, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) ids.push_back(GetDlgCtrlID(h));
  return ids;
}

TEST_F(Dlg, FocusedPushButtonLooksDefaultAndTheDefaultIdComesBack) {
  BOOL (*proc)(HWND, UINT, WPARAM, LPARAM) = [](HWND, UINT, WPARAM, LPARAM) -> BOOL { return FALSE; };
  HWND dlg = CreateDialog(self(), MAKEINTRESOURCE(200), nullptr, proc);
  ASSERT_NE(dlg, nullptr);
  // The steps share one dialog and build on each other: focusing 201 first gives no button, but
  // after DM_SETDEFID 203 the same focus gives 203.
  struct Step {
    int focus; // control to focus; 0: DM_SETDEFID 203 instead
    std::vector<int> want;
  } steps[] = {
      {203, {203}},               // a push button with the focus is the default
      {2, {2}},                   // the look moves from button to button
      {201, {}},                  // back to the default id IDOK, which has no button here
      {0, {203}},                 // DM_SETDEFID gives the look at once
      {2, {2}},     {201, {203}}, // leaving the push buttons restores the dialog's default
  };
  for (const Step &s : steps) {
    if (s.focus)
      SetFocus(GetDlgItem(dlg, s.focus));
    else
      SendMessage(dlg, DM_SETDEFID, 203, 0);
    EXPECT_EQ(default_looking(dlg), s.want) << "focus " << s.focus;
  }
  EXPECT_EQ(LOWORD(SendMessage(dlg, DM_GETDEFID, 0, 0)), 203) << "the default id itself stays";
  DestroyWindow(dlg);
}

} // namespace
