// fmevents.h - language events of a running document and focus movement.
//
// Everything that happens to a document in data mode reaches its objects
// as a language event: an EVENTPACKET (rs2.h) that the sender keeps on its
// stack, fills through the object system's initialiser of its kind
// (Rs2InitEventPacket, Rs2InitMovePacket, Rs2InitMousePacket,
// Rs2InitKeyPacket, Rs2InitActionPacket, Rs2InitMenuPacket,
// Rs2InitValuePacket, Rs2InitStatusPacket) and delivers with FMCALLMETHOD.
// Every event is delivered with the document as receiver, so that the
// document's language method sees it first; the document's built-in
// handler (FMevent_Form, fmclasses.h) forwards it once to the target
// object, and an object that does not handle it passes it up its container
// chain back to the document (packet flag EPF_FORWARDED set), whose own
// behaviour then runs. A handler's answer is the packet's result (0 or an
// error code; its low word is the 16-bit status).
//
// Focus movement: exactly one object of a running document is its active
// object. JOVMOVETO negotiates a move with the events can-depart (5),
// can-arrive (2), remove-focus (6), depart (7), arrive (3) and set-focus (4)
// along the container chains of the two objects; any answer other than 0
// refuses the move. A forced move (reason JOVMR_FORCED) raises the
// document's move sequence counter, and every step of a move in progress
// that sees the counter change stops with FMERR_FOCUSREFUSED, so
// a handler that starts a move, or destroys its object, supersedes the
// outer move and leaves it no stale pointer to use.
//
// Packet flags (EPF_*) are named in fmflags.h: EPF_FORWARDED 0x0001,
// EPF_FROMWINDOW 0x0022 (mouse, key and menu events of the window),
// EPF_ERRORREPORTED 0x0010 (the field editor could not commit the value),
// EPF_FROMMENUTABLE 0x0040, EPF_FROMKEYMAP 0x0080, EPF_WITHDC 0x0100.
#pragma once

#include "fmflags.h"
#include "formobj.h"
#include "rs2.h"

#include <cstddef>
#include <cstdint>

#include "fmapi.h"

// ---- language event ids (EVENTPACKET.eventId) -------------------------------------------
enum : uint16_t {
  JOVEV_OPEN = 0,           // data mode starts (JOVOPENALL); the document opens its data
  JOVEV_CLOSE = 1,          // data mode ends (JOVCLOSEALL)
  JOVEV_CANARRIVE = 2,      // may the focus arrive? (move packet)
  JOVEV_ARRIVE = 3,         // the focus arrived (move packet)
  JOVEV_SETFOCUS = 4,       // the object gets the keyboard focus
  JOVEV_CANDEPART = 5,      // may the focus leave? (move packet)
  JOVEV_REMOVEFOCUS = 6,    // the object loses the keyboard focus
  JOVEV_DEPART = 7,         // the focus leaves (move packet)
  JOVEV_MOUSEENTER = 8,     // mouse packets from here to 16
  JOVEV_MOUSELEAVE = 9,     //
  JOVEV_MOUSEMOVE = 10,     //
  JOVEV_MOUSEDOWN = 11,     // left button
  JOVEV_MOUSEUP = 12,       //
  JOVEV_MOUSEDOUBLE = 13,   //
  JOVEV_RMOUSEDOWN = 14,    // right button
  JOVEV_RMOUSEUP = 15,      //
  JOVEV_RMOUSEDOUBLE = 16,  //
  JOVEV_KEYPHYSICAL = 17,   // key packet: a key message of the window
  JOVEV_KEYCHAR = 18,       // key packet: a key that maps to no action
  JOVEV_ACTION = 19,        // action packet: a built-in action (ACT_ code)
  JOVEV_MENU = 20,          // menu packet: a command of the window, host menu or system menu
  JOVEV_RUNTIME21 = 21,     // raised by the language runtime only
  JOVEV_TOGGLE = 22,        // buttons
  JOVEV_VALUECHANGING = 23, // value packet: a field's value is about to change
  JOVEV_RUNTIME24 = 24,     // raised by the language runtime only; not in the document's table
  JOVEV_RUN = 25,           // a script runs (FMRUNSCRIPT)
  JOVEV_VALUECHANGED = 26,  // a field's value changed
  JOVEV_RUNTIME27 = 27,     // raised by the language runtime only; no built-in behaviour
  JOVEV_ERROR = 28,         // an error: the code is the result, the severity the sub-kind
  JOVEV_STATUS = 29,        // status packet: a status text (reason in the sub-kind)
  JOVEV_CLICK = 30,         // a press and release on the same object
  JOVEV_COUNT = 31,
};

// ---- packet sub-kind values (EVENTPACKET.subKind) ---------------------------------------
// Move reasons of the focus events (and of JOVMOVETO).
enum : uint16_t {
  JOVMR_ORDINARY = 1,   // mouse click, Tab and arrow moves, actions, rows of record regions
  JOVMR_FORCED = 2,     // the active object goes away; supersedes every move in progress
  JOVMR_FIRSTFOCUS = 3, // the first focus of data mode (and moves while it is being set)
  JOVMR_LEAVEALL = 4,   // the focus leaves every object (data mode ends); no target
  JOVMR_ROWMOVE = 5,    // a record region moves the focus after a record operation
};
// Source of a menu command.
enum : uint16_t {
  JOVMS_COMMAND = 0,  // WM_COMMAND
  JOVMS_HOSTMENU = 1, // host menu message 1106
  JOVMS_SYSTEM = 2,   // system command
};
// Severity of the error event: 1 error shown as such, 2 a notice that the
// codes below may leave unshown (internal codes, beginning or end of table).
enum : uint16_t { JOVSEV_ERROR = 1, JOVSEV_NOTICE = 2 };
// Modifier flags of a key packet (u.key.mods).
enum : uint16_t { JOVKEY_SHIFT = 0x0004, JOVKEY_CTRL = 0x0008, JOVKEY_ALT = 0x0080 };

// ---- result codes -----------------------------------------------------------------------
// FMERR_NOTDATAMODE (fmerrors.h): the document is not in data mode,
// nothing was delivered. FMERR_NOTSUPPORTED (fmerrors.h): a move by
// action that no object supports. Internal (fmerrors.h): FMERR_FOCUSREFUSED
// (refused or superseded), FMERR_NOTHANDLED (the target or a
// container does not accept the focus), FMERR_NOTHANDLED2 (not
// handled; FDMmoveByAction answers FMERR_NOMOVE instead).
enum : uint16_t {
  JOVERR_LOWSTACK = 0x8804, // fewer than JOV_MINSTACK bytes of stack left (FMCALLMETHODUI)
};
enum : uint32_t { JOV_MINSTACK = 0x3000 }; // 12 288 bytes
// The largest script source FMMAKESCRIPT takes, in bytes.
enum : uint32_t { JOV_SCRIPT_MAX = 65500 };

// ---- focus state of objects and documents ----------------------------------------------
// Bits of an object's state flags (head.stateFlags). Arrived and keyboard
// focus are cleared when an object enters data mode.
enum : uint16_t {
  JOVSF_ARRIVED = 0x2000,       // received arrive and not yet departed (on the focus path)
  JOVSF_KEYFOCUS = 0x4000,      // received set-focus and not yet remove-focus
  JOVSF_DEPARTING = 0x0200,     // the depart event is being delivered
  JOVSF_RETARGETED = 0x0400,    // a move asked for the active object while a move ran
  JOVSF_SETTINGFOCUS = 0x0800,  // the set-focus event is being delivered
  JOVSF_REMOVINGFOCUS = 0x8000, // the remove-focus event is being delivered
};
// Accepts-focus: an object may become active only while it takes part in
// data mode (object flag OF_HITOUTSIDEDESIGN, 0x0004); a document always may.
// JOVacceptsFocus tests it.
// The document's focus-move word (FORMMGR.focusMoveFlags).
enum : uint16_t {
  JOVDF_MOVEMARKER = 0x0001, // a group or first-focus move is in progress (tells slot 34 a group move)
  JOVDF_BROADCAST = 0x0002,  // the open or close event is being broadcast (JOVOPENALL, JOVCLOSEALL)
};

extern "C" {

// ---- delivery ---------------------------------------------------------------------------
// Delivers the event to the object through its document: 0 for a null object.
// When the document's code is attached (run flag RF_CODEATTACHED) the packet's
// forwarded flag is cleared, the object becomes its target and the document
// is the receiver; otherwise the packet's result becomes FMERR_NOTDATAMODE and
// nothing is delivered. Answers the low word of the packet's result.
FMAPI uint16_t FMCALLMETHOD(void *object, uint16_t eventId, EVENTPACKET *packet);
// The same for the user interface of other parts: FMERR_NOTDATAMODE in design
// mode; JOVERR_LOWSTACK (reported with severity 1) when the stack is nearly
// used up; else delivered with the document's DC held and EPF_WITHDC set.
FMAPI uint16_t FMCALLMETHODUI(void *object, uint16_t eventId, EVENTPACKET *packet);
// Delivers straight to the object as receiver (no code check, no document
// first): mouse events to the object the mouse routing chose. 0 for null.
FMAPI uint16_t FMCALLMETHODDIRECT(void *object, uint16_t eventId, EVENTPACKET *packet);
// Makes the object the packet's target; a mouse packet's point follows
// (document coordinates through the old target, then relative to the new
// one) and its inside flag is recomputed.
void FDMsetEventTarget(EVENTPACKET *packet, void *target);
// The document's built-in part of the open event: opens the tables, tells
// the objects (notification 30) and sets run flag 0x0002 once; 0 or an
// error (FMERR_CANCELLED when the load was cancelled).
uint16_t FDMopenData(FORMMGR *document);

// ---- scripts ----------------------------------------------------------------------------
// Runs a script document: event JOVEV_RUN with the document as target and
// receiver (no code check). Answers the low word of the result.
FMAPI uint16_t FMRUNSCRIPT(FORMMGR *document);
// Builds and saves a script document of the session (its host window)
// named name (or unnamed) whose run method is the text of the file at
// path: 0, SRVERR_NOMEM (no document, no memory), SRVERR_FAILED (no source
// text taken, the file cannot be read or is larger than JOV_SCRIPT_MAX
// bytes), or the save's failure. The document is destroyed in every case.
FMAPI uint16_t FMMAKESCRIPT(uintptr_t session, const char *name, const char *path);
// Exported entries that do nothing; their result carries no meaning.
FMAPI uint16_t FMSCROPENFORM(uint16_t a, uint16_t b, uint16_t c);
FMAPI uint16_t FMSCRSYSCOMMAND(uint16_t a, uint16_t b, uint16_t c);

// ---- focus movement (each answers 0 when the move or step succeeded) --------------------
// The whole move of the document's focus to target (0: leave every object)
// with a move reason. In design mode: select the target instead.
FMAPI uint16_t JOVMOVETO(FORMMGR *document, void *target, uint16_t reason);
// Can-depart (5) of from and its containers below common, innermost first.
FMAPI uint16_t JOVCANDEPART(void *from, void *common, void *target, uint16_t reason);
// Can-arrive (2) of target's containers below common, outermost first, then target.
FMAPI uint16_t JOVCANARRIVE(void *target, void *common, uint16_t reason);
// Remove-focus (6) and depart (7) from from up to (not including) common.
FMAPI uint16_t JOVDEPART(void *from, void *common, void *target, uint16_t reason);
// Arrive (3) from the outermost container below common down to target,
// each becoming the active object, then set-focus (4).
FMAPI uint16_t JOVARRIVE(void *target, void *common, uint16_t reason);
// Set-focus (4) to the object and its containers lacking it, outermost
// first, not beyond stop (0: up to the document). zero: always 0.
FMAPI uint16_t JOVSETFOCUS(void *object, void *stop, uint16_t zero);
// Remove-focus (6) to the object and its containers up to stop, innermost first.
FMAPI uint16_t JOVREMOVEFOCUS(void *object, void *stop);
// The innermost object that is a or a container of a and at the same time b
// or a container of b; 0 when none.
FMAPI void *JOVCOMMONCONTAINER(void *a, void *b);
// The open (0) and close (1) events of the document, delivered to it with
// JOVDF_BROADCAST set; the selection is cleared afterwards. JOVOPENALL runs
// in an error frame and answers the event's result; JOVCLOSEALL's result
// carries no meaning.
FMAPI uint16_t JOVOPENALL(FORMMGR *document);
FMAPI uint16_t JOVCLOSEALL(FORMMGR *document);

// Internal services of focus movement.
// The document of an object (the object itself for a document).
FORMMGR *JOVdocumentOf(const void *object);
// Nonzero when the object may become active (see accepts-focus above).
int JOVacceptsFocus(const void *object);
// Nonzero when the document window is the window with the keyboard focus.
int JOVwindowHasFocus(FORMMGR *document);
// May the focus leave every object? Can-depart with reason JOVMR_LEAVEALL
// to the active object and each container, innermost first; 0 at once when
// leaving is forced (run-mode flag RMF_LEAVEREQUEST).
uint16_t JOVcanLeaveAll(FORMMGR *document);
// A focus move by action code (spatial, field, group, first and last)
// from the object (0: the active object). FMERR_NOMOVE when nothing lies in
// that direction; FMERR_NOTSUPPORTED for 2061 and 2062.
uint16_t FDMmoveByAction(FORMMGR *document, uint16_t action, void *from);
// After a Shift+Tab from from to to within one Record or Cell, from
// remembers to as its previous object.
void FDMrememberPrevious(void *from, void *to);
// The innermost enclosing Record (class 11), not crossing a document; 0 when none.
void *FDMrecordOf(void *object);
// The innermost enclosing Record or Cell above the object, not crossing a document.
void *FDMrowContainerOf(void *object);
// Nonzero when a is a proper container of p; 0 when either is 0.
int FDMisContainerOf(const void *a, const void *p);

} // extern "C"

// Tests: replaces the measure of the stack left (0: the thread's own).
void FMsetStackProbe(size_t (*probe)(void));

// ---- the Script document class ------------------------------------------------------------
// Fills the slots of the Script class (registration).
void FMinstallScriptSlots();
