// The Bitmap's exchange with other programs and with the clipboard: the
// drag-and-drop formats it offers and takes (the exchange slot), the
// clipboard kinds it offers (the clipboard slot), and the in-process
// transfer of its picture as GDI handles (mode 2 of the save and load
// slots, used by the clipboard's device-bitmap kind and by a graphic
// field's value).
//
// Dropped data comes from another program: a DIB block is checked against
// the bytes really there before it is kept (SrvBitmapFromDIB), a device
// bitmap must be a live GDI bitmap (SrvBitmapFromDDB). Data that is no
// picture is refused and the old picture stays. The handles of mode 2 are
// pointer-sized values in a memory stream of this process; a stream that
// holds fewer bytes than two handles is refused with FMERR_READ.
#include "bitmap_parts.h"

#include "fmdesign.h"
#include "fmerrors.h"
#include "fmneighbours.h"
#include "fmservices.h"
#include "fieldservices.h"
#include "formfield.h"

#include <srv.h>
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

enum : uint16_t { kFeedbackSide = 10 }; // device units of the drag-feedback square
enum : uint16_t { kClipObjects = 1, kClipBitmap = 2, kClipOfferWords = 13, kPaste = 2 };

struct DropFormat {
  uint16_t format;
  const char *name, *result;
  uint16_t medium;
};
const DropFormat kDropFormats[BM_DROPFORMATS] = {{CF_DIB, "Dib", "dib", FOXM_GLOBAL},
                                                 {CF_BITMAP, "Bitmap", "bitmap", FOXM_GDI}};

bool inEditMode(const FORMMGR *d) { return d && (d->runFlags & RF_EDITMODE); }

// The exchange is answered only in design mode or in edit mode.
bool answers(const FORMMGR *d) { return BMinDesign(d) || inEditMode(d); }

// Inverts a square around the point (device units) on the document's DC.
uint32_t dragFeedback(FORMMGR *d, const POINT *at) {
  if (!d || !at) return 0;
  HDC dc = reinterpret_cast<HDC>(FMGETDC(d));
  if (dc) {
    RECT r{at->x - kFeedbackSide / 2, at->y - kFeedbackSide / 2, at->x + kFeedbackSide / 2,
           at->y + kFeedbackSide / 2};
    InvertRect(dc, &r);
  }
  FMRELEASEDC(d);
  return dc ? 1 : 0;
}

uint32_t drop(FORMOBJ *o, const FOXDROPINFO *info) {
  if (!info || info->where != FOXW_DROPPED) return 0;
  return BMtakeDropped(o, info->format, info->data);
}

} // namespace

uint16_t BMdescribeDropFormat(uint16_t n, FOXFORMAT *out) {
  if (n >= BM_DROPFORMATS || !out) return 0;
  const DropFormat &f = kDropFormats[n];
  std::memset(out, 0, sizeof *out);
  out->format = f.format;
  std::snprintf(out->name, sizeof out->name, "%s", f.name);
  std::snprintf(out->resultName, sizeof out->resultName, "%s", f.result);
  out->medium = f.medium;
  out->last = 0;
  return 1;
}

uint16_t BMtakeDropped(FORMOBJ *object, uint16_t format, uintptr_t data) {
  if (!BMisBitmap(object)) return 0;
  FORMMGR *d = FOdocumentOf(object);
  if (!answers(d) || BMmayChange(d, object)) return 0;
  FORMBITMAP *b = BMbitmap(object);
  uint16_t e = SRVERR_BADPICTURE;
  if (format == CF_DIB)
    e = SrvBitmapFromDIB(&b->picture, reinterpret_cast<HGLOBAL>(data));
  else if (format == CF_BITMAP)
    e = SrvBitmapFromDDB(&b->picture, reinterpret_cast<HBITMAP>(data), nullptr);
  if (e) return 0;
  if (BMinDesign(d)) FMDIRTYDESIGN(d);
  BMpictureChanged(d, b);
  return 1;
}

uint32_t BMexchange(void *object, uint16_t request, void *argument, void *record) {
  FORMOBJ *o = static_cast<FORMOBJ *>(object);
  FORMMGR *d = FOdocumentOf(o);
  if (!answers(d)) return 0;
  switch (request) {
  case FOX_FORMATCOUNT: return BM_DROPFORMATS;
  case FOX_DESCRIBEFORMAT:
    return BMdescribeDropFormat(uint16_t(reinterpret_cast<uintptr_t>(argument)),
                                static_cast<FOXFORMAT *>(record));
  case FOX_DROP: return drop(o, static_cast<const FOXDROPINFO *>(record));
  case FOX_DRAGFEEDBACK: return dragFeedback(d, static_cast<const POINT *>(record));
  default: return 0;
  }
}

uint16_t BMclipboardKinds(void *object, uint16_t *kinds, uint16_t operation) {
  if (!kinds || !BMisBitmap(object)) return 0;
  FORMBITMAP *b = BMbitmap(object);
  int n = 0;
  if (operation == kPaste) {
    if (b->obj.selFlags & (uint16_t{SEL_CURRENT} | uint16_t{SEL_VALUEOBJECT})) kinds[n++] = kClipBitmap;
    if (b->obj.foFlags & FOF_CONTAINER) kinds[n++] = kClipObjects;
  } else if (!SrvBitmapIsEmpty(&b->picture)) {
    kinds[n++] = kClipBitmap;
  }
  kinds[n] = 0;
  return 0;
}

uint16_t BMsaveHandles(FORMBITMAP *b, SRVSTREAM *stream) {
  HBITMAP ddb = nullptr;
  HPALETTE palette = nullptr;
  if (!b || SrvBitmapDuplicate(&b->picture, &ddb, &palette)) return FMERR_NOCOPY;
  uintptr_t handles[2] = {reinterpret_cast<uintptr_t>(ddb), reinterpret_cast<uintptr_t>(palette)};
  uint16_t e = SrvStreamWrite(stream, handles, sizeof handles);
  if (e) {
    DeleteObject(ddb);
    if (palette) DeleteObject(palette);
  }
  return e;
}

uint16_t BMloadHandles(FORMBITMAP *b, SRVSTREAM *stream) {
  uintptr_t handles[2] = {0, 0};
  if (!b || SrvStreamRead(stream, handles, sizeof handles)) return FMERR_READ;
  if (SrvBitmapFromDDB(&b->picture, reinterpret_cast<HBITMAP>(handles[0]),
                       reinterpret_cast<HPALETTE>(handles[1])))
    return FMERR_READ;
  BMpictureChanged(FOdocumentOf(b), b);
  return 0;
}

uint16_t BMfieldSaveHandles(FORMOBJ *field, SRVSTREAM *stream) {
  void *v = field && FFisField(field) ? FFvalueObject(field) : nullptr;
  return BMisBitmap(v) ? BMsaveHandles(BMbitmap(v), stream) : uint16_t{FMERR_NOCOPY};
}

uint16_t BMfieldLoadHandles(FORMOBJ *field, SRVSTREAM *stream) {
  if (!field || !FFisField(field)) return FMERR_READ;
  if (!FFvalueObject(field)) FFopenEditor(field);
  void *v = FFvalueObject(field);
  if (!BMisBitmap(v)) return FMERR_READ;
  uint16_t e = BMloadHandles(BMbitmap(v), stream);
  if (!e) BMupdateArea(FOdocumentOf(field), field);
  return e;
}

void BMinstallExchangeSlots(OBJCLASS &c) {
  c.slots[FO_exchange] = reinterpret_cast<RS2PROC>(BMexchange);
  c.slots[FO_clipboard] = reinterpret_cast<RS2PROC>(BMclipboardKinds);
}
