// Print progress and cancel: the clipping warnings each shown once per run
// (none silencing one not yet shown but 230 after 215), the cancel check
// with and without the progress dialog, the dialog's texts, and that the
// check takes only the dialog's own messages.
#include "windowtest.h"

#include "fmprint.h"
#include "fmreport.h"
#include "fmreportrun.h"

#include <srvprint.h>
#include <win/dialogs.h>

#include <string>
#include <vector>

using namespace formtest;

namespace {

// Sets up a report and its output document as partners sharing one host window, as a print run has
// them. Several tests act on one of the two and look at the other, since warnings, dialog and
// cancel mark have to agree between them.
class PrintProgress : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    CvRegisterHostClasses(nullptr); // the dialog's "Abbruch" button
    // The interrupt request is not tied to a document; one left over from an earlier test would
    // make the first cancel check here answer 0.
    SrvClearInterrupt();
    report_ = makeDoc(&ReportClass);
    report_->docFlags |= DF_REPORT;
    report_->hostWindow = host();
    output_ = makeDoc(&ReportClass);
    output_->docFlags |= DF_REPORT;
    output_->hostWindow = host();
    report_->companion = output_;
    output_->companion = report_;
    report_->caption = SrvStrDup("Umsatz"); // freed with the document
  }
  // The dialog is closed while the partners are still linked, because closing it also clears the
  // window kept in the partner. Only then are the links cut and the documents left to the base
  // class.
  void TearDown() override {
    RMprogressDialog(report_, 0);
    report_->companion = output_->companion = nullptr;
    SrvClearInterrupt();
    WindowFixture::TearDown();
  }
  // Loads the expected text by its id, so the warnings are compared without repeating their
  // wording here.
  static std::string text(uint16_t id) {
    char t[PS_TEXT_MAX] = "";
    FMloadString(id, t, sizeof t);
    return t;
  }
  FORMMGR *report_ = nullptr, *output_ = nullptr;
};

// Each row starts a new run and raises its ids in order. PRINTERROR answers 1 whether or not it
// shows the text, so what was shown can be told only from statusTexts. In the first row five calls
// leave two texts: the second 215 and second 217 are repeats, and 230 is covered by 215.
TEST_F(PrintProgress, EachClippingWarningIsShownOncePerRun) {
  struct Case {
    std::vector<uint16_t> given, shown;
  } cases[] = {
      {{215, 215, 217, 217, 230}, {215, 217}}, // 230 says what 215 said
      {{230, 215}, {230, 215}},                // 215 is not silenced by 230
      {{217, 215, 230}, {217, 215}},           // nor by 217
      {{217, 230, 230}, {217, 230}},
      {{216, 216}, {216, 216}}, // any other text is always shown
  };
  for (const Case &c : cases) {
    RMresetPrintWarnings(report_);
    // The status texts pile up over the rows, so they are emptied before the ids are raised.
    statusTexts.clear();
    for (uint16_t id : c.given) EXPECT_EQ(PRINTERROR(report_, 0, 0, id), 1);
    std::vector<std::string> want;
    for (uint16_t id : c.shown) want.push_back(text(id));
    EXPECT_EQ(statusTexts, want) << c.given.size();
  }
  EXPECT_EQ(RMrunOf(output_)->printWarnings, RPW_ALL) << "the partner's warnings start anew with the run";
}

// Without a dialog the answer rests on the run data and the interrupt request: 1 means go on, 0
// means stop.
TEST_F(PrintProgress, TheCancelCheckWithoutADialog) {
  struct Case {
    const char *what;
    uint16_t state, run, dataMode;
    bool outside;
    uint16_t answer;
  } cases[] = {
      {"nothing happened", 0, 0, 0, false, 1},
      {"cancelled or failed", RST_FAILED, 0, 0, false, 0},
      {"data changed", 0, RRF_DATACHANGED, 0, false, 0},
      {"the field view of data mode is no data change", 0, 0, RF_FIELDVIEW, false, 1},
      {"Ctrl-C", 0, 0, 0, true, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // A new document for each row, as RST_FAILED stays set once a check has found the run
    // cancelled.
    FORMMGR *d = makeDoc();
    RMrunOf(d)->state |= c.state;
    RMrunOf(d)->runFlags |= c.run;
    // Two different flag words: this one belongs to the document, the one above to its run data.
    // Only the data change in the run data stops the run.
    d->runFlags |= c.dataMode;
    if (c.outside) SrvRequestInterrupt();
    EXPECT_EQ(CHECKFORCANCEL(d), c.answer);
    if (c.outside) { EXPECT_TRUE(RMrunOf(d)->state & RST_FAILED) << "marked as the button marks it"; }
    SrvClearInterrupt();
  }
}

// Follows one dialog from opening to closing. The button does not stop the run by itself: its
// message waits until CHECKFORCANCEL takes it from the queue, marks the report as failed and
// answers 0.
TEST_F(PrintProgress, AbbruchStopsTheRunAtTheNextCheck) {
  RMprogressDialog(report_, 1);
  uintptr_t dialog = RMprintAbortWindow(report_);
  ASSERT_NE(dialog, 0u);
  EXPECT_EQ(RMprintAbortWindow(output_), dialog) << "the partner knows the dialog";
  // The window is kept as an integer in the run data, so it is cast back before it goes to the
  // Windows calls.
  HWND dlg = reinterpret_cast<HWND>(dialog);
  char caption[64] = "", line[PS_TEXT_MAX] = "";
  GetWindowText(dlg, caption, sizeof caption);
  GetDlgItemText(dlg, PS_DIALOG_TEXT, line, sizeof line);
  EXPECT_STREQ(caption, "Umsatz");
  EXPECT_STREQ(line, "Umsatz wird vorbereitet.");
  RMshowPrinting(report_);
  GetDlgItemText(dlg, PS_DIALOG_TEXT, line, sizeof line);
  EXPECT_STREQ(line, "Umsatz wird gedruckt.");

  // The check is made on the output document although the dialog was opened for the report; both
  // must lead to the same window.
  EXPECT_EQ(CHECKFORCANCEL(output_), 1);
  PostMessage(host_, WM_USER + 7, 0, 0); // for another window: not taken by the check
  // Posted, not sent, so that the command is still in the queue when the check begins. The host's
  // message was posted before it, and the check has to reach the button without removing that one.
  PostMessage(dlg, WM_COMMAND, 2, 0);    // "Abbruch"
  EXPECT_EQ(CHECKFORCANCEL(output_), 0);
  EXPECT_TRUE(RMrunOf(report_)->state & RST_FAILED) << "the report is marked cancelled";
  MSG m;
  EXPECT_TRUE(PeekMessage(&m, host_, WM_USER + 7, WM_USER + 7, PM_REMOVE)) << "the host's message waits";

  // Closing must destroy the window and clear its handle in both partners; a handle left in one
  // would lead later checks to a window that is gone.
  RMprogressDialog(report_, 0);
  EXPECT_FALSE(IsWindow(dlg));
  EXPECT_EQ(RMprintAbortWindow(report_), 0u);
  EXPECT_EQ(RMrunOf(output_)->abortWindow, 0u);
  RMrunOf(report_)->state &= ~RST_FAILED;
  RMrunOf(output_)->state &= ~RST_FAILED;
}

// The names are added from the weakest to the strongest: nothing gives an empty string, then the
// object name serves, then the file name takes its place. The document has no caption.
TEST_F(PrintProgress, TheDocumentNameFallsBackToFileTableAndObjectName) {
  FORMMGR *d = makeDoc();
  char name[PS_TEXT_MAX];
  RMdocumentName(d, name, sizeof name);
  EXPECT_STREQ(name, "");
  Rs2SetObjectName(d, "Liste");
  RMdocumentName(d, name, sizeof name);
  EXPECT_STREQ(name, "Liste");
  d->fileName = SrvStrDup("KUNDEN.RSL");
  RMdocumentName(d, name, sizeof name);
  EXPECT_STREQ(name, "KUNDEN.RSL");
}

} // namespace
