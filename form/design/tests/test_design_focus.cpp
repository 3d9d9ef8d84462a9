// Focus movement among objects: the reading-order and spatial comparators
// as tables, the direction test, and slot 34's walks (Tab through kept
// lists and containers, explicit tab links, group moves, arrow moves, the
// fall-backs when nothing is current or memory runs out).
#include "fmactions.h"
#include "fmdesignsvc.h"
#include "formtest.h"

#include <set>

using namespace formtest;

namespace {

// The move hook is a plain function without a context argument, so its log and the set of refusing
// objects live at file level and are emptied before each test.
std::vector<void *> g_tried;
std::set<void *> g_refusing;
// Replaces the real focus change. The object is logged before the answer is chosen, so g_tried
// also shows the refused ones, in the order the walk offered them; an answer of 0 ends the walk.
uint16_t recordMove(FORMMGR *, void *object, uint16_t) {
  g_tried.push_back(object);
  return g_refusing.count(object) ? uint16_t(FMERR_NOTHANDLED) : 0;
}

class Focus : public FormFixture {
 protected:
  void SetUp() override {
    FormFixture::SetUp();
    doc_ = makeDoc();
    g_tried.clear(), g_refusing.clear();
    FOsetMoveToProc(recordMove);
  }
  // The hook is global state and is taken out before the fixture tears down, so it can't record
  // moves for other tests.
  void TearDown() override {
    FOsetMoveToProc(nullptr);
    FormFixture::TearDown();
  }
  // FOF_FOCUSOBJECT is what makes an object a target of the walk. box() below leaves it out, so
  // its objects are entered for their children but never offered to the hook themselves.
  FORMOBJ *field(void *container, int32_t l, int32_t t, int32_t w = 1000, int32_t h = 300) {
    FORMOBJ *f = add(container, &BoxClass, l, t, w, h);
    f->foFlags |= FOF_FOCUSOBJECT;
    f->head.objFlags |= OF_HITOUTSIDEDESIGN;
    return f;
  }
  FORMOBJ *box(void *container, int32_t l, int32_t t, int32_t w, int32_t h) {
    FORMOBJ *b = add(container, &BoxClass, l, t, w, h);
    b->head.objFlags |= OF_HITOUTSIDEDESIGN;
    return b;
  }
  // The container whose slot runs and the starting object are separate arguments: the start may
  // lie deeper than a direct child, as when the document is asked to move on from a field inside a
  // frame.
  uint16_t move(void *container, void *from, uint16_t action) {
    return Rs2Slot<FO_MOVEFOCUS>(Rs2Head(container)->cls, FO_moveFocus)(container, from, action);
  }
  // Sets the document's active object and the object's own focus flag, since the walks look at
  // both. It doesn't clear the flag of an earlier object; a test that moves the focus must do that
  // itself.
  void current(FORMOBJ *o) {
    doc_->activeObject = o;
    if (o) o->head.stateFlags |= SF_HASFOCUS;
  }
  FORMMGR *doc_ = nullptr;
};

TEST_F(Focus, ReadingOrderTable) {
  struct Case {
    const char *what;
    RS2RECT a, b; // left, top, right, bottom
    int after;
  };
  // Two objects share a row when the lower one's top lies in the upper half of the higher one.
  // With a height of 300 the limit is 150: a top at 100 stays in the row and left decides, a top
  // at 200 starts the next row. The last case is the exception: an object that spans the other on
  // both sides and lies slightly lower comes after it, although it starts further left.
  const Case cases[] = {
      {"same row, further right", {2000, 0, 3000, 300}, {0, 0, 1000, 300}, 1},
      {"same row, further left", {0, 0, 1000, 300}, {2000, 0, 3000, 300}, 0},
      {"a row below, though further left", {0, 500, 1000, 800}, {2000, 0, 3000, 300}, 1},
      {"top within the upper half of the higher: one row", {0, 100, 1000, 400}, {2000, 0, 3000, 300}, 0},
      {"top in the lower half: the next row", {0, 200, 1000, 500}, {2000, 0, 3000, 300}, 1},
      {"higher but in the same row, further right", {2000, 0, 3000, 300}, {0, 100, 1000, 400}, 1},
      {"higher, further left", {0, 0, 1000, 300}, {2000, 100, 3000, 400}, 0},
      {"a row above", {2000, 0, 3000, 300}, {0, 500, 1000, 800}, 0},
      {"same top and left, wider", {0, 0, 2000, 300}, {0, 0, 1000, 300}, 0},
      {"starts left of it, ends right of it, slightly lower", {0, 50, 3000, 350}, {500, 0, 1500, 300}, 1},
  };
  for (const Case &c : cases) {
    FORMOBJ *a = add(doc_, &BoxClass, c.a.left, c.a.top, c.a.right - c.a.left, c.a.bottom - c.a.top);
    FORMOBJ *b = add(doc_, &BoxClass, c.b.left, c.b.top, c.b.right - c.b.left, c.b.bottom - c.b.top);
    EXPECT_EQ(FOreadingOrderAfter(a, b), c.after) << c.what;
  }
}

TEST_F(Focus, DirectionTable) {
  FORMOBJ *c = add(doc_, &BoxClass, 1000, 1000, 1000, 400);
  struct Case {
    const char *what;
    RS2RECT o;
    int forward, horizontal, in;
  };
  // C spans 1000..2000 by 1000..1400. The overlap must stay below half of the smaller of the two
  // extents: starting at 1600 overlaps 400 of 1000 and counts, 1500 overlaps 500 and doesn't. For
  // the 200 wide object an overlap of 100 is already half, so its own width sets the limit.
  const Case cases[] = {
      {"right, clear of it", {2500, 1000, 3500, 1400}, 1, 1, 1},
      {"right, overlapping by less than half", {1600, 1000, 2600, 1400}, 1, 1, 1},
      {"right, overlapping by half its width", {1500, 1000, 2500, 1400}, 1, 1, 0},
      {"right, a narrow one overlapping by half of it", {1900, 1000, 2100, 1400}, 1, 1, 0},
      {"left of it when moving right", {0, 1000, 900, 1400}, 1, 1, 0},
      {"left, clear of it", {0, 1000, 900, 1400}, 0, 1, 1},
      {"down, below it", {1000, 1500, 2000, 1900}, 1, 0, 1},
      {"down, overlapping by half its height", {1000, 1200, 2000, 1600}, 1, 0, 0},
      {"up, above it", {1000, 0, 2000, 400}, 0, 0, 1},
      {"same place", {1000, 1000, 2000, 1400}, 1, 1, 0},
  };
  for (const Case &k : cases) {
    FORMOBJ *o = add(doc_, &BoxClass, k.o.left, k.o.top, k.o.right - k.o.left, k.o.bottom - k.o.top);
    EXPECT_EQ(FOisInDirection(o, {k.o.left, k.o.top}, c, {1000, 1000}, k.forward, k.horizontal), k.in)
        << k.what;
  }
}

TEST_F(Focus, SpanComparatorTable) {
  const int32_t c[2] = {0, 300};
  struct Case {
    const char *what;
    int32_t a[2], b[2], d;
    int before;
  };
  // The spans lie on the axis across the move, and d is the allowance A gets along it. Against an
  // aligned B, the span {100, 400} is 100 off C's: d = 100 still puts A first, d = 50 doesn't. An
  // A that is apart or overlaps by only 50 loses even with 100000.
  const Case cases[] = {
      {"A covers C's span", {-100, 400}, {0, 300}, 0, 1},
      {"A inside C's span", {50, 250}, {500, 800}, 100000, 1},
      {"B aligned, A apart", {400, 700}, {0, 300}, 100000, 0},
      {"B aligned, A overlapping a little", {250, 550}, {0, 300}, 100000, 0},
      {"B aligned, A overlapping most and close along the move", {100, 400}, {0, 300}, 100, 1},
      {"B aligned, A overlapping most but far along the move", {100, 400}, {0, 300}, 50, 0},
      {"A nearer on the cross axis", {350, 650}, {900, 1200}, 0, 1},
      {"B nearer, but A not much further within the distance", {500, 800}, {400, 700}, 100, 1},
      {"B nearer, A much further and near along the move", {1500, 1800}, {400, 700}, 500, 0},
  };
  for (const Case &k : cases) EXPECT_EQ(FOspanBefore(k.a, k.b, c, k.d), k.before) << k.what;
}

TEST_F(Focus, RightArrowTriesTheAlignedFieldFirst) {
  FORMOBJ *c = field(doc_, 0, 0);
  FORMOBJ *slight = field(doc_, 1500, 250); // nearer, its row overlaps C's by 50 twips
  FORMOBJ *aligned = field(doc_, 3000, 0);
  // Lies to the left, so a right move must not offer it even after both candidates on the right
  // have refused.
  FORMOBJ *behind = field(doc_, -2000, 0);
  (void)behind;
  current(c);
  g_refusing = {slight, aligned};
  // Here the hook's own refusal code comes back. It differs from FMERR_NOTHANDLED2, the answer
  // when no candidate lies in the direction.
  EXPECT_EQ(move(doc_, c, ACT_FIELD_RIGHT), FMERR_NOTHANDLED) << "both refused: the last answer";
  EXPECT_EQ(g_tried, (std::vector<void *>{aligned, slight})) << "Alt+Right maps to a right move";
}

TEST_F(Focus, SpatialMovesFollowTheLayout) {
  // Two rows of three fields.
  FORMOBJ *f[2][3];
  for (int r = 0; r < 2; ++r)
    for (int k = 0; k < 3; ++k) f[r][k] = field(doc_, k * 2000, r * 1000);
  struct Case {
    int r, k;
    uint16_t action;
    FORMOBJ *first;
  };
  const Case cases[] = {
      {0, 0, ACT_MOVE_RIGHT, f[0][1]}, {0, 1, ACT_MOVE_RIGHT, f[0][2]}, {0, 2, ACT_MOVE_RIGHT, nullptr},
      {0, 2, ACT_MOVE_LEFT, f[0][1]},  {0, 1, ACT_MOVE_DOWN, f[1][1]},  {1, 1, ACT_MOVE_UP, f[0][1]},
      {1, 0, ACT_MOVE_DOWN, nullptr},  {1, 2, ACT_FIELD_LEFT, f[1][1]},
  };
  for (const Case &c : cases) {
    // current() only adds the focus flag, so the flags of earlier cases are removed first;
    // otherwise several fields would count as focused at once.
    for (auto &row : f)
      for (FORMOBJ *o : row) o->head.stateFlags &= ~SF_HASFOCUS;
    g_tried.clear();
    current(f[c.r][c.k]);
    uint16_t r = move(doc_, f[c.r][c.k], c.action);
    if (c.first) {
      EXPECT_EQ(r, 0) << c.r << "," << c.k << " action " << c.action;
      ASSERT_FALSE(g_tried.empty());
      EXPECT_EQ(g_tried[0], c.first) << c.r << "," << c.k << " action " << c.action;
    } else {
      EXPECT_EQ(r, FMERR_NOTHANDLED2) << "nothing that way: " << c.r << "," << c.k;
      EXPECT_TRUE(g_tried.empty());
    }
  }
}

TEST_F(Focus, WithoutACurrentObjectArrowsMoveLikeTab) {
  // The right field is made first, so creation order and reading order differ and the expected
  // answer shows that positions decide.
  FORMOBJ *b = field(doc_, 2000, 0), *a = field(doc_, 0, 0);
  EXPECT_EQ(move(doc_, nullptr, ACT_MOVE_LEFT), 0);
  EXPECT_EQ(g_tried, (std::vector<void *>{a})) << "the first in reading order";
  (void)b;
}

TEST_F(Focus, TabGoesInReadingOrderAndKeepsTheList) {
  FORMOBJ *c = field(doc_, 4000, 0), *a = field(doc_, 0, 0), *next = field(doc_, 0, 1000),
          *b = field(doc_, 2000, 0);
  ASSERT_EQ(move(doc_, a, ACT_NEXT_FIELD), 0);
  EXPECT_EQ(g_tried, (std::vector<void *>{b}));
  FORMOBJ **kept = doc_->focusOrder;
  ASSERT_NE(kept, nullptr) << "the top level's list is the document's";
  // The list ends with a null entry, hence five elements for four fields; its order is by
  // position, not by creation.
  EXPECT_EQ(std::vector<void *>(kept, kept + 5), (std::vector<void *>{a, b, c, next, nullptr}));
  EXPECT_FALSE(doc_->docFlags2 & DF2_FOCUSSTALE);
  g_tried.clear();
  ASSERT_EQ(move(doc_, c, ACT_NEXT_FIELD), 0);
  EXPECT_EQ(g_tried, (std::vector<void *>{next})) << "from the kept list";
  g_tried.clear();
  EXPECT_EQ(move(doc_, next, ACT_NEXT_FIELD), FMERR_NOTHANDLED2) << "the last one: passed up";
  EXPECT_TRUE(g_tried.empty());
  EXPECT_EQ(move(doc_, a, ACT_PREV_FIELD), FMERR_NOTHANDLED2) << "Shift+Tab from the first entry";
  EXPECT_TRUE(g_tried.empty());
  // The kept pointer belongs to the document and must not be used after this call, which drops the
  // list and marks it stale, so the next Tab has to build a new one.
  FMmarkLayoutDirty(doc_, nullptr);
  EXPECT_EQ(doc_->focusOrder, nullptr) << "dropped when the layout changes";
  EXPECT_TRUE(doc_->docFlags2 & DF2_FOCUSSTALE);
}

TEST_F(Focus, RefusingObjectsArePassedOverAndTheFocusedOneEndsTheWalk) {
  FORMOBJ *a = field(doc_, 0, 0), *b = field(doc_, 2000, 0), *c = field(doc_, 4000, 0),
          *d = field(doc_, 6000, 0);
  g_refusing = {b};
  EXPECT_EQ(move(doc_, a, ACT_NEXT_FIELD), 0);
  EXPECT_EQ(g_tried, (std::vector<void *>{b, c}));
  g_tried.clear();
  g_refusing = {b, c};
  // The walk starts from a, yet d carries the focus flag. Reaching it stops the walk without
  // offering it, and the answer is FMERR_NOTHANDLED2 although b and c refused with the other code.
  d->head.stateFlags |= SF_HASFOCUS;
  EXPECT_EQ(move(doc_, a, ACT_NEXT_FIELD), FMERR_NOTHANDLED2) << "the focused one ends it";
  EXPECT_EQ(g_tried, (std::vector<void *>{b, c}));
  // Only the flag is set, so b is still among the document's children; nothing refuses any more,
  // and its absence from the log is due to the flag alone.
  b->head.objFlags |= OF_DEAD;
  g_tried.clear();
  g_refusing.clear();
  d->head.stateFlags &= ~SF_HASFOCUS;
  EXPECT_EQ(move(doc_, a, ACT_NEXT_FIELD), 0);
  EXPECT_EQ(g_tried, (std::vector<void *>{c})) << "dead objects are passed over";
}

TEST_F(Focus, TabLeavesAContainerForTheObjectAfterIt) {
  FORMOBJ *first = field(doc_, 0, 0);
  FORMOBJ *frame = box(doc_, 0, 1000, 5000, 2000);
  FORMOBJ *x1 = field(frame, 100, 100), *x2 = field(frame, 2000, 100);
  FORMOBJ *last = field(doc_, 0, 4000);
  // A container doesn't look beyond its own children and doesn't wrap round. The caller repeats
  // the move one level up with the same starting field, as the next line does, and the document
  // goes on after the frame.
  EXPECT_EQ(move(frame, x2, ACT_NEXT_FIELD), FMERR_NOTHANDLED2) << "the container's last field";
  EXPECT_EQ(move(doc_, x2, ACT_NEXT_FIELD), 0);
  EXPECT_EQ(g_tried, (std::vector<void *>{last}));
  g_tried.clear();
  EXPECT_EQ(move(doc_, first, ACT_NEXT_FIELD), 0);
  EXPECT_EQ(g_tried, (std::vector<void *>{x1})) << "into the container, at its first field";
  g_tried.clear();
  EXPECT_EQ(move(doc_, last, ACT_PREV_FIELD), 0);
  EXPECT_EQ(g_tried, (std::vector<void *>{x2})) << "backward into it, at its last field";
}

TEST_F(Focus, AnExplicitTabSuccessorComesFirstUnlessItRefuses) {
  FORMOBJ *a = field(doc_, 0, 0), *b = field(doc_, 2000, 0), *far = field(doc_, 0, 5000);
  // Both directions are linked by hand, as forward moves follow tabNext and backward moves
  // tabPrev. Reading order alone would give b from either end, so reaching far or a shows the link
  // at work.
  a->tabNext = far;
  far->tabPrev = a;
  EXPECT_EQ(move(doc_, a, ACT_NEXT_FIELD), 0);
  EXPECT_EQ(g_tried, (std::vector<void *>{far}));
  g_tried.clear();
  g_refusing = {far};
  EXPECT_EQ(move(doc_, a, ACT_NEXT_FIELD), 0);
  EXPECT_EQ(g_tried, (std::vector<void *>{far, b})) << "refused: reading order";
  g_tried.clear();
  g_refusing.clear();
  EXPECT_EQ(move(doc_, far, ACT_PREV_FIELD), 0);
  EXPECT_EQ(g_tried, (std::vector<void *>{a})) << "the tab predecessor";
}

TEST_F(Focus, GroupMovesJumpBetweenGroupStops) {
  FORMOBJ *g1 = box(doc_, 0, 0, 4000, 1000), *g2 = box(doc_, 0, 2000, 4000, 1000);
  g1->head.layoutFlags |= LF_GROUPSTOP, g2->head.layoutFlags |= LF_GROUPSTOP;
  FORMOBJ *a = field(g1, 100, 100), *b = field(g1, 2000, 100), *c = field(g2, 100, 100);
  (void)b;
  // The start is the group box itself. A plain Tab could stop at a field of g1, while the group
  // move passes over them to the next object with LF_GROUPSTOP.
  EXPECT_EQ(move(doc_, g1, ACT_NEXT_GROUP), 0);
  EXPECT_EQ(g_tried, (std::vector<void *>{c})) << "the next group's first field";
  g_tried.clear();
  EXPECT_EQ(move(doc_, g2, ACT_PREV_GROUP), 0);
  EXPECT_EQ(g_tried.size(), 1u);
  EXPECT_EQ(g_tried[0], b) << "Ctrl+Shift+Tab enters the group backward, at its last field";
  (void)a;
}

TEST_F(Focus, NoWorkStackMovesNothing) {
  FORMOBJ *a = field(doc_, 0, 0);
  field(doc_, 2000, 0), field(doc_, 4000, 0);
  SrvTestFailAllocations(1);
  // The result is stored first so that allocations work again before the checks run. With memory
  // available the same move would reach the second field, so the empty log comes from the failed
  // allocation.
  uint16_t r = move(doc_, a, ACT_NEXT_FIELD);
  SrvTestFailAllocations(0);
  EXPECT_EQ(r, FMERR_NOTHANDLED2);
  EXPECT_TRUE(g_tried.empty());
  EXPECT_EQ(doc_->focusOrder, nullptr) << "no half list is kept";
}

} // namespace
