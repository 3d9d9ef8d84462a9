// The system's string collation for code page 1252 text, as lstrcmp and
// lstrcmpi (and sorted list boxes) compare: letters by their base letter,
// accented forms next to it, not after Z as the bytes would put them.
//
// A text is compared level by level:
//   1. base characters: symbols and punctuation (by byte), then digits,
//      then the letters A to Z, Þ last; Æ, Œ and ß count as two letters
//      (AE, OE, SS);
//   2. accents: none, then grave, acute, circumflex, tilde, diaeresis,
//      ring, cedilla, stroke, caron, eth, ligature;
//   3. case (lstrcmp only): lower case before upper case;
// and, when all levels are equal, by the bytes themselves (case-folded for
// lstrcmpi), so that two texts compare equal exactly when their bytes (or
// their case-folded bytes) are equal. A shorter text that is a prefix of
// the other sorts first at every level.
#include <windows.h>

#include <cstdint>
#include <vector>

namespace cvwin {

unsigned char upper1252(unsigned char c);

namespace {

enum Accent : uint8_t {
  kNone,
  kGrave,
  kAcute,
  kCircumflex,
  kTilde,
  kDiaeresis,
  kRing,
  kCedilla,
  kStroke,
  kCaron,
  kEth,
  kLigature
};

constexpr uint16_t kSymbolBase = 0x100;
constexpr uint16_t kDigitBase = 0x300;
constexpr uint16_t kLetterBase = 0x400;
constexpr uint16_t kThorn = kLetterBase + 26;

struct Weight {
  uint16_t base = 0;   // level 1; 0 for the end of the text
  uint16_t second = 0; // a second base letter (ligatures), else 0
  uint8_t accent = kNone;
  uint8_t upper = 0;
};

uint16_t letter(char c) { return uint16_t(kLetterBase + (c - 'A')); }

// The accented letters of 1252 by their upper-case byte.
Weight accented(unsigned char up) {
  struct Row {
    unsigned char from, to;
    char base;
    uint8_t accents[6];
  };
  static const Row rows[] = {
      {0xC0, 0xC5, 'A', {kGrave, kAcute, kCircumflex, kTilde, kDiaeresis, kRing}},
      {0xC8, 0xCB, 'E', {kGrave, kAcute, kCircumflex, kDiaeresis}},
      {0xCC, 0xCF, 'I', {kGrave, kAcute, kCircumflex, kDiaeresis}},
      {0xD2, 0xD6, 'O', {kGrave, kAcute, kCircumflex, kTilde, kDiaeresis}},
      {0xD9, 0xDC, 'U', {kGrave, kAcute, kCircumflex, kDiaeresis}},
  };
  for (const Row &r : rows)
    if (up >= r.from && up <= r.to) return {letter(r.base), 0, r.accents[up - r.from], 0};
  switch (up) {
  case 0xC6: return {letter('A'), letter('E'), kLigature, 0};
  case 0xC7: return {letter('C'), 0, kCedilla, 0};
  case 0xD0: return {letter('D'), 0, kEth, 0};
  case 0xD1: return {letter('N'), 0, kTilde, 0};
  case 0xD8: return {letter('O'), 0, kStroke, 0};
  case 0xDD: return {letter('Y'), 0, kAcute, 0};
  case 0xDE: return {kThorn, 0, kNone, 0};
  case 0x8A: return {letter('S'), 0, kCaron, 0};
  case 0x8C: return {letter('O'), letter('E'), kLigature, 0};
  case 0x8E: return {letter('Z'), 0, kCaron, 0};
  case 0x9F: return {letter('Y'), 0, kDiaeresis, 0};
  }
  return {};
}

Weight weightOf(unsigned char c) {
  if (c >= '0' && c <= '9') return {uint16_t(kDigitBase + (c - '0')), 0, kNone, 0};
  if (c == 0xDF) return {letter('S'), letter('S'), kLigature, 0}; // ß has no upper form
  unsigned char up = upper1252(c);
  uint8_t isUpper = (up == c) ? 1 : 0;
  Weight w;
  if (up >= 'A' && up <= 'Z')
    w = {letter(char(up)), 0, kNone, 0};
  else
    w = accented(up);
  if (!w.base) return {uint16_t(kSymbolBase + c), 0, kNone, 0};
  w.upper = isUpper;
  return w;
}

struct Keys {
  std::vector<uint16_t> bases;
  std::vector<uint8_t> accents, cases;
};

Keys keysOf(const char *s) {
  Keys k;
  for (; *s; ++s) {
    Weight w = weightOf(static_cast<unsigned char>(*s));
    k.bases.push_back(w.base);
    k.accents.push_back(w.accent);
    k.cases.push_back(w.upper);
    if (w.second) {
      k.bases.push_back(w.second);
      k.accents.push_back(kNone);
      k.cases.push_back(w.upper);
    }
  }
  return k;
}

template <typename T> int compareLevel(const std::vector<T> &a, const std::vector<T> &b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

int compareBytes(const char *a, const char *b, bool fold) {
  for (;; ++a, ++b) {
    auto x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
    if (fold) x = upper1252(x), y = upper1252(y);
    if (x != y) return x < y ? -1 : 1;
    if (!x) return 0;
  }
}

} // namespace

int collate1252(const char *a, const char *b, bool ignoreCase) {
  if (!a) a = "";
  if (!b) b = "";
  Keys ka = keysOf(a), kb = keysOf(b);
  if (int c = compareLevel(ka.bases, kb.bases)) return c;
  if (int c = compareLevel(ka.accents, kb.accents)) return c;
  if (!ignoreCase)
    if (int c = compareLevel(ka.cases, kb.cases)) return c;
  return compareBytes(a, b, ignoreCase);
}

} // namespace cvwin
