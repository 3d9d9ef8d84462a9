// Pages of a form: placement per arrangement, the current page and the
// multi-page flag, going to a page, re-stacking after an arrangement or size
// change, children that no longer fit a shrunk page, moving a page, the page
// count, the drag and placement rules of pages, and the page record.
#include "formtest.h"

#include "fmdesignops.h"
#include "fmpages.h"
#include "formfile.h"

#include <win/dialogs.h>

using namespace formtest;

namespace {

// Builds forms with a chosen arrangement and page count, then checks how positions, the current
// page and the page flags follow from them. Most tests reach the page code through the slots of
// PageClass or through the FORMPAGE functions, and read the result back from the page records.
// Pages share one size, kept in the document as pageW and pageH, and are looked up by an index
// that starts at 1. Adding a page makes it current, so a form fresh from form() stands on its last
// page.
struct Pages : FormFixture {
  FORMMGR *form(uint16_t arrangement = 0, int pages = 3) {
    FORMMGR *d = makeDoc();
    // Both arrangement bits are cleared before the wanted one is set, because makeDoc() may have
    // left one on. With neither bit the pages are stacked downwards.
    d->viewFlags[0] =
        static_cast<uint16_t>((d->viewFlags[0] & ~(VF_PAGESFREE | VF_PAGESACROSS)) | arrangement);
    for (int i = 0; i < pages; ++i) EXPECT_NE(FORMPAGEADD(d), nullptr);
    return d;
  }
  static RS2RECT rect(void *o) {
    RS2RECT r;
    Rs2GetObjectRect(o, &r);
    return r;
  }
  // The three marks live in different words of the page record: current in the page's own word,
  // shown in the state flags of the head, and multi-page in the behaviour flags.
  static bool current(FMPAGE *p) { return p->word & PGW_CURRENT; }
  static bool shown(FMPAGE *p) { return p->obj.head.stateFlags & PGSF_SHOWN; }
  static bool multi(FMPAGE *p) { return p->obj.foFlags & FOF_MULTIPAGE; }
};

// Answers every message box with the id and counts the boxes.
struct BoxAnswers {
  // The installed callback keeps a pointer to this object, so the object has to stay in place and
  // outlive every call that may ask a question.
  explicit BoxAnswers(int id) {
    CvDialogDriver dr;
    dr.messageBox = [this, id](const CvMessageBoxInfo &info) {
      texts.push_back(info.text);
      return id;
    };
    CvInstallDialogDriver(dr);
  }
  // Removing the driver here ends its use with the scope, so a loop that declares one per round
  // gets a fresh answer and an empty list each time.
  ~BoxAnswers() { CvRemoveDialogDriver(); }
  std::vector<std::string> texts;
};

TEST_F(Pages, EachArrangementPlacesNewPagesAfterTheLast) {
  // Expected corners of pages 1 to 3. Downwards, page 3 starts at 2 * 15840 = 31680; across, at 2
  // * 12240 = 24480; in the free arrangement all pages lie on top of each other at 0, 0.
  struct Case {
    uint16_t bits;
    int32_t x[3], y[3];
  } cases[] = {
      {0, {0, 0, 0}, {0, 15840, 31680}},
      {VF_PAGESACROSS, {0, 12240, 24480}, {0, 0, 0}},
      {VF_PAGESFREE, {0, 0, 0}, {0, 0, 0}},
  };
  for (const Case &c : cases) {
    FORMMGR *d = form(c.bits);
    EXPECT_EQ(d->pageCount, 3);
    for (int i = 0; i < 3; ++i) {
      FMPAGE *p = FMpageByIndex(d, i + 1);
      EXPECT_EQ(rect(p).left, c.x[i]) << c.bits << " page " << i + 1;
      EXPECT_EQ(rect(p).top, c.y[i]) << c.bits << " page " << i + 1;
      EXPECT_EQ(p->obj.head.width, 12240);
      EXPECT_EQ(p->obj.head.height, 15840);
      EXPECT_TRUE(multi(p));
    }
    EXPECT_EQ(FMcurrentPageIndex(d), 3) << "the last page added is current";
    if (c.bits == VF_PAGESFREE) {
      EXPECT_FALSE(shown(FMpageByIndex(d, 1)));
      EXPECT_FALSE(FMpageByIndex(d, 1)->obj.foFlags & FOF_CONTAINER) << "a hidden page takes no objects";
      EXPECT_TRUE(FMpageByIndex(d, 3)->obj.foFlags & FOF_CONTAINER);
    }
  }
}

TEST_F(Pages, TheSecondPageMakesBothMultiPage) {
  FORMMGR *d = form(0, 1);
  FMPAGE *first = FMpageByIndex(d, 1);
  EXPECT_FALSE(multi(first));
  EXPECT_TRUE(current(first)) << "the only page is the current one";
  FMPAGE *second = static_cast<FMPAGE *>(FORMPAGEADD(d));
  EXPECT_TRUE(multi(first));
  EXPECT_TRUE(multi(second));
  EXPECT_TRUE(current(second));
  EXPECT_FALSE(current(first));
}

TEST_F(Pages, GoingToAPageBeyondTheCountShowsTheLast) {
  FORMMGR *d = form(VF_PAGESFREE);
  ASSERT_EQ(FORMPAGEGOTO(d, 1), 0);
  EXPECT_EQ(FMcurrentPageIndex(d), 1);
  EXPECT_TRUE(shown(FMpageByIndex(d, 1)));
  EXPECT_FALSE(shown(FMpageByIndex(d, 3)));
  // In design mode a number that is too high is not an error: 9 on a form of three pages goes to
  // page 3 and still returns 0.
  EXPECT_EQ(FORMPAGEGOTO(d, 9), 0);
  EXPECT_EQ(FMcurrentPageIndex(d), 3);
  EXPECT_TRUE(FMpageByIndex(d, 3)->obj.selFlags & SEL_SELECTED) << "nothing was selected: the page is";
}

TEST_F(Pages, GoingToAPageOutsideDesignAndInReports) {
  FORMMGR *d = form();
  // Outside design mode the same kind of request is refused instead of being reduced to the last
  // page, so 7 now gives FMERR_BADPAGE.
  d->docFlags &= ~DF_DESIGNMODE;
  d->runFlags |= RF_CODEATTACHED | RF_LANGEVENTS;
  FMpageByIndex(d, 1)->obj.head.objFlags |= OF_HITOUTSIDEDESIGN; // the page takes part in data mode
  EXPECT_EQ(FORMPAGEGOTO(d, 7), FMERR_BADPAGE);
  EXPECT_EQ(FORMPAGEGOTO(d, 3), 0) << "the current page: nothing to do";
  EXPECT_EQ(FORMPAGEGOTO(d, 1), 0) << "the focus moves to the page";

  FORMMGR *r = makeDoc(&ReportClass);
  r->docFlags |= DF_REPORT | DF_DESIGNMODE;
  EXPECT_EQ(FORMPAGEGOTO(r, 2), FMERR_NOTREPORT);
  r->docFlags &= ~DF_DESIGNMODE;
  EXPECT_EQ(FORMPAGEGOTO(r, 2), FMERR_NOTREPORT) << "no report view to move";
}

TEST_F(Pages, SwitchingToSinglePageViewStacksEveryPageOnTheFirst) {
  FORMMGR *d = form();
  // Leaves the default current page, 3, so that the checks below show the switch keeps the user's
  // page rather than picking the last or the first.
  FORMPAGEGOTO(d, 2);
  FMsetPageArrangement(d, VF_PAGESFREE);
  for (int i = 1; i <= 3; ++i) {
    RS2RECT r = rect(FMpageByIndex(d, i));
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0) << "page " << i;
    EXPECT_EQ(shown(FMpageByIndex(d, i)), i == 2) << "page " << i;
  }
  EXPECT_EQ(FMcurrentPageIndex(d), 2);
  // Leaving the single-page view has to lay the pages out again and give the hidden ones back
  // their container flag, or they could take no objects.
  FMsetPageArrangement(d, VF_PAGESACROSS);
  EXPECT_EQ(rect(FMpageByIndex(d, 3)).left, 24480);
  EXPECT_EQ(FMcurrentPageIndex(d), 2);
  for (int i = 1; i <= 3; ++i) EXPECT_TRUE(FMpageByIndex(d, i)->obj.foFlags & FOF_CONTAINER);
}

TEST_F(Pages, TheSizeOfAnyPageIsTheSizeOfAllPages) {
  FORMMGR *d = form();
  int32_t size[2] = {9000, 10000};
  FMPAGE *third = FMpageByIndex(d, 3);
  auto set = Rs2Slot<RS2_SETPROP>(&PageClass, FO_setProperty);
  // The size is set on the third page only, yet it goes to the document and re-stacks all pages:
  // with a height of 10000 their tops become 0, 10000 and 20000.
  ASSERT_EQ(set(third, FOP_SIZE, 0, size), 0);
  EXPECT_EQ(d->pageW, 9000);
  EXPECT_EQ(d->pageH, 10000);
  for (int i = 1; i <= 3; ++i) {
    RS2RECT r = rect(FMpageByIndex(d, i));
    EXPECT_EQ(r.right - r.left, 9000) << "page " << i;
    EXPECT_EQ(r.top, (i - 1) * 10000) << "page " << i;
  }
  // A drag or size change never cuts through the objects of the pages.
  add(FMpageByIndex(d, 2), &BoxClass, 8000, 100, 500, 500);
  // The box on page 2 ends at 8000 + 500 = 8500, beyond the new width of 6000. The request is
  // dropped but still returns 0, so a caller must read pageW to learn whether it took effect.
  int32_t smaller[2] = {6000, 10000};
  ASSERT_EQ(set(third, FOP_SIZE, 0, smaller), 0);
  EXPECT_EQ(d->pageW, 9000);
  int32_t position[2] = {5, 5};
  EXPECT_EQ(set(third, FOP_POSITION, 0, position), FMERR_NOTSETTABLE);
  uint16_t word = 0;
  EXPECT_EQ(set(third, 127, 0, &word), FMERR_BADPROPERTY);
}

TEST_F(Pages, ChildrenThatNoLongerFitGoOnlyWhenTheUserSaysSo) {
  for (int answer : {0, IDNO, IDYES}) {
    FORMMGR *d = form();
    FMPAGE *second = FMpageByIndex(d, 2);
    FORMOBJ *fits = add(second, &BoxClass, 100, 100, 500, 500);
    // Too wide only: it ends at 8000 + 2000 = 10000, over the new width of 9000. The next box is
    // too low only, ending at 9000 + 2000 = 11000 over a height of 10000.
    FORMOBJ *wide = add(second, &BoxClass, 8000, 100, 2000, 500);
    FORMOBJ *low = add(second, &BoxClass, 100, 9000, 500, 2000);
    setName(wide, "Breit");
    BoxAnswers box(answer);
    // The page's size changed under its children (its slot 12 hears of it).
    RS2RECT old = rect(second), now{old.left, old.top, old.left + 9000, old.top + 10000};
    // The new rectangle must be in place before the slot is called, since the slot is handed only
    // the old one. Setting the size property instead would refuse to cut through these boxes.
    Rs2SetObjectRect(second, &now);
    Rs2Slot<FO_SIZECHANGED>(&PageClass, FO_sizeChanged)(second, &old);
    ASSERT_EQ(box.texts.size(), 2u) << "one question per object";
    EXPECT_EQ(box.texts[0], "Breit pa\xDFt nicht auf die Seite. L\xF6schen?") << "1252 text";
    bool gone = answer == IDYES;
    EXPECT_TRUE(Rs2IsLiveObject(fits));
    EXPECT_EQ(!Rs2IsLiveObject(wide), gone) << answer;
    EXPECT_EQ(!Rs2IsLiveObject(low), gone) << answer;
  }
}

TEST_F(Pages, RemovingPagesKeepsTheCountAndTheCurrentPage) {
  FORMMGR *d = form(0, 2);
  FMPAGE *copy =
      static_cast<FMPAGE *>(Rs2Slot<RS2_CLONE>(&PageClass, FO_clone)(FMpageByIndex(d, 1), 0, nullptr));
  // The mark is set before the insertion, so the page is already known as an output copy when it
  // enters the document.
  copy->obj.head.stateFlags |= SF_OUTPUTCOPY;
  Rs2InsertChild(d, copy, nullptr);
  Rs2DestroyObject(copy);
  EXPECT_EQ(d->pageCount, 2) << "a run-time copy is never counted";
  // Page 2 was the current one. Its removal must hand that role to page 1 and also clear the
  // multi-page flag there, as one page is left.
  Rs2DestroyObject(FMpageByIndex(d, 2));
  EXPECT_EQ(d->pageCount, 1);
  FMPAGE *left = FMpageByIndex(d, 1);
  EXPECT_TRUE(current(left));
  EXPECT_FALSE(multi(left));
}

TEST_F(Pages, MovingAPageToAnotherPosition) {
  FORMMGR *d = form();
  FMPAGE *p[3] = {FMpageByIndex(d, 1), FMpageByIndex(d, 2), FMpageByIndex(d, 3)};
  auto set = Rs2Slot<RS2_SETPROP>(&PageClass, FO_setProperty);
  auto get = Rs2Slot<RS2_GETPROP>(&PageClass, FO_getProperty);
  // Valid positions run from 1 to the page count, here 3, so these values lie just outside both
  // ends or are negative.
  for (int16_t bad : {0, 4, -1}) {
    EXPECT_EQ(set(p[2], PGP_POSITION, 0, &bad), FMERR_BADVALUE);
    EXPECT_EQ(FMpageByIndex(d, 3), p[2]) << "a refused move leaves the page in place";
  }
  int16_t one = 1;
  // The other pages move up to make room: the order p0, p1, p2 becomes p2, p0, p1. Moving p2 to
  // position 3 below restores the first order.
  ASSERT_EQ(set(p[2], PGP_POSITION, 0, &one), 0);
  EXPECT_EQ(FMpageByIndex(d, 1), p[2]);
  EXPECT_EQ(FMpageByIndex(d, 2), p[0]);
  EXPECT_EQ(FMpageByIndex(d, 3), p[1]);
  EXPECT_EQ(d->pageCount, 3);
  int16_t at = 0;
  ASSERT_EQ(get(p[0], PGP_POSITION, 0, &at), 0);
  EXPECT_EQ(at, 2);
  int16_t three = 3;
  ASSERT_EQ(set(p[2], PGP_POSITION, 0, &three), 0);
  EXPECT_EQ(FMpageByIndex(d, 3), p[2]);
}

TEST_F(Pages, DraggingAPage) {
  FORMMGR *d = form(0, 2);
  FMPAGE *first = FMpageByIndex(d, 1);
  add(FMpageByIndex(d, 2), &BoxClass, 10000, 100, 1000, 500); // reaches 11000
  auto drag = Rs2Slot<FO_DRAGRECT>(&PageClass, FO_dragRect);
  RS2RECT out;
  // The top and left edges of a page cannot be dragged, so the slot also sets the delta to zero
  // for the caller.
  for (uint16_t zone : {ZONE_TOP, ZONE_LEFT}) {
    RS2POINT delta{-500, -500};
    EXPECT_EQ(drag(first, zone, &delta, &out), 0);
    EXPECT_EQ(out.left, 0);
    EXPECT_EQ(out.right, 12240);
    EXPECT_EQ(delta.x, 0);
    EXPECT_EQ(delta.y, 0);
  }
  // All pages share a width, so page 2 limits page 1: 12240 - 2000 = 10240 would cut the box that
  // ends at 11000, while 12240 - 1000 = 11240 clears it.
  RS2POINT left{-2000, 0};
  drag(first, ZONE_RIGHT, &left, &out);
  EXPECT_EQ(out.right, 12240) << "an object of the next page reaches beyond the new edge";
  RS2POINT little{-1000, 0};
  drag(first, ZONE_RIGHT, &little, &out);
  EXPECT_EQ(out.right, 11240);
}

TEST_F(Pages, ChildrenArePushedBackInsideAPage) {
  FORMMGR *d = form(0, 2);
  FMPAGE *first = FMpageByIndex(d, 1);
  FORMOBJ *box = add(first, &BoxClass, 100, 100, 1000, 1000);
  auto place = Rs2Slot<RS2_PLACECHILD>(&PageClass, FO_placeChild);
  // The box was moved by 11700 and now ends 560 beyond the page width of 12240. It is pushed back
  // by 560 plus one pixel, and the delta shrinks by the same amount.
  RS2RECT r{11800, 100, 12800, 1100};
  RS2POINT delta{11700, 0};
  uint16_t bits = place(first, box, &delta, &r, 0);
  EXPECT_EQ(bits, 0x000E);
  EXPECT_EQ(r.right, 12240 - d->pixelW);
  EXPECT_EQ(delta.x, 11700 - (12800 - r.right));
  RS2RECT inside{200, 200, 300, 300};
  RS2POINT none{0, 0};
  EXPECT_EQ(place(first, box, &none, &inside, 0), 0);
}

TEST_F(Pages, ThePageRecordRoundTrips) {
  FORMMGR *d = form(0, 2);
  FMPAGE *p = FMpageByIndex(d, 1);
  p->colour = 0x00112233;
  p->fill[0] = 0x44, p->fill[4] = 1;
  FMSAVEPLAN plan;
  ASSERT_TRUE(FMplanSave(d, &plan));
  Bytes file = written([&](SRVSTREAM *st) { ASSERT_EQ(FMwriteDocumentFile(st, d, &plan), 0); });
  SRVSTREAM *st = nullptr;
  SrvStreamOpenMemory(&st, file.data(), file.size(), SRVSTREAM_READ);
  uint16_t e = 0;
  FORMMGR *back = FMreadDocumentFile(st, 0, session_, &e);
  SrvStreamClose(st);
  ASSERT_NE(back, nullptr) << std::hex << e;
  docs_.push_back(back);
  FMPAGE *q = FMpageByIndex(back, 1);
  EXPECT_EQ(q->colour, 0x00112233u);
  EXPECT_EQ(q->fill[0], 0x44);
  EXPECT_EQ(q->fill[4], 1);
  EXPECT_FALSE(current(q));
  EXPECT_TRUE(current(FMpageByIndex(back, 2)));
  EXPECT_EQ(back->pageCount, 2);
  EXPECT_TRUE(multi(q));
}

} // namespace
