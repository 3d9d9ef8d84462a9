// How a Multirecord paints: its frame, fill and pattern over its rectangle
// (cut to the visible area, so that a huge region draws a rectangle of
// screen size), in design mode the placeholders of the cells that have no
// copy yet ("Datensatz 2", "Datensatz 3" ... in fill order), then its
// children. A paint also brings the copies in step with the document's
// mode: the document's change of mode reaches no object's own mode slot,
// so the region makes its copies at the first paint in data mode and drops
// them at the first paint in design.
#include "fmmultirecord.h"

#include "fmregion.h"
#include "fmservices.h"
#include "multirecord_internal.h"

#include <cvwform.h>
#include <win/gdi.h>
#include <win/user.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace mr;

namespace {

enum : unsigned { kPlaceholderText = 282 }; // "Datensatz %d"
constexpr int kTextMax = 79;
constexpr int32_t kDeviceLimit = 32767;
constexpr int32_t kPlaceholderPoints = 8;

bool inFormData(const FORMMGR *d) { return d && !inDesign(d) && !isReport(d); }

void keepCopiesForMode(FORMMULTIREC *m, FORMMGR *d) {
  if (!m->master || (m->obj.head.stateFlags & SF_OUTPUTCOPY) || isPrototype(m)) return;
  if (inDesign(d) && m->master->nextCopy) MRdeleteCopies(&m->obj);
  if (inFormData(d) && !m->master->nextCopy && across(m) * down(m) > 1) MRlayoutCopies(&m->obj, 1);
}

// The area that can be seen: the window's client area, else the page, in document units.
RS2RECT visibleArea(FORMMGR *d) {
  int32_t dev[4] = {0, 0, kDeviceLimit, kDeviceLimit};
  RECT client{};
  if (d->window && GetClientRect(HWND(d->window), &client))
    dev[0] = client.left, dev[1] = client.top, dev[2] = client.right, dev[3] = client.bottom;
  int32_t form[4] = {0, 0, 0, 0};
  Rs2DeviceToForm(d, form, dev, 2);
  return RS2RECT{form[0], form[1], form[2], form[3]};
}

// The region's rectangle with the edges outside the area pulled in to one twip beyond it.
RS2RECT frameWithin(FORMMULTIREC *m, const RS2RECT &area) {
  RS2RECT r;
  Rs2GetObjectFormRect(m, &r);
  int32_t inset = std::max<int32_t>(m->frame.thickness, 0) + 1;
  if (r.left < area.left - inset) r.left = area.left - inset;
  if (r.top < area.top - inset) r.top = area.top - inset;
  if (r.right > area.right + inset) r.right = area.right + inset;
  if (r.bottom > area.bottom + inset) r.bottom = area.bottom + inset;
  return r;
}

uint16_t Multirecord_draw(void *self, const RS2RECT *update) {
  FORMMULTIREC *m = MRregion(self);
  FORMMGR *d = docOf(self);
  keepCopiesForMode(m, d);
  auto parent = parentSlot<FO_DRAW>(FO_draw);
  if (!d) return parent ? parent(self, update) : 0;
  RS2RECT area = visibleArea(d);
  if (update) Rs2IntersectRect(&area, &area, update);
  RS2RECT frame = frameWithin(m, area);
  uint32_t pattern = uint32_t(m->fill[0]) | uint32_t(m->fill[1]) << 8 | uint32_t(m->fill[2]) << 16 |
                     uint32_t(m->fill[3]) << 24;
  FOBDRAWBOX(self, &frame, m->colour, FILLVALUE{pattern, m->fill[4], 0}, m->frame);
  if (Rs2IsRectEmpty(&area)) return 0;
  uintptr_t dc = FMGETDC(d);
  int saved = dc ? SaveDC(HDC(dc)) : 0;
  if (dc) {
    int32_t dev[4];
    Rs2FormToDevice(d, dev, &area.left, 2);
    IntersectClipRect(HDC(dc), dev[0], dev[1], dev[2], dev[3]);
  }
  if (inDesign(d)) MRdrawPlaceholders(&m->obj);
  uint16_t r = parent ? parent(self, update) : 0;
  if (dc) RestoreDC(HDC(dc), saved);
  FMRELEASEDC(d);
  return r;
}

struct DrawSlots {
  DrawSlots() { MultirecordClass.slots[FO_draw] = P(Multirecord_draw); }
} g_drawSlots;

} // namespace

extern "C" void MRdrawPlaceholders(FORMOBJ *region) {
  FORMMULTIREC *m = MRregion(region);
  if (!m->master) return;
  RS2RECT base;
  Rs2GetObjectFormRect(m->master, &base);
  int16_t k = 0;
  for (int16_t outer = 0; outer < (rowOrder(m) ? down(m) : across(m)); ++outer)
    for (int16_t inner = 0; inner < (rowOrder(m) ? across(m) : down(m)); ++inner, ++k)
      MRdrawPlaceholder(region, rowOrder(m) ? inner : outer, rowOrder(m) ? outer : inner, &base, k);
}

extern "C" void MRdrawPlaceholder(FORMOBJ *region, int16_t c, int16_t r, const RS2RECT *base, int16_t k) {
  FORMMULTIREC *m = MRregion(region);
  FORMMGR *d = docOf(region);
  if ((!c && !r) || !d || !base || !d->dc) return;
  int32_t w = base->right - base->left, h = base->bottom - base->top;
  int32_t form[4] = {base->left + c * (w + m->gapX), base->top + r * (h + m->gapY), 0, 0};
  form[2] = form[0] + w, form[3] = form[1] + h;
  int32_t dev[4];
  Rs2FormToDevice(d, dev, form, 2);
  HDC dc = HDC(d->dc);
  HGDIOBJ brush = SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
  Rectangle(dc, dev[0], dev[1], dev[2], dev[3]);
  SelectObject(dc, brush);
  char pattern[kTextMax + 1] = "Datensatz %d", text[kTextMax + 1];
  if (FMloadString(kPlaceholderText, pattern, sizeof pattern) <= 0) std::strcpy(pattern, "Datensatz %d");
  std::snprintf(text, sizeof text, pattern, k + 1);
  int32_t pt[2] = {0, kPlaceholderPoints * 20}, px[2] = {0, 10};
  Rs2FormToDevice(d, px, pt, 1);
  HFONT font =
      CreateFont(-std::max<int32_t>(1, px[1]), 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Liberation Sans");
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  int mode = SetBkMode(dc, TRANSPARENT);
  RECT cell{dev[0], dev[1], dev[2], dev[3]};
  DrawText(dc, text, -1, &cell, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
  SetBkMode(dc, mode);
  if (font) {
    SelectObject(dc, old);
    DeleteObject(font);
  }
}
