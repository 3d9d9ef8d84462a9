// Text helpers: 1252 case mapping and classes, comparisons, wsprintf,
// MulDiv rounding, and the ANSI <-> OEM tables checked byte by byte
// against the system's iconv.
#include <gtest/gtest.h>
#include <iconv.h>
#include <windows.h>

#include <cstring>
#include <algorithm>
#include <string>
#include <vector>

namespace {

// One byte through iconv; -1 when iconv cannot convert it.
int iconv_byte(const char *from, const char *to, unsigned char b) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return -2;
  char in[1] = {static_cast<char>(b)};
  char out[8];
  char *ip = in;
  char *op = out;
  size_t il = 1, ol = sizeof out;
  size_t r = iconv(cd, &ip, &il, &op, &ol);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1) || sizeof out - ol != 1) return -1;
  return static_cast<unsigned char>(out[0]);
}

struct OemCase {
  UINT cp;
  const char *name;
};

class OemTables : public ::testing::TestWithParam<OemCase> {
 protected:
  void SetUp() override { old_ = CvSetOemCodePage(GetParam().cp); }
  void TearDown() override { CvSetOemCodePage(old_); }
  UINT old_ = 437;
};

TEST_P(OemTables, AnsiToOemMatchesIconv) {
  ASSERT_EQ(GetOEMCP(), GetParam().cp);
  for (int b = 1; b < 256; ++b) {
    SCOPED_TRACE(b);
    char src[2] = {static_cast<char>(b), 0}, dst[2] = {};
    AnsiToOem(src, dst);
    auto got = static_cast<unsigned char>(dst[0]);
    int want = iconv_byte("CP1252", GetParam().name, static_cast<unsigned char>(b));
    if (want >= 0) {
      EXPECT_EQ(got, want);
    } else {
      // No such character: a look-alike from ASCII, or the bullet.
      EXPECT_TRUE((got >= 0x20 && got < 0x7F) || got == 0xF9) << int(got);
    }
  }
}

TEST_P(OemTables, OemToAnsiMatchesIconv) {
  for (int b = 1; b < 256; ++b) {
    SCOPED_TRACE(b);
    char src[2] = {static_cast<char>(b), 0}, dst[2] = {};
    OemToAnsi(src, dst);
    auto got = static_cast<unsigned char>(dst[0]);
    int want = iconv_byte(GetParam().name, "CP1252", static_cast<unsigned char>(b));
    if (want >= 0) {
      EXPECT_EQ(got, want);
    } else {
      EXPECT_TRUE(got >= 0x20 && got < 0x7F) << int(got);
    }
  }
}

TEST_P(OemTables, RoundTripWhereBothHaveTheCharacter) {
  for (int b = 0x80; b < 256; ++b) {
    if (iconv_byte("CP1252", GetParam().name, static_cast<unsigned char>(b)) < 0) continue;
    char s[2] = {static_cast<char>(b), 0}, o[2], a[2];
    AnsiToOem(s, o);
    OemToAnsi(o, a);
    EXPECT_EQ(static_cast<unsigned char>(a[0]), b);
  }
}

INSTANTIATE_TEST_SUITE_P(CodePages, OemTables,
                         ::testing::Values(OemCase{437, "CP437"}, OemCase{850, "CP850"}),
                         [](const auto &i) { return std::to_string(i.param.cp); });

TEST(Oem, BestFitAndBuffers) {
  UINT old = CvSetOemCodePage(437);
  struct Case {
    unsigned char ansi, oem;
  } cases[] = {
      {0xC0, 'A'},  // À: not in 437, the letter without its accent
      {0xC4, 0x8E}, // Ä
      {0xDF, 0xE1}, // ß
      {0x8A, 'S'},  // Š
      {0x84, '"'},  // „
      {0x96, '-'},  // –
      {0x80, '?'},  // €: nothing fits
  };
  for (auto &c : cases) {
    char s[2] = {static_cast<char>(c.ansi), 0}, d[2];
    AnsiToOem(s, d);
    EXPECT_EQ(static_cast<unsigned char>(d[0]), c.oem) << int(c.ansi);
  }
  // In place and with an explicit length (NULs included).
  char buf[] = "\xC4rger\0\xD6l";
  AnsiToOemBuff(buf, buf, 8);
  EXPECT_EQ(std::string(buf, 8), std::string("\x8Erger\0\x99l", 8));
  OemToAnsiBuff(buf, buf, 8);
  EXPECT_EQ(std::string(buf, 8), std::string("\xC4rger\0\xD6l", 8));
  // Box drawing in OEM text becomes ASCII look-alikes.
  char box[] = "\xDA\xC4\xBF\xB3\xB0", out[6];
  OemToAnsi(box, out);
  EXPECT_STREQ(out, "+-+|#");
  EXPECT_EQ(CvSetOemCodePage(1252), 0u); // refused
  EXPECT_EQ(GetOEMCP(), 437u);
  CvSetOemCodePage(old);
}

TEST(Text, CaseMappingOn1252) {
  char s[] = "abc\xE4\xF6\xFC\xDF\xFF\x9A xyz";
  AnsiUpper(s);
  EXPECT_STREQ(s, "ABC\xC4\xD6\xDC\xDF\x9F\x8A XYZ"); // ß has no capital here
  AnsiLower(s);
  EXPECT_STREQ(s, "abc\xE4\xF6\xFC\xDF\xFF\x9A xyz");
  // A single character passed as a low value.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(AnsiUpper(reinterpret_cast<LPSTR>(0xE9))), 0xC9u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(AnsiLower(reinterpret_cast<LPSTR>('Q'))),
            static_cast<uintptr_t>('q'));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(AnsiUpper(reinterpret_cast<LPSTR>(0xF7))), 0xF7u); // ÷
  char b[] = "ab\0cd";
  EXPECT_EQ(AnsiUpperBuff(b, 5), 5u);
  EXPECT_EQ(std::string(b, 5), std::string("AB\0CD", 5));
  AnsiLowerBuff(b, 2);
  EXPECT_EQ(std::string(b, 5), std::string("ab\0CD", 5));
}

TEST(Text, CharacterClasses) {
  struct Case {
    unsigned char c;
    bool alpha, upper, lower;
  } cases[] = {
      {'a', 1, 0, 1},  {'Z', 1, 1, 0},  {'5', 0, 0, 0},  {' ', 0, 0, 0},  {0xC4, 1, 1, 0},
      {0xE4, 1, 0, 1}, {0xDF, 1, 0, 1}, {0xD7, 0, 0, 0}, {0xF7, 0, 0, 0}, {0x8A, 1, 1, 0},
      {0x9F, 1, 1, 0}, {0xB5, 1, 0, 1}, {0xAA, 1, 0, 0}, {0xA7, 0, 0, 0},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(int(c.c));
    char ch = static_cast<char>(c.c);
    EXPECT_EQ(bool(IsCharAlpha(ch)), c.alpha);
    EXPECT_EQ(bool(IsCharUpper(ch)), c.upper);
    EXPECT_EQ(bool(IsCharLower(ch)), c.lower);
  }
  EXPECT_TRUE(IsCharAlphaNumeric('7'));
  EXPECT_FALSE(IsCharAlphaNumeric('-'));
}

// The system's collation: accented letters next to their base letter, lower
// case before upper case, ligatures as two letters; equal only for equal
// (case-folded) bytes.
TEST(Text, Comparisons) {
  struct Case {
    const char *a, *b;
    int cmp, cmpi;
  } cases[] = {
      {"abc", "abc", 0, 0},
      {"abc", "ABC", -1, 0},
      {"abc", "abd", -1, -1},
      {"ab", "abc", -1, -1},
      {"", "", 0, 0},
      {"\xE4", "\xC4", -1, 0},        // ä, Ä
      {"Z", "\xC4", 1, 1},            // Ä sorts with A, before Z
      {"\xC4pfel", "Apfel", 1, 1},    // the accent decides after the letters
      {"\xC4pfel", "Apfelb", -1, -1}, // letters first
      {"a", "B", -1, -1},
      {"\xE9t\xE9", "ete", 1, 1}, // été
      {"Stra\xDF"
       "e",
       "Strasse", 1, 1}, // ß counts as ss, then as a ligature
      {"Stra\xDF"
       "e",
       "Strast", -1, -1},
      {"\xC6"
       "ra",
       "Af", -1, -1}, // Æ is A E
      {"\x8A"
       "tadt",
       "Tadt", -1, -1}, // Š with S
      {"\xDE"
       "orn",
       "Zorn", 1, 1},          // Þ after Z
      {"1", "a", -1, -1},      // digits before letters
      {"-", "0", -1, -1},      // symbols before digits
      {"\xFF", "\x9F", -1, 0}, // ÿ, Ÿ
      {"Muller", "M\xFCller", -1, -1},
      {"M\xFCller", "Mullerin", -1, -1},
  };
  auto sign = [](int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; };
  for (auto &c : cases) {
    SCOPED_TRACE(std::string(c.a) + "|" + c.b);
    EXPECT_EQ(sign(lstrcmp(c.a, c.b)), c.cmp);
    EXPECT_EQ(sign(lstrcmpi(c.a, c.b)), c.cmpi);
    EXPECT_EQ(sign(lstrcmp(c.b, c.a)), -c.cmp);
    EXPECT_EQ(sign(lstrcmpi(c.b, c.a)), -c.cmpi);
  }
}

// Over every pair of one- and two-byte texts the comparison is an order
// (antisymmetric, transitive on sampled triples) and equal only for equal
// bytes (lstrcmp) or equal upper-cased bytes (lstrcmpi).
TEST(Text, ComparisonIsAnOrderThatEqualsOnlyEqualTexts) {
  std::vector<std::string> texts;
  for (int c = 1; c < 256; ++c) texts.push_back(std::string(1, char(c)));
  for (const char *two : {"ae", "AE", "\xC6", "\xE6", "ss", "SS", "\xDF", "oe", "\x9C", "\x8C"})
    texts.push_back(two);
  auto sign = [](int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; };
  for (const auto &a : texts)
    for (const auto &b : texts) {
      int c = sign(lstrcmp(a.c_str(), b.c_str())), ci = sign(lstrcmpi(a.c_str(), b.c_str()));
      ASSERT_EQ(c, -sign(lstrcmp(b.c_str(), a.c_str()))) << a << "|" << b;
      ASSERT_EQ(c == 0, a == b) << a << "|" << b;
      std::string ua = a, ub = b;
      AnsiUpperBuff(ua.data(), UINT(ua.size()));
      AnsiUpperBuff(ub.data(), UINT(ub.size()));
      ASSERT_EQ(ci == 0, ua == ub) << a << "|" << b;
    }
  std::vector<std::string> sorted = texts;
  std::sort(sorted.begin(), sorted.end(),
            [](const std::string &x, const std::string &y) { return lstrcmpi(x.c_str(), y.c_str()) < 0; });
  for (size_t i = 2; i < sorted.size(); ++i)
    ASSERT_LE(lstrcmpi(sorted[i - 2].c_str(), sorted[i].c_str()), 0) << sorted[i - 2] << "|" << sorted[i];
}

TEST(Text, CopyConcatLengthAndStepping) {
  char buf[16];
  EXPECT_EQ(lstrcpy(buf, "Haus"), buf);
  EXPECT_EQ(lstrcat(buf, "tier"), buf);
  EXPECT_STREQ(buf, "Haustier");
  EXPECT_EQ(lstrlen(buf), 8);
  EXPECT_EQ(lstrlen(nullptr), 0);
  lstrcpyn(buf, "abcdef", 4);
  EXPECT_STREQ(buf, "abc");
  const char *s = "ab";
  EXPECT_EQ(AnsiNext(s), s + 1);
  EXPECT_EQ(AnsiNext(s + 2), s + 2); // stays on the terminator
  EXPECT_EQ(AnsiPrev(s, s + 2), s + 1);
  EXPECT_EQ(AnsiPrev(s, s), s);
}

TEST(Text, Wsprintf) {
  struct Case {
    std::string want;
    std::string got;
  };
  char b[1100];
  auto f = [&](auto... args) {
    wsprintf(b, args...);
    return std::string(b);
  };
  Case cases[] = {
      {"42", f("%d", 42)},
      {"-42", f("%i", -42)},
      {"4294967295", f("%u", -1)},
      {"ff FF", f("%x %X", 255, 255)},
      {"0x1f", f("%#x", 31)},
      {"   7|7   |007", f("%4d|%-4d|%03d", 7, 7, 7)},
      {"-0007", f("%05d", -7)},
      {"00012", f("%.5d", 12)},
      {"-2147483648", f("%ld", static_cast<LONG>(0x80000000u))},
      {"123456789", f("%lu", 123456789u)},
      {"dead", f("%lx", 0xDEADu)},
      {"Kunde: M\xFCller", f("Kunde: %s", "M\xFCller")},
      {"  ab|ab  |a", f("%4s|%-4s|%.1s", "ab", "ab", "abc")},
      {"(null)", f("%s", static_cast<const char *>(nullptr))},
      {"x=A", f("x=%c", 'A')},
      {"100%", f("%d%%", 100)},
  };
  for (auto &c : cases) EXPECT_EQ(c.got, c.want);
  // Output stops at 1024 bytes.
  std::string big(2000, 'x');
  EXPECT_EQ(wsprintf(b, "%s", big.c_str()), 1024);
  EXPECT_EQ(strlen(b), 1024u);
}

TEST(Text, MulDivRoundsHalfAwayFromZero) {
  struct Case {
    int a, b, c, want;
  } cases[] = {
      {10, 3, 4, 8},   // 7.5 -> 8
      {-10, 3, 4, -8}, // -7.5 -> -8
      {10, -3, 4, -8},
      {10, 3, -4, -8},
      {-10, -3, -4, -8},
      {5, 1, 3, 2}, // 1.67 -> 2
      {4, 1, 3, 1}, // 1.33 -> 1
      {1, 1, 2, 1}, // 0.5 -> 1
      {-1, 1, 2, -1},
      {1440, 96, 1440, 96},
      {100000, 100000, 100000, 100000}, // the product needs 64 bits
      {1, 1, 0, -1},                    // divide by zero
      {0x7FFFFFFF, 2, 1, -1},           // overflow
      {0, 5, 7, 0},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.a) + "*" + std::to_string(c.b) + "/" + std::to_string(c.c));
    EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.want);
  }
}

} // namespace
