// The program run headless from an answer script: the page buttons are
// pressed by their texts, a command by a menu path or an id, a line it
// cannot carry out ends the run with exit code 2; the log of dialogs is
// printed in UTF-8.
#include "cfgtest.h"

#include <cvtest/programs.h>

#include <fstream>

namespace {

class Script : public cfgtest::ConfigTest {
 protected:
  // Runs kavrocfg on the configuration file of the test's Windows folder.
  int kavrocfg(const std::string &script) {
    const std::string program = cvtest::builtPath("bin/kavrocfg");
    if (!std::filesystem::exists(program)) return -1;
    std::ofstream(path("answers.txt")) << script;
    cvtest::RunResult r = cvtest::run("cd '" + dir_ + "' && CV_WINDIR='" + dir_ + "/win' '" + program +
                                      "' --answers answers.txt '" + config_ + "'");
    out_ = r.out;
    return r.exitCode;
  }
  int cvhost(const std::string &args) {
    cvtest::RunResult r = cvtest::run("cd '" + dir_ + "' && CV_WINDIR='" + dir_ + "/win' '" +
                                      cvtest::cvhostPath() + "' " + args);
    out_ = r.out;
    return r.exitCode;
  }
  void SetUp() override {
    ConfigTest::SetUp();
    config_ = path("win/KAVRO.CFG");
    if (!std::filesystem::exists(cvtest::cvhostPath())) GTEST_SKIP() << "cvhost is not built";
    ASSERT_EQ(cvhost("config add '\\DATABASES\\ALT\\DB INFO' TYPE=STANDARD PATH=" + dir_), 0) << out_;
  }
  std::string config_, out_;
};

TEST_F(Script, PageButtonsArePressedByTheirTexts) {
  int rc = kavrocfg("menu \"Seiten|Aliase\"\n"
                    "click \"Neuer Alias\"\n"
                    "dialog \"Neuen Alias hinzufügen\" | set 371 \"NEU\" | press OK\n");
  if (rc == -1) GTEST_SKIP() << "kavrocfg is not built";
  ASSERT_EQ(rc, 0) << out_;
  EXPECT_NE(out_.find("Neuen Alias hinzuf\xC3\xBCgen"), std::string::npos) << out_; // the log in UTF-8
  ASSERT_EQ(cvhost("config get '\\DATABASES\\NEU\\DB INFO' TYPE"), 0) << out_;
}

TEST_F(Script, ALineThatCannotBeCarriedOutEndsTheRunWithCodeTwo) {
  struct Case {
    const char *script;
  } cases[] = {
      {"click \"Kein solcher Schalter\"\n"},
      {"command \"Seiten|Nirgends\"\n"},
      {"key Tab\n"},
  };
  for (const Case &c : cases) {
    int rc = kavrocfg(c.script);
    if (rc == -1) GTEST_SKIP() << "kavrocfg is not built";
    EXPECT_EQ(rc, 2) << c.script << out_;
    EXPECT_NE(out_.find("answers: Zeile 1"), std::string::npos) << out_;
  }
}

} // namespace
