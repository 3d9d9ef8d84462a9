// Drawing services on a window of the Windows layer: XOR handles drawn
// twice leave the pixels as they were, the box painter's outline rule, the
// design outline, the frame checks (patterned thickness limit on screen and
// printer, colour always accepted, children pushed out refused).
#include "fieldref.h"
#include "painttest.h"

using namespace formtest;

namespace {

// The window is 200 by 150 pixels and object coordinates are in twips. At 96 pixels per inch one
// pixel is 1440 / 96 = 15 twips, so a position of 150 is pixel 10. The pixel checks below count on
// this ratio.
class Drawing : public PaintFixture {
 protected:
  Drawing() : PaintFixture(200, 150) {}
  void SetUp() override {
    PaintFixture::SetUp();
    doc_->viewFlags[0] |= VF_OUTLINES;
  }
};

TEST_F(Drawing, HandlesDrawnTwiceLeaveThePixels) {
  FORMOBJ *o = add(doc_, &BoxClass, 300, 300, 1500, 900);
  // The three channels of this colour differ, so an XOR that failed to restore one of them would
  // show in the comparison.
  paint(RGB(40, 120, 200));
  const auto before = pixels();
  FOBDRAWNIBS(o);
  EXPECT_NE(pixels(), before) << "the handles show";
  FOBDRAWNIBS(o);
  EXPECT_EQ(pixels(), before);
  o->foFlags |= FOF_TEXTINPUT;
  FOBDRAWNIBS(o);
  FOBDRAWNIBS(o);
  EXPECT_EQ(pixels(), before) << "also with the text-input frame";
  o->selFlags |= SEL_CURRENT;
  // One call is enough here: had the handles or the text-input frame been drawn, a single XOR
  // would have left the pixels changed.
  FOBDRAWNIBS(o);
  EXPECT_EQ(pixels(), before) << "the current object has no handles";
}

TEST_F(Drawing, TransparentEmptyBoxIsOutlinedInstead) {
  FORMOBJ *o = add(doc_, &BoxClass, 0, 0, 1500, 900);
  // Cleared first, so that finding the flag set afterwards proves the painter set it.
  o->foFlags &= ~FOF_OUTLINE;
  RS2RECT r{150, 150, 1500, 900};
  EXPECT_EQ(FOBDRAWBOX(o, &r, FM_TRANSPARENT, FILLVALUE{FM_NOCOLOUR, 1, 0}, FRAMEVALUE{FS_NONE, 0, 15}), 0);
  EXPECT_TRUE(o->foFlags & FOF_OUTLINE);
  // Pixel 20 is 300 twips, well inside the rectangle that starts at 150.
  EXPECT_EQ(at(20, 20), RGB(255, 255, 255)) << "nothing drawn";
  // Only the frame differs from the first call. A visible frame makes the box draw itself, so the
  // painter returns 1 and takes back the outline flag it set before.
  EXPECT_EQ(FOBDRAWBOX(o, &r, FM_TRANSPARENT, FILLVALUE{FM_NOCOLOUR, 1, 0},
                       FRAMEVALUE{FS_SOLID, RGB(0, 0, 255), 15}),
            1);
  EXPECT_FALSE(o->foFlags & FOF_OUTLINE);
  EXPECT_EQ(at(10, 10), RGB(0, 0, 255)) << "the frame's top-left pixel";
}

TEST_F(Drawing, DesignOutlineOnlyInDesignModeWithOutlinesShown) {
  FORMOBJ *o = add(doc_, &BoxClass, 0, 0, 1500, 900);
  RS2RECT r{150, 150, 1500, 900};
  // SetUp has already switched the outlines on, so design mode is the one condition that changes
  // between the two calls.
  doc_->docFlags &= ~DF_DESIGNMODE;
  EXPECT_EQ(FOBFRAMEOBJECT(o, &r), 0);
  doc_->docFlags |= DF_DESIGNMODE;
  EXPECT_EQ(FOBFRAMEOBJECT(o, &r), 1);
  EXPECT_EQ(at(10, 10), RGB(191, 191, 191));
  // This object belongs to no document, so the test destroys it itself at the end.
  FORMOBJ *alone = add(nullptr, &BoxClass, 0, 0, 10, 10);
  EXPECT_EQ(FOBFRAMEOBJECT(alone, &r), 0) << "no document, nothing drawn";
  EXPECT_EQ(FOBGETDEVICE(alone), FODEV_NONE);
  Rs2DestroyObject(alone);
}

// On the screen a patterned frame may be at most one pixel thick: 1440 / 96 = 15 twips fit and 16
// do not, and at 120 pixels per inch the limit is 1440 / 120 = 12. The printer rows expect a limit
// of 5. Solid frames pass at 200.
TEST_F(Drawing, PatternedFrameThicknessLimit) {
  FORMOBJ *o = add(doc_, &BoxClass, 0, 0, 3000, 3000);
  FRAMEVALUE current{FS_SOLID, 0, 15};
  struct Case {
    const char *what;
    bool printer;
    int ppi;
    uint8_t style;
    int16_t thickness;
    int fits;
  };
  const Case cases[] = {
      {"dotted 15 twips on a 96 ppi screen", false, 96, 2, 15, 1},
      {"dotted 16 twips on a 96 ppi screen", false, 96, 2, 16, 0},
      {"solid frames have no limit", false, 96, FS_SOLID, 200, 1},
      {"dotted 5 twips on the printer", true, 300, 2, 5, 1},
      {"dotted 6 twips on the printer", true, 300, 2, 6, 0},
      {"a 120 ppi screen allows 12", false, 120, 1, 12, 1},
  };
  for (const Case &c : cases) {
    SrvSetScreenPixelsPerInch(c.ppi);
    // The bit is set or cleared in each row, so the screen row after the printer rows does not
    // inherit their state.
    doc_->viewFlags[0] =
        static_cast<uint16_t>(c.printer ? doc_->viewFlags[0] & ~VF_SCREEN : doc_->viewFlags[0] | VF_SCREEN);
    FRAMEVALUE cand{c.style, 0, c.thickness};
    EXPECT_EQ(FOframeThicknessFits(o, &current, FOPROP_FRAME, &cand), c.fits) << c.what;
  }
  // The resolution is not kept in the document, so it outlives this test. Tests that compute
  // pixels from 15 twips need 96 again.
  SrvSetScreenPixelsPerInch(96);
}

TEST_F(Drawing, FrameChecks) {
  FORMOBJ *c = add(doc_, &BoxClass, 0, 0, 3000, 3000);
  c->head.classLayoutFlags |= 0x0080;
  // The child is as wide as its container, so no inset can grow without pushing it over the right
  // edge.
  add(c, &BoxClass, 0, 0, 3000, 100); // reaches the right edge
  FRAMEVALUE current{FS_SOLID, 0, 0};
  uint32_t colour = RGB(255, 0, 0);
  EXPECT_EQ(FOsetFrameProperty(c, &current, FOPROP_FRAMECOLOUR, &colour, FOFRAME_CHECK), 1);
  int16_t thick = 150;
  EXPECT_EQ(FOsetFrameProperty(c, &current, FOPROP_FRAMETHICKNESS, &thick, FOFRAME_CHECK), 0)
      << "the children would be pushed out";
  FORMOBJ *small = add(doc_, &BoxClass, 0, 0, 200, 200);
  // A frame takes its thickness on both sides: 2 * 150 = 300 is more than the 200 available. The
  // 30 tried below takes 60 and leaves 140.
  int16_t huge = 150;
  EXPECT_EQ(FOsetFrameProperty(small, &current, FOPROP_FRAMETHICKNESS, &huge, FOFRAME_CHECK), 0)
      << "no inner space left";
  int16_t fine = 30;
  EXPECT_EQ(FOsetFrameProperty(small, &current, FOPROP_FRAMETHICKNESS, &fine, FOFRAME_CHECK), 1);
  // The list is walked up to FRAMECHOICE_END. In the 200 wide box, 15 leaves 170 inside, while 300
  // needs 600 and is refused.
  FRAMECHOICE choices[] = {{1, {0, 0, 15}, 0}, {2, {0, 0, 300}, 0}, {FRAMECHOICE_END, {}, 0}};
  FOBCHECKFRAMEVALUES(small, &current, FOPROP_FRAMETHICKNESS, choices, 0);
  EXPECT_FALSE(choices[0].flags & FRAMECHOICE_REFUSED);
  EXPECT_TRUE(choices[1].flags & FRAMECHOICE_REFUSED);
  FRAMEVALUE none{FS_NONE, 0, 0};
  // The same array is passed again. The first choice was not refused in the first pass, so its
  // flag can only come from this call.
  FOBCHECKFRAMEVALUES(small, &none, FOPROP_FRAMETHICKNESS, choices, 0);
  EXPECT_TRUE(choices[0].flags & FRAMECHOICE_REFUSED) << "no thickness for an invisible frame";
}

TEST_F(Drawing, AThickerFrameMovesTheChildrenBy) {
  FORMOBJ *c = add(doc_, &BoxClass, 0, 0, 3000, 3000);
  FORMOBJ *k = add(c, &BoxClass, 100, 100, 200, 200);
  FRAMEVALUE current{FS_SOLID, 0, 15};
  int16_t thick = 45;
  ASSERT_EQ(FOsetFrameProperty(c, &current, FOPROP_FRAMETHICKNESS, &thick, FOFRAME_CHECK | FOFRAME_APPLY), 1);
  // The frame grows from 15 to 45, so the children move by 30: 100 + 30 = 130 in both directions.
  EXPECT_EQ(k->head.left, 130) << "moved by the inset's growth";
  EXPECT_EQ(k->head.top, 130);
}

TEST_F(Drawing, DefaultThicknessAndGrabSize) {
  EXPECT_EQ(FMGETDEFAULTTHICKNESS(doc_), 15);
  // Without the screen bit the default thickness becomes 20. A null document gets the screen's 15.
  doc_->viewFlags[0] &= ~VF_SCREEN;
  EXPECT_EQ(FMGETDEFAULTTHICKNESS(doc_), 20);
  EXPECT_EQ(FMGETDEFAULTTHICKNESS(nullptr), 15);
  EXPECT_EQ(FMgrabSize(doc_), 105) << "7 pixels at 96 ppi";
}

} // namespace

namespace {

TEST(FieldRefs, EqualityByKind) {
  // Invented addresses: they may be compared but not followed. Equality has to treat a link as a
  // plain address, or this test would crash.
  TABLELINK *l1 = reinterpret_cast<TABLELINK *>(0x1000), *l2 = reinterpret_cast<TABLELINK *>(0x2000);
  struct Case {
    const char *what;
    FIELDREF a, b;
    uint16_t equal;
  };
  // Some rows differ in members that must not count. The same table field has 1 against 2 in its
  // second member, special fields differ in link and field number but share the id 5, and unbound
  // references are equal whatever else they hold.
  const Case cases[] = {
      {"different kinds", {FR_FIELD, 0, 0, l1, 1, 0, nullptr}, {FR_SPECIAL, 0, 0, l1, 1, 0, nullptr}, 0},
      {"the same table field", {FR_FIELD, 1, 0, l1, 3, 0, nullptr}, {FR_FIELD, 2, 0, l1, 3, 0, nullptr}, 1},
      {"another link", {FR_FIELD, 0, 0, l1, 3, 0, nullptr}, {FR_FIELD, 0, 0, l2, 3, 0, nullptr}, 0},
      {"another summary", {FR_FIELD, 0, 1, l1, 3, 0, nullptr}, {FR_FIELD, 0, 2, l1, 3, 0, nullptr}, 0},
      {"special fields by id",
       {FR_SPECIAL, 0, 0, nullptr, 0, 5, nullptr},
       {FR_SPECIAL, 0, 0, l1, 9, 5, nullptr},
       1},
      {"formulas with other texts",
       {FR_FORMULA, 0, 0, nullptr, 0, 0, "[A]+1"},
       {FR_FORMULA, 0, 0, nullptr, 0, 0, "[B]"},
       0},
      {"formulas with the same text",
       {FR_FORMULA, 0, 0, nullptr, 0, 0, "[A]+1"},
       {FR_FORMULA, 0, 0, nullptr, 0, 0, "[A]+1"},
       1},
      {"two unbound references",
       {FR_UNBOUND, 0, 0, l1, 1, 0, nullptr},
       {FR_UNBOUND, 0, 0, l2, 2, 0, nullptr},
       1},
  };
  for (const Case &c : cases) EXPECT_EQ(FOBFIELDEQUAL(&c.a, &c.b), c.equal) << c.what;
  char name[256];
  FIELDREF unnamed{FR_SPECIAL, 0, 0, nullptr, 0, 9, nullptr}; // special ids from 9 have no caption
  EXPECT_EQ(FOBFIELDNAME(&unnamed, name), SRVERR_FAILED) << "an empty name is an error";
}

} // namespace
