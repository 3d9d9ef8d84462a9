// Orders after another connection's commits: a native table's change log
// names the records written since an order was built, and the order takes
// in just those.  A reference model (SQLite's own ORDER BY on the same
// file) is compared after every round of random foreign inserts, key
// changes and deletes (fixed seeds); a log that no longer reaches back, or
// a file without one, makes the order rebuild instead.
#include "engine.h"
#include <cvtest/files.h>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace kavro;

class CatchUp : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.ok());
    dir_ = tmp_.path();
    path_ = dir_ + "/POSTEN.DB";
    TableSpec spec;
    spec.path = path_;
    FieldSpec nr, name;
    nr.name = "Nr";
    nr.type = ENG_FLD_INT32;
    name.name = "Name";
    name.type = ENG_FLD_ZSTRING;
    name.size = 10;
    spec.fields = {nr, name};
    TableDriver *d = findDriverByName(ENG_DRV_NATIVE);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->create(spec, true), 0);
    ASSERT_EQ(sqlite3_open(path_.c_str(), &other_), SQLITE_OK);
  }
  void TearDown() override { sqlite3_close(other_); }
  void sql(const std::string &s) {
    ASSERT_EQ(sqlite3_exec(other_, s.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << s;
  }
  std::vector<uint32_t> reference(const char *orderBy) {
    std::vector<uint32_t> v;
    sqlite3_stmt *s = nullptr;
    std::string q = std::string("SELECT rid FROM kv_records ORDER BY ") + orderBy;
    EXPECT_EQ(sqlite3_prepare_v2(other_, q.c_str(), -1, &s, nullptr), SQLITE_OK);
    while (sqlite3_step(s) == SQLITE_ROW) v.push_back(uint32_t(sqlite3_column_int64(s, 0)));
    sqlite3_finalize(s);
    return v;
  }
  static std::vector<uint32_t> recNos(const Order &o) {
    std::vector<uint32_t> v;
    for (const OrderEntry &e : o.entries) v.push_back(e.recNo);
    return v;
  }
  // A round of foreign writes: inserts of random keys, key changes, deletes.
  void foreignRound(std::mt19937 &rng, int changes) {
    sql("BEGIN");
    for (int k = 0; k < changes; ++k) {
      int key = int(rng() % 50); // duplicates: the record number orders them
      switch (rng() % 3) {
      case 0:
        sql("INSERT INTO kv_records(c1, c2) VALUES(" + std::to_string(key) + ", CAST('n' AS BLOB))");
        break;
      case 1:
        sql("UPDATE kv_records SET c1=" + std::to_string(key) +
            " WHERE rid=(SELECT rid FROM kv_records ORDER BY random() LIMIT 1)");
        break;
      default: sql("DELETE FROM kv_records WHERE rid=(SELECT rid FROM kv_records ORDER BY random() LIMIT 1)");
      }
    }
    sql("COMMIT");
  }

  cvtest::TempDir tmp_{"kavro_catchup"}; // removed after TearDown
  std::string dir_, path_;
  sqlite3 *other_ = nullptr;
};

TEST_F(CatchUp, OrdersFollowForeignCommitsThroughTheLog) {
  for (unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    sql("BEGIN; DELETE FROM kv_records");
    for (int i = 0; i < 300; ++i)
      sql("INSERT INTO kv_records(c1) VALUES(" + std::to_string(rng() % 50) + ")");
    sql("COMMIT");
    ENGRESULT err;
    auto t = openTable(path_, ENG_DRV_NATIVE, false, false, err);
    ASSERT_TRUE(t) << err;
    OrderSpec keyed, physical;
    keyed.fields = {1};
    auto ko = t->order(keyed, err);
    auto po = t->order(physical, err);
    ASSERT_TRUE(ko && po);
    for (int round = 0; round < 20; ++round) {
      SCOPED_TRACE(round);
      foreignRound(rng, 1 + int(rng() % 12));
      uint64_t now = t->stamp();
      ASSERT_TRUE(t->catchUp(*ko, now));
      ASSERT_TRUE(t->catchUp(*po, now));
      ASSERT_EQ(recNos(*ko), reference("c1, rid"));
      ASSERT_EQ(recNos(*po), reference("rid"));
      EXPECT_EQ(t->order(keyed, err), ko); // current: nothing more to do
    }
    releaseTable(t);
  }
}

TEST_F(CatchUp, LogThatNoLongerReachesBackRebuilds) {
  for (int i = 0; i < 20; ++i) sql("INSERT INTO kv_records(c1) VALUES(" + std::to_string(i) + ")");
  ENGRESULT err;
  auto t = openTable(path_, ENG_DRV_NATIVE, false, false, err);
  ASSERT_TRUE(t);
  OrderSpec keyed;
  keyed.fields = {1};
  auto o = t->order(keyed, err);
  ASSERT_TRUE(o);
  sql("INSERT INTO kv_records(c1) VALUES(-1); INSERT INTO kv_records(c1) VALUES(-2);");
  sql("DELETE FROM kv_log WHERE seq <= (SELECT max(seq) FROM kv_log) - 1"); // pruned past the order's mark
  EXPECT_FALSE(t->catchUp(*o, t->stamp()));
  o = t->order(keyed, err); // rebuilt
  ASSERT_TRUE(o);
  EXPECT_EQ(recNos(*o), reference("c1, rid"));
  releaseTable(t);
}

// Bulk work of another writer (a batch) is not logged record by record:
// its commit says "anything may have changed", and readers read the table.
TEST_F(CatchUp, AnotherWritersBatchMakesReadersRebuild) {
  ENGRESULT err;
  auto t = openTable(path_, ENG_DRV_NATIVE, false, false, err);
  ASSERT_TRUE(t);
  OrderSpec keyed;
  keyed.fields = {1};
  auto o = t->order(keyed, err);
  ASSERT_TRUE(o);
  std::unique_ptr<TableFile> writer; // a connection of its own, as another process has
  OpenOptions opt;
  ASSERT_EQ(findDriverByName(ENG_DRV_NATIVE)->open(path_, opt, writer), 0);
  ASSERT_EQ(writer->beginBatch(), 0);
  for (int32_t k : {7, 3, 9}) {
    Row row(2);
    row[0].blank = false;
    row[0].data.assign(reinterpret_cast<const char *>(&k), 4);
    uint32_t recNo = 0;
    ASSERT_EQ(writer->append(row, recNo), 0);
  }
  ASSERT_EQ(writer->endBatch(true), 0);
  EXPECT_FALSE(t->catchUp(*o, t->stamp()));
  o = t->order(keyed, err);
  ASSERT_TRUE(o);
  EXPECT_EQ(recNos(*o), reference("c1, rid"));
  EXPECT_EQ(o->entries.size(), 3u);
  // Single writes after it are followed again.
  sql("INSERT INTO kv_records(c1) VALUES(1)");
  EXPECT_TRUE(t->catchUp(*o, t->stamp()));
  EXPECT_EQ(recNos(*o), reference("c1, rid"));
  writer.reset();
  releaseTable(t);
}

// A file written before the log: a writable open adds it, a read-only one
// reads without it.
TEST_F(CatchUp, FilesWithoutTheLogGetItFromAWriter) {
  sql("DROP TRIGGER kv_log_ins; DROP TRIGGER kv_log_upd; DROP TRIGGER kv_log_del; DROP TABLE kv_log;");
  ENGRESULT err;
  OrderSpec keyed;
  keyed.fields = {1};
  {
    auto t = openTable(path_, ENG_DRV_NATIVE, true, false, err);
    ASSERT_TRUE(t);
    auto o = t->order(keyed, err);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->mark, 0u);
    sql("INSERT INTO kv_records(c1) VALUES(5)");
    EXPECT_FALSE(t->catchUp(*o, t->stamp()));
    releaseTable(t);
  }
  auto t = openTable(path_, ENG_DRV_NATIVE, false, false, err);
  ASSERT_TRUE(t);
  auto o = t->order(keyed, err);
  ASSERT_TRUE(o);
  sql("INSERT INTO kv_records(c1) VALUES(3)");
  EXPECT_TRUE(t->catchUp(*o, t->stamp()));
  EXPECT_EQ(recNos(*o), reference("c1, rid"));
  releaseTable(t);
}

} // namespace
