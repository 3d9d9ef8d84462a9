// Picture objects (srvbitmap.h): the state an object keeps, the checked
// packed-DIB layout, and the stream and global-block forms.
//
// Checking: a DIB from outside is trusted in nothing. The header must be
// the 40-byte info header, one plane, 1/4/8/24 bits, uncompressed, width
// and height 1..65535 with at most SRVBITMAP_MAXPIXELS pixels, a colour
// table no longer than the depth allows; every size is computed in 64 bits
// and compared with the bytes there before a byte of the rows is read.
// A picture is replaced only by a DIB that passed; on any error the old
// picture stays as it was.
#include "bitmap_dib.h"
#include "internal.h"

#include <win/kernel.h>
#include <win/le.h>

#include <cstdlib>
#include <cstring>

namespace srvdib {

// Fills out once the header fields pass, even when it then answers SRVERR_TRUNCATED;
// SrvBitmapReadDIB relies on that to learn the full size from the 40 header bytes alone. On the
// other errors out is left untouched and must not be used.
uint16_t check(const uint8_t *dib, size_t available, Layout &out) {
  if (!dib || available < kHeaderSize) return SRVERR_BADPICTURE;
  if (CvGetLe32(dib) != kHeaderSize) return SRVERR_BADPICTURE;
  int32_t w = int32_t(CvGetLe32(dib + 4)), h = int32_t(CvGetLe32(dib + 8));
  uint16_t planes = CvGetLe16(dib + 12), bits = CvGetLe16(dib + 14);
  uint32_t compression = CvGetLe32(dib + 16), used = CvGetLe32(dib + 32);
  if (planes != 1 || compression != 0) return SRVERR_BADPICTURE;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return SRVERR_BADPICTURE;
  bool topDown = h < 0;
  // Widened before the sign is turned, because the most negative 32-bit height has no positive
  // 32-bit counterpart.
  int64_t height = topDown ? -int64_t(h) : int64_t(h);
  if (w < 1 || w > 65535 || height < 1 || height > 65535) return SRVERR_BADPICTURE;
  if (uint64_t(w) * uint64_t(height) > SRVBITMAP_MAXPIXELS) return SRVERR_PICTURETOOBIG;
  // A 24-bit DIB may still bring a table of up to 256 entries; its pixels don't use it, but the
  // rows start after it. For the other depths a count of 0 means the full table: 2, 16 or 256
  // entries.
  uint32_t maxColours = bits == 24 ? 256u : (1u << bits);
  uint32_t colours = used ? used : (bits == 24 ? 0u : maxColours);
  if (colours > maxColours) return SRVERR_BADPICTURE;
  // Rounds the row up to whole 32-bit words: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32 = 4
  // words, so 16 bytes for 15 bytes of colour.
  uint64_t rowBytes = (uint64_t(w) * bits + 31) / 32 * 4;
  uint64_t start = kHeaderSize + uint64_t(colours) * 4;
  uint64_t total = start + rowBytes * uint64_t(height);
  if (total > 0xFFFFFFFFull) return SRVERR_PICTURETOOBIG;
  out.width = w;
  out.height = int32_t(height);
  out.topDown = topDown;
  out.bits = bits;
  out.colours = colours;
  out.rowBytes = uint32_t(rowBytes);
  out.bitsStart = uint32_t(start);
  out.total = uint32_t(total);
  return total > available ? uint16_t{SRVERR_TRUNCATED} : uint16_t{0};
}

// Expects l to come from a check of this same dib that answered 0; only the coordinates and the
// colour index are tested here.
uint32_t pixel(const uint8_t *dib, const Layout &l, int x, int y) {
  if (x < 0 || y < 0 || x >= l.width || y >= l.height) return 0;
  // With 10 rows stored bottom-up, y = 0 is stored row 9.
  int row = l.topDown ? y : l.height - 1 - y;
  const uint8_t *r = dib + l.bitsStart + size_t(row) * l.rowBytes;
  auto colour = [&](uint32_t index) -> uint32_t {
    // A table may be shorter than the depth allows; an index behind its end gives black instead of
    // row bytes read as a colour.
    if (index >= l.colours) return 0;
    const uint8_t *q = dib + kHeaderSize + index * 4;
    return uint32_t(q[2]) << 16 | uint32_t(q[1]) << 8 | q[0];
  };
  switch (l.bits) {
  // The leftmost pixel sits in the highest bit: x = 10 is byte 1, shifted right by 5. With 4 bits,
  // an even x is the high half of the byte.
  case 1: return colour((r[x / 8] >> (7 - x % 8)) & 1);
  case 4: return colour((r[x / 2] >> (x % 2 ? 0 : 4)) & 15);
  case 8: return colour(r[x]);
  default: return uint32_t(r[x * 3 + 2]) << 16 | uint32_t(r[x * 3 + 1]) << 8 | r[x * 3];
  }
}

// Takes width x height values 0x00RRGGBB, top row first, and builds a bottom-up 24-bit DIB. The
// zero fill supplies the row padding and the header fields not set below, among them compression
// and colour count.
std::vector<uint8_t> fromColours(int32_t width, int32_t height, const std::vector<uint32_t> &colours) {
  uint32_t rowBytes = (uint32_t(width) * 24 + 31) / 32 * 4;
  std::vector<uint8_t> dib(kHeaderSize + size_t(rowBytes) * size_t(height), 0);
  CvPutLe32(&dib[0], kHeaderSize);
  CvPutLe32(&dib[4], uint32_t(width));
  CvPutLe32(&dib[8], uint32_t(height));
  CvPutLe16(&dib[12], 1);
  CvPutLe16(&dib[14], 24);
  CvPutLe32(&dib[20], rowBytes * uint32_t(height));
  for (int32_t y = 0; y < height; ++y) {
    uint8_t *r = &dib[kHeaderSize + size_t(height - 1 - y) * rowBytes];
    for (int32_t x = 0; x < width; ++x) {
      uint32_t c = colours[size_t(y) * size_t(width) + size_t(x)];
      r[x * 3] = uint8_t(c), r[x * 3 + 1] = uint8_t(c >> 8), r[x * 3 + 2] = uint8_t(c >> 16);
    }
  }
  return dib;
}

// The copy is made before the old picture is freed, so a failed allocation changes nothing and dib
// may even point into b's own block. l must come from a successful check, which also keeps both
// sizes within 16 bits.
uint16_t adopt(SRVBITMAP *b, const uint8_t *dib, const Layout &l) {
  auto *copy = static_cast<uint8_t *>(SrvAlloc(l.total));
  if (!copy) return SRVERR_NOMEM;
  std::memcpy(copy, dib, l.total);
  SrvBitmapClear(b);
  b->marker = SRVBITMAP_DIB;
  b->width = uint16_t(l.width);
  b->height = uint16_t(l.height);
  b->dib = copy;
  b->dibSize = l.total;
  return 0;
}

} // namespace srvdib

extern "C" {

void SrvBitmapInit(SRVBITMAP *b) {
  if (!b) return;
  std::memset(b, 0, sizeof *b);
  // Needed after the zero fill, since marker 0 means that a DIB is held.
  b->marker = SRVBITMAP_NONE;
}

// The record must have been initialised before, because its dib pointer is freed here.
void SrvBitmapClear(SRVBITMAP *b) {
  if (!b) return;
  SrvFree(b->dib);
  SrvBitmapInit(b);
}

int SrvBitmapIsEmpty(const SRVBITMAP *b) { return !b || b->marker != SRVBITMAP_DIB || !b->dib; }

uint16_t SrvBitmapNew(SRVBITMAP **out) {
  if (!out) return SRVERR_FAILED;
  *out = static_cast<SRVBITMAP *>(SrvAlloc(sizeof(SRVBITMAP)));
  if (!*out) return SRVERR_NOMEM;
  SrvBitmapInit(*out);
  return 0;
}

void SrvBitmapFree(SRVBITMAP *b) {
  SrvBitmapClear(b);
  SrvFree(b);
}

uint16_t SrvBitmapCopy(SRVBITMAP *to, const SRVBITMAP *from) {
  if (!to) return SRVERR_FAILED;
  if (to == from) return 0;
  // Unlike SrvBitmapSetDIB, a copy that fails doesn't keep the old picture of the target.
  if (SrvBitmapIsEmpty(from)) return SrvBitmapClear(to), uint16_t{0};
  uint16_t e = SrvBitmapSetDIB(to, from->dib, from->dibSize);
  if (e) SrvBitmapClear(to);
  return e;
}

uint16_t SrvBitmapSetDIB(SRVBITMAP *b, const void *dib, size_t size) {
  if (!b) return SRVERR_FAILED;
  srvdib::Layout l;
  auto *p = static_cast<const uint8_t *>(dib);
  // Bytes behind the DIB's computed end are accepted and not copied. Too few bytes count as a bad
  // picture here.
  if (uint16_t e = srvdib::check(p, size, l)) return e == SRVERR_TRUNCATED ? uint16_t{SRVERR_BADPICTURE} : e;
  return srvdib::adopt(b, p, l);
}

const void *SrvBitmapDIB(const SRVBITMAP *b, uint32_t *size) {
  bool empty = SrvBitmapIsEmpty(b);
  if (size) *size = empty ? 0 : b->dibSize;
  return empty ? nullptr : b->dib;
}

uint32_t SrvBitmapPixel(const SRVBITMAP *b, int x, int y) {
  if (SrvBitmapIsEmpty(b)) return 0;
  srvdib::Layout l;
  // The record keeps no layout, so it is worked out anew for each pixel asked for.
  if (srvdib::check(b->dib, b->dibSize, l)) return 0;
  return srvdib::pixel(b->dib, l, x, y);
}

// Reads in two steps: the header to learn the length, then the rest, with b changed only by the
// final adopt.
uint16_t SrvBitmapReadDIB(SRVBITMAP *b, SRVSTREAM *s) {
  if (!b || !s) return SRVERR_FAILED;
  uint32_t at = SrvStreamTell(s), size = SrvStreamSize(s);
  uint32_t left = at <= size ? size - at : 0;
  uint8_t head[srvdib::kHeaderSize];
  if (left < sizeof head) return SRVERR_BADPICTURE;
  if (uint16_t e = SrvStreamRead(s, head, sizeof head)) return e;
  srvdib::Layout l;
  uint16_t e = srvdib::check(head, sizeof head, l);
  // SRVERR_TRUNCATED is the expected answer for a good header, as only its 40 bytes were offered.
  if (e && e != SRVERR_TRUNCATED) return e;
  // Tested before the buffer is allocated, so a header can't claim more memory than the stream has
  // bytes left.
  if (l.total > left) return SRVERR_BADPICTURE;
  std::vector<uint8_t> dib(l.total);
  std::memcpy(dib.data(), head, sizeof head);
  if ((e = SrvStreamRead(s, dib.data() + sizeof head, l.total - sizeof head)) != 0) return e;
  if ((e = srvdib::check(dib.data(), dib.size(), l)) != 0) return e;
  return srvdib::adopt(b, dib.data(), l);
}

uint16_t SrvBitmapWriteDIB(const SRVBITMAP *b, SRVSTREAM *s) {
  if (!s) return SRVERR_FAILED;
  // The stream form has no way to say "no picture", so an empty one is an error, whereas
  // SrvBinaryWrite writes nothing and answers 0.
  if (SrvBitmapIsEmpty(b)) return SRVERR_BADPICTURE;
  return SrvStreamWrite(s, b->dib, b->dibSize);
}

uint16_t SrvBitmapFromDIB(SRVBITMAP *b, HGLOBAL dib) {
  const void *p = dib ? GlobalLock(dib) : nullptr;
  if (!p) return SRVERR_BADPICTURE;
  // GlobalSize may be larger than the DIB, as blocks can be rounded up; the surplus is dropped.
  uint16_t e = SrvBitmapSetDIB(b, p, GlobalSize(dib));
  GlobalUnlock(dib);
  return e;
}

// The caller owns the returned block. Null stands both for an empty picture and for memory running
// out.
HGLOBAL SrvBitmapToDIB(const SRVBITMAP *b) {
  if (SrvBitmapIsEmpty(b)) return nullptr;
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, b->dibSize);
  void *p = h ? GlobalLock(h) : nullptr;
  if (!p) {
    if (h) GlobalFree(h);
    return nullptr;
  }
  std::memcpy(p, b->dib, b->dibSize);
  GlobalUnlock(h);
  return h;
}

} // extern "C"
