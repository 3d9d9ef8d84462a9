// The Record's creation defaults, its stored records (round trip, the
// older versions, indices that name no Record or no link), the failure of
// the base class's save, and its clones.
#include "../fmrecord.h"
#include "fieldtest.h"
#include "formfile.h"

#include <srv.h>

namespace {

using formtest::Bytes;

// Drives a Record's save, load, fixup and clone through the slots of RecordClass, using streams
// held in memory. A test gets bytes from saved or assembles them by hand, hands them to load, and
// then calls fixup, which turns the stored chain head and link numbers into pointers. Load and
// fixup return their status instead of checking it, so tests can expect a failure from either.
// Each test works in a document with the data model "KUNDEN", to which newRecord adds its Records.
class RecordFile : public fieldtest::FieldFixture {
 protected:
  void SetUp() override {
    FieldFixture::SetUp();
    doc_ = docWithModel("KUNDEN");
  }
  FORMRECORD *newRecord() { return FRrecord(add(doc_, &RecordClass, 0, 0, 2000, 400)); }
  static Bytes saved(void *o) {
    return formtest::written(
        [&](SRVSTREAM *s) { EXPECT_EQ(Rs2Slot<RS2_SAVE>(&RecordClass, FO_save)(o, s, 1), 0); });
  }
  static uint16_t load(void *o, const Bytes &b) {
    SRVSTREAM *s = nullptr;
    SrvStreamOpenMemory(&s, b.data(), b.size(), SRVSTREAM_READ);
    uint16_t e = Rs2Slot<RS2_LOAD>(&RecordClass, FO_load)(o, s, 1);
    SrvStreamClose(s);
    return e;
  }
  // Indices in the stored record count from 1 into this table: with {r, box}, 1 is r, 2 is box and
  // 9 lies beyond the end. The table only points into the vector, which lives until the slot has
  // returned.
  static uint16_t fixup(void *o, std::vector<void *> objects) {
    FOFIXUPTABLE t{objects.data(), uint16_t(objects.size())};
    return Rs2Slot<RS2_FIXUP>(&RecordClass, FO_fixup)(o, &t);
  }
  // The bytes of FormObj's records at the front of a saved Record.
  static Bytes formObjPart(const Bytes &b) {
    // A stored record starts with a 16-bit tag and a 16-bit length, low byte first. The length
    // counts these four bytes too, so adding it alone reaches the next record: a length of 6 at
    // offset 0 leads to offset 6. Tag 11 is the first record of the Record's own.
    size_t at = 0;
    while (at + 4 <= b.size()) {
      uint16_t tag = uint16_t(b[at] | b[at + 1] << 8), len = uint16_t(b[at + 2] | b[at + 3] << 8);
      if (tag == 11) break;
      at += len;
    }
    return Bytes(b.begin(), b.begin() + long(at));
  }
  FORMMGR *doc_ = nullptr;
};

TEST_F(RecordFile, AFreshRecordIsItsOwnChainWithoutFill) {
  FORMRECORD *r = newRecord();
  EXPECT_EQ(r->fill, FM_TRANSPARENT);
  EXPECT_EQ(r->frame.style, 0);
  EXPECT_EQ(r->frame.colour, 0u);
  EXPECT_EQ(r->recFlags, RECF_DROPEMPTY);
  // A Record outside any chain is its own head, not null; copies point to their master instead.
  EXPECT_EQ(r->chainHead, r);
  EXPECT_EQ(r->nextCopy, nullptr);
  EXPECT_EQ(r->link, nullptr);
  EXPECT_EQ(r->row, 0);
  EXPECT_FALSE(r->obj.foFlags & FOF_EMBEDDABLE);
  EXPECT_TRUE(r->obj.foFlags & FOF_UNGROUPABLE);
}

TEST_F(RecordFile, SavedRecordLoadsWithItsLinkChainHeadAndLook) {
  FORMRECORD *master = newRecord(), *copy = newRecord();
  master->link = doc_->dataModel;
  copy->recFlags = RECF_COPY | RECF_INTABLE;
  copy->chainHead = master;
  copy->row = 3;
  copy->link = doc_->dataModel;
  copy->fill = 0x00102030;
  copy->frame = FRAMEVALUE{2, 0x00405060, 45};
  for (int i = 0; i < 5; ++i) copy->pattern[i] = uint8_t(i + 1);
  // Numbering has to come before the save, because the chain head is stored as an object number.
  // The table given to fixup below lists the objects in the same order, so that the number of
  // master leads back to master.
  Rs2NumberObjects(doc_);
  Bytes b = saved(copy);
  FORMRECORD *back = newRecord();
  ASSERT_EQ(load(back, b), 0);
  ASSERT_EQ(fixup(back, {master, copy, back}), 0);
  EXPECT_EQ(back->recFlags, RECF_COPY | RECF_INTABLE);
  EXPECT_EQ(back->row, 3);
  EXPECT_EQ(back->chainHead, master);
  EXPECT_EQ(back->link, doc_->dataModel);
  EXPECT_EQ(back->nextCopy, nullptr);
  EXPECT_EQ(back->fill, 0x00102030u);
  EXPECT_EQ(back->frame.style, 2);
  EXPECT_EQ(back->frame.colour, 0x00405060u);
  EXPECT_EQ(back->frame.thickness, 45);
  // The last of the five pattern bytes shows that the array was read to its end.
  EXPECT_EQ(back->pattern[4], 5);
}

TEST_F(RecordFile, OlderVersionsReadTheirRecordAndGetTheirFixups) {
  FORMRECORD *r = newRecord();
  // FormObj's part comes from a current save, so the cases differ only in record 11 and its
  // version.
  Bytes front = formObjPart(saved(r));
  Bytes look = formtest::record(20, Bytes(16, 0));
  Bytes end = formtest::record(0, {});
  // layoutSet is the expected state of bit 0x0400, while layoutClear and outputClear are the
  // preset bits that the load must remove. For version 4, 0x0003 & ~0x0003 leaves 0; for version 5
  // nothing is cleared and 0x0003 remains.
  struct Case {
    uint16_t version;
    Bytes main;
    int16_t row;
    uint16_t layoutSet, layoutClear, outputClear;
  };
  // Each main record holds the flags word, one link byte, the row and the chain head. In version 1
  // the words 0x0007, 0x0001 form the row 0x00010007, of which 7 is kept.
  const Case cases[] = {
      // version 1: a 32-bit row (its low word kept) and one more word
      {1,
       formtest::cat({formtest::words({RECF_DROPEMPTY}), {0}, formtest::words({0x0007, 0x0001, 0, 0x5555})}),
       7, 0x0400, 0x0003, 0x0010},
      // version 2: the one more word only
      {2, formtest::cat({formtest::words({RECF_DROPEMPTY}), {0}, formtest::words({9, 0, 0x5555})}), 9, 0x0400,
       0x0003, 0x0010},
      {4, formtest::cat({formtest::words({RECF_DROPEMPTY}), {0}, formtest::words({4, 0})}), 4, 0, 0x0003,
       0x0010},
      {5, formtest::cat({formtest::words({RECF_DROPEMPTY}), {0}, formtest::words({5, 0})}), 5, 0, 0, 0x0010},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.version);
    FMLOADVERSIONS v{};
    for (uint16_t id : {uint16_t(CID_FORMOBJ), uint16_t(CID_RECORD)}) {
      v.met[id] = true;
      v.oldestRead[id] = 1;
      v.current[id] = id == CID_RECORD ? 6 : FormObjClass.curVersion;
      v.stored[id] = id == CID_RECORD ? c.version : FormObjClass.curVersion;
    }
    // The scope lives for one pass of the loop, so each load sees the versions of its own case,
    // and v outlives it.
    FmLoadVersionScope scope(&v);
    FORMRECORD *back = newRecord();
    // These bits are set before the load so that their removal, or their survival in version 5,
    // can be seen.
    back->obj.head.classLayoutFlags = 0x0003;
    back->obj.head.layoutFlags = 0x0010;
    ASSERT_EQ(load(back, formtest::cat({front, formtest::record(11, c.main), look, end})), 0);
    EXPECT_EQ(back->row, c.row);
    EXPECT_EQ(back->obj.head.classLayoutFlags & 0x0400, c.layoutSet);
    EXPECT_EQ(back->obj.head.classLayoutFlags & 0x0003, 0x0003 & ~c.layoutClear);
    EXPECT_EQ(back->obj.head.layoutFlags & 0x0010, 0x0010 & ~c.outputClear);
  }
}

TEST_F(RecordFile, IndicesThatNameNoRecordOrNoLinkFailTheLoad) {
  FORMRECORD *r = newRecord();
  FORMOBJ *box = add(doc_, &BoxClass, 0, 0, 100, 100);
  Bytes front = formObjPart(saved(r));
  Bytes look = formtest::record(20, Bytes(16, 0));
  Bytes end = formtest::record(0, {});
  auto withMain = [&](uint8_t link, uint16_t head) {
    return formtest::cat(
        {front,
         formtest::record(11, formtest::cat({formtest::words({0}), {link}, formtest::words({0, head})})),
         look, end});
  };
  struct Case {
    const char *what;
    uint8_t link;
    uint16_t head;
    uint16_t fixed;
  };
  const Case cases[] = {
      {"chain head and link in range", 1, 1, 0},
      {"chain head beyond the object table", 0, 9, FMERR_READ},
      {"chain head names a Box", 0, 2, FMERR_READ},
      {"link number the data model lacks", 7, 0, FMERR_READ},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    FORMRECORD *back = newRecord();
    // The load itself accepts even the bad numbers; they are only looked up, and refused, in the
    // fixup.
    ASSERT_EQ(load(back, withMain(c.link, c.head)), 0);
    EXPECT_EQ(fixup(back, {r, box}), c.fixed);
  }
  FORMRECORD *back = newRecord();
  // Two words make 4 bytes, where the main record built above has 7, so this one already fails in
  // the load.
  Bytes shortMain = formtest::cat({front, formtest::record(11, formtest::words({0, 0})), look, end});
  EXPECT_EQ(load(back, shortMain), FMERR_READ) << "a record shorter than its contents";
}

// Takes the place of FormObj's save: it writes nothing and reports an error that the Record's save
// must pass on unchanged.
uint16_t failingSave(void *, void *, uint16_t) { return SRVERR_NOMEM; }

TEST_F(RecordFile, AFailedSaveOfTheBaseClassFailsTheRecordsSave) {
  FORMRECORD *r = newRecord();
  RS2PROC saved = FormObjClass.slots[FO_save];
  FormObjClass.slots[FO_save] = formtest::slotOf(failingSave);
  Bytes b = formtest::written(
      [&](SRVSTREAM *s) { EXPECT_EQ(Rs2Slot<RS2_SAVE>(&RecordClass, FO_save)(r, s, 1), SRVERR_NOMEM); });
  // The class table is shared by all objects, so the slot is put back before anything else can
  // save through it.
  FormObjClass.slots[FO_save] = saved;
  EXPECT_TRUE(b.empty()) << "nothing of the Record's own follows";
}

TEST_F(RecordFile, ClonesStartTheirOwnChain) {
  FORMRECORD *r = newRecord();
  r->link = doc_->dataModel;
  r->recFlags = RECF_COPY | RECF_INTABLE | RECF_DROPEMPTY;
  r->row = 2;
  // Gives the original a successor, so that a null nextCopy in the clone proves that the chain was
  // not copied.
  r->nextCopy = newRecord();
  r->obj.head.classLayoutFlags = 0x0003;
  auto clone = Rs2Slot<RS2_CLONE>(&RecordClass, FO_clone);
  struct Case {
    uint16_t mode;
    uint16_t flags;
    bool keepsLink;
  };
  // Mode 0x0012 keeps all flags and the link. Mode 0x0020 drops the link and the flags RECF_COPY
  // and RECF_INTABLE, leaving RECF_DROPEMPTY. The row is carried over in both.
  for (const Case &c :
       {Case{0x0012, RECF_COPY | RECF_INTABLE | RECF_DROPEMPTY, true}, Case{0x0020, RECF_DROPEMPTY, false}}) {
    SCOPED_TRACE(c.mode);
    auto *copy = FRrecord(clone(r, c.mode, doc_));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->chainHead, copy);
    EXPECT_EQ(copy->nextCopy, nullptr);
    EXPECT_EQ(copy->recFlags, c.flags);
    EXPECT_EQ(copy->link, c.keepsLink ? doc_->dataModel : nullptr);
    EXPECT_EQ(copy->row, 2);
    EXPECT_EQ(copy->obj.head.classLayoutFlags & 0x0003, 0);
    EXPECT_EQ(copy->frame.thickness, FMGETDEFAULTTHICKNESS(doc_)) << "a thickness of 0 takes the default";
    Rs2DestroyObject(copy);
  }
}

} // namespace
