// Block transfers: PatBlt, BitBlt and StretchBlt with every ternary raster
// operation, and the conversions between colour and monochrome pixels.
//
// A ternary code's bits 16..23 are its truth table: bit (P<<2 | S<<1 | D)
// gives the result for pattern P, source S and destination D, applied to
// every bit of the pixel. Monochrome pixels are all-zero or all-one words,
// so the same table works on both kinds of map.
//
// Conversions, as the original platform does them:
//   colour source -> monochrome destination: a source pixel equal to the
//     source DC's background colour becomes 1 (white), every other 0;
//   monochrome source -> colour destination: 1 bits take the destination
//     DC's background colour, 0 bits its text colour.
// Stretching samples the nearest source pixel (pixel centres), mirroring
// when a width or height is negative.
#include <algorithm>
#include <cmath>

#include "gdi_internal.h"

namespace cvgdi {
namespace {

bool usesSource(DWORD rop) {
  unsigned c = (rop >> 16) & 0xFF;
  return ((c >> 2) ^ c) & 0x33;
}
bool usesPattern(DWORD rop) {
  unsigned c = (rop >> 16) & 0xFF;
  return ((c >> 4) ^ c) & 0x0F;
}

// Destination rectangle in device units from a logical origin and size;
// flipped when the mapping or the size runs backwards.
struct Span {
  int start, len; // device pixels; len may be negative (mirrored)
};

} // namespace

// The general transfer: dst device rectangle (x, y, w, h) from src device
// rectangle (sx, sy, sw, sh); src may be null when the code needs no source.
bool blit(DC &dst, int x, int y, int w, int h, DC *src, int sx, int sy, int sw, int sh, DWORD rop) {
  Target t = targetOf(dst);
  if (!t.pm) return true;
  bool needS = usesSource(rop), needP = usesPattern(rop);
  Target st;
  std::vector<uint32_t> copy;
  int sw0 = 0;
  if (needS) {
    if (!src) return false;
    st = targetOf(*src);
    if (!st.pm) return true;
  }
  // Normalise the destination rectangle; a flip moves into the sampling.
  bool flipX = false, flipY = false;
  if (w < 0) {
    x += w;
    w = -w;
    flipX = true;
  }
  if (h < 0) {
    y += h;
    h = -h;
    flipY = true;
  }
  if (needS) {
    if (sw < 0) {
      sx += sw;
      sw = -sw;
      flipX = !flipX;
    }
    if (sh < 0) {
      sy += sh;
      sh = -sh;
      flipY = !flipY;
    }
    if (sw == 0 || sh == 0) return true;
    // A snapshot of the source area, so overlapping transfers read the
    // pixels as they were before the call.
    sw0 = sw;
    copy.assign(size_t(sw) * size_t(sh), 0);
    for (int j = 0; j < sh; ++j)
      for (int i = 0; i < sw; ++i) {
        int px = sx + i + st.ox, py = sy + j + st.oy;
        copy[size_t(j) * size_t(sw) + size_t(i)] = st.pm->inside(px, py) ? st.pm->at(px, py) : 0xFFFFFFFFu;
      }
  }
  if (w == 0 || h == 0) return true;
  BrushSource pat;
  if (needP) pat = brushSource(dst, dst.s.brush, t.mono, true);
  bool srcMono = needS && st.pm->mono;
  uint32_t srcBk = needS ? colorPixel(src->s.bk, false) : 0;
  uint32_t dstBk = colorPixel(dst.s.bk, t.mono), dstText = colorPixel(dst.s.text, t.mono);
  RECT box{x, y, x + w, y + h};
  for (const RECT &r : t.vis.rects()) {
    int x0 = std::max({r.left, box.left, -t.ox}), x1 = std::min({r.right, box.right, t.pm->w - t.ox});
    int y0 = std::max({r.top, box.top, -t.oy}), y1 = std::min({r.bottom, box.bottom, t.pm->h - t.oy});
    for (int py = y0; py < y1; ++py)
      for (int px = x0; px < x1; ++px) {
        uint32_t &d = t.pm->at(px + t.ox, py + t.oy);
        uint32_t s = 0, p = 0;
        if (needS) {
          int i = int((px - x + 0.5) * sw / w), j = int((py - y + 0.5) * sh / h);
          if (flipX) i = sw - 1 - i;
          if (flipY) j = sh - 1 - j;
          uint32_t v = copy[size_t(j) * size_t(sw0) + size_t(i)];
          if (v == 0xFFFFFFFFu) continue; // outside the source surface
          if (srcMono && !t.mono)
            s = v ? dstBk : dstText;
          else if (!srcMono && t.mono)
            s = v == srcBk ? 0xFFFFFF : 0;
          else
            s = v;
        }
        if (needP && !pat.pixel(px, py, p)) p = 0;
        d = rop3(rop, p, s, d);
      }
  }
  printMarkDirty(dst);
  return true;
}

} // namespace cvgdi

using namespace cvgdi;

extern "C" {

BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
  DC *dc = dcOf(hdc);
  if (!dc) return FALSE;
  if (usesSource(rop)) return FALSE;
  POINT a = toDevice(*dc, x, y), b = toDevice(*dc, x + w, y + h);
  return blit(*dc, a.x, a.y, b.x - a.x, b.y - a.y, nullptr, 0, 0, 0, 0, rop);
}

BOOL StretchBlt(HDC hdst, int x, int y, int w, int h, HDC hsrc, int sx, int sy, int sw, int sh, DWORD rop) {
  DC *dst = dcOf(hdst);
  if (!dst) return FALSE;
  POINT a = toDevice(*dst, x, y), b = toDevice(*dst, x + w, y + h);
  if (!usesSource(rop)) return blit(*dst, a.x, a.y, b.x - a.x, b.y - a.y, nullptr, 0, 0, 0, 0, rop);
  DC *src = dcOf(hsrc);
  if (!src) return FALSE;
  POINT c = toDevice(*src, sx, sy), d = toDevice(*src, sx + sw, sy + sh);
  return blit(*dst, a.x, a.y, b.x - a.x, b.y - a.y, src, c.x, c.y, d.x - c.x, d.y - c.y, rop);
}

BOOL BitBlt(HDC hdst, int x, int y, int w, int h, HDC hsrc, int sx, int sy, DWORD rop) {
  DC *dst = dcOf(hdst);
  if (!dst) return FALSE;
  POINT a = toDevice(*dst, x, y), b = toDevice(*dst, x + w, y + h);
  if (!usesSource(rop)) return blit(*dst, a.x, a.y, b.x - a.x, b.y - a.y, nullptr, 0, 0, 0, 0, rop);
  DC *src = dcOf(hsrc);
  if (!src) return FALSE;
  // The source covers the same logical size in the source DC's mapping.
  POINT c = toDevice(*src, sx, sy), d = toDevice(*src, sx + w, sy + h);
  return blit(*dst, a.x, a.y, b.x - a.x, b.y - a.y, src, c.x, c.y, d.x - c.x, d.y - c.y, rop);
}

} // extern "C"
