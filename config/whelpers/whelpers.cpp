/*
 * whelpers.cpp - button bitmaps, colour change and transparent blitting
 * (see whelpers.h), on the Windows layer's GDI: monochrome masks made
 * with the background colour, and the raster operation DSPDxax, which
 * takes the brush where the mask is white and keeps the destination where
 * it is black.
 */
#include "whelpers.h"

namespace {

// Both colour operations rest on a monochrome mask: copying a colour image into it turns pixels of
// the source DC's background colour white and the others black, and a last blit lays a brush over
// the white ones. TButtonBitmap loads its resource and passes it through ColorChange twice, for
// face and shadow, unless the system already uses the two grays. The text and background colours
// of the DCs steer these conversions, so the order in which they are set matters.
constexpr COLORREF kPaletteBlack = 0x01000000; /* palette index 0 */

// Deletes its handle at the end of the scope, by which time the object must be deselected; null is
// allowed and does nothing.
struct Gdi {
  HGDIOBJ h;
  explicit Gdi(HGDIOBJ handle) : h(handle) {}
  ~Gdi() {
    if (h) DeleteObject(h);
  }
};

} // namespace

TButtonBitmap::TButtonBitmap(HINSTANCE instance, const char *resource)
    : bitmap_(std::make_unique<TBitmap>(instance, resource)) {
  adapt();
}

void TButtonBitmap::adapt() {
  if (!IsValid()) return;
  COLORREF face = GetSysColor(COLOR_BTNFACE), shadow = GetSysColor(COLOR_BTNSHADOW);
  if (face == kButtonLightGray && shadow == kButtonDarkGray) return;
  BITMAP bm{};
  GetObject(bitmap_->Handle(), sizeof bm, &bm);
  HDC screen = GetDC(nullptr);
  {
    TMemoryDC loaded(screen), first(screen), second(screen);
    auto one = std::make_unique<TBitmap>(
        CreateBitmap(bm.bmWidth, bm.bmHeight, bm.bmPlanes, bm.bmBitsPixel, nullptr));
    auto two = std::make_unique<TBitmap>(
        CreateBitmap(bm.bmWidth, bm.bmHeight, bm.bmPlanes, bm.bmBitsPixel, nullptr));
    loaded.SelectObject(*bitmap_);
    first.SelectObject(*one);
    second.SelectObject(*two);
    // The second pass reads the first one's result, so both replacements end up in the second
    // bitmap.
    ColorChange(first, loaded, face, kButtonLightGray, bm.bmWidth, bm.bmHeight);
    ColorChange(second, first, shadow, kButtonDarkGray, bm.bmWidth, bm.bmHeight);
    // The bitmaps must leave their DCs before the move below deletes the old one and the scope's
    // end deletes the intermediate one.
    loaded.RestoreObjects();
    first.RestoreObjects();
    second.RestoreObjects();
    bitmap_ = std::move(two);
  }
  ReleaseDC(nullptr, screen);
}

void ColorChange(TDC &destination, TDC &source, unsigned long newColor, unsigned long oldColor, int width,
                 int height) {
  TMemoryDC mono(source);
  Gdi maskBitmap(CreateBitmap(width, height, 1, 1, nullptr));
  HGDIOBJ oldMask = SelectObject(mono, maskBitmap.h);
  SetBkColor(source, oldColor); /* not set back */
  BitBlt(mono, 0, 0, width, height, source, 0, 0, SRCCOPY);
  Gdi brush(CreateSolidBrush(newColor));
  HGDIOBJ oldBrush = SelectObject(destination, brush.h);
  BitBlt(destination, 0, 0, width, height, source, 0, 0, SRCCOPY);
  // The mask's bits become colours through the destination's text and background colours, which
  // must be black and white here, as in a new DC.
  BitBlt(destination, 0, 0, width, height, mono, 0, 0, DSPDXAX);
  SelectObject(destination, oldBrush);
  SelectObject(mono, oldMask);
}

void TransparentBlt(TDC &destination, int x, int y, TDC &source, int sourceX, int sourceY, int width,
                    int height, unsigned long transparentColor, TBrush *brush) {
  TMemoryDC maskDC(destination);
  // A new memory DC holds a monochrome bitmap, so a bitmap compatible with it is the one-bit mask
  // needed.
  Gdi mask(CreateCompatibleBitmap(maskDC, width, height));
  HGDIOBJ oldMask = SelectObject(maskDC, mask.h);
  COLORREF oldSourceBk = SetBkColor(source, transparentColor);
  BitBlt(maskDC, 0, 0, width, height, source, sourceX, sourceY, SRCCOPY);
  SetBkColor(source, oldSourceBk);
  BitBlt(destination, x, y, width, height, source, sourceX, sourceY, SRCCOPY);
  // Reads the destination's background colour, so it must come before that is set to white below;
  // a caller's brush is never deleted here.
  Gdi own(brush ? nullptr : CreateSolidBrush(GetBkColor(destination)));
  HGDIOBJ oldBrush = SelectObject(destination, brush ? brush->Handle() : own.h);
  COLORREF oldText = SetTextColor(destination, kPaletteBlack);
  COLORREF oldBk = SetBkColor(destination, RGB(255, 255, 255));
  BitBlt(destination, x, y, width, height, maskDC, 0, 0, DSPDXAX);
  SetTextColor(destination, oldText);
  SetBkColor(destination, oldBk);
  SelectObject(destination, oldBrush);
  SelectObject(maskDC, oldMask);
}
