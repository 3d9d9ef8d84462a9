// Re-layout of a Field: fitting a field that follows its contents (the fit
// bit, foFlags FOF_FITCONTENTS) around what it shows after its text, font,
// binding, display type or one of its children changed.
//
// By display type: a plain field is sized to its value text (wrapped to
// the room its container leaves, at most six lines); list and button
// fields are fitted around their children (a radio-button field is
// FFL_RADIO_EXTRA taller than its lowest button); a labeled field first
// sizes its edit region to the value text, then takes its children's
// extent with a margin of at most FFL_MARGIN_MAX below and to the right.
// A labeled field whose edit region has gone becomes a plain field.
//
// The field takes the needed rectangle whether that is larger or smaller
// than its own (it follows its contents).
//
// Nothing is laid out while the user drags or sizes the field itself, for
// a prototype, for a field directly inside a document or for one without
// the fit bit. Inside a table-frame row a field never becomes narrower.
// The container places the field (its place-child and set-child-rect
// slots) so that it can refuse or adjust the new rectangle.
//
// No errors: a field that cannot be fitted keeps its rectangle.
#include "fflabel.h"
#include "layout_util.h"

#include "fieldservices.h"
#include "fmdesignsvc.h"
#include "fmlayout.h"
#include "fmneighbours.h"
#include "fmservices.h"
#include "formfield.h"

#include <algorithm>
#include <cstring>

namespace {

using namespace layoututil;

enum : uint16_t {
  kPrototypeState = 0x0020,    // state word: the object is a prototype
  kDocBehaviourPlace = 0x0030, // document behaviour (class layout) flags while a field is placed
  kDocBehaviourLabeled = 0x0020,
  kDeadState = 0x0008, // state word: marked for deletion
  kEmbedMode = 2,      // FMAUTOEMBEDSELF: find and move
};

void undoHook(FORMMGR *d, FORMOBJ *field) {
  if (d && d->undoList) FMCLONETOUNDOSTACK(d, field);
}

void repaint(FORMOBJ *field) {
  if (auto inv = slotOf<RS2_INVALIDATE>(field, FO_invalidate)) inv(field, nullptr);
}

// Lets the container place the field at rect and give it that rectangle.
void placeAt(FORMMGR *d, FORMOBJ *field, RS2RECT rect, uint16_t behaviour) {
  RS2OBJECT *p = field->head.container;
  RS2OBJECT *h = &field->head;
  RS2POINT delta{(rect.right - rect.left) - h->width, (rect.bottom - rect.top) - h->height};
  uint16_t kept = d ? d->head.classLayoutFlags : 0;
  if (d) d->head.classLayoutFlags |= behaviour;
  repaint(field);
  if (auto place = slotOf<RS2_PLACECHILD>(p, FO_placeChild)) place(p, field, &delta, &rect, 1);
  if (auto set = slotOf<RS2_SETCHILDRECT>(p, FO_setChildRect))
    set(p, field, &rect);
  else
    Rs2SetObjectRect(field, &rect);
  repaint(field);
  if (d) d->head.classLayoutFlags = kept;
}

// The fitted text size of the field's value for an available width.
void fitValue(FORMFIELD *f, int32_t available, int32_t size[2]) {
  if (FMfitTextSize(std::max<int32_t>(available, 1), size) > 1) f->fieldFlags |= FFF_MEMO;
}

bool inTableRow(const RS2OBJECT *p) {
  if (!p || !p->cls || p->cls->id != CID_RECORD) return false;
  const RS2OBJECT *region = p->container;
  return region && region->cls && region->cls->id == CID_TABLEFRAME;
}

// The needed size of a labeled field; false when it has become plain.
bool labeledSize(FORMFIELD *f, FORMMGR *d, uint16_t full, const RS2RECT &off, int32_t &w, int32_t &h) {
  FORMOBJ *field = &f->obj;
  RS2OBJECT *p = field->head.container;
  if (full) {
    FORMOBJ *e = FFfindEditRegion(field);
    if (!e) {
      f->displayType = FDT_PLAIN;
      return false;
    }
    int32_t size[2];
    FMfieldDisplayWidth(size, d, f->font.id, 0, &f->binding);
    RS2RECT eo = FFframeOffsets(e);
    size[0] -= eo.right - eo.left;
    size[1] -= eo.bottom - eo.top;
    if (f->binding.kind != FR_UNBOUND) {
      int32_t half = (FFvisibleRight(p) - field->head.left) / 2;
      fitValue(f, std::max(e->head.width, half), size);
      e->head.width = size[0];
      e->head.height = size[1];
    } else if (e->head.height < size[1]) {
      e->head.height = size[1];
    }
  }
  int32_t ext[2] = {0, 0};
  FFchildExtent(field, ext);
  const RS2OBJECT *l = f->child ? Rs2Head(f->child) : nullptr;
  int32_t lLeft = l ? l->left : off.left, lTop = l ? l->top : off.top;
  w = ext[0] + std::min(lLeft - off.left, int32_t(FFL_MARGIN_MAX)) - off.left - off.right;
  h = ext[1] + std::min(lTop - off.top, int32_t(FFL_MARGIN_MAX)) - off.top - off.bottom;
  return true;
}

void plainSize(FORMFIELD *f, FORMMGR *d, uint16_t full, const RS2RECT &off, int32_t &w, int32_t &h,
               bool &skip) {
  FORMOBJ *field = &f->obj;
  RS2OBJECT *p = field->head.container;
  int32_t size[2];
  FMfieldDisplayWidth(size, d, f->font.id, 0, &f->binding);
  if (f->binding.kind == FR_UNBOUND || !full) {
    if (size[1] + off.bottom - off.top <= field->head.height) {
      skip = true;
      return;
    }
    w = field->head.width + 2 * (off.left - off.right);
    h = size[1] + off.top - off.bottom;
    return;
  }
  int32_t right = FFvisibleRight(p), available;
  if ((p->cls && p->cls->id == CID_CELL) || field->head.left + field->head.width >= right)
    available = (d ? d->pageW : right) / 2;
  else
    available = std::max(field->head.width, (right - field->head.left) / 2);
  fitValue(f, available, size);
  w = size[0] + off.left - off.right;
  h = size[1] + off.top - off.bottom;
}

} // namespace

extern "C" void FFchildExtent(FORMOBJ *field, int32_t size[2]) {
  for (RS2OBJECT *c = field->head.firstChild; c; c = c->next) {
    if (c->stateFlags & kDeadState) continue;
    size[0] = std::max(size[0], c->left + c->width);
    size[1] = std::max(size[1], c->top + c->height);
  }
}

extern "C" void FFrelayout(FORMOBJ *field, uint16_t full) {
  if (!FFisField(field)) return;
  FORMFIELD *f = FFfield(field);
  RS2OBJECT *p = field->head.container;
  if (!(field->foFlags & FOF_FITCONTENTS) || (field->head.stateFlags & kPrototypeState) || !p ||
      (p->objFlags & OF_DOCUMENT) || FFisTracked(field))
    return;
  FORMMGR *d = FOdocumentOf(field);
  undoHook(d, field);
  RS2RECT off = FFframeOffsets(field);
  int32_t w = 0, h = 0;
  bool skip = false;
  switch (f->displayType) {
  case FDT_DROPDOWN:
  case FDT_LIST:
  case FDT_RADIO:
  case FDT_CHECKBOX: {
    int32_t ext[2] = {0, 0};
    FFchildExtent(field, ext);
    if (f->displayType == FDT_RADIO) ext[1] += FFL_RADIO_EXTRA;
    w = ext[0] - off.right, h = ext[1] - off.bottom;
    break;
  }
  case FDT_LABELED:
    if (labeledSize(f, d, full, off, w, h)) break;
    [[fallthrough]];
  default: plainSize(f, d, full, off, w, h, skip); break;
  }
  if (skip) return;
  RS2RECT now;
  Rs2GetObjectRect(field, &now);
  RS2RECT need{now.left, now.top, now.left + w, now.top + h};
  if (inTableRow(p)) need.right = std::max(need.right, now.right);
  // The field follows its contents both ways: only a rectangle that is
  // already the needed one is left alone.
  if (std::memcmp(&need, &now, sizeof need) == 0) return;
  placeAt(d, field, need, kDocBehaviourPlace);
  if (!(field->selFlags & SEL_TYPECHANGING)) FMAUTOEMBEDSELF(field, kEmbedMode, p);
}

extern "C" void FFrelayoutLabeled(FORMOBJ *field, FORMOBJ *edit, FORMOBJ *label) {
  const RS2OBJECT *e = &edit->head, *l = Rs2Head(label);
  int32_t bottom = std::max(e->top + e->height, l->top + l->height);
  int32_t right = std::max(e->left + e->width, l->left + l->width);
  FORMMGR *d = FOdocumentOf(field);
  undoHook(d, field);
  RS2RECT off = FFframeOffsets(field);
  int32_t below = -off.bottom, beside = -off.right;
  bottom += std::min(std::max(l->top, below), std::max(below, int32_t(FFL_MARGIN_MAX)));
  right += std::min(std::max(l->left, beside), std::max(beside, int32_t(FFL_MARGIN_MAX)));
  if (right == field->head.width && bottom == field->head.height) return;
  RS2RECT need{field->head.left, field->head.top, field->head.left + right, field->head.top + bottom};
  placeAt(d, field, need, kDocBehaviourLabeled);
}
