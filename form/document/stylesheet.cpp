// Style sheets of prototype objects: the registry of sheet files in the
// session, its ring of cache blocks, loading and saving sheet files, and
// the prototype operations (get, bind, copy an object into its prototype,
// create an embedded object from a prototype). See fmsheets.h for the
// records, limits and errors.
#include "fmsheets.h"

#include "cvwform.h"
#include "fmclipboard.h"
#include "fmneighbours.h"
#include "fmobject.h"
#include "fmservices.h"
#include "formloadsave.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <strings.h>

namespace {

HWND hwnd(uintptr_t w) { return reinterpret_cast<HWND>(w); }

// Prototype slot by class id: Box 1, Line 2, Ellipse 3, text 4, Bitmap 5,
// OLE 6, Button 7, Field 8, TableFrame 9, Multirecord 10, Graph 11,
// Crosstab 12, Record 13, Page 14, EditRegion 15, Header 16, List 17.
uint16_t slotOf(uint16_t id) {
  switch (id) {
  case CID_BOX: return 1;
  case CID_LINE: return 2;
  case CID_ELLIPSE: return 3;
  case CID_TEXT: return 4;
  case CID_BITMAP: return 5;
  case CID_OLE: return 6;
  case CID_BUTTON: return 7;
  case CID_FIELD: return 8;
  case CID_TABLEFRAME: return 9;
  case CID_MULTIRECORD: return 10;
  case CID_GRAPH: return 11;
  case CID_CROSSTAB: return 12;
  case CID_RECORD: return 13;
  case CID_PAGE: return 14;
  case CID_EDITREGION: return 15;
  case CID_HEADER: return 16;
  case CID_LIST: return 17;
  default: return 0;
  }
}

// A prototype that keeps its children: a Page, and a Crosstab with its
// cells and their Fields (new Crosstabs copy their cells from it).
uint16_t keepsChildren(const void *object) {
  return FOisKind(object, CID_PAGE) || FOisKind(object, CID_CROSSTAB) || FOisKind(object, CID_CELL) ? 1 : 0;
}

// A path that cannot be turned into a native one counts as not existing, and so does a directory.
// The error code argument keeps the file system call from throwing.
bool fileExists(const char *path) {
  char native[4 * SRV_MAXPATH];
  std::error_code ec;
  return SrvPathToNative(path, native, sizeof native) && std::filesystem::is_regular_file(native, ec);
}

const char *baseName(const char *path) {
  const char *slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

// This one flag decides both the sheet kind and the default extension, so a name completed with
// the extension is later checked against the matching kind.
bool isScreen(const FORMMGR *d) { return d->viewFlags[0] & VF_SCREEN; }
uint16_t sheetKind(const FORMMGR *d) { return isScreen(d) ? SRVKIND_SCREENSHEET : SRVKIND_PRINTSHEET; }
const char *defaultExtension(const FORMMGR *d) { return isScreen(d) ? "FT" : "FP"; }

SRVSESSION *sessionOf(uintptr_t host) { return SrvSessionRecord(hwnd(host)); }

// Compares addresses, so only a sheet that lives inside the registry has a block. A sheet on the
// stack, as used while loading, gives -1.
int blockOf(SHEETREGISTRY *r, const STYLESHEET *sheet) {
  for (int i = 0; i < SHEET_BLOCKS; ++i)
    if (&r->blocks[i] == sheet) return i;
  return -1;
}

// Writes the prototypes of a sheet into a new form document saved as name.
uint16_t writeSheet(uintptr_t host, SRVSESSION *session, STYLESHEET *sheet, const char *name) {
  FMCREATEINFO info{host, session, DT_FORM};
  auto *d = FMdoc(Rs2CreateObjectEx(&FormClass, &info, 0, 0));
  if (!d) return SRVERR_NOMEM;
  d->windowState |= WSF_SHEETDOCUMENT;
  uint16_t e = 0;
  for (void *proto : sheet->protos) {
    if (!proto) continue;
    // Flag value 6 has bit 0 clear, so the children are cloned along with the prototype.
    auto clone = Rs2Slot<RS2_CLONE>(Rs2Head(proto)->cls, FO_clone);
    void *copy = clone ? clone(proto, 6, nullptr) : nullptr;
    if (!copy) {
      e = SRVERR_NOMEM;
      break;
    }
    AFTERCLONE(copy, 1);
    // A prototype carries the detached mark; the copy is about to become a normal child of the
    // document, so the mark is taken off first.
    Rs2Head(copy)->objFlags &= ~OF_DETACHED;
    if (Rs2InsertChild(d, copy, nullptr)) {
      // A copy that was not inserted does not belong to the document yet, so it is destroyed on
      // its own.
      Rs2DestroyObject(copy);
      e = SRVERR_FAILED;
      break;
    }
  }
  d->sheetIndex = -1;
  if (!e && !SAVEFORM(d, name, 0)) e = FMERR_SHEETWRITE;
  Rs2DestroyObject(d);
  return e;
}

// The block the next load may take: in ring order, one without unsaved
// changes or whose changes could be written back.
int evictable(uintptr_t host, SRVSESSION *session, SHEETREGISTRY *r) {
  for (int k = 0; k < SHEET_BLOCKS; ++k) {
    uint16_t b = r->ring[k];
    if (!r->changed[b]) return k;
    for (uint16_t i = 0; i < r->count; ++i)
      if (r->entries[i].block == b && writeSheet(host, session, &r->blocks[b], r->entries[i].path) == 0) {
        r->changed[b] = false;
        return k;
      }
  }
  return -1;
}

} // namespace

// Slot 0 means that the class has no prototype, so callers test the result before they index the
// prototypes with it.
uint16_t FMsheetSlotOfClass(uint16_t id) { return id < SHEET_CLASSMAP ? slotOf(id) : 0; }

// Creates the registry on first use and leaves it owned by the session until FMfreeSheetRegistry.
// Only the ring is filled in here: the entry count, the entry array and the prototype pointers are
// read later without being set, so the memory must come zeroed.
SHEETREGISTRY *FMsheetRegistry(SRVSESSION *session) {
  if (!session) return nullptr;
  if (!session->sheetRegistry) {
    auto *r = static_cast<SHEETREGISTRY *>(SrvAlloc(sizeof(SHEETREGISTRY)));
    if (!r) return nullptr;
    for (uint16_t i = 0; i < SHEET_BLOCKS; ++i) r->ring[i] = i;
    session->sheetRegistry = r;
  }
  return static_cast<SHEETREGISTRY *>(session->sheetRegistry);
}

// Changed marks are not looked at and nothing is written back, so changes worth keeping must be
// saved before. The prototypes go first because the blocks that point to them are part of the
// registry's own memory.
void FMfreeSheetRegistry(SRVSESSION *session) {
  if (!session || !session->sheetRegistry) return;
  auto *r = static_cast<SHEETREGISTRY *>(session->sheetRegistry);
  for (STYLESHEET &s : r->blocks) FMDESTROYSTYLESHEET(&s);
  SrvFree(r->entries);
  SrvFree(r);
  session->sheetRegistry = nullptr;
}

// Gives the index of a sheet file, adding an entry when the path is new; letter case is ignored in
// the comparison. Entries are appended and not removed, so an index kept in a document's
// sheetIndex stays valid as long as the registry does. The file is not read here.
uint16_t FMregisterSheetName(SRVSESSION *session, const char *name, int16_t *index) {
  SHEETREGISTRY *r = FMsheetRegistry(session);
  if (!r || !name || !index) return SRVERR_NOMEM;
  char full[SRV_MAXPATH];
  if (SrvFullPathName(session, name, full)) std::snprintf(full, sizeof full, "%s", name);
  // A path the entry cannot hold is refused, never cut short.
  if (std::strlen(full) >= SHEET_PATH_MAX) return SRVERR_BADNAME;
  for (uint16_t i = 0; i < r->count; ++i)
    if (strcasecmp(r->entries[i].path, full) == 0) {
      *index = static_cast<int16_t>(i);
      return 0;
    }
  // The index is a signed 16-bit number: the last entry accepted gets 32766, and negative values
  // stay free to mean no sheet.
  if (r->count >= 0x7FFF) return SRVERR_NOMEM;
  auto *grown = static_cast<SHEETENTRY *>(SrvAlloc((r->count + 1u) * sizeof(SHEETENTRY)));
  if (!grown) return SRVERR_NOMEM;
  // The array is replaced as a whole, so a pointer or reference to an entry does not survive a
  // registration. The old array is freed only after the copy, and a failed allocation leaves the
  // registry as it was.
  if (r->count) std::memcpy(grown, r->entries, r->count * sizeof(SHEETENTRY));
  // Block -1 marks an entry whose sheet is not in the cache; FMsheetOf loads it when it is first
  // asked for.
  grown[r->count].block = -1;
  std::memcpy(grown[r->count].path, full, std::strlen(full) + 1);
  SrvFree(r->entries);
  r->entries = grown;
  *index = static_cast<int16_t>(r->count++);
  return 0;
}

uint16_t FMregisterSheetNameOf(uintptr_t host, const char *name, int16_t *index) {
  SRVSESSION *s = sessionOf(host);
  return s ? FMregisterSheetName(s, name, index) : SRVERR_FAILED;
}

// The result points into a cache block. A later load may give that block to another sheet, so the
// pointer should be fetched again by index rather than kept.
STYLESHEET *FMsheetOf(uintptr_t host, SHEETREGISTRY *r, int16_t index) {
  if (!r || index < 0 || index >= r->count) return nullptr;
  if (r->entries[index].block < 0 && FMloadSheetEntry(host, r, index)) return nullptr;
  return &r->blocks[r->entries[index].block];
}

STYLESHEET *FMsessionSheet(uintptr_t host, int16_t index) {
  return FMsheetOf(host, FMsheetRegistry(sessionOf(host)), index);
}

int FMsheetFileName(uintptr_t host, int16_t index, char *out, int size) {
  if (!out || size <= 0) return 0;
  SHEETREGISTRY *r = FMsheetRegistry(sessionOf(host));
  // An index outside the registry, such as -1 for a document without a sheet, gives the default
  // sheet's name. The return value is the length actually stored, at most size - 1.
  const char *name = r && index >= 0 && index < r->count ? r->entries[index].path : FM_DEFAULT_SHEET;
  return std::snprintf(out, size, "%s", name) >= size ? size - 1 : static_cast<int>(std::strlen(out));
}

uint16_t FMloadSheetEntry(uintptr_t host, SHEETREGISTRY *r, int16_t index) {
  if (!r || index < 0 || index >= r->count) return SRVERR_FAILED;
  SHEETENTRY &entry = r->entries[index];
  if (entry.block >= 0) return 0;
  // The file is read into a local sheet before a block is chosen, so a file that cannot be read
  // pushes no other sheet out of the cache.
  STYLESHEET sheet{};
  if (fileExists(entry.path)) {
    if (uint16_t e = FMloadSheetFile(host, entry.path, &sheet)) {
      FMDESTROYSTYLESHEET(&sheet);
      return e;
    }
  } else if (strcasecmp(baseName(entry.path), FM_DEFAULT_SHEET) != 0) {
    return FMERR_SHEETREAD;
  }
  int k = evictable(host, sessionOf(host), r);
  if (k < 0) {
    FMDESTROYSTYLESHEET(&sheet);
    return FMERR_SHEETREAD;
  }
  uint16_t b = r->ring[k];
  // The entry that held this block loses it and its prototypes are destroyed; it will be loaded
  // again from its file when next used.
  for (uint16_t i = 0; i < r->count; ++i)
    if (r->entries[i].block == b) {
      FMDESTROYSTYLESHEET(&r->blocks[b]);
      r->entries[i].block = -1;
    }
  // The plain copy hands the prototypes over to the block, so the local sheet must not be
  // destroyed from here on.
  r->blocks[b] = sheet;
  r->changed[b] = false;
  entry.block = static_cast<int16_t>(b);
  // Moves the block just filled to the end of the ring. With a, b, c in the ring and k = 1, the
  // result is a, c, b. Only loading reorders the ring, using a cached sheet does not, so blocks
  // are offered for reuse in the order they were loaded.
  for (int j = k; j + 1 < SHEET_BLOCKS; ++j) r->ring[j] = r->ring[j + 1];
  r->ring[SHEET_BLOCKS - 1] = b;
  return 0;
}

// Reads the file as a form document and takes the first object of each class as that class's
// prototype. On an error the sheet may already hold some prototypes, so the caller has to destroy
// it.
uint16_t FMloadSheetFile(uintptr_t host, const char *fileName, STYLESHEET *sheet) {
  auto *d = FMdoc(LOADFORM(host, fileName, FMKIND_CONTAINER, DT_FORM, nullptr));
  if (!d) return FMERR_SHEETREAD;
  d->windowState |= WSF_SHEETDOCUMENT;
  uint16_t lastStore = 0, lastError = 0;
  for (int i = 1; i <= 21; ++i) {
    // Cells are no prototypes of their own: they come with their Crosstab's
    // (were they stored on their own, a sheet with a Crosstab would never load).
    if (FMclassTable[i].cls->id == CID_CELL) continue;
    void *found = FMfindFirstOfClass(d, FMclassTable[i].cls->id);
    if (!found) continue;
    void *copy = FMcloneAsPrototype(found, keepsChildren(found));
    if (!copy) continue;
    lastStore = FMsetPrototype(sheet, copy);
    if (lastStore) {
      lastError = lastStore;
      Rs2DestroyObject(copy);
    }
  }
  uint16_t result = lastError;
  // The loop stored the text prototype without its children. This second copy has them, and
  // storing it destroys the first.
  if (void *text = FMfindFirstOfClass(d, CID_TEXT)) {
    void *copy = FMcloneAsPrototype(text, 1);
    uint16_t textStore = copy ? FMsetPrototype(sheet, copy) : SRVERR_FAILED;
    if (copy && textStore) Rs2DestroyObject(copy);
    result = lastStore ? lastStore : textStore;
  }
  Rs2DestroyObject(d);
  return result;
}

// The copy belongs to the caller until FMsetPrototype or an insertion takes it over. The object
// must not be null.
void *FMcloneAsPrototype(void *object, uint16_t children) {
  auto clone = Rs2Slot<RS2_CLONE>(Rs2Head(object)->cls, FO_clone);
  // The object system's clone flag bit 0 leaves the children out.
  void *copy = clone ? clone(object, children ? 0x26 : 0x27, nullptr) : nullptr;
  if (!copy) return nullptr;
  AFTERCLONE(copy, 1);
  FMdetachPrototype(copy);
  Rs2Head(copy)->objFlags &= ~OF_DESTROYING;
  return copy;
}

uint16_t FMdetachPrototype(void *object) {
  if (!object) return 0;
  RS2OBJECT *h = Rs2Head(object);
  // The child list is read only for containers. The whole subtree is detached, so that no child
  // still points to the document the copy came from.
  if (h->objFlags & OF_CONTAINER) {
    h->document = nullptr;
    for (RS2OBJECT *c = h->firstChild; c; c = c->next) FMdetachPrototype(c);
  }
  h->document = nullptr;
  h->owner = nullptr;
  h->objFlags |= OF_DETACHED;
  return 1;
}

// On 0 the sheet owns the object and the previous prototype is gone; on an error the object is
// still the caller's to destroy. Storing the object that is already in the slot is allowed and
// must not destroy it, hence the comparison.
uint16_t FMsetPrototype(STYLESHEET *sheet, void *object) {
  if (!sheet || !object) return SRVERR_FAILED;
  uint16_t slot = FMsheetSlotOfClass(Rs2Head(object)->cls->id);
  if (!slot) return SRVERR_FAILED;
  if (sheet->protos[slot] && sheet->protos[slot] != object) Rs2DestroyObject(sheet->protos[slot]);
  sheet->protos[slot] = object;
  return 0;
}

// Gives the sheet a newly created default object for a class that has none. An existing prototype
// is left alone, and a class without a slot is ignored before anything is created.
void FMbindPrototype(STYLESHEET *sheet, OBJCLASS *cls) {
  if (!sheet || !cls || FMprotoOfClass(sheet, cls->id)) return;
  if (!FMsheetSlotOfClass(cls->id)) return;
  void *o = Rs2CreateObject(nullptr, cls);
  if (!o) return;
  FMdetachPrototype(o);
  if (FMsetPrototype(sheet, o)) Rs2DestroyObject(o);
}

void *FMprotoOfClass(STYLESHEET *sheet, uint16_t classId) {
  uint16_t slot = FMsheetSlotOfClass(classId);
  return sheet && slot ? sheet->protos[slot] : nullptr;
}

void *FMfindFirstOfClass(FORMMGR *d, uint16_t classId) { return FMfindObjectOfClass(d, classId); }

// Reads the session's registry directly, so marking does not create one. The mark makes evictable
// write the sheet to its file before the block is reused.
void FMmarkSheetChanged(SRVSESSION *session, STYLESHEET *sheet) {
  auto *r = session ? static_cast<SHEETREGISTRY *>(session->sheetRegistry) : nullptr;
  int b = r ? blockOf(r, sheet) : -1;
  if (b >= 0) r->changed[b] = true;
}

FMAPI void FMDESTROYSTYLESHEET(STYLESHEET *sheet) {
  if (!sheet) return;
  for (void *&p : sheet->protos) {
    // The live check keeps a prototype that has already been destroyed elsewhere from being
    // destroyed again. Clearing the slots leaves an empty sheet that can be filled anew.
    if (p && Rs2IsLiveObject(p)) Rs2DestroyObject(p);
    p = nullptr;
  }
}

// Only checks and registers the file and points the document at it; the contents are read when the
// sheet is first needed. A damaged file is therefore not noticed here.
FMAPI uint16_t FMLOADTOOLS(void *document, const char *fileName) {
  FORMMGR *d = FMdoc(document);
  if (!d || !fileName || !*fileName) return SRVERR_FAILED;
  char name[SRV_MAXPATH];
  // A name without extension is taken with the default extension of the
  // document's sheet kind, so its kind is checked as well.
  if (!*SrvPathExtension(fileName))
    std::snprintf(name, sizeof name, "%s.%s", fileName, defaultExtension(d));
  else
    std::snprintf(name, sizeof name, "%s", fileName);
  char full[SRV_MAXPATH];
  if (SrvFullPathName(d->sessionRecord, name, full) || !fileExists(full)) return FMERR_NOTFOUND;
  if (!SrvIsExtensionOfKind(sheetKind(d), SrvPathExtension(full))) return SRVERR_WRONGKIND;
  int16_t index = -1;
  if (uint16_t e = FMregisterSheetNameOf(d->hostWindow, full, &index)) return e;
  d->sheetIndex = index;
  return 0;
}

// The buffer is both input and output: a name without extension is completed in place.
FMAPI uint16_t FMSAVETOOLS(void *document, char *buffer, size_t size) {
  FORMMGR *d = FMdoc(document);
  if (!d || !buffer || size == 0) return SRVERR_FAILED;
  STYLESHEET *sheet = FMsessionSheet(d->hostWindow, d->sheetIndex);
  if (!sheet) return SRVERR_FAILED;
  const char *ext = SrvPathExtension(buffer);
  if (*ext && !SrvIsExtensionOfKind(sheetKind(d), ext)) return SRVERR_WRONGKIND;
  if (!*ext) {
    size_t len = strnlen(buffer, size);
    // Room for the dot, the extension and the closing zero. "Tools" with "FT" needs 5 + 1 + 2 + 1
    // = 9 bytes, so a buffer of 8 is refused.
    size_t need = len + 1 + std::strlen(defaultExtension(d)) + 1;
    if (len == size || need > size) return SRVERR_FAILED; // the name would not fit the buffer
    std::snprintf(buffer + len, size - len, ".%s", defaultExtension(d));
  }
  if (uint16_t e = writeSheet(d->hostWindow, d->sessionRecord, sheet, buffer)) return e;
  int16_t index = -1;
  if (uint16_t e = FMregisterSheetNameOf(d->hostWindow, buffer, &index)) return e;
  d->sheetIndex = index;
  return 0;
}

// Merges a file into the sheet of registry entry 0: classes found in the file replace their
// prototypes, the others keep theirs.
FMAPI uint16_t FMLOADSTYLESHEET(uintptr_t host, const char *fileName) {
  SHEETREGISTRY *r = FMsheetRegistry(sessionOf(host));
  if (!r || r->count == 0) return SRVERR_FAILED;
  STYLESHEET *sheet = FMsheetOf(host, r, 0);
  if (!sheet) return FMERR_SHEETREAD;
  STYLESHEET loaded{};
  if (uint16_t e = FMloadSheetFile(host, fileName, &loaded)) {
    FMDESTROYSTYLESHEET(&loaded);
    return e;
  }
  // Slot 0 is unused, so the loop starts at 1. Each stored prototype changes owner, which is why
  // the loaded sheet is not destroyed afterwards.
  for (uint16_t i = 1; i < SHEET_SLOTS; ++i)
    if (loaded.protos[i]) FMsetPrototype(sheet, loaded.protos[i]);
  return 0;
}

FMAPI uint16_t FMCOPYOBJECTTOPROTO(void *object) {
  if (!object) return SRVERR_FAILED;
  auto getProto = Rs2Slot<FO_GETPROTO>(Rs2Head(object)->cls, FO_getPrototype);
  void *old = getProto ? getProto(object) : nullptr;
  // Nothing to replace means nothing stored: say so.
  if (!old) return SRVERR_FAILED;
  FORMMGR *d = FOdocumentOf(object);
  RS2OBJECT *holder = Rs2Head(old)->container;
  // A prototype inside a container is replaced there, at the same place among its siblings; one
  // without a container is replaced in the document's sheet.
  if (holder) {
    void *copy = FMcloneAsPrototype(object, keepsChildren(object));
    if (!copy) return SRVERR_NOMEM;
    // The following sibling is noted before the removal, since it marks the place where the copy
    // goes in.
    RS2OBJECT *next = Rs2Head(old)->next;
    Rs2RemoveChild(holder, old);
    Rs2InsertChild(holder, copy, next);
    Rs2DestroyObject(old);
  } else {
    STYLESHEET *sheet = d ? FMsessionSheet(d->hostWindow, d->sheetIndex) : nullptr;
    if (!sheet) return SRVERR_FAILED;
    void *copy = FMcloneAsPrototype(object, keepsChildren(object));
    if (!copy) return SRVERR_NOMEM;
    if (uint16_t e = FMsetPrototype(sheet, copy)) {
      Rs2DestroyObject(copy);
      return e;
    }
    FMmarkSheetChanged(sessionOf(d->hostWindow), sheet);
  }
  return 0;
}

FMAPI void *FMCREATEEMBEDPROTO(void *container, void *object) {
  if (!container || !object) return nullptr;
  FORMMGR *d = FOdocumentOf(object);
  OBJCLASS *cls = Rs2Head(object)->cls;
  void *proto = d ? FMGETPROTO(d, cls) : nullptr;
  // Without a prototype for the class, a default object serves as the model for the clone and is
  // destroyed right after it.
  bool fresh = !proto;
  if (fresh) proto = Rs2CreateObject(nullptr, cls);
  if (!proto) return nullptr;
  void *copy = FMcloneAsPrototype(proto, 1);
  if (fresh) Rs2DestroyObject(proto);
  if (!copy) return nullptr;
  // The copy becomes a normal child of the container, which owns it after the insertion; the
  // pointer returned is not the caller's to destroy.
  Rs2Head(copy)->objFlags &= ~OF_DETACHED;
  if (Rs2InsertChild(container, copy, nullptr)) {
    Rs2DestroyObject(copy);
    return nullptr;
  }
  return copy;
}
