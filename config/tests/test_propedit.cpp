// The in-place editor and its combo box: the editor opens over the
// selected row with the row's value and choices, stores typed text only
// when it changed and keeps long values whole, moves with Up and Down and
// stays at the ends, takes a directory from the dots button; the combo box
// sorts its list, copies a chosen entry into the field and reports it, and
// has no arrow area without an arrow bitmap.
#include "propedit.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

std::vector<std::string> stored;

class Row : public TProp {
 public:
  Row(PropertiesWindow *w, const char *name, const char *value, bool list = false, bool dir = false)
      : TProp(w, name, "\\SYSTEM\\INIT", nullptr) {
    lstrcpyn(Value, value, sizeof Value);
    if (list) {
      Choices = {"TRUE", "FALSE"};
      HasList = 1;
    }
    IsDirectory = dir ? 1 : 0;
  }
  void Load(const char *) override {}
  void Store(const char *text) override {
    lstrcpyn(Value, text, sizeof Value);
    stored.push_back(Name + "=" + text);
  }
};

class Host : public TWindow {
 public:
  Host() : TWindow(nullptr) {
    Attr.Style = WS_POPUP | WS_VISIBLE;
    Attr.W = 400;
    Attr.H = 300;
    EXPECT_TRUE(Create());
  }
};

void pump() {
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
}

class Editor : public ::testing::Test {
 protected:
  void SetUp() override {
    stored.clear();
    win = std::make_unique<PropertiesWindow>(&host, nullptr, 0, 0, 300, 200);
    ASSERT_TRUE(win->Create());
    win->Rows.push_back(new Row(win.get(), "LOCAL SHARE", "FALSE", true));
    win->Rows.push_back(new Row(win.get(), "PATH", std::string(120, 'p').c_str()));
    win->Rows.push_back(new Row(win.get(), "NET DIR", "/alt/", false, true));
    win->UpdateScroller();
  }
  void TearDown() override {
    win.reset();
    CvRemoveDialogDriver();
    pump();
  }
  TPropEdit *editor() { return win->Selected ? win->Selected->Editor : nullptr; }
  HWND field() { return editor()->Combo()->Edit; }
  void key(UINT vk) { SendMessage(field(), WM_KEYDOWN, vk, 0); }
  void typeChar(char c) { SendMessage(field(), WM_CHAR, static_cast<unsigned char>(c), 0); }
  Host host;
  std::unique_ptr<PropertiesWindow> win;
};

TEST_F(Editor, OpensWithTheRowsValueAndChoices) {
  win->SelectRow(0);
  ASSERT_NE(editor(), nullptr);
  TNiceComboBox *combo = editor()->Combo();
  EXPECT_EQ(combo->Text(), "FALSE");
  ASSERT_EQ(combo->GetCount(), 2);
  char text[16];
  combo->GetLBText(text, 0);
  EXPECT_STREQ(text, "FALSE"); // sorted: FALSE before TRUE
  EXPECT_GT(combo->ArrowWidth, 0);
  EXPECT_EQ(GetFocus(), field());
  win->SelectRow(1);
  EXPECT_EQ(editor()->Combo()->ArrowWidth, 0); // no list: no arrow, the field over the whole width
  RECT rc{};
  GetClientRect(editor()->Combo()->HWindow, &rc);
  EXPECT_EQ(editor()->Combo()->Field.right, rc.right - 2);
}

TEST_F(Editor, TypedTextIsStoredOnlyWhenItChangedAndLongValuesStayWhole) {
  win->SelectRow(1);
  typeChar(27); // Esc on an unchanged value stores nothing
  pump();
  EXPECT_TRUE(stored.empty());
  SendMessage(field(), EM_SETSEL, 0, MAKELPARAM(120, 120));
  typeChar('x');
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0], "PATH=" + std::string(120, 'p') + "x"); // 121 characters, none cut
  key(VK_DOWN);
  pump(); // "Leave": the next row
  EXPECT_EQ(win->SelectedIndex, 2);
  EXPECT_EQ(std::string(win->Rows[1]->Value), std::string(120, 'p') + "x");
  EXPECT_EQ(stored.size(), 1u);
}

TEST_F(Editor, UpAndDownStopAtTheEnds) {
  win->SelectRow(0);
  key(VK_UP);
  pump();
  EXPECT_EQ(win->SelectedIndex, 0);
  ASSERT_NE(editor(), nullptr);
  win->SelectRow(2);
  key(VK_DOWN);
  pump();
  EXPECT_EQ(win->SelectedIndex, 2);
  key(VK_UP);
  pump();
  EXPECT_EQ(win->SelectedIndex, 1);
}

TEST_F(Editor, ChoosingInTheListCopiesTheEntryAndCommits) {
  win->SelectRow(0);
  TNiceComboBox *combo = editor()->Combo();
  SendMessage(combo->HWindow, WM_LBUTTONDOWN, 0, MAKELPARAM(combo->Arrow.left + 1, 2));
  SendMessage(combo->HWindow, WM_LBUTTONUP, 0, MAKELPARAM(combo->Arrow.left + 1, 2));
  EXPECT_TRUE(combo->ListShown());
  SendMessage(combo->List(), LB_SETCURSEL, 1, 0);
  SendMessage(GetParent(combo->List()), WM_COMMAND, kComboPartId,
              MAKELPARAM(static_cast<WORD>(reinterpret_cast<uintptr_t>(combo->List())), LBN_SELCHANGE));
  EXPECT_EQ(combo->Text(), "TRUE");
  EXPECT_EQ(stored, (std::vector<std::string>{"LOCAL SHARE=TRUE"}));
  pump(); // the commit posted to the window
  EXPECT_EQ(win->Rows[0]->Modified, 0);
}

TEST_F(Editor, DotsButtonTakesTheDirectoryOfTheChosenFile) {
  std::vector<std::string> files = {"", "/srv/share/NETZ.NET"};
  CvDialogDriver d;
  int asked = 0;
  d.fileDialog = [&](const CvFileDialogInfo &info, std::string &path) {
    ++asked;
    EXPECT_EQ(info.initialDir, "/alt/");
    if (asked == 1) return false; // cancelled
    path = files[1];
    return true;
  };
  CvInstallDialogDriver(d);
  win->SelectRow(2);
  ASSERT_TRUE(editor()->HasDots());
  RECT dots = editor()->DotsRect();
  HWND e = editor()->HWindow;
  // Released outside: no dialog.
  SendMessage(e, WM_LBUTTONDOWN, 0, MAKELPARAM(dots.left + 2, 2));
  SendMessage(e, WM_LBUTTONUP, 0, MAKELPARAM(dots.left - 30, 2));
  EXPECT_EQ(asked, 0);
  for (int round = 0; round < 2; ++round) {
    SendMessage(e, WM_LBUTTONDOWN, 0, MAKELPARAM(dots.left + 2, 2));
    SendMessage(e, WM_MOUSEMOVE, 0, MAKELPARAM(dots.left - 30, 2));
    SendMessage(e, WM_MOUSEMOVE, 0, MAKELPARAM(dots.left + 2, 2)); // back inside
    SendMessage(e, WM_LBUTTONUP, 0, MAKELPARAM(dots.left + 2, 2));
  }
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(stored, (std::vector<std::string>{"NET DIR=/srv/share/"}));
  EXPECT_EQ(editor()->Combo()->Text(), "/srv/share/");
}

} // namespace
