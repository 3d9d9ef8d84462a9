// formobj.h - the instance records of the forms engine: FORMOBJ, the head
// every form object extends, and FORMMGR, the record of every document
// (form, report, script, library, memo window and their run variants).
//
// Both begin with the object system's head (RS2OBJECT). Fields are native
// C++ types; what a document file stores is written field by field by the
// record serialisers (formrecords.h), never by copying these structs.
#pragma once

#include "fmflags.h"
#include "rs2.h"

#include <cstdint>

struct TABLELINK;  // a table of the data model (table-link layer)
struct SRVSESSION; // the host runtime's session record (error context)

// The form object record. The head is the object system's; the rest is
// FormObj's own (32 bytes in the stored 16-bit layout).
struct FORMOBJ {
  RS2OBJECT head;
  uint16_t foFlags;   // FormObj flags (FOF_*), FOF_CREATED after create
  uint16_t selFlags;  // selection flags (SEL_*)
  FORMOBJ *recordObj; // Record region whose current row this object shows
  FORMOBJ *ownerObj;  // the object this one works for
  FORMOBJ *cloneLink; // source's latest copy / the copy's source
  FORMOBJ *companion; // owned second object, destroyed with this one
  void *orderList;    // owned block: layout entries or focus order
  FORMOBJ *tabNext;   // tab successor (property 253)
  FORMOBJ *tabPrev;   // back link of the tab successor
  // Focus movement in data mode (not stored): the objects a Tab and a
  // Shift+Tab last moved to from this one, 0 when none (fmevents.h).
  FORMOBJ *rememberedNext;
  FORMOBJ *rememberedPrev;
};

// The design grid record (27 bytes stored).
struct FMGRID {
  int32_t originX, originY; // twips
  uint16_t measure;         // 0 not set up, 1 inches, 2 centimetres
  uint8_t byte;             // kept as read
  uint32_t colour;          // 0x00808080, not used by the grid code
  int32_t stepX, stepY;     // sixteenths of a twip
  uint16_t numerator, denominator;
};

// The document record.
struct FORMMGR {
  RS2OBJECT head;           // runtime flag word is head.objFlags (DRF_*)
  uint16_t eventGuard;      // EG_*
  uint16_t viewOptions;     // scroll-bar and view option word [0x007F]
  int32_t scrollPos[4];     // passed to the frame with message 7003
  uint16_t objectFlags;     // DOF_*
  uintptr_t window;         // document window (HWND value); the host window until one exists
  uintptr_t dc;             // DC held through FMGETDC, 0 when none
  int32_t convertValues[2]; // carried over by form/report conversion
  uint16_t windowState;     // WSF_* (mode-flags word)
  uint16_t docFlags;        // DF_* (design-state word) [DF_DEFAULT]
  uint16_t docFlags2;       // DF2_* (run-state word)
  uint16_t dcNesting;       // nesting of FMGETDC
  char *caption;            // owned, at most 127 characters, 0 = none
  TABLELINK *dataModel;     // root table link
  void *activeObject;       // current object, 0 = the document
  void *scrollingObject;    // object being auto-scrolled
  uint16_t scrollState;     // zone code of the current scroll, low 4 bits
  uintptr_t frameWindow;    // outer window (MDI child or dialog)
  uint16_t zoom;            // zoom mode (signed: -2 .. 5, ZM_*)
  // The window controller's own state.
  int32_t zoomScale;      // device scale of the zoom, 1024 = 100 % (0 = not yet zoomed: 1024)
  uintptr_t modalOwner;   // window told with 7373 when the display ends, 0 = none
  uint16_t menuItem;      // property-menu item last selected (WM_MENUSELECT), 0 = none
  uint16_t windowFlags;   // FW_* (fmwindow.h)
  int32_t pixelW, pixelH; // one device pixel in twips
  int32_t autoScrollDX, autoScrollDY;
  int32_t pageW, pageH;                       // twips [12240, 15840]
  int32_t marginL, marginT, marginR, marginB; // from the page's top-left corner
  int32_t pageExtra[2];                       // two further page-layout values
  int32_t edge[4];                            // unprintable borders: left, top, right, bottom
  uint16_t orientation;                       // 1 portrait, 2 landscape, 0 screen documents
  int32_t printValue;                         // [1]
  FMGRID grid;
  uint16_t viewFlags[3];     // [VF_DEFAULT0, VF_DEFAULT1, VF_DEFAULT2]
  char *fileName;            // owned; 0 for a new document
  void *codeHandle;          // compiled code, freed with ExeFreeCodeHandle
  uint16_t reportFlags;      // report engine
  FORMMGR *companion;        // its changed flag follows this one's (property 216)
  int32_t pageCount;         // Page objects of a form
  int32_t printValues[2];    // stored with the document
  uintptr_t hostWindow;      // host frame window
  uint32_t session;          // runtime session handle for full path names
  void *codeContext;         // from ExeCreateCodeContext
  uint16_t designType;       // DT_* [DT_FORM]
  void *inspectedObject;     // object whose properties are inspected
  char *ownedStrings[2];     // freed at destroy
  SRVSESSION *sessionRecord; // error context and style-sheet registry
  uint16_t captureFlags;     // CF_*
  uint16_t runFlags;         // RF_* (data-mode run flags)
  void *searchContext;       // kept search context of locate and replace
  void *auxObject;           // destroyed with the document
  uint16_t runModeFlags;     // RMF_*
  uint16_t dataModeFlags;    // DMF_*
  RS2DOCREC *rs2Doc;         // object system's document record
  uint16_t reportOptions[2]; // [0, 207]
  uint32_t autoScrollStart;  // GetCurrentTime at the start of an auto-scroll
  uint16_t mouseBusy;        // MB_*
  void *dataModeObject;      // current data-mode object
  int16_t errorNesting;      // error-frame nesting [0]
  uint16_t options;          // bit 0 property 254, bit 2 property 258
  void *oleContainer;        // OLE container of the window [0]
  int16_t sheetIndex;        // style-sheet index in the session's registry [-1]
  void *undoList;            // the design undo list (owned)
  uintptr_t auxWindows[2];   // the two auxiliary windows of the design view
  uint16_t foreignStatus;    // FST_*: a status text of another window is shown
  // Design-mode state that the object services read and set.
  uint16_t designState;   // DS_*
  void *changingObject;   // object whose position or size property is being applied
  RS2POINT lastClick;     // form point of the last button press
  void *lastSelected;     // the last selected object
  uint16_t selectedCount; // selected objects
  void *mouseObject;      // object under the mouse
  void *selfPainted;      // object painting itself
  void *firstPlaced;      // first object placed by a default layout run
  void *lastPlaced;       // last object placed by a default layout run (the chain's end)
  void *leftDownObject;   // object the left button went down on
  void *rightDownObject;  // object the right button went down on
  int64_t fileStamp;      // modification time (ns) of the file when loaded or saved, 0 = none
  // The data model's link array (index = link number - 1), owned.
  TABLELINK **links;
  uint16_t linkCount;
  uint16_t holdCount;   // tables the host holds (table protocol)
  uint16_t heldFlags;   // RF_HELD (tablelink.h)
  char *tableName;      // owned: the table the document was opened on (LOADFORM), 0 = none
  FORMOBJ **focusOrder; // owned (SrvAlloc): kept field order of the top level, null ended; 0 = none
  // Design-mode input (design_input.cpp).
  void *lastHit;        // object last hit: the target of commands while the property menu is open
  uint16_t lastHitZone; // its hit zone
  uint16_t trackMode;   // tracking mode word (0 none, 4 sizing the current object)
  RS2RECT currentRect;  // form rectangle of the current object when it became current
  uint16_t inputFlags;  // IF_*
  // Fields: the page-count fields of a report in design, and the holding
  // Box of report-output skeletons (made on first use, destroyed with the document).
  int32_t pageCountFields;
  void *outputHoldBox;
  // Data mode (fmdatamode.h).
  struct FDMMODALSTATE *modalState; // owned while the form runs modally and desktop windows are disabled
  void *deferredObject;             // object whose repaint waits for a held key; the scroll-zone object
  int32_t printDate, printTime;     // date and time last asked by an operand (fmrecactions.h)
  // Focus movement in data mode (fmevents.h): the move sequence counter
  // (raised by every forced move; wraps) and the focus-move word (JOVDF_*).
  uint16_t moveSequence;
  uint16_t focusMoveFlags;
  // The tick count (GetTickCount) when the record status line was last drawn (fmrefresh.h).
  uint32_t statusTick;
  // Report run fields and kept print settings (fmreportrun.h), owned; 0 until first used.
  struct RMRUN *reportRun;
};

// inputFlags bits.
enum : uint16_t {
  IF_DOUBLECLICK = 0x0001, // the last left click was a double click
  IF_CLEARSTATUS = 0x0002, // clear the status text at the next mouse move
  IF_TRACKDOUBLE = 0x0004, // a left double click starts tracking like a left down
  IF_PAINTEDONCE = 0x0008, // the window was painted at least once
};

// foreignStatus bits.
enum : uint16_t {
  FST_FOREIGN = 0x0001, // a foreign text is shown in the status line
  FST_FIXED = 0x0002,   // ... and it is a fixed one
};

inline FORMMGR *FMdoc(void *p) { return static_cast<FORMMGR *>(p); }

// ---- the document's property ids (class Form's slots 14 and 15) -------------------------------
// Values: words unless noted; 146, 147, 175 and 222-225 32-bit; 226 and 231
// a pair of 32-bit values; 134 and 197 texts. The properties 190-196 and 204
// show bits of the report options while the document is a dialog form.
enum : uint16_t {
  FMP_PROP32 = 32,           // refused by both slots (not settable)
  FMP_PROP35 = 35,           // the object system's value; a set marks the code as needing compiling
  FMP_VIEWOPT57 = 57,        // in the scroll-bar and view option word (a set re-lays out the frame)
  FMP_VIEWOPT58 = 58,        // in the scroll-bar and view option word (a set re-lays out the frame)
  FMP_DOCFLAGS = 75,         // the document flag word
  FMP_TABLEREADONLY = 82,    // the active table shows read-only (display flag bits 1 and 2)
  FMP_SHOWGRID = 106,        // the design grid is shown
  FMP_MASTERTABLE = 134,     // the master table's name
  FMP_SIZETOCONTENT = 139,   // the window is sized to its content
  FMP_EDITMODE = 145,        // data mode edits
  FMP_RECORDCOUNT = 146,     // records of the active table
  FMP_SEQNO = 147,           // sequence number of the current record
  FMP_TABLEFLAG800 = 151,    // the active table's flag bits 0x0808 (a set changes 0x0800)
  FMP_TABLEFLAG8 = 163,      // the active table's flag bit 3
  FMP_FIELDVIEW = 166,       // field view
  FMP_MEMOVIEW = 167,        // memo view
  FMP_RECNO = 175,           // record number of the current record
  FMP_ACTIVEFLAG400 = 179,   // bit 10 of the active object's flag word
  FMP_INSERTING = 180,       // a link below the active table inserts a record
  FMP_DELETED = 186,         // the current record is deleted
  FMP_DIALOGFORM = 189,      // the document is a dialog form
  FMP_DIALOGOPT190 = 190,    // report options word 1, bit 0x0002
  FMP_DIALOGOPT191 = 191,    // report options word 1, bit 0x0001
  FMP_DIALOGOPT192 = 192,    // report options word 1, bits 0x00C0 are 0x0080
  FMP_DIALOGOPT193 = 193,    // report options word 1, bits 0x00C0 both
  FMP_DIALOGOPT194 = 194,    // report options word 0, bit 0x0080 (excludes 192 and 193)
  FMP_DIALOGOPT195 = 195,    // report options word 1, bit 0x0008
  FMP_DIALOGOPT196 = 196,    // report options word 1, bit 0x0004
  FMP_CAPTION = 197,         // the window caption (at most 127 characters)
  FMP_DIALOGOPT204 = 204,    // report options word 0, bit 0x0002
  FMP_PROP207 = 207,         // document flag DF_NOT207, inverted
  FMP_TABLEOPTION208 = 208,  // the data model's option byte, bit 0x0002
  FMP_PERSISTENTVIEW = 209,  // persistent field view
  FMP_PROP212 = 212,         // document flag DF_NOT212, inverted
  FMP_AUTOREFRESH = 214,     // the active table refreshes
  FMP_CHANGED = 216,         // the design changed
  FMP_PROP218 = 218,         // view flag VF_PROP218 (reports only)
  FMP_MARGINLEFT = 222,      // left margin (reports only)
  FMP_MARGINRIGHT = 223,     // page width minus right margin (reports only)
  FMP_MARGINTOP = 224,       // top margin (reports only)
  FMP_MARGINBOTTOM = 225,    // page height minus bottom margin (reports only)
  FMP_PAGESIZE = 226,        // page width and height (reports only)
  FMP_LAYOUTMODE = 228,      // report layout mode 0-4 (reports only)
  FMP_PRINTERDOC = 229,      // 1 a printer document, 0 a screen document
  FMP_PROP230 = 230,         // view flag VF_PROP230
  FMP_GRIDSTEPS = 231,       // the design grid's x and y steps
  FMP_GROUP = 232,           // set only: 1 groups the selection, 0 dissolves the selected group
  FMP_OUTLINES = 233,        // design outlines
  FMP_PAGEARRANGEMENT = 246, // 0 stacked down, 0x2000 free, 0x4000 across (not for reports)
  FMP_OPTION254 = 254,       // options word bit 0
  FMP_OPTION258 = 258,       // in the options word
};
inline FORMOBJ *FMobj(void *p) { return static_cast<FORMOBJ *>(p); }
