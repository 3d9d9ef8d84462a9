// How a List paints: its rows of item text in the content area (one line
// height apart from the scroll origin, the selected row highlighted), the
// one-pixel frame of an open drop-down, the focus rectangle of a focused
// list, the drop-down button, and the redraw of the highlight alone when
// the selection moves.
//
// Row origins are computed only for rows 1 to the item count, in 64-bit
// arithmetic before they are clipped to the device: a List of any count
// (a fill from a table gives at most 2500, property 4 up to 65535) draws
// and highlights every row where it lies.
#include "listinternal.h"

#include "cvwform.h"
#include "fmservices.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

namespace {

template <class F> RS2PROC P(F f) { return reinterpret_cast<RS2PROC>(f); }

enum : uint16_t {
  DOC_PRINTING = 0x0001,
  ARROW_NOFRAME = 0x000C,
  ARROW_FRAMED = 0x0008,
  ARROW_PRESSED = 0x0001,
  FS_NOFRAME = 5,
};

bool printing(const FORMMGR *d) { return d && (d->objectFlags & DOC_PRINTING); }

int32_t clampDevice(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN / 2, INT32_MAX / 2)); }

void toDevice(FORMMGR *d, const RS2RECT &r, RECT &out) {
  int32_t in[4] = {r.left, r.top, r.right, r.bottom}, dev[4];
  Rs2FormToDevice(d, dev, in, 2);
  out = RECT{dev[0], dev[1], dev[2], dev[3]};
}

// The row's band in document twips (64-bit, then clamped): left and right
// of the content area, one line high.
RS2RECT rowBand(FORMLIST *l, uint16_t row, const RS2RECT &area) {
  int64_t top = int64_t(area.top) + int64_t(row - 1) * l->lineHeight - l->obj.head.rs2Values[1];
  return RS2RECT{area.left, clampDevice(top), area.right, clampDevice(top + l->lineHeight)};
}

// Paints one row: text in normal or highlight colours, opaque.
void drawRow(FORMLIST *l, HDC dc, uint16_t row, bool highlight, bool focus, const RS2RECT &area) {
  FORMMGR *d = LSdocument(l);
  RS2RECT band = rowBand(l, row, area);
  RECT r;
  toDevice(d, band, r);
  char text[256];
  LSitemText(l, row, text);
  int32_t origin[2] = {0, 0};
  LSrowOrigin(&l->obj, row, origin);
  SetTextColor(dc, GetSysColor(highlight ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  SetBkColor(dc, GetSysColor(highlight ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  ExtTextOut(dc, origin[0], origin[1], ETO_OPAQUE | ETO_CLIPPED, &r, text, UINT(strlen(text)), nullptr);
  if (focus) DrawFocusRect(dc, &r);
}

// Clips the device context to the content area; the saved state to restore.
int clipToArea(FORMMGR *d, HDC dc, const RS2RECT &area) {
  int saved = SaveDC(dc);
  RECT r;
  toDevice(d, area, r);
  IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
  return saved;
}

bool focusShown(const FORMLIST *l) { return l->form == LSF_LISTFORM && (l->obj.head.stateFlags & LSO_FOCUS); }

// The button face: its fill and a one-pixel edge, light above and left
// when raised, the other way round when pressed.
void drawButtonFace(HDC dc, const RECT &r, bool pressed) {
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  HBRUSH light = GetSysColorBrush(pressed ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT);
  HBRUSH dark = GetSysColorBrush(pressed ? COLOR_BTNHIGHLIGHT : COLOR_BTNSHADOW);
  RECT top{r.left, r.top, r.right, r.top + 1}, left{r.left, r.top, r.left + 1, r.bottom};
  RECT bottom{r.left, r.bottom - 1, r.right, r.bottom}, right{r.right - 1, r.top, r.right, r.bottom};
  FillRect(dc, &top, light);
  FillRect(dc, &left, light);
  FillRect(dc, &bottom, dark);
  FillRect(dc, &right, dark);
}

void drawArrow(FORMLIST *l, HDC dc, RECT r, bool pressed) {
  FORMFIELD *f = LSowner(l);
  FORMMGR *d = LSdocument(l);
  uint16_t flags = ARROW_NOFRAME;
  if (!f || f->frame.style != FS_NOFRAME) {
    flags = ARROW_FRAMED;
    r.right += 1, r.top -= 1, r.bottom += 1;
  }
  if (pressed) flags |= ARROW_PRESSED;
  drawButtonFace(dc, r, flags & ARROW_PRESSED);
  if (d && (d->docFlags & DF_DESIGNMODE)) {
    // The design view shows the system's combo-box arrow in the button.
    if (HBITMAP arrow = LoadBitmap(nullptr, MAKEINTRESOURCE(OBM_COMBO))) {
      HDC mem = CreateCompatibleDC(dc);
      HGDIOBJ old = SelectObject(mem, arrow);
      BITMAP bm{};
      GetObject(arrow, sizeof bm, &bm);
      BitBlt(dc, (r.left + r.right - bm.bmWidth) / 2, (r.top + r.bottom - bm.bmHeight) / 2, bm.bmWidth,
             bm.bmHeight, mem, 0, 0, SRCCOPY);
      SelectObject(mem, old);
      DeleteDC(mem);
      DeleteObject(arrow);
      return;
    }
  }
  int u = std::max<int>(1, (r.right - r.left) / 12), c = (r.left + r.right) / 2, top = r.top;
  POINT arrow[7] = {{c - u, top + 2 * u},     {c + u, top + 2 * u}, {c + u, top + 7 * u},
                    {c + 4 * u, top + 7 * u}, {c, top + 11 * u},    {c - 4 * u, top + 7 * u},
                    {c - u, top + 7 * u}};
  HGDIOBJ oldBrush = SelectObject(dc, GetSysColorBrush(COLOR_BTNTEXT));
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
  Polygon(dc, arrow, 7);
  PatBlt(dc, c - 4 * u, top + 13 * u, 8 * u, u, PATCOPY);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
}

// The button's device rectangle: the rightmost 255 twips of the owner's inner rectangle.
bool arrowRect(FORMLIST *l, RECT &out) {
  FORMFIELD *f = LSowner(l);
  FORMMGR *d = LSdocument(l);
  if (!f || !d) return false;
  RS2RECT r;
  Rs2GetObjectFormRect(f, &r);
  if (auto inner = LSownSlot<FO_GETINNERRECT>(f, FO_getInnerRect)) inner(f, &r);
  r.left = std::max(r.left, r.right - LS_ARROW_WIDTH);
  toDevice(d, r, out);
  return true;
}

uint16_t inherited(void *self, const RS2RECT *rect) {
  auto parent = LSparentSlot<FO_DRAW>(FO_draw);
  return parent ? parent(self, rect) : 0;
}

void drawRows(FORMLIST *l, HDC dc, const RS2RECT &clip, const RS2RECT &area) {
  FORMMGR *d = LSdocument(l);
  RS2RECT box;
  if (!Rs2IntersectRect(&box, &clip, &area) || l->lineHeight <= 0) return;
  int64_t sy = l->obj.head.rs2Values[1];
  int64_t first = (sy + (box.top - area.top)) / l->lineHeight + 1; // the row at the clip box's top
  int64_t last = (sy + (box.bottom - area.top) + l->lineHeight - 1) / l->lineHeight;
  last = std::min<int64_t>(last, l->items.count);
  RECT fill;
  toDevice(d, box, fill);
  if (!printing(d)) FillRect(dc, &fill, GetSysColorBrush(COLOR_WINDOW));
  SetBkMode(dc, printing(d) ? TRANSPARENT : OPAQUE);
  for (int64_t row = std::max<int64_t>(first, 1); row <= last; ++row) {
    bool hi = row == l->selected && !(l->state & LSS_OUTSIDE);
    drawRow(l, dc, uint16_t(row), hi, false, area);
  }
  if (focusShown(l)) {
    uint16_t row = l->selected ? l->selected : 1;
    RECT r;
    toDevice(d, rowBand(l, row, area), r);
    DrawFocusRect(dc, &r);
  }
}

uint16_t List_draw(void *self, const RS2RECT *rect) {
  FORMLIST *l = LSlist(self);
  FORMMGR *d = LSdocument(l);
  if (!d || !rect) return inherited(self, rect);
  uintptr_t held = FMGETDC(d);
  if (!held) return inherited(self, rect);
  HDC dc = reinterpret_cast<HDC>(held);
  if (l->form == LSF_DROPDOWNFORM && !(l->state & LSS_OPEN)) {
    RS2RECT own;
    Rs2GetObjectFormRect(l, &own);
    RECT r;
    toDevice(d, own, r);
    drawArrow(l, dc, r, l->state & LSS_PRESSED);
    FMRELEASEDC(d);
    return inherited(self, rect);
  }
  if (l->form == LSF_DROPDOWNFORM) {
    RECT button;
    if (arrowRect(l, button)) drawArrow(l, dc, button, l->state & LSS_PRESSED);
  }
  if (!l->contentWidth) LSmeasureItems(&l->obj, held);
  if (LSisOpen(l)) {
    RS2RECT own;
    Rs2GetObjectFormRect(l, &own);
    RECT r;
    toDevice(d, own, r);
    FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
  }
  RS2RECT area = LScontentArea(l);
  int saved = clipToArea(d, dc, area);
  HFONT font = LScreateFont(d);
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  drawRows(l, dc, *rect, area);
  if (old) SelectObject(dc, old);
  if (font) DeleteObject(font);
  RestoreDC(dc, saved);
  FMRELEASEDC(d);
  return inherited(self, rect);
}

} // namespace

void LSitemText(const FORMLIST *l, uint16_t row, char out[256]) {
  out[0] = 0;
  if (!row || row > l->items.count || !l->items.values) return;
  Rs2ValueToText(&l->items.values[row - 1], 0, out, 256);
}

extern "C" {

int LSrowOrigin(FORMOBJ *list, uint16_t row, int32_t out[2]) {
  FORMLIST *l = LSlist(list);
  out[0] = out[1] = 0;
  FORMMGR *d = LSdocument(l);
  if (!d || !row || row > l->items.count) return 0;
  RS2RECT area = LScontentArea(l);
  RS2RECT band = rowBand(l, row, area);
  int32_t in[2] = {clampDevice(int64_t(area.left) + l->charWidth - l->obj.head.rs2Values[0]), band.top};
  Rs2FormToDevice(d, out, in, 1);
  return 1;
}

void LSdrawSelection(FORMOBJ *list, uint16_t row, uint16_t focus) {
  FORMLIST *l = LSlist(list);
  FORMMGR *d = LSdocument(l);
  if (!d || row > l->items.count || (l->obj.head.stateFlags & LSO_OUTPUTCOPY)) return;
  if (l->form == LSF_DROPDOWNFORM && !(l->state & LSS_OPEN)) return;
  uintptr_t held = FMGETDC(d);
  if (!held) return;
  HDC dc = reinterpret_cast<HDC>(held);
  if (!l->contentWidth) LSmeasureItems(list, held);
  RS2RECT area = LScontentArea(l);
  int saved = clipToArea(d, dc, area);
  HFONT font = LScreateFont(d);
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  bool withFocus = focus && focusShown(l);
  uint16_t previous = l->selected ? l->selected : 1;
  if ((previous != row || !row) && previous <= l->items.count)
    drawRow(l, dc, previous, false, withFocus && !row, area);
  if (row) drawRow(l, dc, row, true, withFocus, area);
  if (old) SelectObject(dc, old);
  if (font) DeleteObject(font);
  RestoreDC(dc, saved);
  FMRELEASEDC(d);
}

void LSredrawArrow(FORMOBJ *list, uint16_t pressed) {
  FORMLIST *l = LSlist(list);
  FORMMGR *d = LSdocument(l);
  RECT r;
  if (!d || !arrowRect(l, r)) return;
  if (uintptr_t held = FMGETDC(d)) {
    drawArrow(l, reinterpret_cast<HDC>(held), r, pressed);
    FMRELEASEDC(d);
  }
}

} // extern "C"

void LSinstallDrawSlots(OBJCLASS &c) { c.slots[FO_draw] = P(List_draw); }
