// MDI: a frame with an MDICLIENT, children created, activated, cycled,
// maximized and destroyed through the client's messages.
#include "win_test_util.h"

using ::testing::ElementsAre;

namespace {

// Tests an MDI frame, its client window and the children inside it by sending the MDI messages and
// asking which child is active. ChildProc logs each message before the default handling, so a test
// can check the order of activations. FrameProc hands everything to DefFrameProc along with
// g_client, which the fixture sets once the client exists. The helpers create() and active() wrap
// the messages for making a child and finding the active one, and the tests are written in terms
// of them.
LRESULT ChildProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  log_().push_back(Rec{h, m, w, l});
  return DefMDIChildProc(h, m, w, l);
}

// Null while the frame and the client are being created, since their first messages arrive before
// the client's handle is known.
HWND g_client;
LRESULT FrameProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefFrameProc(h, g_client, m, w, l); }

class Mdi : public WinTest {
 protected:
  void SetUp() override {
    WinTest::SetUp();
    static bool reg = false;
    if (!reg) {
      WNDCLASS wc{};
      wc.lpfnWndProc = ChildProc;
      wc.lpszClassName = "CvMdiChild";
      RegisterClass(&wc);
      wc.lpfnWndProc = FrameProc;
      wc.lpszClassName = "CvMdiFrame";
      RegisterClass(&wc);
      reg = true;
    }
    // The previous test's client must not be passed to DefFrameProc while the new frame is
    // created.
    g_client = nullptr;
    frame_ = CreateWindow("CvMdiFrame", "Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 480, nullptr,
                          nullptr, nullptr, nullptr);
    // 100 is the id of the first child; later ones count up from it. The tests rely on this, both
    // for GWW_ID and for the WM_COMMAND that picks a child.
    CLIENTCREATESTRUCT ccs{nullptr, 100};
    RECT r;
    GetClientRect(frame_, &r);
    // For a child window the menu argument carries its id, here 1. The last argument must point to
    // the CLIENTCREATESTRUCT, from which the client takes its first child id.
    client_ = CreateWindow("MDICLIENT", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, r.right,
                           r.bottom, frame_, reinterpret_cast<HMENU>(1), nullptr, &ccs);
    g_client = client_;
  }

  // Creates a child through the client, not with CreateWindow, so that the client numbers and
  // activates it. The position and size are left to the client.
  HWND create(const char *title) {
    MDICREATESTRUCT mcs{"CvMdiChild",  title, nullptr, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, 0,     0};
    HWND h = reinterpret_cast<HWND>(SendMessage(client_, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
    names_.emplace_back(h, title);
    return h;
  }

  // The reply packs two values: the low word is the active child's handle and the high word is
  // nonzero if it is maximized. With no child left the handle is null.
  HWND active(bool *maximized = nullptr) const {
    LRESULT r = SendMessage(client_, WM_MDIGETACTIVE, 0, 0);
    if (maximized) *maximized = HIWORD(r) != 0;
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(LOWORD(r)));
  }

  HWND frame_ = nullptr;
  HWND client_ = nullptr;
};

TEST_F(Mdi, CreateActivateDestroy) {
  ASSERT_TRUE(client_);
  HWND a = create("a");
  ASSERT_TRUE(a);
  EXPECT_EQ(GetParent(a), client_);
  EXPECT_EQ(GetWindowWord(a, GWW_ID), 100);
  EXPECT_EQ(active(), a);
  EXPECT_EQ(GetFocus(), a);
  EXPECT_EQ(LOWORD(SendMessage(frame_, WM_MDIGETACTIVE, 0, 0)), reinterpret_cast<uintptr_t>(a));
  // Drops the messages from creating the first child, so that the log holds just the switch from a
  // to b.
  log_().clear();
  HWND b = create("b");
  EXPECT_EQ(GetWindowWord(b, GWW_ID), 101);
  EXPECT_EQ(active(), b);
  // The deactivated child hears first; both get MAKELONG(activated, deactivated).
  std::vector<Rec> acts;
  for (auto &e : log_())
    if (e.msg == WM_MDIACTIVATE) acts.push_back(e);
  ASSERT_EQ(acts.size(), 2u);
  EXPECT_EQ(acts[0].hwnd, a);
  EXPECT_EQ(acts[0].wParam, static_cast<WPARAM>(FALSE));
  EXPECT_EQ(acts[1].hwnd, b);
  EXPECT_EQ(acts[1].wParam, static_cast<WPARAM>(TRUE));
  EXPECT_EQ(acts[1].lParam, MAKELPARAM(reinterpret_cast<uintptr_t>(b), reinterpret_cast<uintptr_t>(a)));
  // Activate explicitly, then through the frame's window-menu command.
  SendMessage(client_, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(a), 0);
  EXPECT_EQ(active(), a);
  // Child ids double as window-menu commands: 101 is the second child, b.
  SendMessage(frame_, WM_COMMAND, 101, 0);
  EXPECT_EQ(active(), b);
  // Closing the active child activates the next one and closes up the ids.
  HWND c = create("c");
  EXPECT_EQ(GetWindowWord(c, GWW_ID), 102);
  SendMessage(c, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(c));
  // Either remaining child may become active; the test does not fix which one.
  EXPECT_TRUE(active() == a || active() == b);
  SendMessage(client_, WM_MDIDESTROY, reinterpret_cast<WPARAM>(a), 0);
  EXPECT_FALSE(IsWindow(a));
  // Ids stay contiguous: with a gone, b moves from 101 down to 100.
  EXPECT_EQ(GetWindowWord(b, GWW_ID), 100);
  EXPECT_EQ(active(), b);
  SendMessage(client_, WM_MDIDESTROY, reinterpret_cast<WPARAM>(b), 0);
  EXPECT_EQ(active(), nullptr);
}

TEST_F(Mdi, DestroyingTheActiveChildDirectly) {
  HWND a = create("a");
  HWND b = create("b");
  HWND c = create("c");
  EXPECT_EQ(active(), c);
  // DestroyWindow goes past WM_MDIDESTROY, so the client has to notice the loss itself, choose
  // another active child and renumber the rest.
  DestroyWindow(c);
  HWND now = active();
  EXPECT_TRUE(now == a || now == b);
  DestroyWindow(a);
  EXPECT_EQ(active(), b);
  EXPECT_EQ(GetWindowWord(b, GWW_ID), 100);
  DestroyWindow(b);
  EXPECT_EQ(active(), nullptr);
}

TEST_F(Mdi, NextMaximizeRestore) {
  HWND a = create("a");
  HWND b = create("b");
  HWND c = create("c");
  EXPECT_EQ(active(), c);
  SendMessage(client_, WM_MDINEXT, 0, 0);
  HWND n1 = active();
  EXPECT_NE(n1, c);
  SendMessage(client_, WM_MDINEXT, 0, 0);
  SendMessage(client_, WM_MDINEXT, 0, 0);
  // Collecting the active child over three steps must give all three, whatever the direction; a
  // cycle that swings between two of them would fail.
  std::set<HWND> visited;
  for (int i = 0; i < 3; ++i) {
    visited.insert(active());
    SendMessage(client_, WM_MDINEXT, 0, 0);
  }
  EXPECT_EQ(visited, (std::set<HWND>{a, b, c}));
  SendMessage(client_, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(b), 0);
  SendMessage(client_, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(b), 0);
  bool maxed = false;
  EXPECT_EQ(active(&maxed), b);
  EXPECT_TRUE(maxed);
  RECT rc, rb;
  GetClientRect(client_, &rc);
  GetWindowRect(b, &rb);
  // The window rectangle is in screen coordinates, so widths are compared, not edges. A client
  // rectangle starts at 0, which makes rc.right its width.
  EXPECT_EQ(rb.right - rb.left, rc.right);
  // Activating another child while maximized keeps the maximized state.
  SendMessage(client_, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(a), 0);
  EXPECT_EQ(active(&maxed), a);
  EXPECT_TRUE(maxed);
  // The maximized state moves with the activation, so the child that lost it is back to normal.
  EXPECT_FALSE(IsZoomed(b));
  SendMessage(client_, WM_MDIRESTORE, reinterpret_cast<WPARAM>(a), 0);
  EXPECT_EQ(active(&maxed), a);
  EXPECT_FALSE(maxed);
  // An iconic child is restored the same way.
  ShowWindow(a, SW_MINIMIZE);
  EXPECT_TRUE(IsIconic(a));
  // The child's parent is the MDI client, so this reaches the same window as client_.
  SendMessage(GetParent(a), WM_MDIRESTORE, reinterpret_cast<WPARAM>(a), 0);
  EXPECT_FALSE(IsIconic(a));
  SendMessage(client_, WM_MDICASCADE, 0, 0);
  SendMessage(client_, WM_MDITILE, MDITILE_VERTICAL, 0);
  GetWindowRect(a, &rb);
  EXPECT_GT(rb.right - rb.left, 0);
}

TEST_F(Mdi, FrameResizesItsClient) {
  // FrameProc passes the size change to DefFrameProc with g_client, which fits the client to the
  // frame's new client area.
  MoveWindow(frame_, 0, 0, 800, 600, TRUE);
  RECT fc, cc;
  GetClientRect(frame_, &fc);
  GetClientRect(client_, &cc);
  EXPECT_EQ(cc.right, fc.right);
  EXPECT_EQ(cc.bottom, fc.bottom);
  // Destroying the frame takes its child windows with it, the client included.
  DestroyWindow(frame_);
  EXPECT_FALSE(IsWindow(client_));
}

} // namespace
