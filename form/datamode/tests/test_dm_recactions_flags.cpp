// The document words that data mode and the table layer share: a running
// form is not taken for one whose tables the host holds (its filters
// apply), and opening the tables for data mode touches neither the
// needs-compile nor the mark-changed bit of the document.
#include "dmtest.h"
#include "fmfilter.h"

namespace {

class SharedWords : public dmtest::FormToRun {
 protected:
  void SetUp() override {
    FormToRun::SetUp();
    doc_->runModeFlags &= uint16_t(~RMF_TABLESOPENED);
    link_ = model(false);
  }
  TABLELINK *link_ = nullptr;
};

TEST_F(SharedWords, AFilterAppliesWhileTheFormRuns) {
  ASSERT_EQ(FDMDATAMODE(doc_), 0);
  EXPECT_FALSE(doc_->heldFlags & RF_HELD) << "running is not holding";
  FILTERSTRUCT *s = FLGETFILTERSTRUCT(link_, FL_LINKFIELDCOUNT);
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(s->flags & FS_STALE);
  ASSERT_EQ(FLSETFLDFILTEREXPR(s, session_, 1, "> 10", nullptr), 0);
  ASSERT_EQ(FLAPPLYFILTERSTRUCT(link_, doc_, 0, s, nullptr), 0);
  ASSERT_EQ(FMFIRSTRECORD(link_), 0);
  EXPECT_EQ(text(link_, 2), "Berg") << "the filter decides which records are shown";
}

TEST_F(SharedWords, DataModeOpensItsTablesForDataAndKeepsTheCompileAndChangeBits) {
  doc_->docFlags2 &= uint16_t(~(DF2_NEEDSCOMPILE | DF2_MARKCHANGED));
  ASSERT_EQ(FDMDATAMODE(doc_), 0);
  EXPECT_FALSE(doc_->docFlags2 & (DF2_NEEDSCOMPILE | DF2_MARKCHANGED));
  ASSERT_NE(link_->cursor, nullptr);
  EXPECT_TRUE(link_->mode & LM_COEDIT) << "the tables were opened for data";
  EXPECT_EQ(FDMEXITDATAMODE(doc_, 0), 1);
  EXPECT_FALSE(doc_->docFlags2 & (DF2_NEEDSCOMPILE | DF2_MARKCHANGED));
}

} // namespace
