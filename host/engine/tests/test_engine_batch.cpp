// One commit per job: a table opened exclusively is a job's private table,
// and everything written to it is one transaction, committed by the
// end-of-edit step or the last close.  Until then the file holds the old
// state, also for another program reading it and after a kill.
#include "engtest.h"

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace engtest;

namespace {

class Batch : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    TableDef t;
    t.name = "POSTEN.DB";
    t.fields = {{"Nr", ENG_FLD_INT32}, {"Text", ENG_FLD_ZSTRING, 20}};
    t.indexes = {primaryKey(1)};
    ASSERT_EQ(createTable(db_, t), 0);
  }
  ENGCUR open(uint16_t share) {
    ENGCUR c = nullptr;
    EXPECT_EQ(openTable(db_, "POSTEN.DB", &c, nullptr, ENG_OPEN_READWRITE, share), 0);
    return c;
  }
  void insert(ENGCUR c, int32_t from, int32_t to) {
    Record r(c);
    for (int32_t n = from; n <= to; ++n) {
      r.blank();
      r.put<int32_t>(1, n);
      r.putText(2, "Größe");
      ASSERT_EQ(EngInsertRecord(c, ENG_NOLOCK, r.data()), 0);
    }
  }
  // Records as another program sees the file (its own connection).
  int committed() {
    sqlite3 *db = nullptr;
    int n = -1;
    if (sqlite3_open_v2(path("POSTEN.DB").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt *s = nullptr;
      if (sqlite3_prepare_v2(db, "SELECT count(*) FROM kv_records", -1, &s, nullptr) == SQLITE_OK &&
          sqlite3_step(s) == SQLITE_ROW)
        n = sqlite3_column_int(s, 0);
      sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return n;
  }
  uint32_t count(ENGCUR c) {
    uint32_t n = 0;
    EXPECT_EQ(EngRecordCount(c, &n), 0);
    return n;
  }
};

TEST_F(Batch, ExclusiveWritesAreOneCommitAtClose) {
  ENGCUR c = open(ENG_SHARE_EXCLUSIVE);
  insert(c, 1, 200);
  EXPECT_EQ(count(c), 200u); // the job reads its own writes
  EXPECT_EQ(committed(), 0);
  ASSERT_EQ(EngCloseCursor(&c), 0);
  EXPECT_EQ(committed(), 200);
}

// Appends a batch keeps back for one statement are in every walk of the
// job's own cursor, whichever order it walks and however it was left.
TEST_F(Batch, WalksSeeAppendsNotYetWritten) {
  ENGCUR c = open(ENG_SHARE_EXCLUSIVE);
  insert(c, 1, 3);
  auto walk = [&] {
    std::vector<int32_t> seen;
    Record r(c);
    EXPECT_EQ(EngMoveToStart(c), 0);
    while (EngNextRecord(c, ENG_NOLOCK, r.data(), nullptr) == 0) seen.push_back(r.get<int32_t>(1));
    return seen;
  };
  EXPECT_EQ(walk(), (std::vector<int32_t>{1, 2, 3}));
  insert(c, 4, 5);
  EXPECT_EQ(walk(), (std::vector<int32_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(committed(), 0);
  ASSERT_EQ(EngCloseCursor(&c), 0);
  EXPECT_EQ(committed(), 5);
}

TEST_F(Batch, EndOfEditStepCommitsAndTheNextWriteStartsAnother) {
  ENGCUR c = open(ENG_SHARE_EXCLUSIVE);
  CURPROPS p{};
  ASSERT_EQ(EngGetCurProps(c, &p), 0);
  EXPECT_EQ(p.noEndEditStep, 0); // a coedit layer on it commits each post
  insert(c, 1, 3);
  ASSERT_EQ(EngCursorOp65(c, 0), 0);
  EXPECT_EQ(committed(), 3);
  insert(c, 4, 5);
  EXPECT_EQ(committed(), 3);
  ASSERT_EQ(EngCloseCursor(&c), 0);
  EXPECT_EQ(committed(), 5);
}

// A shared table writes each record through, as before.
TEST_F(Batch, SharedWritesCommitEachRecord) {
  ENGCUR c = open(ENG_SHARE_SHARED);
  CURPROPS p{};
  ASSERT_EQ(EngGetCurProps(c, &p), 0);
  EXPECT_EQ(p.noEndEditStep, 1);
  insert(c, 1, 3);
  EXPECT_EQ(committed(), 3);
  ASSERT_EQ(EngCloseCursor(&c), 0);
}

// A record copy inside the job batch does not commit it early; the orders
// of the table stay current across the commit.
TEST_F(Batch, CopyInsideTheJobBatchAndOrdersAfterTheCommit) {
  ENGCUR src = nullptr;
  TableDef t;
  t.name = "QUELLE.DB";
  t.fields = {{"Nr", ENG_FLD_INT32}, {"Text", ENG_FLD_ZSTRING, 20}};
  ASSERT_EQ(createTable(db_, t), 0);
  ASSERT_EQ(openTable(db_, "QUELLE.DB", &src), 0);
  insert(src, 10, 19);
  ENGCUR c = open(ENG_SHARE_EXCLUSIVE);
  insert(c, 1, 2);
  uint32_t copied = 0, failed = 0;
  ASSERT_EQ(EngCopyRecords(src, c, 0, nullptr, nullptr, 0, &copied, &failed, 1), 0);
  EXPECT_EQ(copied, 10u);
  EXPECT_EQ(committed(), 0);
  ASSERT_EQ(EngCursorOp65(c, 0), 0);
  EXPECT_EQ(committed(), 12);
  Record r(c);
  ASSERT_EQ(EngMoveToEnd(c), 0);
  ASSERT_EQ(EngPriorRecord(c, ENG_NOLOCK, r.data(), nullptr), 0);
  EXPECT_EQ(r.get<int32_t>(1), 19);
  EXPECT_EQ(count(c), 12u);
  ASSERT_EQ(EngCloseCursor(&c), 0);
  ASSERT_EQ(EngCloseCursor(&src), 0);
}

// The appends of a batch wait to go into the file several at a time: the
// job reads them all the same, and they keep the numbers they were given,
// after the last one the file gave out (also one of a deleted record).
TEST_F(Batch, WaitingAppendsAreReadAndKeepTheirNumbers) {
  ENGCUR c = open(ENG_SHARE_SHARED);
  insert(c, 1, 5);
  ASSERT_EQ(EngGotoRecNo(c, 5), 0);
  ASSERT_EQ(EngDeleteRecord(c, nullptr), 0); // number 5 is not given again
  ASSERT_EQ(EngCloseCursor(&c), 0);
  c = open(ENG_SHARE_EXCLUSIVE);
  for (int32_t upTo : {40, 75, 80}) { // whole sets of waiting appends and a rest
    SCOPED_TRACE(upTo);
    insert(c, upTo == 40 ? 6 : upTo == 75 ? 41 : 76, upTo);
    EXPECT_EQ(count(c), uint32_t(upTo - 1));
    Record r(c);
    ASSERT_EQ(EngMoveToEnd(c), 0);
    ASSERT_EQ(EngPriorRecord(c, ENG_NOLOCK, r.data(), nullptr), 0);
    EXPECT_EQ(r.get<int32_t>(1), upTo);
    EXPECT_EQ(r.text(2), "Größe");
    EXPECT_EQ(committed(), 4);
  }
  ASSERT_EQ(EngCloseCursor(&c), 0);
  EXPECT_EQ(committed(), 79);
  sqlite3 *db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path("POSTEN.DB").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt *s = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*), min(rid), max(rid) FROM kv_records WHERE rid = c1", -1,
                               &s, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(s, 0), 79) << "every record numbered as its Nr (6 after the deleted 5)";
  EXPECT_EQ(sqlite3_column_int(s, 1), 1);
  EXPECT_EQ(sqlite3_column_int(s, 2), 80);
  sqlite3_finalize(s);
  sqlite3_close(db);
}

// A job's writes can be dropped before its commit, waiting appends and
// those already in the file alike; the next write starts a new job.  Only a
// table opened exclusively has a job to drop.
TEST_F(Batch, DroppedJobLeavesTheTableAsItWas) {
  ENGCUR c = open(ENG_SHARE_SHARED);
  insert(c, 1, 2);
  EXPECT_EQ(EngSetProperty(c, ENG_PROP_DROPJOB, 1), ENGERR_NOTSUPPORTED);
  ASSERT_EQ(EngCloseCursor(&c), 0);
  c = open(ENG_SHARE_EXCLUSIVE);
  insert(c, 3, 50);
  ASSERT_EQ(EngSetProperty(c, ENG_PROP_DROPJOB, 1), 0);
  EXPECT_EQ(count(c), 2u);
  insert(c, 3, 4); // the keys are free again
  ASSERT_EQ(EngCloseCursor(&c), 0);
  EXPECT_EQ(committed(), 4);
}

// The record count is taken once and carried over the cursor's own inserts
// and deletes; a dropped job, another program's commit and a filtered order
// whose record an update moves out all give the count of the file again.
TEST_F(Batch, CountsFollowOwnChangesDropsAndOtherPrograms) {
  ENGCUR c = open(ENG_SHARE_SHARED);
  insert(c, 1, 5);
  EXPECT_EQ(count(c), 5u);
  insert(c, 6, 7);
  EXPECT_EQ(count(c), 7u);
  ASSERT_EQ(EngGotoRecNo(c, 1), 0);
  ASSERT_EQ(EngDeleteRecord(c, nullptr), 0);
  EXPECT_EQ(count(c), 6u);
  ASSERT_EQ(EngCloseCursor(&c), 0);

  c = open(ENG_SHARE_EXCLUSIVE);
  EXPECT_EQ(count(c), 6u);
  insert(c, 10, 20);
  EXPECT_EQ(count(c), 17u);
  ASSERT_EQ(EngSetProperty(c, ENG_PROP_DROPJOB, 1), 0);
  EXPECT_EQ(count(c), 6u);
  ASSERT_EQ(EngCloseCursor(&c), 0);

  c = open(ENG_SHARE_SHARED);
  EXPECT_EQ(count(c), 6u);
  sqlite3 *db = nullptr;
  ASSERT_EQ(sqlite3_open(path("POSTEN.DB").c_str(), &db), SQLITE_OK);
  sqlite3_busy_timeout(db, 5000); // the cursor's held read ends within milliseconds
  EXPECT_EQ(sqlite3_exec(db, "DELETE FROM kv_records WHERE c1 >= 6", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  EXPECT_EQ(count(c), 4u);
  ASSERT_EQ(EngCloseCursor(&c), 0);
}

// A write group on a shared table: its writes reach the file in one commit
// when the group ends (or at the last close); the cursor reads them at once.
TEST_F(Batch, WriteGroupCommitsAtItsEndOrTheClose) {
  ENGCUR c = open(ENG_SHARE_SHARED);
  insert(c, 1, 3);
  ASSERT_EQ(EngSetProperty(c, ENG_PROP_GROUPWRITES, 1), 0);
  insert(c, 4, 9);
  EXPECT_EQ(count(c), 9u);
  ASSERT_EQ(EngSetProperty(c, ENG_PROP_GROUPWRITES, 0), 0);
  EXPECT_EQ(committed(), 9);
  ASSERT_EQ(EngSetProperty(c, ENG_PROP_GROUPWRITES, 1), 0);
  insert(c, 10, 11);
  ASSERT_EQ(EngCloseCursor(&c), 0);
  EXPECT_EQ(committed(), 11);
}

// A job killed before its close leaves the table as it was.
TEST_F(Batch, KilledJobLeavesTheOldState) {
  ENGCUR c = open(ENG_SHARE_SHARED);
  insert(c, 1, 2);
  ASSERT_EQ(EngCloseCursor(&c), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ENGCUR x = nullptr;
    if (openTable(db_, "POSTEN.DB", &x, nullptr, ENG_OPEN_READWRITE, ENG_SHARE_EXCLUSIVE)) _exit(2);
    std::vector<uint8_t> buf(4096);
    for (int32_t n = 3; n <= 500; ++n) {
      EngBlankRecord(x, buf.data());
      EngPutFieldValue(x, 1, buf.data(), &n);
      if (EngInsertRecord(x, ENG_NOLOCK, buf.data())) _exit(3);
    }
    _exit(0); // killed before the close: no commit
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  c = open(ENG_SHARE_SHARED);
  EXPECT_EQ(count(c), 2u);
  ASSERT_EQ(EngCloseCursor(&c), 0);
  EXPECT_EQ(committed(), 2);
}

} // namespace
