// The Ellipse: the inside test and the allowed coordinate on the curve
// (near 32767 twips, empty and degenerate ellipses), hits and zones only
// inside the curve, children refused or corrected so that they stay
// inside (at zooms of 25 %, 100 % and 400 %), children kept in place when
// the left edge is dragged, and drawing of fill, pattern and outline.
#include "shapetest.h"

#include "fmdesignsvc.h"

using namespace shapetest;

namespace {

// Tests the curve first as plain arithmetic and then as a limit on what the mouse hits, where
// children may go and what is painted. The geometry functions need no document; the other tests
// use an Ellipse in the shared one and call its slots directly. When a child is placed, rectangle
// and delta go in as wished and come back corrected, so both are checked afterwards. The zoom
// belongs to the shared document and is set back to 1024, which is 100 %, by the tests that change
// it.
TEST(EllipseGeometry, InsideTestsWithoutOverflow) {
  struct Case {
    const char *what;
    RS2RECT r;
    int32_t x, y;
    bool inside;
  } cases[] = {
      {"the centre", {0, 0, 1000, 600}, 500, 300, true},
      {"a corner of the box", {0, 0, 1000, 600}, 20, 20, false},
      {"exactly on the curve is outside", {0, 0, 1000, 600}, 1000, 300, false},
      {"just inside the curve", {0, 0, 1000, 600}, 999, 300, true},
      {"zero width", {0, 0, 0, 600}, 0, 300, false},
      {"zero height", {0, 0, 1000, 0}, 500, 0, false},
      {"upside down", {0, 600, 1000, 0}, 500, 300, false},
      {"near 32767", {0, 0, 32767, 32767}, 16383, 16383, true},
      {"near 32767, a corner", {0, 0, 32767, 32767}, 32000, 32000, false},
      {"the whole 32-bit range", {INT32_MIN / 2, INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2}, 0, 0, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SHPinEllipse(c.r, c.x, c.y), c.inside);
  }
  // The result is the height of the curve over the axis at distance x from the centre, with half
  // axes a and b. For x = 60, a = 100 and b = 50 that is 50 * sqrt(1 - 0.36) = 40. Beyond the end
  // of the axis, or with a half axis of 0, the answer is 0, not an error.
  struct Y {
    int64_t x, a, b;
    int32_t y;
  } ys[] = {{0, 100, 50, 50},
            {100, 100, 50, 0},
            {60, 100, 50, 40},
            {200, 100, 50, 0} /* beyond the axis */,
            {10, 0, 50, 0} /* no ellipse */,
            {0, 32767, 32767, 32767}};
  for (const Y &y : ys) EXPECT_EQ(SHPellipseY(y.x, y.a, y.b), y.y) << y.x << " " << y.a << " " << y.b;
}

struct Ellipse : ShapePaint {
  // An Ellipse uses the same record as a Box, with fill, frame and pattern; the class given here
  // makes the difference.
  FORMBOX *ellipse(int32_t l, int32_t t, int32_t w, int32_t h) {
    return reinterpret_cast<FORMBOX *>(add(doc_, &EllipseClass, l, t, w, h));
  }
  uint16_t place(FORMBOX *e, void *child, RS2POINT *delta, RS2RECT *rect, uint16_t mode = 1) {
    return Rs2Slot<RS2_PLACECHILD>(&EllipseClass, FO_placeChild)(e, child, delta, rect, mode);
  }
};

TEST_F(Ellipse, HitsOnlyInsideTheCurveAndHandlesStayOnTheBox) {
  FORMBOX *e = ellipse(1500, 1500, 3000, 1500);
  e->obj.selFlags |= SEL_SELECTED; // FormObj's own test then answers the object
  // The point (1560, 1560) lies in the bounding box but not in the curve: with half axes of 1500
  // and 750 it is 0.96 and 0.92 of them away from the centre, and the sum of the squares, about
  // 1.77, is above 1.
  auto hit = [&](int32_t x, int32_t y) {
    RS2POINT p{x, y};
    return Rs2Slot<FO_HITTEST>(&EllipseClass, FO_hitTest)(e, &p) == e;
  };
  EXPECT_TRUE(hit(3000, 2250)) << "the centre";
  EXPECT_FALSE(hit(1560, 1560)) << "a corner of the box";
  auto zoneAt = [&](int32_t x, int32_t y, void **who) -> int {
    uint16_t zone = 0;
    RS2POINT p{x, y};
    *who = Rs2Slot<FO_HITZONE>(&EllipseClass, FO_hitTestZone)(e, &p, &zone);
    return zone;
  };
  void *who = nullptr;
  e->obj.selFlags &= ~SEL_SELECTED;
  zoneAt(1560, 1560, &who);
  EXPECT_EQ(who, nullptr) << "the body ends at the curve";
  e->obj.selFlags |= SEL_SELECTED;
  // The handles sit at the corners of the bounding box, outside the curve. They must be tested
  // before the curve, or a selected Ellipse could not be resized at its corners.
  EXPECT_EQ(zoneAt(1510, 1510, &who), ZONE_TOPLEFT) << "a selected Ellipse's handle stays on the box";
  EXPECT_EQ(who, e);
  EXPECT_EQ(zoneAt(4490, 2990, &who), ZONE_BOTTOMRIGHT);
  e->obj.selFlags &= ~SEL_SELECTED;
  EXPECT_EQ(zoneAt(3000, 2250, &who), ZONE_BODY);
  EXPECT_EQ(who, e);
  // The child covers 1500 to 1800 on the form, around the point where the bare Ellipse was not
  // hit. Children are therefore asked even where the Ellipse itself lets the point through.
  FORMOBJ *child = add(e, &BoxClass, 0, 0, 300, 300);
  zoneAt(1560, 1560, &who);
  EXPECT_EQ(who, child) << "a child in the corner is hit";
}

TEST_F(Ellipse, AChildThatSticksOutIsNotTakenIn) {
  FORMBOX *e = ellipse(0, 0, 3000, 1500);
  e->frame.thickness = 15;
  struct Case {
    const char *what;
    RS2RECT child; // form rectangle
    uint16_t answer;
  } cases[] = {{"well inside", {1000, 500, 2000, 1000}, 0},
               {"a corner outside", {100, 100, 1000, 700}, FMERR_EMBEDTOOBIG},
               {"as big as the box", {0, 0, 3000, 1500}, FMERR_EMBEDTOOBIG}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    FORMOBJ *k = add(doc_, &BoxClass, c.child.left, c.child.top, c.child.right - c.child.left,
                     c.child.bottom - c.child.top);
    // The last argument asks for the fit to be checked. The second case has its corner at (100,
    // 100): measured from the centre, 1400 / 1500 and 650 / 750 give squares that add up to about
    // 1.62, so it is outside although it lies well within the bounding box.
    EXPECT_EQ(Rs2Slot<FO_CANEMBED>(&EllipseClass, FO_canEmbed)(e, k, 1), c.answer);
    EXPECT_EQ(Rs2Slot<FO_CANEMBED>(&EllipseClass, FO_canEmbed)(e, k, 0), 0) << "no check asked";
  }
}

TEST_F(Ellipse, MovesOfAChildAreCorrectedAtEachZoom) {
  // An Ellipse of 2880 x 1440 twips, no frame; a child of 240 x 240 in the
  // middle is moved down by 1200 twips, far out of the curve.
  struct Case {
    const char *what;
    int32_t zoomScale;
    int32_t dx, dy;
    bool corrected;
    int32_t bottomMax; // where the child's bottom may end up at most
  } cases[] = {
      {"25 %: device pixels", 256, 0, 1200, true, 1440},
      {"100 %: device pixels", 1024, 0, 1200, true, 1440},
      {"400 %: sixteenths of twips", 4096, 0, 1200, true, 1440},
      {"a move that stays inside", 1024, 0, 100, false, 1440},
      {"a diagonal move out is taken back", 1024, 1200, 1200, true, 840},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    doc_->zoomScale = c.zoomScale;
    doc_->designState |= DS_MOVING; // a move: both edges follow the correction
    Rs2SetDeviceMapping(doc_, 0, uint16_t(std::min(c.zoomScale, 0xFFFF)));
    FORMBOX *e = ellipse(0, 0, 2880, 1440);
    e->frame.thickness = 0;
    FORMOBJ *k = add(e, &BoxClass, 1320, 600, 240, 240);
    // Rectangle and delta describe the same move and must agree on entry: the child's old place
    // plus the delta gives the rectangle.
    RS2POINT delta{c.dx, c.dy};
    RS2RECT r{1320 + c.dx, 600 + c.dy, 1560 + c.dx, 840 + c.dy};
    uint16_t flags = place(e, k, &delta, &r);
    EXPECT_EQ(bool(flags & 0x0004), c.corrected);
    // The child's lower corners are 120 twips from the middle, where the curve is about 717 below
    // the centre at 720. Its bottom can so reach about 1437, just under the 1440 of the box, and
    // the lower limit of 1300 rules out a correction that goes too far.
    EXPECT_LE(r.bottom, c.bottomMax);
    if (c.corrected && !c.dx) {
      EXPECT_GT(r.bottom, 1300) << "pulled back to the curve, not further";
      EXPECT_EQ(delta.y, r.top - 600) << "the delta follows the rectangle";
    }
    // A move out to the right and down is not shortened along its way but undone: the delta's x
    // returns to 0 and the bottom to at most the old 840.
    if (c.dx) { EXPECT_EQ(delta.x, 0); }
    Rs2DestroyObject(e);
  }
  doc_->zoomScale = 1024;
}

// At 400 % the calculation uses sixteenths of a twip, so the half axis becomes about 262000, and
// its square no longer fits in 32 bits. An overflow would show as a child left outside or thrown
// far back, hence the narrow range for its bottom.
TEST_F(Ellipse, LargeRectanglesAndZoomsDoNotOverflow) {
  for (int32_t zoom : {256, 1024, 4096}) {
    SCOPED_TRACE(zoom);
    doc_->zoomScale = zoom;
    Rs2SetDeviceMapping(doc_, 0, uint16_t(zoom));
    FORMBOX *e = ellipse(0, 0, 32767, 32767);
    FORMOBJ *k = add(e, &BoxClass, 15000, 15000, 2000, 2000);
    RS2POINT delta{0, 20000};
    RS2RECT r{15000, 35000, 17000, 37000};
    EXPECT_TRUE(place(e, k, &delta, &r) & 0x0004);
    EXPECT_LE(r.bottom, 32767);
    EXPECT_GT(r.bottom, 30000);
    RS2POINT in{16383, 16383};
    EXPECT_TRUE(SHPinEllipseAtZoom(doc_, {0, 0, 32767, 32767}, in));
    Rs2DestroyObject(e);
  }
  doc_->zoomScale = 1024;
}

TEST_F(Ellipse, DraggingTheLeftEdgeKeepsTheChildrenInPlace) {
  FORMBOX *e = ellipse(1000, 1000, 4000, 2000);
  FORMOBJ *k = add(e, &BoxClass, 1800, 800, 400, 400); // at 2800, 1800 on the page
  RS2POINT delta{-500, 0};
  RS2RECT out;
  // A child's position counts from the left edge of the Ellipse, so moving that edge by -500 would
  // carry the child along. The drag adds 500 to its left: 500 + 2300 is 2800 again, as 1000 + 1800
  // was before.
  uint16_t changed = Rs2Slot<FO_DRAGRECT>(&EllipseClass, FO_dragRect)(e, ZONE_LEFT, &delta, &out);
  EXPECT_EQ(changed, RD_LEFT);
  EXPECT_EQ(out.left, 500);
  EXPECT_EQ(k->head.left, 2300) << "shifted against the edge: the same place on the page";
  EXPECT_EQ(delta.x, -500);
}

TEST_F(Ellipse, FillPatternAndOutline) {
  struct Case {
    const char *what;
    uint32_t fill;
    FILLPATTERN pattern;
    FRAMEVALUE frame;
    COLORREF centre, corner, edge, inside;
  } cases[] = {
      {"filled and framed",
       RGB(0, 0, 255),
       {0, 0},
       {0, RGB(255, 0, 0), 15},
       RGB(0, 0, 255),
       RGB(255, 255, 255),
       RGB(255, 0, 0),
       RGB(0, 0, 255)},
      {"solid pattern",
       RGB(0, 0, 255),
       {RGB(0, 255, 0), 1},
       {5, 0, 0},
       RGB(0, 255, 0),
       RGB(255, 255, 255),
       RGB(0, 255, 0),
       RGB(0, 255, 0)},
      {"outline only, three pixels",
       FM_TRANSPARENT,
       {0, 0},
       {0, RGB(255, 0, 0), 45},
       RGB(255, 255, 255),
       RGB(255, 255, 255),
       RGB(255, 0, 0),
       RGB(255, 0, 0)},
  };
  // The ellipse spans pixels 20..219 x 20..119: centre (120, 70), left edge
  // (20, 70). Without design outlines (the grey box of the bounding rectangle).
  doc_->viewFlags[0] &= ~VF_OUTLINES;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    paint(RGB(255, 255, 255));
    FORMBOX *e = ellipse(300, 300, 3000, 1500);
    e->fill = c.fill, e->pattern = c.pattern, e->frame = c.frame;
    draw(e);
    // The four points separate the layers: the centre shows fill or pattern, (25, 25) must stay
    // white because it is in the box but outside the curve, and (20, 70) is the frame if there is
    // one. At (22, 70) a frame of one pixel has ended, while one of three pixels still covers it.
    EXPECT_EQ(px(120, 70), c.centre);
    EXPECT_EQ(px(25, 25), c.corner) << "outside the curve";
    EXPECT_EQ(px(20, 70), c.edge) << "the leftmost pixel";
    EXPECT_EQ(px(22, 70), c.inside) << "two pixels in";
    Rs2DestroyObject(e);
  }
}

TEST_F(Ellipse, OnThePrinterPage) {
  printer();
  FORMBOX *e = ellipse(0, 0, 2880, 1440); // 600 x 300 pixels at 300 dpi
  e->fill = RGB(0, 0, 255), e->frame = {0, RGB(255, 0, 0), 20};
  draw(e);
  EXPECT_EQ(px(300, 150), RGB(0, 0, 255));
  // 20 twips are four pixels here. On row 150, the middle, the curve runs nearly upright, so the
  // frame's full thickness can be read along the row.
  EXPECT_EQ(run(150, 1, 4, RGB(255, 0, 0)), "####") << "four pixels of frame at the left edge";
  EXPECT_EQ(px(8, 150), RGB(0, 0, 255));
  EXPECT_EQ(px(5, 5), RGB(255, 255, 255));
}

TEST_F(Ellipse, RefusedPropertiesAndTheFrame) {
  FORMBOX *e = ellipse(0, 0, 1000, 1000);
  for (uint16_t id : {33, 55, 56, 97, 139, 141, 144, 187}) {
    uint16_t v = 0;
    // The part number must not matter for a refused property; setting passes 5, reading passes 0.
    EXPECT_EQ(set(e, id, &v, 5), FMERR_BADPROPERTY) << id;
    EXPECT_EQ(get(e, id, &v), FMERR_BADPROPERTY) << id;
  }
  FRAMEVALUE frame{1, 0, 90};
  // A broken style with 90 twips, six pixels, is kept here, while the Box refuses a broken style
  // already at 45. The two classes share the record but not this check.
  EXPECT_EQ(set(e, SHP_P_ELLIPSEFRAME, &frame), 0) << "stored without further checks";
  EXPECT_EQ(e->frame.thickness, 90);
}

} // namespace
