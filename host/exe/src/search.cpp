// Search handles: locating a record by one field's value or pattern, by
// walking the caller's record source one record at a time from the current
// record. See exe_search.h for the matching rules, the flags and the
// results. The pattern matcher turns a pattern into a row of elements (any
// run, any one character, a character) and matches it with the usual
// back-tracking of the last run, which needs no more than text length
// times pattern length steps.
#include "exe_search.h"

#include "lang.h"

#include <cstring>
#include <new>

struct EXESEARCH {
  EXESEARCHSOURCE source;
  bool located = false;  // a locate has run
  uint32_t position = 0; // where it left the cursor
};

namespace {

struct Element {
  enum Kind { Run, One, Char } kind;
  unsigned char c;
};

// The elements of a pattern. A simple pattern covers the whole text; an
// extended one gets a run before and after unless "^" / "$" anchor it.
std::vector<Element> compile(const char *pattern, bool extended, bool ignoreCase) {
  std::vector<Element> out;
  size_t n = std::strlen(pattern);
  size_t i = 0;
  bool start = !extended, end = !extended;
  if (extended && n && pattern[0] == '^') start = true, i = 1;
  if (!start) out.push_back({Element::Run, 0});
  const size_t stop = n;
  while (i < stop) {
    unsigned char c = static_cast<unsigned char>(pattern[i]);
    if (extended && c == '$' && i + 1 == stop) {
      end = true;
      ++i;
    } else if (extended && c == '\\' && i + 1 < stop) {
      c = static_cast<unsigned char>(pattern[i + 1]);
      out.push_back({Element::Char, ignoreCase ? exe::fold(c) : c});
      i += 2;
    } else if (c == '.' && i + 1 < stop && pattern[i + 1] == '.') {
      if (out.empty() || out.back().kind != Element::Run) out.push_back({Element::Run, 0});
      i += 2;
    } else if (c == '@') {
      out.push_back({Element::One, 0});
      ++i;
    } else {
      out.push_back({Element::Char, ignoreCase ? exe::fold(c) : c});
      ++i;
    }
  }
  if (!end && (out.empty() || out.back().kind != Element::Run)) out.push_back({Element::Run, 0});
  return out;
}

bool match(const std::vector<Element> &p, const char *text, size_t n, bool ignoreCase) {
  size_t pi = 0, ti = 0, runAt = SIZE_MAX, runText = 0;
  while (ti < n) {
    unsigned char c = static_cast<unsigned char>(text[ti]);
    if (ignoreCase) c = exe::fold(c);
    if (pi < p.size() && p[pi].kind == Element::Run) {
      runAt = pi++;
      runText = ti;
    } else if (pi < p.size() && (p[pi].kind == Element::One || p[pi].c == c)) {
      ++pi, ++ti;
    } else if (runAt != SIZE_MAX) {
      pi = runAt + 1;
      ti = ++runText;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi].kind == Element::Run) ++pi;
  return pi == p.size();
}

bool sameValue(const EXEVALUE &field, const EXEVALUE &wanted, bool ignoreCase) {
  exe::Val a = exe::fromExe(field), b = exe::fromExe(wanted);
  if (b.blank) return a.blank;
  if (a.blank) return false;
  if (a.type == b.type && a.type != EXEVT_TEXT) return a.num == b.num;
  std::string x = exe::toText(a), y = exe::toText(b);
  return ignoreCase ? exe::equalsFolded(x, y) : x == y;
}

// Walks the records from the current one; test says whether one matches.
template <class Test> uint16_t locate(EXESEARCH *s, uint16_t flags, Test test) {
  EXESEARCHSOURCE &src = s->source;
  uint32_t origin = 0;
  if (uint16_t e = src.tell(src.ctx, &origin)) return e;
  int dir = (flags & EXESF_FORWARD) ? 1 : -1;
  auto giveUp = [&](uint16_t code) {
    src.seek(src.ctx, origin);
    s->located = true;
    s->position = origin;
    return code;
  };
  if (!(flags & EXESF_CURRENT)) {
    uint16_t e = src.move(src.ctx, dir);
    if (e) return giveUp(e == EXE_SOURCE_END ? uint16_t(EXE_NOTFOUND) : e);
  }
  for (;;) {
    int hit = 0;
    if (uint16_t e = test(&hit)) return giveUp(e);
    if (hit) {
      uint32_t at = 0;
      if (uint16_t e = src.tell(src.ctx, &at)) return giveUp(e);
      s->located = true;
      s->position = at;
      return 0;
    }
    uint16_t e = src.move(src.ctx, dir);
    if (e) return giveUp(e == EXE_SOURCE_END ? uint16_t(EXE_NOTFOUND) : e);
  }
}

} // namespace

extern "C" {

EXESEARCH *ExeCreateSearch(const EXESEARCHSOURCE *source) {
  if (!source || !source->move || !source->field || !source->tell || !source->seek) return nullptr;
  auto *s = new (std::nothrow) EXESEARCH;
  if (s) s->source = *source;
  return s;
}

uint16_t ExeFreeSearch(EXESEARCH *search) {
  if (!search) return EXEERR_ARGS;
  delete search;
  return 0;
}

uint16_t ExeLocateValue(EXESEARCH *s, uint16_t field, const EXEVALUE *value, uint16_t flags, int ignoreCase) {
  if (!s || !value || field == 0) return EXEERR_ARGS;
  EXEVALUE wanted = *value;
  std::string keep = wanted.type == EXEVT_TEXT && wanted.text ? std::string(wanted.text, wanted.length) : "";
  wanted.text = keep.c_str();
  return locate(s, flags, [&](int *hit) -> uint16_t {
    EXEVALUE v{};
    if (uint16_t e = s->source.field(s->source.ctx, field, 0, 0, &v)) return e;
    *hit = sameValue(v, wanted, ignoreCase != 0);
    return 0;
  });
}

uint16_t ExeLocatePattern(EXESEARCH *s, uint16_t field, const char *pattern, uint16_t format, uint16_t flags,
                          int ignoreCase, int extended) {
  if (!s || !pattern || field == 0) return EXEERR_ARGS;
  if (std::strlen(pattern) > EXE_MAX_PATTERN) return EXEERR_TOOLONG;
  std::vector<Element> p = compile(pattern, extended != 0, ignoreCase != 0);
  return locate(s, flags, [&](int *hit) -> uint16_t {
    EXEVALUE v{};
    if (uint16_t e = s->source.field(s->source.ctx, field, format, 1, &v)) return e;
    std::string t =
        v.type == EXEVT_TEXT ? std::string(v.text ? v.text : "", v.length) : exe::toText(exe::fromExe(v));
    *hit = match(p, t.data(), t.size(), ignoreCase != 0);
    return 0;
  });
}

int ExeIsPattern(const EXESEARCH *, const char *text) {
  return text && (std::strstr(text, "..") || std::strchr(text, '@')) ? 1 : 0;
}

uint16_t ExeSearchPosition(const EXESEARCH *s, uint32_t *position) {
  if (!s || !position || !s->located) return EXEERR_ARGS;
  *position = s->position;
  return 0;
}

int ExeMatchPattern(const char *pattern, const char *text, size_t length, int ignoreCase, int extended) {
  if (!pattern || (!text && length)) return 0;
  if (std::strlen(pattern) > EXE_MAX_PATTERN) return 0;
  return match(compile(pattern, extended != 0, ignoreCase != 0), text ? text : "", length, ignoreCase != 0)
             ? 1
             : 0;
}

} // extern "C"
