// The document window procedure and the command slot: closing, painting
// re-entry, mouse codes, commands that end their own document, the bounded
// repetition of command 7409, menu updating and help topics.
#include "fmhooks.h"
#include "windowtest.h"

using namespace formtest;

// The design-input entries as the window procedure calls them, recorded
// (the recorders stand in for them, see g_hooksSet).
static std::vector<uint16_t> g_mouse;
static int g_paints = 0;
// Window that recordPaint sends one more WM_PAINT to while a paint is still running; null means no
// nested message.
static HWND g_nestedPaint = nullptr;
static void recordMouse(FORMMGR *, uint16_t, RS2POINT, uint16_t event) { g_mouse.push_back(event); }
struct KeyCall {
  uint16_t vk, ch;
};
static std::vector<KeyCall> g_keys;
static void recordKey(FORMMGR *, uint16_t vk, uint16_t ch, uint32_t) { g_keys.push_back({vk, ch}); }
// The nested message goes out before BeginPaint, while the outer paint is still in progress. If
// the window procedure let it through, this recorder would run again and send another, without
// end, because g_nestedPaint stays set.
static void recordPaint(FORMMGR *d) {
  ++g_paints;
  HWND w = reinterpret_cast<HWND>(d->window);
  if (g_nestedPaint) SendMessage(g_nestedPaint, WM_PAINT, 0, 0); // arrives while painting
  PAINTSTRUCT ps;
  // BeginPaint and EndPaint validate the update region even though nothing is drawn; a region left
  // invalid would make the queue produce WM_PAINT again and again.
  BeginPaint(w, &ps);
  EndPaint(w, &ps);
}
// Entering and leaving data mode as the tests want it: leaving answers 1
// (left) unless g_exitRefused is set.
static uint16_t g_exitRefused = 0;
// Any nonzero g_exitRefused gives the answer 0, which the mode switch must take as a refusal and
// stay in data mode.
static uint16_t answerExitDataMode(FORMMGR *, uint16_t) { return g_exitRefused ? 0 : 1; }
static uint16_t enterDataMode(FORMMGR *d) {
  d->docFlags &= ~DF_DESIGNMODE;
  return 0;
}

// All five stand in for their entries in every test of the program.
[[maybe_unused]] static const bool g_hooksSet = [] {
  // The initializer of a static runs before main, so the recorders are in place before the first
  // test; the bool exists only to give that code something to initialize.
  FMsetHook_FMmouseDispatch(recordMouse);
  FMsetHook_FMkeyDispatch(recordKey);
  FMsetHook_FMpaint(recordPaint);
  FMsetHook_FDMEXITDATAMODE(answerExitDataMode);
  FMsetHook_FDMDATAMODE(enterDataMode);
  return true;
}();

namespace {

class WndProc : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    // The recorders write to globals that outlive a test, so each test has to start from empty
    // lists, no nested paint and an exit that succeeds.
    g_mouse.clear();
    g_keys.clear();
    g_paints = 0;
    g_nestedPaint = nullptr;
    g_exitRefused = 0;
  }
  // Runs the queue and counts the posted commands of the window.
  size_t pumpCounting(HWND w, uint16_t command, int limit = 50) {
    // The limit is checked before PeekMessage, so a command that posts itself again ends the loop
    // after 50 messages by default instead of hanging the test, and no message is removed without
    // being dispatched.
    size_t n = 0;
    MSG m;
    while (limit-- > 0 && PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      // Counted before dispatching, because the handler may destroy the window or post the same
      // command again.
      if (m.hwnd == w && m.message == WM_COMMAND && LOWORD(m.wParam) == command) ++n;
      DispatchMessage(&m);
    }
    return n;
  }
};

TEST_F(WndProc, CloseAnswersZeroAndGoesOnlyThroughCommand7522) {
  HWND w;
  FORMMGR *d = windowedForm(&w);
  ASSERT_NE(d, nullptr);
  // WM_CLOSE answers 0 whether or not the close is allowed, so only the survival of window and
  // document tells the two cases apart.
  canClose() = 0;
  EXPECT_EQ(SendMessage(w, WM_CLOSE, 0, 0), 0);
  EXPECT_TRUE(IsWindow(w)) << "refused by the object system";
  EXPECT_TRUE(Rs2IsLiveObject(d));
  canClose() = 1;
  EXPECT_EQ(SendMessage(w, WM_CLOSE, 0, 0), 0);
  EXPECT_FALSE(IsWindow(w));
  EXPECT_FALSE(Rs2IsLiveObject(d));
}

// Command 7522 destroys its own document and window; nothing afterwards
// touches the freed record (the sanitizer build checks).
TEST_F(WndProc, CloseCommandEndsDocumentAndWindow) {
  HWND w;
  FORMMGR *d = windowedForm(&w);
  EXPECT_EQ(SendMessage(w, WM_COMMAND, CMD_CLOSE, 0), 1);
  // The pointer may be dangling from here on; it is only handed to the liveness check and must not
  // be dereferenced.
  EXPECT_FALSE(Rs2IsLiveObject(d));
  EXPECT_FALSE(IsWindow(w));
  // This test sets no modal owner, so no such message may be sent; the next test covers the case
  // with an owner.
  EXPECT_EQ(count(FM_MODALOWNER), 0u);
}

TEST_F(WndProc, DestroyClearsTheWindowsDocumentFirst) {
  HWND w, frame;
  FORMMGR *d = windowedForm(&w, &frame);
  HWND owner = frameChild();
  d->modalOwner = reinterpret_cast<uintptr_t>(owner);
  // The window is destroyed directly, without WM_CLOSE or the close command, and the document must
  // still go with it and tell its owner exactly once.
  DestroyWindow(w);
  EXPECT_FALSE(Rs2IsLiveObject(d));
  EXPECT_EQ(count(FM_MODALOWNER), 1u) << "the modal owner is told";
}

TEST_F(WndProc, PaintArrivingWhilePaintingIsNotPaintedAgain) {
  HWND w;
  windowedForm(&w);
  g_nestedPaint = w;
  SendMessage(w, WM_PAINT, 0, 0);
  EXPECT_EQ(g_paints, 1);
  // With no nested message the second paint is a plain one; a guard left set by the first would
  // keep the count at 1.
  g_nestedPaint = nullptr;
  SendMessage(w, WM_PAINT, 0, 0);
  EXPECT_EQ(g_paints, 2) << "the guard is cleared after painting";
}

// In the expected codes the low bits tell the button (left 0x0002, right 0x0001, middle 0x0010), a
// press adds 0x8000 and a double click adds 0xC000. Only the left button's release after a double
// click gets 0x4000; the right release stays 0x0001 even with afterDouble set.
TEST_F(WndProc, MouseCodesOfButtonMessages) {
  struct Case {
    UINT message;
    bool afterDouble;
    uint16_t code;
  };
  const Case cases[] = {
      {WM_LBUTTONDOWN, false, 0x8002},   {WM_LBUTTONUP, false, 0x0002},   {WM_LBUTTONUP, true, 0x4002},
      {WM_LBUTTONDBLCLK, false, 0xC002}, {WM_RBUTTONDOWN, false, 0x8001}, {WM_RBUTTONUP, false, 0x0001},
      {WM_RBUTTONDBLCLK, false, 0xC001}, {WM_MBUTTONDOWN, false, 0x8010}, {WM_MBUTTONUP, false, 0x0010},
      {WM_MBUTTONDBLCLK, false, 0xC010}, {WM_RBUTTONUP, true, 0x0001},    {WM_MOUSEMOVE, false, 0},
  };
  for (const Case &c : cases)
    EXPECT_EQ(FMmouseCodeOf(c.message, c.afterDouble), c.code) << std::hex << c.message;
  HWND w;
  windowedForm(&w);
  // The table above passes afterDouble by hand; here the window itself has to remember the double
  // click between messages and forget it after one release.
  for (UINT m : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP, WM_LBUTTONUP})
    SendMessage(w, m, 0, MAKELPARAM(10, 10));
  EXPECT_EQ(g_mouse, (std::vector<uint16_t>{0x8002, 0x0002, 0xC002, 0x4002, 0x0002}))
      << "the left up after a double click is 0x4002, and only once";
}

TEST_F(WndProc, ZoomCommandsAndInsertionPoint) {
  HWND w;
  FORMMGR *d = windowedForm(&w);
  for (uint16_t c = CMD_ZOOMFIRST; c <= CMD_ZOOMLAST; ++c) {
    SendMessage(w, WM_COMMAND, c, 0);
    // The zoom field is unsigned, so a negative mode is stored wrapped: command 7302 gives -1,
    // kept as 0xFFFF, and the cast turns it back.
    EXPECT_EQ(int16_t(d->zoom), c - 7303);
  }
  d->lastClick = {1234, -56};
  RS2POINT at{};
  // The answer comes back through the pointer in lParam, in the coordinates of lastClick and with
  // the sign kept; the return value 1 only says that the command was handled.
  EXPECT_EQ(SendMessage(w, WM_COMMAND, CMD_INSERTPOINT, reinterpret_cast<LPARAM>(&at)), 1);
  EXPECT_EQ(at.x, 1234);
  EXPECT_EQ(at.y, -56);
  EXPECT_EQ(SendMessage(w, WM_COMMAND, 9999, 0), 0) << "unknown commands answer 0";
}

// A delivered document cannot go to design mode; command 7409 tries once
// more and then gives up instead of posting itself without end.
TEST_F(WndProc, Command7409IsBounded) {
  HWND w;
  FORMMGR *d = windowedForm(&w);
  // The form opens in design mode, so it must first be switched to data mode; otherwise command
  // 7409 would have nothing to do.
  SendMessage(w, WM_COMMAND, CMD_SWITCHMODE, 0);
  ASSERT_FALSE(d->docFlags & DF_DESIGNMODE) << "now in data mode";
  d->docFlags |= DF_DELIVERED;
  PostedErrors shown;
  SendMessage(w, WM_COMMAND, CMD_TODESIGN, 0);
  // One retry may be posted, no more. A command that kept posting itself would be counted up to
  // the limit of pumpCounting and fail here.
  EXPECT_LE(pumpCounting(w, CMD_TODESIGN), 1u);
  // The first pump may stop at its limit with messages still waiting, so a second one proves that
  // the queue really ran dry.
  EXPECT_EQ(pumpCounting(w, CMD_TODESIGN), 0u) << "nothing left in the queue";
  EXPECT_TRUE(Rs2IsLiveObject(d));
}

TEST_F(WndProc, ModeSwitchBackToDesign) {
  HWND w;
  FORMMGR *d = windowedForm(&w);
  // The same command switches in both directions; the document's current mode decides which, so
  // the three sends in this test go to data mode, fail to leave it, and then leave it.
  SendMessage(w, WM_COMMAND, CMD_SWITCHMODE, 0);
  EXPECT_FALSE(d->docFlags & DF_DESIGNMODE);
  EXPECT_TRUE(d->runFlags & 0x0020);
  g_exitRefused = 1;
  SendMessage(w, WM_COMMAND, CMD_SWITCHMODE, 0);
  EXPECT_FALSE(d->docFlags & DF_DESIGNMODE) << "leaving data mode failed: it stays";
  g_exitRefused = 0;
  // Drops what the earlier switches recorded, so the count below belongs to the successful return
  // to design mode alone.
  records.clear();
  SendMessage(w, WM_COMMAND, CMD_SWITCHMODE, 0);
  EXPECT_TRUE(d->docFlags & DF_DESIGNMODE);
  EXPECT_EQ(count(FRM_DESIGN), 1u);
}

// A dialog switched to design mode is closed: the command leaves no use of
// its freed document.
TEST_F(WndProc, DialogSwitchedToDesignIsClosed) {
  FORMMGR *d = CREATEDESIGNMANAGER(host(), nullptr, 0, DT_FORM, 0, nullptr, nullptr);
  HWND w = reinterpret_cast<HWND>(FMOPENASDIALOG(d, nullptr));
  ASSERT_NE(w, nullptr);
  SendMessage(w, WM_COMMAND, CMD_TODESIGN, 0);
  // Runs the queue before checking, so that a close that was posted rather than carried out at
  // once is also finished.
  pump();
  EXPECT_FALSE(Rs2IsLiveObject(d));
  EXPECT_FALSE(IsWindow(w));
}

TEST_F(WndProc, MenuRules) {
  HWND w;
  FORMMGR *d = windowedForm(&w);
  // Asks for the rules directly, without a menu; MenuUpdateAppliesTheRules checks that they reach
  // a real one.
  auto state = [&](uint16_t item) { return FMmenuItemState(d, item); };
  // One page: every page item is grey.
  d->pageCount = 1;
  for (uint16_t item : {7455, 7451, 7452, 7453, 7454, 7405, 7456, 7457, 7458})
    EXPECT_EQ(state(item).enable, MI_GREY) << item;
  struct PageCase {
    int32_t count;
    uint16_t item;
    uint8_t enable;
  };
  // Three pages, the first current (no page is marked: page 1).
  const PageCase pages[] = {{3, 7451, MI_GREY},   {3, 7454, MI_GREY},   {3, 7452, MI_ENABLE},
                            {3, 7453, MI_ENABLE}, {3, 7455, MI_ENABLE}, {0, 7453, MI_ENABLE}};
  // On the first of three pages 7451 and 7454 are grey, while 7452, 7453 and 7455 stay enabled. A
  // count of 0 does not grey 7453 as a count of 1 does.
  for (const PageCase &c : pages) {
    d->pageCount = c.count;
    EXPECT_EQ(state(c.item).enable, c.enable) << c.count << " " << c.item;
  }
  // The page count is still 0 here, left by the last case above, so the single-page rule is not
  // what greys the item.
  d->runFlags |= RF_MENURESTRICTED;
  EXPECT_EQ(state(7455).enable, MI_GREY) << "restricted";
  d->runFlags &= ~RF_MENURESTRICTED;
  // Arrangement checks.
  struct Arrange {
    uint16_t bits;
    int8_t free, across, stacked;
  };
  for (const Arrange &a :
       {Arrange{0x2000, 1, 0, 0}, Arrange{0x4000, 0, 1, 0}, Arrange{0x6000, 1, 0, 0}, Arrange{0, 0, 0, 1}}) {
    // Only the two arrangement bits are replaced and the other view flags are kept. With both bits
    // set, 0x6000, the 0x2000 bit wins and 7456 is checked; with neither, 7458 is.
    d->viewFlags[0] = uint16_t((d->viewFlags[0] & ~0x6000) | a.bits);
    EXPECT_EQ(state(7456).check, a.free) << a.bits;
    EXPECT_EQ(state(7457).check, a.across) << a.bits;
    EXPECT_EQ(state(7458).check, a.stacked) << a.bits;
  }
  // Zoom: the current mode checked; fit items by the objects' edges.
  d->zoom = uint16_t(int16_t(-1));
  EXPECT_EQ(state(7302).check, 1);
  EXPECT_EQ(state(7303).check, 0);
  FORMOBJ *far = add(d, &BoxClass, 90000, 0, 3000, 500); // right edge 93000 > 92160
  // One object beyond the limit greys 7306 and 7308 but leaves 7307 enabled; destroying it must
  // bring 7306 back, so the edges have to be looked at afresh on each query.
  EXPECT_EQ(state(7306).enable, MI_GREY);
  EXPECT_EQ(state(7307).enable, MI_ENABLE);
  EXPECT_EQ(state(7308).enable, MI_GREY);
  Rs2DestroyObject(far);
  EXPECT_EQ(state(7306).enable, MI_ENABLE);
  // Design-only items.
  EXPECT_EQ(state(120).enable, MI_ENABLE);
  EXPECT_EQ(state(7416).check, 1);
  d->docFlags &= ~DF_DESIGNMODE;
  EXPECT_EQ(state(121).enable, MI_GREY);
  EXPECT_EQ(state(7311).enable, MI_GREY);
  EXPECT_EQ(state(150).enable, MI_GREY) << "no locked record";
  d->docFlags |= DF_DESIGNMODE;
}

TEST_F(WndProc, MenuUpdateAppliesTheRules) {
  HWND w;
  FORMMGR *d = windowedForm(&w);
  d->pageCount = 1;
  d->zoom = 0;
  HMENU m = CreateMenu();
  // The items start neither grey nor checked, so any such state read below was put there by the
  // WM_INITMENU handler.
  for (UINT id : {7451u, 7303u, 7304u, 120u}) AppendMenu(m, MF_STRING, id, "x");
  SendMessage(w, WM_INITMENU, reinterpret_cast<WPARAM>(m), 0);
  EXPECT_TRUE(GetMenuState(m, 7451, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_TRUE(GetMenuState(m, 7303, MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_FALSE(GetMenuState(m, 7304, MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_FALSE(GetMenuState(m, 120, MF_BYCOMMAND) & MF_GRAYED);
  // The menu was never attached to a window, so no window frees it and the test has to.
  DestroyMenu(m);
}

TEST_F(WndProc, HelpTopics) {
  FORMMGR *d = makeDoc();
  struct Kind {
    uint16_t type;
    uint16_t general, command0;
  };
  for (const Kind &k : {Kind{DT_FORM, 173, 199}, Kind{DT_REPORT, 401, 416}, Kind{DT_SCRIPT, 440, 440},
                        Kind{DT_LIBRARY, 246, 246}}) {
    // The type is changed on one live document, so the topic must be worked out from the current
    // type on every call. For a form, command 0 maps to topic 199, but a general help request
    // sends 173.
    d->designType = k.type;
    EXPECT_EQ(FMhelpTopic(d, 0, false), k.command0) << k.type;
    records.clear();
    d->hostWindow = host();
    EXPECT_EQ(FMhelpRequest(d, 0, 0), 1);
    // Asserted rather than expected, because the next line indexes the first record.
    ASSERT_EQ(count(HM_SHOWHELP), 1u);
    EXPECT_EQ(records[0].lParam, k.general) << k.type;
  }
  d->designType = DT_FORM;
  struct Case {
    uint16_t command;
    uint16_t topic;
  };
  // Mostly pairs of ids from one group that share a topic, such as 7205 and 7210, which both give
  // 183.
  const Case fixed[] = {{7205, 183}, {7210, 183}, {7301, 214}, {7308, 214}, {7451, 215},
                        {7455, 215}, {7456, 221}, {7458, 221}, {7641, 368}, {7663, 368}};
  for (const Case &c : fixed) EXPECT_EQ(FMhelpTopic(d, c.command, false), c.topic) << c.command;
  EXPECT_EQ(FMhelpTopic(d, 7201, true), 190);
  EXPECT_EQ(FMhelpTopic(d, 7201, false), 189);
  EXPECT_EQ(FMhelpTopic(d, 161, false), 39);
  d->designType = DT_REPORT;
  EXPECT_EQ(FMhelpTopic(d, 161, false), 363);
  d->docFlags |= DF_DESIGNMODE;
  EXPECT_EQ(FMhelpTopic(d, 7520, false), 196);
  d->docFlags &= ~DF_DESIGNMODE;
  EXPECT_EQ(FMhelpTopic(d, 7520, false), 192);
  // Exactly the 135 listed ids have a topic.
  size_t withTopic = 0;
  // The counter is 32 bits wide because a 16-bit one would wrap from 0xFFFF to 0 and never end the
  // loop. The count is taken for a report outside design mode, the state left by the lines above.
  for (uint32_t c = 0; c <= 0xFFFF; ++c) withTopic += FMhelpTopic(d, uint16_t(c), false) != 0;
  EXPECT_EQ(withTopic, 135u);
  // Several of these lie right beside ids that have a topic, such as 7450 before 7451 and 7664
  // after 7663, so a range that is one too wide shows up here.
  for (uint16_t c : {1, 137, 163, 5133, 7200, 7211, 7313, 7450, 7664, 10240})
    EXPECT_EQ(FMhelpTopic(d, c, false), 0) << c;
  records.clear();
  EXPECT_EQ(FMhelpRequest(d, 2, 7313), 0) << "an unknown command gives no help";
  EXPECT_EQ(count(HM_SHOWHELP), 0u);
}

} // namespace

// Property-menu commands through the object system's decoder.
static RS2PROPCOMMAND g_decoded;
static uint16_t g_decodeError = 0;
static int g_dialogAnswer = 1;
static std::vector<uint16_t> g_sets; // property ids set, in order
// Takes the place of the class's property setter: it notes the id and reports success without
// changing the object, so the length of g_sets is the number of set calls.
static uint16_t recordingSet(void *, uint16_t prop, uint16_t, void *) {
  g_sets.push_back(prop);
  return 0;
}

namespace {

class PropertyCommand : public WndProc {
 protected:
  void SetUp() override {
    WndProc::SetUp();
    g_decoded = RS2PROPCOMMAND{};
    g_decodeError = 0;
    g_dialogAnswer = 1;
    g_sets.clear();
    // The hooks are plain function pointers and their lambdas cannot capture, which is why the
    // decoded command and its error are globals. The table is static so that its address stays
    // valid after SetUp returns.
    static const RS2DISPLAYHOOKS hooks{[](void *) { return 1; }, nullptr, nullptr,
                                       [](uintptr_t, uint16_t, RS2PROPCOMMAND *out) -> uint16_t {
                                         *out = g_decoded;
                                         return g_decodeError;
                                       },
                                       nullptr};
    Rs2SetDisplayHooks(&hooks);
    // Starts as a copy of BoxClass, so everything but the name, id, parent and property setter
    // behaves like an ordinary box.
    cls_ = BoxClass;
    cls_.name = "RecordingBox";
    cls_.id = 49;
    cls_.parent = &BoxClass;
    cls_.slots[FO_setProperty] = slotOf(recordingSet);
    ASSERT_EQ(Rs2RegisterClass(&cls_, "RecordingBox"), 0);
  }
  OBJCLASS cls_{};
};

TEST_F(PropertyCommand, AppliesDecodedValues) {
  FORMMGR *d = makeDoc();
  FORMOBJ *box = add(d, &cls_, 0, 0, 100, 100);
  // Without this flag an unselected box has its value set twice, as the end of the test shows, and
  // the counts in the table would not hold.
  box->foFlags |= FOF_SELECTABLE;
  struct Case {
    uint16_t flags, property;
    uint16_t result;
    size_t sets;
  };
  const Case cases[] = {
      {RS2PC_APPLY | RS2PC_WORD, 38, 0, 1},
      {RS2PC_APPLY | RS2PC_TEXT, 35, 0, 1},
      {RS2PC_APPLY | RS2PC_WORD | RS2PC_SETTWICE, 38, 0, 2}, // flagged: set once more before the final set
      {RS2PC_WORD, 38, 0, 0},                                // no apply flag
      {RS2PC_APPLY | RS2PC_WORD, 271, 0, 0},                 // property 271 is never set this way
      {RS2PC_APPLY, 38, SRVERR_FAILED, 0},                   // neither value nor dialog
  };
  for (const Case &c : cases) {
    g_sets.clear();
    g_decoded = RS2PROPCOMMAND{c.property, c.flags, 5, "Name", nullptr};
    EXPECT_EQ(FMapplyPropertyCommand(box, 0, 10240), c.result) << c.flags << "/" << c.property;
    EXPECT_EQ(g_sets.size(), c.sets) << c.flags << "/" << c.property;
  }
  g_decodeError = 0x8102;
  g_sets.clear();
  // g_decoded still holds the last case, which would give SRVERR_FAILED by itself, so the
  // decoder's error has to be returned first and unchanged.
  EXPECT_EQ(FMapplyPropertyCommand(box, 0, 10240), 0x8102) << "a decoding error ends it";
  EXPECT_TRUE(g_sets.empty());
  g_decodeError = 0;
  box->foFlags &= ~FOF_SELECTABLE;
  g_decoded = RS2PROPCOMMAND{38, RS2PC_APPLY | RS2PC_WORD, 5, nullptr, nullptr};
  FMapplyPropertyCommand(box, 0, 10240);
  // The list was empty before this call, so both sets come from the one command, though
  // RS2PC_SETTWICE is not given.
  EXPECT_EQ(g_sets.size(), 2u) << "neither selected nor selectable: set twice";
}

TEST_F(PropertyCommand, DialogsDecideOrRefreshOnly) {
  FORMMGR *d = makeDoc();
  FORMOBJ *box = add(d, &cls_, 0, 0, 100, 100);
  box->foFlags |= FOF_SELECTABLE;
  struct Case {
    int answer;
    size_t sets;
  };
  // An answer of 1 leads to one set; 0 and RS2PC_REFRESHONLY lead to none, so a nonzero answer
  // alone does not mean that the value is applied.
  for (const Case c : {Case{1, 1}, Case{0, 0}, Case{RS2PC_REFRESHONLY, 0}}) {
    g_sets.clear();
    g_dialogAnswer = c.answer;
    // No value flag is given, only a dialog function, so the dialog's answer decides what happens.
    g_decoded = RS2PROPCOMMAND{38, RS2PC_APPLY, 0, nullptr,
                               [](void *, void *, uint16_t, void *) { return g_dialogAnswer; }};
    FMapplyPropertyCommand(box, 0, 10240);
    EXPECT_EQ(g_sets.size(), c.sets) << c.answer;
  }
}

// Commands 10240-10539 go to the object last hit in design mode, else the
// current object, else the last selected one.
TEST_F(PropertyCommand, TargetOfPropertyMenuCommands) {
  HWND w;
  FORMMGR *d = windowedForm(&w);
  FORMOBJ *hit = add(d, &cls_, 0, 0, 100, 100), *current = add(d, &cls_, 200, 0, 100, 100);
  g_decoded = RS2PROPCOMMAND{38, RS2PC_APPLY | RS2PC_WORD, 1, nullptr, nullptr};
  // Static because the setter below cannot capture: it must convert to a plain function pointer
  // for the slot.
  static void *g_target;
  // Replaces the slot after the class was registered and the boxes were made, so it works only
  // because the setter is looked up in cls_ at the time of the call.
  cls_.slots[FO_setProperty] = slotOf(+[](void *self, uint16_t, uint16_t, void *) -> uint16_t {
    g_target = self;
    return 0;
  });
  // Two different objects are offered at once, so the result shows which of them takes precedence.
  d->rightDownObject = hit;
  d->activeObject = current;
  SendMessage(w, WM_COMMAND, 10300, 0);
  EXPECT_EQ(g_target, hit) << "design mode: the object last hit";
  d->rightDownObject = nullptr;
  // The current object must be cleared too, since it comes before the last selected one.
  d->activeObject = nullptr;
  d->lastSelected = current;
  SendMessage(w, WM_COMMAND, 10300, 0);
  EXPECT_EQ(g_target, current) << "else the last selected";
}

} // namespace

namespace {

// Keys: a key down takes its character out of the queue; Shift, Ctrl and
// Alt alone are not dispatched; of the system keys only Alt+Backspace is.
TEST_F(WndProc, KeysReachTheDispatcher) {
  HWND w;
  windowedForm(&w);
  // Posted before the key down is sent, so the character is already waiting in the queue when the
  // handler looks for it.
  PostMessage(w, WM_CHAR, 'a', 0);
  SendMessage(w, WM_KEYDOWN, 'A', 0);
  SendMessage(w, WM_KEYDOWN, VK_SHIFT, 0);
  SendMessage(w, WM_KEYDOWN, VK_CONTROL, 0);
  SendMessage(w, WM_CHAR, 'b', 0);
  // Shifted into the high word, 0x2000 becomes bit 29 of lParam (Alt is down) and 0x4000 becomes
  // bit 30 (the key was already down).
  SendMessage(w, WM_SYSKEYDOWN, VK_BACK, LPARAM(0x2000) << 16);          // Alt held
  SendMessage(w, WM_SYSKEYDOWN, VK_BACK, LPARAM(0x2000 | 0x4000) << 16); // repeated
  SendMessage(w, WM_SYSKEYDOWN, 'X', LPARAM(0x2000) << 16);              // Alt+X: default
  // Seven messages are sent and three dispatched: the A key, the character b and the first
  // Alt+Backspace. The repeated one is dropped.
  ASSERT_EQ(g_keys.size(), 3u);
  EXPECT_EQ(g_keys[0].vk, 'A');
  EXPECT_EQ(g_keys[0].ch, 'a') << "the character of the key down";
  // A character that arrives without a key down is dispatched with key code 0.
  EXPECT_EQ(g_keys[1].vk, 0);
  EXPECT_EQ(g_keys[1].ch, 'b');
  EXPECT_EQ(g_keys[2].vk, VK_BACK);
}

// HM_FRAMECOMMAND: system commands go to the frame, others to the host; a
// command the host does not handle is the document's own.
TEST_F(WndProc, FrameCommandsAreRouted) {
  HWND w;
  FORMMGR *d = windowedForm(&w);
  records.clear();
  SendMessage(w, HM_FRAMECOMMAND, CMD_ZOOM100 + 1, 0);
  EXPECT_EQ(count(HM_FRAMECOMMAND), 1u) << "offered to the host first";
  // The window procedure must act on the host's answer: the zoom changes only because the host
  // left the command unhandled.
  EXPECT_EQ(int16_t(d->zoom), 1) << "the host did not take it: the document did";
  records.clear();
  SendMessage(w, HM_FRAMECOMMAND, CMD_CLOSEDISPLAY, 0);
  EXPECT_EQ(count(HM_FRAMECOMMAND), 0u) << "123 is never offered to the host";
  EXPECT_TRUE(d->windowState & WSF_DISPLAYDESTROYED);
}

TEST_F(WndProc, ModeToggleAndFrameCloseArePosted) {
  HWND w;
  FORMMGR *d = windowedForm(&w);
  SendMessage(w, WM_COMMAND, CMD_TOGGLEMODE, 0);
  MSG m;
  // Taken out of the queue but not dispatched, so the mode does not change and the document is
  // still in design mode for the next toggle.
  ASSERT_TRUE(PeekMessage(&m, w, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, UINT(WM_COMMAND));
  EXPECT_EQ(LOWORD(m.wParam), CMD_SWITCHMODE);
  EXPECT_EQ(m.lParam, 0) << "design mode: 0";
  d->holdCount = 1;
  SendMessage(w, WM_COMMAND, CMD_TOGGLEMODE, 0);
  EXPECT_FALSE(PeekMessage(&m, w, 0, 0, PM_REMOVE)) << "not while tables are held for the host";
  d->holdCount = 0;
  SendMessage(w, WM_COMMAND, CMD_CLOSEFRAME, 0);
  ASSERT_TRUE(PeekMessage(&m, w, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, UINT(WM_CLOSE)) << "the frame is not a document window: the document window closes";
  // The close was only posted and never dispatched, so the window must still be there.
  EXPECT_TRUE(IsWindow(w));
}

TEST_F(WndProc, FocusLossTellsTheFrame) {
  HWND w;
  FORMMGR *d = windowedForm(&w);
  records.clear();
  SendMessage(w, WM_KILLFOCUS, 0, 0);
  // Both counts are asserted first because the lines below index two records; the order matters
  // too, with the focus message ahead of the other.
  ASSERT_EQ(count(FRM_FOCUSLOST), 1u);
  ASSERT_EQ(count(FRM_MOUSE), 1u);
  EXPECT_EQ(records[0].message, FRM_FOCUSLOST);
  EXPECT_EQ(records[1].wParam, 1u);
  // The flag lasts until the focus returns; WM_SETFOCUS must clear it and make this window the
  // host's active document window again.
  EXPECT_TRUE(d->captureFlags & MS_FOCUSLOST);
  SendMessage(w, WM_SETFOCUS, 0, 0);
  EXPECT_FALSE(d->captureFlags & MS_FOCUSLOST);
  EXPECT_EQ(SrvActiveDocumentWindow(host_), w);
}

} // namespace
