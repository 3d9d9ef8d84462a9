// Form and report conversion: a form's pages become one record band with
// page breaks, a report's page breaks become pages, the report's margins
// follow the printer's borders, nothing of many pages or many breaks is
// lost, and objects the other kind may not hold are reported.
#include "formtest.h"

#include "fmconvert.h"
#include "fmpages.h"
#include "fmreport.h"

using namespace formtest;

namespace {

struct Convert : FormFixture {
  void TearDown() override {
    SrvSetPrinter(1, nullptr); // the stand-in printer again, without borders
    FormFixture::TearDown();
  }
  FORMMGR *form(int pages) {
    FORMMGR *d = makeDoc();
    for (int i = 0; i < pages; ++i) FORMPAGEADD(d);
    return d;
  }
  // Design mode is what gives the report its bands; the tests ask for the record band straight
  // afterwards.
  FORMMGR *report() {
    FORMMGR *r = makeDoc(&ReportClass);
    r->docFlags |= DF_REPORT;
    r->designType = DT_REPORT;
    EXPECT_EQ(RMDESIGNMODE(r), 0);
    return r;
  }
  // A successful conversion replaces the form, so the fixture forgets the old document and keeps
  // the new one in its list. When the result is null the form stays listed and remains usable,
  // which the refusal test depends on.
  FORMMGR *toReport(FORMMGR *f) {
    FORMMGR *r = FMformToReport(f);
    if (r) {
      forget(f);
      docs_.push_back(r);
    }
    return r;
  }
  // Ownership passes on as in toReport: the report is forgotten only if a form came back.
  FORMMGR *toForm(FORMMGR *r) {
    FORMMGR *f = FMreportToForm(r);
    if (f) {
      forget(r);
      docs_.push_back(f);
    }
    return f;
  }
  // The children are copied into a vector in sibling order, so a caller can add to or change the
  // list while it walks the result.
  static std::vector<RS2OBJECT *> childrenOf(void *o) {
    std::vector<RS2OBJECT *> v;
    for (RS2OBJECT *c = Rs2Head(o)->firstChild; c; c = c->next) v.push_back(c);
    return v;
  }
  FORMOBJ *pageBreak(void *band, int32_t top) { return add(band, &PageBreakClass, 0, top, 1000, 1); }
};

TEST_F(Convert, PagesBecomeOneRecordBandWithPageBreaks) {
  FORMMGR *f = form(3);
  // The tops are relative to each page: 100, 200 and 300 on pages 1 to 3.
  for (int i = 1; i <= 3; ++i) add(FMpageByIndex(f, i), &BoxClass, 1000, 100 * i, 500, 500);
  FORMMGR *r = toReport(f);
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(r->docFlags & DF_REPORT);
  EXPECT_EQ(r->designType, DT_REPORT);
  void *band = FMrecordBand(r);
  ASSERT_NE(band, nullptr);
  std::vector<int32_t> boxes, breaks;
  // Boxes and breaks are gathered in child order and never sorted here, so the comparisons below
  // also check the order in the band.
  for (RS2OBJECT *o : childrenOf(band)) {
    if (FOisKind(o, CID_PAGEBREAK)) {
      breaks.push_back(o->top);
      EXPECT_EQ(o->height, 1);
      EXPECT_EQ(o->width, Rs2Head(band)->width - 1);
    } else {
      boxes.push_back(o->top);
    }
  }
  // Each page's objects move down by the heights of the pages before it, 15840 twips a page: the
  // box of page 3 lands at 31680 + 300 = 31980.
  EXPECT_EQ(boxes, (std::vector<int32_t>{100, 15840 + 200, 2 * 15840 + 300}));
  EXPECT_EQ(breaks, (std::vector<int32_t>{15840, 2 * 15840}));
  // The lowest box starts at 31980 and is 500 high, so it ends at 32480, which is 2 * 15840 + 800.
  EXPECT_GE(Rs2Head(band)->height, 2 * 15840 + 800) << "the band reaches its lowest object";
}

TEST_F(Convert, TheMarginsFollowThePrintersBorders) {
  // A margin smaller than the border is raised to it, and objects move right by the difference.
  // With border 100 and margin 0, a box at 300 goes to 400; with margin 400 the difference is not
  // positive and the box stays.
  struct Case {
    const char *what;
    bool printer;
    int32_t border, formMargin, left;
    int32_t margin, shifted;
  } cases[] = {
      {"no printer set up: 250 twips each, objects move right", false, 250, 0, 0, 250, 250},
      {"the printer's own borders", true, 100, 0, 300, 100, 400},
      {"a margin clear of the border moves nothing", true, 100, 400, 400, 400, 400},
  };
  for (const Case &c : cases) {
    int32_t edges[4] = {c.border, c.border, c.border, c.border};
    SrvSetPrinter(c.printer, edges);
    FORMMGR *f = form(1);
    f->marginL = c.formMargin;
    add(FMpageByIndex(f, 1), &BoxClass, c.left, 100, 500, 500);
    FORMMGR *r = toReport(f);
    ASSERT_NE(r, nullptr) << c.what;
    // All four edges take the border, though only the left margin is set and compared.
    for (int32_t e : r->edge) EXPECT_EQ(e, c.border) << c.what;
    EXPECT_EQ(r->marginL, c.margin) << c.what;
    RS2OBJECT *box = nullptr;
    for (RS2OBJECT *o : childrenOf(FMrecordBand(r)))
      if (FOisKind(o, CID_BOX)) box = o;
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->left, c.shifted) << c.what;
  }
}

TEST_F(Convert, PageBreaksBecomePages) {
  FORMMGR *r = report();
  void *band = FMrecordBand(r);
  // Breaks and boxes are added out of order, the break at 5000 before the one at 3000, so the
  // pages come out right only if the conversion goes by position and not by child order.
  pageBreak(band, 5000);
  FORMOBJ *a = add(band, &BoxClass, 100, 4000, 500, 500);
  pageBreak(band, 3000);
  FORMOBJ *b = add(band, &BoxClass, 100, 6000, 500, 500);
  FORMOBJ *top = add(band, &BoxClass, 100, 200, 500, 500);
  FORMMGR *f = toForm(r);
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(f->docFlags & DF_REPORT);
  EXPECT_EQ(f->pageCount, 3);
  // The pointers taken before the conversion are still used here: the boxes themselves are moved
  // to the pages, not copied.
  EXPECT_EQ(Rs2Head(top)->container, &FMpageByIndex(f, 1)->obj.head);
  EXPECT_EQ(Rs2Head(a)->container, &FMpageByIndex(f, 2)->obj.head);
  // A top counts from the break above it: 4000 - 3000 for this box, and 6000 - 5000 for the one on
  // page 3.
  EXPECT_EQ(Rs2Head(a)->top, 1000);
  EXPECT_EQ(Rs2Head(b)->container, &FMpageByIndex(f, 3)->obj.head);
  EXPECT_EQ(Rs2Head(b)->top, 1000);
  for (int i = 1; i <= 3; ++i)
    for (RS2OBJECT *o : childrenOf(FMpageByIndex(f, i))) EXPECT_FALSE(FOisKind(o, CID_PAGEBREAK));
}

TEST_F(Convert, ABreakWithNothingBelowAddsNoPage) {
  FORMMGR *r = report();
  void *band = FMrecordBand(r);
  add(band, &BoxClass, 100, 1000, 500, 500);
  // Both breaks lie below the only box, so the pages they would start are empty and are not made.
  pageBreak(band, 3000);
  pageBreak(band, 5000);
  FORMMGR *f = toForm(r);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->pageCount, 1);
  EXPECT_EQ(childrenOf(FMpageByIndex(f, 1)).size(), 1u);
}

TEST_F(Convert, NothingOfManyPagesOrBreaksIsLost) {
  FORMMGR *f = form(260);
  for (int i = 1; i <= 260; ++i) add(FMpageByIndex(f, i), &BoxClass, 0, 10, 100, 100);
  FORMMGR *r = toReport(f);
  ASSERT_NE(r, nullptr);
  size_t boxes = 0, breaks = 0;
  // The conditional picks which counter to raise. 260 pages have 259 boundaries, hence one break
  // fewer than boxes.
  for (RS2OBJECT *o : childrenOf(FMrecordBand(r))) (FOisKind(o, CID_PAGEBREAK) ? breaks : boxes)++;
  EXPECT_EQ(boxes, 260u) << "the objects of pages beyond the 256th stay";
  EXPECT_EQ(breaks, 259u);

  FORMMGR *back = toForm(r);
  ASSERT_NE(back, nullptr);
  // Breaks past the limit start no page, and one page more than the breaks used is the most a
  // conversion gives.
  EXPECT_EQ(back->pageCount, FMCONVERT_MAX_BREAKS + 1) << "the page-break list is bounded";
  size_t kept = 0;
  for (int i = 1; i <= back->pageCount; ++i) kept += childrenOf(FMpageByIndex(back, i)).size();
  EXPECT_EQ(kept, 260u) << "what lies below the last break stays on the last page";
}

TEST_F(Convert, ObjectsOutsideThePagesGoIntoTheBandAsTheyAre) {
  FORMMGR *f = makeDoc();
  // The form has no pages here, so the box is a direct child of the document and keeps its top of
  // 700 without any page offset.
  FORMOBJ *loose = add(f, &BoxClass, 300, 700, 500, 500);
  FORMMGR *r = toReport(f);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(Rs2Head(loose)->container, Rs2Head(FMrecordBand(r))) << "kept, not destroyed as a page";
  EXPECT_EQ(Rs2Head(loose)->top, 700);
  // The bands below the record band follow its new height.
  RS2OBJECT *band = Rs2Head(FMrecordBand(r));
  ASSERT_NE(band->next, nullptr);
  // Bands lie without a gap, so when the record band grows, the next one must start exactly at its
  // lower edge.
  EXPECT_EQ(band->next->top, band->top + band->height);
}

TEST_F(Convert, AFormWithAnObjectAReportMayNotHoldIsRefusedWhole) {
  FORMMGR *f = form(1);
  FORMOBJ *button = add(FMpageByIndex(f, 1), &ButtonClass, 0, 0, 100, 100);
  setName(button, "Knopf");
  add(FMpageByIndex(f, 1), &BoxClass, 0, 500, 100, 100);
  // The collector must exist before the conversion to catch what it posts.
  PostedErrors posted;
  EXPECT_EQ(toReport(f), nullptr);
  // Liveness is asked first, since the next check reads the button's memory.
  EXPECT_TRUE(Rs2IsLiveObject(button)) << "nothing of the form is lost";
  EXPECT_EQ(Rs2Head(button)->container, Rs2Head(FMpageByIndex(f, 1)));
  // Comparing the whole list means exactly one error is posted, not one for each object.
  EXPECT_EQ(posted.codes, std::vector<uint16_t>{FMERR_NOTREPORTABLE}) << "the message names the conversion";
}

TEST_F(Convert, EveryBandsObjectsGoOntoTheFormInBandOrder) {
  FORMMGR *r = report();
  // The bands are noted before the boxes go in and before the conversion, while the report still
  // exists.
  std::vector<RS2OBJECT *> bands = childrenOf(r);
  ASSERT_EQ(bands.size(), 5u);
  // One box per band, each 100 twips below its band's usable top.
  std::vector<FORMOBJ *> boxes;
  for (RS2OBJECT *b : bands)
    boxes.push_back(
        add(b, &BoxClass, 720, RMtopStrip(static_cast<FMBAND *>(static_cast<void *>(b))) + 100, 500, 100));
  FORMMGR *f = toForm(r);
  ASSERT_NE(f, nullptr);
  // Starting at -1 lets the first box lie at 0; from there each box must be strictly lower than
  // the one before.
  int32_t last = -1;
  for (FORMOBJ *box : boxes) {
    ASSERT_TRUE(Rs2IsLiveObject(box)) << "kept, whatever band it lay in";
    EXPECT_EQ(box->head.container, Rs2Head(FMpageByIndex(f, 1)));
    EXPECT_GT(box->head.top, last) << "in band order";
    last = box->head.top;
  }
}

} // namespace
