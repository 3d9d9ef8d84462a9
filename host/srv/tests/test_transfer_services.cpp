// The runtime's transfer services: the existence check of a table through
// the engine, table locks, the engine's standard
// language drivers, the private alias and the dialog run of a module.
#include <srv.h>
#include <cvtest/files.h>

#include <eng.h>

#include <windows.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// GetModuleHandle finds a module that is already loaded and does not load it, so the result is
// null until the runtime has brought in the engine. Entries are looked up by ordinal, passed in
// place of a name through MAKEINTRESOURCE.
template <typename Fn> Fn *engineEntry(uint16_t ordinal) {
  HMODULE m = GetModuleHandle("KAVRO01");
  return m ? reinterpret_cast<Fn *>(reinterpret_cast<void *>(GetProcAddress(m, MAKEINTRESOURCE(ordinal))))
           : nullptr;
}
// Builds the function type and the ordinal from one name, so that a call cannot pair one entry's
// signature with another's number.
#define ENTRY(name) engineEntry<ENGFN_##name>(ENGORD_##name)

class TransferServices : public ::testing::Test {
 protected:
  // The module path has to be set before the first call that loads the engine. Without
  // CV_BUILD_DIR the environment is left as it is.
  void SetUp() override {
    // The runtime loads the engine by its name; the build puts it in lib/.
    if (const char *build = std::getenv("CV_BUILD_DIR"))
      setenv("CV_MODULE_PATH", (std::string(build) + "/lib").c_str(), 1);
    ASSERT_TRUE(tmp_.ok());
    dir_ = tmp_.path();
  }

  // Makes a native table with one text field; false when the engine is
  // not there.
  bool makeTable(const std::string &path) {
    // Called for its side effect: the lookups below find the engine only once it is loaded. The
    // driver itself is not needed.
    const void *ld = SrvDefaultLangDriver(); // loads the engine when needed
    (void)ld;
    auto openDb = ENTRY(EngOpenDatabase);
    auto create = ENTRY(EngCreateTable);
    auto closeDb = ENTRY(EngCloseDatabase);
    if (!openDb || !create || !closeDb) return false;
    ENGDB db = 0;
    if (openDb(nullptr, nullptr, 0, 1, nullptr, 0, nullptr, nullptr, &db)) return false;
    FLDDESC f{};
    f.fieldNum = 1;
    std::strcpy(f.name, "NAME");
    f.type = ENG_FLD_ZSTRING;
    f.units1 = 10;
    // The descriptor stores pointers to op and f, so both must live until create returns;
    // fieldCount 1 matches the single entry behind each pointer.
    uint16_t op = 1;
    ENGTABLEDESC d{};
    std::snprintf(d.tableName, sizeof d.tableName, "%s", path.c_str());
    std::strcpy(d.driverType, ENG_DRV_NATIVE);
    d.fieldCount = 1;
    d.fieldOps = &op;
    d.fields = &f;
    // The result is kept until the database is closed, so the handle is released whether or not
    // the table was made.
    uint16_t rc = create(db, 1, &d);
    closeDb(&db);
    return rc == 0;
  }

  cvtest::TempDir tmp_{"cvsrvtr"}; // removed after TearDown
  std::string dir_;
};

TEST_F(TransferServices, OpenTableTellsWhetherTheTableExists) {
  std::string table = dir_ + "/KUNDEN.DB";
  if (!makeTable(table)) GTEST_SKIP() << "engine library not loadable";
  // Both outputs start with junk values, so the checks show that the call really wrote them.
  uint32_t db = 77;
  void *cur = reinterpret_cast<void *>(1);
  ASSERT_EQ(SrvOpenTable(nullptr, table.c_str(), nullptr, 0, &db, &cur, 1), 0);
  EXPECT_NE(db, 0u);
  ASSERT_NE(cur, nullptr);
  // The handles are the engine's: a client closes them with its own calls.
  ENGCUR c = static_cast<ENGCUR>(cur);
  EXPECT_EQ(ENTRY(EngCloseCursor)(&c), 0);
  ENGDB d = db;
  EXPECT_EQ(ENTRY(EngCloseDatabase)(&d), 0);

  struct Case {
    std::string name;
    uint16_t rc;
  } cases[] = {
      {dir_ + "/FEHLT.DB", ENGERR_NOSUCHTABLE},
      {"", SRVERR_FAILED},
  };
  for (const Case &k : cases) {
    // Set to junk again for each case: a failed open must reset both handles to zero and null, not
    // leave what the caller had there.
    db = 77;
    cur = reinterpret_cast<void *>(1);
    EXPECT_EQ(SrvOpenTable(nullptr, k.name.c_str(), nullptr, 0, &db, &cur, 1), k.rc) << k.name;
    EXPECT_EQ(db, 0u) << k.name;
    EXPECT_EQ(cur, nullptr) << k.name;
  }
  EXPECT_EQ(SrvOpenTable(nullptr, table.c_str(), nullptr, 0, nullptr, &cur, 1), SRVERR_FAILED);
}

TEST_F(TransferServices, LockAndReleaseWithOrWithoutADatabase) {
  std::string table = dir_ + "/LOCK.DB";
  if (!makeTable(table)) GTEST_SKIP() << "engine library not loadable";
  auto openDb = ENTRY(EngOpenDatabase);
  auto closeDb = ENTRY(EngCloseDatabase);
  ENGDB mine = 0;
  ASSERT_EQ(openDb(nullptr, nullptr, 0, 1, nullptr, 0, nullptr, nullptr, &mine), 0);
  // The rows run in order and share state: kind 2 takes a lock and kind 0 releases it, so each
  // release depends on the row before it. Database 0 makes the runtime use its own database, where
  // the lock must still be found by the next call.
  struct Case {
    const char *what;
    std::string table;
    uint32_t db;
    uint16_t kind;
    uint16_t rc;
  } cases[] = {
      {"lock for the caller's database", table, mine, 2, 0},
      {"release it", table, mine, 0, 0},
      {"lock for the runtime's own database", table, 0, 2, 0},
      {"release that", table, 0, 0, 0},
      {"no such table", dir_ + "/FEHLT.DB", mine, 2, ENGERR_NOSUCHTABLE},
      {"empty name", "", mine, 2, SRVERR_FAILED},
  };
  // EXPECT and not ASSERT, so a failing row does not skip the closing of the database below.
  for (const Case &k : cases)
    EXPECT_EQ(SrvLockTable(nullptr, k.table.c_str(), k.db, nullptr, k.kind, 0), k.rc) << k.what;
  closeDb(&mine);
}

TEST_F(TransferServices, StandardLanguageDriversAreAnAnsiAndOemPair) {
  auto ansi = static_cast<ENGLD>(SrvDefaultLangDriver());
  auto oem = static_cast<ENGLD>(SrvAltLangDriver());
  // The skip comes before the check of the second driver: when the engine cannot be loaded the
  // first pointer is null, and that is no failure of this test.
  if (!ansi) GTEST_SKIP() << "engine library not loadable";
  ASSERT_NE(oem, nullptr);
  EXPECT_EQ(ansi->charSet, 2);
  EXPECT_EQ(oem->charSet, 1);
  EXPECT_NE(ansi->id, oem->id);
}

// The alias is reported in capitals whatever case it was set in ("priv" gives "PRIV"), and as an
// empty string, not null, when the session lacks it. Setting a null directory removes it.
TEST(TransferServicesAlias, PrivateAliasOnlyWhenTheSessionHasIt) {
  SRVSESSION *s = SrvSessionNew();
  EXPECT_STREQ(SrvPrivateAlias(s), "");
  SrvSetAlias(s, "priv", "/tmp");
  EXPECT_STREQ(SrvPrivateAlias(s), "PRIV");
  SrvSetAlias(s, "PRIV", nullptr);
  EXPECT_STREQ(SrvPrivateAlias(s), "");
  SrvSessionFree(s);
}

// The dialog procedure is valid, so the -1 comes from the template number, which this test program
// does not contain.
TEST(TransferServicesDialog, MissingTemplateIsRefused) {
  auto proc = [](HWND, unsigned, uintptr_t, intptr_t) -> int { return 0; };
  EXPECT_EQ(SrvRunDialog(GetModuleHandle(nullptr), 0, 4711, nullptr, proc, 0), -1);
}

} // namespace
