// Drivers held as resources of another library (the test library KLDTRES:
// "SHORTY" is a driver cut short after 500 bytes, "NORDIC" a whole one; its
// string table names both; it has no "LDID" map).
#include "ld_fixture.h"

using namespace ldtest;

namespace {

const char kLib[] = "KLDTRES.DLL";

class LdOtherLibrary : public ::testing::Test {
 protected:
  void TearDown() override { releaseAll(); }
  DriverDir dir;
};

} // namespace

TEST_F(LdOtherLibrary, EnumerationNamesItsDriversThenTheFiles) {
  dir.add("EXTRA.LD", buildFixture());
  LdSearch s{};
  s.library = kLib;
  std::vector<std::string> names;
  for (uint16_t rc = LDFINDFIRSTRESOBJ(&s); rc == 0; rc = LDFINDNEXTRESOBJ(&s)) names.push_back(s.name);
  EXPECT_EQ(names, (std::vector<std::string>{"SHORTY", "NORDIC", "EXTRA"}));
}

TEST_F(LdOtherLibrary, ACutResourceIsRefusedAndTheFileTried) {
  LdObject *o = nullptr;
  uint8_t flags = 0;
  EXPECT_EQ(LDLOADRESOBJ(&o, "SHORTY", &flags, kLib), LD_ERR_OPEN); /* no SHORTY.LD on LDPATH */
  EXPECT_EQ(o, nullptr);
  EXPECT_EQ(LDFINDFIRSTLDOBJ(), nullptr);
  dir.setLdPath("");
  EXPECT_EQ(LDLOADRESOBJ(&o, "SHORTY", &flags, kLib), LD_ERR_NOTFOUND);
  /* its header alone is whole */
  uint8_t head[61];
  EXPECT_EQ(LDREADRESOBJINFO(head, "SHORTY", kLib), 0);
  EXPECT_STREQ(reinterpret_cast<char *>(head + 37), "DEUTSCH");
  /* the file of the same name takes over */
  dir.setLdPath(dir.drivers());
  FixtureOptions opt;
  opt.name = "SHORTY";
  dir.add("SHORTY.LD", buildFixture(opt));
  ASSERT_EQ(LDLOADRESOBJ(&o, "SHORTY", &flags, kLib), 0);
  EXPECT_EQ(o->sourceKind, LD_SOURCE_FILE);
}

TEST_F(LdOtherLibrary, ADriverOfAnotherLibraryKeepsItsSource) {
  LdObject *o = nullptr;
  uint8_t flags = 0;
  ASSERT_EQ(LDLOADRESOBJ(&o, "nordic", &flags, kLib), 0);
  EXPECT_STREQ(o->source, kLib);
  EXPECT_EQ(o->sourceKind, LD_SOURCE_RESOURCE);
  EXPECT_EQ(LDLOADOBJTABLE(o, 7), 0); /* read again from KLDTRES */
  EXPECT_TRUE(LDISOBJTABLELOADED(o, 7));
  LdObject *mine = nullptr;
  ASSERT_EQ(LDLOADRESOBJ(&mine, "NORDIC", &flags, nullptr), 0);
  EXPECT_EQ(mine, o); /* the same driver in the library itself is the same object */
  EXPECT_EQ(LDGETLDOBJUSAGE(o), 2);
}

TEST_F(LdOtherLibrary, WithoutAnIdMapTheFilesAreScanned) {
  FixtureOptions opt;
  opt.id = 3;
  opt.name = "THREE";
  dir.add("THREE.LD", buildFixture(opt));
  LdSearch s{};
  s.id = 3;
  s.library = kLib;
  EXPECT_EQ(LDGETRESNAMEBYID(&s), 0);
  EXPECT_STREQ(s.name, "THREE");
  LdSearch d{};
  d.id = 3;
  EXPECT_EQ(LDGETRESNAMEBYID(&d), 0);
  EXPECT_STREQ(d.name, "NORDIC"); /* the library's own map */
}
