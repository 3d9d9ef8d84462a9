// A form in data mode in another process: `cvhost form run` holds a form on
// KUNDEN while this process changes, deletes and adds records through an
// engine session of its own. The script's `wait` lines are the form's idle
// polls: after each, the engine's change notices have reached the form and
// its record status line, its count and the values it shows follow; the
// form's own edit in progress (a locked record) survives the notices, and
// this process cannot change that record meanwhile.
#include "processtest.h"

#include <cstdio>
#include <fstream>
#include <string>

using datatest::OtherSession;
using datatest::Rows;

namespace {

using cvtest::finishRun;
using cvtest::RunResult;

class FormInAnotherProcess : public processtest::CvhostOnTheTables {
 protected:
  void SetUp() override {
    CvhostOnTheTables::SetUp();
    if (IsSkipped()) return;
    RunResult made = cvhost("form new kunden.fsl --table KUNDEN");
    ASSERT_EQ(made.exitCode, 0) << made.out;
  }
  std::string path(const std::string &name) { return work_->path() + "/" + name; }
  void signal(const std::string &name) { std::ofstream(path(name)) << "go\n"; }
  // The next line the form prints that starts with prefix (the lines on
  // the way are kept in seen_).
  std::string lineStarting(FILE *p, const std::string &prefix) {
    char buffer[1024];
    while (std::fgets(buffer, sizeof buffer, p)) {
      std::string line(buffer);
      seen_ += line;
      if (line.rfind(prefix, 0) == 0) return line;
    }
    return "(ended)";
  }
  std::string seen_;
};

TEST_F(FormInAnotherProcess, ChangesReachTheFormWithinAnIdlePollAndItsEditSurvives) {
  std::ofstream(path("s.txt")) << "wait \"" << path("go1") << "\"\n"
                               << "key F9\n"
                               << "action LOCK_RECORD\n"
                               << "wait \"" << path("go2") << "\"\n";
  FILE *form = launch("form run kunden.fsl --script " + path("s.txt"));
  ASSERT_NE(form, nullptr);
  std::string start = lineStarting(form, "Start:");
  EXPECT_NE(start.find("Datensatz 1 von 3"), std::string::npos) << start;
  EXPECT_NE(start.find("Werte: 10, Abel"), std::string::npos) << start;

  // One session for the whole test: its end undoes its last change.
  OtherSession other(db_);
  ASSERT_EQ(other.rename(10, "Adler"), 0);
  ASSERT_EQ(other.remove(30), 0);
  signal("go1");
  std::string first = lineStarting(form, "Zeile 1:");
  EXPECT_NE(first.find("1 von 2 [KUNDEN.DB]"), std::string::npos) << "the status line follows\n" << first;
  EXPECT_NE(first.find("Werte: 10, Adler"), std::string::npos) << "the value follows\n" << first;

  std::string locked = lineStarting(form, "Zeile 3:");
  ASSERT_NE(locked.find("gesperrt"), std::string::npos) << seen_;
  EXPECT_EQ(other.rename(10, "Fremd"), ENGERR_LOCKED) << "the form holds its record";
  other.post();
  ASSERT_EQ(other.rename(20, "Brandt"), 0);
  ASSERT_EQ(other.add(40, "Dora"), 0);
  signal("go2");
  std::string second = lineStarting(form, "Zeile 4:");
  EXPECT_NE(second.find("gesperrt"), std::string::npos) << "the edit in progress survives\n" << second;
  EXPECT_NE(second.find("1 von 3 [KUNDEN.DB]"), std::string::npos) << second;
  EXPECT_NE(second.find("Werte: 10, Adler"), std::string::npos) << second;

  RunResult rest = finishRun(form);
  EXPECT_EQ(rest.exitCode, 0) << seen_ << rest.out;
  EXPECT_EQ(stored("KUNDEN"), (Rows{{10, "Adler"}, {20, "Brandt"}, {40, "Dora"}}));
}

TEST_F(FormInAnotherProcess, AWaitOutsideDataModeIsRefused) {
  std::ofstream(path("s.txt")) << "wait \"" << path("nie") << "\"\n";
  RunResult design = cvhost("form design kunden.fsl --script " + path("s.txt"));
  EXPECT_EQ(design.exitCode, 2) << design.out;
  EXPECT_NE(design.out.find("wait gibt es nur im Datenmodus"), std::string::npos) << design.out;
}

} // namespace
