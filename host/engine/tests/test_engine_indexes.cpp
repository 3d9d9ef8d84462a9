// Indexes, ranges, link mode and cursor layers on native tables.
#include "engtest.h"

#include <fstream>

using namespace engtest;

namespace {

// PERSONEN: Nr (key), Name, Ort; secondary indexes on Name (case-blind),
// on Ort+Name (composite) and on Name case-sensitive.
class Indexes : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    TableDef t;
    t.name = "PERSONEN";
    t.fields = {{"Nr", ENG_FLD_INT32}, {"Name", ENG_FLD_ZSTRING, 20}, {"Ort", ENG_FLD_ZSTRING, 20}};
    // The order of this list sets the index numbers used below: 1 is the primary key, 2 NameCI, 3
    // OrtName and 4 NameCS, while 0 asks for the current index. OrtName lists field 3 before field
    // 2, so Ort decides first.
    t.indexes = {primaryKey(1), secondaryIndex("NameCI", {2}, true), secondaryIndex("OrtName", {3, 2}),
                 secondaryIndex("NameCS", {2})};
    t.ld = "ascii"; // binary order
    ASSERT_EQ(createTable(db_, t), 0);
    ASSERT_EQ(openTable(db_, "PERSONEN", &c_), 0);
    // bauer and Bauer are equal keys without case and different ones with it, and Bonn and Köln
    // occur twice each so that Name has to decide within OrtName.
    const struct {
      int32_t nr;
      const char *name, *ort;
    } rows[] = {{1, "bauer", "Köln"},
                {2, "Adler", "Bonn"},
                {3, "Bauer", "Aachen"},
                {4, "Zeller", "Bonn"},
                {5, "adam", "Köln"}};
    for (auto &x : rows) {
      Record r(c_);
      r.put<int32_t>(1, x.nr);
      r.putText(2, x.name);
      r.putText(3, x.ort);
      ASSERT_EQ(EngInsertRecord(c_, 0, r.data()), 0);
    }
  }
  void TearDown() override {
    // c_ is null when SetUp stopped early or when a test has closed the cursor itself.
    if (c_) EngCloseCursor(&c_);
    EngineTest::TearDown();
  }
  // Walks the fixture's cursor unless another is given. It starts from the beginning of whatever
  // the cursor shows, so ranges and links shape the result.
  std::vector<int32_t> walk(ENGCUR c = nullptr) {
    if (!c) c = c_;
    std::vector<int32_t> v;
    Record r(c);
    EngMoveToStart(c);
    while (EngNextRecord(c, 0, r.data(), nullptr) == 0) v.push_back(r.get<int32_t>(1));
    return v;
  }
  ENGCUR c_ = nullptr;
};

TEST_F(Indexes, SwitchingOrders) {
  struct Case {
    const char *index;
    std::vector<int32_t> order;
  } cases[] = {
      {"NameCI", {5, 2, 1, 3, 4}},  // adam Adler bauer Bauer Zeller (equal keys by record)
      {"NameCS", {2, 3, 4, 5, 1}},  // binary: upper case first
      {"OrtName", {3, 2, 4, 5, 1}}, // Aachen/Bauer Bonn/Adler Bonn/Zeller Köln/adam Köln/bauer
      {"", {1, 2, 3, 4, 5}},        // the primary index
  };
  for (const Case &k : cases) {
    // The call takes the handle by address; a copy lets the test prove that switching leaves the
    // handle itself unchanged.
    ENGCUR c = c_;
    ASSERT_EQ(EngSwitchIndex(&c, k.index, nullptr, 0, 0), 0) << k.index;
    EXPECT_EQ(c, c_);
    EXPECT_EQ(walk(), k.order) << k.index;
  }
  EXPECT_EQ(EngSwitchIndex(&c_, "Missing", nullptr, 0, 0), ENGERR_NOSUCHINDEX);
}

TEST_F(Indexes, SwitchKeepsTheRecordWhenAsked) {
  // Under the primary key the third record is Nr 3, the one from Aachen.
  ASSERT_EQ(EngGotoSeqNo(c_, 3), 0); // Nr 3
  // The last argument asks to stay on the current record. The switch then only changes its place:
  // sequence number 3 becomes 1, and the next record is Bonn/Adler, Nr 2.
  ASSERT_EQ(EngSwitchIndex(&c_, "OrtName", nullptr, 0, 1), 0);
  Record r(c_);
  ASSERT_EQ(EngReadRecord(c_, 0, r.data(), nullptr), 0);
  EXPECT_EQ(r.get<int32_t>(1), 3);
  uint32_t seq = 0;
  ASSERT_EQ(EngGetSeqNo(c_, &seq), 0);
  EXPECT_EQ(seq, 1u); // first in Ort order
  ASSERT_EQ(EngNextRecord(c_, 0, r.data(), nullptr), 0);
  EXPECT_EQ(r.get<int32_t>(1), 2);
}

TEST_F(Indexes, IndexInformationAndList) {
  CURPROPS p{};
  EngGetCurProps(c_, &p);
  EXPECT_EQ(p.indexCount, 4);
  INDEXINFO ix{};
  ASSERT_EQ(EngGetIndexInfo(c_, 0, &ix), 0); // current: primary
  EXPECT_EQ(ix.primary, 1);
  EXPECT_EQ(ix.fldsInKey, 1);
  ASSERT_EQ(EngGetIndexInfo(c_, 3, &ix), 0);
  EXPECT_STREQ(ix.name, "OrtName");
  EXPECT_EQ(ix.fldsInKey, 2);
  EXPECT_EQ(ix.keyFields[0], 3);
  EXPECT_EQ(ix.keyFields[1], 2);
  EXPECT_EQ(ix.primary, 0);
  ASSERT_EQ(EngGetIndexInfo(c_, 2, &ix), 0);
  EXPECT_EQ(ix.caseInsensitive, 1);
  // Four indexes exist, so 5 is the first number past the end.
  EXPECT_EQ(EngGetIndexInfo(c_, 5, &ix), ENGERR_NOSUCHINDEX);
  uint16_t number = 0;
  // The name is found regardless of case, and the number returned is the one EngGetIndexInfo
  // accepts.
  ASSERT_EQ(EngIndexNumber(c_, "ortname", nullptr, 0, &number), 0);
  EXPECT_EQ(number, 3);
  EXPECT_EQ(EngIndexNumber(c_, "nope", nullptr, 0, &number), ENGERR_NOSUCHINDEX);

  // The list is a cursor of its own whose records are INDEXINFO structures, so it is read with the
  // ordinary record calls and has to be closed.
  ENGCUR list = nullptr;
  ASSERT_EQ(EngOpenIndexList(db_, "PERSONEN", nullptr, &list), 0);
  std::vector<std::string> names;
  INDEXINFO rec{};
  while (EngNextRecord(list, 0, &rec, nullptr) == 0) names.push_back(rec.primary ? "<primary>" : rec.name);
  EXPECT_EQ(names, (std::vector<std::string>{"<primary>", "NameCI", "OrtName", "NameCS"}));
  EngCloseCursor(&list);
}

// Key buffers as a record buffer of the cursor (first word 0).
TEST_F(Indexes, RangesWithFieldCountPartialLengthAndBounds) {
  // A range applies to the current index, so OrtName has to be selected before the bounds are set.
  ASSERT_EQ(EngSwitchIndex(&c_, "OrtName", nullptr, 0, 0), 0);
  Record lo(c_), hi(c_);
  struct Case {
    const char *loOrt, *loName;
    // The three numbers of a bound are how many key fields count, how many characters of a text
    // are compared (0 for the whole text), and whether the bound itself belongs to the range.
    uint16_t loFields, loLen, loIncl;
    const char *hiOrt, *hiName;
    uint16_t hiFields, hiLen, hiIncl;
    std::vector<int32_t> expected;
  } cases[] = {
      {"Bonn", "", 1, 0, 1, "Bonn", "", 1, 0, 1, {2, 4}},         // all of Bonn
      {"Bonn", "B", 2, 0, 1, "Köln", "adam", 2, 0, 1, {4, 5}},    // Bonn/Zeller .. Köln/adam
      {"Bonn", "B", 2, 0, 1, "Köln", "adam", 2, 0, 0, {4}},       // high bound exclusive
      {"Bonn", "Adler", 2, 0, 0, "Köln", "", 1, 0, 1, {4, 5, 1}}, // low bound exclusive
      {"Bo", "", 1, 2, 1, "Bo", "", 1, 2, 1, {2, 4}},             // partial length 2 on Ort
      {"Z", "", 1, 0, 1, "Zz", "", 1, 0, 1, {}},                  // empty range
  };
  for (const Case &k : cases) {
    // The buffers are reused, so they are emptied first to keep the last case's keys out of this
    // one.
    lo.blank();
    hi.blank();
    // Values go to their field positions in the record, Ort in 3 and Name in 2; the index puts
    // them into key order.
    lo.putText(3, k.loOrt);
    lo.putText(2, k.loName);
    hi.putText(3, k.hiOrt);
    hi.putText(2, k.hiName);
    // With Bonn/B as the low bound, Bonn/Adler lies before it and drops out, leaving Bonn/Zeller
    // (4) and, up to Köln/adam inclusive, record 5. Excluding the high bound removes 5. A high
    // bound of Köln on one field takes in both Köln records, adam (5) before bauer (1).
    ASSERT_EQ(EngSetRange(c_, 0, k.loFields, k.loLen, lo.data(), k.loIncl, k.hiFields, k.hiLen, hi.data(),
                          k.hiIncl),
              0);
    EXPECT_EQ(walk(), k.expected) << k.loOrt << "/" << k.loName << " .. " << k.hiOrt << "/" << k.hiName;
    // Starts at a value no case expects, so a count that was never written is noticed.
    uint32_t n = 99;
    ASSERT_EQ(EngRecordCount(c_, &n), 0);
    EXPECT_EQ(n, k.expected.size());
  }
  // No bounds: the whole table again.
  ASSERT_EQ(EngSetRange(c_, 0, 0, 0, nullptr, 1, 0, 0, nullptr, 1), 0);
  EXPECT_EQ(walk().size(), 5u);
}

TEST_F(Indexes, MasterAndDetailInLinkMode) {
  TableDef d;
  d.name = "BESUCHE";
  d.fields = {{"Nr", ENG_FLD_INT32}, {"Lfd", ENG_FLD_INT16}, {"Notiz", ENG_FLD_ZSTRING, 10}};
  // The key is Nr with Lfd, so one master number can have several visits and they lie together in
  // key order.
  d.indexes = {primaryKey(2)};
  ASSERT_EQ(createTable(db_, d), 0);
  ENGCUR det = nullptr;
  ASSERT_EQ(openTable(db_, "BESUCHE", &det), 0);
  // Nr 2 and 5 have no visits, which covers masters without details.
  const int32_t visits[][2] = {{1, 1}, {1, 2}, {3, 1}, {4, 1}, {4, 2}, {4, 3}};
  for (auto &v : visits) {
    Record r(det);
    r.put<int32_t>(1, v[0]);
    r.put<int16_t>(2, static_cast<int16_t>(v[1]));
    ASSERT_EQ(EngInsertRecord(det, 0, r.data()), 0);
  }
  uint16_t mf[] = {1}, df[] = {1};
  // Linking is refused until the cursors have entered link mode.
  EXPECT_EQ(EngLinkDetail(c_, det, 1, mf, df), ENGERR_NOTINSTATE); // not in link mode
  ASSERT_EQ(EngEnterLinkMode(&c_), 0);
  ASSERT_EQ(EngEnterLinkMode(&det), 0);
  ASSERT_EQ(EngLinkDetail(c_, det, 1, mf, df), 0);
  Record m(c_);
  const struct {
    int32_t master;
    size_t visits;
  } cases[] = {{1, 2}, {2, 0}, {3, 1}, {4, 3}, {5, 0}};
  EngMoveToStart(c_);
  for (auto &k : cases) {
    // Moving the master is enough to change what the detail shows; the detail gets no call of its
    // own before walk() reads it from the start.
    ASSERT_EQ(EngNextRecord(c_, 0, m.data(), nullptr), 0);
    ASSERT_EQ(m.get<int32_t>(1), k.master);
    std::vector<int32_t> nrs = walk(det);
    EXPECT_EQ(nrs.size(), k.visits) << k.master;
    for (int32_t n : nrs) EXPECT_EQ(n, k.master);
  }
  ASSERT_EQ(EngUnlinkDetail(det), 0);
  EXPECT_EQ(walk(det).size(), 6u);
  // Linked by an expression naming the master field.
  ASSERT_EQ(EngLinkDetailExpr(c_, det, 0, "Nr"), 0);
  // The fourth master is Nr 4, which has three visits.
  ASSERT_EQ(EngGotoSeqNo(c_, 4), 0);
  EXPECT_EQ(walk(det).size(), 3u);
  // When the master leaves link mode the link ends and the detail shows its six records again. The
  // detail is still in link mode itself, so its first leave succeeds and only the second is
  // refused.
  ASSERT_EQ(EngLeaveLinkMode(&c_), 0);
  EXPECT_EQ(walk(det).size(), 6u);
  ASSERT_EQ(EngLeaveLinkMode(&det), 0);
  EXPECT_EQ(EngLeaveLinkMode(&det), ENGERR_NOTINSTATE);
  EngCloseCursor(&det);
}

// ---- cursor layers ----------------------------------------------------------

struct LayerLog {
  int nexts = 0, reads = 0, closes = 0;
};

// Private data of a test layer. Its size is given when the layer is pushed, and the log it points
// to belongs to the test.
struct LayerPrivate {
  LayerLog *log;
};

ENGRESULT layerNext(ENGCUR self, uint16_t lock, void *buf, ENGRECPROPS *props) {
  auto *p = static_cast<LayerPrivate *>(ENG_LAYER_PRIVATE(self));
  ++p->log->nexts;
  // Forward through the lower cursor's own slot.
  ENGCUR lower = self->lower;
  // Slots hold untyped method pointers, so the pointer is cast back to the signature of the call.
  // The lower cursor is passed along; passing self would hand the lower method the wrong cursor.
  return reinterpret_cast<ENGM_READ>(lower->methods->slot[ENGSLOT_NEXT])(lower, lock, buf, props);
}

// Answers without calling the lower cursor, so a read through this layer never reaches the table.
ENGRESULT layerRefuseRead(ENGCUR self, uint16_t, void *, ENGRECPROPS *) {
  ++static_cast<LayerPrivate *>(ENG_LAYER_PRIVATE(self))->log->reads;
  return ENGERR_NOTINSTATE;
}

TEST_F(Indexes, LayersTakeTheirSlotsAndPassTheRestDown) {
  // A slot left null means that the layer does not handle the call and it goes to the cursor
  // below.
  ENGMETHOD methods[ENG_METHOD_SLOTS] = {};
  methods[ENGSLOT_NEXT] = reinterpret_cast<ENGMETHOD>(&layerNext);
  ENGMETHOD upper[ENG_METHOD_SLOTS] = {};
  upper[ENGSLOT_READ] = reinterpret_cast<ENGMETHOD>(&layerRefuseRead);

  LayerLog log;
  // Pushing replaces the handle passed in, so the engine's own cursor is kept here for comparison.
  ENGCUR base = c_;
  ENGCUR h = c_;
  ASSERT_EQ(EngPushCursorLayer(&h, ENG_LAYER_COEDIT, 101, methods, sizeof(LayerPrivate)), 0);
  ASSERT_NE(h, base);
  EXPECT_EQ(h->self, h);
  EXPECT_EQ(h->kind, ENG_LAYER_COEDIT);
  EXPECT_EQ(h->id, 101);
  EXPECT_EQ(h->lower, base);
  EXPECT_EQ(h->session, base->session);
  // Must be set before the first move, because layerNext follows this pointer.
  static_cast<LayerPrivate *>(ENG_LAYER_PRIVATE(h))->log = &log;
  ENGCUR top = h;
  ASSERT_EQ(EngPushCursorLayer(&top, ENG_LAYER_REFRESH, 49, upper, sizeof(LayerPrivate)), 0);
  static_cast<LayerPrivate *>(ENG_LAYER_PRIVATE(top))->log = &log;

  // Every cursor call goes to the top; empty slots pass down layer by layer.
  Record r(top);
  // The top layer has no method for the next record, so each step falls to layerNext in the layer
  // below, which counts it and forwards it to the engine's cursor.
  EXPECT_EQ(walk(top), (std::vector<int32_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(log.nexts, 6); // five records and the end
  EXPECT_EQ(EngReadRecord(top, 0, r.data(), nullptr), ENGERR_NOTINSTATE);
  EXPECT_EQ(log.reads, 1);
  uint32_t n = 0;
  ASSERT_EQ(EngRecordCount(top, &n), 0); // empty in both layers
  EXPECT_EQ(n, 5u);
  // The layer's methods table reaches the engine's pass-through for empty slots.
  ASSERT_NE(top->methods->slot[ENGSLOT_RECCOUNT], nullptr);

  // Popping changes top to the cursor below, so the old handle is kept to check what a stale one
  // does.
  ENGCUR popped = top;
  ASSERT_EQ(EngPopCursorLayer(&top), 0);
  EXPECT_EQ(top, h);
  EXPECT_EQ(popped->self, nullptr); // a stale handle shows it
  EXPECT_EQ(EngRecordCount(popped, &n), ENGERR_INVALIDHNDL);
  ASSERT_EQ(EngPopCursorLayer(&top), 0);
  EXPECT_EQ(top, base);
  // With both layers gone there is nothing left to pop, and the cursor stays open and usable.
  EXPECT_EQ(EngPopCursorLayer(&top), ENGERR_NOTINSTATE); // the engine's own cursor
  EXPECT_EQ(walk(top).size(), 5u);
}

TEST_F(Indexes, ClosingThroughALayerClosesTheStack) {
  ENGMETHOD methods[ENG_METHOD_SLOTS] = {};
  ENGCUR h = c_;
  ENGCUR base = c_;
  ASSERT_EQ(EngPushCursorLayer(&h, ENG_LAYER_COEDIT, 101, methods, 8), 0);
  ASSERT_EQ(EngCloseCursor(&h), 0);
  EXPECT_EQ(h, nullptr);
  uint32_t n;
  // Closing through the layer also closed the cursor beneath it, so the handle kept from before is
  // refused.
  EXPECT_EQ(EngRecordCount(base, &n), ENGERR_INVALIDHNDL);
  // The fixture's cursor is already closed; clearing the handle keeps TearDown from closing it
  // again.
  c_ = nullptr;
}

} // namespace

namespace {

// Text keys follow the table's language driver: a collating driver sorts
// umlauts with their base letters, a binary one by byte value.
class Collation : public EngineTest {};

TEST_F(Collation, TableOrderFollowsItsLanguageDriver) {
  // By byte value O (4F) and Z (5A) come before a (61), and the two umlauts (C4, D6) last. The
  // collating driver instead puts C4 next to a and D6 next to O.
  const char *words[] = {"Zucker", "\xC4pfel", "apfel", "Ofen", "\xD6l"}; // 1252 text
  struct Case {
    const char *ld;
    std::vector<std::string> order;
  } cases[] = {
      {"ANSIINTL", {"apfel", "\xC4pfel", "Ofen", "\xD6l", "Zucker"}},
      {"ascii", {"Ofen", "Zucker", "apfel", "\xC4pfel", "\xD6l"}},
  };
  for (const Case &k : cases) {
    TableDef t;
    // Each driver gets a table of its own name, since both are created in the same database.
    t.name = std::string("W_") + k.ld;
    t.fields = {{"Wort", ENG_FLD_ZSTRING, 20}};
    // The text is the primary key itself, so a plain walk returns the driver's order.
    t.indexes = {primaryKey(1)};
    t.ld = k.ld;
    ASSERT_EQ(createTable(db_, t), 0) << k.ld;
    ENGCUR c = nullptr;
    ASSERT_EQ(openTable(db_, t.name, &c), 0);
    for (const char *w : words) {
      Record r(c);
      r.putText(1, w);
      ASSERT_EQ(EngInsertRecord(c, 0, r.data()), 0) << w;
    }
    std::vector<std::string> seen;
    Record r(c);
    EngMoveToStart(c);
    while (EngNextRecord(c, 0, r.data(), nullptr) == 0) seen.push_back(r.text(1));
    EXPECT_EQ(seen, k.order) << k.ld;
    ENGLD ld = nullptr;
    // The driver is reported in two ways, by its object and by the name in the cursor properties,
    // and both must match the one given at creation.
    ASSERT_EQ(EngCursorLd(c, &ld), 0);
    EXPECT_STREQ(ld->name, k.ld);
    CURPROPS p{};
    EngGetCurProps(c, &p);
    EXPECT_STREQ(p.ldName, k.ld);
    EngCloseCursor(&c);
  }
}

} // namespace

namespace {

// dBASE tables: production tags given at creation, index files opened by
// name (a real .NDX is read for its key expression), switching by tag.
class DbaseIndexes : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    TableDef t;
    t.name = "KUNDEN.DBF";
    t.driver = ENG_DRV_DBASE;
    t.fields = {{"NR", ENG_FLD_FLOAT, 6}, {"NAME", ENG_FLD_ZSTRING, 10}, {"ORT", ENG_FLD_ZSTRING, 10}};
    // These indexes are told apart by their tags, so the index name stays empty. The first is
    // defined by a field number, the second by a key expression.
    INDEXINFO byName = secondaryIndex("", {2}, true);
    std::strcpy(byName.tagName, "NAME");
    INDEXINFO byOrt{};
    std::strcpy(byOrt.tagName, "ORTNAME");
    std::strcpy(byOrt.keyExp, "ORT+NAME");
    t.indexes = {byName, byOrt};
    ASSERT_EQ(createTable(db_, t), 0);
    ASSERT_EQ(openTable(db_, "KUNDEN.DBF", &c_), 0);
    const struct {
      double nr;
      const char *name, *ort;
    } rows[] = {{1, "bauer", "Bonn"}, {2, "Adler", "Aachen"}, {3, "Cramer", "Bonn"}, {4, "Berg", "Aachen"}};
    for (auto &x : rows) {
      Record r(c_);
      r.put<double>(1, x.nr);
      r.putText(2, x.name);
      r.putText(3, x.ort);
      ASSERT_EQ(EngInsertRecord(c_, 0, r.data()), 0);
    }
  }
  void TearDown() override {
    if (c_) EngCloseCursor(&c_);
    EngineTest::TearDown();
  }
  std::vector<double> walk() {
    std::vector<double> v;
    Record r(c_);
    EngMoveToStart(c_);
    while (EngNextRecord(c_, 0, r.data(), nullptr) == 0) v.push_back(r.get<double>(1));
    return v;
  }
  ENGCUR c_ = nullptr;
};

TEST_F(DbaseIndexes, ProductionTagsAndIndexFiles) {
  // No index is chosen on opening, so the records come in the order they were inserted.
  EXPECT_EQ(walk(), (std::vector<double>{1, 2, 3, 4})); // physical order
  ASSERT_EQ(EngSwitchIndex(&c_, nullptr, "NAME", 0, 0), 0);
  EXPECT_EQ(walk(), (std::vector<double>{2, 1, 4, 3})); // Adler bauer Berg Cramer, case-blind
  ASSERT_EQ(EngSwitchIndex(&c_, "KUNDEN.MDX", "ORTNAME", 0, 0), 0);
  // Aachen gives Adler (2) and Berg (4), Bonn gives bauer (1) and Cramer (3). By byte value Cramer
  // would precede bauer, so this tag too follows the table's language driver.
  EXPECT_EQ(walk(), (std::vector<double>{2, 4, 1, 3}));
  INDEXINFO ix{};
  ASSERT_EQ(EngGetIndexInfo(c_, 0, &ix), 0);
  EXPECT_STREQ(ix.tagName, "ORTNAME");
  EXPECT_STREQ(ix.name, "KUNDEN.MDX");
  EXPECT_STREQ(ix.keyExp, "ORT+NAME");
  EXPECT_EQ(ix.expIdx, 1);
  EXPECT_EQ(ix.maintained, 1);
  // The production index is already open with the table, so opening it again is refused.
  EXPECT_EQ(EngOpenIndexFile(c_, "KUNDEN.MDX", 0), ENGERR_INDEXOPEN);

  // A real dBASE .NDX: 512-byte header, key expression at byte 24.
  {
    // Only the key expression is filled in, and the zeros behind it end the text. The file has no
    // key entries, so the order read later has to come from the expression.
    std::string head(512, '\0');
    std::memcpy(&head[24], "NR", 2);
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before the engine opens it.
    std::ofstream(path("NUMMER.NDX"), std::ios::binary) << head;
  }
  ASSERT_EQ(EngOpenIndexFile(c_, "nummer.ndx", 0), 0);
  // The file was opened in lower case, so the refusal shows that names are compared without case.
  EXPECT_EQ(EngOpenIndexFile(c_, "NUMMER.NDX", 0), ENGERR_INDEXOPEN);
  uint16_t number = 0;
  ASSERT_EQ(EngIndexNumber(c_, "NUMMER.NDX", nullptr, 0, &number), 0);
  ASSERT_EQ(EngGetIndexInfo(c_, number, &ix), 0);
  EXPECT_STREQ(ix.keyExp, "NR");
  EXPECT_EQ(ix.maintained, 0);
  ASSERT_EQ(EngSwitchIndex(&c_, "NUMMER.NDX", nullptr, 0, 0), 0);
  EXPECT_EQ(walk(), (std::vector<double>{1, 2, 3, 4}));
  EXPECT_EQ(EngCloseIndexFile(c_, "NUMMER.NDX", 0), ENGERR_NOTINSTATE); // in use
  // With neither a file nor a tag the cursor returns to physical order, which releases the index
  // so that it can be closed.
  ASSERT_EQ(EngSwitchIndex(&c_, nullptr, nullptr, 0, 0), 0);
  EXPECT_EQ(EngCloseIndexFile(c_, "NUMMER.NDX", 0), 0);
  EXPECT_EQ(EngSwitchIndex(&c_, "NUMMER.NDX", nullptr, 0, 0), ENGERR_NOSUCHINDEX);

  // Unusable or missing index files.
  {
    std::string head(512, '\0');
    // Copies the 16 characters of the expression. The file is found and read, but an expression
    // with a function cannot be used, which is a different error from a missing file.
    std::memcpy(&head[24], "SUBSTR(NAME,1,3)", 16);
    std::ofstream(path("TEIL.NDX"), std::ios::binary) << head;
  }
  EXPECT_EQ(EngOpenIndexFile(c_, "TEIL.NDX", 0), ENGERR_INDEXUNUSABLE);
  EXPECT_EQ(EngOpenIndexFile(c_, "FEHLT.NDX", 0), ENGERR_NOSUCHINDEX);
  ENGCUR other = nullptr;
  // A missing index file makes opening the table fail, with the same error as opening that file
  // alone.
  EXPECT_EQ(EngOpenTable(db_, "KUNDEN.DBF", nullptr, "FEHLT.NDX", nullptr, 0, 0, 0, ENG_XLT_FIELD, 0, nullptr,
                         &other),
            ENGERR_NOSUCHINDEX);
}

TEST_F(DbaseIndexes, TagsSurviveReopenAndGoWithTheTable) {
  EngCloseCursor(&c_);
  // The tag is given on opening, so the cursor starts in its order without a switch.
  ASSERT_EQ(
      EngOpenTable(db_, "KUNDEN.DBF", nullptr, nullptr, "NAME", 0, 0, 0, ENG_XLT_FIELD, 0, nullptr, &c_), 0);
  EXPECT_EQ(walk(), (std::vector<double>{2, 1, 4, 3}));
  EngCloseCursor(&c_);
  // The tags are kept on disk in this file, although calls name the index KUNDEN.MDX. Deleting the
  // table has to remove both files.
  EXPECT_TRUE(std::filesystem::exists(path("KUNDEN.KIX")));
  ASSERT_EQ(EngDeleteTable(db_, "KUNDEN.DBF", ENG_DRV_DBASE), 0);
  EXPECT_FALSE(std::filesystem::exists(path("KUNDEN.KIX")));
  EXPECT_FALSE(std::filesystem::exists(path("KUNDEN.DBF")));
}

} // namespace
