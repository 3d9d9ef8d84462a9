// fmrefresh.h - record moves, refresh passes and resynchronisation of a
// document's data model in data mode.
//
// Record moves: every move of a link on behalf of a form goes through the
// document's move-record slot (Form slot 41, FormData_moveRecord) with a
// move-flag word (MV_*, below and fmrecord.h); FDMmoveRecord is the move
// of the record actions (it posts the record being edited and parks the
// focus first); FDMbeforeMove is the check a record region makes before it
// moves a link itself.
//
// Refresh: snapshots that let a link be walked and put back where it stood
// (FDMENTERREFRESH / FDMEXITREFRESH, declared in fmrecord.h), marks that
// make a link's next access take one, the refresh pass of a document
// (notification NP_REFRESHVIEW), re-reading a link after a change
// (FDMrereadLink, fmrecord.h), the engine's change notices, the record
// notice of record regions and the record status line with its throttle.
//
// Resynchronisation: re-reading one link (FMRESYNCHRECORD, fmrecord.h),
// invalidating and re-reading the links below a master (FMinvalidate*,
// FMrereadDetails, fmrecord.h), moving a data model to the position of
// another cursor (FMRESYNCHDATAMODEL), index changes, and finding the link
// an object is bound to.
//
// Results are 16-bit codes: 0, an engine code (eng.h) or an FMERR code
// (fmerrors.h, fmrecord.h). Rows are signed; -1 (all bits set) stands for
// the region row of a link (or "unknown" for a current row).
#pragma once

#include "fmerrors.h"
#include "fmrecord.h"
#include "formobj.h"
#include "tablelink.h"

#include <cstdint>

struct NOTIFYPACKET;

// ---- move flags of the move-record slot (fmrecord.h: MV_SYNC 0x0001, MV_NOTIFY 0x0004,
// MV_FIRST 0x0008, MV_LAST 0x0010, MV_RELATIVE 0x0020, MV_BOF 0x0040, MV_EOF 0x0080) ----
enum : uint16_t {
  MV_SYNCOTHERS = 0x0002,   // afterwards bring the other links to the rows their regions show
  MV_SETWINDOW = 0x0100,    // afterwards re-set the engine row window
  MV_REMEMBER = 0x0200,     // as MV_SETWINDOW, and remember the region position
  MV_KEEPFROMLAST = 0x0400, // (with MV_SETWINDOW/MV_REMEMBER) keep the current row counting from the last
  MV_KEEPROW = 0x0800,      // (with MV_SETWINDOW/MV_REMEMBER) keep the current row
  MV_INWINDOW = 0x4000,     // set by the slot: the row changed inside the row window
  MV_LEFTWINDOW = 0x8000,   // set by the slot: the move went to an end or left the row window
  MV_ABSOLUTE = MV_FIRST | MV_LAST | MV_BOF | MV_EOF,
  MV_USUAL = 0x0307, // re-read the link at its row, notify, bring the other links along
};

// The row of a move that stands for the link's region row.
enum : int32_t { MV_REGIONROW = -1 };

// ---- notifications (NOTIFYPACKET type) ----------------------------------------------------
// fmdatamode.h: FDMNP_TABLECHANGED 31, FDMNP_OTHERNOTICE 38; fmfilter.h:
// NP_LINKRETIED 40 (the link's index or filter changed).
enum : uint8_t {
  NP_TUPLEMOVED = 24,    // answer: the link; value: rows moved (0 after an absolute move)
  NP_TUPLEMOVEDEND = 25, // the same, the move went to an end or left the row window
  NP_REFRESHVIEW = 34,   // every top-level object re-reads what it shows
};

// ---- status-line strings ------------------------------------------------------------------
// fmdatamode.h: IDS_RECORDDELETED 293 ("Datensatz gelöscht.").
enum : uint16_t {
  IDS_SEQOFCOUNT = 328,  // "%ld von %ld"
  IDS_POSINTABLE = 329,  // "%s [%s]"
  IDS_RECORDNO = 331,    // "Datensatz %d" (the 32-bit record number)
  IDS_LOOKUPHINT = 354,  // "Nachschlagehilfe mit <Strg+Leer>."
  IDS_EMPTYRECORD = 397, // "Leerer Datensatz [%s]."
};
// Bounds of the status texts: buffers of 128 bytes, resources of at most 127 characters.
enum : int { FDM_STATUSMAX = 128 };
// The status line is drawn at most once per this many milliseconds; the rest are owed.
enum : uint32_t { FDM_STATUSTHROTTLEMS = 300 };

// ---- results -------------------------------------------------------------------------------
// fmerrors.h: FMERR_FOCUSREFUSED (the focus could not be parked),
// FMERR_NOTHANDLED (FDMbeforeMove: the master stands at an end),
// FMERR_SHORTMOVE, FMERR_BADTABLE, FMERR_INREFRESH, FMERR_TABLESNOTEQUIV.

// ---- FMRESYNCHDATAMODEL flags ------------------------------------------------------------------
enum : uint16_t {
  RD_COPYINDEXRANGE = 0x01, // copy index and range from the source
  RD_COPYRANGE = 0x02,      // copy the range
  RD_SWITCHINDEX = 0x04,    // switch to the source's index
  RD_FOCUS = 0x08,          // move the focus to the object afterwards
  RD_FILTER = 0x10,         // switch index and filter
  RD_KEEPOLD = 0x20,        // keep the old position when the new one cannot be read (and report)
};

#include "fmapi.h"

// ---- record moves ------------------------------------------------------------------------------
// The document's move-record slot (slot 41 of FormData): 0 or an engine or FMERR code.
FMAPI uint16_t FormData_moveRecord(void *document, void *object, TABLELINK *link, int32_t row, int16_t n,
                                   uint16_t flags);
// The record actions' move: flags 0 (relative by n), MV_FIRST or MV_LAST; 0,
// FMERR_FOCUSREFUSED or the slot's result. A record being edited is posted first.
FMAPI uint16_t FDMmoveRecord(FORMMGR *document, void *object, TABLELINK *link, int32_t row, int16_t n,
                             uint16_t flags);
// Before a record region moves a link itself: 0, FMERR_NOTHANDLED (the
// link's master stands at an end) or the post's error. unused: ignored.
FMAPI uint16_t FDMbeforeMove(FORMMGR *document, TABLELINK *link, void *unused, uint16_t post);

extern "C" {
uint16_t FDMsyncLinkToRow(FORMMGR *document, TABLELINK *link, int32_t row, uint16_t flags);
uint16_t FDMmoveLinkToRow(TABLELINK *link, int16_t row, uint16_t *moved);
int FDMmoveFitsWindow(TABLELINK *link, int16_t delta);
void FDMrememberRegionPosition(TABLELINK *link);
uint16_t FDMsyncOtherLinks(FORMMGR *document, TABLELINK *link, TABLELINK *skip, uint16_t options);
void FDMnotifyMoved(FORMMGR *document, TABLELINK *link, int16_t value, uint16_t flags);
// The first of the link's masters that holds a lock, or null.
TABLELINK *FDMlockedMasterOf(TABLELINK *link);
// The record object that shows the link's current row, or null without a bound region.
void *FDMrecordObjectOfLink(TABLELINK *link);
// Frees a link's region bookmark (also done when the link is freed).
void FDMfreeRegionBookmark(TABLELINK *link);
}

// ---- refresh passes, notices and the status line ------------------------------------------
// FDMENTERREFRESH, FDMEXITREFRESH, FDMrereadLink: fmrecord.h.
// FDMstatusLineThrottled(document, force): fmneighbours.h (force draws at once).
FMAPI uint16_t FDMstatusLine(FORMMGR *document, TABLELINK *link);
extern "C" {
void FDMmarkLinksForRefresh(TABLELINK *link);
void FDMrefreshPass(FORMMGR *document, uint16_t keep);
// Slot 40 of FormData.
uint16_t FormData_refresh(void *document);
// kind 0: the change notice (LM_CHANGEDNOTICE); 1: the engine's other notice.
void FDMlinkChangedNotice(FORMMGR *document, TABLELINK *link, uint16_t kind);
// ACT_RECORD_NOTICE of the document: 0 or the record region's answer.
uint16_t FDMrecordNotice(FORMMGR *document, TABLELINK *link);
// FDM_LOCKLOST: the link's locked record vanished during a refresh. The
// cancel action goes to the record object of the link (else the document),
// the link is re-read with resynchronisation, then ACT_NOTE_RESYNCHED goes
// to the same object. 0, or the first error of the cancel or the re-read.
uint16_t FDMlockLost(FORMMGR *document, TABLELINK *link);
// The visitor of ACT_FIELD_CONTENT: re-reads the object's link and invalidates it; 0.
int FDMrereadObjectLink(void *object);
}

// ---- resynchronisation ------------------------------------------------------------------------
// FMRESYNCHRECORD, FMinvalidateSubtree, FMinvalidateLinksOf, FMrereadDetails: fmrecord.h;
// A link takes over another link's index, range and filter (filter_inherit.cpp).
FMAPI uint16_t FMINHERITFILTER(TABLELINK *link, TABLELINK *source, uint16_t copyIndex, uint16_t copyRange);
FMAPI uint16_t FMRESYNCHDATAMODEL(void *object, TABLELINK *link, TABLELINK *source, uint16_t flags);
FMAPI uint16_t FMRESYNCHTOPOSITION(void *object, TABLELINK *source, uint16_t flags);
FMAPI uint16_t FMNEWCURPROPS(TABLELINK *link);
FMAPI uint16_t FMNEWINDEX(FORMMGR *document);
// The link the object is bound to (a document: its data-model root), or null.
FMAPI TABLELINK *FMGETOBJECTTABLE(void *object);

// The data context of an object (object_context.cpp): where a binding of
// the object belongs.
struct FMDATACONTEXT {
  void *container; // the container that answered the context request (NP_CONTEXT), or the document
  TABLELINK *link; // its link, at the top of its virtual tuple; null when it has none
  uint16_t
      kind; // the container's answer word (BC_*): BC_TOPLEVEL at the top level, with BC_NOLINK without a root
  uint16_t answer; // the object's own answer to the binding request (NP_NEXTBOUND, BK_*)
  uint16_t flags;  // FMDC_*
};
enum : uint16_t {
  FMDC_NESTEDRECORD =
      0x0001,            // a Record of a document in design mode that its nesting check refuses (answer 2)
  FMDC_FOREIGN = 0x0002, // the container's link is missing or does not lead back to the given root
};
extern "C" {
// The result of the action event ACT_RECORD_NOTICE (or another record action) sent to
// target, or to the record object of link's region (null target).
uint16_t FMrecordNotice(void *target, TABLELINK *link, uint16_t action);
int FMvtupleInChangeNotice(TABLELINK *link);
int FMlinkFieldsDiffer(TABLELINK *master, TABLELINK *link, uint16_t recurse);
// The row of link's window that shows the source's record, or -1.
int16_t FMrowOfPosition(TABLELINK *source, TABLELINK *link);
int FMsameTableStructure(TABLELINK *a, TABLELINK *b);
// Doubles every "&" in place; the buffer must have room for the longer text.
void FMdoubleAmpersands(char *text);
// Fills *context for object against the data-model root and answers the
// object that answered the binding request (the object itself, or a bound
// object inside it); null for a null object.
void *FMobjectDataContext(TABLELINK *root, void *object, FMDATACONTEXT *context);
}
