// Regions: pixel sets as y-x banded rectangle lists, and the region calls.
//
// A region is cut into horizontal bands; each band holds sorted, disjoint
// spans, and two touching bands never have equal spans (they are merged).
// That canonical form makes EqualRgn a plain comparison. Combining walks the
// union of both operands' band edges and, per band, the union of their span
// edges, so every operation costs O(bands * spans). Regions in the Parts
// are small (clip rectangles, update areas, a few shapes), so no cleverer
// structure is needed. Shapes (ellipses, polygons, rounded rectangles) are
// rasterised at pixel centres into one-row bands before merging.
#include <algorithm>
#include <cmath>

#include "gdi_internal.h"

namespace cvgdi {
namespace {

using Spans = std::vector<std::pair<int, int>>; // [x0, x1)

// Union of the x spans of the rectangles that cover the band [y0, y1).
Spans bandSpans(const std::vector<RECT> &rects, int y0, int y1) {
  // The band edges passed in are neighbouring edges of the whole rectangle set, so a rectangle
  // either spans the entire band or misses it. That is why a full-cover test is enough and no
  // partial overlap is handled.
  Spans s;
  for (const RECT &r : rects)
    if (r.top <= y0 && r.bottom >= y1 && r.left < r.right) s.push_back({r.left, r.right});
  // Sorting by left edge lets one pass merge everything. Touching spans join too: [0, 5) and [5,
  // 9) become [0, 9).
  std::sort(s.begin(), s.end());
  Spans out;
  for (auto &p : s) {
    if (!out.empty() && p.first <= out.back().second)
      out.back().second = std::max(out.back().second, p.second);
    else
      out.push_back(p);
  }
  return out;
}

// Decides one piece of a band from its membership in the two operands. An unlisted mode acts like
// RGN_COPY and keeps the first operand.
bool opResult(int mode, bool a, bool b) {
  switch (mode) {
  case RGN_AND: return a && b;
  case RGN_OR: return a || b;
  case RGN_XOR: return a != b;
  case RGN_DIFF: return a && !b;
  default: return a; // RGN_COPY
  }
}

bool inSpans(const Spans &s, int x) {
  for (auto &p : s)
    if (x >= p.first && x < p.second) return true;
  return false;
}

// Cuts the line at each edge of either operand. Between two neighbouring cuts membership cannot
// change, so testing the left end decides the whole piece. For a = [0, 10), b = [4, 6) and
// RGN_DIFF the cuts are 0, 4, 6, 10, and the result is [0, 4) and [6, 10).
Spans combineSpans(const Spans &a, const Spans &b, int mode) {
  std::vector<int> xs;
  for (auto &p : a) {
    xs.push_back(p.first);
    xs.push_back(p.second);
  }
  for (auto &p : b) {
    xs.push_back(p.first);
    xs.push_back(p.second);
  }
  std::sort(xs.begin(), xs.end());
  // A repeated edge would otherwise produce a piece of zero width.
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  Spans out;
  for (size_t i = 0; i + 1 < xs.size(); ++i) {
    int x0 = xs[i], x1 = xs[i + 1];
    if (!opResult(mode, inSpans(a, x0), inSpans(b, x0))) continue;
    // Kept pieces that touch are glued together, so the same pixel set always gives the same
    // spans, however many cuts ran through it.
    if (!out.empty() && out.back().second == x0)
      out.back().second = x1;
    else
      out.push_back({x0, x1});
  }
  return out;
}

// Produces the banded list for both operands. Input rectangles may overlap and come in any order;
// empty or inverted ones add no edges. With RGN_OR, (0, 0, 10, 5) and (0, 5, 10, 8) give bands
// 0..5 and 5..8 with equal spans, which merge into the single rectangle (0, 0, 10, 8).
std::vector<RECT> build(const std::vector<RECT> &a, const std::vector<RECT> &b, int mode) {
  std::vector<int> ys;
  for (const RECT &r : a)
    if (r.left < r.right && r.top < r.bottom) {
      ys.push_back(r.top);
      ys.push_back(r.bottom);
    }
  for (const RECT &r : b)
    if (r.left < r.right && r.top < r.bottom) {
      ys.push_back(r.top);
      ys.push_back(r.bottom);
    }
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  std::vector<RECT> out;
  Spans prev;
  // Index in out of the first rectangle of the latest band, so that the whole band can be
  // stretched downwards later.
  size_t prevStart = 0;
  int prevBottom = 0;
  bool havePrev = false;
  for (size_t i = 0; i + 1 < ys.size(); ++i) {
    int y0 = ys[i], y1 = ys[i + 1];
    Spans s = combineSpans(bandSpans(a, y0, y1), bandSpans(b, y0, y1), mode);
    // A gap ends the current band; without this reset, equal spans on both sides of the gap could
    // be considered for merging.
    if (s.empty()) {
      havePrev = false;
      continue;
    }
    // Equal spans directly below the previous band extend it instead of adding rectangles.
    // Equality, box counts and complexity all rely on this merge.
    if (havePrev && prevBottom == y0 && s == prev) {
      for (size_t k = prevStart; k < out.size(); ++k) out[k].bottom = y1;
    } else {
      prevStart = out.size();
      for (auto &p : s) out.push_back(RECT{p.first, y0, p.second, y1});
      prev = s;
    }
    prevBottom = y1;
    havePrev = true;
  }
  return out;
}

} // namespace

// An empty or inverted rectangle gives the empty region, so callers that accept swapped corners
// must order them first.
Region::Region(const RECT &r) {
  if (r.left < r.right && r.top < r.bottom) rects_.push_back(r);
}

// Normalises any rectangle list by combining it with an empty second operand.
Region Region::fromRects(const std::vector<RECT> &rects) {
  Region g;
  g.rects_ = build(rects, {}, RGN_OR);
  return g;
}

RECT Region::box() const {
  if (rects_.empty()) return RECT{0, 0, 0, 0};
  RECT b = rects_[0];
  for (const RECT &r : rects_) {
    b.left = std::min(b.left, r.left);
    b.top = std::min(b.top, r.top);
    b.right = std::max(b.right, r.right);
    b.bottom = std::max(b.bottom, r.bottom);
  }
  return b;
}

// One rectangle means a simple region only because the list is fully merged; an unmerged rectangle
// would be reported as complex.
int Region::complexity() const {
  if (rects_.empty()) return NULLREGION;
  return rects_.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

bool Region::contains(int x, int y) const {
  for (const RECT &r : rects_)
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
  return false;
}

// Expects q with ordered edges. The strict comparisons mean that rectangles sharing just an edge
// do not intersect, and an empty q never does.
bool Region::intersects(const RECT &q) const {
  for (const RECT &r : rects_)
    if (std::max(q.left, r.left) < std::min(q.right, r.right) &&
        std::max(q.top, r.top) < std::min(q.bottom, r.bottom))
      return true;
  return false;
}

// Moving all rectangles by the same amount keeps their order and merging, so nothing has to be
// rebuilt.
void Region::offset(int dx, int dy) {
  for (RECT &r : rects_) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
  }
}

bool Region::operator==(const Region &o) const {
  if (rects_.size() != o.rects_.size()) return false;
  for (size_t i = 0; i < rects_.size(); ++i) {
    const RECT &a = rects_[i], &b = o.rects_[i];
    if (a.left != b.left || a.top != b.top || a.right != b.right || a.bottom != b.bottom) return false;
  }
  return true;
}

Region Region::combine(const Region &a, const Region &b, int mode) {
  Region g;
  // A copy ignores b and skips the rebuild, since a is already in banded form.
  if (mode == RGN_COPY) return a;
  g.rects_ = build(a.rects_, b.rects_, mode);
  return g;
}

// One row band per pixel row whose centre lies inside an ellipse.
Region ellipseRegion(int l, int t, int r, int b) {
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  std::vector<RECT> rows;
  // Centre and half axes are halves of integers, hence doubles. For the box (0, 0, 4, 4), row 0
  // has yc = -0.75 and dx = 1.32, which gives x from 1 to 3; row 1 has dx = 1.94 and gives the
  // full 0 to 4.
  double cx = (l + r) / 2.0, cy = (t + b) / 2.0, a = (r - l) / 2.0, e = (b - t) / 2.0;
  if (a <= 0 || e <= 0) return Region();
  for (int y = t; y < b; ++y) {
    double yc = (y + 0.5 - cy) / e;
    if (std::fabs(yc) >= 1.0) continue;
    double dx = a * std::sqrt(1.0 - yc * yc);
    int x0 = int(std::ceil(cx - dx - 0.5)), x1 = int(std::floor(cx + dx - 0.5)) + 1;
    if (x0 < x1) rows.push_back(RECT{x0, y, x1, y + 1});
  }
  return Region::fromRects(rows);
}

Region roundRectRegion(int l, int t, int r, int b, int w, int h) {
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  // The corner ellipse may not exceed the rectangle. At the full width and height the shape
  // becomes an ellipse, and a zero size leaves plain corners.
  w = std::min(std::abs(w), r - l);
  h = std::min(std::abs(h), b - t);
  if (w <= 0 || h <= 0) return Region(RECT{l, t, r, b});
  std::vector<RECT> rows;
  double a = w / 2.0, e = h / 2.0;
  for (int y = t; y < b; ++y) {
    // ccy is the centre line of the corner arcs for this row. Rows between the top and bottom arcs
    // have no curve and take the full width.
    double yc = y + 0.5, ccy;
    if (yc < t + e)
      ccy = t + e;
    else if (yc > b - e)
      ccy = b - e;
    else {
      rows.push_back(RECT{l, y, r, y + 1});
      continue;
    }
    double q = (yc - ccy) / e;
    if (std::fabs(q) >= 1.0) continue;
    double dx = a * std::sqrt(1.0 - q * q);
    // The left edge follows the arc centred at l + a and the right edge the one at r - a. For a 10
    // x 10 box with 4 x 4 corners, row 0 has dx = 1.32 and runs from 1 to 9.
    int x0 = int(std::ceil(l + a - dx - 0.5)), x1 = int(std::floor(r - a + dx - 0.5)) + 1;
    if (x0 < x1) rows.push_back(RECT{x0, y, x1, y + 1});
  }
  return Region::fromRects(rows);
}

// Pixel-centre scan conversion with the even-odd or nonzero-winding rule.
Region polygonRegion(const std::vector<POINT> &pts, int fillMode) {
  if (pts.size() < 3) return Region();
  int ymin = pts[0].y, ymax = pts[0].y;
  for (auto &p : pts) {
    ymin = std::min(ymin, p.y);
    ymax = std::max(ymax, p.y);
  }
  std::vector<RECT> rows;
  std::vector<std::pair<double, int>> xs;
  for (int y = ymin; y < ymax; ++y) {
    double yc = y + 0.5;
    xs.clear();
    for (size_t i = 0; i < pts.size(); ++i) {
      // The modulo closes the outline from the last point back to the first.
      POINT p = pts[i], q = pts[(i + 1) % pts.size()];
      if (p.y == q.y) continue;
      int dir = q.y > p.y ? 1 : -1;
      double y0 = std::min(p.y, q.y), y1 = std::max(p.y, q.y);
      // Vertices are integers and row centres lie at halves, so a centre never meets a vertex and
      // each row crosses the closed outline an even number of times.
      if (yc < y0 || yc >= y1) continue;
      double x = p.x + (yc - p.y) * double(q.x - p.x) / double(q.y - p.y);
      xs.push_back({x, dir});
    }
    std::sort(xs.begin(), xs.end());
    int wind = 0;
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
      wind += xs[i].second;
      // Winding sums the edge directions passed so far; the other rule is inside after the first,
      // third and further odd crossings.
      bool in = fillMode == WINDING ? wind != 0 : (i % 2) == 0;
      if (!in) continue;
      // Both ends round the same way, so two polygons sharing an edge neither overlap nor leave a
      // gap. A crossing at 2.5 gives 2 as a left end, including pixel 2, and 2 as a right end,
      // excluding it.
      int x0 = int(std::ceil(xs[i].first - 0.5)), x1 = int(std::ceil(xs[i + 1].first - 0.5));
      if (x0 < x1) rows.push_back(RECT{x0, y, x1, y + 1});
    }
  }
  return Region::fromRects(rows);
}

} // namespace cvgdi

using namespace cvgdi;

namespace {
// The pointer leads into the object behind the handle, so writing through it changes the region in
// place. Null means the handle is no region.
Region *rgnOf(HRGN h) {
  GdiObj *o = object(h, OBJ_REGION);
  return o ? &o->rgn : nullptr;
}
// Ownership of the object moves to addObject, and the caller keeps just the handle.
HRGN newRegion(Region r) {
  auto o = std::make_unique<GdiObj>();
  o->type = OBJ_REGION;
  o->rgn = std::move(r);
  return static_cast<HRGN>(addObject(std::move(o)));
}
} // namespace

extern "C" {

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  return newRegion(Region(RECT{left, top, right, bottom}));
}

HRGN CreateRectRgnIndirect(const RECT *r) {
  if (!r) return nullptr;
  return CreateRectRgn(r->left, r->top, r->right, r->bottom);
}

HRGN CreateEllipticRgn(int left, int top, int right, int bottom) {
  return newRegion(ellipseRegion(left, top, right, bottom));
}

HRGN CreateEllipticRgnIndirect(const RECT *r) {
  if (!r) return nullptr;
  return CreateEllipticRgn(r->left, r->top, r->right, r->bottom);
}

HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int w, int h) {
  return newRegion(roundRectRegion(left, top, right, bottom, w, h));
}

HRGN CreatePolygonRgn(const POINT *pts, int count, int fillMode) {
  // A count below three, zero included, still yields a valid handle, to an empty region.
  if (!pts || count < 0) return nullptr;
  return newRegion(polygonRegion(std::vector<POINT>(pts, pts + count), fillMode));
}

void SetRectRgn(HRGN rgn, int left, int top, int right, int bottom) {
  // The handle stays the same and its contents are replaced; a handle that is no region is
  // ignored.
  if (Region *r = rgnOf(rgn)) {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    *r = Region(RECT{left, top, right, bottom});
  }
}

int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode) {
  Region *d = rgnOf(dest), *a = rgnOf(src1);
  // Failing here leaves the destination unchanged. The range test relies on the RGN_ modes being
  // consecutive from RGN_AND to RGN_COPY.
  if (!d || !a || mode < RGN_AND || mode > RGN_COPY) return ERROR;
  // src2 is not looked at for a copy, so it may be null.
  if (mode == RGN_COPY) {
    *d = *a;
    return d->complexity();
  }
  // The result is built separately and assigned afterwards, so dest may be the same handle as
  // either source.
  Region *b = rgnOf(src2);
  if (!b) return ERROR;
  *d = Region::combine(*a, *b, mode);
  return d->complexity();
}

int OffsetRgn(HRGN rgn, int dx, int dy) {
  Region *r = rgnOf(rgn);
  if (!r) return ERROR;
  r->offset(dx, dy);
  return r->complexity();
}

BOOL EqualRgn(HRGN a, HRGN b) {
  Region *x = rgnOf(a), *y = rgnOf(b);
  if (!x || !y) return FALSE;
  return *x == *y;
}

int GetRgnBox(HRGN rgn, LPRECT box) {
  Region *r = rgnOf(rgn);
  if (!r || !box) return ERROR;
  *box = r->box();
  return r->complexity();
}

BOOL PtInRegion(HRGN rgn, int x, int y) {
  Region *r = rgnOf(rgn);
  return r && r->contains(x, y);
}

BOOL RectInRegion(HRGN rgn, const RECT *q) {
  Region *r = rgnOf(rgn);
  if (!r || !q) return FALSE;
  // Swapped corners are put in order, because intersects would find nothing for an inverted
  // rectangle.
  RECT n{std::min(q->left, q->right), std::min(q->top, q->bottom), std::max(q->left, q->right),
         std::max(q->top, q->bottom)};
  return r->intersects(n);
}

} // extern "C"
