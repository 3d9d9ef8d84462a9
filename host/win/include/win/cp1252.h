// win/cp1252.h - the one table of code page 1252, the system's text, to
// Unicode. Header only, so that every layer above the Windows layer (the
// runtime, the libraries) reads the same table without linking more.
//
// 0x00..0x7F and 0xA0..0xFF are their own code points. 0x80..0x9F are the
// table's; the five bytes the page leaves undefined (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) hold 0 there, and Cp1252ToUnicode maps them to the C1 control of
// the same value, as the platform's conversion does, so that no byte is
// lost on the way to Unicode and back.
#pragma once

#include <stdint.h>

#include <string>

namespace cvcp {

// Code points of 0x80..0x9F (0: undefined in the page).
inline constexpr uint16_t k1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// The code point of one byte; an undefined byte stands for itself.
inline uint32_t Cp1252ToUnicode(unsigned char c) {
  if (c >= 0x80 && c < 0xA0 && k1252High[c - 0x80]) return k1252High[c - 0x80];
  return c;
}

// A 1252 text as UTF-8, for messages on a terminal or in a log.
inline std::string Cp1252ToUtf8(const std::string &text) {
  std::string out;
  for (unsigned char c : text) {
    uint32_t cp = Cp1252ToUnicode(c);
    if (cp < 0x80) {
      out.push_back(char(cp));
    } else if (cp < 0x800) {
      out.push_back(char(0xC0 | (cp >> 6)));
      out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(char(0xE0 | (cp >> 12)));
      out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(char(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

} // namespace cvcp
