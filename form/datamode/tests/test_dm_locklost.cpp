// A record that the form holds locked is deleted through a second
// connection of the same session (another form of the host on the same
// table: the lock is the session's, so the delete goes through) while a
// refresh snapshot is open. The end of the snapshot posts FDM_LOCKLOST to
// the document's window; the window cancels the edit through the cancel
// action of the objects that show the link, re-reads the link with
// resynchronisation and sends them the resynchronised notice. The lock
// never outlives the record, even where the cancel action is refused.
#include "dmtest.h"

#include "fmactions.h"
#include "fmevents.h"

#include <windows.h>

#include <algorithm>

using datatest::Rows;

namespace {

using formtest::recordActions;
std::vector<formtest::RaisedAction> &g_actions = formtest::actionsRaised();

typedef LRESULT (*DOC_WNDPROC)(void *document, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

class LockLost : public dmtest::RunningForm {
 protected:
  void SetUp() override {
    RunningForm::SetUp();
    doc_->runFlags |= RF_CODEATTACHED | RF_LANGEVENTS; // events reach the document
    doc_->runModeFlags |= RMF_EVENTSLIVE;
    window_ = CreateWindow("STATIC", "form", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                           nullptr);
    doc_->window = reinterpret_cast<uintptr_t>(window_);
    addCustomers({{10, "Abel"}, {20, "Berg"}, {30, "Cornelius"}});
    k_ = open();
    ASSERT_EQ(FDMmoveRecord(doc_, nullptr, k_, MV_REGIONROW, 0, MV_FIRST), 0);
    ASSERT_EQ(FDMmoveRecord(doc_, nullptr, k_, MV_REGIONROW, 1, 0), 0);
    ASSERT_EQ(number(k_, 1), 20);
    Rs2SetMethodHook(recordActions);
    g_actions.clear();
  }
  void TearDown() override {
    Rs2SetMethodHook(nullptr);
    doc_->window = 0;
    if (window_) DestroyWindow(window_);
    RunningForm::TearDown();
  }
  // A second cursor of the same session deletes the record with the key.
  void deleteElsewhere(int32_t key) {
    ENGCUR c = nullptr;
    ASSERT_EQ(engtest::openTable(db_, "KUNDEN", &c), 0);
    engtest::Record r(c);
    bool found = false;
    while (!found && EngNextRecord(c, 0, r.data(), nullptr) == 0) found = r.get<int32_t>(1) == key;
    ASSERT_TRUE(found);
    EXPECT_EQ(EngDeleteRecord(c, nullptr), 0) << "the lock is this session's";
    EngCloseCursor(&c);
  }
  // The message the end of the snapshot posted, or 0.
  LPARAM takeLockLost() {
    MSG m{};
    if (!PeekMessage(&m, window_, FDM_LOCKLOST, FDM_LOCKLOST, PM_REMOVE)) return 0;
    return m.lParam;
  }
  LRESULT deliver(LPARAM link) {
    auto proc = Rs2Slot<DOC_WNDPROC>(doc_->head.cls, SLOT_Form_WndProc);
    return proc ? proc(doc_, window_, FDM_LOCKLOST, 0, link) : -1;
  }
  std::vector<uint16_t> actionsOn(void *target) const {
    std::vector<uint16_t> codes;
    for (auto &[t, code] : g_actions)
      if (t == target) codes.push_back(code);
    return codes;
  }

  HWND window_ = nullptr;
  TABLELINK *k_ = nullptr;
};

TEST_F(LockLost, TheVanishedLockedRecordIsCancelledAndTheLinkResynchronised) {
  struct Case {
    const char *what;
    bool editMode; // without it the cancel action is refused (press F9)
  } cases[] = {
      {"the cancel action takes the edit", true},
      {"a refused cancel still gives the lock up", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(FDMmoveRecord(doc_, nullptr, k_, MV_REGIONROW, 0, MV_FIRST), 0);
    ASSERT_EQ(FDMmoveRecord(doc_, nullptr, k_, MV_REGIONROW, 1, 0), 0);
    ASSERT_EQ(number(k_, 1), 20);
    ASSERT_EQ(FMFIELDPUT(k_, 2, "Mein"), 0);
    ASSERT_TRUE(k_->state & RS_LOCKED);
    g_actions.clear();

    ASSERT_EQ(FDMENTERREFRESH(k_), 0);
    deleteElsewhere(20);
    FDMEXITREFRESH(k_);
    EXPECT_TRUE(k_->mode & LM_REFRESHPENDING) << "a cancel is owed";
    LPARAM posted = takeLockLost();
    ASSERT_EQ(posted, reinterpret_cast<LPARAM>(k_)) << "the window is told with the link";

    if (!c.editMode) doc_->runFlags &= uint16_t(~RF_EDITMODE);
    deliver(posted);
    doc_->runFlags |= RF_EDITMODE;
    // No region: the document takes the cancel first and the notice last
    // (the re-read's own record notice comes between).
    std::vector<uint16_t> told = actionsOn(doc_);
    ASSERT_GE(told.size(), 2u);
    EXPECT_EQ(told.front(), ACT_CANCEL_RECORD);
    EXPECT_EQ(told.back(), ACT_NOTE_RESYNCHED);
    EXPECT_EQ(std::count(told.begin(), told.end(), ACT_NOTE_RESYNCHED), 1);
    EXPECT_FALSE(k_->state & RS_LOCKED) << "the lock went with the record";
    EXPECT_FALSE(k_->mode & LM_REFRESHPENDING);
    EXPECT_TRUE(k_->state & RS_VALID) << "the link was read again";
    EXPECT_EQ(number(k_, 1), 30) << "the record gave way to its neighbour";
    EXPECT_EQ(stored("KUNDEN"), (Rows{{10, "Abel"}, {30, "Cornelius"}})) << "the edit was not posted";

    g_actions.clear();
    deliver(posted);
    EXPECT_TRUE(g_actions.empty()) << "a second message finds nothing owed";
    addCustomers({{20, "Berg"}}); // for the next case
  }
}

TEST_F(LockLost, AnUnlockedRecordIsReadAgainWithoutMessage) {
  ASSERT_EQ(FDMENTERREFRESH(k_), 0);
  deleteElsewhere(20);
  FDMEXITREFRESH(k_);
  EXPECT_EQ(takeLockLost(), 0) << "nothing to cancel";
  EXPECT_FALSE(k_->mode & LM_REFRESHPENDING);
}

TEST_F(LockLost, ALinkOfAnotherModelIsLeftAlone) {
  TABLELINK *stranger = FMCREATETABLELINK(session_, "KUNDEN");
  stranger->mode |= LM_REFRESHPENDING;
  deliver(reinterpret_cast<LPARAM>(stranger));
  EXPECT_TRUE(g_actions.empty());
  EXPECT_TRUE(stranger->mode & LM_REFRESHPENDING);
  FMFREETABLELINK(stranger);
}

} // namespace
