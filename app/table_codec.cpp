// The tab-separated codec of `cvhost table dump` and `table load`; see
// table_codec.h.
#include "table_codec.h"

#include <cvhost/command.h>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace cvtable {

// ---- type letters -------------------------------------------------------

std::string typeText(const FLDDESC &f) {
  // Indexed by the type number, 0 to 16; the bound in the default case belongs to the length of
  // this string. A larger type number gives an empty text.
  static const char *letters = "?ADBLSIN#YT@uUEVK";
  // Indexed by the distance from ENG_SUB_MEMO, so the letters must stay in the order of the sub
  // type numbers. Two sub types share 'O' and two share 'B', so the letter alone does not identify
  // the sub type.
  static const char *blobLetters = "MBFOGOB";
  switch (f.type) {
  case ENG_FLD_ZSTRING: return "A" + std::to_string(f.units1);
  case ENG_FLD_BYTES: return "Y" + std::to_string(f.units1);
  case ENG_FLD_BLOB:
    if (f.subType >= ENG_SUB_MEMO && f.subType <= ENG_SUB_TYPEDBINARY) {
      std::string s(1, blobLetters[f.subType - ENG_SUB_MEMO]);
      if (f.units1) s += std::to_string(f.units1);
      return s;
    }
    return "B";
  case ENG_FLD_INT32: return f.subType == ENG_SUB_AUTOINC ? "+" : "I";
  case ENG_FLD_FLOAT: return f.subType == ENG_SUB_MONEY ? "$" : "N";
  // Total digits, then decimal places: units1 = 20 and units2 = 4 give "#20.4".
  case ENG_FLD_BCD: return "#" + std::to_string(f.units1) + "." + std::to_string(f.units2);
  default: return f.type <= 16 ? std::string(1, letters[f.type]) : std::string();
  }
}

// ---- values as text --------------------------------------------------------

void appendEscaped(std::string_view s, std::string *out) {
  for (char c : s) {
    if (c == '\t')
      *out += "\\t";
    else if (c == '\n')
      *out += "\\n";
    else if (c == '\\')
      *out += "\\\\";
    else if (c == '\r')
      *out += "\\r";
    else
      out->push_back(c);
  }
}

std::string escape(const std::string &s) {
  std::string out;
  appendEscaped(s, &out);
  return out;
}

// Reverses appendEscaped. An unknown escape or a backslash at the very end makes it fail, and out
// then holds only the part before it.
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

void appendShortestDouble(double v, std::string *out) {
  // Plain digits for ordinary magnitudes, else the exponent form.
  char buf[400];
  // Zero needs its own test, since it lies below 1e-6 but is still written plainly. The limits
  // also bound the length of the fixed form, so it fits the buffer.
  bool plain = std::fabs(v) < 1e15 && (v == 0 || std::fabs(v) >= 1e-6);
  // Without a precision argument to_chars writes the shortest text that reads back as the same
  // double: 0.1 gives "0.1", 1e15 gives "1e+15".
  auto r = std::to_chars(buf, buf + sizeof buf, v,
                         plain ? std::chars_format::fixed : std::chars_format::scientific);
  out->append(buf, r.ptr);
}

static std::string bcdText(const ENGBCD &b) {
  // The low six bits of signPlaces are the decimal places and the top bit is the sign. Both counts
  // are clamped, so that a damaged value cannot push the substr below out of range.
  int precision = std::min<int>(b.precision, 64), places = std::min<int>(b.signPlaces & 0x3F, precision);
  std::string digits;
  for (int i = 0; i < precision; ++i) {
    // Two digits to a byte, the high half first: 0x12 gives '1' and then '2'.
    int v = i % 2 == 0 ? b.fraction[i / 2] >> 4 : b.fraction[i / 2] & 0x0F;
    // A half byte above 9 is no decimal digit and is shown as 0.
    digits += (char)('0' + (v > 9 ? 0 : v));
  }
  // With precision 6 and 2 places, the digits "001250" split into "0012" and "50"; stripping the
  // zeros leaves "12.5".
  std::string ip = digits.substr(0, precision - places), fp = digits.substr(precision - places);
  while (ip.size() > 1 && ip[0] == '0') ip.erase(0, 1);
  if (ip.empty()) ip = "0";
  while (!fp.empty() && fp.back() == '0') fp.pop_back();
  std::string s = fp.empty() ? ip : ip + "." + fp;
  // A zero with the sign bit set is written without the minus.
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

// Takes digits of either case. An odd length or any other character fails, and out may then hold
// the bytes read so far.
static bool unhex(const std::string &s, std::string &out) {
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

// Blobs other than the two memo kinds are written as hex; memo text goes through the code page and
// the escapes. The dump and parseCell both ask here, so they agree on the form.
static bool binaryBlob(const FLDDESC &f) {
  return f.type == ENG_FLD_BLOB && f.subType != ENG_SUB_MEMO && f.subType != ENG_SUB_FMTMEMO;
}

// Digits of v, at least `width` of them (v >= 0).
static void appendDigits(unsigned v, int width, std::string *out) {
  char buf[16];
  char *p = buf + sizeof buf;
  // The body runs at least once, so 0 still gets a digit; width goes on padding with zeros, so 7
  // at width 2 gives "07".
  do {
    *--p = char('0' + v % 10);
    v /= 10;
    --width;
  } while (v || width > 0);
  out->append(p, buf + sizeof buf);
}

// A stored date, time or timestamp that the calendar cannot show (a day
// beyond the years, a time past midnight, a timestamp of 1e300) is written
// as '#' and the stored number itself, and read back the same way, so that
// a dump always loads back to the same values.
constexpr char kRawValueMark = '#';

static void appendDate(ENGDATE d, std::string *out) {
  uint16_t m = 0, day = 0;
  int16_t y = 0;
  // A nonzero result means that the day number has no calendar form, so the number itself is
  // written.
  if (EngDecodeDate(d, &m, &day, &y)) {
    out->push_back(kRawValueMark);
    *out += std::to_string(d);
    return;
  }
  // appendDigits takes no sign, so negative years are formatted here: year -5 starts with "-005",
  // which parseDate reads through its sscanf branch.
  if (y < 0) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", y, m, day);
    *out += buf;
    return;
  }
  appendDigits(unsigned(y), 4, out);
  out->push_back('-');
  appendDigits(m, 2, out);
  out->push_back('-');
  appendDigits(day, 2, out);
}

static void appendTime(ENGTIME t, std::string *out) {
  uint16_t h = 0, m = 0, s = 0;
  if (EngDecodeTime(t, &h, &m, &s)) {
    out->push_back(kRawValueMark);
    *out += std::to_string(t);
    return;
  }
  appendDigits(h, 2, out);
  out->push_back(':');
  appendDigits(m, 2, out);
  out->push_back(':');
  appendDigits(s, 2, out);
}

void appendFieldText(ENGCUR c, const FLDDESC &f, void *buf, const CvPageText &page, std::string *out,
                     FieldScratch &scratch) {
  // The value where the descriptor places it in the record buffer (its
  // blank flag at nullOffset), as EngGetFieldValue would copy it out: one
  // engine call less per field of a long dump.  A blob's value goes through
  // the blob entries below.
  const unsigned char *v = static_cast<const unsigned char *>(buf) + f.offset;
  // A blank field adds nothing, and parseCell turns the empty text back into a blank cell.
  if (static_cast<const unsigned char *>(buf)[f.nullOffset]) return;
  // Copies the bytes instead of casting the pointer, because a field's offset in the record need
  // not suit the alignment of its type. The argument only names the type to read.
  auto as = [&](auto x) {
    std::memcpy(&x, v, sizeof x);
    return x;
  };
  auto number = [&](auto x) {
    char digits[24];
    out->append(digits, std::to_chars(digits, digits + sizeof digits, x).ptr);
  };
  // Text converted and escaped in one pass, runs of bytes that stand for
  // themselves at once.
  auto text = [&](const char *bytes, size_t length) {
    // The table of escaped texts is rebuilt only when the page changes. Pages are told apart by
    // address, so a scratch must not be used on after its page object is gone.
    if (scratch.page != &page) {
      for (unsigned b = 0; b < 256; ++b) {
        scratch.text[b].clear();
        appendEscaped(page.utf8Of(static_cast<unsigned char>(b)), &scratch.text[b]);
        // Marks the bytes whose output is the byte itself. Tab, line breaks and the backslash do
        // not qualify, as their escaped text is two characters long.
        scratch.same[b] = scratch.text[b].size() == 1 && scratch.text[b][0] == char(b);
      }
      scratch.page = &page;
    }
    // Each round copies a run of unchanged bytes and then at most one converted byte. For a, b,
    // tab, c it copies "ab", adds the escape for the tab, and copies "c" in the next round.
    for (size_t i = 0; i < length;) {
      size_t run = i;
      while (run < length && scratch.same[static_cast<unsigned char>(bytes[run])]) ++run;
      out->append(bytes + i, run - i);
      if (run < length) out->append(scratch.text[static_cast<unsigned char>(bytes[run++])]);
      i = run;
    }
  };
  switch (f.type) {
  // Reads no further than units1 bytes, so a value that fills the field needs no terminator within
  // them.
  case ENG_FLD_ZSTRING: return text((const char *)v, strnlen((const char *)v, f.units1));
  case ENG_FLD_INT16: return number(as(int16_t()));
  case ENG_FLD_INT32: return number(as(int32_t()));
  case ENG_FLD_BOOL: *out += as(int16_t()) ? "True" : "False"; return;
  case ENG_FLD_FLOAT: return appendShortestDouble(as(double()), out);
  case ENG_FLD_BCD: *out += bcdText(as(ENGBCD())); return;
  case ENG_FLD_DATE: return appendDate(as(ENGDATE()), out);
  case ENG_FLD_TIME: return appendTime(as(ENGTIME()), out);
  case ENG_FLD_TIMESTAMP: {
    ENGDATE d = 0;
    ENGTIME t = 0;
    // A timestamp that cannot be split is written as '#' and its double, which the '#' branch of
    // parseCell reads back.
    if (EngDecodeTimestamp(as(double()), &d, &t)) {
      out->push_back(kRawValueMark);
      return appendShortestDouble(as(double()), out);
    }
    appendDate(d, out);
    out->push_back(' ');
    return appendTime(t, out);
  }
  // Written at full width, trailing zero bytes included.
  case ENG_FLD_BYTES: *out += hex(std::string((const char *)v, f.units1)); return;
  case ENG_FLD_BLOB: {
    // A blob that is already open can be read as well, so that code is no failure. Any other error
    // leaves the text empty, just like a blank field.
    uint16_t rc = EngOpenBlob(c, buf, f.fieldNum, ENG_OPEN_READONLY);
    if (rc && rc != ENGERR_BLOBOPENED) return;
    uint32_t size = 0;
    EngBlobSize(c, buf, f.fieldNum, &size);
    std::string data(size, '\0');
    uint32_t got = 0;
    if (size) EngReadBlob(c, buf, f.fieldNum, 0, size, data.data(), &got);
    // Keeps only the bytes the read delivered; after a short read the rest would be zero padding.
    data.resize(got);
    EngCloseBlob(c, buf, f.fieldNum);
    if (binaryBlob(f))
      *out += hex(data);
    else
      text(data.data(), data.size());
    return;
  }
  default: return;
  }
}

std::string fieldText(ENGCUR c, const FLDDESC &f, void *buf, uint16_t codePage) {
  std::string out;
  // One scratch per thread keeps the byte table between calls without a lock; it is rebuilt when a
  // call brings another code page.
  thread_local FieldScratch scratch;
  appendFieldText(c, f, buf, cvPageText(codePage), &out, scratch);
  return out;
}

// The number of the n digits at p, or -1.
static int digitsAt(const std::string &s, size_t p, size_t n) {
  // Does not check the length: p + n must lie within s, which the callers ensure by testing the
  // size first.
  int v = 0;
  for (size_t i = p; i < p + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return -1;
    v = v * 10 + (s[i] - '0');
  }
  return v;
}

static bool parseDate(const std::string &s, ENGDATE &d) {
  int y, m, day;
  // Catches anything after the day: "2024-01-02x" makes sscanf return 4 instead of 3 and is
  // refused.
  char tail;
  // The dump's own form read directly, any other as sscanf reads it.
  if (s.size() == 10 && s[4] == '-' && s[7] == '-' && (y = digitsAt(s, 0, 4)) >= 0 &&
      (m = digitsAt(s, 5, 2)) >= 0 && (day = digitsAt(s, 8, 2)) >= 0) {
  } else if (std::sscanf(s.c_str(), "%4d-%2d-%2d%c", &y, &m, &day, &tail) != 3) {
    return false;
  }
  // Only the form was checked so far; whether the day exists is left to EngEncodeDate, whose
  // nonzero result refuses the text.
  return EngEncodeDate((uint16_t)m, (uint16_t)day, (int16_t)y, &d) == 0;
}
static bool parseTime(const std::string &s, ENGTIME &t) {
  int h, m, sec;
  char tail;
  if (s.size() == 8 && s[2] == ':' && s[5] == ':' && (h = digitsAt(s, 0, 2)) >= 0 &&
      (m = digitsAt(s, 3, 2)) >= 0 && (sec = digitsAt(s, 6, 2)) >= 0) {
  } else if (std::sscanf(s.c_str(), "%2d:%2d:%2d%c", &h, &m, &sec, &tail) != 3) {
    return false;
  }
  // sscanf accepts a minus within its two characters; cast to uint16_t, -1 would become 65535.
  if (h < 0 || m < 0 || sec < 0) return false;
  return EngEncodeTime((uint16_t)h, (uint16_t)m, (uint16_t)sec, &t) == 0;
}
static bool parseNumber(const std::string &s, double &v) {
  if (s.empty()) return false;
  // Plain decimals (what the dump writes for ordinary magnitudes) directly.
  size_t digits = 0, dots = 0, other = 0;
  // Sorts the characters after an optional minus into digits, points and others. An exponent, a
  // plus or a space counts as other and sends the text to strtod.
  for (size_t i = s[0] == '-' ? 1 : 0; i < s.size(); ++i)
    s[i] >= '0' && s[i] <= '9' ? ++digits : s[i] == '.' ? ++dots : ++other;
  if (digits && dots <= 1 && !other) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // (Values strtod reports out of range, subnormal ones too, are left to it.)
    if (r.ec == std::errc() && r.ptr == s.data() + s.size() && (v == 0 || std::fabs(v) >= DBL_MIN))
      return std::isfinite(v);
  }
  char *end = nullptr;
  // strtod sets errno on a range error but does not clear it, so an old value would refuse a good
  // number.
  errno = 0;
  v = std::strtod(s.c_str(), &end);
  // The whole text must be used up, and "inf" and "nan" are refused here; "1e400" fails through
  // errno.
  return end && *end == 0 && errno == 0 && std::isfinite(v);
}
// Both limits are inclusive. Text beyond long long is caught by errno, since strtoll then returns
// its nearest limit, which could lie within lo and hi.
bool parseInteger(const std::string &s, long long lo, long long hi, long long &v) {
  if (s.empty()) return false;
  char *end = nullptr;
  errno = 0;
  v = std::strtoll(s.c_str(), &end, 10);
  return end && *end == 0 && errno == 0 && v >= lo && v <= hi;
}

// Text into the table's code page; a character the page lacks is refused
// rather than stored as '?'.
static bool inCodePage(const CvPageText &page, const std::string &utf8, std::string &out,
                       std::string &error) {
  return page.toPage(utf8, &out, &error); // the message names the character
}

// Decimal text ("-12.50") as a BCD value of precision digits with places
// after the point, digit by digit: exact, never through a double. A value
// with more integer digits than fit, or with non-zero digits beyond the
// places, is refused rather than rounded.
static bool parseBcd(const std::string &text, uint16_t precision, uint16_t places, ENGBCD &b,
                     std::string &error) {
  // This and the malformed text below fail without setting error; parseCell then supplies its
  // general message.
  if (precision == 0 || precision > 64 || places > precision) return false;
  size_t i = text[0] == '-' ? 1 : 0;
  size_t dot = text.find('.', i);
  std::string ip = text.substr(i, dot == std::string::npos ? std::string::npos : dot - i);
  std::string fp = dot == std::string::npos ? std::string() : text.substr(dot + 1);
  auto digits = [](const std::string &d) { return d.find_first_not_of("0123456789") == std::string::npos; };
  // ".5" is accepted, while "5.", "-" and "." are refused.
  if ((ip.empty() && fp.empty()) || !digits(ip) || !digits(fp) || (dot != std::string::npos && fp.empty()))
    return false;
  while (ip.size() > 1 && ip[0] == '0') ip.erase(0, 1);
  // A lone zero takes up no integer digit, so "0.5" fits a field whose digits are all decimal
  // places.
  if (ip == "0") ip.clear();
  while (fp.size() > places && fp.back() == '0') fp.pop_back();
  // Zeros at the end were dropped first, so "1.500" fits 2 places while "1.505" is refused.
  if (fp.size() > places) {
    error = "\"" + text + "\" hat mehr als " + std::to_string(places) + " Nachkommastellen";
    return false;
  }
  if (ip.size() > size_t(precision - places)) {
    error = "\"" + text + "\" hat mehr als " + std::to_string(precision - places) + " Stellen vor dem Komma";
    return false;
  }
  // Fills up to exactly precision digits: "-12.5" with precision 6 and 2 places gives "0012" and
  // "50", stored as the bytes 00 12 50 with signPlaces 0x82.
  std::string all =
      std::string(precision - places - ip.size(), '0') + ip + fp + std::string(places - fp.size(), '0');
  std::memset(&b, 0, sizeof b);
  b.precision = uint8_t(precision);
  bool zero = all.find_first_not_of('0') == std::string::npos;
  // The sign bit is left off for zero, so "-0.00" is stored the same as "0.00".
  b.signPlaces = uint8_t((i == 1 && !zero ? 0x80 : 0) | places);
  // Even positions go into the high half of the byte, the order in which bcdText reads them.
  for (size_t k = 0; k < all.size(); ++k) b.fraction[k / 2] |= uint8_t((all[k] - '0') << (k % 2 ? 0 : 4));
  return true;
}

// Looks the page up under a lock on each call; a caller with many cells can fetch the page once
// and use the other overload.
bool parseCell(const FLDDESC &f, const std::string &text, uint16_t codePage, Cell &cell, std::string &error) {
  return parseCell(f, text, cvPageText(codePage), cell, error);
}

bool parseCell(const FLDDESC &f, const std::string &text, const CvPageText &page, Cell &cell,
               std::string &error) {
  // The cell keeps its storage: a load parses every record into the same cells.
  cell.blank = true;
  cell.bytes.clear();
  // Empty text means blank for every field type, so an empty string and a blank field load alike.
  if (text.empty()) return true;
  cell.blank = false;
  auto put = [&](auto x) { cell.bytes.assign((const char *)&x, sizeof x); };
  long long i;
  double d;
  // A break leads to the general message at the end; cases that return false directly have set a
  // more exact one.
  switch (f.type) {
  case ENG_FLD_ZSTRING: {
    std::string raw;
    const std::string *plain = &text;
    if (text.find('\\') != std::string::npos) {
      if (!unescape(text, raw)) break;
      plain = &raw;
    }
    if (!inCodePage(page, *plain, cell.bytes, error)) return false;
    // Measured after conversion, in bytes of the code page: in 1252 "ü" counts as one, though it
    // is two bytes in UTF-8.
    if (cell.bytes.size() > f.units1) {
      error = "Text zu lang";
      return false;
    }
    // Pads with zeros to the full width plus the terminator, so the cell holds no fewer bytes than
    // the field's buffer form needs.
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
    // parseBcd may fail without a message, so a text left by an earlier cell must not pass for its
    // own.
    error.clear();
    // A descriptor without a digit count is taken as 32 digits.
    if (!parseBcd(text, f.units1 ? f.units1 : 32, f.units2, b, error)) {
      if (!error.empty()) return false;
      break;
    }
    put(b);
    return true;
  }
  case ENG_FLD_DATE: {
    ENGDATE x;
    // The number after '#' goes in without a calendar check, as the dump writes this form for days
    // the calendar refuses.
    if (text[0] == kRawValueMark) {
      if (!parseInteger(text.substr(1), INT32_MIN, INT32_MAX, i)) break;
      x = ENGDATE(i);
    } else if (!parseDate(text, x)) {
      break;
    }
    put(x);
    return true;
  }
  case ENG_FLD_TIME: {
    ENGTIME x;
    if (text[0] == kRawValueMark) {
      // The stored time is read over the whole unsigned 32-bit range, so values past midnight come
      // back unchanged.
      if (!parseInteger(text.substr(1), 0, UINT32_MAX, i)) break;
      x = ENGTIME(i);
    } else if (!parseTime(text, x)) {
      break;
    }
    put(x);
    return true;
  }
  case ENG_FLD_TIMESTAMP: {
    size_t sp = text.find(' ');
    ENGDATE dd;
    ENGTIME tt;
    ENGTIMESTAMP ts;
    if (text[0] == kRawValueMark) {
      char *end = nullptr;
      ts = std::strtod(text.c_str() + 1, &end); // inf and nan too: any stored number
      // For "#" alone strtod stops at the terminator, which would look like success, hence the
      // test of the size.
      if (text.size() == 1 || *end) break;
      put(ts);
      return true;
    }
    if (sp == std::string::npos || !parseDate(text.substr(0, sp), dd) ||
        !parseTime(text.substr(sp + 1), tt) || EngEncodeTimestamp(dd, tt, &ts))
      break;
    put(ts);
    return true;
  }
  case ENG_FLD_BYTES:
    // Shorter values are filled up with zero bytes below; longer ones are refused rather than cut.
    if (!unhex(text, cell.bytes) || cell.bytes.size() > f.units1) break;
    cell.bytes.resize(f.units1, '\0');
    return true;
  case ENG_FLD_BLOB:
    if (binaryBlob(f)) {
      if (!unhex(text, cell.bytes)) break;
    } else {
      std::string raw;
      const std::string *plain = &text;
      if (text.find('\\') != std::string::npos) {
        if (!unescape(text, raw)) break;
        plain = &raw;
      }
      if (!inCodePage(page, *plain, cell.bytes, error)) return false;
    }
    return true;
  default: break;
  }
  error = "Ungültiger Wert \"" + text + "\" für " + typeText(f);
  return false;
}

// Returns the number of values in this line. The vector only grows, so that its strings keep their
// storage; entries from that number on are left from earlier lines and must be ignored.
size_t splitTabsInto(std::string_view line, std::vector<std::string> *values) {
  size_t n = 0;
  for (size_t p = 0;; ++n) {
    size_t t = line.find('\t', p);
    if (n == values->size()) values->emplace_back();
    (*values)[n].assign(line.substr(p, t == std::string_view::npos ? std::string_view::npos : t - p));
    if (t == std::string_view::npos) return n + 1;
    p = t + 1;
  }
}

// Gives one value more than there are tabs: an empty line gives one empty value, and "a\t" gives
// "a" and an empty one.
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
