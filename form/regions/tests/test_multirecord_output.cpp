// The Multirecord in report output: the output region filled cell by cell
// in fill order with the gaps (a master without a table fills every
// cell), a page too short for every row, a first record that fits nowhere
// (reported and passed over at the top of an empty page, so the run goes
// on), a region without master, and continuations copied and freed.
#include "mrtest.h"

#include "fmplace.h"

#include <gtest/gtest.h>

namespace {

using mrtest::Grid;
using mrtest::RegionFixture;

class Output : public RegionFixture {
 protected:
  void SetUp() override {
    RegionFixture::SetUp();
    doc_->docFlags |= DF_REPORT;
    doc_->docFlags &= uint16_t(~DF_DESIGNMODE);
    page_ = makeDoc();
    ASSERT_NE(page_, nullptr);
    dest_ = add(page_, &BoxClass, 0, 0, 12240, 15840);
  }
  // A region of the grid of a fixed size whose master, of a fixed size too, keeps its
  // output copies even without data.
  FORMMULTIREC *outputRegion(const Grid &g) {
    FORMMULTIREC *m = region(g, false);
    m->master->recFlags &= uint16_t(~RECF_DROPEMPTY);
    m->obj.head.layoutFlags &= uint16_t(~(MRO_GROWSW | MRO_GROWSH));
    m->master->obj.head.layoutFlags &= uint16_t(~(LF_STRETCHW | LF_FILLH | LF_SPLIT | LF_CLIP));
    return m;
  }
  uint16_t instantiate(FORMMULTIREC *m, int32_t available, void **out, FOLAYOUTENTRY **next = nullptr) {
    FOLAYOUTENTRY *own = nullptr;
    uint16_t e = Rs2Slot<FO_INSTANTIATE>(&MultirecordClass, FO_instantiate)(m, nullptr, available, 500, 600,
                                                                            dest_, out, next ? next : &own);
    if (own) Rs2Slot<FO_FREECONT>(&MultirecordClass, FO_freeContinuations)(m, own, 0);
    return e;
  }
  // The output copies as "left,top" in chain order.
  static std::string cells(void *out) {
    std::string s;
    int n = 0;
    for (FORMRECORD *r = MRregion(out)->master; r && n < 100; r = r->nextCopy, ++n)
      s += (s.empty() ? "" : " ") + std::to_string(r->obj.head.left) + "," + std::to_string(r->obj.head.top);
    return s;
  }
  FORMMGR *page_ = nullptr;
  FORMOBJ *dest_ = nullptr;
};

TEST_F(Output, CellsAreFilledInFillOrderWithTheGaps) {
  struct Case {
    Grid grid;
    const char *cells;
  } cases[] = {
      {{3, 2, true, 144, 100}, "144,144 1288,144 2432,144 144,744 1288,744 2432,744"},
      {{3, 2, false, 144, 100}, "144,144 144,744 1288,144 1288,744 2432,144 2432,744"},
      {{2, 1, true, 0, 0}, "144,144 1144,144"},
  };
  for (const Case &c : cases) {
    FORMMULTIREC *m = outputRegion(c.grid);
    void *out = nullptr;
    ASSERT_EQ(instantiate(m, 10000, &out), 0) << c.cells;
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(cells(out), c.cells);
    EXPECT_EQ(Rs2Head(out)->left, 500);
    EXPECT_EQ(Rs2Head(out)->top, 600);
    Rs2DestroyObject(out);
    Rs2DestroyObject(m);
  }
}

TEST_F(Output, APageTooShortForEveryRowEndsTheRegionThere) {
  FORMMULTIREC *m = outputRegion({3, 3, true, 144, 100});
  void *out = nullptr;
  ASSERT_EQ(instantiate(m, 144 + 500 + 100 + 300, &out), 0);
  EXPECT_EQ(cells(out), "144,144 1288,144 2432,144") << "the second row would start beyond the page";
  Rs2DestroyObject(out);
}

TEST_F(Output, AMasterThatDropsEmptyCopiesPlacesNothingWithoutData) {
  FORMMULTIREC *m = region({2, 2, true, 144, 144}, false);
  void *out = reinterpret_cast<void *>(1);
  EXPECT_EQ(instantiate(m, 10000, &out), FMERR_NOOUTPUT);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(Rs2Head(dest_)->firstChild, nullptr);
}

// A first record that fits nowhere never asks for page after page: on an
// empty page and on one that holds something, nothing is placed.
TEST_F(Output, AFirstRecordThatFitsNowherePlacesNothingAndAsksForNoPage) {
  FORMMULTIREC *m = outputRegion({2, 2, true, 144, 144});
  void *out = reinterpret_cast<void *>(1);
  EXPECT_EQ(instantiate(m, 200, &out), FMERR_NOOUTPUT) << "at the top of an empty page";
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(Rs2Head(dest_)->firstChild, nullptr) << "nothing is left on the page";
  add(dest_, &BoxClass, 0, 0, 100, 100);
  EXPECT_EQ(instantiate(m, 200, &out), FMERR_NOOUTPUT);
  EXPECT_EQ(Rs2Head(dest_)->firstChild->next, nullptr);
}

TEST_F(Output, ARegionWithoutMasterIsUndefined) {
  auto *m = MRregion(FMCREATEOBJECTOFCLASS(doc_, &MultirecordClass));
  Rs2InsertChild(doc_, m, nullptr);
  void *out = nullptr;
  EXPECT_EQ(instantiate(m, 10000, &out), FMERR_UNDEFREGION);
}

TEST_F(Output, ContinuationsAreCopiedAndFreed) {
  FORMMULTIREC *m = region({2, 2, true, 144, 144}, false);
  auto *c = static_cast<MRCONTINUATION *>(SrvAlloc(sizeof(MRCONTINUATION)));
  c->left = 720, c->master = nullptr, c->count = 3;
  auto copy = Rs2Slot<FO_COPYCONT>(&MultirecordClass, FO_copyContinuations);
  auto *d = reinterpret_cast<MRCONTINUATION *>(copy(m, reinterpret_cast<FOLAYOUTENTRY *>(c)));
  ASSERT_NE(d, nullptr);
  EXPECT_NE(d, c);
  EXPECT_EQ(d->left, 720);
  EXPECT_EQ(d->count, 3);
  EXPECT_EQ(copy(m, nullptr), nullptr);
  auto free = Rs2Slot<FO_FREECONT>(&MultirecordClass, FO_freeContinuations);
  free(m, reinterpret_cast<FOLAYOUTENTRY *>(c), 0);
  free(m, reinterpret_cast<FOLAYOUTENTRY *>(d), 1);
}

} // namespace
