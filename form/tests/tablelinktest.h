// The fixture of the table-link tests on real engine tables: a working
// directory with KUNDEN (Kundennr, Name; keyed on Kundennr) and AUFTRAG
// (Kundennr, Auftragsnr, Artikel; keyed on both), a document in data mode,
// a dialog driver that records each message box and answers answer_, and
// the KUNDEN/AUFTRAG master/detail model on Kundennr.
#pragma once

#include "engtest.h"
#include "formtest.h"
// after formtest.h (fmneighbours.h), which declares FMupdateExtent first
#include "fmdatamode.h"
#include "tablelink.h"

#include <win/dialogs.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace tltest {

using namespace formtest;

class TableLinkFixture : public formtest::FormFixture {
 protected:
  void SetUp() override {
    FormFixture::SetUp();
    work_ = std::make_unique<cvtest::WorkDir>("tablelink_open");
    SrvSetWorkingDirectory(session_, work_->path().c_str());
    ASSERT_EQ(EngOpenDatabase(nullptr, nullptr, 0, 0, nullptr, 0, nullptr, nullptr, &db_), 0);
    engtest::TableDef kunden{"KUNDEN",
                             ENG_DRV_NATIVE,
                             {{"Kundennr", ENG_FLD_INT32}, {"Name", ENG_FLD_ZSTRING, 20}},
                             {engtest::primaryKey(1)}};
    engtest::TableDef auftrag{
        "AUFTRAG",
        ENG_DRV_NATIVE,
        {{"Kundennr", ENG_FLD_INT32}, {"Auftragsnr", ENG_FLD_INT32}, {"Artikel", ENG_FLD_ZSTRING, 25}},
        {engtest::primaryKey(2)}};
    ASSERT_EQ(engtest::createTable(db_, kunden), 0);
    ASSERT_EQ(engtest::createTable(db_, auftrag), 0);
    fill("KUNDEN", {{1, 0}, {2, 0}, {3, 0}});
    fill("AUFTRAG", {{1, 10}, {1, 11}, {2, 20}, {2, 21}, {2, 22}});
    CvDialogDriver driver;
    driver.messageBox = [this](const CvMessageBoxInfo &info) {
      questions_.push_back(info.text);
      return answer_;
    };
    driver.dialog = [this](const CvDialogInfo &info) { return dialog_ ? dialog_(info) : false; };
    driver.fileDialog = [this](const CvFileDialogInfo &info, std::string &path) {
      ++fileDialogs_;
      if (files_.empty()) return false;
      path = files_.front();
      files_.erase(files_.begin());
      (void)info;
      return true;
    };
    CvInstallDialogDriver(driver);
    doc_ = makeDoc();
    doc_->docFlags &= static_cast<uint16_t>(~DF_DESIGNMODE);
    doc_->runModeFlags |= RMF_TABLESOPENED; // the tables open for data
  }
  void TearDown() override {
    if (doc_) FMfreeDataModel(doc_);
    CvRemoveDialogDriver();
    EngTestFailNext("EngOpenTable", 0, 0);
    EngCloseDatabase(&db_);
    FormFixture::TearDown();
    work_.reset();
  }
  void fill(const char *table, std::initializer_list<std::pair<int32_t, int32_t>> rows) {
    ENGCUR c = nullptr;
    ASSERT_EQ(engtest::openTable(db_, table, &c), 0);
    engtest::Record r(c);
    for (auto [a, b] : rows) {
      r.blank();
      r.put<int32_t>(1, a);
      if (b) r.put<int32_t>(2, b);
      ASSERT_EQ(EngInsertRecord(c, 0, r.data()), 0);
    }
    EngCloseCursor(&c);
  }
  // KUNDEN with AUFTRAG as its one-to-many detail on Kundennr.
  TABLELINK *masterDetail() {
    TABLELINK *m = FMCREATETABLELINK(session_, "KUNDEN");
    TABLELINK *d = FMCREATETABLELINK(session_, "AUFTRAG");
    d->pairCount = 1;
    d->masterFields = static_cast<uint16_t *>(SrvAlloc(2));
    d->detailFields = static_cast<uint16_t *>(SrvAlloc(2));
    d->masterFields[0] = d->detailFields[0] = 1;
    FMADDTABLELINK(d, m, TL_ONETOMANY);
    m->linkFlags |= TL_PRIMARY;
    doc_->dataModel = m;
    FMSETTABLESESSION(doc_, m);
    return m;
  }
  int detailCount(TABLELINK *d) {
    int n = 0;
    EngMoveToStart(d->cursor);
    while (EngNextRecord(d->cursor, 0, d->record, nullptr) == 0) ++n;
    return n;
  }
  std::unique_ptr<cvtest::WorkDir> work_;
  ENGDB db_ = 0;
  FORMMGR *doc_ = nullptr;
  std::vector<std::string> questions_;
  int answer_ = IDNO;
  std::function<bool(const CvDialogInfo &)> dialog_; // answers modal dialogs when set
  std::vector<std::string> files_;                   // answers of file dialogs, in order (none: cancelled)
  int fileDialogs_ = 0;
};

} // namespace tltest
