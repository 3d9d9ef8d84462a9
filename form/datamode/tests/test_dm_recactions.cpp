// The record editing actions of a running form on KUNDEN (and AUFTRAG):
// lock, post, post keeping the lock, cancel, the lock toggle, insert,
// delete and undelete, raised on a field or on the document as keys, menu
// commands and methods raise them, each checked against what the tables
// hold afterwards; the edit/lock/deleted queries, FDMANYLOCKED over every
// link, and FDMCANEDITDATA locking or inserting on the first edit.
#include "dmtest.h"
#include "fmrecactions.h"
#include "fmsummary.h"
#include "fieldservices.h"
#include "fmwindow.h"
#include "formfield.h"

#include <algorithm>

using datatest::Rows;

namespace {

using datatest::kThree;

// Records the notifications that reach the document's top-level Boxes.
std::vector<uint8_t> g_notices;
uint32_t noticeSlot(void *, NOTIFYPACKET *p) {
  g_notices.push_back(p->type);
  return 0;
}

class RecActions : public dmtest::FormToRun {
 protected:
  void SetUp() override {
    FormToRun::SetUp();
    savedBoxNotify_ = BoxClass.slots[FO_notify];
    BoxClass.slots[FO_notify] = formtest::slotOf(noticeSlot);
    g_notices.clear();
  }
  void TearDown() override {
    leaveDataMode();
    BoxClass.slots[FO_notify] = savedBoxNotify_;
    FormToRun::TearDown();
  }
  // The form runs in edit mode with a field on KUNDEN's Name.
  void start(bool withDetail = false) {
    link_ = model(withDetail);
    name_ = field(link_, 2, 0);
    add(doc_, &BoxClass, 0, 2000, 200, 200);
    ASSERT_EQ(FDMDATAMODE(doc_), 0);
    ASSERT_EQ(FDMenterEditMode(doc_), 0);
    doc_->activeObject = name_;
    posted().clear();
  }
  FORMOBJ *field(TABLELINK *l, uint16_t n, int32_t top) {
    auto *f = FFfield(add(doc_, &FieldClass, 0, top, 2880, 360));
    f->binding.kind = FR_FIELD;
    f->binding.link = l;
    f->binding.field = n;
    return &f->obj;
  }
  uint16_t act(uint16_t action, void *target, uint16_t flags = 0) {
    return FDMdoActionFlags(doc_, target, action, flags);
  }
  std::string shownName() { return text(link_, 2); }
  bool locked() const { return link_->state & RS_LOCKED; }

  TABLELINK *link_ = nullptr;
  FORMOBJ *name_ = nullptr;
  RS2PROC savedBoxNotify_ = nullptr;
};

// One scenario per row, run from a fresh record 10 "Abel": an optional
// lock and change of Name, then the action on the field or the document
// (as a key would raise it: packet flags EPF_FROMKEYMAP).
TEST_F(RecActions, LockPostAndCancelByTarget) {
  enum Target { kField, kDocument, kKey };
  struct Case {
    const char *what;
    bool lockFirst;
    const char *change; // null: none
    uint16_t action;
    Target target;
    uint16_t result;
    bool lockedAfter;
    const char *storedName; // KUNDEN's name of record 10 afterwards
    const char *shown;
  } cases[] = {
      {"post on the document, nothing locked", false, nullptr, ACT_POST_RECORD, kDocument, FMERR_NOTLOCKED,
       false, "Abel", "Abel"},
      {"post by key, nothing locked", false, nullptr, ACT_POST_RECORD, kKey, FMERR_NOTLOCKED, false, "Abel",
       "Abel"},
      {"post on a field whose record is not locked", false, nullptr, ACT_POST_RECORD, kField, 0, false,
       "Abel", "Abel"},
      {"cancel on the document, nothing locked", false, nullptr, ACT_CANCEL_RECORD, kDocument,
       FMERR_NOTLOCKED, false, "Abel", "Abel"},
      {"lock on the field", false, nullptr, ACT_LOCK_RECORD, kField, 0, true, "Abel", "Abel"},
      {"post on the field", true, "Adler", ACT_POST_RECORD, kField, 0, false, "Adler", "Adler"},
      {"post on the document", true, "Adler", ACT_POST_RECORD, kDocument, 0, false, "Adler", "Adler"},
      {"post by key goes to the locked link", true, "Adler", ACT_POST_RECORD, kKey, 0, false, "Adler",
       "Adler"},
      {"post keeping the lock", true, "Adler", ACT_POST_KEEPLOCK, kField, 0, true, "Adler", "Adler"},
      {"cancel on the field", true, "Adler", ACT_CANCEL_RECORD, kField, 0, false, "Abel", "Abel"},
      {"cancel by key", true, "Adler", ACT_CANCEL_RECORD, kKey, 0, false, "Abel", "Abel"},
      {"toggle on an unlocked record locks", false, nullptr, ACT_TOGGLE_LOCK, kField, 0, true, "Abel",
       "Abel"},
      {"toggle on a locked record posts", true, "Adler", ACT_TOGGLE_LOCK, kField, 0, false, "Adler", "Adler"},
      {"toggle on the document posts", true, "Adler", ACT_TOGGLE_LOCK, kDocument, 0, false, "Adler", "Adler"},
  };
  start();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    if (c.lockFirst) { ASSERT_EQ(act(ACT_LOCK_RECORD, name_), 0); }
    if (c.change) { ASSERT_EQ(FMFIELDPUT(link_, 2, c.change), 0); }
    void *target = c.target == kField ? static_cast<void *>(name_) : doc_;
    uint16_t flags = c.target == kKey ? uint16_t(EPF_FROMKEYMAP) : 0;
    if (c.target == kKey) target = name_;
    EXPECT_EQ(act(c.action, target, flags), c.result);
    EXPECT_EQ(locked(), c.lockedAfter);
    EXPECT_EQ(FDMRECORDLOCKED(doc_), c.lockedAfter ? 1 : 0);
    EXPECT_EQ(shownName(), c.shown);
    EXPECT_EQ(stored("KUNDEN"), (Rows{{10, c.storedName}, {20, "Berg"}, {30, "Cornelius"}}));
    // Back to the start: nothing locked, Abel stored and shown.
    FMcancelRecordEdit(doc_, link_, FE_DETAILS);
    if (stored("KUNDEN")[0].second != "Abel") {
      ASSERT_EQ(act(ACT_LOCK_RECORD, name_), 0);
      ASSERT_EQ(FMFIELDPUT(link_, 2, "Abel"), 0);
      ASSERT_EQ(act(ACT_POST_RECORD, name_), 0);
    }
  }
}

TEST_F(RecActions, TheEditActionsNeedEditMode) {
  start();
  ASSERT_EQ(FDMleaveEditMode(doc_, 0), 0);
  for (uint16_t action : {ACT_POST_RECORD, ACT_CANCEL_RECORD, ACT_TOGGLE_LOCK, ACT_INSERT_RECORD,
                          ACT_DELETE_RECORD, ACT_POST_KEEPLOCK, ACT_UNDELETE_RECORD})
    EXPECT_EQ(act(action, name_), FMERR_PRESSF9) << action;
  EXPECT_EQ(FDMCANEDITDATA(name_, 0), FMERR_PRESSF9);
  EXPECT_EQ(stored("KUNDEN"), kThree);
}

// A refused post keeps the record locked with its change, and the table
// as it was: the new key collides with record 20's.
TEST_F(RecActions, ARefusedPostKeepsTheLockAndTheChange) {
  start();
  ASSERT_EQ(act(ACT_LOCK_RECORD, name_), 0);
  int32_t taken = 20;
  ASSERT_EQ(FMFIELDPUT(link_, 1, &taken), 0);
  EXPECT_NE(act(ACT_POST_RECORD, name_), 0);
  EXPECT_TRUE(locked());
  EXPECT_EQ(number(link_, 1), 20);
  EXPECT_EQ(stored("KUNDEN"), kThree);
}

// Two links on the root chain, KUNDEN and AUFTRAG: a lock held by the
// second alone is seen by FDMANYLOCKED, so the lock toggle on the document
// posts it instead of locking the first link.
TEST_F(RecActions, AnyLockedAsksEveryLink) {
  addOrders({{10, 1}, {20, 2}});
  TABLELINK *kunden = model(false);
  TABLELINK *orders = FMCREATETABLELINK(session_, auftrag_.c_str());
  FMADDTABLELINK(orders, kunden, 0); // the second link of the root chain
  FMSETTABLESESSION(doc_, kunden);
  link_ = kunden;
  field(orders, 3, 0);
  ASSERT_EQ(FDMDATAMODE(doc_), 0);
  ASSERT_EQ(FDMenterEditMode(doc_), 0);
  ASSERT_NE(orders->cursor, nullptr);
  EXPECT_EQ(FDMANYLOCKED(doc_), 0);
  ASSERT_EQ(FMlockRecordTree(doc_, orders), 0);
  EXPECT_FALSE(kunden->state & RS_LOCKED);
  EXPECT_EQ(FDMANYLOCKED(doc_), 1) << "the second link's lock counts";
  ASSERT_EQ(FMFIELDPUT(orders, 3, "Tisch"), 0);
  EXPECT_EQ(act(ACT_TOGGLE_LOCK, doc_), 0);
  EXPECT_EQ(FDMANYLOCKED(doc_), 0) << "the toggle posted the second link";
  EXPECT_FALSE(kunden->state & RS_LOCKED) << "and did not lock the first";
  EXPECT_EQ(stored("AUFTRAG"), (Rows{{10, "1"}, {20, "2"}}));
  EXPECT_EQ(text(orders, 3), "Tisch");
}

TEST_F(RecActions, InsertAddsARecordAndRefusesToNest) {
  start();
  ASSERT_EQ(act(ACT_NEXT_RECORD, name_), 0);
  g_notices.clear();
  ASSERT_EQ(act(ACT_INSERT_RECORD, name_), 0);
  EXPECT_TRUE(link_->state & RS_INSERTING);
  EXPECT_NE(std::find(g_notices.begin(), g_notices.end(), FDMNP_INSERTED), g_notices.end());
  EXPECT_FALSE(link_->flags2 & TL2_INSERTING) << "the running mark is gone after the insert";
  int32_t key = 15;
  ASSERT_EQ(FMFIELDPUT(link_, 1, &key), 0);
  ASSERT_EQ(FMFIELDPUT(link_, 2, "Bach"), 0);
  ASSERT_EQ(act(ACT_POST_RECORD, name_), 0);
  EXPECT_EQ(stored("KUNDEN"), (Rows{{10, "Abel"}, {15, "Bach"}, {20, "Berg"}, {30, "Cornelius"}}));
  // An insert raised while one runs on the link (a method of the new record).
  link_->flags2 |= TL2_INSERTING;
  EXPECT_EQ(act(ACT_INSERT_RECORD, name_), FMERR_INSERTRUNNING);
  link_->flags2 &= uint16_t(~TL2_INSERTING);
  EXPECT_FALSE(link_->state & RS_INSERTING);
}

// An insert while a changed record is locked posts that record first.
TEST_F(RecActions, InsertPostsTheRecordItLeaves) {
  start();
  ASSERT_EQ(act(ACT_LOCK_RECORD, name_), 0);
  ASSERT_EQ(FMFIELDPUT(link_, 2, "Adler"), 0);
  ASSERT_EQ(act(ACT_INSERT_RECORD, name_), 0);
  EXPECT_TRUE(link_->state & RS_INSERTING);
  EXPECT_EQ(stored("KUNDEN"), (Rows{{10, "Adler"}, {20, "Berg"}, {30, "Cornelius"}}));
}

struct DeleteCase {
  const char *what;
  int moves;   // next-record steps from the first record (3: the empty row after the last)
  bool newOne; // a new record is inserted and left unposted
  Rows stored; // KUNDEN afterwards
  const char *shown;
  bool deletedNotice;
};

class DeleteActions : public RecActions, public testing::WithParamInterface<DeleteCase> {};

TEST_P(DeleteActions, TheTableAndTheShownRecordAfterwards) {
  const DeleteCase &c = GetParam();
  start();
  for (int i = 0; i < c.moves; ++i) act(ACT_NEXT_RECORD, name_);
  if (c.moves == 3) { ASSERT_TRUE(link_->state & RS_EOF); }
  if (c.newOne) { ASSERT_EQ(act(ACT_INSERT_RECORD, name_), 0); }
  g_notices.clear();
  EXPECT_EQ(act(ACT_DELETE_RECORD, name_), 0);
  EXPECT_EQ(stored("KUNDEN"), c.stored);
  EXPECT_EQ(shownName(), c.shown);
  EXPECT_FALSE(locked());
  EXPECT_EQ(std::find(g_notices.begin(), g_notices.end(), FDMNP_DELETED) != g_notices.end(), c.deletedNotice);
  EXPECT_EQ(doc_->dcNesting, 0) << "the device context is released";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeleteActions,
    testing::Values(DeleteCase{"inside", 1, false, {{10, "Abel"}, {30, "Cornelius"}}, "Cornelius", true},
                    DeleteCase{"last", 2, false, {{10, "Abel"}, {20, "Berg"}}, "Berg", true},
                    // the empty row after the last record: back to the last, nothing deleted
                    DeleteCase{"emptyRow", 3, false, kThree, "Cornelius", false},
                    // a new record not yet posted is removed by cancelling; the notice still goes
                    DeleteCase{"newRecord", 0, true, kThree, "Abel", true}),
    [](const testing::TestParamInfo<DeleteCase> &i) { return std::string(i.param.what); });

TEST_F(RecActions, UndeleteOfARecordThatIsNotDeletedIsRefused) {
  start();
  EXPECT_EQ(act(ACT_UNDELETE_RECORD, name_), FMERR_CANNOTUNDELETE);
  EXPECT_EQ(FDMRECORDDELETED(doc_), 0);
  EXPECT_EQ(stored("KUNDEN"), kThree);
}

// dBASE tables delete softly: with deleted records shown, a deleted record
// stays in view, the queries see it deleted, the toggle undeletes it.
TEST_F(RecActions, SoftDeletedRecordsShowAndUndelete) {
  createTables({}, "dbase");
  addCustomers(kThree);
  start();
  ASSERT_EQ(act(ACT_SHOWDELETED_ON, doc_), 0);
  EXPECT_TRUE(doc_->docFlags & DF_SHOWDELETED);
  EXPECT_TRUE(link_->linkFlags & TL_SHOWDELETED);
  ASSERT_EQ(act(ACT_NEXT_RECORD, name_), 0);
  ASSERT_EQ(act(ACT_DELETE_RECORD, name_), 0);
  EXPECT_EQ(shownName(), "Berg") << "the deleted record stays shown";
  EXPECT_EQ(FDMRECORDDELETED(doc_), 1);
  EXPECT_EQ(act(ACT_TOGGLE_DELETE, name_), 0);
  EXPECT_EQ(FDMRECORDDELETED(doc_), 0);
  EXPECT_EQ(act(ACT_TOGGLE_SHOWDELETED, doc_), 0);
  EXPECT_FALSE(doc_->docFlags & DF_SHOWDELETED);
  // With deleted records hidden, all three are there: Berg was undeleted.
  std::vector<std::string> names;
  for (uint16_t e = FMFIRSTRECORD(link_); !e; e = FMMOVERECORD(link_, 1, nullptr))
    names.push_back(shownName());
  EXPECT_EQ(names, (std::vector<std::string>{"Abel", "Berg", "Cornelius"}));
}

TEST_F(RecActions, CanEditDataLocksOrInserts) {
  start();
  EXPECT_EQ(FDMCANEDITDATA(name_, 0), 0);
  EXPECT_TRUE(locked()) << "editing a shown record locks it";
  EXPECT_EQ(FDMCANEDITDATA(name_, 0), 0) << "already locked: nothing more";
  ASSERT_EQ(act(ACT_CANCEL_RECORD, name_), 0);
  for (int i = 0; i < 3; ++i) act(ACT_NEXT_RECORD, name_); // the empty row after the last record
  ASSERT_TRUE(link_->state & RS_EOF);
  EXPECT_EQ(FDMCANEDITDATA(name_, 0), 0);
  EXPECT_TRUE(link_->state & RS_INSERTING) << "editing the empty row starts a new record";
  ASSERT_EQ(act(ACT_CANCEL_RECORD, name_), 0);
  ASSERT_EQ(act(ACT_FIRST_RECORD, name_), 0);
  link_->linkFlags |= TL_READONLY;
  EXPECT_EQ(FDMCANEDITDATA(name_, 0), FMERR_TABLEREADONLY);
  link_->linkFlags &= uint16_t(~TL_READONLY);
}

// A total over KUNDEN's keys follows the actions: a post, an insert posted,
// a delete, a cancelled change (the registry is told by each).
TEST_F(RecActions, ASummaryFollowsTheActions) {
  start();
  FORMOBJ user{}; // stands for the field that shows the total
  FIELDREF total{};
  total.kind = FR_FIELD;
  total.link = link_;
  total.field = 1;
  total.summaryOp = SUMOP_SUM;
  ASSERT_EQ(FMsumRegisterField(&user, &total, nullptr), 0);
  auto sum = [&] {
    VALUEREC v;
    EXPECT_EQ(FMsumGetValue(&total, 0, &v), 0);
    double n = (v.flags & RS2VF_BLANK) ? -1 : v.data.number;
    Rs2FreeValue(&v);
    return n;
  };
  EXPECT_EQ(sum(), 60);
  ASSERT_EQ(act(ACT_LOCK_RECORD, name_), 0);
  int32_t key = 11;
  ASSERT_EQ(FMFIELDPUT(link_, 1, &key), 0);
  ASSERT_EQ(act(ACT_POST_RECORD, name_), 0);
  EXPECT_EQ(sum(), 61) << "a post";
  ASSERT_EQ(act(ACT_INSERT_RECORD, name_), 0);
  key = 40;
  ASSERT_EQ(FMFIELDPUT(link_, 1, &key), 0);
  ASSERT_EQ(FMFIELDPUT(link_, 2, "Dorn"), 0);
  ASSERT_EQ(act(ACT_POST_RECORD, name_), 0);
  EXPECT_EQ(sum(), 101) << "an insert";
  ASSERT_EQ(act(ACT_FIRST_RECORD, name_), 0);
  ASSERT_EQ(act(ACT_DELETE_RECORD, name_), 0);
  EXPECT_EQ(sum(), 90) << "a delete";
  ASSERT_EQ(act(ACT_LOCK_RECORD, name_), 0);
  key = 99;
  ASSERT_EQ(FMFIELDPUT(link_, 1, &key), 0);
  ASSERT_EQ(act(ACT_CANCEL_RECORD, name_), 0);
  EXPECT_EQ(sum(), 90) << "a cancelled change";
  FMsumUnregisterField(&user, link_);
}

} // namespace
