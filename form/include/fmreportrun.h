// fmreportrun.h - the report run: the two run documents, their run record
// (RMRUN), the page table that restarts any page already laid out, the
// chain of open group headers, the continuation records of a page that
// ended inside a band, preparation and end of a run, pagination, preview
// navigation and the switch between design and run.
//
// A run pairs two documents that point to each other through
// FORMMGR::companion: the report itself, switched to class ReportData (the
// bands, the data model and the position of the band walk), and its output
// document of class ReportPrint (the pages laid out, the page table, the
// printer information). Each document's run fields live in its RMRUN
// (FORMMGR::reportRun), made on first use by RMrunOf and freed with the
// document; the print settings a report keeps between prints are there too.
//
// Page table: a list of chunks of RM_PAGECHUNK_ENTRIES page starts; entry k
// (over all chunks) is the start of page k + 2; page 1 starts at the first
// band with the data at its first record. Every page laid out appends at
// most one entry, and a page whose start is known is laid out again from
// that entry, never from the start of the report. Page indexes are 32-bit.
//
// Ownership: the report owns its open-header chain; the output document
// owns the page table, every chunk, every continuation record with its
// resume record, and every copied header chain. Blocks come from SrvAlloc.
#pragma once

#include "fmapi.h"
#include "fmobject.h"
#include "formobj.h"

#include <cstdint>

struct FMBAND;

// ---- run flags (RMRUN::runFlags) -------------------------------------------------------------
enum : uint16_t {
  RRF_REPLAY = 0x0002,       // report: the walk replays the open group headers at a page top
  RRF_NEWPAGE = 0x0004,      // report: the page being laid out lies beyond those laid out before
  RRF_IDLE = 0x0008,         // output: the preview is idle, showing a page
  RRF_FILLING = 0x0020,      // output: a page is being filled
  RRF_NEXTSTRIP = 0x0040,    // output: print the range again for the next strip of a wide page
  RRF_DATACHANGED = 0x0080,  // report: the data changed while the run was open; restart it
  RRF_LABELSHIDDEN = 0x0100, // report: the band labels were hidden when the run started
  RRF_AGAIN = 0x0200,        // report: the page being laid out was laid out before
  RRF_PREPARED = 0x0800,     // output: the outside run was prepared and must be ended
  RRF_STATUSTEXT = 0x1000,   // report: a text of the run stands in the status line
  RRF_REFOCUS = 0x8000,      // output: its window gets the focus back when the progress dialog closes
};
// ---- run state (RMRUN::state) ----------------------------------------------------------------
enum : uint16_t {
  RST_NODATA = 0x0800, // the report's master table has no first record
  RST_FAILED = 0x4000, // the run failed or was cancelled
};
// ---- language flags (RMRUN::languageFlags) ---------------------------------------------------
enum : uint16_t {
  RLF_LANGUAGE = 0x0010,   // the report is driven by the language bridge
  RLF_STOPONDATA = 0x0001, // restart option 4: a data change ends the run with 0x8505
};
// ---- table-open mode bits (of FORMMGR::docFlags, DF_LAYOUTMODE) ------------------------------
enum : uint16_t {
  RM_OPEN_BASIC = 0x0010,
  RM_OPEN_COPY = 0x0020,
  RM_OPEN_SNAPSHOT = 0x0040,
  RM_OPEN_NATIVE = 0x0080,
  RM_OPEN_STOP = 0x0100,
  RM_OPEN_MASK = 0x01F0,
};
// ---- print-warning bits (RMRUN::printWarnings) -----------------------------------------------
enum : uint8_t {
  RPW_CLIP = 0x01,  // warning 215 enabled (230 with either bit)
  RPW_WIDTH = 0x02, // warning 217 enabled
  RPW_CUT = 0x04,
  RPW_ALL = 0x07,
};
// ---- band flags the run uses beside fmreport.h's ---------------------------------------------
enum : uint16_t {
  BNF_NEWPAGE = 0x0008,   // report header: no page header on its page; group header: new page first
  BNF_RECORDDEP = 0x0040, // header band whose output depends on the current record
  BNF_ASKED = 0x0080,     // page header: a region asked for it on this page
};
// ---- limits and strings -----------------------------------------------------------------------
enum : uint16_t {
  RM_PAGECHUNK_ENTRIES = 255, // page starts per chunk of the page table
  RM_BODY_MIN = 360,          // twips of body a page keeps beside its header and footer
  RMS_PAGE_N = 372,           // "Seite %d"
  RMS_PAGE_N_OF = 373,        // "Seite %ld von %ld"
  RMS_DATACHANGED = 3006,     // "Daten wurden geändert. Report unterbrochen."
};
// ---- frame notifications -----------------------------------------------------------------------
enum : uint16_t {
  RM_FRAME_VIEWORIGIN = 7003, // lParam: the report's view origin, after returning to design
  RM_FRAME_RUNSTATE = 7007,   // 1 after returning to design, 0 before a run
  RM_FRAME_MODEQUERY = 7013,  // the frame asks the window's mode
  RM_FRAME_MODE = 7014,       // 0 design, 1 preview ready, 4 busy
  RM_FRAMEMODE_DESIGN = 0,
  RM_FRAMEMODE_PREVIEW = 1,
  RM_FRAMEMODE_BUSY = 4,
};
// ---- modes of RMMODECHANGE -----------------------------------------------------------------------
enum : uint16_t { RM_MODE_DESIGN = 0, RM_MODE_PRINT = 1, RM_MODE_PREVIEW = 2 };
// ---- preview commands ------------------------------------------------------------------------------
enum : uint16_t {
  RM_CMD_FIRST = 7451,
  RM_CMD_LAST = 7452,
  RM_CMD_NEXT = 7453,
  RM_CMD_PREVIOUS = 7454,
  RM_CMD_FRAME_FIRST = 7420,
  RM_CMD_FRAME_PREV = 7421,
  RM_CMD_FRAME_PREV2 = 7422,
  RM_CMD_FRAME_NEXT = 7423,
  RM_CMD_FRAME_NEXT2 = 7424,
  RM_CMD_FRAME_LAST = 7425,
  RM_CMD_CLOSE = 7522,
};

// ---- the restart records ---------------------------------------------------------------------
// A node of the open-header chain.
struct RMOPENHEADER {
  FMBAND *band;       // a group header band the walk entered
  void *pending;      // its output on this page while it waits for a record, or null
  RMOPENHEADER *next; // the next (inner) group
};
// The band to resume at after the open headers have been replayed.
struct RMBANDRESUME {
  FMBAND *band;                // where the page really continues
  FOLAYOUTENTRY *continuation; // that band's continuation
  uint16_t runFlags;           // the report's run flags to restore there
};
// What a page that ended inside a band (or a replay) hands the next page.
struct RMPAGECONTINUATION {
  RMBANDRESUME *resume;        // or null
  FOLAYOUTENTRY *continuation; // the last band's continuation, handed back to it
};
// The start of one page.
struct RMPAGESTART {
  FMBAND *band;                     // restart band: where the page's band walk begins
  RMPAGECONTINUATION *continuation; // null when the page begins at a band boundary
  RMOPENHEADER *openHeaders;        // private copy of the chain at the page start (bands only)
  uint16_t breakLevel;              // the master link's break level at the page start
  int32_t pageCounter;              // the page number special fields show on this page
};
struct RMPAGECHUNK {
  RMPAGESTART entries[RM_PAGECHUNK_ENTRIES];
  RMPAGECHUNK *next;
};

// The print settings a document keeps between prints (read into a print
// job, written back after the print dialog). The page layout block, the
// orientation and the page-number offset are FORMMGR's own fields (pageW
// .. pageExtra, orientation, printValue).
struct RMPRINTSETTINGS {
  uint16_t reverse;       // 1 reverse order
  uint16_t copies;        // [1]
  int32_t firstPage;      // 1-based [1]
  int32_t lastPage;       // 0 = to the end
  int32_t printerArea[4]; // left and top offset, unprintable right width, fourth value
  uint16_t overflowMode;  // 0 cut off, 1 strips right after the page, 2 strips in further passes
};

// The run fields of one document (report or output document).
struct RMRUN {
  uint16_t runFlags;      // RRF_*
  uint16_t state;         // RST_*
  uint16_t languageFlags; // RLF_*
  // The report's side.
  int32_t currentPage;       // during layout the index being laid out; afterwards its 1-based number
  FMBAND *restartBand;       // where the next page's walk starts; null at the end of the report
  RMOPENHEADER *openHeaders; // owned chain
  FMBAND *lastGroupEntered;  // kept only with the option "group values only at group start"
  uint8_t printWarnings;     // RPW_*
  int32_t runDate, runTime;  // taken once when the run is prepared
  uintptr_t abortWindow;     // the progress dialog while it exists (also in the partner)
  bool executorAttached;     // the run attached the document's compiled code
  // The output document's side.
  int32_t pagesLaidOut;   // page starts in the table: pages 1..n laid out, page n+1's start known
  int32_t pageCounter;    // the page number special fields show for the page being laid out
  RMPAGECHUNK *pageTable; // first chunk, or null
  int32_t pageCount;      // 0 until the end was reached, then the number of pages
  void *printerInfo;      // SrvPrinterInfoNew's block, or null
  int32_t stripIndex;     // strip of a page wider than the paper being printed
  uint16_t optionBits;    // 0x0100 the walk stands at the record band
  // Print settings (any document).
  RMPRINTSETTINGS print;
};
enum : uint16_t { RRO_ATRECORD = 0x0100 };

extern "C" {
// ---- run records -------------------------------------------------------------------------------
// The document's run record, made (zero-filled, copies 1, first page 1) on
// first use; null when memory runs out.
RMRUN *RMrunOf(FORMMGR *document);
// Frees the document's run record (its page table and header chain first).
void RMfreeRun(FORMMGR *document);
// The report of a run (the document itself or its partner), and its output document.
FORMMGR *RMreportOf(FORMMGR *document);
FORMMGR *RMoutputOf(FORMMGR *document);
// Sets the table-open mode bits of the report for a restart option of the
// language (0 to 4); 4 also marks that a data change ends the run.
// 0, or FMERR_BADRESTART for an unknown option.
uint16_t RMsetRestartOption(FORMMGR *report, uint16_t option);

// ---- page table ----------------------------------------------------------------------------
RMPAGESTART *RMappendPageStart(FORMMGR *report, RMPAGECONTINUATION *continuation, FMBAND *band);
RMPAGESTART *RMpageStartAt(RMPAGECHUNK *first, int32_t index);
FMBAND *RMrestorePageStart(FORMMGR *report, int32_t page);
RMOPENHEADER *RMcopyOpenHeaders(const RMOPENHEADER *chain);
void RMfreeOpenHeaders(RMOPENHEADER *chain);
void RMfreeContinuation(FMBAND *band, RMPAGECONTINUATION *continuation);
// (RMfreePageTable (output document): fmneighbours.h.)

// ---- preparation and end -------------------------------------------------------------------
// Prepares a run of the report (preview or print): 0 or the error (posted).
uint16_t RMprepareRun(FORMMGR *report, uint16_t printer);
// Lays out the whole report once (when it shows the page count): 0 or the error.
uint16_t RMpaginateAll(FORMMGR *report, FORMMGR *output);
// Ends the output document's run; with detach the report's compiled code is detached too.
void RMendRun(FORMMGR *output, uint16_t detach);
// Turns a design report into its run document: 0 or the error (posted).
FMAPI uint16_t RMenterRun(FORMMGR *report);
// Back to the design class: the result of the class switch.
uint16_t RMleaveRun(FORMMGR *report);
// After a data change: the status text 3006 and the run prepared again.
uint16_t RMrestartAfterChange(FORMMGR *report);

// ---- pagination ------------------------------------------------------------------------------
// The page object of page index (from 0), or null (the error pending).
FMAPI void *RMFETCHPAGE(FORMMGR *output, int32_t page);
uint16_t RMlayoutToPage(FORMMGR *output, FORMMGR *report, int32_t page, FMBAND *header, FMBAND *footer);
void *RMlayoutToEnd(FORMMGR *output);
uint16_t RMlayoutPage(FMBAND *start, FORMMGR *output, RMPAGECONTINUATION **continuation, FMBAND *header,
                      FMBAND *footer, void **page);
FMBAND *RMnextBand(FMBAND *band);
FMBAND *RMmarkPageHeader(FORMMGR *report);
void RMshowPageStatus(FORMMGR *output, FORMMGR *report);
// The page header band (first band of kind page) and its footer partner.
FMBAND *RMpageHeaderBand(FORMMGR *report);
FMBAND *RMpageFooterBand(FORMMGR *report);
void RMsetTreeLevels(FORMMGR *output, TABLELINK *link, FMBAND *band);
void RMapplyToTupleTops(FORMMGR *output, TABLELINK *link, uint16_t withSiblings);
// Clears the pending 0x8506 of a layout that ran to the end on purpose.
void RMclearPageNotFound(FORMMGR *report);
}
