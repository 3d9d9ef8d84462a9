// The Crosstab's painting: the background, the coloured bands of its
// three areas, its cells (clipped so that scrolled columns never show over
// the category area), the grid in one of five styles, and in design the
// virtual continuation of the grid to the Crosstab's edges, labelled
// "Spalte %d" and "Zeile %d", that shows how further columns and rows will
// appear. Also the inner rectangle (the frame margins) each style implies.
//
// Twips are turned into device units through the document's mapping;
// "one pixel" is the document's size of one device pixel in twips.
#include "crosstab_internal.h"

#include "cvwform.h"
#include "fmtableframe.h"

#include <srv.h>
#include <win/gdi.h>

#include <algorithm>
#include <cstdio>

using namespace ct;

namespace {

enum : int { kMinMarginPixels = 3, kLabelFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE };
enum : uint16_t { kShadeFactor = 128 };
// Keeps the red, green and blue bytes. The top byte is not part of the colour; in a grid colour it
// selects the raster operation in CTdrawGrid.
constexpr uint32_t kRgb = 0x00FFFFFF;

OBJCLASS *cls() { return &CrosstabClass; }

// Converts the two corners as two points. Without a document the result is the empty rectangle at
// 0, 0.
RS2RECT toDevice(FORMMGR *d, const RS2RECT &r) {
  int32_t in[4] = {r.left, r.top, r.right, r.bottom}, out[4] = {0, 0, 0, 0};
  if (d) Rs2FormToDevice(d, out, in, 2);
  return RS2RECT{out[0], out[1], out[2], out[3]};
}

// The style drawn: the margin styles need 75 twips of at least 3 pixels both ways.
uint16_t effectiveStyle(FORMCROSSTAB *t, FORMMGR *d) {
  uint16_t s = t->gridStyle;
  if (s == CTG_MARGIN || s == CTG_DOUBLE) {
    RS2POINT m = deviceSize(d, CT_GAP, CT_GAP);
    // At 96 dpi and without scaling 75 twips are 5 pixels and the margins are drawn; once they
    // shrink to 2 pixels the double lines would run together, so the single grid takes over.
    if (!d || m.x < kMinMarginPixels || m.y < kMinMarginPixels) return CTG_SINGLE;
  }
  return s;
}

// Takes off the base class's margins first, then the room the grid lines of the drawn style need.
// It asks effectiveStyle, as CTdrawGrid does, so the margins also follow the fallback to the
// single style. With pixels of 15 twips, CTG_MARGIN takes 90 twips at the left and right and 75 at
// the top and bottom.
void Crosstab_getInnerRect(void *self, RS2RECT *r) {
  callParent<FO_GETINNERRECT>(cls(), FO_getInnerRect, self, r);
  if (!r) return;
  FORMCROSSTAB *t = CTcrosstab(self);
  FORMMGR *d = FOdocumentOf(t);
  RS2POINT px = pixelTwips(d);
  switch (effectiveStyle(t, d)) {
  case CTG_NONE: return;
  case CTG_3D:
    r->left += CT_HALFGAP, r->top += CT_HALFGAP, r->right -= CT_HALFGAP;
    r->bottom -= CT_HALFGAP - px.y;
    return;
  case CTG_MARGIN:
  case CTG_DOUBLE:
    r->top += CT_GAP, r->bottom -= CT_GAP;
    r->left += CT_GAP + px.x, r->right -= CT_GAP + px.x;
    // The double style needs one more pixel at the right and bottom, matching the boxes that
    // Grid::outlines pulls in by one pixel there.
    if (t->gridStyle == CTG_DOUBLE) r->bottom -= px.y, r->right -= px.x;
    return;
  default: r->top += px.y, r->bottom -= 2 * px.y, r->left += px.x, r->right -= 2 * px.x; return;
  }
}

// LineTo leaves out the end point, so x1 and y1 lie one pixel past the last one drawn on a
// straight line.
void line(HDC dc, int x0, int y0, int x1, int y1) {
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
}

// The right and bottom edges are exclusive. Empty or reversed bands, which small sizes can
// produce, are skipped.
void band(HDC dc, HBRUSH b, int l, int t, int r, int bo) {
  if (r <= l || bo <= t) return;
  RECT rc{l, t, r, bo};
  FillRect(dc, &rc, b);
}

// Draws a cell chain through each cell's own slot 6, moved by dx.
void drawChain(FORMCELL *first, int32_t dx, const RS2RECT &clipForm) {
  for (FORMCELL *c = first; c; c = c->next) {
    RS2RECT r, cut;
    Rs2GetObjectFormRect(c, &r);
    Rs2OffsetRect(&r, dx, 0);
    if (!Rs2IntersectRect(&cut, &r, &clipForm)) continue;
    // The cell gets its whole moved rectangle, not the visible cut, so its contents keep their
    // layout; the clip region set by drawCells does the cutting.
    if (auto draw = slotOf<FO_DRAW>(c, FO_draw)) draw(c, &r);
  }
}

// The category cells come first because IntersectClipRect can only shrink the region. After them
// it is narrowed to start at the summary cell's left edge, and the scrolled column and summary
// cells are drawn inside that.
void drawCells(FORMCROSSTAB *t, FORMMGR *d, HDC dc, const RS2RECT &inner, const RS2RECT &me) {
  RS2RECT dev = toDevice(d, inner);
  int saved = SaveDC(dc);
  if (IntersectClipRect(dc, dev.left, dev.top, dev.right, dev.bottom) != NULLREGION) {
    drawChain(t->categoryCell, 0, inner);
    RS2RECT right = inner;
    if (t->summaryCell) right.left = std::max(right.left, me.left + t->summaryCell->obj.head.left);
    RS2RECT rdev = toDevice(d, right);
    if (right.left < right.right &&
        IntersectClipRect(dc, rdev.left, rdev.top, rdev.right, rdev.bottom) != NULLREGION) {
      // A scroll value of 300 moves the column and summary cells 300 twips to the left; category
      // cells are drawn with 0 and stay in place.
      int32_t dx = -t->obj.head.rs2Values[0];
      drawChain(t->columnCell, dx, right);
      drawChain(t->summaryCell, dx, right);
    }
  }
  RestoreDC(dc, saved);
}

// Paints from back to front: frame and background, area colours, cells, then the grid over them.
// Everything runs under a clip to the rectangle passed in, which the closing RestoreDC lifts.
uint16_t Crosstab_draw(void *self, const RS2RECT *rect) {
  FORMCROSSTAB *t = CTcrosstab(self);
  FORMMGR *d = FOdocumentOf(t);
  if (!d || !d->dc || !rect) return 0;
  HDC dc = reinterpret_cast<HDC>(d->dc);
  RS2RECT dev = toDevice(d, *rect);
  int saved = SaveDC(dc);
  bool visible = IntersectClipRect(dc, dev.left, dev.top, dev.right, dev.bottom) != NULLREGION;
  RS2RECT me;
  Rs2GetObjectFormRect(t, &me);
  if (visible) {
    int32_t box[4] = {dev.left, dev.top, dev.right, dev.bottom};
    SrvDrawFrame(d->dc, box, t->colour, SRVFILL{FM_NOCOLOUR, 0, 0}, SRVFRAME{FS_NONE, FM_TRANSPARENT, 1});
    RS2RECT inner = me, cut;
    Crosstab_getInnerRect(t, &inner);
    // The calls below use the cut in either case, so without an overlap it gets defined values.
    if (!Rs2IntersectRect(&cut, &inner, rect)) cut = RS2RECT{0, 0, 0, 0};
    for (FORMCELL *c : {t->columnCell, t->categoryCell, t->summaryCell})
      CTfillAreaBackground(&t->obj, c, &me, &cut);
    // In a running form the cells appear only while CTF_RUNNING is set; background and grid are
    // drawn without it.
    if ((t->ctFlags & CTF_RUNNING) || isDesign(d)) drawCells(t, d, dc, cut, me);
  }
  if (t->columnCell && t->categoryCell && t->summaryCell) {
    RS2RECT inner = me, cut;
    // The base class's rectangle is used here, not Crosstab_getInnerRect: the grid lines lie in
    // the very margin the latter takes off.
    callParent<FO_GETINNERRECT>(cls(), FO_getInnerRect, self, &inner);
    if (Rs2IntersectRect(&cut, &inner, rect)) {
      if (t->gridStyle == CTG_3D)
        CTdraw3DFrame(d->dc, &t->obj, &cut);
      else
        CTdrawGrid(d->dc, &t->obj, &cut);
    }
  }
  // With neither a background colour nor a grid style the Crosstab has no outline of its own, so
  // this call is made for it.
  if (t->colour == FM_TRANSPARENT && t->gridStyle == CTG_NONE) FOBFRAMEOBJECT(self, rect);
  RestoreDC(dc, saved);
  return 0;
}

// ---- the grid ------------------------------------------------------------------------------

struct Grid {
  // Borrowed from CTdrawGrid, which selects pen, font, text colour and raster operation before it
  // calls the methods.
  HDC dc;
  FORMCROSSTAB *t;
  FORMMGR *d;
  // The style to draw, which may differ from the stored one: CTG_NONE arrives here as CTG_SINGLE
  // in design.
  uint16_t style;
  RS2RECT D;     // inner rectangle, device
  RS2POINT S;    // the summary cell's top-left corner, device
  RS2POINT w;    // 37 twips, device
  RS2POINT m;    // 75 twips, device
  RS2POINT C;    // one virtual cell (summary cell + 1 twip), device
  RS2RECT inner; // twips
  bool design;

  // Converts a position, including the origin of the mapping; lengths such as w, m and C come from
  // deviceSize instead.
  int32_t devX(int32_t twipsX) const { return toDevice(d, RS2RECT{twipsX, 0, twipsX, 0}).left; }
  int32_t devY(int32_t twipsY) const { return toDevice(d, RS2RECT{0, twipsY, 0, twipsY}).top; }

  // The single style runs through from top to bottom. The other styles stop at the gap between the
  // column area and the summary area: with D.top 0, D.bottom 100, S.y 40 and m.y 5 the pieces run
  // from 5 to 35 and from 40 to 95.
  void vertical(int x) const {
    if (style == CTG_SINGLE) return line(dc, x, D.top, x, D.bottom - 1);
    line(dc, x, D.top + m.y, x, S.y - m.y);
    line(dc, x, S.y, x, D.bottom - m.y);
  }
  // The same split sideways, leaving out the gap between the category area and the summary area.
  void horizontal(int y) const {
    if (style == CTG_SINGLE) return line(dc, D.left, y, D.right - 1, y);
    line(dc, D.left + m.x, y, S.x - m.x, y);
    line(dc, S.x, y, D.right - m.x, y);
  }
  // The format may come from the string table, so that string must take exactly one int, as the
  // fallback texts do. Longer text is cut to fit the buffer.
  void label(const char *format, int counter, RECT r) const {
    char text[64];
    std::snprintf(text, sizeof text, format, counter);
    DrawText(dc, text, -1, &r, kLabelFormat);
  }

  // Draws the fixed lines: the outer frame, then the separators between the areas, then a box
  // around each area, as the style asks. With S.x 60, m.x 5 and w.x 2 the category box ends at 55,
  // the summary box starts at 60 and the double style's separator runs between them at 58.
  void outlines() const {
    RS2RECT o{D.left, D.top, D.right - 1, D.bottom - 1};
    TFdrawRectOutline(reinterpret_cast<uintptr_t>(dc), &o);
    if (style == CTG_DOUBLE) {
      RS2RECT i{D.left + w.x, D.top + w.y, D.right - 2 - w.x, D.bottom - 2 - w.y};
      TFdrawRectOutline(reinterpret_cast<uintptr_t>(dc), &i);
    }
    if (style == CTG_SINGLE || style == CTG_DOUBLE) {
      line(dc, S.x - w.x, D.top, S.x - w.x, D.bottom - 1);
      line(dc, D.left, S.y - w.y, D.right - 1, S.y - w.y);
    }
    if (style == CTG_MARGIN || style == CTG_DOUBLE) {
      int less = style == CTG_DOUBLE ? 1 : 0;
      RS2RECT sum{S.x, S.y, D.right - m.x - less, D.bottom - m.y - less};
      RS2RECT cat{D.left + m.x, S.y, S.x - m.x, sum.bottom};
      RS2RECT col{S.x, D.top + m.y, sum.right, S.y - m.y};
      for (const RS2RECT &r : {sum, cat, col}) TFdrawRectOutline(reinterpret_cast<uintptr_t>(dc), &r);
    }
  }

  // First draws the right edge of each real column, then continues with virtual columns as wide as
  // the summary cell until the inner rectangle ends. The summary cell must exist.
  void columns(const char *format) const {
    int32_t scroll = t->obj.head.rs2Values[0];
    int cursor = S.x;
    bool full = false;
    for (FORMCELL *c = t->columnCell; c; c = c->next) {
      // The room left between the cell's right edge and the Crosstab's, where scrolling adds to
      // it. For a width of 5000, a cell at 1000 with width 1500 and no scrolling it is 2500, and
      // the line falls at 2501 twips.
      int32_t rest = t->obj.head.width - c->obj.head.left - c->obj.head.width + scroll;
      int32_t x = inner.left + c->obj.head.left + c->obj.head.width - scroll + 1;
      // The last column gets its line only when more than CT_MINREST remains after it. Edges
      // scrolled to or past the summary cell's left side are left out, as they would cross the
      // category area.
      if ((c->next || rest > CT_MINREST) && x - inner.left > t->summaryCell->obj.head.left &&
          x <= inner.right)
        vertical(devX(x));
      // Another column of this width would not fit, so no virtual ones follow.
      if (c->obj.head.width > rest) {
        full = true;
        break;
      }
      cursor = devX(x);
    }
    // A virtual width that rounds to 0 pixels would keep the loops below from ending.
    if (full || C.x <= 0) return;
    RECT lr{0, style == CTG_SINGLE ? D.top : D.top + m.y, cursor, S.y - m.y};
    // The first virtual column is number 2, following the single column cell of the design.
    int counter = 2;
    cursor += C.x;
    // Columns that end left of the summary area are counted but not drawn, so the numbering stays
    // right.
    for (; cursor < S.x; cursor += C.x) lr.right = cursor, ++counter;
    // With the last real edge at 100, C.x 40 and D.right 200, the lines fall at 140 and 180,
    // labelled 2 and 3; the next would be at 220, so the remaining piece gets neither line nor
    // label.
    for (; cursor < D.right; cursor += C.x) {
      lr.left = lr.right, lr.right = cursor;
      if (design) label(format, counter, lr);
      ++counter;
      vertical(cursor);
    }
  }

  // Works like columns, but downwards along the category cells, with the labels in the category
  // area. Scrolling does not enter into it.
  void rows(const char *format) const {
    int cursor = S.y;
    bool full = false;
    for (FORMCELL *c = t->categoryCell; c; c = c->next) {
      int32_t rest = t->obj.head.height - c->obj.head.top - c->obj.head.height;
      int32_t y = inner.top + c->obj.head.top + c->obj.head.height + 1;
      if ((c->next || rest > CT_MINREST) && y <= inner.bottom) horizontal(devY(y));
      if (c->obj.head.height > rest) {
        full = true;
        break;
      }
      cursor = devY(y);
    }
    if (full || C.y <= 0) return;
    // The bottom starts at the last real row's edge and becomes the top of the first virtual row
    // in the loop.
    RECT lr{style == CTG_SINGLE ? D.left : D.left + m.x, 0, S.x - m.x, cursor};
    int counter = 2;
    for (cursor += C.y; cursor < D.bottom; cursor += C.y) {
      lr.top = lr.bottom, lr.bottom = cursor;
      if (design) label(format, counter, lr);
      ++counter;
      horizontal(cursor);
    }
  }
};

// The result points into buf or at the fallback, so buf must live as long as the text is used.
const char *text(uint16_t id, char *buf, int size, const char *fallback) {
  if (FMloadString(id, buf, size) <= 0) return fallback;
  return buf;
}

} // namespace

extern "C" void CTfillAreaBackground(FORMOBJ *crosstab, FORMCELL *cell, const RS2RECT *object,
                                     const RS2RECT *inner) {
  FORMCROSSTAB *t = CTcrosstab(crosstab);
  FORMMGR *d = FOdocumentOf(t);
  // A cell of the Crosstab's own colour needs no painting, as the background already shows it.
  if (!cell || !d || !d->dc || cell->colour == FM_TRANSPARENT || cell->colour == t->colour) return;
  RS2RECT r = cellRect(cell);
  Rs2OffsetRect(&r, object->left, object->top);
  // Stretches the area beyond its cell: column cells to the right edge, category cells to the
  // bottom, summary cells both ways.
  if (cell->kind != CELL_CATEGORY) r.right = inner->right;
  if (cell->kind != CELL_COLUMN) r.bottom = inner->bottom;
  RS2RECT dev = toDevice(d, r);
  HDC dc = reinterpret_cast<HDC>(d->dc);
  HBRUSH brush = CreateSolidBrush(cell->colour & kRgb);
  // The pen has the brush's colour, so Rectangle does not leave a border in another colour.
  HPEN pen = CreatePen(PS_INSIDEFRAME, 1, cell->colour & kRgb);
  HGDIOBJ oldBrush = SelectObject(dc, brush), oldPen = SelectObject(dc, pen);
  Rectangle(dc, dev.left, dev.top, dev.right, dev.bottom);
  // The old objects go back in first, because GDI objects must not be deleted while still
  // selected.
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(brush);
  DeleteObject(pen);
}

// Builds the raised look from filled bands: light along the outer top and left, dark along the
// outer bottom and right. Each gap between the areas is split into a dark and a light part; with
// S.x 60, m.x 5 and w.x 2, dark fills 55 to 57 and light 57 to 60. The light bands come second and
// therefore win where bands cross.
extern "C" void CTdraw3DFrame(uintptr_t dcValue, FORMOBJ *crosstab, const RS2RECT *innerRect) {
  FORMCROSSTAB *t = CTcrosstab(crosstab);
  FORMMGR *d = FOdocumentOf(t);
  if (!d || !t->summaryCell) return;
  HDC dc = reinterpret_cast<HDC>(dcValue);
  RS2RECT D = toDevice(d, *innerRect);
  RS2RECT sTw{innerRect->left + t->summaryCell->obj.head.left, innerRect->top + t->summaryCell->obj.head.top,
              0, 0};
  RS2RECT sDev = toDevice(d, RS2RECT{sTw.left, sTw.top, sTw.left, sTw.top});
  RS2POINT S{sDev.left, sDev.top}, w = deviceSize(d, CT_HALFGAP, CT_HALFGAP),
                                   m = deviceSize(d, CT_GAP, CT_GAP);
  int mode = SetBkMode(dc, TRANSPARENT);
  uint32_t colour = t->colour & kRgb;
  HBRUSH dark = CreateSolidBrush(TFshadowColour(colour, kShadeFactor));
  band(dc, dark, D.left, D.bottom - w.y, D.right, D.bottom);
  band(dc, dark, D.right - w.x, D.top, D.right, D.bottom);
  band(dc, dark, S.x - m.x, D.top, S.x - m.x + w.x, D.bottom);
  band(dc, dark, D.left, S.y - m.y, D.right, S.y - m.y + w.y);
  HBRUSH light = CreateSolidBrush(TFhighlightColour(colour, kShadeFactor));
  band(dc, light, D.left, S.y + w.y - m.y, D.right, S.y);
  band(dc, light, S.x + w.x - m.x, D.top, S.x, D.bottom);
  band(dc, light, D.left, D.top, D.right, D.top + w.y);
  band(dc, light, D.left, D.top, D.left + w.x, D.bottom);
  DeleteObject(dark);
  DeleteObject(light);
  SetBkMode(dc, mode);
}

extern "C" void CTdrawGrid(uintptr_t dcValue, FORMOBJ *crosstab, const RS2RECT *innerRect) {
  FORMCROSSTAB *t = CTcrosstab(crosstab);
  FORMMGR *d = FOdocumentOf(t);
  if (!d || !t->summaryCell || !t->columnCell || !t->categoryCell) return;
  bool design = isDesign(d);
  // Without a grid style nothing is drawn in a running form, but design still shows the cell
  // borders and the virtual cells.
  if (t->gridStyle == CTG_NONE && !design) return;
  HDC dc = reinterpret_cast<HDC>(dcValue);
  int saved = SaveDC(dc);
  SetBkMode(dc, TRANSPARENT);
  uint16_t style = effectiveStyle(t, d);
  uint32_t colour = t->gridColour;
  if (t->gridStyle == CTG_NONE) {
    // Inverts what is on the screen, so the pen colour plays no part and the lines stand out from
    // the background.
    SetROP2(dc, R2_NOT);
    style = CTG_SINGLE;
  } else if ((colour >> 16) > 0xFF) {
    // Reached when the top byte of the grid colour is not 0, for example 0x01000000, which shifted
    // gives 0x100. The pen is then combined with the screen by OR instead of covering it.
    SetROP2(dc, R2_MERGEPEN);
  }
  colour &= kRgb;
  RS2RECT D = toDevice(d, *innerRect);
  int32_t sx = innerRect->left + t->summaryCell->obj.head.left,
          sy = innerRect->top + t->summaryCell->obj.head.top;
  RS2RECT sDev = toDevice(d, RS2RECT{sx, sy, sx, sy});
  Grid g{dc,
         t,
         d,
         style,
         D,
         RS2POINT{sDev.left, sDev.top},
         deviceSize(d, CT_HALFGAP, CT_HALFGAP),
         deviceSize(d, CT_GAP, CT_GAP),
         deviceSize(d, t->summaryCell->obj.head.width + 1, t->summaryCell->obj.head.height + 1),
         *innerRect,
         design};
  // The lines grow with the scale but stay at least one pixel wide: a gap of 5 pixels gives 5 / 5
  // - 1 = 0, raised to 1, and a gap of 20 pixels gives 3.
  int width = std::max(1, std::min(g.m.x, g.m.y) / 5 - 1);
  HPEN pen = CreatePen(PS_SOLID, width, colour);
  SelectObject(dc, pen);
  g.outlines();
  HFONT font = nullptr;
  if (design) {
    int h = deviceSize(d, 0, CT_LABELHEIGHT).y;
    // A negative height asks for the character height without the internal leading.
    font = CreateFont(-h, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 1, 0x20, "MS Sans Serif");
    SelectObject(dc, font);
    SetTextColor(dc, colour);
  }
  char column[64], row[64];
  g.columns(text(CT_STR_COLUMN, column, sizeof column, "Spalte %d"));
  g.rows(text(CT_STR_ROW, row, sizeof row, "Zeile %d"));
  // Puts the previous pen, font and raster operation back, which has to happen before the pen and
  // font are deleted.
  RestoreDC(dc, saved);
  DeleteObject(pen);
  if (font) DeleteObject(font);
}

void CTinstallCrosstabDraw() {
  CrosstabClass.slots[FO_draw] = P(Crosstab_draw);
  CrosstabClass.slots[FO_getInnerRect] = P(Crosstab_getInnerRect);
}
