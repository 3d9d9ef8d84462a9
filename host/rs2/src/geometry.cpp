// Form-unit geometry. Objects keep left, top, width and height in twips in
// their container's coordinates; rectangles are (left, top, right, bottom)
// with right and bottom exclusive. Device mapping converts twips to device
// pixels at a document's zoom: pixels = twips * dpi * zoom / (1440 * 1024),
// rounded to the nearest pixel (halves away from zero).
#include "internal.h"

#include <algorithm>

namespace {

// Adding half the divisor before the truncating division rounds to nearest. Negative numerators
// are mirrored first, so 3/2 gives 2 and -3/2 gives -2; the divisor must not be zero.
int64_t roundDiv(int64_t num, int64_t den) {
  if (den < 0) {
    num = -num;
    den = -den;
  }
  return num >= 0 ? (num + den / 2) / den : -((-num + den / 2) / den);
}

// Callers widen to 64 bits before adding or multiplying, so a sum past the int32_t range sticks at
// the limit instead of wrapping.
int32_t clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Yields zoom times dpi per axis, the scale's numerator over 1440 * 1024. A missing record or a
// zero field falls back to 1024 and 96, which also keeps the divisor in Rs2DeviceToForm from being
// zero.
void mapping(void *document, int64_t &zx, int64_t &zy) {
  RS2DOCREC *rec = Rs2DocumentRecordOf(document);
  int64_t zoom = rec && rec->zoom ? rec->zoom : 1024;
  zx = zoom * (rec && rec->dpiX ? rec->dpiX : 96);
  zy = zoom * (rec && rec->dpiY ? rec->dpiY : 96);
}

} // namespace

extern "C" {

void Rs2GetObjectRect(const void *object, RS2RECT *out) {
  if (!out) return;
  if (!object) {
    *out = {0, 0, 0, 0};
    return;
  }
  const RS2OBJECT *h = Rs2Head(object);
  *out = {h->left, h->top, clamp32(int64_t(h->left) + h->width), clamp32(int64_t(h->top) + h->height)};
}

// Adds the left and top of each container below the document: a left of 100 inside a container at
// 500 becomes 600. The document's own position is not added, since form coordinates start there.
void Rs2GetObjectFormRect(const void *object, RS2RECT *out) {
  Rs2GetObjectRect(object, out);
  if (!object || !out || rs2::isDocument(object)) return;
  for (const RS2OBJECT *c = Rs2Head(object)->container; c && !rs2::isDocument(c); c = c->container)
    Rs2OffsetRect(out, c->left, c->top);
}

void Rs2SetObjectRect(void *object, const RS2RECT *r) {
  if (!object || !r) return;
  RS2OBJECT *h = Rs2Head(object);
  h->left = r->left;
  h->top = r->top;
  h->width = clamp32(int64_t(r->right) - r->left);
  h->height = clamp32(int64_t(r->bottom) - r->top);
}

void Rs2OffsetRect(RS2RECT *r, int32_t dx, int32_t dy) {
  if (!r) return;
  r->left = clamp32(int64_t(r->left) + dx);
  r->right = clamp32(int64_t(r->right) + dx);
  r->top = clamp32(int64_t(r->top) + dy);
  r->bottom = clamp32(int64_t(r->bottom) + dy);
}

void Rs2InflateRect(RS2RECT *r, int32_t dx, int32_t dy) {
  if (!r) return;
  r->left = clamp32(int64_t(r->left) - dx);
  r->right = clamp32(int64_t(r->right) + dx);
  r->top = clamp32(int64_t(r->top) - dy);
  r->bottom = clamp32(int64_t(r->bottom) + dy);
}

int Rs2IsRectEmpty(const RS2RECT *r) { return !r || r->right <= r->left || r->bottom <= r->top; }

// The overlap is built in a local, so out may be a or b. Edges that only touch, such as a right of
// 10 against a left of 10, count as empty: out is zeroed and 0 returned.
int Rs2IntersectRect(RS2RECT *out, const RS2RECT *a, const RS2RECT *b) {
  if (!out || !a || !b) return 0;
  RS2RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
            std::min(a->bottom, b->bottom)};
  if (Rs2IsRectEmpty(&r)) {
    *out = {0, 0, 0, 0};
    return 0;
  }
  *out = r;
  return 1;
}

void Rs2UnionRect(RS2RECT *out, const RS2RECT *a, const RS2RECT *b) {
  if (!out || !a || !b) return;
  // An empty rectangle adds nothing; without this test a zeroed one would stretch the union to the
  // origin.
  if (Rs2IsRectEmpty(a)) {
    *out = *b;
    return;
  }
  if (Rs2IsRectEmpty(b)) {
    *out = *a;
    return;
  }
  *out = {std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
          std::max(a->bottom, b->bottom)};
}

int Rs2PointInRect(const RS2RECT *r, const RS2POINT *p) {
  return r && p && p->x >= r->left && p->x < r->right && p->y >= r->top && p->y < r->bottom;
}

uint16_t Rs2InvalidateObject(void *object, uint16_t, uint16_t) {
  if (!object) return 0;
  auto inval = Rs2Slot<RS2_INVALIDATE>(Rs2Head(object)->cls, 16);
  return inval ? inval(object, nullptr) : 0;
}

void Rs2SetDpiResolver(RS2DPIPROC fn) { rs2::state().dpiResolver = fn; }

uint16_t Rs2SetDeviceMapping(void *document, uintptr_t dc, uint16_t zoom) {
  RS2DOCREC *rec = Rs2DocumentRecordOf(document);
  if (!rec) return SRVERR_FAILED;
  // Preset for the case that no resolver is installed; non-positive answers are replaced by 96
  // below.
  int dx = 96, dy = 96;
  if (rs2::state().dpiResolver) rs2::state().dpiResolver(dc, &dx, &dy);
  rec->dc = dc;
  rec->dpiX = dx > 0 ? dx : 96;
  rec->dpiY = dy > 0 ? dy : 96;
  rec->zoom = zoom ? zoom : 1024;
  return 0;
}

// Count is in x,y pairs, one or two; other counts leave out untouched. At 96 dpi and zoom 1024,
// 1440 twips give 96 pixels, at zoom 512 they give 48.
void Rs2FormToDevice(void *document, int32_t *out, const int32_t *in, int count) {
  if (!out || !in || count < 1 || count > 2) return;
  int64_t zx, zy;
  mapping(document, zx, zy);
  for (int i = 0; i < 2 * count; i += 2) {
    out[i] = clamp32(roundDiv(int64_t(in[i]) * zx, 1440 * 1024));
    out[i + 1] = clamp32(roundDiv(int64_t(in[i + 1]) * zy, 1440 * 1024));
  }
}

// The inverse of Rs2FormToDevice, but only to the nearest pixel: at 96 dpi and zoom 1024 a pixel
// is 15 twips, so 8 twips map to pixel 1 and come back as 15.
void Rs2DeviceToForm(void *document, int32_t *out, const int32_t *in, int count) {
  if (!out || !in || count < 1 || count > 2) return;
  int64_t zx, zy;
  mapping(document, zx, zy);
  for (int i = 0; i < 2 * count; i += 2) {
    out[i] = clamp32(roundDiv(int64_t(in[i]) * 1440 * 1024, zx));
    out[i + 1] = clamp32(roundDiv(int64_t(in[i + 1]) * 1440 * 1024, zy));
  }
}

} // extern "C"
