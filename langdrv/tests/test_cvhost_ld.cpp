// The cvhost ld commands, run as a program (skipped when cvhost is not built).
#include "ld_fixture.h"

#include <cstdio>
#include <sys/wait.h>

using namespace ldtest;

namespace {

// Runs the cvhost program through the shell and checks its exit code and printed text. The fixture
// finds the program, skips the test if it is absent, and builds command lines that point CV_WINDIR
// at the test's own directory, so drivers added there are found by name. run executes such a line
// and returns the collected output, with rc -1 if the program could not be started or did not exit
// normally.
struct Result {
  int rc;
  std::string out;
};

// popen delivers only standard output, so the error stream is either merged into it or dropped.
Result run(const std::string &cmd, bool withStderr = true) {
  Result r{-1, {}};
  FILE *p = popen((cmd + (withStderr ? " 2>&1" : " 2>/dev/null")).c_str(), "r");
  if (!p) return r;
  char buf[512];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  int st = pclose(p);
  r.rc = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

class LdCvhost : public ::testing::Test {
 protected:
  void SetUp() override {
    const char *b = std::getenv("CV_BUILD_DIR");
    exe = std::string(b ? b : ".") + "/bin/cvhost";
    if (!std::filesystem::exists(exe)) GTEST_SKIP() << "cvhost not built";
  }
  std::string cvhost(const std::string &args) { return "CV_WINDIR=" + dir.root() + " " + exe + " " + args; }
  DriverDir dir;
  std::string exe;
};

} // namespace

TEST_F(LdCvhost, SortsLinesInDictionaryOrder) {
  std::string in = dir.root() + "/words.txt";
  // The temporary stream is closed at the end of the statement, so the file is complete before
  // cvhost reads it.
  std::ofstream(in) << "Zucker\nÖl\nStraße\nOfen\napfel\nStrasse\nÄpfel\n";
  Result r = run(cvhost("ld sort DEUTSCH " + in));
  EXPECT_EQ(r.rc, 0) << r.out;
  EXPECT_EQ(r.out, "apfel\nÄpfel\nOfen\nÖl\nStrasse\nStraße\nZucker\n");
}

TEST_F(LdCvhost, ListInfoCompareSoundex) {
  dir.add("FIXTURE.LD", buildFixture());
  Result list = run(cvhost("ld list"));
  EXPECT_EQ(list.rc, 0);
  EXPECT_NE(list.out.find("DEUTSCH   Id   1  Codepage  437/1252  Deutsch DOS 437"), std::string::npos)
      << list.out;
  EXPECT_NE(list.out.find("FIXTURE   Id  77"), std::string::npos) << list.out;
  Result info = run(cvhost("ld info FIXTURE"));
  EXPECT_EQ(info.rc, 0);
  EXPECT_NE(info.out.find("Quelle:         Datei "), std::string::npos) << info.out;
  Result cmp = run(cvhost("ld compare DEUTSCH Bar Bär"));
  EXPECT_NE(cmp.out.find("-257 (Akzent)"), std::string::npos) << cmp.out;
  // The h does not separate s and c, which share code 2, so they count once; otherwise the result
  // would be A226.
  Result sdx = run(cvhost("ld soundex INTL Ashcraft"));
  EXPECT_EQ(sdx.out, "A261\n");
  Result missing = run(cvhost("ld info NOPE"));
  EXPECT_EQ(missing.rc, 1);
  EXPECT_NE(missing.out.find("Fehler 0x70A5"), std::string::npos) << missing.out; /* LDPATH is tried */
  // Exit code 2 marks a bad argument, 1 a driver that could not be loaded.
  EXPECT_EQ(run(cvhost("ld convert DEUTSCH --to sideways")).rc, 2);
  Result path = run(cvhost("ld info ../drivers/FIXTURE")); /* a name, never a path */
  EXPECT_EQ(path.rc, 1);
  EXPECT_NE(path.out.find("Fehler 0x70A6"), std::string::npos) << path.out;
  EXPECT_NE(run(cvhost("ld sort DEUTSCH " + dir.root() + "/none.txt")).rc, 0);
}

TEST_F(LdCvhost, ConvertsBytesBothWays) {
  std::string in = dir.root() + "/oem.bin";
  writeBytes(in, {'M', 0x81, 'l', 'l', 'e', 'r', 0xB3});
  // DEUTSCH has 437 as primary and 1252 as alternate, the reverse of the fixture. The error stream
  // is dropped to keep the note about lost characters out of the byte compare.
  Result r = run(cvhost("ld convert DEUTSCH --to alternate " + in), false);
  EXPECT_EQ(r.out, std::string("M\xFCller?"));
  EXPECT_EQ(r.rc, 0);
  // The order matters: errors go to the pipe first, then normal output is discarded, leaving only
  // the note.
  Result note = run("{ " + cvhost("ld convert DEUTSCH --to alternate " + in) + " 2>&1 >/dev/null; }");
  EXPECT_NE(note.out.find("Hinweis: Nicht alle Zeichen"), std::string::npos)
      << note.out; /* the lost box character */
  std::string back = dir.root() + "/ansi.bin";
  writeBytes(back, {'M', 0xFC, 'l'});
  r = run(cvhost("ld convert DEUTSCH --to primary " + back), false);
  EXPECT_EQ(r.out, std::string("M\x81l"));
}
