// The Ellipse keeps its children inside its curve: it refuses to take in
// an object a corner of which lies outside (FMERR_EMBEDTOOBIG), corrects a
// child's move along one axis so that the leading corners stay inside
// (a move along both axes that would leave it is taken back whole), and
// keeps its children at their place on the page when its own left or top
// edge is dragged.
//
// Units of the tests (the zoom rule): at a zoom of 100 % or less, device
// pixels of the document; above it, twips divided by 16. Every test works
// on 32-bit values with wide products: large rectangles and zooms do not
// overflow, an empty ellipse holds nothing, and no square root is taken of
// a negative value.
#include "shapes.h"

#include "cvwform.h"
#include "fmclasses.h"
#include "fmdesignsvc.h"
#include "fmservices.h"

#include <algorithm>

namespace {

template <class F> F parentSlot(int slot) { return Rs2ParentSlot<F>(&EllipseClass, slot); }
template <class F> RS2PROC P(F f) { return reinterpret_cast<RS2PROC>(f); }

enum : uint16_t {
  PC_EMBED = 0x0002,     // the child is put at the rectangle / must re-embed
  PC_CORRECTED = 0x0004, // the move was corrected
  PC_XMOVE = 0x0008,
  PC_YMOVE = 0x0010,
};

bool byDevice(const FORMMGR *d) { return !d || d->zoomScale <= 1024; }

} // namespace

int32_t SHPtestUnits(FORMMGR *d, int32_t twips, bool vertical) {
  if (!d) return twips;
  if (!byDevice(d)) return twips / 16;
  int32_t in[2] = {twips, twips}, out[2];
  Rs2FormToDevice(d, out, in, 1);
  return vertical ? out[1] : out[0];
}

int32_t SHPtwipsOfUnits(FORMMGR *d, int32_t units, bool vertical) {
  if (!d) return units;
  if (!byDevice(d))
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t(units) * 16, INT32_MIN, INT32_MAX));
  int32_t in[2] = {units, units}, out[2];
  Rs2DeviceToForm(d, out, in, 1);
  return vertical ? out[1] : out[0];
}

bool SHPinEllipseAtZoom(FORMMGR *d, const RS2RECT &r, RS2POINT p) {
  RS2RECT u{SHPtestUnits(d, r.left, false), SHPtestUnits(d, r.top, true), SHPtestUnits(d, r.right, false),
            SHPtestUnits(d, r.bottom, true)};
  return SHPinEllipse(u, SHPtestUnits(d, p.x, false), SHPtestUnits(d, p.y, true));
}

namespace {

// The ellipse a child must stay in, in the Ellipse's own coordinates
// (frame thickness taken off every side), centre and semi-axes in test units.
struct Bounds {
  int64_t cx, cy, a, b;
};
Bounds boundsOf(FORMMGR *d, const FORMBOX *e) {
  int64_t t = std::max<int16_t>(e->frame.thickness, 0);
  int64_t w = e->obj.head.width, h = e->obj.head.height;
  int32_t a = SHPtestUnits(d, int32_t(std::clamp<int64_t>((w - 2 * t) / 2, 0, INT32_MAX)), false);
  int32_t b = SHPtestUnits(d, int32_t(std::clamp<int64_t>((h - 2 * t) / 2, 0, INT32_MAX)), true);
  return {SHPtestUnits(d, int32_t(w / 2), false), SHPtestUnits(d, int32_t(h / 2), true), a, b};
}

uint16_t Ellipse_canEmbed(void *container, void *child, uint16_t check) {
  if (auto parent = parentSlot<FO_CANEMBED>(FO_canEmbed))
    if (uint16_t e = parent(container, child, check)) return e;
  if (!check) return 0;
  FORMBOX *e = static_cast<FORMBOX *>(container);
  FORMMGR *d = FOdocumentOf(container);
  RS2RECT er, cr;
  Rs2GetObjectFormRect(container, &er);
  Rs2GetObjectFormRect(child, &cr);
  int32_t t = std::max<int16_t>(e->frame.thickness, 0);
  RS2RECT inner{er.left + t, er.top + t, er.right - t, er.bottom - t};
  const RS2POINT corners[4] = {
      {cr.left, cr.top}, {cr.left, cr.bottom}, {cr.right, cr.bottom}, {cr.right, cr.top}};
  for (const RS2POINT &c : corners)
    if (!SHPinEllipseAtZoom(d, inner, c)) return FMERR_EMBEDTOOBIG;
  return 0;
}

// Corrects one axis of the move: the leading edge's two corners, one after
// the other, are pulled back onto the curve. along: the moving axis (x or y).
void correctAxis(FORMMGR *d, const Bounds &B, RS2RECT &u, RS2RECT *rect, int32_t *delta, bool alongX,
                 bool upsideDown) {
  bool forward = *delta > 0;
  int32_t &lead = alongX ? (forward ? u.right : u.left) : (forward ? u.bottom : u.top);
  int32_t &leadTw = alongX ? (forward ? rect->right : rect->left) : (forward ? rect->bottom : rect->top);
  int32_t &otherTw = alongX ? (forward ? rect->left : rect->right) : (forward ? rect->top : rect->bottom);
  const int32_t across[2] = {alongX ? u.top : u.left, alongX ? u.bottom : u.right};
  for (int32_t side : across) {
    int64_t x = alongX ? lead : side, y = alongX ? side : lead;
    if (SHPwithinAxes(x, y, B.a, B.b)) continue;
    int64_t allowed = alongX ? SHPellipseY(y, B.b, B.a) : SHPellipseY(x, B.a, B.b);
    if (!forward) allowed = -allowed;
    int32_t excess = int32_t(lead - allowed);
    int32_t back = SHPtwipsOfUnits(d, excess, !alongX);
    *delta -= back;
    if (upsideDown) {
      otherTw -= back;
    } else {
      leadTw -= back;
      if (d && (d->designState & DS_MOVING)) otherTw -= back;
    }
    lead = int32_t(allowed);
  }
}

uint16_t Ellipse_placeChild(void *self, void *child, RS2POINT *delta, RS2RECT *rect, uint16_t mode) {
  auto parent = parentSlot<RS2_PLACECHILD>(FO_placeChild);
  uint16_t flags = parent ? parent(self, child, delta, rect, mode) : 0;
  FORMMGR *d = FOdocumentOf(self);
  if (!d || !rect || !delta) return flags;
  FORMBOX *e = static_cast<FORMBOX *>(self);
  Bounds B = boundsOf(d, e);
  bool upsideDown = rect->left > rect->right || rect->top > rect->bottom;
  RS2RECT c = *rect;
  Rs2NormalizeRect(&c);
  // Child corners relative to the centre, in test units.
  RS2RECT u{int32_t(SHPtestUnits(d, c.left, false) - B.cx), int32_t(SHPtestUnits(d, c.top, true) - B.cy),
            int32_t(SHPtestUnits(d, c.right, false) - B.cx), int32_t(SHPtestUnits(d, c.bottom, true) - B.cy)};
  const RS2POINT corners[4] = {{u.left, u.top}, {u.left, u.bottom}, {u.right, u.bottom}, {u.right, u.top}};
  bool inside =
      std::all_of(corners, corners + 4, [&](RS2POINT p) { return SHPwithinAxes(p.x, p.y, B.a, B.b); });
  if (inside) return flags;
  flags |= PC_EMBED;
  if (delta->x) flags |= PC_XMOVE;
  if (delta->y) flags |= PC_YMOVE;
  if (mode == 0) return flags;
  flags |= PC_CORRECTED;
  if (delta->x && delta->y) {
    Rs2GetObjectRect(child, rect);
    *delta = {0, 0};
  } else if (delta->y) {
    correctAxis(d, B, u, rect, &delta->y, false, upsideDown);
  } else if (delta->x) {
    correctAxis(d, B, u, rect, &delta->x, true, upsideDown);
  }
  return flags;
}

bool movesLeft(uint16_t z) { return z == ZONE_TOPLEFT || z == ZONE_BOTTOMLEFT || z == ZONE_LEFT; }
bool movesTop(uint16_t z) { return z == ZONE_TOPLEFT || z == ZONE_TOP || z == ZONE_TOPRIGHT; }

// The shift against a moving left or top edge that every child allows.
RS2POINT allowedShift(void *self, RS2POINT shift) {
  for (RS2OBJECT *c = Rs2Head(self)->firstChild; c && (shift.x || shift.y); c = c->next) {
    RS2RECT r;
    Rs2GetObjectRect(c, &r);
    Rs2OffsetRect(&r, shift.x, shift.y);
    RS2POINT asked = shift;
    Ellipse_placeChild(self, c, &asked, &r, 1);
    auto keep = [](int32_t want, int32_t got) {
      return want > 0 ? std::clamp(got, 0, want) : std::clamp(got, want, 0);
    };
    shift = {keep(shift.x, asked.x), keep(shift.y, asked.y)};
  }
  return shift;
}

uint16_t Ellipse_dragRect(void *self, uint16_t zone, RS2POINT *delta, RS2RECT *out) {
  RS2RECT before;
  Rs2GetObjectRect(self, &before);
  int32_t a[4] = {0, 0, 0, 0};
  FOsnapRectToGrid(self, zone, delta, a);
  RS2RECT r{before.left + a[0], before.top + a[1], before.right + a[2], before.bottom + a[3]};
  if (zone >= ZONE_TOPLEFT && zone <= ZONE_LEFT && Rs2Head(self)->firstChild) {
    RS2POINT want{movesLeft(zone) ? -a[0] : 0, movesTop(zone) ? -a[1] : 0};
    RS2POINT got = allowedShift(self, want);
    for (RS2OBJECT *c = Rs2Head(self)->firstChild; c; c = c->next) {
      c->left += got.x;
      c->top += got.y;
    }
    // The part of the shift the children could not take stays unmoved.
    if (movesLeft(zone)) r.left += want.x - got.x;
    if (movesTop(zone)) r.top += want.y - got.y;
  }
  if (out) *out = r;
  uint16_t changed =
      uint16_t((r.left != before.left ? RD_LEFT : 0) | (r.right != before.right ? RD_RIGHT : 0) |
               (r.top != before.top ? RD_TOP : 0) | (r.bottom != before.bottom ? RD_BOTTOM : 0));
  if (delta) {
    delta->x = r.right != before.right ? r.right - before.right : r.left - before.left;
    delta->y = r.bottom != before.bottom ? r.bottom - before.bottom : r.top - before.top;
  }
  return changed;
}

} // namespace

void SHPinstallEllipseChildren(OBJCLASS &c) {
  c.slots[FO_canEmbed] = P(Ellipse_canEmbed);
  c.slots[FO_placeChild] = P(Ellipse_placeChild);
  c.slots[FO_dragRect] = P(Ellipse_dragRect);
}
