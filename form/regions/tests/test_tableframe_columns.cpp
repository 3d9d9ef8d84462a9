// The TableFrame's columns against its column boundary array: the
// geometry answers, insert, delete, move and resize, with the objects of
// each column following it.
#include "tftest.h"

#include <vector>

namespace {

using tftest::FrameFixture;

class Columns : public FrameFixture {};

TEST_F(Columns, GeometryOfTheBoundaryArray) {
  // Columns of 1000, 500 and 800 twips: bounds 1210, 1815, 2720.
  FORMTABLE *t = frame({1000, 500, 800});
  ASSERT_EQ(bounds(t), (std::vector<int32_t>{1210, 1815, 2720}));
  struct Case {
    int32_t x;
    int column;
    int32_t left, right;
  } cases[] = {
      {0, 1, 105, 1105},      // left of column 1
      {1105, 1, 105, 1105},   // column 1's right edge
      {1150, 1, 105, 1105},   // the gap after column 1 belongs to it
      {1210, 2, 1210, 1710},  // the left edge of column 2
      {1750, 2, 1210, 1710},  // the gap between columns 2 and 3
      {1815, 3, 1815, 2615},  // the left edge of column 3
      {99999, 3, 1815, 2615}, // beyond the last boundary
  };
  for (const Case &c : cases) {
    RS2RECT r{0, 0, 0, 0};
    EXPECT_EQ(TFcolumnAtX(&t->obj, c.x, &r), c.column) << c.x;
    EXPECT_EQ(r.left, c.left) << c.x;
    EXPECT_EQ(r.right, c.right) << c.x;
  }
  struct Span {
    int32_t left, right;
    int column;
  } spans[] = {
      {200, 900, 1},   // inside column 1
      {1000, 1600, 2}, // more of it in column 2
      {300, 1300, 1},  // more of it in column 1
      {1750, 2500, 3}, // from the gap into column 3
  };
  for (const Span &s : spans) {
    RS2RECT in{s.left, 0, s.right, 10}, out{0, 0, 0, 0};
    EXPECT_EQ(TFcolumnsInRect(&t->obj, &out, &in), s.column) << s.left << "-" << s.right;
  }
  EXPECT_EQ(TFcolumnRect(&t->obj, 0, nullptr), 1) << "0 is taken as 1";
  EXPECT_EQ(TFcolumnRect(&t->obj, 9, nullptr), 3) << "clamped to the count";
  EXPECT_EQ(TFcolumnOfObject(&t->obj, record_->obj.head.firstChild->next), 2);
}

TEST_F(Columns, InsertAtBothEndsAndInside) {
  struct Case {
    uint16_t p;
    std::vector<int32_t> bounds;
    std::string fields;
  } cases[] = {
      // At position 0: the new first column starts at 105, its boundary is width + 210,
      // every object moves right by width + 105.
      {0, {1650, 2755, 3360}, "F1@1650+1000 F2@2755+500 @105+1440"},
      // Before column 2: column 1 keeps its boundary.
      {1, {1210, 2755, 3360}, "F1@105+1000 F2@2755+500 @1210+1440"},
      // At the end.
      {2, {1210, 1815, 3360}, "F1@105+1000 F2@1210+500 @1815+1440"},
  };
  for (const Case &c : cases) {
    FORMTABLE *t = frame({1000, 500});
    ASSERT_EQ(TFinsertOrDeleteColumn(&t->obj, c.p, TF_INSERTWIDTH), 0) << c.p;
    EXPECT_EQ(t->columnCount, 3) << c.p;
    EXPECT_EQ(bounds(t), c.bounds) << c.p;
    EXPECT_EQ(fields(), c.fields) << c.p;
    ASSERT_NE(t->selection, nullptr);
    EXPECT_EQ(t->selection[c.p], 0) << "the new column is not selected";
    Rs2RemoveChild(doc_, t);
    Rs2DestroyObject(t);
  }
}

TEST_F(Columns, DeleteLastInsideAndTheOnlyColumn) {
  FORMTABLE *t = frame({1000, 500, 800});
  ASSERT_EQ(TFinsertOrDeleteColumn(&t->obj, 3, 0), 0);
  EXPECT_EQ(bounds(t), (std::vector<int32_t>{1210, 1815}));
  EXPECT_EQ(fields(), "F1@105+1000 F2@1210+500");
  ASSERT_EQ(TFinsertOrDeleteColumn(&t->obj, 1, 0), 0);
  EXPECT_EQ(bounds(t), (std::vector<int32_t>{710}));
  EXPECT_EQ(fields(), "F2@105+500");
  EXPECT_EQ(headings(), "H2@105");
  EXPECT_EQ(TFinsertOrDeleteColumn(&t->obj, 1, 0), FMERR_NOACCESS) << "a frame keeps one column";
  EXPECT_EQ(TFinsertOrDeleteColumn(&t->obj, 2, 0), FMERR_BADVALUE);
  EXPECT_EQ(TFinsertOrDeleteColumn(&t->obj, 3, 100), FMERR_BADVALUE) << "beyond the end";
  EXPECT_EQ(t->columnCount, 1);
}

TEST_F(Columns, MoveKeepsWidthsAndCarriesObjects) {
  struct Case {
    uint16_t from, to;
    std::vector<int32_t> bounds;
    std::string fields;
  } cases[] = {
      {2, 2, {1210, 1815, 2720}, "F1@105+1000 F2@1210+500 F3@1815+800"}, // over itself
      {1, 3, {710, 1615, 2720}, "F1@1615+1000 F2@105+500 F3@710+800"},
      {3, 1, {1010, 2115, 2720}, "F1@1010+1000 F2@2115+500 F3@105+800"},
      {2, 1, {710, 1815, 2720}, "F1@710+1000 F2@105+500 F3@1815+800"},
  };
  for (const Case &c : cases) {
    FORMTABLE *t = frame({1000, 500, 800});
    TFselectColumn(&t->obj, c.from, 1);
    ASSERT_EQ(TFmoveColumn(&t->obj, c.from, c.to), 0);
    EXPECT_EQ(bounds(t), c.bounds) << c.from << "->" << c.to;
    EXPECT_EQ(fields(), c.fields) << c.from << "->" << c.to;
    EXPECT_EQ(TFcurrentColumn(&t->obj), c.to - 1) << "the selection moves with the column";
    Rs2RemoveChild(doc_, t);
    Rs2DestroyObject(t);
  }
}

TEST_F(Columns, ResizeTheTrackedColumn) {
  struct Case {
    uint16_t column;
    int32_t delta;
    std::vector<int32_t> bounds;
    std::string fields;
  } cases[] = {
      {1, 200, {1410, 2015}, "F1@105+1200 F2@1410+500"},
      {1, -400, {810, 1415}, "F1@105+600 F2@810+500"},
      {2, 300, {1210, 2115}, "F1@105+1000 F2@1210+800"},
      {2, 0, {1210, 1815}, "F1@105+1000 F2@1210+500"},
  };
  for (const Case &c : cases) {
    FORMTABLE *t = frame({1000, 500});
    t->trackColumn = c.column;
    ASSERT_EQ(TFresizeColumn(&t->obj, c.delta), 0);
    EXPECT_EQ(bounds(t), c.bounds) << c.column << " by " << c.delta;
    EXPECT_EQ(fields(), c.fields) << c.column << " by " << c.delta;
    Rs2RemoveChild(doc_, t);
    Rs2DestroyObject(t);
  }
}

TEST_F(Columns, FitToColumnsFollowsTheLastBoundary) {
  FORMTABLE *t = frame({1000, 500});
  t->obj.foFlags |= TFB_FITCOLUMNS;
  TFfitToColumns(&t->obj, 0);
  int32_t l = 0, r = 0;
  RS2RECT in{0, 0, 0, 0};
  if (auto inner = Rs2Slot<FO_GETINNERRECT>(t->obj.head.cls, FO_getInnerRect)) inner(t, &in);
  l = in.left, r = -in.right;
  EXPECT_EQ(t->obj.head.width, 1815 + l + r);
  EXPECT_EQ(record_->obj.head.width, 1814);
  EXPECT_EQ(header_->head.width, 1814);
}

} // namespace

namespace {

// Rotating columns moves the focus on until it stands in another column;
// when it never does, the walk still ends (bounded by the column count)
// and the column becomes the last.
TEST_F(Columns, RotatingColumnsEndsAndMovesTheColumnLast) {
  FORMTABLE *t = frame({1000, 500, 800});
  doc_->activeObject = record_->obj.head.firstChild; // F1, in column 1
  EVENTPACKET p{};
  Rs2InitActionPacket(&p, 2829, nullptr);
  p.eventId = JOVEV_ACTION;
  p.target = t;
  FMevent_TableFrame(t, &p);
  EXPECT_EQ(fields(), "F1@1615+1000 F2@105+500 F3@710+800");
  // In the last column the action is passed up and nothing moves.
  EVENTPACKET q{};
  Rs2InitActionPacket(&q, 2829, nullptr);
  q.eventId = JOVEV_ACTION;
  q.target = t;
  FMevent_TableFrame(t, &q);
  EXPECT_EQ(fields(), "F1@1615+1000 F2@105+500 F3@710+800");
  doc_->activeObject = nullptr;
}

} // namespace
