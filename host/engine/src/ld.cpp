/*
 * ld.cpp - the engine's language drivers: the order and case rules of text
 * keys and the character-set conversions of text.
 *
 * Until the engine is wired to the language-driver library, one built-in
 * driver set stands in: code page 1252 in binary order, case folding by the
 * 1252 upper-case table.  The collation is reached only through Collation
 * (driver.h), so switching to the library's comparators changes nothing
 * above.
 */
#include "engine.h"

#include <cstring>

namespace kavro {

unsigned char upper1252(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 32);
  if (c == 0x9A || c == 0x9C || c == 0x9E) return static_cast<unsigned char>(c - 16);
  if (c == 0xFF) return 0x9F;
  return c;
}

namespace {

ENGLDOBJ makeLd(uint16_t id, uint16_t cp, uint8_t charSet, const char *name, const char *desc) {
  ENGLDOBJ ld{};
  ld.id = id;
  ld.codePage = cp;
  ld.kind = 1;
  ld.charSet = charSet;
  ld.caseSensitive = 1;
  std::strncpy(ld.name, name, sizeof ld.name - 1);
  std::strncpy(ld.description, desc, sizeof ld.description - 1);
  return ld;
}

const ENGLDOBJ kLds[] = {
    makeLd(1, 1252, 2, "ANSI_INTL", "ANSI International"),
    makeLd(2, 850, 1, "intl", "International"),
    makeLd(3, 437, 1, "ascii", "ASCII"),
};

int compareBinary(const std::string &a, const std::string &b, bool ci) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (ci) {
      x = upper1252(x);
      y = upper1252(y);
    }
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

} // namespace

const ENGLDOBJ *defaultLd() { return &kLds[0]; }

const ENGLDOBJ *ldByName(const std::string &name) {
  for (const ENGLDOBJ &ld : kLds) {
    if (name.size() != std::strlen(ld.name)) continue;
    bool eq = true;
    for (size_t i = 0; i < name.size() && eq; ++i)
      eq = upper1252(static_cast<unsigned char>(name[i])) == upper1252(static_cast<unsigned char>(ld.name[i]));
    if (eq) return &ld;
  }
  return nullptr;
}

std::vector<const ENGLDOBJ *> allLds() {
  std::vector<const ENGLDOBJ *> v;
  for (const ENGLDOBJ &ld : kLds) v.push_back(&ld);
  return v;
}

Collation collationFor(const ENGLDOBJ *) {
  Collation c;
  c.compareText = compareBinary;
  return c;
}

} // namespace kavro
