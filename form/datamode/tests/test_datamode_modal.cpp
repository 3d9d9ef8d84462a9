// Modal forms: the desktop windows disabled around a modal run and enabled
// again afterwards (exactly those that were enabled before), and the
// deferred close that a leave or close asked while code runs waits for.
#include "fmdatamode.h"
#include "windowtest.h"

#include <gtest/gtest.h>

namespace {

class ModalTest : public formtest::WindowFixture {
 protected:
  HWND topLevel(const char *name) {
    return CreateWindow("STATIC", name, WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                        nullptr);
  }
};

TEST_F(ModalTest, DisablingTwiceKeepsTheFirstStateAndEnablingRestoresIt) {
  HWND w = nullptr;
  FORMMGR *d = windowedForm(&w);
  ASSERT_NE(d, nullptr);
  HWND open = topLevel("offen"), closed = topLevel("gesperrt");
  EnableWindow(closed, FALSE);
  FDMenableDesktopWindows(d, 0);
  ASSERT_NE(d->modalState, nullptr);
  FDMMODALSTATE *first = d->modalState;
  EXPECT_FALSE(IsWindowEnabled(open));
  EXPECT_FALSE(IsWindowEnabled(host_));
  EXPECT_TRUE(IsWindowEnabled(w)); // the form's own window stays usable
  EXPECT_EQ(first->count, 1);      // only the window that was disabled before is remembered
  FDMenableDesktopWindows(d, 0);
  EXPECT_EQ(d->modalState, first);
  EXPECT_EQ(d->modalState->count, 1);
  FDMenableDesktopWindows(d, 1);
  EXPECT_EQ(d->modalState, nullptr);
  EXPECT_TRUE(IsWindowEnabled(open));
  EXPECT_TRUE(IsWindowEnabled(host_));
  EXPECT_FALSE(IsWindowEnabled(closed));
  FDMenableDesktopWindows(d, 1); // nothing to enable: no state
  EXPECT_FALSE(IsWindowEnabled(closed));
  DestroyWindow(open);
  DestroyWindow(closed);
}

TEST_F(ModalTest, DeferredCloseWaitsForTheCodeAndPostsOnce) {
  struct Case {
    uint16_t pending;
    bool codeRuns, busy;
    uint16_t answer;
    unsigned command; // 0: nothing posted
    WPARAM param;
  } cases[] = {
      {0, false, false, 0, 0, 0},
      {RMF_LEAVEPENDING, true, false, 0, 0, 0},
      {RMF_CLOSEPENDING, false, true, 0, 0, 0},
      {RMF_LEAVEPENDING, false, false, 1, FDMCMD_LEAVE, 1},
      {RMF_CLOSEPENDING, false, false, 1, FDMCMD_CLOSE, 0},
      {RMF_LEAVEPENDING | RMF_CLOSEPENDING, false, false, 1, FDMCMD_CLOSE, 0},
  };
  for (const Case &c : cases) {
    HWND w = nullptr;
    FORMMGR *d = windowedForm(&w);
    ASSERT_NE(d, nullptr);
    pump();
    d->runModeFlags = uint16_t(c.pending | (c.codeRuns ? RMF_CODERUNNING : 0));
    if (c.busy) Rs2SetObjectBusy(d, 1);
    EXPECT_EQ(FMCHECKCLOSE(d), c.answer);
    MSG m{};
    bool posted = PeekMessage(&m, w, WM_COMMAND, WM_COMMAND, PM_REMOVE);
    EXPECT_EQ(posted, c.command != 0);
    if (posted) {
      EXPECT_EQ(m.wParam, c.command);
      EXPECT_EQ(m.lParam, LPARAM(c.param));
      EXPECT_EQ(FMCHECKCLOSE(d), 0); // carried out once
    }
    if (c.busy) Rs2SetObjectBusy(d, 0);
    d->runModeFlags = 0;
    DestroyWindow(w);
    pump();
  }
}

} // namespace
