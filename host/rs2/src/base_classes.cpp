// The object system's root classes: the base object class, the base document
// class and the text class. Their slots are the defaults that every class of
// the forms engine inherits: creation, destruction of the subtree, cloning,
// offset properties, drawing the children, child insertion and placement.
#include "internal.h"

#include <cstdlib>
#include <cstring>

namespace {

void *defCreate(void *self, void *, uint16_t, uint16_t) { return self; }

int defDestroy(void *self) {
  auto *h = Rs2Head(self);
  while (h->firstChild) {
    void *child = h->firstChild;
    Rs2RemoveChild(self, child);
    Rs2DestroyObject(child);
  }
  if (h->container) Rs2RemoveChild(h->container, self);
  return 1;
}

uint16_t defLoad(void *, void *, uint16_t) { return 0; }
uint16_t defFixup(void *, void *) { return 0; }
uint16_t defSave(void *, void *, uint16_t) { return 0; }

// Clone flags of the object system: bit 0 leaves the children out.
void *defClone(void *self, uint16_t flags, void *arg) {
  auto *src = Rs2Head(self);
  OBJCLASS *cls = src->cls;
  void *copy = std::calloc(1, cls->instanceSize);
  if (!copy) return nullptr;
  std::memcpy(copy, self, cls->instanceSize);
  auto *h = Rs2Head(copy);
  h->container = h->next = h->prev = h->firstChild = nullptr;
  h->saveIndex = 0;
  rs2::state().live.insert(copy);
  rs2::copyMethodTexts(self, copy);
  if (rs2::isDocument(copy)) h->document = nullptr;
  if (!(flags & 0x0001)) {
    for (RS2OBJECT *c = src->firstChild; c; c = c->next) {
      auto clone = Rs2Slot<RS2_CLONE>(c->cls, 5);
      void *cc = clone ? clone(c, flags, arg) : nullptr;
      if (!cc) {
        Rs2DestroyObject(copy);
        return nullptr;
      }
      Rs2InsertChild(copy, cc, nullptr);
    }
  }
  return copy;
}

const PROPDESC *findProp(const OBJCLASS *cls, uint16_t id) {
  for (; cls; cls = cls->parent)
    for (uint16_t i = 0; i < cls->propCount && cls->props; ++i)
      if (cls->props[i].id == id) return &cls->props[i];
  return nullptr;
}

size_t propWidth(uint8_t type) {
  switch (type & 7) {
  case RS2PT_LONG: return 4;
  case RS2PT_PAIR: return 8;
  case RS2PT_TEXT: return sizeof(char *);
  default: return 2;
  }
}

uint16_t defSetProp(void *self, uint16_t prop, uint16_t, void *value) {
  if (prop == RS2PROP_NAME) return Rs2SetObjectName(self, static_cast<const char *>(value));
  const PROPDESC *p = findProp(Rs2Head(self)->cls, prop);
  if (!p) return RS2ERR_BADPROPERTY;
  if (!p->offset || !value) return RS2ERR_NOACCESS;
  size_t w = propWidth(p->type);
  if (p->offset + w > Rs2Head(self)->cls->instanceSize) return RS2ERR_NOACCESS;
  std::memcpy(static_cast<char *>(self) + p->offset, value, w);
  return 0;
}

uint16_t defGetProp(void *self, uint16_t prop, uint16_t, void *value) {
  if (prop == RS2PROP_NAME) {
    if (!value) return RS2ERR_NOTREADABLE;
    Rs2GetObjectPathName(self, static_cast<char *>(value), RS2_NAME_MAX);
    return 0;
  }
  const PROPDESC *p = findProp(Rs2Head(self)->cls, prop);
  if (!p) return RS2ERR_BADPROPERTY;
  if (!p->offset || !value) return RS2ERR_NOTREADABLE;
  size_t w = propWidth(p->type);
  if (p->offset + w > Rs2Head(self)->cls->instanceSize) return RS2ERR_NOTREADABLE;
  std::memcpy(value, static_cast<char *>(self) + p->offset, w);
  return 0;
}

// Draw (slot 6): the children, back to front in list order, each whose
// form rectangle meets the rectangle (form units, null = everything)
// through its own draw slot, which is given the child's form rectangle.
uint16_t defDraw(void *self, const RS2RECT *rect) {
  typedef uint16_t (*DRAW)(void *, const RS2RECT *);
  for (RS2OBJECT *c = Rs2Head(self)->firstChild; c; c = c->next) {
    RS2RECT r, cut;
    Rs2GetObjectFormRect(c, &r);
    if (rect && !Rs2IntersectRect(&cut, &r, rect) && !Rs2IsRectEmpty(&r)) continue;
    if (auto draw = reinterpret_cast<DRAW>(Rs2ResolveSlot(c->cls, 6))) draw(c, &r);
  }
  return 0;
}

// Command (slot 20): what an object does not handle goes up to its
// container, and from the top-level objects to the document.
uint32_t defCommand(void *self, uint16_t command, void *param) {
  typedef uint32_t (*COMMAND)(void *, uint16_t, void *);
  RS2OBJECT *up = Rs2Head(self)->container;
  auto cmd = up ? reinterpret_cast<COMMAND>(Rs2ResolveSlot(up->cls, 20)) : nullptr;
  return cmd ? cmd(up, command, param) : 0;
}

uint16_t defInvalidate(void *, const RS2RECT *) { return 0; }
uint16_t defRunMode(void *, uint16_t) { return 0; }
uint16_t defFilterMenu(void *, uint16_t, uint16_t, uint16_t, void *) { return 0; }

uint16_t defInsertChild(void *self, void *child, uint16_t insert, void *sibling, uint16_t) {
  return insert ? Rs2InsertChild(self, child, sibling) : Rs2RemoveChild(self, child);
}

// Placement: the caller's rectangle (already moved or sized by the drag)
// is taken as it is; bit 0x0002 says the child is put at the rectangle.
uint16_t defPlaceChild(void *, void *, RS2POINT *, RS2RECT *rect, uint16_t) { return rect ? 0x0002 : 0; }

void defSetChildRect(void *, void *child, const RS2RECT *rect) {
  if (child && rect) Rs2SetObjectRect(child, rect);
}

uint16_t defScroll(void *, uint16_t, int32_t, int32_t, uint16_t) { return 0; }
uint16_t defSetExtent(void *, void *, const RS2RECT *, uint16_t) { return 0; }
uint16_t defRefresh(void *) { return 0; }

template <class F> RS2PROC P(F f) { return reinterpret_cast<RS2PROC>(f); }

void fillCommon(OBJCLASS &c) {
  c.slots[0] = P(defCreate);
  c.slots[1] = P(defDestroy);
  c.slots[2] = P(defLoad);
  c.slots[3] = P(defFixup);
  c.slots[4] = P(defSave);
  c.slots[5] = P(defClone);
  c.slots[6] = P(defDraw);
  c.slots[14] = P(defSetProp);
  c.slots[15] = P(defGetProp);
  c.slots[16] = P(defInvalidate);
  c.slots[19] = P(defRunMode);
  c.slots[20] = P(defCommand);
  c.slots[23] = P(defFilterMenu);
  c.slots[28] = P(defInsertChild);
  c.slots[29] = P(defPlaceChild);
  c.slots[30] = P(defSetChildRect);
  c.slots[32] = P(defScroll);
}

OBJCLASS &objectBase() {
  static OBJCLASS c = [] {
    OBJCLASS k{};
    k.name = "Rs2Object";
    k.id = RS2_CLASS_OBJECT;
    k.instanceSize = sizeof(RS2OBJECT);
    k.classSize = RS2_OBJECT_CLASS_SIZE;
    k.curVersion = k.oldestRead = k.oldestReader = 1;
    fillCommon(k);
    return k;
  }();
  return c;
}

OBJCLASS &documentBase() {
  static OBJCLASS c = [] {
    OBJCLASS k{};
    k.name = "Rs2Document";
    k.id = RS2_CLASS_DOCUMENT;
    k.instanceSize = sizeof(RS2OBJECT);
    k.classSize = RS2_DOCUMENT_CLASS_SIZE;
    k.curVersion = k.oldestRead = k.oldestReader = 1;
    fillCommon(k);
    k.slots[39] = P(defSetExtent);
    k.slots[40] = P(defRefresh);
    return k;
  }();
  return c;
}

OBJCLASS &textClass() {
  static OBJCLASS c = [] {
    OBJCLASS k{};
    k.name = "Text";
    k.id = RS2_CLASS_TEXT;
    k.instanceSize = sizeof(RS2OBJECT);
    k.classSize = RS2_OBJECT_CLASS_SIZE;
    k.flags = 0x0801;
    k.curVersion = k.oldestRead = k.oldestReader = 1;
    rs2::installTextSlots(k);
    return k;
  }();
  return c;
}

} // namespace

namespace rs2 {
void ensureRoots() {
  auto &s = state();
  if (s.rootsRegistered) return;
  s.rootsRegistered = true;
  s.classes.push_back({&objectBase(), "Objekt"});
  s.classes.push_back({&documentBase(), "Dokument"});
  textClass().parent = &objectBase();
  s.classes.push_back({&textClass(), "Text"});
}
} // namespace rs2

extern "C" {
OBJCLASS *Rs2ObjectBaseClass(void) {
  rs2::ensureRoots();
  return &objectBase();
}
OBJCLASS *Rs2DocumentBaseClass(void) {
  rs2::ensureRoots();
  return &documentBase();
}
OBJCLASS *Rs2TextClass(void *) {
  rs2::ensureRoots();
  return &textClass();
}
}
