// Containment: slot 27's answers over container and child kinds, the
// report page-break rules, the one-twip minimum of slot 29, the content
// extent, the overlap helpers and walk positions.
#include "formtest.h"

using namespace formtest;

namespace {

class Containment : public FormFixture {
 protected:
  void SetUp() override {
    FormFixture::SetUp();
    doc_ = makeDoc();
  }
  uint16_t canEmbed(void *container, void *object, uint16_t entering = 1) {
    // Asks through the container's class, as the program does, so each container kind answers with
    // its own rules.
    return Rs2Slot<FO_CANEMBED>(Rs2Head(container)->cls, FO_canEmbed)(container, object, entering);
  }
  FORMMGR *doc_ = nullptr;
};

TEST_F(Containment, MayEnterOrLeave) {
  FORMOBJ *box = add(doc_, plainClass(), 0, 0, 2000, 2000);
  FORMOBJ *plain = add(doc_, plainClass(), 3000, 0, 2000, 2000);
  plain->foFlags &= ~FOF_CONTAINER;
  FORMOBJ *dead = add(doc_, plainClass(), 6000, 0, 2000, 2000);
  dead->head.objFlags |= OF_DEAD;
  FORMOBJ *field = add(doc_, &FieldClass, 0, 5000, 2000, 300);
  field->foFlags |= FOF_CONTAINER; // a new Field takes no objects; this one is made to, to test its label
  FORMOBJ *label = add(field, plainClass(), 0, 0, 500, 300);
  // Being a child is not enough for a label: ownerObj ties it to its field, and that is why it may
  // not leave.
  label->ownerObj = field;
  FORMOBJ *loose = add(doc_, &EllipseClass, 100, 100, 200, 200);
  struct Case {
    const char *what;
    FORMOBJ *container, *object;
    uint16_t entering;
    uint16_t answer;
  };
  const Case cases[] = {
      {"a container takes an object", box, loose, 1, 0},
      {"an object without the container flag", plain, loose, 1, FMERR_EMBEDCONTAINER},
      {"a dead container", dead, loose, 1, FMERR_EMBEDCONTAINER},
      {"a label may not leave the field it works for", field, label, 0, SRVERR_FAILED},
      {"any other object may leave", box, loose, 0, 0},
      {"an object already inside", field, label, 1, 0},
  };
  // The questions change nothing, so the cases share one set of objects; the loose ellipse stays
  // in the document throughout.
  for (const Case &c : cases) EXPECT_EQ(canEmbed(c.container, c.object, c.entering), c.answer) << c.what;
}

// A band-wide container of a report with children and page breaks.
class ReportRules : public Containment {
 protected:
  void SetUp() override {
    Containment::SetUp();
    doc_->docFlags |= DF_REPORT;
    doc_->head.extentW = 10000;
    band_ = add(doc_, &BandClass, 0, 0, 10000, 5000);
    band_->head.extentW = 10000;
    child_ = add(band_, plainClass(), 0, 1000, 2000, 1000); // spans 1000..2000
  }
  // The break is made in the document, outside the band, so canEmbed is asked about it before it
  // enters.
  FORMOBJ *breakAt(int32_t y) { return add(doc_, &PageBreakClass, 0, y, 10000, 10); }
  FORMOBJ *band_ = nullptr, *child_ = nullptr;
};

TEST_F(ReportRules, PageBreaksNeedASplittableContainerAndAFreeHeight) {
  // The child covers 1000 to 2000. A break at 3000 lies below it, and one at 1500 would cut
  // through it.
  FORMOBJ *between = breakAt(3000), *through = breakAt(1500);
  band_->head.layoutFlags &= ~0x10; // a new band may be split: this one may not
  EXPECT_EQ(canEmbed(band_, between), FMERR_PAGEBREAK) << "the container may not be split";
  band_->head.layoutFlags |= 0x10;
  EXPECT_EQ(canEmbed(band_, through), FMERR_PAGEBREAK) << "a child spans that height";
  EXPECT_EQ(canEmbed(band_, between), 0) << "between the children";
}

TEST_F(ReportRules, AnObjectMayNotLieAcrossAPageBreak) {
  // The band is made splittable first, so that the refusal below can come only from the break
  // already inside it.
  band_->head.layoutFlags |= 0x10;
  FORMOBJ *pb = add(band_, &PageBreakClass, 0, 3000, 10000, 10);
  (void)pb;
  FORMOBJ *across = add(doc_, plainClass(), 0, 2500, 1000, 1000);
  FORMOBJ *above = add(doc_, plainClass(), 0, 100, 1000, 500);
  // The object covers 2500 to 3500 and the break lies at 3000. The other covers 100 to 600 and
  // stays clear of it.
  EXPECT_EQ(canEmbed(band_, across), FMERR_PAGEBREAK);
  EXPECT_EQ(canEmbed(band_, above), 0);
}

TEST_F(Containment, ResizeKeepsOneTwipAndShortensTheDelta) {
  doc_->docFlags |= DF_DESIGNMODE;
  doc_->designState |= DS_RESIZING;
  FORMOBJ *container = add(doc_, plainClass(), 1000, 1000, 2000, 1000);
  add(container, plainClass(), 10, 10, 100, 100);
  container->head.classLayoutFlags |= 0x0001;
  // The right edge, 1000 + 2000 = 3000 before the drag, has moved by -2500 to 500 and so lies left
  // of the left edge at 1000.
  RS2RECT r{1000, 1000, 500, 2000}; // dragged 2500 twips left of its left edge
  RS2POINT delta{-2500, 0};
  auto place = Rs2Slot<RS2_PLACECHILD>(doc_->head.cls, FO_placeChild);
  (void)place;
  auto formObjPlace = Rs2Slot<RS2_PLACECHILD>(&FormObjClass, FO_placeChild);
  FORMOBJ *holder = add(doc_, plainClass(), 0, 0, 9000, 9000);
  // The container is moved from the document into a plain object, so that FormObj's own slot 29 is
  // called with a parent of the kind it works on.
  Rs2RemoveChild(doc_, container);
  Rs2InsertChild(holder, container, nullptr);
  formObjPlace(holder, container, &delta, &r, 1);
  EXPECT_EQ(r.left, 1000);
  EXPECT_EQ(r.right, 1001);
  // The right edge is put back from 500 to 1001, which is 501 twips, so the delta must shrink by
  // as much: 3000 - 1999 = 1001.
  EXPECT_EQ(delta.x, -2500 + 501);
}

TEST_F(Containment, ContentExtentCoversTheChildren) {
  FORMOBJ *c = add(doc_, plainClass(), 0, 0, 3000, 1000);
  add(c, plainClass(), 4000, 0, 1000, 200); // ends at x = 5000
  FOfitToChildren(c);
  // The extent reaches one twip past the child's end at 5000. The height stays at 1000 because the
  // child ends at 200, within the object.
  EXPECT_EQ(c->head.extentW, 5001);
  EXPECT_EQ(c->head.extentH, 1000);
}

TEST_F(Containment, OverlapAndChildrenInARectangle) {
  RS2RECT a{0, 0, 100, 100}, touching{100, 0, 200, 100}, inside{50, 50, 60, 60};
  EXPECT_FALSE(FOrectsOverlap(&a, &touching)) << "a shared edge is no overlap";
  EXPECT_TRUE(FOrectsOverlap(&a, &inside));
  FORMOBJ *c = add(doc_, plainClass(), 0, 0, 5000, 5000);
  FORMOBJ *x = add(c, plainClass(), 0, 0, 100, 100), *y = add(c, plainClass(), 50, 50, 100, 100);
  RS2RECT probe{60, 60, 70, 70}, onlyX{0, 0, 40, 40};
  // The pointer starts out nonzero to show that the call clears it when more than one child
  // overlaps.
  void *out = reinterpret_cast<void *>(1);
  EXPECT_EQ(FOfindUniqueChild(c, &probe, &out), nullptr) << "two children overlap";
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(FOfindUniqueChild(c, &onlyX, nullptr), x);
  EXPECT_EQ(FOchildrenInRect(c, &probe), 2);
  RS2RECT ext;
  EXPECT_EQ(FOchildrenExtent(c, nullptr, &ext), 1);
  // The children end at 100 and 150, and the extent takes the larger.
  EXPECT_EQ(ext.right, 150);
  RS2RECT none{1000, 1000, 1100, 1100};
  EXPECT_EQ(FOchildrenExtent(c, &none, &ext), 0);
  // With no child in the rectangle the extent is empty and collapses to the rectangle's left edge
  // instead of keeping the values of the call before.
  EXPECT_EQ(ext.left, 1000);
  EXPECT_EQ(ext.right, 1000);
  RS2POINT d{10, 20};
  // Despite its name the call moves the children found in the rectangle by the given distance; x
  // goes from 0 to 10 and stays in the container.
  FOremoveChildrenIn(c, &onlyX, &d);
  EXPECT_EQ(x->head.left, 10);
  EXPECT_EQ(y->head.left, 50) << "only the children in the rectangle move";
  EXPECT_TRUE(x->foFlags & FOF_DEFAULT20) << "the flag is put back";
  // A null rectangle takes in every child. The answer 1 says that something was deleted and is no
  // count, since two children were there.
  EXPECT_EQ(FOdeleteChildrenIn(c, nullptr), 1);
  EXPECT_EQ(Rs2Head(c)->firstChild, nullptr);
}

TEST_F(Containment, WalkPositions) {
  FORMOBJ *c = add(doc_, plainClass(), 0, 0, 5000, 5000);
  FORMOBJ *x = add(c, plainClass(), 0, 0, 100, 100);
  add(x, plainClass(), 0, 0, 10, 10);
  FORMOBJ *y = add(c, plainClass(), 50, 50, 100, 100);
  EXPECT_EQ(FOindexInTree(c, c), 1);
  // Positions count from 1 with the root first and each object before its children: c is 1, x is
  // 2, x's child is 3 and y is 4.
  EXPECT_EQ(FOindexInTree(c, y), 4);
  EXPECT_EQ(FOobjectAtIndex(c, 2), x);
  EXPECT_EQ(FOobjectAtIndex(c, 9), nullptr);
  EXPECT_EQ(FOcorrespondingObject(c, c, y), y) << "the same tree twice";
  auto *copy = FMobj(Rs2Slot<RS2_CLONE>(c->head.cls, FO_clone)(c, 0, nullptr));
  ASSERT_NE(copy, nullptr);
  // The twin is found by its place in the copied tree, so it must be another object than y with
  // the same left edge.
  void *twin = FOcorrespondingObject(c, copy, y);
  ASSERT_NE(twin, nullptr);
  EXPECT_NE(twin, y);
  EXPECT_EQ(Rs2Head(twin)->left, 50);
  // The copy was not inserted into the document, so the test has to destroy it.
  Rs2DestroyObject(copy);
}

TEST_F(Containment, ContainerPropertyReleasesOrKeepsChildren) {
  FORMOBJ *c = add(doc_, plainClass(), 0, 0, 5000, 5000);
  FORMOBJ *k = add(c, plainClass(), 100, 100, 100, 100);
  uint16_t off = 0;
  // Property values are passed by address, and 0 turns the container state off. The children
  // cannot stay in an object that is no container.
  ASSERT_EQ(Rs2Slot<RS2_SETPROP>(c->head.cls, FO_setProperty)(c, FOP_CONTAINER, 0, &off), 0);
  EXPECT_FALSE(c->foFlags & FOF_CONTAINER);
  EXPECT_EQ(Rs2Head(k)->container, &doc_->head) << "the child went to the document";
  // The old container lies at the document's origin, so the child keeps its left edge of 100 when
  // it changes parents.
  EXPECT_EQ(k->head.left, 100);
}

TEST_F(Containment, FindingTheInnermostContainerKeepsThePresentOne) {
  FORMOBJ *outer = add(doc_, plainClass(), 0, 0, 5000, 5000);
  FORMOBJ *inner = add(outer, plainClass(), 100, 100, 2000, 2000);
  // In the document k lies at 200, 200, within both outer and inner. The modes therefore decide
  // where it goes, not its place.
  FORMOBJ *k = add(inner, plainClass(), 100, 100, 100, 100);
  // Moving to the innermost container under it (mode 2): it stays where it is.
  EXPECT_EQ(FMAUTOEMBEDSELF(k, 2, nullptr), inner);
  EXPECT_EQ(Rs2Head(k)->container, &inner->head);
  // Releasing (mode 3): the present container and those around it are passed over.
  EXPECT_EQ(FMAUTOEMBEDSELF(k, 3, nullptr), static_cast<void *>(doc_));
  EXPECT_EQ(Rs2Head(k)->container, &doc_->head);
}

TEST_F(Containment, RegionsGrowForAChildThatReachesOut) {
  FORMOBJ *region = add(doc_, &RecordClass, 0, 0, 3000, 1000);
  region->head.extentW = 3000, region->head.extentH = 1000;
  FORMOBJ *child = add(region, plainClass(), 100, 100, 500, 200);
  // The target ends at 3400 and the reference area at 3000, which gives the 400 twips that hang
  // over. Its left edge lies 2700 right of the child's present one.
  RS2RECT ref{0, 0, 3000, 1000}, target{2800, 100, 3400, 300};
  FORMOBJ *other = add(region, plainClass(), 1000, 500, 300, 200);
  FOstretchRegion(region, nullptr, child, &target, &ref);
  // 400 twips hang over the right edge: the children move left by the 100
  // twips free on the left, and the region grows by the other 300.
  EXPECT_EQ(region->head.extentW, 3300);
  // The shift by 100 moves the other child from 1000 to 900 and the target from 2800 to 2700. The
  // width, 3400 - 2800 = 600, is untouched by it.
  EXPECT_EQ(other->head.left, 900);
  EXPECT_EQ(child->head.left, 2700);
  EXPECT_EQ(child->head.width, 600);
}

TEST_F(Containment, ResizingInsideTheVisibleAreaNeedsNothing) {
  FORMOBJ *region = add(doc_, &RecordClass, 0, 0, 3000, 1000);
  region->head.extentW = 3000, region->head.extentH = 1000;
  FORMOBJ *child = add(region, plainClass(), 100, 100, 500, 200);
  // Only the right edge changes, from 600 to 700, well inside the visible 3000, so neither the
  // region nor its children need to move.
  RS2RECT inside{100, 100, 700, 300};
  EXPECT_EQ(FOresizeRegionChildren(region, nullptr, child, nullptr, &inside, nullptr), 0);
  // The child's edges at 100 and 600 have both moved by 2600, and the right one now passes the
  // region's edge by 200.
  RS2RECT across{2700, 100, 3200, 300}; // moved: both edges changed
  RS2POINT delta{2600, 0};
  EXPECT_EQ(FOresizeRegionChildren(region, nullptr, child, &delta, &across, nullptr), 1);
  EXPECT_EQ(across.left, 100) << "the only child's move is taken back";
  // The delta goes back to 0 together with the rectangle; if only one were changed, the two would
  // describe different moves.
  EXPECT_EQ(delta.x, 0);
}

} // namespace
