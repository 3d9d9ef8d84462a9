// Display formats of the runtime in the international settings of WIN.INI
// [intl] (intl.cpp; the German defaults when it has none): dates
// day.month.year, times hours:minutes:seconds, decimal comma and '.'
// between groups of thousands, money with two decimals and " DM" - or the
// separators, orders, zeros, 12-hour texts and currency form the settings
// give.
//
// Values: a date is the engine's day number, day 1 being 1 January of
// year 1 in the proleptic Gregorian calendar (so 1 January 1992 is 727198
// and a spreadsheet day + 693594 is the engine date); 0 is blank. A time
// is milliseconds since midnight. A timestamp is a double of milliseconds,
// day number * 86400000 + time.
//
// Parsers take the whole text (blanks around it allowed) and refuse
// anything that is not entirely a value of their kind; they never guess
// between separators ("1.23" is no number while '.' separates thousands).
// A date is read in the settings' order and separator with one or two
// digits of day and month and two or four of the year (two digits: 19yy);
// a time with or without seconds, and in 12-hour settings with or without
// the AM/PM text; money with or without the currency text, negative with a
// '-' before or after or in parentheses.
#include "internal.h"

#include <cvcalendar.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <strings.h>
#include <string>

namespace {

void put(char *out, const std::string &s) {
  // Callers pass at least 64 bytes.
  size_t n = s.size() < 63 ? s.size() : 63;
  std::memcpy(out, s.data(), n);
  out[n] = 0;
}

SRVINTL intl() {
  SRVINTL i;
  SrvGetIntl(&i);
  return i;
}

// Inserts the thousands separator between groups of three digits of an
// unsigned digit string.
std::string grouped(const std::string &digits, char separator) {
  std::string out;
  size_t n = digits.size();
  for (size_t i = 0; i < n; ++i) {
    out += digits[i];
    size_t left = n - 1 - i;
    if (left > 0 && left % 3 == 0) out += separator;
  }
  return out;
}

// Integer and fraction with the settings' separators; a zero integer part
// is left out when the settings want no leading zero.
std::string joined(const SRVINTL &in, const std::string &integer, const std::string &fraction, bool group) {
  std::string s = group ? grouped(integer, in.thousandSep) : integer;
  if (!fraction.empty() && integer == "0" && !in.leadingZero) s.clear();
  if (!fraction.empty()) s += in.decimalSep + fraction;
  return s;
}

// Fixed-point text of |value| with `decimals` digits; integer and fraction.
void fixedParts(double value, int decimals, std::string &integer, std::string &fraction) {
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, std::fabs(value));
  std::string s(buf);
  size_t dot = s.find('.');
  integer = dot == std::string::npos ? s : s.substr(0, dot);
  fraction = dot == std::string::npos ? "" : s.substr(dot + 1);
}

std::string formatGeneral(double value, bool group) {
  if (value == 0) return "0";
  SRVINTL in = intl();
  double mag = std::fabs(value);
  if (mag >= 1e15 || mag < 1e-9) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", value);
    std::string s(buf);
    for (char &c : s)
      if (c == '.') c = in.decimalSep;
    return s;
  }
  // 15 significant digits, trailing zeros of the fraction dropped.
  int intDigits = mag >= 1 ? int(std::floor(std::log10(mag))) + 1 : 0;
  int decimals = 15 - intDigits;
  if (decimals < 0) decimals = 0;
  if (mag < 1) decimals = 15 + int(-std::floor(std::log10(mag))) - 1;
  if (decimals > 30) decimals = 30;
  std::string integer, fraction;
  fixedParts(value, decimals, integer, fraction);
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  std::string s = value < 0 ? "-" : "";
  s += joined(in, integer, fraction, group);
  if (s == "-0") s = "0";
  return s;
}

// The positive forms of iCurrency and the negative forms of iNegCurr: S the
// currency text, N the number.
const char *const kPositiveMoney[4] = {"SN", "NS", "S N", "N S"};
const char *const kNegativeMoney[11] = {"(SN)", "-SN", "S-N",  "SN-",  "(NS)", "-NS",
                                        "N-S",  "NS-", "-N S", "-S N", "N S-"};

std::string formatMoney(double value) {
  SRVINTL in = intl();
  std::string integer, fraction;
  fixedParts(value, in.currencyDigits, integer, fraction);
  bool negative = value < 0 && (integer != "0" || fraction.find_first_not_of('0') != std::string::npos);
  std::string number = joined(in, integer, fraction, true);
  std::string out;
  for (const char *p = negative ? kNegativeMoney[in.negCurrency] : kPositiveMoney[in.currencyPos]; *p; ++p)
    out += *p == 'S' ? std::string(in.currency) : *p == 'N' ? number : std::string(1, *p);
  return out;
}

std::string formatInteger(double value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.0f", value);
  std::string s(buf);
  return s == "-0" ? "0" : s;
}

std::string twoDigits(int v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}

std::string dateText(int32_t day) {
  SRVINTL in = intl();
  int y, m, d;
  cvcal::civilOf(day, y, m, d);
  std::string ds = in.dayZero ? twoDigits(d) : std::to_string(d);
  std::string ms = in.monthZero ? twoDigits(m) : std::to_string(m);
  char year[16];
  std::snprintf(year, sizeof year, in.century ? "%04d" : "%02d", in.century ? y : y % 100);
  std::string sep(1, in.dateSep);
  switch (in.dateOrder) {
  case 0: return ms + sep + ds + sep + year;
  case 2: return year + sep + ms + sep + ds;
  default: return ds + sep + ms + sep + year;
  }
}

std::string timeText(int32_t ms) {
  SRVINTL in = intl();
  int s = ms / 1000, h = s / 3600;
  int shown = in.time24 ? h : (h % 12 == 0 ? 12 : h % 12);
  std::string sep(1, in.timeSep);
  std::string t = (in.hourZero ? twoDigits(shown) : std::to_string(shown)) + sep + twoDigits(s / 60 % 60) +
                  sep + twoDigits(s % 60);
  if (!in.time24) t += std::string(" ") + (h < 12 ? in.am : in.pm);
  return t;
}

// Parsing helpers over a trimmed text.
std::string trimmed(const char *text) {
  std::string s(text ? text : "");
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(b, e - b);
}

bool allDigits(const std::string &s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Day, month and year in the settings' order and separator ("d.m.yyyy" or
// "d.m.yy" by default; two-digit years are 19yy).
bool parseDateText(const std::string &s, int32_t &day) {
  SRVINTL in = intl();
  size_t a = s.find(in.dateSep);
  if (a == std::string::npos) return false;
  size_t b = s.find(in.dateSep, a + 1);
  if (b == std::string::npos) return false;
  std::string p1 = s.substr(0, a), p2 = s.substr(a + 1, b - a - 1), p3 = s.substr(b + 1);
  std::string ds = in.dateOrder == 0 ? p2 : in.dateOrder == 2 ? p3 : p1;
  std::string ms = in.dateOrder == 1 ? p2 : in.dateOrder == 0 ? p1 : p2;
  std::string ys = in.dateOrder == 2 ? p1 : p3;
  if (!allDigits(ds) || !allDigits(ms) || !allDigits(ys)) return false;
  if (ds.size() > 2 || ms.size() > 2 || (ys.size() != 2 && ys.size() != 4)) return false;
  int d = std::stoi(ds), m = std::stoi(ms), y = std::stoi(ys);
  if (ys.size() == 2) y += 1900;
  int32_t n = SrvDayFromDate(y, m, d);
  if (n == 0) return false;
  day = n;
  return true;
}

// Ends with the text (case-blind), which is then taken off with the blanks before it.
bool takeSuffix(std::string &s, const char *text) {
  size_t n = std::strlen(text);
  if (!n || s.size() < n || strncasecmp(s.c_str() + s.size() - n, text, n) != 0) return false;
  s.erase(s.size() - n);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return true;
}

// "h:mm" or "h:mm:ss" (the settings' separator); a 12-hour setting also
// takes the AM/PM text after it.
bool parseTimeText(std::string s, int32_t &ms) {
  SRVINTL in = intl();
  int half = -1; // 0 AM, 1 PM, -1 none
  if (takeSuffix(s, in.pm))
    half = 1;
  else if (takeSuffix(s, in.am))
    half = 0;
  const char sep = in.timeSep;
  size_t a = s.find(sep);
  if (a == std::string::npos) return false;
  size_t b = s.find(sep, a + 1);
  std::string hs = s.substr(0, a);
  std::string mins = b == std::string::npos ? s.substr(a + 1) : s.substr(a + 1, b - a - 1);
  std::string ss = b == std::string::npos ? "0" : s.substr(b + 1);
  if (!allDigits(hs) || !allDigits(mins) || !allDigits(ss)) return false;
  if (hs.size() > 2 || mins.size() != 2 || (b != std::string::npos && ss.size() != 2)) return false;
  int h = std::stoi(hs), mi = std::stoi(mins), se = std::stoi(ss);
  if (half >= 0) {
    if (h < 1 || h > 12) return false;
    h = h % 12 + (half ? 12 : 0);
  }
  if (h > 23 || mi > 59 || se > 59) return false;
  ms = ((h * 60 + mi) * 60 + se) * 1000;
  return true;
}

// Money's own marks taken off: the currency text before or after, a '-'
// before or after the number or the currency, parentheses; *negative tells.
bool stripMoney(std::string &s, const SRVINTL &in, bool &negative) {
  negative = false;
  auto trim = [&s] {
    while (!s.empty() && s.front() == ' ') s.erase(0, 1);
    while (!s.empty() && s.back() == ' ') s.pop_back();
  };
  trim();
  if (s.size() >= 2 && s.front() == '(' && s.back() == ')') {
    negative = true;
    s = s.substr(1, s.size() - 2);
    trim();
  }
  auto sign = [&] {
    if (!s.empty() && s.front() == '-') {
      if (negative) return false;
      negative = true;
      s.erase(0, 1);
      trim();
    }
    if (!s.empty() && s.back() == '-') {
      if (negative) return false;
      negative = true;
      s.pop_back();
      trim();
    }
    return true;
  };
  if (!sign()) return false;
  size_t n = std::strlen(in.currency);
  if (n && s.size() >= n && s.compare(0, n, in.currency) == 0) {
    s.erase(0, n);
    trim();
  } else if (n && s.size() >= n && s.compare(s.size() - n, n, in.currency) == 0) {
    s.erase(s.size() - n);
    trim();
  }
  return sign();
}

// A number text in the settings' separators: sign, digits (optionally
// grouped by the thousands separator in threes), optional decimal
// separator and fraction digits, optional exponent; money as stripMoney.
bool parseNumberText(std::string s, bool money, double &value) {
  SRVINTL in = intl();
  bool negativeMoney = false;
  if (money && !stripMoney(s, in, negativeMoney)) return false;
  if (s.empty()) return false;
  std::string c = negativeMoney ? "-" : ""; // the number in C notation
  size_t i = 0;
  if (s[i] == '+' || s[i] == '-') {
    if (negativeMoney) return false;
    c += s[i++];
  }
  const char th = in.thousandSep, dec = in.decimalSep;
  std::string intPart;
  bool grouping = false;
  size_t groupLen = 0;
  for (; i < s.size() && (std::isdigit((unsigned char)s[i]) || s[i] == th); ++i) {
    if (s[i] == th) {
      if (!grouping) {
        if (groupLen == 0 || groupLen > 3) return false; // the first group has 1 to 3 digits
      } else if (groupLen != 3) {
        return false;
      }
      grouping = true;
      groupLen = 0;
    } else {
      intPart += s[i];
      ++groupLen;
    }
  }
  if (grouping && groupLen != 3) return false;
  c += intPart.empty() ? "0" : intPart;
  bool anyDigits = !intPart.empty();
  if (i < s.size() && s[i] == dec) {
    ++i;
    std::string frac;
    for (; i < s.size() && std::isdigit((unsigned char)s[i]); ++i) frac += s[i];
    if (frac.empty() && !anyDigits) return false;
    anyDigits = anyDigits || !frac.empty();
    c += "." + (frac.empty() ? std::string("0") : frac);
  }
  if (!anyDigits) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    c += 'e';
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) c += s[i++];
    std::string ex;
    for (; i < s.size() && std::isdigit((unsigned char)s[i]); ++i) ex += s[i];
    if (ex.empty()) return false;
    c += ex;
  }
  if (i != s.size()) return false;
  char *end = nullptr;
  double v = std::strtod(c.c_str(), &end);
  if (!end || *end || !std::isfinite(v)) return false;
  value = v;
  return true;
}

bool knownFormat(uint16_t f) { return f <= SRVFMT_INTEGER; }

} // namespace

extern "C" {

int32_t SrvDayFromDate(int year, int month, int day) {
  if (!cvcal::valid(year, month, day)) return 0;
  return cvcal::toDays(year, month, day);
}

int SrvDateFromDay(int32_t dayNumber, int *year, int *month, int *day) {
  int y, m, d;
  if (dayNumber > SRV_MAXDAY || !cvcal::fromDays(dayNumber, y, m, d)) return 0;
  if (year) *year = y;
  if (month) *month = m;
  if (day) *day = d;
  return 1;
}

uint16_t SrvDefaultFormat(uint16_t kind, uint16_t *format) {
  uint16_t f;
  switch (kind) {
  case SRVFMTKIND_MONEY: f = SRVFMT_MONEY; break;
  case SRVFMTKIND_NUMBER: f = SRVFMT_NUMBER; break;
  case SRVFMTKIND_DATE: f = SRVFMT_DATE; break;
  case SRVFMTKIND_TIME: f = SRVFMT_TIME; break;
  case SRVFMTKIND_TIMESTAMP: f = SRVFMT_TIMESTAMP; break;
  default: return SRVERR_BADFORMAT;
  }
  if (format) *format = f;
  return SRV_OK;
}

uint16_t SrvFormatNumber(char *out, int, double value, uint16_t format) {
  if (!out) return SRVERR_FAILED;
  out[0] = 0;
  if (!knownFormat(format)) return SRVERR_BADFORMAT;
  if (!std::isfinite(value)) return SRVERR_RANGE;
  switch (format) {
  case SRVFMT_MONEY:
    if (std::fabs(value) >= 1e17) return SRVERR_RANGE;
    put(out, formatMoney(value));
    return SRV_OK;
  case SRVFMT_INTEGER:
    if (std::fabs(value) >= 1e18) return SRVERR_RANGE;
    put(out, formatInteger(value));
    return SRV_OK;
  case SRVFMT_DEFAULT:
  case SRVFMT_NUMBER: put(out, formatGeneral(value, true)); return SRV_OK;
  default: return SRVERR_BADFORMAT;
  }
}

uint16_t SrvFormatLong(char *out, int, int32_t value, uint16_t format) {
  if (!out) return SRVERR_FAILED;
  out[0] = 0;
  if (format == SRVFMT_DEFAULT) format = SRVFMT_INTEGER;
  return SrvFormatNumber(out, 0, double(value), format);
}

uint16_t SrvFormatShort(char *out, int, int16_t value, uint16_t format) {
  return SrvFormatLong(out, 0, value, format);
}

uint16_t SrvFormatDate(char *out, int, int32_t day, uint16_t format) {
  if (!out) return SRVERR_FAILED;
  out[0] = 0;
  if (format != SRVFMT_DEFAULT && format != SRVFMT_DATE) return SRVERR_BADFORMAT;
  if (day == 0) return SRV_OK; // blank
  if (day < 1 || day > SRV_MAXDAY) return SRVERR_RANGE;
  put(out, dateText(day));
  return SRV_OK;
}

uint16_t SrvFormatTime(char *out, int, int32_t ms, uint16_t format) {
  if (!out) return SRVERR_FAILED;
  out[0] = 0;
  if (format != SRVFMT_DEFAULT && format != SRVFMT_TIME) return SRVERR_BADFORMAT;
  if (ms < 0 || ms >= 86400000) return SRVERR_RANGE;
  put(out, timeText(ms));
  return SRV_OK;
}

uint16_t SrvFormatTimestamp(char *out, int, double timestamp, uint16_t format) {
  if (!out) return SRVERR_FAILED;
  out[0] = 0;
  if (format != SRVFMT_DEFAULT && format != SRVFMT_TIMESTAMP) return SRVERR_BADFORMAT;
  if (timestamp == 0) return SRV_OK; // blank
  if (!std::isfinite(timestamp)) return SRVERR_RANGE;
  double dayPart = std::floor(timestamp / SRV_MS_PER_DAY);
  if (dayPart < 1 || dayPart > SRV_MAXDAY) return SRVERR_RANGE;
  double rest = timestamp - dayPart * SRV_MS_PER_DAY;
  int32_t ms = int32_t(rest); // whole milliseconds; seconds are shown truncated
  if (ms < 0) ms = 0;
  if (ms >= 86400000) ms = 86399999;
  put(out, dateText(int32_t(dayPart)) + " " + timeText(ms));
  return SRV_OK;
}

uint16_t SrvParseNumber(const char *text, uint16_t format, double *value) {
  if (!knownFormat(format)) return SRVERR_BADFORMAT;
  double v;
  if (!parseNumberText(trimmed(text), format == SRVFMT_MONEY, v)) return SRVERR_BADNUMBER;
  if (value) *value = v;
  return SRV_OK;
}

uint16_t SrvParseLong(const char *text, uint16_t format, int32_t *value) {
  if (!knownFormat(format)) return SRVERR_BADFORMAT;
  std::string s = trimmed(text);
  if (s.find(intl().decimalSep) != std::string::npos || s.find_first_of("eE") != std::string::npos)
    return SRVERR_BADNUMBER;
  double v;
  if (!parseNumberText(s, false, v)) return SRVERR_BADNUMBER;
  if (v < -2147483648.0 || v > 2147483647.0) return SRVERR_RANGE;
  if (value) *value = int32_t(v);
  return SRV_OK;
}

uint16_t SrvParseShort(const char *text, uint16_t format, int16_t *value) {
  int32_t v;
  uint16_t rc = SrvParseLong(text, format, &v);
  if (rc) return rc;
  if (v < -32768 || v > 32767) return SRVERR_RANGE;
  if (value) *value = int16_t(v);
  return SRV_OK;
}

uint16_t SrvParseDate(const char *text, uint16_t format, int32_t *day) {
  if (format != SRVFMT_DEFAULT && format != SRVFMT_DATE) return SRVERR_BADFORMAT;
  int32_t d;
  if (!parseDateText(trimmed(text), d)) return SRVERR_BADDATE;
  if (day) *day = d;
  return SRV_OK;
}

uint16_t SrvParseTime(const char *text, uint16_t format, int32_t *ms) {
  if (format != SRVFMT_DEFAULT && format != SRVFMT_TIME) return SRVERR_BADFORMAT;
  int32_t t;
  if (!parseTimeText(trimmed(text), t)) return SRVERR_BADTIME;
  if (ms) *ms = t;
  return SRV_OK;
}

uint16_t SrvParseTimestamp(const char *text, uint16_t format, double *timestamp) {
  if (format != SRVFMT_DEFAULT && format != SRVFMT_TIMESTAMP) return SRVERR_BADFORMAT;
  std::string s = trimmed(text);
  size_t blank = s.find_first_of(" \t");
  std::string datePart = blank == std::string::npos ? s : s.substr(0, blank);
  std::string timePart = blank == std::string::npos ? "" : trimmed(s.substr(blank).c_str());
  int32_t d, t = 0;
  if (!parseDateText(datePart, d)) return SRVERR_BADTIMESTAMP;
  if (!timePart.empty() && !parseTimeText(timePart, t)) return SRVERR_BADTIMESTAMP;
  if (timestamp) *timestamp = double(d) * SRV_MS_PER_DAY + double(t);
  return SRV_OK;
}

uint16_t SrvFormatLogical(char *out, int, int16_t value, uint16_t format) {
  if (!out) return SRVERR_FAILED;
  out[0] = 0;
  if (format == SRVFMT_DEFAULT) format = SRVFMT_LOGICAL;
  if (format != SRVFMT_LOGICAL && format != SRVFMT_YESNO) return SRVERR_BADFORMAT;
  const char *word = format == SRVFMT_YESNO ? (value ? "Ja" : "Nein") : (value ? "Wahr" : "Falsch");
  put(out, word);
  return SRV_OK;
}

uint16_t SrvParseLogical(const char *text, uint16_t format, int16_t *value) {
  if (format != SRVFMT_DEFAULT && format != SRVFMT_LOGICAL && format != SRVFMT_YESNO) return SRVERR_BADFORMAT;
  std::string s = trimmed(text);
  for (char &c : s) c = char(std::tolower((unsigned char)c));
  int v = s == "wahr" || s == "ja" ? 1 : s == "falsch" || s == "nein" ? 0 : -1;
  if (v < 0) return SRVERR_BADLOGICAL;
  if (value) *value = int16_t(v);
  return SRV_OK;
}

int SrvIsFormatForType(uint16_t type, uint16_t id) {
  switch (type) {
  case 5:
  case 6:
  case 7:
  case 8:
  case 12:
  case 13:
  case 14: return id == SRVFMT_MONEY || id == SRVFMT_NUMBER || id == SRVFMT_INTEGER;
  case 2: return id == SRVFMT_DATE;
  case 10: return id == SRVFMT_TIME;
  case 11: return id == SRVFMT_TIMESTAMP;
  case 4: return id == SRVFMT_LOGICAL || id == SRVFMT_YESNO;
  default: return 0;
  }
}

void SrvDefaultFormatForType(uint16_t type, uint16_t subtype, uint16_t *slot) {
  uint16_t id = 0;
  switch (type) {
  case 7:
  case 8:
  case 14: id = subtype == 21 ? SRVFMT_MONEY : SRVFMT_NUMBER; break;
  case 5:
  case 6:
  case 12:
  case 13: id = SRVFMT_INTEGER; break;
  case 2: id = SRVFMT_DATE; break;
  case 10: id = SRVFMT_TIME; break;
  case 11: id = SRVFMT_TIMESTAMP; break;
  case 4: id = SRVFMT_LOGICAL; break;
  default: break;
  }
  if (slot) *slot = id;
}

void SrvFormatTableMark(uint16_t) {}
uint16_t SrvFormatTableMap(uint16_t id) { return id <= SRVFMT_YESNO ? id : 0; }

uint16_t SrvToday(int32_t *day) {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  if (day) *day = SrvDayFromDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  return SRV_OK;
}

uint16_t SrvNow(int32_t *ms) {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  if (ms) *ms = ((tm.tm_hour * 60 + tm.tm_min) * 60 + tm.tm_sec) * 1000;
  return SRV_OK;
}

} // extern "C"
