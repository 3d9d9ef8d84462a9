// fmflags.h - named bits of the flag words of form objects (FORMOBJ),
// documents (FORMMGR) and table links, shared by every part of the forms
// engine. The words themselves are described with the records in
// formobj.h.
#pragma once

#include <cstdint>

// ---- FORMOBJ: object flag word (head.objFlags) ------------------------------
enum : uint16_t {
  OF_CONTAINER = 0x0001,        // may hold children (object system)
  OF_DOCUMENT = 0x0002,         // the record is a document; walks up stop here
  OF_HITOUTSIDEDESIGN = 0x0004, // takes part in hit tests outside design mode
  OF_DEAD = 0x0008,             // deleted or deletion deferred
  OF_PAGECOPY = 0x0010,         // copy of a Page made by its clone slot
  OF_DETACHED = 0x0020,         // property routing / detached style-sheet prototype
  OF_SELBOUNDARY = 0x0040,      // selection boundary
  OF_DATAMODE = 0x0400,         // entered data mode
  OF_NODRAGX = 0x0800,          // cannot be dragged horizontally
  OF_NODRAGY = 0x1000,          // cannot be dragged vertically
  OF_DESTROYING = 0x2000,       // being destroyed; deferred destruction sets 0x2008
  OF_INFRAME = 0x4000,          // the document is shown in a frame
};

// ---- FORMOBJ: state flags ----------------------------------------------------
enum : uint16_t {
  SF_NORELAYOUT = 0x0001,
  SF_RUNCOPY = 0x0002,
  SF_DELETENOTIFIED = 0x0004,
  SF_OUTPUTCOPY = 0x0020,
  SF_RECORDCOPY = 0x0040,
  SF_HASFOCUS = 0x2000,
};

// ---- FORMOBJ: FormObj flags (0x103B after create) -----------------------------
enum : uint16_t {
  FOF_OUTLINE = 0x0001,
  FOF_SELECTABLE = 0x0002,
  FOF_TEXTINPUT = 0x0004,
  FOF_CONTAINER = 0x0008,
  FOF_EMBEDDABLE = 0x0010,
  FOF_DEFAULT20 = 0x0020,
  FOF_TABTARGET = 0x0040,
  FOF_FOCUSOBJECT = 0x0080,
  FOF_NOPRINTDEVICE = 0x0100,
  FOF_NOSCREENDEVICE = 0x0200,
  FOF_DEFAULT1000 = 0x1000,
  FOF_UNGROUPABLE = 0x2000,
  FOF_HASTABNEXT = 0x8000,
  FOF_CREATED = 0x103B,
};

// ---- FORMOBJ: selection flags ---------------------------------------------------
enum : uint16_t {
  SEL_SELECTED = 0x0001,
  SEL_MARKED = 0x0002,
  SEL_CURRENT = 0x0004,
  SEL_HASEDITOR = 0x0008,
  SEL_CONTAINSSEL = 0x0010,
  SEL_NOHANDLES = 0x0020,
  SEL_EDITING = 0x0040,
  SEL_OUTPUTCOPY = 0x0080,
  SEL_SORTLAYOUT = 0x0200,
  SEL_NOVALIDRECORD = 0x0400,
  SEL_TEMPORARY = 0x0800,
  SEL_ZONEOUTSIDE = 0x2000,
};

// ---- FORMMGR: runtime flag word at the head (head.objFlags) ----------------------
enum : uint16_t {
  DRF_CONTAINER = 0x0001,
  DRF_DOCUMENT = 0x0002,
  DRF_SHARED = 0x0010, // shares caption, file name, data model, strings with its source
  DRF_PROTOTYPE = 0x0020,
};

// ---- FORMMGR: design-state word (designState) -------------------------------------
enum : uint16_t {
  DS_CLONING = 0x0001,      // a clone runs in the document
  DS_RESIZING = 0x0002,     // an object is being resized
  DS_MOVING = 0x0004,       // an object is being moved
  DS_NOLAYOUTMARK = 0x0008, // layout marking suppressed
  DS_NOAUTOEMBED = 0x0010,  // automatic embedding off
  DS_OUTSIDEIN = 0x0020,    // outside-in selection: containers catch clicks before their children
  DS_NOPROPNOTIFY = 0x0040, // no desktop notice of property changes
  DS_SELCHANGING = 0x0080,  // the selection is changing (no desktop notices)
  DS_SHUTTING = 0x0100,     // the document's windows are shutting down
  DS_NORECOMPILE = 0x0200,  // changes do not mark the code as needing compiling
};

// ---- FORMMGR: object flag word (objectFlags) ---------------------------------------
enum : uint16_t {
  DOF_OUTPUTDEVICE = 0x0001, // drawing for an output device (painting suppressed)
  DOF_NOSTATUS = 0x0004,     // no status output, no invalidation after re-stacking
  DOF_DESTROYING = 0x0008,
  DOF_RESTACKING = 0x0010,
  DOF_NOTSHOWN = 0x0100,
  DOF_NOSTATUSTEXT11 = 0x0800,
  DOF_NOSTATUSTEXT12 = 0x1000,
  DOF_NOSTATUSTEXT14 = 0x4000,
  DOF_ERRORSHOWN13 = 0x2000, // cleared before an error display
};

// ---- FORMMGR: window-state word (also: mode-flags word) ----------------------------
enum : uint16_t {
  WSF_DEFERREDDELETE = 0x0004,
  WSF_WINDOWCREATED = 0x0008,
  WSF_PROPMENU = 0x0410,
  WSF_SHEETDOCUMENT = 0x0080,
  WSF_CHANGINGCLASS = 0x0100,
  WSF_MODAL = 0x0200,
  WSF_DISPLAYDESTROYED = 0x2000,
  WSF_NOTIFYING = 0x4000,
  WSF_CREATINGWINDOW = 0x8000,
};

// ---- FORMMGR: document flag word (also: design-state word) --------------------------
enum : uint16_t {
  DF_FROMFILE = 0x0001,
  DF_DIALOGFORM = 0x0004,    // property 189
  DF_SIZETOCONTENT = 0x0008, // property 139: the window is sized to its content (cut to the screen)
  DF_LAYOUTMODE = 0x01F0,    // bits 4-8: report layout mode (property 228)
  DF_NOT207 = 0x0200,        // property 207, inverted
  DF_DESIGNMODE = 0x0400,
  DF_REPORT = 0x0800,
  DF_NOT212 = 0x1000, // property 212, inverted
  DF_BIT13 = 0x2000,  // cleared when a file older than version 17 is read
  DF_DEFAULT = 0x0408,
};

// ---- FORMMGR: second flag word (also: run-state word) ---------------------------------
enum : uint16_t {
  DF2_BUILDINGLAYOUT = 0x0004,
  DF2_LOADED = 0x0010,
  DF2_FOCUSSTALE = 0x0020,
  DF2_CHANGED = 0x0040,
  DF2_NONOTIFY = 0x0200,
  DF2_NEEDSCOMPILE = 0x2000,
  DF2_LOADCANCELLED = 0x4000,
  DF2_MARKCHANGED = 0x8000,
};

// ---- FORMMGR: view flag words (first word) ----------------------------------------------
enum : uint16_t {
  VF_OUTLINES = 0x0002, // design outlines of objects that show nothing (property 233)
  VF_SHOWGRID = 0x0020, // property 106: the design grid is shown (changes repaint)
  VF_PROP230 = 0x0040,
  VF_SCREEN = 0x0080, // clear = printer document
  VF_PROP218 = 0x0100,
  VF_THREEPANES = 0x0200,
  VF_PAGESFREE = 0x2000,
  VF_PAGESACROSS = 0x4000,
};
constexpr uint16_t VF_DEFAULT0 = 0x9013, VF_DEFAULT1 = 0x13DE, VF_DEFAULT2 = 0x183F;

// ---- FORMMGR: capture flag word -----------------------------------------------------------
enum : uint16_t {
  CF_CAPTURE = 0x0001,
  CF_APPLYINGRECT = 0x0008,
  CF_PROVISIONALRECT = 0x0010,
};

// ---- FORMMGR: data-mode run flags -----------------------------------------------------------
enum : uint16_t {
  RF_CODEATTACHED = 0x0001,
  RF_LANGEVENTS = 0x0002, // data model open in data mode: runs with language events
  // Set for a document the language opens as a dialog (JOVLOADDIALOG):
  // such a document is not run as a script when it enters data mode, and
  // the entry leaves the modal wait to the language.
  RF_NORUNSCRIPT = 0x0010,
  RF_RUNCOMMAND = 0x0020,
  RF_FIELDVIEW = 0x0080,
  RF_MEMOVIEW = 0x0100,
  RF_PERSISTENTVIEW = 0x0200,
  RF_EDITMODE = 0x0800,
};

// ---- FORMMGR: run-mode flags and data-mode flags ---------------------------------------------
enum : uint16_t {
  RMF_LEAVEREQUEST = 0x0001,
};
enum : uint16_t {
  DMF_AUTOSCROLL = 0x0400,
  DMF_STATUSREDRAW = 0x1000,
  DMF_STATUSTEXT = 0x2000,
  DMF_ERRORPOSTED = 0x4000,
  DMF_ERRORDISPLAY = 0x8000,
};

// ---- FORMMGR: event-guard word -----------------------------------------------------------------
enum : uint16_t {
  EG_STATUSEVENT = 0x0004,
};

// ---- FORMMGR: mouse-busy word --------------------------------------------------------------------
enum : uint16_t {
  MB_REBUILDING = 0x2000,
  MB_DIALOGCREATION = 0x4000,
};

// ---- event packet flags ----------------------------------------------------------------------------
enum : uint16_t {
  EPF_FORWARDED = 0x0001,
  EPF_ERRORREPORTED = 0x0010,
  EPF_FROMWINDOW = 0x0022,
  EPF_FROMMENUTABLE = 0x0040,
  EPF_FROMKEYMAP = 0x0080,
  EPF_WITHDC = 0x0100,
};

// ---- design types ------------------------------------------------------------------------------------
enum : uint16_t {
  DT_FORM = 1,
  DT_REPORT = 2,
  DT_SCRIPT = 4,
  DT_LIBRARY = 5,
};

// ---- table-link words (TABLELINK) ----------------------------------------------------------------------
// Link flag word (persisted in document files).
enum : uint16_t {
  TL_PRIMARY = 0x0001,
  TL_ONETOONE = 0x0002,
  TL_ONETOMANY = 0x0004,
  TL_QUERY = 0x0008,
  LM_QUERYTEXT = 0x0010,
  LM_INFOLOADED = 0x0020,
  LM_OPENFAILED = 0x0040,
  LM_LINKMODE = 0x0080,
  LM_LINKED = 0x0100,
  LM_SHARED = 0x0200,
  LM_COEDIT = 0x0400,
  LM_REFRESH = 0x0800,
  LM_HASMASTER = 0x1000,
  LM_CHANGEDNOTICE = 0x2000,
  LM_OTHERNOTICE = 0x4000,
  LM_REFRESHPENDING = 0x8000,
  TL_FLAGS_V21_MASK = 0x3B3F, // kept when a file of class version below 21 is read
};
// Mode word.
enum : uint16_t {
  LM_SERVER = 0x0001,
  LM_LINKBROKEN = 0x0002,
  LM_TABLEMISSING = 0x0004,
  LM_CLIPMARK = 0x0008,
};
// Option word.
enum : uint16_t {
  TL_READONLY = 0x0010,
  TL_INTERNAL = 0x0020,
  TL_NOEDIT = 0x0040,
  TL_FILTERRANGE = 0x0100,
  TL_SHOWDELETED = 0x0200,
  TL_KEYPUT = 0x0800,
  TL_LDKIND2 = 0x1000,
  TL_EXCLUSIVE = 0x2000,
};
// Record state.
enum : uint16_t {
  RS_VALID = 0x0001,
  RS_BOF = 0x0002,
  RS_EOF = 0x0004,
  RS_LOCKED = 0x0008,
  RS_SNAPSHOT = 0x0010,
  RS_REJECTED_A = 0x0020, // the last post was refused with ENGERR_POSTREFUSED_A
  RS_REJECTED_B = 0x0040, // the last post was refused with ENGERR_POSTREFUSED_B
  RS_INTRANS = 0x0080,
  RS_APPENDING = 0x0100, // the record being inserted was begun after the last record
  RS_INSERTING = 0x0200,
  RS_ATSTART = 0x0400, // the engine cursor stands at its start position
  RS_CHANGED = 0x0800,
  RS_POSITIONED = 0x1000, // the position results from a move of the record layer
  RS_ROWCHANGED = 0x2000, // the current row changed: record regions re-lay their rows
  RS_WINDOWSET = 0x4000,  // the engine's row window matches the current row
  RS_NOREC = 0x8000,
};
