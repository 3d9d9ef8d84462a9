// Record navigation on real tables: moves to the ends and by rows with the
// state word they leave, the empty row after the last record of a
// writable link and its absence on a read-only one, sequence numbers and
// counts of tables with and without engine sequence numbers, the
// proportional move of the scroll thumb, moves by number, the bookends
// around an edited record, and a master whose moves re-tie its detail.
#include "datatest.h"

using datatest::DataFixture;
using datatest::Rows;

namespace {

using datatest::customers;

class Navigation : public DataFixture {};

TEST_F(Navigation, NextFromBeforeTheFirstRecordReadsIt) {
  addCustomers(customers(3));
  TABLELINK *k = open();
  ASSERT_EQ(k->state & (RS_BOF | RS_VALID), RS_BOF);
  int16_t moved = 0;
  EXPECT_EQ(FMMOVERELATIVE(k, 1, &moved), 0);
  EXPECT_EQ(moved, 1);
  EXPECT_EQ(k->currentRow, 0);
  EXPECT_EQ(k->state & (RS_VALID | RS_BOF | RS_EOF | RS_NOREC), RS_VALID);
  EXPECT_EQ(number(k, 1), 10);
}

TEST_F(Navigation, TheEndsAndTheRowAfterTheLastRecord) {
  addCustomers(customers(3));
  TABLELINK *k = open();
  ASSERT_EQ(FMLASTRECORD(k), 0);
  EXPECT_EQ(number(k, 1), 30);
  EXPECT_EQ(FMSEQNO(k), 3);
  int16_t moved = 0;
  // A writable link counts the step onto the empty row after the end.
  EXPECT_EQ(FMMOVERELATIVE(k, 1, &moved), ENGERR_EOF);
  EXPECT_EQ(moved, 1);
  EXPECT_TRUE(k->state & RS_EOF);
  EXPECT_FALSE(k->state & RS_VALID);
  EXPECT_EQ(FMVALIDBUFFER(k, 0), ENGERR_EOF);
  EXPECT_EQ(FMMOVERELATIVE(k, 1, &moved), ENGERR_EOF) << "no further than the empty row";
  EXPECT_EQ(moved, 0);
  ASSERT_EQ(FMFIRSTRECORD(k), 0);
  EXPECT_EQ(number(k, 1), 10);
  EXPECT_EQ(FMMOVEBOF(k), 0);
  EXPECT_EQ(FMVALIDBUFFER(k, 0), ENGERR_BOF);
  EXPECT_EQ(FMMOVERELATIVE(k, -1, &moved), ENGERR_BOF);
}

TEST_F(Navigation, AReadOnlyLinkStaysOnItsLastRecord) {
  addCustomers(customers(2));
  TABLELINK *k = model(false);
  k->linkFlags |= TL_READONLY;
  ASSERT_EQ(FMOPENALLTABLES(doc_), 0);
  ASSERT_TRUE(k->flags2 & TL2_READONLY);
  ASSERT_EQ(FMLASTRECORD(k), 0);
  int16_t moved = 5;
  EXPECT_EQ(FMMOVERELATIVE(k, 1, &moved), ENGERR_EOF);
  EXPECT_EQ(moved, 0);
  EXPECT_TRUE(k->state & RS_NOREC);
  EXPECT_FALSE(k->state & RS_EOF) << "back on the last record";
  EXPECT_EQ(FMMOVERELATIVE(k, 0, &moved), 0);
  EXPECT_EQ(number(k, 1), 20);
}

TEST_F(Navigation, ALongMoveStopsAtTheStartWithTheStepsMade) {
  addCustomers(customers(5));
  TABLELINK *k = open();
  ASSERT_EQ(FMFIRSTRECORD(k), 0);
  int16_t moved = 0;
  ASSERT_EQ(FMMOVERELATIVE(k, 2, &moved), 0);
  EXPECT_EQ(moved, 2);
  EXPECT_EQ(FMMOVERELATIVE(k, -3, &moved), ENGERR_BOF);
  EXPECT_EQ(moved, -2);
  EXPECT_EQ(number(k, 1), 10) << "on the first record again";
  EXPECT_TRUE(k->state & RS_VALID);
  EXPECT_EQ(FMMOVERELATIVE(k, 9, &moved), ENGERR_EOF);
  EXPECT_EQ(moved, 5) << "four records and the empty row";
}

TEST_F(Navigation, MovesWithoutACursorOrBufferAreRefused) {
  TABLELINK *k = model(false);
  int16_t moved = 7;
  EXPECT_EQ(FMMOVERECORD(k, 1, &moved), FMERR_NOTDATAMODE);
  EXPECT_EQ(moved, 0);
  EXPECT_EQ(FMVALIDBUFFER(nullptr, 0), FMERR_BADTABLE);
  EXPECT_EQ(FMSEQNO(nullptr), 0);
  EXPECT_EQ(FMNUMBERRECORDS(nullptr), 0);
}

// Sequence numbers and counts, from the engine and by counting on a clone
// (a table whose cursor reports no sequence numbers), also while a new
// record is pending.
class Numbers : public DataFixture, public ::testing::WithParamInterface<const char *> {
 protected:
  TABLELINK *opened() {
    TABLELINK *k = open();
    if (std::string(GetParam()) == "stepping") k->props.seqNums = 0;
    return k;
  }
};

// Without engine numbers the count comes from a clone once per position.
TEST_F(Navigation, ACountedCountIsKeptUntilTheLinkIsRepositioned) {
  addCustomers(customers(7));
  TABLELINK *k = open();
  k->props.seqNums = 0;
  ASSERT_EQ(FMFIRSTRECORD(k), 0);
  EXPECT_EQ(FMNUMBERRECORDS(k), 7);
  EngTestFailNext("EngCloneCursor", ENGERR_NOMEMORY, 5);
  EXPECT_EQ(FMNUMBERRECORDS(k), 7) << "kept: no clone needed";
  ASSERT_EQ(FMMOVEBOF(k), 0);
  EXPECT_EQ(FMNUMBERRECORDS(k), -1) << "repositioned, and the clone cannot be made";
  EXPECT_EQ(FMSEQNO(k), 0);
  ASSERT_EQ(FMFIRSTRECORD(k), 0);
  EXPECT_EQ(FMSEQNO(k), -1) << "unknown, not a wrong number";
  EngTestFailNext("EngCloneCursor", 0, 0);
  EXPECT_EQ(FMNUMBERRECORDS(k), 7);
  EXPECT_EQ(FMSEQNO(k), 1);
}

TEST_P(Numbers, PositionAndCountAgreeWithTheTable) {
  addCustomers(customers(7));
  TABLELINK *k = opened();
  EXPECT_EQ(FMNUMBERRECORDS(k), 7);
  ASSERT_EQ(FMFIRSTRECORD(k), 0);
  int16_t moved = 0;
  ASSERT_EQ(FMMOVERELATIVE(k, 4, &moved), 0);
  EXPECT_EQ(FMSEQNO(k), 5);
  EXPECT_EQ(FMMOVERELATIVE(k, -1, &moved), 0);
  EXPECT_EQ(FMSEQNO(k), 4) << "a cached number does not outlive the move";
  EXPECT_GT(FMRECNO(k), 0);
  ASSERT_EQ(FMINSERTRECORD(doc_, k), 0);
  EXPECT_EQ(FMNUMBERRECORDS(k), 8) << "the pending record counts";
  ASSERT_EQ(FMcancelRecordEdit(doc_, k, 0), 0);
  EXPECT_EQ(FMNUMBERRECORDS(k), 7);
  EXPECT_EQ(FMMOVESEQNO(k, 6), 0);
  EXPECT_EQ(number(k, 1), 60);
  EXPECT_EQ(FMMOVERECNO(k, 2), 0);
  EXPECT_EQ(number(k, 1), 20);
  EXPECT_NE(FMMOVESEQNO(k, 99), 0);
  EXPECT_TRUE(k->state & RS_VALID) << "a failed move returns to where it stood";
  EXPECT_EQ(number(k, 1), 20);
  EXPECT_TRUE(posted().empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, Numbers, ::testing::Values("engine", "stepping"));

TEST_F(Navigation, TheScrollThumbMovesInProportion) {
  Rows rows;
  for (int i = 1; i <= 100; ++i) rows.emplace_back(i, "N");
  addCustomers(rows);
  TABLELINK *k = open();
  ASSERT_EQ(FMmoveToProportion(nullptr, k, 512), 0);
  EXPECT_EQ(FMSEQNO(k), 50);
  EXPECT_EQ(FMmoveToProportion(nullptr, k, 0), 0);
  EXPECT_EQ(FMSEQNO(k), 1);
  EXPECT_EQ(FMmoveToProportion(nullptr, k, 60000), 0) << "clamped to the end";
  EXPECT_EQ(FMSEQNO(k), 100);
}

// With sequence numbers (native) the engine answers; without (dBASE) a
// refresh snapshot steps back and puts the cursor where it stood.
TEST_P(Numbers, TheRowWindowKeepsTheCurrentRowReachable) {
  addCustomers(customers(2));
  TABLELINK *k = opened();
  k->rowCount = 4;
  ASSERT_EQ(FMLASTRECORD(k), 0);
  EXPECT_EQ(k->currentRow, 1) << "two records fill rows 0 and 1 of four";
  EXPECT_TRUE(k->state & RS_WINDOWSET);
  EXPECT_EQ(k->toldRow, 1);
  EXPECT_EQ(FMrowsBelowCurrent(k), 0);
  EXPECT_EQ(number(k, 1), 20) << "the snapshot put the cursor back";
  EXPECT_FALSE(k->state & RS_SNAPSHOT);
  ASSERT_EQ(FMFIRSTRECORD(k), 0);
  EXPECT_EQ(FMrowsBelowCurrent(k), 1);
  EXPECT_EQ(number(k, 1), 10);
  int16_t moved = 0;
  EXPECT_EQ(FMMOVERECORD(k, 1, &moved), 0);
  EXPECT_EQ(moved, 1);
  EXPECT_EQ(number(k, 1), 20);
}

// The bookends taken before an edit tell where the posted record went.
struct BookendCase {
  const char *what;
  int32_t newKey; // key of the record 20 after the edit
  int expected;
};
class Bookends : public DataFixture, public ::testing::WithParamInterface<BookendCase> {};

TEST_P(Bookends, ThePostedRecordIsPlacedAmongItsFormerNeighbours) {
  addCustomers(customers(3));
  TABLELINK *k = open();
  ASSERT_EQ(FMFIRSTRECORD(k), 0);
  ASSERT_EQ(FMMOVERECORD(k, 1, nullptr), 0);
  ASSERT_EQ(FMBOOKENDS(k, 0), 1);
  EXPECT_EQ(number(k, 1), 20) << "taking the bookends leaves the link where it was";
  // The record gets a new key and the link stays on it.
  int32_t key = GetParam().newKey;
  ASSERT_EQ(FMFIELDPUT(k, 1, &key), 0);
  ASSERT_EQ(FMendRecordEdit(doc_, k, FE_STAY), 0);
  EXPECT_EQ(number(k, 1), key);
  int b = k->flags2 & (TL2_MOVEDAFTER | TL2_MOVEDBEFORE);
  uint16_t want = GetParam().expected > 0 ? TL2_MOVEDAFTER : GetParam().expected < 0 ? TL2_MOVEDBEFORE : 0;
  EXPECT_EQ(b, want) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(Moves, Bookends,
                         ::testing::Values(BookendCase{"stays between 10 and 30", 25, 0},
                                           BookendCase{"after 30", 40, 1}, BookendCase{"before 10", 5, -1}));

TEST_F(Navigation, AMasterMoveReTiesItsDetail) {
  addCustomers(customers(3));
  addOrders({{10, 1}, {10, 2}, {20, 3}});
  TABLELINK *k = open(true);
  TABLELINK *a = k->oneToMany;
  ASSERT_EQ(FMFIRSTRECORD(k), 0);
  EXPECT_TRUE(a->state & RS_BOF) << "the detail was invalidated";
  ASSERT_EQ(FMSYNCHDETAILS(k), 0);
  EXPECT_EQ(number(a, 2), 1);
  EXPECT_EQ(FMNUMBERRECORDS(a), 2);
  ASSERT_EQ(FMMOVERECORD(k, 1, nullptr), 0);
  ASSERT_EQ(FMSYNCHDETAILS(k), 0);
  EXPECT_EQ(number(a, 2), 3);
  EXPECT_EQ(FMNUMBERRECORDS(a), 1);
  ASSERT_EQ(FMMOVERECORD(k, 1, nullptr), 0);
  EXPECT_EQ(FMSYNCHDETAILS(k), 0);
  EXPECT_TRUE(a->state & (RS_NOREC | RS_EOF)) << "customer 30 has no orders";
}

} // namespace

namespace {

// An engine whose record count is no count: -1, or beyond 31 bits.
uint32_t g_count = 0;
ENGRESULT oddCount(ENGCUR, uint32_t *out) {
  *out = g_count;
  return 0;
}

class OddCounts : public DataFixture, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(OddCounts, ACountTheEngineCannotGiveIsUnknown) {
  addCustomers(customers(3));
  TABLELINK *k = open();
  ENGMETHOD m[ENG_METHOD_SLOTS] = {};
  m[ENGSLOT_RECCOUNT] = reinterpret_cast<ENGMETHOD>(&oddCount);
  ASSERT_EQ(EngPushCursorLayer(&k->cursor, 2, 78, m, 0), 0);
  g_count = GetParam();
  EXPECT_EQ(FMNUMBERRECORDS(k), -1);
  k->rowCount = 5;
  ASSERT_EQ(FMFIRSTRECORD(k), 0);
  int16_t below = FMrowsBelowCurrent(k);
  EXPECT_GE(below, 0) << "never a negative or wrapped row count";
  EXPECT_LE(below, 4);
  ASSERT_EQ(FMLASTRECORD(k), 0);
  EXPECT_GE(k->currentRow, 0);
  EXPECT_LE(k->currentRow, 4);
  EXPECT_EQ(FMMOVERECORD(k, 1, nullptr), ENGERR_EOF);
  EXPECT_EQ(FMsetEngineRowWindow(k, RW_FROMLAST), 0);
  EXPECT_GE(k->toldRow, 0);
}

INSTANTIATE_TEST_SUITE_P(Counts, OddCounts, ::testing::Values(0xFFFFFFFFu, 0x80000000u, 0xFFFFFFF0u));

} // namespace
