// Report output of the Line (slots 41, 43, 44). The piece placed on a page
// is a copy of the design Line. A line that reaches past the right edge of
// a container that cannot grow in width is cut there (after a warning the
// user may answer by cancelling the report); one that reaches below the
// available height is cut at the page bottom and, when it may break and
// its container grows in height, continues on the next page without arrow
// heads (a LINECONT record holds the part still to place, in the
// container's coordinates, its top at the next page's top). An unbreakable
// Line in a growing container goes to the next page whole (FMERR_NOFIT);
// in any other container its rest is dropped after the same warning.
//
// Cuts divide by the line's extent along the cut axis only when that
// extent is not zero; no value overflows (64-bit products).
#include "shapes.h"

#include "cvwform.h"
#include "fmneighbours.h"

#include <srv.h>

#include <algorithm>
#include <cstring>

namespace {

template <class F> F ownSlot(const void *o, int slot) { return Rs2Slot<F>(Rs2Head(o)->cls, slot); }
template <class F> RS2PROC P(F f) { return reinterpret_cast<RS2PROC>(f); }
FORMLINE *lineOf(void *o) { return static_cast<FORMLINE *>(o); }

RS2RECT rectOf(void *o) {
  RS2RECT r;
  Rs2GetObjectRect(o, &r);
  return r;
}

// The point where the segment a-b crosses x = at (a.x <= at <= b.x).
RS2POINT crossX(RS2POINT a, RS2POINT b, int32_t at) {
  int64_t dx = int64_t(b.x) - a.x;
  if (dx == 0) return {at, a.y};
  return {at, int32_t(a.y + (int64_t(b.y) - a.y) * (int64_t(at) - a.x) / dx)};
}
RS2POINT crossY(RS2POINT a, RS2POINT b, int32_t at) {
  int64_t dy = int64_t(b.y) - a.y;
  if (dy == 0) return {a.x, at};
  return {int32_t(a.x + (int64_t(b.x) - a.x) * (int64_t(at) - a.y) / dy), at};
}

// Keeps the part of the piece left of x = limit; the rest is gone.
void cutRight(FORMLINE *l, int32_t limit) {
  RS2POINT p0, p1;
  SHPlineEnds(rectOf(l), l->dirX, l->dirY, &p0, &p1);
  bool firstLeft = p0.x <= p1.x;
  RS2POINT a = firstLeft ? p0 : p1, b = firstLeft ? p1 : p0;
  RS2POINT c = crossX(a, b, limit);
  if (firstLeft)
    SHPsetLineEnds(l, a, c);
  else
    SHPsetLineEnds(l, c, a);
}

// Cuts the piece at y = limit; answers the part below it (top end first).
void cutBottom(FORMLINE *l, int32_t limit, RS2POINT *restTop, RS2POINT *restBottom) {
  RS2POINT p0, p1;
  SHPlineEnds(rectOf(l), l->dirX, l->dirY, &p0, &p1);
  bool firstTop = p0.y <= p1.y;
  RS2POINT a = firstTop ? p0 : p1, b = firstTop ? p1 : p0;
  RS2POINT c = crossY(a, b, limit);
  *restTop = c, *restBottom = b;
  if (firstTop)
    SHPsetLineEnds(l, a, c);
  else
    SHPsetLineEnds(l, c, a);
}

bool warnCut(void *container) {
  FORMMGR *d = FOdocumentOf(container);
  return d && PRINTERROR(d, d->window, 1, PL_STRING_CUT) == 0;
}

void dropPiece(void *piece) { Rs2DestroyObject(piece); }

uint16_t Line_instantiate(void *self, FOLAYOUTENTRY *previous, int32_t available, int32_t x, int32_t y,
                          void *T, void **copy, FOLAYOUTENTRY **next) {
  if (copy) *copy = nullptr;
  if (next) *next = nullptr;
  if (uint16_t r = CAN_INSTANTIATE(self, T, available)) return r;
  FORMLINE *design = lineOf(self);
  auto clone = ownSlot<RS2_CLONE>(self, FO_clone);
  void *made = clone ? clone(self, 1, T) : nullptr;
  if (!made) return SRVERR_NOMEM;
  design->obj.cloneLink = nullptr;
  FORMLINE *piece = lineOf(made);
  RS2OBJECT *h = &piece->obj.head;
  h->left = x, h->top = y;
  auto *prev = reinterpret_cast<const LINECONT *>(previous);
  if (prev) {
    piece->arrows = prev->arrows;
    h->left = prev->rest.left;
    h->width = prev->rest.right - prev->rest.left;
    h->height = prev->rest.bottom - prev->rest.top;
  }
  if (Rs2InsertChild(T, piece, nullptr)) {
    dropPiece(piece);
    return SRVERR_NOMEM;
  }
  RS2OBJECT *t = Rs2Head(T);
  bool growsWide = t->layoutFlags & OUTF_FITWIDTH, growsHigh = t->layoutFlags & OUTF_FITHEIGHT;
  bool breakable = design->obj.head.layoutFlags & OUTF_BREAKABLE;
  if (!growsWide && int64_t(h->left) + h->width > t->width) {
    if (warnCut(T)) return dropPiece(piece), FMERR_STOPPED;
    if (h->left >= t->width) return dropPiece(piece), FMERR_NOOUTPUT;
    piece->arrows = SHP_ARROWS_NONE;
    cutRight(piece, t->width);
  }
  LINECONT *rest = nullptr;
  if (h->height > available) {
    // Nothing of it fits on a part of no height: the next page takes it
    // (a zero height would otherwise hand back the whole line forever).
    if ((growsHigh && !breakable) || available <= 0) return dropPiece(piece), FMERR_NOFIT;
    piece->arrows = SHP_ARROWS_NONE;
    RS2POINT top, bottom;
    int32_t cut = h->top + std::max(available, 0);
    cutBottom(piece, cut, &top, &bottom);
    if (breakable && growsHigh) {
      rest = static_cast<LINECONT *>(SrvAlloc(sizeof(LINECONT)));
      if (!rest) return dropPiece(piece), SRVERR_NOMEM;
      rest->rest = {std::min(top.x, bottom.x), 0, std::max(top.x, bottom.x), bottom.y - cut};
      rest->arrows = SHP_ARROWS_NONE;
    } else if (warnCut(T)) {
      return dropPiece(piece), FMERR_STOPPED;
    }
  }
  h->extentW = h->width, h->extentH = h->height;
  if (copy) *copy = piece;
  if (next)
    *next = reinterpret_cast<FOLAYOUTENTRY *>(rest);
  else
    SrvFree(rest);
  return 0;
}

void Line_freeLinks(void *, FOLAYOUTENTRY *continuation, uint16_t) {
  if (continuation) SrvFree(continuation);
}

FOLAYOUTENTRY *Line_copyLinks(void *, FOLAYOUTENTRY *continuation) {
  if (!continuation) return nullptr;
  auto *to = static_cast<LINECONT *>(SrvAlloc(sizeof(LINECONT)));
  if (!to) return nullptr;
  std::memcpy(to, continuation, sizeof(LINECONT));
  return reinterpret_cast<FOLAYOUTENTRY *>(to);
}

} // namespace

void SHPsetLineEnds(FORMLINE *l, RS2POINT a, RS2POINT b) {
  l->dirX = a.x <= b.x ? int8_t(1) : int8_t(-1);
  l->dirY = a.y <= b.y ? int8_t(1) : int8_t(-1);
  RS2RECT r{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  Rs2SetObjectRect(l, &r);
}

void SHPinstallLineOutput(OBJCLASS &c) {
  c.slots[FO_instantiate] = P(Line_instantiate);
  c.slots[FO_freeContinuations] = P(Line_freeLinks);
  c.slots[FO_copyContinuations] = P(Line_copyLinks);
}
