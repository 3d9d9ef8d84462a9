// The List's rows and selection: row origins for every item (beyond 2500
// too) and none outside them, scrolling a row into view, the row moves of
// the arrow and paging actions at both ends and in both forms, the first
// letter search with its wrap, the measures of an empty list, a selected
// row refused beyond the count, and the drop-down opened on the Field's
// value and closed again.
#include "fmactions.h"
#include "fmevents.h"
#include "listtest.h"

#include <string>
#include <vector>

namespace {

class ListSelection : public listtest::ListFixture {
 protected:
  // A List of count numbered items in the form, its content area v lines high.
  FORMLIST *list(uint16_t type, int count, int v = 5) {
    FORMFIELD *f = listField(type);
    FORMLIST *l = listOf(f);
    EXPECT_NE(l, nullptr);
    give(l, listtest::numbered(count));
    // Set after the items are given, because it is computed from the lineHeight the List has by
    // then. A drop-down keeps its own height, so v has no effect on it.
    if (type == FDT_LIST) l->obj.head.height = v * l->lineHeight;
    return l;
  }
  // Builds the packet by hand and passes it straight to the List's handler, so no event routing
  // takes part. The result is what the handler left in the packet.
  static uint32_t action(FORMLIST *l, uint16_t code) {
    EVENTPACKET p;
    Rs2InitActionPacket(&p, code, nullptr);
    p.eventId = JOVEV_ACTION;
    p.target = l;
    FMevent_List(l, &p);
    return p.result;
  }
  static uint32_t character(FORMLIST *l, char ch) {
    EVENTPACKET p;
    // The cast to uint8_t keeps a character above 127 from being sign-extended into a different
    // code.
    Rs2InitKeyPacket(&p, 0, uint8_t(ch), 0, 0);
    p.eventId = JOVEV_KEYCHAR;
    p.target = l;
    FMevent_List(l, &p);
    return p.result;
  }
  static void select(FORMLIST *l, uint16_t row) { LSselectRow(&l->obj, row, 0); }
};

TEST_F(ListSelection, EveryItemHasARowOriginOneLineApartAndNoOtherRowHasOne) {
  // 3000 lies beyond the 2500 records that a fill from a table accepts; items given directly have
  // no such limit here.
  for (int count : {1, 7, 2500, 3000}) {
    SCOPED_TRACE(count);
    FORMLIST *l = list(FDT_LIST, count);
    int32_t line[2] = {0, 0}, dev[2];
    int32_t twips[2] = {0, l->lineHeight};
    // LSrowOrigin answers in device units, so the line height is converted from twips before the
    // two are compared.
    Rs2FormToDevice(doc_, dev, twips, 1);
    line[1] = dev[1];
    int32_t a[2], b[2];
    ASSERT_EQ(LSrowOrigin(&l->obj, 1, a), 1);
    for (int row : {count / 2, count - 1, count}) {
      // Each row is compared with the one before it, so rows 0 and 1 are skipped. With one item
      // nothing is left to compare, and only the origin of row 1 is checked.
      if (row < 2) continue;
      ASSERT_EQ(LSrowOrigin(&l->obj, uint16_t(row - 1), a), 1);
      ASSERT_EQ(LSrowOrigin(&l->obj, uint16_t(row), b), 1);
      EXPECT_EQ(b[0], a[0]);
      // Two origins are each rounded to whole device units, so their distance may differ from the
      // converted line height by one.
      EXPECT_NEAR(b[1] - a[1], line[1], 1) << "row " << row;
    }
    // Row 0 and the row after the last are refused. The call must also zero the origin, not leave
    // that of the last valid row in a.
    for (int outside : {0, count + 1}) {
      EXPECT_EQ(LSrowOrigin(&l->obj, uint16_t(outside), a), 0);
      EXPECT_EQ(a[0], 0);
      EXPECT_EQ(a[1], 0);
    }
  }
}

// With five visible rows, a row below the view becomes the last visible one and a row above it the
// first. From first row 1, row 6 gives 6 - 5 + 1 = 2 and row 20 gives 16; from first row 10, row 9
// gives 9. Rows 10 to 14 are already in view there and move nothing, and row 0 is ignored.
TEST_F(ListSelection, ScrollingBringsARowIntoViewAndNoFurther) {
  struct Case {
    uint16_t firstVisible, row;
    int moved;
    uint16_t firstAfter;
  } cases[] = {
      {1, 3, 0, 1},    {1, 5, 0, 1},  {1, 6, 1, 2}, {1, 20, 1, 16},  {10, 9, 1, 9},
      {10, 14, 0, 10}, {10, 1, 1, 1}, {1, 0, 0, 1}, {16, 20, 0, 16},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.firstVisible << " -> " << c.row);
    FORMLIST *l = list(FDT_LIST, 20, 5);
    ASSERT_EQ(LSvisibleRows(&l->obj), 5);
    // The scroll offset is kept in twips, not rows: first visible row 10 means nine line heights.
    // The check below turns it back by dividing and adding 1.
    l->obj.head.rs2Values[1] = (c.firstVisible - 1) * l->lineHeight;
    EXPECT_EQ(LSscrollToRow(&l->obj, c.row, 0, 0), c.moved);
    EXPECT_EQ(l->obj.head.rs2Values[1] / l->lineHeight + 1, c.firstAfter);
  }
}

// A page is one row less than the five visible ones, so one row stays in view: 3 goes to 7 and 8
// back to 4. Moves past an end are cut off there: 8 + 4 gives 10 and 2 - 4 gives 1. With nothing
// selected, a move down starts at row 1. In the drop-down form Home and End leave the row alone.
TEST_F(ListSelection, RowMovesStopAtTheEndsAndPageByTheVisibleRows) {
  struct Case {
    uint16_t type;
    int count;
    uint16_t from, action, to;
  } cases[] = {
      {FDT_LIST, 10, 1, ACT_MOVE_UP, 1},
      {FDT_LIST, 10, 3, ACT_MOVE_UP, 2},
      {FDT_LIST, 10, 10, ACT_MOVE_DOWN, 10},
      {FDT_LIST, 10, 0, ACT_MOVE_DOWN, 1},
      {FDT_LIST, 10, 2, ACT_PAGEUP, 1},
      {FDT_LIST, 10, 8, ACT_PAGEUP, 4},
      {FDT_LIST, 10, 8, ACT_PAGEDOWN, 10},
      {FDT_LIST, 10, 3, ACT_PAGEDOWN, 7},
      {FDT_LIST, 10, 5, ACT_MOVE_HOME, 1},
      {FDT_LIST, 10, 5, ACT_MOVE_END, 10},
      {FDT_LIST, 1, 1, ACT_MOVE_DOWN, 1},
      {FDT_LIST, 1, 1, ACT_PAGEDOWN, 1},
      {FDT_LIST, 1, 0, ACT_MOVE_END, 1},
      {FDT_LIST, 2500, 2499, ACT_PAGEDOWN, 2500},
      {FDT_LIST, 3000, 2998, ACT_MOVE_DOWN, 2999},
      {FDT_LIST, 3000, 2990, ACT_MOVE_END, 3000},
      {FDT_DROPDOWN, 10, 2, ACT_PAGEDOWN, 6},
      {FDT_DROPDOWN, 10, 7, ACT_PAGEUP, 3},
      {FDT_DROPDOWN, 10, 4, ACT_MOVE_HOME, 4},
      {FDT_DROPDOWN, 10, 4, ACT_MOVE_END, 4},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << ", " << c.count << " items, " << c.from << " by "
                                    << c.action);
    // A new List for each case, so no scroll position or selection carries over.
    FORMLIST *l = list(c.type, c.count, 5);
    select(l, c.from);
    action(l, c.action);
    EXPECT_EQ(l->selected, c.to);
    // The current value is a copy of the selected item, so it has to be checked apart from the row
    // number.
    if (c.to) { EXPECT_STREQ(LScurrent(l).data.text, ("Item " + std::to_string(c.to)).c_str()); }
  }
}

// The search begins after the selected row: 'b' from row 2 finds "berta" in row 4, and 'B' from
// row 4 wraps round to "Bernd" in row 2. Without another match the row stays, as with 'x' from row
// 2.
TEST_F(ListSelection, AFirstLetterSearchesOnFromTheSelectionAndWrapsBeforeIt) {
  struct Case {
    uint16_t selected;
    char letter;
    uint16_t to;
  } cases[] = {
      {0, 'b', 2}, {2, 'b', 4}, {4, 'B', 2}, {3, 'a', 1}, {1, 'a', 1}, {2, 'x', 2}, {0, 'c', 3}, {3, 'c', 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.selected << " '" << c.letter << "'");
    FORMLIST *l = listOf(listField(FDT_LIST));
    give(l, listtest::texts({"Anna", "Bernd", "Claus", "berta"}));
    select(l, c.selected);
    EXPECT_EQ(character(l, c.letter), 0u) << "the key is consumed whether or not an item matched";
    EXPECT_EQ(l->selected, c.to);
  }
}

// Unlike the letter search, this one begins at the selected row itself: "BER" with row 3 selected
// gives 3, while from row 4 it wraps to 2. The whole text must fit the item's beginning, so
// "Bernhard" does not match "Bernd" and gives 0, which means no row.
TEST_F(ListSelection, FindingTextMatchesTheBeginningOfAnItemIgnoringCase) {
  FORMLIST *l = listOf(listField(FDT_LIST));
  give(l, listtest::texts({"Anna", "Bernd", "Berta", "Claus"}));
  struct Case {
    uint16_t selected;
    const char *text;
    uint16_t row;
  } cases[] = {{0, "ber", 2}, {3, "BER", 3}, {4, "ber", 2}, {0, "Bernhard", 0}, {0, "claus", 4}, {0, "x", 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    select(l, c.selected);
    EXPECT_EQ(LSfindText(&l->obj, c.text, 255), c.row);
  }
}

// The two ways to select differ in how they refuse: LSselectRow leaves everything as it is, and
// the property also returns an error. Row 0 is no refusal but the valid way to select nothing.
TEST_F(ListSelection, ASelectionBeyondTheItemsIsRefusedOrLeftAsItIs) {
  FORMLIST *l = listOf(listField(FDT_LIST));
  give(l, listtest::texts({"Anna", "Bernd"}));
  select(l, 2);
  LSselectRow(&l->obj, 3, 0);
  EXPECT_EQ(l->selected, 2);
  EXPECT_STREQ(LScurrent(l).data.text, "Bernd");
  uint16_t row = 3;
  EXPECT_EQ(set(l, LSP_PART_SELECTED, LSP_ITEMS, &row), FMERR_BADVALUE);
  EXPECT_EQ(l->selected, 2);
  select(l, 0);
  EXPECT_TRUE(LScurrent(l).flags & RS2VF_BLANK) << "row 0 blanks the current value";
  // Neither setting nor getting these ids may succeed on a List; both must answer that the
  // property is unknown.
  for (uint16_t id : {55, 56, 97, 127, 129, 130, 139, 141, 144, 181, 187}) {
    uint16_t v = 0;
    EXPECT_EQ(set(l, id, 0, &v), FMERR_BADPROPERTY) << id;
    EXPECT_EQ(get(l, id, 0, &v), FMERR_BADPROPERTY) << id;
  }
}

TEST_F(ListSelection, AnEmptyListIsOneLineHighAndAsWideAsItsFormSays) {
  for (uint16_t type : {FDT_LIST, FDT_DROPDOWN}) {
    SCOPED_TRACE(type);
    FORMLIST *l = listOf(listField(type));
    give(l, listtest::texts({}));
    EXPECT_GT(l->lineHeight, 0);
    EXPECT_EQ(l->contentHeight, l->lineHeight);
    EXPECT_EQ(l->contentWidth, type == FDT_LIST ? int32_t{LS_EMPTY_WIDTH} : 2 * l->charWidth);
    // The held state is set by hand, and the y of 10 would lie in a first line if there were one.
    // With no items the call must return 0 and select nothing.
    l->state |= LSS_HELD;
    EXPECT_EQ(LSselectAtY(&l->obj, 10, 1), 0);
    EXPECT_EQ(l->selected, 0);
  }
}

TEST_F(ListSelection, TheDropDownOpensOnTheFieldsValueAndClosesAgain) {
  FORMFIELD *f = listField(FDT_DROPDOWN);
  FORMLIST *l = listOf(f);
  give(l, listtest::numbered(12));
  // Gives the List its closed position in the Field first; the rectangle taken below is what
  // closing must bring back.
  LSplaceInField(&l->obj, &f->obj);
  EXPECT_EQ(l->obj.head.width, LS_ARROW_WIDTH) << "closed, the List is the button";
  RS2RECT before;
  Rs2GetObjectRect(l, &before);
  doc_->docFlags &= uint16_t(~DF_DESIGNMODE); // the field shows its own value
  LSopenDropDown(&l->obj);
  EXPECT_TRUE(LSisDroppedDown(&l->obj));
  // While it is open the List is the document's dataModeObject, and closing has to clear that
  // again.
  EXPECT_EQ(doc_->dataModeObject, l);
  EXPECT_EQ(l->selected, 1) << "a blank value selects row 1";
  EXPECT_EQ(l->obj.head.classLayoutFlags & LSL_SCROLLBITS, LSL_SCROLLBITS);
  EXPECT_EQ(l->obj.head.top, f->obj.head.height) << "the list hangs below the field";
  EXPECT_EQ(l->obj.head.left, LS_DROP_INDENT);
  EXPECT_EQ(l->obj.head.classLayoutFlags & (LSL_HBAR | LSL_CLOSEDBITS), 0);
  LSendDropDown(&l->obj);
  EXPECT_FALSE(LSisDroppedDown(&l->obj));
  EXPECT_EQ(doc_->dataModeObject, nullptr);
  RS2RECT after;
  Rs2GetObjectRect(l, &after);
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.right, before.right);
  // A value with which an item begins selects it, and the view shows the
  // row four below (or the last item); the search starts at the selected
  // row; a value with which no item begins selects nothing.
  struct Case {
    // The cases depend on their order. After "item 7" the search for "Item 1" starts at row 7,
    // passes 7 to 9 and stops at "Item 10", not at row 1. Four rows further would be 14, so the
    // last item, 12, is the one that must be in view. "Otto" selects nothing and shows rows from
    // the top, so row 5 is visible.
    const char *value;
    uint16_t row, lastVisible;
  } cases[] = {{"item 7", 7, 11}, {"Item 1", 10, 12}, {"Item 12", 12, 12}, {"Otto", 0, 5}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.value);
    Rs2SetTextValue(&f->value, c.value);
    LSopenDropDown(&l->obj);
    EXPECT_EQ(l->selected, c.row);
    uint16_t first = uint16_t(l->obj.head.rs2Values[1] / l->lineHeight + 1);
    // The two checks together say that lastVisible lies between the first and the last row in
    // view.
    EXPECT_GE(c.lastVisible, first);
    EXPECT_LE(c.lastVisible, first + LSvisibleRows(&l->obj) - 1);
    LSendDropDown(&l->obj);
  }
}

TEST_F(ListSelection, ResizingFromTheLeftKeepsTheRightEdgeAndWholeCharacters) {
  FORMLIST *l = listOf(listField(FDT_LIST));
  give(l, listtest::texts({"Anna"}));
  RS2RECT now;
  Rs2GetObjectRect(l, &now);
  auto drag = Rs2Slot<FO_DRAGRECT>(&ListClass, FO_dragRect);
  RS2RECT r = now;
  // delta is both input and output: it goes in as the movement asked for and must come back as the
  // one really made after rounding to whole characters.
  RS2POINT delta{-(l->charWidth * 3 + 1), 0}; // one twip more than whole characters
  uint16_t bits = drag(l, ZONE_LEFT, &delta, &r);
  EXPECT_EQ(r.right, now.right);
  EXPECT_EQ((r.right - r.left) % l->charWidth, 0) << "a content width of whole characters";
  // Bit 0x1 of the result reports that the left edge moved.
  EXPECT_TRUE(bits & 0x1);
  EXPECT_EQ(delta.x, r.left - now.left);
  // Checked only if the present width is already a whole number of characters. Otherwise rounding
  // would move the edge even for a single twip, and "unmoved" would be the wrong expectation.
  if (LSroundToMultiple(now.right - now.left, l->charWidth) == now.right - now.left) {
    r = now;
    delta = {-1, 0}; // rounds back to the old edge: reported unmoved
    EXPECT_EQ(drag(l, ZONE_LEFT, &delta, &r) & 0x1, 0);
  }
}

} // namespace

namespace {

class ListEvents : public listtest::ListFixture {
 protected:
  static uint32_t mouse(FORMLIST *l, uint16_t event, int32_t y) {
    EVENTPACKET p;
    Rs2InitMousePacket(&p, 10, y, 0);
    p.eventId = event;
    p.target = l;
    FMevent_List(l, &p);
    return p.result;
  }
  static void depart(FORMLIST *l, uint16_t moveCode) {
    EVENTPACKET p;
    Rs2InitMovePacket(&p, moveCode, nullptr);
    p.eventId = JOVEV_DEPART;
    p.target = l;
    FMevent_List(l, &p);
  }
};

// Both press and release are aimed three lines down, away from the selected row 1, so an event
// that got through would show in the selection. The release must be refused by itself, not merely
// ignored because no press went before it.
TEST_F(ListEvents, AReadOnlyFieldRefusesThePressAndKeepsItsSelection) {
  FORMFIELD *f = listField(FDT_LIST);
  FORMLIST *l = listOf(f);
  give(l, listtest::numbered(5));
  LSselectRow(&l->obj, 1, 0);
  f->fieldFlags |= FFF_READONLY;
  EXPECT_EQ(mouse(l, JOVEV_MOUSEDOWN, 3 * l->lineHeight + 10), FMERR_FIELDREADONLY);
  EXPECT_EQ(mouse(l, JOVEV_MOUSEUP, 3 * l->lineHeight + 10), FMERR_FIELDREADONLY);
  EXPECT_EQ(l->selected, 1);
  EXPECT_FALSE(l->obj.selFlags & LSR_EDITING);
}

TEST_F(ListEvents, ADepartureWritesAPendingSelectionUnlessItsMoveCodeIs5) {
  for (uint16_t code : {uint16_t{1}, uint16_t{5}}) {
    SCOPED_TRACE(code);
    FORMFIELD *f = listField(FDT_LIST);
    FORMLIST *l = listOf(f);
    give(l, listtest::texts({"Anna", "Bernd"}));
    doc_->docFlags &= uint16_t(~DF_DESIGNMODE);
    Rs2SetTextValue(&f->value, "Anna");
    LSselectRow(&l->obj, 2, 0);
    // Sets by hand the flag that marks a selection as not yet written to the Field. Departing
    // clears it for either move code; only whether the Field's value changes depends on the code.
    l->obj.selFlags |= LSR_EDITING;
    depart(l, code);
    EXPECT_FALSE(l->obj.selFlags & LSR_EDITING);
    EXPECT_STREQ(f->value.data.text, code == 5 ? "Anna" : "Bernd");
    // The document is shared by both turns, so design mode is put back before the next Field is
    // made.
    doc_->docFlags |= DF_DESIGNMODE;
  }
}

} // namespace

namespace {

class ListDrawing : public listtest::ListFixture {
 protected:
  void drawAll() {
    // At 15 twips a pixel, 6000 twips cover 400 pixels.
    RS2RECT all{0, 0, 6000, 6000};
    Rs2Slot<FO_DRAW>(doc_->head.cls, FO_draw)(doc_, &all);
  }
  // Pixels of the highlight colour in the rows (device) from y0 to y1.
  int highlighted(int x0, int x1, int y0, int y1) {
    // Counts single pixels; x1 and y1 are not included, so neighbouring strips can share a bound.
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += at(x, y) == GetSysColor(COLOR_HIGHLIGHT);
    return n;
  }
};

TEST_F(ListDrawing, AnOpenDropDownHangsBelowItsFieldWithTheSelectionHighlighted) {
  FORMFIELD *f = listField(FDT_DROPDOWN, {150, 150, 3030, 450}); // 10..202 x 10..30 pixels
  FORMLIST *l = listOf(f);
  give(l, listtest::numbered(12));
  LSplaceInField(&l->obj, &f->obj);
  doc_->docFlags &= uint16_t(~DF_DESIGNMODE);
  drawAll();
  EXPECT_EQ(highlighted(0, 220, 30, 150), 0) << "closed, nothing hangs below the field";
  LSopenDropDown(&l->obj);
  LSselectRow(&l->obj, 3, 0);
  drawAll();
  // The Field ends at pixel 30; one pixel further the rows begin, and two lines lie above row 3.
  // With a lineHeight of 240 twips, line is 16 and top is 63.
  int line = l->lineHeight / 15, top = 30 + 1 + 2 * line; // row 3 below the field
  // The strip leaves out two pixels at the row's top and bottom, so rounding cannot bring in a
  // neighbouring row. The item's text covers part of the highlight, so a minimum is asked for and
  // not the full area.
  EXPECT_GT(highlighted(20, 200, top + 2, top + line - 2), 100);
  EXPECT_EQ(highlighted(20, 200, 31, 31 + line - 2), 0) << "row 1 is not selected";
  LSendDropDown(&l->obj);
}

} // namespace
