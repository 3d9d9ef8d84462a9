// Two sessions and two processes on one table: commits, deletions, record
// and table locks, change notices; and the test hook that plans answers.
#include "engpeer.h"
#include "engtest.h"

#include <sys/wait.h>

#include <csignal>
#include <cstdio>

using namespace engtest;

namespace {

// The tests put one KONTO table with records 1 to 3 under two users, either two sessions of this
// process or this process and a Peer child process, and check what each side is refused, sees and
// is told. EngSelectSession decides for whom the following calls run, so a test switches back to
// session 0 before it works with c_ again. A Peer gets its commands at the start and answers them
// line by line; reading a line therefore also waits until that step is done. Change notices come
// in through onChange, which leaves its results in the two globals here.
int notices = 0;
uintptr_t lastClient = 0;
// Counts only kind 5, the kind the tests register for, but stores the client value of whatever
// call comes in.
ENGRESULT onChange(uint16_t kind, uintptr_t client, void *) {
  if (kind == 5) ++notices;
  lastClient = client;
  return 0;
}

class Sharing : public EngineTest {
 protected:
  // The base set-up must run first because db_ comes from it. The primary key on Nr makes sequence
  // number and Nr equal at the start, and the tests rely on that when EngGotoSeqNo(c_, 2) is to
  // mean record 2. The counter is a global that outlives the fixture, so it is zeroed for each
  // test.
  void SetUp() override {
    EngineTest::SetUp();
    TableDef t;
    t.name = "KONTO";
    t.fields = {{"Nr", ENG_FLD_INT32}, {"Text", ENG_FLD_ZSTRING, 10}};
    t.indexes = {primaryKey(1)};
    ASSERT_EQ(createTable(db_, t), 0);
    ASSERT_EQ(openTable(db_, "KONTO", &c_), 0);
    for (int32_t i = 1; i <= 3; ++i) {
      Record r(c_);
      r.put<int32_t>(1, i);
      ASSERT_EQ(EngInsertRecord(c_, 0, r.data()), 0);
    }
    notices = 0;
  }
  // The cursor is closed before the base class takes down what it stands on. It can be null here
  // when SetUp stopped early.
  void TearDown() override {
    if (c_) EngCloseCursor(&c_);
    EngineTest::TearDown();
  }
  // Also serves as "the next call on the cursor" in the notice test, because a call like this one
  // delivers pending notices.
  uint32_t count(ENGCUR c) {
    uint32_t n = 0;
    EXPECT_EQ(EngRecordCount(c, &n), 0);
    return n;
  }
  ENGCUR c_ = nullptr;
};

TEST_F(Sharing, RecordLocksBetweenSessions) {
  Record r(c_);
  ASSERT_EQ(EngGotoSeqNo(c_, 2), 0);
  // The lock is taken by the read itself and stays until the write with release further down.
  ASSERT_EQ(EngReadRecord(c_, ENG_WRITELOCK, r.data(), nullptr), 0);
  uint16_t locked = 0;
  ASSERT_EQ(EngIsRecordLocked(c_, &locked), 0);
  EXPECT_EQ(locked, 1);

  ENGSESSION other = 0;
  ASSERT_EQ(EngStartSession(&other), 0);
  ENGCUR o = nullptr;
  ASSERT_EQ(openTable(db_, "KONTO", &o), 0);
  Record s(o);
  ASSERT_EQ(EngGotoSeqNo(o, 2), 0);
  EXPECT_EQ(EngReadRecord(o, 0, s.data(), nullptr), 0); // reading is fine
  EXPECT_EQ(EngReadRecord(o, ENG_WRITELOCK, s.data(), nullptr), ENGERR_LOCKED);
  ASSERT_EQ(EngIsRecordLocked(o, &locked), 0);
  EXPECT_EQ(locked, 0); // not by this session
  s.putText(2, "anders");
  // Writing and deleting respect the other session's lock even though this session never asked for
  // one.
  EXPECT_EQ(EngWriteRecord(o, s.data(), 0), ENGERR_LOCKED);
  EXPECT_EQ(EngDeleteRecord(o, nullptr), ENGERR_LOCKED);
  EXPECT_EQ(EngGotoSeqNo(o, 3), 0);
  EXPECT_EQ(EngReadRecord(o, ENG_WRITELOCK, s.data(), nullptr), 0); // another record

  // Writing with release frees the lock for the other session.
  ASSERT_EQ(EngSelectSession(0), 0);
  // r still holds record 2 as read under the lock, and c_ still stands on it, so only the text
  // needs changing.
  r.putText(2, "mein");
  ASSERT_EQ(EngWriteRecord(c_, r.data(), 1), 0);
  ASSERT_EQ(EngSelectSession(other), 0);
  ASSERT_EQ(EngGotoSeqNo(o, 2), 0);
  EXPECT_EQ(EngReadRecord(o, ENG_WRITELOCK, s.data(), nullptr), 0);
  // The locked read brings the committed text; the refused "anders" left nothing behind.
  EXPECT_EQ(s.text(2), "mein");
  EngCloseCursor(&o);
  EXPECT_EQ(EngCloseSession(other), 0);
  EXPECT_EQ(EngSelectSession(other), ENGERR_INVALIDHNDL);
}

TEST_F(Sharing, TableLocksBetweenSessions) {
  ASSERT_EQ(EngLockTable(db_, "KONTO", nullptr, ENG_WRITELOCK), 0);
  ENGSESSION other = 0;
  ASSERT_EQ(EngStartSession(&other), 0);
  // A write lock shuts out read locks as well, but opening the table below still works.
  EXPECT_EQ(EngLockTable(db_, "KONTO", nullptr, ENG_READLOCK), ENGERR_LOCKED);
  ENGCUR o = nullptr;
  ASSERT_EQ(openTable(db_, "KONTO", &o), 0);
  Record s(o);
  s.put<int32_t>(1, 9);
  EXPECT_EQ(EngInsertRecord(o, 0, s.data()), ENGERR_LOCKED);
  EXPECT_EQ(EngUnlockTable(db_, "KONTO", nullptr, ENG_WRITELOCK), ENGERR_NOTINSTATE); // not its lock
  ASSERT_EQ(EngSelectSession(0), 0);
  ASSERT_EQ(EngUnlockTable(db_, "KONTO", nullptr, ENG_WRITELOCK), 0);
  ASSERT_EQ(EngSelectSession(other), 0);
  // The same buffer that was refused before goes in once the lock is gone.
  EXPECT_EQ(EngInsertRecord(o, 0, s.data()), 0);
  // Read locks share; a write lock waits for them all.
  ASSERT_EQ(EngLockTable(db_, "KONTO", nullptr, ENG_READLOCK), 0);
  ASSERT_EQ(EngSelectSession(0), 0);
  EXPECT_EQ(EngLockTable(db_, "KONTO", nullptr, ENG_READLOCK), 0);
  // Session 0 holds a read lock itself; what stands in the way is the read lock of the other
  // session. The refusal leaves its own read lock in place, so the unlock that follows succeeds.
  EXPECT_EQ(EngLockTable(db_, "KONTO", nullptr, ENG_WRITELOCK), ENGERR_LOCKED);
  EXPECT_EQ(EngUnlockTable(db_, "KONTO", nullptr, ENG_READLOCK), 0);
  ASSERT_EQ(EngSelectSession(other), 0);
  EngCloseCursor(&o);
  EXPECT_EQ(EngCloseSession(other), 0); // drops its locks
  ASSERT_EQ(EngSelectSession(0), 0);
  EXPECT_EQ(EngLockTable(db_, "KONTO", nullptr, ENG_WRITELOCK), 0);
  EXPECT_EQ(EngUnlockTable(db_, "KONTO", nullptr, ENG_WRITELOCK), 0);
}

TEST_F(Sharing, NoticesFireForOtherSessionsOnly) {
  ASSERT_EQ(EngSetNotify(c_, 5, 77, 0, nullptr, &onChange), 0);
  Record r(c_);
  r.put<int32_t>(1, 10);
  ASSERT_EQ(EngInsertRecord(c_, 0, r.data()), 0); // own commit
  // The count is a call on the cursor, so a notice for the own commit would have arrived by now.
  // Without it the zero below would prove nothing.
  EXPECT_EQ(count(c_), 4u);
  EXPECT_EQ(notices, 0);

  ENGSESSION other = 0;
  ASSERT_EQ(EngStartSession(&other), 0);
  ENGCUR o = nullptr;
  ASSERT_EQ(openTable(db_, "KONTO", &o), 0);
  Record s(o);
  s.put<int32_t>(1, 11);
  ASSERT_EQ(EngInsertRecord(o, 0, s.data()), 0);
  ASSERT_EQ(EngSelectSession(0), 0);
  EXPECT_EQ(notices, 0);    // nothing until this cursor is used or the host polls
  EXPECT_EQ(count(c_), 5u); // the next call on the cursor
  EXPECT_EQ(notices, 1);
  EXPECT_EQ(lastClient, 77u);
  EXPECT_EQ(count(c_), 5u);
  EXPECT_EQ(notices, 1); // once per change

  ASSERT_EQ(EngSetNotify(c_, 5, 0, 0, nullptr, nullptr), 0); // removed
  ASSERT_EQ(EngSelectSession(other), 0);
  ASSERT_EQ(EngGotoSeqNo(o, 1), 0);
  ASSERT_EQ(EngDeleteRecord(o, nullptr), 0);
  ASSERT_EQ(EngSelectSession(0), 0);
  // The deletion is a change by another session, and polling would report it if the callback were
  // still registered.
  EngPollNotify();
  EXPECT_EQ(notices, 1);
  EngCloseCursor(&o);
  EngCloseSession(other);
}

// Another process commits while a cursor stands on a record (which the
// cursor has just read, so its process holds the file's read lock for a
// moment): it deletes that record and inserts before and after it.  The
// record reads as deleted; steps go on from its place in the new order,
// with the new sequence numbers.
TEST_F(Sharing, AnotherProcessDeletesTheRecordACursorStandsOn) {
  Record r(c_);
  ASSERT_EQ(EngMoveToStart(c_), 0);
  ASSERT_EQ(EngNextRecord(c_, 0, r.data(), nullptr), 0);
  ASSERT_EQ(EngNextRecord(c_, 0, r.data(), nullptr), 0);
  ASSERT_EQ(r.get<int32_t>(1), 2);
  {
    Peer p(dir_, {"open", "KONTO", "delete", "2", "insert", "0", "insert", "5"});
    for (int k = 0; k < 4; ++k) EXPECT_EQ(p.line(), "ok") << "step " << k;
    EXPECT_EQ(p.finish(), 0);
  }
  // The cursor keeps its place between 1 and 3 although the record is gone, so next gives 3 and
  // prior then gives 1.
  EXPECT_EQ(EngReadRecord(c_, 0, r.data(), nullptr), ENGERR_RECDELETED);
  ENGRECPROPS props{};
  ASSERT_EQ(EngNextRecord(c_, 0, r.data(), &props), 0);
  EXPECT_EQ(r.get<int32_t>(1), 3);
  EXPECT_EQ(props.seqNum, 3u); // 0, 1, 3, 5
  ASSERT_EQ(EngPriorRecord(c_, 0, r.data(), &props), 0);
  EXPECT_EQ(r.get<int32_t>(1), 1);
  // Record 1 was number 1 before; the inserted 0 pushed it to 2.
  EXPECT_EQ(props.seqNum, 2u);
  ASSERT_EQ(EngPriorRecord(c_, 0, r.data(), &props), 0);
  EXPECT_EQ(r.get<int32_t>(1), 0);
  EXPECT_EQ(EngPriorRecord(c_, 0, r.data(), nullptr), ENGERR_BOF);
  EXPECT_EQ(count(c_), 4u);
}

TEST_F(Sharing, AnotherProcessSeesCommitsAndDeletions) {
  ASSERT_EQ(EngSetNotify(c_, 5, 1, 0, nullptr, &onChange), 0);
  {
    Peer p(dir_, {"open", "KONTO", "insert", "20", "delete", "1"});
    EXPECT_EQ(p.line(), "ok");
    EXPECT_EQ(p.line(), "ok");
    EXPECT_EQ(p.line(), "ok");
    EXPECT_EQ(p.finish(), 0);
  }
  EXPECT_EQ(EngPollNotify(), 0);
  // The peer committed twice, but both changes came before the poll and are reported as one
  // notice.
  EXPECT_EQ(notices, 1);
  std::vector<int32_t> seen;
  Record r(c_);
  EngMoveToStart(c_);
  while (EngNextRecord(c_, 0, r.data(), nullptr) == 0) seen.push_back(r.get<int32_t>(1));
  EXPECT_EQ(seen, (std::vector<int32_t>{2, 3, 20}));
  // And the other way round: the peer sees what this process wrote.
  r.blank();
  r.put<int32_t>(1, 30);
  ASSERT_EQ(EngInsertRecord(c_, 0, r.data()), 0);
  // The order is now 2, 3, 20, 30.
  Peer q(dir_, {"open", "KONTO", "delete", "4"});
  EXPECT_EQ(q.line(), "ok");
  EXPECT_EQ(q.line(), "ok"); // sequence number 4 is the record 30
  q.finish();
  seen.clear();
  EngMoveToStart(c_);
  while (EngNextRecord(c_, 0, r.data(), nullptr) == 0) seen.push_back(r.get<int32_t>(1));
  EXPECT_EQ(seen, (std::vector<int32_t>{2, 3, 20}));
}

TEST_F(Sharing, LocksOfAnotherProcess) {
  Record r(c_);
  {
    Peer p(dir_, {"open", "KONTO", "lock", "2", "wait"});
    ASSERT_EQ(p.line(), "ok");
    ASSERT_EQ(p.line(), "ok");
    // "ready" comes after the answer to the lock command, so the lock is certainly held from here
    // until finish.
    ASSERT_EQ(p.line(), "ready");
    ASSERT_EQ(EngGotoSeqNo(c_, 2), 0);
    EXPECT_EQ(EngReadRecord(c_, ENG_WRITELOCK, r.data(), nullptr), ENGERR_LOCKED);
    // The plain read also fills r with record 2, which the write below needs.
    EXPECT_EQ(EngReadRecord(c_, 0, r.data(), nullptr), 0);
    EXPECT_EQ(EngWriteRecord(c_, r.data(), 0), ENGERR_LOCKED);
    EXPECT_EQ(EngDeleteRecord(c_, nullptr), ENGERR_LOCKED);
    ASSERT_EQ(EngGotoSeqNo(c_, 1), 0);
    EXPECT_EQ(EngReadRecord(c_, ENG_WRITELOCK, r.data(), nullptr), 0);
    // The release flag gives the lock on record 1 back.
    EXPECT_EQ(EngWriteRecord(c_, r.data(), 1), 0);
    p.finish();
  }
  ASSERT_EQ(EngGotoSeqNo(c_, 2), 0);
  EXPECT_EQ(EngReadRecord(c_, ENG_WRITELOCK, r.data(), nullptr), 0); // free once the peer ended
  EXPECT_EQ(EngWriteRecord(c_, r.data(), 1), 0);
  {
    Peer p(dir_, {"locktable", "KONTO", "wait"});
    ASSERT_EQ(p.line(), "ok");
    ASSERT_EQ(p.line(), "ready");
    r.blank();
    r.put<int32_t>(1, 50);
    EXPECT_EQ(EngInsertRecord(c_, 0, r.data()), ENGERR_LOCKED);
    EXPECT_EQ(EngLockTable(db_, "KONTO", nullptr, ENG_WRITELOCK), ENGERR_LOCKED);
    p.finish();
  }
  // r still holds record 50 from the refused insert.
  EXPECT_EQ(EngInsertRecord(c_, 0, r.data()), 0);
  // A record this process locks is refused to the peer.
  ASSERT_EQ(EngGotoSeqNo(c_, 3), 0);
  ASSERT_EQ(EngReadRecord(c_, ENG_WRITELOCK, r.data(), nullptr), 0);
  Peer q(dir_, {"open", "KONTO", "lock", "3"});
  EXPECT_EQ(q.line(), "ok");
  // The peer passes codes on as text, so the comparison is with the printed form.
  EXPECT_EQ(q.line(), "err 0x3302");
}

TEST_F(Sharing, ExclusiveOpenKeepsOthersOut) {
  ENGCUR x = nullptr;
  // The shared cursor c_ is enough to refuse an exclusive open, even within the same session.
  EXPECT_EQ(openTable(db_, "KONTO", &x, nullptr, ENG_OPEN_READWRITE, ENG_SHARE_EXCLUSIVE), ENGERR_FILELOCKED);
  EngCloseCursor(&c_);
  ASSERT_EQ(openTable(db_, "KONTO", &x, nullptr, ENG_OPEN_READWRITE, ENG_SHARE_EXCLUSIVE), 0);
  // The rule holds the other way round too: while x is open, a shared open fails here and in the
  // peer.
  EXPECT_EQ(openTable(db_, "KONTO", &c_), ENGERR_FILELOCKED);
  Peer p(dir_, {"open", "KONTO"});
  EXPECT_EQ(p.line(), "err 0x2904");
  p.finish();
  EngCloseCursor(&x);
  ASSERT_EQ(openTable(db_, "KONTO", &c_), 0);
}

TEST_F(Sharing, PlannedAnswersOfTheTestHook) {
  const ENGRESULT codes[] = {0x280F, 0x2813, 0x2814, 0x2204, 0x2501, 0x2904, 0x2905, 0x2A0B, 0x2902};
  Record r(c_);
  for (ENGRESULT code : codes) {
    // Plans the code for the given number of coming calls of the named entry.
    ASSERT_EQ(EngTestFailNext("EngWriteRecord", code, 1), 0);
    ASSERT_EQ(EngGotoSeqNo(c_, 1), 0);
    ASSERT_EQ(EngReadRecord(c_, 0, r.data(), nullptr), 0);
    EXPECT_EQ(EngWriteRecord(c_, r.data(), 0), code);
    // The real write succeeds without a new seek or read, so the planned answer left cursor and
    // buffer usable.
    EXPECT_EQ(EngWriteRecord(c_, r.data(), 0), 0); // only the next call
  }
  // Two answers are planned, so the first two opens fail whatever their mode and the third reaches
  // the engine.
  ASSERT_EQ(EngTestFailNext("EngOpenTable", 0x2904, 2), 0);
  ENGCUR x = nullptr;
  EXPECT_EQ(openTable(db_, "KONTO", &x), 0x2904);
  EXPECT_EQ(openTable(db_, "KONTO", &x, nullptr, ENG_OPEN_READONLY), 0x2904);
  EXPECT_EQ(openTable(db_, "KONTO", &x, nullptr, ENG_OPEN_READONLY), 0);
  EngCloseCursor(&x);
  ASSERT_EQ(EngTestFailNext("EngNextRecord", 0x2501, 5), 0);
  ASSERT_EQ(EngTestFailNext("EngNextRecord", 0, 0), 0); // withdrawn
  // The cursor stands on record 1 after the last write, so a real step has record 2 to find.
  EXPECT_EQ(EngNextRecord(c_, 0, r.data(), nullptr), 0);
}

} // namespace
