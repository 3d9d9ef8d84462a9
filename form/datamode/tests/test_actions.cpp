// Action routing up the container chain and the Library document class.
#include "fmactions.h"
#include "formtest.h"

#include <hostmsg.h>
#include <windows.h>

using namespace formtest;

namespace {

// A container class whose slot 34 handles only the actions it is told to,
// and records what it was offered.
struct Offer {
  // The container that was asked and the object the move started from, kept as bare pointers for
  // identity checks only.
  void *container, *origin;
  uint16_t action;
};
std::vector<Offer> g_offers;
uint16_t g_handles = 0;
// Stands in for the class's own focus move. Answering FMERR_NOTHANDLED2 sends the action on to the
// next container up, while 0 ends the walk, so the list shows who was asked and in which order.
uint16_t offered(void *self, void *origin, uint16_t action) {
  g_offers.push_back({self, origin, action});
  return action == g_handles ? 0 : FMERR_NOTHANDLED2;
}

// Builds document, outer box, inner box and field, nested in that order, so an action passed up
// from the field meets inner_ before outer_.
class Actions : public FormFixture {
 protected:
  void SetUp() override {
    FormFixture::SetUp();
    // The slot table belongs to the class and outlives the fixture, so the old entry is kept and
    // put back in TearDown; otherwise later tests would still reach the recorder.
    saved_ = BoxClass.slots[FO_moveFocus];
    BoxClass.slots[FO_moveFocus] = slotOf(offered);
    g_offers.clear();
    g_handles = 0;
    doc_ = makeDoc(&FormDataClass);
    outer_ = add(doc_, &BoxClass, 0, 0, 5000, 5000);
    inner_ = add(outer_, &BoxClass, 0, 0, 1000, 1000);
    field_ = add(inner_, &FieldClass, 0, 0, 100, 100);
  }
  void TearDown() override {
    FormFixture::TearDown();
    BoxClass.slots[FO_moveFocus] = saved_;
  }
  RS2PROC saved_ = nullptr;
  FORMMGR *doc_ = nullptr;
  FORMOBJ *outer_ = nullptr, *inner_ = nullptr, *field_ = nullptr;
};

TEST_F(Actions, AltArrowsBecomePlainMoves) {
  EXPECT_EQ(FOmapNavAction(ACT_FIELD_UP), ACT_MOVE_UP);
  EXPECT_EQ(FOmapNavAction(ACT_FIELD_RIGHT), ACT_MOVE_RIGHT);
  EXPECT_EQ(FOmapNavAction(ACT_NEXT_FIELD), ACT_NEXT_FIELD);
  // Only the translated code is accepted, so a result of 0 proves that the mapping happens before
  // the first container is asked.
  g_handles = ACT_MOVE_UP;
  EXPECT_EQ(FOpassActionUp(field_, nullptr, ACT_FIELD_UP), 0);
  ASSERT_FALSE(g_offers.empty());
  EXPECT_EQ(g_offers[0].action, ACT_MOVE_UP);
  EXPECT_EQ(g_offers[0].container, inner_);
  EXPECT_EQ(g_offers[0].origin, field_);
}

TEST_F(Actions, NextGroupInsideAGroupStopBecomesNextField) {
  // inner_ is offered the group move and declines; once the walk has passed this group stop,
  // outer_ is offered ACT_NEXT_FIELD instead, which ends it.
  inner_->head.layoutFlags |= LF_GROUPSTOP;
  g_handles = ACT_NEXT_FIELD;
  EXPECT_EQ(FOpassActionUp(field_, nullptr, ACT_NEXT_GROUP), 0);
  ASSERT_EQ(g_offers.size(), 2u);
  EXPECT_EQ(g_offers[0].action, ACT_NEXT_GROUP);
  EXPECT_EQ(g_offers[1].container, outer_);
  EXPECT_EQ(g_offers[1].action, ACT_NEXT_FIELD);
  EXPECT_EQ(FOfindFocusContainer(field_), inner_);
}

TEST_F(Actions, AnActionNobodyHandlesEndsAtTheDocument) {
  // With g_handles at 0 both boxes decline, and the caller gets FMERR_NOMOVE rather than the
  // boxes' FMERR_NOTHANDLED2.
  EXPECT_EQ(FOpassActionUp(field_, nullptr, ACT_MOVE_LEFT), FMERR_NOMOVE);
  // Both containers were asked on the way up (the document's own walk may
  // offer the move to its children again: they take part in data mode).
  ASSERT_GE(g_offers.size(), 2u);
  EXPECT_EQ(g_offers[0].container, inner_);
  EXPECT_EQ(g_offers[1].container, outer_);
  inner_->head.layoutFlags &= ~LF_GROUPSTOP;
  EXPECT_EQ(FOfindFocusContainer(field_), outer_) << "the topmost object without a group stop";
}

TEST_F(Actions, LibraryHasNoScrollBarsNorAuxiliaryWindows) {
  FORMMGR *lib = makeDoc(&LibraryClass);
  ASSERT_NE(lib, nullptr);
  EXPECT_EQ(lib->designType, DT_LIBRARY);
  EXPECT_EQ(lib->viewOptions & 0x000F, 0);
  EXPECT_EQ(lib->viewFlags[2] & (0x0004 | 0x0020 | 0x0040), 0);
  EXPECT_TRUE(lib->viewFlags[0] & 0x1000);
  auto proc = Rs2Slot<LRESULT (*)(void *, HWND, UINT, WPARAM, LPARAM)>(lib->head.cls, SLOT_Form_WndProc);
  ASSERT_NE(proc, nullptr);
  EXPECT_EQ(proc(lib, nullptr, WM_NCPAINT, 0, 0), 0);
  // The same message answers 0 in design mode and 1 once DF_DESIGNMODE is cleared below.
  EXPECT_EQ(proc(lib, nullptr, HM_WORKDIRCHANGED, 0, 0), 0) << "design mode";
  lib->docFlags &= ~DF_DESIGNMODE;
  EXPECT_EQ(proc(lib, nullptr, HM_WORKDIRCHANGED, 0, 0), 1);
  EVENTPACKET p;
  Rs2InitEventPacket(&p);
  p.eventId = 28;
  EXPECT_EQ(FMevent_Library(lib, &p), 0u) << "no other object's code runs: not re-raised";
}

} // namespace
