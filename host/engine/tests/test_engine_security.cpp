// Master passwords and validity checks of native tables: a protected table
// opens only for a session holding its password (also while another
// session has it open), the file keeps only a salted hash, the checks are
// reported as created (descriptors, counts, list) and damaged or
// ill-formed entries are refused.
#include "engtest.h"
#include "native_security.h"

#include <sqlite3.h>

#include <fstream>
#include <iterator>

using namespace engtest;

namespace {

// Creates native tables with a password or validity checks and then looks at them from three
// sides: through the engine's open and descriptor calls, as raw bytes of the file, and through
// SQLite, which alters stored entries between creation and opening. The tests start from the
// definition built here and add what they need before createTable. Passwords are state of the
// selected session, so the order of adding, dropping and switching sessions decides what each open
// returns.
TableDef articles() {
  TableDef t;
  t.name = "ARTIKEL";
  t.fields = {{"Nr", ENG_FLD_INT32}, {"Name", ENG_FLD_ZSTRING, 20}, {"Gruppe", ENG_FLD_ZSTRING, 10}};
  t.indexes = {primaryKey(1)};
  return t;
}

// Starts from zeros, so whatever a test does not set is off. ChecksAreReportedAsCreated relies on
// this when it compares whole descriptors byte by byte.
VCHKDESC check(uint16_t field) {
  VCHKDESC v{};
  v.fieldNum = field;
  return v;
}

// Opens without SQLITE_OPEN_CREATE, so a missing file is a failure and not a new empty database.
// The handle is closed on failure too, since SQLite may hand one out even then. True means that
// the statement ran, not that it changed a row.
bool sqlExec(const std::string &file, const char *sql) {
  sqlite3 *db = nullptr;
  bool ok = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
            sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return ok;
}

class Security : public EngineTest {
 protected:
  ENGRESULT openArticles(ENGCUR *c, uint16_t mode = ENG_OPEN_READWRITE) {
    return openTable(db_, "ARTIKEL", c, nullptr, mode);
  }
  // Takes the password out wherever the test stopped, before the base class tears down. Tests that
  // never added it are unaffected, as dropping an absent password returns 0.
  void TearDown() override {
    EngDropPassword("Geheim");
    EngineTest::TearDown();
  }
};

// The hash is the standard one (published PBKDF2-HMAC-SHA256 vectors).
TEST(PasswordHash, KnownVectors) {
  struct {
    unsigned iterations;
    const char *hex;
  } vectors[] = {
      {1, "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b"},
      {2, "ae4d0c95af6b46d32d0adff928f06dd02a303f8ef3c251dfd6e2d85a95474c43"},
      {4096, "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a"},
  };
  // With one iteration the result is the first HMAC block alone; from the second on, further
  // blocks are XORed into it. The counts 1, 2 and 4096 therefore test the start, the chaining and
  // a long run.
  for (const auto &v : vectors) EXPECT_EQ(kavro::pbkdf2Hex("password", "salt", v.iterations), v.hex);
}

TEST_F(Security, ProtectedTableOpensOnlyWithItsPassword) {
  TableDef t = articles();
  t.password = "Geheim";
  ASSERT_EQ(createTable(db_, t), 0);
  ENGCUR c = nullptr;
  EXPECT_EQ(openArticles(&c), ENGERR_NOTSUFFRIGHTS);
  EXPECT_EQ(c, nullptr);
  EXPECT_EQ(openArticles(&c, ENG_OPEN_READONLY), ENGERR_NOTSUFFRIGHTS);
  // The lists of indexes and checks are refused like the table itself, so its structure does not
  // show without the password either.
  ENGCUR list = nullptr;
  EXPECT_EQ(EngOpenIndexList(db_, "ARTIKEL", nullptr, &list), ENGERR_NOTSUFFRIGHTS);
  EXPECT_EQ(EngOpenVchkList(db_, "ARTIKEL", nullptr, 0, &list), ENGERR_NOTSUFFRIGHTS);

  ASSERT_EQ(EngAddPassword("geheim"), 0); // passwords compare as given
  EXPECT_EQ(openArticles(&c), ENGERR_NOTSUFFRIGHTS);
  ASSERT_EQ(EngAddPassword("Geheim"), 0);
  // This cursor stays open through the part with the other session, so the refusals there happen
  // while the table is already in use.
  ASSERT_EQ(openArticles(&c), 0);

  // Another session does not share the password, even while the table is
  // open in this one.
  ENGSESSION other = 0;
  ASSERT_EQ(EngStartSession(&other), 0);
  // The calls that follow act for the selected session. db_ is still used, so only the passwords
  // held make the difference.
  ASSERT_EQ(EngSelectSession(other), 0);
  ENGCUR c2 = nullptr;
  EXPECT_EQ(openArticles(&c2), ENGERR_NOTSUFFRIGHTS);
  ASSERT_EQ(EngAddPassword("Geheim"), 0);
  ASSERT_EQ(openArticles(&c2), 0);
  EngCloseCursor(&c2);
  ASSERT_EQ(EngCloseSession(other), 0); // its passwords go with it
  // A fresh session after the close must start without passwords, even if it were given the same
  // handle value.
  ASSERT_EQ(EngStartSession(&other), 0);
  ASSERT_EQ(EngSelectSession(other), 0);
  EXPECT_EQ(openArticles(&c2), ENGERR_NOTSUFFRIGHTS);
  EngCloseSession(other);
  // Back to the first session, which still holds Geheim until the drop below.
  ASSERT_EQ(EngSelectSession(0), 0);

  EngCloseCursor(&c);
  ASSERT_EQ(EngDropPassword("Geheim"), 0);
  EXPECT_EQ(openArticles(&c), ENGERR_NOTSUFFRIGHTS);
  EXPECT_EQ(EngDropPassword("Geheim"), 0); // dropping an absent one is no error
}

TEST_F(Security, FileKeepsOnlyASaltedHash) {
  TableDef t = articles();
  t.password = "Geheim";
  ASSERT_EQ(createTable(db_, t), 0);
  std::ifstream in(path("ARTIKEL.DB"), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes.find("Geheim"), std::string::npos);
  // Two tables of one password carry different hashes (own salts), and a
  // session's password opens both.
  t.name = "ARTIKEL2";
  ASSERT_EQ(createTable(db_, t), 0);
  std::ifstream in2(path("ARTIKEL2.DB"), std::ios::binary);
  std::string bytes2((std::istreambuf_iterator<char>(in2)), std::istreambuf_iterator<char>());
  // Takes 80 bytes from the key name on, which covers the start of the value stored behind it.
  // Without the key the result is empty, and two empty results would fail the comparison below.
  auto hashOf = [](const std::string &b) {
    size_t at = b.find("pwhash");
    return at == std::string::npos ? std::string() : b.substr(at, 80);
  };
  EXPECT_NE(hashOf(bytes), hashOf(bytes2));
  ASSERT_EQ(EngAddPassword("Geheim"), 0);
  ENGCUR a = nullptr, b = nullptr;
  EXPECT_EQ(openArticles(&a), 0);
  EXPECT_EQ(openTable(db_, "ARTIKEL2", &b), 0);
  EngCloseCursor(&a);
  EngCloseCursor(&b);
}

TEST_F(Security, PasswordArgumentsAreChecked) {
  EXPECT_EQ(EngAddPassword(nullptr), ENGERR_INVALIDPARAM);
  EXPECT_EQ(EngAddPassword(""), ENGERR_INVALIDPARAM);
  EXPECT_EQ(EngAddPassword(std::string(ENG_NAMELEN, 'x').c_str()), ENGERR_INVALIDPARAM);
  EXPECT_EQ(EngDropPassword(nullptr), ENGERR_INVALIDPARAM);
  TableDef t = articles();
  t.driver = ENG_DRV_DBASE;
  // The indexes are removed so that the refusal can come only from the password.
  t.indexes.clear();
  t.password = "Geheim";
  EXPECT_EQ(createTable(db_, t), ENGERR_NOTSUPPORTED);
  EXPECT_FALSE(std::filesystem::exists(path("ARTIKEL.DBF")));
}

TEST_F(Security, DamagedPasswordEntryRefusesTheFile) {
  TableDef t = articles();
  t.password = "Geheim";
  ASSERT_EQ(createTable(db_, t), 0);
  ASSERT_TRUE(sqlExec(path("ARTIKEL.DB"), "UPDATE kv_meta SET value='zz' WHERE key='pwhash'"));
  // The session holds the right password, so the error expected below is about the damaged entry
  // and not about missing rights.
  ASSERT_EQ(EngAddPassword("Geheim"), 0);
  ENGCUR c = nullptr;
  EXPECT_EQ(openArticles(&c), ENGERR_INVALIDRECSTRUCT);
}

TEST_F(Security, ChecksAreReportedAsCreated) {
  TableDef t = articles();
  VCHKDESC name = check(2);
  name.required = 1;
  name.hasMin = 1;
  // Two bytes are the letter and its terminator; in the same way the 5 below covers Holz and its
  // terminator.
  std::memcpy(name.minVal, "A", 2);
  std::strcpy(name.picture, "&*?");
  VCHKDESC group = check(3);
  group.hasDefault = 1;
  std::memcpy(group.defaultVal, "Holz", 5);
  group.lookupType = 2;
  std::strcpy(group.lookupTable, "GRUPPEN.DB");
  t.checks = {name, group};
  ASSERT_EQ(createTable(db_, t), 0);

  ENGCUR c = nullptr;
  ASSERT_EQ(openArticles(&c), 0);
  CURPROPS p{};
  ASSERT_EQ(EngGetCurProps(c, &p), 0);
  EXPECT_EQ(p.vchkCount, 2);
  std::vector<FLDDESC> d(3);
  ASSERT_EQ(EngGetFieldDescs(c, d.data()), 0);
  // Field 1 has no check and reports 0, while the two fields with checks report something else.
  EXPECT_EQ(d[0].validity, 0);
  EXPECT_NE(d[1].validity, 0);
  EXPECT_NE(d[2].validity, 0);
  VCHKDESC got{};
  // Descriptors are numbered from 1 to vchkCount; 0 and 3 are refused below.
  ASSERT_EQ(EngGetVchkDesc(c, 1, &got), 0);
  EXPECT_EQ(std::memcmp(&got, &name, sizeof got), 0);
  ASSERT_EQ(EngGetVchkDesc(c, 2, &got), 0);
  EXPECT_EQ(std::memcmp(&got, &group, sizeof got), 0);
  EXPECT_EQ(EngGetVchkDesc(c, 0, &got), ENGERR_INVALIDPARAM);
  EXPECT_EQ(EngGetVchkDesc(c, 3, &got), ENGERR_INVALIDPARAM);
  EngCloseCursor(&c);

  ENGCUR list = nullptr;
  ASSERT_EQ(EngOpenVchkList(db_, "ARTIKEL", nullptr, 0, &list), 0);
  // The descriptor stands at the start of the list's record, and the buffer leaves 16 bytes to
  // spare. It is copied out with memcpy because a byte buffer need not be aligned for the
  // structure.
  std::vector<uint8_t> rec(sizeof(VCHKDESC) + 16);
  std::vector<uint16_t> fields;
  while (EngNextRecord(list, 0, rec.data(), nullptr) == 0) {
    VCHKDESC v;
    std::memcpy(&v, rec.data(), sizeof v);
    fields.push_back(v.fieldNum);
  }
  EXPECT_EQ(fields, (std::vector<uint16_t>{2, 3}));
  EngCloseCursor(&list);
}

TEST_F(Security, IllFormedChecksAreRefused) {
  // Each entry of fields becomes one check, so {2, 2} gives field 2 two of them. The table has
  // three fields, which makes 4 the first number past the end.
  struct Case {
    const char *what;
    std::vector<uint16_t> fields;
    uint16_t lookupType;
    const char *driver;
    ENGRESULT expected;
  } cases[] = {
      {"field 0", {0}, 0, ENG_DRV_NATIVE, ENGERR_INVALIDPARAM},
      {"field past the last", {4}, 0, ENG_DRV_NATIVE, ENGERR_INVALIDPARAM},
      {"a field twice", {2, 2}, 0, ENG_DRV_NATIVE, ENGERR_INVALIDPARAM},
      {"lookup type 5", {2}, 5, ENG_DRV_NATIVE, ENGERR_INVALIDPARAM},
      {"dBASE table", {2}, 0, ENG_DRV_DBASE, ENGERR_NOTSUPPORTED},
  };
  for (const Case &k : cases) {
    TableDef t = articles();
    t.driver = k.driver;
    if (t.driver == ENG_DRV_DBASE) t.indexes.clear();
    for (uint16_t f : k.fields) {
      VCHKDESC v = check(f);
      v.lookupType = k.lookupType;
      t.checks.push_back(v);
    }
    EXPECT_EQ(createTable(db_, t), k.expected) << k.what;
    EXPECT_FALSE(std::filesystem::exists(path("ARTIKEL.DB"))) << k.what;
  }
}

TEST_F(Security, DamagedChecksRefuseTheFile) {
  TableDef t = articles();
  t.checks = {check(2)};
  ASSERT_EQ(createTable(db_, t), 0);
  // Two bytes are too few for a VCHKDESC. An entry of the wrong size refuses the whole file,
  // whereas the missing table below counts as no checks at all.
  ASSERT_TRUE(sqlExec(path("ARTIKEL.DB"), "UPDATE kv_vchks SET desc=x'0200'"));
  ENGCUR c = nullptr;
  EXPECT_EQ(openArticles(&c), ENGERR_INVALIDRECSTRUCT);
  ASSERT_TRUE(sqlExec(path("ARTIKEL.DB"), "DROP TABLE kv_vchks")); // older files have none
  ASSERT_EQ(openArticles(&c), 0);
  CURPROPS p{};
  EngGetCurProps(c, &p);
  EXPECT_EQ(p.vchkCount, 0);
  EngCloseCursor(&c);
}

} // namespace
