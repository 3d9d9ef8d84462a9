// The class registry: registration with a parent, look-up by id and by name,
// and resolution of inherited method slots (a null slot falls through to the
// parent's, up to the root classes of the object system).
#include "internal.h"

#include <strings.h>

namespace rs2 {

State &state() {
  static State s;
  return s;
}

bool isDocument(const void *object) { return object && (Rs2Head(object)->objFlags & RS2OF_DOCUMENT); }

} // namespace rs2

using rs2::state;

namespace {
constexpr size_t kMaxClasses = 512;

rs2::ClassEntry *findEntry(const OBJCLASS *cls) {
  for (auto &e : state().classes)
    if (e.cls == cls) return &e;
  return nullptr;
}
} // namespace

extern "C" {

uint16_t Rs2RegisterClass(OBJCLASS *cls, const char *displayName) {
  rs2::ensureRoots();
  if (!cls || !cls->parent || !cls->name) return SRVERR_FAILED;
  if (findEntry(cls)) return 0;                      // already registered: nothing changes
  if (!findEntry(cls->parent)) return SRVERR_FAILED; // the parent must be known
  auto &s = state();
  if (s.classes.size() >= kMaxClasses) return SRVERR_FAILED;
  for (auto &e : s.classes)
    if (e.cls->id == cls->id || strcasecmp(e.cls->name, cls->name) == 0) return SRVERR_FAILED;
  s.classes.push_back({cls, displayName ? displayName : cls->name});
  return 0;
}

uint16_t Rs2UnregisterClass(OBJCLASS *cls) {
  rs2::ensureRoots();
  auto &v = state().classes;
  for (size_t i = 3; i < v.size(); ++i) // the first three are the object system's roots
    if (v[i].cls == cls) {
      v.erase(v.begin() + static_cast<long>(i));
      state().events.erase(cls);
      return 0;
    }
  return SRVERR_FAILED;
}

int Rs2IsClassRegistered(const OBJCLASS *cls) {
  rs2::ensureRoots();
  return findEntry(cls) != nullptr;
}

OBJCLASS *Rs2ClassById(uint16_t id) {
  rs2::ensureRoots();
  for (auto &e : state().classes)
    if (e.cls->id == id) return e.cls;
  return nullptr;
}

OBJCLASS *Rs2ClassByName(const char *name) {
  rs2::ensureRoots();
  if (!name) return nullptr;
  for (auto &e : state().classes)
    if (strcasecmp(e.cls->name, name) == 0) return e.cls;
  return nullptr;
}

const char *Rs2ClassDisplayName(const OBJCLASS *cls) {
  auto *e = findEntry(cls);
  return e ? e->displayName.c_str() : nullptr;
}

RS2PROC Rs2ResolveSlot(const OBJCLASS *cls, int k) {
  if (k < 0 || k >= RS2_OBJECT_SLOTS) return nullptr;
  for (int guard = 0; cls && guard < 64; cls = cls->parent, ++guard) {
    if (cls->classSize == RS2_DOCUMENT_CLASS_SIZE && k >= RS2_DOCUMENT_SLOTS) return nullptr;
    if (cls->slots[k]) return cls->slots[k];
  }
  return nullptr;
}

int Rs2IsKindOf(const OBJCLASS *cls, const OBJCLASS *ancestor) {
  for (int guard = 0; cls && guard < 64; cls = cls->parent, ++guard)
    if (cls == ancestor) return 1;
  return 0;
}

void Rs2ResetRegistry(void) {
  auto &s = state();
  s.classes.clear();
  s.events.clear();
  s.rootsRegistered = false;
  s.sessionStarted = false;
  s.methodHook = nullptr;
}

} // extern "C"
