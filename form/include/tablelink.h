// tablelink.h - the data model of a document: the tree of table links
// (TABLELINK), one per table or query a document shows, with the engine
// handles and table information of each link, the flag words, the tree
// operations (create, free, hang, unhang, number, clone), the field
// information of a link, the display texts of field references, table
// names and monikers, opening and closing tables through the engine (with
// the password, index and other-table recovery), the revalidation of a
// model against tables that changed, and the host's table protocol.
//
// A link is on the root chain (master null, no kind bit) or in exactly one
// child list of its master (one kind bit, TL_ONETOONE or TL_ONETOMANY,
// matching the list). Links are numbered depth-first from 1: a link, its
// one-to-one list, its one-to-many list, its next sibling. A shallow clone
// (LM_SHARED) owns none of its buffers, is never numbered by a renumbering
// and ends the numbering of its sibling chain; one cloned into a model for
// an object (FMcloneLinkIntoModel) is appended to the link array until the
// shared links are dropped.
//
// Results are 16-bit codes: 0, an engine code (eng.h) or an FMERR code
// below. Every walk accepts a null link.
#pragma once

#include "fmapi.h"
#include "fmerrors.h"
#include "fmflags.h"
#include "formobj.h"

#include <engbind.h>

#include <cstdint>

struct FILTERSTRUCT; // a link's filter (filter structures)
struct SUMMARYENTRY;

// ---- result codes (besides fmerrors.h) -----------------------------------------------------------------------------------
enum : uint16_t {
  FMERR_NOMEM = 0x8101,      // out of memory
  FMERR_NOTHING = 0x8102,    // nothing done / bad argument
  FMERR_UNRESOLVED = 0x812A, // a table name cannot be resolved
  FMERR_ASCIITABLE = 0x9211, // text tables cannot be shown
};

// ---- second and third flag words ------------------------------------------------------------------------
enum : uint16_t {
  TL2_MOVEDAFTER = 0x0002,
  TL2_MOVEDBEFORE = 0x0004,
  TL2_NOCALLBACKS = 0x0008, // change callbacks removed
  TL2_IGNORENOTICE = 0x0010,
  TL2_READONLY = 0x0040,    // read-only by rights, property or clone
  TL2_INTERNALPUT = 0x0180, // range key values are being put
  TL2_NOTICERUNNING = 0x0200,
  TL2_MAYEDIT = 0x0400, // TL2_READONLY may be cleared again
  TL2_SCROLLCACHE = 0x0800,
  TL2_CHANGEPOSTED = 0x1000, // a command 7459 is posted and not yet handled
  TL2_OTHERPOSTED = 0x2000,  // a command 7463 is posted and not yet handled
};
enum : uint16_t {
  TL3_NOINDEXID = 0x0001,
  TL3_REFOUND = 0x0020,
  TL3_NOSEQNOS = 0x0080,
  TL3_TEMPTABLE = 0x0100, // a temporary table of the working alias, deleted at close
  TL3_PROPAGATING = 0x0800,
  TL3_LDBYNAME = 0x1000,   // the language driver was obtained by name and is released here
  TL3_FIXEDINDEX = 0x2000, // FMSWITCHINDEX does nothing
  TL3_PASTED = 0x4000,     // pasted and not yet merged: lookups by name skip it
  TL3_BORROWEDDB = 0x0008, // the database handle is the clone source's: never closed here
};
// Held flag (FORMMGR heldFlags): the links are to be revalidated at the
// next FMOPENALLTABLES (the host held a table, a retarget could not keep
// the used fields). It has a word of its own: every bit of the run flags
// is taken by data mode, which sets and clears 0x4000 on entry and exit.
enum : uint16_t { RF_HELD = 0x0001 };
// The built-in action "prior record" (ACT_PREV_RECORD, a link made
// read-only after its end) is one of the action codes.
#include "fmactions.h"
// Results of FMPARSETABLEFIELD.
enum : uint16_t {
  FMPT_FOUND = 0,
  FMPT_FIRSTTABLE = 1, // the table text named none: the first table
  FMPT_NOMODEL = 3,
  FMPT_NOFIELD = 4,
  FMPT_NOSUMMARY = 5,
  FMPT_REPORTOPS = 32, // operators from here on only in reports
};
enum : uint16_t { SUMOP_MASK = 0x1F };
// Notification sent to the document when the model was renumbered.
enum : uint8_t { NP_MODELRENUMBERED = 8 };
// Notification sent to the document when links were cloned into its model
// for an object (object: the object, answer: the clone) or shared links are
// about to be dropped (answer: the model's root).
enum : uint8_t { NP_LINKADDED = 7 };
// Owner word of a link that belongs to every row of its master.
enum : uint16_t { TL_ANYOWNER = 0xFFFF };
// Notifications of links taken out of the model (the packet's answer: the
// link, or the model's root after a repair), and of what validation found.
enum : uint8_t {
  NP_LINKSREMOVED = 6,
  NP_AFTERREMOVAL = 11,
  NP_FIELDRETYPED = 20,
  NP_FIELDMOVED = 22, // new field number in the value word
};

// Open flags of FMOPENTABLE.
enum : uint16_t {
  OT_RECURSE = 0x0001,
  OT_DATA = 0x0002,
  OT_RUNQUERIES = 0x0004,
  OT_UNIDIRECTIONAL = 0x0008,
  OT_NOINTERACTION = 0x0010,
  OT_RECHECKDB = 0x0020,
};

// Options of CLONETABLELINK.
enum : uint16_t {
  CL_DEEP = 0x0001, // duplicate every owned buffer (else LM_SHARED)
  CL_READONLY = 0x0002,
  CL_CURSOR = 0x0008,   // clone the engine cursor
  CL_ONETOONE = 0x0010, // with the one-to-one list
  CL_DETAILS = 0x0020,  // with both detail lists
  CL_SIBLINGS = 0x0040,
  CL_COEDIT = 0x0080,     // FMCREATECLONEDCURSOR: begin a coedit layer
  CL_BUFFER = 0x0100,     // record buffer and database handle (0x0108 with CL_CURSOR)
  CL_REFRESH = 0x0200,    // FMCREATECLONEDCURSOR: begin a refresh layer
  CL_NODOCUMENT = 0x0400, // the clone has no document
  CL_MODEL = 0x0061,      // FMCLONETABLELINK
};

// Commands posted to the document window by the change callbacks.
enum : uint16_t { CMD_TABLECHANGED = 7459, CMD_OTHERNOTICE = 7463 };
// Engine notice kinds the callbacks listen to.
enum : uint16_t { NOTICE_TABLECHANGED = 5, NOTICE_OTHER = 18 };

enum : uint16_t { TL_NAMEMAX = 143, TL_USEDMAX = 50 };

// The field descriptors a document used when it was saved.
struct USEDFIELDS {
  uint16_t restructVersion;
  uint16_t count;
  FLDDESC *descs; // count records; offset word = saved field number
  uint8_t *told;  // count bytes: 1 the user was told the field is missing
  TABLELINK *checked;
  uint32_t argument;
  uint16_t byNumber;
  char ldName[ENG_NAMELEN];
  ENGLD ld;
};

struct TABLELINK {
  TABLELINK *next, *master, *oneToOne, *oneToMany;
  char *tableName;
  uint16_t linkFlags, state, mode;
  int16_t currentRow;
  uint16_t rowCount, number;
  uint8_t pairCount;
  uint16_t *masterFields, *detailFields;
  char *masterExpr;
  ENGDB database;
  ENGCUR cursor;
  CURPROPS props;
  FLDDESC *fields;
  VCHKDESC **vchks;
  uint16_t vchkSlots;
  INDEXINFO index;
  int16_t regionRow;
  uint16_t owner;
  void *record;
  void *firstBookmark, *lastBookmark;
  uint16_t recWords[2];
  uint16_t keyCount;
  int16_t reposition;
  char *homeTableName;
  SUMMARYENTRY *summaries;
  uint32_t summaryCount;
  SRVSESSION *session;
  uint8_t *usedMap;
  FORMMGR *document;
  USEDFIELDS *used;
  TABLELINK *cloneSource;
  char *rangeTexts;
  uint16_t rangeLength;
  uint16_t flags2;
  ENGLD ld;
  char *fullName;
  char driverType[ENG_NAMELEN];
  int32_t cachedCount, cachedPos;
  char *queryText;
  void *boundRegion;
  uint8_t *nameList;
  void *scrollCache;
  uint16_t holdCount;
  uint16_t openFlags; // flags of the last successful FMOPENTABLE, for a reopen
  uint16_t heldMode;  // layers and tie the link had when the host held it
  uint16_t flags3;
  uintptr_t query;
  void *executor;
  FILTERSTRUCT *filter;
  uint8_t *filterRecords;     // stored field filters (records 55) until the filter layer compiles them
  uint16_t filterRecordsSize; // bytes of filterRecords
  char *monikerText;          // owned moniker text, or null
  uint16_t monikerNumber;     // appended to the derived moniker when there is no text
  void *regionBookmark;
  // Record layer: the row last handed to the engine's row window, and the
  // row the cached sequence number (cachedPos) was taken at.
  int16_t toldRow;
  int16_t cachedPosRow;
  // Refresh snapshot, valid while the state has RS_SNAPSHOT: link flags,
  // record state, current row and cached sequence number when it began.
  uint16_t snapFlags, snapState;
  int16_t snapRow;
  int32_t snapPos;
  // Report run: band levels the walk passes outward (through footers)
  // before it fetches the next record; 0 = fetch the next record.
  uint16_t breakLevel;
};

// The table-link entries are the library's exports: the host, the
// import/export library and the tools reach the data model through them.
#pragma GCC visibility push(default)
extern "C" {
// ---- tree -------------------------------------------------------------------------------------------------
FMAPI TABLELINK *FMNEWTABLELINK(const char *name);
FMAPI TABLELINK *FMCREATETABLELINK(SRVSESSION *session, const char *name);
FMAPI uint16_t FMFREETABLELINK(TABLELINK *link);
FMAPI void FMADDTABLELINK(TABLELINK *link, TABLELINK *where, uint16_t kind);
FMAPI void FMADDTABLESUBTREE(TABLELINK *link, TABLELINK *where, uint16_t kind);
void FMunlinkTableLink(TABLELINK **rootHolder, TABLELINK *link);
void FMappendToLinkArray(FORMMGR *document, TABLELINK *link);
FMAPI void FMSETTABLESESSION(FORMMGR *document, TABLELINK *root);
FMAPI TABLELINK *FMTABLEFROMID(FORMMGR *document, uint16_t number);
int FMisLinkInTree(TABLELINK *root, TABLELINK *link);
int FMsameVtuple(TABLELINK *a, TABLELINK *b);
int FMwordInList(uint16_t value, const uint16_t *list, uint16_t n);
uint16_t FMrenumberForDataMode(FORMMGR *document);
typedef int (*FMENUMTABLESPROC)(void *data, const char *table, const char *masterTable);
FMAPI int FMENUMTABLES(FORMMGR *document, FMENUMTABLESPROC callback, void *data);
void FMsetLinkState(TABLELINK *link, uint16_t set, uint16_t clear);
FMAPI TABLELINK *CLONETABLELINK(TABLELINK *link, TABLELINK *master, uint16_t options);
FMAPI TABLELINK *FMCREATECLONEDCURSOR(TABLELINK *link, uint16_t options);
FMAPI uint16_t FMDELETECLONEDCURSOR(TABLELINK *clone);
FMAPI uint16_t FMCREATETABLELINKFROMCURSOR(uintptr_t window, ENGDB database, ENGCUR cursor, const char *name,
                                           TABLELINK **out);
FMAPI uint16_t FMDESTROYTABLELINK(TABLELINK *link);
// Numbers the tree from 1 (a link, its one-to-one list, its one-to-many
// list, its next sibling; shared chains skipped); with a document fills
// its link array. markUsed non-zero also builds each link's used-field map.
// Answers the number of links.
FMAPI uint16_t FMNUMBERTABLELINKS(TABLELINK *root, FORMMGR *document, uint16_t markUsed);
// A clone of link and its tree (CLONETABLELINK, CL_MODEL); with a document
// it takes the document's session and is numbered.
FMAPI TABLELINK *FMCLONETABLELINK(TABLELINK *link, FORMMGR *document);
void FMdropSharedLinks(FORMMGR *document);
// A shallow clone of link with its details, hung under the link's master
// (or after the model's root) of the object's document, numbered at the end
// of the link array, its owner word the object's identifier; the source's
// owner word is cleared and the document told (NP_LINKADDED). object: the
// document or a record copy. 0, FMERR_NOMEM or FMERR_NOTHING.
uint16_t FMcloneLinkIntoModel(void *object, TABLELINK *link);
// The owner word a link cloned for the object carries: a record copy's row
// (its place among the record copies of its container), else TL_ANYOWNER.
uint16_t FMobjectIdentifier(void *object);
// 1 when container is on object's container chain; a record copy on the way
// stands for its owner (the region's master Record), which sets *viaRecord.
int FMisObjectInside(void *object, void *container, uint16_t *viaRecord);
// 1 when the Record the object is bound to (its record object) is on its
// container chain.
int FMisWithinBoundRecord(void *object);
void FMfreeUsedFields(USEDFIELDS *used);
// Frees the used-field blocks of every link of the tree that has table information.
void FMfreeUsedFieldBlocks(TABLELINK *link);

// ---- tying a detail to its master on field pairs (tablelink_masters.cpp) ------------------------------------
// The field of a tie that its table does not have (FMTIEDETAIL).
struct FMTIEFAULT {
  uint16_t pair;          // the pair, from 0
  const TABLELINK *table; // the master or the detail: the one without the field
  const char *field;      // the name as the caller gave it
};
// Ties the detail to its master (the link it hangs under) on count field
// pairs, masterFields[i] in the master to detailFields[i] in the detail,
// looked up by name (a table whose field information is not loaded is
// opened for it without interaction). The pairs replace the detail's only
// when every field is found; else the detail keeps the pairs it had. Where
// the detail hangs and what kind of detail it is stay as they are. 0,
// FMERR_BADTABLE (no detail or no master), FMERR_NOTHING (no pairs, more
// than 255, a null array), FMERR_BADFIELD (*fault, when given, names the
// first field missing, the master's before the detail's of a pair),
// FMERR_NOMEM, or the error of an open.
FMAPI uint16_t FMTIEDETAIL(TABLELINK *detail, uint16_t count, const char *const *masterFields,
                           const char *const *detailFields, FMTIEFAULT *fault);

// ---- names and monikers -------------------------------------------------------------------------------------
enum : uint16_t { TL_FULLNAMEMAX = 144, TL_MONIKERMAX = 31 };
FMAPI uint16_t FMFULLTABLENAME(TABLELINK *link, char *out144, uint16_t convert);
void FMderiveMoniker(const TABLELINK *link, char *out);
FMAPI void FMGETTABLEMONICKER(const TABLELINK *link, char *out32);
FMAPI uint16_t FMPUTTABLEMONICKER(TABLELINK *tree, TABLELINK *link, const char *text);
void FMmakeUniqueMoniker(TABLELINK *tree, TABLELINK *link);
int FMmonikerIsUnique(TABLELINK *tree, const TABLELINK *link, const char *text);
int FMisValidMonikerText(const char *text);
const char *FMnormalizeTableName(TABLELINK *link, char **name);
int FMsameTableName(TABLELINK *link, const char *fullName);
TABLELINK *FMfindLinkByName(TABLELINK *tree, const char *text, uint16_t mode);
FMAPI TABLELINK *FMTABLEFROMNAME(FORMMGR *document, const char *name, uint16_t useMoniker);
uint16_t FMretargetTableLink(FORMMGR *document, TABLELINK *link, const char *newName);
// The name the engine knows a link's table by: a server table's own name
// (converted with the link's driver when convert), else its full name.
uint16_t FMlinkTableName(TABLELINK *link, char *out144, uint16_t convert);
// A link of another model matched in this one: by moniker, by table name
// (null when none), or (FMfindLinkLike) the given link when none matches.
TABLELINK *FMfindLinkByMoniker(TABLELINK *root, TABLELINK *link);
TABLELINK *FMfindLinkByTableName(TABLELINK *root, TABLELINK *link);
TABLELINK *FMfindLinkLike(TABLELINK *root, TABLELINK *link);
// 1 when an object of the document shows link or a link below it.
int FMwalkObjectsForLink(FORMMGR *document, TABLELINK *link);
TABLELINK *FMcreateTableLinkForReport(SRVSESSION *session, const char *name);

// ---- field information ------------------------------------------------------------------------------------------
FMAPI const FLDDESC *FMFLDDESC(TABLELINK *link, uint16_t n);
FMAPI const char *FMNAMEOFFIELD(TABLELINK *link, uint16_t n);
FMAPI uint16_t FMFIELDNAME(TABLELINK *link, uint16_t n, char *out32);
// A name in a table's character set (ld; null: as it is) in the ANSI set,
// at most 31 characters (out holds ENG_NAMELEN).
void FMnameToAnsi(ENGLD ld, const char *name, char *out32);
// A saved descriptor's name (in the character set of the block's language
// driver, the link's when the block names none) in the character set of
// the link the block is checked against (block->checked); 0, or
// FMERR_NOTHING without a link.
uint16_t FMblockFieldName(USEDFIELDS *block, const char *name, char *out32);
FMAPI uint16_t FMFIELDLENGTH(TABLELINK *link, uint16_t n);
FMAPI uint16_t FMFIELDTYPE(TABLELINK *link, uint16_t n);
FMAPI uint16_t FMFIELDSUBTYPE(TABLELINK *link, uint16_t n);
FMAPI uint16_t FMFIELDTYPEANDSUB(TABLELINK *link, uint16_t n, uint16_t *type);
FMAPI void FMFIELDTYPESTRING(TABLELINK *link, uint16_t n, char *out);
FMAPI uint16_t FMFIELDNUMBER(TABLELINK *link, const char *name, uint16_t fromDriver);
FMAPI uint16_t FMFIELDRIGHTS(TABLELINK *link, uint16_t n);
FMAPI const char *GETFLDRIGHTSSTRING(uint16_t value);
FMAPI const char *GETLKUPTYPESTRING(uint16_t value);
FMAPI void FFVCHKDATETIME(char *buffer, uint16_t kind);
FMAPI int FMISKEYFIELD(TABLELINK *link, uint16_t n);
FMAPI int FMISINDEXFIELD(TABLELINK *link, uint16_t n);
FMAPI int FMISXBASE(TABLELINK *link);
int FMisNativeTable(TABLELINK *link);
FMAPI uint16_t FMGETINDEXINFO(TABLELINK *link);
// Hooks kept for hosts that call them: the catalog hook a save runs over
// the document's data model, and the two menu appenders (seven words
// each). They change nothing and answer 0.
FMAPI uint16_t FMCATALOGVTREE(TABLELINK *model, uint16_t flag);
FMAPI uint16_t FBAPPENDFIELDMENU(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t);
FMAPI uint16_t FBAPPENDTABLEMENU(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t);
// dBASE index file names: full in the table's directory while open,
// relative to the table in document files (in place, at most 127 bytes).
enum : uint16_t { TL_INDEXNAMEMAX = 128 };
uint16_t FMindexPathOfTable(const char *tableFull, char *indexName);
uint16_t FMrelativeIndexName(const char *tableFull, char *indexName);
uint16_t FMloadVchkDescs(TABLELINK *link);
// Makes each lookup table name of the validity checks a full path (beside
// the link's table unless it names an alias or a path). A name that fills
// its field without a terminating zero is refused with FMERR_UNRESOLVED; a
// full path longer than the field keeps the name as it was, and the lookup
// resolves it beside the form's table when it runs (lookup_fill.cpp).
uint16_t FMresolveLookupTables(TABLELINK *link);
void FMfreeVchkDescs(TABLELINK *link);
const VCHKDESC *FMvchkDesc(TABLELINK *link, uint16_t n);

// ---- the host's table protocol ---------------------------------------------------------------------------
enum : uint16_t { FMTR_STRUCTURE = 0, FMTR_RENAME = 2 };
struct FMTABLEREQUEST {
  const char *table;   // the table the host works on
  const char *newName; // a rename's new name
  uint16_t kind;       // FMTR_RENAME, FMTR_STRUCTURE, other: changed otherwise
  SRVSESSION *session;
};
uint16_t FMholdTableForHost(FORMMGR *document, const FMTABLEREQUEST *request);
// The host's question (FM_TABLEINUSE, lParam the request): FMTR_INUSE
// when a link of the model shows the table, else 0.
enum : uint16_t { FMTR_INUSE = 1 };
uint16_t FMtableInUseQuery(FORMMGR *document, uintptr_t wParam, intptr_t lParam);
uint16_t FMreleaseTableFromHost(FORMMGR *document, const FMTABLEREQUEST *request);

// ---- opening and closing ------------------------------------------------------------------------------------------
FMAPI uint16_t FMOPENTABLE(TABLELINK *link, uint16_t flags);
FMAPI uint16_t FMCLOSETABLE(TABLELINK *link);
FMAPI uint16_t FMOPENALLTABLES(FORMMGR *document);
FMAPI uint16_t FMCLOSEALLTABLES(FORMMGR *document);
// Opens a link and its details (with the data flag), ties them and moves
// the link to its first record; the first error.
FMAPI uint16_t FMOPENALLLINKS(TABLELINK *link);
FMAPI uint16_t FMGETTABLEINFO(TABLELINK *link, ENGCUR cursor, uint16_t wantBuffer);
uint16_t FMbeginCoedit(TABLELINK *link);
uint16_t FMtieLinks(TABLELINK *link);
uint16_t FMbeginRefresh(FORMMGR *document, TABLELINK *link);
uint16_t FMsetChangeCallbacks(TABLELINK *link, uint16_t on);
void FMloadLinkLd(TABLELINK *link);
// The runtime's file dialog for another table of a link that does not
// open; 1 when a chosen table was applied (FMretargetTableLink).
enum : uint16_t { FD_FURTHERTABLE = 1, FD_FIRSTTABLE = 2 };
uint16_t FMchooseOtherTable(TABLELINK *link);
void FMreleaseLinkLd(TABLELINK *link);
FMAPI uint16_t FMSETRANGECURSOR(TABLELINK *link);
// The native value of a range text for a key field that is not text: numbers
// in the user's number format, dates, times and timestamps in the default
// formats, logicals as words. 0, or ENGERR_INVALIDPARAM for a text that is no
// value of the field (FMERR_BADFIELD for no such field).
union FMRANGEVALUE {
  int16_t i16;
  int32_t i32;
  uint32_t u32;
  double number;
  ENGBCD bcd;
};
uint16_t FMrangeTextValue(TABLELINK *link, uint16_t field, const char *text, FMRANGEVALUE *out);

// A copy of a link's index and range, put back (and freed) by FMrestoreRange.
struct FMRANGESNAPSHOT {
  INDEXINFO index;
  char *texts;
  uint16_t length;
  uint16_t prefix; // TL_FILTERRANGE was set
};
uint16_t FMsaveRange(TABLELINK *link, FMRANGESNAPSHOT **out);
void FMrestoreRange(TABLELINK *link, FMRANGESNAPSHOT *snapshot);
void FMfreeRangeSnapshot(FMRANGESNAPSHOT *snapshot);
typedef int (*FMLINKFIELDSPROC)(void *data, const char *detailField, const char *masterField,
                                const char *masterTable);
FMAPI int FMENUMTABLELINKFIELDS(FORMMGR *document, const char *table, FMLINKFIELDSPROC callback, void *data);
uint16_t FMensureTableLink(FORMMGR *document, const char *name, TABLELINK **out);
// Editable clears TL_NOEDIT (and the read-only bit when TL2_MAYEDIT
// allows); otherwise both are set and a link standing after its end
// steps back (ACT_PREV_RECORD) for the object, its record region or the
// document.
void FMsetLinkEditable(void *object, TABLELINK *link, uint16_t editable);
// Revalidation of the model (run by FMOPENALLTABLES while RF_HELD is set):
// 0, FMERR_CANCELLED (cancelled; the load-cancelled bit is set) or an open's error.
// argument: the table the document was opened for (forces every object to
// re-find its fields), or null.
uint16_t FMvalidateDataModel(FORMMGR *document, const char *argument);
uint16_t FMbuildUsedFields(FORMMGR *document, TABLELINK *link);
uint16_t FMbuildAllUsedFields(FORMMGR *document);
// Builds the used-field block, sets RF_HELD and drops the table information.
uint16_t FMdropTableInfo(TABLELINK *link);
FMAPI uint16_t FMPARSETABLEFIELD(void *object, const char *tableText, const char *fieldText, uint16_t op,
                                 uint16_t modifiers, uint16_t *linkNumber, uint16_t *fieldNumber,
                                 uint16_t *typeAndSub);
FMAPI uint16_t FMSWITCHINDEX(TABLELINK *link, uint16_t keepRecord);
}
#pragma GCC visibility pop
