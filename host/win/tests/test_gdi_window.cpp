// Window painting: DCs of windows draw into their top-level's surface,
// BeginPaint clips to the update region, invalidation and validation keep
// the update region, and windows and the screen can be saved as PNG.
#include <gtest/gtest.h>

#include <windows.h>

#include <cairo.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "win/testhooks.h"

namespace fs = std::filesystem;

namespace {

// Drives window painting through real window procedures and checks the result as pixels, as update
// regions and as PNG files. PaintProc fills its client area black within BeginPaint's clip and
// records the paint count and rectangle in two globals, so black on a white window shows exactly
// what was repainted. The fixture registers that window class, makes a private directory for
// pictures and resets the windows around each of its tests. Most tests validate a new window
// first, so that paints left over from its creation do not mix with their own. The cursor test at
// the end stands apart from the fixture.
int g_paints = 0;
RECT g_lastPaint{};

LRESULT PaintProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    ++g_paints;
    g_lastPaint = ps.rcPaint;
    RECT all;
    GetClientRect(h, &all);
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))); // clipped to the update area
    // EndPaint releases the DC that BeginPaint gave and must follow every BeginPaint.
    EndPaint(h, &ps);
    return 0;
  }
  return DefWindowProc(h, m, w, l);
}

class GdiWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    CvTestResetWindows();
    // The flag is static because the fixture object is built anew for each test, while a class
    // name can be registered just once.
    static bool registered = false;
    if (!registered) {
      WNDCLASS wc{};
      wc.lpfnWndProc = PaintProc;
      wc.lpszClassName = "GdiPaintTest";
      wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
      RegisterClass(&wc);
      registered = true;
    }
    g_paints = 0;
    // The process id keeps test processes that run at the same time out of each other's directory.
    dir = fs::temp_directory_path() / ("gdiwin-" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override {
    // The setting is cleared before the directory is deleted, so it does not outlast the folder it
    // names.
    CvSetScreenshotDir(nullptr);
    CvTestResetWindows();
    fs::remove_all(dir);
  }
  // Without WS_VISIBLE in the style the window starts hidden; tests that need it on screen pass
  // the flag or call ShowWindow.
  HWND popup(int x, int y, int w, int h, DWORD style = WS_POPUP) {
    return CreateWindow("GdiPaintTest", "Probe", style, x, y, w, h, nullptr, nullptr, nullptr, nullptr);
  }
  fs::path dir;
};

// Reads one pixel of a saved picture as a COLORREF. Cairo keeps red in bits 16 to 23 of a native
// 32-bit word, whereas COLORREF keeps it in the low byte, so the channels are taken apart and
// rebuilt. A position past the right or bottom edge yields black, so a check for black needs
// coordinates known to lie inside.
COLORREF pngPixel(const std::string &path, int x, int y) {
  cairo_surface_t *s = cairo_image_surface_create_from_png(path.c_str());
  EXPECT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
  uint32_t v = 0;
  if (x < cairo_image_surface_get_width(s) && y < cairo_image_surface_get_height(s)) {
    cairo_surface_flush(s);
    auto *data = cairo_image_surface_get_data(s);
    v = *reinterpret_cast<uint32_t *>(data + y * cairo_image_surface_get_stride(s) + x * 4);
  }
  cairo_surface_destroy(s);
  return RGB((v >> 16) & 255, (v >> 8) & 255, v & 255);
}

TEST_F(GdiWindow, BeginPaintClipsToTheUpdateRegion) {
  HWND w = popup(10, 10, 40, 30, WS_POPUP | WS_VISIBLE);
  // Clears the update region left by showing the window, so that the single paint counted below
  // comes from the rectangle invalidated here.
  ValidateRect(w, nullptr);
  HDC dc = GetDC(w);
  RECT all{0, 0, 40, 30};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  ReleaseDC(w, dc);
  // Right and bottom are exclusive, so the black area is x 5 to 9 and y 5 to 7. The pixel checks
  // below sit on both sides of those edges.
  RECT part{5, 5, 10, 8};
  InvalidateRect(w, &part, FALSE);
  RECT upd{};
  EXPECT_TRUE(GetUpdateRect(w, &upd, FALSE));
  EXPECT_EQ(upd.left, 5);
  EXPECT_EQ(upd.bottom, 8);
  // UpdateWindow sends WM_PAINT straight to the procedure, without a message loop, if the update
  // region is not empty.
  UpdateWindow(w);
  EXPECT_EQ(g_paints, 1);
  EXPECT_EQ(g_lastPaint.left, 5);
  EXPECT_EQ(g_lastPaint.right, 10);
  EXPECT_FALSE(GetUpdateRect(w, &upd, FALSE)); // BeginPaint validated it
  dc = GetDC(w);
  EXPECT_EQ(GetPixel(dc, 5, 5), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dc, 9, 7), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dc, 10, 7), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 4, 5), RGB(255, 255, 255));
  ReleaseDC(w, dc);
  UpdateWindow(w); // nothing left to paint
  EXPECT_EQ(g_paints, 1);
}

TEST_F(GdiWindow, InvalidateAndValidateKeepTheUpdateRegion) {
  HWND w = popup(0, 0, 50, 50);
  ValidateRect(w, nullptr);
  RECT a{0, 0, 10, 10}, b{20, 20, 30, 30};
  InvalidateRect(w, &a, FALSE);
  InvalidateRect(w, &b, FALSE);
  // GetUpdateRgn copies into an existing region, so an empty one is made first and deleted at the
  // end of the test.
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  // Two rectangles that do not touch cannot be stored as one, hence COMPLEXREGION; validating the
  // first leaves a single rectangle.
  EXPECT_EQ(GetUpdateRgn(w, rgn, FALSE), COMPLEXREGION);
  EXPECT_TRUE(PtInRegion(rgn, 25, 25));
  EXPECT_FALSE(PtInRegion(rgn, 15, 15));
  ValidateRect(w, &a);
  EXPECT_EQ(GetUpdateRgn(w, rgn, FALSE), SIMPLEREGION);
  // Invalidation is clipped to the client area.
  RECT out{40, 40, 90, 90};
  InvalidateRect(w, &out, FALSE);
  RECT box{};
  GetUpdateRect(w, &box, FALSE);
  // The box now encloses {20, 20, 30, 30} and the clipped {40, 40, 50, 50}, so its right edge is
  // 50 and not 90.
  EXPECT_EQ(box.right, 50);
  ValidateRgn(w, nullptr);
  EXPECT_FALSE(GetUpdateRect(w, nullptr, FALSE));
  DeleteObject(rgn);
}

TEST_F(GdiWindow, ChildDrawsIntoItsParentsSurfaceClippedToItself) {
  HWND top = popup(100, 100, 60, 40, WS_POPUP | WS_VISIBLE);
  HWND child =
      CreateWindow("GdiPaintTest", "", WS_CHILD | WS_VISIBLE, 10, 10, 20, 10, top, nullptr, nullptr, nullptr);
  // With both windows validated, no pending paint of PaintProc can account for the black pixels
  // checked later.
  ValidateRect(top, nullptr);
  ValidateRect(child, nullptr);
  HDC pdc = GetDC(top);
  RECT all{0, 0, 60, 40};
  // The parent is filled first; done after the child's fill, this would paint over it, as the
  // parent lacks WS_CLIPCHILDREN.
  FillRect(pdc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  HDC cdc = GetDC(child);
  // The rectangle overshoots the child on all sides. The child covers x 10 to 29 and y 10 to 19 of
  // the parent, so (29, 19) is its last pixel and (30, 19) is already the parent's.
  RECT big{-50, -50, 200, 200};
  FillRect(cdc, &big, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(GetPixel(cdc, 0, 0), RGB(0, 0, 0));
  ReleaseDC(child, cdc);
  EXPECT_EQ(GetPixel(pdc, 10, 10), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(pdc, 29, 19), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(pdc, 30, 19), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(pdc, 9, 10), RGB(255, 255, 255));
  ReleaseDC(top, pdc);
  std::string png = (dir / "top.png").string();
  ASSERT_TRUE(CvSaveWindowPng(top, png.c_str()));
  EXPECT_EQ(pngPixel(png, 15, 15), RGB(0, 0, 0));
  EXPECT_EQ(pngPixel(png, 2, 2), RGB(255, 255, 255));
  std::string screen = (dir / "screen.png").string();
  ASSERT_TRUE(CvSaveScreenPng(screen.c_str()));
  // The window stands at (100, 100) on the screen, so this is the same point as (15, 15) in the
  // window's own picture.
  EXPECT_EQ(pngPixel(screen, 115, 115), RGB(0, 0, 0));
  EXPECT_EQ(pngPixel(screen, 5, 5), GetSysColor(COLOR_BACKGROUND));
}

TEST_F(GdiWindow, ScreenshotDirGetsShownAndClosedPictures) {
  CvSetScreenshotDir(dir.string().c_str());
  // The window is created hidden, which leaves ShowWindow to cause the one "shown" picture.
  HWND w = popup(0, 0, 30, 20);
  ShowWindow(w, SW_SHOW);
  DestroyWindow(w);
  int shown = 0, closed = 0;
  for (auto &e : fs::directory_iterator(dir)) {
    std::string n = e.path().filename().string();
    shown += n.find("-shown.png") != std::string::npos;
    closed += n.find("-closed.png") != std::string::npos;
  }
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(closed, 1);
}

TEST_F(GdiWindow, ScrollDcMovesPixelsAndReportsTheExposedArea) {
  HWND w = popup(0, 0, 20, 10);
  HDC dc = GetDC(w);
  PatBlt(dc, 0, 0, 20, 10, WHITENESS);
  SetPixel(dc, 2, 2, RGB(255, 0, 0));
  HRGN upd = CreateRectRgn(0, 0, 0, 0);
  RECT ur{};
  // Scrolling right by 5 takes the red pixel from x = 2 to x = 7 and uncovers columns 0 to 4,
  // reported both as a region and as a box.
  ScrollDC(dc, 5, 0, nullptr, nullptr, upd, &ur);
  EXPECT_EQ(GetPixel(dc, 7, 2), RGB(255, 0, 0));
  EXPECT_EQ(ur.left, 0);
  EXPECT_EQ(ur.right, 5);
  EXPECT_TRUE(PtInRegion(upd, 4, 9));
  EXPECT_FALSE(PtInRegion(upd, 5, 0));
  DeleteObject(upd);
  ReleaseDC(w, dc);
}

TEST_F(GdiWindow, DcCapsOfScreenAndMemory) {
  HDC dc = GetDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 1024);
  EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 768);
  EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASDISPLAY);
  EXPECT_TRUE(GetDeviceCaps(dc, RASTERCAPS) & RC_BITBLT);
  ReleaseDC(nullptr, dc);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
  EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 20);
  EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), 17);
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(192, 192, 192));
  EXPECT_EQ(GetSysColor(COLOR_BTNSHADOW), RGB(128, 128, 128));
}

} // namespace

namespace {

TEST(GdiCursor, StockCursorsAndTheCursorArea) {
  CvTestResetWindows();
  // Every stock cursor loads as its own handle; other names and module
  // cursors give none.
  std::vector<HCURSOR> seen;
  for (LPCSTR id : {IDC_ARROW, IDC_IBEAM, IDC_WAIT, IDC_CROSS, IDC_UPARROW}) {
    HCURSOR c = LoadCursor(nullptr, id);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), c), 0);
    seen.push_back(c);
  }
  EXPECT_EQ(LoadCursor(nullptr, MAKEINTRESOURCE(1)), nullptr);
  EXPECT_EQ(LoadCursor(GetModuleHandle(nullptr), "HAND"), nullptr);
  EXPECT_NE(LoadIcon(nullptr, IDI_APPLICATION), nullptr);
  // seen[2] is IDC_WAIT. SetCursor returns the cursor it replaces, so the second call both checks
  // the first and restores the old cursor.
  HCURSOR was = SetCursor(seen[2]);
  EXPECT_EQ(GetCursor(), seen[2]);
  EXPECT_EQ(SetCursor(was), seen[2]);
  // ShowCursor returns the new display count, so hiding and then showing must give n and n + 1.
  int n = ShowCursor(FALSE);
  EXPECT_EQ(ShowCursor(TRUE), n + 1);

  struct Case {
    RECT area;
    POINT from, to;
  } cases[] = {
      {{100, 100, 200, 150}, {10, 10}, {100, 100}},
      {{100, 100, 200, 150}, {500, 500}, {199, 149}},
      {{200, 150, 100, 100}, {150, 120}, {150, 120}}, // corners in any order
  };
  for (const Case &c : cases) {
    // The position is set before the clip, so ClipCursor itself has to pull the cursor in. The
    // area's right and bottom are exclusive: from (500, 500) it ends at (199, 149).
    SetCursorPos(c.from.x, c.from.y);
    ASSERT_TRUE(ClipCursor(&c.area));
    POINT p;
    GetCursorPos(&p);
    EXPECT_EQ(p.x, c.to.x);
    EXPECT_EQ(p.y, c.to.y);
    RECT r;
    GetClipCursor(&r);
    // All rows describe the same rectangle, so the swapped corners of the last one must come back
    // in normal order.
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.bottom, 150);
  }
  RECT off{5000, 5000, 6000, 6000};
  EXPECT_FALSE(ClipCursor(&off)) << "an area off the screen is refused";
  // A null area lifts the confinement, and the reported clip is then the whole screen.
  ClipCursor(nullptr);
  RECT r;
  GetClipCursor(&r);
  EXPECT_EQ(r.right, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(r.bottom, GetSystemMetrics(SM_CYSCREEN));
}

} // namespace
