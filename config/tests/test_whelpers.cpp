// Button bitmaps, colour change and transparent blitting, pixel by pixel
// on memory bitmaps of the Windows layer.
#include "whelpers.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The blit tests build one-row bitmaps from lists of colours, run a function of whelpers between
// their device contexts and compare the pixels read back with a written-out list. The button
// bitmap test loads one resource under two sets of system button colours and compares a row of
// both results. Colours read back are cut to 24 bits so that they compare equal to RGB values.
constexpr COLORREF kGreen = RGB(0, 255, 0), kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255),
                   kYellow = RGB(255, 255, 0), kCyan = RGB(0, 255, 255), kWhite = RGB(255, 255, 255);

// A memory DC holding a colour bitmap of one row of pixels.
struct Strip {
  HDC screen = GetDC(nullptr);
  TMemoryDC dc{screen};
  // Created from the screen DC, because a bitmap compatible with a new memory DC would be
  // monochrome.
  TBitmap bmp;
  explicit Strip(const std::vector<COLORREF> &pixels) : bmp(screen, static_cast<int>(pixels.size()), 1) {
    dc.SelectObject(bmp);
    for (size_t x = 0; x < pixels.size(); ++x) SetPixel(dc, static_cast<int>(x), 0, pixels[x]);
  }
  ~Strip() {
    // Members are destroyed in reverse order, the bitmap before its DC, so it has to be deselected
    // here first.
    dc.RestoreObjects();
    ReleaseDC(nullptr, screen);
  }
  std::vector<COLORREF> pixels(int n) {
    std::vector<COLORREF> v;
    for (int x = 0; x < n; ++x) v.push_back(GetPixel(dc, x, 0) & 0xFFFFFF);
    return v;
  }
};

TEST(Whelpers, TransparentBltFillsTheTransparentColourWithTheBrush) {
  Strip source({kGreen, kRed, kGreen, kBlue});
  Strip withBrush({kWhite, kWhite, kWhite, kWhite, kWhite});
  TBrush yellow(kYellow);
  // Destination x 0 lies outside the blit and stays white; the green at source x 0 and 2 turns
  // yellow at x 1 and 3.
  TransparentBlt(withBrush.dc, 1, 0, source.dc, 0, 0, 4, 1, kGreen, &yellow);
  EXPECT_EQ(withBrush.pixels(5), (std::vector<COLORREF>{kWhite, kYellow, kRed, kYellow, kBlue}));
  Strip withoutBrush({kWhite, kWhite, kWhite});
  SetBkColor(withoutBrush.dc, kCyan);
  // Source x 1 to 3 is red, green, blue; with no brush the green takes the destination's
  // background colour.
  TransparentBlt(withoutBrush.dc, 0, 0, source.dc, 1, 0, 3, 1, kGreen, nullptr);
  EXPECT_EQ(withoutBrush.pixels(3), (std::vector<COLORREF>{kRed, kCyan, kBlue}));
  EXPECT_EQ(GetBkColor(withoutBrush.dc) & 0xFFFFFF, kCyan); // set back
}

TEST(Whelpers, ColorChangeReplacesOnlyTheOldColour) {
  Strip source({kButtonLightGray, kButtonDarkGray, kRed, kButtonLightGray});
  Strip target({0, 0, 0, 0});
  ColorChange(target.dc, source.dc, kBlue, kButtonLightGray, 4, 1);
  EXPECT_EQ(target.pixels(4), (std::vector<COLORREF>{kBlue, kButtonDarkGray, kRed, kBlue}));
}

TEST(Whelpers, ButtonBitmapTakesTheButtonColoursOfTheSystem) {
  HINSTANCE self = GetModuleHandle(nullptr);
  auto pixelsOf = [](TButtonBitmap &b) {
    HDC screen = GetDC(nullptr);
    std::vector<COLORREF> v;
    {
      TMemoryDC dc(screen);
      dc.SelectObject(*b.Bitmap());
      for (int x = 0; x < 15; ++x) v.push_back(GetPixel(dc, x, 5) & 0xFFFFFF); // frame "up", row 5
    }
    ReleaseDC(nullptr, screen);
    return v;
  };
  int indexes[] = {COLOR_BTNFACE, COLOR_BTNSHADOW};
  COLORREF old[] = {GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_BTNSHADOW)};
  COLORREF gray[] = {kButtonLightGray, kButtonDarkGray};
  // With exactly these grays adapt() returns early, so the first bitmap keeps the resource's own
  // pixels as the baseline.
  SetSysColors(2, indexes, gray);
  TButtonBitmap plain(self, "DOTS_BUTTON");
  ASSERT_TRUE(plain.IsValid());
  EXPECT_EQ(plain.Bitmap()->Width(), 30);
  std::vector<COLORREF> before = pixelsOf(plain);
  COLORREF mine[] = {RGB(10, 20, 30), RGB(40, 50, 60)};
  SetSysColors(2, indexes, mine);
  TButtonBitmap coloured(self, "DOTS_BUTTON");
  std::vector<COLORREF> after = pixelsOf(coloured);
  // Put back before the comparisons, since a failing ASSERT_EQ leaves the test at once.
  SetSysColors(2, indexes, old);
  ASSERT_EQ(before.size(), after.size());
  for (size_t i = 0; i < before.size(); ++i) {
    COLORREF expected = before[i] == kButtonLightGray  ? mine[0]
                        : before[i] == kButtonDarkGray ? mine[1]
                                                       : before[i];
    EXPECT_EQ(after[i], expected) << i;
  }
  // Without any light gray in the row, the loop above could pass without showing a replaced face
  // colour.
  EXPECT_NE(std::count(before.begin(), before.end(), kButtonLightGray), 0);
  TButtonBitmap missing(self, "NO_SUCH_BITMAP");
  EXPECT_FALSE(missing.IsValid());
}

} // namespace
