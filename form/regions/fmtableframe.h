// fmtableframe.h - the TableFrame: the grid object of a form or report that
// shows the records of one table link as rows and the table's fields as
// columns. It owns a Header (the row of column headings, fmrecord.h) and a
// Record (the first row, master of the record copies that data mode stacks
// below it, one per visible row).
//
// The columns are not objects: the frame keeps an array of column
// boundaries in twips (frame coordinates). Entry i (0-based) is the x where
// column i + 2 begins: the right edge of column i + 1 plus a gap of 105
// twips. Column n (1-based, clamped to 1..count, 0 taken as 1) spans
//   left  = 105 for n = 1, else bounds[n - 2]
//   right = bounds[n - 1] - 105
// so every column is preceded by a 105-twip gap and the last entry is the
// width the columns need. Every operation keeps the entries increasing.
// A column's contents are the label in that strip of the Header and the
// fields in that strip of the Record and of every record copy; each column
// operation moves those objects.
//
// The services below are called by the Record and Header (fmrecord.h), by
// the framework's containment and data-mode code and by the default layout.
// Results are 0 or an FMERR code (fmerrors.h) unless a comment says other.
#pragma once

#include "fmapi.h"
#include "fmerrors.h"
#include "formobj.h"
#include "rs2.h"

#include <cstdint>

struct FORMRECORD; // the Record (fmrecord.h)
struct FIELDREF;   // 55-byte reference from an object to data
struct VTFIELD;    // field list of one link: {link, count, refs}

// ---- the instance record --------------------------------------------------------------------
struct FORMTABLE {
  FORMOBJ obj;
  FORMOBJ *header;         // the Header, null when none; stored as an object index
  FORMRECORD *record;      // the Record (first row), null until built; stored as an object index
  uint32_t fill;           // fill colour; FM_TRANSPARENT = none; base colour of the 3-D style
  uint8_t pattern[5];      // 32-bit pattern colour, pattern byte (0 = none)
  uint16_t gridStyle;      // TFG_*
  uint32_t gridColour;     // three colour bytes; nonzero fourth byte: merged; 0x??FFFFFF: none
  uint16_t rowRule;        // nonzero: a rule between the rows in data mode
  uint16_t columnCount;    // columns, 0 before the first build; 1..500 through property 210
  int32_t *bounds;         // columnCount entries (twips); owned unless OSF_SHAREDARRAYS
  uint16_t frameFlags;     // TFF_*
  uint8_t *selection;      // columnCount bytes, nonzero = selected in design; may be null
  uint16_t trackZone;      // TFZ_* of the design drag in progress, 0 none
  uint16_t trackColumn;    // 1-based column of the drag, 0 = the left margin
  void *track;             // tracking record of the drag (private to the frame), null between drags
  int32_t rememberedWidth; // width at the start of a design resize + 60 twips
};
inline FORMTABLE *TFtable(void *o) { return static_cast<FORMTABLE *>(o); }

// Frame flags (frameFlags).
enum : uint16_t {
  TFF_RESIZING = 0x0002,      // a design resize of frame or detached header runs: no repaints
  TFF_UNDOPENDING = 0x0004,   // a drag started; its undo copies are taken at the first step
  TFF_NOEMPTYHEADER = 0x0008, // property 68: no header in report output of an empty table
  TFF_INSTEP = 0x0010,        // guard: frame and detached header being brought into step
  TFF_FITTING = 0x0020,       // guard: the columns are being fitted
  TFF_HEADERMOVED = 0x0040,   // the detached header was moved or resized (set by the Header)
  TFF_RELAYOUT = 0x0080,      // re-laying out bands and columns: Record and Header hold still
  TFF_UNBOUND = 0x0100,       // unbound because its link left the data model
};

// Grid styles (gridStyle).
enum : uint16_t {
  TFG_SINGLE = 0, // single lines through the gap centres
  TFG_DOUBLE = 1, // each cell outlined inside its gaps
  TFG_TRIPLE = 2, // cell outlines and centre lines
  TFG_3D = 3,     // shadow and highlight bands of the fill colour
  TFG_INVERT = 4, // single lines drawn by inverting the screen, design mode only
};

// Geometry constants (twips).
enum : int32_t {
  TF_GAPX = 105,           // gap before every column
  TF_GAPY = 75,            // gap under the labels, and the free strip under the rows
  TF_MAXCOLUMNS = 500,     // property 210
  TF_MAXROWS = 100,        // property 211
  TF_INSERTWIDTH = 1440,   // a column inserted by property 243, the Insert key or a bind
  TF_APPENDWIDTH = 1024,   // a column appended by property 210
  TF_STRIPBOTTOM = 100000, // the bottom of a column strip when its objects are collected
};

// Property ids the frame answers itself (FO_setProperty / FO_getProperty).
enum : uint16_t {
  TFP_PATTERN = 2,
  TFP_GRID = 12, // grid style, colour and row rule
  TFP_SIZE = 32,
  TFP_FILLALPHA = 36,     // fourth byte of the fill colour
  TFP_FILLCOLOUR = 37,    // colour bytes of the fill colour
  TFP_OUTPUT54 = 54,      // an output-flag property: report row count changes
  TFP_LAYOUT57 = 57,      // layout flag word: clears fit-to-columns
  TFP_LAYOUT58 = 58,      // layout flag word: refits to the columns
  TFP_REPEATHEADER = 67,  // repeat the header on continuation pages
  TFP_NOEMPTYHEADER = 68, // frame flag TFF_NOEMPTYHEADER
  TFP_READONLY = 97,      // read-only flag of the record's link
  TFP_REPAINT98 = 98,
  TFP_TABLE = 134,      // the table name; empty unbinds
  TFP_FITCOLUMNS = 139, // fit-to-columns (behaviour flag 0x4000)
  TFP_CHANGED = 151,    // changed bit of the record's link
  TFP_HEADERATTACHED = 178,
  TFP_COLUMNCOUNT = 210,
  TFP_VISIBLEROWS = 211,
  TFP_EDITABLE = 214,
  TFP_DELETECOLUMN = 242,
  TFP_INSERTCOLUMN = 243,
  TFP_COLUMNWIDTH = 244,
  TFP_MOVECOLUMN = 245,
  TFP_CURRENTCOLUMN = 250,
  TFP_CURRENTROW = 251,
  TFP_HEADERNAME = 260,
  TFP_RECORDNAME = 261,
};

// Design-drag zones (trackZone; reported by the hit tests of Header and Record).
enum : uint16_t {
  TFZ_HEADERBOTTOM = 11, // the header's bottom edge: header height
  TFZ_RECORDBOTTOM = 12, // the record's bottom edge: row height
  TFZ_COLUMNEDGE = 13,   // a column's right edge (column 0: the first column's left margin)
  TFZ_COLUMNMOVE = 14,   // a selected column: moved to the drop position
  TFZ_COLUMNCLICK = 15,  // a click on a column: selected, then a zone-14 drag
  TFZ_COLUMNAREA = 16,   // the area of a column: no drag
};

// Behaviour flag of the frame's head (foFlags): the frame's width follows its columns.
enum : uint16_t { TFB_FITCOLUMNS = 0x4000 };
// A heading label made by the frame (head.objFlags of the text object, stored with it):
// only automatic labels get new texts when the frame binds, unbinds or a field is rebound.
enum : uint16_t { TF_LABEL_AUTOMATIC = 0x8000 };

// Notification a record container sends its report record band when it
// starts or stops taking its rows from the report's master table.
enum : uint8_t { TF_NP_ROWCOUNT = 17 };

// ---- grid geometry (computed per paint, shared with the Header) ----------------------------
struct TFGRIDGEOMETRY {
  RS2RECT frame;            // the frame's rectangle, device units
  RS2RECT inner;            // its inner rectangle, device units
  int32_t headerBottom;     // y of the header's bottom line, device units (0 with TFGG_OTHER)
  int32_t recordBottom;     // y of the record's bottom line, device units (0 with TFGG_OTHER)
  int32_t recordHeight;     // device units
  int32_t gapX, gapY;       // the 105 x 75 twip gap in pixels, each at least 1
  uint16_t style;           // effective grid style (TFG_*)
  int32_t thickness;        // line thickness t, pixels, at least 1
  int32_t lineX[2];         // offsets of the two lines inside a column gap (pixels from its left)
  int32_t lineY[2];         // offsets of the two lines inside a row gap
  int32_t centreX, centreY; // offsets of the centre line
  int32_t rightEnd;         // last column boundary, device units
  uint16_t flags;           // TFGG_*
};
enum : uint16_t {
  TFGG_HEADER = 0x0001, // the frame has an attached header
  TFGG_RECORD = 0x0002, // it has a record
  TFGG_OTHER = 0x0004,  // computed for another object than the frame
};

// ---- report output continuation (owned by the report engine between pages) -----------------
struct TFCONTINUATION {
  int32_t heightOutput;   // height of the frame output on earlier pages, twips
  int32_t x;              // document x of the frame (form left + output's horizontal scroll)
  uint16_t recordsOutput; // records already output
  void *record;           // continuation of the Record output that was cut, null when complete
};

// Scroll-bar record of TFscrollBarInfo (pixels unless noted).
struct TFSCROLLBAR {
  uint16_t updates[2]; // update counters, each raised by one
  int32_t top, bottom; // the bar's ends
  int32_t arrow;       // height of one arrow
  int32_t thumbSize;
  int32_t thumbPos;
  int32_t extent; // scroll extent (twips)
  int32_t range;  // scroll range (twips)
};

extern "C" {

// ---- column geometry (frame coordinates) ----------------------------------------------------
// Left and right edge of column n into out (top and bottom untouched); the clamped n.
FMAPI int TFcolumnRect(FORMOBJ *tableFrame, int n, RS2RECT *out);
// The first column n (1..count-1) whose entry n-1 is greater than x, else the last; its
// rectangle into out (may be null). 0 for a frame without columns.
FMAPI int TFcolumnAtX(FORMOBJ *tableFrame, int32_t x, RS2RECT *out);
// The column that covers the most of in (the columns at its left and right edge compared);
// its rectangle into out. 0 without columns.
FMAPI int TFcolumnsInRect(FORMOBJ *tableFrame, RS2RECT *out, const RS2RECT *in);
// The column under the object's horizontal centre, 0 when the object is not inside the frame.
FMAPI int TFcolumnOfObject(FORMOBJ *tableFrame, const void *object);
// 1 when the object's form rectangle lies horizontally within the column under its centre.
FMAPI int TFobjectInColumn(FORMOBJ *tableFrame, const void *object);
// The current column in design: the first selected one (0-based), the count when none.
FMAPI uint16_t TFcurrentColumn(FORMOBJ *tableFrame);

// ---- column operations -------------------------------------------------------------------
// width > 0: insert a column of that width at 0-based position p (p = count appends);
// width 0: delete column p (1-based).
FMAPI uint16_t TFinsertOrDeleteColumn(FORMOBJ *tableFrame, uint16_t p, int32_t width);
FMAPI uint16_t TFmoveColumn(FORMOBJ *tableFrame, uint16_t from, uint16_t to);
FMAPI uint16_t TFresizeColumn(FORMOBJ *tableFrame, int32_t delta);
FMAPI uint16_t TFsetColumnWidth(FORMOBJ *tableFrame, int32_t width);
FMAPI uint16_t TFattachHeader(FORMOBJ *tableFrame);
FMAPI uint16_t TFdetachHeader(FORMOBJ *tableFrame);
// Moves the columns and objects right of point x by growth x, bands below point y by
// growth y; stretch: fit the objects of the column at x to its new width.
FMAPI void TFlayoutColumns(FORMOBJ *tableFrame, const int32_t point[2], const int32_t growth[2],
                           uint16_t stretch);
FMAPI void TFfitToColumns(FORMOBJ *tableFrame, uint16_t leftEdge);
FMAPI uint16_t TFresizeBand(FORMOBJ *tableFrame, void *band, int32_t delta);
FMAPI void TFselectColumn(FORMOBJ *tableFrame, uint16_t column, uint16_t exclusive);
// TFrenameColumnHeading (field): fieldservices.h.

// ---- rows, drawing, scrolling --------------------------------------------------------------
// The row height (record content height rounded to device pixels); size (may be null) gets
// {record width, row height}.
FMAPI int32_t TFrowHeight(FORMOBJ *tableFrame, int32_t *size);
FMAPI uint16_t TFrowCount(FORMOBJ *tableFrame, uint16_t recompute);
FMAPI void TFrowsAreaRect(FORMOBJ *tableFrame, RS2RECT *rows, RS2RECT *rule);
FMAPI void TFinvalidateCurrentRow(FORMOBJ *tableFrame);
FMAPI uint16_t TFbuildRows(FORMOBJ *tableFrame);
FMAPI void TFresetRows(FORMOBJ *tableFrame);
FMAPI void TFsyncCurrentRow(FORMOBJ *tableFrame);
FMAPI void TFscrollBarInfo(FORMOBJ *tableFrame, TFSCROLLBAR *bar);
// The proportion (0..1024) FMmoveToProportion takes for a thumb position in a free track of
// the given length; 0 for a track of 0 or less (a tiny frame).
FMAPI uint16_t TFthumbProportion(int32_t position, int32_t freeTrack);
FMAPI void TFgridGeometry(FORMOBJ *tableFrame, void *object, TFGRIDGEOMETRY *out);
FMAPI void TFdrawGrid(FORMOBJ *tableFrame, void *object, const TFGRIDGEOMETRY *geometry);
FMAPI void TFdrawRectOutline(uintptr_t dc, const RS2RECT *device);
FMAPI uint32_t TFshadowColour(uint32_t colour, uint16_t factor);
FMAPI uint32_t TFhighlightColour(uint32_t colour, uint16_t factor);
FMAPI uint16_t TFgroupColumns(FORMOBJ *tableFrame, uint16_t group);

// ---- focus ------------------------------------------------------------------------------------
FMAPI uint16_t TFgotoColumn(FORMOBJ *tableFrame, uint16_t n);
FMAPI uint16_t TFgotoRow(FORMOBJ *tableFrame, uint16_t n);

// Re-links a fresh copy of a TableFrame with the copy of its Header and Record, and a copy
// of a Header with the copy of its frame (AFTERCLONE, after a whole tree was cloned).
FMAPI void TFrelinkClone(void *copy, void *source);

// ---- report output -------------------------------------------------------------------------
// The band output of the frame's Header and Record (their FO_instantiate).
FMAPI uint16_t TFinstantiateBand(FORMOBJ *tableFrame, void *band, int32_t available,
                                 const int32_t position[2], uint16_t noContinuation, void *container,
                                 void **out, void **continuation);
// The x at which the output of a frame with a detached header is placed.
FMAPI int32_t TFbandOutputX(FORMOBJ *tableFrame, void *header, void *output);

// ---- table binding ----------------------------------------------------------------------------
FMAPI uint16_t TFbuildDefaultColumns(FORMOBJ *tableFrame);
// mode 1 replaces every column, 0 adds the fields not yet shown.
FMAPI uint16_t TFbindTable(FORMOBJ *tableFrame, TABLELINK *link, const VTFIELD *fields, uint16_t mode);
FMAPI uint16_t TFunbindTable(FORMOBJ *tableFrame);
FMAPI int TFhasFieldFor(FORMOBJ *tableFrame, const FIELDREF *ref);
FMAPI void TFsetTableNameProp(void *object, TABLELINK *link);

// ---- design editing ------------------------------------------------------------------------
FMAPI uint16_t TFlimitDrag(FORMOBJ *tableFrame, void *dragged, uint16_t zone, uint16_t answer,
                           RS2POINT *delta, RS2RECT *rect);
FMAPI void TFfollowFrameResize(FORMOBJ *tableFrame, void *resized, const RS2RECT *old);

} // extern "C"
