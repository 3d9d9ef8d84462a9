// Window records: creation and destruction order, styles, extra bytes and
// window longs, text, properties, procedure replacement, z-order and
// enumeration, focus and activation.
#include <cstring>

#include "win_test_util.h"

using ::testing::ElementsAre;

namespace {

// Exercises window records through the API and checks both the resulting state and the messages
// sent on the way. Windows from make log what they receive: trace gives entries as "name:MESSAGE",
// while log_ and events give access to the parameters. Tests clear the log just before the step
// they examine, so that earlier creation messages do not count. Many expected numbers rest on the
// rectangle make uses, position 10,20 and size 200 by 100, so a change there moves them too.
TEST_F(WinTest, CreateSendsMessagesInOrder) {
  HWND p = make("p", WS_OVERLAPPEDWINDOW);
  ASSERT_TRUE(p);
  log_().clear();
  HWND c = make("c", WS_CHILD | WS_VISIBLE, p, 5);
  ASSERT_TRUE(c);
  EXPECT_THAT(trace(),
              ElementsAre("c:NCCREATE", "c:CREATE", "c:SIZE", "c:MOVE", "p:PARENTNOTIFY", "c:SHOWWINDOW"));
  // WM_PARENTNOTIFY carries the event and MAKELPARAM(child, id).
  for (auto &e : log_())
    if (e.msg == WM_PARENTNOTIFY) {
      EXPECT_EQ(e.wParam, static_cast<WPARAM>(WM_CREATE));
      // The handle travels in the low 16 bits of lParam, so a window handle must fit in a word.
      EXPECT_EQ(reinterpret_cast<HWND>(static_cast<uintptr_t>(LOWORD(e.lParam))), c);
      EXPECT_EQ(HIWORD(e.lParam), 5);
    }
  EXPECT_EQ(GetParent(c), p);
  EXPECT_TRUE(IsChild(p, c));
  EXPECT_EQ(GetWindowWord(c, GWW_ID), 5);
}

// DESTROY runs from the top down, while the children still exist; NCDESTROY runs from the bottom
// up. Three levels are used so that b shows the order below a direct child.
TEST_F(WinTest, DestroyOrderParentFirstThenNcDestroyChildrenFirst) {
  HWND p = make("p");
  HWND a = make("a", WS_CHILD, p, 1);
  HWND b = make("b", WS_CHILD, a, 2);
  log_().clear();
  EXPECT_TRUE(DestroyWindow(p));
  std::vector<std::string> t;
  // The search text matches both DESTROY and NCDESTROY and drops whatever else is sent during
  // destruction.
  for (auto &s : trace())
    if (s.find("DESTROY") != std::string::npos) t.push_back(s);
  EXPECT_THAT(
      t, ElementsAre("p:DESTROY", "a:DESTROY", "b:DESTROY", "b:NCDESTROY", "a:NCDESTROY", "p:NCDESTROY"));
  for (HWND h : {p, a, b}) EXPECT_FALSE(IsWindow(h));
  // A stale handle is refused everywhere.
  EXPECT_FALSE(DestroyWindow(p));
  // Offset 0 is valid in a live window of this class, so the 0 here comes from the dead handle.
  EXPECT_EQ(GetWindowLong(a, 0), 0);
  EXPECT_EQ(SendMessage(b, WM_USER, 0, 0), 0);
  EXPECT_FALSE(PostMessage(b, WM_USER, 0, 0));
}

TEST_F(WinTest, HandlesAreNotReusedAtOnceAndAvoidSpecialValues) {
  HWND a = make("a");
  DestroyWindow(a);
  HWND b = make("b");
  EXPECT_NE(a, b);
  // Through a whole round of the table: never 0, 1 (HWND_BOTTOM) or
  // 0xFFFF (HWND_BROADCAST), always below 0x10000, never a live handle.
  std::set<uintptr_t> seen;
  // The range from 2 to 0xFFFE has 65533 values, so 70000 rounds force the numbering to wrap. b
  // lives throughout and must be skipped when its value comes up again.
  for (int i = 0; i < 70000; ++i) {
    HWND h = CreateWindow("CvTestRec", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(h);
    uintptr_t v = reinterpret_cast<uintptr_t>(h);
    ASSERT_GE(v, 2u);
    ASSERT_LT(v, 0xFFFFu);
    ASSERT_NE(h, b);
    seen.insert(v);
    DestroyWindow(h);
  }
  // Shows that handles run through nearly the whole range instead of a few being used in turn.
  EXPECT_GT(seen.size(), 60000u);
  EXPECT_TRUE(IsWindow(b));
}

// -1 from WM_CREATE refuses the window at the second step, after WM_NCCREATE has succeeded.
LRESULT FailCreate(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_CREATE) return -1;
  return DefWindowProc(h, m, w, l);
}

// FALSE from WM_NCCREATE refuses the window one step earlier, before WM_CREATE.
LRESULT FailNcCreate(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_NCCREATE) return FALSE;
  return DefWindowProc(h, m, w, l);
}

TEST_F(WinTest, CreateFailures) {
  EXPECT_EQ(CreateWindow("NoSuchClass", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  // A child needs a live parent.
  EXPECT_EQ(CreateWindow("CvTestRec", "", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  WNDCLASS wc{};
  wc.lpfnWndProc = FailCreate;
  wc.lpszClassName = "CvFailCreate";
  ASSERT_TRUE(RegisterClass(&wc));
  wc.lpfnWndProc = FailNcCreate;
  wc.lpszClassName = "CvFailNcCreate";
  ASSERT_TRUE(RegisterClass(&wc));
  for (const char *cls : {"CvFailCreate", "CvFailNcCreate"}) {
    SCOPED_TRACE(cls);
    EXPECT_EQ(CreateWindow(cls, "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  }
  // The test has no window of its own, so anything found here would be left over from a failed
  // creation.
  EXPECT_EQ(GetTopWindow(nullptr), nullptr);
}

TEST_F(WinTest, ClassesCompareCaseBlindAndRegisterOnce) {
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "CvOnce";
  EXPECT_TRUE(RegisterClass(&wc));
  wc.lpszClassName = "CVONCE";
  // The names differ just in case, so the second registration is a duplicate.
  EXPECT_FALSE(RegisterClass(&wc));
  WNDCLASS out{};
  EXPECT_TRUE(GetClassInfo(nullptr, "cvonce", &out));
  // Lookups ignore case, but the spelling of the first registration is what comes back.
  EXPECT_STREQ(out.lpszClassName, "CvOnce");
  HWND h = CreateWindow("cvONCE", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(h);
  char buf[32];
  EXPECT_EQ(GetClassName(h, buf, sizeof buf), 6);
  EXPECT_STREQ(buf, "CvOnce");
  EXPECT_FALSE(UnregisterClass("CvOnce", nullptr)); // a window still uses it
  DestroyWindow(h);
  EXPECT_TRUE(UnregisterClass("CvOnce", nullptr));
}

TEST_F(WinTest, ExtraBytesWordsLongsAndPointers) {
  HWND h = make("h");
  // cbWndExtra is 16: words, longs and pointers at byte offsets.
  EXPECT_EQ(SetWindowWord(h, 0, 0x1234), 0);
  EXPECT_EQ(GetWindowWord(h, 0), 0x1234);
  // The long takes bytes 2 to 5, directly behind the word at 0 and 1. The 0 returned is the
  // previous content.
  EXPECT_EQ(SetWindowLong(h, 2, 0x7EADBEEF), 0);
  EXPECT_EQ(GetWindowLong(h, 2), 0x7EADBEEF);
  EXPECT_EQ(GetWindowWord(h, 2), 0xBEEF); // little-endian overlap
  int x = 0;
  // Eight bytes from offset 8 end exactly at the limit of 16.
  SetWindowLongPtr(h, 8, reinterpret_cast<LONG_PTR>(&x));
  EXPECT_EQ(reinterpret_cast<int *>(GetWindowLongPtr(h, 8)), &x);
  // Out of range: refused, nothing written.
  struct Case {
    int offset;
    int bytes;
  };
  // The first three cases end at byte 17, one past the limit, and 16 starts beyond it. -1 lies
  // before the area and is tested by reading alone.
  for (Case c : {Case{15, 2}, Case{13, 4}, Case{9, 8}, Case{16, 2}, Case{-1, 2}}) {
    SCOPED_TRACE(c.offset);
    if (c.bytes == 2) {
      if (c.offset != -1) { EXPECT_EQ(SetWindowWord(h, c.offset, 1), 0); }
      EXPECT_EQ(GetWindowWord(h, c.offset), 0);
    } else if (c.bytes == 4) {
      EXPECT_EQ(SetWindowLong(h, c.offset, 1), 0);
      EXPECT_EQ(GetWindowLong(h, c.offset), 0);
    } else {
      EXPECT_EQ(SetWindowLongPtr(h, c.offset, 1), 0);
      EXPECT_EQ(GetWindowLongPtr(h, c.offset), 0);
    }
  }
  // The pointer fills bytes 8 to 15, which the first three refused writes would partly overlap.
  // Finding it intact proves that nothing was written in part.
  EXPECT_EQ(reinterpret_cast<int *>(GetWindowLongPtr(h, 8)), &x);
}

TEST_F(WinTest, StyleIdInstanceAndUserData) {
  HWND p = make("p");
  HWND c = make("c", WS_CHILD | WS_BORDER, p, 77);
  EXPECT_TRUE(GetWindowLong(c, GWL_STYLE) & WS_BORDER);
  // The new value replaces the whole style, so WS_BORDER is gone afterwards.
  SetWindowLong(c, GWL_STYLE, WS_CHILD | WS_TABSTOP);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLong(c, GWL_STYLE)), WS_CHILD | WS_TABSTOP);
  EXPECT_EQ(GetWindowWord(c, GWW_ID), 77);
  SetWindowWord(c, GWW_ID, 78);
  // The id was set as a word and is read as a long: both indexes reach the same field.
  EXPECT_EQ(GetWindowLong(c, GWL_ID), 78);
  SetWindowLongPtr(c, GWL_USERDATA, 4242);
  EXPECT_EQ(GetWindowLongPtr(c, GWL_USERDATA), 4242);
  EXPECT_EQ(reinterpret_cast<HWND>(GetWindowLongPtr(c, GWW_HWNDPARENT)), p);
}

TEST_F(WinTest, TextThroughMessages) {
  HWND h = make("Titel mit Leerzeichen");
  char buf[64];
  EXPECT_EQ(GetWindowTextLength(h), 21);
  EXPECT_EQ(GetWindowText(h, buf, sizeof buf), 21);
  EXPECT_STREQ(buf, "Titel mit Leerzeichen");
  // Truncation keeps the terminator.
  EXPECT_EQ(GetWindowText(h, buf, 6), 5);
  EXPECT_STREQ(buf, "Titel");
  EXPECT_TRUE(SetWindowText(h, "\xC4nderung")); // "Änderung" in 1252
  // Lengths count 1252 bytes, so the umlaut is one and the total is 8.
  EXPECT_EQ(GetWindowText(h, buf, sizeof buf), 8);
  EXPECT_STREQ(buf, "\xC4nderung");
  // Null text clears the title.
  SetWindowText(h, nullptr);
  EXPECT_EQ(GetWindowTextLength(h), 0);
  EXPECT_EQ(GetWindowText(h, buf, 0), 0);
}

TEST_F(WinTest, PropertiesAreCaseBlindAndGoWithTheWindow) {
  HWND h = make("h");
  int a = 1, b = 2;
  EXPECT_TRUE(SetProp(h, "FormL", &a));
  // The value is stored as it is and not followed, so a small number works as well as a pointer.
  EXPECT_TRUE(SetProp(h, "FormH", reinterpret_cast<HANDLE>(1)));
  EXPECT_EQ(GetProp(h, "FORML"), &a);
  EXPECT_TRUE(SetProp(h, "forml", &b)); // replaces
  EXPECT_EQ(GetProp(h, "FormL"), &b);
  EXPECT_EQ(GetProp(h, "Other"), nullptr);
  EXPECT_EQ(RemoveProp(h, "FORMH"), reinterpret_cast<HANDLE>(1));
  EXPECT_EQ(GetProp(h, "FormH"), nullptr);
  // A second removal finds nothing and returns null.
  EXPECT_EQ(RemoveProp(h, "FormH"), nullptr);
  DestroyWindow(h);
  EXPECT_EQ(GetProp(h, "FormL"), nullptr);
  EXPECT_FALSE(SetProp(h, "FormL", &a));
}

// Subclassing: a replacement procedure sees messages first and passes the
// rest on to the one it replaced.
WNDPROC g_oldProc;
// Kept at file scope because a window procedure is a plain function pointer and cannot carry state
// of its own.
std::vector<UINT> g_seen;
// Answers WM_USER with 99 and does not pass it on, which lets the test tell which procedure
// replied. g_oldProc must be set before a message gets here.
LRESULT Subclass(HWND h, UINT m, WPARAM w, LPARAM l) {
  g_seen.push_back(m);
  if (m == WM_USER) return 99;
  return CallWindowProc(g_oldProc, h, m, w, l);
}

TEST_F(WinTest, WindowProcedureReplacement) {
  HWND h = make("h");
  g_seen.clear();
  // The call returns the replaced procedure, which Subclass needs for passing messages on.
  g_oldProc =
      reinterpret_cast<WNDPROC>(SetWindowLongPtr(h, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&Subclass)));
  EXPECT_EQ(g_oldProc, &RecordProc);
  EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtr(h, GWL_WNDPROC)), &Subclass);
  log_().clear();
  EXPECT_EQ(SendMessage(h, WM_USER, 0, 0), 99);
  EXPECT_TRUE(log_().empty()); // swallowed by the replacement
  SendMessage(h, WM_USER + 1, 0, 0);
  EXPECT_THAT(trace(), ElementsAre("h:USER1"));
  PostMessage(h, WM_USER + 2, 0, 0);
  // PostMessage just queues, so the queue must be run before the message can reach the
  // replacement.
  CvTestPumpUntilIdle(0);
  EXPECT_EQ(g_seen.back(), static_cast<UINT>(WM_USER + 2));
  // A 32-bit SetWindowLong cannot hold a procedure: refused, unchanged.
  EXPECT_EQ(SetWindowLong(h, GWL_WNDPROC, 0), 0);
  EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtr(h, GWL_WNDPROC)), &Subclass);
  SetWindowLongPtr(h, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(g_oldProc));
  // 0 instead of 99 shows that the recording procedure answers again.
  EXPECT_EQ(SendMessage(h, WM_USER, 0, 0), 0);
}

TEST_F(WinTest, ZOrderEnumerationAndFind) {
  HWND a = make("Alpha");
  HWND b = make("Beta");
  HWND p = make("Parent");
  HWND c1 = make("c1", WS_CHILD, p, 1);
  HWND c2 = make("c2", WS_CHILD, p, 2);
  HWND g = make("g", WS_CHILD, c1, 3);
  // Children: first created on top; top-level: newest on top.
  EXPECT_EQ(GetWindow(p, GW_CHILD), c1);
  EXPECT_EQ(GetWindow(c1, GW_HWNDNEXT), c2);
  EXPECT_EQ(GetWindow(c2, GW_HWNDNEXT), nullptr);
  EXPECT_EQ(GetWindow(c2, GW_HWNDPREV), c1);
  EXPECT_EQ(GetTopWindow(nullptr), p);
  std::vector<HWND> seen;
  // The walk goes down before it goes on: c1, then its child g, then c2. The lambda cannot capture
  // and still serve as a callback, so the vector travels through the LPARAM.
  EnumChildWindows(
      p,
      [](HWND h, LPARAM l) -> BOOL {
        reinterpret_cast<std::vector<HWND> *>(l)->push_back(h);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&seen));
  EXPECT_THAT(seen, ElementsAre(c1, g, c2));
  seen.clear();
  EnumWindows(
      [](HWND h, LPARAM l) -> BOOL {
        reinterpret_cast<std::vector<HWND> *>(l)->push_back(h);
        // Returns false once two windows are collected. Three top-level windows exist, so a count
        // of 2 proves the early stop.
        return h != nullptr && reinterpret_cast<std::vector<HWND> *>(l)->size() < 2;
      },
      reinterpret_cast<LPARAM>(&seen));
  EXPECT_EQ(seen.size(), 2u); // stopped by the callback
  EXPECT_EQ(FindWindow("cvtestrec", "beta"), b);
  EXPECT_EQ(FindWindow(nullptr, "Alpha"), a);
  EXPECT_EQ(FindWindow("CvTestRec", "c1"), nullptr); // children are not searched
  EXPECT_EQ(FindWindow("Nope", nullptr), nullptr);
  // The flags make the zero position and size count for nothing. a is the oldest window and so
  // starts below the other two.
  SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(GetTopWindow(nullptr), a);
}

TEST_F(WinTest, ActivationAndFocusOrder) {
  HWND a = make("a");
  HWND b = make("b");
  HWND bc = make("bc", WS_CHILD | WS_VISIBLE, b, 1);
  ShowWindow(a, SW_SHOW);
  EXPECT_EQ(GetActiveWindow(), a);
  EXPECT_EQ(GetFocus(), a);
  log_().clear();
  ShowWindow(b, SW_SHOW);
  // The old window loses activation before the new one gains it, and the focus moves after both.
  EXPECT_THAT(trace(), ElementsAre("b:SHOWWINDOW", "a:ACTIVATE", "b:ACTIVATE", "a:KILLFOCUS", "b:SETFOCUS"));
  log_().clear();
  EXPECT_EQ(SetFocus(bc), b);
  EXPECT_THAT(trace(), ElementsAre("b:KILLFOCUS", "bc:SETFOCUS"));
  // WM_SETFOCUS/WM_KILLFOCUS carry the other window.
  EXPECT_EQ(reinterpret_cast<HWND>(log_()[0].wParam), bc);
  EXPECT_EQ(reinterpret_cast<HWND>(log_()[1].wParam), b);
  // A disabled window cannot take the focus; disabling the focus window
  // drops the focus.
  EnableWindow(a, FALSE);
  EXPECT_EQ(SetFocus(a), nullptr);
  EXPECT_EQ(GetFocus(), bc);
  // The return value tells whether the window was disabled before: FALSE here, TRUE when it is
  // enabled again below.
  EXPECT_FALSE(EnableWindow(bc, FALSE));
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_TRUE(EnableWindow(bc, TRUE));
  // Destroying the active window activates the next one.
  EnableWindow(a, TRUE);
  // a was enabled again first, since a disabled window could not receive the focus that is checked
  // next.
  DestroyWindow(b);
  EXPECT_EQ(GetActiveWindow(), a);
  EXPECT_EQ(GetFocus(), a);
}

TEST_F(WinTest, CaptureFollowsTheWindow) {
  HWND a = make("a");
  EXPECT_EQ(SetCapture(a), nullptr);
  EXPECT_EQ(GetCapture(), a);
  HWND b = make("b");
  // Capture passes directly from a to b, and the previous holder is returned.
  EXPECT_EQ(SetCapture(b), a);
  ReleaseCapture();
  EXPECT_EQ(GetCapture(), nullptr);
  SetCapture(b);
  // Destruction must release the capture, or mouse input would stay tied to a dead handle.
  DestroyWindow(b);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(WinTest, ShowStatesAndGeometry) {
  HWND p = make("p", WS_POPUP);
  HWND c = make("c", WS_CHILD | WS_VISIBLE, p, 1);
  EXPECT_FALSE(IsWindowVisible(c)); // its parent is hidden
  ShowWindow(p, SW_SHOW);
  EXPECT_TRUE(IsWindowVisible(c));
  RECT r;
  GetWindowRect(c, &r);
  EXPECT_EQ(r.left, 20); // 10 + parent's 10
  // 20 plus the parent's 20. p has no frame, so its client area begins at its own corner.
  EXPECT_EQ(r.top, 40);
  POINT pt{0, 0};
  ClientToScreen(c, &pt);
  EXPECT_EQ(pt.x, 20);
  // Takes the screen point 20,40 back into p, where it is c's own position of 10,20.
  ScreenToClient(p, &pt);
  EXPECT_EQ(pt.x, 10);
  log_().clear();
  MoveWindow(c, 5, 6, 50, 60, TRUE);
  EXPECT_THAT(trace(), ElementsAre("c:SIZE", "c:MOVE"));
  // The low word is the width and the high word the height. c has no frame, so its client size
  // equals its window size.
  EXPECT_EQ(events()[0].lParam, MAKELPARAM(50, 60));
  EXPECT_EQ(events()[1].lParam, MAKELPARAM(5, 6));
  log_().clear();
  MoveWindow(c, 5, 6, 50, 60, TRUE); // no change, no messages
  EXPECT_TRUE(trace().empty());
  ShowWindow(p, SW_SHOWMAXIMIZED);
  EXPECT_TRUE(IsZoomed(p));
  GetWindowRect(p, &r);
  EXPECT_EQ(r.right - r.left, 1024);
  ShowWindow(p, SW_RESTORE);
  EXPECT_FALSE(IsZoomed(p));
  GetWindowRect(p, &r);
  // Position and width from before maximizing come back, not the 1024 of the screen.
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.right - r.left, 200);
  ShowWindow(p, SW_MINIMIZE);
  EXPECT_TRUE(IsIconic(p));
  // ShowWindow returns the earlier visibility, and a minimized window still counts as visible.
  EXPECT_TRUE(ShowWindow(p, SW_HIDE));
  EXPECT_FALSE(IsWindowVisible(p));
}

TEST_F(WinTest, FrameStylesShrinkTheClientArea) {
  // The differences add up from parts. A thin border takes 1 on each side, so 2. A caption adds
  // 19: 2 + 19 = 21, and 8 + 19 = 27 with the thick frame. Each scroll bar takes 17 from one
  // direction.
  struct Case {
    DWORD style;
    int dx, dy; // window minus client size
  } cases[] = {
      {WS_POPUP, 0, 0},
      {WS_POPUP | WS_BORDER, 2, 2},
      {WS_OVERLAPPED | WS_CAPTION, 2, 21},
      {WS_OVERLAPPED, 2, 21}, // overlapped windows always get a caption
      {WS_OVERLAPPEDWINDOW, 8, 27},
      {WS_POPUP | WS_DLGFRAME, 8, 8},
      {WS_POPUP | WS_VSCROLL | WS_HSCROLL, 17, 17},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.style);
    HWND h = make("f", c.style);
    RECT r;
    GetClientRect(h, &r);
    // A client rectangle starts at 0,0, so right and bottom are its size. The window measures 200
    // by 100.
    EXPECT_EQ(200 - r.right, c.dx);
    EXPECT_EQ(100 - r.bottom, c.dy);
    DestroyWindow(h);
  }
}

TEST_F(WinTest, HitTestingAndMapping) {
  HWND p = make("p", WS_POPUP | WS_VISIBLE); // screen 10,20 .. 210,120
  HWND c = make("c", WS_CHILD | WS_VISIBLE, p, 1);
  MoveWindow(c, 10, 10, 50, 50, TRUE); // screen 20,30 .. 70,80
  HWND hidden = make("hidden", WS_CHILD, p, 2);
  MoveWindow(hidden, 100, 10, 50, 50, TRUE);
  struct Case {
    POINT screen;
    HWND want;
  } cases[] = {
      {{25, 35}, c}, {{15, 25}, p}, {{120, 40}, p}, // hidden child skipped
      {{69, 79}, c}, {{70, 80}, p}, {{5, 5}, nullptr},
  };
  // Right and bottom edges lie outside: 69,79 is the last point in c, and 70,80 falls through to
  // p. 120,40 is within the hidden child, which covers 110,30 to 160,80 on screen.
  for (auto &k : cases) {
    SCOPED_TRACE(std::to_string(k.screen.x) + "," + std::to_string(k.screen.y));
    EXPECT_EQ(WindowFromPoint(k.screen), k.want);
  }
  // ChildWindowFromPoint takes client coordinates and finds hidden children too.
  EXPECT_EQ(ChildWindowFromPoint(p, POINT{15, 15}), c);
  EXPECT_EQ(ChildWindowFromPoint(p, POINT{110, 15}), hidden);
  // A point in the parent but in no child gives the parent itself; one outside the parent gives
  // null.
  EXPECT_EQ(ChildWindowFromPoint(p, POINT{1, 1}), p);
  EXPECT_EQ(ChildWindowFromPoint(p, POINT{500, 1}), nullptr);
  POINT pts[2] = {{0, 0}, {5, 5}};
  // c sits at 10,10 in p, so the points become 10,10 and 15,15.
  MapWindowPoints(c, p, pts, 2);
  EXPECT_EQ(pts[0].x, 10);
  EXPECT_EQ(pts[1].y, 15);
  // The count of 1 converts the first point alone: 10,10 plus p's 10,20 gives 20,30.
  MapWindowPoints(p, nullptr, pts, 1); // to the screen
  EXPECT_EQ(pts[0].x, 20);
  EXPECT_EQ(pts[0].y, 30);
}

TEST_F(WinTest, SetParentMovesAndRefusesCycles) {
  HWND a = make("a", WS_POPUP);
  HWND b = make("b", WS_POPUP);
  HWND c = make("c", WS_CHILD, a, 1);
  HWND g = make("g", WS_CHILD, c, 2);
  // Returns the former parent. The subtree moves along, so g is then below b.
  EXPECT_EQ(SetParent(c, b), a);
  EXPECT_EQ(GetParent(c), b);
  EXPECT_EQ(GetWindow(a, GW_CHILD), nullptr);
  EXPECT_EQ(GetWindow(b, GW_CHILD), c);
  EXPECT_TRUE(IsChild(b, g));
  EXPECT_EQ(SetParent(c, g), nullptr); // c would become its own ancestor
  EXPECT_EQ(GetParent(c), b);
  // c and g now go with b, while a is no longer concerned.
  DestroyWindow(b);
  EXPECT_FALSE(IsWindow(g));
  EXPECT_TRUE(IsWindow(a));
}

TEST_F(WinTest, PlacementRemembersTheNormalRectangle) {
  HWND h = make("h", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  ShowWindow(h, SW_SHOWMAXIMIZED);
  WINDOWPLACEMENT wp{};
  ASSERT_TRUE(GetWindowPlacement(h, &wp));
  EXPECT_EQ(wp.showCmd, static_cast<UINT>(SW_SHOWMAXIMIZED));
  // Asked for while maximized, the placement still reports the normal rectangle, 10 to 210.
  EXPECT_EQ(wp.rcNormalPosition.left, 10);
  EXPECT_EQ(wp.rcNormalPosition.right, 210);
  // The numbers are edges, not a size: 1 to 101 is a width of 100.
  wp.rcNormalPosition = RECT{1, 2, 101, 52};
  wp.showCmd = SW_SHOWNORMAL;
  ASSERT_TRUE(SetWindowPlacement(h, &wp));
  RECT r;
  GetWindowRect(h, &r);
  EXPECT_EQ(r.left, 1);
  EXPECT_EQ(r.bottom, 52);
  EXPECT_FALSE(IsZoomed(h));
}

// Closing is a request that ends in destruction because the message reaches DefWindowProc.
TEST_F(WinTest, CloseDestroysThroughDefWindowProc) {
  HWND h = make("h");
  SendMessage(h, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(h));
}

TEST_F(WinTest, OwnedWindowsGoWithTheirOwner) {
  HWND o = make("owner");
  // For a popup the third argument names an owner, not a parent in the child sense. GetParent
  // reports the owner all the same, and the popup dies with it.
  HWND pop = make("popup", WS_POPUP, o);
  EXPECT_EQ(GetWindow(pop, GW_OWNER), o);
  EXPECT_EQ(GetParent(pop), o);
  DestroyWindow(o);
  EXPECT_FALSE(IsWindow(pop));
}

} // namespace
