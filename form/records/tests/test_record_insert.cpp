// Inserting and deleting records on real tables: a new detail record takes
// its master's link values, an insert already running is left alone, an
// append moves to the end only when the link is not there, a cancelled
// insert leaves nothing, deletes refuse a record this session has locked
// and reposition the link on the following record, the empty row after the
// end or the new last record, and a delete that was not made says so.
#include "datatest.h"

using datatest::DataFixture;
using datatest::Rows;

namespace {

using datatest::kThree;

class Inserting : public DataFixture {};

TEST_F(Inserting, ANewDetailRecordTakesTheMastersLinkValues) {
  addCustomers(kThree);
  addOrders({{20, 1}});
  TABLELINK *k = open(true);
  TABLELINK *a = k->oneToMany;
  ASSERT_EQ(FMFIRSTRECORD(k), 0);
  ASSERT_EQ(FMMOVERECORD(k, 1, nullptr), 0);
  // A master move leaves the detail invalidated, so it has to be re-tied to customer 20 before the
  // insert. That customer number is what field 1 of the new order must show.
  ASSERT_EQ(FMSYNCHDETAILS(k), 0);
  ASSERT_EQ(FMINSERTRECORD(doc_, a), 0);
  // Comparing the masked word with the full mask demands all three bits; a plain truth test would
  // pass with any one of them.
  EXPECT_EQ(a->state & (RS_INSERTING | RS_LOCKED | RS_VALID), RS_INSERTING | RS_LOCKED | RS_VALID);
  EXPECT_FALSE(a->state & RS_CHANGED) << "the link values do not count as a change";
  EXPECT_EQ(number(a, 1), 20);
  EXPECT_TRUE(k->state & RS_LOCKED) << "the master was locked first";
  // The whole state word is kept, so the repeated call may not alter a single flag of the running
  // insert.
  uint16_t before = a->state;
  EXPECT_EQ(FMINSERTRECORD(doc_, a), 0) << "already inserting";
  EXPECT_EQ(a->state, before);
  int32_t order = 7;
  ASSERT_EQ(FMFIELDPUT(a, 2, &order), 0);
  // Ending the edit on the master also posts the pending order of its detail, which is why order 7
  // is stored although only k is passed.
  ASSERT_EQ(FMendRecordEdit(doc_, k, 0), 0);
  EXPECT_EQ(stored("AUFTRAG"), (Rows{{20, "1"}, {20, "7"}}));
  EXPECT_FALSE(doc_->runFlags & RF_RECORDLOCKED);
}

TEST_F(Inserting, AppendMovesToTheEndUnlessTheLinkIsThere) {
  addCustomers(kThree);
  TABLELINK *k = open();
  ASSERT_EQ(FMFIRSTRECORD(k), 0);
  // The link stands on customer 10 here, so the call itself has to go to the end before it begins
  // the insert.
  ASSERT_EQ(FMADDRECORD(doc_, k), 0);
  EXPECT_TRUE(k->state & RS_APPENDING) << "begun after the last record";
  ASSERT_EQ(FMcancelRecordEdit(doc_, k, 0), 0);
  EXPECT_FALSE(k->state & (RS_INSERTING | RS_APPENDING | RS_LOCKED));
  EXPECT_EQ(stored("KUNDEN"), kThree) << "a cancelled insert leaves nothing";
  ASSERT_EQ(FMLASTRECORD(k), 0);
  // The step past customer 30 returns the end code but still lands on the empty row, so the next
  // append starts with the link already in place.
  ASSERT_EQ(FMMOVERECORD(k, 1, nullptr), ENGERR_EOF);
  ASSERT_EQ(FMADDRECORD(doc_, k), 0);
  EXPECT_TRUE(k->state & RS_APPENDING);
  // Key 5 sorts before 10, 20 and 30, so a record begun at the end is stored as the first one.
  int32_t key = 5;
  ASSERT_EQ(FMFIELDPUT(k, 1, &key), 0);
  ASSERT_EQ(FMFIELDPUT(k, 2, "Adam"), 0);
  ASSERT_EQ(FMendRecordEdit(doc_, k, 0), 0);
  EXPECT_EQ(stored("KUNDEN").front(), (std::pair<int32_t, std::string>{5, "Adam"}));
}

TEST_F(Inserting, AnInsertTheTableRefusesIsPostedAndLeavesNoPendingRecord) {
  addCustomers(kThree);
  TABLELINK *k = open();
  ASSERT_EQ(FMFIRSTRECORD(k), 0);
  doc_->runFlags &= static_cast<uint16_t>(~RF_EDITMODE);
  EXPECT_EQ(FMINSERTRECORD(doc_, k), FMERR_PRESSF9);
  EXPECT_FALSE(k->state & RS_INSERTING);
  doc_->runFlags |= RF_EDITMODE;
  // Edit mode is back on, so this second refusal comes from the engine call and not from the
  // form's mode.
  EngTestFailNext("EngInsertRecord", ENGERR_LOCKED, 1);
  EXPECT_EQ(FMINSERTRECORD(doc_, k), ENGERR_LOCKED);
  EngTestFailNext("EngInsertRecord", 0, 0);
  EXPECT_FALSE(k->state & (RS_INSERTING | RS_VALID | RS_LOCKED));
  EXPECT_EQ(posted(), (std::vector<uint16_t>{FMERR_PRESSF9, ENGERR_LOCKED}));
}

class Deleting : public DataFixture {
 protected:
  // Adds the three customers itself, so call it once per test. The checks inside are EXPECT
  // because ASSERT needs a function returning void.
  TABLELINK *at(int32_t key, bool readOnlyLink = false) {
    addCustomers(kThree);
    TABLELINK *k = model(false);
    EXPECT_EQ(FMOPENALLTABLES(doc_), 0);
    if (readOnlyLink) k->flags2 |= TL2_READONLY;
    EXPECT_EQ(FMFIRSTRECORD(k), 0);
    // Key 30 takes two steps, from 10 over 20. A failing move also ends the loop, so an absent key
    // cannot make it run forever.
    while (number(k, 1) != key && FMMOVERECORD(k, 1, nullptr) == 0) {}
    return k;
  }
};

struct DeleteCase {
  const char *what;
  int32_t key;
  bool readOnly;
  int32_t after; // key shown afterwards, -1 the empty row after the end
};
class Repositions : public Deleting, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(Repositions, AHardDeleteRereadsThePosition) {
  TABLELINK *k = at(GetParam().key, GetParam().readOnly);
  ASSERT_EQ(FMDELETERECORD(k, 1), 0);
  if (GetParam().after < 0) {
    EXPECT_TRUE(k->state & RS_EOF) << GetParam().what;
    EXPECT_FALSE(k->state & RS_VALID);
  } else {
    EXPECT_EQ(number(k, 1), GetParam().after) << GetParam().what;
  }
  // Both flags must be set together after a delete, whereas a posted edit sets one of them or
  // neither.
  EXPECT_EQ(k->flags2 & (TL2_MOVEDAFTER | TL2_MOVEDBEFORE), TL2_MOVEDAFTER | TL2_MOVEDBEFORE);
  EXPECT_EQ(stored("KUNDEN").size(), 2u);
}

// Deleting 20 shows 30. Deleting 30 leaves nothing to follow: a writable link goes to the empty
// row, a read-only link has no such row and falls back to 20.
INSTANTIATE_TEST_SUITE_P(Cases, Repositions,
                         ::testing::Values(DeleteCase{"the following record", 20, false, 30},
                                           DeleteCase{"the empty row after the end", 30, false, -1},
                                           DeleteCase{"the new last record", 30, true, 20}));

TEST_F(Deleting, ARecordThisSessionLockedIsNotDeletedWhenAskedToCheck) {
  TABLELINK *k = at(20);
  // Putting a field value begins the edit and locks the record, with no separate lock call.
  ASSERT_EQ(FMFIELDPUT(k, 2, "Brandt"), 0);
  EXPECT_EQ(FMDELETERECORD(k, 1), FMERR_LOCKEDHERE);
  EXPECT_TRUE(k->state & RS_LOCKED);
  EXPECT_EQ(FMDELETERECORD(k, 0), 0) << "without the check the edit is cancelled first";
  EXPECT_FALSE(k->state & RS_LOCKED);
  EXPECT_EQ(stored("KUNDEN"), (Rows{{10, "Abel"}, {30, "Cornelius"}}));
  EXPECT_EQ(posted(), (std::vector<uint16_t>{FMERR_LOCKEDHERE}));
}

TEST_F(Deleting, ADeleteNotMadeIsReportedNotSucceeded) {
  TABLELINK *k = at(20);
  k->mode |= LM_SERVER; // a server table whose session does not allow the delete
  EXPECT_EQ(FMDELETERECORD(k, 1), ENGERR_NOTSUPPORTED);
  EXPECT_EQ(stored("KUNDEN"), kThree);
  // The server flag has to go first, or the delete would be refused again before the injected
  // engine failure could be reached.
  k->mode &= static_cast<uint16_t>(~LM_SERVER);
  EngTestFailNext("EngDeleteRecord", ENGERR_LOCKED, 1);
  EXPECT_EQ(FMDELETERECORD(k, 1), ENGERR_LOCKED);
  EngTestFailNext("EngDeleteRecord", 0, 0);
  EXPECT_EQ(stored("KUNDEN"), kThree);
  EXPECT_EQ(posted(), (std::vector<uint16_t>{ENGERR_NOTSUPPORTED, ENGERR_LOCKED}));
}

} // namespace
