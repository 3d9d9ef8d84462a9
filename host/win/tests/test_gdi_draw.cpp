// Pixel tests of lines, shapes, fills and the binary raster operations on
// small memory bitmaps.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// A memory DC with a colour bitmap of w x h filled white.
struct Canvas {
  // Canvas owns the DC and the bitmap; old is what the DC held before and goes back in the
  // destructor.
  HDC dc = nullptr;
  HBITMAP bmp = nullptr;
  HGDIOBJ old = nullptr;
  Canvas(int w, int h, COLORREF fill = RGB(255, 255, 255)) {
    HDC screen = GetDC(nullptr);
    dc = CreateCompatibleDC(screen);
    // Made from the screen DC, because a bitmap compatible with the fresh memory DC would be
    // monochrome.
    bmp = CreateCompatibleBitmap(screen, w, h);
    ReleaseDC(nullptr, screen);
    old = SelectObject(dc, bmp);
    HBRUSH b = CreateSolidBrush(fill);
    RECT r{0, 0, w, h};
    // FillRect leaves out the right and bottom edges, so a rectangle of 0, 0, w, h covers exactly
    // the bitmap.
    FillRect(dc, &r, b);
    DeleteObject(b);
  }
  ~Canvas() {
    // Deselect first: DeleteObject refuses a bitmap that is still in a DC.
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
  }
  COLORREF at(int x, int y) const { return GetPixel(dc, x, y); }
  // Rows of '#' (not white) and '.' (white) for readable expectations.
  std::string picture(int w, int h) const {
    std::string s;
    for (int y = 0; y < h; ++y) {
      // Only pure white gives '.'. A pixel that GetPixel cannot read returns CLR_INVALID and shows
      // as '#', so a clip region must be removed before calling this.
      for (int x = 0; x < w; ++x) s += at(x, y) == RGB(255, 255, 255) ? '.' : '#';
      s += '\n';
    }
    return s;
  }
};

TEST(GdiDraw, LineToLeavesOutTheEndPoint) {
  struct Case {
    // The cases run right, down, along both directions of the diagonal, and along a slanted line
    // to the lower left.
    int x0, y0, x1, y1;
  } cases[] = {{1, 1, 6, 1}, {1, 1, 1, 6}, {1, 1, 6, 6}, {6, 6, 1, 1}, {6, 1, 1, 4}};
  for (const Case &c : cases) {
    Canvas cv(8, 8);
    MoveToEx(cv.dc, c.x0, c.y0, nullptr);
    LineTo(cv.dc, c.x1, c.y1);
    EXPECT_EQ(cv.at(c.x0, c.y0), RGB(0, 0, 0)) << c.x0 << "," << c.y0;
    EXPECT_EQ(cv.at(c.x1, c.y1), RGB(255, 255, 255)) << c.x1 << "," << c.y1;
    POINT cur{0, 0};
    // The end point is not painted but still becomes the current position, so a following LineTo
    // starts there and paints it.
    GetCurrentPositionEx(cv.dc, &cur);
    EXPECT_EQ(cur.x, c.x1);
    EXPECT_EQ(cur.y, c.y1);
  }
}

TEST(GdiDraw, HorizontalLineCoversExactlyItsPixels) {
  Canvas cv(8, 3);
  MoveToEx(cv.dc, 1, 1, nullptr);
  // From 1 to 5 paints columns 1 to 4.
  LineTo(cv.dc, 5, 1);
  EXPECT_EQ(cv.picture(8, 3), "........\n.####...\n........\n");
}

TEST(GdiDraw, RectangleFrameAndInterior) {
  Canvas cv(8, 6);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  HGDIOBJ ob = SelectObject(cv.dc, red);
  // Right and bottom are exclusive: the frame runs over columns 1 to 5 and rows 1 to 4.
  Rectangle(cv.dc, 1, 1, 6, 5);
  EXPECT_EQ(cv.picture(8, 6), "........\n.#####..\n.#####..\n.#####..\n.#####..\n........\n");
  // The picture shows frame and interior alike as '#', so their colours are checked separately.
  EXPECT_EQ(cv.at(1, 1), RGB(0, 0, 0));
  EXPECT_EQ(cv.at(5, 4), RGB(0, 0, 0));
  EXPECT_EQ(cv.at(2, 2), RGB(255, 0, 0));
  EXPECT_EQ(cv.at(4, 3), RGB(255, 0, 0));
  SelectObject(cv.dc, ob);
  DeleteObject(red);
}

TEST(GdiDraw, FillRectLeavesRightAndBottomEdge) {
  Canvas cv(6, 5);
  // Covers columns 1 to 3 and rows 1 to 2.
  RECT r{1, 1, 4, 3};
  FillRect(cv.dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(cv.picture(6, 5), "......\n.###..\n.###..\n......\n......\n");
  // An empty or inverted rectangle paints nothing.
  Canvas cv2(4, 4);
  // Left equals right, so the width is 0 although the height is 1.
  RECT e{2, 2, 2, 3};
  FillRect(cv2.dc, &e, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(cv2.picture(4, 4), "....\n....\n....\n....\n");
}

TEST(GdiDraw, XorDrawnTwiceRestoresThePicture) {
  Canvas cv(20, 20, RGB(10, 200, 30));
  SetPixel(cv.dc, 5, 5, RGB(1, 2, 3));
  // Stored row by row, the order in which the comparison below counts i. One snapshot serves all
  // shapes, since each must restore it before the next is drawn.
  std::vector<COLORREF> before;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) before.push_back(cv.at(x, y));
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 128, 7));
  HBRUSH br = CreateHatchBrush(HS_DIAGCROSS, RGB(90, 90, 200));
  SelectObject(cv.dc, pen);
  SelectObject(cv.dc, br);
  // Drawing twice gives (d ^ p) ^ p = d: red 10 with pen red 255 becomes 245, then 10 again. It
  // works only if both passes touch the same pixels with the same colours.
  SetROP2(cv.dc, R2_XORPEN);
  std::function<void()> draws[] = {
      [&] {
        // Each pass has to start from the same point, as LineTo moves the current position.
        MoveToEx(cv.dc, 0, 0, nullptr);
        LineTo(cv.dc, 19, 13);
        LineTo(cv.dc, 3, 17);
      },
      [&] { Rectangle(cv.dc, 2, 2, 15, 12); },
      [&] { Ellipse(cv.dc, 1, 3, 18, 16); },
      [&] {
        POINT p[4] = {{1, 1}, {18, 4}, {9, 18}, {4, 10}};
        Polygon(cv.dc, p, 4);
      },
      [&] { RoundRect(cv.dc, 0, 0, 19, 19, 6, 6); },
      [&] {
        RECT r{3, 3, 17, 15};
        // DrawFocusRect inverts by XOR on its own, without needing the pen or the ROP2 mode.
        DrawFocusRect(cv.dc, &r);
      },
  };
  for (auto &d : draws) {
    d();
    d();
    int i = 0;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x) ASSERT_EQ(cv.at(x, y), before[size_t(i++)]) << x << "," << y;
  }
  // Stock objects take the places of pen and brush so that both can be deleted.
  SelectObject(cv.dc, GetStockObject(BLACK_PEN));
  SelectObject(cv.dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(pen);
  DeleteObject(br);
}

// Each ROP2 mode against its formula, for one pen colour on two backgrounds.
TEST(GdiDraw, Rop2ModesAsATable) {
  const COLORREF P = RGB(0xF0, 0x0F, 0x55);
  struct Case {
    int mode;
    // The formula takes the pen colour first and the existing pixel second.
    std::function<DWORD(DWORD, DWORD)> f;
  } cases[] = {
      {R2_BLACK, [](DWORD, DWORD) { return 0u; }},
      {R2_NOTMERGEPEN, [](DWORD p, DWORD d) { return ~(p | d); }},
      {R2_MASKNOTPEN, [](DWORD p, DWORD d) { return ~p & d; }},
      {R2_NOTCOPYPEN, [](DWORD p, DWORD) { return ~p; }},
      {R2_MASKPENNOT, [](DWORD p, DWORD d) { return p & ~d; }},
      {R2_NOT, [](DWORD, DWORD d) { return ~d; }},
      {R2_XORPEN, [](DWORD p, DWORD d) { return p ^ d; }},
      {R2_NOTMASKPEN, [](DWORD p, DWORD d) { return ~(p & d); }},
      {R2_MASKPEN, [](DWORD p, DWORD d) { return p & d; }},
      {R2_NOTXORPEN, [](DWORD p, DWORD d) { return ~(p ^ d); }},
      {R2_NOP, [](DWORD, DWORD d) { return d; }},
      {R2_MERGENOTPEN, [](DWORD p, DWORD d) { return ~p | d; }},
      {R2_COPYPEN, [](DWORD p, DWORD) { return p; }},
      {R2_MERGEPENNOT, [](DWORD p, DWORD d) { return p | ~d; }},
      {R2_MERGEPEN, [](DWORD p, DWORD d) { return p | d; }},
      {R2_WHITE, [](DWORD, DWORD) { return 0xFFFFFFu; }},
  };
  // Two backgrounds tell apart modes that could agree by chance on one of them.
  for (COLORREF bg : {RGB(0x33, 0xCC, 0x0F), RGB(0xFF, 0xFF, 0xFF)}) {
    for (const Case &c : cases) {
      Canvas cv(4, 4, bg);
      HPEN pen = CreatePen(PS_SOLID, 1, P);
      HBRUSH br = CreateSolidBrush(P);
      SelectObject(cv.dc, pen);
      SelectObject(cv.dc, br);
      // SetROP2 returns the previous mode, so this also checks that a new DC starts with
      // R2_COPYPEN.
      EXPECT_EQ(SetROP2(cv.dc, c.mode), R2_COPYPEN);
      MoveToEx(cv.dc, 0, 0, nullptr);
      LineTo(cv.dc, 3, 0); // lines
      RECT r{0, 2, 4, 4};
      Rectangle(cv.dc, 0, 2, 4, 4); // fills (a 2-row rectangle is all frame)
      (void)r;
      // The complements also set the top byte, which a COLORREF read from a pixel does not have,
      // so it is masked off. For R2_MASKPEN on the first background, red is 0xF0 & 0x33 = 0x30,
      // green 0x0F & 0xCC = 0x0C and blue 0x55 & 0x0F = 0x05.
      DWORD want = c.f(P, bg) & 0xFFFFFF;
      EXPECT_EQ(cv.at(1, 0), want) << "mode " << c.mode;
      EXPECT_EQ(cv.at(2, 3), want) << "mode " << c.mode;
      // Row 1 lies between the line and the rectangle and must stay untouched in each mode.
      EXPECT_EQ(cv.at(1, 1), bg) << "mode " << c.mode;
      SelectObject(cv.dc, GetStockObject(BLACK_PEN));
      SelectObject(cv.dc, GetStockObject(WHITE_BRUSH));
      DeleteObject(pen);
      DeleteObject(br);
    }
  }
}

TEST(GdiDraw, PatternBrushFollowsTheBrushOrigin) {
  // 8x8 monochrome pattern with a single white pixel at (0, 0); rows of 2 bytes.
  BYTE rows[16] = {0x80};
  HBITMAP pat = CreateBitmap(8, 8, 1, 1, rows);
  HBRUSH br = CreatePatternBrush(pat);
  DeleteObject(pat); // the brush keeps its own copy
  ASSERT_NE(br, nullptr);
  struct Case {
    int ox, oy;
  } cases[] = {{0, 0}, {3, 0}, {0, 5}, {7, 7}, {-2, 9}};
  for (const Case &c : cases) {
    Canvas cv(16, 16);
    SetTextColor(cv.dc, RGB(0, 0, 255)); // 0 bits
    SetBkColor(cv.dc, RGB(255, 0, 0));   // 1 bits
    // Set before filling, because the origin decides where the 8x8 cell starts on the canvas.
    SetBrushOrgEx(cv.dc, c.ox, c.oy, nullptr);
    RECT r{0, 0, 16, 16};
    FillRect(cv.dc, &r, br);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        // The remainder is taken twice because % keeps the sign in C++. With origin 3, x = 0 gives
        // -3, then 5, so no match, while x = 3 gives 0. With origin -2 the first match is x = 6.
        bool one = ((x - c.ox) % 8 + 8) % 8 == 0 && ((y - c.oy) % 8 + 8) % 8 == 0;
        ASSERT_EQ(cv.at(x, y), one ? RGB(255, 0, 0) : RGB(0, 0, 255))
            << "org " << c.ox << "," << c.oy << " at " << x << "," << y;
      }
  }
  DeleteObject(br);
}

TEST(GdiDraw, NullPenAndNullBrush) {
  Canvas cv(8, 8);
  SelectObject(cv.dc, GetStockObject(NULL_PEN));
  SelectObject(cv.dc, GetStockObject(BLACK_BRUSH));
  Rectangle(cv.dc, 1, 1, 5, 5); // without a pen the fill is one smaller
  // The box spans columns 1 to 4 with a pen; here the fill stops at 3.
  EXPECT_EQ(cv.picture(6, 6), "......\n.###..\n.###..\n.###..\n......\n......\n");
  Canvas cv2(8, 8);
  SelectObject(cv2.dc, GetStockObject(NULL_BRUSH));
  // This canvas keeps the default black pen, so only the frame appears and the inside stays white.
  Rectangle(cv2.dc, 1, 1, 5, 5);
  EXPECT_EQ(cv2.picture(6, 6), "......\n.####.\n.#..#.\n.#..#.\n.####.\n......\n");
}

TEST(GdiDraw, DashedPenGapsFollowTheBackgroundMode) {
  for (int mode : {TRANSPARENT, OPAQUE}) {
    Canvas cv(30, 2, RGB(0, 255, 0));
    HPEN pen = CreatePen(PS_DOT, 1, RGB(0, 0, 0));
    SelectObject(cv.dc, pen);
    SetBkMode(cv.dc, mode);
    // Set in both modes, so the background mode alone decides whether it is used.
    SetBkColor(cv.dc, RGB(255, 0, 0));
    MoveToEx(cv.dc, 0, 0, nullptr);
    LineTo(cv.dc, 30, 0);
    EXPECT_EQ(cv.at(0, 0), RGB(0, 0, 0));
    // x = 3 lies in the first gap: red where the gaps are painted, the canvas green where they are
    // left alone.
    EXPECT_EQ(cv.at(3, 0), mode == OPAQUE ? RGB(255, 0, 0) : RGB(0, 255, 0));
    SelectObject(cv.dc, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
  }
}

TEST(GdiDraw, ClipRegionLimitsDrawing) {
  Canvas cv(10, 10);
  IntersectClipRect(cv.dc, 2, 2, 6, 6);
  // Takes the single pixel (3, 3) out, which leaves a region that is no longer one rectangle.
  ExcludeClipRect(cv.dc, 3, 3, 4, 4);
  RECT all{0, 0, 10, 10};
  FillRect(cv.dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(GetPixel(cv.dc, 0, 0), CLR_INVALID); // outside the clip region
  RECT box{0, 0, 0, 0};
  EXPECT_EQ(GetClipBox(cv.dc, &box), COMPLEXREGION);
  // The clip box is the rectangle around the whole region, so the hole does not change it.
  EXPECT_EQ(box.left, 2);
  EXPECT_EQ(box.bottom, 6);
  EXPECT_TRUE(PtVisible(cv.dc, 2, 2));
  EXPECT_FALSE(PtVisible(cv.dc, 3, 3));
  // Starts at 6, just past the exclusive right and bottom edges, so it shares no pixel with the
  // region.
  RECT probe{6, 6, 9, 9};
  EXPECT_FALSE(RectVisible(cv.dc, &probe));
  // Removes the clipping; the picture below could not read pixels outside the region otherwise.
  SelectClipRgn(cv.dc, nullptr);
  EXPECT_EQ(GetClipBox(cv.dc, &box), SIMPLEREGION);
  EXPECT_EQ(box.right, 10);
  EXPECT_EQ(cv.picture(8, 7), "........\n........\n..####..\n..#.##..\n..####..\n..####..\n........\n");
}

TEST(GdiDraw, SaveDcRestoresStateByLevel) {
  Canvas cv(4, 4);
  SetTextColor(cv.dc, RGB(1, 1, 1));
  int l1 = SaveDC(cv.dc);
  SetTextColor(cv.dc, RGB(2, 2, 2));
  SetMapMode(cv.dc, MM_LOMETRIC);
  int l2 = SaveDC(cv.dc);
  SetTextColor(cv.dc, RGB(3, 3, 3));
  EXPECT_EQ(l1, 1);
  EXPECT_EQ(l2, 2);
  // A negative number counts back from the latest save: -1 restores the state saved as level 2 and
  // drops that level.
  EXPECT_TRUE(RestoreDC(cv.dc, -1));
  EXPECT_EQ(GetTextColor(cv.dc), RGB(2, 2, 2));
  // A positive number names the level itself.
  EXPECT_TRUE(RestoreDC(cv.dc, 1));
  EXPECT_EQ(GetTextColor(cv.dc), RGB(1, 1, 1));
  // The mapping mode was changed after the first save, so going back to level 1 undoes it as well.
  EXPECT_EQ(GetMapMode(cv.dc), MM_TEXT);
  EXPECT_FALSE(RestoreDC(cv.dc, 1)); // nothing saved any more
}

TEST(GdiDraw, MappingModesAsATable) {
  struct Case {
    int mode;
    POINT in;
    // In the modes other than MM_TEXT logical y grows upward, so a negative y gives a positive
    // device y. 254 tenths of a millimetre are one inch, hence 96; -720 twips are half an inch
    // down, hence 48.
    POINT out; // device point at 96 dpi
  } cases[] = {
      {MM_TEXT, {10, 20}, {10, 20}},           {MM_LOMETRIC, {254, -254}, {96, 96}},
      {MM_HIMETRIC, {2540, -1270}, {96, 48}},  {MM_LOENGLISH, {100, -50}, {96, 48}},
      {MM_HIENGLISH, {1000, -1000}, {96, 96}}, {MM_TWIPS, {1440, -720}, {96, 48}},
  };
  for (const Case &c : cases) {
    Canvas cv(2, 2);
    SetMapMode(cv.dc, c.mode);
    POINT p = c.in;
    LPtoDP(cv.dc, &p, 1);
    EXPECT_EQ(p.x, c.out.x) << c.mode;
    EXPECT_EQ(p.y, c.out.y) << c.mode;
    // The way back is exact because these inputs convert to whole pixels; values that need
    // rounding might not return unchanged.
    DPtoLP(cv.dc, &p, 1);
    EXPECT_EQ(p.x, c.in.x) << c.mode;
    EXPECT_EQ(p.y, c.in.y) << c.mode;
  }
}

TEST(GdiDraw, AnisotropicAndIsotropicExtents) {
  Canvas cv(2, 2);
  SetMapMode(cv.dc, MM_ANISOTROPIC);
  SetWindowExtEx(cv.dc, 2540, 2540, nullptr);
  SetViewportExtEx(cv.dc, 96, 48, nullptr);
  SetViewportOrgEx(cv.dc, 5, 7, nullptr);
  // x is 2540 * 96 / 2540 + 5 = 101 and y is 2540 * 48 / 2540 + 7 = 55; the viewport origin is
  // added after scaling.
  POINT p{2540, 2540};
  LPtoDP(cv.dc, &p, 1);
  EXPECT_EQ(p.x, 101);
  EXPECT_EQ(p.y, 55);
  // Isotropic: the larger scale gives way so both axes match.
  SetMapMode(cv.dc, MM_ISOTROPIC);
  // The window extent comes first, because the viewport extent is fitted to it when it is set.
  SetWindowExtEx(cv.dc, 100, 100, nullptr);
  SetViewportExtEx(cv.dc, 200, 50, nullptr);
  SIZE v{0, 0};
  GetViewportExtEx(cv.dc, &v);
  // The scales asked for are 200 / 100 = 2 and 50 / 100 = 0.5; the smaller wins, so the width
  // shrinks from 200 to 50.
  EXPECT_EQ(v.cx, 50);
  EXPECT_EQ(v.cy, 50);
  // Extents are ignored in the fixed modes.
  SetMapMode(cv.dc, MM_TEXT);
  SetViewportExtEx(cv.dc, 7, 7, nullptr);
  GetViewportExtEx(cv.dc, &v);
  // MM_TEXT keeps its one-to-one scale, so the 7 has no effect.
  EXPECT_EQ(v.cx, 1);
}

TEST(GdiDraw, ObjectsRefuseStaleHandlesAndSelectedDeletion) {
  Canvas cv(2, 2);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
  HGDIOBJ old = SelectObject(cv.dc, pen);
  EXPECT_FALSE(DeleteObject(pen)); // still selected
  // Putting the old pen back frees this one for deletion.
  SelectObject(cv.dc, old);
  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_FALSE(DeleteObject(pen));                       // stale
  EXPECT_EQ(SelectObject(cv.dc, pen), nullptr);          // stale
  EXPECT_FALSE(DeleteObject(GetStockObject(BLACK_PEN))); // stock
  LOGPEN lp{};
  // GetObject returns the number of bytes it stored.
  EXPECT_EQ(GetObject(GetStockObject(WHITE_PEN), sizeof lp, &lp), int(sizeof lp));
  EXPECT_EQ(lp.lopnColor, RGB(255, 255, 255));
  // Even the brush that paints nothing is an object of brush type.
  EXPECT_EQ(GetObjectType(GetStockObject(NULL_BRUSH)), DWORD(OBJ_BRUSH));
  EXPECT_EQ(GetObjectType(cv.dc), DWORD(OBJ_MEMDC));
  // A bitmap can be selected into one DC at a time.
  HDC other = CreateCompatibleDC(cv.dc);
  // The bitmap is still selected in the canvas's DC, so the second DC gets nothing.
  EXPECT_EQ(SelectObject(other, cv.bmp), nullptr);
  DeleteDC(other);
}

TEST(GdiDraw, SetPixelOnMonochromeTakesNearestOfBlackAndWhite) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateBitmap(4, 1, 1, 1, nullptr);
  SelectObject(dc, bmp);
  // SetPixel returns the colour it really stored, not the one asked for: 200 is nearer to white,
  // 40 to black.
  EXPECT_EQ(SetPixel(dc, 0, 0, RGB(200, 200, 200)), RGB(255, 255, 255));
  EXPECT_EQ(SetPixel(dc, 1, 0, RGB(40, 40, 40)), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 255, 255));
  // x = 9 is outside the bitmap, which is 4 pixels wide.
  EXPECT_EQ(GetPixel(dc, 9, 0), CLR_INVALID);
  // The DC goes first, so the bitmap is no longer selected when it is deleted.
  DeleteDC(dc);
  DeleteObject(bmp);
}

TEST(GdiDraw, CurvedShapesStayInTheirBox) {
  // Ellipse, pie (a quarter missing) and chord inside (2,2)-(18,18).
  struct Case {
    const char *name;
    std::function<void(HDC)> draw;
    // Whether the samples at (8, 11) and (14, 6) are expected to be black.
    bool centreFilled, topRightFilled;
  } cases[] = {
      {"ellipse", [](HDC dc) { Ellipse(dc, 2, 2, 18, 18); }, true, true},
      // Counter-clockwise from the top (10,2) round to the right (18,10):
      // the pie covers all but the top-right quarter.
      {"pie", [](HDC dc) { Pie(dc, 2, 2, 18, 18, 10, 2, 18, 10); }, true, false},
      // A chord from the right (18,10) to the top (10,2) keeps the top-right cap only.
      {"chord", [](HDC dc) { Chord(dc, 2, 2, 18, 18, 18, 10, 10, 2); }, false, true},
  };
  for (const Case &c : cases) {
    Canvas cv(20, 20);
    SelectObject(cv.dc, GetStockObject(BLACK_BRUSH));
    c.draw(cv.dc);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x)
        if (x < 2 || y < 2 || x >= 18 || y >= 18) {
          // The box ends before 18, so 17 is the last column and row a shape may touch.
          ASSERT_EQ(cv.at(x, y), RGB(255, 255, 255)) << c.name << " " << x << "," << y;
        }
    // (8, 11) is beside the centre on the lower left, clear of the pie's two straight edges.
    EXPECT_EQ(cv.at(8, 11) == RGB(0, 0, 0), c.centreFilled) << c.name;
    // (14, 6) lies on the straight line from (10, 2) to (18, 10), so the chord reaches it with its
    // edge, while the pie leaves its quarter open.
    EXPECT_EQ(cv.at(14, 6) == RGB(0, 0, 0), c.topRightFilled) << c.name;
    // (5, 14) is in the lower left, inside the circle of radius 8 around (10, 10); only the chord
    // leaves it white. The std::string makes this a comparison of text, not of pointers.
    EXPECT_EQ(cv.at(5, 14), c.name == std::string("chord") ? RGB(255, 255, 255) : RGB(0, 0, 0)) << c.name;
    SelectObject(cv.dc, GetStockObject(WHITE_BRUSH));
  }
}

} // namespace
