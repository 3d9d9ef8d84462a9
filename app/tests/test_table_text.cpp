// The text of tables at the edge of cvhost: `table load` and `table dump`
// convert between the terminal's UTF-8 and the table's code page (its
// language driver's primary page, for dBASE the one its header names),
// every byte with its own character; numbers as the shortest text that
// reads back.
#include <cvtest/files.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

class TableText : public ::testing::Test {
 protected:
  void SetUp() override {
    const char *build = std::getenv("CV_BUILD_DIR");
    ASSERT_NE(build, nullptr);
    exe_ = std::string(build) + "/bin/cvhost";
    ASSERT_TRUE(fs::exists(exe_));
  }
  // Runs cvhost; stdout into out, stderr into err_, the exit code returned.
  int run(const std::string &args, std::string *out = nullptr) {
    std::string cmd = "CV_WINDIR='" + dir_.path() + "' '" + exe_ + "' --workdir '" + dir_.path() + "' " +
                      args + " 2>'" + dir_.file("err.txt") + "'";
    FILE *p = ::popen(cmd.c_str(), "r");
    if (!p) return -1;
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
    int status = ::pclose(p);
    if (out) *out = text;
    err_ = slurp("err.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string slurp(const std::string &name) const { return cvtest::slurp(dir_.file(name)); }
  void spit(const std::string &name, const std::string &data) const { cvtest::spit(dir_.file(name), data); }
  cvtest::TempDir dir_{"tabletext"};
  std::string exe_, err_;
};

// Bytes 0x20..0xFF of code page 1252 as UTF-8, as Windows maps them (the
// undefined 0x81, 0x8D, 0x8F, 0x90 and 0x9D to the controls of their value);
// backslash left out (the dump escapes it).
std::string all1252AsUtf8() {
  std::string s;
  for (unsigned b = 0x20; b < 0x80; ++b)
    if (b != '\\') s += char(b);
  s += "€\u0081‚ƒ„…†‡ˆ‰Š‹Œ\u008DŽ\u008F\u0090‘’“”•–—˜™š›œ\u009DžŸ";
  for (unsigned b = 0xA0; b < 0x100; ++b) { // Latin-1: two bytes each
    s += char(0xC0 | (b >> 6));
    s += char(0x80 | (b & 0x3F));
  }
  return s;
}

TEST_F(TableText, EveryByteOfTheTableComesOutAsItsCharacter) {
  for (const char *kind : {"native", "dbase"}) {
    SCOPED_TRACE(kind);
    std::string table = std::string(kind) == "dbase" ? "T.DBF" : "T.DB";
    ASSERT_EQ(run("table create " + table + " TEXT:A250 --kind " + kind), 0) << err_;
    std::string text = "TEXT\n" + all1252AsUtf8() + "\n";
    spit("in.txt", text);
    ASSERT_EQ(run("table load " + table + " '" + dir_.file("in.txt") + "'"), 0) << err_;
    std::string out;
    ASSERT_EQ(run("table dump " + table, &out), 0) << err_;
    EXPECT_EQ(out, text);
    // the table holds the 1252 bytes themselves
    std::string bytes;
    for (unsigned b = 0x80; b < 0x100; ++b) bytes += char(b);
    std::string file = slurp(table);
    EXPECT_NE(file.find(bytes), std::string::npos);
  }
}

// A dBASE table whose header names code page 850 (as DOS programs write
// it): its bytes are shown as 850 characters, and loaded text goes into 850;
// a character 850 lacks is refused and nothing is added.
TEST_F(TableText, DbaseHeaderNamesTheCodePage) {
  ASSERT_EQ(run("table create D.DBF NAME:A10 --kind dbase"), 0) << err_;
  std::string dbf = slurp("D.DBF");
  ASSERT_GT(dbf.size(), 29u);
  EXPECT_EQ(uint8_t(dbf[29]), 0x03); // ours are ANSI
  dbf[29] = 0x02;
  spit("D.DBF", dbf);
  spit("in.txt", "NAME\nMüller\n");
  ASSERT_EQ(run("table load D.DBF '" + dir_.file("in.txt") + "'"), 0) << err_;
  EXPECT_NE(slurp("D.DBF").find("M\x81ller"), std::string::npos);
  std::string out;
  ASSERT_EQ(run("table dump D.DBF", &out), 0) << err_;
  EXPECT_EQ(out, "NAME\nMüller\n");
  spit("in.txt", "NAME\n5 €\n");
  EXPECT_EQ(run("table load D.DBF '" + dir_.file("in.txt") + "'"), 1);
  EXPECT_NE(err_.find("Codeseite 850"), std::string::npos) << err_;
  ASSERT_EQ(run("table dump D.DBF", &out), 0) << err_;
  EXPECT_EQ(out, "NAME\nMüller\n");
}

TEST_F(TableText, NumbersAreTheShortestTextThatReadsBack) {
  ASSERT_EQ(run("table create N X:N"), 0) << err_;
  const char *values[] = {"0",
                          "0.1",
                          "-2.5",
                          "123456789.125",
                          "0.000001",
                          "1e-07",
                          "1e+15",
                          "1.2345678901234567e+20",
                          "2.2250738585072014e-308",
                          "1.7976931348623157e+308",
                          "-0"};
  std::string text = "X\n";
  for (const char *v : values) text += std::string(v) + "\n";
  spit("in.txt", text);
  ASSERT_EQ(run("table load N '" + dir_.file("in.txt") + "'"), 0) << err_;
  std::string out;
  ASSERT_EQ(run("table dump N", &out), 0) << err_;
  std::string want = "X\n";
  for (const char *v : values) want += std::string(v) + "\n";
  EXPECT_EQ(out, want);
}

// Dates, times and timestamps the calendar cannot show are dumped as '#'
// and the stored number, and load back to the same values: a dump always
// loads back. A '#' without a number is refused.
TEST_F(TableText, ValuesBeyondTheCalendarDumpAsTheirNumbersAndLoadBack) {
  ASSERT_EQ(run("table create R D:D T:T S:@"), 0) << err_;
  ASSERT_EQ(run("table create R2 D:D T:T S:@"), 0) << err_;
  const std::string rows = "D\tT\tS\n"
                           "2024-02-29\t23:59:59\t2024-02-29 23:59:59\n"
                           "#-5\t#90000000\t#1e+300\n"
                           "\t\t#-1e+300\n";
  spit("in.txt", rows);
  ASSERT_EQ(run("table load R '" + dir_.file("in.txt") + "'"), 0) << err_;
  std::string out, again;
  ASSERT_EQ(run("table dump R", &out), 0) << err_;
  EXPECT_EQ(out, rows);
  spit("dump.txt", out);
  ASSERT_EQ(run("table load R2 '" + dir_.file("dump.txt") + "'"), 0) << err_;
  ASSERT_EQ(run("table dump R2", &again), 0) << err_;
  EXPECT_EQ(again, out);
  for (const char *bad : {"D\n#\n", "T\n#x\n", "S\n#1e300x\n", "D\n#99999999999\n"}) {
    spit("bad.txt", bad);
    EXPECT_EQ(run("table load R '" + dir_.file("bad.txt") + "'"), 1) << bad;
  }
}

} // namespace
