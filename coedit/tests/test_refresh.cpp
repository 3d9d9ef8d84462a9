// The refresh layer over a scripted lower cursor: a table of N rows whose
// set-window slot lowers the counts to the rows it has around the position,
// so that the window bookkeeping and the passes can be checked exactly.
#include "coedtest.h"

#include <cstring>
#include <vector>

namespace {

using coedit::RefreshState;
using coedit::slotCall;

// The scripted lower cursor: position -1 before the first row, n after the
// last, else the row index.
struct Fake : ENGLAYERHEAD {
  int rows = 0;
  // Moves keep this within -1 to rows, but tests also set it, and rows, directly to stage a
  // situation without going through the layer.
  int pos = -1;
  int savedPos = -1;
  // Makes the begin-refresh slot refuse, so a test can check what the layer leaves behind when the
  // cursor below fails.
  bool passFails = false;
  // Counts calls of the move-by slot, which shows whether a pass moved the cursor at its start or
  // left it alone.
  int moveBys = 0;
  uint16_t posStateSet = 0;
  uint16_t lastBefore = 0, lastAfter = 0;
  uint16_t recordSize = 8;
};

// The cast is valid only for the fake's own handle; the refresh layer's handle points at a
// different object behind the same head type.
Fake *F(ENGCUR c) { return static_cast<Fake *>(c); }

ENGRESULT state(Fake *f) { return f->pos < 0 ? ENGERR_BOF : f->pos >= f->rows ? ENGERR_EOF : ENGERR_NONE; }
ENGRESULT fNext(ENGCUR c, uint16_t, void *, ENGRECPROPS *) {
  Fake *f = F(c);
  // A next from after the last row changes nothing. From the last row it does move: with 20 rows,
  // 19 becomes 20 and the result is end of file, so a failed next can still change the position.
  if (f->pos >= f->rows) return ENGERR_EOF;
  if (++f->pos >= f->rows) return ENGERR_EOF;
  return 0;
}
ENGRESULT fPrior(ENGCUR c, uint16_t, void *, ENGRECPROPS *) {
  Fake *f = F(c);
  if (f->pos < 0) return ENGERR_BOF;
  if (--f->pos < 0) return ENGERR_BOF;
  return 0;
}
ENGRESULT fMoveBy(ENGCUR c, int32_t n, uint16_t, void *, ENGRECPROPS *, int32_t *) {
  Fake *f = F(c);
  ++f->moveBys;
  // Summed in 64 bits because a 32-bit step added to the position could overflow before the range
  // checks below see it.
  int64_t p = static_cast<int64_t>(f->pos) + n;
  if (p < 0) {
    f->pos = -1;
    return ENGERR_BOF;
  }
  if (p >= f->rows) {
    f->pos = f->rows;
    return ENGERR_EOF;
  }
  f->pos = static_cast<int>(p);
  return 0;
}
ENGRESULT fToStart(ENGCUR c) {
  F(c)->pos = -1;
  return 0;
}
ENGRESULT fToEnd(ENGCUR c) {
  F(c)->pos = F(c)->rows;
  return 0;
}
ENGRESULT fPosState(ENGCUR c) { return state(F(c)); }
ENGRESULT fSetPosState(ENGCUR c, uint16_t w) {
  F(c)->posStateSet = w;
  return 0;
}
// Grants at most the rows the table has before and after the position.
ENGRESULT fSetWindow(ENGCUR c, uint16_t *before, uint16_t *after) {
  Fake *f = F(c);
  // Between records the nearest row counts as the current one: with 20 rows, position -1 gives 0
  // before and 19 after, and row 18 gives 18 before and 1 after. An empty table needs the separate
  // zero case, since rows - 1 - p would be -1.
  int p = std::max(0, std::min(f->pos, f->rows - 1));
  int haveBefore = f->rows ? p : 0, haveAfter = f->rows ? f->rows - 1 - p : 0;
  if (*before > haveBefore) *before = static_cast<uint16_t>(haveBefore);
  if (*after > haveAfter) *after = static_cast<uint16_t>(haveAfter);
  f->lastBefore = *before;
  f->lastAfter = *after;
  return 0;
}
ENGRESULT fGetBm(ENGCUR c, void *bm) {
  // A bookmark is just the row index, so it finds the same row only while the test leaves the
  // number of rows alone. Its length must agree with the bookmarkSize that fProps reports.
  std::memcpy(bm, &F(c)->pos, sizeof(int));
  return 0;
}
ENGRESULT fGotoBm(ENGCUR c, const void *bm) {
  std::memcpy(&F(c)->pos, bm, sizeof(int));
  return 0;
}
ENGRESULT fBegin(ENGCUR c, uint16_t, void *) {
  if (F(c)->passFails) return ENGERR_NOTSUPPORTED;
  F(c)->savedPos = F(c)->pos;
  return 0;
}
ENGRESULT fEnd(ENGCUR c, void *) { return 0; }
ENGRESULT fProps(ENGCUR c, CURPROPS *p) {
  std::memset(p, 0, sizeof *p);
  p->bookmarkSize = sizeof(int);
  // Read from the field on each call, so a test can change the record layout after the layer has
  // been set up.
  p->recordSize = F(c)->recordSize;
  return 0;
}
ENGRESULT fOk(ENGCUR) { return 0; }

// Builds a refresh layer by hand over the fake cursor and drives it only through its method slots,
// so no engine table is involved. Each test starts on row 10 of 20 with no window set, which
// leaves 10 rows before and 9 after the position.
class CoeditRefresh : public ::testing::Test {
 protected:
  void SetUp() override {
    // The cast drops the function's signature, so the compiler can't catch a function put in the
    // wrong slot. Slots not set here stay null, and the layer must not forward a call to them.
    auto set = [&](ENGMETHODTABLE &t, int n, auto fn) { t.slot[n] = reinterpret_cast<ENGMETHOD>(fn); };
    set(fakeTable_, ENGSLOT_GETPROPS, &fProps);
    set(fakeTable_, ENGSLOT_NEXT, &fNext);
    set(fakeTable_, ENGSLOT_PRIOR, &fPrior);
    set(fakeTable_, ENGSLOT_MOVEBY, &fMoveBy);
    set(fakeTable_, ENGSLOT_TOSTART, &fToStart);
    set(fakeTable_, ENGSLOT_TOEND, &fToEnd);
    set(fakeTable_, ENGSLOT_GETPOSSTATE, &fPosState);
    set(fakeTable_, ENGSLOT_SETPOSSTATE, &fSetPosState);
    set(fakeTable_, ENGSLOT_SETROWWINDOW, &fSetWindow);
    set(fakeTable_, ENGSLOT_GETBOOKMARK, &fGetBm);
    set(fakeTable_, ENGSLOT_GOTOBOOKMARK, &fGotoBm);
    set(fakeTable_, ENGSLOT_BEGINREFRESH, &fBegin);
    set(fakeTable_, ENGSLOT_ENDREFRESH, &fEnd);
    set(fakeTable_, ENGSLOT_CLOSE, &fOk);
    fake_.methods = &fakeTable_;
    fake_.self = &fake_;
    fake_.rows = 20;
    fake_.pos = 10;
    const ENGMETHOD *m = coedit::refreshLayerMethods();
    for (int i = 0; i < ENG_METHOD_SLOTS; ++i) layerTable_.slot[i] = m[i];
    // Head and refresh state share one zeroed block. layer_ points into it, so the vector must not
    // be resized while the layer is in use.
    mem_.assign(sizeof(ENGLAYERHEAD) + sizeof(RefreshState), 0);
    layer_ = reinterpret_cast<ENGLAYERHEAD *>(mem_.data());
    layer_->methods = &layerTable_;
    layer_->self = layer_;
    layer_->kind = ENG_LAYER_REFRESH;
    layer_->lower = &fake_;
    ASSERT_EQ(coedit::refreshSetup(layer_), 0);
  }
  void TearDown() override { coedit::refreshFree(layer_); }
  RefreshState *s() { return coedit::refreshOf(layer_); }
  // The granted counts come back in the local copies and are dropped; tests read the outcome from
  // the layer's state through rows(). A failed assertion here leaves only this helper, and the
  // calling test goes on.
  void window(uint16_t b, uint16_t a) {
    ASSERT_EQ(slotCall<ENGM_SETROWWINDOW>(layer_, ENGSLOT_SETROWWINDOW, &b, &a), 0);
  }
  std::pair<int, int> rows() { return {s()->rowsBefore, s()->rowsAfter}; }
  ENGRESULT next() {
    return slotCall<ENGM_READ>(layer_, ENGSLOT_NEXT, uint16_t(0), (void *)nullptr, (ENGRECPROPS *)nullptr);
  }
  ENGRESULT prior() {
    return slotCall<ENGM_READ>(layer_, ENGSLOT_PRIOR, uint16_t(0), (void *)nullptr, (ENGRECPROPS *)nullptr);
  }
  ENGRESULT moveBy(int32_t n) {
    return slotCall<ENGM_MOVEBY>(layer_, ENGSLOT_MOVEBY, n, uint16_t(0), (void *)nullptr,
                                 (ENGRECPROPS *)nullptr, (int32_t *)nullptr);
  }
  // With stay 1 the cursor remains where it is; with 0 the pass starts at the window's top row. A
  // null buf means there is no caller's record to save.
  ENGRESULT begin(uint16_t stay, void *buf) {
    return slotCall<ENGM_BEGINREFRESH>(layer_, ENGSLOT_BEGINREFRESH, stay, buf);
  }
  ENGRESULT end(void *buf) { return slotCall<ENGM_ENDREFRESH>(layer_, ENGSLOT_ENDREFRESH, buf); }

  Fake fake_;
  ENGMETHODTABLE fakeTable_{};
  ENGMETHODTABLE layerTable_{};
  std::vector<uint8_t> mem_;
  ENGCUR layer_ = nullptr;
};

// The cursor does advance from row 10 to 11, yet the counts stay 0 and 0 because no window was
// ever requested.
TEST_F(CoeditRefresh, InactiveWindowIsNotMoved) {
  EXPECT_EQ(next(), 0);
  EXPECT_EQ(rows(), std::make_pair(0, 0));
  EXPECT_EQ(s()->windowActive, 0);
}

TEST_F(CoeditRefresh, FailedNextAtTheLastRecordLeavesTheWindow) {
  fake_.pos = 19;
  window(3, 4);
  EXPECT_EQ(rows(), std::make_pair(7, 0)); // no rows after the last one: moved up
  fake_.rows = 40;                         // room below again
  fake_.pos = 19;
  window(3, 4);
  // Row 19 is the last one again, but the window keeps the 3 and 4 granted while there were 40
  // rows. A next that wrongly shifted it would show 4 and 3.
  fake_.rows = 20;
  EXPECT_EQ(next(), ENGERR_EOF);
  EXPECT_EQ(rows(), std::make_pair(3, 4));
}

TEST_F(CoeditRefresh, BeforeFirstPinsTheWindowToTheTopAndNextKeepsIt) {
  window(3, 4);
  ASSERT_EQ(slotCall<ENGM_VOID>(layer_, ENGSLOT_TOSTART), 0);
  EXPECT_EQ(rows(), std::make_pair(0, 7));
  ASSERT_EQ(next(), 0); // from between records: no shift
  EXPECT_EQ(rows(), std::make_pair(0, 7));
  ASSERT_EQ(next(), 0);
  EXPECT_EQ(rows(), std::make_pair(1, 6));
  ASSERT_EQ(slotCall<ENGM_VOID>(layer_, ENGSLOT_TOEND), 0);
  EXPECT_EQ(rows(), std::make_pair(7, 0));
  ASSERT_EQ(prior(), 0); // from after the last record: no shift
  EXPECT_EQ(rows(), std::make_pair(7, 0));
}

TEST_F(CoeditRefresh, ReapplyTrimsRowsAfterThenRowsBefore) {
  // On row 18 the fake grants 3 and 1, and the three rows missing below go above: 6 and 1. On row
  // 1 it grants 1 and 4, and the two missing above go below: 1 and 6. With 5 rows neither side can
  // take up the shortage, so the total falls from 7 to 4.
  struct Case {
    int rows, pos;
    uint16_t b, a;
    std::pair<int, int> want;
  } cases[] = {
      {20, 10, 3, 4, {3, 4}}, // room on both sides
      {20, 18, 3, 4, {6, 1}}, // near the end: moved up
      {20, 1, 3, 4, {1, 6}},  // near the start: moved down
      {5, 2, 3, 4, {2, 2}},   // fewer rows than the window: what the table allows
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.pos);
    fake_.rows = c.rows;
    fake_.pos = c.pos;
    window(c.b, c.a);
    EXPECT_EQ(rows(), c.want);
  }
}

// Moves by more rows than a 16-bit count holds pin the window to one end;
// they are not taken modulo 65536.
TEST_F(CoeditRefresh, LongMovesAreClampedNotWrapped) {
  // Cut to 16 bits, 65537 and -65535 would both look like a step of 1 and give 4 and 3, while
  // 40000 and -40000 would change sign and pin the window to the wrong end. The step of 2 checks
  // that short moves still shift normally.
  struct Case {
    int32_t n;
    std::pair<int, int> want;
  } cases[] = {{65537, {7, 0}}, {-65535, {0, 7}}, {40000, {7, 0}}, {-40000, {0, 7}}, {2, {5, 2}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.n);
    // Large enough that even the longest move lands on a row and succeeds. The window is set anew
    // for each case because the previous move changed it.
    fake_.rows = 200000;
    fake_.pos = 100000;
    window(3, 4);
    ASSERT_EQ(moveBy(c.n), 0);
    EXPECT_EQ(rows(), c.want);
  }
}

TEST_F(CoeditRefresh, MoveByCountsOneStepLessFromBetweenRecords) {
  window(3, 4);
  fake_.pos = -1;
  ASSERT_EQ(slotCall<ENGM_VOID>(layer_, ENGSLOT_TOSTART), 0);
  ASSERT_EQ(moveBy(3), 0); // lands on row 2: two rows below the first
  EXPECT_EQ(rows(), std::make_pair(2, 5));
  ASSERT_EQ(slotCall<ENGM_VOID>(layer_, ENGSLOT_TOEND), 0);
  // From position 20 this lands on row 17. The first step only reaches the last row, so the window
  // shifts by two, from 7 and 0 to 5 and 2.
  ASSERT_EQ(moveBy(-3), 0);
  EXPECT_EQ(rows(), std::make_pair(5, 2));
}

TEST_F(CoeditRefresh, PassWithoutRecordBufferKeepsOnlyBookmarks) {
  window(3, 4);
  ASSERT_EQ(begin(1, nullptr), 0);
  EXPECT_EQ(s()->passOpen, 1);
  EXPECT_EQ(s()->savedRecord, nullptr);
  EXPECT_EQ(fake_.moveBys, 0); // stay: no move back
  // Disturbs both the position and the window inside the pass, so the checks after the end prove
  // that each was put back.
  ASSERT_EQ(slotCall<ENGM_VOID>(layer_, ENGSLOT_TOSTART), 0);
  ASSERT_EQ(end(nullptr), 0);
  EXPECT_EQ(s()->passOpen, 0);
  EXPECT_EQ(s()->passBuffer, nullptr);
  EXPECT_EQ(fake_.pos, 10);
  EXPECT_EQ(rows(), std::make_pair(3, 4));
}

TEST_F(CoeditRefresh, PassWithoutStayStartsAtTheTopOfTheWindow) {
  window(3, 4);
  uint8_t rec[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_EQ(begin(0, rec), 0);
  // Row 10 less the 3 rows before it. The current row is now the window's top, hence 0 and 7.
  EXPECT_EQ(fake_.pos, 7);
  EXPECT_EQ(rows(), std::make_pair(0, 7));
  EXPECT_EQ(fake_.posStateSet, ENGERR_POSSTATE);
  // Wiped so that the bytes checked below can only come from the layer's own copy.
  std::memset(rec, 0, sizeof rec);
  ASSERT_EQ(end(rec), 0);
  EXPECT_EQ(rec[0], 1); // the record as the pass began
  EXPECT_EQ(rec[7], 8);
  EXPECT_EQ(fake_.pos, 10);
  EXPECT_EQ(rows(), std::make_pair(3, 4));
}

TEST_F(CoeditRefresh, FailedBeginOpensNoPass) {
  fake_.passFails = true;
  EXPECT_EQ(begin(1, nullptr), ENGERR_NOTSUPPORTED);
  EXPECT_EQ(s()->passOpen, 0);
  EXPECT_EQ(s()->passBuffer, nullptr);
  fake_.passFails = false;
  // Would be refused as not in state if the failed begin had left a pass open.
  EXPECT_EQ(begin(1, nullptr), 0);
  EXPECT_EQ(end(nullptr), 0);
}

TEST_F(CoeditRefresh, RefusedWhilePassOpenOrAlways) {
  EXPECT_EQ(end(nullptr), ENGERR_NOTINSTATE);
  // The fake's close slot returns success, so this refusal comes from the layer itself, and with
  // no pass open.
  EXPECT_EQ(slotCall<ENGM_VOID>(layer_, ENGSLOT_CLOSE), ENGERR_NOTINSTATE);
  ASSERT_EQ(begin(1, nullptr), 0);
  EXPECT_EQ(begin(1, nullptr), ENGERR_NOTINSTATE);
  ENGCUR out = nullptr;
  // The fake has no slots for switching the index or for blob writes and truncation, so the layer
  // has to refuse these before passing them down.
  EXPECT_EQ(slotCall<ENGM_SWITCHINDEX>(layer_, ENGSLOT_SWITCHINDEX, (const char *)nullptr,
                                       (const char *)nullptr, uint16_t(0), uint16_t(0), &out),
            ENGERR_NOTINSTATE);
  uint8_t rec[8] = {};
  EXPECT_EQ(slotCall<ENGM_WRITEBLOB>(layer_, ENGSLOT_WRITEBLOB, (void *)rec, uint16_t(1), uint32_t(0),
                                     uint32_t(1), (const void *)rec),
            ENGERR_NOTINSTATE);
  EXPECT_EQ(slotCall<ENGM_TRUNCBLOB>(layer_, ENGSLOT_TRUNCBLOB, (void *)rec, uint16_t(1), uint32_t(0)),
            ENGERR_NOTINSTATE);
  EXPECT_EQ(end(nullptr), 0);
}

TEST_F(CoeditRefresh, GetWindowAsksTheLayersBelow) {
  fake_.rows = 40;
  window(3, 4);
  uint16_t b = 0, a = 0;
  // Moved behind the layer's back, so the remembered window and what the table can grant now
  // differ: row 38 of 40 has one row after it. Flag 1 returns the remembered 3 and 4, flag 0 the 3
  // and 1 obtained from below.
  fake_.pos = 38;
  ASSERT_EQ(slotCall<ENGM_GETROWWINDOW>(layer_, ENGSLOT_GETROWWINDOW, uint16_t(1), &b, &a), 0);
  EXPECT_EQ(b, 3);
  EXPECT_EQ(a, 4);
  ASSERT_EQ(slotCall<ENGM_GETROWWINDOW>(layer_, ENGSLOT_GETROWWINDOW, uint16_t(0), &b, &a), 0);
  EXPECT_EQ(b, 3);
  EXPECT_EQ(a, 1);
}

// A pass saves the caller's record with the size of the cursor's current
// field layout, not of the one the layer was pushed on (the sanitizer build
// catches a copy past the caller's buffer).
TEST_F(CoeditRefresh, PassSavesTheRecordOfTheCurrentLayout) {
  // Changed after SetUp, which set the layer up while the record size was still 8.
  fake_.recordSize = 4;
  std::vector<uint8_t> rec = {1, 2, 3, 4};
  ASSERT_EQ(begin(1, rec.data()), 0);
  EXPECT_EQ(s()->recordSize, 4);
  rec.assign(4, 0);
  ASSERT_EQ(end(rec.data()), 0);
  EXPECT_EQ(rec, (std::vector<uint8_t>{1, 2, 3, 4}));
}

} // namespace
