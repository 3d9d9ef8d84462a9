// fmrecactions.h - record editing in data mode: the actions that lock,
// post, cancel, insert, delete and undelete the records a form shows and
// switch deleted records on and off (ACT_LOCK_RECORD ... ACT_TOGGLE_DELETE,
// fmactions.h), the queries fields, mode panes and the host ask (may this
// object's data be edited now, is the current record locked or deleted),
// the document's operand values (FormData's slot 42) and the property
// inspection of an object while the form runs.
//
// The actions turn into calls of the record layer (fmrecord.h): before a
// record is posted or left the value of the field being edited is
// committed, a post re-reads the link at its row through the document's
// move-record slot, an insert or delete tells the document (FDMNP_INSERTED,
// FDMNP_DELETED) and refreshes it. Status texts (IDS_*, fmdatamode.h) are
// set only on success; a refusal travels back as the action's result, which
// the document's action handler reports once.
//
// Results are 16-bit codes: 0, an engine code or an FMERR code (fmerrors.h).
#pragma once

#include "fmerrors.h"
#include "fmevents.h"
#include "formobj.h"
#include "tablelink.h"

#include <rs2.h>
#include <rs2value.h>

#include <cstdint>

// ---- result codes ---------------------------------------------------------------------
// fmerrors.h: FMERR_PRESSF9, FMERR_BADTABLE, FMERR_NOTLOCKED, FMERR_NOINSERTHERE,
// FMERR_CANNOTUNDELETE, FMERR_INSERTRUNNING.
// Status text of an inspection of an object without properties.
enum : uint16_t { IDS_NOPROPERTIES = 303 }; // "Dieses Objekt hat keine Eigenschaften."

// Notifications (FMNOTIFY) to the document after an insert or a delete:
// answer = the link, value = its current row (0 when -1), object = the
// Record object of the action's target (FDMrecordOf).
enum : uint8_t { FDMNP_INSERTED = 27, FDMNP_DELETED = 28 };

// Flags of FDMpostRecord (the FE_ flags of FMendRecordEdit, fmrecord.h).
enum : uint16_t {
  FDMPOST_FIELD = 0x14,    // a post for a field: the record with its one-to-one details
  FDMPOST_DOCUMENT = 0x1C, // a post for the document: also the details and the next sibling
  FDMPOST_KEEPLOCK = 0x01, // the record stays locked
};
// Flags of the cancels (FMcancelRecordEdit).
enum : uint16_t {
  FDMCANCEL_FIELD = 0x04,
  FDMCANCEL_DOCUMENT = 0x0C,
  FDMCANCEL_FORDELETE = 0x44, // release the lock before a delete: not the next sibling
};

#include "fmapi.h"

// ---- exported queries -------------------------------------------------------------------
// 0 when the object's data may be edited now (locking the record or
// inserting one on the empty row after the last record first), else the
// error: FMERR_PRESSF9 outside edit mode, the field's own refusal (check
// set: FFCANEDIT), the table's (FMCANMODIFYTABLE) or the lock's / insert's.
FMAPI uint16_t FDMCANEDITDATA(void *object, uint16_t check);
// 1 when the record of the document's active object (the document's when
// none) is deleted / locked; 0 when it shows no link.
FMAPI int FDMRECORDDELETED(FORMMGR *document);
FMAPI int FDMRECORDLOCKED(FORMMGR *document);
// 1 when any link of the document's data model holds a lock.
FMAPI int FDMANYLOCKED(FORMMGR *document);

extern "C" {
// ---- the actions ------------------------------------------------------------------------------
// Carries out a record editing action (lock, post, post keeping the lock,
// cancel, toggle lock, insert, delete, undelete, toggle delete, show and
// hide deleted records) for the document's action handler: target is the
// working target, packet the action packet (its key-map and menu flags
// decide the target of a post or cancel). 1 when the action is one of
// these (its result in *result, status text and mode panes done), else 0.
int FDMrecordEditAction(FORMMGR *document, void *target, EVENTPACKET *packet, uint16_t action,
                        uint16_t *result);

// ---- the steps (document D, target T, link L) ------------------------------------------------------
// Before the form moves or posts: commits the edited value of the active
// field when it belongs to L's record, then posts L's record (ACT_POST_RECORD,
// or ACT_POST_KEEPLOCK with keep) unless keep is set and it is unchanged.
// L null: the first locked link. *posted (may be null) = 1 when a post ran.
uint16_t FDMleaveRecord(FORMMGR *document, void *target, TABLELINK *link, uint16_t keep, uint16_t *posted);
// The same with T = the record object of L.
uint16_t FDMleaveRecordOf(FORMMGR *document, TABLELINK *link, uint16_t keep, uint16_t *posted);
uint16_t FDMpostRecord(FORMMGR *document, TABLELINK *link, uint16_t flags);
uint16_t FDMinsertRecord(FORMMGR *document, void *target, TABLELINK *link);
uint16_t FDMdeleteRecord(FORMMGR *document, void *target, TABLELINK *link);
uint16_t FDMundeleteRecord(FORMMGR *document, void *target, TABLELINK *link);
// Releases L's lock before a delete (a soft-delete table's change is
// posted first keeping the lock, the rest discarded).
uint16_t FDMreleaseRecordForDelete(FORMMGR *document, void *target, TABLELINK *link);
// Shows (on) or hides the deleted records of the whole data model.
uint16_t FDMshowDeleted(FORMMGR *document, uint16_t on);
// (FMshowDeletedRecords(root, on), the walk over the links: fmwindow.h.)

// From L upward through one-to-one masters, the first link whose table may
// be changed, else the top of L's tuple.
TABLELINK *FDMmodifiableLinkOf(TABLELINK *link);
// 1 when the record region bound to the top of L's tuple is a TableFrame or
// a Multirecord (the region posts, inserts and deletes).
int FDMlinkInRegion(TABLELINK *link);
// The link the object shows (notification NP_DATAMODEL) and its row in
// *row (may be null; -1 when none); the data model for a null object or a
// document.
TABLELINK *FDMlinkOfObject(FORMMGR *document, void *object, int32_t *row);

// ---- operand values (slot 42 of the document classes) ---------------------------------------------
// An operand of a calculation or condition, as the object system hands it,
// or the binding of a field that reads its value through the document.
// One record and one signature (FM_OPERANDVALUE) for every document class:
// Form's slot (design mode) writes the operand's display text, FormData's
// (data mode) its current value.
enum : uint8_t {
  OPK_CONSTANT = 0, // value: the stored value
  OPK_FIELD = 1,    // link, field (summary set: the summary of that field)
  OPK_TYPED = 2,    // value: a constant converted to its own type
  OPK_SPECIAL = 3,  // link (where the code needs one), special: OPS_ code
};
// Special values.
enum : uint16_t {
  OPS_TODAY = 0,     // date (also kept as the document's print date)
  OPS_NOW = 1,       // time (also kept as the print time)
  OPS_TABLENAME = 2, // the link's display name in capitals (text)
  OPS_RECNO = 3,     // the link's record number (long; unknown: blank flags OPB_UNKNOWN)
  OPS_RECCOUNT = 4,  // the record count of the top of the link's tuple (long)
  OPS_FIELDCOUNT = 5,
  OPS_PAGE = 6,      // the page number of the asking object (short)
  OPS_PAGECOUNT = 7, // the document's page count (short)
  OPS_DATETIME = 8,  // date and time as text
};
// Blank flags of an operand value (the value's RS2VF_BLANKMASK bits).
enum : uint16_t { OPB_UNKNOWN = 0x0005 };
struct FMOPERAND {
  uint8_t kind;                     // OPK_*
  uint8_t summary;                  // OPK_FIELD: non-zero when the operand is a summary
  TABLELINK *link;                  // OPK_FIELD, OPK_SPECIAL
  uint16_t field;                   // OPK_FIELD: field number
  uint16_t special;                 // OPK_SPECIAL: OPS_*
  VALUEREC value;                   // OPK_CONSTANT, OPK_TYPED: the stored value (its type first)
  const struct FIELDREF *reference; // OPK_FIELD with summary: the summary's reference; a field's
                                    // binding: that binding (its display text in design mode)
};
// Slot 42: the operand's value into *value, which the caller frees
// (Rs2FreeValue: texts are owned copies); *blank gets blank bits (0 first).
// length is the longest text the caller shows (0: RS2_NAME_MAX); only the
// design-mode display text is cut to it.
typedef uint16_t (*FM_OPERANDVALUE)(void *document, void *object, const FMOPERAND *operand, VALUEREC *value,
                                    uint32_t length, uint16_t *blank);
// FormData's: the current value. An operand without a link where it needs
// one, or of an unknown kind or code, writes nothing and answers 0.
uint16_t FormData_operandValue(void *document, void *object, const FMOPERAND *operand, VALUEREC *value,
                               uint32_t length, uint16_t *blank);
// Form's: in design mode the display text of the operand (of its reference
// when it has one) as a text value, FMERR_NOTHING (0x8102) when that text is
// empty; outside design mode *blank := 1 and FMERR_NOTDATAMODE.
uint16_t Form_getOperandValue(void *document, void *object, const FMOPERAND *operand, VALUEREC *value,
                              uint32_t length, uint16_t *blank);

// ---- property inspection in data mode --------------------------------------------------------------
// Runs the object's property menu (slot 23, phases 0, 1, 4, 5) at the form
// point (null: the top-right corner of the object); the answer of the last
// phase, which goes to the document when the object went meanwhile.
uint16_t FDMinspectObject(FORMMGR *document, void *object, const RS2POINT *point);
}
