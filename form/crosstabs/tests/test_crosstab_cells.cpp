// The Crosstab's default cells: their kinds, places, names and Fields,
// the placement trigger that makes them only for a new Crosstab, and the
// style sheet's prototype Crosstab whose cells they copy.
#include "cttest.h"

#include "fmclasses.h"
#include "fmsheets.h"
#include "formloadsave.h"

using namespace cttest;

namespace {

class DefaultCells : public CrosstabFixture {};

// The areas are 75 twips apart: the category cell ends at 1665 and the summary cell starts at
// 1740, the column cell ends at 465 and the row below starts at 540. Each cell is 1590 by 390, and
// its Field keeps 75 twips from every side: 1590 - 75 = 1515 and 390 - 75 = 315.
TEST_F(DefaultCells, TheThreeCellsFormAnLWithTheirFieldsInside) {
  struct Row {
    FORMCELL *cell;
    uint16_t kind, column;
    const char *rect, *name;
  } rows[] = {
      {column(), CELL_COLUMN, 1, "1740,75,3330,465", "Spalte"},
      {category(), CELL_CATEGORY, 0, "75,540,1665,930", "Kategorien"},
      {summary(), CELL_SUMMARY, 0, "1740,540,3330,930", "Zusammenfassungen"},
  };
  for (const Row &r : rows) {
    ASSERT_NE(r.cell, nullptr) << r.name;
    EXPECT_EQ(Rs2Head(r.cell)->container, &ct_->obj.head) << r.name;
    EXPECT_EQ(r.cell->kind, r.kind) << r.name;
    EXPECT_EQ(r.cell->column, r.column) << r.name;
    EXPECT_EQ(text(rectOf(r.cell)), r.rect) << r.name;
    EXPECT_STREQ(Rs2GetObjectName(r.cell), r.name);
    // true accepts a Field whatever its binding, so the test does not depend on what a default
    // Field is bound to.
    FORMOBJ *f = CTfirstField(r.cell, true);
    ASSERT_NE(f, nullptr) << r.name;
    EXPECT_EQ(text(rectOf(f)), "75,75,1515,315") << r.name;
    EXPECT_EQ(FFfield(f)->displayType, FDT_PLAIN) << r.name;
    EXPECT_FALSE(FMobj(f)->selFlags & SEL_OUTPUTCOPY) << "the placing mark is taken back";
  }
  EXPECT_FALSE(ct_->obj.selFlags & SEL_OUTPUTCOPY);
}

// Calls the size trigger directly. The old rectangle equals the current one, so between the first
// two calls only DS_RESIZING differs, and that flag decides whether cells are made.
TEST_F(DefaultCells, OnlyANewlyPlacedCrosstabGetsCellsAndResizingAddsNone) {
  auto sizeChanged = Rs2Slot<FO_SIZECHANGED>(&CrosstabClass, FO_sizeChanged);
  FORMCROSSTAB *fresh = newCrosstab();
  RS2RECT old = rectOf(fresh);
  sizeChanged(fresh, &old); // not being placed: nothing
  EXPECT_EQ(fresh->columnCell, nullptr);
  doc_->designState |= DS_RESIZING;
  sizeChanged(fresh, &old); // placed: the three cells
  EXPECT_NE(fresh->columnCell, nullptr);
  EXPECT_NE(fresh->categoryCell, nullptr);
  EXPECT_NE(fresh->summaryCell, nullptr);
  // Counted once fresh has its cells; ct_ got its own in SetUp. Counting live objects also catches
  // surplus cells or Fields that the three cell pointers would not show.
  size_t before = Rs2LiveObjectCount();
  sizeChanged(fresh, &old); // a resize of a Crosstab that has its cells
  sizeChanged(ct_, &old);
  EXPECT_EQ(Rs2LiveObjectCount(), before);
  doc_->designState &= uint16_t(~DS_RESIZING);
}

// The prototype travels through a file: the sheet is built in memory, saved, registered under an
// index and found again through the form's sheetIndex. The colours must therefore be set before
// SAVEFORM.
TEST_F(DefaultCells, ThePrototypeCrosstabsCellsAndFieldsCarryOver) {
  // A style sheet whose prototype Crosstab has a coloured summary cell whose Field has a font colour.
  formtest::TempDir dir;
  FORMMGR *sheet = makeDoc();
  auto *proto = CTcrosstab(FMCREATEOBJECTOFCLASS(sheet, &CrosstabClass));
  RS2RECT r{0, 0, 4000, 2000};
  Rs2SetObjectRect(proto, &r);
  Rs2InsertChild(sheet, proto, nullptr);
  ASSERT_EQ(CTcreateDefaultCells(&proto->obj), 0);
  proto->summaryCell->colour = 0x00C0FFC0;
  FFfield(CTfirstField(proto->summaryCell, true))->font.colour = 0x000000FF;
  std::string path = dir.file("Vorlage.FT");
  // SAVEFORM reports success with 1, while the calls around it return 0.
  ASSERT_EQ(SAVEFORM(sheet, path.c_str(), 0), 1);
  int16_t index = -1;
  ASSERT_EQ(FMregisterSheetNameOf(0, path.c_str(), &index), 0);
  // From here on the form finds the sheet's prototypes. ct_ already had its cells by then, so a
  // new Crosstab is needed below to see the copying.
  doc_->sheetIndex = index;
  ASSERT_NE(FMGETPROTO(doc_, &CrosstabClass), nullptr) << "the sheet's Crosstab";
  ASSERT_NE(CTfindPrototypeCell(doc_, CELL_SUMMARY, CID_CELL), nullptr);
  FORMCROSSTAB *t = newCrosstab();
  ASSERT_EQ(CTcreateDefaultCells(&t->obj), 0);
  EXPECT_EQ(t->summaryCell->colour, 0x00C0FFC0u);
  // Only the prototype's summary cell was coloured; its column cell shows that each cell copies
  // its own counterpart.
  EXPECT_EQ(t->columnCell->colour, FM_TRANSPARENT);
  EXPECT_EQ(FFfield(CTfirstField(t->summaryCell, true))->font.colour, 0x000000FFu);
  EXPECT_EQ(Rs2Head(t->summaryCell)->document, &doc_->head) << "the copy belongs to the form";
  EXPECT_EQ(text(rectOf(t->summaryCell)), "1740,540,3330,930") << "placed where a default cell goes";
  // Copying must leave no cloneLink behind on the prototype's cell.
  EXPECT_EQ(FMobj(CTfindPrototypeCell(doc_, CELL_SUMMARY, CID_CELL))->cloneLink, nullptr);
  EXPECT_EQ(CTfindPrototypeCell(makeDoc(), CELL_SUMMARY, CID_CELL), nullptr)
      << "no prototype without a sheet";
}

} // namespace
