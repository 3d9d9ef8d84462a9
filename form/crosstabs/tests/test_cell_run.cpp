// Cells of a running grid: the walk of a running form passes over the
// cells outside the focused cell's row and column, and a scrolled column's
// visible part never reaches over the category area.
#include "cttest.h"

#include "fmclasses.h"

using namespace cttest;

namespace {

typedef int (*ForEach)(void *self, RS2WALKPROC callback, void *data, uint16_t mode, uint16_t order);
typedef int (*VisibleRect)(void *self, RS2RECT *out);

class CellRun : public CrosstabFixture {
 protected:
  // A copy of a design cell with its row and column, inside the Crosstab.
  FORMCELL *copy(FORMCELL *of, int32_t row, uint16_t column) {
    auto *c = CTcell(Rs2Slot<RS2_CLONE>(&CellClass, FO_clone)(of, 0, nullptr));
    c->row = row, c->column = column;
    EXPECT_EQ(Rs2InsertChild(ct_, c, nullptr), 0);
    return c;
  }
  bool walked(FORMCELL *c) {
    int visits = 0;
    Rs2Slot<ForEach>(&CellClass, FO_forEach)(
        c, [](void *, void *n) { return ++*static_cast<int *>(n), 0; }, &visits, 5, 0);
    return visits > 0;
  }
};

TEST_F(CellRun, ARunningFormWalksOnlyTheFocusedCellsRowAndColumn) {
  // Two columns, two rows: headers 1 and 2, categories of rows 0 and 1, summaries (row, column).
  FORMCELL *header2 = copy(column(), 0, 2);
  FORMCELL *row1 = copy(category(), 1, 0);
  FORMCELL *s01 = copy(summary(), 0, 1), *s10 = copy(summary(), 1, 0), *s11 = copy(summary(), 1, 1);
  doc_->docFlags &= uint16_t(~DF_DESIGNMODE);
  doc_->runFlags |= RF_LANGEVENTS;
  doc_->activeObject = CTfirstField(s11, true); // the focus in row 1, column 1
  struct Case {
    const char *what;
    FORMCELL *cell;
    bool walked;
  } cases[] = {
      {"the focused cell", s11, true},         {"another summary of its row", s10, false},
      {"a summary of its column", s01, false}, {"the design summary cell", summary(), false},
      {"its row's category", row1, true},      {"another row's category", category(), false},
      {"its column's header", header2, true},  {"another column's header", column(), false},
  };
  for (const Case &c : cases) EXPECT_EQ(walked(c.cell), c.walked) << c.what;
  doc_->activeObject = nullptr;
  for (const Case &c : cases) EXPECT_TRUE(walked(c.cell)) << c.what << ": without a focus inside, every cell";
  doc_->docFlags |= DF_DESIGNMODE;
  doc_->activeObject = CTfirstField(s11, true);
  EXPECT_TRUE(walked(s10)) << "in design every cell";
}

TEST_F(CellRun, AScrolledColumnNeverShowsOverTheCategoryArea) {
  auto visible = Rs2Slot<VisibleRect>(&CellClass, FO_visibleRect);
  RS2RECT r;
  ASSERT_TRUE(visible(summary(), &r));
  EXPECT_EQ(text(r), text({kLeft + 1740, kTop + 540, kLeft + 3330, kTop + 930}));
  ct_->obj.head.rs2Values[0] = 1000; // the columns scrolled by 1000 twips
  ASSERT_TRUE(visible(summary(), &r));
  EXPECT_EQ(r.left, kLeft + 1740) << "cut at the summary area's left edge";
  EXPECT_EQ(r.right, kLeft + 3330 - 1000);
  ASSERT_TRUE(visible(category(), &r));
  EXPECT_EQ(r.left, kLeft + 75) << "categories do not scroll";
  ct_->obj.head.rs2Values[0] = 2000;
  EXPECT_FALSE(visible(column(), &r)) << "scrolled out of sight";
}

} // namespace
