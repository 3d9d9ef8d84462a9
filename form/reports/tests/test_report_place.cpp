// Placing design objects into report output: whether an object may be
// placed, a leaf that is clipped, continued or deferred, a container whose
// children all fit, a container continued across pages, and an object too
// big for any page. The report is a fake: a design report with objects, an
// output document with one page part (a Box) to place into.
#include "formtest.h"

#include "fmplace.h"

using namespace formtest;

namespace {

// The page part is 12000 wide and 15000 high and receives the copies; it stays the same for a
// whole test, so calls that stand for several pages all place into it.
struct Place : FormFixture {
  void SetUp() override {
    FormFixture::SetUp();
    design = makeDoc(&ReportClass);
    design->docFlags |= DF_REPORT;
    output = makeDoc(&ReportPrintClass);
    page = add(output, plainClass(), 0, 0, 12000, 15000);
  }
  // Places D at (x, y) with the height left; the copy and the rest.
  uint16_t place(void *D, int32_t left, FOLAYOUTENTRY *rest, void **copy, FOLAYOUTENTRY **next, int32_t x = 0,
                 int32_t y = 0) {
    // The call goes through the slot of the object's own class, as the report run would reach it.
    // A null rest starts the object from its beginning; a list from an earlier call goes on where
    // that one stopped.
    auto slot = Rs2Slot<FO_INSTANTIATE>(Rs2Head(D)->cls, FO_instantiate);
    return slot(D, rest, left, x, y, page, copy, next);
  }
  static int children(void *o) {
    int n = 0;
    for (RS2OBJECT *c = Rs2Head(o)->firstChild; c; c = c->next) ++n;
    return n;
  }
  // A continuation list is an array that ends at the entry marked LE_END, not at a count. Only
  // object and y are compared; a null list gives an empty result, the same as a list with no
  // entries.
  static std::vector<std::pair<void *, int32_t>> entries(const FOLAYOUTENTRY *l) {
    std::vector<std::pair<void *, int32_t>> v;
    for (; l && !(l->flags & LE_END); ++l) v.push_back({l->object, l->y});
    return v;
  }
  // A list is still the test's to free after it was passed on to place. The class that made it
  // frees it; null is accepted, so callers need not ask whether anything was left.
  void freeRest(void *D, FOLAYOUTENTRY *rest) {
    if (rest) Rs2Slot<FO_FREECONT>(Rs2Head(D)->cls, FO_freeContinuations)(D, rest, 0);
  }
  FORMMGR *design = nullptr, *output = nullptr;
  FORMOBJ *page = nullptr;
};

// The object is 2000 high, so 1500 or 100 is too little room. That alone is a refusal only in a
// container that fills its height; there, any of the flags for filling, splitting or clipping
// turns the answer to 0. Less than no room is refused even with LF_CLIP.
TEST_F(Place, WhetherAnObjectMayBePlaced) {
  FORMOBJ *o = add(design, plainClass(), 0, 0, 1000, 2000);
  FORMOBJ *filling = add(output, plainClass(), 0, 0, 1000, 1000);
  filling->head.layoutFlags = LF_FILLH;
  struct Case {
    const char *what;
    uint16_t foFlags, layout;
    bool printer;
    int32_t available;
    void *container;
    uint16_t answer;
  } cases[] = {
      {"screen only, on the screen", FOF_NOPRINTDEVICE, 0, false, 5000, page, 0},
      {"screen only, on the printer", FOF_NOPRINTDEVICE, 0, true, 5000, page, FMERR_NOTHERE},
      {"printer only, on the screen", FOF_NOSCREENDEVICE, 0, false, 5000, page, FMERR_NOTHERE},
      {"no room at all", 0, LF_CLIP, false, -1, page, FMERR_NOFIT},
      {"adapts: fills", 0, LF_FILLH, false, 100, filling, 0},
      {"adapts: splits", 0, LF_SPLIT, false, 100, filling, 0},
      {"adapts: clips", 0, LF_CLIP, false, 100, filling, 0},
      {"too tall for a filling container", 0, 0, false, 1500, filling, FMERR_NOFIT},
      {"too tall elsewhere: placed and cut later", 0, 0, false, 1500, page, 0},
  };
  for (const Case &c : cases) {
    // The flags are written whole for each row, so a device limit from the row before does not
    // linger. FOF_CREATED stays in.
    o->foFlags = static_cast<uint16_t>((FOF_CREATED & ~(FOF_NOPRINTDEVICE | FOF_NOSCREENDEVICE)) | c.foFlags);
    o->head.layoutFlags = c.layout;
    // Whether the output is a printer is read from the design document, not from the container.
    design->runFlags = c.printer ? RPF_PRINTDEVICE : 0;
    EXPECT_EQ(CAN_INSTANTIATE(o, c.container, c.available), c.answer) << c.what;
  }
}

// A field 2000 high meets 1500 of room. Clipping cuts it to 1500 and drops the remainder;
// splitting also gives 1500 but hands back 500 for the next page; with neither flag it is refused
// and no part of it may stay on the page.
TEST_F(Place, ALeafIsClippedContinuedOrDeferred) {
  struct Case {
    const char *what;
    uint16_t layout;
    uint16_t answer;
    int32_t height, rest;
  } cases[] = {
      {"clipped (0x40)", LF_CLIP, 0, 1500, 0},
      {"continued (0x10)", LF_SPLIT, 0, 1500, 500},
      {"clipped wins over continued", LF_CLIP | LF_SPLIT, 0, 1500, 0},
      {"neither: the next page", 0, FMERR_NOFIT, 0, 0},
  };
  for (const Case &c : cases) {
    FORMOBJ *field = add(design, plainClass(), 100, 0, 3000, 2000);
    field->head.layoutFlags = c.layout;
    // Copies of earlier rows are still on the page, so the number is compared with the one before
    // the call, not with 0.
    int before = children(page);
    void *copy = nullptr;
    FOLAYOUTENTRY *rest = nullptr;
    EXPECT_EQ(place(field, 1500, nullptr, &copy, &rest), c.answer) << c.what;
    if (c.answer) {
      EXPECT_EQ(copy, nullptr) << c.what;
      EXPECT_EQ(children(page), before) << c.what << ": nothing of it stays";
      continue;
    }
    ASSERT_NE(copy, nullptr) << c.what;
    EXPECT_EQ(Rs2Head(copy)->height, c.height) << c.what;
    EXPECT_EQ(Rs2Head(copy)->container, &page->head);
    EXPECT_FALSE(FMobj(copy)->selFlags & SEL_OUTPUTCOPY);
    if (!c.rest) {
      EXPECT_EQ(rest, nullptr) << c.what;
      continue;
    }
    ASSERT_EQ(entries(rest).size(), 1u);
    // For a leaf the y of its single entry is the height still to be placed, 2000 - 1500 = 500,
    // and not a position.
    EXPECT_EQ(entries(rest)[0].second, c.rest);
    // The next page takes the rest, and nothing more follows.
    void *second = nullptr;
    FOLAYOUTENTRY *more = nullptr;
    EXPECT_EQ(place(field, 15000, rest, &second, &more), 0);
    EXPECT_EQ(Rs2Head(second)->height, c.rest);
    EXPECT_EQ(more, nullptr);
    freeRest(field, rest);
  }
  // With negative room the refusal comes before the result pointers are used, so they may be null
  // here.
  EXPECT_EQ(place(add(design, plainClass(), 0, 0, 10, 10), -5, nullptr, nullptr, nullptr), FMERR_NOFIT);
}

// The children end at 200 + 500 = 700 and 100 + 2400 = 2500. A fixed band keeps its 3000; one that
// stretches ends with its lowest child at 2500. The two children have different classes, so their
// order in the copy can be read from the classes.
TEST_F(Place, AContainerWhoseChildrenFit) {
  FORMOBJ *band = add(design, plainClass(), 0, 0, 8000, 3000);
  FORMOBJ *a = add(band, plainClass(), 100, 200, 1000, 500);
  FORMOBJ *b = add(band, &EllipseClass, 3000, 100, 1000, 2400);
  for (bool stretching : {false, true}) {
    band->head.layoutFlags = stretching ? LF_FILLH : 0;
    // The page takes the same flag, so the stretching case is a filling band inside a filling
    // container.
    page->head.layoutFlags = stretching ? LF_FILLH : 0;
    void *copy = nullptr;
    FOLAYOUTENTRY *rest = nullptr;
    ASSERT_EQ(place(band, 10000, nullptr, &copy, &rest, 0, 500), 0) << stretching;
    EXPECT_EQ(rest, nullptr);
    EXPECT_EQ(Rs2Head(copy)->top, 500);
    EXPECT_EQ(Rs2Head(copy)->height, stretching ? 2500 : 3000) << "the children's extent when it stretches";
    RS2OBJECT *first = Rs2Head(copy)->firstChild;
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->next, nullptr);
    EXPECT_EQ(first->cls, a->head.cls) << "the copies in design order";
    EXPECT_EQ(first->left, 100);
    EXPECT_EQ(first->next->cls, b->head.cls);
    EXPECT_EQ(first->next->height, 2400);
  }
}

// With 1500 of room the children at 0 to 500 and 600 to 1100 fit, while the third, 1200 to 2200,
// does not. The two at 2500 would lie below the cut anyway. The band splits, its copy fills the
// 1500, and the rest lists the three children with their new positions.
TEST_F(Place, AContainerContinuesWithTheChildThatDidNotFit) {
  FORMOBJ *band = add(design, plainClass(), 0, 0, 8000, 4000);
  band->head.layoutFlags = LF_SPLIT;
  add(band, plainClass(), 0, 0, 1000, 500);
  add(band, plainClass(), 0, 600, 1000, 500);
  FORMOBJ *third = add(band, plainClass(), 0, 1200, 1000, 1000);
  FORMOBJ *under = add(band, plainClass(), 500, 2500, 1000, 300);
  FORMOBJ *aside = add(band, plainClass(), 5000, 2500, 500, 300);
  void *copy = nullptr;
  FOLAYOUTENTRY *rest = nullptr;
  ASSERT_EQ(place(band, 1500, nullptr, &copy, &rest), 0);
  EXPECT_EQ(children(copy), 2) << "the first two children fit";
  EXPECT_EQ(Rs2Head(copy)->height, 1500);
  auto e = entries(rest);
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[0], (std::pair<void *, int32_t>{third, 0}));
  EXPECT_EQ(e[1], (std::pair<void *, int32_t>{under, 2500 - 1200})) << "keeps its distance to the third";
  // This child lies from 5000 to 5500 across and so not under the third, which spans 0 to 1000. It
  // is measured from the cut instead: 2500 - 1500 = 1000, against 2500 - 1200 = 1300 for the child
  // at 500.
  EXPECT_EQ(e[2], (std::pair<void *, int32_t>{aside, 2500 - 1500}));
  // The next page places the rest at the top.
  void *next = nullptr;
  FOLAYOUTENTRY *more = nullptr;
  ASSERT_EQ(place(band, 15000, rest, &next, &more), 0);
  EXPECT_EQ(children(next), 3);
  EXPECT_EQ(Rs2Head(next)->firstChild->top, 0);
  EXPECT_EQ(more, nullptr) << "everything fitted on the second page";
  freeRest(band, rest);
}

// Guards against carrying an object from page to page without end. The first call places nothing
// of the 20000 high child but returns it as rest, as a fresh page might have more room. When the
// same child fails again with the full 15000, the call is refused and an error posted.
TEST_F(Place, AnObjectTooBigForAnyPage) {
  FORMOBJ *band = add(design, plainClass(), 0, 0, 8000, 20000);
  band->head.layoutFlags = LF_SPLIT;
  FORMOBJ *huge = add(band, plainClass(), 0, 0, 1000, 20000);
  setName(huge, "Riese");
  void *copy = nullptr;
  FOLAYOUTENTRY *rest = nullptr;
  ASSERT_EQ(place(band, 15000, nullptr, &copy, &rest), 0) << "carried to the next page once";
  ASSERT_EQ(entries(rest).size(), 1u);
  PostedErrors posted;
  FmErrorFrame frame(design);
  void *again = nullptr;
  FOLAYOUTENTRY *more = nullptr;
  EXPECT_EQ(place(band, 15000, rest, &again, &more), FMERR_NOFIT);
  EXPECT_EQ(again, nullptr);
  // The error is held in the frame and reaches the posted list when the frame closes, so the codes
  // are compared after this.
  frame.close();
  EXPECT_EQ(posted.codes, std::vector<uint16_t>{FMERR_NOFIT});
  freeRest(band, rest);
}

// The inner container starts at 1000 and has 500 of room: its first child fits, the one at 1500
// does not. The outer list therefore has one entry, the inner container, which carries a list of
// its own. A copy must duplicate that inner list too.
TEST_F(Place, ContinuationListsAreCopiedWithTheirData) {
  FORMOBJ *band = add(design, plainClass(), 0, 0, 8000, 4000);
  band->head.layoutFlags = LF_SPLIT;
  FORMOBJ *inner = add(band, plainClass(), 0, 1000, 3000, 2000);
  inner->head.layoutFlags = LF_SPLIT;
  add(inner, plainClass(), 0, 0, 100, 100);
  add(inner, plainClass(), 0, 1500, 100, 100);
  void *copy = nullptr;
  FOLAYOUTENTRY *rest = nullptr;
  ASSERT_EQ(place(band, 1500, nullptr, &copy, &rest), 0);
  auto e = entries(rest);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].first, inner);
  ASSERT_NE(rest[0].continuation, nullptr) << "the inner container's own rest";
  FOLAYOUTENTRY *copied = Rs2Slot<FO_COPYCONT>(plainClass(), FO_copyContinuations)(band, rest);
  ASSERT_NE(copied, nullptr);
  // Different pointers with equal entries show a deep copy. If both lists shared the inner one,
  // freeing the two below would free it twice.
  EXPECT_NE(copied[0].continuation, rest[0].continuation);
  EXPECT_EQ(entries(static_cast<FOLAYOUTENTRY *>(copied[0].continuation)),
            entries(static_cast<FOLAYOUTENTRY *>(rest[0].continuation)));
  freeRest(band, copied);
  freeRest(band, rest);
}

} // namespace
