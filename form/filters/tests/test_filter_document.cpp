// Filters and ranges in documents, and ties of details on an index: a
// master/detail data model with a field filter on each table and an
// explicit range on the master, saved and loaded, shows the same records;
// FMDMLINKTABLES ties, re-ties and unties a detail.
#include "filtertest.h"
#include "fmrecord.h"
#include "formloadsave.h"

using namespace flttest;

namespace {

class FilterDocument : public tltest::TableLinkFixture {
 protected:
  void SetUp() override {
    TableLinkFixture::SetUp();
    fill("KUNDEN", {{4, 0}, {5, 0}});
    fill("AUFTRAG", {{4, 40}, {4, 41}, {5, 50}});
  }
  // Master numbers shown, each with the detail numbers it shows.
  std::vector<std::pair<int32_t, std::vector<int32_t>>> records(FORMMGR *d) {
    std::vector<std::pair<int32_t, std::vector<int32_t>>> v;
    TABLELINK *m = d->dataModel, *dl = m->oneToMany;
    EngMoveToStart(m->cursor);
    while (EngNextRecord(m->cursor, 0, m->record, nullptr) == 0) {
      int32_t k = 0;
      uint16_t blank = 0;
      EngGetFieldValue(m->cursor, 1, m->record, &k, &blank);
      v.push_back({k, tablestest::numbersShown(dl, 2)});
    }
    return v;
  }
  uint16_t filterOn(TABLELINK *l, uint16_t field, const char *text) {
    FILTERSTRUCT *s = FLGETFILTERSTRUCT(l, FL_LINKFIELDCOUNT);
    if (uint16_t e = FLSETFLDFILTEREXPR(s, session_, field, text, nullptr)) return e;
    return FLAPPLYFILTERSTRUCT(l, doc_, 0, s, nullptr);
  }
};

TEST_F(FilterDocument, FiltersAndRangeSurviveSaveAndLoad) {
  TABLELINK *m = masterDetail();
  ASSERT_EQ(FMOPENALLTABLES(doc_), 0);
  // Master: Kundennr from 2 to 5 (explicit range), but not 3 (filter).
  FILTERSTRUCT *s = FLGETFILTERSTRUCT(m, FL_LINKFIELDCOUNT);
  char *range = static_cast<char *>(SrvAlloc(4));
  std::memcpy(range,
              "2\0"
              "5\0",
              4);
  ASSERT_EQ(FLSETORDERRANGE(s, range, 4, 0), 0);
  ASSERT_EQ(FLSETFLDFILTEREXPR(s, session_, 1, "<> 3", nullptr), 0);
  ASSERT_EQ(FLAPPLYFILTERSTRUCT(m, doc_, 0, s, nullptr), 0);
  // Detail: orders numbered 21 or more.
  ASSERT_EQ(filterOn(m->oneToMany, 2, ">= 21"), 0);
  auto before = records(doc_);
  using R = std::vector<std::pair<int32_t, std::vector<int32_t>>>;
  EXPECT_EQ(before, (R{{2, {21, 22}}, {4, {40, 41}}, {5, {50}}}));
  std::string path = work_->path() + "/gefiltert.fsl";
  ASSERT_EQ(SAVEFORM(doc_, path.c_str(), 1), 1);
  FMCLOSEALLTABLES(doc_);

  auto *back = static_cast<FORMMGR *>(LOADFORM(0, path.c_str(), FMKIND_CONTAINER, DT_FORM, nullptr));
  ASSERT_NE(back, nullptr);
  back->docFlags &= static_cast<uint16_t>(~DF_DESIGNMODE);
  back->runModeFlags |= RMF_TABLESOPENED; // the tables open for data
  ASSERT_EQ(FMOPENALLTABLES(back), 0);
  ASSERT_NE(back->dataModel->filter, nullptr);
  EXPECT_STREQ(FLGETFLDFILTEREXPR(back->dataModel->filter, 1), "<> 3");
  EXPECT_EQ(records(back), before);
  FMCLOSEALLTABLES(back);
  FMfreeDataModel(back);
  Rs2DestroyObject(back);
}

TEST_F(FilterDocument, ATransientFailureLeavesTheLoadOpen) {
  masterDetail();
  ASSERT_EQ(FMOPENALLTABLES(doc_), 0);
  ASSERT_EQ(FMbuildAllUsedFields(doc_), 0);
  TABLELINK *d = doc_->dataModel->oneToMany;
  FMCLOSETABLE(d); // the detail is opened again by the revalidation
  doc_->heldFlags |= RF_HELD;
  // The detail's table cannot be opened this once, and nobody is asked
  // (a link without a document answers the open's error).
  EngTestFailNext("EngOpenTable", ENGERR_LOCKED, 1);
  d->document = nullptr;
  EXPECT_EQ(FMvalidateDataModel(doc_, nullptr), FMERR_CANCELLED) << "the validation stops";
  d->document = doc_;
  EXPECT_FALSE(doc_->docFlags2 & DF2_LOADCANCELLED) << "only the user's cancel ends the load for good";
  EngTestFailNext("EngOpenTable", 0, 0);
  doc_->heldFlags &= static_cast<uint16_t>(~RF_HELD);
}

class LinkTables : public tltest::TableLinkFixture {
 protected:
  // KUNDEN and AUFTRAG, both on the root chain.
  void twoRoots() {
    TABLELINK *k = FMCREATETABLELINK(session_, "KUNDEN");
    TABLELINK *a = FMCREATETABLELINK(session_, "AUFTRAG");
    k->linkFlags |= TL_PRIMARY;
    doc_->dataModel = k;
    FMADDTABLELINK(a, k, 0);
    FMSETTABLESESSION(doc_, k);
    FMmakeUniqueMoniker(k, k);
    FMmakeUniqueMoniker(k, a);
  }
  uint16_t link(std::vector<const char *> masterFields, std::vector<const char *> detailFields,
                const char *index = nullptr) {
    return FMDMLINKTABLES(doc_, "KUNDEN", "AUFTRAG", masterFields.data(), uint16_t(masterFields.size()),
                          detailFields.data(), uint16_t(detailFields.size()), index, 0, 0);
  }
};

TEST_F(LinkTables, TieRetieAndUntie) {
  twoRoots();
  TABLELINK *k = doc_->dataModel, *a = k->next;
  ASSERT_EQ(link({"Kundennr"}, {"Kundennr"}), 0);
  EXPECT_EQ(a->master, k);
  EXPECT_EQ(k->oneToMany, a) << "one key field of two: one-to-many";
  EXPECT_EQ(a->pairCount, 1);
  EXPECT_EQ(a->detailFields[0], 1);
  EXPECT_EQ(detailCount(a), 0) << "the model was reopened (the master stands before its first record)";
  // Two master fields against a text and a number: the pair does not fit,
  // and the detail keeps its index and its tie.
  INDEXINFO before = a->index;
  EXPECT_EQ(link({"Kundennr", "Name"}, {"Kundennr", "Auftragsnr"}), FMERR_BADFIELD);
  EXPECT_EQ(std::memcmp(&before, &a->index, sizeof before), 0);
  EXPECT_EQ(a->pairCount, 1);
  EXPECT_EQ(link({"Kundennr", "Kundennr", "Kundennr"}, {"Kundennr"}), FMERR_BADFIELD)
      << "three pairs, two keys";
  // A named index that does not exist, with detail fields to fall back on:
  // the tie made on them is a success.
  EXPECT_EQ(link({"Kundennr"}, {"Kundennr"}, "Gibtsnicht"), 0);
  EXPECT_EQ(a->master, k);
  // Without detail fields nothing is tied: the named index is missing.
  EXPECT_EQ(link({"Kundennr"}, {}, "Gibtsnicht"), FMERR_NOINDEX);
  // Untie: the detail goes to the front of the root chain.
  a->linkFlags |= TL_READONLY;
  EXPECT_EQ(link({}, {}), 0);
  EXPECT_EQ(doc_->dataModel, a);
  EXPECT_EQ(a->master, nullptr);
  EXPECT_EQ(a->pairCount, 0);
  EXPECT_FALSE(a->linkFlags & TL_READONLY);
  EXPECT_FALSE(a->linkFlags & TL_ONETOMANY);
  EXPECT_EQ(link({}, {}), FMERR_BADTABLE) << "a link without master cannot be untied";
  EXPECT_EQ(FMDMLINKTABLES(doc_, "KUNDEN", "NIRGENDS", nullptr, 0, nullptr, 0, nullptr, 0, 0),
            FMERR_BADTABLE);
  doc_->docFlags |= DF_REPORT;
  doc_->docFlags &= static_cast<uint16_t>(~DF_DESIGNMODE);
  EXPECT_EQ(link({}, {}), FMERR_RUNMODEMODEL);
}

TEST_F(LinkTables, FullyCoveredUniqueIndexMakesAOneToOneDetail) {
  twoRoots();
  TABLELINK *k = doc_->dataModel, *a = k->next;
  a->rowCount = 4;
  ASSERT_EQ(link({"Kundennr", "Kundennr"}, {"Kundennr", "Auftragsnr"}), 0) << "both pairs are numbers";
  EXPECT_EQ(k->oneToOne, a) << "the unique index is covered";
  EXPECT_EQ(k->rowCount, 4) << "the master shows the detail's rows";
  EXPECT_EQ(a->rowCount, 1);
}

} // namespace
