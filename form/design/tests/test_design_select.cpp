// Selection: random select / extend / mark / deselect sequences checked
// step by step against a plain model of the rules (a set of selected
// objects, the marked bits, the last selected object), the invariants that
// hold after every step, the desktop notices and the property palettes.
#include "fmdesignsvc.h"
#include "formtest.h"

#include <map>
#include <random>
#include <set>

using namespace formtest;

namespace {

// Holds the notice codes alone, in order of arrival; the tests compare counts or look for silence.
std::vector<uint16_t> g_notices;
void recordNotice(void *, SRVSESSION *, uint16_t code, const SRVNOTIFYPACKET *) { g_notices.push_back(code); }

// Builds a small tree with nesting three levels deep, siblings and several top-level objects,
// enough to exercise the rules on containers, contents and unrelated objects.
class Selection : public FormFixture {
 protected:
  void SetUp() override {
    FormFixture::SetUp();
    doc_ = makeDoc();
    doc_->docFlags |= DF_DESIGNMODE;
    // a (top) > a1 > a11, a12; a > a2; b (top); c (top) > c1
    a_ = add(doc_, &BoxClass, 0, 0, 5000, 5000);
    a1_ = add(a_, &BoxClass, 100, 100, 2000, 2000);
    a11_ = add(a1_, &BoxClass, 10, 10, 500, 500);
    a12_ = add(a1_, &BoxClass, 600, 10, 500, 500);
    a2_ = add(a_, &BoxClass, 2500, 100, 1000, 1000);
    b_ = add(doc_, &BoxClass, 6000, 0, 1000, 1000);
    c_ = add(doc_, &BoxClass, 8000, 0, 3000, 3000);
    c1_ = add(c_, &BoxClass, 100, 100, 1000, 1000);
    // Keep this list in walk order, containers before their contents. The model takes the first
    // selected entry as the new last selection, which matches the document only in this order.
    all_ = {a_, a1_, a11_, a12_, a2_, b_, c_, c1_};
    g_notices.clear();
    SrvSetNotifyHook(recordNotice, nullptr);
  }
  void TearDown() override {
    // Removed before the base fixture is torn down, so notices sent during the clean-up are not
    // recorded.
    SrvSetNotifyHook(nullptr, nullptr);
    FormFixture::TearDown();
  }
  static uint16_t select(FORMOBJ *o, uint16_t mode) { return FOBSELECT(o, mode); }
  // Strictly inside: an object does not count as being within itself.
  bool within(FORMOBJ *outer, FORMOBJ *inner) { return outer != inner && Rs2IsObjectWithin(outer, inner, 0); }
  bool topLevel(FORMOBJ *o) { return o->head.container == &doc_->head; }

  FORMMGR *doc_ = nullptr;
  FORMOBJ *a_, *a1_, *a11_, *a12_, *a2_, *b_, *c_, *c1_;
  std::vector<FORMOBJ *> all_;
};

// The model: which objects are selected and marked, and the last one.
struct Model {
  // Marked objects are a subset of the selected ones; every step that removes a selection removes
  // its mark too.
  std::set<FORMOBJ *> selected, marked;
  FORMOBJ *last = nullptr;
};

TEST_F(Selection, RandomSequencesFollowThePlainModel) {
  // Fixed seeds make a failure repeatable: the generator yields the same numbers everywhere, and
  // the trace names seed and step.
  for (unsigned seed : {1u, 7u, 42u, 2026u}) {
    std::mt19937 rng(seed);
    // Brings the document back to an empty selection, the state of the fresh model.
    FOBSELECTALL(doc_, 0, 0);
    Model m;
    for (int step = 0; step < 400; ++step) {
      FORMOBJ *o = all_[rng() % all_.size()];
      int op = int(rng() % 4); // 0 select alone, 1 extend, 2 mark, 3 deselect
      size_t noticesBefore = g_notices.size();
      bool wasSelected = m.selected.count(o);
      if (op == 0) {
        FOBSELECTALL(doc_, 0, 0);
        m.selected.clear(), m.marked.clear(), m.last = nullptr;
        // Clearing may send notices of its own, so the count starts again here and covers just the
        // select call that follows.
        noticesBefore = g_notices.size();
        wasSelected = false;
      }
      uint16_t mode = op == 3 ? SELMODE_OFF : op == 2 ? SELMODE_MARKED : SELMODE_ON;
      // The rules, applied to the model.
      if (mode & SELMODE_ON) {
        // A new selection removes everything selected inside the object. If the object is nested,
        // its selected container goes as well, and so do all selected top-level objects: with b
        // selected, choosing a11 drops b. The reverse does not hold: choosing b while a11 is
        // selected keeps both.
        if (!wasSelected) {
          for (FORMOBJ *x : all_)
            if (within(o, x)) m.selected.erase(x), m.marked.erase(x);
          if (!topLevel(o)) {
            for (RS2OBJECT *k = o->head.container; k && k != &doc_->head; k = k->container)
              if (m.selected.count(FMobj(k))) {
                m.selected.erase(FMobj(k)), m.marked.erase(FMobj(k));
                // One hit is enough, since no two selected objects may lie inside one another.
                break;
              }
            for (FORMOBJ *x : all_)
              if (topLevel(x)) m.selected.erase(x), m.marked.erase(x);
          }
        }
        // Applies to objects already selected as well: a plain select takes an existing mark away,
        // and the object becomes the last selected one either way.
        m.selected.insert(o);
        if (mode == SELMODE_MARKED)
          m.marked.insert(o);
        else
          m.marked.erase(o);
        m.last = o;
      } else if (wasSelected) {
        m.selected.erase(o), m.marked.erase(o);
        if (m.last == o) {
          // The replacement is the first selected object in walk order, not the one selected
          // before; no history is kept.
          m.last = nullptr;
          for (FORMOBJ *x : all_) // walk order
            if (m.selected.count(x)) {
              m.last = x;
              break;
            }
        }
      } else {
        m.marked.erase(o);
      }
      ASSERT_EQ(select(o, mode), 0);
      SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(step));
      for (FORMOBJ *x : all_) {
        bool sel = x->selFlags & SEL_SELECTED;
        ASSERT_EQ(sel, m.selected.count(x) == 1) << "selected bit";
        ASSERT_EQ(bool(x->selFlags & SEL_MARKED), m.marked.count(x) == 1) << "marked bit";
        bool below = sel;
        // With only a11 selected, a11, a1 and a must carry the marker, while a12, a2 and the other
        // trees must not.
        for (FORMOBJ *y : all_) below = below || (within(x, y) && m.selected.count(y));
        ASSERT_EQ(bool(x->selFlags & SEL_CONTAINSSEL), below)
            << "marker iff it or something below is selected";
        for (FORMOBJ *y : all_) {
          if (sel && within(y, x)) { ASSERT_FALSE(y->selFlags & SEL_SELECTED) << "never with a container"; }
        }
      }
      ASSERT_EQ(doc_->selectedCount, m.selected.size());
      ASSERT_EQ(doc_->lastSelected, m.last);
      // A change is judged by the chosen object alone. Others may lose their selection in the same
      // call, yet they add no further notice.
      bool changed = wasSelected != bool(mode & SELMODE_ON);
      ASSERT_EQ(g_notices.size() - noticesBefore, changed ? 1u : 0u) << "one notice, from the outermost call";
    }
  }
}

TEST_F(Selection, MarkingAnAlreadySelectedObjectChangesOnlyTheMark) {
  select(b_, SELMODE_ON);
  select(c_, SELMODE_ON);
  ASSERT_EQ(doc_->lastSelected, c_);
  g_notices.clear();
  select(b_, SELMODE_MARKED);
  EXPECT_TRUE(g_notices.empty());
  // The last selected object moves from c to b although no notice tells of it.
  EXPECT_EQ(doc_->lastSelected, b_);
  EXPECT_EQ(doc_->selectedCount, 2);
  EXPECT_EQ(b_->selFlags & (SEL_SELECTED | SEL_MARKED), SEL_SELECTED | SEL_MARKED);
}

TEST_F(Selection, SelectAllReMarksButNeverSelects) {
  select(a1_, SELMODE_MARKED);
  select(a2_, SELMODE_ON);
  FOBSELECTALL(doc_, SELMODE_MARKED, 1);
  EXPECT_EQ(a1_->selFlags & SEL_MARKED, SEL_MARKED);
  EXPECT_EQ(a2_->selFlags & SEL_MARKED, SEL_MARKED) << "re-marked";
  EXPECT_EQ(doc_->selectedCount, 2);
  EXPECT_FALSE(b_->selFlags & SEL_SELECTED);
  // Started from a instead of the document; both selected objects lie below a, so the document's
  // count still reaches 0.
  FOBSELECTALL(a_, SELMODE_OFF, 0);
  EXPECT_EQ(doc_->selectedCount, 0);
  EXPECT_EQ(doc_->lastSelected, nullptr);
  EXPECT_EQ(a_->selFlags & SEL_CONTAINSSEL, 0);
  select(b_, SELMODE_ON);
  // c1 is nested, so selecting it drops the top-level b. What FMclearSelection has to remove is c1
  // and the marker on c.
  select(c1_, SELMODE_ON);
  FMclearSelection(doc_);
  EXPECT_EQ(doc_->selectedCount, 0) << "the document's scrolling clears it all";
  EXPECT_FALSE(c_->selFlags & SEL_CONTAINSSEL);
}

// Without the boundary flag the marker would climb on to a, as the random test expects. Clearing
// it takes the same path and must first look for other selected objects below a1.
TEST_F(Selection, TheMarkerStopsAtASelectionBoundary) {
  a1_->head.objFlags |= OF_SELBOUNDARY;
  select(a11_, SELMODE_ON);
  EXPECT_TRUE(a1_->selFlags & SEL_CONTAINSSEL) << "the boundary itself is marked";
  EXPECT_FALSE(a_->selFlags & SEL_CONTAINSSEL) << "nothing above it";
  select(a12_, SELMODE_ON);
  select(a11_, SELMODE_OFF);
  EXPECT_TRUE(a1_->selFlags & SEL_CONTAINSSEL) << "a12 is still selected below";
  select(a12_, SELMODE_OFF);
  EXPECT_FALSE(a1_->selFlags & SEL_CONTAINSSEL);
}

TEST_F(Selection, TheCountNeverFallsBelowZero) {
  doc_->selectedCount = 0;
  // Setting the bit directly leaves the count at 0, so an unguarded decrement on deselecting would
  // go below zero.
  b_->selFlags |= SEL_SELECTED; // selected behind the document's back
  select(b_, SELMODE_OFF);
  EXPECT_EQ(doc_->selectedCount, 0);
}

TEST_F(Selection, AnObjectMovedIntoASelectedContainerIsDeselected) {
  // a covers 0 to 5000, and its children end at 3500 across and 2100 down. Therefore a itself is
  // the innermost container around b.
  RS2RECT over{4000, 4000, 4500, 4500}; // inside a, clear of its children
  Rs2SetObjectRect(b_, &over);
  select(a_, SELMODE_ON);
  select(b_, SELMODE_ON);
  ASSERT_EQ(FMAUTOEMBEDSELF(b_, 2, nullptr), a_);
  EXPECT_EQ(b_->head.container, &a_->head);
  // Embedding puts b inside the selected a, which the rules forbid for two selected objects; the
  // inner one gives way and the count drops from 2 to 1.
  EXPECT_FALSE(b_->selFlags & SEL_SELECTED);
  EXPECT_EQ(doc_->selectedCount, 1);
}

// ---- palettes ---------------------------------------------------------------------------

std::vector<std::pair<uint16_t, void *>> g_palette;
uint16_t paletteHears(uint16_t code, void *object, uint16_t, uint16_t, uint16_t, uint16_t, SRVPALETTE *,
                      uint16_t) {
  g_palette.push_back({code, object});
  return 0;
}
uint16_t g_noticeAnswer = 0;
std::vector<uint16_t> g_shown;
uint16_t propertyNotice(uint16_t code, uint16_t prop, void *, const PROPDESC *) {
  EXPECT_EQ(code, PAL_PROPERTY);
  g_shown.push_back(prop);
  // Just property 902 can fail, so the walk can be stopped in the middle while 911 is still to
  // come.
  return prop == 902 ? g_noticeAnswer : 0;
}

class Palettes : public Selection {
 protected:
  void SetUp() override {
    Selection::SetUp();
    g_palette.clear(), g_shown.clear(), g_noticeAnswer = 0;
    probe_ = BoxClass;
    probe_.name = "Probe";
    probe_.id = 47;
    probe_.parent = &FormObjClass;
    probe_.props = props_;
    probe_.propCount = sizeof props_ / sizeof props_[0];
    ASSERT_EQ(Rs2RegisterClass(&probe_, "Probe"), 0);
  }
  void TearDown() override {
    // The palettes belong to the session and would go on calling paletteHears during the clean-up.
    // Slots 0 and 3 are the ones these tests open.
    session_->palettes[0] = session_->palettes[3] = {};
    Selection::TearDown();
    Rs2UnregisterClass(&probe_);
  }
  void open(int i) { session_->palettes[i] = {1, paletteHears, nullptr}; }

  // The two descriptors differ in the notify flag alone, so a property using the second must stay
  // unreported although its function would record it.
  static constexpr RS2VALUEDESC shows{RS2VD_PALETTE | RS2VD_NOTIFIES, propertyNotice, 0, nullptr};
  static constexpr RS2VALUEDESC silent{RS2VD_PALETTE, propertyNotice, 0, nullptr};
  static constexpr PROPDESC parts_[2] = {{911, 0, &shows, 0x04, 1}, {912, 0, &shows, 0x00, 1}};
  static constexpr RS2VALUEDESC compound{0, nullptr, 2, parts_};
  // Of these, 901 and 902 are reported. 903 lacks the notify flag, 904 lacks bit 0x04 and 905 has
  // 0x20 as well. 906 is replaced by its parts, of which 911 has the bit and 912 does not.
  // Property 4 has the same parts but is skipped, otherwise 911 would appear twice.
  static constexpr PROPDESC props_[7] = {
      {901, 0, &shows, 0x04, 1},  {902, 0, &shows, 0x04, 1}, {903, 0, &silent, 0x04, 1},
      {904, 0, &shows, 0x00, 1},  {905, 0, &shows, 0x24, 1}, {906, 0, &compound, 0x04, 1},
      {4, 0, &compound, 0x04, 1},
  };
  OBJCLASS probe_{};
};

TEST_F(Palettes, OpenPalettesHearOfSelectionAndItsProperties) {
  open(0), open(3);
  FORMOBJ *p = add(doc_, &probe_, 0, 0, 100, 100);
  select(p, SELMODE_ON);
  // Both open palettes hear of the start before either hears of the end.
  std::vector<std::pair<uint16_t, void *>> expected = {
      {PAL_SHOW, p}, {PAL_SHOW, p}, {PAL_END, p}, {PAL_END, p}};
  EXPECT_EQ(g_palette, expected);
  EXPECT_EQ(g_shown, (std::vector<uint16_t>{901, 902, 911}))
      << "simple properties with both descriptor flags, report-only ones left out, parts of compounds but 4";
  g_palette.clear();
  select(p, SELMODE_OFF);
  expected = {{PAL_DESELECTED, p}, {PAL_DESELECTED, p}};
  EXPECT_EQ(g_palette, expected);
}

TEST_F(Palettes, AFailingNoticeStopsTheWalkButEndsTheObject) {
  open(0);
  g_noticeAnswer = 0x8102;
  FORMOBJ *p = add(doc_, &probe_, 0, 0, 100, 100);
  // The code from the notice is handed back to the caller unchanged. 911 is not reached, but the
  // palette still gets its closing call, so it is not left waiting in the middle of an object.
  EXPECT_EQ(FOBREFRESHTEAROFF(p, 0, SELMODE_ON), 0x8102);
  EXPECT_EQ(g_shown, (std::vector<uint16_t>{901, 902}));
  ASSERT_EQ(g_palette.size(), 2u);
  EXPECT_EQ(g_palette.back().first, PAL_END);
}

TEST_F(Palettes, NothingHappensWithoutAnOpenPalette) {
  FORMOBJ *p = add(doc_, &probe_, 0, 0, 100, 100);
  select(p, SELMODE_ON);
  select(p, SELMODE_OFF);
  EXPECT_TRUE(g_palette.empty());
  EXPECT_TRUE(g_shown.empty()) << "no property walk when no palette listens";
}

} // namespace
