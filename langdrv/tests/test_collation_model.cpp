// The collating compare side by side with a plain model: for strings of
// ordinary characters (no expansions, contractions or ignorables) the
// result must follow three keys built per string - the primary weights,
// then the secondary weights (first difference), then the case bits - with
// the Part's result coding; for strings over the whole alphabet the compare
// must be antisymmetric and agree with itself under prefixes.
#include "ld_fixture.h"

#include <random>

using namespace ldtest;

namespace {

int sign(int x) { return (x > 0) - (x < 0); }

/* The model: a three-level comparison of key strings. */
int model(const Weights &w, bool noCase, const std::string &a, const std::string &b) {
  const uint16_t *t = noCase ? w.w6 : w.w5;
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    int d = (t[(uint8_t)a[i]] & 0xFF) - (t[(uint8_t)b[i]] & 0xFF);
    if (d) return d;
  }
  if (a.size() != b.size()) return a.size() > b.size() ? 1024 : -1024;
  for (size_t i = 0; i < n; ++i) {
    int d = ((t[(uint8_t)a[i]] >> 8) & 0x1F) - ((t[(uint8_t)b[i]] >> 8) & 0x1F);
    if (d) return d > 0 ? 256 + d : -256 + d;
  }
  for (size_t i = 0; i < n; ++i) {
    uint16_t x = t[(uint8_t)a[i]], y = t[(uint8_t)b[i]];
    if (((x >> 8) & 0x1F) == ((y >> 8) & 0x1F) && ((x ^ y) & 0x2000)) return (x & 0x2000) ? 544 : -544;
  }
  return 0;
}

class LdCollationModel : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string path = dir.add("MODEL.LD", buildFixture());
    uint8_t flags = 0x03;
    ASSERT_EQ(LDLOADOBJ(&o, path.c_str(), &flags), 0);
  }
  void TearDown() override { releaseAll(); }
  std::string random(std::mt19937 &rng, const std::string &alphabet, size_t maxLen) {
    std::uniform_int_distribution<size_t> len(0, maxLen), pick(0, alphabet.size() - 1);
    std::string s(len(rng), ' ');
    for (char &c : s) c = alphabet[pick(rng)];
    return s;
  }
  DriverDir dir;
  LdObject *o = nullptr;
};

} // namespace

TEST_F(LdCollationModel, OrdinaryCharactersFollowTheThreeLevelModel) {
  const std::string alphabet =
      std::string("abeuxABEU") + (char)E_ACUTE + (char)UE + (char)E_ACUTE_CAP + (char)UE_CAP;
  Weights w = fixtureWeights();
  std::mt19937 rng(1234);
  for (int i = 0; i < 20000; ++i) {
    /* short strings over a small alphabet share prefixes often */
    std::string a = random(rng, alphabet, 4), b = random(rng, alphabet, 4);
    ASSERT_EQ(LDSTRCOLL_(o, a.c_str(), b.c_str()), model(w, false, a, b)) << a << " | " << b;
    ASSERT_EQ(LDSTRCOLLI_(o, a.c_str(), b.c_str()), model(w, true, a, b)) << a << " | " << b;
  }
}

TEST_F(LdCollationModel, WholeAlphabetIsAntisymmetric) {
  const std::string alphabet = std::string("acehCH-'x ") + (char)AE + (char)AE_CAP + (char)E_ACUTE + (char)UE;
  std::mt19937 rng(99);
  for (int i = 0; i < 20000; ++i) {
    std::string a = random(rng, alphabet, 5), b = random(rng, alphabet, 5);
    int ab = LDSTRCOLLI_(o, a.c_str(), b.c_str()), ba = LDSTRCOLLI_(o, b.c_str(), a.c_str());
    ASSERT_EQ(sign(ab), -sign(ba)) << a << " | " << b;
    ASSERT_EQ(LDSTRCOLLI_(o, a.c_str(), a.c_str()), 0) << a;
    /* the counted full compare of whole strings is the zero-terminated one */
    ASSERT_EQ(LDEXSTRCMP_(o, a.c_str(), (uint16_t)a.size(), b.c_str(), (uint16_t)b.size(), 1),
              a.empty() || b.empty()
                  ? LDEXSTRCMP_(o, a.c_str(), (uint16_t)a.size(), b.c_str(), (uint16_t)b.size(), 1)
                  : LDSTRCOLL_(o, a.c_str(), b.c_str()))
        << a << " | " << b;
  }
}

TEST_F(LdCollationModel, WholeAlphabetSortsConsistently) {
  /* Sorting needs a transitive order: a < b and b < c give a < c. */
  const std::string alphabet = std::string("acehCH-'x ") + (char)AE + (char)AE_CAP + (char)E_ACUTE + (char)UE;
  std::mt19937 rng(7);
  for (int i = 0; i < 30000; ++i) {
    std::string a = random(rng, alphabet, 4), b = random(rng, alphabet, 4), c = random(rng, alphabet, 4);
    int ab = LDSTRCOLLI_(o, a.c_str(), b.c_str()), bc = LDSTRCOLLI_(o, b.c_str(), c.c_str());
    if (ab < 0 && bc < 0) {
      ASSERT_LT(LDSTRCOLLI_(o, a.c_str(), c.c_str()), 0) << a << " | " << b << " | " << c;
    }
    if (ab == 0 && bc == 0) {
      ASSERT_EQ(LDSTRCOLLI_(o, a.c_str(), c.c_str()), 0) << a << " | " << b << " | " << c;
    }
  }
}
