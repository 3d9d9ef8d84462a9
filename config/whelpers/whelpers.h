/*
 * whelpers.h - the bitmaps of the utility's owner-drawn controls:
 * TButtonBitmap (a button bitmap recoloured to the user's button colours),
 * ColorChange (one colour of a bitmap replaced by another) and
 * TransparentBlt (an image copied with one colour left transparent and
 * filled with a brush).  The program exports ColorChange and
 * TransparentBlt by name.
 *
 * The program's button bitmaps are drawn in light gray (RGB 192, 192, 192)
 * for the button face and dark gray (RGB 128, 128, 128) for its shadow.
 * A bitmap resource that cannot be loaded is an error (IsValid() false),
 * not an abort.
 */
#ifndef KAVROCFG_WHELPERS_H
#define KAVROCFG_WHELPERS_H

#include <framekit/gdi.h>

#include <memory>

constexpr COLORREF kButtonLightGray = RGB(192, 192, 192);
constexpr COLORREF kButtonDarkGray = RGB(128, 128, 128);

class TButtonBitmap {
 public:
  TButtonBitmap(HINSTANCE instance, const char *resource);
  virtual ~TButtonBitmap() = default;
  bool IsValid() const { return bitmap_ && bitmap_->IsValid(); }
  TBitmap *Bitmap() const { return bitmap_.get(); }

 private:
  void adapt();
  std::unique_ptr<TBitmap> bitmap_;
};

void ColorChange(TDC &destination, TDC &source, unsigned long newColor, unsigned long oldColor, int width,
                 int height);
void TransparentBlt(TDC &destination, int x, int y, TDC &source, int sourceX, int sourceY, int width,
                    int height, unsigned long transparentColor, TBrush *brush);

#endif /* KAVROCFG_WHELPERS_H */
