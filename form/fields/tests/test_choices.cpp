// Lists of choices filled from a table column: every record's value as
// text in the format given, the limit of 2500 entries (a table of more
// records gives an empty list and the error, told to the user; a count
// grown stale fills its room and tells the user), an unknown record count,
// an empty table, a link without a cursor; the link itself does not move.
#include "datatest.h"
#include "ffvalue.h"

#include <algorithm>

namespace {

class ChoicesFixture : public datatest::DataFixture {
 protected:
  static std::vector<std::string> texts(const VALUELIST &list) {
    std::vector<std::string> out;
    for (uint16_t i = 0; i < list.count; ++i) {
      EXPECT_EQ(list.values[i].type, RS2VT_TEXT);
      out.emplace_back(list.values[i].data.text);
    }
    return out;
  }
  bool noted() { return std::count(posted().begin(), posted().end(), uint16_t{FMERR_LISTTOOLONG}) > 0; }
};

TEST_F(ChoicesFixture, EveryRecordAsTextInTheFormat) {
  addCustomers({{1234, "Albers"}, {2, "Berg"}, {30000, "Claus"}});
  TABLELINK *l = open();
  ASSERT_EQ(FMFIRSTRECORD(l), 0);
  int16_t moved = 0;
  ASSERT_EQ(FMMOVERECORD(l, 1, &moved), 0);
  int32_t before = FMRECNO(l);
  VALUELIST list;
  ASSERT_EQ(FFvalueListFromTable(l, 2, &list, 0), 0);
  EXPECT_EQ(texts(list), (std::vector<std::string>{"Berg", "Albers", "Claus"}));
  Rs2FreeValueList(&list);
  ASSERT_EQ(FFvalueListFromTable(l, 1, &list, SRVFMT_NUMBER), 0);
  EXPECT_EQ(texts(list), (std::vector<std::string>{"2", "1.234", "30.000"}));
  Rs2FreeValueList(&list);
  EXPECT_EQ(FMRECNO(l), before); // the fill reads through a clone of its own
  EXPECT_FALSE(noted());
}

TEST_F(ChoicesFixture, FillStopsAtItsRoomAndNotes) {
  // The count the fill makes room for is the link's record count; a table
  // that holds more than that (a count grown stale, or more than the
  // limit) fills the room and tells the user, never writing past it.
  addCustomers({{1, "Albers"}, {2, "Berg"}, {3, "Claus"}});
  struct Case {
    int32_t count;
    uint16_t result, filled;
    bool note;
  } cases[] = {{3, 0, 3, false}, {2, 0, 2, true}, {2500, 0, 3, false}, {2501, FMERR_LISTTOOLONG, 0, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.count);
    posted().clear();
    TABLELINK *l = open();
    l->props.seqNums = 0; // the count comes from the link's cache
    l->cachedCount = c.count;
    ASSERT_EQ(FMNUMBERRECORDS(l), c.count);
    VALUELIST list;
    EXPECT_EQ(FFvalueListFromTable(l, 2, &list, 0), c.result);
    EXPECT_EQ(list.count, c.filled);
    if (c.filled) { EXPECT_STREQ(list.values[0].data.text, "Albers"); }
    EXPECT_EQ(noted(), c.note);
    Rs2FreeValueList(&list);
    FMfreeDataModel(doc_);
  }
  EXPECT_EQ(FF_LIST_MAXITEMS, 2500);
}

TEST_F(ChoicesFixture, UnknownCountEmptyTableAndNoCursor) {
  // No cursor: the tables are not open.
  TABLELINK *closed = model(false);
  VALUELIST list;
  EXPECT_EQ(FFvalueListFromTable(closed, 2, &list, 0), FMERR_TABLESNOTOPENED);
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(FMOPENALLTABLES(doc_), 0);
  // An empty table: an empty list, the end of the table is no error.
  EXPECT_EQ(FFvalueListFromTable(closed, 2, &list, 0), 0);
  EXPECT_EQ(list.count, 0);
  FMfreeDataModel(doc_);
  // A count the engine cannot tell is no count: the fill goes as far as the table.
  addCustomers({{1, "Albers"}, {2, "Berg"}, {3, "Claus"}});
  TABLELINK *l = open();
  l->flags3 |= TL3_NOSEQNOS;
  ASSERT_EQ(FMNUMBERRECORDS(l), -1);
  EXPECT_EQ(FFvalueListFromTable(l, 2, &list, 0), 0);
  EXPECT_EQ(texts(list), (std::vector<std::string>{"Albers", "Berg", "Claus"}));
  Rs2FreeValueList(&list);
  EXPECT_FALSE(noted());
}

TEST_F(ChoicesFixture, NoMemoryAtEachStepLeavesNoList) {
  addCustomers({{1, "Albers"}, {2, "Berg"}});
  TABLELINK *l = open();
  size_t before = SrvAllocatedBlocks();
  for (unsigned step = 0;; ++step) {
    SCOPED_TRACE(step);
    SrvTestFailAllocationAfter(step);
    VALUELIST list;
    uint16_t e = FFvalueListFromTable(l, 2, &list, 0);
    bool ranThrough = SrvTestAllocationFailPending();
    SrvTestFailAllocations(0);
    if (ranThrough) {
      EXPECT_EQ(e, 0);
      EXPECT_EQ(list.count, 2);
      Rs2FreeValueList(&list);
      EXPECT_EQ(SrvAllocatedBlocks(), before);
      break;
    }
    // A failed step answers an error and keeps nothing.
    EXPECT_NE(e, 0);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.values, nullptr);
    EXPECT_EQ(SrvAllocatedBlocks(), before);
    ASSERT_LT(step, 200u);
  }
}

} // namespace
