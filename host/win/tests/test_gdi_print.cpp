// The printer: a printed page becomes a PDF page; rendered back with
// pdftoppm it shows the same drawing as a memory DC of the page's size.
#include <gtest/gtest.h>

#include <windows.h>

#include <cairo.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

void drawSample(HDC dc) {
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  RECT r{300, 300, 1200, 900};
  FillRect(dc, &r, red);
  DeleteObject(red);
  HPEN pen = CreatePen(PS_SOLID, 20, RGB(0, 0, 255));
  HGDIOBJ op = SelectObject(dc, pen);
  HGDIOBJ ob = SelectObject(dc, GetStockObject(NULL_BRUSH));
  Ellipse(dc, 1400, 300, 2200, 1100);
  SelectObject(dc, op);
  SelectObject(dc, ob);
  DeleteObject(pen);
  HFONT f = CreateFont(-100, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  HGDIOBJ of = SelectObject(dc, f);
  TextOut(dc, 300, 1500, "Bericht", 7);
  SelectObject(dc, of);
  DeleteObject(f);
}

struct Image {
  cairo_surface_t* s = nullptr;
  ~Image() {
    if (s) cairo_surface_destroy(s);
  }
  int w() const { return cairo_image_surface_get_width(s); }
  int h() const { return cairo_image_surface_get_height(s); }
  uint32_t at(int x, int y) const {
    auto* d = cairo_image_surface_get_data(s);
    return *reinterpret_cast<uint32_t*>(d + y * cairo_image_surface_get_stride(s) + x * 4) & 0xFFFFFF;
  }
};

class GdiPrint : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("gdiprint-" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(GdiPrint, PrintedPageMatchesTheMemoryDrawing) {
  if (std::system("command -v pdftoppm >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdftoppm missing";
  std::string pdf = (dir / "job.pdf").string();
  HDC pr = CreateDC("WINSPOOL", "PDF", nullptr, nullptr);
  ASSERT_NE(pr, nullptr);
  EXPECT_EQ(GetDeviceCaps(pr, LOGPIXELSX), 300);
  EXPECT_EQ(GetDeviceCaps(pr, TECHNOLOGY), DT_RASPRINTER);
  int pw = GetDeviceCaps(pr, HORZRES), ph = GetDeviceCaps(pr, VERTRES);
  DOCINFO di{int(sizeof(DOCINFO)), "Bericht", pdf.c_str()};
  ASSERT_GT(StartDoc(pr, &di), 0);
  ASSERT_GT(StartPage(pr), 0);
  drawSample(pr);
  ASSERT_GT(EndPage(pr), 0);
  ASSERT_GT(EndDoc(pr), 0);
  DeleteDC(pr);
  ASSERT_TRUE(fs::exists(pdf));
  EXPECT_EQ(std::string(CvLastPrintPdfFile()), pdf);

  // The same drawing on a memory DC of the page's size, at a tenth of it.
  HDC mem = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateBitmap(pw, ph, 1, 24, nullptr);
  HGDIOBJ ob = SelectObject(mem, bmp);
  PatBlt(mem, 0, 0, pw, ph, WHITENESS);
  drawSample(mem);

  std::string prefix = (dir / "page").string();
  std::string cmd = "pdftoppm -png -r 30 -singlefile '" + pdf + "' '" + prefix + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  Image img;
  img.s = cairo_image_surface_create_from_png((prefix + ".png").c_str());
  ASSERT_EQ(cairo_surface_status(img.s), CAIRO_STATUS_SUCCESS);
  EXPECT_NEAR(img.w(), pw / 10, 2);
  EXPECT_NEAR(img.h(), ph / 10, 2);
  // Sample points: inside the red box, on the blue ring, in the text band, blank paper.
  struct Probe {
    int x, y;
  } probes[] = {{700, 600}, {1210, 900}, {1800, 300}, {100, 100}, {2300, 3000}};
  for (const Probe& p : probes) {
    COLORREF want = GetPixel(mem, p.x, p.y);
    uint32_t got = img.at(p.x / 10, p.y / 10);
    COLORREF g = RGB((got >> 16) & 255, (got >> 8) & 255, got & 255);
    EXPECT_NEAR(GetRValue(g), GetRValue(want), 60) << p.x << "," << p.y;
    EXPECT_NEAR(GetGValue(g), GetGValue(want), 60) << p.x << "," << p.y;
    EXPECT_NEAR(GetBValue(g), GetBValue(want), 60) << p.x << "," << p.y;
  }
  // The text leaves dark pixels in its band.
  int dark = 0;
  for (int y = 150; y < 162; ++y)
    for (int x = 30; x < 80; ++x) dark += (img.at(x, y) & 0xFF) < 128;
  EXPECT_GT(dark, 10);
  SelectObject(mem, ob);
  DeleteObject(bmp);
  DeleteDC(mem);
}

TEST_F(GdiPrint, EscapeFormsAndAbort) {
  std::string pdf = (dir / "esc.pdf").string();
  HDC pr = CreateDC(nullptr, "Drucker", nullptr, nullptr);
  int q = NEWFRAME;
  EXPECT_EQ(Escape(pr, QUERYESCSUPPORT, sizeof q, &q, nullptr), 1);
  q = 999;
  EXPECT_EQ(Escape(pr, QUERYESCSUPPORT, sizeof q, &q, nullptr), 0);
  POINT size{};
  EXPECT_EQ(Escape(pr, GETPHYSPAGESIZE, 0, nullptr, &size), 1);
  EXPECT_EQ(size.x, GetDeviceCaps(pr, HORZRES));
  CvSetPrintPdfFile(pdf.c_str());
  EXPECT_GT(Escape(pr, STARTDOC, 4, "Test", nullptr), 0);
  PatBlt(pr, 0, 0, 100, 100, BLACKNESS);
  EXPECT_GT(Escape(pr, NEWFRAME, 0, nullptr, nullptr), 0);
  PatBlt(pr, 0, 0, 100, 100, BLACKNESS);
  EXPECT_GT(Escape(pr, NEWFRAME, 0, nullptr, nullptr), 0);
  EXPECT_GT(Escape(pr, ENDDOC, 0, nullptr, nullptr), 0);
  ASSERT_TRUE(fs::exists(pdf));
  std::ifstream in(pdf, std::ios::binary);
  std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(body.find("/Count 2"), std::string::npos);  // two pages

  // An aborted job leaves an older file of that name as it was.
  std::string keep = (dir / "keep.pdf").string();
  { std::ofstream(keep) << "old"; }
  DOCINFO di{int(sizeof(DOCINFO)), "X", keep.c_str()};
  ASSERT_GT(StartDoc(pr, &di), 0);
  PatBlt(pr, 0, 0, 10, 10, BLACKNESS);
  EXPECT_GT(AbortDoc(pr), 0);
  std::ifstream k(keep);
  std::string s;
  k >> s;
  EXPECT_EQ(s, "old");
  EXPECT_FALSE(fs::exists(keep + ".part"));
  EXPECT_EQ(EndPage(pr), SP_ERROR);  // no job any more
  DeleteDC(pr);
}

BOOL CALLBACK StopAtOnce(HDC, int) { return FALSE; }

TEST_F(GdiPrint, AbortProcCanStopTheJob) {
  std::string pdf = (dir / "stop.pdf").string();
  HDC pr = CreateDC("WINSPOOL", "PDF", nullptr, nullptr);
  SetAbortProc(pr, StopAtOnce);
  DOCINFO di{int(sizeof(DOCINFO)), "X", pdf.c_str()};
  ASSERT_GT(StartDoc(pr, &di), 0);
  EXPECT_EQ(EndPage(pr), SP_APPABORT);
  EXPECT_FALSE(fs::exists(pdf));
  DeleteDC(pr);
}

}  // namespace
