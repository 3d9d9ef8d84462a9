// fmobject.h - the base form object (FormObj): its typed slots, the
// notification packet that objects exchange through slot 42, the binding
// checks, the containment services and the drawing services that every
// object class calls.
//
// Geometry is in twips: rectangles are (left, top, right, bottom) as four
// signed 32-bit values, in container coordinates unless a name says "form"
// (document coordinates). Devices are reached through the document's DC and
// the object system's device mapping (Rs2FormToDevice, Rs2DeviceToForm).
#pragma once

#include "fmclasses.h"
#include "fmerrors.h"
#include "formobj.h"
#include "rs2.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fmapi.h"

struct SRVSTREAM;

// ---- typed slots of an object class ---------------------------------------------
typedef uint16_t (*FO_DRAW)(void *self, const RS2RECT *rect);                              // 6
typedef void *(*FO_HITTEST)(void *self, const RS2POINT *point);                            // 7
typedef uint16_t (*FO_UPDATELAYOUT)(void *self);                                           // 11
typedef void (*FO_SIZECHANGED)(void *self, void *arg);                                     // 12
typedef uint32_t (*FO_COMMAND)(void *self, uint16_t command, void *param);                 // 20
typedef uint16_t (*FO_CLIPBOARD)(void *self, uint16_t *offers, uint16_t operation);        // 21
typedef uint16_t (*FO_CANEMBED)(void *container, void *object, uint16_t entering);         // 27
typedef void (*FO_GETINNERRECT)(void *self, RS2RECT *rect);                                // 31
typedef uint16_t (*FO_MAKEVISIBLE)(void *self, const RS2RECT *rect, RS2RECT *device);      // 33
typedef void *(*FO_HITZONE)(void *self, const RS2POINT *formPoint, uint16_t *zone);        // 36
typedef uint16_t (*FO_ZONECURSOR)(void *self, uint16_t zone);                              // 37
typedef uint16_t (*FO_ACTIVATE)(void *self, uint16_t on, uint16_t a, uint16_t b);          // 38
typedef uint16_t (*FO_DRAGRECT)(void *self, uint16_t zone, RS2POINT *delta, RS2RECT *out); // 39
typedef uint16_t (*FO_SELECT)(void *self, uint16_t mode);                                  // 40
struct NOTIFYPACKET;
typedef uint32_t (*FO_NOTIFY)(void *self, NOTIFYPACKET *packet); // 42
typedef void (*FO_DETACH)(void *self);                           // 45
typedef uint16_t (*FO_ATTACH)(void *self, void *arg);            // 46
typedef uint16_t (*FO_CANBIND)(void *self, void *contextObject, TABLELINK *link, TABLELINK *contextLink,
                               uint16_t kind, uint16_t contextWord, uint16_t flags); // 47
typedef void *(*FO_GETPROTO)(void *self);                                            // 48

// Installs FormObj's slot defaults and property table (registration).
void FOinstallSlots();

// ---- FormObj property ids ---------------------------------------------------------
enum : uint16_t {
  FOP_POSITION = 31,    // left, top (two int32)
  FOP_SIZE = 32,        // width, height (two int32)
  FOP_NAME = 35,        // name text (object system)
  FOP_OUTPUT = 66,      // output restriction: bits 0 and 1 of the value's second byte
  FOP_OWNER = 95,       // owner object (read only)
  FOP_RECORD = 96,      // record object (read only)
  FOP_CONTAINER = 127,  // container flag
  FOP_SELECTABLE = 159, // selectable flag
  FOP_SELECTED = 217,   // selected
  FOP_TABNEXT = 253,    // tab successor as an object
  FOP_TABNEXTNAME = 255,
  FOP_INSETTOP = 267,
  FOP_INSETLEFT = 268,
  FOP_INSETRIGHT = 269,
  FOP_INSETBOTTOM = 270,
};

// Hit zones of slot 36: body, the eight handles clockwise from the top-left.
enum : uint16_t {
  ZONE_NONE = 0,
  ZONE_BODY = 1,
  ZONE_TOPLEFT = 2,
  ZONE_TOP = 3,
  ZONE_TOPRIGHT = 4,
  ZONE_RIGHT = 5,
  ZONE_BOTTOMRIGHT = 6,
  ZONE_BOTTOM = 7,
  ZONE_BOTTOMLEFT = 8,
  ZONE_LEFT = 9,
  ZONE_SPECIAL = 10,
  ZONE_VIEWPORT = 0xC000, // bits of viewport zones answered by slot 32
};
enum : uint16_t { FO_SCROLL_HITZONE = 0xC00C }; // slot 32 code: which zone of the object is under the point
enum : uint16_t {
  FOCMD_INSERTPOINT = 2501, // where a pasted or placed object goes
  FOCMD_PROPFIRST = 10240,  // property-menu commands 10240-10539
  FOCMD_PROPLAST = 10539,
};

// ---- file records of FormObj ----------------------------------------------------
//   21  10 bytes  FormObj flags, owner index, record object index
//   48   6 bytes  tab successor index
//   50   6 bytes  tab predecessor index
//   49   6+12n    n, then n entries: x, y (the first 8 bytes of a layout
//                 entry), order number, object index
//    0   4 bytes  end of the FormObj group (FOBTAGENDOFRECORD)
// Object indexes count from 1 in the save numbering, 0 = none. On load the
// pointer fields hold indexes until FO_fixup turns them into pointers.
enum : uint16_t {
  FOREC_END = 0,
  FOREC_FLAGS = 21,
  FOREC_TABNEXT = 48,
  FOREC_LAYOUT = 49,
  FOREC_TABPREV = 50,
  FOREC_LAYOUT_ENTRY = 12,
  FO_VERSION_TABFLAG = 3, // files of older FormObj versions lose FOF_TABTARGET
};

// One layout entry of a report container's order list (36 bytes apart in
// the 16-bit layout; record 49 stores x, y, order and the object's index).
struct FOLAYOUTENTRY {
  int32_t x, y;         // child's left and top, twips (extent entry: content size)
  FORMOBJ *object;      // child, null for an extent entry; an index between load and fix-up
  void *continuation;   // what the child's slot 41 handed back, or null
  uint16_t order;       // position in the container's child list
  uint16_t flags;       // LE_*
  int32_t needW, needH; // needed outer size, 0 until computed
  int32_t boundX, boundY;
};
enum : uint16_t { LE_END = 0x0004 };
// Number of entries before the end entry of an order list (0 for null).
uint16_t FOlayoutEntryCount(const FORMOBJ *object);

// Encoders and decoders of the records above; each decoder is bounded by
// the record it is given and answers FMERR_READ for a short record.
std::vector<uint8_t> FOwriteFlagsRecord(const FORMOBJ *object);
uint16_t FOreadFlagsRecord(FORMOBJ *object, const uint8_t *data, size_t size, uint16_t version);
uint16_t FOreadIndexRecord(FORMOBJ **field, const uint8_t *data, size_t size);
std::vector<uint8_t> FOwriteLayoutRecord(const FORMOBJ *object);
// Replaces the order list by the record's entries (n = 0: none). A record
// whose 12n bytes do not fit in it is refused with FMERR_READ.
uint16_t FOreadLayoutRecord(FORMOBJ *object, const uint8_t *data, size_t size);
// Turns a stored 1-based index into the pointer of objects[i - 1]; 0 and an
// index outside 1..count give null.
void *FOobjectFromIndex(void *const *objects, uint16_t count, uintptr_t index);

// The table of loaded objects that slot 3 (FO_fixup) receives.
struct FOFIXUPTABLE {
  void **objects; // in reading order
  uint16_t count;
};

// ---- notification packets (slot 42) ---------------------------------------------
// 23 bytes in the stored layout; built by the sender, which clears the
// fields that a request reads.
struct NOTIFYPACKET {
  void *answer;       // a table link, the data model or an object, by type
  uint16_t valueWord; // by type
  uint32_t value;     // by type
  uint32_t unused;    // not used by the framework's requests
  uint32_t value2;    // by type (summary notices)
  void *object;       // cursor of request 5, answering object of 13, subject of 9, 12, 16
  uint8_t type;       // NP_*
  // Request 10 (visit): the callback the visited objects call.
  uint32_t (*visit)(void *object, NOTIFYPACKET *packet);
};
enum : uint8_t {
  NP_DATAMODEL = 3,      // data-model query
  NP_RECHECK = 4,        // re-check your binding without changing anything
  NP_NEXTBOUND = 5,      // next data-bound object after the cursor
  NP_DESIGNCHANGED = 6,  // the design changed: the undo list goes
  NP_RECORDREPLACED = 9, // a Record took another Record's place
  NP_VISIT = 10,         // visit every object below, calling the callback
  NP_APPLY = 11,         // re-check your binding and apply the outcome
  NP_GIVEUP = 12,        // your binding was refused: give it up
  NP_CONTEXT = 13,       // which object and link bind at this place
  NP_BIND = 16,          // bind to the link in the answer field
  NP_FORWARD17 = 17,     // forwarded to the container like 13
  NP_FORWARD19 = 19,
  NP_FORWARD23 = 23,
};
// Kind words (answer of request 5).
enum : uint32_t {
  BK_FIELDLEVEL = 0x0080,                           // shows data of its own link
  BK_RECORDLEVEL = 0x0100,                          // a record region showing its link's record
  BK_NOLINK = 0x0800,                               // took the cursor without a link; the walk goes on
  BK_NOCOMPARE = 0x0008 | 0x0010 | 0x0200 | 0x1000, // left out of the sibling comparison
};
// Context words (answer of request 13).
enum : uint32_t {
  BC_NOBIND = 0x0010,     // nothing may bind here
  BC_TOPLEVEL = 0x0400,   // the document's top level
  BC_NOLINK = 0x0800,     // no link of its own: follows its content
  BC_FIELDSONLY = 0x1000, // only Fields and Cells bind here
};
// Binding flags (slot 47's last argument).
enum : uint16_t {
  BF_FOREIGN = 0x0001,       // no link, or not of the document's data model
  BF_CHECKONLY = 0x0002,     // resolve through the current data model, change nothing
  BF_APPLY = 0x0004,         // set record objects, tell context objects their link
  BF_REGIONTRAVELS = 0x0008, // the object's record region moves with it
  BF_LINKCHANGE = 0x0010,    // the check comes from FOBLINKCHANGE
};
enum : uint16_t { FOBLC_REFUSED = 0x0020 }; // answer of FOBLINKCHANGE

// Sends the packet to the object's slot 42 (0 for null).
uint32_t FOnotify(void *object, NOTIFYPACKET *packet);
// Request 13 asked of object: answer word, link into *link, answering object into *who.
uint32_t FOaskContext(void *object, TABLELINK **link, void **who);

FMAPI uint16_t FOBLINKCHANGE(void *object, TABLELINK *link, uint16_t kind, uint16_t check);
int FOcanBindTo(void *object, void *contextObject, uint32_t contextWord);
uint16_t FOfindBindingRecord(void *object, void *container, TABLELINK *link, uint16_t resolve,
                             uint16_t wantedLevel, uint16_t strict, uint16_t assign);
int FOcheckBindingLevel(void *object, void *contextObject, TABLELINK *link, TABLELINK **contextLink,
                        uint16_t kind, uint32_t *contextWord, uint16_t *flags);
void FOforgetBoundRegion(TABLELINK *link, void *object);
// The record objects that point into removed (and are not inside the
// context container) are cleared or rebound to the context's Record.
void FOrebindRecordObjects(void *container, void *removed);

// ---- table links as the binding checks see them ------------------------------
// The table-link layer defines these; until it exists a model answers
// "no link". Master chain: FMlinkMaster; one-to-one details carry
// TL_ONETOONE in FMtableFlags.
extern "C" {
TABLELINK *FMresolveObjectLink(TABLELINK *root, TABLELINK *link);
uint16_t FMlinkRelation(TABLELINK *link, TABLELINK *ancestor);
uint16_t FMlinkNestingLevel(TABLELINK *link, TABLELINK *root, uint16_t one);
TABLELINK *FMlinkMaster(TABLELINK *link);
// Tree walk of FOforgetBoundRegion: next sibling, first one-to-one child,
// first one-to-many child.
TABLELINK *FMlinkNextSibling(TABLELINK *link);
TABLELINK *FMlinkFirstOneToOne(TABLELINK *link);
TABLELINK *FMlinkFirstOneToMany(TABLELINK *link);
void *FMlinkBoundRegion(TABLELINK *link);
void FMsetLinkBoundRegion(TABLELINK *link, void *region);
}
TABLELINK *FOlinkTop(TABLELINK *link);  // master chain while the link is a one-to-one detail
TABLELINK *FOlinkRoot(TABLELINK *link); // master chain to its end

// ---- containment ------------------------------------------------------------------
int FOcanEmbedKind(void *object, void *container, int32_t y);
int FOcanEmbedData(void *container, void *object);
int FOcheckRecordNesting(void *object);
int FOsetRectAndEmbed(void *child, RS2RECT rect);
void FOfitToChildren(void *container);
int FOrectsOverlap(const RS2RECT *a, const RS2RECT *b);
void *FOfindUniqueChild(void *container, const RS2RECT *rect, void **out);
void FOremoveChildrenIn(void *container, const RS2RECT *rect, const RS2POINT *delta);
int FOdeleteChildrenIn(void *container, const RS2RECT *rect);
int FOchildrenExtent(void *container, const RS2RECT *rect, RS2RECT *out);
uint16_t FOchildrenInRect(void *container, const RS2RECT *rect);
// Record and edit regions: the answer of a child's new rectangle against
// the region's visible area (0 nothing to do, 1 the placement goes on, the
// delta taken back for a single moved child), and the growth and move of
// the region's children that a child's target rectangle needs.
int FOresizeRegionChildren(void *region, void *tableFrame, void *child, RS2POINT *delta, RS2RECT *rect,
                           const RS2RECT *area);
void FOstretchRegion(void *region, void *tableFrame, void *child, RS2RECT *target, const RS2RECT *ref);
void *FOcorrespondingObject(void *source, void *copy, void *object);
uint16_t FOindexInTree(void *tree, void *object);
void *FOobjectAtIndex(void *tree, uint16_t position);
// Moves an object into the innermost container under it: mode 1 find only,
// 2 find and move, 3 release into the innermost container elsewhere.
// Answers the container found (or the document), null when none.
FMAPI void *FMAUTOEMBEDSELF(void *object, uint16_t mode, void *only);

// ---- frames, fills and drawing -----------------------------------------------------
// Frame value: 7 bytes stored {style, colour, thickness in twips}.
struct FRAMEVALUE {
  uint8_t style;     // FS_*
  uint32_t colour;   // RGB in the low three bytes; 0x00FFFFFF = no colour
  int16_t thickness; // twips
};
// Fill value: 6 bytes {colour, pattern byte, one further byte}.
struct FILLVALUE {
  uint32_t colour; // 0x00FFFFFF = none
  uint8_t pattern; // 0 = no fill; bits 0-1 and 0x80 read and set by FOBDRAWBOX
  uint8_t extra;
};
enum : uint8_t {
  FS_SOLID = 0,
  FS_PATTERNFIRST = 1, // styles 1-4: patterned lines one device pixel wide
  FS_PATTERNLAST = 4,
  FS_NONE = 5,
};
enum : uint32_t { FM_NOCOLOUR = 0x00FFFFFF, FM_TRANSPARENT = 0xFFFFFFFF, FM_OUTLINE_RGB = 0x00BFBFBF };
enum : uint16_t {
  FOPROP_ELLIPSEFRAME = 1,
  FOPROP_FRAME = 5,
  FOPROP_FRAMECOLOUR = 37,
  FOPROP_FRAMESTYLE = 38,
  FOPROP_FRAMETHICKNESS = 40,
  FOPROP_LINESTYLE = 44,
};
enum : uint16_t { FOFRAME_CHECK = 0x0001, FOFRAME_APPLY = 0x0002 };
enum : int32_t { FO_PRINTER_PATTERN_LIMIT = 5 }; // twips
// One choice of FOBCHECKFRAMEVALUES (8 bytes stored).
struct FRAMECHOICE {
  uint16_t id;      // 0xFFFF ends the list
  FRAMEVALUE value; // style for 38 and 44, thickness for 40, whole value for 1 and 5
  uint16_t flags;   // FRAMECHOICE_REFUSED
};
enum : uint16_t { FRAMECHOICE_END = 0xFFFF, FRAMECHOICE_REFUSED = 0x0020 };

FMAPI uint16_t FOBTAGENDOFRECORD(SRVSTREAM *stream);
FMAPI uint16_t FOBFRAMEOBJECT(void *object, const RS2RECT *rect);
FMAPI void FOBDRAWNIBS(void *object);
FMAPI uint16_t FOBDRAWBOX(void *object, const RS2RECT *rect, uint32_t background, FILLVALUE fill,
                          FRAMEVALUE frame);
FMAPI uint16_t FOBINNERBOXDRAWN(void *object, RS2RECT *rect, FRAMEVALUE frame);
FMAPI uint16_t FOBINNERBOX(void *object, RS2RECT *rect, FRAMEVALUE frame);
int FOsetFrameProperty(void *object, const FRAMEVALUE *current, uint16_t prop, const void *candidate,
                       uint16_t flags);
int FOframeThicknessFits(void *object, const FRAMEVALUE *current, uint16_t prop, const void *candidate);
// The thickness limit of patterned styles for the object's document.
int32_t FOpatternLimit(void *object);
FMAPI void FOBCHECKFRAMEVALUES(void *object, const FRAMEVALUE *current, uint16_t prop, FRAMECHOICE *choices,
                               uint16_t mode);
uint16_t FOmakeVisible(void *object);
void FOinvertHighlight(void *object, const RS2RECT *rect);
// 0 no document, 1 screen document, 2 printer document.
FMAPI uint16_t FOBGETDEVICE(void *object);
enum : uint16_t { FODEV_NONE = 0, FODEV_SCREEN = 1, FODEV_PRINTER = 2 };

// The document an object belongs to (the object itself for a document).
FORMMGR *FOdocumentOf(const void *object);
bool FOisKind(const void *object, uint16_t classId);
// Nonzero when the object's record is a FORMOBJ (its class derives from
// FormObj); other objects of a tree (text objects) have only the head.
bool FOisFormObj(const void *object);
// The class's handle size for selection handles, twips.
enum : int32_t { FO_GRABSIZE = 60 };
// The report output document (the one the report engine places copies into).
bool FOisReportOutput(const FORMMGR *document);
