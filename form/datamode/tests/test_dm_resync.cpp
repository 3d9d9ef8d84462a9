// Moving a form's data model to another cursor's position on real tables:
// a clone of KUNDEN standing on a record, before the first and after the
// last; a source of another structure; a link inside a snapshot; the
// detail following its repositioned master; the link an object shows; and
// doubling the ampersands of a text.
#include "dmtest.h"

namespace {

class Resync : public dmtest::RunningForm {
 protected:
  void SetUp() override {
    RunningForm::SetUp();
    addCustomers({{10, "A"}, {20, "B"}, {30, "C"}, {40, "D"}});
    addOrders({{10, 1}, {30, 3}, {40, 4}});
    k_ = open(true);
    k_->rowCount = 3;
    k_->oneToMany->owner = TL_ANYOWNER;
    ASSERT_EQ(FDMmoveRecord(doc_, nullptr, k_, MV_REGIONROW, 0, MV_FIRST), 0);
    source_ = FMCREATECLONEDCURSOR(k_, CL_BUFFER | CL_CURSOR | CL_READONLY);
    ASSERT_NE(source_, nullptr);
  }
  void TearDown() override {
    if (source_) FMDELETECLONEDCURSOR(source_);
    RunningForm::TearDown();
  }
  int32_t key(TABLELINK *l) {
    return (l->state & RS_VALID) && !(l->state & (RS_BOF | RS_EOF)) ? number(l, 1) : -1;
  }
  TABLELINK *k_ = nullptr, *source_ = nullptr;
};

TEST_F(Resync, TheModelMovesToTheSourcesPosition) {
  struct Case {
    const char *what;
    int32_t sourceKey; // 0: before the first record, -1: after the last
    int32_t key;       // the link's key afterwards
    int16_t regionRow; // a record the window shows keeps its row; others come to the region's row
    int32_t order;     // the detail's first order, -1 none
  } cases[] = {
      {"a record of the window", 30, 30, 2, 3},
      {"before the first record", 0, 10, 0, 1},
      {"after the last record", -1, 40, 1, 4}, // the last record, above the empty row
      {"a record above the window", 20, 20, 1, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    if (c.sourceKey == 0) {
      ASSERT_EQ(FMMOVEBOF(source_), 0);
    } else if (c.sourceKey < 0) {
      ASSERT_EQ(FMMOVEEOF(source_), 0);
    } else {
      ASSERT_EQ(FMFIRSTRECORD(source_), 0);
      while (key(source_) != c.sourceKey) ASSERT_EQ(FMMOVERECORD(source_, 1, nullptr), 0);
    }
    EXPECT_EQ(FMRESYNCHDATAMODEL(nullptr, k_, source_, 0), 0);
    EXPECT_EQ(key(k_), c.key);
    EXPECT_EQ(k_->regionRow, c.regionRow);
    EXPECT_EQ(k_->currentRow, k_->regionRow);
    TABLELINK *a = k_->oneToMany;
    bool onOrder = (a->state & RS_VALID) && !(a->state & (RS_BOF | RS_EOF));
    EXPECT_EQ(onOrder ? number(a, 2) : -1, c.order) << "the detail follows";
  }
}

TEST_F(Resync, RefusalsLeaveTheModelWhereItStands) {
  EXPECT_EQ(FMRESYNCHDATAMODEL(nullptr, nullptr, source_, 0), FMERR_BADTABLE);
  ASSERT_EQ(FMLASTRECORD(source_), 0);
  ASSERT_EQ(FDMENTERREFRESH(k_), 0);
  EXPECT_EQ(FMRESYNCHDATAMODEL(nullptr, k_, source_, 0), FMERR_INREFRESH);
  FDMEXITREFRESH(k_);
  // AUFTRAG has another structure than KUNDEN.
  posted().clear();
  EXPECT_EQ(FMRESYNCHDATAMODEL(nullptr, k_, k_->oneToMany, 0), FMERR_TABLESNOTEQUIV);
  EXPECT_EQ(posted(), (std::vector<uint16_t>{FMERR_TABLESNOTEQUIV}));
  EXPECT_EQ(key(k_), 10);
  EXPECT_TRUE(FMsameTableStructure(k_, source_));
  EXPECT_FALSE(FMsameTableStructure(k_, k_->oneToMany));
}

TEST_F(Resync, APendingEditIsPostedBeforeTheModelMoves) {
  ASSERT_EQ(FMFIELDPUT(k_, 2, "Neu"), 0);
  ASSERT_EQ(FMLASTRECORD(source_), 0);
  EXPECT_EQ(FMRESYNCHDATAMODEL(nullptr, k_, source_, 0), 0);
  EXPECT_EQ(key(k_), 40);
  EXPECT_EQ(stored("KUNDEN")[0], (std::pair<int32_t, std::string>{10, "Neu"}));
}

TEST_F(Resync, TheLinkAnObjectShowsAndItsPosition) {
  EXPECT_EQ(FMGETOBJECTTABLE(doc_), k_);
  FORMOBJ *box = add(doc_, &BoxClass, 0, 0, 100, 100);
  EXPECT_EQ(FMGETOBJECTTABLE(box), k_) << "asked of its container, the document";
  EXPECT_EQ(FMGETOBJECTTABLE(nullptr), nullptr);
  // The data model of the object's nearest bound container goes to the position.
  ASSERT_EQ(FMLASTRECORD(source_), 0);
  EXPECT_EQ(FMRESYNCHTOPOSITION(box, source_, 0), 0);
  EXPECT_EQ(key(k_), 40);
  EXPECT_EQ(FMRESYNCHTOPOSITION(nullptr, source_, 0), FMERR_BADTABLE);
}

TEST_F(Resync, AmpersandsAreDoubled) {
  struct Case {
    const char *in, *out;
  } cases[] = {{"", ""}, {"A&B", "A&&B"}, {"&&", "&&&&"}, {"&x&", "&&x&&"}, {"none", "none"}};
  for (const Case &c : cases) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%s", c.in);
    FMdoubleAmpersands(buffer);
    EXPECT_STREQ(buffer, c.out) << c.in;
  }
}

} // namespace
