/*
 * cvnrfvw.h - the project viewer CVNRFVW: a host extension whose single
 * tool window, an MDI child of the host frame, lists the objects of the
 * working directory (or the project's references) by view, lets the user
 * change the working directory and asks the host to open an object.
 *
 * The host talks to the library through VOLTANEENTRY (hostmsg.h): message
 * 0 registers the three window classes (once) and marks the viewer
 * available in the session record, 8 answers the memory query, 10 opens
 * the viewer for a HOSTTOOLREQUEST naming "ProjectViewer".
 *
 * TAGFILEVIEWINFO is the viewer's state record, kept in window long 0 of
 * the viewer window (GetWindowLongPtr (viewer, 0)); its child windows reach
 * it through their parent. The
 * host reads it to list the objects (cvhost viewer list) and hands it to
 * PROJPROPDLGPROC, which uses only its host frame. Fixed buffers: the ten
 * directory slots and the typed-search text hold FV_SLOTSIZE bytes (143
 * characters and a zero); every copy into them is cut to that size.
 */
#ifndef CV_CVNRFVW_H
#define CV_CVNRFVW_H

#include <windows.h>
#include <srv.h>

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define CVNRFVW_API __attribute__((visibility("default")))

/* The tool name of message 10 (compared case-sensitively). */
#define FV_TOOLNAME "ProjectViewer"

/* Host class ids of the viewer's three window classes. */
#define FV_CLASS_FRAME 32
#define FV_CLASS_LIST  33
#define FV_CLASS_FILES 34
#define FV_FRAME_EXTRA 100 /* extra window bytes of the frame class */

/* Sizes of the record's fixed parts. */
#define FV_VIEWS      4
#define FV_SLOTS      10  /* slot 0 the working directory, 1-9 the history */
#define FV_SLOTSIZE   144 /* 143 characters and the terminating zero */
#define FV_KINDROWS   19
#define FV_INDEXLIMIT 16000 /* an index array exists up to this many entries */
#define FV_PATHBUFFER 146   /* buffers of the host's path answers */

/* Object kinds (the row of an entry's icon). */
#define FVKIND_OTHER   0
#define FVKIND_TABLE   1
#define FVKIND_FORM    2
#define FVKIND_QUERY   3
#define FVKIND_REPORT  4
#define FVKIND_SCRIPT  5
#define FVKIND_LIBRARY 6
#define FVKIND_SQL     7
#define FVKIND_TEXT    8
#define FVKIND_SHEET   9

/* Posted when a typed or chosen working directory does not exist (the
 * engine's code for a missing directory). */
#define FVERR_NODIRECTORY 0x2806

/* Menu 3101 and the commands of the viewer. */
#define FV_MENU             3101
#define FVCMD_CLOSE         123
#define FVCMD_VIEWALL       3102
#define FVCMD_VIEWFORMS     3104
#define FVCMD_VIEWREPORTS   3107
#define FVCMD_VIEWPROGRAMS  3108
#define FVCMD_REFERENCES    3110
#define FVCMD_OPENCURRENT   3111
#define FVCMD_CURRENTOBJECT 3112
#define FVCMD_REFRESH       3113

/* The settings dialog and its controls. */
#define FV_DLG_SETTINGS    100
#define FVID_OPENONSTARTUP 101
#define FVID_HELP          998
#define FV_HELP_SETTINGS   161

/* One entry of the object list: a ring in sorted order. A list of one
 * entry has null links. */
typedef struct FVOBJECTENTRY {
  char *name;                     /* SrvAlloc'ed copy of the object's name (1252) */
  uint16_t kind;                  /* FVKIND_*: also the row of its icon */
  int32_t position;               /* 1-based place in the list, set after sorting */
  struct FVOBJECTENTRY *next;     /* next entry (the first after the last), or null */
  struct FVOBJECTENTRY *previous; /* previous entry (the last before the first), or null */
} FVOBJECTENTRY;

/* One row of the kinds table: an extension and its object kind. */
typedef struct FVKINDROW {
  char extension[4]; /* up to three characters, zero-terminated */
  uint16_t kind;
} FVKINDROW;

typedef struct TAGFILEVIEWINFO {
  uint16_t setUp;       /* 1 once set up */
  uint16_t minHeight;   /* minimum window height (pixels) */
  uint16_t minWidth;    /* minimum window width */
  uint16_t labelHeight; /* extent of "Arbeitsverzeichnis:" in the bold font */
  uint16_t labelWidth;
  uint16_t rowHeight;      /* one view-list row */
  uint16_t listWidth;      /* width of the view list */
  uint16_t viewIconOffset; /* vertical offsets inside a view row */
  uint16_t viewTextOffset;
  uint16_t viewCount;     /* FV_VIEWS */
  uint16_t currentView;   /* 0-3 */
  uint16_t editHeight;    /* height of the combo box's edit field */
  uint16_t columnMinimum; /* width of the widest short file name + 20 */
  uint16_t lineHeight;    /* one line of the file pane */
  int32_t longestLine;    /* widest line (text + 6 + icon size), for horizontal scrolling */
  uint16_t iconOffset;    /* vertical offsets inside a file-pane line */
  uint16_t textOffset;
  uint16_t hScrolling;     /* horizontal scrolling active */
  uint16_t vScrolling;     /* vertical scrolling active */
  uint16_t referencesOnly; /* list the project's references only */
  uint16_t iconSize;       /* 11 (small) or 15 (large) */
  HBITMAP folderBitmap;    /* 103 small, 104 large */
  HBITMAP viewBitmap;      /* 100 */
  HBITMAP fileBitmap;      /* 101 small, 102 large */
  HWND hostFrame;          /* SrvDesktopWindowOf the viewer */
  HWND viewer;
  HWND combo; /* working-directory combo box */
  HWND folderButton;
  HWND viewList;
  HWND filePane;
  HWND focusWindow;      /* the child that gets the focus when the viewer does */
  uint16_t viewerActive; /* menu 3101 installed in the host frame */
  HFONT normalFont;
  HFONT boldFont;
  HBRUSH comboBrush; /* COLOR_BTNFACE, for WM_CTLCOLOR of the combo box */
  char slots[FV_SLOTS][FV_SLOTSIZE];
  uint16_t historyRead; /* number of history entries read */
  FVKINDROW kinds[FV_KINDROWS];
  uint16_t viewKindCodes[FV_VIEWS]; /* host kind code per view: 0, 3, 4, 6 */
  FVOBJECTENTRY *first;             /* the list's first entry, or null */
  FVOBJECTENTRY *top;               /* entry in the top line of the file pane */
  FVOBJECTENTRY *current;           /* current entry, or null */
  FVOBJECTENTRY **index;            /* entries in list order (SrvAlloc), or null */
  int32_t count;                    /* number of entries */
  uint16_t scrollScale;             /* entries per vertical scroll-bar unit */
  uint16_t wholeLines;              /* whole lines in the file pane */
  SRVSESSION *session;              /* SrvSessionOfWindow of the host frame */
  char searchText[FV_SLOTSIZE];     /* typed incremental-search text (143 characters at most) */
  uint16_t ownChange;               /* the viewer itself changed the working directory */
  uint32_t helpContext;             /* help context of the current view */
  uint16_t contextRequest;          /* a context request for an entry is being sent */
  int32_t hScrollPos;               /* horizontal scroll position of the file pane (pixels) */
} TAGFILEVIEWINFO;

/* The extension entry (hostmsg.h): 0, 8 and 10; others answer 0. */
CVNRFVW_API uint32_t VOLTANEENTRY(uint16_t handle, uint16_t message, uint16_t spare, void *pointer);

/* Window procedures of the viewer frame (class 32), the view list (33), the
 * file pane (34), and the two subclass procedures of the combo box's edit
 * field and of the folder button. */
CVNRFVW_API LRESULT FVWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
CVNRFVW_API LRESULT FVLISTWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
CVNRFVW_API LRESULT FVFILEWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
CVNRFVW_API LRESULT LISTBOXSUBCLASSPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
CVNRFVW_API LRESULT BUTTONSUBCLASSPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

/* Fills the directory slots and the combo box from the host and its
 * profile (section "History", keys "Item1" to "Item9"). */
CVNRFVW_API void SETUPLISTBOXDATA(TAGFILEVIEWINFO *info);
/* Takes over a working directory the host changed. */
CVNRFVW_API void DIRCHANGEFROMOUTSIDE(TAGFILEVIEWINFO *info);
/* The settings dialog FV_DLG_SETTINGS; lParam of WM_INITDIALOG is a record
 * whose hostFrame the dialog talks to. */
CVNRFVW_API BOOL PROJPROPDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

#ifdef __cplusplus
}
#endif

#endif /* CV_CVNRFVW_H */
