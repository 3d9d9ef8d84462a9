// ChartLayout: where titles, legend, axes, plot and pie go inside the
// rectangle the owner hands in, and which scales the values are drawn on.
// The result is kept in the record (chart->layout, the title boxes and the
// highlight rectangle), so ChartDraw draws exactly what was laid out.
//
// Order: titles on top, the legend at its side, the axis titles, the tick
// labels of both axes, then the plot takes what is left; the 3-D looks keep
// room for their depth behind the plot's front face. A rectangle too small
// for a plot of kMinPlot pixels, or beyond 16-bit device coordinates,
// answers 0 (nothing drawn).
#include "internal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace cvchart {

namespace {

constexpr int kMinPlot = 8;
constexpr int kMargin = 4;       // pixels at 96 ppi between the parts
constexpr int kTitlePoints = 12; // the engine's own font sizes
constexpr int kLabelPoints = 8;

bool hasText(const CHARTTEXT &t) { return t.shown && t.text[0]; }

std::string titleText(const Ctx &ctx, const CHARTTEXT &t) {
  std::string s(t.text, strnlen(t.text, CHART_TEXT_MAX));
  auto expand = ctx.chart->links.callbacks.expandString;
  if (!expand || s.empty()) return s;
  char out[CHART_TEXT_MAX * 2] = {};
  if (!expand(ctx.chart->links.owner, s.c_str(), out, sizeof out - 1)) return s;
  out[sizeof out - 1] = 0;
  return std::string(out, strnlen(out, CHART_TEXT_MAX - 1));
}

// Lays one title across the top of `area` and takes its height off.
void layTitle(const Ctx &ctx, CHARTTEXT &t, RECT &area, int points, bool bold, bool centred = true) {
  std::memset(t.box, 0, sizeof t.box);
  if (!ctx.chart->titleBox.shown || !hasText(t)) return;
  SIZE sz = textSize(ctx, styleFont(ctx, t.style, nullptr, points, bold), titleText(ctx, t));
  // The box holds the text, centred or at the left (it is what the
  // highlight marks).
  int w = std::min<int>(sz.cx + 4, area.right - area.left);
  int left = centred ? (area.left + area.right - w) / 2 : area.left;
  RECT box{left, area.top, left + w, area.top + sz.cy};
  storeRect(t.box, box);
  area.top = box.bottom + ctx.px(kMargin) / 2;
}

int legendEntries(const Ctx &ctx) { return ctx.type.family == Family::Pie ? ctx.points() : ctx.series(); }

std::string legendLabel(const Ctx &ctx, int i) {
  if (ctx.type.family == Family::Pie) return ctx.label(CHART_LABEL_CATEGORY, static_cast<int16_t>(i));
  return ctx.label(CHART_LABEL_LEGEND, static_cast<int16_t>(i));
}

void layLegend(const Ctx &ctx, RECT &area) {
  CHARTLAYOUT &L = ctx.chart->layout;
  std::memset(L.legend, 0, sizeof L.legend);
  int n = legendEntries(ctx);
  if (!ctx.chart->legend.shown || n == 0) return;
  HFONT font = styleFont(ctx, ctx.chart->legend.style, nullptr, kLabelPoints, false);
  int lineH = textSize(ctx, font, "").cy, widest = 0, m = ctx.px(kMargin);
  // Only the entries that fit one column are measured and drawn.
  int fit = std::max(1, (int)(area.bottom - area.top - 2 * m) / std::max(1, lineH));
  n = std::min(n, fit);
  for (int i = 0; i < n; ++i) widest = std::max<int>(widest, textSize(ctx, font, legendLabel(ctx, i)).cx);
  int w = 2 * m + lineH + m + widest, h = 2 * m + n * lineH;
  if (w > (area.right - area.left) / 2) return; // no room: no legend
  RECT box{};
  switch (ctx.chart->legend.position) {
  case CHART_LEGEND_LEFT:
    box = {area.left, area.top, area.left + w, area.top + h};
    area.left = box.right + m;
    break;
  case CHART_LEGEND_TOP:
    box = {area.left, area.top, area.left + w, area.top + h};
    area.top = box.bottom + m;
    break;
  case CHART_LEGEND_BOTTOM:
    box = {area.left, area.bottom - h, area.left + w, area.bottom};
    area.bottom = box.top - m;
    break;
  default: {
    int top = area.top + std::max<int>(0, (area.bottom - area.top - h) / 2);
    box = {area.right - w, top, area.right, top + h};
    area.right = box.left - m;
  }
  }
  storeRect(L.legend, box);
  L.fontHeight = static_cast<uint16_t>(lineH);
}

// Widest text of the ticks of a scale.
int tickLabelWidth(const Ctx &ctx, HFONT font, const Scale &s, uint16_t format) {
  int w = 0, n = 0;
  for (double v = s.min; v <= s.max * (1 + 1e-9) + 1e-12 && n < 101; v = s.log ? v * 10 : v + s.step, ++n)
    w = std::max<int>(w, textSize(ctx, font, ctx.number(v, format)).cx);
  return w;
}

int widestCategory(const Ctx &ctx, HFONT font) {
  int w = 0;
  for (uint16_t p = 0; p < ctx.points(); ++p)
    w = std::max<int>(w, textSize(ctx, font, ctx.label(CHART_LABEL_CATEGORY, p)).cx);
  return w;
}

void layScales(const Ctx &ctx) {
  CHARTLAYOUT &L = ctx.chart->layout;
  bool fromZero = ctx.type.family != Family::XY && ctx.type.family != Family::Lines;
  double lo = 0, hi = 0;
  valueRange(ctx, lo, hi);
  Scale v = axisScale(ctx.chart->yAxis, lo, hi, fromZero);
  L.valueMin = v.min, L.valueMax = v.max, L.valueStep = v.step, L.valueLog = v.log ? 1 : 0;
  if (ctx.type.family == Family::XY) {
    xRange(ctx, lo, hi);
    Scale x = axisScale(ctx.chart->xAxis, lo, hi, false);
    L.xMin = x.min, L.xMax = x.max, L.xStep = x.step;
  }
}

Scale valueScale(const CHARTLAYOUT &L) { return {L.valueMin, L.valueMax, L.valueStep, L.valueLog != 0}; }

// The plot of the axis types: tick labels and axis titles around it.
bool layPlot(const Ctx &ctx, RECT area) {
  CHARTREC &c = *ctx.chart;
  CHARTLAYOUT &L = c.layout;
  int m = ctx.px(kMargin);
  HFONT xf = tickFont(ctx, c.xAxis), yf = tickFont(ctx, c.yAxis);
  int lineH = textSize(ctx, xf, "").cy;
  L.fontHeight = static_cast<uint16_t>(lineH);
  layTitle(ctx, c.yTitle, area, kLabelPoints, true, false);
  std::memset(c.xTitle.box, 0, sizeof c.xTitle.box);
  if (c.titleBox.shown && hasText(c.xTitle)) {
    RECT box{area.left, area.bottom - lineH, area.right, area.bottom};
    storeRect(c.xTitle.box, box);
    area.bottom = box.top - m / 2;
  }
  bool horizontal = ctx.type.family == Family::HBars;
  Scale vs = valueScale(L);
  int valueW = c.yAxis.labelsShown ? tickLabelWidth(ctx, yf, vs, c.yAxis.labelFormat) : 0;
  int bottomH = lineH + m, leftW;
  if (ctx.type.family == Family::XY)
    leftW = valueW;
  else if (horizontal)
    leftW = c.xAxis.labelsShown ? std::min<int>(widestCategory(ctx, xf), (area.right - area.left) / 3) : 0;
  else
    leftW = valueW;
  RECT plot{area.left + leftW + m, area.top + lineH / 2, area.right - m, area.bottom - bottomH};
  if (horizontal || ctx.type.family == Family::XY) plot.right -= valueW / 2; // room for the last tick label
  if (ctx.type.depth) {
    int pts = std::max<int>(1, ctx.points());
    int slot = (horizontal ? plot.bottom - plot.top : plot.right - plot.left) / pts;
    double d = slot * c.barOptions.depth / 100.0;
    d = std::min(d, (plot.bottom - plot.top) / 3.0);
    L.depthX = static_cast<int16_t>(std::lround(d * std::cos(c.view3d.rotation)));
    L.depthY = static_cast<int16_t>(-std::lround(d * std::sin(c.view3d.rotation)));
    plot.right -= std::max(0, (int)L.depthX);
    plot.top += std::max(0, -(int)L.depthY);
  } else {
    L.depthX = L.depthY = 0;
  }
  if (plot.right - plot.left < kMinPlot || plot.bottom - plot.top < kMinPlot) return false;
  storeRect(L.plot, plot);
  int slot = std::max<int>(1, (horizontal ? plot.bottom - plot.top : plot.right - plot.left) /
                                  std::max<int>(1, ctx.points()));
  int need = horizontal ? lineH : widestCategory(ctx, xf) + m;
  L.labelEvery = static_cast<uint16_t>(std::max(1, (need + slot - 1) / slot));
  return true;
}

bool layPie(const Ctx &ctx, RECT area) {
  CHARTREC &c = *ctx.chart;
  CHARTLAYOUT &L = c.layout;
  int m = ctx.px(kMargin);
  if (ctx.type.percent) { // room for the shares beside the slices
    HFONT f = styleFont(ctx, c.valueLabels, nullptr, kLabelPoints, false);
    SIZE sz = textSize(ctx, f, "100%");
    InflateRect(&area, -sz.cx - m, -sz.cy - m);
  }
  int w = area.right - area.left, h = area.bottom - area.top;
  double most = 0;
  for (uint16_t p = 0; p < ctx.points(); ++p)
    most = std::max<double>(most, ChartGetExplode(&c.series[0].explode, p));
  double tilt = ctx.type.depth ? std::max(0.2, (double)std::sin(c.view3d.elevation)) : 1.0;
  double depth = ctx.type.depth ? 0.2 : 0.0; // of the radius
  double r = std::min(w / 2.0, h / (2.0 * tilt + 2.0 * depth)) / (1 + most / CHART_EXPLODE_DIVISOR);
  if (r < kMinPlot / 2) return false;
  int cx = area.left + w / 2, cy = area.top + h / 2;
  RECT pie{cx - (int)r, cy - (int)std::lround(r * tilt), cx + (int)r, cy + (int)std::lround(r * tilt)};
  storeRect(L.pie, pie);
  storeRect(L.plot, pie);
  L.depthX = 0;
  L.depthY = static_cast<int16_t>(std::lround(r * depth));
  return true;
}

} // namespace

} // namespace cvchart

using namespace cvchart;

extern "C" CVCHARTAPI int16_t ChartLayout(HDC dc, RECT *rect, CHARTREC *chart, uint16_t, uint16_t,
                                          uint32_t scale, FGGETFONTPROC getFont,
                                          FGGETFONTTYPEPROC getFontType) {
  if (!dc || !rect || !chart) return 0;
  CHARTLAYOUT &L = chart->layout;
  std::memset(&L, 0, sizeof L);
  chart->highlightOn = 0;
  Ctx ctx = makeCtx(dc, chart, scale, getFont, getFontType);
  if (ctx.type.family == Family::None || rect->right <= rect->left || rect->bottom <= rect->top) return 0;
  // The layout keeps 16-bit device coordinates: a rectangle beyond them is refused.
  for (LONG v : {rect->left, rect->top, rect->right, rect->bottom})
    if (v < INT16_MIN || v > INT16_MAX) return 0;
  storeRect(L.chart, *rect);
  L.scale = scale;
  L.points = ctx.points();
  L.series = ctx.series();
  RECT area = *rect;
  int m = ctx.px(kMargin);
  InflateRect(&area, -m, -m);
  layTitle(ctx, chart->title, area, kTitlePoints, true);
  layTitle(ctx, chart->subtitle, area, kLabelPoints + 2, false);
  layLegend(ctx, area);
  layScales(ctx);
  bool ok = ctx.type.family == Family::Pie ? layPie(ctx, area) : layPlot(ctx, area);
  if (!ok) return 0;
  L.valid = 1;
  // The element that shows the chart has the focus: the title, else the
  // legend, else the plot.
  const int16_t *mark = L.plot;
  if (chart->title.box[2] > chart->title.box[0])
    mark = chart->title.box;
  else if (L.legend[2] > L.legend[0])
    mark = L.legend;
  chart->highlightOn = 1;
  std::memcpy(chart->highlight, mark, sizeof chart->highlight);
  return 1;
}
