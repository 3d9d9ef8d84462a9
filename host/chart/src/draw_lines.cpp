// Lines, areas and XY points. Lines and areas run through the centres of
// the points' slots along the category axis, at each value's position on
// the value scale (values beyond the scale are cut at its ends); an XY
// point lies at its x value on the x axis' scale and its y value on the
// value scale, and a point beyond either scale is left out.
//
// A blank value breaks a line (no segment to or from it) and counts as 0 in
// an area. The 3-D looks put each series in its own row of depth, the
// first series in front (at the flat chart's place) and the others behind
// it, drawn from the back to the front.
#include "internal.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace cvchart {

namespace {

constexpr int kMarkHalf = 3; // half a marker's width, pixels at 96 ppi

struct Frame {
  RECT plot;
  Scale s;
  double slot;
  uint16_t points, series;
};

Frame frameOf(const Ctx &ctx) {
  const CHARTLAYOUT &L = ctx.chart->layout;
  Frame f{rectOf(L.plot), Scale{L.valueMin, L.valueMax, L.valueStep, L.valueLog != 0}, 0, ctx.points(),
          ctx.series()};
  f.slot = double(f.plot.right - f.plot.left) / std::max<int>(1, f.points);
  return f;
}

double xAt(const Frame &f, uint16_t p) { return f.plot.left + (p + 0.5) * f.slot; }

double yAt(const Frame &f, double v) {
  v = std::isnan(v) ? f.s.min : std::min(std::max(v, f.s.min), f.s.max);
  return f.s.at(v, f.plot.bottom, f.plot.top);
}

POINT pt(double x, double y, int ox = 0, int oy = 0) {
  return POINT{static_cast<int>(std::lround(x)) + ox, static_cast<int>(std::lround(y)) + oy};
}

// Offset of series s's row of depth (front edge) and the depth of a row.
void rowOffset(const Ctx &ctx, uint16_t s, uint16_t n, int &ox, int &oy, int &rx, int &ry) {
  const CHARTLAYOUT &L = ctx.chart->layout;
  if (!ctx.type.depth || !n) {
    ox = oy = rx = ry = 0;
    return;
  }
  ox = L.depthX * s / n;
  oy = L.depthY * s / n;
  rx = L.depthX / n;
  ry = L.depthY / n;
}

// A polygon of one colour outlined in another (ribbons, top edges).
void polygon(HDC dc, const std::vector<POINT> &pts, COLORREF fill, COLORREF edge) {
  if (pts.size() < 3) return;
  HBRUSH b = CreateSolidBrush(fill);
  HPEN p = CreatePen(PS_SOLID, 1, edge);
  HGDIOBJ ob = SelectObject(dc, b), op = SelectObject(dc, p);
  Polygon(dc, pts.data(), static_cast<int>(pts.size()));
  SelectObject(dc, op);
  SelectObject(dc, ob);
  DeleteObject(p);
  DeleteObject(b);
}

void valueLabel(const Ctx &ctx, uint16_t p, uint16_t s, POINT at) {
  std::string text = ctx.label(static_cast<int16_t>(p), static_cast<int16_t>(s));
  if (text.empty()) return;
  HFONT font = styleFont(ctx, ctx.chart->valueLabels, nullptr, 8, false);
  int up = textSize(ctx, font, text).cy + ctx.px(kMarkHalf) + 1;
  drawText(ctx, font, ctx.chart->valueLabels.color, at.x, at.y - up, text, TA_CENTER | TA_TOP);
}

// One series as a line (with ribbons for the 3-D look) and its markers.
void drawLineSeries(const Ctx &ctx, const Frame &f, uint16_t s) {
  const CHARTSERIES &e = ctx.chart->series[s];
  COLORREF color = e.line.color & 0xFFFFFF;
  int ox, oy, rx, ry;
  rowOffset(ctx, s, f.series, ox, oy, rx, ry);
  std::vector<POINT> pts(f.points);
  std::vector<bool> has(f.points);
  for (uint16_t p = 0; p < f.points; ++p) {
    double v;
    has[p] = ctx.value(p, s, v);
    pts[p] = pt(xAt(f, p), has[p] ? yAt(f, v) : 0, ox, oy);
  }
  if (ctx.type.depth)
    for (uint16_t p = 0; p + 1 < f.points; ++p)
      if (has[p] && has[p + 1])
        polygon(ctx.dc,
                {pts[p], pts[p + 1], {pts[p + 1].x + rx, pts[p + 1].y + ry}, {pts[p].x + rx, pts[p].y + ry}},
                darker(color, 25), darker(color, 50));
  int width = std::min<int>(std::max<int>(1, e.line.width), CHART_MAX_LINE_WIDTH);
  HPEN pen = CreatePen(e.line.style <= PS_NULL ? e.line.style : PS_SOLID, ctx.px(width), color);
  HGDIOBJ op = SelectObject(ctx.dc, pen);
  for (uint16_t p = 0; p + 1 < f.points; ++p)
    if (has[p] && has[p + 1]) {
      MoveToEx(ctx.dc, pts[p].x, pts[p].y, nullptr);
      LineTo(ctx.dc, pts[p + 1].x, pts[p + 1].y);
    }
  SelectObject(ctx.dc, op);
  DeleteObject(pen);
  for (uint16_t p = 0; p < f.points; ++p) {
    if (!has[p]) continue;
    drawMarker(ctx.dc, e.marker.shape, pts[p].x, pts[p].y, ctx.px(kMarkHalf), color);
    if (ctx.chart->valueLabelsShown) valueLabel(ctx, p, s, pts[p]);
  }
}

// One series as an area between `lower` and its values (plus `lower`).
void drawAreaSeries(const Ctx &ctx, const Frame &f, uint16_t s, std::vector<double> &lower) {
  const CHARTFILL &fill = ctx.chart->series[s].fill;
  COLORREF color = fill.color == CHART_NO_COLOR ? RGB(255, 255, 255) : (fill.color & 0xFFFFFF);
  int ox, oy, rx, ry;
  rowOffset(ctx, s, f.series, ox, oy, rx, ry);
  std::vector<double> upper(f.points);
  for (uint16_t p = 0; p < f.points; ++p) {
    double v;
    upper[p] = lower[p] + (ctx.value(p, s, v) ? v : 0);
  }
  // x of each point; a single point gets the width of its slot.
  auto xs = [&](uint16_t p, bool right) {
    return f.points == 1 ? f.plot.left + (right ? f.slot : 0) : xAt(f, p);
  };
  std::vector<POINT> poly;
  uint16_t last = static_cast<uint16_t>(f.points - 1);
  for (uint16_t p = 0; p < f.points; ++p) poly.push_back(pt(xs(p, false), yAt(f, upper[p]), ox, oy));
  if (f.points == 1) poly.push_back(pt(xs(0, true), yAt(f, upper[0]), ox, oy));
  if (ctx.type.depth) // the top edge receding into the row
    for (size_t p = 0; p + 1 < poly.size(); ++p)
      polygon(
          ctx.dc,
          {poly[p], poly[p + 1], {poly[p + 1].x + rx, poly[p + 1].y + ry}, {poly[p].x + rx, poly[p].y + ry}},
          darker(color, 20), darker(color, 50));
  if (f.points == 1) poly.push_back(pt(xs(0, true), yAt(f, lower[0]), ox, oy));
  for (int p = last; p >= 0; --p)
    poly.push_back(pt(xs(static_cast<uint16_t>(p), false), yAt(f, lower[p]), ox, oy));
  fillShape(ctx.dc, poly.data(), static_cast<int>(poly.size()), fill);
  if (!filled(fill)) { // an area without a fill shows its outline
    HPEN pen = CreatePen(PS_SOLID, 1, darker(color, 50));
    HGDIOBJ op = SelectObject(ctx.dc, pen), ob = SelectObject(ctx.dc, GetStockObject(NULL_BRUSH));
    Polygon(ctx.dc, poly.data(), static_cast<int>(poly.size()));
    SelectObject(ctx.dc, ob);
    SelectObject(ctx.dc, op);
    DeleteObject(pen);
  }
  if (ctx.type.stacked) lower = upper;
}

} // namespace

void drawLines(const Ctx &ctx) {
  Frame f = frameOf(ctx);
  if (!f.points || !f.series) return;
  int saved = SaveDC(ctx.dc);
  RECT clip = f.plot;
  InflateRect(&clip, ctx.px(kMarkHalf) + 1, ctx.px(kMarkHalf) + 1);
  clip.right += std::max<int>(0, ctx.chart->layout.depthX);
  clip.top += std::min<int>(0, ctx.chart->layout.depthY);
  if (!ctx.chart->valueLabelsShown) IntersectClipRect(ctx.dc, clip.left, clip.top, clip.right, clip.bottom);
  if (ctx.type.family == Family::Areas) {
    std::vector<double> lower(f.points, f.s.log ? f.s.min : 0.0);
    if (ctx.type.stacked)
      for (uint16_t s = 0; s < f.series; ++s) drawAreaSeries(ctx, f, s, lower);
    else if (ctx.type.depth)
      for (int s = f.series - 1; s >= 0; --s) drawAreaSeries(ctx, f, static_cast<uint16_t>(s), lower);
    else
      for (uint16_t s = 0; s < f.series; ++s) drawAreaSeries(ctx, f, s, lower);
  } else {
    for (int s = f.series - 1; s >= 0; --s) drawLineSeries(ctx, f, static_cast<uint16_t>(s));
  }
  RestoreDC(ctx.dc, saved);
}

void drawXY(const Ctx &ctx) {
  const CHARTLAYOUT &L = ctx.chart->layout;
  Frame f = frameOf(ctx);
  Scale xs{L.xMin, L.xMax, L.xStep, false};
  for (uint16_t s = 0; s < f.series; ++s) {
    const CHARTSERIES &e = ctx.chart->series[s];
    for (uint16_t p = 0; p < f.points; ++p) {
      double x, y;
      if (!ctx.xValue(p, x) || !ctx.value(p, s, y)) continue;
      if (x < xs.min || x > xs.max || y < f.s.min || y > f.s.max) continue;
      POINT at = pt(xs.at(x, f.plot.left, f.plot.right), f.s.at(y, f.plot.bottom, f.plot.top));
      drawMarker(ctx.dc, e.marker.shape ? e.marker.shape : uint16_t{CHART_MARK_SQUARE}, at.x, at.y,
                 ctx.px(kMarkHalf), e.line.color);
      if (ctx.chart->valueLabelsShown) valueLabel(ctx, p, s, at);
    }
  }
}

} // namespace cvchart
