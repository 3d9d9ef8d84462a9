// Standard controls on their own: list and combo box semantics, edit
// keyboard editing and clipboard, buttons, scroll bars, the host classes.
#include <gtest/gtest.h>
#include <cvtest/files.h>
#include <windows.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "win/testhooks.h"

namespace {

// Notifications the parent got: "id:code".
std::vector<std::string> &notes() {
  // The static lives for the whole process and is handed out by reference, so ParentProc appends
  // to the same vector the tests read. SetUp empties it, otherwise entries of an earlier test
  // would show up in the next comparison.
  static std::vector<std::string> n;
  return n;
}
std::vector<std::string> &scrolls() {
  // Entries are "code@position" from the scroll messages: "0@5" is SB_LINEUP with position 5, and
  // "8@5" is the SB_ENDSCROLL that follows it.
  static std::vector<std::string> n;
  return n;
}
// Not reset by SetUp; a test that reads it has to zero it first.
int g_compareCalls = 0;

// Window procedure of the fixture's parent. It records what controls report and answers the two
// owner-draw queries with fixed rules, so the expected orders and heights in the tests follow from
// these cases.
LRESULT ParentProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  switch (m) {
  // The id is the whole wParam and the notification code the high word of lParam. With id 5,
  // LBN_SELCHANGE (1) is logged as "5:1".
  case WM_COMMAND: notes().push_back(std::to_string(w) + ":" + std::to_string(HIWORD(l))); return 0;
  case WM_HSCROLL:
  case WM_VSCROLL: scrolls().push_back(std::to_string(w) + "@" + std::to_string(LOWORD(l))); return 0;
  // Orders items by their data value alone, lowest first. Items added as 30, 10, 20 therefore end
  // up as 10, 20, 30.
  case WM_COMPAREITEM: {
    ++g_compareCalls;
    auto *c = (COMPAREITEMSTRUCT *)l;
    return c->itemData1 < c->itemData2 ? -1 : (c->itemData1 > c->itemData2 ? 1 : 0);
  }
  // The owner-drawn list test computes its rectangles from this height of 20; change both
  // together.
  case WM_MEASUREITEM: ((MEASUREITEMSTRUCT *)l)->itemHeight = 20; return TRUE;
  }
  return DefWindowProc(h, m, w, l);
}

// Fixture for the control tests. SetUp creates a visible parent whose procedure logs
// notifications, make() adds a control under it, and the static helpers drive or read that control
// with sent messages, so these helpers need no message loop.
class Ctl : public ::testing::Test {
 protected:
  HWND parent = nullptr;
  // The windows are reset before the class is registered and the parent created; the other way
  // round the reset would hit the new parent. The logs are emptied here too, so a test's expected
  // list starts with its own first notification.
  void SetUp() override {
    CvTestResetWindows();
    CvTestResetKeyState();
    CvClearUiLog();
    notes().clear();
    scrolls().clear();
    WNDCLASS wc{};
    wc.lpfnWndProc = ParentProc;
    wc.hInstance = GetModuleHandle(nullptr);
    wc.lpszClassName = "CtlParent";
    RegisterClass(&wc);
    parent = CreateWindow("CtlParent", "P", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                          GetModuleHandle(nullptr), nullptr);
    // A fatal failure in SetUp makes gtest skip the test body, so the tests may use parent without
    // checking it.
    ASSERT_NE(parent, nullptr);
  }
  // For a child window the menu argument carries the control id. The same id later finds the
  // control through GetDlgItem and prefixes its entries in notes(). Controls made here share one
  // position and overlap, which does not matter while mouse messages are sent straight to a
  // window.
  HWND make(const char *cls, DWORD style, int id, const char *text = "", int cx = 150, int cy = 100) {
    return CreateWindow(cls, text, WS_CHILD | WS_VISIBLE | style, 10, 10, cx, cy, parent,
                        (HMENU)(uintptr_t)id, GetModuleHandle(nullptr), nullptr);
  }
  // Texts beyond 511 characters come back cut, because the buffer includes the terminating null.
  static std::string text_of(HWND h) {
    char buf[512];
    GetWindowText(h, buf, sizeof buf);
    return buf;
  }
  // The message is a parameter so that combo boxes can be read as well, with CB_GETLBTEXT. The
  // buffer starts empty, so a refused index that writes nothing reads as "".
  static std::string lb_text(HWND lb, int i, UINT msg = LB_GETTEXT) {
    char buf[256] = "";
    SendMessage(lb, msg, i, (LPARAM)buf);
    return buf;
  }
  // Sends the key-down alone. No WM_CHAR follows as it would from a message loop, so typed letters
  // and Backspace need WM_CHAR, and Shift or Ctrl has to be set with CvTestSetKeyState beforehand.
  static void key(HWND h, UINT vk) { SendMessage(h, WM_KEYDOWN, vk, 0); }
  static void chars(HWND h, const char *s) {
    // The cast keeps bytes from 0x80 up positive. "\xFC" arrives as 0xFC instead of a
    // sign-extended negative value.
    for (; *s; ++s) SendMessage(h, WM_CHAR, (unsigned char)*s, 0);
  }
  // EM_GETSEL packs the start into the low word and the end, exclusive, into the high word. {6, 8}
  // covers characters 6 and 7; two equal numbers are a bare caret.
  static std::pair<int, int> sel(HWND e) {
    LRESULT r = SendMessage(e, EM_GETSEL, 0, 0);
    return {LOWORD(r), HIWORD(r)};
  }
};

TEST_F(Ctl, ClassNamesAreCaseBlind) {
  for (const char *c : {"button", "Edit", "STATIC", "listbox", "ComboBox", "scrollbar"})
    EXPECT_NE(make(c, 0, 1), nullptr) << c;
}

TEST_F(Ctl, SortedListInsertsCaseBlindAndKeepsEqualItemsInOrder) {
  HWND lb = make("LISTBOX", LBS_SORT | LBS_NOTIFY, 5);
  // The indexes hold only in this order of insertion. Kiwi goes to 0, apfel before it to 0, Birne
  // between them to 1, birne behind its equal to 2, \xC4pfel between apfel and Birne to 1, the
  // empty text to the front, and Zitrone behind the six others to 6.
  struct Case {
    const char *add;
    int index;
  } cases[] = {{"Kiwi", 0},     {"apfel", 0}, {"Birne", 1},  {"birne", 2},
               {"\xC4pfel", 1}, {"", 0},      {"Zitrone", 6}}; // Ä next to A, as the system sorts
  for (auto &c : cases) EXPECT_EQ(SendMessage(lb, LB_ADDSTRING, 0, (LPARAM)c.add), c.index) << c.add;
  std::vector<std::string> got;
  for (int i = 0; i < SendMessage(lb, LB_GETCOUNT, 0, 0); ++i) got.push_back(lb_text(lb, i));
  EXPECT_EQ(got, (std::vector<std::string>{"", "apfel", "\xC4pfel", "Birne", "birne", "Kiwi", "Zitrone"}));
  // LB_INSERTSTRING ignores the order; -1 appends; beyond the end fails.
  EXPECT_EQ(SendMessage(lb, LB_INSERTSTRING, 0, (LPARAM) "zzz"), 0);
  // The list holds eight items by now, seven sorted ones and "zzz", so the appended one gets index
  // 8.
  EXPECT_EQ(SendMessage(lb, LB_INSERTSTRING, (WPARAM)-1, (LPARAM) "aaa"), 8);
  EXPECT_EQ(SendMessage(lb, LB_INSERTSTRING, 20, (LPARAM) "x"), LB_ERR);
  EXPECT_TRUE(notes().empty()); // program calls never notify
}

TEST_F(Ctl, FindPrefixVersusExactStartsAfterIndexAndWraps) {
  // Without LBS_SORT the items keep the order of insertion, which fixes the indexes 0 to 4 used in
  // the table.
  HWND lb = make("LISTBOX", 0, 5);
  for (const char *s : {"Alpha", "Beta", "alphabet", "Gamma", "ALPHA"})
    SendMessage(lb, LB_ADDSTRING, 0, (LPARAM)s);
  // The search begins behind the start index and looks at the start item last. From 2, "alp" skips
  // Gamma and finds ALPHA at 4; from 4 it wraps to 0; GAMMA from 3 comes round to 3 itself. An
  // empty prefix fits the next item, so 1 gives 2, and the out-of-range 99 still finds Beta.
  struct Case {
    UINT msg;
    int start;
    const char *key;
    int found;
  } cases[] = {
      {LB_FINDSTRING, -1, "alp", 0},
      {LB_FINDSTRING, 0, "alp", 2},
      {LB_FINDSTRING, 2, "alp", 4},
      {LB_FINDSTRING, 4, "alp", 0},
      {LB_FINDSTRING, -1, "x", LB_ERR},
      {LB_FINDSTRING, 1, "", 2},
      {LB_FINDSTRINGEXACT, -1, "alpha", 0},
      {LB_FINDSTRINGEXACT, 0, "alpha", 4},
      {LB_FINDSTRINGEXACT, -1, "alp", LB_ERR},
      {LB_FINDSTRINGEXACT, 3, "GAMMA", 3},
      {LB_FINDSTRING, 99, "Beta", 1},
  };
  for (auto &c : cases)
    EXPECT_EQ(SendMessage(lb, c.msg, (WPARAM)c.start, (LPARAM)c.key), c.found)
        << (c.msg == LB_FINDSTRING ? "prefix " : "exact ") << c.start << " " << c.key;
  // LB_SELECTSTRING searches by prefix like LB_FINDSTRING, but also moves the selection, which the
  // next line confirms.
  EXPECT_EQ(SendMessage(lb, LB_SELECTSTRING, 0, (LPARAM) "gam"), 3);
  EXPECT_EQ(SendMessage(lb, LB_GETCURSEL, 0, 0), 3);
}

TEST_F(Ctl, SingleSelectionDeleteAndItemData) {
  // LBS_NOTIFY is set so that the empty log at the end means something: the messages sent here
  // would have been free to notify.
  HWND lb = make("LISTBOX", LBS_NOTIFY, 5);
  for (const char *s : {"a", "b", "c", "d"}) SendMessage(lb, LB_ADDSTRING, 0, (LPARAM)s);
  EXPECT_EQ(SendMessage(lb, LB_GETCURSEL, 0, 0), LB_ERR);
  EXPECT_EQ(SendMessage(lb, LB_SETCURSEL, 2, 0), 2);
  EXPECT_EQ(SendMessage(lb, LB_GETSEL, 2, 0), 1);
  EXPECT_EQ(SendMessage(lb, LB_SETSEL, TRUE, 1), LB_ERR); // multiple selection only
  EXPECT_EQ(SendMessage(lb, LB_GETSELCOUNT, 0, 0), LB_ERR);
  // The data belongs to the item "d", not to index 3. After "a" is deleted it has to be found at
  // index 2.
  EXPECT_EQ(SendMessage(lb, LB_SETITEMDATA, 3, 777), LB_OKAY);
  // Deleting before the selection moves it, deleting it clears it.
  EXPECT_EQ(SendMessage(lb, LB_DELETESTRING, 0, 0), 3);
  // The selection stays on "c", whose index drops from 2 to 1. Deleting index 1 next removes "c"
  // itself and leaves no selection.
  EXPECT_EQ(SendMessage(lb, LB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(SendMessage(lb, LB_GETITEMDATA, 2, 0), 777);
  EXPECT_EQ(SendMessage(lb, LB_DELETESTRING, 1, 0), 2);
  EXPECT_EQ(SendMessage(lb, LB_GETCURSEL, 0, 0), LB_ERR);
  EXPECT_EQ(SendMessage(lb, LB_DELETESTRING, 5, 0), LB_ERR);
  EXPECT_EQ(SendMessage(lb, LB_GETTEXTLEN, 9, 0), LB_ERR);
  // Index -1 means "no selection", and LB_ERR is the regular answer to it, not a sign of failure.
  EXPECT_EQ(SendMessage(lb, LB_SETCURSEL, (WPARAM)-1, 0), LB_ERR);
  SendMessage(lb, LB_RESETCONTENT, 0, 0);
  EXPECT_EQ(SendMessage(lb, LB_GETCOUNT, 0, 0), 0);
  EXPECT_TRUE(notes().empty());
}

TEST_F(Ctl, UserChoicesNotifyOnlyWithLbsNotify) {
  HWND quiet = make("LISTBOX", 0, 6);
  HWND lb = make("LISTBOX", LBS_NOTIFY, 5);
  for (HWND h : {quiet, lb})
    for (const char *s : {"Eins", "Zwei", "Drei"}) SendMessage(h, LB_ADDSTRING, 0, (LPARAM)s);
  // Taking the focus is logged too, as the first entry of the expected list.
  SetFocus(lb);
  key(lb, VK_DOWN); // no selection yet: the first item
  key(lb, VK_DOWN);
  key(lb, VK_DOWN);
  key(lb, VK_DOWN); // at the end: nothing changes, no notification
  EXPECT_EQ(SendMessage(lb, LB_GETCURSEL, 0, 0), 2);
  // The selection is on Drei at 2, the last item, so the search wraps round and finds Zwei at 1,
  // whatever the case of the letter.
  SendMessage(lb, WM_CHAR, 'z', 0); // the next item starting with z
  EXPECT_EQ(SendMessage(lb, LB_GETCURSEL, 0, 0), 1);
  // y = 1 lies in the first row. The double click both moves the selection from 1 to 0 and reports
  // itself, giving LBN_SELCHANGE and then LBN_DBLCLK.
  SendMessage(lb, WM_LBUTTONDBLCLK, 0, MAKELPARAM(5, 1));
  EXPECT_EQ(SendMessage(lb, LB_GETCURSEL, 0, 0), 0);
  // Moving the focus logs LBN_KILLFOCUS for 5 and LBN_SETFOCUS for 6. The second list lacks
  // LBS_NOTIFY, so the focus codes do not depend on that style; its selection change below stays
  // silent.
  SetFocus(quiet);
  key(quiet, VK_DOWN);
  std::string s = std::to_string(LBN_SELCHANGE), f = std::to_string(LBN_SETFOCUS),
              k = std::to_string(LBN_KILLFOCUS), d = std::to_string(LBN_DBLCLK);
  // Five selection changes: three for the Down keys that moved, one for the letter and one for the
  // double click. The fourth Down adds none.
  EXPECT_EQ(notes(), (std::vector<std::string>{"5:" + f, "5:" + s, "5:" + s, "5:" + s, "5:" + s, "5:" + s,
                                               "5:" + d, "5:" + k, "6:" + f}));
}

TEST_F(Ctl, MultipleAndExtendedSelection) {
  HWND multi = make("LISTBOX", LBS_MULTIPLESEL, 5);
  for (const char *s : {"a", "b", "c", "d", "e"}) SendMessage(multi, LB_ADDSTRING, 0, (LPARAM)s);
  // LB_SETCURSEL works on single-selection lists; here the selection is set item by item with
  // LB_SETSEL.
  EXPECT_EQ(SendMessage(multi, LB_SETCURSEL, 1, 0), LB_ERR);
  SendMessage(multi, LB_SETSEL, TRUE, 1);
  SendMessage(multi, LB_SETSEL, TRUE, 3);
  EXPECT_EQ(SendMessage(multi, LB_GETSELCOUNT, 0, 0), 2);
  int items[8] = {};
  // wParam is the room in the array, the result the number of indexes written, in ascending order.
  // With room for 1, the call further down returns 1 although two items are selected.
  EXPECT_EQ(SendMessage(multi, LB_GETSELITEMS, 8, (LPARAM)items), 2);
  EXPECT_EQ(items[0], 1);
  EXPECT_EQ(items[1], 3);
  EXPECT_EQ(SendMessage(multi, LB_GETSELITEMS, 1, (LPARAM)items), 1);
  // Index -1 applies the new state to the whole list: first clearing it, then selecting the five
  // items.
  SendMessage(multi, LB_SETSEL, FALSE, -1);
  EXPECT_EQ(SendMessage(multi, LB_GETSELCOUNT, 0, 0), 0);
  SendMessage(multi, LB_SETSEL, TRUE, -1);
  EXPECT_EQ(SendMessage(multi, LB_GETSELCOUNT, 0, 0), 5);

  HWND ext = make("LISTBOX", LBS_EXTENDEDSEL, 6);
  for (const char *s : {"a", "b", "c", "d", "e"}) SendMessage(ext, LB_ADDSTRING, 0, (LPARAM)s);
  // The click positions are built from the real row height: h * n + 1 is one pixel into row n. A
  // height of 0 would put the clicks into one row, hence the assertion.
  int h = (int)SendMessage(ext, LB_GETITEMHEIGHT, 0, 0);
  ASSERT_GT(h, 0);
  // A plain click selects b alone and sets the anchor. Shift then extends from the anchor to d,
  // three items; Ctrl flips c only, leaving b and d; the last plain click drops both for a. The
  // modifiers travel in wParam, not in the key state.
  SendMessage(ext, WM_LBUTTONDOWN, 0, MAKELPARAM(2, h * 1 + 1));        // b
  SendMessage(ext, WM_LBUTTONDOWN, MK_SHIFT, MAKELPARAM(2, h * 3 + 1)); // b..d
  EXPECT_EQ(SendMessage(ext, LB_GETSELCOUNT, 0, 0), 3);
  SendMessage(ext, WM_LBUTTONDOWN, MK_CONTROL, MAKELPARAM(2, h * 2 + 1)); // toggle c
  EXPECT_EQ(SendMessage(ext, LB_GETSEL, 2, 0), 0);
  EXPECT_EQ(SendMessage(ext, LB_GETSELCOUNT, 0, 0), 2);
  SendMessage(ext, WM_LBUTTONDOWN, 0, MAKELPARAM(2, 1)); // a alone
  EXPECT_EQ(SendMessage(ext, LB_GETSELCOUNT, 0, 0), 1);
  EXPECT_EQ(SendMessage(ext, LB_GETCARETINDEX, 0, 0), 0);
}

TEST_F(Ctl, OwnerDrawnListWithoutStringsSortsByCompareItemAndMeasures) {
  // Without LBS_HASSTRINGS the lParam of LB_ADDSTRING is stored as item data and not read as a
  // text pointer, which is why plain numbers can be added.
  HWND lb = make("LISTBOX", LBS_OWNERDRAWVARIABLE | LBS_SORT, 5);
  g_compareCalls = 0;
  for (LPARAM v : {30, 10, 20}) SendMessage(lb, LB_ADDSTRING, 0, v);
  EXPECT_GT(g_compareCalls, 0);
  EXPECT_EQ(SendMessage(lb, LB_GETITEMDATA, 0, 0), 10);
  EXPECT_EQ(SendMessage(lb, LB_GETITEMDATA, 2, 0), 30);
  // lParam is a data value here as well. In the sorted order 10, 20, 30 the value 20 sits at index
  // 1.
  EXPECT_EQ(SendMessage(lb, LB_FINDSTRING, (WPARAM)-1, 20), 1);
  // The 20 comes from the parent's answer to WM_MEASUREITEM.
  EXPECT_EQ(SendMessage(lb, LB_GETITEMHEIGHT, 1, 0), 20);
  EXPECT_EQ(SendMessage(lb, LB_SETITEMHEIGHT, 1, MAKELPARAM(30, 0)), LB_OKAY);
  RECT r;
  SendMessage(lb, LB_GETITEMRECT, 2, (LPARAM)&r);
  // Item 0 is 20 high and item 1 now 30, so item 2 starts at 50 and, still 20 high, ends at 70.
  EXPECT_EQ(r.top, 50);
  EXPECT_EQ(r.bottom, 70);
  // Item heights go up to 255; 300 is refused.
  EXPECT_EQ(SendMessage(lb, LB_SETITEMHEIGHT, 1, MAKELPARAM(300, 0)), LB_ERR);
}

TEST_F(Ctl, TopIndexIsClampedToTheLastFullPage) {
  // Created with no height because the row height can only be asked of an existing list. It is
  // then resized to exactly three rows.
  HWND lb = make("LISTBOX", 0, 5, "", 100, 0);
  int h = (int)SendMessage(lb, LB_GETITEMHEIGHT, 0, 0);
  MoveWindow(lb, 0, 0, 100, h * 3, FALSE);
  for (int i = 0; i < 10; ++i) SendMessage(lb, LB_ADDSTRING, 0, (LPARAM)std::to_string(i).c_str());
  SendMessage(lb, LB_SETTOPINDEX, 9, 0);
  // With ten items and three rows the highest top index is 10 - 3 = 7, so the request for 9 is cut
  // down to it.
  EXPECT_EQ(SendMessage(lb, LB_GETTOPINDEX, 0, 0), 7);
  EXPECT_EQ(SendMessage(lb, LB_SETTOPINDEX, 10, 0), LB_ERR);
  SendMessage(lb, LB_SETCURSEL, 2, 0); // scrolls the selection into view
  // Item 2 lay above the visible rows 7 to 9, and the list scrolls up just far enough to make it
  // the top row.
  EXPECT_EQ(SendMessage(lb, LB_GETTOPINDEX, 0, 0), 2);
}

TEST_F(Ctl, DirectoryListing) {
  cvtest::TempDir tmp("cvlbdir");
  ASSERT_TRUE(tmp.ok());
  std::string d = tmp.path();
  // Empty files are enough, only names are listed. ".hidden.txt" fits the pattern *.txt but must
  // not turn up in the results.
  for (const char *f : {"b.txt", "A.TXT", "c.db", ".hidden.txt"}) fclose(fopen((d + "/" + f).c_str(), "w"));
  mkdir((d + "/sub").c_str(), 0755);
  HWND lb = make("LISTBOX", LBS_SORT, 5);
  // DDL_DIRECTORY adds directories in brackets whatever the pattern, so "sub" appears next to
  // c.db. DDL_EXCLUSIVE drops the ordinary files. The last case shows that a backslash separates
  // paths too and that patterns ignore case.
  struct Case {
    UINT attr;
    const char *spec;
    std::vector<std::string> items;
  } cases[] = {{DDL_READWRITE, "/*.txt", {"A.TXT", "b.txt"}},
               {DDL_READWRITE | DDL_DIRECTORY, "/*.db", {"[..]", "[sub]", "c.db"}},
               {DDL_DIRECTORY | DDL_EXCLUSIVE, "/*.*", {"[..]", "[sub]"}},
               {DDL_READWRITE, "\\*.TXT", {"A.TXT", "b.txt"}}};
  for (auto &c : cases) {
    SendMessage(lb, LB_RESETCONTENT, 0, 0);
    std::string spec = d + c.spec;
    // LB_DIR returns the index of the last name added, so success is any value from 0 up.
    LRESULT last = SendMessage(lb, LB_DIR, c.attr, (LPARAM)spec.c_str());
    std::vector<std::string> got;
    for (int i = 0; i < SendMessage(lb, LB_GETCOUNT, 0, 0); ++i) got.push_back(lb_text(lb, i));
    EXPECT_EQ(got, c.items) << c.spec;
    EXPECT_GE(last, 0);
  }
  EXPECT_EQ(SendMessage(lb, LB_DIR, 0, (LPARAM) "/no/such/dir/*.txt"), LB_ERR);
}

TEST_F(Ctl, SimpleComboShowsItsListAlways) {
  HWND cb = make("COMBOBOX", CBS_SIMPLE, 9);
  // The list is a child window of the combo box with a fixed id, which lets the test click into it
  // directly.
  HWND list = GetDlgItem(cb, CV_COMBO_LIST_ID);
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(GetWindowLong(list, GWL_STYLE) & WS_VISIBLE);
  SendMessage(cb, CB_ADDSTRING, 0, (LPARAM) "eins");
  // A simple combo box has nothing to drop: the request is ignored and the state stays "not
  // dropped".
  SendMessage(cb, CB_SHOWDROPDOWN, TRUE, 0);
  EXPECT_FALSE(SendMessage(cb, CB_GETDROPPEDSTATE, 0, 0));
  SendMessage(list, WM_LBUTTONDBLCLK, 0, MAKELPARAM(2, 2));
  EXPECT_EQ(text_of(cb), "eins");
  auto n = [](int code) { return "9:" + std::to_string(code); };
  // The parent sees the combo box's id 9 and CBN codes, not those of the inner list. There is no
  // CBN_DROPDOWN or CBN_CLOSEUP, since the list never opens.
  EXPECT_EQ(notes(), (std::vector<std::string>{n(CBN_SELCHANGE), n(CBN_DBLCLK)}));
}

TEST_F(Ctl, ComboBoxMirrorsTheListAndTranslatesNotifications) {
  HWND cb = make("COMBOBOX", CBS_DROPDOWN | CBS_SORT, 7);
  // Sorted without regard to case: Blau 0, gelb 1, Rot 2. The indexes below rely on this.
  for (const char *s : {"Rot", "gelb", "Blau"}) SendMessage(cb, CB_ADDSTRING, 0, (LPARAM)s);
  EXPECT_EQ(SendMessage(cb, CB_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(lb_text(cb, 0, CB_GETLBTEXT), "Blau");
  EXPECT_EQ(SendMessage(cb, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM) "ROT"), 2);
  EXPECT_EQ(SendMessage(cb, CB_FINDSTRING, (WPARAM)-1, (LPARAM) "g"), 1);
  EXPECT_EQ(SendMessage(cb, CB_SETCURSEL, 2, 0), 2);
  EXPECT_EQ(text_of(cb), "Rot");
  // Index -1 asks for the height of the selection field instead of a list item.
  EXPECT_EQ(SendMessage(cb, CB_GETITEMHEIGHT, (WPARAM)-1, 0) > 0, true);
  EXPECT_TRUE(notes().empty());

  // The drop-down: opening and closing with keys.
  EXPECT_FALSE(SendMessage(cb, CB_GETDROPPEDSTATE, 0, 0));
  SendMessage(cb, CB_SHOWDROPDOWN, TRUE, 0);
  EXPECT_TRUE(SendMessage(cb, CB_GETDROPPEDSTATE, 0, 0));
  SendMessage(cb, WM_KEYDOWN, VK_UP, 0);     // Gelb, while open
  SendMessage(cb, WM_KEYDOWN, VK_ESCAPE, 0); // cancel: back to Rot
  EXPECT_FALSE(SendMessage(cb, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(SendMessage(cb, CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(text_of(cb), "Rot");
  auto n = [](int code) { return "7:" + std::to_string(code); };
  // Escape restores the selection from before opening without a second CBN_SELCHANGE. The end of
  // the selection is reported before the list closes.
  EXPECT_EQ(notes(), (std::vector<std::string>{n(CBN_DROPDOWN), n(CBN_SELCHANGE), n(CBN_SELENDCANCEL),
                                               n(CBN_CLOSEUP)}));
  notes().clear();
  // Extended interface: Down opens, F4 does nothing.
  SendMessage(cb, CB_SETEXTENDEDUI, TRUE, 0);
  EXPECT_TRUE(SendMessage(cb, CB_GETEXTENDEDUI, 0, 0));
  SendMessage(cb, WM_KEYDOWN, VK_F4, 0);
  EXPECT_FALSE(SendMessage(cb, CB_GETDROPPEDSTATE, 0, 0));
  SendMessage(cb, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_TRUE(SendMessage(cb, CB_GETDROPPEDSTATE, 0, 0));
  // Home moves the selection to Blau at 0 and Return accepts it, so CBN_SELENDOK takes the place
  // of CBN_SELENDCANCEL.
  SendMessage(cb, WM_KEYDOWN, VK_HOME, 0);
  SendMessage(cb, WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_EQ(text_of(cb), "Blau");
  EXPECT_EQ(notes(),
            (std::vector<std::string>{n(CBN_DROPDOWN), n(CBN_SELCHANGE), n(CBN_SELENDOK), n(CBN_CLOSEUP)}));
  notes().clear();
  // Typing into the edit field.
  HWND edit = GetDlgItem(cb, CV_COMBO_EDIT_ID);
  ASSERT_NE(edit, nullptr);
  char cls[16];
  GetClassName(edit, cls, sizeof cls);
  EXPECT_EQ(lstrcmpi(cls, "edit"), 0);
  SendMessage(cb, CB_LIMITTEXT, 4, 0);
  // Selects the whole text, so the first typed letter replaces "Blau". With the limit of 4, "Viol"
  // fits and the last three letters are refused.
  SendMessage(cb, CB_SETEDITSEL, 0, MAKELPARAM(0, 0xFFFF));
  chars(edit, "Violett");
  EXPECT_EQ(text_of(cb), "Viol");
  EXPECT_EQ(SendMessage(cb, CB_GETEDITSEL, 0, 0), MAKELONG(4, 4));
  // Only the first pair is checked, because further letters add further entries.
  EXPECT_EQ(notes()[0], n(CBN_EDITUPDATE));
  EXPECT_EQ(notes()[1], n(CBN_EDITCHANGE));
  // Keys in the edit field that belong to the combo box, and a click in the
  // open list.
  SendMessage(cb, CB_SETEXTENDEDUI, FALSE, 0);
  notes().clear();
  SendMessage(edit, WM_KEYDOWN, VK_F4, 0);
  EXPECT_TRUE(SendMessage(cb, CB_GETDROPPEDSTATE, 0, 0));
  // While the list is open the edit field claims all keys, so that a dialog leaves Return and
  // Escape to the combo box. Once it is closed the claim has to go, or the dialog's default button
  // would no longer get Return.
  EXPECT_TRUE(SendMessage(edit, WM_GETDLGCODE, VK_RETURN, 0) & DLGC_WANTALLKEYS);
  SendMessage(edit, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_FALSE(SendMessage(cb, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_FALSE(SendMessage(edit, WM_GETDLGCODE, VK_RETURN, 0) & DLGC_WANTALLKEYS);
  // Alt+Down arrives as WM_SYSKEYDOWN and opens the list without the extended interface too.
  SendMessage(edit, WM_SYSKEYDOWN, VK_DOWN, 0);
  HWND list = GetDlgItem(cb, CV_COMBO_LIST_ID);
  // The row height is needed to hit the second row: y = ih + 1 is its second pixel line and
  // selects gelb.
  int ih = (int)SendMessage(list, LB_GETITEMHEIGHT, 0, 0);
  SendMessage(list, WM_LBUTTONDOWN, 0, MAKELPARAM(2, ih + 1));
  SendMessage(list, WM_LBUTTONUP, 0, MAKELPARAM(2, ih + 1));
  EXPECT_FALSE(SendMessage(cb, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(text_of(cb), "gelb");
  // The first three entries belong to F4 and Escape, with no CBN_SELCHANGE because nothing was
  // moved. The other four are Alt+Down and the click in the list.
  EXPECT_EQ(notes(),
            (std::vector<std::string>{n(CBN_DROPDOWN), n(CBN_SELENDCANCEL), n(CBN_CLOSEUP), n(CBN_DROPDOWN),
                                      n(CBN_SELCHANGE), n(CBN_SELENDOK), n(CBN_CLOSEUP)}));
  SendMessage(cb, CB_RESETCONTENT, 0, 0);
  EXPECT_EQ(SendMessage(cb, CB_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(text_of(cb), "");
}

TEST_F(Ctl, DropDownListShowsOnlyItems) {
  HWND cb = make("COMBOBOX", CBS_DROPDOWNLIST, 8);
  EXPECT_EQ(GetDlgItem(cb, CV_COMBO_EDIT_ID), nullptr);
  for (const char *s : {"A", "B"}) SendMessage(cb, CB_ADDSTRING, 0, (LPARAM)s);
  // There is no edit field whose length could be limited, so the call fails.
  EXPECT_EQ(SendMessage(cb, CB_LIMITTEXT, 5, 0), CB_ERR);
  // The text can only be that of an item, so setting "B" selects item 1.
  EXPECT_EQ(SetWindowText(cb, "B"), TRUE);
  EXPECT_EQ(SendMessage(cb, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(SendMessage(cb, CB_SELECTSTRING, (WPARAM)-1, (LPARAM) "a"), 0);
  EXPECT_EQ(text_of(cb), "A");
  // A search without a match leaves selection and text as they were.
  EXPECT_EQ(SendMessage(cb, CB_SELECTSTRING, (WPARAM)-1, (LPARAM) "x"), CB_ERR);
  EXPECT_EQ(text_of(cb), "A");
  SendMessage(cb, WM_KEYDOWN, VK_DOWN, 0); // closed list: Down moves the selection
  EXPECT_EQ(text_of(cb), "B");
  // The calls above changed the selection silently; just the key press notifies.
  EXPECT_EQ(notes(), (std::vector<std::string>{"8:" + std::to_string(CBN_SELCHANGE)}));
}

TEST_F(Ctl, EditKeyboardEditing) {
  HWND e = make("EDIT", ES_AUTOHSCROLL, 9);
  SetFocus(e);
  chars(e, "Hallo Welt");
  EXPECT_EQ(text_of(e), "Hallo Welt");
  EXPECT_EQ(sel(e), std::make_pair(10, 10));
  key(e, VK_HOME);
  // Home put the caret at 0, so Delete takes the "H" and the typed "h" replaces it.
  key(e, VK_DELETE);
  chars(e, "h");
  EXPECT_EQ(text_of(e), "hallo Welt");
  key(e, VK_END);
  // Backspace acts on the character message. VK_BACK is also the character code 8, so it can be
  // sent as WM_CHAR.
  SendMessage(e, WM_CHAR, VK_BACK, 0);
  SendMessage(e, WM_CHAR, VK_BACK, 0);
  EXPECT_EQ(text_of(e), "hallo We");
  // Shift+Left selects, typing replaces the selection.
  CvTestSetKeyState(VK_SHIFT, TRUE, FALSE);
  key(e, VK_LEFT);
  key(e, VK_LEFT);
  // Shift has to be released before the next keys; the state set for the test stays until it is
  // reset.
  CvTestResetKeyState();
  // "hallo We" has 8 characters. Two steps left from 8 extend the selection back to 6 while its
  // end stays.
  EXPECT_EQ(sel(e), std::make_pair(6, 8));
  chars(e, "Du");
  EXPECT_EQ(text_of(e), "hallo Du");
  // Ctrl+Left goes by words; Left with a selection collapses it.
  CvTestSetKeyState(VK_CONTROL, TRUE, FALSE);
  key(e, VK_LEFT);
  CvTestResetKeyState();
  // From the end at 8 the caret goes to the start of "Du", which is 6.
  EXPECT_EQ(sel(e), std::make_pair(6, 6));
  // This form of EM_SETSEL takes both positions in lParam, start in the low word and end in the
  // high word.
  SendMessage(e, EM_SETSEL, 0, MAKELPARAM(1, 4));
  key(e, VK_LEFT);
  EXPECT_EQ(sel(e), std::make_pair(1, 1));
  // Backspace at the start and Delete at the end change nothing.
  key(e, VK_HOME);
  // Emptied so that the check below covers only the two keys that have nothing to delete.
  notes().clear();
  SendMessage(e, WM_CHAR, VK_BACK, 0);
  key(e, VK_END);
  key(e, VK_DELETE);
  EXPECT_TRUE(notes().empty());
  EXPECT_EQ(text_of(e), "hallo Du");
  // Undo takes back the last change, a second undo redoes it.
  EXPECT_TRUE(SendMessage(e, EM_CANUNDO, 0, 0));
  // The caret moves and the two keys without effect since that change must not have used up the
  // undo step.
  SendMessage(e, WM_UNDO, 0, 0); // the typed "Du" over the selected "We"
  EXPECT_EQ(text_of(e), "hallo We");
  SendMessage(e, EM_UNDO, 0, 0);
  EXPECT_EQ(text_of(e), "hallo Du");
}

TEST_F(Ctl, EditLimitModifyReplaceAndNotifications) {
  HWND e = make("EDIT", 0, 9);
  SendMessage(e, EM_LIMITTEXT, 5, 0);
  EXPECT_FALSE(SendMessage(e, EM_GETMODIFY, 0, 0));
  chars(e, "abc");
  EXPECT_TRUE(SendMessage(e, EM_GETMODIFY, 0, 0));
  notes().clear();
  // "abc" leaves room for two of the five characters, so "de" goes in and the rest is dropped. The
  // change is reported first, then EN_MAXTEXT for the part that was cut.
  SendMessage(e, EM_REPLACESEL, 0, (LPARAM) "defgh"); // only two fit
  EXPECT_EQ(text_of(e), "abcde");
  auto n = [](int code) { return "9:" + std::to_string(code); };
  EXPECT_EQ(notes(), (std::vector<std::string>{n(EN_UPDATE), n(EN_CHANGE), n(EN_MAXTEXT)}));
  notes().clear();
  chars(e, "x"); // full: nothing changes
  EXPECT_EQ(notes(), (std::vector<std::string>{n(EN_MAXTEXT)}));
  EXPECT_EQ(text_of(e), "abcde");
  // WM_SETTEXT ignores the limit and clears the modified flag.
  SetWindowText(e, "langer Text");
  EXPECT_EQ(text_of(e), "langer Text");
  EXPECT_FALSE(SendMessage(e, EM_GETMODIFY, 0, 0));
  EXPECT_FALSE(SendMessage(e, EM_CANUNDO, 0, 0));
  SendMessage(e, EM_SETMODIFY, TRUE, 0);
  EXPECT_TRUE(SendMessage(e, EM_GETMODIFY, 0, 0));
  // Selection positions are clamped; -1 start removes the selection.
  SendMessage(e, EM_SETSEL, 0, MAKELPARAM(2, 500));
  // "langer Text" has 11 characters, so the end 500 becomes 11.
  EXPECT_EQ(sel(e), std::make_pair(2, 11));
  SendMessage(e, EM_SETSEL, 0, MAKELPARAM(0xFFFF, 0));
  // 0xFFFF is -1 as a 16-bit start. The selection goes away and the caret remains at its end, 11.
  EXPECT_EQ(sel(e), std::make_pair(11, 11));
  // A single-line field keeps only the first line of inserted text.
  SetWindowText(e, "");
  // 0 lifts the limit of 5 set above. With the limit still there, a cut at "eins" could not be
  // told as clearly from a cut at the line end.
  SendMessage(e, EM_LIMITTEXT, 0, 0);
  SendMessage(e, EM_REPLACESEL, 0, (LPARAM) "eins\r\nzwei");
  EXPECT_EQ(text_of(e), "eins");
}

TEST_F(Ctl, EditStylesCaseReadOnlyPassword) {
  // \xDF has no capital in this code page and stays as it is. The literals are split because a
  // following "e" or "E" would be read as part of the hexadecimal escape.
  struct Case {
    DWORD style;
    const char *typed;
    const char *result;
  } cases[] = {{ES_UPPERCASE,
                "gr\xFC\xDF"
                "e",
                "GR\xDC\xDF"
                "E"},
               {ES_LOWERCASE, "\xC4Rger", "\xE4rger"},
               {ES_READONLY, "abc", "fest"},
               {ES_PASSWORD, "geheim", "festgeheim"}};
  // The ids run from 20 to 23 in table order, so the password field is found under 23 further
  // down.
  int id = 20;
  for (auto &c : cases) {
    HWND e = make("EDIT", c.style, id++, (c.style & (ES_READONLY | ES_PASSWORD)) ? "fest" : "");
    SendMessage(e, EM_SETSEL, 0, MAKELPARAM(0xFFFF, 0));
    // 100 lies beyond the text and is clamped to its end, so typing appends: "fest" becomes
    // "festgeheim" in the password field.
    SendMessage(e, EM_SETSEL, 0, MAKELPARAM(100, 100));
    chars(e, c.typed);
    EXPECT_EQ(text_of(e), c.result) << c.style;
  }
  // The read-only field is the one case that refuses typing. SetUp emptied the log, so the beep
  // must come from this test.
  EXPECT_NE(std::find(CvUiLog().begin(), CvUiLog().end(), "MessageBeep 0"), CvUiLog().end());
  HWND pw = GetDlgItem(parent, 23);
  EXPECT_EQ(SendMessage(pw, EM_GETPASSWORDCHAR, 0, 0), '*');
  // A password is never copied.
  OpenClipboard(parent);
  // The clipboard is emptied first; text left there by an earlier copy would make the check at the
  // end fail.
  EmptyClipboard();
  CloseClipboard();
  SendMessage(pw, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
  SendMessage(pw, WM_COPY, 0, 0);
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
}

TEST_F(Ctl, EditClipboardCutCopyPaste) {
  HWND a = make("EDIT", 0, 30, "Kopier mich");
  HWND b = make("EDIT", 0, 31, "<>");
  SendMessage(a, EM_SETSEL, 0, MAKELPARAM(0, 6));
  SendMessage(a, WM_CUT, 0, 0);
  EXPECT_EQ(text_of(a), " mich");
  // Places the caret between "<" and ">", where the cut "Kopier" is inserted.
  SendMessage(b, EM_SETSEL, 0, MAKELPARAM(1, 1));
  SendMessage(b, WM_PASTE, 0, 0);
  EXPECT_EQ(text_of(b), "<Kopier>");
  // Shift+Insert pastes, Ctrl+Insert copies, Shift+Delete cuts.
  SendMessage(b, EM_SETSEL, 0, MAKELPARAM(0, 1));
  CvTestSetKeyState(VK_CONTROL, TRUE, FALSE);
  // Copies the "<" selected in b and thereby replaces "Kopier" on the clipboard. The next paste
  // has to bring "<".
  key(b, VK_INSERT);
  CvTestResetKeyState();
  SendMessage(a, EM_SETSEL, 0, MAKELPARAM(0, 0));
  CvTestSetKeyState(VK_SHIFT, TRUE, FALSE);
  key(a, VK_INSERT);
  EXPECT_EQ(text_of(a), "< mich");
  // Positions 1 to 6 are " mich". Shift is still down from the paste, so Delete cuts the
  // selection.
  SendMessage(a, EM_SETSEL, 0, MAKELPARAM(1, 6));
  key(a, VK_DELETE);
  CvTestResetKeyState();
  EXPECT_EQ(text_of(a), "<");
  SendMessage(a, EM_SETSEL, 0, MAKELPARAM(0, 1));
  SendMessage(a, WM_CLEAR, 0, 0);
  EXPECT_EQ(text_of(a), "");
}

TEST_F(Ctl, MultiLineEditLines) {
  HWND e = make("EDIT", ES_MULTILINE | ES_WANTRETURN, 40);
  SetFocus(e);
  chars(e, "eins\rzwei\rdrei");
  // Return is stored as the two characters \r\n. The line starts are therefore 0, 4 + 2 = 6 and 6
  // + 4 + 2 = 12.
  EXPECT_EQ(text_of(e), "eins\r\nzwei\r\ndrei");
  EXPECT_EQ(SendMessage(e, EM_GETLINECOUNT, 0, 0), 3);
  struct Case {
    int line;
    int index;
  } idx[] = {{0, 0}, {1, 6}, {2, 12}, {3, -1}};
  for (auto &c : idx) EXPECT_EQ(SendMessage(e, EM_LINEINDEX, c.line, 0), c.index) << c.line;
  EXPECT_EQ(SendMessage(e, EM_LINEINDEX, (WPARAM)-1, 0), 12); // the caret's line
  // Character 7 is the "w" of the second line. EM_LINELENGTH takes a character index as well, not
  // a line number, and does not count the line break.
  EXPECT_EQ(SendMessage(e, EM_LINEFROMCHAR, 7, 0), 1);
  EXPECT_EQ(SendMessage(e, EM_LINELENGTH, 7, 0), 4);
  // EM_GETLINE expects the room for characters in the first word of the buffer and writes no
  // terminating null, so the text is built from the buffer with its length.
  char buf[16] = {};
  *(WORD *)buf = 3;
  EXPECT_EQ(SendMessage(e, EM_GETLINE, 1, (LPARAM)buf), 3);
  EXPECT_EQ(std::string(buf, 3), "zwe");
  // Up keeps the column; Backspace at a line start joins the lines.
  key(e, VK_UP);
  // The caret was at 16, column 4 of the line starting at 12. One line up, column 4 is 6 + 4 = 10.
  EXPECT_EQ(sel(e), std::make_pair(10, 10));
  key(e, VK_HOME);
  // One Backspace removes \r and \n together; a lone half of the pair would spoil the line count.
  SendMessage(e, WM_CHAR, VK_BACK, 0);
  EXPECT_EQ(text_of(e), "einszwei\r\ndrei");
  key(e, VK_DOWN);
  key(e, VK_END);
  // After the join the last line starts at 8 + 2 = 10, and its four characters end at 14.
  EXPECT_EQ(sel(e), std::make_pair(14, 14));
  EXPECT_TRUE(SendMessage(e, WM_GETDLGCODE, 0, 0) & DLGC_WANTCHARS);
}

TEST_F(Ctl, ButtonsCheckStatesAndClicks) {
  HWND chk = make("BUTTON", BS_AUTOCHECKBOX, 50, "Check");
  HWND tri = make("BUTTON", BS_AUTO3STATE, 51, "Drei");
  HWND plain = make("BUTTON", BS_CHECKBOX, 52, "Plain");
  HWND push = make("BUTTON", BS_PUSHBUTTON, 53, "OK");
  // Press and release both lie inside the button, which is what makes a click.
  auto click = [](HWND b) {
    SendMessage(b, WM_LBUTTONDOWN, 0, MAKELPARAM(2, 2));
    SendMessage(b, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  };
  click(chk);
  EXPECT_EQ(SendMessage(chk, BM_GETCHECK, 0, 0), 1);
  click(chk);
  EXPECT_EQ(SendMessage(chk, BM_GETCHECK, 0, 0), 0);
  std::vector<LRESULT> steps;
  for (int k = 0; k < 3; ++k) {
    click(tri);
    steps.push_back(SendMessage(tri, BM_GETCHECK, 0, 0));
  }
  // The states go round unchecked, checked, grayed: three clicks give 1, 2 and back to 0.
  EXPECT_EQ(steps, (std::vector<LRESULT>{1, 2, 0}));
  click(plain); // a plain box only notifies
  EXPECT_EQ(SendMessage(plain, BM_GETCHECK, 0, 0), 0);
  SendMessage(plain, BM_SETCHECK, 2, 0); // not 3-state: 2 is checked
  EXPECT_EQ(SendMessage(plain, BM_GETCHECK, 0, 0), 1);
  // A push button has no check state, so the message leaves it at 0.
  SendMessage(push, BM_SETCHECK, 1, 0);
  EXPECT_EQ(SendMessage(push, BM_GETCHECK, 0, 0), 0);
  // BM_SETSTATE changes only the pressed look. It sends no notification, as the single entry for
  // id 53 below shows.
  SendMessage(push, BM_SETSTATE, TRUE, 0);
  EXPECT_TRUE(SendMessage(push, BM_GETSTATE, 0, 0) & BST_PUSHED);
  SendMessage(push, BM_SETSTATE, FALSE, 0);
  // Releasing outside the button is no click.
  SendMessage(push, WM_LBUTTONDOWN, 0, MAKELPARAM(2, 2));
  SendMessage(push, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(500, 500));
  SendMessage(push, WM_LBUTTONUP, 0, MAKELPARAM(500, 500));
  // Space pressed and released clicks; disabled buttons do nothing.
  SetFocus(push);
  SendMessage(push, WM_KEYDOWN, VK_SPACE, 0);
  SendMessage(push, WM_KEYUP, VK_SPACE, 0);
  EnableWindow(chk, FALSE);
  click(chk);
  auto c = [](int id) { return std::to_string(id) + ":" + std::to_string(BN_CLICKED); };
  // Two clicks on the check box, three on the 3-state box, one on the plain box, and for the push
  // button only the space bar. The release outside and the click on the disabled box add nothing.
  EXPECT_EQ(notes(), (std::vector<std::string>{c(50), c(50), c(51), c(51), c(51), c(52), c(53)}));
}

TEST_F(Ctl, AutoRadioButtonsClearTheirGroupOnly) {
  // A group runs from a button with WS_GROUP up to the next one with that style, in order of
  // creation. r1 and r2 form one group and r3 starts another, so the creation order matters.
  HWND r1 = make("BUTTON", BS_AUTORADIOBUTTON | WS_GROUP, 60, "1");
  HWND r2 = make("BUTTON", BS_AUTORADIOBUTTON, 61, "2");
  HWND r3 = make("BUTTON", BS_AUTORADIOBUTTON | WS_GROUP, 62, "3"); // next group
  SendMessage(r1, BM_SETCHECK, 1, 0);
  SendMessage(r3, BM_SETCHECK, 1, 0);
  SendMessage(r2, WM_LBUTTONDOWN, 0, MAKELPARAM(1, 1));
  SendMessage(r2, WM_LBUTTONUP, 0, MAKELPARAM(1, 1));
  EXPECT_EQ(SendMessage(r1, BM_GETCHECK, 0, 0), 0);
  EXPECT_EQ(SendMessage(r2, BM_GETCHECK, 0, 0), 1);
  EXPECT_EQ(SendMessage(r3, BM_GETCHECK, 0, 0), 1);
}

TEST_F(Ctl, ScrollBarControlAndWindowBars) {
  HWND sb = make("SCROLLBAR", SBS_HORZ, 70, "", 100, 16);
  // Starts at -1 so that the 0 read back proves the values were written. A scroll bar control
  // begins with the range 0..0, unlike the bars of a window.
  int lo = -1, hi = -1;
  GetScrollRange(sb, SB_CTL, &lo, &hi);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 0);
  SetScrollRange(sb, SB_CTL, 0, 10, FALSE);
  // SetScrollPos returns the position from before and clamps the new one to the range 0..10: 20
  // becomes 10 and -3 becomes 0.
  struct Case {
    int set;
    int previous;
    int now;
  } cases[] = {{5, 0, 5}, {20, 5, 10}, {-3, 10, 0}};
  for (auto &c : cases) {
    EXPECT_EQ(SetScrollPos(sb, SB_CTL, c.set, TRUE), c.previous);
    EXPECT_EQ(GetScrollPos(sb, SB_CTL), c.now);
  }
  SetScrollPos(sb, SB_CTL, 5, FALSE);
  // Arrows, shaft and thumb; every action ends with SB_ENDSCROLL.
  SendMessage(sb, WM_LBUTTONDOWN, 0, MAKELPARAM(2, 8));
  SendMessage(sb, WM_LBUTTONUP, 0, MAKELPARAM(2, 8));
  SendMessage(sb, WM_LBUTTONDOWN, 0, MAKELPARAM(97, 8));
  SendMessage(sb, WM_LBUTTONUP, 0, MAKELPARAM(97, 8));
  SendMessage(sb, WM_LBUTTONDOWN, 0, MAKELPARAM(20, 8));
  SendMessage(sb, WM_LBUTTONUP, 0, MAKELPARAM(20, 8));
  SendMessage(sb, WM_LBUTTONDOWN, 0, MAKELPARAM(50, 8)); // the thumb at 5 of 0..10
  // Dragging the thumb from its middle to x = 83 reaches the upper end of the range, so tracking
  // reports 10.
  SendMessage(sb, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(83, 8));
  SendMessage(sb, WM_LBUTTONUP, 0, MAKELPARAM(83, 8));
  SendMessage(sb, WM_KEYDOWN, VK_HOME, 0);
  SendMessage(sb, WM_KEYUP, VK_HOME, 0);
  // The control reports but does not move itself; that is up to the parent, which here only logs.
  // So the position is 5 again after the drag, and Home gives "6@5", SB_TOP with the unchanged
  // position.
  EXPECT_EQ(scrolls(), (std::vector<std::string>{"0@5", "8@5", "1@5", "8@5", "2@5", "8@5", "5@10", "4@10",
                                                 "8@5", "6@5", "8@5"}));
  // Window bars start at 0..100; an empty range hides the bar.
  HWND w = make("STATIC", WS_VSCROLL, 71);
  GetScrollRange(w, SB_VERT, &lo, &hi);
  EXPECT_EQ(hi, 100);
  SetScrollRange(w, SB_VERT, 0, 0, TRUE);
  EXPECT_FALSE(GetWindowLong(w, GWL_STYLE) & WS_VSCROLL);
  SetScrollRange(w, SB_VERT, 0, 50, TRUE);
  EXPECT_TRUE(GetWindowLong(w, GWL_STYLE) & WS_VSCROLL);
  // The position before is returned, 0, and 80 is clamped to the new end of the range, 50.
  EXPECT_EQ(SetScrollPos(w, SB_VERT, 80, TRUE), 0);
  EXPECT_EQ(GetScrollPos(w, SB_VERT), 50);
  ShowScrollBar(w, SB_BOTH, FALSE);
  EXPECT_FALSE(GetWindowLong(w, GWL_STYLE) & (WS_VSCROLL | WS_HSCROLL));
  // The result tells whether the arrows changed state. The same call again changes nothing and
  // returns FALSE.
  EXPECT_TRUE(EnableScrollBar(sb, SB_CTL, ESB_DISABLE_LTUP));
  EXPECT_FALSE(EnableScrollBar(sb, SB_CTL, ESB_DISABLE_LTUP));
  scrolls().clear();
  SendMessage(sb, WM_LBUTTONDOWN, 0, MAKELPARAM(2, 8)); // disabled arrow
  SendMessage(sb, WM_LBUTTONUP, 0, MAKELPARAM(2, 8));
  // A disabled arrow sends nothing, not even the closing SB_ENDSCROLL.
  EXPECT_TRUE(scrolls().empty());
  EXPECT_EQ(GetScrollPos(nullptr, SB_CTL), 0);
}

TEST_F(Ctl, ThermometerTakesItsTextAsPercentage) {
  // The two classes used below have to be registered before controls of them can be created.
  CvRegisterHostClasses(GetModuleHandle(nullptr));
  HWND t = make("CRSRVThermoClass", 0, 80, "0", 100, 16);
  ASSERT_NE(t, nullptr);
  HWND b = make("RunBtnII", BS_DEFPUSHBUTTON, 2, "Abbruch");
  ASSERT_NE(b, nullptr);
  // The button class reports its default state like a standard button, which dialogs rely on to
  // find the default button.
  EXPECT_EQ(SendMessage(b, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_DEFPUSHBUTTON);
  SetDlgItemInt(parent, 80, (UINT)-7, TRUE);
  // The number makes the round trip as window text, sign included, so a negative value is kept as
  // well.
  EXPECT_EQ(GetDlgItemInt(parent, 80, nullptr, TRUE), (UINT)-7);
  SetDlgItemInt(parent, 80, 100, TRUE);
  EXPECT_EQ(text_of(t), "100");
  HWND chk = make("RunBtnII", BS_AUTOCHECKBOX, 81, "x");
  // The low four bits of the style hold the button type. This class turns a check box into a push
  // button.
  EXPECT_EQ(GetWindowLong(chk, GWL_STYLE) & 0x0F, BS_PUSHBUTTON);
}

} // namespace

namespace {

// Summed character widths in the edit's font, as the field lays text out.
int shown_width(HWND e, const std::string &s) {
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT f = (HFONT)SendMessage(e, WM_GETFONT, 0, 0);
  // A null answer to WM_GETFONT means the system font. The old object is selected back before the
  // DC is deleted, because a DC should not go away with a foreign font still in it.
  HGDIOBJ old = SelectObject(dc, f ? f : GetStockObject(SYSTEM_FONT));
  int w = 0;
  // Measured byte by byte, since the width of a whole string may differ from the sum of its
  // characters.
  for (char c : s) {
    SIZE sz{};
    GetTextExtentPoint(dc, &c, 1, &sz);
    w += sz.cx;
  }
  SelectObject(dc, old);
  DeleteDC(dc);
  return w;
}

// Reads the rows as the control counts them, so a wrapped line yields several entries. Rows longer
// than 255 characters would be cut.
std::vector<std::string> edit_lines_of(HWND e) {
  std::vector<std::string> out;
  int n = (int)SendMessage(e, EM_GETLINECOUNT, 0, 0);
  for (int i = 0; i < n; ++i) {
    char buf[256] = {};
    *(WORD *)buf = sizeof buf - 1;
    LRESULT len = SendMessage(e, EM_GETLINE, i, (LPARAM)buf);
    out.emplace_back(buf, (size_t)len);
  }
  return out;
}

TEST_F(Ctl, MultiLineEditWrapsAtWordsWithoutAutoHScroll) {
  const std::string text = "Der schnelle braune Fuchs springt \xFC"
                           "ber den faulen Hund und "
                           "Donaudampfschifffahrtsgesellschaftskapit\xE4n";
  struct Case {
    DWORD style;
    bool wrapped;
  } cases[] = {{ES_MULTILINE, true}, {ES_MULTILINE | ES_AUTOHSCROLL, false}};
  for (const Case &c : cases) {
    HWND e = make("EDIT", c.style | WS_BORDER, 41, text.c_str(), 120, 120);
    RECT rc;
    GetClientRect(e, &rc);
    // The width available to a row's text, 4 pixels less than the client area.
    int room = rc.right - 4;
    std::vector<std::string> lines = edit_lines_of(e);
    // The second row shows text only when the line wraps.
    CvTestPumpUntilIdle(1000);
    // The row height comes from the edit's own font; it tells where the second row lies on the
    // screen.
    int lh = 0;
    {
      HDC dc = CreateCompatibleDC(nullptr);
      HFONT f = (HFONT)SendMessage(e, WM_GETFONT, 0, 0);
      HGDIOBJ old = SelectObject(dc, f ? f : GetStockObject(SYSTEM_FONT));
      TEXTMETRIC tm{};
      GetTextMetrics(dc, &tm);
      lh = tm.tmHeight;
      SelectObject(dc, old);
      DeleteDC(dc);
    }
    HDC edc = GetDC(e);
    int ink = 0;
    // Counts pixels in the text colour across the second row. Wrapped text must leave some there,
    // a single long line none.
    for (int y = 1 + lh; y < 1 + 2 * lh; ++y)
      for (int x = 0; x < rc.right; ++x) ink += GetPixel(edc, x, y) == GetSysColor(COLOR_WINDOWTEXT);
    ReleaseDC(e, edc);
    EXPECT_EQ(ink > 0, c.wrapped) << ink;
    if (!c.wrapped) {
      EXPECT_EQ(lines, std::vector<std::string>{text});
      DestroyWindow(e);
      continue;
    }
    ASSERT_GT(lines.size(), 2u);
    std::string joined;
    for (size_t i = 0; i < lines.size(); ++i) {
      joined += lines[i];
      // Blanks at the end of a row may hang over the edge and are not measured. For a row of
      // blanks only, find_last_not_of gives npos, and npos + 1 is 0, an empty string.
      std::string trimmed = lines[i].substr(0, lines[i].find_last_not_of(' ') + 1);
      EXPECT_LE(shown_width(e, trimmed), room) << "line " << i << " \"" << lines[i] << "\"";
      // A line that ends in a blank was broken at a word; the long word
      // alone is broken inside.
      if (i + 1 < lines.size() && lines[i].back() != ' ') {
        EXPECT_EQ(lines[i].find(' '), std::string::npos) << lines[i];
      }
    }
    EXPECT_EQ(joined, text) << "wrapping adds and loses nothing";
    // Soft breaks put no characters into the text, so the second row starts right at the length of
    // the first, without the 2 that a real line break adds.
    EXPECT_EQ(SendMessage(e, EM_LINEINDEX, 1, 0), (LRESULT)lines[0].size());
    // Down goes to the wrapped line below, End to its end.
    SetFocus(e);
    SendMessage(e, EM_SETSEL, 0, MAKELPARAM(2, 2));
    key(e, VK_DOWN);
    // Column 2 is kept, counted from the start of the second row.
    EXPECT_EQ(sel(e).first, (int)lines[0].size() + 2);
    key(e, VK_END);
    EXPECT_EQ(sel(e).first, (int)(lines[0].size() + lines[1].size()));
    DestroyWindow(e);
  }
}

TEST_F(Ctl, SingleLineEditShowsThePartAtTheCaret) {
  // Only 60 pixels wide, so the 36 characters typed below cannot be shown at once.
  HWND e = make("EDIT", WS_BORDER | ES_AUTOHSCROLL, 42, "", 60, 20);
  SetFocus(e);
  chars(e, "abcdefghijklmnopqrstuvwxyz0123456789");
  // A click at the left edge lands on the first shown character.
  SendMessage(e, WM_LBUTTONDOWN, 0, MAKELPARAM(2, 5));
  SendMessage(e, WM_LBUTTONUP, 0, MAKELPARAM(2, 5));
  int first = sel(e).first;
  EXPECT_GT(first, 20) << "the end of the text is in view";
  RECT rc;
  GetClientRect(e, &rc);
  // What follows the first shown character has to fit the field. The 12 pixels of slack allow for
  // the caret's room and a partly shown character.
  EXPECT_LE(shown_width(e, std::string("abcdefghijklmnopqrstuvwxyz0123456789").substr(first)),
            rc.right - 4 + 12);
  key(e, VK_HOME);
  SendMessage(e, WM_LBUTTONDOWN, 0, MAKELPARAM(2, 5));
  SendMessage(e, WM_LBUTTONUP, 0, MAKELPARAM(2, 5));
  EXPECT_EQ(sel(e).first, 0) << "Home brings the start back";
}

} // namespace

namespace {

TEST_F(Ctl, MultiLineEditScrollsToTheCaretLine) {
  // Just 40 pixels high, so the eight lines typed below do not fit and the field has to scroll.
  HWND e = make("EDIT", ES_MULTILINE | ES_WANTRETURN | ES_AUTOHSCROLL, 43, "", 150, 40);
  SetFocus(e);
  chars(e, "1\r2\r3\r4\r5\r6\r7\r8");
  int first = (int)SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0);
  EXPECT_GT(first, 4) << "typing at the end keeps the last line in view";
  CvTestSetKeyState(VK_CONTROL, TRUE, FALSE);
  key(e, VK_HOME);
  CvTestResetKeyState();
  EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  key(e, VK_DOWN);
  EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 0) << "a line in view does not scroll";
}

} // namespace

namespace {

TEST_F(Ctl, ListBoxKeepsItsScrollBarWithItsItems) {
  HWND lb = make("LISTBOX", WS_VSCROLL | WS_BORDER, 44, "", 150, 100);
  // Reads the style anew on each call, because the list switches the bar on and off as its
  // contents change.
  auto has_bar = [&] { return (GetWindowLong(lb, GWL_STYLE) & WS_VSCROLL) != 0; };
  for (int i = 0; i < 3; ++i) SendMessage(lb, LB_ADDSTRING, 0, (LPARAM) "kurz");
  EXPECT_FALSE(has_bar()) << "every item fits";
  for (int i = 0; i < 27; ++i) SendMessage(lb, LB_ADDSTRING, 0, (LPARAM) "mehr");
  ASSERT_TRUE(has_bar());
  // The border takes one pixel at the top and one at the bottom; the division drops a partly
  // visible row.
  int rows = (int)(100 - 2) / (int)SendMessage(lb, LB_GETITEMHEIGHT, 0, 0);
  int lo = -1, hi = -1;
  GetScrollRange(lb, SB_VERT, &lo, &hi);
  EXPECT_EQ(lo, 0);
  // The range counts top indexes, not items: with 30 items the last full page starts at 30 - rows.
  EXPECT_EQ(hi, 30 - rows);
  // The steps build on each other. From 1 a page down leads to rows, so a page is rows - 1 and one
  // line stays in view. At the bottom a further line down changes nothing.
  struct Step {
    UINT code;
    int pos;
    int top;
  } steps[] = {
      {SB_LINEDOWN, 0, 1},       {SB_PAGEDOWN, 0, rows},      {SB_LINEUP, 0, rows - 1}, {SB_THUMBTRACK, 5, 5},
      {SB_BOTTOM, 0, 30 - rows}, {SB_LINEDOWN, 0, 30 - rows}, {SB_TOP, 0, 0},
  };
  for (const Step &s : steps) {
    SendMessage(lb, WM_VSCROLL, s.code, MAKELPARAM(s.pos, 0));
    EXPECT_EQ(SendMessage(lb, LB_GETTOPINDEX, 0, 0), s.top) << s.code;
    EXPECT_EQ(GetScrollPos(lb, SB_VERT), s.top) << s.code;
  }
  // A click on the bar's down arrow scrolls the list.
  RECT wr;
  GetWindowRect(lb, &wr);
  // Non-client mouse messages carry screen coordinates, hence the window rectangle. Five pixels in
  // from the lower right corner is the down arrow.
  SendMessage(lb, WM_NCLBUTTONDOWN, HTVSCROLL, MAKELPARAM(wr.right - 5, wr.bottom - 5));
  SendMessage(lb, WM_LBUTTONUP, 0, 0);
  // The steps above ended at the top, so one press moves the list from 0 to 1.
  EXPECT_EQ(SendMessage(lb, LB_GETTOPINDEX, 0, 0), 1);
  SendMessage(lb, LB_RESETCONTENT, 0, 0);
  EXPECT_FALSE(has_bar());
}

} // namespace

namespace {

TEST_F(Ctl, MultiLineEditScrollsByItsBar) {
  HWND e = make("EDIT", ES_MULTILINE | ES_AUTOHSCROLL | WS_VSCROLL, 45,
                "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9", 150, 40);
  int lo = -1, hi = -1;
  GetScrollRange(e, SB_VERT, &lo, &hi);
  EXPECT_EQ(lo, 0);
  // The upper end depends on the font height, so the test checks only a lower bound and reuses the
  // value read as the expected row for SB_BOTTOM.
  EXPECT_GT(hi, 4);
  struct Step {
    UINT code;
    int pos;
    // First visible line after the step. The steps run on from one another: 1, then 3 by thumb, 2,
    // the end, 0, and a line up at the top stays at 0.
    int first;
  } steps[] = {{SB_LINEDOWN, 0, 1}, {SB_THUMBPOSITION, 3, 3}, {SB_LINEUP, 0, 2},
               {SB_BOTTOM, 0, hi},  {SB_TOP, 0, 0},           {SB_LINEUP, 0, 0}};
  for (const Step &s : steps) {
    SendMessage(e, WM_VSCROLL, s.code, MAKELPARAM(s.pos, 0));
    EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), s.first) << s.code;
    EXPECT_EQ(GetScrollPos(e, SB_VERT), s.first) << s.code;
  }
  // One line fits easily, yet unlike the list box the edit field keeps its bar.
  SetWindowText(e, "kurz");
  EXPECT_TRUE(GetWindowLong(e, GWL_STYLE) & WS_VSCROLL) << "the bar stays with a short text";
}

} // namespace
