// The table converter of a code page (CvPageText) against the conversions
// it is made from: for random bytes and random UTF-8 (characters the page
// has and lacks, broken sequences) it gives the same text, the same
// refusals and the same messages as cvFromCodePage, cvCheckText and
// cvToCodePage, for the system's page and the OEM pages.
#include <cvhost/command.h>

#include <gtest/gtest.h>

#include <random>

namespace {

// Random UTF-8-ish text: ASCII, Latin-1 and typographic characters, ones
// no single-byte page has, and stray or cut sequence bytes.
std::string randomText(std::mt19937 &rnd) {
  static const char *const kPieces[] = {"a",
                                        "Z",
                                        "\t",
                                        " ",
                                        "\\",
                                        "ä",
                                        "Ö",
                                        "ß",
                                        "é",
                                        "€",
                                        "‚",
                                        "™",
                                        "…",
                                        "Œ",
                                        "\xC2\x81",
                                        "∞",
                                        "日",
                                        "😀",
                                        "\xC3",
                                        "\x80",
                                        "\xE2\x82",
                                        "\xC0\xAF",
                                        "\xED\xA0\x80",
                                        "\xFF",
                                        "░",
                                        "╬"};
  std::string s;
  int n = int(rnd() % 12);
  for (int i = 0; i < n; ++i) s += kPieces[rnd() % (sizeof kPieces / sizeof *kPieces)];
  return s;
}

class PageText : public ::testing::TestWithParam<uint16_t> {};

TEST_P(PageText, SameAsTheRuntimesConversions) {
  const uint16_t cp = GetParam();
  const CvPageText page(cp);
  EXPECT_EQ(page.codePage(), cp);
  std::mt19937 rnd(14);
  for (int i = 0; i < 3000; ++i) {
    std::string bytes(rnd() % 9, '\0');
    for (char &b : bytes) b = char(rnd() % 256);
    std::string utf8 = "vorher:";
    page.appendUtf8(bytes.data(), bytes.size(), &utf8);
    ASSERT_EQ(utf8, "vorher:" + cvFromCodePage(cp, bytes));

    const std::string text = randomText(rnd);
    std::string want, wantProblem, got = "alt", gotProblem;
    const bool fits = cvCheckText(cp, text, &wantProblem);
    if (fits) want = cvToCodePage(cp, text);
    ASSERT_EQ(page.toPage(text, &got, &gotProblem), fits) << text;
    if (fits)
      EXPECT_EQ(got, want) << text;
    else
      EXPECT_EQ(gotProblem, wantProblem) << text;
  }
}

INSTANTIATE_TEST_SUITE_P(Pages, PageText, ::testing::Values(uint16_t(1252), uint16_t(850), uint16_t(437)));

} // namespace
