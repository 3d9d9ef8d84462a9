// rs2edit.h - edit sessions of text objects: the in-place editor that a
// text object (the object system's text class, id 7) becomes while a user
// types into it. The session keeps the caret and the selection over the
// object's text (Rs2SetObjectText / Rs2GetObjectText), the insert or
// overwrite mode, the editing bit (the user changed the text), whether the
// editor is active (takes keys) and holds the keyboard focus, and the
// editor properties its owner sets.
//
// Keys: a character at or above 32 replaces the selection (or, in
// overwrite mode, the character at the caret); Backspace (8) deletes left;
// Enter (13) breaks the line of a multi-line editor. Every other control
// character is not taken. A mask, when given, sees the text a character
// would make and refuses it (the packet's result becomes 1, the key counts
// as taken). Commands are the editing actions of data mode: the caret
// moves (2048-2063) and their select variants (+256), delete left, right,
// word left (2560-2562), clear (2568) and the insert toggle (2576); any
// other code is not taken.
//
// Destroying the object ends its session; the release hook then tells the
// owner (the head's owner at that moment), so nothing keeps a pointer to a
// gone editor. All of it runs on the message thread.
#pragma once

#include "rs2.h"
#include "rs2value.h"

#include <cstddef>
#include <cstdint>

extern "C" {

// Properties of an editing text object (Rs2EditSetProperty / Get). Words
// are passed as int32_t values; 88 as a VALUEREC (its text, type 8 or 9).
enum {
  RS2EP_VIEWPOS = 33,     // view position: two int32_t (x, y)
  RS2EP_COLORTOP = 36,    // a display setting
  RS2EP_LOOK = 37,        // display settings: a pointer to the owner's colour record
  RS2EP_MODE = 38,        // display mode word
  RS2EP_FONT = 41,        // font id
  RS2EP_FILTER = 57,      // the owner filters input (mask given with the keys)
  RS2EP_FIXED = 58,       // the owner has a fixed picture
  RS2EP_ALIGN = 84,       // alignment
  RS2EP_VALUE = 88,       // the text as a value
  RS2EP_AUTOSIZE = 90,    // sizes itself to its text
  RS2EP_MULTILINE = 131,  // Enter breaks lines
  RS2EP_SELSTART = 154,   // selection: anchor and caret, byte offsets
  RS2EP_SELEND = 155,     //
  RS2EP_OVERWRITE = 265,  // overwrite mode
  RS2EP_DISPLAYFLAGS = 1, // the display flag word (RS2ED_*)
  RS2EP_EDITING = 2,      // the editing bit
};
// Display flags of an editor.
enum {
  RS2ED_NODATA = 0x0002,    // the editor shows no data of a table
  RS2ED_OWNERLOOK = 0x0004, // it takes its owner's look (font, colours)
  RS2ED_NOFOCUS = 0x0008,   // it does not accept the focus
  RS2ED_FORMATTED = 0x0010, // formatted text
};
// Mouse kinds of Rs2EditMouseButton.
enum { RS2EM_DOWN = 0x8002, RS2EM_UP = 0x0002, RS2EM_DOUBLE = 0xC002 };

// Decides whether the text a typed character makes may stand (or still
// become valid): nonzero accepts.
typedef int (*RS2EDITMASK)(const char *candidate, size_t length, const void *context);

// Starts an edit session on a text object (caret at the end, insert mode,
// not active, not editing). ld is the language-driver byte of the field
// edited (kept for the owner). 0, or 0x8102 when the object is no text object.
uint16_t Rs2EditOpen(void *text, uint8_t ld);
int Rs2EditIsOpen(const void *text);
// Ends the session without destroying the object.
void Rs2EditClose(void *text);
uint16_t Rs2EditSetProperty(void *text, uint16_t id, const void *value);
uint16_t Rs2EditGetProperty(void *text, uint16_t id, void *value);
// A key: nonzero when taken (packet->result 1 when the mask refused it).
int Rs2EditKey(void *text, uint16_t ch, EVENTPACKET *packet, const void *ld, RS2EDITMASK mask,
               const void *maskContext);
// An editing action: nonzero when taken. flag 1: the owner's gate just opened the editor.
int Rs2EditCommand(void *text, uint16_t action, uint16_t flag);
// The editor's own answer to an action of the owner (0 when it has none).
uint32_t Rs2EditAction(void *text, uint16_t action);
void Rs2EditActivate(void *text, int on, int redraw);
int Rs2EditIsActive(const void *text);
void Rs2EditSetFocus(void *text, int on);
int Rs2EditHasFocus(const void *text);
void Rs2EditSuspendUpdate(void *text, int on, int redraw);
int Rs2EditUpdatesSuspended(const void *text);
// The text and its length; setting it puts the caret at the end and clears the selection.
const char *Rs2EditGetText(const void *text, size_t *length);
void Rs2EditSetText(void *text, const char *value, size_t length);
// The editing bit: set by every change a key or command makes.
int Rs2EditIsEditing(const void *text);
void Rs2EditSetEditing(void *text, int on);
// Mouse input, the point in twips relative to the editor: a press puts the
// caret at the character under the point (a double click selects the word).
uint16_t Rs2EditMouseButton(void *text, uint16_t kind, int32_t x, int32_t y, uint16_t keys, uint16_t inside);
uint16_t Rs2EditMouseMove(void *text, int32_t x, int32_t y, uint16_t keys);
// Called when an object with a session is destroyed, with the object and its owner.
typedef void (*RS2EDITRELEASE)(void *text, void *owner);
void Rs2SetEditReleaseHook(RS2EDITRELEASE hook);
// The width of one character in twips for the caret of mouse presses (default 120).
void Rs2EditSetCharWidth(void *text, int32_t twips);

} // extern "C"

namespace rs2 {
// Ends the session of an object being destroyed (object.cpp).
void endEditSession(void *object);
// The text class's property slots (14, 15): editor properties while a session is open.
uint16_t textSetProperty(void *self, uint16_t prop, uint16_t w, void *value);
uint16_t textGetProperty(void *self, uint16_t prop, uint16_t w, void *value);
} // namespace rs2
