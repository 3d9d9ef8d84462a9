// The Bitmap's properties: the frame checked by the frame setter (a frame
// that leaves no room is refused and nothing changes, unless the frame
// fits itself to the picture), the output properties a picture does not
// have refused, the zoom and the fitting of frame and picture to each
// other, the scroll bars and kept places as bits, and the property table.
#include "fmbitmap.h"
#include "formtest.h"

#include <win/le.h>

#include <vector>

namespace {

// Sets and reads a Bitmap's properties by number through the class's property slots and compares
// return codes with the object's fields. The fixture gives a fresh Bitmap a rectangle of 1440 x
// 720 twips, and the low height decides which frames fit. Values travel as untyped pointers, so
// the variable passed must have the type the property expects. Within a test the steps build on
// each other, as a refused value must leave the result of the step before.
class BitmapProps : public formtest::FormFixture {
 protected:
  void SetUp() override {
    FormFixture::SetUp();
    doc_ = makeDoc();
    b_ = BMbitmap(FMCREATEOBJECTOFCLASS(doc_, &BitmapClass));
    auto insert = Rs2Slot<RS2_INSERTCHILD>(doc_->head.cls, FO_insertChild);
    ASSERT_TRUE(insert && insert(doc_, b_, 1, nullptr, 0) == 0);
    RS2RECT r{0, 0, 1440, 720};
    Rs2SetObjectRect(b_, &r);
  }
  // The slot takes a plain void pointer for setting as well as reading, hence the cast.
  uint16_t set(uint16_t id, uint16_t part, const void *v) {
    return Rs2Slot<RS2_SETPROP>(&BitmapClass, FO_setProperty)(b_, id, part, const_cast<void *>(v));
  }
  uint16_t get(uint16_t id, uint16_t part, void *v) {
    return Rs2Slot<RS2_GETPROP>(&BitmapClass, FO_getProperty)(b_, id, part, v);
  }
  FORMMGR *doc_ = nullptr;
  FORMBITMAP *b_ = nullptr;
};

TEST_F(BitmapProps, FramesGoThroughTheFrameSetter) {
  // The rows run in order on one Bitmap. A thickness of 60 takes 120 of the 720 twips of height,
  // while 400 would take 800 and is refused, so 60 must still be there afterwards.
  struct Case {
    const char *what;
    bool fit;
    uint16_t id, part;
    FRAMEVALUE frame; // for id 5; style and thickness for the parts
    uint16_t code;
    int16_t thickness; // afterwards
  } cases[] = {
      {"a whole frame", false, 5, 0, {FS_SOLID, 0x112233, 30}, 0, 30},
      {"a thickness that fits", false, 40, 5, {0, 0, 60}, 0, 60},
      {"a thickness that leaves no room", false, 40, 5, {0, 0, 400}, FMERR_BADVALUE, 60},
      {"a whole frame that leaves no room", false, 5, 0, {FS_SOLID, 0, 500}, FMERR_BADVALUE, 60},
      {"the same when the frame fits the picture", true, 40, 5, {0, 0, 400}, 0, 400},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    b_->obj.foFlags =
        c.fit ? uint16_t(b_->obj.foFlags | BMF_FITFRAME) : uint16_t(b_->obj.foFlags & ~BMF_FITFRAME);
    // Property 5 takes the whole frame record; the part property 40 takes only the 16-bit
    // thickness.
    const void *v = c.id == 5 ? static_cast<const void *>(&c.frame) : &c.frame.thickness;
    EXPECT_EQ(set(c.id, c.part, v), c.code);
    EXPECT_EQ(b_->frame.thickness, c.thickness);
  }
  uint8_t style = FS_NONE;
  EXPECT_EQ(set(38, 5, &style), 0);
  FRAMEVALUE back{};
  EXPECT_EQ(get(5, 0, &back), 0);
  EXPECT_EQ(back.style, FS_NONE);
  // Setting the style alone keeps the thickness left by the last row.
  EXPECT_EQ(back.thickness, 400);
}

TEST_F(BitmapProps, OutputPropertiesOfOtherObjectsAreRefused) {
  for (uint16_t id : {53, 54, 55, 56, 97, 141, 144, 181, 187}) {
    uint16_t w = 1, out = 0;
    EXPECT_EQ(set(id, 8, &w), FMERR_BADPROPERTY) << id;
    EXPECT_EQ(get(id, 0, &out), FMERR_BADPROPERTY) << id;
    EXPECT_EQ(get(id, 8, &out), FMERR_BADPROPERTY) << id;
  }
}

TEST_F(BitmapProps, ZoomAndFittingExcludeEachOther) {
  b_->scrollX = 300, b_->scrollY = 200;
  int16_t zoom = 250;
  EXPECT_EQ(set(BMP_ZOOM, 0, &zoom), 0);
  EXPECT_EQ(b_->scrollX, 0) << "the picture's top-left corner is shown again";
  EXPECT_EQ(b_->scrollY, 0);
  EXPECT_TRUE(b_->obj.foFlags & BMF_FITFRAME);
  zoom = BM_ZOOMFIT;
  EXPECT_EQ(set(BMP_ZOOM, 0, &zoom), 0);
  EXPECT_FALSE(b_->obj.foFlags & BMF_FITFRAME) << "a picture fitted to the frame";
  // Turning the fitting on must work from the fitted zoom that the step above left behind.
  uint16_t on = 1, out = 0;
  EXPECT_EQ(set(139, 9, &on), 0);
  EXPECT_EQ(b_->zoom, BM_ZOOMDEFAULT) << "fitting the frame to the picture ends the fitted zoom";
  EXPECT_EQ(get(139, 9, &out), 0);
  EXPECT_EQ(out, 1);
  for (int16_t bad : {int16_t(0), int16_t(-2), int16_t(3201)})
    EXPECT_EQ(set(BMP_ZOOM, 0, &bad), FMERR_BADVALUE);
}

TEST_F(BitmapProps, ScrollBarsAndKeptPlacesAreBits) {
  // Property 265 stands for both scroll bars: 0x0030 is 0x0010 and 0x0020 together.
  struct Case {
    uint16_t id, bits;
  } cases[] = {{57, 0x0010}, {58, 0x0020}, {265, 0x0030}, {51, 0x0001}, {52, 0x0002}};
  for (const Case &c : cases) {
    // The 9 is neither on nor off, so a getter that writes nothing fails the check for 1.
    uint16_t on = 1, off = 0, out = 9;
    // Starting from zero allows the whole flag word to be compared, which also catches stray bits.
    b_->obj.head.layoutFlags = 0;
    EXPECT_EQ(set(c.id, 0, &on), 0) << c.id;
    EXPECT_EQ(b_->obj.head.layoutFlags, c.bits) << c.id;
    EXPECT_EQ(get(c.id, 0, &out), 0) << c.id;
    EXPECT_EQ(out, 1) << c.id;
    EXPECT_EQ(set(c.id, 0, &off), 0) << c.id;
    EXPECT_EQ(b_->obj.head.layoutFlags, 0) << c.id;
  }
}

TEST_F(BitmapProps, TheTableListsTenPropertiesThatRead) {
  ASSERT_EQ(BitmapClass.propCount, 10);
  std::vector<uint16_t> ids;
  for (uint16_t i = 0; i < BitmapClass.propCount; ++i) ids.push_back(BitmapClass.props[i].id);
  // The order counts too, since the vectors are compared element by element.
  EXPECT_EQ(ids, (std::vector<uint16_t>{138, 206, 5, 88, 51, 52, 50, 57, 58, 265}));
  for (uint16_t id : ids) {
    if (id == BMP_VALUE) continue; // a value record of its own
    // Gives room for the largest answer in the loop, whichever type a property writes.
    union {
      uint16_t w;
      uint32_t l;
      FRAMEVALUE f;
    } v{};
    EXPECT_EQ(get(id, 0, &v), 0) << id;
  }
  int16_t zoom = 0;
  EXPECT_EQ(get(BMP_ZOOM, 0, &zoom), 0);
  EXPECT_EQ(zoom, BM_ZOOMDEFAULT);
}

} // namespace
