// layout_util.h - the small object helpers the default layout, the field
// label and the region stand-ins share: a class's slot of an object, the
// class test, the page-like test, inserting a child through its
// container's slot, the entry of a link in a field list and a form's
// last page.
#pragma once

#include "fmclasses.h"
#include "fmlayout.h"
#include "fmpages.h"
#include "tablelink.h"

#include <cstdint>

namespace layoututil {

template <class F> inline F slotOf(const void *o, int slot) { return Rs2Slot<F>(Rs2Head(o)->cls, slot); }

inline bool isKind(const void *o, uint16_t id) { return o && Rs2Head(o)->cls && Rs2Head(o)->cls->id == id; }

inline bool pageLike(const void *container) { return Rs2Head(container)->objFlags & DL_OBJ_PAGELIKE; }

// Inserts child at the end of container's children (slot 28, insert flag 1).
inline uint16_t insertInto(void *container, void *child) {
  auto insert = slotOf<RS2_INSERTCHILD>(container, FO_insertChild);
  return insert ? insert(container, child, 1, nullptr, 0) : uint16_t(FMERR_NOTHING);
}

// The first entry of the list whose link is link, or null.
inline VTFIELD *entryOf(TABLELINK *link, uint16_t n, VTFIELD *entries) {
  for (uint16_t i = 0; i < n; ++i)
    if (entries[i].link == link) return &entries[i];
  return nullptr;
}

// A Page container's document's last page (a layout may have added pages);
// any other container itself.
inline FORMOBJ *lastPage(FORMMGR *d, FORMOBJ *container) {
  if (!isKind(container, CID_PAGE)) return container;
  FMPAGE *p = FMpageByIndex(d, INT32_MAX);
  return p ? &p->obj : container;
}

} // namespace layoututil
