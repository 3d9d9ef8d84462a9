// The chain of a Record on a running form over real tables: the chain a
// container builds, the member that shows a row and the link's current
// record, the counterpart of an object in another row, over windows of 1,
// 5 and 20 rows at both ends of a table, on a table shorter than the
// window, and after another process inserted and deleted records; and the
// sliding of the copies' contents checked against a plain list of rows.
#include "recordtest.h"

#include <algorithm>
#include <string>

namespace {

using recordtest::RecordRows;

constexpr uint16_t kFirst = uint16_t(MV_FIRST) | uint16_t(MV_USUAL);
constexpr uint16_t kLast = uint16_t(MV_LAST) | uint16_t(MV_USUAL);

// Rows count from 0 along the chain. Every member, the master included, has the master as its
// chainHead, and only members after the first carry RECF_COPY.
TEST_F(RecordRows, ChainOfCopiesHangsFromTheMasterRowByRow) {
  for (int rows : {1, 5, 20}) {
    SCOPED_TRACE(rows);
    build(30, rows);
    std::vector<FORMRECORD *> m = members();
    ASSERT_EQ(m.size(), size_t(rows));
    EXPECT_EQ(link_->rowCount, rows);
    for (int i = 0; i < rows; ++i) {
      EXPECT_EQ(m[i]->row, i);
      EXPECT_EQ(m[i]->chainHead, master_);
      EXPECT_EQ(bool(m[i]->recFlags & RECF_COPY), i > 0);
      EXPECT_EQ(FRbindingLevel(&m[i]->obj), i ? FR_LEVEL_COPY : FR_LEVEL_MASTER);
      EXPECT_EQ(FRrecordOrigin(&m[i]->obj), &master_->obj);
      EXPECT_EQ(FRcopyWithRow(&m[i]->obj, int16_t(i)), &m[i]->obj);
      EXPECT_EQ(FRfindRecordContainer(&m[i]->obj), region_);
    }
    // A row one past the end gives null here, whereas FRobjectInRow falls back to the last copy.
    EXPECT_EQ(FRcopyWithRow(&master_->obj, int16_t(rows)), nullptr);
  }
}

struct WindowCase {
  int rows;
  bool atEnd;     // the window at the table's last record, else its first
  int firstKey;   // the key shown in row 0
  int currentRow; // the window row of the current record after the move
};

// The 30 records have the keys 10, 20 .. 300. A window of 5 at the end therefore starts at 300 - 4
// x 10 = 260 and one of 20 at 300 - 19 x 10 = 110, with the current record in the last row, 4 or
// 19. At the start it is row 0 with key 10.
TEST_F(RecordRows, EachRowShowsItsRecordAtBothEndsOfTheTable) {
  const WindowCase cases[] = {
      {1, false, 10, 0}, {5, false, 10, 0}, {20, false, 10, 0},
      {1, true, 300, 0}, {5, true, 260, 4}, {20, true, 110, 19},
  };
  for (const WindowCase &c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows << (c.atEnd ? " at the end" : " at the start"));
    build(30, c.rows);
    ASSERT_EQ(move(c.atEnd ? kLast : kFirst), 0);
    EXPECT_EQ(link_->currentRow, c.currentRow);
    EXPECT_EQ(FRrecordOfCurrentRow(&master_->obj), row(int16_t(c.currentRow)));
    // This lookup is compared with the link's regionRow, while the one above is compared with
    // currentRow.
    EXPECT_EQ(FRcurrentCopyOfLink(link_), row(link_->regionRow));
    for (int16_t r = 0; r < c.rows; ++r) {
      // Selecting a row makes its record the current one, so key() then reads that row's key.
      ASSERT_EQ(FRselectRow(row(r), 0), 0) << r;
      EXPECT_EQ(key(), c.firstKey + 10 * r) << r;
      EXPECT_EQ(FRrecordOfCurrentRow(&master_->obj), row(r));
      EXPECT_EQ(FRactiveRecordCopy(row(r)), row(r));
      EXPECT_FALSE(master_->obj.selFlags & SEL_NOVALIDRECORD);
    }
    EXPECT_EQ(FRlastFilledCopy(&master_->obj), row(int16_t(c.rows - 1)));
  }
}

// Three records in a window of five fill rows 0 to 2. Row 3 is the empty row that can take an
// insert, reachable only when the last argument is 1, and row 4 is out of reach either way.
TEST_F(RecordRows, RowsBeyondTheLastRecordCannotBeReached) {
  build(3, 5);
  ASSERT_EQ(move(kFirst), 0);
  EXPECT_EQ(FRrowReachable(link_, 2, 0), 1);
  EXPECT_EQ(FRrowReachable(link_, 3, 0), 0);
  EXPECT_EQ(FRrowReachable(link_, 3, 1), 1) << "the empty row after the last record takes an insert";
  EXPECT_EQ(FRrowReachable(link_, 4, 1), 0);
  EXPECT_EQ(FRselectRow(row(0), 0), 0);
  // The failed selection marks the row as having no valid record. It must not block later
  // selections, which the move to row 2 checks.
  EXPECT_NE(FRselectRow(row(4), 0), 0);
  EXPECT_TRUE(FMobj(row(4))->selFlags & SEL_NOVALIDRECORD);
  ASSERT_EQ(FRselectRow(row(2), 0), 0);
  EXPECT_EQ(key(), 30);
  EXPECT_EQ(FRlastFilledCopy(&master_->obj), row(2));
}

// Each case starts from the keys 10 to 100 with rows 0 to 4 showing 10 to 50. Removing 30 and
// adding 55, for example, brings up 40 and 50 and lets 55 into the last row: 10, 20, 40, 50, 55.
TEST_F(RecordRows, ChangesOfAnotherProcessShowInTheRowsAfterTheWindowIsReadAgain) {
  struct Change {
    const char *what;
    std::vector<int> removed, added;
    std::vector<int> firstRows; // keys of rows 0..4 afterwards
  };
  const Change changes[] = {
      {"insert before the window's second row", {}, {15}, {10, 15, 20, 30, 40}},
      {"delete the first record", {10}, {}, {20, 30, 40, 50, 60}},
      {"delete inside and insert after the window", {30}, {55}, {10, 20, 40, 50, 55}},
  };
  for (const Change &c : changes) {
    SCOPED_TRACE(c.what);
    restart();
    build(10, 5);
    ASSERT_EQ(move(kFirst), 0);
    datatest::OtherSession other(db_); // its changes stand while it lives
    for (int k : c.removed) ASSERT_EQ(other.remove(k), 0);
    for (int k : c.added) ASSERT_EQ(other.add(k, "Neu" + std::to_string(k)), 0);
    // The order counts: the other session changes the table, the notice arrives, and the move then
    // reads the window again. Only after that are the rows compared.
    noticeArrives();
    ASSERT_EQ(move(kFirst), 0);
    for (int16_t r = 0; r < 5; ++r) {
      ASSERT_EQ(FRselectRow(row(r), 0), 0) << r;
      EXPECT_EQ(key(), c.firstRows[size_t(r)]) << r;
      EXPECT_EQ(FRrecordOfCurrentRow(&master_->obj), row(r));
    }
  }
}

// The lookup works from the master to a copy and back, and a row number out of range is clamped: 9
// gives row 4 and -1 gives row 0. An object outside every Record has no counterpart and gives
// null.
TEST_F(RecordRows, CounterpartsInOtherRows) {
  build(30, 5);
  FORMOBJ *boxIn3 = FMobj(Rs2Head(row(3))->firstChild);
  EXPECT_EQ(FRobjectInRow(field_, 3), boxIn3);
  EXPECT_EQ(FRobjectInRow(boxIn3, 0), field_);
  EXPECT_EQ(FRobjectInRow(field_, 9), FMobj(Rs2Head(row(4))->firstChild)) << "beyond the last: the last copy";
  EXPECT_EQ(FRobjectInRow(boxIn3, -1), field_) << "negative: the master";
  EXPECT_EQ(FRobjectInRow(region_, 1), nullptr) << "outside every Record";
  EXPECT_EQ(FRfindRecord(boxIn3), row(3));
  EXPECT_EQ(FRHASRECORDCONTAINER(boxIn3), 1);
  EXPECT_EQ(FRHASRECORDCONTAINER(region_), 0);
}

TEST_F(RecordRows, TheMasterStandsForTheCurrentRowInDesignAndBeforeTheFirstRecord) {
  build(30, 5);
  ASSERT_EQ(move(kFirst), 0);
  ASSERT_EQ(FRselectRow(row(3), 0), 0);
  EXPECT_EQ(FRrecordOfCurrentRow(row(1)), row(3));
  // The state is set by hand and cleared again before design mode is switched on, so each
  // condition is shown to select the master by itself.
  link_->state |= RS_BOF;
  EXPECT_EQ(FRrecordOfCurrentRow(row(1)), &master_->obj);
  link_->state &= uint16_t(~RS_BOF);
  doc_->docFlags |= DF_DESIGNMODE;
  EXPECT_EQ(FRrecordOfCurrentRow(row(1)), &master_->obj);
  doc_->docFlags &= uint16_t(~DF_DESIGNMODE);
  // Without a link there is no current row to find, yet FRactiveRecordCopy still answers with the
  // Record it was given.
  master_->link = nullptr;
  EXPECT_EQ(FRrecordOfCurrentRow(&master_->obj), nullptr) << "unbound";
  EXPECT_EQ(FRactiveRecordCopy(&master_->obj), &master_->obj);
}

TEST_F(RecordRows, ACopyOrAMasterThatGoesLeavesNoPointerToIt) {
  build(30, 4);
  // Held by address, so the checks below do not depend on looking up rows in a chain that has
  // since changed.
  FORMOBJ *second = row(2), *third = row(3);
  Rs2DestroyObject(row(1));
  std::vector<FORMRECORD *> m = members();
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(&m[1]->obj, second);
  EXPECT_EQ(&m[2]->obj, third);
  // The copies outlive their master. No copy takes over as head for the others: the chain falls
  // apart into single Records, each its own chainHead with no nextCopy.
  Rs2DestroyObject(master_);
  master_ = nullptr;
  for (FORMOBJ *c : {second, third}) {
    EXPECT_EQ(FRrecord(c)->chainHead, FRrecord(c)) << "each copy is a chain of its own";
    EXPECT_EQ(FRrecord(c)->nextCopy, nullptr);
  }
}

// With three records, row 2 has one and row 4 has none. Drawing row 2 needs the record with key
// 30, yet key 10 must be current again afterwards. RECF_PAINTBODY remains readable after the draw
// and tells whether the children were to be painted.
TEST_F(RecordRows, PaintingARowLeavesTheCurrentRecordAndSkipsRowsWithoutRecord) {
  build(3, 5);
  ASSERT_EQ(move(kFirst), 0);
  auto draw = Rs2Slot<FO_DRAW>(&RecordClass, FO_draw);
  for (int16_t r : {2, 4}) {
    SCOPED_TRACE(r);
    RS2RECT area;
    Rs2GetObjectFormRect(row(r), &area);
    draw(row(r), &area);
    EXPECT_EQ(key(), 10) << "the current record stays";
    EXPECT_EQ(bool(FRrecord(row(r))->recFlags & RECF_PAINTBODY), r < 3)
        << "children drawn only with a record";
  }
  EXPECT_EQ(Rs2Slot<FO_HITTEST>(&RecordClass, FO_hitTest)(row(2), nullptr), nullptr)
      << "copies are never hit";
}

// ---- sliding the contents, against a plain list of rows ---------------------------------------

// The mark of a row's contents: the left edge of its first child.
int32_t markOf(FORMOBJ *copy) {
  // A row without children gives -1, which cannot be mistaken for a mark, as those start at 1000.
  RS2OBJECT *c = copy->head.firstChild;
  return c ? c->left : -1;
}

// A positive n moves contents towards row 0, a negative one towards the last row. With 5 rows and
// n = 3, rows 0 and 1 take the contents of rows 3 and 4; with n = -2, rows 4, 3 and 2 take those
// of rows 2, 1 and 0.
TEST_F(RecordRows, SlidingTheCopiesMovesTheirContentsAsTheWindowScrolls) {
  for (int rows : {5, 20}) {
    SCOPED_TRACE(rows);
    build(30, rows);
    std::vector<int32_t> model;
    for (int16_t r = 0; r < rows; ++r) {
      RS2OBJECT *box = Rs2Head(row(r))->firstChild;
      box->left = 1000 + r; // marks each row's contents
      model.push_back(box->left);
    }
    // The shifts follow one another without a rebuild, so each starts from the order the last one
    // left. The largest, rows - 1 in either direction, keeps a single row in view.
    for (int n16 : {1, -1, 3, -2, rows - 1, 1 - rows}) {
      auto n = int16_t(n16);
      SCOPED_TRACE(n);
      FRscrollCopies(&master_->obj, n);
      // The sources are read from this copy, because model is overwritten while the loop runs.
      std::vector<int32_t> before = model;
      // The number of rows whose contents stay in view; only these have a fixed expected place.
      int k = rows - std::abs(n);
      for (int i = 0; i < k; ++i) {
        if (n > 0) model[size_t(i)] = before[size_t(i + n)];
        if (n < 0) model[size_t(rows - 1 - i)] = before[size_t(rows - 1 - i + n)];
      }
      std::vector<int32_t> shown;
      for (int16_t r = 0; r < rows; ++r) shown.push_back(markOf(row(r)));
      for (int i = 0; i < k; ++i) {
        size_t at = size_t(n > 0 ? i : rows - 1 - i);
        EXPECT_EQ(shown[at], model[at]) << "row " << at;
      }
      // The rows that came into view hold the rest: nothing is lost or doubled.
      std::vector<int32_t> a = shown, b = before;
      // Sorting removes the order, so the comparison shows that the same set of contents is still
      // there, whichever rows the displaced ones went to.
      std::sort(a.begin(), a.end());
      std::sort(b.begin(), b.end());
      EXPECT_EQ(a, b);
      // The order of the displaced contents is not prescribed, so the model takes over what is
      // shown as the starting point for the next shift.
      for (size_t i = 0; i < shown.size(); ++i) model[i] = shown[i];
      // Moved children must name the row that now holds them as container, or a walk upwards from
      // a child would end in the wrong Record.
      for (int16_t r = 0; r < rows; ++r)
        for (RS2OBJECT *c = Rs2Head(row(r))->firstChild; c; c = c->next)
          EXPECT_EQ(c->container, Rs2Head(row(r)));
    }
  }
}

// The look and the mark are set on the second row only, so finding them on the master proves they
// travelled with the contents. In return the master's field_ hangs from the second row, and its
// container pointer has to follow.
TEST_F(RecordRows, SwappingContentsCarriesTheLookAndTheNoRecordMark) {
  build(30, 2);
  FORMRECORD *a = master_, *b = FRrecord(row(1));
  b->fill = 0x00112233;
  b->pattern[4] = 7;
  b->obj.selFlags |= SEL_NOVALIDRECORD;
  FRswapCopyContents(&a->obj, &b->obj);
  EXPECT_EQ(a->fill, 0x00112233u);
  EXPECT_EQ(a->pattern[4], 7);
  EXPECT_TRUE(a->obj.selFlags & SEL_NOVALIDRECORD);
  EXPECT_EQ(FMobj(Rs2Head(b)->firstChild), field_);
  EXPECT_EQ(Rs2Head(field_)->container, Rs2Head(b));
}

} // namespace
