// The service object of cvole (vole.h): its table, the factory of inner
// objects, the dialog interface (insert choice, the library's clipboard,
// link flags), the journal, and the inner container object of a window.
//
// Aggregation: an inner object is made for an outer object. Its own
// IUnknown (the one the factory hands out) counts its own references; the
// other interfaces it answers count on the outer object (their AddRef and
// Release go to the outer's), so the outer releases such an interface once
// after asking for it and the inner lives until the outer releases the
// inner's own IUnknown.
#include "internal.h"
#include "olestorage.h"

#include <sys/stat.h>

#include <fstream>

namespace vole {
namespace {

template <class F> VOLEPROC P(F f) { return reinterpret_cast<VOLEPROC>(f); }

uint32_t notImplemented(void *) { return VOLE_E_FAIL; }

// ---- the service's table ----------------------------------------------------------------

int32_t himetric(VOLESERVICE *, int32_t length, int32_t perInch) {
  if (perInch <= 0) return 0;
  int64_t v = int64_t(length) * VOLE_HIMETRIC_PER_INCH;
  // Rounds to the nearest unit, halves away from zero: a v of 7 over 2 gives 8 / 2 = 4, and -7
  // gives -8 / 2 = -4. Division alone would cut both towards zero.
  return int32_t((v >= 0 ? v + perInch / 2 : v - perInch / 2) / perInch);
}

VOLEPROC g_serviceTable[VOLESVC_HIMETRIC] = {};

// ---- the factory ------------------------------------------------------------------------

struct Factory {
  Iface iface;
  VOLESERVICE *service;
};

// The result is nulled before the checks that may fail, so a caller never sees an old pointer. An
// outer object is required, because the inner objects pass their interface calls to it without
// testing for null.
uint32_t factoryCreate(void *self, void **inner, void *outer, uint16_t kind, uint16_t) {
  if (!inner) return VOLE_E_FAIL;
  *inner = nullptr;
  auto *f = ownerOf<Factory>(self);
  if (!f || !outer) return VOLE_E_FAIL;
  if (kind == VOLEKIND_CONTAINER) return newInnerContainer(f->service, outer, inner);
  if (kind == VOLEKIND_PART) return newPart(f->service, outer, inner);
  return VOLE_E_FAIL;
}

// Serves the service, its factory and its dialogs, which answer any id with themselves. They live
// as long as the service, so their reference count is a constant 1 and a release frees nothing.
uint32_t staticQI(void *self, const VOLEGUID *, void **out) {
  if (out) *out = self;
  return VOLE_OK;
}
uint32_t staticRef(void *) { return 1; }

const VOLEPROC g_factoryTable[VOLEFACTORY_CREATE] = {P(staticQI), P(staticRef), P(staticRef),
                                                     P(factoryCreate)};

// ---- the dialog interface ---------------------------------------------------------------

struct Dialogs {
  Iface iface;
  VOLESERVICE *service;
};

// Null for a null pointer or a record without our magic; the dialog methods turn that into a
// failure or, for the flags, into 0.
VOLESERVICE *serviceOf(void *dialogs) {
  auto *d = ownerOf<Dialogs>(dialogs);
  return d ? d->service : nullptr;
}

// Tests that the path names an existing regular file; a directory or an empty path fails. Whether
// it can be opened shows later, when the part reads it.
bool readable(const std::string &path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Opens no window but answers with the choice left by VoleSetInsertChoice. The choice is
// journalled before it is tested, so a cancelled or missing file leaves a line as well.
uint32_t insertDialog(void *dialogs, VOLEINITINFO *info) {
  VOLESERVICE *s = serviceOf(dialogs);
  if (!s || !info) return VOLE_E_FAIL;
  ServiceState &st = state(s);
  note(s, "dialog insert object: " + (st.insertPath.empty() ? std::string("cancelled") : st.insertPath));
  if (!readable(st.insertPath)) return VOLE_E_FAIL;
  *info = VOLEINITINFO{};
  info->how = VOLEINIT_NEW;
  info->where = VOLEWHERE_IFACE;
  info->link = uint16_t(st.insertLink ? 1 : 0);
  // The new data starts with one reference, which passes to the caller with the info.
  info->data.iface = newClipData(0, st.insertPath);
  // A choice serves for one insertion; the next call counts as cancelled unless the host sets
  // another.
  st.insertPath.clear();
  return info->data.iface ? uint32_t{VOLE_OK} : uint32_t{VOLE_E_NOMEMORY};
}

uint32_t pasteFromClipboard(void *dialogs, VOLEINITINFO *info) {
  VOLESERVICE *s = serviceOf(dialogs);
  if (!s || !info) return VOLE_E_FAIL;
  ServiceState &st = state(s);
  if (!st.clipStorage && st.clipPath.empty()) return VOLE_E_FAIL;
  // The wish to link comes in through the same struct that is reset below, so it must be read
  // first.
  uint16_t link = info->link;
  // A copied object's storage cannot be linked; a file can.
  if (link && st.clipPath.empty()) return VOLE_E_FAIL;
  *info = VOLEINITINFO{};
  info->how = VOLEINIT_NEW;
  info->where = VOLEWHERE_IFACE;
  info->link = link;
  // The data gets its own copy of the storage, since it frees it with its last reference. The
  // clipboard keeps the original, and the same object can be pasted again.
  info->data.iface = newClipData(st.clipStorage ? VoleStorageCopy(st.clipStorage) : 0, st.clipPath);
  return info->data.iface ? uint32_t{VOLE_OK} : uint32_t{VOLE_E_NOMEMORY};
}

void clearClipboard(ServiceState &st) {
  if (st.clipStorage) VoleStorageFree(st.clipStorage);
  // The handle is zeroed so that the next clearing does not free it twice.
  st.clipStorage = 0;
  st.clipPath.clear();
}

// Copying a null part empties the clipboard. The linked flag just chooses the journal's wording;
// whether the copy is a link follows from the part's own state.
uint32_t copyToClipboard(void *dialogs, void *part, uint16_t linked, uint16_t, uint16_t) {
  VOLESERVICE *s = serviceOf(dialogs);
  if (!s) return VOLE_E_FAIL;
  ServiceState &st = state(s);
  if (!part) return clearClipboard(st), uint32_t{VOLE_OK};
  // The snapshot is taken before the old content is dropped, so a copy that fails leaves the
  // clipboard as it was. The state then owns the new storage.
  uint32_t snap = partSnapshot(part);
  if (!snap) return VOLE_E_FAIL;
  clearClipboard(st);
  st.clipStorage = snap;
  note(s, linked ? "clipboard: linked object" : "clipboard: object");
  return VOLE_OK;
}

// The count covers the whole service, so the flag appears as soon as any of its parts is linked,
// whichever window holds it.
uint32_t linkFlags(void *dialogs, uint16_t, void *) {
  VOLESERVICE *s = serviceOf(dialogs);
  return s && state(s).linkedParts > 0 ? uint32_t{VOLELINKS_HOLDSLINKS} : 0u;
}

VOLEPROC g_dialogTable[VOLEDLG_LINKFLAGS] = {};

const VOLEPROC *dialogTable() {
  // Filled on first use, with slot 0 as the mark. The filler must come before the real methods,
  // which overwrite it.
  if (!g_dialogTable[0]) {
    for (auto &m : g_dialogTable) m = P(notImplemented);
    g_dialogTable[0] = P(staticQI);
    g_dialogTable[1] = g_dialogTable[2] = P(staticRef);
    g_dialogTable[VOLEDLG_INSERT - 1] = P(insertDialog);
    g_dialogTable[VOLEDLG_PASTE - 1] = P(pasteFromClipboard);
    g_dialogTable[VOLEDLG_COPY - 1] = P(copyToClipboard);
    g_dialogTable[VOLEDLG_LINKFLAGS - 1] = P(linkFlags);
  }
  return g_dialogTable;
}

// ---- the inner container object ---------------------------------------------------------

struct InnerContainer {
  Iface own, ctn;
  long refs;
  void *outer;
  void *container;
  VOLESERVICE *service;
};

uint32_t icOwnQI(void *self, const VOLEGUID *iid, void **out) {
  auto *c = ownerOf<InnerContainer>(self);
  *out = nullptr;
  // The inner's own IUnknown counts here; the container interface below takes its reference on the
  // outer object.
  if (VoleSameIid(*iid, VoleIid(VOLEIID_UNKNOWN))) return ++c->refs, *out = &c->own, uint32_t{VOLE_OK};
  if (!VoleSameIid(*iid, VoleIid(VOLEIID_INNERCTN))) return VOLE_E_NOINTERFACE;
  *out = &c->ctn;
  VoleAddRef(c->outer);
  return VOLE_OK;
}
uint32_t icOwnAddRef(void *self) { return uint32_t(++ownerOf<InnerContainer>(self)->refs); }
uint32_t icOwnRelease(void *self) {
  auto *c = ownerOf<InnerContainer>(self);
  long n = --c->refs;
  if (n == 0) {
    // The live count goes down before the object does, because the service pointer is read from
    // it.
    --state(c->service).live;
    delete c;
  }
  return uint32_t(n);
}
// Forwarded to the outer object, so a query through ctn gives the same answers as one to the
// outer.
uint32_t icQI(void *self, const VOLEGUID *iid, void **out) {
  auto *c = ownerOf<InnerContainer>(self);
  return VoleMethod<VOLE_QUERYINTERFACE>(c->outer, 1)(c->outer, iid, out);
}
uint32_t icAddRef(void *self) { return VoleAddRef(ownerOf<InnerContainer>(self)->outer); }
uint32_t icRelease(void *self) { return VoleRelease(ownerOf<InnerContainer>(self)->outer); }
uint32_t icInit(void *self, void *container) {
  ownerOf<InnerContainer>(self)->container = container;
  return VOLE_OK;
}
uint32_t icPlain(void *) { return VOLE_OK; }
// Separate from icPlain because the slot's caller passes an argument, and the function's type has
// to match the call.
uint32_t icFlag(void *, uint16_t) { return VOLE_OK; }
uint32_t icFocus(void *self, uint16_t) {
  note(ownerOf<InnerContainer>(self)->service, "focus to the in-place object");
  return VOLE_OK;
}
uint32_t icLinks(void *self) {
  note(ownerOf<InnerContainer>(self)->service, "dialog links");
  return VOLE_OK;
}

const VOLEPROC g_icOwnTable[3] = {P(icOwnQI), P(icOwnAddRef), P(icOwnRelease)};
// The position in this list is the slot number less one, so the entries must keep their order.
const VOLEPROC g_icTable[VOLECTN_LINKS] = {P(icQI),   P(icAddRef), P(icRelease), P(icInit),  P(icPlain),
                                           P(icFlag), P(icPlain),  P(icFocus),   P(icPlain), P(icLinks)};

// ---- the library's clipboard data ----------------------------------------------------------

uint32_t clipQI(void *self, const VOLEGUID *iid, void **out) {
  *out = nullptr;
  if (!VoleSameIid(*iid, VoleIid(VOLEIID_CLIPDATA)) && !VoleSameIid(*iid, VoleIid(VOLEIID_UNKNOWN)))
    return VOLE_E_NOINTERFACE;
  *out = self;
  // Clipboard data is not aggregated: it has no outer object and counts its references itself.
  ++ownerOf<ClipData>(self)->refs;
  return VOLE_OK;
}
uint32_t clipAddRef(void *self) { return uint32_t(++ownerOf<ClipData>(self)->refs); }
uint32_t clipRelease(void *self) {
  auto *c = ownerOf<ClipData>(self);
  long n = --c->refs;
  if (n == 0) {
    // The storage came in through newClipData and belongs to this object; 0 means that it holds a
    // path instead.
    if (c->storage) VoleStorageFree(c->storage);
    delete c;
  }
  return uint32_t(n);
}
const VOLEPROC g_clipTable[3] = {P(clipQI), P(clipAddRef), P(clipRelease)};

} // namespace

void note(VOLESERVICE *service, const std::string &line) {
  if (service) state(service).journal.push_back(line);
}

// Takes over the storage handle, so the caller must not free it, and copies the path. The caller
// gets the first reference.
ClipData *newClipData(uint32_t storage, const std::string &path) {
  auto *c = new ClipData{};
  c->iface = Iface{{g_clipTable}, c, kIfaceMagic};
  c->refs = 1;
  c->storage = storage;
  c->path = path;
  return c;
}

uint32_t newInnerContainer(VOLESERVICE *service, void *outer, void **inner) {
  auto *c = new InnerContainer{};
  c->own = Iface{{g_icOwnTable}, c, kIfaceMagic};
  c->ctn = Iface{{g_icTable}, c, kIfaceMagic};
  c->refs = 1;
  // Kept without a reference, so that outer and inner do not hold each other alive.
  c->outer = outer;
  c->service = service;
  ++state(service).live;
  *inner = &c->own;
  return VOLE_OK;
}

} // namespace vole

using namespace vole;

// Factory and dialogs sit inside the state, so they need no freeing of their own and share the
// service's lifetime.
struct VOLESERVICESTATE {
  ServiceState state;
  Factory factory;
  Dialogs dialogs;
};

ServiceState &vole::state(VOLESERVICE *service) { return service->state->state; }

VOLESERVICE *VoleServiceNew(void) {
  if (!g_serviceTable[0]) {
    for (auto &m : g_serviceTable) m = P(notImplemented);
    g_serviceTable[0] = P(staticQI);
    g_serviceTable[1] = g_serviceTable[2] = P(staticRef);
    g_serviceTable[VOLESVC_HIMETRIC - 1] = P(himetric);
  }
  auto *s = new VOLESERVICE{};
  s->own.methods = g_serviceTable;
  s->state = new VOLESERVICESTATE{};
  // The record stores its own address as owner. The state is therefore on the heap and must not be
  // copied or moved once this is set.
  s->state->factory = Factory{Iface{{g_factoryTable}, &s->state->factory, kIfaceMagic}, s};
  s->state->dialogs = Dialogs{Iface{{dialogTable()}, &s->state->dialogs, kIfaceMagic}, s};
  s->factory = &s->state->factory.iface.head;
  s->dialogs = &s->state->dialogs.iface.head;
  HDC screen = GetDC(nullptr);
  int px = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0,
      py = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
  if (screen) ReleaseDC(nullptr, screen);
  // 96 stands in when there is no screen DC or it reports no resolution, so conversions never
  // divide by zero.
  s->pixelsX = uint16_t(px > 0 ? px : 96);
  s->pixelsY = uint16_t(py > 0 ? py : 96);
  return s;
}

void VoleServiceFree(VOLESERVICE *service) {
  if (!service) return;
  // Runs while the state still exists and frees a storage held there. Inner objects must be gone
  // by now, as their last release writes to the state.
  clearClipboard(state(service));
  delete service->state;
  delete service;
}

// Sets the answer for the next insertDialog. A null or empty path stands for a cancelled dialog.
void VoleSetInsertChoice(VOLESERVICE *service, const char *path, int link) {
  ServiceState &st = state(service);
  st.insertPath = path ? path : "";
  st.insertLink = link;
}

void VoleClipboardSetFile(VOLESERVICE *service, const char *path) {
  ServiceState &st = state(service);
  // Drops a copied object, so that the clipboard holds either a storage or a path but not both.
  clearClipboard(st);
  st.clipPath = path ? path : "";
}

int VoleClipboardHasData(VOLESERVICE *service) {
  ServiceState &st = state(service);
  return st.clipStorage || !st.clipPath.empty();
}

size_t VoleJournalCount(VOLESERVICE *service) { return state(service).journal.size(); }

// The pointer belongs to the journal: copy the line before another is noted or the journal is
// cleared. An index past the end gives null.
const char *VoleJournalLine(VOLESERVICE *service, size_t n) {
  auto &j = state(service).journal;
  return n < j.size() ? j[n].c_str() : nullptr;
}

void VoleJournalClear(VOLESERVICE *service) { state(service).journal.clear(); }

// Counts parts and inner containers. Clipboard data is not included.
long VoleLiveObjects(VOLESERVICE *service) { return state(service).live; }

uint32_t VoleStorageFromFile(VOLESERVICE *service, const char *path, int link, std::vector<uint8_t> &bytes) {
  return service ? storageFromFile(service, path, link, bytes) : uint32_t{VOLE_E_FAIL};
}

// Judges by up to 512 bytes from the start and not by the file's extension. VOLECLASS_NONE means
// the file could not be opened; an empty file is a package.
uint16_t VoleClassOfFile(const char *path) {
  std::ifstream in(path ? path : "", std::ios::binary);
  if (!in) return VOLECLASS_NONE;
  char head[512];
  in.read(head, sizeof head);
  size_t n = size_t(in.gcount());
  // Goes through uint8_t because char may be signed, and a byte such as 0x89 would then compare as
  // negative.
  auto u = [&](size_t i) { return uint8_t(head[i]); };
  if (n >= 8 && u(0) == 0x89 && head[1] == 'P' && head[2] == 'N' && head[3] == 'G') return VOLECLASS_PICTURE;
  if (n >= 2 && head[0] == 'B' && head[1] == 'M') return VOLECLASS_PICTURE;
  size_t printable = 0;
  for (size_t i = 0; i < n; ++i) {
    // One zero byte settles it, however printable the rest is.
    if (u(i) == 0) return VOLECLASS_PACKAGE;
    if (u(i) >= 0x20 || u(i) == '\n' || u(i) == '\r' || u(i) == '\t') ++printable;
  }
  // Text needs nine tenths printable: of 100 bytes, 90 give 900 >= 900 and pass, 89 give 890 and
  // make a package. Bytes from 0x80 up count as printable, so umlauts do no harm.
  return n > 0 && printable * 10 >= n * 9 ? VOLECLASS_TEXT : VOLECLASS_PACKAGE;
}
