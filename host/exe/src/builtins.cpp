// The built-in functions of the language, a table of name, argument count
// and routine. Text functions count bytes (1252, one byte a character);
// positions are 1-based. A blank argument counts as 0 or "" except in
// IsBlank. Errors: EXEERR_TYPE for an argument of the wrong kind (a text
// that is no number for Num, a date that does not exist for Date),
// EXEERR_TOOLONG for a text result beyond EXE_MAX_TEXT.
#include "lang.h"

#include <cvcalendar.h>

#include <chrono>
#include <cmath>
#include <cstdlib>

namespace exe {

namespace {

using Args = std::vector<Val>;

// The noreturn mark lets num end in this call without a return value.
[[noreturn]] void typeError(const Node &at, const std::string &what) {
  fail(EXEERR_TYPE, at.line, at.column, what);
}

// Blank is tested before the type, so a blank text or date gives 0 as well. A text with a value is
// refused even when it holds digits; reading those is left to toNumber.
double num(const Val &v, const Node &at) {
  if (v.blank) return 0;
  if (v.type == EXEVT_NUMBER || v.type == EXEVT_LOGICAL) return v.num;
  typeError(at, std::string("Zahl erwartet in '") + builtinName(at.fn) + "'");
}

std::string text(const Val &v) { return toText(v); }

// Makes a length or position that can be cast to size_t: a negative, infinite or NaN value gives
// 0, a fraction is cut off, and 1e9 is the ceiling. So 2.9 gives 2 and -3 gives 0.
int64_t count(const Val &v, const Node &at) {
  double d = num(v, at);
  if (!std::isfinite(d) || d < 0) return 0;
  return d > 1e9 ? int64_t(1e9) : int64_t(d);
}

// Unlike num, this does not turn a blank into 0: Year of a blank date ends with EXEERR_TYPE.
int32_t dayOf(const Val &v, const Node &at) {
  if (v.type != EXEVT_DATE || v.blank)
    typeError(at, std::string("Datum erwartet in '") + builtinName(at.fn) + "'");
  return int32_t(v.num);
}

// Splits a date for Year, Month and Day; which is 0 for the year, 1 for the month, and otherwise
// the day is given.
Val part(const Val &v, const Node &at, int which) {
  int y, m, d;
  if (!cvcal::fromDays(dayOf(v, at), y, m, d))
    typeError(at, "Datum au\xDF"
                  "erhalb des Kalenders");
  return Val::number(which == 0 ? y : which == 1 ? m : d);
}

std::string trim(const std::string &s) {
  size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
  // When the text has nothing but spaces and tabs, both searches give npos, so testing a alone is
  // enough.
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

Val today() {
  using namespace std::chrono;
  year_month_day ymd{floor<days>(system_clock::now())};
  return Val::date(cvcal::toDays(int(ymd.year()), int(unsigned(ymd.month())), int(unsigned(ymd.day()))));
}

// Every comma becomes a point before the conversion, so "3,5" gives 3.5. Grouped digits are
// refused: "1.234,5" turns into "1.234.5", strtod stops at the second point, and the rest raises
// the type error. An empty text gives 0.
Val toNumber(const Val &v, const Node &at) {
  if (v.type != EXEVT_TEXT) return Val::number(num(v, at));
  std::string t = trim(v.text);
  for (char &c : t)
    if (c == ',') c = '.';
  char *end = nullptr;
  double d = t.empty() ? 0 : std::strtod(t.c_str(), &end);
  if (!t.empty() && (!end || *end)) typeError(at, "Kein Zahlentext: \"" + v.text + "\"");
  return Val::number(d);
}

struct Builtin {
  const char *name;
  int min, max;
  Val (*fn)(const Args &, const Node &);
};

// An entry's position is the index that builtinIndex gives out and a call node keeps in fn. The
// routines read their first min arguments unchecked and test a.size() before an optional one, so
// min must cover each argument read without a test.
const Builtin kBuiltins[] = {
    {"Len", 1, 1, [](const Args &a, const Node &) { return Val::number(double(text(a[0]).size())); }},
    {"Upper", 1, 1, [](const Args &a, const Node &) { return Val::str(upper(text(a[0]))); }},
    {"Lower", 1, 1, [](const Args &a, const Node &) { return Val::str(lower(text(a[0]))); }},
    {"Trim", 1, 1, [](const Args &a, const Node &) { return Val::str(trim(text(a[0]))); }},
    {"Left", 2, 2,
     [](const Args &a, const Node &at) { return Val::str(text(a[0]).substr(0, size_t(count(a[1], at)))); }},
    {"Right", 2, 2,
     [](const Args &a, const Node &at) {
       std::string s = text(a[0]);
       // The minimum keeps s.size() - n from wrapping below zero when more bytes are asked for
       // than there are.
       size_t n = std::min(s.size(), size_t(count(a[1], at)));
       return Val::str(s.substr(s.size() - n));
     }},
    {"Mid", 2, 3,
     [](const Args &a, const Node &at) {
       std::string s = text(a[0]);
       int64_t from = count(a[1], at);
       // A start below 1 moves to 1 without shortening the length. Mid("Kunde", 2, 3) gives "und",
       // and without a length the rest of the text is taken.
       if (from < 1) from = 1;
       if (size_t(from) > s.size()) return Val::str("");
       size_t n = a.size() > 2 ? size_t(count(a[2], at)) : std::string::npos;
       return Val::str(s.substr(size_t(from - 1), n));
     }},
    {"Str", 1, 1, [](const Args &a, const Node &) { return Val::str(text(a[0])); }},
    {"Num", 1, 1, [](const Args &a, const Node &at) { return toNumber(a[0], at); }},
    {"Round", 1, 2,
     [](const Args &a, const Node &at) {
       double places = a.size() > 1 ? std::trunc(num(a[1], at)) : 0;
       if (places > 15) places = 15;
       if (places < -15) places = -15;
       // Negative places round before the decimal point: Round(1234, -2) scales by 0.01 to 12.34,
       // rounds to 12 and divides back to 1200. Halves go away from zero, so 2.5 gives 3 and -2.5
       // gives -3.
       double f = std::pow(10.0, places);
       return Val::number(std::round(num(a[0], at) * f) / f);
     }},
    {"Abs", 1, 1, [](const Args &a, const Node &at) { return Val::number(std::fabs(num(a[0], at))); }},
    {"Int", 1, 1, [](const Args &a, const Node &at) { return Val::number(std::trunc(num(a[0], at))); }},
    {"IsBlank", 1, 1,
     [](const Args &a, const Node &) {
       return Val::logical(a[0].blank || (a[0].type == EXEVT_TEXT && a[0].text.empty()));
     }},
    {"Year", 1, 1, [](const Args &a, const Node &at) { return part(a[0], at, 0); }},
    {"Month", 1, 1, [](const Args &a, const Node &at) { return part(a[0], at, 1); }},
    {"Day", 1, 1, [](const Args &a, const Node &at) { return part(a[0], at, 2); }},
    {"Date", 3, 3,
     [](const Args &a, const Node &at) {
       double y = num(a[0], at), m = num(a[1], at), d = num(a[2], at);
       // The limits keep the conversion to int in range, and an impossible value stays impossible:
       // month 300 is tested as 99.
       if (y != std::trunc(y) || m != std::trunc(m) || d != std::trunc(d) ||
           !cvcal::valid(int(std::fmin(std::fmax(y, -1), 1e5)), int(std::fmin(std::fmax(m, -1), 99)),
                         int(std::fmin(std::fmax(d, -1), 99))))
         typeError(at, "Kein g\xFCltiges Datum");
       return Val::date(cvcal::toDays(int(y), int(m), int(d)));
     }},
    {"Today", 0, 0, [](const Args &, const Node &) { return today(); }},
    // Iif is evaluated lazily by the interpreter; this entry gives its name and arity.
    {"Iif", 3, 3, [](const Args &a, const Node &) { return isTrue(a[0]) ? a[1] : a[2]; }},
};

} // namespace

// Compares without regard to case and answers -1 when no function has the name, so callers must
// test for that before using the index.
int builtinIndex(const std::string &name) {
  for (size_t i = 0; i < std::size(kBuiltins); ++i)
    if (equalsFolded(name, kBuiltins[i].name)) return int(i);
  return -1;
}

const char *builtinName(int index) {
  return index >= 0 && size_t(index) < std::size(kBuiltins) ? kBuiltins[index].name : "?";
}

// There is no range check, unlike in builtinName: the index must be one that builtinIndex found.
void builtinArity(int index, int *min, int *max) {
  *min = kBuiltins[index].min;
  *max = kBuiltins[index].max;
}

// The caller must have checked the argument count against builtinArity. The length limit is
// applied here once for all functions, so the routines need no check of their own.
Val callBuiltin(int index, const std::vector<Val> &args, const Node &at) {
  Val r = kBuiltins[index].fn(args, at);
  if (r.type == EXEVT_TEXT && r.text.size() > EXE_MAX_TEXT)
    fail(EXEERR_TOOLONG, at.line, at.column, "Text zu lang");
  // An empty text result leaves as a text with a value, not as a blank. IsBlank still answers true
  // for it because it tests the length too.
  if (r.type == EXEVT_TEXT && r.text.empty()) r.blank = false;
  return r;
}

} // namespace exe
