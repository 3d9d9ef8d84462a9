// crosstab_internal.h - what the Crosstab's and the Cell's files share:
// slot calls, the document's flag tests, the three area cells of a
// Crosstab, and the head bits both classes use by their own names.
#pragma once

#include "fmclasses.h"
#include "fmcrosstab.h"
#include "fmobject.h"

#include <rs2.h>

#include <cstdint>
#include <type_traits>

namespace ct {

// Head bits used here by name (formobj.h describes the words).
enum : uint16_t {
  kGenerated = SEL_OUTPUTCOPY, // selFlags: built or placed by code, not by the user
  kGeneralContainer = FOF_CONTAINER,
  kGrowsToFit = 0x0400,    // classLayoutFlags: refit to the children after a child changed
  kLayoutMark = 0x0080,    // classLayoutFlags: output-layout mark
  kHScrollBar = 0x0014,    // classLayoutFlags: both bits, a horizontal scroll bar
  kVScrollBar = 0x0028,    // classLayoutFlags: both bits, a vertical scroll bar
  kApplyingChild = 0x0020, // document objectFlags: a child's rectangle is being applied
};

// Slot 17 (the walk of a subtree) and slot 35 (the visible part of an object, form units).
typedef int (*CT_FOREACH)(void *self, RS2WALKPROC callback, void *data, uint16_t mode, uint16_t order);
typedef int (*CT_VISIBLERECT)(void *self, RS2RECT *out);

template <class F> F slotOf(const void *object, int slot) {
  return object && Rs2Head(object)->cls ? Rs2Slot<F>(Rs2Head(object)->cls, slot) : nullptr;
}
// Calls the parent class's slot of cls; a slot the parent lacks does nothing and answers 0.
template <class F, class... A> auto callParent(OBJCLASS *cls, int slot, A... args) {
  F f = Rs2ParentSlot<F>(cls, slot);
  using R = decltype(f(args...));
  if constexpr (std::is_void_v<R>) {
    if (f) f(args...);
  } else {
    return f ? f(args...) : R{};
  }
}
template <class F> RS2PROC P(F f) { return reinterpret_cast<RS2PROC>(f); }

inline bool isKind(const void *o, uint16_t id) { return o && Rs2Head(o)->cls && Rs2Head(o)->cls->id == id; }
inline bool isDesign(const FORMMGR *d) { return d && (d->docFlags & DF_DESIGNMODE); }
inline bool isReport(const FORMMGR *d) { return d && (d->docFlags & DF_REPORT); }
// A report run, not its design.
inline bool isRunningReport(const FORMMGR *d) {
  return d && (d->docFlags & (DF_DESIGNMODE | DF_REPORT)) == DF_REPORT;
}

// A cell's rectangle in the Crosstab.
RS2RECT cellRect(const FORMCELL *c);
// Applies a rectangle to a child of the Crosstab through FormObj's slot 30.
void applyChildRect(FORMCROSSTAB *t, FORMCELL *c, const RS2RECT &r);
// Calls a slot 30 (the object's own) for a child.
void tellChildRect(void *container, void *child, const RS2RECT &r);
// An undo copy of the object when the document keeps undo.
void undoCopy(void *object);
// Asks the document to bring its extent and display up to date for the object.
void setExtent(void *object, const RS2RECT *rect);
// The object's repaint (its slot 16, no rectangle).
void invalidate(void *object);
// The document's size of one device pixel in twips (0 without a document).
RS2POINT pixelTwips(const FORMMGR *d);
// A twip size in device units.
RS2POINT deviceSize(FORMMGR *d, int32_t twipsX, int32_t twipsY);
// A walk over the object's subtree (the object itself first): fn answers
// 0 go on into the children, -1 pass over them, -2 stop. Answers -2 when stopped.
int walk(void *object, int (*fn)(void *object, void *data), void *data);

} // namespace ct

// ---- the parts of the two classes (each file installs its own slots) ----------------------
void CTinstallCellClass();
void CTinstallCellBinding();
void CTinstallCellRun();
void CTinstallCrosstabClass();
void CTinstallCrosstabProps();
void CTinstallCrosstabDesign();
void CTinstallCrosstabDraw();
void CTinstallCrosstabCells();
void CTinstallCrosstabDrop();
// The Cell's binding routine (property 135); value is the address of a binding pointer.
uint16_t CTbindCell(FORMCELL *cell, const FIELDREF *const *value);
// A copy of a style-sheet prototype for the document (null when none can be made).
void *CTcloneFromPrototype(FORMMGR *document, void *prototype);
// Binds the Crosstab to a table by name (property 134; empty or null unbinds).
uint16_t CTsetTable(FORMCROSSTAB *crosstab, const char *name);
