// painttest.h - a document drawn into a window of the Windows layer, for
// the tests that look at pixels: a visible window of the given size in
// pixels, painted white, the document on it as its screen view at 96
// pixels per inch (15 twips a pixel), and reads of its pixels.
#pragma once

#include "formtest.h"

#include <windows.h>

#include <vector>

namespace formtest {

class PaintFixture : public FormFixture {
 protected:
  PaintFixture(int width, int height) : width_(width), height_(height) {}
  void SetUp() override {
    FormFixture::SetUp();
    window_ =
        CreateWindow("STATIC", "", WS_VISIBLE, 0, 0, width_, height_, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
    doc_ = makeDoc();
    doc_->window = reinterpret_cast<uintptr_t>(window_);
    doc_->viewFlags[0] |= VF_SCREEN;
    SrvSetScreenPixelsPerInch(96);
    paint(RGB(255, 255, 255));
  }
  void TearDown() override {
    FormFixture::TearDown();
    DestroyWindow(window_);
  }
  // Fills the whole window with one colour.
  void paint(COLORREF c) {
    HDC dc = GetDC(window_);
    RECT all{0, 0, width_, height_};
    HBRUSH b = CreateSolidBrush(c);
    FillRect(dc, &all, b);
    DeleteObject(b);
    ReleaseDC(window_, dc);
  }
  // Every pixel of the window, row by row.
  std::vector<COLORREF> pixels() {
    HDC dc = GetDC(window_);
    std::vector<COLORREF> v;
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) v.push_back(GetPixel(dc, x, y));
    ReleaseDC(window_, dc);
    return v;
  }
  COLORREF at(int x, int y) {
    HDC dc = GetDC(window_);
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(window_, dc);
    return c;
  }

  int width_, height_;
  HWND window_ = nullptr;
  FORMMGR *doc_ = nullptr;
};

} // namespace formtest
