/*
 * compare.cpp - binary and collating string compares.
 *
 * Binary compares work on unsigned byte values, optionally folded through
 * the upper-case table.  Collating compares walk both strings once through
 * a weight table (5, or 6 for the case-insensitive forms) with expansions
 * (table 3), contractions (table 4) and ignorable characters, and code the
 * level of the first difference in the size of the result:
 *
 *   -255..255      primary difference (also the ignorable tie-breakers)
 *   +-(256 + |d|)  secondary difference d
 *   +-256          expansion difference
 *   +-544          case difference
 *   +-1024         one string ended first
 *
 * No sort keys are built and nothing is allocated.  The common prefix is
 * skipped on raw bytes; the weighted walk resumes there unless the last
 * skipped byte could start a contraction or is ignorable.  Tables 3 and 4
 * are walked only within their sizes.  A collating call on an object whose
 * weight table is not loaded falls back to the binary compare of the same
 * form, so its callers still get a consistent order.
 */
#include "ldinternal.h"

#include <climits>

using namespace kld;

namespace {

constexpr size_t kNoLimit = SIZE_MAX;

inline uint8_t ub(const char *s, size_t i) { return (uint8_t)s[i]; }

/* ---- binary ---- */

int16_t binCmp(const char *s1, const char *s2) {
  for (size_t i = 0;; ++i) {
    int d = (int)ub(s1, i) - (int)ub(s2, i);
    if (d) return (int16_t)d;
    if (!ub(s2, i)) return 0;
  }
}

int16_t binCmpN(const char *s1, const char *s2, uint16_t n) {
  int d = 0;
  for (uint16_t i = 0; i < n; ++i) {
    d = (int)ub(s1, i) - (int)ub(s2, i);
    if (d || !ub(s2, i)) return (int16_t)d;
  }
  return (int16_t)d;
}

int16_t binCmpI(const LdObject *o, const char *s1, const char *s2, size_t n) {
  const uint8_t *up = o ? o->tables[1] : nullptr;
  for (size_t i = 0; i < n; ++i) {
    uint8_t a = ub(s1, i), b = ub(s2, i);
    if (a == b) {
      if (!a) return 0;
      continue;
    }
    uint8_t ua = up ? up[a] : a, uB = up ? up[b] : b;
    if (ua == uB && a && b) continue;
    return (int16_t)((int)ua - (int)uB);
  }
  return 0;
}

/* ---- collating ---- */

struct Tables {
  const uint16_t *w;  /* weight table, 256 entries */
  const uint8_t *exp; /* table 3 */
  long expSpan;
  const uint8_t *con; /* table 4 */
  long conSpan;
  bool noCase; /* contraction weight from the third word */
};

struct Side {
  const char *s;
  size_t pos = 0;          /* next byte to read */
  size_t limit = kNoLimit; /* end limit (bytes from the start of the string) */
  size_t start = 0;        /* start of this comparison, for recorded positions */
  bool ended = false;
  int pending = -1;  /* second base character of an expansion */
  int recPos = 0;    /* recorded ignorable: 1-based position, 0 for none */
  int recWeight = 0; /* its primary weight */
  bool fresh = false;

  /* L: the form has end limits (n-byte and counted forms). */
  template <bool L> bool atEnd(size_t i) const { return (L && i >= limit) || s[i] == 0; }
};

bool findExpansion(const Tables &t, uint8_t c, uint8_t *b1, uint8_t *b2) {
  if (!t.exp) return false;
  for (long i = 0; i + 3 <= t.expSpan; i += 3) {
    if (t.exp[i] == 0) break;
    if (t.exp[i] == c) {
      *b1 = t.exp[i + 1];
      *b2 = t.exp[i + 2];
      return true;
    }
  }
  return false;
}

bool findContraction(const Tables &t, uint8_t c1, uint8_t c2, uint16_t *w) {
  if (!t.con) return false;
  uint16_t key = (uint16_t)(c1 | (c2 << 8));
  for (long i = 0; i + 6 <= t.conSpan; i += 6) {
    if (t.con[i] == 0) break;
    if (CvGetLe16(t.con + i) == key) {
      *w = CvGetLe16(t.con + i + (t.noCase ? 4 : 2));
      return true;
    }
  }
  return false;
}

/* Step one of a cycle: the next character of a side, the pending one of an
 * expansion first.  False when the side ended. */
template <bool L> bool fetch(Side &sd, uint8_t *c, bool *viaExpansion) {
  if (sd.pending >= 0) {
    *c = (uint8_t)sd.pending;
    sd.pending = -1;
    *viaExpansion = true;
    return true;
  }
  *viaExpansion = false;
  if (sd.atEnd<L>(sd.pos)) {
    sd.ended = true;
    return false;
  }
  *c = ub(sd.s, sd.pos++);
  return true;
}

/* Resolves the weight of a fetched character by its kind.  False when the
 * side ended while skipping ignorables (the weight is then 0). */
template <bool L> bool resolve(const Tables &t, Side &sd, uint8_t c, bool viaExpansion, uint16_t *out) {
  if (viaExpansion) { /* reached through an expansion: used as it is */
    *out = t.w[c];
    return true;
  }
  for (;;) {
    uint16_t w = t.w[c];
    switch (w & LD_W_KIND) {
    case LD_W_EXPANSION: {
      uint8_t b1, b2;
      if (findExpansion(t, c, &b1, &b2) && b1) {
        w = t.w[b1];
        if (b2) sd.pending = b2;
      }
      *out = w;
      return true;
    }
    case LD_W_CONTRACTION: {
      if (!sd.atEnd<L>(sd.pos)) {
        uint16_t cw;
        if (findContraction(t, c, ub(sd.s, sd.pos), &cw)) {
          ++sd.pos;
          w = cw;
        }
      }
      *out = w;
      return true;
    }
    case LD_W_IGNORABLE:
      if (sd.recWeight == 0) {
        sd.recPos = (int)(sd.pos - sd.start); /* 1-based: pos is already past it */
        sd.recWeight = w & LD_W_PRIMARY;
        sd.fresh = true;
      }
      if (sd.atEnd<L>(sd.pos)) {
        sd.ended = true;
        *out = 0;
        return false;
      }
      c = ub(sd.s, sd.pos++);
      continue;
    default: *out = w; return true;
    }
  }
}

template <bool L> int16_t weighted(const Tables &t, uint8_t coll, Side &a, Side &b) {
  const bool french = coll & LD_COLL_FRENCH;
  const bool orderBits = coll & (LD_COLL_EXP_FIRST | LD_COLL_EXP_AFTER);
  int sec = 0, exp = 0, kase = 0, order = 0;
  for (;;) {
    uint16_t w1 = 0, w2 = 0;
    /* Fast path: two ordinary characters, nothing pending. */
    if (a.pending < 0 && b.pending < 0 && !a.atEnd<L>(a.pos) && !b.atEnd<L>(b.pos)) {
      w1 = t.w[ub(a.s, a.pos)];
      w2 = t.w[ub(b.s, b.pos)];
      if (((w1 | w2) & LD_W_KIND) == 0) {
        ++a.pos;
        ++b.pos;
        if (w1 == w2) continue;
        goto levels;
      }
    }
    {
      uint8_t c1 = 0, c2 = 0;
      bool x1 = false, x2 = false;
      bool f1 = fetch<L>(a, &c1, &x1);
      bool f2 = fetch<L>(b, &c2, &x2);
      if (!f1 || !f2) break;
      /* s2 is resolved also when s1 ran out inside a run of ignorables,
         * so that trailing ignorables count alike on both sides and the
         * compare stays antisymmetric. */
      resolve<L>(t, a, c1, x1, &w1);
      resolve<L>(t, b, c2, x2, &w2);
      if (a.fresh || b.fresh) {
        if (a.recPos == b.recPos && a.recWeight == b.recWeight) {
          a.recPos = b.recPos = 0;
          a.recWeight = b.recWeight = 0;
        }
        a.fresh = b.fresh = false;
      }
      if (a.ended || b.ended) break;
      bool p1 = a.pending >= 0, p2 = b.pending >= 0;
      if (p1 != p2 && exp == 0) {
        exp = p1 ? 256 : -256;
        if (orderBits && (french || order == 0)) order = 8;
      }
    }
  levels:
    int d = (int)(w1 & LD_W_PRIMARY) - (int)(w2 & LD_W_PRIMARY);
    if (d) return (int16_t)d;
    if (!french && sec) continue;
    int s1 = (w1 & LD_W_SECONDARY) >> 8, s2 = (w2 & LD_W_SECONDARY) >> 8;
    if (s1 != s2) {
      int ds = s1 - s2;
      if (sec == 0 || french) sec = ds > 0 ? 256 + ds : -256 + ds;
      if (orderBits && !((!french && order == 16) || (order == 8 && (coll & LD_COLL_EXP_FIRST)))) order = 16;
      continue;
    }
    if (kase == 0 && ((w1 ^ w2) & LD_W_CASE)) kase = (w1 & LD_W_CASE) ? 544 : -544;
  }
  /* End rules. */
  if (b.ended && !a.ended) return 1024;
  if (a.ended && !b.ended) return -1024;
  bool expFirst;
  if (coll & LD_COLL_EXP_FIRST)
    expFirst = order == 8;
  else if (coll & LD_COLL_EXP_AT_END)
    expFirst = true;
  else if (coll & LD_COLL_EXP_AFTER)
    expFirst = order != 16;
  else
    expFirst = false;
  int first = expFirst ? exp : sec, second = expFirst ? sec : exp;
  if (first) return (int16_t)first;
  if (second) return (int16_t)second;
  if (kase) return (int16_t)kase;
  if (a.recPos != b.recPos) return (int16_t)(a.recPos - b.recPos);
  return (int16_t)(a.recWeight - b.recWeight);
}

enum class Form { Zero, N, Counted };

int16_t collate(const LdObject *o, bool noCase, const char *s1, size_t lim1, const char *s2, size_t lim2,
                Form form) {
  Tables t{};
  /* The case-sensitive weights never stand in for table 6: they rank
     * letter case at the primary level, which a case-blind call must not. */
  const uint8_t *wt = o ? o->tables[noCase ? 6 : 5] : nullptr;
  if (!wt) { /* weight table not loaded: binary order of the same form */
    size_t n = lim1 < lim2 ? lim1 : lim2;
    if (form == Form::Zero) return noCase ? binCmpI(o, s1, s2, kNoLimit) : binCmp(s1, s2);
    if (form == Form::N) return noCase ? binCmpI(o, s1, s2, n) : binCmpN(s1, s2, (uint16_t)n);
    for (size_t i = 0; i < n; ++i)
      if (ub(s1, i) != ub(s2, i)) return (int16_t)((int)ub(s1, i) - (int)ub(s2, i));
    return lim1 == lim2 ? 0 : (lim1 > lim2 ? 1024 : -1024);
  }
  t.w = reinterpret_cast<const uint16_t *>(wt);
  t.exp = o->tables[3];
  t.expSpan = t.exp ? tableSpan(o, 3) : 0;
  t.con = o->tables[4];
  t.conSpan = t.con ? tableSpan(o, 4) : 0;
  t.noCase = noCase;

  /* Common prefix on raw bytes. */
  size_t i = 0;
  for (;;) {
    if (i >= lim1 || i >= lim2) {
      if (form == Form::N) return 0; /* n equal bytes */
      break;
    }
    uint8_t c1 = ub(s1, i), c2 = ub(s2, i);
    if (c1 != c2) break;
    if (c1 == 0) return 0;
    ++i;
  }
  size_t start = (i > 0 && (t.w[ub(s1, i - 1)] & 0x8000)) ? 0 : i;
  Side a, b;
  a.s = s1;
  a.limit = lim1;
  b.s = s2;
  b.limit = lim2;
  a.pos = a.start = b.pos = b.start = start;
  return form == Form::Zero ? weighted<false>(t, o->header.collation, a, b)
                            : weighted<true>(t, o->header.collation, a, b);
}

size_t strLimit(const char *s, uint16_t n) {
  (void)s;
  return n;
}

} // namespace

extern "C" {

KLD01_API int16_t LDSTRCMP_(LdObject *, const char *s1, const char *s2) {
  if (!s1 || !s2) return 0;
  return binCmp(s1, s2);
}

KLD01_API int16_t LDSTRNCMP_(LdObject *, const char *s1, const char *s2, uint16_t n) {
  if (!s1 || !s2) return 0;
  return binCmpN(s1, s2, n);
}

KLD01_API int16_t LDSTRCMPI_(LdObject *o, const char *s1, const char *s2) {
  if (!s1 || !s2) return 0;
  return binCmpI(o, s1, s2, kNoLimit);
}

KLD01_API int16_t LDSTRNCMPI_(LdObject *o, const char *s1, const char *s2, uint16_t n) {
  if (!s1 || !s2) return 0;
  return binCmpI(o, s1, s2, n);
}

KLD01_API int16_t LDSTRCOLL_(LdObject *o, const char *s1, const char *s2) {
  if (!s1 || !s2) return 0;
  return collate(o, false, s1, kNoLimit, s2, kNoLimit, Form::Zero);
}

KLD01_API int16_t LDSTRCOLLI_(LdObject *o, const char *s1, const char *s2) {
  if (!s1 || !s2) return 0;
  return collate(o, true, s1, kNoLimit, s2, kNoLimit, Form::Zero);
}

KLD01_API int16_t LDSTRNCOLL_(LdObject *o, const char *s1, const char *s2, uint16_t n) {
  if (!s1 || !s2 || n == 0) return 0;
  return collate(o, false, s1, strLimit(s1, n), s2, strLimit(s2, n), Form::N);
}

KLD01_API int16_t LDSTRNCOLLI_(LdObject *o, const char *s1, const char *s2, uint16_t n) {
  if (!s1 || !s2 || n == 0) return 0;
  return collate(o, true, s1, n, s2, n, Form::N);
}

KLD01_API int16_t LDEXSTRCMP_(LdObject *o, const char *s1, uint16_t len1, const char *s2, uint16_t len2,
                              uint16_t whole) {
  int16_t r;
  if (len1 == 0 && len2 == 0)
    r = 0;
  else if (len2 == 0)
    r = 1024;
  else if (len1 == 0)
    r = -1024;
  else if (!s1 || !s2)
    r = 0;
  else
    r = collate(o, false, s1, len1, s2, len2, Form::Counted);
  if (!whole && !((r >= -255 && r <= 255) || r <= -1024)) r = 0;
  return r;
}

KLD01_API int16_t LDEXSTRCMP(LdObject *o, const char *s1, uint16_t len1, const char *s2, uint16_t len2,
                             uint16_t whole) {
  if (whole) {
    while (len1 > 0 && s1 && s1[len1 - 1] == ' ') --len1;
    while (len2 > 0 && s2 && s2[len2 - 1] == ' ') --len2;
  }
  return LDEXSTRCMP_(o, s1, len1, s2, len2, whole);
}

} // extern "C"
