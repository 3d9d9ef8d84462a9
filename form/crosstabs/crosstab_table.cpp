// The Crosstab's table (property 134): setting a table name makes the
// Crosstab a complete definition over that table in one step. The table's
// link is found or made in the document's data model; one column field,
// one category field and one summary field are chosen from its fields
// (and those of its one-to-one details), and Fields bound to them are
// placed in the three cells, which are sized to hold them. An empty name
// unbinds every Field of the Crosstab and the Crosstab itself.
//
// The choice skips fields without access, and BLOB fields for the column
// and the category; when too few fields are left for a category the
// category stays empty and the next field is the summary (a sum where the
// field's type allows one, else a count). A table without a field that
// can serve as summary gives 0x840F and changes nothing.
#include "crosstab_internal.h"

#include "fieldref.h"
#include "fmdesignsvc.h"
#include "fmerrors.h"
#include "fmlayout.h"
#include "fmneighbours.h"
#include "fmservices.h"
#include "formfield.h"
#include "tablelink.h"

#include <srv.h>

#include <algorithm>

using namespace ct;

namespace {

enum : uint16_t { kNoAccess = 2 }; // field rights: the field cannot be read
enum { kColumn = 0, kCategory = 1, kSummary = 2, kAreas = 3 };

// The choice of one field per area (null where none was chosen).
struct Choice {
  FIELDREF *refs[kAreas] = {nullptr, nullptr, nullptr};
  ~Choice() {
    for (FIELDREF *r : refs) SrvFree(r);
  }
};

int firstEmpty(const Choice &c) {
  for (int a = 0; a < kAreas; ++a)
    if (!c.refs[a]) return a;
  return kAreas;
}

uint16_t chooseFields(Choice &c, TABLELINK *link, int &a) {
  if (!link) return 0;
  uint16_t n = link->props.fieldCount;
  for (uint16_t f = 1; f <= n && a < kAreas; ++f) {
    if (FMFIELDRIGHTS(link, f) == kNoAccess) continue;
    uint16_t type = FMFIELDTYPE(link, f);
    if (a < kSummary && type == FT_BLOB) continue;
    bool lastFields = n - f < 2 && !link->oneToOne && (!link->next || !(link->linkFlags & TL_ONETOONE));
    if (a == kCategory && lastFields) a = kSummary; // the field is taken as the summary
    uint16_t op = a == kSummary ? (FFsummaryAllowed(type, SUMOP_SUM) ? SUMOP_SUM : SUMOP_COUNT) : 0;
    if (!(c.refs[a] = FMnewFieldRef(link, f, op))) return SRVERR_NOMEM;
    ++a;
  }
  if (a >= kAreas) return 0;
  if (uint16_t e = chooseFields(c, link->oneToOne, a)) return e;
  if (!c.refs[kSummary]) {
    a = firstEmpty(c);
    if (link->linkFlags & TL_ONETOONE) return chooseFields(c, link->next, a);
  }
  return 0;
}

uint16_t setBinding(FORMOBJ *f, const FIELDREF *ref) {
  auto set = slotOf<RS2_SETPROP>(f, FO_setProperty);
  if (!set) return FMERR_BADPROPERTY;
  f->foFlags &= uint16_t(~FOF_EMBEDDABLE); // it stays where it is put
  uint16_t e = set(f, FFP_BINDING, 0, &ref);
  f->foFlags |= FOF_EMBEDDABLE;
  return e;
}

// A new Field for the reference at (left, top) of the cell; 0 or 0x8101.
uint16_t addAreaField(FORMOBJ **out, int32_t left, int32_t top, const FIELDREF *ref, FORMCELL *cell,
                      FORMCROSSTAB *t) {
  FORMMGR *d = FOdocumentOf(t);
  void *proto = CTfindPrototypeCell(d, cell->kind, CID_FIELD);
  void *made = proto ? CTcloneFromPrototype(d, proto) : nullptr;
  if (!made && d) made = FMCREATEOBJECTOFCLASS(d, &FieldClass);
  if (!made) return SRVERR_NOMEM;
  FORMFIELD *f = FFfield(made);
  f->displayType = FDT_PLAIN;
  int32_t size[2] = {0, 0};
  FMfieldDisplayWidth(size, d, f->font.id, 0, ref);
  if (FMfitTextSize(t->obj.head.width / 2, size) > 1) f->fieldFlags |= FFF_MEMO;
  RS2RECT r{left, top, left + size[0], top + size[1]};
  Rs2SetObjectRect(made, &r);
  auto insert = slotOf<RS2_INSERTCHILD>(cell, FO_insertChild);
  uint16_t e = insert ? insert(cell, made, 1, nullptr, 0) : Rs2InsertChild(cell, made, nullptr);
  if (!e) e = setBinding(&f->obj, ref);
  if (e) {
    Rs2DestroyObject(made);
    return e;
  }
  *out = &f->obj;
  return 0;
}

void resizeCell(FORMCROSSTAB *t, FORMCELL *c, int32_t width, int32_t height) {
  RS2RECT r = cellRect(c);
  r.right = r.left + width, r.bottom = r.top + height;
  tellChildRect(t, c, r);
}

void clearChildren(FORMCELL *c) {
  while (RS2OBJECT *k = c->obj.head.firstChild) Rs2DestroyObject(k);
}

// The Fields of one reference stacked in a cell; the content height reached (75 with none).
uint16_t stack(FORMCROSSTAB *t, FORMCELL *c, const FIELDREF *ref, int32_t *widest, int32_t *reached) {
  *widest = 0, *reached = CT_GAP;
  clearChildren(c);
  if (!ref || ref->kind != FR_FIELD) return 0;
  FORMOBJ *f = nullptr;
  if (uint16_t e = addAreaField(&f, CT_FIELDINSET, *reached, ref, c, t)) return e;
  *widest = f->head.width;
  *reached += f->head.height + CT_GAP;
  return 0;
}

uint16_t layoutColumn(FORMCROSSTAB *t, const FIELDREF *ref, FORMOBJ **field) {
  FORMCELL *c = t->columnCell;
  FORMOBJ *f = CTfirstField(c, true);
  if (f && (!ref || ref->kind != FR_FIELD)) {
    FORMMGR *d = FOdocumentOf(f);
    if (d && d->undoList)
      FMDELETETOUNDOSTACK(0, 0, f);
    else
      Rs2DestroyObject(f);
    f = nullptr;
  }
  if (ref && ref->kind == FR_FIELD) {
    if (f) {
      if (uint16_t e = setBinding(f, ref)) return e;
    } else {
      if (uint16_t e = addAreaField(&f, CT_FIELDINSET, CT_FIELDINSET, ref, c, t)) return e;
      resizeCell(t, c, std::max(c->obj.head.width, f->head.width + 2 * CT_FIELDINSET),
                 std::max(c->obj.head.height, f->head.height + 2 * CT_FIELDINSET));
    }
  }
  *field = f;
  return 0;
}

uint16_t layoutAreas(FORMCROSSTAB *t, const Choice &c) {
  const FIELDREF *first = c.refs[kColumn]     ? c.refs[kColumn]
                          : c.refs[kCategory] ? c.refs[kCategory]
                                              : c.refs[kSummary];
  t->link = first ? FOlinkTop(first->link) : nullptr;
  t->obj.selFlags |= kGenerated;
  FORMOBJ *columnField = nullptr;
  uint16_t e = layoutColumn(t, c.refs[kColumn], &columnField);
  int32_t widest = 0, categoryHeight = 0, summaryWidest = 0, summaryHeight = 0;
  if (!e) e = stack(t, t->categoryCell, c.refs[kCategory], &widest, &categoryHeight);
  if (!e)
    resizeCell(t, t->categoryCell, std::max<int32_t>(widest + 2 * CT_FIELDINSET, CT_GAP), categoryHeight);
  if (!e) e = stack(t, t->summaryCell, c.refs[kSummary], &summaryWidest, &summaryHeight);
  if (!e) {
    int32_t w = std::max<int32_t>(summaryWidest + 2 * CT_FIELDINSET, 2 * CT_FIELDINSET);
    w = std::max(w,
                 columnField ? columnField->head.left + columnField->head.width + CT_GAP : 2 * CT_FIELDINSET);
    resizeCell(t, t->summaryCell, w, std::max(summaryHeight, categoryHeight));
  }
  t->obj.selFlags &= uint16_t(~kGenerated);
  return e;
}

// Tells every Field inside the Crosstab to give up its binding.
int unbindField(void *o, void *) {
  if (!isKind(o, CID_FIELD)) return 0;
  NOTIFYPACKET p{};
  p.type = NP_GIVEUP;
  p.object = o;
  FOnotify(o, &p);
  return -1;
}

} // namespace

uint16_t CTsetTable(FORMCROSSTAB *t, const char *name) {
  FORMMGR *d = FOdocumentOf(t);
  if (isRunningReport(d)) return FMERR_NOACCESS;
  if (!name || !*name) {
    for (RS2OBJECT *c = t->obj.head.firstChild; c; c = c->next) walk(c, unbindField, nullptr);
    t->link = nullptr;
    invalidate(t);
    if (d) FMDIRTYDESIGN(d);
    return 0;
  }
  TABLELINK *link = nullptr;
  if (!d) return FMERR_NOACCESS;
  if (uint16_t e = FMensureTableLink(d, name, &link)) return e;
  TABLELINK *top = FOlinkTop(link);
  if (top == t->link) return 0;
  if (!t->columnCell || !t->categoryCell || !t->summaryCell) {
    t->link = top; // a Crosstab without its cells only takes the link
    return 0;
  }
  Choice choice;
  int a = kColumn;
  if (uint16_t e = chooseFields(choice, top, a)) return e;
  if (!choice.refs[kSummary]) return FMERR_QDINCOMPLETE;
  uint16_t e = layoutAreas(t, choice);
  if (!e) {
    NOTIFYPACKET p{};
    p.type = NP_APPLY;
    FOnotify(t, &p);
  }
  invalidate(t);
  FMDIRTYDESIGN(d);
  return e;
}
