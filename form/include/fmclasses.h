// fmclasses.h - the class records of the forms engine, their ids, the slot
// numbers by name, the class table that registration walks, the event-table
// registry and the design-tool table.
//
// The records are static and live as long as the library. Registration
// fills their parent and registry fields once. A class whose behaviour is
// built elsewhere gets its record here and fills its own slots (and its
// property table) at load time of the code that implements it.
#pragma once

#include "fmapi.h"
#include "rs2.h"

#include <cstdint>

// ---- class ids --------------------------------------------------------------
enum : uint16_t {
  CID_FORMOBJ = 3,
  CID_LINE = 4,
  CID_BOX = 5,
  CID_ELLIPSE = 6,
  CID_TEXT = 7,
  CID_FIELD = 8,
  CID_TABLEFRAME = 9,
  CID_GRAPH = 10,
  CID_RECORD = 11,
  CID_HEADER = 12,
  CID_BUTTON = 13,
  CID_PAGE = 14,
  CID_GROUP = 15,
  CID_BAND = 16,
  CID_FORM = 17,
  CID_FORMDATA = 18,
  CID_REPORT = 19,
  CID_REPORTDATA = 20,
  CID_REPORTPRINT = 21,
  CID_PAGEBREAK = 26,
  CID_BITMAP = 27,
  CID_LIST = 28,
  CID_CELL = 32,
  CID_CROSSTAB = 33,
  CID_OLE = 37,
  CID_MULTIRECORD = 38,
  CID_MEMOWINDOW = 39,
  CID_SCRIPT = 41,
  CID_LIBRARY = 42,
  CID_EDITREGION = 43,
  CID_FASTTEXT = 46,
};

// ---- method slots -------------------------------------------------------------
enum FmSlot : int {
  FO_create = 0,
  FO_destroy,
  FO_load,
  FO_fixup,
  FO_save,
  FO_clone,
  FO_draw,
  FO_hitTest,
  FO_keyDown,
  FO_trackMouse,
  FO_endTrack,
  FO_updateLayout,
  FO_sizeChanged,
  FO_exchange,
  FO_setProperty,
  FO_getProperty,
  FO_invalidate,
  FO_forEach,
  FO_reserved18,
  FO_setRunMode,
  FO_command,
  FO_clipboard,
  FO_getPropertyType,
  FO_filterPropertyMenu,
  FO_showOutline,
  FO_handleEvent,
  FO_mapChildPoint,
  FO_canEmbed,
  FO_insertChild,
  FO_placeChild,
  FO_setChildRect,
  FO_getInnerRect,
  FO_scroll,
  FO_makeVisible,
  FO_moveFocus,
  FO_visibleRect,
  FO_hitTestZone,
  FO_setZoneCursor,
  FO_activate,
  FO_dragRect,
  FO_select,
  FO_instantiate,
  FO_notify,
  FO_freeContinuations,
  FO_copyContinuations,
  FO_detachFromDocument,
  FO_attachToDocument,
  FO_canBind,
  FO_getPrototype,
};
// Document slots 38-42 carry other operations under the same numbers.
enum : int {
  SLOT_Form_WndProc = 38,
  SLOT_Form_setExtent = 39,
  SLOT_Form_refresh = 40,
  SLOT_Form_moveRecord = 41,
  SLOT_Form_getOperandValue = 42,
};

// ---- the class records ---------------------------------------------------------
extern OBJCLASS FormObjClass, FieldClass, RecordClass, MultirecordClass, HeaderClass, TableFrameClass,
    LineClass, EllipseClass, BoxClass, ButtonClass, ListClass, GroupClass, BitmapClass, GraphClass, PageClass,
    BandClass, PageBreakClass, CellClass, CrosstabClass, OLEClass, EditRegionClass, FastTextClass;
extern OBJCLASS FormClass, FormDataClass, ReportClass, ReportDataClass, ReportPrintClass, MemoWindowClass,
    ScriptClass, LibraryClass;

// One row of the class table, in registration order: FormObj, the 21 object
// classes, Form, the 7 document classes.
struct FMCLASSINFO {
  OBJCLASS *cls;
  uint16_t nameId;       // string resource of the display name
  uint16_t nameMax;      // longest display name kept (29 or 49 characters)
  uint16_t storedBytes;  // instance size of the 16-bit record
  uint16_t propEntries;  // property entries of the class
  uint16_t eventEntries; // entries of its event table, 0 = none
};
extern const FMCLASSINFO FMclassTable[30];
const FMCLASSINFO *FMclassInfo(const OBJCLASS *cls);

// ---- event tables ----------------------------------------------------------------
enum { FM_EVENTREG_ROWS = 23 };
// Rows: Field, EditRegion, Record, Multirecord, Header, TableFrame, Page, Box,
// Line, Ellipse, Bitmap, Group, Button, List, Cell, Crosstab, Form, FormData,
// Script, Library, Graph, OLE, and the object system's text class.
extern EVENTTABLEREG FMeventRegistry[FM_EVENTREG_ROWS];

// The built-in event routines of the classes. Each class routine handles
// all of its class's own entries (by the packet's event id); the code of the
// class defines it, and until then it does nothing and answers 0.
extern "C" {
uint32_t FObroadcastEvent0(void *object, EVENTPACKET *packet);
uint32_t FObroadcastEvent1(void *object, EVENTPACKET *packet);
uint32_t FMevent_Field(void *, EVENTPACKET *);
uint32_t FMevent_Record(void *, EVENTPACKET *);
uint32_t FMevent_Multirecord(void *, EVENTPACKET *);
uint32_t FMevent_TableFrame(void *, EVENTPACKET *);
uint32_t FMevent_Cell(void *, EVENTPACKET *);
uint32_t FMevent_Crosstab(void *, EVENTPACKET *);
uint32_t FMevent_Page(void *, EVENTPACKET *);
uint32_t FMevent_Graph(void *, EVENTPACKET *);
uint32_t FMevent_List(void *, EVENTPACKET *);
uint32_t FMevent_Button(void *, EVENTPACKET *);
uint32_t FMevent_Form(void *, EVENTPACKET *);
uint32_t FMevent_Library(void *, EVENTPACKET *);
}

// ---- design tools -----------------------------------------------------------------
struct TOOLDESC {
  OBJCLASS *cls;      // class placed by the tool, 0 for the selection tool
  uintptr_t cursor;   // cursor resource id (integer resource) or IDC_ value
  uintptr_t instance; // module instance of the cursor, 0 for a system cursor
};
enum { FM_TOOL_ROWS = 13 };
enum : uintptr_t { FM_IDC_ARROW = 32512, FM_IDC_CROSS = 32515 };

extern "C" {
// Exported. 1 on success, 0 on failure.
FMAPI int REGISTERFORMOBJECTS(uintptr_t hostWindow);
FMAPI OBJCLASS *FOBREGISTER(uintptr_t hostWindow);
FMAPI OBJCLASS *FMREGISTER(void);
// Exported: the tool row of index 0-12, or 0 for an index above 12.
FMAPI TOOLDESC *FMFORMTOOL(uint16_t index);
}
void FMregisterTool(uint16_t index, OBJCLASS *cls, uint16_t cursorId, void *sheet, uintptr_t instance);
// Forgets what registration did (tests only): the first-call flag and tool rows.
void FMresetRegistration();
