// The fixture of the table-link tests on real engine tables: a working
// directory with tablestest's KUNDEN (Kundennr, Name; keyed on Kundennr;
// no Ort) and AUFTRAG (Kundennr, Auftragsnr, Artikel; keyed on both), a
// document in data mode, a dialog driver that records each message box and
// answers answer_, and the KUNDEN/AUFTRAG master/detail model on Kundennr.
#pragma once

#include "tablestest.h"

#include <win/dialogs.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace tltest {

using namespace formtest;

class TableLinkFixture : public tablestest::TablesFixture {
 protected:
  TableLinkFixture() : TablesFixture("tablelink_open") {}
  void SetUp() override {
    TablesFixture::SetUp();
    ASSERT_EQ(engtest::createTable(db_, tablestest::kundenTable(ENG_DRV_NATIVE, false)), 0);
    ASSERT_EQ(engtest::createTable(db_, tablestest::auftragTable()), 0);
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
    makeDataDoc();
  }
  void TearDown() override {
    freeModel();
    CvRemoveDialogDriver();
    EngTestFailNext("EngOpenTable", 0, 0);
    TablesFixture::TearDown();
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
  TABLELINK *masterDetail() { return tablestest::setModel(doc_, tablestest::masterDetail(session_)); }
  int detailCount(TABLELINK *d) {
    int n = 0;
    EngMoveToStart(d->cursor);
    while (EngNextRecord(d->cursor, 0, d->record, nullptr) == 0) ++n;
    return n;
  }
  std::vector<std::string> questions_;
  int answer_ = IDNO;
  std::function<bool(const CvDialogInfo &)> dialog_; // answers modal dialogs when set
  std::vector<std::string> files_;                   // answers of file dialogs, in order (none: cancelled)
  int fileDialogs_ = 0;
};

} // namespace tltest
