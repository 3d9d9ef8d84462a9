// The Multirecord's geometry: where the copies of across x down land in
// both fill orders with gaps, their order in the chain and among the
// region's children, the master made to fit the region's inner area (and
// never smaller than 180 twips), copies that follow a moved master, the
// copy block in the content extent, the region's property table, and the
// design-mode drop and data-mode build of the copies.
#include "mrtest.h"

#include <gtest/gtest.h>

namespace {

using mrtest::Grid;
using mrtest::RegionFixture;

using Layout = RegionFixture;

// Master at (144, 144), 1000 x 500: cell (c, r) lies at
// 144 + c x (1000 + gapX), 144 + r x (500 + gapY).
TEST_F(Layout, CopiesFillTheGridInFillOrderWithTheGaps) {
  struct Case {
    Grid grid;
    const char *chain;
  } cases[] = {
      {{3, 2, true, 144, 100}, "0:144,144 1:1288,144 2:2432,144 3:144,744 4:1288,744 5:2432,744"},
      {{3, 2, false, 144, 100}, "0:144,144 1:144,744 2:1288,144 3:1288,744 4:2432,144 5:2432,744"},
      {{2, 3, false, 0, 0}, "0:144,144 1:144,644 2:144,1144 3:1144,144 4:1144,644 5:1144,1144"},
      {{2, 3, true, 50, 20}, "0:144,144 1:1194,144 2:144,664 3:1194,664 4:144,1184 5:1194,1184"},
      {{1, 3, true, 144, 144}, "0:144,144 1:144,788 2:144,1432"},
      {{4, 1, false, 10, 999}, "0:144,144 1:1154,144 2:2164,144 3:3174,144"},
      {{1, 1, true, 144, 144}, "0:144,144"},
  };
  for (const Case &c : cases) {
    FORMMULTIREC *m = region(c.grid, true);
    std::string label = std::to_string(c.grid.across) + "x" + std::to_string(c.grid.down) +
                        (c.grid.rowOrder ? " by rows" : " by columns");
    EXPECT_EQ(chain(), c.chain) << label;
    std::string order;
    for (int i = 0; i < c.grid.across * c.grid.down; ++i) order += (i ? " " : "") + std::to_string(i);
    EXPECT_EQ(children(), order) << label << ": the copies follow the master in fill order";
    for (FORMRECORD *r = m->master->nextCopy; r; r = r->nextCopy) {
      EXPECT_EQ(r->chainHead, m->master) << label;
      EXPECT_TRUE(r->recFlags & RECF_COPY) << label;
      EXPECT_EQ(r->obj.head.width, mrtest::kMasterW) << label;
      EXPECT_EQ(r->obj.head.height, mrtest::kMasterH) << label;
    }
    Rs2DestroyObject(m);
  }
}

TEST_F(Layout, RebuildingReplacesTheCopiesAndDeletingLeavesTheMaster) {
  FORMMULTIREC *m = region({2, 2, true, 144, 144}, true);
  EXPECT_EQ(MRlayoutCopies(&m->obj, 1), 0);
  EXPECT_EQ(children(), "0 1 2 3") << "a second build leaves no copies of the first";
  MRdeleteCopies(&m->obj);
  EXPECT_EQ(children(), "0");
  EXPECT_EQ(m->master->nextCopy, nullptr);
}

TEST_F(Layout, TheMasterFillsOneCellOfTheInnerAreaAndKeepsTheLeastSize) {
  // Sizes relative to the inner area (the frame's insets): left and top one gap inside it.
  struct Case {
    int32_t w, h;
    int16_t across, down, gap;
    int32_t masterW, masterH; // -1: (inner size - (n + 1) x gap) / n
  } cases[] = {
      {4000, 2000, 3, 2, 144, -1, -1},
      {4000, 2000, 1, 1, 0, -1, -1},
      {200, 200, 2, 2, 144, 180, 180}, // an inner area smaller than the gaps
      {9000, 250, 2, 1, 100, -1, 180},
  };
  for (const Case &c : cases) {
    auto *m = MRregion(FMCREATEOBJECTOFCLASS(doc_, &MultirecordClass));
    RS2RECT r{0, 0, c.w, c.h};
    Rs2SetObjectRect(m, &r);
    Rs2InsertChild(doc_, m, nullptr);
    m->across = c.across, m->down = c.down, m->gapX = c.gap, m->gapY = c.gap;
    RS2RECT in{0, 0, c.w, c.h};
    Rs2Slot<FO_GETINNERRECT>(&MultirecordClass, FO_getInnerRect)(m, &in);
    ASSERT_EQ(MRlayoutCopies(&m->obj, 0), 0);
    ASSERT_NE(m->master, nullptr);
    int32_t w = c.masterW >= 0 ? c.masterW : (in.right - in.left - (c.across + 1) * c.gap) / c.across;
    int32_t h = c.masterH >= 0 ? c.masterH : (in.bottom - in.top - (c.down + 1) * c.gap) / c.down;
    const RS2OBJECT &got = m->master->obj.head;
    std::string label = std::to_string(c.w) + "x" + std::to_string(c.h);
    EXPECT_EQ(got.left, in.left + c.gap) << label;
    EXPECT_EQ(got.top, in.top + c.gap) << label;
    EXPECT_EQ(got.width, w) << label;
    EXPECT_EQ(got.height, h) << label;
    EXPECT_EQ(m->master->chainHead, m->master);
    EXPECT_FALSE(m->master->recFlags & RECF_COPY);
    Rs2DestroyObject(m);
  }
}

TEST_F(Layout, CopiesFollowAMovedMasterOutsideDesign) {
  FORMMULTIREC *m = region({2, 3, false, 144, 144}, true);
  doc_->docFlags &= uint16_t(~DF_DESIGNMODE);
  RS2RECT moved{244, 144, 244 + mrtest::kMasterW, 144 + mrtest::kMasterH};
  Rs2SetObjectRect(m->master, &moved);
  MRrepositionCopies(&m->obj);
  EXPECT_EQ(chain(), "0:244,144 1:244,788 2:244,1432 3:1388,144 4:1388,788 5:1388,1432")
      << "copies 3, 4, 5 form the second column";
  doc_->docFlags |= DF_DESIGNMODE;
}

TEST_F(Layout, TheContentExtentHoldsTheCopyBlock) {
  FORMMULTIREC *m = region({3, 2, true, 144, 100}, false);
  RS2RECT r{0, 0, 10, 10};
  MRcontentExtent(&m->obj, &r);
  EXPECT_EQ(r.right, 144 + 3 * 1000 + 2 * 144);
  EXPECT_EQ(r.bottom, 144 + 2 * 500 + 100);
  RS2RECT cell;
  MRcellRect(&m->obj, 1, 1, &cell);
  EXPECT_EQ(cell.left, 144 + 1144) << "copy 4 of a 3 x 2 region by rows lies at column 1, row 1";
  EXPECT_EQ(cell.top, 144 + 600);
}

TEST_F(Layout, RunModeBuildsCopiesOutsideDesignAndDropsThemInDesign) {
  FORMMULTIREC *m = region({2, 2, true, 144, 144}, false);
  auto run = Rs2Slot<RS2_SETRUNMODE>(&MultirecordClass, FO_setRunMode);
  doc_->docFlags &= uint16_t(~DF_DESIGNMODE);
  EXPECT_EQ(run(m, 1), 0);
  EXPECT_EQ(children(), "0 1 2 3");
  doc_->docFlags |= DF_DESIGNMODE;
  EXPECT_EQ(run(m, 1), 0);
  EXPECT_EQ(children(), "0") << "design mode keeps only the master";
}

TEST_F(Layout, TheClassHasItsDefaultsAndThirtySixProperties) {
  auto *m = MRregion(FMCREATEOBJECTOFCLASS(doc_, &MultirecordClass));
  EXPECT_EQ(m->across, 2);
  EXPECT_EQ(m->down, 2);
  EXPECT_EQ(m->gapX, 144);
  EXPECT_EQ(m->gapY, 144);
  EXPECT_EQ(m->layoutFlags, MRL_ROWORDER);
  EXPECT_EQ(m->master, nullptr);
  EXPECT_EQ(m->obj.head.layoutFlags & 0x001C, 0x001C);
  EXPECT_EQ(MultirecordClass.propCount, 36);
  Rs2DestroyObject(m);
}

} // namespace
