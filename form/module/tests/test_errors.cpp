// Error codes and texts, error frames, the error event path, the error
// display, and the status line of a document.
#include "cvwform.h"
#include "fmclasses.h"
#include "fmhooks.h"

#include <hostmsg.h>
#include <srv.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// Drives the form engine's error and status paths and records what comes out of them, without
// showing a dialog. Two hooks set at program start catch language events and display closing, and
// each fixture installs its own error display; all of them append to global vectors that the tests
// inspect and clear. FormErrors ties a zeroed document to a fresh session, through which posted
// errors travel until a frame ends or they are displayed. FormStatus adds a host window that
// records status messages. The text tests use no document, only the provider and, where it is
// built in, the string table.
extern "C" uint16_t FMerrorTextId(ErrorTextRequest *request);

// The language-event delivery, recorded: the error and status paths hand
// their events to it (it stands in for FMCALLMETHOD).
struct MethodCall {
  void *target;
  uint16_t event;
  uint32_t result;
  uint16_t subKind;
  // Holds a copy, because the text behind the packet's pointer need only live as long as the call.
  // It is empty for events other than 29 and for a null text.
  std::string text;
};
static std::vector<MethodCall> g_calls;
static uint16_t recordMethodCall(void *target, uint16_t eventId, EVENTPACKET *packet) {
  // The status member of the packet is read for event 29 alone, since an error event such as 28
  // has no reason to fill it.
  g_calls.push_back({target, eventId, packet->result, packet->subKind,
                     eventId == 29 && packet->u.status.text ? packet->u.status.text : ""});
  return 0;
}

// Closing a document's display, recorded: it stands in for
// JOVDESTROYDISPLAY, so the error code's calls come here.
static std::vector<uintptr_t> g_closed;
// Only notes the window value and closes nothing, which lets a test use a number such as 0x77 that
// belongs to no window.
static uint16_t recordClosedDisplay(uintptr_t window, uint16_t) {
  g_closed.push_back(window);
  return 0;
}

// Both stand in for their entries in every test of the program.
[[maybe_unused]] static const bool g_hooksSet = [] {
  // Initialising the constant runs this function once, before main starts the tests. The bool has
  // no other use, and the hooks stay in place for the whole run.
  FMsetHook_FMCALLMETHOD(recordMethodCall);
  FMsetHook_JOVDESTROYDISPLAY(recordClosedDisplay);
  return true;
}();

namespace {

struct Shown {
  uint16_t code;
  uint16_t severity;
};
std::vector<Shown> g_shown;
// What display() returns to the engine, as if the user had picked that answer. SetUp puts it back
// to 1; tests use 2 for cancel and 102 for leaving run mode.
uint16_t g_answer = 1;

uint16_t display(void *, SRVERRCTX *, uint16_t code, uint16_t severity, const char *, uint16_t) {
  g_shown.push_back({code, severity});
  return g_answer;
}

// The document is filled in by hand instead of being created through the object system, so these
// tests need no class registration. A test sets only the flags it is about; everything else is
// zero.
class FormErrors : public ::testing::Test {
 protected:
  void SetUp() override {
    g_shown.clear();
    g_calls.clear();
    g_answer = 1;
    // The previous display is kept so that TearDown can restore it; the hook is global and would
    // otherwise stay active for other tests in the program.
    old_ = SrvSetErrorDisplay(display, nullptr);
    session_ = SrvSessionNew();
    std::memset(&doc_, 0, sizeof doc_);
    doc_.head.cls = &FormClass;
    doc_.head.objFlags = OF_DOCUMENT | OF_CONTAINER;
    // Connects the document to the session made above. Errors posted through the document end up
    // there, which is why the tests can query session_ directly.
    doc_.sessionRecord = session_;
  }
  void TearDown() override {
    SrvSetErrorDisplay(old_.display, old_.user);
    SrvSessionFree(session_);
  }
  // Frames open in the runtime, counted apart from the document's own errorNesting. The two must
  // rise and fall together, so tests often check both.
  int depth() { return SrvErrorDepth(session_); }
  SRVERRDISPLAYHOOK old_;
  SRVSESSION *session_ = nullptr;
  FORMMGR doc_;
};

// Two ranges have texts. From 0x8400 the id is 1000 plus the low byte: 0x846E gives 1000 + 110 =
// 1110. From 0x8501 it is 3001 plus the low byte: 0x8520 gives 3001 + 32 = 3033. Codes just
// outside either range are refused with 0x8102.
TEST(FormErrorTexts, CodeToStringId) {
  struct Case {
    uint16_t code;
    uint16_t result;
    uint16_t id;
  };
  const Case cases[] = {
      {0x8400, 0, 1000},   {0x8401, 0, 1001},   {0x8420, 0, 1032},   {0x846E, 0, 1110},   {0x8501, 0, 3002},
      {0x8502, 0, 3003},   {0x8520, 0, 3033},   {0x846F, 0x8102, 0}, {0x8487, 0x8102, 0}, {0x8500, 0x8102, 0},
      {0x8521, 0x8102, 0}, {0x8101, 0x8102, 0}, {0x83FF, 0x8102, 0}, {0x0000, 0x8102, 0},
  };
  for (const Case &c : cases) {
    ErrorTextRequest req{};
    req.code = c.code;
    // A non-zero start value, so that the check for a cleared word cannot pass by accident.
    req.reserved = 0x5555;
    EXPECT_EQ(FMerrorTextId(&req), c.result) << std::hex << c.code;
    if (c.result == 0) {
      EXPECT_EQ(req.stringId, c.id) << std::hex << c.code;
      EXPECT_EQ(req.reserved, 0) << "third word cleared";
      EXPECT_EQ(req.instance, reinterpret_cast<HINSTANCE>(FMinstance));
    }
  }
  EXPECT_EQ(FMerrorTextId(nullptr), 0x8102);
}

// With the string table in place, the texts are the library's German texts
// and codes without a string are refused so the runtime shows its own.
TEST(FormErrorTexts, TextsFromTheStringTable) {
  // The strings are looked up in the module FMinstance names, so it is pointed at the running
  // program for this test. The old value must be put back on both ways out, the skip included.
  uintptr_t saved = FMinstance;
  FMinstance = reinterpret_cast<uintptr_t>(GetModuleHandle(nullptr));
  char probe[8];
  if (FMloadString(1000, probe, 7) <= 0) {
    FMinstance = saved;
    GTEST_SKIP() << "string table not compiled into this build";
  }
  FMregisterErrorTexts(0, 0);
  struct Case {
    uint16_t code;
    const char *text;
  };
  // Umlauts are single bytes written as hex escapes. The literals are split after them because a
  // hex escape takes in every hex digit that follows: in "\xFC" "berein" the b would otherwise
  // become part of the number.
  const Case cases[] = {
      {0x8400, "Fehler"},
      {0x8405, "Dieses Feld darf nicht ge\xE4"
               "ndert werden."},
      {0x841E, "\"%s\" kann nicht gefunden werden."},
      {0x8427, "Abbruch durch den Benutzer."},
      {0x842F, "Die ObjectJOV-Versionsnummer in diesem Formular stimmt nicht mit der von Corvane \xFC"
               "berein. Bitte Quelltexte noch einmal kompilieren."},
      {0x844C, "Einf\xFC"
               "gen nicht m\xF6"
               "glich -- Zwischenablage ist leer."},
      {0x846E, "Index nicht vorhanden."},
      {0x8501, "Der Report enth\xE4"
               "lt ein Objekt, das nicht auf eine Seite pa\xDF"
               "t."},
      {0x8520, "Bitte warten. Report kann nicht vorbereitet werden, solange Abbruch-Schalter gedr\xFC"
               "ckt ist."},
  };
  for (const Case &c : cases) {
    char buf[256];
    SrvErrorText(c.code, buf, sizeof buf);
    EXPECT_STREQ(buf, c.text) << std::hex << c.code;
  }
  // The first two codes lie inside the first range, but their ids 1102 and 1103 have no string;
  // the other two lie above it. All four must be refused in the same way.
  for (uint16_t code : {0x8466, 0x8467, 0x8473, 0x8481}) {
    ErrorTextRequest req{};
    req.code = code;
    EXPECT_EQ(FMerrorTextId(&req), 0x8102) << std::hex << code << " has no string of its own";
    char buf[256];
    EXPECT_GT(SrvErrorText(code, buf, sizeof buf), 0u) << "the runtime's generic text stands in";
  }
  FMinstance = saved;
}

// Every code of the two texted ranges reaches a German text of its own,
// except the two whose strings the table does not hold.
TEST(FormErrorTexts, EveryTextedCodeHasItsString) {
  uintptr_t saved = FMinstance;
  FMinstance = reinterpret_cast<uintptr_t>(GetModuleHandle(nullptr));
  char probe[8];
  if (FMloadString(1000, probe, 7) <= 0) {
    FMinstance = saved;
    GTEST_SKIP() << "string table not compiled into this build";
  }
  struct Range {
    // Both ends are included, giving 111 codes in the first range and 32 in the second.
    uint16_t first, last;
  };
  for (Range r : {Range{0x8400, 0x846E}, Range{0x8501, 0x8520}}) {
    for (unsigned code = r.first; code <= r.last; ++code) {
      ErrorTextRequest req{};
      req.code = static_cast<uint16_t>(code);
      bool missing = code == 0x8466 || code == 0x8467;
      EXPECT_EQ(FMerrorTextId(&req), missing ? 0x8102 : 0) << std::hex << code;
      // A refused request has no string id worth looking up.
      if (missing) continue;
      char buf[256];
      EXPECT_GT(FMloadString(req.stringId, buf, 255), 0) << std::hex << code;
    }
  }
  FMinstance = saved;
}

// Internal codes are replaced by the fallback the caller passes, here 0x8416. The cases mark the
// edges: 0x846F and 0x8486 are replaced, while their neighbours 0x846E and 0x8487 come back
// unchanged, as does 0.
TEST(FormErrorTexts, InternalCodesMapToFallback) {
  struct Case {
    uint16_t code, expect;
  };
  const Case cases[] = {{0x8102, 0x8416}, {0x846F, 0x8416}, {0x8481, 0x8416}, {0x8486, 0x8416},
                        {0x8487, 0x8487}, {0x846E, 0x846E}, {0x8418, 0x8418}, {0, 0}};
  for (const Case &c : cases) EXPECT_EQ(FMmapInternalError(c.code, 0x8416), c.expect) << std::hex << c.code;
}

TEST_F(FormErrors, UserCancelIsNeverPosted) {
  EXPECT_EQ(FMERROR(&doc_, nullptr, 0x8427, 1), 0);
  EXPECT_EQ(doc_.errorNesting, 0);
  EXPECT_EQ(depth(), 0) << "no frame opened";
  // Starts at 9 so that the 0 read afterwards must have been written by SrvErrorPending.
  uint16_t pending = 9;
  SrvErrorPending(session_, &pending);
  EXPECT_EQ(pending, 0);
  EXPECT_TRUE(g_shown.empty());
  // A high word makes it another code, but its low word is still the
  // user cancel, which is never posted: the frame opens and closes empty.
  FMERROR(&doc_, nullptr, 0x00018427u, 1);
  EXPECT_TRUE(g_shown.empty());
  EXPECT_EQ(depth(), 0);
}

// Ending a frame that was never begun answers 0xFFFF and must leave the count at 0, or the next
// real frame would start from a wrong depth. A null document is accepted by all four calls.
TEST_F(FormErrors, EndWithoutFrame) {
  EXPECT_EQ(FMerrorFrameEnd(&doc_), 0xFFFF);
  EXPECT_EQ(doc_.errorNesting, 0);
  EXPECT_EQ(FMerrorFrameEnd(nullptr), 0xFFFF);
  EXPECT_EQ(FMerrorFrameBegin(nullptr), 0);
  EXPECT_EQ(FMpostError(nullptr, 0x8401, 1), 0);
  EXPECT_EQ(FMERROR(nullptr, nullptr, 0x8401, 1), 0);
}

// Errors are collected while frames are open and shown when the count returns to 0. Two codes are
// posted here, but the user cancel is dropped, so a single one appears.
TEST_F(FormErrors, NestedFramesShowAtTheOutermostEnd) {
  FMerrorFrameBegin(&doc_);
  FMerrorFrameBegin(&doc_);
  EXPECT_EQ(doc_.errorNesting, 2);
  EXPECT_EQ(depth(), 2);
  FMpostError(&doc_, 0x8401, 1);
  EXPECT_TRUE(doc_.dataModeFlags & DMF_ERRORPOSTED);
  FMpostError(&doc_, 0x8427, 1); // dropped
  FMerrorFrameEnd(&doc_);
  EXPECT_TRUE(g_shown.empty()) << "inner end shows nothing";
  FMerrorFrameEnd(&doc_);
  ASSERT_EQ(g_shown.size(), 1u);
  EXPECT_EQ(g_shown[0].code, 0x8401);
  EXPECT_EQ(doc_.errorNesting, 0);
  EXPECT_EQ(depth(), 0);
  {
    // The destructor ends the frame, so the error is shown at the closing brace, before the checks
    // below it.
    FmErrorFrame frame(&doc_);
    FMpostError(&doc_, 0x8402, 1);
  } // closed on leaving the scope
  EXPECT_EQ(doc_.errorNesting, 0);
  // Counts both parts of the test, since the list is not cleared in between: 0x8401 from the
  // nested frames and 0x8402 from the scope.
  EXPECT_EQ(g_shown.size(), 2u);
}

// The packet's result serves as the mark that an error was already reported. The first call finds
// it empty, shows 0x8401 and returns 1; the second finds it set, shows nothing and returns 0, but
// still overwrites the result.
TEST_F(FormErrors, ErrorOncePerPacket) {
  EVENTPACKET p;
  Rs2InitEventPacket(&p);
  EXPECT_EQ(FMerrorOnce(&doc_, nullptr, &p, 0x8401, 1), 1);
  EXPECT_EQ(p.result, 0x8401u);
  EXPECT_EQ(FMerrorOnce(&doc_, nullptr, &p, 0x8402, 1), 0);
  EXPECT_EQ(p.result, 0x8402u) << "the second code is still stored";
  ASSERT_EQ(g_shown.size(), 1u);
  EXPECT_EQ(g_shown[0].code, 0x8401);
  EXPECT_TRUE(FMeventHasResult(0, 0, &p));
  EVENTPACKET q;
  Rs2InitEventPacket(&q);
  // Code 0 means no error: nothing is shown, and the packet still counts as having no result.
  EXPECT_EQ(FMerrorOnce(&doc_, nullptr, &q, 0, 1), 0);
  EXPECT_FALSE(FMeventHasResult(0, 0, &q));
}

TEST_F(FormErrors, RunningDocumentRaisesTheErrorEvent) {
  doc_.runFlags |= RF_LANGEVENTS;
  // Only its address matters, because the recorder stores the target without looking behind it.
  int active = 0;
  doc_.activeObject = &active;
  struct Case {
    uint16_t severity;
    uint16_t cls;
  };
  // The severity decides the event's subKind: 1 stays 1, while 0 and 3 both become 2.
  for (Case c : {Case{1, 1}, Case{0, 2}, Case{3, 2}}) {
    g_calls.clear();
    FMerrorFrameBegin(&doc_);
    FMpostError(&doc_, 0x8405, c.severity);
    FMerrorFrameEnd(&doc_);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].event, 28);
    EXPECT_EQ(g_calls[0].target, &active);
    EXPECT_EQ(g_calls[0].result, 0x8405u);
    EXPECT_EQ(g_calls[0].subKind, c.cls) << "severity " << c.severity;
    EXPECT_TRUE(g_shown.empty()) << "the event takes the error, the display shows nothing";
    EXPECT_EQ(depth(), 0) << "the runtime's frame is closed as well";
    EXPECT_EQ(doc_.errorNesting, 0);
  }
  // Nothing pending: no event.
  g_calls.clear();
  // Drops the pointer to the local variable before the empty frame is tried.
  doc_.activeObject = nullptr;
  FMerrorFrameBegin(&doc_);
  FMerrorFrameEnd(&doc_);
  EXPECT_TRUE(g_calls.empty());
  EXPECT_EQ(depth(), 0);
}

TEST_F(FormErrors, DisplayAnswers) {
  // Two entries, so that the test can tell that the last one, index 1, is marked and not simply
  // the first.
  SRVRECORDENTRY entries[2] = {};
  session_->records = entries;
  session_->recordCount = 2;
  EVENTPACKET p;
  Rs2InitEventPacket(&p);
  // The class to be marked is taken from the packet's subKind, so this 1 reappears in words[1] of
  // the last entry.
  p.subKind = 1;
  SrvErrorPost(session_, 0x8401, 1);
  // Answer 102 asks to leave run mode. The request flag it sets stays on, which is what makes the
  // second error below disappear without being shown.
  g_answer = 102;
  EXPECT_EQ(FMDISPLAYERROR(&doc_, &p), 102);
  EXPECT_EQ(entries[1].words[1], 1) << "class 1 marked in the last entry";
  EXPECT_TRUE(doc_.runModeFlags & RMF_LEAVEREQUEST);
  EXPECT_TRUE(doc_.runFlags & RF_RUNCOMMAND);
  EXPECT_FALSE(doc_.dataModeFlags & DMF_ERRORDISPLAY);
  // While leaving run mode is requested, further errors are discarded.
  g_shown.clear();
  SrvErrorPost(session_, 0x8402, 1);
  EXPECT_EQ(FMDISPLAYERROR(&doc_, &p), 0);
  EXPECT_TRUE(g_shown.empty());
  uint16_t pending = 1;
  SrvErrorPending(session_, &pending);
  EXPECT_EQ(pending, 0);
  // The array is a local variable, so the session must let go of it before TearDown passes the
  // session to SrvSessionFree.
  session_->records = nullptr;
  session_->recordCount = 0;
}

// Cancel in the display closes a document opened from a file and nothing
// else; a display while another one runs is discarded; before showing, the
// two status bits are cleared.
TEST_F(FormErrors, DisplayCancelAndReentry) {
  struct Case {
    bool fromFile;
    uint16_t answer;
    bool inProgress;
    size_t shown;
    size_t closed;
  };
  const Case cases[] = {
      {true, 2, false, 1, 1},
      {false, 2, false, 1, 0},
      {true, 1, false, 1, 0},
      {true, 2, true, 0, 0},
  };
  for (const Case &c : cases) {
    g_shown.clear();
    g_closed.clear();
    doc_.window = 0x77;
    doc_.docFlags = c.fromFile ? DF_FROMFILE : 0;
    // This bit and the one in docFlags2 are set beforehand so that their clearing can be seen.
    // They are checked in each case, including the one where the display is discarded.
    doc_.objectFlags = DOF_ERRORSHOWN13;
    doc_.docFlags2 = DF2_MARKCHANGED;
    doc_.dataModeFlags = c.inProgress ? DMF_ERRORDISPLAY : 0;
    // A leave request left over from an earlier case would cause the error to be discarded, and
    // the expected count of shown errors would be wrong.
    doc_.runModeFlags = 0;
    g_answer = c.answer;
    SrvErrorPost(session_, 0x8403, 1);
    FMDISPLAYERROR(&doc_, nullptr);
    EXPECT_EQ(g_shown.size(), c.shown) << c.fromFile << " " << c.answer << " " << c.inProgress;
    // Asserted, because the next check reads the first element whenever one is expected.
    ASSERT_EQ(g_closed.size(), c.closed) << c.fromFile << " " << c.answer << " " << c.inProgress;
    if (c.closed) { EXPECT_EQ(g_closed[0], 0x77u); }
    EXPECT_FALSE(doc_.objectFlags & DOF_ERRORSHOWN13);
    EXPECT_FALSE(doc_.docFlags2 & DF2_MARKCHANGED);
    uint16_t pending = 1;
    SrvErrorPending(session_, &pending);
    EXPECT_EQ(pending, 0) << "shown or discarded, nothing stays pending";
  }
}

// Leaving run mode is asked of the document window by command 7400.
TEST_F(FormErrors, CancelRunModePostsTheCommand) {
  // A real window is needed, as the request arrives in its message queue. STATIC is predefined by
  // Windows, so no class has to be registered.
  HWND w = CreateWindow("STATIC", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  doc_.window = reinterpret_cast<uintptr_t>(w);
  doc_.docFlags = 0;
  FMCANCELRUNMODE(&doc_);
  FMCANCELRUNMODE(&doc_); // already requested: nothing more
  MSG m;
  int commands = 0;
  // Takes the messages out of the queue without dispatching them, and skips anything but
  // WM_COMMAND, since the window may receive other messages. One command is expected although the
  // function was called twice.
  while (PeekMessage(&m, w, 0, 0, PM_REMOVE))
    if (m.message == WM_COMMAND) {
      ++commands;
      EXPECT_EQ(m.wParam, 7400u);
      EXPECT_EQ(m.lParam, 1);
    }
  EXPECT_EQ(commands, 1);
  DestroyWindow(w);
}

// Looks only at the request flag. The document has no window here, because the fixture zeroed it.
TEST_F(FormErrors, CancelRunMode) {
  doc_.docFlags = DF_DESIGNMODE;
  FMCANCELRUNMODE(&doc_);
  EXPECT_FALSE(doc_.runModeFlags & RMF_LEAVEREQUEST) << "nothing in design mode";
  doc_.docFlags = 0;
  FMCANCELRUNMODE(&doc_);
  EXPECT_TRUE(doc_.runModeFlags & RMF_LEAVEREQUEST);
}

// ---- status line -----------------------------------------------------------------
std::vector<std::pair<WPARAM, std::string>> g_status;
// One list of widths for each pane message, so the tests can check how many messages came as well
// as what they held.
std::vector<std::vector<uint16_t>> g_panes;

LRESULT CALLBACK hostProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == HM_SETSTATUSTEXT) {
    // The text is copied into a string while the message is being handled, since the sender's
    // buffer may be gone afterwards.
    g_status.push_back({wp, reinterpret_cast<const char *>(lp)});
    return 0;
  }
  if (msg == HM_SETSTATUSPANES) {
    auto *widths = reinterpret_cast<const uint16_t *>(lp);
    // For this message wParam is the number of panes and lParam points to that many 16-bit widths,
    // so the range runs from widths to widths + wp.
    g_panes.emplace_back(widths, widths + wp);
    return 0;
  }
  return DefWindowProc(w, msg, wp, lp);
}

class FormStatus : public FormErrors {
 protected:
  void SetUp() override {
    // Must come first: the base fixture zeroes the whole document and would wipe the window
    // handles set below.
    FormErrors::SetUp();
    g_status.clear();
    g_panes.clear();
    WNDCLASS wc{};
    wc.lpfnWndProc = hostProc;
    wc.lpszClassName = "FormTestHost";
    // The result is not checked, because from the second test on the class already exists and the
    // call fails. The assertion on the created window covers a real failure.
    RegisterClass(&wc);
    host_ = CreateWindow("FormTestHost", "host", 0, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(host_, nullptr);
    doc_.hostWindow = reinterpret_cast<uintptr_t>(host_);
    doc_.window = doc_.hostWindow;
  }
  void TearDown() override {
    DestroyWindow(host_);
    FormErrors::TearDown();
  }
  HWND host_ = nullptr;
};

TEST_F(FormStatus, HostPathCarriesTheReason) {
  struct Case {
    uint16_t reason;
    WPARAM wParam;
  };
  // The reason travels in the second byte of wParam, above a constant 1: reason 3 gives 3 * 0x100
  // + 1 = 0x0301.
  for (Case c : {Case{0, 0x0001}, Case{1, 0x0101}, Case{2, 0x0201}, Case{3, 0x0301}}) {
    g_status.clear();
    FMCALLSTATUSREASON(&doc_, nullptr, "Text", c.reason);
    ASSERT_EQ(g_status.size(), 1u);
    EXPECT_EQ(g_status[0].first, c.wParam);
    EXPECT_EQ(g_status[0].second, "Text");
  }
  g_status.clear();
  // The two flags are set one after the other, not together, so each must suppress the text by
  // itself.
  doc_.objectFlags = DOF_NOSTATUS;
  FMCALLSTATUS(&doc_, nullptr, "x");
  doc_.objectFlags = DOF_NOTSHOWN;
  FMCALLSTATUS(&doc_, nullptr, "x");
  EXPECT_TRUE(g_status.empty()) << "hidden documents show no status";
  doc_.objectFlags = DOF_NOSTATUSTEXT11;
  FMsetStatusText(&doc_, "x");
  EXPECT_TRUE(g_status.empty());
}

// With language events on, the text goes to the document as event 29, and the host window gets
// nothing.
TEST_F(FormStatus, RunningDocumentRaisesTheStatusEvent) {
  doc_.runFlags |= RF_LANGEVENTS;
  FMCALLSTATUSREASON(&doc_, nullptr, "Hallo", 0);
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].event, 29);
  EXPECT_EQ(g_calls[0].target, &doc_);
  EXPECT_EQ(g_calls[0].text, "Hallo");
  EXPECT_FALSE(doc_.eventGuard & EG_STATUSEVENT) << "guard cleared after the event";
  EXPECT_TRUE(g_status.empty());
  // A pending status redraw suppresses the event for reason 0 only.
  g_calls.clear();
  doc_.dataModeFlags |= DMF_STATUSREDRAW;
  FMCALLSTATUSREASON(&doc_, nullptr, "a", 0);
  EXPECT_TRUE(g_calls.empty());
  // Reason 1 still raises the event while the redraw is pending, because only reason 0 is held
  // back.
  FMCALLSTATUSREASON(&doc_, nullptr, "b", 1);
  EXPECT_EQ(g_calls.size(), 1u);
  // A target already in its status event goes the host path.
  g_calls.clear();
  doc_.eventGuard |= EG_STATUSEVENT;
  FMCALLSTATUSREASON(&doc_, nullptr, "c", 0);
  EXPECT_TRUE(g_calls.empty());
  ASSERT_EQ(g_status.size(), 1u);
  EXPECT_EQ(g_status[0].second, "c");
}

// Four calls send a layout and one does not: for a document that is not shown the list stays at
// three. The three-pane flag remains set after the second call, yet a report still gets a single
// pane.
TEST_F(FormStatus, PaneLayout) {
  doc_.docFlags = DF_DESIGNMODE;
  FMFORMATSTATUSLINE(&doc_);
  doc_.viewFlags[0] = VF_THREEPANES;
  FMFORMATSTATUSLINE(&doc_);
  doc_.docFlags = DF_REPORT;
  FMFORMATSTATUSLINE(&doc_);
  doc_.objectFlags = DOF_NOTSHOWN;
  FMFORMATSTATUSLINE(&doc_);
  ASSERT_EQ(g_panes.size(), 3u);
  EXPECT_EQ(g_panes[0], (std::vector<uint16_t>{1}));
  EXPECT_EQ(g_panes[1], (std::vector<uint16_t>{12, 7, 1}));
  EXPECT_EQ(g_panes[2], (std::vector<uint16_t>{1}));
  doc_.objectFlags = 0;
  doc_.docFlags = 0;
  FMFORMATSTATUSLINE(&doc_);
  ASSERT_EQ(g_panes.size(), 4u);
  EXPECT_EQ(g_panes[3].size(), 3u) << "data mode: edit, lock and view panes";
}

TEST_F(FormStatus, ModePanesInDataMode) {
  // Edit mode and both view flags are set together, so that one call fills the edit pane and shows
  // which view text wins.
  doc_.runFlags = RF_LANGEVENTS | RF_EDITMODE | RF_PERSISTENTVIEW | RF_FIELDVIEW;
  FMUPDATEMODEWINDOW(&doc_);
  ASSERT_EQ(g_calls.size(), 3u);
  for (uint16_t i = 0; i < 3; ++i) {
    EXPECT_EQ(g_calls[i].event, 29);
    EXPECT_EQ(g_calls[i].subKind, i + 1) << "reasons 1, 2, 3";
  }
  char probe[4];
  // Limit 3 fits probe[4] with its terminating zero. The texts are compared only if the string
  // table is built in; the three events are checked either way.
  if (FMloadString(262, probe, 3) > 0) {
    EXPECT_EQ(g_calls[0].text, "Editieren");
    EXPECT_EQ(g_calls[1].text, "") << "no lock";
    EXPECT_EQ(g_calls[2].text, "Dauerhaft ") << "persistent view before field view";
  }
  // Without language events, or with the mode panes suppressed, nothing is sent.
  g_calls.clear();
  // Language events are still on at this point, so the silence comes from this flag alone. The
  // second half then clears the flag and drops RF_LANGEVENTS instead.
  doc_.objectFlags = DOF_NOSTATUSTEXT12;
  FMUPDATEMODEWINDOW(&doc_);
  doc_.objectFlags = 0;
  doc_.runFlags = RF_EDITMODE;
  FMUPDATEMODEWINDOW(&doc_);
  EXPECT_TRUE(g_calls.empty());
  EXPECT_TRUE(g_status.empty());
}

TEST_F(FormStatus, PendingStatusIsFlushed) {
  doc_.dataModeFlags = DMF_STATUSREDRAW;
  // Posted without a frame, so that the session has something pending which the flush must remove
  // along with the redraw flag.
  SrvErrorPost(session_, 0x8401, 1);
  FMflushPendingStatus(&doc_);
  EXPECT_FALSE(doc_.dataModeFlags & DMF_STATUSREDRAW);
  uint16_t pending = 1;
  SrvErrorPending(session_, &pending);
  EXPECT_EQ(pending, 0) << "the context is reset";
}

} // namespace
