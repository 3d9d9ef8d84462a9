// What the layers stacked on a cursor rely on from the engine's own cursor:
// record locks held as a set and released by the lock step, by a write with
// release, by a delete and at close; the position state a refresh pass
// sets; record numbers that are never given out twice.
#include "engtest.h"

#include <sqlite3.h>

#include <utility>

using namespace engtest;

namespace {

struct Kind {
  const char *driver;
  const char *table;
};

// Slots of a handle's method table, called as a layer calls the one below.
ENGRESULT lockStep(ENGCUR c, uint16_t word) {
  return reinterpret_cast<ENGM_SETWORD>(c->methods->slot[ENGSLOT_LOCKSTEP])(c, word);
}
ENGRESULT setWindow(ENGCUR c, uint16_t &before, uint16_t &after) {
  return reinterpret_cast<ENGM_SETROWWINDOW>(c->methods->slot[ENGSLOT_SETROWWINDOW])(c, &before, &after);
}
ENGRESULT setPosState(ENGCUR c, uint16_t state) {
  return reinterpret_cast<ENGM_SETWORD>(c->methods->slot[ENGSLOT_SETPOSSTATE])(c, state);
}
ENGRESULT endEditStep(ENGCUR c, uint16_t word) {
  return reinterpret_cast<ENGM_SETWORD>(c->methods->slot[ENGSLOT_ENDEDIT])(c, word);
}

class LayerCursor : public EngineTest, public ::testing::WithParamInterface<Kind> {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    TableDef t;
    t.name = GetParam().table;
    t.driver = GetParam().driver;
    t.fields = {{"NR", ENG_FLD_FLOAT}, {"NAME", ENG_FLD_ZSTRING, 20}};
    if (native()) t.indexes = {primaryKey(1)};
    ASSERT_EQ(createTable(db_, t), 0);
    ASSERT_EQ(openTable(db_, t.name, &c_), 0);
    for (int i = 1; i <= 5; ++i) add(i);
    ASSERT_EQ(EngStartSession(&other_), 0);
    ASSERT_EQ(openTable(db_, t.name, &o_), 0);
    ASSERT_EQ(EngSelectSession(0), 0);
  }
  void TearDown() override {
    if (o_) {
      EngSelectSession(other_);
      EngCloseCursor(&o_);
      EngSelectSession(0);
    }
    if (other_) EngCloseSession(other_);
    if (c_) EngCloseCursor(&c_);
    EngineTest::TearDown();
  }
  bool native() const { return std::string(GetParam().driver) == ENG_DRV_NATIVE; }
  void add(double nr) {
    Record r(c_);
    r.put<double>(1, nr);
    r.putText(2, "x");
    ASSERT_EQ(EngInsertRecord(c_, 0, r.data()), 0);
  }
  // Locks record `seq` through the test's cursor.
  void lockOwn(uint32_t seq) {
    Record r(c_);
    ASSERT_EQ(EngGotoSeqNo(c_, seq), 0);
    ASSERT_EQ(EngReadRecord(c_, ENG_WRITELOCK, r.data(), nullptr), 0);
  }
  // Whether the other session can lock record `seq`; a lock it gets is
  // released again at once through the lock step.
  bool otherCanLock(uint32_t seq) {
    EXPECT_EQ(EngSelectSession(other_), 0);
    Record s(o_);
    bool ok = EngGotoSeqNo(o_, seq) == 0 && EngReadRecord(o_, ENG_WRITELOCK, s.data(), nullptr) == 0;
    if (ok) { EXPECT_EQ(lockStep(o_, 0), 0); }
    EXPECT_EQ(EngSelectSession(0), 0);
    return ok;
  }
  ENGCUR c_ = nullptr, o_ = nullptr;
  ENGSESSION other_ = 0;
};

TEST_P(LayerCursor, LockStepReleasesTheCurrentRecordsLock) {
  for (uint16_t word : {0, 1}) {
    lockOwn(2);
    ASSERT_FALSE(otherCanLock(2)) << word;
    uint16_t locked = 0;
    ASSERT_EQ(EngIsRecordLocked(c_, &locked), 0);
    EXPECT_EQ(locked, 1);
    EXPECT_EQ(lockStep(c_, word), 0);
    ASSERT_EQ(EngIsRecordLocked(c_, &locked), 0);
    EXPECT_EQ(locked, 0) << word;
    EXPECT_TRUE(otherCanLock(2)) << word;
  }
  // Nothing to release, or no record to stand on: no fault.
  EXPECT_EQ(lockStep(c_, 0), 0);
  ASSERT_EQ(EngMoveToStart(c_), 0);
  EXPECT_EQ(lockStep(c_, 0), 0);
  ASSERT_EQ(EngMoveToEnd(c_), 0);
  EXPECT_EQ(lockStep(c_, 1), 0);
}

TEST_P(LayerCursor, LockStepReleasesOnlyTheRecordTheCursorStandsOn) {
  lockOwn(2);
  lockOwn(4);
  ASSERT_EQ(EngGotoSeqNo(c_, 2), 0);
  EXPECT_EQ(lockStep(c_, 0), 0);
  EXPECT_TRUE(otherCanLock(2));
  EXPECT_FALSE(otherCanLock(4));
  // A record the cursor did not lock keeps the other session's lock.
  ASSERT_EQ(EngSelectSession(other_), 0);
  Record s(o_);
  ASSERT_EQ(EngGotoSeqNo(o_, 3), 0);
  ASSERT_EQ(EngReadRecord(o_, ENG_WRITELOCK, s.data(), nullptr), 0);
  ASSERT_EQ(EngSelectSession(0), 0);
  ASSERT_EQ(EngGotoSeqNo(c_, 3), 0);
  EXPECT_EQ(lockStep(c_, 0), 0);
  ASSERT_EQ(EngSelectSession(other_), 0);
  uint16_t locked = 0;
  ASSERT_EQ(EngIsRecordLocked(o_, &locked), 0);
  EXPECT_EQ(locked, 1);
  ASSERT_EQ(EngSelectSession(0), 0);
}

// A cursor that locked two records releases each on its own way and both
// at close; the record it did not release stays locked.
TEST_P(LayerCursor, SeveralLocksOfOneCursorAreReleasedCorrectly) {
  enum class How { WriteWithRelease, WriteKeepingLock, Delete, Close };
  const struct {
    How how;
    bool firstFree, secondFree;
  } cases[] = {
      {How::WriteWithRelease, true, false},
      {How::WriteKeepingLock, false, false},
      {How::Close, true, true},
      {How::Delete, true, false}, // last: the table loses a record
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(static_cast<int>(k.how));
    lockOwn(2);
    lockOwn(4);
    ASSERT_EQ(EngGotoSeqNo(c_, 2), 0);
    Record r(c_);
    ASSERT_EQ(EngReadRecord(c_, 0, r.data(), nullptr), 0);
    double nr = r.get<double>(1);
    switch (k.how) {
    case How::WriteWithRelease: ASSERT_EQ(EngWriteRecord(c_, r.data(), 1), 0); break;
    case How::WriteKeepingLock: ASSERT_EQ(EngWriteRecord(c_, r.data(), 0), 0); break;
    case How::Delete: ASSERT_EQ(EngDeleteRecord(c_, nullptr), 0); break;
    case How::Close:
      ASSERT_EQ(EngCloseCursor(&c_), 0);
      ASSERT_EQ(openTable(db_, GetParam().table, &c_), 0);
      break;
    }
    // After a delete the first record is gone: its lock is free when no
    // lock of this session is left on its number.
    if (k.how != How::Delete) { EXPECT_EQ(otherCanLock(2), k.firstFree); }
    EXPECT_EQ(otherCanLock(k.how == How::Delete ? 3 : 4), k.secondFree);
    // Clean slate for the next case: release what is left, restore the row.
    for (uint32_t seq = 1; seq <= 5; ++seq)
      if (EngGotoSeqNo(c_, seq) == 0) lockStep(c_, 0);
    if (k.how == How::Delete) add(nr);
    for (uint32_t seq = 1; seq <= 5; ++seq) EXPECT_TRUE(otherCanLock(seq)) << seq;
  }
}

TEST_P(LayerCursor, EndEditStepKeepsLocksAndAnswersNone) {
  CURPROPS p{};
  ASSERT_EQ(EngGetCurProps(c_, &p), 0);
  EXPECT_EQ(p.noEndEditStep, 1); // posts are written through at once
  lockOwn(3);
  EXPECT_EQ(endEditStep(c_, 0), 0);
  EXPECT_EQ(EngCursorOp65(c_, 0), 0);
  EXPECT_FALSE(otherCanLock(3));
}

// The row window is lowered to the rows the cursor has before and after
// its position, as a refresh window above it must be shifted near the ends.
TEST_P(LayerCursor, RowWindowIsLoweredToTheRowsAvailable) {
  enum { Bof = 0, Eof = 99 };
  const struct {
    uint32_t at; // sequence number, or Bof / Eof
    uint16_t before, after, wantBefore, wantAfter;
  } cases[] = {
      {3, 1, 1, 1, 1},                      // the middle: all granted
      {3, 3, 4, 2, 2},                      // both lowered
      {1, 3, 4, 0, 4},                      // first record: nothing before
      {5, 3, 4, 3, 0},                      // last record: nothing after
      {2, 0, 9, 0, 3},   {Bof, 3, 9, 0, 5}, // before the first: every record is after
      {Eof, 9, 3, 5, 0},                    // after the last: every record is before
      {4, 0, 0, 0, 0},
  };
  for (const auto &k : cases) {
    if (k.at == Bof)
      ASSERT_EQ(EngMoveToStart(c_), 0);
    else if (k.at == Eof)
      ASSERT_EQ(EngMoveToEnd(c_), 0);
    else
      ASSERT_EQ(EngGotoSeqNo(c_, k.at), 0);
    uint16_t b = k.before, a = k.after;
    ASSERT_EQ(setWindow(c_, b, a), 0);
    EXPECT_EQ(b, k.wantBefore) << k.at << " " << k.before << "/" << k.after;
    EXPECT_EQ(a, k.wantAfter) << k.at << " " << k.before << "/" << k.after;
  }
}

TEST_P(LayerCursor, RowWindowBetweenRecordsAndInsideARange) {
  // The cursor's record is deleted by the other session: the cursor stands
  // between records 2 and 4; the record a next reads counts as after.
  ASSERT_EQ(EngGotoSeqNo(c_, 3), 0);
  ASSERT_EQ(EngSelectSession(other_), 0);
  ASSERT_EQ(EngGotoSeqNo(o_, 3), 0);
  ASSERT_EQ(EngDeleteRecord(o_, nullptr), 0);
  ASSERT_EQ(EngSelectSession(0), 0);
  uint16_t b = 9, a = 9;
  ASSERT_EQ(setWindow(c_, b, a), 0);
  EXPECT_EQ(b, 2); // a dBASE record deleted stays in place, hidden
  EXPECT_EQ(a, 2);
  if (!native()) return;
  // A range 2..4 (records 2 and 4 are left): at 4, one before, none after.
  Record lo(c_), hi(c_);
  lo.put<double>(1, 2);
  hi.put<double>(1, 4);
  ASSERT_EQ(EngSetRange(c_, 0, 1, 0, lo.data(), 1, 1, 0, hi.data(), 1), 0);
  ASSERT_EQ(EngMoveToEnd(c_), 0);
  Record r(c_);
  ASSERT_EQ(EngPriorRecord(c_, 0, r.data(), nullptr), 0);
  ASSERT_EQ(r.get<double>(1), 4);
  b = 5, a = 5;
  ASSERT_EQ(setWindow(c_, b, a), 0);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(a, 0);
}

// Position state just before the current record: the first next reads that
// record, a prior the one before it; any move onto a record ends the state.
TEST_P(LayerCursor, PositionStateBeforeTheCurrentRecord) {
  auto posState = [](ENGCUR c) {
    return reinterpret_cast<ENGM_VOID>(c->methods->slot[ENGSLOT_GETPOSSTATE])(c);
  };
  Record r(c_);
  const struct {
    bool forward;
    double want;
  } cases[] = {{true, 3}, {false, 2}};
  for (const auto &k : cases) {
    ASSERT_EQ(EngGotoSeqNo(c_, 3), 0);
    ASSERT_EQ(setPosState(c_, ENGERR_POSSTATE), 0);
    EXPECT_EQ(posState(c_), ENGERR_POSSTATE);
    ASSERT_EQ(k.forward ? EngNextRecord(c_, 0, r.data(), nullptr) : EngPriorRecord(c_, 0, r.data(), nullptr),
              0);
    EXPECT_EQ(r.get<double>(1), k.want) << k.forward;
    EXPECT_EQ(posState(c_), ENGERR_NONE);
    ASSERT_EQ(EngNextRecord(c_, 0, r.data(), nullptr), 0); // moves on as usual again
    EXPECT_EQ(r.get<double>(1), k.want + 1);
  }
  // Cleared by a move onto a record and by state 0; the ends as states.
  ASSERT_EQ(EngGotoSeqNo(c_, 2), 0);
  ASSERT_EQ(setPosState(c_, ENGERR_POSSTATE), 0);
  ASSERT_EQ(EngGotoSeqNo(c_, 4), 0);
  ASSERT_EQ(EngNextRecord(c_, 0, r.data(), nullptr), 0);
  EXPECT_EQ(r.get<double>(1), 5);
  ASSERT_EQ(EngGotoSeqNo(c_, 2), 0);
  ASSERT_EQ(setPosState(c_, ENGERR_POSSTATE), 0);
  ASSERT_EQ(setPosState(c_, 0), 0);
  EXPECT_EQ(posState(c_), ENGERR_NONE);
  ASSERT_EQ(setPosState(c_, ENGERR_BOF), 0);
  EXPECT_EQ(posState(c_), ENGERR_BOF);
  ASSERT_EQ(setPosState(c_, ENGERR_POSSTATE), 0); // off a record: no change
  EXPECT_EQ(posState(c_), ENGERR_BOF);
  ASSERT_EQ(setPosState(c_, ENGERR_EOF), 0);
  EXPECT_EQ(posState(c_), ENGERR_EOF);
  EXPECT_EQ(setPosState(c_, 0x1234), ENGERR_INVALIDPARAM);
}

INSTANTIATE_TEST_SUITE_P(Kinds, LayerCursor,
                         ::testing::Values(Kind{ENG_DRV_NATIVE, "KUNDE.DB"},
                                           Kind{ENG_DRV_DBASE, "KUNDE.DBF"}),
                         [](const auto &info) { return std::string(info.param.driver); });

// ---- record numbers -------------------------------------------------------

class RecordNumbers : public EngineTest {
 protected:
  void makeTable() {
    TableDef t;
    t.name = "NUMMERN.DB";
    t.fields = {{"NR", ENG_FLD_FLOAT}, {"NAME", ENG_FLD_ZSTRING, 10}};
    ASSERT_EQ(createTable(db_, t), 0);
  }
  // Turns the table file into the form written before record numbers were
  // kept: the records table without AUTOINCREMENT, no sequence entry.
  void makeOldForm() {
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(path("NUMMERN.DB").c_str(), &db), SQLITE_OK);
    const char *sql = "BEGIN;"
                      "CREATE TABLE kv_old(rid INTEGER PRIMARY KEY, c1, c2);"
                      "INSERT INTO kv_old SELECT rid, c1, c2 FROM kv_records;"
                      "DROP TABLE kv_records;"
                      "ALTER TABLE kv_old RENAME TO kv_records;"
                      "DELETE FROM sqlite_sequence;"
                      "COMMIT;";
    char *err = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
    sqlite3_free(err);
    sqlite3_close(db);
  }
  void add(ENGCUR c, double nr) {
    Record r(c);
    r.put<double>(1, nr);
    r.putText(2, "n");
    ASSERT_EQ(EngInsertRecord(c, 0, r.data()), 0);
  }
  std::vector<double> walk(ENGCUR c) {
    std::vector<double> v;
    Record r(c);
    EngMoveToStart(c);
    while (EngNextRecord(c, 0, r.data(), nullptr) == 0) v.push_back(r.get<double>(1));
    return v;
  }
};

// A bookmark left on a deleted last record does not land on a record
// inserted after it, in a new file and in a file of the older form, and
// also after the table was closed and opened again in between.
TEST_F(RecordNumbers, DeletedLastRecordsNumberIsNotGivenOutAgain) {
  for (bool oldForm : {false, true}) {
    for (bool reopen : {false, true}) {
      SCOPED_TRACE(std::to_string(oldForm) + std::to_string(reopen));
      makeTable();
      ENGCUR c = nullptr;
      if (oldForm) {
        ASSERT_EQ(openTable(db_, "NUMMERN.DB", &c), 0);
        for (int i = 1; i <= 3; ++i) add(c, i);
        ASSERT_EQ(EngCloseCursor(&c), 0);
        makeOldForm();
      }
      ASSERT_EQ(openTable(db_, "NUMMERN.DB", &c), 0);
      if (!oldForm)
        for (int i = 1; i <= 3; ++i) add(c, i);
      ASSERT_EQ(walk(c), (std::vector<double>{1, 2, 3}));
      ASSERT_EQ(EngGotoSeqNo(c, 3), 0);
      std::vector<uint8_t> bm(64, 0);
      ASSERT_EQ(EngGetBookmark(c, bm.data()), 0);
      ASSERT_EQ(EngDeleteRecord(c, nullptr), 0);
      if (reopen) {
        ASSERT_EQ(EngCloseCursor(&c), 0);
        ASSERT_EQ(openTable(db_, "NUMMERN.DB", &c), 0);
      }
      add(c, 9);
      EXPECT_NE(EngGotoBookmark(c, bm.data()), ENGERR_NONE);
      EXPECT_EQ(walk(c), (std::vector<double>{1, 2, 9}));
      // Emptying the table does not start the numbers again either.
      ASSERT_EQ(EngGotoSeqNo(c, 3), 0);
      ASSERT_EQ(EngGetBookmark(c, bm.data()), 0);
      while (EngGotoSeqNo(c, 1) == 0) ASSERT_EQ(EngDeleteRecord(c, nullptr), 0);
      add(c, 10);
      add(c, 11);
      add(c, 12);
      EXPECT_NE(EngGotoBookmark(c, bm.data()), ENGERR_NONE);
      EXPECT_EQ(walk(c), (std::vector<double>{10, 11, 12}));
      ASSERT_EQ(EngCloseCursor(&c), 0);
    }
  }
}

// A file of the older form stays readable and writable as before, and a
// failed delete leaves its records and its numbering as they were.
TEST_F(RecordNumbers, OlderFormKeepsItsRecords) {
  makeTable();
  ENGCUR c = nullptr;
  ASSERT_EQ(openTable(db_, "NUMMERN.DB", &c), 0);
  for (int i = 1; i <= 4; ++i) add(c, i);
  ASSERT_EQ(EngCloseCursor(&c), 0);
  makeOldForm();
  ASSERT_EQ(openTable(db_, "NUMMERN.DB", &c), 0);
  EXPECT_EQ(walk(c), (std::vector<double>{1, 2, 3, 4}));
  ASSERT_EQ(EngGotoSeqNo(c, 2), 0);
  Record r(c);
  ASSERT_EQ(EngReadRecord(c, 0, r.data(), nullptr), 0);
  r.put<double>(1, 20);
  ASSERT_EQ(EngWriteRecord(c, r.data(), 1), 0);
  ASSERT_EQ(EngGotoSeqNo(c, 4), 0);
  ASSERT_EQ(EngDeleteRecord(c, nullptr), 0);
  EXPECT_EQ(walk(c), (std::vector<double>{1, 20, 3}));
  ASSERT_EQ(EngCloseCursor(&c), 0);
  // Opened read-only it is read as it is.
  ASSERT_EQ(openTable(db_, "NUMMERN.DB", &c, nullptr, ENG_OPEN_READONLY), 0);
  EXPECT_EQ(walk(c), (std::vector<double>{1, 20, 3}));
  ASSERT_EQ(EngCloseCursor(&c), 0);
}

} // namespace
