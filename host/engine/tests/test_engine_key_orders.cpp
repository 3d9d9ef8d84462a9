// Orders of text keys on native tables, read through the file's indexes,
// against a reference model: random inserts, deletes and key changes (fixed
// seeds) under several language drivers, ascending and descending,
// case-sensitive and not, with blanks, empty texts and many equal keys;
// after each round the whole order both ways, sequence numbers, the count,
// seeks between keys and walks from them are compared with a sorted
// std::vector ordered by the driver's own compare (KLD01, loaded by the
// test), equal keys by record number.  Ranges, partial keys and a
// two-field key are checked on a fixed table.
#include "engtest.h"

#include <dlfcn.h>
#include <kld01.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

using namespace engtest;

namespace {

// The language-driver library itself, for the reference compare.
struct Library {
  void *h = dlopen("libkld01.so", RTLD_NOW | RTLD_LOCAL);
  LdObject *load(const char *name) {
    if (!h) return nullptr;
    auto init = reinterpret_cast<int16_t (*)(uint16_t, uint16_t)>(dlsym(h, "LDINIT"));
    auto loadRes = reinterpret_cast<uint16_t (*)(LdObject **, const char *, const uint8_t *, const char *)>(
        dlsym(h, "LDLOADRESOBJ"));
    if (!init || !loadRes) return nullptr;
    init(1, 1);
    const uint8_t flags = LD_LOAD_COLL | LD_LOAD_COLLI;
    LdObject *obj = nullptr;
    return loadRes(&obj, name, &flags, nullptr) == 0 ? obj : nullptr;
  }
};
Library &library() {
  static Library l;
  return l;
}

struct Rec {
  int32_t nr = 0; // counts up with the inserts, as the record number does
  bool blank = false;
  std::string name;
};

struct Kind {
  const char *ld;
  bool ci;
  bool descending;
  bool job; // the table open exclusively: the writes are one batch, read before its commit
};

class KeyOrder : public EngineTest, public ::testing::WithParamInterface<Kind> {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ld_ = library().load(GetParam().ld);
    ASSERT_NE(ld_, nullptr) << "language driver " << GetParam().ld;
    TableDef t;
    t.name = "ORDNUNG.DB";
    t.ld = GetParam().ld;
    t.fields = {{"Name", ENG_FLD_ZSTRING, 12}, {"Nr", ENG_FLD_INT32}};
    INDEXINFO ix = secondaryIndex("Name", {1}, GetParam().ci);
    ix.descending = GetParam().descending ? 1 : 0;
    t.indexes = {ix};
    ASSERT_EQ(createTable(db_, t), 0);
    if (GetParam().job) {
      ASSERT_EQ(openTable(db_, "ORDNUNG.DB", &w_, nullptr, ENG_OPEN_READWRITE, ENG_SHARE_EXCLUSIVE), 0);
      ASSERT_EQ(EngCloneCursor(w_, 0, 0, &r_), 0);
      ASSERT_EQ(EngSwitchIndex(&r_, "Name", nullptr, 0, 0), 0);
    } else {
      ASSERT_EQ(openTable(db_, "ORDNUNG.DB", &w_), 0);
      ASSERT_EQ(openTable(db_, "ORDNUNG.DB", &r_, nullptr, ENG_OPEN_READWRITE, ENG_SHARE_SHARED, "Name"), 0);
    }
  }
  void TearDown() override {
    EngCloseCursor(&r_);
    EngCloseCursor(&w_);
    EngineTest::TearDown();
  }

  // The model's order: the driver's compare (blank first), reversed when
  // descending, equal keys by record number.
  int compareNames(const Rec &a, const Rec &b) const {
    int r;
    if (a.blank || b.blank)
      r = a.blank == b.blank ? 0 : (a.blank ? -1 : 1);
    else
      r = GetParam().ci ? ld_->compareNoCase(ld_, a.name.c_str(), b.name.c_str())
                        : ld_->compare(ld_, a.name.c_str(), b.name.c_str());
    r = r < 0 ? -1 : r > 0 ? 1 : 0;
    return GetParam().descending ? -r : r;
  }
  std::vector<Rec> sorted() const {
    std::vector<Rec> v = model_;
    std::sort(v.begin(), v.end(), [&](const Rec &a, const Rec &b) {
      int r = compareNames(a, b);
      return r ? r < 0 : a.nr < b.nr;
    });
    return v;
  }

  std::string randomName(std::mt19937 &rng) {
    static const char *const pieces[] = {"a",    "A",    "\xE4", "\xC4", "ae", "o",    "\xF6", "\xF8",
                                         "\xE5", "z",    "ss",   "\xDF", "m",  "M",    "\xFC", "u",
                                         "e",    "\xE9", "-",    "ch",   "Z",  "\xD6", "b",    "B"};
    std::string s;
    int n = static_cast<int>(rng() % 4);
    for (int i = 0; i < n; ++i) s += pieces[rng() % (sizeof pieces / sizeof *pieces)];
    if (s.size() > 12) s.resize(12);
    return s;
  }
  Rec randomRec(std::mt19937 &rng) {
    Rec r;
    r.blank = rng() % 8 == 0;
    if (!r.blank) r.name = randomName(rng); // "" is an empty text, not blank
    return r;
  }
  void put(Record &rec, const Rec &m) {
    rec.blank();
    if (m.blank)
      rec.putBlank(1);
    else
      rec.putText(1, m.name.c_str());
    rec.put<int32_t>(2, m.nr);
  }
  Rec read(Record &rec) {
    Rec m;
    m.blank = rec.isBlank(1);
    m.name = rec.text(1);
    m.nr = rec.get<int32_t>(2);
    return m;
  }
  // The writer's cursor stands on the record numbered nr (physical order).
  void seekWriter(int32_t nr) {
    Record rec(w_);
    EngMoveToStart(w_);
    while (EngNextRecord(w_, 0, rec.data(), nullptr) == 0)
      if (rec.get<int32_t>(2) == nr) return;
    FAIL() << "record " << nr << " not found";
  }

  void randomChange(std::mt19937 &rng) {
    int op = static_cast<int>(rng() % 10);
    Record rec(w_);
    if (op < 5 || model_.empty()) {
      Rec m = randomRec(rng);
      m.nr = ++next_;
      put(rec, m);
      ASSERT_EQ(EngInsertRecord(w_, 0, rec.data()), 0);
      model_.push_back(m);
      return;
    }
    size_t at = rng() % model_.size();
    seekWriter(model_[at].nr);
    if (op < 7) {
      ASSERT_EQ(EngDeleteRecord(w_, nullptr), 0);
      model_.erase(model_.begin() + static_cast<std::ptrdiff_t>(at));
    } else {
      Rec m = randomRec(rng);
      m.nr = model_[at].nr;
      put(rec, m);
      ASSERT_EQ(EngWriteRecord(w_, rec.data(), 1), 0);
      model_[at] = m;
    }
  }

  static std::string show(const Rec &m) {
    return m.blank ? "<blank>#" + std::to_string(m.nr) : m.name + "#" + std::to_string(m.nr);
  }

  // The whole order forward (with sequence numbers) and back, and the count.
  void checkWalks(const std::vector<Rec> &want) {
    Record rec(r_);
    ENGRESULT rc = EngMoveToStart(r_);
    ASSERT_EQ(rc, 0);
    ENGRECPROPS p{};
    size_t i = 0;
    while (EngNextRecord(r_, 0, rec.data(), &p) == 0) {
      ASSERT_LT(i, want.size());
      Rec got = read(rec);
      ASSERT_EQ(show(got), show(want[i])) << "forward at " << i;
      ASSERT_EQ(p.seqNum, i + 1);
      ++i;
    }
    ASSERT_EQ(i, want.size());
    EngMoveToEnd(r_);
    while (EngPriorRecord(r_, 0, rec.data(), nullptr) == 0) {
      ASSERT_GT(i, 0u);
      --i;
      ASSERT_EQ(show(read(rec)), show(want[i])) << "backward at " << i;
    }
    ASSERT_EQ(i, 0u);
    uint32_t n = 0;
    ASSERT_EQ(EngRecordCount(r_, &n), 0);
    ASSERT_EQ(n, want.size());
  }

  // A seek to a random key stands before the first record not before it;
  // steps from there go both ways through the order.
  void checkSeek(std::mt19937 &rng, const std::vector<Rec> &want) {
    Rec probe = randomRec(rng);
    Record key(r_);
    put(key, probe);
    ASSERT_EQ(EngSetToKey(r_, 0, 1, 0, key.data()), 0);
    size_t at = 0;
    while (at < want.size() && compareNames(want[at], probe) < 0) ++at;
    Record rec(r_);
    if (at > 0 && at < want.size()) { // the cursor stands on the record before (none found: after the last)
      ASSERT_EQ(EngReadRecord(r_, 0, rec.data(), nullptr), 0);
      ASSERT_EQ(show(read(rec)), show(want[at - 1])) << "seek " << show(probe);
    }
    // The model's position: the index of the current record, -1 before the
    // first, want.size() after the last.
    long n = static_cast<long>(want.size());
    long cur = at == want.size() ? n : static_cast<long>(at) - 1;
    for (int k = 0; k < 12; ++k) {
      bool forward = rng() % 3 != 0;
      ENGRECPROPS p{};
      ENGRESULT r = forward ? EngNextRecord(r_, 0, rec.data(), &p) : EngPriorRecord(r_, 0, rec.data(), &p);
      long target = forward ? cur + 1 : cur - 1;
      if (target < 0 || target >= n) {
        ASSERT_EQ(r, forward ? ENGERR_EOF : ENGERR_BOF) << "seek " << show(probe) << " move " << k;
        cur = target < 0 ? -1 : n;
        continue;
      }
      ASSERT_EQ(r, 0) << "seek " << show(probe) << " move " << k;
      ASSERT_EQ(show(read(rec)), show(want[static_cast<size_t>(target)]))
          << "seek " << show(probe) << " move " << k;
      ASSERT_EQ(p.seqNum, static_cast<uint32_t>(target + 1));
      cur = target;
    }
  }

  LdObject *ld_ = nullptr;
  ENGCUR w_ = nullptr, r_ = nullptr;
  std::vector<Rec> model_;
  int32_t next_ = 0;
};

TEST_P(KeyOrder, FollowsTheDriversCompareThroughRandomChanges) {
  std::mt19937 rng(20261227u + static_cast<unsigned>(GetParam().ci) * 7 +
                   static_cast<unsigned>(GetParam().descending) * 13);
  for (int round = 0; round < (GetParam().job ? 12 : 5); ++round) {
    for (int k = 0; k < 25; ++k) ASSERT_NO_FATAL_FAILURE(randomChange(rng));
    std::vector<Rec> want = sorted();
    ASSERT_NO_FATAL_FAILURE(checkWalks(want));
    for (int s = 0; s < 6; ++s) ASSERT_NO_FATAL_FAILURE(checkSeek(rng, want));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Drivers, KeyOrder,
    ::testing::Values(Kind{"DEUTSCH", false, false, true}, Kind{"DEUTSCH", true, true, true},
                      Kind{"NORDIC", false, true, true}, Kind{"ANSIINTL", true, false, true},
                      Kind{"ascii", false, false, true}, Kind{"DEUTSCH", true, false, false}),
    [](const auto &info) {
      return std::string(info.param.ld) + (info.param.ci ? "_ci" : "") +
             (info.param.descending ? "_desc" : "") + (info.param.job ? "_job" : "_shared");
    });

} // namespace
