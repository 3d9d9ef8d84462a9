// fmmultirecord.h (form/regions) - the Multirecord: a form or report
// object that shows several records of one table at once. It holds one
// master Record (fmrecord.h), laid out like a small form, and in data mode
// and report output repeats it as a grid of record copies: `across` copies
// side by side, `down` copies one above the other, gapX / gapY twips
// apart, numbered in fill order (row by row: the columns of row 0, then of
// row 1 ...; column by column: the rows of column 0, then of column 1 ...).
//
// The grid. Cell (c, r) holds the record whose rectangle is the master's
// moved c x (master width + gapX) to the right and r x (master height +
// gapY) down; cell (0, 0) is the master itself. The n-th cell in fill
// order holds the copy with copy index n (the Record's row number). The
// copies hang in the master's chain in fill order and follow the master
// among the region's children in the same order.
//
// In design mode only the master exists; the other cells are drawn as
// numbered placeholders. Entering data mode (FO_setRunMode) builds the
// across x down - 1 copies; the link's rows word then counts the cells.
//
// Results are 16-bit codes of fmerrors.h; services that answer an object
// answer null when there is none.
#pragma once

#include "fmapi.h"
#include "fmobject.h"
#include "fmrecord.h"
#include "formobj.h"

#include <cstdint>

// ---- the instance record ---------------------------------------------------------------------
struct FORMMULTIREC {
  FORMOBJ obj;
  FORMRECORD *master;   // the master Record (a child of the region); null until made;
                        // an object index between load and fix-up
  uint16_t layoutFlags; // MRL_*
  int16_t across;       // copies side by side, 1..30
  int16_t down;         // copies one above the other, 1..30
  int16_t gapX, gapY;   // gaps between copies, twips, 0 .. width / across (height / down)
  uint32_t colour;      // fill colour (property 37); its top byte is property 36
  FRAMEVALUE frame;     // frame record (property 5; category-5 properties 37, 38, 40)
  uint8_t fill[5];      // pattern record: colour (4 bytes), pattern code (property 2)
  RS2RECT childRect;    // a child's old rectangle while it is moved (twips, region coordinates)
};
inline FORMMULTIREC *MRregion(void *o) { return static_cast<FORMMULTIREC *>(o); }

enum : uint16_t {
  MRL_ROWORDER = 0x0001,   // fill order: set row by row (across first), clear column by column
  MRL_COLUMNFLOW = 0x0002, // report output runs down a column to the page bottom, then the next
};
enum : int16_t { MR_MAXCOPIES = 30 };   // the largest across and down
enum : int32_t { MR_MINCELL = 180 };    // the smallest master width and height, twips
enum : int16_t { MR_DEFAULTGAP = 144 }; // a tenth of an inch

// Property ids the region answers itself.
enum : uint16_t {
  MRP_PATTERN = 2,
  MRP_FRAME = 5,
  MRP_SIZE = 32,
  MRP_FILLTOP = 36,
  MRP_COLOUR = 37,
  MRP_FRAMESTYLE = 38,
  MRP_FRAMETHICKNESS = 40,
  MRP_OUTPUT53 = 53, // width follows the content
  MRP_OUTPUT54 = 54, // height follows the content
  MRP_OUTPUT56 = 56, // may break across pages
  MRP_COLUMNFLOW = 83,
  MRP_READONLY = 97,
  MRP_TABLE = 134,
  MRP_CHANGED = 151,
  MRP_ACROSS = 210,
  MRP_DOWN = 211,
  MRP_EDITABLE = 214,
  MRP_GAPX = 219,
  MRP_GAPY = 220,
  MRP_ROWORDER = 221,
  MRP_COLUMN = 250, // column of the current copy (1-based)
  MRP_ROW = 251,    // row of the current copy (1-based)
  MRP_MASTERNAME = 261,
};
// Output flags of the head (head.layoutFlags) the region reads and sets.
enum : uint16_t { MRO_GROWSW = 0x0004, MRO_GROWSH = 0x0008, MRO_BREAKS = 0x0010 };

// The scroll-bar record of MRscrollMetrics (pixels unless said otherwise).
struct MRSCROLLBAR {
  uint16_t subCode;    // action sub-code (low 4 bits)
  int16_t trackStart;  // track start
  int16_t trackEnd;    // track end
  int16_t arrow;       // size of one arrow
  int16_t thumbSize;   // written
  int16_t thumbPos;    // written
  int32_t lineExtent;  // read (twips)
  int32_t totalExtent; // written (twips)
};

extern "C" {

// ---- layout of the copies -------------------------------------------------------------------
// MRlayoutCopies makes sure the master exists; mode non-zero also rebuilds every copy.
// MRlayoutCopies (region, mode) and MRsyncCurrentRecord (region): fmneighbours.h.
uint16_t MRcreateMaster(FORMOBJ *region);
// The copy of cell (column, row); counter is the window counter (the rows word), previous the
// member before it (updated to the copy), base the master's document rectangle.
uint16_t MRcreateCopy(FORMOBJ *region, int16_t column, int16_t row, uint16_t *counter, FORMRECORD **previous,
                      const RS2RECT *base, uint16_t mode);
void MRdeleteCopies(FORMOBJ *region);
void MRrepositionCopies(FORMOBJ *region);
// The first Record of the document's Multirecord prototype in its style sheet, or null.
FORMOBJ *MRprototypeRecord(FORMMGR *document);
// Unites rect (region coordinates) with the copy block and every child's rectangle.
void MRcontentExtent(FORMOBJ *region, RS2RECT *rect);
void MRfitToContent(FORMOBJ *region, const RS2RECT *old, void *child);
// The rectangle (region coordinates) of cell (column, row) of the grid around the master.
void MRcellRect(FORMOBJ *region, int16_t column, int16_t row, RS2RECT *out);
void MRdrawPlaceholder(FORMOBJ *region, int16_t column, int16_t row, const RS2RECT *base, int16_t n);
void MRdrawPlaceholders(FORMOBJ *region);

// ---- navigation ------------------------------------------------------------------------------
// The neighbouring copy of a record copy in the grid, or null (also for a null or non-Record).
FORMOBJ *MRcellLeft(FORMOBJ *region, FORMOBJ *copy);
FORMOBJ *MRcellRight(FORMOBJ *region, FORMOBJ *copy);
FORMOBJ *MRcellAbove(FORMOBJ *region, FORMOBJ *copy);
FORMOBJ *MRcellBelow(FORMOBJ *region, FORMOBJ *copy);
// The member of the master's chain with the copy index, or null.
FORMOBJ *MRcopyAt(FORMOBJ *region, int16_t index);
// The column and row (1-based) of copy index i in the grid.
void MRcellOfIndex(FORMOBJ *region, int16_t index, int16_t *column, int16_t *row);
uint16_t MRgotoRow(FORMOBJ *region, uint16_t row);
uint16_t MRgotoColumn(FORMOBJ *region, uint16_t column);
void MRscrollMetrics(FORMOBJ *region, MRSCROLLBAR *bar);
// The proportion (0..1024) of a thumb position over a free track; 0 for a track of 0 or less.
uint16_t MRthumbProportion(int32_t position, int32_t freeTrack);

// Event handlers of the class's event table (FMevent_Multirecord dispatches to them).
uint32_t MRonAction(FORMOBJ *region, EVENTPACKET *packet);
uint32_t MRonCanArrive(FORMOBJ *region, EVENTPACKET *packet);
uint32_t MRonArrive(FORMOBJ *region, EVENTPACKET *packet);
uint32_t MRonClick(FORMOBJ *region, EVENTPACKET *packet);

// The language bridge: a new region in the container (style 0x20 two across, 0x10 two down).
FMAPI FORMOBJ *JOVCREATEMULTIRECREGION(FORMOBJ *container, TABLELINK *link, uint16_t style);

} // extern "C"
