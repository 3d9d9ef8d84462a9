/*
 * cvnrtran.h - the import and export library CVNRTRAN as its host sees it.
 *
 * The host loads the library, calls VOLTANEENTRY with message 0 once, then
 * for every transfer: INITIALIZESTRUCTURE (allocates and defaults a
 * TransferRequest), fills the file, table and options, and calls
 * DOIMPORTENGINE or DOEXPORTENGINE. Errors go to the request's error
 * context (category 0x8F, texts in the library's string table); the result
 * is 0 on success, 1 when the user declined to overwrite, else the code.
 *
 * The request is handed across the library boundary and allocated through
 * the host runtime (SrvAlloc/SrvFree). Its fields keep the historical order
 * and widths; the four far pointers of the 16-bit record are native
 * pointers here, so the fields after each of them sit later than in the
 * 4624-byte original (kTransferRequestLegacySize) by the pointers' extra
 * width and alignment.
 */
#ifndef CV_CVNRTRAN_H
#define CV_CVNRTRAN_H

#include <stddef.h>
#include <stdint.h>

#include <srv.h>
#include <win/types.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define CVNRTRAN_API __attribute__((visibility("default")))
#else
#define CVNRTRAN_API
#endif

/* File types of a transfer (TransferRequest.fileType). */
typedef enum TransferFileType {
  TFT_UNKNOWN = 0,   /* derive from the file name */
  TFT_DELIMITED = 1, /* delimited text */
  TFT_FIXED = 2,     /* fixed-length text */
  TFT_WB1 = 3,       /* notebook */
  TFT_WT1 = 4,
  TFT_WKT = 5,
  TFT_WK1 = 6,
  TFT_WKS = 7,
  TFT_XLS = 8,
  TFT_DOSTABLE = 9 /* DOS-version native table, export only */
} TransferFileType;
#define TFT_COUNT 10

/* Table kinds (TransferRequest.tableKind). */
#define TTK_UNKNOWN 0
#define TTK_NATIVE  1 /* .DB */
#define TTK_DBASE   2 /* .DBF */

#define TRANSFER_NAMELEN     144 /* file and table names, with the zero */
#define TRANSFER_CELLLEN     25  /* cell texts such as "B3" or "Seite:B3" */
#define TRANSFER_PAGES       256 /* notebook page names */
#define TRANSFER_PAGENAMELEN 16

struct RangeNode;

/* The request of one import or export. Zero-filled by INITIALIZESTRUCTURE
 * except for the defaults it sets. Text fields are 1252, zero-terminated. */
typedef struct TransferRequest {
  uint16_t ownerWindow;             /* host window (a handle value below 0x10000) */
  SRVERRCTX *errorContext;          /* receives every error of the transfer */
  char fileName[TRANSFER_NAMELEN];  /* foreign file (text or spreadsheet) */
  char tableName[TRANSFER_NAMELEN]; /* table, extension and alias prefix optional */
  char specTable[TRANSFER_NAMELEN]; /* field layout table of a silent fixed-text transfer */
  uint16_t fileType;                /* TransferFileType */
  uint16_t tableKind;               /* TTK_* */
  char firstCell[TRANSFER_CELLLEN]; /* first cell of a spreadsheet range; "" whole sheet */
  char lastCell[TRANSFER_CELLLEN];  /* last cell of the range */
  char pageNames[TRANSFER_PAGES][TRANSFER_PAGENAMELEN]; /* notebook pages */
  struct RangeNode *ranges;                             /* first node of a range scanner's list, or null */
  uint16_t fieldNamesRow;                               /* 1: first row holds / gets the field names */
  char separator;                                       /* field separator of delimited text */
  char quote;                                           /* quote character of delimited text; 0 none */
  char currency;                                        /* currency sign */
  char thousands;                                       /* thousands separator */
  uint16_t fourDigitYears;                              /* 1: dates carry four-digit years */
  uint16_t ansi;     /* 1: the text file is ANSI (1252), TRANSFER_CHARSET_UTF8 UTF-8 (imports), else OEM */
  uint16_t quoteAll; /* 1: every field of delimited text is quoted */
  uint16_t append;   /* 1: append to an existing table */
  uint16_t unused4606;
  void *styleTable; /* 8192-byte style table of the notebook import */
  uint16_t unused4612;
  const void *tableLd;    /* language driver of the table cursor (ENGLD) */
  uint16_t silent;        /* 1: no questions, no status texts, no dialog */
  uint16_t showProgress;  /* 1: progress dialog even when silent */
  uint16_t progressOwner; /* window owning the progress dialog; 0 ownerWindow */
} TransferRequest;

/* TransferRequest.ansi of a UTF-8 text file: a delimited import converts
 * it to ANSI first (refusing what ANSI lacks). */
#define TRANSFER_CHARSET_UTF8 2

/* Size of the record in the 16-bit original, whose far pointers were 4 bytes. */
#define kTransferRequestLegacySize 4624

/* One named range or page of a spreadsheet, as a range scanner lists them.
 * The first node of a list is the whole sheet, "(keine)". */
typedef struct RangeNode {
  struct RangeNode *prev;
  struct RangeNode *next;
  char name[258];
  char firstCell[TRANSFER_CELLLEN];
  char lastCell[TRANSFER_CELLLEN];
} RangeNode;

/* A format handler: takes the request, answers 0, 1 (overwrite declined)
 * or an error code it has posted. */
typedef uint16_t (*TransferHandler)(TransferRequest *request);

/* A job that moves data step by step under the progress dialog. */
typedef struct TransferJob TransferJob;
typedef int16_t (*TransferStepFn)(TransferJob *job);
struct TransferJob {
  TransferRequest *request;
  void *context;       /* the format handler's own context */
  uint8_t state[26];   /* format-specific state of the step routine */
  uint16_t isImport;   /* 1 import (dialog title "Importieren..."), 0 export */
  uint8_t state2[8];   /* format-specific state */
  uint16_t dialog;     /* progress dialog window, set by the dialog */
  uint8_t state3[4];   /* format-specific state */
  TransferStepFn step; /* one slice of work; answers percent, >= 100 finished */
};

/* The transfer error codes (category 0x8F); each is also its text's id. */
enum {
  TE_CELLORDER = 0x8F01,
  TE_RANGETOOBIG = 0x8F02,
  TE_STRINGCONVERT = 0x8F03,
  TE_SPECTABLE = 0x8F04,
  TE_BADINPUT = 0x8F05,
  TE_PASSWORD = 0x8F06,
  TE_FILECREATE = 0x8F07,
  TE_FILEOPEN = 0x8F08,
  TE_FILECLOSE = 0x8F09,
  TE_FILEREAD = 0x8F10,
  TE_FILEWRITE = 0x8F11,
  TE_DBOPEN = 0x8F12,
  TE_DBCLOSE = 0x8F13,
  TE_TABLECREATE = 0x8F14,
  TE_TABLEOPEN = 0x8F15,
  TE_TABLECLOSE = 0x8F16,
  TE_TABLELOCK = 0x8F17,
  TE_FIELDDESCS = 0x8F18,
  TE_CURPROPS = 0x8F19,
  TE_FIELDGET = 0x8F20,
  TE_FIELDPUT = 0x8F21,
  TE_NEXTRECORD = 0x8F22,
  TE_INSERT = 0x8F23,
  TE_TOSTART = 0x8F24,
  TE_RECCOUNT = 0x8F25,
  TE_BLANKREC = 0x8F26,
  TE_XLSINDEX = 0x8F27,
  TE_NOTXLS = 0x8F28,
  TE_TABLENAME = 0x8F29,
  TE_FILENAME = 0x8F30,
  TE_NOTIMPORTSPEC = 0x8F31,
  TE_NOTEXPORTSPEC = 0x8F32,
  TE_RECORDLENGTH = 0x8F33,
  TE_PAGENAME = 0x8F34,
  TE_TOOLITTLEDATA = 0x8F35,
  TE_RECORDSSKIPPED = 0x8F36,
  TE_RECORDSIZE = 0x8F37,
  TE_CANCELLED = 0x8F38,
  TE_EXPORT256 = 0x8F39,
  TE_EXPORTSELF = 0x8F40,
  TE_NODOSFIELDS = 0x8F41
};

/* The extension entry: 0 initialise, 8 memory query; others answer 0. */
CVNRTRAN_API uint32_t VOLTANEENTRY(uint16_t handle, uint16_t message, uint16_t spare, void *pointer);
/* The values of the entry protocol the host checks. */
#define VOLTANE_HANDSHAKE 0x564F4C54u /* answer of message 0 */
#define VOLTANE_MEMMARKER 0x4D45u     /* low word of the answer of message 8 */

CVNRTRAN_API uint16_t TransferErrorModule(ErrorTextRequest *request);

CVNRTRAN_API int INITIALIZESTRUCTURE(uint16_t ownerWindow, TransferRequest **request, uint16_t quiet);
CVNRTRAN_API uint16_t FILETYPEBYNAME(TransferRequest *request);
CVNRTRAN_API uint16_t DOIMPORTENGINE(TransferRequest *request);
CVNRTRAN_API uint16_t DOEXPORTENGINE(TransferRequest *request);
CVNRTRAN_API void CLEANUPLINKEDLIST(HWND dialog, TransferRequest *request);
/* The progress dialog's procedure (dialog 1209); lParam of WM_INITDIALOG is the job. */
CVNRTRAN_API BOOL CANCELDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
/* Runs a job: silently, or under the progress dialog. Answers 1 when the
 * job ran to its end, 0 when the user cancelled (the handler then posts
 * TE_CANCELLED). */
CVNRTRAN_API int RunTransferJob(TransferJob *job);
/* Calls the step routine until it answers 100 or more; the last answer. */
CVNRTRAN_API int16_t RunJobSilently(TransferJob *job);

/* Range scans of spreadsheets for the host's range dialog: fill empty
 * range texts with the whole sheet and hang the named ranges on the
 * request (head "(keine)"). Excel (XLS) and DOS worksheets (WKS, WK1, WKT,
 * WT1). */
CVNRTRAN_API uint16_t EXCELSCANFORRANGES(TransferRequest *request);
CVNRTRAN_API uint16_t SHEETSCANFORRANGES(TransferRequest *request);
/* Step routines of the worksheet import and export jobs. */
CVNRTRAN_API int16_t SOULOFTHEMACHINE(TransferJob *job);
CVNRTRAN_API int16_t SOULOFTHEEXPORT(TransferJob *job);

/* Notebooks (WB1): the scan fills empty range texts with the notebook's
 * dimensions, stores the page names and the style table (8192 bytes,
 * SrvAlloc'ed; the caller frees it with the request) in the request and
 * hangs the pages and named blocks on it (head "(keine)"); range texts are
 * page-qualified ("Seite:B3"). Step routines of the import and export. */
CVNRTRAN_API uint16_t ScanNotebook(TransferRequest *request);
CVNRTRAN_API int16_t SOULOFTHEBOOKIM(TransferJob *job);
CVNRTRAN_API int16_t SOULOFTHEBOOKEX(TransferJob *job);

#ifdef __cplusplus
}
#endif

#endif /* CV_CVNRTRAN_H */
