// Pies of the first series. Slice i spans 360 degrees times its share of
// the sum of the positive values, from 12 o'clock clockwise; negative and
// blank values count as 0 and draw no slice. An exploded slice moves out
// along its middle by radius * amount / CHART_EXPLODE_DIVISOR. The tilted
// pie of the 3-D types is the flat pie squashed to the layout's ellipse,
// with an edge of depth below its front half; its angles are those of the
// flat pie before the squash.
//
// A slice is a polygon with a point at least every kStepDegrees along its
// arc, so its edges lie where its angles say.
#include "internal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace cvchart {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kStepDegrees = 1.0;

struct Pie {
  double cx, cy, rx, ry; // centre and radii of the top face
  int depth;             // edge height of a tilted pie
};

struct Slice {
  uint16_t point;
  double from, to; // degrees, mathematical sense (to < from: clockwise)
  double dx, dy;   // explode offset
};

std::vector<POINT> arc(const Pie &pie, const Slice &s, double from, double to, int down) {
  std::vector<POINT> pts;
  int steps = std::max(1, static_cast<int>(std::ceil(std::fabs(from - to) / kStepDegrees)));
  for (int i = 0; i <= steps; ++i) {
    double a = (from + (to - from) * i / steps) * kPi / 180;
    pts.push_back(POINT{static_cast<int>(std::lround(pie.cx + s.dx + pie.rx * std::cos(a))),
                        static_cast<int>(std::lround(pie.cy + s.dy - pie.ry * std::sin(a))) + down});
  }
  return pts;
}

void fillPoly(HDC dc, const std::vector<POINT> &pts, const CHARTFILL &fill, COLORREF color) {
  CHARTFILL f = fill;
  f.color = color;
  if (f.pattern == CHART_PAT_NONE) f.pattern = CHART_PAT_SOLID; // a slice is always filled
  fillShape(dc, pts.data(), static_cast<int>(pts.size()), f);
}

void drawTop(const Ctx &ctx, const Pie &pie, const Slice &s) {
  std::vector<POINT> pts = arc(pie, s, s.from, s.to, 0);
  pts.insert(pts.begin(), POINT{static_cast<int>(std::lround(pie.cx + s.dx)),
                                static_cast<int>(std::lround(pie.cy + s.dy))});
  CHARTFILL f = sliceFill(*ctx.chart, s.point);
  fillPoly(ctx.dc, pts, f, f.color & 0xFFFFFF);
}

// The edge below the front half of a tilted slice: the parts of its span
// (to..from, 0 <= to < 360) that lie in 180..360 or 540..720 degrees.
void drawEdge(const Ctx &ctx, const Pie &pie, const Slice &s) {
  CHARTFILL f = sliceFill(*ctx.chart, s.point);
  for (double front : {180.0, 540.0}) {
    double lo = std::max(s.to, front), hi = std::min(s.from, front + 180);
    if (hi <= lo) continue;
    std::vector<POINT> band = arc(pie, s, hi, lo, 0), bottom = arc(pie, s, lo, hi, pie.depth);
    band.insert(band.end(), bottom.begin(), bottom.end());
    fillPoly(ctx.dc, band, CHARTFILL{CHART_PAT_SOLID, 0, 0}, darker(f.color & 0xFFFFFF, 35));
  }
}

void drawShare(const Ctx &ctx, const Pie &pie, const Slice &s, double share) {
  double mid = (s.from + s.to) / 2 * kPi / 180;
  HFONT font = styleFont(ctx, ctx.chart->valueLabels, nullptr, 8, false);
  char text[16];
  std::snprintf(text, sizeof text, "%ld%%", std::lround(share * 100));
  int gap = ctx.px(4);
  double x = pie.cx + s.dx + (pie.rx + gap) * std::cos(mid);
  double y = pie.cy + s.dy - (pie.ry + gap) * std::sin(mid);
  if (std::sin(mid) < 0) y += pie.depth;
  SIZE sz = textSize(ctx, font, text);
  UINT align = std::cos(mid) > 0.25 ? TA_LEFT : std::cos(mid) < -0.25 ? TA_RIGHT : TA_CENTER;
  int top = static_cast<int>(std::lround(std::sin(mid) > 0.25    ? y - sz.cy
                                         : std::sin(mid) < -0.25 ? y
                                                                 : y - sz.cy / 2));
  drawText(ctx, font, ctx.chart->valueLabels.color, static_cast<int>(std::lround(x)), top, text,
           align | TA_TOP);
}

void drawValueLabel(const Ctx &ctx, const Pie &pie, const Slice &s) {
  std::string text = ctx.label(static_cast<int16_t>(s.point), 0);
  if (text.empty()) return;
  double mid = (s.from + s.to) / 2 * kPi / 180;
  HFONT font = styleFont(ctx, ctx.chart->valueLabels, nullptr, 8, false);
  SIZE sz = textSize(ctx, font, text);
  int x = static_cast<int>(std::lround(pie.cx + s.dx + 0.6 * pie.rx * std::cos(mid)));
  int y = static_cast<int>(std::lround(pie.cy + s.dy - 0.6 * pie.ry * std::sin(mid)));
  drawText(ctx, font, ctx.chart->valueLabels.color, x, y - sz.cy / 2, text, TA_CENTER | TA_TOP);
}

} // namespace

void drawPie(const Ctx &ctx) {
  const CHARTREC &c = *ctx.chart;
  const CHARTLAYOUT &L = c.layout;
  RECT box = rectOf(L.pie);
  Pie pie{(box.left + box.right) / 2.0, (box.top + box.bottom) / 2.0, (box.right - box.left) / 2.0,
          (box.bottom - box.top) / 2.0, ctx.type.depth ? L.depthY : 0};
  // Shares are taken in long double: a sum of huge values stays finite.
  long double total = 0;
  std::vector<double> v(ctx.points());
  for (uint16_t p = 0; p < ctx.points(); ++p) {
    if (!ctx.value(p, 0, v[p]) || v[p] < 0) v[p] = 0;
    total += v[p];
  }
  if (!(total > 0)) return;
  std::vector<Slice> slices;
  double at = 90;
  for (uint16_t p = 0; p < ctx.points(); ++p) {
    if (v[p] <= 0) continue;
    Slice s{p, at, at - static_cast<double>(360.0L * v[p] / total), 0, 0};
    at = s.to;
    double out = ChartGetExplode(&c.series[0].explode, p) / double(CHART_EXPLODE_DIVISOR);
    double mid = (s.from + s.to) / 2 * kPi / 180;
    s.dx = pie.rx * out * std::cos(mid);
    s.dy = -pie.ry * out * std::sin(mid);
    slices.push_back(s);
  }
  if (pie.depth)
    for (Slice s : slices) { // normalise to 0..360 before finding the front half
      while (s.to < 0) s.from += 360, s.to += 360;
      drawEdge(ctx, pie, s);
    }
  for (const Slice &s : slices) drawTop(ctx, pie, s);
  for (const Slice &s : slices) {
    if (ctx.type.percent) drawShare(ctx, pie, s, static_cast<double>(v[s.point] / total));
    if (c.valueLabelsShown) drawValueLabel(ctx, pie, s);
  }
}

} // namespace cvchart
