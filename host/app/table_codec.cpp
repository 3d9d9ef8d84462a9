// The tab-separated codec of `cvhost table dump` and `table load`; see
// table_codec.h.
#include "table_codec.h"

#include <cvhost/command.h>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace cvtable {

// ---- type letters -------------------------------------------------------

std::string typeText(const FLDDESC &f) {
  static const char *letters = "?ADBLSIN#YT@uUEVK";
  static const char *blobLetters = "MBFOGOB";
  // Types with a length or a subtype are spelled out case by case; the rest index the letter table
  // by type number. The table holds 17 letters, so 16 is the last valid index and a higher type
  // gives an empty string.
  switch (f.type) {
  case ENG_FLD_ZSTRING: return "A" + std::to_string(f.units1);
  case ENG_FLD_BYTES: return "Y" + std::to_string(f.units1);
  case ENG_FLD_BLOB:
    if (f.subType >= ENG_SUB_MEMO && f.subType <= ENG_SUB_TYPEDBINARY) {
      std::string s(1, blobLetters[f.subType - ENG_SUB_MEMO]);
      // The length follows the blob letter when it is nonzero: a memo with units1 10 gives "M10",
      // with 0 just "M".
      if (f.units1) s += std::to_string(f.units1);
      return s;
    }
    return "B";
  case ENG_FLD_INT32: return f.subType == ENG_SUB_AUTOINC ? "+" : "I";
  case ENG_FLD_FLOAT: return f.subType == ENG_SUB_MONEY ? "$" : "N";
  case ENG_FLD_BCD: return "#" + std::to_string(f.units1) + "." + std::to_string(f.units2);
  default: return f.type <= 16 ? std::string(1, letters[f.type]) : std::string();
  }
}

// ---- values as text --------------------------------------------------------

std::string escape(const std::string &s) {
  // Tabs and line ends separate cells and rows, so they must not appear raw inside a value. The
  // backslash is doubled as well, otherwise a literal backslash followed by t would come back from
  // unescape as a tab.
  std::string out;
  for (char c : s) {
    if (c == '\t')
      out += "\\t";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\\')
      out += "\\\\";
    else if (c == '\r')
      out += "\\r";
    else
      out += c;
  }
  return out;
}

// Inverse of escape. A backslash at the very end or before an unknown letter fails, and out then
// holds what was decoded up to that point.
bool unescape(const std::string &s, std::string &out) {
  out.clear();
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\') {
      out += s[i];
      continue;
    }
    if (++i >= s.size()) return false;
    switch (s[i]) {
    case 't': out += '\t'; break;
    case 'n': out += '\n'; break;
    case 'r': out += '\r'; break;
    case '\\': out += '\\'; break;
    default: return false;
    }
  }
  return true;
}

std::string shortestDouble(double v) {
  // Plain digits for ordinary magnitudes, else the exponent form.
  char buf[400];
  bool plain = std::fabs(v) < 1e15 && (v == 0 || std::fabs(v) >= 1e-6);
  // Without a precision argument to_chars writes the fewest digits that read back as the same
  // double: 0.1 gives "0.1", while 1e15 just misses the plain range and gives "1e+15".
  auto r = std::to_chars(buf, buf + sizeof buf, v,
                         plain ? std::chars_format::fixed : std::chars_format::scientific);
  return std::string(buf, r.ptr);
}

// Reads the layout parseBcd writes: two digits per byte, high nibble first, places in the low six
// bits of signPlaces, sign in 0x80. With precision 6, places 2 and digits 001250 the parts are
// "0012" and "50", trimmed to "12.5".
static std::string bcdText(const ENGBCD &b) {
  int precision = std::min<int>(b.precision, 64), places = std::min<int>(b.signPlaces & 0x3F, precision);
  std::string digits;
  for (int i = 0; i < precision; ++i) {
    int v = i % 2 == 0 ? b.fraction[i / 2] >> 4 : b.fraction[i / 2] & 0x0F;
    // A nibble above 9 is no decimal digit and reads as 0, so the text holds digits whatever the
    // bytes are.
    digits += (char)('0' + (v > 9 ? 0 : v));
  }
  std::string ip = digits.substr(0, precision - places), fp = digits.substr(precision - places);
  while (ip.size() > 1 && ip[0] == '0') ip.erase(0, 1);
  // With places equal to precision there is no integer part; the 0 gives "0.25" instead of ".25".
  if (ip.empty()) ip = "0";
  while (!fp.empty() && fp.back() == '0') fp.pop_back();
  std::string s = fp.empty() ? ip : ip + "." + fp;
  // The sign is dropped when all digits were zero, so "-0" is not written.
  return (b.signPlaces & 0x80) && s != "0" ? "-" + s : s;
}

static std::string hex(const std::string &bytes) {
  static const char *d = "0123456789abcdef";
  std::string s;
  for (unsigned char c : bytes) {
    s += d[c >> 4];
    s += d[c & 15];
  }
  return s;
}

static bool unhex(const std::string &s, std::string &out) {
  // Two digits make one byte, so an odd length cannot be whole. Upper and lower case digits are
  // both accepted, though hex writes lower case.
  if (s.size() % 2) return false;
  out.clear();
  for (size_t i = 0; i < s.size(); i += 2) {
    auto v = [](char c) {
      return c >= '0' && c <= '9'     ? c - '0'
             : (c >= 'a' && c <= 'f') ? c - 'a' + 10
             : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                      : -1;
    };
    int a = v(s[i]), b = v(s[i + 1]);
    if (a < 0 || b < 0) return false;
    out += (char)(a * 16 + b);
  }
  return true;
}

// Decides between hex and escaped text for a blob. fieldText and parseCell both ask here, which
// keeps dump and load in the same form; a change affects both directions.
static bool binaryBlob(const FLDDESC &f) {
  return f.type == ENG_FLD_BLOB && f.subType != ENG_SUB_MEMO && f.subType != ENG_SUB_FMTMEMO;
}

static std::string dateText(ENGDATE d) {
  uint16_t m = 0, day = 0;
  int16_t y = 0;
  if (EngDecodeDate(d, &m, &day, &y)) return "?";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", y, m, day);
  return buf;
}
static std::string timeText(ENGTIME t) {
  uint16_t h = 0, m = 0, s = 0;
  if (EngDecodeTime(t, &h, &m, &s)) return "?";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02u:%02u:%02u", h, m, s);
  return buf;
}

std::string fieldText(ENGCUR c, const FLDDESC &f, void *buf, uint16_t codePage) {
  // Zero-filled and larger than the field, so short values are followed by zeros and the
  // fixed-size copies below have room.
  std::vector<unsigned char> v(f.length + 64, 0);
  uint16_t blank = 0;
  if (EngGetFieldValue(c, f.fieldNum, buf, v.data(), &blank) || blank) return "";
  // The argument serves to name the type; its value is overwritten. memcpy is used because a byte
  // buffer may not be read through a pointer to another type.
  auto as = [&](auto x) {
    std::memcpy(&x, v.data(), sizeof x);
    return x;
  };
  switch (f.type) {
  case ENG_FLD_ZSTRING:
    // The length is capped at units1, so a text that fills the field needs no terminator.
    // Conversion from the code page comes before escaping, so escape works on the converted text.
    return escape(cvFromCodePage(
        codePage, std::string((const char *)v.data(), strnlen((const char *)v.data(), f.units1))));
  case ENG_FLD_INT16: return std::to_string(as(int16_t()));
  case ENG_FLD_INT32: return std::to_string(as(int32_t()));
  case ENG_FLD_BOOL: return as(int16_t()) ? "True" : "False";
  case ENG_FLD_FLOAT: return shortestDouble(as(double()));
  case ENG_FLD_BCD: return bcdText(as(ENGBCD()));
  case ENG_FLD_DATE: return dateText(as(ENGDATE()));
  case ENG_FLD_TIME: return timeText(as(ENGTIME()));
  case ENG_FLD_TIMESTAMP: {
    ENGDATE d = 0;
    ENGTIME t = 0;
    if (EngDecodeTimestamp(as(double()), &d, &t)) return "?";
    return dateText(d) + " " + timeText(t);
  }
  case ENG_FLD_BYTES: return hex(std::string((const char *)v.data(), f.units1));
  case ENG_FLD_BLOB: {
    uint16_t rc = EngOpenBlob(c, buf, f.fieldNum, ENG_OPEN_READONLY);
    // A blob that is already open counts as success and is read like a freshly opened one.
    if (rc && rc != ENGERR_BLOBOPENED) return "";
    uint32_t size = 0;
    EngBlobSize(c, buf, f.fieldNum, &size);
    std::string data(size, '\0');
    uint32_t got = 0;
    if (size) EngReadBlob(c, buf, f.fieldNum, 0, size, data.data(), &got);
    // Cut to the bytes the engine delivered, which may be fewer than the size it reported; an
    // empty blob skips the read and stays empty.
    data.resize(got);
    EngCloseBlob(c, buf, f.fieldNum);
    return binaryBlob(f) ? hex(data) : escape(cvFromCodePage(codePage, data));
  }
  default: return "";
  }
}

static bool parseDate(const std::string &s, ENGDATE &d) {
  int y, m, day;
  char tail;
  // The extra %c catches trailing text: "2024-01-05x" fills four items instead of three and is
  // refused. Whether month and day exist is left to EngEncodeDate.
  if (std::sscanf(s.c_str(), "%4d-%2d-%2d%c", &y, &m, &day, &tail) != 3) return false;
  return EngEncodeDate((uint16_t)m, (uint16_t)day, (int16_t)y, &d) == 0;
}
static bool parseTime(const std::string &s, ENGTIME &t) {
  int h, m, sec;
  char tail;
  if (std::sscanf(s.c_str(), "%2d:%2d:%2d%c", &h, &m, &sec, &tail) != 3) return false;
  // Checked before the casts, since -1 would turn into 65535 as uint16_t.
  if (h < 0 || m < 0 || sec < 0) return false;
  return EngEncodeTime((uint16_t)h, (uint16_t)m, (uint16_t)sec, &t) == 0;
}
static bool parseNumber(const std::string &s, double &v) {
  if (s.empty()) return false;
  char *end = nullptr;
  // strtod reports a range error through errno but does not reset it on success, so it is cleared
  // first. The end check refuses text left over after the number, isfinite refuses "inf" and
  // "nan".
  errno = 0;
  v = std::strtod(s.c_str(), &end);
  return end && *end == 0 && errno == 0 && std::isfinite(v);
}
bool parseInteger(const std::string &s, long long lo, long long hi, long long &v) {
  if (s.empty()) return false;
  char *end = nullptr;
  errno = 0;
  v = std::strtoll(s.c_str(), &end, 10);
  // Text beyond long long is caught by errno, the narrower column range by lo and hi: "70000"
  // parses but fails for a 16-bit field. v is written even when the answer is false.
  return end && *end == 0 && errno == 0 && v >= lo && v <= hi;
}

// Text into the table's code page; a character the page lacks is refused
// rather than stored as '?'.
static bool inCodePage(uint16_t codePage, const std::string &utf8, std::string &out, std::string &error) {
  if (!cvCheckText(codePage, utf8, &error)) return false; // names the character
  out = cvToCodePage(codePage, utf8);
  return true;
}

// Decimal text ("-12.50") as a BCD value of precision digits with places
// after the point, digit by digit: exact, never through a double. A value
// with more integer digits than fit, or with non-zero digits beyond the
// places, is refused rather than rounded.
static bool parseBcd(const std::string &text, uint16_t precision, uint16_t places, ENGBCD &b,
                     std::string &error) {
  // Returning false with error untouched leaves the message to parseCell; the two digit-count
  // checks below set their own.
  if (precision == 0 || precision > 64 || places > precision) return false;
  size_t i = text[0] == '-' ? 1 : 0;
  size_t dot = text.find('.', i);
  std::string ip = text.substr(i, dot == std::string::npos ? std::string::npos : dot - i);
  std::string fp = dot == std::string::npos ? std::string() : text.substr(dot + 1);
  auto digits = [](const std::string &d) { return d.find_first_not_of("0123456789") == std::string::npos; };
  // ".5" is accepted, "5." and a lone "-" are not.
  if ((ip.empty() && fp.empty()) || !digits(ip) || !digits(fp) || (dot != std::string::npos && fp.empty()))
    return false;
  while (ip.size() > 1 && ip[0] == '0') ip.erase(0, 1);
  // A lone zero takes up no integer digit, so "0.25" fits a field whose digits are all decimal
  // places.
  if (ip == "0") ip.clear();
  while (fp.size() > places && fp.back() == '0') fp.pop_back();
  if (fp.size() > places) {
    error = "\"" + text + "\" hat mehr als " + std::to_string(places) + " Nachkommastellen";
    return false;
  }
  if (ip.size() > size_t(precision - places)) {
    error = "\"" + text + "\" hat mehr als " + std::to_string(precision - places) + " Stellen vor dem Komma";
    return false;
  }
  // Padded on both sides to exactly precision digits: "-12.50" with precision 6 and places 2
  // becomes "00" + "12" + "50" = "001250".
  std::string all =
      std::string(precision - places - ip.size(), '0') + ip + fp + std::string(places - fp.size(), '0');
  std::memset(&b, 0, sizeof b);
  b.precision = uint8_t(precision);
  bool zero = all.find_first_not_of('0') == std::string::npos;
  // Zero is stored without a sign, so "-0.00" and "0" give the same bytes.
  b.signPlaces = uint8_t((i == 1 && !zero ? 0x80 : 0) | places);
  // Even positions go to the high nibble, odd ones to the low; "001250" gives 0x00, 0x12, 0x50.
  // The |= relies on the memset above.
  for (size_t k = 0; k < all.size(); ++k) b.fraction[k / 2] |= uint8_t((all[k] - '0') << (k % 2 ? 0 : 4));
  return true;
}

// Counterpart of fieldText: turns one cell's text into the bytes of the field. A case that breaks
// out of the switch ends in the general message at the bottom; one that returns false has already
// set a more exact error.
bool parseCell(const FLDDESC &f, const std::string &text, uint16_t codePage, Cell &cell, std::string &error) {
  cell = Cell();
  // Empty text is a blank value, matching the "" that fieldText gives for one.
  if (text.empty()) return true;
  cell.blank = false;
  // The size stored is that of the argument's type, so the casts at the calls decide how many
  // bytes the cell gets.
  auto put = [&](auto x) { cell.bytes.assign((const char *)&x, sizeof x); };
  long long i;
  double d;
  switch (f.type) {
  case ENG_FLD_ZSTRING: {
    std::string raw;
    if (!unescape(text, raw)) break;
    if (!inCodePage(codePage, raw, cell.bytes, error)) return false;
    // Measured after conversion, in bytes of the code page, so a letter that takes two bytes in
    // UTF-8 but one in the page counts once.
    if (cell.bytes.size() > f.units1) {
      error = "Text zu lang";
      return false;
    }
    cell.bytes.resize(f.units1 + 1, '\0');
    return true;
  }
  case ENG_FLD_INT16:
    if (!parseInteger(text, -32768, 32767, i)) break;
    put((int16_t)i);
    return true;
  case ENG_FLD_INT32:
    if (!parseInteger(text, INT32_MIN, INT32_MAX, i)) break;
    put((int32_t)i);
    return true;
  case ENG_FLD_BOOL:
    if (text == "True")
      put((int16_t)1);
    else if (text == "False")
      put((int16_t)0);
    else
      break;
    return true;
  case ENG_FLD_FLOAT:
    if (!parseNumber(text, d)) break;
    put(d);
    return true;
  case ENG_FLD_BCD: {
    ENGBCD b{};
    // Emptied so that text found in it after the call is known to come from parseBcd.
    error.clear();
    if (!parseBcd(text, f.units1 ? f.units1 : 32, f.units2, b, error)) {
      if (!error.empty()) return false;
      break;
    }
    put(b);
    return true;
  }
  case ENG_FLD_DATE: {
    ENGDATE x;
    if (!parseDate(text, x)) break;
    put(x);
    return true;
  }
  case ENG_FLD_TIME: {
    ENGTIME x;
    if (!parseTime(text, x)) break;
    put(x);
    return true;
  }
  case ENG_FLD_TIMESTAMP: {
    size_t sp = text.find(' ');
    ENGDATE dd;
    ENGTIME tt;
    ENGTIMESTAMP ts;
    if (sp == std::string::npos || !parseDate(text.substr(0, sp), dd) ||
        !parseTime(text.substr(sp + 1), tt) || EngEncodeTimestamp(dd, tt, &ts))
      break;
    put(ts);
    return true;
  }
  case ENG_FLD_BYTES:
    if (!unhex(text, cell.bytes) || cell.bytes.size() > f.units1) break;
    // Shorter input is filled with zero bytes up to the fixed field width; longer input was
    // refused above.
    cell.bytes.resize(f.units1, '\0');
    return true;
  case ENG_FLD_BLOB:
    if (binaryBlob(f)) {
      if (!unhex(text, cell.bytes)) break;
    } else {
      std::string raw;
      if (!unescape(text, raw)) break;
      if (!inCodePage(codePage, raw, cell.bytes, error)) return false;
    }
    return true;
  default: break;
  }
  error = "Ungültiger Wert \"" + text + "\" für " + typeText(f);
  return false;
}

// Splits before any unescaping, which works because escape leaves no raw tab in a value. Empty
// cells are kept, as they stand for blanks and hold the column position: two tabs in a row give an
// empty string between them, and an empty line gives one empty cell.
std::vector<std::string> splitTabs(const std::string &line) {
  std::vector<std::string> v;
  size_t p = 0;
  for (;;) {
    size_t t = line.find('\t', p);
    v.push_back(line.substr(p, t == std::string::npos ? std::string::npos : t - p));
    if (t == std::string::npos) break;
    p = t + 1;
  }
  return v;
}

} // namespace cvtable
