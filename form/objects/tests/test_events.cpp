// Language events: the delivery order (the document first, a method before
// the built-in handler, forwarding, passing up, no default), delivery
// without attached code, the user-interface variant, the mouse target's
// point, the document's own behaviour of the error, status, character-key
// and menu events, and the Script class with FMRUNSCRIPT and FMMAKESCRIPT.
//
// The test's "methods" are a method hook that records every receiver an
// event reaches (the document's own look included) and answers for the
// (receiver, event) pairs a test names.
#include "fmdatamode.h"
#include "fmevents.h"
#include "formloadsave.h"
#include "formtest.h"

#include "fmwindow.h" // after formtest.h: its declarations come first

#include <eng.h>
#include <windows.h>

#include <fstream>
#include <map>
#include <string>

using namespace formtest;

namespace {

// One prepared reply: when the event reaches this receiver, the hook answers with the result.
struct Answer {
  void *receiver;
  uint16_t event;
  uint32_t result;
};
std::vector<std::pair<void *, bool>> g_reached; // receiver, forwarded flag on arrival
std::vector<uint16_t> g_flags;                  // packet flags on arrival
// While this is empty the hook answers nothing, and each event falls through to the built-in
// handlers.
std::vector<Answer> g_answers;

// Records the arrival before it looks for an answer, so a receiver that answers also appears in
// the list. Returning 1 ends the delivery there, and 0 lets the built-in handler run. The result
// goes both to the caller and into the packet because the tests compare the two. The first
// matching entry wins.
int methodHook(void *receiver, uint16_t id, EVENTPACKET *p, uint32_t *result) {
  g_reached.push_back({receiver, (p->flags & EPF_FORWARDED) != 0});
  g_flags.push_back(p->flags);
  for (const Answer &a : g_answers)
    if (a.receiver == receiver && a.event == id) {
      *result = p->result = a.result;
      return 1;
    }
  return 0;
}

// Differs from 0, the result of an unanswered event here, so finding it shows that a prepared
// method replied.
constexpr uint32_t kNo = 0x1234;

// Each test starts with the document holding a and b, and a holding a1. Some tests compare the
// list of receivers without clearing it first, so building this tree must not deliver events to
// the hook.
class Events : public FormFixture {
 protected:
  void SetUp() override {
    FormFixture::SetUp();
    g_reached.clear();
    g_flags.clear();
    g_answers.clear();
    Rs2SetMethodHook(methodHook);
    d_ = runningDoc();
    names_[d_] = "doc";
    a_ = add(d_, &BoxClass, 1000, 1000, 2000, 2000);
    a1_ = add(a_, &BoxClass, 100, 200, 300, 300);
    b_ = add(d_, &BoxClass, 3000, 0, 500, 500);
    names_[a_] = "a", names_[a1_] = "a1", names_[b_] = "b";
  }
  void TearDown() override {
    // The hook and the stack probe are global and would stay active in later tests. Taking them
    // out before the base class cleans up also keeps events of the teardown away from the prepared
    // answers.
    Rs2SetMethodHook(nullptr);
    FMsetStackProbe(nullptr);
    FormFixture::TearDown();
  }
  // The receivers in order; a forwarded arrival is marked with '+'.
  std::string reached() const {
    std::string s;
    for (auto &[o, fwd] : g_reached) {
      auto it = names_.find(o);
      s += (s.empty() ? "" : " ") + (it == names_.end() ? std::string("?") : it->second) + (fwd ? "+" : "");
    }
    return s;
  }
  // Finds the object for a name by searching the map backwards. An unknown name gives null. The
  // const_cast is needed because the map's keys are pointers to const.
  void *named(const std::string &name) const {
    for (const auto &[o, n] : names_)
      if (n == name) return const_cast<void *>(o);
    return nullptr;
  }

  FORMMGR *d_ = nullptr;
  FORMOBJ *a_ = nullptr, *a1_ = nullptr, *b_ = nullptr;
  std::map<const void *, std::string> names_;
};

// Box objects pass the click (30) up and have no default for can-arrive (2).
TEST_F(Events, DeliveryOrder) {
  struct Case {
    const char *what;
    const char *to;
    uint16_t event;
    const char *answerer; // the method that answers kNo, or null
    uint16_t answerEvent;
    const char *reached;
    uint16_t result;
  };
  // A click on a1 reaches the document twice. It has its first look without the forwarded flag,
  // then a1 and a get the event, and it arrives again at the top as "doc+". An event aimed at the
  // document itself arrives once, without the flag.
  const Case cases[] = {
      {"document first, then the target, passed up to the document", "a1", JOVEV_CLICK, nullptr, 0,
       "doc a1+ a+ doc+", 0},
      {"no default stops at the target", "a1", JOVEV_CANARRIVE, nullptr, 0, "doc a1+", 0},
      {"the document's method answers: nobody else sees it", "a1", JOVEV_CLICK, "doc", JOVEV_CLICK, "doc",
       kNo},
      {"the target's method answers: its built-in does not pass it up", "a1", JOVEV_CLICK, "a1", JOVEV_CLICK,
       "doc a1+", kNo},
      {"a container's method answers on the way up", "a1", JOVEV_CLICK, "a", JOVEV_CLICK, "doc a1+ a+", kNo},
      {"an event for the document itself", "doc", JOVEV_CLICK, nullptr, 0, "doc", 0},
      {"an action is forwarded and passed up", "a1", JOVEV_ACTION, nullptr, 0, "doc a1+ a+ doc+", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Arrivals and answers are global, so each row has to start with both lists empty.
    g_reached.clear();
    g_answers.clear();
    if (c.answerer) g_answers.push_back({named(c.answerer), c.answerEvent, kNo});
    EVENTPACKET p;
    Rs2InitEventPacket(&p);
    // The return value and the packet's result must agree, whichever receiver ended the delivery.
    EXPECT_EQ(FMCALLMETHOD(named(c.to), c.event, &p), c.result);
    EXPECT_EQ(p.result, c.result);
    EXPECT_EQ(reached(), c.reached);
  }
}

TEST_F(Events, WithoutAttachedCodeNothingIsDelivered) {
  // The error must stop the delivery before the document's first look, which is why the list of
  // receivers stays empty.
  d_->runFlags &= ~RF_CODEATTACHED;
  EVENTPACKET p;
  Rs2InitEventPacket(&p);
  EXPECT_EQ(FMCALLMETHOD(a1_, JOVEV_CLICK, &p), FMERR_NOTDATAMODE);
  EXPECT_EQ(p.result, FMERR_NOTDATAMODE);
  EXPECT_EQ(reached(), "");
  EXPECT_EQ(FMCALLMETHOD(nullptr, JOVEV_CLICK, &p), 0) << "a null object";
}

TEST_F(Events, TheDirectDeliveryGoesStraightToTheObject) {
  d_->runFlags &= ~RF_CODEATTACHED;
  EVENTPACKET p;
  Rs2InitEventPacket(&p);
  // FMCALLMETHOD hands the target a packet already marked as forwarded. The direct call skips that
  // step, so the test sets the mark itself.
  p.flags |= EPF_FORWARDED;
  FMCALLMETHODDIRECT(a1_, JOVEV_CLICK, &p);
  EXPECT_EQ(reached(), "a1+ a+ doc+") << "no code check, no document first";
}

size_t g_stackLeft = 1 << 20;
// Reports whatever the test put into g_stackLeft, so the low-stack limit can be met to the byte
// without using up real stack.
size_t fakeStack() { return g_stackLeft; }

TEST_F(Events, TheUserInterfaceVariant) {
  PostedErrors shown;
  EVENTPACKET p;
  Rs2InitEventPacket(&p);
  EXPECT_EQ(FMCALLMETHODUI(a1_, JOVEV_CLICK, &p), 0);
  ASSERT_FALSE(g_flags.empty());
  // The flag is read from the hook's record, so it shows the state during the delivery and not
  // after it.
  EXPECT_TRUE(g_flags[0] & EPF_WITHDC);
  EXPECT_EQ(d_->dcNesting, 0) << "the device context is released again";

  FMsetStackProbe(fakeStack);
  g_stackLeft = JOV_MINSTACK - 1;
  g_reached.clear();
  // Each call gets a fresh packet, since a delivery writes its result into it.
  Rs2InitEventPacket(&p);
  EXPECT_EQ(FMCALLMETHODUI(a1_, JOVEV_CLICK, &p), JOVERR_LOWSTACK);
  EXPECT_EQ(p.result, JOVERR_LOWSTACK);
  // Only the absence of a1 is checked, so an arrival elsewhere, such as the document, does not
  // fail the test.
  EXPECT_EQ(reached().find("a1"), std::string::npos) << "the click was not delivered: " << reached();
  EXPECT_EQ(shown.codes, std::vector<uint16_t>{JOVERR_LOWSTACK}) << "reported";
  g_stackLeft = JOV_MINSTACK;
  Rs2InitEventPacket(&p);
  EXPECT_EQ(FMCALLMETHODUI(a1_, JOVEV_CLICK, &p), 0) << "exactly the minimum is enough";

  // Design mode refuses the event although code is still attached and the stack is sufficient.
  d_->docFlags |= DF_DESIGNMODE;
  Rs2InitEventPacket(&p);
  EXPECT_EQ(FMCALLMETHODUI(a1_, JOVEV_CLICK, &p), FMERR_NOTDATAMODE);
}

// The point is relative to the packet's target, so a new target moves it by the old origin minus
// the new one. From a1 to b, x is 50 + 1100 - 3000 = -1850, which lies outside b. Each further
// call starts from the point the last one left: for a, x is -1850 + 3000 - 1000 = 150.
TEST_F(Events, TheMousePointFollowsItsTarget) {
  EVENTPACKET p;
  Rs2InitMousePacket(&p, 50, 60, 0);
  // Must be set before the first change of target, because the old target's origin is part of the
  // sum.
  p.target = a1_; // a1 lies at (1100, 1200) in the document
  FDMsetEventTarget(&p, b_);
  EXPECT_EQ(p.u.mouse.x, 50 + 1100 - 3000);
  EXPECT_EQ(p.u.mouse.y, 60 + 1200 - 0);
  EXPECT_EQ(p.u.mouse.inside, 0);
  FDMsetEventTarget(&p, a_);
  EXPECT_EQ(p.u.mouse.x, 150);
  EXPECT_EQ(p.u.mouse.y, 260);
  EXPECT_EQ(p.u.mouse.inside, 1);
  FDMsetEventTarget(&p, d_);
  EXPECT_EQ(p.u.mouse.x, 1150) << "the document's own coordinates";
  EXPECT_EQ(p.target, d_);
}

TEST_F(Events, ANoticeOfTheTablesEndShowsNothingButDiscardsPendingErrors) {
  struct Case {
    uint16_t code, severity;
    bool shown;
  };
  // Code and severity decide together. The end-of-table code is silent with severity 2 but shown
  // with 1, and FMERR_READONLYDOC is shown even with 2.
  const Case cases[] = {{ENGERR_EOF, 2, false},         {ENGERR_BOF, 2, false},
                        {FMERR_FOCUSREFUSED, 2, false}, {FMERR_NOTHANDLED2, 2, false},
                        {FMERR_NOMOVE, 2, false},       {ENGERR_EOF, 1, true},
                        {FMERR_READONLYDOC, 2, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.code);
    // Created anew for each row, so an error shown in one row cannot count for the next.
    PostedErrors shown;
    SRVERRCTX *ctx = d_->sessionRecord;
    // Begin and end enclose each row, so the error posted here is the pending one that the
    // document's handler has to discard.
    SrvErrorBegin(ctx);
    SrvErrorPost(ctx, c.code, c.severity);
    EVENTPACKET p;
    Rs2InitEventPacket(&p);
    p.result = c.code;
    p.subKind = c.severity;
    FMCALLMETHOD(d_, JOVEV_ERROR, &p);
    EXPECT_EQ(!shown.codes.empty(), c.shown);
    // Starts at 1, so the check fails if the call does not write the value.
    uint16_t pending = 1;
    SrvErrorPending(ctx, &pending);
    EXPECT_EQ(pending, 0) << "the pending errors are discarded in every case";
    SrvErrorEnd(ctx);
  }
}

TEST_F(Events, AltKeysAndF10GoToTheMenuHandling) {
  struct Case {
    uint16_t vk, mods;
    bool menu;
  };
  const Case cases[] = {
      {'F', JOVKEY_ALT, true}, {VK_F10, 0, true}, {'F', 0, false}, {'F', JOVKEY_CTRL, false}};
  for (const Case &c : cases) {
    // The flag stays set after a menu key, so it is cleared before each row.
    d_->mouseBusy = 0;
    EVENTPACKET p;
    Rs2InitKeyPacket(&p, c.vk, 0, c.mods, 0);
    // The key goes to a1 but the flag is read from the document, so the event has to travel up to
    // it.
    FMCALLMETHOD(a1_, JOVEV_KEYCHAR, &p);
    EXPECT_EQ((d_->mouseBusy & MB_SYSKEY) != 0, c.menu) << c.vk << " " << c.mods;
  }
}

// The close command makes the document ask its active object with JOVEV_CANDEPART. Any answer but
// 0 refuses, and it becomes the result of the menu event: a1 answers kNo, so the caller gets kNo.
TEST_F(Events, TheCloseQueryAsksWhetherTheFocusMayLeave) {
  d_->activeObject = a1_;
  g_answers.push_back({a1_, JOVEV_CANDEPART, kNo});
  // Set beforehand, so that the refusal can be seen to clear it.
  d_->windowState |= WSF_DISPLAYDESTROYED;
  EVENTPACKET p;
  Rs2InitMenuPacket(&p, 7102, 0, JOVMS_COMMAND);
  EXPECT_EQ(FMCALLMETHOD(d_, JOVEV_MENU, &p), kNo);
  EXPECT_FALSE(d_->windowState & WSF_DISPLAYDESTROYED) << "a refused close keeps the display";
  g_answers.clear();
  Rs2InitMenuPacket(&p, 7102, 0, JOVMS_COMMAND);
  EXPECT_EQ(FMCALLMETHOD(d_, JOVEV_MENU, &p), 0);
}

TEST_F(Events, TheClickClearsThePressedObject) {
  d_->leftDownObject = a1_;
  EVENTPACKET p;
  Rs2InitEventPacket(&p);
  // No method answers, so the reset comes from the built-in handling of the click.
  FMCALLMETHOD(a1_, JOVEV_CLICK, &p);
  EXPECT_EQ(d_->leftDownObject, nullptr);
}

// ---- scripts ---------------------------------------------------------------------------

TEST_F(Events, RunningAScriptDeliversTheRunEventToTheDocument) {
  FORMMGR *s = makeDoc(&ScriptClass);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->designType, DT_SCRIPT);
  EXPECT_TRUE(s->docFlags & DF_DIALOGFORM);
  names_[s] = "script";
  EXPECT_EQ(FMRUNSCRIPT(s), 0) << "no method: no built-in behaviour";
  // The name has no "+": the run event reaches the script once and is not marked as forwarded.
  EXPECT_EQ(reached(), "script") << "no code check";
  g_answers.push_back({s, JOVEV_RUN, kNo});
  EXPECT_EQ(FMRUNSCRIPT(s), kNo);
}

// Builds source files of an exact size and keeps their text for comparison with the saved method.
class MakeScript : public FormFixture {
 protected:
  std::string source(size_t bytes) {
    std::string path = dir_.file("source.txt");
    std::string text(bytes, 'x');
    // Puts a line feed after every 80 characters, at index 80, 161 and so on. It replaces a
    // character instead of adding one, so the size stays exact.
    for (size_t i = 80; i < bytes; i += 81) text[i] = '\n';
    // Binary mode matters: in text mode Windows would write each line feed as two bytes and the
    // file would exceed the wanted size.
    std::ofstream(path, std::ios::binary) << text;
    text_ = text;
    return path;
  }
  TempDir dir_;
  std::string text_;
};

TEST_F(MakeScript, AFileOfTheLimitBecomesTheRunMethod) {
  size_t live = Rs2LiveObjectCount();
  std::string out = dir_.file("made.ssl");
  // The string returned by source() lives until the whole statement ends, so its c_str() stays
  // valid during the call.
  ASSERT_EQ(FMMAKESCRIPT(0, out.c_str(), source(JOV_SCRIPT_MAX).c_str()), 0);
  // Counted before the script is loaded again, because the loaded document adds to the live
  // objects.
  EXPECT_EQ(Rs2LiveObjectCount(), live) << "the document is destroyed";
  FORMMGR *d = CREATEDESIGNMANAGER(0, out.c_str(), 0, DT_SCRIPT, DT_SCRIPT, nullptr, nullptr);
  ASSERT_NE(d, nullptr) << "the script was saved";
  docs_.push_back(d);
  const char *text = Rs2GetMethodText(d, JOVEV_RUN);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::string(text), text_);
}

TEST_F(MakeScript, OneByteMoreOrNoFileIsRefusedAndLeavesNothing) {
  size_t live = Rs2LiveObjectCount();
  std::string out = dir_.file("made.ssl");
  EXPECT_EQ(FMMAKESCRIPT(0, out.c_str(), source(JOV_SCRIPT_MAX + 1).c_str()), SRVERR_FAILED);
  EXPECT_EQ(FMMAKESCRIPT(0, out.c_str(), dir_.file("missing.txt").c_str()), SRVERR_FAILED);
  EXPECT_EQ(Rs2LiveObjectCount(), live) << "no document behind";
  // Neither failure may leave an output file, so the source has to be checked before anything is
  // saved.
  EXPECT_FALSE(std::filesystem::exists(out));
}

} // namespace
