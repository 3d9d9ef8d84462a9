// Groups: which selections can be grouped or dissolved, the geometry of a
// new group, dissolving into the group's place in the drawing order, the
// question before a group's code is lost, and hits inside a group.
#include "formtest.h"

#include "fmdesignops.h"
#include "fmpages.h"

#include <win/dialogs.h>

using namespace formtest;

namespace {

// Each test adds objects to a two-page form, marks some of them with sel(), calls a group or
// ungroup function, and then reads container links, form rectangles and selection flags. The
// functions under test take the document and work on its current selection, so the selection is
// the real input of a test. SetUp must add the pages before it looks them up by their index, which
// starts at 1, and it ends by clearing the selection.
struct Groups : FormFixture {
  void SetUp() override {
    FormFixture::SetUp();
    d = makeDoc();
    FORMPAGEADD(d);
    FORMPAGEADD(d);
    page1 = FMpageByIndex(d, 1);
    page2 = FMpageByIndex(d, 2);
    FOBSELECTALL(d, 0, 0);
  }
  // Goes through the class table of the object itself, so a box, a group and a page each run the
  // selection code of their own class.
  static void sel(void *o) { Rs2Slot<FO_SELECT>(Rs2Head(o)->cls, FO_select)(o, 1); }
  // The result is in form coordinates, not relative to the container: an object at y 200 on the
  // second page has top 15840 + 200 = 16040.
  static RS2RECT formRect(void *o) {
    RS2RECT r;
    Rs2GetObjectFormRect(o, &r);
    return r;
  }
  FORMMGR *d = nullptr;
  FMPAGE *page1 = nullptr, *page2 = nullptr;
};

TEST_F(Groups, WhatTheSelectionAllows) {
  FORMOBJ *a = add(page1, &BoxClass, 100, 100, 500, 500);
  FORMOBJ *b = add(page1, &BoxClass, 1000, 200, 500, 500);
  FORMOBJ *g = add(page1, &GroupClass, 3000, 3000, 500, 500);
  FORMOBJ *other = add(page2, &BoxClass, 100, 100, 500, 500);
  FORMOBJ *fixed = add(page1, &BoxClass, 5000, 100, 500, 500);
  fixed->foFlags |= FOF_UNGROUPABLE;
  // An answer of 1 means the selection can be grouped, -1 that it can be dissolved, and 0 neither.
  struct Case {
    const char *what;
    std::vector<void *> selection;
    int answer;
  } cases[] = {
      {"two objects of a page", {a, b}, 1},
      {"one group", {g}, -1},
      {"one object", {a}, 0},
      {"a group and an object", {a, g}, 1},
      {"objects of two pages", {a, other}, 0},
      {"pages directly in the document", {page1, page2}, 0},
      {"an object that may not be grouped", {a, fixed}, 0},
      {"nothing", {}, 0},
  };
  for (const Case &c : cases) {
    // Selecting adds to what is already selected, so each case has to start from an empty
    // selection.
    FOBSELECTALL(d, 0, 0);
    for (void *o : c.selection) sel(o);
    FMGROUPSUMMARY s{};
    EXPECT_EQ(FMgroupSummary(d, &s), c.answer) << c.what;
    EXPECT_EQ(FMgroupInfo(d), c.answer) << c.what;
    // Only refused selections are passed on. A successful call would move a and b into a new group
    // and spoil the cases that follow.
    if (c.answer != 1) { EXPECT_EQ(FMgroupObjects(d), SRVERR_FAILED) << c.what; }
  }
}

TEST_F(Groups, AGroupCoversItsObjectsAndKeepsTheirPlaces) {
  FORMOBJ *before = add(page2, &BoxClass, 0, 0, 100, 100);
  FORMOBJ *a = add(page2, &BoxClass, 100, 300, 500, 500);
  FORMOBJ *b = add(page2, &EllipseClass, 1000, 200, 400, 700);
  FORMOBJ *after = add(page2, &BoxClass, 6000, 0, 100, 100);
  RS2RECT ra = formRect(a), rb = formRect(b);
  sel(a), sel(b);
  ASSERT_EQ(FMgroupObjects(d), 0);
  void *g = Rs2Head(a)->container;
  ASSERT_TRUE(FOisKind(g, CID_GROUP));
  EXPECT_EQ(Rs2Head(g)->container, &page2->obj.head);
  RS2RECT rg = formRect(g);
  // The edges are the union of both boxes: left from a (100), top from b (200), right 1000 + 400
  // and bottom 200 + 700 from b. The margin is added on the right and bottom only.
  EXPECT_EQ(rg.left, 100);
  EXPECT_EQ(rg.top, 15840 + 200);
  EXPECT_EQ(rg.right, 1400 + FMGROUP_MARGIN);
  EXPECT_EQ(rg.bottom, 15840 + 900 + FMGROUP_MARGIN);
  EXPECT_EQ(formRect(a).left, ra.left) << "the objects stay where they were on the form";
  EXPECT_EQ(formRect(b).top, rb.top);
  EXPECT_TRUE(FMobj(g)->selFlags & SEL_SELECTED);
  EXPECT_FALSE(a->selFlags & SEL_SELECTED);
  EXPECT_FALSE(b->selFlags & SEL_SELECTED);
  EXPECT_EQ(FMgroupInfo(d), -1);

  ASSERT_EQ(FMgroupSelection(d, 0), 0);
  EXPECT_FALSE(Rs2IsLiveObject(g));
  std::vector<void *> order;
  for (RS2OBJECT *o = page2->obj.head.firstChild; o; o = o->next) order.push_back(o);
  // The group was inserted at the end, so its children come back there.
  EXPECT_EQ(order, (std::vector<void *>{before, after, a, b}));
  EXPECT_EQ(formRect(a).left, ra.left);
  EXPECT_EQ(formRect(b).bottom, rb.bottom);
  EXPECT_TRUE(a->selFlags & SEL_SELECTED);
  EXPECT_TRUE(b->selFlags & SEL_SELECTED);
}

TEST_F(Groups, AGroupWithCodeIsDissolvedOnlyWhenTheUserAgrees) {
  for (int answer : {0, IDNO, IDYES}) {
    FOBSELECTALL(d, 0, 0);
    FORMOBJ *a = add(page1, &BoxClass, 100, 100, 500, 500);
    FORMOBJ *b = add(page1, &BoxClass, 900, 100, 500, 500);
    sel(a), sel(b);
    ASSERT_EQ(FMgroupObjects(d), 0);
    void *g = Rs2Head(a)->container;
    Rs2SetObjectHasCode(g, 1);
    CvDialogDriver dr;
    int boxes = 0;
    dr.messageBox = [&](const CvMessageBoxInfo &info) {
      ++boxes;
      EXPECT_EQ(info.caption, "WARNUNG");
      return answer;
    };
    CvInstallDialogDriver(dr);
    // The call returns 0 even when the user declines, so the outcome has to be read from whether
    // the group is still alive.
    EXPECT_EQ(FMungroupSelection(d), 0);
    CvRemoveDialogDriver();
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(Rs2IsLiveObject(g), answer != IDYES) << "answer " << answer;
    if (Rs2IsLiveObject(g)) {
      EXPECT_TRUE(Rs2ObjectHasCode(g));
      EXPECT_EQ(Rs2Head(a)->container, g);
    }
  }
}

TEST_F(Groups, ClicksInsideAGroup) {
  FORMOBJ *a = add(page1, &BoxClass, 100, 100, 500, 500);
  FORMOBJ *b = add(page1, &BoxClass, 900, 100, 500, 500);
  sel(a), sel(b);
  ASSERT_EQ(FMgroupObjects(d), 0);
  void *g = Rs2Head(a)->container;
  auto hit = Rs2Slot<FO_HITTEST>(&GroupClass, FO_hitTest);
  RS2POINT onA{200, 200}, outside{9000, 9000};
  EXPECT_EQ(hit(g, &outside), nullptr);
  EXPECT_EQ(hit(g, &onA), g) << "an unselected group is hit as a whole";
  // Takes back the selection that grouping left on g. The next line then sets the flag by hand, so
  // no child has to be selected to reach that state.
  Rs2Slot<FO_SELECT>(&GroupClass, FO_select)(g, 0);
  FMobj(g)->selFlags |= SEL_CONTAINSSEL;
  EXPECT_NE(hit(g, &onA), g) << "a group that holds a selected object lets the click through";
  uint16_t word = 1;
  EXPECT_EQ(Rs2Slot<RS2_SETPROP>(&GroupClass, FO_setProperty)(g, 127, 0, &word), FMERR_BADPROPERTY);
}

} // namespace
