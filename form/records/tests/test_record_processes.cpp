// Two processes editing one record through documents: this test's document
// on KUNDEN and a cvhost process running `form edit` on a document file of
// the same table. Whoever locks first keeps the record; the other gets the
// lock conflict and changes nothing; the first's post lands, and the other
// then edits the posted record, so nothing either wrote is lost.
#include "processtest.h"

#include <cstdio>
#include <cstdlib>
#include <string>

using datatest::Rows;

namespace {

using cvtest::finishRun;
using cvtest::RunResult;

class TwoProcesses : public processtest::CvhostOnTheTables {
 protected:
  void SetUp() override {
    CvhostOnTheTables::SetUp();
    if (IsSkipped()) return;
    RunResult made = cvhost("form link kunden.fsl --master KUNDEN");
    ASSERT_EQ(made.exitCode, 0) << made.out;
    k_ = open();
    ASSERT_EQ(FMFIRSTRECORD(k_), 0);
    ASSERT_EQ(FMMOVERECORD(k_, 1, nullptr), 0);
    ASSERT_EQ(number(k_, 1), 20);
  }
  FILE *edit(const std::string &sets, int hold) {
    std::string args = "form edit kunden.fsl --table KUNDEN --record 2 " + sets;
    if (hold) args += " --hold " + std::to_string(hold);
    return launch(args);
  }
  TABLELINK *k_ = nullptr;
};

TEST_F(TwoProcesses, TheOtherProcessHoldsTheRecordThenThisOneEditsItsPost) {
  FILE *first = edit("--set Name=Alpha", 3);
  ASSERT_NE(first, nullptr);
  // Wait until it holds the lock (a line of its own among what it prints).
  char line[256] = {0};
  std::string before;
  while (std::fgets(line, sizeof line, first) && std::string(line) != "Datensatz gesperrt.\n") before += line;
  ASSERT_STREQ(line, "Datensatz gesperrt.\n") << before;

  EXPECT_EQ(FMFIELDPUT(k_, 3, "Bonn"), ENGERR_LOCKED);
  EXPECT_FALSE(k_->state & RS_LOCKED);
  EXPECT_EQ(text(k_, 3), "") << "nothing was put";
  EXPECT_EQ(posted(), (std::vector<uint16_t>{ENGERR_LOCKED}));

  RunResult rest = finishRun(first);
  EXPECT_EQ(rest.exitCode, 0) << rest.out;
  EXPECT_NE(rest.out.find("Datensatz ge"), std::string::npos) << rest.out;

  ASSERT_EQ(FMFIELDPUT(k_, 3, "Bonn"), 0) << "the lock is free after the other's post";
  EXPECT_EQ(text(k_, 2), "Alpha") << "locking read the posted record";
  ASSERT_EQ(FMendRecordEdit(doc_, k_, 0), 0);
  ENGCUR c = nullptr;
  ASSERT_EQ(engtest::openTable(db_, "KUNDEN", &c), 0);
  engtest::Record r(c);
  ASSERT_EQ(EngNextRecord(c, 0, r.data(), nullptr), 0);
  ASSERT_EQ(EngNextRecord(c, 0, r.data(), nullptr), 0);
  EXPECT_EQ(r.text(2), "Alpha");
  EXPECT_EQ(r.text(3), "Bonn") << "both edits are in the record";
  EngCloseCursor(&c);
}

TEST_F(TwoProcesses, ThisProcessHoldsTheRecordAndTheOtherChangesNothing) {
  ASSERT_EQ(FMFIELDPUT(k_, 2, "Brandt"), 0);
  RunResult second = finishRun(edit("--set Name=Gamma", 0));
  EXPECT_EQ(second.exitCode, 1);
  EXPECT_NE(second.out.find("0x3302"), std::string::npos) << second.out;
  ASSERT_EQ(FMendRecordEdit(doc_, k_, 0), 0);
  EXPECT_EQ(stored("KUNDEN"), (Rows{{10, "Abel"}, {20, "Brandt"}, {30, "Cornelius"}}));
  RunResult third = finishRun(edit("--set Ort=Bonn", 0));
  EXPECT_EQ(third.exitCode, 0) << third.out;
  EXPECT_EQ(stored("KUNDEN")[1].second, "Brandt") << "the later edit keeps the posted name";
}

} // namespace
