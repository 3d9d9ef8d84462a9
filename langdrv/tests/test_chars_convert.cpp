// Character classes, case mapping, base characters and code-page
// conversion on the hand-built driver (primary 1252, alternate 437).
#include "ld_fixture.h"

using namespace ldtest;

namespace {

// Loads one hand-built driver with all eight flag bits set and holds the character and string
// calls to fixed expected values. SetUp loads the object o for each test and TearDown releases it.
// Character calls take a uint16_t, and rows such as 0x0141 show that the high byte is dropped.
// String calls change the buffer in place or fill a second one, and conversions report a loss: 256
// added to a character result, 1 returned for a string. The last test loads a second driver
// without the optional tables.
class LdChars : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string path = dir.add("FIXTURE.LD", buildFixture());
    uint8_t flags = 0xFF;
    ASSERT_EQ(LDLOADOBJ(&o, path.c_str(), &flags), 0);
  }
  void TearDown() override { releaseAll(); }
  DriverDir dir;
  LdObject *o = nullptr;
};

} // namespace

TEST_F(LdChars, ClassesAndSingleCharacterTables) {
  // The definition byte agrees with the class columns: 0x01 goes with digit, 0x02 with upper, 0x04
  // with lower, and 0 with none of them.
  struct Case {
    uint16_t ch;
    uint16_t alnum, alpha, digit, upper, lower, def, toUpper, toLower, soundex;
  } cases[] = {
      {'a', 1, 1, 0, 0, 1, 0x04, 'A', 'a', 0},
      {'B', 1, 1, 0, 1, 0, 0x02, 'B', 'b', 1},
      {'7', 1, 0, 1, 0, 0, 0x01, '7', '7', 0},
      {'-', 0, 0, 0, 0, 0, 0x00, '-', '-', 0},
      {AE, 1, 1, 0, 0, 1, 0x04, AE_CAP, AE, 0},
      {UE_CAP, 1, 1, 0, 1, 0, 0x02, UE_CAP, UE, 0},
      {'s', 1, 1, 0, 0, 1, 0x04, 'S', 's', 2},
      {0x0141, 1, 1, 0, 1, 0, 0x02, 'A', 'a', 4}, /* only the low byte counts: 'A' */
      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(LDISCHARALPHANUMERIC(o, c.ch), c.alnum) << c.ch;
    EXPECT_EQ(LDISCHARALPHA(o, c.ch), c.alpha) << c.ch;
    EXPECT_EQ(LDISCHARDIGIT(o, c.ch), c.digit) << c.ch;
    EXPECT_EQ(LDISCHARUPPER(o, c.ch), c.upper) << c.ch;
    EXPECT_EQ(LDISCHARLOWER(o, c.ch), c.lower) << c.ch;
    EXPECT_EQ(LDGETCHARDEFINITION(o, c.ch), c.def) << c.ch;
    EXPECT_EQ(LDCHARTOUPPER(o, c.ch), c.toUpper) << c.ch;
    EXPECT_EQ(LDCHARTOLOWER(o, c.ch), c.toLower) << c.ch;
    // For 0x0141 the expected code is 0 whatever the row's last column holds, because the low byte
    // 0x41 is 'A'. The code 4 belongs to 'L', checked below.
    EXPECT_EQ(LDCHARTOSOUNDEX(o, c.ch), c.ch == 0x0141 ? 0 : c.soundex) << c.ch;
  }
  EXPECT_EQ(LDCHARTOSOUNDEX(o, 'L'), 4);
  EXPECT_EQ(LDCHARTOLICS(o, UE), 0xFC);
  EXPECT_EQ(LDLICSTOCHAR(o, 0xFC), UE);
  EXPECT_EQ(LDCHARTOLICS(o, 0x141), 'A');
}

TEST_F(LdChars, BaseCharacters) {
  struct Case {
    // A base of two letters is packed with the first in the low byte: 'a' | 'e' << 8 is 0x6561.
    uint16_t ch, base;
  } cases[] = {
      {E_ACUTE, 'e'}, /* table 12 */
      {UE_CAP, 'U'},
      {'x', 'x'},
      {AE, 'a' | ('e' << 8)}, /* table 3: both letters in one result */
      {AE_CAP, 'A' | ('E' << 8)},
      {0xB5, 0xB5}, /* table 12 says 0, table 3 has nothing: itself */
      {0, 0},
      {0x0100 | E_ACUTE, 'e'},
  };
  for (const Case &c : cases) EXPECT_EQ(LDCHARTOBASE(o, c.ch), c.base) << c.ch;
}

TEST_F(LdChars, StringCaseMapping) {
  char s[] = "ab\xE4-Z";
  EXPECT_EQ(LDSTRTOUPPER(o, s), s);
  EXPECT_STREQ(s, "AB\xC4-Z");
  // The way back does not restore the start: the Z that was a capital from the beginning comes
  // back as z.
  EXPECT_EQ(LDSTRTOLOWER(o, s), s);
  EXPECT_STREQ(s, "ab\xE4-z");
  char empty[] = "";
  EXPECT_EQ(LDSTRTOUPPER(o, empty), empty);
  EXPECT_EQ(empty[0], 0);

  /* The counted forms map exactly n bytes, the zero and what follows it too. */
  char buf[6] = {'a', 'b', 0, 'c', 'd', 'e'};
  // Five bytes end just before the last 'e', which therefore stays small while 'c' and 'd' behind
  // the zero are mapped.
  EXPECT_EQ(LDSTRNTOUPPER(o, buf, 5), buf);
  const char want[6] = {'A', 'B', 0, 'C', 'D', 'e'};
  EXPECT_EQ(std::memcmp(buf, want, 6), 0);
  EXPECT_EQ(LDSTRNTOLOWER(o, buf, 0), buf);
  EXPECT_EQ(std::memcmp(buf, want, 6), 0);
  LDSTRNTOLOWER(o, buf, 6);
  const char low[6] = {'a', 'b', 0, 'c', 'd', 'e'};
  EXPECT_EQ(std::memcmp(buf, low, 6), 0);
}

TEST_F(LdChars, CharacterConversion) {
  EXPECT_EQ(LDCHARTOALT(o, UE), 0x81);
  EXPECT_EQ(LDCHARTOALT(o, 0x81), '?' + 256); /* undefined in 1252: substitute + 256 */
  // Ü has no exact counterpart in the fixture, so the result is the substitute 'U' (0x55) with the
  // loss mark: 0x155.
  EXPECT_EQ(LDCHARTOALT(o, UE_CAP), 'U' + 256);
  EXPECT_EQ(LDCHARTOPRIM(o, 0x81), UE);
  EXPECT_EQ(LDCHARTOALT(o, 0x07), 0x07); /* below 0x80: unchanged */
  EXPECT_EQ(LDCHARTOALT(o, 0x0100 | UE), 0x81);
  // LDCHARCONVERT takes a table of 16-bit entries instead of the object, so the table passed in
  // sets the direction.
  const uint16_t *t = reinterpret_cast<const uint16_t *>(o->tables[LD_TABLE_TOPRIM]);
  EXPECT_EQ(LDCHARCONVERT(t, 0x84), AE);
  EXPECT_EQ(LDCHARCONVERT(o->ansiToOem, UE), 0x81); /* ANSI primary: ansiToOem is table 10 */

  // Each byte is read once in either code page. 0x81 is undefined in the primary page but ü in the
  // alternate one, hence 0 and 1; a substitute, as for Ü, counts as absent.
  struct Case {
    uint16_t ch, toAlt, toPrim;
  } tests[] = {{UE, 1, 0}, {0x81, 0, 1}, {0, 0, 0}, {'a', 1, 1}, {0x07, 1, 1}, {UE_CAP, 0, 0}};
  for (const Case &c : tests) {
    EXPECT_EQ(LDISPRIMCHARINALTCP(o, c.ch), c.toAlt) << c.ch;
    EXPECT_EQ(LDISALTCHARINPRIMCP(o, c.ch), c.toPrim) << c.ch;
  }
}

TEST_F(LdChars, StringConversion) {
  char ascii[] = "plain ASCII text";
  EXPECT_EQ(LDSTRTOALT(o, ascii), 0);
  EXPECT_STREQ(ascii, "plain ASCII text");

  char s[] = "M\xFC"
             "ller\x07";
  EXPECT_EQ(LDSTRTOALT(o, s), 0);
  EXPECT_STREQ(s, "M\x81ller\x07"); /* in place: the control byte stays */
  EXPECT_EQ(LDSTRTOPRIM(o, s), 0);
  EXPECT_STREQ(s, "M\xFCller\x07");

  // The literal is split because \xDC would otherwise take the b and e of "ber" as further hex
  // digits.
  char lossy[] = "\xDC"
                 "ber";
  EXPECT_EQ(LDSTRTOALT(o, lossy), 1);
  EXPECT_STREQ(lossy, "Uber");

  char dst[32];
  // The result is 0 although 0x07 became '*': that table entry carries no loss mark.
  EXPECT_EQ(LDSTRTOALTSTR(o, "M\xFC\x07", dst), 0);
  EXPECT_STREQ(dst, "M\x81*"); /* the copy looks up every byte */
  EXPECT_EQ(LDSTRCONVERTSTR(reinterpret_cast<const uint16_t *>(o->tables[10]), "\xDC", dst), 1);
  EXPECT_STREQ(dst, "U");

  /* n bytes in place and copied, a zero byte among them */
  char buf[8] = {'a', (char)UE, 0, (char)AE, 'x', 'y', 'z', 'w'};
  // The zero byte is no loss here, unlike in the copying form below, which looks it up and returns
  // 1.
  EXPECT_EQ(LDSTRNTOALT(o, buf, 4), 0);
  const char inPlace[8] = {'a', (char)0x81, 0, (char)0x84, 'x', 'y', 'z', 'w'};
  EXPECT_EQ(std::memcmp(buf, inPlace, 8), 0);
  char copy[8];
  // The 0x55 filling would reveal a byte written behind the fourth one.
  std::memset(copy, 0x55, sizeof copy);
  const char src[4] = {'a', (char)UE, 0, 'b'};
  EXPECT_EQ(LDSTRNTOALTSTR(o, src, copy, 4), 1); /* the zero byte has no exact entry */
  const char want[8] = {'a', (char)0x81, 0, 'b', 0x55, 0x55, 0x55, 0x55};
  EXPECT_EQ(std::memcmp(copy, want, 8), 0); /* no terminator added */
  EXPECT_EQ(LDSTRNTOALT(o, buf, 0), 0);
  // Twenty plain bytes put the ü at index 20, so a long unchanged run must not end the conversion
  // early.
  char longAscii[] = "0123456789abcdefghij\xFC";
  EXPECT_EQ(LDSTRNTOALT(o, longAscii, (uint16_t)std::strlen(longAscii)), 0);
  EXPECT_EQ((uint8_t)longAscii[20], 0x81);
}

TEST_F(LdChars, StringTests) {
  // An empty string has no byte that could fail, so it passes, while the zero character on its own
  // does not.
  EXPECT_EQ(LDISPRIMSTRINALTCP(o, ""), 1);
  EXPECT_EQ(LDISPRIMCHARINALTCP(o, 0), 0);
  EXPECT_EQ(LDISPRIMSTRINALTCP(o, "M\xFCller"), 1);
  EXPECT_EQ(LDISPRIMSTRINALTCP(o, "\xDC"
                                  "ber"),
            0);
  EXPECT_EQ(LDISALTSTRINPRIMCP(o, "\x81\x84"), 1);
  EXPECT_EQ(LDISALTSTRINPRIMCP(o, "\x81\x90"), 0);
  EXPECT_EQ(LDISPRIMSTRNINALTCP(o, "\xDC", 0), 1);
  EXPECT_EQ(LDISPRIMSTRNINALTCP(o, "a\0\xDC", 3), 0); /* the counted test goes past a zero */
  EXPECT_EQ(LDISPRIMSTRNINALTCP(o, "a\0\xDC", 2), 1);
  const uint16_t *t = reinterpret_cast<const uint16_t *>(o->tables[10]);
  EXPECT_EQ(LDISSTRCONVERT(t, "\xFC"), 1);
  EXPECT_EQ(LDISSTRNCONVERT(t, "\xDC", 1), 0);
  EXPECT_EQ(LDISCHARCONVERT(t, 0x07), 1);
}

TEST_F(LdChars, MissingTablesAnswerWithoutReading) {
  // Its own id makes this a separate object; with the fixture's default id the load could answer
  // with o, which already has the tables.
  std::string path = dir.add("BARE.LD", [] {
    FixtureOptions opt;
    opt.id = 9;
    return buildFixture(opt);
  }());
  LdObject *b = nullptr;
  uint8_t flags = 0;
  ASSERT_EQ(LDLOADOBJ(&b, path.c_str(), &flags), 0);
  EXPECT_EQ(LDCHARTOSOUNDEX(b, 'b'), 0);
  EXPECT_EQ(LDCHARTOLICS(b, 'b'), 0);
  EXPECT_EQ(LDCHARTOBASE(b, AE), 'a' | ('e' << 8)); /* no table 12: straight to table 3 */
  EXPECT_EQ(LDCHARTOBASE(b, E_ACUTE), E_ACUTE);
  // Without a conversion table the character comes back unchanged but marked as lossy; the string
  // form below likewise returns 1 and leaves the bytes alone.
  EXPECT_EQ(LDCHARTOALT(b, UE), UE + 256);
  char s[] = "\xFC"
             "a";
  EXPECT_EQ(LDSTRTOALT(b, s), 1);
  EXPECT_STREQ(s, "\xFC"
                  "a");
  // Plain ASCII needs no table to count as convertible.
  EXPECT_EQ(LDISPRIMSTRINALTCP(b, "abc"), 1);
}
