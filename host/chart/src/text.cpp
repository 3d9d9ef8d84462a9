// The drawing context of one call and what it asks of the owner: values
// (blank or not), labels and numbers as text, and the fonts of the text
// styles. A style with an owner's font id gets its font from the owner's
// FGGETFONT (the owner keeps it); a style without one gets a font the
// engine makes from the record's face, which lives until ChartEndDraw.
//
// Bounds: every index handed to a callback is below the record's point
// count and below the series drawn (at most CHART_MAX_SERIES); label texts
// come back in a buffer of kLabelMax bytes (numbers kNumberMax) whose last
// byte is forced to 0, so an owner that fills it to the end still gives a
// bounded text.
#include "internal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace cvchart {

namespace {

constexpr uint16_t kLabelMax = 80;
constexpr uint16_t kNumberMax = 256;

struct SessionFont {
  std::string face;
  int height, weight;
  HFONT font;
};
std::vector<SessionFont> &sessionFonts() {
  static std::vector<SessionFont> fonts;
  return fonts;
}

HFONT engineFont(const Ctx &ctx, int pointSize, bool bold) {
  int height = -std::max(1, ctx.px(pointSize * 96 / 72));
  int weight = bold ? FW_BOLD : FW_NORMAL;
  std::string face(ctx.chart->faceName, strnlen(ctx.chart->faceName, CHART_FACE_MAX));
  for (const SessionFont &f : sessionFonts())
    if (f.height == height && f.weight == weight && f.face == face) return f.font;
  HFONT font = CreateFont(height, 0, 0, 0, weight, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                          CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, face.c_str());
  sessionFonts().push_back({face, height, weight, font});
  return font;
}

} // namespace

void forgetSessionFonts() {
  for (const SessionFont &f : sessionFonts()) DeleteObject(f.font);
  sessionFonts().clear();
}

HFONT styleFont(const Ctx &ctx, const CHARTSTYLE &style, const CHARTSTYLE *fallback, int pointSize,
                bool bold) {
  uint16_t id = style.fontId ? style.fontId : fallback ? fallback->fontId : 0;
  if (id && ctx.getFont)
    if (HFONT f = ctx.getFont(ctx.chart->links.owner, id, 0)) return f;
  return engineFont(ctx, pointSize, bold);
}

HFONT tickFont(const Ctx &ctx, const CHARTAXIS &axis) {
  const CHARTREC &c = *ctx.chart;
  const CHARTSTYLE *fallback = &c.axisLabelStyle;
  if (&axis != &c.xAxis && c.xAxis.labelStyle.fontId) fallback = &c.xAxis.labelStyle;
  return styleFont(ctx, axis.labelStyle, fallback, 8, false);
}

SIZE textSize(const Ctx &ctx, HFONT font, const std::string &text) {
  SIZE sz{0, 0};
  HGDIOBJ old = SelectObject(ctx.dc, font);
  GetTextExtentPoint(ctx.dc, text.c_str(), static_cast<int>(text.size()), &sz);
  if (text.empty()) {
    TEXTMETRIC tm{};
    GetTextMetrics(ctx.dc, &tm);
    sz.cy = tm.tmHeight;
  }
  SelectObject(ctx.dc, old);
  return sz;
}

void drawText(const Ctx &ctx, HFONT font, COLORREF color, int x, int y, const std::string &text, UINT align) {
  if (text.empty()) return;
  HGDIOBJ old = SelectObject(ctx.dc, font);
  UINT oldAlign = SetTextAlign(ctx.dc, align);
  int oldMode = SetBkMode(ctx.dc, TRANSPARENT);
  COLORREF oldColor = SetTextColor(ctx.dc, color == CHART_NO_COLOR ? RGB(0, 0, 0) : color);
  TextOut(ctx.dc, x, y, text.c_str(), static_cast<int>(text.size()));
  SetTextColor(ctx.dc, oldColor);
  SetBkMode(ctx.dc, oldMode);
  SetTextAlign(ctx.dc, oldAlign);
  SelectObject(ctx.dc, old);
}

Ctx makeCtx(HDC dc, CHARTREC *chart, uint32_t scale, FGGETFONTPROC getFont, FGGETFONTTYPEPROC getFontType) {
  Ctx ctx;
  ctx.dc = dc;
  ctx.chart = chart;
  int num = static_cast<int>(scale >> 16), den = static_cast<int>(scale & 0xFFFF);
  int ppi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
  ctx.num = (num ? num : 1) * (ppi > 0 ? ppi : 96);
  ctx.den = (den ? den : 1) * 96;
  ctx.getFont = getFont;
  ctx.getFontType = getFontType;
  ctx.type = typeInfo(chart->graphType);
  return ctx;
}

uint16_t Ctx::series() const {
  uint16_t n = chart->seriesCount;
  if (type.family == Family::Pie) return n ? 1 : 0; // a pie shows its first series
  return std::min<uint16_t>(n, CHART_MAX_SERIES);
}

bool Ctx::value(uint16_t point, uint16_t s, double &out) const {
  out = 0;
  auto get = chart->links.callbacks.getGraphData;
  if (!get || point >= points() || s >= series()) return false;
  double v = 0;
  if (!get(chart->links.owner, point, s, &v) || !std::isfinite(v)) return false;
  out = v;
  return true;
}

bool Ctx::xValue(uint16_t point, double &out) const {
  out = 0;
  auto get = chart->links.callbacks.getGraphDataX;
  if (!get || point >= points()) return false;
  double v = 0;
  if (!get(chart->links.owner, point, 0, &v) || !std::isfinite(v)) return false;
  out = v;
  return true;
}

std::string Ctx::label(int16_t kind, int16_t index) const {
  auto get = chart->links.callbacks.getGraphLabel;
  if (!get || index < 0) return {};
  if (kind == CHART_LABEL_CATEGORY && static_cast<uint16_t>(index) >= points()) return {};
  if (kind == CHART_LABEL_LEGEND && static_cast<uint16_t>(index) >= series()) return {};
  if (kind >= 0 && (static_cast<uint16_t>(kind) >= points() || static_cast<uint16_t>(index) >= series()))
    return {};
  char buf[kLabelMax] = {};
  if (!get(chart->links.owner, kind, index, buf, kLabelMax - 1, nullptr)) buf[0] = 0;
  buf[kLabelMax - 1] = 0;
  return buf;
}

std::string Ctx::number(double v, uint16_t format) const {
  char buf[kNumberMax] = {}; // the owner's formatter is told no size: room for any format

  auto toStr = chart->links.callbacks.realToStr;
  if (!toStr || !toStr(chart->links.owner, v, buf, 0, format)) {
    if (std::fabs(v) < 1e-12) v = 0;
    std::snprintf(buf, sizeof buf, "%g", v);
  }
  buf[kNumberMax - 1] = 0;
  return buf;
}

} // namespace cvchart
