// fmdesignsvc.h - the design services of documents and objects: the design
// grid, the selection of objects, focus movement among objects, dragging
// an object's rectangle, the object name dialog, the property-menu filter
// and the property palettes, and the default display size of a field.
//
// Coordinates are twips; grid steps are sixteenths of a twip. Results are
// the library's 16-bit codes (fmerrors.h), 0 for success.
#pragma once

#include "fmdesign.h"
#include "fmobject.h"
#include "formobj.h"

#include <cstdint>
#include <vector>

struct FIELDREF;

// ---- design grid --------------------------------------------------------------
enum : uint16_t {
  GRID_FROMWINDOWS = 0, // measure word: take it from WIN.INI [intl] iMeasure
  GRID_INCHES = 1,
  GRID_CENTIMETRES = 2,
};
enum : unsigned { FMMSG_GRIDORIGIN = 7005 }; // frame message: the grid origin changed
// View flag of the first view word that makes drags snap to the grid
// (property 230); property 106 (VF_SHOWGRID) shows the grid.
constexpr uint16_t VF_SNAPTOGRID = VF_PROP230;

extern "C" {
FMAPI uint16_t FMGRIDCALCULATEINTERVAL(FORMMGR *document);
}
// The step in sixteenths of a twip for a fraction of the measure's unit;
// 0 when the fraction gives no usable step (zero, negative, or 4096 twips
// and more, which the 16-bit step cannot hold).
int32_t FMgridInterval(uint16_t measure, uint16_t numerator, uint16_t denominator);
// The nearest grid line on one axis; a point halfway goes to the larger
// line, left of the origin as right of it. A document whose step is not
// usable (0) leaves the value as it is.
int32_t FMgridSnapX(const FORMMGR *document, int32_t x);
int32_t FMgridSnapY(const FORMMGR *document, int32_t y);
// 1 when the origin changed (the frame is told, with refit the extent is
// applied again), 0 when it was already there.
uint16_t FMsetGridOrigin(FORMMGR *document, int32_t x, int32_t y, uint16_t refit);

// FMgridSetup (fmdesign.h): a measure the document already has with a
// usable step changes nothing.
// FMpaintGrid (fmdesign.h) thins the grid's points to every n-th line when
// they would lie closer than FM_GRID_MINPIXELS device pixels.
enum : int32_t { FM_GRID_MINPIXELS = 4 };

// ---- selection (FOBSELECT, FOBSELECTALL: fmdesign.h) ------------------------------------
enum : uint16_t {
  SELMODE_OFF = 0,
  SELMODE_ON = 1,
  SELMODE_MARKED = 3, // selected and marked: the current object
};
enum : uint16_t { FMNOTE_SELECTION = 5 };          // desktop notice: an object's selection changed
enum : uint16_t { WSF_DESELECTINGBELOW = 0x0800 }; // window-state bit while a selection clears below
void FOmarkSelectionPath(void *object, uint16_t on);

// ---- focus movement ----------------------------------------------------------------------
// One entry of a spatial focus list: the object and its top-left corner in
// form coordinates.
struct FOFOCUSENTRY {
  FORMOBJ *object;
  RS2POINT pos;
};
// Slot 34 of FormObj: moves the focus from origin (or from nothing) within
// the container. 0 moved; FMERR_NOTHANDLED2 not handled here;
// FMERR_NOTHANDLED refused by the object; other codes end the search.
uint16_t FOmoveFocusSlot(void *container, void *origin, uint16_t action);
// The candidates for the action, sorted, with the index to start from.
// The kept list of a field action is the container's order list (null
// ended); spatial lists are the caller's. An empty answer means none.
struct FOFOCUSORDER {
  std::vector<FOFOCUSENTRY> entries;
  int start = 0;
  bool kept = false; // the entries are also the container's kept list
};
FOFOCUSORDER FObuildFocusOrder(void *container, void *origin, uint16_t action);
int FOisInDirection(const FORMOBJ *object, RS2POINT pos, const FORMOBJ *current, RS2POINT cpos, int forward,
                    int horizontal);
int FOspatialBefore(const FOFOCUSENTRY &a, const FOFOCUSENTRY &b, const FOFOCUSENTRY &c, int vertical,
                    int forward);
// Spans are [first, last] pairs on the cross axis.
int FOspanBefore(const int32_t a[2], const int32_t b[2], const int32_t c[2], int32_t distance);
int FOreadingOrderAfter(const FORMOBJ *a, const FORMOBJ *b);
int FOindexInFocusList(const std::vector<FOFOCUSENTRY> &list, const FORMOBJ *object, int forward, int group);
// The kept field order of a container (null ended), or null.
FORMOBJ **FOkeptFocusOrder(const FORMOBJ *container);
// How the focus walk moves the form focus (JOVMOVETO by default; tests).
typedef uint16_t (*FOMOVETOPROC)(FORMMGR *document, void *object, uint16_t mode);
void FOsetMoveToProc(FOMOVETOPROC proc);

// ---- dragging ------------------------------------------------------------------------------
enum : uint16_t { RD_LEFT = 0x01, RD_RIGHT = 0x02, RD_TOP = 0x04, RD_BOTTOM = 0x08 };
// Slot 39 of FormObj.
uint16_t FOdragRectSlot(void *object, uint16_t zone, RS2POINT *delta, RS2RECT *out);
// Edge adjustments (left, top, right, bottom) of a drag of the zone.
void FOsnapRectToGrid(void *object, uint16_t zone, const RS2POINT *delta, int32_t adjust[4]);
uint16_t FOrectDifference(const RS2RECT *now, const RS2RECT *old, RS2RECT *difference);

// ---- name dialog, property menu, palettes -------------------------------------------------------
enum : uint16_t {
  DLG_OBJECTNAME = 260,
  IDC_OBJECTNAME = 261,
  IDC_HELPBUTTON = 998,
  STR_NAMEINVALID = 393,  // "Name enthält ungültige Zeichen."
  STR_NAMECONFLICT = 366, // "Der angegebene Name steht in Konflikt ..."
  HELP_OBJECTNAME = 531,
};
// One entry of the object system's property menu as slot 23 reads it: a
// little-endian record of PMENTRY_SIZE bytes with these fields.
enum : uint16_t {
  PMENTRY_MENU = 0x00,      // 16 bits: menu handle
  PMENTRY_POSITION = 0x02,  // 16 bits: entry position, from 1
  PMENTRY_STATE = 0x04,     // 16 bits: PMS_*
  PMENTRY_PROPID = 0x36,    // 16 bits: property id
  PMENTRY_SUBKIND = 0x38,   // byte: its low five bits
  PMENTRY_FLAGS = 0x3A,     // 16 bits: PME_*
  PMENTRY_VALUE = 0x3C,     // 32 bits
  PMENTRY_PROPFLAGS = 0x52, // 16 bits: PMP_*
  PMENTRY_SIZE = 0x54,
};
enum : uint16_t { PMS_GREYED = 0x0001, PMS_CHECKSHOWN = 0x0002 };
enum : uint16_t { PME_LEAVEOUT = 0x0080, PME_DISPLAYBITS = 0x0202 };
enum : uint16_t { PMP_NOTINREPORTS = 0x0020, PMP_OUTSIDEDESIGN = 0x0040, PMP_NEEDSDOCUMENT = 0x0400 };
enum : uint16_t { PROPMENU_FILTER = 2 }; // the phase slot 23 filters in
enum : uint16_t { FOP_FRAMEKIND = 37 };

// Palette notices and the session's palette table.
enum : uint16_t { PAL_SHOW = 1, PAL_PROPERTY = 2, PAL_END = 3, PAL_DESELECTED = 4 };
extern "C" {
FMAPI uint16_t FONAMEPROPDIALOG(uint16_t owner, uint32_t, char *name, uint32_t, void *object, uint16_t);
FMAPI uint16_t FOBAPPENDNEXTMENU(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t);
FMAPI uint16_t FOBNEXTDIALOG(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t);
}
// Slot 23 of FormObj.
uint16_t FOfilterPropertyMenuSlot(void *self, uint16_t a, uint16_t b, uint16_t phase, void *entry);

// ---- design-mode input (the entries the window calls: fmdesign.h) ----------------------------
typedef uint16_t (*FO_KEYDOWN)(void *self, uint16_t vk, uint16_t ch, uint32_t keyData);              // 8
typedef uint16_t (*FO_TRACKMOUSE)(void *self, uint16_t event, const RS2POINT *point, uint16_t keys); // 9
// Installs the Form class's key slot (registration).
void FMinstallDesignInputSlots();

// ---- field display size ---------------------------------------------------------------------------
// The size a value of the binding needs in the font, twips (width, height).
void FMfieldDisplayWidth(int32_t size[2], FORMMGR *document, uint16_t fontId, uint32_t option,
                         const FIELDREF *binding);
// The character count of that size.
uint16_t FMfieldDisplayChars(const FIELDREF *binding);
