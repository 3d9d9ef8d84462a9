// How the Line shows itself and answers the mouse: drawing through the
// host's painters (a curve wider and higher than a device pixel with its
// ends, every other line as its point list), the hit test along the line
// or the curve within the document's tolerance, the zone test whose only
// handles are the two ends, the invalidated area that covers the pen and
// the arrow heads, and the XOR outline while it is dragged.
#include "shapes.h"

#include "cvwform.h"
#include "fmclasses.h"
#include "fmservices.h"

#include <srv.h>
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Gives the Line its drawing, hit tests, invalidated area and drag outline. Each starts from a
// rectangle; all but the invalidated area combine it with dirX and dirY, through SHPlineEnds or
// SHPlinePoints, to get end points or a point list. Drawing and invalidation do the Line's part
// first and then call the slot inherited by LineClass, found through parentSlot. The outline keeps
// its on or off state in the object's stateFlags.
template <class F> F parentSlot(int slot) { return Rs2ParentSlot<F>(&LineClass, slot); }
template <class F> RS2PROC P(F f) { return reinterpret_cast<RS2PROC>(f); }
FORMLINE *lineOf(void *o) { return static_cast<FORMLINE *>(o); }

constexpr uint32_t kHiddenRgb = 0x00BFBFBF; // dotted stand-in of a line not drawn in the report
constexpr uint8_t kDotted = 2;

bool isReport(const FORMMGR *d) { return d && (d->docFlags & DF_REPORT); }
bool isDesign(const FORMMGR *d) { return d && (d->docFlags & DF_DESIGNMODE); }

RS2POINT toDevice(FORMMGR *d, RS2POINT p) {
  int32_t in[2] = {p.x, p.y}, out[2];
  Rs2FormToDevice(d, out, in, 1);
  return {out[0], out[1]};
}
int32_t deviceLength(FORMMGR *d, int32_t twips, bool vertical = false) {
  int32_t in[2] = {twips, twips}, out[2];
  Rs2FormToDevice(d, out, in, 1);
  return vertical ? out[1] : out[0];
}

SRVFRAME devicePen(FORMMGR *d, const FRAMEVALUE &pen) {
  int32_t t = deviceLength(d, pen.thickness);
  // A thin pen can convert to 0 pixels and is raised to 1; a thickness of 0 stays 0.
  if (pen.thickness > 0 && t <= 0) t = 1; // a set pen never vanishes
  return SRVFRAME{pen.style, pen.colour, static_cast<int16_t>(std::min<int32_t>(t, INT16_MAX))};
}

void drawLine(FORMMGR *d, uintptr_t dc, FORMLINE *l, const RS2RECT &r) {
  RS2POINT p0, p1;
  SHPlineEnds(r, l->dirX, l->dirY, &p0, &p1);
  if (isReport(d) && (l->obj.head.layoutFlags & OUTF_HIDDEN)) {
    if (!isDesign(d)) return;
    RS2POINT a = toDevice(d, p0), b = toDevice(d, p1);
    int32_t xy[4] = {a.x, a.y, b.x, b.y};
    SrvDrawPolyline(dc, xy, 2, SRVFRAME{kDotted, kHiddenRgb, 1});
    return;
  }
  SRVFRAME pen = devicePen(d, l->pen);
  bool wide = deviceLength(d, r.right - r.left) > 1 && deviceLength(d, r.bottom - r.top, true) > 1;
  if (l->kind == SHP_LINE_CURVE && wide) {
    RS2POINT a = toDevice(d, p0), b = toDevice(d, p1);
    int32_t ends[4] = {a.x, a.y, b.x, b.y};
    SrvDrawLineEnds(dc, ends, pen, l->kind, l->arrows);
    return;
  }
  RS2POINT pts[10];
  int n = SHPlinePoints(r, l->dirX, l->dirY, l->arrows, pts);
  int32_t xy[20];
  for (int i = 0; i < n; ++i) {
    RS2POINT q = toDevice(d, pts[i]);
    xy[2 * i] = q.x, xy[2 * i + 1] = q.y;
  }
  SrvDrawPolyline(dc, xy, n, pen);
}

// A null rectangle, document or DC skips only the Line's own drawing; the inherited slot still
// runs and its result is the answer.
uint16_t Line_draw(void *self, const RS2RECT *rect) {
  FORMMGR *d = FOdocumentOf(self);
  if (rect && d)
    if (uintptr_t dc = FMGETDC(d)) {
      drawLine(d, dc, lineOf(self), *rect);
      FMRELEASEDC(d);
    }
  auto parent = parentSlot<FO_DRAW>(FO_draw);
  return parent ? parent(self, rect) : 0;
}

int32_t tolerance(FORMMGR *d) { return FMgrabSize(d); }

// Whether q lies on the line of the rectangle r (same coordinates).
bool onLine(FORMLINE *l, FORMMGR *d, const RS2RECT &r, RS2POINT q) {
  RS2POINT p0, p1;
  SHPlineEnds(r, l->dirX, l->dirY, &p0, &p1);
  int32_t t = tolerance(d);
  // The curve test works in device units and so needs a document; without one a curve is tested as
  // the straight line between its ends.
  if (l->kind != SHP_LINE_CURVE || !d) return SHPhitStraight(p0, p1, q, t);
  // The grown rectangle first; inside it, the band around the curve.
  RS2RECT grown{std::min(p0.x, p1.x) - t, std::min(p0.y, p1.y) - t, std::max(p0.x, p1.x) + t,
                std::max(p0.y, p1.y) + t};
  if (q.x < grown.left || q.x > grown.right || q.y < grown.top || q.y > grown.bottom) return false;
  // A side shorter than the tolerance leaves no room for a bend, so the whole grown rectangle
  // counts as a hit: with t = 60, a curve 2000 wide and 40 high ends here.
  if (std::abs(int64_t(p1.x) - p0.x) < t || std::abs(int64_t(p1.y) - p0.y) < t) return true;
  // t = 60 gives 60 >> 3 = 7 twips, which may convert to 0 pixels, hence at least 1. The pen's
  // share, tw and th, widens the band on the inner side only.
  int32_t w = std::max(1, deviceLength(d, t >> 3)), h = std::max(1, deviceLength(d, t >> 3, true));
  int32_t tw = deviceLength(d, l->pen.thickness / 4), th = deviceLength(d, l->pen.thickness / 4, true);
  return SHPhitCurve(toDevice(d, p0), toDevice(d, p1), toDevice(d, q), w, h, tw, th);
}

void *Line_hitTest(void *self, const RS2POINT *p) {
  if (!p) return nullptr;
  RS2RECT r;
  Rs2GetObjectRect(self, &r);
  return onLine(lineOf(self), FOdocumentOf(self), r, *p) ? self : nullptr;
}

// e must be a corner of r. Left and top are tested first, so the ends of a vertical line, whose
// left equals its right, answer top left and bottom left.
uint16_t cornerZone(const RS2RECT &r, RS2POINT e) {
  bool left = e.x == r.left, top = e.y == r.top;
  if (top) return left ? ZONE_TOPLEFT : ZONE_TOPRIGHT;
  return left ? ZONE_BOTTOMLEFT : ZONE_BOTTOMRIGHT;
}

// The zone is written only on a hit; after a null answer it holds what the caller put there.
void *Line_hitTestZone(void *self, const RS2POINT *p, uint16_t *zone) {
  FORMLINE *l = lineOf(self);
  FORMMGR *d = FOdocumentOf(self);
  if (!p || (l->obj.head.objFlags & OF_DESTROYING)) return nullptr;
  if (!isDesign(d) && !(l->obj.head.objFlags & OF_HITOUTSIDEDESIGN)) return nullptr;
  RS2RECT r;
  Rs2GetObjectFormRect(self, &r);
  if (!onLine(l, d, r, *p)) return nullptr;
  uint16_t z = ZONE_BODY;
  if (l->obj.selFlags & SEL_SELECTED) {
    RS2POINT p0, p1;
    SHPlineEnds(r, l->dirX, l->dirY, &p0, &p1);
    int64_t t = tolerance(d);
    auto near = [&](RS2POINT e) {
      // Doubling the distance compares it with half the tolerance without rounding: t = 25 takes
      // 12 (24 < 25) and refuses 13. When both ends are near, the first one wins.
      return std::abs(int64_t(p->x) - e.x) * 2 < t && std::abs(int64_t(p->y) - e.y) * 2 < t;
    };
    if (near(p0))
      z = cornerZone(r, p0);
    else if (near(p1))
      z = cornerZone(r, p1);
  }
  if (zone) *zone = z;
  return self;
}

// The form rectangle grown by what the pen and the heads reach beyond it.
RS2RECT invalidArea(FORMLINE *l, FORMMGR *d, RS2RECT r) {
  // A pixelW that is not positive counts as 15. Thickness 40 then gives a margin of 20 + 15 = 35.
  int64_t px = d->pixelW > 0 ? d->pixelW : 15, half = l->pen.thickness / 2;
  int64_t m = half + px;
  if (l->obj.selFlags & SEL_SELECTED) m = std::max<int64_t>(m, tolerance(d));
  if (l->arrows == SHP_ARROWS_SECOND || l->arrows == SHP_ARROWS_BOTH) {
    double dx = double(r.right) - r.left, dy = double(r.bottom) - r.top, len = std::sqrt(dx * dx + dy * dy);
    // The wings stand at right angles to the line, so their reach along an axis depends on the
    // slope: a horizontal line gives the full 75, dx = dy = 1000 gives 75 * 1000 / 1414.2, cut to
    // 53.
    int64_t wing =
        len > 0 ? int64_t(double(SHP_ARROW_HALFWIDTH) * std::max(std::fabs(dx), std::fabs(dy)) / len) : 0;
    m = std::max(m, wing + half + px);
  }
  auto grow = [](int32_t v, int64_t by) {
    return int32_t(std::clamp<int64_t>(v + by, INT32_MIN, INT32_MAX));
  };
  RS2RECT g{grow(r.left, -m), grow(r.top, -m), grow(r.right, m), grow(r.bottom, m)};
  if (int64_t(g.bottom) - g.top < px) g.top = grow(g.top, -px), g.bottom = grow(g.bottom, px);
  if (int64_t(g.right) - g.left < px) g.left = grow(g.left, -px), g.right = grow(g.right, px);
  return g;
}

uint16_t Line_invalidate(void *self, const RS2RECT *rect) {
  auto parent = parentSlot<RS2_INVALIDATE>(FO_invalidate);
  FORMMGR *d = FOdocumentOf(self);
  if (!d) return parent ? parent(self, rect) : 0;
  RS2RECT r;
  if (rect)
    r = *rect;
  else
    Rs2GetObjectFormRect(self, &r);
  RS2RECT g = invalidArea(lineOf(self), d, r);
  return parent ? parent(self, &g) : 0;
}

// Drawing and erasing are the same stroke, so the rectangle, directions and arrows must not change
// between on and off, or the old outline stays on the screen. For the same reason a repeated
// request returns without drawing.
void Line_showOutline(void *self, uint16_t show) {
  FORMLINE *l = lineOf(self);
  bool shown = l->obj.head.stateFlags & SF_OUTLINESHOWN;
  if (shown == (show != 0)) return;
  l->obj.head.stateFlags ^= SF_OUTLINESHOWN;
  FORMMGR *d = FOdocumentOf(self);
  uintptr_t dc = d ? FMGETDC(d) : 0;
  if (!dc) return;
  RS2RECT r;
  Rs2GetObjectFormRect(self, &r);
  Rs2NormalizeRect(&r);
  RS2POINT pts[10];
  int n = SHPlinePoints(r, l->dirX, l->dirY, l->arrows, pts);
  POINT dev[10];
  for (int i = 0; i < n; ++i) {
    RS2POINT q = toDevice(d, pts[i]);
    dev[i] = {q.x, q.y};
  }
  HDC h = reinterpret_cast<HDC>(dc);
  HGDIOBJ old = SelectObject(h, GetStockObject(BLACK_PEN));
  // With a black pen this mode inverts the pixels under the line, so a second stroke restores
  // them.
  int rop = SetROP2(h, R2_NOTXORPEN);
  Polyline(h, dev, n);
  SetROP2(h, rop);
  SelectObject(h, old);
  FMRELEASEDC(d);
}

} // namespace

void SHPinstallLineDrawing(OBJCLASS &c) {
  c.slots[FO_draw] = P(Line_draw);
  c.slots[FO_hitTest] = P(Line_hitTest);
  c.slots[FO_hitTestZone] = P(Line_hitTestZone);
  c.slots[FO_invalidate] = P(Line_invalidate);
  c.slots[FO_showOutline] = P(Line_showOutline);
  SHPinstallLineOutput(c);
}
