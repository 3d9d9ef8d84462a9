// Drawing a document for an output device: the view origin lands on the
// device's top-left corner while the DC is prepared, and restoring puts
// the DC back as it was, whatever was changed meanwhile.
#include "rs2.h"

#include <srv.h>
#include <windows.h>

#include <gtest/gtest.h>

namespace {

struct Doc {
  RS2OBJECT head;
};

uint32_t pixel(HDC dc, int x, int y) { return GetPixel(dc, x, y) & 0xFFFFFF; }

TEST(Rs2PrintDC, TheViewOriginLandsAtTheTopLeftCorner) {
  Doc doc{};
  ASSERT_NE(Rs2NewDocumentRecord(&doc), nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateBitmap(200, 200, 1, 24, nullptr);
  HGDIOBJ old = SelectObject(dc, bmp);
  PatBlt(dc, 0, 0, 200, 200, WHITENESS);
  EXPECT_EQ(Rs2PrepareDC(&doc), SRVERR_FAILED) << "no mapped DC yet";
  ASSERT_EQ(Rs2SetDeviceMapping(&doc, reinterpret_cast<uintptr_t>(dc), 1024), 0);
  // A page that starts 1 inch down and half an inch right (96 dpi).
  Rs2SetViewOrigin(&doc, 720, 1440);
  EXPECT_EQ(Rs2GetViewOrigin(&doc).y, 1440);
  ASSERT_EQ(Rs2PrepareDC(&doc), 0);
  // A form rectangle at (720 + 150, 1440 + 150) twips: 10 pixels in.
  int32_t in[4] = {870, 1590, 1020, 1740}, r[4];
  Rs2FormToDevice(&doc, r, in, 2);
  HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  RECT rect{r[0], r[1], r[2], r[3]};
  FillRect(dc, &rect, black);
  SetWindowOrgEx(dc, 5, 5, nullptr); // the drawing code may leave anything behind
  Rs2RestoreDC(&doc);
  POINT org{};
  GetWindowOrgEx(dc, &org);
  EXPECT_EQ(org.x, 0);
  EXPECT_EQ(org.y, 0);
  EXPECT_EQ(pixel(dc, 12, 12), 0u) << "drawn 10 pixels from the corner";
  EXPECT_EQ(pixel(dc, 60, 108), 0xFFFFFFu) << "not at the form position";
  Rs2RestoreDC(&doc); // a second restore does nothing
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
  Rs2FreeDocumentRecord(Rs2DocumentRecordOf(&doc));
}

} // namespace
