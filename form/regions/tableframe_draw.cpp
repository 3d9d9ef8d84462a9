// The TableFrame's painting: the fill inside the grid, its children (the
// Header, the Record and the record copies) and the grid lines over them
// in one of the frame's styles, and the grid geometry it shares with a
// detached Header (fmtableframe.h TFGRIDGEOMETRY).
//
// The 105 x 75-twip gaps between columns and rows decide what can be
// drawn: a style needing more pixels than a gap has falls back (triple
// lines need 5 pixels each way, any style but single lines 3).
#include "fmdatamode.h"
#include "tableframe_internal.h"

#include <srv.h>
#include <win/gdi.h>

#include <algorithm>

using namespace tf;

namespace {

// Turns the frame's column bounds, record copies and style into device lines. TFgridGeometry
// measures the gaps and settles the style and line offsets, TFdrawGrid sets up the device context
// and colours from that result, and Painter places the lines. TableFrame_draw brings the rows in
// step with the mode first, then fills, lets the parent paint and draws the grid last, so the
// lines lie over the children. The geometry is computed once per paint and handed on, so fill and
// lines agree to the pixel.
constexpr int kTripleMin = 5; // pixels a gap needs for triple lines
constexpr int kDoubleMin = 3; // pixels a gap needs for anything but single lines
constexpr uint32_t kGrey = 0xC0C0C0, kDarkGrey = 0x808080, kWhite = 0xFFFFFF;

// Converts a distance, not a position: the origin and the point at that distance are both mapped
// and subtracted, so any offset in the form-to-device mapping cancels out. Without a document the
// answer is 0, which is why the gap sizes are raised to at least 1 later.
int32_t px(FORMMGR *d, int32_t twips, bool vertical) {
  int32_t in[4] = {0, 0, vertical ? 0 : twips, vertical ? twips : 0}, out[4] = {0, 0, 0, 0};
  if (d) Rs2FormToDevice(d, out, in, 2);
  return vertical ? out[3] - out[1] : out[2] - out[0];
}

void deviceRect(FORMMGR *d, const RS2RECT &r, RS2RECT *out) {
  int32_t in[4] = {r.left, r.top, r.right, r.bottom}, o[4] = {0, 0, 0, 0};
  if (d) Rs2FormToDevice(d, o, in, 2);
  *out = RS2RECT{o[0], o[1], o[2], o[3]};
}

bool designMode(FORMMGR *d) { return d && (d->docFlags & DF_DESIGNMODE); }

void line(HDC dc, int x0, int y0, int x1, int y1) {
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
}

void band(HDC dc, HBRUSH b, int l, int t, int r, int bo) {
  // An empty or inverted band is dropped here, so callers may pass halves of a very small gap
  // without checking them. Right and bottom are exclusive, as FillRect takes them.
  if (r <= l || bo <= t) return;
  RECT rc{l, t, r, bo};
  FillRect(dc, &rc, b);
}

struct Painter {
  HDC dc;
  const TFGRIDGEOMETRY &g;
  int top, bottom, left, right; // the grid's outer device edges

  // Draws the lines in the gap that ends at each column's bound, less the horizontal scroll. Gaps
  // starting left of the frame are skipped, and the walk stops at the last column or the first
  // bound past the visible width.
  void verticals(FORMTABLE *t, FORMMGR *d, int32_t width, HBRUSH shadow, HBRUSH light) {
    int32_t scroll = t->obj.head.rs2Values[0];
    for (uint16_t i = 0; i < t->columnCount; ++i) {
      int32_t at = t->bounds[i] - scroll - TF_GAPX;
      if (at < 0) continue;
      int x = left + px(d, at, false);
      bool last = i + 1 == t->columnCount || t->bounds[i] - scroll >= width + TF_GAPX;
      if (g.style == TFG_DOUBLE || g.style == TFG_TRIPLE) {
        line(dc, x + g.lineX[0], top, x + g.lineX[0], bottom);
        line(dc, x + g.lineX[1], top, x + g.lineX[1], bottom);
      }
      // The last gap gets no centre line in the single style and no bands in 3D, because border()
      // draws that edge itself.
      if ((g.style == TFG_SINGLE && !last) || g.style == TFG_TRIPLE)
        line(dc, x + g.centreX, top, x + g.centreX, bottom);
      if (g.style == TFG_3D && !last) {
        band(dc, shadow, x + g.lineX[0], top, x + g.centreX + 1, bottom);
        band(dc, light, x + g.centreX + 1, top, x + g.lineX[1] + 1, bottom);
      }
      if (last) break;
    }
  }

  // The y given is the top of a gap, and the offsets in g place the lines inside it. The 3D style
  // draws nothing here, so its rows have no rules between them.
  void horizontal(int y) {
    if (g.style == TFG_DOUBLE || g.style == TFG_TRIPLE) {
      line(dc, left, y + g.lineY[0], right, y + g.lineY[0]);
      line(dc, left, y + g.lineY[1], right, y + g.lineY[1]);
    }
    if (g.style == TFG_SINGLE || g.style == TFG_TRIPLE) line(dc, left, y + g.centreY, right, y + g.centreY);
  }

  void border(HBRUSH shadow, HBRUSH light) {
    if (g.style == TFG_3D) {
      // Light top and left go first, then shadow bottom and right, so the shadow wins in the two
      // corners where they overlap.
      band(dc, light, left, top, right, top + g.gapY / 2);
      band(dc, light, left, top, left + g.gapX / 2, bottom);
      band(dc, shadow, left, bottom - g.gapY / 2, right, bottom);
      band(dc, shadow, right - g.gapX / 2, top, right, bottom);
      return;
    }
    // The right and bottom edges step back by one gap before adding the offset, so the outline
    // sits in the last gap at the same place as the lines in the others.
    int l = left + g.centreX, r = right - g.gapX + g.centreX, tp = top + g.centreY,
        b = bottom - g.gapY + g.centreY;
    if (g.style == TFG_SINGLE || g.style == TFG_TRIPLE) {
      RS2RECT o{l, tp, r, b};
      TFdrawRectOutline(reinterpret_cast<uintptr_t>(dc), &o);
    }
    if (g.style == TFG_DOUBLE || g.style == TFG_TRIPLE) {
      RS2RECT o{left + g.lineX[0], top + g.lineY[0], right - g.gapX + g.lineX[1],
                bottom - g.gapY + g.lineY[1]};
      TFdrawRectOutline(reinterpret_cast<uintptr_t>(dc), &o);
    }
  }
};

} // namespace

extern "C" uint32_t TFshadowColour(uint32_t colour, uint16_t factor) {
  colour &= kWhite;
  // Plain scaling by 128 would turn 0xC0C0C0 into 0x606060; the usual grey is paired with 0x808080
  // instead. Other colours are scaled per byte, so 0x204060 with 128 gives 0x102030.
  if (colour == kGrey) return kDarkGrey;
  uint32_t out = 0;
  for (int s = 0; s < 24; s += 8) out |= ((((colour >> s) & 0xFF) * factor / 256) & 0xFF) << s;
  return out;
}

extern "C" uint32_t TFhighlightColour(uint32_t colour, uint16_t factor) {
  colour &= kWhite;
  // The counterpart of the shadow's grey pair: with factor 128, 0x80 would double to 256 and be
  // cut to 255, making dark grey white.
  if (colour == kDarkGrey) return kGrey;
  uint32_t out = 0;
  for (int s = 0; s < 24; s += 8)
    out |= std::min<uint32_t>(((colour >> s) & 0xFF) * 256 / std::max<uint16_t>(factor, 1), 255) << s;
  // Scaling cannot lighten black, as 0 stays 0, so an unchanged colour becomes white and the light
  // edge remains visible.
  return out == colour ? kWhite : out;
}

extern "C" void TFdrawRectOutline(uintptr_t dc, const RS2RECT *r) {
  // The first corner is repeated as the fifth point to close the outline. Polyline uses the pen
  // selected in the device context and fills nothing.
  POINT p[5] = {
      {r->left, r->top}, {r->right, r->top}, {r->right, r->bottom}, {r->left, r->bottom}, {r->left, r->top}};
  Polyline(reinterpret_cast<HDC>(dc), p, 5);
}

extern "C" void TFgridGeometry(FORMOBJ *frame, void *object, TFGRIDGEOMETRY *g) {
  FORMTABLE *t = TFtable(frame);
  FORMMGR *d = docOf(frame);
  *g = TFGRIDGEOMETRY{};
  g->gapX = std::max(px(d, TF_GAPX, false), 1);
  g->gapY = std::max(px(d, TF_GAPY, true), 1);
  g->style = t->gridStyle;
  // The order matters: triple lines fall back to double first, and the next test can then take
  // double down to single when the gap is under 3 pixels.
  if (g->style == TFG_TRIPLE && (g->gapX < kTripleMin || g->gapY < kTripleMin)) g->style = TFG_DOUBLE;
  if (g->gapX < kDoubleMin || g->gapY < kDoubleMin) g->style = TFG_SINGLE;
  // With gaps of 7 by 5 pixels the thickness is 1 and the centres are 3 and 2. Double lines then
  // stand at x 2 and 4, y 1 and 3; triple lines have their outer pair at x 1 and 5, y 0 and 4.
  g->thickness = std::max(std::min(g->gapX / 7, g->gapY / 5), 1);
  int32_t th = g->thickness;
  g->centreX = g->gapX / 2 - th + 1, g->centreY = g->gapY / 2 - th + 1;
  int32_t spread = g->style == TFG_TRIPLE ? 2 * th : th;
  g->lineX[0] = g->centreX - spread, g->lineX[1] = g->centreX + spread;
  g->lineY[0] = g->centreY - spread, g->lineY[1] = g->centreY + spread;
  // 3D needs two bands side by side rather than a symmetric pair: with a centre of 3 the shadow
  // covers x 2 and 3, the light 4 and 5.
  if (g->style == TFG_3D) g->lineX[0] = g->centreX - 1, g->lineX[1] = g->centreX + 2;
  RS2RECT f, in;
  Rs2GetObjectFormRect(frame, &f);
  in = RS2RECT{0, 0, f.right - f.left, f.bottom - f.top};
  // The class's slot shrinks a rectangle that starts at 0,0; the result is moved to form
  // coordinates only afterwards.
  if (auto inner = slotOf<FO_GETINNERRECT>(frame, FO_getInnerRect)) inner(frame, &in);
  Rs2OffsetRect(&in, f.left, f.top);
  deviceRect(d, f, &g->frame);
  deviceRect(d, in, &g->inner);
  g->rightEnd = px(d, lastBound(t), false);
  FORMOBJ *h = attachedHeader(t);
  g->flags =
      uint16_t((h ? TFGG_HEADER : 0) | (t->record ? TFGG_RECORD : 0) | (object != frame ? TFGG_OTHER : 0));
  // For another object, such as a detached Header, the header and record positions stay 0 from the
  // reset above; only the frame's own painting may rely on them.
  if (object != frame) return;
  int32_t top = in.top - frame->head.rs2Values[1];
  g->headerBottom = h ? g->inner.top + px(d, h->head.top + h->head.height - TF_GAPY, true) : g->inner.top;
  int32_t rb = t->record ? t->record->obj.head.top + t->record->obj.head.height : TF_GAPY;
  g->recordBottom = g->inner.top + px(d, rb, true);
  g->recordHeight = t->record ? px(d, t->record->obj.head.height, true) : 0;
  (void)top;
}

extern "C" void TFdrawGrid(FORMOBJ *frame, void *object, const TFGRIDGEOMETRY *given) {
  FORMTABLE *t = TFtable(frame);
  FORMMGR *d = docOf(frame);
  if (!d || !d->dc || !t->columnCount) return;
  TFGRIDGEOMETRY g;
  if (given)
    g = *given;
  else
    TFgridGeometry(frame, object, &g);
  bool design = designMode(d);
  // The stored style is tested, not g.style, because the geometry may already have reduced it to
  // single lines. Inverted lines appear in design mode only.
  if (t->gridStyle == TFG_INVERT && !design) return;
  uint32_t colour = g.style == TFG_3D ? t->fill : t->gridColour;
  HDC dc = reinterpret_cast<HDC>(d->dc);
  int saved = SaveDC(dc);
  if (t->gridStyle == TFG_INVERT) {
    SetROP2(dc, R2_NOT);
    g.style = TFG_SINGLE;
  } else if (g.style != TFG_3D && (colour >> 24)) {
    // A colour with a set high byte is merged with the pixels below, and white is left out
    // altogether. This return comes before the pen and brushes exist, so restoring the context is
    // all the cleanup needed.
    if ((colour & kWhite) == kWhite) return (void)RestoreDC(dc, saved);
    SetROP2(dc, R2_MERGEPEN);
    SetBkMode(dc, TRANSPARENT);
  }
  colour &= kWhite;
  // White leaves no lighter tone for the light edge, so grey stands in and yields 0x808080 for
  // shadow and white for light.
  if (g.style == TFG_3D && colour == kWhite) colour = kGrey;
  HPEN pen = CreatePen(PS_SOLID, g.thickness, g.style == TFG_3D ? TFshadowColour(colour, 128) : colour);
  HBRUSH shadow = CreateSolidBrush(TFshadowColour(colour, 128));
  HBRUSH light = CreateSolidBrush(TFhighlightColour(colour, 128));
  SelectObject(dc, pen);
  std::vector<FORMRECORD *> chain = recordChain(t);
  int32_t rowsBottom = chain.empty() ? TF_GAPY : chain.back()->obj.head.top + chain.back()->obj.head.height;
  Painter p{
      dc, g, g.inner.top, 0, g.inner.left, g.inner.left + std::min(g.rightEnd, g.inner.right - g.inner.left)};
  // The grid ends one gap below the last copy, less the vertical scroll, but not below the inner
  // rectangle. Without a record, one gap's height stands for the rows.
  p.bottom = std::min<int>(g.inner.top + px(d, rowsBottom - frame->head.rs2Values[1], true) + g.gapY,
                           g.inner.bottom);
  p.verticals(t, d, frame->head.width, shadow, light);
  if (attachedHeader(t)) p.horizontal(g.headerBottom);
  int32_t row = TFrowHeight(frame, nullptr);
  // Design mode has no record copies to measure, so the rules are repeated at the row height: 4
  // rows give 3 rules, at recordBottom plus 0, 1 and 2 heights. The last row's lower edge belongs
  // to border().
  if (design && t->record && row > 0) {
    uint16_t rows = TFrowCount(frame, 1);
    for (uint16_t i = 0; i + 1 < rows; ++i) p.horizontal(g.recordBottom + px(d, int32_t(i) * row, true));
  } else if (t->rowRule) {
    for (size_t i = 0; i + 1 < chain.size(); ++i)
      p.horizontal(g.inner.top + px(d, chain[i]->obj.head.top + chain[i]->obj.head.height, true));
  }
  p.border(shadow, light);
  // Restoring first takes the pen out of the context; GDI does not delete a pen that is still
  // selected.
  RestoreDC(dc, saved);
  DeleteObject(pen);
  DeleteObject(shadow);
  DeleteObject(light);
}

namespace {

// The document's mode change reaches no object's own mode slot, so the
// frame catches up when it is painted: in data mode it has its rows, in
// design only the Record.
void keepRowsForMode(FORMTABLE *t, FORMMGR *d) {
  // A frame in the middle of a relayout and an output copy keep the rows they have.
  if (!d || !t->record || (t->frameFlags & TFF_RELAYOUT) || (t->obj.head.stateFlags & SF_OUTPUTCOPY)) return;
  bool design = designMode(d) || d->designType == DT_REPORT;
  // Both branches look at nextCopy first, so repeated paints in the same mode neither reset nor
  // build anything. A report counts as design here.
  if (design && t->record->nextCopy) TFresetRows(&t->obj);
  if (!design && !t->record->nextCopy && TFrowCount(&t->obj, 1) > 1) TFbuildRows(&t->obj);
}

uint16_t TableFrame_draw(void *self, const RS2RECT *rect) {
  FORMOBJ *frame = FMobj(self);
  FORMTABLE *t = TFtable(self);
  FORMMGR *d = docOf(self);
  t->frameFlags &= ~TFF_HEADERMOVED;
  auto parent = parentSlot<FO_DRAW>(FO_draw);
  // Must come before the geometry and the parent's painting, which both depend on the current
  // copies. It also runs when there is no device context to paint on.
  keepRowsForMode(t, d);
  if (!d || !d->dc) return parent ? parent(self, rect) : 0;
  TFGRIDGEOMETRY g;
  TFgridGeometry(frame, frame, &g);
  if ((t->fill != FM_TRANSPARENT || t->pattern[4]) && !Rs2IsRectEmpty(&g.inner)) {
    // The fill stops at the last column's end when the columns are narrower than the inner
    // rectangle, so the empty space to their right keeps its background.
    int32_t dev[4] = {g.inner.left, g.inner.top, std::min(g.inner.left + g.rightEnd, g.inner.right),
                      g.inner.bottom};
    SRVFILL fill{};
    fill.colour = t->pattern[0] | uint32_t(t->pattern[1]) << 8 | uint32_t(t->pattern[2]) << 16;
    fill.pattern = t->gridStyle == TFG_3D ? 0 : t->pattern[4];
    SrvDrawFrame(d->dc, dev, t->fill, fill, SRVFRAME{FS_NONE, FM_TRANSPARENT, 1});
  }
  uint16_t r = parent ? parent(self, rect) : 0;
  TFdrawGrid(frame, frame, &g);
  return r;
}

uint16_t TableFrame_invalidate(void *self, const RS2RECT *r) {
  FORMTABLE *t = TFtable(self);
  if (FORMOBJ *h = detachedHeader(t)) {
    // Two flag bits are carried over to a detached header, which is not a child of the frame. The
    // header is invalidated only when they differ, after they are stored.
    uint16_t want = t->obj.head.objFlags & 0x6000, had = h->head.objFlags & 0x6000;
    if (want != had) {
      h->head.objFlags = uint16_t((h->head.objFlags & ~0x6000) | want);
      if (auto inv = slotOf<RS2_INVALIDATE>(h, FO_invalidate)) inv(h, nullptr);
    }
  }
  auto parent = parentSlot<RS2_INVALIDATE>(FO_invalidate);
  return parent ? parent(self, r) : 0;
}

// The constructor of the static object below enters both methods in the class's slot table during
// program start.
struct DrawSlots {
  DrawSlots() {
    TableFrameClass.slots[FO_draw] = reinterpret_cast<RS2PROC>(TableFrame_draw);
    TableFrameClass.slots[FO_invalidate] = reinterpret_cast<RS2PROC>(TableFrame_invalidate);
  }
} g_drawSlots;

} // namespace
