// The Crosstab in design: which cell a click lands in, which edges can be
// dragged, the cells pulling each other along so that the areas stay
// aligned, cells that keep their place, drag rectangles that never turn
// inside out, and points of objects in scrolled columns.
//
// The default cells (relative to the Crosstab at 360, 360): column
// 1740,75,3330,465; category 75,540,1665,930; summary 1740,540,3330,930.
#include "cttest.h"

#include "fmclasses.h"

using namespace cttest;

namespace {

class CrosstabDesign : public CrosstabFixture {
 protected:
  void *hit(int32_t x, int32_t y) {
    RS2POINT p{x, y};
    return Rs2Slot<FO_HITTEST>(&CrosstabClass, FO_hitTest)(ct_, &p);
  }
  void *zone(int32_t x, int32_t y, uint16_t *z) {
    RS2POINT p{x, y};
    return Rs2Slot<FO_HITZONE>(&CrosstabClass, FO_hitTestZone)(ct_, &p, z);
  }
  // A cell's new rectangle applied as the design does it: through the Crosstab's slot 30.
  void apply(FORMCELL *c, const RS2RECT &r) {
    Rs2Slot<RS2_SETCHILDRECT>(&CrosstabClass, FO_setChildRect)(ct_, c, &r);
  }
  std::string cells() {
    return text(rectOf(column())) + " | " + text(rectOf(category())) + " | " + text(rectOf(summary()));
  }
  const char *nameOf(void *o) {
    if (o == column()) return "column";
    if (o == category()) return "category";
    if (o == summary()) return "summary";
    return o == ct_ ? "crosstab" : o ? "other" : "none";
  }
};

TEST_F(CrosstabDesign, APointLandsInTheAreaThatReachesToTheEdges) {
  struct Case {
    int32_t x, y; // relative to the Crosstab
    const char *expected;
  } cases[] = {
      {5000, 100, "column"},   // right of the column cell, above the summary area
      {1800, 20, "column"},    // above the column cell
      {5000, 2500, "summary"}, // right of and below the summary cell
      {2000, 700, "summary"},  // inside the summary cell
      {100, 2500, "category"}, // below the category cell
      {20, 700, "category"},   // left of it
      {100, 100, "none"},      // the corner above the category area: FormObj's answer
      {1700, 2500, "none"},    // the gap between category and summary areas
  };
  for (const Case &c : cases)
    EXPECT_STREQ(nameOf(hit(kLeft + c.x, kTop + c.y)), c.expected) << c.x << "," << c.y;
  EXPECT_EQ(hit(kLeft - 10, kTop), nullptr) << "outside the Crosstab";
  ct_->obj.selFlags |= SEL_SELECTED;
  EXPECT_STREQ(nameOf(hit(kLeft + 100, kTop + 100)), "crosstab") << "a selected Crosstab answers itself";
  EXPECT_STREQ(nameOf(hit(kLeft + 5000, kTop + 100)), "column") << "and its areas their cells";
}

TEST_F(CrosstabDesign, TheEdgesBetweenTheAreasAreDragZones) {
  // The summary cell's top is at 900 and its left at 2100 in the document, 390 x 1590.
  struct Case {
    uint16_t style;
    int32_t x, y;
    const char *object;
    uint16_t zone;
  } cases[] = {
      {CTG_MARGIN, 2500, 860, "column", ZONE_BOTTOM},    // below the column cell: the header height
      {CTG_MARGIN, 2500, 1320, "category", ZONE_BOTTOM}, // below the first row: the row height
      {CTG_MARGIN, 2050, 1100, "category", ZONE_RIGHT},  // left of the summary cell: the category width
      {CTG_MARGIN, 3720, 1100, "column", ZONE_RIGHT},    // right of the summary cell: the column width
      {CTG_MARGIN, 5000, 2500, "summary", ZONE_BODY},    // inside the summary area: a click, no edge
      {CTG_3D, 2500, 1320, "summary", ZONE_BODY},        // the 3-D frame offers no outer edges:
      {CTG_3D, 3720, 1100, "summary", ZONE_BODY},        //   a click into the summary area
      {CTG_3D, 2500, 860, "column", ZONE_BOTTOM},
  };
  for (const Case &c : cases) {
    ct_->gridStyle = c.style;
    uint16_t z = 0;
    void *o = zone(c.x, c.y, &z);
    EXPECT_STREQ(nameOf(o), c.object) << c.x << "," << c.y << " style " << c.style;
    EXPECT_EQ(z, c.zone) << c.x << "," << c.y << " style " << c.style;
  }
}

TEST_F(CrosstabDesign, AChangedCellPullsTheOthersAlong) {
  struct Case {
    const char *what;
    uint16_t kind;
    RS2RECT to;
    const char *expected; // column | category | summary
  } cases[] = {
      {"column bottom down by 300",
       CELL_COLUMN,
       {1740, 75, 3330, 765},
       "1740,75,3330,765 | 75,840,1665,1230 | 1740,840,3330,1230"},
      {"category right edge to 2000",
       CELL_CATEGORY,
       {75, 540, 2000, 930},
       "2075,75,3665,465 | 75,540,2000,930 | 2075,540,3665,930"},
      {"summary wider by 500",
       CELL_SUMMARY,
       {1740, 540, 3830, 930},
       "1740,75,3830,465 | 75,540,1665,930 | 1740,540,3830,930"},
      {"column wider by 400",
       CELL_COLUMN,
       {1740, 75, 3730, 465},
       "1740,75,3730,465 | 75,540,1665,930 | 1740,540,3730,930"},
      {"category taller by 200",
       CELL_CATEGORY,
       {75, 540, 1665, 1130},
       "1740,75,3330,465 | 75,540,1665,1130 | 1740,540,3330,1130"},
      {"summary left edge into the category area",
       CELL_SUMMARY,
       {1500, 540, 3330, 930},
       "1740,75,3570,465 | 75,540,1665,930 | 1740,540,3570,930"},
      {"summary top above the category's",
       CELL_SUMMARY,
       {1740, 300, 3330, 930},
       "1740,75,3330,465 | 75,540,1665,1170 | 1740,540,3330,1170"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    FORMCROSSTAB *fresh = newCrosstab();
    ASSERT_EQ(CTcreateDefaultCells(&fresh->obj), 0);
    std::swap(fresh, ct_);
    apply(c.kind == CELL_COLUMN ? column() : c.kind == CELL_CATEGORY ? category() : summary(), c.to);
    EXPECT_EQ(cells(), c.expected);
    std::swap(fresh, ct_);
  }
}

TEST_F(CrosstabDesign, ACellMayChangeItsSizeButNotItsPlace) {
  auto place = Rs2Slot<RS2_PLACECHILD>(&CrosstabClass, FO_placeChild);
  RS2RECT grown{1740, 540, 3600, 1000};
  RS2POINT delta{270, 70};
  EXPECT_NE(place(ct_, summary(), &delta, &grown, 0), 4u);
  EXPECT_EQ(text(grown), "1740,540,3600,1000") << "a new size is taken";
  RS2RECT moved{1800, 600, 3390, 990};
  delta = RS2POINT{60, 60};
  EXPECT_EQ(place(ct_, summary(), &delta, &moved, 0), 4u);
  EXPECT_EQ(text(moved), "1740,540,3330,930") << "a move is refused: the cell stays";
  EXPECT_EQ(delta.x, 0);
  EXPECT_EQ(delta.y, 0);
  doc_->designState |= DS_MOVING;
  RS2RECT same = rectOf(summary());
  EXPECT_EQ(place(ct_, summary(), &delta, &same, 0), 4u) << "moving the selection never moves a cell";
  doc_->designState &= uint16_t(~DS_MOVING);
}

TEST_F(CrosstabDesign, ADragRectangleNeverTurnsInsideOut) {
  auto drag = Rs2Slot<FO_DRAGRECT>(&CellClass, FO_dragRect);
  RS2POINT delta{-2000, 0};
  RS2RECT out;
  drag(summary(), ZONE_RIGHT, &delta, &out);
  EXPECT_GE(out.right, out.left) << text(out);
  EXPECT_TRUE(ct_->ctFlags & CTF_LAYOUTEDIT) << "the Crosstab knows a cell is being dragged";
  delta = RS2POINT{0, -1000};
  drag(category(), ZONE_BOTTOM, &delta, &out);
  EXPECT_GE(out.bottom, out.top) << text(out);
}

TEST_F(CrosstabDesign, PointsOfScrolledColumnsMoveButCategoriesStay) {
  FORMFIELD *inSummary = FFfield(CTfirstField(summary(), true));
  FORMFIELD *inCategory = FFfield(CTfirstField(category(), true));
  ct_->obj.head.rs2Values[0] = 100; // columns scrolled by 100 twips
  auto map = Rs2Slot<ct_mapchildpoint_t>(&CrosstabClass, FO_mapChildPoint);
  RS2POINT p{0, 0};
  map(ct_, summary(), &p);
  EXPECT_EQ(p.x, kLeft + 1740 - 100);
  EXPECT_EQ(p.y, kTop + 540);
  map(ct_, category(), &p);
  EXPECT_EQ(p.x, kLeft + 75);
  (void)inSummary;
  (void)inCategory;
}

TEST_F(CrosstabDesign, NothingIsEmbeddedDirectlyInACrosstab) {
  FORMOBJ *box = add(nullptr, &BoxClass, 0, 0, 100, 100);
  EXPECT_EQ(Rs2Slot<FO_CANEMBED>(&CrosstabClass, FO_canEmbed)(ct_, box, 1), FMERR_EMBEDCONTAINER);
  Rs2DestroyObject(box);
}

} // namespace
