// The List child of list-style Fields (display types 1, drop-down edit,
// and 2, list): making it (a copy of the prototype's List, else a new
// one), giving it the choices, switching it between drop-down and list
// form when the display type changes between 1 and 2, collecting its
// choices for another display type, and selecting the item that equals
// the field's value.
//
// The List owns the choices it is given: a list handed to these services
// is taken over (left empty). Values are compared as they display in the
// field's format (Rs2ValueListContains with FFgetFormatId).
#include "ffvalue.h"

#include "cvwform.h"
#include "fieldservices.h"
#include "fmclasses.h"
#include "fmservices.h"
#include "formlist.h"
#include "layout_util.h"

#include <algorithm>

namespace {

using layoututil::insertInto;

enum : uint16_t {
  CLONE_FROM_PROTOTYPE = 7,
  DROP_LAYOUT_OFF = 0x000F,
  DROP_BEHAVIOUR_OFF = 0x0086,
  LIST_BEHAVIOUR_ON = 0x0082,
  LIST_LAYOUT_OFF = 0x0480,
  LIST_LAYOUT_ON = 0x000F,
  BEHAVIOUR_1000 = 0x1000,
  SHRINK_ZONE = 6,
};

FORMLIST *listChild(FORMFIELD *f) {
  void *c = f->child;
  return c && Rs2IsLiveObject(c) && Rs2Head(c)->cls && Rs2Head(c)->cls->id == CID_LIST ? LSlist(c) : nullptr;
}

void toDropDownForm(FORMLIST *l) {
  l->obj.head.classLayoutFlags = uint16_t((l->obj.head.classLayoutFlags & ~DROP_LAYOUT_OFF) | LSL_CLOSEDBITS);
  l->obj.foFlags &= uint16_t(~DROP_BEHAVIOUR_OFF);
  l->form = LSF_DROPDOWNFORM;
}

void toListForm(FORMLIST *l) {
  l->obj.foFlags |= LIST_BEHAVIOUR_ON;
  l->obj.head.classLayoutFlags = uint16_t((l->obj.head.classLayoutFlags | LIST_LAYOUT_ON) & ~LIST_LAYOUT_OFF);
  l->form = LSF_LISTFORM;
  l->state = 0;
}

// The List of the field's prototype that a new List is copied from.
FORMLIST *prototypeList(FORMFIELD *f, FORMMGR *d) {
  void *proto = nullptr;
  if (auto get = Rs2Slot<FO_GETPROTO>(f->obj.head.cls, FO_getPrototype)) proto = get(f);
  if (!proto || !FFisField(proto) || FFfield(proto)->displayType != f->displayType)
    proto = FMGETPROTO(d, &FieldClass);
  if (!proto || proto == f) return nullptr;
  for (RS2OBJECT *c = Rs2Head(proto)->firstChild; c; c = c->next)
    if (c->cls && c->cls->id == CID_LIST) return LSlist(c);
  return nullptr;
}

// A List larger than a field that keeps its size is shrunk to fit it.
void shrinkToField(FORMFIELD *f, FORMLIST *l) {
  RS2RECT in{0, 0, f->obj.head.width, f->obj.head.height};
  if (auto inner = Rs2Slot<FO_GETINNERRECT>(f->obj.head.cls, FO_getInnerRect)) inner(f, &in);
  RS2RECT old;
  Rs2GetObjectRect(l, &old);
  int32_t dw = l->obj.head.width - (in.right - in.left), dh = l->obj.head.height - (in.bottom - in.top);
  if (dw <= 0 && dh <= 0) return;
  RS2RECT r = old;
  if (dw > 0) r.right -= dw;
  if (dh > 0) r.bottom -= dh;
  RS2POINT delta{std::min(-dw, 0), std::min(-dh, 0)};
  if (auto drag = Rs2Slot<FO_DRAGRECT>(l->obj.head.cls, FO_dragRect)) drag(l, SHRINK_ZONE, &delta, &r);
  l->obj.head.width = std::max<int32_t>(0, r.right - r.left);
  l->obj.head.height = std::max<int32_t>(0, r.bottom - r.top);
  if (auto changed = Rs2Slot<FO_SIZECHANGED>(l->obj.head.cls, FO_sizeChanged)) changed(l, &old);
}

// A list field that keeps its size shows its List over its whole inner
// rectangle (the List then holds as many whole lines as fit).
void fillField(FORMFIELD *f, FORMLIST *l) {
  RS2RECT in{0, 0, f->obj.head.width, f->obj.head.height};
  if (auto inner = Rs2Slot<FO_GETINNERRECT>(f->obj.head.cls, FO_getInnerRect)) inner(f, &in);
  RS2RECT r{std::max(in.left, 0), std::max(in.top, 0), std::max(in.right, 0), std::max(in.bottom, 0)};
  if (r.right > r.left && r.bottom > r.top) Rs2SetObjectRect(l, &r);
}

void giveItems(FORMLIST *l, VALUELIST *items) {
  auto set = Rs2Slot<RS2_SETPROP>(l->obj.head.cls, FO_setProperty);
  if (set) set(l, LSP_ITEMS, 0, items);
  Rs2FreeValueList(items);
}

} // namespace

extern "C" {

FORMOBJ *FFcreateListChild(FORMOBJ *o, VALUELIST *items) {
  FORMFIELD *f = FFfield(o);
  FORMMGR *d = FFdocument(f);
  if (!d) return nullptr;
  FORMLIST *l = nullptr;
  if (FORMLIST *model = prototypeList(f, d)) {
    auto clone = Rs2Slot<RS2_CLONE>(model->obj.head.cls, FO_clone);
    RS2OBJECT *home = model->obj.head.document;
    model->obj.head.document = &d->head;
    l = clone ? LSlist(clone(model, CLONE_FROM_PROTOTYPE, nullptr)) : nullptr;
    model->obj.head.document = home;
    model->obj.cloneLink = nullptr;
  }
  if (!l) l = LSlist(FMCREATEOBJECTOFCLASS(d, &ListClass));
  if (!l) return nullptr;
  l->obj.head.document = &d->head;
  l->obj.head.owner = o;
  l->obj.ownerObj = o;
  l->obj.foFlags = uint16_t((l->obj.foFlags | BF_GENERATEDCHILD) & ~BEHAVIOUR_1000);
  if (f->displayType == FDT_DROPDOWN)
    toDropDownForm(l);
  else
    toListForm(l);
  f->child = l;
  giveItems(l, items);
  insertInto(o, l);
  return &l->obj;
}

void FFbuildListChild(FORMOBJ *o, VALUELIST *items) {
  FORMFIELD *f = FFfield(o);
  FORMLIST *l = listChild(f);
  if (!l) {
    if (!FFcreateListChild(o, items)) return Rs2FreeValueList(items);
    l = listChild(f);
  } else {
    giveItems(l, items);
  }
  if (!l) return;
  l->selected = 0;
  LSsetCurrentFromSelectionOf(&l->obj);
  if (l->form == LSF_LISTFORM && !(o->foFlags & FOF_FITCONTENTS)) fillField(f, l);
  LSrelayout(&l->obj);
  if (l->form == LSF_LISTFORM) LSplaceInField(&l->obj, o);
  if (l->form != LSF_DROPDOWNFORM && !(o->foFlags & FOF_FITCONTENTS)) shrinkToField(f, l);
  FFrepaint(f, 0);
}

uint16_t FFcollectListValues(FORMOBJ *o, VALUELIST *out) {
  FORMLIST *l = listChild(FFfield(o));
  if (!l) return SRVERR_FAILED;
  return Rs2CopyValueList(out, &l->items);
}

int FFsetListDisplayValues(FORMOBJ *o, VALUELIST *old, VALUELIST *next, uint16_t previousType) {
  FORMFIELD *f = FFfield(o);
  uint16_t t = f->displayType;
  if (t != FDT_DROPDOWN && t != FDT_LIST) return 0;
  bool listBefore = previousType == FDT_DROPDOWN || previousType == FDT_LIST;
  FORMLIST *l = listChild(f);
  if (previousType != t && listBefore && l) {
    if (t == FDT_DROPDOWN) toDropDownForm(l);
    if (t == FDT_LIST) toListForm(l);
    LSfreeItemsOf(&l->obj);
  } else if (previousType != t) {
    FFremoveGeneratedChildren(o);
  }
  FFbuildListChild(o, next);
  Rs2FreeValueList(old);
  return 1;
}

uint16_t FFselectListValue(FORMOBJ *o, const FIELDVALUE *v) {
  if (!o || !FFisField(o)) return 0;
  FORMFIELD *f = FFfield(o);
  FORMLIST *l = listChild(f);
  if (!l) return 0;
  // An open drop-down is the user's choice in progress: a refresh of the
  // field's value does not move its highlight.
  if (LSisDroppedDown(&l->obj)) return l->selected != 0;
  uint16_t n = 0;
  bool blank = !v || (v->flags & RS2VF_BLANK) || v->type == RS2VT_NONE;
  uint16_t format = FFgetFormatId(o);
  for (uint16_t i = 0; !blank && i < l->items.count; ++i)
    if (Rs2ValueListContains(&l->items.values[i], v, format)) {
      n = uint16_t(i + 1);
      break;
    }
  auto set = Rs2Slot<RS2_SETPROP>(l->obj.head.cls, FO_setProperty);
  if (set) set(l, LSP_PART_SELECTED, LSP_ITEMS, &n);
  FFrepaint(f, 0);
  return n != 0;
}

} // extern "C"
