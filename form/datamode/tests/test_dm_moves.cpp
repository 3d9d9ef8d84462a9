// Record moves of a running form on real tables: KUNDEN (seven customers)
// shown in a window of five rows, with AUFTRAG as its one-to-many detail.
// A table of moves at the ends of the table and inside the window checks
// the master's record and row, the notification sent, the result, and that
// the detail shows the master's orders afterwards; the detail moves inside
// the range of its master's orders. Then: the posted record that jumped
// ahead, a detail's pending edit when its master moves (posted, or the
// move stops with the refusal), a detail that belongs to another row of
// its master, the check before a region moves a link, the region bookmark
// and the window test of a short move.
#include "dmtest.h"

namespace {

using datatest::customers;

constexpr int kRows = 5;

class Moves : public dmtest::RunningForm {
 protected:
  void SetUp() override {
    RunningForm::SetUp();
    spyNotifications(&notices_);
    addCustomers(customers(7));
    addOrders({{10, 1}, {10, 2}, {20, 3}, {30, 4}, {30, 5}, {50, 6}, {70, 7}});
    k_ = open(true);
    a_ = k_->oneToMany;
    k_->rowCount = kRows;
    a_->owner = TL_ANYOWNER;
    ASSERT_EQ(FDMmoveRecord(doc_, nullptr, k_, MV_REGIONROW, 0, MV_FIRST), 0);
    notices_.clear();
  }
  // The master's key where it stands, -1 off a record.
  int32_t key() { return (k_->state & RS_VALID) && !(k_->state & (RS_BOF | RS_EOF)) ? number(k_, 1) : -1; }
  // The detail's order (and its customer), -1 off a record.
  int32_t order() { return (a_->state & RS_VALID) && !(a_->state & (RS_BOF | RS_EOF)) ? number(a_, 2) : -1; }
  int32_t orderCustomer() {
    return (a_->state & RS_VALID) && !(a_->state & (RS_BOF | RS_EOF)) ? number(a_, 1) : -1;
  }
  // Steps the master to the key by single records from the first.
  void walkTo(int32_t want) {
    ASSERT_EQ(FDMmoveRecord(doc_, nullptr, k_, MV_REGIONROW, 0, MV_FIRST), 0);
    while (key() != want) ASSERT_EQ(FDMmoveRecord(doc_, nullptr, k_, MV_REGIONROW, 1, 0), 0) << key();
    notices_.clear();
  }
  // The last notification of a move (24 or 25), 0 none.
  int lastNotice() {
    for (auto it = notices_.rbegin(); it != notices_.rend(); ++it)
      if (it->type == NP_TUPLEMOVED || it->type == NP_TUPLEMOVEDEND) return it->type;
    return 0;
  }
  const NOTIFYPACKET *lastMove() {
    for (auto it = notices_.rbegin(); it != notices_.rend(); ++it)
      if (it->type == NP_TUPLEMOVED || it->type == NP_TUPLEMOVEDEND) return &*it;
    return nullptr;
  }

  std::vector<NOTIFYPACKET> notices_;
  TABLELINK *k_ = nullptr, *a_ = nullptr;
};

TEST_F(Moves, MasterMovesKeepItsRowWindowAndItsDetail) {
  struct Case {
    const char *what;
    int32_t from;       // master key before
    int16_t n;          // count
    uint16_t flags;     // 0, MV_FIRST or MV_LAST
    uint16_t result;    // of FDMmoveRecord
    int32_t key;        // master key after (-1 the empty row after the last)
    int16_t row;        // current row after (a move out of the window keeps the row)
    int notice;         // notification type, 0 none
    int32_t firstOrder; // the detail's order after (-1 none)
  } cases[] = {
      {"next inside the window", 20, 1, 0, 0, 30, 2, NP_TUPLEMOVED, 4},
      {"prior inside the window", 30, -1, 0, 0, 20, 1, NP_TUPLEMOVED, 3},
      {"next from the last row leaves the window", 50, 1, 0, 0, 60, 4, NP_TUPLEMOVEDEND, -1},
      {"next set of five", 10, 5, 0, 0, 60, 0, NP_TUPLEMOVEDEND, -1},
      {"five forward with three left stops on the last", 40, 5, 0, ENGERR_EOF, 70, 3, NP_TUPLEMOVEDEND, 7},
      {"prior at the first record", 10, -1, 0, ENGERR_BOF, 10, 0, 0, 1},
      {"next at the last reaches the empty row", 70, 1, 0, ENGERR_EOF, -1, 4, NP_TUPLEMOVEDEND, -1},
      {"first record", 50, 0, MV_FIRST, 0, 10, 0, NP_TUPLEMOVEDEND, 1},
      {"last record", 20, 0, MV_LAST, 0, 70, kRows - 1, NP_TUPLEMOVEDEND, 7},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    walkTo(c.from);
    EXPECT_EQ(FDMmoveRecord(doc_, nullptr, k_, MV_REGIONROW, c.n, c.flags), c.result);
    EXPECT_EQ(key(), c.key);
    EXPECT_EQ(k_->currentRow, c.row);
    EXPECT_GE(k_->currentRow, 0);
    EXPECT_LT(k_->currentRow, kRows);
    EXPECT_EQ(lastNotice(), c.notice);
    if (c.notice) { EXPECT_EQ(lastMove()->answer, k_); }
    EXPECT_EQ(k_->regionRow, k_->currentRow) << "the region position is remembered";
    EXPECT_EQ(order(), c.firstOrder) << "the detail follows its master";
    if (order() >= 0) { EXPECT_EQ(orderCustomer(), key()); }
    EXPECT_FALSE(k_->flags2 & TL2_SCROLLCACHE) << "the move's marks are gone";
    EXPECT_FALSE(doc_->runModeFlags & RMF_MOVINGRECORD);
  }
}

TEST_F(Moves, TheDetailMovesInsideItsMastersOrders) {
  struct Case {
    const char *what;
    int32_t master;
    int16_t n;
    uint16_t flags;
    uint16_t result;
    int32_t order; // -1 the empty row after the master's last order
  } cases[] = {
      {"next order of the customer", 10, 1, 0, 0, 2},
      {"next after the customer's last order", 20, 1, 0, ENGERR_EOF, -1},
      {"prior before the first order", 30, -1, 0, ENGERR_BOF, 4},
      {"last order", 30, 0, MV_LAST, 0, 5},
      {"first order", 30, 0, MV_FIRST, 0, 4},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    walkTo(c.master);
    EXPECT_EQ(FDMmoveRecord(doc_, nullptr, a_, MV_REGIONROW, c.n, c.flags), c.result);
    EXPECT_EQ(order(), c.order);
    if (order() >= 0) { EXPECT_EQ(orderCustomer(), c.master); }
    EXPECT_EQ(key(), c.master) << "the master stays";
  }
}

TEST_F(Moves, APostedRecordThatJumpedAheadIsNotSteppedOver) {
  walkTo(20);
  int32_t moved = 35;
  ASSERT_EQ(FMFIELDPUT(k_, 1, &moved), 0);
  ASSERT_TRUE(k_->state & RS_LOCKED);
  // The post puts the record after 30: the next record is where it stands now.
  EXPECT_EQ(FDMmoveRecord(doc_, nullptr, k_, MV_REGIONROW, 1, 0), 0);
  EXPECT_FALSE(k_->state & RS_LOCKED);
  EXPECT_EQ(key(), 35);
  EXPECT_EQ(stored("KUNDEN")[2].first, 35);
}

TEST_F(Moves, ADetailsPendingEditIsPostedBeforeItsMasterMoves) {
  ASSERT_EQ(FMFIELDPUT(a_, 3, "Neu"), 0);
  ASSERT_TRUE(a_->state & RS_LOCKED);
  EXPECT_EQ(FDMmoveRecord(doc_, nullptr, k_, MV_REGIONROW, 1, 0), 0);
  EXPECT_EQ(key(), 20);
  EXPECT_FALSE(a_->state & RS_LOCKED);
  ENGCUR c = nullptr;
  ASSERT_EQ(engtest::openTable(db_, "AUFTRAG", &c), 0);
  engtest::Record r(c);
  ASSERT_EQ(EngNextRecord(c, 0, r.data(), nullptr), 0);
  EXPECT_EQ(r.text(3), "Neu") << "the edit reached the table";
  EngCloseCursor(&c);
}

TEST_F(Moves, ARefusedPostOfTheDetailStopsTheMasterMove) {
  int32_t taken = 2; // order 2 exists: the post is refused with a key violation
  ASSERT_EQ(FMFIELDPUT(a_, 2, &taken), 0);
  posted().clear();
  uint16_t e = FDMmoveRecord(doc_, nullptr, k_, MV_REGIONROW, 1, 0);
  EXPECT_NE(e, 0);
  EXPECT_EQ(key(), 10) << "the master did not move";
  EXPECT_TRUE(a_->state & RS_LOCKED) << "the edit stays";
  EXPECT_TRUE(a_->state & RS_CHANGED);
  EXPECT_EQ(number(a_, 2), 2);
  EXPECT_FALSE(posted().empty()) << "the refusal was shown";
  EXPECT_FALSE(doc_->runModeFlags & RMF_MOVINGRECORD);
}

TEST_F(Moves, InvalidatingADetailPostsItsEditOrKeepsItWhenRefused) {
  ASSERT_EQ(FMFIELDPUT(a_, 3, "Neu"), 0);
  FMinvalidateLinksOf(k_, k_, 1);
  EXPECT_FALSE(a_->state & RS_LOCKED);
  EXPECT_FALSE(a_->state & RS_VALID) << "invalidated after the post";
  EXPECT_EQ(stored("AUFTRAG").size(), 7u);
  ASSERT_EQ(FDMmoveRecord(doc_, nullptr, a_, MV_REGIONROW, 0, MV_FIRST), 0);
  EXPECT_EQ(text(a_, 3), "Neu");

  int32_t taken = 2;
  ASSERT_EQ(FMFIELDPUT(a_, 2, &taken), 0);
  posted().clear();
  FMinvalidateLinksOf(k_, k_, 1);
  EXPECT_TRUE(a_->state & RS_LOCKED) << "a refused post keeps the edit";
  EXPECT_TRUE(a_->state & RS_VALID);
  EXPECT_FALSE(posted().empty());
  EXPECT_EQ(FMcancelRecordEdit(doc_, a_, 0), 0);
}

TEST_F(Moves, ADetailOfAnotherMasterRowIsNotRepositioned) {
  a_->owner = 3; // shown for the master's row 3
  walkTo(10);
  EXPECT_EQ(FDMmoveRecord(doc_, nullptr, k_, MV_REGIONROW, 1, 0), 0);
  EXPECT_EQ(k_->currentRow, 1);
  EXPECT_FALSE(a_->state & RS_VALID) << "left for its own row";
  a_->owner = TL_ANYOWNER;
  EXPECT_EQ(FDMmoveRecord(doc_, nullptr, k_, MV_REGIONROW, 1, 0), 0);
  EXPECT_EQ(order(), 4);
}

TEST_F(Moves, BeforeMoveAnswersNotHandledWhileTheMasterIsAfterItsEnd) {
  EXPECT_EQ(FDMbeforeMove(doc_, a_, nullptr, 1), 0);
  EXPECT_EQ(order(), 1);
  walkTo(70);
  ASSERT_EQ(FDMmoveRecord(doc_, nullptr, k_, MV_REGIONROW, 1, 0), ENGERR_EOF);
  ASSERT_TRUE(k_->state & RS_EOF);
  EXPECT_EQ(FDMbeforeMove(doc_, a_, nullptr, 1), FMERR_NOTHANDLED);
  EXPECT_TRUE(k_->state & RS_EOF) << "the master stays on the empty row";
  EXPECT_EQ(FDMbeforeMove(doc_, nullptr, nullptr, 1), 0);
}

TEST_F(Moves, TheRegionBookmarkOfADetailIsKeptAndFreed) {
  walkTo(30);
  FDMrememberRegionPosition(a_);
  ASSERT_NE(a_->regionBookmark, nullptr);
  // The detail's row unknown: it returns to the record its region showed.
  ASSERT_EQ(FDMmoveRecord(doc_, nullptr, a_, MV_REGIONROW, 1, 0), 0);
  FDMrememberRegionPosition(a_);
  a_->currentRow = -1;
  uint16_t moved = 0;
  EXPECT_EQ(FDMmoveLinkToRow(a_, 0, &moved), 0);
  EXPECT_EQ(order(), 5);
  a_->flags2 |= TL2_READONLY;
  walkTo(60); // no orders: a read-only detail stands before its first record
  EXPECT_EQ(a_->regionBookmark, nullptr) << "nothing to keep before the first record";
  EXPECT_EQ(a_->regionRow, 0);
  walkTo(70);
  EXPECT_NE(a_->regionBookmark, nullptr); // freed with the link at the end (the sanitizer checks)
}

TEST_F(Moves, AShortMoveFitsTheWindowOnlyWhenTheRowsWereShown) {
  struct Case {
    uint16_t rows;
    int16_t current, region, below, delta;
    int fits;
  } cases[] = {
      {1, 0, 0, -1, 1, 0},                       // one row: never
      {5, -1, 0, -1, 1, 0},                      // row unknown
      {5, 2, 2, -1, 3, 0},                       // beyond the window
      {5, 2, 2, -1, -3, 0},                      // before it
      {5, 2, 2, -1, -2, 1},                      // up inside the window
      {5, 2, 2, -1, 0, 1},  {5, 1, 3, -1, 2, 1}, // down to a row the region showed
      {5, 1, 1, -1, 2, 0},                       // down past it, rows below unknown
      {5, 1, 1, 2, 2, 1},                        // ... known to be there
      {5, 1, 1, 1, 2, 0},
  };
  TABLELINK l{};
  for (const Case &c : cases) {
    l.rowCount = c.rows;
    l.currentRow = c.current;
    l.regionRow = c.region;
    l.reposition = c.below;
    EXPECT_EQ(FDMmoveFitsWindow(&l, c.delta), c.fits)
        << c.rows << " rows, row " << c.current << ", region " << c.region << ", delta " << c.delta;
  }
}

} // namespace
