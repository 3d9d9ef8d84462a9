// Design mode, the zoom (scale table and fit formula), the extent, the
// messages to the frame window, the go-to-page check and the document
// services.
#include "fmrecactions.h"
#include "fmrecord.h"
#include "windowtest.h"

#include <cstring>

using namespace formtest;

namespace {

// Adds nothing to WindowFixture and only gives these tests a suite name. Tests that count frame
// messages clear records just before the call under test, so messages from creating the window do
// not count.
class DesignMode : public WindowFixture {};

// The fixed scale is 1024 times two to the power of the mode, with 1024 as 100 %: mode -2 gives
// 1024 / 4 = 256. Other modes answer 0, which is not a usable scale.
TEST_F(DesignMode, ZoomScaleTable) {
  struct Case {
    int16_t mode;
    int32_t scale;
  };
  const Case cases[] = {{-2, 256}, {-1, 512}, {0, 1024}, {1, 2048}, {2, 4096},
                        {3, 0},    {4, 0},    {5, 0},    {-3, 0},   {6, 0}};
  for (const Case &c : cases) EXPECT_EQ(FMzoomScale(c.mode), c.scale) << c.mode;
}

// The scale is available * 1024 / edge with the edge held between 5 and 92160, and the result is
// at least 1. Rounding down keeps the edge inside the room: 14400 * 1024 / 14401 is 1023.93 and
// gives 1023.
TEST_F(DesignMode, FitFormula) {
  struct Case {
    int32_t available, edge, scale;
  };
  const Case cases[] = {
      {14400, 14400, 1024}, // fits exactly: 100 %
      {14400, 7200, 2048},  // half as wide: 200 %
      {9000, 100000, 100},  // beyond 92160 counts 92160: 9000 * 1024 / 92160
      {9000, 92160, 100},   //
      {1000, 0, 204800},    // an edge below 5 twips counts 5
      {1000, 5, 204800},    //
      {0, 1000, 1},         // the scale stays positive
      {14400, 14401, 1023}, // rounded down
  };
  for (const Case &c : cases)
    EXPECT_EQ(FMfitScale(c.available, c.edge), c.scale) << c.available << "/" << c.edge;
}

TEST_F(DesignMode, ZoomMapsTheDocumentAndTellsTheFrame) {
  HWND w, frame;
  FORMMGR *d = windowedForm(&w, &frame);
  ASSERT_NE(d, nullptr);
  struct Case {
    int16_t mode;
    int32_t scale;
    int32_t pixel; // one device pixel in twips at 96 dpi
  };
  // At 1024 a pixel is 1440 / 96 = 15 twips and at 256 it is 60. At 4096 it would be 3.75 but
  // pixelW holds 4, so positions must come from the scale: 1440 twips are 384 pixels there, not
  // 1440 / 4 = 360.
  for (const Case &c : {Case{-2, 256, 60}, Case{0, 1024, 15}, Case{2, 4096, 4}}) {
    records.clear();
    FMZOOM(d, c.mode);
    // The cast makes a negative mode compare equal whatever the signedness of the field.
    EXPECT_EQ(int16_t(d->zoom), c.mode);
    EXPECT_EQ(d->zoomScale, c.scale);
    EXPECT_EQ(d->pixelW, c.pixel) << c.mode;
    ASSERT_EQ(count(FRM_ZOOM), 1u);
    ASSERT_EQ(count(FRM_GRIDORIGIN), 1u);
    // Both messages carry the address of a field in the document, not its value, so a receiver has
    // to read through lParam.
    for (const HostRecord &r : records) {
      if (r.message == FRM_ZOOM) { EXPECT_EQ(r.lParam, reinterpret_cast<intptr_t>(&d->zoomScale)); }
      if (r.message == FRM_GRIDORIGIN) { EXPECT_EQ(r.lParam, reinterpret_cast<intptr_t>(&d->grid.originX)); }
    }
    // 1440 twips are one inch, so the expected result is 24, 96 and 384 pixels for the three
    // scales.
    int32_t tw[2] = {1440, 1440}, px[2];
    Rs2FormToDevice(d, px, tw, 1);
    EXPECT_EQ(px[0], 96 * c.scale / 1024) << "the device mapping follows the scale";
    // A held device context maps at the scale, not at the mode word.
    FMGETDC(d);
    Rs2FormToDevice(d, px, tw, 1);
    FMRELEASEDC(d);
    EXPECT_EQ(px[0], 96 * c.scale / 1024) << "FMGETDC at mode " << c.mode;
    // SendMessage returns only after the window has handled WM_PAINT, so the next mapping shows
    // what painting left behind.
    SendMessage(w, WM_PAINT, 0, 0);
    Rs2FormToDevice(d, px, tw, 1);
    EXPECT_EQ(px[0], 96 * c.scale / 1024) << "painting maps at the scale, mode " << c.mode;
  }
}

TEST_F(DesignMode, FitWidthUsesTheObjectsOrThePage) {
  HWND w;
  FORMMGR *d = windowedForm(&w); // client 400 x 300 pixels = 6000 x 4500 twips
  // The client size is read from the window, and the factor 15 turns pixels into twips at 96 dpi
  // and 100 %.
  RECT rc;
  GetClientRect(w, &rc);
  int32_t client = (rc.right - rc.left) * 15;
  while (d->head.firstChild) Rs2DestroyObject(d->head.firstChild); // the form's first page too
  FMZOOM(d, ZM_FITWIDTH);
  EXPECT_EQ(d->zoomScale, FMfitScale(client, d->pageW)) << "no objects: the page width";
  // The right edge lies at 100000 + 500 = 100500 twips, past the limit. With a client of 6000
  // twips the expected scale is 6000 * 1024 / 92160, rounded down to 66.
  FORMOBJ *wide = add(d, &BoxClass, 100000, 0, 500, 500);
  FMZOOM(d, ZM_FITWIDTH);
  EXPECT_EQ(d->zoomScale, int32_t(int64_t(client) * 1024 / 92160)) << "beyond 92160 twips counts 92160";
  // The wide box has to go first, or its right edge would still decide the fit by width below.
  Rs2DestroyObject(wide);
  add(d, &BoxClass, 0, 0, 3000, 9000);
  FMZOOM(d, ZM_FITBOTH); // both scroll bars go: the client grows
  // The client is measured again because removing the scroll bars changed it; the earlier width
  // would give a wrong expectation.
  GetClientRect(w, &rc);
  client = (rc.right - rc.left) * 15;
  // The smaller scale wins so that both directions fit. For a client of 6000 x 4500 twips the
  // width would allow 2048, but the height only 512.
  int32_t fitW = FMfitScale(client, 3000);
  int32_t fitH = FMfitScale((rc.bottom - rc.top) * 15, 9000);
  EXPECT_EQ(d->zoomScale, std::min(fitW, fitH));
  EXPECT_GE(d->head.extentH, 9000) << "the extent grows to the objects";
}

TEST_F(DesignMode, FitModesSwitchScrollBarsOff) {
  HWND w;
  FORMMGR *d = windowedForm(&w);
  d->viewOptions |= 0x000C;
  // Starting from a mode that is not a fit makes the step to ZM_FITBOTH a real change, which must
  // send one message for both bars together.
  FMZOOM(d, ZM_FULL);
  records.clear();
  FMZOOM(d, ZM_FITBOTH);
  EXPECT_FALSE(GetWindowLong(w, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL));
  EXPECT_EQ(count(FRM_SCROLLBARS), 1u);
  records.clear();
  // Fitting the width leaves the height free to overflow, so the vertical bar returns while the
  // horizontal one stays off.
  FMZOOM(d, ZM_FITWIDTH);
  EXPECT_TRUE(GetWindowLong(w, GWL_STYLE) & WS_VSCROLL);
  EXPECT_FALSE(GetWindowLong(w, GWL_STYLE) & WS_HSCROLL);
  EXPECT_EQ(count(FRM_SCROLLBARS), 1u);
  records.clear();
  FMZOOM(d, ZM_FITWIDTH);
  EXPECT_EQ(count(FRM_SCROLLBARS), 0u) << "no change, no message";
}

// A message goes out only if the frame is an existing window other than the document's own and
// neither flag 0x0004 nor 0x1000 is set. Otherwise the answer is 1; the frame's own answer is not
// checked here.
TEST_F(DesignMode, FrameMessagesOnlyToAFrameOfItsOwn) {
  HWND w, frame;
  FORMMGR *d = windowedForm(&w, &frame);
  struct Case {
    uintptr_t frameWindow;
    uint16_t objectFlags;
    bool sent;
  };
  const Case cases[] = {{reinterpret_cast<uintptr_t>(frame), 0, true},
                        {0, 0, false},
                        {reinterpret_cast<uintptr_t>(w), 0, false}, // the document window itself
                        {0x7777, 0, false},                         // gone
                        {reinterpret_cast<uintptr_t>(frame), 0x0004, false},
                        {reinterpret_cast<uintptr_t>(frame), 0x1000, false}};
  // The cases overwrite both fields completely, so they are kept and put back; otherwise the
  // document would go on with the flags of the last case.
  uintptr_t keptFrame = d->frameWindow;
  uint16_t keptFlags = d->objectFlags;
  for (const Case &c : cases) {
    records.clear();
    d->frameWindow = c.frameWindow;
    d->objectFlags = c.objectFlags;
    uint32_t r = FMsendToFrame(d, 7099, 0, 0);
    EXPECT_EQ(count(7099), c.sent ? 1u : 0u) << std::hex << c.frameWindow << " " << c.objectFlags;
    if (!c.sent) { EXPECT_EQ(r, 1u); }
  }
  d->frameWindow = keptFrame;
  d->objectFlags = keptFlags;
}

TEST_F(DesignMode, DesignModeResetsTheDesignState) {
  HWND w;
  FORMMGR *d = windowedForm(&w);
  FORMOBJ *box = add(d, &BoxClass, 0, 0, 100, 100);
  // Each field gets a value other than its reset value, and the design flag is cleared, so the
  // checks below can only pass if FMDESIGNMODE sets them.
  d->activeObject = box;
  d->rightDownObject = box;
  d->lastClick = {5, 5};
  d->docFlags &= ~DF_DESIGNMODE;
  records.clear();
  EXPECT_EQ(FMDESIGNMODE(d), 0);
  EXPECT_TRUE(d->docFlags & DF_DESIGNMODE);
  EXPECT_EQ(d->activeObject, nullptr);
  EXPECT_EQ(d->rightDownObject, nullptr);
  EXPECT_EQ(d->lastClick.x, 0);
  ASSERT_EQ(count(FRM_DESIGN), 1u);
  // Reading the last record relies on FRM_DESIGN being the last message sent. The ASSERT above
  // also ensures that the list is not empty.
  EXPECT_EQ(records.back().wParam, 1u);
}

// The answer is 0 although design mode is refused, so a caller cannot tell from it that the
// document is closing. The display is marked destroyed at once, but the document goes only when
// messages are pumped; after that d must not be dereferenced.
TEST_F(DesignMode, DeliveredOrDialogDocumentCannotBeDesigned) {
  for (int dialog = 0; dialog < 2; ++dialog) {
    HWND w;
    FORMMGR *d = windowedForm(&w);
    if (dialog)
      d->windowState |= WSF_MODAL;
    else
      d->docFlags |= DF_DELIVERED;
    EXPECT_EQ(FMDESIGNMODE(d), 0);
    EXPECT_TRUE(d->windowState & WSF_DISPLAYDESTROYED) << "its display is closed";
    pump();
    EXPECT_FALSE(Rs2IsLiveObject(d));
  }
}

// The same document is asked twice and only DOF_HIDDEN differs, so that flag alone turns the
// refusal into 0.
TEST_F(DesignMode, ScriptAnswers) {
  FORMMGR *s = makeDoc(&ScriptClass);
  s->designType = DT_SCRIPT;
  EXPECT_EQ(FMDESIGNMODE(s), SRVERR_FAILED);
  s->objectFlags |= DOF_HIDDEN;
  EXPECT_EQ(FMDESIGNMODE(s), 0) << "meant to run invisibly";
}

// A count of 0 means unknown, and then only the lower bound is checked. The result is the string
// number of the warning or 0, and shown receives the nearest valid page: page 6 of 5 gives 5, page
// -5 gives 1.
TEST_F(DesignMode, PageNumberCheck) {
  struct Case {
    int32_t page, count;
    uint16_t warning;
    int32_t shown;
  };
  const Case cases[] = {
      {0, 0, IDS_PAGEMIN, 1},   {-5, 0, IDS_PAGEMIN, 1},  {1, 0, 0, 1}, {99999, 0, 0, 99999}, // count unknown
      {0, 5, IDS_PAGERANGE, 1}, {6, 5, IDS_PAGERANGE, 5}, {5, 5, 0, 5}, {1, 5, 0, 1},
  };
  for (const Case &c : cases) {
    // The start value -1 is no valid page, so the check fails if shown is left unwritten, even for
    // an accepted page.
    int32_t shown = -1;
    EXPECT_EQ(FMcheckPageNumber(c.page, c.count, &shown), c.warning) << c.page << "/" << c.count;
    EXPECT_EQ(shown, c.shown) << c.page << "/" << c.count;
  }
}

TEST_F(DesignMode, DisplayNamesOfDocumentKinds) {
  struct Case {
    uint16_t type;
    const char *name;
    uint16_t result;
  };
  const Case cases[] = {{1, "Formular", 0},
                        {2, "Report", 0},
                        {3, "Serienbrief", 0},
                        {5, "Bibliothek", 0},
                        {4, "Unbekannt", SRVERR_FAILED},
                        {0, "Unbekannt", SRVERR_FAILED},
                        {99, "Unbekannt", SRVERR_FAILED}};
  for (const Case &c : cases) {
    // The preset text shows that an unknown type also fills the buffer, with "Unbekannt", although
    // the call reports failure.
    char buf[32] = "x";
    EXPECT_EQ(FMGETOBJECTCLASSNAMEFROMTYPE(c.type, buf, sizeof buf), c.result) << c.type;
    EXPECT_STREQ(buf, c.name) << c.type;
  }
}

TEST_F(DesignMode, RecordMovesAndOperandsOutsideDataMode) {
  FORMMGR *d = makeDoc();
  typedef uint16_t (*MOVE)(void *, uint16_t, uint16_t);
  auto move = Rs2Slot<MOVE>(d->head.cls, SLOT_Form_moveRecord);
  ASSERT_NE(move, nullptr);
  struct Case {
    uint16_t docFlags;
    uint16_t result;
  };
  // Design mode and reports accept a record move with 0; the error appears only when neither flag
  // is set.
  for (const Case &c : {Case{DF_DESIGNMODE, 0}, Case{DF_REPORT, 0}, Case{0, FMERR_NOTDATAMODE}}) {
    d->docFlags = c.docFlags;
    EXPECT_EQ(move(d, 0, 0), c.result) << std::hex << c.docFlags;
  }
  auto operand = Rs2Slot<FM_OPERANDVALUE>(d->head.cls, SLOT_Form_getOperandValue);
  VALUEREC v;
  Rs2InitValue(&v);
  FMOPERAND unbound{};
  // The flag starts at 0 so that the 1 set by the refused call is visible; the successful call
  // further down must clear it again.
  uint16_t flag = 0;
  d->docFlags = 0;
  EXPECT_EQ(operand(d, nullptr, &unbound, &v, 0, &flag), FMERR_NOTDATAMODE);
  EXPECT_EQ(flag, 1);
  d->docFlags = DF_DESIGNMODE;
  EXPECT_EQ(operand(d, nullptr, nullptr, &v, 0, &flag), SRVERR_FAILED) << "no operand, no text";
  // In design mode the operand's display text, cut to the caller's room.
  ASSERT_EQ(operand(d, nullptr, &unbound, &v, 0, &flag), 0);
  EXPECT_STREQ(v.data.text, "(Keine)");
  EXPECT_EQ(flag, 0);
  Rs2FreeValue(&v);
  Rs2InitValue(&v);
  // The room of 4 includes the terminating null, so three characters of "(Keine)" remain. The 0
  // passed before left the text uncut.
  ASSERT_EQ(operand(d, nullptr, &unbound, &v, 4, &flag), 0);
  EXPECT_STREQ(v.data.text, "(Ke");
  Rs2FreeValue(&v);
}

// Neither the page's own 10000 twips nor the page break's 20000 count. The box alone decides: 1000
// + 500 = 1500 wide and 2000 + 500 = 2500 high.
TEST_F(DesignMode, ObjectsExtentPassesPageBreaksAndCountsMargins) {
  FORMMGR *d = makeDoc();
  FORMOBJ *page = add(d, &PageClass, 0, 0, 10000, 10000);
  add(page, &BoxClass, 1000, 2000, 500, 500);
  add(page, &PageBreakClass, 0, 9000, 20000, 10);
  int32_t w = 0, h = 0;
  FMobjectsExtent(d, &w, &h);
  EXPECT_EQ(w, 1500);
  EXPECT_EQ(h, 2500);
  d->docFlags |= DF_REPORT;
  // The margins are subtracted from the far edges: 1500 - 200 = 1300 and 2500 - 300 = 2200.
  d->marginL = 200, d->marginT = 300;
  w = h = 0;
  FMobjectsExtent(d, &w, &h);
  EXPECT_EQ(w, 1300) << "reports count from the margins";
  EXPECT_EQ(h, 2200);
}

} // namespace

namespace {

// The go-to-page dialog of a form with three pages: a page beyond the
// count is refused with string 240 and the edit shows the count; then a
// valid page ends the dialog and the form goes there.
TEST_F(DesignMode, GoToPageDialog) {
  HWND w;
  // The loop below adds pages until index 3 gives another page than index 2; as long as both give
  // the same one, there is no third page.
  FORMMGR *d = windowedForm(&w);
  while (FMpageByIndex(d, 3) == FMpageByIndex(d, 2)) ASSERT_NE(FORMPAGEADD(d), nullptr);
  std::vector<std::string> boxes, shownAfterWarning;
  CvDialogDriver driver;
  driver.dialog = [&](const CvDialogInfo &info) {
    char text[16] = {};
    GetDlgItemText(info.hwnd, IDC_PAGEEDIT, text, sizeof text);
    // The first round types a page beyond the count and returns true to be called again, since the
    // refused dialog stays open. The next round reads the corrected edit before typing a valid
    // page.
    if (info.round == 0) {
      EXPECT_STREQ(text, "1") << "the current page";
      CvDriverType(info.hwnd, IDC_PAGEEDIT, "7");
      CvDriverPress(info.hwnd, IDOK);
      return true;
    }
    shownAfterWarning.push_back(text);
    CvDriverType(info.hwnd, IDC_PAGEEDIT, "2");
    CvDriverPress(info.hwnd, IDOK);
    return false;
  };
  driver.messageBox = [&](const CvMessageBoxInfo &box) {
    boxes.push_back(box.text);
    return IDOK;
  };
  CvInstallDialogDriver(driver);
  FMgoToPageDialog(d);
  // The callbacks hold references to local variables, so the driver is removed before these go out
  // of scope.
  CvRemoveDialogDriver();
  ASSERT_EQ(boxes.size(), 1u);
  // The text is compared byte by byte, and \xDF is the sharp s in the Windows ANSI code page; a
  // UTF-8 literal would not match.
  EXPECT_EQ(boxes[0], "Die Seitennummer mu\xDF zwischen 1 und 3 liegen.");
  ASSERT_FALSE(shownAfterWarning.empty());
  EXPECT_EQ(shownAfterWarning[0], "3") << "the edit shows the count";
  EXPECT_EQ(FMcurrentPageIndex(d), 2) << "the form went to page 2";
}

} // namespace

namespace {

TEST_F(DesignMode, SaveFromTheWindowTellsTheStatusLine) {
  TempDir dir;
  HWND w;
  FORMMGR *d = windowedForm(&w);
  d->objectFlags &= ~(DOF_NOSTATUSTEXT11 | DOF_NOSTATUSTEXT12 | DOF_NOSTATUSTEXT14);
  // Marking the document changed first gives the later DF2_CHANGED check its meaning: the save has
  // to clear the flag.
  FMSETCHANGED(d, 1);
  std::string file = dir.file("neu.fsl");
  statusTexts.clear();
  ASSERT_EQ(FMsaveFromWindow(d, file.c_str(), 0), 0);
  ASSERT_NE(d->fileName, nullptr);
  EXPECT_TRUE(std::filesystem::exists(d->fileName)) << d->fileName;
  EXPECT_FALSE(d->docFlags2 & DF2_CHANGED) << "marked unchanged";
  EXPECT_NE(std::find(statusTexts.begin(), statusTexts.end(), "Formular erfolgreich gespeichert."),
            statusTexts.end());
  // Without a file name the save uses the one the document kept from the first save, so the order
  // of the two calls matters.
  EXPECT_EQ(FMsaveFromWindow(d, nullptr, 1), 0) << "again under its name";
  PostedErrors shown;
  // The directory does not exist, so the file cannot be created and the save must return the write
  // error.
  EXPECT_EQ(FMsaveFromWindow(d, (dir.file("no/such/dir/x.fsl")).c_str(), 0), FMERR_WRITE);
}

} // namespace
