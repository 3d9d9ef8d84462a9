// The record-state properties of a Record and its copies on a running
// form: each member answers for the record of its own row (reading one
// moves the link there), a copy whose row holds no record never answers
// another record's values, and the setters refuse a link the user may not
// change. Also the Record's own look, its refusals as a TableFrame row,
// and the table name kept within its buffer.
#include "recordtest.h"

#include <cstring>
#include <string>

namespace {

using recordtest::RecordRows;

// Puts the link on the first record, so that in a window of 5 rows over 3 records the rows 0 to 2
// hold records and rows 3 and 4 hold none.
constexpr uint16_t kFirst = uint16_t(MV_FIRST) | uint16_t(MV_USUAL);

struct Value {
  uint16_t code;
  int32_t value; // words for logicals and 150, 32-bit for 146, 147, 175
};

// Reads a record-state property as a number.
Value read(FORMOBJ *record, uint16_t id) {
  // The start value -99 stays visible when the getter fails without writing a value, as for
  // RP_SEQNO on a row without a record.
  int32_t v = -99;
  uint16_t code = FRgetRecordProp(record, id, &v);
  // Word properties fill only 16 bits of v, and the upper half still holds bits of -99. Writing 1
  // leaves 0xFFFF0001, which the cast to uint16_t reduces to 1.
  bool word = id != RP_NRECORDS && id != RP_SEQNO && id != RP_RECNO;
  return {code, word ? int32_t(uint16_t(v)) : v};
}

TEST_F(RecordRows, RecordStatePropertiesOfEachRow) {
  build(3, 5);
  ASSERT_EQ(move(kFirst), 0);
  // Rows count from 0 here, but RP_ROW answers from 1: row 2 gives 3. A row without a record
  // answers 0.
  struct Case {
    int16_t row;
    uint16_t id;
    Value expected;
  };
  const Case cases[] = {
      // the third row shows the third record
      {2, RP_ROW, {0, 3}},
      {2, RP_SEQNO, {0, 3}},
      {2, RP_RECNO, {0, 3}},
      {2, RP_NRECORDS, {0, 3}},
      {2, RP_ATEND, {0, 0}},
      {2, RP_CHANGED, {0, 0}},
      {2, RP_LOCKED, {0, 0}},
      {2, RP_INSERTING, {0, 0}},
      {2, RP_DELETED, {0, 0}},
      {2, RP_READONLY, {0, 0}},
      {2, RP_EDITABLE, {0, 1}},
      {2, RP_INDEXMOVED, {0, 0}},
      {0, RP_ROW, {0, 1}},
      {0, RP_SEQNO, {0, 1}},
      // the fifth row cannot be reached: no values of another record
      {4, RP_ROW, {0, 0}},
      {4, RP_ATEND, {0, 1}},
      {4, RP_CHANGED, {0, 0}},
      {4, RP_LOCKED, {0, 0}},
      {4, RP_SEQNO, {ENGERR_EOF, -99}},
      {4, RP_RECNO, {ENGERR_EOF, -99}},
      {4, RP_NRECORDS, {0, 3}},
      // an id that is no record-state property
      {2, 999, {FMERR_BADPROPERTY, -99}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << c.row << " property " << c.id);
    Value v = read(row(c.row), c.id);
    EXPECT_EQ(v.code, c.expected.code);
    // After an error only the code counts. For id 999 read would return 65437, the low word of
    // -99, and not the -99 in the table.
    if (!v.code) { EXPECT_EQ(v.value, c.expected.value); }
    if (c.row < 3 && !v.code) { EXPECT_EQ(link_->currentRow, c.row) << "reading moved the link to the row"; }
  }
}

TEST_F(RecordRows, AnUnboundRecordAnswersNothing) {
  build(3, 1);
  master_->link = nullptr;
  for (uint16_t id : {RP_ROW, RP_ATEND, RP_LOCKED, RP_EDITABLE, RP_SEQNO, RP_NRECORDS}) {
    SCOPED_TRACE(id);
    Value v = read(&master_->obj, id);
    EXPECT_EQ(v.code, 0);
    // Since read starts from -99, a 0 here shows that the getter wrote a value even without a
    // link.
    EXPECT_EQ(v.value, 0);
  }
  // The buffer starts non-empty so that the empty name must have been written by the getter.
  char name[TL_NAMEMAX + 1] = "x";
  EXPECT_EQ(FRgetRecordProp(&master_->obj, RP_TABLE, name), 0);
  EXPECT_STREQ(name, "");
}

TEST_F(RecordRows, TheTableNameStaysWithinItsBuffer) {
  build(3, 1);
  std::string longName(300, 'M');
  char *saved = link_->monikerText;
  link_->monikerText = longName.data();
  // Eight bytes beyond the name and its terminator are filled with '#'; a copy that runs too far
  // would overwrite them.
  char buffer[TL_NAMEMAX + 1 + 8];
  std::memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(FRgetRecordProp(&master_->obj, RP_TABLE, buffer), 0);
  // The link gets its own text back before longName goes out of scope, and the last read below
  // needs it.
  link_->monikerText = saved;
  EXPECT_EQ(std::strlen(buffer), size_t(TL_NAMEMAX));
  for (size_t i = TL_NAMEMAX + 1; i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], '#') << i;
  EXPECT_EQ(FRgetRecordProp(&master_->obj, RP_TABLE, buffer), 0);
  EXPECT_STREQ(buffer, "KUNDEN.DB");
}

// Goes through the slot of the object's own class, so the call takes the same way as for any other
// object, including the Record's checks by category.
uint16_t set(void *o, uint16_t id, uint16_t cat, void *v) {
  return Rs2Slot<RS2_SETPROP>(Rs2Head(o)->cls, FO_setProperty)(o, id, cat, v);
}
uint16_t get(void *o, uint16_t id, uint16_t cat, void *v) {
  return Rs2Slot<RS2_GETPROP>(Rs2Head(o)->cls, FO_getProperty)(o, id, cat, v);
}

TEST_F(RecordRows, RecordStateSettersRefuseALinkTheUserMayNotChange) {
  build(3, 1);
  ASSERT_EQ(move(kFirst), 0);
  uint16_t on = 1, off = 0, flags2 = link_->flags2;
  struct Case {
    const char *what;
    bool readOnlyTable;
    uint16_t id;
    uint16_t *value;
    uint16_t code;
  };
  // On a read-only table a setter may only restrict further: read-only can be set and editable
  // cleared, but the opposite changes are refused.
  const Case cases[] = {
      {"read-only set", false, RP_READONLY, &on, 0},
      {"read-only cleared", false, RP_READONLY, &off, 0},
      {"read-only set on a read-only table", true, RP_READONLY, &on, 0},
      {"read-only cleared on a read-only table", true, RP_READONLY, &off, FMERR_NOACCESS},
      {"changed set on a read-only table", true, RP_CHANGED, &on, FMERR_NOACCESS},
      {"editable set on a read-only table", true, RP_EDITABLE, &on, FMERR_NOACCESS},
      {"editable cleared on a read-only table", true, RP_EDITABLE, &off, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Clears what an earlier case may have set, so that no case depends on the order of the table.
    // The flags are noted in before only after this reset.
    link_->linkFlags &= uint16_t(~(TL_READONLY | TL_NOEDIT));
    link_->flags2 = flags2;
    link_->props.openMode = c.readOnlyTable ? ENG_OPEN_READONLY : ENG_OPEN_READWRITE;
    uint16_t before = link_->linkFlags;
    EXPECT_EQ(set(master_, c.id, 0, c.value), c.code);
    if (c.code) { EXPECT_EQ(link_->linkFlags, before) << "a refusal changes nothing"; }
  }
  link_->props.openMode = ENG_OPEN_READWRITE;
  link_->flags2 = flags2;
  // On a writable table the property switches the RS_CHANGED bit in the link's state directly, in
  // both directions.
  EXPECT_EQ(set(master_, RP_CHANGED, 0, &on), 0);
  EXPECT_TRUE(link_->state & RS_CHANGED);
  EXPECT_EQ(set(master_, RP_CHANGED, 0, &off), 0);
  EXPECT_FALSE(link_->state & RS_CHANGED);
  // Without a link the getters answer 0, but these setters refuse. RP_SEQNO cannot be set at all
  // and has its own code.
  master_->link = nullptr;
  EXPECT_EQ(set(master_, RP_READONLY, 0, &on), FMERR_NOACCESS);
  EXPECT_EQ(set(master_, RP_EDITABLE, 0, &on), FMERR_NOACCESS);
  EXPECT_EQ(set(master_, RP_SEQNO, 0, &on), FMERR_NOTSETTABLE);
}

TEST_F(RecordRows, ATableFrameRowRefusesWhatItsFrameDecides) {
  build(3, 1);
  // Only the flag is set; the Record still stands in a Multirecord. That is why setting the size
  // fails below with FMERR_NOACCESS: there is no TableFrame around it.
  master_->recFlags |= RECF_INTABLE;
  int32_t pos[2] = {10, 10};
  uint16_t w = 1;
  EXPECT_EQ(set(master_, FOP_POSITION, 0, pos), FMERR_NOTSETTABLE);
  EXPECT_EQ(set(master_, FOPROP_FRAMECOLOUR, RP_CAT_FRAME, &w), FMERR_BADPROPERTY);
  EXPECT_EQ(get(master_, FOPROP_FRAMESTYLE, RP_CAT_FRAME, &w), FMERR_BADPROPERTY);
  EXPECT_EQ(set(master_, 129, RP_CAT_9, &w), FMERR_BADPROPERTY);
  int32_t size[2] = {100, 100};
  EXPECT_EQ(set(master_, FOP_SIZE, 0, size), FMERR_NOACCESS) << "not inside a TableFrame";
  master_->recFlags &= uint16_t(~RECF_INTABLE);
  EXPECT_EQ(set(master_, 51, RP_CAT_8, &w), FMERR_BADPROPERTY);
  // The same call is refused with two records across and accepted with one, so the refusal depends
  // on this value alone.
  MRregion(region_)->across = 2;
  EXPECT_EQ(set(master_, RP_OUTPUT56, 0, &w), FMERR_NOACCESS) << "a Multirecord of one record across only";
  MRregion(region_)->across = 1;
  EXPECT_EQ(set(master_, RP_OUTPUT56, 0, &w), 0);
}

TEST_F(RecordRows, TheRecordsLookIsReadAndSet) {
  build(3, 1);
  uint32_t colour = 0x00123456, out = 0;
  EXPECT_EQ(set(master_, RP_FILL, 0, &colour), 0);
  EXPECT_EQ(get(master_, RP_FILL, 0, &out), 0);
  EXPECT_EQ(out, colour);
  uint16_t top = 0x7F, word = 0;
  EXPECT_EQ(set(master_, RP_FILLTOP, 0, &top), 0);
  // RP_FILLTOP replaces the top byte only: 0x00123456 with 0x7F becomes 0x7F123456, and the lower
  // 24 bits keep the colour set before.
  EXPECT_EQ(master_->fill, 0x7F123456u);
  EXPECT_EQ(get(master_, RP_RECFLAGS, 0, &word), 0);
  EXPECT_EQ(word, master_->recFlags);
  uint16_t on = 1;
  EXPECT_EQ(set(master_, RP_OUTPUT54, 0, &on), 0);
  // RP_OUTPUT54 is no field of its own but bit 0x0008 of the layout flags in the object's head.
  EXPECT_TRUE(master_->obj.head.layoutFlags & 0x0008);
}

} // namespace
