// The coedit layer on a real engine cursor: editing, posting before moves,
// inserts, deletes, one-level undo, the exports' prologue and the states
// in which operations are refused.
#include "coedtest.h"

using namespace coedtest;

namespace {

class Coedit : public Layered {
 protected:
  void SetUp() override {
    Layered::SetUp();
    build(3, false);
  }
  // Edits the current record and puts a new name into the pending image.
  void editName(const char *name) {
    Rec r(top_);
    ASSERT_EQ(KVIEDITCOEDRECORD(top_, r.data()), 0);
    r.setName(name);
    ASSERT_EQ(EngWriteRecord(top_, r.data(), 1), 0); // copies into the pending image
  }
};

TEST_F(Coedit, ModeWithoutCoeditLayerIsZero) {
  uint16_t m = 7;
  EXPECT_EQ(KVIGETCOEDMODE(base_, &m), 0);
  EXPECT_EQ(m, 0);
  EXPECT_EQ(mode(), COED_MODE_BROWSE);
}

TEST_F(Coedit, CommitWithBothFlagsIsRefusedBeforeAnythingElse) {
  uint16_t out = 0;
  EXPECT_EQ(KVICOMMITCOEDRECORD(nullptr, 1, 1, &out), ENGERR_NOTINSTATE);
  EXPECT_EQ(KVICOMMITCOEDRECORD(reinterpret_cast<ENGCUR>(0x10), 1, 1, &out), ENGERR_NOTINSTATE);
  moveTo(20);
  editName("Neu");
  EXPECT_EQ(KVICOMMITCOEDRECORD(top_, 1, 1, &out), ENGERR_NOTINSTATE);
  EXPECT_EQ(mode(), COED_MODE_EDIT);
  EXPECT_EQ(nameOf(20), "K20");
}

// Unknown and stale handles are refused by every export without being read:
// the unknown one points at no memory at all.
TEST_F(Coedit, UnknownAndStaleHandlesAreRefused) {
  ENGCUR stale = top_;
  ENGCUR popped = top_;
  ASSERT_EQ(KVIENDCOED(&popped), 0);
  EXPECT_EQ(popped, base_);
  top_ = base_;
  for (ENGCUR h : {stale, reinterpret_cast<ENGCUR>(0x10), static_cast<ENGCUR>(nullptr)}) {
    uint16_t m = 0;
    ENGCUR v = h;
    EXPECT_EQ(KVIGETCOEDMODE(h, &m), ENGERR_INVALIDHNDL);
    EXPECT_EQ(KVIEDITCOEDRECORD(h, nullptr), ENGERR_INVALIDHNDL);
    EXPECT_EQ(KVICOMMITCOEDRECORD(h, 0, 0, nullptr), ENGERR_INVALIDHNDL);
    EXPECT_EQ(KVIUNDOCOED(h), ENGERR_INVALIDHNDL);
    EXPECT_EQ(KVIENDCOED(&v), ENGERR_INVALIDHNDL);
    EXPECT_EQ(KVIENDREFRESH(&v), ENGERR_INVALIDHNDL);
    EXPECT_EQ(KVIBEGINCOED(&v), ENGERR_INVALIDHNDL);
    EXPECT_EQ(KVIBEGINREFRESH(&v), ENGERR_INVALIDHNDL);
    EXPECT_EQ(v, h);
  }
}

TEST_F(Coedit, CoeditCallsWithoutCoeditLayerAreNotAllowed) {
  EXPECT_EQ(KVIEDITCOEDRECORD(base_, nullptr), ENGERR_NOTINSTATE);
  EXPECT_EQ(KVIUNDOCOED(base_), ENGERR_NOTINSTATE);
  EXPECT_EQ(KVICOMMITCOEDRECORD(base_, 0, 0, nullptr), ENGERR_NOTINSTATE);
}

TEST_F(Coedit, EditIsSeenOnlyAfterThePost) {
  moveTo(20);
  editName("Neu");
  EXPECT_EQ(mode(), COED_MODE_EDIT);
  EXPECT_EQ(nameOf(20), "K20");
  Rec r(top_);
  ASSERT_EQ(EngReadRecord(top_, 0, r.data(), nullptr), 0);
  EXPECT_EQ(r.name(), "Neu"); // the pending image
  uint16_t out = 0;
  ASSERT_EQ(KVICOMMITCOEDRECORD(top_, 1, 0, &out), 0);
  EXPECT_EQ(mode(), COED_MODE_BROWSE);
  EXPECT_EQ(nameOf(20), "Neu");
}

TEST_F(Coedit, NextPostsTheEditAndStandsOnTheFollowingRecord) {
  struct Case {
    int32_t from;
    ENGRESULT result;
    int32_t lands; // -1: after the last record
  } cases[] = {{10, 0, 20}, {20, 0, 30}, {30, ENGERR_EOF, -1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.from);
    moveTo(c.from);
    editName("Post");
    Rec r(top_);
    EXPECT_EQ(EngNextRecord(top_, 0, r.data(), nullptr), c.result);
    EXPECT_EQ(mode(), COED_MODE_BROWSE);
    EXPECT_EQ(nameOf(c.from), "Post");
    Rec cur(top_);
    ENGRESULT rr = EngReadRecord(top_, 0, cur.data(), nullptr);
    if (c.lands < 0) {
      EXPECT_EQ(rr, ENGERR_EOF);
    } else {
      EXPECT_EQ(rr, 0);
      EXPECT_EQ(cur.nr(), c.lands);
    }
  }
}

TEST_F(Coedit, PriorPostsTheEditFirst) {
  moveTo(20);
  editName("Vorher");
  Rec r(top_);
  ASSERT_EQ(EngPriorRecord(top_, 0, r.data(), nullptr), 0);
  EXPECT_EQ(r.nr(), 10);
  EXPECT_EQ(nameOf(20), "Vorher");
  moveTo(10);
  editName("Anfang");
  EXPECT_EQ(EngPriorRecord(top_, 0, r.data(), nullptr), ENGERR_BOF);
  EXPECT_EQ(nameOf(10), "Anfang");
}

TEST_F(Coedit, RefusedPostDuringNextKeepsTheEditPendingOnItsRecord) {
  moveTo(20);
  Rec r(top_);
  ASSERT_EQ(KVIEDITCOEDRECORD(top_, r.data()), 0);
  r.setNr(30); // the key of another record
  ASSERT_EQ(EngWriteRecord(top_, r.data(), 1), 0);
  Rec n(top_);
  EXPECT_EQ(EngNextRecord(top_, 0, n.data(), nullptr), ENGERR_KEYVIOL);
  EXPECT_EQ(mode(), COED_MODE_EDIT);
  KVIUNDOCOED(top_);
  Rec cur(top_);
  ASSERT_EQ(EngReadRecord(top_, 0, cur.data(), nullptr), 0);
  EXPECT_EQ(cur.nr(), 20);
  EXPECT_EQ(contents().size(), 3u);
}

TEST_F(Coedit, EndingTheLayerDropsAPendingEdit) {
  moveTo(20);
  editName("Verloren");
  ASSERT_EQ(KVIENDCOED(&top_), 0);
  EXPECT_EQ(top_, base_);
  EXPECT_EQ(nameOf(20), "K20");
}

// The edit begun again after a post (keep editing) is dropped at the end;
// the table keeps what was posted.
TEST_F(Coedit, EndingTheLayerKeepsTheRecordAsPostedLast) {
  moveTo(20);
  editName("Gepostet");
  ASSERT_EQ(KVICOMMITCOEDRECORD(top_, 0, 1, nullptr), 0);
  ASSERT_EQ(mode(), COED_MODE_EDIT);
  Rec r(top_);
  r.setNr(20);
  r.setName("Verloren");
  ASSERT_EQ(EngWriteRecord(top_, r.data(), 1), 0);
  ASSERT_EQ(KVIENDCOED(&top_), 0);
  EXPECT_EQ(top_, base_);
  EXPECT_EQ(nameOf(20), "Gepostet");
  EXPECT_EQ(contents().size(), 3u);
}

TEST_F(Coedit, CommitWithKeepEditingStaysInEditOnThePostedRecord) {
  moveTo(20);
  editName("Weiter");
  ASSERT_EQ(KVICOMMITCOEDRECORD(top_, 0, 1, nullptr), 0);
  EXPECT_EQ(mode(), COED_MODE_EDIT);
  EXPECT_EQ(nameOf(20), "Weiter");
  Rec r(top_);
  ASSERT_EQ(EngReadRecord(top_, 0, r.data(), nullptr), 0);
  EXPECT_EQ(r.nr(), 20);
  EXPECT_EQ(r.name(), "Weiter");
}

TEST_F(Coedit, UndoOfAPostedEditWritesTheBeforeImageBackOnce) {
  moveTo(20);
  editName("Neu");
  ASSERT_EQ(KVICOMMITCOEDRECORD(top_, 1, 0, nullptr), 0);
  ASSERT_EQ(nameOf(20), "Neu");
  EXPECT_EQ(KVIUNDOCOED(top_), 0);
  EXPECT_EQ(nameOf(20), "K20");
  // Nothing is left to undo: the second undo says so and changes nothing.
  EXPECT_EQ(KVIUNDOCOED(top_), ENGERR_NOTINSTATE);
  EXPECT_EQ(nameOf(20), "K20");
  EXPECT_EQ(mode(), COED_MODE_BROWSE);
}

TEST_F(Coedit, UndoWithoutAnythingToRevertIsAnError) {
  EXPECT_EQ(KVIUNDOCOED(top_), ENGERR_NOTINSTATE);
  // An edit begun and cancelled leaves nothing to revert either.
  moveTo(10);
  editName("X");
  EXPECT_EQ(KVIUNDOCOED(top_), 0); // cancels the pending edit
  EXPECT_EQ(KVIUNDOCOED(top_), ENGERR_NOTINSTATE);
  EXPECT_EQ(nameOf(10), "K10");
}

TEST_F(Coedit, UndoAlternatesBetweenDeletingAndReinsertingAPostedInsert) {
  Rec r(top_, 15, "Neu15");
  ASSERT_EQ(EngInsertRecord(top_, 0, r.data()), 0);
  EXPECT_EQ(mode(), COED_MODE_INSERT);
  EXPECT_EQ(contents().size(), 3u);
  ASSERT_EQ(KVICOMMITCOEDRECORD(top_, 0, 0, nullptr), 0);
  EXPECT_EQ(nameOf(15), "Neu15");
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(KVIUNDOCOED(top_), 0);
    EXPECT_EQ(nameOf(15), "<none>");
    ASSERT_EQ(KVIUNDOCOED(top_), 0);
    EXPECT_EQ(nameOf(15), "Neu15");
  }
  EXPECT_EQ(contents().size(), 4u);
}

TEST_F(Coedit, DeleteInInsertModeDiscardsThePendingInsert) {
  Rec r(top_, 15, "Nie");
  ASSERT_EQ(EngInsertRecord(top_, 0, r.data()), 0);
  Rec gone(top_);
  ASSERT_EQ(EngDeleteRecord(top_, gone.data()), 0);
  EXPECT_EQ(gone.name(), "Nie");
  EXPECT_EQ(mode(), COED_MODE_BROWSE);
  EXPECT_EQ(contents().size(), 3u);
  EXPECT_EQ(nameOf(15), "<none>");
}

TEST_F(Coedit, UndoOfADeleteInsertsTheDeletedRecord) {
  moveTo(20);
  ASSERT_EQ(EngDeleteRecord(top_, nullptr), 0); // no buffer: the layer keeps the record anyway
  EXPECT_EQ(nameOf(20), "<none>");
  ASSERT_EQ(KVIUNDOCOED(top_), 0);
  EXPECT_EQ(nameOf(20), "K20");
}

TEST_F(Coedit, InsertCountsInRecordCountAndSequenceNumber) {
  moveTo(30);
  ASSERT_EQ(EngMoveToEnd(top_), 0);
  Rec r(top_, 40, "Ende");
  ASSERT_EQ(EngInsertRecord(top_, 0, r.data()), 0);
  uint32_t n = 0;
  ASSERT_EQ(EngRecordCount(top_, &n), 0);
  EXPECT_EQ(n, 4u);
  Rec cur(top_);
  ASSERT_EQ(EngReadRecord(top_, 0, cur.data(), nullptr), 0);
  EXPECT_EQ(cur.name(), "Ende");
}

TEST_F(Coedit, StatesThatRefuseOperations) {
  moveTo(20);
  editName("Offen");
  uint8_t bm[64] = {};
  EXPECT_EQ(EngGetBookmark(top_, bm), ENGERR_NOTSUPPORTED);
  EXPECT_EQ(EngGotoBookmark(top_, bm), ENGERR_NOTSUPPORTED);
  EXPECT_EQ(EngSwitchIndex(&top_, nullptr, nullptr, 0, 0), ENGERR_NOTINSTATE);
  uint16_t b = 0, a = 0;
  EXPECT_EQ(coedit::slotCall<ENGM_GETROWWINDOW>(top_, ENGSLOT_GETROWWINDOW, uint16_t(0), &b, &a),
            ENGERR_NOTSUPPORTED);
  EXPECT_EQ(EngMoveToCursor(top_, base_), ENGERR_NOTSUPPORTED);
  // A null bookmark goes back to the record being edited.
  EXPECT_EQ(EngGotoBookmark(top_, nullptr), 0);
  EXPECT_EQ(mode(), COED_MODE_EDIT);
  // Browsing: a null bookmark is not allowed.
  ASSERT_EQ(KVICOMMITCOEDRECORD(top_, 0, 0, nullptr), 0);
  EXPECT_EQ(EngGotoBookmark(top_, nullptr), ENGERR_NOTINSTATE);
}

TEST_F(Coedit, ClosingThroughTheLayerClosesTheCursor) {
  ENGCUR layer = top_;
  ASSERT_EQ(EngCloseCursor(&top_), 0);
  EXPECT_EQ(top_, nullptr);
  uint16_t m = 0;
  EXPECT_EQ(KVIGETCOEDMODE(layer, &m), ENGERR_INVALIDHNDL);
}

// A range whose bounds name more key fields than the first range set grows
// the key buffers (the sanitizer build catches an overrun).
TEST_F(Coedit, RangesWithMoreKeyFieldsGrowTheKeyBuffers) {
  Rec lo(top_, 10, ""), hi(top_, 20, "");
  ASSERT_EQ(EngSetRange(top_, 0, 1, 0, lo.data(), 1, 1, 0, hi.data(), 1), 0);
  auto *s = coedit::coeditOf(coed_);
  uint32_t first = s->keySize;
  ASSERT_EQ(EngSetRange(top_, 0, 120, 0, lo.data(), 1, 120, 0, hi.data(), 1), 0);
  EXPECT_GE(s->keySize, 120u * 255u);
  EXPECT_GT(s->keySize, first);
  uint32_t n = 0;
  ASSERT_EQ(EngRecordCount(top_, &n), 0);
  EXPECT_EQ(n, 2u);
}

TEST_F(Coedit, ARangeChangedDuringAnInsertIsNoticed) {
  Rec lo(top_, 10, ""), hi(top_, 30, "");
  ASSERT_EQ(EngSetRange(top_, 0, 1, 0, lo.data(), 1, 1, 0, hi.data(), 1), 0);
  Rec r(top_, 25, "Neu");
  ASSERT_EQ(EngInsertRecord(top_, 0, r.data()), 0);
  auto *s = coedit::coeditOf(coed_);
  ASSERT_EQ(EngSetRange(top_, 0, 1, 0, lo.data(), 1, 1, 0, hi.data(), 1), 0);
  EXPECT_EQ(s->rangeChanged, 0);
  EXPECT_EQ(EngSetRange(top_, 1, 1, 0, lo.data(), 1, 1, 0, hi.data(), 1), ENGERR_NOTSUPPORTED);
  Rec hi2(top_, 20, "");
  ASSERT_EQ(EngSetRange(top_, 0, 1, 0, lo.data(), 1, 1, 0, hi2.data(), 1), 0);
  EXPECT_EQ(s->rangeChanged, 1);
}

// A range set back to the one an insert began with is no change any more,
// and a change noticed during one insert does not follow the layer into the
// next edit: that edit is still shown in its place during a pass.
TEST_F(Coedit, ARangeChangeConcernsOnlyTheInsertItWasSetDuring) {
  Rec lo(base_, 10, ""), hi(base_, 30, ""), hi2(base_, 20, "");
  ASSERT_EQ(EngSetRange(top_, 0, 1, 0, lo.data(), 1, 1, 0, hi.data(), 1), 0);
  Rec r(base_, 25, "Neu");
  ASSERT_EQ(EngInsertRecord(top_, 0, r.data()), 0);
  auto *s = coedit::coeditOf(coed_);
  ASSERT_EQ(EngSetRange(top_, 0, 1, 0, lo.data(), 1, 1, 0, hi2.data(), 1), 0);
  EXPECT_EQ(s->rangeChanged, 1);
  ASSERT_EQ(EngSetRange(top_, 0, 1, 0, lo.data(), 1, 1, 0, hi.data(), 1), 0);
  EXPECT_EQ(s->rangeChanged, 0);
  ASSERT_EQ(EngSetRange(top_, 0, 1, 0, lo.data(), 1, 1, 0, hi2.data(), 1), 0);
  EXPECT_EQ(s->rangeChanged, 1);
  ASSERT_EQ(KVIUNDOCOED(top_), 0); // cancels the insert; the range is now 10..20

  moveTo(20);
  Rec e(top_);
  ASSERT_EQ(KVIEDITCOEDRECORD(top_, e.data()), 0);
  EXPECT_EQ(s->rangeChanged, 0);
  e.setName("Offen");
  ASSERT_EQ(EngWriteRecord(top_, e.data(), 1), 0);
  ASSERT_EQ(EngSaveCursorState(top_, 1, e.data()), 0);
  ASSERT_EQ(EngMoveToStart(top_), 0);
  std::vector<std::string> names;
  Rec row(top_);
  while (EngNextRecord(top_, 0, row.data(), nullptr) == 0) names.push_back(row.name());
  EXPECT_EQ(names, (std::vector<std::string>{"K10", "Offen"}));
  ASSERT_EQ(EngRestoreCursorState(top_, e.data()), 0);
  EXPECT_EQ(mode(), COED_MODE_EDIT);
}

// A field put through the layer while a change is pending also goes into the
// pending record, for an edit as for an insert; during a pass the caller's
// buffer holds re-read rows, so the put stays in that buffer.
TEST_F(Coedit, FieldPutsReachThePendingRecordOutsidePasses) {
  struct Case {
    const char *what;
    bool insert;
    bool inPass;
    const char *pendingName;
  };
  const Case cases[] = {
      {"edit", false, false, "Gesetzt"},
      {"insert", true, false, "Gesetzt"},
      {"edit during a pass", false, true, "K20"},
      {"insert during a pass", true, true, "Neu"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    moveTo(20);
    Rec start(base_, 25, "Neu");
    if (c.insert) {
      ASSERT_EQ(EngInsertRecord(top_, 0, start.data()), 0);
    } else {
      ASSERT_EQ(KVIEDITCOEDRECORD(top_, nullptr), 0);
    }
    Rec saved(base_);
    if (c.inPass) { ASSERT_EQ(EngSaveCursorState(top_, 1, saved.data()), 0); }
    Rec other(base_, 99, "Anders");
    ASSERT_EQ(EngPutFieldValue(top_, 2, other.data(), "Gesetzt"), 0);
    EXPECT_EQ(other.name(), "Gesetzt");
    if (c.inPass) { ASSERT_EQ(EngRestoreCursorState(top_, saved.data()), 0); }
    Rec image(top_);
    ASSERT_EQ(EngReadRecord(top_, 0, image.data(), nullptr), 0);
    EXPECT_EQ(image.name(), c.pendingName);
    ASSERT_EQ(KVIUNDOCOED(top_), 0);
    EXPECT_EQ(mode(), COED_MODE_BROWSE);
  }
  EXPECT_EQ(contents().size(), 3u);
  EXPECT_EQ(nameOf(20), "K20");
}

// Undo of a posted edit checks that the record is still as the post left
// it: another session's change meanwhile wins, and the undo changes nothing.
TEST_F(Coedit, UndoDoesNotOverwriteAnotherSessionsChange) {
  moveTo(20);
  editName("Meins");
  ASSERT_EQ(KVICOMMITCOEDRECORD(top_, 1, 0, nullptr), 0);
  ENGSESSION mine = 0, other = 0;
  ASSERT_EQ(EngGetCurrSession(&mine), 0);
  ASSERT_EQ(EngStartSession(&other), 0);
  ENGDB db2 = 0;
  ASSERT_EQ(EngOpenDatabase(nullptr, nullptr, 0, 1, nullptr, 0, nullptr, nullptr, &db2), 0);
  ENGCUR c2 = nullptr;
  ASSERT_EQ(openTable(db2, "KUNDEN", &c2), 0);
  Rec r(c2);
  ASSERT_EQ(EngMoveToStart(c2), 0);
  while (EngNextRecord(c2, 0, r.data(), nullptr) == 0 && r.nr() != 20) {}
  ASSERT_EQ(r.nr(), 20);
  ASSERT_EQ(EngReadRecord(c2, ENG_WRITELOCK, r.data(), nullptr), 0);
  r.setName("Deins");
  ASSERT_EQ(EngWriteRecord(c2, r.data(), 1), 0);
  EngCloseCursor(&c2);
  EngCloseDatabase(&db2);
  ASSERT_EQ(EngSelectSession(mine), 0);
  EXPECT_EQ(KVIUNDOCOED(top_), ENGERR_LOCKED);
  EXPECT_EQ(nameOf(20), "Deins");
  EngCloseSession(other);
  EngSelectSession(mine);
}

TEST_F(Coedit, ReadOnlyCursorRefusesInserts) {
  ENGCUR ro = nullptr;
  ASSERT_EQ(openTable(db_, "KUNDEN", &ro, ENG_OPEN_READONLY), 0);
  ASSERT_EQ(KVIBEGINCOED(&ro), 0);
  Rec r(ro, 99, "X");
  EXPECT_EQ(EngInsertRecord(ro, 0, r.data()), ENGERR_NOTSUFFRIGHTS);
  uint16_t m = 0;
  EXPECT_EQ(KVIGETCOEDMODE(ro, &m), 0);
  EXPECT_EQ(m, COED_MODE_BROWSE);
  ASSERT_EQ(KVIENDCOED(&ro), 0);
  EngCloseCursor(&ro);
}

class CoeditEmptyTable : public Layered {
 protected:
  void SetUp() override {
    Layered::SetUp();
    build(0, true);
  }
};

TEST_F(CoeditEmptyTable, InsertMovesAfterTheLastRecordAndNextPostsIt) {
  ASSERT_EQ(EngMoveToStart(top_), 0);
  Rec r(top_, 1, "Erster");
  ASSERT_EQ(EngInsertRecord(top_, 0, r.data()), 0);
  EXPECT_EQ(coedit::coeditOf(coed_)->insertAtEnd, 1);
  uint32_t n = 0;
  ASSERT_EQ(EngRecordCount(top_, &n), 0);
  EXPECT_EQ(n, 1u);
  EXPECT_TRUE(contents().empty());
  Rec next(top_);
  EXPECT_EQ(EngNextRecord(top_, 0, next.data(), nullptr), ENGERR_EOF);
  EXPECT_EQ(mode(), COED_MODE_BROWSE);
  EXPECT_EQ(nameOf(1), "Erster");
}

} // namespace
