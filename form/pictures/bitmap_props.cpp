// The Bitmap's properties: its property table and its set and get slots.
//
// Keys are an id and the compound part it belongs to (0 for a whole
// property): the frame (5, and its parts 38 style and 40 thickness of part
// 5) goes through the frame setter first, which refuses a frame that
// leaves no room inside the object (FMERR_BADVALUE, nothing changes); the
// value (88) is the picture as a graphic value; the zoom (138) in percent,
// BM_ZOOMFIT fitting the picture to the frame; fitting the frame to the
// picture (139 of part 9); the raster operation (206); the scroll bars
// (57 horizontal, 58 vertical, 265 both); the places kept in report
// output (51 horizontal, 52 vertical). The output properties a picture
// does not have (53 to 56, 97, 141, 144, 181, 187 of part 8) are refused
// with FMERR_BADPROPERTY, and read as such whatever the part.
#include "bitmap_parts.h"

#include "fmerrors.h"
#include "fmneighbours.h"
#include "fmservices.h"
#include "formfield.h"

#include <rs2value.h>
#include <srv.h>

#include <cstddef>

namespace {

template <class F> F parent(int slot) { return Rs2ParentSlot<F>(&BitmapClass, slot); }

enum : uint16_t { kPartFrame = 5, kPartOutput = 8, kPartLayout = 9, kFitToContent = 139 };
enum : uint16_t { kHScroll = 57, kVScroll = 58, kBothScroll = 265 };
enum : uint16_t { kHScrollBit = 0x0010, kVScrollBit = 0x0020 };
enum : uint16_t { kKeepX = 51, kKeepY = 52, kKeepXBit = 0x0001, kKeepYBit = 0x0002 };
enum : int16_t { kZoomMax = 3200 };

bool notForPictures(uint16_t id) {
  switch (id) {
  case 53:
  case 54:
  case 55:
  case 56:
  case 97:
  case 141:
  case 144:
  case 181:
  case 187: return true;
  default: return false;
  }
}

bool frameKey(uint16_t id, uint16_t part) {
  return (part == 0 && id == FOPROP_FRAME) ||
         (part == kPartFrame && (id == FOPROP_FRAMESTYLE || id == FOPROP_FRAMETHICKNESS));
}

uint16_t scrollBits(uint16_t id) {
  if (id == kHScroll) return kHScrollBit;
  if (id == kVScroll) return kVScrollBit;
  return uint16_t(kHScrollBit | kVScrollBit);
}

void dirty(FORMBITMAP *b) {
  if (FORMMGR *d = FOdocumentOf(b); BMinDesign(d)) FMDIRTYDESIGN(d);
}

uint16_t setFrame(FORMBITMAP *b, uint16_t id, const void *v) {
  uint16_t mode =
      (b->obj.foFlags & BMF_FITFRAME) ? uint16_t{FOFRAME_APPLY} : uint16_t(FOFRAME_CHECK | FOFRAME_APPLY);
  if (!v || !FOsetFrameProperty(b, &b->frame, id, v, mode)) return FMERR_BADVALUE;
  if (id == FOPROP_FRAME)
    b->frame = *static_cast<const FRAMEVALUE *>(v);
  else if (id == FOPROP_FRAMESTYLE)
    b->frame.style = *static_cast<const uint8_t *>(v);
  else
    b->frame.thickness = *static_cast<const int16_t *>(v);
  dirty(b);
  BMrefit(b);
  Rs2InvalidateObject(b, 0, 0);
  return 0;
}

uint16_t getFrame(const FORMBITMAP *b, uint16_t id, void *v) {
  if (!v) return FMERR_NOTREADABLE;
  if (id == FOPROP_FRAMESTYLE) {
    *static_cast<uint8_t *>(v) = b->frame.style;
  } else if (id == FOPROP_FRAMETHICKNESS) {
    *static_cast<int16_t *>(v) = b->frame.thickness;
  } else {
    // Field by field: the caller's padding stays as it gave it.
    auto *out = static_cast<FRAMEVALUE *>(v);
    out->style = b->frame.style, out->colour = b->frame.colour, out->thickness = b->frame.thickness;
  }
  return 0;
}

uint16_t setValue(FORMBITMAP *b, void *value) {
  if (!value) return FMERR_BADVALUE;
  VALUEREC converted;
  auto *v = static_cast<VALUEREC *>(value);
  if (v->type != RS2VT_GRAPHIC) {
    if (uint16_t e = Rs2ConvertValue(v, &converted, RS2VT_GRAPHIC, 0, nullptr)) {
      Rs2ReleasePropertyValue(v, BMP_VALUE, 1);
      return e;
    }
    v = &converted;
  }
  uint16_t e = BMsetFromValue(&b->obj, v);
  if (v == &converted) Rs2FreeValue(&converted);
  b->obj.head.objFlags &= uint16_t(~BMOF_CLONED);
  Rs2InvalidateObject(b, 0, 0);
  return e;
}

uint16_t getValue(const FORMBITMAP *b, void *value) {
  if (!value) return FMERR_BADVALUE;
  auto *v = static_cast<VALUEREC *>(value);
  Rs2InitValue(v);
  v->type = RS2VT_GRAPHIC;
  if (SrvBitmapIsEmpty(&b->picture)) {
    v->flags = RS2VF_BLANK;
    return 0;
  }
  return Rs2SetBlobValue(v, RS2VT_GRAPHIC, b->picture.dib, b->picture.dibSize);
}

uint16_t setZoom(FORMBITMAP *b, const void *value) {
  if (!value) return FMERR_BADVALUE;
  int16_t zoom = *static_cast<const int16_t *>(value);
  if (zoom != BM_ZOOMFIT && (zoom < 1 || zoom > kZoomMax)) return FMERR_BADVALUE;
  b->zoom = zoom;
  b->scrollX = b->scrollY = 0;
  if (zoom == BM_ZOOMFIT) b->obj.foFlags &= uint16_t(~BMF_FITFRAME);
  dirty(b);
  BMrefit(b);
  return 0;
}

uint16_t setFit(FORMBITMAP *b, const void *value) {
  if (!value) return FMERR_BADVALUE;
  if (*static_cast<const uint16_t *>(value))
    b->obj.foFlags |= BMF_FITFRAME;
  else
    b->obj.foFlags &= uint16_t(~BMF_FITFRAME);
  // A picture fitted to its frame cannot fit the frame to itself.
  if (b->zoom == BM_ZOOMFIT) b->zoom = BM_ZOOMDEFAULT;
  dirty(b);
  BMrefit(b);
  return 0;
}

uint16_t setScrollBars(FORMBITMAP *b, uint16_t id, const void *value) {
  if (!value) return FMERR_BADVALUE;
  uint16_t bits = scrollBits(id), &flags = b->obj.head.layoutFlags;
  flags = *static_cast<const uint16_t *>(value) ? uint16_t(flags | bits) : uint16_t(flags & ~bits);
  dirty(b);
  Rs2InvalidateObject(b, 0, 0);
  return 0;
}

// 51 and 52: the picture keeps its horizontal or vertical place in report output.
uint16_t setKeep(FORMBITMAP *b, uint16_t id, const void *value) {
  if (!value) return FMERR_BADVALUE;
  uint16_t bit = id == kKeepX ? uint16_t{kKeepXBit} : uint16_t{kKeepYBit}, &flags = b->obj.head.layoutFlags;
  flags = *static_cast<const uint16_t *>(value) ? uint16_t(flags | bit) : uint16_t(flags & ~bit);
  dirty(b);
  return 0;
}

uint16_t putWord(void *v, uint16_t w) {
  if (!v) return FMERR_NOTREADABLE;
  *static_cast<uint16_t *>(v) = w;
  return 0;
}

uint16_t Bitmap_setProperty(void *self, uint16_t id, uint16_t part, void *value) {
  FORMBITMAP *b = BMbitmap(self);
  if (frameKey(id, part)) return setFrame(b, id, value);
  if (part == kPartOutput && notForPictures(id)) return FMERR_BADPROPERTY;
  if (part == kPartLayout && id == kFitToContent) return setFit(b, value);
  if (part == 0) switch (id) {
    case BMP_VALUE: return setValue(b, value);
    case BMP_ZOOM: return setZoom(b, value);
    case BMP_ROP:
      if (!value) return FMERR_BADVALUE;
      b->rop = *static_cast<const uint32_t *>(value);
      dirty(b);
      Rs2InvalidateObject(b, 0, 0);
      return 0;
    case kHScroll:
    case kVScroll:
    case kBothScroll: return setScrollBars(b, id, value);
    case kKeepX:
    case kKeepY: return setKeep(b, id, value);
    default: break;
    }
  return parent<RS2_SETPROP>(FO_setProperty)(self, id, part, value);
}

uint16_t Bitmap_getProperty(void *self, uint16_t id, uint16_t part, void *value) {
  FORMBITMAP *b = BMbitmap(self);
  if (notForPictures(id)) return FMERR_BADPROPERTY;
  if (frameKey(id, part)) return getFrame(b, id, value);
  if (part == kPartLayout && id == kFitToContent)
    return putWord(value, (b->obj.foFlags & BMF_FITFRAME) ? 1 : 0);
  if (part == 0) switch (id) {
    case BMP_VALUE: return getValue(b, value);
    case BMP_ZOOM: return putWord(value, uint16_t(b->zoom));
    case BMP_ROP:
      if (!value) return FMERR_NOTREADABLE;
      *static_cast<uint32_t *>(value) = b->rop;
      return 0;
    case kKeepX: return putWord(value, (b->obj.head.layoutFlags & kKeepXBit) ? 1 : 0);
    case kKeepY: return putWord(value, (b->obj.head.layoutFlags & kKeepYBit) ? 1 : 0);
    case kHScroll:
    case kVScroll:
    case kBothScroll: {
      uint16_t bits = scrollBits(id);
      return putWord(value, (b->obj.head.layoutFlags & bits) == bits ? 1 : 0);
    }
    default: break;
    }
  return parent<RS2_GETPROP>(FO_getProperty)(self, id, part, value);
}

// The property table, in the class's order: zoom, raster operation, frame,
// value, the two placement flags, the state word and the scroll bars.
const PROPDESC kProps[] = {
    {BMP_ZOOM, offsetof(FORMBITMAP, zoom), nullptr, RS2PT_WORD, 0x0B},
    {BMP_ROP, offsetof(FORMBITMAP, rop), nullptr, RS2PT_LONG, 0x03},
    {BMP_FRAME, 0, nullptr, RS2PT_WORD, 0x0B},
    {BMP_VALUE, 0, nullptr, RS2PT_LONG, 0x0B},
    {kKeepX, 0, nullptr, RS2PT_BOOL, 0x03},
    {kKeepY, 0, nullptr, RS2PT_BOOL, 0x03},
    {50, offsetof(FORMOBJ, head.objFlags), nullptr, RS2PT_WORD, 0x0B},
    {kHScroll, 0, nullptr, RS2PT_WORD, 0x03},
    {kVScroll, 0, nullptr, RS2PT_WORD, 0x03},
    {kBothScroll, 0, nullptr, RS2PT_WORD, 0x03},
};
static_assert(sizeof kProps / sizeof kProps[0] == 10, "the Bitmap has ten properties");

} // namespace

void BMinstallPropertySlots(OBJCLASS &c) {
  c.props = kProps;
  c.propCount = sizeof kProps / sizeof kProps[0];
  c.slots[FO_setProperty] = reinterpret_cast<RS2PROC>(Bitmap_setProperty);
  c.slots[FO_getProperty] = reinterpret_cast<RS2PROC>(Bitmap_getProperty);
}
