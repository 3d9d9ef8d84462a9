// Field values and record editing on real tables through the coedit layer:
// the first put locks, posts and cancels reach (or spare) the table, puts
// refused by the table's state, the field's rights, its picture or its
// character set leave the record as it was, a post conflict is retried
// once after a refresh, refused posts keep the edit and keep answering,
// a master's link-field change posts and re-ties its detail, and another
// session's lock or delete is met with the engine's codes.
#include "datatest.h"

#include <cstring>

using datatest::DataFixture;
using datatest::OtherSession;
using datatest::Rows;

namespace {

using datatest::kThree;

// The base of the table-driven and posting fixtures below too, so a change to these helpers
// reaches nearly the whole file.
class Editing : public DataFixture {
 protected:
  // Leaves the link on the middle of the three customers, key 20 "Berg": first record, then one
  // forward. The checks are EXPECT because googletest's ASSERT macros cannot be used in a function
  // that returns a value; a failed move is reported, but the test runs on.
  TABLELINK *onSecond(bool detail = false) {
    addCustomers(kThree);
    TABLELINK *k = open(detail);
    EXPECT_EQ(FMFIRSTRECORD(k), 0);
    EXPECT_EQ(FMMOVERECORD(k, 1, nullptr), 0);
    return k;
  }
  // Asks the cursor itself rather than the link's state bits, so the tests can check that the two
  // agree. The mode reads 0 if the call leaves m alone.
  static uint16_t coedMode(TABLELINK *l) {
    uint16_t m = 0;
    KVIGETCOEDMODE(l->cursor, &m);
    return m;
  }
};

// Follows one edit through three places: the link's record buffer, which shows "Brandt" at once,
// the state bits of link and document, which hold the lock, and the stored rows, which change only
// at FMendRecordEdit.
TEST_F(Editing, TheFirstPutLocksAndThePostWritesTheRecord) {
  TABLELINK *k = onSecond();
  ASSERT_EQ(FMFIELDPUT(k, 2, "Brandt"), 0);
  EXPECT_TRUE(k->state & RS_LOCKED);
  EXPECT_TRUE(k->state & RS_CHANGED);
  EXPECT_EQ(coedMode(k), COED_MODE_EDIT);
  EXPECT_TRUE(doc_->runFlags & RF_RECORDLOCKED);
  EXPECT_EQ(stored("KUNDEN")[1].second, "Berg") << "nothing reaches the table before the post";
  ASSERT_EQ(FMFIELDPUT(k, 3, "Bonn"), 0) << "a second put on the locked record";
  EXPECT_EQ(text(k, 2), "Brandt");
  ASSERT_EQ(FMendRecordEdit(doc_, k, 0), 0);
  EXPECT_FALSE(k->state & (RS_LOCKED | RS_CHANGED));
  EXPECT_FALSE(doc_->runFlags & RF_RECORDLOCKED);
  EXPECT_EQ(coedMode(k), COED_MODE_BROWSE);
  EXPECT_EQ(stored("KUNDEN"), (Rows{{10, "Abel"}, {20, "Brandt"}, {30, "Cornelius"}}));
  EXPECT_EQ(text(k, 2), "Brandt");
  // The list holds the error codes reported during the test, so an empty one shows that neither
  // the puts nor the post raised an error.
  EXPECT_TRUE(posted().empty());
}

// Covers the two ways out of a lock that write nothing: a cancel after a put, and an end of
// editing after a bare lock.
TEST_F(Editing, CancelRevertsTheRecordAndAPostWithoutChangesOnlyUnlocks) {
  TABLELINK *k = onSecond();
  ASSERT_EQ(FMFIELDPUT(k, 2, "Brandt"), 0);
  ASSERT_EQ(FMcancelRecordEdit(doc_, k, 0), 0);
  EXPECT_FALSE(k->state & RS_LOCKED);
  EXPECT_EQ(text(k, 2), "Berg");
  // Locks without a put, so RS_CHANGED has no reason to be set and the end of editing has nothing
  // to post.
  ASSERT_EQ(FMlockRecordTree(doc_, k), 0);
  EXPECT_EQ(coedMode(k), COED_MODE_EDIT);
  ASSERT_EQ(FMendRecordEdit(doc_, k, 0), 0);
  EXPECT_FALSE(k->state & RS_LOCKED) << "nothing changed: the lock is given up";
  EXPECT_EQ(coedMode(k), COED_MODE_BROWSE);
  EXPECT_EQ(stored("KUNDEN"), kThree);
}

TEST_F(Editing, APutAfterTheLastRecordAppendsANewOne) {
  addCustomers(kThree);
  TABLELINK *k = open();
  ASSERT_EQ(FMLASTRECORD(k), 0);
  // Stepping past the last record is expected to answer ENGERR_EOF. It is this position, with no
  // current record, that makes the next put start a new one.
  ASSERT_EQ(FMMOVERECORD(k, 1, nullptr), ENGERR_EOF);
  int32_t key = 40;
  ASSERT_EQ(FMFIELDPUT(k, 1, &key), 0);
  // Comparing the masked bits with the full set demands all three; a plain truth test of the mask
  // would pass with just one of them.
  EXPECT_EQ(k->state & (RS_INSERTING | RS_APPENDING | RS_LOCKED), RS_INSERTING | RS_APPENDING | RS_LOCKED);
  EXPECT_EQ(coedMode(k), COED_MODE_INSERT);
  ASSERT_EQ(FMFIELDPUT(k, 2, "Dorn"), 0);
  ASSERT_EQ(FMendRecordEdit(doc_, k, 0), 0);
  EXPECT_FALSE(k->state & (RS_INSERTING | RS_APPENDING | RS_LOCKED));
  EXPECT_EQ(stored("KUNDEN").back(), (std::pair<int32_t, std::string>{40, "Dorn"}));
  EXPECT_EQ(FMNUMBERRECORDS(k), 4);
}

// Puts refused before anything changes: the state of the table, the
// field's rights (also for internal puts), its length and character set.
TEST_F(Editing, RefusedPutsLeaveTheRecordAsItWas) {
  TABLELINK *k = onSecond();
  std::vector<uint8_t> before(static_cast<uint8_t *>(k->record),
                              static_cast<uint8_t *>(k->record) + k->props.recordSize);
  // Reads k->record anew at each call, and compares the whole buffer, so a refused put that
  // touched a neighbouring field would show as well.
  auto unchanged = [&] { return std::memcmp(before.data(), k->record, before.size()) == 0; };
  // The fixture's document is in edit mode. The bit is taken away for one put and set again,
  // otherwise the later refusals would be hidden behind FMERR_PRESSF9.
  doc_->runFlags &= static_cast<uint16_t>(~RF_EDITMODE);
  EXPECT_EQ(FMFIELDPUT(k, 2, "X"), FMERR_PRESSF9);
  doc_->runFlags |= RF_EDITMODE;
  EXPECT_EQ(FMFIELDPUT(k, 9, "X"), FMERR_BADFIELD);
  EXPECT_EQ(FMFIELDPUT(k, 2, "Ein viel zu langer Name"), FMERR_TEXTTOOLONG) << "never stored cut";
  EXPECT_TRUE(unchanged());
  // The array counts from 0 and field numbers from 1, so fields[2] is field 3, the one put next.
  k->fields[2].rights = 1;
  EXPECT_EQ(FMFIELDPUT(k, 3, "Bonn"), FMERR_FIELDREADONLY);
  k->flags2 |= TL2_INTERNALPUT;
  EXPECT_EQ(FMFIELDPUT(k, 3, "Bonn"), FMERR_FIELDREADONLY) << "an internal put honours the rights too";
  k->flags2 &= static_cast<uint16_t>(~TL2_INTERNALPUT);
  EXPECT_EQ(text(k, 3), "");
  // Five refused puts give five reports in the order they were made; the internal put is reported
  // like the others.
  EXPECT_EQ(posted(), (std::vector<uint16_t>{FMERR_PRESSF9, FMERR_BADFIELD, FMERR_TEXTTOOLONG,
                                             FMERR_FIELDREADONLY, FMERR_FIELDREADONLY}));
  ASSERT_EQ(FMcancelRecordEdit(doc_, k, 0), 0);
  EXPECT_EQ(stored("KUNDEN"), kThree);
}

struct PictureCase {
  const char *picture;
  const char *text;
  uint16_t result;
  // Also the expected content after a refusal: an empty string there, since field 3 starts out
  // empty.
  const char *stored; // the completed text when accepted
};
class Pictures : public Editing, public ::testing::WithParamInterface<PictureCase> {};

// The link takes the field's validity checks as the engine would report
// them (this engine's tables carry none of their own).
void giveChecks(TABLELINK *l, const VCHKDESC &v) {
  // Drops the descriptors the link already has before the pointer to them is overwritten. The link
  // then holds its own copy of v, so the caller's may go out of scope.
  FMfreeVchkDescs(l);
  l->vchkSlots = l->props.fieldCount;
  l->vchks = static_cast<VCHKDESC **>(SrvAlloc(sizeof(VCHKDESC *) * l->vchkSlots));
  // Field numbers count from 1 and slots from 0: the check for field 3 goes into slot 2.
  l->vchks[v.fieldNum - 1] = static_cast<VCHKDESC *>(SrvAlloc(sizeof(VCHKDESC)));
  *l->vchks[v.fieldNum - 1] = v;
}

TEST_P(Pictures, APictureCompletesOrRefusesTheText) {
  VCHKDESC v{};
  v.fieldNum = 3;
  std::snprintf(v.picture, sizeof v.picture, "%s", GetParam().picture);
  TABLELINK *k = onSecond();
  giveChecks(k, v);
  // Makes sure the link finds the check under field 3. Without this, a misplaced descriptor would
  // look like a fault in the picture itself.
  ASSERT_NE(FMvchkDesc(k, 3), nullptr);
  EXPECT_EQ(FMFIELDPUT(k, 3, GetParam().text), GetParam().result);
  EXPECT_EQ(text(k, 3), GetParam().stored);
}

// Each outcome has its case: "bonn" gets its capital, "12345" under "###-##" gains the hyphen and
// becomes "123-45", "b0nn" fails on the digit, and "123" fits as far as it goes but stops too
// early. The literals with \xFC are split before the "d" because a hex escape takes in all hex
// digits that follow, and "d" is one.
INSTANTIATE_TEST_SUITE_P(Ort, Pictures,
                         ::testing::Values(PictureCase{"&*?", "bonn", 0, "Bonn"},
                                           PictureCase{"&*?", "b0nn", FMERR_PICTURECHAR, ""},
                                           PictureCase{"###-##", "12345", 0, "123-45"},
                                           PictureCase{"###-##", "123", FMERR_PICTUREINCOMPLETE, ""},
                                           PictureCase{"{Nord,S\xFC"
                                                       "d}",
                                                       "s\xFC"
                                                       "d",
                                                       0,
                                                       "S\xFC"
                                                       "d"}));

TEST_F(Editing, ADbaseTableRefusesATextItsCharacterSetCannotHold) {
  engtest::TableDef t{"OEM", ENG_DRV_DBASE, {{"Name", ENG_FLD_ZSTRING, 20}}, {}, "", "intl"};
  ASSERT_EQ(engtest::createTable(db_, t), 0);
  TABLELINK *l = model(false, "OEM.DBF");
  ASSERT_EQ(FMOPENALLTABLES(doc_), 0);
  ASSERT_NE(l->ld, nullptr);
  // The refusal below depends on this code page, so the test stops here if the table came up with
  // another one.
  ASSERT_EQ(l->ld->codePage, 850);
  // The new table is empty, so the first move already ends at EOF and the put that succeeds starts
  // a new record.
  ASSERT_EQ(FMMOVERECORD(l, 1, nullptr), ENGERR_EOF);
  // In the Windows character set \xFC is u umlaut and \x80 the euro sign. Code page 850 has the
  // umlaut under another byte, so only the euro sign makes this text fail, as the next put shows.
  EXPECT_EQ(FMFIELDPUT(l, 1, "M\xFCller \x80"), FMERR_TEXTLOSSY) << "the euro sign has no 850 byte";
  EXPECT_EQ(FMFIELDPUT(l, 1, "M\xFCller"), 0);
  ASSERT_EQ(FMendRecordEdit(doc_, l, 0), 0);
  ASSERT_EQ(FMFIRSTRECORD(l), 0);
  EXPECT_EQ(text(l, 1), "M\xFCller") << "converted to 850 and back";
}

// A layer under the coedit layer that refuses the posts it is told to and
// counts the posts and refreshes that reach it.
struct PostLog {
  // Codes to answer with, used up from the front, one for each post. Once the list is empty, posts
  // go through to the engine.
  std::vector<uint16_t> refusals;
  // Posts are counted on arrival, so refused ones are included.
  int posts = 0, refreshes = 0;
};
// The layer's methods are plain functions that receive only the cursor, so they reach the running
// test's log through this pointer. It must be set before a cursor with the layer posts or
// refreshes.
PostLog *g_log = nullptr;

ENGRESULT refusingModify(ENGCUR self, void *buf, uint16_t reserved, uint16_t release, uint16_t *out) {
  ++g_log->posts;
  if (!g_log->refusals.empty()) {
    // A refusal returns without calling the lower layer: the table stays untouched and the engine
    // never sees the post.
    uint16_t code = g_log->refusals.front();
    g_log->refusals.erase(g_log->refusals.begin());
    return code;
  }
  // The call goes on with the lower cursor, not self, since each layer's method expects its own
  // cursor. The cast must name the slot's real signature.
  auto down = reinterpret_cast<ENGM_MODIFY>(self->lower->methods->slot[ENGSLOT_MODIFY]);
  return down(self->lower, buf, reserved, release, out);
}
ENGRESULT countingRefresh(ENGCUR self) {
  ++g_log->refreshes;
  auto down = reinterpret_cast<ENGM_VOID>(self->lower->methods->slot[ENGSLOT_REFRESH]);
  return down ? down(self->lower) : ENGRESULT{0};
}

class Posting : public Editing {
 protected:
  void SetUp() override {
    Editing::SetUp();
    g_log = &log_;
  }
  void TearDown() override {
    // The base is torn down first, because cursors that still carry the layer may call into it
    // while they close; g_log has to be valid until then.
    Editing::TearDown();
    g_log = nullptr;
  }
  // Opens the table step by step instead of through open(), because the order matters: the
  // refusing layer is pushed before FMbeginCoedit, so it lies below the coedit layer and sees the
  // posts that layer sends down.
  TABLELINK *withRefusals(std::vector<uint16_t> refusals) {
    log_.refusals = std::move(refusals);
    addCustomers(kThree);
    TABLELINK *k = model(false);
    EXPECT_EQ(FMOPENTABLE(k, OT_DATA), 0);
    ENGMETHOD m[ENG_METHOD_SLOTS] = {};
    m[ENGSLOT_MODIFY] = reinterpret_cast<ENGMETHOD>(&refusingModify);
    m[ENGSLOT_REFRESH] = reinterpret_cast<ENGMETHOD>(&countingRefresh);
    EXPECT_EQ(EngPushCursorLayer(&k->cursor, 2, 77, m, 0), 0);
    EXPECT_EQ(FMbeginCoedit(k), 0);
    EXPECT_EQ(FMbeginRefresh(doc_, k), 0);
    EXPECT_EQ(FMFIRSTRECORD(k), 0);
    return k;
  }
  PostLog log_;
};

// The first post takes the only refusal, the refresh follows, and the second post finds the list
// empty and reaches the table: two posts, one refresh.
TEST_F(Posting, APostConflictIsTriedOnceMoreAfterARefresh) {
  TABLELINK *k = withRefusals({ENGERR_POSTCONFLICT});
  ASSERT_EQ(FMFIELDPUT(k, 2, "Adler"), 0);
  EXPECT_EQ(FMendRecordEdit(doc_, k, 0), 0);
  EXPECT_EQ(log_.posts, 2);
  EXPECT_EQ(log_.refreshes, 1);
  EXPECT_EQ(stored("KUNDEN")[0].second, "Adler");
}

// Both refusals are used up within one FMendRecordEdit. The next call therefore finds an empty
// list, and the kept edit can be stored without typing it again.
TEST_F(Posting, ASecondConflictIsNotTriedAgainAndTheEditStays) {
  TABLELINK *k = withRefusals({ENGERR_POSTCONFLICT, ENGERR_POSTCONFLICT});
  ASSERT_EQ(FMFIELDPUT(k, 2, "Adler"), 0);
  EXPECT_EQ(FMendRecordEdit(doc_, k, 0), ENGERR_POSTCONFLICT);
  EXPECT_EQ(log_.posts, 2);
  EXPECT_TRUE(k->state & RS_LOCKED) << "the edit is kept";
  EXPECT_EQ(text(k, 2), "Adler");
  EXPECT_EQ(FMendRecordEdit(doc_, k, 0), 0) << "a later post lands";
  EXPECT_EQ(stored("KUNDEN")[0].second, "Adler");
}

struct RefusalCase {
  uint16_t code;
  // The state bit by which the link remembers this refusal until the record is cancelled.
  uint16_t stateBit;
};
class Refused : public Posting, public ::testing::WithParamInterface<RefusalCase> {};

// Only one refusal is queued, so a second post that reached the layer would succeed. Getting the
// same code again with the count still at 1 proves the answer comes from the link's state.
TEST_P(Refused, ARefusedPostKeepsAnsweringUntilTheRecordIsCancelled) {
  TABLELINK *k = withRefusals({GetParam().code});
  ASSERT_EQ(FMFIELDPUT(k, 2, "Adler"), 0);
  EXPECT_EQ(FMendRecordEdit(doc_, k, 0), GetParam().code);
  EXPECT_TRUE(k->state & GetParam().stateBit);
  EXPECT_EQ(FMendRecordEdit(doc_, k, 0), GetParam().code);
  EXPECT_EQ(log_.posts, 1) << "the second answer does not reach the engine";
  EXPECT_EQ(log_.refreshes, 0);
  EXPECT_EQ(text(k, 2), "Adler") << "the edit is not lost";
  ASSERT_EQ(FMcancelRecordEdit(doc_, k, 0), 0);
  EXPECT_FALSE(k->state & (RS_LOCKED | RS_REJECTED_A | RS_REJECTED_B));
  // The remembered answer is reported to the user side as well, hence the code twice.
  EXPECT_EQ(posted(), (std::vector<uint16_t>{GetParam().code, GetParam().code}));
}

INSTANTIATE_TEST_SUITE_P(Codes, Refused,
                         ::testing::Values(RefusalCase{ENGERR_POSTREFUSED_A, RS_REJECTED_A},
                                           RefusalCase{ENGERR_POSTREFUSED_B, RS_REJECTED_B}));

TEST_F(Editing, AServerTablePostIsSentNotDropped) {
  TABLELINK *k = onSecond();
  // Set by hand on an ordinary local table, after opening, so that only the record layer's
  // handling of server links is exercised.
  k->mode |= LM_SERVER;
  ASSERT_EQ(FMFIELDPUT(k, 2, "Brandt"), 0);
  EXPECT_EQ(FMendRecordEdit(doc_, k, 0), 0);
  EXPECT_EQ(stored("KUNDEN")[1].second, "Brandt") << "the change was posted, not cancelled";
}

TEST_F(Editing, ChangingTheMastersLinkFieldPostsAndReTiesTheDetail) {
  // Two orders belong to customer 20, the current master, and one to customer 30.
  addOrders({{20, 1}, {20, 2}, {30, 3}});
  TABLELINK *k = onSecond(true);
  TABLELINK *a = k->oneToMany;
  // Brings the detail onto the first order of customer 20, which the check of field 2 confirms.
  ASSERT_EQ(FMSYNCHDETAILS(k), 0);
  ASSERT_EQ(number(a, 2), 1);
  ASSERT_EQ(FMFIELDPUT(a, 3, "Schrauben"), 0);
  EXPECT_TRUE(a->state & RS_LOCKED);
  EXPECT_TRUE(k->state & RS_LOCKED) << "the master is locked with its detail";
  int32_t key = 25;
  // Changing the key from 20 to 25 would cut the detail off from its master, so the put first has
  // to finish the detail's open edit.
  ASSERT_EQ(FMFIELDPUT(k, 1, &key), 0);
  EXPECT_FALSE(a->state & RS_LOCKED) << "the detail's edit was posted first";
  // A cursor of its own reads what is stored; the link's buffer would show "Schrauben" even if it
  // had not been posted.
  ENGCUR c = nullptr;
  ASSERT_EQ(engtest::openTable(db_, "AUFTRAG", &c), 0);
  engtest::Record r(c);
  ASSERT_EQ(EngNextRecord(c, 0, r.data(), nullptr), 0);
  EXPECT_EQ(r.text(3), "Schrauben");
  EngCloseCursor(&c);
  ASSERT_EQ(FMendRecordEdit(doc_, k, 0), 0);
  EXPECT_EQ(stored("KUNDEN")[1], (std::pair<int32_t, std::string>{25, "Berg"}));
  EXPECT_TRUE(posted().empty());
}

TEST_F(Editing, AnotherSessionsLockIsAConflictAndLosesNothing) {
  TABLELINK *k = onSecond();
  OtherSession other(db_);
  // The last argument keeps the renamed record locked and unposted until other.post() below.
  ASSERT_EQ(other.rename(20, "Bauer", true), 0);
  EXPECT_EQ(FMFIELDPUT(k, 2, "Brandt"), ENGERR_LOCKED);
  EXPECT_FALSE(k->state & RS_LOCKED);
  EXPECT_EQ(posted(), (std::vector<uint16_t>{ENGERR_LOCKED}));
  EXPECT_EQ(text(k, 2), "Berg");
  ASSERT_EQ(other.post(), 0);
  // Puts into field 3 on purpose: field 2 stays untouched by this session and can show whether the
  // lock fetched "Bauer". Posting a stale buffer would write "Berg" back over it.
  EXPECT_EQ(FMFIELDPUT(k, 3, "Bonn"), 0) << "the lock is free again";
  EXPECT_EQ(text(k, 2), "Bauer") << "the lock re-read the other session's post";
  ASSERT_EQ(FMendRecordEdit(doc_, k, 0), 0);
  EXPECT_EQ(stored("KUNDEN")[1].second, "Bauer");
}

TEST_F(Editing, ARecordDeletedByAnotherSessionIsReportedAndTheLinkMovesOn) {
  TABLELINK *k = onSecond();
  OtherSession other(db_);
  ASSERT_EQ(other.remove(20), 0);
  // The deletion is noticed when the put tries to lock, so "Brandt" is not carried over to the
  // record the link lands on.
  EXPECT_EQ(FMFIELDPUT(k, 2, "Brandt"), ENGERR_RECDELETED);
  EXPECT_FALSE(k->state & RS_LOCKED);
  EXPECT_EQ(number(k, 1), 30) << "resynchronised onto the following record";
  EXPECT_EQ(stored("KUNDEN"), (Rows{{10, "Abel"}, {30, "Cornelius"}}));
}

TEST_F(Editing, ValidityChecksOfTextsAndNumbers) {
  TABLELINK *k = onSecond();
  EXPECT_EQ(FMFIELDVALID(k, 2, "Brandt"), 0);
  EXPECT_EQ(FMFIELDVALID(k, 2, "Ein viel zu langer Name"), FMERR_TEXTTOOLONG);
  int32_t n = 5;
  // The parameter is typed as text, but for a number field it points to the value in the field's
  // own form, hence the cast.
  EXPECT_EQ(FMFIELDVALID(k, 1, reinterpret_cast<const char *>(&n)), 0);
  EXPECT_EQ(FMFIELDVALID(k, 9, "x"), FMERR_BADFIELD);
}

} // namespace

namespace {

TEST_F(Editing, AMemoIsReadAndWrittenThroughTheRecord) {
  engtest::TableDef t{"NOTIZ",
                      ENG_DRV_NATIVE,
                      {{"Nr", ENG_FLD_INT32}, {"Text", ENG_FLD_BLOB, 10, ENG_SUB_MEMO}},
                      {engtest::primaryKey(1)}};
  ASSERT_EQ(engtest::createTable(db_, t), 0);
  TABLELINK *l = model(false, "NOTIZ");
  ASSERT_EQ(FMOPENALLTABLES(doc_), 0);
  ASSERT_EQ(FMMOVERECORD(l, 1, nullptr), ENGERR_EOF);
  int32_t nr = 1;
  ASSERT_EQ(FMFIELDPUT(l, 1, &nr), 0);
  std::string memo(3000, 'm');
  memo += " \xC4nde";
  ASSERT_EQ(FMFIELDPUT(l, 2, memo.c_str()), 0);
  ASSERT_EQ(FMendRecordEdit(doc_, l, 0), 0);
  ASSERT_EQ(FMFIRSTRECORD(l), 0);
  // For a memo the get hands back a pointer to a text it allocated, not a copy into a caller's
  // buffer; the caller frees it with SrvFree after each read.
  void *value = nullptr;
  uint16_t flags = 0;
  ASSERT_EQ(FMFIELDGET(l, 2, nullptr, &value, &flags), 0);
  ASSERT_NE(value, nullptr);
  // One side is a std::string, so this compares contents, not addresses.
  EXPECT_EQ(static_cast<const char *>(value), memo);
  EXPECT_FALSE(flags & FR_BLANK);
  SrvFree(value);
  EXPECT_FALSE(FMfieldIsBlank(l, 2));
  // A memo-only change is a change: its post writes it.
  ASSERT_EQ(FMFIELDPUT(l, 2, "kurz"), 0);
  EXPECT_TRUE(l->state & RS_CHANGED);
  ASSERT_EQ(FMendRecordEdit(doc_, l, 0), 0);
  ASSERT_EQ(FMFIRSTRECORD(l), 0);
  ASSERT_EQ(FMFIELDGET(l, 2, nullptr, &value, &flags), 0);
  EXPECT_STREQ(static_cast<const char *>(value), "kurz");
  SrvFree(value);
  // A null pointer as data empties the field.
  ASSERT_EQ(FMFIELDPUT(l, 2, nullptr), 0);
  ASSERT_EQ(FMendRecordEdit(doc_, l, 0), 0);
  EXPECT_TRUE(FMfieldIsBlank(l, 2));
}

} // namespace

namespace {

TEST_F(Editing, AskingForALockedBufferLocksOrSaysWhyNot) {
  TABLELINK *k = onSecond();
  {
    // The inner block limits the other session's life: when it ends, the lock is gone and the
    // unposted rename with it, which is why the record still reads "Berg" below.
    OtherSession other(db_);
    ASSERT_EQ(other.rename(20, "Bauer", true), 0);
    EXPECT_EQ(FMVALIDBUFFER(k, 1), ENGERR_LOCKED);
    EXPECT_FALSE(k->state & RS_LOCKED);
  }
  EXPECT_EQ(FMVALIDBUFFER(k, 1), 0);
  EXPECT_TRUE(k->state & RS_LOCKED);
  EXPECT_EQ(coedMode(k), COED_MODE_EDIT);
  // A buffer of the caller's is read as it is, wherever the link stands.
  std::vector<uint8_t> copy(static_cast<uint8_t *>(k->record),
                            static_cast<uint8_t *>(k->record) + k->props.recordSize);
  ASSERT_EQ(FMcancelRecordEdit(doc_, k, 0), 0);
  // Moves the link off the records, so the two reads that follow differ only in their source: the
  // copied buffer still gives "Berg", while null means the current record, and there is none.
  ASSERT_EQ(FMMOVEBOF(k), 0);
  char name[32] = {0};
  uint16_t flags = 0;
  EXPECT_EQ(FMFIELDGET(k, 2, copy.data(), name, &flags), 0);
  EXPECT_STREQ(name, "Berg");
  EXPECT_EQ(FMFIELDGET(k, 2, nullptr, name, &flags), 0);
  EXPECT_TRUE(flags & FR_BLANK) << "no current record";
}

} // namespace
