// The OLE site of one OLE object (SITECRVNFORM, fmole.h): the inner part
// object it aggregates, its storage record, drawing, verbs, saving and the
// questions the OLE-support library asks through its two interface tables.
//
// Sizes: the extent is the part's natural size in screen pixels; GETSIZE
// scales it to a device and a zoom, and a zoom fitted to a frame guards an
// empty extent (100 %) so that nothing divides by zero.
//
// Saving: SAVE answers the site's storage record refreshed from the part.
// A site whose part cannot be reached or refuses to save keeps and answers
// its last storage record, so that storing the object never writes an
// empty record in place of the object.
//
// The clipboard cache: data the document puts on the clipboard is kept
// per format; when the cache cannot grow it keeps its entries and the new
// handle is freed (nothing leaks, nothing cached is lost).
#include "fmole.h"

#include "cvwform.h"
#include "fmneighbours.h"
#include "fmservices.h"

#include <olestorage.h>
#include <srv.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace {

// Stands between one OLE object and the part that supplies its content. A fresh site gets its part
// from INITPART, directly or through LOAD; after that DRAW, VERBCOMMAND and SAVE work on that
// part, while the library calls back through the two tables to ask for position, size and
// clipboard data. The extent reported by SETSITEEXTENT drives drawing, saving and the site
// rectangle. The storage record and the storage handle opened from it belong to the site. CLOSE
// cuts the link to the object, and the last RELEASE frees what remains.
template <class F> VOLEPROC P(F f) { return reinterpret_cast<VOLEPROC>(f); }

// Valid just for pointers handed out as &s->second: it subtracts that field's offset to reach the
// site.
SITECRVNFORM *fromSecond(void *self) {
  return reinterpret_cast<SITECRVNFORM *>(static_cast<char *>(self) - offsetof(SITECRVNFORM, second));
}

// Used for a slot the library may call without needing work done; unlike OLEnotImplemented it
// reports success.
uint32_t answersZero(void *) { return VOLE_OK; }
uint32_t doesNothing(void *) { return VOLE_OK; }

uint32_t s_qi(void *self, const VOLEGUID *iid, void **out) {
  return SITECRVNFORM::QUERYINTERFACE(fromSecond(self), iid, out);
}
uint32_t s_addRef(void *self) { return SITECRVNFORM::ADDREF(fromSecond(self)); }
uint32_t s_release(void *self) { return SITECRVNFORM::RELEASE(fromSecond(self)); }
uint32_t s_count(void *self) { return SITECRVNFORM::COUNTFORMATS(fromSecond(self)); }
uint32_t s_format(void *self, uint16_t n, VOLEFORMAT *f) {
  return SITECRVNFORM::GETFORMAT(fromSecond(self), n, f);
}
uint32_t s_data(void *self, VOLEFORMAT *f) { return SITECRVNFORM::GETFORMATDATA(fromSecond(self), f); }

// Called by index, so the order is fixed. Indexes 0 to 5 are served, 6 to 8 answer failure.
const VOLEPROC kSecond[SITE_SECOND_SLOTS] = {
    P(s_qi),   P(s_addRef),          P(s_release),         P(s_count),          P(s_format),
    P(s_data), P(OLEnotImplemented), P(OLEnotImplemented), P(OLEnotImplemented)};

// This order is the library's calling contract too. Indexes 4 and 12 succeed without doing
// anything, while 11 and 14 to 16 report failure.
const VOLEPROC kPrimary[SITE_PRIMARY_SLOTS] = {
    P(SITECRVNFORM::QUERYINTERFACE),
    P(SITECRVNFORM::ADDREF),
    P(SITECRVNFORM::RELEASE),
    P(SITECRVNFORM::SITESHOW),
    P(answersZero),
    P(SITECRVNFORM::GETSITERECT),
    P(SITECRVNFORM::SETSITERECT),
    P(SITECRVNFORM::SETSITEEXTENT),
    P(SITECRVNFORM::GETZOOM),
    P(SITECRVNFORM::INVALIDATE),
    P(SITECRVNFORM::ONSETFOCUS),
    P(OLEnotImplemented),
    P(doesNothing),
    P(SITECRVNFORM::GETFORMATDATA),
    P(OLEnotImplemented),
    P(OLEnotImplemented),
    P(OLEnotImplemented),
    P(SITECRVNFORM::COUNTFORMATS),
    P(SITECRVNFORM::GETFORMAT),
};

bool isOne(uint32_t iid, const VOLEGUID *g) { return VoleSameIid(*g, VoleIid(iid)); }

// The document is reached through the object, so it becomes null as soon as CLOSE has cleared the
// object. Callers have to check it.
FORMMGR *documentOf(SITECRVNFORM *s) { return s->object ? FOdocumentOf(s->object) : nullptr; }

void freeHandle(uint16_t format, uintptr_t h) {
  if (!h) return;
  // A bitmap is a GDI object and needs DeleteObject; the other formats are held as global memory.
  // The format therefore has to be the one the handle was stored under.
  if (format == CF_BITMAP)
    DeleteObject(reinterpret_cast<HGDIOBJ>(h));
  else
    GlobalFree(reinterpret_cast<HGLOBAL>(h));
}

int32_t himetric(SITECRVNFORM *s, int32_t pixels, int32_t perInch) {
  return VoleMethod<VOLE_HIMETRIC>(&s->service->own, VOLESVC_HIMETRIC)(s->service, pixels, perInch);
}

// Sets the DC to HIMETRIC logical units with the device origin at (x, y).
void mapHimetric(HDC dc, int x, int y) {
  // The mode comes first because Windows ignores the extent calls in the fixed mapping modes.
  // Afterwards 2540 units span one inch of device pixels, and y still grows downward.
  SetMapMode(dc, MM_ANISOTROPIC);
  SetViewportOrgEx(dc, x, y, nullptr);
  SetWindowOrgEx(dc, 0, 0, nullptr);
  SetViewportExtEx(dc, GetDeviceCaps(dc, LOGPIXELSX), GetDeviceCaps(dc, LOGPIXELSY), nullptr);
  SetWindowExtEx(dc, VOLE_HIMETRIC_PER_INCH, VOLE_HIMETRIC_PER_INCH, nullptr);
}

// Needs a part and a service. The pixel size is converted with the target DC's own resolution,
// which matches the mapping set by mapHimetric.
uint32_t partDraw(SITECRVNFORM *s, HDC dc, int w, int h) {
  RECT hm{0, 0, himetric(s, w, GetDeviceCaps(dc, LOGPIXELSX)), himetric(s, h, GetDeviceCaps(dc, LOGPIXELSY))};
  return VoleMethod<VOLE_PARTDRAW>(s->part, VOLEPART_DRAW)(s->part, dc, &hm, &hm, VOLEASPECT_CONTENT, 0);
}

} // namespace

const VOLEPROC *SITECRVNFORM_primaryTable() { return kPrimary; }
const VOLEPROC *SITECRVNFORM_secondTable() { return kSecond; }

// ---- construction --------------------------------------------------------------------------

SITECRVNFORM *SITECRVNFORM::construct(SITECRVNFORM *s, FORMOLE *object, VOLESERVICE *service,
                                      CTNCRVNFORM *c) {
  if (!s) s = static_cast<SITECRVNFORM *>(SrvAlloc(sizeof(SITECRVNFORM)));
  if (!s) return nullptr;
  // Zeroing gives FREEVERBS, the format cache and the storage fields their empty state. Object,
  // service and container are stored without taking a reference, so they have to outlive their use
  // here.
  std::memset(s, 0, sizeof *s);
  s->primary = kPrimary;
  s->second = kSecond;
  s->object = object;
  s->service = service;
  s->container = c;
  s->refs = 1;
  return s;
}

void SITECRVNFORM::destruct(SITECRVNFORM *s, uint16_t flags) {
  s->primary = kPrimary;
  s->second = kSecond;
  // The order matters: the inner object goes before the storage handle its part was initialised
  // with.
  FREEVERBS(s);
  if (s->inner) {
    s->part = nullptr;
    VoleRelease(s->inner);
    s->inner = nullptr;
  }
  Rs2FreeOleStorage(s->storage);
  s->storage = nullptr;
  if (s->storageHandle) VoleStorageFree(s->storageHandle);
  s->storageHandle = 0;
  // A handle already given away by GETFORMATDATA is 0 here and is skipped, so the receiver's data
  // is not freed.
  for (uint16_t i = 0; i < s->formatCount; ++i) freeHandle(s->formats[i].format, s->formats[i].handle);
  SrvFree(s->formats);
  s->formats = nullptr;
  s->formatCount = 0;
  if (flags & 1) SrvFree(s);
}

// ---- operations of the object module -------------------------------------------------------

int SITECRVNFORM::INITPART(SITECRVNFORM *s, VOLEINITINFO *info) {
  // A site takes one part in its life. If a later step fails, inner stays set until destruct, so
  // the caller has to discard the site instead of trying again.
  if (!s->service || !info || s->inner) return 0;
  auto create = VoleMethod<VOLE_CREATEINNER>(s->service->factory, VOLEFACTORY_CREATE);
  if (VoleFailed(create(s->service->factory, &s->inner, s, VOLEKIND_PART, 0))) return s->inner = nullptr, 0;
  void *part = nullptr;
  if (VoleQueryInterface(s->inner, VOLEIID_PART, &part) || !part) return 0;
  VoleRelease(part); // counts on the site
  s->part = part;
  info->container = s->container;
  // A caller that brings no storage gets the site's own, which is also the one SAVE writes to
  // later.
  if (!info->storage) info->storage = GETSTORAGE(s);
  if (VoleMethod<VOLE_PARTINIT>(part, VOLEPART_INIT)(part, s, info)) return 0;
  // Verbs are read at once, so that the verb count and dirty flags can be asked before a menu is
  // built.
  GETVERBS(s);
  return 1;
}

uint32_t SITECRVNFORM::GETSTORAGE(SITECRVNFORM *s) {
  // Opened on first need and then reused; LOAD drops it when the record changes.
  if (!s->storageHandle) s->storageHandle = Rs2NewOleStorage(s->storage);
  return s->storageHandle;
}

int SITECRVNFORM::LOAD(SITECRVNFORM *s, RS2VALUEBLOB *record) {
  // The site takes ownership of the record. Passing the record it already holds is allowed, and
  // the comparison keeps that one from being freed just before use.
  if (record != s->storage) Rs2FreeOleStorage(s->storage);
  s->storage = record;
  if (s->storageHandle) VoleStorageFree(s->storageHandle);
  // The old handle reflects the previous record; with 0 here GETSTORAGE opens a new one from the
  // new record.
  s->storageHandle = 0;
  VOLEINITINFO info{};
  info.how = VOLEINIT_LOAD;
  info.where = VOLEWHERE_STORAGE;
  info.storage = GETSTORAGE(s);
  return info.storage ? INITPART(s, &info) : 0;
}

void SITECRVNFORM::CLOSE(SITECRVNFORM *s) {
  // In-place editing ends before the part is closed, and the object is cleared last, so calls the
  // part makes meanwhile still reach it.
  CLOSEINPLACE(s);
  if (s->part) VoleMethod<VOLE_PARTPLAIN>(s->part, VOLEPART_CLOSE)(s->part);
  s->object = nullptr;
}

void SITECRVNFORM::CLOSEINPLACE(SITECRVNFORM *s) {
  if (s->part) VoleMethod<VOLE_PARTENDINPLACE>(s->part, VOLEPART_ENDINPLACE)(s->part, 0);
}

void SITECRVNFORM::CALCULATESITERECT(SITECRVNFORM *s, int16_t *rect) {
  FORMMGR *d = documentOf(s);
  if (!s->object || !d) {
    // Just the first value is written here; the other three keep what the caller put in.
    // GETSITERECT fills them from the stored rectangle beforehand.
    rect[0] = 0;
    return;
  }
  RS2RECT r;
  Rs2GetObjectFormRect(s->object, &r);
  if (auto inner = Rs2Slot<uint16_t (*)(void *, RS2RECT *)>(Rs2Head(s->object)->cls, FO_getInnerRect))
    inner(s->object, &r);
  int32_t dev[4];
  Rs2FormToDevice(d, dev, &r.left, 2);
  for (int i = 0; i < 4; ++i) rect[i] = int16_t(dev[i]);
  // The position comes from the form, the size from the part. A corner at 30,40 with an extent of
  // 200 by 100 gives 30,40,230,140. With an extent of 0 by 0 the object's own rectangle stands.
  if (s->extentW || s->extentH) {
    rect[2] = int16_t(rect[0] + s->extentW);
    rect[3] = int16_t(rect[1] + s->extentH);
  }
}

// The returned record still belongs to the site and is valid until the next SAVE or LOAD; callers
// must not free it.
RS2VALUEBLOB *SITECRVNFORM::SAVE(SITECRVNFORM *s) {
  if (!s->part || !GETSTORAGE(s)) return s->storage;
  if (VoleMethod<VOLE_PARTSAVE>(s->part, VOLEPART_SAVE)(s->part, s->storageHandle, 1, 0)) return s->storage;
  VoleStorageSetKind(s->storageHandle, ISLINKEDOBJECT(s) ? VOLESTG_LINKED : VOLESTG_EMBEDDED);
  // Pixels become HIMETRIC units: 96 pixels at 96 per inch give 2540. The max guards the division
  // against a resolution of 0.
  uint32_t w = uint32_t(s->extentW) * VOLE_HIMETRIC_PER_INCH / std::max<uint32_t>(1, s->service->pixelsX);
  uint32_t h = uint32_t(s->extentH) * VOLE_HIMETRIC_PER_INCH / std::max<uint32_t>(1, s->service->pixelsY);
  // The height is stored negative, following the HIMETRIC convention in which y grows upward.
  VoleStorageSetExtent(s->storageHandle, uint16_t(w), int16_t(-int32_t(h)));
  RS2VALUEBLOB *fresh = Rs2OleStorageRecord(s->storageHandle);
  if (!fresh) return s->storage;
  // The old record is freed after the new one exists, so a failure above leaves something to
  // return.
  Rs2FreeOleStorage(s->storage);
  s->storage = fresh;
  return fresh;
}

uint32_t SITECRVNFORM::GETSIZE(SITECRVNFORM *s, HDC dc, int16_t zoom, int32_t width, int32_t height) {
  int32_t w = s->extentW, h = s->extentH;
  if (dc) {
    int dx = GetDeviceCaps(dc, LOGPIXELSX), dy = GetDeviceCaps(dc, LOGPIXELSY);
    int sx = s->service ? s->service->pixelsX : dx, sy = s->service ? s->service->pixelsY : dy;
    // Half the divisor is added to round to nearest: 100 pixels from 96 to 300 per inch give
    // (30000 + 48) / 96 = 313. The 64-bit product avoids overflow.
    if (dx > 0 && sx > 0 && dx != sx) w = int32_t((int64_t(w) * dx + sx / 2) / sx);
    if (dy > 0 && sy > 0 && dy != sy) h = int32_t((int64_t(h) * dy + sy / 2) / sy);
  }
  int32_t z = zoom;
  // The smaller ratio wins, so the picture fits both ways. An extent of 200 by 100 in a frame of
  // 400 by 150 gives min(200, 150) = 150 percent, thus 300 by 150 at equal resolution.
  if (zoom == OLE_ZOOMFIT)
    z = s->extentW > 0 && s->extentH > 0 ? std::min(width * 100 / s->extentW, height * 100 / s->extentH)
                                         : 100;
  uint32_t ow = uint32_t(std::max<int64_t>(0, int64_t(w) * z / 100)) & 0xFFFF;
  uint32_t oh = uint32_t(std::max<int64_t>(0, int64_t(h) * z / 100)) & 0xFFFF;
  // Width in the low word, height in the high word: 300 by 150 is returned as 0x0096012C. Each is
  // cut to 16 bits.
  return ow | (oh << 16);
}

int SITECRVNFORM::DRAW(SITECRVNFORM *s, HDC dc, const RECT *r, POINT origin) {
  if (!s->part || !dc) return 0;
  // mapHimetric changes mode, origins and extents of the caller's DC; saving and restoring hides
  // that from the caller.
  int saved = SaveDC(dc);
  mapHimetric(dc, r->left + origin.x, r->top + origin.y);
  uint32_t e = partDraw(s, dc, s->extentW, s->extentH);
  RestoreDC(dc, saved);
  return VoleFailed(e) ? 0 : 1;
}

int SITECRVNFORM::DRAW(SITECRVNFORM *s, HDC dc, const RECT *r, POINT origin, int16_t zoom, HBRUSH brush) {
  if (!s->part || !dc) return 0;
  HDC mem = CreateCompatibleDC(dc);
  if (!mem) return 0;
  // The part is drawn once at 100 percent into a bitmap and then stretched, so the zoom does not
  // depend on the part's own scaling. At least 1 by 1 pixel is used, even for an empty extent.
  uint32_t natural = GETSIZE(s, mem, 100, 0, 0);
  int nw = std::max(1, int(natural & 0xFFFF)), nh = std::max(1, int(natural >> 16));
  HBITMAP bm = CreateBitmap(nw, nh, uint8_t(GetDeviceCaps(mem, PLANES)),
                            uint8_t(GetDeviceCaps(mem, BITSPIXEL)), nullptr);
  HGDIOBJ old = bm ? SelectObject(mem, bm) : nullptr;
  RECT all{0, 0, nw, nh};
  FillRect(mem, &all, brush);
  int saved = SaveDC(mem);
  mapHimetric(mem, 0, 0);
  uint32_t e = bm ? partDraw(s, mem, nw, nh) : uint32_t{VOLE_E_FAIL};
  // Back to pixel units before StretchBlt, whose source size is given in bitmap pixels.
  RestoreDC(mem, saved);
  uint32_t size = GETSIZE(s, dc, zoom, r->right - r->left, r->bottom - r->top);
  if (bm)
    StretchBlt(dc, r->left + origin.x, r->top + origin.y, int(size & 0xFFFF), int(size >> 16), mem, 0, 0, nw,
               nh, SRCCOPY);
  // A bitmap cannot be deleted while selected in a DC, so the old one is put back first.
  if (old) SelectObject(mem, old);
  if (bm) DeleteObject(bm);
  DeleteDC(mem);
  return VoleFailed(e) ? 0 : 1;
}

int SITECRVNFORM::SETPALETTE(SITECRVNFORM *s, HDC dc) {
  if (!s->part || !dc || !(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE)) return 0;
  void *palette = nullptr;
  if (VoleMethod<VOLE_PARTPALETTE>(s->part, VOLEPART_PALETTE)(s->part, &palette) || !palette) return 0;
  return 0;
}

int SITECRVNFORM::COPY(SITECRVNFORM *s) {
  if (!s->part || !s->service) return 0;
  auto copy = VoleMethod<VOLE_COPY>(s->service->dialogs, VOLEDLG_COPY);
  copy(s->service->dialogs, nullptr, 0, 0, 0);
  // This second call decides the result; the first, without a part, is not checked.
  return copy(s->service->dialogs, s->part, uint16_t(ISLINKEDOBJECT(s)), 1, 1) == VOLE_OK ? 1 : 0;
}

// The cache takes over the handle, with one entry per format. A result of 0 means the handle has
// been freed and must not be used again.
uintptr_t SITECRVNFORM::SAVECLIPBOARDDATA(SITECRVNFORM *s, uint16_t format, uintptr_t handle) {
  for (uint16_t i = 0; i < s->formatCount; ++i)
    if (s->formats[i].format == format) {
      // Saving the same handle again must not free it; a different one replaces and frees the old
      // data.
      if (s->formats[i].handle != handle) freeHandle(format, s->formats[i].handle);
      s->formats[i].handle = handle;
      return handle;
    }
  auto *grown = static_cast<SITEFORMAT *>(SrvRealloc(s->formats, sizeof(SITEFORMAT) * (s->formatCount + 1u)));
  if (!grown) {
    freeHandle(format, handle);
    return 0;
  }
  s->formats = grown;
  s->formats[s->formatCount++] = SITEFORMAT{format, handle};
  return handle;
}

void SITECRVNFORM::GETVERBS(SITECRVNFORM *s) {
  FREEVERBS(s);
  if (!s->part) return;
  auto next = VoleMethod<VOLE_PARTVERB>(s->part, VOLEPART_VERB);
  // The same record is handed to the part on each round; the loop ends at the first answer other
  // than VOLE_OK.
  VOLEVERB v{};
  while (next(s->part, &v) == VOLE_OK) {
    auto *grown = static_cast<SITEVERB *>(SrvRealloc(s->verbs, sizeof(SITEVERB) * (s->verbCount + 1u)));
    // Out of memory ends the list early; the verbs gathered so far stay usable.
    if (!grown) break;
    s->verbs = grown;
    char *text = SrvStrDup(v.text ? v.text : "");
    s->verbs[s->verbCount++] = SITEVERB{text, v.id, v.dirty};
    s->longestVerb = std::max<uint16_t>(s->longestVerb, uint16_t(text ? std::strlen(text) : 0));
  }
  const char *name = VoleMethod<VOLE_PARTNAME>(s->part, VOLEPART_NAME)(s->part, 2);
  s->name = SrvStrDup(name ? name : "");
}

void SITECRVNFORM::FREEVERBS(SITECRVNFORM *s) {
  for (uint16_t i = 0; i < s->verbCount; ++i) SrvFree(s->verbs[i].text);
  SrvFree(s->verbs);
  SrvFree(s->name);
  s->verbs = nullptr;
  s->name = nullptr;
  // Counts and pointers are reset together, so a second call, or one on a fresh site, finds
  // nothing to free.
  s->verbCount = s->longestVerb = 0;
}

int SITECRVNFORM::ADDVERBSUBMENU(SITECRVNFORM *s, HMENU menu, uint16_t first, uint16_t last) {
  // Reading the verbs afresh keeps menu positions in step with the list that VERBCOMMAND indexes.
  GETVERBS(s);
  FORMMGR *d = documentOf(s);
  if (!s->verbCount || !s->object || !d) return 0;
  bool changeable = (d->docFlags & DF_DESIGNMODE) || (d->runFlags & RF_EDITMODE);
  HMENU popup = CreatePopupMenu();
  for (uint16_t n = 0; n < s->verbCount; ++n) {
    // A last of 0 means no upper limit. With first 100 and last 102, a part with five verbs shows
    // three, since 103 is past the limit.
    if (last && first + n > last) break;
    // Verbs that would change the object are greyed unless the document is in design or edit mode.
    UINT flags = MF_STRING | (!changeable && s->verbs[n].dirty ? MF_GRAYED : 0);
    AppendMenu(popup, flags, first + n, s->verbs[n].text);
  }
  char format[64] = "", title[128];
  bool linked = ISLINKEDOBJECT(s);
  if (FMloadString(linked ? OLES_LINKED : OLES_OBJECT, format, sizeof format) <= 0)
    std::snprintf(format, sizeof format, "%s", linked ? "Verbundenes %s-O&bjekt" : "%s-O&bjekt");
  // The text comes from a string resource and has to hold exactly one %s. With the name "Chart"
  // the built-in text gives "Chart-O&bjekt".
  std::snprintf(title, sizeof title, format, s->name ? s->name : "");
  AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), title);
  return 1;
}

// Takes the position in the verb list, not the part's verb id, so GETVERBS must have run.
int SITECRVNFORM::VERBCOMMAND(SITECRVNFORM *s, uint16_t n) {
  if (s->container) CTNCRVNFORM::BRINGTOTOP(s->container);
  if (!s->part || n >= s->verbCount) return 0;
  // Refreshes the stored rectangle before the verb runs, because GETSITERECT answers from it once
  // the site is hidden.
  CALCULATESITERECT(s, s->rect);
  return VoleMethod<VOLE_PARTDOVERB>(s->part, VOLEPART_DOVERB)(s->part, s->verbs[n].id) == VOLE_OK ? 1 : 0;
}

int SITECRVNFORM::ISVERBDIRTY(SITECRVNFORM *s, uint16_t n) {
  return n < s->verbCount ? s->verbs[n].dirty : 0;
}

int SITECRVNFORM::ISLINKEDOBJECT(SITECRVNFORM *s) {
  void *link = nullptr;
  // Linked means that the inner object offers the link interface. It is asked directly, and the
  // reference is returned at once because just its existence counts.
  if (!s->inner || VoleQueryInterface(s->inner, VOLEIID_LINK, &link) || !link) return 0;
  VoleRelease(link);
  return 1;
}

int SITECRVNFORM::UPDATELINKNOW(SITECRVNFORM *s) {
  void *link = nullptr;
  if (!s->inner || VoleQueryInterface(s->inner, VOLEIID_LINK, &link) || !link) return 0;
  uint32_t e = VoleMethod<VOLE_LINKUPDATE>(link, VOLELINK_UPDATE)(link);
  // The link interface is held for the length of the update and released whether or not the update
  // worked.
  VoleRelease(link);
  return VoleFailed(e) ? 0 : 1;
}

// Moves the site to another object; the document follows, since it is looked up through the
// object.
void SITECRVNFORM::CHANGEFO(SITECRVNFORM *s, FORMOLE *object) { s->object = object; }

// ---- interface methods ---------------------------------------------------------------------

uint32_t SITECRVNFORM::QUERYINTERFACE(SITECRVNFORM *s, const VOLEGUID *iid, void **out) {
  *out = nullptr;
  if (isOne(VOLEIID_SITE, iid) || isOne(VOLEIID_UNKNOWN, iid))
    *out = s;
  else if (isOne(VOLEIID_SITEDATA, iid) || isOne(VOLEIID_DATAOBJECT, iid))
    *out = &s->second;
  // Either interface raises the one count of the site. Other identifiers are passed to the inner
  // object, so the part and its link are reachable from here.
  if (*out) return ADDREF(s), uint32_t{VOLE_OK};
  if (!s->inner) return VOLE_E_NOINTERFACE;
  return VoleMethod<VOLE_QUERYINTERFACE>(s->inner, 1)(s->inner, iid, out);
}

uint32_t SITECRVNFORM::ADDREF(SITECRVNFORM *s) { return ++s->refs; }

uint32_t SITECRVNFORM::RELEASE(SITECRVNFORM *s) {
  if (--s->refs) return s->refs;
  // Flags of 0 leave the memory alone, as it is freed on the next line.
  destruct(s, 0);
  SrvFree(s);
  return 0;
}

uint32_t SITECRVNFORM::SITESHOW(SITECRVNFORM *s, uint16_t show) {
  uint16_t hidden = show ? 0 : 1;
  // Repeated calls with the same state must not count twice: two hides in a row raise the
  // session's counter by 1, and one show lowers it again.
  if (hidden == s->hidden) return VOLE_OK;
  s->hidden = hidden;
  FORMMGR *d = documentOf(s);
  if (d && d->sessionRecord) d->sessionRecord->oleHiddenSites += hidden ? 1 : -1;
  return VOLE_OK;
}

uint32_t SITECRVNFORM::GETSITERECT(SITECRVNFORM *s, RECT *r, RECT *clip) {
  FORMMGR *d = documentOf(s);
  if (!s->object || !r) return VOLE_OK;
  int16_t rect[4] = {s->rect[0], s->rect[1], s->rect[2], s->rect[3]};
  // While the object is shown in the form its rectangle is worked out anew. While hidden, which
  // the exchange requests report as open in place, the stored rectangle stands.
  if (!s->hidden) CALCULATESITERECT(s, rect);
  *r = RECT{rect[0], rect[1], rect[2], rect[3]};
  if (clip && d) GetClientRect(reinterpret_cast<HWND>(d->window), clip);
  return VOLE_OK;
}

uint32_t SITECRVNFORM::SETSITERECT(SITECRVNFORM *s, const RECT *r) {
  if (r)
    s->rect[0] = int16_t(r->left), s->rect[1] = int16_t(r->top), s->rect[2] = int16_t(r->right),
    s->rect[3] = int16_t(r->bottom);
  return VOLE_OK;
}

uint32_t SITECRVNFORM::SETSITEEXTENT(SITECRVNFORM *s, const SIZE *size) {
  if (!size) return VOLE_OK;
  // Clamped to what 16 bits can hold: 40000 becomes 32767 and -5 becomes 0, so later size
  // calculations see no negative extent.
  s->extentW = int16_t(std::clamp<int32_t>(size->cx, 0, 0x7FFF));
  s->extentH = int16_t(std::clamp<int32_t>(size->cy, 0, 0x7FFF));
  // Left alone while hidden, so the rectangle set by SETSITERECT during in-place editing survives
  // a size change.
  if (!s->hidden) CALCULATESITERECT(s, s->rect);
  return VOLE_OK;
}

uint32_t SITECRVNFORM::GETZOOM(SITECRVNFORM *, VOLESCALEFACTOR *scale) {
  if (scale) *scale = VOLESCALEFACTOR{1, 1, 1, 1};
  return VOLE_OK;
}

uint32_t SITECRVNFORM::INVALIDATE(SITECRVNFORM *s, uint16_t) {
  FORMMGR *d = documentOf(s);
  // Nothing is redrawn without an object and document, or while one of these object or window
  // state bits is set; the library still gets success.
  if (!s->object || (s->object->state & OLES_LOADED) || !d || (d->windowState & (0x0001 | 0x0008)))
    return VOLE_OK;
  // The frame is fitted to the part before the form is asked to update the object's area, so the
  // update uses the new size.
  FormOLE_refit(s->object);
  if (auto extent = Rs2Slot<RS2_SETEXTENT>(d->head.cls, SLOT_Form_setExtent))
    extent(d, s->object, nullptr, 1);
  return VOLE_OK;
}

uint32_t SITECRVNFORM::ONSETFOCUS(SITECRVNFORM *s, uint16_t flag) {
  FORMMGR *d = documentOf(s);
  if (flag && d) SetFocus(reinterpret_cast<HWND>(d->window));
  return VOLE_OK;
}

uint32_t SITECRVNFORM::GETFORMATDATA(SITECRVNFORM *s, VOLEFORMAT *format) {
  if (!format) return 0;
  for (uint16_t i = 0; i < s->formatCount; ++i)
    if (s->formats[i].format == format->format) {
      format->handle = s->formats[i].handle;
      // Ownership passes to the caller. The entry stays in the list with handle 0, so a second
      // request for this format answers 0 until SAVECLIPBOARDDATA fills it again. Unlike
      // GETFORMAT, 1 means delivered here.
      s->formats[i].handle = 0;
      return format->handle ? 1u : 0u;
    }
  return 0;
}

// Includes formats whose data has already been taken.
uint32_t SITECRVNFORM::COUNTFORMATS(SITECRVNFORM *s) { return s->formatCount; }

uint32_t SITECRVNFORM::GETFORMAT(SITECRVNFORM *s, uint16_t n, VOLEFORMAT *format) {
  if (n >= s->formatCount || !format) return VOLE_E_FAIL;
  format->format = s->formats[n].format;
  // The medium follows the same split as freeHandle, telling the receiver how to free the data. No
  // handle is passed here; that takes GETFORMATDATA.
  format->medium = format->format == CF_BITMAP ? VOLEMEDIUM_GDI : VOLEMEDIUM_GLOBAL;
  return VOLE_OK;
}
