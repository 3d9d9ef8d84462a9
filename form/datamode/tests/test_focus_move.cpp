// Focus movement: the event sequence of a move and a refusal at each of
// its steps, moves from nothing and to nothing, the object that is already
// active, targets that do not take the focus, superseded moves (a handler
// that starts a forced move or destroys its object or document), the
// keyboard-focus events, leaving every object, the broadcasts and the
// moves by action code.
//
// The test's "methods" are a method hook that records every event an
// object receives as its own receiver and answers or acts for the
// (object, event) pairs a test names.
#include "fmactions.h"
#include "fmdatamode.h"
#include "fmevents.h"
#include "formtest.h"

#include <exe_lang.h>

#include <windows.h>

#include <functional>
#include <map>
#include <string>

using namespace formtest;

namespace {

// A reaction a test scripts for one (object, event) pair. With answer 0 the run part still happens
// and the event then goes on to the built-in handling, so a refusal needs a non-zero answer. Tests
// that begin at a1 add their entries after startAtA1, which keeps the preparing move undisturbed.
struct Method {
  void *object;
  uint16_t event;
  uint32_t answer;           // non-zero: the method answers with it (the built-in does not run)
  std::function<void()> run; // what the method does first
};

// One delivered event; reason is the packet's subKind, copied because the packet does not outlive
// the call. The object is kept as an address for lookups and is not dereferenced, since a handler
// may have destroyed it by the time a test reads the record.
struct Seen {
  void *object;
  uint16_t event, reason;
};

// The hook is a plain function without a context argument, so its record and its script are
// globals. They outlive a test, which is why SetUp empties both.
std::vector<Seen> g_seen;
std::vector<Method> g_methods;

// Returning 0 lets the built-in handling run; returning 1 ends the event with the value in
// *result. The event is recorded before any scripted method runs, so the events of a move started
// inside a handler stand after the event that triggered it.
int methodHook(void *receiver, uint16_t id, EVENTPACKET *p, uint32_t *result) {
  if (receiver != p->target) return 0; // the document's first look at an event for another object
  g_seen.push_back({receiver, id, p->subKind});
  for (size_t i = 0; i < g_methods.size(); ++i) {
    if (g_methods[i].object != receiver || g_methods[i].event != id) continue;
    // A copy, because run may start another move that re-enters this hook, or may change
    // g_methods; a reference into the vector could then dangle while its function is still
    // running. The loop goes by index for the same reason.
    Method m = g_methods[i];
    if (m.run) m.run();
    // After run the receiver may be freed memory. With answer 0 the loop just compares its
    // address, and further entries for the same pair still get their turn.
    if (m.answer) {
      *result = p->result = m.answer;
      return 1;
    }
  }
  return 0;
}

constexpr uint32_t kNo = 0x1234; // a method's refusal

// Builds the tree the expected strings rely on: the document holds a and b, a holds a1 and a2, b
// holds b1. The order of creation matters too, since the broadcast test expects a before b and a1
// before a2.
class FocusMove : public FormFixture {
 protected:
  void SetUp() override {
    FormFixture::SetUp();
    g_seen.clear();
    g_methods.clear();
    Rs2SetMethodHook(methodHook);
    d_ = runningDoc();
    names_[d_] = "doc";
    a_ = box(d_, "a");
    a1_ = box(a_, "a1");
    a2_ = box(a_, "a2");
    b_ = box(d_, "b");
    b1_ = box(b_, "b1");
  }
  void TearDown() override {
    // The hook goes first: g_methods may still hold lambdas that captured this fixture, and
    // nothing may call them while the document is taken down.
    Rs2SetMethodHook(nullptr);
    if (window_) DestroyWindow(window_);
    FormFixture::TearDown();
  }
  FORMOBJ *box(void *container, const char *name) {
    FORMOBJ *o = add(container, &BoxClass, 100, 100, 500, 500);
    // Without this flag a box does not take the focus. A move to b1 is refused as soon as its
    // container b lacks it, so each box of the tree gets it.
    o->head.objFlags |= OF_HITOUTSIDEDESIGN;
    names_[o] = name;
    return o;
  }
  // "name:event" of each recorded event, separated by blanks.
  std::string seen() const {
    // The numbers in the expected strings, as the tests below show them: 0 open, 1 close, 2 may
    // arrive, 3 arrive, 4 keyboard focus gained, 5 may depart, 6 keyboard focus lost, 7 depart.
    // "a1:5 a:5" thus means that a1 and then a were asked whether they may be left.
    std::string s;
    for (const Seen &e : g_seen) {
      auto it = names_.find(e.object);
      s += (s.empty() ? "" : " ") + (it == names_.end() ? std::string("?") : it->second) + ":" +
           std::to_string(e.event);
    }
    return s;
  }
  std::string active() const {
    // The lookup goes by address alone, so it also works for a destroyed object. A null active
    // object has no name and gives "?".
    auto it = names_.find(d_->activeObject);
    return it == names_.end() ? "?" : it->second;
  }
  // The document window holds the keyboard focus.
  void giveWindowFocus() {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "FocusTestWindow";
    // The class stays registered after the first test that comes here. A later call fails because
    // the name exists, which does no harm: CreateWindow finds the class by its name.
    RegisterClass(&wc);
    window_ = CreateWindow("FocusTestWindow", "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                           nullptr, nullptr);
    d_->window = reinterpret_cast<uintptr_t>(window_);
    SetFocus(window_);
    ASSERT_TRUE(JOVwindowHasFocus(d_));
  }
  // a1 active; the record starts afterwards.
  void startAtA1() {
    ASSERT_EQ(JOVMOVETO(d_, a1_, JOVMR_ORDINARY), 0);
    ASSERT_EQ(active(), "a1");
    g_seen.clear();
  }
  // Finds the object for a name in a case table by searching the map backwards. This works because
  // the names in the tree are unique; an unknown name gives null.
  void *named(const std::string &name) const {
    for (const auto &[o, n] : names_)
      if (n == name) return const_cast<void *>(o);
    return nullptr;
  }
  bool arrived(const void *o) const { return Rs2Head(o)->stateFlags & JOVSF_ARRIVED; }

  FORMMGR *d_ = nullptr;
  FORMOBJ *a_ = nullptr, *a1_ = nullptr, *a2_ = nullptr, *b_ = nullptr, *b1_ = nullptr;
  std::map<const void *, std::string> names_;
  HWND window_ = nullptr;
};

// A move from nothing has nobody to depart. It makes two passes from the document inwards: all
// three objects are asked with event 2 before the first one gets event 3, so a refusal comes while
// nobody has arrived yet.
TEST_F(FocusMove, FromNothingOnlyCanArriveAndArriveOutermostFirst) {
  EXPECT_EQ(JOVMOVETO(d_, a1_, JOVMR_ORDINARY), 0);
  EXPECT_EQ(seen(), "doc:2 a:2 a1:2 doc:3 a:3 a1:3");
  EXPECT_EQ(active(), "a1");
  EXPECT_TRUE(arrived(d_) && arrived(a_) && arrived(a1_));
  for (const Seen &e : g_seen) EXPECT_EQ(e.reason, JOVMR_ORDINARY) << "the reason travels in every packet";
}

// One move, a1 -> b1 (common container: the document), with a refusal at
// each step of the way.
TEST_F(FocusMove, RefusalAtEachStepEndsTheMoveThere) {
  struct Case {
    const char *what;
    const char *refuser;
    uint16_t event;
    uint16_t result;
    const char *events;
    const char *activeAfter;
  };
  // The move runs in four passes: ask a1 and a (5), ask b and b1 (2), depart a1 and a (7), arrive
  // b and b1 (3). A refusal while asking leaves a1 active. When a refuses to depart, a1 has
  // already departed, so the active object has moved up to a and stays there.
  const Case cases[] = {
      {"no refusal", nullptr, 0, 0, "a1:5 a:5 b:2 b1:2 a1:7 a:7 b:3 b1:3", "b1"},
      {"a1 may not be left", "a1", JOVEV_CANDEPART, kNo, "a1:5", "a1"},
      {"its container may not be left", "a", JOVEV_CANDEPART, kNo, "a1:5 a:5", "a1"},
      {"the target's container refuses", "b", JOVEV_CANARRIVE, kNo, "a1:5 a:5 b:2", "a1"},
      {"the target refuses", "b1", JOVEV_CANARRIVE, kNo, "a1:5 a:5 b:2 b1:2", "a1"},
      {"a1 refuses to depart", "a1", JOVEV_DEPART, kNo, "a1:5 a:5 b:2 b1:2 a1:7", "a1"},
      {"its container refuses to depart", "a", JOVEV_DEPART, kNo, "a1:5 a:5 b:2 b1:2 a1:7 a:7", "a"},
      {"an arrive answer is no refusal", "b1", JOVEV_ARRIVE, 0, "a1:5 a:5 b:2 b1:2 a1:7 a:7 b:3 b1:3", "b1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The state is reset by hand, not by a move, so that startAtA1 begins from nothing whatever
    // the last case left behind. After the case where a refuses to depart, for example, a is
    // active and still marked as arrived.
    d_->activeObject = nullptr;
    for (void *o : {(void *)d_, (void *)a_, (void *)a1_, (void *)a2_, (void *)b_, (void *)b1_})
      Rs2Head(o)->stateFlags &= ~(JOVSF_ARRIVED | JOVSF_KEYFOCUS);
    // An earlier refusal left in place would answer in this case as well: the one of a1 to event 5
    // would end each later move at "a1:5".
    g_methods.clear();
    startAtA1();
    // In the last case the method does answer kNo, but the table's result is 0: by the time of
    // event 3 the move can no longer be refused, and b1 becomes active all the same.
    if (c.refuser)
      g_methods.push_back({named(c.refuser), c.event, c.event == JOVEV_ARRIVE ? kNo : c.result, {}});
    EXPECT_EQ(JOVMOVETO(d_, b1_, JOVMR_ORDINARY), c.result);
    EXPECT_EQ(seen(), c.events);
    EXPECT_EQ(active(), c.activeAfter);
  }
}

TEST_F(FocusMove, WithinOneContainerOnlyTheInnerObjectsMove) {
  startAtA1();
  EXPECT_EQ(JOVMOVETO(d_, a2_, JOVMR_ORDINARY), 0);
  EXPECT_EQ(seen(), "a1:5 a2:2 a1:7 a2:3") << "the common container a neither departs nor arrives";
  EXPECT_TRUE(arrived(a_));
  EXPECT_FALSE(arrived(a1_));
}

TEST_F(FocusMove, TheActiveObjectAgainIsOnlyMarkedRetargeted) {
  startAtA1();
  EXPECT_EQ(JOVMOVETO(d_, a1_, JOVMR_ORDINARY), 0);
  EXPECT_EQ(seen(), "");
  EXPECT_TRUE(Rs2Head(a1_)->stateFlags & JOVSF_RETARGETED);
}

TEST_F(FocusMove, ATargetWhoseContainerTakesNoFocusIsRefusedWithoutEvents) {
  startAtA1();
  // b1 itself still takes the focus; its container alone does not. The check covers the whole path
  // and comes before the first event, so a1 is not even asked whether it may be left.
  b_->head.objFlags &= ~OF_HITOUTSIDEDESIGN;
  EXPECT_EQ(JOVMOVETO(d_, b1_, JOVMR_ORDINARY), FMERR_NOTHANDLED);
  EXPECT_EQ(seen(), "");
  EXPECT_EQ(active(), "a1");
}

TEST_F(FocusMove, NoTargetDepartsEverythingUpToTheDocument) {
  startAtA1();
  // Here the document departs too, as no common container remains to stop at. Afterwards
  // activeObject still points to the document although its arrived flag is clear, so a non-null
  // activeObject does not prove that anything has arrived.
  EXPECT_EQ(JOVMOVETO(d_, nullptr, JOVMR_LEAVEALL), 0);
  EXPECT_EQ(seen(), "a1:5 a:5 doc:5 a1:7 a:7 doc:7");
  EXPECT_EQ(active(), "doc") << "the document itself is left as the active object";
  EXPECT_FALSE(arrived(d_) || arrived(a_) || arrived(a1_));
}

TEST_F(FocusMove, AForcedMoveFromADepartHandlerSupersedesTheMove) {
  startAtA1();
  // The inner move runs to its end inside a1's event 7 and returns 0. The outer move must notice
  // this when the event returns: going on to b and b1 would leave two paths marked as arrived.
  g_methods.push_back({a1_, JOVEV_DEPART, 0, [this] { EXPECT_EQ(JOVMOVETO(d_, a2_, JOVMR_FORCED), 0); }});
  EXPECT_EQ(JOVMOVETO(d_, b1_, JOVMR_ORDINARY), FMERR_FOCUSREFUSED);
  EXPECT_EQ(seen().find("b:3"), std::string::npos) << seen();
  EXPECT_EQ(seen().find("b1:3"), std::string::npos) << seen();
  EXPECT_EQ(active(), "a2") << "the forced move stands";
  EXPECT_TRUE(arrived(a2_));
  EXPECT_FALSE(arrived(a1_));
  EXPECT_FALSE(arrived(b_) || arrived(b1_));
}

TEST_F(FocusMove, AnOrdinaryMoveFromAnArriveHandlerLeavesOnePathInFocus) {
  // Here the outer move is past its departures and halfway through its arrivals. It has to stop
  // after a's event 3, or a1 would be marked as arrived although the inner move has already made
  // b1 active.
  g_methods.push_back({a_, JOVEV_ARRIVE, 0, [this] { JOVMOVETO(d_, b1_, JOVMR_ORDINARY); }});
  EXPECT_EQ(JOVMOVETO(d_, a1_, JOVMR_ORDINARY), FMERR_FOCUSREFUSED);
  EXPECT_EQ(active(), "b1");
  EXPECT_FALSE(arrived(a1_)) << "the container's disturbed arrival stops its children";
}

// Run under ASan: a handler that destroys its own object, or the whole
// document, during the move leaves nothing of the move to touch freed memory.
TEST_F(FocusMove, AHandlerThatDestroysItsObjectSupersedesTheMove) {
  startAtA1();
  g_methods.push_back({a1_, JOVEV_DEPART, 0, [this] { Rs2DestroyObject(a1_); }});
  EXPECT_EQ(JOVMOVETO(d_, b1_, JOVMR_ORDINARY), FMERR_FOCUSREFUSED);
  EXPECT_FALSE(Rs2IsLiveObject(a1_));
  EXPECT_TRUE(Rs2IsLiveObject(d_->activeObject)) << "the active object is never a freed one";
  // The entry still holds the address of the freed a1, so it is removed before the next move. That
  // move starts from whatever live object the broken one left active.
  g_methods.clear();
  g_seen.clear();
  EXPECT_EQ(JOVMOVETO(d_, b1_, JOVMR_ORDINARY), 0) << "the next move starts cleanly";
  EXPECT_EQ(active(), "b1");
}

TEST_F(FocusMove, AHandlerThatDestroysTheDocumentSupersedesTheMove) {
  startAtA1();
  // The document dies while b1 is being asked, before anything has departed. Afterwards d_ is a
  // stale pointer; it is handed to the liveness check, and no member is read through it.
  g_methods.push_back({b1_, JOVEV_CANARRIVE, 0, [this] {
                         forget(d_);
                         Rs2DestroyObject(d_);
                       }});
  EXPECT_EQ(JOVMOVETO(d_, b1_, JOVMR_ORDINARY), FMERR_FOCUSREFUSED);
  EXPECT_FALSE(Rs2IsLiveObject(d_));
}

TEST_F(FocusMove, KeyboardFocusFollowsTheMoveWhileTheWindowHasIt) {
  giveWindowFocus();
  EXPECT_EQ(JOVMOVETO(d_, a1_, JOVMR_ORDINARY), 0);
  // Event 4 follows each object's own event 3 directly, before the next inner object arrives. When
  // leaving, event 6 comes after the asking and just before event 7, as the move from a1 to a2
  // below shows.
  EXPECT_EQ(seen(), "doc:2 a:2 a1:2 doc:3 doc:4 a:3 a:4 a1:3 a1:4");
  g_seen.clear();
  EXPECT_EQ(JOVMOVETO(d_, a2_, JOVMR_ORDINARY), 0);
  EXPECT_EQ(seen(), "a1:5 a2:2 a1:6 a1:7 a2:3 a2:4");
  g_seen.clear();
  EXPECT_EQ(JOVMOVETO(d_, a2_, JOVMR_ORDINARY), 0);
  EXPECT_EQ(seen(), "") << "the active object has the keyboard focus already";
}

TEST_F(FocusMove, ARefusedDepartGivesTheKeyboardFocusBack) {
  giveWindowFocus();
  startAtA1();
  g_methods.push_back({a1_, JOVEV_DEPART, kNo, {}});
  EXPECT_EQ(JOVMOVETO(d_, a2_, JOVMR_ORDINARY), kNo);
  // The keyboard focus was already taken from a1 (6) when it refused to depart (7). The closing
  // a1:4 returns it; otherwise the active object would be left without the keyboard focus.
  EXPECT_EQ(seen(), "a1:5 a2:2 a1:6 a1:7 a1:4");
  EXPECT_TRUE(Rs2Head(a1_)->stateFlags & JOVSF_KEYFOCUS);
}

TEST_F(FocusMove, RemoveAndSetFocusWalkTheChain) {
  giveWindowFocus();
  startAtA1();
  // A null stop object lets the walk run up to and including the document. With a stop object the
  // walk ends below it, so the call with a_ reaches a1 alone.
  EXPECT_EQ(JOVREMOVEFOCUS(a1_, nullptr), 0);
  EXPECT_EQ(seen(), "a1:6 a:6 doc:6") << "innermost first";
  g_seen.clear();
  EXPECT_EQ(JOVSETFOCUS(a1_, a_, 0), 0);
  EXPECT_EQ(seen(), "a1:4") << "not beyond the stop object";
}

// JOVCOMMONCONTAINER counts an object as its own container: a1 with a gives a, and a1 with itself
// gives a1. FDMisContainerOf is strict and says no for a1 and a1. Objects of two documents, or a
// null one, have no common container.
TEST_F(FocusMove, CommonContainer) {
  FORMMGR *other = makeDoc(&FormDataClass);
  FORMOBJ *elsewhere = add(other, &BoxClass, 0, 0, 10, 10);
  struct Case {
    void *a, *b, *common;
  };
  const Case cases[] = {{a1_, a2_, a_},         {a1_, b1_, d_},  {a1_, a_, a_},
                        {a_, a1_, a_},          {a1_, a1_, a1_}, {a1_, elsewhere, nullptr},
                        {nullptr, a1_, nullptr}};
  for (const Case &c : cases) EXPECT_EQ(JOVCOMMONCONTAINER(c.a, c.b), c.common);
  EXPECT_TRUE(FDMisContainerOf(a_, a1_));
  EXPECT_FALSE(FDMisContainerOf(a1_, a1_));
  EXPECT_FALSE(FDMisContainerOf(nullptr, a1_));
  EXPECT_EQ(JOVMOVETO(d_, elsewhere, JOVMR_ORDINARY), FMERR_NOTHANDLED) << "an object of another document";
}

TEST_F(FocusMove, LeavingEveryObjectAsksTheChainInnermostFirst) {
  startAtA1();
  g_methods.push_back({a_, JOVEV_CANDEPART, kNo, {}});
  EXPECT_EQ(JOVcanLeaveAll(d_), kNo);
  EXPECT_EQ(seen(), "a1:5 a:5");
  EXPECT_EQ(g_seen[0].reason, JOVMR_LEAVEALL);
  g_seen.clear();
  // The refusing method of a is still installed, so the 0 that follows shows that the chain was
  // not asked at all, not that it agreed.
  d_->runModeFlags |= RMF_LEAVEREQUEST;
  EXPECT_EQ(JOVcanLeaveAll(d_), 0) << "a forced leave asks nobody";
  EXPECT_EQ(seen(), "");
}

TEST_F(FocusMove, DesignModeSelectsInstead) {
  d_->docFlags |= DF_DESIGNMODE;
  EXPECT_EQ(JOVMOVETO(d_, a1_, JOVMR_ORDINARY), 0);
  EXPECT_TRUE(a1_->selFlags & SEL_SELECTED);
  EXPECT_EQ(seen(), "");
  EXPECT_EQ(JOVMOVETO(d_, d_, JOVMR_ORDINARY), 0);
  EXPECT_FALSE(a1_->selFlags & SEL_SELECTED) << "the document itself only deselects";
}

TEST_F(FocusMove, OpenAndCloseBroadcastReachEveryObjectAndStopAtAnError) {
  EXPECT_EQ(JOVOPENALL(d_), 0);
  EXPECT_EQ(seen(), "doc:0 a:0 a1:0 a2:0 b:0 b1:0");
  EXPECT_TRUE(d_->runFlags & RF_LANGEVENTS);
  g_seen.clear();
  // The error comes from the third object in the order, so a2, b and b1 get no open event. The
  // close broadcast afterwards still reaches all six, including those the second opening left out.
  g_methods.push_back({a1_, JOVEV_OPEN, kNo, {}});
  EXPECT_EQ(JOVOPENALL(d_), kNo);
  EXPECT_EQ(seen(), "doc:0 a:0 a1:0") << "the first error stops the broadcast";
  g_seen.clear();
  JOVCLOSEALL(d_);
  EXPECT_EQ(seen(), "doc:1 a:1 a1:1 a2:1 b:1 b1:1");
  EXPECT_FALSE(d_->focusMoveFlags & JOVDF_BROADCAST);
}

// ---- moves by action code ------------------------------------------------------------

TEST_F(FocusMove, TabGoesToTheRememberedNextObjectFirst) {
  startAtA1();
  // b1 lies in another container, while a2 is a1's neighbour. Arriving at b1 therefore shows that
  // the remembered object was used and not one found by a search.
  a1_->rememberedNext = b1_;
  EXPECT_EQ(FDMmoveByAction(d_, ACT_NEXT_FIELD, nullptr), 0);
  EXPECT_EQ(active(), "b1");
  EXPECT_EQ(g_seen.back().reason, JOVMR_ORDINARY);
  d_->runModeFlags |= RMF_FIRSTFOCUS;
  b1_->rememberedNext = a2_;
  g_seen.clear();
  EXPECT_EQ(FDMmoveByAction(d_, ACT_NEXT_FIELD, nullptr), 0);
  EXPECT_EQ(active(), "a2");
  EXPECT_EQ(g_seen.back().reason, JOVMR_FIRSTFOCUS) << "while the first focus is set";
}

TEST_F(FocusMove, ARememberedObjectThatIsGoneIsNotUsed) {
  startAtA1();
  // Created with add and not with box, so it has no entry in names_: an event sent to it would
  // show up as "?". The remembered pointer is stale after the destruction and must be checked for
  // life before use.
  FORMOBJ *gone = add(a_, &BoxClass, 0, 0, 10, 10);
  a1_->rememberedNext = gone;
  Rs2DestroyObject(gone);
  uint16_t r = FDMmoveByAction(d_, ACT_NEXT_FIELD, nullptr);
  EXPECT_NE(r, FMERR_FOCUSREFUSED);
  EXPECT_EQ(seen().find("?"), std::string::npos) << "no event went to the freed object: " << seen();
}

TEST_F(FocusMove, ActionsThatNoObjectSupports) {
  startAtA1();
  EXPECT_EQ(FDMmoveByAction(d_, ACT_MOVE_FWD3, nullptr), FMERR_NOTSUPPORTED);
  EXPECT_EQ(FDMmoveByAction(d_, ACT_MOVE_BACK3, nullptr), FMERR_NOTSUPPORTED);
  EXPECT_EQ(FDMmoveByAction(d_, ACT_MOVE_LEFT, nullptr), FMERR_NOMOVE) << "nothing lies there: not 0x8487";
}

// The group moves tell the containers' focus slot that a group move runs.
uint16_t g_markerSeen = 0;
// Stands in for the boxes' focus slot and notes the marker while the call is running, since it is
// cleared again afterwards. Its answer declines the move.
uint16_t markerSlot(void *self, void *, uint16_t) {
  if (FORMMGR *d = JOVdocumentOf(self)) g_markerSeen = d->focusMoveFlags & JOVDF_MOVEMARKER;
  return FMERR_NOTHANDLED2;
}

TEST_F(FocusMove, GroupMovesCarryTheMoveMarker) {
  startAtA1();
  // The class is shared by every box of the program, so the slot must be put back. The checks in
  // between are EXPECT and not ASSERT, so that a failure still reaches the restoring line.
  RS2PROC saved = BoxClass.slots[FO_moveFocus];
  BoxClass.slots[FO_moveFocus] = slotOf(markerSlot);
  g_markerSeen = 0;
  FDMmoveByAction(d_, ACT_NEXT_GROUP, nullptr);
  EXPECT_TRUE(g_markerSeen);
  EXPECT_FALSE(d_->focusMoveFlags & JOVDF_MOVEMARKER) << "only for the duration of the call";
  g_markerSeen = 0;
  FDMmoveByAction(d_, ACT_NEXT_FIELD, nullptr);
  EXPECT_FALSE(g_markerSeen);
  BoxClass.slots[FO_moveFocus] = saved;
}

TEST_F(FocusMove, ShiftTabRemembersThePreviousObjectWithinOneRecord) {
  FORMOBJ *record = add(d_, &RecordClass, 0, 0, 1000, 1000);
  FORMOBJ *x = add(record, &BoxClass, 0, 0, 10, 10), *y = add(record, &BoxClass, 0, 0, 10, 10);
  EXPECT_EQ(FDMrecordOf(x), record);
  EXPECT_EQ(FDMrowContainerOf(x), record);
  EXPECT_EQ(FDMrecordOf(a1_), nullptr);
  // The second object is stored as the first one's previous only when both stand in the same row.
  // a1 lies in no record, so the second call stores nothing.
  FDMrememberPrevious(x, y);
  EXPECT_EQ(x->rememberedPrev, y);
  FDMrememberPrevious(a1_, x);
  EXPECT_EQ(a1_->rememberedPrev, nullptr) << "not in the same row";
}

} // namespace

// The document's code written in the application language: a field that
// may not be left while it is empty refuses the move, and a document-wide
// method sees the event first.
class FocusWithCode : public FormFixture {
 protected:
  void SetUp() override {
    FormFixture::SetUp();
    d_ = runningDoc();
    for (FORMOBJ **o : {&a_, &b_}) {
      *o = add(d_, &BoxClass, 0, 0, 100, 100);
      (*o)->head.objFlags |= OF_HITOUTSIDEDESIGN;
    }
  }
  void TearDown() override {
    // The compiled code is detached while the document still exists; the base class takes the
    // document down last.
    ExeDetachDocument(d_);
    Rs2SetMethodHook(nullptr);
    FormFixture::TearDown();
  }
  // Compiles the method texts the document holds at this moment, so a test sets its texts first
  // and calls this before the first move.
  void attach() {
    EXEERROR err{};
    ASSERT_EQ(ExeCompileAndAttach(d_, &err), 0) << err.message;
  }
  FORMMGR *d_ = nullptr;
  FORMOBJ *a_ = nullptr, *b_ = nullptr;
};

TEST_F(FocusWithCode, AMethodThatRefusesToDepartKeepsTheFocus) {
  ASSERT_EQ(Rs2SetMethodText(a_, JOVEV_CANDEPART, "refuse"), 0);
  attach();
  ASSERT_EQ(JOVMOVETO(d_, a_, JOVMR_ORDINARY), 0);
  // A bare "refuse" gives the fixed code EXE_REFUSED; with a number behind it, as in the next
  // test, that number becomes the result of the move.
  EXPECT_EQ(JOVMOVETO(d_, b_, JOVMR_ORDINARY), EXE_REFUSED);
  EXPECT_EQ(d_->activeObject, a_);
  EXPECT_EQ(JOVcanLeaveAll(d_), EXE_REFUSED) << "leaving data mode asks the same method";
}

TEST_F(FocusWithCode, TheDocumentsMethodDecidesFirst) {
  ASSERT_EQ(Rs2SetMethodText(b_, JOVEV_CANARRIVE, "allow"), 0);
  // The "allow" of b cannot override the document's refusal. The move starts from nothing, so the
  // active object is still null afterwards.
  ASSERT_EQ(Rs2SetMethodText(d_, JOVEV_CANARRIVE, "refuse 4660"), 0);
  attach();
  EXPECT_EQ(JOVMOVETO(d_, b_, JOVMR_ORDINARY), 4660);
  EXPECT_EQ(d_->activeObject, nullptr);
}
