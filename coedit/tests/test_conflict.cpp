// Two cvhost processes edit the same record through their coedit layers
// while this process watches the table through a refresh layer: the first
// holds the lock, the second gets the lock conflict, and a refresh pass
// here shows the old value until the first posts, then the new one.
#include "coedtest.h"

#include <cvtest/programs.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

using namespace coedtest;

namespace {

using cvtest::cvhostPath;
using cvtest::run;
using cvtest::RunResult;

class CoeditTwoProcesses : public Layered {};

TEST_F(CoeditTwoProcesses, HeldRecordConflictsAndThePostIsSeenInARefreshPass) {
  if (access(cvhostPath().c_str(), X_OK) != 0) GTEST_SKIP() << "no cvhost at " << cvhostPath();
  build(3, true);
  ASSERT_EQ(EngSetRowWindow(top_, 0, 2), 0);
  std::string host = cvhostPath() + " --workdir " + dir_ + " table edit KUNDEN --key 20 ";

  // The first process locks record 20 and holds it.
  FILE *first = popen((host + "--set NAME=Alpha --hold 3 2>&1").c_str(), "r");
  ASSERT_NE(first, nullptr);
  char line[256] = {0};
  ASSERT_NE(std::fgets(line, sizeof line, first), nullptr);
  EXPECT_STREQ(line, "Datensatz gesperrt.\n");

  // The second process meets the lock and changes nothing.
  RunResult second = run(host + "--set NAME=Beta");
  EXPECT_EQ(second.exitCode, 1);
  EXPECT_NE(second.out.find("0x3302"), std::string::npos) << second.out;

  // Here: a refresh pass re-reads the rows and still sees the old name.
  auto passNames = [&] {
    std::vector<std::string> names;
    Rec buf(top_);
    EXPECT_EQ(EngSaveCursorState(top_, 1, buf.data()), 0);
    EXPECT_EQ(EngMoveToStart(top_), 0);
    Rec row(top_);
    while (EngNextRecord(top_, 0, row.data(), nullptr) == 0) names.push_back(row.name());
    EngRestoreCursorState(top_, buf.data());
    return names;
  };
  EXPECT_EQ(passNames(), (std::vector<std::string>{"K10", "K20", "K30"}));

  // The first process posts when its hold is over.
  std::string rest;
  while (std::fgets(line, sizeof line, first)) rest += line;
  int st = pclose(first);
  ASSERT_TRUE(WIFEXITED(st));
  EXPECT_EQ(WEXITSTATUS(st), 0) << rest;
  EXPECT_NE(rest.find("Datensatz ge"), std::string::npos) << rest;
  EXPECT_EQ(passNames(), (std::vector<std::string>{"K10", "Alpha", "K30"}));

  // The lock is gone: the second process now succeeds.
  RunResult again = run(host + "--set NAME=Beta");
  EXPECT_EQ(again.exitCode, 0) << again.out;
  EXPECT_EQ(nameOf(20), "Beta");
}

TEST_F(CoeditTwoProcesses, BadArgumentsAreUsageErrorsAndChangeNothing) {
  if (access(cvhostPath().c_str(), X_OK) != 0) GTEST_SKIP() << "no cvhost at " << cvhostPath();
  build(2, false);
  std::string host = cvhostPath() + " --workdir " + dir_ + " table edit KUNDEN ";
  struct Case {
    const char *args;
    int exitCode;
  } cases[] = {
      {"--key 10", 2},                                       // nothing to set
      {"--set NAME=X", 2},                                   // no key
      {"--key 10 --set FEHLT=X", 2},                         // unknown field
      {"--key 10 --set NR=zehn", 2},                         // not a number
      {"--key 10 --set NAME=ABCDEFGHIJKLMNOPQRSTUVWXYZ", 2}, // longer than the field
      {"--key 10 --key 20 --set NAME=X", 2},                 // more key values than key fields
      {"--key 99 --set NAME=X", 1},                          // no such record
      {"--key 10 --set NAME=X --hold", 2},
  };
  for (const Case &c : cases) {
    RunResult r = run(host + c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args << ": " << r.out;
  }
  EXPECT_EQ(nameOf(10), "K10");
  EXPECT_EQ(nameOf(20), "K20");
}

} // namespace
