// fmfilter.h - the filters of a table link: the filter structure
// (FILTERSTRUCT) that holds a link's field filter texts, its index choice
// and its range; the field entries (FILTERFIELD) with their compiled trees
// (filtertree.h); the exports that make, edit, apply, switch and drop a
// structure; the range derived from the filters and the range turned into
// filter texts; and the filter compiler's passes (build, check, collect,
// rewrite).
//
// Ownership: FLGETFILTERSTRUCT hands out a new structure that belongs to
// its caller until FLAPPLYFILTERSTRUCT gives it to the link (the link frees
// it with FLDROPFILTERSTRUCT, a later apply or FMFREETABLELINK); texts,
// trees, range text and format array are SrvAlloc'ed blocks owned by the
// structure.  Field numbers are 1-based; fields[n] is the entry of field n
// (fields[0] is unused).
//
// Results are 16-bit codes: 0, an engine code, or one of the codes below
// (tablelink.h FMERR_NOMEM 0x8101 for out of memory, FMERR_NOTHING 0x8102
// for an inconsistent state).
#pragma once

#include "fmapi.h"
#include "fmerrors.h"
#include "filtertree.h"
#include "tablelink.h"

#include <srv.h>

#include <cstdint>

// ---- result codes ------------------------------------------------------------------------------------
enum : uint16_t {
  FLERR_INDEXSWITCH = 0x8641,  // the index or range of a filter could not be switched
  FLERR_NOFILTERTYPE = 0x9719, // the field's type takes no filter (BLOB, bytes, 14-16)
};
enum : uint16_t { IDS_FLT_FIELDFILTER = 1109 }; // the text of FMERR_FIELDFILTER

// ---- FILTERSTRUCT flag word ---------------------------------------------------------------------------
enum : uint16_t {
  FS_INDEXMASK = 0x0003,     // index choice:
  FS_KEEPINDEX = 0,          //   the link's current index (a range may be derived)
  FS_NOINDEX = 1,            //   natural order, no range
  FS_LEAVEINDEX = 2,         //   index and range as they are
  FS_OWNINDEX = 3,           //   the structure's index descriptor
  FS_APPLYING = 0x0100,      // FLAPPLYFILTERSTRUCT runs
  FS_SWITCHING = 0x0200,     // FLSWITCHFILTERSTRUCT runs (guards re-entry through the index switch)
  FS_EXPLICITRANGE = 0x0400, // holds a range set by the user
  FS_RANGECHANGED = 0x0800,  // the range changed since the structure was made
  FS_NOFIELDFILTER = 0x1000, // holds no field filter (after a switch)
  FS_STALE = 0x2000,         // field count differs or made while the tables were held: never switched
  FS_RESTRUCTURE = 0x4000,   // applied for a restructure or change of table (held test skipped)
};

// ---- FILTERFIELD state word ---------------------------------------------------------------------------
enum : uint16_t {
  FF_MUSTCOMPILE = 0x0001, // the text changed and must be compiled
  FF_COMPILING = 0x0002,
};

// Third flag word of a link: its range was derived from its filter structure.
enum : uint16_t { TL3_DERIVEDRANGE = 0x0400 };

// FLGETFILTERSTRUCT's field count meaning "the link's own count".
enum : uint16_t { FL_LINKFIELDCOUNT = 0xFFFF };

// Kinds of a derived bound of one key field.
enum : uint16_t {
  FLB_NONE = 0,
  FLB_EXACT = 3,
  FLB_UNEQUAL = 4,
  FLB_RANGE = 5,     // a lower or upper value
  FLB_RANGEBOTH = 7, // a lower and an upper value
};

struct FILTERFIELD {
  char *text;     // own copy, or null
  uint8_t *tree;  // compiled FILTERTREE block, or null
  uint16_t state; // FF_*
};

struct FILTERSTRUCT {
  TABLELINK *owner;
  uint16_t flags;      // FS_*
  uint16_t fieldCount; // fields of the link when the structure was made
  INDEXINFO *index;    // chosen index (own copy) or null for the link's current one
  char *rangeText;     // range texts (tablelink ranges: exact..., low, high, each zero-ended)
  uint16_t rangeLength;
  uint16_t rangeFlag;   // TL_FILTERRANGE meaning, as the link's own
  void *scratch;        // derivation record while a range is derived
  uint16_t *formats;    // one display-format id per field (index field - 1), or null
  FILTERFIELD **fields; // fieldCount + 1 slots; fields[n] for field n, or null
};

#pragma GCC visibility push(default)
extern "C" {
// ---- structures -------------------------------------------------------------------------------------
// A new structure for the link (fieldCount FL_LINKFIELDCOUNT: the link's
// count), filled from the link's applied structure or range; null when
// memory runs out.
FMAPI FILTERSTRUCT *FLGETFILTERSTRUCT(TABLELINK *link, uint16_t fieldCount);
// Frees a structure with every entry, text, tree, range and format array; null allowed.
FMAPI uint16_t FLFREEFILTERSTRUCT(FILTERSTRUCT *filter);
// Replaces the format array by a copy of fieldCount words (null: none).
uint16_t FLsetFormatArray(FILTERSTRUCT *filter, const uint16_t *formats);
FMAPI uint16_t FLSETFILTERINDEX(FILTERSTRUCT *filter, uint16_t choice, const INDEXINFO *index);
FMAPI uint16_t FLGETFILTERINDEX(FILTERSTRUCT *filter, uint16_t *flags, INDEXINFO **index);
// A new copy (SrvAlloc, length + 1 bytes) of an explicit range; 0, 0, 0 without one.
FMAPI uint16_t FLGETORDERRANGE(FILTERSTRUCT *filter, char **text, uint16_t *length, uint16_t *flag);
// Takes the text block (owned from then on); a length below 3 means no range.
FMAPI uint16_t FLSETORDERRANGE(FILTERSTRUCT *filter, char *text, uint16_t length, uint16_t flag);
FMAPI const char *FLGETFLDFILTEREXPR(FILTERSTRUCT *filter, uint16_t field);
// Checks and sets a field's text (empty: no filter); errorPos (may be null)
// gets the failing input position.  0x9719, FMERR_BADFILTER, 0x8101.
FMAPI uint16_t FLSETFLDFILTEREXPR(FILTERSTRUCT *filter, SRVERRCTX *errors, uint16_t field, const char *text,
                                  uint16_t *errorPos);
// Compiles and installs the structure on the link (see filter_struct.cpp).
FMAPI uint16_t FLAPPLYFILTERSTRUCT(TABLELINK *link, FORMMGR *document, uint16_t applyOnly,
                                   FILTERSTRUCT *filter, uint16_t *errorPos);
// Installs the link's kept structure on its (new) cursor.
FMAPI uint16_t FLSWITCHFILTERSTRUCT(TABLELINK *link, FILTERSTRUCT *filter);
// Removes the link's structure; the result of EngDropFilter.
FMAPI uint16_t FLDROPFILTERSTRUCT(TABLELINK *link);
// FMINHERITFILTER (fmrefresh.h; filter_inherit.cpp): a link takes over
// another link's index, range and filter.
// New field number in the link's table of an old field (0: gone).
typedef uint16_t (*FLFIELDMAPPER)(uintptr_t arg1, uintptr_t arg2, TABLELINK *oldLink, TABLELINK *link,
                                  uint16_t oldField);
FMAPI uint16_t FLUSERRESTRUCTUREFILTER(HWND window, FILTERSTRUCT *old, TABLELINK *link, FLFIELDMAPPER mapper,
                                       uintptr_t arg1, uintptr_t arg2, const uint16_t *formats);
// The link's range as filter texts of the structure (for the query generator).
uint16_t FLrangeToFilters(TABLELINK *link, FILTERSTRUCT *filter, SRVERRCTX *errors);
// Switches the link's index and range by the structure's choice, deriving
// a range from its compiled trees where it can.
uint16_t FLswitchIndexAndRange(TABLELINK *link, FILTERSTRUCT *filter);
// The range text derived from the structure's trees for the index (SrvAlloc,
// *length bytes), or null with *length 0 when none can be derived; an
// error code (0x8101, or the range-too-long code) otherwise.
uint16_t FLbuildDerivedRange(TABLELINK *link, FILTERSTRUCT *filter, const INDEXINFO *index, char **text,
                             uint16_t *length);

// ---- the compiler -----------------------------------------------------------------------------------
// Compiles one field's text: build 1 stores a new tree in the entry, build
// 0 checks the syntax only.  0, 0x8101, FMERR_BADFILTER (posted with its message
// into errors), 0x8102 when a build ends with other than one operand.
uint16_t FLcompileFilterText(FILTERFIELD *entry, FILTERSTRUCT *filter, SRVERRCTX *errors, uint16_t field,
                             const char *text, uint16_t build, uint16_t *errorPos);
// What a compilation found, without posting it: the result code, the input
// position of a refusal, the first message's string id (0: none) and text.
struct FLCOMPILERESULT {
  uint16_t code;
  uint16_t position;
  uint16_t messageId;
  char message[FL_MESSAGEBUF];
};
// Compiles (build 1) or checks a text as FLcompileFilterText does, posting
// nothing; a built tree goes to *tree (SrvAlloc'ed, the caller's) when tree
// is given. The result code, also in out->code.
uint16_t FLexplainFilterText(FILTERSTRUCT *filter, uint16_t field, const char *text, uint16_t build,
                             FLCOMPILERESULT *out, uint8_t **tree);
// The tree as an expression text, e.g. (100 < [Nr]) AND (200 > [Nr]); the
// text's length, or 0 for a block that is no tree.
uint16_t FLformatFilterTree(const uint8_t *tree, char *out, uint16_t size);
// Marks used[n - 1] nonzero for every field n the text refers to.
uint16_t FLcollectFilterFields(FILTERSTRUCT *filter, uint16_t *used, uint16_t field, const char *text);
uint16_t FLcollectStructFields(FILTERSTRUCT *filter, uint16_t *used);
// The text rewritten token by token for the link's current table (field
// names re-found through the saved descriptors): a new block of
// FL_REWRITEBLOCK bytes owned by the caller, or null (out of memory, or
// the result would not fit).
char *FLrewriteFilterText(USEDFIELDS *used, FILTERSTRUCT *filter, uint16_t field, const char *text);
void FLloadFilterKeywords(void);
// The display-format id the compiler reads constants of a field with (0: none).
uint16_t FLfieldFormat(FILTERSTRUCT *filter, int16_t field);
// Turns the link's stored filter texts (document records) into its
// structure when it has none, and installs the structure on the cursor.
uint16_t FLopenLinkFilters(TABLELINK *link);
// A field filter text kept with a Field object of a document (written for
// a table of fieldCount fields): it joins the link's stored filter texts,
// which FLopenLinkFilters installs when the table opens; on a link whose
// table is open (with that field count) it is checked and applied at once.
// 0, FMERR_READ for a field outside the count, or the check's or apply's code.
uint16_t FLtakeFieldFilter(TABLELINK *link, uint16_t fieldCount, uint16_t field, const char *text,
                           SRVERRCTX *errors);

// ---- index lists (index_lists.cpp) -------------------------------------------------------------------------
// 1 when both descriptors describe the same index (null: no index; both null: 1).
int FMsameIndex(TABLELINK *link, const INDEXINFO *a, const INDEXINFO *b);
// The one-line description of an index (at most size - 1 characters).
void FMindexDescription(TABLELINK *link, const INDEXINFO *index, char *out, uint16_t size);

// A table's indexes (FMindexList): count, the position of the link's
// current index (0 when none of them), the link, then count descriptors.
struct INDEXLIST {
  uint16_t count;
  uint16_t position;
  TABLELINK *link;
  INDEXINFO index[1]; // count entries
};
enum : uint16_t {
  FL_MAXINDEXES = 88,
};
// The list of the link's indexes (SrvAlloc'ed; free with SrvFree): opens the
// link for its table information when needed (closing it again); skips
// descriptors with expression parts and unmaintained out-of-date ones; a
// dBASE table lists "no index" first. 0x8101, FMERR_TOOMANYINDEXES or an engine code.
uint16_t FMindexList(TABLELINK *link, INDEXLIST **out);

// Makes the entry equal to the descriptor the list's current position (0 when none is).
void FMselectListIndex(INDEXLIST *list, const INDEXINFO *index);

// ---- the range dialog (range_dialog.cpp) -------------------------------------------------------------------
// Dialog 700 "Wertebereich für Index festlegen" edits the explicit range of
// a filter structure on the structure's index: exact values of the leading
// key fields and, in range mode, a low and a high value of the next one.
struct FLRANGEDIALOG {
  TABLELINK *link;      // the link whose index the range is on
  FILTERSTRUCT *filter; // the structure whose range the dialog edits
  HWND owner;           // gets HM_SHOWHELP
};
enum : uint16_t {
  FL_RANGEEMPTYROW = 102,      // a row left empty before a filled one (string 747)
  FL_RANGEINDEXUNUSABLE = 100, // the chosen index cannot carry a range (string 750)
  FL_RANGEROWS = 5,            // rows shown; a sixth exact value waits in a hidden row
  FL_RANGEVALUEMAX = 255,      // characters of one value
  HELP_RANGEDIALOG = 230,
};
// Runs the dialog: 0 (the range is stored in the structure), FMERR_CANCELLED
// cancelled, FMERR_BADTABLE without a link, 0x8101, or the error that ended it
// (posted with severity 1 into the window's error context).
uint16_t FMrangeDialog(FLRANGEDIALOG *state, HWND owner, HWND window);
// Keep a pointer under a pair of window properties (pair 0 "LPTR"/"HPTR",
// 1 "LIDX"/"IDX"): its low half under the first name, its high half under
// the second. Get answers null for window 0 or an unknown pair.
enum : uint16_t { FL_PROP_STATE = 0, FL_PROP_INDEXLIST = 1 };
void FMsetPropPair(HWND window, void *pointer, uint16_t pair);
void *FMgetPropPair(HWND window, uint16_t pair);
void FMremovePropPair(HWND window, uint16_t pair);

// ---- tying a detail to a master on an index (tablelink_masters.cpp) ---------------------------------------
enum : uint16_t {
  FMLT_TESTNAME = 0x0001, // FMfieldsCompatible: the field names
  FMLT_TESTTYPE = 0x0002, // the field types and lengths
  FMLT_ANYFIELD = 0x2000, // a master field number that fits any key field
  NP_LINKRETIED = 40,     // notification to the document: a detail was tied anew (the master link)
};
// Ties (or with no master fields unties) the detail to the master on an
// index; ordinal 436. 0 or an FMERR code.
FMAPI uint16_t FMDMLINKTABLES(FORMMGR *document, const char *master, const char *detail,
                              const char *const *masterFields, uint16_t masterCount,
                              const char *const *detailFields, uint16_t detailCount, const char *index,
                              uint32_t reserved1, uint32_t reserved2);
void FMcloseLinkModes(TABLELINK *link, uint16_t which);
uint16_t FMunlinkDetail(FORMMGR *document, TABLELINK *master, TABLELINK *detail);
const INDEXINFO *FMfindIndexByName(const INDEXLIST *list, const char *name);
const INDEXINFO *FMfindIndexByFields(const INDEXLIST *list, const char *const *names, uint16_t n);
uint16_t FMfieldsCompatible(TABLELINK *master, uint16_t masterField, TABLELINK *detail, uint16_t detailField,
                            uint16_t tests);
uint16_t FMdetailLinkKind(uint16_t count, TABLELINK *detail);

// The field of a saved descriptor of the link's used-field block in the
// table as it is now, or 0 (by name; by number, type and subtype where the
// block allows).
uint16_t FMrefindSavedField(TABLELINK *link, const FLDDESC *saved);
// The field of that name among the descriptors saved with the document,
// re-found in the link's current table: a new SrvAlloc'ed name, or null.
char *FMrefindFieldName(TABLELINK *link, const char *name, uint16_t flag);
}
#pragma GCC visibility pop
