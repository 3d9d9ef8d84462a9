// bitmap_parts.h - what the files of the Bitmap class share among
// themselves: the slot installers each file gives the class record, and
// the small steps every picture change takes.
#pragma once

#include "fmbitmap.h"

// Each file of the class fills its own slots of the class record.
void BMinstallExchangeSlots(OBJCLASS &c);
void BMinstallMenuSlots(OBJCLASS &c);
void BMinstallPropertySlots(OBJCLASS &c);
void BMinstallLayoutSlots(OBJCLASS &c);
void BMinstallDrawSlots(OBJCLASS &c);

// The document updates the object's area (Form_setExtent, no rectangle).
void BMupdateArea(FORMMGR *document, void *object);
// After the picture of b changed: has-content by the picture, the cloned
// mark cleared, scroll position at the picture's top-left, refit, and the
// document updates area (b itself when null).
void BMpictureChanged(FORMMGR *document, FORMBITMAP *b, void *area = nullptr);
// The document is in design mode.
bool BMinDesign(const FORMMGR *document);
// In data mode a value object may change only when its field may be
// edited: 0, or the refusal of the field's edit check.
uint16_t BMmayChange(FORMMGR *document, FORMOBJ *object);

// The frame's inner box of the object in document twips.
RS2RECT BMinnerBox(FORMBITMAP *b);
// The zoom the picture is drawn at: the zoom, or the fitted zoom.
int BMeffectiveZoom(const FORMBITMAP *b);
// The document prints (its report run's device is the printer).
bool BMprinting(FORMBITMAP *b);
