// The Ellipse (class 6): the ellipse inscribed in the object's rectangle,
// with the Box's frame, fill colour and pattern (the same 16 stored bytes
// and the same meaning). It answers the mouse only inside its curve; its
// children are kept inside (ellipse_children.cpp).
//
// Properties: 37 fill colour, 36 its top byte, 1 the frame (stored without
// further checks), 2 the pattern, 50 the state word, 51-54 and 181 output
// bits. 33, 55, 56, 97, 139, 141, 144 and 187 give FMERR_BADPROPERTY
// whatever the compound of the key.
//
// The ellipse tests follow the document's zoom: up to 100 % they work in
// device pixels, above it in sixteenths of the twips values (SHPtestUnits),
// so the numbers stay small; all products are wide enough for any value.
#include "shapes.h"

#include "cvwform.h"
#include "fmclasses.h"
#include "fmneighbours.h"
#include "fmservices.h"

#include <srv.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>

namespace {

// Hooks the ellipse's behaviour into the slots of EllipseClass, where the form engine calls it.
// Saving, loading and cloning pass straight to the shared Box helpers. The other functions combine
// their own work with the parent class's slot: creation and hit tests call the parent first and
// then refine its answer, while drawing and property access do their own part before turning to
// it. The static g_ellipseInit runs the installer during static initialization.
template <class F> F parentSlot(int slot) { return Rs2ParentSlot<F>(&EllipseClass, slot); }
template <class F> RS2PROC P(F f) { return reinterpret_cast<RS2PROC>(f); }
FORMBOX *ellipseOf(void *o) { return static_cast<FORMBOX *>(o); }

// The defaults are written after the parent's create, so they win over whatever it put in these
// fields. The layout bits are OR-ed in, which keeps the parent's. With no parent slot, self is
// used as the finished object.
void *Ellipse_create(void *self, void *ctx, uint16_t a, uint16_t b) {
  auto parent = parentSlot<RS2_CREATE>(FO_create);
  void *made = parent ? parent(self, ctx, a, b) : self;
  if (!made) return nullptr;
  FORMBOX *e = ellipseOf(made);
  e->fill = FM_TRANSPARENT;
  e->frame.style = FS_SOLID;
  e->frame.colour = 0;
  e->pattern = FILLPATTERN{0, SHP_PATTERN_NONE};
  e->obj.head.layoutFlags |= OUTF_FITWIDTH | OUTF_FITHEIGHT;
  return made;
}

uint16_t Ellipse_save(void *self, void *stream, uint16_t mode) {
  return SHPsaveBox(&EllipseClass, self, stream, mode);
}
uint16_t Ellipse_load(void *self, void *stream, uint16_t mode) {
  return SHPloadBox(&EllipseClass, self, stream, mode);
}
void *Ellipse_clone(void *self, uint16_t mode, void *target) {
  return SHPcloneBox(&EllipseClass, self, mode, target);
}

uint16_t Ellipse_draw(void *self, const RS2RECT *rect) {
  FORMBOX *e = ellipseOf(self);
  FORMMGR *d = FOdocumentOf(self);
  if (rect && d)
    if (uintptr_t dc = FMGETDC(d)) {
      int32_t in[4] = {rect->left, rect->top, rect->right, rect->bottom}, dev[4];
      Rs2FormToDevice(d, dev, in, 2);
      // Thickness is converted as a point because the conversion works on coordinate pairs; only
      // the horizontal result is used.
      int32_t tin[2] = {e->frame.thickness, e->frame.thickness}, t[2];
      Rs2FormToDevice(d, t, tin, 1);
      // A thin frame can round to 0 pixels when zoomed out; 1 pixel keeps it visible. A thickness
      // of 0 stays 0.
      if (e->frame.thickness > 0 && t[0] <= 0) t[0] = 1;
      // Clamped before narrowing: 40000 pixels becomes 32767, where a bare cast would turn
      // negative.
      SRVFRAME frame{e->frame.style, e->frame.colour,
                     static_cast<int16_t>(std::min<int32_t>(t[0], INT16_MAX))};
      SrvDrawEllipse(dc, dev, e->fill, SRVFILL{e->pattern.colour, e->pattern.code, 0}, frame);
      FMRELEASEDC(d);
    }
  // Runs even when there was no rectangle, document or DC, and after the ellipse so that the
  // parent's drawing lands on top.
  auto parent = parentSlot<FO_DRAW>(FO_draw);
  return parent ? parent(self, rect) : 0;
}

// The parent decides by its own rules first. A hit on another object, such as a child, is returned
// untouched; only a hit on the Ellipse itself is narrowed to the curve. In a 100 by 100 square,
// (5, 5) is 45 off centre both ways, and 4050 exceeds 50 squared, so it misses.
void *Ellipse_hitTest(void *self, const RS2POINT *p) {
  auto parent = parentSlot<FO_HITTEST>(FO_hitTest);
  void *hit = parent ? parent(self, p) : nullptr;
  if (hit != self || !p) return hit;
  RS2RECT r;
  Rs2GetObjectRect(self, &r);
  return SHPinEllipseAtZoom(FOdocumentOf(self), r, *p) ? self : nullptr;
}

// The handle of a selected Ellipse's bounding rectangle under the point
// (2-9, clockwise from the top-left), or 0.
uint16_t handleAt(void *self, const RS2RECT &r, RS2POINT p) {
  if (!(FMobj(self)->selFlags & SEL_SELECTED)) return 0;
  int64_t g = FMgrabSize(FOdocumentOf(self));
  // The sum is taken in 64 bits: edges at 2000000000 and 2100000000 add up to more than an int32
  // holds, though their middle fits.
  const int32_t xs[3] = {r.left, int32_t((int64_t(r.left) + r.right) / 2), r.right};
  const int32_t ys[3] = {r.top, int32_t((int64_t(r.top) + r.bottom) / 2), r.bottom};
  static const uint16_t zones[3][3] = {{ZONE_TOPLEFT, ZONE_TOP, ZONE_TOPRIGHT},
                                       {ZONE_LEFT, 0, ZONE_RIGHT},
                                       {ZONE_BOTTOMLEFT, ZONE_BOTTOM, ZONE_BOTTOMRIGHT}};
  // Rows run top to bottom, so where handles overlap on a small object the upper left one wins.
  // The centre entry is 0 and is skipped.
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col)
      if (zones[row][col] && std::abs(int64_t(p.x) - xs[col]) <= g && std::abs(int64_t(p.y) - ys[row]) <= g)
        return zones[row][col];
  return 0;
}

// Only a body hit on the Ellipse itself is refined. Handles must be tried before the curve, since
// the corner ones lie outside it. For a point that misses both, null is returned and the caller's
// zone is not written.
void *Ellipse_hitTestZone(void *self, const RS2POINT *p, uint16_t *zone) {
  auto parent = parentSlot<FO_HITZONE>(FO_hitTestZone);
  uint16_t z = 0;
  void *hit = parent ? parent(self, p, &z) : nullptr;
  if (hit == self && z == ZONE_BODY && p) {
    RS2RECT r;
    Rs2GetObjectFormRect(self, &r);
    // Handles stay on the bounding rectangle; the body ends at the curve.
    if (uint16_t h = handleAt(self, r, *p))
      z = h;
    else if (!SHPinEllipseAtZoom(FOdocumentOf(self), r, *p))
      return nullptr;
  }
  if (zone) *zone = z;
  return hit;
}

// The outline is drawn by inverting, so a second identical drawing erases it. The state flag
// records which of the two comes next, and a request for the current state must return early or it
// would toggle the outline.
void Ellipse_showOutline(void *self, uint16_t show) {
  RS2OBJECT *h = Rs2Head(self);
  bool shown = h->stateFlags & SF_OUTLINESHOWN;
  if (shown == (show != 0)) return;
  h->stateFlags ^= SF_OUTLINESHOWN;
  FORMMGR *d = FOdocumentOf(self);
  uintptr_t dc = d ? FMGETDC(d) : 0;
  if (!dc) return;
  RS2RECT r;
  Rs2GetObjectFormRect(self, &r);
  int32_t in[4] = {r.left, r.top, r.right, r.bottom}, dev[4];
  Rs2FormToDevice(d, dev, in, 2);
  HDC g = reinterpret_cast<HDC>(dc);
  // An empty brush keeps the interior out of the inversion, leaving just the curve.
  HGDIOBJ old = SelectObject(g, GetStockObject(NULL_BRUSH));
  int rop = SetROP2(g, R2_NOTXORPEN);
  Ellipse(g, dev[0], dev[1], dev[2], dev[3]);
  SetROP2(g, rop);
  SelectObject(g, old);
  FMRELEASEDC(d);
}

bool refused(uint16_t id) {
  switch (id) {
  case 33:
  case 55:
  case 56:
  case 97:
  case 139:
  case 141:
  case 144:
  case 187: return true;
  default: return false;
  }
}

// Refused ids are stopped before any helper or the parent can accept them. Each helper returns
// true when it has dealt with the id and leaves the result in r. The design is marked dirty here
// only after a look change that succeeded. The frame id bypasses SHPsetLook.
uint16_t Ellipse_setProperty(void *self, uint16_t id, uint16_t part, void *v) {
  if (refused(id)) return FMERR_BADPROPERTY;
  uint16_t r = 0;
  if (SHPsetCommon(self, id, v, &r)) return r;
  if (id != SHP_P_FRAME && SHPsetLook(ellipseOf(self), id, part, v, &r)) {
    if (!r)
      if (FORMMGR *d = FOdocumentOf(self)) FMDIRTYDESIGN(d);
    return r;
  }
  auto parent = parentSlot<RS2_SETPROP>(FO_setProperty);
  return parent ? parent(self, id, part, v) : uint16_t{FMERR_BADPROPERTY};
}

// Follows the same order as the setter, including the frame's bypass, so a value is read through
// the route that wrote it.
uint16_t Ellipse_getProperty(void *self, uint16_t id, uint16_t part, void *v) {
  if (refused(id)) return FMERR_BADPROPERTY;
  uint16_t r = 0;
  if (SHPgetCommon(self, id, v, &r)) return r;
  if (id != SHP_P_FRAME && SHPgetLook(ellipseOf(self), id, part, v, &r)) return r;
  auto parent = parentSlot<RS2_GETPROP>(FO_getProperty);
  return parent ? parent(self, id, part, v) : uint16_t{FMERR_BADPROPERTY};
}

const PROPDESC kProps[] = {
    {37, offsetof(FORMBOX, fill), nullptr, RS2PT_LONG, 0x0B},
    {36, 0, nullptr, RS2PT_LONG, 0x0B},
    {1, 0, nullptr, RS2PT_TEXT, 0x0B},
    {2, 0, nullptr, RS2PT_TEXT, 0x0B},
    {51, 0, nullptr, RS2PT_BOOL, 0x03},
    {52, 0, nullptr, RS2PT_BOOL, 0x03},
    {53, 0, nullptr, RS2PT_BOOL, 0x03},
    {54, 0, nullptr, RS2PT_BOOL, 0x03},
    {181, 0, nullptr, RS2PT_BOOL, 0x03},
    {50, offsetof(FORMOBJ, head.objFlags), nullptr, RS2PT_WORD, 0x0B},
};
static_assert(sizeof kProps / sizeof kProps[0] == 10, "the Ellipse has 10 properties");

struct EllipseInit {
  EllipseInit() { SHPinstallEllipse(); }
} g_ellipseInit;

} // namespace

// Running this twice gives the same result, as it only assigns slots and raises the size. The
// instance size never shrinks, and it must cover a FORMBOX because ellipseOf casts without
// checking.
void SHPinstallEllipse() {
  OBJCLASS &c = EllipseClass;
  c.instanceSize = std::max<uint16_t>(c.instanceSize, sizeof(FORMBOX));
  c.slots[FO_create] = P(Ellipse_create);
  c.slots[FO_load] = P(Ellipse_load);
  c.slots[FO_save] = P(Ellipse_save);
  c.slots[FO_clone] = P(Ellipse_clone);
  c.slots[FO_draw] = P(Ellipse_draw);
  c.slots[FO_hitTest] = P(Ellipse_hitTest);
  c.slots[FO_hitTestZone] = P(Ellipse_hitTestZone);
  c.slots[FO_setProperty] = P(Ellipse_setProperty);
  c.slots[FO_getProperty] = P(Ellipse_getProperty);
  c.slots[FO_showOutline] = P(Ellipse_showOutline);
  SHPinstallEllipseChildren(c);
  c.props = kProps;
  c.propCount = sizeof kProps / sizeof kProps[0];
}
