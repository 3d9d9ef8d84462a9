// record_internal.h - what the Record's and the Header's files share: the
// typed access to their parents' slots, the installers of each file's
// slots, and small helpers of the chain and its link.
#pragma once

#include "fmrecord.h"

#include <cstdint>

namespace frregions {

template <class F> F parentSlot(int slot) { return Rs2ParentSlot<F>(&RecordClass, slot); }
template <class F> F headerParent(int slot) { return Rs2ParentSlot<F>(&HeaderClass, slot); }
template <class F> F ownSlot(const void *o, int slot) { return Rs2Slot<F>(Rs2Head(o)->cls, slot); }
template <class F> RS2PROC P(F f) { return reinterpret_cast<RS2PROC>(f); }

inline FORMMGR *docOf(const void *o) { return o ? FOdocumentOf(o) : nullptr; }
// A form running in data mode (neither design mode nor a report).
inline bool inFormData(const FORMMGR *d) { return d && !(d->docFlags & (DF_DESIGNMODE | DF_REPORT)); }
inline bool inDesign(const FORMMGR *d) { return d && (d->docFlags & DF_DESIGNMODE); }
inline bool isReport(const FORMMGR *d) { return d && (d->docFlags & DF_REPORT); }
inline bool isCopy(const FORMRECORD *r) { return r->recFlags & RECF_COPY; }
inline bool inTable(const FORMRECORD *r) { return r->recFlags & RECF_INTABLE; }
inline bool showsNoRecord(const void *o) {
  return static_cast<const FORMOBJ *>(o)->selFlags & SEL_NOVALIDRECORD;
}
inline void setNoRecord(void *o, bool on) {
  auto *f = static_cast<FORMOBJ *>(o);
  f->selFlags = uint16_t(on ? f->selFlags | SEL_NOVALIDRECORD : f->selFlags & ~SEL_NOVALIDRECORD);
}
inline FORMRECORD *headOf(FORMRECORD *r) { return r->chainHead ? r->chainHead : r; }
// The container of an object (null for a top-level object).
inline void *containerOf(const void *o) {
  RS2OBJECT *c = Rs2Head(o)->container;
  return c && !(c->objFlags & OF_DOCUMENT) ? c : nullptr;
}
// The link followed up its one-to-one masters.
TABLELINK *linkTop(TABLELINK *link);
// Repaints an object (its invalidate slot over its whole rectangle).
void repaint(void *o, bool erase);
// The document's current object (null for the document itself).
inline void *currentObject(FORMMGR *d) { return d ? d->activeObject : nullptr; }

} // namespace frregions

// Clone mode bit of a copy for the clipboard.
enum : uint16_t { FR_CLONE_CLIPBOARD = 0x0020 };
// Generator flag of the default layout: the fields are laid out labelled.
enum : uint16_t { FR_GEN_LABELLED = DL_LABELED };

// Installers of the Record's slots, by file; FRinstallSlots calls them all.
void FRinstallSlots();
void FRinstallClassSlots(OBJCLASS &c);
void FRinstallPropertySlots(OBJCLASS &c);
void FRinstallNotifySlots(OBJCLASS &c);
void FRinstallDrawSlots(OBJCLASS &c);
