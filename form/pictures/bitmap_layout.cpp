// The Bitmap's geometry: its content size, fitting its frame to the
// picture, the screen cache, snapping the dragged handles of a frame that
// fits the picture, the zone cursor over a picture larger than its frame,
// size changes, activation, the inner rectangle, scrolling, and its copy in
// report output, which shows the same part of the picture.
//
// One picture pixel at 100 % is BM_TWIPS_PER_PIXEL twips. The content size
// (head extentW, extentH) is the picture's size at the effective zoom; the
// scroll position (scrollX, scrollY) stays inside it: 0 to the content size
// less the inner size.
#include "bitmap_parts.h"

#include "fmdesignsvc.h"
#include "fmneighbours.h"
#include "fmplace.h"
#include "fmservices.h"

#include <windows.h>

#include <algorithm>

namespace {

// The lookup starts from BitmapClass and not from the object's class, so a slot below can call on
// to the inherited one without reaching itself. An empty slot gives null, which callers test.
template <class F> F parent(int slot) { return Rs2ParentSlot<F>(&BitmapClass, slot); }
// This goes through the object's own class record, so the slot of a derived class or of a
// container's class is the one found.
template <class F> F own(const void *o, int slot) { return Rs2Slot<F>(Rs2Head(o)->cls, slot); }

bool isPrototype(const FORMBITMAP *b) { return b->obj.head.objFlags & OF_DETACHED; }
bool hasPicture(const FORMBITMAP *b) { return !SrvBitmapIsEmpty(&b->picture); }
bool fitsFrame(const FORMBITMAP *b) { return b->obj.foFlags & BMF_FITFRAME; }
// The product is taken in 64 bits and divided last, so large pictures do not overflow midway: 100
// pixels at zoom 50 give 50 times BM_TWIPS_PER_PIXEL.
int32_t twipsOf(uint32_t pixels, int zoom) {
  return int32_t(int64_t(pixels) * BM_TWIPS_PER_PIXEL * zoom / 100);
}
// 1024 is the neutral scale: BMbuildCache divides by it, so a missing document or a zero scale
// leaves the zoom as it is.
int32_t docZoom(const FORMMGR *d) { return d && d->zoomScale ? d->zoomScale : 1024; }

// The frame's insets: left, top, right, bottom (positive).
RS2RECT insets(FORMBITMAP *b) {
  // The slot shrinks an empty rectangle, so what comes back is the insets themselves, right and
  // bottom negative: {30, 30, -30, -30} is returned as {30, 30, 30, 30}.
  RS2RECT r{0, 0, 0, 0};
  if (auto inner = own<FO_GETINNERRECT>(b, FO_getInnerRect)) inner(b, &r);
  return {r.left, r.top, -r.right, -r.bottom};
}

void clampScroll(FORMBITMAP *b) {
  RS2RECT in = BMinnerBox(b);
  // Content 5000 wide in an inner width of 3000 scrolls up to 2000. Narrower content would give a
  // negative limit, and std::clamp needs its upper bound no lower than its lower one, hence the
  // floor of 0.
  int32_t maxX = std::max(0, b->obj.head.extentW - (in.right - in.left));
  int32_t maxY = std::max(0, b->obj.head.extentH - (in.bottom - in.top));
  b->scrollX = std::clamp(b->scrollX, 0, maxX);
  b->scrollY = std::clamp(b->scrollY, 0, maxY);
}

// Gives the object the rectangle its container places it at (container twips).
void resizeTo(FORMBITMAP *b, int32_t dx, int32_t dy) {
  RS2OBJECT *c = b->obj.head.container;
  if ((!dx && !dy) || !c) return;
  // Invalidated here at the old rectangle and again after the change at the new one, so that a
  // shrinking frame leaves no remains.
  Rs2InvalidateObject(b, 0, 0);
  RS2RECT r;
  Rs2GetObjectRect(b, &r);
  r.right += dx, r.bottom += dy;
  RS2POINT delta{dx, dy};
  if (auto place = own<RS2_PLACECHILD>(c, FO_placeChild)) place(c, b, &delta, &r, 1);
  if (auto give = own<RS2_SETCHILDRECT>(c, FO_setChildRect))
    give(c, b, &r);
  else
    Rs2SetObjectRect(b, &r);
  Rs2InvalidateObject(b, 0, 0);
  FMAUTOEMBEDSELF(b, 2, nullptr);
}

// ---- slots ------------------------------------------------------------------------------

void Bitmap_getInnerRect(void *self, RS2RECT *rect) {
  if (!rect) return;
  // The object's own frame is taken off first, and the inherited slot then works on the reduced
  // rectangle. insets depends on both steps.
  FOBINNERBOX(self, rect, BMbitmap(self)->frame);
  if (auto inherited = parent<FO_GETINNERRECT>(FO_getInnerRect)) inherited(self, rect);
}

void Bitmap_sizeChanged(void *self, void *arg) {
  FORMBITMAP *b = BMbitmap(self);
  // Saved before the inherited slot runs, which may change them. They are put back only under
  // BMDOC_KEEPSCROLL, and b is touched again only once the object is known to be live.
  int32_t x = b->scrollX, y = b->scrollY;
  if (auto inherited = parent<FO_SIZECHANGED>(FO_sizeChanged)) inherited(self, arg);
  FORMMGR *d = FOdocumentOf(self);
  if (!Rs2IsLiveObject(self)) return;
  if (d && (d->head.classLayoutFlags & BMDOC_KEEPSCROLL)) b->scrollX = x, b->scrollY = y;
  if (!d || !(d->head.classLayoutFlags & BMDOC_RELAYOUTSUSPEND)) BMcontentSize(b);
}

uint16_t Bitmap_setZoneCursor(void *self, uint16_t zone) {
  FORMBITMAP *b = BMbitmap(self);
  const uint16_t editing = SEL_SELECTED | SEL_CURRENT;
  bool larger = b->obj.head.extentW > b->obj.head.width || b->obj.head.extentH > b->obj.head.height;
  // Both selection bits must be set. The content is compared with the whole object, not with the
  // inner box.
  if (zone == ZONE_BODY && (b->obj.selFlags & editing) == editing && hasPicture(b) && larger) {
    SetCursor(reinterpret_cast<HCURSOR>(BMmoduleCursor()));
    return 1;
  }
  auto inherited = parent<FO_ZONECURSOR>(FO_setZoneCursor);
  return inherited ? inherited(self, zone) : 0;
}

uint16_t Bitmap_activate(void *self, uint16_t on, uint16_t a, uint16_t c) {
  auto inherited = parent<FO_ACTIVATE>(FO_activate);
  uint16_t r = inherited ? inherited(self, on, a, c) : 0;
  // The area is updated only when realizing the palette reports a change by a nonzero result; the
  // caller still gets the inherited result.
  if (on && Rs2IsLiveObject(self) && BMrealizePalette(static_cast<FORMOBJ *>(self)))
    BMupdateArea(FOdocumentOf(self), self);
  return r;
}

// A handle of a frame that fits the picture snaps the edges it drags to
// where the picture with its frame wants them, whatever the mouse did.
uint16_t Bitmap_dragRect(void *self, uint16_t zone, RS2POINT *delta, RS2RECT *out) {
  FORMBITMAP *b = BMbitmap(self);
  FORMMGR *d = FOdocumentOf(self);
  bool suspended = d && (d->head.classLayoutFlags & BMDOC_FITSUSPEND);
  // The range test relies on the eight handles being numbered without a gap from ZONE_TOPLEFT to
  // ZONE_LEFT. Other zones, such as the body, take the inherited drag.
  if (!fitsFrame(b) || !hasPicture(b) || zone < ZONE_TOPLEFT || zone > ZONE_LEFT || suspended) {
    auto inherited = parent<FO_DRAGRECT>(FO_dragRect);
    return inherited ? inherited(self, zone, delta, out) : 0;
  }
  RS2RECT r;
  Rs2GetObjectRect(b, &r);
  RS2RECT was = r;
  int32_t right = 0, bottom = 0;
  BMwantedEdges(b, &right, &bottom);
  int32_t w = right - r.left, h = bottom - r.top;
  bool left = zone == ZONE_TOPLEFT || zone == ZONE_BOTTOMLEFT || zone == ZONE_LEFT;
  bool top = zone == ZONE_TOPLEFT || zone == ZONE_TOP || zone == ZONE_TOPRIGHT;
  bool rightEdge = zone == ZONE_TOPRIGHT || zone == ZONE_RIGHT || zone == ZONE_BOTTOMRIGHT;
  bool bottomEdge = zone == ZONE_BOTTOMRIGHT || zone == ZONE_BOTTOM || zone == ZONE_BOTTOMLEFT;
  uint16_t moved = 0;
  // The edge opposite the handle stays put. For an object from 1000 to 3000 with a wanted width of
  // 2500, a left handle gives left 500 and a delta of -500, a right handle gives right 3500 and a
  // delta of 500. A side handle leaves the other axis alone.
  if (left) r.left = r.right - w, moved |= RD_LEFT;
  if (rightEdge) r.right = r.left + w, moved |= RD_RIGHT;
  if (top) r.top = r.bottom - h, moved |= RD_TOP;
  if (bottomEdge) r.bottom = r.top + h, moved |= RD_BOTTOM;
  if (delta) {
    delta->x = left ? r.left - was.left : rightEdge ? r.right - was.right : 0;
    delta->y = top ? r.top - was.top : bottomEdge ? r.bottom - was.bottom : 0;
  }
  if (out) *out = r;
  return moved;
}

// The copy in report output shows the part of the picture the design shows.
uint16_t Bitmap_instantiate(void *self, FOLAYOUTENTRY *continuation, int32_t available, int32_t x, int32_t y,
                            void *container, void **copy, FOLAYOUTENTRY **next) {
  auto inherited = parent<FO_INSTANTIATE>(FO_instantiate);
  if (!inherited) return FMERR_NOTHERE;
  uint16_t r = inherited(self, continuation, available, x, y, container, copy, next);
  // The result is checked before the copy is looked at, and a copy that is no Bitmap has no scroll
  // fields to fill.
  if (r || !copy || !*copy || !BMisBitmap(*copy)) return r;
  FORMBITMAP *from = BMbitmap(self), *to = BMbitmap(*copy);
  to->scrollX = from->scrollX, to->scrollY = from->scrollY;
  return 0;
}

} // namespace

RS2RECT BMinnerBox(FORMBITMAP *b) {
  RS2RECT r;
  Rs2GetObjectFormRect(b, &r);
  FOBINNERBOX(b, &r, b->frame);
  return r;
}

// The fitted zoom is only as fresh as the last BMcontentSize, so that must run first after the
// picture or the frame changes.
int BMeffectiveZoom(const FORMBITMAP *b) { return b->zoom == BM_ZOOMFIT ? b->fitZoom : b->zoom; }

bool BMprinting(FORMBITMAP *b) {
  FORMMGR *d = FOdocumentOf(b);
  return d && (d->reportFlags & RPF_PRINTDEVICE);
}

void BMcontentSize(FORMBITMAP *b) {
  FORMMGR *d = FOdocumentOf(b);
  if (!d) return;
  RS2RECT in = BMinnerBox(b);
  if (!hasPicture(b)) {
    // An empty Bitmap gets exactly its inner size as content, which leaves nothing to scroll; a
    // prototype keeps its stored extent.
    if (!isPrototype(b)) b->obj.head.extentW = in.right - in.left, b->obj.head.extentH = in.bottom - in.top;
    return;
  }
  if (b->zoom == BM_ZOOMFIT) {
    int32_t pw = twipsOf(b->picture.width, 100), ph = twipsOf(b->picture.height, 100);
    // The inner size is turned from twips into pixels at 100 %: an inner width of 300 times
    // BM_TWIPS_PER_PIXEL becomes 300. This must precede BMeffectiveZoom, which reads the result.
    b->fitZoom = SrvBitmapFitZoom(&b->picture, int32_t(int64_t(in.right - in.left) * b->picture.width / pw),
                                  int32_t(int64_t(in.bottom - in.top) * b->picture.height / ph));
  }
  int z = BMeffectiveZoom(b);
  b->obj.head.extentW = twipsOf(b->picture.width, z);
  b->obj.head.extentH = twipsOf(b->picture.height, z);
  clampScroll(b);
}

// Reads the extent, so BMcontentSize must be current. With left 1000, insets of 50 and an extent
// of 2000, right is 3100; a child at 1900 that is 400 wide pushes it to 3350. Children can only
// enlarge the result.
void BMwantedEdges(FORMBITMAP *b, int32_t *right, int32_t *bottom) {
  RS2RECT r, in = insets(b);
  Rs2GetObjectRect(b, &r);
  *right = r.left + in.left + b->obj.head.extentW + in.right;
  *bottom = r.top + in.top + b->obj.head.extentH + in.bottom;
  for (RS2OBJECT *c = b->obj.head.firstChild; c; c = c->next) {
    *right = std::max(*right, r.left + c->left + c->width + in.right);
    *bottom = std::max(*bottom, r.top + c->top + c->height + in.bottom);
  }
}

void BMrefit(FORMBITMAP *b) {
  // The wanted edges are computed from this extent. After the resize it is computed again, because
  // the inner box and with it the scroll limits have changed.
  BMcontentSize(b);
  FORMMGR *d = FOdocumentOf(b);
  if (fitsFrame(b) && hasPicture(b) && !isPrototype(b) && BMinDesign(d)) {
    int32_t right = 0, bottom = 0;
    BMwantedEdges(b, &right, &bottom);
    RS2RECT r;
    Rs2GetObjectRect(b, &r);
    resizeTo(b, right - r.right, bottom - r.bottom);
    BMcontentSize(b);
  }
  BMbuildCache(b);
}

void BMdropCache(FORMBITMAP *b) {
  if (b->cache) DeleteObject(reinterpret_cast<HBITMAP>(b->cache));
  // Zeroed so that a second call does not delete the handle again, and so that BMbuildCache can
  // tell whether a new one was stored.
  b->cache = 0;
}

void BMbuildCache(FORMBITMAP *b) {
  // The old cache goes before any early return, so a Bitmap that no longer qualifies is not left
  // with an outdated one.
  BMdropCache(b);
  FORMMGR *d = FOdocumentOf(b);
  if (!hasPicture(b) || b->zoom == BM_ZOOMFIT || isPrototype(b) || !BMinDesign(d) || BMprinting(b)) return;
  HDC screen = GetDC(nullptr);
  if (!screen) return;
  if (!(GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE)) {
    // The object's zoom is combined with the document's: 150 at a scale of 512 gives 75.
    int zoom = int(int64_t(b->zoom) * docZoom(d) / 1024);
    int32_t w = 0, h = 0;
    SrvBitmapSize(&b->picture, zoom, zoom, &w, &h);
    HBITMAP cache = w > 0 && h > 0 ? CreateCompatibleBitmap(screen, w, h) : nullptr;
    HDC mem = cache ? CreateCompatibleDC(screen) : nullptr;
    if (mem) {
      HGDIOBJ old = SelectObject(mem, cache);
      RECT all{0, 0, w, h};
      bool drawn = SrvBitmapDraw(&b->picture, mem, &all, POINT{0, 0}, zoom, zoom, BM_SRCCOPY) == 0;
      // The bitmap must leave the memory DC before it can be deleted or selected into another one.
      SelectObject(mem, old);
      DeleteDC(mem);
      if (drawn) b->cache = reinterpret_cast<uintptr_t>(cache), b->cacheZoom = int16_t(zoom);
    }
    // The cache field was cleared at the start, so zero here means the DC or the drawing failed
    // and the bitmap is still ours to delete. Otherwise b owns it.
    if (cache && !b->cache) DeleteObject(cache);
  }
  ReleaseDC(nullptr, screen);
}

void BMscrollBy(FORMBITMAP *b, const RS2POINT *device, const RS2POINT *form) {
  FORMMGR *d = FOdocumentOf(b);
  // A device distance takes precedence when both are given; with neither, the distance is zero.
  RS2POINT by = form ? *form : RS2POINT{0, 0};
  if (device) {
    // One device unit in twips: the distance of two converted points.
    int32_t dev[4] = {0, 0, device->x, device->y}, tw[4];
    if (d)
      Rs2DeviceToForm(d, tw, dev, 2);
    else
      tw[0] = tw[1] = 0, tw[2] = device->x * BM_TWIPS_PER_PIXEL, tw[3] = device->y * BM_TWIPS_PER_PIXEL;
    by = {tw[2] - tw[0], tw[3] - tw[1]};
  }
  if (auto scroll = parent<RS2_SCROLL>(FO_scroll)) scroll(b, BM_SCROLLCODE, by.x, by.y, 0);
  // Added first and limited afterwards: 500 more at 1800 with a limit of 2000 ends at 2000.
  b->scrollX += by.x, b->scrollY += by.y;
  clampScroll(b);
  Rs2InvalidateObject(b, 0, 0);
}

void BMinstallLayoutSlots(OBJCLASS &c) {
  // The casts hide the signatures from the compiler, so each function must match the type its slot
  // is called with.
  c.slots[FO_getInnerRect] = reinterpret_cast<RS2PROC>(Bitmap_getInnerRect);
  c.slots[FO_sizeChanged] = reinterpret_cast<RS2PROC>(Bitmap_sizeChanged);
  c.slots[FO_setZoneCursor] = reinterpret_cast<RS2PROC>(Bitmap_setZoneCursor);
  c.slots[FO_activate] = reinterpret_cast<RS2PROC>(Bitmap_activate);
  c.slots[FO_dragRect] = reinterpret_cast<RS2PROC>(Bitmap_dragRect);
  c.slots[FO_instantiate] = reinterpret_cast<RS2PROC>(Bitmap_instantiate);
}
