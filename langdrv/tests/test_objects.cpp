// Loading, sharing, releasing and enumerating language-driver objects.
#include "ld_fixture.h"

#include <cerrno>
#include <windows.h>
#include <cstddef>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

using namespace ldtest;

namespace {

// Each test runs with its own DriverDir, but the list of loaded objects is shared by the whole
// process. TearDown therefore releases what the test left behind and checks that the list is
// empty, so that a leftover object cannot be shared into the next test by identity.
class LdObjects : public ::testing::Test {
 protected:
  void TearDown() override {
    releaseAll();
    EXPECT_EQ(LDFINDFIRSTLDOBJ(), nullptr);
  }
  DriverDir dir;
};

// Loads by path with a private copy of the flags. Bit n of the flags asks for table 5 + n, so 0x01
// is table 5 and 0x80 is table 12; tables 0-4 come with any successful load.
LdObject *load(const std::string &path, uint8_t flags, uint16_t *rc = nullptr) {
  // A non-null start value makes the null check below meaningful: a failing load has to write null
  // itself, not just leave the caller's pointer alone.
  LdObject *o = reinterpret_cast<LdObject *>(1);
  uint16_t r = LDLOADOBJ(&o, path.c_str(), &flags);
  if (rc) *rc = r;
  if (r) { EXPECT_EQ(o, nullptr); }
  return o;
}

// Walks the list from its head to the null end, so the result counts objects, not usages: two
// loads of one shared object add 1.
int listed() {
  int n = 0;
  for (LdObject *o = LDFINDFIRSTLDOBJ(); o; o = LDFINDNEXTLDOBJ(o)) ++n;
  return n;
}

} // namespace

TEST(LdObjectLayout, FieldsClientsReadKeepTheirOffsets) {
  // The size holds only without padding: count sits at 59 and takes 2 bytes, so the offset array
  // of a driver file starts at 61. Tests below address entry k as 61 + 2 * k.
  EXPECT_EQ(sizeof(LdHeader), 61u);
  EXPECT_EQ(offsetof(LdHeader, country), 2u);
  EXPECT_EQ(offsetof(LdHeader, family), 8u);
  EXPECT_EQ(offsetof(LdHeader, primaryCharSet), 10u);
  EXPECT_EQ(offsetof(LdHeader, collation), 12u);
  EXPECT_EQ(offsetof(LdHeader, revision), 16u);
  EXPECT_EQ(offsetof(LdHeader, description), 17u);
  EXPECT_EQ(offsetof(LdHeader, name), 37u);
  EXPECT_EQ(offsetof(LdHeader, supported), 57u);
  EXPECT_EQ(offsetof(LdHeader, count), 59u);
  // With source at 61 and sourceKind at 143, at most 82 bytes are left for the path and its
  // terminator.
  EXPECT_EQ(offsetof(LdObject, source), 61u);
  EXPECT_EQ(offsetof(LdObject, sourceKind), 143u);
}

TEST(LdApi, VersionRevisionDate) {
  EXPECT_EQ(LDGETAPIVERSION(), 0x0101);
  EXPECT_EQ(LDGETAPIREVISION(), 12);
  EXPECT_STREQ(LDGETAPIDATE(), "Jul 19 1994");
}

TEST(LdApi, EveryExportIsFoundByName) {
  // RTLD_NOLOAD yields a handle only if the library is already in the process, so the names are
  // looked up in the copy this test is linked to and no second one is brought in.
  void *self = dlopen("libkld01.so", RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(self, nullptr);
  std::ifstream list(KLD01_EXPORT_LIST);
  std::string line;
  std::set<std::string> names;
  while (std::getline(list, line)) {
    size_t a = line.find("LD_EXPORT(");
    // Only lines that begin with the macro count; a mention further along the line, or none at all
    // (npos), is skipped.
    if (a != 0) continue;
    size_t comma = line.find(", ");
    // Takes the text between ", " and the first ")". In a line of the form "LD_EXPORT(1, LDINIT)"
    // the comma is at 11 and the bracket at 19, so 6 characters are taken from position 13.
    std::string name = line.substr(comma + 2, line.find(')') - comma - 2);
    names.insert(name);
    EXPECT_NE(dlsym(self, name.c_str()), nullptr) << name;
  }
  // The set drops duplicates, so this counts distinct names. It also catches a list that could not
  // be opened, for which the loop above runs zero times.
  EXPECT_EQ(names.size(), 77u);
  dlclose(self);
}

TEST(LdApi, ModuleLoaderFindsExportsByNameAndOrdinal) {
  HINSTANCE h = LoadLibrary("KLD01.DLL");
  // By the convention of 16-bit Windows, a LoadLibrary result below 32 is an error code and not a
  // handle.
  ASSERT_GE((uintptr_t)h, 32u);
  EXPECT_EQ(reinterpret_cast<void *>(GetProcAddress(h, "LDSTRCOLL_")), reinterpret_cast<void *>(&LDSTRCOLL_));
  // MAKEINTRESOURCE carries the ordinal in the pointer argument itself. Ordinal 48 has to give the
  // same address as the lookup by name, which ties the two ways together.
  EXPECT_EQ(reinterpret_cast<void *>(GetProcAddress(h, MAKEINTRESOURCE(48))),
            reinterpret_cast<void *>(&LDSTRCOLL_));
  EXPECT_EQ(reinterpret_cast<void *>(GetProcAddress(h, MAKEINTRESOURCE(1))),
            reinterpret_cast<void *>(&LDINIT));
  EXPECT_EQ(reinterpret_cast<void *>(GetProcAddress(h, MAKEINTRESOURCE(77))),
            reinterpret_cast<void *>(&LDISSTRNCONVERT));
  FreeLibrary(h);
}

TEST(LdMemory, CallocBoundsAndZeroFill) {
  // The limit is a product that fits 16 bits: 255 * 257 = 65535 passes, 256 * 256 = 65536 does
  // not. Cut to 16 bits that product would be 0, and 0xFFFF * 0xFFFF would be 1, so the check has
  // to be made on the full product. A zero count or size gives null as well.
  struct Case {
    uint16_t count, size;
    bool ok;
  } cases[] = {{1, 1, true},   {255, 257, true}, {256, 256, false}, {0xFFFF, 0xFFFF, false},
               {0, 10, false}, {10, 0, false}};
  for (const Case &c : cases) {
    void *p = LDCALLOC(c.count, c.size);
    EXPECT_EQ(p != nullptr, c.ok) << c.count << " x " << c.size;
    if (p) {
      const uint8_t *b = static_cast<const uint8_t *>(p);
      for (uint32_t i = 0; i < (uint32_t)c.count * c.size; ++i) ASSERT_EQ(b[i], 0);
      EXPECT_EQ(LDFREE(p), 0);
    }
  }
}

TEST_F(LdObjects, FreeTakesOnlyLiveClientBlocks) {
  void *p = LDCALLOC(4, 4);
  ASSERT_NE(p, nullptr);
  // LDFREE answers 0 for a block it released and 1 for one it refused. The value of p is kept on
  // purpose and offered again below.
  EXPECT_EQ(LDFREE(p), 0);
  int onStack = 0;
  // Flag 0x01 loads table 5, so that the object owns a separate table block besides the common one
  // and the offset array. All three are the library's own memory, which a client must not be able
  // to free.
  LdObject *o = load(dir.add("F.LD", buildFixture()), 0x01);
  ASSERT_NE(o, nullptr);
  struct Case {
    const char *what;
    void *block;
  } cases[] = {
      {"null", nullptr},
      {"freed before", p},
      {"never allocated", &onStack},
      {"an object", o},
      {"a table of an object", o->tables[5]},
      {"the common block of tables 0-4", o->tables[0]},
      {"the offset array", o->offsets},
  };
  for (const Case &c : cases) EXPECT_EQ(LDFREE(c.block), 1) << c.what;
  /* the object is intact after the refused calls */
  EXPECT_EQ(LDGETLDOBJUSAGE(o), 1);
  // The comparison works from the object's tables, so a proper result shows that they outlived the
  // refused calls.
  EXPECT_EQ(LDSTRCOLL_(o, "co-op", "coop"), 1);
  EXPECT_EQ(LDUNLOADOBJ(&o), 0);
  EXPECT_EQ(o, nullptr);
}

TEST_F(LdObjects, LoadFromFileFillsTheObject) {
  std::string path = dir.add("FIXTURE.LD", buildFixture());
  LdObject *o = load(path, 0xFF);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->header.id, 77);
  EXPECT_EQ(o->header.primaryCodePage, 1252);
  EXPECT_STREQ(o->header.name, "FIXTURE");
  EXPECT_STREQ(o->header.description, "Testtreiber");
  EXPECT_STREQ(o->source, path.c_str());
  EXPECT_EQ(o->sourceKind, LD_SOURCE_FILE);
  // Thirteen bits, one per table: the low eight stand for tables 5-12 and the next five for tables
  // 0-4.
  EXPECT_EQ(o->loaded, 0x1FFF);
  EXPECT_EQ(o->usage, 1);
  // No file handle or reader stays with the object after a load; a later table load has to open
  // the source again.
  EXPECT_EQ(o->file, 0);
  EXPECT_EQ(o->reader, nullptr);
  EXPECT_EQ(o->compare, &LDSTRCOLL_);
  EXPECT_EQ(o->compareNoCase, &LDSTRCOLLI_);
  EXPECT_EQ(o->compareN, &LDSTRNCOLL_);
  EXPECT_EQ(o->compareNNoCase, &LDSTRNCOLLI_);
  EXPECT_EQ(o->binaryCompare, &LDSTRCMP_);
  EXPECT_EQ(o->binaryCompareNNoCase, &LDSTRNCMPI_);
  EXPECT_EQ(o->countedCompare, &LDEXSTRCMP_);
  EXPECT_EQ(o->tableLoader, &LDLOADOBJTABLE);
  // Tables 0-4 share one block, so their addresses differ by the table sizes: 256 bytes for tables
  // 0 and 2, and 9 for the fixture's table 3, which is three entries of 3 bytes.
  EXPECT_EQ(o->tables[1], o->tables[0] + 256);
  EXPECT_EQ(o->tables[3], o->tables[2] + 256);
  EXPECT_EQ(o->tables[4], o->tables[3] + 9);
  EXPECT_EQ(LDFINDFIRSTLDOBJ(), o);
  EXPECT_EQ(LDFINDNEXTLDOBJ(o), nullptr);
  EXPECT_EQ(LDWHICHOBJTABLESSUPPORTED(o), 0x1FFF);
  EXPECT_EQ(LDWHICHOBJTABLESLOADED(o), 0x1FFF);
  EXPECT_EQ(LDUNLOADOBJ(&o), 0);
  EXPECT_EQ(o, nullptr);
}

TEST_F(LdObjects, BinaryDriverGetsTheBinaryRoutines) {
  FixtureOptions opt;
  // With kind 1 the four collating slots take the binary routines instead; the other fixture test
  // shows the collating ones in the same slots. Flags of 0 leave just the common tables loaded.
  opt.compareKind = 1;
  LdObject *o = load(dir.add("BIN.LD", buildFixture(opt)), 0);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->compare, &LDSTRCMP_);
  EXPECT_EQ(o->compareNoCase, &LDSTRCMPI_);
  EXPECT_EQ(o->compareN, &LDSTRNCMP_);
  EXPECT_EQ(o->compareNNoCase, &LDSTRNCMPI_);
  EXPECT_EQ(o->loaded, LD_BITS_TABLES0_4);
}

TEST_F(LdObjects, ConversionPointersFollowFlagsAndCharSets) {
  struct Case {
    uint8_t prim, alt, flags;
    // Table 10 converts from the primary to the alternate set and table 11 back; set 1 is OEM and
    // 2 is ANSI. For {2, 1, 0x60} the primary is ANSI, so ansiToOem is table 10. For {1, 2, 0x40}
    // just table 11 is loaded, which serves ansiToOem and leaves oemToAnsi null.
    int ansiToOem, oemToAnsi; /* table number, -1 null */
  } cases[] = {
      {2, 1, 0x60, 10, 11}, {1, 2, 0x60, 11, 10}, {1, 2, 0x40, 11, -1},
      {2, 1, 0x40, -1, 11}, {1, 2, 0x20, -1, -1}, {1, 2, 0x00, -1, -1},
  };
  int n = 0;
  for (const Case &c : cases) {
    FixtureOptions opt;
    opt.primaryCharSet = c.prim;
    opt.alternateCharSet = c.alt;
    // The id is part of an object's identity. A new one per case rules out that an object from an
    // earlier round is shared in place of this one, with its old character sets.
    opt.id = (uint16_t)(100 + n);
    // n advances here, after the id was taken from it, so the failure messages below number the
    // cases from 1.
    LdObject *o = load(dir.add("C" + std::to_string(n++) + ".LD", buildFixture(opt)), c.flags);
    ASSERT_NE(o, nullptr);
    auto tab = [&](int t) { return t < 0 ? nullptr : reinterpret_cast<const uint16_t *>(o->tables[t]); };
    EXPECT_EQ(o->ansiToOem, tab(c.ansiToOem)) << n;
    EXPECT_EQ(o->oemToAnsi, tab(c.oemToAnsi)) << n;
    if (c.ansiToOem == 10 || c.oemToAnsi == 10) {
      LDUNLOADOBJTABLE(o, 10);
      EXPECT_NE(o->ansiToOem, tab(10) ? tab(10) : reinterpret_cast<const uint16_t *>(1));
      // Once table 10 is gone, the direction that used it must be null, as its memory is no longer
      // there. The other may stay on table 11, as oemToAnsi does in the first case.
      EXPECT_TRUE(o->ansiToOem == nullptr || o->ansiToOem == tab(11));
      EXPECT_TRUE(o->oemToAnsi == nullptr || o->oemToAnsi == tab(11));
    }
    LDUNLOADOBJ(&o);
  }
}

TEST_F(LdObjects, OffsetArrayGeometry) {
  /* 13 entries: table 12 has no end entry and gets 256 bytes. */
  FixtureOptions opt;
  // A table's size is the next offset minus its own, so 13 tables normally need 14 entries.
  opt.count = 13;
  LdObject *o = load(dir.add("C13.LD", buildFixture(opt)), 0x80);
  ASSERT_NE(o, nullptr);
  // The base letter comes from table 12, the one without an end entry, so this reads the bytes
  // loaded under the 256-byte rule.
  EXPECT_EQ(LDCHARTOBASE(o, E_ACUTE), 'e');
  LDUNLOADOBJ(&o);

  /* 5 entries: table 4 gets 256 bytes; tables 5-12 have no offset and
     * are refused as unreadable instead of being read from anywhere. */
  opt.count = 5;
  uint16_t rc = 0;
  o = load(dir.add("C5.LD", buildFixture(opt)), 0);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->loaded, LD_BITS_TABLES0_4);
  EXPECT_EQ(LDLOADOBJTABLE(o, 5), LD_ERR_READ);
  EXPECT_FALSE(LDISOBJTABLELOADED(o, 5));
  LDUNLOADOBJ(&o);
  // Asked for through a flag, the same unreadable table makes the whole load fail, whereas the
  // separate request above left the object usable.
  EXPECT_EQ(load(dir.add("C5F.LD", buildFixture(opt)), 0x01, &rc), nullptr);
  EXPECT_EQ(rc, LD_ERR_READ);

  /* Bytes after the end offset are ignored. */
  std::vector<uint8_t> bytes = buildFixture();
  bytes.insert(bytes.end(), 100, 0xEE);
  o = load(dir.add("LONG.LD", bytes), 0xFF);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(LDCHARTOUPPER(o, 'a'), 'A');
  LDUNLOADOBJ(&o);

  /* Table 3 is walked only within its size (it has no closing entry here,
     * and table 4 behind it begins with "ch"). */
  opt = FixtureOptions();
  opt.table3Unterminated = true;
  o = load(dir.add("T3.LD", buildFixture(opt)), 0x80);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(LDCHARTOBASE(o, 'c'), 'c');
  // A character with two base letters returns both in one value, the first in the low byte: 'A' |
  // 'E' << 8 is 0x4541.
  EXPECT_EQ(LDCHARTOBASE(o, AE_CAP), 'A' | ('E' << 8));
  LDUNLOADOBJ(&o);
}

TEST_F(LdObjects, BadDriversAreRefusedAndListNothing) {
  std::vector<uint8_t> good = buildFixture();
  // Offsets are 16-bit, low byte first. Entry 5 is at 61 + 10, so its two bytes are 71 and 72 of
  // the file.
  uint16_t t5 = (uint16_t)(good[61 + 10] | (good[61 + 11] << 8));
  uint16_t t0 = (uint16_t)(good[61] | (good[62] << 8));
  FixtureOptions v2;
  v2.version = 2;
  std::vector<uint8_t> badOffset = good;
  put16(badOffset, 61 + 2 * 7, 0xFFF0); /* table 7 beyond the end */
  std::vector<uint8_t> backwards = good;
  put16(backwards, 61 + 2 * 1, (uint16_t)(t0 + 10)); /* table 0 shorter than 256 */
  FixtureOptions few;
  few.count = 4;
  FixtureOptions no0, no7;
  no0.supported = 0x1EFF; /* table 0 missing: tables 0-4 cannot load */
  no7.supported = 0x1FFB; /* no soundex table */
  // The cuts fall in successive stages of a load: 40 bytes end inside the 61-byte header, 70
  // inside the offset array, t0 + 300 inside table 1, and t5 + 100 inside table 5. A fault in a
  // table from 5 up needs the flag that asks for it. Flags 0x05 want tables 5 and 7; the missing 7
  // refuses the load although 5 is there.
  struct Case {
    const char *what;
    std::vector<uint8_t> bytes;
    uint8_t flags;
    uint16_t rc;
  } cases[] = {
      {"version 2", buildFixture(v2), 0, LD_ERR_VERSION},
      {"header cut", std::vector<uint8_t>(good.begin(), good.begin() + 40), 0, LD_ERR_READ},
      {"offsets cut", std::vector<uint8_t>(good.begin(), good.begin() + 70), 0, LD_ERR_READ},
      {"tables 0-4 cut", std::vector<uint8_t>(good.begin(), good.begin() + t0 + 300), 0, LD_ERR_READ},
      {"table 5 cut", std::vector<uint8_t>(good.begin(), good.begin() + t5 + 100), 0x01, LD_ERR_READ},
      {"offset past end", badOffset, 0x04, LD_ERR_READ},
      {"table 0 too small", backwards, 0, LD_ERR_READ},
      {"offset array too short", buildFixture(few), 0, LD_ERR_READ},
      {"empty file", {}, 0, LD_ERR_READ},
      {"tables 0-4 not supported", buildFixture(no0), 0, LD_ERR_UNSUPPORTED},
      {"flag asks for an unsupported table", buildFixture(no7), 0x05, LD_ERR_UNSUPPORTED},
  };
  for (const Case &c : cases) {
    uint16_t rc = 0;
    LdObject *o = load(dir.add("BAD.LD", c.bytes), c.flags, &rc);
    EXPECT_EQ(rc, c.rc) << c.what;
    EXPECT_EQ(o, nullptr) << c.what;
    // A refused driver must not stay on the list half built, where a later load of the same
    // identity could find it.
    EXPECT_EQ(listed(), 0) << c.what;
  }
  uint16_t rc = 0;
  EXPECT_EQ(load(dir.drivers() + "/MISSING.LD", 0, &rc), nullptr);
  EXPECT_EQ(rc, LD_ERR_OPEN);
  EXPECT_EQ(load(std::string(100, 'x'), 0, &rc), nullptr); /* does not fit the source field */
  EXPECT_EQ(rc, LD_ERR_OPEN);
}

TEST_F(LdObjects, SameIdentityIsOneObject) {
  std::vector<uint8_t> bytes = buildFixture();
  LdObject *a = load(dir.add("ONE.LD", bytes), 0x01);
  // The path plays no part in identity: the same bytes under another name give the same object,
  // and flag 0x02 adds table 6 to it.
  LdObject *b = load(dir.add("TWO.LD", bytes), 0x02);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_EQ(LDGETLDOBJUSAGE(a), 2);
  EXPECT_EQ(listed(), 1);
  /* the second load's extra table went into the shared object */
  EXPECT_TRUE(LDISOBJTABLELOADED(a, 5));
  EXPECT_TRUE(LDISOBJTABLELOADED(a, 6));
  /* a shared object does not give up tables */
  LDUNLOADOBJTABLE(a, 6);
  EXPECT_TRUE(LDISOBJTABLELOADED(a, 6));

  EXPECT_EQ(LDUNLOADOBJ(&b), 0);
  // While other users remain, LDUNLOADOBJ just lowers the count and leaves the caller's pointer as
  // it is. The unload that frees the object sets it to null, so b is left as a stale copy for the
  // checks below.
  EXPECT_EQ(b, a);
  EXPECT_EQ(LDGETLDOBJUSAGE(a), 1);
  EXPECT_EQ(LDFINDFIRSTLDOBJ(), a);
  EXPECT_EQ(LDUNLOADOBJ(&a), 0);
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(listed(), 0);
  /* a freed pointer is refused, never touched again */
  LdObject *stale = b;
  // The return value is 0 for a stale pointer too; what tells the cases apart is that the pointer
  // is not cleared. The calls that follow each have to recognise the dead object and answer with
  // their own "nothing" value: an error code, 0 or null.
  EXPECT_EQ(LDUNLOADOBJ(&stale), 0);
  EXPECT_EQ(stale, b);
  EXPECT_EQ(LDLOADOBJTABLE(stale, 7), LD_ERR_NOTFOUND);
  EXPECT_EQ(LDINCLDOBJUSAGE(stale), 0);
  EXPECT_EQ(LDGETLDOBJUSAGE(stale), 0);
  EXPECT_EQ(LDFINDNEXTLDOBJ(stale), nullptr);
  EXPECT_EQ(LDUNLOADOBJTABLE(stale, 5), 0);
  uint16_t mask = 0x0001;
  EXPECT_EQ(LDGETOBJTABLEADDR(stale, &mask), nullptr);
  EXPECT_EQ(LDISOBJTABLESUPPORTED(stale, 5), 0);
  EXPECT_EQ(LDISOBJTABLELOADED(stale, 0), 0);
  EXPECT_EQ(LDWHICHOBJTABLESSUPPORTED(stale), 0);
  EXPECT_EQ(LDWHICHOBJTABLESLOADED(stale), 0);
  uint8_t flags = 0xFF;
  EXPECT_EQ(LDRESETOBJTABLES(stale, &flags), 0);
}

TEST_F(LdObjects, UsageNeverWrapsToZero) {
  std::vector<uint8_t> bytes = buildFixture();
  LdObject *a = load(dir.add("U1.LD", bytes), 0);
  ASSERT_NE(a, nullptr);
  a->usage = 0xFFFF; /* as after 65535 loads */
  // The count stops at its 16-bit maximum. One more step would make it 0, which would mark the
  // object as unused while its holders still point to it.
  EXPECT_EQ(LDINCLDOBJUSAGE(a), 0xFFFF);
  uint16_t rc = 0;
  EXPECT_EQ(load(dir.add("U2.LD", bytes), 0, &rc), nullptr);
  // A load that cannot be counted is refused, even though the object exists and its tables are
  // there.
  EXPECT_EQ(rc, LD_ERR_MEMORY);
  EXPECT_EQ(LDGETLDOBJUSAGE(a), 0xFFFF);
  EXPECT_EQ(listed(), 1);
  // Back to the one real load, so that the teardown can empty the list.
  a->usage = 1;
}

TEST_F(LdObjects, IdentityIsIdRevisionAndName) {
  FixtureOptions r2, id2, name2;
  r2.revision = 2;
  id2.id = 78;
  // Differs from the default name in the last letter alone, so the comparison has to cover the
  // whole name. The other two variants likewise change one part of the identity each.
  name2.name = "FIXTURF";
  LdObject *a = load(dir.add("A.LD", buildFixture()), 0);
  LdObject *b = load(dir.add("B.LD", buildFixture(r2)), 0);
  LdObject *c = load(dir.add("C.LD", buildFixture(id2)), 0);
  LdObject *d = load(dir.add("D.LD", buildFixture(name2)), 0);
  EXPECT_NE(a, b);
  EXPECT_NE(a, c);
  EXPECT_NE(a, d);
  EXPECT_EQ(listed(), 4);
  /* the list keeps load order */
  EXPECT_EQ(LDFINDFIRSTLDOBJ(), a);
  EXPECT_EQ(LDFINDNEXTLDOBJ(a), b);
}

TEST_F(LdObjects, FailedSharedLoadGivesBackItsUsage) {
  std::vector<uint8_t> bytes = buildFixture();
  // Entry 7 of the offset array, at 61 + 14. A file ending 10 bytes into table 7 still holds table
  // 6 complete.
  uint16_t t7 = (uint16_t)(bytes[61 + 14] | (bytes[61 + 15] << 8));
  LdObject *a = load(dir.add("FULL.LD", bytes), 0x01);
  ASSERT_NE(a, nullptr);
  uint16_t rc = 0;
  // The header of the cut file matches a, so the load counts a usage on it, adds table 6 and then
  // fails on table 7. That usage must be given back, or a could not be freed by its one real
  // owner.
  LdObject *b =
      load(dir.add("CUT.LD", std::vector<uint8_t>(bytes.begin(), bytes.begin() + t7 + 10)), 0x06, &rc);
  EXPECT_EQ(rc, LD_ERR_READ);
  EXPECT_EQ(b, nullptr);
  EXPECT_EQ(LDGETLDOBJUSAGE(a), 1);
  EXPECT_TRUE(LDISOBJTABLELOADED(a, 6)); /* what the failed call loaded stays */
  EXPECT_FALSE(LDISOBJTABLELOADED(a, 7));
}

TEST_F(LdObjects, TablesLoadLaterFromTheSource) {
  FixtureOptions opt;
  opt.supported = 0x1FFF & ~0x0004; /* no soundex */
  std::string path = dir.add("LATER.LD", buildFixture(opt));
  LdObject *o = load(path, 0);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(LDLOADOBJTABLE(o, 8), 0);
  EXPECT_TRUE(LDISOBJTABLELOADED(o, 8));
  EXPECT_EQ(o->file, 0);
  EXPECT_EQ(LDLOADOBJTABLE(o, 8), 0); /* already loaded */
  EXPECT_EQ(LDLOADOBJTABLE(o, 7), LD_ERR_UNSUPPORTED);
  // Table numbers end at 12; a number beyond that is answered like a table the driver lacks.
  EXPECT_EQ(LDLOADOBJTABLE(o, 13), LD_ERR_UNSUPPORTED);
  // Nothing holds the file open between calls, so the next request for a table has to open it by
  // path and meets the missing file.
  std::filesystem::remove(path);
  EXPECT_EQ(LDLOADOBJTABLE(o, 9), ENOENT); /* the system's code for a failed open */
  EXPECT_FALSE(LDISOBJTABLELOADED(o, 9));
}

TEST_F(LdObjects, SupportedAndLoadedTests) {
  FixtureOptions opt;
  opt.supported = 0x1EFF; /* table 0 missing from the mask */
  LdObject *o = load(dir.add("S.LD", buildFixture()), 0x01);
  ASSERT_NE(o, nullptr);
  struct Case {
    uint16_t t, supported, loaded;
  } cases[] = {{0, 1, 1}, {4, 1, 1}, {5, 1, 1}, {6, 1, 0}, {12, 1, 0}, {13, 0, 0}, {200, 0, 0}};
  for (const Case &c : cases) {
    EXPECT_EQ(LDISOBJTABLESUPPORTED(o, c.t), c.supported) << c.t;
    EXPECT_EQ(LDISOBJTABLELOADED(o, c.t), c.loaded) << c.t;
  }
  o->header.supported = 0x1EFF;
  // Table 2 keeps its own bit, 0x0400, yet counts as unsupported because the bit of table 0 is
  // cleared. The tables 0-4 are loaded as one block, so they stand or fall together.
  EXPECT_EQ(LDISOBJTABLESUPPORTED(o, 2), 0); /* tables 0-4 need all five bits */
}

TEST_F(LdObjects, TableAddressByMask) {
  // 0x7F leaves out table 12, which gives a supported but unloaded table for the mask 0x0080.
  LdObject *o = load(dir.add("M.LD", buildFixture()), 0x7F);
  ASSERT_NE(o, nullptr);
  // If several bits are set, one table wins, and the order is not that of the bits: 0x0003 gives
  // table 6 rather than 5, 0x0202 gives 1 rather than 6, and 0x0801 gives 5 rather than 3. A mask
  // without a table bit, such as 0x2000, gives null.
  struct Case {
    uint16_t mask;
    int table; /* -1: null */
  } cases[] = {
      {0x0003, 6},          {0x0001, 5}, {0x0100, 0},  {0x0200 | 0x0002, 1},          {0x0800, 3},
      {0x0800 | 0x0001, 5}, {0x1000, 4}, {0x0020, 10}, {0x0080, 12} /* not loaded */, {0x0000, -1},
      {0x2000, -1},
  };
  for (const Case &c : cases) {
    void *want = c.table < 0 ? nullptr : o->tables[c.table];
    EXPECT_EQ(LDGETOBJTABLEADDR(o, &c.mask), want) << std::hex << c.mask;
  }
  uint16_t m = 0x0080;
  EXPECT_EQ(LDGETOBJTABLEADDR(o, &m), nullptr);
}

TEST_F(LdObjects, ResetTablesLoadsAndUnloads) {
  LdObject *o = load(dir.add("R.LD", buildFixture()), 0x61);
  ASSERT_NE(o, nullptr);
  const uint16_t *a2o = o->ansiToOem;
  // The flags name the complete set wanted, not an addition. From tables 5, 10 and 11 (0x61) to 6,
  // 7 and 12 (0x86), the first three go and the others come; tables 0-4 stay.
  uint8_t flags = 0x86;
  EXPECT_EQ(LDRESETOBJTABLES(o, &flags), 0);
  EXPECT_EQ(LDWHICHOBJTABLESLOADED(o), LD_BITS_TABLES0_4 | 0x0002 | 0x0004 | 0x0080);
  EXPECT_EQ(o->ansiToOem, nullptr); /* unloading table 10 cleared its pointer */
  (void)a2o;
  flags = 0x60;
  LDRESETOBJTABLES(o, &flags);
  EXPECT_TRUE(LDISOBJTABLELOADED(o, 10));
  EXPECT_EQ(o->ansiToOem, nullptr); /* reset does not set the pointers */
}

TEST_F(LdObjects, ClientRegistration) {
  EXPECT_EQ(LDINIT(1, 0), -1);
  EXPECT_EQ(LDINIT(2, 1), -1);
  // Registrations are counted, so this task now needs two LDEXIT calls. The refused calls above do
  // not count.
  EXPECT_EQ(LDINIT(1, 1), 0);
  EXPECT_EQ(LDINIT(1, 1), 0);
  LdObject *a = load(dir.add("A.LD", buildFixture()), 0);
  LdObject *again = load(dir.add("A2.LD", buildFixture()), 0);
  ASSERT_EQ(a, again);
  LDEXIT();
  // The first exit leaves one registration, so the objects and their usages are untouched.
  EXPECT_EQ(listed(), 1);
  EXPECT_EQ(LDGETLDOBJUSAGE(a), 2);
  LDEXIT();
  EXPECT_EQ(listed(), 0); /* freed regardless of its usage */
  LDEXIT();               /* no client left: nothing happens */
}

TEST_F(LdObjects, LastExitKeepsObjectsOfUnregisteredTasks) {
  std::string path = dir.add("A.LD", buildFixture());
  LdObject *other = nullptr;
  // The thread acts as another task, one that loads an object without calling LDINIT.
  std::thread t([&] { other = load(path, 0); });
  t.join();
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(LDINIT(1, 1), 0);
  LdObject *mine = load(path, 0);
  EXPECT_EQ(mine, other);
  EXPECT_EQ(LDGETLDOBJUSAGE(mine), 2);
  LDEXIT();
  ASSERT_EQ(listed(), 1);
  // The last exit gives back just the usage of the registered task. Of the two loads one remains,
  // so the pointer held for the other task is still good.
  EXPECT_EQ(LDGETLDOBJUSAGE(other), 1);
  // A third thread, neither the loader nor the registered one, gives up the last usage: unloading
  // is not tied to the task that loaded.
  std::thread u([&] { LDUNLOADOBJ(&other); });
  u.join();
  EXPECT_EQ(listed(), 0);
}

TEST_F(LdObjects, ReadHeaderOfAFile) {
  std::string path = dir.add("H.LD", buildFixture());
  uint8_t head[61] = {};
  EXPECT_EQ(LDREADOBJINFO(head, path.c_str()), 0);
  // The buffer receives the 61 raw header bytes; byte 0 is the low half of the id.
  EXPECT_EQ(head[0], 77);
  EXPECT_STREQ(reinterpret_cast<char *>(head + 37), "FIXTURE");
  // A missing file gives the system's code here, while a load of a missing file answers
  // LD_ERR_OPEN.
  EXPECT_EQ(LDREADOBJINFO(head, (dir.drivers() + "/NONE.LD").c_str()), ENOENT);
  std::string shortFile = dir.add("SHORT.LD", std::vector<uint8_t>(20, 1));
  // The function returns a signed 16-bit value, so the constant is narrowed the same way before
  // they are compared.
  EXPECT_EQ(LDREADOBJINFO(head, shortFile.c_str()), (int16_t)LD_ERR_READ);
}
