/* srvprint.h - the host's printer services: the print job record a
 * document hands over, the host's printer (paper, orientation, printable
 * area), the print dialogs, and the print job itself, whose pages are drawn
 * on the job's printer DC and become one PDF file.
 *
 * A job is started (SrvPrintReportStart, SrvPrintStart, or the form print
 * dialog), its pages begun one after another (the first by the start,
 * every later one by SrvPrintPageBegin) and ended once by SrvPrintJobEnd
 * with the status of the last page begun: a negative status, or a cancel,
 * aborts the job, and an aborted or failed job leaves no file behind (the
 * Windows layer writes the PDF under a temporary name and renames it when
 * the document ends). A job that was started must always be ended.
 *
 * Results: 0 success, SRVERR_CANCELLED when the user cancelled a dialog or
 * a job start, SRVERR_NODEVICEINFO when no printer is ready; page services
 * answer a negative status (SRVPRINT_FAILED) for a failed or aborted page.
 *
 * An interruption of the run (Ctrl-C, SrvRequestInterrupt in srv.h)
 * refuses a new job and aborts a running one when it ends. */
#ifndef SRVPRINT_H
#define SRVPRINT_H

#include <srv.h>

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SRVERR_CANCELLED 0x8C0D /* the user cancelled the print dialog or the job start */
#define SRVPRINT_FAILED  (-1)   /* a page could not be begun or printed */

/* The print job record (53 bytes in the stored layout: flags 1, copies 2,
 * first 4, last 4, offset 4, every 2, scale 2, layout 8, area 16, width 4,
 * height 4, orientation 2). */
typedef struct PRINTJOB {
  uint8_t flags;        /* PJF_* */
  uint16_t copies;      /* copies to print, at least 1 when printed */
  int32_t firstPage;    /* 1-based; 0 becomes 1 */
  int32_t lastPage;     /* 0 = up to the end */
  int32_t pageOffset;   /* number printed on the first page, at least 1 */
  int16_t every;        /* every n-th page; 0 or less becomes 1 */
  uint16_t scale;       /* percent, 100 by default */
  int32_t layout[2];    /* the last two values of the document's page layout block */
  int32_t area[4];      /* printer area, twips: left and top offset of the printable area,
                          unprintable width at the right and at the bottom (filled by SrvPageSetup) */
  int32_t pageW;        /* paper width, twips */
  int32_t pageH;        /* paper height, twips */
  uint16_t orientation; /* 0 keep the printer's own, 1 portrait, 2 landscape */
} PRINTJOB;

enum {
  PJF_ONEPAGE = 0x01,       /* the document has exactly one page: range 1 to 1 */
  PJF_OPTION2 = 0x02,       /* option passed on to the printer (on by default) */
  PJF_OPTION4 = 0x04,       /* option passed on to the printer (off by default) */
  PJF_REVERSE = 0x08,       /* reverse order */
  PJF_PRINTERCOPIES = 0x10, /* the printer makes the copies: one pass */
  PJF_OVERFLOW = 0x60,      /* overflow mode of pages wider than the paper (PJ_OVERFLOW_*) */
  PJF_OVERFLOWSHIFT = 5
};
enum {
  PJ_OVERFLOW_CUT = 0,    /* cut off */
  PJ_OVERFLOW_SHEETS = 1, /* the further strips on the next sheets right after the page */
  PJ_OVERFLOW_PASSES = 2  /* the further strips in further passes over the whole range */
};
#define PJ_TWIPS_PER_INCH 1440
#define PJ_A4_WIDTH       11906 /* twips: 210 mm */
#define PJ_A4_HEIGHT      16838 /* twips: 297 mm */

/* ---- the host's printer ---------------------------------------------- */
/* The printer's mode: orientation and paper size (twips, portrait). */
typedef struct SRVPRINTERMODE {
  uint16_t orientation; /* 1 portrait, 2 landscape */
  int32_t paperW, paperH;
} SRVPRINTERMODE;
SRVAPI uint16_t SrvGetPrinterMode(HWND host, SRVPRINTERMODE *mode);
/* Sets the printer's orientation (request 1; other requests do nothing). */
SRVAPI uint16_t SrvSetPrinterMode(HWND host, uint16_t request, uint16_t reserved, uint16_t orientation);
/* Takes the job's paper size and orientation (when given) for the next
 * job: the printer's paper becomes the job's page, at most 2.5 m a side. */
SRVAPI uint16_t SrvPrinterApply(HWND host, const PRINTJOB *job);
/* The printer back to A4 portrait (the host at start, and tests). */
SRVAPI void SrvResetPrinter(void);

/* The printer information block of an output document: the device's
 * resolution and the paper the document prints on. */
typedef struct SRVPRINTERINFO {
  HWND host;
  uint16_t instance;
  int32_t dpiX, dpiY; /* pixels per inch of the printer */
  SRVPRINTERMODE mode;
  uintptr_t dc; /* an information DC of the printer, for measuring */
} SRVPRINTERINFO;
SRVAPI uint16_t SrvPrinterInfoNew(HWND host, uint16_t instance, SRVPRINTERINFO **out);
/* Frees *block (null allowed) and clears it. */
SRVAPI void SrvPrinterInfoFree(SRVPRINTERINFO **block);

/* ---- print dialogs ------------------------------------------------------ */
/* The report print dialog: range, copies, reverse order, every n-th page;
 * 0 with the job updated, or SRVERR_CANCELLED. */
SRVAPI uint16_t SrvPrintReportDialog(HWND host, PRINTJOB *job);

typedef struct SRVPRINTJOB SRVPRINTJOB; /* a running print job */
/* The form print dialog: as the report dialog; on OK the job is started
 * (its first page begun) and returned in *out (null when nothing is to be
 * printed). 0, SRVERR_CANCELLED or the job start's error. */
SRVAPI uint16_t SrvPrintFormDialog(HWND host, HINSTANCE instance, PRINTJOB *job, const uint16_t words[6],
                                   SRVPRINTJOB **out);

/* ---- the print job -------------------------------------------------------- */
/* The file the next job writes (a PDF path, 1252 like every name the
 * runtime takes; written under its UTF-8 name); null or "" for the Windows
 * layer's default. Used by one job. */
SRVAPI void SrvSetPrintOutput(const char *path);
/* Starts a job titled `title` with its first page; 0, SRVERR_CANCELLED
 * (the run was interrupted), SRVERR_NODEVICEINFO or SRVERR_WRITE. */
SRVAPI uint16_t SrvPrintReportStart(HWND host, uint16_t instance, const char *title, SRVPRINTJOB **out);
/* Starts a job without a dialog; the six words are the host's (not read). */
SRVAPI uint16_t SrvPrintStart(HWND host, HINSTANCE instance, const uint16_t words[6], SRVPRINTJOB **out);
/* Ends the page drawn and begins the next: 1, or SRVPRINT_FAILED. */
SRVAPI int16_t SrvPrintPageBegin(SRVPRINTJOB *job);
/* Ends the job: with a status of 0 or more the last page is finished and
 * the file written, with a negative status (or after an interruption) the job
 * is aborted and leaves no file. Frees the job. Answers the status, or
 * SRVPRINT_FAILED when the file could not be written. */
SRVAPI int16_t SrvPrintJobEnd(HWND host, SRVPRINTJOB *job, int16_t status);
/* The job's printer DC (an HDC value). */
SRVAPI uintptr_t SrvPrintJobDC(const SRVPRINTJOB *job);
/* Pages begun so far in the job. */
SRVAPI int32_t SrvPrintJobPages(const SRVPRINTJOB *job);
/* Jobs started and not yet ended (for tests: every started job is ended). */
SRVAPI int32_t SrvPrintJobsOpen(void);

#ifdef __cplusplus
}
#endif

#endif
