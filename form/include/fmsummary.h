// fmsummary.h - the summary registry of a document's data model: one
// SUMMARYENTRY per distinct (operator, table link, field) with the objects
// that show it and the aggregate it keeps; registering and leaving,
// incremental updates when a field of the current record is put, marks and
// rescans when an update cannot be incremental (inserts, posts of new
// records, deletes, cancels, changes in other tables of the tuple), the
// reading of a summary's value, and the summary result type of a reference.
//
// Where entries live: in the summary list (TABLELINK::summaries) of the top
// of the link's virtual tuple (following masters while the link is a
// one-to-one detail). The FIELDREF of a registered summary points back to
// its entry (FIELDREF::summary).
//
// The aggregate (SUMAGGREGATE) covers the records of the link's table (for
// a detail: those tied to the master's current record) as the form shows
// them: the link's current record counts with its pending values. A rescan
// reads the table through a read-only clone of the link's cursor, so the
// link itself never moves and a pending edit is neither posted nor lost.
//
// Operators (fieldref.h SUMOP_*): sum, count, min, max, average, standard
// deviation, variance, first, last; blank values are left out of every
// operator (a count counts the non-blank values). SUMOP_PREVIOUS
// ("Vorheriger") is the value of the field in the record before the link's
// current one among the records summarised (blank on the first record or
// when that record's value is blank; after the last record or while a new
// record is inserted, the last stored record's value). It depends on where
// the link stands: reading it after the link moved rescans it.
//
// What the record actions call (fmrecactions.h's post, insert, delete and
// cancel): FMsumRecordPosted, FMsumRecordDeleted, FMsumRecordCancelled. A
// put reaches the registry through the document's notification 21/42
// (FMNOTIFY -> FMsumNotifyTree) with the record image from before the put.
//
// Results are 16-bit codes: 0, FMERR_NOMEM (0x8101), FMERR_NOTHING (0x8102)
// or an engine code of a rescan's reads.
#pragma once

#include "fieldref.h"
#include "formobj.h"
#include "tablelink.h"

#include <rs2value.h>

#include <cstdint>

// ---- the aggregate ----------------------------------------------------------------------------
// The running state of one operator over one field of a link. Numbers are
// kept as doubles (sum, sum of squares, count of non-blank values); min,
// max, first and last keep a copy of the value in the field's value type.
struct SUMAGGREGATE {
  uint8_t op;           // SUMOP_* (1-10)
  uint8_t valueType;    // RS2VT_* of the result (FMsumFieldType's value type)
  TABLELINK *link;      // the link whose records are summarised
  uint16_t field;       // field number in link, 0 for a calculated operand (values handed in)
  double count;         // non-blank values taken
  double sum, sumSq;    // their sum and sum of squares (numeric values)
  VALUEREC low, high;   // min and max so far (blank until the first value)
  VALUEREC first, last; // first and last value taken (SUMOP_PREVIOUS: the last, blanks included)
  uint8_t frozen;       // SUMOP_PREVIOUS: the current record was reached, later values are not taken
  uint32_t anchorRec;   // SUMOP_PREVIOUS: the link's position at the last scan (SUMANCHOR_* or record number)
};

// Positions of a link that SUMOP_PREVIOUS is anchored at besides a record number.
enum : uint32_t {
  SUMANCHOR_NONE = 0,           // not scanned yet
  SUMANCHOR_START = 0xFFFFFFF0, // before the first record (or no record at all)
  SUMANCHOR_END = 0xFFFFFFF1,   // after the last record
  SUMANCHOR_NEW = 0xFFFFFFF2,   // on a record being inserted
};

// ---- the registry entry -----------------------------------------------------------------------
enum : uint16_t {
  SUMF_DIRTY = 0x0001,   // the entry must be rescanned
  SUMF_OPERAND = 0x0002, // operand of a calculated field: its aggregate is made during the first scan
};

struct SUMMARYENTRY {
  SUMMARYENTRY *next;      // next entry of the same link's list
  FORMOBJ **users;         // the objects that show the summary (SrvAlloc, grown with SrvRealloc)
  FIELDREF **userRefs;     // each user's reference, which points back here (same count)
  uint16_t userCount;      // number of users
  FIELDREF *reference;     // the entry's own copy of the reference that defines it
  FORMOBJ *owner;          // the object that registered the entry first
  SUMAGGREGATE *aggregate; // null while none exists
  uint16_t flags;          // SUMF_*
  uint16_t operandIndex;   // which operand of the calculated field the entry serves
};

// Records of a rescan from which the hourglass shows.
enum : uint32_t { SUM_HOURGLASS_RECORDS = 50 };

extern "C" {
// ---- registering ------------------------------------------------------------------------------
// FMsumRegisterField (user, reference, owner) and FMsumUnregisterField (user,
// model) are declared in fieldservices.h. RegisterField shares an existing
// entry with an aggregate of the same operator, link and field; it sets the
// reference's value type to the summary's result type. 0, FMERR_NOMEM
// (nothing kept), or 0 and nothing registered for a reference without link.
// A calculated field's summary operand: a new entry without aggregate,
// made at the first scan from the values the field hands in (FFcalcValueForSummary).
uint16_t FMsumRegisterOperand(FORMOBJ *user, FIELDREF *reference, FORMOBJ *owner, uint16_t operandIndex);
// Frees every entry of the link's list, and of every link of the tree.
void FMsumFreeList(TABLELINK *link);
void FMsumFreeTree(TABLELINK *link);

// ---- updates ------------------------------------------------------------------------------------
// After a put of field (0: any) of link, with the record image from before
// the put (null: none): entries on link itself are updated from the image
// (or marked when link is inserting a record, or the update cannot be
// incremental); entries on links related to link are marked. skipDirect
// leaves the entries on link itself alone.
void FMsumNotifyTree(TABLELINK *tree, TABLELINK *link, uint16_t field, const void *oldImage,
                     uint16_t skipDirect);
// One entry: with an image, an incremental update (the image's value leaves,
// the current record's enters); without one, or when that cannot be done
// (a min or max that leaves), the entry is marked and a repaint requested.
void FMsumRecordChanged(SUMMARYENTRY *entry, const void *oldImage);
// What the record actions tell the registry. A post (inserted: the record
// was new) and a cancel mark the link's entries (and those of related
// links); a delete takes the record image (the record's buffer before the
// delete) out of the link's aggregates where it can, else marks them.
void FMsumRecordPosted(TABLELINK *link, uint16_t inserted);
void FMsumRecordCancelled(TABLELINK *link);
void FMsumRecordDeleted(TABLELINK *link, const void *image);
// Marks every entry of the link's list and of links related to it.
void FMsumMarkLink(TABLELINK *link);

// ---- rescans ------------------------------------------------------------------------------------------
// The dirty entries of the link's list, in one pass over its records: 0 or
// the first read error (the entries then stay dirty).
uint16_t FMsumRescan(TABLELINK *link);
// Every link of the tree that has dirty entries.
uint16_t FMsumRescanTree(TABLELINK *link);

// ---- reading --------------------------------------------------------------------------------------------
// The summary's value into out (out's flags cleared first): blank without
// an entry or aggregate; a dirty entry's link is rescanned first. The
// argument is kept for callers that pass one (0). 0 or the rescan's code.
uint16_t FMsumGetValue(const FIELDREF *reference, uint32_t argument, VALUEREC *out);
// The summary result type (engine type) and length of a table-field
// reference with an operator: min, max, first, last and previous keep the
// field's type and length; the others give 7 (number) and 8. Other kinds,
// no link, no valid operator: 0 and 255.
uint16_t FMsumFieldType(const FIELDREF *reference);
uint16_t FMsumFieldLength(const FIELDREF *reference);
// While a rescan reads the records of link: the record buffer of the
// record being read (operands of calculations read it instead of moving
// the link); null outside a rescan of link.
const void *FMsumScanRecord(TABLELINK *link);
// The entry's value changed: calculated fields among its users must
// evaluate again (their calculation is marked out of date).
void FMsumUsersChanged(SUMMARYENTRY *entry);
// The entries of the link's list (for tests and inspection).
uint32_t FMsumEntryCount(TABLELINK *link);
}

// ---- the aggregate's operations (summaries_aggregate.cpp) -------------------------------------------
// A new, empty aggregate over field of link (0: values handed in) with the
// result value type: null without memory.
SUMAGGREGATE *FMaggNew(uint8_t op, TABLELINK *link, uint16_t field, uint8_t valueType);
void FMaggFree(SUMAGGREGATE *agg);
void FMaggReset(SUMAGGREGATE *agg);
// Takes one value in (blank values are left out; SUMOP_PREVIOUS takes
// them, and nothing once frozen).
void FMaggAdd(SUMAGGREGATE *agg, const VALUEREC *value);
// The position of link as SUMOP_PREVIOUS anchors it (SUMANCHOR_* or the record number).
uint32_t FMsumAnchorOf(TABLELINK *link);
// Takes one value out: 1 done, 0 when the aggregate cannot lose it without
// a rescan (a min or max equal to it, first or last).
int FMaggRemove(SUMAGGREGATE *agg, const VALUEREC *value);
// The result into out (a copy); blank when nothing was taken (a count reads 0).
void FMaggRead(const SUMAGGREGATE *agg, VALUEREC *out);
