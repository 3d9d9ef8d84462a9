// Field values of the text driver; see text_values.h.
#include "text_values.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <cvcalendar.h>

namespace kavro::text {

namespace {

// Strips only spaces and tabs, at both ends; a CR or any other control character stays and makes
// the numeric, date and time readers refuse the text. The view returned points into the caller's
// bytes, so it must not outlive them.
std::string_view trim(std::string_view s) {
  size_t i = 0, n = s.size();
  while (i < n && (s[i] == ' ' || s[i] == '\t')) ++i;
  while (n > i && (s[n - 1] == ' ' || s[n - 1] == '\t')) --n;
  return s.substr(i, n - i);
}

// Folds ASCII letters alone, independent of the locale; bytes of 0x80 and above pass unchanged.
std::string lower(std::string_view s) {
  std::string r(s);
  for (char &c : r)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return r;
}

// Stores the low n bytes of v, lowest first, whatever the byte order of the machine. A negative
// value keeps its two's complement: -2 in two bytes becomes FE FF.
template <typename T> void put_le(std::string *d, T v, size_t n) {
  d->assign(n, '\0');
  uint64_t u = uint64_t(v);
  for (size_t i = 0; i < n; ++i) (*d)[i] = char((u >> (8 * i)) & 0xFF);
}

// Counterpart of put_le. Bytes missing from short data count as zero, and the result is not
// sign-extended: the caller casts it to the field's own width to get a negative number back.
uint64_t get_le(const std::string &d, size_t n) {
  uint64_t u = 0;
  for (size_t i = 0; i < n && i < d.size(); ++i) u |= uint64_t(static_cast<unsigned char>(d[i])) << (8 * i);
  return u;
}

// Copies through memcpy because the string's bytes need not be aligned for a double. Unlike the
// integers, the value is in the machine's own byte order. Data under 8 bytes reads as 0.
double get_double(const std::string &d) {
  double v = 0;
  if (d.size() >= 8) std::memcpy(&v, d.data(), 8);
  return v;
}

void put_double(std::string *d, double v) {
  d->assign(8, '\0');
  std::memcpy(d->data(), &v, 8);
}

// Decimal text of a double: the field's places, else the shortest digits
// that read back to the same value: plain where printf's %g would write
// them plainly or the magnitude lies in [1e-6, 1e15), else with an
// exponent ("1.5e+20").
void number_text(double v, int places, std::string *out) {
  // Bounds the fixed notation so that the longest text fits buf; the error codes of to_chars are
  // not looked at below, so the two sizes must change together.
  constexpr int kMostPlaces = 300;
  char buf[16 + 309 + kMostPlaces]; // sign, the largest double's digits, the places
  places = std::min(places, kMostPlaces);
  if (v == 0) v = 0.0; // no negative zero
  std::to_chars_result r;
  // Only a positive count of places rounds. With 0 the shortest text is written instead, so 2.75
  // in a field without decimals gives "2.75", not "3".
  if (places > 0) {
    r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, places);
    // A negative value that rounds to zero is written as zero.
    bool zero = std::find_if(buf, r.ptr, [](char c) { return c >= '1' && c <= '9'; }) == r.ptr;
    // With two places -0.004 comes out as "-0.00"; having no digit from 1 to 9 it counts as zero,
    // and the copy starts behind the sign: "0.00".
    char *from = zero && buf[0] == '-' ? buf + 1 : buf;
    out->assign(from, r.ptr);
    return;
  }
  double mag = std::fabs(v);
  if (mag == 0 || (mag < 1e15 && mag >= 1e-6)) { // plain in any case
    out->assign(buf, std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed).ptr);
    return;
  }
  r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  // The shortest digits and the decimal exponent, as %g judges them.
  char *e = std::find(buf, r.ptr, 'e');
  // Only the mantissa's digits count, up to the 'e'; sign and point are left out.
  int digits = int(std::count_if(buf, e, [](char c) { return c >= '0' && c <= '9'; }));
  int exponent = 0;
  // from_chars takes a leading '-' but no '+', so the plus sign of "e+20" has to be stepped over.
  std::from_chars(e + 1 + (e[1] == '+'), r.ptr, exponent); // to_chars ends no text with a NUL
  // 1234567890123456 has 16 digits and exponent 15, so it is written plainly; 1e15 has one digit
  // and the same exponent and stays "1e+15".
  bool plain = exponent >= -4 && exponent < digits;
  if (plain) r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  out->assign(buf, r.ptr);
}

// Reads a number written with '.' or ',' as decimal mark, optional
// thousands marks and currency signs.
bool parse_number(std::string_view text, double *out) {
  // Most numbers are plain: digits, one '.', perhaps a leading '-'.
  {
    // A first pass only counts, to decide whether from_chars can take the text as it stands. A
    // lone dot is therefore a decimal mark: "1.234" is a little over one, not a thousand.
    size_t i = !text.empty() && text[0] == '-' ? 1 : 0, digits = 0, dots = 0;
    for (size_t k = i; k < text.size(); ++k) {
      if (text[k] >= '0' && text[k] <= '9')
        ++digits;
      else if (text[k] == '.')
        ++dots;
      else
        dots = 2; // anything else: the general reading below
    }
    if (digits > 0 && dots <= 1) {
      double v = 0;
      auto r = std::from_chars(text.data(), text.data() + text.size(), v);
      if (r.ec == std::errc() && r.ptr == text.data() + text.size() && std::isfinite(v)) {
        *out = v;
        return true;
      }
    }
  }
  // General reading: drop the currency signs and spacing, decide which character is the decimal
  // mark, rewrite the text with '.' and let strtod judge it.
  std::string s;
  for (char c : text) {
    if (c == ' ' || c == '$' || c == '\x80' || c == '\'') continue; // currency signs, spacing
    s.push_back(c);
  }
  // The letters are removed at the very start or end only, after the spaces are gone, so "DM 5"
  // and "5 DM" both leave "5".
  if (s.size() >= 2 && (s.rfind("DM", 0) == 0)) s.erase(0, 2);
  if (s.size() >= 2 && s.compare(s.size() - 2, 2, "DM") == 0) s.resize(s.size() - 2);
  // With both marks present the later one is the decimal mark: "1.234,56" becomes "1234.56". A
  // single comma is decimal ("12,5" is 12.5), several are thousands marks ("1,234,567" is
  // 1234567). Dots without a comma stay as they are, so "1.234.567" is refused by strtod's end
  // check.
  size_t dot = s.rfind('.'), comma = s.rfind(',');
  char mark = 0;
  if (dot != std::string::npos && comma != std::string::npos)
    mark = dot > comma ? '.' : ',';
  else if (comma != std::string::npos)
    mark = s.find(',') == comma ? ',' : 0;
  else
    mark = '.';
  std::string t;
  for (char c : s) {
    if (c == mark)
      t.push_back('.');
    else if (c == '.' || c == ',')
      continue; // thousands marks
    else
      t.push_back(c);
  }
  if (t.empty()) return false;
  char *end = nullptr;
  double v = std::strtod(t.c_str(), &end);
  if (end == t.c_str() || *end != '\0' || !std::isfinite(v)) return false;
  // strtod accepts more than a field may hold, such as hexadecimal "0x10", and stops at an
  // embedded NUL as if the text ended there. This pass over the characters refuses both.
  for (char c : t)
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) return false;
  *out = v;
  return true;
}

// Accepts an optional sign and decimal digits, nothing else: no thousands marks and no fraction.
// *out is written only on success, when the value lies in lo..hi, both included.
bool parse_integer(std::string_view text, int64_t lo, int64_t hi, int64_t *out) {
  std::string_view s = trim(text);
  if (s.empty()) return false;
  bool neg = false;
  size_t i = 0;
  if (s[0] == '-' || s[0] == '+') {
    neg = s[0] == '-';
    i = 1;
  }
  if (i == s.size()) return false;
  int64_t v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
    // Stops long before int64_t could overflow, however many digits follow. The limit lies above
    // the 32-bit ranges the callers pass, so it turns away nothing they would accept.
    if (v > (int64_t(1) << 40)) return false;
  }
  if (neg) v = -v;
  if (v < lo || v > hi) return false;
  *out = v;
  return true;
}

// Reads one part of a date or time. Four digits at most means the sum cannot overflow; a sign, a
// space or an empty part is refused.
bool digits(std::string_view s, int *out) {
  if (s.empty() || s.size() > 4) return false;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  *out = v;
  return true;
}

// The separator decides the order of the parts: 31.12.2024 is day first, 12/31/2024 month first,
// 2024-12-31 year first, and eight characters without a separator are read as 20241231. *days is
// set only when the calendar accepts the date.
bool parse_date(std::string_view text, int32_t *days) {
  std::string_view s = trim(text);
  int y = 0, m = 0, d = 0;
  // Succeeds only with exactly two separators, and leaves a, b and c alone otherwise, so the next
  // separator can be tried.
  auto split3 = [&](char sep, std::string_view *a, std::string_view *b, std::string_view *c) {
    size_t p1 = s.find(sep);
    if (p1 == std::string_view::npos) return false;
    size_t p2 = s.find(sep, p1 + 1);
    if (p2 == std::string_view::npos || s.find(sep, p2 + 1) != std::string_view::npos) return false;
    *a = s.substr(0, p1);
    *b = s.substr(p1 + 1, p2 - p1 - 1);
    *c = s.substr(p2 + 1);
    return true;
  };
  std::string_view a, b, c;
  bool ok = false;
  int ylen = 0;
  if (split3('.', &a, &b, &c)) {
    ok = digits(a, &d) && digits(b, &m) && digits(c, &y);
    ylen = int(c.size());
  } else if (split3('/', &a, &b, &c)) {
    ok = digits(a, &m) && digits(b, &d) && digits(c, &y);
    ylen = int(c.size());
  } else if (split3('-', &a, &b, &c)) {
    // The year must have four digits here, which keeps a text like 01-02-03 from being taken for a
    // date.
    ok = a.size() == 4 && digits(a, &y) && digits(b, &m) && digits(c, &d);
    ylen = 4;
  } else if (s.size() == 8) {
    ok = digits(s.substr(0, 4), &y) && digits(s.substr(4, 2), &m) && digits(s.substr(6, 2), &d);
    ylen = 4;
  }
  if (!ok) return false;
  // The number of digits counts, not the value: 49 becomes 2049 and 50 becomes 1950, while 0049
  // stays the year 49.
  if (ylen <= 2) y += y < 50 ? 2000 : 1900; // two-digit years
  if (!cvcal::valid(y, m, d)) return false;
  *days = cvcal::toDays(y, m, d);
  return true;
}

// Takes h:mm, h:mm:ss and h:mm:ss with one to three fraction digits after '.' or ','. Minutes and
// seconds need two digits each, the hour may have one. "7:05" gives 25500000 ms.
bool parse_time(std::string_view text, uint32_t *ms) {
  std::string_view s = trim(text);
  int h = 0, mi = 0, se = 0, milli = 0;
  size_t p1 = s.find(':');
  if (p1 == std::string_view::npos) return false;
  if (!digits(s.substr(0, p1), &h)) return false;
  std::string_view rest = s.substr(p1 + 1);
  size_t p2 = rest.find(':');
  std::string_view mm = p2 == std::string_view::npos ? rest : rest.substr(0, p2);
  if (mm.size() != 2 || !digits(mm, &mi)) return false;
  if (p2 != std::string_view::npos) {
    std::string_view ss = rest.substr(p2 + 1);
    size_t dot = ss.find_first_of(".,");
    std::string_view sec = dot == std::string_view::npos ? ss : ss.substr(0, dot);
    if (sec.size() != 2 || !digits(sec, &se)) return false;
    if (dot != std::string_view::npos) {
      std::string_view frac = ss.substr(dot + 1);
      if (frac.empty() || frac.size() > 3 || !digits(frac, &milli)) return false;
      // Scales a short fraction to milliseconds: ".5" is 500 and ".05" is 50.
      for (size_t k = frac.size(); k < 3; ++k) milli *= 10;
    }
  }
  if (h > 23 || mi > 59 || se > 59) return false;
  *ms = uint32_t(((h * 60 + mi) * 60 + se) * 1000 + milli);
  return true;
}

// Two digits of v (0..99) at p.
char *two_digits(char *p, unsigned v) {
  p[0] = char('0' + v / 10 % 10);
  p[1] = char('0' + v % 10);
  return p + 2;
}

// Writes dd.mm.yyyy, which parse_date reads back. A day number the calendar cannot convert gives
// an empty text.
std::string date_text(int32_t days) {
  int y, m, d;
  if (!cvcal::fromDays(days, y, m, d)) return {};
  char buf[40];
  // two_digits holds no sign and no more than two digits, so a year outside four digits goes
  // through snprintf.
  if (y < 0 || y > 9999) {
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", d, m, y);
    return buf;
  }
  char *p = two_digits(buf, unsigned(d));
  *p++ = '.';
  p = two_digits(p, unsigned(m));
  *p++ = '.';
  p = two_digits(two_digits(p, unsigned(y) / 100), unsigned(y) % 100);
  return std::string(buf, p);
}

std::string time_text(uint32_t ms) {
  char buf[24];
  unsigned s = ms / 1000;
  // A stored value is not checked against the length of a day, and 32 bits of milliseconds reach
  // 1193 hours; three or more hour digits need snprintf. The fraction is written only when it is
  // not zero.
  if (s / 3600 > 99) {
    if (ms % 1000)
      std::snprintf(buf, sizeof buf, "%02u:%02u:%02u.%03u", s / 3600, (s / 60) % 60, s % 60, ms % 1000);
    else
      std::snprintf(buf, sizeof buf, "%02u:%02u:%02u", s / 3600, (s / 60) % 60, s % 60);
    return buf;
  }
  char *p = two_digits(buf, s / 3600);
  *p++ = ':';
  p = two_digits(p, (s / 60) % 60);
  *p++ = ':';
  p = two_digits(p, s % 60);
  if (ms % 1000) {
    *p++ = '.';
    *p++ = char('0' + ms % 1000 / 100);
    p = two_digits(p, ms % 100);
  }
  return std::string(buf, p);
}

// BCD: precision digits two to a byte, the last `places` of them fraction.
std::string bcd_text(const std::string &d) {
  // Layout: byte 0 holds the precision, byte 1 the sign in bit 0x80 and the places in the low six
  // bits, then 32 bytes hold up to 64 digits. Data that does not fit this gives an empty text.
  if (d.size() < 34) return {};
  unsigned prec = static_cast<unsigned char>(d[0]);
  unsigned sp = static_cast<unsigned char>(d[1]);
  if (sp & 0x40) return {};
  unsigned places = sp & 0x3F;
  if (prec > 64 || places > prec) return {};
  std::string digs;
  for (unsigned i = 0; i < prec; ++i) {
    unsigned char b = static_cast<unsigned char>(d[2 + i / 2]);
    // The high half of a byte comes first: precision 4, places 2 and bytes 12 34 give "12.34".
    unsigned nib = i % 2 == 0 ? b >> 4 : b & 0x0F;
    if (nib > 9) return {};
    digs.push_back(char('0' + nib));
  }
  std::string ip = digs.substr(0, prec - places), fp = digs.substr(prec - places);
  size_t nz = ip.find_first_not_of('0');
  // Leading zeros go, but one digit stays before the point, so a pure fraction reads "0.25".
  ip = nz == std::string::npos ? "0" : ip.substr(nz);
  std::string s = ip;
  if (!fp.empty()) s += "." + fp;
  // A zero is written without its sign, even if the sign bit is set.
  bool zero = s.find_first_not_of("0.") == std::string::npos;
  if ((sp & 0x80) && !zero) s = "-" + s;
  return s;
}

// Packs a number's text in the layout bcd_text reads. *out is assigned only after the checks have
// passed.
bool bcd_from_text(std::string_view text, unsigned prec, unsigned places, std::string *out) {
  if (prec == 0 || prec > 64) prec = 32;
  if (places > prec) places = prec;
  double check;
  // The double serves only to refuse text that is no number; its value is dropped.
  if (!parse_number(text, &check)) return false;
  // Work on the digits, not the double, so no precision is lost.
  std::string s;
  for (char c : text)
    if ((c >= '0' && c <= '9') || c == '.' || c == ',' || c == '-') s.push_back(c);
  bool neg = !s.empty() && s[0] == '-';
  if (neg) s.erase(0, 1);
  // Finds the decimal mark by the same rule as parse_number, but as a position: digits behind it
  // are the fraction, the others the integer part.
  size_t dot = s.rfind('.'), comma = s.rfind(',');
  size_t mark = std::string::npos;
  if (dot != std::string::npos && comma != std::string::npos)
    mark = std::max(dot, comma);
  else if (comma != std::string::npos && s.find(',') == comma)
    mark = comma;
  else if (dot != std::string::npos)
    mark = dot;
  std::string ip, fp;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') continue;
    (mark != std::string::npos && i > mark ? fp : ip).push_back(s[i]);
  }
  size_t nz = ip.find_first_not_of('0');
  ip = nz == std::string::npos ? "" : ip.substr(nz);
  // Too many integer digits are an error, since dropping them would change the magnitude; surplus
  // fraction digits are merely cut, not rounded.
  if (ip.size() > prec - places) return false;
  if (fp.size() > places) fp.resize(places); // cut extra places
  fp.resize(places, '0');
  // Pads to exactly prec digits, which the packing loop relies on. "12.3" with precision 6 and 2
  // places becomes 001230, stored as 00 12 30.
  std::string digs = std::string(prec - places - ip.size(), '0') + ip + fp;
  out->assign(34, '\0');
  (*out)[0] = char(prec);
  bool zero = digs.find_first_not_of('0') == std::string::npos;
  (*out)[1] = char(places | (neg && !zero ? 0x80 : 0));
  for (unsigned i = 0; i < prec; ++i) {
    unsigned nib = unsigned(digs[i] - '0');
    unsigned char &b = reinterpret_cast<unsigned char &>((*out)[2 + i / 2]);
    // Replaces one half of the byte and keeps the other, as two successive digits share it.
    b = static_cast<unsigned char>(i % 2 == 0 ? (b & 0x0F) | (nib << 4) : (b & 0xF0) | nib);
  }
  return true;
}

} // namespace

// The types listed here are those format_value and parse_value have a case for; a new type has to
// be added to all three.
bool type_supported(uint16_t type, uint16_t sub_type) {
  switch (type) {
  case ENG_FLD_ZSTRING:
  case ENG_FLD_DATE:
  case ENG_FLD_BOOL:
  case ENG_FLD_INT16:
  case ENG_FLD_INT32:
  case ENG_FLD_FLOAT:
  case ENG_FLD_BCD:
  case ENG_FLD_TIME:
  case ENG_FLD_TIMESTAMP:
  case ENG_FLD_UINT16:
  case ENG_FLD_UINT32:
  case ENG_FLD_FLOATIEEE: return true;
  case ENG_FLD_BLOB: return sub_type == ENG_SUB_MEMO || sub_type == ENG_SUB_FMTMEMO || sub_type == 0;
  default: return false;
  }
}

// Turns a stored value into file text and tells the caller how to set it. Text fields ask for
// quotes even when blank; any other blank value gives an empty text with both flags false.
void format_value(const FieldSpec &f, const Value &v, std::string *out, bool *quote, bool *right_align) {
  *quote = false;
  *right_align = false;
  out->clear();
  switch (f.type) {
  case ENG_FLD_ZSTRING:
  case ENG_FLD_BLOB:
    *quote = true;
    // The flag is set before this return, so a blank text field still reports that it is quoted.
    if (v.blank) return;
    if (f.type == ENG_FLD_ZSTRING && f.size > 0 && v.data.size() > f.size)
      out->assign(v.data, 0, f.size);
    else
      out->assign(v.data);
    return;
  default: break;
  }
  if (v.blank) return;
  auto integer = [&](auto x) {
    char buf[24];
    *right_align = true;
    out->assign(buf, std::to_chars(buf, buf + sizeof buf, x).ptr);
  };
  switch (f.type) {
  case ENG_FLD_BOOL: out->assign(get_le(v.data, 2) != 0 ? "Wahr" : "Falsch"); return;
  // The cast restores the sign get_le leaves out: bytes FF FF are -1 here and 65535 for the
  // unsigned type.
  case ENG_FLD_INT16: return integer(int16_t(get_le(v.data, 2)));
  case ENG_FLD_UINT16: return integer(uint16_t(get_le(v.data, 2)));
  case ENG_FLD_INT32: return integer(int32_t(get_le(v.data, 4)));
  case ENG_FLD_UINT32: return integer(uint32_t(get_le(v.data, 4)));
  case ENG_FLD_FLOAT:
  case ENG_FLD_FLOATIEEE: {
    *right_align = true;
    // A money field has two places whatever its decimals say.
    int places = f.subType == ENG_SUB_MONEY ? 2 : int(f.decimals);
    return number_text(get_double(v.data), places, out);
  }
  case ENG_FLD_BCD:
    *right_align = true;
    *out = bcd_text(v.data);
    return;
  case ENG_FLD_DATE: *out = date_text(int32_t(get_le(v.data, 4))); return;
  case ENG_FLD_TIME: *out = time_text(uint32_t(get_le(v.data, 4))); return;
  case ENG_FLD_TIMESTAMP: {
    double ts = get_double(v.data);
    // Checked before the day becomes an integer: a stamp past the last
    // day (a stored 1e300) is no date.
    if (!std::isfinite(ts) || ts < 0 || ts >= (double(cvcal::kLastDay) + 1) * 86400000.0) return;
    // A timestamp counts milliseconds from day 0, so 129600000 splits into day 1 and 43200000 ms,
    // written as 12:00:00. A fraction of a millisecond is cut off.
    double day = std::floor(ts / 86400000.0);
    uint32_t ms = uint32_t(ts - day * 86400000.0);
    *out = date_text(int32_t(day)) + " " + time_text(ms);
    return;
  }
  default: return;
  }
}

std::string format_value(const FieldSpec &f, const Value &v, bool *quote, bool *right_align) {
  std::string out;
  format_value(f, v, &out, quote, right_align);
  return out;
}

// Inverse of format_value. True with a blank value means the text was empty; false means it does
// not suit the type, and *out is then blank too.
bool parse_value(const FieldSpec &f, std::string_view text, Value *out) {
  out->blank = true;
  out->data.clear();
  if (f.type == ENG_FLD_ZSTRING || f.type == ENG_FLD_BLOB) {
    // Text is taken untrimmed, so a field of spaces is a value, whereas an empty one is blank,
    // even if it was quoted in the file.
    if (text.empty()) return true;
    out->blank = false;
    out->data.assign(text);
    if (f.type == ENG_FLD_ZSTRING && f.size > 0 && out->data.size() > f.size) out->data.resize(f.size);
    return true;
  }
  // For the other types spaces around the value do not count, and a field holding nothing else is
  // blank, not an error.
  std::string_view s = trim(text);
  if (s.empty()) return true;
  Value &v = *out; // blank and empty until the text is read
  int64_t i = 0;
  switch (f.type) {
  case ENG_FLD_BOOL: {
    std::string l = lower(s);
    static const char *yes[] = {"t", "y", "j", "w", "1", "true", "wahr", "ja", "yes"};
    static const char *no[] = {"f", "n", "0", "false", "falsch", "nein", "no"};
    // Stays -1 when the word is in neither list, so an unknown word is refused instead of read as
    // false.
    int b = -1;
    for (const char *y : yes)
      if (l == y) b = 1;
    for (const char *n : no)
      if (l == n) b = 0;
    if (b < 0) return false;
    put_le(&v.data, b, 2);
    break;
  }
  case ENG_FLD_INT16:
    if (!parse_integer(s, -32768, 32767, &i)) return false;
    put_le(&v.data, uint16_t(int16_t(i)), 2);
    break;
  case ENG_FLD_UINT16:
    if (!parse_integer(s, 0, 65535, &i)) return false;
    put_le(&v.data, uint16_t(i), 2);
    break;
  case ENG_FLD_INT32:
    if (!parse_integer(s, INT32_MIN, INT32_MAX, &i)) return false;
    put_le(&v.data, uint32_t(int32_t(i)), 4);
    break;
  case ENG_FLD_UINT32:
    if (!parse_integer(s, 0, UINT32_MAX, &i)) return false;
    put_le(&v.data, uint32_t(i), 4);
    break;
  case ENG_FLD_FLOAT:
  case ENG_FLD_FLOATIEEE: {
    double d;
    if (!parse_number(s, &d)) return false;
    put_double(&v.data, d);
    break;
  }
  case ENG_FLD_BCD:
    // For this type the field's size is the precision and its decimals are the places.
    if (!bcd_from_text(s, f.size, f.decimals, &v.data)) return false;
    break;
  case ENG_FLD_DATE: {
    int32_t days;
    if (!parse_date(s, &days)) return false;
    put_le(&v.data, uint32_t(days), 4);
    break;
  }
  case ENG_FLD_TIME: {
    uint32_t ms;
    if (!parse_time(s, &ms)) return false;
    put_le(&v.data, ms, 4);
    break;
  }
  case ENG_FLD_TIMESTAMP: {
    // The first space parts date from time; a date alone means midnight. Further spaces do no
    // harm, since parse_time trims its part.
    size_t sp = s.find(' ');
    int32_t days;
    uint32_t ms = 0;
    if (sp == std::string_view::npos) {
      if (!parse_date(s, &days)) return false;
    } else if (!parse_date(s.substr(0, sp), &days) || !parse_time(s.substr(sp + 1), &ms)) {
      return false;
    }
    put_double(&v.data, double(days) * 86400000.0 + double(ms));
    break;
  }
  default: return false;
  }
  // Reached only when a case has stored its data; each failure above returns earlier and leaves
  // the value blank.
  v.blank = false;
  return true;
}

} // namespace kavro::text
