// The object tree. A container's children run from its first child through
// the next-sibling links (null-ended, drawing order back to front); the
// previous-sibling links form a ring, so the first child's previous sibling
// is the last child. Walks snapshot the subtree first and skip objects that
// were destroyed or moved out of it meanwhile.
#include "internal.h"

#include <vector>

namespace {

RS2OBJECT *H(void *p) { return static_cast<RS2OBJECT *>(p); }

void setDocument(RS2OBJECT *obj, RS2OBJECT *doc) {
  obj->document = doc;
  for (RS2OBJECT *c = obj->firstChild; c; c = c->next) setDocument(c, doc);
}

// An object taken out of a tree loses the number it had there, so a pointer
// to it is never written as the index of another object.
void forgetNumbers(RS2OBJECT *obj) {
  obj->saveIndex = 0;
  for (RS2OBJECT *c = obj->firstChild; c; c = c->next) forgetNumbers(c);
}

} // namespace

extern "C" {

uint16_t Rs2RemoveChild(void *container, void *child) {
  if (!container || !child) return SRVERR_FAILED;
  RS2OBJECT *c = H(container);
  RS2OBJECT *k = H(child);
  if (k->container != c) return SRVERR_FAILED;
  RS2OBJECT *first = c->firstChild;
  RS2OBJECT *last = first ? first->prev : nullptr;
  if (k == first) {
    c->firstChild = k->next;
    if (c->firstChild) c->firstChild->prev = (last == k) ? nullptr : last;
  } else {
    k->prev->next = k->next;
    if (k->next)
      k->next->prev = k->prev;
    else
      first->prev = k->prev; // k was the last child
  }
  k->container = nullptr;
  k->next = k->prev = nullptr;
  forgetNumbers(k);
  if (!rs2::isDocument(k)) setDocument(k, nullptr);
  return 0;
}

uint16_t Rs2InsertChild(void *container, void *child, void *sibling) {
  if (!container || !child || container == child) return SRVERR_FAILED;
  if (Rs2IsObjectWithin(child, container, 0)) return SRVERR_FAILED; // would make a cycle
  if (sibling && (sibling == child || H(sibling)->container != H(container))) return SRVERR_FAILED;
  RS2OBJECT *c = H(container);
  RS2OBJECT *k = H(child);
  if (k->container) Rs2RemoveChild(k->container, k);
  RS2OBJECT *s = H(sibling);
  RS2OBJECT *first = c->firstChild;
  if (!first) {
    c->firstChild = k;
    k->next = nullptr;
    k->prev = k;
  } else if (!s) { // append
    RS2OBJECT *last = first->prev;
    last->next = k;
    k->prev = last;
    k->next = nullptr;
    first->prev = k;
  } else if (s == first) {
    k->next = first;
    k->prev = first->prev;
    first->prev = k;
    c->firstChild = k;
  } else {
    k->next = s;
    k->prev = s->prev;
    s->prev->next = k;
    s->prev = k;
  }
  k->container = c;
  setDocument(k, rs2::isDocument(c) ? c : c->document);
  return 0;
}

int Rs2IsObjectWithin(const void *object, const void *other, uint16_t) {
  if (!object || !other) return 0;
  for (const RS2OBJECT *o = static_cast<const RS2OBJECT *>(other); o; o = o->container)
    if (o == object) return 1;
  return 0;
}

void *Rs2LastChild(const void *container) {
  const RS2OBJECT *c = static_cast<const RS2OBJECT *>(container);
  return c && c->firstChild ? c->firstChild->prev : nullptr;
}

int Rs2WalkTree(void *root, int withRoot, RS2WALKPROC fn, void *ctx) {
  if (!root || !fn) return 0;
  std::vector<RS2OBJECT *> order;
  std::vector<RS2OBJECT *> stack{H(root)};
  while (!stack.empty()) {
    RS2OBJECT *o = stack.back();
    stack.pop_back();
    order.push_back(o);
    std::vector<RS2OBJECT *> kids;
    for (RS2OBJECT *c = o->firstChild; c; c = c->next) kids.push_back(c);
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(*it);
  }
  for (RS2OBJECT *o : order) {
    if (o == root && !withRoot) continue;
    if (!Rs2IsLiveObject(root)) break;
    if (!Rs2IsLiveObject(o) || !Rs2IsObjectWithin(root, o, 0)) continue;
    if (int r = fn(o, ctx)) return r;
  }
  return 0;
}

} // extern "C"
