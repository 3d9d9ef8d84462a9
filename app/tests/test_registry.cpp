// The command registry: multi-word names matched by the most words, the
// first registration of a name kept, demo steps in order.
#include <cvhost/command.h>

#include <gtest/gtest.h>

namespace {
// These functions are registered but not called here. The tests tell commands apart by name and by
// function address.
int one(CvHost &, const std::vector<std::string> &) { return 1; }
int two(CvHost &, const std::vector<std::string> &) { return 2; }
int step(CvHost &) { return 0; }

// Registered the way command files do it.
CV_HOST_COMMAND("xtable", "Tabellen", one);
// The two blanks are deliberate: the lookup must report this command as "xtable edit", so
// registration has to reduce them to one.
CV_HOST_COMMAND("xtable  edit", "Tabellen bearbeiten", two);
// Neither the orders nor the titles are registered in sorted sequence, so the expected z, a, b can
// only come from sorting by order (5 before 20) and then by title.
CV_DEMO_STEP(20, "b", step);
CV_DEMO_STEP(5, "z", step);
CV_DEMO_STEP(20, "a", step);
} // namespace

TEST(HostRegistry, LongestNameWins) {
  struct Case {
    std::vector<std::string> args;
    const char *name; // null: no command
    size_t used;
  } cases[] = {
      {{"xtable", "edit", "KUNDEN"}, "xtable edit", 2},
      {{"xtable", "list"}, "xtable", 1},
      {{"xtable"}, "xtable", 1},
      {{"edit", "xtable"}, nullptr, 0},
      {{}, nullptr, 0},
      {{"XTABLE"}, nullptr, 0},
  };
  for (const Case &c : cases) {
    // No case expects 99, so a match that leaves the count unset fails.
    size_t used = 99;
    const CvCommandInfo *cmd = cvFindCommand(c.args, &used);
    if (!c.name) {
      EXPECT_EQ(cmd, nullptr);
      continue;
    }
    ASSERT_NE(cmd, nullptr) << c.name;
    EXPECT_EQ(cmd->name, c.name);
    EXPECT_EQ(used, c.used);
  }
}

TEST(HostRegistry, FirstRegistrationOfANameIsKept) {
  // Refused in turn: a name already taken, a name without any word, and a command without a
  // function.
  EXPECT_FALSE(cvRegisterCommand("xtable", "again", two));
  EXPECT_FALSE(cvRegisterCommand("  ", "empty", two));
  EXPECT_FALSE(cvRegisterCommand("nofn", "x", nullptr));
  size_t used = 0;
  EXPECT_EQ(cvFindCommand({"xtable"}, &used)->fn, &one);
}

TEST(HostRegistry, DemoStepsRunByOrderThenTitle) {
  std::vector<std::string> titles;
  for (const CvDemoStepInfo &s : cvDemoSteps()) titles.push_back(s.title);
  EXPECT_EQ(titles, (std::vector<std::string>{"z", "a", "b"}));
}

// The whole list is compared, so any further command linked into this test program must be added
// here.
TEST(HostRegistry, CommandsAreListedByName) {
  std::vector<std::string> names;
  for (const CvCommandInfo &c : cvCommands()) names.push_back(c.name);
  EXPECT_EQ(names, (std::vector<std::string>{"xtable", "xtable edit"}));
}
