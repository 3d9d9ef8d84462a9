// Shared inside the chart engine: what each graph type draws, the drawing
// context of one layout or draw, and small helpers over the record.
#pragma once

#include "cvchart.h"

#include <cstdint>
#include <string>

namespace cvchart {

// The families of graph types; each family has its own drawing file.
enum class Family { None, Bars, HBars, Lines, Areas, XY, Pie };

struct TypeInfo {
  Family family = Family::None;
  bool stacked = false; // series stacked on each other
  bool depth = false;   // drawn with a 3-D look
  bool percent = false; // pie slices carry their share as text
};

// The type table (docs/types.md); Family::None for numbers not drawn.
TypeInfo typeInfo(uint16_t type);

// One layout or draw call.
struct Ctx {
  HDC dc = nullptr;
  CHARTREC *chart = nullptr;
  int num = 1, den = 1; // scale
  FGGETFONTPROC getFont = nullptr;
  FGGETFONTTYPEPROC getFontType = nullptr;
  TypeInfo type;

  int px(int v) const { return v * num / den; } // a size at scale 1 to device pixels
  uint16_t series() const;                      // series drawn (bounded)
  uint16_t points() const {
    return chart->pointCount < CHART_MAX_POINTS ? chart->pointCount : uint16_t{CHART_MAX_POINTS};
  }
  // The value of (point, series); false for a blank or a missing callback.
  bool value(uint16_t point, uint16_t series, double &out) const;
  bool xValue(uint16_t point, double &out) const;
  std::string label(int16_t kind, int16_t index) const;
  std::string number(double v, uint16_t format) const;
};

Ctx makeCtx(HDC dc, CHARTREC *chart, uint32_t scale, FGGETFONTPROC getFont, FGGETFONTTYPEPROC getFontType);

// Fonts of a style, created or asked for once per drawing session.
// A style whose font id is 0 takes its fallback's font, else the engine's
// own font of the record's face at `pointSize` points.
HFONT styleFont(const Ctx &ctx, const CHARTSTYLE &style, const CHARTSTYLE *fallback, int pointSize,
                bool bold);
void forgetSessionFonts();
// The font of an axis' tick labels: its own style's, else (the y axis) the
// x axis', else the common tick label style's.
HFONT tickFont(const Ctx &ctx, const CHARTAXIS &axis);

// Text helpers on the context's DC (1252 text).
SIZE textSize(const Ctx &ctx, HFONT font, const std::string &text);
void drawText(const Ctx &ctx, HFONT font, COLORREF color, int x, int y, const std::string &text, UINT align);

// Value scale: the range and step drawn, and the mapping to pixels.
struct Scale {
  double min = 0, max = 1, step = 1;
  bool log = false;
  // Position of v between the pixels lo (min) and hi (max).
  double at(double v, int lo, int hi) const;
};
Scale autoScale(double lo, double hi, bool includeZero);
Scale axisScale(const CHARTAXIS &axis, double dataLo, double dataHi, bool includeZero);
// The data range of the chart's values (stacked sums for stacked types);
// false when no value is there.
bool valueRange(const Ctx &ctx, double &lo, double &hi);
bool xRange(const Ctx &ctx, double &lo, double &hi);

// Record helpers: a rectangle of four 16-bit words (left, top, right,
// bottom) in the packed record, read and written by copy.
RECT rectOf(const void *box);
void storeRect(void *box, const RECT &rc);
// Colour of a fill's pattern and the brush for it (caller deletes).
HBRUSH fillBrush(const CHARTFILL &fill);
bool filled(const CHARTFILL &fill);
// A rectangle or polygon in a fill: nothing for CHART_PAT_NONE (or no
// colour), hatches and textures over the back colour.
void fillBox(HDC dc, const RECT &r, const CHARTFILL &fill);
void fillShape(HDC dc, const POINT *pts, int n, const CHARTFILL &fill);
COLORREF darker(COLORREF c, int percent);
// The fill of series s at point p: the point's own fill when it has one.
const CHARTFILL &pointFill(const CHARTREC &c, uint16_t s, uint16_t p);
// Fill of a pie slice: its own, else a colour of the palette by point.
CHARTFILL sliceFill(const CHARTREC &c, uint16_t p);
COLORREF paletteColor(unsigned i);

// Drawing of the families (the layout has run).
void drawBars(const Ctx &ctx);
void drawLines(const Ctx &ctx);
void drawXY(const Ctx &ctx);
void drawPie(const Ctx &ctx);
void drawAxes(const Ctx &ctx);
void drawLegend(const Ctx &ctx);
void drawTitles(const Ctx &ctx);
void drawMarker(HDC dc, uint16_t shape, int x, int y, int half, COLORREF color);

} // namespace cvchart
