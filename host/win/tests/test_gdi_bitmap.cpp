// Bitmaps: DIBs of every depth in and out, device-dependent bits, bitmaps
// from the program's resources (a truncated one is refused), and recolouring
// a button bitmap through a monochrome mask.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <vector>

namespace {

// Checks bitmaps by selecting them into a memory DC and comparing GetPixel with expected colours.
// Sel holds such a DC for one scope: it restores the previous object and deletes the DC, while the
// bitmap stays the test's own. Info describes pixel data handed to CreateDIBitmap and also
// receives the header that GetDIBits fills in. Expected pixels are written top row first, so the
// tests turn rows around where the memory layout is bottom-up.
struct Sel {
  HDC dc;
  HGDIOBJ old;
  // dc is declared before old and so is initialised first; SelectObject needs it.
  Sel(HBITMAP b) : dc(CreateCompatibleDC(nullptr)), old(SelectObject(dc, b)) {}
  ~Sel() {
    SelectObject(dc, old);
    DeleteDC(dc);
  }
};

// A BITMAPINFO with room for 256 colours.
struct Info {
  // Header and colour table must stay adjacent and in this order, because get() hands both out as
  // one BITMAPINFO.
  BITMAPINFOHEADER h{};
  RGBQUAD colors[256]{};
  BITMAPINFO *get() { return reinterpret_cast<BITMAPINFO *>(this); }
};

TEST(GdiBitmap, DibsOfEveryDepth) {
  const COLORREF want[2][3] = {{RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)},
                               {RGB(255, 255, 255), RGB(0, 0, 0), RGB(255, 0, 0)}};
  struct Case {
    int bpp;
    bool topDown;
  } cases[] = {{1, false}, {4, false}, {8, true}, {24, false}, {24, true}, {32, false}};
  for (const Case &c : cases) {
    Info info;
    info.h.biSize = sizeof(BITMAPINFOHEADER);
    info.h.biWidth = 3;
    // A negative height marks a top-down DIB, whose first row in memory is the top one.
    info.h.biHeight = c.topDown ? -2 : 2;
    info.h.biPlanes = 1;
    info.h.biBitCount = WORD(c.bpp);
    // Palette: 0 red, 1 green, 2 blue, 3 white, 4 black (1 bit: black, white).
    const COLORREF pal[5] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 255, 255), 0};
    for (int i = 0; i < 5; ++i) {
      info.colors[i].rgbRed = GetRValue(pal[i]);
      info.colors[i].rgbGreen = GetGValue(pal[i]);
      info.colors[i].rgbBlue = GetBValue(pal[i]);
    }
    // The palette indices of the colours in want, for 4 and 8 bits.
    const int idx[2][3] = {{0, 1, 2}, {3, 4, 0}};
    if (c.bpp == 1) {
      info.colors[0] = RGBQUAD{0, 0, 0, 0};
      info.colors[1] = RGBQUAD{255, 255, 255, 0};
    }
    // DIB rows are padded to 32 bits: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3 words,
    // so 12 bytes.
    int rowBytes = ((3 * c.bpp + 31) / 32) * 4;
    std::vector<BYTE> bits(size_t(rowBytes) * 2, 0);
    for (int y = 0; y < 2; ++y) {
      // Bottom-up, picture row 0 goes to memory row 1.
      int row = c.topDown ? y : 1 - y;
      BYTE *p = bits.data() + row * rowBytes;
      for (int x = 0; x < 3; ++x) {
        COLORREF col = want[y][x];
        switch (c.bpp) {
        case 1:
          // The leftmost pixel is the highest bit, so x = 1 sets 0x40. Colours other than white
          // leave their bit 0.
          if (col == RGB(255, 255, 255)) p[0] |= BYTE(0x80 >> x);
          break;
        // Two pixels share a byte, the left one in the high half: indices 0, 1, 2 become 0x01,
        // 0x20.
        case 4: p[x / 2] |= BYTE(idx[y][x] << (x % 2 ? 0 : 4)); break;
        case 8: p[x] = BYTE(idx[y][x]); break;
        default: {
          // 3 or 4 bytes per pixel, blue first; the fourth byte stays 0.
          int n = c.bpp / 8;
          p[x * n] = GetBValue(col);
          p[x * n + 1] = GetGValue(col);
          p[x * n + 2] = GetRValue(col);
        }
        }
      }
    }
    HBITMAP b = CreateDIBitmap(nullptr, &info.h, CBM_INIT, bits.data(), info.get(), DIB_RGB_COLORS);
    ASSERT_NE(b, nullptr) << c.bpp;
    Sel s(b);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) {
        COLORREF expect = want[y][x];
        if (c.bpp == 1) expect = expect == RGB(255, 255, 255) ? expect : RGB(0, 0, 0);
        EXPECT_EQ(GetPixel(s.dc, x, y), expect) << "bpp " << c.bpp << " at " << x << "," << y;
      }
    DeleteObject(b);
  }
}

TEST(GdiBitmap, GetDibitsRoundTrip) {
  HBITMAP b = CreateBitmap(5, 3, 1, 24, nullptr);
  {
    // The inner scope takes the bitmap out of the DC again, since GetDIBits wants it unselected.
    Sel s(b);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) SetPixel(s.dc, x, y, RGB(x * 50, y * 80, 7));
  }
  Info info;
  info.h.biSize = sizeof(BITMAPINFOHEADER);
  info.h.biBitCount = 24;
  // With no buffer the call only fills in the header, which then gives the size to allocate.
  EXPECT_EQ(GetDIBits(nullptr, b, 0, 3, nullptr, info.get(), DIB_RGB_COLORS), 3);
  EXPECT_EQ(info.h.biWidth, 5);
  // 5 pixels of 24 bits are 120 bits, padded to 16 bytes a row.
  EXPECT_EQ(info.h.biSizeImage, DWORD(16 * 3));
  std::vector<BYTE> bits(info.h.biSizeImage);
  EXPECT_EQ(GetDIBits(nullptr, b, 0, 3, bits.data(), info.get(), DIB_RGB_COLORS), 3);
  // Bottom-up: the first row in memory is the picture's last row.
  EXPECT_EQ(bits[0], 7);
  // Blue comes first, so byte 1 is the green of pixel (0, 2): 2 * 80 = 160.
  EXPECT_EQ(bits[1], 160);
  HBITMAP c = CreateDIBitmap(nullptr, &info.h, CBM_INIT, bits.data(), info.get(), DIB_RGB_COLORS);
  Sel sb(b), sc(c);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(GetPixel(sc.dc, x, y), GetPixel(sb.dc, x, y));
  DeleteObject(c);
}

TEST(GdiBitmap, MonochromeBitsArePackedInWords) {
  // 0xA0 is 1010, white at x = 0 and 2; 0x50 is 0101, white at 1 and 3. The second byte of each
  // row is padding.
  BYTE in[4] = {0xA0, 0x00, 0x50, 0x00}; // 4 x 2: rows of 16 bits, MSB first
  HBITMAP b = CreateBitmap(4, 2, 1, 1, in);
  BITMAP bm{};
  GetObject(b, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidthBytes, 2);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  {
    Sel s(b);
    EXPECT_EQ(GetPixel(s.dc, 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(s.dc, 1, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(s.dc, 1, 1), RGB(255, 255, 255));
  }
  BYTE out[4] = {};
  EXPECT_EQ(GetBitmapBits(b, sizeof out, out), 4);
  EXPECT_EQ(std::memcmp(in, out, 4), 0);
  EXPECT_EQ(CreateBitmap(-1, 2, 1, 1, nullptr), nullptr);
  DeleteObject(b);
}

TEST(GdiBitmap, LoadBitmapFromResources) {
  HINSTANCE self = GetModuleHandle(nullptr);
  HBITMAP b = LoadBitmap(self, MAKEINTRESOURCE(100));
  ASSERT_NE(b, nullptr);
  BITMAP bm{};
  GetObject(b, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 4);
  EXPECT_EQ(bm.bmHeight, 3);
  Sel s(b);
  EXPECT_EQ(GetPixel(s.dc, 0, 0), RGB(192, 192, 192));
  EXPECT_EQ(GetPixel(s.dc, 2, 0), RGB(128, 128, 128));
  EXPECT_EQ(GetPixel(s.dc, 0, 1), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(s.dc, 3, 2), RGB(255, 255, 255));
  // Pixel data shorter than its header says is refused, not read past.
  EXPECT_EQ(LoadBitmap(self, "BROKEN"), nullptr);
  EXPECT_EQ(LoadBitmap(self, MAKEINTRESOURCE(999)), nullptr);
  // A null instance asks for one of the system's own bitmaps.
  HBITMAP combo = LoadBitmap(nullptr, MAKEINTRESOURCE(OBM_COMBO));
  EXPECT_NE(combo, nullptr);
  DeleteObject(combo);
}

// Recolouring: every pixel of one colour takes another, through a mask
// made against the source's background colour and a DSPDxax copy.
TEST(GdiBitmap, ColourChangeThroughAMonochromeMask) {
  HINSTANCE self = GetModuleHandle(nullptr);
  HBITMAP src = LoadBitmap(self, MAKEINTRESOURCE(100));
  ASSERT_NE(src, nullptr);
  BITMAP bm{};
  GetObject(src, sizeof bm, &bm);
  HBITMAP dst = CreateBitmap(bm.bmWidth, bm.bmHeight, bm.bmPlanes, bm.bmBitsPixel, nullptr);
  Sel s(src), d(dst);
  HDC maskDc = CreateCompatibleDC(s.dc);
  HBITMAP mask = CreateBitmap(bm.bmWidth, bm.bmHeight, 1, 1, nullptr);
  HGDIOBJ om = SelectObject(maskDc, mask);
  // Must precede the copy into the mask: pixels equal to this colour become 1, the others 0.
  SetBkColor(s.dc, RGB(192, 192, 192));
  BitBlt(maskDc, 0, 0, bm.bmWidth, bm.bmHeight, s.dc, 0, 0, SRCCOPY);
  HBRUSH br = CreateSolidBrush(RGB(0, 128, 128));
  HGDIOBJ ob = SelectObject(d.dc, br);
  BitBlt(d.dc, 0, 0, bm.bmWidth, bm.bmHeight, s.dc, 0, 0, SRCCOPY);
  // Where the mask is 1 the brush replaces the pixel, elsewhere the copy stays. This relies on the
  // default black text and white background of d.dc, which expand mask bits to all zeros or all
  // ones. Pixel (0, 0) is RGB(192, 192, 192) and takes the brush; (2, 0) is RGB(128, 128, 128) and
  // is kept.
  BitBlt(d.dc, 0, 0, bm.bmWidth, bm.bmHeight, maskDc, 0, 0, DSPDXAX);
  for (int y = 0; y < bm.bmHeight; ++y)
    for (int x = 0; x < bm.bmWidth; ++x) {
      COLORREF was = GetPixel(s.dc, x, y);
      EXPECT_EQ(GetPixel(d.dc, x, y), was == RGB(192, 192, 192) ? RGB(0, 128, 128) : was);
    }
  // The brush has to leave the DC before it can be deleted.
  SelectObject(d.dc, ob);
  DeleteObject(br);
  SelectObject(maskDc, om);
  DeleteObject(mask);
  DeleteDC(maskDc);
}

} // namespace
