// Block transfers: every ternary raster code against a reference formula,
// the colour/monochrome conversions, and the transparent copy built from a
// monochrome mask and DSPDxax.
#include <gtest/gtest.h>

#include <windows.h>

#include <random>

namespace {

// Checks block transfers by painting a few known pixels, copying them and reading the result with
// GetPixel. Mem owns a memory DC with its bitmap, either monochrome or 24 bits deep, and releases
// both at the end of the scope. For the raster codes the expected colour comes from reference(),
// which works bit by bit from the code alone. The conversion tests depend on the background and
// text colours being set on the right DC before the copy, and the transparent copy combines these
// rules.
struct Mem {
  HDC dc;
  HBITMAP bmp;
  HGDIOBJ old;
  Mem(int w, int h, bool mono) {
    dc = CreateCompatibleDC(nullptr);
    // A fixed depth of 24 bits keeps each colour exact, whatever the screen's format is.
    bmp = mono ? CreateBitmap(w, h, 1, 1, nullptr) : CreateBitmap(w, h, 1, 24, nullptr);
    old = SelectObject(dc, bmp);
  }
  ~Mem() {
    // The bitmap must be out of the DC before DeleteObject.
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
  }
};

// Reference: for each bit, the code's bit (P<<2 | S<<1 | D).
DWORD reference(unsigned code, DWORD p, DWORD s, DWORD d) {
  DWORD r = 0;
  // 24 bits cover the red, green and blue bytes of a COLORREF.
  for (int bit = 0; bit < 24; ++bit) {
    // The three input bits form an index from 0 to 7 into the code. For 0xE2, P = 1, S = 0, D = 1
    // gives index 5, and bit 5 is set, so the result bit is 1.
    unsigned i = ((p >> bit) & 1) << 2 | ((s >> bit) & 1) << 1 | ((d >> bit) & 1);
    if (code >> i & 1) r |= DWORD(1) << bit;
  }
  return r;
}

TEST(GdiBlt, AllTernaryCodesMatchTheReference) {
  // The red bytes 0xC3, 0x99 and 0x55 alone hold all eight combinations of P, S and D bits, so a
  // wrong bit in any code shows up.
  const COLORREF P = RGB(0xC3, 0x5A, 0x0F), S = RGB(0x99, 0xF0, 0x3C), D = RGB(0x55, 0xAA, 0xE1);
  Mem src(2, 1, false), dst(2, 1, false);
  SetPixel(src.dc, 0, 0, S);
  SetPixel(src.dc, 1, 0, S);
  HBRUSH br = CreateSolidBrush(P);
  HGDIOBJ ob = SelectObject(dst.dc, br);
  for (unsigned code = 0; code < 256; ++code) {
    // Set again in each round, because the previous code has overwritten the destination.
    SetPixel(dst.dc, 0, 0, D);
    DWORD rop = DWORD(code) << 16; // the low word only names the operation
    ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, rop));
    ASSERT_EQ(GetPixel(dst.dc, 0, 0), reference(code, P, S, D)) << "code " << code;
  }
  SelectObject(dst.dc, ob);
  DeleteObject(br);
}

TEST(GdiBlt, NamedCodesAsATable) {
  struct Case {
    DWORD rop;
    const char *name;
    unsigned code;
  } cases[] = {
      {SRCCOPY, "SRCCOPY", 0xCC},         {SRCPAINT, "SRCPAINT", 0xEE},   {SRCAND, "SRCAND", 0x88},
      {SRCINVERT, "SRCINVERT", 0x66},     {SRCERASE, "SRCERASE", 0x44},   {NOTSRCCOPY, "NOTSRCCOPY", 0x33},
      {NOTSRCERASE, "NOTSRCERASE", 0x11}, {MERGECOPY, "MERGECOPY", 0xC0}, {MERGEPAINT, "MERGEPAINT", 0xBB},
      {PATCOPY, "PATCOPY", 0xF0},         {PATPAINT, "PATPAINT", 0xFB},   {PATINVERT, "PATINVERT", 0x5A},
      {DSTINVERT, "DSTINVERT", 0x55},     {BLACKNESS, "BLACKNESS", 0x00}, {WHITENESS, "WHITENESS", 0xFF},
      {DSPDXAX, "DSPDxax", 0xE2}};
  const COLORREF P = RGB(0x12, 0x34, 0x56), S = RGB(0xF0, 0x0F, 0xAA), D = RGB(0x0F, 0xF0, 0x55);
  for (const Case &c : cases) {
    // The operation's code sits in bits 16 to 23; this ties the named constant to the table before
    // the transfer is tried.
    EXPECT_EQ((c.rop >> 16) & 0xFF, c.code) << c.name;
    Mem src(1, 1, false), dst(1, 1, false);
    SetPixel(src.dc, 0, 0, S);
    SetPixel(dst.dc, 0, 0, D);
    HBRUSH br = CreateSolidBrush(P);
    HGDIOBJ ob = SelectObject(dst.dc, br);
    BitBlt(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, c.rop);
    EXPECT_EQ(GetPixel(dst.dc, 0, 0), reference(c.code, P, S, D)) << c.name;
    SelectObject(dst.dc, ob);
    DeleteObject(br);
  }
}

TEST(GdiBlt, PatBltRefusesCodesThatNeedASource) {
  Mem dst(4, 4, false);
  // SRCCOPY depends on source bits, and PatBlt has no source DC to take them from.
  EXPECT_FALSE(PatBlt(dst.dc, 0, 0, 4, 4, SRCCOPY));
  EXPECT_TRUE(PatBlt(dst.dc, 0, 0, 4, 4, BLACKNESS));
  // Inverts only columns and rows 1 and 2, so (0, 0) and (3, 3) stay black.
  EXPECT_TRUE(PatBlt(dst.dc, 1, 1, 2, 2, DSTINVERT));
  EXPECT_EQ(GetPixel(dst.dc, 0, 0), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dst.dc, 1, 1), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dst.dc, 3, 3), RGB(0, 0, 0));
  // Negative sizes extend to the left and up.
  EXPECT_TRUE(PatBlt(dst.dc, 4, 4, -1, -1, WHITENESS));
  // From (4, 4), a size of -1 by -1 covers just pixel (3, 3).
  EXPECT_EQ(GetPixel(dst.dc, 3, 3), RGB(255, 255, 255));
}

TEST(GdiBlt, ColourToMonochromeUsesTheSourceBackground) {
  Mem src(3, 1, false), mono(3, 1, true);
  SetPixel(src.dc, 0, 0, RGB(192, 192, 192));
  SetPixel(src.dc, 1, 0, RGB(0, 0, 0));
  SetPixel(src.dc, 2, 0, RGB(255, 255, 255));
  // Set on the source DC: its background colour decides which pixels become 1.
  SetBkColor(src.dc, RGB(192, 192, 192));
  BitBlt(mono.dc, 0, 0, 3, 1, src.dc, 0, 0, SRCCOPY);
  EXPECT_EQ(GetPixel(mono.dc, 0, 0), RGB(255, 255, 255)); // equal to the background: 1
  EXPECT_EQ(GetPixel(mono.dc, 1, 0), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(mono.dc, 2, 0), RGB(0, 0, 0)); // white, but not the background: 0
}

TEST(GdiBlt, MonochromeToColourUsesTheDestinationColours) {
  Mem mono(2, 1, true), dst(2, 1, false);
  SetPixel(mono.dc, 0, 0, RGB(255, 255, 255));
  SetPixel(mono.dc, 1, 0, RGB(0, 0, 0));
  // In this direction the colours are taken from the destination DC instead.
  SetBkColor(dst.dc, RGB(10, 20, 30));
  SetTextColor(dst.dc, RGB(200, 100, 50));
  BitBlt(dst.dc, 0, 0, 2, 1, mono.dc, 0, 0, SRCCOPY);
  EXPECT_EQ(GetPixel(dst.dc, 0, 0), RGB(10, 20, 30));   // 1 bits: background colour
  EXPECT_EQ(GetPixel(dst.dc, 1, 0), RGB(200, 100, 50)); // 0 bits: text colour
}

TEST(GdiBlt, FreshMemoryDcMakesMonochromeCompatibleBitmaps) {
  HDC mem = CreateCompatibleDC(nullptr);
  // A new memory DC holds a monochrome bitmap until another is selected, and the compatible bitmap
  // follows it. The screen DC below gives a colour one.
  HBITMAP b = CreateCompatibleBitmap(mem, 5, 5);
  BITMAP bm{};
  GetObject(b, sizeof bm, &bm);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  EXPECT_EQ(bm.bmWidth, 5);
  HDC screen = GetDC(nullptr);
  HBITMAP c = CreateCompatibleBitmap(screen, 5, 5);
  GetObject(c, sizeof bm, &bm);
  EXPECT_GT(bm.bmBitsPixel, 1);
  ReleaseDC(nullptr, screen);
  DeleteObject(b);
  DeleteObject(c);
  DeleteDC(mem);
}

// The transparent copy: mask from the source's transparent colour, copy the
// source, then DSPDxax with the mask puts the brush where the mask is white.
TEST(GdiBlt, TransparentCopyWithMaskAndDspdxax) {
  const COLORREF kTransparent = RGB(255, 0, 255);
  Mem src(4, 2, false), dst(4, 2, false);
  COLORREF img[2][4] = {{kTransparent, RGB(1, 2, 3), kTransparent, RGB(9, 9, 9)},
                        {RGB(50, 60, 70), kTransparent, kTransparent, RGB(0, 0, 0)}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) SetPixel(src.dc, x, y, img[y][x]);
  HDC maskDc = CreateCompatibleDC(dst.dc);
  HBITMAP mask = CreateCompatibleBitmap(maskDc, 4, 2); // monochrome
  HGDIOBJ om = SelectObject(maskDc, mask);
  // Needed only while the mask is made, and put back before the plain copy.
  COLORREF oldBk = SetBkColor(src.dc, kTransparent);
  BitBlt(maskDc, 0, 0, 4, 2, src.dc, 0, 0, SRCCOPY);
  SetBkColor(src.dc, oldBk);
  BitBlt(dst.dc, 0, 0, 4, 2, src.dc, 0, 0, SRCCOPY);
  HBRUSH br = CreateSolidBrush(RGB(0, 128, 0));
  HGDIOBJ ob = SelectObject(dst.dc, br);
  // Black text and white background expand the mask to all zeros or all ones, so DSPDxax takes
  // each pixel wholly from the brush or wholly from the copy. Other colours would mix the two bit
  // by bit.
  SetTextColor(dst.dc, PALETTEINDEX(0));
  SetBkColor(dst.dc, RGB(255, 255, 255));
  // Pixel (0, 0) has mask 1 and becomes the brush's green; (1, 0) has mask 0 and keeps RGB(1, 2,
  // 3).
  BitBlt(dst.dc, 0, 0, 4, 2, maskDc, 0, 0, DSPDXAX);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(GetPixel(dst.dc, x, y), img[y][x] == kTransparent ? RGB(0, 128, 0) : img[y][x])
          << x << "," << y;
  SelectObject(dst.dc, ob);
  DeleteObject(br);
  SelectObject(maskDc, om);
  DeleteObject(mask);
  DeleteDC(maskDc);
}

TEST(GdiBlt, OverlappingCopyReadsTheOldPixels) {
  Mem m(6, 1, false);
  for (int x = 0; x < 6; ++x) SetPixel(m.dc, x, 0, RGB(x * 10, 0, 0));
  // Moves the row one pixel right over itself. Copying in place from left to right would spread
  // pixel 0 along the row; the reds must be 0, 0, 10, 20, 30, 40.
  BitBlt(m.dc, 1, 0, 5, 1, m.dc, 0, 0, SRCCOPY);
  for (int x = 1; x < 6; ++x) EXPECT_EQ(GetPixel(m.dc, x, 0), RGB((x - 1) * 10, 0, 0));
}

TEST(GdiBlt, StretchSamplesAndMirrors) {
  Mem src(2, 1, false), dst(4, 2, false);
  SetPixel(src.dc, 0, 0, RGB(255, 0, 0));
  SetPixel(src.dc, 1, 0, RGB(0, 0, 255));
  // Each source pixel becomes a 2 by 2 block: columns 0 and 1 red, 2 and 3 blue.
  StretchBlt(dst.dc, 0, 0, 4, 2, src.dc, 0, 0, 2, 1, SRCCOPY);
  EXPECT_EQ(GetPixel(dst.dc, 0, 1), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dst.dc, 1, 0), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dst.dc, 2, 0), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(dst.dc, 3, 1), RGB(0, 0, 255));
  // A negative width starts at the right edge 4 and runs left, so the first source pixel lands in
  // column 3. A height of 1 touches row 0 only.
  StretchBlt(dst.dc, 4, 0, -4, 1, src.dc, 0, 0, 2, 1, SRCCOPY); // mirrored
  EXPECT_EQ(GetPixel(dst.dc, 0, 0), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(dst.dc, 3, 0), RGB(255, 0, 0));
}

TEST(GdiBlt, HatchBrushInPatBltUsesBackgroundColour) {
  Mem dst(8, 8, false);
  HBRUSH br = CreateHatchBrush(HS_HORIZONTAL, RGB(255, 0, 0));
  SelectObject(dst.dc, br);
  // The gaps between hatch lines take this colour in the default opaque background mode.
  SetBkColor(dst.dc, RGB(0, 0, 255));
  PatBlt(dst.dc, 0, 0, 8, 8, PATCOPY);
  int red = 0, blue = 0;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      COLORREF c = GetPixel(dst.dc, x, y);
      red += c == RGB(255, 0, 0);
      blue += c == RGB(0, 0, 255);
    }
  EXPECT_EQ(red, 8); // one line of the 8x8 cell
  // 8 + 56 is all 64 pixels, so no third colour appears.
  EXPECT_EQ(blue, 56);
  SelectObject(dst.dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(br);
}

} // namespace
