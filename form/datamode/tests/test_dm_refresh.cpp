// Refresh of a running form on real tables: snapshots that put a walked
// link back where it stood, a record removed by another session while a
// snapshot was open, the change notices of another session reaching the
// form (a changed value, a deleted record, an edit of this form's own that
// survives), the record notice on a read-only link after its end, the
// refresh pass, and re-reading one link after its last record went.
#include "dmtest.h"

using datatest::OtherSession;
using datatest::Rows;

namespace {

using formtest::recordActions;
std::vector<formtest::RaisedAction> &g_raised = formtest::actionsRaised();

class Refresh : public dmtest::RunningForm {
 protected:
  void SetUp() override {
    RunningForm::SetUp();
    doc_->runFlags |= RF_CODEATTACHED; // events reach the document
    spyNotifications(&notices_);
    Rs2SetMethodHook(recordActions);
    addCustomers(datatest::kThree);
    k_ = open();
    ASSERT_EQ(FDMmoveRecord(doc_, nullptr, k_, MV_REGIONROW, 0, MV_FIRST), 0);
  }
  void TearDown() override {
    Rs2SetMethodHook(nullptr);
    RunningForm::TearDown();
  }
  int32_t key() { return (k_->state & RS_VALID) && !(k_->state & (RS_BOF | RS_EOF)) ? number(k_, 1) : -1; }
  // What another session did reaches this one as the engine's notice, and
  // the window's command as notification 31.
  void noticeArrives() {
    EngPollNotify();
    ASSERT_TRUE(k_->mode & LM_CHANGEDNOTICE) << "the engine's notice marked the link";
    k_->flags2 &= static_cast<uint16_t>(~TL2_CHANGEPOSTED); // the window took the command
    NOTIFYPACKET p{};
    p.type = FDMNP_TABLECHANGED;
    p.answer = k_;
    FMNOTIFY(doc_, &p);
  }

  size_t count(uint8_t type) const {
    return std::count_if(notices_.begin(), notices_.end(),
                         [type](const NOTIFYPACKET &p) { return p.type == type; });
  }

  std::vector<NOTIFYPACKET> notices_;
  TABLELINK *k_ = nullptr;
};

TEST_F(Refresh, ASnapshotPutsTheWalkedLinkBackAndKeepsTheFirstSavedState) {
  ASSERT_EQ(FMMOVERECORD(k_, 1, nullptr), 0);
  ASSERT_EQ(key(), 20);
  EXPECT_EQ(FDMENTERREFRESH(k_), 0);
  ASSERT_TRUE(k_->state & RS_SNAPSHOT);
  ASSERT_EQ(FMMOVERECORD(k_, 1, nullptr), 0);
  EXPECT_EQ(FDMENTERREFRESH(k_), 0) << "a second snapshot keeps the first";
  EXPECT_EQ(k_->snapRow, 1);
  ASSERT_EQ(key(), 30);
  FDMEXITREFRESH(k_);
  EXPECT_FALSE(k_->state & RS_SNAPSHOT);
  EXPECT_EQ(key(), 20);
  EXPECT_EQ(k_->currentRow, 1);

  // A mark makes the next move take the snapshot first.
  FDMmarkLinksForRefresh(k_);
  EXPECT_TRUE(k_->flags3 & TL3_REFRESHREQ);
  ASSERT_EQ(FMMOVERECORD(k_, 1, nullptr), 0);
  EXPECT_TRUE(k_->state & RS_SNAPSHOT);
  EXPECT_FALSE(k_->flags3 & TL3_REFRESHREQ);
  FDMEXITREFRESH(k_);
  EXPECT_EQ(key(), 20);
}

TEST_F(Refresh, ARecordRemovedDuringASnapshotIsReadAgainAfterIt) {
  ASSERT_EQ(FMMOVERECORD(k_, 1, nullptr), 0);
  ASSERT_EQ(FDMENTERREFRESH(k_), 0);
  OtherSession other(db_);
  ASSERT_EQ(other.remove(20), 0);
  FDMEXITREFRESH(k_);
  EXPECT_FALSE(k_->mode & LM_REFRESHPENDING) << "no cancel is owed: the link held no lock";
  EXPECT_TRUE(k_->mode & LM_CHANGEDNOTICE) << "the link is to be re-read";
  EXPECT_EQ(key(), 30) << "the record gave way to its neighbour";
}

TEST_F(Refresh, AnotherSessionsChangeAndDeletionReachTheForm) {
  OtherSession other(db_);
  ASSERT_EQ(other.rename(10, "Adler"), 0);
  noticeArrives();
  EXPECT_FALSE(k_->mode & LM_CHANGEDNOTICE) << "the notice was handled";
  EXPECT_EQ(text(k_, 2), "Adler");
  EXPECT_FALSE(k_->state & RS_SNAPSHOT) << "no snapshot stays open";
  EXPECT_GE(count(FDMNP_TABLECHANGED), 1u);

  ASSERT_EQ(other.remove(10), 0);
  noticeArrives();
  EXPECT_EQ(key(), 20) << "the deleted record gave way to the next";
  EXPECT_EQ(FMNUMBERRECORDS(k_), 2);
}

TEST_F(Refresh, AnEditInProgressSurvivesAnotherSessionsChange) {
  ASSERT_EQ(FMFIELDPUT(k_, 2, "Mein"), 0);
  ASSERT_TRUE(k_->state & RS_LOCKED);
  OtherSession other(db_);
  ASSERT_EQ(other.rename(20, "Brandt"), 0);
  ASSERT_EQ(other.remove(30), 0);
  noticeArrives();
  EXPECT_TRUE(k_->state & RS_LOCKED);
  EXPECT_TRUE(k_->state & RS_CHANGED);
  EXPECT_EQ(text(k_, 2), "Mein") << "the pending edit is kept";
  ASSERT_EQ(FMendRecordEdit(doc_, k_, 0), 0);
  EXPECT_EQ(stored("KUNDEN"), (Rows{{10, "Mein"}, {20, "Brandt"}}));
}

TEST_F(Refresh, ARecordNoticeOnAReadOnlyLinkAfterItsEndStepsBack) {
  FORMOBJ *field = add(doc_, &FieldClass, 0, 200, 1000, 300);
  doc_->activeObject = field;
  ASSERT_EQ(FMLASTRECORD(k_), 0);
  ASSERT_EQ(FMMOVERECORD(k_, 1, nullptr), ENGERR_EOF);
  ASSERT_TRUE(k_->state & RS_EOF);
  k_->flags2 |= TL2_READONLY;
  g_raised.clear();
  EXPECT_EQ(FDMrecordNotice(doc_, k_), 0);
  ASSERT_EQ(g_raised.size(), 1u);
  EXPECT_EQ(g_raised[0].target, field);
  EXPECT_EQ(g_raised[0].action, ACT_PREV_RECORD) << "the form steps back onto the last record";
  k_->flags2 &= static_cast<uint16_t>(~TL2_READONLY);
  g_raised.clear();
  EXPECT_EQ(FDMrecordNotice(doc_, k_), 0);
  EXPECT_TRUE(g_raised.empty()) << "a writable link keeps the empty row";
  EXPECT_EQ(FDMrecordNotice(doc_, nullptr), 0);
  doc_->activeObject = nullptr;
}

// A record notice while an unbound field is being edited keeps its edit:
// the field's edit state is saved whole and put back (the sanitizer build
// sees a save into a buffer smaller than the state).
TEST_F(Refresh, ARecordNoticeKeepsTheEditOfAFieldBeingEdited) {
  FORMOBJ *field = add(doc_, &FieldClass, 0, 200, 1000, 300);
  doc_->activeObject = field;
  field->selFlags |= SEL_EDITING;
  EXPECT_EQ(FDMrecordNotice(doc_, k_), 0);
  EXPECT_TRUE(field->selFlags & SEL_EDITING) << "the edit goes on";
  field->selFlags &= static_cast<uint16_t>(~SEL_EDITING);
  doc_->activeObject = nullptr;
}

TEST_F(Refresh, TheRefreshPassTellsTheObjectsAndKeepsOrEndsTheSnapshots) {
  struct Case {
    uint16_t keep;
    bool snapshotOpen; // opened by an object before the pass
    bool marked, openAfter;
  } cases[] = {
      {1, false, true, false}, // kept: the model is marked again for the next access
      {0, false, false, false},
      {0, true, false, false}, // ended
      {1, true, false, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.keep * 10 + c.snapshotOpen);
    notices_.clear();
    if (c.snapshotOpen) { ASSERT_EQ(FDMENTERREFRESH(k_), 0); }
    doc_->objectFlags |= DOF_NEEDSREFRESH;
    doc_->runModeFlags |= RMF_EVENTSLIVE;
    FDMrefreshPass(doc_, c.keep);
    EXPECT_EQ(count(NP_REFRESHVIEW), 1u);
    EXPECT_FALSE(doc_->objectFlags & DOF_NEEDSREFRESH);
    EXPECT_FALSE(doc_->runFlags & RF_REFRESHING);
    EXPECT_EQ((k_->flags3 & TL3_REFRESHREQ) != 0, c.marked);
    EXPECT_EQ((k_->state & RS_SNAPSHOT) != 0, c.openAfter);
    FDMEXITREFRESH(k_);
  }
  // Nothing while leaving is requested, nor without a request.
  notices_.clear();
  doc_->objectFlags |= DOF_NEEDSREFRESH;
  doc_->runModeFlags |= RMF_LEAVEREQUEST;
  FDMrefreshPass(doc_, 0);
  doc_->runModeFlags &= static_cast<uint16_t>(~RMF_LEAVEREQUEST);
  doc_->objectFlags &= static_cast<uint16_t>(~DOF_NEEDSREFRESH);
  FDMrefreshPass(doc_, 0);
  EXPECT_EQ(count(NP_REFRESHVIEW), 0u);
}

TEST_F(Refresh, ReReadingAfterTheLastRecordWentKeepsTheEmptyRowOfAWritableLink) {
  // A writable link keeps the empty row after the end; a read-only one steps back onto the new last record.
  for (bool readOnly : {false, true}) {
    SCOPED_TRACE(readOnly);
    ASSERT_EQ(FMLASTRECORD(k_), 0);
    int32_t last = key();
    OtherSession other(db_);
    ASSERT_EQ(other.remove(last), 0);
    EXPECT_EQ(FMRESYNCHRECORD(k_, readOnly ? 0 : 1), 0);
    EXPECT_EQ(key(), readOnly ? last - 10 : -1);
    EXPECT_EQ(k_->regionRow, k_->currentRow);
  }
}

} // namespace
