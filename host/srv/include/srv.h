/*
 * srv.h - the host runtime services ("Srv" names) that the libraries of the
 * system call: the allocator, error contexts and the error display, streams
 * of tagged records on files and in memory, path resolution, display
 * formats of money, numbers, dates, times and timestamps, and the session
 * record with its desktop.
 *
 * Everything here has C linkage and is exported from the shared library
 * cvsrv. The runtime is single-threaded like the message thread that calls
 * it. Text is bytes in code page 1252; file names become UTF-8 only when a
 * file is opened on disk.
 *
 * Results: 16-bit status words, 0 for success; the runtime's own codes have
 * the owner byte 0x81 (SRVERR_*).
 */
#ifndef CV_SRV_H
#define CV_SRV_H

#include <stddef.h>
#include <stdint.h>

#if __has_include(<win/types.h>)
#include <win/types.h>
#else
struct HWND__;
typedef struct HWND__ *HWND;
struct HINSTANCE__;
typedef struct HINSTANCE__ *HINSTANCE;
#endif

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define SRVAPI __attribute__((visibility("default")))
#else
#define SRVAPI
#endif

/* ------------------------------------------------------------------ */
/* Result codes of the runtime (owner byte 0x81)                       */
/* ------------------------------------------------------------------ */
#define SRV_OK              0x0000
#define SRVERR_NOMEM        0x8101 /* out of memory */
#define SRVERR_FAILED       0x8102 /* general failure; also "no text" from a text provider */
#define SRVERR_BADRECORD    0x8110 /* record structure damaged (bad length, read past a record) */
#define SRVERR_ACCESS       0x8111 /* no permission to open the file */
#define SRVERR_NOTFOUND     0x8112 /* file or directory not found */
#define SRVERR_TRUNCATED    0x8113 /* the file ends inside a record or a read */
#define SRVERR_WRITE        0x8114 /* the file could not be written */
#define SRVERR_BADSTREAM    0x8115 /* the stream is not open in the mode the call needs */
#define SRVERR_READONLY     0x8117 /* the file or directory is read-only */
#define SRVERR_OLDVERSION   0x811A /* the stored version cannot be read: item skipped */
#define SRVERR_WRONGKIND    0x811F /* wrong kind of file */
#define SRVERR_BADNAME      0x812A /* empty or too long name */
#define SRVERR_NONAME       0x812B /* the document has no file name */
#define SRVERR_NOALIAS      0x812C /* unknown alias in a name */
#define SRVERR_BADDATE      0x8131 /* text is not a valid date */
#define SRVERR_BADTIME      0x8132 /* text is not a valid time */
#define SRVERR_BADNUMBER    0x8133 /* text is not a valid number */
#define SRVERR_BADTIMESTAMP 0x8134 /* text is not a valid timestamp */
#define SRVERR_RANGE        0x8135 /* value out of the range of its type */
#define SRVERR_BADFORMAT    0x8136 /* unknown display format id */
#define SRVERR_BADLOGICAL   0x8137 /* text is not a logical value */
#define SRVERR_NOFRAME      0xFFFF /* error frame closed that was never opened */

/* Longest path the runtime builds, terminating zero included. Callers of
 * SrvFullPathName and SrvNameToEngine pass buffers of this size. */
#define SRV_MAXPATH 260

/* ------------------------------------------------------------------ */
/* Memory                                                              */
/* ------------------------------------------------------------------ */
/* Zero-filled block, or null when memory runs out (callers then report
 * SRVERR_NOMEM). A count of 0 gives a valid, freeable block. */
SRVAPI void *SrvAlloc(size_t count);
/* Frees a block of SrvAlloc, SrvRealloc or SrvStrDup; null is allowed. */
SRVAPI void SrvFree(void *block);
/* Resizes a block (null block: like SrvAlloc); bytes added are zero. On
 * failure null is returned and the old block stays valid. */
SRVAPI void *SrvRealloc(void *block, size_t count);
/* Copy of a zero-terminated text (null text gives null), freed with SrvFree. */
SRVAPI char *SrvStrDup(const char *text);
/* Test hook: the next `count` allocations (SrvAlloc, SrvRealloc, SrvStrDup)
 * fail as if memory ran out. 0 switches failing off. */
SRVAPI void SrvTestFailAllocations(unsigned count);
/* Test hook: after `successes` more allocations succeed, the next one
 * fails (once); SrvTestAllocationFailPending answers nonzero while that
 * failure has not happened yet (so a test can tell it ran past every
 * allocation of the operation). SrvTestFailAllocations(0) switches it off. */
SRVAPI void SrvTestFailAllocationAfter(unsigned successes);
SRVAPI int SrvTestAllocationFailPending(void);
/* Number of blocks currently allocated (for leak checks in tests). */
SRVAPI size_t SrvAllocatedBlocks(void);

/* ------------------------------------------------------------------ */
/* Session, desktop and windows                                        */
/* ------------------------------------------------------------------ */
/* One 16-byte entry of the session's record stack (the forms engine keeps
 * the state of a shown error in word 1 of the last entry). */
typedef struct SRVRECORDENTRY {
  uint16_t words[8];
} SRVRECORDENTRY;

/* What SrvNotify hands on: the class id of the sender, a word of the
 * notice, and the document concerned. */
typedef struct SRVNOTIFYPACKET {
  uint16_t classId;
  uint16_t word;
  void *document;
} SRVNOTIFYPACKET;

typedef struct SRVSESSION SRVSESSION;
/* One floating property palette of a desktop: in use while inUse is
 * nonzero; its callback hears of the selected object (code, object, four
 * zero words, the session's palette table, 0) with the codes of the forms
 * engine (1 an object is shown, 2 one of its properties, 3 the end of its
 * properties, 4 it is no longer selected). */
typedef uint16_t (*SRVPALETTEPROC)(uint16_t code, void *object, uint16_t, uint16_t, uint16_t, uint16_t,
                                   struct SRVPALETTE *table, uint16_t);
typedef struct SRVPALETTE {
  uint16_t inUse;
  SRVPALETTEPROC callback;
  void *data; /* the palette's own */
} SRVPALETTE;
enum { SRV_PALETTES = 5 };
/* The error context of a desktop is its session record. */
typedef struct SRVSESSION SRVERRCTX;

/* Session flags (SRVSESSION flags). */
enum {
  SRVSF_BREAK = 0x0001,         /* the user pressed Ctrl+Break in a running form */
  SRVSF_OBJECTSESSION = 0x0002, /* the object-system session was started */
};

/* The session record. One exists per desktop (the default session serves
 * every window that belongs to no registered desktop). The session record
 * is also the error context of its desktop. Fields below are public because
 * the libraries keep state of their own in them; everything else of the
 * session is reached through functions. */
struct SRVSESSION {
  uint16_t flags;          /* SRVSF_* */
  HWND desktopWindow;      /* the host frame of this desktop, or null */
  HWND viewerWindow;       /* the project viewer's window, or null */
  uint16_t recordCount;    /* entries in records[] */
  SRVRECORDENTRY *records; /* record stack, SrvAlloc'ed by its owner */
  void *sheetRegistry;     /* style-sheet registry of the forms engine */
  void *internal;          /* runtime state (error frames, aliases, lists) */
  /* The project viewer's part, set by the viewer library when the host
   * initialises it: 1 when a viewer can be opened (0 before), and the
   * routine the host calls to show the viewer (null before). */
  uint16_t viewerAvailable;
  void (*showViewer)(HWND window);
  /* The floating property palettes of the forms engine's desktop. */
  SRVPALETTE palettes[SRV_PALETTES];
  /* The OLE-support library's service object of the desktop (null: OLE is
   * not available), set by the host; and the number of OLE sites whose
   * object shows itself (in place or open), kept by the forms engine. */
  void *oleService;
  int16_t oleHiddenSites;
};

/* The process-wide default session (created on first use). */
SRVAPI SRVSESSION *SrvDefaultSession(void);
/* A new, separate session (tests, a second desktop). Free with SrvSessionFree. */
SRVAPI SRVSESSION *SrvSessionNew(void);
SRVAPI void SrvSessionFree(SRVSESSION *session);

/* Makes `frame` the host frame window of the session's desktop. */
SRVAPI void SrvSetDesktopWindow(SRVSESSION *session, HWND frame);
/* The session of the desktop a window belongs to: the session whose frame
 * is the window or one of its parents or owners; else the default session. */
SRVAPI SRVSESSION *SrvSessionOfWindow(HWND window);
SRVAPI SRVSESSION *SrvSessionRecord(HWND window);
/* The host frame window of the window's desktop (null when none is set). */
SRVAPI HWND SrvDesktopWindowOf(HWND window);
/* The error context of the window's desktop (its session record). */
SRVAPI SRVSESSION *SrvErrorContextOf(HWND window);

/* Window list of a desktop: document and tool windows the host knows. */
SRVAPI uint16_t SrvAddWindow(SRVSESSION *session, HWND window, uint16_t kind);
SRVAPI uint16_t SrvRemoveWindow(SRVSESSION *session, HWND window);
/* Number of listed windows; SrvWindowAt gives entry i (null past the end). */
SRVAPI uint16_t SrvWindowCount(SRVSESSION *session);
SRVAPI HWND SrvWindowAt(SRVSESSION *session, uint16_t index, uint16_t *kind);

/* Working directory and aliases of a session. Directories are kept as
 * given (1252 text, backslashes turned to slashes). */
SRVAPI uint16_t SrvSetWorkingDirectory(SRVSESSION *session, const char *directory);
SRVAPI const char *SrvWorkingDirectory(SRVSESSION *session);
/* Adds or replaces an alias (names compare case-blind); a null directory
 * removes it. */
SRVAPI uint16_t SrvSetAlias(SRVSESSION *session, const char *alias, const char *directory);
/* The directory of an alias, or null. An alias the session does not know
 * is asked of the resolver (when one is set) and kept when it answers. */
SRVAPI const char *SrvAliasDirectory(SRVSESSION *session, const char *alias);
/* The host's resolver of aliases the session does not know (the engine's
 * configuration): fills dir (size bytes, 1252) and answers 1, else 0. */
typedef int (*SRVALIASRESOLVER)(const char *alias, char *dir, size_t size);
SRVAPI void SrvSetAliasResolver(SRVALIASRESOLVER resolver);

/* Notices to the desktop. A hook set with SrvSetNotifyHook receives every
 * notice (the host logs them); without one they are only counted. */
typedef void (*SRVNOTIFYHOOK)(void *user, SRVSESSION *session, uint16_t code, const SRVNOTIFYPACKET *packet);
SRVAPI void SrvSetNotifyHook(SRVNOTIFYHOOK hook, void *user);
SRVAPI uint16_t SrvNotify(SRVSESSION *session, uint16_t code, const SRVNOTIFYPACKET *packet);

/* Tool callbacks: a tool window (the project viewer) asks to be told when
 * files of the desktop changed. The callback gets its record and the
 * arguments of SrvNotifyFilesChanged. */
typedef void (*SRVTOOLCALLBACK)(void *record, uint16_t flag, uint16_t kind, const char *name);
SRVAPI uint16_t SrvAddToolCallback(HWND frame, SRVTOOLCALLBACK callback, uint16_t dataSegment, void *record);
SRVAPI uint16_t SrvRemoveToolCallback(HWND frame, SRVTOOLCALLBACK callback, void *record);
/* Files of the desktop changed (after a save under a new name, an import or
 * an export): calls every tool callback of the frame's desktop. `flag` 1
 * with a file kind and a name, or 0 with kind 0 and a null name for "some
 * files changed". */
SRVAPI uint16_t SrvNotifyFilesChanged(HWND frame, uint16_t flag, uint16_t kind, const char *name);

/* Document windows and the display. */
/* Brings the host's windows up to date before an error is shown. */
SRVAPI void SrvPrepareErrorDisplay(HWND hostWindow);
/* Offers a status text to the runtime first; nonzero when the runtime takes
 * it over (the caller then shows nothing). This runtime never does: 0. */
SRVAPI uint16_t SrvStatusText(SRVERRCTX *context, uint16_t reason, const char *text);
/* Posts a message to a window; nonzero when posted. */
SRVAPI int SrvPostMessage(HWND window, unsigned message, uintptr_t wParam, intptr_t lParam);
/* Takes a document window out of the window list of the host window's
 * desktop (of the window's own desktop when hostWindow is null). */
SRVAPI uint16_t SrvRemoveDocumentWindow(HWND hostWindow, HWND window);
/* The device that measures text: 1 screen (default), 2 printer. */
SRVAPI void SrvSetMeasureDevice(uint16_t reserved, uint16_t device);
SRVAPI uint16_t SrvMeasureDevice(void);

/* Releases a database handle opened for a transfer. Recorded only: the
 * engine session belongs to the engine binding. */
SRVAPI uint16_t SrvCloseDatabase(SRVSESSION *session, uint32_t database);
/* Number of SrvCloseDatabase calls and the last handle (for tests). */
SRVAPI unsigned SrvClosedDatabaseCount(uint32_t *lastHandle);

/* Trace output: printf-like; prints to stderr only when tracing is on
 * (environment CV_TRACE=1, or SrvSetTracing). */
SRVAPI void SrvDebugPrint(const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
SRVAPI void SrvSetTracing(int on);

/* An interruption of the run (the user pressed Ctrl-C): SrvRequestInterrupt
 * only sets a flag, so a signal handler may call it; long work (the
 * engine's record reads, writes and copies) asks SrvInterruptRequested and
 * stops with an error, so that its normal failure path cleans up. */
SRVAPI void SrvRequestInterrupt(void);
SRVAPI int SrvInterruptRequested(void);

/* ------------------------------------------------------------------ */
/* Error contexts                                                      */
/* ------------------------------------------------------------------ */
/* An error context collects posted codes between SrvErrorBegin and the
 * matching SrvErrorEnd; frames nest, and only the outermost end shows what
 * was collected (then forgets it). Severity 1 is a normal error; severity 0
 * marks a code that is kept (pending, peekable) but never shown, such as a
 * user cancel. */

SRVAPI uint16_t SrvErrorBegin(SRVERRCTX *context);
/* Closes a frame; the outermost close shows the pending errors through the
 * display and clears them. Returns 0, or SRVERR_NOFRAME without an open
 * frame (the nesting count stays 0). */
SRVAPI uint16_t SrvErrorEnd(SRVERRCTX *context);
/* Current nesting depth of the context's frames. */
SRVAPI int SrvErrorDepth(SRVERRCTX *context);
/* Posts a code (0 is ignored). Returns 0. */
SRVAPI uint16_t SrvErrorPost(SRVERRCTX *context, uint16_t code, uint16_t severity);
/* Posts a code with its own ready text (1252) in place of the provider's. */
SRVAPI uint16_t SrvErrorPostText(SRVERRCTX *context, uint16_t code, uint16_t severity, const char *text);
/* Number of pending errors into *pending; returns 0. */
SRVAPI uint16_t SrvErrorPending(SRVERRCTX *context, uint16_t *pending);
/* The first pending error: code and severity (0 and 0 when none). Returns 0
 * when one was pending, else SRVERR_FAILED. */
SRVAPI uint16_t SrvErrorPeek(SRVERRCTX *context, uint16_t *code, uint16_t *severity);
/* Discards the pending errors without showing them. */
SRVAPI void SrvErrorReset(SRVERRCTX *context);
SRVAPI void SrvErrorClear(SRVERRCTX *context);
/* Shows the pending errors now (those of severity 0 are dropped unshown)
 * and clears them. Returns the button of the display's answer (IDOK 1 by
 * default, 0 when nothing was shown). `mode` is handed to the display. */
SRVAPI uint16_t SrvErrorShow(SRVERRCTX *context, uint16_t mode);

/* Text providers: the record a provider fills for one code. The provider
 * sets the module instance and string id of the text (and the words named
 * below to 0) and returns 0, or returns nonzero when it has no text. */
typedef struct ErrorTextRequest {
  uint16_t code;      /* in: the error code */
  uint16_t spare;     /* left alone by providers */
  uint16_t reserved;  /* set to 0 by providers */
  HINSTANCE instance; /* out: module whose string table holds the text */
  uint16_t stringId;  /* out: id of the text in that string table */
  uint16_t extra1;    /* set to 0 by providers */
  uint16_t extra2;    /* set to 0 by providers */
} ErrorTextRequest;

typedef uint16_t (*SRVERRTEXTPROC)(ErrorTextRequest *request);

/* Registers the provider of the texts whose code has the given high byte
 * (owner byte). A later registration for the same byte replaces the
 * earlier one. Providers are process-wide; the context may be null. */
SRVAPI uint16_t SrvRegisterErrorTexts(SRVERRCTX *context, uint16_t ownerByte, SRVERRTEXTPROC provider);
/* Loads string `id` of a module into buf; returns its length (0 when
 * missing). The runtime uses it for provider texts; the host installs the
 * Windows layer's LoadString here. */
typedef int (*SRVSTRINGLOADER)(HINSTANCE instance, unsigned id, char *buf, int size);
SRVAPI void SrvSetStringLoader(SRVSTRINGLOADER loader);
/* The text of a code as the display shows it (1252): the provider's text,
 * the runtime's own text for 0x81 codes, or a generic text; returns the
 * length. The code itself is not part of the text. */
SRVAPI size_t SrvErrorText(uint16_t code, char *buf, size_t size);

/* The error display. The runtime calls it with every error it shows; the
 * answer is the button pressed. The default writes "Fehler 0xCODE: text"
 * to stderr (as UTF-8) and answers 1; tests and the command line replace
 * it. Returns the previous display. */
typedef uint16_t (*SRVERRDISPLAY)(void *user, SRVERRCTX *context, uint16_t code, uint16_t severity,
                                  const char *text, uint16_t mode);
typedef struct SRVERRDISPLAYHOOK {
  SRVERRDISPLAY display;
  void *user;
} SRVERRDISPLAYHOOK;
SRVAPI SRVERRDISPLAYHOOK SrvSetErrorDisplay(SRVERRDISPLAY display, void *user);

/* ------------------------------------------------------------------ */
/* Streams of tagged records                                           */
/* ------------------------------------------------------------------ */
/* A stream moves raw bytes (SrvStreamRead/Write) and frames them into
 * tagged records. A record is a word tag and a word length counting the
 * whole record, these 4 bytes included (short form); a record longer than
 * 0xFFFF bytes has the length word 0 followed by a dword length counting
 * the whole record including its 8 header bytes (long form). The writer
 * picks the form when the record closes. Records nest. While reading, every
 * read, record header and skip is bounded by the innermost open record (and
 * the end of the data): reading over it is refused with SRVERR_BADRECORD
 * (SRVERR_TRUNCATED at the end of the data) and moves nothing. */
#define SRVSTREAM_READ 0x0001 /* open an existing file for reading */
#define SRVSTREAM_WRITE                                                                                      \
  0x0002 /* create or replace a file; it replaces the old file only
                                   when the stream closes without error */

typedef struct SRVSTREAM SRVSTREAM;

/* Record header as the caller sees it. Writing: set tag (length 0) before
 * SrvStreamBeginRecord; SrvStreamEndRecord fills length (the whole record)
 * and longForm. Reading: SrvStreamBeginRecord fills all fields. */
typedef struct SRVRECORD {
  uint16_t tag;
  uint16_t length;      /* short form: whole length (4..0xFFFF); long form: 0 */
  uint32_t totalLength; /* whole length in either form, header included */
  uint32_t dataLength;  /* content length (without the header) */
  uint16_t longForm;    /* 1 when the record uses the long form */
} SRVRECORD;

/* Opens a file stream. `window` is recorded (errors of the caller go to
 * its desktop); `name` is a full path (1252). mode is SRVSTREAM_READ or
 * SRVSTREAM_WRITE; any other bit (a source other than a named file) is
 * refused with SRVERR_BADSTREAM. Errors: SRVERR_NOTFOUND, SRVERR_ACCESS,
 * SRVERR_READONLY, SRVERR_BADNAME, SRVERR_NOMEM. */
SRVAPI uint16_t SrvStreamOpen(SRVSTREAM **stream, HWND window, const char *name, uint16_t mode);
/* Memory streams: reading a copy of `size` bytes, or writing into a
 * growing buffer (data null, mode SRVSTREAM_WRITE). */
SRVAPI uint16_t SrvStreamOpenMemory(SRVSTREAM **stream, const void *data, size_t size, uint16_t mode);
/* The bytes written so far to a memory stream (valid until the next write
 * or the close). */
SRVAPI uint16_t SrvStreamMemoryData(SRVSTREAM *stream, const void **data, size_t *size);
/* Closes and frees the stream. A writing file stream with a failed write or
 * a record still open discards what it wrote and leaves any old file as it
 * was (SRVERR_WRITE / SRVERR_BADRECORD). */
SRVAPI uint16_t SrvStreamClose(SRVSTREAM *stream);
/* Marks a writing stream as failed: its close then discards what was
 * written and leaves any old file as it was (the close answers SRVERR_WRITE). */
SRVAPI void SrvStreamAbandon(SRVSTREAM *stream);

SRVAPI uint16_t SrvStreamWrite(SRVSTREAM *stream, const void *buffer, size_t count);
/* Reads exactly count bytes, or fails and moves nothing. */
SRVAPI uint16_t SrvStreamRead(SRVSTREAM *stream, void *buffer, size_t count);

/* Writing: opens a record (tag from *record) at the end of the data.
 * Reading: reads the next record header into *record and enters it. */
SRVAPI uint16_t SrvStreamBeginRecord(SRVSTREAM *stream, SRVRECORD *record);
/* Writing: completes the innermost record's length (record may be null).
 * Reading: moves past the rest of the innermost record. */
SRVAPI uint16_t SrvStreamEndRecord(SRVSTREAM *stream, SRVRECORD *record);
/* Reading: the next count bytes of the current record in memory (*data
 * stays valid until the next call on the stream). */
SRVAPI uint16_t SrvStreamRecordData(SRVSTREAM *stream, size_t count, const void **data);
/* Bytes of content left in the innermost open record (reading), or the
 * content written so far (writing); 0 when no record is open. */
SRVAPI uint32_t SrvStreamRecordRemaining(SRVSTREAM *stream);
/* Depth of open records (0 at the top level). */
SRVAPI int SrvStreamRecordDepth(SRVSTREAM *stream);

/* Absolute position in the stream; seek origins as in C: 0 from the start
 * of the stream, 1 from the position, 2 from the end of the innermost open
 * record (reading) or of the data. Reading: the target must lie inside the
 * content of the innermost open record. Writing: only with no record open,
 * within what was written (later writes overwrite, then extend). */
SRVAPI uint32_t SrvStreamTell(SRVSTREAM *stream);
SRVAPI uint16_t SrvStreamSeek(SRVSTREAM *stream, int32_t offset, int origin);
SRVAPI uint32_t SrvStreamSize(SRVSTREAM *stream);

/* The stream's format-version field: a document reader hands the version
 * of its file header to the stream, where section readers consult it. */
SRVAPI void SrvStreamSetFormatVersion(SRVSTREAM *stream, uint16_t version);
SRVAPI uint16_t SrvStreamFormatVersion(SRVSTREAM *stream);

/* Writing: one whole record, tag and `size` bytes of content (data may be
 * null when size is 0), with no record left open. Errors are those of
 * SrvStreamBeginRecord, SrvStreamWrite and SrvStreamEndRecord: SRVERR_BADSTREAM
 * on a reading stream or one positioned inside its data, SRVERR_WRITE after
 * a failed write, SRVERR_NOMEM. */
SRVAPI uint16_t SrvStreamWriteRecord(SRVSTREAM *stream, uint16_t tag, const void *data, size_t size);

/* Reading: called once a record with its whole content in memory (data null
 * when the record is empty; valid until the next call on the stream). The
 * record is open while it runs; a nonzero answer stops the loop. */
typedef uint16_t (*SRVRECORDREADER)(void *context, const SRVRECORD *record, const void *data);
/* Reading: the records that follow, one after another, up to and including
 * the first whose tag is endTag, which is entered and left without a call.
 * Each record is checked against the innermost open record and the data
 * before anything of it is read: a record that claims more bytes than are
 * there is refused (SRVERR_TRUNCATED when the data ends first,
 * SRVERR_BADRECORD when an enclosing record does or a length is
 * impossible), and a missing end record ends the same way. Answers 0 once
 * the end record is left; otherwise the first error, of the stream or of
 * `each`, with the failing record still open. SRVERR_BADSTREAM for a
 * writing stream or a null `each`. */
SRVAPI uint16_t SrvStreamReadRecords(SRVSTREAM *stream, uint16_t endTag, SRVRECORDREADER each, void *context);

/* ------------------------------------------------------------------ */
/* Sections of document files                                          */
/* ------------------------------------------------------------------ */
/* The runtime's descriptor of a section tag of a document file (0xFE00
 * stands for the file as a whole): word 0 the version written, word 1 the
 * oldest version still read, word 2 reserved. Nonzero when the tag is
 * known; an unknown tag leaves out unchanged and answers 0. */
#define SRVSECT_FILE 0xFE00
SRVAPI int SrvFileSectionInfo(uint16_t tag, uint16_t out[3]);

/* Font and format tables of a document file: the fonts and display formats
 * the saved objects use, collected during the save and mapped back after a
 * load. Each table is a word count followed by its entries (a word id and a
 * zero-ended name per font; a word id per format). Nothing collects
 * entries yet, so the tables are written empty; a reader checks the count
 * against the record and answers SRVERR_BADRECORD when it does not fit. */
SRVAPI void SrvFontTableBeginSave(void);
SRVAPI uint16_t SrvFontTableWrite(SRVSTREAM *stream);
SRVAPI void SrvFontTableEndSave(void);
SRVAPI uint16_t SrvFontTableRead(SRVSTREAM *stream, uint16_t version);
SRVAPI void SrvFontTableEndLoad(void);
SRVAPI void SrvFormatTableBeginSave(void);
SRVAPI uint16_t SrvFormatTableWrite(SRVSTREAM *stream);
SRVAPI void SrvFormatTableEndSave(void);
SRVAPI uint16_t SrvFormatTableRead(SRVSTREAM *stream, uint16_t version);
SRVAPI void SrvFormatTableEndLoad(void);

/* ------------------------------------------------------------------ */
/* Drawing of frames and fills                                         */
/* ------------------------------------------------------------------ */
/* A frame as the painter takes it: style (0 solid, 1-4 patterned lines
 * one pixel wide: 1 dotted, 2 dashed, 3 dash-dot, 4 dash-dot-dot; 5 none;
 * 6 double, 7 inset, 8 raised), RGB colour, thickness in device pixels. */
typedef struct SRVFRAME {
  uint8_t style;
  uint32_t colour;
  int16_t thickness;
} SRVFRAME;
/* A fill: RGB colour (0x00FFFFFF none), pattern byte (SRVPAT_*; bit 0x80
 * a device of low resolution: solid instead of a hatch). */
typedef struct SRVFILL {
  uint32_t colour;
  uint8_t pattern;
  uint8_t extra;
} SRVFILL;
/* Pattern codes: 0 none, 1 solid, 2 falling diagonal hatch, 3 cross
 * hatch, 4 rising diagonal hatch, 5 diagonal cross hatch, 6 horizontal
 * lines, 7 vertical lines; higher codes draw no pattern. */
enum {
  SRVPAT_NONE = 0,
  SRVPAT_SOLID = 1,
  SRVPAT_FALLING = 2,
  SRVPAT_CROSS = 3,
  SRVPAT_RISING = 4,
  SRVPAT_DIAGCROSS = 5,
  SRVPAT_HORIZONTAL = 6,
  SRVPAT_VERTICAL = 7,
  SRVPAT_LAST = 7,
  SRVPAT_COARSE = 0x80
};
/* Draws background (0xFFFFFFFF transparent), fill and frame into the
 * device rectangle (left, top, right, bottom). */
SRVAPI uint16_t SrvDrawFrame(uintptr_t dc, const int32_t rect[4], uint32_t background, SRVFILL fill,
                             SRVFRAME frame);
/* Shrinks a device rectangle by what a frame of that style and device
 * thickness covers (style 5: nothing; double style: three thicknesses). */
SRVAPI void SrvAdjustFrameRect(int32_t rect[4], uint8_t style, int16_t thickness);
/* A polyline of count points (x, y pairs, device pixels) with the pen of a
 * frame record (GDI pen style, colour, width; style 5 draws nothing). */
SRVAPI void SrvDrawPolyline(uintptr_t dc, const int32_t *xy, int count, SRVFRAME pen);
/* A line between the two ends (x0, y0, x1, y1) with its pen: straight
 * (kind 0) or the quarter ellipse through both ends (kind SRVLINE_CURVE),
 * centred at the corner (x0, y1) when both coordinates grow or both
 * shrink, else at (x1, y0); arrows 1 puts a head at the second end, 2 at
 * both ends. */
enum { SRVLINE_STRAIGHT = 0, SRVLINE_CURVE = 2 };
SRVAPI void SrvDrawLineEnds(uintptr_t dc, const int32_t ends[4], SRVFRAME pen, uint8_t kind, uint8_t arrows);
/* The ellipse inscribed in the device rectangle: filled with the colour
 * (0xFFFFFFFF none), then the pattern (SRVPAT_*) in its colour, then its
 * outline stroked inside the rectangle with the frame's pen. */
SRVAPI void SrvDrawEllipse(uintptr_t dc, const int32_t rect[4], uint32_t fillColour, SRVFILL pattern,
                           SRVFRAME frame);
/* A button face in the device rectangle: a raised (or, pressed, sunken)
 * push button, or the radio circle or check box of a mark size (pixels;
 * 0: 13 or the height) at the left edge, centred vertically. Flags:
 * SRVBTN_ON the on state (dot or cross), SRVBTN_PRESSED pressed. */
enum { SRVBTN_PUSH = 0, SRVBTN_RADIO = 1, SRVBTN_CHECK = 2 };
enum { SRVBTN_ON = 0x01, SRVBTN_PRESSED = 0x10 };
SRVAPI void SrvDrawButtonFace(uintptr_t dc, uint16_t docFlag, const int32_t rect[4], int32_t markW,
                              int32_t markH, uint8_t kind, uint8_t style, uint16_t flags);
/* Inverts the device rectangle on the DC. */
SRVAPI void SrvInvertRect(uintptr_t dc, const int32_t rect[4]);
/* Pixels per inch of the screen (96 unless set for tests). */
SRVAPI int SrvScreenPixelsPerInch(void);
SRVAPI void SrvSetScreenPixelsPerInch(int ppi);
/* The output device of a host window: kind 1 screen, 2 printer (set by
 * the host while it prints), and its resolution as two values; 0x8C05
 * when the host gives no information. */
#define SRVERR_NODEVICEINFO 0x8C05
SRVAPI uint16_t SrvOutputDeviceKind(HWND host);
SRVAPI uint16_t SrvOutputDeviceInfo(HWND host, int32_t values[2]);
SRVAPI void SrvSetOutputDevice(uint16_t kind, int32_t dpiX, int32_t dpiY);
/* The unprintable borders (left, top, right, bottom, twips) of the host's
 * printer as the page set-up gives them; SRVERR_NODEVICEINFO when no
 * printer is ready (SrvPrinterReady). SrvSetPrinter sets whether one is
 * ready and its borders (the host, and tests). */
SRVAPI uint16_t SrvPageSetup(HWND host, int32_t edges[4]);
SRVAPI void SrvSetPrinter(int ready, const int32_t edges[4]);
/* Nonzero when the host's printer is ready (PDF output: by default). */
SRVAPI int SrvPrinterReady(void);

/* ------------------------------------------------------------------ */
/* Paths                                                               */
/* ------------------------------------------------------------------ */
/* Full path of a table or file name: backslashes become slashes, a leading
 * alias ":ALIAS:" is replaced by its directory, a relative name is taken in
 * the session's working directory, "." and ".." are folded, and every part
 * that exists on disk under another letter case is spelled as on disk.
 * out holds SRV_MAXPATH bytes. A null session means the default session. */
SRVAPI uint16_t SrvFullPathName(SRVSESSION *session, const char *name, char *out);
/* The extension of the last part of a path, without the dot ("" when there
 * is none). Points into path. */
SRVAPI const char *SrvPathExtension(const char *path);
/* Nonzero when path names a usable file location: a non-empty last part
 * whose directory exists, and not an existing directory itself. */
SRVAPI int SrvPathValid(int reserved1, const char *path, int reserved2, int reserved3);
/* Converts a table or file name before it goes to the engine or to a file:
 * backslashes to slashes and the letter case of existing parts as on disk.
 * source and destination may be the same buffer (SRV_MAXPATH bytes). */
SRVAPI uint16_t SrvNameToEngine(const char *source, char *destination);
/* The UTF-8 form of a 1252 path, as the file system takes it; returns the
 * length (0 when it does not fit). */
SRVAPI size_t SrvPathToNative(const char *path, char *out, size_t size);

/* Text at the edges: code page 1252 to UTF-8 and back (characters 1252
 * lacks become '?'). Both return the length written, or the length needed
 * when out is null; the output is always zero-terminated when size > 0. */
SRVAPI size_t SrvAnsiToUtf8(const char *text, char *out, size_t size);
SRVAPI size_t SrvUtf8ToAnsi(const char *text, char *out, size_t size);
/* The same for any single-byte code page (1252, 437, 850, ... as a language
 * driver names it), on length bytes (zero bytes included): every byte has a
 * character, a byte the page leaves undefined becoming the control or
 * Latin-1 character of its value. Both write at most size bytes, no
 * terminator, and return the length of the whole result; *lossy (may be
 * null) is set when a character had no byte in the page and became '?'. */
SRVAPI size_t SrvCodePageToUtf8(uint16_t codePage, const char *text, size_t length, char *out, size_t size);
SRVAPI size_t SrvUtf8ToCodePage(uint16_t codePage, const char *text, size_t length, char *out, size_t size,
                                int *lossy);
/* Converts length bytes in place from one code page to another; answers 0
 * when a character had no counterpart (it became '?'), else 1. */
SRVAPI int SrvRecodeBytes(uint16_t fromCodePage, uint16_t toCodePage, char *text, size_t length);

/* Catalog file kinds known by extension. */
#define SRVKIND_QUERY       2  /* qbe */
#define SRVKIND_FORM        3  /* fsl, fdl */
#define SRVKIND_REPORT      4  /* rsl, rdl */
#define SRVKIND_SCRIPT      6  /* ssl, sdl */
#define SRVKIND_TABLE       11 /* db  (native table) */
#define SRVKIND_DBASE       12 /* dbf */
#define SRVKIND_LIBRARY     22 /* lsl, ldl */
#define SRVKIND_SCREENSHEET 26 /* ft  (screen style sheet) */
#define SRVKIND_PRINTSHEET  27 /* fp  (printer style sheet) */
/* Nonzero when the extension (without dot, any case) belongs to the kind. */
SRVAPI int SrvIsExtensionOfKind(uint16_t kind, const char *extension);

/* ------------------------------------------------------------------ */
/* Display formats, formatting and parsing                             */
/* ------------------------------------------------------------------ */
/* Kinds of SrvDefaultFormat and the ids of the built-in formats. */
#define SRVFMTKIND_MONEY     0
#define SRVFMTKIND_NUMBER    4
#define SRVFMTKIND_DATE      8
#define SRVFMTKIND_TIME      11
#define SRVFMTKIND_TIMESTAMP 15

#define SRVFMT_DEFAULT   0 /* the default format of the value's kind */
#define SRVFMT_MONEY     1 /* 1.234,56 DM */
#define SRVFMT_NUMBER    2 /* 1.234,5 (up to 15 significant digits) */
#define SRVFMT_DATE      3 /* 31.12.1999 */
#define SRVFMT_TIME      4 /* 23:59:59 */
#define SRVFMT_TIMESTAMP 5 /* 31.12.1999 23:59:59 */
#define SRVFMT_INTEGER   6 /* 1234 (no grouping) */
#define SRVFMT_LOGICAL   7 /* Wahr / Falsch */
#define SRVFMT_YESNO     8 /* Ja / Nein */

/* Values: a date is the engine day number (day 1 = 1 January of year 1,
 * proleptic Gregorian; 0 is blank); a time is milliseconds since midnight;
 * a timestamp is a double of milliseconds: day number * 86400000 + time. */
#define SRV_MS_PER_DAY 86400000.0
#define SRV_MAXDAY     3652059 /* 31 December 9999 */

/* Format id the user set for a kind of value into *format. */
SRVAPI uint16_t SrvDefaultFormat(uint16_t kind, uint16_t *format);

/* Formatting: out holds at least 64 bytes; the second argument is 0. */
SRVAPI uint16_t SrvFormatNumber(char *out, int reserved, double value, uint16_t format);
SRVAPI uint16_t SrvFormatShort(char *out, int reserved, int16_t value, uint16_t format);
SRVAPI uint16_t SrvFormatLong(char *out, int reserved, int32_t value, uint16_t format);
SRVAPI uint16_t SrvFormatDate(char *out, int reserved, int32_t day, uint16_t format);
SRVAPI uint16_t SrvFormatTime(char *out, int reserved, int32_t ms, uint16_t format);
SRVAPI uint16_t SrvFormatTimestamp(char *out, int reserved, double timestamp, uint16_t format);

/* Parsing: the whole text (surrounding blanks allowed) must be a value. */
SRVAPI uint16_t SrvParseNumber(const char *text, uint16_t format, double *value);
SRVAPI uint16_t SrvParseShort(const char *text, uint16_t format, int16_t *value);
SRVAPI uint16_t SrvParseLong(const char *text, uint16_t format, int32_t *value);
SRVAPI uint16_t SrvParseDate(const char *text, uint16_t format, int32_t *day);
SRVAPI uint16_t SrvParseTime(const char *text, uint16_t format, int32_t *ms);
SRVAPI uint16_t SrvParseTimestamp(const char *text, uint16_t format, double *timestamp);

/* Logical values (0 false, else true): the words of the format (0 is
 * SRVFMT_LOGICAL). Parsing takes either pair of words, any case. */
SRVAPI uint16_t SrvFormatLogical(char *out, int reserved, int16_t value, uint16_t format);
SRVAPI uint16_t SrvParseLogical(const char *text, uint16_t format, int16_t *value);

/* Which display formats suit which engine field types (eng.h ENG_FLD_*):
 * number types (5, 6, 7, 8, 12, 13, 14) money, number and integer; date
 * (2) the date format; time (10) the time format; timestamp (11) the
 * timestamp format; logical (4) the two logical formats. Nonzero when id
 * (not 0) suits the type. */
SRVAPI int SrvIsFormatForType(uint16_t type, uint16_t id);
/* The type's default format id (money for a number of subtype 21, integer
 * for the integer types) into *slot; 0 for a type without formats. */
SRVAPI void SrvDefaultFormatForType(uint16_t type, uint16_t subtype, uint16_t *slot);
/* Format table of a document file: a format id a saved object uses is
 * marked (SrvFormatTableMark); after a load a stored id is mapped to the
 * id of the same format now (SrvFormatTableMap; 0 for an unknown id). The
 * built-in formats keep their ids. */
SRVAPI void SrvFormatTableMark(uint16_t id);
SRVAPI uint16_t SrvFormatTableMap(uint16_t id);

/* Calendar helpers. */
SRVAPI int32_t SrvDayFromDate(int year, int month, int day);                   /* 0 when invalid */
SRVAPI int SrvDateFromDay(int32_t dayNumber, int *year, int *month, int *day); /* 0 when invalid */
SRVAPI uint16_t SrvToday(int32_t *day);
SRVAPI uint16_t SrvNow(int32_t *ms);

/* ------------------------------------------------------------------ */
/* Field values of table records and pictures                          */
/* ------------------------------------------------------------------ */
/* What the runtime needs of a caller's table to move one field's value
 * between the caller and a record buffer: the engine cursor, the table's
 * language driver (null: the table's text is ANSI) and the field's type
 * and record length as its descriptor gives them (eng.h FLDDESC). */
typedef struct SRVTABLEFIELD {
  void *cursor;    /* the engine cursor (ENGCUR) of the table */
  const void *ld;  /* language driver of the table (ENGLD), or null */
  uint16_t type;   /* ENG_FLD_* of the field */
  uint16_t length; /* bytes of the value in the record (text: size + 1) */
} SRVTABLEFIELD;

/* Refusals of a field put (the engine's field-check codes). */
#define SRVERR_TEXTLOSSY   0x920A /* the table's character set lacks a character of the text */
#define SRVERR_TEXTTOOLONG 0x920B /* the text does not fit the field */

/* Reads field `field` of `record` into out: a text as ANSI (zero-terminated,
 * at most length bytes with the zero), any other value in the field's own
 * form. *flags gets bit 0 when the value is blank. BLOB fields are not
 * moved here (0x3001). Returns 0 or the engine's code. */
SRVAPI uint16_t SrvFieldGet(const SRVTABLEFIELD *table, uint16_t field, const void *record, void *out,
                            uint16_t *flags);
/* Puts a value (null = blank) into field `field` of `record`: a text from
 * ANSI into the table's character set, refused whole with SRVERR_TEXTLOSSY
 * when a character has no counterpart and with SRVERR_TEXTTOOLONG when it
 * does not fit; any other value in the field's own form. The record is left
 * as it was on every refusal. Returns 0 or the code. */
SRVAPI uint16_t SrvFieldPut(const SRVTABLEFIELD *table, uint16_t field, void *record, const void *value);
/* Releases what the engine keeps for a record buffer (its open BLOBs)
 * before the buffer is read again. */
SRVAPI uint16_t SrvPrepareRecord(void *cursor, void *record);
/* Nonzero for the BLOB fields the host keeps as binary objects (engine
 * type 3 with subtype 23 or 28). */
SRVAPI int SrvIsBinaryBlobField(uint16_t type, uint16_t subtype);

/* Pictures: a pattern the text of a field must follow. `#` a digit, `?` a
 * letter, `&` a letter made upper case, `@` any character, `!` any
 * character made upper case, `;c` the character c itself, `*n` the next
 * element n times (`*` alone: any number of times), `[...]` an optional
 * part, `{a,b,...}` one of the alternatives; every other character stands
 * for itself and is filled in when the text leaves it out. Letters compare
 * case-blind (1252). SrvApplyPicture writes the completed text into out
 * (at most SRV_PICTURE_MAX bytes with the zero) and returns its length, or
 * SRV_PICTURE_BADCHAR (a character the picture does not allow) or
 * SRV_PICTURE_INCOMPLETE (the text ends before the picture); a malformed
 * picture is SRV_PICTURE_BADCHAR for every text. `ld` (the table's driver)
 * is not needed by the 1252 rules; `mode` and `fill` are the caller's
 * words (mode 9 and fill 1: check the whole text and fill in literals). */
#define SRV_PICTURE_MAX        256
#define SRV_PICTURE_BADCHAR    (-1)
#define SRV_PICTURE_INCOMPLETE (-5)
SRVAPI int SrvApplyPicture(const void *ld, const char *picture, char *out, const char *text, uint16_t mode,
                           uint16_t fill);

/* ------------------------------------------------------------------ */
/* Transfer services: dialogs of a library, tables and language        */
/* drivers through the database engine                                 */
/* ------------------------------------------------------------------ */
/* The engine is the module "KAVRO01" (found loaded, else loaded by its
 * name). Without the Windows layer these services answer SRVERR_FAILED
 * (null for the language drivers). Database handles are the engine's
 * 32-bit handles; cursors and language-driver objects its pointers. */

/* Dialog procedure of SrvRunDialog (the Windows layer's DLGPROC). */
typedef int (*SRVDLGPROC)(HWND dialog, unsigned message, uintptr_t wParam, intptr_t lParam);
/* Runs the modal dialog `templateId` of the module `instance` owned by
 * `owner`; lParam reaches the procedure with WM_INITDIALOG. `reserved` is
 * 0. Returns the value the dialog ended with, or -1 when the dialog could
 * not be made. */
SRVAPI int SrvRunDialog(HINSTANCE instance, uint16_t reserved, uint16_t templateId, HWND owner,
                        SRVDLGPROC proc, intptr_t lParam);

/* Opens a table by its full name (driver by the engine: by the name's
 * extension) to read, shared. `driverType` may be null; `reserved` is 0;
 * `flags` 1 keeps the cursor open for the caller. On success 0 with a
 * database handle and a cursor that the caller releases (the engine's
 * EngCloseCursor, then SrvCloseDatabase and the engine's
 * EngCloseDatabase). On failure both outs are 0 and the engine's code is
 * returned (0x2728 when the table does not exist); nothing is posted, the
 * caller decides what the code means to it. */
SRVAPI uint16_t SrvOpenTable(SRVSESSION *session, const char *fullName, const char *driverType,
                             uint16_t reserved, uint32_t *database, void **cursor, uint16_t flags);

/* Table lock: `lockKind` 2 takes a write lock on the table (by its full
 * name) through `database` (0: the runtime's own database handle of the
 * session, opened on first use); 0 releases the write lock taken before.
 * The engine keeps the lock for the process's engine session, so other
 * programs cannot write the table until it is released. `driverType` null
 * decides by the name's extension. Returns the engine's code. */
SRVAPI uint16_t SrvLockTable(SRVSESSION *session, const char *table, uint32_t database,
                             const char *driverType, uint16_t lockKind, uint16_t reserved);

/* The private directory alias of the session: "PRIV" when the session
 * has that alias, else "" (private tables then live in the working
 * directory). */
SRVAPI const char *SrvPrivateAlias(SRVSESSION *session);

/* The password question of a protected table: a modal dialog (caption
 * "Kennwort", the password in edit field SRV_PWD_EDIT) owned by the
 * session's desktop window. A password given is handed to the engine's
 * session passwords (EngAddPassword) and never kept or logged here.
 * Answers nonzero when a password was given and the engine took it, 0
 * when the user cancelled or gave none. */
#define SRV_PWD_EDIT 101
SRVAPI uint16_t SrvAskTablePassword(SRVSESSION *session, const char *tableName);

/* The file dialog of a table choice. kind 18 lists tables (".DB" and
 * ".DBF"); mode 2 chooses the first table of a form, 1 a further one (the
 * caption says which). SrvOpenFileDialog runs it in the session's working
 * directory (the owner disabled meanwhile) and answers nonzero with the
 * chosen path in `name` (1252), 0 when cancelled. The record is freed with
 * SrvFreeFileDialogRecord. */
#define SRV_FILEDLG_TABLES 18
/* kind 6 lists picture files (BMP, PNG, JPEG, GIF, TIFF); the record's
 * title, when set, is the caption. SrvSaveFileDialog asks for the name of
 * a file to write (kind 6: PNG, BMP, JPEG or TIFF), the same way. */
#define SRV_FILEDLG_PICTURES 6
typedef struct SRVFILEDIALOG {
  HWND owner;
  uint16_t kind;
  uint16_t mode;
  char name[SRV_MAXPATH];
  /* For a dialog of the caller's template (SrvFileDialogInit ...): */
  uint16_t *fileType;    /* where the caller stores its file-type word */
  uint16_t fileTypeWord; /* the word fileType points at to begin with */
  uint32_t helpTopic;    /* help goes to the owner with this topic */
  const char *title;     /* caption, or null for the template's */
} SRVFILEDIALOG;
SRVAPI SRVFILEDIALOG *SrvNewFileDialogRecord(HWND owner, uint16_t kind, uint16_t mode, uint16_t reserved1,
                                             uint16_t reserved2);
SRVAPI uint16_t SrvOpenFileDialog(SRVSESSION *session, SRVFILEDIALOG *record);
SRVAPI uint16_t SrvSaveFileDialog(SRVSESSION *session, SRVFILEDIALOG *record);
SRVAPI void SrvFreeFileDialogRecord(SRVFILEDIALOG *record);
/* The file dialog record shown in a dialog of the caller's template
 * (SrvNewFileDialogRecord makes it with fileType pointing at
 * fileTypeWord). The template has the name field
 * SRVFD_NAME (and may have the file list SRVFD_LIST); the caller's
 * dialog procedure hands its messages to the SrvFileDialog calls. The
 * record of a running dialog is found through the window properties
 * "FSL" (the record) and "FSH" (set while it is). Kind and mode are the
 * caller's (file kind 6: text files; mode 1: choose one name). */
#define SRVFD_NAME 4001
#define SRVFD_LIST 4002
/* WM_INITDIALOG: shows the record's name and title, keeps the record. */
SRVAPI void SrvFileDialogInit(HWND dialog, SRVFILEDIALOG *record);
/* A command of the dialog. For IDOK the name field becomes the record's
 * name: 0 when it holds a usable name (the dialog may end), 1 when it does
 * not (an empty name or a directory: the dialog stays). Other ids: 0. */
SRVAPI int SrvFileDialogCommand(HWND dialog, uint16_t id, unsigned message, SRVFILEDIALOG *record);
/* The record of a running dialog (its properties), null when none. */
SRVAPI SRVFILEDIALOG *SrvFileDialogRecordOf(HWND dialog);
/* WM_DESTROY: forgets the record. */
SRVAPI void SrvFileDialogDone(HWND dialog);

/* The engine's default language driver (ANSI) and the alternate standard
 * driver (the OEM one of its pair); null when the engine has none. */
SRVAPI const void *SrvDefaultLangDriver(void);
SRVAPI const void *SrvAltLangDriver(void);

/* ------------------------------------------------------------------ */
/* Tool windows: classes, activation, file search, directories         */
/* ------------------------------------------------------------------ */
/* A tool library (the project viewer) registers its window classes with
 * the host under the host's class ids and asks for the name the host gave
 * each class when it creates a window of it. `style` is the host's class
 * word (4: a tool window of the desktop); `background` is a system colour
 * index + 1. Answers 0, SRVERR_FAILED for a missing procedure or an id out
 * of range, or SRVERR_NOMEM. Registering an id again replaces it. */
#define SRV_MAXCLASSID 64
typedef intptr_t (*SRVWNDPROC)(HWND window, unsigned message, uintptr_t wParam, intptr_t lParam);
SRVAPI uint16_t SrvRegisterClass(uint16_t classId, SRVWNDPROC proc, uint16_t style, HINSTANCE instance,
                                 uint16_t extraBytes, const char *cursor, uint16_t background);
/* The class name the host gave to a class id ("CvHostTool<id>"), or null
 * when the id was never registered. */
SRVAPI const char *SrvClassName(uint16_t classId);
/* Brings a document or tool window forward: the MDI child of the host is
 * activated (restored when minimized) and gets the focus. */
SRVAPI void SrvActivateWindow(HWND window);
/* A tool window is closing (WM_CLOSE, WM_ENDSESSION): takes it out of the
 * desktop's window list and out of the session's viewer word. The window
 * itself is destroyed by the default processing that follows. */
SRVAPI void SrvCloseToolWindow(HWND window);

/* File search of a tool window. SrvPrepareFileSearch fills the record: the
 * host kind code (0 every file; SRVKIND_FORM, SRVKIND_REPORT, SRVKIND_SCRIPT
 * the files of that kind) and the directory of the alias (an empty alias or
 * SrvWorkingAlias: the working directory). SrvEnumFiles calls the callback
 * with each regular file's name (1252, without the directory), in no
 * particular order, until the callback answers 0. Hidden files (a leading
 * dot) and the engine's lock companions (".LCK") are left out. Errors:
 * SRVERR_NOALIAS (unknown alias), SRVERR_NOTFOUND (no such directory),
 * SRVERR_BADNAME (the directory does not fit the record). */
typedef struct SRVFILESEARCH {
  uint16_t kind;           /* host kind code of the files asked for */
  char place[SRV_MAXPATH]; /* directory searched (1252), zero-terminated */
} SRVFILESEARCH;
typedef int (*SRVENUMFILESPROC)(void *user, const char *name);
SRVAPI const char *SrvWorkingAlias(SRVSESSION *session);
SRVAPI uint16_t SrvPrepareFileSearch(SRVSESSION *session, const char *alias, uint16_t kind,
                                     SRVFILESEARCH *search);
SRVAPI uint16_t SrvEnumFiles(HWND frame, SRVENUMFILESPROC callback, void *user, const SRVFILESEARCH *search);
/* Nonzero when a table name names a table of a server alias. This runtime
 * knows no server aliases: always 0. */
SRVAPI int SrvIsServerTableName(SRVSESSION *session, const char *name);
/* Nonzero when an alias is one of a server (SQL) database. This runtime's
 * aliases are all folders of files: always 0. */
SRVAPI int SrvIsServerAlias(SRVSESSION *session, const char *alias);
/* The runtime's record of an open server database: how the forms engine
 * uses it (use 1: opened for a form; a form's first open of a table marks
 * it SRVDB_FORMTABLES and raises use to 2). Null for a database of files,
 * which is every database of this runtime. */
typedef struct SRVDBINFO {
  uint16_t flags; /* SRVDB_* */
  uint16_t use;
} SRVDBINFO;
enum { SRVDB_FORMTABLES = 0x0008 };
SRVAPI SRVDBINFO *SrvServerDatabaseInfo(SRVSESSION *session, uint32_t database);

/* Directory checks of a working-directory change: SrvCheckDirectoryPath
 * answers 0 or SRVERR_BADNAME (empty, or SRV_MAXPATH or longer);
 * SrvDirectoryExists is nonzero for an existing directory;
 * SrvMayChangeWorkDir is nonzero when the host lets the working directory
 * change now (this host always does). */
SRVAPI uint16_t SrvCheckDirectoryPath(const char *path);
SRVAPI int SrvDirectoryExists(const char *path);
SRVAPI int SrvMayChangeWorkDir(HWND frame, uint16_t ask);

/* Directory choice of a tool window: the chooser starts at `text` (the
 * caller's buffer of SRVDIRCHOICE_TEXTSIZE bytes); on a choice the count
 * becomes 1 and *chosen receives a copy of the chosen directory (SrvFree).
 * Answers nonzero when a directory was chosen, 0 when cancelled. */
#define SRVDIRCHOICE_TEXTSIZE 146
typedef struct SRVDIRCHOICE {
  HWND owner;          /* the window asking (the folder button) */
  HINSTANCE instance;  /* the library asking */
  char *text;          /* in: start directory, SRVDIRCHOICE_TEXTSIZE bytes */
  uint16_t options[3]; /* set to 1 by the caller; recorded */
  uint16_t count;      /* in 1; out: number of chosen directories */
  char **chosen;       /* out: the chosen directory, freed by the caller */
} SRVDIRCHOICE;
SRVAPI int SrvChooseDirectory(SRVDIRCHOICE *request);

/* Standard preparation of a dialog of a library at WM_INITDIALOG: centres
 * it over its owner. */
SRVAPI void SrvInitDialog(HWND dialog);

/* ------------------------------------------------------------------ */
/* Document windows of a desktop and the page of its printer           */
/* ------------------------------------------------------------------ */
/* Kind of a listed window (SrvAddWindow) that is a document's window. */
#define SRVWIN_DOCUMENT 3
/* Lists a document window with the desktop of `desktop` (kind
 * SRVWIN_DOCUMENT); SrvRemoveDocumentWindow takes it out again. */
SRVAPI uint16_t SrvAddDocumentWindow(HWND desktop, HWND window);
/* Makes the window the desktop's current document window (null clears). */
SRVAPI void SrvActivateDocumentWindow(HWND desktop, HWND window);
SRVAPI HWND SrvActiveDocumentWindow(HWND desktop);
/* Nonzero when the desktop lists the window as a document's display. */
SRVAPI int SrvDesktopKeepsDocument(HWND desktop, HWND window);
/* The outermost window that holds `window` below the desktop's frame and
 * its MDI client (the MDI child of a document), or the window itself. */
SRVAPI HWND SrvDocumentWindowOf(HWND window);
/* Nonzero while the host is busy with a window (never here: 0). */
SRVAPI int SrvWindowBusy(HWND window);

/* The page of the desktop's printer: kind 2, size and unprintable edges in
 * twips; the printable rectangle is the page less the edges. The stand-in
 * printer's page is US Letter (12240 x 15840 twips). */
typedef struct SRVPAGELAYOUT {
  uint16_t kind;         /* 2 printer page, 0 screen */
  int32_t width, height; /* twips */
  int32_t reserved[2];
  int32_t edge[4];      /* unprintable borders: left, top, right, bottom */
  int32_t printable[4]; /* left, top, right, bottom */
} SRVPAGELAYOUT;
/* Fills the page record of the host's printer (see SrvPrinterReady); 0,
 * or SRVERR_FAILED for null. */
SRVAPI uint16_t SrvPageLayout(HWND host, SRVPAGELAYOUT *page);

/* ------------------------------------------------------------------ */
/* International formats (WIN.INI [intl])                              */
/* ------------------------------------------------------------------ */
/* The separators and orders the display formats use, read from WIN.INI
 * section [intl] (keys as Windows writes them; a missing key keeps the
 * German default in brackets): sDecimal (","), sThousand ("."), iLzero (1:
 * "0,5"; 0: ",5"), sCurrency ("DM"), iCurrency (3: "1,00 DM"; 0 "DM1,00",
 * 1 "1,00DM", 2 "DM 1,00"), iCurrDigits (2), iNegCurr (8: "-1,00 DM"; the
 * eleven forms 0 "(DM1)" ... 10 "1 DM-" of Windows), sShortDate
 * ("dd.MM.yyyy": the order of day, month and year, their leading zeros,
 * the century and the separator; without it iDate 0 M-D-Y, 1 D-M-Y, 2
 * Y-M-D with sDate), sTime (":"), iTime (1: 24 hours; 0: 12 hours with
 * s1159 "AM" and s2359 "PM"), iTLZero (1: "09:05"). A separator that is a
 * digit, empty, or the same as the decimal separator is refused and the
 * default kept; texts are cut at their field's size. The settings are read
 * at the first format or parse and again by SrvReloadIntl (WIN.INI changed). */
#define SRVINTL_TEXTMAX 8
typedef struct SRVINTL {
  char decimalSep, thousandSep, dateSep, timeSep;
  uint8_t leadingZero;                           /* iLzero */
  char currency[SRVINTL_TEXTMAX];                /* sCurrency */
  uint8_t currencyPos;                           /* iCurrency 0-3 */
  uint8_t currencyDigits;                        /* iCurrDigits 0-9 */
  uint8_t negCurrency;                           /* iNegCurr 0-10 */
  uint8_t dateOrder;                             /* 0 M-D-Y, 1 D-M-Y, 2 Y-M-D */
  uint8_t dayZero, monthZero, century;           /* leading zeros of day and month, four-digit year */
  uint8_t time24;                                /* iTime */
  uint8_t hourZero;                              /* iTLZero */
  char am[SRVINTL_TEXTMAX], pm[SRVINTL_TEXTMAX]; /* s1159, s2359 */
} SRVINTL;
/* The settings in force into *out. */
SRVAPI void SrvGetIntl(SRVINTL *out);
/* Reads WIN.INI [intl] again (a runtime without the Windows layer keeps
 * the defaults). */
SRVAPI void SrvReloadIntl(void);
/* Puts settings in force until the next reload (null: the German defaults). */
SRVAPI void SrvSetIntl(const SRVINTL *settings);

#ifdef __cplusplus
}

/* C++ forms of the record writer and reader loop: content from any
 * contiguous byte container, and `each` as a callable taking
 * (const SRVRECORD &, const uint8_t *data) and answering a status. */
template <class Bytes>
inline uint16_t SrvStreamWriteRecord(SRVSTREAM *stream, uint16_t tag, const Bytes &content) {
  return SrvStreamWriteRecord(stream, tag, content.data(), content.size());
}
template <class F> inline uint16_t SrvStreamReadRecords(SRVSTREAM *stream, uint16_t endTag, const F &each) {
  SRVRECORDREADER call = [](void *context, const SRVRECORD *record, const void *data) -> uint16_t {
    return (*static_cast<const F *>(context))(*record, static_cast<const uint8_t *>(data));
  };
  return SrvStreamReadRecords(stream, endTag, call, const_cast<F *>(&each));
}
#endif

#endif /* CV_SRV_H */
