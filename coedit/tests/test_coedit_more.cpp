// The coedit layer with refresh passes, BLOBs of the pending image, index
// switches, and the library as a loadable module.
#include "coedtest.h"

#include <optional>
#include <dlfcn.h>

using namespace coedtest;

namespace {

class CoeditPasses : public Layered {
 protected:
  void SetUp() override {
    Layered::SetUp();
    build(3, true);
  }
};

// During a pass the edited record is shown with its pending image; after the
// pass the edit is still pending on its record.
TEST_F(CoeditPasses, EditedRecordIsSeenInItsPlace) {
  moveTo(20);
  Rec r(top_);
  ASSERT_EQ(KVIEDITCOEDRECORD(top_, r.data()), 0);
  r.setName("Offen");
  ASSERT_EQ(EngWriteRecord(top_, r.data(), 1), 0);
  ASSERT_EQ(EngSaveCursorState(top_, 1, r.data()), 0);
  ASSERT_EQ(EngMoveToStart(top_), 0);
  std::vector<std::string> names;
  Rec row(top_);
  while (EngNextRecord(top_, 0, row.data(), nullptr) == 0) names.push_back(row.name());
  EXPECT_EQ(names, (std::vector<std::string>{"K10", "Offen", "K30"}));
  ASSERT_EQ(EngRestoreCursorState(top_, r.data()), 0);
  EXPECT_EQ(mode(), COED_MODE_EDIT);
  EXPECT_EQ(nameOf(20), "K20");
  ASSERT_EQ(KVICOMMITCOEDRECORD(top_, 1, 0, nullptr), 0);
  EXPECT_EQ(nameOf(20), "Offen");
}

// A pass whose edited record was deleted meanwhile ends with 0x2204.
TEST_F(CoeditPasses, EndOfPassNoticesTheEditedRecordIsGone) {
  moveTo(20);
  ASSERT_EQ(KVIEDITCOEDRECORD(top_, nullptr), 0);
  Rec r(top_);
  ASSERT_EQ(EngSaveCursorState(top_, 1, r.data()), 0);
  // Another cursor of this session (the record lock is this session's).
  ENGCUR other = nullptr;
  ASSERT_EQ(openTable(db_, "KUNDEN", &other), 0);
  Rec o(other);
  ASSERT_EQ(EngMoveToStart(other), 0);
  while (EngNextRecord(other, 0, o.data(), nullptr) == 0 && o.nr() != 20) {}
  ASSERT_EQ(EngDeleteRecord(other, nullptr), 0);
  EngCloseCursor(&other);
  EXPECT_EQ(EngRestoreCursorState(top_, r.data()), ENGERR_RECDELETED);
}

TEST_F(CoeditPasses, EndingTheRefreshLayerEndsAnOpenPass) {
  Rec r(top_);
  ASSERT_EQ(EngSaveCursorState(top_, 1, r.data()), 0);
  EXPECT_TRUE(coedit::refreshOf(top_)->passOpen);
  ASSERT_EQ(KVIENDREFRESH(&top_), 0);
  EXPECT_EQ(top_, coed_);
  EXPECT_EQ(coedit::coeditOf(coed_)->inPass, 0);
}

TEST_F(CoeditPasses, CursorWithARefreshLayerIsNotClosedThroughIt) {
  EXPECT_EQ(EngCloseCursor(&top_), ENGERR_NOTINSTATE);
  uint16_t m = 0;
  EXPECT_EQ(KVIGETCOEDMODE(top_, &m), 0);
  EXPECT_EQ(m, COED_MODE_BROWSE);
}

TEST_F(CoeditPasses, EndCallsRefuseTheWrongKindOfLayer) {
  ENGCUR h = top_;
  EXPECT_EQ(KVIENDCOED(&h), ENGERR_NOTINSTATE); // a refresh layer is on top
  h = coed_;
  EXPECT_EQ(KVIENDREFRESH(&h), ENGERR_NOTINSTATE);
  EXPECT_EQ(h, coed_);
}

TEST_F(CoeditPasses, IndexSwitchInBrowseModeKeepsTheLayer) {
  ENGCUR h = coed_;
  EXPECT_EQ(EngSwitchIndex(&top_, nullptr, nullptr, 0, 1), 0);
  EXPECT_EQ(EngSwitchIndex(&h, nullptr, nullptr, 0, 1), 0);
  EXPECT_EQ(h, coed_);
  moveTo(30);
  Rec r(top_);
  ASSERT_EQ(KVIEDITCOEDRECORD(top_, r.data()), 0);
  EXPECT_EQ(r.nr(), 30);
}

// A table with a memo field: BLOB writes while editing go to the pending
// image and reach the table with the post.
class CoeditBlobs : public EngineDir {
 protected:
  void createNotes() {
    ASSERT_EQ(engtest::createTable(db_, {"NOTIZEN",
                                         ENG_DRV_NATIVE,
                                         {{"NR", ENG_FLD_INT32}, {"NOTIZ", ENG_FLD_BLOB, 0, ENG_SUB_MEMO}},
                                         {engtest::primaryKey(1)}}),
              0);
  }
  // NOTIZEN with record 1, a coedit layer on a cursor over it, record 1
  // in an edit and its memo open on the pending image.
  // The edit runs in r (blobs belong to the record buffer they were opened in).
  void editNoteOfFirstRecord(ENGCUR *c, std::optional<Rec> &rec) {
    createNotes();
    ASSERT_EQ(openTable(db_, "NOTIZEN", c), 0);
    Rec &r = rec.emplace(*c);
    r.setNr(1);
    ASSERT_EQ(EngInsertRecord(*c, 0, r.data()), 0);
    ASSERT_EQ(KVIBEGINCOED(c), 0);
    ASSERT_EQ(EngMoveToStart(*c), 0);
    ASSERT_EQ(EngNextRecord(*c, 0, r.data(), nullptr), 0);
    ASSERT_EQ(KVIEDITCOEDRECORD(*c, r.data()), 0);
    ASSERT_EQ(EngOpenBlob(*c, r.data(), 2, ENG_OPEN_READWRITE), 0);
  }
  static std::string readNote(ENGCUR c, void *buf) {
    char text[16] = {0};
    uint32_t got = 0;
    ENGRESULT r = EngReadBlob(c, buf, 2, 0, sizeof text - 1, text, &got);
    EXPECT_TRUE(r == 0 || r == ENGERR_ENDOFBLOB) << r; // an empty memo has no bytes to read
    return std::string(text, r == 0 ? got : 0);
  }
};

// During a pass the pending edit's memo is read from the pending image
// whatever buffer the caller names; writing or truncating it is refused;
// closing closes what the pass opened on the image, once.
TEST_F(CoeditBlobs, PassesReadThePendingImagesMemoAndRefuseWrites) {
  ENGCUR c = nullptr;
  std::optional<Rec> edited;
  ASSERT_NO_FATAL_FAILURE(editNoteOfFirstRecord(&c, edited));
  Rec &r = *edited;
  ASSERT_EQ(EngWriteBlob(c, r.data(), 2, 0, 4, "Neu!"), 0);

  Rec saved(c), shown(c);
  ASSERT_EQ(EngSaveCursorState(c, 1, saved.data()), 0);
  EXPECT_EQ(EngWriteBlob(c, shown.data(), 2, 0, 1, "x"), ENGERR_NOTINSTATE);
  EXPECT_EQ(EngTruncateBlob(c, shown.data(), 2, 0), ENGERR_NOTINSTATE);
  EXPECT_EQ(EngOpenBlob(c, shown.data(), 2, ENG_OPEN_READONLY), 0); // already open on the image: fine
  EXPECT_EQ(readNote(c, shown.data()), "Neu!");
  EXPECT_EQ(EngCloseBlob(c, shown.data(), 2), 0);
  EXPECT_EQ(coedit::coeditOf(c)->passBlobField, 0);
  EXPECT_EQ(EngCloseBlob(c, shown.data(), 2), 0); // nothing left to close
  ASSERT_EQ(EngRestoreCursorState(c, saved.data()), 0);

  ASSERT_EQ(KVICOMMITCOEDRECORD(c, 1, 0, nullptr), 0);
  ASSERT_EQ(KVIENDCOED(&c), 0);
  Rec s(c);
  ASSERT_EQ(EngMoveToStart(c), 0);
  ASSERT_EQ(EngNextRecord(c, 0, s.data(), nullptr), 0);
  ASSERT_EQ(EngOpenBlob(c, s.data(), 2, ENG_OPEN_READONLY), 0);
  EXPECT_EQ(readNote(c, s.data()), "Neu!");
  EngCloseBlob(c, s.data(), 2);
  EngCloseCursor(&c);
}

// The pending image is a buffer of its own: a memo written during an edit
// that was cancelled, or the memo of the record edited before, does not
// travel with a later insert into the new record.
TEST_F(CoeditBlobs, AnInsertTakesNoMemoOfAnEarlierEdit) {
  createNotes();
  ENGCUR c = nullptr;
  ASSERT_EQ(openTable(db_, "NOTIZEN", &c), 0);
  ASSERT_EQ(KVIBEGINCOED(&c), 0);
  Rec r(c);
  r.setNr(1);
  ASSERT_EQ(EngInsertRecord(c, 0, r.data()), 0);
  ASSERT_EQ(KVICOMMITCOEDRECORD(c, 0, 0, nullptr), 0);
  struct Case {
    const char *what;
    bool insert; // the memo is written into a pending insert, else into an edit of record 1
    bool cancel; // the change is cancelled, else posted
    int32_t nr;
  };
  const Case cases[] = {{"after a cancelled memo write", false, true, 2},
                        {"after a posted memo write", false, false, 3},
                        {"after a cancelled insert with a memo", true, true, 4}};
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    ASSERT_EQ(EngMoveToStart(c), 0);
    ASSERT_EQ(EngNextRecord(c, 0, r.data(), nullptr), 0);
    if (k.insert) {
      Rec gone(c);
      gone.setNr(99);
      ASSERT_EQ(EngInsertRecord(c, 0, gone.data()), 0);
    } else {
      ASSERT_EQ(KVIEDITCOEDRECORD(c, r.data()), 0);
    }
    ASSERT_EQ(EngOpenBlob(c, r.data(), 2, ENG_OPEN_READWRITE), 0);
    ASSERT_EQ(EngWriteBlob(c, r.data(), 2, 0, 5, "Hallo"), 0);
    ASSERT_EQ(EngCloseBlob(c, r.data(), 2), 0);
    if (k.cancel) {
      ASSERT_EQ(KVIUNDOCOED(c), 0);
    } else {
      ASSERT_EQ(KVICOMMITCOEDRECORD(c, 1, 0, nullptr), 0);
    }
    Rec n(c);
    n.setNr(k.nr);
    ASSERT_EQ(EngInsertRecord(c, 0, n.data()), 0);
    ASSERT_EQ(KVICOMMITCOEDRECORD(c, 0, 0, nullptr), 0);
  }
  ASSERT_EQ(KVIENDCOED(&c), 0);
  std::vector<std::pair<int32_t, std::string>> notes;
  Rec s(c);
  ASSERT_EQ(EngMoveToStart(c), 0);
  while (EngNextRecord(c, 0, s.data(), nullptr) == 0) {
    ASSERT_EQ(EngOpenBlob(c, s.data(), 2, ENG_OPEN_READONLY), 0);
    notes.emplace_back(s.nr(), readNote(c, s.data()));
    EngCloseBlob(c, s.data(), 2);
  }
  EXPECT_EQ(notes, (std::vector<std::pair<int32_t, std::string>>{{1, "Hallo"}, {2, ""}, {3, ""}, {4, ""}}));
  EngCloseCursor(&c);
}

TEST_F(CoeditBlobs, WritesWhileEditingArePostedWithTheImage) {
  ENGCUR c = nullptr;
  std::optional<Rec> edited;
  ASSERT_NO_FATAL_FAILURE(editNoteOfFirstRecord(&c, edited));
  Rec &r = *edited;
  ASSERT_EQ(EngWriteBlob(c, r.data(), 2, 0, 5, "Hallo"), 0);
  ASSERT_EQ(EngCloseBlob(c, r.data(), 2), 0);
  ASSERT_EQ(KVICOMMITCOEDRECORD(c, 1, 0, nullptr), 0);
  ASSERT_EQ(KVIENDCOED(&c), 0);
  Rec s(c);
  ASSERT_EQ(EngMoveToStart(c), 0);
  ASSERT_EQ(EngNextRecord(c, 0, s.data(), nullptr), 0);
  ASSERT_EQ(EngOpenBlob(c, s.data(), 2, ENG_OPEN_READONLY), 0);
  char text[16] = {0};
  uint32_t got = 0;
  ASSERT_EQ(EngReadBlob(c, s.data(), 2, 0, sizeof text - 1, text, &got), 0);
  EXPECT_EQ(std::string(text, got), "Hallo");
  EngCloseBlob(c, s.data(), 2);
  EngCloseCursor(&c);
}

// The shared library exports the eight calls by name and keeps its own
// binding to itself: no start or stop wrappers, no engine stubs.
TEST(CoeditModule, ExportsOnlyTheEightCalls) {
  const char *b = std::getenv("CV_BUILD_DIR");
  std::string path = std::string(b ? b : ".") + "/lib/libcvcoedit.so";
  void *lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib) GTEST_SKIP() << dlerror();
  for (const char *name : {"KVIBEGINREFRESH", "KVIENDREFRESH", "KVIBEGINCOED", "KVIENDCOED",
                           "KVIEDITCOEDRECORD", "KVICOMMITCOEDRECORD", "KVIUNDOCOED", "KVIGETCOEDMODE"})
    EXPECT_NE(dlsym(lib, name), nullptr) << name;
  for (const char *name : {"EBinitEngine", "EBexitEngine", "EBunbindAll", "EngOpenTable", "EngNextRecord"})
    EXPECT_EQ(dlsym(lib, name), nullptr) << name;
  dlclose(lib);
}

// The library binds to the engine the host already runs, on its first
// call; unloading it unbinds its own copy of the binding and leaves the
// engine (and this program's binding) working.  Loaded a second time it
// binds again.
class CoeditLoaded : public EngineDir {};

TEST_F(CoeditLoaded, BindsToTheRunningEngineAndUnbindsWhenUnloaded) {
  const char *b = std::getenv("CV_BUILD_DIR");
  std::string path = std::string(b ? b : ".") + "/lib/libcvcoedit.so";
  ASSERT_EQ(createTable(db_, "KUNDEN"), 0);
  ENGCUR c = nullptr;
  ASSERT_EQ(openTable(db_, "KUNDEN", &c), 0);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    void *lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) GTEST_SKIP() << dlerror();
    auto begin = reinterpret_cast<ENGRESULT (*)(ENGCUR *)>(dlsym(lib, "KVIBEGINCOED"));
    auto end = reinterpret_cast<ENGRESULT (*)(ENGCUR *)>(dlsym(lib, "KVIENDCOED"));
    auto getMode = reinterpret_cast<ENGRESULT (*)(ENGCUR, uint16_t *)>(dlsym(lib, "KVIGETCOEDMODE"));
    ASSERT_TRUE(begin && end && getMode);
    ENGCUR top = c;
    ASSERT_EQ(begin(&top), 0);
    EXPECT_NE(top, c);
    uint16_t m = 0;
    EXPECT_EQ(getMode(top, &m), 0);
    EXPECT_EQ(m, COED_MODE_BROWSE);
    ASSERT_EQ(end(&top), 0);
    EXPECT_EQ(top, c);
    dlclose(lib);
    uint32_t n = 99;
    EXPECT_EQ(EngRecordCount(c, &n), 0);
    EXPECT_EQ(n, 0u);
  }
  EXPECT_EQ(EngCloseCursor(&c), 0);
}

class CoeditPending : public Layered {
 protected:
  void SetUp() override {
    Layered::SetUp();
    build(3, false);
  }
  uint32_t seqNo() {
    uint32_t n = 0;
    EXPECT_EQ(coedit::slotCall<ENGM_GETU32>(top_, ENGSLOT_GETSEQNO, &n), 0);
    return n;
  }
};

// A pending insert counts in the record count; its sequence number is the
// one of the row it was begun on, or the new count when it was begun after
// the last record; read with record properties it reports that number.
TEST_F(CoeditPending, InsertSequenceNumbersAndCounts) {
  struct Case {
    int32_t at; // 0: after the last record
    uint32_t seq;
  } cases[] = {{20, 2}, {10, 1}, {0, 4}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.at);
    if (c.at) {
      moveTo(c.at);
    } else {
      ASSERT_EQ(EngMoveToEnd(top_), 0);
    }
    Rec r(base_, 99, "Neu");
    ASSERT_EQ(EngInsertRecord(top_, 0, r.data()), 0);
    uint32_t n = 0;
    ASSERT_EQ(EngRecordCount(top_, &n), 0);
    EXPECT_EQ(n, 4u);
    EXPECT_EQ(seqNo(), c.seq);
    ENGRECPROPS props{};
    Rec cur(top_);
    ASSERT_EQ(EngReadRecord(top_, 0, cur.data(), &props), 0);
    EXPECT_EQ(props.seqNum, c.seq);
    EXPECT_EQ(cur.nr(), 99);
    ASSERT_EQ(KVIUNDOCOED(top_), 0); // cancels the insert
    EXPECT_EQ(contents().size(), 3u);
  }
}

// During a pass the rows re-read around a pending insert are numbered with
// the insert in its place: the rows after it count one more, and an insert
// begun after the last record is numbered last.
TEST_F(CoeditPending, InsertSequenceNumbersDuringAPass) {
  struct Case {
    int32_t at; // 0: after the last record
    int32_t nr;
    std::vector<std::pair<int32_t, uint32_t>> rows;
  };
  const Case cases[] = {
      {20, 15, {{10, 1}, {15, 2}, {20, 3}, {30, 4}}},
      {0, 99, {{10, 1}, {20, 2}, {30, 3}, {99, 4}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.at);
    if (c.at) {
      moveTo(c.at);
    } else {
      ASSERT_EQ(EngMoveToEnd(top_), 0);
    }
    Rec r(base_, c.nr, "Neu");
    ASSERT_EQ(EngInsertRecord(top_, 0, r.data()), 0);
    Rec saved(base_);
    ASSERT_EQ(EngSaveCursorState(top_, 1, saved.data()), 0);
    ASSERT_EQ(EngMoveToStart(top_), 0);
    std::vector<std::pair<int32_t, uint32_t>> seen, props;
    Rec row(base_);
    ENGRECPROPS p{};
    while (seen.size() < 10 && EngNextRecord(top_, 0, row.data(), &p) == 0) {
      seen.emplace_back(row.nr(), seqNo());
      props.emplace_back(row.nr(), p.seqNum);
    }
    EXPECT_EQ(seen, c.rows);
    EXPECT_EQ(props, c.rows);
    ASSERT_EQ(EngRestoreCursorState(top_, saved.data()), 0);
    EXPECT_EQ(mode(), COED_MODE_INSERT);
    ASSERT_EQ(KVIUNDOCOED(top_), 0);
    EXPECT_EQ(contents().size(), 3u);
  }
}

// The engine's record-lock and end-of-edit steps post a pending edit; the
// end-of-edit step goes on editing the posted record.
TEST_F(CoeditPending, LockAndEndOfEditStepsPostThePendingEdit) {
  moveTo(10);
  Rec r(top_);
  ASSERT_EQ(KVIEDITCOEDRECORD(top_, r.data()), 0);
  r.setName("Schritt");
  ASSERT_EQ(EngWriteRecord(top_, r.data(), 1), 0);
  ASSERT_EQ(EngCursorOp65(top_, 0), 0);
  EXPECT_EQ(nameOf(10), "Schritt");
  EXPECT_EQ(mode(), COED_MODE_EDIT);
  r.setName("Zwei");
  ASSERT_EQ(EngWriteRecord(top_, r.data(), 1), 0);
  ASSERT_EQ(coedit::slotCall<ENGM_SETWORD>(top_, ENGSLOT_LOCKSTEP, uint16_t(0)), 0);
  EXPECT_EQ(nameOf(10), "Zwei");
  EXPECT_EQ(mode(), COED_MODE_BROWSE);
}

TEST_F(CoeditPending, LayoutChangesAreRefusedWhilePending) {
  moveTo(10);
  ASSERT_EQ(KVIEDITCOEDRECORD(top_, nullptr), 0);
  FLDDESC d[3] = {};
  ASSERT_EQ(EngGetFieldDescs(top_, d), 0);
  EXPECT_EQ(EngSetFieldLayout(top_, 3, d), ENGERR_NOTINSTATE);
  EXPECT_EQ(mode(), COED_MODE_EDIT);
}

// Buffers that cannot be had: the begin answers 0x2501 and leaves the
// cursor as it was; a pass that gets no buffer is not opened.
TEST_F(CoeditPending, OutOfMemoryLeavesNothingHalfDone) {
  ENGCUR h = base_;
  ASSERT_EQ(EngTestFailNext("EngMemAllocArray", ENGERR_NOMEMORY, 1), 0);
  EXPECT_EQ(KVIBEGINCOED(&h), ENGERR_NOMEMORY);
  EXPECT_EQ(h, base_);
  uint16_t m = 9;
  EXPECT_EQ(KVIGETCOEDMODE(h, &m), 0);
  EXPECT_EQ(m, 0);

  ASSERT_EQ(KVIBEGINREFRESH(&top_), 0);
  Rec r(top_);
  ASSERT_EQ(EngTestFailNext("EngMemAlloc", ENGERR_NOMEMORY, 1), 0);
  EXPECT_EQ(EngSaveCursorState(top_, 1, r.data()), ENGERR_NOMEMORY);
  EXPECT_EQ(coedit::refreshOf(top_)->passOpen, 0);
  EXPECT_EQ(EngSaveCursorState(top_, 1, r.data()), 0);
  EXPECT_EQ(EngRestoreCursorState(top_, r.data()), 0);

  // An index switch whose new bookmarks cannot be had switches back.
  ASSERT_EQ(EngTestFailNext("EngMemAllocArray", ENGERR_NOMEMORY, 1), 0);
  EXPECT_EQ(EngSwitchIndex(&top_, nullptr, nullptr, 0, 1), ENGERR_NOMEMORY);
  moveTo(20);
  ASSERT_EQ(KVIEDITCOEDRECORD(top_, nullptr), 0);
  ASSERT_EQ(KVICOMMITCOEDRECORD(top_, 1, 0, nullptr), 0);
}

// A pop the engine refuses is reported, and the layer stays in place and
// usable (its buffers are freed only after a pop succeeded).
TEST_F(CoeditPending, RefusedPopsAreReported) {
  ASSERT_EQ(KVIBEGINREFRESH(&top_), 0);
  ENGCUR refresh = top_;
  ASSERT_EQ(EngTestFailNext("EngPopCursorLayer", ENGERR_NOTINSTATE, 1), 0);
  EXPECT_EQ(KVIENDREFRESH(&top_), ENGERR_NOTINSTATE);
  EXPECT_EQ(top_, refresh);
  ASSERT_EQ(KVIENDREFRESH(&top_), 0);
  ASSERT_EQ(top_, coed_);
  moveTo(10);
  ASSERT_EQ(KVIEDITCOEDRECORD(top_, nullptr), 0);
  ASSERT_EQ(EngTestFailNext("EngPopCursorLayer", ENGERR_NOTINSTATE, 1), 0);
  EXPECT_EQ(KVIENDCOED(&top_), ENGERR_NOTINSTATE);
  EXPECT_EQ(top_, coed_);
  EXPECT_EQ(mode(), COED_MODE_EDIT);
  ASSERT_EQ(KVICOMMITCOEDRECORD(top_, 1, 0, nullptr), 0);
}

// The row window asked of a coedit layer while an insert is pending: where
// the cursor below grants fewer rows than asked, the pending row makes one
// more, on the side where the pass shows it.
struct WindowCase {
  const char *what;
  uint16_t inPass;
  int16_t relative;
  uint16_t atPending, insertAtEnd, mode;
  uint16_t grantB, grantA; // what the cursor below grants of 3 before, 4 after
  uint16_t wantB, wantA;
};

ENGRESULT grantingWindow(ENGCUR c, uint16_t *before, uint16_t *after);
uint16_t gGrantB, gGrantA;
ENGRESULT grantingWindow(ENGCUR, uint16_t *before, uint16_t *after) {
  *before = std::min(*before, gGrantB);
  *after = std::min(*after, gGrantA);
  return 0;
}

TEST(CoeditInsertWindow, PendingRowFillsAShortWindow) {
  const WindowCase cases[] = {
      {"all granted", 0, 0, 0, 0, 3, 3, 4, 3, 4},
      {"short after, insert in the middle", 0, 0, 0, 0, 3, 3, 2, 3, 3},
      {"short after, insert at the end", 0, 0, 0, 1, 3, 3, 2, 3, 2},
      {"pass after the insert, short before", 1, 1, 0, 0, 3, 1, 4, 2, 4},
      {"pass after, shown the insert, short after", 1, 1, 1, 0, 3, 3, 2, 3, 3},
      {"pass after, shown the insert at the end", 1, 1, 1, 1, 3, 3, 2, 3, 2},
      {"pass before the insert at the end", 1, -1, 0, 1, 3, 3, 2, 3, 3},
      {"pass on the insert at the end", 1, 0, 1, 1, 3, 3, 2, 3, 2},
      {"editing: as granted", 0, 0, 0, 0, 2, 3, 2, 3, 2},
  };
  ENGMETHODTABLE lowerTable{};
  lowerTable.slot[ENGSLOT_SETROWWINDOW] = reinterpret_cast<ENGMETHOD>(&grantingWindow);
  ENGLAYERHEAD lower{};
  lower.methods = &lowerTable;
  lower.self = &lower;
  ENGMETHODTABLE table{};
  const ENGMETHOD *m = coedit::coeditLayerMethods();
  for (int i = 0; i < ENG_METHOD_SLOTS; ++i) table.slot[i] = m[i];
  std::vector<uint8_t> mem(sizeof(ENGLAYERHEAD) + sizeof(coedit::CoeditState), 0);
  auto *layer = reinterpret_cast<ENGLAYERHEAD *>(mem.data());
  layer->methods = &table;
  layer->self = layer;
  layer->kind = ENG_LAYER_COEDIT;
  layer->lower = &lower;
  auto *s = coedit::coeditOf(layer);
  for (const WindowCase &c : cases) {
    SCOPED_TRACE(c.what);
    s->mode = c.mode;
    s->inPass = c.inPass;
    s->relative = c.relative;
    s->atPending = c.atPending;
    s->insertAtEnd = c.insertAtEnd;
    gGrantB = c.grantB;
    gGrantA = c.grantA;
    uint16_t b = 3, a = 4;
    ASSERT_EQ(coedit::slotCall<ENGM_SETROWWINDOW>(layer, ENGSLOT_SETROWWINDOW, &b, &a), 0);
    EXPECT_EQ(b, c.wantB);
    EXPECT_EQ(a, c.wantA);
  }
}

} // namespace
