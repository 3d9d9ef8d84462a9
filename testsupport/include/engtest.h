// Engine helpers of the tests of every component that reaches the engine: a
// temporary working directory that is the default database, table creation
// from a compact field list (engtables.h), and record buffer access. The
// engine is reached through the binding, as every deliverable reaches it.
#pragma once

#include "engbind.h"
#include "engtables.h"

#include <cvtest/files.h>

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace engtest {

// A record buffer of a cursor, with typed field access.
class Record {
 public:
  explicit Record(ENGCUR cur) : cur_(cur) {
    CURPROPS p{};
    EXPECT_EQ(EngGetCurProps(cur, &p), 0);
    buf_.assign(p.recordSize + 16, 0);
    EXPECT_EQ(EngBlankRecord(cur, data()), 0);
  }
  void *data() { return buf_.data(); }
  void blank() { EXPECT_EQ(EngBlankRecord(cur_, data()), 0); }
  void putText(uint16_t f, const char *s) { EXPECT_EQ(EngPutFieldValue(cur_, f, data(), s), 0); }
  template <class T> void put(uint16_t f, T v) { EXPECT_EQ(EngPutFieldValue(cur_, f, data(), &v), 0); }
  void putBlank(uint16_t f) { EXPECT_EQ(EngPutFieldValue(cur_, f, data(), nullptr), 0); }
  std::string text(uint16_t f) {
    char v[512] = {0};
    uint16_t blank = 0;
    EXPECT_EQ(EngGetFieldValue(cur_, f, data(), v, &blank), 0);
    return blank ? std::string() : std::string(v);
  }
  template <class T> T get(uint16_t f) {
    T v{};
    uint16_t blank = 0;
    EXPECT_EQ(EngGetFieldValue(cur_, f, data(), &v, &blank), 0);
    return v;
  }
  bool isBlank(uint16_t f) {
    char v[512];
    uint16_t blank = 0;
    EXPECT_EQ(EngGetFieldValue(cur_, f, data(), v, &blank), 0);
    return blank != 0;
  }

 private:
  ENGCUR cur_;
  std::vector<uint8_t> buf_;
};

// Each test runs in its own temporary directory, which is the working
// directory and so the default database.
class EngineTest : public ::testing::Test {
 protected:
  explicit EngineTest(const std::string &prefix = "kavro_test") : prefix_(prefix) {}
  void SetUp() override {
    work_ = std::make_unique<cvtest::WorkDir>(prefix_);
    dir_ = work_->path();
    ASSERT_EQ(EngOpenDatabase(nullptr, nullptr, 0, 1, nullptr, 0, nullptr, nullptr, &db_), 0);
  }
  void TearDown() override {
    EngCloseDatabase(&db_);
    EngSelectSession(0);
    work_.reset();
  }
  std::string path(const std::string &name) const { return dir_ + "/" + name; }

  std::string prefix_;
  std::unique_ptr<cvtest::WorkDir> work_;
  std::string dir_;
  ENGDB db_ = 0;
};

} // namespace engtest
