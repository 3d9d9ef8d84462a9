// The progress job runner: steps under the progress dialog or silently,
// the dialog's caption and thermometer, and a cancel between two steps.
#include "transfer_test.h"

using namespace trtest;

namespace {

struct Script {
  std::vector<int16_t> answers; // what the step routine answers, call by call
  int cancelAt = -1;            // call after which "Abbruch" is pressed
  int calls = 0;
  std::vector<std::string> captions;
  std::vector<int> thermometer; // the thermometer at each call (the step before)
};

int16_t scriptedStep(TransferJob *job) {
  auto *s = static_cast<Script *>(job->context);
  HWND dlg = reinterpret_cast<HWND>(uintptr_t(job->dialog));
  if (dlg) {
    char text[64] = {0};
    GetWindowText(dlg, text, sizeof text);
    s->captions.push_back(text);
    BOOL ok = FALSE;
    s->thermometer.push_back(int(GetDlgItemInt(dlg, 1327, &ok, TRUE)));
  }
  int i = s->calls++;
  if (i == s->cancelAt && dlg) PostMessage(dlg, WM_COMMAND, IDCANCEL, 0);
  return i < int(s->answers.size()) ? s->answers[i] : 100;
}

class TrJobRunner : public TransferTest {
 protected:
  int runJob(Script &s, bool import = true) {
    TransferJob job{};
    job.request = req_;
    job.context = &s;
    job.isImport = import ? 1 : 0;
    job.step = scriptedStep;
    return RunTransferJob(&job);
  }
};

TEST_F(TrJobRunner, FinishedAtFirstStep) {
  req_->silent = 0;
  Script s{{100}};
  EXPECT_EQ(runJob(s), 1);
  EXPECT_EQ(s.calls, 1);
  EXPECT_EQ(s.captions, std::vector<std::string>{"Importieren..."});
}

TEST_F(TrJobRunner, StepsUntilDoneThermometerFollows) {
  req_->silent = 0;
  Script s{{10, 40, 70, 100}};
  EXPECT_EQ(runJob(s, false), 1);
  EXPECT_EQ(s.calls, 4);
  EXPECT_EQ(s.captions.front(), "Exportieren...");
  ASSERT_EQ(s.thermometer.size(), 4u);
  EXPECT_EQ(s.thermometer[1], 10);
  EXPECT_EQ(s.thermometer[3], 70);
}

// The thermometer is set only when the percentage moves; repeated and
// negative answers still show what the step said.
TEST_F(TrJobRunner, ThermometerShowsRepeatedPercentages) {
  req_->silent = 0;
  Script s{{10, 10, 40, 40, -1, -1, 0, 100}};
  EXPECT_EQ(runJob(s), 1);
  ASSERT_EQ(s.thermometer.size(), 8u);
  EXPECT_EQ(std::vector<int>(s.thermometer.begin() + 1, s.thermometer.end()),
            (std::vector<int>{10, 10, 40, 40, -1, -1, 0}));
}

TEST_F(TrJobRunner, CancelBetweenStepsStopsTheJob) {
  req_->silent = 0;
  Script s{{10, 20, 30, 40, 100}};
  s.cancelAt = 1;
  EXPECT_EQ(runJob(s), 0);
  EXPECT_EQ(s.calls, 2); // no step after the cancel
}

TEST_F(TrJobRunner, NegativePercentKeepsRunning) {
  req_->silent = 0;
  Script s{{-5, -1, 0, 100}};
  EXPECT_EQ(runJob(s), 1);
  EXPECT_EQ(s.calls, 4);
}

TEST_F(TrJobRunner, SilentRunsWithoutDialog) {
  req_->silent = 1;
  Script s{{50, -3, 120}};
  EXPECT_EQ(runJob(s), 1);
  EXPECT_EQ(s.calls, 3);
  EXPECT_TRUE(s.captions.empty());
}

TEST_F(TrJobRunner, SilentWithProgressShowsDialog) {
  req_->silent = 1;
  req_->showProgress = 1;
  Script s{{50, 100}};
  EXPECT_EQ(runJob(s), 1);
  EXPECT_EQ(s.captions.size(), 2u);
}

} // namespace
