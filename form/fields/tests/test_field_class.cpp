// The Field's class slots: defaults at creation, its stored records by
// version (a table of versions), what a save writes per binding kind, a
// document round trip with a table binding, a labeled child and a lost
// link, cloning and the picture text, the continuation blocks, and the
// readers' refusal of records shorter than their contents.
#include "fieldservices.h"
#include "formfield.h"
#include "formfile.h"
#include "fieldtest.h"
#include "formtest.h"
#include "tablelink.h"

#include <cstring>
#include <map>

using namespace formtest;

namespace {

class FieldClassTest : public fieldtest::FieldFixture {
 protected:
  FORMFIELD *field(void *container, int32_t w = 2880, int32_t h = 360) {
    return FFfield(add(container, &FieldClass, 720, 720, w, h));
  }
  // The tags of the Field's own records that a design save writes (after
  // FormObj's group, which ends with its own end tag), with their data sizes.
  std::vector<std::pair<uint16_t, size_t>> fieldRecords(FORMFIELD *f) {
    Bytes b =
        written([&](SRVSTREAM *st) { EXPECT_EQ(Rs2Slot<RS2_SAVE>(&FieldClass, FO_save)(f, st, 1), 0); });
    std::vector<std::pair<uint16_t, size_t>> out;
    bool inField = false;
    for (size_t i = 0; i + 4 <= b.size();) {
      uint16_t tag = uint16_t(b[i] | b[i + 1] << 8), len = uint16_t(b[i + 2] | b[i + 3] << 8);
      if (inField) out.push_back({tag, len - 4u});
      if (tag == 0) inField = true;
      i += len;
    }
    return out;
  }
  Bytes saveDoc(FORMMGR *d) {
    FMSAVEPLAN plan;
    EXPECT_TRUE(FMplanSave(d, &plan));
    return written([&](SRVSTREAM *st) { EXPECT_EQ(FMwriteDocumentFile(st, d, &plan), 0); });
  }
  FORMMGR *readDoc(const Bytes &file) {
    SRVSTREAM *st = nullptr;
    SrvStreamOpenMemory(&st, file.data(), file.size(), SRVSTREAM_READ);
    uint16_t error = 0;
    FORMMGR *d = FMreadDocumentFile(st, 0, session_, &error);
    SrvStreamClose(st);
    EXPECT_EQ(error, 0);
    if (d) docs_.push_back(d);
    return d;
  }
};

TEST_F(FieldClassTest, ANewFieldHasTheDefaultsOfItsClass) {
  FORMFIELD *f = field(nullptr);
  EXPECT_EQ(f->displayType, FDT_LABELED);
  EXPECT_EQ(f->colors, uint32_t(FM_TRANSPARENT));
  EXPECT_EQ(f->magnification, 100);
  EXPECT_EQ(f->rasterOp, 0x00CC0020u);
  EXPECT_EQ(f->frame.style, FS_NONE);
  EXPECT_EQ(f->frame.colour, 0u);
  EXPECT_EQ(f->frame.thickness, 0);
  EXPECT_EQ(f->binding.kind, FR_UNBOUND);
  EXPECT_EQ(f->obj.foFlags, (FOF_CREATED & ~0x0028) | 0x4080);
  EXPECT_EQ(f->obj.head.layoutFlags & 0x001D, 0x001D);
  EXPECT_TRUE(f->value.flags & FVF_BLANK);
  Rs2DestroyObject(f);
}

// Record 19 of each stored version: which parts it holds and what the
// others become (magnification is stored from version 2 on, so every
// readable version has it).
TEST_F(FieldClassTest, TheLookRecordIsReadByItsStoredVersion) {
  // The parts of the record in stored order.
  const Bytes font = cat({words({7}), {0x11, 0, 0, 0}, {1}}), colors = {0x20, 0, 0, 0};
  const Bytes frame = cat({{2, 0x30, 0, 0, 0}, words({45})}), pattern = {0x40, 0, 0, 0, 3};
  const Bytes raster = {0x86, 0, 0xEE, 0}, five = words({1, 2, 3, 4, 5});
  struct Case {
    uint16_t version;
    Bytes data;
    uint16_t date, number, time;
    int16_t magnify;
    FRAMEVALUE frame;
    uint8_t patternCode;
    uint32_t raster;
  } cases[] = {
      {3,
       cat({font, words({42}), colors, words({100})}),
       42,
       42,
       SRVFMT_TIME,
       100,
       {0, 0xFFFFFFFF, 15},
       0,
       0x00CC0020},
      {4,
       cat({font, words({1, 2, 3}), colors, words({80})}),
       1,
       2,
       3,
       80,
       {0, 0xFFFFFFFF, 15},
       0,
       0x00CC0020},
      {9, cat({font, five, colors, words({90}), frame, pattern}), 1, 2, 3, 90, {2, 0x30, 45}, 3, 0x00CC0020},
      {12,
       cat({font, five, colors, words({90}), frame, pattern, raster, words({0xABCD})}),
       1,
       2,
       3,
       90,
       {2, 0x30, 45},
       3,
       0x00EE0086},
      {13,
       cat({font, five, colors, words({90}), frame, pattern, raster}),
       1,
       2,
       3,
       90,
       {2, 0x30, 45},
       3,
       0x00EE0086},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.version);
    FORMFIELD *f = field(nullptr);
    ASSERT_EQ(FFreadLookRecord(f, c.data.data(), c.data.size(), c.version), 0);
    EXPECT_EQ(f->font.id, 7);
    EXPECT_EQ(f->font.colour, 0x11u);
    EXPECT_EQ(f->textStyle, 1);
    EXPECT_EQ(f->formats[0], c.date);
    EXPECT_EQ(f->formats[1], c.number);
    EXPECT_EQ(f->formats[2], c.time);
    EXPECT_EQ(f->colors, 0x20u);
    EXPECT_EQ(f->magnification, c.magnify);
    EXPECT_EQ(f->frame.style, c.frame.style);
    EXPECT_EQ(f->frame.colour, c.frame.colour);
    EXPECT_EQ(f->frame.thickness, c.frame.thickness);
    EXPECT_EQ(f->pattern.code, c.patternCode);
    EXPECT_EQ(f->rasterOp, c.raster);
    // One byte short of what the version holds is refused, the field unchanged.
    FORMFIELD *g = field(nullptr);
    EXPECT_EQ(FFreadLookRecord(g, c.data.data(), c.data.size() - (c.version == 12 ? 3 : 1), c.version),
              FMERR_READ);
    EXPECT_EQ(g->magnification, 100);
    Rs2DestroyObject(f);
    Rs2DestroyObject(g);
  }
}

TEST_F(FieldClassTest, CountedRecordsAreCheckedAgainstTheirRecord) {
  struct Case {
    const char *what;
    Bytes data;
    uint16_t picture, filter; // results of the two readers
  } cases[] = {
      {"a count beyond the record", cat({words({9}), {'a', 'b', 0}}), FMERR_READ, FMERR_READ},
      {"no count at all", {1}, FMERR_READ, FMERR_READ},
      {"a text without its zero", cat({words({4}), {'a', 'b', 'c', 'd'}}), 0, FMERR_READ},
      {"a whole record", cat({words({4}), {3, 0, 'x', 0}}), 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    char *picture = nullptr;
    EXPECT_EQ(FFreadPictureRecord(&picture, c.data.data(), c.data.size()), c.picture);
    if (picture) { EXPECT_LE(std::strlen(picture), c.data.size() - 2); }
    SrvFree(picture);
    FORMFIELD *f = field(nullptr);
    EXPECT_EQ(FFreadFilterRecord(f, c.data.data(), c.data.size()), c.filter);
    EXPECT_EQ(f->storedFilter != nullptr, c.filter == 0);
    Rs2DestroyObject(f);
  }
  // A picture record of length 1 or less leaves the field without picture.
  char *picture = SrvStrDup("99");
  Bytes one = cat({words({1}), {0}});
  EXPECT_EQ(FFreadPictureRecord(&picture, one.data(), one.size()), 0);
  EXPECT_EQ(picture, nullptr);
}

// The records of fixed contents: one short of them is refused and leaves
// the field as it was; a special field of ids 2 to 5 needs its link byte.
TEST_F(FieldClassTest, FixedRecordsShorterThanTheirContentsAreRefused) {
  enum Reader { MAIN, LINK, SPECIAL };
  struct Case {
    const char *what;
    Reader reader;
    Bytes data;
    uint16_t code;
  } cases[] = {
      {"record 2 whole", MAIN, Bytes(17, 0), 0},
      {"record 2 a byte short", MAIN, Bytes(16, 0), FMERR_READ},
      {"record 3 whole", LINK, {1, 2, 0}, 0},
      {"record 3 without its field number's high byte", LINK, {1, 2}, FMERR_READ},
      {"record 5 of id 1", SPECIAL, words({SPF_TIME}), 0},
      {"record 5 of id 3 with its link", SPECIAL, cat({words({SPF_RECNO}), {1}}), 0},
      {"record 5 of id 3 without its link", SPECIAL, words({SPF_RECNO}), FMERR_READ},
      {"record 5 without an id", SPECIAL, {3}, FMERR_READ},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    FORMFIELD *f = field(nullptr);
    f->displayType = FDT_LIST;
    f->binding.field = 9;
    f->binding.special = SPF_PAGENO;
    uint16_t e = c.reader == MAIN   ? FFreadMainRecord(f, c.data.data(), c.data.size())
                 : c.reader == LINK ? FFreadLinkRecord(f, c.data.data(), c.data.size())
                                    : FFreadSpecialRecord(f, c.data.data(), c.data.size());
    EXPECT_EQ(e, c.code);
    if (e) {
      EXPECT_EQ(f->displayType, FDT_LIST);
      EXPECT_EQ(f->binding.field, 9);
      EXPECT_EQ(f->binding.special, SPF_PAGENO);
    }
    Rs2DestroyObject(f);
  }
}

// Record 2 carries the summary entry's place, but a run-time handle never
// goes into the file: the place holds 0.
TEST_F(FieldClassTest, NoRunTimePointerIsWritten) {
  FORMFIELD *f = field(nullptr);
  f->binding.kind = FR_FIELD;
  f->binding.summary = reinterpret_cast<SUMMARYENTRY *>(0x12345678);
  Bytes main = FFwriteMainRecord(f);
  ASSERT_EQ(main.size(), size_t{FFREC_MAIN_BYTES});
  EXPECT_EQ(Bytes(main.begin() + 9, main.begin() + 13), Bytes(4, 0));
  f->binding.summary = nullptr;
  Rs2DestroyObject(f);
}

// What a design save writes after FormObj's records, by binding kind.
TEST_F(FieldClassTest, TheSaveWritesTheRecordsOfTheBindingKind) {
  FORMMGR *d = docWithModel("KUNDEN");
  TABLELINK *kunden = d->dataModel;
  struct Case {
    const char *what;
    uint8_t kind;
    uint16_t special;
    const char *picture;
    std::vector<std::pair<uint16_t, size_t>> records;
  } cases[] = {
      {"unbound without picture", FR_UNBOUND, 0, nullptr, {{2, 17}, {19, 39}, {0, 0}}},
      {"unbound with picture", FR_UNBOUND, 0, "###", {{2, 17}, {19, 39}, {54, 6}, {0, 0}}},
      {"table field", FR_FIELD, 0, "&&", {{2, 17}, {19, 39}, {3, 3}, {54, 5}, {0, 0}}},
      {"calculated", FR_FORMULA, 0, "###", {{2, 17}, {19, 39}, {0, 0}}},
      {"special field 1", FR_SPECIAL, SPF_TIME, nullptr, {{2, 17}, {19, 39}, {5, 2}, {0, 0}}},
      {"special field 3", FR_SPECIAL, SPF_RECNO, nullptr, {{2, 17}, {19, 39}, {5, 3}, {0, 0}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    FORMFIELD *f = field(d);
    f->binding.kind = c.kind;
    f->binding.special = c.special;
    f->binding.link = c.kind == FR_FIELD || c.special == SPF_RECNO ? kunden : nullptr;
    f->binding.field = 2;
    FFsetPicture(f, c.picture);
    EXPECT_EQ(fieldRecords(f), c.records);
  }
}

TEST_F(FieldClassTest, ADocumentRoundTripKeepsBindingChildAndPicture) {
  FORMMGR *d = docWithModel("KUNDEN");
  FORMFIELD *bound = field(d);
  bound->binding.kind = FR_FIELD;
  bound->binding.link = d->dataModel;
  bound->binding.field = 2;
  bound->binding.valueType = FT_TEXT;
  bound->binding.summary = reinterpret_cast<SUMMARYENTRY *>(0x1234); // a run-time handle
  FFsetPicture(bound, "&&&");
  setName(bound, "Name");
  FORMFIELD *labeled = field(d);
  void *label = Rs2CreateObject(nullptr, Rs2TextClass(nullptr));
  ASSERT_EQ(Rs2InsertChild(labeled, label, nullptr), 0);
  labeled->child = label;
  labeled->displayType = FDT_PLAIN; // the text child makes it labeled again
  FORMFIELD *special = field(d);
  special->binding.kind = FR_SPECIAL;
  special->binding.special = SPF_RECNO;
  special->binding.link = d->dataModel;
  special->displayType = FDT_GRAPHIC; // stored 6 becomes 0

  FORMMGR *back = readDoc(saveDoc(d));
  ASSERT_NE(back, nullptr);
  auto *b1 = FFfield(Rs2FindObjectInForm(back, "Name"));
  ASSERT_NE(b1, nullptr);
  EXPECT_EQ(b1->binding.kind, FR_FIELD);
  EXPECT_EQ(b1->binding.link, back->dataModel);
  EXPECT_EQ(b1->binding.field, 2);
  EXPECT_EQ(b1->binding.summary, nullptr);
  ASSERT_NE(b1->binding.picture, nullptr);
  EXPECT_STREQ(b1->binding.picture, "&&&");
  auto *b2 = FFfield(b1->obj.head.next);
  EXPECT_EQ(b2->displayType, FDT_LABELED);
  EXPECT_TRUE(b2->fieldFlags & FFF_TEXTLABEL);
  EXPECT_EQ(b2->child, b2->obj.head.firstChild);
  auto *b3 = FFfield(b2->obj.head.next);
  EXPECT_EQ(b3->displayType, FDT_PLAIN);
  EXPECT_EQ(b3->binding.link, back->dataModel);
}

TEST_F(FieldClassTest, ALinkNumberTheDocumentLacksUnbindsTheField) {
  FORMMGR *d = docWithModel("KUNDEN");
  TABLELINK *foreign = FMCREATETABLELINK(session_, "LIEFERANT");
  foreign->number = 5;
  FORMFIELD *f = field(d);
  setName(f, "Fremd");
  f->binding.kind = FR_FIELD;
  f->binding.link = foreign;
  f->binding.field = 1;
  FFsetPicture(f, "&&&");
  Bytes file = saveDoc(d);
  FMFREETABLELINK(foreign);
  f->binding.link = nullptr;
  FORMMGR *back = readDoc(file);
  ASSERT_NE(back, nullptr);
  auto *g = FFfield(Rs2FindObjectInForm(back, "Fremd"));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->binding.kind, FR_UNBOUND);
  EXPECT_EQ(g->binding.link, nullptr);
  EXPECT_STREQ(g->binding.picture, "&&&") << "the picture is the field's own";
}

// A stored field filter that the link's filter cannot take is reported at
// fix-up, and its block is dropped either way.
TEST_F(FieldClassTest, AStoredFilterThatCannotBeAppliedIsReported) {
  PostedErrors posted;
  FORMMGR *d = docWithModel("KUNDEN");
  TABLELINK *kunden = d->dataModel;
  FORMFIELD *f = field(d);
  f->binding.kind = FR_FIELD;
  f->binding.field = 2;
  f->storedLink = kunden->number;
  // Written for a table of one field: the field the Field shows (2) is not
  // one of the filter's fields.
  Bytes block = cat({words({6}), {1, 0, '>', '5', 0, 0}});
  ASSERT_EQ(FFreadFilterRecord(f, block.data(), block.size()), 0);
  void *objects[] = {d, f};
  FOFIXUPTABLE table{objects, 2};
  EXPECT_EQ(Rs2Slot<RS2_FIXUP>(&FieldClass, FO_fixup)(f, &table), 0);
  EXPECT_EQ(f->binding.link, kunden);
  EXPECT_EQ(f->storedFilter, nullptr);
  EXPECT_FALSE(posted.codes.empty()) << "the filter the table could not take is reported";
}

TEST_F(FieldClassTest, ACloneSharesOrCopiesThePictureText) {
  FORMMGR *d = makeDoc();
  FORMFIELD *f = field(d);
  FFsetPicture(f, "###");
  auto clone = Rs2Slot<RS2_CLONE>(&FieldClass, FO_clone);
  // Without mode bit 0x02 the copy shares the text; destroying it keeps it.
  auto *shared = FFfield(clone(f, 0, nullptr));
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(shared->binding.picture, f->binding.picture);
  EXPECT_TRUE(shared->obj.head.objFlags & OF_SHARESDATA);
  EXPECT_NE(shared->frame.thickness, 0) << "a copy takes the document's default thickness";
  Rs2DestroyObject(shared);
  EXPECT_STREQ(f->binding.picture, "###");
  // With it the copy owns a copy; bit 0x20 drops the binding.
  auto *own = FFfield(clone(f, 0x0002, nullptr));
  EXPECT_NE(own->binding.picture, f->binding.picture);
  EXPECT_STREQ(own->binding.picture, "###");
  Rs2DestroyObject(own);
  f->binding.kind = FR_FIELD;
  auto *unbound = FFfield(clone(f, 0x0020, nullptr));
  EXPECT_EQ(unbound->binding.kind, FR_UNBOUND);
  Rs2DestroyObject(unbound);
  EXPECT_STREQ(f->binding.picture, "###");
}

TEST_F(FieldClassTest, EnteringDataModeStartsAnUnboundFieldBlank) {
  FORMMGR *d = makeDoc();
  FORMFIELD *f = field(d);
  f->value.type = FV_TEXT;
  f->value.flags = FVF_OWNED;
  f->value.data.text = SrvStrDup("alt");
  f->displayType = FDT_OLE;
  f->valueFlags = FVL_SUMMARYOFF | FVL_STALE;
  auto runMode = Rs2Slot<RS2_SETRUNMODE>(&FieldClass, FO_setRunMode);
  runMode(f, 1);
  EXPECT_TRUE(f->value.flags & FVF_BLANK);
  EXPECT_STREQ(f->value.data.text, "");
  EXPECT_EQ(f->displayType, FDT_PLAIN);
  EXPECT_EQ(f->valueFlags & FVL_SUMMARYOFF, 0);
}

// Continuation blocks: a block names its skeleton (whose class frees and
// copies the data); blocks that name the owning class record are read too.
int g_freed = 0;
void freeData(void *, void *data, uint16_t) { g_freed += data != nullptr; }
void *copyData(void *, void *data) { return data; }

TEST_F(FieldClassTest, ContinuationBlocksAreFreedAndCopiedThroughTheirOwner) {
  OBJCLASS owner = FormObjClass;
  owner.name = "Skelett";
  owner.id = 400;
  owner.parent = &FormObjClass;
  owner.slots[FO_freeContinuations] = slotOf(freeData);
  owner.slots[FO_copyContinuations] = slotOf(copyData);
  ASSERT_EQ(Rs2RegisterClass(&owner, "Skelett"), 0);
  void *skeleton = Rs2CreateObject(nullptr, &owner);
  typedef void (*FREE)(void *, void *, uint16_t);
  typedef void *(*COPY)(void *, void *);
  auto freeLinks = Rs2Slot<FREE>(&FieldClass, FO_freeContinuations);
  auto copyLinks = Rs2Slot<COPY>(&FieldClass, FO_copyContinuations);
  int data = 0;
  for (void *second : {static_cast<void *>(skeleton), static_cast<void *>(&owner)}) {
    auto *block = static_cast<void **>(SrvAlloc(3 * sizeof(void *)));
    block[0] = skeleton, block[1] = second, block[2] = &data;
    void **copy = static_cast<void **>(copyLinks(nullptr, block));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy[2], &data);
    g_freed = 0;
    freeLinks(nullptr, block, 0);
    freeLinks(nullptr, copy, 0);
    EXPECT_EQ(g_freed, 2);
  }
  EXPECT_EQ(copyLinks(nullptr, nullptr), nullptr);
  freeLinks(nullptr, nullptr, 0);
  Rs2DestroyObject(skeleton);
  Rs2UnregisterClass(&owner);
}

} // namespace
