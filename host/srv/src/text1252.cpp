// Code page 1252 helpers of the runtime: conversion to and from UTF-8 at the
// edges of the system (terminal output, file names) and 1252 case folding
// for the case-blind comparisons of names.
#include "internal.h"

#include <cstring>

namespace srv {
namespace {

// Unicode code points of 0x80..0x9F in code page 1252 (0 = undefined there).
const uint16_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

uint32_t codePoint(unsigned char c) {
  if (c >= 0x80 && c < 0xA0) {
    uint16_t u = kHigh[c - 0x80];
    return u ? u : c; // undefined bytes map to the C1 control of the same value
  }
  return c;
}

void appendUtf8(std::string &out, uint32_t u) {
  if (u < 0x80) {
    out += char(u);
  } else if (u < 0x800) {
    out += char(0xC0 | (u >> 6));
    out += char(0x80 | (u & 0x3F));
  } else {
    out += char(0xE0 | (u >> 12));
    out += char(0x80 | ((u >> 6) & 0x3F));
    out += char(0x80 | (u & 0x3F));
  }
}

} // namespace

std::string ansiToUtf8(const std::string &text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) appendUtf8(out, codePoint(c));
  return out;
}

std::string utf8ToAnsi(const std::string &text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    unsigned char c = text[i];
    uint32_t u;
    size_t n;
    if (c < 0x80) {
      u = c;
      n = 1;
    } else if ((c & 0xE0) == 0xC0 && i + 1 < text.size()) {
      u = ((c & 0x1F) << 6) | (text[i + 1] & 0x3F);
      n = 2;
    } else if ((c & 0xF0) == 0xE0 && i + 2 < text.size()) {
      u = ((c & 0x0F) << 12) | ((text[i + 1] & 0x3F) << 6) | (text[i + 2] & 0x3F);
      n = 3;
    } else if ((c & 0xF8) == 0xF0 && i + 3 < text.size()) {
      u = 0x10000;
      n = 4;
    } else {
      u = '?';
      n = 1;
    }
    i += n;
    if (u < 0x80 || (u >= 0xA0 && u < 0x100)) {
      out += char(u);
      continue;
    }
    char mapped = '?';
    for (int k = 0; k < 32; ++k)
      if (kHigh[k] == u) {
        mapped = char(0x80 + k);
        break;
      }
    if (mapped == '?' && u >= 0x80 && u < 0xA0) mapped = char(u);
    out += mapped;
  }
  return out;
}

unsigned char ansiUpper(unsigned char c) {
  if (c >= 'a' && c <= 'z') return c - 32;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
  if (c == 0x9A) return 0x8A; // š
  if (c == 0x9C) return 0x8C; // œ
  if (c == 0x9E) return 0x8E; // ž
  if (c == 0xFF) return 0x9F; // ÿ
  return c;
}

std::string ansiUpperText(const std::string &text) {
  std::string out(text);
  for (char &c : out) c = char(ansiUpper((unsigned char)c));
  return out;
}

bool ansiEqualNoCase(const std::string &a, const std::string &b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (ansiUpper((unsigned char)a[i]) != ansiUpper((unsigned char)b[i])) return false;
  return true;
}

} // namespace srv

namespace {
size_t copyConverted(const std::string &s, char *out, size_t size) {
  if (!out || size == 0) return s.size();
  size_t n = s.size() < size - 1 ? s.size() : size - 1;
  std::memcpy(out, s.data(), n);
  out[n] = 0;
  return n;
}
} // namespace

extern "C" {
size_t SrvAnsiToUtf8(const char *text, char *out, size_t size) {
  return copyConverted(srv::ansiToUtf8(text ? text : ""), out, size);
}
size_t SrvUtf8ToAnsi(const char *text, char *out, size_t size) {
  return copyConverted(srv::utf8ToAnsi(text ? text : ""), out, size);
}
} // extern "C"
