// fmbitmap.h - the Bitmap object (class id 27): a picture in a frame,
// placed on a form or report or made by a graphic field as its value
// object. Its instance record, stored record, property ids and the
// services other rooms call (fmneighbours.h declares those).
#pragma once

#include "fmapi.h"
#include "fmbitmapprops.h"
#include "fmexchange.h"
#include "fmclasses.h"
#include "fmobject.h"
#include "formobj.h"

#include <srvbitmap.h>

#include <cstdint>

// The instance record.
struct FORMBITMAP {
  FORMOBJ obj;
  FRAMEVALUE frame;    // style (property 5), colour, thickness in twips
  SRVBITMAP picture;   // marker SRVBITMAP_NONE without picture
  int16_t zoom;        // percent (property 138), BM_ZOOMFIT: fitted to the frame
  uint16_t selectLock; // bit 0: selection requests are ignored
  uint32_t rop;        // raster operation (property 206), SRCCOPY by default
  uintptr_t cache;     // HBITMAP of the picture rendered at cacheZoom, 0 none
  int16_t cacheZoom;   // effective zoom of the cache
  int16_t fitZoom;     // the zoom that fits the frame while zoom is BM_ZOOMFIT
  int32_t scrollX;     // twips of the picture left of the frame's inner left (>= 0)
  int32_t scrollY;     // twips of the picture above the frame's inner top (>= 0)
};

enum : uint32_t { BM_SRCCOPY = 0x00CC0020 };
// Stream versions: 7 is written; 1 to 7 are read.
enum : uint16_t { BM_VERSION = 7, BM_OLDEST = 1 };
// Tagged record of the Bitmap part in a document's object record.
enum : uint16_t { BMREC_BITMAP = 27 };
// Behaviour flags of the head (foFlags) the Bitmap uses.
enum : uint16_t { BMF_HASCONTENT = 0x0004, BMF_FITFRAME = 0x4000 };
// String ids.
enum : uint16_t { BMS_COPYTOFILE = 209, BMS_CUTTOFILE = 210, BMS_PASTEFROMFILE = 211 };

// Base flag of a Bitmap made by cloning (head.objFlags): its picture was
// copied along; cleared whenever the picture changes.
enum : uint16_t { BMOF_CLONED = 0x0010 };

// ---- drag and drop, clipboard kinds (the exchange requests: fmexchange.h) -----------------
// The formats a Bitmap offers for drag and drop: CF_DIB ("Dib", "dib",
// global memory), then CF_BITMAP ("Bitmap", "bitmap", GDI object).
enum : uint16_t { BM_DROPFORMATS = 2 };
// Describes offered format n into *out: 1, or 0 for n past the last.
uint16_t BMdescribeDropFormat(uint16_t n, FOXFORMAT *out);
// Takes dropped data of a clipboard format into the Bitmap: CF_DIB (a
// global block holding a packed DIB, checked before it is kept) or
// CF_BITMAP (a device bitmap, default palette). 1 taken; 0 refused: another
// format, data that is no picture (the old picture stays), a document
// neither in design nor in edit mode, or in data mode a value object whose
// field may not be edited. The dropped data stays the dropper's.
uint16_t BMtakeDropped(FORMOBJ *object, uint16_t format, uintptr_t data);
// The Bitmap's exchange slot (the requests above).
uint32_t BMexchange(void *object, uint16_t request, void *argument, void *record);
// The clipboard kinds the Bitmap offers (a zero-ended list of up to 13
// words, CLIPCODE_* of the document's clipboard): for a paste (operation 2)
// kind 2 (device bitmap and palette) when it is being edited or is a
// field's value object, then kind 1 (objects) when it is a container; for
// a cut or copy kind 2 when it holds a picture. Answers 0.
uint16_t BMclipboardKinds(void *object, uint16_t *kinds, uint16_t operation);
// The in-process transfer of a picture as GDI handles (the save and load
// slots' mode 2, the clipboard's kind 2): two handles, a device bitmap and
// its palette (0: the default palette), each as a pointer-sized value.
enum : uint16_t { BM_HANDLEMODE = 2 };
// Writes a duplicate of the picture as handles (FMERR_NOCOPY when it
// cannot be made); the handles then belong to the reader.
uint16_t BMsaveHandles(FORMBITMAP *b, SRVSTREAM *stream);
// Reads two handles and sets the picture from a copy of them (FMERR_READ
// when they are no picture; the old picture stays; the handles stay the
// caller's): has content, refit, area updated.
uint16_t BMloadHandles(FORMBITMAP *b, SRVSTREAM *stream);
// The same for a graphic field's value object (made first when missing).
uint16_t BMfieldSaveHandles(FORMOBJ *field, SRVSTREAM *stream);
uint16_t BMfieldLoadHandles(FORMOBJ *field, SRVSTREAM *stream);

// ---- the value menu --------------------------------------------------------------------
// While the property menu is built (phase PMV_PHASE_BUILD of the property-menu
// slot) the 84-byte menu record carries, beyond what the window put at its
// start (and the inspection at 64 to 69), the value menu's words:
enum : uint16_t {
  PMV_MENU = 0x48,   // 16 bits: the popup the entries are appended to, 0 none
  PMV_BASEID = 0x4A, // 16 bits: the next entry's command is 10240 + this; raised per entry
  PMV_RESULT = 0x4C, // 32 bits: the result pointer, cleared by a value menu
  PMV_ITEMS = 0x50,  // 16 bits: value items described so far; nonzero = the record carries a value menu
};
enum : uint16_t { PMV_PHASE_BUILD = 1 };
// How a value item is described to the menu builder: the recorded command's
// category, its info bit beside RS2PC_COMMANDENTRY (its property word is
// the item number, its word the item's picture).
enum : uint16_t { PMV_CATEGORY = 0xFFFF, PMV_VALUEITEM = 0x0100, PMV_BITMAPKIND = 4 };
// The value items of a Bitmap and the picture of their entries.
enum : uint16_t { BMV_NOTHING = 1, BMV_PASTE = 2, BMV_PASTEFROMFILE = 3, BMV_ITEMPICTURE = 324 };
// String ids of the entries: "&Einfügen", "Einfügen a&us...".
enum : uint16_t { BMS_PASTE = 618, BMS_PASTEFROM = 311 };
// Describes a value item to the menu builder: command (10240 + base id)
// stands for item of the object's value menu from now on.
void PMdescribeValueItem(uint8_t *menuRecord, uint16_t command, uint16_t item, uint16_t picture);
// The value item a command stands for (decoded through the host window),
// 0 when it is no value command.
uint16_t PMvalueItemOf(uintptr_t hostWindow, uint16_t command);
// Appends the Bitmap's two value entries ("&Einfügen", greyed without a
// picture on the clipboard, and "Einfügen a&us...") to the record's popup
// and describes them as items 2 and 3; in design mode they are only
// described. The record's result pointer is cleared.
void BMaddValueMenu(FORMOBJ *object, uint8_t *menuRecord);
// Pastes the clipboard's picture into the Bitmap (value item 2): in data
// mode only when a value object's field may be edited (else its refusal);
// FMERR_NOPASTE when the clipboard holds none. A Bitmap left without
// picture loses has-content and stops being the current object; one with a
// picture becomes the current object.
uint16_t BMpasteClipboard(FORMOBJ *object);

FORMBITMAP *BMbitmap(void *object);
bool BMisBitmap(const void *object);
// The old device-bitmap record (versions 1 and 2): a 14-byte header
// {type, width, height, bytes per row, planes (8 bits), bits per pixel (8
// bits), 32-bit pointer} and height x bytes per row x planes bytes; the
// sizes are checked against the bytes there before any is read.
uint16_t BMreadOldBitmap(const uint8_t *data, size_t size, size_t *used, SRVBITMAP *picture);
// Reads or writes the Bitmap part of a stored record (content after the
// FormObj part, without the tag).
uint16_t BMreadRecord(FORMBITMAP *b, const uint8_t *data, size_t size, uint16_t version);
uint16_t BMwriteRecord(const FORMBITMAP *b, SRVSTREAM *stream);
// The content size (head extentW, extentH): the picture's size in twips
// at the effective zoom (the fitted zoom computed first while the zoom is
// BM_ZOOMFIT), or without picture the frame's inner size.
void BMcontentSize(FORMBITMAP *b);
// After a picture or zoom change: the content size; in design mode a
// Bitmap that fits its frame to the picture is resized to the picture
// with its frame (and its children); then the screen cache is rebuilt.
void BMrefit(FORMBITMAP *b);
// The screen cache: the picture rendered once at the zoom times the
// document's zoom into a compatible bitmap, kept only in design mode, for a
// zoom other than BM_ZOOMFIT, on a screen without palette; 0 otherwise.
void BMbuildCache(FORMBITMAP *b);
void BMdropCache(FORMBITMAP *b);
// The frame's edges a fit-to-content Bitmap wants (container twips): its
// left and top plus the frame insets around the content, widened for its
// children.
void BMwantedEdges(FORMBITMAP *b, int32_t *right, int32_t *bottom);
// Scrolls the picture by a device offset (converted to twips) or a form
// offset (twips), through the scroll slot.
void BMscrollBy(FORMBITMAP *b, const RS2POINT *device, const RS2POINT *form);
// The document's layout-state bits the Bitmap reads (head.classLayoutFlags
// of the document): objects do not snap their frames to their contents,
// size changes do not re-lay out, size changes keep scroll positions.
enum : uint16_t { BMDOC_FITSUSPEND = 0x0002, BMDOC_RELAYOUTSUSPEND = 0x0010, BMDOC_KEEPSCROLL = 0x0100 };
enum : uint16_t { BM_SCROLLCODE = 0xC00A, BM_HSCROLLBAR = 0x800D, BM_VSCROLLBAR = 0x400D };
// Users of the module-wide cursor (Bitmap and OLE objects): the cursor is
// loaded on first need and destroyed when its last user goes.
void BMcursorUserAdded();
void BMcursorUserGone();
uintptr_t BMmoduleCursor();
int BMcursorUsers();
bool BMcursorLoaded();
