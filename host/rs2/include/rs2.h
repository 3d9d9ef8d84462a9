// rs2.h - the host's object system.
//
// The forms engine declares its classes as static class records (OBJCLASS)
// and hands them to this layer, which keeps the class registry, creates
// instances, resolves inherited method slots, dispatches language events,
// keeps the object tree, does form-unit geometry (twips) and numbers objects
// for persistence.
//
// Every instance begins with an RS2OBJECT head. A class's own instance record
// embeds the head as its first member, so a pointer to the record and a
// pointer to its head are the same address (records are standard-layout).
//
// Method slots are stored untyped (RS2PROC) and called through the typed
// slot signatures below; a null slot in a class resolves to its parent's.
//
// Limits: class ids below 0x10000; at most 512 registered classes; an event
// table holds at most 64 entries. Rectangles are four signed 32-bit values
// (left, top, right, bottom) in twips. Zoom 1024 is 100 %.
#pragma once

#include "rs2errors.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" {

typedef void (*RS2PROC)(void);

struct OBJCLASS;
struct PROPDESC;
struct EVENTDESC;
struct EVENTPACKET;
struct EVENTTABLEREG;
struct VALUEREC; // rs2value.h
struct RS2DOCREC;

struct RS2RECT {
  int32_t left, top, right, bottom;
};
struct RS2POINT {
  int32_t x, y;
};

enum {
  RS2_OBJECT_SLOTS = 49,                                 // method slots of an object class
  RS2_DOCUMENT_SLOTS = 43,                               // method slots of a document class
  RS2_OBJECT_CLASS_SIZE = 40 + 4 * RS2_OBJECT_SLOTS,     // 236
  RS2_DOCUMENT_CLASS_SIZE = 40 + 4 * RS2_DOCUMENT_SLOTS, // 212
};

// Class ids of the object system's own classes.
enum {
  RS2_CLASS_OBJECT = 1,   // base object class
  RS2_CLASS_DOCUMENT = 2, // base document class
  RS2_CLASS_TEXT = 7,     // text object class
};

// Object flag word bits that the object system itself sets or tests.
enum {
  RS2OF_CONTAINER = 0x0001, // may hold children
  RS2OF_DOCUMENT = 0x0002,  // the instance is a document
};

// The class record. Field order and meaning follow the forms engine's
// static class records; pointers are native.
struct OBJCLASS {
  const char *name;                // zero-ended class name ("FormObj", "Form", ...)
  uint32_t reserved0;              // 0
  uint16_t id;                     // unique class id
  OBJCLASS *parent;                // parent class; 0 until registration for most
  uint16_t instanceSize;           // bytes allocated per instance (native record)
  uint16_t classSize;              // 236 object class, 212 document class
  uint16_t propCount;              // entries in props
  const PROPDESC *props;           // property table or 0
  uint16_t flags;                  // class flags, kept for the class
  EVENTTABLEREG *eventReg;         // row of the event-table registry, set at registration
  uint16_t reserved1;              // 0
  uint16_t reserved2;              // 0
  uint16_t curVersion;             // stream version written
  uint16_t oldestRead;             // oldest stream version still read
  uint16_t oldestReader;           // oldest reader version that reads what is written
  RS2PROC slots[RS2_OBJECT_SLOTS]; // 0 = inherited; document classes use 43
};

// One property-table entry (10 bytes in stored form).
struct PROPDESC {
  uint16_t id;      // property id
  uint16_t offset;  // offset of the value in the instance, 0 = computed
  const void *desc; // value descriptor or 0
  uint8_t type;     // type and flag byte
  uint8_t access;   // access flags (bit 0 always set)
};

// A property's value descriptor (PROPDESC.desc): its flag word, the notice
// routine through which the property reports its value (code 2 to the
// property palettes), and for a compound property its parts.
struct RS2VALUEDESC {
  uint16_t flags; // RS2VD_*
  uint16_t (*notice)(uint16_t code, uint16_t prop, void *object, const PROPDESC *entry);
  uint16_t partCount;    // parts of a compound property, 0 for a simple one
  const PROPDESC *parts; // partCount entries
};
enum { RS2VD_NOTIFIES = 0x0002, RS2VD_PALETTE = 0x0800 };
// The parts of a compound property: their count (0 for a simple one) and table.
uint16_t Rs2CompoundPropCount(const PROPDESC *entry);
const PROPDESC *Rs2CompoundPropTable(const PROPDESC *entry);

// Property type byte, low 3 bits: how an offset property is stored.
enum {
  RS2PT_WORD = 0, // 16-bit value
  RS2PT_BOOL = 1, // 16-bit 0 / 1
  RS2PT_LONG = 3, // 32-bit value
  RS2PT_PAIR = 4, // two 32-bit values
  RS2PT_TEXT = 7, // far text pointer
};

typedef uint32_t (*RS2EVENTPROC)(void *object, EVENTPACKET *packet);

// One entry of a class's language event table (9 bytes in stored form).
struct EVENTDESC {
  uint16_t id;          // JOVEV_ event id 0-30
  uint16_t two;         // always 2
  RS2EVENTPROC handler; // class routine, Rs2EventNoDefault or Rs2PassEventUp
  uint8_t kind;         // dispatch kind 1, 2 or 3
};

// One row of the event-table registry.
struct EVENTTABLEREG {
  OBJCLASS *cls;
  const EVENTDESC *table;
  uint16_t count;
};

// The head of every instance. Objects and documents share it.
struct RS2OBJECT {
  OBJCLASS *cls;             // class record
  void *owner;               // owner reference (the document's owner, a session ...)
  uint16_t saveIndex;        // index assigned by Rs2NumberObjects, 0 = none
  uint16_t rs2Flags;         // object system's private bits
  uint16_t nameWord;         // nonzero when the object system keeps a name
  RS2OBJECT *container;      // holding object; the document for a top-level object
  RS2OBJECT *next;           // next sibling, null-ended; drawing order back to front
  RS2OBJECT *prev;           // previous sibling; a ring (first's prev is the last)
  uint16_t rs2Word;          // not used by the forms engine
  uint16_t objFlags;         // runtime / object flag word
  uint16_t stateFlags;       // state flags
  uint16_t layoutFlags;      // report layout flags
  int32_t left, top;         // position in twips, container coordinates
  int32_t width, height;     // size in twips
  int32_t rs2Long;           // not used by the forms engine
  RS2OBJECT *document;       // owning document (null for a free-standing object)
  RS2OBJECT *firstChild;     // first child or null
  uint16_t classLayoutFlags; // class layout flags
  int32_t rs2Values[2];      // two values of the object system
  int32_t extentW, extentH;  // content extent in twips
  int32_t rs2Long2;          // not used by the forms engine
};

// Language event packet. Kept by the sender; initialised by Rs2InitEventPacket.
struct EVENTPACKET {
  uint16_t kind; // packet kind set by the initialiser
  uint16_t size; // packet size in stored form
  uint16_t reserved;
  uint16_t eventId; // set on delivery
  void *target;     // target object
  uint32_t result;  // 0 or an error code
  uint16_t subKind; // severity, reason, move reason ...
  uint16_t flags;   // packet flags
  union {
    void *moveTarget;
    struct {
      int32_t x, y;
      uint16_t keys, inside;
    } mouse;
    struct {
      uint16_t vk, ch, mods;
      int32_t lParam;
    } key;
    struct {
      uint16_t code;
      void *arg;
    } action;
    struct {
      uint16_t id;
      int32_t lParam;
    } menu;
    struct {
      uint8_t type; // 8: text; another value type: value holds the value
      uint8_t flags;
      const char *text;
      const VALUEREC *value; // a status value that is not a text (the sender's)
    } status;
    const void *value; // value packet: the sender's typed value
    uint8_t raw[48];
  } u;
};

// Packet kinds and the sizes of their stored form.
enum {
  RS2PK_PLAIN = 0,  // 32 bytes: nothing beyond the head
  RS2PK_MOVE = 1,   // 36: the final target of the move
  RS2PK_MOUSE = 2,  // 44: point in twips relative to the target, key state, inside flag
  RS2PK_KEY = 3,    // 42: virtual key, character, modifiers, key-message parameter
  RS2PK_ACTION = 4, // 38: action code, argument
  RS2PK_MENU = 5,   // 38: command id, message parameter
  RS2PK_VALUE = 6,  // 36: the value
  RS2PK_STATUS = 7, // 48: a typed value (type 8 text)
};

// ---- typed slot signatures ------------------------------------------------
typedef void *(*RS2_CREATE)(void *self, void *ctx, uint16_t a, uint16_t b);                          // 0
typedef int (*RS2_DESTROY)(void *self);                                                              // 1
typedef uint16_t (*RS2_LOAD)(void *self, void *stream, uint16_t mode);                               // 2
typedef uint16_t (*RS2_FIXUP)(void *self, void *arg);                                                // 3
typedef uint16_t (*RS2_SAVE)(void *self, void *stream, uint16_t mode);                               // 4
typedef void *(*RS2_CLONE)(void *self, uint16_t flags, void *arg);                                   // 5
typedef uint16_t (*RS2_SETPROP)(void *self, uint16_t prop, uint16_t w, void *value);                 // 14
typedef uint16_t (*RS2_GETPROP)(void *self, uint16_t prop, uint16_t w, void *value);                 // 15
typedef uint16_t (*RS2_INVALIDATE)(void *self, const RS2RECT *r);                                    // 16
typedef uint16_t (*RS2_SETRUNMODE)(void *self, uint16_t flag);                                       // 19
typedef uint16_t (*RS2_FILTERMENU)(void *self, uint16_t a, uint16_t b, uint16_t phase, void *entry); // 23
// 28: insert (1) or remove (0) a child; sibling = insert before it, 0 = at the end.
typedef uint16_t (*RS2_INSERTCHILD)(void *self, void *child, uint16_t insert, void *sibling,
                                    uint16_t opts); // 28
typedef uint16_t (*RS2_PLACECHILD)(void *self, void *child, RS2POINT *delta, RS2RECT *rect,
                                   uint16_t flag);                                               // 29
typedef void (*RS2_SETCHILDRECT)(void *self, void *child, const RS2RECT *rect);                  // 30
typedef uint16_t (*RS2_SCROLL)(void *self, uint16_t code, int32_t x, int32_t y, uint16_t state); // 32
typedef uint16_t (*RS2_SETEXTENT)(void *self, void *object, const RS2RECT *rect,
                                  uint16_t flag); // document 39
typedef uint16_t (*RS2_REFRESH)(void *self);      // document 40

// ---- classes ----------------------------------------------------------------
OBJCLASS *Rs2ObjectBaseClass(void);
OBJCLASS *Rs2DocumentBaseClass(void);
OBJCLASS *Rs2TextClass(void *instance);
// 0 on success; SRVERR_FAILED for a class without parent, a duplicate id or name
// with a different record, or a full registry. Registering the same record
// again answers 0 and changes nothing.
uint16_t Rs2RegisterClass(OBJCLASS *cls, const char *displayName);
int Rs2IsClassRegistered(const OBJCLASS *cls);
// Takes a class out of the registry (its instances must be gone); the
// object system's own classes stay. 0, or SRVERR_FAILED for an unknown class.
uint16_t Rs2UnregisterClass(OBJCLASS *cls);
OBJCLASS *Rs2ClassById(uint16_t id);
OBJCLASS *Rs2ClassByName(const char *name); // case-blind
const char *Rs2ClassDisplayName(const OBJCLASS *cls);
// The slot k of the class, resolved through the parents; 0 when none has it.
RS2PROC Rs2ResolveSlot(const OBJCLASS *cls, int k);
// Nonzero when cls is ancestor or cls itself.
int Rs2IsKindOf(const OBJCLASS *cls, const OBJCLASS *ancestor);
// Forget every registration (tests only).
void Rs2ResetRegistry(void);

// ---- instances --------------------------------------------------------------
// A zero-filled instance of the class's size with slot 0 run (ctx, a, b).
void *Rs2CreateObject(void *ctx, OBJCLASS *cls);
void *Rs2CreateObjectEx(OBJCLASS *cls, void *ctx, uint16_t a, uint16_t b);
void *Rs2CreateObjectByName(void *ctx, const char *className);
void *Rs2CreateObjectById(void *ctx, uint16_t classId);
// Slot 1, then the memory is freed. Children are destroyed by the base slot.
// A slot 1 that answers 0 refuses or defers: the object stays.
void Rs2DestroyObject(void *object);
int Rs2IsLiveObject(const void *object);
size_t Rs2LiveObjectCount(void);

// ---- events -----------------------------------------------------------------
void Rs2RegisterEventTable(OBJCLASS *cls, const EVENTDESC *table, uint16_t count);
const EVENTDESC *Rs2FindEventEntry(const OBJCLASS *cls, uint16_t eventId);
void Rs2InitEventPacket(EVENTPACKET *packet);
// A status packet: the reason as sub-kind and a text value (type 8).
void Rs2InitStatusPacket(EVENTPACKET *packet, uint16_t reason, const char *text);
// The objects the data-mode command 7374 names: an object's word (from 1;
// the same word while it lives; 0 for null or when the table is full) and
// the live object of a word (null when it is gone or the word unknown).
uint16_t Rs2ActionWord(void *object);
void *Rs2ActionForCommand(uint16_t word);
// The other kinds: each blanks the packet, sets its kind and size and the
// fields given. A move packet carries the move reason as sub-kind; a key
// packet the repeat count 1; a menu packet the command's source.
void Rs2InitMovePacket(EVENTPACKET *packet, uint16_t reason, void *moveTarget);
void Rs2InitMousePacket(EVENTPACKET *packet, int32_t x, int32_t y, uint16_t keyState);
void Rs2InitKeyPacket(EVENTPACKET *packet, uint16_t vk, uint16_t ch, uint16_t mods, int32_t lParam);
void Rs2InitActionPacket(EVENTPACKET *packet, uint16_t code, void *arg);
void Rs2InitMenuPacket(EVENTPACKET *packet, uint16_t command, int32_t lParam, uint16_t source);
void Rs2InitValuePacket(EVENTPACKET *packet, const void *value);
// Runs the language method hook (when set), then the class's handler.
// An event the receiver's table does not list answers 0.
uint32_t Rs2DispatchEvent(void *receiver, uint16_t eventId, EVENTPACKET *packet);
uint32_t Rs2PassEventUp(void *object, EVENTPACKET *packet);
uint32_t Rs2EventNoDefault(void *object, EVENTPACKET *packet);
// Language method hook: answers nonzero when a method handled the event,
// in which case the built-in handler does not run.
typedef int (*RS2METHODHOOK)(void *receiver, uint16_t eventId, EVENTPACKET *packet, uint32_t *result);
void Rs2SetMethodHook(RS2METHODHOOK hook);

// ---- tree -------------------------------------------------------------------
// Inserts child into container before sibling (0 = at the end); a child that
// sits elsewhere is removed first. 0 or SRVERR_FAILED (null, self, cycle, foreign sibling).
uint16_t Rs2InsertChild(void *container, void *child, void *sibling);
uint16_t Rs2RemoveChild(void *container, void *child);
// Nonzero when other lies in object's subtree (object itself included).
int Rs2IsObjectWithin(const void *object, const void *other, uint16_t reserved);
// The last child (the first child's previous sibling) or 0.
void *Rs2LastChild(const void *container);
// Depth-first pre-order walk of root's subtree (root included when withRoot).
// The walk survives changes to the tree made by the callback: objects
// destroyed or moved out of the subtree are not visited. A nonzero answer
// of the callback stops the walk and is returned.
typedef int (*RS2WALKPROC)(void *object, void *ctx);
int Rs2WalkTree(void *root, int withRoot, RS2WALKPROC fn, void *ctx);

// ---- geometry ---------------------------------------------------------------
void Rs2GetObjectRect(const void *object, RS2RECT *out);     // container units
void Rs2GetObjectFormRect(const void *object, RS2RECT *out); // document units
void Rs2SetObjectRect(void *object, const RS2RECT *r);
void Rs2OffsetRect(RS2RECT *r, int32_t dx, int32_t dy);
void Rs2InflateRect(RS2RECT *r, int32_t dx, int32_t dy);
int Rs2IntersectRect(RS2RECT *out, const RS2RECT *a, const RS2RECT *b); // nonzero when not empty
void Rs2UnionRect(RS2RECT *out, const RS2RECT *a, const RS2RECT *b);
int Rs2PointInRect(const RS2RECT *r, const RS2POINT *p); // left/top inclusive, right/bottom exclusive
int Rs2IsRectEmpty(const RS2RECT *r);
// Asks the object to redraw (its slot 16 with no rectangle); flags and the
// scroll state are kept for the window layer. Answers the slot's result.
uint16_t Rs2InvalidateObject(void *object, uint16_t flags, uint16_t scrollState);
// Device resolution of a DC (pixels per inch); the default answers 96.
typedef void (*RS2DPIPROC)(uintptr_t dc, int *dpiX, int *dpiY);
void Rs2SetDpiResolver(RS2DPIPROC fn);
uint16_t Rs2SetDeviceMapping(void *document, uintptr_t dc, uint16_t zoom);
// count 1: one point; count 2: a rectangle (two points).
void Rs2FormToDevice(void *document, int32_t *out, const int32_t *in, int count);
void Rs2DeviceToForm(void *document, int32_t *out, const int32_t *in, int count);
// The view origin of a document drawn for an output device (a printed
// page): the form point (twips) that lands on the device's top-left corner.
void Rs2SetViewOrigin(void *document, int32_t x, int32_t y);
RS2POINT Rs2GetViewOrigin(const void *document);
// Prepares the document's mapped DC (Rs2SetDeviceMapping) for drawing a
// page: saves its state and moves its origin so that the view origin lands
// on the device's top-left corner. 0, or SRVERR_FAILED without a mapped DC.
// Rs2RestoreDC puts the DC's state back as it was (nothing when not
// prepared). Preparing twice restores the first state once.
uint16_t Rs2PrepareDC(void *document);
void Rs2RestoreDC(void *document);

// ---- the host's frame ---------------------------------------------------------
// Routines of the host that the object system calls for a document; any may
// be null. Installed once by the host (null: none).
typedef struct RS2HOSTHOOKS {
  void (*syncDocument)(void *document);                     // the frame catches up with the document
  void (*relayout)(void *document);                         // the frame re-lays out the document's window
  void (*notifyFlag)(uintptr_t hostWindow, uint16_t on);    // a view flag the host shows
  int (*screenDimensions)(int32_t *width, int32_t *height); // nonzero when known
} RS2HOSTHOOKS;
void Rs2SetHostHooks(const RS2HOSTHOOKS *hooks);
void Rs2FrameSyncDocument(void *document);
void Rs2FrameRelayout(void *document);
void Rs2NotifyHostFlag(uintptr_t hostWindow, uint16_t on);
// The screen's width and height as the host gives them (in the units the
// caller compares them with); 0 when the host gives none.
int Rs2GetScreenDimensions(int32_t *width, int32_t *height);

// ---- persistence numbering -------------------------------------------------
// Numbers the document's objects depth-first from 1 (the document itself 0).
// Answers the number of objects numbered.
uint16_t Rs2NumberObjects(void *document);
// 0 for null and for an object taken out of its tree since the numbering.
uint16_t Rs2ObjectToIndex(const void *object, uint16_t reserved);
void *Rs2IndexToObject(void *document, uint16_t index); // 0 when unknown

// ---- names, busy marks and lookups -------------------------------------------
// Property 35 of every object is its name, kept by the object system: set
// with a zero-ended text (null or "" removes it), read into a buffer of
// RS2_NAME_MAX bytes. The head's nameWord says whether a name is kept.
enum { RS2PROP_NAME = 35, RS2_NAME_MAX = 256 };
uint16_t Rs2SetObjectName(void *object, const char *name);
const char *Rs2GetObjectName(const void *object); // "" when unnamed
// The first object named so (case-blind) among the container's children,
// then anywhere in the document's tree; null when none.
void *Rs2FindObjectInContainer(void *container, const char *name);
void *Rs2FindObjectInForm(void *document, const char *name);
// Names of objects that the user types: letters (ASCII and the letters of
// code page 1252), digits and '_', not starting with a digit, at most
// RS2_NAME_MAX - 1 characters. Nonzero when the text is such a name.
int Rs2IsValidObjectName(const char *name);
// Renames the object, a child of container: 0, or SRVERR_FAILED when the
// name is not valid or another child of the container has it (case-blind).
// The object keeps its old name on failure.
uint16_t Rs2RenameObject(void *container, void *object, const char *name);
// The name text of an object into out (size bytes); answers its length.
int Rs2GetObjectPathName(const void *object, char *out, int size);
// Language code running on an object: a count the executor raises and lowers.
void Rs2SetObjectBusy(void *object, int busy);
int Rs2IsObjectBusy(const void *object);
// Language code attached to an object (the executor marks the objects of a
// document whose code has methods for them): a bit of the head's private
// flags, carried by copies of the head.
enum { RS2F_HASCODE = 0x0001 };
int Rs2ObjectHasCode(const void *object);
void Rs2SetObjectHasCode(void *object, int on);
// Rectangles: normalised (left <= right, top <= bottom); containment
// (inner lies wholly in outer).
void Rs2NormalizeRect(RS2RECT *r);
int Rs2RectContainsRect(const RS2RECT *outer, const RS2RECT *inner);
// The part of the object's form rectangle that its containers leave visible.
void Rs2GetObjectVisibleRect(const void *object, RS2RECT *out);
// Nonzero when a child of object overlaps the form rectangle r.
int Rs2HitTestChildren(void *document, void *object, const RS2RECT *r);

// ---- text objects ---------------------------------------------------------------
// The text class keeps one text per object (1252 bytes). Its save and load
// slots take the clipboard's text formats as their mode:
//   RS2TF_PLAIN  plain text, the rest of the stream
//   RS2TF_NATIVE the native rich text: word 1, word flags (1 = read from
//                RTF), dword length n, n bytes
//   RS2TF_RTF    Rich Text Format; reading keeps its text (groups of
//                destinations such as font and colour tables are left out,
//                \par and \line end a line, \'hh and \uN are characters)
// Reading refuses a native record whose length does not fit (RS2ERR_READ).
enum { RS2TF_PLAIN = 3, RS2TF_NATIVE = 4, RS2TF_RTF = 5 };
struct SRVSTREAM;
void Rs2SetObjectText(void *object, const char *text, size_t length);
// The text of a text object ("" when it has none), its length in *length.
const char *Rs2GetObjectText(const void *object, size_t *length);
// Reads the object's text from the stream in a format; with a language
// driver (the engine's ENGLDOBJ) plain text is OEM text of the driver's
// code page (850 for an ANSI driver) and becomes 1252. *out gets the
// number of bytes read. Only objects of the text class read (0x8102).
uint16_t Rs2LoadTextObject(void *object, SRVSTREAM *stream, uint16_t format, const void *ld, uint16_t *out);

// ---- property-menu commands -----------------------------------------------------
// What a command of the property menu stands for. The menu builder records
// each entry's command: its category and property id, and its info word
// (RS2PC_COMMANDENTRY for an entry that is a command of its class rather
// than a property value); an entry that sets a property also says how
// (RS2PC_APPLY with a word, a text or a dialog that edits the value).
typedef struct RS2PROPCOMMAND {
  uint16_t property; // property id
  uint16_t flags;    // RS2PC_APPLY, RS2PC_WORD, RS2PC_TEXT, RS2PC_SETTWICE
  uint16_t word;     // the value, when RS2PC_WORD
  const char *text;  // the value, when RS2PC_TEXT (at most 255 bytes used)
  // A dialog that edits the value: answers 1 applied, 0 cancelled, or
  // RS2PC_REFRESHONLY when it only refreshed the floating palettes.
  int (*dialog)(void *session, void *value, uint16_t property, void *object);
  uint16_t category; // the entry's category
  uint16_t info;     // info word: RS2PC_COMMANDENTRY
} RS2PROPCOMMAND;
enum {
  RS2PC_APPLY = 0x0001,        // flags: the command sets a property
  RS2PC_WORD = 0x0002,         // flags: the value is a word
  RS2PC_TEXT = 0x0004,         // flags: the value is a text
  RS2PC_SETTWICE = 0x0008,     // flags: set once more before the final set
  RS2PC_REFRESHONLY = 2,       // a dialog's answer
  RS2PC_COMMANDENTRY = 0x0004, // info: a command of the class
  RS2_PROPCOMMAND_FIRST = 10240,
  RS2_PROPCOMMAND_LAST = 10539
};
// The menu builder records each entry's command (null forgets it); a
// command outside 10240-10539 is not recorded.
void Rs2RecordPropertyCommand(uint16_t command, const RS2PROPCOMMAND *entry);
// What a command of the host window's property menu stands for: 0 with *out
// filled for a recorded command, else the host's answer (display hooks),
// else 0x8102.
uint16_t Rs2DecodePropertyCommand(uintptr_t hostWindow, uint16_t command, RS2PROPCOMMAND *out);
void Rs2ForgetPropertyCommands(void);

// ---- file categories ------------------------------------------------------------
// The extensions of a file category (design type 1 form, 2 report, 4 script,
// 5 library) as a "; "-separated list: position 0 the design kept with its
// code, 1 the delivered (compiled-only) design, 2 the plain container file.
// An unknown category gives "".
const char *Rs2FileCategoryExtensions(uint16_t category);
// The design type whose list holds the extension (case-blind), 0 when none.
uint16_t Rs2DocTypeFromExtension(const char *extension);

// ---- the object tree in document files -----------------------------------------
// The tree section of a document file holds, for each saved object in save
// order (the document first, save index 1), its container's save index and
// the head fields the object system keeps (geometry, flag words, content
// extent, name). Writing walks the objects whose saveIndex is nonzero;
// reading keeps the entries until Rs2ReadObjectRecord applies them to the
// loaded objects (objects[i] has save index i + 1). Stream errors pass
// through; a malformed section answers RS2ERR_BADTREE.
struct SRVSTREAM;
uint16_t Rs2WriteObjectTree(SRVSTREAM *stream, void *document, uint16_t count);
void Rs2EndObjectTreeWrite(void *document);
void Rs2BeginObjectTreeRead(uintptr_t window, SRVSTREAM *stream);
uint16_t Rs2ReadObjectTree(SRVSTREAM *stream, uint16_t count);
// Builds the tree from the kept entries: each object goes into its
// container and takes its head fields. RS2ERR_BADTREE when an entry names a
// container outside the table or the entries do not match the objects.
uint16_t Rs2ReadObjectRecord(void **objects, uint16_t count);
// The object-system section: data the object system keeps besides the
// tree (the document word); read back by Rs2ReadObjectSection.
void Rs2BeginObjectSectionWrite(void *document);
uint16_t Rs2WriteObjectSection(SRVSTREAM *stream, void *document);
uint16_t Rs2ReadObjectSection(SRVSTREAM *stream, uint16_t version);
void Rs2EndObjectSectionRead(void *document);

// ---- method texts -----------------------------------------------------------------
// The source texts of an object's language methods, one per event id (the
// JOVEV_ ids; 24 the expression of a calculated field, 25 a script's run
// method). The object system keeps them (1252 text), frees them with the
// object and copies them with it when it is cloned; the language executor
// compiles them. A text is at most RS2_METHOD_TEXT_MAX bytes.
enum { RS2_METHOD_TEXT_MAX = 65500, RS2_METHOD_EVENTS = 64 };
// Sets (copies) the text of the object's method for the event; null or ""
// removes it. 0, or SRVERR_FAILED for a dead object, an event id of
// RS2_METHOD_EVENTS or more, or a text beyond the limit (the old text stays).
uint16_t Rs2SetMethodText(void *object, uint16_t eventId, const char *text);
// The text of the method, or null when the object has none for the event.
// Valid until the text is set again or the object is destroyed.
const char *Rs2GetMethodText(const void *object, uint16_t eventId);
// The event ids the object has method texts for, ascending, into ids (at
// most max); answers how many there are (which may exceed max).
uint16_t Rs2GetMethodEvents(const void *object, uint16_t *ids, uint16_t max);
// Removes every method text of the object.
void Rs2ClearMethodTexts(void *object);
// Whether the document takes source text (a live document): 0, or SRVERR_FAILED.
uint16_t Rs2PrepareScript(void *document);
// A count that grows with every change of a method text (of any object;
// the document argument is kept for callers that ask per document).
uint32_t Rs2MethodTextGeneration(const void *document);

// ---- sessions and documents -------------------------------------------------
uint16_t Rs2StartSession(uintptr_t hostWindow);
int Rs2SessionStarted(void);
RS2DOCREC *Rs2NewDocumentRecord(void *document);
void Rs2FreeDocumentRecord(RS2DOCREC *rec);
RS2DOCREC *Rs2CopyDocumentRecord(void *newDocument, const RS2DOCREC *src);
RS2DOCREC *Rs2DocumentRecordOf(const void *document);
uint16_t Rs2InitDocument(void *document);
uint16_t Rs2GetDocumentWord(const void *document);
void Rs2SetDocumentWord(void *document, uint16_t word);
// Title: at most 127 characters kept; answers the copy or "".
const char *Rs2GetDocumentTitle(const void *document);
void Rs2SetDocumentTitle(void *document, const char *title);

// ---- the host's part in a document's display ------------------------------------
// What the object system asks the host when a document's display opens,
// closes or takes a frame command. Installed once by the host; each may be
// null. Without a routine: a close is allowed, no display is opened
// (SRVERR_FAILED), a frame command is not taken (0) and a property command
// is not known (0x8102).
typedef struct RS2DISPLAYHOOKS {
  int (*canClose)(void *document);                                          // nonzero allows
  uint16_t (*openDocument)(uintptr_t window, void *document, uint16_t how); // 0 when opened
  int (*frameCommand)(void *document, uint16_t command, intptr_t lParam);   // nonzero when taken
  uint16_t (*decodePropertyCommand)(uintptr_t hostWindow, uint16_t command, RS2PROPCOMMAND *out);
  void (*showCompileError)(void *document);
} RS2DISPLAYHOOKS;
void Rs2SetDisplayHooks(const RS2DISPLAYHOOKS *hooks);
int Rs2CanCloseDocument(void *document);
uint16_t Rs2OpenDocument(uintptr_t window, void *document, uint16_t how, uint16_t reserved);
int Rs2FrameCommand(void *document, uint16_t command, intptr_t lParam);
void Rs2ShowCompileErrorFor(void *document);
// The document's extent changed (the frame re-reads its scroll ranges).
void Rs2ObjectResized(void *document);
unsigned Rs2ObjectResizedCount(void); // tests

} // extern "C"

// Typed slot access for C++ callers: the class's resolved slot k as F.
template <class F> inline F Rs2Slot(const OBJCLASS *cls, int k) {
  return reinterpret_cast<F>(Rs2ResolveSlot(cls, k));
}
// The slot k of the class's parent (the inherited behaviour).
template <class F> inline F Rs2ParentSlot(const OBJCLASS *cls, int k) {
  return cls && cls->parent ? reinterpret_cast<F>(Rs2ResolveSlot(cls->parent, k)) : nullptr;
}
inline RS2OBJECT *Rs2Head(void *object) { return static_cast<RS2OBJECT *>(object); }
inline const RS2OBJECT *Rs2Head(const void *object) { return static_cast<const RS2OBJECT *>(object); }
// Plain text (1252) of an RTF text: the conversion of RS2TF_RTF.
std::string Rs2RtfToText(const char *rtf, size_t length);
