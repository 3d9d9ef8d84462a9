// cvhost config: the commands reach the store and the engine's active
// configuration, and an alias set in one process is used by the next one
// (cvhost table dump :DEMO:KUNDEN); refusals leave the file as it was.
#include "cfgtest.h"

#include <cvtest/programs.h>

#include <fstream>

namespace {

class CvhostConfig : public cfgtest::ConfigTest {
 protected:
  int cvhost(const std::string &args) {
    const std::string program = cvtest::cvhostPath();
    if (!std::filesystem::exists(program)) return -1;
    cvtest::RunResult r =
        cvtest::run("cd '" + dir_ + "' && CV_WINDIR='" + dir_ + "/win' '" + program + "' " + args);
    out_ = r.out;
    return r.exitCode;
  }
  std::string out_;
};

TEST_F(CvhostConfig, AliasSetInOneProcessIsUsedByTheNext) {
  std::filesystem::create_directory(path("daten"));
  int rc = cvhost("--workdir daten table create KUNDEN Name:A20");
  if (rc == -1) GTEST_SKIP() << "cvhost is not built";
  ASSERT_EQ(rc, 0) << out_;
  std::ofstream(path("k.txt")) << "Name\nM\xC3\xBCller\n";
  ASSERT_EQ(cvhost("--workdir daten table load KUNDEN ../k.txt"), 0) << out_;
  EXPECT_EQ(cvhost("table dump :DEMO:KUNDEN"), 1) << out_; // no such alias yet
  ASSERT_EQ(cvhost("config add '\\DATABASES\\DEMO\\DB INFO' TYPE=STANDARD PATH=" + path("anders")), 0)
      << out_;
  ASSERT_EQ(cvhost("config set '\\DATABASES\\DEMO\\DB INFO' PATH " + path("daten")), 0) << out_;
  EXPECT_TRUE(std::filesystem::exists(path("win/KAVRO.CFG")));
  ASSERT_EQ(cvhost("table dump :DEMO:KUNDEN"), 0) << out_;
  EXPECT_EQ(out_, "Name\nM\xC3\xBCller\n");
  ASSERT_EQ(cvhost("config get '\\databases\\demo\\db info' path"), 0) << out_;
  EXPECT_EQ(out_, path("daten") + "\n");
  ASSERT_EQ(cvhost("config delete '\\DATABASES\\DEMO'"), 0) << out_;
  EXPECT_EQ(cvhost("table dump :DEMO:KUNDEN"), 1) << out_;
}

// Every command resolves an alias of the configuration as the table
// commands do; an ODBC alias is said to be configuration only.
TEST_F(CvhostConfig, EveryCommandResolvesTheConfiguredAliases) {
  std::filesystem::create_directory(path("daten"));
  int rc = cvhost("config add '\\DATABASES\\DEMO\\DB INFO' TYPE=STANDARD PATH=" + path("daten"));
  if (rc == -1) GTEST_SKIP() << "cvhost is not built";
  ASSERT_EQ(rc, 0) << out_;
  std::ofstream(path("a.txt")) << "1;Anna\n2;Bernd\n";
  const struct {
    std::string args;
    const char *made;
  } cases[] = {
      {"import --sep ';' a.txt :DEMO:T", "daten/T.db"},
      {"export :DEMO:T " + path("b.txt"), "b.txt"},
      {"form new " + path("f.fsl") + " --table :DEMO:T", "f.fsl"},
      {"query summary :DEMO:T --row FELD001 --value count:FELD002 --answer :DEMO:ANTWORT",
       "daten/ANTWORT.DB"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(cvhost(c.args), 0) << c.args << "\n" << out_;
    EXPECT_TRUE(std::filesystem::exists(path(c.made))) << c.args;
  }
  ASSERT_EQ(cvhost("config add '\\DATABASES\\FERN\\DB INFO' TYPE=ODBC_SQL"), 0) << out_;
  EXPECT_EQ(cvhost("table dump :FERN:KUNDEN"), 1);
  EXPECT_NE(out_.find("ODBC-Aliasnamen sind hier nur Konfiguration"), std::string::npos) << out_;
}

TEST_F(CvhostConfig, RefusalsLeaveTheFileAsItWas) {
  int rc = cvhost("config add '\\DATABASES\\A\\DB INFO' TYPE=STANDARD");
  if (rc == -1) GTEST_SKIP() << "cvhost is not built";
  ASSERT_EQ(rc, 0) << out_;
  auto size = std::filesystem::file_size(path("win/KAVRO.CFG"));
  struct Case {
    std::string args;
    int rc;
  } cases[] = {
      {"config add '\\DATABASES\\A\\DB INFO' TYPE=STANDARD", 1}, // exists
      {"config set '\\SYSTEM\\INIT' NOPE 1", 1},                 // no such parameter
      {"config get '\\SYSTEM\\INIT' NOPE", 1},
      {"config delete '\\DATABASES\\B'", 1},
      {"config add '\\DATABASES\\C\\DB INFO' NOEQUALS", 2},
      {"config merge " + path("missing.cfg"), 1},
      {"config frobnicate", 2},
      {"config show --file " + path("missing.cfg"), 1},
  };
  for (const Case &c : cases) EXPECT_EQ(cvhost(c.args), c.rc) << c.args << "\n" << out_;
  EXPECT_EQ(std::filesystem::file_size(path("win/KAVRO.CFG")), size);
  // A file that is not there is named as missing, not as a bad format.
  EXPECT_EQ(cvhost("config merge " + path("missing.cfg")), 1);
  EXPECT_NE(out_.find("missing.cfg gibt es nicht"), std::string::npos) << out_;
  EXPECT_EQ(cvhost("config show --file " + path("missing.cfg")), 1);
  EXPECT_NE(out_.find("missing.cfg (die Datei gibt es nicht)"), std::string::npos) << out_;
  EXPECT_EQ(out_.find("Ung\xC3\xBCltiges Format"), std::string::npos) << out_;
}

// A path that changes only in case is another directory here: it is
// stored. A language driver is one of the engine's, named by its
// description (stored by its name) or its name; any other text is refused.
TEST_F(CvhostConfig, SetStoresCaseChangesAndOnlyKnownLanguageDrivers) {
  int rc = cvhost("config add '\\DATABASES\\D\\DB INFO' TYPE=STANDARD PATH=/daten");
  if (rc == -1) GTEST_SKIP() << "cvhost is not built";
  ASSERT_EQ(rc, 0) << out_;
  ASSERT_EQ(cvhost("config set '\\DATABASES\\D\\DB INFO' PATH /DATEN"), 0) << out_;
  ASSERT_EQ(cvhost("config get '\\DATABASES\\D\\DB INFO' PATH"), 0);
  EXPECT_EQ(out_, "/DATEN\n");
  const struct {
    const char *given;
    int rc;
    const char *stored;
  } cases[] = {
      {"'International 850'", 0, "intl\n"},
      {"DEUTSCH", 0, "DEUTSCH\n"},
      {"Klingonisch", 1, "DEUTSCH\n"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(cvhost(std::string("config set '\\SYSTEM\\INIT' LANGDRIVER ") + c.given), c.rc)
        << c.given << out_;
    ASSERT_EQ(cvhost("config get '\\SYSTEM\\INIT' LANGDRIVER"), 0);
    EXPECT_EQ(out_, c.stored) << c.given;
  }
}

TEST_F(CvhostConfig, FileOptionAndMergeWorkOnNamedFiles) {
  std::string other = makeSmall("ANDERS.CFG");
  int rc = cvhost("config show --file " + other);
  if (rc == -1) GTEST_SKIP() << "cvhost is not built";
  ASSERT_EQ(rc, 0) << out_;
  EXPECT_NE(out_.find("\\DATABASES\\DEMO\\DB INFO\n  TYPE = STANDARD\n  PATH = /daten\n"), std::string::npos)
      << out_;
  ASSERT_EQ(cvhost("config merge " + other + " --trace"), 0) << out_;
  EXPECT_NE(out_.find("EngConfigMerge 0 "), std::string::npos) << out_;
  ASSERT_EQ(cvhost("config get '\\DATABASES\\DEMO\\DB INFO' PATH"), 0) << out_;
  EXPECT_EQ(out_, "/daten\n");
}

} // namespace
