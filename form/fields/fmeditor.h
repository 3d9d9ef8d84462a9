// fmeditor.h - editing a Field's value in data mode: the field editor (a
// text object of the object system, or an embedded Bitmap or OLE value
// object) that sits over a field while it holds the focus, the JOV exports
// that open, feed, commit and close it and route keys, actions and the
// mouse to it, the field, memo and persistent field views of a document,
// the drawing of text and memo values that are not being edited; the Field
// editing services (may the field be edited, which editor its display type
// takes, the two states of a text editor, editing marks, row sync, leaving
// only when the editor can close, the editing state kept across a refresh);
// and the EditRegion, the value rectangle of a labeled field.
//
// Field state (formfield.h): valueObject is the editor; valueFlags carries
// which kind it is (FVL_TEXTEDITOR, FVL_GRAPHIC, FVL_OLEOBJ; at most one),
// the committing bit (FVL_COMMITTING: the value is read through from the
// data while it is being taken), the whole-value state of a text editor
// (FVL_EDITSTATE), the highlight (FVL_HIGHLIGHT) and FVL_UNTRANSLATABLE;
// selFlags carries SEL_HASEDITOR, SEL_EDITING (the user changed the value)
// and SEL_NOVALIDRECORD. The editor points back to its field (head.owner);
// when an editor object is destroyed by anyone (its container went, the
// document closed), the field's pointer to it is cleared at once.
//
// Results are 16-bit codes: 0, an FMERR code (fmerrors.h, fmrecord.h,
// below), FMERR_MEMOEDIT, or the code of the field's value checks. Errors
// meant for the user are reported (FMERROR) where the Part of the code
// says; test-only services (FFcheckEditable) only answer.
#pragma once

#include "fmerrors.h"
#include "fieldservices.h"
#include "fmevents.h"
#include "fmneighbours.h"
#include "formfield.h"
#include "formobj.h"
#include "tablelink.h"

#include <rs2errors.h>
#include <rs2value.h>

#include <cstdint>

#include "fmapi.h"

// ---- strings -----------------------------------------------------------------------------------------
enum : uint16_t {
  IDS_UNTRANSLATABLE =
      302, // "Warnung - nicht übersetzbare Zeichen in diesem Feld gehen beim Speichern verloren."
  IDS_NOINSPECT = 425, // "Die Eigenschaften dieses Feldes können nicht geändert werden."
  IDS_MEMOMARK = 446,  // "[MEMO]"
  IDS_CALCERROR = 447, // "#Fehler": a calculated field whose value cannot be computed
};

// ---- field state bits used by the editor (besides formfield.h) --------------------------------------
enum : uint16_t {
  FVL_COMMITTING = FVL_READTHROUGH, // valueFlags: the editor's value is being taken
  FVL_UNTRANSLATABLE = 0x0800,      // valueFlags: the edit met characters the table cannot hold
  FF_DROPBUTTON = 360,              // twips of a drop-down field's button
  FF_MEMOPREVIEW = 256,             // buffer of a memo's preview text, zero included
  FF_MEMOMARK_MAX = 248,            // a preview of 1 to this many characters gets " . . . "
};

// ---- the editing state of the active field across a refresh --------------------------------------------
// FFsaveEditState fills it, FFrestoreEditState puts it back and frees the
// kept value (also when nothing was restored). The caller owns the record.
struct FIELDEDITSTATE {
  TABLELINK *link;      // the table link of a table-field binding, else null
  uint16_t fieldNumber; // the bound field number, else 0
  VALUEREC value;       // the edited value, when kept
  uint16_t fieldView;   // the document was in field view
  uint16_t memoView;    // ... in memo view
  uint16_t textEditor;  // the value object is a text editor
  uint16_t valueKept;   // the value (or OLE site) was saved
  int32_t selStart;     // text editor's selection
  int32_t selEnd;
  uint16_t selFlags;  // the field's selection (run) flags at saving
  int32_t viewPos[2]; // text editor's view position
  void *oleSite;      // the saved OLE site of an OLE field
};

// ---- the EditRegion (class 43) -----------------------------------------------------------------------------
struct FORMEDITREGION {
  FORMOBJ obj;
  uint32_t colors;     // property 37 (low byte of the high word: 36; bits 144, 187 in the high word)
  FRAMEVALUE frame;    // property 5: style 5, colour 0, thickness 0 at creation
  uint16_t formatWord; // property 6: only stored and copied (the field answers it)
};
enum : uint16_t {
  ER_STORED_BYTES = 13,           // colours 4, frame 7, format word 2
  ER_CREATE_FOFLAGS_OFF = 0x1028, // behaviour flags lost at creation
  ER_CREATE_OUTPUT_ON = 0x001C,   // output flags gained at creation
  ER_FRAME_STYLE = 5,
  ER_LAY_CLOSEH = 0x0014, // layout-flag pairs that ask for the editor to be closed
  ER_LAY_CLOSEV = 0x0028,
  ER_SCROLL_H = 0x800D, // scroll codes asked of a drawn region with scroll bars
  ER_SCROLL_V = 0x400D,
};
// Fills the EditRegion class record's slots and property table (static
// initialisation of the code that defines them).
void FFinstallEditRegionSlots();

extern "C" {
// ---- the text editor (JOVOPENEDIT, JOVCLOSEEDIT: fieldservices.h) ----------------------------------------
// Commits an open editor's value into the field: 0 when taken (or nothing
// was edited), else the value check's code with the editor still open and
// active so that the user corrects the value.
FMAPI uint16_t JOVCANCLOSEEDIT(FORMOBJ *field, uint16_t fromEditor, uint16_t keepOpen);
// Keys and actions to the editor: the result, also stored in the packet.
FMAPI uint32_t JOVKEYEDIT(FORMOBJ *field, EVENTPACKET *key);
FMAPI uint32_t JOVACTIONEDIT(FORMOBJ *field, EVENTPACKET *action);
FMAPI void JOVEDITSETFOCUS(FORMOBJ *field);
FMAPI void JOVEDITREMOVEFOCUS(FORMOBJ *field);
FMAPI uint32_t JOVEDITMOUSEDOWN(FORMOBJ *field, EVENTPACKET *mouse);
FMAPI uint32_t JOVEDITMOUSEUP(FORMOBJ *field, EVENTPACKET *mouse);
FMAPI uint32_t JOVEDITMOUSEMOVE(FORMOBJ *field, EVENTPACKET *mouse);
FMAPI uint32_t JOVeditMouseDouble(FORMOBJ *field, EVENTPACKET *mouse);
// JOVDRAWTEXT and JOVDRAWMEMO: fieldservices.h. Drops the drawing editor
// of JOVDRAWMEMO.
FMAPI void JOVDRAWMEMOEXIT(FORMOBJ *field);
// Internal steps, named for their callers and tests.
void JOVeditSuspendUpdate(FORMOBJ *field, uint16_t on, uint16_t redraw);
void JOVplaceEditor(FORMOBJ *field, FORMOBJ *container, RS2RECT *rect);
void JOVsetEditorOptions(FORMOBJ *field, FORMOBJ *container, void *editor);
// The gate of every editing key (action 0xFFFF) or action: 0 refused
// (*error), 1 allowed and the editor opened, 2 allowed without opening.
int JOVeditAllowed(FORMOBJ *field, uint16_t action, uint16_t *error);
// Completes a date (2), time (10) or timestamp (11) text in the editor: 1 when completed.
int JOVcompleteDateTime(FORMOBJ *field, uint16_t kind);
void JOVafterClose(FORMOBJ *field);

// ---- field, memo and persistent field view: 1 when the state changed --------------------------------------
int FDMsetFieldView(FORMMGR *document, uint16_t on);
int FDMsetMemoView(FORMMGR *document, uint16_t on);
int FDMsetPersistentView(FORMMGR *document, uint16_t on);

// ---- the graphic and OLE value editors (open, close, show, hide: fieldservices.h) ---------------------------
FMAPI void JOVgraphicSetFocus(FORMOBJ *field);
FMAPI void JOVgraphicRemoveFocus(FORMOBJ *field);
FMAPI uint16_t JOVcommitGraphicEdit(FORMOBJ *field, uint16_t fromEditor);
FMAPI uint32_t JOVgraphicEditAction(FORMOBJ *field, EVENTPACKET *action);
FMAPI void JOVoleSetFocus(FORMOBJ *field);
FMAPI void JOVoleRemoveFocus(FORMOBJ *field);
FMAPI uint16_t JOVcommitOleEdit(FORMOBJ *field, uint16_t fromEditor);
FMAPI uint32_t JOVoleEditAction(FORMOBJ *field, EVENTPACKET *action);

// ---- Field editing services (FFCANEDIT, FFopenEditor, FFswitchEditState, FFsaveEditState ...: fmneighbours.h) --
// FFopenEditor answers 1 when the field has or got an editor, 0 off the focus path.
// Steps 1-5 of FFCANEDIT without reporting, the insert and edit-mode checks (menu states).
uint16_t FFcheckEditable(FORMOBJ *field);
int FFhasEditor(FORMOBJ *field);
void FFsetHighlight(FORMOBJ *field, uint16_t on);
uint16_t FFcheckRecordExists(FORMOBJ *field);
// Commits or closes the editor and checks a required field: 0 or the
// error that keeps the focus in the field.
uint16_t FFcanDepart(FORMOBJ *field, uint16_t argument);
uint16_t FFinspectField(FORMOBJ *field, uint16_t argument);
int FFcanDoAction(FORMOBJ *field, uint16_t action);
int FFisLinkField(TABLELINK *link, TABLELINK *master, uint16_t fieldNumber);
// The link whose current record restricts a summary of the field, or null (whole table).
FMAPI TABLELINK *FFCALCAGGCONTEXT(FORMOBJ *field, TABLELINK *link);
}
