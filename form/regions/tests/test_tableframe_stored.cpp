// The TableFrame's stored records: a round trip, the shorter grid records
// of old versions, refused corrupt records (column count against the
// boundary array, indices against the load's object table), and clones
// that share or own the frame's arrays.
#include "fmclipboard.h"
#include "formfile.h"
#include "tftest.h"

#include <cstring>

namespace {

using formtest::Bytes;
using formtest::cat;
using formtest::record;
using formtest::words;
using tftest::FrameFixture;

// Lowest byte first, whatever the machine's own order: 0x80 becomes 80 00 00 00.
Bytes le32(uint32_t v) { return Bytes{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }
// Closes the frame's own records in the streams built by hand below.
const Bytes kEnd = {0, 0, 4, 0};

// Feeds the frame's load with streams put together from two parts: the FormObj records, written by
// the real parent method, and the frame's own records, which a test can shorten or damage at will.
class Stored : public FrameFixture {
 protected:
  // The FormObj records of a frame (what precedes the frame's own).
  Bytes formObjPart() {
    // A fresh frame is saved through the parent's slot, so the result ends exactly where the
    // frame's own records would begin.
    FORMTABLE *t = TFtable(FMCREATEOBJECTOFCLASS(doc_, &TableFrameClass));
    Bytes all = formtest::written(
        [&](SRVSTREAM *st) { Rs2ParentSlot<RS2_SAVE>(&TableFrameClass, FO_save)(t, st, 1); });
    Rs2DestroyObject(t);
    return all;
  }
  // Only the TableFrame's stored version is varied; FormObj is declared stored at its current
  // version because formObjPart has just written it that way. The caller keeps ownership of the
  // frame, also after a failed load.
  uint16_t load(FORMTABLE *into, const Bytes &own, uint16_t version) {
    FMLOADVERSIONS v{};
    for (uint16_t id : {uint16_t(CID_FORMOBJ), uint16_t(CID_TABLEFRAME)}) {
      v.met[id] = true;
      v.stored[id] = id == CID_TABLEFRAME ? version : FormObjClass.curVersion;
      v.current[id] = id == CID_TABLEFRAME ? TableFrameClass.curVersion : FormObjClass.curVersion;
    }
    // The scope has to stay alive until the load slot has returned, since the load takes its
    // versions from it.
    FmLoadVersionScope scope(&v);
    Bytes bytes = cat({formObjPart(), own});
    SRVSTREAM *st = nullptr;
    EXPECT_EQ(SrvStreamOpenMemory(&st, bytes.data(), bytes.size(), SRVSTREAM_READ), 0);
    uint16_t e = Rs2Slot<RS2_LOAD>(&TableFrameClass, FO_load)(into, st, 1);
    SrvStreamClose(st);
    return e;
  }
  // The frame is not inserted into the document, so each test destroys it itself.
  FORMTABLE *fresh() { return TFtable(FMCREATEOBJECTOFCLASS(doc_, &TableFrameClass)); }
  // Tag 9 data: indices 0, the count, fill, then the grid record and the tail as given.
  static Bytes main(uint16_t count, const Bytes &grid, const Bytes &tail) {
    // Three words and the fill make 10 bytes. With an eight-byte grid the record has 18, with the
    // seven-byte tail 25, and 14 more bytes of padding give the 39 of the longer version 4 form.
    return cat({words({0, 0, count}), le32(0x00112233), grid, tail});
  }
};

// The fields are set to values unlike those of a new frame, so that one left out by save or load
// shows up.
TEST_F(Stored, RoundTripKeepsEveryField) {
  FORMTABLE *t = frame({1000, 500});
  t->fill = 0x00C0C0C0, t->gridStyle = TFG_TRIPLE, t->gridColour = 0x01000080, t->rowRule = 1;
  const uint8_t pattern[5] = {1, 2, 3, 0, 7};
  std::memcpy(t->pattern, pattern, 5);
  t->frameFlags = TFF_NOEMPTYHEADER;
  Bytes saved =
      formtest::written([&](SRVSTREAM *st) { Rs2Slot<RS2_SAVE>(&TableFrameClass, FO_save)(t, st, 1); });
  // Cuts off the FormObj part by its length, because load puts a newly written one in front again.
  Bytes own(saved.begin() + long(formObjPart().size()), saved.end());
  FORMTABLE *u = fresh();
  ASSERT_EQ(load(u, own, 5), 0);
  EXPECT_EQ(u->columnCount, 2);
  EXPECT_EQ(bounds(u), bounds(t));
  EXPECT_EQ(u->fill, t->fill);
  EXPECT_EQ(u->gridStyle, TFG_TRIPLE);
  EXPECT_EQ(u->gridColour, 0x01000080u);
  EXPECT_EQ(u->rowRule, 1);
  EXPECT_EQ(std::memcmp(u->pattern, pattern, 5), 0);
  EXPECT_EQ(u->frameFlags, TFF_NOEMPTYHEADER);
  ASSERT_NE(u->selection, nullptr) << "selection bytes for every column";
  // The two bytes are joined by OR, so the result is 0 only when neither column is selected.
  EXPECT_EQ(u->selection[0] | u->selection[1], 0);
  Rs2DestroyObject(u);
}

// Each case loads the same grid style, colour and boundaries and differs in what follows them.
// Fields that a version does not hold must keep the values the frame was created with, here 0.
TEST_F(Stored, OldVersionsReadTheirShorterRecords) {
  const Bytes grid8 = cat({words({2}), le32(0x80), words({1})});
  const Bytes grid6 = cat({words({2}), le32(0x80)});
  const Bytes tail = cat({Bytes{9, 9, 9, 9, 9}, words({TFF_NOEMPTYHEADER})});
  const Bytes bounds10 = record(10, cat({le32(1210), le32(1815)}));
  struct Case {
    const char *what;
    uint16_t version;
    Bytes main;
    uint16_t rowRule;
    uint8_t patternByte;
    uint16_t frameFlags;
    bool growsToFit;
  } cases[] = {
      {"version 5 reads pattern and flags", 5, main(2, grid8, tail), 1, 9, TFF_NOEMPTYHEADER, false},
      {"version 4, 18 bytes: creation values", 4, main(2, grid8, {}), 1, 0, 0, false},
      {"version 4, 39 bytes: pattern and flags", 4, cat({main(2, grid8, tail), Bytes(14, 0)}), 1, 9,
       TFF_NOEMPTYHEADER, false},
      {"version 3 grows to fit", 3, main(2, grid8, {}), 1, 0, 0, true},
      {"version 2: six-byte grid, no row rule", 2, main(2, grid6, {}), 0, 0, 0, true},
      {"version 2 reads nothing past its grid", 2, main(2, grid6, Bytes{1, 2, 3}), 0, 0, 0, true},
  };
  for (const Case &c : cases) {
    FORMTABLE *u = fresh();
    ASSERT_EQ(load(u, cat({record(9, c.main), bounds10, kEnd}), c.version), 0) << c.what;
    EXPECT_EQ(u->gridStyle, 2) << c.what;
    EXPECT_EQ(u->gridColour, 0x80u) << c.what;
    EXPECT_EQ(u->rowRule, c.rowRule) << c.what;
    EXPECT_EQ(u->pattern[0], c.patternByte) << c.what;
    EXPECT_EQ(u->frameFlags, c.frameFlags) << c.what;
    // Versions 2 and 3 have to come out with this flag set, versions 4 and 5 without it.
    EXPECT_EQ((u->obj.head.classLayoutFlags & 0x0400) != 0, c.growsToFit) << c.what;
    EXPECT_EQ(bounds(u), (std::vector<int32_t>{1210, 1815})) << c.what;
    Rs2DestroyObject(u);
  }
}

// Apart from the last case, each stream is marked as version 5, so the refusal comes from the
// contents. The last one has a sound layout but version 0, and must give SRVERR_OLDVERSION instead
// of FMERR_READ.
TEST_F(Stored, CorruptRecordsAreRefused) {
  const Bytes grid8 = cat({words({1}), le32(0), words({0})});
  const Bytes tail = cat({Bytes(5, 0), words({0})});
  struct Case {
    const char *what;
    Bytes own;
    uint16_t version;
    uint16_t result;
  } cases[] = {
      {"more than 500 columns", cat({record(9, main(501, grid8, tail)), kEnd}), 5, FMERR_READ},
      {"boundary array shorter than the count",
       cat({record(9, main(3, grid8, tail)), record(10, le32(1210)), kEnd}), 5, FMERR_READ},
      {"boundary array longer than the count",
       cat({record(9, main(1, grid8, tail)), record(10, cat({le32(1210), le32(1815)})), kEnd}), 5,
       FMERR_READ},
      {"columns without a boundary array", cat({record(9, main(2, grid8, tail)), kEnd}), 5, FMERR_READ},
      {"boundaries not increasing",
       cat({record(9, main(2, grid8, tail)), record(10, cat({le32(1815), le32(1210)})), kEnd}), 5,
       FMERR_READ},
      {"a main record cut short", cat({record(9, words({0, 0, 2, 1})), kEnd}), 5, FMERR_READ},
      {"a version the class cannot read", cat({record(9, main(0, grid8, tail)), kEnd}), 0, SRVERR_OLDVERSION},
  };
  for (const Case &c : cases) {
    FORMTABLE *u = fresh();
    EXPECT_EQ(load(u, c.own, c.version), c.result) << c.what;
    // Even when a boundary record was present, a refused load may not leave its array in the
    // frame.
    EXPECT_EQ(u->bounds, nullptr) << c.what;
    Rs2DestroyObject(u);
  }
}

// Between load and fixup the two pointer fields hold indices counted from 1: index 1 means
// objects[0], index 3 the Field in objects[2], and 4 lies past the end of this table of three.
TEST_F(Stored, FixupChecksIndicesAgainstTheObjectTable) {
  FORMTABLE *t = frame({1000});
  void *objects[3] = {header_, record_, record_->obj.head.firstChild};
  struct Case {
    uintptr_t header, record;
    uint16_t result;
  } cases[] = {
      {1, 2, 0},          // both found, of their classes
      {0, 0, 0},          // none
      {4, 2, FMERR_READ}, // beyond the table
      {3, 2, FMERR_READ}, // a Field where the header should be
      {1, 1, FMERR_READ}, // a Header where the record should be
  };
  for (const Case &c : cases) {
    t->header = reinterpret_cast<FORMOBJ *>(c.header);
    t->record = reinterpret_cast<FORMRECORD *>(c.record);
    FOFIXUPTABLE table{objects, 3};
    EXPECT_EQ(Rs2Slot<RS2_FIXUP>(&TableFrameClass, FO_fixup)(t, &table), c.result)
        << c.header << "," << c.record;
    if (!c.result) {
      EXPECT_EQ(t->header, c.header ? header_ : nullptr);
      EXPECT_EQ(t->record, c.record ? record_ : nullptr);
    }
  }
  // The cases left numbers in these pointer fields, and the last one was refused, so the real
  // objects are put back before the frame is torn down.
  t->header = header_, t->record = record_;
}

// Flags 3 give a copy with arrays of its own and no sub-objects; flags 0 give one that borrows the
// source's arrays but has its own header and record.
TEST_F(Stored, ClonesShareOrOwnTheArrays) {
  FORMTABLE *t = frame({1000, 500});
  auto clone = Rs2Slot<RS2_CLONE>(&TableFrameClass, FO_clone);
  // An output copy with its own arrays: later edits of the design frame do not reach it.
  FORMTABLE *own = TFtable(clone(t, 0x0003, doc_));
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own->bounds, t->bounds);
  EXPECT_EQ(bounds(own), bounds(t));
  EXPECT_EQ(own->header, nullptr) << "no sub-objects with flag 1";
  // Changing the source tells a real copy from a shared array: the copy must still read 1210.
  t->bounds[0] = 1300;
  EXPECT_EQ(own->bounds[0], 1210);
  // A copy made with other flags shares them, and its destroy leaves them alone.
  FORMTABLE *shared = TFtable(clone(t, 0x0000, doc_));
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(shared->bounds, t->bounds);
  EXPECT_EQ(FMobj(shared->header)->cloneLink, header_) << "the copy's header is the header's clone";
  EXPECT_EQ(FMobj(shared->record)->cloneLink, &record_->obj);
  // The copied record must head its own chain; a link to the source's record would tie the copy to
  // the design frame.
  EXPECT_EQ(shared->record->chainHead, shared->record);
  Rs2DestroyObject(shared);
  Rs2DestroyObject(own);
  EXPECT_EQ(t->bounds[1], 1815) << "the design frame's arrays live on";
}

} // namespace

namespace {

TEST_F(Stored, AfterCloneRelinksAFrameWithItsDetachedHeader) {
  // A frame with its header detached after it among the page's objects: when the
  // page is cloned, the frame's copy is made before the header's, so only the
  // re-linking after the clone can join the two copies.
  FORMTABLE *t = frame({1000});
  FORMOBJ *page = FMobj(FMCREATEOBJECTOFCLASS(doc_, &GroupClass));
  Rs2InsertChild(doc_, page, nullptr);
  // The fixture has already put the frame into the document, so it is taken out before it gets the
  // page as its new parent.
  Rs2RemoveChild(doc_, t);
  Rs2InsertChild(page, t, nullptr);
  Rs2RemoveChild(t, header_);
  Rs2InsertChild(page, header_, nullptr);
  // A detached header is no child of its frame, so this flag and the back pointer are what join
  // the two.
  HDheader(header_)->hdrFlags |= HDF_DETACHED;
  HDheader(header_)->frame = &t->obj;
  void *copy = Rs2Slot<RS2_CLONE>(page->head.cls, FO_clone)(page, 0, doc_);
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(AFTERCLONE(copy, 1), 0);
  // The copies stand in the order of their sources: the frame first, then the header.
  auto *frameCopy = TFtable(Rs2Head(copy)->firstChild);
  FORMOBJ *headerCopy = FMobj(Rs2Head(copy)->firstChild->next);
  ASSERT_TRUE(FOisKind(frameCopy, CID_TABLEFRAME));
  ASSERT_TRUE(FOisKind(headerCopy, CID_HEADER));
  EXPECT_EQ(frameCopy->header, headerCopy);
  EXPECT_EQ(HDheader(headerCopy)->frame, &frameCopy->obj);
  EXPECT_EQ(t->header, header_) << "the source keeps its own";
  EXPECT_EQ(HDheader(header_)->frame, &t->obj);
  EXPECT_NE(frameCopy->record, record_);
  Rs2DestroyObject(copy);
}

} // namespace
