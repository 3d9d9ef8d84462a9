// Native tables through the binding: create, open, descriptors, records,
// navigation at both ends, keys and the creation errors callers react to.
#include "engtest.h"

using namespace engtest;

namespace {

// The tests create native tables in the fixture's directory, open cursors on them and compare
// answers, record order and the files left on disk with fixed expectations. Most start from the
// KUNDEN definition here, keyed on Nr, and fill it with insertCustomer, so records come back in
// order of Nr however they went in. A test creates the tables it needs itself and holds its
// cursors in local variables. Closing matters for more than tidiness: an open cursor keeps its
// table from being replaced or deleted.
TableDef customers() {
  TableDef t;
  t.name = "KUNDEN";
  t.fields = {{"Nr", ENG_FLD_INT32}, {"Name", ENG_FLD_ZSTRING, 20}, {"Ort", ENG_FLD_ZSTRING, 15}};
  t.indexes = {primaryKey(1)};
  return t;
}

// The cursor must be on a table with the fields of customers(), since they are addressed by
// number, counted from 1. A failed ASSERT leaves only this helper; the calling test goes on, and
// the number in the message tells which insert it was.
void insertCustomer(ENGCUR c, int32_t nr, const char *name, const char *ort) {
  Record r(c);
  r.put<int32_t>(1, nr);
  r.putText(2, name);
  r.putText(3, ort);
  ASSERT_EQ(EngInsertRecord(c, 0, r.data()), 0) << nr;
}

class Tables : public EngineTest {};

TEST_F(Tables, CreateOpenAndDescribe) {
  ASSERT_EQ(createTable(db_, customers()), 0);
  EXPECT_TRUE(std::filesystem::exists(path("KUNDEN.DB")));
  ENGCUR c = nullptr;
  ASSERT_EQ(openTable(db_, "kunden", &c), 0); // names are found case-blind
  CURPROPS p{};
  ASSERT_EQ(EngGetCurProps(c, &p), 0);
  // The name is that of the file, with its extension and in its own case, not the "kunden" the
  // caller passed.
  EXPECT_STREQ(p.tableName, "KUNDEN.DB");
  EXPECT_STREQ(p.driverType, "CORVANE");
  EXPECT_EQ(p.fieldCount, 3);
  EXPECT_EQ(p.keyFieldCount, 1);
  // The primary key counts as an index.
  EXPECT_EQ(p.indexCount, 1);
  EXPECT_EQ(p.seqNums, 1);
  EXPECT_EQ(p.indexed, 1);
  EXPECT_EQ(p.bookmarkSize, 16);
  EXPECT_EQ(p.openMode, ENG_OPEN_READWRITE);
  EXPECT_GE(p.rightsLevel, 7);

  // The engine writes one descriptor for each field, so the array needs room for all three.
  std::vector<FLDDESC> d(3);
  ASSERT_EQ(EngGetFieldDescs(c, d.data()), 0);
  EXPECT_EQ(d[0].fieldNum, 1);
  EXPECT_STREQ(d[1].name, "Name");
  EXPECT_EQ(d[1].type, ENG_FLD_ZSTRING);
  EXPECT_EQ(d[1].units1, 20);
  EXPECT_EQ(d[1].length, 21); // text: size + 1
  EXPECT_EQ(d[0].length, 4);
  // Fields do not overlap and lie inside the record.
  for (int i = 0; i < 3; ++i) EXPECT_LE(d[i].offset + d[i].length, p.recordSize);
  EXPECT_LE(d[0].offset + d[0].length, d[1].offset);
  ASSERT_EQ(EngCloseCursor(&c), 0);
  // Closing sets the caller's handle to null.
  EXPECT_EQ(c, nullptr);
}

TEST_F(Tables, MissingTableAnswers2728) {
  ENGCUR c = nullptr;
  EXPECT_EQ(openTable(db_, "NOTHERE", &c), ENGERR_NOSUCHTABLE);
  EXPECT_EQ(openTable(db_, "NOTHERE.DBF", &c, ENG_DRV_DBASE), ENGERR_NOSUCHTABLE);
  // A failed open leaves no handle that would have to be closed.
  EXPECT_EQ(c, nullptr);
}

TEST_F(Tables, NextAndPriorAnswerAtTheEnds) {
  ASSERT_EQ(createTable(db_, customers()), 0);
  ENGCUR c = nullptr;
  ASSERT_EQ(openTable(db_, "KUNDEN", &c), 0);
  Record r(c);
  // Empty table: both ends at once.
  EXPECT_EQ(EngNextRecord(c, 0, r.data(), nullptr), ENGERR_EOF);
  EXPECT_EQ(EngPriorRecord(c, 0, r.data(), nullptr), ENGERR_BOF);
  // Reading in place answers with the end the cursor stands at: the failed step back left it
  // before the first record. After a run to the end the same call answers ENGERR_EOF.
  EXPECT_EQ(EngReadRecord(c, 0, r.data(), nullptr), ENGERR_BOF);

  // Inserted out of order, so that 1, 2, 3 below can only come from the key.
  insertCustomer(c, 3, "Chris", "Celle");
  insertCustomer(c, 1, "Anna", "Aachen");
  insertCustomer(c, 2, "Bernd", "Bonn");
  uint32_t n = 0;
  ASSERT_EQ(EngRecordCount(c, &n), 0);
  EXPECT_EQ(n, 3u);

  // The start is a place before the first record, so the first step reads record 1 and does not
  // skip it.
  ASSERT_EQ(EngMoveToStart(c), 0);
  std::vector<int32_t> seen;
  ENGRECPROPS props{};
  while (EngNextRecord(c, 0, r.data(), &props) == 0) {
    seen.push_back(r.get<int32_t>(1));
    EXPECT_EQ(props.seqNum, seen.size());
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 3})); // key order
  // Another step at the end stays there; it does not wrap around, and one step back reads the last
  // record again.
  EXPECT_EQ(EngNextRecord(c, 0, r.data(), nullptr), ENGERR_EOF);
  EXPECT_EQ(EngReadRecord(c, 0, r.data(), nullptr), ENGERR_EOF);
  ASSERT_EQ(EngPriorRecord(c, 0, r.data(), nullptr), 0);
  EXPECT_EQ(r.get<int32_t>(1), 3);

  ASSERT_EQ(EngMoveToEnd(c), 0);
  seen.clear();
  while (EngPriorRecord(c, 0, r.data(), nullptr) == 0) seen.push_back(r.get<int32_t>(1));
  EXPECT_EQ(seen, (std::vector<int32_t>{3, 2, 1}));
  EXPECT_EQ(EngPriorRecord(c, 0, r.data(), nullptr), ENGERR_BOF);
  ASSERT_EQ(EngNextRecord(c, 0, r.data(), nullptr), 0);
  EXPECT_EQ(r.text(2), "Anna");
  EXPECT_EQ(r.text(3), "Aachen");
  EngCloseCursor(&c);
}

TEST_F(Tables, MoveByCountsItsSteps) {
  ASSERT_EQ(createTable(db_, customers()), 0);
  ENGCUR c = nullptr;
  ASSERT_EQ(openTable(db_, "KUNDEN", &c), 0);
  for (int i = 1; i <= 5; ++i) insertCustomer(c, i, "X", "Y");
  Record r(c);
  // The move goes n records on from the start position and counts only the records it reaches.
  // From 4 by 3 it reaches 5, then meets the end: ENGERR_EOF with 1 moved. From 1 by -1 it reaches
  // none: ENGERR_BOF with 0. Steps back count as negative, and a move by 0 reads the record it
  // stands on.
  struct Case {
    int32_t from; // 0: before the first
    int32_t n;
    ENGRESULT code;
    int32_t moved;
    int32_t at; // record after the move (0: none read)
  } cases[] = {{0, 2, 0, 2, 2},   {2, 2, 0, 2, 4},           {4, 3, ENGERR_EOF, 1, 0},
               {3, -2, 0, -2, 1}, {1, -1, ENGERR_BOF, 0, 0}, {3, 0, 0, 0, 3}};
  for (const Case &k : cases) {
    ASSERT_EQ(EngMoveToStart(c), 0);
    if (k.from) { ASSERT_EQ(EngGotoSeqNo(c, k.from), 0); }
    // No case expects 99, so a count the engine did not write shows up.
    int32_t moved = 99;
    // Cleared so that the record of the case before cannot pass for this one's.
    r.blank();
    EXPECT_EQ(EngMoveBy(c, k.n, 0, r.data(), nullptr, &moved), k.code) << k.from << " " << k.n;
    EXPECT_EQ(moved, k.moved) << k.from << " " << k.n;
    if (k.at) { EXPECT_EQ(r.get<int32_t>(1), k.at) << k.from << " " << k.n; }
  }
  EngCloseCursor(&c);
}

TEST_F(Tables, DuplicatePrimaryKeyIsRefused) {
  ASSERT_EQ(createTable(db_, customers()), 0);
  ENGCUR c = nullptr;
  ASSERT_EQ(openTable(db_, "KUNDEN", &c), 0);
  insertCustomer(c, 7, "A", "B");
  Record r(c);
  // Only the key repeats; a different name does not make the record acceptable.
  r.put<int32_t>(1, 7);
  r.putText(2, "other");
  EXPECT_EQ(EngInsertRecord(c, 0, r.data()), ENGERR_KEYVIOL);
  uint32_t n = 0;
  EngRecordCount(c, &n);
  EXPECT_EQ(n, 1u);
  EngCloseCursor(&c);
}

TEST_F(Tables, CreationErrors) {
  struct Case {
    const char *what;
    TableDef def;
    ENGRESULT code;
  };
  auto base = customers();
  std::vector<Case> cases;
  {
    auto t = base;
    t.fields[1].name = "Na[me";
    cases.push_back({"bracket in a name", t, ENGERR_INVALIDFIELDNAME});
  }
  {
    auto t = base;
    t.fields[1].name = "";
    cases.push_back({"empty name", t, ENGERR_INVALIDFIELDNAME});
  }
  {
    auto t = base;
    // Differs from "Name" only in case, which is not enough to tell two fields apart.
    t.fields[2].name = "NAME";
    cases.push_back({"duplicate name", t, ENGERR_INVALIDFIELDNAME});
  }
  {
    auto t = base;
    // 28 characters.
    t.fields[1].name = "A name of more than 25 chars";
    cases.push_back({"long name", t, ENGERR_INVALIDFIELDNAME});
  }
  {
    auto t = base; // a long integer needs a level above 4
    t.level = "4";
    cases.push_back({"long integer at level 4", t, ENGERR_TOOMANYFIELDS});
  }
  {
    TableDef t;
    t.name = "WIDE";
    t.level = "4";
    // Six texts of 250 make 1500 characters in a record. The fields go in without names, which the
    // next loop sets.
    for (int i = 0; i < 6; ++i) t.fields.push_back({nullptr, ENG_FLD_ZSTRING, 250});
    static const char *names[] = {"F1", "F2", "F3", "F4", "F5", "F6"};
    for (int i = 0; i < 6; ++i) t.fields[i].name = names[i];
    t.indexes = {primaryKey(1)};
    cases.push_back({"keyed record too long for level 4", t, ENGERR_TOOMANYFIELDS});
  }
  {
    auto t = base;
    t.ld = "NO_SUCH_DRIVER";
    cases.push_back({"unknown language driver", t, ENGERR_INVALIDOPTION});
  }
  for (const Case &k : cases) {
    EXPECT_EQ(createTable(db_, k.def), k.code) << k.what;
    // The creation must fail before a file is left behind.
    EXPECT_FALSE(std::filesystem::exists(path(k.def.name + ".DB"))) << k.what;
  }
  // What level 4 can take.
  TableDef ok;
  // No index here, so this table is unkeyed, unlike the level 4 cases above.
  ok.name = "DOS";
  ok.level = "4";
  ok.fields = {{"Name", ENG_FLD_ZSTRING, 30},
               {"Datum", ENG_FLD_DATE},
               {"Betrag", ENG_FLD_FLOAT, 0, ENG_SUB_MONEY},
               {"Notiz", ENG_FLD_BLOB, 10, ENG_SUB_MEMO}};
  EXPECT_EQ(createTable(db_, ok), 0);
  ENGCUR c = nullptr;
  ASSERT_EQ(openTable(db_, "DOS", &c), 0);
  CURPROPS p{};
  EngGetCurProps(c, &p);
  EXPECT_EQ(p.tableLevel, 4);
  EngCloseCursor(&c);
}

TEST_F(Tables, ExistingTableNeedsOverwriteAndOpenTableIsKept) {
  ASSERT_EQ(createTable(db_, customers()), 0);
  // The last argument allows overwriting: 0 refuses an existing table, 1 replaces it unless it is
  // open.
  EXPECT_EQ(createTable(db_, customers(), 0), ENGERR_FILEEXISTS);
  ENGCUR c = nullptr;
  ASSERT_EQ(openTable(db_, "KUNDEN", &c), 0);
  insertCustomer(c, 1, "A", "B");
  EXPECT_EQ(createTable(db_, customers(), 1), ENGERR_FILELOCKED); // open: not replaced
  EXPECT_EQ(EngDeleteTable(db_, "KUNDEN", nullptr), ENGERR_FILELOCKED);
  EngCloseCursor(&c);
  ASSERT_EQ(openTable(db_, "KUNDEN", &c), 0);
  uint32_t n = 0;
  EngRecordCount(c, &n);
  // The record survived both the refused creation and the refused deletion.
  EXPECT_EQ(n, 1u);
  EngCloseCursor(&c);
  // Deleting works with the driver named; a null driver, as in the other calls, finds the table by
  // its name alone.
  EXPECT_EQ(EngDeleteTable(db_, "KUNDEN", ENG_DRV_NATIVE), 0);
  EXPECT_FALSE(std::filesystem::exists(path("KUNDEN.DB")));
  EXPECT_EQ(EngDeleteTable(db_, "KUNDEN", nullptr), ENGERR_NOSUCHTABLE);
}

TEST_F(Tables, ForeignFileIsRefused) {
  {
    std::FILE *f = std::fopen(path("JUNK.DB").c_str(), "wb");
    std::fputs("not a table at all", f);
    // Closed before the open below, so that the text has left the stdio buffer and is in the file.
    std::fclose(f);
  }
  ENGCUR c = nullptr;
  EXPECT_NE(openTable(db_, "JUNK", &c), 0);
  EXPECT_EQ(c, nullptr);
}

TEST_F(Tables, ReadOnlyFileRefusesWriteAccessAndOpensReadOnly) {
  ASSERT_EQ(createTable(db_, customers()), 0);
  ASSERT_EQ(chmod(path("KUNDEN.DB").c_str(), 0444), 0);
  // A superuser can write despite the mode bits, and the refusal could then not be seen.
  if (access(path("KUNDEN.DB").c_str(), W_OK) == 0) GTEST_SKIP() << "running as a user who can write anyway";
  ENGCUR c = nullptr;
  // Without a mode openTable asks for write access; the engine does not quietly fall back to
  // reading.
  EXPECT_EQ(openTable(db_, "KUNDEN", &c), ENGERR_FILELOCKED);
  ASSERT_EQ(openTable(db_, "KUNDEN", &c, nullptr, ENG_OPEN_READONLY), 0);
  CURPROPS p{};
  EngGetCurProps(c, &p);
  EXPECT_EQ(p.openMode, ENG_OPEN_READONLY);
  Record r(c);
  r.put<int32_t>(1, 1);
  // The open succeeded, so the refusal comes only with the first attempt to write.
  EXPECT_EQ(EngInsertRecord(c, 0, r.data()), ENGERR_NOTSUFFRIGHTS);
  EngCloseCursor(&c);
}

TEST_F(Tables, StaleAndUnknownHandlesAreRefused) {
  ASSERT_EQ(createTable(db_, customers()), 0);
  ENGCUR c = nullptr;
  ASSERT_EQ(openTable(db_, "KUNDEN", &c), 0);
  // Closing clears c itself, so a copy is needed to try the old value.
  ENGCUR stale = c;
  ASSERT_EQ(EngCloseCursor(&c), 0);
  uint32_t n;
  EXPECT_EQ(EngRecordCount(stale, &n), ENGERR_INVALIDHNDL);
  // A second close is answered with an error.
  EXPECT_EQ(EngCloseCursor(&stale), ENGERR_INVALIDHNDL);
  EXPECT_EQ(EngMoveToStart(nullptr), ENGERR_INVALIDHNDL);
  ENGDB bad = 12345;
  EXPECT_EQ(openTable(bad, "KUNDEN", &c), ENGERR_INVALIDHNDL);
}

TEST_F(Tables, SmallerCursorEntries) {
  ASSERT_EQ(createTable(db_, customers()), 0);
  // Same fields and key as KUNDEN, so the refusal of EngMoveToCursor below is due to the table and
  // not to its layout.
  TableDef other = customers();
  other.name = "ANDERE";
  ASSERT_EQ(createTable(db_, other), 0);
  ENGCUR c = nullptr, o = nullptr;
  ASSERT_EQ(openTable(db_, "KUNDEN", &c), 0);
  ASSERT_EQ(openTable(db_, "ANDERE", &o), 0);
  insertCustomer(c, 1, "A", "B");
  ENGXINFO x{};
  EXPECT_EQ(EngTransactionInfo(db_, 0, 0, &x), 0);
  // No transaction was begun in this test.
  EXPECT_EQ(x.state, 0);
  EXPECT_EQ(EngTransactionInfo(777, 0, 0, &x), ENGERR_INVALIDHNDL);
  EXPECT_EQ(EngRefreshCursor(c), 0);
  EXPECT_EQ(EngCursorOp59(c), 0);
  EXPECT_EQ(EngCursorOp65(c, 0), 0);
  EXPECT_EQ(EngSetProperty(c, ENG_PROP_SOFTDELETEON, 1), ENGERR_NOTSUPPORTED); // native deletes for good
  EXPECT_EQ(EngMoveToCursor(c, o), ENGERR_INVALIDPARAM);                       // another table
  VCHKDESC v{};
  // The table defines no checks, so asking for the first one is an error, while the list of them
  // opens normally and is simply empty.
  EXPECT_EQ(EngGetVchkDesc(c, 1, &v), ENGERR_INVALIDPARAM);
  ENGCUR list = nullptr;
  // The list is a cursor of its own: it is read with EngNextRecord into a VCHKDESC and has to be
  // closed.
  ASSERT_EQ(EngOpenVchkList(db_, "KUNDEN", nullptr, 0, &list), 0);
  EXPECT_EQ(EngNextRecord(list, 0, &v, nullptr), ENGERR_EOF);
  EngCloseCursor(&list);
  ENGSYSINFO info{};
  ASSERT_EQ(EngSystemInfo(&info), 0);
  // At least the two cursors open here; the test leaves room for others.
  EXPECT_GE(info.cursors, 2);
  EXPECT_STREQ(info.workDir, dir_.c_str());
  EngCloseCursor(&o);
  EngCloseCursor(&c);
}

TEST_F(Tables, EntriesNotBuiltAnswerNotOffered) {
  // An ordinal without a named entry is in the table too.
  ENGSLOT *slot = EBslotOfOrdinal(8);
  ASSERT_NE(slot, nullptr);
  ENGRESULT err = 0;
  void *fn = EBresolveStub(EBgetBinding(), slot->index, &err);
  ASSERT_NE(fn, nullptr);
  // The entry is called through a type without parameters, so its answer cannot depend on
  // arguments.
  EXPECT_EQ(reinterpret_cast<ENGRESULT (*)()>(fn)(), ENGERR_NOTSUPPORTED);
}

} // namespace
