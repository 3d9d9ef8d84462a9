// The label of a labeled Field: making its EditRegion and its label (a text
// object of the host's text class, id 7), captioning the label after the
// field's binding, placing the edit region beside it, and naming a field
// after its binding. The geometry that follows (fitting the field around
// its children) is field_relayout.cpp.
//
// Both children are copied from the field's prototype when it has them
// (the field's own prototype when that is a labeled field, else the
// document's Field prototype), otherwise made new. They are generated
// children: they work for the field (owner) and go with it.
//
// Texts are built in fixed buffers: a caption holds at most FFL_TEXTMAX
// characters and the display name at most 256 bytes; longer names are cut.
//
// Errors: FFcreateEditRegion answers 0x8101 (out 0) when no edit region
// can be made; FFmakeLabel and FFcreateLabel answer null when no label can
// be made, when the field's child is a List rather than a label, or when
// there is neither label nor edit region.
#include "fflabel.h"
#include "layout_util.h"

#include "cvwform.h"
#include "fieldservices.h"
#include "fmdesign.h"
#include "fmdesignsvc.h"
#include "fmlayout.h"
#include "fmneighbours.h"
#include "fmservices.h"
#include "formfield.h"

#include <srv.h>
#include <windows.h>

#include <algorithm>
#include <cstring>

namespace {

using namespace layoututil;

enum : uint16_t {
  kCloneMode = 7,           // FO_clone mode of copies from prototypes
  kDesignFlagsOff = 0x1008, // foFlags a new label loses
  kRunFlagOff = 0x0004,     // state bit a new label loses
  kDocDestroying = 0x0008,  // document behaviour (object) flag: being destroyed
  kLayoutHScroll = 0x0004,  // field layout flags handed to the edit region ...
  kLayoutVScroll = 0x0008,
  kLayoutHDrop = 0x0010, // ... and dropped from the field
  kLayoutVDrop = 0x0020,
  kLayoutShared = 0x0040,    // taken back from the edit region
  kLabelTextBit = 0x0001,    // text object's own word: its text is being set
  kLabelAdjustBit = 0x0002,  // ... property 90 (adjust to the text)
  kLabelProp131Bit = 0x0004, // ... property 131
};

FORMMGR *docOf(const void *o) { return FOdocumentOf(o); }

// The object prototypes of a field are copied from: the field's own
// prototype when it is a labeled field, else the document's Field prototype.
void *prototypeFor(FORMMGR *d, FORMOBJ *field) {
  void *proto = nullptr;
  if (auto get = slotOf<FO_GETPROTO>(field, FO_getPrototype)) proto = get(field);
  if (proto && FFisField(proto) && FFfield(proto)->displayType == FDT_LABELED) return proto;
  return FMGETPROTO(d, &FieldClass);
}

void *childOfClass(void *parent, uint16_t classId) {
  if (!parent) return nullptr;
  for (RS2OBJECT *c = Rs2Head(parent)->firstChild; c; c = c->next)
    if (c->cls && c->cls->id == classId) return c;
  return nullptr;
}

// A copy of the prototype's child made in document d; the child's clone
// link and document are cleared again afterwards.
void *copyChild(FORMMGR *d, void *child) {
  auto clone = slotOf<RS2_CLONE>(child, FO_clone);
  if (!clone) return nullptr;
  RS2OBJECT *h = Rs2Head(child);
  RS2OBJECT *doc = h->document;
  h->document = &d->head;
  void *copy = clone(child, kCloneMode, nullptr);
  h->document = doc;
  if (FOisFormObj(child)) FMobj(child)->cloneLink = nullptr;
  return copy;
}

RS2RECT innerRect(FORMOBJ *o) {
  RS2RECT r;
  Rs2GetObjectRect(o, &r);
  if (auto inner = slotOf<FO_GETINNERRECT>(o, FO_getInnerRect)) inner(o, &r);
  return r;
}

// The width available for a new edit region's text.
int32_t editTextWidth(FORMOBJ *field) {
  const RS2OBJECT *h = &field->head;
  if ((field->foFlags & FOF_FITCONTENTS) && !FFisTracked(field)) {
    int32_t right = h->container ? FFvisibleRight(h->container) : h->left + h->width;
    return (right - h->left) / 2;
  }
  RS2RECT in = innerRect(field);
  int32_t w = in.right - in.left;
  if (w <= FFL_WIDTH_SMALL) return w;
  if (w <= FFL_WIDTH_LARGE) return FFL_WIDTH_SMALL;
  return w - FFL_WIDTH_SMALL;
}

void handLayoutFlags(FORMOBJ *field, FORMOBJ *edit) {
  uint16_t &f = field->head.classLayoutFlags, &e = edit->head.classLayoutFlags;
  if (f & kLayoutHScroll) e |= kLayoutHScroll | kLayoutHDrop, f &= ~kLayoutHDrop;
  if (f & kLayoutVScroll) e |= kLayoutVScroll | kLayoutVDrop, f &= ~kLayoutVDrop;
  f = uint16_t((f & ~kLayoutShared) | (e & kLayoutShared));
}

void setTextProp(void *label, uint16_t bit, bool on) {
  RS2OBJECT *h = Rs2Head(label);
  h->rs2Word = on ? uint16_t(h->rs2Word | bit) : uint16_t(h->rs2Word & ~bit);
}

// The caption of a label by the field's binding; keep (for a calculated
// field's existing label) leaves the text as it is and answers false.
bool captionOf(FORMFIELD *f, bool newLabel, char *out) {
  out[0] = 0;
  char name[256] = "";
  switch (f->binding.kind) {
  case FR_FIELD:
  case FR_SPECIAL: FMfieldRefDisplayName(&f->binding, name, sizeof name, FFL_NAME_LABEL); break;
  case FR_FORMULA:
    if (!newLabel) return false;
    lstrcpyn(name, Rs2GetObjectName(f), sizeof name);
    break;
  default: FMloadString(FFL_STR_UNBOUND, out, FFL_TEXTMAX); return true;
  }
  size_t n = std::min<size_t>(std::strlen(name), FFL_TEXTMAX - 3);
  std::memcpy(out, name, n);
  std::memcpy(out + n, " : ", 4);
  return true;
}

// A text word-wrapped from the top left of the device rectangle, in the
// runtime's font of fields (10 points on the document's device).
void drawFreeText(FORMMGR *d, HDC dc, const char *text, size_t n, const int32_t dev[4]) {
  int32_t pt[2] = {0, 10 * 20}, px[2];
  Rs2FormToDevice(d, px, pt, 1);
  HFONT font =
      CreateFont(-std::max<int32_t>(1, px[1]), 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Liberation Sans");
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  RECT r{dev[0], dev[1], dev[2], dev[3]};
  int saved = SaveDC(dc);
  IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
  DrawText(dc, text, int(n), &r, DT_NOPREFIX | DT_WORDBREAK);
  RestoreDC(dc, saved);
  if (old) SelectObject(dc, old);
  if (font) DeleteObject(font);
}

// Draws a label (a text object that works for a Field) in its rectangle.
uint16_t labelDraw(void *self, const RS2RECT *rect) {
  RS2OBJECT *h = Rs2Head(self);
  FORMMGR *d = docOf(self);
  size_t n = 0;
  const char *text = Rs2GetObjectText(self, &n);
  if (!d || !rect || !n) return 0;
  uintptr_t dc = FMGETDC(d);
  if (!dc) return 0;
  int32_t corners[4] = {rect->left, rect->top, rect->right, rect->bottom}, dev[4];
  Rs2FormToDevice(d, dev, corners, 2);
  if (!h->owner || !FFisField(h->owner)) {
    // A text that works for no Field (a memo window's memo) shows all its lines.
    drawFreeText(d, reinterpret_cast<HDC>(dc), text, n, dev);
    FMRELEASEDC(d);
    return 0;
  }
  char line[FFL_TEXTMAX + 1];
  lstrcpyn(line, text, int(std::min<size_t>(n + 1, sizeof line)));
  JOVDRAWTEXT(FMobj(h->owner), dc, line, dev);
  FMRELEASEDC(d);
  return 0;
}

} // namespace

// ---- shared helpers -----------------------------------------------------------------------

RS2RECT FFframeOffsets(void *object) {
  if (!FOisFormObj(object)) return RS2RECT{0, 0, 0, 0};
  FORMOBJ *o = FMobj(object);
  uint16_t kept = o->foFlags;
  o->foFlags &= ~FOF_NOTHINGVISIBLE;
  RS2RECT r = FFframeInsets(object);
  o->foFlags = uint16_t((o->foFlags & ~FOF_NOTHINGVISIBLE) | (kept & FOF_NOTHINGVISIBLE));
  return r;
}

bool FFisTracked(const void *object) {
  FORMMGR *d = docOf(object);
  return d && (d->designState & (DS_MOVING | DS_RESIZING)) && d->activeObject == object;
}

int32_t FFvisibleRight(const void *container) {
  const RS2OBJECT *h = Rs2Head(container);
  if (h->objFlags & OF_DOCUMENT) {
    auto *d = static_cast<const FORMMGR *>(container);
    return d->scrollPos[0] + d->pageW;
  }
  return h->width;
}

void FFsetLabelText(void *label, const char *text) {
  setTextProp(label, kLabelTextBit, true);
  setTextProp(label, kLabelAdjustBit, true);
  setTextProp(label, kLabelProp131Bit, false);
  size_t n = std::min<size_t>(std::strlen(text), FFL_TEXTMAX);
  Rs2SetObjectText(label, text, n);
  // A text object that adjusts to its text is one line as wide as its
  // characters and one more.
  RS2OBJECT *h = Rs2Head(label);
  h->width = int32_t(n + 1) * FFlabelCharWidth(label);
  h->height = FFlabelLineHeight(label);
  setTextProp(label, kLabelTextBit, false);
}

void FFsetLabelWidth(void *label, int32_t width) {
  setTextProp(label, kLabelAdjustBit, false);
  Rs2Head(label)->width = width;
}

// The character cell of the text class is the system font's average
// character width and line height, as the field measure counts them.
static void charCell(void *label, int32_t cell[2]) {
  FIELDREF ten{};
  ten.kind = FR_FORMULA; // 10 characters and 2 of margin
  FMfieldDisplayWidth(cell, docOf(label), 0, 0, &ten);
  cell[0] /= 12;
}

int32_t FFlabelCharWidth(void *label) {
  int32_t cell[2];
  charCell(label, cell);
  return cell[0];
}

int32_t FFlabelLineHeight(void *label) {
  int32_t cell[2];
  charCell(label, cell);
  return cell[1];
}

// The host's text class keeps a text but does not draw it: a label draws
// its caption with the field's text routine.
void FFinstallLabelSlots() {
  if (OBJCLASS *text = Rs2TextClass(nullptr)) text->slots[FO_draw] = reinterpret_cast<RS2PROC>(labelDraw);
}

namespace {
struct LabelSlotsInit {
  LabelSlotsInit() { FFinstallLabelSlots(); }
} g_labelSlots;
} // namespace

// ---- the two children -------------------------------------------------------------------------

extern "C" uint16_t FFcreateEditRegion(FORMMGR *d, FORMOBJ *field, FORMOBJ **out) {
  *out = nullptr;
  void *proto = prototypeFor(d, field);
  void *from = childOfClass(proto, CID_EDITREGION);
  auto *e = static_cast<FORMOBJ *>(from ? copyChild(d, from) : FMCREATEOBJECTOFCLASS(d, &EditRegionClass));
  if (!e) return FMERR_NOMEM;
  FORMFIELD *f = FFfield(field);
  int32_t size[2];
  FMfieldDisplayWidth(size, d, f->font.id, 0, &f->binding);
  if (FMfitTextSize(editTextWidth(field), size) > 1) f->fieldFlags |= FFF_MEMO;
  if (!(field->foFlags & FOF_FITCONTENTS)) {
    RS2RECT in = innerRect(field);
    size[1] = std::min(size[1], in.bottom - in.top);
  }
  handLayoutFlags(field, e);
  uint16_t selected = e->selFlags & SEL_SELECTED;
  insertInto(field, e);
  e->selFlags = uint16_t((e->selFlags & ~SEL_SELECTED) | selected);
  RS2RECT off = FFframeOffsets(e);
  RS2RECT r{FFL_INSET, FFL_INSET, 0, 0};
  r.right = r.left + size[0] - (off.right - off.left);
  r.bottom = r.top + size[1] - (off.bottom - off.top);
  Rs2SetObjectRect(e, &r);
  e->foFlags = uint16_t((e->foFlags | FFL_FOF_GENERATED) & ~FOF_DEFAULT1000);
  e->ownerObj = field;
  e->head.layoutFlags = field->head.layoutFlags;
  *out = e;
  return 0;
}

extern "C" FORMOBJ *FFmakeLabel(FORMMGR *d, FORMOBJ *field) {
  void *proto = prototypeFor(d, field);
  void *from = childOfClass(proto, CID_TEXT);
  OBJCLASS *text = Rs2ClassById(CID_TEXT);
  void *label = from ? copyChild(d, from) : (text ? FMCREATEOBJECTOFCLASS(d, text) : nullptr);
  if (!label) return nullptr;
  RS2RECT in = innerRect(field);
  RS2RECT r;
  Rs2GetObjectRect(label, &r);
  int32_t w = r.right - r.left, h = r.bottom - r.top;
  r.left = std::max<int32_t>(FFL_INSET, in.left - field->head.left);
  r.top = std::max<int32_t>(FFL_INSET, in.top - field->head.top);
  r.right = r.left + w, r.bottom = r.top + h;
  Rs2SetObjectRect(label, &r);
  if (FOisFormObj(label)) {
    FORMOBJ *l = FMobj(label);
    l->foFlags = uint16_t((l->foFlags & ~kDesignFlagsOff) | FFL_FOF_GENERATED);
    l->ownerObj = field;
  }
  insertInto(field, label);
  FFfield(field)->child = label;
  Rs2Head(label)->owner = field;
  Rs2Head(label)->stateFlags &= ~kRunFlagOff;
  return FMobj(label);
}

// Places a label beside the edit region: the region moves right of the
// label and, in a field that keeps its size, ends at its inner right edge.
static void placeBeside(FORMFIELD *f, FORMOBJ *label, FORMOBJ *edit, bool newLabel) {
  FORMOBJ *field = &f->obj;
  RS2RECT off = FFframeOffsets(field);
  RS2OBJECT *lh = Rs2Head(label), *eh = &edit->head;
  bool keepsSize = !(field->foFlags & FOF_FITCONTENTS) || FFisTracked(field);
  if (keepsSize) lh->width = std::min(lh->width, field->head.width - lh->left + off.right);
  if (!newLabel && lh->top + lh->height <= eh->top) return; // a label above the region stays
  if (newLabel) eh->top = lh->top;
  if (lh->left + lh->width > eh->left) {
    int32_t cell = FFlabelCharWidth(label);
    eh->left = lh->left + lh->width + std::min(lh->left, cell);
  }
  if (keepsSize) eh->left = std::min(eh->left, field->head.width - eh->width + off.right);
  FFrelayout(field, 1);
}

extern "C" FORMOBJ *FFcreateLabel(FORMOBJ *field) {
  FORMFIELD *f = FFfield(field);
  FORMMGR *d = docOf(field);
  auto *label = static_cast<FORMOBJ *>(f->child);
  if (!d || (d->objectFlags & kDocDestroying)) return label;
  FORMOBJ *edit = FFfindEditRegion(field);
  bool made = false;
  if (label) {
    if (!Rs2Head(label)->cls || Rs2Head(label)->cls->id != CID_TEXT) return nullptr;
    if (d->activeObject == label && FMACTIVATE(d, nullptr, 0, nullptr) == FMACT_OLDGONE) {
      f->child = nullptr;
      label = nullptr;
    }
  }
  if (!label) {
    if (!edit) return nullptr;
    label = FFmakeLabel(d, field);
    if (!label) return nullptr;
    made = true;
  }
  char caption[FFL_TEXTMAX + 1];
  if (captionOf(f, made, caption)) FFsetLabelText(label, caption);
  if (edit) placeBeside(f, label, edit, made);
  FOfitToChildren(field);
  return label;
}

extern "C" uint16_t FFnameFromBinding(FORMOBJ *field) {
  FORMFIELD *f = FFfield(field);
  if (f->binding.kind != FR_FIELD && f->binding.kind != FR_SPECIAL) return 0;
  char name[256] = "";
  int n = FMfieldRefDisplayName(&f->binding, name, sizeof name, FFL_NAME_FIELD);
  name[std::clamp(n, 0, int(sizeof name) - 1)] = 0;
  Rs2SetObjectName(field, name);
  return 1;
}
