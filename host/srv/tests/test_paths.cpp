// The path resolver: DOS separators, letter case matched on disk, aliases,
// the working directory, extensions, usable file locations and the engine
// conversion done in place.
#include <srv.h>
#include <cvtest/files.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Builds a small tree with mixed-case names in a temporary directory and makes Daten the session's
// working directory, so relative names resolve from there. The mixed case lets the tests tell a
// name matched on disk from one merely copied.
class SrvPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes gtest skip the test body, so no test works on a directory
    // that was not created.
    ASSERT_TRUE(tmp_.ok());
    root = tmp_.path();
    fs::create_directories(root / "Daten" / "Kunden");
    // The unnamed stream is destroyed at the end of the statement, which closes the file before a
    // test looks for it.
    std::ofstream(root / "Daten" / "Kunden" / "Adressen.DB") << "x";
    std::ofstream(root / "Daten" / "Notiz.txt") << "x";
    session = SrvSessionNew();
    SrvSetWorkingDirectory(session, (root / "Daten").c_str());
  }
  void TearDown() override { SrvSessionFree(session); }
  // Serves refusals as well: the caller passes the expected code and ignores the returned text.
  std::string full(const char *name, uint16_t expect = SRV_OK) {
    char out[SRV_MAXPATH];
    EXPECT_EQ(SrvFullPathName(session, name, out), expect) << name;
    return out;
  }
  cvtest::TempDir tmp_{"srv_paths"}; // removed after TearDown
  fs::path root;
  SRVSESSION *session = nullptr;
};

} // namespace

TEST_F(SrvPaths, FullPathsResolveSeparatorsCaseAndWorkingDirectory) {
  std::string r = root.string();
  struct Case {
    const char *name;
    std::string path;
  } cases[] = {
      {"KUNDEN\\ADRESSEN.DB", r + "/Daten/Kunden/Adressen.DB"},
      {"kunden/adressen.db", r + "/Daten/Kunden/Adressen.DB"},
      {"notiz.TXT", r + "/Daten/Notiz.txt"},
      {".\\Kunden\\..\\NOTIZ.txt", r + "/Daten/Notiz.txt"},
      {"kunden\\neu.db", r + "/Daten/Kunden/neu.db"}, // not there yet: as given
      {"NEU\\Sub\\x.db", r + "/Daten/NEU/Sub/x.db"},
  };
  // Names are matched part by part. In "kunden\neu.db" the directory takes its spelling from disk
  // while the missing file keeps the given one; in "NEU\Sub\x.db" nothing exists, so just the
  // separators change.
  for (const Case &c : cases) EXPECT_EQ(full(c.name), c.path) << c.name;
  // Absolute names with backslashes and other case.
  std::string abs = r + "\\DATEN\\kunden\\adressen.db";
  EXPECT_EQ(full(abs.c_str()), r + "/Daten/Kunden/Adressen.DB");
}

TEST_F(SrvPaths, AliasesAreReplacedByTheirDirectories) {
  std::string r = root.string();
  ASSERT_EQ(SrvSetAlias(session, "Kunden", (r + "/Daten/Kunden").c_str()), SRV_OK);
  // An alias stands between two colons and is found in any letter case. A separator after the
  // second colon is optional and is not doubled in the result.
  EXPECT_EQ(full(":KUNDEN:adressen.db"), r + "/Daten/Kunden/Adressen.DB");
  EXPECT_EQ(full(":kunden:\\ADRESSEN.DB"), r + "/Daten/Kunden/Adressen.DB");
  EXPECT_STREQ(SrvAliasDirectory(session, "kUnDeN"), (r + "/Daten/Kunden").c_str());
  full(":NIEMAND:x.db", SRVERR_NOALIAS);
  // Without the closing colon, or with nothing between the colons, the name is malformed;
  // SRVERR_NOALIAS is kept for well-formed names whose alias is unknown.
  full(":KUNDEN", SRVERR_BADNAME);
  full("::x.db", SRVERR_BADNAME);
  full("", SRVERR_BADNAME);
  // A null directory removes the alias, so the same name is unknown afterwards.
  ASSERT_EQ(SrvSetAlias(session, "Kunden", nullptr), SRV_OK);
  full(":KUNDEN:x.db", SRVERR_NOALIAS);
  // A colon ends the alias in a path, so it cannot be part of an alias name.
  EXPECT_EQ(SrvSetAlias(session, "a:b", "/tmp"), SRVERR_BADNAME);
}

TEST_F(SrvPaths, TooLongResultIsRefused) {
  // The name alone has SRV_MAXPATH characters, which leaves no room for the terminator even before
  // the working directory is put in front. The output becomes an empty string, not a shortened
  // path.
  std::string name(SRV_MAXPATH, 'a');
  char out[SRV_MAXPATH];
  EXPECT_EQ(SrvFullPathName(session, name.c_str(), out), SRVERR_BADNAME);
  EXPECT_STREQ(out, "");
}

// The extension follows the last dot of the last path part, with either separator. The dot in
// "C:\DATEN.NEU\KUNDEN" belongs to a directory and does not count. A null path gives an empty
// string.
TEST_F(SrvPaths, Extensions) {
  struct Case {
    const char *path;
    const char *ext;
  } cases[] = {
      {"kunden.db", "db"},   {"C:\\DATEN.NEU\\KUNDEN", ""},
      {"a/b.c/d", ""},       {"x.tar.gz", "gz"},
      {"name.", ""},         {"", ""},
      {"dir\\f.FSL", "FSL"},
  };
  for (const Case &c : cases) EXPECT_STREQ(SrvPathExtension(c.path), c.ext) << c.path;
  EXPECT_STREQ(SrvPathExtension(nullptr), "");
}

// Letter case is ignored, and an unknown kind such as 99 matches nothing and is no error.
TEST_F(SrvPaths, ExtensionKinds) {
  struct Case {
    uint16_t kind;
    const char *ext;
    int yes;
  } cases[] = {
      {SRVKIND_QUERY, "qbe", 1},
      {SRVKIND_QUERY, "QBE", 1},
      {SRVKIND_QUERY, "db", 0},
      {SRVKIND_TABLE, "DB", 1},
      {SRVKIND_TABLE, "dbf", 0},
      {SRVKIND_DBASE, "Dbf", 1},
      {SRVKIND_FORM, "fdl", 1},
      {SRVKIND_REPORT, "RSL", 1},
      {SRVKIND_SCREENSHEET, "ft", 1},
      {SRVKIND_TABLE, "", 0},
      {99, "db", 0},
  };
  for (const Case &c : cases) EXPECT_EQ(SrvIsExtensionOfKind(c.kind, c.ext), c.yes) << c.kind << " " << c.ext;
}

// A location is valid when its directory exists and the path itself is not a directory; the file
// may be missing.
TEST_F(SrvPaths, ValidFileLocations) {
  std::string r = root.string();
  struct Case {
    std::string path;
    int valid;
  } cases[] = {
      {r + "/Daten/neu.db", 1},    // directory exists, file not yet
      {r + "/Daten/Notiz.txt", 1}, // an existing file
      {r + "\\Daten\\neu.db", 1},
      {r + "/Daten", 0}, // a directory
      {r + "/Daten/", 0},
      {r + "/Fehlt/neu.db", 0}, // directory missing
      {"", 0},
  };
  for (const Case &c : cases) EXPECT_EQ(SrvPathValid(0, c.path.c_str(), 0, 0), c.valid) << c.path;
}

TEST_F(SrvPaths, NameToEngineWorksInPlace) {
  std::string r = root.string();
  char buf[SRV_MAXPATH];
  std::string name = r + "\\DATEN\\KUNDEN\\ADRESSEN.DB";
  std::strcpy(buf, name.c_str());
  // Source and destination are the same buffer, so the conversion must not overwrite characters it
  // has yet to read.
  ASSERT_EQ(SrvNameToEngine(buf, buf), SRV_OK);
  EXPECT_EQ(std::string(buf), r + "/Daten/Kunden/Adressen.DB");
  // A relative name stays relative: no directory is put in front, as the call takes no session.
  std::strcpy(buf, "SUB\\TABLE.DB");
  ASSERT_EQ(SrvNameToEngine(buf, buf), SRV_OK);
  EXPECT_STREQ(buf, "SUB/TABLE.DB");
}

TEST_F(SrvPaths, AnsiNamesBecomeUtf8OnDisk) {
  // "Müller.db" in code page 1252 is "M\xFCller.db"; on disk it is UTF-8.
  std::ofstream(root / "Daten" / "M\xC3\xBCller.db") << "x";
  // The capital \xDC must find the small letter stored on disk as UTF-8. The result comes back in
  // code page 1252, with one byte \xFC in place of the two on disk.
  EXPECT_EQ(full("M\xDCLLER.DB"), root.string() + "/Daten/M\xFCller.db");
  char native[64];
  ASSERT_GT(SrvPathToNative("M\xFCller", native, sizeof native), 0u);
  EXPECT_STREQ(native, "M\xC3\xBCller");
  // The UTF-8 form needs seven bytes and a terminator. A buffer of four gets the answer 0, not the
  // length of a cut name.
  EXPECT_EQ(SrvPathToNative("M\xFCller", native, 4), 0u);
}
