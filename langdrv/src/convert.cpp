/*
 * convert.cpp - conversion between a driver's primary and alternate code
 * page through a table of 256 entries: a non-zero low byte is the exact
 * counterpart, a zero low byte means none and the high byte is then the
 * substitute.  A table the caller did not load converts nothing: every
 * byte stays itself and counts as inexact.
 *
 * The in-place forms and the string tests pass over bytes below 0x80
 * without a lookup (eight at a time for the counted forms); the copying
 * forms and the character test look up every byte.
 */
#include "ldinternal.h"

#include <cstring>

namespace {

// Without a table the byte goes into the high half, so 0xE4 becomes 0xE400: no counterpart,
// substitute 0xE4. The null case thus needs no check in the callers.
inline uint16_t entry(const uint16_t *t, uint8_t b) { return t ? t[b] : (uint16_t)(b << 8); }
inline bool exact(uint16_t e) { return (e & 0xFF) != 0; }
// Entry 0x0041 gives 0x41; entry 0x3F00 has a zero low byte and gives its high byte, 0x3F.
inline uint8_t result(uint16_t e) { return exact(e) ? (uint8_t)e : (uint8_t)(e >> 8); }

// A null object and a table that is not loaded both come out as nullptr, which entry() accepts.
inline const uint16_t *toPrim(const LdObject *o) {
  return o ? reinterpret_cast<const uint16_t *>(o->tables[LD_TABLE_TOPRIM]) : nullptr;
}
inline const uint16_t *toAlt(const LdObject *o) {
  return o ? reinterpret_cast<const uint16_t *>(o->tables[LD_TABLE_TOALT]) : nullptr;
}

// Needs eight readable bytes at p. memcpy allows p at any alignment, and the mask tests the top
// bit of each byte, so byte order does not matter.
inline bool highFree8(const unsigned char *p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  return (w & 0x8080808080808080ull) == 0;
}

// An inexact result is marked by adding 256 to the substitute: entry 0x3F00 returns 0x13F, while
// an exact one stays below 256. Callers must mask the low byte before storing it.
uint16_t charConvert(const uint16_t *t, uint16_t ch) {
  uint8_t b = (uint8_t)ch;
  if (b < 0x80) return b;
  uint16_t e = entry(t, b);
  return exact(e) ? (uint16_t)(e & 0xFF) : (uint16_t)((e >> 8) + 256);
}

// Returns 1 when at least one byte had no exact counterpart, otherwise 0, also for a null string.
// The string is converted to its end even after a loss.
uint16_t strInPlace(const uint16_t *t, char *s) {
  if (!s) return 0;
  uint16_t lossy = 0;
  for (unsigned char *p = reinterpret_cast<unsigned char *>(s); *p; ++p) {
    if (*p < 0x80) continue;
    uint16_t e = entry(t, *p);
    if (!exact(e)) lossy = 1;
    *p = result(e);
  }
  return lossy;
}

uint16_t bytesInPlace(const uint16_t *t, char *s, uint16_t n) {
  if (!s) return 0;
  uint16_t lossy = 0;
  unsigned char *p = reinterpret_cast<unsigned char *>(s);
  uint16_t i = 0;
  while (i < n) {
    // The remaining-length check keeps the eight-byte read inside the n bytes. With n = 20 and no
    // high bytes, two blocks are skipped and the last four bytes go singly. After a block with a
    // high byte the test is retried one byte further on.
    if (n - i >= 8 && highFree8(p + i)) {
      i += 8;
      continue;
    }
    if (p[i] >= 0x80) {
      uint16_t e = entry(t, p[i]);
      if (!exact(e)) lossy = 1;
      p[i] = result(e);
    }
    ++i;
  }
  return lossy;
}

// Bytes below 0x80 are looked up too, so a null table reports 1 for "A" here, although strInPlace
// reports 0; the copy itself is unchanged. dst needs room for the terminator as well.
uint16_t strCopy(const uint16_t *t, const char *src, char *dst) {
  if (!src || !dst) return 0;
  uint16_t lossy = 0;
  const unsigned char *s = reinterpret_cast<const unsigned char *>(src);
  unsigned char *d = reinterpret_cast<unsigned char *>(dst);
  for (; *s; ++s, ++d) {
    uint16_t e = entry(t, *s);
    if (!exact(e)) lossy = 1;
    *d = result(e);
  }
  *d = 0;
  return lossy;
}

// Zero bytes are converted like others and do not stop the copy; no terminator is added.
uint16_t bytesCopy(const uint16_t *t, const char *src, char *dst, uint16_t n) {
  if (!src || !dst) return 0;
  uint16_t lossy = 0;
  const unsigned char *s = reinterpret_cast<const unsigned char *>(src);
  unsigned char *d = reinterpret_cast<unsigned char *>(dst);
  for (uint16_t i = 0; i < n; ++i) {
    uint16_t e = entry(t, s[i]);
    if (!exact(e)) lossy = 1;
    d[i] = result(e);
  }
  return lossy;
}

// With a null table this answers 0 even for 'A', whereas strTest accepts "A" because it passes
// over bytes below 0x80.
uint16_t charTest(const uint16_t *t, uint16_t ch) { return exact(entry(t, (uint8_t)ch)) ? 1 : 0; }

// The sense is the reverse of the converting forms: 1 means no loss. Null and empty strings answer
// 1.
uint16_t strTest(const uint16_t *t, const char *s) {
  if (!s) return 1;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(s); *p; ++p)
    if (*p >= 0x80 && !exact(entry(t, *p))) return 0;
  return 1;
}

// A zero byte does not end the test; n alone bounds it, and n = 0 answers 1.
uint16_t bytesTest(const uint16_t *t, const char *s, uint16_t n) {
  if (!s) return 1;
  const unsigned char *p = reinterpret_cast<const unsigned char *>(s);
  for (uint16_t i = 0; i < n; ++i)
    if (p[i] >= 0x80 && !exact(entry(t, p[i]))) return 0;
  return 1;
}

} // namespace

extern "C" {

KLD01_API uint16_t LDCHARTOPRIM(LdObject *o, uint16_t ch) { return charConvert(toPrim(o), ch); }
KLD01_API uint16_t LDCHARTOALT(LdObject *o, uint16_t ch) { return charConvert(toAlt(o), ch); }
// The caller's table is indexed by a whole byte, so it must hold 256 entries unless it is null.
KLD01_API uint16_t LDCHARCONVERT(const uint16_t *t, uint16_t ch) { return charConvert(t, ch); }

KLD01_API uint16_t LDSTRTOPRIM(LdObject *o, char *s) { return strInPlace(toPrim(o), s); }
KLD01_API uint16_t LDSTRTOALT(LdObject *o, char *s) { return strInPlace(toAlt(o), s); }
KLD01_API uint16_t LDSTRCONVERT(const uint16_t *t, char *s) { return strInPlace(t, s); }

KLD01_API uint16_t LDSTRNTOPRIM(LdObject *o, char *s, uint16_t n) { return bytesInPlace(toPrim(o), s, n); }
KLD01_API uint16_t LDSTRNTOALT(LdObject *o, char *s, uint16_t n) { return bytesInPlace(toAlt(o), s, n); }
KLD01_API uint16_t LDSTRNCONVERT(const uint16_t *t, char *s, uint16_t n) { return bytesInPlace(t, s, n); }

KLD01_API uint16_t LDSTRTOPRIMSTR(LdObject *o, const char *src, char *dst) {
  return strCopy(toPrim(o), src, dst);
}
KLD01_API uint16_t LDSTRTOALTSTR(LdObject *o, const char *src, char *dst) {
  return strCopy(toAlt(o), src, dst);
}
KLD01_API uint16_t LDSTRCONVERTSTR(const uint16_t *t, const char *src, char *dst) {
  return strCopy(t, src, dst);
}

KLD01_API uint16_t LDSTRNTOPRIMSTR(LdObject *o, const char *src, char *dst, uint16_t n) {
  return bytesCopy(toPrim(o), src, dst, n);
}
KLD01_API uint16_t LDSTRNTOALTSTR(LdObject *o, const char *src, char *dst, uint16_t n) {
  return bytesCopy(toAlt(o), src, dst, n);
}
KLD01_API uint16_t LDSTRNCONVERTSTR(const uint16_t *t, const char *src, char *dst, uint16_t n) {
  return bytesCopy(t, src, dst, n);
}

// An alternate character exists in the primary code page when its entry in the to-primary table is
// exact, so the test uses the same table as the conversion.
KLD01_API uint16_t LDISALTCHARINPRIMCP(LdObject *o, uint16_t ch) { return charTest(toPrim(o), ch); }
KLD01_API uint16_t LDISPRIMCHARINALTCP(LdObject *o, uint16_t ch) { return charTest(toAlt(o), ch); }
KLD01_API uint16_t LDISCHARCONVERT(const uint16_t *t, uint16_t ch) { return charTest(t, ch); }

KLD01_API uint16_t LDISALTSTRINPRIMCP(LdObject *o, const char *s) { return strTest(toPrim(o), s); }
KLD01_API uint16_t LDISPRIMSTRINALTCP(LdObject *o, const char *s) { return strTest(toAlt(o), s); }
KLD01_API uint16_t LDISSTRCONVERT(const uint16_t *t, const char *s) { return strTest(t, s); }

KLD01_API uint16_t LDISALTSTRNINPRIMCP(LdObject *o, const char *s, uint16_t n) {
  return bytesTest(toPrim(o), s, n);
}
KLD01_API uint16_t LDISPRIMSTRNINALTCP(LdObject *o, const char *s, uint16_t n) {
  return bytesTest(toAlt(o), s, n);
}
KLD01_API uint16_t LDISSTRNCONVERT(const uint16_t *t, const char *s, uint16_t n) {
  return bytesTest(t, s, n);
}

} // extern "C"
