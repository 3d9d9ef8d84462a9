// Lines, shapes, rectangle helpers and pixels.
//
// Pens one pixel wide are drawn with Bresenham steps that leave out the end
// point, as the original platform does (two LineTo calls meet without
// overlapping, so XOR lines join cleanly); styled pens (dash, dot...) step
// through their on/off pattern and draw the gaps in the background colour
// when the background mode is OPAQUE. Wider pens are stroked by cairo with
// round ends. Each shape's interior is painted with the brush first, and
// the pen's outline on top, each through the DC's ROP2 mode; the interior
// leaves out the outline's pixels so no pixel is combined twice.
#include <algorithm>
#include <cmath>

#include "gdi_internal.h"

namespace cvgdi {
namespace {

// The selected pen in device terms. It starts as null, so a missing pen and PS_NULL both draw
// nothing.
struct Pen {
  bool null = true;
  int style = PS_SOLID;
  int width = 1; // device pixels
  uint32_t color = 0;
};

Pen penOf(DC &dc, bool mono) {
  Pen p;
  GdiObj *o = object(dc.s.pen, OBJ_PEN);
  if (!o || o->pen.lopnStyle == PS_NULL) return p;
  p.null = false;
  p.style = int(o->pen.lopnStyle);
  // The width is scaled along x alone and is at least 1, so a pen of width 0 draws one-pixel lines
  // in every mapping.
  p.width = std::max(1, scaleX(dc, o->pen.lopnWidth.x));
  p.color = colorPixel(o->pen.lopnColor, mono);
  if (p.width > 1 && p.style != PS_INSIDEFRAME) p.style = PS_SOLID; // wide pens are solid
  return p;
}

// On/off run lengths of the styled pens, in pixels.
const std::vector<int> &stylePattern(int style) {
  // Entries take turns, on first and then off. Each list has an even number of entries, so the
  // pattern repeats without two runs of the same kind meeting; the dash period is 18 + 6 = 24.
  static const std::vector<int> none, dash{18, 6}, dot{3, 3}, dashdot{9, 6, 3, 6},
      dashdotdot{9, 3, 3, 3, 3, 3};
  switch (style) {
  case PS_DASH: return dash;
  case PS_DOT: return dot;
  case PS_DASHDOT: return dashdot;
  case PS_DASHDOTDOT: return dashdotdot;
  default: return none;
  }
}

// Pixels for the pen colour and pixels for the background colour, kept apart because the gaps are
// painted just in OPAQUE mode.
struct Outline {
  Mask on, gaps;
};

RECT growBox(RECT b, int n) { return RECT{b.left - n, b.top - n, b.right + n, b.bottom + n}; }

// The list must hold at least one point, since pts[0] is read at once; polyline turns empty lists
// away before this. The + 1 is there because right and bottom are exclusive.
RECT boxOf(const std::vector<POINT> &pts) {
  RECT b{pts[0].x, pts[0].y, pts[0].x + 1, pts[0].y + 1};
  for (auto &p : pts) {
    b.left = std::min(b.left, p.x);
    b.top = std::min(b.top, p.y);
    b.right = std::max(b.right, p.x + 1);
    b.bottom = std::max(b.bottom, p.y + 1);
  }
  return b;
}

// Thin-line pixels from a to b without b.
void bresenham(Outline &o, POINT a, POINT b, int style, long &step) {
  const std::vector<int> &pat = stylePattern(style);
  int period = 0;
  for (int v : pat) period += v;
  // dy is kept negative, so err can hold the balance of both axes in one sum.
  int dx = std::abs(b.x - a.x), dy = -std::abs(b.y - a.y);
  int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
  int err = dx + dy, x = a.x, y = a.y;
  // The loop stops on reaching b without setting it, and sets nothing when a equals b. From (0, 0)
  // to (3, 1) it sets (0, 0), (1, 0) and (2, 1).
  while (x != b.x || y != b.y) {
    bool on = true;
    if (period) {
      // Finds the run this step falls in. For PS_DASH at step 20, taking off 18 leaves 2 in run 1,
      // an odd run and so a gap.
      int pos = int(step % period), i = 0;
      while (pos >= pat[size_t(i)]) pos -= pat[size_t(i++)];
      on = (i % 2) == 0;
    }
    (on ? o.on : o.gaps).set(x, y);
    // The caller owns the counter, so a dash carries on round a corner instead of starting again.
    ++step;
    // Both tests use the error from before either move, which is what allows a diagonal step.
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

// The outline of a device-space polyline (closed: back to the first point).
Outline polylineOutline(const Pen &pen, const std::vector<POINT> &pts, bool closed) {
  // The margin leaves room for half the pen's width and its soft edge on every side.
  RECT box = growBox(boxOf(pts), pen.width + 1);
  Outline o{Mask::make(box), Mask::make(box)};
  if (pen.null || pts.empty()) return o;
  if (pen.width <= 1) {
    long step = 0;
    for (size_t i = 0; i + 1 < pts.size(); ++i) bresenham(o, pts[i], pts[i + 1], pen.style, step);
    // Each segment leaves out its end, which is where the next one starts, so a corner is set once
    // and a closed outline has no hole. An open line lacks its last point.
    if (closed && pts.size() > 1) bresenham(o, pts.back(), pts.front(), pen.style, step);
    return o;
  }
  // The 0.5 offsets put the stroke on pixel centres. The gaps mask stays empty here.
  o.on = cairoMask(box, [&](cairo_t *cr) {
    cairo_set_line_width(cr, pen.width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_move_to(cr, pts[0].x + 0.5, pts[0].y + 0.5);
    for (size_t i = 1; i < pts.size(); ++i) cairo_line_to(cr, pts[i].x + 0.5, pts[i].y + 0.5);
    if (closed) cairo_close_path(cr);
    if (pts.size() == 1) cairo_line_to(cr, pts[0].x + 0.5, pts[0].y + 0.5);
    cairo_stroke(cr);
  });
  return o;
}

void paintOutline(DC &dc, Target &t, const Pen &pen, const Outline &o) {
  if (pen.null || !t.pm) return;
  paintMaskColor(t, o.on, pen.color, dc.s.rop2);
  // In TRANSPARENT mode the gaps keep whatever was on the surface.
  if (dc.s.bkMode == OPAQUE && !stylePattern(pen.style).empty())
    paintMaskColor(t, o.gaps, colorPixel(dc.s.bk, t.mono), dc.s.rop2);
  printMarkDirty(dc);
}

// Clears the outline's pixels from the fill, the gaps included, whatever the background mode is.
void subtract(Mask &fill, const Outline &o) {
  for (int y = fill.box.top; y < fill.box.bottom; ++y)
    for (int x = fill.box.left; x < fill.box.right; ++x)
      if (o.on.covered(x, y) || o.gaps.covered(x, y))
        fill.bits[size_t(y - fill.box.top) * size_t(fill.box.right - fill.box.left) +
                  size_t(x - fill.box.left)] = 0;
}

// The mask covers the region's bounding box, and just the pixels inside its rectangles are set.
Mask regionMask(const Region &r) {
  Mask m = Mask::make(r.box());
  for (const RECT &q : r.rects())
    for (int y = q.top; y < q.bottom; ++y)
      for (int x = q.left; x < q.right; ++x) m.set(x, y);
  return m;
}

// Outline of a closed cairo path given in device pixel-centre coordinates.
template <typename P> Outline pathOutline(const Pen &pen, const RECT &box, P &&path) {
  RECT b = growBox(box, pen.width + 2);
  Outline o{Mask::make(b), Mask::make(b)};
  if (pen.null) return o;
  // cairo reads the line width when it strokes, so it can be set after the path, and a path
  // callback may set its own line join. The gaps mask is left empty, so these outlines are solid
  // in each pen style.
  o.on = cairoMask(b, [&](cairo_t *cr) {
    path(cr);
    cairo_set_line_width(cr, pen.width);
    cairo_stroke(cr);
  });
  return o;
}

// Fills the same path that pathOutline strokes, so the two fit together.
template <typename P> Mask pathFill(const RECT &box, P &&path) {
  return cairoMask(growBox(box, 1), [&](cairo_t *cr) {
    path(cr);
    cairo_fill(cr);
  });
}

void ellipsePath(cairo_t *cr, double cx, double cy, double rx, double ry) {
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  // A scale of 0 would put the cairo context into an error state, so a flat ellipse gets a tiny
  // radius instead.
  cairo_scale(cr, std::max(rx, 0.01), std::max(ry, 0.01));
  cairo_new_path(cr);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_close_path(cr);
  // The scale is undone before the caller strokes; otherwise the pen would be stretched along with
  // the circle.
  cairo_restore(cr);
}

// The rectangle a shape's pen centre runs along: pixel centres of the
// bounding box, pulled in by half the pen for PS_INSIDEFRAME.
struct Frame {
  double l, t, r, b;
};
Frame frameOf(const RECT &d, const Pen &pen) {
  Frame f{d.left + 0.5, d.top + 0.5, d.right - 0.5, d.bottom - 0.5};
  if (!pen.null && pen.style == PS_INSIDEFRAME && pen.width > 1) {
    // For a pen 5 wide h is 2: with a left edge at 10 the centre runs at 12.5 and the stroke
    // covers 10 to 15, inside the box. Other styles straddle the edge.
    double h = (pen.width - 1) / 2.0;
    f = Frame{f.l + h, f.t + h, f.r - h, f.b - h};
  }
  return f;
}

// The fill is taken by value because subtract changes it. A null brush skips the interior but
// still draws the outline.
void drawShape(DC &dc, const Pen &pen, const BrushSource &brush, Target &t, Mask fill, const Outline &o) {
  if (!brush.null) {
    subtract(fill, o);
    paintMask(dc, t, fill, brush, dc.s.rop2);
  }
  paintOutline(dc, t, pen, o);
}

// An Arc is open and has no interior, a Pie is closed through the centre, and a Chord is closed by
// a straight line between its ends.
enum class ArcKind { Arc, Pie, Chord };

BOOL arcShape(HDC hdc, ArcKind kind, int l, int tp, int r, int b, int xs, int ys, int xe, int ye) {
  DC *dc = dcOf(hdc);
  if (!dc) return FALSE;
  Target t = targetOf(*dc);
  if (!t.pm) return TRUE;
  RECT d = toDeviceRect(*dc, l, tp, r, b);
  Pen pen = penOf(*dc, t.mono);
  Frame f = frameOf(d, pen);
  double cx = (f.l + f.r) / 2, cy = (f.t + f.b) / 2, rx = (f.r - f.l) / 2, ry = (f.b - f.t) / 2;
  POINT s = toDevice(*dc, xs, ys), e = toDevice(*dc, xe, ye);
  // Dividing by the radii measures the angle on the unit circle that is scaled later. The point
  // need not lie on the ellipse: with radii 100 and 50, an offset of (100, 50) is 45 degrees.
  double a1 = std::atan2((s.y + 0.5 - cy) / std::max(ry, 0.01), (s.x + 0.5 - cx) / std::max(rx, 0.01));
  double a2 = std::atan2((e.y + 0.5 - cy) / std::max(ry, 0.01), (e.x + 0.5 - cx) / std::max(rx, 0.01));
  // Counter-clockwise on the screen is decreasing angle with y pointing down.
  auto path = [&](cairo_t *cr) {
    cairo_new_path(cr);
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, std::max(rx, 0.01), std::max(ry, 0.01));
    if (kind == ArcKind::Pie) cairo_move_to(cr, 0, 0);
    // cairo lowers the end angle by full turns until it is not above the start. From -90 (top) to
    // 90 (bottom) the end becomes -270, so the arc passes through the left side.
    cairo_arc_negative(cr, 0, 0, 1, a1, a2);
    if (kind != ArcKind::Arc) cairo_close_path(cr);
    cairo_restore(cr);
  };
  Outline o = pathOutline(pen, d, path);
  if (kind == ArcKind::Arc) {
    paintOutline(*dc, t, pen, o);
    return TRUE;
  }
  drawShape(*dc, pen, brushSource(*dc, dc->s.brush, t.mono), t, pathFill(d, path), o);
  return TRUE;
}

BOOL polyline(DC &dc, const std::vector<POINT> &logical, bool closed, bool fill, int fillMode) {
  Target t = targetOf(dc);
  if (!t.pm || logical.empty()) return TRUE;
  std::vector<POINT> pts;
  // Points are mapped before anything is drawn, so line steps and dash lengths are counted in
  // device pixels.
  for (auto &p : logical) pts.push_back(toDevice(dc, p.x, p.y));
  Pen pen = penOf(dc, t.mono);
  Outline o = polylineOutline(pen, pts, closed);
  if (fill) {
    // The interior comes from polygonRegion and may share pixels with the outline; drawShape takes
    // those out.
    Mask m = regionMask(polygonRegion(pts, fillMode));
    drawShape(dc, pen, brushSource(dc, dc.s.brush, t.mono), t, std::move(m), o);
  } else {
    paintOutline(dc, t, pen, o);
  }
  return TRUE;
}

} // namespace
} // namespace cvgdi

using namespace cvgdi;

extern "C" {

// The position is kept in logical units, so a later change of mapping moves where the next line
// starts on the device.
BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT old) {
  DC *dc = dcOf(hdc);
  if (!dc) return FALSE;
  if (old) *old = dc->s.cur;
  dc->s.cur = POINT{x, y};
  return TRUE;
}

DWORD MoveTo(HDC hdc, int x, int y) {
  POINT old{0, 0};
  if (!MoveToEx(hdc, x, y, &old)) return 0;
  return DWORD(MAKELONG(WORD(old.x), WORD(old.y)));
}

BOOL GetCurrentPositionEx(HDC hdc, LPPOINT pt) {
  DC *dc = dcOf(hdc);
  if (!dc || !pt) return FALSE;
  *pt = dc->s.cur;
  return TRUE;
}

DWORD GetCurrentPosition(HDC hdc) {
  POINT p{0, 0};
  if (!GetCurrentPositionEx(hdc, &p)) return 0;
  return DWORD(MAKELONG(WORD(p.x), WORD(p.y)));
}

BOOL LineTo(HDC hdc, int x, int y) {
  DC *dc = dcOf(hdc);
  if (!dc) return FALSE;
  polyline(*dc, {dc->s.cur, POINT{x, y}}, false, false, ALTERNATE);
  // The position becomes the end point even though its pixel was not drawn; the next LineTo starts
  // there and sets it.
  dc->s.cur = POINT{x, y};
  return TRUE;
}

// Neither reads nor moves the current position.
BOOL Polyline(HDC hdc, const POINT *pts, int count) {
  DC *dc = dcOf(hdc);
  if (!dc || !pts || count < 2) return FALSE;
  return polyline(*dc, std::vector<POINT>(pts, pts + count), false, false, ALTERNATE);
}

BOOL Polygon(HDC hdc, const POINT *pts, int count) {
  DC *dc = dcOf(hdc);
  if (!dc || !pts || count < 2) return FALSE;
  return polyline(*dc, std::vector<POINT>(pts, pts + count), true, true, dc->s.polyFill);
}

BOOL PolyPolygon(HDC hdc, const POINT *pts, const int *counts, int polys) {
  DC *dc = dcOf(hdc);
  if (!dc || !pts || !counts || polys < 1) return FALSE;
  for (int i = 0; i < polys; ++i) {
    if (counts[i] >= 2) Polygon(hdc, pts, counts[i]);
    // The pointer moves on even when a polygon is too short to draw. With counts 3, 1 and 4 the
    // polygons start at points 0, 3 and 4, and the second is skipped.
    pts += std::max(counts[i], 0);
  }
  return TRUE;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  DC *dc = dcOf(hdc);
  if (!dc) return FALSE;
  Target t = targetOf(*dc);
  if (!t.pm) return TRUE;
  RECT d = toDeviceRect(*dc, left, top, right, bottom);
  Pen pen = penOf(*dc, t.mono);
  BrushSource brush = brushSource(*dc, dc->s.brush, t.mono);
  if (pen.null) {
    // Without a pen the interior covers the rectangle less its last row and column.
    Mask m = regionMask(Region(RECT{d.left, d.top, d.right - 1, d.bottom - 1}));
    paintMask(*dc, t, m, brush, dc->s.rop2);
    return TRUE;
  }
  Outline o;
  Frame f = frameOf(d, pen);
  if (pen.width <= 1) {
    // Corners use right - 1 and bottom - 1 because those edges are exclusive. A 4 x 3 box runs
    // through (0, 0), (3, 0), (3, 2) and (0, 2) and sets 10 pixels.
    std::vector<POINT> pts{
        {d.left, d.top}, {d.right - 1, d.top}, {d.right - 1, d.bottom - 1}, {d.left, d.bottom - 1}};
    o = polylineOutline(pen, pts, true);
    // In a 1 x 1 box every side has zero length and the line code sets nothing, so the pixels are
    // set here. A one-pixel strip becomes solid pen colour in the same way.
    if (d.right - d.left == 1 || d.bottom - d.top == 1)
      for (int y = d.top; y < d.bottom; ++y)
        for (int x = d.left; x < d.right; ++x) o.on.set(x, y);
  } else {
    o = pathOutline(pen, d, [&](cairo_t *cr) {
      // Mitred joins give a wide pen square corners.
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
      cairo_rectangle(cr, f.l, f.t, f.r - f.l, f.b - f.t);
    });
  }
  Mask fill = regionMask(Region(RECT{d.left, d.top, d.right, d.bottom}));
  drawShape(*dc, pen, brush, t, std::move(fill), o);
  return TRUE;
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
  DC *dc = dcOf(hdc);
  if (!dc) return FALSE;
  Target t = targetOf(*dc);
  if (!t.pm) return TRUE;
  RECT d = toDeviceRect(*dc, left, top, right, bottom);
  Pen pen = penOf(*dc, t.mono);
  Frame f = frameOf(d, pen);
  auto path = [&](cairo_t *cr) {
    ellipsePath(cr, (f.l + f.r) / 2, (f.t + f.b) / 2, (f.r - f.l) / 2, (f.b - f.t) / 2);
  };
  Outline o = pathOutline(pen, d, path);
  // The interior is a region made from the whole box, while the outline is a cairo stroke along f;
  // drawShape removes the overlap.
  Mask fill = regionMask(ellipseRegion(d.left, d.top, d.right, d.bottom));
  drawShape(*dc, pen, brushSource(*dc, dc->s.brush, t.mono), t, std::move(fill), o);
  return TRUE;
}

BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int w, int h) {
  DC *dc = dcOf(hdc);
  if (!dc) return FALSE;
  Target t = targetOf(*dc);
  if (!t.pm) return TRUE;
  RECT d = toDeviceRect(*dc, left, top, right, bottom);
  // The corner ellipse cannot be larger than the box, so oversized values give an ellipse that
  // fills it.
  int ew = std::min(scaleX(*dc, w), int(d.right - d.left)),
      eh = std::min(scaleY(*dc, h), int(d.bottom - d.top));
  Pen pen = penOf(*dc, t.mono);
  Frame f = frameOf(d, pen);
  // The pen runs through pixel centres, half a pixel inside the edge, so the radius is half a
  // pixel smaller: a corner 10 wide gives 4.5.
  double rx = std::max(ew / 2.0 - 0.5, 0.0), ry = std::max(eh / 2.0 - 0.5, 0.0);
  auto path = [&](cairo_t *cr) {
    cairo_new_path(cr);
    auto corner = [&](double cx, double cy, double a0) {
      cairo_save(cr);
      cairo_translate(cr, cx, cy);
      cairo_scale(cr, std::max(rx, 0.01), std::max(ry, 0.01));
      cairo_arc(cr, 0, 0, 1, a0, a0 + M_PI / 2);
      cairo_restore(cr);
    };
    // The corners go clockwise from the top right. cairo_arc draws a line from the current point
    // to the start of each arc, and these lines are the straight sides, so the order must stay.
    corner(f.r - rx, f.t + ry, -M_PI / 2);
    corner(f.r - rx, f.b - ry, 0);
    corner(f.l + rx, f.b - ry, M_PI / 2);
    corner(f.l + rx, f.t + ry, M_PI);
    cairo_close_path(cr);
  };
  Outline o = pathOutline(pen, d, path);
  Mask fill = regionMask(roundRectRegion(d.left, d.top, d.right, d.bottom, ew, eh));
  drawShape(*dc, pen, brushSource(*dc, dc->s.brush, t.mono), t, std::move(fill), o);
  return TRUE;
}

BOOL Arc(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  return arcShape(hdc, ArcKind::Arc, l, t, r, b, xs, ys, xe, ye);
}
BOOL Pie(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  return arcShape(hdc, ArcKind::Pie, l, t, r, b, xs, ys, xe, ye);
}
BOOL Chord(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  return arcShape(hdc, ArcKind::Chord, l, t, r, b, xs, ys, xe, ye);
}

int FillRect(HDC hdc, const RECT *r, HBRUSH brush) {
  DC *dc = dcOf(hdc);
  if (!dc || !r || !object(brush, OBJ_BRUSH)) return 0;
  Target t = targetOf(*dc);
  RECT d = toDeviceRect(*dc, r->left, r->top, r->right, r->bottom);
  // R2_COPYPEN is passed outright, so the DC's own ROP2 mode has no effect here.
  fillRegionBrush(*dc, Region(d), brushSource(*dc, brush, t.mono), R2_COPYPEN);
  return 1;
}

int FrameRect(HDC hdc, const RECT *r, HBRUSH brush) {
  DC *dc = dcOf(hdc);
  if (!dc || !r || !object(brush, OBJ_BRUSH)) return 0;
  Target t = targetOf(*dc);
  RECT d = toDeviceRect(*dc, r->left, r->top, r->right, r->bottom);
  if (d.right <= d.left || d.bottom <= d.top) return 1;
  // The inset is one device pixel in every mapping mode, so the frame stays one pixel thick
  // however the DC is scaled.
  Region outer(d), inner(RECT{d.left + 1, d.top + 1, d.right - 1, d.bottom - 1});
  fillRegionBrush(*dc, outer - inner, brushSource(*dc, brush, t.mono), R2_COPYPEN);
  return 1;
}

void InvertRect(HDC hdc, const RECT *r) {
  DC *dc = dcOf(hdc);
  if (!dc || !r) return;
  RECT d = toDeviceRect(*dc, r->left, r->top, r->right, r->bottom);
  // R2_NOT flips the destination and ignores the colour. The brush just has to be non-null for the
  // pixels to be painted, and a second call restores them.
  BrushSource black;
  black.null = false;
  fillRegionBrush(*dc, Region(d), black, R2_NOT);
}

// A dotted frame drawn with XOR, every other pixel, so drawing it twice
// takes it away again.
void DrawFocusRect(HDC hdc, const RECT *r) {
  DC *dc = dcOf(hdc);
  if (!dc || !r) return;
  Target t = targetOf(*dc);
  if (!t.pm) return;
  RECT d = toDeviceRect(*dc, r->left, r->top, r->right, r->bottom);
  if (d.right <= d.left || d.bottom <= d.top) return;
  // Corners can be set twice below, but the mask is painted once, so XOR flips each pixel a single
  // time.
  Mask m = Mask::make(d);
  for (int x = d.left; x < d.right; ++x) {
    // Counting from the rectangle's own edge gives the same dots wherever it lies, so a second
    // call hits the same pixels.
    if (((x - d.left) & 1) == 0) {
      m.set(x, d.top);
      m.set(x, d.bottom - 1);
    }
  }
  for (int y = d.top; y < d.bottom; ++y) {
    if (((y - d.top) & 1) == 0) {
      m.set(d.left, y);
      m.set(d.right - 1, y);
    }
  }
  paintMaskColor(t, m, 0xFFFFFF, R2_XORPEN);
  printMarkDirty(*dc);
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF c) {
  DC *dc = dcOf(hdc);
  if (!dc) return CLR_INVALID;
  Target t = targetOf(*dc);
  POINT p = toDevice(*dc, x, y);
  // The visible region is tested in device units and the pixmap in its own, after adding the
  // offset. A clipped pixel is not written, and CLR_INVALID is returned.
  if (!t.pm || !t.vis.contains(p.x, p.y) || !t.pm->inside(p.x + t.ox, p.y + t.oy)) return CLR_INVALID;
  uint32_t v = colorPixel(c, t.mono);
  t.pm->at(p.x + t.ox, p.y + t.oy) = v;
  printMarkDirty(*dc);
  // Returns the colour really stored, which on a monochrome surface can differ from the one asked
  // for.
  return toColorref(v);
}

COLORREF GetPixel(HDC hdc, int x, int y) {
  DC *dc = dcOf(hdc);
  if (!dc) return CLR_INVALID;
  Target t = targetOf(*dc);
  POINT p = toDevice(*dc, x, y);
  // Clipping applies to reading as well, so a pixel hidden by the clip cannot be read.
  if (!t.pm || !t.vis.contains(p.x, p.y) || !t.pm->inside(p.x + t.ox, p.y + t.oy)) return CLR_INVALID;
  return toColorref(t.pm->at(p.x + t.ox, p.y + t.oy));
}

// Fills outwards from (x, y) up to pixels of the border colour.
BOOL FloodFill(HDC hdc, int x, int y, COLORREF border) {
  DC *dc = dcOf(hdc);
  if (!dc) return FALSE;
  Target t = targetOf(*dc);
  POINT p = toDevice(*dc, x, y);
  if (!t.pm || !t.vis.contains(p.x, p.y)) return FALSE;
  // Converted to a pixel value so that it can be compared with the surface directly.
  uint32_t stop = colorPixel(border, t.mono);
  RECT box = t.vis.box();
  Mask m = Mask::make(box);
  // An explicit stack replaces recursion, which a large area could take too deep. A pixel can be
  // pushed by several neighbours; the covered test drops the repeats and lets the loop end.
  std::vector<POINT> stack{p};
  while (!stack.empty()) {
    POINT q = stack.back();
    stack.pop_back();
    if (!t.vis.contains(q.x, q.y) || m.covered(q.x, q.y)) continue;
    // A start on the border colour ends the search at once, with nothing filled and TRUE returned.
    if (!t.pm->inside(q.x + t.ox, q.y + t.oy) || t.pm->at(q.x + t.ox, q.y + t.oy) == stop) continue;
    m.set(q.x, q.y);
    stack.push_back({q.x + 1, q.y});
    stack.push_back({q.x - 1, q.y});
    stack.push_back({q.x, q.y + 1});
    stack.push_back({q.x, q.y - 1});
  }
  // Painting waits until the search is over, so the brush's own pixels cannot be taken for the
  // border.
  paintMask(*dc, t, m, brushSource(*dc, dc->s.brush, t.mono), R2_COPYPEN);
  return TRUE;
}

// Takes the same steps as bresenham and leaves out the end point too, but there is no DC, so the
// coordinates are passed on unmapped.
void LineDDA(int x1, int y1, int x2, int y2, LINEDDAPROC proc, LPARAM data) {
  if (!proc) return;
  int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
  int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1, err = dx + dy;
  while (x1 != x2 || y1 != y2) {
    proc(x1, y1, data);
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x1 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y1 += sy;
    }
  }
}

// Region painting: regions are in device units.
BOOL FillRgn(HDC hdc, HRGN rgn, HBRUSH brush) {
  DC *dc = dcOf(hdc);
  GdiObj *r = object(rgn, OBJ_REGION);
  if (!dc || !r || !object(brush, OBJ_BRUSH)) return FALSE;
  Target t = targetOf(*dc);
  fillRegionBrush(*dc, r->rgn, brushSource(*dc, brush, t.mono), R2_COPYPEN);
  return TRUE;
}

BOOL PaintRgn(HDC hdc, HRGN rgn) {
  DC *dc = dcOf(hdc);
  GdiObj *r = object(rgn, OBJ_REGION);
  if (!dc || !r) return FALSE;
  Target t = targetOf(*dc);
  // Uses the DC's brush and ROP2 mode, where FillRgn takes a brush from the caller and copies.
  fillRegionBrush(*dc, r->rgn, brushSource(*dc, dc->s.brush, t.mono), dc->s.rop2);
  return TRUE;
}

BOOL InvertRgn(HDC hdc, HRGN rgn) {
  DC *dc = dcOf(hdc);
  GdiObj *r = object(rgn, OBJ_REGION);
  if (!dc || !r) return FALSE;
  BrushSource black;
  black.null = false;
  fillRegionBrush(*dc, r->rgn, black, R2_NOT);
  return TRUE;
}

// The frame is the region less the region shrunk by w x h: pixels whose
// neighbourhood of that size leaves the region.
BOOL FrameRgn(HDC hdc, HRGN rgn, HBRUSH brush, int w, int h) {
  DC *dc = dcOf(hdc);
  GdiObj *r = object(rgn, OBJ_REGION);
  // Sizes below 1 must be refused, because a step of 0 would keep the loops below from ending.
  if (!dc || !r || !object(brush, OBJ_BRUSH) || w < 1 || h < 1) return FALSE;
  Region inner = r->rgn;
  // Offsets of -w, 0 and w by -h, 0 and h give nine copies, and what they share is the inner part.
  // A 10 x 10 square with w = 2 and h = 1 keeps columns 2 to 7 and rows 1 to 8.
  for (int dx = -w; dx <= w; dx += w)
    for (int dy = -h; dy <= h; dy += h) {
      Region s = r->rgn;
      s.offset(dx, dy);
      inner = inner & s;
    }
  Target t = targetOf(*dc);
  fillRegionBrush(*dc, r->rgn - inner, brushSource(*dc, brush, t.mono), R2_COPYPEN);
  return TRUE;
}

} // extern "C"
