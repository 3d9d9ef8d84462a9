// Ctrl+Break stops a method of a running form: a Ctrl+Break waiting in the
// form window's queue while the method loops marks the session, the run
// stops quietly with the user-cancel code (never shown) and the mark is
// cleared; a mark left from before the method started stops nothing.
#include "dmtest.h"
#include "fmdatamode.h"
#include "fmevents.h"

#include <exe_lang.h>
#include <windows.h>

namespace {

const char *kLoop = "var i = 0\nwhile i < 5000\n  i = i + 1\nend while\nallow";

class DataModeBreak : public dmtest::FormToRun {
 protected:
  void SetUp() override {
    FormToRun::SetUp();
    model(false);
    box_ = add(doc_, &BoxClass, 0, 0, 1440, 720);
    setName(box_, "Rahmen");
    ASSERT_EQ(Rs2SetMethodText(box_, JOVEV_ACTION, kLoop), 0);
    window_ = CreateWindow("STATIC", "form", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                           nullptr);
    ASSERT_EQ(FDMDATAMODE(doc_), 0);
    doc_->window = reinterpret_cast<uintptr_t>(window_);
    ASSERT_NE(doc_->sessionRecord, nullptr);
  }
  void TearDown() override {
    doc_->window = 0;
    FormToRun::TearDown();
    if (window_) DestroyWindow(window_);
  }
  // The box's method runs for an action: the packet's result.
  uint32_t runMethod() {
    EVENTPACKET p;
    Rs2InitActionPacket(&p, ACT_NEXT_FIELD, nullptr);
    FMCALLMETHOD(box_, JOVEV_ACTION, &p);
    return p.result;
  }
  bool keyQueued() {
    MSG m{};
    return PeekMessage(&m, window_, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE) != 0;
  }

  FORMOBJ *box_ = nullptr;
  HWND window_ = nullptr;
};

TEST_F(DataModeBreak, ACtrlBreakWhileTheMethodLoopsStopsIt) {
  PostMessage(window_, WM_KEYDOWN, VK_CANCEL, 1);
  EXPECT_EQ(runMethod(), FMERR_CANCELLED);
  ASSERT_NE(ExeLastRunError(), nullptr);
  EXPECT_EQ(ExeLastRunError()->code, FMERR_CANCELLED);
  EXPECT_FALSE(doc_->sessionRecord->flags & SRVSF_BREAK) << "the stop took the mark";
  EXPECT_FALSE(keyQueued()) << "the key went to the stop, not to the form";
  EXPECT_EQ(runMethod(), 0u) << "the next run goes to its end";
}

TEST_F(DataModeBreak, AMarkFromBeforeTheRunStopsNothing) {
  doc_->sessionRecord->flags |= SRVSF_BREAK;
  EXPECT_EQ(runMethod(), 0u);
  EXPECT_FALSE(doc_->sessionRecord->flags & SRVSF_BREAK);
}

TEST_F(DataModeBreak, AnotherKeyFirstInTheQueueIsLeftThere) {
  PostMessage(window_, WM_KEYDOWN, 'A', 1);
  EXPECT_EQ(runMethod(), 0u);
  EXPECT_TRUE(keyQueued());
  MSG m{};
  PeekMessage(&m, window_, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE);
}

} // namespace
