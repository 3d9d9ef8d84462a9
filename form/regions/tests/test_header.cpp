// The Header: its creation defaults, its stored record and its older
// versions, the frame index checked at fix-up, the properties an attached
// header refuses, the limits of a drag of its edges, its hit zones, and
// its destruction leaving no frame pointing to it.
#include "../fmrecord.h"
#include "fieldtest.h"
#include "fmtableframe.h"
#include "formfile.h"

#include <srv.h>

namespace {

using formtest::Bytes;

// Each test starts with a fresh document holding one TableFrame of 6000 by 3000. The helpers call
// the Header's class slots directly, so a test sees the return code of the class's own method.
class Header : public fieldtest::FieldFixture {
 protected:
  void SetUp() override {
    FieldFixture::SetUp();
    doc_ = makeDoc();
    frame_ = add(doc_, &TableFrameClass, 0, 0, 6000, 3000);
  }
  // Being a child of the frame does not fill in h->frame. A test that wants an attached header
  // sets that field itself.
  FORMHEADER *newHeader(void *in = nullptr, int32_t height = 600) {
    return HDheader(add(in ? in : frame_, &HeaderClass, 0, 0, 6000, height));
  }
  template <class F> F slot(int k) { return Rs2Slot<F>(&HeaderClass, k); }
  Bytes saved(void *o) {
    return formtest::written([&](SRVSTREAM *s) { EXPECT_EQ(slot<RS2_SAVE>(FO_save)(o, s, 1), 0); });
  }
  // The stream reads from the memory of b and is closed before the code is returned, so a failing
  // load leaves no stream open.
  uint16_t load(void *o, const Bytes &b) {
    SRVSTREAM *s = nullptr;
    SrvStreamOpenMemory(&s, b.data(), b.size(), SRVSTREAM_READ);
    uint16_t e = slot<RS2_LOAD>(FO_load)(o, s, 1);
    SrvStreamClose(s);
    return e;
  }
  // Cuts the saved bytes just before the record with tag 13, the Header's own, so that a test can
  // append a handmade one. Tag and length are 16-bit values, low byte first, and the length counts
  // from the start of the record: one of length 12 at offset 0 puts the next tag at offset 12.
  static Bytes formObjPart(const Bytes &b) {
    size_t at = 0;
    while (at + 4 <= b.size()) {
      uint16_t tag = uint16_t(b[at] | b[at + 1] << 8), len = uint16_t(b[at + 2] | b[at + 3] << 8);
      if (tag == 13) break;
      at += len;
    }
    return Bytes(b.begin(), b.begin() + long(at));
  }
  FORMMGR *doc_ = nullptr;
  FORMOBJ *frame_ = nullptr;
};

TEST_F(Header, ANewHeaderRepeatsHasNoFillAndNoFrame) {
  FORMHEADER *h = newHeader();
  EXPECT_EQ(h->hdrFlags, HDF_REPEAT);
  EXPECT_EQ(h->fill, FM_TRANSPARENT);
  EXPECT_EQ(h->frame, nullptr);
  EXPECT_FALSE(h->obj.foFlags & (0x0001 | FOF_EMBEDDABLE));
  // Painted without a frame it goes: marked dead, purged after the paint.
  RS2RECT r{0, 0, 6000, 600};
  EXPECT_EQ(slot<FO_DRAW>(FO_draw)(h, &r), 0);
  EXPECT_TRUE(Rs2IsLiveObject(h));
  EXPECT_TRUE(h->obj.head.objFlags & OF_DEAD);
}

TEST_F(Header, StoredHeaderAndItsOlderVersions) {
  FORMHEADER *h = newHeader();
  h->frame = frame_;
  h->hdrFlags = HDF_DETACHED | HDF_REPEAT;
  h->fill = 0x00ABCDEF;
  // With the bit clear in the saved FormObj part, the 0x0002 expected of versions 1 to 3 below can
  // only come from loading an older Header record.
  h->obj.foFlags &= uint16_t(~0x0002); // FormObj's records bring it back as saved
  // The frame is stored as an index, so the objects need their numbers before the save. The table
  // built for the fix-up must list them in the same order, with frame_ first.
  Rs2NumberObjects(doc_);
  Bytes b = saved(h);
  FORMHEADER *back = newHeader();
  ASSERT_EQ(load(back, b), 0);
  std::vector<void *> objects = {frame_, h, back};
  FOFIXUPTABLE t{objects.data(), uint16_t(objects.size())};
  ASSERT_EQ(slot<RS2_FIXUP>(FO_fixup)(back, &t), 0);
  EXPECT_EQ(back->frame, frame_);
  EXPECT_EQ(back->hdrFlags, HDF_DETACHED | HDF_REPEAT);
  EXPECT_EQ(back->fill, 0x00ABCDEFu);

  Bytes front = formObjPart(b), end = formtest::record(0, {});
  // Version 1 stores no fill, so it must load as transparent. The later ones store it low word
  // first: 0x1111, 0x0011 gives 0x00111111. Loading adds layout bit 0x0400 up to version 2 and
  // behaviour bit 0x0002 up to version 3; version 4 adds neither.
  struct Case {
    uint16_t version;
    Bytes data;
    uint32_t fill;
    uint16_t layout0400, behaviour0002;
  };
  const Case cases[] = {
      {1, formtest::words({HDF_REPEAT, 0}), FM_TRANSPARENT, 0x0400, 0x0002},
      {2,
       formtest::cat(
           {formtest::words({HDF_REPEAT}), formtest::words({0x1111, 0x0011}), formtest::words({0})}),
       0x00111111, 0x0400, 0x0002},
      {3,
       formtest::cat(
           {formtest::words({HDF_REPEAT}), formtest::words({0x1111, 0x0011}), formtest::words({0})}),
       0x00111111, 0, 0x0002},
      {4,
       formtest::cat(
           {formtest::words({HDF_REPEAT}), formtest::words({0x1111, 0x0011}), formtest::words({0})}),
       0x00111111, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.version);
    FMLOADVERSIONS v{};
    // Only the Header is presented as old. FormObj keeps its current version, because the front
    // part was written by the current save.
    for (uint16_t id : {uint16_t(CID_FORMOBJ), uint16_t(CID_HEADER)}) {
      v.met[id] = true;
      v.oldestRead[id] = 1;
      v.current[id] = id == CID_HEADER ? 4 : FormObjClass.curVersion;
      v.stored[id] = id == CID_HEADER ? c.version : FormObjClass.curVersion;
    }
    FmLoadVersionScope scope(&v);
    FORMHEADER *old = newHeader();
    // Both fields are cleared after creation so that the bits checked below come from the load and
    // not from a new header's defaults.
    old->obj.head.classLayoutFlags = 0;
    old->obj.foFlags = 0;
    ASSERT_EQ(load(old, formtest::cat({front, formtest::record(13, c.data), end})), 0);
    EXPECT_EQ(old->fill, c.fill);
    EXPECT_EQ(old->obj.head.classLayoutFlags & 0x0400, c.layout0400);
    EXPECT_EQ(old->obj.foFlags & 0x0002, c.behaviour0002);
  }
}

TEST_F(Header, AFrameIndexThatNamesNoTableFrameFailsTheLoad) {
  FORMHEADER *h = newHeader();
  Bytes front = formObjPart(saved(h)), end = formtest::record(0, {});
  FORMOBJ *box = add(doc_, &BoxClass, 0, 0, 10, 10);
  std::vector<void *> objects = {frame_, box};
  FOFIXUPTABLE t{objects.data(), uint16_t(objects.size())};
  // Indexes count from 1. Index 1 names frame_, 2 names a live object of the wrong class, 5 lies
  // beyond the two entries, and 0 means no frame and is accepted.
  for (auto [index, code] : {std::pair<uint16_t, uint16_t>{1, 0}, {2, FMERR_READ}, {5, FMERR_READ}, {0, 0}}) {
    SCOPED_TRACE(index);
    FORMHEADER *back = newHeader();
    Bytes data =
        formtest::cat({formtest::words({0}), formtest::words({0xFFFF, 0xFFFF}), formtest::words({index})});
    // The load itself accepts every index; a bad one is refused only at fix-up, when the object
    // table is at hand.
    ASSERT_EQ(load(back, formtest::cat({front, formtest::record(13, data), end})), 0);
    EXPECT_EQ(slot<RS2_FIXUP>(FO_fixup)(back, &t), code);
  }
}

TEST_F(Header, AnAttachedHeaderRefusesPositionAndOutputBits) {
  FORMHEADER *h = newHeader();
  // A frame together with a clear HDF_DETACHED makes the header attached. Setting that flag
  // further down is enough for the same position call to succeed.
  h->frame = frame_;
  auto set = slot<RS2_SETPROP>(FO_setProperty);
  int32_t pos[2] = {10, 10};
  uint16_t on = 1;
  EXPECT_EQ(set(h, FOP_POSITION, 0, pos), FMERR_NOACCESS);
  EXPECT_EQ(set(h, 51, 0, &on), FMERR_NOACCESS);
  // These ids are answered as unknown properties, not as forbidden ones, so the code differs from
  // the two checks above.
  for (uint16_t id : {33, 53, 54, 55, 56, 97, 139, 141, 144, 187})
    EXPECT_EQ(set(h, id, 0, &on), FMERR_BADPROPERTY) << id;
  EXPECT_EQ(slot<RS2_GETPROP>(FO_getProperty)(h, 97, 0, &on), FMERR_BADPROPERTY);
  int32_t negative[2] = {-1, 100};
  EXPECT_EQ(set(h, FOP_SIZE, 0, negative), FMERR_BADVALUE);
  // The height equals the present 600, so this is a change of width alone.
  int32_t wider[2] = {7000, 600};
  EXPECT_EQ(set(h, FOP_SIZE, 0, wider), 0);
  EXPECT_EQ(h->obj.head.width, 7000) << "an unchanged height changes only the width";
  EXPECT_EQ(h->obj.head.height, 600);
  h->hdrFlags |= HDF_DETACHED;
  EXPECT_EQ(set(h, FOP_POSITION, 0, pos), 0);
  EXPECT_EQ(h->obj.head.left, 10);
}

TEST_F(Header, ADragKeepsTheLabelsInsideTheHeader) {
  struct Case {
    const char *what;
    int32_t labelBottom; // 0: no label
    uint16_t zone;
    int32_t least; // the shortest height the drag may leave
  };
  const Case cases[] = {
      {"bottom handle with a label down to 500", 500, ZONE_BOTTOM, 575},
      {"bottom handle without labels", 0, ZONE_BOTTOM, 150},
      {"top handle without labels", 0, ZONE_TOP, 150},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    FORMHEADER *h = newHeader(doc_, 1000);
    h->frame = frame_;
    // The box starts 200 above the wanted bottom: for 500 it spans 300 to 500. The least height of
    // 575 therefore leaves 75 below it.
    if (c.labelBottom) add(h, &BoxClass, 100, c.labelBottom - 200, 500, 200);
    // Either handle is pulled 2000 towards the opposite edge of a header only 1000 high, so
    // without a limit the rectangle would turn over. The top handle shrinks the header by moving
    // down, hence the positive delta.
    RS2POINT delta{0, c.zone == ZONE_TOP ? 2000 : -2000};
    RS2RECT out{};
    slot<FO_DRAGRECT>(FO_dragRect)(h, c.zone, &delta, &out);
    EXPECT_GE(out.bottom - out.top, c.least);
  }
}

TEST_F(Header, AnAttachedHeaderIsHitOnlyInItsBody) {
  FORMHEADER *h = newHeader();
  h->frame = frame_;
  uint16_t zone = 0;
  // The bottom right corner is where a size handle would lie. A miss is accepted here; if the
  // header is hit, the zone must be the body.
  RS2POINT corner{6000, 600};
  void *hit = slot<FO_HITZONE>(FO_hitTestZone)(h, &corner, &zone);
  if (hit == h) { EXPECT_EQ(zone, ZONE_BODY); }
}

TEST_F(Header, DestroyingAHeaderLeavesNoFramePointingToIt) {
  FORMHEADER *h = newHeader();
  h->frame = frame_;
  // The two pointers are set by hand, one in each direction, because newHeader links neither.
  // Destroying the header has to clear the one held by the frame.
  TFtable(frame_)->header = &h->obj;
  Rs2DestroyObject(h);
  EXPECT_EQ(TFtable(frame_)->header, nullptr);
  // A detached header whose frame went first touches no freed frame.
  FORMHEADER *other = newHeader(doc_);
  other->hdrFlags |= HDF_DETACHED;
  FORMOBJ *second = add(doc_, &TableFrameClass, 0, 4000, 6000, 3000);
  // This header is a child of the document, so destroying the frame does not take it along, and
  // its own destruction then runs after the frame has gone.
  other->frame = second;
  Rs2DestroyObject(second);
  Rs2DestroyObject(other);
  EXPECT_FALSE(Rs2IsLiveObject(other));
}

} // namespace
