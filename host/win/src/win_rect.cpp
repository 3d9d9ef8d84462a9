// Rectangle helpers. A rectangle is empty when right <= left or
// bottom <= top; results of empty intersections are set to all zeros.
#include <windows.h>

#include <algorithm>

using std::max;
using std::min;

extern "C" {

// Edges are stored as given, with no check of their order; a reversed pair such as left 10, right
// 5 is kept and later counts as empty.
BOOL SetRect(LPRECT rc, int left, int top, int right, int bottom) {
  if (!rc) return FALSE;
  *rc = RECT{left, top, right, bottom};
  return TRUE;
}

BOOL SetRectEmpty(LPRECT rc) { return SetRect(rc, 0, 0, 0, 0); }

BOOL CopyRect(LPRECT dst, const RECT *src) {
  if (!dst || !src) return FALSE;
  *dst = *src;
  return TRUE;
}

// Each side moves outward, so the width grows by twice dx: 10..20 with dx 3 becomes 7..23.
// Negative amounts shrink the rectangle and can leave it empty.
BOOL InflateRect(LPRECT rc, int dx, int dy) {
  if (!rc) return FALSE;
  rc->left -= dx;
  rc->right += dx;
  rc->top -= dy;
  rc->bottom += dy;
  return TRUE;
}

BOOL OffsetRect(LPRECT rc, int dx, int dy) {
  if (!rc) return FALSE;
  rc->left += dx;
  rc->right += dx;
  rc->top += dy;
  rc->bottom += dy;
  return TRUE;
}

BOOL IsRectEmpty(const RECT *rc) { return !rc || rc->right <= rc->left || rc->bottom <= rc->top; }

BOOL IntersectRect(LPRECT dst, const RECT *a, const RECT *b) {
  if (!dst || !a || !b) return FALSE;
  // Without overlap the edges cross: 0..10 and 20..30 give left 20 and right 10, which the empty
  // test catches. The result is built in a local, so dst may be the same rectangle as a or b.
  RECT r{max(a->left, b->left), max(a->top, b->top), min(a->right, b->right), min(a->bottom, b->bottom)};
  if (IsRectEmpty(&r)) {
    SetRectEmpty(dst);
    return FALSE;
  }
  *dst = r;
  return TRUE;
}

BOOL UnionRect(LPRECT dst, const RECT *a, const RECT *b) {
  if (!dst || !a || !b) return FALSE;
  bool ea = IsRectEmpty(a), eb = IsRectEmpty(b);
  if (ea && eb) {
    SetRectEmpty(dst);
    return FALSE;
  }
  // An empty rectangle adds nothing to the union; otherwise its stale coordinates would stretch
  // the result.
  if (ea) {
    *dst = *b;
    return TRUE;
  }
  if (eb) {
    *dst = *a;
    return TRUE;
  }
  *dst = RECT{min(a->left, b->left), min(a->top, b->top), max(a->right, b->right), max(a->bottom, b->bottom)};
  return TRUE;
}

// a minus b, when the remainder is still a rectangle (b covers a whole side
// of a); otherwise a itself.
BOOL SubtractRect(LPRECT dst, const RECT *a, const RECT *b) {
  if (!dst || !a || !b) return FALSE;
  RECT r = *a;
  RECT i;
  if (IntersectRect(&i, a, b)) {
    // b spans the full height of a, so one side can be cut: a 0..10 minus b 0..4 leaves 4..10. If
    // b covers a completely, left becomes right and the result is empty.
    if (i.top == r.top && i.bottom == r.bottom) {
      if (i.left == r.left)
        r.left = i.right;
      else if (i.right == r.right)
        r.right = i.left;
    } else if (i.left == r.left && i.right == r.right) {
      if (i.top == r.top)
        r.top = i.bottom;
      else if (i.bottom == r.bottom)
        r.bottom = i.top;
    }
  }
  if (IsRectEmpty(&r)) {
    SetRectEmpty(dst);
    return FALSE;
  }
  *dst = r;
  return TRUE;
}

// Right and bottom edges are outside, so a point on the border of two adjoining rectangles belongs
// to just one of them.
BOOL PtInRect(const RECT *rc, POINT pt) {
  return rc && pt.x >= rc->left && pt.x < rc->right && pt.y >= rc->top && pt.y < rc->bottom;
}

BOOL EqualRect(const RECT *a, const RECT *b) {
  return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

} // extern "C"
