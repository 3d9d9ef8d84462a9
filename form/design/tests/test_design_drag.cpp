// Dragging an object's body or handles (slot 39): the edges each zone
// moves, grid snapping, the no-drag flags, the grab-size minimum of
// containers and the stop where children of a clipping container still
// fit; the changed-edge mask and the delta that comes back.
#include "fmdesignsvc.h"
#include "formtest.h"

using namespace formtest;

namespace {

// Puts one document in design mode for every test, so each test only adds its objects and calls
// the slot through drag().
class Drag : public FormFixture {
 protected:
  void SetUp() override {
    FormFixture::SetUp();
    doc_ = makeDoc();
    doc_->docFlags |= DF_DESIGNMODE;
  }
  // Goes through the object's own class slot. The delta is read and written: the wanted move goes
  // in and the move granted comes back, so callers set it anew before each call. The answer is the
  // mask of changed edges.
  uint16_t drag(FORMOBJ *o, uint16_t zone, RS2POINT &delta, RS2RECT &out) {
    return Rs2Slot<FO_DRAGRECT>(o->head.cls, FO_dragRect)(o, zone, &delta, &out);
  }
  FORMMGR *doc_ = nullptr;
};

TEST_F(Drag, EachZoneMovesItsEdges) {
  FORMOBJ *o = add(doc_, &BoxClass, 1000, 1000, 2000, 1000);
  struct Case {
    uint16_t zone;
    RS2RECT out;
    uint16_t mask;
    RS2POINT delta;
  };
  // The box spans 1000..3000 by 1000..2000 and is dragged by (100, 50). An axis that the zone
  // doesn't move comes back as 0 in the delta: ZONE_TOP drops the 100 and keeps the 50.
  const Case cases[] = {
      {ZONE_BODY, {1100, 1050, 3100, 2050}, RD_LEFT | RD_RIGHT | RD_TOP | RD_BOTTOM, {100, 50}},
      {ZONE_TOPLEFT, {1100, 1050, 3000, 2000}, RD_LEFT | RD_TOP, {100, 50}},
      {ZONE_TOP, {1000, 1050, 3000, 2000}, RD_TOP, {0, 50}},
      {ZONE_TOPRIGHT, {1000, 1050, 3100, 2000}, RD_TOP | RD_RIGHT, {100, 50}},
      {ZONE_RIGHT, {1000, 1000, 3100, 2000}, RD_RIGHT, {100, 0}},
      {ZONE_BOTTOMRIGHT, {1000, 1000, 3100, 2050}, RD_RIGHT | RD_BOTTOM, {100, 50}},
      {ZONE_BOTTOM, {1000, 1000, 3000, 2050}, RD_BOTTOM, {0, 50}},
      {ZONE_BOTTOMLEFT, {1100, 1000, 3000, 2050}, RD_LEFT | RD_BOTTOM, {100, 50}},
      {ZONE_LEFT, {1100, 1000, 3000, 2000}, RD_LEFT, {100, 0}},
      {ZONE_SPECIAL, {1000, 1000, 3000, 2000}, 0, {0, 0}},
  };
  for (const Case &c : cases) {
    RS2POINT d{100, 50};
    RS2RECT r{};
    EXPECT_EQ(drag(o, c.zone, d, r), c.mask) << "zone " << c.zone;
    EXPECT_EQ(std::vector<int32_t>({r.left, r.top, r.right, r.bottom}),
              std::vector<int32_t>({c.out.left, c.out.top, c.out.right, c.out.bottom}))
        << "zone " << c.zone;
    EXPECT_EQ(d.x, c.delta.x) << "zone " << c.zone;
    EXPECT_EQ(d.y, c.delta.y) << "zone " << c.zone;
  }
  RS2RECT now;
  Rs2GetObjectRect(o, &now);
  EXPECT_EQ(now.left, 1000) << "slot 39 only computes the rectangle";
}

TEST_F(Drag, NoDragFlagsKeepAnAxis) {
  FORMOBJ *o = add(doc_, &BoxClass, 1000, 1000, 2000, 1000);
  o->head.objFlags |= OF_NODRAGX;
  RS2POINT d{300, 200};
  RS2RECT r;
  EXPECT_EQ(drag(o, ZONE_BODY, d, r), RD_TOP | RD_BOTTOM) << "only the vertical position changes";
  EXPECT_EQ(r.left, 1000);
  EXPECT_EQ(r.top, 1200);
  EXPECT_EQ(d.x, 0);
  // Swaps the blocked axis; leaving OF_NODRAGX set would hold both and the body drag would report
  // no edge.
  o->head.objFlags = uint16_t((o->head.objFlags & ~OF_NODRAGX) | OF_NODRAGY);
  d = {300, 200};
  EXPECT_EQ(drag(o, ZONE_BODY, d, r), RD_LEFT | RD_RIGHT);
  EXPECT_EQ(r.top, 1000);
  d = {300, 200};
  EXPECT_EQ(drag(o, ZONE_RIGHT, d, r), RD_RIGHT) << "handles are not bound by the flags";
}

TEST_F(Drag, EdgesSnapToTheGridWhenAsked) {
  doc_->grid = {0, 0, GRID_INCHES, 0, 0, 1440, 1440, 1, 16}; // lines every 90 twips
  FORMOBJ *o = add(doc_, &BoxClass, 100, 100, 1000, 500);
  RS2POINT d{50, 0};
  RS2RECT r;
  drag(o, ZONE_BODY, d, r);
  EXPECT_EQ(r.left, 150) << "without the snap flag";
  doc_->viewFlags[0] |= VF_SNAPTOGRID;
  d = {50, 0};
  drag(o, ZONE_BODY, d, r);
  EXPECT_EQ(r.left, 180) << "the left edge goes to the line";
  EXPECT_EQ(r.right, 1180) << "the width stays";
  EXPECT_EQ(d.x, 80);
  d = {0, -160};
  drag(o, ZONE_BOTTOMRIGHT, d, r);
  // The bottom goes 600 - 160 = 440 and snaps to 450. The right edge belongs to this handle too,
  // so it snaps from 1100 to 1080 although the delta's x is 0.
  EXPECT_EQ(r.bottom, 450) << "each moved edge snaps alone";
  EXPECT_EQ(r.right, 1080);
  d = {-150, -150};
  drag(o, ZONE_BODY, d, r);
  // 100 - 150 = -50 is 40 from the line at -90 and 50 from the one at 0, so rounding goes to the
  // nearest line below zero as well.
  EXPECT_EQ(r.left, -90) << "left of the origin too";
  EXPECT_EQ(r.top, -90);
}

TEST_F(Drag, AContainerKeepsTheGrabSize) {
  FORMOBJ *k = add(doc_, &BoxClass, 1000, 1000, 1000, 1000);
  // The child is what brings the minimum into force: without it, 990 off a width of 1000 would
  // leave 10, as for the plain box below.
  add(k, &BoxClass, 10, 10, 100, 100);
  int32_t g = FMgrabSize(doc_);
  ASSERT_GT(g, 0);
  RS2POINT d{990, 0};
  RS2RECT r;
  drag(k, ZONE_LEFT, d, r);
  EXPECT_EQ(r.right - r.left, g) << "the left handle stops at the grab size";
  EXPECT_EQ(r.right, 2000);
  d = {0, -995};
  drag(k, ZONE_BOTTOM, d, r);
  EXPECT_EQ(r.bottom - r.top, g);
  EXPECT_EQ(r.top, 1000);
  FORMOBJ *plain = add(doc_, &BoxClass, 5000, 1000, 1000, 1000);
  d = {990, 0};
  drag(plain, ZONE_LEFT, d, r);
  EXPECT_EQ(r.right - r.left, 10) << "an object without children may shrink further";
}

// Stands in for a container's placement slot: it answers through the delta, adding whatever the
// rectangle sticks out at the left or top, and leaves the rectangle alone. The right and bottom
// edges are not limited.
uint16_t keepInside(void *, void *, RS2POINT *delta, RS2RECT *rect, uint16_t flag) {
  EXPECT_EQ(flag, 1);
  if (rect->left < 0) delta->x -= rect->left;
  if (rect->top < 0) delta->y -= rect->top;
  return 0;
}

TEST_F(Drag, AClippingContainerStopsWhereItsChildrenStillFit) {
  OBJCLASS clip = BoxClass;
  clip.name = "Clip";
  clip.id = 40;
  clip.parent = &FormObjClass;
  clip.slots[FO_placeChild] = slotOf(keepInside);
  ASSERT_EQ(Rs2RegisterClass(&clip, "Clip"), 0);
  FORMOBJ *k = add(doc_, &clip, 1000, 1000, 3000, 3000);
  k->head.classLayoutFlags |= 0x0080;
  add(k, &BoxClass, 200, 300, 500, 500);
  add(k, &BoxClass, 400, 100, 500, 500);
  doc_->runFlags |= 0x4000;
  RS2POINT d{500, 500};
  RS2RECT r;
  drag(k, ZONE_TOPLEFT, d, r);
  // Each axis is held by a different child: min(200, 400) = 200 horizontally and min(300, 100) =
  // 100 vertically, both less than the 500 asked for.
  EXPECT_EQ(r.left, 1200) << "the leftmost child allows 200";
  EXPECT_EQ(r.top, 1100) << "the topmost child allows 100";
  EXPECT_EQ(d.x, 200);
  EXPECT_EQ(d.y, 100);
  d = {-500, -500};
  drag(k, ZONE_TOPLEFT, d, r);
  EXPECT_EQ(r.left, 500) << "outward edges move freely";
  doc_->runFlags &= ~0x4000;
  d = {500, 0};
  drag(k, ZONE_LEFT, d, r);
  EXPECT_EQ(r.left, 1500) << "without test placement nothing holds the edge";
  // The class record is a local variable, so the object using it goes first, then the
  // registration, before the record leaves scope.
  Rs2DestroyObject(k);
  Rs2UnregisterClass(&clip);
}

TEST_F(Drag, RectDifferenceMask) {
  RS2RECT old{0, 0, 100, 100}, diff;
  struct Case {
    RS2RECT now;
    uint16_t mask;
  };
  const Case cases[] = {{{0, 0, 100, 100}, 0},        {{1, 0, 100, 100}, RD_LEFT},
                        {{0, 0, 101, 100}, RD_RIGHT}, {{0, -1, 100, 100}, RD_TOP},
                        {{0, 0, 100, 99}, RD_BOTTOM}, {{5, 5, 105, 105}, 0x0F}};
  for (const Case &c : cases) EXPECT_EQ(FOrectDifference(&c.now, &old, &diff), c.mask);
  // The difference is new minus old, and diff still holds the last row's result, so these two
  // checks depend on {5, 5, 105, 105} staying last.
  EXPECT_EQ(diff.left, 5);
  EXPECT_EQ(diff.bottom, 5);
}

} // namespace
