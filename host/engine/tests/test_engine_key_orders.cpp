// Orders of text keys on native tables (one field, and a text with a
// number), read through the file's indexes, against a reference model:
// random inserts, deletes and key changes (fixed seeds) under several
// language drivers, ascending and descending, case-sensitive and not, with
// blanks, empty texts and many equal keys.  After each round the whole
// order both ways, sequence numbers, the count, seeks between keys and
// walks from them, and random ranges (partial lengths under a binary
// driver) are compared with a sorted std::vector ordered by the driver's own
// compare (the library's object of the driver), equal keys by record number.
#include "engtest.h"

#include <kld01.h>
#include <sqlite3.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

using namespace engtest;

namespace {

// The driver's own object (KLD01's), as the engine loaded it: its compare is
// the reference.
LdObject *driverObject(const char *name) {
  ENGLD ld = nullptr;
  if (EngLdByName(name, &ld) || !ld) return nullptr;
  return static_cast<LdObject *>(ld->impl);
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
    ld_ = driverObject(GetParam().ld);
    ASSERT_NE(ld_, nullptr) << "language driver " << GetParam().ld << " of the library";
    TableDef t;
    t.name = "ORDNUNG.DB";
    t.ld = GetParam().ld;
    t.fields = {{"Name", ENG_FLD_ZSTRING, 12}, {"Nr", ENG_FLD_INT32}};
    INDEXINFO ix = secondaryIndex("Name", {1}, GetParam().ci);
    ix.descending = GetParam().descending ? 1 : 0;
    INDEXINFO two = secondaryIndex("NameNr", {1, 2}, GetParam().ci);
    two.descending = ix.descending;
    t.indexes = {ix, two};
    ASSERT_EQ(createTable(db_, t), 0);
    if (GetParam().job) {
      ASSERT_EQ(openTable(db_, "ORDNUNG.DB", &w_, nullptr, ENG_OPEN_READWRITE, ENG_SHARE_EXCLUSIVE), 0);
      ASSERT_EQ(EngCloneCursor(w_, 0, 0, &r_), 0);
      ASSERT_EQ(EngSwitchIndex(&r_, "Name", nullptr, 0, 0), 0);
      ASSERT_EQ(EngCloneCursor(w_, 0, 0, &r2_), 0);
      ASSERT_EQ(EngSwitchIndex(&r2_, "NameNr", nullptr, 0, 0), 0);
    } else {
      ASSERT_EQ(openTable(db_, "ORDNUNG.DB", &w_), 0);
      ASSERT_EQ(openTable(db_, "ORDNUNG.DB", &r_, nullptr, ENG_OPEN_READWRITE, ENG_SHARE_SHARED, "Name"), 0);
      ASSERT_EQ(openTable(db_, "ORDNUNG.DB", &r2_, nullptr, ENG_OPEN_READWRITE, ENG_SHARE_SHARED, "NameNr"),
                0);
    }
  }
  void TearDown() override {
    EngCloseCursor(&r2_);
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
  // The key (name, or name and number) in the index's order.
  int compareKeys(const Rec &a, const Rec &b, bool two) const {
    int r = compareNames(a, b);
    if (r || !two) return r;
    r = a.nr < b.nr ? -1 : a.nr > b.nr ? 1 : 0;
    return GetParam().descending ? -r : r;
  }
  std::vector<Rec> sorted(bool two = false) const {
    std::vector<Rec> v = model_;
    std::sort(v.begin(), v.end(), [&](const Rec &a, const Rec &b) {
      int r = compareKeys(a, b, two);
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
  void checkWalks(ENGCUR c, const std::vector<Rec> &want) {
    Record rec(c);
    ENGRESULT rc = EngMoveToStart(c);
    ASSERT_EQ(rc, 0);
    ENGRECPROPS p{};
    size_t i = 0;
    while (EngNextRecord(c, 0, rec.data(), &p) == 0) {
      ASSERT_LT(i, want.size());
      Rec got = read(rec);
      ASSERT_EQ(show(got), show(want[i])) << "forward at " << i;
      ASSERT_EQ(p.seqNum, i + 1);
      ++i;
    }
    ASSERT_EQ(i, want.size());
    EngMoveToEnd(c);
    while (EngPriorRecord(c, 0, rec.data(), nullptr) == 0) {
      ASSERT_GT(i, 0u);
      --i;
      ASSERT_EQ(show(read(rec)), show(want[i])) << "backward at " << i;
    }
    ASSERT_EQ(i, 0u);
    uint32_t n = 0;
    ASSERT_EQ(EngRecordCount(c, &n), 0);
    ASSERT_EQ(n, want.size());
  }

  // A seek to a random key stands before the first record not before it;
  // steps from there go both ways through the order.
  // two: on the index of name and number, the key of both.
  void checkSeek(std::mt19937 &rng, const std::vector<Rec> &want, bool two) {
    ENGCUR c = two ? r2_ : r_;
    Rec probe = randomRec(rng);
    probe.nr = static_cast<int32_t>(rng() % (next_ + 2));
    Record key(c);
    put(key, probe);
    ASSERT_EQ(EngSetToKey(c, 0, two ? 2 : 1, 0, key.data()), 0);
    size_t at = 0;
    while (at < want.size() && compareKeys(want[at], probe, two) < 0) ++at;
    Record rec(c);
    if (at > 0 && at < want.size()) { // the cursor stands on the record before (none found: after the last)
      ASSERT_EQ(EngReadRecord(c, 0, rec.data(), nullptr), 0);
      ASSERT_EQ(show(read(rec)), show(want[at - 1])) << "seek " << show(probe);
    }
    // The model's position: the index of the current record, -1 before the
    // first, want.size() after the last.
    long n = static_cast<long>(want.size());
    long cur = at == want.size() ? n : static_cast<long>(at) - 1;
    for (int k = 0; k < 12; ++k) {
      bool forward = rng() % 3 != 0;
      ENGRECPROPS p{};
      ENGRESULT r = forward ? EngNextRecord(c, 0, rec.data(), &p) : EngPriorRecord(c, 0, rec.data(), &p);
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

  // The range's compare: texts cut to the partial length first.
  int comparePartial(const Rec &a, const Rec &b, uint16_t len) const {
    if (!len || a.blank || b.blank) return compareNames(a, b);
    Rec x = a, y = b;
    if (x.name.size() > len) x.name.resize(len);
    if (y.name.size() > len) y.name.resize(len);
    return compareNames(x, y);
  }

  // A random range (bounds, inclusive or not, a partial length): the walks
  // both ways and the count give the model's records inside it.
  void checkRange(std::mt19937 &rng, const std::vector<Rec> &all) {
    Rec low = randomRec(rng), high = randomRec(rng);
    bool lowIncl = rng() % 2, highIncl = rng() % 2, hasLow = rng() % 4 != 0, hasHigh = rng() % 4 != 0;
    // Texts cut short keep their order only under a binary compare: under a
    // collating one "\xC4-" sorts before "ae" but "\xC4" after "a", and a
    // range is a stretch of the order, not a filter.
    bool binary = ld_->header.compareKind == LD_COMPARE_BINARY;
    uint16_t lowLen = binary ? static_cast<uint16_t>(rng() % 3) : 0;
    uint16_t highLen = binary ? static_cast<uint16_t>(rng() % 3) : 0;
    std::vector<Rec> want;
    for (const Rec &m : all) {
      int lo = comparePartial(m, low, lowLen), hi = comparePartial(m, high, highLen);
      if (hasLow && (lowIncl ? lo < 0 : lo <= 0)) continue;
      if (hasHigh && (highIncl ? hi > 0 : hi >= 0)) continue;
      want.push_back(m);
    }
    Record lk(r_), hk(r_);
    put(lk, low);
    put(hk, high);
    std::string what =
        (hasLow ? show(low) + (lowIncl ? "<=" : "<") + std::to_string(lowLen) : std::string("-")) + " .. " +
        (hasHigh ? show(high) + (highIncl ? ">=" : ">") + std::to_string(highLen) : "-");
    ASSERT_EQ(EngSetRange(r_, 0, 1, lowLen, hasLow ? lk.data() : nullptr, lowIncl, 1, highLen,
                          hasHigh ? hk.data() : nullptr, highIncl),
              0);
    Record rec(r_);
    std::vector<std::string> got, expect;
    for (const Rec &m : want) expect.push_back(show(m));
    ENGRECPROPS p{};
    while (EngNextRecord(r_, 0, rec.data(), &p) == 0) {
      got.push_back(show(read(rec)));
      ASSERT_EQ(p.seqNum, got.size()) << what;
    }
    ASSERT_EQ(got, expect) << what;
    got.clear();
    EngMoveToEnd(r_);
    while (EngPriorRecord(r_, 0, rec.data(), nullptr) == 0) got.insert(got.begin(), show(read(rec)));
    ASSERT_EQ(got, expect) << what << " backward";
    uint32_t n = 0;
    ASSERT_EQ(EngRecordCount(r_, &n), 0);
    ASSERT_EQ(n, want.size()) << what;
    ASSERT_EQ(EngSetRange(r_, 0, 0, 0, nullptr, 0, 0, 0, nullptr, 0), 0);
  }

  LdObject *ld_ = nullptr;
  ENGCUR w_ = nullptr, r_ = nullptr, r2_ = nullptr;
  std::vector<Rec> model_;
  int32_t next_ = 0;
};

TEST_P(KeyOrder, FollowsTheDriversCompareThroughRandomChanges) {
  std::mt19937 rng(20261227u + static_cast<unsigned>(GetParam().ci) * 7 +
                   static_cast<unsigned>(GetParam().descending) * 13);
  for (int round = 0; round < (GetParam().job ? 12 : 3); ++round) {
    for (int k = 0; k < 25; ++k) ASSERT_NO_FATAL_FAILURE(randomChange(rng));
    std::vector<Rec> want = sorted(), wantTwo = sorted(true);
    ASSERT_NO_FATAL_FAILURE(checkWalks(r_, want));
    ASSERT_NO_FATAL_FAILURE(checkWalks(r2_, wantTwo));
    for (int s = 0; s < 6; ++s) ASSERT_NO_FATAL_FAILURE(checkSeek(rng, want, false));
    for (int s = 0; s < 6; ++s) ASSERT_NO_FATAL_FAILURE(checkSeek(rng, wantTwo, true));
    for (int s = 0; s < 3; ++s) ASSERT_NO_FATAL_FAILURE(checkRange(rng, want));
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

namespace {

// The index of a text key in a file written without it, or with another
// statement in its place (another driver's order, here the bytes'): the
// first writable open makes it again, and the order is the driver's.
class KeyIndexFile : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    TableDef t;
    t.name = "ALT.DB";
    t.ld = "ANSIINTL";
    t.fields = {{"Name", ENG_FLD_ZSTRING, 12}};
    t.indexes = {secondaryIndex("Name", {1})};
    ASSERT_EQ(createTable(db_, t), 0);
    ENGCUR c = nullptr;
    ASSERT_EQ(openTable(db_, "ALT.DB", &c), 0);
    for (const std::string &n : names_) {
      Record r(c);
      r.putText(1, n.c_str());
      ASSERT_EQ(EngInsertRecord(c, 0, r.data()), 0);
    }
    ASSERT_EQ(EngCloseCursor(&c), 0);
    LdObject *ld = driverObject("ANSIINTL");
    ASSERT_NE(ld, nullptr);
    want_ = names_;
    std::sort(want_.begin(), want_.end(), [&](const std::string &a, const std::string &b) {
      return ld->compare(ld, a.c_str(), b.c_str()) < 0;
    });
    ASSERT_NE(want_, (std::vector<std::string>{"Abt", "Muller", "M\xFCller", "Ulm", "Zander", "\xC4rger",
                                               "\xFC"
                                               "ber"}))
        << "the driver orders umlauts apart from their bytes";
  }
  void sql(const std::string &s) {
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(path("ALT.DB").c_str(), &db), SQLITE_OK);
    char *msg = nullptr;
    EXPECT_EQ(sqlite3_exec(db, s.c_str(), nullptr, nullptr, &msg), SQLITE_OK) << (msg ? msg : "");
    sqlite3_free(msg);
    sqlite3_close(db);
  }
  std::string indexSql() {
    sqlite3 *db = nullptr;
    std::string out;
    if (sqlite3_open(path("ALT.DB").c_str(), &db) != SQLITE_OK) return out;
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_master WHERE name='kv_key_1'", -1, &s, nullptr);
    if (sqlite3_step(s) == SQLITE_ROW) out = reinterpret_cast<const char *>(sqlite3_column_text(s, 0));
    sqlite3_finalize(s);
    sqlite3_close(db);
    return out;
  }
  std::vector<std::string> walk() {
    std::vector<std::string> v;
    ENGCUR c = nullptr;
    EXPECT_EQ(openTable(db_, "ALT.DB", &c, nullptr, ENG_OPEN_READWRITE, ENG_SHARE_SHARED, "Name"), 0);
    if (!c) return v;
    Record r(c);
    while (EngNextRecord(c, 0, r.data(), nullptr) == 0) v.push_back(r.text(1));
    EngCloseCursor(&c);
    return v;
  }
  const std::vector<std::string> names_{"Zander",
                                        "\xC4rger",
                                        "Abt",
                                        "\xFC"
                                        "ber",
                                        "Ulm",
                                        "M\xFCller",
                                        "Muller"};
  std::vector<std::string> want_;
};

TEST_F(KeyIndexFile, MissingOrForeignIndexIsMadeAtTheFirstWritableOpen) {
  std::string made = indexSql();
  ASSERT_NE(made.find("COLLATE kv_ld_ANSIINTL"), std::string::npos) << made;
  EXPECT_EQ(walk(), want_);
  struct Case {
    const char *what;
    const char *change;
  } cases[] = {{"no index", "DROP INDEX kv_key_1"},
               {"the bytes' order", "DROP INDEX kv_key_1; CREATE INDEX kv_key_1 ON kv_records(c1)"}};
  for (const Case &k : cases) {
    sql(k.change);
    EXPECT_NE(indexSql(), made) << k.what;
    EXPECT_EQ(walk(), want_) << k.what;
    EXPECT_EQ(indexSql(), made) << k.what;
  }
}

} // namespace
