// Regions against a plain pixel-set model: random rectangles and shapes
// combined with every mode, then compared pixel by pixel, together with
// the canonical-form property that equal pixel sets compare equal.
#include <gtest/gtest.h>

#include <windows.h>

#include <bitset>
#include <random>

namespace {

constexpr int N = 24; // model grid N x N, coordinates may leave it a little
using Pixels = std::bitset<(N + 8) * (N + 8)>;
int idx(int x, int y) { return (y + 4) * (N + 8) + (x + 4); }

Pixels modelOf(HRGN r) {
  Pixels p;
  for (int y = -4; y < N + 4; ++y)
    for (int x = -4; x < N + 4; ++x)
      if (PtInRegion(r, x, y)) p.set(size_t(idx(x, y)));
  return p;
}

Pixels rectModel(int l, int t, int r, int b) {
  Pixels p;
  for (int y = t; y < b; ++y)
    for (int x = l; x < r; ++x) p.set(size_t(idx(x, y)));
  return p;
}

TEST(GdiRegion, CombineMatchesThePixelModel) {
  std::mt19937 rng(1234);
  std::uniform_int_distribution<int> c(-2, N + 2);
  const int modes[] = {RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF, RGN_COPY};
  for (int round = 0; round < 300; ++round) {
    // A starts as a union of a few rectangles, B as one rectangle or an ellipse.
    HRGN a = CreateRectRgn(0, 0, 0, 0);
    Pixels ma;
    for (int k = 0; k < 3; ++k) {
      int l = c(rng), t = c(rng), r = c(rng), b = c(rng);
      HRGN piece = CreateRectRgn(l, t, r, b);
      CombineRgn(a, a, piece, RGN_OR);
      ma |= rectModel(std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b));
      DeleteObject(piece);
    }
    ASSERT_EQ(modelOf(a), ma) << "round " << round;
    HRGN b = round % 3 == 0 ? CreateEllipticRgn(c(rng), c(rng), c(rng), c(rng))
                            : CreateRectRgn(c(rng), c(rng), c(rng), c(rng));
    Pixels mb = modelOf(b);
    int mode = modes[round % 5];
    HRGN d = CreateRectRgn(0, 0, 0, 0);
    int kind = CombineRgn(d, a, b, mode);
    Pixels want;
    switch (mode) {
    case RGN_AND: want = ma & mb; break;
    case RGN_OR: want = ma | mb; break;
    case RGN_XOR: want = ma ^ mb; break;
    case RGN_DIFF: want = ma & ~mb; break;
    default: want = ma; break;
    }
    ASSERT_EQ(modelOf(d), want) << "round " << round << " mode " << mode;
    RECT box;
    ASSERT_EQ(GetRgnBox(d, &box), kind);
    if (want.none()) {
      EXPECT_EQ(kind, NULLREGION);
    } else {
      EXPECT_NE(kind, NULLREGION);
      // The box is the tight bounding box of the pixels.
      int minx = 99, miny = 99, maxx = -99, maxy = -99;
      for (int y = -4; y < N + 4; ++y)
        for (int x = -4; x < N + 4; ++x)
          if (want.test(size_t(idx(x, y)))) {
            minx = std::min(minx, x);
            maxx = std::max(maxx, x);
            miny = std::min(miny, y);
            maxy = std::max(maxy, y);
          }
      EXPECT_EQ(box.left, minx);
      EXPECT_EQ(box.top, miny);
      EXPECT_EQ(box.right, maxx + 1);
      EXPECT_EQ(box.bottom, maxy + 1);
    }
    // Canonical form: building the same pixels another way compares equal.
    HRGN again = CreateRectRgn(0, 0, 0, 0);
    for (int y = -4; y < N + 4; ++y)
      for (int x = -4; x < N + 4; ++x)
        if (want.test(size_t(idx(x, y)))) {
          HRGN px = CreateRectRgn(x, y, x + 1, y + 1);
          CombineRgn(again, again, px, RGN_OR);
          DeleteObject(px);
        }
    EXPECT_TRUE(EqualRgn(again, d)) << "round " << round;
    DeleteObject(again);
    DeleteObject(a);
    DeleteObject(b);
    DeleteObject(d);
  }
}

TEST(GdiRegion, OffsetAndComplexity) {
  HRGN r = CreateRectRgn(1, 1, 4, 4);
  RECT box;
  EXPECT_EQ(GetRgnBox(r, &box), SIMPLEREGION);
  EXPECT_EQ(OffsetRgn(r, 2, -1), SIMPLEREGION);
  GetRgnBox(r, &box);
  EXPECT_EQ(box.left, 3);
  EXPECT_EQ(box.top, 0);
  HRGN s = CreateRectRgn(10, 10, 12, 12);
  EXPECT_EQ(CombineRgn(r, r, s, RGN_OR), COMPLEXREGION);
  EXPECT_EQ(CombineRgn(r, r, r, RGN_DIFF), NULLREGION);
  EXPECT_FALSE(PtInRegion(r, 3, 0));
  // Inverted coordinates are normalised; stale handles are refused.
  HRGN inv = CreateRectRgn(5, 5, 2, 2);
  EXPECT_TRUE(PtInRegion(inv, 2, 2));
  EXPECT_FALSE(PtInRegion(inv, 5, 5));
  DeleteObject(s);
  EXPECT_EQ(CombineRgn(r, r, s, RGN_OR), ERROR);
  DeleteObject(r);
  DeleteObject(inv);
}

TEST(GdiRegion, PolygonFillModes) {
  // A five-pointed star: the centre is outside with ALTERNATE, inside with WINDING.
  POINT star[5] = {{10, 0}, {16, 19}, {0, 7}, {20, 7}, {4, 19}};
  HRGN alt = CreatePolygonRgn(star, 5, ALTERNATE);
  HRGN wind = CreatePolygonRgn(star, 5, WINDING);
  EXPECT_FALSE(PtInRegion(alt, 10, 10));
  EXPECT_TRUE(PtInRegion(wind, 10, 10));
  EXPECT_TRUE(PtInRegion(alt, 10, 3));
  EXPECT_TRUE(PtInRegion(wind, 10, 3));
  DeleteObject(alt);
  DeleteObject(wind);
}

TEST(GdiRegion, RegionPaintingOnAMemoryDc) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateBitmap(8, 8, 1, 24, nullptr);
  SelectObject(dc, bmp);
  PatBlt(dc, 0, 0, 8, 8, WHITENESS);
  HRGN r = CreateRectRgn(1, 1, 7, 7);
  FrameRgn(dc, r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)), 1, 1);
  EXPECT_EQ(GetPixel(dc, 1, 1), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dc, 6, 3), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dc, 3, 3), RGB(255, 255, 255));
  InvertRgn(dc, r);
  EXPECT_EQ(GetPixel(dc, 1, 1), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 3, 3), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 255, 255));
  // A selected clip region is a copy: changing the region later has no effect.
  SelectClipRgn(dc, r);
  OffsetRgn(r, 100, 100);
  EXPECT_TRUE(PtVisible(dc, 2, 2));
  DeleteObject(r);
  DeleteDC(dc);
  DeleteObject(bmp);
}

} // namespace
