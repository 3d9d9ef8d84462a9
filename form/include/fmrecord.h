// fmrecord.h - the record layer of table links: moving a link through its
// table (first, last, next, prior, by rows, to sequence and record
// numbers), the record state word and the row window a record region
// shows, the engine's row window of the refresh layer, the cached record
// count, the two bookends around the current record; reading and writing
// field values of the current record with pictures and validity checks;
// record editing through the coedit layer (lock, post, cancel); inserting
// and deleting records.
//
// Results are 16-bit codes: 0, an engine code (eng.h) or an FMERR code.
// Engine results ENGERR_BOF and ENGERR_EOF at the ends of a table are the normal
// end of a move; the state bits (RS_*, fmflags.h) always say where the
// link stands afterwards. Counts and numbers are 32-bit; -1 is "unknown".
#pragma once

#include "fmapi.h"
#include "fmerrors.h"
#include "tablelink.h"

#include <cstdint>

// ---- result codes -------------------------------------------------------------------------------
enum : uint16_t {
  FMERR_TEXTLOSSY = 0x920A,   // the text has characters the table's character set lacks
  FMERR_TEXTTOOLONG = 0x920B, // the text does not fit the field
};

// ---- second and third flag words (besides tablelink.h) ----------------------------------------------
enum : uint16_t {
  TL2_MASTERPUT = 0x0080,  // the master's link values are put into a new record
  TL2_LOOKUPPUT = 0x0100,  // an internal put: no picture, no lookup
  TL2_VTNOTICE = 0x4000,   // the virtual-tuple notice was sent
  TL2_INSERTING = 0x8000,  // an insert runs on the link
  TL3_REFRESHREQ = 0x0002, // a refresh was requested: the next move takes a snapshot
  TL3_VTNOTICE = 0x0010,   // the virtual-tuple notice runs on the link
  TL3_LOOKUPDONE = 0x0200, // the lookup has already put the value
};

// Document run flag: some link of the data model is locked.
enum : uint16_t { RF_RECORDLOCKED = 0x1000 };

// Object flag of a record region bound to a link (head.objFlags of the
// TableFrame or Multirecord): when the link's master is repositioned or
// another link of its virtual tuple moves, the data mode re-reads the
// region's link instead of only telling the region.
enum : uint16_t { RGF_REREADONMOVE = 0x2000 };

// Options of the row-window helpers.
enum : uint16_t {
  RW_FROMLAST = 0x0400, // keep the current row counting from the last row
  RW_KEEPROW = 0x0800,  // keep the current row
};

// Flags of FMfinishRecordEdit.
enum : uint16_t {
  FE_KEEPEDITING = 0x01, // the record stays locked after the post (implies FE_STAY)
  FE_STAY = 0x02,        // stay where the post leaves the record
  FE_ONETOONE = 0x04,    // also the one-to-one details
  FE_DETAILS = 0x08,     // also the one-to-many details and the next sibling
  FE_POST = 0x10,        // post; without it: cancel
  FE_ALLDETAILS = 0x20,  // also the details (as FE_ONETOONE)
  FE_NOSIBLING = 0x40,   // not the next sibling
};

// Field-read flags of FMFIELDGET.
enum : uint16_t {
  FR_BLANK = 0x0001,
  FR_CHANGEDBELOW = 0x0080, // a BLOB read found the record changed underneath
};

// Notifications the record layer sends to the document (NOTIFYPACKET type;
// answer = the link, value = the current row, valueWord = the field,
// object = the record image before a put).
enum : uint8_t {
  NP_FIELDPUT = 21,        // a field value was put
  NP_RECORDCANCELLED = 26, // an edit was cancelled, or the locked record differs from the one shown
  NP_INSERTCANCELLED = 28,
  NP_RECORDPOSTED = 37,
  NP_POSTEDMOVED = 41,   // the posted record moved among its neighbours
  NP_INDEXFIELDPUT = 42, // a field of the current index was put
};

// Move flags of the document's move-record slot used by the record layer.
enum : uint16_t {
  MV_SYNC = 0x0001,
  MV_NOTIFY = 0x0004,
  MV_FIRST = 0x0008,
  MV_LAST = 0x0010,
  MV_RELATIVE = 0x0020,
  MV_BOF = 0x0040,
  MV_EOF = 0x0080,
};
// The document's move-record slot (Form slot 41): document, target object
// or null, link, 32-bit row (-1 the region row), signed count, move flags.
typedef uint16_t (*FM_MOVERECORD)(void *document, void *object, TABLELINK *link, int32_t row, int16_t n,
                                  uint16_t flags);

#pragma GCC visibility push(default)
extern "C" {
// ---- navigation ---------------------------------------------------------------------------------
FMAPI uint16_t FMMOVEBOF(TABLELINK *link);
FMAPI uint16_t FMFIRSTRECORD(TABLELINK *link);
FMAPI uint16_t FMMOVEEOF(TABLELINK *link);
FMAPI uint16_t FMLASTRECORD(TABLELINK *link);
FMAPI uint16_t FMMOVERELATIVE(TABLELINK *link, int16_t n, int16_t *moved);
FMAPI uint16_t FMMOVERECORD(TABLELINK *link, int16_t n, int16_t *moved);
FMAPI int32_t FMSEQNO(TABLELINK *link);
FMAPI int32_t FMRECNO(TABLELINK *link);
FMAPI int FMRECDELETED(TABLELINK *link);
FMAPI int32_t FMNUMBERRECORDS(TABLELINK *link);
FMAPI uint16_t FMVALIDBUFFER(TABLELINK *link, uint16_t lock);
FMAPI int FMBOOKENDS(TABLELINK *link, uint16_t insert);
FMAPI int FMCHECKBOOKENDS(TABLELINK *link);
FMAPI uint16_t FMMOVESEQNO(TABLELINK *link, int32_t n);
FMAPI uint16_t FMMOVERECNO(TABLELINK *link, int32_t n);
FMAPI uint16_t FMSYNCHDETAILS(TABLELINK *link);

// ---- field values and editing ---------------------------------------------------------------------
FMAPI uint16_t FMFIELDGET(TABLELINK *link, uint16_t n, void *record, void *out, uint16_t *flags);
FMAPI uint16_t FMFIELDPUT(TABLELINK *link, uint16_t n, const void *value);
FMAPI uint16_t FMFIELDVALID(TABLELINK *link, uint16_t n, const char *text);
FMAPI uint16_t FMCANMODIFYTABLE(TABLELINK *link);
FMAPI int FMISTRANSACTION(TABLELINK *link);
FMAPI int FMGETTRANSACTIONSTATE(TABLELINK *link);
FMAPI int FMSAMETRANSACTIONSTATE(TABLELINK *link);
// Posting and cancelling a link's record (with its tree), each in an error
// frame of the document; the host's tools reach them too.
uint16_t FMendRecordEdit(FORMMGR *document, TABLELINK *link, uint16_t flags);
uint16_t FMcancelRecordEdit(FORMMGR *document, TABLELINK *link, uint16_t flags);

// ---- inserting and deleting ---------------------------------------------------------------------------
FMAPI uint16_t FMINITRECORD(TABLELINK *link);
FMAPI uint16_t FMINSERTRECORD(FORMMGR *document, TABLELINK *link);
FMAPI uint16_t FMADDRECORD(FORMMGR *document, TABLELINK *link);
FMAPI uint16_t FMDELETERECORD(TABLELINK *link, uint16_t checkLock);
FMAPI uint16_t FMUNDELETERECORD(TABLELINK *link);
}
#pragma GCC visibility pop

extern "C" {
// ---- navigation (internal) ------------------------------------------------------------------------
uint16_t FMsetEngineRowWindow(TABLELINK *link, uint16_t options);
uint16_t FMfixRowWindow(TABLELINK *link, uint16_t options);
int16_t FMrowsBelowCurrent(TABLELINK *link);
uint16_t FMcheckRowMove(TABLELINK *link, int16_t n);
uint16_t FMmoveToProportion(void *object, TABLELINK *link, uint16_t position);
void FMresetPositions(TABLELINK *link, uint16_t recurse);
void FMsetLinkFlagsTree(TABLELINK *link, uint16_t set, uint16_t clear);
int FManyLinkState(TABLELINK *link, uint16_t bits);
int FManyLinkInserting(TABLELINK *link);
void *FMsaveBookmark(TABLELINK *link);
int FMhasSeqNos(const TABLELINK *link);
// The document's move-record slot, or the least move on the link itself
// while the document has none (first, last, the ends, relative moves).
uint16_t FMdocumentMoveRecord(FORMMGR *document, void *object, TABLELINK *link, int32_t row, int16_t n,
                              uint16_t flags);

// ---- field values and editing (internal) ----------------------------------------------------------------
int FMfieldIsBlank(TABLELINK *link, uint16_t n);
int FMisBlobField(TABLELINK *link, uint16_t n);
uint16_t FMlockRecords(TABLELINK *link, TABLELINK *node, int depth);
uint16_t FMlockRecordTree(FORMMGR *document, TABLELINK *link);
uint16_t FMfinishRecordEdit(FORMMGR *document, TABLELINK *link, uint16_t flags);
TABLELINK *FMfindLockedLink(TABLELINK *link);
void FMupdateLockedFlag(FORMMGR *document);
int FMrecordsDiffer(TABLELINK *link, const void *a, const void *b);
uint16_t FMcheckMasterFieldChange(TABLELINK *link, uint16_t n, int *tied);
// Tells the objects that show link's virtual tuple and the tuples below it
// that it moved (ACT_NOTE_MOVED through FMrecordNotice; the first to target,
// the others to their own record objects), or re-reads a link below whose
// bound region asks for it (RGF_REREADONMOVE); every told link gets
// TL2_VTNOTICE. 0, or the first notice's nonzero result.
uint16_t FMnotifyVtupleMoved(void *target, TABLELINK *link);
void FMrelinkDetails(TABLELINK *link, uint16_t n);
void FMnotifyDocument(TABLELINK *link, uint8_t code, uint16_t field, void *image);
// A server table's edits need the session's permission; this runtime
// offers no server session, so none allows them.
int FMserverEditsAllowed(const TABLELINK *link);

// ---- inserting (internal) ----------------------------------------------------------------------
uint16_t FMinsertRecordAt(TABLELINK *link);
uint16_t FMcopyMasterFields(TABLELINK *link, uint16_t all);

// ---- neighbours: refresh snapshots, re-reading and resynchronising links, lookups --------------------
// Each has a least version in this layer (record_neighbours.cpp) that the
// data mode and the resynchronisation replace with their own.
FMAPI uint16_t FDMENTERREFRESH(TABLELINK *link);
FMAPI uint16_t FDMEXITREFRESH(TABLELINK *link);
uint16_t FDMrereadLink(FORMMGR *document, TABLELINK *link, uint16_t force, uint16_t recurse, uint16_t resync);
FMAPI uint16_t FMRESYNCHRECORD(TABLELINK *link, uint16_t stayAtEnd);
void FMinvalidateSubtree(TABLELINK *link, uint16_t reset);
void FMinvalidateLinksOf(TABLELINK *master, TABLELINK *tree, uint16_t reset);
uint16_t FMrereadDetails(TABLELINK *link, uint16_t recurse, uint16_t resetPositions, uint16_t skipCheck);
uint16_t FMlookupOnPut(TABLELINK *link, uint16_t n, const void *value);
// Checks of a value beyond the field's picture (the table's validity
// checks), before it is put: 0 or the refusal.
uint16_t FMcheckFieldValue(TABLELINK *link, uint16_t n, const void *value);
}
