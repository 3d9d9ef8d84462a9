// Record streams built byte by byte for the tests of the file formats whose
// records are a 16-bit type, a 16-bit length of the data and the data, all
// little-endian: the DOS worksheets, Excel's BIFF and the notebook format.
// The formats' own fixtures (transfer/sheets/tests/sheet_fixtures.h,
// transfer/notebook/tests/nb_fixtures.h) build their records on these, and
// use them under the same names.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace cvtest {

using Bytes = std::vector<uint8_t>;

inline void Append(Bytes &a, const Bytes &b) { a.insert(a.end(), b.begin(), b.end()); }

inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes &p : parts) Append(out, p);
  return out;
}

// A record: type, length of the data (the data alone: a record holds at
// most 65,535 bytes of it), data.
inline Bytes Rec(uint16_t type, const Bytes &data) {
  const size_t n = data.size();
  Bytes out{uint8_t(type), uint8_t(type >> 8), uint8_t(n), uint8_t(n >> 8)};
  Append(out, data);
  return out;
}

} // namespace cvtest
