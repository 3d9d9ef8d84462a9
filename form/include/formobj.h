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
inline FORMOBJ *FMobj(void *p) { return static_cast<FORMOBJ *>(p); }
