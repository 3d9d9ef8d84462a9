// fmcrosstab.h - the Crosstab (class 33) and its Cells (class 32): the
// records, the cell kinds, the property ids, the flag bits and the design
// geometry they share, and the services the rest of the forms engine
// calls of them.
//
// A Crosstab tabulates one table link: one column per distinct value of
// its column field, one row per distinct combination of its category
// fields, and in each cell the summaries of the records of that row and
// column. In design it holds exactly three Cells, one per area:
//
//     +--------------------------------------------------+
//     |                  [ column cell (kind 2) ........ |   column band
//     | [ category   ]   [ summary cell (kind 0) ....... |
//     | [ cell (1)   ]   [ .............................. |   summary area
//     |   ...                                            |
//
// The column and summary cells share their left and right edges (the
// column width), the category and summary cells their top and bottom
// (the row height); the category and summary areas start 75 twips below
// the column cell, the summary and column areas 75 twips right of the
// category cell. Cells hold the Fields that name the data of their area.
//
// Units are twips. Results are 0 or an FMERR/SRVERR code unless a comment
// says other.
#pragma once

#include "fieldref.h"
#include "fmapi.h"
#include "formobj.h"
#include "rs2.h"

#include <cstdint>

// ---- cell kinds ----------------------------------------------------------------------------
enum : uint16_t {
  CELL_SUMMARY = 0,  // summary values, one per row and column
  CELL_CATEGORY = 1, // category values, one per row
  CELL_COLUMN = 2,   // column values, one per column
};

// ---- the Cell's record -------------------------------------------------------------------
// The kind is the first field after the head: the Field reads it there
// (FFcrosstabCellWord).
struct FORMCELL {
  FORMOBJ obj;
  uint16_t kind;       // CELL_*
  int32_t row;         // row of a grid copy (0 for the design cell and the first row)
  uint16_t column;     // column of a grid copy: column cells count from 1, summary cells from 0
  uint32_t legacyA;    // values of the records of stream version 3, kept as values only:
  uint16_t legacyB;    //   a, b (record 40) and c (records 40 and 41); never an object
  uint32_t legacyC;    //   reference (headerText is never read from a file)
  FORMOBJ *headerText; // of a column cell of a running grid: the object showing the column value
  uint8_t unused[8];   // copied with the cell
  uint32_t colour;     // background of the area (property 37), FM_TRANSPARENT = none
  FORMCELL *next;      // next cell of the same chain of a running grid
};
inline FORMCELL *CTcell(void *o) { return static_cast<FORMCELL *>(o); }

// ---- the Crosstab's record ----------------------------------------------------------------
struct FORMCROSSTAB {
  FORMOBJ obj;
  TABLELINK *link;        // the link tabulated (the answer link while running)
  uint32_t reserved;      // 1 after create, load and copy
  FORMCELL *columnCell;   // kind 2; between load and fix-up a stored object index
  FORMCELL *categoryCell; // kind 1; likewise
  FORMCELL *summaryCell;  // kind 0; likewise
  uint32_t colour;        // background, FM_TRANSPARENT = none; its top byte is property 36
  uint16_t gridStyle;     // CTG_*
  uint32_t gridColour;    // a value whose high 16 bits exceed 255 draws merged
  uint16_t gridExtra;     // fourth word of the grid property
  FIELDREF *fieldRefs;    // copies of the design bindings while the grid runs (SrvAlloc)
  int32_t masterRow;      // row of the master link remembered from notification 9
  uint16_t ctFlags;       // CTF_*
  void *answer;           // the summary answer while running
  uint16_t storedLink;    // between load and fix-up: the stored link number, 0 none
};
inline FORMCROSSTAB *CTcrosstab(void *o) { return static_cast<FORMCROSSTAB *>(o); }

// The grid property (property 12) as a value: style, colour, extra.
struct CTGRIDVALUE {
  uint16_t style;
  uint32_t colour;
  uint16_t extra;
};

// ctFlags.
enum : uint16_t {
  CTF_RUNNING = 0x0001,     // the computed grid or report output is in place
  CTF_LAYOUTEDIT = 0x0002,  // a cell is being dragged
  CTF_INDEPENDENT = 0x0004, // no object outside crosstabs shows data of a related link
  CTF_OUTOFDATE = 0x0008,   // the data changed since the grid was computed (property 151)
};

// Grid styles (gridStyle).
enum : uint16_t {
  CTG_SINGLE = 0, // single lines
  CTG_MARGIN = 1, // lines inside a margin
  CTG_DOUBLE = 2, // double lines
  CTG_3D = 3,     // three-dimensional frame
  CTG_NONE = 4,   // no grid (design shows it inverted)
};

// Design geometry.
enum : int32_t {
  CT_GAP = 75,          // between the areas, and the margin of the margin styles
  CT_HALFGAP = 37,      // the 3-D frame's margin and the double line's distance
  CT_MINREST = 150,     // a cell's last line is drawn when more than this is left
  CT_FIELDINSET = 75,   // a Field's place inside its cell
  CT_COLUMNLEFT = 1740, // default cells (relative to the Crosstab)
  CT_COLUMNTOP = 75,
  CT_CELLWIDTH = 1590,
  CT_CELLHEIGHT = 390,
  CT_CATEGORYLEFT = 75,
  CT_LABELHEIGHT = 200, // font height of the design labels "Spalte %d", "Zeile %d"
};

// Property ids the Crosstab and the Cell answer themselves.
enum : uint16_t {
  CTP_GRID = 12,
  CTP_COLOURTOP = 36,
  CTP_COLOUR = 37,
  CTP_STATE = 50,
  CTP_OPTION57 = 57,
  CTP_OPTION58 = 58,
  CTP_TABLE = 134,   // the bound table's name
  CTP_BINDING = 135, // Cell: the binding of its Field (a FIELDREF)
  CTP_OUTOFDATE = 151,
  CTP_COLUMN = 250, // current column (running form only)
  CTP_ROW = 251,    // current row (running form only)
  CTP_OPTION265 = 265,
  CT_CATEGORY_LAYOUT = 12, // the category of the cell's 37 and 98 routed to its Crosstab
  CT_CATEGORY_REFUSED = 9, // every id of this category is refused by the Cell
};

// String ids.
enum : uint16_t {
  CT_STR_CELL = 179,         // "Zelle"
  CT_STR_CROSSTAB = 180,     // "Kreuztabelle"
  CT_STR_ROW = 408,          // "Zeile %d"
  CT_STR_COLUMN = 409,       // "Spalte %d"
  CT_STR_COLUMNCELL = 463,   // "Spalte"
  CT_STR_CATEGORYCELL = 464, // "Kategorien"
  CT_STR_SUMMARYCELL = 465,  // "Zusammenfassungen"
};

// A list of bindings of a Crosstab's Fields (CTcollectFieldRefs).
enum : uint16_t { CT_MAXFIELDS = 255 }; // categories, column and summaries together
struct CTFIELDLIST {
  uint16_t count;
  FIELDREF *refs[CT_MAXFIELDS];
};

// Flags of CTfieldDropTest.
enum : uint16_t { CT_DROP_ASSUMMARY = 0x0200 }; // the Field comes as a summary
// The document's second state word: type and operator checks of drops skipped.
enum : uint16_t { DF2_DESIGNFREEDOM = 0x0400 };

// The Crosstab's slot 26: the document point of a child's origin (columns scrolled).
typedef void (*ct_mapchildpoint_t)(void *self, void *child, RS2POINT *point);

extern "C" {

// ---- default cells -----------------------------------------------------------------------
// Makes the three cells with one Field each at the default places; 0 or 0x8101.
uint16_t CTcreateDefaultCells(FORMOBJ *crosstab);
// The prototype Cell of the kind in the style sheet's prototype Crosstab
// (classId CID_CELL), or the first Field inside it (any other id); null
// when there is none.
void *CTfindPrototypeCell(FORMMGR *document, uint16_t kind, uint16_t classId);

// ---- painting ----------------------------------------------------------------------------
void CTfillAreaBackground(FORMOBJ *crosstab, FORMCELL *cell, const RS2RECT *object, const RS2RECT *inner);
void CTdraw3DFrame(uintptr_t dc, FORMOBJ *crosstab, const RS2RECT *inner);
void CTdrawGrid(uintptr_t dc, FORMOBJ *crosstab, const RS2RECT *inner);

// ---- binding and drop tests --------------------------------------------------------------
// CTfieldDropTest (crosstab, dragged object, flags, containment flag): fieldservices.h.
// 1 when no Field of the column and category cells (and of the summary
// cell when the left-out object lies in one of those) other than leftOut
// shows field number of link, else 0.
int CTfieldAlreadyUsed(FORMOBJ *crosstab, void *leftOut, TABLELINK *link, uint16_t field);

// ---- the grid's fields --------------------------------------------------------------------------
// Collects the Fields of the three cells: the summaries, the categories (then
// extended by the column binding and the summaries, so that it lists every field
// in the grid's order), the column Field (may be null), and with fieldRefs a
// SrvAlloc'ed array of copies of all bindings in that order (the caller frees it).
// 0x840F without a column cell, without a summary, or without both a category and
// a column Field; 0x8410 for more than CT_MAXFIELDS fields; 0x8101.
uint16_t CTcollectFieldRefs(FORMOBJ *crosstab, CTFIELDLIST *summaries, CTFIELDLIST *categories,
                            FORMOBJ **columnField, FIELDREF **fieldRefs);

// ---- the Cell -------------------------------------------------------------------------------
// The Crosstab a cell lies in, null when its container is none.
FORMCROSSTAB *CTcrosstabOfCell(const void *cell);
// The first Field below the object (depth first) whose binding is a table
// field (any Field with anyBinding), null when none.
FORMOBJ *CTfirstField(void *object, bool anyBinding);

} // extern "C"
