// Fields and field values of the table-driver tests: the fields of a table
// spec, a driver found by name, and the values a driver reads and writes in
// the engine's own byte form (little-endian integers, IEEE doubles, text as
// the table's bytes), so the tests build and read them here once.
#pragma once

#include "driver.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace drvtest {

// A field of a table spec in the engine's terms; the driver maps it to a
// field of its own.
inline kavro::FieldSpec field(const std::string &name, uint16_t type, uint16_t size = 0,
                              uint16_t decimals = 0, uint16_t subType = 0) {
  kavro::FieldSpec f;
  f.name = name;
  f.type = type;
  f.size = size;
  f.decimals = decimals;
  f.subType = subType;
  return f;
}

// A field in the driver's own terms: its type and width in the file.
inline kavro::FieldSpec phys(const std::string &name, uint16_t physType, uint16_t physSize,
                             uint16_t decimals = 0) {
  kavro::FieldSpec f;
  f.name = name;
  f.physType = physType;
  f.physSize = physSize;
  f.decimals = decimals;
  return f;
}

// The driver registered under the name (a test failure when there is none).
inline kavro::TableDriver &driver(const char *name) {
  kavro::TableDriver *d = kavro::findDriverByName(name);
  EXPECT_NE(d, nullptr) << name;
  return *d;
}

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
