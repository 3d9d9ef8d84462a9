// Profile files: case-blind sections and keys, first match wins, missing
// files and keys, enumeration lists, quotes and spaces, deletion, atomic
// writes, the Windows directory from CV_WINDIR.
#include <gtest/gtest.h>
#include <cvtest/files.h>
#include <windows.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Runs the profile-string functions against real files in a temporary directory that each test
// gets for itself. A test lays down exact bytes with write, calls the API with a full path, often
// through get, and checks the returned text or the raw bytes from read. Both helpers use binary
// mode, so CRLF checks see what is on disk. CV_WINDIR points at the same directory while a test
// runs, which is how calls without a file name find WIN.INI. The variable belongs to the whole
// process, so these tests must not overlap in one process.
class Profile : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.ok());
    dir_ = tmp_.path();
    setenv("CV_WINDIR", dir_.c_str(), 1);
  }
  void TearDown() override { unsetenv("CV_WINDIR"); }
  std::string path(const char *name) const { return dir_ + "/" + name; }
  // The unnamed stream dies at the end of the statement, which flushes and closes the file before
  // the API opens it. An existing file is replaced.
  void write(const char *name, const std::string &text) const {
    std::ofstream(path(name), std::ios::binary) << text;
  }
  // A file that cannot be opened reads as an empty string, not as a failure.
  std::string read(const char *name) const {
    std::ifstream f(path(name), std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  // The result stops at the first NUL, so lists of names need a direct call and split_list. Values
  // must fit in 255 characters.
  std::string get(const char *sec, const char *key, const char *def = "DEF",
                  const char *file = "test.ini") const {
    char buf[256];
    GetPrivateProfileString(sec, key, def, buf, sizeof buf, path(file).c_str());
    return buf;
  }
  // n is the returned count without the extra NUL that ends the list. "Work\0work\0" gives n = 10:
  // entries start at 0 and 5, and the loop stops at 10. n = 0 gives an empty list.
  static std::vector<std::string> split_list(const char *buf, int n) {
    std::vector<std::string> r;
    for (int i = 0; i < n;) {
      std::string s(buf + i);
      r.push_back(s);
      i += static_cast<int>(s.size()) + 1;
    }
    return r;
  }
  cvtest::TempDir tmp_{"cvprof"}; // removed after TearDown
  std::string dir_;
};

// The order matters: the second work and the second section must follow the first ones, or they
// prove nothing about which match wins. Added keys or sections also change the lists expected in
// EnumeratesSectionsAndKeys.
const char kIni[] = "; comment line\r\n"
                    "[Paths]\r\n"
                    "Work = C:\\DATA\\WORK  \r\n"
                    "work=second\r\n"
                    "Title=  Mein Formular  \r\n"
                    "Quoted=\"  spaced  \"\r\n"
                    "Single='x'\r\n"
                    "Half=\"open\r\n"
                    "Empty=\r\n"
                    "Number= 42\r\n"
                    "Negative=-7\r\n"
                    "Junk=12abc\r\n"
                    "NoEquals\r\n"
                    "\r\n"
                    "[ paths ]\r\n"
                    "Work=shadowed\r\n"
                    "Other=only here\r\n"
                    "[Zweite Sektion]\r\n"
                    "A=1\r\n";

// No value in the file is "DEF", so that result proves the default was used. It also sets a
// missing key apart from Empty, which exists and yields "".
TEST_F(Profile, ReadRules) {
  write("test.ini", kIni);
  struct Case {
    const char *sec;
    const char *key;
    const char *want;
  } cases[] = {
      {"Paths", "Work", "C:\\DATA\\WORK"}, // surrounding spaces dropped
      {"PATHS", "WORK", "C:\\DATA\\WORK"}, // case-blind, first match wins
      {"paths", "title", "Mein Formular"}, // inner spaces kept
      {"Paths", "Quoted", "  spaced  "},   // quotes stripped, spaces inside kept
      {"Paths", "Single", "x"},
      {"Paths", "Half", "\"open"}, // no closing quote: kept
      {"Paths", "Empty", ""},
      {"Paths", "Other", "DEF"}, // only in the second section
      {"Paths", "NoEquals", "DEF"},
      {"Paths", "; comment line", "DEF"},
      {"Zweite Sektion", "a", "1"},
      {"Missing", "Work", "DEF"},
      {"Paths", "Missing", "DEF"},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(std::string(c.sec) + "/" + c.key);
    EXPECT_EQ(get(c.sec, c.key), c.want);
  }
  // A null default counts as an empty string.
  EXPECT_EQ(get("Paths", "Missing", nullptr), "");
  EXPECT_EQ(get("Paths", "Missing", "def  "), "def"); // default loses trailing blanks
}

TEST_F(Profile, MissingFileGivesDefaults) {
  EXPECT_EQ(get("Any", "Key", "fallback", "nothere.ini"), "fallback");
  EXPECT_EQ(GetPrivateProfileInt("Any", "Key", 17, path("nothere.ini").c_str()), 17u);
  // Filled with x beforehand, so the two zeros checked below must come from the call: an empty
  // list still ends in two NULs.
  char buf[8] = "xxxxxxx";
  EXPECT_EQ(GetPrivateProfileString(nullptr, nullptr, "", buf, sizeof buf, path("nothere.ini").c_str()), 0);
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(buf[1], 0);
}

// A key that exists but holds no number gives 0; the default of 5 appears just for the absent key.
TEST_F(Profile, Integers) {
  write("test.ini", kIni);
  const std::string f = path("test.ini");
  EXPECT_EQ(GetPrivateProfileInt("Paths", "Number", 5, f.c_str()), 42u);
  // The function returns an unsigned value, so -7 arrives as 4294967289 and needs the cast.
  EXPECT_EQ(static_cast<int>(GetPrivateProfileInt("Paths", "Negative", 5, f.c_str())), -7);
  EXPECT_EQ(GetPrivateProfileInt("Paths", "Junk", 5, f.c_str()), 12u);
  EXPECT_EQ(GetPrivateProfileInt("Paths", "Title", 5, f.c_str()), 0u); // not a number
  EXPECT_EQ(GetPrivateProfileInt("Paths", "Empty", 5, f.c_str()), 0u);
  EXPECT_EQ(GetPrivateProfileInt("Paths", "Nope", 5, f.c_str()), 5u);
}

TEST_F(Profile, EnumeratesSectionsAndKeys) {
  write("test.ini", kIni);
  char buf[512];
  int n = GetPrivateProfileString(nullptr, "ignored", "", buf, sizeof buf, path("test.ini").c_str());
  // Names come in file order with their blanks trimmed, and sections that differ only in case are
  // both listed.
  EXPECT_EQ(split_list(buf, n), (std::vector<std::string>{"Paths", "paths", "Zweite Sektion"}));
  EXPECT_EQ(buf[n], 0);
  n = GetPrivateProfileString("PATHS", nullptr, "", buf, sizeof buf, path("test.ini").c_str());
  // The keys come from the first matching section, so Other is absent. Duplicates stay, while the
  // comment and the line without an equals sign are left out.
  EXPECT_EQ(split_list(buf, n), (std::vector<std::string>{"Work", "work", "Title", "Quoted", "Single", "Half",
                                                          "Empty", "Number", "Negative", "Junk"}));
  // Too small: filled up, then two NULs, size - 2 returned.
  n = GetPrivateProfileString("Paths", nullptr, "", buf, 8, path("test.ini").c_str());
  EXPECT_EQ(n, 6);
  // Length 6 cuts the literal to "Work", a NUL and "w". With the two closing NULs that fills the 8
  // bytes.
  EXPECT_EQ(std::string(buf, 6), std::string("Work\0wo", 6));
  EXPECT_EQ(buf[6], 0);
  EXPECT_EQ(buf[7], 0);
}

// A single value needs one NUL, so 5 bytes hold 4 characters and size - 1 is returned, unlike the
// size - 2 of a list.
TEST_F(Profile, ValueTruncation) {
  write("test.ini", "[S]\nK=abcdefgh\n");
  char buf[5];
  EXPECT_EQ(GetPrivateProfileString("S", "K", "", buf, sizeof buf, path("test.ini").c_str()), 4);
  EXPECT_STREQ(buf, "abcd");
}

// The steps build on one file, so their order matters: each check relies on the edits before it.
TEST_F(Profile, WritesKeepTheRestOfTheFile) {
  write("test.ini", kIni);
  const std::string f = path("test.ini");
  EXPECT_TRUE(WritePrivateProfileString("paths", "WORK", "D:\\NEU", f.c_str()));
  EXPECT_EQ(get("Paths", "Work"), "D:\\NEU");
  EXPECT_EQ(get("Paths", "Title"), "Mein Formular");
  EXPECT_EQ(get("paths ", "Other"), "DEF");
  EXPECT_NE(read("test.ini").find("; comment line\r\n"), std::string::npos);
  // The key was passed as WORK, yet the line keeps the file's spelling Work. The blanks around the
  // equals sign are gone.
  EXPECT_NE(read("test.ini").find("Work=D:\\NEU\r\n"), std::string::npos); // keeps CRLF
  // New key goes into the first matching section, new section at the end.
  EXPECT_TRUE(WritePrivateProfileString("Paths", "Neu", "wert mit  leer", f.c_str()));
  EXPECT_EQ(get("Paths", "neu"), "wert mit  leer");
  EXPECT_TRUE(WritePrivateProfileString("Dritte", "X", "y", f.c_str()));
  EXPECT_EQ(get("DRITTE", "x"), "y");
  // NULL value deletes a key; NULL key deletes a section.
  EXPECT_TRUE(WritePrivateProfileString("Paths", "Title", nullptr, f.c_str()));
  EXPECT_EQ(get("Paths", "Title"), "DEF");
  EXPECT_TRUE(WritePrivateProfileString("Zweite Sektion", nullptr, nullptr, f.c_str()));
  EXPECT_EQ(get("Zweite Sektion", "A"), "DEF");
  EXPECT_EQ(read("test.ini").find("Zweite"), std::string::npos);
  // Deleting what is not there succeeds and changes nothing.
  std::string before = read("test.ini");
  // A deletion must not create the section it fails to find, hence the comparison of whole
  // contents.
  EXPECT_TRUE(WritePrivateProfileString("Nope", "X", nullptr, f.c_str()));
  EXPECT_TRUE(WritePrivateProfileString("Nope", nullptr, nullptr, f.c_str()));
  EXPECT_EQ(read("test.ini"), before);
}

// A line break would add a line, an equals sign would end the key early, and a bracket would be
// confused with a section header. A null section or an empty key leaves nothing to write under.
TEST_F(Profile, RefusesTextThatWouldChangeOtherEntries) {
  const std::string f = path("new.ini");
  struct Case {
    const char *sec;
    const char *key;
    const char *value;
  } cases[] = {
      {"S", "K", "a\nInjected=1"}, {"S", "K\r\n[X]", "v"}, {"S\n", "K", "v"},
      {"S", "K=1", "v"},           {"S", "[K", "v"},       {"S]", "K", "v"},
      {nullptr, "K", "v"},         {"S", "", "v"},
  };
  for (auto &c : cases) EXPECT_FALSE(WritePrivateProfileString(c.sec, c.key, c.value, f.c_str()));
  // The directory starts empty, so a file here would mean that a refused call had still created
  // it.
  EXPECT_NE(access(f.c_str(), F_OK), 0);
}

TEST_F(Profile, WinIniLivesInCvWindirAndMatchesNamesCaseBlind) {
  EXPECT_TRUE(WriteProfileString("Kavro", "ConfigFile", "C:\\KAVRO\\KAVRO.CFG"));
  // A file made from nothing gets plain LF endings; CRLF is kept where a file already has it.
  EXPECT_EQ(read("WIN.INI"), "[Kavro]\nConfigFile=C:\\KAVRO\\KAVRO.CFG\n");
  char buf[64];
  EXPECT_EQ(GetProfileString("kavro", "configfile", "", buf, sizeof buf), 18);
  EXPECT_EQ(GetProfileInt("Kavro", "Missing", -1), static_cast<UINT>(-1));
  char dir[256];
  EXPECT_EQ(GetWindowsDirectory(dir, sizeof dir), dir_.size());
  EXPECT_EQ(dir, dir_);
  // An existing file whose name differs in case is used.
  write("lower.ini", "[S]\nK=found\n");
  EXPECT_EQ(get("S", "K", "", "LOWER.INI"), "found");
  // A subdirectory is created on the first write.
  std::string sub = dir_ + "/sub/dir/x.ini";
  // Two directory levels are missing here, sub and dir, and both must be made.
  EXPECT_TRUE(WritePrivateProfileString("S", "K", "v", sub.c_str()));
  char b2[8];
  GetPrivateProfileString("S", "K", "", b2, sizeof b2, sub.c_str());
  EXPECT_STREQ(b2, "v");
}

// The old text is 10 bytes. The new one would be 30, so the 16-byte limit stops it partway.
TEST_F(Profile, FailedWriteLeavesTheOldFile) {
  write("test.ini", "[S]\nK=old\n");
  // Files may not grow past 16 bytes: the new contents cannot be written.
  struct rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // By default this signal ends the process. Ignored, it lets the write fail with an error that
  // the function can report.
  signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  // The hard limit stays as it was, so the soft one can be raised again without privileges.
  small.rlim_cur = 16;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  BOOL ok = WritePrivateProfileString("S", "K", "a much longer new value", path("test.ini").c_str());
  // Restored before the checks, because the limit covers the whole process, including files the
  // test framework may write.
  setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_FALSE(ok);
  EXPECT_EQ(read("test.ini"), "[S]\nK=old\n");
  // No temporary file is left behind.
  std::string cmd = "ls '" + dir_ + "' | grep -q tmp";
  // The pipeline returns grep's status, which is 0 on a match, so nonzero means that no name
  // contains tmp.
  EXPECT_NE(system(cmd.c_str()), 0);
}

} // namespace
