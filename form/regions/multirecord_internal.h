// multirecord_internal.h - what the Multirecord's own files share: typed
// access to the parent class's slots, the document states the region
// reads, and small helpers of the grid and the copy chain.
#pragma once

#include "fmclasses.h"
#include "fmmultirecord.h"
#include "fmobject.h"

#include <rs2.h>

#include <type_traits>

namespace mr {

template <class F> F parentSlot(int slot) { return Rs2ParentSlot<F>(&MultirecordClass, slot); }
// Calls the parent class's slot; a slot the parent lacks does nothing and answers 0.
template <class F, class... A> auto callParent(int slot, A... args) {
  using R = decltype(parentSlot<F>(slot)(args...));
  F f = parentSlot<F>(slot);
  if constexpr (std::is_void_v<R>) {
    if (f) f(args...);
  } else {
    return f ? f(args...) : R{};
  }
}
template <class F> F ownSlot(const void *o, int slot) {
  return o ? Rs2Slot<F>(Rs2Head(o)->cls, slot) : nullptr;
}
template <class F> RS2PROC P(F f) { return reinterpret_cast<RS2PROC>(f); }

// A chain is walked at most this many steps (a broken chain that loops ends there).
constexpr int kMaxMembers = 0x7FFF;

inline FORMMGR *docOf(const void *o) { return o ? FOdocumentOf(o) : nullptr; }
inline bool inDesign(const FORMMGR *d) { return d && (d->docFlags & DF_DESIGNMODE); }
inline bool isReport(const FORMMGR *d) { return d && (d->docFlags & DF_REPORT); }
// Data mode runs: the tables of a document out of design mode are open.
inline bool dataRunning(const FORMMGR *d) { return d && !inDesign(d) && (d->runFlags & RF_LANGEVENTS); }
inline bool rowOrder(const FORMMULTIREC *m) { return m->layoutFlags & MRL_ROWORDER; }
// An object of a style sheet (the prototype of the class).
inline bool isPrototype(const FORMMULTIREC *m) { return m->obj.head.objFlags & OF_DETACHED; }
// The container of an object (null for a top-level object).
inline void *containerOf(const void *o) {
  RS2OBJECT *c = Rs2Head(o)->container;
  return c && !(c->objFlags & OF_DOCUMENT) ? c : nullptr;
}
inline int16_t across(const FORMMULTIREC *m) { return m->across > 0 ? m->across : 1; }
inline int16_t down(const FORMMULTIREC *m) { return m->down > 0 ? m->down : 1; }

// Notification 17 with the row count and the master, sent to the region itself.
void tellRowCount(FORMOBJ *region, uint32_t rows);
// A record copy is in use: running code holds the master or a copy holds the focus.
bool copyInUse(FORMMULTIREC *m);
// Posts FMERR_OBJECTINUSE for the region's document and returns it.
uint16_t refuseInUse(FORMMULTIREC *m);
// The copy that shows the link's current row (the master in design), or null.
FORMOBJ *currentCopy(FORMMULTIREC *m);
// Repaints an object (erase or not).
void repaint(void *o, bool erase);

} // namespace mr
