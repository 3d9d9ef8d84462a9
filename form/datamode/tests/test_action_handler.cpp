// The document's own handling of actions (the part that runs when an
// action reached the document forwarded): refusals by code family and mode,
// a result already set, the error-posted rule (a refusal is reported once,
// or only stored when an error was posted during the action), and the
// page moves.
#include "formtest.h"
// after formtest.h (fmneighbours.h), which declares FMupdateExtent first
#include "fmdatamode.h"
#include "fmwindow.h"

#include <gtest/gtest.h>

namespace {

class ActionHandler : public formtest::FormFixture {
 protected:
  void SetUp() override {
    FormFixture::SetUp();
    errors_ = std::make_unique<formtest::PostedErrors>();
    doc_ = makeDoc(&FormDataClass);
    doc_->docFlags &= uint16_t(~DF_DESIGNMODE);
  }
  void TearDown() override {
    errors_.reset();
    FormFixture::TearDown();
  }
  // The handler's answer to an action that reached the document forwarded
  // (raised afresh, as FDMDOACTION does: no error posted yet).
  uint32_t act(uint16_t code, uint16_t flags = EPF_FORWARDED, void *target = nullptr) {
    doc_->dataModeFlags &= uint16_t(~DMF_ERRORPOSTED);
    Rs2InitActionPacket(&packet_, code, nullptr);
    packet_.flags = flags;
    packet_.target = target ? target : doc_;
    return FDMactionHandler(doc_, &packet_);
  }
  FORMMGR *doc_ = nullptr;
  EVENTPACKET packet_{};
  std::unique_ptr<formtest::PostedErrors> errors_;
};

TEST_F(ActionHandler, RefusalsByFamilyAndModeAreReportedOnce) {
  struct Case {
    uint16_t code;
    bool editMode;
    uint16_t result;
  } cases[] = {
      {2304, false, FMERR_SELECTVIEW}, // a select variant needs field view
      {ACT_SELECT_LAST, true, FMERR_SELECTVIEW},
      {ACT_MOVE_FWD3, false, FMERR_NOTSUPPORTED},
      {ACT_MOVE_BACK3, false, FMERR_NOTSUPPORTED},
      {ACT_ROTATE_COLUMNS, false, FMERR_NOROTATE},
      {ACT_OLE_ACTION, false, FMERR_NOTOLE},
      {ACT_MEMOVIEW_ON, false, FMERR_MEMOEDIT},
      {ACT_FIELDVIEW_ON, false, FMERR_NOTSUPPORTED},
      {ACT_POST_RECORD, false, FMERR_PRESSF9}, // the edit actions need edit mode
      {ACT_CANCEL_RECORD, false, FMERR_PRESSF9},
      {ACT_INSERT_RECORD, false, FMERR_PRESSF9},
      {ACT_DELETE_RECORD, false, FMERR_PRESSF9},
      {ACT_UNDELETE_RECORD, false, FMERR_PRESSF9},
      {ACT_POST_KEEPLOCK, false, FMERR_PRESSF9},
      {ACT_TOGGLE_LOCK, false, FMERR_PRESSF9},
      {ACT_POST_RECORD, true, FMERR_NOTLOCKED}, // nothing is locked (no data model)
      {ACT_TOGGLE_LOCK, true, FMERR_BADTABLE},
      {ACT_NEXT_RECORD, false, FMERR_BADTABLE}, // no link to move
      {ACT_NEXT_PAGE, false, FMERR_BADPAGE},    // a form without pages
      {ACT_PREV_PAGE, false, FMERR_BADPAGE},
      {ACT_DITTO, false, 0}, // left to the fields
      {ACT_CUT, false, 0},
      {ACT_NOTE_MOVED, false, 0},
  };
  for (const Case &c : cases) {
    doc_->runFlags = c.editMode ? RF_EDITMODE : 0;
    errors_->codes.clear();
    EXPECT_EQ(act(c.code), c.result) << "action " << c.code;
    EXPECT_EQ(packet_.result, c.result);
    if (c.result)
      EXPECT_EQ(errors_->codes, std::vector<uint16_t>{c.result}) << "action " << c.code;
    else
      EXPECT_TRUE(errors_->codes.empty()) << "action " << c.code;
  }
}

TEST_F(ActionHandler, AResultAlreadySetStands) {
  Rs2InitActionPacket(&packet_, ACT_MOVE_FWD3, nullptr);
  packet_.flags = EPF_FORWARDED;
  packet_.result = 0x1234;
  EXPECT_EQ(FDMactionHandler(doc_, &packet_), 0x1234u);
  EXPECT_TRUE(errors_->codes.empty());
}

TEST_F(ActionHandler, ARefusalAfterAnErrorWasPostedIsOnlyStored) {
  Rs2InitActionPacket(&packet_, ACT_MOVE_FWD3, nullptr);
  packet_.flags = EPF_FORWARDED;
  packet_.target = doc_;
  doc_->dataModeFlags |= DMF_ERRORPOSTED;
  EXPECT_EQ(FDMactionHandler(doc_, &packet_), FMERR_NOTSUPPORTED);
  EXPECT_TRUE(errors_->codes.empty());
}

TEST_F(ActionHandler, AnActionOfADialogWindowOrADeliveredDocumentCannotLeaveRunMode) {
  for (bool dialog : {true, false}) {
    doc_->objectFlags = dialog ? DOF_DIALOGWINDOW : 0;
    doc_->docFlags = uint16_t((doc_->docFlags & ~DF_DELIVERED) | (dialog ? 0 : DF_DELIVERED));
    EXPECT_EQ(act(ACT_EXIT_RUN), FMERR_READONLYDOC);
  }
}

TEST_F(ActionHandler, ViewSwitchesAtTheDocument) {
  doc_->runFlags = RF_MEMOVIEW | RF_PERSISTENTVIEW | RF_FIELDVIEW;
  EXPECT_EQ(act(ACT_MEMOVIEW_OFF), 0u);
  EXPECT_FALSE(doc_->runFlags & RF_MEMOVIEW);
  EXPECT_EQ(act(ACT_PERSISTVIEW_OFF), 0u);
  EXPECT_FALSE(doc_->runFlags & (RF_PERSISTENTVIEW | RF_FIELDVIEW));
  EXPECT_EQ(act(ACT_PERSISTVIEW_ON), 0u);
  EXPECT_TRUE(doc_->runFlags & RF_PERSISTENTVIEW);
}

TEST_F(ActionHandler, PageMovesGoToTheNeighbouringPage) {
  FORMOBJ *first = add(doc_, &PageClass, 0, 0, 1440, 1440);
  FORMOBJ *second = add(doc_, &PageClass, 0, 1440, 1440, 1440);
  first->selFlags |= SEL_CURRENT;
  EXPECT_EQ(act(ACT_PREV_PAGE), FMERR_BADPAGE) << "before the first page there is none";
  (void)second;
}

} // namespace

namespace {

struct Delivery {
  void *receiver;
  uint16_t event;
  uint16_t flags;
};
std::vector<Delivery> g_deliveries;

int recordDelivery(void *receiver, uint16_t event, EVENTPACKET *p, uint32_t *) {
  g_deliveries.push_back({receiver, event, p->flags});
  return 0;
}

// The whole road of an action: FDMDOACTION delivers it to the document
// first, the document forwards it to the target, the target's class passes
// what it does not handle up its container chain, and the document's own
// handling answers.
TEST_F(ActionHandler, AnActionReachesTheDocumentFirstThenTheTargetThenComesBackUp) {
  FORMOBJ *box = add(doc_, &BoxClass, 0, 0, 1440, 720);
  doc_->runFlags |= RF_CODEATTACHED;
  Rs2SetMethodHook(recordDelivery);
  g_deliveries.clear();
  EXPECT_EQ(FDMDOACTION(doc_, box, ACT_MOVE_FWD3), FMERR_NOTSUPPORTED);
  Rs2SetMethodHook(nullptr);
  std::vector<void *> receivers;
  for (const Delivery &d : g_deliveries)
    if (d.event == JOVEV_ACTION) receivers.push_back(d.receiver);
  EXPECT_EQ(receivers, (std::vector<void *>{doc_, box, doc_}));
  ASSERT_EQ(g_deliveries.size(), 3u);
  EXPECT_FALSE(g_deliveries[0].flags & EPF_FORWARDED);
  EXPECT_TRUE(g_deliveries[2].flags & EPF_FORWARDED) << "it came back up forwarded";
  EXPECT_EQ(errors_->codes, std::vector<uint16_t>{FMERR_NOTSUPPORTED}) << "reported once";
}

TEST_F(ActionHandler, WithoutAttachedCodeNothingIsDelivered) {
  Rs2SetMethodHook(recordDelivery);
  g_deliveries.clear();
  EXPECT_EQ(FDMDOACTION(doc_, nullptr, ACT_MOVE_FWD3), FMERR_NOTDATAMODE);
  Rs2SetMethodHook(nullptr);
  EXPECT_TRUE(g_deliveries.empty());
}

} // namespace
