// The inner part object of cvole (vole.h): one embedded or linked object
// of a site, of the kinds picture, text document and package.
//
// A part is made by the factory for its site (the outer object); its own
// IUnknown counts its own references, the part and link interfaces count
// on the site. Initialising it reads the object from a storage (a stored
// object), from the library's clipboard data (paste, insert: a file or a
// copied object's storage) or from a dropped file path; it then tells the
// site its natural size in screen pixels (SETSITEEXTENT). Saving writes
// its streams into the storage it is given (olestorage.h tags).
//
// Drawing takes the position rectangle in the DC's logical units (the
// site maps HIMETRIC onto the device), turns it into device pixels and
// draws there: a picture scaled to the rectangle, a text's first lines, a
// package's icon with the file's name under it.
//
// Verbs: 0 "&Anzeigen" (show) and 1 "&Bearbeiten" (edit, changes the
// object); both only write a line into the service's journal, since the
// library opens no window of its own. A linked part answers the link
// interface; its update reads the file again and keeps the last copy when
// the file cannot be read (the update then fails).
#include "internal.h"
#include "olestorage.h"

#include <srvbitmap.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace vole {
namespace {

// Erases a method's signature so that it fits a table slot. The caller has to cast it back to the
// exact type before the call, as VoleMethod<...> does with its template argument.
template <class F> VOLEPROC P(F f) { return reinterpret_cast<VOLEPROC>(f); }

// One row of the verb list. partVerb copies the rows out in table order, so the order here is the
// order in which a site sees them.
struct Verb {
  const char *text;
  int16_t id;
  uint16_t dirty;
};
const Verb kVerbs[] = {{"&Anzeigen", VOLEVERB_SHOW, 0}, {"&Bearbeiten", VOLEVERB_EDIT, 1}};
constexpr int kTextLines = 6;
constexpr SIZE kTextExtent{320, 120};
constexpr SIZE kPackageExtent{140, 90};

// One object answers through three records, and each record's owner points back here, so of()
// finds the part from any of them. The count in refs belongs to own alone; part and link pass
// theirs to outer. Neither outer nor site is referenced, so both must outlive their use here.
struct Part {
  Iface own, part, link;
  long refs = 1;
  void *outer = nullptr;
  VOLESERVICE *service = nullptr;
  void *site = nullptr;
  uint16_t cls = VOLECLASS_NONE;
  bool linked = false;
  bool closed = false;
  std::string path, name;
  std::vector<uint8_t> contents;
  SRVBITMAP picture{};
  // Position of the enumeration in partVerb. It belongs to the part and not to a caller, so a pass
  // that is broken off goes on from there next time.
  size_t verbCursor = 0;
  SIZE extent{0, 0};
};

Part *of(void *iface) { return ownerOf<Part>(iface); }

// Replaces out with the file's bytes. A file that cannot be opened leaves out untouched; an empty
// file is a success with no bytes.
bool readFile(const std::string &path, std::vector<uint8_t> &out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Cuts after the last slash of either kind, so "C:\docs/a.txt" gives "a.txt". A path without one
// is returned whole, and one that ends in a slash gives an empty name.
std::string baseName(const std::string &path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Makes the part's shown form from its class and contents; false when the
// contents are not of the class (a picture that cannot be decoded).
bool realise(Part *p) {
  // The former picture goes first, since a part can be read again with another class and would
  // otherwise carry the old bitmap along.
  SrvBitmapClear(&p->picture);
  switch (p->cls) {
  case VOLECLASS_PICTURE:
    // A result other than 0 means the bytes could not be decoded. The extent is then left as it
    // was, which is why callers must heed the return value.
    if (SrvBitmapLoadMemory(&p->picture, p->contents.data(), p->contents.size())) return false;
    p->extent = SIZE{p->picture.width, p->picture.height};
    return true;
  case VOLECLASS_TEXT: p->extent = kTextExtent; return true;
  case VOLECLASS_PACKAGE: p->extent = kPackageExtent; return true;
  default: return false;
  }
}

// An unreadable file returns before the part is touched. Once the bytes are in, class, contents
// and name are replaced even if realise then fails, so a caller that needs the old state must read
// into another Part, as linkUpdate does.
bool fromFile(Part *p, const std::string &path, bool link) {
  std::vector<uint8_t> bytes;
  if (!readFile(path, bytes)) return false;
  p->cls = VoleClassOfFile(path.c_str());
  p->contents = std::move(bytes);
  p->name = baseName(path);
  // The path is kept for links alone; an embedded part holds its own copy of the bytes and has no
  // further use for the file.
  p->path = link ? path : std::string();
  p->linked = link;
  return realise(p);
}

bool fromStorage(Part *p, uint32_t storage) {
  const auto *cls = VoleStorageGet(storage, VOLETAG_CLASS);
  const auto *contents = VoleStorageGet(storage, VOLETAG_CONTENTS);
  // Class and contents are required, name and link may be absent. The check comes before the first
  // assignment, so an incomplete storage changes nothing.
  if (!cls || cls->size() != 2 || !contents) return false;
  // The class is stored low byte first, as save writes it: the bytes 02 01 are read as 0x0102.
  p->cls = uint16_t((*cls)[0] | ((*cls)[1] << 8));
  p->contents = *contents;
  const auto *name = VoleStorageGet(storage, VOLETAG_NAME);
  const auto *link = VoleStorageGet(storage, VOLETAG_LINK);
  p->name = name ? std::string(name->begin(), name->end()) : std::string();
  p->path = link ? std::string(link->begin(), link->end()) : std::string();
  // The mere presence of the link stream makes the part a linked one. The stored extent is not
  // read back, because realise works it out from the contents.
  p->linked = link != nullptr;
  return realise(p);
}

// Writes the streams one after another and stops at the first error, which it returns; streams
// written up to then stay in the storage. A part without a class has nothing to save and is
// refused.
uint32_t save(Part *p, uint32_t storage) {
  if (!VoleStorageValid(storage) || p->cls == VOLECLASS_NONE) return VOLE_E_FAIL;
  uint8_t cls[2] = {uint8_t(p->cls), uint8_t(p->cls >> 8)};
  // Width and height take two bytes each, low byte first: a width of 320 is 0x0140 and is written
  // as 40 01.
  uint8_t ext[4] = {uint8_t(p->extent.cx), uint8_t(p->extent.cx >> 8), uint8_t(p->extent.cy),
                    uint8_t(p->extent.cy >> 8)};
  uint32_t e = VoleStoragePut(storage, VOLETAG_CLASS, cls, 2);
  if (!e) e = VoleStoragePut(storage, VOLETAG_CONTENTS, p->contents.data(), p->contents.size());
  if (!e) e = VoleStoragePut(storage, VOLETAG_NAME, p->name.data(), p->name.size());
  if (!e) e = VoleStoragePut(storage, VOLETAG_EXTENT, ext, 4);
  if (!e && p->linked) e = VoleStoragePut(storage, VOLETAG_LINK, p->path.data(), p->path.size());
  // The storage may still hold a link stream from an earlier save. Left there, it would make
  // fromStorage take this embedded part for a linked one.
  if (!e && !p->linked) VoleStorageDrop(storage, VOLETAG_LINK);
  return e;
}

// Passes the extent in pixels. Before partInit has set a site there is nobody to tell, and the
// call does nothing.
void tellExtent(Part *p) {
  if (p->site) VoleMethod<VOLE_SITEEXTENT>(p->site, VOLESITE_SETEXTENT)(p->site, &p->extent);
}

// Adjusts the service's count of linked parts by comparing the wanted state with the part's flag.
// The flag itself is not written, so this suits a part that is about to go, as in ownRelease.
void setLinked(Part *p, bool linked) {
  if (p->linked == linked) return;
  state(p->service).linkedParts += linked ? 1 : -1;
}

// ---- drawing ------------------------------------------------------------------------------

void drawText(Part *p, HDC dc, RECT r) {
  std::string text(p->contents.begin(), p->contents.end());
  std::string shown;
  int lines = 0;
  // Takes the contents apart line by line until the text or the line limit is reached. For
  // "a\r\nb" the first turn finds the newline at 2, drops the '\r' and goes on at 3; the second
  // finds none, takes "b" and sets at to the end. Empty lines count too.
  for (size_t at = 0; at < text.size() && lines < kTextLines; ++lines) {
    size_t end = text.find('\n', at);
    std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    shown += line + "\n";
    at = end == std::string::npos ? text.size() : end + 1;
  }
  HGDIOBJ old = SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  InflateRect(&r, -4, -2);
  // DT_NOPREFIX keeps an ampersand in the text as it is; without it DrawText would swallow it and
  // underline the next letter.
  DrawText(dc, shown.c_str(), int(shown.size()), &r, DT_LEFT | DT_TOP | DT_NOPREFIX);
  SelectObject(dc, old);
}

void drawPackage(Part *p, HDC dc, RECT r) {
  // The icon is 32 by 40 pixels, centred and 8 below the top edge. In a rectangle of 140 by 90 at
  // the origin cx is 70, the icon spans 54 to 86 and 8 to 48, and the label starts at 52.
  int cx = (r.left + r.right) / 2, top = r.top + 8;
  RECT icon{cx - 16, top, cx + 16, top + 40};
  HBRUSH face = CreateSolidBrush(RGB(255, 255, 224));
  FillRect(dc, &icon, face);
  // The brush was created here and must be deleted here. The black brush below is a stock object
  // and needs no deletion.
  DeleteObject(face);
  FrameRect(dc, &icon, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  MoveToEx(dc, icon.left + 6, icon.top + 12, nullptr);
  LineTo(dc, icon.right - 6, icon.top + 12);
  MoveToEx(dc, icon.left + 6, icon.top + 20, nullptr);
  LineTo(dc, icon.right - 6, icon.top + 20);
  RECT label{r.left, icon.bottom + 4, r.right, r.bottom};
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  HGDIOBJ old = SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
  DrawText(dc, p->name.c_str(), int(p->name.size()), &label, DT_CENTER | DT_TOP | DT_NOPREFIX);
  SelectObject(dc, old);
}

uint32_t partDraw(void *self, HDC dc, const RECT *position, const RECT *, uint32_t, uint32_t) {
  Part *p = of(self);
  if (!p || !dc || !position || p->closed) return VOLE_E_FAIL;
  POINT corners[2] = {{position->left, position->top}, {position->right, position->bottom}};
  // This has to happen while the site's mapping is still set in the DC; after the switch to
  // MM_TEXT below the logical corners could no longer be converted.
  LPtoDP(dc, corners, 2);
  // The corners are sorted because a mapping whose y axis points up turns top and bottom round,
  // and the drawing code counts on left <= right and top <= bottom.
  RECT r{std::min(corners[0].x, corners[1].x), std::min(corners[0].y, corners[1].y),
         std::max(corners[0].x, corners[1].x), std::max(corners[0].y, corners[1].y)};
  // The mapping is the site's, so it is saved here and put back after drawing, also when the
  // picture fails. In between, one logical unit is one device pixel with the origin at 0,0, to
  // match r.
  int saved = SaveDC(dc);
  SetMapMode(dc, MM_TEXT);
  SetViewportOrgEx(dc, 0, 0, nullptr);
  SetWindowOrgEx(dc, 0, 0, nullptr);
  uint32_t e = VOLE_OK;
  if (p->cls == VOLECLASS_PICTURE) {
    // Scale in percent, rounded down: a picture 200 wide in a rectangle 300 wide gives 150. The
    // product is formed in 64 bits so that it cannot overflow, and the divisor is at least 1. The
    // draw call below likewise gets at least 1 percent.
    int zx = int(int64_t(r.right - r.left) * 100 / std::max<int32_t>(1, p->picture.width));
    int zy = int(int64_t(r.bottom - r.top) * 100 / std::max<int32_t>(1, p->picture.height));
    if (SrvBitmapDraw(&p->picture, dc, &r, POINT{0, 0}, std::max(1, zx), std::max(1, zy), SRCCOPY))
      e = VOLE_E_FAIL;
  } else if (p->cls == VOLECLASS_TEXT) {
    drawText(p, dc, r);
  } else {
    drawPackage(p, dc, r);
  }
  RestoreDC(dc, saved);
  return e;
}

// ---- the part interface -------------------------------------------------------------------

uint32_t partSave(void *self, uint32_t storage, uint16_t, uint16_t) {
  Part *p = of(self);
  return p ? save(p, storage) : uint32_t{VOLE_E_FAIL};
}

// Reads the clipboard data of an init info: a copied object or a file.
bool fromClipData(Part *p, void *iface, bool link) {
  void *data = nullptr;
  // The query takes a reference of its own, which is given back below. The one held in the init
  // info stays with the caller.
  if (!iface || VoleQueryInterface(iface, VOLEIID_CLIPDATA, &data) || !data) return false;
  auto *c = ownerOf<ClipData>(data);
  // A storage goes before a path. It cannot be linked, since there is no file to read again, so a
  // wish to link it fails. The result is settled before the release, which may delete c.
  bool ok = c && (c->storage ? !link && fromStorage(p, c->storage) : fromFile(p, c->path, link));
  VoleRelease(data);
  return ok;
}

bool fromDrop(Part *p, uintptr_t handle) {
  auto h = reinterpret_cast<HGLOBAL>(handle);
  const char *text = h ? static_cast<const char *>(GlobalLock(h)) : nullptr;
  if (!text) return false;
  // The length is bounded by the block's size, so text without a closing zero is not read past its
  // end. The path is copied before the block is unlocked; the block itself is not freed here.
  std::string path(text, strnlen(text, GlobalSize(h)));
  GlobalUnlock(h);
  return fromFile(p, path, false);
}

uint32_t partInit(void *self, void *site, VOLEINITINFO *info) {
  Part *p = of(self);
  if (!p || !info) return VOLE_E_FAIL;
  // Remembered before the reading functions overwrite the flag, since the service's count needs
  // the difference between old and new.
  bool wasLinked = p->linked;
  bool ok = false;
  if (info->how == VOLEINIT_LOAD)
    ok = fromStorage(p, info->storage);
  else if (info->where == VOLEWHERE_IFACE)
    ok = fromClipData(p, info->data.iface, info->link != 0);
  else if (info->where == VOLEWHERE_DROP)
    ok = fromDrop(p, info->data.drop.handle);
  // A failed read may have left a new class or flag behind. Clearing both makes later saves and
  // verbs fail instead of working on half an object.
  if (!ok) {
    p->cls = VOLECLASS_NONE;
    p->linked = false;
  }
  // Comes before the return on failure, so a linked part that fails to read again is taken out of
  // the count. From linked to embedded or failed is -1, from embedded to linked +1.
  if (wasLinked != p->linked) state(p->service).linkedParts += p->linked ? 1 : -1;
  if (!ok) return VOLE_E_FAIL;
  p->site = site;
  p->closed = false;
  // A new object is written to its storage at once; a loaded one came from there already.
  if (info->how != VOLEINIT_LOAD && info->storage) save(p, info->storage);
  tellExtent(p);
  return VOLE_OK;
}

// Sets a mark and keeps the data: drawing and verbs are then refused, while saving still works. A
// later successful partInit lifts the mark.
uint32_t partClose(void *self) {
  if (Part *p = of(self)) p->closed = true;
  return VOLE_OK;
}

uint32_t partEndInPlace(void *, uint16_t) { return VOLE_OK; }

// Hands out one verb per call. With the two verbs of the table, the third call returns VOLE_FALSE
// and rewinds, so the fourth starts again at the first. The text points at a constant string that
// the caller must not free.
uint32_t partVerb(void *self, VOLEVERB *verb) {
  Part *p = of(self);
  if (!p || !verb || p->cls == VOLECLASS_NONE) return VOLE_E_FAIL;
  if (p->verbCursor >= std::size(kVerbs)) {
    p->verbCursor = 0;
    return VOLE_FALSE;
  }
  const Verb &v = kVerbs[p->verbCursor++];
  verb->text = v.text;
  verb->id = v.id;
  verb->dirty = v.dirty;
  return VOLE_OK;
}

const char *kindName(uint16_t cls) {
  switch (cls) {
  case VOLECLASS_PICTURE: return "Bild";
  case VOLECLASS_TEXT: return "Text";
  case VOLECLASS_PACKAGE: return "Paket";
  default: return "";
  }
}

// Journals a line such as "verb show: Bild a.png". Other ids fail without a line, and so does a
// part that is closed or has no class.
uint32_t partDoVerb(void *self, int16_t id) {
  Part *p = of(self);
  if (!p || p->cls == VOLECLASS_NONE || p->closed) return VOLE_E_FAIL;
  const char *what = id == VOLEVERB_SHOW ? "show" : id == VOLEVERB_EDIT ? "edit" : nullptr;
  if (!what) return VOLE_E_FAIL;
  note(p->service, std::string("verb ") + what + ": " + kindName(p->cls) + " " + p->name);
  return VOLE_OK;
}

uint32_t partPalette(void *, void **palette) {
  if (palette) *palette = nullptr;
  return VOLE_E_FAIL;
}

// Returns the name of the kind, not the file's name. The string is a constant and outlives the
// part.
const char *partName(void *self, uint16_t) {
  Part *p = of(self);
  return p ? kindName(p->cls) : "";
}

uint32_t notImplemented(void *) { return VOLE_E_FAIL; }

// ---- IUnknown of the part and its delegating interfaces ----------------------------------

uint32_t ownQI(void *self, const VOLEGUID *iid, void **out) {
  Part *p = of(self);
  *out = nullptr;
  // The part's own IUnknown is the one answer that counts on the part. The interfaces below take a
  // reference on the outer object instead, to be paired with a release through delegRelease.
  if (VoleSameIid(*iid, VoleIid(VOLEIID_UNKNOWN))) return ++p->refs, *out = &p->own, uint32_t{VOLE_OK};
  if (VoleSameIid(*iid, VoleIid(VOLEIID_PART))) *out = &p->part;
  // The link interface is answered just while the part is linked; its absence tells an asker that
  // the object is embedded.
  if (VoleSameIid(*iid, VoleIid(VOLEIID_LINK)) && p->linked) *out = &p->link;
  if (!*out) return VOLE_E_NOINTERFACE;
  VoleAddRef(p->outer);
  return VOLE_OK;
}
uint32_t ownAddRef(void *self) { return uint32_t(++of(self)->refs); }
uint32_t ownRelease(void *self) {
  Part *p = of(self);
  long n = --p->refs;
  if (n == 0) {
    // The counts are settled while p still exists. They live in the service's state, so the
    // service must outlive its parts.
    setLinked(p, false);
    --state(p->service).live;
    SrvBitmapClear(&p->picture);
    delete p;
  }
  return uint32_t(n);
}
// Queries on the part and link interfaces go to the outer object, so that site and part look like
// one object. Slot numbers start at 1, hence 1 for the query method, while table indexes start at
// 0.
uint32_t delegQI(void *self, const VOLEGUID *iid, void **out) {
  Part *p = of(self);
  return VoleMethod<VOLE_QUERYINTERFACE>(p->outer, 1)(p->outer, iid, out);
}
uint32_t delegAddRef(void *self) { return VoleAddRef(of(self)->outer); }
uint32_t delegRelease(void *self) { return VoleRelease(of(self)->outer); }

uint32_t linkUpdate(void *self) {
  Part *p = of(self);
  if (!p || !p->linked) return VOLE_E_FAIL;
  // Reads into a separate part, because fromFile overwrites its target before it knows whether the
  // picture can be decoded.
  Part fresh;
  fresh.service = p->service;
  if (!fromFile(&fresh, p->path, true)) {
    note(p->service, "update link failed: " + p->path);
    SrvBitmapClear(&fresh.picture);
    return VOLE_E_FAIL;
  }
  SrvBitmapClear(&p->picture);
  p->cls = fresh.cls;
  p->contents = std::move(fresh.contents);
  // The bitmap changes hands by plain assignment: the old one was cleared above, and fresh goes
  // out of scope without clearing its copy.
  p->picture = fresh.picture;
  p->extent = fresh.extent;
  note(p->service, "update link: " + p->path);
  // The site learns the new size before it is asked to repaint.
  tellExtent(p);
  if (p->site) VoleMethod<VOLE_SITEINVALIDATE>(p->site, VOLESITE_INVALIDATE)(p->site, 0);
  return VOLE_OK;
}

const VOLEPROC g_ownTable[3] = {P(ownQI), P(ownAddRef), P(ownRelease)};
VOLEPROC g_partTable[VOLEPART_SLOTS] = {};
VOLEPROC g_linkTable[VOLELINK_UPDATE] = {};

void fillTables() {
  // Slot 0 doubles as the mark that the tables are filled. The filler goes in first so that no
  // slot stays null, then the real methods overwrite their own slots.
  if (g_partTable[0]) return;
  for (auto &m : g_partTable) m = P(notImplemented);
  for (auto &m : g_linkTable) m = P(notImplemented);
  g_partTable[0] = g_linkTable[0] = P(delegQI);
  g_partTable[1] = g_linkTable[1] = P(delegAddRef);
  g_partTable[2] = g_linkTable[2] = P(delegRelease);
  g_partTable[VOLEPART_DRAW - 1] = P(partDraw);
  g_partTable[VOLEPART_SAVE - 1] = P(partSave);
  g_partTable[VOLEPART_INIT - 1] = P(partInit);
  g_partTable[VOLEPART_CLOSE - 1] = P(partClose);
  g_partTable[VOLEPART_ENDINPLACE - 1] = P(partEndInPlace);
  g_partTable[VOLEPART_VERB - 1] = P(partVerb);
  g_partTable[VOLEPART_DOVERB - 1] = P(partDoVerb);
  g_partTable[VOLEPART_PALETTE - 1] = P(partPalette);
  g_partTable[VOLEPART_NAME - 1] = P(partName);
  g_linkTable[VOLELINK_UPDATE - 1] = P(linkUpdate);
}

} // namespace

uint32_t newPart(VOLESERVICE *service, void *outer, void **inner) {
  fillTables();
  auto *p = new Part;
  p->own = Iface{{g_ownTable}, p, kIfaceMagic};
  p->part = Iface{{g_partTable}, p, kIfaceMagic};
  p->link = Iface{{g_linkTable}, p, kIfaceMagic};
  // Stored without a reference: the outer object holds the inner one, and a count in both
  // directions would keep the pair alive for ever. The part's first reference goes to the caller
  // through inner.
  p->outer = outer;
  p->service = service;
  SrvBitmapInit(&p->picture);
  ++state(service).live;
  *inner = &p->own;
  return VOLE_OK;
}

uint32_t storageFromFile(VOLESERVICE *service, const char *path, int link, std::vector<uint8_t> &bytes) {
  // A temporary part without interface records, never counted as live. Its picture is needed just
  // for the extent and is cleared as soon as the file has been read.
  Part p;
  p.service = service;
  SrvBitmapInit(&p.picture);
  bool ok = path && fromFile(&p, path, link != 0);
  SrvBitmapClear(&p.picture);
  if (!ok) return VOLE_E_FAIL;
  uint32_t s = VoleStorageNew();
  uint32_t e = s ? save(&p, s) : uint32_t{VOLE_E_NOMEMORY};
  if (!e) {
    VoleStorageSetKind(s, link ? VOLESTG_LINKED : VOLESTG_EMBEDDED);
    // Pixels become HIMETRIC by the screen's resolution: 96 pixels at 96 per inch are one inch,
    // thus VOLE_HIMETRIC_PER_INCH. The height is stored negative, as y runs upwards in that
    // mapping.
    int32_t w = int32_t(int64_t(p.extent.cx) * VOLE_HIMETRIC_PER_INCH / std::max<int>(1, service->pixelsX));
    int32_t h = int32_t(int64_t(p.extent.cy) * VOLE_HIMETRIC_PER_INCH / std::max<int>(1, service->pixelsY));
    VoleStorageSetExtent(s, uint16_t(w), int16_t(-h));
    e = VoleStorageBytes(s, bytes);
  }
  if (s) VoleStorageFree(s);
  return e;
}

uint32_t partSnapshot(void *partIface) {
  Part *p = of(partIface);
  if (!p || p->cls == VOLECLASS_NONE) return 0;
  uint32_t s = VoleStorageNew();
  // A storage that could not be filled is freed, and 0 tells the caller. On success the caller
  // owns the new storage.
  if (s && save(p, s)) VoleStorageFree(s), s = 0;
  if (s) VoleStorageSetKind(s, p->linked ? VOLESTG_LINKED : VOLESTG_EMBEDDED);
  return s;
}

} // namespace vole
