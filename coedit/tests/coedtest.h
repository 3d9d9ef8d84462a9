// Helpers of the coedit tests: a temporary working directory that is the
// engine's default database, a small keyed table (NR 32-bit key, NAME
// text), and record buffers with typed field access.
#pragma once

#include "cvcoedit.h"
#include "layers.h"

#include <engbind.h>
#include <engtest.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace coedtest {

// A table of NR (the key, or with keyFields 2 the key with TEIL), NAME
// (20 characters) and TEIL.
inline ENGRESULT createTable(ENGDB db, const char *name, uint16_t keyFields = 1) {
  INDEXINFO key = engtest::primaryKey(keyFields);
  if (keyFields == 2) key.keyFields[1] = 3;
  return engtest::createTable(
      db, {name,
           ENG_DRV_NATIVE,
           {{"NR", ENG_FLD_INT32}, {"NAME", ENG_FLD_ZSTRING, 20}, {"TEIL", ENG_FLD_INT32}},
           {key}});
}

inline ENGRESULT openTable(ENGDB db, const char *name, ENGCUR *cur, uint16_t mode = ENG_OPEN_READWRITE) {
  return engtest::openTable(db, name, cur, nullptr, mode);
}

// A record buffer of a cursor.
class Rec {
 public:
  explicit Rec(ENGCUR cur) : cur_(cur) {
    CURPROPS p{};
    EXPECT_EQ(EngGetCurProps(cur, &p), 0);
    buf_.assign(p.recordSize + 16u, 0);
    EngBlankRecord(cur, data());
  }
  Rec(ENGCUR cur, int32_t nr, const char *name) : Rec(cur) {
    setNr(nr);
    setName(name);
  }
  void *data() { return buf_.data(); }
  void setNr(int32_t v) { EXPECT_EQ(EngPutFieldValue(cur_, 1, data(), &v), 0); }
  void setName(const char *s) { EXPECT_EQ(EngPutFieldValue(cur_, 2, data(), s), 0); }
  int32_t nr() {
    int32_t v = 0;
    uint16_t blank = 0;
    EngGetFieldValue(cur_, 1, data(), &v, &blank);
    return blank ? -1 : v;
  }
  std::string name() {
    char v[64] = {0};
    uint16_t blank = 0;
    EngGetFieldValue(cur_, 2, data(), v, &blank);
    return blank ? std::string() : std::string(v);
  }

 private:
  ENGCUR cur_;
  std::vector<uint8_t> buf_;
};

// Each test runs in its own directory, which is the default database.
class EngineDir : public engtest::EngineTest {
 protected:
  EngineDir() : EngineTest("coedit_test") {}
};

// A table KUNDEN with records NR 10, 20, ... and NAME "K<nr>", a cursor on
// it with a coedit layer, and optionally a refresh layer above.
class Layered : public EngineDir {
 protected:
  void build(int records, bool refresh) {
    ASSERT_EQ(createTable(db_, "KUNDEN"), 0);
    ENGCUR plain = nullptr;
    ASSERT_EQ(openTable(db_, "KUNDEN", &plain), 0);
    for (int i = 1; i <= records; ++i) {
      std::string n = "K" + std::to_string(i * 10);
      Rec r(plain, i * 10, n.c_str());
      ASSERT_EQ(EngInsertRecord(plain, 0, r.data()), 0);
    }
    ASSERT_EQ(EngCloseCursor(&plain), 0);
    ASSERT_EQ(openTable(db_, "KUNDEN", &base_), 0);
    top_ = base_;
    ASSERT_EQ(KVIBEGINCOED(&top_), 0);
    coed_ = top_;
    if (refresh) { ASSERT_EQ(KVIBEGINREFRESH(&top_), 0); }
  }
  void TearDown() override {
    if (top_ && top_ != coed_ && top_ != base_) KVIENDREFRESH(&top_);
    if (top_ == coed_) KVIENDCOED(&top_);
    if (top_) EngCloseCursor(&top_);
    EngineDir::TearDown();
  }
  uint16_t mode() {
    uint16_t m = 99;
    EXPECT_EQ(KVIGETCOEDMODE(top_, &m), 0);
    return m;
  }
  // The table's contents in key order, read through a cursor of its own.
  std::vector<std::pair<int32_t, std::string>> contents() {
    ENGCUR c = nullptr;
    EXPECT_EQ(openTable(db_, "KUNDEN", &c), 0);
    std::vector<std::pair<int32_t, std::string>> v;
    Rec r(c);
    EngMoveToStart(c);
    while (EngNextRecord(c, 0, r.data(), nullptr) == 0) v.emplace_back(r.nr(), r.name());
    EngCloseCursor(&c);
    return v;
  }
  std::string nameOf(int32_t nr) {
    for (auto &kv : contents())
      if (kv.first == nr) return kv.second;
    return "<none>";
  }
  // Moves the stack to the record with key nr (from the start).
  void moveTo(int32_t nr) {
    Rec r(top_);
    ASSERT_EQ(EngMoveToStart(top_), 0);
    while (EngNextRecord(top_, 0, r.data(), nullptr) == 0)
      if (r.nr() == nr) return;
    FAIL() << "no record " << nr;
  }
  ENGCUR base_ = nullptr, coed_ = nullptr, top_ = nullptr;
};

} // namespace coedtest
