// Document windows and design managers: new documents and their page,
// the "ScrollBarsInForms" setting, opening as a report, giving a document
// its window, failures of the mode switch, dialogs whose data mode fails,
// and closing a display.
#include "fmhooks.h"
#include "windowtest.h"

#include "formloadsave.h"

#include <cstring>

using namespace formtest;

// Data mode as the tests want it: FDMDATAMODE answers g_dataModeError
// (enterDataMode stands in for it in every test of the program).
static uint16_t g_dataModeError = 0;
// Success is imitated by clearing the design flag alone. With an error set, the document stays in
// design mode and the caller receives the code.
static uint16_t enterDataMode(FORMMGR *d) {
  if (!g_dataModeError) d->docFlags &= ~DF_DESIGNMODE;
  return g_dataModeError;
}
// The initialiser runs during static initialisation, so the hook is in place before the first test
// starts. The variable exists just to trigger it and its value is never read.
[[maybe_unused]] static const bool g_hooksSet = [] {
  FMsetHook_FDMDATAMODE(enterDataMode);
  return true;
}();

namespace {

// Base of the tests below. SetUp resets the data-mode error, so a test that stops early on a
// failed ASSERT cannot pass its error on to the next one.
class DocWindow : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    g_dataModeError = 0;
  }
  // Documents made here are recorded in docs_. A test that destroys one itself must call forget()
  // afterwards, or the list would keep a dangling pointer. Documents that end with their window
  // are created without this helper.
  FORMMGR *newDoc(uint16_t type, FMSETUP *setup = nullptr) {
    FORMMGR *d = CREATEDESIGNMANAGER(host(), nullptr, 0, type, 0, setup, nullptr);
    if (d) docs_.push_back(d);
    return d;
  }
};

TEST_F(DocWindow, NewDocumentsAreWindowlessDesignDocumentsOfTheirType) {
  struct Case {
    uint16_t type;
    OBJCLASS *cls;
    uint16_t designType;
    bool report;
  };
  // Mail merge is the case where the type asked for is not the type stored: DT_MAILMERGE yields a
  // ReportClass document whose designType is DT_REPORT.
  const Case cases[] = {{DT_FORM, &FormClass, DT_FORM, false},
                        {DT_REPORT, &ReportClass, DT_REPORT, true},
                        {DT_MAILMERGE, &ReportClass, DT_REPORT, true},
                        {DT_SCRIPT, &ScriptClass, DT_SCRIPT, false},
                        {DT_LIBRARY, &LibraryClass, DT_LIBRARY, false}};
  for (const Case &c : cases) {
    FORMMGR *d = newDoc(c.type);
    ASSERT_NE(d, nullptr) << c.type;
    EXPECT_EQ(d->head.cls, c.cls) << c.type;
    EXPECT_EQ(d->designType, c.designType) << c.type;
    EXPECT_EQ(bool(d->docFlags & DF_REPORT), c.report) << c.type;
    EXPECT_TRUE(d->docFlags & DF_DESIGNMODE);
    EXPECT_EQ(d->window, host()) << "the host window is its only window";
    EXPECT_EQ(d->hostWindow, host());
  }
  EXPECT_EQ(CREATEDESIGNMANAGER(host(), nullptr, 0, 9, 0, nullptr, nullptr), nullptr)
      << "unknown design type";
}

TEST_F(DocWindow, ScrollBarsInFormsSetting) {
  struct Case {
    const char *value; // "" = no such setting
    uint16_t bits;
  };
  // Case does not matter for "true", but any other word tried here, "yes" included, clears all
  // four low bits. An absent setting leaves them at 0x000F.
  const Case cases[] = {{"True", 0x000F}, {"true", 0x000F}, {"TRUE", 0x000F},
                        {"yes", 0},       {"False", 0},     {"", 0x000F}};
  for (const Case &c : cases) {
    setting = c.value;
    FORMMGR *d = newDoc(DT_FORM);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->viewOptions & 0x000F, c.bits)
        << "\"" << c.value << "\" (the default keeps the class's bits)";
  }
}

TEST_F(DocWindow, ScreenPageIsAtLeastTwoInches) {
  struct Case {
    int32_t px, py;
    int dpi;
    int32_t w, h;
  };
  // Sizes are in 1440ths of an inch: 960 pixels at 96 dpi are 10 inches, or 14400. Around the
  // two-inch minimum, 191 pixels would give 2865 and are raised to 2880, 192 give exactly 2880,
  // and 193 give 2895. Width and height are limited separately, as the 193 by 960 case shows.
  const Case cases[] = {
      {100, 100, 96, 2880, 2880},    {960, 480, 96, 14400, 7200},
      {191, 192, 96, 2880, 2880},    {193, 960, 96, 2895, 14400},
      {1440, 720, 144, 14400, 7200}, {640, 480, 0, 9600, 7200}, // an unknown resolution counts 96
  };
  for (const Case &c : cases) {
    int32_t w = 0, h = 0;
    FMscreenPageSize(c.px, c.py, c.dpi, c.dpi, &w, &h);
    EXPECT_EQ(w, c.w) << c.px << " px";
    EXPECT_EQ(h, c.h) << c.py << " px";
  }
  FORMMGR *d = newDoc(DT_FORM);
  EXPECT_GE(d->pageW, FM_MINSCREENPAGE);
  EXPECT_TRUE(d->viewFlags[0] & VF_SCREEN) << "a form without set-up is a screen document";
  EXPECT_EQ(d->sheetIndex, -1);
}

TEST_F(DocWindow, ReportPageComesFromThePrinterWhenOneIsReady) {
  const int32_t edges[4] = {0, 0, 0, 0};
  // The printer state is set before the document is created, because the page is chosen at
  // creation.
  SrvSetPrinter(1, edges);
  FORMMGR *r = newDoc(DT_REPORT);
  EXPECT_FALSE(r->viewFlags[0] & VF_SCREEN) << "printer document";
  // 12240 by 15840 is 8.5 by 11 inches at 1440 to the inch, and the margins are half an inch. The
  // right and bottom margins are positions measured from the left and top edges, not widths: 12240
  // - 720 = 11520.
  EXPECT_EQ(r->pageW, 12240);
  EXPECT_EQ(r->marginL, 720);
  EXPECT_EQ(r->marginT, 720);
  EXPECT_EQ(r->marginR, 12240 - 720);
  EXPECT_EQ(r->marginB, 15840 - 720);
  SrvSetPrinter(0, edges);
  FORMMGR *s = newDoc(DT_REPORT);
  EXPECT_TRUE(s->viewFlags[0] & VF_SCREEN) << "no printer: a screen page";
}

TEST_F(DocWindow, SetupRecordGivesPageAndIsFreed) {
  FORMMGR *first = newDoc(DT_FORM); // binds the session's style sheets once
  Rs2DestroyObject(first);
  forget(first);
  // Counting starts after the first document is gone. Blocks that the session keeps from its first
  // use would otherwise look like a leak in the final comparison.
  size_t before = SrvAllocatedBlocks();
  FMSETUP s{};
  s.page.kind = FMPAGE_PRINTER;
  s.page.width = 11000, s.page.height = 9000;
  s.page.edge[0] = 100;
  s.margins[0] = 500, s.margins[2] = 10500;
  s.layoutFlags = 0x0003;
  s.sheetIndex = -1;
  s.fieldCount = 2;
  // The entries must come from SrvAlloc because creating the document frees them; the set-up
  // record itself stays on the stack. Zeroing leaves the first entry without a buffer, while the
  // second gets one, so both kinds of entry are released.
  s.fields = static_cast<FMFIELDENTRY *>(SrvAlloc(2 * sizeof(FMFIELDENTRY)));
  std::memset(s.fields, 0, 2 * sizeof(FMFIELDENTRY));
  s.fields[1].count = 1;
  s.fields[1].refs = static_cast<FIELDREF *>(SrvAlloc(sizeof(FIELDREF)));
  FORMMGR *d = newDoc(DT_FORM, &s);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->pageW, 11000);
  EXPECT_EQ(d->pageH, 9000);
  EXPECT_EQ(d->edge[0], 100);
  EXPECT_EQ(d->marginL, 500);
  EXPECT_EQ(d->marginR, 10500);
  EXPECT_EQ(d->viewFlags[1], 0x0003) << "the layout flags become the second view word";
  EXPECT_FALSE(d->viewFlags[0] & VF_SCREEN) << "kind 2: a printer document";
  EXPECT_EQ(s.fields, nullptr) << "the entries and their buffers are freed";
  Rs2DestroyObject(d);
  forget(d);
  // Equality here covers the document's own blocks as well as the entry array and its reference
  // buffer.
  EXPECT_EQ(SrvAllocatedBlocks(), before);
}

TEST_F(DocWindow, ScriptOrLibraryCannotBeOpenedAsReport) {
  TempDir dir;
  for (uint16_t type : {DT_SCRIPT, DT_LIBRARY}) {
    FORMMGR *d = newDoc(type);
    std::string file = dir.file(type == DT_SCRIPT ? "prog.ssl" : "bib.lsl");
    ASSERT_EQ(SAVEFORM(d, file.c_str(), 1), 1);
    // The collector is created anew for each type, after the save, so the single code expected
    // below belongs to the refused opening.
    PostedErrors shown;
    // The fifth argument is the only difference between this call and the one that succeeds below:
    // 2 asks for a report, 0 takes the file as it is.
    EXPECT_EQ(CREATEDESIGNMANAGER(host(), file.c_str(), FMKIND_CONTAINER, 0, 2, nullptr, nullptr), nullptr);
    ASSERT_EQ(shown.codes.size(), 1u) << type;
    EXPECT_EQ(shown.codes[0], FMERR_NOTREPORTABLE);
    FORMMGR *same = CREATEDESIGNMANAGER(host(), file.c_str(), FMKIND_CONTAINER, 0, 0, nullptr, nullptr);
    ASSERT_NE(same, nullptr) << "opened as what it is";
    docs_.push_back(same);
  }
}

TEST_F(DocWindow, WindowHoldsTheDocumentAndItsDestructionEndsIt) {
  HWND w, frame;
  FORMMGR *d = windowedForm(&w, &frame);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(FMdocumentOfWindow(reinterpret_cast<uintptr_t>(w)), d);
  EXPECT_EQ(d->window, reinterpret_cast<uintptr_t>(w));
  EXPECT_EQ(d->frameWindow, reinterpret_cast<uintptr_t>(frame)) << "the parent is the frame";
  EXPECT_TRUE(d->windowState & WSF_WINDOWCREATED);
  EXPECT_EQ(count(FRM_DESIGN), 1u) << "design mode tells the frame";
  EXPECT_TRUE(SrvDesktopKeepsDocument(host_, w));
  // Windows destroys child windows along with their parent, so the document window receives
  // WM_DESTROY, and its handler destroys the document.
  DestroyWindow(frame);
  EXPECT_FALSE(Rs2IsLiveObject(d));
  EXPECT_FALSE(SrvDesktopKeepsDocument(host_, w));
}

// A window whose mode switch fails has its display closed: the answer is
// 0, not the window of a document that is being destroyed; when the
// object system keeps the display, the window is the answer.
TEST_F(DocWindow, FailingModeSwitchClosesTheDisplay) {
  struct Case {
    int canClose;
    bool answered;
  };
  for (const Case c : {Case{1, false}, Case{0, true}}) {
    // Created directly rather than through newDoc, since the document ends with its window and
    // must not remain in docs_.
    FORMMGR *d = CREATEDESIGNMANAGER(host(), nullptr, 0, DT_FORM, 0, nullptr, nullptr);
    g_dataModeError = FMERR_TABLESNOTOPENED;
    canClose() = c.canClose;
    PostedErrors shown;
    HWND frame = frameChild();
    uintptr_t w = CREATEFORMMGRWINDOW(reinterpret_cast<uintptr_t>(frame), 0, 0, d, 0, nullptr);
    EXPECT_EQ(w != 0, c.answered) << c.canClose;
    EXPECT_EQ(bool(d->windowState & WSF_DISPLAYDESTROYED), !c.answered);
    // Consent and data mode are restored before pump(), because the posted close is carried out
    // there and not inside CREATEFORMMGRWINDOW.
    canClose() = 1;
    g_dataModeError = 0;
    pump();
    if (!c.answered) {
      EXPECT_FALSE(Rs2IsLiveObject(d)) << "the posted close ended window and document";
      EXPECT_EQ(GetWindow(frame, GW_CHILD), nullptr) << "no document window left in the frame";
    }
    // In the kept case this is what ends the window and the document. In the closed case both are
    // already gone and just the empty frame is left.
    DestroyWindow(frame);
    EXPECT_FALSE(Rs2IsLiveObject(d));
  }
}

TEST_F(DocWindow, DialogWhoseDataModeFailsLeavesNothing) {
  FORMMGR *d = CREATEDESIGNMANAGER(host(), nullptr, 0, DT_FORM, 0, nullptr, nullptr);
  g_dataModeError = FMERR_TABLESNOTOPENED;
  EXPECT_EQ(FMOPENASDIALOG(d, nullptr), 0u);
  EXPECT_FALSE(Rs2IsLiveObject(d));
  // FindWindow searches top-level windows, which is where a dialog left behind would show up.
  EXPECT_EQ(FindWindow("RT-FormMgr", nullptr), nullptr);
  g_dataModeError = 0;
  // A new document is needed for the successful half, as the failed attempt destroyed the first
  // one.
  FORMMGR *ok = CREATEDESIGNMANAGER(host(), nullptr, 0, DT_FORM, 0, nullptr, nullptr);
  HWND w = reinterpret_cast<HWND>(FMOPENASDIALOG(ok, nullptr));
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(ok->windowState & WSF_MODAL);
  EXPECT_TRUE(ok->docFlags2 & DF2_MODAL);
  EXPECT_FALSE(ok->mouseBusy & MB_DIALOGCREATION) << "cleared at the end";
  EXPECT_TRUE(IsWindowVisible(w));
  DestroyWindow(w);
  EXPECT_FALSE(Rs2IsLiveObject(ok));
}

// The steps build on one another: two refused requests leave the display untouched, the accepted
// one marks it and disables the window, and the window itself goes when the message queue is
// pumped.
TEST_F(DocWindow, DestroyDisplayClosesOnlyWhatItIsAskedFor) {
  HWND w;
  FORMMGR *d = windowedForm(&w);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(JOVDESTROYDISPLAY(0, 0), 0) << "no window and no find flag: nothing is closed";
  EXPECT_FALSE(d->windowState & WSF_DISPLAYDESTROYED);
  canClose() = 0;
  EXPECT_EQ(JOVDESTROYDISPLAY(reinterpret_cast<uintptr_t>(w), 0), 0) << "the object system keeps it";
  EXPECT_FALSE(d->windowState & WSF_DISPLAYDESTROYED);
  canClose() = 1;
  EXPECT_EQ(JOVDESTROYDISPLAY(0, 1), 1) << "the find flag finds the window";
  EXPECT_TRUE(d->windowState & WSF_DISPLAYDESTROYED);
  EXPECT_FALSE(IsWindowEnabled(w));
  // Consent is withdrawn to prove that it is not asked for again: a request that asked would
  // return 0, as it did above.
  canClose() = 0;
  EXPECT_EQ(JOVDESTROYDISPLAY(reinterpret_cast<uintptr_t>(w), 0), 1) << "already destroyed: 1, nothing asked";
  // Consent must be back before pump() lets the posted command close the window.
  canClose() = 1;
  pump();
  EXPECT_FALSE(IsWindow(w)) << "command 7521 closed the window";
  EXPECT_FALSE(Rs2IsLiveObject(d));
}

TEST_F(DocWindow, ModalLinkEndsWithTheDisplay) {
  HWND w;
  FORMMGR *d = windowedForm(&w);
  HWND waiting = frameChild();
  auto *link = static_cast<FMMODALLINK *>(SrvAlloc(sizeof(FMMODALLINK)));
  // The link carries the address of this pointer, which is how ending the modal state can clear
  // the owner's copy.
  FMMODALLINK *back = link;
  *link = FMMODALLINK{host(), nullptr, reinterpret_cast<uintptr_t>(waiting), &back};
  // JOVEXITMODAL is given just the document, so the link has to be stored in the document's window
  // for it to be found.
  SetWindowLongPtr(w, FMWND_MODALLINK, reinterpret_cast<LONG_PTR>(link));
  EXPECT_EQ(JOVEXITMODAL(d), 1);
  EXPECT_EQ(count(FM_MODALEND), 1u) << "the waiting window is told";
  EXPECT_EQ(back, nullptr) << "the owner's pointer is cleared";
  EXPECT_EQ(GetWindowLongPtr(w, FMWND_MODALLINK), 0);
  // A second call has to be harmless, because WM_DESTROY also goes through JOVEXITMODAL, whether
  // or not a link is still there.
  EXPECT_EQ(JOVEXITMODAL(d), 0) << "no link any more";
}

} // namespace

namespace {

TEST_F(DocWindow, WindowSizeFollowsTheObjectsAndTheStyle) {
  FORMMGR *d = newDoc(DT_FORM);
  while (d->head.firstChild) Rs2DestroyObject(d->head.firstChild);
  // With the document's other children removed, this box alone determines the size. The pixel
  // figures assume a 96 dpi screen, where one pixel is 15 units.
  add(d, &BoxClass, 0, 0, 2880, 1440); // 192 x 96 pixels
  struct Case {
    uint32_t style;
    int cx, cy;
  };
  const int cap = GetSystemMetrics(SM_CYCAPTION), vs = GetSystemMetrics(SM_CXVSCROLL),
            hs = GetSystemMetrics(SM_CYHSCROLL), fx = GetSystemMetrics(SM_CXFRAME),
            fy = GetSystemMetrics(SM_CYFRAME), dfx = GetSystemMetrics(SM_CXDLGFRAME),
            dfy = GetSystemMetrics(SM_CYDLGFRAME);
  // Each style adds its own parts to the 192 by 96 content. A vertical scroll bar adds width and a
  // horizontal one adds height; a caption brings the dialog frame on both sides, while
  // WS_THICKFRAME uses the wider sizing-frame metrics.
  const Case cases[] = {
      {WS_CHILD, 192, 96},
      {WS_CHILD | WS_CAPTION, 192 + 2 * dfx, 96 + cap + 2 * dfy}, // a caption comes with a border
      {WS_CHILD | WS_VSCROLL | WS_HSCROLL, 192 + vs, 96 + hs},
      {WS_CHILD | WS_THICKFRAME, 192 + 2 * fx, 96 + 2 * fy},
  };
  for (const Case &c : cases) {
    // Size and position are all left to be computed, so the centring check uses the width just
    // found: on a screen 1920 pixels wide, a width of 192 puts x at 864.
    FMWINSETUP s{c.style, int16_t(FMWS_COMPUTE), int16_t(FMWS_COMPUTE), int16_t(FMWS_COMPUTE),
                 int16_t(FMWS_COMPUTE)};
    FMWINSIZEANDSTYLE(d, &s, 0, 0);
    EXPECT_EQ(s.cx, c.cx) << std::hex << c.style;
    EXPECT_EQ(s.cy, c.cy) << std::hex << c.style;
    EXPECT_EQ(s.x, (GetSystemMetrics(SM_CXSCREEN) - s.cx) / 2) << "an unset position centres the window";
  }
  FMWINSETUP given{WS_CHILD, 10, 20, 300, 400};
  FMWINSIZEANDSTYLE(d, &given, 0, 0);
  EXPECT_EQ(given.cx, 300) << "a given size stays";
  EXPECT_EQ(given.x, 10);
  // 144000 units are 9600 pixels at 96 dpi, chosen to exceed the screen in both directions so that
  // the limit takes effect.
  add(d, &BoxClass, 0, 0, 1440 * 100, 1440 * 100);
  FMWINSETUP big{WS_CHILD, int16_t(FMWS_COMPUTE), 0, int16_t(FMWS_COMPUTE), int16_t(FMWS_COMPUTE)};
  d->docFlags |= DF_SIZETOCONTENT;
  FMWINSIZEANDSTYLE(d, &big, 0, 0);
  EXPECT_EQ(big.cx, GetSystemMetrics(SM_CXSCREEN)) << "cut to the screen";
  EXPECT_EQ(big.cy, GetSystemMetrics(SM_CYSCREEN));
}

TEST_F(DocWindow, StyleFollowsScrollBarsAndDialogOption) {
  FORMMGR *d = newDoc(DT_FORM);
  // This single bit stands for the horizontal scroll bar, so the vertical one must stay off.
  d->viewOptions = 0x0004;
  uint32_t s = FMWINSTYLE(d, uint16_t(FMWS_COMPUTESTYLE), 0);
  EXPECT_TRUE(s & WS_HSCROLL);
  EXPECT_FALSE(s & WS_VSCROLL);
  EXPECT_TRUE(s & WS_CHILD);
  // FMWS_COMPUTESTYLE is a request to the function and must not survive into the style handed to
  // window creation.
  EXPECT_FALSE(s & FMWS_COMPUTESTYLE);
  d->docFlags |= DF_DIALOGFORM;
  d->viewOptions = 0;
  // The style passed in is 0, so the caption comes from the DF_DIALOGFORM flag alone, which also
  // turns the child window into a top-level one.
  s = FMWINSTYLE(d, 0, 0);
  EXPECT_FALSE(s & WS_CHILD);
  EXPECT_TRUE(s & WS_CAPTION) << "a dialog form has a caption and a system menu";
}

TEST_F(DocWindow, LoadDialogShowsAFormFileAsAModalDialog) {
  TempDir dir;
  FORMMGR *made = newDoc(DT_FORM);
  std::string file = dir.file("dlg.fsv");
  ASSERT_EQ(SAVEFORM(made, file.c_str(), 1), 1);
  // The loaded document is separate from the one saved above. It is not added to docs_, because
  // destroying its window ends it.
  FORMMGR *d = JOVLOADDIALOG(file.c_str(), nullptr, nullptr, nullptr, host());
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->runFlags & RF_HOSTWINDOW);
  EXPECT_FALSE(d->docFlags2 & DF2_CHANGED) << "marked unchanged";
  EXPECT_TRUE(d->windowState & WSF_MODAL);
  HWND w = reinterpret_cast<HWND>(d->window);
  EXPECT_TRUE(IsWindow(w));
  DestroyWindow(w);
  EXPECT_FALSE(Rs2IsLiveObject(d));
  // A file that does not exist gives null rather than an empty dialog.
  EXPECT_EQ(JOVLOADDIALOG(dir.file("fehlt.fsv").c_str(), nullptr, nullptr, nullptr, host()), nullptr);
}

TEST_F(DocWindow, QuickReportNeedsADesktopAndATable) {
  // The count is taken before both calls, so the last check shows that neither failure leaves an
  // object alive. The second call has a valid desktop and fails on the table instead.
  size_t live = Rs2LiveObjectCount();
  EXPECT_EQ(NEWJOVREPORT(0, "KUNDEN.DB"), SRVERR_FAILED) << "no desktop";
  EXPECT_NE(NEWJOVREPORT(host(), "GIBTESNICHT.DB"), 0) << "a table that does not open";
  EXPECT_EQ(Rs2LiveObjectCount(), live) << "nothing is left behind";
}

} // namespace
