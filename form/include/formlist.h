// formlist.h - the List (class 28), the item list of a list-style Field:
// the child a Field of display type 1 (drop-down edit) or 2 (list) carries.
// It holds the choices as a VALUELIST, one selected row, and shows them as
// rows of text in the Field's font. In list form it is a scrolling list
// box inside the Field; in drop-down form it is, while closed, the button
// at the Field's right edge, and while open a five-line list below the
// Field that floats over the document (the document's dataModeObject names
// it, so hit tests ask it first).
//
// Rows are 1-based; 0 means none. A row number is always checked against
// the item count before it is used as an index or a row origin is
// computed from it: a List filled through property 4 may hold up to 65535
// items, and every row of them is drawn and selected; a selected row set
// beyond the count is refused (FMERR_BADVALUE).
//
// Stored form (after FormObj's records, stream mode 1):
//   17  byte state flags (written 0), byte display form, word n, n bytes
//       of stored text with its zero (n = 0: blank)
//   18  word count, word selected row, then per item word n, n bytes of
//       the item as text with its zero (n = 0: a blank item)
//   end record
// Reading checks every length against the record: a count, an item length
// or a selected row the record cannot hold is refused (FMERR_READ), the
// items read so far stay, the selection is cleared. An allocation failure
// leaves the items read so far and clears the selection (SRVERR_NOMEM).
#pragma once

#include "fmapi.h"
#include "formobj.h"

#include <rs2value.h>

#include <cstdint>

// ---- the instance record ------------------------------------------------------------
enum : uint8_t {
  LSF_LISTFORM = 0,     // display form: a list box inside the Field
  LSF_DROPDOWNFORM = 1, // the drop-down button, and the list below the Field while open
};
// State flags (run time only; saving stores 0).
enum : uint8_t {
  LSS_HELD = 0x01,    // the left button went down in the list and is held
  LSS_OUTSIDE = 0x02, // the pointer left the list while the button is held
  LSS_OPEN = 0x04,    // the drop-down is open
  LSS_PRESSED = 0x08, // the drop-down button is drawn pressed
  LSS_PENDING = 0x10, // a press on the drop-down button is pending
  LSS_BUTTONPRESS = 0x1A,
};

struct FORMLIST {
  FORMOBJ obj;
  uint8_t form;          // LSF_*
  uint8_t state;         // LSS_*
  VALUELIST items;       // the choices; count, values; extra = the current value
  uint16_t selected;     // selected row, 1-based, 0 none; never above items.count
  uint16_t pressedRow;   // the row selected when the button went down, 0 none
  VALUEREC storedText;   // a text kept, saved and cloned with the List, not otherwise used
  int32_t contentWidth;  // twips: widest item text plus two character widths; 0 not measured
  int32_t contentHeight; // twips: count x line height, at least one line height
  int32_t charWidth;     // twips: the average character width of the Field's font
  int32_t lineHeight;    // twips: the height of one row
};
inline FORMLIST *LSlist(void *p) { return static_cast<FORMLIST *>(p); }
// The current value: a copy of the selected item, or blank.
inline VALUEREC &LScurrent(FORMLIST *l) { return l->items.extra; }

// ---- named values ---------------------------------------------------------------------
enum : uint16_t {
  LS_MAXTABLEITEMS = 2500,    // items a fill from a table gives at most
  LS_DROPLINES = 5,           // lines of an open drop-down, and its page
  LS_TAG_FORM = 17,           // stored record: state, form, stored text
  LS_TAG_ITEMS = 18,          // stored record: the items
  LSP_ITEMS = 4,              // property: the items (a VALUELIST)
  LSP_FILLFROMTABLE = 205,    // property: fill from a table column ("TABLE" or "TABLE.FIELD")
  LSP_PART_COUNT = 47,        // part of 4: the item count (word)
  LSP_PART_SELECTED = 48,     // part of 4: the selected row (word)
  LSP_PART_VALUE = 88,        // part of 4: the current value (VALUEREC)
  LS_STR_CLASSNAME = 170,     // "Liste"
  LS_ACT_SELECT = 2585,       // the List's own action: open, close, choose
  LS_CLONE_NOVALUES = 0x0020, // clone mode bit: display form and state only
  LS_CLONE_DEEP = 0x0002,     // clone mode bit: own copies of items and stored text
};
enum : int32_t {
  LS_ARROW_WIDTH = 255, // twips of the drop-down button
  LS_DROP_INDENT = 105, // twips the open list stands in from the Field's left edge
  LS_EMPTY_WIDTH = 750, // twips of content width of an empty list in list form
};
// Run-flag bits (selFlags) of the List and the Field.
enum : uint16_t {
  LSR_NOFOCUSMOVE = 0x0004, // action 2585 opens without moving the focus first
  LSR_ARRIVED = 0x0008,     // the focus arrived on a drop-down List / the Field's editor is open
  LSR_EDITING = 0x0040,     // a selection not yet written into the Field
};
// State word bit (head.objFlags): the items and stored text are shared with the clone's source.
enum : uint16_t { LSO_SHARED = 0x0010 };
// Second state word bits (head.stateFlags).
enum : uint16_t { LSO_OUTPUTCOPY = 0x1000, LSO_FOCUS = 0x4000 };
// Layout flags (head.classLayoutFlags).
enum : uint16_t {
  LSL_SCROLLBITS = 0x000F,
  LSL_HBAR = 0x0010,
  LSL_VBAR = 0x0020,
  LSL_BARS = 0x0030,
  LSL_CLOSEDBITS = 0x0480,
  LSL_OPENCLEARED = 0x04B0,
};

extern "C" {
// ---- services for the Field -------------------------------------------------------------
// 1 when measured, 0 without document or owner. dc 0: the document's.
int LSmeasureItems(FORMOBJ *list, uintptr_t dc);
void LSplaceInField(FORMOBJ *list, FORMOBJ *field);
void LSrelayout(FORMOBJ *list);
int LSscrollToRow(FORMOBJ *list, uint16_t row, uint16_t erase, uint16_t byScrolling);
void LSselectRow(FORMOBJ *list, uint16_t row, uint16_t notify);
uint16_t LSchooseRow(FORMOBJ *list, uint16_t row);
int LSselectAtY(FORMOBJ *list, int32_t y, uint16_t force);
uint16_t LSfieldValue(FORMOBJ *field, VALUEREC *out);
uint16_t LScommitToField(FORMOBJ *field);
int LSpointInArrow(FORMOBJ *field, int32_t x, int32_t y);
uint16_t LSselectFieldText(FORMOBJ *list);
// The row whose text begins with text (case-blind), 0 when none.
uint16_t LSfindText(FORMOBJ *list, const char *text, uint16_t length);
uint16_t LSfindByLetter(FORMOBJ *list, char ch);
void LSopenDropDown(FORMOBJ *list);
void LScloseDropDown(FORMOBJ *list);
void LSendDropDown(FORMOBJ *list);
uint16_t LSfocusField(FORMOBJ *list, uint16_t mode);
void LSdrawSelection(FORMOBJ *list, uint16_t row, uint16_t focus);
void LSredrawArrow(FORMOBJ *list, uint16_t pressed);
// The origin (device units) of row in the content area; (0, 0) for a row
// outside 1..count. Answers whether the row exists.
int LSrowOrigin(FORMOBJ *list, uint16_t row, int32_t out[2]);
uint16_t LSvisibleRows(FORMOBJ *list);
// ((v + u / 2) / u) x u; v itself when u is 0.
int32_t LSroundToMultiple(int32_t v, int32_t u);
// Sets the List's items from a table column (property 205): 0 or an error.
uint16_t LSfillFromTable(FORMOBJ *list, const char *text);
// The current value made a copy of the selected item again; the items freed.
void LSsetCurrentFromSelectionOf(FORMOBJ *list);
void LSfreeItemsOf(FORMOBJ *list);
// Re-links a cloned List with the clone of its Field (after a clone of a tree).
void LSrelinkClone(FORMOBJ *copy);
// Installs the class's slots and property table (run at load time).
void LSinstallSlots();
}
