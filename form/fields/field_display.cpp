// Display types of Fields: the change from one display type to another
// (FFsetDisplayType), the names of the types, and the lists of choices
// carried from one representation to the next.
//
// A labeled field (type 5) has two generated children, an EditRegion and a
// label (fflabel.h); changing to type 5 makes them, changing away destroys
// them and gives the edit region's scroll-bar layout bits back to the
// field. When the labeled form cannot be completed the field falls back to
// type 0 (unlabeled) and the error is returned (0x8101 when the label
// cannot be made); nothing half made stays behind. A field that belongs to
// no document yet only takes the type: its children are made when it is
// placed.
//
// The list and button types (1 to 4) keep their choices in their generated
// children: the items of a List child (field_lists.cpp), the on- and
// off-values of Button children (button_field.cpp builds and reads those).
#include "ffvalue.h"

#include "cvwform.h"
#include "fflabel.h"
#include "fmclasses.h"
#include "fmservices.h"

namespace {

// Layout bits of an edit region that go back to its field as scroll bars.
constexpr uint16_t kRegionHScroll = 0x0004, kRegionVScroll = 0x0008;
constexpr uint16_t kChildLayoutBits = 0x003C; // cleared before list and button children are built
constexpr uint16_t kEmbedState = 0x0040;      // state bit of a container fields embed with

bool listOrButtons(uint16_t t) { return t >= FDT_DROPDOWN && t <= FDT_CHECKBOX; }

void giveBackScrollBars(FORMFIELD *f, FORMOBJ *region) {
  uint16_t bits = region->head.classLayoutFlags;
  if (bits & kRegionHScroll) f->obj.head.classLayoutFlags |= LAY_HSCROLL;
  if (bits & kRegionVScroll) f->obj.head.classLayoutFlags |= LAY_VSCROLL;
}

// Destroys the generated children of the field (label, list, buttons).
void removeGenerated(FORMFIELD *f) {
  RS2OBJECT *c = f->obj.head.firstChild;
  while (c) {
    RS2OBJECT *next = c->next;
    if ((FMobj(c)->foFlags & BF_GENERATEDCHILD) && c->owner == &f->obj) Rs2DestroyObject(c);
    c = next;
  }
  f->child = nullptr;
}

void leaveLabeled(FORMFIELD *f, FORMOBJ *region) {
  if (f->child && (f->fieldFlags & FFF_TEXTLABEL)) Rs2DestroyObject(f->child);
  f->child = nullptr;
  f->fieldFlags &= static_cast<uint16_t>(~FFF_TEXTLABEL);
  giveBackScrollBars(f, region);
  Rs2DestroyObject(region);
}

// Makes the edit region and the label of a labeled field.
uint16_t enterLabeled(FORMFIELD *f) {
  removeGenerated(f);
  FORMOBJ *region = nullptr;
  if (uint16_t e = FFcreateEditRegion(FFdocument(f), &f->obj, &region)) return e;
  if (!region) return SRVERR_NOMEM;
  FORMOBJ *label = FFcreateLabel(&f->obj);
  if (!label) {
    giveBackScrollBars(f, region);
    Rs2DestroyObject(region);
    return SRVERR_NOMEM;
  }
  f->fieldFlags |= FFF_TEXTLABEL;
  f->child = label;
  label->head.owner = &f->obj;
  return 0;
}

// The nearest enclosing container a field embeds itself with.
void *embeddingContainer(FORMFIELD *f) {
  for (RS2OBJECT *c = f->obj.head.container; c && !(c->objFlags & OF_DOCUMENT); c = c->container)
    if (c->stateFlags & kEmbedState) return c;
  return nullptr;
}

void finish(FORMFIELD *f, uint16_t type) {
  f->obj.selFlags &= static_cast<uint16_t>(~SEL_TYPECHANGING);
  if ((type == FDT_PLAIN || type == FDT_LABELED) && f->obj.head.container)
    FMAUTOEMBEDSELF(&f->obj, 2, embeddingContainer(f));
}

} // namespace

extern "C" {

uint16_t FFsetDisplayType(FORMOBJ *o, uint16_t type, uint16_t) {
  if (!o || type > FDT_OLE) return FMERR_NOTHING;
  FORMFIELD *f = FFfield(o);
  uint16_t old = f->displayType;
  if (!FFdocument(f)) {
    // Not placed yet: its children are made when it is placed in a document.
    f->displayType = type;
    return 0;
  }
  VALUELIST collected, copy;
  Rs2InitValueList(&collected);
  Rs2InitValueList(&copy);
  if (listOrButtons(type)) {
    if (uint16_t e = FFcollectDisplayValues(o, &collected)) return e;
    if (uint16_t e = Rs2CopyValueList(&copy, &collected)) return Rs2FreeValueList(&collected), e;
  }
  FORMOBJ *region = FFfindEditRegion(o);
  f->displayType = type;
  FFREALDISPLAYTYPE(o);
  o->selFlags |= SEL_TYPECHANGING;
  if (region) {
    if (type == FDT_LABELED) return finish(f, type), 0;
    leaveLabeled(f, region);
  } else if (type == FDT_LABELED) {
    uint16_t e = enterLabeled(f);
    if (e) f->displayType = FDT_PLAIN;
    finish(f, f->displayType);
    return e;
  } else if (FFinTableRow(o)) {
    TFrenameColumnHeading(o);
  }
  if (listOrButtons(type)) {
    o->head.classLayoutFlags &= static_cast<uint16_t>(~kChildLayoutBits);
    FFsetDisplayValues(o, &collected, &copy, old);
  } else if (!region) {
    removeGenerated(f);
  }
  FFrelayout(o, 1);
  finish(f, type);
  return 0;
}

uint16_t FFcollectDisplayValues(FORMOBJ *o, VALUELIST *out) {
  if (!out) return FMERR_NOTHING;
  Rs2InitValueList(out);
  uint16_t t = FFfield(o)->displayType;
  if (t == FDT_DROPDOWN || t == FDT_LIST) return FFcollectListValues(o, out);
  if (t == FDT_RADIO || t == FDT_CHECKBOX) return FFcollectButtonValues(o, out);
  return 0;
}

void FFremoveGeneratedChildren(FORMOBJ *o) { removeGenerated(FFfield(o)); }

uint16_t FFsetDisplayValues(FORMOBJ *o, VALUELIST *old, VALUELIST *next, uint16_t previousType) {
  if (FFsetListDisplayValues(o, old, next, previousType)) return 0;
  FORMFIELD *f = FFfield(o);
  if (previousType != f->displayType) removeGenerated(f);
  if (f->displayType == FDT_RADIO) FFbuildRadioButtons(o, old, next, previousType);
  if (f->displayType == FDT_CHECKBOX) FFbuildCheckBox(o, next, previousType);
  Rs2FreeValueList(old);
  Rs2FreeValueList(next);
  return 0;
}

} // extern "C"
