// The open's questions on real engine tables: the password of a protected
// table asked through the runtime's dialog (given, wrong, cancelled, not
// asked without interaction), another table chosen through the file
// dialog for a table that is gone, and the exact order of the calls that
// close a layered, tied master/detail model.
#include "boundtest.h"
#include "tablelinktest.h"

#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace formtest;

namespace {

// Calls of the close recorded in order (KVI* by interposing the layer
// library's exports, engine entries through the binding's slots).
std::vector<std::string> *g_calls = nullptr;

// Does nothing while g_calls is null. The interposed exports below stay in place for the whole
// program, so calls made by other tests or during a test's setup pass through unrecorded.
void record(const char *name) {
  if (g_calls) g_calls->push_back(name);
}

// RTLD_NEXT starts the search after this program, so the lookup finds the layer library's own
// function. A plain call by name would come back to the interposing one and recurse without end.
template <class Fn> Fn realEntry(const char *name) { return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name)); }

} // namespace

// With C linkage and the export's exact name this definition is found ahead of the library's. The
// real address is looked up on the first call and kept in the static; argument and result pass
// through unchanged.
extern "C" ENGRESULT KVIENDREFRESH(ENGCUR *cursor) {
  record("KVIENDREFRESH");
  static auto real = realEntry<ENGRESULT (*)(ENGCUR *)>("KVIENDREFRESH");
  return real(cursor);
}

extern "C" ENGRESULT KVIENDCOED(ENGCUR *cursor) {
  record("KVIENDCOED");
  static auto real = realEntry<ENGRESULT (*)(ENGCUR *)>("KVIENDCOED");
  return real(cursor);
}

namespace {

class TableRecovery : public tltest::TableLinkFixture {
 protected:
  // A password once given stays known to the engine after a table is closed, so it is dropped
  // here. Otherwise a later test would open GEHEIM without seeing a dialog.
  void TearDown() override {
    EngDropPassword("Geheim");
    TableLinkFixture::TearDown();
  }
  void protectedTable() {
    engtest::TableDef t{"GEHEIM", ENG_DRV_NATIVE, {{"Nr", ENG_FLD_INT32}}, {engtest::primaryKey(1)}};
    t.password = "Geheim";
    ASSERT_EQ(engtest::createTable(db_, t), 0);
  }
  // Answers the password dialogs with the texts in turn (empty: cancel).
  void passwords(std::vector<std::string> answers) {
    // Starts the count and the answers afresh, so a test can call this again before a second open
    // and have the first text used again.
    asked_ = 0;
    // The answers are captured by value because the handler runs long after this call has
    // returned; asked_ is reached through the fixture.
    dialog_ = [this, answers](const CvDialogInfo &info) {
      EXPECT_EQ(info.caption, "Kennwort");
      size_t i = static_cast<size_t>(asked_++);
      // Running out of answers counts as a cancel, so {} and {""} act alike. With {"falsch",
      // "Geheim"} dialog 0 gets the wrong text and dialog 1 the right one; a third would be
      // cancelled, which keeps an open that goes on asking from looping.
      if (i >= answers.size() || answers[i].empty()) {
        CvDriverPress(info.hwnd, IDCANCEL);
      } else {
        CvDriverType(info.hwnd, SRV_PWD_EDIT, answers[i].c_str());
        CvDriverPress(info.hwnd, IDOK);
      }
      return false;
    };
  }
  // Password dialogs seen since the last passwords() call, and at the same time the index of the
  // next answer.
  int asked_ = 0;
};

TEST_F(TableRecovery, PasswordOfAProtectedTable) {
  protectedTable();
  struct Case {
    const char *what;
    std::vector<std::string> answers;
    uint16_t flags;
    uint16_t result;
    int asked;
  } cases[] = {
      {"the right password opens it", {"Geheim"}, OT_DATA, 0, 1},
      {"a wrong one asks again", {"falsch", "Geheim"}, OT_DATA, 0, 2},
      {"a cancel ends the open", {""}, OT_DATA, ENGERR_NOTSUFFRIGHTS, 1},
      {"an empty answer gives no password", {}, OT_DATA, ENGERR_NOTSUFFRIGHTS, 1},
      {"no question without interaction", {"Geheim"}, OT_DATA | OT_NOINTERACTION, ENGERR_NOTSUFFRIGHTS, 0},
  };
  for (const Case &c : cases) {
    // Without this the right password from the case before would still be known: the second case
    // would open at once with 0 questions instead of 2.
    EngDropPassword("Geheim");
    passwords(c.answers);
    TABLELINK *l = FMCREATETABLELINK(session_, "GEHEIM");
    doc_->dataModel = l;
    FMSETTABLESESSION(doc_, l);
    EXPECT_EQ(FMOPENTABLE(l, c.flags), c.result) << c.what;
    EXPECT_EQ(asked_, c.asked) << c.what;
    // Ties the cursor to the result: an open that succeeds leaves one, a refused one leaves null.
    EXPECT_EQ(l->cursor != nullptr, c.result == 0) << c.what;
    EXPECT_FALSE(l->mode & LM_OPENFAILED) << c.what << ": a refused password may be tried again";
    // The link goes with the model, so l must not be used after this; the next case creates its
    // own.
    FMfreeDataModel(doc_);
  }
}

TEST_F(TableRecovery, AnAnswerScriptGivesThePassword) {
  protectedTable();
  std::string script = work_->path() + "/answers.txt";
  std::FILE *f = std::fopen(script.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("dialog \"Kennwort\" | set 101 \"Geheim\" | press OK\n", f);
  std::fclose(f);
  // passwords() is not called in this test: the dialog is answered by the script, whose single
  // line serves a single dialog.
  ASSERT_TRUE(CvInstallAnswerFile(script.c_str()));
  TABLELINK *l = FMCREATETABLELINK(session_, "GEHEIM");
  doc_->dataModel = l;
  FMSETTABLESESSION(doc_, l);
  EXPECT_EQ(FMOPENTABLE(l, OT_DATA), 0);
  FMCLOSETABLE(l);
  // Closing the link is not enough to bring the dialog back. The engine has to forget the password
  // as well, or the second open would succeed without a question.
  EngDropPassword("Geheim");
  EXPECT_EQ(FMOPENTABLE(l, OT_DATA), ENGERR_NOTSUFFRIGHTS) << "the script's line is used up: OK with no text";
}

TEST_F(TableRecovery, RefusedPasswordLeavesTheWholeModelClosed) {
  protectedTable();
  // The protected table is added last, as a sibling of the master. The master and its detail need
  // no password, so the null cursors below show that one refusal undoes the whole open.
  TABLELINK *m = masterDetail();
  TABLELINK *g = FMCREATETABLELINK(session_, "GEHEIM");
  FMADDTABLELINK(g, m, 0);
  FMSETTABLESESSION(doc_, m);
  passwords({""});
  EXPECT_EQ(FMOPENALLTABLES(doc_), ENGERR_NOTSUFFRIGHTS);
  for (TABLELINK *l : {m, m->oneToMany, g}) EXPECT_EQ(l->cursor, nullptr);
  EXPECT_EQ(m->next, g) << "the link stays in the model for the next try";
  // Sets the count back to 0, so the text is used for the first dialog of the second try.
  passwords({"Geheim"});
  EXPECT_EQ(FMOPENALLTABLES(doc_), 0);
  EXPECT_NE(g->cursor, nullptr);
}

TEST_F(TableRecovery, AnotherTableForOneThatIsGone) {
  struct Case {
    const char *what;
    int answer;
    std::vector<std::string> files;
    uint16_t result;
    const char *table; // the link's table afterwards
    bool cancelled;    // the document's load-cancelled bit
  } cases[] = {
      {"no: the link fails", IDNO, {}, FMERR_TABLESNOTOPENED, "KUNDEN.DB", true},
      {"yes, dialog cancelled", IDYES, {}, FMERR_CANCELLED, "KUNDEN.DB", true},
      {"yes, a table chosen", IDYES, {"KUNDEN2.DB"}, 0, "KUNDEN2.DB", false},
      {"a table another link shows, then another",
       IDYES,
       {"AUFTRAG.DB", "KUNDEN2.DB"},
       0,
       "KUNDEN2.DB",
       false},
  };
  namespace fs = std::filesystem;
  for (const Case &c : cases) {
    // The document outlives the cases. A cancelled bit left by the first two would fail the third,
    // and a changed bit left by the third would let the fourth pass without setting it.
    doc_->docFlags2 &= static_cast<uint16_t>(~(DF2_LOADCANCELLED | DF2_CHANGED));
    TABLELINK *m = masterDetail();
    // Opening once gives the link its table information. A link that never had any fails without
    // asking the user, and none of these answers would be used.
    ASSERT_EQ(FMOPENALLTABLES(doc_), 0) << c.what;
    FMCLOSEALLTABLES(doc_);
    // The table vanishes under its old name, and the same file under the new name serves as a
    // replacement with matching fields.
    fs::rename(work_->path() + "/KUNDEN.DB", work_->path() + "/KUNDEN2.DB");
    answer_ = c.answer;
    files_.clear();
    // Each entry answers one file dialog with a full path; an empty list means the dialog is
    // cancelled.
    for (const std::string &f : c.files) files_.push_back(work_->path() + "/" + f);
    fileDialogs_ = 0;
    EXPECT_EQ(FMOPENTABLE(m, OT_DATA), c.result) << c.what;
    // The link may hold a full path, so the part after the last slash is compared. Without a slash
    // find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole name.
    std::string name = m->tableName;
    EXPECT_EQ(name.substr(name.find_last_of('/') + 1), c.table) << c.what;
    EXPECT_EQ((doc_->docFlags2 & DF2_LOADCANCELLED) != 0, c.cancelled) << c.what;
    EXPECT_EQ(m->cursor != nullptr, c.result == 0) << c.what;
    if (!c.result) {
      EXPECT_TRUE(doc_->docFlags2 & DF2_CHANGED) << c.what << ": the document names another table now";
      // The first box is the question about the missing table. One chosen file gives 1; AUFTRAG.DB
      // followed by KUNDEN2.DB gives 2, the second box being the refusal of AUFTRAG.DB.
      EXPECT_EQ(questions_.size(), c.files.size()) << c.what << ": one refusal box per table in use";
    }
    // No dialog after "no". After "yes" there is at least one, since max(0, 1) = 1 covers the
    // cancelled dialog, and two files need two.
    EXPECT_EQ(fileDialogs_, c.answer == IDYES ? static_cast<int>(std::max<size_t>(c.files.size(), 1)) : 0)
        << c.what;
    questions_.clear();
    // A successful case still has KUNDEN2.DB open, so the model is freed before the file gets its
    // old name back for the next masterDetail().
    FMfreeDataModel(doc_);
    fs::rename(work_->path() + "/KUNDEN2.DB", work_->path() + "/KUNDEN.DB");
  }
}

TEST_F(TableRecovery, LinksWhoseOpenFailedLeaveTheModelAndTheirObjects) {
  boundtest::BoundObjects objects;
  TABLELINK *m = masterDetail();
  ASSERT_EQ(FMOPENALLTABLES(doc_), 0);
  FMCLOSEALLTABLES(doc_);
  TABLELINK *gone = FMCREATETABLELINK(session_, "WEG");
  gone->mode |= LM_INFOLOADED; // it had table information: the user is asked
  FMADDTABLELINK(gone, m, 0);
  FMSETTABLESESSION(doc_, m);
  FORMOBJ *onGone = add(doc_, &FieldClass, 0, 0, 10, 10), *onMaster = add(doc_, &FieldClass, 0, 0, 10, 10);
  // One object on the failing link and one on the healthy master, so the test sees both who is
  // told and who is left alone.
  boundtest::bound()[onGone] = {gone, 1};
  boundtest::bound()[onMaster] = {m, 1};
  answer_ = IDNO;
  EXPECT_EQ(FMOPENALLTABLES(doc_), FMERR_TABLESNOTOPENED);
  EXPECT_EQ(m->next, nullptr) << "the failed link is dropped";
  EXPECT_EQ(boundtest::told()[onGone], std::vector<std::string>{"link removed"});
  EXPECT_TRUE(boundtest::told()[onMaster].empty());
  // Three links went in and the dropped one is no longer counted, which leaves the master and its
  // detail.
  EXPECT_EQ(doc_->linkCount, 2);
}

TEST_F(TableRecovery, OpenAllLinksOpensAndTiesASubtree) {
  TABLELINK *m = masterDetail();
  EXPECT_EQ(FMOPENALLLINKS(m), 0);
  EXPECT_NE(m->cursor, nullptr);
  EXPECT_TRUE(m->oneToMany->mode & LM_LINKED);
  EXPECT_EQ(m->oneToMany->mode & (LM_COEDIT | LM_REFRESH), 0) << "no layers: that is the data mode's";
  EXPECT_EQ(m->props.openMode, ENG_OPEN_READWRITE);
}

TEST_F(TableRecovery, QueryLinkOfAQueryFile) {
  TABLELINK *q = FMCREATETABLELINK(session_, "ABFRAGE.QBE");
  doc_->dataModel = q;
  FMSETTABLESESSION(doc_, q);
  // No LM_INFOLOADED yet, so the open gives its error at once and the user is not asked.
  EXPECT_EQ(FMOPENTABLE(q, OT_DATA), FMERR_QUERYNOTOPEN);
  EXPECT_TRUE(q->linkFlags & TL_QUERY) << "named by a query file";
  EXPECT_TRUE(questions_.empty()) << "a link that never had table information is not asked about";
  // One that had: another table may take its place, and the load goes on.
  q->mode |= LM_INFOLOADED;
  answer_ = IDYES;
  files_ = {work_->path() + "/KUNDEN.DB"};
  EXPECT_EQ(FMOPENTABLE(q, OT_DATA), 0);
  // The flag follows the link's present name: it was set for ABFRAGE.QBE and is cleared once
  // KUNDEN.DB takes its place.
  EXPECT_FALSE(q->linkFlags & TL_QUERY);
  EXPECT_NE(q->cursor, nullptr);
  EXPECT_FALSE(doc_->docFlags2 & DF2_LOADCANCELLED);
}

// Engine entries of the close, through the binding's slots.
ENGFN_EngUnlinkDetail *real_EngUnlinkDetail = nullptr;
// These pointers hold what patch() took out of the slots. The traced functions forward to them,
// and the same values restore the slots after the close.
ENGFN_EngLeaveLinkMode *real_EngLeaveLinkMode = nullptr;
ENGFN_EngCloseCursor *real_EngCloseCursor = nullptr;
ENGFN_EngSetNotify *real_EngSetNotify = nullptr;

ENGRESULT tracedUnlink(ENGCUR c) {
  record("EngUnlinkDetail");
  return real_EngUnlinkDetail(c);
}
ENGRESULT tracedLeave(ENGCUR *c) {
  record("EngLeaveLinkMode");
  return real_EngLeaveLinkMode(c);
}
ENGRESULT tracedClose(ENGCUR *c) {
  record("EngCloseCursor");
  return real_EngCloseCursor(c);
}
ENGRESULT tracedNotify(ENGCUR c, uint16_t kind, uintptr_t data, uint16_t size, void *info, ENGNOTIFYPROC p) {
  // A null procedure takes a callback off, and just that is recorded; registrations pass silently.
  // A kind other than NOTICE_TABLECHANGED is written down as callback 18.
  if (!p) record(kind == NOTICE_TABLECHANGED ? "callback 5 off" : "callback 18 off");
  return real_EngSetNotify(c, kind, data, size, info, p);
}

// Swaps the slot's target and returns the former one, so the same function installs a tracer and
// puts the real entry back. The slot must be bound already, or the value returned would not be the
// engine's entry.
template <class Fn> Fn patch(uint16_t ordinal, Fn traced) {
  ENGSLOT *slot = EBslotOfOrdinal(ordinal);
  Fn real = reinterpret_cast<Fn>(slot->target);
  slot->target = reinterpret_cast<void *>(traced);
  return real;
}

TEST_F(TableRecovery, CloseCallsComeInReverseOrderOfTheOpen) {
  TABLELINK *m = masterDetail();
  ASSERT_EQ(FMOPENALLTABLES(doc_), 0);
  // Every slot used below is bound by now (the open called each entry).
  ASSERT_TRUE(EBisSlotBound(ENGORD_EngCloseCursor));
  // A null cursor is enough here, as the two calls are made for their binding and their results
  // are ignored. They come before g_calls is set and stay out of the record.
  ENGCUR none = nullptr;
  EngUnlinkDetail(none); // binds the slots the open did not call
  EngLeaveLinkMode(&none);
  real_EngUnlinkDetail = patch(ENGORD_EngUnlinkDetail, &tracedUnlink);
  real_EngLeaveLinkMode = patch(ENGORD_EngLeaveLinkMode, &tracedLeave);
  real_EngCloseCursor = patch(ENGORD_EngCloseCursor, &tracedClose);
  real_EngSetNotify = patch(ENGORD_EngSetNotify, &tracedNotify);
  std::vector<std::string> calls;
  g_calls = &calls;
  FMCLOSEALLTABLES(doc_);
  // calls is local to this test while the interposed exports remain, so a pointer left behind
  // would have later closes write into a dead vector.
  g_calls = nullptr;
  patch(ENGORD_EngUnlinkDetail, real_EngUnlinkDetail);
  patch(ENGORD_EngLeaveLinkMode, real_EngLeaveLinkMode);
  patch(ENGORD_EngCloseCursor, real_EngCloseCursor);
  patch(ENGORD_EngSetNotify, real_EngSetNotify);
  // The detail first (children before their master), each: callbacks,
  // refresh layer, tie, link mode, coedit layer, cursor.
  std::vector<std::string> one = {"callback 18 off",  "callback 5 off", "KVIENDREFRESH", "EngUnlinkDetail",
                                  "EngLeaveLinkMode", "KVIENDCOED",     "EngCloseCursor"};
  // Copied before the erase, so the detail keeps all 7 calls. The master then loses index 3,
  // EngUnlinkDetail, and adds 6, which makes 13 in all. Leaving link mode is still expected of the
  // master.
  std::vector<std::string> expected = one;
  one.erase(one.begin() + 3); // the master is tied to nothing
  expected.insert(expected.end(), one.begin(), one.end());
  EXPECT_EQ(calls, expected);
  EXPECT_EQ(m->cursor, nullptr);
}

} // namespace
