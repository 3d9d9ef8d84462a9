// The Multirecord's properties and stored records: counts clamped to
// 1..30, gaps refused outside 0 .. size / count, what needs a master or a
// bound table, the fill order, the round trip of its records, corrupt
// records refused, and clones for the style sheet that keep no master.
#include "formfile.h"
#include "mrtest.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using formtest::Bytes;
using formtest::cat;
using formtest::record;
using formtest::words;
using mrtest::RegionFixture;

using Properties = RegionFixture;

// Calls the class's own setter slot with the address of a 16-bit value, so a negative number must
// be cast to uint16_t first. The result is the error code, 0 when the value was taken.
uint16_t set(void *o, uint16_t id, uint16_t value, uint16_t cat = 0) {
  return Rs2Slot<RS2_SETPROP>(&MultirecordClass, FO_setProperty)(o, id, cat, &value);
}
uint16_t get(void *o, uint16_t id, void *out) {
  return Rs2Slot<RS2_GETPROP>(&MultirecordClass, FO_getProperty)(o, id, 0, out);
}

// Counts and gaps treat a bad value differently. A count is pulled into 1..30 and reported as
// success, so 31 is stored as 30 with result 0. A gap is refused with 0x8442 and the old one
// stays: with 3 across in a width of 12000 the limit is 12000 / 3 = 4000, so 4001 leaves the 144
// the region was built with.
TEST_F(Properties, CountsAreClampedAndGapsOutOfRangeRefused) {
  struct Case {
    uint16_t id;
    int16_t value;
    uint16_t result;
    int16_t stored;
  } cases[] = {
      {MRP_ACROSS, 0, 0, 1},     {MRP_ACROSS, -3, 0, 1},        {MRP_ACROSS, 31, 0, 30},
      {MRP_ACROSS, 7, 0, 7},     {MRP_DOWN, 500, 0, 30},        {MRP_DOWN, 1, 0, 1},
      {MRP_GAPX, 100, 0, 100},   {MRP_GAPX, -1, 0x8442, 144},   {MRP_GAPX, 4001, 0x8442, 144},
      {MRP_GAPX, 4000, 0, 4000},                                // width 12000 / across 3
      {MRP_GAPY, 4000, 0, 4000}, {MRP_GAPY, 4001, 0x8442, 144}, // height 8000 / down 2
  };
  for (const Case &c : cases) {
    // Each case gets a new region, because a changed count would move the gap limit and an
    // accepted gap would hide the 144 that a refusal must leave.
    FORMMULTIREC *m = region({3, 2, true, 144, 144}, false);
    EXPECT_EQ(set(m, c.id, uint16_t(c.value)), c.result) << c.id << " := " << c.value;
    uint16_t w = 0;
    ASSERT_EQ(get(m, c.id, &w), 0);
    EXPECT_EQ(int16_t(w), c.stored) << c.id << " := " << c.value;
    Rs2DestroyObject(m);
  }
}

TEST_F(Properties, WhatNeedsAMasterOrABoundTableIsRefusedWithout) {
  auto *m = MRregion(FMCREATEOBJECTOFCLASS(doc_, &MultirecordClass));
  Rs2InsertChild(doc_, m, nullptr);
  // The getter writes through an untyped pointer, and the master's name is a string, so the buffer
  // has to be larger than one word.
  char text[80] = "";
  uint16_t w = 0;
  for (uint16_t id : {146, 150, 151, 97, 214, 261}) EXPECT_EQ(get(m, id, text), FMERR_NOACCESS) << id;
  EXPECT_EQ(set(m, MRP_COLUMNFLOW, 1), FMERR_NOACCESS) << "column flow needs a bound table";
  EXPECT_EQ(set(m, MRP_READONLY, 1), FMERR_NOACCESS);
  EXPECT_EQ(set(m, MRP_EDITABLE, 1), FMERR_NOACCESS);
  EXPECT_EQ(get(m, MRP_COLUMN, &w), FMERR_NOACCESS) << "only while data mode runs";
  EXPECT_EQ(set(m, MRP_ROW, 1), FMERR_NOACCESS);
  // These ids give FMERR_BADPROPERTY, not the FMERR_NOACCESS of a property that merely lacks its
  // master, table or data mode.
  for (uint16_t id : {55, 57, 127, 139, 141, 144, 181, 187})
    EXPECT_EQ(get(m, id, &w), FMERR_BADPROPERTY) << id;
  EXPECT_EQ(set(m, 141, 1), FMERR_BADPROPERTY);
  // Laying out with 0 creates the missing master without needing a table, which is enough to make
  // its name readable.
  ASSERT_EQ(MRlayoutCopies(&m->obj, 0), 0);
  EXPECT_EQ(get(m, MRP_MASTERNAME, text), 0) << "the master's name once there is one";
  Rs2DestroyObject(m);
}

TEST_F(Properties, FillOrderAndOutputFlags) {
  FORMMULTIREC *m = region({3, 2, true, 144, 144}, false);
  // Starts at 9 so that a getter that writes nothing cannot pass for one that returns 0.
  uint16_t w = 9;
  EXPECT_EQ(set(m, MRP_ROWORDER, 0), 0);
  EXPECT_EQ(get(m, MRP_ROWORDER, &w), 0);
  EXPECT_EQ(w, 0);
  // Tried while the order is by columns, which is what causes the refusal. The order is set back
  // to rows before the same property is written again below.
  EXPECT_EQ(set(m, MRP_OUTPUT56, 1), FMERR_NOACCESS) << "breaking across pages needs row-by-row order";
  EXPECT_EQ(set(m, MRP_ROWORDER, 1), 0);
  EXPECT_EQ(set(m, MRP_OUTPUT56, 0), 0);
  EXPECT_EQ(m->obj.head.layoutFlags & MRO_BREAKS, 0);
  // The two growth flags change together here: switching MRP_OUTPUT54 off clears both, and
  // switching MRP_OUTPUT53 on sets both again.
  EXPECT_EQ(set(m, MRP_OUTPUT54, 0), 0);
  EXPECT_EQ(m->obj.head.layoutFlags & (MRO_GROWSW | MRO_GROWSH), 0) << "a fixed height fixes the width too";
  EXPECT_EQ(set(m, MRP_OUTPUT53, 1), 0);
  EXPECT_EQ(m->obj.head.layoutFlags & (MRO_GROWSW | MRO_GROWSH), MRO_GROWSW | MRO_GROWSH);
  EXPECT_EQ(get(m, MRP_OUTPUT53, &w), 0);
  EXPECT_EQ(w, 1);
}

class Stored : public RegionFixture {
 protected:
  // Saves a new Multirecord through the parent class's slot only, which yields the bytes that
  // precede the region's own records in a stream. saved() cuts off that many bytes and load() puts
  // them back in front.
  Bytes formObjPart() {
    auto *m = FMCREATEOBJECTOFCLASS(doc_, &MultirecordClass);
    Bytes all = formtest::written(
        [&](SRVSTREAM *st) { Rs2ParentSlot<RS2_SAVE>(&MultirecordClass, FO_save)(m, st, 1); });
    Rs2DestroyObject(m);
    return all;
  }
  // Relies on the parent part of m being as long as that of a new object; otherwise the cut would
  // fall inside a record.
  Bytes saved(FORMMULTIREC *m) {
    Bytes all =
        formtest::written([&](SRVSTREAM *st) { Rs2Slot<RS2_SAVE>(&MultirecordClass, FO_save)(m, st, 1); });
    return Bytes(all.begin() + long(formObjPart().size()), all.end());
  }
  // Both class ids are marked as met, with the stored version equal to the current one, so the
  // bytes are read as the present format. The scope object has to live until the load slot has
  // returned.
  uint16_t load(FORMMULTIREC *into, const Bytes &own) {
    FMLOADVERSIONS v{};
    for (uint16_t id : {uint16_t(CID_FORMOBJ), uint16_t(CID_MULTIRECORD)}) {
      v.met[id] = true;
      v.stored[id] = v.current[id] =
          id == CID_MULTIRECORD ? MultirecordClass.curVersion : FormObjClass.curVersion;
    }
    FmLoadVersionScope scope(&v);
    Bytes bytes = cat({formObjPart(), own});
    SRVSTREAM *st = nullptr;
    EXPECT_EQ(SrvStreamOpenMemory(&st, bytes.data(), bytes.size(), SRVSTREAM_READ), 0);
    uint16_t e = Rs2Slot<RS2_LOAD>(&MultirecordClass, FO_load)(into, st, 1);
    SrvStreamClose(st);
    return e;
  }
  FORMMULTIREC *fresh() { return MRregion(FMCREATEOBJECTOFCLASS(doc_, &MultirecordClass)); }
};

// Closes each hand-built list of records below.
const Bytes kEnd = {0, 0, 4, 0};

// The values differ from the class defaults (2 x 2, gaps 144, filled by rows), so a field that is
// not loaded shows up. Across and down, and the two gaps, differ from each other too, so a swapped
// pair is noticed.
TEST_F(Stored, RoundTripKeepsEveryField) {
  FORMMULTIREC *m = region({5, 3, false, 60, 70}, false);
  m->layoutFlags |= MRL_COLUMNFLOW;
  m->colour = 0x01C0C0C0;
  m->frame = FRAMEVALUE{2, 0x00112233, 30};
  const uint8_t fill[5] = {1, 2, 3, 4, 5};
  std::memcpy(m->fill, fill, 5);
  Bytes own = saved(m);
  // Two record headers of 4 bytes, 12 bytes of layout and 16 of look make at least 36 bytes. The
  // assertion also covers the two bytes read next.
  ASSERT_GE(own.size(), 2u * 4 + 12 + 16);
  EXPECT_EQ(own[0] | own[1] << 8, 37) << "the layout record comes first";
  FORMMULTIREC *u = fresh();
  ASSERT_EQ(load(u, own), 0);
  EXPECT_EQ(u->layoutFlags, MRL_COLUMNFLOW);
  EXPECT_EQ(u->across, 5);
  EXPECT_EQ(u->down, 3);
  EXPECT_EQ(u->gapX, 60);
  EXPECT_EQ(u->gapY, 70);
  EXPECT_EQ(u->colour, 0x01C0C0C0u);
  EXPECT_EQ(u->frame.style, 2);
  EXPECT_EQ(u->frame.colour, 0x00112233u);
  EXPECT_EQ(u->frame.thickness, 30);
  EXPECT_EQ(std::memcmp(u->fill, fill, 5), 0);
  Rs2DestroyObject(u);
}

// A full layout record has six words, of which the second is across, the third down and the fourth
// a gap; 0xFFFF there reads as -1. The look record is valid in the count and gap cases, so only
// the layout can cause their refusal. The last case has no look record and still loads.
TEST_F(Stored, CorruptRecordsAreRefused) {
  const Bytes look = record(38, Bytes(16, 0));
  struct Case {
    const char *what;
    Bytes own;
    uint16_t result;
  } cases[] = {
      {"a short layout record", cat({record(37, words({1, 2, 2})), kEnd}), FMERR_READ},
      {"across 0", cat({record(37, words({1, 0, 2, 0, 0, 0})), look, kEnd}), FMERR_READ},
      {"down 31", cat({record(37, words({1, 2, 31, 0, 0, 0})), look, kEnd}), FMERR_READ},
      {"a negative gap", cat({record(37, words({1, 2, 2, 0xFFFF, 0, 0})), look, kEnd}), FMERR_READ},
      {"a short look record", cat({record(37, words({1, 2, 2, 0, 0, 0})), record(38, Bytes(9, 0)), kEnd}),
       FMERR_READ},
      {"an unknown record is skipped",
       cat({record(99, Bytes(3, 0)), record(37, words({1, 2, 2, 0, 0, 0})), kEnd}), 0},
  };
  for (const Case &c : cases) {
    FORMMULTIREC *u = fresh();
    EXPECT_EQ(load(u, c.own), c.result) << c.what;
    EXPECT_EQ(u->master, nullptr) << c.what;
    Rs2DestroyObject(u);
  }
}

TEST_F(Stored, FixupRefusesAMasterIndexThatNamesNoRecord) {
  FORMMULTIREC *u = fresh();
  void *objects[2] = {u, u};
  FOFIXUPTABLE table{objects, 2};
  // Before fixup, master holds an index into the object table in place of an address. Indexes
  // count from 1: 2 names the second entry, which is the region itself, and 3 lies past the two
  // entries.
  u->master = reinterpret_cast<FORMRECORD *>(uintptr_t(2));
  EXPECT_EQ(Rs2Slot<RS2_FIXUP>(&MultirecordClass, FO_fixup)(u, &table), FMERR_READ) << "not a Record";
  // A refused index must not stay behind, since later code would follow it as a pointer.
  EXPECT_EQ(u->master, nullptr);
  u->master = reinterpret_cast<FORMRECORD *>(uintptr_t(3));
  EXPECT_EQ(Rs2Slot<RS2_FIXUP>(&MultirecordClass, FO_fixup)(u, &table), FMERR_READ) << "past the table";
  Rs2DestroyObject(u);
}

TEST_F(Stored, ACloneForTheStyleSheetKeepsNoMaster) {
  FORMMULTIREC *m = region({2, 2, true, 144, 144}, false);
  auto clone = Rs2Slot<RS2_CLONE>(&MultirecordClass, FO_clone);
  // Flag 0x0001 leaves the master out but keeps plain fields such as across. With 0 the children
  // are cloned, and master must then point to the clone's own Record, whose chain starts at itself
  // and not at the original's master.
  auto *bare = MRregion(clone(m, 0x0001, doc_));
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(bare->master, nullptr);
  EXPECT_EQ(bare->across, 2);
  Rs2DestroyObject(bare);
  auto *whole = MRregion(clone(m, 0, doc_));
  ASSERT_NE(whole, nullptr);
  ASSERT_NE(whole->master, nullptr) << "a copy with its children gets the copy of the master";
  EXPECT_NE(whole->master, m->master);
  EXPECT_EQ(whole->master->chainHead, whole->master);
  Rs2DestroyObject(whole);
}

} // namespace
