// Bitmaps: device-dependent bitmaps (monochrome and colour), DIB reading
// and writing, LoadBitmap from a module's RT_BITMAP resources, and the
// system bitmaps (OBM_*) drawn here.
//
// Device-dependent bits (CreateBitmap, Get/SetBitmapBits) are rows padded
// to 16 bits: 1 bit per pixel MSB first (1 = white) for monochrome, 3 bytes
// blue-green-red for colour; 4 and 8 bit-per-pixel input takes the VGA
// colours by index. DIBs are read with every header the resources carry
// (40-byte info header, 12-byte core header), 1/4/8/16/24/32 bits per pixel,
// uncompressed or RLE4/RLE8, and bounds-checked against the given size where
// one is known: a truncated resource is refused, never read past its end.
#include <algorithm>
#include <cstring>

#include "gdi_internal.h"
#include "win/kernel.h"
#include "win/le.h"

namespace cvgdi {
namespace {

// Turns device-dependent bits and DIBs into bitmaps and back again, and draws the system bitmaps.
// A DIB passes through parseDib (header and colour table), decodeRows (rows to top-down 0xRRGGBB
// values) and storeRows (clipped into the map), so row order, compression and palette are settled
// before a map is written. The device-dependent calls skip those steps and use setDdbBits or their
// own packing loop. The bitmaps made here come from newBitmap, which refuses more pixels than this
// limit, and parseDib applies the same limit before a buffer is sized from a header.
constexpr long long kMaxPixels = 64ll * 1024 * 1024;

// Serves both setDdbBits and the 4-bit colour table that GetDIBits writes, so an index means the
// same colour in both directions.
const uint32_t kVga16[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                             0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                             0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF}; // as 0xRRGGBB

HBITMAP newBitmap(int w, int h, bool mono) {
  // The product is formed in long long, so two large int sizes cannot wrap round and slip under
  // the limit. Zero sizes pass.
  if (w < 0 || h < 0 || (long long)w * h > kMaxPixels) return nullptr;
  auto o = std::make_unique<GdiObj>();
  o->type = OBJ_BITMAP;
  o->bitmap = std::make_shared<Bitmap>();
  o->bitmap->pm = Pixmap(w, h, mono, 0);
  return static_cast<HBITMAP>(addObject(std::move(o)));
}

// Rounds the bits of a row up to whole 16-bit words. A 17-pixel monochrome row needs 2 words, 4
// bytes; a 3-pixel row at 24 bits has 72 bits, 5 words, 10 bytes.
int ddbRowBytes(int w, int bpp) { return ((w * bpp + 15) / 16) * 2; }

// Reads packed rows, top row first, into the map. A monochrome map is read as 1 bit per pixel
// whatever depth is passed, and the row length follows that choice.
void setDdbBits(Pixmap &pm, int bpp, const uint8_t *bits, size_t size) {
  int row = ddbRowBytes(pm.w, pm.mono ? 1 : bpp);
  if (pm.mono) bpp = 1;
  for (int y = 0; y < pm.h; ++y) {
    const uint8_t *r = bits + size_t(y) * size_t(row);
    // Stops at the first row that is not wholly inside the buffer and leaves the rest of the map
    // as it was. With 2-byte rows and 5 bytes given, rows 0 and 1 are stored and row 2 is not.
    if (size_t(y + 1) * size_t(row) > size) return;
    for (int x = 0; x < pm.w; ++x) {
      uint32_t v = 0;
      switch (bpp) {
      case 1: v = (r[x / 8] >> (7 - x % 8)) & 1 ? 0xFFFFFF : 0; break;
      case 4: v = kVga16[(r[x / 2] >> (x % 2 ? 0 : 4)) & 15]; break;
      // The table has 16 entries, so the low four bits of the byte pick the colour.
      case 8: v = kVga16[r[x] & 15]; break;
      case 16: {
        uint16_t p = CvGetLe16(r + x * 2);
        // Five bits per channel, red highest, scaled so that full intensity stays full: 31 gives
        // 255, 16 gives 131.
        v = ((p >> 10 & 31) * 255 / 31) << 16 | ((p >> 5 & 31) * 255 / 31) << 8 | (p & 31) * 255 / 31;
        break;
      }
      case 24: v = uint32_t(r[x * 3 + 2]) << 16 | uint32_t(r[x * 3 + 1]) << 8 | r[x * 3]; break;
      default: v = uint32_t(r[x * 4 + 2]) << 16 | uint32_t(r[x * 4 + 1]) << 8 | r[x * 4]; break;
      }
      pm.at(x, y) = v;
    }
  }
}

// A parsed DIB header and colour table.
struct Dib {
  int w = 0, h = 0; // h > 0 bottom-up
  int bpp = 0;
  // A 12-byte core header has no compression field, so this default stands for it.
  DWORD compression = BI_RGB;
  // Stays empty above 8 bits per pixel, where the pixels carry their own colours.
  std::vector<uint32_t> colors; // 0xRRGGBB
  size_t headerBytes = 0;       // header + colour table
};

// Fills d from a header and the colour table behind it, and returns false for anything decodeRows
// could not handle. An avail of size_t(-1) means the length is unknown, as in the calls that
// receive bare pointers; the caller must then supply a complete header and table.
bool parseDib(const void *infoPtr, size_t avail, UINT usage, HDC hdc, Dib &d) {
  const uint8_t *p = static_cast<const uint8_t *>(infoPtr);
  if (!p || avail < 12) return false;
  uint32_t size = CvGetLe32(p);
  size_t entry = 4;
  if (size == 12) {
    d.w = CvGetLe16(p + 4);
    // The height is read as signed 16 bits, the width as unsigned. Colour entries after this
    // header take 3 bytes instead of 4.
    d.h = int16_t(CvGetLe16(p + 6));
    d.bpp = CvGetLe16(p + 10);
    entry = 3;
  } else if (size >= 40 && avail >= 40) {
    d.w = int32_t(CvGetLe32(p + 4));
    d.h = int32_t(CvGetLe32(p + 8));
    d.bpp = CvGetLe16(p + 14);
    d.compression = CvGetLe32(p + 16);
  } else {
    return false;
  }
  // Widening the height before abs matters: the most negative 32-bit height has no positive int.
  // Once this check has passed, std::abs(d.h) is in range for the other functions.
  if (d.w <= 0 || d.h == 0 || (long long)d.w * std::abs((long long)d.h) > kMaxPixels) return false;
  if (d.bpp != 1 && d.bpp != 4 && d.bpp != 8 && d.bpp != 16 && d.bpp != 24 && d.bpp != 32) return false;
  // Run-length data must match its depth, RLE8 with 8 bits and RLE4 with 4. Other compression
  // values are refused.
  if (d.compression != BI_RGB && !(d.compression == BI_RLE8 && d.bpp == 8) &&
      !(d.compression == BI_RLE4 && d.bpp == 4))
    return false;
  size_t ncolors = 0;
  if (d.bpp <= 8) {
    ncolors = size_t(1) << d.bpp;
    if (size >= 40) {
      uint32_t used = CvGetLe32(p + 32);
      // A colour count of 0 means the full table for the depth, and a count above it is cut to it.
      // An 8-bit DIB that states 20 has 20 entries; one that states 0 or 300 has 256.
      if (used && used < ncolors) ncolors = used;
    }
  }
  size_t tableStart = size;
  // With DIB_PAL_COLORS the table holds 16-bit palette indices, so 16 colours take 32 bytes
  // instead of 64.
  size_t tableBytes = usage == DIB_PAL_COLORS ? ncolors * 2 : ncolors * entry;
  if (avail != size_t(-1) && tableStart + tableBytes > avail) return false;
  GdiObj *pal = nullptr;
  if (usage == DIB_PAL_COLORS) {
    DC *dc = dcOf(hdc);
    pal = object(dc ? static_cast<HGDIOBJ>(dc->s.palette) : nullptr, OBJ_PAL);
    // Without a palette in the DC, or without a DC, the indices refer to the stock default
    // palette.
    if (!pal) pal = object(GetStockObject(DEFAULT_PALETTE), OBJ_PAL);
  }
  for (size_t i = 0; i < ncolors; ++i) {
    const uint8_t *c = p + tableStart + i * (usage == DIB_PAL_COLORS ? 2 : entry);
    if (usage == DIB_PAL_COLORS) {
      unsigned idx = CvGetLe16(c);
      const auto &e = pal->pal.entries;
      // An index beyond the palette gives black.
      PALETTEENTRY pe = idx < e.size() ? e[idx] : PALETTEENTRY{0, 0, 0, 0};
      d.colors.push_back(uint32_t(pe.peRed) << 16 | uint32_t(pe.peGreen) << 8 | pe.peBlue);
    } else {
      d.colors.push_back(uint32_t(c[2]) << 16 | uint32_t(c[1]) << 8 | c[0]);
    }
  }
  d.headerBytes = tableStart + tableBytes;
  return true;
}

// DIB rows are padded to 32 bits, unlike the 16 bits of ddbRowBytes. Five pixels at 24 bits are
// 120 bits, so 16 bytes.
size_t dibRowBytes(int w, int bpp) { return size_t(((w * bpp + 31) / 32) * 4); }

// Pixel data may hold an index beyond a shortened table; it becomes black instead of reading past
// the end.
uint32_t paletteColor(const Dib &d, unsigned i) { return i < d.colors.size() ? d.colors[i] : 0; }

// Decodes 'lines' rows (DIB order: row 0 is the bottom row for bottom-up
// DIBs) into top-down pixels. Returns the rows decoded, -1 on bad data.
int decodeRows(const Dib &d, const uint8_t *bits, size_t avail, int lines, std::vector<uint32_t> &out) {
  int h = std::abs(d.h);
  // Keeps the row count within the DIB, whatever the caller asks for.
  lines = std::min(lines, h);
  out.assign(size_t(d.w) * size_t(lines), 0);
  if (d.compression != BI_RGB) {
    // RLE: rows bottom-up; escapes 0 0 end of line, 0 1 end, 0 2 dx dy delta.
    std::vector<uint8_t> idx(size_t(d.w) * size_t(h), 0);
    // x and y are the write position in the index buffer, i the read position in the data. The
    // buffer starts as zeros, so pixels that a delta or an early end of line skips take colour 0.
    int x = 0, y = 0;
    size_t i = 0;
    bool four = d.compression == BI_RLE4;
    while (i + 1 < avail && y < h) {
      uint8_t n = bits[i], v = bits[i + 1];
      i += 2;
      if (n) {
        // An encoded run repeats v. For RLE4 its two nibbles alternate, high one first: n = 5 and
        // v = 0x12 give 1 2 1 2 1. Pixels past the right edge are dropped.
        for (int k = 0; k < n && x < d.w; ++k, ++x)
          idx[size_t(y) * size_t(d.w) + size_t(x)] = four ? ((k & 1) ? v & 15 : v >> 4) : v;
      } else if (v == 0) {
        x = 0;
        ++y;
      } else if (v == 1)
        break;
      else if (v == 2) {
        if (i + 1 >= avail) return -1;
        // A delta can move beyond the right or top edge. The x test in the run loops and the y
        // test in the outer loop keep such positions from being written.
        x += bits[i];
        y += bits[i + 1];
        i += 2;
      } else {
        // Literal pixels: v counts pixels, not bytes. Five RLE4 pixels take 3 bytes.
        size_t bytes = four ? (v + 1) / 2 : v;
        if (i + bytes > avail) return -1;
        for (int k = 0; k < v && x < d.w; ++k, ++x) {
          uint8_t b = four ? ((k & 1) ? bits[i + k / 2] & 15 : bits[i + k / 2] >> 4) : bits[i + k];
          idx[size_t(y) * size_t(d.w) + size_t(x)] = b;
        }
        // Literal data is padded to an even length, so those 3 bytes advance i by 4. The step uses
        // the stated length, not the pixels stored, so a run cut at the edge does not put the
        // reader out of step.
        i += (bytes + 1) & ~size_t(1);
      }
    }
    for (int r = 0; r < lines; ++r) {
      // The index buffer is in file order. For a positive height the file starts with the bottom
      // row, which lands last in the output; for a negative height the two reversals cancel when
      // all rows are asked for.
      int src = d.h > 0 ? r : h - 1 - r; // r counts DIB rows from the bottom
      int dstRow = lines - 1 - r;
      for (int c = 0; c < d.w; ++c)
        out[size_t(dstRow) * size_t(d.w) + size_t(c)] =
            paletteColor(d, idx[size_t(src) * size_t(d.w) + size_t(c)]);
    }
    return lines;
  }
  size_t rb = dibRowBytes(d.w, d.bpp);
  // Checked once for all rows, before the first read, so the loop below needs no test of its own.
  if (avail != size_t(-1) && rb * size_t(lines) > avail) return -1;
  for (int r = 0; r < lines; ++r) {
    const uint8_t *row = bits + size_t(r) * rb;
    // With 3 rows, DIB row 0 goes to output row 2 when bottom-up and to output row 0 when
    // top-down.
    int dstRow = d.h > 0 ? lines - 1 - r : r;
    uint32_t *o = &out[size_t(dstRow) * size_t(d.w)];
    for (int x = 0; x < d.w; ++x) {
      switch (d.bpp) {
      case 1: o[x] = paletteColor(d, (row[x / 8] >> (7 - x % 8)) & 1); break;
      case 4: o[x] = paletteColor(d, (row[x / 2] >> (x % 2 ? 0 : 4)) & 15); break;
      case 8: o[x] = paletteColor(d, row[x]); break;
      case 16: {
        uint16_t p = CvGetLe16(row + x * 2);
        o[x] = ((p >> 10 & 31) * 255 / 31) << 16 | ((p >> 5 & 31) * 255 / 31) << 8 | (p & 31) * 255 / 31;
        break;
      }
      case 24: o[x] = uint32_t(row[x * 3 + 2]) << 16 | uint32_t(row[x * 3 + 1]) << 8 | row[x * 3]; break;
      default: o[x] = uint32_t(row[x * 4 + 2]) << 16 | uint32_t(row[x * 4 + 1]) << 8 | row[x * 4]; break;
      }
    }
  }
  return lines;
}

// Decides whether a DIB becomes a monochrome bitmap. Either order of black and white will do,
// because decodeRows has already turned the indices into colours. A 1-bit DIB with other colours,
// or with a single entry, becomes a colour bitmap and keeps them.
bool blackWhiteTable(const Dib &d) {
  return d.bpp == 1 && d.colors.size() == 2 &&
         ((d.colors[0] == 0 && d.colors[1] == 0xFFFFFF) || (d.colors[0] == 0xFFFFFF && d.colors[1] == 0));
}

// Writes pixels into a map (mono maps take the nearest of black and white).
void storeRows(Pixmap &pm, int firstTopRow, const std::vector<uint32_t> &px, int w, int rows) {
  for (int r = 0; r < rows; ++r) {
    int y = firstTopRow + r;
    // Rows outside the map are skipped one by one, so a strip that lies partly above or below it
    // still stores the rows that fit.
    if (y < 0 || y >= pm.h) continue;
    for (int x = 0; x < std::min(w, pm.w); ++x) {
      // The source stride is w, not the map's width; the two may differ when the DIB and the
      // bitmap have different sizes.
      uint32_t v = px[size_t(r) * size_t(w) + size_t(x)];
      pm.at(x, y) = pm.mono ? colorPixel(toColorref(v), true) : v;
    }
  }
}

// Accepts a whole .bmp file or a packed DIB, whose pixels follow the colour table directly. A
// packed DIB begins with its header size, usually 40 or 12, so it is not mistaken for the letters
// BM.
HBITMAP dibToBitmap(HDC hdc, const uint8_t *data, size_t size) {
  if (size >= 14 && data[0] == 'B' && data[1] == 'M') { // a whole .bmp file
    // The file header is 14 bytes long and holds the offset of the pixels, counted from the start
    // of the file, at byte 10.
    uint32_t off = CvGetLe32(data + 10);
    if (off > size) return nullptr;
    Dib d;
    if (!parseDib(data + 14, size - 14, DIB_RGB_COLORS, hdc, d)) return nullptr;
    std::vector<uint32_t> px;
    if (decodeRows(d, data + off, size - off, std::abs(d.h), px) < 0) return nullptr;
    // parseDib has applied the limits that newBitmap checks, so the size is not refused here.
    HBITMAP b = newBitmap(d.w, std::abs(d.h), blackWhiteTable(d));
    storeRows(bitmapOf(b)->pm, 0, px, d.w, std::abs(d.h));
    return b;
  }
  Dib d;
  if (!parseDib(data, size, DIB_RGB_COLORS, hdc, d)) return nullptr;
  std::vector<uint32_t> px;
  if (decodeRows(d, data + d.headerBytes, size - d.headerBytes, std::abs(d.h), px) < 0) return nullptr;
  HBITMAP b = newBitmap(d.w, std::abs(d.h), blackWhiteTable(d));
  storeRows(bitmapOf(b)->pm, 0, px, d.w, std::abs(d.h));
  return b;
}

// --- system bitmaps ----------------------------------------------------------

HBITMAP systemBitmap(int id) {
  int w = 16, h = 16;
  HBITMAP b = newBitmap(w, h, false);
  Pixmap &pm = bitmapOf(b)->pm;
  uint32_t face = toPixel(sysColor(COLOR_BTNFACE)), ink = 0;
  std::fill(pm.px.begin(), pm.px.end(), face);
  // The row or column k narrows from 7 pixels to 1. Pointing down, k = 0 covers x 5 to 11 at y 6
  // and k = 3 is the single point (8, 9).
  auto tri = [&](int dir) { // 0 down, 1 up, 2 right, 3 left: a 7-pixel-wide triangle
    for (int k = 0; k < 4; ++k)
      for (int i = -3 + k; i <= 3 - k; ++i) {
        int x = 0, y = 0;
        switch (dir) {
        case 0:
          x = 8 + i;
          y = 6 + k;
          break;
        case 1:
          x = 8 + i;
          y = 9 - k;
          break;
        case 2:
          x = 6 + k;
          y = 8 + i;
          break;
        default:
          x = 9 - k;
          y = 8 + i;
          break;
        }
        pm.at(x, y) = ink;
      }
  };
  switch (id) {
  case OBM_COMBO:
  case OBM_DNARROW: tri(0); break;
  case OBM_UPARROW: tri(1); break;
  case OBM_RGARROW: tri(2); break;
  case OBM_LFARROW: tri(3); break;
  case OBM_CHECK:
    // The check mark stands on white instead of the button face. Its short stroke falls from (4,
    // 8) to (6, 10), the long one rises from (7, 9) to (12, 4), and each is two pixels thick.
    std::fill(pm.px.begin(), pm.px.end(), 0xFFFFFF);
    for (int i = 0; i < 3; ++i) {
      pm.at(4 + i, 8 + i) = ink;
      pm.at(4 + i, 9 + i) = ink;
    }
    for (int i = 0; i < 6; ++i) {
      pm.at(7 + i, 9 - i) = ink;
      pm.at(7 + i, 10 - i) = ink;
    }
    break;
  case OBM_CLOSE:
    for (int x = 3; x < 13; ++x) {
      pm.at(x, 7) = ink;
      pm.at(x, 8) = ink;
    }
    break;
  // Other ids give a plain horizontal line, so LoadBitmap still gets a bitmap for an id in its
  // range that has no drawing here.
  default:
    for (int x = 4; x < 12; ++x) pm.at(x, 8) = ink;
    break;
  }
  return b;
}

} // namespace
} // namespace cvgdi

using namespace cvgdi;

extern "C" {

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPixel, const void *bits) {
  if (width < 0 || height < 0) return nullptr;
  bool mono = planes * bitsPixel <= 1;
  HBITMAP b = newBitmap(width, height, mono);
  if (b && bits) {
    Pixmap &pm = bitmapOf(b)->pm;
    int bpp = int(planes * bitsPixel);
    // The call carries no length, so the size is worked out from the dimensions. The caller must
    // supply that many bytes, in rows padded to 16 bits.
    setDdbBits(pm, bpp, static_cast<const uint8_t *>(bits), size_t(ddbRowBytes(width, bpp)) * size_t(height));
  }
  return b;
}

// The row length in bm is not read: bmBits must use the 16-bit padding that CreateBitmap works out
// from the width.
HBITMAP CreateBitmapIndirect(const BITMAP *bm) {
  if (!bm) return nullptr;
  return CreateBitmap(bm->bmWidth, bm->bmHeight, bm->bmPlanes, bm->bmBitsPixel, bm->bmBits);
}

// A bitmap like the one the DC draws on: monochrome for a memory DC that
// holds a monochrome bitmap (a fresh memory DC holds its 1x1 monochrome
// default), colour otherwise. A zero size gives a 1x1 monochrome bitmap.
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
  DC *dc = dcOf(hdc);
  if (!dc || width < 0 || height < 0) return nullptr;
  if (width == 0 || height == 0) return newBitmap(1, 1, true);
  bool mono = false;
  if (dc->kind == DcKind::Memory) {
    Bitmap *sel = bitmapOf(dc->s.bitmap);
    // A memory DC without a bitmap record counts as holding the monochrome default.
    mono = !sel || sel->pm.mono;
  }
  return newBitmap(width, height, mono);
}

// The result is an ordinary bitmap that is not discarded by itself; the caller deletes it as
// usual.
HBITMAP CreateDiscardableBitmap(HDC hdc, int width, int height) {
  return CreateCompatibleBitmap(hdc, width, height);
}

HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER *header, DWORD init, const void *bits,
                       const BITMAPINFO *info, UINT usage) {
  if (!header) return nullptr;
  Dib d;
  if (!parseDib(header, size_t(-1), DIB_RGB_COLORS, hdc, d)) return nullptr;
  bool mono = false;
  if (init & CBM_INIT) {
    Dib di;
    if (!info || !parseDib(info, size_t(-1), usage, hdc, di)) return nullptr;
    // The result is monochrome when initial bits are given, their table is black and white and the
    // header asks for 1 bit per pixel. Without CBM_INIT it is a colour bitmap.
    mono = blackWhiteTable(di) && d.bpp == 1;
  }
  HBITMAP b = newBitmap(d.w, std::abs(d.h), mono);
  // SetDIBits cuts the line count to the height in info, so a header taller than the supplied DIB
  // does not ask for rows the DIB lacks.
  if (b && (init & CBM_INIT) && bits) SetDIBits(hdc, b, 0, UINT(std::abs(d.h)), bits, info, usage);
  return b;
}

// Stores a strip of a DIB. bits points to the first row of the strip, not of the whole DIB, and
// the return value is the number of rows decoded, 0 on failure.
int SetDIBits(HDC hdc, HBITMAP bmp, UINT start, UINT lines, const void *bits, const BITMAPINFO *info,
              UINT usage) {
  Bitmap *b = bitmapOf(bmp);
  Dib d;
  if (!b || !bits || !parseDib(info, size_t(-1), usage, hdc, d)) return 0;
  int h = std::abs(d.h);
  if (start >= UINT(h)) return 0;
  lines = std::min(lines, UINT(h) - start);
  std::vector<uint32_t> px;
  Dib part = d;
  // The strip is decoded as a DIB of its own height, with the sign kept because it carries the row
  // order.
  part.h = d.h > 0 ? int(lines) : -int(lines);
  int n = decodeRows(part, static_cast<const uint8_t *>(bits), size_t(-1), int(lines), px);
  if (n <= 0) return 0;
  // Scan line 'start' counts from the bottom of a bottom-up DIB.
  int top = d.h > 0 ? h - int(start) - n : int(start);
  storeRows(b->pm, top, px, d.w, n);
  return n;
}

// Works in two steps for the caller: with null bits it fills in the header and colour table and
// returns the height, and with a buffer it also writes the rows. The header is rewritten in both
// cases, as uncompressed and bottom-up; the depth asked for is kept unless it is 0.
int GetDIBits(HDC hdc, HBITMAP bmp, UINT start, UINT lines, void *bits, LPBITMAPINFO info, UINT usage) {
  Bitmap *b = bitmapOf(bmp);
  if (!b || !info) return 0;
  BITMAPINFOHEADER &hd = info->bmiHeader;
  const Pixmap &pm = b->pm;
  if (hd.biBitCount == 0 || !bits) {
    if (hd.biBitCount == 0) hd.biBitCount = pm.mono ? 1 : 24;
  }
  int bpp = hd.biBitCount;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return 0;
  hd.biSize = sizeof(BITMAPINFOHEADER);
  hd.biWidth = pm.w;
  hd.biHeight = pm.h;
  hd.biPlanes = 1;
  hd.biCompression = BI_RGB;
  // The size of the whole image, even when the call asks for a few lines.
  hd.biSizeImage = DWORD(dibRowBytes(pm.w, bpp) * size_t(pm.h));
  hd.biClrUsed = 0;
  std::vector<uint32_t> table;
  if (bpp == 1) table = {0x000000, 0xFFFFFF};
  if (bpp == 4) table.assign(kVga16, kVga16 + 16);
  if (bpp == 8) {
    // The 8-bit table is a 6x6x6 colour cube in steps of 51, 216 entries, followed by 40 greys
    // from 0 to 255, which makes 256.
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 6; ++g)
        for (int bl = 0; bl < 6; ++bl)
          table.push_back(uint32_t(r * 51) << 16 | uint32_t(g * 51) << 8 | uint32_t(bl * 51));
    for (int i = 0; i < 40; ++i) {
      uint32_t v = uint32_t(i * 255 / 39);
      table.push_back(v << 16 | v << 8 | v);
    }
  }
  // The caller's info must have room for the whole table: 2, 16 or 256 entries for 1, 4 or 8 bits.
  // Deeper formats have an empty table and write none.
  if (usage == DIB_RGB_COLORS)
    for (size_t i = 0; i < table.size(); ++i) {
      info->bmiColors[i].rgbRed = BYTE(table[i] >> 16);
      info->bmiColors[i].rgbGreen = BYTE(table[i] >> 8);
      info->bmiColors[i].rgbBlue = BYTE(table[i]);
      info->bmiColors[i].rgbReserved = 0;
    }
  if (!bits) return pm.h;
  if (start >= UINT(pm.h)) return 0;
  lines = std::min(lines, UINT(pm.h) - start);
  // Finds the table entry with the smallest squared RGB distance. On a tie the first entry wins,
  // so pure white in 8 bits is cube entry 215, not the last grey, 255.
  auto nearest = [&](uint32_t v) {
    unsigned best = 0;
    long bestD = -1;
    for (unsigned i = 0; i < table.size(); ++i) {
      long dr = long(table[i] >> 16 & 255) - long(v >> 16 & 255),
           dg = long(table[i] >> 8 & 255) - long(v >> 8 & 255), db = long(table[i] & 255) - long(v & 255);
      long dd = dr * dr + dg * dg + db * db;
      if (bestD < 0 || dd < bestD) {
        bestD = dd;
        best = i;
      }
    }
    return best;
  };
  size_t rb = dibRowBytes(pm.w, bpp);
  uint8_t *out = static_cast<uint8_t *>(bits);
  for (UINT r = 0; r < lines; ++r) {
    // The first row written is DIB row start, counted from the bottom: with height 10 and start 2
    // it is map row 7. This matches the placement in SetDIBits.
    int y = pm.h - 1 - int(start + r); // bottom-up rows
    uint8_t *row = out + size_t(r) * rb;
    // The 1-bit and 4-bit cases OR pixels into the row, so it must start at zero. This also clears
    // the padding and the fourth byte of 32-bit pixels.
    std::memset(row, 0, rb);
    for (int x = 0; x < pm.w; ++x) {
      uint32_t v = pm.at(x, y);
      switch (bpp) {
      case 1:
        // A monochrome map needs no colour search. In a colour map 0x808080 is a little nearer to
        // white and sets the bit; 0x7F7F7F does not.
        if (pm.mono ? v != 0 : nearest(v)) row[x / 8] |= uint8_t(0x80 >> (x % 8));
        break;
      case 4: row[x / 2] |= uint8_t(nearest(v) << (x % 2 ? 0 : 4)); break;
      case 8: row[x] = uint8_t(nearest(v)); break;
      case 24:
        row[x * 3] = BYTE(v);
        row[x * 3 + 1] = BYTE(v >> 8);
        row[x * 3 + 2] = BYTE(v >> 16);
        break;
      default:
        row[x * 4] = BYTE(v);
        row[x * 4 + 1] = BYTE(v >> 8);
        row[x * 4 + 2] = BYTE(v >> 16);
        break;
      }
    }
  }
  return int(lines);
}

int StretchDIBits(HDC hdc, int x, int y, int cx, int cy, int srcx, int srcy, int srccx, int srccy,
                  const void *bits, const BITMAPINFO *info, UINT usage, DWORD rop) {
  DC *dc = dcOf(hdc);
  Dib d;
  if (!dc || !bits || !parseDib(info, size_t(-1), usage, hdc, d)) return 0;
  // The DIB is decoded whole into a temporary colour bitmap, so that StretchBlt can do the
  // scaling, clipping and raster operation.
  HBITMAP tmp = newBitmap(d.w, std::abs(d.h), false);
  if (!tmp) return 0;
  std::vector<uint32_t> px;
  int n = decodeRows(d, static_cast<const uint8_t *>(bits), size_t(-1), std::abs(d.h), px);
  if (n > 0) storeRows(bitmapOf(tmp)->pm, 0, px, d.w, n);
  HDC mem = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mem, tmp);
  // DIB source coordinates count rows from the bottom.
  int top = d.h > 0 ? std::abs(d.h) - srcy - srccy : srcy;
  StretchBlt(hdc, x, y, cx, cy, mem, srcx, top, srccx, srccy, rop);
  // The temporary bitmap must leave the DC before it is deleted, since GDI does not delete a
  // bitmap that is still selected.
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(tmp);
  return n;
}

int SetDIBitsToDevice(HDC hdc, int x, int y, int cx, int cy, int srcx, int srcy, UINT start, UINT lines,
                      const void *bits, const BITMAPINFO *info, UINT usage) {
  DC *dc = dcOf(hdc);
  Dib d;
  if (!dc || !bits || !parseDib(info, size_t(-1), usage, hdc, d)) return 0;
  (void)start;
  (void)lines;
  // Source and target have the same extent, so StretchDIBits copies without scaling.
  return StretchDIBits(hdc, x, y, cx, cy, srcx, srcy, cx, cy, bits, info, usage, SRCCOPY) ? int(std::abs(d.h))
                                                                                          : 0;
}

LONG GetBitmapBits(HBITMAP bmp, LONG size, void *bits) {
  Bitmap *b = bitmapOf(bmp);
  if (!b || size < 0) return 0;
  const Pixmap &pm = b->pm;
  // Colour bitmaps are handed out at 24 bits per pixel, even when they were created from 4-bit or
  // 8-bit input. Callers should size their buffer from the null-bits call, not from the original
  // depth.
  int bpp = pm.mono ? 1 : 24, row = ddbRowBytes(pm.w, bpp);
  LONG total = LONG(row) * pm.h;
  if (!bits) return total;
  std::vector<uint8_t> out(size_t(total), 0);
  for (int y = 0; y < pm.h; ++y)
    for (int x = 0; x < pm.w; ++x) {
      uint8_t *r = out.data() + size_t(y) * size_t(row);
      uint32_t v = pm.at(x, y);
      if (pm.mono) {
        if (v) r[x / 8] |= uint8_t(0x80 >> (x % 8));
      } else {
        r[x * 3] = BYTE(v);
        r[x * 3 + 1] = BYTE(v >> 8);
        r[x * 3 + 2] = BYTE(v >> 16);
      }
    }
  // The rows are built in full first and then cut to the caller's size, so a short buffer gets the
  // leading bytes and is not overrun.
  LONG n = std::min(size, total);
  std::memcpy(bits, out.data(), size_t(n));
  return n;
}

LONG SetBitmapBits(HBITMAP bmp, DWORD size, const void *bits) {
  Bitmap *b = bitmapOf(bmp);
  if (!b || !bits) return 0;
  // Expects the layout that GetBitmapBits returns, so bits read from a bitmap can be put back
  // unchanged.
  int bpp = b->pm.mono ? 1 : 24;
  setDdbBits(b->pm, bpp, static_cast<const uint8_t *>(bits), size);
  return LONG(std::min<size_t>(size, size_t(ddbRowBytes(b->pm.w, bpp)) * size_t(b->pm.h)));
}

// Returns the size stored by SetBitmapDimension, which is separate from the pixel size. Width is
// in the low word and height in the high word: 100 by 50 gives 0x00320064.
DWORD GetBitmapDimension(HBITMAP bmp) {
  Bitmap *b = bitmapOf(bmp);
  return b ? DWORD(MAKELONG(WORD(b->dimension.cx), WORD(b->dimension.cy))) : 0;
}

DWORD SetBitmapDimension(HBITMAP bmp, int x, int y) {
  Bitmap *b = bitmapOf(bmp);
  if (!b) return 0;
  // Taken before the new size is stored, because the caller gets the previous one.
  DWORD old = DWORD(MAKELONG(WORD(b->dimension.cx), WORD(b->dimension.cy)));
  b->dimension = SIZE{x, y};
  return old;
}

// Without an instance the name must be an integer id in the system bitmap range, and the bitmap is
// drawn afresh. With one, the bitmap is decoded from the module's resource. In both cases the
// caller gets a new bitmap to delete.
HBITMAP LoadBitmap(HINSTANCE inst, LPCSTR name) {
  if (!inst) {
    if (!IS_INTRESOURCE(name)) return nullptr;
    int id = int(reinterpret_cast<uintptr_t>(name));
    if (id < 32734 || id > 32767) return nullptr;
    return systemBitmap(id);
  }
  HRSRC r = FindResource(inst, name, RT_BITMAP);
  if (!r) return nullptr;
  HGLOBAL g = LoadResource(inst, r);
  const void *data = g ? LockResource(g) : nullptr;
  DWORD size = SizeofResource(inst, r);
  if (!data || size == 0) return nullptr;
  // No DC is needed, as dibToBitmap reads its tables as RGB colours. The resource size goes along
  // as the bound for the header, table and pixel checks.
  return dibToBitmap(nullptr, static_cast<const uint8_t *>(data), size);
}

} // extern "C"
