// ChartDraw and the drawing session: the plot background, the walls of
// the 3-D looks, grid and axes with their tick labels, the legend and the
// titles; the data itself is drawn by the family's own file (bars, lines
// and areas, XY points, pies). Everything is drawn from chart->layout, so a
// draw without a successful layout before it draws nothing.
//
// GDI objects the draw creates are deleted before it returns; the DC's
// selected objects, text alignment and colours are restored.
#include "internal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace cvchart {

namespace {

constexpr int kTick = 3; // tick length, pixels at 96 ppi
// The cap also ends the loop when the step is zero and the value never advances; 101 ticks cover 0
// to 100 in steps of 1.
constexpr int kMaxTicks = 101;

// Keeps a pen selected for as long as the object lives. The fields are initialised in declaration
// order, so pen must stay ahead of old, whose initialiser selects it. The destructor puts the old
// pen back first, since GDI does not delete a pen that is still selected.
struct Pens {
  HDC dc;
  HPEN pen;
  HGDIOBJ old;
  Pens(HDC d, COLORREF c, int style = PS_SOLID)
      : dc(d), pen(CreatePen(style, 1, c)), old(SelectObject(d, pen)) {}
  ~Pens() {
    SelectObject(dc, old);
    DeleteObject(pen);
  }
};

// LineTo leaves out the end point, so the pixel at (x1, y1) is not painted.
void line(HDC dc, int x0, int y0, int x1, int y1) {
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
}

Scale valueScale(const CHARTLAYOUT &L) { return {L.valueMin, L.valueMax, L.valueStep, L.valueLog != 0}; }

// Calls f(value) for each tick of a scale (bounded to kMaxTicks).
template <class F> void eachTick(const Scale &s, F f) {
  int n = 0;
  // The tolerance keeps rounding from dropping the last tick: on a scale from 0 to 0.3 in steps of
  // 0.1, 3 * 0.1 comes out slightly above 0.3 and still counts.
  for (double v = s.min; v <= s.max + std::fabs(s.max) * 1e-9 + 1e-12 && n < kMaxTicks; ++n) {
    f(v);
    // A log scale ignores step and gives one tick per decade (1, 10, 100). A linear tick is
    // computed afresh from min, with n + 1 because n is only incremented after the body, so
    // rounding errors do not add up along the axis.
    v = s.log ? v * 10 : s.min + (n + 1) * s.step;
  }
}

// The value axis (or the x axis of an XY chart): along the left edge when
// vertical, along the bottom when horizontal.
void drawScaleAxis(const Ctx &ctx, const CHARTAXIS &axis, const Scale &s, bool horizontal) {
  const CHARTLAYOUT &L = ctx.chart->layout;
  RECT plot = rectOf(L.plot);
  HFONT font = tickFont(ctx, axis);
  int tick = ctx.px(kTick);
  eachTick(s, [&](double v) {
    // Pixel y grows downwards, so the vertical case passes bottom before top to put the scale's
    // minimum at the bottom.
    int at = static_cast<int>(
        std::lround(horizontal ? s.at(v, plot.left, plot.right) : s.at(v, plot.bottom, plot.top)));
    if (axis.grid) {
      // Grid lines are shifted by the depth so that they lie on the back wall, while ticks stay on
      // the front edge. This pen ends with the block, before the solid one is selected.
      Pens p(ctx.dc, RGB(192, 192, 192), PS_DOT);
      if (horizontal)
        line(ctx.dc, at + L.depthX, plot.bottom + L.depthY, at + L.depthX, plot.top + L.depthY);
      else
        line(ctx.dc, plot.left + L.depthX, at + L.depthY, plot.right + L.depthX, at + L.depthY);
    }
    Pens p(ctx.dc, RGB(0, 0, 0));
    if (axis.ticks) {
      if (horizontal)
        line(ctx.dc, at, plot.bottom, at, plot.bottom + tick);
      else
        line(ctx.dc, plot.left - tick, at, plot.left, at);
    }
    // This leaves the lambda for one tick only; the remaining ticks and the axis line are still
    // drawn.
    if (!axis.labelsShown) return;
    std::string text = ctx.number(v, axis.labelFormat);
    if (horizontal)
      drawText(ctx, font, axis.labelStyle.color, at, plot.bottom + tick, text, TA_CENTER | TA_TOP);
    else
      drawText(ctx, font, axis.labelStyle.color, plot.left - tick - 1, at - textSize(ctx, font, text).cy / 2,
               text, TA_RIGHT | TA_TOP);
  });
  if (axis.line) {
    Pens p(ctx.dc, RGB(0, 0, 0));
    if (horizontal)
      line(ctx.dc, plot.left, plot.bottom, plot.right, plot.bottom);
    else
      line(ctx.dc, plot.left, plot.top, plot.left, plot.bottom);
  }
}

// The category axis: slots along the bottom (vertical bars, lines, areas)
// or down the left edge (horizontal bars), labels centred in their slots.
void drawCategoryAxis(const Ctx &ctx, bool vertical) {
  const CHARTREC &c = *ctx.chart;
  const CHARTLAYOUT &L = c.layout;
  RECT plot = rectOf(L.plot);
  HFONT font = tickFont(ctx, c.xAxis);
  // Counting at least one slot keeps the divisions by n below valid when the chart has no points.
  int n = std::max<int>(1, ctx.points()), tick = ctx.px(kTick);
  double span = vertical ? plot.bottom - plot.top : plot.right - plot.left;
  Pens p(ctx.dc, RGB(0, 0, 0));
  // n slots have n + 1 borders, so the last pass draws just the closing tick. With a span of 300
  // and 3 points, ticks fall at 0, 100, 200 and 300 and labels at 50, 150 and 250.
  for (int i = 0; i <= n; ++i) {
    int at = static_cast<int>(std::lround((vertical ? plot.top : plot.left) + span * i / n));
    if (c.xAxis.ticks) {
      if (vertical)
        line(ctx.dc, plot.left - tick, at, plot.left, at);
      else
        line(ctx.dc, at, plot.bottom, at, plot.bottom + tick);
    }
    // With labelEvery at 3, slots 0, 3, 6 and so on get a label; raising it to at least 1 avoids a
    // remainder by zero.
    if (i == n || !c.xAxis.labelsShown || i % std::max<int>(1, L.labelEvery)) continue;
    std::string text = ctx.label(CHART_LABEL_CATEGORY, static_cast<int16_t>(i));
    int mid = static_cast<int>(std::lround((vertical ? plot.top : plot.left) + span * (i + 0.5) / n));
    if (vertical)
      drawText(ctx, font, c.xAxis.labelStyle.color, plot.left - tick - 1,
               mid - textSize(ctx, font, text).cy / 2, text, TA_RIGHT | TA_TOP);
    else
      drawText(ctx, font, c.xAxis.labelStyle.color, mid, plot.bottom + tick, text, TA_CENTER | TA_TOP);
  }
  if (c.xAxis.line) {
    if (vertical)
      line(ctx.dc, plot.left, plot.top, plot.left, plot.bottom);
    else
      line(ctx.dc, plot.left, plot.bottom, plot.right, plot.bottom);
  }
}

// Back wall, side wall and floor of the 3-D looks.
void drawWalls(const Ctx &ctx) {
  const CHARTREC &c = *ctx.chart;
  const CHARTLAYOUT &L = c.layout;
  RECT p = rectOf(L.plot);
  int dx = L.depthX, dy = L.depthY;
  // The back wall is the plot rectangle moved by the depth. The side wall joins the two left edges
  // and the floor the two bottom edges, so neighbouring walls share corners and leave no gap.
  POINT back[4] = {{p.left + dx, p.top + dy},
                   {p.right + dx, p.top + dy},
                   {p.right + dx, p.bottom + dy},
                   {p.left + dx, p.bottom + dy}};
  POINT side[4] = {
      {p.left, p.top}, {p.left + dx, p.top + dy}, {p.left + dx, p.bottom + dy}, {p.left, p.bottom}};
  POINT floor[4] = {
      {p.left, p.bottom}, {p.left + dx, p.bottom + dy}, {p.right + dx, p.bottom + dy}, {p.right, p.bottom}};
  fillShape(ctx.dc, back, 4, c.walls[0]);
  fillShape(ctx.dc, side, 4, c.walls[1]);
  fillShape(ctx.dc, floor, 4, c.walls[2]);
}

} // namespace

bool filled(const CHARTFILL &f) { return f.pattern != CHART_PAT_NONE && f.color != CHART_NO_COLOR; }

// The caller owns the brush and must delete it. A fill without pattern or colour still yields a
// solid brush here, so fillBox and fillShape test filled() first.
HBRUSH fillBrush(const CHARTFILL &f) {
  // CHART_NO_COLOR has to be compared before the mask, which clears the top byte because GDI gives
  // it a meaning of its own in a COLORREF.
  COLORREF c = f.color == CHART_NO_COLOR ? RGB(255, 255, 255) : (f.color & 0xFFFFFF);
  if (f.pattern >= CHART_PAT_HATCH_FIRST && f.pattern <= CHART_PAT_HATCH_LAST)
    return CreateHatchBrush(f.pattern - CHART_PAT_HATCH_FIRST, c);
  // GDI has six hatch styles, 0 to HS_DIAGCROSS, so textures wrap round them: the eighth texture,
  // offset 7, gets style 1.
  if (f.pattern >= CHART_PAT_TEXTURE_FIRST && f.pattern <= CHART_PAT_TEXTURE_LAST)
    return CreateHatchBrush((f.pattern - CHART_PAT_TEXTURE_FIRST) % (HS_DIAGCROSS + 1), c);
  return CreateSolidBrush(c);
}

// Expects a percent from 0 to 100; more would make the product negative and wrap in the BYTE cast.
// A part of 200 darkened by 35 becomes 200 * 65 / 100 = 130.
COLORREF darker(COLORREF c, int percent) {
  auto part = [&](int v) { return static_cast<BYTE>(v * (100 - percent) / 100); };
  return RGB(part(GetRValue(c)), part(GetGValue(c)), part(GetBValue(c)));
}

namespace {

// Hatches and textures draw their gaps in the back colour.
struct HatchBack {
  HDC dc;
  COLORREF oldColor;
  int oldMode;
  // Both setters return the previous value, which the destructor puts back. OPAQUE is needed
  // because in transparent mode GDI leaves the gaps of a hatch unpainted.
  HatchBack(HDC d, const CHARTFILL &f)
      : dc(d), oldColor(SetBkColor(d, f.backColor & 0xFFFFFF)), oldMode(SetBkMode(d, OPAQUE)) {}
  ~HatchBack() {
    SetBkMode(dc, oldMode);
    SetBkColor(dc, oldColor);
  }
};

} // namespace

void fillBox(HDC dc, const RECT &r, const CHARTFILL &f) {
  if (!filled(f)) return;
  HatchBack hb(dc, f);
  HBRUSH b = fillBrush(f);
  FillRect(dc, &r, b);
  DeleteObject(b);
}

void fillShape(HDC dc, const POINT *pts, int n, const CHARTFILL &f) {
  if (!filled(f) || n < 3) return;
  HatchBack hb(dc, f);
  HBRUSH b = fillBrush(f);
  // The null pen keeps the shape free of an outline. It is a stock object and needs no deleting,
  // whereas the brush must be deselected before its deletion.
  HGDIOBJ op = SelectObject(dc, GetStockObject(NULL_PEN)), ob = SelectObject(dc, b);
  Polygon(dc, pts, n);
  SelectObject(dc, ob);
  SelectObject(dc, op);
  DeleteObject(b);
}

void drawAxes(const Ctx &ctx) {
  const CHARTREC &c = *ctx.chart;
  const CHARTLAYOUT &L = c.layout;
  Scale vs = valueScale(L);
  switch (ctx.type.family) {
  // Horizontal bars swap the places of the axes: yAxis still describes the values but runs along
  // the bottom, and the categories run down the left edge.
  case Family::HBars:
    if (c.yAxis.shown) drawScaleAxis(ctx, c.yAxis, vs, true);
    if (c.xAxis.shown) drawCategoryAxis(ctx, true);
    break;
  case Family::XY:
    if (c.yAxis.shown) drawScaleAxis(ctx, c.yAxis, vs, false);
    // The x scale of an XY chart is linear even when the value axis is logarithmic.
    if (c.xAxis.shown) drawScaleAxis(ctx, c.xAxis, Scale{L.xMin, L.xMax, L.xStep, false}, true);
    break;
  default:
    if (c.yAxis.shown) drawScaleAxis(ctx, c.yAxis, vs, false);
    if (c.xAxis.shown) drawCategoryAxis(ctx, false);
  }
}

void drawTitles(const Ctx &ctx) {
  CHARTREC &c = *ctx.chart;
  struct T {
    CHARTTEXT *t;
    int points;
    bool bold;
    UINT align;
  } titles[] = {{&c.title, 12, true, TA_CENTER},
                {&c.subtitle, 10, false, TA_CENTER},
                {&c.xTitle, 8, true, TA_CENTER},
                {&c.yTitle, 8, true, TA_LEFT}};
  for (const T &t : titles) {
    RECT box = rectOf(t.t->box);
    // A box without width marks a title that is not drawn.
    if (box.right <= box.left) continue;
    // The length is bounded, so a text that fills its field without a terminator is not read past
    // the end.
    std::string text(t.t->text, strnlen(t.t->text, CHART_TEXT_MAX));
    auto expand = c.links.callbacks.expandString;
    char out[CHART_TEXT_MAX * 2] = {};
    // The callback is told one byte less than the buffer holds and the last byte is then zeroed,
    // so the result is terminated whatever it wrote. Without a callback, or when it returns 0, the
    // text is drawn as stored.
    if (expand && !text.empty() && expand(c.links.owner, text.c_str(), out, sizeof out - 1)) {
      out[sizeof out - 1] = 0;
      text.assign(out, strnlen(out, CHART_TEXT_MAX - 1));
    }
    HFONT f = styleFont(ctx, t.t->style, nullptr, t.points, t.bold);
    int x = t.align == TA_CENTER ? (box.left + box.right) / 2 : box.left;
    drawText(ctx, f, t.t->style.color, x, box.top, text, t.align | TA_TOP);
  }
}

void drawLegend(const Ctx &ctx) {
  const CHARTREC &c = *ctx.chart;
  RECT box = rectOf(c.layout.legend);
  if (box.right <= box.left) return;
  fillBox(ctx.dc, box, c.legend.fill);
  HBRUSH frame = CreateSolidBrush(RGB(0, 0, 0));
  FrameRect(ctx.dc, &box, frame);
  DeleteObject(frame);
  HFONT font = styleFont(ctx, c.legend.style, nullptr, 8, false);
  int lineH = textSize(ctx, font, "").cy, m = ctx.px(4);
  bool pie = ctx.type.family == Family::Pie;
  // Entries that do not fit the box are dropped: a box 100 high with a margin of 4 and lines of 15
  // has room for (100 - 8) / 15 = 6. A pie lists its points, the other families their series.
  int n =
      std::min<int>((box.bottom - box.top - 2 * m) / std::max(1, lineH), pie ? ctx.points() : ctx.series());
  for (int i = 0; i < n; ++i) {
    int top = box.top + m + i * lineH;
    // The swatch is a square two thirds of a line high, centred in its row: for a line of 18 it is
    // 12 wide and runs from 3 to 15.
    RECT sw{box.left + m, top + lineH / 6, box.left + m + lineH * 2 / 3, top + lineH * 5 / 6};
    bool lines = ctx.type.family == Family::Lines || ctx.type.family == Family::XY;
    if (lines) {
      const CHARTSERIES &s = c.series[i];
      // Shape 0 is shown as a square, as drawXY does, because a line series without markers still
      // needs a sample of its colour here.
      drawMarker(ctx.dc, s.marker.shape ? s.marker.shape : uint16_t{CHART_MARK_SQUARE},
                 (sw.left + sw.right) / 2, (sw.top + sw.bottom) / 2, (sw.right - sw.left) / 2, s.line.color);
    } else {
      CHARTFILL f = pie ? sliceFill(c, static_cast<uint16_t>(i)) : c.series[i].fill;
      fillBox(ctx.dc, sw, f);
    }
    std::string text = pie ? ctx.label(CHART_LABEL_CATEGORY, static_cast<int16_t>(i))
                           : ctx.label(CHART_LABEL_LEGEND, static_cast<int16_t>(i));
    drawText(ctx, font, c.legend.style.color, box.left + m + lineH, top, text, TA_LEFT | TA_TOP);
  }
}

void drawMarker(HDC dc, uint16_t shape, int x, int y, int half, COLORREF color) {
  if (shape == CHART_MARK_NONE) return;
  HBRUSH b = CreateSolidBrush(color & 0xFFFFFF);
  HPEN p = CreatePen(PS_SOLID, 1, color & 0xFFFFFF);
  HGDIOBJ ob = SelectObject(dc, b), op = SelectObject(dc, p);
  switch (shape) {
  // Ellipse and FillRect leave out the right and bottom edges, hence the + 1: a half of 3 gives 7
  // pixels centred on x. The polygons need none, as their pen paints the corner points.
  case CHART_MARK_CIRCLE: Ellipse(dc, x - half, y - half, x + half + 1, y + half + 1); break;
  case CHART_MARK_TRIANGLE: {
    POINT t[3] = {{x, y - half}, {x + half, y + half}, {x - half, y + half}};
    Polygon(dc, t, 3);
    break;
  }
  case CHART_MARK_DIAMOND: {
    POINT d[4] = {{x, y - half}, {x + half, y}, {x, y + half}, {x - half, y}};
    Polygon(dc, d, 4);
    break;
  }
  default: {
    RECT r{x - half, y - half, x + half + 1, y + half + 1};
    FillRect(dc, &r, b);
  }
  }
  SelectObject(dc, op);
  SelectObject(dc, ob);
  DeleteObject(p);
  DeleteObject(b);
}

} // namespace cvchart

using namespace cvchart;

extern "C" {

CVCHARTAPI uint16_t ChartBeginDraw(HINSTANCE) {
  forgetSessionFonts();
  return CHART_OK;
}

CVCHARTAPI void ChartEndDraw(void) { forgetSessionFonts(); }

CVCHARTAPI int16_t ChartDraw(HDC dc, CHARTREC *chart, uint32_t scale, FGGETFONTPROC getFont,
                             FGGETFONTTYPEPROC getFontType) {
  // The early returns come before SaveDC, so they leave no saved state behind on the DC.
  if (!dc || !chart || !chart->layout.valid) return 0;
  Ctx ctx = makeCtx(dc, chart, scale, getFont, getFontType);
  if (ctx.type.family == Family::None) return 0;
  int saved = SaveDC(dc);
  // Later steps paint over earlier ones: background, walls, grid and axes, then the data, then
  // legend and titles. A pie has no plot background, walls or axes.
  if (ctx.type.family != Family::Pie) {
    fillBox(dc, rectOf(chart->layout.plot), chart->plotArea.fill);
    if (ctx.type.depth) drawWalls(ctx);
    drawAxes(ctx);
  }
  switch (ctx.type.family) {
  case Family::Bars:
  case Family::HBars: drawBars(ctx); break;
  case Family::Lines:
  case Family::Areas: drawLines(ctx); break;
  case Family::XY: drawXY(ctx); break;
  case Family::Pie: drawPie(ctx); break;
  case Family::None: break;
  }
  drawLegend(ctx);
  drawTitles(ctx);
  // Restoring to the saved level also undoes anything saved above it and not yet restored.
  RestoreDC(dc, saved);
  return 1;
}

} // extern "C"
