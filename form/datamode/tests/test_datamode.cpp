// Entering and leaving data mode on real tables: a form runs with its code
// attached, its tables open on the first record and its events live; a
// compile error leaves it in design mode with nothing attached or open; a
// record that cannot be posted keeps the form in data mode with the record
// locked and its values intact, unless leaving is forced; edit mode needs
// a writable table and marks the links once.
#include "dmtest.h"
#include "fmdatamode.h"

#include <exe_lang.h>

using datatest::Rows;

namespace {

using datatest::kThree;

class DataMode : public dmtest::FormToRun {
 protected:
  void SetUp() override {
    FormToRun::SetUp();
    link_ = model(false);
  }
  bool running() const {
    return !(doc_->docFlags & DF_DESIGNMODE) && (doc_->runFlags & RF_CODEATTACHED) &&
           (doc_->runModeFlags & RMF_EVENTSLIVE);
  }
  TABLELINK *link_ = nullptr;
};

TEST_F(DataMode, AFormRunsOnItsTablesAndLeavesThemClosed) {
  ASSERT_EQ(FDMDATAMODE(doc_), 0);
  EXPECT_TRUE(running());
  EXPECT_EQ(doc_->head.cls, &FormDataClass);
  EXPECT_NE(ExeAttachedProgram(doc_), nullptr);
  EXPECT_TRUE(doc_->runFlags & RF_LANGEVENTS) << "the open event opened the data";
  ASSERT_NE(link_->cursor, nullptr);
  EXPECT_EQ(text(link_, 2), "Abel") << "the first record is shown";
  EXPECT_EQ(FDMEXITDATAMODE(doc_, 0), 1);
  EXPECT_TRUE(doc_->docFlags & DF_DESIGNMODE);
  EXPECT_FALSE(doc_->runFlags & (RF_CODEATTACHED | RF_LANGEVENTS));
  EXPECT_FALSE(doc_->runModeFlags & RMF_EVENTSLIVE);
  EXPECT_EQ(ExeAttachedProgram(doc_), nullptr);
  EXPECT_EQ(link_->cursor, nullptr);
  EXPECT_EQ(FDMEXITDATAMODE(doc_, 0), 1) << "not in data mode: nothing to do";
  EXPECT_EQ(doc_->dcNesting, 0) << "no device context is left held";
}

TEST_F(DataMode, ACompileErrorLeavesTheDocumentInDesignMode) {
  FORMOBJ *box = add(doc_, &BoxClass, 0, 0, 1440, 720);
  setName(box, "Rahmen");
  ASSERT_EQ(Rs2SetMethodText(box, JOVEV_CANDEPART, "if Name = \"\" then\n  refuse\n"), 0); // no end if
  EXPECT_EQ(FDMDATAMODE(doc_), FMERR_FORMCOMPILE);
  EXPECT_EQ(posted(), (std::vector<uint16_t>{FMERR_FORMCOMPILE}));
  EXPECT_TRUE(doc_->docFlags & DF_DESIGNMODE);
  EXPECT_EQ(doc_->head.cls, &FormClass) << "the class was not switched";
  EXPECT_FALSE(doc_->runFlags & (uint16_t(RF_CODEATTACHED) | RF_ENTERED));
  EXPECT_FALSE(doc_->runModeFlags & RMF_EVENTSLIVE);
  EXPECT_EQ(ExeAttachedProgram(doc_), nullptr);
  EXPECT_EQ(link_->cursor, nullptr) << "no table stays open";
  EXPECT_EQ(doc_->dcNesting, 0);
  char where[300] = "";
  ExeLastCompileError(where, sizeof where);
  EXPECT_NE(std::string(where).find("Zeile"), std::string::npos) << where;
  // Mended, the same document runs.
  ASSERT_EQ(Rs2SetMethodText(box, JOVEV_CANDEPART, "if Name = \"\" then\n  refuse\nend if\n"), 0);
  EXPECT_EQ(FDMDATAMODE(doc_), 0);
  EXPECT_TRUE(running());
}

TEST_F(DataMode, ARecordThatCannotBePostedKeepsTheFormInDataMode) {
  ASSERT_EQ(FDMDATAMODE(doc_), 0);
  ASSERT_EQ(FDMenterEditMode(doc_), 0);
  ASSERT_EQ(FMMOVERECORD(link_, 1, nullptr), 0);
  int32_t taken = 10; // Abel's key: the post breaks the primary key
  ASSERT_EQ(FMFIELDPUT(link_, 1, &taken), 0);
  ASSERT_EQ(FMFIELDPUT(link_, 2, "Brandt"), 0);
  ASSERT_TRUE(link_->state & RS_LOCKED);
  posted().clear();
  // The question whether to discard defaults to No: nothing is lost.
  EXPECT_EQ(FDMEXITDATAMODE(doc_, 0), 0);
  EXPECT_TRUE(running());
  EXPECT_TRUE(doc_->runFlags & RF_EDITMODE);
  EXPECT_TRUE(link_->state & RS_LOCKED);
  EXPECT_EQ(number(link_, 1), 10);
  EXPECT_EQ(text(link_, 2), "Brandt");
  EXPECT_FALSE(posted().empty()) << "the refused post was reported";
  EXPECT_EQ(stored("KUNDEN"), kThree);
  EXPECT_EQ(doc_->dcNesting, 0);
  // Forced, the record is given up and the table stays as it was.
  EXPECT_EQ(FDMEXITDATAMODE(doc_, 1), 1);
  EXPECT_TRUE(doc_->docFlags & DF_DESIGNMODE);
  EXPECT_EQ(stored("KUNDEN"), kThree);
}

TEST_F(DataMode, LeavingPostsTheEditedRecord) {
  ASSERT_EQ(FDMDATAMODE(doc_), 0);
  ASSERT_EQ(FDMenterEditMode(doc_), 0);
  ASSERT_EQ(FMFIELDPUT(link_, 2, "Adler"), 0);
  EXPECT_EQ(FDMEXITDATAMODE(doc_, 0), 1);
  EXPECT_EQ(stored("KUNDEN"), (Rows{{10, "Adler"}, {20, "Berg"}, {30, "Cornelius"}}));
}

TEST_F(DataMode, EditModeNeedsAWritableTableAndMarksTheLinksOnce) {
  ASSERT_EQ(FDMDATAMODE(doc_), 0);
  EXPECT_TRUE(link_->flags2 & TL2_READONLY) << "outside edit mode the links are read-only";
  ASSERT_EQ(FDMenterEditMode(doc_), 0);
  EXPECT_TRUE(doc_->runFlags & RF_EDITMODE);
  EXPECT_EQ(link_->flags2 & (TL2_READONLY | TL2_MAYEDIT), TL2_MAYEDIT);
  uint16_t marks = link_->flags2;
  EXPECT_EQ(FDMenterEditMode(doc_), 0);
  EXPECT_EQ(link_->flags2, marks);
  EXPECT_EQ(FDMleaveEditMode(doc_, 0), 0);
  EXPECT_FALSE(doc_->runFlags & RF_EDITMODE);
  EXPECT_EQ(link_->flags2 & (TL2_READONLY | TL2_MAYEDIT), TL2_READONLY);
  link_->linkFlags |= TL_READONLY;
  posted().clear();
  EXPECT_EQ(FDMenterEditMode(doc_), FMERR_TABLEREADONLY);
  EXPECT_FALSE(doc_->runFlags & RF_EDITMODE);
}

} // namespace

namespace {

TEST_F(DataMode, RecordActionsMoveTheShownRecord) {
  ASSERT_EQ(FDMDATAMODE(doc_), 0);
  struct Case {
    uint16_t action;
    const char *name;
  } cases[] = {{ACT_NEXT_RECORD, "Berg"},      {ACT_NEXT_RECORD, "Cornelius"}, {ACT_FIRST_RECORD, "Abel"},
               {ACT_LAST_RECORD, "Cornelius"}, {ACT_PREV_RECORD, "Berg"},      {ACT_TOP_RECORD, "Abel"}};
  for (const Case &c : cases) {
    EXPECT_EQ(FDMDOACTION(doc_, nullptr, c.action), 0) << c.action;
    EXPECT_EQ(text(link_, 2), c.name) << c.action;
  }
}

} // namespace
