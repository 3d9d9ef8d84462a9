// The stored record of the Bitmap object (fmbitmap.h), little-endian, after
// the FormObj part of the object's record:
//
//   version 7: raster operation (4), frame (7), marker (2), DIB when the
//              marker is 0, zoom (2)
//   version 6: frame, marker, DIB, zoom (the raster operation keeps SRCCOPY)
//   version 5: marker, DIB, zoom
//   version 4: presence word (0: nothing more), marker, DIB, zoom
//   version 3: presence word, marker, DIB, one skipped word (zoom 100)
//   version 2: presence word, marker, old device bitmap, one skipped word
//   version 1: presence word, one skipped word, marker, old device bitmap
//
// A marker other than 0 is an empty picture and nothing of it follows. The
// DIB says its own length and is checked against the bytes of the record;
// so is the old device bitmap, whose width, height, bytes per row and
// planes are compared with what is left before a byte of its bits is read.
// Any fault leaves the object as it was and answers FMERR_READ.
#include "fmbitmap.h"

#include "fmerrors.h"

#include <win/le.h>
#include <windows.h>

#include <cstring>
#include <vector>

namespace {

constexpr size_t kOldHeader = 14;

struct Reader {
  const uint8_t *p;
  size_t n, at = 0;
  bool failed = false;
  bool need(size_t k) { return !failed && (failed = n - at < k) == false; }
  uint16_t u16() { return need(2) ? (at += 2, CvGetLe16(p + at - 2)) : 0; }
  uint32_t u32() { return need(4) ? (at += 4, CvGetLe32(p + at - 4)) : 0; }
  void skip(size_t k) {
    if (need(k)) at += k;
  }
};

void readFrame(Reader &r, FRAMEVALUE &f) {
  if (!r.need(7)) return;
  f.style = r.p[r.at];
  f.colour = CvGetLe32(r.p + r.at + 1);
  f.thickness = int16_t(CvGetLe16(r.p + r.at + 5));
  r.at += 7;
}

// The picture after a marker: a DIB (new) or an old device bitmap.
void readPicture(Reader &r, bool old, SRVBITMAP &picture) {
  int16_t marker = int16_t(r.u16());
  if (r.failed || marker != SRVBITMAP_DIB) return;
  size_t used = 0;
  uint16_t e = old ? BMreadOldBitmap(r.p + r.at, r.n - r.at, &used, &picture) : 0;
  if (!old) {
    e = SrvBitmapSetDIB(&picture, r.p + r.at, r.n - r.at);
    used = picture.dibSize;
  }
  if (e) r.failed = true;
  r.at += e ? 0 : used;
}

} // namespace

uint16_t BMreadOldBitmap(const uint8_t *data, size_t size, size_t *used, SRVBITMAP *picture) {
  if (size < kOldHeader) return FMERR_READ;
  BITMAP bm{};
  bm.bmType = CvGetLe16(data);
  bm.bmWidth = CvGetLe16(data + 2);
  bm.bmHeight = CvGetLe16(data + 4);
  bm.bmWidthBytes = CvGetLe16(data + 6);
  bm.bmPlanes = data[8];
  bm.bmBitsPixel = data[9];
  uint64_t bits = uint64_t(bm.bmHeight) * uint64_t(bm.bmWidthBytes) * bm.bmPlanes;
  uint64_t rowNeeds = (uint64_t(bm.bmWidth) * bm.bmBitsPixel + 15) / 16 * 2;
  if (bm.bmWidth < 1 || bm.bmHeight < 1 || bm.bmPlanes != 1 || uint64_t(bm.bmWidthBytes) < rowNeeds ||
      (bm.bmBitsPixel != 1 && bm.bmBitsPixel != 4 && bm.bmBitsPixel != 8 && bm.bmBitsPixel != 24) ||
      bits > size - kOldHeader)
    return FMERR_READ;
  std::vector<uint8_t> copy(data + kOldHeader, data + kOldHeader + bits);
  bm.bmBits = copy.data();
  HBITMAP ddb = CreateBitmapIndirect(&bm);
  if (!ddb) return FMERR_READ;
  uint16_t e = SrvBitmapFromDDB(picture, ddb, nullptr) ? uint16_t{FMERR_READ} : uint16_t{0};
  DeleteObject(ddb);
  *used = kOldHeader + size_t(bits);
  return e;
}

uint16_t BMreadRecord(FORMBITMAP *b, const uint8_t *data, size_t size, uint16_t version) {
  Reader r{data, size};
  FRAMEVALUE frame = b->frame;
  uint32_t rop = b->rop;
  int16_t zoom = b->zoom;
  SRVBITMAP picture;
  SrvBitmapInit(&picture);
  bool present = true;
  if (version == 7) rop = r.u32();
  if (version >= 6) readFrame(r, frame);
  if (version <= 4) present = r.u16() != 0;
  if (present && version == 1) r.skip(2);
  if (present) readPicture(r, version <= 2, picture);
  if (present && version >= 4) zoom = int16_t(r.u16());
  if (present && (version == 2 || version == 3)) r.skip(2);
  if (version <= 3) zoom = BM_ZOOMDEFAULT, rop = BM_SRCCOPY;
  if (version == 6) rop = BM_SRCCOPY;
  if (r.failed) return SrvBitmapClear(&picture), uint16_t{FMERR_READ};
  SrvBitmapClear(&b->picture);
  b->picture = picture;
  b->frame = frame;
  b->rop = rop;
  b->zoom = zoom;
  return 0;
}

uint16_t BMwriteRecord(const FORMBITMAP *b, SRVSTREAM *s) {
  std::vector<uint8_t> out;
  CvAppendLe32(out, b->rop);
  out.push_back(b->frame.style);
  CvAppendLe32(out, b->frame.colour);
  CvAppendLe16(out, uint16_t(b->frame.thickness));
  bool empty = SrvBitmapIsEmpty(&b->picture);
  CvAppendLe16(out, uint16_t(empty ? SRVBITMAP_NONE : SRVBITMAP_DIB));
  if (!empty) out.insert(out.end(), b->picture.dib, b->picture.dib + b->picture.dibSize);
  CvAppendLe16(out, uint16_t(b->zoom));
  return SrvStreamWriteRecord(s, BMREC_BITMAP, out.data(), out.size());
}
