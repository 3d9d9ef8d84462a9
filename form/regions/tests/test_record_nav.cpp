// Record navigation on a running form over 30 customers in a window of 5
// rows: the built-in actions that reach a record container, as a table of
// actions by positions (first, inside and last row of the window, the
// first and the last record), each from its position, with the row, the
// record and the column the focus ends in. Record moves keep the focus in
// its column; Tab and Shift+Tab go on into the neighbouring row and, at
// the window's edge, move the record; the ends of the table are reported
// (ENGERR_BOF, ENGERR_EOF) and leave the focus where it was, except that
// the empty row after the last record may be entered.
#include "recordtest.h"

namespace {

using recordtest::RecordRows;

constexpr uint16_t kFirst = uint16_t(MV_FIRST) | uint16_t(MV_USUAL);
constexpr uint16_t kLast = uint16_t(MV_LAST) | uint16_t(MV_USUAL);

struct Position {
  const char *name;
  bool atEnd;  // the window at the table's last record
  int16_t row; // the row the focus starts in
  int column;  // 0 Kundennr, 1 Name
};
const Position kFirstRow{"first record, first row", false, 0, 1};
const Position kInside{"inside the window", false, 2, 1};
const Position kLastRow{"last row of the window", false, 4, 1};
const Position kLastRecord{"last record", true, 4, 1};
const Position kFirstRowFirstField{"first row, first field", false, 0, 0};
const Position kInsideFirstField{"inside, first field", false, 2, 0};

struct Case {
  Position from;
  uint16_t action;
  uint16_t reported; // the status the action reports, 0 none
  int32_t key;       // the record the link stands on, -1 the empty row after the last
  int16_t row;       // the row of the focus afterwards
  int column;        // its column
};

class Navigation : public RecordRows {
 protected:
  void SetUp() override {
    RecordRows::SetUp();
    withFields_ = true;
    build(30, 5);
    actAsRecordContainer();
  }
  // The focus into the position's row and column, the window at its end of the table.
  void start(const Position &p) {
    JOVMOVETO(doc_, nullptr, JOVMR_ORDINARY); // the focus leaves every object
    ASSERT_EQ(move(p.atEnd ? kLast : kFirst), 0);
    ASSERT_EQ(JOVMOVETO(doc_, FRobjectInRow(fields_[p.column], p.row), JOVMR_ORDINARY), 0);
  }
  // The row and column of the object that holds the focus.
  std::pair<int16_t, int> focus() {
    auto *active = FMobj(doc_->activeObject);
    FORMOBJ *rec = FRfindRecord(active);
    if (!rec) return {-9, -9};
    int16_t r = FRrecord(rec)->row;
    for (int c = 0; c < 2; ++c)
      if (FRobjectInRow(fields_[c], r) == active) return {r, c};
    return {r, -1};
  }
};

TEST_F(Navigation, ActionsByPositionKeepTheFocusColumn) {
  const Case cases[] = {
      {kFirstRow, ACT_NEXT_RECORD, 0, 20, 1, 1},
      {kFirstRow, ACT_PREV_RECORD, ENGERR_BOF, 10, 0, 1},
      {kFirstRow, ACT_NEXT_SET, 0, 60, 0, 1},
      {kFirstRow, ACT_PREV_SET, ENGERR_BOF, 10, 0, 1},
      {kFirstRow, ACT_FIRST_RECORD, 0, 10, 0, 1},
      {kFirstRow, ACT_LAST_RECORD, 0, 300, 4, 1},
      {kFirstRow, ACT_NEXT_FIELD, 0, 20, 1, 0},
      {kFirstRow, ACT_PREV_FIELD, 0, 10, 0, 0},
      {kFirstRow, ACT_MOVE_TOP, 0, 10, 0, 0},
      {kFirstRow, ACT_MOVE_BOTTOM, 0, 300, 4, 1},
      {kInside, ACT_NEXT_RECORD, 0, 40, 3, 1},
      {kInside, ACT_PREV_RECORD, 0, 20, 1, 1},
      {kInside, ACT_NEXT_SET, 0, 80, 2, 1},
      {kInside, ACT_PREV_SET, ENGERR_BOF, 10, 0, 1},
      {kInside, ACT_FIRST_RECORD, 0, 10, 0, 1},
      {kInside, ACT_LAST_RECORD, 0, 300, 4, 1},
      {kInside, ACT_NEXT_FIELD, 0, 40, 3, 0},
      {kInside, ACT_PREV_FIELD, 0, 30, 2, 0},
      {kInside, ACT_MOVE_TOP, 0, 10, 0, 0},
      {kInside, ACT_MOVE_BOTTOM, 0, 300, 4, 1},
      {kLastRow, ACT_NEXT_RECORD, 0, 60, 4, 1},
      {kLastRow, ACT_PREV_RECORD, 0, 40, 3, 1},
      {kLastRow, ACT_NEXT_SET, 0, 100, 4, 1},
      {kLastRow, ACT_PREV_SET, ENGERR_BOF, 10, 0, 1},
      {kLastRow, ACT_FIRST_RECORD, 0, 10, 0, 1},
      {kLastRow, ACT_LAST_RECORD, 0, 300, 4, 1},
      {kLastRow, ACT_NEXT_FIELD, 0, 60, 4, 0},
      {kLastRow, ACT_PREV_FIELD, 0, 50, 4, 0},
      {kLastRow, ACT_MOVE_TOP, 0, 10, 0, 0},
      {kLastRow, ACT_MOVE_BOTTOM, 0, 300, 4, 1},
      {kLastRecord, ACT_NEXT_RECORD, ENGERR_EOF, -1, 4, 1},
      {kLastRecord, ACT_PREV_RECORD, 0, 290, 3, 1},
      {kLastRecord, ACT_NEXT_SET, ENGERR_EOF, 300, 4, 1},
      {kLastRecord, ACT_PREV_SET, 0, 250, 4, 1},
      {kLastRecord, ACT_FIRST_RECORD, 0, 10, 0, 1},
      {kLastRecord, ACT_LAST_RECORD, 0, 300, 4, 1},
      {kLastRecord, ACT_NEXT_FIELD, 0, -1, 4, 0},
      {kLastRecord, ACT_PREV_FIELD, 0, 300, 4, 0},
      {kLastRecord, ACT_MOVE_TOP, 0, 10, 0, 0},
      {kLastRecord, ACT_MOVE_BOTTOM, 0, 300, 4, 1},
      {kFirstRowFirstField, ACT_NEXT_RECORD, 0, 20, 1, 0},
      {kFirstRowFirstField, ACT_LAST_RECORD, 0, 300, 4, 0},
      {kFirstRowFirstField, ACT_NEXT_FIELD, 0, 10, 0, 1},
      {kFirstRowFirstField, ACT_PREV_FIELD, ENGERR_BOF, 10, 0, 0},
      {kInsideFirstField, ACT_NEXT_RECORD, 0, 40, 3, 0},
      {kInsideFirstField, ACT_LAST_RECORD, 0, 300, 4, 0},
      {kInsideFirstField, ACT_NEXT_FIELD, 0, 30, 2, 1},
      {kInsideFirstField, ACT_PREV_FIELD, 0, 20, 1, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.from.name << ", action " << c.action);
    start(c.from);
    EVENTPACKET p;
    Rs2InitActionPacket(&p, c.action, nullptr);
    FORMOBJ *record = FRfindRecord(FMobj(doc_->activeObject));
    EXPECT_EQ(FRrecordAction(record, &p), 1);
    EXPECT_EQ(p.result, c.reported);
    EXPECT_EQ(key(), c.key);
    EXPECT_EQ(focus(), std::make_pair(c.row, c.column));
  }
}

TEST_F(Navigation, ActionsOutsideTheRecordServicesAreLeftToTheContainer) {
  start(kInside);
  EVENTPACKET p;
  Rs2InitActionPacket(&p, ACT_SCROLL_LINEDOWN, nullptr);
  FORMOBJ *record = FRfindRecord(FMobj(doc_->activeObject));
  MultirecordClass.slots[FO_moveFocus] = savedMoveFocus_;
  EXPECT_EQ(FRrecordAction(record, &p), 1) << "a Multirecord scrolls by a row of copies";
  EXPECT_EQ(key(), 40);
  Rs2InitActionPacket(&p, ACT_PRINT, nullptr);
  EXPECT_EQ(FRrecordAction(record, &p), 0);
  master_->link = nullptr;
  Rs2InitActionPacket(&p, ACT_NEXT_RECORD, nullptr);
  EXPECT_EQ(FRrecordAction(&master_->obj, &p), 0) << "an unbound Record handles nothing";
}

} // namespace
