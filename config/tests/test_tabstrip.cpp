// The tab strip: captions kept once, the layout of tabs and edge pieces,
// what a narrow strip leaves out, clicks, and the drawn pixels (pieces
// transparent where the bitmap is green, the selected tab without a top
// edge).
#include "tabstrip.h"

#include <gtest/gtest.h>

namespace {

const char *kCaptions[] = {"Treiber", "Aliase", "System", "Datum", "Uhrzeit", "Numerisch"};

class Strip : public TTabControl {
 public:
  Strip(int width) : TTabControl(nullptr, RECT{0, 0, width, 18}) {
    Attr.Style = WS_POPUP;
    EXPECT_TRUE(Create());
    for (const char *c : kCaptions) AddTab(c);
  }
  void TabSelected(int index, const std::string &caption) override {
    clicks.push_back(caption + "@" + std::to_string(index));
  }
  std::vector<std::string> clicks;
};

// Draws the strip on a memory bitmap and reads pixels back.
struct Canvas {
  HDC screen = GetDC(nullptr);
  TMemoryDC dc{screen};
  TBitmap bmp;
  Canvas(int w, int h) : bmp(screen, w, h) { dc.SelectObject(bmp); }
  ~Canvas() {
    dc.RestoreObjects();
    ReleaseDC(nullptr, screen);
  }
  COLORREF at(int x, int y) { return GetPixel(dc, x, y) & 0xFFFFFF; }
};

TEST(TabStrip, CaptionsAreKeptOnceAndLaidOutWithPiecesBetween) {
  Strip s(600);
  EXPECT_EQ(s.AddTab("Aliase"), 1);
  EXPECT_EQ(s.Tabs().size(), 6u);
  Canvas c(600, 18);
  s.Paint(c.dc, 600, 18);
  EXPECT_EQ(s.VisibleCount(), 6);
  EXPECT_EQ(s.Tabs()[0].Rect.left, 14);
  for (size_t i = 1; i < 6; ++i) EXPECT_EQ(s.Tabs()[i].Rect.left, s.Tabs()[i - 1].Rect.right + 9);
  struct Case {
    int selected;
    std::vector<int> left, right;
  } cases[] = {
      {0, {0, 5, 6, 6, 6, 6}, {5, -1, -1, -1, -1, 3}},
      {2, {1, 6, 4, 5, 6, 6}, {6, -1, 5, -1, -1, 3}},
      {5, {1, 6, 6, 6, 6, 4}, {6, -1, -1, -1, -1, 2}},
  };
  for (const Case &k : cases) {
    s.SetSelected(k.selected);
    for (int j = 0; j < 6; ++j) {
      EXPECT_EQ(s.LeftPiece(j), k.left[j]) << k.selected << " tab " << j;
      EXPECT_EQ(s.RightPiece(j), k.right[j]) << k.selected << " tab " << j;
    }
  }
}

TEST(TabStrip, NarrowStripDrawsOnlyTheTabsThatStartInside) {
  Strip s(120);
  Canvas c(120, 18);
  s.Paint(c.dc, 120, 18);
  ASSERT_LT(s.VisibleCount(), 6);
  ASSERT_GT(s.VisibleCount(), 0);
  const RECT &lastShown = s.Tabs()[s.VisibleCount() - 1].Rect;
  EXPECT_LT(lastShown.left, 115);
  EXPECT_TRUE(IsRectEmpty(&s.Tabs()[s.VisibleCount()].Rect));
  EXPECT_EQ(s.TabAt(POINT{118, 8}), lastShown.right > 118 ? s.VisibleCount() - 1 : -1);
}

TEST(TabStrip, ClickSelectsTheTabAndCallsTabSelectedAgainForTheSelectedOne) {
  Strip s(600);
  Canvas c(600, 18);
  s.Paint(c.dc, 600, 18);
  const RECT &r = s.Tabs()[3].Rect;
  SendMessage(s.HWindow, WM_LBUTTONDOWN, 0, MAKELPARAM(r.left + 1, 5));
  SendMessage(s.HWindow, WM_LBUTTONDOWN, 0, MAKELPARAM(r.left + 1, 5));
  SendMessage(s.HWindow, WM_LBUTTONDOWN, 0, MAKELPARAM(590, 5)); // after the last tab
  EXPECT_EQ(s.clicks, (std::vector<std::string>{"Datum@3", "Datum@3"}));
  EXPECT_EQ(s.Selected(), 3);
  EXPECT_EQ(s.SetSelected(1), 3);
}

TEST(TabStrip, PixelsOfTabsPiecesAndLines) {
  Strip s(600);
  s.SetSelected(0);
  Canvas c(600, 18);
  s.Paint(c.dc, 600, 18);
  COLORREF face = GetSysColor(COLOR_BTNFACE) & 0xFFFFFF;
  const RECT &sel = s.Tabs()[0].Rect, &other = s.Tabs()[1].Rect;
  // The background pattern below the tabs: white and light gray in turn.
  EXPECT_NE(c.at(300, 16), c.at(301, 16));
  for (int x : {300, 301})
    EXPECT_TRUE(c.at(x, 16) == RGB(255, 255, 255) || c.at(x, 16) == RGB(192, 192, 192));
  EXPECT_EQ(c.at(595, 0), TTabControl::kDarkGray); // top line of the strip
  EXPECT_EQ(c.at(595, 1), RGB(0, 0, 0));
  EXPECT_EQ(c.at(sel.left + 2, 0), face); // the selected tab has no top edge
  EXPECT_EQ(c.at(sel.left + 2, 14), TTabControl::kDarkGray);
  EXPECT_EQ(c.at(sel.left + 2, 15), RGB(0, 0, 0));
  EXPECT_EQ(c.at(other.left + 2, 0), TTabControl::kDarkGray);
  EXPECT_EQ(c.at(other.left + 2, 1), RGB(0, 0, 0));
  EXPECT_EQ(c.at(other.right - 1, 13), RGB(255, 255, 255)); // unselected tabs are white in style 1
  EXPECT_EQ(c.at(sel.right - 1, 13), face);
  EXPECT_EQ(c.at(sel.left - 9, 0), RGB(0, 0, 0)); // piece 0: its edge starts at the top left
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 600; ++x) ASSERT_NE(c.at(x, y), TTabControl::kTransparent) << x << "," << y;
}

} // namespace
