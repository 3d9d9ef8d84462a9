// Bars, vertical and horizontal, side by side or stacked, flat or with
// depth. Each point has a slot of plot / points along the category axis; a
// bar group takes 100 / (100 + gap) of its slot, centred, and the series
// share the group (side by side) or fill it one on the other (stacked).
// A bar runs from the scale's base (0, or the scale's end nearest to 0)
// to its value, both through the value scale: its length is the value's
// distance from the base on the axis drawn beside it. Values beyond the
// scale are cut at its ends; blank values draw no bar.
//
// The 3-D looks add a top and a side face behind the front face, shifted
// by the layout's depth; the front face is the bar as a flat chart draws it.
#include "internal.h"

#include <algorithm>
#include <cmath>

namespace cvchart {

namespace {

struct Bar {
  double lo, hi;   // along the category axis (pixels)
  double from, to; // along the value axis (pixels)
};

int pix(double v) { return static_cast<int>(std::lround(v)); }

double clampTo(const Scale &s, double v) {
  return std::isnan(v) ? s.min : std::min(std::max(v, s.min), s.max);
}

void drawFace(HDC dc, const POINT *pts, int n, COLORREF fill, COLORREF edge) {
  HBRUSH b = CreateSolidBrush(fill);
  HPEN p = CreatePen(PS_SOLID, 1, edge);
  HGDIOBJ ob = SelectObject(dc, b), op = SelectObject(dc, p);
  Polygon(dc, pts, n);
  SelectObject(dc, op);
  SelectObject(dc, ob);
  DeleteObject(p);
  DeleteObject(b);
}

// The front face covers the pixels [left, right) x [top, bottom).
void drawBar(const Ctx &ctx, RECT r, const CHARTFILL &fill) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  COLORREF color = fill.color == CHART_NO_COLOR ? RGB(255, 255, 255) : (fill.color & 0xFFFFFF);
  int dx = ctx.chart->layout.depthX, dy = ctx.chart->layout.depthY;
  if (ctx.type.depth && (dx || dy)) {
    POINT top[4] = {
        {r.left, r.top}, {r.right - 1, r.top}, {r.right - 1 + dx, r.top + dy}, {r.left + dx, r.top + dy}};
    POINT side[4] = {{r.right - 1, r.top},
                     {r.right - 1 + dx, r.top + dy},
                     {r.right - 1 + dx, r.bottom - 1 + dy},
                     {r.right - 1, r.bottom - 1}};
    drawFace(ctx.dc, top, 4, darker(color, 15), darker(color, 50));
    drawFace(ctx.dc, side, 4, darker(color, 35), darker(color, 50));
  }
  fillBox(ctx.dc, r, fill); // a bar without a fill keeps its frame
  HBRUSH edge = CreateSolidBrush(darker(color, 50));
  FrameRect(ctx.dc, &r, edge);
  DeleteObject(edge);
}

void drawValueLabel(const Ctx &ctx, uint16_t p, uint16_t s, const RECT &r, bool horizontal, bool negative) {
  std::string text = ctx.label(static_cast<int16_t>(p), static_cast<int16_t>(s));
  if (text.empty()) return;
  HFONT font = styleFont(ctx, ctx.chart->valueLabels, nullptr, 8, false);
  SIZE sz = textSize(ctx, font, text);
  bool inside = ctx.chart->valueLabelPos == CHART_VLPOS_INSIDE;
  COLORREF color = ctx.chart->valueLabels.color;
  if (horizontal) {
    int x = negative != inside ? r.left - 2 - sz.cx : r.right + 2;
    if (inside) x = negative ? r.left + 2 : r.right - 2 - sz.cx;
    drawText(ctx, font, color, x, (r.top + r.bottom - sz.cy) / 2, text, TA_LEFT | TA_TOP);
  } else {
    int y = negative ? r.bottom + 1 : r.top - 1 - sz.cy;
    if (inside) y = negative ? r.bottom - 1 - sz.cy : r.top + 1;
    drawText(ctx, font, color, (r.left + r.right) / 2, y, text, TA_CENTER | TA_TOP);
  }
}

} // namespace

void drawBars(const Ctx &ctx) {
  const CHARTREC &c = *ctx.chart;
  const CHARTLAYOUT &L = c.layout;
  bool horizontal = ctx.type.family == Family::HBars;
  RECT plot = rectOf(L.plot);
  Scale s{L.valueMin, L.valueMax, L.valueStep, L.valueLog != 0};
  uint16_t points = ctx.points(), series = ctx.series();
  if (!points || !series) return;
  double span = horizontal ? plot.bottom - plot.top : plot.right - plot.left;
  double slot = span / points;
  double group = slot * 100.0 / (100.0 + c.barOptions.gap);
  // Pixels of a value along the value axis.
  auto at = [&](double v) {
    return horizontal ? s.at(clampTo(s, v), plot.left, plot.right)
                      : s.at(clampTo(s, v), plot.bottom, plot.top);
  };
  double base = at(s.log ? s.min : 0);
  for (uint16_t p = 0; p < points; ++p) {
    double start = (horizontal ? plot.top : plot.left) + p * slot + (slot - group) / 2;
    double pos = 0, neg = 0;
    for (uint16_t k = 0; k < series; ++k) {
      double v;
      if (!ctx.value(p, k, v)) continue;
      Bar bar{};
      if (ctx.type.stacked) {
        double &sum = v >= 0 ? pos : neg;
        bar = {start, start + group, at(sum), at(sum + v)};
        sum += v;
      } else {
        double w = group / series;
        bar = {start + k * w, start + (k + 1) * w, base, at(v)};
      }
      int a = pix(bar.lo), b = pix(bar.hi);
      int f = pix(std::min(bar.from, bar.to)), t = pix(std::max(bar.from, bar.to));
      RECT r = horizontal ? RECT{f, a, t, b} : RECT{a, f, b, t};
      drawBar(ctx, r, pointFill(c, k, p));
      if (c.valueLabelsShown) drawValueLabel(ctx, p, k, r, horizontal, v < 0);
    }
  }
}

} // namespace cvchart
