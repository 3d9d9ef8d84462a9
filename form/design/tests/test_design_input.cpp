// Design-mode input and painting: the front-to-back hit test (a handle of
// a later object beats the body of an earlier one), activation and its
// refusals, the mouse capture and the lost button-up, the clipboard and
// scroll keys, painting through the off-screen buffer, and the purge of
// deferred deletions.
#include "fmdesignsvc.h"
#include "fmhooks.h"
#include "formtest.h"

#include <win/testhooks.h>
#include <windows.h>

using namespace formtest;

namespace {

// The recorders in this file are globals because window procedures, class slots and hooks are
// plain functions without access to the fixture. They outlive a test, so SetUp empties them.
std::vector<std::pair<UINT, WPARAM>> g_messages;
// Records commands alone and still passes them on, so the window keeps its default behaviour for
// painting and capture.
LRESULT CALLBACK recordingProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_COMMAND) g_messages.push_back({m, wp});
  return DefWindowProc(w, m, wp, lp);
}

// Objects whose top-left 50 twips are a handle (zone 2), the rest body.
void *cornerZones(void *self, const RS2POINT *p, uint16_t *zone) {
  RS2RECT r;
  Rs2GetObjectFormRect(self, &r);
  // On a miss the zone is left unwritten, so the ZONE_NONE that the hit test reports for empty
  // space has to come from FMHITTEST itself.
  if (!Rs2PointInRect(&r, p)) return nullptr;
  *zone = (p->x < r.left + 50 && p->y < r.top + 50) ? ZONE_TOPLEFT : ZONE_BODY;
  return self;
}

std::vector<uint16_t> g_scrolls;
// Keeps the scroll code and drops the other arguments; the 0 it returns reports no error.
uint16_t recordScroll(void *, uint16_t code, int32_t, int32_t, uint16_t) {
  g_scrolls.push_back(code);
  return 0;
}
uint16_t g_activateAnswer = 0;
// One answer serves both directions, starting (on) and stopping (off). Which object refuses is
// therefore decided by whom FMACTIVATE asks first. The stop call also clears the object's current
// bit, whatever the answer.
uint16_t answerActivate(void *self, uint16_t on, uint16_t, uint16_t) {
  if (!on) FMobj(self)->selFlags &= ~SEL_CURRENT;
  return g_activateAnswer;
}
// Whether the clipboard can take or give the selection, as the test wants
// it: it stands in for FMCUTCOPYPASTE in every test of the program.
uint16_t g_clipboardAnswer = 0;
std::vector<uint16_t> g_clipboardOps;
// Logs the operation, 0 for cut, 1 for copy and 2 for paste, and answers with the value the test
// has set; 0 lets the command go ahead.
uint16_t answerClipboard(FORMMGR *, uint16_t op) {
  g_clipboardOps.push_back(op);
  return g_clipboardAnswer;
}
// The initialiser runs before main, so the hook is in place before any test starts. The constant
// exists for that side effect and is not read.
[[maybe_unused]] const bool g_hooksSet = [] {
  FMsetHook_FMCUTCOPYPASTE(answerClipboard);
  return true;
}();
std::vector<uint16_t> g_tracked;
uint16_t recordTrack(void *, uint16_t event, const RS2POINT *, uint16_t) {
  g_tracked.push_back(event);
  return 0;
}

// Gives the document a real window, so that capture, commands and pixels can be checked through
// Windows itself, and a probe class whose slots report what the input code calls. Pixels convert
// at 15 twips each: 1440 twips and 96 pixels to the inch.
class Input : public FormFixture {
 protected:
  void SetUp() override {
    FormFixture::SetUp();
    WNDCLASS wc{};
    wc.lpfnWndProc = recordingProc;
    wc.lpszClassName = "DesignInputTest";
    // The result is not checked because the window class stays registered after the first test;
    // later registrations fail and the existing class serves.
    RegisterClass(&wc);
    window_ =
        CreateWindow("DesignInputTest", "", WS_VISIBLE, 0, 0, 200, 150, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
    doc_ = makeDoc();
    // Both handles name the same window, so a command reaches recordingProc whichever of the two
    // it is sent to.
    doc_->window = doc_->frameWindow = reinterpret_cast<uintptr_t>(window_);
    doc_->docFlags |= DF_DESIGNMODE;
    doc_->viewFlags[0] |= VF_SCREEN;
    // Starts as a copy of BoxClass and then replaces its identity, its parent and four slots. All
    // of this has to be set before Rs2RegisterClass.
    probe_ = BoxClass;
    probe_.name = "InputProbe";
    probe_.id = 45;
    probe_.parent = &FormObjClass;
    probe_.slots[FO_hitTestZone] = slotOf(cornerZones);
    probe_.slots[FO_scroll] = slotOf(recordScroll);
    probe_.slots[FO_activate] = slotOf(answerActivate);
    probe_.slots[FO_trackMouse] = slotOf(recordTrack);
    ASSERT_EQ(Rs2RegisterClass(&probe_, "InputProbe"), 0);
    g_messages.clear(), g_scrolls.clear(), g_tracked.clear(), g_activateAnswer = 0;
    g_clipboardAnswer = 0, g_clipboardOps.clear();
  }
  void TearDown() override {
    // A Ctrl or Shift key left down would change the meaning of keys in the next test. The probe
    // class is unregistered after the base fixture has been torn down, but before the member that
    // holds it disappears.
    CvTestResetKeyState();
    FormFixture::TearDown();
    Rs2UnregisterClass(&probe_);
    DestroyWindow(window_);
  }
  FORMOBJ *probe(int32_t l, int32_t t, int32_t w, int32_t h) { return add(doc_, &probe_, l, t, w, h); }
  HWND window_ = nullptr;
  FORMMGR *doc_ = nullptr;
  OBJCLASS probe_{};
};

TEST_F(Input, AHandleOfALaterObjectBeatsAnEarlierBody) {
  FORMOBJ *front = probe(0, 0, 2000, 2000);     // first in the list: drawn behind
  FORMOBJ *later = probe(1000, 1000, 500, 500); // drawn on top
  FORMOBJ *top = probe(1200, 1200, 2000, 2000);
  struct Case {
    RS2POINT p;
    FORMOBJ *hit;
    uint16_t zone;
  };
  // At 1300,1300 all three bodies overlap and the last in the list wins. At 1010,1010 the topmost
  // object is not involved: the handle of the middle one covers 1000 to 1049 and lies over the
  // body of the first.
  const Case cases[] = {
      {{1010, 1010}, later, ZONE_TOPLEFT}, // the handle of the middle one
      {{1300, 1300}, top, ZONE_BODY},      // the body on top
      {{1210, 1210}, top, ZONE_TOPLEFT},   // the top one's handle
      {{100, 100}, front, ZONE_BODY},      // only the first covers it
      {{10, 10}, front, ZONE_TOPLEFT},     //
      {{5000, 5000}, nullptr, ZONE_NONE},  // nothing there
  };
  for (const Case &c : cases) {
    // 99 is no expected zone, so the checks prove that the zone is written on a miss as well.
    uint16_t zone = 99;
    EXPECT_EQ(FMHITTEST(doc_, &c.p, &zone), c.hit) << c.p.x << "," << c.p.y;
    EXPECT_EQ(zone, c.zone) << c.p.x << "," << c.p.y;
  }
}

TEST_F(Input, ActivationAndItsRefusals) {
  FORMOBJ *a = probe(0, 0, 500, 500), *b = probe(1000, 0, 500, 500);
  EXPECT_EQ(FMACTIVATE(doc_, a, 0, nullptr), FMACT_DONE);
  EXPECT_EQ(doc_->activeObject, a);
  EXPECT_TRUE(a->selFlags & SEL_SELECTED) << "selectable: added to the selection, marked";
  EXPECT_TRUE(a->selFlags & SEL_MARKED);
  EXPECT_EQ(doc_->currentRect.left, 0);
  EXPECT_EQ(doc_->currentRect.right, 500);
  // a is current now, so it is asked to stop first and its refusal ends the change before b can
  // take over.
  g_activateAnswer = 0x8102;
  EXPECT_EQ(FMACTIVATE(doc_, b, 0, nullptr), FMACT_OLDREFUSED);
  EXPECT_EQ(doc_->activeObject, a) << "the current object stays when it refused to stop";
  g_activateAnswer = 0;
  EXPECT_EQ(FMACTIVATE(doc_, nullptr, 0, nullptr), FMACT_DONE);
  EXPECT_EQ(doc_->activeObject, nullptr);
  // With nothing current there is nobody to stop, so the same answer now comes from b and gives
  // the other result code.
  g_activateAnswer = 0x8102;
  EXPECT_EQ(FMACTIVATE(doc_, b, 0, nullptr), FMACT_NEWREFUSED);
  EXPECT_EQ(doc_->activeObject, nullptr) << "none when the new one refused";
  EXPECT_FALSE(b->selFlags & SEL_CURRENT);
  // A nonzero answer alone is no refusal: 0x8102 counts as one, 1 does not.
  g_activateAnswer = 1;
  EXPECT_EQ(FMACTIVATE(doc_, b, 0, nullptr), FMACT_DONE) << "1 only says it takes text";
  EXPECT_EQ(doc_->activeObject, b);
}

TEST_F(Input, ALeftDownIsHitTestedAndCaptures) {
  FORMOBJ *a = probe(0, 0, 1500, 1500);
  // 10 pixels are 150 twips, beyond the 50-twip handle of the probe, hence the body zone.
  FMmouseDispatch(doc_, MK_LBUTTON, {10, 10}, ME_LEFT | ME_DOWN); // 150 twips
  EXPECT_EQ(doc_->lastHit, a);
  EXPECT_EQ(doc_->lastHitZone, ZONE_BODY);
  EXPECT_EQ(doc_->lastClick.x, 150);
  EXPECT_TRUE(doc_->captureFlags & MS_CAPTURED);
  EXPECT_EQ(GetCapture(), window_);
  // No button is set in the key argument although the capture is still on; from that the move
  // handler concludes that the button-up never arrived.
  FMmouseMove(doc_, 0, {20, 20}); // the button-up message was lost
  EXPECT_FALSE(doc_->captureFlags & MS_CAPTURED) << "a move without buttons ends the capture";
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(Input, TheCurrentObjectTracksClicksOnItsBody) {
  FORMOBJ *a = probe(0, 0, 1500, 1500);
  // Activation comes first because the events go to the track slot of the current object, ahead of
  // the ordinary hit test.
  FMACTIVATE(doc_, a, 0, nullptr);
  FMmouseDispatch(doc_, MK_LBUTTON, {10, 10}, ME_LEFT | ME_DOWN);
  FMmouseDispatch(doc_, 0, {10, 10}, ME_LEFT | ME_UP);
  EXPECT_EQ(g_tracked, (std::vector<uint16_t>{ME_LEFT | ME_DOWN, ME_LEFT | ME_UP}));
  EXPECT_EQ(doc_->lastHit, nullptr) << "nothing else happens for those events";
  // 1 pixel is 15 twips, inside the 50-twip handle. The click takes the ordinary path and sets
  // lastHit, which the two events before had left null.
  FMmouseDispatch(doc_, MK_LBUTTON, {1, 1}, ME_LEFT | ME_DOWN); // its handle
  EXPECT_EQ(g_tracked.size(), 2u) << "a handle is not the object's";
  EXPECT_EQ(doc_->lastHit, a);
  EXPECT_EQ(doc_->lastHitZone, ZONE_TOPLEFT);
}

TEST_F(Input, ClipboardKeysSendTheirCommands) {
  struct Case {
    uint16_t vk;
    int mod; // 0 none, VK_SHIFT, VK_CONTROL
    uint32_t keyData;
    WPARAM command;
  };
  // The sixth column of behaviour to note is the modifier: each clipboard operation has an old key
  // with Shift or Ctrl and a letter with Ctrl. Backspace uses bit 29 of the key data instead,
  // which Windows sets while Alt is down. A command of 0 means that no message is expected.
  const Case cases[] = {{VK_DELETE, VK_SHIFT, 0, 151},   {'X', VK_CONTROL, 0, 151},
                        {VK_INSERT, VK_CONTROL, 0, 152}, {'C', VK_CONTROL, 0, 152},
                        {VK_INSERT, VK_SHIFT, 0, 153},   {'V', VK_CONTROL, 0, 153},
                        {VK_BACK, 0, 0x20000000, 150},   {'X', 0, 0, 0}};
  for (const Case &c : cases) {
    g_messages.clear();
    CvTestResetKeyState();
    if (c.mod) CvTestSetKeyState(c.mod, TRUE, FALSE);
    FMkeyDispatch(doc_, c.vk, 0, c.keyData);
    if (c.command) {
      ASSERT_EQ(g_messages.size(), 1u) << c.vk;
      EXPECT_EQ(g_messages[0].second, c.command) << c.vk;
    } else {
      EXPECT_TRUE(g_messages.empty()) << "a plain key is no clipboard key";
    }
  }
  // The log runs through the whole loop. Seven keys send a command but six operations are logged:
  // Alt+Backspace, command 150, does not ask the clipboard function.
  EXPECT_EQ(g_clipboardOps, (std::vector<uint16_t>{0, 0, 1, 1, 2, 2}))
      << "cut, copy and paste are asked first";
  // A refused cut sends no command.
  g_messages.clear();
  // The hook still hears of the cut, but its nonzero answer holds the command back.
  g_clipboardAnswer = FMERR_NOSELECTION;
  CvTestResetKeyState();
  CvTestSetKeyState(VK_CONTROL, TRUE, FALSE);
  FMkeyDispatch(doc_, 'X', 0, 0);
  EXPECT_TRUE(g_messages.empty());
}

TEST_F(Input, PageKeysScrollTheSelectedObjectThatScrollsThatWay) {
  FORMOBJ *a = probe(0, 0, 1500, 1500);
  // Bit 0x0001 allows sideways scrolling and 0x0002, added below, vertical. The key's direction is
  // matched against these bits before the object's scroll slot is called.
  a->head.classLayoutFlags |= 0x0001; // scrolls sideways only
  // The scroll keys look for a selected object; without the selection the probe would not be
  // asked.
  FOBSELECT(a, SELMODE_ON);
  CvTestSetKeyState(VK_CONTROL, TRUE, FALSE);
  FMkeyDispatch(doc_, VK_NEXT, 0, 0);
  EXPECT_EQ(g_scrolls, (std::vector<uint16_t>{0x8003})) << "Ctrl+PgDn scrolls sideways";
  CvTestResetKeyState();
  g_scrolls.clear();
  FMkeyDispatch(doc_, VK_NEXT, 0, 0);
  EXPECT_TRUE(g_scrolls.empty()) << "PgDn scrolls vertically: the document, not the object";
  a->head.classLayoutFlags |= 0x0002;
  FMkeyDispatch(doc_, VK_HOME, 0, 0);
  EXPECT_EQ(g_scrolls, (std::vector<uint16_t>{0x4006}));
}

TEST_F(Input, PaintingDrawsTheObjectsThroughTheBuffer) {
  doc_->viewFlags[0] |= VF_OUTLINES;
  add(doc_, &BoxClass, 150, 150, 1500, 1200); // FormObj outlines it
  // Windows clips painting to the invalid region, so without this call there might be nothing to
  // draw.
  InvalidateRect(window_, nullptr, TRUE);
  FMpaint(doc_);
  HDC dc = GetDC(window_);
  EXPECT_EQ(GetPixel(dc, 50, 50), RGB(255, 255, 255)) << "background inside";
  // The box spans pixels 10 to 110 across and 10 to 90 down, so 10,40 lies on its left edge and
  // 50,50 well inside. Both are read from the window, which proves that the buffer was copied out.
  EXPECT_NE(GetPixel(dc, 10, 40), RGB(255, 255, 255)) << "the outline at 150 twips = 10 px";
  ReleaseDC(window_, dc);
  EXPECT_EQ(doc_->dc, 0u) << "the buffer is gone afterwards";
  EXPECT_TRUE(doc_->inputFlags & IF_PAINTEDONCE);
}

TEST_F(Input, TheGridIsPaintedBehindTheObjectsWhenShown) {
  // 1440 * 16 is one inch in sixteenths of a twip. The colour 0x00808080 is the RGB(128, 128, 128)
  // expected below.
  doc_->grid = {0, 0, 1, 0, 0x00808080, 1440 * 16, 1440 * 16, 1, 1}; // a point every inch: 96 px
  InvalidateRect(window_, nullptr, TRUE);
  FMpaint(doc_);
  HDC dc = GetDC(window_);
  EXPECT_EQ(GetPixel(dc, 96, 96), RGB(255, 255, 255)) << "not shown";
  ReleaseDC(window_, dc);
  doc_->viewFlags[0] |= VF_SHOWGRID;
  InvalidateRect(window_, nullptr, TRUE);
  FMpaint(doc_);
  dc = GetDC(window_);
  EXPECT_EQ(GetPixel(dc, 96, 96), RGB(128, 128, 128)) << "a grid point at one inch";
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(128, 128, 128)) << "and at the origin";
  EXPECT_EQ(GetPixel(dc, 48, 96), RGB(255, 255, 255));
  ReleaseDC(window_, dc);
  // 16 sixteenths are one twip, a fifteenth of a pixel; drawn as they stand, such points would
  // fill the whole area.
  doc_->grid.stepX = doc_->grid.stepY = 16; // one twip: thinned to every fourth pixel or more
  InvalidateRect(window_, nullptr, TRUE);
  FMpaint(doc_);
  dc = GetDC(window_);
  int points = 0;
  // Along the top row, points four pixels apart fall on 0, 4 and so on up to 36, ten in 40 pixels.
  // The lower bound of 8 allows a spacing of five.
  for (int x = 0; x < 40; ++x) points += GetPixel(dc, x, 0) != RGB(255, 255, 255);
  EXPECT_GE(points, 8);
  EXPECT_LE(points, 10) << "no closer than four pixels";
  ReleaseDC(window_, dc);
}

TEST_F(Input, PurgeDestroysDeadObjectsWithTheirChildren) {
  FORMOBJ *k = add(doc_, &BoxClass, 0, 0, 1000, 1000);
  FORMOBJ *inner = add(k, &BoxClass, 0, 0, 10, 10);
  FORMOBJ *alive = add(doc_, &BoxClass, 2000, 0, 10, 10);
  // The dead bit alone does nothing: the purge also needs the pending flag in windowState and the
  // lock bit 0x0400 to be clear.
  k->head.objFlags |= OF_DEAD;
  inner->head.objFlags |= OF_DEAD;
  FMpurgeDeletedObjects(doc_);
  EXPECT_TRUE(Rs2IsLiveObject(k)) << "nothing pending: nothing purged";
  doc_->windowState |= WSF_DEFERREDDELETE | 0x0400;
  FMpurgeDeletedObjects(doc_);
  EXPECT_TRUE(Rs2IsLiveObject(k)) << "locked against purging";
  // The pending flag is not set again here, so the locked call must have left it standing for a
  // later purge.
  doc_->windowState &= ~0x0400;
  FMpurgeDeletedObjects(doc_);
  // k and inner may be dangling from here on. Rs2IsLiveObject is asked about the pointers; their
  // fields must not be read. Since inner is both dead and a child of k, the purge must not visit
  // it again once k has gone.
  EXPECT_FALSE(Rs2IsLiveObject(k));
  EXPECT_FALSE(Rs2IsLiveObject(inner));
  EXPECT_TRUE(Rs2IsLiveObject(alive));
  EXPECT_FALSE(doc_->windowState & WSF_DEFERREDDELETE);
}

} // namespace
