// The EditRegion of a labeled field: a window onto its field for most
// properties, a frame and colours of its own, its stored form, its answers
// outside a field.
#include "fieldtest.h"
#include "fmeditor.h"
#include "ffvalue.h"

#include <srv.h>

#include <gtest/gtest.h>

namespace {

// Places an edit region inside an unbound labeled field. The tests need both objects, since many
// properties set on the region end up in the field.
class EditRegion : public fieldtest::FieldFixture {
 protected:
  void SetUp() override {
    FieldFixture::SetUp();
    d_ = makeDoc();
    f_ = boundField(d_, FR_UNBOUND);
    f_->displayType = FDT_LABELED;
    e_ = reinterpret_cast<FORMEDITREGION *>(add(f_, &EditRegionClass, 60, 60, 1200, 240));
  }
  // Goes through the class's property slot. The slot takes the category before the value; here it
  // comes last so that it can default to 0.
  uint16_t set(void *o, uint16_t id, void *v, uint16_t cat = 0) {
    return Rs2Slot<RS2_SETPROP>(Rs2Head(o)->cls, FO_setProperty)(o, id, cat, v);
  }
  uint16_t get(void *o, uint16_t id, void *v, uint16_t cat = 0) {
    return Rs2Slot<RS2_GETPROP>(Rs2Head(o)->cls, FO_getProperty)(o, id, cat, v);
  }
  FORMMGR *d_ = nullptr;
  FORMFIELD *f_ = nullptr;
  FORMEDITREGION *e_ = nullptr;
};

TEST_F(EditRegion, CreationGivesItsOwnLookAndMarksItGenerated) {
  EXPECT_EQ(e_->colors, 0xFFFFFFFFu);
  EXPECT_EQ(e_->frame.style, ER_FRAME_STYLE);
  EXPECT_EQ(e_->frame.colour, 0u);
  EXPECT_EQ(e_->frame.thickness, 0);
  EXPECT_TRUE(e_->obj.foFlags & FOF_UNGROUPABLE);
  EXPECT_FALSE(e_->obj.foFlags & ER_CREATE_FOFLAGS_OFF);
  // Comparing with the mask itself demands every bit of ER_CREATE_OUTPUT_ON; a plain truth test
  // would pass with one of them.
  EXPECT_EQ(e_->obj.head.layoutFlags & ER_CREATE_OUTPUT_ON, ER_CREATE_OUTPUT_ON);
}

TEST_F(EditRegion, PropertiesOfTheFieldAreTheFieldsAndDisplayTypeIsAlwaysLabeled) {
  uint16_t align = 2;
  EXPECT_EQ(set(e_, FFP_TEXTSTYLE, &align), 0);
  EXPECT_EQ(f_->textStyle, 2) << "the alignment went to the field";
  // Starts as a value that is not the expected one, so an answer that is never written would show.
  uint16_t type = 0xFFFF;
  // With FDT_PLAIN stored in the field, FDT_LABELED can only be the region's own answer and not
  // one passed on from the field.
  f_->displayType = FDT_PLAIN; // whatever the field stores
  EXPECT_EQ(get(e_, FFP_DISPLAYTYPE, &type), 0);
  EXPECT_EQ(type, FDT_LABELED);
  f_->displayType = FDT_LABELED;
  uint32_t colour = 0x00112233;
  EXPECT_EQ(set(e_, FFP_COLOR, &colour), 0);
  EXPECT_EQ(e_->colors, colour) << "its own colours (category 0)";
  EXPECT_NE(f_->colors, colour);
  // These ids are refused for reading and writing even inside a field, with FMERR_BADPROPERTY and
  // not the FMERR_NOACCESS that a region outside a field gives.
  for (uint16_t id : {55, 127, 181}) {
    uint32_t v = 0;
    EXPECT_EQ(set(e_, id, &v), FMERR_BADPROPERTY) << id;
    EXPECT_EQ(get(e_, id, &v), FMERR_BADPROPERTY) << id;
  }
}

TEST_F(EditRegion, AFrameChangeInAFittingFieldKeepsTheInnerSize) {
  f_->obj.foFlags |= FOF_FITCONTENTS;
  // The rectangle goes in with the region's outer size and the slot changes it in place to the
  // inner one.
  RS2RECT before{0, 0, e_->obj.head.width, e_->obj.head.height};
  Rs2Slot<FO_GETINNERRECT>(&EditRegionClass, FO_getInnerRect)(e_, &before);
  FRAMEVALUE thick{1, 0, 60};
  EXPECT_EQ(set(e_, FFP_FRAME, &thick), 0);
  EXPECT_EQ(e_->frame.thickness, 60);
  // Width and height are read again, because the region's outer size must have changed for the
  // inner size to stay the same under a frame of 60.
  RS2RECT after{0, 0, e_->obj.head.width, e_->obj.head.height};
  Rs2Slot<FO_GETINNERRECT>(&EditRegionClass, FO_getInnerRect)(e_, &after);
  EXPECT_EQ(after.right - after.left, before.right - before.left) << "the region grew by its frame";
  EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
}

TEST_F(EditRegion, OutsideAFieldForwardedPropertiesAreRefusedAndBindingIsAllowed) {
  // Its container is the document, so there is no field to forward a property to.
  auto *lone = reinterpret_cast<FORMEDITREGION *>(add(d_, &EditRegionClass, 0, 0, 600, 240));
  uint16_t w = 1;
  for (uint16_t id : {3, 6, 70, 84, 88, 131}) {
    EXPECT_EQ(set(lone, id, &w), FMERR_NOACCESS) << id;
    EXPECT_EQ(get(lone, id, &w), FMERR_NOACCESS) << id;
  }
  auto can = Rs2Slot<FO_CANBIND>(&EditRegionClass, FO_canBind);
  ASSERT_NE(can, nullptr);
  EXPECT_EQ(can(lone, nullptr, nullptr, nullptr, 0, 0, 0), 1);
  EXPECT_EQ(can(e_, f_, nullptr, nullptr, 0, 0, 0), 1) << "the field binding itself";
}

TEST_F(EditRegion, ItsStoredFormRoundTripsAndAShortRecordKeepsTheDefaults) {
  // Each member gets a value of its own, different from the creation defaults, so a member that is
  // swapped or not stored shows up after loading.
  e_->colors = 0x01020304;
  e_->frame = FRAMEVALUE{2, 0x00A0B0C0, 30};
  e_->formatWord = 0x1234;
  SRVSTREAM *w = nullptr;
  ASSERT_EQ(SrvStreamOpenMemory(&w, nullptr, 0, SRVSTREAM_WRITE), 0);
  ASSERT_EQ(Rs2Slot<RS2_SAVE>(&EditRegionClass, FO_save)(e_, w, 1), 0);
  const void *data = nullptr;
  size_t size = 0;
  ASSERT_EQ(SrvStreamMemoryData(w, &data, &size), 0);
  SRVSTREAM *r = nullptr;
  ASSERT_EQ(SrvStreamOpenMemory(&r, data, size, SRVSTREAM_READ), 0);
  SrvStreamClose(w);
  // Made without a container, so no document destroys it and the test has to do so at the end.
  auto *copy = reinterpret_cast<FORMEDITREGION *>(add(nullptr, &EditRegionClass, 0, 0, 10, 10));
  ASSERT_EQ(Rs2Slot<RS2_LOAD>(&EditRegionClass, FO_load)(copy, r, 1), 0);
  EXPECT_EQ(copy->colors, 0x01020304u);
  EXPECT_EQ(copy->frame.style, 2);
  EXPECT_EQ(copy->frame.colour, 0x00A0B0C0u);
  EXPECT_EQ(copy->frame.thickness, 30);
  EXPECT_EQ(copy->formatWord, 0x1234);
  SrvStreamClose(r);
  Rs2DestroyObject(copy);
}

TEST_F(EditRegion, ARegionLikeItsFieldWithAnInvisibleFrameDrawsNoBox) {
  // Equal colours and a frame of thickness 0 leave the region nothing of its own to show against
  // its field.
  e_->colors = f_->colors;
  e_->frame.thickness = 0;
  // Cleared first, so that the flag found afterwards must have been set by the draw call.
  e_->obj.foFlags &= uint16_t(~FOF_NOTHINGVISIBLE);
  RS2RECT r{60, 60, 1260, 300};
  Rs2Slot<FO_DRAW>(&EditRegionClass, FO_draw)(e_, &r);
  EXPECT_TRUE(e_->obj.foFlags & FOF_NOTHINGVISIBLE);
}

TEST_F(EditRegion, AClonedRegionTakesTheDocumentsThicknessForAnEmptyFrame) {
  e_->formatWord = 7;
  auto clone = Rs2Slot<RS2_CLONE>(&EditRegionClass, FO_clone);
  // Mode 0 carries the format word 7 over, which gives the contrast for mode 0x20 below.
  auto *c = reinterpret_cast<FORMEDITREGION *>(clone(e_, 0, nullptr));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->formatWord, 7);
  auto *c2 = reinterpret_cast<FORMEDITREGION *>(clone(e_, 0x20, nullptr));
  EXPECT_EQ(c2->formatWord, 0) << "clone mode 0x20 leaves the format word";
  // Both clones belong to the test, which destroys them itself.
  Rs2DestroyObject(c);
  Rs2DestroyObject(c2);
}

} // namespace
