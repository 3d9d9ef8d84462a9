// Opening and closing table links on real engine tables: a KUNDEN/AUFTRAG
// master/detail model whose detail is ranged to the master's key, the
// layers and ties and their removal at close, field and index information
// as the engine reports it, and the recovery paths driven by the engine's
// fault hook (read-only retry, another index for a detail, a root opened
// without its index, the question for a detail no index covers).
#include "tablelinktest.h"

#include "fmwindow.h"

#include <cstring>
#include <string>

using namespace formtest;

namespace {

// Opens links on tables in a working directory and checks the cursor, mode bits and properties
// that each open, close or reopen leaves on them. Most tests start from masterDetail() and open
// through FMOPENTABLE for one link or FMOPENALLTABLES for the document. EngTestFailNext arms an
// engine fault just before the open that is to meet it, answer_ holds the reply to a question and
// questions_ the questions asked. Tests that loop over several models on one document free the
// model after each case, so that the next one starts with an empty document.
class TableOpen : public tltest::TableLinkFixture {};

} // namespace

TEST_F(TableOpen, MasterDetailOpensWithTheDetailRangedToTheMaster) {
  TABLELINK *m = masterDetail();
  TABLELINK *d = m->oneToMany;
  ASSERT_EQ(FMOPENALLTABLES(doc_), 0);
  EXPECT_EQ(m->number, 1);
  EXPECT_EQ(d->number, 2);
  for (TABLELINK *l : {m, d}) {
    EXPECT_NE(l->cursor, nullptr);
    EXPECT_TRUE(l->mode & LM_INFOLOADED);
    EXPECT_TRUE(l->mode & LM_COEDIT) << "coedit first";
    EXPECT_TRUE(l->mode & LM_REFRESH) << "then refresh on top";
    EXPECT_TRUE(l->mode & LM_LINKMODE);
    EXPECT_NE(l->record, nullptr);
    // After opening, the link stands before the first record and holds no valid one.
    EXPECT_EQ(l->state & (RS_BOF | RS_VALID), RS_BOF);
  }
  EXPECT_TRUE(d->mode & LM_LINKED);
  EXPECT_TRUE(d->mode & LM_HASMASTER);
  EXPECT_STREQ(m->driverType, ENG_DRV_NATIVE);
  EXPECT_STREQ(m->tableName, "KUNDEN.DB") << "the name is normalised once the driver is known";
  struct Step {
    int32_t customer;
    int orders;
  } steps[] = {{1, 2}, {2, 3}, {3, 0}};
  // The start lies before the first record, so the first EngNextRecord below reads customer 1.
  // Nothing but the master is moved: the detail's count has to follow through the link between the
  // cursors. Customer 3 shows that an empty range is an ordinary result.
  EngMoveToStart(m->cursor);
  for (const Step &s : steps) {
    ASSERT_EQ(EngNextRecord(m->cursor, 0, m->record, nullptr), 0);
    EXPECT_EQ(detailCount(d), s.orders) << "customer " << s.customer;
  }
  FMCLOSEALLTABLES(doc_);
  for (TABLELINK *l : {m, d}) {
    EXPECT_EQ(l->cursor, nullptr);
    EXPECT_EQ(l->mode & (LM_COEDIT | LM_REFRESH | LM_LINKMODE | LM_LINKED), 0);
    EXPECT_EQ(l->record, nullptr);
    // Closing leaves the links in the model and removes what the open put on them; the bit shows
    // that change callbacks are off again.
    EXPECT_TRUE(l->flags2 & TL2_NOCALLBACKS);
  }
}

TEST_F(TableOpen, FieldAndIndexInformation) {
  TABLELINK *m = masterDetail();
  // OT_RECURSE takes the detail along with the master. OT_DATA is left out on purpose, which gives
  // the read-only flag checked below.
  ASSERT_EQ(FMOPENTABLE(m, OT_RECURSE), 0);
  TABLELINK *d = m->oneToMany;
  EXPECT_EQ(d->props.fieldCount, 3);
  EXPECT_EQ(FMFIELDNUMBER(d, "artikel", 0), 3);
  char t[16];
  FMFIELDTYPESTRING(d, 3, t);
  EXPECT_STREQ(t, "A25");
  EXPECT_EQ(FMFIELDTYPE(d, 1), ENG_FLD_INT32);
  EXPECT_TRUE(d->index.primary);
  EXPECT_EQ(d->keyCount, 2);
  EXPECT_TRUE(FMISKEYFIELD(d, 2));
  EXPECT_FALSE(FMISKEYFIELD(d, 3));
  EXPECT_TRUE(FMisNativeTable(d));
  EXPECT_FALSE(FMISXBASE(d));
  EXPECT_TRUE(d->flags2 & TL2_READONLY) << "opened without the data flag: read-only";
  EXPECT_EQ(FMOPENTABLE(m, OT_RECURSE), 0) << "a second open only completes what is missing";
  EXPECT_TRUE(questions_.empty());
}

TEST_F(TableOpen, RecoveryPaths) {
  struct Case {
    const char *what;
    uint16_t fault;
    // The master is opened first in these cases, before the fault is armed, so that the fault
    // strikes the detail's own open.
    bool detail;       // fault the detail's open (after the master's)
    const char *index; // index name the link carries
    uint16_t flags;
    int answer;
    uint16_t result;
    // No case expects a question, so a recovery that started to ask the user would show here even
    // if its result were right.
    size_t questions;
  } cases[] = {
      {"write access refused: read-only retry", ENGERR_FILELOCKED, false, "", OT_DATA, IDNO, 0, 0},
      {"... also without interaction", ENGERR_FILELOCKED, false, "", OT_DATA | OT_NOINTERACTION, IDNO, 0, 0},
      {"password needed, no prompt", ENGERR_NOTSUFFRIGHTS, false, "", OT_DATA | OT_NOINTERACTION, IDNO,
       ENGERR_NOTSUFFRIGHTS, 0},
      {"root index missing: opened without it", ENGERR_NOSUCHINDEX, false, "GONE", OT_DATA, IDNO, 0, 0},
      {"detail index missing: another index covers it", ENGERR_NOSUCHINDEX, true, "GONE", OT_DATA, IDNO, 0,
       0},
  };
  for (const Case &c : cases) {
    TABLELINK *m = masterDetail();
    TABLELINK *target = c.detail ? m->oneToMany : m;
    std::strcpy(target->index.name, c.index);
    answer_ = c.answer;
    questions_.clear();
    if (c.detail) { ASSERT_EQ(FMOPENTABLE(m, c.flags), 0) << c.what; }
    // The count 1 lets only the next EngOpenTable fail; the retry inside FMOPENTABLE then reaches
    // the engine normally.
    EngTestFailNext("EngOpenTable", c.fault, 1);
    EXPECT_EQ(FMOPENTABLE(target, c.flags), c.result) << c.what;
    EXPECT_EQ(questions_.size(), c.questions) << c.what;
    if (!c.result) {
      EXPECT_NE(target->cursor, nullptr) << c.what;
      if (c.fault == ENGERR_FILELOCKED) { EXPECT_EQ(target->props.openMode, ENG_OPEN_READONLY) << c.what; }
      // A detail needs an index that covers its link field, so it moves to the primary one. A root
      // does not, and simply loses its index name.
      if (c.fault == ENGERR_NOSUCHINDEX && c.detail) { EXPECT_TRUE(target->index.primary) << c.what; }
      if (c.fault == ENGERR_NOSUCHINDEX && !c.detail) { EXPECT_EQ(target->index.name[0], 0) << c.what; }
    } else {
      EXPECT_EQ(target->cursor, nullptr) << c.what;
    }
    FMfreeDataModel(doc_);
  }
}

TEST_F(TableOpen, UncoveredDetailIndexAsksAndAFailedLinkClosesAlone) {
  TABLELINK *m = masterDetail();
  TABLELINK *d = m->oneToMany;
  // With the pair moved to a field outside the indexes, no other index can stand in for GONE, and
  // the user has to decide.
  d->detailFields[0] = 3; // Artikel: no index holds it
  std::strcpy(d->index.name, "GONE");
  TABLELINK *sibling = FMCREATETABLELINK(session_, "KUNDEN");
  FMADDTABLELINK(sibling, m, TL_ONETOMANY);
  // Runs again over the model because the sibling was added after masterDetail() had built it.
  FMSETTABLESESSION(doc_, m);
  ASSERT_EQ(FMOPENTABLE(sibling, OT_DATA), 0);
  answer_ = IDNO;
  EngTestFailNext("EngOpenTable", ENGERR_NOSUCHINDEX, 1);
  EXPECT_EQ(FMOPENTABLE(d, OT_DATA), FMERR_CANCELLED);
  EXPECT_EQ(questions_.size(), 1u);
  EXPECT_TRUE(d->mode & LM_OPENFAILED);
  EXPECT_NE(sibling->cursor, nullptr) << "the sibling stays open";
  // The failed mark is checked before any new attempt, so this result differs from the first one
  // although nothing else has changed.
  EXPECT_EQ(FMOPENTABLE(d, OT_DATA), FMERR_TABLESNOTOPENED) << "a failed link fails at once";
  // Without clearing the mark by hand, the next open would be turned away at once and never reach
  // the question.
  d->mode &= static_cast<uint16_t>(~LM_OPENFAILED);
  answer_ = IDYES;
  questions_.clear();
  // Armed anew, because the earlier fault was good for one call only.
  EngTestFailNext("EngOpenTable", ENGERR_NOSUCHINDEX, 1);
  EXPECT_EQ(FMOPENTABLE(d, OT_DATA), 0) << "yes opens it without the index";
  EXPECT_EQ(questions_.size(), 1u);
  EXPECT_EQ(d->index.name[0], 0);
}

TEST_F(TableOpen, ClonedCursorSharesNothingItFrees) {
  TABLELINK *m = masterDetail();
  ASSERT_EQ(FMOPENALLTABLES(doc_), 0);
  // The clone gets a cursor of its own but uses the database handle of its source, so deleting it
  // may close the first and must leave the second open.
  TABLELINK *c = FMCREATECLONEDCURSOR(m, CL_DEEP | CL_BUFFER | CL_CURSOR);
  ASSERT_NE(c, nullptr);
  EXPECT_NE(c->cursor, nullptr);
  EXPECT_NE(c->cursor, m->cursor);
  EXPECT_EQ(c->database, m->database);
  FMDELETECLONEDCURSOR(c);
  EXPECT_EQ(EngMoveToStart(m->cursor), 0) << "the source's cursor and database still work";
  EXPECT_EQ(EngNextRecord(m->cursor, 0, m->record, nullptr), 0);
}

TEST_F(TableOpen, UnknownAliasAndMissingTable) {
  TABLELINK *l = FMCREATETABLELINK(session_, ":NOWHERE:KUNDEN");
  doc_->dataModel = l;
  FMSETTABLESESSION(doc_, l);
  EXPECT_EQ(FMOPENTABLE(l, OT_DATA), FMERR_UNKNOWNALIAS);
  EXPECT_TRUE(questions_.empty());
  TABLELINK *missing = FMCREATETABLELINK(session_, "FEHLT");
  FMADDTABLELINK(missing, l, 0);
  // This link was added after FMSETTABLESESSION had run, so its document is set here.
  missing->document = doc_;
  EXPECT_EQ(FMOPENTABLE(missing, OT_DATA), ENGERR_NOSUCHTABLE) << "a link that never had table information";
  EXPECT_TRUE(questions_.empty());
}

// A second session changes KUNDEN twice while the document has it open. The first change sets the
// notice and the pending mark; the second must not set the notice again as long as the mark
// stands.
TEST_F(TableOpen, ChangeNoticesOfAnotherSessionAreMarkedOncePerPendingCommand) {
  TABLELINK *m = masterDetail();
  ASSERT_EQ(FMOPENALLTABLES(doc_), 0);
  EXPECT_EQ(m->flags2 & TL2_NOCALLBACKS, 0) << "callbacks installed with the refresh layer";
  ENGSESSION other = 0;
  ASSERT_EQ(EngStartSession(&other), 0);
  ENGCUR o = nullptr;
  ASSERT_EQ(engtest::openTable(db_, "KUNDEN", &o), 0);
  engtest::Record r(o);
  r.put<int32_t>(1, 4);
  ASSERT_EQ(EngInsertRecord(o, 0, r.data()), 0);
  // The link belongs to the first session, so the test returns to it before polling for notices.
  ASSERT_EQ(EngSelectSession(0), 0);
  EngPollNotify();
  EXPECT_TRUE(m->mode & LM_CHANGEDNOTICE);
  EXPECT_TRUE(m->flags2 & TL2_CHANGEPOSTED) << "command 7459 pending";
  // Only the notice is cleared and the pending mark stays, as if the command had not been handled
  // yet. If the bit came back after the next insert, that would be a second post.
  m->mode &= static_cast<uint16_t>(~LM_CHANGEDNOTICE);
  ASSERT_EQ(EngSelectSession(other), 0);
  r.put<int32_t>(1, 5);
  ASSERT_EQ(EngInsertRecord(o, 0, r.data()), 0);
  ASSERT_EQ(EngSelectSession(0), 0);
  EngPollNotify();
  EXPECT_EQ(m->mode & LM_CHANGEDNOTICE, 0) << "no second post while one is pending";
  FMCLOSEALLTABLES(doc_);
  EXPECT_TRUE(m->flags2 & TL2_NOCALLBACKS);
  ASSERT_EQ(EngSelectSession(other), 0);
  // The cursor is closed with its own session selected; the test then goes back to the first
  // session before ending the other.
  EngCloseCursor(&o);
  ASSERT_EQ(EngSelectSession(0), 0);
  EngCloseSession(other);
}

// A hold closes just the links on the named table and counts itself on the link and on the
// document. The release gives the link its new name, takes both counts back to 0 and reopens it,
// with open mode, layers and range as they were before the hold.
TEST_F(TableOpen, HostHoldAndRenameReopenWithTheModeTheLinkHad) {
  TABLELINK *m = masterDetail();
  TABLELINK *d = m->oneToMany;
  ASSERT_EQ(FMOPENALLTABLES(doc_), 0);
  ASSERT_EQ(d->props.openMode, ENG_OPEN_READWRITE);
  FMTABLEREQUEST hold{"AUFTRAG.DB", nullptr, FMTR_RENAME, session_};
  ASSERT_EQ(FMholdTableForHost(doc_, &hold), 0);
  EXPECT_EQ(d->cursor, nullptr);
  EXPECT_EQ(d->holdCount, 1);
  EXPECT_EQ(doc_->holdCount, 1);
  EXPECT_NE(m->cursor, nullptr) << "the master stays open";
  EngCloseDatabase(&db_);
  ASSERT_EQ(EngOpenDatabase(nullptr, nullptr, 0, 0, nullptr, 0, nullptr, nullptr, &db_), 0);
  ASSERT_EQ(std::rename((work_->path() + "/AUFTRAG.DB").c_str(), (work_->path() + "/ORDERS.DB").c_str()), 0);
  // The new name is given in small letters and ends up on the link as ORDERS.DB.
  FMTABLEREQUEST release{"AUFTRAG.DB", "orders.db", FMTR_RENAME, session_};
  ASSERT_EQ(FMreleaseTableFromHost(doc_, &release), 0);
  EXPECT_STREQ(d->tableName, "ORDERS.DB");
  EXPECT_EQ(d->holdCount, 0);
  EXPECT_EQ(doc_->holdCount, 0);
  ASSERT_NE(d->cursor, nullptr) << "reopened when the hold ends";
  EXPECT_EQ(d->props.openMode, ENG_OPEN_READWRITE) << "not read-only by accident";
  EXPECT_TRUE(d->mode & LM_LINKED);
  EXPECT_TRUE(d->mode & LM_COEDIT);
  EXPECT_TRUE(d->mode & LM_REFRESH);
  EngMoveToStart(m->cursor);
  ASSERT_EQ(EngNextRecord(m->cursor, 0, m->record, nullptr), 0);
  // The master was moved to customer 1, whose two orders are counted under the new table name.
  EXPECT_EQ(detailCount(d), 2) << "still ranged to the master";
}

TEST_F(TableOpen, ClosingDeletesOnlyTemporaryNamesOfTheWorkingAlias) {
  engtest::TableDef temp{"__A1", ENG_DRV_NATIVE, {{"N", ENG_FLD_INT32}}, {}};
  engtest::TableDef user{"MEINE", ENG_DRV_NATIVE, {{"N", ENG_FLD_INT32}}, {}};
  ASSERT_EQ(engtest::createTable(db_, temp), 0);
  ASSERT_EQ(engtest::createTable(db_, user), 0);
  struct Case {
    const char *table;
    bool deleted;
  } cases[] = {{"__A1.DB", true}, {"MEINE.DB", false}};
  for (const Case &c : cases) {
    TABLELINK *l = FMCREATETABLELINK(session_, c.table);
    doc_->dataModel = l;
    FMSETTABLESESSION(doc_, l);
    ASSERT_EQ(FMOPENTABLE(l, OT_DATA), 0) << c.table;
    l->homeTableName = SrvStrDup("KUNDEN.DB");
    // Both links carry this flag, so the flag alone does not decide: __A1 is deleted at close,
    // while MEINE survives because its name is not a temporary one.
    l->flags3 |= TL3_TEMPTABLE;
    FMCLOSETABLE(l);
    EXPECT_STREQ(l->tableName, "KUNDEN.DB") << "the home table comes back";
    ENGCUR probe = nullptr;
    // Opening the table directly through the engine shows whether it still exists; an error means
    // that it was deleted.
    uint16_t e = engtest::openTable(db_, c.table, &probe);
    EXPECT_EQ(e != 0, c.deleted) << c.table;
    if (probe) EngCloseCursor(&probe);
    FMfreeDataModel(doc_);
  }
}

// Both key buffers belong to the caller. They can be one and the same buffer, so high is freed
// only if it differs from low. count is the number of whole key fields to compare and partial the
// number of characters compared in a text field after them.
extern "C" uint16_t FMbuildRangeKeys(TABLELINK *l, void **low, void **high, uint16_t *partial,
                                     uint16_t *count);

TEST_F(TableOpen, RangeKeysFromTheRangeTexts) {
  engtest::TableDef t{"NAMEN",
                      ENG_DRV_NATIVE,
                      {{"Name", ENG_FLD_ZSTRING, 20}, {"Nr", ENG_FLD_INT32}},
                      {engtest::primaryKey(2)}};
  ASSERT_EQ(engtest::createTable(db_, t), 0);
  TABLELINK *l = FMCREATETABLELINK(session_, "NAMEN");
  doc_->dataModel = l;
  FMSETTABLESESSION(doc_, l);
  ASSERT_EQ(FMOPENTABLE(l, 0), 0);
  struct Case {
    const char *what;
    // Exact values for leading key fields come first, then the low and the high bound. Anna
    // followed by two empty texts is one exact value with open bounds, so one buffer serves both
    // ends. In the last case zwei is the low bound for Nr, an integer field, and cannot be put
    // into the key.
    std::string texts; // zero-separated
    bool prefix;
    // A prefix counts no whole field: ab gives count 0 and partial 2. Thirty letters give partial
    // 20, the declared length of Name.
    uint16_t result, count, partial;
    bool sameBuffer;
  } cases[] = {
      {"one exact value, open bounds", std::string("Anna\0\0\0", 7), false, 0, 1, 0, true},
      {"empty exact value, bounds A and M", std::string("\0A\0M\0", 5), false, 0, 1, 0, false},
      {"prefix bounds on a text key", std::string("\0ab\0ab\0", 7), true, 0, 0, 2, false},
      {"a long prefix is capped at the field", std::string("\0") + std::string(30, 'x') + '\0' + '\0', true,
       0, 0, 20, false},
      {"a bound that cannot be put fails the range", std::string("Anna\0zwei\0\0", 11), false,
       ENGERR_INVALIDPARAM, 0, 0, false},
  };
  for (const Case &c : cases) {
    SrvFree(l->rangeTexts);
    l->rangeTexts = static_cast<char *>(SrvAlloc(c.texts.size()));
    std::memcpy(l->rangeTexts, c.texts.data(), c.texts.size());
    l->rangeLength = static_cast<uint16_t>(c.texts.size());
    // The link is shared by the cases, so the flag is set or cleared each time and does not carry
    // over.
    if (c.prefix)
      l->linkFlags |= TL_FILTERRANGE;
    else
      l->linkFlags &= static_cast<uint16_t>(~TL_FILTERRANGE);
    void *low = nullptr, *high = nullptr;
    // Preset to 9, so that the zeros expected after a failure must have been written by the call.
    uint16_t partial = 9, count = 9;
    EXPECT_EQ(FMbuildRangeKeys(l, &low, &high, &partial, &count), c.result) << c.what;
    EXPECT_EQ(count, c.count) << c.what;
    EXPECT_EQ(partial, c.partial) << c.what;
    if (!c.result) { EXPECT_EQ(low == high, c.sameBuffer) << c.what; }
    EXPECT_EQ(FMSETRANGECURSOR(l), c.result) << c.what;
    if (high != low) SrvFree(high);
    SrvFree(low);
  }
}

TEST_F(TableOpen, EnsuredLinksAndLinkFields) {
  TABLELINK *m = masterDetail();
  ASSERT_EQ(FMOPENALLTABLES(doc_), 0);
  std::vector<std::string> seen;
  // The lambda captures nothing, because it has to convert to a plain callback; the list reaches
  // it through the data pointer.
  auto collect = [](void *data, const char *d, const char *mf, const char *mt) {
    static_cast<std::vector<std::string> *>(data)->push_back(std::string(d) + "=" + mf + "@" + mt);
    return 0;
  };
  EXPECT_EQ(FMENUMTABLELINKFIELDS(doc_, "AUFTRAG", collect, &seen), 0);
  // Each entry reads detail field, master field, master table, and the table is found by its name
  // without the extension.
  EXPECT_EQ(seen, std::vector<std::string>{"Kundennr=Kundennr@KUNDEN.DB"});
  TABLELINK *got = nullptr;
  EXPECT_EQ(FMensureTableLink(doc_, "KUNDEN", &got), 0);
  EXPECT_EQ(got, m) << "an existing link is found";
  EXPECT_EQ(FMensureTableLink(doc_, "FEHLT", &got), ENGERR_NOSUCHTABLE);
  // A failed call clears the caller's pointer, which still held the link found by the call before.
  EXPECT_EQ(got, nullptr);
  EXPECT_EQ(m->next, nullptr) << "the failed link is taken out again";
  EXPECT_NE(m->cursor, nullptr) << "the tables are open again";
  FMRANGESNAPSHOT *snap = nullptr;
  ASSERT_EQ(FMsaveRange(m->oneToMany, &snap), 0);
  // Wipes the index information, so that the primary index found below can only have come from the
  // snapshot.
  m->oneToMany->index = INDEXINFO{};
  FMrestoreRange(m->oneToMany, snap);
  EXPECT_TRUE(m->oneToMany->index.primary);
}

// A root link that shows deleted records makes the document show them: a
// table that keeps deleted records (dBASE) shows them under the refresh
// layer even when its own link does not ask for them; one without them
// (native) is left as it is.
TEST_F(TableOpen, ShowDeletedRootShowsDeletedRecordsOfTablesThatKeepThem) {
  engtest::TableDef old{"ALT.DBF", ENG_DRV_DBASE, {{"NR", ENG_FLD_FLOAT, 6}}, {}};
  ASSERT_EQ(engtest::createTable(db_, old), 0);
  {
    // The block writes two records, deletes the first and closes its cursor before a model opens
    // the table. dBASE only marks a deleted record, so two remain in the file and one is visible.
    ENGCUR c = nullptr;
    ASSERT_EQ(engtest::openTable(db_, "ALT.DBF", &c), 0);
    engtest::Record r(c);
    for (double nr : {1.0, 2.0}) {
      r.put<double>(1, nr);
      ASSERT_EQ(EngInsertRecord(c, 0, r.data()), 0);
    }
    ASSERT_EQ(EngMoveToStart(c), 0);
    ASSERT_EQ(EngNextRecord(c, 0, r.data(), nullptr), 0);
    ASSERT_EQ(EngDeleteRecord(c, nullptr), 0);
    ASSERT_EQ(EngCloseCursor(&c), 0);
  }
  struct Case {
    bool showDeleted;
    uint32_t records;
  } cases[] = {{true, 2}, {false, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.showDeleted ? "shown" : "hidden");
    // The document is shared by both cases; without this the flag set by the first could still be
    // there in the second.
    doc_->docFlags &= static_cast<uint16_t>(~DF_SHOWDELETED);
    TABLELINK *root = FMCREATETABLELINK(session_, "KUNDEN");
    TABLELINK *old = FMCREATETABLELINK(session_, "ALT.DBF");
    if (c.showDeleted) root->linkFlags |= TL_SHOWDELETED;
    // Hung beside the root and without TL_SHOWDELETED of its own, so what it shows is decided by
    // the root's flag through the document.
    FMADDTABLELINK(old, root, 0);
    doc_->dataModel = root;
    ASSERT_EQ(FMOPENALLTABLES(doc_), 0);
    EXPECT_EQ((doc_->docFlags & DF_SHOWDELETED) != 0, c.showDeleted);
    EXPECT_EQ(old->props.deletedOn, c.showDeleted ? 1 : 0);
    EXPECT_EQ(root->props.deletedOn, 0) << "a table without deleted records";
    uint32_t n = 0;
    // Counted by the engine on the open cursor, which shows that the setting took effect and not
    // just that the property was stored.
    ASSERT_EQ(EngRecordCount(old->cursor, &n), 0);
    EXPECT_EQ(n, c.records);
    FMfreeDataModel(doc_);
  }
}

// Whether a table lies in a server database is the alias's to say at each
// open: a link marked as a server table whose alias is a folder of files
// (every alias of this runtime) is opened as a file table, its name made a
// path.
TEST_F(TableOpen, AFileAliasMakesTheLinkAFileTableAtOpen) {
  TABLELINK *k = FMCREATETABLELINK(session_, "KUNDEN");
  k->mode |= LM_SERVER;
  doc_->dataModel = k;
  ASSERT_EQ(FMOPENALLTABLES(doc_), 0);
  // The mark set by hand above is gone after the open, and the name has received the extension of
  // a file table.
  EXPECT_FALSE(k->mode & LM_SERVER);
  EXPECT_NE(k->cursor, nullptr);
  EXPECT_STREQ(k->tableName, "KUNDEN.DB");
}
