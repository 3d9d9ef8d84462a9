// Form printing: the pages of the range, in order or reversed, every n-th,
// copies, checked on the PDF's pages; the page-number offset after a
// print; a cancelled dialog; a job that fails or is cancelled leaves no
// PDF and reports its error; every job started is ended.
#include "formtest.h"

#include "fieldservices.h"
#include "fmfasttext.h"
#include "fmpages.h"
#include "fmprint.h"

#include <win/dialogs.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace formtest;

namespace {

// The shell's exit status is 0 only when the tool is found; tests that read page text skip without
// it.
bool havePoppler() { return std::system("command -v pdftotext >/dev/null 2>&1") == 0; }

// The exit status is not looked at, so a command that fails simply gives less text or none, and
// the caller's comparison shows it.
std::string run(const std::string &command) {
  std::string out;
  if (FILE *p = popen(command.c_str(), "r")) {
    char buf[512];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  return out;
}

// The page marks ("S1" ... ) of each page of the PDF, in page order.
std::vector<std::string> pageMarks(const std::string &pdf) {
  // pdftotext puts a form feed after each page, so the text is split there. A page without a mark
  // adds nothing to the list.
  std::vector<std::string> marks;
  std::string text = run("pdftotext -layout '" + pdf + "' - 2>/dev/null");
  size_t from = 0;
  while (from < text.size()) {
    size_t ff = text.find('\f', from);
    std::string page = text.substr(from, ff == std::string::npos ? std::string::npos : ff - from);
    size_t at = page.find("Seite");
    if (at != std::string::npos) {
      // The offset of 6 passes over "Seite" and the blank. In "Seite 12" the number runs to the
      // first character that is no digit; if there is none, the length passed to substr is cut at
      // the page's end.
      size_t end = page.find_first_not_of("0123456789", at + 6);
      marks.push_back(page.substr(at + 6, end - at - 6));
    }
    if (ff == std::string::npos) break;
    from = ff + 1;
  }
  return marks;
}

class FormPrint : public FormFixture {
 protected:
  // Printer settings and the interrupt request belong to the process, not to a document, so each
  // test starts by setting them to a known state.
  void SetUp() override {
    FormFixture::SetUp();
    SrvResetPrinter();
    SrvClearInterrupt();
    SrvSetPrinter(1, nullptr);
  }
  void TearDown() override {
    // The driver goes first, so that no callback from the test's body can be called during the
    // clean-up.
    CvRemoveDialogDriver();
    EXPECT_EQ(SrvPrintJobsOpen(), 0) << "every job started is ended";
    SrvClearInterrupt();
    FormFixture::TearDown();
  }
  // A form of n pages, page k showing "Seite k".
  FORMMGR *form(int n) {
    FORMMGR *d = makeDoc();
    for (int k = 1; k <= n; ++k) {
      void *page = FORMPAGEADD(d);
      EXPECT_NE(page, nullptr);
      RS2RECT r;
      Rs2GetObjectRect(page, &r);
      FORMOBJ *t = add(page, &FastTextClass, 720, 720, 3000, 400);
      std::string text = "Seite " + std::to_string(k);
      EXPECT_EQ(FTsetText(t, text.c_str()), 0);
    }
    return d;
  }
  std::string pdf(const char *name) { return dir.file(name); }
  TempDir dir;
};

std::string joined(const std::vector<std::string> &v) {
  std::string s;
  for (const std::string &x : v) s += (s.empty() ? "" : ",") + x;
  return s;
}

TEST_F(FormPrint, TheRangeReverseOrderEveryNthAndCopiesPrintTheirPages) {
  if (!havePoppler()) GTEST_SKIP() << "pdftotext missing";
  struct Case {
    int pages;
    int32_t first, last;
    int16_t every;
    bool reverse;
    uint16_t copies;
    bool printerCopies;
    const char *printed;
  } cases[] = {
      {3, 1, 0, 1, false, 1, false, "1,2,3"},   // 1 to 0: all pages
      {5, 1, 5, 2, true, 1, false, "5,3,1"},    // reverse, every 2nd
      {9, 2, 9, 3, true, 1, false, "9,6,3"},    // reverse counts back from the last page
      {10, 2, 0, 3, true, 1, false, "10,7,4"},  // open range: from the page count
      {10, 2, 40, 3, true, 1, false, "10,7,4"}, // beyond the count: the same pages
      {4, 2, 3, 1, false, 2, false, "2,3,2,3"}, // two copies: the range twice
      {4, 2, 3, 1, false, 2, true, "2,3"},      // the printer makes the copies
      {3, 2, 2, 1, false, 1, false, "2"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.printed);
    FORMMGR *d = form(c.pages);
    PRINTJOB job;
    // The job is filled from the document first and then overwritten, so fields the cases do not
    // name keep the document's values.
    FMjobFromDocument(d, false, &job);
    job.firstPage = c.first, job.lastPage = c.last, job.every = c.every, job.copies = c.copies;
    job.flags = uint8_t((c.reverse ? PJF_REVERSE : 0) | (c.printerCopies ? PJF_PRINTERCOPIES : 0));
    std::string out = pdf("form.pdf");
    SrvSetPrintOutput(out.c_str());
    const uint16_t words[6] = {};
    ASSERT_EQ(FMNODLGPRINTFORM(d, &job, words), 0);
    EXPECT_EQ(joined(pageMarks(out)), c.printed);
    // Removed so that a case that prints nothing cannot pass on the last case's file.
    std::filesystem::remove(out);
  }
}

TEST_F(FormPrint, ThePrintDialogsChoicesAreKeptAndTheOffsetGoesBackToOne) {
  if (!havePoppler()) GTEST_SKIP() << "pdftotext missing";
  FORMMGR *d = form(3);
  d->printValue = 7;
  CvDialogDriver dr;
  // This runs in place of a user: it enters the range in the two page fields and then presses OK.
  // The values must be in the fields before the press, since OK is what makes the dialog read
  // them.
  dr.dialog = [](const CvDialogInfo &info) {
    EXPECT_EQ(info.caption, "Formular drucken");
    SetDlgItemText(info.hwnd, 101, "2");
    SetDlgItemText(info.hwnd, 102, "3");
    CvDriverPress(info.hwnd, IDOK);
    return false;
  };
  CvInstallDialogDriver(dr);
  std::string out = pdf("dialog.pdf");
  SrvSetPrintOutput(out.c_str());
  ASSERT_EQ(FMPRINT(d), 0);
  EXPECT_EQ(joined(pageMarks(out)), "2,3");
  // The range typed into the dialog is kept in the document's run data after the print.
  EXPECT_EQ(RMrunOf(d)->print.firstPage, 2);
  EXPECT_EQ(RMrunOf(d)->print.lastPage, 3);
  EXPECT_EQ(d->printValue, 1) << "the page-number offset applies to one print only";
  EXPECT_EQ(d->objectFlags & DOF_OUTPUTDEVICE, 0) << "the printing flag is cleared";
  EXPECT_EQ(d->dc, 0u) << "the document's DC is its own again";
}

TEST_F(FormPrint, ACancelledDialogPrintsNothingAndIsNoError) {
  FORMMGR *d = form(2);
  // Set up before printing, so that any error posted on the way is caught.
  PostedErrors errors;
  CvDialogDriver dr;
  dr.dialog = [](const CvDialogInfo &info) {
    CvDriverPress(info.hwnd, IDCANCEL);
    return false;
  };
  CvInstallDialogDriver(dr);
  std::string out = pdf("cancel.pdf");
  SrvSetPrintOutput(out.c_str());
  EXPECT_EQ(FMPRINT(d), FMERR_CANCELLED);
  EXPECT_TRUE(errors.codes.empty()) << "a cancel is never shown";
  EXPECT_FALSE(std::filesystem::exists(out));
  SrvSetPrintOutput(nullptr);
}

TEST_F(FormPrint, AFailedOrCancelledJobLeavesNoPdfAndSaysSo) {
  struct Case {
    const char *what;
    bool noPrinter, cancel;
    uint16_t result;
  } cases[] = {
      {"no printer", true, false, SRVERR_NODEVICEINFO},
      {"cancel from outside", false, true, FMERR_CANCELLED},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    FORMMGR *d = form(3);
    PostedErrors errors;
    std::string out = pdf("failed.pdf");
    // A file is already there under the output name, so the test can tell a job that wrote nothing
    // from one that emptied or removed the file.
    cvtest::spit(out, "older");
    SrvSetPrintOutput(out.c_str());
    SrvSetPrinter(c.noPrinter ? 0 : 1, nullptr);
    // The request is pending before the job begins, so the print meets it without any timing
    // between threads.
    if (c.cancel) SrvRequestInterrupt();
    EXPECT_EQ(FMNODLGPRINTFORM(d, nullptr, nullptr), c.result);
    EXPECT_EQ(cvtest::slurp(out), "older") << "the older file stays as it was";
    // Both sides are truth values: the list must be empty for a cancel and must hold something for
    // any other result.
    EXPECT_EQ(errors.codes.empty(), c.result == FMERR_CANCELLED) << "an error is shown, a cancel is not";
    // The printer, the interrupt and the output name are put back within the loop, or the missing
    // printer of the first case would decide the second.
    SrvSetPrinter(1, nullptr);
    SrvClearInterrupt();
    SrvSetPrintOutput(nullptr);
  }
}

TEST_F(FormPrint, APrintingFormIsNotPrintedAgain) {
  FORMMGR *d = form(1);
  // Setting the flag by hand puts the form in the state of a running print. Both ways of printing
  // then answer 0 and leave no job open.
  d->objectFlags |= DOF_OUTPUTDEVICE;
  EXPECT_EQ(FMPRINT(d), 0);
  EXPECT_EQ(FMNODLGPRINTFORM(d, nullptr, nullptr), 0);
  EXPECT_EQ(SrvPrintJobsOpen(), 0);
  // Cleared again so that the fixture takes down an ordinary form.
  d->objectFlags &= ~DOF_OUTPUTDEVICE;
}

} // namespace
