// vole.h - the OLE-support library of the host (cvole): a small in-process
// library of our own through which the forms engine embeds and links
// objects. Everything crosses it as COM-style interfaces: an interface is a
// pointer to a record whose first member points at a table of methods;
// positions count from 1 (QueryInterface 1, AddRef 2, Release 3), and every
// method takes the interface pointer first. Results of methods are 32-bit
// codes: 0 success, a negative value (high bit set) a failure.
//
// The library offers
// - the service object (VOLESERVICE): its own table (method 26 converts a
//   length in device units into HIMETRIC units), the factory interface
//   (method 4 makes an aggregated inner object: kind 2 the inner container
//   object, kind 3 the inner part object), the dialog interface (method 15
//   the insert-object choice, 16 paste from the library's clipboard, 17 put
//   a part on that clipboard, 22 the link flags of a window), and the
//   screen's pixels per inch;
// - the inner container object of a document window (VOLEIID_INNERCTN);
// - the inner part object of a site (VOLEIID_PART), of three kinds: a
//   picture (the contents of a PNG or BMP file, drawn), a text document
//   (drawn as its first lines) and a package (any file, drawn as an icon
//   with its name); a linked part keeps the file's path and answers
//   VOLEIID_LINK, whose update reads the file again;
// - storages of our own format (olestorage.h) and the object system's
//   storage records over them (rs2ole.h).
//
// There are no windows of its own: the insert dialog is answered by the
// choice the host set beforehand (VoleSetInsertChoice), verbs that would
// open a window (show, edit) are recorded in the service's journal, and the
// library's clipboard is a slot of the service.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// ---- result codes ----------------------------------------------------------------------
enum : uint32_t {
  VOLE_OK = 0,
  VOLE_FALSE = 1,                   // success with a "no" (the end of an enumeration)
  VOLE_E_NOINTERFACE = 0x80000004u, // no such interface
  VOLE_E_FAIL = 0x80000008u,        // failure, or a method that is not implemented
  VOLE_E_NOMEMORY = 0x8000000Eu,    // out of memory
  VOLE_E_BADSTORAGE = 0x80030000u,  // a storage whose bytes are not one of ours
};
inline bool VoleFailed(uint32_t code) { return int32_t(code) < 0; }

// ---- interface ids ---------------------------------------------------------------------
struct VOLEGUID {
  uint32_t d1;
  uint16_t d2, d3;
  uint8_t d4[8];
};
// Every id of the library ends in -0000-0000-C000-000000000046; only the
// first part differs.
constexpr VOLEGUID VoleIid(uint32_t first) { return VOLEGUID{first, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}}; }
inline bool VoleSameIid(const VOLEGUID &a, const VOLEGUID &b) {
  if (a.d1 != b.d1 || a.d2 != b.d2 || a.d3 != b.d3) return false;
  for (int i = 0; i < 8; ++i)
    if (a.d4[i] != b.d4[i]) return false;
  return true;
}
enum : uint32_t {
  VOLEIID_UNKNOWN = 0x00000000,
  VOLEIID_PART = 0x0002A104,      // the inner part object's interface
  VOLEIID_SITE = 0x0002A105,      // a site's own interface
  VOLEIID_CONTAINER = 0x0002A106, // a container's own interface
  VOLEIID_INNERCTN = 0x0002A107,  // the inner container object's interface
  VOLEIID_LINK = 0x0002A10B,      // answered by a linked part only
  VOLEIID_DROPTARGET = 0x0002A111,
  VOLEIID_SITEDATA = 0x0002A112,
  VOLEIID_CONTAINER2 = 0x0002A113,
  VOLEIID_DATAOBJECT = 0x0002A114,
  VOLEIID_DROPSOURCE = 0x0002A115,
  VOLEIID_CLIPDATA = 0x0002A1F0, // the library's clipboard data (init info kind 2)
};

// ---- interfaces ------------------------------------------------------------------------
typedef void (*VOLEPROC)(void);
// The head of every interface record: its method table.
struct VOLEIFACE {
  const VOLEPROC *methods;
};
// Method `position` (from 1) of an interface as the function type F.
template <class F> F VoleMethod(const void *iface, int position) {
  return reinterpret_cast<F>(static_cast<const VOLEIFACE *>(iface)->methods[position - 1]);
}
typedef uint32_t (*VOLE_QUERYINTERFACE)(void *self, const VOLEGUID *iid, void **out);
typedef uint32_t (*VOLE_ADDREF)(void *self);
typedef uint32_t (*VOLE_RELEASE)(void *self);
inline uint32_t VoleQueryInterface(void *iface, uint32_t iid, void **out) {
  VOLEGUID g = VoleIid(iid);
  return VoleMethod<VOLE_QUERYINTERFACE>(iface, 1)(iface, &g, out);
}
inline uint32_t VoleAddRef(void *iface) { return VoleMethod<VOLE_ADDREF>(iface, 2)(iface); }
inline uint32_t VoleRelease(void *iface) { return VoleMethod<VOLE_RELEASE>(iface, 3)(iface); }

// ---- records ---------------------------------------------------------------------------
// How a part is initialised, and where its data comes from.
enum : uint16_t {
  VOLEINIT_LOAD = 1, // how: load from the storage handle
  VOLEINIT_NEW = 2,  // how: a new object from the data
};
enum : uint16_t {
  VOLEWHERE_STORAGE = 1, // where: the storage handle
  VOLEWHERE_IFACE = 2,   // where: an interface pointer (clipboard data) the caller releases after use
  VOLEWHERE_DROP = 4,    // where: a dropped global handle (a file's path) and its clipboard format
};
struct VOLEINITINFO {
  uint16_t how;
  uint16_t where;
  void *container;  // set by the site
  uint16_t link;    // 1: link to the source instead of embedding it (paste, insert)
  uint32_t storage; // storage handle; 0: the site supplies one
  union {
    void *iface; // where VOLEWHERE_IFACE
    struct {
      uintptr_t handle; // where VOLEWHERE_DROP: global handle (a file's path) ...
      uint16_t format;  // ... and its clipboard format
    } drop;
  } data;
};

// One verb as the part's enumeration hands it out.
struct VOLEVERB {
  uint32_t reserved;
  const char *text; // owned by the part
  int16_t id;
  uint16_t dirty; // nonzero: running the verb changes the object
};

// A data format offered in data exchange.
enum : uint16_t { VOLEMEDIUM_GLOBAL = 1, VOLEMEDIUM_STORAGE = 8, VOLEMEDIUM_GDI = 16 };
enum : size_t { VOLE_FORMATNAME = 32 };
struct VOLEFORMAT {
  uint16_t format;
  char name[VOLE_FORMATNAME];
  char resultName[VOLE_FORMATNAME];
  uint16_t medium;
  uint16_t last;
  uintptr_t handle; // the data handed out (GETFORMATDATA)
};

// A scale as the site reports it: numerator and denominator in x and y.
struct VOLESCALEFACTOR {
  int32_t xNum, xDen, yNum, yDen;
};

// Kinds of inner objects the factory makes.
enum : uint16_t { VOLEKIND_CONTAINER = 2, VOLEKIND_PART = 3 };
// Object kinds of a part.
enum : uint16_t { VOLECLASS_NONE = 0, VOLECLASS_PICTURE = 1, VOLECLASS_TEXT = 2, VOLECLASS_PACKAGE = 3 };
// Verb ids every part offers: show (0, primary) and edit (1).
enum : int16_t { VOLEVERB_SHOW = 0, VOLEVERB_EDIT = 1 };
// The draw aspect of the content.
enum : uint32_t { VOLEASPECT_CONTENT = 80 };
enum : int32_t { VOLE_HIMETRIC_PER_INCH = 2540 };

// The service object. Only the table, the two interfaces and the screen's
// pixels per inch are for callers; the rest is the library's own.
struct VOLESERVICESTATE;
struct VOLESERVICE {
  VOLEIFACE own;      // method 26: HIMETRIC length
  void *spare[3];     // left null
  VOLEIFACE *factory; // method 4: an aggregated inner object
  VOLEIFACE *dialogs; // methods 15, 16, 17, 22
  uint16_t pixelsX;   // horizontal pixels per logical inch of the screen
  uint16_t pixelsY;   // vertical
  VOLESERVICESTATE *state;
};

// Method signatures of the service's interfaces.
typedef int32_t (*VOLE_HIMETRIC)(VOLESERVICE *service, int32_t length, int32_t pixelsPerInch);
typedef uint32_t (*VOLE_CREATEINNER)(void *factory, void **inner, void *outer, uint16_t kind, uint16_t zero);
typedef uint32_t (*VOLE_INSERTDIALOG)(void *dialogs, VOLEINITINFO *info);
typedef uint32_t (*VOLE_PASTE)(void *dialogs, VOLEINITINFO *info);
typedef uint32_t (*VOLE_COPY)(void *dialogs, void *part, uint16_t linked, uint16_t a, uint16_t b);
typedef uint32_t (*VOLE_LINKFLAGS)(void *dialogs, uint16_t what, void *dropTarget);
enum : int {
  VOLESVC_HIMETRIC = 26,
  VOLEFACTORY_CREATE = 4,
  VOLEDLG_INSERT = 15,
  VOLEDLG_PASTE = 16,
  VOLEDLG_COPY = 17,
  VOLEDLG_LINKFLAGS = 22,
};
enum : uint16_t { VOLELINKS_HOLDSLINKS = 0x0008 };

// Methods of the inner container object (VOLEIID_INNERCTN).
enum : int {
  VOLECTN_INIT = 4,     // (iface, container) -> code
  VOLECTN_SIZE = 5,     // the window was resized
  VOLECTN_ACTIVATE = 6, // (iface, 16-bit flag)
  VOLECTN_DESTROY = 7,  // the window is destroyed
  VOLECTN_FOCUS = 8,    // (iface, 1): focus to the in-place object
  VOLECTN_LINKS = 10,   // the links dialog
};
typedef uint32_t (*VOLE_CTNINIT)(void *iface, void *container);
typedef uint32_t (*VOLE_CTNPLAIN)(void *iface);
typedef uint32_t (*VOLE_CTNFLAG)(void *iface, uint16_t flag);

// Methods of the part interface (VOLEIID_PART) and of the link interface.
enum : int {
  VOLEPART_DRAW = 7,
  VOLEPART_SAVE = 9,
  VOLEPART_INIT = 10,
  VOLEPART_CLOSE = 11,
  VOLEPART_ENDINPLACE = 15,
  VOLEPART_VERB = 18,
  VOLEPART_DOVERB = 19,
  VOLEPART_PALETTE = 25,
  VOLEPART_NAME = 28,
  VOLEPART_SLOTS = 28,
  VOLELINK_UPDATE = 10,
};
typedef uint32_t (*VOLE_PARTDRAW)(void *part, HDC dc, const RECT *position, const RECT *clip, uint32_t aspect,
                                  uint32_t zero);
typedef uint32_t (*VOLE_PARTSAVE)(void *part, uint32_t storage, uint16_t one, uint16_t zero);
typedef uint32_t (*VOLE_PARTINIT)(void *part, void *site, VOLEINITINFO *info);
typedef uint32_t (*VOLE_PARTPLAIN)(void *part);
typedef uint32_t (*VOLE_PARTENDINPLACE)(void *part, uint16_t zero);
typedef uint32_t (*VOLE_PARTVERB)(void *part, VOLEVERB *verb);
typedef uint32_t (*VOLE_PARTDOVERB)(void *part, int16_t id);
typedef uint32_t (*VOLE_PARTPALETTE)(void *part, void **palette);
typedef const char *(*VOLE_PARTNAME)(void *part, uint16_t form);
typedef uint32_t (*VOLE_LINKUPDATE)(void *link);

// Methods of a site the part calls (VOLEIID_SITE).
enum : int { VOLESITE_SHOW = 4, VOLESITE_SETEXTENT = 8, VOLESITE_INVALIDATE = 10 };
typedef uint32_t (*VOLE_SITESHOW)(void *site, uint16_t show);
typedef uint32_t (*VOLE_SITEEXTENT)(void *site, const SIZE *size);
typedef uint32_t (*VOLE_SITEINVALIDATE)(void *site, uint16_t kind);

// ---- the service -----------------------------------------------------------------------
// A new service (null when out of memory) and its end. A service outlives
// every object it made.
VOLESERVICE *VoleServiceNew(void);
void VoleServiceFree(VOLESERVICE *service);

// The insert-object dialog's next answer: the file to embed (or link).
// An empty path makes the dialog answer "cancelled".
void VoleSetInsertChoice(VOLESERVICE *service, const char *path, int link);
// Puts a file on the library's clipboard, to be pasted embedded or linked.
void VoleClipboardSetFile(VOLESERVICE *service, const char *path);
// 1 when the library's clipboard holds something.
int VoleClipboardHasData(VOLESERVICE *service);
// The journal of what would have opened a window (verbs, dialogs): its
// lines one after the other, the oldest first; VoleJournalClear empties it.
size_t VoleJournalCount(VOLESERVICE *service);
const char *VoleJournalLine(VOLESERVICE *service, size_t n);
void VoleJournalClear(VOLESERVICE *service);
// Live inner objects of the service (parts and containers): 0 when every
// reference handed out came back.
long VoleLiveObjects(VOLESERVICE *service);

// The stored form of a file as an object of its kind, as a part saves it
// (embedded, or linked with link set), with its kind and HIMETRIC extent:
// the storage's bytes (olestorage.h). VOLE_OK, or VOLE_E_FAIL when the file
// cannot be read or is not of its kind (a picture that cannot be decoded).
uint32_t VoleStorageFromFile(VOLESERVICE *service, const char *path, int link, std::vector<uint8_t> &bytes);

// The object kind of a file, by its contents: a PNG or BMP picture, a text
// (no zero byte, mostly printable), else a package.
uint16_t VoleClassOfFile(const char *path);
