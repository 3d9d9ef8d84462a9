// shapes.h - the instance records of the graphics (Box, Line, Ellipse) and
// of the Button, their continuation records of report output, and the
// geometry they share: the end points and point list of a line, the line
// and curve hit tests, and the ellipse tests of the Ellipse.
//
// Units: twips unless a name says device. Rectangles are (left, top,
// right, bottom). The geometry works on 32-bit values with 64-bit
// products, so no input overflows; an empty rectangle is never "inside".
#pragma once

#include "fmobject.h"
#include "fmplace.h"
#include "fmshapes.h"
#include "formfield.h"

#include <rs2value.h>

#include <cstdint>
#include <vector>

// ---- records ------------------------------------------------------------------------------------

// Box and Ellipse (16 bytes stored after FormObj's records, in this order).
struct FORMBOX {
  FORMOBJ obj;
  uint32_t fill;       // fill colour 0x00bbggrr; 0xFFFFFFFF no fill
  FRAMEVALUE frame;    // style (GDI pen style, 5 none), colour, thickness (twips, 0 = not yet set)
  FILLPATTERN pattern; // pattern colour and code (SHP_PATTERN_*)
};
using FORMELLIPSE = FORMBOX;
enum : uint16_t { BOX_STORED_BYTES = 16 };

// Line (11 bytes stored).
struct FORMLINE {
  FORMOBJ obj;
  FRAMEVALUE pen; // style 44, colour 37, thickness 40 (twips, 0 = not yet set)
  uint8_t kind;   // SHP_LINE_*
  uint8_t arrows; // SHP_ARROWS_*; other values draw no heads
  int8_t dirX;    // +1: the first end on the left edge; -1: on the right edge
  int8_t dirY;    // +1: the first end on the top edge; -1: on the bottom edge
};
enum : uint16_t { LINE_STORED_BYTES = 11, LINE_V1_EXTRA = 16 };

// Button.
struct FORMBUTTON {
  FORMOBJ obj;
  uint8_t state;    // BTS_*
  uint8_t kind;     // BTN_KIND_*
  uint8_t style;    // for the face painter
  VALUEREC on, off; // on- and off-value (owned unless FOF_SHAREDVALUES)
  FORMOBJ *caption; // caption text object (class 7) or null; a stored index until fix-up
  bool toggling;    // inside its own toggle event (not stored)
};
enum : uint8_t {
  BTS_ON = 0x01,
  BTS_PRESSED = 0x02,
  BTS_RADIOFIELD = 0x04, // generated radio button of a Field
  BTS_CHECKFIELD = 0x08, // generated check box of a Field
  BTS_AUTOPLACED = 0x10, // a push button keeps its caption centred
  BTS_PENDING = 0x20,    // the mouse went down on it, or a press is in progress
  BTS_SHARED = 0x80,     // the values belong to another Button (a shallow copy); never stored
  BTS_STORED = 0x3F,     // the bits a file keeps
};
enum : uint16_t { BTN_REC_TAG = 16, BTN_V_STYLE = 3, BTN_V_CAPTION = 2 };

// The Button's record 16: encoder and bounded decoder. The decoder checks
// every length against the record and refuses (FMERR_READ) a record too
// short for what it announces, a text without its zero byte, or a value
// that cannot be made; the Button then keeps its values as they were.
std::vector<uint8_t> BTNwriteRecord(const FORMBUTTON *button, uint16_t captionIndex);
uint16_t BTNreadRecord(FORMBUTTON *button, const uint8_t *data, size_t size, uint16_t version);

// Button operations (button.cpp, button_events.cpp).
FORMOBJ *BTNmakeLabel(FORMBUTTON *button, FORMMGR *document);
void BTNlayoutLabel(FORMBUTTON *button, FORMOBJ *caption);
void BTNdetachLabel(FORMBUTTON *button);
// The Button's slots 39 (drag rectangle) and 30 (a child's new rectangle).
uint16_t BTNdragRect(void *self, uint16_t zone, RS2POINT *delta, RS2RECT *out);
void BTNsetChildRect(void *self, void *child, const RS2RECT *rect);
uint16_t BTNpress(FORMBUTTON *button);
void BTNtoggle(FORMBUTTON *button);
void BTNrelease(FORMBUTTON *button);
FORMBUTTON *BTNnextInGroup(FORMBUTTON *button, uint16_t action);
void BTNrepaint(FORMBUTTON *button);
// The Field the Button belongs to, or null.
FORMFIELD *BTNfield(const FORMBUTTON *button);

// What the Field's display services do with its generated Buttons
// (button_field.cpp; the Field's display types 3 and 4).
FORMBUTTON *FFfirstOnButton(FORMOBJ *field);
uint16_t FFvalueFromButtons(FORMOBJ *field, VALUEREC *out);
void FFbeginButtonEdit(FORMOBJ *field);
void FFclearOtherButtons(FORMOBJ *field, FORMBUTTON *button);
inline FORMBUTTON *BTNof(void *o) { return static_cast<FORMBUTTON *>(o); }
bool BTNisButton(const void *object);

// Continuation of a Box split over pages (16 bytes, SrvAlloc).
struct BOXCONT {
  int32_t placed;          // height placed on earlier pages, with the frame insets of each split
  int32_t pagePos;         // left edge of the last piece in output coordinates plus the scroll origin
  int32_t pieceWidth;      // width of the last piece
  FOLAYOUTENTRY *children; // what the inherited placement handed back for the children; never null
};
// Continuation of a Line (17 bytes, SrvAlloc).
struct LINECONT {
  RS2RECT rest;   // part still to place; left plus the output's horizontal scroll origin
  uint8_t arrows; // always 0: a continued line has no heads
};

// Output flags (head.layoutFlags) the graphics read, and the properties
// that show them.
enum : uint16_t {
  OUTF_FITWIDTH = 0x0004,
  OUTF_FITHEIGHT = 0x0008,
  OUTF_BREAKABLE = 0x0010,
  OUTF_HIDDEN = 0x0020, // reports: inverted in design, not drawn at run time
  OUTF_40 = 0x0040,
};
// The bit a property 51-56 or 181 stands for, 0 for any other id.
uint16_t SHPoutputBit(uint16_t id);

// Common property code of the three graphics: output bits 51-56 and 181,
// the state word 50. Answers true when it handled the id (result in *r).
bool SHPsetCommon(void *object, uint16_t id, const void *value, uint16_t *r);
bool SHPgetCommon(void *object, uint16_t id, void *value, uint16_t *r);

// The document's default thickness for a copy whose thickness is not set.
void SHPdefaultThickness(void *copy, FRAMEVALUE *frame);

// Runs draw (a parent's drawing slot) clipped to the form rectangle clip
// on the document's DC; nothing when the clip is empty on the device.
uint16_t SHPdrawClipped(void *self, FO_DRAW draw, const RS2RECT *rect, const RS2RECT &clip);

// The Box's fields as the Box and the Ellipse keep them: the 16 stored
// bytes, load and save after the parent class's records (mode 1 only),
// the copy (thickness 0 becomes the document's default), and the fill,
// pattern and frame properties (false for another id; *r the result).
void SHPpackBox(const FORMBOX *box, uint8_t out[BOX_STORED_BYTES]);
void SHPunpackBox(FORMBOX *box, const uint8_t in[BOX_STORED_BYTES]);
uint16_t SHPsaveBox(OBJCLASS *cls, void *self, void *stream, uint16_t mode);
uint16_t SHPloadBox(OBJCLASS *cls, void *self, void *stream, uint16_t mode);
void *SHPcloneBox(OBJCLASS *cls, void *self, uint16_t mode, void *target);
bool SHPsetLook(FORMBOX *box, uint16_t id, uint16_t part, const void *value, uint16_t *r);
bool SHPgetLook(const FORMBOX *box, uint16_t id, uint16_t part, void *value, uint16_t *r);

// The Box's report output (slots 41, 43, 44): see box_output.cpp.
uint16_t SHPboxInstantiate(void *self, FOLAYOUTENTRY *previous, int32_t available, int32_t x, int32_t y,
                           void *container, void **copy, FOLAYOUTENTRY **next);
void SHPboxFreeLinks(void *self, FOLAYOUTENTRY *continuation, uint16_t mode);
FOLAYOUTENTRY *SHPboxCopyLinks(void *self, FOLAYOUTENTRY *continuation);

// The classes' event table of the graphics is the generic one of the
// class registry; these install the slots (run at load time).
void SHPinstallBox();
void SHPinstallLine();
void SHPinstallEllipse();
void SHPinstallButton();
// The Line's drawing, hit-test, invalidation, outline and report-output
// slots (line_draw.cpp, line_output.cpp).
void SHPinstallLineDrawing(OBJCLASS &cls);
void SHPinstallLineOutput(OBJCLASS &cls);
// The Ellipse's placement slots (ellipse_children.cpp).
void SHPinstallEllipseChildren(OBJCLASS &cls);
// The units of the ellipse tests at the document's zoom: device pixels up
// to 100 %, twips / 16 above; and back to twips.
int32_t SHPtestUnits(FORMMGR *document, int32_t twips, bool vertical);
int32_t SHPtwipsOfUnits(FORMMGR *document, int32_t units, bool vertical);
// The point strictly inside the ellipse of the rectangle, in test units.
bool SHPinEllipseAtZoom(FORMMGR *document, const RS2RECT &rect, RS2POINT point);
// Sets the line's rectangle and directions from its first and second end.
void SHPsetLineEnds(FORMLINE *line, RS2POINT first, RS2POINT second);

// Slot 24 (outline while dragging): on or off; drawn twice it is gone.
typedef void (*FO_SHOWOUTLINE)(void *self, uint16_t show);
enum : uint16_t { SF_OUTLINESHOWN = 0x0200 }; // head state word: the drag outline is shown

// ---- line geometry ------------------------------------------------------------------------------

// The two end points of a line in rect with its directions.
void SHPlineEnds(const RS2RECT &rect, int8_t dirX, int8_t dirY, RS2POINT *first, RS2POINT *second);
// The point list (2, 6 or 10 points) of the line with its arrow heads.
int SHPlinePoints(const RS2RECT &rect, int8_t dirX, int8_t dirY, uint8_t arrows, RS2POINT out[10]);
enum : int32_t { SHP_ARROW_LENGTH = 225, SHP_ARROW_HALFWIDTH = 75 };
// Straight-line hit: q within t of the line p0-p1 (inside the grown box).
bool SHPhitStraight(RS2POINT p0, RS2POINT p1, RS2POINT q, int32_t t);
// Curve hit in device units: the quarter ellipse from p0 to p1, within the
// band of (w, h) outside and (w + tw, h + th) inside.
bool SHPhitCurve(RS2POINT p0, RS2POINT p1, RS2POINT q, int32_t w, int32_t h, int32_t tw, int32_t th);

// ---- ellipse geometry ---------------------------------------------------------------------------

// Strictly inside the ellipse inscribed in rect (empty rect: never).
bool SHPinEllipse(const RS2RECT &rect, int32_t x, int32_t y);
// Point relative to the centre within semi-axes a, b (not strict).
bool SHPwithinAxes(int64_t x, int64_t y, int64_t a, int64_t b);
// The allowed |y| at x on the ellipse of semi-axes a, b (0 outside |x| > a).
int32_t SHPellipseY(int64_t x, int64_t a, int64_t b);
