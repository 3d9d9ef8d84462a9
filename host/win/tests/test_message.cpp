// Message order: sent messages run at once, posted ones in order, then
// WM_QUIT, then paints, then timers on the test clock; nested modal loops;
// keyboard translation; registered message names.
#include "../src/internal.h"
#include "win_test_util.h"

using ::testing::ElementsAre;

namespace {

TEST_F(WinTest, SentRunsAtOncePostedInOrder) {
  HWND h = make("h");
  // Handles whatever creating the window left waiting, so that the log cleared next holds just
  // this test's messages.
  CvTestPumpUntilIdle(0);
  log_().clear();
  PostMessage(h, WM_USER + 1, 0, 0);
  PostMessage(h, WM_USER + 2, 0, 0);
  // The sent message goes straight to the window procedure, past the two posts already waiting.
  // The log is not cleared afterwards, so the second check lists all three.
  SendMessage(h, WM_USER, 0, 0);
  EXPECT_THAT(trace(), ElementsAre("h:USER"));
  CvTestPumpUntilIdle(0);
  EXPECT_THAT(trace(), ElementsAre("h:USER", "h:USER1", "h:USER2"));
}

TEST_F(WinTest, PeekNoRemoveLeavesTheMessage) {
  HWND h = make("h");
  PostMessage(h, WM_USER, 7, 8);
  MSG m;
  // Zero for both ends of the range means no message filter. The message stays queued, so the next
  // call finds the same one with its parameters.
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER));
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.wParam, 7u);
  EXPECT_EQ(m.lParam, 8);
  EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(WinTest, FiltersByWindowAndRange) {
  HWND a = make("a");
  HWND b = make("b");
  PostMessage(a, WM_USER, 0, 0);
  PostMessage(b, WM_USER + 1, 0, 0);
  PostMessage(a, WM_USER + 2, 0, 0);
  MSG m;
  // Filtering passes over older messages without losing them. Window b's message is taken from
  // behind a's first, then the range picks WM_USER + 2, and the oldest message is still there at
  // the end.
  ASSERT_TRUE(PeekMessage(&m, b, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 1));
  ASSERT_TRUE(PeekMessage(&m, nullptr, WM_USER + 2, WM_USER + 2, PM_REMOVE));
  EXPECT_EQ(m.hwnd, a);
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER));
}

TEST_F(WinTest, PaintComesAfterPostedAndTimerAfterPaint) {
  HWND h = make("h", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  CvTestPumpUntilIdle(0);
  log_().clear();
  SetTimer(h, 1, 100, nullptr);
  // The timer falls due before the update rectangle is added and before the message is posted. The
  // expected order is the reverse, so it can come from priority alone and not from arrival.
  CvTestAdvanceClock(100);
  // The rectangle goes directly into the window's internal update list; a visible window with
  // entries there is due for painting.
  cvwin::wnd(h)->update.push_back(RECT{0, 0, 5, 5});
  PostMessage(h, WM_USER, 0, 0);
  CvTestPumpUntilIdle(0);
  EXPECT_THAT(trace(), ElementsAre("h:USER", "h:PAINT", "h:TIMER"));
  // A hidden window is not painted; its update region waits.
  log_().clear();
  ShowWindow(h, SW_HIDE);
  cvwin::wnd(h)->update.push_back(RECT{0, 0, 5, 5});
  CvTestPumpUntilIdle(0);
  // Looks just for the absence of a paint, because hiding the window may log messages of its own.
  for (auto &s : trace()) EXPECT_NE(s, "h:PAINT");
}

// A procedure that ignores WM_PAINT gets it once; one that asks for
// another paint while painting gets it again.
int g_paints;
// Leaves the update list untouched, so the window still has an area to paint after the handler
// returns. The pump must not offer it again for that reason.
LRESULT IgnorePaint(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_PAINT) {
    ++g_paints;
    return 0;
  }
  return DefWindowProc(h, m, w, l);
}
LRESULT RepaintOnce(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_PAINT) {
    ++g_paints;
    cvwin::wnd(h)->update.clear();
    // The new rectangle is added after the clear, which would otherwise remove it. It is added on
    // the first paint alone, so the count ends at 2.
    if (g_paints == 1) cvwin::wnd(h)->update.push_back(RECT{0, 0, 2, 2});
    return 0;
  }
  return DefWindowProc(h, m, w, l);
}

TEST_F(WinTest, PaintThatIsNotValidatedDoesNotRepeatForever) {
  struct Case {
    const char *cls;
    WNDPROC proc;
    int paints;
  } cases[] = {{"CvIgnorePaint", IgnorePaint, 1}, {"CvRepaintOnce", RepaintOnce, 2}};
  for (auto &c : cases) {
    SCOPED_TRACE(c.cls);
    WNDCLASS wc{};
    wc.lpfnWndProc = c.proc;
    wc.lpszClassName = c.cls;
    RegisterClass(&wc);
    HWND h = CreateWindow(c.cls, "", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // The visible window gets its first paint from the pump below, so the counter is reset before
    // that and after creation.
    g_paints = 0;
    CvTestPumpUntilIdle(1000);
    EXPECT_EQ(g_paints, c.paints);
    DestroyWindow(h);
  }
}

TEST_F(WinTest, ParentPaintsBeforeChild) {
  HWND p = make("p", WS_POPUP | WS_VISIBLE);
  HWND c = make("c", WS_CHILD | WS_VISIBLE, p, 1);
  CvTestPumpUntilIdle(0);
  log_().clear();
  // The child is marked first on purpose: the parent must still paint first, whatever the order of
  // marking.
  cvwin::wnd(c)->update.push_back(RECT{0, 0, 1, 1});
  cvwin::wnd(p)->update.push_back(RECT{0, 0, 1, 1});
  CvTestPumpUntilIdle(0);
  EXPECT_THAT(trace(), ElementsAre("p:PAINT", "c:PAINT"));
}

TEST_F(WinTest, TimersFollowTheTestClock) {
  HWND h = make("h");
  CvTestPumpUntilIdle(0);
  EXPECT_EQ(GetTickCount(), 0u);
  EXPECT_EQ(SetTimer(h, 5, 1000, nullptr), 5u);
  SetTimer(h, 6, 300, nullptr);
  log_().clear();
  CvTestAdvanceClock(299);
  // The earliest timer is due at 300, so at 299 the pump finds nothing to do and returns 0.
  EXPECT_EQ(CvTestPumpUntilIdle(0), 0);
  CvTestAdvanceClock(1);
  CvTestPumpUntilIdle(0);
  ASSERT_EQ(log_().size(), 1u);
  EXPECT_EQ(log_()[0].wParam, 6u);
  // Several periods passed: one WM_TIMER per timer, the earlier due first.
  log_().clear();
  // The clock jumps from 300 to 2300. Timer 6, with a period of 300, and timer 5, with its first
  // expiry at 1000, are both overdue; missed periods are not made up.
  CvTestAdvanceClock(2000);
  CvTestPumpUntilIdle(0);
  ASSERT_EQ(log_().size(), 2u);
  EXPECT_EQ(log_()[0].wParam, 6u);
  EXPECT_EQ(log_()[1].wParam, 5u);
  EXPECT_EQ(GetCurrentTime(), 2300u);
  // Killed timers stop; a destroyed window's timers go with it.
  EXPECT_TRUE(KillTimer(h, 6));
  // The first call removed the timer, so there is nothing left to kill.
  EXPECT_FALSE(KillTimer(h, 6));
  log_().clear();
  // The clock reaches 3300, a full period after timer 5 last fired, so it fires again while the
  // killed timer 6 stays silent.
  CvTestAdvanceClock(1000);
  CvTestPumpUntilIdle(0);
  ASSERT_EQ(log_().size(), 1u);
  EXPECT_EQ(log_()[0].wParam, 5u);
  DestroyWindow(h);
  CvTestAdvanceClock(5000);
  EXPECT_EQ(CvTestPumpUntilIdle(0), 0);
}

std::vector<UINT> g_fired;
void TimerCb(HWND, UINT msg, UINT id, DWORD) {
  EXPECT_EQ(msg, static_cast<UINT>(WM_TIMER));
  g_fired.push_back(id);
}

TEST_F(WinTest, CallbackTimersAndKillAfterRetrieval) {
  g_fired.clear();
  // Without a window the caller cannot choose the id: the 0 passed in is ignored and the new id is
  // the return value, which KillTimer needs later.
  UINT id = SetTimer(nullptr, 0, 50, TimerCb);
  ASSERT_NE(id, 0u);
  CvTestAdvanceClock(50);
  CvTestPumpUntilIdle(0);
  EXPECT_THAT(g_fired, ElementsAre(id));
  // A WM_TIMER taken from the queue after the timer was killed calls nothing.
  CvTestAdvanceClock(50);
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  KillTimer(nullptr, id);
  // The message still carries the callback, so dispatching has to check that the timer exists
  // before calling it. The count stays at 1 from the first expiry.
  DispatchMessage(&m);
  EXPECT_EQ(g_fired.size(), 1u);
  EXPECT_EQ(SetTimer(nullptr, 0, 10, nullptr), 0u); // no window and no callback
}

TEST_F(WinTest, GetMessageWaitsForTheNextTimerAndQuitEnds) {
  HWND h = make("h");
  CvTestPumpUntilIdle(0);
  SetTimer(h, 1, 250, nullptr);
  MSG m;
  // Nothing is waiting, so GetMessage moves the test clock on to the next timer, from 0 to 250,
  // instead of blocking.
  ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_TIMER));
  EXPECT_EQ(GetTickCount(), 250u);
  PostMessage(h, WM_USER, 0, 0);
  PostQuitMessage(3);
  // Posted after the quit request and yet delivered before it, because WM_QUIT waits until the
  // posted messages are used up.
  PostMessage(h, WM_USER + 1, 0, 0);
  // Posted messages first, then WM_QUIT with its code.
  ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER));
  ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 1));
  // FALSE is the signal for a message loop to end; the message is filled in all the same, with the
  // exit code in wParam.
  EXPECT_FALSE(GetMessage(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(m.wParam, 3u);
  // An invalid window handle gives -1, not FALSE, so a loop that tests the result for zero alone
  // would go on.
  EXPECT_EQ(GetMessage(&m, reinterpret_cast<HWND>(0xFFF0), 0, 0), -1);
}

// A modal loop inside a message handler: it runs its own GetMessage loop
// until its window posts the end, and serves every message meanwhile, also
// those posted before it started; the outer loop then goes on.
std::vector<std::string> g_order;
HWND g_inner;
// WM_USER opens the nested loop, WM_USER + 1 stands for work done inside it and asks for the end,
// and WM_USER + 2 is an unrelated message that shows which loop serves it.
LRESULT ModalProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_USER) {
    g_order.push_back("enter");
    // Queued behind anything already posted, so a waiting WM_USER + 2 is handled first inside the
    // nested loop.
    PostMessage(g_inner, WM_USER + 1, 0, 0);
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0)) {
      // The end message is caught before dispatch and leaves this loop alone; unlike WM_QUIT, it
      // does not end the outer one.
      if (msg.message == WM_USER + 3) {
        g_order.push_back("leave");
        break;
      }
      DispatchMessage(&msg);
    }
    return 0;
  }
  if (m == WM_USER + 1) {
    g_order.push_back("inner");
    PostMessage(g_inner, WM_USER + 3, 0, 0);
    return 0;
  }
  if (m == WM_USER + 2) {
    g_order.push_back("after");
    return 0;
  }
  return DefWindowProc(h, m, w, l);
}

TEST_F(WinTest, NestedModalLoop) {
  WNDCLASS wc{};
  wc.lpfnWndProc = ModalProc;
  wc.lpszClassName = "CvModal";
  RegisterClass(&wc);
  HWND h = CreateWindow("CvModal", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  g_inner = h;
  g_order.clear();
  PostMessage(h, WM_USER, 0, 0);
  PostMessage(h, WM_USER + 2, 0, 0);
  CvTestPumpUntilIdle(0);
  // WM_USER + 2 was queued before the loop began, so "after" comes even before "inner" and lies
  // between "enter" and "leave".
  EXPECT_THAT(g_order, ElementsAre("enter", "after", "inner", "leave"));
  g_order.clear();
  PostMessage(h, WM_USER, 0, 0);
  // The whole nested loop starts and ends within this pump. WM_USER + 2 is posted later and so
  // reaches the outer loop, after "leave".
  CvTestPumpUntilIdle(0);
  PostMessage(h, WM_USER + 2, 0, 0);
  CvTestPumpUntilIdle(0);
  EXPECT_THAT(g_order, ElementsAre("enter", "inner", "leave", "after"));
}

TEST_F(WinTest, TranslateMessageMakesCharacters) {
  HWND h = make("h");
  CvTestPumpUntilIdle(0);
  // Shift and caps lock cancel each other for letters, so both together give 'a'. Control turns
  // 'C' into its control code: 67 - 64 = 3. Arrow and function keys make no character.
  struct Case {
    UINT vk;
    bool shift, ctrl, caps;
    int ch; // -1: no WM_CHAR
  } cases[] = {
      {'A', false, false, false, 'a'},      {'A', true, false, false, 'A'},
      {'A', false, false, true, 'A'},       {'A', true, false, true, 'a'},
      {'C', false, true, false, 3},         {'1', false, false, false, '1'},
      {'1', true, false, false, '!'},       {VK_RETURN, false, false, false, '\r'},
      {VK_BACK, false, false, false, 8},    {VK_ESCAPE, false, false, false, 27},
      {VK_SPACE, false, false, false, ' '}, {VK_NUMPAD7, false, false, false, '7'},
      {VK_LEFT, false, false, false, -1},   {VK_F9, false, false, false, -1},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.vk);
    CvTestResetKeyState();
    // The second argument says whether the key is down, the third whether it is toggled. Caps lock
    // counts by its toggle, so it is set without being held.
    CvTestSetKeyState(VK_SHIFT, c.shift, FALSE);
    CvTestSetKeyState(VK_CONTROL, c.ctrl, FALSE);
    CvTestSetKeyState(VK_CAPITAL, FALSE, c.caps);
    log_().clear();
    PostMessage(h, WM_KEYDOWN, c.vk, 1);
    // This message is queued before the key is translated, so WM_CHAR has to be placed ahead of it
    // and not at the end of the queue.
    PostMessage(h, WM_USER, 0, 0);
    CvTestPumpUntilIdle(0);
    if (c.ch < 0) {
      EXPECT_THAT(trace(), ElementsAre("h:KEYDOWN", "h:USER"));
    } else {
      // The character comes right after its key, before later messages.
      ASSERT_THAT(trace(), ElementsAre("h:KEYDOWN", "h:CHAR", "h:USER"));
      EXPECT_EQ(log_()[1].wParam, static_cast<WPARAM>(c.ch));
    }
  }
}

TEST_F(WinTest, KeyStateThatTestsSet) {
  CvTestSetKeyState(VK_SHIFT, TRUE, FALSE);
  CvTestSetKeyState(VK_CAPITAL, FALSE, TRUE);
  // A key held down sets the top bit, which makes the result negative; a toggle sets the lowest
  // bit, which gives 1. The asynchronous query leaves out the toggle.
  EXPECT_LT(GetKeyState(VK_SHIFT), 0);
  EXPECT_LT(GetAsyncKeyState(VK_SHIFT), 0);
  EXPECT_EQ(GetKeyState(VK_CAPITAL), 1);
  EXPECT_EQ(GetAsyncKeyState(VK_CAPITAL), 0);
  EXPECT_EQ(GetKeyState(VK_CONTROL), 0);
  // A key code beyond the 256 virtual keys answers 0, as for a key that is up.
  EXPECT_EQ(GetKeyState(1000), 0);
}

TEST_F(WinTest, RegisteredMessagesAndFormatsShareNames) {
  UINT a = RegisterWindowMessage("CvTestMessage");
  // Registered messages start at 0xC000, above the ranges that windows and applications number for
  // themselves.
  EXPECT_GE(a, 0xC000u);
  EXPECT_EQ(RegisterWindowMessage("CVTESTMESSAGE"), a);
  UINT b = RegisterWindowMessage("CvOtherMessage");
  EXPECT_NE(a, b);
  EXPECT_GE(b, 0xC000u);
  // Messages and clipboard formats draw on one table of names, compared without regard to case, so
  // the same name gives the same number through either function.
  EXPECT_EQ(RegisterClipboardFormat("cvtestmessage"), a);
  EXPECT_EQ(RegisterWindowMessage(""), 0u);
  EXPECT_EQ(RegisterWindowMessage(nullptr), 0u);
}

TEST_F(WinTest, BroadcastReachesTopLevelWindows) {
  HWND a = make("a");
  HWND b = make("b");
  HWND c = make("c", WS_CHILD, a, 1);
  log_().clear();
  SendMessage(HWND_BROADCAST, WM_USER, 0, 0);
  std::vector<std::string> t = trace();
  // Counting the entries leaves the order of the windows open and ignores other messages. The
  // child c must not be reached, although its parent a is.
  EXPECT_EQ(std::count(t.begin(), t.end(), "a:USER"), 1);
  EXPECT_EQ(std::count(t.begin(), t.end(), "b:USER"), 1);
  EXPECT_EQ(std::count(t.begin(), t.end(), "c:USER"), 0);
  (void)b;
  (void)c;
}

TEST_F(WinTest, DestroyDropsPostedMessages) {
  HWND a = make("a");
  HWND b = make("b");
  PostMessage(a, WM_USER, 0, 0);
  PostMessage(b, WM_USER, 0, 0);
  DestroyWindow(a);
  // Cleared after the destruction, so that the messages it sends to a are not mistaken for a late
  // delivery of the dropped post.
  log_().clear();
  CvTestPumpUntilIdle(0);
  EXPECT_THAT(trace(), ElementsAre("b:USER"));
}

} // namespace
