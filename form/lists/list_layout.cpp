// The List's geometry: measuring its items in the Field's font, the
// content extent, placing it inside (list form) or beside and below
// (drop-down form) its Field, scroll bars, the inner and drag rectangles,
// and its own scrolling of the content (the scroll origin, kept between 0
// and the content extent less the visible area).
//
// All sizes are twips. Metrics come from the Field's font as every field
// draws it (10 points of the runtime's sans face, converted to the
// document's device), so a List lines up with the text of its Field.
#include "listinternal.h"

#include "cvwform.h"
#include "fmservices.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

namespace {

template <class F> RS2PROC P(F f) { return reinterpret_cast<RS2PROC>(f); }

constexpr int kFontPoints = 10;
constexpr const char *kFontFace = "Liberation Sans";
enum : uint16_t { DRAG_LEFT = 0x1, DRAG_RIGHT = 0x2, DRAG_TOP = 0x4, DRAG_BOTTOM = 0x8 };

// A context of the document for measuring, given back by its destructor.
struct MeasureDc {
  FORMMGR *d;
  uintptr_t dc;
  bool taken = false;
  MeasureDc(FORMMGR *doc, uintptr_t given) : d(doc), dc(given) {
    if (!dc && d) dc = d->dc;
    if (!dc && d) {
      dc = FMGETDC(d);
      taken = dc != 0;
    }
  }
  ~MeasureDc() {
    if (taken) FMRELEASEDC(d);
  }
};

int32_t toTwips(FORMMGR *d, int32_t device, bool vertical) {
  int32_t in[2] = {vertical ? 0 : device, vertical ? device : 0}, out[2];
  Rs2DeviceToForm(d, out, in, 1);
  return vertical ? out[1] : out[0];
}

} // namespace

HFONT LScreateFont(FORMMGR *d) {
  int32_t pt[2] = {0, kFontPoints * 20}, px[2];
  Rs2FormToDevice(d, px, pt, 1);
  return CreateFont(-std::max<int32_t>(1, px[1]), 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, kFontFace);
}

RS2RECT LSinsets(FORMLIST *l) {
  RS2RECT r{0, 0, 0, 0};
  if (auto inner = LSownSlot<FO_GETINNERRECT>(l, FO_getInnerRect)) inner(l, &r);
  return r; // left and top insets; right and bottom as negatives
}

RS2RECT LScontentArea(FORMLIST *l) {
  RS2RECT r;
  Rs2GetObjectFormRect(l, &r);
  if (auto inner = LSownSlot<FO_GETINNERRECT>(l, FO_getInnerRect)) inner(l, &r);
  return r;
}

void LSfitExtent(FORMLIST *l, uint16_t count) {
  l->contentHeight = std::max<int32_t>(int32_t(count) * l->lineHeight, l->lineHeight);
  int32_t least = (l->form == LSF_DROPDOWNFORM || l->items.count) ? l->charWidth : int32_t{LS_EMPTY_WIDTH};
  l->contentWidth = std::max(l->contentWidth, least);
}

void LScopyExtent(FORMLIST *l) {
  l->obj.head.extentW = l->contentWidth;
  l->obj.head.extentH = l->contentHeight;
}

int LSgrowForText(FORMLIST *l, uintptr_t given, const VALUEREC *value) {
  FORMMGR *d = LSdocument(l);
  if (!d || !value) return 0;
  MeasureDc m(d, given);
  if (!m.dc) return 0;
  HDC dc = reinterpret_cast<HDC>(m.dc);
  char text[256];
  Rs2ValueToText(value, 0, text, sizeof text);
  HFONT font = LScreateFont(d);
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  SIZE s{0, 0};
  GetTextExtentPoint(dc, text, int(strlen(text)), &s);
  if (old) SelectObject(dc, old);
  if (font) DeleteObject(font);
  int32_t w = toTwips(d, s.cx, false);
  int grown = 0;
  if (w > l->contentWidth - 2 * l->charWidth) {
    l->contentWidth = w + 2 * l->charWidth;
    grown = 1;
  }
  LSfitExtent(l, l->items.count);
  return grown;
}

int LSupdateScrollBars(FORMLIST *l) {
  RS2RECT inner = LScontentArea(l);
  uint16_t before = l->obj.head.classLayoutFlags;
  uint16_t &flags = l->obj.head.classLayoutFlags;
  if (inner.right - inner.left < l->contentWidth && !LSisOpen(l))
    flags |= LSL_HBAR;
  else
    flags &= uint16_t(~LSL_HBAR);
  if (inner.bottom - inner.top < l->contentHeight)
    flags |= LSL_VBAR;
  else
    flags &= uint16_t(~LSL_VBAR);
  return (before ^ flags) & LSL_HBAR;
}

int32_t LSroundToMultiple(int32_t v, int32_t u) { return u ? ((v + u / 2) / u) * u : v; }

uint16_t LSvisibleRows(FORMOBJ *list) {
  FORMLIST *l = LSlist(list);
  if (l->lineHeight <= 0) return 0;
  RS2RECT a = LScontentArea(l);
  return uint16_t(std::clamp<int32_t>((a.bottom - a.top) / l->lineHeight, 0, 0xFFFF));
}

namespace {

void sizeChangedFrom(FORMLIST *l, const RS2RECT &old) {
  if (auto changed = LSownSlot<FO_SIZECHANGED>(l, FO_sizeChanged)) changed(l, const_cast<RS2RECT *>(&old));
}

// The Field's content rectangle: its inner rectangle with behaviour flag
// 0x0001 cleared, in the Field's own coordinates.
RS2RECT fieldContent(FORMFIELD *f) {
  RS2RECT r{0, 0, f->obj.head.width, f->obj.head.height};
  uint16_t kept = f->obj.foFlags;
  f->obj.foFlags &= uint16_t(~FOF_OUTLINE);
  if (auto inner = LSownSlot<FO_GETINNERRECT>(f, FO_getInnerRect)) inner(f, &r);
  f->obj.foFlags = kept;
  return r;
}

} // namespace

extern "C" {

int LSmeasureItems(FORMOBJ *list, uintptr_t given) {
  FORMLIST *l = LSlist(list);
  FORMMGR *d = LSdocument(l);
  if (!d || !LSowner(l)) return 0;
  MeasureDc m(d, given);
  if (!m.dc) return 0;
  HDC dc = reinterpret_cast<HDC>(m.dc);
  HFONT font = LScreateFont(d);
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  l->charWidth = std::max<int32_t>(1, toTwips(d, tm.tmAveCharWidth, false));
  l->lineHeight = std::max<int32_t>(1, toTwips(d, tm.tmHeight, true));
  int32_t widest = 0;
  char text[256];
  for (uint16_t row = 1; row <= l->items.count; ++row) {
    LSitemText(l, row, text);
    SIZE s{0, 0};
    GetTextExtentPoint(dc, text, int(strlen(text)), &s);
    widest = std::max<int32_t>(widest, s.cx);
  }
  if (old) SelectObject(dc, old);
  if (font) DeleteObject(font);
  l->contentWidth = toTwips(d, widest, false) + 2 * l->charWidth;
  LSfitExtent(l, l->items.count);
  return 1;
}

void LSplaceInField(FORMOBJ *list, FORMOBJ *field) {
  FORMLIST *l = LSlist(list);
  if (!field || !FFisField(field)) return;
  FORMFIELD *f = FFfield(field);
  if (!l->contentWidth) LSmeasureItems(list, 0);
  RS2RECT old;
  Rs2GetObjectRect(l, &old);
  RS2RECT in = LSinsets(l);
  RS2OBJECT &h = l->obj.head;
  if (l->form == LSF_DROPDOWNFORM && (l->state & LSS_OPEN)) {
    RS2RECT content = fieldContent(f);
    h.left = LS_DROP_INDENT;
    h.top = f->obj.head.height;
    h.width = std::max<int32_t>(0, content.right - content.left - LS_DROP_INDENT);
    h.height = LS_DROPLINES * l->lineHeight + in.top - in.bottom;
  } else if (l->form == LSF_DROPDOWNFORM) {
    h.left = f->obj.head.width - in.right - LS_ARROW_WIDTH;
    h.top = in.top;
    h.width = LS_ARROW_WIDTH;
    h.height = f->obj.head.height - in.top + in.bottom;
  } else if (f->obj.foFlags & FOF_FITCONTENTS) {
    h.left = in.left;
    h.top = in.top;
    h.width = l->contentWidth + in.left - in.right;
    h.height = l->contentHeight + in.top - in.bottom;
  } else {
    if (!h.width) h.width = l->contentWidth;
    if (!h.height) h.height = l->contentHeight;
  }
  LScopyExtent(l);
  sizeChangedFrom(l, old);
}

void LSrelayout(FORMOBJ *list) {
  FORMLIST *l = LSlist(list);
  LSmeasureItems(list, 0);
  LScopyExtent(l);
  FORMFIELD *f = LSowner(l);
  if (l->form == LSF_DROPDOWNFORM) {
    if (f) LSplaceInField(list, &f->obj);
    return;
  }
  RS2RECT in = LSinsets(l);
  int32_t area = l->obj.head.height - in.top + in.bottom;
  l->obj.head.height = LSroundToMultiple(area, l->lineHeight) + in.top - in.bottom;
}

} // extern "C"

namespace {

void List_getInnerRect(void *self, RS2RECT *rect) {
  if (!rect) return;
  if (auto parent = LSparentSlot<FO_GETINNERRECT>(FO_getInnerRect)) parent(self, rect);
  FORMLIST *l = LSlist(self);
  FORMMGR *d = LSdocument(l);
  if (!LSisOpen(l) || !d) return;
  // One device pixel in twips: the document's, else its device mapping's.
  int32_t px[2] = {d->pixelW, d->pixelH};
  if (px[0] <= 0 || px[1] <= 0) {
    int32_t one[2] = {1, 1};
    Rs2DeviceToForm(d, px, one, 1);
  }
  Rs2InflateRect(rect, -std::max(px[0], 1), -std::max(px[1], 1));
}

void List_sizeChanged(void *self, void *arg) {
  if (auto parent = LSparentSlot<FO_SIZECHANGED>(FO_sizeChanged)) parent(self, arg);
  LSupdateScrollBars(LSlist(self));
}

// One axis of a drag: the moving edge of [lo, hi] is put where a content
// size of whole units puts it; answers the new delta of that edge.
void roundEdge(int32_t &lo, int32_t &hi, int32_t inLo, int32_t inHi, int32_t unit, bool movesLo) {
  int32_t content = hi - lo - inLo - inHi;
  int32_t rounded = LSroundToMultiple(content, unit);
  if (rounded == content) return;
  if (movesLo)
    lo = hi - inHi - rounded - inLo;
  else
    hi = lo + inLo + rounded + inHi;
}

uint16_t List_dragRect(void *self, uint16_t zone, RS2POINT *delta, RS2RECT *rect) {
  auto parent = LSparentSlot<FO_DRAGRECT>(FO_dragRect);
  uint16_t bits = parent ? parent(self, zone, delta, rect) : uint16_t(zone);
  if (!bits || !rect) return bits;
  FORMLIST *l = LSlist(self);
  if (!l->contentWidth) LSmeasureItems(&l->obj, 0);
  RS2RECT in = LSinsets(l), now;
  Rs2GetObjectRect(l, &now);
  bool left = bits & DRAG_LEFT, right = bits & DRAG_RIGHT;
  if (left != right && l->charWidth > 0) {
    roundEdge(rect->left, rect->right, in.left, -in.right, l->charWidth, left);
    int32_t d = left ? rect->left - now.left : rect->right - now.right;
    if (delta) delta->x = d;
    if (!d) bits &= uint16_t(~(left ? DRAG_LEFT : DRAG_RIGHT));
  }
  bool top = bits & DRAG_TOP, bottom = bits & DRAG_BOTTOM;
  if (top != bottom && l->lineHeight > 0) {
    roundEdge(rect->top, rect->bottom, in.top, -in.bottom, l->lineHeight, top);
    int32_t d = top ? rect->top - now.top : rect->bottom - now.bottom;
    if (delta) delta->y = d;
    if (!d) bits &= uint16_t(~(top ? DRAG_TOP : DRAG_BOTTOM));
  }
  return bits;
}

} // namespace

void LSinstallLayoutSlots(OBJCLASS &c) {
  c.slots[FO_getInnerRect] = P(List_getInnerRect);
  c.slots[FO_sizeChanged] = P(List_sizeChanged);
  c.slots[FO_dragRect] = P(List_dragRect);
}
