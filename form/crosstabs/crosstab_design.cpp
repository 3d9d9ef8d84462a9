// The Crosstab's design interaction: which area a point lands in (the
// areas reach past their cells to the Crosstab's edges), the edges that
// can be dragged (the column cell's bottom and right, the category cell's
// right and bottom), cells that may change their size but never their
// place, the alignment rule that pulls the other cells along when one
// changed, and the mapping of points of objects inside cells while the
// columns are scrolled.
//
// The rule kept: column and summary cells share their left and right
// edges, category and summary cells their top and bottom; the category and
// summary areas start 75 twips below the column cell, the summary and
// column areas 75 twips right of the category cell.
#include "crosstab_internal.h"

#include "fmservices.h"

#include <srv.h>

using namespace ct;

namespace {

OBJCLASS *cls() { return &CrosstabClass; }

// The area cell under p (relative to the Crosstab), null when none.
FORMCELL *areaAt(FORMCROSSTAB *t, RS2POINT p) {
  if (FORMCELL *c = t->columnCell;
      c && p.x >= c->obj.head.left && p.y <= c->obj.head.top + c->obj.head.height)
    return c;
  if (FORMCELL *c = t->categoryCell;
      c && p.x <= c->obj.head.left + c->obj.head.width && p.y >= c->obj.head.top)
    return c;
  if (FORMCELL *c = t->summaryCell; c && p.x >= c->obj.head.left && p.y >= c->obj.head.top) return c;
  return nullptr;
}

void *Crosstab_hitTest(void *self, const RS2POINT *p) {
  FORMCROSSTAB *t = CTcrosstab(self);
  void *hit = callParent<FO_HITTEST>(cls(), FO_hitTest, self, p);
  RS2RECT me;
  Rs2GetObjectRect(t, &me);
  // FormObj answers the Crosstab (or nothing for one not selected) where no child is hit.
  if ((hit && hit != self) || !p || !Rs2PointInRect(&me, p)) return hit;
  FORMCELL *c = areaAt(t, RS2POINT{p->x - me.left, p->y - me.top});
  return c ? static_cast<void *>(c) : hit;
}

bool within(int32_t v, int32_t from, int32_t to) { return v >= from && v <= to; }

void *Crosstab_hitTestZone(void *self, const RS2POINT *p, uint16_t *zone) {
  FORMCROSSTAB *t = CTcrosstab(self);
  uint16_t z = 0;
  void *hit = callParent<FO_HITZONE>(cls(), FO_hitTestZone, self, p, &z);
  if (zone) *zone = z;
  FORMCELL *s = t->summaryCell;
  if (!hit || z != ZONE_BODY || !s || !p) return hit;
  RS2RECT me;
  Rs2GetObjectFormRect(t, &me);
  int32_t top = me.top + s->obj.head.top, left = me.left + s->obj.head.left;
  int32_t h = s->obj.head.height, w = s->obj.head.width;
  auto answer = [&](FORMCELL *c, uint16_t edge) -> void * {
    if (!c) return hit;
    if (zone) *zone = edge;
    return c;
  };
  if (within(p->y, top - CT_GAP, top)) return answer(t->columnCell, ZONE_BOTTOM);
  if (within(p->y, top + h, top + h + CT_GAP) && t->gridStyle != CTG_3D)
    return answer(t->categoryCell, ZONE_BOTTOM);
  if (p->x >= left - CT_GAP && p->x < left) return answer(t->categoryCell, ZONE_RIGHT);
  if (within(p->x, left + w, left + w + CT_GAP) && t->gridStyle != CTG_3D)
    return answer(t->columnCell, ZONE_RIGHT);
  if (hit == self) // a click into an area beyond its cell selects the cell
    if (FORMCELL *c = areaAt(t, RS2POINT{p->x - me.left, p->y - me.top})) return c;
  return hit;
}

uint16_t Crosstab_placeChild(void *self, void *child, RS2POINT *delta, RS2RECT *rect, uint16_t flag) {
  FORMMGR *d = FOdocumentOf(self);
  RS2RECT now;
  Rs2GetObjectRect(child, &now);
  bool keepsPlace = rect && rect->left == now.left && rect->top == now.top;
  if (!(d && (d->designState & DS_MOVING)) && keepsPlace)
    return callParent<RS2_PLACECHILD>(cls(), FO_placeChild, self, child, delta, rect, uint16_t(1));
  (void)flag;
  if (rect) *rect = now;
  if (delta) *delta = RS2POINT{0, 0};
  return 4;
}

// Moves a cell so that its left (top) becomes the value, keeping its size.
void moveTo(FORMCROSSTAB *t, FORMCELL *c, int32_t left, int32_t top) {
  if (!c) return;
  RS2RECT r = cellRect(c);
  if (r.left == left && r.top == top) return;
  Rs2OffsetRect(&r, left - r.left, top - r.top);
  applyChildRect(t, c, r);
}
void setRight(FORMCROSSTAB *t, FORMCELL *c, int32_t right) {
  RS2RECT r = cellRect(c);
  if (!c || r.right == right) return;
  r.right = right;
  applyChildRect(t, c, r);
}
void setBottom(FORMCROSSTAB *t, FORMCELL *c, int32_t bottom) {
  RS2RECT r = cellRect(c);
  if (!c || r.bottom == bottom) return;
  r.bottom = bottom;
  applyChildRect(t, c, r);
}

void alignAfter(FORMCROSSTAB *t, FORMCELL *c, bool held) {
  FORMCELL *col = t->columnCell, *cat = t->categoryCell, *sum = t->summaryCell;
  if (c == col) {
    int32_t y0 = cellRect(col).bottom + CT_GAP;
    moveTo(t, cat, cellRect(cat).left, y0);
    moveTo(t, sum, cellRect(sum).left, y0);
  }
  if (c == cat || c == sum) {
    FORMCELL *x = c == cat ? sum : cat;
    if (x && !held && cellRect(x).top > cellRect(c).top) moveTo(t, c, cellRect(c).left, cellRect(x).top);
    if (x) setBottom(t, x, cellRect(c).bottom);
  }
  if (c == cat) {
    int32_t x0 = cellRect(cat).right + CT_GAP;
    moveTo(t, sum, x0, cellRect(sum).top);
    moveTo(t, col, x0, cellRect(col).top);
  }
  if (c == sum && cat && !held && cellRect(cat).right + CT_GAP > cellRect(sum).left)
    moveTo(t, sum, cellRect(cat).right + CT_GAP, cellRect(sum).top);
  if (c == sum) setRight(t, col, cellRect(sum).right);
  if (c == col) setRight(t, sum, cellRect(col).right);
}

void Crosstab_setChildRect(void *self, void *child, const RS2RECT *rect) {
  FORMCROSSTAB *t = CTcrosstab(self);
  FORMMGR *d = FOdocumentOf(t);
  bool area = child && (child == t->columnCell || child == t->categoryCell || child == t->summaryCell);
  if (area) undoCopy(t);
  callParent<RS2_SETCHILDRECT>(cls(), FO_setChildRect, self, child, rect);
  if (!area) return;
  RS2RECT r = cellRect(CTcell(child));
  Rs2NormalizeRect(&r);
  Rs2SetObjectRect(child, &r);
  uint16_t kept = d ? d->objectFlags & kApplyingChild : 0;
  if (d) d->objectFlags |= kApplyingChild;
  alignAfter(t, CTcell(child), d && (d->designState & DS_NOAUTOEMBED));
  RS2RECT whole;
  Rs2GetObjectFormRect(t, &whole);
  int32_t g = d ? FMgrabSize(d) : 0;
  Rs2InflateRect(&whole, g, g);
  setExtent(t, &whole);
  if (d && !kept) d->objectFlags &= uint16_t(~kApplyingChild);
}

void Crosstab_mapChildPoint(void *self, void *child, RS2POINT *point) {
  FORMCROSSTAB *t = CTcrosstab(self);
  if (!point) return;
  RS2OBJECT *up = t->obj.head.container;
  RS2POINT origin{t->obj.head.left, t->obj.head.top};
  if (up && !(up->objFlags & OF_DOCUMENT))
    if (auto map = slotOf<ct_mapchildpoint_t>(up, FO_mapChildPoint)) map(up, t, &origin);
  RS2POINT at{origin.x, origin.y};
  if (child) at.x += Rs2Head(child)->left, at.y += Rs2Head(child)->top;
  const RS2OBJECT *cell = child ? Rs2Head(child) : nullptr;
  while (cell && !isKind(cell, CID_CELL) && cell != &t->obj.head) cell = cell->container;
  if (!isKind(cell, CID_CELL) || CTcell(const_cast<RS2OBJECT *>(cell))->kind != CELL_CATEGORY)
    at.x -= t->obj.head.rs2Values[0];
  *point = at;
}

} // namespace

void CTinstallCrosstabDesign() {
  OBJCLASS &k = CrosstabClass;
  k.slots[FO_hitTest] = P(Crosstab_hitTest);
  k.slots[FO_hitTestZone] = P(Crosstab_hitTestZone);
  k.slots[FO_placeChild] = P(Crosstab_placeChild);
  k.slots[FO_setChildRect] = P(Crosstab_setChildRect);
  k.slots[FO_mapChildPoint] = P(Crosstab_mapChildPoint);
}
