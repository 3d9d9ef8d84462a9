// tableframe_internal.h - what the TableFrame's own files share: slot
// helpers, the repaint of the frame and its header, the bands of the frame
// (header, record and record copies) and the record fields the frame reads.
#pragma once

#include "fmclasses.h"
#include "fmobject.h"
#include "fmregion.h"
#include "fmservices.h"
#include "fmtableframe.h"

#include <rs2.h>

#include <cstdint>
#include <type_traits>
#include <vector>

namespace tf {

template <class F> F parentSlot(int slot) { return Rs2ParentSlot<F>(&TableFrameClass, slot); }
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
template <class F> F slotOf(const void *object, int slot) {
  return object ? Rs2Slot<F>(Rs2Head(object)->cls, slot) : nullptr;
}

inline FORMMGR *docOf(const void *frame) { return FOdocumentOf(frame); }
inline int32_t lastBound(const FORMTABLE *t) {
  return t->columnCount && t->bounds ? t->bounds[t->columnCount - 1] : 0;
}
inline bool isKindOf(const void *o, uint16_t id) { return o && Rs2Head(o)->cls && Rs2Head(o)->cls->id == id; }

// The document's repaint of an object's area (erasing).
void repaint(void *object);
// An undo copy of the object when the document keeps undo.
void undoCopy(void *object);
// The header when it is attached (a child of the frame), else null.
FORMOBJ *attachedHeader(FORMTABLE *t);
// The header when it is detached (standing on the form by itself), else null.
FORMOBJ *detachedHeader(FORMTABLE *t);
// The frame's child bands: the attached header, the record and the record copies.
std::vector<void *> childBands(FORMTABLE *t);
// The record and its copies, in chain order.
std::vector<FORMRECORD *> recordChain(FORMTABLE *t);
// The horizontal inner margins of the frame: (left, right) that its inner rectangle takes.
void innerMargins(void *frame, int32_t *left, int32_t *right);
// Places a child of the frame at a new rectangle through its container's placement.
void setRect(void *object, const RS2RECT &r);
// Makes a heading label (prototype or class 7), marked automatic; null when none can be made.
void *newLabel(FORMMGR *d);
// Makes a Field (prototype or class 8) with display type 0; null when none can be made.
FORMOBJ *newField(FORMMGR *d);
// Gives a heading its text properties and text.
void setupLabel(void *label, const char *text);
// The text "LABEL" of an unbound heading.
const char *unboundText();

} // namespace tf
