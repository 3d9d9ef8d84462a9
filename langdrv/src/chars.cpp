/*
 * chars.cpp - character classes and case mapping by plain table lookups.
 * Only the low byte of a character argument counts.  Tables 0-4 are always
 * loaded with the object; a call on table 7, 8 or 9 that the caller did not
 * load answers 0, and a missing table 12 sends every base lookup to the
 * bounded walk of table 3.
 */
#include "ldinternal.h"

using namespace kld;

namespace {

inline uint8_t at(const LdObject *o, unsigned t, uint16_t ch) {
  const uint8_t *tab = o ? o->tables[t] : nullptr;
  return tab ? tab[ch & 0xFF] : 0;
}

char *mapString(const LdObject *o, unsigned t, char *s) {
  if (!s || !o || !o->tables[t]) return s;
  const uint8_t *tab = o->tables[t];
  for (unsigned char *p = reinterpret_cast<unsigned char *>(s); *p; ++p) *p = tab[*p];
  return s;
}

char *mapBytes(const LdObject *o, unsigned t, char *s, uint16_t n) {
  if (!s || !o || !o->tables[t]) return s;
  const uint8_t *tab = o->tables[t];
  unsigned char *p = reinterpret_cast<unsigned char *>(s);
  for (uint16_t i = 0; i < n; ++i) p[i] = tab[p[i]];
  return s;
}

} // namespace

extern "C" {

KLD01_API uint16_t LDISCHARALPHANUMERIC(LdObject *o, uint16_t ch) { return (at(o, 0, ch) & 0x07) ? 1 : 0; }
KLD01_API uint16_t LDISCHARALPHA(LdObject *o, uint16_t ch) { return (at(o, 0, ch) & 0x06) ? 1 : 0; }
KLD01_API uint16_t LDISCHARDIGIT(LdObject *o, uint16_t ch) { return (at(o, 0, ch) & 0x01) ? 1 : 0; }
KLD01_API uint16_t LDISCHARUPPER(LdObject *o, uint16_t ch) { return (at(o, 0, ch) & 0x02) ? 1 : 0; }
KLD01_API uint16_t LDISCHARLOWER(LdObject *o, uint16_t ch) { return (at(o, 0, ch) & 0x04) ? 1 : 0; }
KLD01_API uint16_t LDGETCHARDEFINITION(LdObject *o, uint16_t ch) { return at(o, 0, ch); }
KLD01_API uint16_t LDCHARTOUPPER(LdObject *o, uint16_t ch) { return at(o, 1, ch); }
KLD01_API uint16_t LDCHARTOLOWER(LdObject *o, uint16_t ch) { return at(o, 2, ch); }
KLD01_API uint16_t LDCHARTOSOUNDEX(LdObject *o, uint16_t ch) { return at(o, 7, ch); }
KLD01_API uint16_t LDLICSTOCHAR(LdObject *o, uint16_t lics) { return at(o, 8, lics); }
KLD01_API uint16_t LDCHARTOLICS(LdObject *o, uint16_t ch) { return at(o, 9, ch); }

KLD01_API uint16_t LDCHARTOBASE(LdObject *o, uint16_t ch) {
  uint8_t c = (uint8_t)ch;
  if (uint8_t b = at(o, 12, c)) return b;
  const uint8_t *t3 = o ? o->tables[3] : nullptr;
  long span = o ? tableSpan(o, 3) : -1;
  if (!t3 || span < 3) return c;
  for (long i = 0; i + 3 <= span; i += 3) {
    if (t3[i] == 0) break;
    if (t3[i] == c) return CvGetLe16(t3 + i + 1);
  }
  return c;
}

KLD01_API char *LDSTRTOUPPER(LdObject *o, char *s) { return mapString(o, 1, s); }
KLD01_API char *LDSTRTOLOWER(LdObject *o, char *s) { return mapString(o, 2, s); }
KLD01_API char *LDSTRNTOUPPER(LdObject *o, char *s, uint16_t n) { return mapBytes(o, 1, s, n); }
KLD01_API char *LDSTRNTOLOWER(LdObject *o, char *s, uint16_t n) { return mapBytes(o, 2, s, n); }

} // extern "C"
