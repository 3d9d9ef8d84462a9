// What the data-mode window does for the record actions' neighbours: the
// command 7374 raises an action on the object its word names (nothing for
// a word whose object is gone, or before the data model is open), Ctrl+Break
// marks the session's break, and a status event whose value is not a text
// shows the value as text.
#include "fmdatamode.h"
#include "windowtest.h"

#include <gtest/gtest.h>

namespace {

using formtest::recordActions;
std::vector<formtest::RaisedAction> &g_actions = formtest::actionsRaised();

class RecordWindow : public formtest::RunningWindowFixture {
 protected:
  void SetUp() override {
    RunningWindowFixture::SetUp();
    startRunning(recordActions, RF_LANGEVENTS);
    g_actions.clear();
  }
};

TEST_F(RecordWindow, Command7374RaisesTheActionOnTheNamedObject) {
  FORMOBJ *box = add(d_, &BoxClass, 0, 0, 1440, 720);
  uint16_t word = Rs2ActionWord(box);
  ASSERT_NE(word, 0);
  EXPECT_EQ(Rs2ActionWord(box), word) << "one word per object";
  SendMessage(w_, FDM_ACTIONCOMMAND, word, ACT_NEXT_FIELD);
  ASSERT_EQ(g_actions.size(), 1u);
  EXPECT_EQ(g_actions[0].target, box);
  EXPECT_EQ(g_actions[0].action, ACT_NEXT_FIELD);
  // Before the data model is open, nothing is raised.
  d_->runFlags &= uint16_t(~RF_LANGEVENTS);
  SendMessage(w_, FDM_ACTIONCOMMAND, word, ACT_NEXT_FIELD);
  EXPECT_EQ(g_actions.size(), 1u);
  d_->runFlags |= RF_LANGEVENTS;
  // A word whose object went names nothing.
  Rs2DestroyObject(box);
  EXPECT_EQ(Rs2ActionForCommand(word), nullptr);
  SendMessage(w_, FDM_ACTIONCOMMAND, word, ACT_NEXT_FIELD);
  EXPECT_EQ(g_actions.size(), 1u);
}

TEST_F(RecordWindow, CtrlBreakMarksTheSessionsBreak) {
  ASSERT_NE(d_->sessionRecord, nullptr);
  d_->sessionRecord->flags &= uint16_t(~SRVSF_BREAK);
  SendMessage(w_, WM_KEYDOWN, VK_CANCEL, 1);
  EXPECT_TRUE(d_->sessionRecord->flags & SRVSF_BREAK);
  d_->sessionRecord->flags &= uint16_t(~SRVSF_BREAK);
}

TEST_F(RecordWindow, AStatusValueThatIsNoTextIsShownAsText) {
  VALUEREC number;
  Rs2InitValue(&number);
  number.type = RS2VT_LONG;
  number.data.i32 = 42;
  number.flags = 0; // not blank
  EVENTPACKET p;
  Rs2InitStatusPacket(&p, 0, nullptr);
  p.u.status.type = RS2VT_LONG;
  p.u.status.value = &number;
  p.eventId = JOVEV_STATUS;
  p.flags |= EPF_FORWARDED;
  p.target = d_;
  d_->objectFlags &= uint16_t(~(DOF_NOSTATUS | DOF_NOTSHOWN)); // a shown document with a status line
  statusTexts.clear();
  FMevent_Form(d_, &p);
  ASSERT_FALSE(statusTexts.empty());
  EXPECT_EQ(statusTexts.back(), "42");
  // A text is shown as it is.
  Rs2InitStatusPacket(&p, 0, "Bitte warten");
  p.eventId = JOVEV_STATUS;
  p.flags |= EPF_FORWARDED;
  p.target = d_;
  FMevent_Form(d_, &p);
  EXPECT_EQ(statusTexts.back(), "Bitte warten");
}

} // namespace
