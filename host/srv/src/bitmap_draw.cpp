// Pictures on devices (srvbitmap.h): size at a zoom, the zoom that fits,
// drawing through GDI's StretchDIBits clipped to the inner rectangle,
// palette realisation, and the exchange with device bitmaps (a GDI bitmap
// read back as a 24-bit DIB; a DIB turned into a GDI bitmap with a palette
// of its colour table).
#include "bitmap_dib.h"
#include "internal.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The product is taken in 64 bits and the division drops the fraction, so 3 pixels at 50 percent
// give 1 and a single pixel gives 0.
int32_t scaled(int32_t pixels, int zoom) { return int32_t(int64_t(pixels) * zoom / 100); }

// Checks the stored DIB again on each call, so callers use the offsets in l only after they have
// been tested against dibSize; l counts only when this returns true.
bool layoutOf(const SRVBITMAP *b, srvdib::Layout &l) {
  return !SrvBitmapIsEmpty(b) && srvdib::check(b->dib, b->dibSize, l) == 0;
}

} // namespace

extern "C" {

// Either result pointer may be null; an empty picture measures 0 by 0.
void SrvBitmapSize(const SRVBITMAP *b, int zoomX, int zoomY, int32_t *width, int32_t *height) {
  bool empty = SrvBitmapIsEmpty(b);
  if (width) *width = empty ? 0 : scaled(b->width, zoomX);
  if (height) *height = empty ? 0 : scaled(b->height, zoomY);
}

int16_t SrvBitmapFitZoom(const SRVBITMAP *b, int32_t width, int32_t height) {
  if (SrvBitmapIsEmpty(b)) return 100;
  // Each axis gives its own percentage and the smaller one wins: a 200 x 100 picture in 300 x 120
  // yields 150 and 120, so 120. A negative area counts as 0, which the clamp then lifts to 1.
  int64_t zx = int64_t(std::max(width, 0)) * 100 / b->width;
  int64_t zy = int64_t(std::max(height, 0)) * 100 / b->height;
  return int16_t(std::clamp<int64_t>(std::min(zx, zy), 1, 0x7FFF));
}

uint16_t SrvBitmapDraw(const SRVBITMAP *b, HDC dc, const RECT *inner, POINT origin, int zoomX, int zoomY,
                       uint32_t rop) {
  srvdib::Layout l;
  if (!dc || !inner || !layoutOf(b, l)) return SRVERR_FAILED;
  int32_t w = scaled(l.width, zoomX), h = scaled(l.height, zoomY);
  // A picture scaled away to nothing counts as drawn, not as an error.
  if (w <= 0 || h <= 0) return 0;
  // The clip and the stretch mode changed below belong to the caller's DC; RestoreDC puts both
  // back.
  int saved = SaveDC(dc);
  IntersectClipRect(dc, inner->left, inner->top, inner->right, inner->bottom);
  SetStretchBltMode(dc, COLORONCOLOR);
  auto *info = reinterpret_cast<const BITMAPINFO *>(b->dib);
  int drawn = StretchDIBits(dc, inner->left + origin.x, inner->top + origin.y, w, h, 0, 0, l.width, l.height,
                            b->dib + l.bitsStart, info, DIB_RGB_COLORS, rop);
  RestoreDC(dc, saved);
  return drawn > 0 ? uint16_t{0} : uint16_t{SRVERR_FAILED};
}

int SrvBitmapRealizePalette(const SRVBITMAP *, HDC dc) {
  // Only a palette device has colours to change; the displays here have none.
  if (!dc || !(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE)) return 0;
  return int(RealizePalette(dc));
}

uint16_t SrvBitmapFromDDB(SRVBITMAP *b, HBITMAP ddb, HPALETTE) {
  BITMAP bm{};
  if (!b || !ddb || !GetObject(ddb, sizeof bm, &bm) || bm.bmWidth < 1 || bm.bmHeight < 1)
    return SRVERR_BADPICTURE;
  // Tested before the side limit, so a bitmap that breaks both reports SRVERR_PICTURETOOBIG.
  if (uint64_t(bm.bmWidth) * uint64_t(bm.bmHeight) > SRVBITMAP_MAXPIXELS) return SRVERR_PICTURETOOBIG;
  if (bm.bmWidth > 65535 || bm.bmHeight > 65535) return SRVERR_BADPICTURE;
  BITMAPINFO info{};
  info.bmiHeader.biSize = srvdib::kHeaderSize;
  info.bmiHeader.biBitCount = 24;
  // Rows are padded to 4 bytes: 5 pixels are 120 bits, which round up to 16 bytes.
  uint32_t rowBytes = (uint32_t(bm.bmWidth) * 24 + 31) / 32 * 4;
  std::vector<uint8_t> dib(srvdib::kHeaderSize + size_t(rowBytes) * size_t(bm.bmHeight));
  HDC screen = GetDC(nullptr);
  int rows =
      GetDIBits(screen, ddb, 0, UINT(bm.bmHeight), dib.data() + srvdib::kHeaderSize, &info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  if (rows != bm.bmHeight) return SRVERR_BADPICTURE;
  // Zero means no colour table, so the pixels start right after the header, where they were read
  // to.
  info.bmiHeader.biClrUsed = 0;
  std::memcpy(dib.data(), &info.bmiHeader, srvdib::kHeaderSize);
  return SrvBitmapSetDIB(b, dib.data(), dib.size());
}

uint16_t SrvBitmapDuplicate(const SRVBITMAP *b, HBITMAP *ddb, HPALETTE *palette) {
  // Cleared before any check, so SrvBitmapToClipboard can test both handles after a failure. On
  // success the caller owns them.
  if (ddb) *ddb = nullptr;
  if (palette) *palette = nullptr;
  srvdib::Layout l;
  if (!ddb || !layoutOf(b, l)) return SRVERR_FAILED;
  auto *info = reinterpret_cast<const BITMAPINFO *>(b->dib);
  HDC screen = GetDC(nullptr);
  *ddb = CreateDIBitmap(screen, &info->bmiHeader, CBM_INIT, b->dib + l.bitsStart, info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  if (!*ddb) return SRVERR_NOMEM;
  if (palette && l.colours) {
    std::vector<uint8_t> block(sizeof(LOGPALETTE) + l.colours * sizeof(PALETTEENTRY));
    auto *lp = reinterpret_cast<LOGPALETTE *>(block.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = WORD(l.colours);
    for (uint32_t i = 0; i < l.colours; ++i) {
      const uint8_t *q = b->dib + srvdib::kHeaderSize + i * 4;
      // Colour table entries are stored blue, green, red, while a PALETTEENTRY starts with red:
      // bytes 10, 20, 30 become 30, 20, 10.
      lp->palPalEntry[i] = PALETTEENTRY{q[2], q[1], q[0], 0};
    }
    *palette = CreatePalette(lp);
  }
  return 0;
}

} // extern "C"
