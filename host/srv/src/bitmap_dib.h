// The packed-DIB layout shared by the picture services (srvbitmap.h): the
// checked description of one DIB, its row access, and making 24-bit DIBs
// from rows of colours.
#pragma once

#include <srvbitmap.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace srvdib {

constexpr uint32_t kHeaderSize = 40;

// What a checked DIB header says. All sizes fit in 32 bits.
struct Layout {
  int32_t width = 0;      // pixels, 1..65535
  int32_t height = 0;     // pixels, 1..65535 (the header's sign is in topDown)
  bool topDown = false;   // the header's height was negative
  uint16_t bits = 0;      // 1, 4, 8 or 24
  uint32_t colours = 0;   // entries of the colour table
  uint32_t rowBytes = 0;  // bytes per row, a multiple of 4
  uint32_t bitsStart = 0; // offset of the first row
  uint32_t total = 0;     // bytes of the whole packed DIB
};

// Checks a packed DIB whose first `available` bytes are readable (the
// header's claims are checked against them): 0, SRVERR_BADPICTURE,
// SRVERR_PICTURETOOBIG or SRVERR_TRUNCATED (a good header whose DIB ends
// early).
uint16_t check(const uint8_t *dib, size_t available, Layout &out);
// The colour (0x00RRGGBB) of pixel (x, y) of a checked DIB, top-left origin.
uint32_t pixel(const uint8_t *dib, const Layout &l, int x, int y);
// A 24-bit bottom-up packed DIB of width x height colours given top row
// first as 0x00RRGGBB.
std::vector<uint8_t> fromColours(int32_t width, int32_t height, const std::vector<uint32_t> &colours);
// Takes a checked DIB into the picture (a copy); SRVERR_NOMEM.
uint16_t adopt(SRVBITMAP *bitmap, const uint8_t *dib, const Layout &l);

} // namespace srvdib
