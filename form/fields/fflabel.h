// fflabel.h - the label and the re-layout of a Field. A labeled Field
// (display type 5) shows two generated children: a label (a text object of
// the host's text class, id 7) with the field's caption, and an EditRegion
// beside it that shows the value. These entries make the two children,
// caption the label, place the edit region and fit the field around its
// contents ("re-layout") when its text, font, binding, display type or a
// child changes. Plain fields grow to show their text; list and button
// fields are fitted around their children.
//
// Geometry is design geometry in twips, 32-bit signed. The frame offsets
// (l, t, r, b) of an object are what its inner-rectangle slot makes of an
// all-zero rectangle (l and t positive, r and b negative for a frame that
// takes room), always measured with the nothing-visible bit cleared.
//
// Texts: the label caption is at most FFL_TEXTMAX characters, built in a
// fixed buffer; an unbound field's label says "LABEL" (string 304).
//
// Errors: FFcreateEditRegion answers 0x8101 when no edit region can be
// made; FFcreateLabel and FFmakeLabel answer null when no label can be
// made or the field's child is not a label.
#pragma once

#include "formobj.h"

#include <cstdint>

enum : uint16_t {
  FFL_TEXTMAX = 255,          // characters of a label caption
  FFL_STR_UNBOUND = 304,      // "LABEL"
  FFL_NAME_LABEL = 0x00CC,    // display-name flags of a label caption
  FFL_NAME_FIELD = 0x0088,    // display-name flags of a field's name
  FFL_INSET = 15,             // where a new label or edit region starts inside the field
  FFL_MARGIN_MAX = 144,       // margin kept right of and below the children
  FFL_RADIO_EXTRA = 100,      // a radio-button field is this much taller than its buttons
  FFL_WIDTH_SMALL = 720,      // available text width of a new edit region ...
  FFL_WIDTH_LARGE = 1440,     // ... by the field's inner width
  FFL_FOF_GENERATED = 0x2000, // foFlags: a generated child (label, edit region) of its owner
  FFL_TEXT_ADJUST = 90,       // text-object property: the object adjusts its width to its text
  FFL_TEXT_PROP131 = 131,     // text-object property set to 0 with a new caption
  FFL_TEXT_CHARCELL = 252,    // text-object property: character cell width (first value)
};

extern "C" {
// Makes the EditRegion of a labeled field; out gets it (0 on failure).
// 0, or 0x8101 when no edit region could be made.
uint16_t FFcreateEditRegion(FORMMGR *document, FORMOBJ *field, FORMOBJ **out);
// A new label inside the field (not yet captioned), or null.
FORMOBJ *FFmakeLabel(FORMMGR *document, FORMOBJ *field);
// Makes or updates the label of a labeled field: caption, placement
// beside the edit region, re-layout. The label, or null.
FORMOBJ *FFcreateLabel(FORMOBJ *field);
// Fits the field around its contents; full (1) re-measures the value text.
void FFrelayout(FORMOBJ *field, uint16_t full);
// Fits a labeled field after its label or edit region changed.
void FFrelayoutLabeled(FORMOBJ *field, FORMOBJ *editRegion, FORMOBJ *label);
// size (width, height) grows to the right and bottom edges of the
// field's children that are not marked for deletion.
void FFchildExtent(FORMOBJ *field, int32_t size[2]);
// Names a field bound to a table field or special field after its
// binding: 1 when named, else 0.
uint16_t FFnameFromBinding(FORMOBJ *field);
}

// Helpers the label and re-layout code share.
// The frame offsets (l, t, r, b), measured with the nothing-visible bit clear.
RS2RECT FFframeOffsets(void *object);
// Nonzero while the user drags or sizes this very object.
bool FFisTracked(const void *object);
// The container's visible right edge: its horizontal scroll offset plus its width.
int32_t FFvisibleRight(const void *container);
// Gives a label text object its caption (at most FFL_TEXTMAX characters).
void FFsetLabelText(void *label, const char *text);
// The character cell width of a label (its property 252) and its line height, twips.
int32_t FFlabelCharWidth(void *label);
int32_t FFlabelLineHeight(void *label);
// Sets a label's width and stops it adjusting to its text (property 90 = 0).
void FFsetLabelWidth(void *label, int32_t width);
// Installs the drawing of label texts into the host's text class (at load time).
void FFinstallLabelSlots();
