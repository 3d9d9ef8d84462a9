// The summary registry side by side with a plain recomputation: random
// puts, posts, cancels, inserts, deletes and moves on a POSTEN link (Nr
// key, Betrag, some blank) with fixed seeds; after every step the sum,
// count, min, max and average the registry answers must equal those of the
// model's values. The record actions' part is played here as they play it:
// a post tells FMsumRecordPosted, a cancel FMsumRecordCancelled, a delete
// FMsumRecordDeleted with the record's image; puts reach the registry
// through the document's notification.
//
// The model: the stored records (key -> value, nullopt blank) and the
// pending edit or insert with its value. The registry must count what the
// form shows: the pending value in place of the stored one, a record being
// inserted in addition. Also here: the sharing of entries, the result types,
// a put that updates without a rescan, an insert that marks.
#include "datatest.h"
#include "fmsummary.h"
#include "fieldservices.h"

#include <win/testhooks.h>
#include <windows.h>

#include <cmath>
#include <map>
#include <optional>
#include <random>
#include <sstream>

using datatest::DataFixture;

// The cursors set while the test runs (a watcher sees every SetCursor).
static std::vector<HCURSOR> g_cursorsSet;
static void recordCursor(HCURSOR cursor) { g_cursorsSet.push_back(cursor); }
[[maybe_unused]] static const bool g_cursorsWatched = [] {
  CvTestWatchSetCursor(recordCursor);
  return true;
}();

namespace {

using Value = std::optional<double>;

class SummaryModel : public DataFixture {
 protected:
  TABLELINK *l_ = nullptr;
  FORMOBJ users_[5]{}; // stand-ins of the fields that show the summaries (never live objects)
  FIELDREF refs_[5]{}; // sum, count, min, max, average of Betrag
  std::map<int32_t, Value> rows_;
  bool locked_ = false, inserting_ = false;
  int32_t pendingKey_ = 0;
  Value pending_;
  int32_t where_ = -1; // the current key, -1 none
  int32_t nextKey_ = 100;
  std::mt19937 rng_;
  std::ostringstream trail_;

  void SetUp() override {
    DataFixture::SetUp();
    engtest::TableDef t{"POSTEN",
                        ENG_DRV_NATIVE,
                        {{"Nr", ENG_FLD_INT32}, {"Betrag", ENG_FLD_FLOAT}},
                        {engtest::primaryKey(1)}};
    ASSERT_EQ(engtest::createTable(db_, t), 0);
  }
  void TearDown() override {
    if (l_) FMsumFreeTree(l_);
    DataFixture::TearDown();
  }
  void fill(const std::map<int32_t, Value> &rows) {
    ENGCUR c = nullptr;
    ASSERT_EQ(engtest::openTable(db_, "POSTEN", &c), 0);
    for (auto &[key, value] : rows) {
      engtest::Record r(c);
      r.blank();
      r.put<int32_t>(1, key);
      if (value) r.put<double>(2, *value);
      ASSERT_EQ(EngInsertRecord(c, 0, r.data()), 0);
    }
    EngCloseCursor(&c);
    rows_ = rows;
  }
  void openAndRegister() {
    l_ = FMCREATETABLELINK(session_, "POSTEN");
    l_->linkFlags |= TL_PRIMARY;
    doc_->dataModel = l_;
    FMSETTABLESESSION(doc_, l_);
    ASSERT_EQ(FMOPENALLTABLES(doc_), 0);
    where_ = rows_.empty() ? -1 : rows_.begin()->first;
    if (!rows_.empty()) { ASSERT_EQ(FMFIRSTRECORD(l_), 0); }
    const uint8_t ops[5] = {SUMOP_SUM, SUMOP_COUNT, SUMOP_MIN, SUMOP_MAX, SUMOP_AVERAGE};
    for (int i = 0; i < 5; ++i) {
      refs_[i] = FIELDREF{};
      refs_[i].kind = FR_FIELD;
      refs_[i].link = l_;
      refs_[i].field = 2;
      refs_[i].summaryOp = ops[i];
      ASSERT_EQ(FMsumRegisterField(&users_[i], &refs_[i], nullptr), 0);
    }
  }
  // What the registry answers for reference i: "blank" or the number.
  std::string answer(int i) { return answerOf(&refs_[i]); }
  std::string answerOf(const FIELDREF *r) {
    VALUEREC v;
    EXPECT_EQ(FMsumGetValue(r, 0, &v), 0);
    std::string s = (v.flags & RS2VF_BLANK) ? "blank" : number(v.data.number);
    Rs2FreeValue(&v);
    return s;
  }
  static std::string number(double x) {
    char b[64];
    std::snprintf(b, sizeof b, "%.6f", x);
    return b;
  }
  // The model's values as the form shows them.
  std::vector<double> shown() const {
    std::vector<double> out;
    for (auto &[key, value] : rows_) {
      Value v = (locked_ && !inserting_ && key == pendingKey_) ? pending_ : value;
      if (v) out.push_back(*v);
    }
    if (inserting_ && pending_) out.push_back(*pending_);
    return out;
  }
  void check() {
    SCOPED_TRACE(trail_.str());
    std::vector<double> v = shown();
    double sum = 0;
    for (double x : v) sum += x;
    std::string want[5] = {v.empty() ? "blank" : number(sum), number(double(v.size())),
                           v.empty() ? "blank" : number(*std::min_element(v.begin(), v.end())),
                           v.empty() ? "blank" : number(*std::max_element(v.begin(), v.end())),
                           v.empty() ? "blank" : number(sum / double(v.size()))};
    const char *names[5] = {"sum", "count", "min", "max", "average"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(answer(i), want[i]) << names[i];
  }

  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  Value randomValue() { return pick(8) == 0 ? Value{} : Value{double(pick(200) - 50) / 4}; }
  void putValue(Value v) {
    if (v) {
      double d = *v;
      ASSERT_EQ(FMFIELDPUT(l_, 2, &d), 0);
    } else {
      ASSERT_EQ(FMFIELDPUT(l_, 2, nullptr), 0);
    }
  }

  // ---- the steps -----------------------------------------------------------------
  void put() {
    if (where_ < 0 && !inserting_) return;
    Value v = randomValue();
    trail_ << "put(" << (v ? number(*v) : "blank") << ") ";
    if (!locked_) {
      locked_ = true;
      pendingKey_ = where_;
    }
    putValue(v);
    pending_ = v;
  }
  void insert() {
    if (locked_) return;
    int32_t key = nextKey_++;
    trail_ << "insert(" << key << ") ";
    ASSERT_EQ(FMINSERTRECORD(doc_, l_), 0);
    ASSERT_EQ(FMFIELDPUT(l_, 1, &key), 0);
    locked_ = inserting_ = true;
    pendingKey_ = key;
    pending_.reset();
  }
  void post() {
    if (!locked_) return;
    trail_ << "post ";
    bool inserted = inserting_;
    ASSERT_EQ(FMendRecordEdit(doc_, l_, 0), 0);
    FMsumRecordPosted(l_, inserted);
    rows_[pendingKey_] = pending_;
    where_ = pendingKey_;
    locked_ = inserting_ = false;
  }
  void cancel() {
    if (!locked_) return;
    trail_ << "cancel ";
    ASSERT_EQ(FMcancelRecordEdit(doc_, l_, 0), 0);
    FMsumRecordCancelled(l_);
    if (inserting_) where_ = rows_.empty() ? -1 : -2; // somewhere: the next move finds out
    locked_ = inserting_ = false;
  }
  void remove() {
    if (locked_ || where_ < 0) return;
    trail_ << "delete(" << where_ << ") ";
    std::vector<uint8_t> image(static_cast<const uint8_t *>(l_->record),
                               static_cast<const uint8_t *>(l_->record) + l_->props.recordSize);
    ASSERT_EQ(FMDELETERECORD(l_, 0), 0);
    FMsumRecordDeleted(l_, image.data());
    auto next = rows_.upper_bound(where_);
    rows_.erase(where_);
    where_ = next == rows_.end() ? -1 : next->first;
  }
  void move() {
    if (locked_ || rows_.empty()) return;
    trail_ << "first ";
    ASSERT_EQ(FMFIRSTRECORD(l_), 0);
    where_ = rows_.begin()->first;
    int steps = pick(int(rows_.size()));
    if (steps) {
      int16_t moved = 0;
      ASSERT_EQ(FMMOVERECORD(l_, int16_t(steps), &moved), 0);
      auto it = rows_.begin();
      std::advance(it, steps);
      where_ = it->first;
      trail_ << "move(" << steps << ") ";
    }
  }
};

class SummaryModelSeeds : public SummaryModel, public ::testing::WithParamInterface<unsigned> {};

TEST_P(SummaryModelSeeds, RandomEditsAgreeWithARecomputation) {
  rng_.seed(GetParam());
  std::map<int32_t, Value> rows;
  for (int32_t key = 10; key <= 80; key += 10) rows[key] = randomValue();
  fill(rows);
  openAndRegister();
  check();
  for (int step = 0; step < 200 && !HasFatalFailure(); ++step) {
    switch (pick(10)) {
    case 0:
    case 1:
    case 2: put(); break;
    case 3:
    case 4: post(); break;
    case 5: insert(); break;
    case 6: remove(); break;
    case 7: cancel(); break;
    default: move(); break;
    }
    if (where_ == -2) move();
    check();
    if (HasFailure()) return;
  }
}
INSTANTIATE_TEST_SUITE_P(Seeds, SummaryModelSeeds, ::testing::Values(7u, 2026u, 31337u));

TEST_F(SummaryModel, EntriesAreSharedAndFreedWithTheirLastUser) {
  fill({{1, 5.0}, {2, 7.0}});
  openAndRegister();
  FIELDREF again{};
  again.kind = FR_FIELD;
  again.link = l_;
  again.field = 2;
  again.summaryOp = SUMOP_SUM;
  FORMOBJ second{};
  ASSERT_EQ(FMsumRegisterField(&second, &again, nullptr), 0);
  EXPECT_EQ(again.summary, refs_[0].summary) << "one entry for the same operator and field";
  EXPECT_EQ(refs_[0].summary->userCount, 2);
  EXPECT_EQ(FMsumEntryCount(l_), 5u);
  FMsumUnregisterField(&users_[0], l_);
  EXPECT_EQ(FMsumEntryCount(l_), 5u) << "the second user keeps the entry";
  EXPECT_EQ(refs_[0].summary, nullptr) << "the leaving user's reference lets go";
  EXPECT_EQ(answerOf(&again), number(12));
  FMsumUnregisterField(&second, l_);
  EXPECT_EQ(FMsumEntryCount(l_), 4u);
  EXPECT_EQ(again.summary, nullptr);
}

TEST_F(SummaryModel, PutsUpdateWithoutARescanInsertsMark) {
  fill({{1, 5.0}, {2, 7.0}});
  openAndRegister();
  check(); // the first read scans
  SUMMARYENTRY *sum = refs_[0].summary;
  ASSERT_FALSE(sum->flags & SUMF_DIRTY);
  put();
  EXPECT_FALSE(sum->flags & SUMF_DIRTY) << "a put of the summarised field updates in place";
  check();
  post();
  insert();
  pending_ = 3.0;
  putValue(3.0);
  EXPECT_TRUE(sum->flags & SUMF_DIRTY) << "a put while inserting marks the summary";
  check();
}

// A rescan of many records shows the hourglass from its 50th record on and
// puts the cursor back afterwards; a short one leaves the cursor alone.
TEST_F(SummaryModel, ALongRescanShowsTheHourglass) {
  for (int rows : {49, 60}) {
    SCOPED_TRACE(rows);
    if (l_) {
      FMfreeDataModel(doc_);
      l_ = nullptr;
    }
    ASSERT_EQ(engtest::createTable(db_, {"POSTEN",
                                         ENG_DRV_NATIVE,
                                         {{"Nr", ENG_FLD_INT32}, {"Betrag", ENG_FLD_FLOAT}},
                                         {engtest::primaryKey(1)}}),
              0);
    std::map<int32_t, Value> many;
    for (int32_t k = 1; k <= rows; ++k) many[k] = double(k);
    fill(many);
    openAndRegister();
    g_cursorsSet.clear();
    EXPECT_EQ(answer(1), number(rows));
    HCURSOR wait = LoadCursor(nullptr, IDC_WAIT);
    if (rows < 50) {
      EXPECT_TRUE(g_cursorsSet.empty());
    } else {
      ASSERT_EQ(g_cursorsSet.size(), 2u);
      EXPECT_EQ(g_cursorsSet[0], wait);
      EXPECT_NE(g_cursorsSet[1], wait) << "the cursor comes back";
    }
  }
}

TEST_F(SummaryModel, ResultTypes) {
  fill({{1, 5.0}});
  openAndRegister();
  struct Case {
    uint16_t field;
    uint8_t op;
    uint16_t type, length;
  } cases[] = {
      {2, SUMOP_SUM, FT_FLOAT, 8},     {2, SUMOP_COUNT, FT_FLOAT, 8}, {1, SUMOP_MAX, FT_LONG, 4},
      {1, SUMOP_COUNT, FT_FLOAT, 8},   {1, SUMOP_FIRST, FT_LONG, 4},  {1, 0, 0, 255},
      {1, SUMOP_PREVIOUS + 1, 0, 255},
  };
  for (const Case &c : cases) {
    FIELDREF r{};
    r.kind = FR_FIELD;
    r.link = l_;
    r.field = c.field;
    r.summaryOp = c.op;
    EXPECT_EQ(FMsumFieldType(&r), c.type) << int(c.op);
    EXPECT_EQ(FMsumFieldLength(&r), c.length) << int(c.op);
  }
  FIELDREF none{};
  none.kind = FR_FORMULA;
  none.summaryOp = SUMOP_SUM;
  EXPECT_EQ(FMsumFieldType(&none), 0);
}

} // namespace
