// dmtest.h - a running form on real tables for the tests of record moves,
// refresh and resynchronisation: datatest's document replaced by one of the
// data-mode class (FormData, whose move-record and refresh slots are the
// data mode's), out of design mode, opening its tables for data, in edit
// mode; and a spy that records the notifications a document sends to its
// objects (a Box whose notify slot records them).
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
    doc_->docFlags2 |= DF2_OPENFORDATA;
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

} // namespace dmtest
