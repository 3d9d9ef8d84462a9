// The Crosstab's default cells: the column, category and summary cells a
// newly placed Crosstab gets, each holding one unlabelled Field, at the
// default places of the L they form, named after their role, and copied
// from the style sheet's prototype Crosstab when there is one; and the
// placement trigger (slot 12) that makes them.
#include "crosstab_internal.h"

#include "cvwform.h"
#include "fmerrors.h"
#include "fmservices.h"
#include "formfield.h"

#include <srv.h>

using namespace ct;

// Goes through the direct children of the document's prototype Crosstab and stops at the first
// Cell of the kind. For a Field the answer is that cell's first Field, even when it has none;
// later cells of the same kind are not tried. Null when there is no document, no prototype or no
// such cell.
extern "C" void *CTfindPrototypeCell(FORMMGR *d, uint16_t kind, uint16_t classId) {
  void *proto = d ? FMGETPROTO(d, &CrosstabClass) : nullptr;
  for (RS2OBJECT *c = proto ? Rs2Head(proto)->firstChild : nullptr; c; c = c->next) {
    if (!isKind(c, CID_CELL) || CTcell(c)->kind != kind) continue;
    return classId == CID_CELL ? static_cast<void *>(c) : static_cast<void *>(CTfirstField(c, true));
  }
  return nullptr;
}

// The prototype carries the target document only while it is being cloned. Its own document is put
// back before the result is tested, so a failed clone leaves it unchanged too. cloneLink is
// cleared on both sides, so that prototype and copy do not stay linked.
void *CTcloneFromPrototype(FORMMGR *d, void *proto) {
  auto clone = slotOf<RS2_CLONE>(proto, FO_clone);
  if (!clone || !d) return nullptr;
  RS2OBJECT *h = Rs2Head(proto);
  RS2OBJECT *kept = h->document;
  h->document = &d->head;
  void *c = clone(proto, 7, d);
  h->document = kept;
  if (FOisFormObj(proto)) FMobj(proto)->cloneLink = nullptr;
  if (!c) return nullptr;
  Rs2Head(c)->document = &d->head;
  if (FOisFormObj(c)) FMobj(c)->cloneLink = nullptr;
  return c;
}

namespace {

// One object from the prototype of the kind (a Cell or its Field), or new.
void *fromPrototype(FORMMGR *d, uint16_t kind, uint16_t classId) {
  void *proto = CTfindPrototypeCell(d, kind, classId);
  void *made = proto ? CTcloneFromPrototype(d, proto) : nullptr;
  // A prototype that cannot be cloned is treated like a missing one, so null comes back only when
  // creating a new object fails too.
  if (!made) made = FMCREATEOBJECTOFCLASS(d, classId == CID_CELL ? &CellClass : &FieldClass);
  return made;
}

void place(void *o, int32_t left, int32_t top, int32_t width, int32_t height) {
  RS2RECT r{left, top, left + width, top + height};
  Rs2SetObjectRect(o, &r);
}

// Gives 0 on success and an error code otherwise. The container's own insert slot goes first, the
// general insertion is the fallback.
uint16_t insertInto(void *container, void *child) {
  auto insert = slotOf<RS2_INSERTCHILD>(container, FO_insertChild);
  return insert ? insert(container, child, 1, nullptr, 0) : Rs2InsertChild(container, child, nullptr);
}

// The cell's Field at (75, 75), 150 twips smaller than the cell; false when none can be made.
bool addDefaultField(FORMMGR *d, FORMCELL *c) {
  void *f = fromPrototype(d, c->kind, CID_FIELD);
  if (!f) return false;
  place(f, CT_FIELDINSET, CT_FIELDINSET, c->obj.head.width - 2 * CT_FIELDINSET,
        c->obj.head.height - 2 * CT_FIELDINSET);
  FFfield(f)->displayType = FDT_PLAIN;
  // The mark stands only while the Field is being inserted and is taken off again whether or not
  // the insertion succeeds.
  FMobj(f)->selFlags |= kGenerated;
  uint16_t e = insertInto(c, f);
  FMobj(f)->selFlags &= uint16_t(~kGenerated);
  // A Field the cell refused has no container to destroy it, so it is destroyed here.
  if (e) Rs2DestroyObject(f);
  return !e;
}

void nameCell(FORMCELL *c, uint16_t stringId) {
  char name[256] = "";
  // When the string cannot be loaded the cell keeps the name it already has.
  if (FMloadString(stringId, name, sizeof name) > 0) Rs2SetObjectName(c, name);
}

// The kind and the place are set before the insertion, so the Crosstab receives a finished cell.
// After a refusal the cell is destroyed and null returned; after success it belongs to the
// Crosstab.
FORMCELL *newCell(FORMMGR *d, FORMCROSSTAB *t, uint16_t kind, const RS2RECT &r) {
  FORMCELL *c = CTcell(fromPrototype(d, kind, CID_CELL));
  if (!c) return nullptr;
  c->kind = kind;
  place(c, r.left, r.top, r.right - r.left, r.bottom - r.top);
  if (insertInto(t, c)) {
    Rs2DestroyObject(c);
    return nullptr;
  }
  return c;
}

// A failure returns at once and leaves the cells made so far in the Crosstab; Crosstab_sizeChanged
// then destroys the whole object. The column cell must get its Field, while a missing Field in the
// category or summary cell is accepted.
uint16_t makeCells(FORMMGR *d, FORMCROSSTAB *t) {
  RS2RECT col{CT_COLUMNLEFT, CT_COLUMNTOP, CT_COLUMNLEFT + CT_CELLWIDTH, CT_COLUMNTOP + CT_CELLHEIGHT};
  FORMCELL *column = CTcell(fromPrototype(d, CELL_COLUMN, CID_CELL));
  if (!column) return SRVERR_NOMEM;
  // Column cells count from 1 and summary cells from 0. passedOver relies on this: with the focus
  // in summary column 0 it keeps the column cell numbered 0 + 1 = 1.
  column->kind = CELL_COLUMN, column->column = 1;
  place(column, col.left, col.top, CT_CELLWIDTH, CT_CELLHEIGHT);
  if (!addDefaultField(d, column) || insertInto(t, column)) {
    Rs2DestroyObject(column);
    return SRVERR_NOMEM;
  }
  t->columnCell = column;
  nameCell(column, CT_STR_COLUMNCELL);
  int32_t rowTop = col.bottom + CT_GAP;
  RS2RECT cat{CT_CATEGORYLEFT, rowTop, CT_CATEGORYLEFT + CT_CELLWIDTH, rowTop + CT_CELLHEIGHT};
  FORMCELL *category = newCell(d, t, CELL_CATEGORY, cat);
  if (!category) return SRVERR_NOMEM;
  t->categoryCell = category;
  nameCell(category, CT_STR_CATEGORYCELL);
  addDefaultField(d, category);
  // Takes its left and right edges from the column cell and its top and height from the category
  // cell, which is the alignment alignAfter keeps later.
  RS2RECT sum{col.left, rowTop, col.right, rowTop + CT_CELLHEIGHT};
  FORMCELL *summary = newCell(d, t, CELL_SUMMARY, sum);
  if (!summary) return SRVERR_NOMEM;
  summary->column = 0;
  t->summaryCell = summary;
  nameCell(summary, CT_STR_SUMMARYCELL);
  addDefaultField(d, summary);
  return 0;
}

} // namespace

extern "C" uint16_t CTcreateDefaultCells(FORMOBJ *crosstab) {
  FORMCROSSTAB *t = CTcrosstab(crosstab);
  FORMMGR *d = FOdocumentOf(t);
  if (!d) return SRVERR_NOMEM;
  t->obj.selFlags |= kGenerated;
  // Remembers whether notifications were already off, so that a caller who had switched them off
  // finds them still off afterwards.
  uint16_t hadNoNotify = d->docFlags2 & DF2_NONOTIFY;
  d->docFlags2 |= DF2_NONOTIFY;
  uint16_t e = makeCells(d, t);
  if (!hadNoNotify) d->docFlags2 &= uint16_t(~DF2_NONOTIFY);
  t->obj.selFlags &= uint16_t(~kGenerated);
  return e;
}

namespace {

bool hasCells(const FORMCROSSTAB *t) { return t->columnCell || t->categoryCell || t->summaryCell; }

void Crosstab_sizeChanged(void *self, void *arg) {
  FORMCROSSTAB *t = CTcrosstab(self);
  FORMMGR *d = FOdocumentOf(t);
  // The bit may already be set by an outer call such as Crosstab_setChildRect; it is then left for
  // that call to clear.
  uint16_t kept = d ? d->objectFlags & kApplyingChild : 0;
  if (d) d->objectFlags |= kApplyingChild;
  callParent<FO_SIZECHANGED>(&CrosstabClass, FO_sizeChanged, self, arg);
  if (d && !kept) d->objectFlags &= uint16_t(~kApplyingChild);
  bool placed = d && (d->designState & (DS_RESIZING | DS_NOAUTOEMBED)) == DS_RESIZING;
  // Only a Crosstab without cells is a new one: resizing a placed one adds nothing.
  if (!placed || hasCells(t)) return;
  if (uint16_t e = CTcreateDefaultCells(&t->obj)) {
    FMERROR(d, t, e, 1);
    // Comes last because t no longer exists afterwards; the error is reported first, as FMERROR
    // still takes the object.
    Rs2DestroyObject(t);
  }
}

} // namespace

void CTinstallCrosstabCells() { CrosstabClass.slots[FO_sizeChanged] = P(Crosstab_sizeChanged); }
