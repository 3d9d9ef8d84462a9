// Values of the language: conversion to and from the exported EXEVALUE,
// the text form of each kind, truth in conditions, 1252 case folding, and
// the executor's error record. A text form is what concatenation and
// messages show: numbers with a decimal comma (up to 15 significant digits,
// no grouping), dates as dd.mm.yyyy, logicals "Wahr" / "Falsch", blanks "".
#include "lang.h"

#include <cvcalendar.h>
#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace exe {

// Carries values across the exported interface and back. fromExe copies an outside value into an
// owned Val and normalises it, so isTrue and toText can rely on blank and type agreeing; toExe
// goes the other way but lends out the text. Run errors travel as a thrown Failure, which
// fillError flattens into the plain EXEERROR that ExeFormatError later turns into a sentence.
Val fromExe(const EXEVALUE &v) {
  Val r;
  // A type number above EXEVT_LOGICAL becomes EXEVT_NONE, and the next line makes every such value
  // blank.
  r.type = v.type <= EXEVT_LOGICAL ? v.type : uint16_t(EXEVT_NONE);
  r.blank = (v.flags & EXEVF_BLANK) || r.type == EXEVT_NONE;
  if (r.type == EXEVT_TEXT) {
    if (v.text) r.text.assign(v.text, v.length);
    // An empty text counts as blank even without the flag. A text that has the flag and characters
    // keeps both.
    if (r.text.empty()) r.blank = true;
  } else if (r.type == EXEVT_LOGICAL) {
    r.num = v.number != 0 ? 1 : 0;
  } else {
    r.num = v.number;
  }
  if (r.blank && r.type != EXEVT_TEXT) r.num = 0;
  return r;
}

// The text pointer is borrowed from v: it holds only while v lives and its text is unchanged.
EXEVALUE toExe(const Val &v) {
  EXEVALUE e{};
  e.type = v.type;
  e.flags = v.blank ? EXEVF_BLANK : 0;
  e.number = v.num;
  e.text = v.type == EXEVT_TEXT ? v.text.c_str() : nullptr;
  e.length = v.type == EXEVT_TEXT ? uint32_t(v.text.size()) : 0;
  return e;
}

std::string toText(const Val &v) {
  // A blank text goes on to the switch, since fromExe lets it keep its characters.
  if (v.blank && v.type != EXEVT_TEXT) return {};
  switch (v.type) {
  case EXEVT_TEXT: return v.text;
  case EXEVT_LOGICAL: return v.num != 0 ? "Wahr" : "Falsch";
  case EXEVT_DATE: {
    int y, m, d;
    if (!cvcal::fromDays(int64_t(v.num), y, m, d)) return "?";
    char b[32];
    std::snprintf(b, sizeof b, "%02d.%02d.%04d", d, m, y);
    return b;
  }
  case EXEVT_NUMBER: {
    char b[64];
    double x = v.num;
    if (x == 0) x = 0; // no "-0"
    // Fifteen digits hide binary rounding: 0.1 + 0.2 shows as "0,3". From 1e15 on the form turns
    // to an exponent, "1e+15".
    std::snprintf(b, sizeof b, "%.15g", x);
    for (char *p = b; *p; ++p)
      if (*p == '.') *p = ',';
    return b;
  }
  default: return {};
  }
}

// Blank is tested first, so a blank number 5 is false. The text "0" is true, because only its
// length counts.
bool isTrue(const Val &v) {
  if (v.blank) return false;
  switch (v.type) {
  case EXEVT_TEXT: return !v.text.empty();
  case EXEVT_NUMBER:
  case EXEVT_LOGICAL: return v.num != 0;
  case EXEVT_DATE: return true;
  default: return false;
  }
}

// AnsiUpper takes a single character in place of a pointer when the upper bits are zero, and
// returns it the same way.
unsigned char fold(unsigned char c) {
  return static_cast<unsigned char>(
      reinterpret_cast<uintptr_t>(AnsiUpper(reinterpret_cast<LPSTR>(uintptr_t(c)))));
}

bool equalsFolded(const std::string &a, const std::string &b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (fold(static_cast<unsigned char>(a[i])) != fold(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

std::string upper(const std::string &s) {
  std::string r = s;
  if (!r.empty()) AnsiUpperBuff(r.data(), UINT(r.size()));
  return r;
}

std::string lower(const std::string &s) {
  std::string r = s;
  if (!r.empty()) AnsiLowerBuff(r.data(), UINT(r.size()));
  return r;
}

void fail(uint16_t code, uint16_t line, uint16_t column, std::string message) {
  throw Failure{code, line, column, std::move(message)};
}

// The message is cut to the size of its field and stays terminated.
void fillError(EXEERROR *err, const Failure &f, void *object, uint16_t eventId) {
  if (!err) return;
  std::memset(err, 0, sizeof *err);
  err->code = f.code;
  err->line = f.line;
  err->column = f.column;
  err->object = object;
  err->eventId = eventId;
  std::snprintf(err->message, sizeof err->message, "%s", f.message.c_str());
}

} // namespace exe

extern "C" {

int ExeValueIsTrue(const EXEVALUE *value) { return value && exe::isTrue(exe::fromExe(*value)) ? 1 : 0; }

size_t ExeFormatError(const EXEERROR *err, char *out, size_t size) {
  if (!out || !size) return 0;
  out[0] = 0;
  if (!err || !err->code) return 0;
  std::string s;
  if (err->object) {
    const char *name = Rs2GetObjectName(err->object);
    s += "Objekt ";
    s += *name ? name : "(ohne Namen)";
    s += ", ";
  }
  // The event is named only along with its object.
  if (err->eventId != EXE_NO_EVENT && err->object) {
    s += "Ereignis ";
    const char *ev = ExeEventName(err->eventId);
    s += *ev ? ev : std::to_string(err->eventId);
    s += ", ";
  }
  if (err->line) s += "Zeile " + std::to_string(err->line) + ", Spalte " + std::to_string(err->column) + ": ";
  s += err->message;
  // snprintf reports the full length even when it cuts, so 25 characters into a buffer of 10
  // return 9.
  return size_t(std::snprintf(out, size, "%s", s.c_str())) >= size ? size - 1 : s.size();
}

} // extern "C"
