// fmdatamode.h - the run (data) mode of a document: entering and leaving it,
// edit mode (F9), forms run as modal dialogs, the deferred close, the
// data-mode timer, the built-in actions with the two key maps and the
// menu-command table that turn keys and commands into actions, the
// document's action handler, and the data-mode window procedure that turns
// window messages into language events.
//
// The state of a running document lives in flag words of its record
// (FORMMGR): the run flags (runFlags, RF_*), the run-mode flags
// (runModeFlags, RMF_*), the data-mode flags (dataModeFlags, DMF_*), the
// mouse-busy word (mouseBusy, MB_*) and the capture flags (captureFlags,
// CF_*). Bits named in fmflags.h and fmwindow.h keep their names there;
// the rest are named below. The action codes are fmactions.h's.
//
// Results are 16-bit status codes (0 success, fmerrors.h and below); a
// code that an action refuses with is reported once through the document's
// error convention unless an error was already posted during the action.
#pragma once

#include "fmerrors.h"
#include "fmactions.h"
#include "fmevents.h"
#include "fmflags.h"
#include "fmrecord.h"
#include "formobj.h"
#include "tablelink.h"
#include "rs2.h"

#include <windows.h>

#include <cstdint>

#include "fmapi.h"

// ---- result codes of data mode and the actions ------------------------------------
// fmerrors.h: FMERR_PRESSF9, FMERR_TABLEREADONLY, FMERR_BADTABLE,
// FMERR_NOTLOCKED, FMERR_NOTDATAMODE and the data mode's own codes.

// ---- status and message strings ----------------------------------------------------
enum : uint16_t {
  IDS_EDITMODEHINT = 294,   // "F9 drücken, um Editiermodus zu beenden."
  IDS_RECORDDELETED = 293,  // "Datensatz gelöscht."
  IDS_NOTHINGDELETED = 296, // "Kein Datensatz gelöscht: ..." (the empty row after the last record)
  IDS_POSTKEEPLOCK = 258,   // "Änderungen übernommen, Sperre beibehalten."
  IDS_SHOWDELETED = 259,    // "Gelöschte Datensätze sind jetzt sichtbar."
  IDS_HIDEDELETED = 260,    // "Gelöschte Datensätze sind nicht mehr sichtbar."
  IDS_UNDELETED = 351,      // "Löschung des Datensatzes aufgehoben."
  IDS_LOCKED = 390,         // "Datensatz für Dateneingabe sperren."
  IDS_POSTED = 391,         // "Änderungen bestätigt."
  IDS_CANCELLED = 392,      // "Änderungen verworfen."
  IDS_DISCARDCHANGES = 396, // "Änderungen können nicht eingetragen werden -- verwerfen?"
  IDS_INSERTED = 398,       // "Datensatz für Dateneingabe einfügen."
  HELP_EDITMODE = 193,      // help context of ACT_HELP in edit mode
  HELP_DATAMODE = 196,      // ... outside edit mode
};

// ---- run flags (FORMMGR runFlags) beyond fmflags.h ----------------------------------
// fmrecord.h: RF_RECORDLOCKED 0x1000 (a record of the data model is locked).
// fmflags.h: RF_CODEATTACHED 0x0001, RF_LANGEVENTS 0x0002 (the data model is
// open and the objects were told), RF_NORUNSCRIPT 0x0010 (a script document
// is not run when it enters data mode), RF_RUNCOMMAND 0x0020, RF_FIELDVIEW
// 0x0080, RF_MEMOVIEW 0x0100, RF_PERSISTENTVIEW 0x0200, RF_EDITMODE 0x0800.
enum : uint16_t {
  RF_REPLACE = 0x0004,     // the locate dialog runs in replace mode
  RF_REFRESHING = 0x0400,  // a refresh pass is running
  RF_NOMODALWAIT = 0x2000, // the caller skips the modal wait of this entry
  RF_ENTERED = 0x4000,     // set on entry, cleared on leaving
  RF_TICKNOTIFY = 0x8000,  // objects want notification 35 on every timer tick
  RF_ENTRY_CLEAR = 0x0001 | 0x0002 | 0x0080 | 0x0100 | 0x0800 | 0x1000 | 0x8000,
  RF_LEAVE_CLEAR = 0x0001 | 0x0002 | 0x4000,
};

// ---- run-mode flags (FORMMGR runModeFlags) ------------------------------------------
// fmflags.h: RMF_LEAVEREQUEST 0x0001 (leaving was requested by the error
// display: forced); fmwindow.h: RMF_DATAWINDOW 0x0800 (the first command is
// sent even without the keyboard focus).
enum : uint16_t {
  RMF_CLOSEGUARD = 0x0004,      // with RMF_CODERUNNING: the system Close command gets through
  RMF_FIRSTFOCUS = 0x0008,      // the first focus is being set (moves use reason 3)
  RMF_EVENTSLIVE = 0x0010,      // window input becomes language events
  RMF_CODERUNNING = 0x0020,     // language code runs (set by the language runtime)
  RMF_LEAVEPENDING = 0x0080,    // leaving data mode is pending
  RMF_CLOSEPENDING = 0x0100,    // closing the window is pending
  RMF_NOFIRSTCMD = 0x0200,      // command 7464 is not sent after entry
  RMF_FORCELEAVE = 0x0400,      // leaving is forced (commands 120 and 121)
  RMF_REPAINTPOSTED = 0x1000,   // message FDM_DEFERREDPAINT is posted
  RMF_OPENING = 0x2000,         // the open event is being delivered
  RMF_MOVINGRECORD = 0x4000,    // a record move is in progress
  RMF_TABLESOPENED = 0x8000,    // the tables were opened for data mode
  RMF_FORCED = 0x0001 | 0x0400, // leaving is forced (RMF_LEAVEREQUEST or RMF_FORCELEAVE)
  RMF_LEAVE_CLEAR = 0x0001 | 0x0004,
  RMF_ENTRY_SET = 0x0008,
  RMF_ENTRY_CLEAR = 0x0001 | 0x0010 | 0x0080 | 0x0100 | 0x0400 | 0x1000 | 0x2000,
};

// ---- data-mode flags (FORMMGR dataModeFlags) beyond fmflags.h --------------------------
// fmflags.h: DMF_STATUSREDRAW 0x1000 and DMF_STATUSTEXT 0x2000 (a text of the
// host or another window is shown: messages 1117 and 1114), DMF_ERRORPOSTED
// 0x4000 (an error was posted during the current action).
enum : uint16_t {
  DMF_KEYHELD = 0x0001,     // a key is held down (auto-repeat)
  DMF_NAVHELD = 0x0002,     // a record-navigation command (7420-7425) is held
  DMF_PAINTOWED = 0x0004,   // a paint was validated unpainted and is repeated later
  DMF_OWEDVERT = 0x0008,    // repaint of the deferred object owed (0x8000 kind)
  DMF_OWEDHORZ = 0x0010,    // ... (0x4000 kind)
  DMF_REPEAT = 0x0020,      // the held kind was already held
  DMF_STATUSOWED = 0x0040,  // a record status line is owed
  DMF_ROWOWED = 0x0080,     // repaint of a table frame's current row owed
  DMF_PALETTEOWED = 0x0100, // a palette realisation is owed after painting
  DMF_INKEY = 0x0200,       // a key message is being processed
  DMF_ENTRY_CLEAR = 0x00FF | 0x0200,
};
// FORMMGR objectFlags: the document is shown in its own dialog window; the
// document's objects need a refresh before the next paint (FDMrequestRepaint).
enum : uint16_t { DOF_DIALOGWINDOW = 0x1000, DOF_NEEDSREFRESH = 0x0400 };
// Kinds of FDMkeyHeld / FDMkeyReleased; FDMdeferRedraw's kinds (scroll directions).
enum : uint16_t {
  FDMHELD_KEY = 0x0001,
  FDMHELD_NAV = 0x0002,
  FDMHELD_MOUSE = 0x0004,
  FDMDEFER_VERT = 0x8000,
  FDMDEFER_HORZ = 0x4000,
};

// ---- mouse-busy word (FORMMGR mouseBusy) beyond fmflags.h ------------------------------
enum : uint16_t {
  MB_LDOWN = 0x0001,
  MB_LUP = 0x0002,
  MB_MOVE = 0x0004,
  MB_RDOWN = 0x0008,
  MB_RUP = 0x0010,
  MB_LUPDEFERRED = 0x0020, // a left release came while its press was processed
  MB_RUPDEFERRED = 0x0040,
  MB_LDOUBLE = 0x0080,
  MB_RDOUBLE = 0x0100,
  MB_AUTOSCROLL = 0x0200,   // auto-scrolling is armed
  MB_SYSKEY = 0x0400,       // the last system key went to the window's default handling
  MB_FIRSTCMD = 0x0800,     // command 7464 is being processed
  MB_CLOSINGFRAME = 0x8000, // the frame is being closed from WM_SETFOCUS
  MB_ENTRY_CLEAR = 0x0FFF & ~0x0200,
};

// ---- capture flags (FORMMGR captureFlags) beyond fmflags.h -----------------------------
enum : uint16_t {
  CF_INSPECTING = 0x0080, // a property inspection runs
  CF_CURSORHIDDEN = 0x0100,
  CF_FOCUSLOST = 0x1000, // the window lost the keyboard focus
  CF_DATAMODE = 0x8000,  // set on entering data mode
};

// ---- link flags (TABLELINK flags2) beyond tablelink.h ----------------------------------------
// tablelink.h: TL2_READONLY 0x0040 (set on entry and outside edit mode),
// TL2_MAYEDIT 0x0400 (set in edit mode), TL2_CHANGEPOSTED, TL2_OTHERPOSTED;
// fmrecord.h: TL2_VTNOTICE 0x4000, TL2_INSERTING 0x8000.
enum : uint16_t { TL2_ENTRY_CLEAR = 0x0400 | 0x4000 | 0x8000 };

// ---- messages and commands of data mode -------------------------------------------------
enum : unsigned {
  FDM_DEFERREDPAINT = 290,  // posted to the document window: refresh without snapshot
  FDM_HOSTKEY = 1102,       // F1 forwarded by the host
  FDM_HOSTMENU = 1106,      // host menu command
  FDM_QUERY1107 = 1107,     // answered 1
  FDM_FOREIGNSTATUS = 1114, // a status text of another window
  FDM_FIXEDSTATUS = 1117,   // a fixed status text of the host
  FDM_HOST1128 = 1128,      // becomes WM_COMMAND 7467 / 7466
  FDM_HOST1139 = 1139,      // becomes WM_COMMAND 7469 / 7468
  FDM_ACTIONCOMMAND = 7374, // the object system names an object for an action
  FDM_LOCKLOST = 7375,      // a link lost its locked record during a refresh
};
enum : uint16_t {
  FDMCMD_DESIGN = 120, // 120, 121: switch to design
  FDMCMD_DESIGN2 = 121,
  FDMCMD_LEAVE = 7400,    // leave data mode
  FDMCMD_NAVFIRST = 7420, // 7420-7425: record navigation
  FDMCMD_NAVLAST = 7425,
  FDMCMD_TABLECHANGED = 7459,
  FDMCMD_OTHERNOTICE = 7463,
  FDMCMD_FIRST = 7464, // first command after entry
  FDMCMD_CLOSE = 7521,
  FDMCMD_CLOSENOW = 7522,
};
// Notifications (FMNOTIFY request codes) sent by data mode.
enum : uint8_t {
  FDMNP_OPENED = 30,       // the data model was opened
  FDMNP_TABLECHANGED = 31, // a link's table changed elsewhere
  FDMNP_CLOSING = 33,      // the data model closes
  FDMNP_TICK = 35,         // timer tick
  FDMNP_OTHERNOTICE = 38,
};
// The data-mode timer.
enum : uint32_t { FDM_TIMERID = 1, FDM_TIMERMS = 1000 };

// ---- key maps and the menu-command table -------------------------------------------------
// Modifier flags of a key packet: fmevents.h's JOVKEY_SHIFT, JOVKEY_CTRL, JOVKEY_ALT.
// Special answers of a key map.
enum : uint16_t {
  ACTK_CHAREVENT = 0xFFFE, // deliver the key as the character-key event 18
  ACTK_DROP = 0xFFFF,      // form map: drop the key; memo map: not handled here
};
// Columns of a key-map row.
enum : int {
  KMC_NONE = 0,
  KMC_SHIFT = 1,
  KMC_CTRL = 2,
  KMC_SHIFTCTRL = 3,
  KMC_ALT = 4,
  KMC_CTRLALT = 5,
  KMC_COUNT = 6,
};
struct FDMKEYMAPROW {
  uint16_t key;               // virtual-key code; 0 ends the table
  uint16_t action[KMC_COUNT]; // action code, ACTK_CHAREVENT or ACTK_DROP per column
};
struct FDMCOMMANDROW {
  uint16_t command; // menu command id
  uint16_t action;  // ACT_ code
  uint16_t unused;
};
// The tables (ended by a row whose key or command is 0) and their sizes.
extern const FDMKEYMAPROW FDMformKeyMap[];
extern const FDMKEYMAPROW FDMmemoKeyMap[];
extern const FDMCOMMANDROW FDMcommandTable[];
enum : int { FDM_FORMKEYROWS = 39, FDM_MEMOKEYROWS = 13, FDM_COMMANDROWS = 42 };
// The names of the actions (the ACT_ names without the prefix), ended by a null name.
struct FDMACTIONNAME {
  const char *name;
  uint16_t code;
};
extern const FDMACTIONNAME FDMactionNames[];
// The code of an action name (case-blind) or of a decimal number; 0 when unknown.
extern "C" FMAPI uint16_t FDMactionCodeByName(const char *name);
// The column a combination of modifier flags selects.
int FDMkeyColumn(uint16_t modifiers);
// The action of a menu command, 0 when the table has none.
uint16_t FDMactionForCommand(uint16_t command);

extern "C" {
// Low word: the form key map's action, ACTK_CHAREVENT or ACTK_DROP; high word:
// the modifier flags.
FMAPI uint32_t JOVMAPKEYTOACTION(uint16_t virtualKey, uint16_t character, uint16_t modifiers);
// The same over the memo-view key map; ACTK_DROP when the key is not there.
FMAPI uint32_t JOVMAPDOCKEYTOACTION(uint16_t virtualKey, uint16_t character, uint16_t modifiers);
// Built-in handling of the physical-key event 17 on an object: the key maps,
// then event 18 or the action event 19 to the packet's target; the answer
// is stored in the key packet and returned.
FMAPI uint32_t JOVDISPATCHKEYPHYSICAL(void *object, EVENTPACKET *keyPacket);
// Raises an action on target (0: the active object, else the document);
// answers the low word of the packet's result.
FMAPI uint16_t FDMDOACTION(FORMMGR *document, void *target, uint16_t action);
uint16_t FDMdoActionFlags(FORMMGR *document, void *target, uint16_t action, uint16_t packetFlags);
// 1 when the menu packet's command was in the table (the action was raised
// and its result stored in the menu packet), else 0.
uint16_t FDMcommandToAction(FORMMGR *document, EVENTPACKET *menuPacket);
// The document's built-in handling of the action event 19 (FormData's and
// Form's event-table handler).
uint32_t FDMactionHandler(void *document, EVENTPACKET *packet);

// ---- entering and leaving data mode ------------------------------------------------------
// 0 when the document runs (a script: has run and closed); else the error,
// already posted to the document's error context. A compile error of the
// document's code (FMERR_FORMCOMPILE) leaves it in design mode.
FMAPI uint16_t FDMDATAMODE(FORMMGR *document);
// 1 when the document left data mode or was not in it; 0 when refused. A
// record that cannot be posted keeps the document in data mode unless
// force is set or the user agreed to discard it.
FMAPI uint16_t FDMEXITDATAMODE(FORMMGR *document, uint16_t force);
// Runs the form as a modal dialog until message 7372 (unless stay) or the end
// of its modal run.
FMAPI void FDMMODALDIALOGWAIT(FORMMGR *document, uint16_t stay);
// 1 when a pending close or leave was started (posted), else 0.
FMAPI uint16_t FMCHECKCLOSE(FORMMGR *document);

// The 12-byte modal state of a form run modally.
struct FDMMODALSTATE {
  HWND hostWindow;
  HWND documentWindow;
  HWND *disabled; // windows that were disabled already (count entries)
  uint16_t count;
  uint16_t mode; // 0 disable, 1 enable
};
FMAPI BOOL FDMENABLEWINDOWCB(HWND window, LPARAM modalState);
void FDMenableDesktopWindows(FORMMGR *document, uint16_t enable);

// Edit mode (F9): 0 or the error (FMERR_TABLEREADONLY when no link is writable).
uint16_t FDMenterEditMode(FORMMGR *document);
uint16_t FDMleaveEditMode(FORMMGR *document, uint16_t force);
// The data-mode timer's work (every FDM_TIMERMS while a form runs).
void FDMtimerTick(FORMMGR *document);
// Clears the status line (two texts without, one with the final flag).
void FDMclearStatus(FORMMGR *document);
// Each link of the tree: one row, owner -1, no bound record region.
void FDMresetRowWindows(TABLELINK *root);

// ---- the data-mode window ------------------------------------------------------------------
// Fills the slots of FormData (registration): its constructor and window procedure.
void FMinstallFormDataSlots();
// FormData's window procedure (slot 38); what it does not handle goes to
// Form's (the design procedure).
LRESULT FDMwindowProc(void *document, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Hit test of a mouse packet's point: the object hit becomes the target.
FMAPI void *FDMHITTESTEVENT(EVENTPACKET *mousePacket);
// 1 when the object is the object under the mouse or one of its containers.
FMAPI uint16_t JOVMOUSEWITHIN(void *object);
// 1 when the object is the left-pressed object or one of its containers.
FMAPI uint16_t JOVMOUSECLICKED(void *object);
// 1 when the object is the right-pressed object itself.
FMAPI uint16_t JOVMOUSERIGHTCLICKED(void *object);
// The document's built-in mouse behaviour (events 10-16 not forwarded).
uint32_t FDMmouseRoute(FORMMGR *document, EVENTPACKET *mousePacket);
// A mouse message as event (8-16) for the document, device point.
uint32_t FDMmouseEvent(int32_t x, int32_t y, uint16_t keyState, UINT message, uint16_t eventId,
                       FORMMGR *document);
// Mouse-leave events for the object under the mouse.
void FDMmouseLeft(FORMMGR *document);
uint32_t FDMkeyEvent(FORMMGR *document, uint16_t virtualKey, uint16_t character, uint16_t modifiers,
                     LPARAM keyParam);
uint32_t FDMkeyDown(FORMMGR *document, uint16_t virtualKey, LPARAM keyParam);
uint32_t FDMmenuEvent(FORMMGR *document, UINT message, uint16_t command, LPARAM param);
void FDMkeyHeld(FORMMGR *document, uint16_t kind);
void FDMkeyReleased(FORMMGR *document, uint16_t kind);
void FDMdeferRedraw(void *object, uint16_t kind, uint16_t scroll);
void FDMrequestRepaint(FORMMGR *document);
void FDMrealizePalette(FORMMGR *document, uint16_t repaint);
}
