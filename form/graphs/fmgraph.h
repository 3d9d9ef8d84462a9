// fmgraph.h - the Graph object (class id 10): a chart of the rows of a
// table, or of a summary answer built from a table, on a form or a report.
//
// The Graph never draws chart elements itself. It owns a chart record of
// the chart engine (host/chart), keeps that record in step with its own
// properties, gathers the rows it shows into a matrix of doubles and
// answers the engine's questions for values, labels and fonts through the
// exported FG callbacks (graph_callbacks.cpp).
//
// The room's files, one concern each:
//   graph_class.cpp     create, destroy, clone, layout, select, run mode, the class record
//   graph_draw.cpp      drawing through the chart engine, the highlight
//   graph_chart.cpp     the chart record and its elements
//   graph_keymap.cpp    the map from a property key to a chart element
//   graph_props.cpp     the property slots and the chart properties' value formats
//   graph_labels.cpp    custom label texts
//   graph_define.cpp    columns, slots, binding by reference, text and name
//   graph_kind.cpp      data kinds, their change, design defaults, summary answers
//   graph_gather.cpp    reading the rows into the matrix
//   graph_window.cpp    the record window, sample values, default titles
//   graph_records.cpp   the stored records
//   graph_notify.cpp    the notifications
//   graph_report.cpp    report placement, record-band notices, the binding check
//   graph_callbacks.cpp the FG exports the chart engine calls
//   graph_events.cpp    the language events
#pragma once

#include "fieldref.h"
#include "fmapi.h"
#include "fmobject.h"
#include "formobj.h"

#include <cstddef>
#include <cstdint>

struct CHARTREC;
struct QUERYDESC;
struct SRVSTREAM;

// ---- the instance record ----------------------------------------------------------------------------
struct GRAPHOBJ {
  FORMOBJ obj;
  TABLELINK *boundLink;   // link of the first bound value column, else of column 0; null unbound
  TABLELINK *dataLink;    // link whose rows are gathered (bound table, or the summary answer)
  QUERYDESC *answerDesc;  // summary-answer description while an answer is open
  int32_t answerPosition; // master record position the summary answer is rebuilt for
  double *dataMatrix;     // gathered rows of rowStride doubles (SrvAlloc), null when none
  char *labelChars;       // category labels, GR_LABELROOM bytes reserved per row
  uint16_t *labelOffsets; // offset of each row's label in labelChars
  int32_t windowOffset;   // first gathered record relative to the document's current record
  uint16_t savedRunPosition;
  int16_t deviceOrigin[2];    // device point of the object's origin (FO_updateLayout)
  int16_t chartOrigin[2];     // device left, top of the chart area at the last draw
  uint16_t graphState;        // GS_*
  int16_t walkColumn;         // column visited by notification 10, else -1
  uint16_t curSeries;         // 0-based series addressed by series, explode and label properties
  uint16_t curPoint;          // 0-based point addressed by point and explode properties
  FIELDREF newColumnRef;      // template of a value column being added
  FIELDREF *defRefs;          // definitions of summary (columnCount) or grouped (3) data
  FIELDREF *columnRefs;       // columnCount columns: 0 the category (x) column, then the values
  CHARTREC *chart;            // the chart record
  char *labelPool;            // custom label texts, zero-ended; first and last byte 0
  uint16_t *labelPoolOffsets; // columnCount + 3 offsets into labelPool, 0 = no text
  uint16_t labelPoolSize;     // bytes of labelPool, 0 when there is none
  uint16_t rowStride;         // doubles per row of dataMatrix
  uint16_t typeFlags;         // GRAPHTYPEFLAGS word of graphType
  // The stored part (32 bytes as they lie in the main record).
  uint32_t frameColor;      // low three bytes: frame colour (property 37); top byte: property 36
  FILLVALUE fill;           // fill record (property 2): 5 bytes stored, colour and pattern
  uint16_t graphType;       // chart type (property 99); GT_XY is the XY type
  FRAMEVALUE frame;         // frame line record (property 5): 7 bytes stored, the thickness in twips
  uint16_t minPoints;       // least points gathered (property 102)
  uint16_t windowSize;      // records in the record window (property 103)
  uint16_t columnCount;     // entries of columnRefs
  uint16_t maxGroups;       // most group columns of a grouped answer (property 101)
  uint32_t customLabelMask; // bit i: label i has a custom text
  uint16_t dataKind;        // bits 0-2: GK_*; the other bits kept
  // Rows of the source at the last gathering and rows gathered from it:
  // when the caps leave rows out, the graph says so in its status text.
  int32_t sourceRows;
  uint16_t rowsRead;
  TABLELINK *userLink; // the link whose user list holds the graph (GS_LINKUSER)
  uint16_t matrixRows; // rows of dataMatrix (read and blank ones): points the engine may ask for
};

inline GRAPHOBJ *GRgraph(void *object) { return static_cast<GRAPHOBJ *>(object); }
bool GRisGraph(const void *object);

// graphState bits.
enum : uint16_t {
  GS_LOADED = 0x0001,        // loading: titles and repaints wait for the first draw
  GS_CHARTDIRTY = 0x0002,    // the chart record changed since the last draw
  GS_BOUND = 0x0004,         // bound category column and at least one bound value column
  GS_LINKUSER = 0x0008,      // in the user list of its top link (summary answers told of changes)
  GS_ANSWERPENDING = 0x0010, // the summary answer is to be built again
  GS_ANSWEROPEN = 0x0020,    // the summary answer is open (dataLink, answerDesc)
  GS_VALID = 0x0040,         // construction completed
  GS_STALE = 0x0100,         // the summary answer is out of date
  GS_REGATHER = 0x0200,      // gather again before the next paint
};

// Data kinds (dataKind bits 0-2).
enum : uint16_t { GK_TABLE = 1, GK_SUMMARY = 2, GK_GROUPED = 3, GK_MASK = 7 };
// The FORMOBJ flag that marks summary and grouped data.
enum : uint16_t { GR_FOF_SUMMARY = 0x0800 };

// Graph types and the type table's bits.
enum : uint16_t { GT_XY = 19, GT_LAST = 61 };
enum : uint16_t { GTF_VALID = 0x0001, GTF_ALLRECORDS = 0x0004, GTF_STACKED = 0x2000 };
uint16_t GRtypeFlags(uint16_t type);

// Sizes and limits.
enum : uint16_t {
  GR_CHARTSIZE = 4721,   // bytes of the chart record
  GR_WORKBLOCK = 74,     // bytes of the chart's work block
  GR_LABELROOM = 30,     // bytes reserved per category label
  GR_LABELMAX = 28,      // characters of a category label
  GR_MATRIXLIMIT = 7679, // doubles of the matrix: k = 7679 / n - 1 rows
  GR_ROWCAP = 2046,      // rows of every type but XY
  GR_TITLEMAX = 38,      // characters of a default title
  GR_MAXSERIES = 32,     // series a 32-bit label mask addresses (labels 4 + s, s < 28)
  GR_DEFAULTCOUNT = 8,   // minPoints, windowSize, maxGroups of a new graph
  GR_MAXCOLUMNS = 1024,  // columns a stored graph may have
  GR_FONT_BODY = 1,      // font id of every text but the title
  GR_FONT_TITLE = 2,     // font id of the title style
};
// The blank value of the matrix: the smallest normal double.
constexpr double GR_BLANK = 2.2250738585072014e-308;
bool GRisBlank(double v);

// Value types of the columns (the engine's field types).
bool GRisNumericType(uint16_t type);
bool GRisCategoryType(uint16_t type);

// ---- property keys -------------------------------------------------------------------------------------
// A key's low word is the property id, its high word the path of chart
// sub-objects: bits 10-14 outer, 5-9 middle, 0-4 inner code; a shorter
// path fills from the inner end.
constexpr uint16_t GRpath(uint16_t a) { return a; }
constexpr uint16_t GRpath(uint16_t a, uint16_t b) { return uint16_t(a << 5 | b); }
constexpr uint16_t GRpath(uint16_t a, uint16_t b, uint16_t c) { return uint16_t(a << 10 | b << 5 | c); }
constexpr uint32_t GRkey(uint16_t path, uint16_t id) { return uint32_t(path) << 16 | id; }

// Path codes of the chart's sub-objects.
enum : uint16_t {
  GRC_LINE = 1,
  GRC_FILL = 2,
  GRC_TEXTSTYLE = 3,
  GRC_CHART = 13,
  GRC_TITLE = 14,
  GRC_LEGEND = 15,
  GRC_XAXIS = 16,
  GRC_YAXIS = 17,
  GRC_GRID = 18,
  GRC_SERIES = 19,
  GRC_POINT = 20,
  GRC_PLOT = 21,
  GRC_TITLETEXT = 25,
  GRC_SUBTITLE = 26,
  GRC_SCALE = 27,
  GRC_AXISLABELS = 28,
  GRC_VALUELABELS = 29,
};

// Property ids the Graph handles.
enum : uint16_t {
  GRP_FILL = 2,
  GRP_TEXTSTYLE = 3,
  GRP_FRAME = 5,
  GRP_FRAMEBYTE = 36,
  GRP_COLOUR = 37,
  GRP_PATTERN = 38,
  GRP_LINEWIDTH = 40,
  GRP_FONT = 41,
  GRP_FACENAME = 42,
  GRP_FONTSTYLE = 43,
  GRP_LINESTYLE = 44,
  GRP_LABELTEXT = 65,
  GRP_FORMAT87 = 87,
  GRP_TYPE = 99,
  GRP_MAXGROUPS = 101,
  GRP_MINPOINTS = 102,
  GRP_WINDOWSIZE = 103,
  GRP_AUTOSCALE = 111,
  GRP_LOGSCALE = 112,
  GRP_SCALEMIN = 113,
  GRP_SCALEMAX = 114,
  GRP_SCALESTEP = 115,
  GRP_AUTOLABEL = 117,
  GRP_EXPLODE = 123,
  GRP_CURSERIES = 124,
  GRP_CURPOINT = 125,
  GRP_DATAKIND = 126,
  GRP_COLUMNREF = 135,
  GRP_REMOVECOLUMN = 140,
  GRP_BEHAVIOUR = 141,
  GRP_STALE = 151,
  GRP_BINDTEXT = 184,
  GRP_ALIASFIRST = 237,
  GRP_ALIASLAST = 241,
  GRP_SERIESCOUNT = 248,
  GRP_TEXT = 250,
  GRP_FORMAT = 253,
  GRP_POINTCOUNT = 255,
  GRP_TABLENAME = 134,
};

// ---- the chart record through the property map (graph_props.cpp) -----------------------------------
// Get and set one chart element property: 0, FMERR_NOACCESS (0x8443) for
// an unmapped key on get, FMERR_BADVALUE for an invalid value.
uint16_t GRgetChartProperty(GRAPHOBJ *g, uint32_t key, void *value);
uint16_t GRsetChartProperty(GRAPHOBJ *g, uint32_t key, void *value);
uint16_t GRchartWord(GRAPHOBJ *g, uint32_t key);
void GRsetChartWord(GRAPHOBJ *g, uint32_t key, uint16_t w);
double GRchartDouble(GRAPHOBJ *g, uint32_t key);
void GRsetChartText(GRAPHOBJ *g, uint32_t key, const char *text);
// The Graph's own property slots.
uint16_t GRsetProperty(void *self, uint16_t id, uint16_t path, void *value);
uint16_t GRgetProperty(void *self, uint16_t id, uint16_t path, void *value);
// Copies the source's chart record into the copy's (allocated by
// GRallocChart): the back pointer and the work block stay the copy's own.
void GRcopyChart(GRAPHOBJ *copy, const CHARTREC *source);
void GRfreeChart(CHARTREC *chart);

// ---- custom labels (graph_labels.cpp) --------------------------------------------------------------------
// Label 0 main title, 1 subtitle, 2 y-axis title, 3 x-axis title, 4 + s series s.
uint16_t GRlabelIndex(const GRAPHOBJ *g, uint16_t path);
// The custom text of label i, or "" when it has none.
const char *GRlabelText(const GRAPHOBJ *g, uint16_t i);
// Sets the custom text of label i; *changed tells whether it differs. 0 or SRVERR_NOMEM.
uint16_t GRsetLabelText(GRAPHOBJ *g, uint16_t i, const char *text, bool *changed);
bool GRlabelCustom(const GRAPHOBJ *g, uint16_t i);
void GRsetLabelCustom(GRAPHOBJ *g, uint16_t i, bool on);
// Applies a title label to the chart (i <= 3): the custom text, or the default titles.
void GRapplyLabel(GRAPHOBJ *g, uint32_t key, uint16_t i);
void GRapplyTitles(GRAPHOBJ *g);

// ---- data definition (graph_define.cpp, graph_kind.cpp) -------------------------------------------------
enum : uint8_t { GRO_NONE = 0, GRO_REQUIRED = 1 };    // operator rule
enum : uint8_t { GRT_NUMBERS = 0, GRT_CATEGORY = 1 }; // type rule
struct GRSLOT {
  FIELDREF *ref;
  uint8_t opRule, typeRule;
};
uint16_t GRgetKind(const GRAPHOBJ *g);
// The kind's array: columnRefs for table data, defRefs otherwise, and its length.
FIELDREF *GRkindArray(GRAPHOBJ *g, uint16_t *length);
uint16_t GRlookupSlot(GRAPHOBJ *g, uint16_t code, uint16_t prop, GRSLOT *slot);
bool GRacceptField(const FIELDREF *f, uint8_t opRule, uint8_t typeRule);
uint16_t GRbindColumn(GRAPHOBJ *g, uint16_t code, uint16_t prop, const FIELDREF *ref);
uint16_t GRbindColumnText(GRAPHOBJ *g, uint16_t code, const char *text);
uint16_t GRbindTable(GRAPHOBJ *g, const char *name);
void GRtableName(GRAPHOBJ *g, char *out, size_t size);
uint16_t GRremoveColumn(GRAPHOBJ *g);
uint16_t GRsetColumnCount(GRAPHOBJ *g, uint16_t n);
uint16_t GRsetDataKind(GRAPHOBJ *g, uint16_t kind);
void GRchangeDataKind(GRAPHOBJ *g, uint16_t kind);
void GRreset(GRAPHOBJ *g);
TABLELINK *GRrecomputeLinks(GRAPHOBJ *g);
void GRdropOtherTables(GRAPHOBJ *g, TABLELINK *link);
void GRdesignDefaults(GRAPHOBJ *g);
void GRtypeRefresh(GRAPHOBJ *g);
void GRaxisFormats(GRAPHOBJ *g);
uint16_t GRbuildAnswer(GRAPHOBJ *g);
void GRcloseAnswer(GRAPHOBJ *g);
// Joins the user list of the top link once; leaves it (a destroyed graph
// is never told of a change: the list goes with it).
void GRjoinLinkUsers(GRAPHOBJ *g);
void GRleaveLinkUsers(GRAPHOBJ *g);
uint16_t GRrebuildAnswer(GRAPHOBJ *g);
void GRcheckColumnType(GRAPHOBJ *g);
// Repaints: with the data-changed flag the data is gathered again.
void GRinvalidate(GRAPHOBJ *g, const RS2RECT *rect, uint16_t dataChanged);
// The graph's top link: boundLink followed up through one-to-one masters.
TABLELINK *GRtopLink(GRAPHOBJ *g);
// The link followed up through masters while it is a one-to-one detail.
TABLELINK *GRclimbOneToOne(TABLELINK *link);

// ---- data gathering (graph_gather.cpp, graph_window.cpp) ------------------------------------------
uint16_t GRgather(GRAPHOBJ *g, FORMMGR *document, void *band, uint16_t runFlag);
void GRfreeData(GRAPHOBJ *g);
uint16_t GRmoveWindow(GRAPHOBJ *g, int32_t delta);
// The deltas of the first- and last-record actions (32-bit wrap-around).
int32_t GRfirstRecordDelta(const GRAPHOBJ *g);
int32_t GRlastRecordDelta(const GRAPHOBJ *g);
void GRrealignWindow(GRAPHOBJ *g, uint16_t insert, int32_t count);
double GRsampleValue(GRAPHOBJ *g, uint16_t point, uint16_t series);
double GRsampleX(GRAPHOBJ *g, uint16_t point);
void GRdefaultTitles(GRAPHOBJ *g);
// The status text said when the caps left rows out (empty when none were).
void GRcappedNote(const GRAPHOBJ *g, char *out, size_t size);

// ---- stored records (graph_records.cpp) ----------------------------------------------------------------
enum : uint16_t {
  GR_VERSION = 9,
  GR_OLDEST = 2,
  GRREC_MAIN = 23,
  GRREC_SERIES = 24,
  GRREC_POOL = 25,
  GRREC_POOLOFFSETS = 26,
  GRREC_COLUMN = 27,
  GRREC_LABELKIND = 45,
  GRREC_SERIESWORDS = 57,
};
uint16_t GRsaveRecords(GRAPHOBJ *g, SRVSTREAM *stream);
uint16_t GRloadRecords(GRAPHOBJ *g, SRVSTREAM *stream, uint16_t version);
uint16_t GRfixup(GRAPHOBJ *g);
