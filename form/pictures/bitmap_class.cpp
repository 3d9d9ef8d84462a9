// The Bitmap class (class id 27, fmbitmap.h): its slots (create, destroy,
// load, save, clone, draw, properties, inner rectangle, select), and the
// services the field layer calls on a graphic field's value object
// (BMsetFromValue, BMrealizePalette).
//
// Drawing: the frame and fill through FOBDRAWBOX, then the picture inside
// the frame's inner box at the zoom (BM_ZOOMFIT: the largest zoom at which
// it fits the box), its top-left corner moved by the scroll position. One
// picture pixel at 100 % is BM_TWIPS_PER_PIXEL twips, mapped to the device
// as every other measure, so printing and the document's zoom scale the
// picture like the rest of the form. A picture that cannot be drawn leaves
// the inner box white; an empty Bitmap on a report page draws nothing.
//
// The module cursor (for a picture larger than its frame) is shared by the
// Bitmap and OLE objects; it counts its users and is destroyed only when
// the last one goes, never under another object that still shows it.
#include "bitmap_parts.h"

#include "fieldservices.h"
#include "fmerrors.h"
#include "fmhooks.h"
#include "fmneighbours.h"
#include "fmservices.h"
#include "formfield.h"
#include "formfile.h"

#include <rs2value.h>
#include <srv.h>
#include <windows.h>

#include <algorithm>
#include <cstring>

namespace {

template <class F> F parent(int slot) { return Rs2ParentSlot<F>(&BitmapClass, slot); }

constexpr uint16_t kCursorResource = 201;
int g_cursorUsers = 0;
HCURSOR g_cursor = nullptr;
bool g_systemCursor = false; // the library has no cursor resource: a system cursor, never destroyed

// ---- slots --------------------------------------------------------------------------

void *Bitmap_create(void *self, void *ctx, uint16_t a, uint16_t c) {
  void *made = parent<RS2_CREATE>(FO_create)(self, ctx, a, c);
  if (!made) return nullptr;
  FORMBITMAP *b = BMbitmap(made);
  b->obj.foFlags = uint16_t((b->obj.foFlags & ~FOF_NOTHINGVISIBLE) | BMF_FITFRAME);
  b->obj.head.layoutFlags = uint16_t((b->obj.head.layoutFlags | 0x0003) & ~0x0480);
  b->frame = FRAMEVALUE{};
  SrvBitmapInit(&b->picture);
  b->zoom = BM_ZOOMDEFAULT;
  b->rop = BM_SRCCOPY;
  b->selectLock = 0;
  b->cache = 0;
  b->cacheZoom = b->fitZoom = 0;
  b->scrollX = b->scrollY = 0;
  BMcursorUserAdded();
  return made;
}

int Bitmap_destroy(void *self) {
  FORMBITMAP *b = BMbitmap(self);
  SrvBitmapClear(&b->picture);
  BMdropCache(b);
  BMcursorUserGone();
  return parent<RS2_DESTROY>(FO_destroy)(self);
}

uint16_t Bitmap_load(void *self, void *stream, uint16_t mode) {
  if (uint16_t e = parent<RS2_LOAD>(FO_load)(self, stream, mode)) return e;
  FORMBITMAP *b = BMbitmap(self);
  if (mode == BM_HANDLEMODE) return BMloadHandles(b, static_cast<SRVSTREAM *>(stream));
  if (mode != 1) return 0;
  uint16_t version = FMGETLOADVERSION(stream, CID_BITMAP);
  auto *st = static_cast<SRVSTREAM *>(stream);
  uint16_t e =
      SrvStreamReadRecords(st, FOREC_END, [&](const SRVRECORD &rec, const uint8_t *data) -> uint16_t {
        if (rec.tag != BMREC_BITMAP || version < BM_OLDEST || version > BM_VERSION) return 0;
        return BMreadRecord(b, data, rec.dataLength, version);
      });
  if (e) return e;
  b->obj.head.layoutFlags = uint16_t((b->obj.head.layoutFlags | 0x0003) & ~0x0080);
  b->selectLock = 0;
  if (!SrvBitmapIsEmpty(&b->picture)) b->obj.foFlags |= BMF_HASCONTENT;
  return 0;
}

uint16_t Bitmap_save(void *self, void *stream, uint16_t mode) {
  if (uint16_t e = parent<RS2_SAVE>(FO_save)(self, stream, mode)) return e;
  auto *st = static_cast<SRVSTREAM *>(stream);
  if (mode == BM_HANDLEMODE) return BMsaveHandles(BMbitmap(self), st);
  if (mode != 1) return 0;
  if (uint16_t e = BMwriteRecord(BMbitmap(self), st)) return e;
  return FOBTAGENDOFRECORD(st);
}

uint16_t Bitmap_fixup(void *self, void *arg) {
  uint16_t r = parent<RS2_FIXUP>(FO_fixup)(self, arg);
  BMcontentSize(BMbitmap(self));
  return r;
}

void *Bitmap_clone(void *self, uint16_t flags, void *arg) {
  void *made = parent<RS2_CLONE>(FO_clone)(self, flags, arg);
  if (!made) return nullptr;
  FORMBITMAP *c = BMbitmap(made), *s = BMbitmap(self);
  SrvBitmapInit(&c->picture);
  SrvBitmapCopy(&c->picture, &s->picture);
  c->frame = s->frame;
  if (c->frame.thickness == 0) c->frame.thickness = int16_t(FMGETDEFAULTTHICKNESS(FOdocumentOf(made)));
  c->zoom = s->zoom;
  c->rop = s->rop;
  c->cache = 0;
  c->cacheZoom = s->cacheZoom;
  c->fitZoom = s->fitZoom;
  c->scrollX = s->scrollX, c->scrollY = s->scrollY;
  if (!SrvBitmapIsEmpty(&c->picture)) c->obj.foFlags |= BMF_HASCONTENT;
  if (!(flags & 0x0002)) c->obj.head.objFlags |= BMOF_CLONED;
  BMcursorUserAdded();
  return made;
}

uint16_t Bitmap_select(void *self, uint16_t a, uint16_t c) {
  if (BMbitmap(self)->selectLock & 1) return 0;
  return parent<uint16_t (*)(void *, uint16_t, uint16_t)>(FO_select)(self, a, c);
}

template <class F> RS2PROC P(F f) { return reinterpret_cast<RS2PROC>(f); }

struct Install {
  Install() {
    OBJCLASS &c = BitmapClass;
    c.instanceSize = sizeof(FORMBITMAP);
    c.slots[FO_create] = P(Bitmap_create);
    c.slots[FO_destroy] = P(Bitmap_destroy);
    c.slots[FO_load] = P(Bitmap_load);
    c.slots[FO_fixup] = P(Bitmap_fixup);
    c.slots[FO_save] = P(Bitmap_save);
    c.slots[FO_clone] = P(Bitmap_clone);
    c.slots[FO_select] = P(Bitmap_select);
    BMinstallExchangeSlots(c);
    BMinstallMenuSlots(c);
    BMinstallPropertySlots(c);
    BMinstallLayoutSlots(c);
    BMinstallDrawSlots(c);
  }
} g_install;

} // namespace

FORMBITMAP *BMbitmap(void *object) { return static_cast<FORMBITMAP *>(object); }

bool BMisBitmap(const void *o) { return o && Rs2Head(o)->cls && Rs2IsKindOf(Rs2Head(o)->cls, &BitmapClass); }

uint16_t BMsetFromValue(FORMOBJ *object, void *value) {
  if (auto hook = fmhook::BMsetFromValue) return hook(object, value);
  if (!BMisBitmap(object)) return FMERR_BADPROPERTY;
  FORMBITMAP *b = BMbitmap(object);
  auto *v = static_cast<VALUEREC *>(value);
  SRVBITMAP picture;
  SrvBitmapInit(&picture);
  bool blank = !v || (v->flags & RS2VF_BLANKMASK) || !v->data.blob;
  if (!blank)
    if (uint16_t e = SrvBitmapSetDIB(&picture, v->data.blob->bytes, v->data.blob->size)) return e;
  SrvBitmapClear(&b->picture);
  b->picture = picture;
  if (v && (v->flags & RS2VF_OWNED)) Rs2FreeValue(v);
  b->selectLock = 0;
  if (blank)
    b->obj.foFlags &= uint16_t(~BMF_HASCONTENT);
  else
    b->obj.foFlags |= BMF_HASCONTENT;
  b->obj.head.layoutFlags = uint16_t((b->obj.head.layoutFlags | 0x0003) & ~0x0080);
  b->scrollX = b->scrollY = 0;
  BMrefit(b);
  return 0;
}

int BMrealizePalette(FORMOBJ *object) {
  if (!BMisBitmap(object)) return 0;
  FORMMGR *d = FOdocumentOf(object);
  if (!d) return 0;
  HDC dc = reinterpret_cast<HDC>(FMGETDC(d));
  int changed = SrvBitmapRealizePalette(&BMbitmap(object)->picture, dc);
  FMRELEASEDC(d);
  return changed;
}

void BMcursorUserAdded() { ++g_cursorUsers; }

void BMcursorUserGone() {
  if (g_cursorUsers > 0 && --g_cursorUsers == 0 && g_cursor) {
    if (!g_systemCursor) DestroyCursor(g_cursor);
    g_cursor = nullptr;
  }
}

uintptr_t BMmoduleCursor() {
  if (!g_cursor) {
    g_cursor =
        LoadCursor(reinterpret_cast<HINSTANCE>(GetModuleHandle("CVWFORM")), MAKEINTRESOURCE(kCursorResource));
    g_systemCursor = !g_cursor;
    if (!g_cursor) g_cursor = LoadCursor(nullptr, IDC_CROSS);
  }
  return reinterpret_cast<uintptr_t>(g_cursor);
}

void BMupdateArea(FORMMGR *d, void *object) {
  if (!d) return;
  if (auto extent = Rs2Slot<RS2_SETEXTENT>(d->head.cls, SLOT_Form_setExtent)) extent(d, object, nullptr, 1);
}

void BMpictureChanged(FORMMGR *d, FORMBITMAP *b, void *area) {
  if (SrvBitmapIsEmpty(&b->picture))
    b->obj.foFlags &= uint16_t(~BMF_HASCONTENT);
  else
    b->obj.foFlags |= BMF_HASCONTENT;
  b->obj.head.objFlags &= uint16_t(~BMOF_CLONED);
  b->scrollX = b->scrollY = 0;
  BMrefit(b);
  BMupdateArea(d, area ? area : b);
}

bool BMinDesign(const FORMMGR *d) { return d && (d->docFlags & DF_DESIGNMODE); }

uint16_t BMmayChange(FORMMGR *d, FORMOBJ *object) {
  FORMOBJ *owner = object ? object->ownerObj : nullptr;
  if (!d || BMinDesign(d) || !owner || !FFisField(owner)) return 0;
  return FFCANEDIT(owner, 1);
}

int BMcursorUsers() { return g_cursorUsers; }

bool BMcursorLoaded() { return g_cursor != nullptr; }
