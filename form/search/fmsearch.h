// fmsearch.h - searching the records of a document and filling fields
// from looked-up records:
//   - search contexts (SRCH*): a field, a search text or typed value, the
//     options of the search dialogs and a search handle of the executor
//     (exe_search.h) that locates records on a table link's cursor;
//   - the search dialogs: "Feld suchen" (502), "Wert suchen" (503),
//     "Suchen und ersetzen" (504), "Datensatznummer suchen" (501) and the
//     question at each match of a replace, "Übereinstimmung gefunden" (320);
//   - the data-mode actions locate a value, locate next, locate and replace
//     (the replace loop) and go to a record number (FDMlocate*);
//   - lookup help and lookup fill (FDMlookupHelp, FMlookupOnPut, FDMFILL):
//     the lookup table is shown in the table browser (host/view) and the
//     chosen record's values are put into the form's record.
//
// Results are 16-bit codes: 0, an engine code, an FMERR code of the form
// engine or one below. A search answers SRCH_NOTFOUND (1) when nothing
// matches: that is no error, the caller reports it. FMERR_CANCELLED
// (fmerrors.h) means a dialog was cancelled and is never shown.
//
// Bounds: search and replace texts at most SRCH_TEXTMAX bytes (255 and the
// zero); the memo pattern of an exact search at most SRCH_MEMOPATTERNMAX
// bytes before its "$"; a lookup has at most LC_MAXKEYS key pairs and a
// table name of at most LC_TABLEMAX bytes with the zero (longer names from
// descriptors are cut, never copied past the record).
#pragma once

#include "fmerrors.h"
#include "formobj.h"
#include "tablelink.h"

#include <rs2value.h>
#include <windows.h>

#include <cstdint>

#include "fmapi.h"

// ---- result codes ----------------------------------------------------------------------------
enum : uint16_t {
  SRCH_NOTFOUND = 1, // no (further) record matches
};

// ---- search options (SEARCHREQ and SEARCHCTX) --------------------------------------------------
enum : uint16_t {
  SO_EXACT = 0x0001,     // exact match: the text is a value of the field's type
  SO_CASE = 0x0002,      // case-sensitive
  SO_PATTERN = 0x0004,   // the executor's extended pattern syntax
  SO_EXACTMEMO = 0x0008, // an exact search on a memo: the whole text as an anchored pattern
};

enum : uint16_t {
  SRCH_TEXTMAX = 256,        // bytes of a search or replace text with the zero
  SRCH_MEMOPATTERNMAX = 251, // bytes of an exact memo pattern before its "$" ("^" included)
  SRCH_RECNOTEXTMAX = 21,    // bytes of the record-number edit with the zero
};

// Search modes of a context.
enum : uint16_t { SM_VALUE = 0, SM_PATTERN = 1 };

// Executor flags of a locate (exe_search.h EXESF_*): start, continue, replace.
enum : uint16_t { SRCHF_START = 3, SRCHF_CONTINUE = 2, SRCHF_REPLACE = 0x10 };

// ---- dialogs -------------------------------------------------------------------------------------
enum : uint16_t {
  DLG_SEARCHRECNO = 501,   // "Datensatznummer suchen"
  DLG_SEARCHFIELD = 502,   // "Feld suchen"
  DLG_SEARCHVALUE = 503,   // "Wert suchen"
  DLG_SEARCHREPLACE = 504, // "Suchen und ersetzen"
  DLG_REPLACETHIS = 320,   // "Übereinstimmung gefunden"
  // controls
  IDC_SRCH_RECCOUNT = 510,   // static: the record count
  IDC_SRCH_RECNO = 511,      // edit "&Datensatznummer:"
  IDC_SRCH_FIELDLIST = 512,  // list box "&Felder:" (dialog 502)
  IDC_SRCH_FIELDCOMBO = 513, // combo box "&Felder:" (503, 504)
  IDC_SRCH_VALUE = 514,      // edit "&Wert:"
  IDC_SRCH_REPLACE = 515,    // edit "Ersetzen &durch:"
  IDC_SRCH_CASE = 516,       // check box "&Groß-/Kleinschreibung beachten"
  IDC_SRCH_EXACT = 517,      // radio "&Exakte Übereinstimmung"
  IDC_SRCH_WILDCARDS = 518,  // radio "@ &und .."
  IDC_SRCH_PATTERN = 519,    // radio "Erweiterte Such&maske"
  IDC_SRCH_COUNTLABEL = 248, // static "Anzahl der Datensätze:"
  IDC_REPLACE_KEEP = 321,    // radio "Wert &unverändert lassen" (answer 0)
  IDC_REPLACE_ONE = 322,     // radio "&Wert ersetzen" (answer 1)
  IDC_REPLACE_ALL = 323,     // radio "&Alle Vorkommen ersetzen" (answer 2)
  IDC_SRCH_HELP = 998,
  // help topics (HM_SHOWHELP)
  HELP_SEARCHREPLACETHIS = 171,
  HELP_SEARCHFIELD = 175,
  HELP_SEARCHRECNO = 176,
  HELP_SEARCHREPLACE = 177,
  HELP_SEARCHVALUE = 178,
};

// Answers of dialog 320.
enum : uint16_t { RA_KEEP = 0, RA_REPLACE = 1, RA_REPLACEALL = 2 };

// The search request the dialogs fill.
struct SEARCHREQ {
  TABLELINK *link;  // the link whose fields are offered; after OK the top of its virtual tuple
  uint16_t field;   // 1-based field of link; 0 none chosen yet
  uint16_t desktop; // the host frame window that receives help requests
  char text[SRCH_TEXTMAX];
  char replace[SRCH_TEXTMAX];
  uint16_t options; // SO_EXACT, SO_CASE, SO_PATTERN
};

// The record-number request of dialog 501.
struct SEARCHSEQREQ {
  uint32_t recNo;   // in: the current number; out: the chosen one
  uint32_t count;   // 0xFFFFFFFF when unknown
  uint16_t format;  // display format of numbers
  uint16_t desktop; // the host frame window that receives help requests
};
enum : uint32_t { SRCH_COUNTUNKNOWN = 0xFFFFFFFF };

struct EXESEARCH; // the executor's search handle (exe_search.h)

// A search context (SrvAlloc; freed with SRCHEND).
struct SEARCHCTX {
  uint16_t mode;     // SM_VALUE or SM_PATTERN
  EXESEARCH *handle; // null after SRCHCLEAR
  uint16_t field;    // 1-based field searched
  TABLELINK *link;   // the link searched (set by the data-mode search; SRCHPREPARE sets it too)
  uint16_t format;   // display format of the search text as a value
  VALUEREC value;    // the typed value of a value search (blank for an empty text)
  char *text;        // copy of the search text, or null
  char *replace;     // copy of the replacement, or null
  uint16_t options;  // SO_*
  void *source;      // the records the handle walks (search_source.cpp), owned
};

// ---- lookups -----------------------------------------------------------------------------------
enum : uint16_t {
  LC_REFINT = 0x0001, // the keys come from a referential-integrity descriptor
  LC_MASTER = 0x0002, // the keys come from the data model's master link
  LC_HELP = 0x0004,   // browsing with the lookup dialog: errors of the fill are shown
  LC_MAXKEYS = 16,
  LC_TABLEMAX = 144,
  LK_HELP = 1,        // FDMlookupHelp mode: lookup help (ACT_LOOKUP)
  LK_MASTER = 2,      // FDMlookupHelp mode: master-table lookup (ACT_LOOKUP_FILL)
  LKDLG_MASTER = 476, // the browser's dialog of a master-table lookup
  LKDLG_HELP = 495,   // the browser's dialog of lookup help
};

// Lookup kinds of a validity check (VCHKDESC lookupType).
enum : uint16_t {
  LKT_NONE = 0,
  LKT_PRIVATE = 1,     // "Privat": the key only
  LKT_FILLALL = 2,     // "AlleEntsprechenden": fill all corresponding fields
  LKT_HELP = 3,        // "HilfeUndEinlesen"
  LKT_HELPFILLALL = 4, // "HilfeUndAlleEntsprechenden"
};

// The lookup context handed to the browser and back to FDMFILL (zeroed before use).
struct LOOKUPCTX {
  FORMMGR *document;       // the document in data mode, or null
  FORMOBJ *field;          // the Field the help was asked on (null for a lookup on put)
  uint16_t fieldNumber;    // the field of the form's table looked up (1-based)
  TABLELINK *link;         // the form's table
  TABLELINK *tupleTop;     // the link followed up through its one-to-one masters
  const VCHKDESC *vchk;    // the field's validity check, or null
  uint16_t filled;         // 1 when the looked-up value was written into the field itself
  char table[LC_TABLEMAX]; // full name of the lookup table
  uint16_t ownKeys[LC_MAXKEYS];
  uint16_t lookupKeys[LC_MAXKEYS];
  uint16_t keyCount;
  uint16_t flags; // LC_*
};

// A referential-integrity descriptor as EngGetRefIntegrity fills it.
enum : uint16_t { RI_DEPENDENT = 1, RI_MAXFIELDS = 16, RI_MAXDESCS = 9999, RI_TABLEMAX = 80 };
struct LKREFINTDESC {
  uint16_t kind;       // RI_DEPENDENT: this table depends on the other
  uint16_t fieldCount; // pairs used
  uint16_t ownFields[RI_MAXFIELDS];
  uint16_t otherFields[RI_MAXFIELDS];
  char otherTable[RI_TABLEMAX]; // need not end in a zero
};

// The browser's callback: called with a link on the lookup table positioned
// on the chosen record.
typedef uint16_t (*FDMFILLPROC)(TABLELINK *lookupLink, LOOKUPCTX *context);

extern "C" {
// ---- search contexts -----------------------------------------------------------------------------
// 0 and *out the context, FMERR_NOMEM, or the conversion's error of a text
// that is no value of the field's type (an empty text searches blanks).
FMAPI uint16_t SRCHPREPARE(TABLELINK *link, uint16_t field, uint16_t format, const char *text,
                           const char *replace, uint16_t options, SEARCHCTX **out);
// An exact, case-sensitive value search for binary data (null: a blank
// value of the field's type); null when out of memory.
FMAPI SEARCHCTX *SRCHPREPAREBINARY(TABLELINK *link, uint16_t field, const void *data, uint32_t size);
// 0 found (the context's link's cursor is on the record; ExeSearchPosition
// tells where), SRCH_NOTFOUND, or an error. SRCHFIND starts (continue 0)
// or goes on (1); SRCHFIND2 passes the executor flags.
FMAPI uint16_t SRCHFIND(SEARCHCTX *context, uint16_t continueFlag);
FMAPI uint16_t SRCHFIND2(SEARCHCTX *context, uint16_t flags);
// Frees the context (null: nothing).
FMAPI void SRCHEND(void *context);
// A new search handle over link (the old one freed): 0 or FMERR_NOMEM.
FMAPI uint16_t SRCHUPDATE(SEARCHCTX *context, TABLELINK *link);
// Frees the handle (the context stays usable after SRCHUPDATE).
FMAPI uint16_t SRCHCLEAR(SEARCHCTX *context);
// Brings the context's link (and the links below it) onto the record its
// last locate found: 0 or the engine's error.
uint16_t SRCHmoveLinkToMatch(SEARCHCTX *context);
// The record number the engine gives for the record the context's last
// locate found (0 none): the physical number where the table has them,
// else the record's position in the current order, which changes when
// records move.
uint32_t SRCHmatchRecordNumber(const SEARCHCTX *context);
// The exact-memo pattern of a text: "^", the text with "\" before every
// ".", "@" and "\", "$"; cut before SRCH_MEMOPATTERNMAX bytes would be
// passed (an escape pair is never split). out holds at least
// SRCH_MEMOPATTERNMAX + 2 bytes.
void SRCHmemoPattern(const char *text, char *out);

// ---- dialogs ---------------------------------------------------------------------------------------
// host: the host window; owner: the dialog's owner or 0 (the desktop's).
FMAPI uint16_t SEARCHFIELD(uintptr_t host, uintptr_t owner, TABLELINK *link, uint16_t *field);
FMAPI uint16_t SEARCHVALUE(uintptr_t host, uintptr_t owner, TABLELINK *link, SEARCHREQ *request);
FMAPI uint16_t SEARCHREPLACE(uintptr_t host, uintptr_t owner, TABLELINK *link, SEARCHREQ *request);
// Dialog 501 on the link, then the move to the chosen number.
FMAPI uint16_t SEARCHSEQ(uintptr_t host, uintptr_t owner, TABLELINK *link);
// Dialog 320: 1 (OK, *answer the RA_ answer) or 0 (cancelled).
FMAPI uint16_t REPLACETHIS(uintptr_t owner, uint16_t *answer);
FMAPI int SEARCHDLGPROC(HWND dialog, unsigned message, uintptr_t wParam, intptr_t lParam);
FMAPI int SEQDLGPROC(HWND dialog, unsigned message, uintptr_t wParam, intptr_t lParam);
// 1 when a field can be searched (rights, not a graphic, OLE or binary BLOB).
int SRCHisSearchableField(TABLELINK *link, uint16_t field);

// ---- data-mode actions --------------------------------------------------------------------------------
uint16_t FDMlocate(FORMMGR *document, void *object, uint16_t continueFlag);
uint16_t FDMlocateNext(FORMMGR *document, void *object);
uint16_t FDMlocateRecNo(FORMMGR *document, void *object);
// The Field or Record a search works on, or null.
FORMOBJ *FDMsearchTarget(FORMMGR *document, void *object, uint16_t allowRecNo);
// The Field showing link's field (the given one when it does); its display
// format for the field's type, 0 when none shows it.
uint16_t FDMfindFieldFor(FORMOBJ **field, TABLELINK *link, uint16_t fieldNumber);
int FDMshowsLink(FORMOBJ *object, TABLELINK *link);

// ---- lookups ---------------------------------------------------------------------------------------------
// mode LK_HELP or LK_MASTER.
uint16_t FDMlookupHelp(FORMMGR *document, FORMOBJ *field, uint16_t mode);
// (FMlookupOnPut is declared with the record layer, fmrecord.h.)
FMAPI uint16_t FDMFILL(TABLELINK *lookupLink, LOOKUPCTX *context);
int FMfieldHasLookup(FORMOBJ *field);
}
