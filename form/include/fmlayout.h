// fmlayout.h - the default layout of a new form or report: one object per
// field of the chosen tables, placed by the system itself. The master's
// fields go straight into the container, into a multi-record region or
// into a table frame; with DL_DETAILS the one-to-many detail tables become
// regions of their own (table frames or multi-record regions) beside or
// below their master.
//
// The field list handed in is a VTLIST: a count and an array of VTFIELD
// entries, each one table link with its FIELDREF records. The layout never
// writes into the caller's list: it works on its own copy (a field already
// shown in the container is skipped by clearing the field number in that
// copy).
//
// Geometry: 32-bit twips (1440 per inch), integer arithmetic only; a point
// is (x, y), a gap a point of horizontal and vertical spacing, a rectangle
// (left, top, right, bottom) in the container's own coordinates.
//
// Errors: 0x8101 (FMERR_NOMEM) no memory for a prototype, object or
// region; 0x8102 (FMERR_NOTHING) no link; fields and regions that find no
// room are reported to the document (FMERR_NOFIELDROOM / string 1018 for a field,
// FMERR_NODETAILROOM / string 1017 for details) and left out, and the layout goes on.
// A container whose usable area is empty, or a record height of 0, never
// divides by zero: the layout places what fits and reports the rest.
#pragma once

#include "fmapi.h"
#include "fmerrors.h"
#include "fieldref.h"
#include "formobj.h"
#include "rs2.h"

#include <cstdint>

// ---- field lists -------------------------------------------------------------------
// The field list of one table link in a virtual tuple.
struct VTFIELD {
  TABLELINK *link; // the table link the entry stands for
  uint16_t count;  // FIELDREF records in refs
  FIELDREF *refs;  // separately allocated (SrvAlloc), count records
};
// A list of VTFIELD entries. The entry of a link is the first one whose
// link is that link; a link without an entry contributes no fields.
struct VTLIST {
  uint16_t count;
  VTFIELD *entries;
};

// ---- options word (DLFLAGS) ---------------------------------------------------------
enum : uint16_t {
  DL_SKIP = 0x0001,         // no layout at all
  DL_SINGLE = 0x0002,       // the master's fields go straight into the container
  DL_DETAILTABLES = 0x0004, // detail tables become table frames where possible
  DL_MASTERFIRST = 0x0008,  // master fields before the details; allows the two-column balance
  DL_COPIESDOWN = 0x0010,   // multi-record regions: 2 copies down, up to 2 more
  DL_COPIESACROSS = 0x0020, // multi-record regions: 2 copies across, one more possible
  DL_COLUMNS = 0x0040,      // fields flow top to bottom in columns; details stacked
  DL_LABELED = 0x0080,      // each field is a labeled field (label plus edit region)
  DL_FRESH = 0x0100,        // the container counts as empty
  DL_DETAILS = 0x0200,      // one-to-many details are laid out too
  DL_FLATDETAILS = 0x2000,  // with DL_DETAILS: every detail directly in the container
  DL_MASTERTABLE = 0x8000,  // the master table becomes a table frame
  DL_QUICKREPORT = 0x53EA,  // the options of a quick report for one table
};

// ---- document state the layout uses --------------------------------------------------
enum : uint16_t {
  DL_DOF_LINKRUNNING = 0x0010, // FORMMGR objectFlags: one table link is being laid out
  DL_DOF_STRETCH = 0x0004,     // FORMMGR objectFlags: table frames stretch to the width
  DL_WSF_RUNNING = 0x0080,     // FORMMGR windowState: style-sheet document bit, set while running
  DL_DF2_RUNNING = 0x0020,     // FORMMGR docFlags2: set while running
  DL_OBJ_PAGELIKE = 0x0040,    // container head.objFlags: page-like container
  DL_SEL_PLACING = 0x0080,     // FORMOBJ selFlags: the object is being placed
};
// Layout flags of regions (FORMOBJ output flags, report placement).
enum : uint16_t {
  DL_LAY_STRETCHW = 0x0004, // stretch to the available width
  DL_LAY_FILLH = 0x0008,    // fill the available height
};
// Messages and codes of what finds no room.
enum : uint16_t {
  DL_STR_NODETAILROOM = 1017, // "Zu wenig Platz für Detaildatensätze von %s."
  DL_STR_NOFIELDROOM = 1018,  // "Feld %s kann nicht ins Layout eingepaßt werden."
};
// Geometry constants (twips).
enum : int32_t {
  DL_MARGIN_MAX = 144,      // origin and gap never exceed a tenth of an inch
  DL_FRAME_INSET_MAX = 100, // a table frame starts at most 100 twips inside the area
  DL_MIN_ROOM = 720,        // below it a field does not fit beside others
  DL_ROWS_SPAN = 4320,      // three inches of table-frame rows
  DL_ROW_EXTRA = 75,        // added to a table-frame row
  DL_SLACK_MAX = 100,       // empty space a record keeps right of and below its fields
  DL_COPY_GAP_MAX = 200,    // gaps between record copies
  DL_ALIGN_MAX = 256,       // fields of one column aligned at most
};
// NOTIFYPACKET types sent by the layout.
enum : uint8_t { DL_NP_RECHECK = 11, DL_NP_REGION = 17 };

extern "C" {
// ---- entry and one link (layout_default.cpp) ----------------------------------------
// Lays out the fields of the list into the container (a form's first Page,
// a report's record band) with the data model's root; errors go to the
// document. Nothing happens with DL_SKIP or an empty list; the caller's
// list is not changed.
void FMdefaultLayout(const VTLIST *fields, uint16_t options, FORMOBJ *container, TABLELINK *root);
// Lays out one link's fields (and with DL_DETAILS its details) into the
// container; entries is the layout's own (writable) copy. 0 or the first error.
uint16_t FMlayoutLink(TABLELINK *link, FORMOBJ *container, uint16_t options, uint16_t entryCount,
                      VTFIELD *entries);
// The usable rectangle of a container in its own coordinates.
void FMlayoutArea(FORMOBJ *container, RS2RECT *out);
// The default gap and origin of a container.
void FMlayoutMargins(RS2POINT *gap, FORMOBJ *container, RS2POINT *origin);
// Where new objects go in a container that already holds objects.
void FMnextFreeOrigin(TABLELINK *link, RS2POINT origin, RS2POINT gap, FORMOBJ *container, RS2POINT *out);
// 0 no link, 1 single table, 2 master with one level of details, 3 deeper.
uint16_t FMlinkDepth(TABLELINK *link);

// ---- field placement (layout_fields.cpp) ---------------------------------------------
// Places every field of the entry; origin in and out. 0 or an error.
uint16_t FMlayoutFields(VTFIELD *entry, FORMOBJ *container, RS2POINT *origin, RS2POINT gap, uint16_t options);
// Places one field; answers the next line (y) or column (x), -1 when no
// object could be made; *container becomes the new page when one is added.
int32_t FMplaceField(int twoCol, int32_t *colLimit, int32_t remaining, int columns, int32_t *lineStart,
                     int32_t next, FORMOBJ *editProto, FORMOBJ *fieldProto, RS2POINT *gap, RS2POINT *origin,
                     FORMOBJ **container, const FIELDREF *ref);
// Aligns the edit regions of the labeled fields of a column; answers the
// x where the next column may start.
int32_t FMalignColumn(FORMOBJ *container, int32_t columnX, int32_t columnTop, int32_t gapX,
                      int32_t rightEdge);
// Fits size (width, height) into maximum: answers the line count (1 when
// it fits, at most 6); a maximum of 0 or less counts as 1.
uint16_t FMfitTextSize(int32_t maximum, int32_t size[2]);
// The width of the label a field of the prototype gets for the reference.
int32_t FMlabelWidth(FORMOBJ *fieldProto, const FIELDREF *ref, FORMMGR *document);
// The first Field of the object's prototype, or null.
FORMOBJ *FMprototypeField(FORMOBJ *object);

// ---- detail regions (layout_details.cpp) ----------------------------------------------
// Makes the detail regions of master into the container; origin in and
// out; *container becomes the new page when the details go on on one.
uint16_t FMlayoutDetails(TABLELINK *master, FORMOBJ **container, RS2POINT *origin, RS2POINT gap,
                         uint16_t options, uint16_t entryCount, VTFIELD *entries);
// A new Multirecord in the container with its master Record, or null.
FORMOBJ *FMlayoutMultirecord(FORMOBJ *container, uint16_t options, RS2POINT origin, int32_t height,
                             int32_t width, RS2POINT gap);
// Fits a Multirecord to its record's content and adds copies by the options.
void FMsizeMultirecord(FORMOBJ *multirecord, uint16_t options, int32_t availableHeight);
// Where the region after region goes; answers the new row bottom.
int32_t FMnextDetailOrigin(FORMOBJ *region, RS2POINT *origin, RS2POINT gap, int32_t *availW, int32_t *availH,
                           int32_t rowY, int pageLike, const RS2RECT *area, uint16_t options, int32_t n);
// The flat layout: every detail of the tree directly in the container.
void FMlayoutFlat(TABLELINK *root, FORMOBJ *container, uint16_t options, uint16_t entryCount,
                  VTFIELD *entries);
}

// The rows a table frame of that row height shows: three inches of rows,
// at least 2 and at most most; a row height of 0 or less gives 2.
int32_t FMtableFrameRows(int32_t rowHeight, int32_t most);

// A new entry of every field of the link (SrvAlloc, its refs too), or null;
// exported for the host (also declared with the region services).
FMAPI VTFIELD *JOVNEWVTF(TABLELINK *link);

// ---- copies of field lists ------------------------------------------------------------
// A deep copy of a list (entries and FIELDREF arrays, SrvAlloc), or null
// without memory; freed with FMfreeFieldList. An empty list copies to an
// empty list.
VTLIST *FMcopyFieldList(const VTLIST *list);
void FMfreeFieldList(VTLIST *list);
// A new entry of every field of link (kind 1, value type of the field),
// into out; 0 or FMERR_NOMEM. out->refs is freed with SrvFree.
uint16_t FMfieldEntryOfLink(TABLELINK *link, VTFIELD *out);
