// fmprint.h - printing reports and forms: the print job (PRINTJOB of the
// host's printer services, srvprint.h) filled from a document's print
// settings or from a language caller's PRINTOPTIONS, the rule that chooses
// the pages of a range, the print progress dialog with its cancel check
// and the print warnings, and form printing.
//
// Print settings live in the document: FORMMGR's page layout, orientation
// and page-number offset (printValue), and the run record's settings
// (RMRUN::print, fmreportrun.h: copies, range, reverse order, printer area,
// overflow mode). A print dialog writes them back; the page-number offset
// goes back to 1 after every print.
//
// Pages of a range: forwards, the first page of the range and every g-th
// page after it up to the last; in reverse order, the last page of the
// range and every g-th page before it down to the first. The last page of
// the range is the given last page, or the page count when the range is
// open or the given last page lies beyond the count, so the same pages
// print whether the count was known before the job or not (docs/printing.md).
// Page numbers are 32-bit throughout.
//
// Results: 0, FMERR_CANCELLED (a form print cancelled by the user; never
// shown), FMERR_STOPPED (a report print cancelled), FMERR_PRINTER (a page
// could not be begun or printed), FMERR_NORANGE (the range lies beyond
// the report), FMERR_ABORTOPEN (the progress dialog is open), or the host's
// error.
#pragma once

#include "fmapi.h"
#include "fmreportrun.h"
#include "formobj.h"

#include <srvprint.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// ---- PRINTOPTIONS: the language caller's options, read at fixed offsets -------------------------
// A 16-bit field of PO_UNSET16 and a 32-bit field of PO_UNSET32 are not given.
enum : size_t {
  PO_SIZE = 64,
  PO_OPTION2 = 2,       // job flag PJF_OPTION2 (bit 0), default 1
  PO_OPTION4 = 4,       // job flag PJF_OPTION4 (bit 0), default 0
  PO_REVERSE = 6,       // bit 0
  PO_PRINTERCOPIES = 8, // bit 0
  PO_OVERFLOW = 10,     // two bits
  PO_COPIES = 12,       // default 1
  PO_FIRST = 14,        // 32-bit, default the report's first page
  PO_LAST = 18,         // 32-bit, default the report's last page
  PO_OFFSET = 22,       // 32-bit, default the report's page-number offset
  PO_EVERY = 26,        // default 1
  PO_SCALE = 28,        // default 100
  PO_PAGEW = 54,        // 32-bit, default the report's
  PO_PAGEH = 58,        // 32-bit, default the report's
  PO_ORIENTATION = 62,  // default 0 for a printer report, else the report's
};
constexpr uint16_t PO_UNSET16 = 0x7FFF;
constexpr uint32_t PO_UNSET32 = 0x7FFFFFFF;

// ---- strings and messages of printing (the warning bits are RPW_*, fmreportrun.h) ------------
enum : uint16_t {
  PS_WARN_HIDDEN = 215,   // "Daten werden wegen des Abschneidens nicht sichtbar sein."
  PS_WARN_WIDTH = 217,    // "Report überschreitet die Seitenbreite."
  PS_WARN_CUT = 230,      // "Teile des Reports werden abgeschnitten und daher nicht gedruckt."
  PS_METAFILE = 236,      // "Für das Seitenbild wird eine Metadatei angelegt..."
  PS_PREPARING = 268,     // "%s wird vorbereitet."
  PS_PRINTING = 269,      // "%s wird gedruckt."
  PS_CONVERTING = 308,    // "Die Metadatei wird in Druckerkommandos umgesetzt..."
  PS_TEXT_MAX = 80,       // the shared progress text with its zero
  PS_DIALOG = 204,        // the progress dialog
  PS_DIALOG_TEXT = 220,   // its text control
  PS_MSG_CHECK = 1724,    // the cancel check's message to the dialog
  PS_STATE_RUNNING = 1,   // dialog property "S"
  PS_STATE_CANCELLED = 2, // ... after "Abbruch"
};

// ---- jobs ---------------------------------------------------------------------------------------
// The job from the document's stored settings (reports and forms alike):
// copies, range, offset (at least 1), reverse flag, printer area, layout
// values, page size, orientation (0 for a printer document), every n-th 1,
// flag 0x10 clear, PJF_ONEPAGE with the range 1 to 1 when onePage.
FMAPI void FMjobFromDocument(const FORMMGR *document, bool onePage, PRINTJOB *job);
// The job from PRINTOPTIONS bytes (null: every field its default), the
// defaults from the report's settings; PJF_ONEPAGE when onePage.
void FMjobFromOptions(const FORMMGR *report, const uint8_t *options, bool onePage, PRINTJOB *job);
// The dialog's choices back into the document (a first page of 0 becomes 1).
void FMstoreJob(FORMMGR *document, const PRINTJOB *job);

// The pages a range prints, in printing order: first to last by the step
// every (reverse: last down to first). last is the range's last page
// after the open end and the page count were taken into account.
std::vector<int32_t> FMrangePages(int32_t first, int32_t last, int32_t every, bool reverse);
// The range's last page: the given one (0 = open), cut to a known page
// count (0 = not known; an open range then stays open: 0).
int32_t FMrangeLast(int32_t givenLast, int32_t pageCount);

// The page number (RM_PAGEVALUE_NUMBER: the page counter of the page
// being laid out plus the page-number offset minus 1) or the page count
// (RM_PAGEVALUE_COUNT, 0 until known) of a running report, for the
// special fields; false when the document is in no report run.
enum : uint16_t { RM_PAGEVALUE_NUMBER = 0, RM_PAGEVALUE_COUNT = 1 };
bool RMrunPageValue(FORMMGR *document, uint16_t which, int32_t *value);

// ---- progress and cancel --------------------------------------------------------------------------
// Formats string id with the document's name into the shared progress text
// and shows it in the dialog when it exists; answers the text.
const char *RMprogressText(FORMMGR *document, uint16_t stringId);
void RMshowPreparing(FORMMGR *document);
void RMshowPrinting(FORMMGR *document);
// The name the progress dialog shows: the title, the file name, the single
// table of the data model, or the object name.
void RMdocumentName(FORMMGR *document, char *out, size_t size);
// The progress dialog of the document (HWND value), 0 when none.
uintptr_t RMprintAbortWindow(const FORMMGR *document);
// All print warnings enabled again (at the start of a run).
void RMresetPrintWarnings(FORMMGR *report);

extern "C" {
// Opens (1) or closes (0) the print progress dialog of a report run; the
// dialog is kept in the report and in its partner (companion).
FMAPI void RMprogressDialog(FORMMGR *report, uint16_t open);
// 1 to go on, 0 to stop: lets the progress dialog process its messages,
// then answers 0 when the document (or its report) was cancelled, failed or
// its data changed, or a cancel was requested from outside.
FMAPI uint16_t CHECKFORCANCEL(FORMMGR *document);
// Shows a print warning in the status line (215, 217 and 230 at most once
// per run, the others always) and answers CHECKFORCANCEL.
FMAPI uint16_t PRINTERROR(FORMMGR *document, uintptr_t window, uint16_t beep, uint16_t stringId);

// ---- reports of the language bridge and the host ------------------------------------------------
// Prints a report file (D null) or a report document with the caller's
// PRINTOPTIONS (null: all defaults) and the restart option (0 to 4). 0 or
// the error: FMERR_NOTREPORT, FMERR_ABORTOPEN, SRVERR_NOMEM when the file
// cannot be opened, or the print's.
FMAPI uint16_t JOVPRINTREPORT(uintptr_t frame, const char *file, FORMMGR *report, uint16_t restart,
                              const uint8_t *options, uint16_t word1, uint16_t word2, const char *table);
// Prints a report document with the print dialog and destroys it.
FMAPI void RMICONPRINT(FORMMGR *report, uintptr_t window);

// ---- forms --------------------------------------------------------------------------------------
// Prints a form with the host's form print dialog: 0, FMERR_CANCELLED, or
// another error after posting it.
FMAPI uint16_t FMPRINT(FORMMGR *form);
// Prints a form without a dialog, from the job or the stored settings.
FMAPI uint16_t FMNODLGPRINTFORM(FORMMGR *form, const PRINTJOB *job, const uint16_t words[6]);
}

// ---- reports ----------------------------------------------------------------------------------
// Prints the running report R through its output document O: with the
// job given, or with the report print dialog (a cancel answers
// FMERR_STOPPED, not posted). 0 or the error (posted).
uint16_t RMprintLoop(FORMMGR *report, FORMMGR *output, const PRINTJOB *job);
// Draws the output document's page on show into its DC (the job's), strip
// by strip as the overflow mode says: 1, or negative when a sheet could not
// be begun.
int RMprintOutputPage(FORMMGR *output, int32_t strip);

// Prints the pages of the form's job into the job's printer DC; the status
// of the last page begun (negative: the job is to be aborted).
int16_t FMprintFormPages(FORMMGR *form, const PRINTJOB *job, SRVPRINTJOB *running);
