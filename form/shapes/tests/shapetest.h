// shapetest.h - what the tests of the graphics and the button share: a
// document drawn on a screen window at 96 pixels per inch (PaintFixture)
// or on a 300-dpi bitmap standing in for the printer page, the pixels of
// either, and small helpers to set and read properties through the slots.
#pragma once

#include "painttest.h"
#include "shapes.h"

#include <windows.h>

#include <string>

namespace shapetest {

using namespace formtest;

inline uint16_t set(void *o, uint16_t id, const void *v, uint16_t part = 0) {
  return Rs2Slot<RS2_SETPROP>(Rs2Head(o)->cls, FO_setProperty)(o, id, part, const_cast<void *>(v));
}
inline uint16_t get(void *o, uint16_t id, void *v, uint16_t part = 0) {
  return Rs2Slot<RS2_GETPROP>(Rs2Head(o)->cls, FO_getProperty)(o, id, part, v);
}
inline void draw(void *o) {
  RS2RECT r;
  Rs2GetObjectFormRect(o, &r);
  Rs2Slot<FO_DRAW>(Rs2Head(o)->cls, FO_draw)(o, &r);
}

// A document on a 96-ppi screen window (15 twips a pixel), or, with
// printer(), on a 300-dpi page bitmap of a printer document (4.8 twips a
// pixel), both white; at() reads a pixel of whichever is in use.
class ShapePaint : public PaintFixture {
 protected:
  ShapePaint() : PaintFixture(400, 300) {}
  void TearDown() override {
    if (page_) {
      doc_->dc = 0, doc_->dcNesting = 0;
      DeleteDC(page_);
      DeleteObject(bitmap_);
      Rs2SetDpiResolver(nullptr);
    }
    PaintFixture::TearDown();
  }
  void printer(int width = 1200, int height = 900) {
    page_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateCompatibleBitmap(GetDC(window_), width, height);
    SelectObject(page_, bitmap_);
    RECT all{0, 0, width, height};
    FillRect(page_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    Rs2SetDpiResolver([](uintptr_t, int *x, int *y) { *x = *y = 300; });
    doc_->viewFlags[0] &= ~VF_SCREEN;
    doc_->dc = reinterpret_cast<uintptr_t>(page_);
    doc_->dcNesting = 1000; // held for the whole test
    Rs2SetDeviceMapping(doc_, doc_->dc, 1024);
  }
  COLORREF px(int x, int y) { return page_ ? GetPixel(page_, x, y) : at(x, y); }
  // The pixels of a row (or, vertical, a column) from a to b, as text:
  // '#' for a pixel of colour c, '.' for white, '?' for anything else.
  std::string run(int fixed, int a, int b, COLORREF c, bool vertical = false) {
    std::string s;
    for (int i = a; i <= b; ++i) {
      COLORREF p = vertical ? px(fixed, i) : px(i, fixed);
      s += p == c ? '#' : p == RGB(255, 255, 255) ? '.' : '?';
    }
    return s;
  }
  HDC page_ = nullptr;
  HBITMAP bitmap_ = nullptr;
};

} // namespace shapetest
