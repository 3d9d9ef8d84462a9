// Tying details to their master on named field pairs (FMTIEDETAIL): a
// KUNDEN master with two details, AUFTRAG and ZAHLUNG, each tied on fields
// that lead an index of its own, shows each customer's records in data
// mode; a pair whose field is missing names that field and its table and
// leaves every tie as it was, the pairs before it included.
#include "tablelinktest.h"

#include <vector>

using namespace formtest;

namespace {

// Each test starts from two details hung under one master with no pairs tied yet; the tests reach
// a detail by its index in details_.
class TieDetail : public tltest::TableLinkFixture {
 protected:
  void SetUp() override {
    TableLinkFixture::SetUp();
    // The key covers both fields with Kundennr in front, so one customer may have several payments
    // and a tie on Kundennr can still use the key.
    ASSERT_EQ(engtest::createTable(db_, {"ZAHLUNG",
                                         ENG_DRV_NATIVE,
                                         {{"Kundennr", ENG_FLD_INT32}, {"Zahlungsnr", ENG_FLD_INT32}},
                                         {engtest::primaryKey(2)}}),
              0);
    // Customer 2 gets no payment on purpose: a detail without matches must show an empty list, not
    // the rows of its neighbour.
    fill("ZAHLUNG", {{1, 100}, {3, 300}, {3, 301}});
    master_ = tablestest::setModel(doc_, tablestest::primaryLink(session_, "KUNDEN"));
    for (const char *table : {"AUFTRAG", "ZAHLUNG"}) {
      TABLELINK *d = FMCREATETABLELINK(session_, table);
      FMADDTABLELINK(d, master_, TL_ONETOMANY);
      details_.push_back(d);
    }
    FMSETTABLESESSION(doc_, master_);
  }
  // The length of master is the pair count for both arrays, so names needs at least as many
  // entries. The vectors hold bare pointers to the caller's texts, so a field pointer left in the
  // fault stays usable after they are gone.
  static uint16_t tie(TABLELINK *detail, std::vector<const char *> master, std::vector<const char *> names,
                      FMTIEFAULT *fault = nullptr) {
    return FMTIEDETAIL(detail, uint16_t(master.size()), master.data(), names.data(), fault);
  }
  // The arrays carry no length of their own; pairCount tells how far to read. A null array gives
  // an empty vector, whatever the count says.
  static std::vector<uint16_t> pairs(const TABLELINK *d, const uint16_t *fields) {
    return fields ? std::vector<uint16_t>(fields, fields + d->pairCount) : std::vector<uint16_t>{};
  }
  TABLELINK *master_ = nullptr;
  std::vector<TABLELINK *> details_; // AUFTRAG, ZAHLUNG
};

} // namespace

TEST_F(TieDetail, EachDetailTiedOnItsPairsShowsItsMastersRecords) {
  // The tables are not open yet: the tie opens them for their fields.
  ASSERT_EQ(tie(details_[0], {"Kundennr"}, {"kundennr"}), 0);
  // Names match in any case: "kundennr" and "KUNDENNR" both give field 1. Field numbers count from
  // 1, so Zahlungsnr is stored as 2.
  ASSERT_EQ(tie(details_[1], {"KUNDENNR"}, {"Zahlungsnr"}), 0);
  EXPECT_EQ(pairs(details_[0], details_[0]->masterFields), (std::vector<uint16_t>{1}));
  EXPECT_EQ(pairs(details_[0], details_[0]->detailFields), (std::vector<uint16_t>{1}));
  EXPECT_EQ(pairs(details_[1], details_[1]->detailFields), (std::vector<uint16_t>{2}));
  // Tied anew, on the field that leads ZAHLUNG's key, the pairs are replaced.
  ASSERT_EQ(tie(details_[1], {"Kundennr"}, {"Kundennr"}), 0);
  EXPECT_EQ(pairs(details_[1], details_[1]->masterFields), (std::vector<uint16_t>{1}));
  EXPECT_EQ(pairs(details_[1], details_[1]->detailFields), (std::vector<uint16_t>{1}));
  EXPECT_EQ(details_[0]->master, master_);
  EXPECT_EQ(details_[1]->master, master_) << "a tie leaves the detail where it hangs";

  // The ties have opened tables, so the master is closed first; the open that follows then has to
  // link the details from the stored field numbers.
  FMCLOSETABLE(master_);
  ASSERT_EQ(FMOPENALLTABLES(doc_), 0);
  for (TABLELINK *d : details_) EXPECT_TRUE(d->mode & LM_LINKED) << d->tableName;
  struct Customer {
    int32_t number;
    std::vector<int32_t> orders, payments;
  } customers[] = {{1, {10, 11}, {100}}, {2, {20, 21, 22}, {}}, {3, {}, {300, 301}}};
  // The cursor is set before the first record, so the first step of the loop reads customer 1.
  // Each read fills the master's record before the details are asked, and the table above must
  // follow the order of the master's records.
  EngMoveToStart(master_->cursor);
  for (const Customer &c : customers) {
    ASSERT_EQ(EngNextRecord(master_->cursor, 0, master_->record, nullptr), 0);
    EXPECT_EQ(tablestest::numbersShown(details_[0], 2), c.orders) << "customer " << c.number;
    EXPECT_EQ(tablestest::numbersShown(details_[1], 2), c.payments) << "customer " << c.number;
  }
  FMCLOSEALLTABLES(doc_);
}

// Both details are tied validly first, so that a failed tie has something to lose: one pair, field
// 1 to field 1.
TEST_F(TieDetail, AMissingFieldIsNamedAndNothingIsHalfTied) {
  ASSERT_EQ(tie(details_[0], {"Kundennr"}, {"Kundennr"}), 0);
  ASSERT_EQ(tie(details_[1], {"Kundennr"}, {"Kundennr"}), 0);
  struct Case {
    std::vector<const char *> master, detail;
    // Counted from 0. With {"Kundennr", "Name"} against {"Kundennr", "Nirgends"}, pair 0 resolves,
    // then "Name" is found but "Nirgends" is not, so the fault is pair 1 on the detail.
    uint16_t pair;
    bool inMaster; // else the detail lacks the field
    const char *field;
  } cases[] = {
      {{"Kundennr"}, {"Fehlt"}, 0, false, "Fehlt"},
      {{"Fehlt"}, {"Kundennr"}, 0, true, "Fehlt"},
      {{"Fehlt"}, {"Auch"}, 0, true, "Fehlt"}, // the master's field first
      {{"Kundennr", "Name"}, {"Kundennr", "Nirgends"}, 1, false, "Nirgends"},
      {{"Kundennr", nullptr}, {"Kundennr", "Zahlungsnr"}, 1, true, nullptr},
  };
  for (const Case &c : cases) {
    for (TABLELINK *d : details_) {
      // The addresses are kept as well as the numbers, because a tie that rebuilt equal arrays
      // before failing would pass a check of the contents alone.
      const uint16_t *masterFields = d->masterFields, *detailFields = d->detailFields;
      FMTIEFAULT fault{};
      EXPECT_EQ(tie(d, c.master, c.detail, &fault), FMERR_BADFIELD) << d->tableName << " " << c.detail.back();
      EXPECT_EQ(fault.pair, c.pair) << c.detail.back();
      EXPECT_EQ(fault.table, c.inMaster ? master_ : d) << c.detail.back();
      // This compares pointers, not characters, which also covers the null name: the fault hands
      // back the very pointer it was given.
      EXPECT_EQ(fault.field, c.inMaster ? c.master[c.pair] : c.detail[c.pair]) << "the caller's own text";
      EXPECT_EQ(d->masterFields, masterFields) << "the old pairs stay";
      EXPECT_EQ(d->detailFields, detailFields);
      EXPECT_EQ(d->pairCount, 1);
      EXPECT_EQ(pairs(d, d->masterFields), (std::vector<uint16_t>{1}));
      EXPECT_EQ(pairs(d, d->detailFields), (std::vector<uint16_t>{1}));
    }
  }
  EXPECT_EQ(tie(details_[0], {"Kundennr"}, {"Fehlt"}), FMERR_BADFIELD) << "the fault is optional";
}

TEST_F(TieDetail, OnlyADetailUnderAMasterIsTiedOnSomePairs) {
  const char *name = "Kundennr";
  struct Case {
    const char *what;
    TABLELINK *detail;
    uint16_t count;
    // &name serves as an array of one entry. The row with 256 pairs therefore relies on the count
    // being refused before any name past the first is read.
    const char *const *master, *const *names;
    uint16_t result;
  } cases[] = {
      {"no detail", nullptr, 1, &name, &name, FMERR_BADTABLE},
      {"the master itself, on the root chain", master_, 1, &name, &name, FMERR_BADTABLE},
      {"no pairs", details_[0], 0, &name, &name, FMERR_NOTHING},
      {"more pairs than a link holds", details_[0], 256, &name, &name, FMERR_NOTHING},
      {"no master names", details_[0], 1, nullptr, &name, FMERR_NOTHING},
      {"no detail names", details_[0], 1, &name, nullptr, FMERR_NOTHING},
  };
  for (const Case &c : cases) {
    // The call is made directly because the tie helper takes its count from a vector and could not
    // pass 256 pairs with a single name.
    EXPECT_EQ(FMTIEDETAIL(c.detail, c.count, c.master, c.names, nullptr), c.result) << c.what;
    // Checked for the rows with another link or none too: no row may leave pairs on this detail.
    EXPECT_EQ(details_[0]->pairCount, 0) << c.what;
    EXPECT_EQ(details_[0]->masterFields, nullptr) << c.what;
  }
}
