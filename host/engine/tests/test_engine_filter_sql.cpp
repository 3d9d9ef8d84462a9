// Filters compiled to SQLite conditions (filter_sql.h).
//
// The model test: random filter trees (fixed seeds) over a small native
// table with blanks, umlauts, negative numbers, equal keys and values whose
// arithmetic overflows, each activated on two cursors of the table: one whose
// trees are compiled into the statements of the file's order, and a
// reference that the engine evaluates record by record in its own order
// (a second, always true filter on the BCD field, which no condition
// compiles, keeps it there).  Both are compared in the primary, a secondary
// and a case-blind secondary order, forward and backward, with sequence and
// record numbers, counts, moves to sequence numbers, moves by, seeks, and
// again after the table changed under them.
//
// The cursor handles are the engine's own records (the tests link the
// engine's objects): whether a cursor reads through a compiled condition is
// read from its record.
#include "engine.h"
#include "engtest.h"
#include "filter_sql.h"
#include "filter_trees.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

using namespace engtest;

namespace {

enum : uint16_t { kNr = 1, kName, kBetrag, kMenge, kDatum, kBezahlt, kStamp, kZeit, kPreis };

const char *const kNames[] = {"M\xFCller",
                              "Mueller",
                              "m\xFCller",
                              "Meier",
                              "\xD6zt\xFCrk",
                              "\xC4rger",
                              "Wei\xDF",
                              "Weiss",
                              "Bauer",
                              "bauer",
                              "\xFC"
                              "bel",
                              "Zander"};
const char *const kTexts[] = {"M\xFCller", "Mueller", "Meier", "\xD6zt\xFCrk", "\xC4rger", "Wei\xDF",
                              "bauer",     "M",       "m\xFC", "\xC4",         "W",        "",
                              "Zz",        "b"};
const double kAmounts[] = {-12.5, -0.5, 0, 3.25, 100, 7, 1e300, -1e300, HUGE_VAL, -HUGE_VAL};
const ENGDATE kDay0 = 737000;

const kavro::Cursor *engineCursor(ENGCUR h) {
  ENGLAYERHEAD *p = h;
  while (p && p->kind != ENG_LAYER_BASE) p = p->lower;
  return static_cast<const kavro::Cursor *>(p);
}
bool compiled(ENGCUR h) { return engineCursor(h)->sqlFilter != nullptr; }

// Random trees of every node kind, compares mostly between a field and a
// constant of its kind (so that they pass some records and not others).
class TreeGen {
 public:
  explicit TreeGen(uint32_t seed) : rng_(seed) {}
  std::vector<uint8_t> next() {
    b_ = TreeBuilder();
    return b_.finish(condition(0));
  }

 private:
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  uint16_t field(uint16_t f) {
    static const char *const names[] = {"",      "NR",      "NAME",  "BETRAG", "MENGE",
                                        "DATUM", "BEZAHLT", "STAMP", "ZEIT"};
    return b_.field(f, names[f]);
  }
  uint16_t constantFor(uint16_t f) {
    switch (f) {
    case kNr: return b_.int32(pick(50) - 3);
    case kName: return b_.text(kTexts[pick(std::size(kTexts))]);
    case kBetrag: return b_.real(kAmounts[pick(std::size(kAmounts))]);
    case kMenge: return b_.int16(int16_t(pick(9) - 3));
    case kDatum: return b_.date(kDay0 + pick(12));
    case kBezahlt: return b_.logical(pick(2));
    case kStamp: return b_.real(double(kDay0 + pick(12)) * 86400000.0);
    default: {
      uint32_t t = uint32_t(pick(4)) * 3600000u;
      return b_.constant(ENG_FLD_TIME, &t, 4);
    }
    }
  }
  uint16_t value(int depth) {
    switch (pick(depth > 2 ? 2 : 5)) {
    case 0: return field(uint16_t(1 + pick(8)));
    case 1: return constantFor(uint16_t(1 + pick(8)));
    case 2:
    case 3: return b_.binary(uint16_t(FOP_ADD + pick(5)), value(depth + 1), value(depth + 1));
    default: return b_.unary(FOP_MINUS, value(depth + 1));
    }
  }
  uint16_t condition(int depth) {
    switch (pick(depth > 2 ? 4 : 8)) {
    case 0:
    case 1: {
      uint16_t f = uint16_t(1 + pick(8));
      uint16_t l = field(f), r = constantFor(f);
      return b_.binary(uint16_t(FOP_EQ + pick(6)), pick(4) ? l : r, pick(4) ? r : l);
    }
    case 2:
      if (pick(2)) { // arithmetic on amounts, which overflow and include infinities (NaN results)
        uint16_t l = field(kBetrag), r = pick(2) ? field(kBetrag) : constantFor(kBetrag);
        uint16_t sum = b_.binary(uint16_t(FOP_ADD + pick(5)), l, r);
        return b_.binary(uint16_t(FOP_EQ + pick(6)), pick(3) ? sum : b_.unary(FOP_MINUS, sum),
                         constantFor(kBetrag));
      }
      return b_.binary(uint16_t(FOP_EQ + pick(6)), value(depth + 1), value(depth + 1));
    case 3: {
      uint16_t l = pick(5) ? field(kName) : value(depth + 1);
      return b_.prefix(l, b_.text(kTexts[pick(std::size(kTexts))]), uint16_t(pick(5)));
    }
    case 4: return b_.unary(pick(2) ? FOP_ISBLANK : FOP_NOTBLANK, value(depth + 1));
    case 5: return b_.unary(FOP_NOT, condition(depth + 1));
    default: return b_.binary(pick(2) ? FOP_AND : FOP_OR, condition(depth + 1), condition(depth + 1));
    }
  }

  std::mt19937 rng_;
  TreeBuilder b_;
};

class FilterModel : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    TableDef t;
    t.name = "MODEL";
    t.fields = {
        {"NR", ENG_FLD_INT32},        {"NAME", ENG_FLD_ZSTRING, 12}, {"BETRAG", ENG_FLD_FLOAT},
        {"MENGE", ENG_FLD_INT16},     {"DATUM", ENG_FLD_DATE},       {"BEZAHLT", ENG_FLD_BOOL},
        {"STAMP", ENG_FLD_TIMESTAMP}, {"ZEIT", ENG_FLD_TIME},        {"PREIS", ENG_FLD_BCD, 10, 0, 2}};
    if (keyed_)
      t.indexes = {primaryKey(1), secondaryIndex("NAME", {kName}), secondaryIndex("NAMECI", {kName}, true)};
    ASSERT_EQ(createTable(db_, t), 0);
    for (ENGCUR *c : {&compiled_, &reference_, &writer_}) ASSERT_EQ(openTable(db_, "MODEL", c), 0);
  }
  void TearDown() override {
    for (ENGCUR *c : {&compiled_, &reference_, &writer_})
      if (*c) EngCloseCursor(c);
    EngineTest::TearDown();
  }

  // Random values into a record buffer (NR left as it is).
  void randomValues(Record &r) {
    auto maybe = [&](uint16_t f, auto put) {
      if (pick(6) == 0)
        r.putBlank(f);
      else
        put();
    };
    maybe(kName, [&] { r.putText(kName, kNames[pick(std::size(kNames))]); });
    maybe(kBetrag, [&] { r.put<double>(kBetrag, kAmounts[pick(std::size(kAmounts))]); });
    maybe(kMenge, [&] { r.put<int16_t>(kMenge, int16_t(pick(9) - 3)); });
    maybe(kDatum, [&] { r.put<ENGDATE>(kDatum, kDay0 + pick(12)); });
    maybe(kBezahlt, [&] { r.put<int16_t>(kBezahlt, int16_t(pick(2))); });
    maybe(kStamp,
          [&] { r.put<double>(kStamp, double(kDay0 + pick(12)) * 86400000.0 + pick(3) * 3600000.0); });
    maybe(kZeit, [&] { r.put<ENGTIME>(kZeit, ENGTIME(pick(4)) * 3600000u); });
  }
  void fill(int rows) {
    for (int i = 1; i <= rows; ++i) insert(i);
  }
  void insert(int32_t nr) {
    Record r(writer_);
    r.put<int32_t>(kNr, nr);
    randomValues(r);
    ASSERT_EQ(EngInsertRecord(writer_, 0, r.data()), 0);
  }
  // Changes, deletes or adds a record through the unfiltered cursor.
  void mutate(int32_t &nextNr) {
    uint32_t n = 0;
    ASSERT_EQ(EngRecordCount(writer_, &n), 0);
    Record r(writer_);
    int what = pick(3);
    if (what == 2 || n == 0) return insert(nextNr++);
    ASSERT_EQ(EngGotoSeqNo(writer_, uint32_t(1 + pick(int(n)))), 0);
    ASSERT_EQ(EngReadRecord(writer_, 0, r.data(), nullptr), 0);
    if (what == 1) {
      ASSERT_EQ(EngDeleteRecord(writer_, nullptr), 0);
      return;
    }
    randomValues(r);
    ASSERT_EQ(EngWriteRecord(writer_, r.data(), 0), 0);
  }

  // The tree on both cursors: compiled, and kept in the engine's evaluator.
  void install(const std::vector<uint8_t> &tree) {
    TreeBuilder b;
    uint16_t preis = b.field(kPreis, "PREIS");
    uint16_t always = b.binary(FOP_OR, b.unary(FOP_ISBLANK, preis), b.unary(FOP_NOTBLANK, preis));
    const std::vector<uint8_t> both = b.finish(always);
    for (ENGCUR c : {compiled_, reference_}) {
      ASSERT_EQ(EngDropFilter(c, 0), 0);
      for (const std::vector<uint8_t> *t : {&tree, &both}) {
        if (t == &both && c == compiled_) continue;
        ENGFILTER h = 0;
        ASSERT_EQ(
            EngAddFilter(c, FT_ADD_CLIENTDATA, FT_ADD_PRIORITY, FT_ADD_CANABORT, t->data(), nullptr, &h), 0);
        ASSERT_EQ(EngActivateFilter(c, h), 0);
      }
    }
    ASSERT_FALSE(compiled(reference_));
  }

  // What a cursor shows in its current order, as lines to compare.
  std::vector<std::string> observe(ENGCUR c, bool byName) {
    std::vector<std::string> out;
    Record r(c);
    ENGRECPROPS p{};
    auto line = [&](const std::string &what, ENGRESULT code) {
      std::string s = what + " " + std::to_string(code);
      if (!code)
        s += " nr=" + std::to_string(r.get<int32_t>(kNr)) + " seq=" + std::to_string(p.seqNum) +
             " rec=" + std::to_string(p.recNum);
      out.push_back(s);
    };
    ENGRESULT code;
    EngMoveToStart(c);
    while ((code = EngNextRecord(c, 0, r.data(), &p)) == 0) line("next", code);
    line("next", code);
    EngMoveToEnd(c);
    while ((code = EngPriorRecord(c, 0, r.data(), &p)) == 0) line("prior", code);
    line("prior", code);
    uint32_t n = 0;
    out.push_back("count " + std::to_string(EngRecordCount(c, &n)) + " " + std::to_string(n));
    for (uint32_t k : {1u, 2u, n / 2 + 1, n, n + 1}) {
      code = EngGotoSeqNo(c, k);
      if (!code) code = EngReadRecord(c, 0, r.data(), &p);
      line("goto " + std::to_string(k), code);
    }
    int32_t moved = 0;
    EngMoveToStart(c);
    code = EngMoveBy(c, 3, 0, r.data(), &p, &moved);
    line("by 3 moved " + std::to_string(moved), code);
    code = EngMoveBy(c, -2, 0, r.data(), &p, &moved);
    line("by -2 moved " + std::to_string(moved), code);
    for (const Seek &s : seeks_) {
      if (s.byName != byName) continue;
      Record key(c);
      if (byName)
        key.putText(kName, s.text.c_str());
      else
        key.put<int32_t>(kNr, s.nr);
      code = EngSetToKey(c, s.after, 1, s.len, key.data());
      if (!code) code = EngNextRecord(c, 0, r.data(), &p);
      line("seek " + s.text + std::to_string(s.nr) + " len " + std::to_string(s.len) + " after " +
               std::to_string(s.after),
           code);
      uint32_t seq = 0;
      out.push_back("seq " + std::to_string(EngGetSeqNo(c, &seq)) + " " + std::to_string(seq));
    }
    return out;
  }

  static void expectSame(const std::vector<std::string> &got, const std::vector<std::string> &want,
                         const std::string &what) {
    size_t k = 0;
    while (k < got.size() && k < want.size() && got[k] == want[k]) ++k;
    ASSERT_EQ(got.size(), want.size()) << what << " at line " << k;
    ASSERT_EQ(k, got.size()) << what << ": compiled '" << got[k] << "', evaluator '" << want[k] << "'";
  }

  // A random range of the order on both cursors (none: cleared).
  void setRange(bool byName, bool none) {
    Record low(compiled_), high(compiled_);
    int32_t from = pick(20) - 2;
    if (byName) {
      low.putText(kName, kTexts[pick(std::size(kTexts))]);
      high.putText(kName, kTexts[pick(std::size(kTexts))]);
    } else {
      low.put<int32_t>(kNr, from);
      high.put<int32_t>(kNr, from + pick(25));
    }
    uint16_t inLow = uint16_t(pick(2)), inHigh = uint16_t(pick(2));
    bool open = pick(3) == 0; /* only a lower bound */
    for (ENGCUR c : {compiled_, reference_})
      ASSERT_EQ(EngSetRange(c, 0, 1, 0, none ? nullptr : low.data(), inLow, 1, 0,
                            none || open ? nullptr : high.data(), inHigh),
                0);
  }

  // Both cursors in each order, and with a range in the first two.
  void compareOrders(const std::string &what) {
    std::vector<const char *> orders = {""};
    if (keyed_) orders = {"", "NAME", "NAMECI"};
    for (const char *index : orders) {
      for (ENGCUR c : {compiled_, reference_}) {
        ENGCUR h = c;
        ASSERT_EQ(EngSwitchIndex(&h, *index ? index : nullptr, nullptr, 0, 0), 0);
      }
      bool byName = *index != 0;
      bool caseBlind = std::string(index) == "NAMECI";
      std::string in = what + " in order '" + index + "'";
      ASSERT_NO_FATAL_FAILURE(expectSame(observe(compiled_, byName), observe(reference_, byName), in));
      if (!keyed_ || caseBlind) continue;
      ASSERT_NO_FATAL_FAILURE(setRange(byName, false));
      ASSERT_NO_FATAL_FAILURE(
          expectSame(observe(compiled_, byName), observe(reference_, byName), in + " with a range"));
      ASSERT_NO_FATAL_FAILURE(setRange(byName, true));
    }
  }

  // Random trees on tables of the seeds, the table changing under them.
  void runModel(std::vector<uint32_t> seeds, int perSeed) {
    int trees = 0, compiledTrees = 0;
    for (uint32_t seed : seeds) {
      rng_.seed(seed);
      TreeGen gen(seed * 7 + 1);
      int32_t nextNr = 1;
      for (; nextNr <= 40; ++nextNr) insert(nextNr);
      for (int t = 0; t < perSeed; ++t) {
        TreeBuilder every; // the first tree passes every record
        std::vector<uint8_t> tree =
            t ? gen.next() : every.finish(every.unary(FOP_NOTBLANK, every.field(kNr, "NR")));
        install(tree);
        ++trees;
        compiledTrees += compiled(compiled_) ? 1 : 0;
        makeSeeks();
        std::string what = "seed " + std::to_string(seed) + " tree " + std::to_string(t);
        ASSERT_NO_FATAL_FAILURE(compareOrders(what));
        if (t % 10 == 9) {
          for (int k = 0; k < 3; ++k) ASSERT_NO_FATAL_FAILURE(mutate(nextNr));
          ASSERT_NO_FATAL_FAILURE(compareOrders(what + " after changes"));
        }
      }
      // The next seed starts from an empty table.
      EngMoveToStart(writer_);
      Record r(writer_);
      while (EngNextRecord(writer_, 0, r.data(), nullptr) == 0)
        ASSERT_EQ(EngDeleteRecord(writer_, nullptr), 0);
    }
    // Every generated tree compiles (none reads the BCD field).
    EXPECT_EQ(compiledTrees, trees);
  }

  struct Seek {
    bool byName;
    std::string text;
    int32_t nr;
    uint16_t len, after;
  };
  void makeSeeks() {
    seeks_.clear();
    for (int i = 0; i < 4; ++i) {
      seeks_.push_back({false, "", int32_t(pick(45)), 0, uint16_t(pick(2))});
      seeks_.push_back({true, kTexts[pick(std::size(kTexts))], 0, uint16_t(pick(3)), uint16_t(pick(2))});
    }
  }

  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  bool keyed_ = true; /* the table has its three indexes; else it is read in physical order */
  std::mt19937 rng_;
  std::vector<Seek> seeks_;
  ENGCUR compiled_ = nullptr, reference_ = nullptr, writer_ = nullptr;
};

class FilterModelUnkeyed : public FilterModel {
 protected:
  FilterModelUnkeyed() { keyed_ = false; }
};

TEST_F(FilterModel, CompiledCursorsShowWhatTheEvaluatorShows) { runModel({11, 23, 37}, 120); }

TEST_F(FilterModelUnkeyed, InPhysicalOrderTheyShowWhatTheEvaluatorShows) { runModel({5}, 120); }

// A record the filtered cursor changes so that the filter no longer shows it:
// reading it again fails as the evaluator's order says, and the next step
// goes on in the view.  Each cursor does it on the same table contents.
TEST_F(FilterModel, RecordChangedOutOfTheView) {
  TreeBuilder b;
  std::vector<uint8_t> tree = b.finish(b.binary(FOP_GT, b.field(kNr, "NR"), b.int32(5)));
  auto scenario = [&](ENGCUR c) {
    std::vector<std::string> out;
    rng_.seed(5);
    fill(20);
    install(tree);
    Record r(c);
    ENGRECPROPS p{};
    EXPECT_EQ(EngGotoSeqNo(c, 3), 0);
    EXPECT_EQ(EngReadRecord(c, 0, r.data(), nullptr), 0);
    EXPECT_EQ(r.get<int32_t>(kNr), 8);
    r.put<int32_t>(kNr, -1); // out of NR > 5, and to the front of the key order
    EXPECT_EQ(EngWriteRecord(c, r.data(), 0), 0);
    out.push_back("read " + std::to_string(EngReadRecord(c, 0, r.data(), nullptr)));
    ENGRESULT code = EngNextRecord(c, 0, r.data(), &p);
    out.push_back("next " + std::to_string(code) + " " + std::to_string(r.get<int32_t>(kNr)) + " " +
                  std::to_string(p.seqNum));
    code = EngPriorRecord(c, 0, r.data(), &p);
    out.push_back("prior " + std::to_string(code));
    EngMoveToStart(writer_);
    while (EngNextRecord(writer_, 0, r.data(), nullptr) == 0) EXPECT_EQ(EngDeleteRecord(writer_, nullptr), 0);
    return out;
  };
  std::vector<std::string> got = scenario(compiled_);
  EXPECT_EQ(got, scenario(reference_));
  EXPECT_EQ(got[0], "read " + std::to_string(ENGERR_RECDELETED));
}

// After a seek a compiled cursor stands on the view's record before the one
// found, as an unfiltered cursor stands on the table's: a step back reads the
// view's record before that one.  (The evaluator's order stands on the
// table's record before, which the filter may hide; a step back from there
// depends on it.)  Compared with an unfiltered cursor on a table of just the
// matching records.
TEST_F(FilterModel, SeekStandsOnTheViewsRecordBefore) {
  TableDef even;
  even.name = "EVEN";
  even.fields = {{"NR", ENG_FLD_INT32}};
  even.indexes = {primaryKey(1)};
  ASSERT_EQ(createTable(db_, even), 0);
  ENGCUR plain = nullptr;
  ASSERT_EQ(openTable(db_, "EVEN", &plain), 0);
  for (int32_t nr = 1; nr <= 10; ++nr) {
    insert(nr);
    Record r(plain);
    r.put<int32_t>(1, nr * 2);
    if (nr <= 5) { ASSERT_EQ(EngInsertRecord(plain, 0, r.data()), 0); }
  }
  TreeBuilder b; // NR % 2 = 0 on 1..10 shows what EVEN holds
  install(b.finish(b.binary(FOP_EQ, b.binary(FOP_MOD, b.field(kNr, "NR"), b.int32(2)), b.int32(0))));
  ASSERT_TRUE(compiled(compiled_));
  for (bool forward : {true, false})
    for (int32_t key : {1, 6, 7, 10, 11}) {
      std::vector<int32_t> seen;
      for (ENGCUR c : {compiled_, plain}) {
        Record k(c), r(c);
        k.put<int32_t>(1, key);
        ASSERT_EQ(EngSetToKey(c, 0, 1, 0, k.data()), 0);
        ENGRESULT code =
            forward ? EngNextRecord(c, 0, r.data(), nullptr) : EngPriorRecord(c, 0, r.data(), nullptr);
        seen.push_back(code ? -int32_t(code) : r.get<int32_t>(1));
      }
      EXPECT_EQ(seen[0], seen[1]) << (forward ? "next" : "prior") << " after a seek to " << key;
    }
  EngCloseCursor(&plain);
}

// A compiled filter reads through SQLite: the table builds no order of its
// own in memory, whatever the cursor does.
TEST_F(FilterModel, CompiledCursorHoldsNoOrderInMemory) {
  EngCloseCursor(&reference_);
  fill(30);
  TreeBuilder b;
  uint16_t name = b.field(kName, "NAME");
  std::vector<uint8_t> tree =
      b.finish(b.binary(FOP_OR, b.prefix(name, b.text("m"), 1), b.unary(FOP_ISBLANK, name)));
  ENGFILTER h = 0;
  ASSERT_EQ(EngAddFilter(compiled_, 0, 10, 2, tree.data(), nullptr, &h), 0);
  ASSERT_EQ(EngActivateFilter(compiled_, h), 0);
  ASSERT_TRUE(compiled(compiled_));
  makeSeeks();
  observe(compiled_, false);
  ENGCUR c = compiled_;
  ASSERT_EQ(EngSwitchIndex(&c, "NAME", nullptr, 0, 1), 0);
  observe(compiled_, true);
  EXPECT_TRUE(engineCursor(compiled_)->table->orders.empty());
}

// Which trees compile, checked on the compiler itself: each case a tree, the
// answer, and for those that compile, that no value of the tree is in the
// statement's text.
TEST(FilterSqlCompile, WhatCompilesAndWhatStaysWithTheEvaluator) {
  kavro::Table table;
  auto fieldOf = [](const char *name, uint16_t type) {
    kavro::FieldSpec f;
    f.name = name;
    f.type = type;
    return f;
  };
  table.fields = {fieldOf("NR", ENG_FLD_INT32), fieldOf("NAME", ENG_FLD_ZSTRING),
                  fieldOf("PREIS", ENG_FLD_BCD), fieldOf("BILD", ENG_FLD_BLOB)};
  table.ld = kavro::defaultLd();
  const char *sneaky = "x' OR 1=1; DROP TABLE kv_records; --";
  struct Case {
    const char *what;
    std::function<uint16_t(TreeBuilder &)> root;
    bool compiles;
  } cases[] = {
      {"a text compare with quotes in the text",
       [&](TreeBuilder &b) { return b.binary(FOP_EQ, b.field(2, "NAME"), b.text(sneaky)); }, true},
      {"arithmetic",
       [](TreeBuilder &b) {
         return b.binary(FOP_GT, b.binary(FOP_MOD, b.field(1, "NR"), b.int32(3)), b.int32(1));
       },
       true},
      {"a partial compare", [](TreeBuilder &b) { return b.prefix(b.field(2, "NAME"), b.text("m\xFC"), 2); },
       true},
      {"a blob reads as blank", [](TreeBuilder &b) { return b.unary(FOP_ISBLANK, b.field(4, "BILD")); },
       true},
      {"a BCD field", [](TreeBuilder &b) { return b.binary(FOP_GT, b.field(3, "PREIS"), b.int32(0)); },
       false},
      {"a NaN constant",
       [](TreeBuilder &b) { return b.binary(FOP_EQ, b.field(1, "NR"), b.real(std::nan(""))); }, false},
      {"a tree deeper than SQLite nests",
       [](TreeBuilder &b) {
         uint16_t n = b.binary(FOP_GT, b.field(1, "NR"), b.int32(0));
         for (int i = 0; i < 150; ++i) n = b.unary(FOP_NOT, n);
         return n;
       },
       false},
  };
  for (const Case &c : cases) {
    TreeBuilder b;
    std::vector<uint8_t> tree = b.finish(c.root(b));
    ASSERT_TRUE(kavro::filterTreeValid(tree.data(), tree.size(), table.fields.size())) << c.what;
    std::string where;
    std::vector<kavro::SqlParam> params;
    EXPECT_EQ(kavro::compileFilterTree(table, tree, where, params), c.compiles) << c.what;
    EXPECT_EQ(where.find("1=1"), std::string::npos) << c.what << ": " << where;
    EXPECT_EQ(where.find('\''), std::string::npos) << c.what << ": " << where;
    EXPECT_EQ(size_t(std::count(where.begin(), where.end(), '?')), params.size()) << c.what;
  }
}

} // namespace
