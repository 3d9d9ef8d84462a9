// Instances: zero-filled records of the class's instance size, slot 0 run
// on creation, slot 1 run before the memory is freed (a slot 1 answering 0
// keeps the object). Every instance made here is kept in the live set, so
// walks and callers can tell a destroyed object from a live one. A new
// object (not a document) takes part in data mode (rs2::kTakesPart): it is
// hit and may be focused there unless its class or a property clears it.
#include "internal.h"

#include "rs2edit.h"

#include <cstdlib>

extern "C" {

void *Rs2CreateObjectEx(OBJCLASS *cls, void *ctx, uint16_t a, uint16_t b) {
  if (!cls || !Rs2IsClassRegistered(cls)) return nullptr;
  if (cls->instanceSize < sizeof(RS2OBJECT)) return nullptr;
  void *obj = std::calloc(1, cls->instanceSize);
  if (!obj) return nullptr;
  auto *h = Rs2Head(obj);
  h->cls = cls;
  if (Rs2IsKindOf(cls, Rs2DocumentBaseClass()))
    h->objFlags |= RS2OF_DOCUMENT | RS2OF_CONTAINER;
  else
    h->objFlags |= rs2::kTakesPart;
  rs2::state().live.insert(obj);
  auto create = Rs2Slot<RS2_CREATE>(cls, 0);
  void *made = create ? create(obj, ctx, a, b) : obj;
  if (!made) {
    rs2::state().live.erase(obj);
    std::free(obj);
    return nullptr;
  }
  return made;
}

void *Rs2CreateObject(void *ctx, OBJCLASS *cls) { return Rs2CreateObjectEx(cls, ctx, 0, 0); }

void *Rs2CreateObjectByName(void *ctx, const char *className) {
  return Rs2CreateObjectEx(Rs2ClassByName(className), ctx, 0, 0);
}

void *Rs2CreateObjectById(void *ctx, uint16_t classId) {
  return Rs2CreateObjectEx(Rs2ClassById(classId), ctx, 0, 0);
}

void Rs2DestroyObject(void *object) {
  auto &live = rs2::state().live;
  if (!object || !live.count(object)) return;
  auto destroy = Rs2Slot<RS2_DESTROY>(Rs2Head(object)->cls, 1);
  // A class may refuse or defer the destruction (its slot answers 0): the
  // object then stays as it is, and its document destroys it later.
  if (destroy && destroy(object) == 0) return;
  // A class's destroy may leave children or links behind: the object system
  // still frees the whole subtree and unlinks the object.
  auto *h = Rs2Head(object);
  while (h->firstChild) {
    void *child = h->firstChild;
    Rs2RemoveChild(object, child);
    Rs2DestroyObject(child);
  }
  if (h->container) Rs2RemoveChild(h->container, object);
  rs2::endEditSession(object); // the owner forgets the editor before it goes
  live.erase(object);
  rs2::state().names.erase(object);
  rs2::state().busy.erase(object);
  rs2::state().texts.erase(object);
  rs2::state().methods.erase(object);
  rs2::dropActionWord(object);
  std::free(object);
}

int Rs2IsLiveObject(const void *object) { return object && rs2::state().live.count(object) ? 1 : 0; }

size_t Rs2LiveObjectCount(void) { return rs2::state().live.size(); }

} // extern "C"
