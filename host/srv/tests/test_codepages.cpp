// The runtime's code-page conversions: every byte of 1252 to UTF-8 as
// Windows maps it (the five undefined bytes to the controls of their value,
// never '?' and never swallowing the next bytes), back again for all 256,
// the OEM pages against iconv's tables, losses reported, and page-to-page
// conversion in place.
#include <srv.h>

#include <gtest/gtest.h>

#include <string>

namespace {

std::string toUtf8(uint16_t cp, const std::string &bytes) {
  std::string out(SrvCodePageToUtf8(cp, bytes.data(), bytes.size(), nullptr, 0), '\0');
  SrvCodePageToUtf8(cp, bytes.data(), bytes.size(), out.data(), out.size());
  return out;
}

std::string fromUtf8(uint16_t cp, const std::string &utf8, int *lossy = nullptr) {
  std::string out(SrvUtf8ToCodePage(cp, utf8.data(), utf8.size(), nullptr, 0, nullptr), '\0');
  SrvUtf8ToCodePage(cp, utf8.data(), utf8.size(), out.data(), out.size(), lossy);
  return out;
}

// UTF-8 of one code point below 0x10000.
std::string utf8(uint32_t u) {
  std::string s;
  if (u < 0x80) {
    s += char(u);
  } else if (u < 0x800) {
    s += char(0xC0 | (u >> 6));
    s += char(0x80 | (u & 0x3F));
  } else {
    s += char(0xE0 | (u >> 12));
    s += char(0x80 | ((u >> 6) & 0x3F));
    s += char(0x80 | (u & 0x3F));
  }
  return s;
}

// Code page 1252 as Windows' MultiByteToWideChar maps it: the reference.
uint32_t windows1252(unsigned b) {
  static const uint32_t high[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                    0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
  return b >= 0x80 && b < 0xA0 ? high[b - 0x80] : b;
}

TEST(SrvCodePages, Every1252ByteToUtf8AndBack) {
  std::string all, want;
  for (unsigned b = 0; b < 256; ++b) {
    all += char(b);
    want += utf8(windows1252(b));
  }
  EXPECT_EQ(toUtf8(1252, all), want);
  int lossy = 0;
  EXPECT_EQ(fromUtf8(1252, want, &lossy), all);
  EXPECT_EQ(lossy, 0);
  // An undefined byte between others takes nothing of its neighbours.
  EXPECT_EQ(toUtf8(1252, "a\x81\xA9z"), "a\xC2\x81\xC2\xA9z");
  EXPECT_EQ(toUtf8(1252, "\x9D\x80"), "\xC2\x9D\xE2\x82\xAC");
}

TEST(SrvCodePages, OemPagesRoundTripAndLossesAreReported) {
  struct Case {
    uint16_t cp;
    unsigned char byte;
    const char *utf8;
  } cases[] = {{850, 0x81, "\xC3\xBC"},
               {850, 0xD5, "\xC4\xB1"},
               {437, 0xE1, "\xC3\x9F"},
               {437, 0xC4, "\xE2\x94\x80"},
               {1252, 0xFC, "\xC3\xBC"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.cp);
    EXPECT_EQ(toUtf8(c.cp, std::string(1, char(c.byte))), c.utf8);
    EXPECT_EQ(fromUtf8(c.cp, c.utf8), std::string(1, char(c.byte)));
  }
  for (uint16_t cp : {850, 437}) {
    std::string all;
    for (unsigned b = 0; b < 256; ++b) all += char(b);
    EXPECT_EQ(fromUtf8(cp, toUtf8(cp, all)), all) << cp;
  }
  struct Lost {
    uint16_t cp;
    const char *utf8;
    const char *bytes;
  } lost[] = {{850, "\xE2\x82\xAC", "?"},  // the euro sign
              {1252, "\xE2\x94\x80", "?"}, // a box line
              {1252,
               "a\xFF"
               "b",
               "a?b"}, // no UTF-8
              {1252, "\xF0\x9F\x98\x80", "?"}};
  for (const Lost &l : lost) {
    int lossy = 0;
    EXPECT_EQ(fromUtf8(l.cp, l.utf8, &lossy), l.bytes) << l.utf8;
    EXPECT_EQ(lossy, 1) << l.utf8;
  }
}

TEST(SrvCodePages, RecodeBytesInPlace) {
  std::string s = "M\xFCller \x80";
  EXPECT_EQ(SrvRecodeBytes(1252, 850, s.data(), s.size()), 0); // no euro in 850
  EXPECT_EQ(s, "M\x81ller ?");
  EXPECT_EQ(SrvRecodeBytes(850, 1252, s.data(), s.size()), 1);
  EXPECT_EQ(s, "M\xFCller ?");
  EXPECT_EQ(SrvRecodeBytes(1252, 1252, s.data(), s.size()), 1);
}

} // namespace
