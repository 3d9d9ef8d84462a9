// Dragging in design mode (FormObj's slot 39): a drag of an object's body
// (zone 1) or of one of its eight handles (zones 2-9) by a delta becomes a
// new rectangle. Moved edges snap to the design grid while the document's
// snap flag is set; an object that must keep its children inside (class
// layout flag 0x0080) stops its inward edges where the children still fit,
// any other container keeps at least the document's grab size.
//
// The answer is the mask of the edges that changed (RD_*); the delta comes
// back as the change actually made. Nothing here fails.
#include "fmdesignsvc.h"
#include "fmservices.h"

#include <algorithm>

namespace {

enum : uint16_t { CLF_CHILDRENINSIDE = 0x0080 };
enum : uint16_t { RF_TESTPLACE = 0x4000 }; // run flag: children are test-placed while an edge moves in

struct Edges {
  bool left, top, right, bottom;
};
Edges movedBy(uint16_t zone) {
  switch (zone) {
  case ZONE_BODY: return {true, true, true, true};
  case ZONE_TOPLEFT: return {true, true, false, false};
  case ZONE_TOP: return {false, true, false, false};
  case ZONE_TOPRIGHT: return {false, true, true, false};
  case ZONE_RIGHT: return {false, false, true, false};
  case ZONE_BOTTOMRIGHT: return {false, false, true, true};
  case ZONE_BOTTOM: return {false, false, false, true};
  case ZONE_BOTTOMLEFT: return {true, false, false, true};
  case ZONE_LEFT: return {true, false, false, false};
  default: return {false, false, false, false};
  }
}
bool isHandle(uint16_t zone) { return zone >= ZONE_TOPLEFT && zone <= ZONE_LEFT; }

// One edge moved by d: snapped (when asked) minus where it was.
int32_t moveEdge(const FORMMGR *d, bool snap, bool xAxis, int32_t edge, int32_t delta) {
  int32_t to = edge + delta;
  if (snap) to = xAxis ? FMgridSnapX(d, to) : FMgridSnapY(d, to);
  return to - edge;
}

int32_t limit(int32_t offset, int32_t allowed) {
  return offset > 0 ? std::clamp(offset, 0, std::max(allowed, 0))
                    : std::clamp(offset, std::min(allowed, 0), 0);
}

// The inward offset the zone's moving edges would take from the children.
RS2POINT inwardOffset(const Edges &e, const int32_t a[4]) {
  RS2POINT o{0, 0};
  if (e.left && a[0] > 0) o.x = -a[0];
  if (e.right && a[2] < 0) o.x = -a[2];
  if (e.top && a[1] > 0) o.y = -a[1];
  if (e.bottom && a[3] < 0) o.y = -a[3];
  return o;
}

// Test-places every child with the remaining offset; answers what is left.
RS2POINT offsetChildrenAllow(void *object, RS2POINT offset) {
  auto place = Rs2Slot<RS2_PLACECHILD>(Rs2Head(object)->cls, FO_placeChild);
  if (!place) return offset;
  for (RS2OBJECT *c = Rs2Head(object)->firstChild; c && (offset.x || offset.y); c = c->next) {
    RS2RECT r;
    Rs2GetObjectRect(c, &r);
    Rs2OffsetRect(&r, offset.x, offset.y);
    RS2POINT asked = offset;
    place(object, c, &asked, &r, 1);
    offset.x = limit(offset.x, asked.x);
    offset.y = limit(offset.y, asked.y);
  }
  return offset;
}

void keepChildrenInside(void *object, uint16_t zone, const int32_t a[4], RS2RECT &r) {
  Edges e = movedBy(zone);
  RS2POINT first = inwardOffset(e, a), left = first;
  FORMMGR *d = FOdocumentOf(object);
  if (d && (d->runFlags & RF_TESTPLACE)) left = offsetChildrenAllow(object, first);
  int32_t backX = first.x - left.x, backY = first.y - left.y;
  if (e.left) r.left += backX;
  if (e.right) r.right += backX;
  if (e.top) r.top += backY;
  if (e.bottom) r.bottom += backY;
}

void keepGrabSize(FORMMGR *d, uint16_t zone, RS2RECT &r) {
  int32_t g = FMgrabSize(d);
  if (r.right - r.left <= g) {
    if (zone == ZONE_TOPLEFT || zone == ZONE_BOTTOMLEFT || zone == ZONE_LEFT)
      r.left = r.right - g;
    else
      r.right = r.left + g;
  }
  if (r.bottom - r.top <= g) {
    if (zone == ZONE_TOPLEFT || zone == ZONE_TOP || zone == ZONE_TOPRIGHT)
      r.top = r.bottom - g;
    else
      r.bottom = r.top + g;
  }
}

} // namespace

void FOsnapRectToGrid(void *object, uint16_t zone, const RS2POINT *delta, int32_t adjust[4]) {
  adjust[0] = adjust[1] = adjust[2] = adjust[3] = 0;
  if (!object || !delta) return;
  FORMMGR *d = FOdocumentOf(object);
  bool snap = d && (d->viewFlags[0] & VF_SNAPTOGRID);
  RS2RECT r;
  Rs2GetObjectFormRect(object, &r);
  if (d) Rs2OffsetRect(&r, d->head.rs2Values[0], d->head.rs2Values[1]);
  int32_t dx = delta->x, dy = delta->y;
  if (zone == ZONE_BODY) {
    uint16_t f = Rs2Head(object)->objFlags;
    if (f & OF_NODRAGX) dx = 0;
    if (f & OF_NODRAGY) dy = 0;
    if (dx) adjust[0] = adjust[2] = moveEdge(d, snap, true, r.left, dx);
    if (dy) adjust[1] = adjust[3] = moveEdge(d, snap, false, r.top, dy);
    return;
  }
  if (!isHandle(zone)) return;
  Edges e = movedBy(zone);
  if (e.left) adjust[0] = moveEdge(d, snap, true, r.left, dx);
  if (e.top) adjust[1] = moveEdge(d, snap, false, r.top, dy);
  if (e.right) adjust[2] = moveEdge(d, snap, true, r.right, dx);
  if (e.bottom) adjust[3] = moveEdge(d, snap, false, r.bottom, dy);
}

uint16_t FOrectDifference(const RS2RECT *now, const RS2RECT *old, RS2RECT *difference) {
  RS2RECT x{now->left - old->left, now->top - old->top, now->right - old->right, now->bottom - old->bottom};
  if (difference) *difference = x;
  return uint16_t((x.left ? RD_LEFT : 0) | (x.right ? RD_RIGHT : 0) | (x.top ? RD_TOP : 0) |
                  (x.bottom ? RD_BOTTOM : 0));
}

uint16_t FOdragRectSlot(void *object, uint16_t zone, RS2POINT *delta, RS2RECT *out) {
  int32_t a[4];
  FOsnapRectToGrid(object, zone, delta, a);
  RS2RECT old, r;
  Rs2GetObjectRect(object, &old);
  r = {old.left + a[0], old.top + a[1], old.right + a[2], old.bottom + a[3]};
  if (isHandle(zone) && Rs2Head(object)->firstChild) {
    if (Rs2Head(object)->classLayoutFlags & CLF_CHILDRENINSIDE)
      keepChildrenInside(object, zone, a, r);
    else
      keepGrabSize(FOdocumentOf(object), zone, r);
  }
  RS2RECT diff;
  uint16_t mask = FOrectDifference(&r, &old, &diff);
  if (delta) *delta = {diff.left ? diff.left : diff.right, diff.top ? diff.top : diff.bottom};
  if (out) *out = r;
  return mask;
}
