// Object names (property 35), busy marks of objects that language code runs
// on, lookups by name, and the rectangle helpers the forms engine asks of
// the object system. Names are kept beside the instances (at most
// RS2_NAME_MAX - 1 characters) and dropped with the object.
#include "internal.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

extern "C" {

// The map entry and nameWord change together: 1 with a name, 0 without. An empty or null name
// removes the entry, and a longer one is cut to fit.
uint16_t Rs2SetObjectName(void *object, const char *name) {
  if (!Rs2IsLiveObject(object)) return SRVERR_FAILED;
  auto &names = rs2::state().names;
  if (!name || !*name) {
    names.erase(object);
    Rs2Head(object)->nameWord = 0;
    return 0;
  }
  names[object] = std::string(name, strnlen(name, RS2_NAME_MAX - 1));
  Rs2Head(object)->nameWord = 1;
  return 0;
}

// An unnamed object yields "", not null, so callers can compare without a check. The pointer
// belongs to the map entry and ends with it.
const char *Rs2GetObjectName(const void *object) {
  auto &names = rs2::state().names;
  auto it = names.find(object);
  return it == names.end() ? "" : it->second.c_str();
}

// Looks at direct children only and ignores case. An empty name is refused up front because it
// would match the first unnamed child.
void *Rs2FindObjectInContainer(void *container, const char *name) {
  if (!container || !name || !*name) return nullptr;
  for (RS2OBJECT *c = Rs2Head(container)->firstChild; c; c = c->next)
    if (strcasecmp(Rs2GetObjectName(c), name) == 0) return c;
  return nullptr;
}

void *Rs2FindObjectInForm(void *document, const char *name) {
  if (!document || !name || !*name) return nullptr;
  // The callback captures nothing, so the name sought and the object found travel through this
  // struct.
  struct Ctx {
    const char *name;
    void *found;
  } ctx{name, nullptr};
  Rs2WalkTree(
      document, 0,
      [](void *o, void *p) -> int {
        auto *c = static_cast<Ctx *>(p);
        if (strcasecmp(Rs2GetObjectName(o), c->name) != 0) return 0;
        c->found = o;
        return 1;
      },
      &ctx);
  return ctx.found;
}

// Without a parts table the count is 0, so a caller never gets a count to go with a null table.
uint16_t Rs2CompoundPropCount(const PROPDESC *entry) {
  auto *d = entry ? static_cast<const RS2VALUEDESC *>(entry->desc) : nullptr;
  return d && d->parts ? d->partCount : 0;
}

const PROPDESC *Rs2CompoundPropTable(const PROPDESC *entry) {
  auto *d = entry ? static_cast<const RS2VALUEDESC *>(entry->desc) : nullptr;
  return d ? d->parts : nullptr;
}

// Stricter than Rs2SetObjectName: an overlong name is refused, not cut. "_1" passes, "1a" does
// not.
int Rs2IsValidObjectName(const char *name) {
  if (!name || !*name || std::strlen(name) >= RS2_NAME_MAX) return 0;
  if (name[0] >= '0' && name[0] <= '9') return 0;
  // Read as unsigned bytes, since a signed char would make the codes from 0x80 up negative and
  // fail the range tests.
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(name); *p; ++p) {
    unsigned char c = *p;
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c != 0xD7 && c != 0xF7) ||
                  c == 0x8A || c == 0x8C || c == 0x8E || c == 0x9A || c == 0x9C || c == 0x9E || c == 0x9F;
    if (!letter && !(c >= '0' && c <= '9') && c != '_') return 0;
  }
  return 1;
}

// Names must be unique among siblings, ignoring case. The object itself is skipped, so "box" can
// become "Box"; a null container skips the test.
uint16_t Rs2RenameObject(void *container, void *object, const char *name) {
  if (!Rs2IsLiveObject(object) || !Rs2IsValidObjectName(name)) return SRVERR_FAILED;
  if (container)
    for (RS2OBJECT *c = Rs2Head(container)->firstChild; c; c = c->next)
      if (c != object && strcasecmp(Rs2GetObjectName(c), name) == 0) return SRVERR_FAILED;
  return Rs2SetObjectName(object, name);
}

// Returns the length copied, not the full length: "Button" with size 4 gives "But" and 3.
int Rs2GetObjectPathName(const void *object, char *out, int size) {
  if (!out || size <= 0) return 0;
  const char *n = object ? Rs2GetObjectName(object) : "";
  int len = std::min<int>(static_cast<int>(std::strlen(n)), size - 1);
  std::memcpy(out, n, len);
  out[len] = 0;
  return len;
}

// Marks nest, so an object marked twice stays busy until cleared twice. Entries at zero or below
// are erased, because Rs2IsObjectBusy tests only for presence.
void Rs2SetObjectBusy(void *object, int busy) {
  auto &b = rs2::state().busy;
  if (!object) return;
  int n = b[object] + (busy ? 1 : -1);
  if (n <= 0)
    b.erase(object);
  else
    b[object] = n;
}

int Rs2IsObjectBusy(const void *object) { return rs2::state().busy.count(object) ? 1 : 0; }

int Rs2ObjectHasCode(const void *object) {
  return object && (Rs2Head(object)->rs2Flags & RS2F_HASCODE) ? 1 : 0;
}

void Rs2SetObjectHasCode(void *object, int on) {
  if (!object) return;
  RS2OBJECT *h = Rs2Head(object);
  h->rs2Flags = static_cast<uint16_t>(on ? h->rs2Flags | RS2F_HASCODE : h->rs2Flags & ~RS2F_HASCODE);
}

void Rs2NormalizeRect(RS2RECT *r) {
  if (!r) return;
  if (r->left > r->right) std::swap(r->left, r->right);
  if (r->top > r->bottom) std::swap(r->top, r->bottom);
}

// Shared edges count as contained, so a rectangle contains itself.
int Rs2RectContainsRect(const RS2RECT *outer, const RS2RECT *inner) {
  if (!outer || !inner) return 0;
  return inner->left >= outer->left && inner->top >= outer->top && inner->right <= outer->right &&
                 inner->bottom <= outer->bottom
             ? 1
             : 0;
}

// Clips the form rectangle against each container in turn, stopping short of the document, whose
// own bounds do not clip.
void Rs2GetObjectVisibleRect(const void *object, RS2RECT *out) {
  if (!out) return;
  Rs2GetObjectFormRect(object, out);
  if (!object) return;
  for (const RS2OBJECT *c = Rs2Head(object)->container; c && !rs2::isDocument(c); c = c->container) {
    RS2RECT cr;
    Rs2GetObjectFormRect(c, &cr);
    if (!Rs2IntersectRect(out, out, &cr)) {
      *out = {out->left, out->top, out->left, out->top};
      return;
    }
  }
}

// Tests direct children in form coordinates. A child that merely touches r is no hit, and an empty
// r hits nothing.
int Rs2HitTestChildren(void *, void *object, const RS2RECT *r) {
  if (!object || !r) return 0;
  for (RS2OBJECT *c = Rs2Head(object)->firstChild; c; c = c->next) {
    RS2RECT cr, x;
    Rs2GetObjectFormRect(c, &cr);
    if (Rs2IntersectRect(&x, &cr, r)) return 1;
  }
  return 0;
}

} // extern "C"
