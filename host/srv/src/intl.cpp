// The international settings of the display formats, from WIN.INI section
// [intl] as Windows keeps them: separators of numbers, dates and times, the
// order of day, month and year, leading zeros, the century, 12 or 24 hours
// with their AM/PM texts, and the currency with its position, digits and
// negative form. formats.cpp formats and parses with them.
//
// Framing: the keys and their meaning are those of srv.h's SRVINTL; the
// short date pattern sShortDate ("dd.MM.yyyy", "M/d/yy", "yyyy-MM-dd")
// gives the order, the zeros, the century and the separator (its first
// character that is not d, M or y); without it iDate and sDate do.
//
// Bounds: texts (sCurrency, s1159, s2359) are cut at SRVINTL_TEXTMAX - 1
// bytes; numbers out of their range (iCurrency 0-3, iNegCurr 0-10,
// iCurrDigits 0-9, iDate 0-2) keep the default. A separator that is empty,
// a digit, a blank for the decimal point, or one the other separator of
// numbers already uses is refused (the default stays): such a setting
// would make a number's text read back as another number.
//
// The settings are read once, at the first use, and again by
// SrvReloadIntl; SrvSetIntl puts settings of the caller's in force.
// Without the Windows layer (CVSRV_WITHOUT_WIN) the German defaults hold.
#include "internal.h"

#include <srv.h>

#ifdef CVSRV_WITH_WIN
#include <windows.h>
#endif

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

SRVINTL germanDefaults() {
  SRVINTL d{};
  d.decimalSep = ',';
  d.thousandSep = '.';
  d.dateSep = '.';
  d.timeSep = ':';
  d.leadingZero = 1;
  std::strcpy(d.currency, "DM");
  d.currencyPos = 3;
  d.currencyDigits = 2;
  d.negCurrency = 8;
  d.dateOrder = 1;
  d.dayZero = d.monthZero = d.century = 1;
  d.time24 = 1;
  d.hourZero = 1;
  std::strcpy(d.am, "AM");
  std::strcpy(d.pm, "PM");
  return d;
}

SRVINTL g_intl = germanDefaults();
bool g_loaded = false;

bool separatorOk(char c) { return c && !(c >= '0' && c <= '9') && c != '-' && c != '+'; }

void copyText(char *to, const std::string &from) {
  std::strncpy(to, from.c_str(), SRVINTL_TEXTMAX - 1);
  to[SRVINTL_TEXTMAX - 1] = 0;
}

// The order, zeros, century and separator of a short date pattern.
bool readShortDate(const std::string &p, SRVINTL &s) {
  size_t d = p.find('d'), m = p.find('M'), y = p.find('y');
  if (d == std::string::npos || m == std::string::npos || y == std::string::npos) return false;
  char sep = 0;
  for (char c : p)
    if (c != 'd' && c != 'M' && c != 'y') {
      sep = c;
      break;
    }
  if (!separatorOk(sep) || sep == ' ') return false;
  if (m < d && d < y)
    s.dateOrder = 0;
  else if (d < m && m < y)
    s.dateOrder = 1;
  else if (y < m && m < d)
    s.dateOrder = 2;
  else
    return false;
  s.dateSep = sep;
  s.dayZero = p.compare(d, 2, "dd") == 0;
  s.monthZero = p.compare(m, 2, "MM") == 0;
  s.century = p.compare(y, 4, "yyyy") == 0;
  return true;
}

#ifdef CVSRV_WITH_WIN
std::string profile(const char *key) {
  char buf[64] = {0};
  GetProfileString("intl", key, "", buf, sizeof buf);
  return buf;
}

// An integer key within [lo, hi], else the default.
uint8_t number(const char *key, uint8_t current, int lo, int hi) {
  std::string v = profile(key);
  if (v.empty()) return current;
  char *end = nullptr;
  long n = std::strtol(v.c_str(), &end, 10);
  return (end && !*end && n >= lo && n <= hi) ? uint8_t(n) : current;
}

SRVINTL readProfile() {
  SRVINTL s = germanDefaults();
  std::string dec = profile("sDecimal"), th = profile("sThousand");
  char decimal = dec.empty() ? s.decimalSep : dec[0];
  char thousand = th.empty() ? s.thousandSep : th[0];
  if (separatorOk(decimal) && decimal != ' ') s.decimalSep = decimal;
  // The thousands separator may be a blank, never the decimal point.
  if (separatorOk(thousand) && thousand != s.decimalSep) s.thousandSep = thousand;
  if (s.thousandSep == s.decimalSep) s.thousandSep = s.decimalSep == '.' ? ',' : '.';
  s.leadingZero = number("iLzero", s.leadingZero, 0, 1);
  std::string cur = profile("sCurrency");
  if (!cur.empty()) copyText(s.currency, cur);
  s.currencyPos = number("iCurrency", s.currencyPos, 0, 3);
  s.currencyDigits = number("iCurrDigits", s.currencyDigits, 0, 9);
  s.negCurrency = number("iNegCurr", s.negCurrency, 0, 10);
  if (!readShortDate(profile("sShortDate"), s)) {
    s.dateOrder = number("iDate", s.dateOrder, 0, 2);
    std::string sep = profile("sDate");
    if (!sep.empty() && separatorOk(sep[0]) && sep[0] != ' ') s.dateSep = sep[0];
  }
  std::string ts = profile("sTime");
  if (!ts.empty() && separatorOk(ts[0]) && ts[0] != ' ') s.timeSep = ts[0];
  s.time24 = number("iTime", s.time24, 0, 1);
  s.hourZero = number("iTLZero", s.hourZero, 0, 1);
  std::string am = profile("s1159"), pm = profile("s2359");
  if (!am.empty()) copyText(s.am, am);
  if (!pm.empty()) copyText(s.pm, pm);
  return s;
}
#endif

} // namespace

extern "C" {

void SrvReloadIntl(void) {
#ifdef CVSRV_WITH_WIN
  g_intl = readProfile();
#else
  g_intl = germanDefaults();
#endif
  g_loaded = true;
}

void SrvGetIntl(SRVINTL *out) {
  if (!g_loaded) SrvReloadIntl();
  if (out) *out = g_intl;
}

void SrvSetIntl(const SRVINTL *settings) {
  g_intl = settings ? *settings : germanDefaults();
  g_loaded = true;
}

} // extern "C"
