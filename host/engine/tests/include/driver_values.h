// Field values of the table-driver tests: a driver reads and writes each
// value in the engine's own byte form (little-endian integers, IEEE doubles,
// text as the table's bytes), so the tests build and read them here once.
#pragma once

#include "driver.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace drvtest {

inline kavro::Value txt(const std::string &s) { return kavro::Value{false, s}; }

inline kavro::Value dbl(double d) {
  kavro::Value v{false, std::string(8, '\0')};
  std::memcpy(v.data.data(), &d, 8);
  return v;
}

// An integer of n bytes, least significant first.
inline kavro::Value le(uint32_t x, size_t n) {
  kavro::Value v{false, std::string(n, '\0')};
  for (size_t i = 0; i < n; ++i) v.data[i] = char((x >> (8 * i)) & 0xFF);
  return v;
}

inline double as_double(const kavro::Value &v) {
  double d = 0;
  std::memcpy(&d, v.data.data(), 8);
  return d;
}

inline uint32_t as_u32(const kavro::Value &v) {
  uint32_t x = 0;
  for (size_t i = 0; i < v.data.size() && i < 4; ++i)
    x |= uint32_t(static_cast<unsigned char>(v.data[i])) << (8 * i);
  return x;
}

} // namespace drvtest
