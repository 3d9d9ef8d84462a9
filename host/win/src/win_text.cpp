// String helpers on code page 1252 text: case mapping, character classes,
// comparison, copying, wsprintf, the ANSI <-> OEM conversions and MulDiv.
//
// Case mapping and classes follow 1252: besides A-Z they cover the accented
// letters 0xC0-0xDE (upper) and 0xE0-0xFE (lower, without 0xD7 and 0xF7)
// and the pairs Š/š, Œ/œ, Ž/ž, Ÿ/ÿ; ß and µ have no upper form here.
// lstrcmp/lstrcmpi compare by the system's collation (win_collate.cpp):
// accented letters next to their base letter. Callers that need a
// database language's order use the language drivers.
#include <windows.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "oemtables.h"
#include "wm.h"

namespace cvwin {

// The ranges lie 32 below their lower-case forms; 0xF7 is the division sign and stays as it is.
// The switch holds the pairs that do not keep that distance or lie outside the ranges, and other
// bytes come back unchanged.
unsigned char upper1252(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 32);
  switch (c) {
  case 0x9A: return 0x8A;
  case 0x9C: return 0x8C;
  case 0x9E: return 0x8E;
  case 0xFF: return 0x9F;
  }
  return c;
}

unsigned char lower1252(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 32);
  switch (c) {
  case 0x8A: return 0x9A;
  case 0x8C: return 0x9C;
  case 0x8E: return 0x9E;
  case 0x9F: return 0xFF;
  }
  return c;
}

namespace {

// Shared by both conversion directions. CvSetOemCodePage admits just 437 and 850, so the table
// pickers can treat anything other than 850 as 437.
UINT g_oemcp = 437;

const unsigned char *a2o() { return g_oemcp == 850 ? kAnsiToOem850 : kAnsiToOem437; }
const unsigned char *o2a() { return g_oemcp == 850 ? kOemToAnsi850 : kOemToAnsi437; }

// A value below 0x10000 is taken as a character passed in place of a pointer; null falls in this
// range too.
bool is_low(const void *p) { return reinterpret_cast<uintptr_t>(p) < 0x10000; }

// The width is a minimum: a longer body is appended whole. Left alignment fills with spaces on the
// right whatever pad says.
void put_padded(std::string &out, const std::string &body, int width, bool left, char pad) {
  int n = static_cast<int>(body.size());
  if (left) {
    out += body;
    if (width > n) out.append(static_cast<size_t>(width - n), ' ');
    return;
  }
  if (width > n) {
    // Zeros go between the sign and the digits: "-5" in width 4 becomes "-005", not "00-5".
    if (pad == '0' && !body.empty() && (body[0] == '-')) {
      out.push_back('-');
      out.append(static_cast<size_t>(width - n), '0');
      out.append(body, 1);
      return;
    }
    // The hex prefix stays in front of the zeros: "0x1f" in width 6 becomes "0x001f".
    if (pad == '0' && body.size() > 1 && body[0] == '0' && (body[1] == 'x' || body[1] == 'X')) {
      out.append(body, 0, 2);
      out.append(static_cast<size_t>(width - n), '0');
      out.append(body, 2);
      return;
    }
    out.append(static_cast<size_t>(width - n), pad);
  }
  out += body;
}

} // namespace
} // namespace cvwin

using namespace cvwin;

extern "C" {

// Takes either a string, changed in place, or a single character in the low byte of the pointer
// value, which is returned the same way. A null pointer is handled as character 0 and so returns
// null.
LPSTR AnsiUpper(LPSTR str) {
  if (is_low(str)) {
    auto c = static_cast<unsigned char>(reinterpret_cast<uintptr_t>(str) & 0xFF);
    return reinterpret_cast<LPSTR>(static_cast<uintptr_t>(upper1252(c)));
  }
  for (char *p = str; *p; ++p) *p = static_cast<char>(upper1252(static_cast<unsigned char>(*p)));
  return str;
}

LPSTR AnsiLower(LPSTR str) {
  if (is_low(str)) {
    auto c = static_cast<unsigned char>(reinterpret_cast<uintptr_t>(str) & 0xFF);
    return reinterpret_cast<LPSTR>(static_cast<uintptr_t>(lower1252(c)));
  }
  for (char *p = str; *p; ++p) *p = static_cast<char>(lower1252(static_cast<unsigned char>(*p)));
  return str;
}

// The length alone ends the loop, so zero bytes inside the buffer are passed over and the text
// after them is converted too.
UINT AnsiUpperBuff(LPSTR str, UINT len) {
  if (!str) return 0;
  if (len == 0) len = 65536; // the 16-bit call took 0 as 64 KB
  for (UINT i = 0; i < len; ++i) str[i] = static_cast<char>(upper1252(static_cast<unsigned char>(str[i])));
  return len;
}

UINT AnsiLowerBuff(LPSTR str, UINT len) {
  if (!str) return 0;
  if (len == 0) len = 65536;
  for (UINT i = 0; i < len; ++i) str[i] = static_cast<char>(lower1252(static_cast<unsigned char>(str[i])));
  return len;
}

// Characters are single bytes here, so a step is one byte; at the terminator the pointer stays
// put, so a loop cannot run past the end.
LPSTR AnsiNext(LPCSTR str) {
  if (!str) return nullptr;
  return const_cast<LPSTR>(*str ? str + 1 : str);
}

// The result is held at start, even when str already lies at or before it.
LPSTR AnsiPrev(LPCSTR start, LPCSTR str) {
  if (!start || !str || str <= start) return const_cast<LPSTR>(start);
  return const_cast<LPSTR>(str - 1);
}

// Each byte is read before the same position is written, so src and dst may be the same buffer.
void AnsiToOemBuff(LPCSTR src, LPSTR dst, UINT len) {
  if (!src || !dst) return;
  const unsigned char *t = a2o();
  for (UINT i = 0; i < len; ++i) dst[i] = static_cast<char>(t[static_cast<unsigned char>(src[i])]);
}

void OemToAnsiBuff(LPCSTR src, LPSTR dst, UINT len) {
  if (!src || !dst) return;
  const unsigned char *t = o2a();
  for (UINT i = 0; i < len; ++i) dst[i] = static_cast<char>(t[static_cast<unsigned char>(src[i])]);
}

void AnsiToOem(LPCSTR src, LPSTR dst) {
  if (!src || !dst) return;
  // The added one takes the terminator through the table along with the text.
  AnsiToOemBuff(src, dst, static_cast<UINT>(strlen(src) + 1));
}

void OemToAnsi(LPCSTR src, LPSTR dst) {
  if (!src || !dst) return;
  OemToAnsiBuff(src, dst, static_cast<UINT>(strlen(src) + 1));
}

UINT GetACP(void) { return 1252; }
UINT GetOEMCP(void) { return g_oemcp; }
// Returns the page that was in force, so a caller can restore it; 0 means the page was refused and
// nothing changed.
UINT CvSetOemCodePage(UINT cp) {
  if (cp != 437 && cp != 850) return 0;
  UINT old = g_oemcp;
  g_oemcp = cp;
  return old;
}

BOOL IsCharUpper(char ch) {
  auto c = static_cast<unsigned char>(ch);
  // A character is upper case exactly when it has a different lower form, which leaves out digits
  // and signs.
  return lower1252(c) != c;
}

BOOL IsCharLower(char ch) {
  auto c = static_cast<unsigned char>(ch);
  // 0xDF and 0xB5 are lower-case letters without an upper form, so the mapping test alone would
  // miss them.
  return upper1252(c) != c || c == 0xDF || c == 0xB5;
}

BOOL IsCharAlpha(char ch) {
  auto c = static_cast<unsigned char>(ch);
  // The two ordinal signs 0xAA and 0xBA count as letters although they have no case.
  return IsCharUpper(ch) || IsCharLower(ch) || c == 0xAA || c == 0xBA;
}

BOOL IsCharAlphaNumeric(char ch) { return IsCharAlpha(ch) || (ch >= '0' && ch <= '9'); }

int lstrcmp(LPCSTR a, LPCSTR b) { return collate1252(a, b, false); }

int lstrcmpi(LPCSTR a, LPCSTR b) { return collate1252(a, b, true); }

LPSTR lstrcpy(LPSTR dst, LPCSTR src) {
  if (!dst) return nullptr;
  if (!src) src = "";
  // memmove lets the two strings overlap, as when text is shifted within one buffer.
  memmove(dst, src, strlen(src) + 1);
  return dst;
}

LPSTR lstrcpyn(LPSTR dst, LPCSTR src, int cchMax) {
  if (!dst || cchMax <= 0) return dst;
  if (!src) src = "";
  // One place is kept for the terminator: with cchMax 4, "abcdef" is copied as "abc". The source
  // is not read beyond that limit.
  size_t n = strnlen(src, static_cast<size_t>(cchMax - 1));
  memmove(dst, src, n);
  dst[n] = 0;
  return dst;
}

LPSTR lstrcat(LPSTR dst, LPCSTR src) {
  if (!dst) return nullptr;
  if (!src) return dst;
  // Both lengths are measured before any byte moves, so a string can be appended to itself.
  memmove(dst + strlen(dst), src, strlen(src) + 1);
  return dst;
}

int lstrlen(LPCSTR str) { return str ? static_cast<int>(strlen(str)) : 0; }

// The text is collected in a string and copied to buf at the end, so arguments may point into buf.
// The result is cut at 1024 characters, and buf needs room for one more. The return value counts
// the characters without the terminator.
int wvsprintf(LPSTR buf, LPCSTR fmt, va_list args) {
  if (!buf) return 0;
  if (!fmt) {
    buf[0] = 0;
    return 0;
  }
  std::string out;
  for (const char *p = fmt; *p; ++p) {
    if (*p != '%') {
      out.push_back(*p);
      continue;
    }
    ++p;
    if (*p == '%') {
      out.push_back('%');
      continue;
    }
    bool left = false, alt = false;
    char pad = ' ';
    // Flags may come in any order and repeat. A leading zero is taken here as a flag, so "%05d"
    // leaves 5 for the width.
    for (;; ++p) {
      if (*p == '-')
        left = true;
      else if (*p == '0')
        pad = '0';
      else if (*p == '#')
        alt = true;
      else
        break;
    }
    int width = 0;
    while (*p >= '0' && *p <= '9') width = width * 10 + (*p++ - '0');
    // -1 stands for no precision given, which differs from an explicit zero.
    int prec = -1;
    if (*p == '.') {
      ++p;
      prec = 0;
      while (*p >= '0' && *p <= '9') prec = prec * 10 + (*p++ - '0');
    }
    if (*p == 'l' || *p == 'L' || *p == 'h') ++p;
    if (left) pad = ' ';
    std::string body;
    char conv = *p;
    switch (conv) {
    case 'd':
    case 'i':
    case 'u':
    case 'x':
    case 'X': {
      // Arguments are 32 bits with or without 'l' (LONG is 32 bits).
      unsigned v = va_arg(args, unsigned);
      bool neg = false;
      unsigned long long mag = v;
      if (conv == 'd' || conv == 'i') {
        int sv = static_cast<int>(v);
        if (sv < 0) {
          neg = true;
          // The value is widened before the sign is turned, because the magnitude of INT_MIN,
          // 2147483648, does not fit an int.
          mag = static_cast<unsigned long long>(-static_cast<long long>(sv));
        }
      }
      char tmp[40];
      if (conv == 'x')
        snprintf(tmp, sizeof tmp, "%llx", mag);
      else if (conv == 'X')
        snprintf(tmp, sizeof tmp, "%llX", mag);
      else
        snprintf(tmp, sizeof tmp, "%llu", mag);
      std::string digits = tmp;
      // For numbers the precision is the least count of digits: "%.3d" with 7 gives "007". A
      // precision of zero prints the value zero as no digits at all, and any precision switches
      // off zero padding to the width.
      if (prec >= 0) {
        if (prec == 0 && mag == 0) digits.clear();
        while (static_cast<int>(digits.size()) < prec) digits.insert(digits.begin(), '0');
        pad = ' ';
      }
      // The prefix is added after the precision zeros, so it does not count toward them; the value
      // zero gets none.
      if (alt && (conv == 'x' || conv == 'X') && mag != 0) digits.insert(0, conv == 'x' ? "0x" : "0X");
      body = (neg ? "-" : "") + digits;
      break;
    }
    case 'c': body.push_back(static_cast<char>(va_arg(args, int))); break;
    case 's': {
      const char *s = va_arg(args, const char *);
      if (!s) s = "(null)";
      size_t n = strlen(s);
      // For strings the precision is an upper limit: "%.3s" with "abcdef" gives "abc".
      if (prec >= 0 && static_cast<size_t>(prec) < n) n = static_cast<size_t>(prec);
      body.assign(s, n);
      if (pad == '0') pad = ' ';
      break;
    }
    // The format ended inside a conversion. Stepping back lets the loop's own increment land on
    // the terminator and stop, so "50%" prints "50".
    case 0: --p; continue;
    // An unknown letter is printed itself and takes no argument, so the arguments after it stay in
    // step.
    default: body.push_back(conv); break;
    }
    put_padded(out, body, width, left, pad);
  }
  if (out.size() > 1024) out.resize(1024);
  memcpy(buf, out.data(), out.size());
  buf[out.size()] = 0;
  return static_cast<int>(out.size());
}

int wsprintf(LPSTR buf, LPCSTR fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int n = wvsprintf(buf, fmt, ap);
  va_end(ap);
  return n;
}

// The product is formed in 64 bits, where two ints cannot overflow. -1 reports a zero divisor or a
// result outside int, and is also an ordinary result, so callers cannot tell them apart by the
// value.
int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  long long p = static_cast<long long>(a) * b;
  long long q = p / c, r = p % c;
  // Round half away from zero.
  long long ar = r < 0 ? -r : r, ac = c < 0 ? -static_cast<long long>(c) : c;
  // A remainder of at least half the divisor moves the quotient one step: 7*3/2 is 10 remainder 1
  // and gives 11, while -7*3/2 gives -11. The direction comes from the signs of p and c because q
  // itself may be 0, as in -1*1/2, which gives -1.
  if (2 * ar >= ac) q += ((p < 0) != (c < 0)) ? -1 : 1;
  if (q > INT_MAX || q < INT_MIN) return -1;
  return static_cast<int>(q);
}

} // extern "C"
