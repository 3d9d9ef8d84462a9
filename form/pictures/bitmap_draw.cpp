// Drawing a Bitmap: the frame and fill, then the picture inside the
// frame's inner box at the effective zoom times the document's zoom (the
// printer's resolution when printing, as every other measure), its top-left
// corner moved by the scroll position. On the screen the cache rendered at
// the same zoom is copied instead of drawing the picture again. A picture
// that cannot be drawn leaves the inner box white; an empty Bitmap on a
// report page draws nothing. Then the edit highlight of a field's value
// object being edited, the scroll bars asked for, and the children inside
// the inner box.
#include "bitmap_parts.h"

#include "fmneighbours.h"
#include "fmservices.h"
#include "formfield.h"

#include <windows.h>

#include <algorithm>

namespace {

template <class F> F parent(int slot) { return Rs2ParentSlot<F>(&BitmapClass, slot); }

enum : uint16_t { kHBar = 0x0014, kVBar = 0x0028 }; // layout-flag pairs of the scroll bars

bool inReport(const FORMMGR *d) { return d && (d->objectFlags & DOF_OUTPUTDEVICE); }

struct Placement {
  RECT inner;   // device units
  POINT origin; // of the picture's top-left corner, from the inner box's
  int zx, zy;   // zoom in percent, device pixels per picture pixel
};

Placement place(FORMBITMAP *b, FORMMGR *d) {
  RS2RECT in = BMinnerBox(b);
  int z = BMeffectiveZoom(b);
  int32_t w = int32_t(int64_t(b->picture.width) * BM_TWIPS_PER_PIXEL * z / 100);
  int32_t h = int32_t(int64_t(b->picture.height) * BM_TWIPS_PER_PIXEL * z / 100);
  int32_t box[4] = {in.left, in.top, in.right, in.bottom};
  int32_t pic[4] = {in.left - b->scrollX, in.top - b->scrollY, in.left - b->scrollX + w,
                    in.top - b->scrollY + h};
  int32_t dbox[4], dpic[4];
  Rs2FormToDevice(d, dbox, box, 2);
  Rs2FormToDevice(d, dpic, pic, 2);
  Placement p;
  p.inner = RECT{dbox[0], dbox[1], dbox[2], dbox[3]};
  p.zx = int(int64_t(dpic[2] - dpic[0]) * 100 / std::max<int>(1, b->picture.width));
  p.zy = int(int64_t(dpic[3] - dpic[1]) * 100 / std::max<int>(1, b->picture.height));
  p.origin = POINT{dpic[0] - dbox[0], dpic[1] - dbox[1]};
  return p;
}

// Copies the cache when it was rendered at the zoom shown; 1 when it did.
bool blitCache(FORMBITMAP *b, HDC dc, const Placement &p) {
  if (!b->cache || BMprinting(b) || b->cacheZoom != p.zx || b->cacheZoom != p.zy) return false;
  HDC mem = CreateCompatibleDC(dc);
  if (!mem) return false;
  HGDIOBJ old = SelectObject(mem, reinterpret_cast<HBITMAP>(b->cache));
  int x = p.inner.left + p.origin.x, y = p.inner.top + p.origin.y;
  int sx = std::max(0, p.inner.left - x), sy = std::max(0, p.inner.top - y);
  BitBlt(dc, x + sx, y + sy, p.inner.right - (x + sx), p.inner.bottom - (y + sy), mem, sx, sy, b->rop);
  SelectObject(mem, old);
  DeleteDC(mem);
  return true;
}

void drawPicture(FORMBITMAP *b, FORMMGR *d, HDC dc) {
  Placement p = place(b, d);
  if (p.inner.right <= p.inner.left || p.inner.bottom <= p.inner.top) return;
  if (blitCache(b, dc, p)) return;
  if (SrvBitmapDraw(&b->picture, dc, &p.inner, p.origin, p.zx, p.zy, b->rop))
    FillRect(dc, &p.inner, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
}

void drawScrollBars(FORMBITMAP *b) {
  auto scroll = Rs2Slot<RS2_SCROLL>(Rs2Head(b)->cls, FO_scroll);
  uint16_t f = b->obj.head.layoutFlags;
  if (!scroll) return;
  if ((f & kHBar) == kHBar) scroll(b, BM_HSCROLLBAR, 0, 0, 0);
  if ((f & kVBar) == kVBar) scroll(b, BM_VSCROLLBAR, 0, 0, 0);
}

void drawChildren(FORMBITMAP *b, FORMMGR *d, HDC dc, const RS2RECT *area) {
  auto inherited = parent<FO_DRAW>(FO_draw);
  if (!b->obj.head.firstChild || !inherited) return;
  RS2RECT in = BMinnerBox(b);
  int32_t box[4] = {in.left, in.top, in.right, in.bottom}, dev[4];
  Rs2FormToDevice(d, dev, box, 2);
  int saved = SaveDC(dc);
  if (IntersectClipRect(dc, dev[0], dev[1], dev[2], dev[3]) != NULLREGION) inherited(b, area);
  RestoreDC(dc, saved);
}

uint16_t Bitmap_draw(void *self, const RS2RECT *area) {
  FORMBITMAP *b = BMbitmap(self);
  FORMMGR *d = FOdocumentOf(self);
  if (!d) return 0;
  bool empty = SrvBitmapIsEmpty(&b->picture);
  if (inReport(d) && empty) return 0;
  HDC dc = reinterpret_cast<HDC>(FMGETDC(d));
  RS2RECT outer;
  Rs2GetObjectFormRect(self, &outer);
  FOBDRAWBOX(self, &outer, FM_TRANSPARENT, FILLVALUE{FM_NOCOLOUR, 0, 0}, b->frame);
  if (!empty && dc) drawPicture(b, d, dc);
  const uint16_t edited = uint16_t{SEL_VALUEOBJECT} | uint16_t{SEL_CURRENT};
  if ((b->obj.selFlags & edited) == edited && !BMprinting(b) && b->obj.ownerObj)
    BMmarkEditing(b->obj.ownerObj, 1, 1);
  drawScrollBars(b);
  if (dc) drawChildren(b, d, dc, area);
  FMRELEASEDC(d);
  return 0;
}

} // namespace

void BMinstallDrawSlots(OBJCLASS &c) { c.slots[FO_draw] = reinterpret_cast<RS2PROC>(Bitmap_draw); }
