// A small owner of a chart for the engine's tests: a table of values (NaN
// for a blank), x values, category and legend labels, and the callbacks
// that hand them to the engine; it records every index the engine asks
// for, so a test can check that none was out of range. Charts are drawn on
// a 96 ppi memory bitmap, saved as PNG and read back pixel by pixel.
#pragma once

#include <cvchart.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace charttest {

struct FakeOwner {
  std::vector<std::vector<double>> values; // [point][series]
  std::vector<double> x;                   // per point (XY)
  std::vector<std::string> categories;     // per point
  std::vector<std::string> legends;        // per series
  std::string expandPrefix;                // FGEXPANDSTRING puts it before the text
  // Indexes asked for that were out of range.
  int badIndexes = 0;
  int dataCalls = 0;
  // What the engine asked for: label (kind, index) pairs, font ids, the
  // texts handed to FGEXPANDSTRING.
  std::vector<std::pair<int, int>> labelsAsked;
  std::vector<uint16_t> fontsAsked;
  std::vector<std::string> expanded;
  bool fillLabels = false;  // labels fill the whole buffer, without a zero
  bool quietLabels = false; // value and category labels are empty (asked all the same)
  std::vector<HFONT> fonts; // fonts handed out (deleted with the owner)

  // Installs FGGETFONT: font id n gets a font n pixels high.
  FGGETFONTPROC fontCallback();
  ~FakeOwner();

  std::unique_ptr<CHARTREC> chart = std::make_unique<CHARTREC>();

  explicit FakeOwner(uint16_t type);
  // Sets the values and the counts of the record from them.
  void setValues(std::vector<std::vector<double>> v);
  void fixedScale(CHARTAXIS &axis, double min, double max, double step);
};

// A 96 ppi colour bitmap of w x h, white.
struct Canvas {
  HDC dc = nullptr;
  HBITMAP bmp = nullptr;
  HGDIOBJ old = nullptr;
  int w, h;
  Canvas(int w, int h);
  ~Canvas();
};

// A PNG read back: pixels as COLORREF.
struct Picture {
  int w = 0, h = 0;
  std::vector<COLORREF> px;
  COLORREF at(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h ? px[y * w + x] : CLR_INVALID; }
};

// Lays the chart out in (0, 0, w, h), draws it, saves it as PNG in a
// temporary folder and reads the PNG back. False when the layout refused.
bool render(FakeOwner &owner, int w, int h, Picture &out, const char *keepAs = nullptr,
            FGGETFONTPROC getFont = nullptr, uint32_t scale = 0x00010001);

inline double blank() { return std::nan(""); }

} // namespace charttest
