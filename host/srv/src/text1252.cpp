// Code page helpers of the runtime: conversion of single-byte code pages
// (1252 inside the system, the OEM pages 437 and 850 and whatever page a
// language driver names) to and from UTF-8 at the edges of the system
// (terminal output, file names, text files) and between two such pages, and
// 1252 case folding for the case-blind comparisons of names.
//
// Every byte of a page has a code point: a byte the page leaves undefined
// (0x81, 0x8D, 0x8F, 0x90 and 0x9D in 1252) maps to the C1 control or Latin-1
// character of the same value, as Windows' MultiByteToWideChar does, so that
// no byte is lost or swallows its neighbours on the way to UTF-8 and back.
// A character the target page lacks becomes '?' and is reported as a loss.
// Pages other than 1252 are read once from iconv; a page iconv does not know
// is taken as Latin-1.
#include "internal.h"

#include <iconv.h>
#include <win/cp1252.h>

#include <array>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>

namespace srv {
namespace {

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

constexpr uint32_t kNoPoint = 0x110000;

// One code page: the code point of each byte, and the byte of each code
// point the page has (the first byte where two map to one point).
struct CodePage {
  std::array<uint32_t, 256> point{};
  std::unordered_map<uint32_t, unsigned char> byte;
};

CodePage buildPage(uint16_t cp) {
  CodePage page;
  for (unsigned b = 0; b < 256; ++b) page.point[b] = cp == 1252 ? cvcp::Cp1252ToUnicode((unsigned char)b) : b;
  if (cp != 1252 && cp != 28591) {
    std::string name = "CP" + std::to_string(cp);
    iconv_t cd = iconv_open("UTF-32LE", name.c_str());
    if (cd != (iconv_t)-1) {
      for (unsigned b = 0x80; b < 256; ++b) {
        char in = char(b);
        unsigned char out[4];
        char *ip = &in, *op = reinterpret_cast<char *>(out);
        size_t il = 1, ol = sizeof out;
        if (iconv(cd, &ip, &il, &op, &ol) != size_t(-1) && ol == 0)
          page.point[b] =
              uint32_t(out[0]) | uint32_t(out[1]) << 8 | uint32_t(out[2]) << 16 | uint32_t(out[3]) << 24;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
      }
      iconv_close(cd);
    }
  }
  for (unsigned b = 256; b-- > 0;) page.byte[page.point[b]] = (unsigned char)b;
  return page;
}

const CodePage &codePage(uint16_t cp) {
  static std::mutex lock;
  static std::map<uint16_t, CodePage> pages;
  std::lock_guard<std::mutex> hold(lock);
  auto it = pages.find(cp);
  if (it == pages.end()) it = pages.emplace(cp, buildPage(cp)).first;
  return it->second;
}

// The next code point of UTF-8 text from i; a byte that starts no sequence
// (and a four-byte sequence) answers a point outside every page.
uint32_t nextPoint(const std::string &text, size_t &i) {
  unsigned char c = text[i];
  auto cont = [&](size_t k) { return i + k < text.size() && (text[i + k] & 0xC0) == 0x80; };
  if ((c & 0xE0) == 0xC0 && c >= 0xC2 && cont(1)) {
    uint32_t u = uint32_t(c & 0x1F) << 6 | (text[i + 1] & 0x3F);
    i += 2;
    return u;
  }
  if ((c & 0xF0) == 0xE0 && cont(1) && cont(2)) {
    uint32_t u = uint32_t(c & 0x0F) << 12 | uint32_t(text[i + 1] & 0x3F) << 6 | (text[i + 2] & 0x3F);
    i += 3;
    return u;
  }
  if ((c & 0xF8) == 0xF0 && cont(1) && cont(2) && cont(3)) {
    i += 4;
    return kNoPoint;
  }
  ++i;
  return c < 0x80 ? c : kNoPoint;
}

} // namespace

std::string codePageToUtf8(uint16_t cp, const std::string &text) {
  const CodePage &page = codePage(cp);
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) appendUtf8(out, page.point[c]);
  return out;
}

std::string utf8ToCodePage(uint16_t cp, const std::string &text, bool *lossy) {
  const CodePage &page = codePage(cp);
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    uint32_t u = nextPoint(text, i);
    auto it = page.byte.find(u);
    if (it != page.byte.end()) {
      out += char(it->second);
    } else {
      out += '?';
      if (lossy) *lossy = true;
    }
  }
  return out;
}

bool recodeBytes(uint16_t from, uint16_t to, char *text, size_t length) {
  if (from == to) return true;
  const CodePage &a = codePage(from), &b = codePage(to);
  bool whole = true;
  for (size_t i = 0; i < length; ++i) {
    auto it = b.byte.find(a.point[(unsigned char)text[i]]);
    if (it != b.byte.end()) {
      text[i] = char(it->second);
    } else {
      text[i] = '?';
      whole = false;
    }
  }
  return whole;
}

std::string ansiToUtf8(const std::string &text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) appendUtf8(out, cvcp::Cp1252ToUnicode(c));
  return out;
}

std::string utf8ToAnsi(const std::string &text) { return utf8ToCodePage(1252, text, nullptr); }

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
size_t SrvCodePageToUtf8(uint16_t codePage, const char *text, size_t length, char *out, size_t size) {
  std::string s = srv::codePageToUtf8(codePage, std::string(text ? text : "", text ? length : 0));
  if (out) std::memcpy(out, s.data(), s.size() < size ? s.size() : size);
  return s.size();
}
size_t SrvUtf8ToCodePage(uint16_t codePage, const char *text, size_t length, char *out, size_t size,
                         int *lossy) {
  bool lost = false;
  std::string s = srv::utf8ToCodePage(codePage, std::string(text ? text : "", text ? length : 0), &lost);
  if (lossy) *lossy = lost;
  if (out) std::memcpy(out, s.data(), s.size() < size ? s.size() : size);
  return s.size();
}
int SrvRecodeBytes(uint16_t fromCodePage, uint16_t toCodePage, char *text, size_t length) {
  return text ? srv::recodeBytes(fromCodePage, toCodePage, text, length) : 1;
}
} // extern "C"
