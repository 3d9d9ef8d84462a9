// Filters on cursors of both table kinds: trees refused when malformed,
// filters that take part only once active, moves, counts, sequence numbers
// and seeks that see only matching records, dropping one or all, and
// clones that take their source's filters.
#include "engtest.h"
#include "filter_trees.h"

#include <engfilter.h>

using namespace engtest;

namespace {

// Runs the same tests on a native and a dBASE table that hold the same six records. SetUp fills
// the table through the cursor c_, add() hangs an expression tree made with TreeBuilder on that
// cursor, and walk() reads it from the start and returns the NR values it shows. Filters belong to
// the cursor, so an expected list depends on which handles are active on it at that moment. walk()
// leaves the cursor at the end, so a test that needs a position sets it afterwards.
struct Kind {
  const char *driver;
  const char *table;
};

class Filters : public EngineTest, public ::testing::WithParamInterface<Kind> {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    TableDef t;
    t.name = GetParam().table;
    t.driver = GetParam().driver;
    t.fields = {{"NR", ENG_FLD_FLOAT}, {"NAME", ENG_FLD_ZSTRING, 20}}; // both kinds keep doubles
    // Only the native table gets a key, on NR. The dBASE table is read in physical order, which is
    // the order of insertion, so unfiltered walks give 1 to 6 on both.
    if (std::string(GetParam().driver) == ENG_DRV_NATIVE) t.indexes = {primaryKey(1)};
    ASSERT_EQ(createTable(db_, t), 0);
    ASSERT_EQ(openTable(db_, t.name, &c_), 0);
    // NR is the position plus one: Anna is 1, bert 2, Bernd 3, the record without a name 4, Carl 5
    // and Anton 6.
    const char *names[] = {"Anna", "bert", "Bernd", "", "Carl", "Anton"};
    for (int i = 0; i < 6; ++i) {
      Record r(c_);
      r.blank();
      r.put<double>(1, i + 1);
      // The empty name is not written, so NAME in record 4 stays blank from blank() instead of
      // holding a text.
      if (*names[i]) r.putText(2, names[i]);
      ASSERT_EQ(EngInsertRecord(c_, 0, r.data()), 0);
    }
  }
  void TearDown() override {
    // SetUp can stop at a failed assertion before the cursor is open, so c_ may still be null
    // here.
    if (c_) EngCloseCursor(&c_);
    EngineTest::TearDown();
  }
  // Ends at the first result other than 0, so a failing read shortens the list just as the end of
  // the table does.
  std::vector<int32_t> walk() {
    std::vector<int32_t> v;
    Record r(c_);
    EngMoveToStart(c_);
    while (EngNextRecord(c_, 0, r.data(), nullptr) == 0) v.push_back(int32_t(r.get<double>(1)));
    return v;
  }
  // Returns the filter's handle for later activating or dropping. The checks are EXPECT because
  // gtest's ASSERT macros return without a value and need a void function.
  ENGFILTER add(const std::vector<uint8_t> &tree, bool activate = true) {
    ENGFILTER h = 0;
    EXPECT_EQ(EngAddFilter(c_, FT_ADD_CLIENTDATA, FT_ADD_PRIORITY, FT_ADD_CANABORT, tree.data(), nullptr, &h),
              0);
    if (activate) { EXPECT_EQ(EngActivateFilter(c_, h), 0); }
    return h;
  }
  // NR > n
  std::vector<uint8_t> above(int32_t n) {
    TreeBuilder b;
    // Nodes are known by their offsets: the operands are added first, then the operator that
    // refers to them, and finish() takes the offset of the root.
    uint16_t f = b.field(1, "NR"), k = b.real(n);
    return b.finish(b.binary(FOP_GT, f, k));
  }
  ENGCUR c_ = nullptr;
};

TEST_P(Filters, MalformedTreesAreRefused) {
  ENGFILTER h = 0;
  std::vector<uint8_t> good = above(2);
  EXPECT_EQ(EngAddFilter(c_, 0, 10, 2, nullptr, nullptr, &h), ENGERR_INVALIDPARAM);
  EXPECT_EQ(EngAddFilter(c_, 0, 10, 2, good.data(), nullptr, nullptr), ENGERR_INVALIDPARAM);
  // Any non-null callback pointer is refused. The tree passed with it is a good one, so the error
  // can only come from the callback.
  int callback = 0;
  EXPECT_EQ(EngAddFilter(c_, 0, 10, 2, good.data(), &callback, &h), ENGERR_NOTSUPPORTED);
  // The offsets rely on the layout above() produces: the comparison directly behind the header,
  // the field node 12 bytes further and the constant node 20 bytes further. Changing the tree in
  // above() means adjusting them. Field 3 does not exist because the table has two.
  struct Damage {
    const char *what;
    std::function<void(std::vector<uint8_t> &)> apply;
  } damages[] = {
      {"version", [](std::vector<uint8_t> &t) { FtPutWord(t.data(), FT_OFF_VERSION, 1); }},
      {"node start", [](std::vector<uint8_t> &t) { FtPutWord(t.data(), FT_OFF_NODESTART, 12); }},
      {"literal start past the end",
       [](std::vector<uint8_t> &t) { FtPutWord(t.data(), FT_OFF_LITSTART, 0x7000); }},
      {"operand into the root slot",
       [](std::vector<uint8_t> &t) { FtPutWord(t.data(), FT_HEADER_SIZE + FN_BINARY_LEFT, 0); }},
      {"operand past the nodes",
       [](std::vector<uint8_t> &t) { FtPutWord(t.data(), FT_HEADER_SIZE + FN_BINARY_RIGHT, 0x4000); }},
      {"unknown class", [](std::vector<uint8_t> &t) { FtPutWord(t.data(), FT_HEADER_SIZE, 9); }},
      {"unknown operator", [](std::vector<uint8_t> &t) { FtPutWord(t.data(), FT_HEADER_SIZE + 2, 12); }},
      {"no such field", [](std::vector<uint8_t> &t) { FtPutWord(t.data(), FT_HEADER_SIZE + 12 + 4, 3); }},
      {"constant past the literals",
       [](std::vector<uint8_t> &t) { FtPutWord(t.data(), FT_HEADER_SIZE + 20 + 8, 200); }},
  };
  for (const Damage &d : damages) {
    // A fresh copy for each damage, so that one refusal never hides behind an earlier one.
    std::vector<uint8_t> t = good;
    d.apply(t);
    EXPECT_EQ(EngAddFilter(c_, 0, 10, 2, t.data(), nullptr, &h), ENGERR_INVALIDPARAM) << d.what;
  }
  // A node that is its own operand ends at the depth bound, not in a crash.
  TreeBuilder b;
  uint16_t f = b.field(1, "NR");
  uint16_t n = b.unary(FOP_NOT, f);
  // Patched after the node exists, because its own offset is known only then.
  FtPutWord(b.nodes().data(), n + FN_UNARY_OPERAND, n);
  std::vector<uint8_t> loop = b.finish(n);
  EXPECT_EQ(EngAddFilter(c_, 0, 10, 2, loop.data(), nullptr, &h), ENGERR_INVALIDPARAM);
  // 77 is no handle of this cursor, since the adds above were refused.
  EXPECT_EQ(EngActivateFilter(c_, 77), ENGERR_INVALIDHNDL);
  EXPECT_EQ(EngDropFilter(c_, 77), ENGERR_INVALIDHNDL);
}

TEST_P(Filters, ActiveFiltersDecideWhatTheCursorSees) {
  ENGFILTER h = add(above(2), false);
  EXPECT_EQ(walk().size(), 6u) << "an added filter takes part only once active";
  ASSERT_EQ(EngActivateFilter(c_, h), 0);
  EXPECT_EQ(walk(), (std::vector<int32_t>{3, 4, 5, 6}));
  // Two filters both hold: NR > 2 and NAME begins with "b" (any case).
  TreeBuilder b;
  uint16_t f = b.field(2, "NAME"), k = b.text("b");
  ENGFILTER h2 = add(b.finish(b.prefix(f, k, 1)));
  // The prefix test compares one character without case and holds for bert (2) and Bernd (3); NR >
  // 2 removes record 2.
  EXPECT_EQ(walk(), (std::vector<int32_t>{3}));
  uint32_t n = 0;
  ASSERT_EQ(EngRecordCount(c_, &n), 0);
  EXPECT_EQ(n, 1u);
  ASSERT_EQ(EngDropFilter(c_, h2), 0);
  EXPECT_EQ(walk(), (std::vector<int32_t>{3, 4, 5, 6}));
  // Sequence numbers, moves by and backwards count matching records only.
  Record r(c_);
  ENGRECPROPS props{};
  // The view is 3, 4, 5, 6, so its second record has NR 4 and still reports sequence number 2.
  ASSERT_EQ(EngGotoSeqNo(c_, 2), 0);
  ASSERT_EQ(EngReadRecord(c_, 0, r.data(), &props), 0);
  EXPECT_EQ(r.get<double>(1), 4);
  EXPECT_EQ(props.seqNum, 2u);
  EngMoveToEnd(c_);
  ASSERT_EQ(EngPriorRecord(c_, 0, r.data(), nullptr), 0);
  EXPECT_EQ(r.get<double>(1), 6);
  int32_t moved = 0;
  EngMoveToStart(c_);
  // From before the first record, three steps pass 3 and 4 and stop on 5. Of the next five steps
  // only the one to 6 succeeds, so the call reports the end and moved is 1.
  EXPECT_EQ(EngMoveBy(c_, 3, 0, r.data(), nullptr, &moved), 0);
  EXPECT_EQ(r.get<double>(1), 5);
  EXPECT_EQ(EngMoveBy(c_, 5, 0, r.data(), nullptr, &moved), ENGERR_EOF);
  EXPECT_EQ(moved, 1);
  ASSERT_EQ(EngDropFilter(c_, 0), 0);
  EXPECT_EQ(walk().size(), 6u) << "handle 0 drops every filter";
  ASSERT_EQ(EngRecordCount(c_, &n), 0);
  EXPECT_EQ(n, 6u);
}

TEST_P(Filters, AClonesViewIsItsSources) {
  // Two filters on the source, NR > 4 idle and NR > 2 active, show that a clone takes over both
  // and their state.
  ENGFILTER inactive = add(above(4), false);
  add(above(2));
  Record r(c_);
  ASSERT_EQ(EngGotoSeqNo(c_, 2), 0); // record 4, the second one shown
  ENGCUR clone = nullptr;
  ASSERT_EQ(EngCloneCursor(c_, 1, 0, &clone), 0);
  std::vector<int32_t> seen;
  while (EngNextRecord(clone, 0, r.data(), nullptr) == 0) seen.push_back(int32_t(r.get<double>(1)));
  EXPECT_EQ(seen, (std::vector<int32_t>{5, 6})) << "the clone goes on from the source's record, in its view";
  uint32_t n = 0;
  ASSERT_EQ(EngRecordCount(clone, &n), 0);
  EXPECT_EQ(n, 4u);
  ASSERT_EQ(EngActivateFilter(clone, inactive), 0) << "an inactive filter comes along under its handle";
  ASSERT_EQ(EngRecordCount(clone, &n), 0);
  // Both filters are now active on the clone, and NR > 4 leaves records 5 and 6.
  EXPECT_EQ(n, 2u);
  ASSERT_EQ(EngDropFilter(clone, 0), 0);
  ASSERT_EQ(EngRecordCount(clone, &n), 0);
  EXPECT_EQ(n, 6u);
  EXPECT_EQ(walk(), (std::vector<int32_t>{3, 4, 5, 6})) << "the source keeps its filters";
  EngCloseCursor(&clone);
}

TEST_P(Filters, BlanksAndArithmetic) {
  struct Case {
    const char *what;
    // Builds the tree in the given builder and returns the offset of its root.
    std::function<uint16_t(TreeBuilder &)> root;
    std::vector<int32_t> shown;
  } cases[] = {
      {"NAME is blank", [](TreeBuilder &b) { return b.unary(FOP_ISBLANK, b.field(2, "NAME")); }, {4}},
      {"NAME <> Anna keeps the blank",
       [](TreeBuilder &b) { return b.binary(FOP_NE, b.field(2, "NAME"), b.text("Anna")); },
       {2, 3, 4, 5, 6}},
      {"NAME > Anna leaves the blank out",
       [](TreeBuilder &b) { return b.binary(FOP_GT, b.field(2, "NAME"), b.text("Anna")); },
       {2, 3, 5, 6}},
      {"NR % 2 = 0",
       [](TreeBuilder &b) {
         return b.binary(FOP_EQ, b.binary(FOP_MOD, b.field(1, "NR"), b.int32(2)), b.int32(0));
       },
       {2, 4, 6}},
      {"-NR < -4",
       [](TreeBuilder &b) { return b.binary(FOP_LT, b.unary(FOP_MINUS, b.field(1, "NR")), b.int32(-4)); },
       {5, 6}},
      {"NR / 0 = 0 is blank, so false",
       [](TreeBuilder &b) {
         // The division gives a blank instead of an error, and a blank is not equal to 0, so no
         // record is shown.
         return b.binary(FOP_EQ, b.binary(FOP_DIV, b.field(1, "NR"), b.int32(0)), b.int32(0));
       },
       {}},
      {"NOT (NR > 2) OR NR = 6",
       [](TreeBuilder &b) {
         // NR > 2 holds for 3 to 6, its negation for 1 and 2, and the OR brings 6 back.
         uint16_t gt = b.binary(FOP_GT, b.field(1, "NR"), b.int32(2));
         uint16_t eq = b.binary(FOP_EQ, b.field(1, "NR"), b.int32(6));
         return b.binary(FOP_OR, b.unary(FOP_NOT, gt), eq);
       },
       {1, 2, 6}},
  };
  for (const Case &c : cases) {
    TreeBuilder b;
    uint16_t root = c.root(b);
    ENGFILTER h = add(b.finish(root));
    std::vector<int32_t> got = walk();
    // The cases compare which records are shown, not their order.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, c.shown) << c.what;
    // Without this drop the next case would be combined with this filter, as active filters must
    // all hold.
    EngDropFilter(c_, h);
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, Filters,
                         ::testing::Values(Kind{ENG_DRV_NATIVE, "FILT"}, Kind{ENG_DRV_DBASE, "FILT.DBF"}),
                         [](const auto &info) { return std::string(info.param.driver); });

} // namespace
