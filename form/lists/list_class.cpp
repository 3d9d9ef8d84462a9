// The List's class: creation, destruction, streams, fix-up, cloning, its
// properties, notifications and prototype, and the installation of its
// slots and property table.
//
// Ownership: the List owns its items and stored text unless it is a
// shallow clone (state word LSO_SHARED), which shares them with its source
// and frees neither. A clone made with mode bit LS_CLONE_NOVALUES carries
// no values at all (the whole record came over, so its pointers are
// dropped, never shared unmarked). Destroying a List that is the open
// drop-down of its document, or the child of its Field, clears those
// pointers, so nothing keeps a pointer to a gone List.
//
// Properties: 4 (the items, a VALUELIST: the List keeps a copy) with its
// parts 47 (count), 48 (selected row; a row above the count is refused with
// FMERR_BADVALUE) and 88 (the current value, which also replaces the
// selected item); 205 fills from a table column. Ids 55, 56, 97, 127,
// 129, 130, 139, 141, 144, 181 and 187 are refused (FMERR_BADPROPERTY), as
// is compound 9 but id 159; 159 is refused (FMERR_NOACCESS) unless the
// owner is a list field (display type 2).
#include "listinternal.h"

#include "cvwform.h"
#include "fmerrors.h"
#include "fmservices.h"
#include "formfile.h"

#include <srv.h>

#include <algorithm>
#include <initializer_list>

namespace {

template <class F> RS2PROC P(F f) { return reinterpret_cast<RS2PROC>(f); }

enum : uint16_t {
  FO_OFF_ON_CREATE = 0x0029, // outline, container, default 0x20
  FO_ON_ON_CREATE = 0x2080,  // focus object, generated child
  COMPOUND_9 = 9,
  PROP_159 = 159,
  NOTIFY_BINDING = 3,
};

bool refusedId(uint16_t id) {
  for (uint16_t r : {55, 56, 97, 127, 129, 130, 139, 141, 144, 181, 187})
    if (id == r) return true;
  return false;
}

void blankText(VALUEREC *v) {
  Rs2InitValue(v);
  v->type = RS2VT_TEXT;
  v->flags = RS2VF_BLANK;
  v->data.text = const_cast<char *>("");
}

void *List_create(void *self, void *ctx, uint16_t a, uint16_t b) {
  auto parent = LSparentSlot<RS2_CREATE>(FO_create);
  void *made = parent ? parent(self, ctx, a, b) : self;
  if (!made) return nullptr;
  FORMLIST *l = LSlist(made);
  l->obj.foFlags = uint16_t((l->obj.foFlags & ~FO_OFF_ON_CREATE) | FO_ON_ON_CREATE);
  l->obj.head.classLayoutFlags |= LSL_SCROLLBITS;
  l->form = LSF_LISTFORM;
  l->state = 0;
  Rs2InitValueList(&l->items);
  LSclearCurrent(l);
  l->selected = l->pressedRow = 0;
  blankText(&l->storedText);
  l->contentWidth = l->contentHeight = l->charWidth = l->lineHeight = 0;
  return made;
}

void forget(FORMLIST *l) {
  if (FORMMGR *d = LSdocument(l); d && d->dataModeObject == l) d->dataModeObject = nullptr;
  if (FORMFIELD *f = LSowner(l); f && f->child == l) f->child = nullptr;
}

int List_destroy(void *self) {
  auto parent = LSparentSlot<RS2_DESTROY>(FO_destroy);
  if (parent && !parent(self)) return 0;
  FORMLIST *l = LSlist(self);
  forget(l);
  if (!(l->obj.head.objFlags & LSO_SHARED)) {
    Rs2FreeValue(&l->storedText);
    Rs2FreeValueList(&l->items);
  }
  Rs2InitValueList(&l->items);
  blankText(&l->storedText);
  return 1;
}

uint16_t List_load(void *self, void *stream, uint16_t mode) {
  if (mode != 1) return 0;
  if (uint16_t e = LSparentSlot<RS2_LOAD>(FO_load)(self, stream, mode)) return e;
  if (!FMGETLOADVERSION(stream, CID_LIST)) return SRVERR_OLDVERSION;
  FORMLIST *l = LSlist(self);
  if (l->obj.head.objFlags & LSO_SHARED) { // what it reads is its own: the shared values are let go
    Rs2InitValueList(&l->items);
    blankText(&l->storedText);
    l->obj.head.objFlags &= uint16_t(~LSO_SHARED);
  }
  uint16_t e = SrvStreamReadRecords(static_cast<SRVSTREAM *>(stream), FOREC_END,
                                    [&](const SRVRECORD &rec, const uint8_t *data) -> uint16_t {
                                      if (rec.tag == LS_TAG_FORM)
                                        return LSreadFormRecord(l, data, rec.dataLength);
                                      if (rec.tag == LS_TAG_ITEMS)
                                        return LSreadItems(l, data, rec.dataLength);
                                      return 0; // records of later versions are passed over
                                    });
  l->contentWidth = 0; // measured again when first needed
  return e;
}

uint16_t List_save(void *self, void *stream, uint16_t mode) {
  if (uint16_t e = LSparentSlot<RS2_SAVE>(FO_save)(self, stream, mode)) return e;
  if (mode != 1) return 0;
  FORMLIST *l = LSlist(self);
  l->state = 0;
  auto *st = static_cast<SRVSTREAM *>(stream);
  if (uint16_t e = SrvStreamWriteRecord(st, LS_TAG_FORM, LSwriteFormRecord(l))) return e;
  if (uint16_t e = SrvStreamWriteRecord(st, LS_TAG_ITEMS, LSwriteItems(l))) return e;
  return FOBTAGENDOFRECORD(st);
}

uint16_t List_fixup(void *self, void *arg) {
  if (auto parent = LSparentSlot<RS2_FIXUP>(FO_fixup)) parent(self, arg);
  FORMLIST *l = LSlist(self);
  if (FORMFIELD *f = LSowner(l)) {
    f->child = l;
    l->obj.head.owner = f;
  }
  return 0;
}

void *List_clone(void *self, uint16_t mode, void *target) {
  void *made = LSparentSlot<RS2_CLONE>(FO_clone)(self, mode, target);
  if (!made) return nullptr;
  FORMLIST *src = LSlist(self), *c = LSlist(made);
  c->form = src->form;
  c->state = src->state;
  c->obj.head.objFlags &= uint16_t(~LSO_SHARED);
  if (mode & LS_CLONE_NOVALUES) {
    Rs2InitValueList(&c->items);
    LSclearCurrent(c);
    c->selected = 0;
    blankText(&c->storedText);
    return made;
  }
  if (mode & LS_CLONE_DEEP) {
    VALUELIST items;
    VALUEREC text, current;
    Rs2InitValue(&current);
    if (Rs2CopyValueList(&items, &src->items) || Rs2CopyValue(&text, &src->storedText) ||
        Rs2CopyValue(&current, &LScurrent(src))) {
      // No half copy: the clone then holds nothing of its source.
      Rs2FreeValueList(&items);
      Rs2InitValueList(&c->items);
      LSclearCurrent(c);
      c->selected = 0;
      blankText(&c->storedText);
      return made;
    }
    items.extra = current;
    c->items = items;
    c->storedText = text;
    return made;
  }
  c->obj.head.objFlags |= LSO_SHARED;
  return made;
}

uint16_t List_clipboard(void *, uint16_t *, uint16_t) { return 0; }

// The parent's store of the List's own properties: the items and their parts.
uint16_t storeItems(FORMLIST *l, uint16_t cat, uint16_t id, void *v) {
  if (!v) return FMERR_BADVALUE;
  if (cat == 0) { // the whole list
    VALUELIST copy;
    if (uint16_t e = Rs2CopyValueList(&copy, static_cast<const VALUELIST *>(v))) return e;
    return LStakeItems(l, &copy);
  }
  if (id == LSP_PART_SELECTED) {
    uint16_t row = *static_cast<const uint16_t *>(v);
    if (row > l->items.count) return FMERR_BADVALUE; // never an index beyond the items
    l->selected = row;
    LSsetCurrentFromSelection(l);
    return 0;
  }
  if (id == LSP_PART_COUNT) {
    uint16_t n = *static_cast<const uint16_t *>(v);
    VALUELIST grown;
    Rs2InitValueList(&grown);
    if (n) {
      grown.values = static_cast<VALUEREC *>(SrvAlloc(sizeof(VALUEREC) * n));
      if (!grown.values) return SRVERR_NOMEM;
      for (uint16_t i = 0; i < n; ++i) {
        if (i < l->items.count && Rs2CopyValue(&grown.values[i], &l->items.values[i])) {
          grown.count = i;
          Rs2FreeValueList(&grown);
          return SRVERR_NOMEM;
        }
        if (i >= l->items.count) blankText(&grown.values[i]);
      }
      grown.count = n;
    }
    uint16_t kept = l->selected <= n ? l->selected : 0;
    LStakeItems(l, &grown);
    l->selected = kept;
    LSsetCurrentFromSelection(l);
    return 0;
  }
  // Part 88: the current value, which replaces the selected item too.
  VALUEREC value, item;
  if (uint16_t e = Rs2CopyValue(&value, static_cast<const VALUEREC *>(v))) return e;
  if (l->selected) {
    if (uint16_t e = Rs2CopyValue(&item, &value)) return Rs2FreeValue(&value), e;
    Rs2FreeValue(&l->items.values[l->selected - 1]);
    l->items.values[l->selected - 1] = item;
  }
  Rs2FreeValue(&LScurrent(l));
  LScurrent(l) = value;
  return 0;
}

bool itemsProperty(uint16_t cat, uint16_t id) {
  if (id == LSP_ITEMS && cat == 0) return true;
  return cat == LSP_ITEMS && (id == LSP_PART_COUNT || id == LSP_PART_SELECTED || id == LSP_PART_VALUE);
}

// After the store of a part: measuring again as little as the part needs.
void afterPart(FORMLIST *l, uint16_t id, uint16_t countBefore, const void *v) {
  bool changed = true;
  if (id == LSP_PART_COUNT) {
    if (l->contentWidth) {
      if (!l->items.count) l->contentWidth = 0;
      LSfitExtent(l, l->items.count);
    } else {
      changed = LSmeasureItems(&l->obj, 0);
    }
    if (!l->items.count) l->obj.head.rs2Values[0] = l->obj.head.rs2Values[1] = 0;
  } else if (id == LSP_PART_SELECTED) {
    LSscrollToRow(&l->obj, *static_cast<const uint16_t *>(v), 0, 0);
    if (l->items.count <= countBefore) return;
    if (l->contentWidth)
      LSfitExtent(l, l->items.count);
    else
      changed = LSmeasureItems(&l->obj, 0);
  } else {
    changed = l->contentWidth ? LSgrowForText(l, 0, static_cast<const VALUEREC *>(v)) || true
                              : LSmeasureItems(&l->obj, 0);
  }
  if (!changed) return;
  LScopyExtent(l);
  if (LSupdateScrollBars(l)) LSrelayout(&l->obj);
}

uint16_t List_setProperty(void *self, uint16_t id, uint16_t cat, void *v) {
  FORMLIST *l = LSlist(self);
  if ((cat & 0x1F) == COMPOUND_9 && id != PROP_159) return FMERR_BADPROPERTY;
  if (refusedId(id)) return FMERR_BADPROPERTY;
  if (id == PROP_159) {
    FORMFIELD *f = LSowner(l);
    if (!f || f->displayType == FDT_DROPDOWN) return FMERR_NOACCESS;
  }
  if (id == LSP_FILLFROMTABLE && cat == 0) {
    uint16_t e = LSfillFromTable(&l->obj, static_cast<const char *>(v));
    if (!e) LSrepaint(l);
    return e;
  }
  if (itemsProperty(cat, id)) {
    uint16_t before = l->items.count;
    if (uint16_t e = storeItems(l, cat, id, v)) return e;
    if (cat == 0) {
      LSmeasureItems(&l->obj, 0);
      LScopyExtent(l);
      // A list in a field that follows its contents is as large as its items.
      FORMFIELD *f = LSowner(l);
      if (f && l->form == LSF_LISTFORM && (f->obj.foFlags & FOF_FITCONTENTS))
        LSplaceInField(&l->obj, &f->obj);
      if (LSupdateScrollBars(l)) {
        LSrelayout(&l->obj);
        l->obj.head.rs2Values[0] = l->obj.head.rs2Values[1] = 0;
      }
    } else {
      afterPart(l, id, before, v);
    }
    return 0;
  }
  auto parent = LSparentSlot<RS2_SETPROP>(FO_setProperty);
  return parent ? parent(self, id, cat, v) : uint16_t{FMERR_BADPROPERTY};
}

uint16_t List_getProperty(void *self, uint16_t id, uint16_t cat, void *v) {
  FORMLIST *l = LSlist(self);
  if (refusedId(id)) return FMERR_BADPROPERTY;
  if (id == LSP_FILLFROMTABLE && cat == 0) {
    if (v) *static_cast<const char **>(v) = "";
    return 0;
  }
  if (!v) return FMERR_BADVALUE;
  if (id == LSP_ITEMS && cat == 0) return Rs2CopyValueList(static_cast<VALUELIST *>(v), &l->items);
  if (cat == LSP_ITEMS && id == LSP_PART_COUNT) return *static_cast<uint16_t *>(v) = l->items.count, 0;
  if (cat == LSP_ITEMS && id == LSP_PART_SELECTED) return *static_cast<uint16_t *>(v) = l->selected, 0;
  // The value (88, plain or as part of 4): the current value, a copy the caller frees.
  if (id == LSP_PART_VALUE && (cat == 0 || cat == LSP_ITEMS))
    return Rs2CopyValue(static_cast<VALUEREC *>(v), &LScurrent(l));
  auto parent = LSparentSlot<RS2_GETPROP>(FO_getProperty);
  return parent ? parent(self, id, cat, v) : uint16_t{FMERR_BADPROPERTY};
}

uint32_t List_notify(void *self, NOTIFYPACKET *p) {
  FORMLIST *l = LSlist(self);
  if (p && p->type == NOTIFY_BINDING) {
    FORMFIELD *f = LSowner(l);
    auto notify = f ? LSownSlot<FO_NOTIFY>(f, FO_notify) : nullptr;
    return notify ? notify(f, p) : 0;
  }
  auto parent = LSparentSlot<FO_NOTIFY>(FO_notify);
  return parent ? parent(self, p) : 0;
}

FORMOBJ *firstListOf(void *model) {
  if (!model) return nullptr;
  for (RS2OBJECT *c = Rs2Head(model)->firstChild; c; c = c->next)
    if (c->cls && c->cls->id == CID_LIST) return FMobj(c);
  return nullptr;
}

void *List_getPrototype(void *self) {
  FORMLIST *l = LSlist(self);
  FORMMGR *d = LSdocument(l);
  if (!d) return nullptr;
  void *model = nullptr;
  if (FORMFIELD *f = LSowner(l))
    if (auto get = LSownSlot<FO_GETPROTO>(f, FO_getPrototype)) {
      void *p = get(f);
      if (p && FFisField(p) &&
          (FFfield(p)->displayType == FDT_DROPDOWN || FFfield(p)->displayType == FDT_LIST))
        model = p;
    }
  if (!model) model = FMGETPROTO(d, &FieldClass);
  if (FORMOBJ *found = firstListOf(model); found && found != self) return found;
  auto parent = LSparentSlot<FO_GETPROTO>(FO_getPrototype);
  return parent ? parent(self) : nullptr;
}

// The property table: where each of the List's 8 properties lives.
const PROPDESC kProps[] = {
    {LSP_ITEMS, 0, nullptr, 0x87, 0x0B}, {LSP_FILLFROMTABLE, 0, nullptr, 3, 0x0B},
    {51, 0, nullptr, 0x23, 0x03},        {52, 0, nullptr, 0x23, 0x03},
    {53, 0, nullptr, 0x23, 0x03},        {54, 0, nullptr, 0x23, 0x03},
    {50, 0, nullptr, 3, 0x03},           {265, 0, nullptr, 7, 0x0B},
};
static_assert(sizeof kProps / sizeof kProps[0] == 8, "the List has 8 properties");

struct ListInit {
  ListInit() { LSinstallSlots(); }
} g_listInit;

} // namespace

FORMFIELD *LSowner(const FORMLIST *l) {
  if (!l) return nullptr;
  for (void *o :
       {static_cast<void *>(l->obj.ownerObj), l->obj.head.owner, static_cast<void *>(l->obj.head.container)})
    if (o && Rs2IsLiveObject(o) && FFisField(o)) return FFfield(o);
  return nullptr;
}

FORMMGR *LSdocument(const FORMLIST *l) { return l ? FOdocumentOf(l) : nullptr; }
bool LSisOpen(const FORMLIST *l) { return l && l->form == LSF_DROPDOWNFORM && (l->state & LSS_OPEN); }

extern "C" {

int LSisDroppedDown(FORMOBJ *list) {
  return list && list->head.cls && list->head.cls->id == CID_LIST && LSisOpen(LSlist(list));
}

void LSrelinkClone(FORMOBJ *copy) {
  if (!copy || !copy->head.cls || copy->head.cls->id != CID_LIST) return;
  FORMOBJ *src = copy->cloneLink;
  if (!src || !Rs2IsLiveObject(src)) return;
  FORMFIELD *owner = LSowner(LSlist(src));
  FORMOBJ *fieldCopy = owner ? owner->obj.cloneLink : nullptr;
  if (!fieldCopy || !Rs2IsLiveObject(fieldCopy) || !FFisField(fieldCopy) ||
      fieldCopy->cloneLink != &owner->obj)
    return;
  copy->ownerObj = fieldCopy;
  copy->head.owner = fieldCopy;
  if (Rs2IsObjectWithin(fieldCopy, copy, 0)) FFfield(fieldCopy)->child = copy;
}

void LSinstallSlots() {
  OBJCLASS &c = ListClass;
  c.instanceSize = std::max<uint16_t>(c.instanceSize, sizeof(FORMLIST));
  c.slots[FO_create] = P(List_create);
  c.slots[FO_destroy] = P(List_destroy);
  c.slots[FO_load] = P(List_load);
  c.slots[FO_fixup] = P(List_fixup);
  c.slots[FO_save] = P(List_save);
  c.slots[FO_clone] = P(List_clone);
  c.slots[FO_setProperty] = P(List_setProperty);
  c.slots[FO_getProperty] = P(List_getProperty);
  c.slots[FO_clipboard] = P(List_clipboard);
  c.slots[FO_notify] = P(List_notify);
  c.slots[FO_getPrototype] = P(List_getPrototype);
  LSinstallLayoutSlots(c);
  LSinstallDrawSlots(c);
  LSinstallSelectSlots(c);
  c.props = kProps;
  c.propCount = sizeof kProps / sizeof kProps[0];
}

} // extern "C"
