// recordtest.h - a running form on KUNDEN whose Multirecord shows a window
// of rows: the master Record bound to the link and its copies, one per
// further row, made as a record container makes them (clone, append to
// the chain); the key of the record a link stands on; the members of a
// chain in order.
#pragma once

#include "../fmrecord.h"
#include "dmtest.h"
#include "fmregion.h"
#include "formfield.h"

#include <vector>

namespace recordtest {

// The region answers as a record container does: the built-in actions
// (event 19) go to the record services of its master Record, and it moves
// the focus nowhere itself (a move that leaves a row is the record
// services' to make).
inline FORMRECORD *&containerMaster() {
  static FORMRECORD *m = nullptr;
  return m;
}
inline uint32_t containerActions(void *, EVENTPACKET *p) {
  if (p->eventId == JOVEV_ACTION && containerMaster()) FRrecordAction(&containerMaster()->obj, p);
  return p->result;
}
inline uint16_t containerMovesNothing(void *, void *, uint16_t) { return FMERR_NOTHANDLED2; }

class RecordRows : public dmtest::RunningForm {
 protected:
  void TearDown() override {
    if (savedMoveFocus_) MultirecordClass.slots[FO_moveFocus] = savedMoveFocus_;
    savedMoveFocus_ = nullptr;
    containerMaster() = nullptr;
    RunningForm::TearDown();
  }
  void actAsRecordContainer() {
    static const EVENTDESC actions[] = {{JOVEV_ACTION, 2, containerActions, 3}};
    Rs2RegisterEventTable(&MultirecordClass, actions, 1);
    savedMoveFocus_ = MultirecordClass.slots[FO_moveFocus];
    MultirecordClass.slots[FO_moveFocus] = formtest::slotOf(containerMovesNothing);
    containerMaster() = master_;
  }
  RS2PROC savedMoveFocus_ = nullptr;

  // n customers K10, K20, ...; a region of `rows` rows over them. Called
  // again on the same table, it makes a new region that takes the link.
  void build(int customers, int rows) {
    if (!link_) {
      addCustomers(datatest::customers(customers));
      link_ = open();
      ASSERT_NE(link_, nullptr);
      doc_->runFlags |= RF_CODEATTACHED | RF_LANGEVENTS; // events reach the objects
    }
    region_ = add(doc_, &MultirecordClass, 0, 0, 4000, 400 * rows);
    MRregion(region_)->across = 1; // one column of `rows` copies
    MRregion(region_)->down = int16_t(rows);
    master_ = FRrecord(FMCREATEOBJECTOFCLASS(doc_, &RecordClass));
    ASSERT_NE(master_, nullptr);
    RS2RECT r{0, 0, 4000, 400};
    Rs2SetObjectRect(master_, &r);
    ASSERT_EQ(Rs2InsertChild(region_, master_, nullptr), 0);
    field_ = add(master_, &BoxClass, 100, 50, 1000, 300);
    if (withFields_) {
      fields_[0] = boundField(1, 1200);
      fields_[1] = boundField(2, 2400);
    }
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
    link_ = nullptr;
  }
  // A Field of the master Record on field n of the link, at x.
  FORMOBJ *boundField(uint16_t n, int32_t x) {
    auto *f = FFfield(add(master_, &FieldClass, x, 50, 1100, 300));
    f->binding.kind = FR_FIELD;
    f->binding.link = link_;
    f->binding.field = n;
    return &f->obj;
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
  bool withFields_ = false; // the master holds two Fields: Kundennr and Name
  FORMOBJ *fields_[2] = {nullptr, nullptr};
};

} // namespace recordtest
