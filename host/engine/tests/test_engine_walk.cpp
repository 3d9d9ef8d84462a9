// A walk in physical order that asks for no sequence numbers reads a native
// table straight from the file, a few hundred records at a time: it must
// see what a walk through the engine's order sees, also when another
// connection or another cursor of this process writes in the middle of it,
// and every other move must go on from where it stands.
#include "engtest.h"

#include <sqlite3.h>

#include <string>
#include <vector>

using namespace engtest;

namespace {

class Walk : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    TableDef t;
    t.name = "WEG.DB";
    t.fields = {{"Nr", ENG_FLD_INT32}, {"Text", ENG_FLD_ZSTRING, 12}};
    ASSERT_EQ(createTable(db_, t), 0);
    ASSERT_EQ(sqlite3_open(path("WEG.DB").c_str(), &other_), SQLITE_OK);
    sql("BEGIN");
    for (int i = 1; i <= 1000; ++i) sql("INSERT INTO kv_records(c1) VALUES(" + std::to_string(i) + ")");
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
  // The values of c1 of the records after record `after`, as SQLite has them.
  std::vector<int32_t> reference(int after) {
    std::vector<int32_t> v;
    sqlite3_stmt *s = nullptr;
    std::string q = "SELECT c1 FROM kv_records WHERE rid > " + std::to_string(after) + " ORDER BY rid";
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

TEST_F(Walk, WholeTableAndThePositionAfterIt) {
  Record r(c_);
  std::vector<int32_t> all = next(r);
  EXPECT_EQ(all, reference(0));
  EXPECT_EQ(EngNextRecord(c_, ENG_NOLOCK, r.data(), nullptr), ENGERR_EOF);
  ASSERT_EQ(EngPriorRecord(c_, ENG_NOLOCK, r.data(), nullptr), 0);
  EXPECT_EQ(r.get<int32_t>(1), 1000);
}

TEST_F(Walk, SequenceNumbersAndPriorGoOnFromAStreamedPosition) {
  Record r(c_);
  ASSERT_EQ(next(r, 300).size(), 300u);
  uint32_t seq = 0;
  ASSERT_EQ(EngGetSeqNo(c_, &seq), 0);
  EXPECT_EQ(seq, 300u);
  ASSERT_EQ(EngPriorRecord(c_, ENG_NOLOCK, r.data(), nullptr), 0);
  EXPECT_EQ(r.get<int32_t>(1), 299);
  ASSERT_EQ(EngNextRecord(c_, ENG_NOLOCK, r.data(), nullptr), 0);
  EXPECT_EQ(r.get<int32_t>(1), 300);
}

// Another connection deletes records ahead, changes one and appends: the
// rest of the walk is the table as it is now.
TEST_F(Walk, AnotherConnectionWritesInTheMiddle) {
  Record r(c_);
  ASSERT_EQ(next(r, 300).back(), 300);
  sql("BEGIN; DELETE FROM kv_records WHERE rid BETWEEN 301 AND 310; UPDATE kv_records SET c1 = -400 WHERE "
      "rid = 400;"
      "INSERT INTO kv_records(c1) VALUES(5000); COMMIT;");
  std::vector<int32_t> rest = next(r);
  EXPECT_EQ(rest, reference(300));
  EXPECT_EQ(rest.front(), 311);
  EXPECT_EQ(rest.back(), 5000);
}

// Another cursor of this process writes: the walk sees its change and its
// new record, and no record twice.
TEST_F(Walk, AnotherCursorOfThisProcessWritesInTheMiddle) {
  Record r(c_);
  ASSERT_EQ(next(r, 10).back(), 10);
  ENGCUR w = nullptr;
  ASSERT_EQ(openTable(db_, "WEG.DB", &w), 0);
  Record x(w);
  for (int k = 0; k < 20; ++k) ASSERT_EQ(EngNextRecord(w, ENG_NOLOCK, x.data(), nullptr), 0);
  x.put<int32_t>(1, -20);
  ASSERT_EQ(EngWriteRecord(w, x.data(), 1), 0);
  x.blank();
  x.put<int32_t>(1, 7000);
  ASSERT_EQ(EngInsertRecord(w, ENG_NOLOCK, x.data()), 0);
  ASSERT_EQ(EngCloseCursor(&w), 0);
  std::vector<int32_t> rest = next(r);
  EXPECT_EQ(rest, reference(10));
  EXPECT_EQ(rest[9], -20);
  EXPECT_EQ(rest.back(), 7000);
}

} // namespace
