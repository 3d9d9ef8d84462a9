// Menus: templates, item state read back, changes by position and by
// command, popup tracking and menu-bar choices with their messages.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "win/testhooks.h"

namespace {

// A function-local static lets OwnerProc, a plain callback with no access to the fixture, share
// one log with the tests. Entries stand in order of arrival; SetUp empties the log for each test.
std::vector<std::string> &seen() {
  static std::vector<std::string> v;
  return v;
}

LRESULT OwnerProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  switch (m) {
  case WM_INITMENU: seen().push_back("init"); return 0;
  case WM_INITMENUPOPUP:
    seen().push_back("popup " + std::to_string(LOWORD(l)));
    // The owner greys "Zwei" whenever the recent-files popup opens.
    if (GetMenuItemCount((HMENU)w) == 2 && GetMenuItemID((HMENU)w, 1) == 312)
      EnableMenuItem((HMENU)w, 312, MF_BYCOMMAND | MF_GRAYED);
    return 0;
  case WM_MENUSELECT:
    // The low word of lParam carries the item flags. Item 0 with flags 0xFFFF marks the closing of
    // the menu, so that message is logged as "select 0 65535".
    seen().push_back("select " + std::to_string(w) + " " + std::to_string(LOWORD(l)));
    return 0;
  case WM_COMMAND: seen().push_back("command " + std::to_string(w)); return 0;
  }
  return DefWindowProc(h, m, w, l);
}

class Menu : public ::testing::Test {
 protected:
  HWND owner = nullptr;
  void SetUp() override {
    CvTestResetWindows();
    CvRemoveDialogDriver();
    CvClearUiLog();
    seen().clear();
    WNDCLASS wc{};
    wc.lpfnWndProc = OwnerProc;
    wc.hInstance = GetModuleHandle(nullptr);
    wc.lpszClassName = "MenuOwner";
    RegisterClass(&wc);
    owner = CreateWindow("MenuOwner", "M", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                         GetModuleHandle(nullptr), nullptr);
  }
  // The driver installed by the tracking test captures that test's locals by reference, so it must
  // not be called once the test has returned.
  void TearDown() override { CvRemoveDialogDriver(); }
  // The flags decide whether item is a command id or a position. The text, with its terminating
  // null, has to fit in 64 bytes.
  static std::string str(HMENU m, UINT item, UINT flags) {
    char buf[64];
    GetMenuString(m, item, buf, sizeof buf, flags);
    return buf;
  }
};

TEST_F(Menu, TemplateStateIsReadBack) {
  HMENU bar = LoadMenu(GetModuleHandle(nullptr), "TESTMENU");
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(GetMenuItemCount(bar), 2);
  HMENU file = GetSubMenu(bar, 0);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(GetMenuItemCount(file), 5);
  // An item that opens a popup has no command id of its own, so -1 comes back instead.
  EXPECT_EQ(GetMenuItemID(bar, 0), (UINT)-1);
  EXPECT_EQ(GetMenuItemID(file, 1), 302u);
  // The literal is split because a hex escape takes in every hex digit after it; unsplit, both
  // letters f would become part of the number.
  EXPECT_EQ(str(file, 302, MF_BYCOMMAND), "&\xD6"
                                          "ffnen...");
  EXPECT_EQ(str(bar, 0, MF_BYPOSITION), "&Datei");
  // A popup answers its item count in the high byte and its flags in the
  // low byte (so MF_HELP does not show).
  struct Case {
    // Chooses the menu asked: the bar itself, or its first popup. The expected state of a popup
    // item with two entries is MF_POPUP plus 2 << 8, that is 0x210.
    bool onBar;
    UINT item;
    UINT flags;
    UINT state;
  } cases[] = {{false, 301, MF_BYCOMMAND, MF_ENABLED},
               {false, 303, MF_BYCOMMAND, MF_GRAYED},
               {false, 311, MF_BYCOMMAND, MF_CHECKED}, // found inside the nested popup
               {false, 2, MF_BYPOSITION, MF_SEPARATOR},
               {true, 1, MF_BYPOSITION, MF_POPUP | (1u << 8)},
               {false, 4, MF_BYPOSITION, MF_POPUP | (2u << 8)},
               {false, 999, MF_BYCOMMAND, (UINT)-1},
               {false, 9, MF_BYPOSITION, (UINT)-1}};
  for (auto &c : cases) EXPECT_EQ(GetMenuState(c.onBar ? bar : file, c.item, c.flags), c.state) << c.item;
  // A search by command descends through nested popups: 311 lies two levels below the bar and is
  // still found.
  EXPECT_EQ(GetMenuState(bar, 311, MF_BYCOMMAND), (UINT)MF_CHECKED);
  EXPECT_TRUE(DestroyMenu(bar));
  EXPECT_FALSE(IsMenu(file)); // popups go with their menu
  EXPECT_EQ(GetMenuItemCount(bar), -1);
}

TEST_F(Menu, ChangesByPositionAndByCommand) {
  HMENU m = CreatePopupMenu();
  EXPECT_TRUE(AppendMenu(m, MF_STRING, 10, "Zehn"));
  EXPECT_TRUE(AppendMenu(m, MF_STRING, 30, "Drei\xDFig"));
  // By command, the new item goes in front of the one named, so 10, 30 becomes 10, 20, 30.
  EXPECT_TRUE(InsertMenu(m, 30, MF_BYCOMMAND, 20, "Zwanzig")); // before 30
  EXPECT_TRUE(InsertMenu(m, 0, MF_BYPOSITION, 5, "F\xFCnf"));
  EXPECT_TRUE(InsertMenu(m, (UINT)-1, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr)); // appends
  // No item has id 77, so the insertion fails and leaves the menu as it was; the list of ids below
  // shows no trace of it.
  EXPECT_FALSE(InsertMenu(m, 77, MF_BYCOMMAND, 1, "x"));
  std::vector<UINT> ids;
  // The separator reports id 0, which accounts for the last entry of the expected list.
  for (int i = 0; i < GetMenuItemCount(m); ++i) ids.push_back(GetMenuItemID(m, i));
  EXPECT_EQ(ids, (std::vector<UINT>{5, 10, 20, 30, 0}));
  // The return value is the state before the call, so greying answers "enabled" and enabling again
  // answers "greyed".
  EXPECT_EQ(EnableMenuItem(m, 20, MF_BYCOMMAND | MF_GRAYED), (UINT)MF_ENABLED);
  EXPECT_EQ(EnableMenuItem(m, 20, MF_BYCOMMAND | MF_ENABLED), (UINT)MF_GRAYED);
  EXPECT_EQ(EnableMenuItem(m, 99, MF_BYCOMMAND), (UINT)-1);
  // Position 1 holds item 10 at this point, as the next line confirms by id.
  EXPECT_EQ(CheckMenuItem(m, 1, MF_BYPOSITION | MF_CHECKED), (DWORD)MF_UNCHECKED);
  EXPECT_EQ(GetMenuState(m, 10, MF_BYCOMMAND), (UINT)MF_CHECKED);
  EXPECT_TRUE(ModifyMenu(m, 10, MF_BYCOMMAND | MF_STRING, 11, "Elf"));
  EXPECT_EQ(GetMenuState(m, 11, MF_BYCOMMAND), 0u); // a modified item starts afresh
  EXPECT_EQ(str(m, 1, MF_BYPOSITION), "Elf");
  HMENU sub = CreatePopupMenu();
  AppendMenu(sub, MF_STRING, 40, "Vierzig");
  // The menu already holds five items, 5, 11, 20, 30 and the separator, so the popup lands at
  // position 5.
  EXPECT_TRUE(AppendMenu(m, MF_POPUP, (UINT_PTR)sub, "Mehr"));
  EXPECT_TRUE(RemoveMenu(m, 5, MF_BYPOSITION)); // the popup stays
  EXPECT_TRUE(IsMenu(sub));
  EXPECT_TRUE(AppendMenu(m, MF_POPUP, (UINT_PTR)sub, "Mehr"));
  EXPECT_TRUE(DeleteMenu(m, 5, MF_BYPOSITION)); // the popup is destroyed
  EXPECT_FALSE(IsMenu(sub));
  EXPECT_FALSE(AppendMenu(m, MF_POPUP, (UINT_PTR)sub, "stale"));
  // Here 5 is the command id of the first item and not a position. Items 11, 20, 30 and the
  // separator remain, which makes four.
  EXPECT_TRUE(DeleteMenu(m, 5, MF_BYCOMMAND));
  EXPECT_EQ(GetMenuItemCount(m), 4);
  DestroyMenu(m);
  EXPECT_FALSE(AppendMenu(m, MF_STRING, 1, "x"));
}

TEST_F(Menu, MenuBarChoiceDeliversTheMenuLoopMessages) {
  HMENU bar = LoadMenu(GetModuleHandle(nullptr), "TESTMENU");
  ASSERT_TRUE(SetMenu(owner, bar));
  EXPECT_EQ(GetMenu(owner), bar);
  // The path separates the levels with a bar character and leaves out the ampersand that the
  // template's "&Datei" contains.
  EXPECT_TRUE(CvDriverChooseMenu(owner, "Datei|Neu"));
  CvTestPumpUntilIdle(100);
  // "popup 0" gives the popup's position in the bar. The command follows the closing select
  // message, so the owner handles it with the menu already closed.
  EXPECT_EQ(seen(),
            (std::vector<std::string>{"init", "popup 0", "select 301 0", "select 0 65535", "command 301"}));
  seen().clear();
  EXPECT_TRUE(CvDriverChooseMenu(owner, "eins")); // one text: searched in every popup
  CvTestPumpUntilIdle(100);
  EXPECT_EQ(seen().back(), "command 311");
  // Grayed by the template, greyed by WM_INITMENUPOPUP, missing: no command.
  seen().clear();
  EXPECT_FALSE(CvDriverChooseMenu(owner, "Datei|Drucken"));
  EXPECT_FALSE(CvDriverChooseMenu(owner, "Datei|Letzte|Zwei"));
  EXPECT_FALSE(CvDriverChooseMenu(owner, "Datei|Fehlt"));
  CvTestPumpUntilIdle(100);
  // Searching backwards from position 0 can match just at the start of the string, so this is a
  // prefix test. Other menu messages may appear in the log.
  for (auto &s : seen()) EXPECT_EQ(s.rfind("command", 0), std::string::npos) << s;
  EXPECT_TRUE(CvDriverChooseMenu(owner, "#401"));
  // Destroying the window destroys its menu.
  DestroyWindow(owner);
  EXPECT_FALSE(IsMenu(bar));
}

TEST_F(Menu, TrackPopupMenuAsksTheDriver) {
  HMENU m = CreatePopupMenu();
  AppendMenu(m, MF_STRING, 7, "Sieben");
  AppendMenu(m, MF_STRING | MF_GRAYED, 8, "Acht");
  // No driver: no choice.
  EXPECT_TRUE(TrackPopupMenu(m, TPM_LEFTALIGN, 10, 10, 0, owner, nullptr));
  CvTestPumpUntilIdle(100);
  // Without a choice the popup still announces its opening and closing, and the call above still
  // returns TRUE.
  EXPECT_EQ(seen(), (std::vector<std::string>{"popup 0", "select 0 65535"}));
  // The driver captures this by reference, so the loop below changes the choice without installing
  // a new driver.
  UINT answer = 7;
  CvDialogDriver d;
  d.popupMenu = [&](const CvMenuInfo &info) {
    EXPECT_EQ(info.menu, m);
    EXPECT_EQ(info.owner, owner);
    return answer;
  };
  CvInstallDialogDriver(d);
  seen().clear();
  TrackPopupMenu(m, 0, 0, 0, 0, owner, nullptr);
  CvTestPumpUntilIdle(100);
  EXPECT_EQ(seen(), (std::vector<std::string>{"popup 0", "select 7 0", "select 0 65535", "command 7"}));
  // Item 8 is greyed and 99 does not exist. Both count as no choice, so the closing select message
  // stays last and no command follows.
  for (UINT bad : {8u, 99u}) {
    answer = bad;
    seen().clear();
    TrackPopupMenu(m, 0, 0, 0, 0, owner, nullptr);
    CvTestPumpUntilIdle(100);
    EXPECT_EQ(seen().back(), "select 0 65535") << bad;
  }
  // The log records the refused answer as 0 and not as the 99 the driver returned.
  EXPECT_EQ(CvUiLog().back(), "PopupMenu -> 0");
  DestroyMenu(m);
}

TEST_F(Menu, SystemMenuIsPerWindowAndCanBeReverted) {
  HMENU s = GetSystemMenu(owner, FALSE);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(GetSystemMenu(owner, FALSE), s);
  EXPECT_EQ(GetMenuState(s, SC_CLOSE, MF_BYCOMMAND), 0u);
  EXPECT_EQ(str(s, SC_CLOSE, MF_BYCOMMAND), "&Schlie\xDF"
                                            "en\tAlt+F4");
  // MF_BYCOMMAND is zero, so MF_GRAYED alone already addresses the item by its id.
  EnableMenuItem(s, SC_CLOSE, MF_GRAYED);
  // TRUE throws away the window's changed menu and returns null. The next call with FALSE supplies
  // a new one, in which SC_CLOSE is enabled again.
  EXPECT_EQ(GetSystemMenu(owner, TRUE), nullptr);
  EXPECT_FALSE(IsMenu(s));
  HMENU again = GetSystemMenu(owner, FALSE);
  EXPECT_EQ(GetMenuState(again, SC_CLOSE, MF_BYCOMMAND), 0u);
}

} // namespace
