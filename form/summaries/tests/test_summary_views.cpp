// Summaries count what their link shows: a link's filter (a master's or a
// detail's) and its range leave records out of every summary, a detail's
// summary follows its master's record; the previous-record operator
// ("Vorheriger") gives the value of the record before the link's current
// one, as a table of positions; and a change another session makes reaches
// the summaries within the refresh pass that follows the change notice.
//
// Tables: KUNDEN (Nr key, Name) and POSTEN (Kunde, Nr: key; Betrag).
#include "dmtest.h"

#include "fieldservices.h"
#include "fmfilter.h"
#include "fmsummary.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Posten {
  int32_t kunde, nr;
  double betrag; // < 0: blank
};

class SummaryViews : public dmtest::RunningForm {
 protected:
  void SetUp() override {
    RunningForm::SetUp();
    doc_->runFlags |= RF_CODEATTACHED;
    engtest::TableDef kunden{"KUNDEN",
                             ENG_DRV_NATIVE,
                             {{"Nr", ENG_FLD_INT32}, {"Name", ENG_FLD_ZSTRING, 20}},
                             {engtest::primaryKey(1)}};
    engtest::TableDef posten{"POSTEN",
                             ENG_DRV_NATIVE,
                             {{"Kunde", ENG_FLD_INT32}, {"Nr", ENG_FLD_INT32}, {"Betrag", ENG_FLD_FLOAT}},
                             {engtest::primaryKey(2)}};
    ASSERT_EQ(engtest::createTable(db_, kunden), 0);
    ASSERT_EQ(engtest::createTable(db_, posten), 0);
    addCustomers({{1, "Abel"}, {2, "Berg"}});
    fill({{1, 1, 10}, {1, 2, 20}, {1, 3, 30}, {2, 1, 5}, {2, 2, -1}, {2, 3, 7}});
  }
  void TearDown() override {
    FMsumUnregisterField(&user_, doc_->dataModel);
    for (FIELDREF *r : refs_) delete r;
    RunningForm::TearDown();
  }
  void fill(const std::vector<Posten> &rows) {
    ENGCUR c = nullptr;
    ASSERT_EQ(engtest::openTable(db_, "POSTEN", &c), 0);
    engtest::Record r(c);
    for (const Posten &p : rows) {
      r.blank();
      r.put<int32_t>(1, p.kunde);
      r.put<int32_t>(2, p.nr);
      if (p.betrag >= 0) r.put<double>(3, p.betrag);
      ASSERT_EQ(EngInsertRecord(c, 0, r.data()), 0);
    }
    EngCloseCursor(&c);
  }
  // POSTEN alone, or as the one-to-many detail of KUNDEN on Kunde = Nr.
  TABLELINK *openPosten(bool asDetail) {
    TABLELINK *m = FMCREATETABLELINK(session_, asDetail ? "KUNDEN" : "POSTEN");
    m->linkFlags |= TL_PRIMARY;
    TABLELINK *p = m;
    if (asDetail) {
      p = FMCREATETABLELINK(session_, "POSTEN");
      p->pairCount = 1;
      p->masterFields = static_cast<uint16_t *>(SrvAlloc(2));
      p->detailFields = static_cast<uint16_t *>(SrvAlloc(2));
      p->masterFields[0] = p->detailFields[0] = 1;
      FMADDTABLELINK(p, m, TL_ONETOMANY);
    }
    doc_->dataModel = m;
    FMSETTABLESESSION(doc_, m);
    EXPECT_EQ(FMOPENALLTABLES(doc_), 0);
    EXPECT_EQ(FMFIRSTRECORD(m), 0);
    if (p != m) { EXPECT_EQ(FMFIRSTRECORD(p), 0); }
    return p;
  }
  FIELDREF *summary(TABLELINK *l, uint16_t field, uint8_t op) {
    auto *r = new FIELDREF{};
    r->kind = FR_FIELD;
    r->link = l;
    r->field = field;
    r->summaryOp = op;
    EXPECT_EQ(FMsumRegisterField(&user_, r, nullptr), 0);
    refs_.push_back(r);
    return r;
  }
  // "blank" or the value as text.
  static std::string read(const FIELDREF *r) {
    VALUEREC v;
    EXPECT_EQ(FMsumGetValue(r, 0, &v), 0);
    char text[64] = "blank";
    if (!(v.flags & RS2VF_BLANK)) std::snprintf(text, sizeof text, "%g", v.data.number);
    Rs2FreeValue(&v);
    return text;
  }
  uint16_t filterOn(TABLELINK *l, uint16_t field, const char *text) {
    FILTERSTRUCT *s = FLGETFILTERSTRUCT(l, FL_LINKFIELDCOUNT);
    uint16_t e = FLSETFLDFILTEREXPR(s, session_, field, text, nullptr);
    if (!e) e = FLAPPLYFILTERSTRUCT(l, nullptr, 0, s, nullptr);
    if (l->filter != s) FLFREEFILTERSTRUCT(s);
    return e;
  }
  void dirty(const FIELDREF *r) { r->summary->flags |= SUMF_DIRTY; }

  FORMOBJ user_{}; // stands for the fields that show the summaries
  std::vector<FIELDREF *> refs_;
};

TEST_F(SummaryViews, SummariesCountOnlyWhatTheLinkShows) {
  struct Case {
    const char *what;
    bool detail;
    const char *filter; // on Betrag, or null
    const char *range;  // range texts of the link (exact Kunde), or null
    const char *sum, *count;
  } cases[] = {
      {"the whole table", false, nullptr, nullptr, "72", "5"},
      {"a filter on the link", false, "> 8", nullptr, "60", "3"},
      {"a range on the link", false, nullptr, "2", "12", "2"},
      {"a detail: the records of its master's record", true, nullptr, nullptr, "60", "3"},
      {"a filter on the detail", true, "< 25", nullptr, "30", "2"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TABLELINK *p = openPosten(c.detail);
    if (c.range) {
      std::string texts = std::string(c.range) + std::string("\0\0\0", 3);
      p->rangeTexts = static_cast<char *>(SrvAlloc(texts.size()));
      std::memcpy(p->rangeTexts, texts.data(), texts.size());
      p->rangeLength = static_cast<uint16_t>(texts.size());
      ASSERT_EQ(FMSETRANGECURSOR(p), 0);
    }
    if (c.filter) { ASSERT_EQ(filterOn(p, 3, c.filter), 0); }
    FIELDREF *sum = summary(p, 3, SUMOP_SUM), *count = summary(p, 3, SUMOP_COUNT);
    EXPECT_EQ(read(sum), c.sum);
    EXPECT_EQ(read(count), c.count);
    FMsumUnregisterField(&user_, doc_->dataModel);
    FMCLOSEALLTABLES(doc_);
    FMfreeDataModel(doc_);
  }
}

TEST_F(SummaryViews, ADetailsSummaryFollowsItsMaster) {
  TABLELINK *p = openPosten(true);
  ASSERT_EQ(filterOn(p, 3, "> 6"), 0);
  FIELDREF *sum = summary(p, 3, SUMOP_SUM);
  EXPECT_EQ(read(sum), "60");
  ASSERT_EQ(FMMOVERECORD(p->master, 1, nullptr), 0);
  FMsumMarkLink(p->master);
  EXPECT_EQ(read(sum), "7") << "the second customer's records the filter passes";
}

// The previous record's value at each position of the link.
TEST_F(SummaryViews, ThePreviousRecordsValue) {
  struct Case {
    const char *what;
    int16_t steps; // from the first record; -1: after the last record (empty row)
    bool inserting;
    const char *previous;
  } cases[] = {
      {"on the first record", 0, false, "blank"},
      {"on the second", 1, false, "10"},
      {"on the fourth: the third's value", 3, false, "30"},
      {"after a blank value", 5, false, "blank"},
      {"after the last record", -1, false, "7"},
      {"a record being inserted", 0, true, "7"},
  };
  TABLELINK *p = openPosten(false);
  FIELDREF *previous = summary(p, 3, SUMOP_PREVIOUS);
  EXPECT_EQ(FMsumFieldType(previous), ENG_FLD_FLOAT) << "the field's own type";
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(FMFIRSTRECORD(p), 0);
    if (c.steps > 0) { ASSERT_EQ(FMMOVERECORD(p, c.steps, nullptr), 0); }
    if (c.steps < 0) {
      ASSERT_EQ(FMMOVEEOF(p), 0); // the empty row after the last record
    }
    if (c.inserting) { ASSERT_EQ(FMINSERTRECORD(doc_, p), 0); }
    EXPECT_EQ(read(previous), c.previous) << "read after the move, without a mark";
    if (c.inserting) { ASSERT_EQ(FMcancelRecordEdit(doc_, p, 0), 0); }
  }
}

TEST_F(SummaryViews, AnotherSessionsChangeIsCountedInTheRefreshPass) {
  TABLELINK *p = openPosten(false);
  FIELDREF *sum = summary(p, 3, SUMOP_SUM);
  ASSERT_EQ(read(sum), "72");
  datatest::OtherSession other(db_, "POSTEN"); // kept to the end: its end undoes its last change
  ASSERT_EQ(other.remove(1, 3), 0);
  EngPollNotify();
  ASSERT_TRUE(p->mode & LM_CHANGEDNOTICE);
  p->flags2 &= static_cast<uint16_t>(~TL2_CHANGEPOSTED); // the window took the command
  NOTIFYPACKET n{};
  n.type = FDMNP_TABLECHANGED;
  n.answer = p;
  FMNOTIFY(doc_, &n);
  EXPECT_TRUE(sum->summary->flags & SUMF_DIRTY) << "the change notice marks the link's summaries";
  doc_->objectFlags |= DOF_NEEDSREFRESH;
  doc_->runModeFlags |= RMF_EVENTSLIVE;
  FDMrefreshPass(doc_, 0);
  EXPECT_FALSE(sum->summary->flags & SUMF_DIRTY) << "the pass rescanned it";
  EXPECT_EQ(read(sum), "42");
}

} // namespace
