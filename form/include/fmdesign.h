// fmdesign.h - what the document window calls of the design-mode input
// code: hit testing, activation of the current object, the mouse and key
// dispatchers, painting, the cursor services, selection of objects, the
// floating property palettes and the design grid set-up.
//
// The window procedure (Form_WndProc) turns window messages into calls of
// these entries; it owns nothing of what they do. Coordinates are twips
// (32-bit) unless called device points (client pixels of the document
// window).
#pragma once

#include "formobj.h"
#include "rs2.h"

#include <cstdint>

#include "fmapi.h"

// ---- mouse event codes ---------------------------------------------------------
// Low bits the button, high bits the kind; handed to the mouse dispatcher
// and to the objects' tracking slot (FO_trackMouse, slot 9).
enum : uint16_t {
  ME_RIGHT = 0x0001,
  ME_LEFT = 0x0002,
  ME_MIDDLE = 0x0010,
  ME_BUTTONS = ME_RIGHT | ME_LEFT | ME_MIDDLE,
  ME_UP = 0x0000,
  ME_AFTERDOUBLE = 0x4000, // left button up after a double click
  ME_DOWN = 0x8000,
  ME_DOUBLE = 0xC000,
  ME_KINDS = 0xC000,
};

// ---- hit zones (slot 36 and FMHITTEST) -------------------------------------------
// 1 body, 2-9 the handles, 10 special, 11+ object-specific; bit 0x4000 or
// 0x8000 marks a scrolling zone (low 4 bits 12: the viewport).
enum : uint16_t { HZ_SCROLLBITS = 0xC000, HZ_OBJECTFIRST = 11 };

// ---- document mouse-state word (FORMMGR captureFlags) ------------------------------
enum : uint16_t {
  MS_CAPTURED = 0x0001,
  MS_TRACKING = 0x0002 | 0x0004 | 0x0008,
  MS_TOFRAME = 0x0010, // passed to the frame with message 7001
  MS_PROPMENU = 0x0080,
  MS_CURSORHIDDEN = 0x0100,
  MS_FOCUSLOST = 0x1000,
  MS_MENUBUSY = 0x008E, // a tracking state or a menu already open
};

// ---- exported entries -----------------------------------------------------------
// The object under the form point and its zone, or null.
FMAPI void *FMHITTEST(void *document, const RS2POINT *point, uint16_t *zone);
// Makes object (or none) the current object. 0 done, 1 done and the old
// current object removed itself, 2 the old one refused to stop, 3 the new
// one refused.
FMAPI uint16_t FMACTIVATE(void *document, void *object, uint16_t mode, const RS2POINT *point);
enum : uint16_t { FMACT_DONE = 0, FMACT_OLDGONE = 1, FMACT_OLDREFUSED = 2, FMACT_NEWREFUSED = 3 };
// 1 shows the mouse cursor again if this document hid it; 0 hides it.
FMAPI void FMSHOWCURSOR(void *document, uint16_t show);
// Selection: mode bit 0 selected, bit 1 marked (0 deselect, 1 select, 3 select and mark).
FMAPI uint16_t FOBSELECT(void *object, uint16_t mode);
FMAPI void FOBSELECTALL(void *object, uint16_t mode, uint16_t toggle);
// Floating property palettes: mode bit 0 = the object is selected.
FMAPI uint16_t FOBREFRESHTEAROFF(void *object, uint16_t value, uint16_t mode);

// The device scale of the document's zoom (1024 = 100 %), as FMZOOM keeps
// it: what Rs2SetDeviceMapping wants (the zoom word is the mode, -2 .. 5).
inline uint16_t FMdeviceScale(const FORMMGR *document) {
  return document && document->zoomScale > 0 && document->zoomScale <= 0xFFFF
             ? static_cast<uint16_t>(document->zoomScale)
             : 1024;
}

// ---- the window's input and painting ------------------------------------------------
// keys: the MK_ word of the message; device: the client point as received.
void FMmouseDispatch(FORMMGR *document, uint16_t keys, RS2POINT device, uint16_t event);
void FMmouseMove(FORMMGR *document, uint16_t keys, RS2POINT device);
// vk 0 for a character message; keyData the message's lParam.
void FMkeyDispatch(FORMMGR *document, uint16_t vk, uint16_t ch, uint32_t keyData);
// The WM_PAINT work (BeginPaint to EndPaint, through the off-screen buffer).
// A document that shows its grid (view flag VF_SHOWGRID) in design mode
// has it drawn by FMpaintGrid on the paint DC, over the objects' background.
void FMpaint(FORMMGR *document);
// Draws the design grid into the device rectangle rect (form units) of dc.
void FMpaintGrid(FORMMGR *document, uintptr_t dc, const RS2RECT *rect);
// wait 1 the hourglass; 0 the arrow and the document's cursor state reset.
void FMsetWaitCursor(FORMMGR *document, uint16_t wait);
// The mouse cursor's position in document coordinates.
void FMcursorPoint(FORMMGR *document, RS2POINT *out);

// ---- design grid ------------------------------------------------------------------
// measure: 0 from WIN.INI [intl] iMeasure, 1 inches, 2 centimetres.
void FMgridSetup(FORMMGR *document, uint16_t measure);
