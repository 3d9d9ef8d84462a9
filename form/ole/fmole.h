// fmole.h - the OLE object (class id 37): an embedded or linked object in a
// frame, placed on a form or report or made by an OLE field as its value
// object; its site (SITECRVNFORM, one per object) and the container of a
// document window (CTNCRVNFORM), both reached by the OLE-support library
// (vole.h) through their interface tables; and the services the rest of
// the engine calls (fmneighbours.h declares those).
//
// While no site is needed an object keeps only its storage record (the
// object system's, rs2ole.h); the site is made from it on first use and
// turned back into a storage record when the object is stored.
#pragma once

#include "fmapi.h"
#include "fmclasses.h"
#include "fmobject.h"
#include "fmoleprops.h"
#include "formobj.h"

#include <rs2ole.h>
#include <vole.h>
#include <windows.h>

#include <cstdint>

struct SITECRVNFORM;
struct CTNCRVNFORM;

// The instance record.
struct FORMOLE {
  FORMOBJ obj;
  FRAMEVALUE frame;          // style (property 5), colour, thickness in twips
  SITECRVNFORM *site;        // null when none
  int16_t zoom;              // percent (property 138), OLE_ZOOMFIT: scaled to the frame
  uint16_t state;            // OLES_*
  int32_t panX, panY;        // the last mouse position of a pan, twips
  uintptr_t cache;           // HBITMAP of a screen rendering, 0 none
  RS2VALUEBLOB *storage;     // storage record not yet adopted by a site
  uint16_t linkFlag;         // 1: the last paste was a link (orders the exchange formats)
  SITECRVNFORM *parkedSite;  // the previous site while a new part is initialised
  RS2VALUEBLOB *parkedStore; // and its storage
  int32_t scrollX, scrollY;  // twips of the object left of and above the frame's inner box
};

enum : uint16_t { OLE_VERSION = 5, OLE_OLDEST = 1 };
// Tagged record of the OLE part in a document's object record.
enum : uint16_t { OLEREC_OLE = 37 };
// State flags.
enum : uint16_t { OLES_PAN = 0x0001, OLES_CURSORHIDDEN = 0x0002, OLES_LOADED = 0x0004 };
// Behaviour flags of the head (foFlags) the OLE object uses.
enum : uint16_t { OLEF_HASCONTENT = 0x0004, OLEF_FITFRAME = 0x4000, OLEF_NOTHINGVISIBLE = 0x0001 };

// String ids.
enum : uint16_t {
  OLES_UNDEFINED = 208,  // "Undefiniertes OLE-Objekt"
  OLES_DEFINE = 617,     // "OLE-Objekt definieren"
  OLES_PASTE = 618,      // "&Einfügen"
  OLES_PASTELINK = 619,  // "&Verbindung einfügen"
  OLES_INSERT = 621,     // "Objekt e&infügen..."
  OLES_UPDATE = 622,     // "&Jetzt aktualisieren"
  OLES_EDITMENU = 623,   // "&Bearbeiten"
  OLES_OBJECT = 624,     // "%s-O&bjekt"
  OLES_LINKED = 625,     // "Verbundenes %s-O&bjekt"
  OLES_VERB = 626,       // "%s %s"
  OLES_LINKEDVERB = 627, // "%s %s Verbinding..."
};
// Document command ids of the verbs.
enum : uint16_t { OLE_VERBCMD_FIRST = 165, OLE_VERBCMD_LAST = 169 };
// Clipboard format names of the exchange.
#define OLE_FMT_LINKSOURCE  "Link Source"
#define OLE_FMT_EMBEDSOURCE "Embed Source"

// ---- the object ---------------------------------------------------------------------
FORMOLE *FormOLE_of(void *object);
bool FormOLE_is(const void *object);
// The stored record's part after the FormObj part (without the tag):
// version as FMGETLOADVERSION gives it. 0, or FMERR_READ with the object
// unchanged.
uint16_t FormOLE_readRecord(FORMOLE *o, const uint8_t *data, size_t size, uint16_t version);
// The stored part: 0, or FMERR_WRITE when the storage cannot be written.
uint16_t FormOLE_writeRecord(FORMOLE *o, SRVSTREAM *stream);
// Content size, fit to the frame and the cache after a change of the part.
void FormOLE_contentSize(FORMOLE *o);
void FormOLE_refit(FORMOLE *o);
void FormOLE_newContent(FORMOLE *o);
// Sites and storages.
void *FormOLE_getContainer(FORMMGR *document);
SITECRVNFORM *FormOLE_newSite(FORMOLE *o);
SITECRVNFORM *FormOLE_getSite(FORMOLE *o);
void FormOLE_releaseSite(FORMOLE *o);
RS2VALUEBLOB *FormOLE_storeSite(FORMOLE *o);
int FormOLE_copyStorage(FORMOLE *o, FORMOLE *other);
int FormOLE_initPart(FORMOLE *o, VOLEINITINFO *info);
void FormOLE_detachSite(FORMOLE *o, SITECRVNFORM **out);
void FormOLE_attachSite(FORMOLE *o, SITECRVNFORM **site);
void FormOLE_postError(FORMMGR *document, uint16_t code);
// Whether the links dialog may be offered: design or edit mode, and a
// linked current object or links the library knows in the window.
int FormOLE_canEditLinks(FORMMGR *document);
// Whether the object may change now: design mode, an editable owning
// field, or no owning field.
bool FormOLE_mayChange(FORMOLE *o);
int FormOLE_doVerb(FORMOLE *o, uint16_t n);
int FormOLE_updateLink(FORMOLE *o);
int FormOLE_paste(FORMOLE *o, uint16_t link);
int FormOLE_insert(FORMOLE *o);
void FormOLE_closeInPlace(FORMOLE *o);
void FormOLE_scrollBy(FORMOLE *o, int32_t dx, int32_t dy, bool device);
uint32_t FormOLE_exchange(void *object, uint16_t request, uintptr_t argument, void *record);
// The document's current object: design mode's, else data mode's.
void *FormOLE_currentObject(FORMMGR *document);
// The OLE-support library's service object of the document's session.
VOLESERVICE *FormOLE_service(FORMMGR *document);
// Embeds (link 0) or links a file into the object, as the insert dialog
// chooses one: 1 done, 0 refused (the previous part stays).
int FormOLE_insertFile(FORMOLE *o, const char *path, uint16_t link);

// ---- the container of a document window ---------------------------------------------
struct CTNCRVNFORM {
  const VOLEPROC *primary; // 24 slots
  const VOLEPROC *second;  // 9 slots: the drop-target interface is &second
  FORMMGR *document;
  uintptr_t window; // 0 until WMCREATE
  char title[80];
  char savedCaption[80];
  int16_t rect[4];
  VOLESERVICE *service;
  void *inner;      // the inner container object's IUnknown
  void *innerIface; // its VOLEIID_INNERCTN interface
  uint32_t refs;

  static CTNCRVNFORM *construct(CTNCRVNFORM *c, FORMMGR *document, VOLESERVICE *service);
  static void destruct(CTNCRVNFORM *c, uint16_t flags);
  static uint32_t WMCREATE(CTNCRVNFORM *c);
  static uint32_t WMDESTROY(CTNCRVNFORM *c);
  static uint32_t WMSIZE(CTNCRVNFORM *c);
  static uint32_t WMACTIVATE(CTNCRVNFORM *c, uint16_t flag);
  static uint32_t EDITLINKS(CTNCRVNFORM *c);
  static uint32_t SETFOCUSTOINPLACE(CTNCRVNFORM *c);
  static void BRINGTOTOP(CTNCRVNFORM *c);
  static int CANEDITLINKS(CTNCRVNFORM *c);
  // Interface methods, at their positions of the primary table.
  static uint32_t QUERYINTERFACE(CTNCRVNFORM *c, const VOLEGUID *iid, void **out);
  static uint32_t ADDREF(CTNCRVNFORM *c);
  static uint32_t RELEASE(CTNCRVNFORM *c);
  static uint32_t GETWINDOW(CTNCRVNFORM *c);
  static uint32_t GETWINDOWRECT(CTNCRVNFORM *c, RECT *r);
  static const char *GETWINDOWTITLE(CTNCRVNFORM *c);
  static uint32_t APPENDWINDOWTITLE(CTNCRVNFORM *c, const char *text);
  static uint32_t RESTOREUI(CTNCRVNFORM *c);
  static uint32_t FINDDROPDEST(CTNCRVNFORM *c, POINT point, void **out);
  static uint32_t ALLOWINPLACE(CTNCRVNFORM *c);
  static uint32_t BRINGTOFRONT(CTNCRVNFORM *c);
  static uint32_t DROP(CTNCRVNFORM *c, VOLEINITINFO *info, POINT point, const RECT *r);
  static uint32_t DRAGFEEDBACK(CTNCRVNFORM *c, POINT point, const RECT *r, uint16_t action, uint16_t keys);
  static uint32_t GETSCROLLRECT(CTNCRVNFORM *c, RECT *r);
  static uint32_t COUNTFORMATS(CTNCRVNFORM *c);
  static uint32_t GETFORMAT(CTNCRVNFORM *c, uint16_t n, VOLEFORMAT *format);
};
enum : int { CTN_PRIMARY_SLOTS = 24, CTN_SECOND_SLOTS = 9 };
// The two tables, for the table test.
const VOLEPROC *CTNCRVNFORM_primaryTable();
const VOLEPROC *CTNCRVNFORM_secondTable();
// A not-implemented slot.
uint32_t OLEnotImplemented(void *self);

// ---- the site of an object ------------------------------------------------------------
struct SITEVERB {
  char *text;
  int16_t id;
  uint16_t dirty;
};
struct SITEFORMAT {
  uint16_t format;
  uintptr_t handle;
};
struct SITECRVNFORM {
  const VOLEPROC *primary; // 19 slots
  const VOLEPROC *second;  // 9 slots: &second is the second interface
  FORMOLE *object;         // null after CLOSE
  VOLESERVICE *service;
  CTNCRVNFORM *container;
  uint16_t verbCount;
  SITEVERB *verbs;
  uint16_t longestVerb;
  char *name;
  int16_t rect[4]; // site rectangle, device units
  int16_t extentW, extentH;
  uint16_t hidden;
  uint16_t formatCount;
  SITEFORMAT *formats;
  RS2VALUEBLOB *storage;  // the storage record
  uint32_t storageHandle; // the storage it was opened as, 0 none
  void *inner;            // the inner part object's IUnknown
  void *part;             // its VOLEIID_PART interface
  uint32_t refs;

  static SITECRVNFORM *construct(SITECRVNFORM *s, FORMOLE *object, VOLESERVICE *service, CTNCRVNFORM *c);
  static void destruct(SITECRVNFORM *s, uint16_t flags);
  static int INITPART(SITECRVNFORM *s, VOLEINITINFO *info);
  static uint32_t GETSTORAGE(SITECRVNFORM *s);
  static int LOAD(SITECRVNFORM *s, RS2VALUEBLOB *record);
  static void CLOSE(SITECRVNFORM *s);
  static void CLOSEINPLACE(SITECRVNFORM *s);
  static void CALCULATESITERECT(SITECRVNFORM *s, int16_t *rect);
  static RS2VALUEBLOB *SAVE(SITECRVNFORM *s);
  static uint32_t GETSIZE(SITECRVNFORM *s, HDC dc, int16_t zoom, int32_t width, int32_t height);
  static int DRAW(SITECRVNFORM *s, HDC dc, const RECT *r, POINT origin);
  static int DRAW(SITECRVNFORM *s, HDC dc, const RECT *r, POINT origin, int16_t zoom, HBRUSH brush);
  static int SETPALETTE(SITECRVNFORM *s, HDC dc);
  static int COPY(SITECRVNFORM *s);
  static uintptr_t SAVECLIPBOARDDATA(SITECRVNFORM *s, uint16_t format, uintptr_t handle);
  static void GETVERBS(SITECRVNFORM *s);
  static void FREEVERBS(SITECRVNFORM *s);
  static int ADDVERBSUBMENU(SITECRVNFORM *s, HMENU menu, uint16_t first, uint16_t last);
  static int VERBCOMMAND(SITECRVNFORM *s, uint16_t n);
  static int ISVERBDIRTY(SITECRVNFORM *s, uint16_t n);
  static int ISLINKEDOBJECT(SITECRVNFORM *s);
  static int UPDATELINKNOW(SITECRVNFORM *s);
  static void CHANGEFO(SITECRVNFORM *s, FORMOLE *object);
  // Interface methods, at their positions of the primary table.
  static uint32_t QUERYINTERFACE(SITECRVNFORM *s, const VOLEGUID *iid, void **out);
  static uint32_t ADDREF(SITECRVNFORM *s);
  static uint32_t RELEASE(SITECRVNFORM *s);
  static uint32_t SITESHOW(SITECRVNFORM *s, uint16_t show);
  static uint32_t GETSITERECT(SITECRVNFORM *s, RECT *r, RECT *clip);
  static uint32_t SETSITERECT(SITECRVNFORM *s, const RECT *r);
  static uint32_t SETSITEEXTENT(SITECRVNFORM *s, const SIZE *size);
  static uint32_t GETZOOM(SITECRVNFORM *s, VOLESCALEFACTOR *scale);
  static uint32_t INVALIDATE(SITECRVNFORM *s, uint16_t kind);
  static uint32_t ONSETFOCUS(SITECRVNFORM *s, uint16_t flag);
  static uint32_t GETFORMATDATA(SITECRVNFORM *s, VOLEFORMAT *format);
  static uint32_t COUNTFORMATS(SITECRVNFORM *s);
  static uint32_t GETFORMAT(SITECRVNFORM *s, uint16_t n, VOLEFORMAT *format);
};
enum : int { SITE_PRIMARY_SLOTS = 19, SITE_SECOND_SLOTS = 9 };
const VOLEPROC *SITECRVNFORM_primaryTable();
const VOLEPROC *SITECRVNFORM_secondTable();
