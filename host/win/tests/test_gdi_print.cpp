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

// Draws at fixed pixel coordinates, so the printer page and the memory bitmap must have the same
// size for their pictures to be comparable. The pen and the font are deselected before they are
// deleted, since a GDI object must not be deleted while a DC holds it.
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
  // A negative height asks for the character height, not the cell height: 100 pixels at 300 dpi
  // are 24 points.
  HFONT f = CreateFont(-100, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  HGDIOBJ of = SelectObject(dc, f);
  TextOut(dc, 300, 1500, "Bericht", 7);
  SelectObject(dc, of);
  DeleteObject(f);
}

// Owns the surface and releases it when the scope ends, also when a failed ASSERT returns early.
// It must not be copied, as both copies would release the same surface. The accessors need a
// loaded surface, so the tests check its status first.
struct Image {
  cairo_surface_t *s = nullptr;
  ~Image() {
    if (s) cairo_surface_destroy(s);
  }
  int w() const { return cairo_image_surface_get_width(s); }
  int h() const { return cairo_image_surface_get_height(s); }
  uint32_t at(int x, int y) const {
    auto *d = cairo_image_surface_get_data(s);
    return *reinterpret_cast<uint32_t *>(d + y * cairo_image_surface_get_stride(s) + x * 4) & 0xFFFFFF;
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
  // A new bitmap has undefined content, so it is painted white to match the blank paper of the
  // rendered page.
  PatBlt(mem, 0, 0, pw, ph, WHITENESS);
  drawSample(mem);

  std::string prefix = (dir / "page").string();
  // Rendering a 300 dpi page at 30 dpi gives a tenth of its size: 2480 pixels become 248. With
  // -singlefile no page number enters the name, so the result is the prefix plus ".png".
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
  for (const Probe &p : probes) {
    // Page point 1800,300 is read from image pixel 180,30. That pixel covers page rows 300 to 309,
    // inside the 20 pixel pen stroke around the ellipse's top edge. The tolerance of 60 absorbs
    // smoothing in the smaller image.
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
  // The query asks about the escape whose number is in q: NEWFRAME is supported, 999 is not.
  EXPECT_EQ(Escape(pr, QUERYESCSUPPORT, sizeof q, &q, nullptr), 1);
  q = 999;
  EXPECT_EQ(Escape(pr, QUERYESCSUPPORT, sizeof q, &q, nullptr), 0);
  POINT size{};
  EXPECT_EQ(Escape(pr, GETPHYSPAGESIZE, 0, nullptr, &size), 1);
  EXPECT_EQ(size.x, GetDeviceCaps(pr, HORZRES));
  // The STARTDOC escape carries the document's name but no output file, so the file has to be set
  // before it.
  CvSetPrintPdfFile(pdf.c_str());
  EXPECT_GT(Escape(pr, STARTDOC, 4, "Test", nullptr), 0);
  PatBlt(pr, 0, 0, 100, 100, BLACKNESS);
  // NEWFRAME finishes a page, and the drawing after it lands on the next one without a StartPage.
  // Two of them must give two pages, with ENDDOC adding no empty third.
  EXPECT_GT(Escape(pr, NEWFRAME, 0, nullptr, nullptr), 0);
  PatBlt(pr, 0, 0, 100, 100, BLACKNESS);
  EXPECT_GT(Escape(pr, NEWFRAME, 0, nullptr, nullptr), 0);
  EXPECT_GT(Escape(pr, ENDDOC, 0, nullptr, nullptr), 0);
  ASSERT_TRUE(fs::exists(pdf));
  std::ifstream in(pdf, std::ios::binary);
  std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(body.find("/Count 2"), std::string::npos); // two pages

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
  // Besides the untouched target, no partial output may stay behind under the ".part" name.
  EXPECT_FALSE(fs::exists(keep + ".part"));
  EXPECT_EQ(EndPage(pr), SP_ERROR); // no job any more
  DeleteDC(pr);
}

BOOL CALLBACK StopAtOnce(HDC, int) { return FALSE; }

TEST_F(GdiPrint, AbortProcCanStopTheJob) {
  std::string pdf = (dir / "stop.pdf").string();
  HDC pr = CreateDC("WINSPOOL", "PDF", nullptr, nullptr);
  SetAbortProc(pr, StopAtOnce);
  DOCINFO di{int(sizeof(DOCINFO)), "X", pdf.c_str()};
  ASSERT_GT(StartDoc(pr, &di), 0);
  // EndPage consults the abort procedure. Its FALSE ends the job, which shows as SP_APPABORT and
  // as no file under the output name.
  EXPECT_EQ(EndPage(pr), SP_APPABORT);
  EXPECT_FALSE(fs::exists(pdf));
  DeleteDC(pr);
}

} // namespace

namespace {

std::string slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Printed text is text in the PDF, except where something was drawn over
// it later: that stays in the page image, so the page still looks right.
TEST_F(GdiPrint, PrintedTextIsPdfTextUnlessDrawnOver) {
  if (std::system("command -v pdftotext >/dev/null 2>&1 && command -v pdftoppm >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "poppler tools missing";
  std::string pdf = (dir / "text.pdf").string();
  HDC pr = CreateDC("WINSPOOL", "PDF", nullptr, nullptr);
  DOCINFO di{int(sizeof(DOCINFO)), "Texte", pdf.c_str()};
  ASSERT_GT(StartDoc(pr, &di), 0);
  ASSERT_GT(StartPage(pr), 0);
  HFONT f = CreateFont(-60, 0, 0, 0, FW_NORMAL, 0, 1, 0, 0, 0, 0, 0, 0, "Arial");
  HGDIOBJ of = SelectObject(pr, f);
  SetBkMode(pr, TRANSPARENT);
  TextOut(pr, 200, 200, "Rechnung Nr. 4711", 17);
  SetBkMode(pr, OPAQUE);
  SetBkColor(pr, RGB(255, 255, 0));
  // The byte FC is u umlaut in the Windows code page. The search below expects the UTF-8 bytes C3
  // BC, so the character has to survive as text and not just as a shape.
  TextOut(pr, 200, 400, "Kunde M\xFCller", 12);
  RECT clip{200, 600, 500, 700};
  ExtTextOut(pr, 200, 600, ETO_CLIPPED, &clip, "Abgeschnitten", 13, nullptr);
  SetBkMode(pr, TRANSPARENT);
  TextOut(pr, 200, 800, "Verdeckt", 8);
  // The rectangle encloses the text line at y 800 and is filled after it. The order matters:
  // filled first, it would leave the text visible and searchable.
  RECT cover{150, 780, 1200, 900};
  FillRect(pr, &cover, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  TextOut(pr, 200, 1200, "Ende\0", 5); // a NUL counted into the length
  SetTextColor(pr, RGB(255, 0, 0));
  TextOut(pr, 200, 1000, "Rot", 3);
  SelectObject(pr, of);
  DeleteObject(f);
  ASSERT_GT(EndPage(pr), 0);
  ASSERT_GT(EndDoc(pr), 0);
  DeleteDC(pr);

  std::string txt = (dir / "text.txt").string();
  ASSERT_EQ(std::system(("pdftotext -enc UTF-8 '" + pdf + "' '" + txt + "'").c_str()), 0);
  std::string got = slurp(txt);
  for (const char *want : {"Rechnung Nr. 4711", "Kunde M\xC3\xBCller", "Ende", "Rot"})
    EXPECT_NE(got.find(want), std::string::npos) << want << " in:\n" << got;
  EXPECT_EQ(got.find("Verdeckt"), std::string::npos) << "painted over";

  std::string prefix = (dir / "text").string();
  ASSERT_EQ(std::system(("pdftoppm -png -r 30 -singlefile '" + pdf + "' '" + prefix + "'").c_str()), 0);
  Image img;
  img.s = cairo_image_surface_create_from_png((prefix + ".png").c_str());
  ASSERT_EQ(cairo_surface_status(img.s), CAIRO_STATUS_SUCCESS);
  // Takes page coordinates at 300 dpi and divides them by 10 to reach the 30 dpi image. The ends
  // are exclusive, so 200 to 270 scans image rows 20 to 26.
  auto count = [&](int x0, int y0, int x1, int y1, auto pred) {
    int n = 0;
    for (int y = y0 / 10; y < y1 / 10; ++y)
      for (int x = x0 / 10; x < x1 / 10; ++x) n += pred(img.at(x, y));
    return n;
  };
  // Yellow fails this test through its high green value, so text on the yellow ground is counted
  // apart from the ground.
  auto dark = [](uint32_t p) { return (p & 0xFF) < 128 && ((p >> 8) & 0xFF) < 128; };
  auto yellow = [](uint32_t p) {
    return (p & 0xFF) < 100 && ((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) > 200;
  };
  auto red = [](uint32_t p) { return ((p >> 16) & 0xFF) > 150 && ((p >> 8) & 0xFF) < 100; };
  EXPECT_GT(count(200, 200, 900, 270, dark), 5) << "vector text shows";
  EXPECT_GT(count(200, 400, 700, 470, yellow), 20) << "the opaque background stays in the image";
  EXPECT_GT(count(200, 400, 700, 470, dark), 5);
  // The clip rectangle ends at x 500. Starting at 510 leaves out one image column, where smoothing
  // could blend in the cut edge.
  EXPECT_EQ(count(510, 600, 900, 700, dark), 0) << "clipped at the rectangle";
  EXPECT_EQ(count(150, 780, 1200, 900, dark), 0) << "the covered text does not come back";
  EXPECT_GT(count(200, 1000, 400, 1070, red), 3);
}

} // namespace

TEST(GdiPrintPaper, TheDevModeSetsThePrinterPage) {
  struct Case {
    // The fields mask says which of these values count. Length comes before width, both in tenths
    // of a millimetre: a width of 2000 is 200 mm, and 200 / 25.4 * 300 gives 2362 pixels. With
    // DMORIENT_PORTRAIT the same two sides are swapped so that the shorter one becomes the width.
    DWORD fields;
    short orientation, paper, length, width;
    int w, h; // HORZRES, VERTRES at 300 dpi
  } cases[] = {
      {0, 0, 0, 0, 0, 2480, 3508},                                    // A4 portrait by default
      {DM_ORIENTATION, DMORIENT_LANDSCAPE, 0, 0, 0, 3508, 2480},      // A4 turned
      {DM_PAPERSIZE, 0, DMPAPER_LETTER, 0, 0, 2550, 3300},            // US Letter
      {DM_PAPERWIDTH | DM_PAPERLENGTH, 0, 0, 1000, 2000, 2362, 1181}, // a landscape page by its sides
      {DM_PAPERWIDTH | DM_PAPERLENGTH | DM_ORIENTATION, DMORIENT_PORTRAIT, 0, 1000, 2000, 1181, 2362},
      {DM_PAPERWIDTH, 0, 0, 0, 32000, 2480, 3508}, // beyond 2.5 m: the default stays
  };
  for (const Case &c : cases) {
    DEVMODE dm{};
    dm.dmSize = sizeof dm;
    dm.dmFields = c.fields;
    dm.dmOrientation = c.orientation;
    dm.dmPaperSize = c.paper;
    dm.dmPaperLength = c.length;
    dm.dmPaperWidth = c.width;
    HDC pr = CreateDC("WINSPOOL", "PDF", nullptr, &dm);
    ASSERT_NE(pr, nullptr);
    EXPECT_EQ(GetDeviceCaps(pr, HORZRES), c.w) << c.fields << " " << c.width;
    EXPECT_EQ(GetDeviceCaps(pr, VERTRES), c.h) << c.fields << " " << c.length;
    // The physical width equals the printable width, so the page has no unprintable margin at its
    // sides.
    EXPECT_EQ(GetDeviceCaps(pr, PHYSICALWIDTH), c.w);
    DeleteDC(pr);
  }
}
