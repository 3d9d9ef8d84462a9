// Binary and collating compares on the hand-built driver.
#include "ld_fixture.h"

using namespace ldtest;

namespace {

// Checks the compare calls by their exact results, not just the sign, because the value tells
// which level decided. A small number is a primary weight difference, values around 256 stand for
// an expansion or an accent, 544 for case and 1024 for a string that ended first. withCollation
// builds and loads a driver for a given collation byte, and SetUp uses it to put the plain one,
// byte 0, in o. The later tests cover other collation bytes, counted forms, the object's function
// slots and missing weight tables.
class LdCompare : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {}
  // The id is derived from the collation byte, so 0x08 gives 1008 and each byte gets an object of
  // its own instead of one loaded earlier. Flags 0x03 load weight tables 5 and 6. A failed load is
  // only recorded here, as ASSERT cannot be used in a function that returns a value, so a caller
  // may get null.
  LdObject *withCollation(uint8_t coll) {
    FixtureOptions opt;
    opt.collation = coll;
    opt.id = (uint16_t)(1000 + coll);
    std::string path = dir.add("COLL" + std::to_string(coll) + ".LD", buildFixture(opt));
    LdObject *o = nullptr;
    uint8_t flags = 0x03;
    EXPECT_EQ(LDLOADOBJ(&o, path.c_str(), &flags), 0);
    return o;
  }
  void SetUp() override { o = withCollation(0); }
  void TearDown() override { releaseAll(); }
  DriverDir dir;
  LdObject *o = nullptr;
};

// Lets the rows name the two letters that decide, as in p('c') - p('d').
int p(char c) { return letterPrimary(c); }

} // namespace

TEST_F(LdCompare, BinaryForms) {
  struct Case {
    const char *s1, *s2;
    int n; /* -1: zero-terminated form */
    // The result is the difference of the first unequal bytes, with the closing zero taking part:
    // "abc" against "ab" gives 'c' - 0. The cmpi column uses the upper-case bytes, hence 'C'. A
    // count beyond the end stops at the zero.
    int cmp, cmpi;
  } cases[] = {
      {"abc", "abc", -1, 0, 0},
      {"a", "b", -1, -1, -1},
      {"abc", "ab", -1, 'c', 'C'},
      {"ab", "abc", -1, -'c', -'C'},
      {"\xFC", "a", -1, 0xFC - 'a', 0xDC - 'A'}, /* bytes are unsigned */
      {"abc", "ABD", -1, 'a' - 'A', 'C' - 'D'},  /* -1 through the upper-case table */
      {"a\xE4", "A\xC4", -1, 'a' - 'A', 0},
      {"abc", "abd", 0, 0, 0},
      {"abc", "abd", 2, 0, 0},
      {"abc", "abd", 3, -1, -1},
      {"ab", "abc", 5, -'c', -'C'},
      {"ab", "ab", 5, 0, 0},
      {"abX", "ABy", 2, 'a' - 'A', 0},
  };
  for (const Case &c : cases) {
    if (c.n < 0) {
      EXPECT_EQ(LDSTRCMP_(o, c.s1, c.s2), c.cmp) << c.s1 << " " << c.s2;
      EXPECT_EQ(LDSTRCMPI_(o, c.s1, c.s2), c.cmpi) << c.s1 << " " << c.s2;
    } else {
      EXPECT_EQ(LDSTRNCMP_(o, c.s1, c.s2, (uint16_t)c.n), c.cmp) << c.s1 << " " << c.s2 << " " << c.n;
      EXPECT_EQ(LDSTRNCMPI_(o, c.s1, c.s2, (uint16_t)c.n), c.cmpi) << c.s1 << " " << c.s2 << " " << c.n;
    }
  }
  EXPECT_EQ(LDSTRCMP_(nullptr, "b", "a"), 1); /* the binary compare ignores the object */
}

// A later primary difference outranks an earlier accent: "éa" against "eb" gives -4 from a and b.
// Accents add their weight difference to 256, so e against é is -257 and ü against u is 258. The
// pair "ch" counts as one letter between h and i, 2 away from either, which is why "c" against
// "ch" is a primary difference and not -1024.
TEST_F(LdCompare, CollatingResultCoding) {
  struct Case {
    const char *what, *s1, *s2;
    int coll, colli; /* LDSTRCOLL_ and LDSTRCOLLI_ */
  } cases[] = {
      {"equal", "abc", "abc", 0, 0},
      {"primary", "abc", "abd", p('c') - p('d'), p('c') - p('d')},
      {"s2 ended", "abc", "ab", 1024, 1024},
      {"s1 ended", "ab", "abc", -1024, -1024},
      {"expansion s1", "\xE4", "ae", 256, 256},
      {"expansion s2", "ae", "\xE4", -256, -256},
      {"expansion longer", "\xE4", "a", 1024, 1024},
      {"expansion then primary", "\xE4x", "aey", p('x') - p('y'), p('x') - p('y')},
      {"accent", "e", "\xE9", -257, -257},
      {"accent s1", "\xFC", "u", 258, 258},
      {"accent under primary",
       "\xE9"
       "a",
       "eb", -4, -4},
      {"first accent decides",
       "\xE9"
       "e",
       "e\xE9", 257, 257},
      {"case", "a", "A", -1, -544},
      {"case s1", "Abc", "abc", 1, 544},
      {"accent before case", "A\xE9", "ae", 1, 257},
      {"hyphen s1", "co-op", "coop", 1, 1},
      {"hyphen s2", "coop", "co-op", -1, -1},
      {"two hyphens cancel", "x--", "x-", 0, 0},
      {"trailing hyphens on both sides",
       "-\xE9"
       "a-",
       "ea-", 257, 257},
      {"trailing hyphens reversed", "ea-",
       "-\xE9"
       "a-",
       -257, -257},
      {"trailing hyphen", "a-", "a", 1024, 1024},
      {"ignorable weights", "co'op", "co-op", 2, 2},
      {"ignorable only", "-", "", 1024, 1024},
      {"contraction after h", "ch", "h", 2, 2},
      {"contraction before i", "ch", "i", -2, -2},
      {"no contraction", "ca", "ch", p('c') - chPrimary(), p('c') - chPrimary()},
      {"contraction case", "CH", "ch", 1, 544},
      {"c against the contraction", "c", "ch", p('c') - chPrimary(), p('c') - chPrimary()},
  };
  // The two columns differ only in rows with a capital. LDSTRCOLL_ ranks it at the primary level,
  // so "Aé" against "ae" gives 1; LDSTRCOLLI_ leaves case until last and gives 257 for the accent.
  for (const Case &c : cases) {
    EXPECT_EQ(LDSTRCOLL_(o, c.s1, c.s2), c.coll) << c.what;
    EXPECT_EQ(LDSTRCOLLI_(o, c.s1, c.s2), c.colli) << c.what;
  }
}

TEST_F(LdCompare, SecondaryAndExpansionOrder) {
  /* s1 = ä against s2 = aé: the expansion difference comes first, then a
     * secondary one; e against éae: the secondary difference comes first. */
  struct Case {
    uint8_t coll;
    // 256 means that the expansion decided, -257 that the accent did. Under 0x08 the earlier of
    // the two wins, under 0x11 the later one, and under 0x02 the expansion in both orders.
    int expFirst, secFirst;
  } cases[] = {
      {0x00, -257, -257}, {0x01, -257, -257}, {0x02, 256, 256},   {0x04, -257, -257},
      {0x08, 256, -257},  {0x09, 256, 256},   {0x10, -257, -257}, {0x11, -257, 256},
  };
  for (const Case &c : cases) {
    // Byte 0 reuses the object from SetUp; the others need a driver built for them.
    LdObject *d = c.coll ? withCollation(c.coll) : o;
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(LDSTRCOLL_(d, "\xE4", "a\xE9"), c.expFirst) << std::hex << (int)c.coll;
    EXPECT_EQ(LDSTRCOLL_(d, "e\xE4",
                         "\xE9"
                         "ae"),
              c.secFirst)
        << std::hex << (int)c.coll;
  }
}

TEST_F(LdCompare, FrenchAccentsDecideByTheLastDifference) {
  LdObject *f = withCollation(0x01);
  // Position 0 gives 257 and position 1 gives -257. The ü pair below adds unequal sizes, 258 and
  // -257, so a mere change of sign would not pass.
  EXPECT_EQ(LDSTRCOLL_(o,
                       "\xE9"
                       "e",
                       "e\xE9"),
            257);
  EXPECT_EQ(LDSTRCOLL_(f,
                       "\xE9"
                       "e",
                       "e\xE9"),
            -257);
  EXPECT_EQ(LDSTRCOLL_(o,
                       "\xFC"
                       "e",
                       "u\xE9"),
            258); /* the first: ü against u */
  EXPECT_EQ(LDSTRCOLL_(f,
                       "\xFC"
                       "e",
                       "u\xE9"),
            -257); /* the last: e against é */
}

TEST_F(LdCompare, CountedAndLimitedForms) {
  struct Case {
    const char *s1;
    int len1;
    const char *s2;
    // With whole 0 the question is whether s1 begins with s2: the rest of s1 is ignored, but an s1
    // that ends first still gives -1024. The ex column is for LDEXSTRCMP, which disregards
    // trailing blanks: "  " becomes empty and so ends before "a".
    int len2, whole, ex_, ex;
  } cases[] = {
      {"Smithson", 8, "Smith", 5, 0, 0, 0},
      {"Smithson", 8, "Smith", 5, 1, 1024, 1024},
      {"Smi", 3, "Smith", 5, 0, -1024, -1024},
      {"Smyth", 5, "Smith", 5, 0, p('y') - p('i'), p('y') - p('i')},
      {"Smith", 5, "Smith", 5, 0, 0, 0},
      {"\xE4"
       "b",
       2, "ae", 2, 0, 0, 0}, /* ä begins with ae at the primary level */
      {"abc  ", 5, "abc", 3, 1, 1024, 0},
      {"   ", 3, "", 0, 1, 1024, 0},
      {"  ", 2, "a", 1, 1, 2 - p('a'), -1024},
      {"", 0, "", 0, 1, 0, 0},
      {"", 0, "a", 1, 0, -1024, -1024},
      {"a", 1, "", 0, 1, 1024, 1024},
      {"a", 1, "", 0, 0, 0, 0},
      {"ch", 1, "c", 1, 1, 0, 0},        /* a contraction never reaches past the length */
      {"ab\0x", 4, "ab\0y", 4, 1, 0, 0}, /* a zero byte ends a counted string */
  };
  for (const Case &c : cases) {
    EXPECT_EQ(LDEXSTRCMP_(o, c.s1, (uint16_t)c.len1, c.s2, (uint16_t)c.len2, (uint16_t)c.whole), c.ex_)
        << c.s1 << "|" << c.s2 << " whole " << c.whole;
    EXPECT_EQ(LDEXSTRCMP(o, c.s1, (uint16_t)c.len1, c.s2, (uint16_t)c.len2, (uint16_t)c.whole), c.ex)
        << c.s1 << "|" << c.s2 << " whole " << c.whole;
  }
  EXPECT_EQ(LDSTRNCOLL_(o, "abcx", "abcy", 3), 0);
  EXPECT_EQ(LDSTRNCOLL_(o, "abcx", "abcy", 4), p('x') - p('y'));
  EXPECT_EQ(LDSTRNCOLL_(o, "x", "y", 0), 0);
  // Ending within the count gives the length code -1024, where the binary form would return -'c'.
  EXPECT_EQ(LDSTRNCOLL_(o, "ab", "abc", 3), -1024);
  EXPECT_EQ(LDSTRNCOLL_(o, "abc", "abd", 2), 0);
  EXPECT_EQ(LDSTRNCOLLI_(o, "abC", "abc", 3), 544);
  EXPECT_EQ(LDSTRNCOLLI_(o, "abC", "abc", 2), 0);
  // The count cuts both strings after the c, so neither the contraction nor the i is seen.
  EXPECT_EQ(LDSTRNCOLL_(o, "ach", "aci", 2), 0);
  EXPECT_EQ(LDSTRNCOLL_(o, "xch", "xc", 2), 0); /* no contraction past n */
}

TEST_F(LdCompare, ObjectSlotsCallTheFittingRoutines) {
  // The value identifies the routine: a byte compare would give '-' - 'o', which is -66.
  EXPECT_EQ(o->compare(o, "co-op", "coop"), 1);
  EXPECT_EQ(o->compareNoCase(o, "a", "A"), -544);
  EXPECT_EQ(o->compareN(o, "abcx", "abcy", 3), 0);
  EXPECT_EQ(o->binaryCompareNoCase(o, "abc", "ABD"), -1);
  EXPECT_EQ(o->countedCompare(o, "Smi", 3, "Smith", 5, 0), -1024);
}

TEST_F(LdCompare, MissingWeightTableFallsBackToBytes) {
  FixtureOptions opt;
  opt.id = 5000;
  std::string path = dir.add("NOW.LD", buildFixture(opt));
  LdObject *n = nullptr;
  // Flags 0 load no weight table, so the results are byte differences. LDEXSTRCMP_ still reports
  // the shorter string as -1024.
  uint8_t flags = 0;
  ASSERT_EQ(LDLOADOBJ(&n, path.c_str(), &flags), 0);
  EXPECT_EQ(LDSTRCOLL_(n, "co-op", "coop"), '-' - 'o');
  EXPECT_EQ(LDSTRCOLLI_(n, "abc", "ABD"), -1);
  EXPECT_EQ(LDSTRNCOLL_(n, "abcx", "abcy", 3), 0);
  EXPECT_EQ(LDEXSTRCMP_(n, "ab", 2, "abc", 3, 1), -1024);

  /* Only table 5 loaded: the case-blind forms stay case-blind (table 5
     * ranks capitals at the primary level), the others collate. */
  opt.id = 5001;
  path = dir.add("ONLY5.LD", buildFixture(opt));
  LdObject *w = nullptr;
  // Bit 0x01 asks for table 5 alone.
  flags = 0x01;
  ASSERT_EQ(LDLOADOBJ(&w, path.c_str(), &flags), 0);
  EXPECT_EQ(LDSTRCOLL_(w, "a", "A"), -1);
  EXPECT_EQ(LDSTRCOLL_(w, "co-op", "coop"), 1);
  // The result is 0 and not a case code, because this compare goes by upper-case bytes when table
  // 6 is absent.
  EXPECT_EQ(LDSTRCOLLI_(w, "abc", "ABC"), 0);
  EXPECT_EQ(LDSTRNCOLLI_(w, "abcx", "ABCy", 3), 0);
  EXPECT_EQ(LDSTRCOLLI_(w, "abc", "ABD"), -1);
}
