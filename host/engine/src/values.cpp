/*
 * values.cpp - the engine's value forms: dates as day numbers (day 1 =
 * 1 January of year 1, proleptic Gregorian), times in milliseconds, BCD in
 * its 34-byte form, the record-buffer width of each logical type, and the
 * key order of values.
 */
#include "engine.h"

#include <cvcalendar.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace kavro {

bool validYmd(int year, int month, int day) { return cvcal::valid(year, month, day); }

ENGDATE dateFromYmd(int year, int month, int day) {
  return static_cast<ENGDATE>(cvcal::toDays(year, month, day));
}

// Splits a count of milliseconds into whole days and the time within the day: 2 * 86400000 +
// 1500.4 gives date 2 and time 1500. The outputs are written only on success.
bool splitTimestamp(double ts, ENGDATE &date, ENGTIME &time) {
  /* Checked before any conversion to an integer: a stored 1e300, a NaN or
   * a negative stamp is no date. */
  static const double kLastDay = cvcal::kLastDay;
  // The upper limit is the first millisecond after the last day, so the whole of that day is
  // accepted.
  if (!std::isfinite(ts) || ts < 0 || ts >= (kLastDay + 1) * 86400000.0) return false;
  double d = std::floor(ts / 86400000.0);
  double t = std::round(ts - d * 86400000.0);
  date = static_cast<ENGDATE>(d);
  // Rounding can reach a full day: 86399999.7 becomes 86400000, which is no time of day, so the
  // last millisecond is used and the date stays.
  time = t >= 86400000.0 ? 86399999u : static_cast<ENGTIME>(t);
  return true;
}

bool ymdFromDate(ENGDATE date, int &year, int &month, int &day) {
  return cvcal::fromDays(date, year, month, day);
}

/* ---- BCD ---------------------------------------------------------------- */

namespace {

// Digit 0 is the most significant; even digits sit in the high half of a byte, odd ones in the low
// half.
int nibble(const ENGBCD &b, int i) {
  uint8_t byte = b.fraction[i / 2];
  return i % 2 == 0 ? byte >> 4 : byte & 0x0F;
}
// Changes one half of the byte and keeps the other. v must fit in four bits.
void setNibble(ENGBCD &b, int i, int v) {
  uint8_t &byte = b.fraction[i / 2];
  if (i % 2 == 0)
    byte = static_cast<uint8_t>((byte & 0x0F) | (v << 4));
  else
    byte = static_cast<uint8_t>((byte & 0xF0) | v);
}

} // namespace

// Reads decimal text into a number of `precision` digits, `places` of them after the point.
// "-12.345" with precision 6 and places 2 rounds to 1235, is padded to 001235, and gets signPlaces
// 0x82. On failure the result is false and out no longer holds its earlier contents.
bool bcdFromText(const std::string &text, uint16_t precision, uint16_t places, ENGBCD &out) {
  std::memset(&out, 0, sizeof out);
  // The places share a byte with the sign and have six bits there, hence the limit of 63.
  if (precision == 0 || precision > 64 || places > precision || places > 63) return false;
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool neg = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) neg = text[i++] == '-';
  std::string intPart, fracPart;
  bool dot = false, any = false;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c >= '0' && c <= '9') {
      (dot ? fracPart : intPart) += c;
      any = true;
    } else if ((c == '.' || c == ',') && !dot) {
      // A comma also serves as decimal mark, but only one mark is allowed: "1,5" is read as 1.5
      // and "1,234.5" is refused.
      dot = true;
    } else if (c == ' ') {
      break;
    } else {
      return false;
    }
  }
  for (; i < text.size(); ++i)
    if (text[i] != ' ') return false;
  if (!any) return false;
  /* Round the fraction to `places` digits (half away from zero). */
  bool roundUp = fracPart.size() > places && fracPart[places] >= '5';
  // Cuts a long fraction or pads a short one with zeros. The rounding digit had to be read before
  // this.
  fracPart.resize(places, '0');
  while (intPart.size() > 1 && intPart[0] == '0') intPart.erase(0, 1);
  std::string digits = intPart + fracPart;
  // Carries from the last digit upwards. "9.99" with one place starts as 99, turns to 00 and gains
  // a leading 1, giving 100, that is 10.0.
  if (roundUp) {
    int k = static_cast<int>(digits.size()) - 1;
    while (k >= 0) {
      if (digits[k] == '9') {
        digits[k] = '0';
        --k;
      } else {
        ++digits[k];
        break;
      }
    }
    if (k < 0) digits.insert(digits.begin(), '1');
  }
  while (digits.size() > precision && digits[0] == '0') digits.erase(0, 1);
  // Leading zeros are gone by now, so "0.5" fits precision 2 with 2 places as 50.
  if (digits.size() > precision) return false; /* does not fit */
  digits.insert(0, precision - digits.size(), '0');
  out.precision = static_cast<uint8_t>(precision);
  bool zero = digits.find_first_not_of('0') == std::string::npos;
  // A value that rounds to zero loses its minus sign, so "-0.004" with two places is stored as
  // plain zero.
  out.signPlaces = static_cast<uint8_t>((neg && !zero ? 0x80 : 0) | places);
  for (int k = 0; k < precision; ++k) setNibble(out, k, digits[k] - '0');
  return true;
}

std::string bcdToText(const ENGBCD &bcd) {
  // Precision and places are limited before use, so that digit access stays inside the 64 digits
  // and the integer length cannot go negative.
  int precision = bcd.precision > 64 ? 64 : bcd.precision;
  int places = bcd.signPlaces & 0x3F;
  if (places > precision) places = precision;
  std::string digits;
  for (int k = 0; k < precision; ++k) {
    int v = nibble(bcd, k);
    // A half-byte above 9 is no decimal digit and is read as 0.
    digits += static_cast<char>('0' + (v > 9 ? 0 : v));
  }
  /* Integer part without leading zeros (one zero at least), then the places. */
  size_t intLen = static_cast<size_t>(precision - places);
  size_t lead = 0;
  while (lead + 1 < intLen && digits[lead] == '0') ++lead;
  std::string ip = intLen ? digits.substr(lead, intLen - lead) : std::string(1, '0');
  // Trailing zeros of the fraction are dropped, so 12.50 becomes "12.5" and 12.00 becomes "12".
  std::string fp = digits.substr(intLen);
  while (!fp.empty() && fp.back() == '0') fp.pop_back();
  std::string s = ip;
  if (!fp.empty()) {
    s += '.';
    s += fp;
  }
  if ((bcd.signPlaces & 0x80) && s != "0") s.insert(s.begin(), '-');
  return s;
}

bool bcdFromDouble(double value, uint16_t precision, uint16_t places, ENGBCD &out) {
  if (!std::isfinite(value)) return false;
  char text[128];
  // Beyond 30 places bcdFromText adds the zeros. A huge value may be cut to the buffer, but then
  // it has more than 64 digits and bcdFromText refuses it.
  std::snprintf(text, sizeof text, "%.*f", places > 30 ? 30 : places, value);
  return bcdFromText(text, precision, places, out);
}

double bcdToDouble(const ENGBCD &bcd) { return std::strtod(bcdToText(bcd).c_str(), nullptr); }

/* ---- buffer widths and order -------------------------------------------- */

uint32_t bufferLength(const FieldSpec &f) {
  uint32_t size = f.size; /* 32 bits: a size of 65535 plus its terminator must not wrap */
  switch (f.type) {
  case ENG_FLD_ZSTRING: return size + 1;
  case ENG_FLD_DATE:
  case ENG_FLD_TIME:
  case ENG_FLD_INT32:
  case ENG_FLD_UINT32: return 4;
  case ENG_FLD_BOOL:
  case ENG_FLD_INT16:
  case ENG_FLD_UINT16: return 2;
  case ENG_FLD_FLOAT:
  case ENG_FLD_FLOATIEEE:
  case ENG_FLD_TIMESTAMP: return 8;
  case ENG_FLD_BCD: return sizeof(ENGBCD);
  // A size of 0 still takes one byte, so no field has an empty slot.
  case ENG_FLD_BYTES: return size ? size : 1;
  case ENG_FLD_VARBYTES: return size + 2;
  case ENG_FLD_BLOB: return size + 8; /* leading part, then length and reserved */
  case ENG_FLD_LOCKINFO: return 4;
  default: return size ? size : 1;
  }
}

// Text of size 10, an INT32 and an INT16 take 11 + 4 + 2 = 17 bytes raw, and 20 with their three
// blank flags. The 32-bit sum lets layoutFields test the limit before it narrows offsets to 16
// bits.
uint32_t recordBytes(const std::vector<FieldSpec> &fields, bool rawRecord) {
  uint32_t total = 0;
  for (const FieldSpec &f : fields) total += bufferLength(f);
  return rawRecord ? total : total + static_cast<uint32_t>(fields.size()); /* one blank flag per field */
}

namespace {

// Copies at most the type's width, and bytes missing from a short value stay zero. memcpy is used
// because the string's bytes need not be aligned for T.
template <class T> T load(const Value &v) {
  T x{};
  std::memcpy(&x, v.data.data(), std::min(sizeof x, v.data.size()));
  return x;
}
// Compares without subtracting, which could overflow for integers, and serves strings as well.
template <class T> int cmp3(T a, T b) { return a < b ? -1 : (b < a ? 1 : 0); }

} // namespace

int compareValues(uint16_t type, const Value &a, const Value &b, bool caseInsensitive,
                  const Collation &collation) {
  // A blank sorts before any value and equals another blank, whatever the type.
  if (a.blank || b.blank) return a.blank == b.blank ? 0 : (a.blank ? -1 : 1);
  switch (type) {
  case ENG_FLD_ZSTRING:
    if (collation.compareText) return collation.compareText(a.data, b.data, caseInsensitive);
    return cmp3(a.data, b.data);
  case ENG_FLD_INT16:
  case ENG_FLD_BOOL: return cmp3(load<int16_t>(a), load<int16_t>(b));
  case ENG_FLD_UINT16: return cmp3(load<uint16_t>(a), load<uint16_t>(b));
  case ENG_FLD_INT32:
  case ENG_FLD_DATE: return cmp3(load<int32_t>(a), load<int32_t>(b));
  case ENG_FLD_UINT32:
  case ENG_FLD_TIME: return cmp3(load<uint32_t>(a), load<uint32_t>(b));
  case ENG_FLD_FLOAT:
  case ENG_FLD_FLOATIEEE:
  case ENG_FLD_TIMESTAMP: return cmp3(load<double>(a), load<double>(b));
  case ENG_FLD_BCD: {
    ENGBCD x{}, y{};
    std::memcpy(&x, a.data.data(), std::min(sizeof x, a.data.size()));
    std::memcpy(&y, b.data.data(), std::min(sizeof y, b.data.size()));
    return cmp3(bcdToDouble(x), bcdToDouble(y));
  }
  default: {
    // The shared length is compared as unsigned bytes; if that is equal the shorter value comes
    // first, so "ab" precedes "abc".
    int r = std::memcmp(a.data.data(), b.data.data(), std::min(a.data.size(), b.data.size()));
    if (r) return r < 0 ? -1 : 1;
    return cmp3(a.data.size(), b.data.size());
  }
  }
}

} // namespace kavro
