// The Cell's binding and containment: property 135 (a field dropped on
// the cell becomes or rebinds its Field), the insertion of a child (the
// first table-bound Field gives an unbound Crosstab its link), a child's
// new rectangle (the cell grows to hold it, and its Crosstab keeps the
// areas aligned), the drag rectangle that never turns inside out, the
// visible part of a cell under scrolled columns, the binding test and the
// style sheet's prototype of a cell.
//
// The value of property 135 is, as for the Field, the address of a
// pointer to the binding (FIELDREF **).
#include "crosstab_internal.h"

#include "fieldservices.h"
#include "fmdesignsvc.h"
#include "fmerrors.h"
#include "fmlayout.h"
#include "fmneighbours.h"
#include "fmquery.h"
#include "fmservices.h"
#include "fmsheets.h"
#include "formfield.h"
#include "tablelink.h"

#include <srv.h>

#include <algorithm>

using namespace ct;

namespace {

// Handles fields dropped on a Crosstab cell, children put into it or moved, edge drags, binding
// checks and prototype lookup. A binding reaches CTbindCell, which deletes, rebinds or adds a
// Field according to the cell's kind and contents. The slot functions reach FormObj's behaviour
// through callParent. They share the Crosstab's link, which the first bound Field may supply, and
// the kGenerated flag, which marks changes made by code so that other handlers leave them alone.
// CTinstallCellBinding puts the slot functions into CellClass.
OBJCLASS *cls() { return &CellClass; }

// Each child yields one candidate: itself if it is a Field, otherwise the Field CTfirstField finds
// inside it. Returns null when no candidate is unbound, and CTbindCell then adds a new Field.
FORMOBJ *firstUnbound(FORMCELL *c) {
  for (RS2OBJECT *o = c->obj.head.firstChild; o; o = o->next) {
    FORMOBJ *f = isKind(o, CID_FIELD) ? FMobj(o) : CTfirstField(o, true);
    if (f && FFfield(f)->binding.kind == FR_UNBOUND) return f;
  }
  return nullptr;
}

// With an undo list the Field goes onto the undo stack and can come back; without one it is
// destroyed at once.
void deleteField(FORMOBJ *f) {
  FORMMGR *d = FOdocumentOf(f);
  if (d && d->undoList)
    FMDELETETOUNDOSTACK(0, 0, f);
  else
    Rs2DestroyObject(f);
}

// A clone of the matching prototype cell's Field is preferred, and a plain Field is created only
// if that gives nothing. Without a document the fallback is skipped and the result can be null.
FORMOBJ *newFieldFor(FORMCELL *c) {
  FORMMGR *d = FOdocumentOf(c);
  void *f = nullptr;
  if (void *proto = CTfindPrototypeCell(d, c->kind, CID_FIELD)) f = CTcloneFromPrototype(d, proto);
  if (!f && d) f = FMCREATEOBJECTOFCLASS(d, &FieldClass);
  if (f) FFfield(f)->displayType = FDT_PLAIN;
  return FMobj(f);
}

// Takes the lowest child edge, whatever the order of the children. A child with top 10 and height
// 20 gives 30 + CT_GAP, and an empty cell gives CT_FIELDINSET.
int32_t nextFieldTop(const FORMCELL *c) {
  int32_t y = CT_FIELDINSET;
  for (RS2OBJECT *o = c->obj.head.firstChild; o; o = o->next) y = std::max(y, o->top + o->height + CT_GAP);
  return y;
}

// A new Field for the binding, placed below the cell's children; the cell grows to hold it.
uint16_t addField(FORMCELL *c, const FIELDREF &ref) {
  FORMOBJ *fo = newFieldFor(c);
  if (!fo) return SRVERR_NOMEM;
  FORMFIELD *f = FFfield(fo);
  FORMMGR *d = FOdocumentOf(c);
  FORMCROSSTAB *t = CTcrosstabOfCell(c);
  // Measured before the insertion, so the new Field does not count itself.
  int32_t y = nextFieldTop(c);
  // Until the insertion succeeds the Field belongs to this function, so a failed rebind or
  // insertion has to destroy it.
  if (uint16_t e = FFrebind(fo, &ref)) {
    Rs2DestroyObject(fo);
    return e;
  }
  int32_t size[2] = {0, 0};
  FMfieldDisplayWidth(size, d, f->font.id, 0, &f->binding);
  // In a Crosstab the text may take half the Crosstab's width, otherwise the cell's own width. A
  // fit result above 1 turns the Field into a memo.
  int32_t room = t ? t->obj.head.width / 2 : c->obj.head.width;
  if (FMfitTextSize(room, size) > 1) f->fieldFlags |= FFF_MEMO;
  RS2RECT r{CT_FIELDINSET, y, CT_FIELDINSET + size[0], y + size[1]};
  Rs2SetObjectRect(fo, &r);
  c->obj.selFlags |= kGenerated; // stays set: the cell was filled by code
  auto insert = slotOf<RS2_INSERTCHILD>(c, FO_insertChild);
  uint16_t e = insert ? insert(c, fo, 1, nullptr, 0) : Rs2InsertChild(c, fo, nullptr);
  if (e) {
    Rs2DestroyObject(fo);
    return e;
  }
  RS2RECT cr = cellRect(c);
  // The cell only grows: the width leaves an inset on both sides of the Field and the height a gap
  // below it, and a cell that is already large enough keeps its size.
  int32_t w = std::max(c->obj.head.width, size[0] + 2 * CT_FIELDINSET);
  int32_t h = std::max(c->obj.head.height, y + size[1] + CT_GAP);
  if (w != c->obj.head.width || h != c->obj.head.height) {
    cr.right = cr.left + w, cr.bottom = cr.top + h;
    if (t)
      tellChildRect(t, c, cr);
    else
      Rs2SetObjectRect(c, &cr);
  }
  FFnameFromBinding(fo); // named as a Field bound in its place is
  FFupdateReadOnly(fo, 0);
  // A Field without a summary operation cannot take the focus and is read-only.
  if (!f->binding.summaryOp) {
    f->obj.foFlags &= uint16_t(~FOF_FOCUSOBJECT);
    f->fieldFlags |= FFF_READONLY;
  }
  invalidate(c);
  // The insertion may already have given the Crosstab this link through Cell_insertChild. Only a
  // different link is set here, by table name through the property, so that the Crosstab's own
  // handler runs.
  if (t && ref.link && t->link != FLTOPOFVTUPLE(ref.link))
    if (TABLELINK *top = FLTOPOFVTUPLE(ref.link))
      if (auto set = slotOf<RS2_SETPROP>(t, FO_setProperty)) return set(t, CTP_TABLE, 0, top->tableName);
  return 0;
}

// Rebinds a Field of the cell. A Field in a Crosstab binds only to the
// Crosstab's link, so an unbound Crosstab takes the binding's link first
// (and gives it back when the Field refuses).
uint16_t rebindField(FORMCELL *c, FORMOBJ *f, const FIELDREF *ref) {
  auto set = slotOf<RS2_SETPROP>(f, FO_setProperty);
  if (!set) return FMERR_BADPROPERTY;
  FORMCROSSTAB *t = CTcrosstabOfCell(c);
  // True only if the Crosstab had no link, so resetting it to null after a refusal cannot lose an
  // earlier one.
  bool lent = t && !t->link && ref->link;
  if (lent) t->link = FOlinkTop(ref->link);
  uint16_t e = set(f, FFP_BINDING, 0, &ref);
  if (e && lent) t->link = nullptr;
  return e;
}

} // namespace

uint16_t CTbindCell(FORMCELL *c, const FIELDREF *const *value) {
  if (!value || !*value) return FMERR_BADVALUE;
  const FIELDREF &ref = **value;
  // A column cell works with a single Field: an unbound value deletes it, a field binding replaces
  // its binding, and other kinds fail. When it has no Field, values other than a field binding do
  // nothing and succeed.
  if (c->kind == CELL_COLUMN) {
    FORMOBJ *f = CTfirstField(c, true);
    if (f) {
      if (ref.kind == FR_UNBOUND) return deleteField(f), 0;
      if (ref.kind != FR_FIELD) return SRVERR_FAILED;
      return rebindField(c, f, &ref);
    }
    return ref.kind == FR_FIELD ? addField(c, ref) : 0;
  }
  if (ref.kind != FR_FIELD) return 0;
  // The other cells collect Fields. A drop fills the first unbound Field, and if there is none a
  // new one is added, so a second drop on a cell whose Field is bound places another below it.
  if (FORMOBJ *f = firstUnbound(c)) return rebindField(c, f, &ref);
  return addField(c, ref);
}

namespace {

uint16_t Cell_insertChild(void *self, void *child, uint16_t insert, void *sibling, uint16_t opts) {
  if (uint16_t e = callParent<RS2_INSERTCHILD>(cls(), FO_insertChild, self, child, insert, sibling, opts))
    return e;
  FORMCROSSTAB *t = CTcrosstabOfCell(self);
  // The link is adopted only on a real insertion into a Crosstab that has none and is not itself
  // marked as filled by code.
  if (!insert || !t || (t->obj.selFlags & kGenerated) || t->link) return 0;
  FORMOBJ *f = isKind(child, CID_FIELD) && FFfield(child)->binding.kind == FR_FIELD
                   ? FMobj(child)
                   : CTfirstField(child, false);
  if (f) t->link = FOlinkTop(FFfield(f)->binding.link);
  return 0;
}

void Cell_setChildRect(void *self, void *child, const RS2RECT *rect) {
  callParent<RS2_SETCHILDRECT>(cls(), FO_setChildRect, self, child, rect);
  FORMCELL *c = CTcell(self);
  FORMMGR *d = FOdocumentOf(c);
  if (!isDesign(d) || !child) return;
  RS2RECT k;
  // Read back after the parent call, so the growth follows the rectangle the child really
  // received.
  Rs2GetObjectRect(child, &k);
  // Without DS_NOLAYOUTMARK, a child that starts on or outside the cell's edges does not make it
  // grow, and DS_NOAUTOEMBED stops growth altogether.
  if (!(d->designState & DS_NOLAYOUTMARK)) {
    if (d->designState & DS_NOAUTOEMBED) return;
    if (k.left <= 0 || k.top <= 0 || k.left >= c->obj.head.width || k.top >= c->obj.head.height) return;
  }
  FORMCROSSTAB *t = CTcrosstabOfCell(c);
  RS2RECT r = cellRect(c);
  if (t) {
    RS2RECT grown = r;
    // Child coordinates are relative to the cell. For a cell spanning 100 to 200, a child ending
    // at 130 moves the right edge to 230, while one ending at 90 changes nothing.
    grown.right = std::max(r.right, r.left + k.right);
    grown.bottom = std::max(r.bottom, r.top + k.bottom);
    if (grown.right == r.right && grown.bottom == r.bottom) return;
    // The mark keeps Cell_sizeChanged from reselecting the Crosstab during this resize. Its
    // earlier state is put back, so a cell marked by addField stays marked.
    uint16_t had = c->obj.selFlags & kGenerated;
    c->obj.selFlags |= kGenerated;
    tellChildRect(t, c, grown);
    c->obj.selFlags = uint16_t((c->obj.selFlags & ~kGenerated) | had);
    return;
  }
  r.right = r.left + std::max(c->obj.head.width, k.right - k.left);
  r.bottom = r.top + std::max(c->obj.head.height, k.bottom - k.top);
  Rs2SetObjectRect(c, &r);
}

uint16_t Cell_dragRect(void *self, uint16_t zone, RS2POINT *delta, RS2RECT *out) {
  FORMCELL *c = CTcell(self);
  FORMCROSSTAB *t = CTcrosstabOfCell(c);
  if (t) {
    t->ctFlags |= CTF_LAYOUTEDIT;
    // Dragging a column cell's right edge or a category cell's bottom edge also runs the summary
    // cell's drag handler. It works on copies, so the caller's delta and rectangle are not
    // touched.
    if (t->summaryCell && t->summaryCell != c &&
        ((zone == ZONE_RIGHT && c->kind == CELL_COLUMN) ||
         (zone == ZONE_BOTTOM && c->kind == CELL_CATEGORY))) {
      RS2POINT scratchDelta = delta ? *delta : RS2POINT{0, 0};
      RS2RECT scratch;
      if (auto drag = slotOf<FO_DRAGRECT>(t->summaryCell, FO_dragRect))
        drag(t->summaryCell, zone, &scratchDelta, &scratch);
    }
  }
  uint16_t r = callParent<FO_DRAGRECT>(cls(), FO_dragRect, self, zone, delta, out);
  if (!out) return r;
  // If left is 100 and right is 80, right becomes 100 and a delta x of -50 becomes -30. When no
  // movement remains on the axis, its result bits are cleared.
  if (out->left > out->right) {
    int32_t by = out->left - out->right;
    out->right = out->left;
    if (delta) delta->x += by;
    if (!delta || !delta->x) r &= uint16_t(~0x0003);
  } else if (out->top > out->bottom) {
    int32_t by = out->top - out->bottom;
    out->bottom = out->top;
    if (delta) delta->y += by;
    if (!delta || !delta->y) r &= uint16_t(~0x000C);
  }
  return r;
}

uint16_t Cell_canBind(void *self, void *container, TABLELINK *link, TABLELINK *oldLink, uint16_t word,
                      uint16_t contextWord, uint16_t flags) {
  FORMCELL *c = CTcell(self);
  // With this flag the call only asks whether the cell has children.
  if (flags & 0x0004) return c->obj.head.firstChild ? 1 : 0;
  if (!container || c->obj.head.container != Rs2Head(container) || !isKind(container, CID_CROSSTAB) ||
      !FOcanBindTo(c, container, BC_FIELDSONLY))
    return 0;
  if (!link) return 1;
  // Unless the context carries BC_NOLINK, the link must be the old one. With it, the decision
  // passes to the Crosstab's own binding test.
  if (!(contextWord & BC_NOLINK)) return link == oldLink ? 1 : 0;
  FORMCROSSTAB *t = CTcrosstab(container);
  auto bind = slotOf<FO_CANBIND>(t, FO_canBind);
  if (!bind) return 0;
  flags &= uint16_t(~BF_REGIONTRAVELS);
  RS2OBJECT *outer = t->obj.head.container;
  FORMMGR *d = FOdocumentOf(t);
  // A Crosstab lying directly in the document is tested against the document's data model as top
  // level. A nested one first asks its container for the context.
  if (!outer || (outer->objFlags & OF_DOCUMENT) || (outer->objFlags & 0x0002))
    return bind(t, d, link, d ? d->dataModel : nullptr, BC_FIELDSONLY, BC_TOPLEVEL, flags);
  TABLELINK *node = nullptr;
  void *who = nullptr;
  uint32_t answer = FOaskContext(outer, &node, &who);
  node = FOlinkTop(node);
  if (d && FMlinkRelation(node, d->dataModel) > 0) flags &= uint16_t(~BF_FOREIGN);
  return bind(t, who, oldLink, node, BC_FIELDSONLY, uint16_t(answer), flags);
}

void *Cell_getPrototype(void *self) {
  FORMCELL *c = CTcell(self);
  FORMMGR *d = FOdocumentOf(c);
  if (!d) return nullptr;
  void *proto = FMGETPROTO(d, &CrosstabClass);
  if (!proto) return callParent<FO_GETPROTO>(cls(), FO_getPrototype, self);
  if (void *cell = CTfindPrototypeCell(d, c->kind, CID_CELL)) return cell;
  void *made = FMCREATEEMBEDPROTO(proto, self);
  // The kind is what CTfindPrototypeCell searches by, so a new prototype must carry it to be found
  // next time.
  if (made && isKind(made, CID_CELL)) CTcell(made)->kind = c->kind;
  return made;
}

} // namespace

void CTinstallCellBinding() {
  OBJCLASS &k = CellClass;
  k.slots[FO_insertChild] = P(Cell_insertChild);
  k.slots[FO_setChildRect] = P(Cell_setChildRect);
  k.slots[FO_dragRect] = P(Cell_dragRect);
  k.slots[FO_canBind] = P(Cell_canBind);
  k.slots[FO_getPrototype] = P(Cell_getPrototype);
}
