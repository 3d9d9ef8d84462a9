// The Multirecord in a running form on KUNDEN: focus moves at the edges of
// the grid (left and right refused, up and down become record moves), the
// column and row properties that move the focus, the record-state setters
// that respect the table's rights, the scroll thumb over a native table,
// and rebuilding the copies without losing the focus.
#include "../fmrecord.h"
#include "dmtest.h"
#include "fmregion.h"
#include "formfield.h"

#include <gtest/gtest.h>

namespace {

constexpr uint16_t kFirst = uint16_t(MV_FIRST) | uint16_t(MV_USUAL);

// After build, copy i shows the customer with key 10 * (i + 1), so copy 0 stands on 10 and copy 5
// on 60. The tests rely on this to check the focus and the record together.
class RunningRegion : public dmtest::RunningForm {
 protected:
  // n customers K10, K20, ...; a region of across x down copies over them, its master
  // holding two Fields (Kundennr, Name); the window on the first record.
  void build(int customers, int16_t across, int16_t down, bool rowOrder) {
    addCustomers(datatest::customers(customers));
    link_ = open();
    ASSERT_NE(link_, nullptr);
    doc_->runFlags |= RF_CODEATTACHED | RF_LANGEVENTS;
    m_ = MRregion(add(doc_, &MultirecordClass, 0, 0, 12000, 8000));
    m_->across = across, m_->down = down, m_->gapX = m_->gapY = 100;
    m_->layoutFlags = rowOrder ? MRL_ROWORDER : 0;
    // This first pass, without copies, provides the master, which then gets its rectangle, link
    // and Fields. The copies come from the second pass; made any earlier, they would lack the
    // Fields.
    ASSERT_EQ(MRlayoutCopies(&m_->obj, 0), 0);
    // The master is 3000 by 400 with gaps of 100. Three across need 9200 and five down need 2400,
    // so the grids used here fit the region of 12000 by 8000.
    RS2RECT r{100, 100, 3100, 500};
    Rs2SetObjectRect(m_->master, &r);
    m_->master->link = link_;
    link_->boundRegion = m_;
    fields_[0] = field(1, 100);
    fields_[1] = field(2, 1300);
    ASSERT_EQ(MRlayoutCopies(&m_->obj, 1), 0);
    ASSERT_EQ(link_->rowCount, across * down);
    ASSERT_EQ(FMdocumentMoveRecord(doc_, m_->master, link_, MV_REGIONROW, 0, kFirst), 0);
  }
  // The Field belongs to the master. Tests reach its counterpart in another copy through
  // FRobjectInRow.
  FORMOBJ *field(uint16_t n, int32_t x) {
    auto *f = FFfield(add(m_->master, &FieldClass, x, 50, 1100, 300));
    f->binding.kind = FR_FIELD;
    f->binding.link = link_;
    f->binding.field = n;
    return &f->obj;
  }
  // Gives -1 when the link has no valid record or stands before the first or after the last one.
  int32_t key() const {
    if (!(link_->state & RS_VALID) || (link_->state & (RS_BOF | RS_EOF))) return -1;
    return number(link_, 1);
  }
  // The copy index of the Record that holds the focus, -1 when none.
  int16_t focusCopy() const {
    FORMOBJ *rec = doc_->activeObject ? FRfindRecord(FMobj(doc_->activeObject)) : nullptr;
    return rec ? FRrecord(rec)->row : int16_t(-1);
  }
  void focusInto(int16_t copy, int column = 0) {
    FORMOBJ *in = FRobjectInRow(fields_[column], copy);
    ASSERT_NE(in, nullptr);
    ASSERT_EQ(JOVMOVETO(doc_, in, JOVMR_ORDINARY), 0);
    ASSERT_EQ(focusCopy(), copy);
  }
  // Calls the region's own slot with the Record of copy `from`, not with the Field that has the
  // focus.
  uint16_t moveFocus(int16_t from, uint16_t action) {
    return Rs2Slot<FO_MOVEFOCUS>(&MultirecordClass, FO_moveFocus)(m_, FRcopyWithRow(&m_->master->obj, from),
                                                                  action);
  }
  uint16_t setProp(uint16_t id, uint16_t value) {
    return Rs2Slot<RS2_SETPROP>(&MultirecordClass, FO_setProperty)(m_, id, 0, &value);
  }
  uint16_t getProp(uint16_t id) {
    // Starts at a value no test expects, so a getter that returns 0 without writing anything is
    // noticed.
    uint16_t w = 0xFFFF;
    EXPECT_EQ(Rs2Slot<RS2_GETPROP>(&MultirecordClass, FO_getProperty)(m_, id, 0, &w), 0) << id;
    return w;
  }

  TABLELINK *link_ = nullptr;
  FORMMULTIREC *m_ = nullptr;
  FORMOBJ *fields_[2] = {nullptr, nullptr};
};

// In row order with three across, copy 4 is the middle of the second row: up leads to copy 1,
// while down moves on by one record, to copy 5 and key 60, not by a whole row. In column order
// with two down, copy 1 ends the first column: right leads to copy 3, and down to the next record
// in copy 2.
TEST_F(RunningRegion, MovesAtTheEdgesOfTheGrid) {
  struct Case {
    const char *what;
    int16_t across, down;
    bool rowOrder;
    int16_t from;
    uint16_t action, result;
    int16_t focus;
    int32_t key;
  } cases[] = {
      {"right at the end of a row", 3, 2, true, 2, ACT_MOVE_RIGHT, FMERR_NOMOVE, 2, 30},
      {"left at the start of a row", 3, 2, true, 3, ACT_MOVE_LEFT, FMERR_NOMOVE, 3, 40},
      {"right inside a row", 3, 2, true, 0, ACT_MOVE_RIGHT, 0, 1, 20},
      {"up into the row above", 3, 2, true, 4, ACT_MOVE_UP, 0, 1, 20},
      {"down from the bottom row: the next record", 3, 2, true, 4, ACT_MOVE_DOWN, 0, 5, 60},
      {"down at the bottom of a column: the next record", 2, 2, false, 1, ACT_MOVE_DOWN, 0, 2, 30},
      {"right into the next column", 2, 2, false, 1, ACT_MOVE_RIGHT, 0, 3, 40},
      {"left at the first column", 2, 2, false, 1, ACT_MOVE_LEFT, FMERR_NOMOVE, 1, 20},
      {"down inside a column", 2, 2, false, 0, ACT_MOVE_DOWN, 0, 1, 20},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    build(10, c.across, c.down, c.rowOrder);
    focusInto(c.from);
    EXPECT_EQ(moveFocus(c.from, c.action), c.result);
    EXPECT_EQ(focusCopy(), c.focus);
    EXPECT_EQ(key(), c.key);
    // Each case builds its own table and region, so the fixture is taken down and set up by hand.
    // The last SetUp is matched by the TearDown that the test framework runs.
    TearDown();
    SetUp();
  }
}

// Both properties count from 1. In this grid the copy is (row - 1) * 3 + (column - 1): row 2 in
// column 1 is copy 3, column 3 of that row is copy 5, and row 1 above it is copy 2. Refused values
// must leave the focus where it was.
TEST_F(RunningRegion, ColumnAndRowPropertiesMoveTheFocus) {
  build(10, 3, 2, true);
  focusInto(0, 1);
  EXPECT_EQ(getProp(MRP_COLUMN), 1);
  EXPECT_EQ(getProp(MRP_ROW), 1);
  EXPECT_EQ(setProp(MRP_ROW, 2), 0);
  EXPECT_EQ(focusCopy(), 3);
  EXPECT_EQ(doc_->activeObject, FRobjectInRow(fields_[1], 3)) << "the focus keeps its field";
  EXPECT_EQ(setProp(MRP_COLUMN, 3), 0);
  EXPECT_EQ(focusCopy(), 5);
  EXPECT_EQ(getProp(MRP_COLUMN), 3);
  EXPECT_EQ(getProp(MRP_ROW), 2);
  EXPECT_EQ(setProp(MRP_ROW, 1), 0) << "a row above the focus";
  EXPECT_EQ(focusCopy(), 2);
  EXPECT_EQ(setProp(MRP_ROW, 0), FMERR_BADVALUE);
  EXPECT_EQ(setProp(MRP_ROW, 3), FMERR_BADVALUE) << "beyond the copies";
  EXPECT_EQ(setProp(MRP_COLUMN, 4), FMERR_BADVALUE);
  EXPECT_EQ(focusCopy(), 2);
}

TEST_F(RunningRegion, RecordStateSettersRespectTheTablesRights) {
  build(3, 2, 2, true);
  uint16_t flags2 = link_->flags2;
  // Two things are told apart: the mode the table was opened in, and the link's own TL_READONLY.
  // While the table is open for reading only, the setters are refused and the link's flags must
  // stay as they are.
  link_->props.openMode = ENG_OPEN_READONLY;
  link_->linkFlags |= TL_READONLY;
  EXPECT_EQ(setProp(MRP_READONLY, 0), FMERR_NOACCESS) << "a read-only table stays read-only";
  EXPECT_TRUE(link_->linkFlags & TL_READONLY);
  EXPECT_EQ(setProp(MRP_EDITABLE, 1), FMERR_NOACCESS);
  EXPECT_EQ(setProp(MRP_CHANGED, 1), FMERR_NOACCESS);
  EXPECT_FALSE(link_->state & RS_CHANGED);
  // With the table open for writing, the link's read-only flag can be cleared and set freely.
  link_->props.openMode = ENG_OPEN_READWRITE;
  link_->flags2 = flags2;
  EXPECT_EQ(setProp(MRP_READONLY, 0), 0);
  EXPECT_FALSE(link_->linkFlags & TL_READONLY);
  EXPECT_EQ(setProp(MRP_READONLY, 1), 0);
  EXPECT_TRUE(link_->linkFlags & TL_READONLY);
}

TEST_F(RunningRegion, ScrollThumbOverANativeTable) {
  build(100, 2, 5, true);                      // a window of 10 rows
  MRSCROLLBAR bar{0, 0, 216, 8, 0, 0, 300, 0}; // a track of 200 pixels
  // From record 1, a relative move by 49 brings the position to 50, which the next check confirms
  // before the thumb is measured.
  ASSERT_EQ(FMdocumentMoveRecord(doc_, m_->master, link_, 0, 49, uint16_t(MV_RELATIVE) | uint16_t(MV_USUAL)),
            0);
  ASSERT_EQ(FMSEQNO(link_) - link_->currentRow + link_->regionRow, 50);
  MRscrollMetrics(&m_->obj, &bar);
  // The track is 216 less 8 at each end, so 200. Ten visible rows of 100 records give a thumb of
  // 200 * 10 / 100 = 20, which leaves 180 for it to travel.
  EXPECT_EQ(bar.thumbSize, 20);
  EXPECT_EQ(bar.thumbPos, 90) << "180 x 50 / 100";
  // One master height, 400, for each of the 100 records.
  EXPECT_EQ(bar.totalExtent, 100 * 400);
}

TEST_F(RunningRegion, FewerRecordsThanRowsLeaveTheScrollBarAlone) {
  build(5, 2, 5, true);
  // The 33, 44 and 55 are marks: with 5 records in a window of 10 rows the call must leave all
  // three untouched.
  MRSCROLLBAR bar{0, 0, 216, 8, 33, 44, 300, 55};
  MRscrollMetrics(&m_->obj, &bar);
  EXPECT_EQ(bar.thumbSize, 33);
  EXPECT_EQ(bar.thumbPos, 44);
  EXPECT_EQ(bar.totalExtent, 55);
}

// Copies made while the focus stands in the master (as the first paint in
// data mode makes them) take no focus marks with them: a move reaches them.
TEST_F(RunningRegion, CopiesMadeWhileTheMasterHoldsTheFocusTakeTheFocus) {
  build(10, 3, 2, true);
  focusInto(0, 0);
  MRdeleteCopies(&m_->obj);
  ASSERT_EQ(MRlayoutCopies(&m_->obj, 1), 0);
  // The move goes through the document's action and not straight to the region's slot. Down from
  // copy 0 with three across is copy 3, with key 40.
  EXPECT_EQ(FDMDOACTION(doc_, doc_->activeObject, ACT_MOVE_DOWN), 0);
  EXPECT_EQ(focusCopy(), 3);
  EXPECT_EQ(key(), 40);
}

TEST_F(RunningRegion, ChangingTheGridKeepsTheFocusInItsField) {
  build(10, 3, 2, true);
  focusInto(0, 1);
  // Setting the property rebuilds the copies at once: 2 across by 2 down gives the 4 rows checked
  // next.
  EXPECT_EQ(setProp(MRP_ACROSS, 2), 0);
  EXPECT_EQ(link_->rowCount, 4) << "the copies were rebuilt";
  EXPECT_EQ(focusCopy(), 0);
  EXPECT_EQ(doc_->activeObject, FRobjectInRow(fields_[1], 0));
  // Copy 0 comes first in either fill order, so the focus has to stay in the same Field of the
  // same copy.
  EXPECT_EQ(setProp(MRP_ROWORDER, 0), 0);
  EXPECT_EQ(doc_->activeObject, FRobjectInRow(fields_[1], 0));
}

} // namespace
