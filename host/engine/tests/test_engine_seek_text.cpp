// Seeks with a partial length (EngSetToKey with the first letters of a
// name) in case-insensitive text orders, on a native table (the order of
// its file's index) and on a dBASE table (the engine's own order), each
// against a plain reference: the records sorted by the language driver's
// own compare (equal keys by record number) and a linear scan for the first
// record whose name, cut to the partial length, compares at or after (after:
// after) the key cut the same way.  The names mix case, umlauts, their
// spellings with e, sharp s and ss, so that a cut text often differs from
// its neighbours only by a case or accent that the cut-off part of the key
// would have ranked: the compare of cut keys then rises and falls again
// along the order, and only a scan finds the first match.  Each table runs
// ascending and descending (in a descending order every name that begins
// with the cut key comes before the cut key itself).
#include "engtest.h"

#include <kld01.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace engtest;

namespace {

const char *const kNames[] = {"M\xFCller",
                              "Mueller",
                              "m\xFCller",
                              "MULLER",
                              "Muller",
                              "M\xFC",
                              "Mu",
                              "Maa",
                              "M\xE4"
                              "a",
                              "Mab",
                              "M\xC4",
                              "Ma",
                              "Weiss",
                              "Wei\xDF",
                              "weis",
                              "\xC4rger",
                              "Arg",
                              "arger",
                              "Zander",
                              "a",
                              "\xE4"};

// Keys sought: whole names, prefixes equal to whole names, prefixes between
// names, umlauts against their plain letters, the empty text, past the end.
const char *const kKeys[] = {"M\xFC", "MU",     "mu",   "Mu",  "M\xE4",     "Ma",  "M",   "m",
                             "Mue",   "M\xFCl", "Weis", "wei", "\xC4",      "a",   "Ar",  "\xE4r",
                             "",      "Zz",     "Z",    "B",   "M\xFCller", "Maa", "Mab", "MAB"};

struct Rec {
  int32_t nr;
  std::string name;
};

struct Kind {
  const char *name;
  const char *driver; // ENG_DRV_NATIVE or ENG_DRV_DBASE
  const char *ld;
  bool descending = false;
};

class SeekText : public EngineTest, public ::testing::WithParamInterface<Kind> {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ENGLD ld = nullptr;
    ASSERT_EQ(EngLdByName(GetParam().ld, &ld), 0);
    ld_ = static_cast<LdObject *>(ld->impl);
    ASSERT_NE(ld_, nullptr);
    bool dbase = std::string(GetParam().driver) == ENG_DRV_DBASE;
    TableDef t;
    t.name = dbase ? "NAMEN.DBF" : "NAMEN.DB";
    t.driver = GetParam().driver;
    t.ld = GetParam().ld;
    t.fields = {{"NAME", ENG_FLD_ZSTRING, 12}, {"NR", dbase ? ENG_FLD_FLOAT : ENG_FLD_INT32, 6}};
    INDEXINFO ix = secondaryIndex("NAME", {1}, true);
    ix.descending = GetParam().descending ? 1 : 0;
    if (dbase) std::strcpy(ix.tagName, "NAME");
    t.indexes = {ix};
    ASSERT_EQ(createTable(db_, t), 0);
    ASSERT_EQ(openTable(db_, t.name, &c_, GetParam().driver), 0);
    ASSERT_EQ(dbase ? EngSwitchIndex(&c_, nullptr, "NAME", 0, 0) : EngSwitchIndex(&c_, "NAME", nullptr, 0, 0),
              0);
    dbase_ = dbase;
    int32_t nr = 0;
    for (const char *n : kNames) {
      Record r(c_);
      r.putText(1, n);
      putNr(r, ++nr);
      ASSERT_EQ(EngInsertRecord(c_, 0, r.data()), 0);
      model_.push_back({nr, n});
    }
    std::stable_sort(model_.begin(), model_.end(),
                     [&](const Rec &a, const Rec &b) { return compare(a.name, b.name) < 0; });
  }
  void TearDown() override {
    if (c_) EngCloseCursor(&c_);
    EngineTest::TearDown();
  }
  void putNr(Record &r, int32_t nr) {
    if (dbase_)
      r.put<double>(2, nr);
    else
      r.put<int32_t>(2, nr);
  }
  int32_t getNr(Record &r) { return dbase_ ? int32_t(r.get<double>(2)) : r.get<int32_t>(2); }
  int compare(const std::string &a, const std::string &b) const {
    int r = ld_->compareNoCase(ld_, a.c_str(), b.c_str());
    r = r < 0 ? -1 : r > 0 ? 1 : 0;
    return GetParam().descending ? -r : r;
  }
  // The reference: the first record of the sorted list whose name, cut to
  // len bytes (0: whole), compares at or after (after: after) the cut key;
  // 0 when there is none.
  int32_t expected(const std::string &key, uint16_t len, bool after) const {
    auto cut = [&](const std::string &s) { return len && s.size() > len ? s.substr(0, len) : s; };
    for (const Rec &r : model_) {
      int c = compare(cut(r.name), cut(key));
      if (after ? c > 0 : c >= 0) return r.nr;
    }
    return 0;
  }
  // What the engine finds: the record after the seek's position (0 at the end).
  int32_t sought(const std::string &key, uint16_t len, bool after) {
    Record k(c_);
    k.putText(1, key.c_str());
    EXPECT_EQ(EngSetToKey(c_, after ? 1 : 0, 1, len, k.data()), 0);
    Record r(c_);
    ENGRESULT code = EngNextRecord(c_, 0, r.data(), nullptr);
    if (code == ENGERR_EOF) return 0;
    EXPECT_EQ(code, 0);
    return code ? -1 : getNr(r);
  }

  LdObject *ld_ = nullptr;
  bool dbase_ = false;
  std::vector<Rec> model_;
  ENGCUR c_ = nullptr;
};

TEST_P(SeekText, OrderIsTheDriversOrder) {
  std::vector<int32_t> got, want;
  Record r(c_);
  EngMoveToStart(c_);
  while (EngNextRecord(c_, 0, r.data(), nullptr) == 0) got.push_back(getNr(r));
  for (const Rec &m : model_) want.push_back(m.nr);
  EXPECT_EQ(got, want);
}

TEST_P(SeekText, PartialSeeksFindTheFirstRecordAtOrAfterTheCutKey) {
  for (const char *key : kKeys) {
    std::string k = key;
    // The whole key, its length (a prefix that is itself a whole name),
    // shorter cuts, and a length past the key's end.
    std::vector<uint16_t> lens = {0, uint16_t(k.size()), 1, 2, 3, 12};
    for (uint16_t len : lens)
      for (bool after : {false, true})
        EXPECT_EQ(sought(k, len, after), expected(k, len, after))
            << "key '" << k << "' len " << len << (after ? " after" : " at or after");
  }
}

INSTANTIATE_TEST_SUITE_P(Tables, SeekText,
                         ::testing::Values(Kind{"native_deutsch", ENG_DRV_NATIVE, "DEUTSCH"},
                                           Kind{"native_intl", ENG_DRV_NATIVE, "ANSIINTL"},
                                           Kind{"dbase_intl", ENG_DRV_DBASE, "ANSIINTL"},
                                           Kind{"native_deutsch_desc", ENG_DRV_NATIVE, "DEUTSCH", true},
                                           Kind{"dbase_intl_desc", ENG_DRV_DBASE, "ANSIINTL", true}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
