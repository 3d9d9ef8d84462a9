// The Cell in a running grid: the walk of the objects a running form
// visits (only the cells of the row and column of the focused cell count)
// and the visible part of a cell, in which scrolled columns never show
// over the category area.
#include "crosstab_internal.h"

#include <algorithm>

using namespace ct;

namespace {

OBJCLASS *cls() { return &CellClass; }

enum : uint16_t { kWalkCurrentRows = 5 }; // the walk of the class system in running forms

// The Cell directly holding the object (the first Cell going up), null when none.
FORMCELL *holderOf(void *object) {
  for (RS2OBJECT *o = object ? Rs2Head(object) : nullptr; o && !(o->objFlags & OF_DOCUMENT); o = o->container)
    if (isKind(o, CID_CELL)) return CTcell(o);
  return nullptr;
}

// Whether a running form's walk passes over the cell: it does for cells outside the focused cell's row or column.
bool passedOver(FORMCELL *c, FORMCROSSTAB *t, FORMMGR *d) {
  void *current = d->activeObject;
  if (!current || !Rs2IsObjectWithin(t, current, 0) || Rs2IsObjectWithin(c, current, 0)) return false;
  if (c->kind == CELL_SUMMARY) return true;
  FORMCELL *holder = holderOf(current);
  if (!holder) return true;
  if (c->kind == CELL_CATEGORY) return c->row != holder->row;
  return c->column != holder->column + 1;
}

int Cell_forEach(void *self, RS2WALKPROC callback, void *data, uint16_t mode, uint16_t order) {
  FORMCELL *c = CTcell(self);
  FORMMGR *d = FOdocumentOf(c);
  FORMCROSSTAB *t = CTcrosstabOfCell(c);
  bool running = d && !(d->docFlags & (DF_DESIGNMODE | DF_REPORT)) && (d->runFlags & RF_LANGEVENTS);
  if (mode == kWalkCurrentRows && running && t && passedOver(c, t, d)) return 0;
  if (auto parent = Rs2ParentSlot<CT_FOREACH>(cls(), FO_forEach))
    return parent(self, callback, data, mode, order);
  return callback ? Rs2WalkTree(self, 1, callback, data) : 0;
}

int visibleOf(void *object, RS2RECT *out) {
  if (auto own = slotOf<CT_VISIBLERECT>(object, FO_visibleRect)) return own(object, out);
  Rs2GetObjectVisibleRect(object, out);
  return !Rs2IsRectEmpty(out);
}

int Cell_visibleRect(void *self, RS2RECT *out) {
  FORMCELL *c = CTcell(self);
  FORMCROSSTAB *t = CTcrosstabOfCell(c);
  RS2RECT r;
  Rs2GetObjectFormRect(c, &r);
  if (auto inner = slotOf<FO_GETINNERRECT>(c, FO_getInnerRect)) {
    RS2RECT in{0, 0, r.right - r.left, r.bottom - r.top};
    inner(c, &in);
    r = RS2RECT{r.left + in.left, r.top + in.top, r.left + in.right, r.top + in.bottom};
  }
  if (!t) {
    if (out) *out = r;
    return r.right >= r.left && r.bottom >= r.top;
  }
  RS2RECT outer;
  if (!visibleOf(t, &outer)) return 0;
  if (c->kind != CELL_CATEGORY) {
    Rs2OffsetRect(&r, -t->obj.head.rs2Values[0], -t->obj.head.rs2Values[1]);
    if (t->summaryCell) {
      RS2RECT s;
      Rs2GetObjectFormRect(t->summaryCell, &s);
      r.left = std::max(r.left, s.left);
    }
  }
  if (r.right < r.left || r.bottom < r.top) return 0;
  RS2RECT cut;
  int any = Rs2IntersectRect(&cut, &outer, &r);
  if (out) *out = cut;
  return any;
}

} // namespace

void CTinstallCellRun() {
  CellClass.slots[FO_forEach] = P(Cell_forEach);
  CellClass.slots[FO_visibleRect] = P(Cell_visibleRect);
}
