// The host's printer services: the paper a job prints on, the pages of a
// job, a job that fails or is cancelled leaving no file (and an older file
// of the name untouched), the print dialog's fields, and that every started
// job is ended.
#include <gtest/gtest.h>

#include <srvprint.h>
#include <windows.h>

#include <cvtest/files.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// pdfinfo's answer about one file, empty when pdfinfo is missing.
std::string pdfinfo(const std::string &pdf) {
  std::string out;
  // The path stands in single quotes on a shell command line, so it must not hold a single quote
  // itself. What pdfinfo writes to stderr is dropped, and a failed call leaves out without an
  // answer.
  if (FILE *p = popen(("pdfinfo '" + pdf + "' 2>/dev/null").c_str(), "r")) {
    char buf[256];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  return out;
}
bool havePdfinfo() { return std::system("command -v pdfinfo >/dev/null 2>&1") == 0; }

// Takes the first "key:" found in the text, skips the padding blanks and returns the rest of that
// line: "Pages:   3" gives "3" for the key "Pages". An absent key gives an empty string, so the
// caller's comparison fails instead of the lookup.
std::string line(const std::string &info, const std::string &key) {
  size_t at = info.find(key + ":");
  if (at == std::string::npos) return "";
  size_t from = info.find_first_not_of(' ', at + key.size() + 1);
  return info.substr(from, info.find('\n', from) - from);
}

// The calls that set the printer, the output file and the cancel request take no job, so what they
// set can outlive a test. The fixture therefore resets printer and cancel on both sides of each
// test and begins each with a printer present.
class Printer : public ::testing::Test {
 protected:
  void SetUp() override {
    SrvResetPrinter();
    SrvClearCancel();
    SrvSetPrinter(1, nullptr);
  }
  void TearDown() override {
    // Counted before the reset, so the number is what the test itself left open.
    EXPECT_EQ(SrvPrintJobsOpen(), 0) << "every job started is ended";
    SrvResetPrinter();
    SrvClearCancel();
  }
  // A job of `pages` pages, each with a line of text, ended with `status`.
  int16_t printPages(const std::string &pdf, int pages, int16_t status = 0) {
    SrvSetPrintOutput(pdf.c_str());
    SRVPRINTJOB *job = nullptr;
    // -100 stands for a job that never started, so there is nothing to end on this path.
    if (SrvPrintReportStart(nullptr, 0, "Test", &job) != 0) return -100;
    for (int p = 1; p <= pages; ++p) {
      // The start has already begun page 1, so three pages need only two calls here. A page that
      // cannot begin still ends the job, as failed, or TearDown would find it open.
      if (p > 1 && SrvPrintPageBegin(job) < 0) return SrvPrintJobEnd(nullptr, job, SRVPRINT_FAILED);
      HDC dc = reinterpret_cast<HDC>(SrvPrintJobDC(job));
      std::string text = "Seite " + std::to_string(p);
      TextOut(dc, 300, 300, text.c_str(), int(text.size()));
    }
    // An EXPECT and not an ASSERT: a wrong count must not keep the job from being ended below.
    EXPECT_EQ(SrvPrintJobPages(job), pages);
    return SrvPrintJobEnd(nullptr, job, status);
  }
  cvtest::TempDir dir{"srvprinter"};
};

TEST_F(Printer, TheJobsPaperFollowsTheAppliedPageAndOrientation) {
  if (!havePdfinfo()) GTEST_SKIP() << "pdfinfo missing";
  struct Case {
    // Width and height are in twentieths of a point, as the letter row shows: 12240 / 20 = 612 and
    // 15840 / 20 = 792.
    int32_t w, h;
    uint16_t orientation;
    const char *size; // pdfinfo's page size, points
  } cases[] = {
      {0, 0, 0, "595.2 x 841.92 pts (A4)"},                      // nothing applied: A4 portrait
      {PJ_A4_WIDTH, PJ_A4_HEIGHT, 2, "841.92 x 595.2 pts (A4)"}, // A4 turned by the orientation
      {PJ_A4_HEIGHT, PJ_A4_WIDTH, 0, "841.92 x 595.2 pts (A4)"}, // a landscape page
      {12240, 15840, 1, "612 x 792 pts (letter)"},
      {-5, 99999999, 0, "595.2 x 841.92 pts (A4)"}, // an impossible page keeps the paper
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.size);
    SrvResetPrinter();
    PRINTJOB job{};
    job.pageW = c.w, job.pageH = c.h, job.orientation = c.orientation;
    // The first case skips the call, so it prints on the paper the reset leaves. The impossible
    // page does go through it and must still be answered with 0.
    if (c.w || c.orientation) { ASSERT_EQ(SrvPrinterApply(nullptr, &job), 0); }
    std::string pdf = dir.file("paper.pdf");
    ASSERT_EQ(printPages(pdf, 1), 0);
    EXPECT_EQ(line(pdfinfo(pdf), "Page size"), c.size);
  }
}

TEST_F(Printer, EveryPageBegunIsAPageOfTheFile) {
  if (!havePdfinfo()) GTEST_SKIP() << "pdfinfo missing";
  std::string pdf = dir.file("three.pdf");
  ASSERT_EQ(printPages(pdf, 3), 0);
  EXPECT_EQ(line(pdfinfo(pdf), "Pages"), "3");
  EXPECT_EQ(line(pdfinfo(pdf), "Title"), "Test");
}

TEST_F(Printer, AFailedOrCancelledJobLeavesNoFileAndKeepsAnOlderOne) {
  struct Case {
    const char *what;
    bool cancel;
    int16_t status;
  } cases[] = {{"failed page", false, SRVPRINT_FAILED}, {"cancel", true, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string fresh = dir.file("fresh.pdf"), older = dir.file("older.pdf");
    // Both the older file's bytes and the directory's count are checked below, so each case begins
    // by writing it anew.
    cvtest::spit(older, "old contents");
    SrvClearCancel();
    if (c.cancel) {
      // The cancel arrives while the job runs.
      SrvSetPrintOutput(fresh.c_str());
      SRVPRINTJOB *job = nullptr;
      ASSERT_EQ(SrvPrintReportStart(nullptr, 0, "x", &job), 0);
      // Has to come after the start, because a cancel requested earlier would refuse the job and
      // nothing would be running to cancel.
      SrvRequestCancel();
      EXPECT_LT(SrvPrintJobEnd(nullptr, job, 0), 0) << "a cancelled job is no success";
      // Without this the job on the older file below would be refused at its start, and its
      // negative result would say nothing about a failed print.
      SrvClearCancel();
    } else {
      EXPECT_EQ(printPages(fresh, 2, c.status), c.status);
    }
    EXPECT_FALSE(std::filesystem::exists(fresh));
    EXPECT_EQ(cvtest::slurp(older), "old contents");
    // Here the failing job prints to a name that already exists, which must keep its old contents.
    EXPECT_LT(printPages(older, 1, SRVPRINT_FAILED), 0);
    EXPECT_EQ(cvtest::slurp(older), "old contents");
    EXPECT_EQ(dir.entries(), 1u) << "no temporary file is left";
    std::filesystem::remove(older);
  }
}

TEST_F(Printer, ARequestedCancelRefusesANewJob) {
  SrvRequestCancel();
  // Starts as a non-null value, so the null check below proves that a refused start clears the
  // pointer.
  SRVPRINTJOB *job = reinterpret_cast<SRVPRINTJOB *>(1);
  EXPECT_EQ(SrvPrintReportStart(nullptr, 0, "x", &job), SRVERR_CANCELLED);
  EXPECT_EQ(job, nullptr);
}

TEST_F(Printer, NoPrinterNoJob) {
  SrvSetPrinter(0, nullptr);
  SRVPRINTJOB *job = nullptr;
  PRINTJOB pj{};
  SRVPRINTERINFO *info = nullptr;
  EXPECT_EQ(SrvPrintReportStart(nullptr, 0, "x", &job), SRVERR_NODEVICEINFO);
  EXPECT_EQ(SrvPrinterApply(nullptr, &pj), SRVERR_NODEVICEINFO);
  EXPECT_EQ(SrvPrinterInfoNew(nullptr, 0, &info), SRVERR_NODEVICEINFO);
  EXPECT_EQ(SrvPrintReportDialog(nullptr, &pj), SRVERR_NODEVICEINFO);
  EXPECT_EQ(info, nullptr);
  SrvSetPrinter(1, nullptr);
}

TEST_F(Printer, ThePrinterModeAndItsInformation) {
  SRVPRINTERMODE m{};
  ASSERT_EQ(SrvGetPrinterMode(nullptr, &m), 0);
  EXPECT_EQ(m.orientation, 1);
  EXPECT_EQ(SrvSetPrinterMode(nullptr, 1, 0, 2), 0);
  // Read a second time because the mode must come back from the printer, not from the structure
  // filled before the change. Orientation 1 is upright and 2 turned, while the paper width keeps
  // its upright value.
  ASSERT_EQ(SrvGetPrinterMode(nullptr, &m), 0);
  EXPECT_EQ(m.orientation, 2);
  EXPECT_EQ(m.paperW, PJ_A4_WIDTH) << "the sheet stays; it lies the other way";
  SRVPRINTERINFO *info = nullptr;
  ASSERT_EQ(SrvPrinterInfoNew(nullptr, 7, &info), 0);
  EXPECT_EQ(info->dpiX, 300);
  EXPECT_EQ(info->mode.orientation, 2);
  EXPECT_NE(info->dc, 0u);
  // Takes the pointer's address so that it can set it to null, which is what makes the second call
  // below harmless.
  SrvPrinterInfoFree(&info);
  EXPECT_EQ(info, nullptr);
  SrvPrinterInfoFree(&info); // freeing twice is harmless
}

TEST_F(Printer, ThePrintDialogWritesItsFieldsIntoTheJob) {
  // The texts are typed into the dialog's fields; the want values are the job's afterwards. Each
  // job begins with first page 1, last page 0, 2 copies and every 1, so the cancelled row expects
  // exactly these.
  struct Case {
    const char *first, *last, *copies, *every;
    bool reverse, cancel;
    int32_t wantFirst, wantLast;
    uint16_t wantCopies;
    int16_t wantEvery;
    bool wantReverse;
    uint16_t result;
  } cases[] = {
      {"2", "9", "3", "3", true, false, 2, 9, 3, 3, true, 0},
      {"4", "", "1", "1", false, false, 4, 0, 1, 1, false, 0},   // empty last page: to the end
      {"x", "5", "-2", "1", false, false, 1, 5, 2, 1, false, 0}, // no numbers keep the job's values
      {"7", "8", "9", "2", true, true, 1, 0, 2, 1, false, SRVERR_CANCELLED}, // cancel leaves the job
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.first) + "-" + c.last);
    CvDialogDriver d;
    // Runs while the dialog is open: it fills the fields and then presses the button, so the call
    // that shows the dialog can return without a user.
    d.dialog = [&](const CvDialogInfo &info) {
      EXPECT_EQ(info.caption, "Report drucken");
      SetDlgItemText(info.hwnd, 101, c.first);
      SetDlgItemText(info.hwnd, 102, c.last);
      SetDlgItemText(info.hwnd, 103, c.copies);
      SetDlgItemText(info.hwnd, 104, c.every);
      CheckDlgButton(info.hwnd, 105, c.reverse);
      CvDriverPress(info.hwnd, c.cancel ? IDCANCEL : IDOK);
      return false;
    };
    CvInstallDialogDriver(d);
    PRINTJOB job{};
    job.firstPage = 1, job.copies = 2, job.every = 1;
    EXPECT_EQ(SrvPrintReportDialog(nullptr, &job), c.result);
    // Removed within the same round, since the driver's function refers to this round's case and
    // the form dialog's test counts on having no driver.
    CvRemoveDialogDriver();
    EXPECT_EQ(job.firstPage, c.wantFirst);
    EXPECT_EQ(job.lastPage, c.wantLast);
    EXPECT_EQ(job.copies, c.wantCopies);
    EXPECT_EQ(job.every, c.wantEvery);
    EXPECT_EQ((job.flags & PJF_REVERSE) != 0, c.wantReverse);
  }
}

TEST_F(Printer, TheFormDialogStartsTheJobOnOk) {
  std::string pdf = dir.file("form.pdf");
  SrvSetPrintOutput(pdf.c_str());
  PRINTJOB job{};
  job.copies = 1, job.every = 1;
  const uint16_t words[6] = {};
  SRVPRINTJOB *started = nullptr;
  ASSERT_EQ(SrvPrintFormDialog(nullptr, nullptr, &job, words, &started), 0); // no driver: OK
  ASSERT_NE(started, nullptr);
  EXPECT_EQ(SrvPrintJobsOpen(), 1);
  // The file is looked for only after the end, which is the step that completes the job.
  EXPECT_EQ(SrvPrintJobEnd(nullptr, started, 0), 0);
  EXPECT_TRUE(std::filesystem::exists(pdf));
}

} // namespace
