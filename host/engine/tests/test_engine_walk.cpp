// A walk that asks for no sequence numbers reads a native table straight
// from the file, a few hundred records at a time, in physical order or in
// the order of an integer key (which an index of the file keeps): it must
// see what a walk through the engine's order sees, also when another
// connection or another cursor of this process writes in the middle of it,
// and every other move must go on from where it stands.  Each test runs on
// a table without key and on one keyed in the reverse of its record order.
#include "engtest.h"

#include <sqlite3.h>

#include <string>
#include <vector>

using namespace engtest;

namespace {

class Walk : public EngineTest, public ::testing::WithParamInterface<bool> {
 protected:
  bool keyed() const { return GetParam(); }
  // Key of the record numbered n at the start: the reverse order when keyed.
  int keyOf(int n) const { return keyed() ? 5000 - n : n; }
  void SetUp() override {
    EngineTest::SetUp();
    TableDef t;
    t.name = "WEG.DB";
    t.fields = {{"Nr", ENG_FLD_INT32}, {"Text", ENG_FLD_ZSTRING, 12}};
    if (keyed()) t.indexes = {primaryKey(1)};
    ASSERT_EQ(createTable(db_, t), 0);
    ASSERT_EQ(sqlite3_open(path("WEG.DB").c_str(), &other_), SQLITE_OK);
    // The engine keeps its read transaction for a few milliseconds after a
    // read: another writer waits for it, as every engine process does.
    sqlite3_busy_timeout(other_, 5000);
    sql("BEGIN");
    for (int i = 1; i <= 1000; ++i)
      sql("INSERT INTO kv_records(c1) VALUES(" + std::to_string(keyOf(i)) + ")");
    sql("COMMIT");
    ASSERT_EQ(openTable(db_, "WEG.DB", &c_), 0);
  }
  void TearDown() override {
    if (c_) EngCloseCursor(&c_);
    sqlite3_close(other_);
    EngineTest::TearDown();
  }
  void sql(const std::string &s) {
    ASSERT_EQ(sqlite3_exec(other_, s.c_str(), nullptr, nullptr, nullptr), 0) << s;
  }
  // The keys of the records after the one whose key is `after`, in the
  // cursor's order, as SQLite has them.
  std::vector<int32_t> reference(int after) {
    std::vector<int32_t> v;
    sqlite3_stmt *s = nullptr;
    std::string q =
        keyed() ? "SELECT c1 FROM kv_records WHERE c1 > " + std::to_string(after) + " ORDER BY c1, rid"
                : "SELECT c1 FROM kv_records WHERE rid > " + std::to_string(after) + " ORDER BY rid";
    EXPECT_EQ(sqlite3_prepare_v2(other_, q.c_str(), -1, &s, nullptr), SQLITE_OK);
    while (sqlite3_step(s) == SQLITE_ROW) v.push_back(sqlite3_column_int(s, 0));
    sqlite3_finalize(s);
    return v;
  }
  // Next records (no properties asked) until the end or n of them.
  std::vector<int32_t> next(Record &r, size_t n = SIZE_MAX) {
    std::vector<int32_t> v;
    while (v.size() < n && EngNextRecord(c_, ENG_NOLOCK, r.data(), nullptr) == 0)
      v.push_back(r.get<int32_t>(1));
    return v;
  }
  sqlite3 *other_ = nullptr;
  ENGCUR c_ = nullptr;
};

TEST_P(Walk, WholeTableAndThePositionAfterIt) {
  Record r(c_);
  std::vector<int32_t> all = next(r);
  EXPECT_EQ(all, reference(-1));
  ASSERT_EQ(all.size(), 1000u);
  EXPECT_EQ(EngNextRecord(c_, ENG_NOLOCK, r.data(), nullptr), ENGERR_EOF);
  ASSERT_EQ(EngPriorRecord(c_, ENG_NOLOCK, r.data(), nullptr), 0);
  EXPECT_EQ(r.get<int32_t>(1), all.back());
}

TEST_P(Walk, SequenceNumbersAndPriorGoOnFromAStreamedPosition) {
  Record r(c_);
  std::vector<int32_t> first = next(r, 300);
  ASSERT_EQ(first.size(), 300u);
  uint32_t seq = 0;
  ASSERT_EQ(EngGetSeqNo(c_, &seq), 0);
  EXPECT_EQ(seq, 300u);
  ASSERT_EQ(EngPriorRecord(c_, ENG_NOLOCK, r.data(), nullptr), 0);
  EXPECT_EQ(r.get<int32_t>(1), first[298]);
  ASSERT_EQ(EngNextRecord(c_, ENG_NOLOCK, r.data(), nullptr), 0);
  EXPECT_EQ(r.get<int32_t>(1), first[299]);
}

// Another connection deletes the next records of the walk, moves one to the
// front of the order and appends one: the rest of the walk is the table as
// it is now.
TEST_P(Walk, AnotherConnectionWritesInTheMiddle) {
  Record r(c_);
  int at = next(r, 300).back();
  sql("BEGIN; DELETE FROM kv_records WHERE rid IN (SELECT rid FROM kv_records WHERE c1 > " +
      std::to_string(at) +
      " ORDER BY c1 LIMIT 10); UPDATE kv_records SET c1 = -400 WHERE rid = 400;"
      "INSERT INTO kv_records(c1) VALUES(9000); COMMIT;");
  std::vector<int32_t> rest = next(r);
  EXPECT_EQ(rest, reference(at));
  ASSERT_FALSE(rest.empty());
  EXPECT_EQ(rest.back(), 9000);
}

// Another cursor of this process rewrites a record ahead and appends one:
// the walk sees both, and no record twice.
TEST_P(Walk, AnotherCursorOfThisProcessWritesInTheMiddle) {
  Record r(c_);
  int at = next(r, 10).back();
  ENGCUR w = nullptr;
  ASSERT_EQ(openTable(db_, "WEG.DB", &w), 0);
  Record x(w);
  for (int k = 0; k < 20; ++k) ASSERT_EQ(EngNextRecord(w, ENG_NOLOCK, x.data(), nullptr), 0);
  int moved = keyed() ? x.get<int32_t>(1) : -20; // keyed: rewritten with its key, it stays the 20th
  x.put<int32_t>(1, moved);
  ASSERT_EQ(EngWriteRecord(w, x.data(), 1), 0);
  x.blank();
  x.put<int32_t>(1, 9000);
  ASSERT_EQ(EngInsertRecord(w, ENG_NOLOCK, x.data()), 0);
  ASSERT_EQ(EngCloseCursor(&w), 0);
  std::vector<int32_t> rest = next(r);
  EXPECT_EQ(rest, reference(at));
  ASSERT_GE(rest.size(), 10u);
  EXPECT_EQ(rest[9], moved);
  EXPECT_EQ(rest.back(), 9000);
}

INSTANTIATE_TEST_SUITE_P(Orders, Walk, ::testing::Bool(), [](const ::testing::TestParamInfo<bool> &i) {
  return i.param ? "Keyed" : "Physical";
});

} // namespace
