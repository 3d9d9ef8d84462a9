// The drivers the library carries: loading them from the library's
// resources and from files, enumeration and lookup by id, their conversion
// tables against iconv, and their dictionary orders.
#include "ld_fixture.h"

#include <algorithm>
#include <iconv.h>
#include <thread>

using namespace ldtest;

namespace {

// What the header of a carried driver must say; primary and alternate are code pages, kind is the
// compareKind that selects collating (2) or binary (1) routines.
struct Shipped {
  const char *name;
  uint16_t id, primary, alternate;
  uint8_t primarySet, alternateSet, kind;
};
// Names are spelled as the headers store them, "intl" and "ascii" in small letters, because the
// header check compares them exactly.
const Shipped kShipped[] = {
    {"DEUTSCH", 1, 437, 1252, 1, 2, 2},  {"intl", 2, 850, 1252, 1, 2, 2},  {"NORDIC", 3, 865, 1252, 1, 2, 2},
    {"ANSIINTL", 4, 1252, 850, 2, 1, 2}, {"ascii", 5, 437, 1252, 1, 2, 1},
};

// Builds the name iconv knows a code page by: 437 becomes "CP437", while 1252 goes by its Windows
// name.
std::string iconvName(uint16_t cp) { return cp == 1252 ? "WINDOWS-1252" : "CP" + std::to_string(cp); }

/* One byte through iconv: the converted byte, or -1 when it has no counterpart. */
int iconvByte(iconv_t cd, uint8_t b) {
  char in[1] = {(char)b}, out[8];
  char *ip = in, *op = out;
  size_t il = 1, ol = sizeof out;
  // Puts the descriptor back in its initial state, since one descriptor serves all 255 bytes of a
  // table and a failed byte must not affect the next.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &ip, &il, &op, &ol) == (size_t)-1 || il != 0) return -1;
  // A call without input makes iconv write out anything it still holds back, so that the length
  // test below sees the complete result.
  if (iconv(cd, nullptr, nullptr, &op, &ol) == (size_t)-1) return -1;
  // Just a single output byte counts as a counterpart. The cast keeps it positive: 0xE4 returns
  // 228, which cannot be mistaken for -1.
  return (op - out) == 1 ? (uint8_t)out[0] : -1;
}

// Source strings are UTF-8, but the library compares bytes of the driver's code page. The text has
// to be representable in cp, as conversion stops at the first character that is not.
std::string fromUtf8(const std::string &s, uint16_t cp) {
  iconv_t cd = iconv_open(iconvName(cp).c_str(), "UTF-8");
  std::string out(s.size() * 2 + 4, '\0');
  char *ip = const_cast<char *>(s.data()), *op = out.data();
  size_t il = s.size(), ol = out.size();
  iconv(cd, &ip, &il, &op, &ol);
  iconv_close(cd);
  // iconv lowers ol by the bytes it wrote, so the size minus the rest is the converted length.
  out.resize(out.size() - ol);
  return out;
}

class LdShipped : public ::testing::Test {
 protected:
  void TearDown() override { releaseAll(); }
  // Loads by name with no other library given, asking for every table by default. A successful
  // call adds a usage even if the object was already loaded; tests leave those to TearDown.
  LdObject *res(const char *name, uint8_t flags = 0xFF, uint16_t *rc = nullptr) {
    LdObject *o = nullptr;
    uint16_t r = LDLOADRESOBJ(&o, name, &flags, nullptr);
    if (rc) *rc = r;
    return o;
  }
  DriverDir dir;
};

} // namespace

TEST_F(LdShipped, HeadersAndResourceLoading) {
  for (const Shipped &s : kShipped) {
    LdObject *o = res(s.name);
    ASSERT_NE(o, nullptr) << s.name;
    EXPECT_EQ(o->header.id, s.id);
    EXPECT_EQ(o->header.primaryCodePage, s.primary);
    EXPECT_EQ(o->header.alternateCodePage, s.alternate);
    EXPECT_EQ(o->header.primaryCharSet, s.primarySet);
    EXPECT_EQ(o->header.alternateCharSet, s.alternateSet);
    EXPECT_EQ(o->header.compareKind, s.kind);
    EXPECT_EQ(o->header.version, 1);
    EXPECT_EQ(o->header.supported, 0x1FFF);
    // Thirteen tables plus the end entry that gives table 12 its size.
    EXPECT_EQ(o->header.count, 14);
    EXPECT_STREQ(o->header.name, s.name);
    // Lookup by name refuses more than 8 characters, so a longer header name could not be asked
    // for.
    EXPECT_LE(std::strlen(o->header.name), 8u);
    EXPECT_LE(std::strlen(o->header.description), 19u);
    EXPECT_EQ(o->sourceKind, LD_SOURCE_RESOURCE);
    // For a resource the source is the library's name; it is what a later table load goes back to.
    EXPECT_STREQ(o->source, "KLD01.DLL");
    EXPECT_EQ(o->reader, nullptr);
    EXPECT_EQ(o->loaded, 0x1FFF);
    /* the OEM-primary drivers convert OEM to ANSI through table 10 */
    const uint16_t *t10 = reinterpret_cast<const uint16_t *>(o->tables[10]);
    // Table 10 runs from primary to alternate. DEUTSCH is OEM first, so it fills oemToAnsi;
    // ANSIINTL is ANSI first, so the same table fills ansiToOem.
    EXPECT_EQ(s.primarySet == 1 ? o->oemToAnsi : o->ansiToOem, t10);
  }
}

TEST_F(LdShipped, NamesAreCaseBlindAndNeverPaths) {
  LdObject *a = res("deutsch");
  ASSERT_NE(a, nullptr);
  // The request was in small letters; the header keeps the driver's own spelling.
  EXPECT_STREQ(a->header.name, "DEUTSCH");
  // The file really exists on the driver path, so the refusals below come from the form of the
  // name and not from a missing file.
  std::string p = dir.add("EVIL.LD", buildFixture());
  (void)p;
  for (const char *bad : {"../drivers/EVIL", "drivers/EVIL", "EVIL.LD", "TOOLONGNM", "", "a\\b"}) {
    uint16_t rc = 0;
    EXPECT_EQ(res(bad, 0, &rc), nullptr) << bad;
    // LD_ERR_NOTFOUND rather than LD_ERR_OPEN shows that a malformed name is turned away before a
    // file is tried; a well-formed unknown name gets as far as the open.
    EXPECT_EQ(rc, LD_ERR_NOTFOUND) << bad;
  }
  uint8_t head[61];
  EXPECT_EQ(LDREADRESOBJINFO(head, "../x", nullptr), (int16_t)LD_ERR_NOTFOUND);
}

TEST_F(LdShipped, ResourceLoadFallsBackToLdPath) {
  FixtureOptions opt;
  dir.add("fixture.LD", buildFixture(opt)); /* the case of the file name does not matter */
  uint16_t rc = 0;
  LdObject *o = res("FIXTURE", 0x01, &rc);
  ASSERT_NE(o, nullptr) << rc;
  EXPECT_EQ(o->sourceKind, LD_SOURCE_FILE);
  EXPECT_TRUE(LDISOBJTABLELOADED(o, 5));
  EXPECT_EQ(res("NOSUCH", 0, &rc), nullptr);
  // The library has no such resource, so the code comes from the second step, the attempt to open
  // NOSUCH.LD on LDPATH.
  EXPECT_EQ(rc, LD_ERR_OPEN);
  dir.setLdPath("");
  EXPECT_EQ(res("NOSUCH", 0, &rc), nullptr);
  EXPECT_EQ(rc, LD_ERR_NOTFOUND);
  /* another library that does not exist: the file attempt still runs */
  dir.setLdPath(dir.drivers());
  LdObject *f = nullptr;
  uint8_t flags = 0;
  EXPECT_EQ(LDLOADRESOBJ(&f, "FIXTURE", &flags, "OTHER.DLL"), 0);
  // The file found by the fallback has the id, revision and name of the object already loaded, so
  // the call shares it.
  EXPECT_EQ(f, o);
}

TEST_F(LdShipped, ResourceAndFileAreOneObject) {
  LdObject *r = res("NORDIC", 0x00);
  ASSERT_NE(r, nullptr);
  // A byte-for-byte copy of the carried driver under another file name: identity comes from the
  // header, not from where the bytes lie.
  std::string path = dir.add("COPY.LD", readBytes(shippedDriverPath("NORDIC")));
  LdObject *f = nullptr;
  uint8_t flags = 0x20;
  ASSERT_EQ(LDLOADOBJ(&f, path.c_str(), &flags), 0);
  EXPECT_EQ(f, r);
  EXPECT_EQ(LDGETLDOBJUSAGE(r), 2);
  EXPECT_TRUE(LDISOBJTABLELOADED(r, 10));
  // The object keeps the source it was first loaded from, although the table added by the second
  // load (flag 0x20, table 10) was asked for through the file.
  EXPECT_EQ(r->sourceKind, LD_SOURCE_RESOURCE);
  /* a later table load reads the resource again */
  LDUNLOADOBJ(&f);
  EXPECT_EQ(LDLOADOBJTABLE(r, 7), 0);
  EXPECT_TRUE(LDISOBJTABLELOADED(r, 7));
  EXPECT_EQ(r->reader, nullptr);
}

TEST_F(LdShipped, HeaderInfoFromResourceOrFile) {
  uint8_t head[61] = {};
  EXPECT_EQ(LDREADRESOBJINFO(head, "ANSIINTL", nullptr), 0);
  EXPECT_EQ(head[0], 4);
  EXPECT_STREQ(reinterpret_cast<char *>(head + 37), "ANSIINTL");
  FixtureOptions opt;
  opt.id = 300;
  // The file is found by its file name. The header inside still has the fixture's own name, which
  // the lookup does not use.
  dir.add("FILEONLY.LD", buildFixture(opt));
  EXPECT_EQ(LDREADRESOBJINFO(head, "FILEONLY", nullptr), 0);
  // An id above 255 needs both bytes: 300 is 0x012C, stored as 44 and 1.
  EXPECT_EQ(head[0] | (head[1] << 8), 300);
  // Reading a header passes on the system's code for a failed open, while a load of the same name
  // gives LD_ERR_OPEN.
  EXPECT_EQ(LDREADRESOBJINFO(head, "NOSUCH", nullptr), ENOENT);
  dir.setLdPath("");
  EXPECT_EQ(LDREADRESOBJINFO(head, "FILEONLY", nullptr), (int16_t)LD_ERR_NOTFOUND);
}

TEST_F(LdShipped, EnumerationListsLibraryThenFiles) {
  dir.add("ZETA.LD", buildFixture());
  // The extension is matched without regard to case, and notes.txt must not turn up in the list.
  dir.add("alpha.ld", buildFixture());
  dir.add("notes.txt", {1, 2, 3});
  std::vector<std::string> names;
  LdSearch s{};
  for (uint16_t rc = LDFINDFIRSTRESOBJ(&s); rc == 0; rc = LDFINDNEXTRESOBJ(&s)) names.push_back(s.name);
  // The carried drivers come in their library order, not sorted. ZETA stands before alpha, which
  // is also byte order, since capitals precede small letters there.
  std::vector<std::string> want = {"DEUTSCH", "intl", "NORDIC", "ANSIINTL", "ascii", "ZETA", "alpha"};
  EXPECT_EQ(names, want);
  // A finished search stays finished when it is asked again.
  EXPECT_EQ(LDFINDNEXTRESOBJ(&s), LD_ERR_NOTFOUND);

  dir.setLdPath("");
  names.clear();
  LdSearch e{};
  for (uint16_t rc = LDFINDFIRSTRESOBJ(&e); rc == 0; rc = LDFINDNEXTRESOBJ(&e)) names.push_back(e.name);
  EXPECT_EQ(names.size(), 5u);

  /* the file phase belongs to the task that started it */
  dir.setLdPath(dir.drivers());
  LdSearch t{};
  // module is set while the search is still in the library. Stepping until it is cleared leaves t
  // on the first file, which is where the file phase starts.
  uint16_t rc = LDFINDFIRSTRESOBJ(&t);
  while (rc == 0 && t.module) rc = LDFINDNEXTRESOBJ(&t);
  ASSERT_EQ(rc, 0);
  EXPECT_STREQ(t.name, "ZETA");
  uint16_t other = 0;
  // The same LdSearch is continued from another thread. The struct alone is not enough: the call
  // must fail and must not move the search on, so the owner still gets alpha afterwards.
  std::thread th([&] { other = LDFINDNEXTRESOBJ(&t); });
  th.join();
  EXPECT_EQ(other, LD_ERR_NOTFOUND);
  EXPECT_EQ(LDFINDNEXTRESOBJ(&t), 0);
  EXPECT_STREQ(t.name, "alpha");

  /* a library that cannot be loaded */
  LdSearch bad{};
  bad.library = "NOSUCH.DLL";
  EXPECT_EQ(LDFINDFIRSTRESOBJ(&bad), LD_ERR_NOTFOUND);
}

TEST_F(LdShipped, NameById) {
  FixtureOptions big, mid;
  big.id = 300;
  big.name = "BIGID";
  mid.id = 150;
  mid.name = "MIDID";
  dir.add("BIGID.LD", buildFixture(big));
  dir.add("MIDID.LD", buildFixture(mid));
  // Ids held by the library are answered from its map, others by reading the headers of the files.
  // On failure the name stays empty.
  struct Case {
    uint16_t id;
    int16_t rc;
    const char *name;
  } cases[] = {
      {1, 0, "DEUTSCH"},
      {2, 0, "intl"},
      {4, 0, "ANSIINTL"},
      {5, 0, "ascii"},
      {300, 0, "BIGID"},
      {150, 0, "MIDID"}, /* the library does not name it: the files do */
      {250, (int16_t)LD_ERR_NOTFOUND, ""},
      {0, (int16_t)LD_ERR_NOTFOUND, ""},
  };
  for (const Case &c : cases) {
    LdSearch s{};
    s.id = c.id;
    EXPECT_EQ(LDGETRESNAMEBYID(&s), c.rc) << c.id;
    EXPECT_STREQ(s.name, c.name) << c.id;
  }
  /* a driver file whose header cannot be read ends the scan with its code */
  dir.add("AAA.LD", std::vector<uint8_t>(30, 1));
  LdSearch cut{};
  cut.id = 300;
  EXPECT_EQ(LDGETRESNAMEBYID(&cut), (int16_t)LD_ERR_READ);
  EXPECT_STREQ(cut.name, "");
  cut.id = 1; /* the library's map answers before any file is read */
  EXPECT_EQ(LDGETRESNAMEBYID(&cut), 0);
  EXPECT_STREQ(cut.name, "DEUTSCH");

  dir.setLdPath("");
  LdSearch s{};
  s.id = 300;
  EXPECT_EQ(LDGETRESNAMEBYID(&s), (int16_t)LD_ERR_NOTFOUND);
}

TEST_F(LdShipped, ConversionsMatchIconv) {
  for (const Shipped &s : kShipped) {
    // 0x60 asks for the two conversion tables, 10 and 11.
    LdObject *o = res(s.name, 0x60);
    ASSERT_NE(o, nullptr);
    struct Dir {
      uint16_t from, to;
      int table;
    } dirs[] = {{s.primary, s.alternate, 10}, {s.alternate, s.primary, 11}};
    // Both directions are compared with iconv separately, because bytes without a counterpart
    // differ between them and one table cannot be derived from the other.
    for (const Dir &d : dirs) {
      iconv_t cd = iconv_open(iconvName(d.to).c_str(), iconvName(d.from).c_str());
      ASSERT_NE(cd, (iconv_t)-1);
      // Entries are 16 bits wide. An exact counterpart is in the low byte with a high byte of 0,
      // such as 0x00FC; a substitute is in the high byte with a low byte of 0, such as 'A' << 8 =
      // 0x4100.
      const uint16_t *t = reinterpret_cast<const uint16_t *>(o->tables[d.table]);
      EXPECT_EQ(t[0], 0);
      for (int b = 1; b < 256; ++b) {
        int want = iconvByte(cd, (uint8_t)b);
        uint16_t e = t[b];
        // An exact match must equal the whole entry, so a stray high byte fails too. Otherwise the
        // low byte has to be 0 and some substitute must be present.
        if (want > 0) {
          EXPECT_EQ(e, want) << s.name << " table " << d.table << " byte " << b;
        } else {
          EXPECT_EQ(e & 0xFF, 0) << s.name << " table " << d.table << " byte " << b;
          EXPECT_NE(e >> 8, 0) << s.name << " substitute of byte " << b;
        }
      }
      iconv_close(cd);
    }
  }
}

TEST_F(LdShipped, GermanDictionaryOrder) {
  // The three drivers have primary code pages 437, 1252 and 850. The same words reach them as
  // different bytes and must still sort alike.
  for (const char *name : {"DEUTSCH", "ANSIINTL", "intl"}) {
    LdObject *o = res(name);
    ASSERT_NE(o, nullptr);
    uint16_t cp = o->header.primaryCodePage;
    auto coll = [&](const char *a, const char *b) {
      return LDSTRCOLLI_(o, fromUtf8(a, cp).c_str(), fromUtf8(b, cp).c_str());
    };
    struct Case {
      const char *a, *b;
      int sign;  /* of LDSTRCOLLI_(a, b) */
      // The magnitude of a result tells what kind of difference decided it, so some cases fix it:
      // "Strasse" against "Straße" must give exactly -256, while "Bar" against "Bär" may lie
      // anywhere from -287 to -257.
      int level; /* expected magnitude; 0 any, 1 an accent (257..287) */
    } cases[] = {
        {"Bar", "Bär", -1, 1},
        {"Bär", "Bars", -1, 1024},
        {"Muller", "Müller", -1, 0},
        {"Mueller", "Müller", -1, 0},
        {"Ofen", "Öl", -1, 0},
        {"Strasse", "Straße", -1, 256},
        {"Straße", "Strassen", -1, 1024},
        {"apfel", "Apfel", -1, 544},
        {"coop", "co-op", -1, 0},
        {"Zug", "Äpfel", 1, 0},
        {"abc", "abd", -1, 0},
        {"9", "a", -1, 0},
        {"a b", "ab", -1, 0},
    };
    for (const Case &c : cases) {
      int r = coll(c.a, c.b);
      EXPECT_EQ(r < 0 ? -1 : (r > 0 ? 1 : 0), c.sign) << name << ": " << c.a << " / " << c.b << " = " << r;
      bool levelOk =
          c.level == 0 || (c.level == 1 ? std::abs(r) >= 257 && std::abs(r) <= 287 : std::abs(r) == c.level);
      EXPECT_TRUE(levelOk) << name << ": " << c.a << " / " << c.b << " = " << r;
      // Swapping the words must turn the sign and keep the magnitude; an order that fails this is
      // of no use for sorting.
      EXPECT_EQ(-coll(c.b, c.a), r) << name << ": " << c.a << " / " << c.b;
    }
    EXPECT_EQ(coll("coop", "co-op"), -1); /* the hyphen is the first character after "co" */
    /* the case-sensitive form puts small letters before capitals */
    EXPECT_LT(LDSTRCOLL_(o, "apfel", "Apfel"), 0);
    // Case decides just between words that are otherwise equal: "Apfel" comes after "apfel" but
    // still before "banane".
    EXPECT_LT(LDSTRCOLL_(o, "Apfel", "banane"), 0);
  }
}

TEST_F(LdShipped, NordicLettersAfterZ) {
  LdObject *n = res("NORDIC");
  LdObject *d = res("DEUTSCH");
  ASSERT_NE(n, nullptr);
  ASSERT_NE(d, nullptr);
  auto coll = [](LdObject *o, const char *a, const char *b) {
    // Each driver gets the words in its own primary code page, 865 for NORDIC and 437 for DEUTSCH.
    return LDSTRCOLLI_(o, fromUtf8(a, o->header.primaryCodePage).c_str(),
                       fromUtf8(b, o->header.primaryCodePage).c_str());
  };
  std::vector<std::string> words = {"ödla", "zebra", "ära", "åre", "ære", "øre", "apa", "odla"};
  auto sorted = [&](LdObject *o) {
    std::vector<std::string> w = words;
    // std::sort needs a strict order, hence the test for below 0: equal words must not count as
    // less than each other.
    std::sort(w.begin(), w.end(),
              [&](const std::string &a, const std::string &b) { return coll(o, a.c_str(), b.c_str()) < 0; });
    return w;
  };
  // å, ä, æ, ö and ø are letters of their own behind z here, so "zebra" precedes all words that
  // begin with them, while "odla" with a plain o stays in front.
  EXPECT_EQ(sorted(n),
            (std::vector<std::string>{"apa", "odla", "zebra", "åre", "ära", "ære", "ödla", "øre"}));
  EXPECT_LT(coll(d, "åre", "zebra"), 0); /* in German å is an a */
}

TEST_F(LdShipped, CharacterTablesOfTheGermanDriver) {
  LdObject *o = res("DEUTSCH");
  ASSERT_NE(o, nullptr);
  const uint8_t ae = 0x84, AE = 0x8E, sz = 0xE1, ue = 0x81; /* code page 437 */
  EXPECT_EQ(LDCHARTOUPPER(o, ae), AE);
  EXPECT_EQ(LDCHARTOLOWER(o, AE), ae);
  // ß has no capital in this code page and maps to itself, yet it still counts as a small letter.
  EXPECT_EQ(LDCHARTOUPPER(o, sz), sz);
  EXPECT_EQ(LDISCHARLOWER(o, sz), 1);
  EXPECT_EQ(LDISCHARALPHA(o, 0xB3), 0); /* box drawing */
  EXPECT_EQ(LDCHARTOBASE(o, ae), 'a');
  // Two base letters share one value, the first in the low byte: 0x7373 for "ss". A single base
  // letter leaves the high byte 0.
  EXPECT_EQ(LDCHARTOBASE(o, sz), 's' | ('s' << 8));
  // An umlaut gets the code 0 of the vowels, and ç below gets the 2 of c, so accents do not change
  // a soundex code.
  EXPECT_EQ(LDCHARTOSOUNDEX(o, ue), 0);
  EXPECT_EQ(LDCHARTOSOUNDEX(o, 0x87 /* ç */), 2);
  EXPECT_EQ(LDCHARTOSOUNDEX(o, 'M'), 5);
  EXPECT_EQ(LDCHARTOLICS(o, ue), 0xFC);
  EXPECT_EQ(LDLICSTOCHAR(o, 0xFC), ue);
  EXPECT_EQ(LDLICSTOCHAR(o, 0xC0), 'A'); /* LICS A grave: no counterpart in 437, its base letter */
  EXPECT_EQ(LDLICSTOCHAR(o, 0xD7), '?'); /* LICS OE: no counterpart, no base letter */
  EXPECT_EQ(LDCHARTOALT(o, ue), 0xFC);
  // The table keeps a substitute in its high byte; the function returns it in the low byte and
  // adds 256 as a mark: 0x3F + 0x100 = 0x13F. The exact conversion above has no such mark.
  EXPECT_EQ(LDCHARTOALT(o, 0xB3), '?' + 256);
}

TEST_F(LdShipped, EveryDriverKeepsTheFormatRules) {
  auto le = [](const std::vector<uint8_t> &d, size_t at) { return (unsigned)(d[at] | (d[at + 1] << 8)); };
  for (const Shipped &s : kShipped) {
    std::vector<uint8_t> d = readBytes(shippedDriverPath(s.name));
    // 61 header bytes and 14 offsets of 2 bytes make 89. Stopping here on a shorter file keeps the
    // fixed indexes below within the data.
    ASSERT_GE(d.size(), 89u) << s.name;
    EXPECT_EQ(d[14], 1) << s.name; /* version */
    EXPECT_EQ(d[15], 1) << s.name; /* reserved */
    EXPECT_GE(d[16], 1) << s.name;
    EXPECT_LE(d[16], 6) << s.name;
    // The description takes bytes 17-36 and the name 37-56; a 0 in the last byte of each
    // guarantees a terminated string.
    EXPECT_EQ(d[17 + 19], 0) << s.name; /* description and name end inside their fields */
    EXPECT_EQ(d[37 + 19], 0) << s.name;
    ASSERT_EQ(le(d, 59), 14u) << s.name;
    /* the tables lie back to back from 89; the end entry is the driver's length */
    unsigned off[14];
    for (int k = 0; k < 14; ++k) off[k] = le(d, 61 + 2 * k);
    EXPECT_EQ(off[0], 89u) << s.name;
    // Expected sizes in bytes, with 0 for tables 3 and 4, whose length depends on the language.
    // The 512-byte tables hold 256 entries of 16 bits.
    const unsigned fixed[13] = {256, 256, 256, 0, 0, 512, 512, 256, 256, 256, 512, 512, 256};
    for (int k = 0; k < 13; ++k) {
      // The offsets are unsigned, so one that ran backwards would make the difference wrap to a
      // huge size; the test ends here instead.
      ASSERT_LE(off[k], off[k + 1]) << s.name << " table " << k;
      if (fixed[k]) { EXPECT_EQ(off[k + 1] - off[k], fixed[k]) << s.name << " table " << k; }
    }
    EXPECT_EQ(off[13], d.size()) << s.name;
    /* tables 3 and 4 end with their closing entry, on their entry size */
    EXPECT_EQ((off[4] - off[3]) % 3, 0u) << s.name;
    EXPECT_EQ((off[5] - off[4]) % 6, 0u) << s.name;
    // Entries are 3 bytes in table 3 and 6 in table 4. The last entry of each begins with 0, which
    // is what ends a search through it.
    EXPECT_EQ(d[off[4] - 3], 0) << s.name;
    EXPECT_EQ(d[off[5] - 6], 0) << s.name;
    // Looks for c among the first bytes of the 3-byte entries. The walk ends at the closing 0 and
    // in any case at the start of table 4, so a bad table cannot lead it astray.
    auto inTable3 = [&](unsigned c) {
      for (unsigned i = off[3]; i + 3 <= off[4] && d[i]; i += 3)
        if (d[i] == c) return true;
      return false;
    };
    auto startsTable4 = [&](unsigned c) {
      for (unsigned i = off[4]; i + 6 <= off[5] && d[i]; i += 6)
        if (d[i] == c) return true;
      return false;
    };
    /* every expansion has its two letters in table 3, every contraction
         * start an entry in table 4, in both weight tables */
    for (int t : {5, 6}) {
      for (unsigned c = 1; c < 256; ++c) {
        // The top two bits of a weight give its kind: 01 is an expansion and 10 the start of a
        // contraction. A weight of 0x4012, for example, masks to 0x4000 and needs an entry in
        // table 3. Without that entry a comparison would find no letters to go on with.
        unsigned w = le(d, off[t] + 2 * c);
        if ((w & 0xC000) == 0x4000) { EXPECT_TRUE(inTable3(c)) << s.name << " table " << t << " byte " << c; }
        if ((w & 0xC000) == 0x8000) {
          EXPECT_TRUE(startsTable4(c)) << s.name << " table " << t << " byte " << c;
        }
      }
    }
    /* a base-character entry of 0 always finds its letters in table 3 */
    for (unsigned c = 1; c < 256; ++c)
      if (d[off[12] + c] == 0) { EXPECT_TRUE(inTable3(c)) << s.name << " base of byte " << c; }
  }
}

TEST_F(LdShipped, SubstitutesAreBaseLettersOrQuestionMarks) {
  // The entry is written as stored: a substitute shifted into the high byte, an exact counterpart
  // plain. Table 11 reads alternate to primary, so for DEUTSCH its bytes are code page 1252, while
  // those of table 10 are 437.
  struct Case {
    const char *driver;
    int table;
    uint8_t byte;
    uint16_t entry;
  } cases[] = {
      {"DEUTSCH", 11, 0xC0, 'A' << 8},  /* 1252 A grave: no 437 counterpart */
      {"DEUTSCH", 11, 0x8A, 'S' << 8},  /* 1252 S caron */
      {"DEUTSCH", 11, 0x80, '?' << 8},  /* 1252 euro sign */
      {"DEUTSCH", 11, 0x81, '?' << 8},  /* undefined in 1252 */
      {"ANSIINTL", 10, 0x9F, 'Y' << 8}, /* 1252 Y diaeresis: no 850 counterpart */
      {"NORDIC", 10, 0xB3, '?' << 8},   /* 865 box drawing: no 1252 counterpart */
      {"DEUTSCH", 10, 0x81, 0xFC},      /* 437 u diaeresis: exact */
  };
  for (const Case &c : cases) {
    // A driver that occurs in several cases is the same object each time with one more usage,
    // which TearDown gives back.
    LdObject *o = res(c.driver, 0x60);
    ASSERT_NE(o, nullptr) << c.driver;
    const uint16_t *t = reinterpret_cast<const uint16_t *>(o->tables[c.table]);
    // The cast prints the byte as a number; a uint8_t would go to the message as a character.
    EXPECT_EQ(t[c.byte], c.entry) << c.driver << " table " << c.table << " byte " << (int)c.byte;
  }
}
