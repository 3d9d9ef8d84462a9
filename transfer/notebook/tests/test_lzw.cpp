// The LZW expansion of the notebook settings, checked against code streams
// of an independent encoder of the same variant (lzw_encode.py, run at
// build time), the worked example of four codes, and the streams the
// tables cannot hold.
#include "nb_fixtures.h"

#include <gtest/gtest.h>

#include <string>

using namespace cvnotebook;
using nbfix::Bytes;

namespace {

/* Packs codes of the given widths most significant bit first. */
Bytes Pack(std::initializer_list<std::pair<unsigned, unsigned>> codes) {
  Bytes out;
  uint32_t acc = 0;
  unsigned bits = 0;
  for (auto [code, width] : codes) {
    acc = (acc << width) | code;
    bits += width;
    while (bits >= 8) {
      bits -= 8;
      out.push_back(uint8_t(acc >> bits));
    }
    acc &= (1u << bits) - 1;
  }
  if (bits) out.push_back(uint8_t(acc << (8 - bits)));
  return out;
}

long Expand(const Bytes &in, Bytes &out, size_t cap = kSettingsSize) {
  out.assign(cap, 0xAA);
  long n = ExpandLzwBlock(in.data(), in.size(), out.data(), cap);
  if (n >= 0) out.resize(size_t(n));
  return n;
}

} // namespace

TEST(NbLzw, FourCodesExpandToAbab) {
  Bytes out;
  ASSERT_EQ(Expand(Pack({{256, 9}, {65, 9}, {66, 9}, {258, 9}, {257, 9}}), out), 4);
  EXPECT_EQ(out, (Bytes{65, 66, 65, 66}));
}

TEST(NbLzw, StreamsOfTheIndependentEncoder) {
  for (const char *name : {"abab", "repeat", "text", "random", "small_alphabet", "cleared"}) {
    const std::string base = std::string(CV_NOTEBOOK_LZW) + "/" + name;
    Bytes plain = nbfix::ReadFile(base + ".bin"), codes = nbfix::ReadFile(base + ".lzw");
    ASSERT_FALSE(codes.empty()) << name;
    Bytes out;
    ASSERT_EQ(Expand(codes, out), long(plain.size())) << name;
    EXPECT_EQ(out, plain) << name;
  }
}

TEST(NbLzw, StreamsOutsideTheTablesAreRefused) {
  struct Case {
    const char *what;
    Bytes in;
    size_t cap;
  };
  const Case cases[] = {
      {"no clear code first", Pack({{65, 9}, {257, 9}}), kSettingsSize},
      {"a code beyond the next free one", Pack({{256, 9}, {65, 9}, {300, 9}, {257, 9}}), kSettingsSize},
      {"the end code never comes", Pack({{256, 9}, {65, 9}, {66, 9}}), kSettingsSize},
      {"no data at all", Bytes{}, kSettingsSize},
      {"more bytes than the block holds", Pack({{256, 9}, {65, 9}, {258, 9}, {259, 9}, {257, 9}}), 5},
  };
  for (const Case &c : cases) {
    Bytes out;
    EXPECT_EQ(Expand(c.in, out, c.cap), -1) << c.what;
  }
}

TEST(NbLzw, EndRightAfterClearGivesNothing) {
  Bytes out;
  EXPECT_EQ(Expand(Pack({{256, 9}, {257, 9}}), out), 0);
  EXPECT_EQ(Expand(Pack({{256, 9}, {65, 9}, {257, 9}}), out), 1);
  EXPECT_EQ(out, Bytes{65});
}
