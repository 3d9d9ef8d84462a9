// formfield.h - the Field, the data-bound object of forms and reports: its
// instance record (FORMFIELD), the value it keeps or shows (FIELDVALUE),
// its display types, flag words, property ids, stored records, and the
// field services the other parts of the engine call.
//
// A Field shows one value: a table field, a calculated value, a special
// field (today, page number ...) or an unbound value of its own, in one of
// six display types. It owns the objects it generates: a label (a text
// object) or a List, an EditRegion for a labeled field, radio or check-box
// Buttons, and while it is edited a value object (text editor, Bitmap or
// OLE object).
//
// Stored records (after FormObj's, each {16-bit tag, 16-bit length with the
// 4 header bytes}, then the data; little-endian):
//    2  17 bytes  displayType, fieldFlags, binding kind (8), value type,
//                 summary operator (8), modifiers (8), summary entry (32,
//                 written as 0: a run-time handle never goes into a file),
//                 the word after it (row), child index (0 none)
//   19  39 bytes  font id, text colour (32), textStyle (8), five format
//                 ids, colors (32), magnification, frame (style 8, colour
//                 32, thickness 16), pattern (colour 32, code 8), raster op
//                 (32). Older versions store less (FFreadLookRecord).
//    3   3 bytes  link number (8), field number
//    5   2/3      special id; ids 2-5 one more byte, the link number
//   54  2+n       n = text length + 1, then the picture text and its zero
//   51  2+n       read only: n, then byte 0 the filter structure's field
//                 count, byte 1 unused, from byte 2 a zero-ended filter text
//    0            end of the field's records
// Every length and count is checked against its record: a record too short
// for what it announces is refused with FMERR_READ.
#pragma once

#include "fmapi.h"
#include "fieldref.h"
#include "fmobject.h"
#include "fmplace.h"
#include "formobj.h"

#include <rs2value.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

struct SRVSTREAM;

// ---- values ----------------------------------------------------------------------
// The typed value a Field keeps (unbound and calculated fields) or reads
// is the object system's VALUEREC (rs2value.h); FIELDVALUE is its name here.
typedef VALUEREC FIELDVALUE;
enum : uint8_t {
  FV_NONE = RS2VT_NONE,
  FV_TEXT = RS2VT_TEXT,        // text: data.text, owned when RS2VF_OWNED
  FV_EDITTEXT = RS2VT_FMTTEXT, // formatted text
  FV_PICTURE = RS2VT_GRAPHIC,  // a stored picture
  FV_OLE = RS2VT_OLE,          // an OLE object
};
enum : uint8_t {
  FVF_BLANK = RS2VF_BLANK, // the value is blank
  FVF_OWNED = RS2VF_OWNED, // the value owns its text or block
};
// Frees what the value owns and leaves it blank text (the shared empty text).
void FFvalueReset(FIELDVALUE *value);

// ---- the instance record ----------------------------------------------------------
struct FIELDFONT {
  uint16_t id;     // font id, 0 = the document's default
  uint32_t colour; // text colour
};
struct FILLPATTERN {
  uint32_t colour; // pattern colour
  uint8_t code;    // pattern code, 0 none
};

// displayType values; 6 and 7 occur only as the effective display type.
enum : uint16_t {
  FDT_PLAIN = 0,
  FDT_DROPDOWN = 1,
  FDT_LIST = 2,
  FDT_RADIO = 3,
  FDT_CHECKBOX = 4,
  FDT_LABELED = 5,
  FDT_GRAPHIC = 6,
  FDT_OLE = 7,
  FDT_STRING_BASE = 5500, // "Unbeschriftet" ... "Beschriftet"
};
// fieldFlags.
enum : uint16_t {
  FFF_SUPPRESSBLANK = 0x0001, // property 68: a blank field prints nothing
  FFF_NOTIFYOUTPUT = 0x0002,  // report output tells the output container (notification 23)
  FFF_READONLY = 0x0004,      // set when the field becomes calculated
  FFF_RTFEDIT = 0x0080,       // a formatted memo edited as plain text
  FFF_NOPAINTVALUE = 0x0200,  // the field does not paint its value area
  FFF_CHILDPAINTS = 0x0800,   // set while a paint shows the value through a child
  FFF_MEMO = 0x0010,          // shows a memo (word wrap); forbids property 57
  FFF_TEXTLABEL = 0x1000,     // the child is a text-object label
  FFF_PROP97 = 0x0100,        // flag property 97 (commit on change)
  FFF_PROP144 = 0x2000,       // flag property 144
  FFF_PROP187 = 0x4000,       // flag property 187 (memo shows its whole text)
};
// valueFlags.
enum : uint16_t {
  FVL_READTHROUGH = 0x0001, // the value is read from the data even while an editor is open
  FVL_NOTIFYING = 0x0002,   // a calculated field notifies its dependants
  FVL_STALE = 0x0004,       // display children out of date
  FVL_TEXTEDITOR = 0x0008,  // valueObject is a text editor
  FVL_GRAPHIC = 0x0010,     // ... a graphic object
  FVL_OLEOBJ = 0x0020,      // ... an OLE object
  FVL_VALUEOBJECT = 0x0038, // the field has a value object
  FVL_HIGHLIGHT = 0x0040,   // highlight shown
  FVL_SUMMARIES = 0x0080,   // a calculated field shows summaries
  FVL_EDITSTATE = 0x0100,   // edit state
  FVL_SUMMARYOFF = 0x0400,  // the binding's summary operator is not applied
  FVL_BUTTONZONE = 0x1000,  // the mouse is in a drop-down field's button zone
  FVL_INHERITEDFOCUS = 0x2000,
  FVL_RUNRESET = 0x01F8, // cleared when data mode is entered
};
// The event-guard word (FORMFIELD::eventGuard).
enum : uint16_t {
  FEG_VALUECHANGED = 0x0008,
  FEG_CALCULATING = 0x0010,
  FEG_VALUEEVENT = 0x0020,
  FEG_NOCLICKFOCUS = 0x0800,
};

struct FORMFIELD {
  FORMOBJ obj;
  uint16_t displayType;  // FDT_*
  uint16_t fieldFlags;   // FFF_*
  FIELDFONT font;        // property 3
  uint8_t textStyle;     // property 84
  uint16_t formats[5];   // date, number, time, timestamp, logical (property 6)
  uint32_t colors;       // fill colour (property 37), FM_TRANSPARENT = none
  FRAMEVALUE frame;      // property 5
  int16_t magnification; // property 138, percent; -1 fits the picture
  uint32_t rasterOp;     // property 206
  FILLPATTERN pattern;   // property 2
  void *valueObject;     // value object or open editor
  void *child;           // label (text object) or List
  void *displayData;     // group band of a report that groups by the field
  FIELDREF binding;      // what the field shows
  FIELDVALUE value;      // the own value of unbound and calculated fields
  uint16_t valueFlags;   // FVL_*
  uint16_t eventGuard;   // FEG_*
  // Between load and fix-up only: the stored numbers and the filter block.
  uint16_t storedLink;   // link number of the binding, 0 none
  uint16_t storedChild;  // 1-based index of the child in the object table
  uint8_t *storedFilter; // record 51 (SrvAlloc), null none
  uint16_t storedFilterSize;
};
inline FORMFIELD *FFfield(void *p) { return static_cast<FORMFIELD *>(p); }
bool FFisField(const void *object);

// Defaults at creation.
enum : uint32_t { FF_RASTER_COPY = 0x00CC0020 };
enum : int16_t { FF_MAGNIFY_DEFAULT = 100, FF_MAGNIFY_FIT = -1 };
enum : uint16_t {
  FF_CREATE_FOFLAGS_OFF = 0x0028, // container, default 0x20
  FF_CREATE_FOFLAGS_ON = 0x4080,  // fit to contents, focus object
  FF_CREATE_OUTPUT_ON = 0x001D,   // output flags: fit width and height, may break, bit 0
};
// FormObj head bits the Field uses by its own names.
enum : uint16_t {
  FOF_FITCONTENTS = 0x4000,    // foFlags: the frame follows the contents
  FOF_NOTHINGVISIBLE = 0x0001, // foFlags: FOBDRAWBOX drew nothing
  OUT_FITWIDTH = 0x0004,       // head.layoutFlags (output flags): property 53
  OUT_FITHEIGHT = 0x0008,      // property 54
  OUT_FITBOTH = 0x000C,
  OUT_MAYBREAK = 0x0010, // property 56
  OUT_NOTINREPORT = 0x0020,
  OUT_LABELBOX = 0x0040,
  LAY_HSCROLL = 0x0014,      // head.classLayoutFlags: horizontal scroll bar (property 57)
  LAY_VSCROLL = 0x0028,      // vertical scroll bar (property 58)
  LAY_RECORDREAD = 0x0080,   // set when the field's stored record is read
  SEL_TYPECHANGING = 0x0080, // selFlags: display type changing / placing
  SEL_ROWFROMLINK = 0x0100,  // selFlags: the field takes its row from the link
  SEL_VALUEOBJECT = 0x0800,  // selFlags: value object of a field
  OF_SHARESDATA = 0x0010,    // objFlags: a copy sharing its source's picture text
  OF_CALCSTALE = 0x0400,     // objFlags: the calculation is out of date
  SF_FOCUSPATH = 0x2000,     // stateFlags: on the focus path
  SF_KEYFOCUS = 0x4000,      // stateFlags: holds the keyboard focus
  SF_NOHIGHLIGHT = 0x0010,   // stateFlags: draws no highlight
  SF_VALUEEDITOR = 0x2000,   // stateFlags: the value is edited in place (stream preparation)
};

// Special-field ids of a binding of kind FR_SPECIAL (captions: strings 317 + id).
enum : uint16_t {
  SPF_TODAY = 0,
  SPF_TIME = 1,
  SPF_TABLENAME = 2,
  SPF_RECNO = 3,
  SPF_RECCOUNT = 4,
  SPF_FIELDCOUNT = 5,
  SPF_PAGENO = 6,
  SPF_PAGECOUNT = 7,
  SPF_DATETIME = 8,
  SPF_LAST = 8,
  SPF_STRING_BASE = 317,
};
// Nonzero for the special ids 2 to 5, which belong to a table link.
inline bool FFspecialNeedsLink(uint16_t id) { return id >= SPF_TABLENAME && id <= SPF_FIELDCOUNT; }

// Engine field types and BLOB subtypes the Field tests.
enum : uint16_t {
  FT_TEXT = 1,
  FT_DATE = 2,
  FT_BLOB = 3,
  FT_LOGICAL = 4,
  FT_SHORT = 5,
  FT_LONG = 6,
  FT_FLOAT = 7,
  FT_BCD = 8,
  FT_BYTES = 9,
  FT_TIME = 10,
  FT_TIMESTAMP = 11,
  FT_VARBYTES = 15,
  FST_MEMO = 22,
  FST_FMTMEMO = 24,
  FST_OLE = 25,
  FST_GRAPHIC = 26,
  FST_OLE2 = 27,
  FST_UNKNOWN29 = 29,
};

// ---- stored records -----------------------------------------------------------------
enum : uint16_t {
  FFREC_END = 0,
  FFREC_MAIN = 2,
  FFREC_LINK = 3,
  FFREC_SPECIAL = 5,
  FFREC_LOOK = 19,
  FFREC_FILTER = 51,
  FFREC_PICTURE = 54,
  FFREC_MAIN_BYTES = 17,
  FFREC_LOOK_BYTES = 39,
  FF_PICTURE_MAX = 255,
  FF_VERSION_CURRENT = 13,
};
std::vector<uint8_t> FFwriteMainRecord(const FORMFIELD *field);
std::vector<uint8_t> FFwriteLookRecord(const FORMFIELD *field);
std::vector<uint8_t> FFwriteLinkRecord(const FORMFIELD *field);
std::vector<uint8_t> FFwriteSpecialRecord(const FORMFIELD *field);
std::vector<uint8_t> FFwritePictureRecord(const char *picture);
// Readers: 0 or FMERR_READ for a record too short for its contents.
uint16_t FFreadMainRecord(FORMFIELD *field, const uint8_t *data, size_t size);
uint16_t FFreadLookRecord(FORMFIELD *field, const uint8_t *data, size_t size, uint16_t version);
uint16_t FFreadLinkRecord(FORMFIELD *field, const uint8_t *data, size_t size);
uint16_t FFreadSpecialRecord(FORMFIELD *field, const uint8_t *data, size_t size);
// The picture text of record 54 into *picture (SrvAlloc, null for n <= 1).
uint16_t FFreadPictureRecord(char **picture, const uint8_t *data, size_t size);
// Record 51 kept for the fix-up: its count n must fit, and its filter text
// must end with a zero inside the record.
uint16_t FFreadFilterRecord(FORMFIELD *field, const uint8_t *data, size_t size);

enum : uint16_t { FF_SEVERITY_ERROR = 1 }; // severity of the errors a field reports (FMERROR)

// ---- report output -----------------------------------------------------------------
// FMERR_NOFIT, FMERR_NOTHERE (not for this output device) and FMERR_NOOUTPUT
// (nothing to place): fmplace.h.
enum : uint16_t {
  FF_REPORT_NODATA = 0x0800, // FORMMGR reportOptions[0]: the report is printed without data
};
// Slot 41 as the report engine calls it: (design object, continuation or
// null, available height, position x and y, output container, object out,
// continuation out), all lengths twips.
typedef uint16_t (*FF_INSTANTIATE)(void *self, void *continuation, int32_t available, int32_t x, int32_t y,
                                   void *container, void **out, void **continuationOut);
// The device size of a picture of bw x bh pixels in a field of dw x dh
// pixels at the magnification (percent; -1 fits it in proportion).
void FFpictureSize(int32_t dw, int32_t dh, int32_t bw, int32_t bh, int16_t magnification, int32_t out[2]);

// ---- property ids -----------------------------------------------------------------------
enum : uint16_t {
  FFP_PATTERN = 2,
  FFP_FONT = 3,
  FFP_FRAME = 5,
  FFP_FORMATS = 6,
  FFP_COLORTOP = 36,
  FFP_COLOR = 37,
  FFP_FRAMESTYLE = 38,
  FFP_FRAMEWIDTH = 40,
  FFP_FONTNAME = 41,
  FFP_FONTSIZE = 42,
  FFP_FONTSTYLE = 43,
  FFP_STATE = 50,
  FFP_FITWIDTH = 53,
  FFP_FITHEIGHT = 54,
  FFP_OUTPUT55 = 55,
  FFP_MAYBREAK = 56,
  FFP_HSCROLL = 57,
  FFP_VSCROLL = 58,
  FFP_VALUETEXT = 65,
  FFP_SUPPRESSBLANK = 68,
  FFP_DISPLAYTYPE = 70,
  FFP_LINKMOVED = 82,
  FFP_TEXTSTYLE = 84,
  FFP_FMTDATE = 85,
  FFP_FMTNUMBER = 86,
  FFP_FMTLOGICAL = 87,
  FFP_VALUE = 88,
  FFP_RICHTEXT = 89,
  FFP_AUTOSIZE = 90,
  FFP_COMMITFLAG = 97,
  FFP_EDITOR100 = 100,
  FFP_CONTAINER127 = 127,
  FFP_FONTUNDERLINE = 128,
  FFP_MEMOFLAG = 131,
  FFP_TABLENAME = 134,
  FFP_BINDING = 135,
  FFP_MAGNIFY = 138,
  FFP_FITCONTENTS = 139,
  FFP_BEHAVIOUR = 141,
  FFP_FMTTIME = 142,
  FFP_FMTTIMESTAMP = 143,
  FFP_FLAG144 = 144,
  FFP_RUNFLAGS = 145,
  FFP_RECORDCOUNT = 146,
  FFP_SEQNO = 147,
  FFP_ROW = 150,
  FFP_EDITING = 151,
  FFP_LABELTEXT = 160,
  FFP_LOCKED = 163,
  FFP_TYPENAME = 164,
  FFP_RIGHTS = 165,
  FFP_REQUIRED = 168,
  FFP_MINIMUM = 169,
  FFP_MAXIMUM = 170,
  FFP_DEFAULT = 171,
  FFP_PICTURE = 172,
  FFP_LOOKUPTABLE = 173,
  FFP_LOOKUPKIND = 174,
  FFP_RECNO = 175,
  FFP_NOVALIDRECORD = 179,
  FFP_INSERTING = 180,
  FFP_SIZE1 = 182,
  FFP_SIZE2 = 183,
  FFP_FIELDNAME = 184,
  FFP_FIELDNUMBER = 185,
  FFP_DELETED = 186,
  FFP_FLAG187 = 187,
  FFP_VALUETEXTBLOCK = 188,
  FFP_KEYFIELD = 201,
  FFP_INDEXFIELD = 202,
  FFP_VALID = 203,
  FFP_RASTEROP = 206,
  FFP_SHAREDLINK = 208,
  FFP_EDITABLE = 214,
  FFP_MODIFIERS = 247,
  FFP_SPECIAL = 248,
  FFP_CALCULATED = 249,
  FFP_CHARCELL = 252,
  FFP_DISPLAYTYPE2 = 266,
  FFP_PROPCOUNT = 72,
  FFP_CATEGORY_FRAME = 5, // category of the frame's parts 38 and 40
  FFP_CATEGORY_FONT = 3,  // category of the font's parts
};

// ---- the class --------------------------------------------------------------------------
// Fills the Field class record's slots and property table (called once,
// before registration, by the code's static initialisation).
void FFinstallSlots();
// The slots of the Field, by concern (field_class.cpp, field_draw.cpp,
// field_props.cpp, field_commands.cpp, field_output.cpp, field_notify.cpp).
void FFinstallDrawSlots(OBJCLASS &cls);
void FFinstallPropertySlots(OBJCLASS &cls);
void FFinstallCommandSlots(OBJCLASS &cls);
void FFinstallOutputSlots(OBJCLASS &cls);
void FFinstallNotifySlots(OBJCLASS &cls);

// ---- helpers every part of the Field uses -----------------------------------------------
FORMMGR *FFdocument(const FORMFIELD *field);
bool FFinDesign(const FORMFIELD *field);        // the document is in design mode
bool FFinDataMode(const FORMFIELD *field);      // the document runs in data mode
bool FFisReportOutput(const FORMMGR *document); // a report-output document
bool FFisPrototype(const FORMFIELD *field);     // a style-sheet prototype
// Table field with a link (binding kind 1 and its link set).
bool FFhasTableLink(const FORMFIELD *field);
// The engine type and BLOB subtype of a table-field binding (0, 0 otherwise).
uint16_t FFboundType(const FORMFIELD *field, uint16_t *subtype);
// Nonzero for a table field bound to a BLOB of one of the subtypes given.
bool FFboundToBlob(const FORMFIELD *field, std::initializer_list<uint16_t> subtypes);
bool FFboundToAnyBlob(const FORMFIELD *field);
bool FFappliedSummary(const FORMFIELD *field);
// The first own word of the nearest enclosing crosstab Cell, 0 outside one.
uint16_t FFcrosstabCellWord(const FORMOBJ *object);
// The display-format family of an engine type: 0 date, 1 number, 2 time,
// 3 timestamp, 4 logical, 5 none.
int FFtypeFamily(uint16_t type);
// Clears the binding (kind 0, no link, no picture of a copy's source).
void FFclearBinding(FORMFIELD *field);
// Replaces the picture text (owned copy; null or "" removes it).
void FFsetPicture(FORMFIELD *field, const char *picture);
// Repaints the field (FO_invalidate with mode).
void FFrepaint(FORMFIELD *field, uint16_t mode);
// The field's frame insets: FO_getInnerRect of an all-zero rectangle.
RS2RECT FFframeInsets(void *object);
// An observer of the value texts fields paint (a plain or drop-down field's
// own text, a labeled field's text in its edit region), told the field and
// the text just before it is drawn; null removes it. One observer at a
// time; the command line lists what a window shows through it.
extern "C" {
typedef void (*FF_DRAWNTEXT)(FORMOBJ *field, const char *text, void *context);
__attribute__((visibility("default"))) void FFobserveDrawnTexts(FF_DRAWNTEXT observer, void *context);
// Tells the observer of a text the field's edit region or memo painter draws.
void FFtellDrawnText(FORMOBJ *field, const char *text);
}

extern "C" {
// The effective display type: 6 for an unlabeled table field on a graphic
// BLOB, 7 on an OLE BLOB, else the stored display type.
FMAPI uint16_t FFREALDISPLAYTYPE(FORMOBJ *field);
// The picture assistant: 0; SRVERR_NOTFOUND when its library is not in the
// program's own library directory (never looked for by bare name); 0x8101
// when it is there but does not load. A missing entry or a cancel leave
// the picture unchanged.
uint16_t FFpictureAssistant(FORMOBJ *field, uintptr_t hostWindow);
}
// The picture assistant loaded from the directory given (or its ../lib):
// SRVERR_NOTFOUND when the library is in neither, 0x8101 when it does not
// load, else 0 (a missing entry or a cancel leave the picture unchanged).
uint16_t FFrunPictureAssistant(FORMOBJ *field, uintptr_t hostWindow, const char *directory);
extern "C" {
// Report output helpers.
FORMOBJ *FFoutputLabelBox(FORMMGR *document, FORMOBJ *field, FORMOBJ **label, const int32_t size[2],
                          uint16_t insert);
void FFnameOutputObject(FORMOBJ *output, FORMOBJ *field, uint16_t onlyWhenNamed);
}
