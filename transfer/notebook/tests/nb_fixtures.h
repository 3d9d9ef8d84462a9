/*
 * nb_fixtures.h - small notebooks built record by record for the tests:
 * cells, pages, names, styles, object containers and settings runs, laid
 * out as the notebook format frames them.
 */
#ifndef CVNOTEBOOK_TEST_FIXTURES_H
#define CVNOTEBOOK_TEST_FIXTURES_H

#include <cvnotebook/notebook.h>
#include <cvtest/records.h>

#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

namespace nbfix {

using cvsheets::Put16;
using cvsheets::Put32;
using cvsheets::PutDouble;
using cvtest::Append;
using cvtest::Bytes;
using cvtest::Cat;
using cvtest::Rec;

inline Bytes W(std::initializer_list<unsigned> words) {
  Bytes out;
  for (unsigned w : words) Put16(out, w);
  return out;
}

inline Bytes Zeros(size_t n) { return Bytes(n, 0); }

inline Bytes Bof() { return Rec(cvnotebook::kNbBof, W({0x1001})); }
inline Bytes Eof() { return Rec(cvnotebook::kNbEof, {}); }
inline Bytes Mark() { return Rec(cvnotebook::kNbWriterMark, W({1})); }

inline Bytes CellHead(unsigned col, unsigned page, unsigned row, unsigned format) {
  Bytes d{uint8_t(col), uint8_t(page)};
  Put16(d, row);
  Put16(d, format);
  return d;
}
inline Bytes Int(unsigned col, unsigned page, unsigned row, int16_t v, unsigned format = 2) {
  Bytes d = CellHead(col, page, row, format);
  Put16(d, uint16_t(v));
  return Rec(cvnotebook::kNbInteger, d);
}
inline Bytes Num(unsigned col, unsigned page, unsigned row, double v, unsigned format = 2) {
  Bytes d = CellHead(col, page, row, format);
  PutDouble(d, v);
  return Rec(cvnotebook::kNbNumber, d);
}
inline Bytes Label(unsigned col, unsigned page, unsigned row, const std::string &s, unsigned format = 1) {
  Bytes d = CellHead(col, page, row, format);
  d.push_back('\'');
  d.insert(d.end(), s.begin(), s.end());
  d.push_back(0);
  return Rec(cvnotebook::kNbLabel, d);
}
/* A FORMULA: a numeric result, or with text set a result that is not a
 * number (all exponent bits), marked as an integer when asInt. */
inline Bytes Formula(unsigned col, unsigned page, unsigned row, double v, bool text = false,
                     bool asInt = false, int16_t intValue = 0) {
  Bytes d = CellHead(col, page, row, 2);
  if (text) {
    Put16(d, uint16_t(intValue));
    Put16(d, 0);
    Put16(d, asInt ? 3 : 0);
    Put16(d, 0xFFF0);
  } else {
    PutDouble(d, v);
  }
  Put16(d, 0); /* formula size: no tokens kept */
  return Rec(cvnotebook::kNbFormula, d);
}
inline Bytes String(unsigned col, unsigned page, unsigned row, const std::string &s) {
  Bytes d = CellHead(col, page, row, 0);
  d.push_back('\'');
  d.insert(d.end(), s.begin(), s.end());
  d.push_back(0);
  return Rec(cvnotebook::kNbString, d);
}
inline Bytes Dims(unsigned c1, unsigned p1, unsigned r1, unsigned c2, unsigned p2, unsigned r2) {
  Bytes d{uint8_t(c1), uint8_t(p1)};
  Put16(d, r1);
  d.push_back(uint8_t(c2));
  d.push_back(uint8_t(p2));
  Put16(d, r2);
  return Rec(cvnotebook::kNbDimensions, d);
}
inline Bytes PageBegin(unsigned p) { return Rec(cvnotebook::kNbPageBegin, {uint8_t(p)}); }
inline Bytes PageEnd(unsigned p) { return Rec(cvnotebook::kNbPageEnd, {uint8_t(p)}); }
inline Bytes PageName(const std::string &n) {
  Bytes d(n.begin(), n.end());
  d.push_back(0);
  return Rec(cvnotebook::kNbPageName, d);
}
inline Bytes Style(uint8_t code) { return Rec(cvnotebook::kNbStyle, {code, 0, 3, 0x30, 1, 0, 2, 0}); }
/* A named block: kind 0x10 with two corners, kind 0 with one. */
inline Bytes Named(const std::string &name, uint8_t kind, std::initializer_list<unsigned> corners) {
  Bytes d{0, 0, 0, uint8_t(name.size())};
  d.insert(d.end(), name.begin(), name.end());
  d.push_back(0);
  d.push_back(kind);
  d.push_back(0);
  auto it = corners.begin();
  while (it != corners.end()) {
    d.push_back(uint8_t(*it++)); /* column */
    d.push_back(uint8_t(*it++)); /* page */
    Put16(d, *it++);             /* row */
  }
  return Rec(cvnotebook::kNbNamedBlock, d);
}
/* An object container record: the object's bytes; the record's length
 * says declared (the reader must not go by it). */
inline Bytes Object(uint16_t recType, const Bytes &object, unsigned declared) {
  Bytes out;
  Put16(out, recType);
  Put16(out, declared);
  out.insert(out.end(), object.begin(), object.end());
  return out;
}
/* An object's header: type, length (top bit set as the files have it). */
inline Bytes ObjHead(uint16_t type) { return W({type, 0x8000}); }
/* An embedded item's 76-byte header with flags, present word, then its
 * 32-bit length and data when bit 1 is set. */
inline Bytes Embedded(unsigned flags, unsigned present, const Bytes &data, const Bytes *second = nullptr) {
  Bytes d = W({flags, present});
  d.resize(76, 0);
  if (present && (flags & 2)) {
    Put32(d, uint32_t(data.size()));
    d.insert(d.end(), data.begin(), data.end());
    if (second) {
      Put32(d, uint32_t(second->size()));
      d.insert(d.end(), second->begin(), second->end());
    }
  }
  return d;
}

inline Bytes ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace nbfix

#endif
