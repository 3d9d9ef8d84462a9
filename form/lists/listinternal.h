// listinternal.h - what the List's own files share: the owner Field, the
// slot helpers, the item store and the stored records (list_items.cpp),
// the geometry helpers (list_layout.cpp) and the drawing context
// (list_draw.cpp).
#pragma once

#include "fmclasses.h"
#include "fmobject.h"
#include "formfield.h"
#include "formlist.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

template <class F> F LSparentSlot(int slot) { return Rs2ParentSlot<F>(&ListClass, slot); }
template <class F> F LSownSlot(const void *o, int slot) { return Rs2Slot<F>(Rs2Head(o)->cls, slot); }

// The Field the List belongs to (its owner), null when it has none.
FORMFIELD *LSowner(const FORMLIST *l);
FORMMGR *LSdocument(const FORMLIST *l);
bool LSisOpen(const FORMLIST *l);

// ---- the item store (list_items.cpp) --------------------------------------------------
void LSclearCurrent(FORMLIST *l);
// The current value := a copy of the selected item (blank for none); a
// selected row above the count is cleared first.
void LSsetCurrentFromSelection(FORMLIST *l);
void LSfreeItems(FORMLIST *l);
// Takes over from's values (from is left empty).
uint16_t LStakeItems(FORMLIST *l, VALUELIST *from);
std::vector<uint8_t> LSwriteFormRecord(const FORMLIST *l);
std::vector<uint8_t> LSwriteItems(const FORMLIST *l);
uint16_t LSreadFormRecord(FORMLIST *l, const uint8_t *data, size_t size);
uint16_t LSreadItems(FORMLIST *l, const uint8_t *data, size_t size);

// ---- geometry (list_layout.cpp) ------------------------------------------------------
// The List's insets: its inner rectangle of an empty rectangle.
RS2RECT LSinsets(FORMLIST *l);
// The content area (the inner rectangle) in document coordinates.
RS2RECT LScontentArea(FORMLIST *l);
void LSfitExtent(FORMLIST *l, uint16_t count);
int LSgrowForText(FORMLIST *l, uintptr_t dc, const VALUEREC *value);
int LSupdateScrollBars(FORMLIST *l);
void LScopyExtent(FORMLIST *l);
void LSinstallLayoutSlots(OBJCLASS &c);

// The Field's font as every field draws it, for the document's device.
HFONT LScreateFont(FORMMGR *d);

// ---- drawing (list_draw.cpp) -----------------------------------------------------------
// The item's text as shown (at most 255 characters).
void LSitemText(const FORMLIST *l, uint16_t row, char out[256]);
void LSinstallDrawSlots(OBJCLASS &c);
// ---- selection and events (list_select.cpp, list_events.cpp) --------------------------
void LSinstallSelectSlots(OBJCLASS &c);
void LSrepaint(FORMLIST *l);
