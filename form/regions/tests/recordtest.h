// recordtest.h - a running form on KUNDEN whose Multirecord shows a window
// of rows: the master Record bound to the link and its copies, one per
// further row, made as a record container makes them (clone, append to
// the chain); the key of the record a link stands on; the members of a
// chain in order.
#pragma once

#include "../fmrecord.h"
#include "dmtest.h"
#include "fmregion.h"

#include <vector>

namespace recordtest {

class RecordRows : public dmtest::RunningForm {
 protected:
  // n customers K10, K20, ...; a region of `rows` rows over them.
  void build(int customers, int rows) {
    addCustomers(datatest::customers(customers));
    link_ = open();
    ASSERT_NE(link_, nullptr);
    region_ = add(doc_, &MultirecordClass, 0, 0, 4000, 400 * rows);
    master_ = FRrecord(FMCREATEOBJECTOFCLASS(doc_, &RecordClass));
    ASSERT_NE(master_, nullptr);
    RS2RECT r{0, 0, 4000, 400};
    Rs2SetObjectRect(master_, &r);
    ASSERT_EQ(Rs2InsertChild(region_, master_, nullptr), 0);
    field_ = add(master_, &BoxClass, 100, 50, 1000, 300);
    master_->link = link_;
    link_->boundRegion = region_;
    for (int16_t row = 1; row < rows; ++row) {
      auto clone = Rs2Slot<RS2_CLONE>(&RecordClass, FO_clone);
      void *copy = clone(master_, 0x0012, region_);
      ASSERT_NE(copy, nullptr);
      RS2RECT cr{0, 400 * row, 4000, 400 * row + 400};
      Rs2SetObjectRect(copy, &cr);
      ASSERT_EQ(Rs2InsertChild(region_, copy, nullptr), 0);
      FRappendCopy(&master_->obj, FMobj(copy), row);
    }
    link_->rowCount = uint16_t(rows);
  }
  // A fresh fixture for the next case of a table.
  void restart() {
    TearDown();
    SetUp();
  }
  std::vector<FORMRECORD *> members() const {
    std::vector<FORMRECORD *> v;
    for (FORMRECORD *m = master_; m && v.size() < 1000; m = m->nextCopy) v.push_back(m);
    return v;
  }
  FORMOBJ *row(int16_t n) { return FRcopyWithRow(&master_->obj, n); }
  // The key of the record the link stands on (-1 when none).
  int32_t key() const {
    if (!(link_->state & RS_VALID) || (link_->state & (RS_BOF | RS_EOF))) return -1;
    return number(link_, 1);
  }
  // The engine's change notice of another session reaches the form.
  void noticeArrives() {
    EngPollNotify();
    link_->flags2 &= uint16_t(~TL2_CHANGEPOSTED); // the window took the command
    NOTIFYPACKET p{};
    p.type = FDMNP_TABLECHANGED;
    p.answer = link_;
    FMNOTIFY(doc_, &p);
  }
  uint16_t move(uint16_t flags, int16_t n = 0, int32_t row = MV_REGIONROW) {
    return FMdocumentMoveRecord(doc_, master_, link_, row, n, flags);
  }

  TABLELINK *link_ = nullptr;
  FORMOBJ *region_ = nullptr;
  FORMRECORD *master_ = nullptr;
  FORMOBJ *field_ = nullptr;
};

} // namespace recordtest
