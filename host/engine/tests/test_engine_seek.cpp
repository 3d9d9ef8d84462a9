// A keyed seek (EngSetToKey) on a native table reads only the record it
// finds; the record before it, where the cursor stands, is read when
// something asks for the position.  Every call after a seek must answer as
// if the cursor had stood on the record before from the start: the next
// and prior steps, reading the current record, its sequence number, a
// bookmark, a clone, the record count, a range, a detail tied to a sought
// master.  A change of the table between the seek and the next call (a
// write of another cursor, another connection's commit) lands after the
// seek: the record before is read before the change, and the steps go on
// from it as the table then stands.
//
// Each case runs on the integer key (the table's primary key) and on a text
// index whose order is the same as the numbers'.
#include "engtest.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace engtest;

namespace {

constexpr int kBof = -1, kEof = -2; // expected outcomes besides a key

std::string nameOf(int nr) {
  char b[16];
  std::snprintf(b, sizeof b, "N%04d", nr);
  return b;
}

class Seek : public EngineTest, public ::testing::WithParamInterface<bool> {
 protected:
  bool byName() const { return GetParam(); }
  void SetUp() override {
    EngineTest::SetUp();
    TableDef t;
    t.name = "SUCHE.DB";
    t.fields = {{"Nr", ENG_FLD_INT32}, {"Name", ENG_FLD_ZSTRING, 12}};
    t.indexes = {primaryKey(1), secondaryIndex("Name", {2})};
    ASSERT_EQ(createTable(db_, t), 0);
    ASSERT_EQ(openTable(db_, "SUCHE.DB", &c_, nullptr, ENG_OPEN_READWRITE, ENG_SHARE_SHARED,
                        byName() ? "Name" : nullptr),
              0);
    for (int nr = 10; nr <= 100; nr += 10) insert(nr);
  }
  void TearDown() override {
    if (c_) EngCloseCursor(&c_);
    EngineTest::TearDown();
  }
  void insert(int nr) {
    Record r(c_);
    r.put<int32_t>(1, nr);
    r.putText(2, nameOf(nr).c_str());
    ASSERT_EQ(EngInsertRecord(c_, 0, r.data()), 0);
  }
  // Seeks the record of key nr (after: the first after it).
  void seek(ENGCUR c, int nr, bool after = false) {
    Record k(c);
    if (byName())
      k.putText(2, nameOf(nr).c_str());
    else
      k.put<int32_t>(1, nr);
    ASSERT_EQ(EngSetToKey(c, after ? 1 : 0, 1, 0, k.data()), 0);
  }
  // The outcome of a read: the record's key, kBof or kEof.
  static int outcome(ENGRESULT r, Record &rec) {
    if (r == ENGERR_BOF) return kBof;
    if (r == ENGERR_EOF) return kEof;
    EXPECT_EQ(r, 0);
    return r ? 0 : rec.get<int32_t>(1);
  }
  int next(ENGCUR c) {
    Record rec(c);
    return outcome(EngNextRecord(c, 0, rec.data(), nullptr), rec);
  }
  int prior(ENGCUR c) {
    Record rec(c);
    return outcome(EngPriorRecord(c, 0, rec.data(), nullptr), rec);
  }
  int current(ENGCUR c) {
    Record rec(c);
    return outcome(EngReadRecord(c, 0, rec.data(), nullptr), rec);
  }

  ENGCUR c_ = nullptr;
};

// What the cursor answers right after a seek: the record before the key is
// the current one, the steps go both ways from it.
TEST_P(Seek, CallsAfterASeekSeeTheRecordBefore) {
  struct Case {
    int key;
    bool after;
    int before, found; // the current record after the seek, the next one
    uint32_t seq;      // sequence number of `before` (0: none)
  };
  const Case cases[] = {
      {5, false, kBof, 10, 0},    {10, false, kBof, 10, 0},    {35, false, 30, 40, 3},
      {40, false, 30, 40, 3},     {40, true, 40, 50, 4},       {100, false, 90, 100, 9},
      {100, true, kEof, kEof, 0}, {105, false, kEof, kEof, 0},
  };
  for (const Case &k : cases) {
    std::string what = "key " + std::to_string(k.key) + (k.after ? " after" : "");
    seek(c_, k.key, k.after);
    EXPECT_EQ(next(c_), k.found) << what << ": next";

    seek(c_, k.key, k.after);
    EXPECT_EQ(current(c_), k.before) << what << ": read";
    EXPECT_EQ(next(c_), k.found) << what << ": next after the read";

    seek(c_, k.key, k.after);
    int twoBack = k.before == kEof ? 100 : k.before == kBof || k.before == 10 ? kBof : k.before - 10;
    EXPECT_EQ(prior(c_), twoBack) << what << ": prior";

    seek(c_, k.key, k.after);
    uint32_t seq = 0;
    ENGRESULT r = EngGetSeqNo(c_, &seq);
    if (k.seq) {
      EXPECT_EQ(r, 0) << what;
      EXPECT_EQ(seq, k.seq) << what << ": sequence number";
    } else {
      EXPECT_NE(r, 0) << what << ": sequence number off a record";
    }

    seek(c_, k.key, k.after);
    ENGRECPROPS p{};
    Record rec(c_);
    r = EngNextRecord(c_, 0, rec.data(), &p);
    if (k.found > 0) {
      EXPECT_EQ(r, 0) << what;
      EXPECT_EQ(p.seqNum, static_cast<uint32_t>(k.found / 10)) << what << ": sequence number of the next";
    }

    seek(c_, k.key, k.after);
    unsigned char bm[16] = {0};
    ASSERT_EQ(EngGetBookmark(c_, bm), 0);
    ASSERT_EQ(EngMoveToEnd(c_), 0);
    ASSERT_EQ(EngGotoBookmark(c_, bm), 0);
    EXPECT_EQ(next(c_), k.found) << what << ": next from the bookmark";

    seek(c_, k.key, k.after);
    uint32_t n = 0;
    ASSERT_EQ(EngRecordCount(c_, &n), 0);
    EXPECT_EQ(n, 10u);
    ENGCUR clone = nullptr;
    ASSERT_EQ(EngCloneCursor(c_, 0, 0, &clone), 0);
    EXPECT_EQ(next(clone), k.found) << what << ": next of a clone";
    EXPECT_EQ(next(c_), k.found) << what << ": next after count and clone";
    EngCloseCursor(&clone);

    seek(c_, k.key, k.after);
    ASSERT_EQ(EngMoveToStart(c_), 0);
    EXPECT_EQ(next(c_), 10) << what << ": the start after a seek";
  }
}

// Inside a range the seek stands before the view when the record before
// lies below it, and a record found above it ends the view.
TEST_P(Seek, SeekInsideARange) {
  Record lo(c_), hi(c_);
  if (byName()) {
    lo.putText(2, nameOf(20).c_str());
    hi.putText(2, nameOf(60).c_str());
  } else {
    lo.put<int32_t>(1, 20);
    hi.put<int32_t>(1, 60);
  }
  ASSERT_EQ(EngSetRange(c_, 0, 1, 0, lo.data(), 1, 1, 0, hi.data(), 1), 0);
  struct Case {
    int key, before, found;
  } cases[] = {{15, kBof, 20}, {20, kBof, 20}, {35, 30, 40}, {60, 50, 60}, {65, 60, kEof}};
  for (const Case &k : cases) {
    seek(c_, k.key);
    EXPECT_EQ(current(c_), k.before) << "key " << k.key;
    seek(c_, k.key);
    EXPECT_EQ(next(c_), k.found) << "key " << k.key;
  }
  seek(c_, 35);
  ASSERT_EQ(EngSetRange(c_, 0, 0, 0, nullptr, 0, 0, 0, nullptr, 0), 0);
  EXPECT_EQ(next(c_), 10) << "a new range starts the cursor over";
}

// A change between the seek and the next step lands after the seek: another
// cursor's insert before the key, its delete of the record found, and
// another connection's commit (which waits for the engine's held read).
TEST_P(Seek, ChangesBetweenSeekAndNextLandAfterTheSeek) {
  ENGCUR w = nullptr;
  ASSERT_EQ(openTable(db_, "SUCHE.DB", &w), 0);
  seek(c_, 35);
  Record r(w);
  r.put<int32_t>(1, 33);
  r.putText(2, nameOf(33).c_str());
  ASSERT_EQ(EngInsertRecord(w, 0, r.data()), 0);
  EXPECT_EQ(next(c_), 33) << "an insert after the record before";
  seek(c_, 35);
  EXPECT_EQ(current(c_), 33) << "the record before, sought after the insert";

  seek(c_, 35);
  Record k(w);
  k.put<int32_t>(1, 40);
  ASSERT_EQ(EngSetToKey(w, 0, 1, 0, k.data()), 0);
  ASSERT_EQ(EngNextRecord(w, 0, r.data(), nullptr), 0);
  ASSERT_EQ(EngDeleteRecord(w, nullptr), 0);
  EXPECT_EQ(next(c_), 50) << "the record found deleted";
  EngCloseCursor(&w);

  sqlite3 *other = nullptr;
  ASSERT_EQ(sqlite3_open(path("SUCHE.DB").c_str(), &other), SQLITE_OK);
  sqlite3_busy_timeout(other, 5000);
  // The name's index orders by the driver's collation; for these plain
  // ASCII names the bytes' order is the same.
  sqlite3_collation_needed(other, nullptr, [](void *, sqlite3 *db, int, const char *name) {
    sqlite3_create_collation(db, name, SQLITE_UTF8, nullptr,
                             [](void *, int an, const void *a, int bn, const void *b) {
                               int r = std::memcmp(a, b, static_cast<size_t>(std::min(an, bn)));
                               return r ? r : an - bn;
                             });
  });
  seek(c_, 45);
  std::string name = nameOf(43);
  std::string sql = "INSERT INTO kv_records(c1, c2) VALUES(43, CAST('" + name + "' AS BLOB))";
  ASSERT_EQ(sqlite3_exec(other, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(other);
  sqlite3_close(other);
  EXPECT_EQ(next(c_), 43) << "another connection's record after the record before";
  EXPECT_EQ(next(c_), 50);
}

// A detail tied to a master that was sought follows the master's record
// before the key.
TEST_P(Seek, DetailOfASoughtMaster) {
  TableDef d;
  d.name = "POSTEN.DB";
  d.fields = {{"Nr", ENG_FLD_INT32}, {"Pos", ENG_FLD_INT32}};
  d.indexes = {primaryKey(2)};
  ASSERT_EQ(createTable(db_, d), 0);
  ENGCUR det = nullptr;
  ASSERT_EQ(openTable(db_, "POSTEN.DB", &det), 0);
  const int rows[][2] = {{30, 1}, {30, 2}, {40, 3}};
  for (const auto &row : rows) {
    Record r(det);
    r.put<int32_t>(1, row[0]);
    r.put<int32_t>(2, row[1]);
    ASSERT_EQ(EngInsertRecord(det, 0, r.data()), 0);
  }
  ASSERT_EQ(EngEnterLinkMode(&c_), 0);
  ASSERT_EQ(EngEnterLinkMode(&det), 0);
  uint16_t mf = 1, df = 1;
  ASSERT_EQ(EngLinkDetail(c_, det, 1, &mf, &df), 0);
  seek(c_, 35); // the master stands on 30
  uint32_t n = 0;
  ASSERT_EQ(EngRecordCount(det, &n), 0);
  EXPECT_EQ(n, 2u);
  EXPECT_EQ(next(c_), 40);
  ASSERT_EQ(EngRecordCount(det, &n), 0);
  EXPECT_EQ(n, 1u);
  EngCloseCursor(&det);
}

INSTANTIATE_TEST_SUITE_P(Keys, Seek, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &i) { return i.param ? "ByName" : "ByNr"; });

} // namespace
