// dmtest.h - running forms on real tables for the tests of data mode:
// RunningForm, for record moves, refresh and resynchronisation, has
// datatest's document replaced by one of the data-mode class (FormData,
// whose move-record and refresh slots are the data mode's), out of design
// mode, opening its tables for data, in edit mode, and a spy that records
// the notifications a document sends to its objects (a Box whose notify
// slot records them); FormToRun is a form in design mode on KUNDEN with
// three customers that its test runs (FDMDATAMODE) and that leaves data
// mode, forced, at the end.
#pragma once

#include "datatest.h"

#include "fmclasses.h"
#include "fmdatamode.h"
#include "fmrefresh.h"

#include <vector>

namespace dmtest {

class RunningForm : public datatest::DataFixture {
 protected:
  void SetUp() override {
    DataFixture::SetUp();
    doc_ = makeDoc(&FormDataClass);
    doc_->docFlags &= static_cast<uint16_t>(~DF_DESIGNMODE);
    doc_->runModeFlags |= RMF_TABLESOPENED; // the tables open for data
    doc_->runFlags |= RF_EDITMODE;
  }
  void TearDown() override {
    DataFixture::TearDown();
    if (spying_) BoxClass.slots[FO_notify] = saved_;
  }
  // From now on the notifications the document sends reach *into.
  void spyNotifications(std::vector<NOTIFYPACKET> *into) {
    saved_ = BoxClass.slots[FO_notify];
    spying_ = true;
    sink() = into;
    BoxClass.slots[FO_notify] = formtest::slotOf(record);
    add(doc_, &BoxClass, 0, 0, 100, 100);
  }

 private:
  static std::vector<NOTIFYPACKET> *&sink() {
    static std::vector<NOTIFYPACKET> *s = nullptr;
    return s;
  }
  static uint32_t record(void *self, NOTIFYPACKET *p) {
    if (sink()) sink()->push_back(*p);
    return Rs2Slot<FO_NOTIFY>(&FormObjClass, FO_notify)(self, p);
  }
  RS2PROC saved_ = nullptr;
  bool spying_ = false;
};

// A form about to run: datatest's document back in design mode and out of
// edit mode, KUNDEN holding the three customers of datatest::kThree.
class FormToRun : public datatest::DataFixture {
 protected:
  void SetUp() override {
    DataFixture::SetUp();
    doc_->docFlags |= DF_DESIGNMODE;
    doc_->runFlags &= uint16_t(~RF_EDITMODE);
    addCustomers(datatest::kThree);
  }
  void TearDown() override {
    leaveDataMode();
    DataFixture::TearDown();
  }
  // Leaves data mode, forced, if the form runs.
  void leaveDataMode() {
    if (!(doc_->docFlags & DF_DESIGNMODE)) FDMEXITDATAMODE(doc_, 1);
  }
};

} // namespace dmtest
