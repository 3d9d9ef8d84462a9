// fmrecord.h (form/regions) - the Record and the Header of the record
// regions: their instance records and flag bits, the property ids they
// answer, and the services of the Record's chain of copies, its rows and
// record-state properties, its record moves and actions, and its focus
// handlers. The TableFrame (fmtableframe.h) and the Multirecord build on
// them; the document framework reaches the ones it needs through
// fmneighbours.h, where they stay declared.
//
// A Record stands for one row of a repeating record container. In design
// mode only the master exists. In data mode and in report output the
// container clones the master once per further row of its window: the
// copies carry RECF_COPY, their row number and the master as chain head,
// and hang in the master's chain through the next-copy pointers
// (master row 0 -> copy row 1 -> ...). Every member is bound to the same
// table link; the link's rowCount is the number of members and its
// currentRow / regionRow name the member that shows the current record.
//
// This header shares its file name with the record layer's public header
// (form/include/fmrecord.h) and includes it: inside form/regions a plain
// #include "fmrecord.h" finds this one and gets both. Other rooms and the
// tests name it by its folder ("../regions/fmrecord.h").
//
// Results are 16-bit codes of fmerrors.h; a service that answers an object
// answers null when there is none.
#pragma once

#include "../include/fmrecord.h"
#include "fmlayout.h"
#include "fmneighbours.h"
#include "fmobject.h"
#include "formobj.h"

#include <cstdint>

// ---- the Record ------------------------------------------------------------------------------
struct FORMRECORD {
  FORMOBJ obj;
  uint16_t recFlags;     // RECF_*; stored whole
  uint32_t fill;         // fill colour, FM_TRANSPARENT = none; property 36 is its top byte
  FRAMEVALUE frame;      // frame: style, colour, thickness in twips
  uint8_t pattern[5];    // pattern colour (4 bytes) and pattern code
  TABLELINK *link;       // the link it shows (the top of its virtual tuple), null unbound
  int16_t row;           // window row it shows: 0 the master, 1..n-1 the copies
  FORMRECORD *chainHead; // the master of the chain (the master itself)
  FORMRECORD *nextCopy;  // the copy of the next row, null at the end; never stored
  // Between load and fix-up: the stored link number and chain-head index
  // (0 = none); the fix-up checks and resolves them and clears both.
  uint16_t storedLink, storedHead;
};
enum : uint16_t {
  RECF_COPY = 0x0001,      // a record copy, not the master
  RECF_INTABLE = 0x0002,   // the row of a TableFrame (clear: a Multirecord's record area or free)
  RECF_DROPEMPTY = 0x0008, // report output drops an output copy in which no field placed output
  RECF_HASOUTPUT = 0x0010, // an output Record one of whose fields placed output
  RECF_PAINTBODY = 0x0020, // set while a paint of the Record draws its children
  RECF_OWNFIELDS = 0x0040, // every bound Field inside is bound to the Record's own link
  RECF_SAMETABLE = 0x0080, // after a paste the link resolved to one of the same table text
  RECF_CLIPBOARDCLEAR = RECF_COPY | RECF_INTABLE, // cleared in clones for the clipboard
};
// A member whose row shows no record carries SEL_NOVALIDRECORD in its
// selFlags (fmflags.h): its children are not drawn.
// Marks the Record sets on the objects inside it on entering data mode: the
// objects' stateFlags get SF_INRECORD; a Field bound to the Record's own
// link gets FVL_RECORDLINK in its valueFlags (formfield.h).
enum : uint16_t { SF_INRECORD = 0x0008, FVL_RECORDLINK = 0x4000 };
// Binding levels a Record answers to requests 5 and 13.
enum : uint32_t { FR_LEVEL_COPY = 128, FR_LEVEL_MASTER = 256 };

inline FORMRECORD *FRrecord(void *o) { return static_cast<FORMRECORD *>(o); }
inline bool FRisRecord(const void *o) { return o && FOisKind(o, CID_RECORD); }

// ---- the Header ------------------------------------------------------------------------------
struct FORMHEADER {
  FORMOBJ obj;
  FORMOBJ *frame;    // the TableFrame whose header this is, null without one; stored as an index
  uint32_t fill;     // fill colour, FM_TRANSPARENT = none; property 36 is its top byte
  uint16_t hdrFlags; // HDF_*
};
enum : uint16_t {
  HDF_DETACHED = 0x0001,     // a sibling of the frame on the form, not its child
  HDF_REPEAT = 0x0002,       // repeated on continuation pages (the frame's property 67); set at creation
  HDF_INSTEP = 0x0004,       // header and frame are being brought into step (guard)
  HDF_FRAMECHANGED = 0x0008, // the frame changed; the header follows at the next layout step
};
enum : int32_t {
  HD_GAP = 75,        // twips under the labels of an attached header
  HD_COLUMNGAP = 105, // twips a made-visible column is widened by on each side
  HD_MINHEIGHT = 150, // a header without children keeps at least this height
};
inline FORMHEADER *HDheader(void *o) { return static_cast<FORMHEADER *>(o); }

// ---- property ids of the Record (and the record-state ids the TableFrame forwards) ------------
enum : uint16_t {
  RP_PATTERN = 2,
  RP_FRAME = 5,
  RP_FILLTOP = 36,
  RP_FILL = 37,
  RP_STATE = 50,
  RP_OUTPUT53 = 53,
  RP_OUTPUT54 = 54,
  RP_OUTPUT56 = 56,
  RP_RECFLAGS = 68,
  RP_INDEXMOVED = 82, // logical: the posted record moved in the index order
  RP_READONLY = 97,   // logical: the link is read-only (settable)
  RP_TABLE = 134,     // text: the table binding (settable: rebinds and lays out)
  RP_FLAG400 = 145,   // logical: second flag word 0x0400
  RP_NRECORDS = 146,  // 32-bit: records of the link
  RP_SEQNO = 147,     // 32-bit: sequence number
  RP_ROW = 150,       // 16-bit: row number + 1, 0 without record
  RP_CHANGED = 151,   // logical: the record was changed (settable)
  RP_LOCKED = 163,    // logical: the record is locked
  RP_RECNO = 175,     // 32-bit: record number
  RP_ATEND = 179,     // logical: past the end, or the row shows no record
  RP_INSERTING = 180, // logical: a record is being inserted
  RP_OUTPUT181 = 181,
  RP_DELETED = 186,  // logical: the record is deleted
  RP_FLAG200 = 208,  // logical: second flag word 0x0200
  RP_EDITABLE = 214, // logical: the link may be edited (settable)
};
// Compound keys (category in the high word) the Record refuses or checks.
enum : uint16_t { RP_CAT_FRAME = 5, RP_CAT_8 = 8, RP_CAT_9 = 9 };
// The second flag word bits (tablelink.h) the records read: TL2_MOVEDAFTER /
// TL2_MOVEDBEFORE (the posted record moved in the index order, property 82),
// TL2_READONLY (no new record may be entered after the last one),
// TL2_NOTICERUNNING (property 208), TL2_MAYEDIT (property 145).

// Notification of a record container's window that scrolled by value (16-bit) rows;
// FRsetRowNumber announces a row with NP_RECORDREPLACED (fmobject.h).
enum : uint8_t { NP_ROWSSCROLLED = 36 };

extern "C" {

// ---- finding (fmneighbours.h declares FRfindRecord, FRfindRecordContainer, FRobjectInRow,
//      FRrecordOfCurrentRow, FRactiveRecordCopy, FRrecordOrigin, FRHASRECORDCONTAINER) --------------------------------------
// The member of record's chain whose row number is row.
FORMOBJ *FRcopyWithRow(FORMOBJ *record, int16_t row);
// The member with the link's record row in the chain of its record container's master Record.
FORMOBJ *FRcurrentCopyOfLink(TABLELINK *link);
// From record along the chain: the last member before the first that shows no record or
// whose row cannot hold one; record itself when it has no next member.
FORMOBJ *FRlastFilledCopy(FORMOBJ *record);
// 0 when a later member of the chain is in use by running code or holds the focus, else 1.
int FRcopiesIdle(FORMOBJ *record);
// FR_LEVEL_COPY or FR_LEVEL_MASTER.
uint32_t FRbindingLevel(FORMOBJ *record);

// ---- building the chain ----------------------------------------------------------------------
// Hangs copy (a clone of master) at the end of master's chain as the given
// row: RECF_COPY, chain head, FRsetRowNumber; the link's rowCount becomes row + 1.
void FRappendCopy(FORMOBJ *master, FORMOBJ *copy, int16_t row);
// Stores the row number and tells the record (notification 9).
void FRsetRowNumber(FORMOBJ *record, int16_t row);
// Bit 0x0080 of the generator flags from the labelled display type of the Record prototype's Field.
void FRlabelLayoutFlag(FORMOBJ *record, uint16_t *generatorFlags);

// ---- virtual-tuple fields -------------------------------------------------------------------
int32_t FRcountTupleFields(TABLELINK *link);
void FRfillTupleFields(TABLELINK *link, FIELDREF *refs);
// Appends the entries of link's tree to list: 0, or SRVERR_NOMEM keeping what was collected.
uint16_t FRcollectVtList(TABLELINK *link, VTLIST *list);

// ---- rows and record-state properties -------------------------------------------------------------
// Makes the link stand on the record the copy shows (leave: a locked record is left first).
uint16_t FRselectRow(FORMOBJ *copy, uint16_t leave);
// 1 when row of the link's window can hold a record (insert: the row after the last too).
int FRrowReachable(TABLELINK *link, int32_t row, uint16_t insert);
// The record-state property id of the record's own row into out (16-bit for 150 and the
// logicals, 32-bit for 146, 147, 175, a text of TL_NAMEMAX + 1 bytes for 134).
uint16_t FRgetRecordProp(FORMOBJ *record, uint16_t id, void *out);

// ---- sliding the copies' contents ------------------------------------------------------------------
void FRswapCopyContents(FORMOBJ *a, FORMOBJ *b);
void FRswapCopyChains(FORMOBJ *a, FORMOBJ *b, int16_t counter);
// Slides the contents of the chain by n rows (|n| below the row count).
void FRscrollCopies(FORMOBJ *record, int16_t n);
// One-row scroll at the window's edge of a TableFrame: 1 when it moved and scrolled.
int FRscrollTableByOne(FORMOBJ *container, FORMOBJ *record, TABLELINK *link, int16_t n);

// ---- record moves and actions (fmneighbours.h declares FRpostRecord, FRdeleteRecord,
//      FRinsertRecord, FRresynchRecord) ------------------------------------------------------------
// Event 19 of a record container: 1 handled, 0 not (the container passes it on).
int FRrecordAction(FORMOBJ *record, EVENTPACKET *packet);
enum : uint16_t { FRM_FIRST = 0x0008, FRM_LAST = 0x0010 }; // flags of FRmoveRecord (distance 0)
uint16_t FRmoveRecord(FORMOBJ *record, TABLELINK *link, int16_t distance, uint16_t flags, uint16_t refocus);
int FRfieldMoveAction(FORMOBJ *record, uint16_t action, uint16_t forward, uint16_t *result);
uint16_t FRstepToNeighbourRow(FORMOBJ *copy, uint16_t forward);

// ---- the Record's focus and action handlers (its event table) ----------------------------------------
uint32_t FRcanArrive(void *record, EVENTPACKET *packet);   // event 2
uint32_t FRarrive(void *record, EVENTPACKET *packet);      // event 3
uint32_t FRcanDepart(void *record, EVENTPACKET *packet);   // event 5
uint32_t FRdepart(void *record, EVENTPACKET *packet);      // event 7
uint32_t FRactionEvent(void *record, EVENTPACKET *packet); // event 19

} // extern "C"
