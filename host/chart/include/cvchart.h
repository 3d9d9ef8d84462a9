// cvchart.h - the chart engine: one chart record (CHARTREC) per chart,
// its elements addressed by kind, series and point (ChartLocateElement),
// and the layout and drawing of the chart through GDI (so a chart shows in
// a window's PNG and in a printed PDF alike).
//
// Use: the owner allocates a CHARTREC (sizeof(CHARTREC) bytes), stores its
// work block and back pointer in the record's links, calls ChartInit, then
// installs its callbacks (FGCALLBACKS). To paint it calls
//   ChartBeginDraw(instance);
//   if (ChartLayout(dc, &rect, chart, 0, 0, scale, getFont, getFontType))
//     ChartDraw(dc, chart, scale, getFont, getFontType);
//   ChartEndDraw();
// The engine pulls values, labels and fonts through the callbacks and never
// keeps a GDI object past ChartEndDraw: the record holds no resource of the
// engine, so freeing the record's memory is all a destroy needs.
//
// The record: the fields the owner names keep fixed byte offsets (checked
// below), every other setting lives in an element whose layout is fixed per
// kind (CHART_EL_*), so that an owner that addresses "element kind K, byte
// offset O" reaches the same setting in every chart. Elements repeated per
// series (CHART_MAX_SERIES) or per point (CHART_MAX_POINT_STYLES) lie after
// the fixed part; an index beyond them locates nothing (null). The native
// pointers (work block, back pointer, callbacks) lie at the end, in
// `links`. Values in the record: 16-bit words, COLORREF colours
// (0x00BBGGRR; CHART_NO_COLOR for none), doubles, floats in radians. The
// record is packed: some fields lie at odd addresses, so read and write
// them by member (a copy) or memcpy, never through a pointer or reference
// to the field's own type (the elements themselves start 8-aligned).
//
// Graph types (CHART_TYPE_*) and what each draws: host/chart/docs/types.md;
// the record, its elements and the callbacks: host/chart/docs/chart.md.
// Bounds: at most CHART_MAX_SERIES series and CHART_MAX_POINTS points are
// drawn (further ones are left out), point indexes handed to the callbacks
// stay below the record's point count, series indexes below its series
// count; text fields hold CHART_TEXT_MAX bytes and are read only up to
// that, with or without a zero.
#pragma once

#include <windows.h>

#include <stddef.h>
#include <stdint.h>

#ifndef CVCHARTAPI
#define CVCHARTAPI __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

// ---------------------------------------------------------------------------
// Sizes and limits
enum : uint16_t {
  CHART_FIXED_SIZE = 4721,       // bytes of the record's fixed part
  CHART_WORK_SIZE = 74,          // bytes of the owner's work block
  CHART_MAX_SERIES = 32,         // series held and drawn (a 32-bit mask per point)
  CHART_MAX_POINT_STYLES = 32,   // points of a series with a fill of their own
  CHART_MAX_EXPLODE = 20,        // exploded slices per series
  CHART_EXPLODE_POINT_MAX = 255, // highest point number an explode entry holds
  CHART_TEXT_MAX = 78,           // bytes of a text element's text, with the zero
  CHART_STYLE_COUNT = 10,        // text styles at fixed offsets
  CHART_WALLS = 3,               // back wall, side wall, floor of the 3-D looks
  CHART_FACE_MAX = 32,           // bytes of the default face name, with the zero
  CHART_MAX_POINTS = 8192,       // points drawn (further points are left out)
  CHART_MAX_LINE_WIDTH = 16,     // pixels of a series line at 96 ppi and scale 1
};

// Result codes of the engine's own calls (the high byte names the engine).
enum : uint16_t {
  CHART_OK = 0,
  CHART_ERR_ARGS = 0x8C01,          // a null record, element or key
  CHART_ERR_EXPLODE_FULL = 0x8C02,  // CHART_MAX_EXPLODE slices are already exploded
  CHART_ERR_EXPLODE_POINT = 0x8C03, // point beyond CHART_EXPLODE_POINT_MAX
};

// Graph types: the numbers the owner stores (element CHART_EL_TYPE).
enum : uint16_t {
  CHART_TYPE_BAR = 1,             // vertical bars, series side by side
  CHART_TYPE_STACKED_BAR = 3,     // vertical bars, series stacked
  CHART_TYPE_HBAR = 5,            // horizontal bars, series side by side
  CHART_TYPE_STACKED_HBAR = 6,    // horizontal bars, series stacked
  CHART_TYPE_LINE = 9,            // lines with point markers
  CHART_TYPE_BAR_3D = 11,         // vertical bars drawn with depth
  CHART_TYPE_LINE_3D = 12,        // lines as ribbons with depth
  CHART_TYPE_HBAR_3D = 13,        // horizontal bars drawn with depth
  CHART_TYPE_STACKED_AREA = 14,   // areas, series stacked
  CHART_TYPE_AREA_3D = 17,        // areas, one row of depth per series
  CHART_TYPE_XY = 19,             // points at their x and y values
  CHART_TYPE_PIE = 20,            // pie of the first series
  CHART_TYPE_PIE_3D = 21,         // pie drawn tilted with depth
  CHART_TYPE_PIE_PERCENT = 22,    // pie with each slice's share written beside it
  CHART_TYPE_PIE_3D_PERCENT = 23, // tilted pie with the shares written
  CHART_TYPE_STACKED_BAR_3D = 24, // vertical bars stacked, drawn with depth
  CHART_TYPE_AREA = 26,           // areas, series overlapping
  CHART_TYPE_COUNT = 62,          // type numbers run below this
};

// Element kinds that ChartLocateElement knows (CHARTKEY.kind).
enum : uint16_t {
  CHART_EL_XAXIS = 2,          // CHARTAXIS: category axis (x scale of an XY chart)
  CHART_EL_TITLEBOX = 4,       // CHARTTITLEBOX: title shown, title background
  CHART_EL_LEGEND = 5,         // CHARTLEGEND
  CHART_EL_SERIESLINE = 8,     // CHARTLINE of a series (by series)
  CHART_EL_BAROPTIONS = 9,     // CHARTBAROPTIONS
  CHART_EL_SERIESFILL = 10,    // CHARTFILL of a series (by series)
  CHART_EL_PLOTAREA = 11,      // CHARTPLOTAREA
  CHART_EL_YAXIS = 12,         // CHARTAXIS: value axis
  CHART_EL_POINTFILL = 14,     // CHARTFILL of one point of a series (by series, point)
  CHART_EL_WALL = 16,          // CHARTFILL of a wall (point 0 back, 1 side, 2 floor)
  CHART_EL_XTITLE = 24,        // CHARTTEXT: x-axis title
  CHART_EL_YTITLE = 26,        // CHARTTEXT: y-axis title
  CHART_EL_VALUELABELS = 32,   // CHARTSTYLE of the value labels; the word before it shows them
  CHART_EL_VALUELABELPOS = 33, // word: CHART_VLPOS_*
  CHART_EL_TYPE = 34,          // word: graph type
  CHART_EL_TITLE = 36,         // CHARTTEXT: main title
  CHART_EL_SUBTITLE = 37,      // CHARTTEXT: subtitle
  CHART_EL_VALUEFORMAT = 38,   // word: display-format id of the value labels
  CHART_EL_SERIESCOUNT = 39,   // word: number of data series
  CHART_EL_EXPLODE = 40,       // CHARTEXPLODELIST of a series (by series)
  CHART_EL_VIEW3D = 41,        // CHARTVIEW3D
  CHART_EL_POINTCOUNT = 42,    // word: number of points
  CHART_EL_MARKER = 47,        // CHARTMARKER of a series (by series)
};

// Fill patterns (CHARTFILL.pattern).
enum : uint16_t {
  CHART_PAT_NONE = 0,          // not filled
  CHART_PAT_SOLID = 1,         // the colour
  CHART_PAT_HATCH_FIRST = 156, // 156..161: hatches HS_HORIZONTAL..HS_DIAGCROSS
  CHART_PAT_HATCH_LAST = 161,
  CHART_PAT_TEXTURE_FIRST = 162, // 162..191: textures, drawn as hatches of
  CHART_PAT_TEXTURE_LAST = 191,  // the colour over the back colour
};

// Line styles (CHARTLINE.style): the GDI pen styles PS_SOLID..PS_NULL.
// Marker shapes (CHARTMARKER.shape).
enum : uint16_t {
  CHART_MARK_NONE = 0,
  CHART_MARK_SQUARE = 1,
  CHART_MARK_CIRCLE = 2,
  CHART_MARK_TRIANGLE = 3,
  CHART_MARK_DIAMOND = 4,
  CHART_MARK_COUNT = 5,
};

// Legend positions (CHARTLEGEND.position).
enum : uint16_t {
  CHART_LEGEND_RIGHT = 0,
  CHART_LEGEND_BOTTOM = 1,
  CHART_LEGEND_LEFT = 2,
  CHART_LEGEND_TOP = 3,
};

// Value label positions (CHART_EL_VALUELABELPOS).
enum : uint16_t {
  CHART_VLPOS_OUTSIDE = 0, // above a bar's end, beside a point
  CHART_VLPOS_INSIDE = 1,  // inside the bar's end
};

#define CHART_NO_COLOR 0xFFFFFFFFu
// The explode amount the owner uses; the slice moves out by
// radius * amount / CHART_EXPLODE_DIVISOR.
#define CHART_EXPLODE_DEFAULT 40
#define CHART_EXPLODE_DIVISOR 200

// ---------------------------------------------------------------------------
// Callbacks: the owner answers the engine's questions. The first argument
// is the back pointer of the record (links.owner).
typedef int16_t (*FGGETGRAPHDATAPROC)(void *graph, uint16_t point, uint16_t series, double *out);
typedef int16_t (*FGGETGRAPHDATAXPROC)(void *graph, uint16_t point, uint16_t unused, double *out);
// kind >= 0: value label of point `kind`, series `index`; CHART_LABEL_LEGEND:
// legend label of series `index`; CHART_LABEL_CATEGORY: category label of
// point `index`. Writes at most `limit` bytes with the zero.
typedef int16_t (*FGGETGRAPHLABELPROC)(void *graph, int16_t kind, int16_t index, char *out, uint16_t limit,
                                       void *unused);
typedef int16_t (*FGSETPAGEPROC)(uint16_t, uint16_t, uint16_t);
typedef int16_t (*FGREALTOSTRPROC)(void *graph, double value, char *out, uint16_t unused, uint16_t format);
typedef int16_t (*FGEXPANDSTRINGPROC)(void *graph, const char *source, char *out, uint16_t unused);
typedef int16_t (*FGERRORPROC)(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t);
// The font of a style's font id (the engine asks with escapement 0: its
// text is drawn level), for text turned by `escapement` tenths of
// a degree; the owner keeps the font (the engine never deletes it).
typedef HFONT (*FGGETFONTPROC)(void *graph, uint16_t fontId, uint16_t escapement);
// The font's type word (FONTTYPE_*; TRUETYPE_FONTTYPE allows turned text).
typedef uint16_t (*FGGETFONTTYPEPROC)(void *graph, uint16_t fontId);

enum : int16_t {
  CHART_LABEL_LEGEND = -1,
  CHART_LABEL_CATEGORY = -2,
};

#ifndef TRUETYPE_FONTTYPE
#define TRUETYPE_FONTTYPE 0x0004
#endif

typedef struct FGCALLBACKS {
  FGGETGRAPHDATAPROC getGraphData;
  FGGETGRAPHDATAXPROC getGraphDataX;
  FGGETGRAPHLABELPROC getGraphLabel;
  FGSETPAGEPROC setPage;
  FGREALTOSTRPROC realToStr;
  FGEXPANDSTRINGPROC expandString;
  FGERRORPROC error;
} FGCALLBACKS;

// ---------------------------------------------------------------------------
// Elements (packed; offsets in the comments are the addressable ones)
#pragma pack(push, 1)

typedef struct CHARTKEY {
  uint16_t kind;   // CHART_EL_*
  uint16_t series; // 0-based series, for the per-series kinds
  uint16_t point;  // 0-based point, for CHART_EL_POINTFILL and CHART_EL_WALL
} CHARTKEY;

typedef struct CHARTSTYLE { // 40 bytes: a text style
  int16_t escapement;       // 0: kept for the owner (-1 from ChartInit); text is drawn level
  uint16_t fontId;          // 2: the owner's font id (FGGETFONT); 0 the engine's default font
  uint8_t reserved[32];     // 4
  uint32_t color;           // 36: text colour
} CHARTSTYLE;

typedef struct CHARTFILL { // 10 bytes
  uint16_t pattern;        // 0: CHART_PAT_*
  uint32_t color;          // 2: fill colour
  uint32_t backColor;      // 6: colour behind hatches and textures
} CHARTFILL;

typedef struct CHARTLINE { // 8 bytes
  uint16_t style;          // 0: PS_* pen style
  uint16_t width;          // 2: pixels at 96 ppi and scale 1
  uint32_t color;          // 4
} CHARTLINE;

typedef struct CHARTTEXT {   // 142 bytes: a title
  uint16_t shown;            // 0: drawn when nonzero and the text is not empty
  int16_t box[4];            // 2: laid-out rectangle (device), left top right bottom
  uint8_t reserved[6];       // 10
  char text[CHART_TEXT_MAX]; // 16: zero-ended, 1252
  CHARTSTYLE style;          // 94
  uint8_t reserved2[8];      // 134
} CHARTTEXT;

typedef struct CHARTTITLEBOX { // 28 bytes
  uint16_t shown;              // 0: titles drawn
  uint8_t reserved[16];        // 2
  CHARTFILL fill;              // 18: background of the title band
} CHARTTITLEBOX;

typedef struct CHARTLEGEND { // 74 bytes
  uint16_t shown;            // 0
  uint8_t reserved[8];       // 2
  uint16_t reserved10;       // 10
  uint8_t reserved12[2];     // 12
  CHARTSTYLE style;          // 14
  uint8_t reserved54[8];     // 54
  uint16_t position;         // 62: CHART_LEGEND_*
  CHARTFILL fill;            // 64: background
} CHARTLEGEND;

typedef struct CHARTAXIS { // 162 bytes
  uint16_t shown;          // 0: axis drawn
  uint16_t grid;           // 2: grid lines across the plot
  uint16_t autoScale;      // 4: scale from the data
  double max;              // 6: scale maximum (autoScale 0)
  double min;              // 14: scale minimum (autoScale 0)
  double step;             // 22: distance of the labelled ticks, > 0
  uint8_t reserved30[16];  // 30
  uint16_t logScale;       // 46: logarithmic (min and max > 0)
  uint16_t reserved48;     // 48
  uint16_t labelsHidden;   // 50: kept the opposite of labelsShown
  uint16_t labelsShown;    // 52: tick labels drawn
  uint8_t reserved54[6];   // 54
  uint16_t ticks;          // 60: tick marks drawn
  uint16_t line;           // 62: axis line drawn
  uint8_t reserved64[46];  // 64
  uint16_t reserved110;    // 110
  CHARTSTYLE labelStyle;   // 112
  uint8_t reserved152[8];  // 152
  uint16_t labelFormat;    // 160: display-format id of the tick labels (FGREALTOSTR)
} CHARTAXIS;

typedef struct CHARTPLOTAREA { // 32 bytes
  uint8_t reserved[22];        // 0
  CHARTFILL fill;              // 22: background of the plot
} CHARTPLOTAREA;

typedef struct CHARTBAROPTIONS { // 4 bytes
  uint16_t gap;                  // 0: space between bar groups, percent of a bar group
  uint16_t depth;                // 2: depth of the 3-D looks, percent of a bar group
} CHARTBAROPTIONS;

typedef struct CHARTVIEW3D { // 8 bytes
  float rotation;            // 0: radians; direction the depth recedes (0 right, pi/2 up)
  float elevation;           // 4: radians; tilt of a 3-D pie (pi/2 seen from above)
} CHARTVIEW3D;

typedef struct CHARTMARKER { // 4 bytes
  uint16_t reserved;         // 0
  uint16_t shape;            // 2: CHART_MARK_*
} CHARTMARKER;

typedef struct CHARTEXPLODE { // 4 bytes
  uint8_t point;              // 0: slice number
  uint8_t reserved;           // 1
  uint16_t amount;            // 2: CHART_EXPLODE_DIVISOR-ths of the radius
} CHARTEXPLODE;

typedef struct CHARTEXPLODELIST {          // 84 bytes
  uint16_t count;                          // 0: entries in use (<= CHART_MAX_EXPLODE)
  CHARTEXPLODE entries[CHART_MAX_EXPLODE]; // 2
  uint16_t valueLabelMode;                 // 82: kept for the owner
} CHARTEXPLODELIST;

typedef struct CHARTSERIES { // one series' elements, 112 bytes (8-aligned in the record)
  CHARTLINE line;            // 0
  CHARTFILL fill;            // 8
  CHARTMARKER marker;        // 18
  CHARTEXPLODELIST explode;  // 22
  uint8_t reserved106[6];    // 106
} CHARTSERIES;

// What the last ChartLayout computed (device coordinates of its DC).
typedef struct CHARTLAYOUT {
  double valueMin, valueMax, valueStep; // value scale as drawn
  double xMin, xMax, xStep;             // x scale of an XY chart
  uint32_t scale;                       // scale of the layout (numerator << 16 | denominator)
  int16_t chart[4];                     // the rectangle handed to the layout
  int16_t plot[4];                      // the plot area's front face
  int16_t legend[4];                    // legend box (all 0 without a legend)
  int16_t pie[4];                       // bounding box of the pie (pie types)
  int16_t depthX, depthY;               // offset of the back face of the 3-D looks
  uint16_t valueLog;                    // the value scale is logarithmic
  uint16_t points;                      // points laid out (bounded to CHART_MAX_POINTS)
  uint16_t series;                      // series laid out (bounded to CHART_MAX_SERIES)
  uint16_t valid;                       // nonzero after a successful layout
  uint16_t labelEvery;                  // every n-th category label is written
  uint16_t fontHeight;                  // line height of the axis labels
} CHARTLAYOUT;

typedef struct CHARTLINKS {
  void *workBlock;       // the owner's CHART_WORK_SIZE-byte work block
  void *owner;           // back pointer handed to every callback
  FGCALLBACKS callbacks; // the owner's answers
} CHARTLINKS;

typedef struct CHARTREC {
  uint16_t engineTag;                     // 0x0000: set by ChartInit
  uint16_t reserved0002;                  // 0x0002
  uint32_t workSlot;                      // 0x0004: the work block is links.workBlock
  uint8_t private0008[108];               // 0x0008: engine's own
  uint16_t word0074;                      // 0x0074: 0 from the owner
  uint16_t valueLabelsShown;              // 0x0076: value labels drawn
  CHARTSTYLE valueLabels;                 // 0x0078: text style 1 (value labels)
  uint16_t graphType;                     // 0x00A0: CHART_EL_TYPE
  uint16_t seriesCount;                   // 0x00A2: CHART_EL_SERIESCOUNT
  uint16_t pointCount;                    // 0x00A4: CHART_EL_POINTCOUNT
  uint16_t valueFormat;                   // 0x00A6: CHART_EL_VALUEFORMAT
  uint16_t valueLabelPos;                 // 0x00A8: CHART_EL_VALUELABELPOS
  CHARTTITLEBOX titleBox;                 // 0x00AA
  CHARTPLOTAREA plotArea;                 // 0x00C6
  CHARTFILL walls[CHART_WALLS];           // 0x00E6
  CHARTBAROPTIONS barOptions;             // 0x0104
  CHARTVIEW3D view3d;                     // 0x0108
  uint8_t private0110[296];               // 0x0110
  uint16_t word0238;                      // 0x0238: 0 from the owner
  uint16_t word023A;                      // 0x023A: 1 from the owner
  uint8_t private023C[46];                // 0x023C
  CHARTLEGEND legend;                     // 0x026A: text style 2 at 0x0278; 0x0274 is legend.reserved10
  CHARTAXIS yAxis;                        // 0x02B4
  uint8_t private0356[178];               // 0x0356
  uint16_t highlightOn;                   // 0x0408: nonzero while an element is highlighted
  uint16_t reserved040A;                  // 0x040A
  int16_t highlight[4];                   // 0x040C: its rectangle (device, last draw)
  uint8_t private0414[26];                // 0x0414
  CHARTTEXT title;                        // 0x042E: text style 3 at 0x048C; 0x04B0 its colour
  CHARTTEXT subtitle;                     // 0x04BC: text style 4 at 0x051A
  CHARTTEXT xTitle;                       // 0x054A: text style 5 at 0x05A8
  CHARTTEXT yTitle;                       // 0x05D8: text style 6 at 0x0636
  CHARTTEXT spareText[2];                 // 0x0666, 0x06F4: text styles 7, 8 (not drawn)
  uint32_t ownerSlot;                     // 0x0782: the back pointer is links.owner
  uint16_t word0786;                      // 0x0786: 2 from the owner
  uint16_t word0788;                      // 0x0788: 3 from the owner
  uint8_t callbackSlots[0x07B0 - 0x078A]; // 0x078A: the callbacks are links.callbacks
  uint8_t private07B0[0x07CC - 0x07B0];   // 0x07B0
  uint32_t long07CC;                      // 0x07CC: 0 from the owner
  uint8_t private07D0[0x07EA - 0x07D0];   // 0x07D0
  CHARTSTYLE noteStyle;                   // 0x07EA: text style 9 (messages such as an empty chart)
  uint8_t private0812[0x0836 - 0x0812];   // 0x0812
  uint16_t word0836;                      // 0x0836: 0 from the owner
  uint8_t private0838[0x08B6 - 0x0838];   // 0x0838
  uint16_t word08B6;                      // 0x08B6: 0 from the owner
  uint8_t private08B8[0x08CA - 0x08B8];   // 0x08B8
  uint16_t word08CA;                      // 0x08CA: 0 from the owner
  uint8_t private08CC[0x0979 - 0x08CC];   // 0x08CC
  uint16_t word0979;                      // 0x0979: 0 from the owner
  CHARTSTYLE axisLabelStyle;              // 0x097B: text style 10, the tick labels' common style
  uint8_t private09A3[0x09AD - 0x09A3];   // 0x09A3
  char faceName[CHART_FACE_MAX];          // 0x09AD: face of the engine's default font
  uint8_t private09CD[3];                 // 0x09CD
  CHARTLAYOUT layout;                     // 0x09D0 (8-aligned, as its doubles like)
  uint8_t private0A34[4];                 // 0x0A34
  CHARTAXIS xAxis;                        // 0x0A38
  uint8_t private_rest[CHART_FIXED_SIZE - 0x0A38 - sizeof(CHARTAXIS)];
  uint8_t alignSeries[7]; // 4721: the per-series elements start 8-aligned
  // Beyond the fixed part: the per-series and per-point elements.
  CHARTSERIES series[CHART_MAX_SERIES];
  CHARTFILL pointFills[CHART_MAX_SERIES][CHART_MAX_POINT_STYLES];
  CHARTLINKS links; // native pointers, 8-byte aligned in an aligned allocation
} CHARTREC;

#pragma pack(pop)

// ---------------------------------------------------------------------------
// Calls

// Fills the record with the engine's defaults (bars, automatic scales,
// legend right, palette colours; every style's font id 0 and escapement
// -1), with `face` as the face of the engine's default font. Leaves
// `links` untouched. `mode` is kept for the owner's use (0).
CVCHARTAPI void ChartInit(CHARTREC *chart, uint16_t mode, const char *face);

// The element that `key` addresses, or null (unknown kind, series at or
// beyond CHART_MAX_SERIES, point beyond its kind's range). `size`, when
// not null, receives the element's size in bytes (CHART_EL_VALUELABELS
// also owns the word just before it).
CVCHARTAPI void *ChartLocateElement(CHARTREC *chart, const CHARTKEY *key, uint16_t *size);

// The explode amount of slice `point` in a CHART_EL_EXPLODE element; 0
// when the slice is not exploded.
CVCHARTAPI int16_t ChartGetExplode(const void *element, uint16_t point);
// Sets (amount > 0) or clears (amount <= 0) the explode of a slice;
// CHART_ERR_EXPLODE_FULL when CHART_MAX_EXPLODE slices are exploded
// already, CHART_ERR_EXPLODE_POINT for a point beyond
// CHART_EXPLODE_POINT_MAX; nothing changes then.
CVCHARTAPI uint16_t ChartSetExplode(void *element, uint16_t point, int16_t amount);

// Opens a drawing session (fonts the engine creates live until
// ChartEndDraw). Returns CHART_OK.
CVCHARTAPI uint16_t ChartBeginDraw(HINSTANCE instance);
CVCHARTAPI void ChartEndDraw(void);

// Lays the chart out in `rect` (device coordinates of `dc`), asking the
// owner for its point and series counts' labels and values; the result is
// kept in chart->layout. `rect` is left as the area the chart uses.
// `scale` is numerator << 16 | denominator (a zero part counts as 1).
// Answers nonzero when there is something to draw, 0 for an empty
// rectangle, one too small for a plot or beyond 16-bit coordinates, or a
// type the engine does not draw.
CVCHARTAPI int16_t ChartLayout(HDC dc, RECT *rect, CHARTREC *chart, uint16_t unused1, uint16_t unused2,
                               uint32_t scale, FGGETFONTPROC getFont, FGGETFONTTYPEPROC getFontType);

// Draws the chart as laid out last. Answers nonzero when it drew.
CVCHARTAPI int16_t ChartDraw(HDC dc, CHARTREC *chart, uint32_t scale, FGGETFONTPROC getFont,
                             FGGETFONTTYPEPROC getFontType);

#ifdef __cplusplus
}

static_assert(sizeof(CHARTSTYLE) == 40 && sizeof(CHARTFILL) == 10 && sizeof(CHARTLINE) == 8);
static_assert(sizeof(CHARTTEXT) == 142 && sizeof(CHARTAXIS) == 162 && sizeof(CHARTLEGEND) == 74);
static_assert(sizeof(CHARTTITLEBOX) == 28 && sizeof(CHARTPLOTAREA) == 32 && sizeof(CHARTEXPLODELIST) == 84);
static_assert(offsetof(CHARTREC, workSlot) == 0x0004 && offsetof(CHARTREC, word0074) == 0x0074);
static_assert(offsetof(CHARTREC, valueLabels) == 0x0078 && offsetof(CHARTREC, word0238) == 0x0238);
static_assert(offsetof(CHARTREC, word023A) == 0x023A && offsetof(CHARTREC, legend) + 10 == 0x0274);
static_assert(offsetof(CHARTREC, legend) + offsetof(CHARTLEGEND, style) == 0x0278);
static_assert(offsetof(CHARTREC, highlightOn) == 0x0408 && offsetof(CHARTREC, highlight) == 0x040C);
static_assert(offsetof(CHARTREC, title) + offsetof(CHARTTEXT, style) == 0x048C);
static_assert(offsetof(CHARTREC, title) + offsetof(CHARTTEXT, style) + offsetof(CHARTSTYLE, color) == 0x04B0);
static_assert(offsetof(CHARTREC, subtitle) + offsetof(CHARTTEXT, style) == 0x051A);
static_assert(offsetof(CHARTREC, xTitle) + offsetof(CHARTTEXT, style) == 0x05A8);
static_assert(offsetof(CHARTREC, yTitle) + offsetof(CHARTTEXT, style) == 0x0636);
static_assert(offsetof(CHARTREC, spareText) + offsetof(CHARTTEXT, style) == 0x06C4);
static_assert(offsetof(CHARTREC, spareText) + sizeof(CHARTTEXT) + offsetof(CHARTTEXT, style) == 0x0752);
static_assert(offsetof(CHARTREC, ownerSlot) == 0x0782 && offsetof(CHARTREC, word0786) == 0x0786);
static_assert(offsetof(CHARTREC, word0788) == 0x0788 && offsetof(CHARTREC, long07CC) == 0x07CC);
static_assert(offsetof(CHARTREC, noteStyle) == 0x07EA && offsetof(CHARTREC, word0836) == 0x0836);
static_assert(offsetof(CHARTREC, word08B6) == 0x08B6 && offsetof(CHARTREC, word08CA) == 0x08CA);
static_assert(offsetof(CHARTREC, word0979) == 0x0979 && offsetof(CHARTREC, axisLabelStyle) == 0x097B);
static_assert(offsetof(CHARTREC, layout) % 8 == 0 && offsetof(CHARTREC, xAxis) % 8 == 0);
static_assert(offsetof(CHARTREC, series) == CHART_FIXED_SIZE + 7 && offsetof(CHARTREC, series) % 8 == 0);
static_assert(sizeof(CHARTSERIES) == 112);
static_assert(offsetof(CHARTREC, links) % 8 == 0);
#endif
