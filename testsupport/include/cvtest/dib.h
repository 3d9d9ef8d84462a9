// Packed device-independent bitmaps for tests: a 40-byte header and 24-bit
// rows of blue, green, red, each row padded to 4 bytes, bottom row first.
#pragma once

#include <win/le.h>

#include <cstdint>
#include <vector>

namespace cvtest {

// Bytes of one 24-bit row of width w.
inline uint32_t dibRow24(int w) { return (uint32_t(w) * 24 + 31) / 32 * 4; }

// A w x h DIB whose pixel bytes (and row padding) all hold `fill`.
inline std::vector<uint8_t> makeDib24(int w, int h, uint8_t fill) {
  std::vector<uint8_t> d(40 + dibRow24(w) * uint32_t(h), fill);
  for (int i = 0; i < 40; ++i) d[size_t(i)] = 0;
  CvPutLe32(&d[0], 40), CvPutLe32(&d[4], uint32_t(w)), CvPutLe32(&d[8], uint32_t(h));
  CvPutLe16(&d[12], 1), CvPutLe16(&d[14], 24);
  return d;
}

// A w x h DIB, zero bytes, with paint(x, y, bgr) choosing each pixel.
template <typename Paint> std::vector<uint8_t> makeDib24(int w, int h, Paint paint) {
  std::vector<uint8_t> d = makeDib24(w, h, uint8_t(0));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) paint(x, y, &d[40 + size_t(y) * dibRow24(w) + size_t(x) * 3]);
  return d;
}

} // namespace cvtest
