// Lookup help and lookup fill on an order form over AUFTRAG whose Kundennr
// looks customers up in KUNDEN (help and fill all corresponding fields):
// the customer chosen in the table browser lands in the order record
// (Kundennr and the same-named Name), a put of a customer number fills from
// the customer found (the field written once), an unknown number is
// refused, a cancelled browser changes nothing, an empty order table gets
// a record first, a field without a lookup is refused, and a lookup table
// name that fills its descriptor without a zero is read within bounds.
#include "datatest.h"
#include "fieldputs.h"
#include "fmdatamode.h"
#include "fmsearch.h"
#include "formfield.h"

#include <cvview.h>
#include <win/dialogs.h>

#include <cstring>
#include <string>

// Every field put of the program is counted (fieldputs.h).
[[maybe_unused]] static const bool g_fieldPutsWatched = [] {
  FMsetHook_FMFIELDPUT(countFieldPut);
  return true;
}();

namespace {

class LookupFill : public datatest::DataFixture {
 protected:
  void SetUp() override {
    DataFixture::SetUp();
    CvRegisterHostClasses(nullptr);
    // The orders carry the customer's name; Kundennr looks it up in KUNDEN.
    VCHKDESC check{};
    check.fieldNum = 1;
    check.lookupType = LKT_HELPFILLALL;
    std::strcpy(check.lookupTable, "KUNDEN");
    engtest::TableDef auftrag{"AUFTRAG",
                              ENG_DRV_NATIVE,
                              {{"Kundennr", ENG_FLD_INT32},
                               {"Auftragsnr", ENG_FLD_INT32},
                               {"Artikel", ENG_FLD_ZSTRING, 25},
                               {"Name", ENG_FLD_ZSTRING, 20}},
                              {engtest::primaryKey(2)}};
    auftrag.checks = {check};
    ASSERT_EQ(engtest::createTable(db_, auftrag), 0);
    addCustomers({{10, "Anna"}, {20, "Bernd"}, {30, "Carl"}});
    CvDialogDriver driver;
    driver.dialog = [this](const CvDialogInfo &info) {
      browsed_.push_back(info.caption);
      if (choose_ < 0) {
        CvDriverPress(info.hwnd, IDCANCEL);
      } else {
        SendDlgItemMessage(info.hwnd, CVVIEW_IDC_LIST, LB_SETCURSEL, choose_, 0);
        CvDriverPress(info.hwnd, IDOK);
      }
      return false;
    };
    CvInstallDialogDriver(driver);
    g_puts = 0;
  }
  void TearDown() override {
    CvRemoveDialogDriver();
    DataFixture::TearDown();
  }
  // The order form: AUFTRAG alone, a Field on Kundennr (active).
  TABLELINK *orders(bool withOrder = true) {
    if (withOrder) addOrders({{10, 1}});
    TABLELINK *l = model(false, "AUFTRAG");
    EXPECT_EQ(FMOPENALLTABLES(doc_), 0);
    auto *f = FFfield(add(doc_, &FieldClass, 0, 0, 1440, 360));
    f->binding.kind = FR_FIELD;
    f->binding.link = l;
    f->binding.field = 1;
    f->binding.valueType = FT_LONG;
    field_ = &f->obj;
    doc_->activeObject = field_;
    doc_->runFlags |= RF_CODEATTACHED;
    FMFIRSTRECORD(l);
    return l;
  }
  void post() {
    TABLELINK *locked = FMfindLockedLink(doc_->dataModel);
    if (locked) { EXPECT_EQ(FMendRecordEdit(doc_, locked, 0), 0); }
  }
  // Customer number and name of every order, read from the table.
  std::vector<std::pair<int32_t, std::string>> ordersStored() {
    std::vector<std::pair<int32_t, std::string>> out;
    ENGCUR c = nullptr;
    EXPECT_EQ(engtest::openTable(db_, "AUFTRAG", &c), 0);
    engtest::Record r(c);
    while (EngNextRecord(c, 0, r.data(), nullptr) == 0) out.emplace_back(r.get<int32_t>(1), r.text(4));
    EngCloseCursor(&c);
    return out;
  }
  int choose_ = 0;
  std::vector<std::string> browsed_;
  FORMOBJ *field_ = nullptr;
};

TEST_F(LookupFill, ChosenCustomerLandsInTheOrderRecord) {
  orders();
  choose_ = 1; // Bernd
  EXPECT_EQ(FDMDOACTION(doc_, field_, ACT_LOOKUP), 0);
  ASSERT_EQ(browsed_.size(), 1u);
  EXPECT_EQ(browsed_[0], "KUNDEN");
  post();
  EXPECT_EQ(ordersStored(), (std::vector<std::pair<int32_t, std::string>>{{20, "Bernd"}}));
  EXPECT_TRUE(posted().empty());
}

TEST_F(LookupFill, PutLooksTheCustomerUpAndWritesTheFieldOnce) {
  TABLELINK *l = orders();
  int32_t customer = 30;
  g_puts = 0;
  EXPECT_EQ(FMFIELDPUT(l, 1, &customer), 0);
  // The put itself (whose own write is skipped: the lookup wrote the field),
  // the lookup's first field, then every same-named field: Kundennr, Name.
  EXPECT_EQ(g_puts, 4);
  EXPECT_FALSE(l->flags2 & TL2_LOOKUPPUT) << "restored after the lookup";
  post();
  EXPECT_EQ(ordersStored(), (std::vector<std::pair<int32_t, std::string>>{{30, "Carl"}}));
  int32_t unknown = 99;
  EXPECT_EQ(FMFIELDPUT(l, 1, &unknown), FMERR_BADVALUETYPE);
  post();
  EXPECT_EQ(ordersStored(), (std::vector<std::pair<int32_t, std::string>>{{30, "Carl"}}));
  EXPECT_TRUE(browsed_.empty()) << "a put looks up without the browser";
}

TEST_F(LookupFill, CancelledBrowserChangesNothing) {
  TABLELINK *l = orders();
  choose_ = -1;
  EXPECT_EQ(FDMlookupHelp(doc_, field_, LK_HELP), FMERR_CANCELLED);
  EXPECT_FALSE(l->state & RS_LOCKED);
  EXPECT_EQ(ordersStored(), (std::vector<std::pair<int32_t, std::string>>{{10, ""}}));
}

TEST_F(LookupFill, AnEmptyOrderTableGetsARecordFirst) {
  TABLELINK *l = orders(false);
  ASSERT_TRUE(l->state & RS_BOF);
  choose_ = 2; // Carl
  EXPECT_EQ(FDMlookupHelp(doc_, field_, LK_HELP), 0);
  EXPECT_EQ(number(l, 1), 30);
  EXPECT_EQ(text(l, 4), "Carl");
}

TEST_F(LookupFill, FieldsWithoutALookupAreRefused) {
  TABLELINK *l = orders();
  auto *other = FFfield(add(doc_, &FieldClass, 0, 400, 1440, 360));
  other->binding.kind = FR_FIELD;
  other->binding.link = l;
  other->binding.field = 3; // Artikel: no validity check
  other->binding.valueType = FT_TEXT;
  EXPECT_EQ(FDMlookupHelp(doc_, &other->obj, LK_HELP), FMERR_NOLOOKUP);
  EXPECT_EQ(FDMlookupHelp(doc_, field_, LK_MASTER), FMERR_NOLOOKUP) << "a root link has no master";
  EXPECT_FALSE(FMfieldHasLookup(field_));
  FFfield(field_)->binding.summaryOp = SUMOP_SUM;
  EXPECT_EQ(FDMlookupHelp(doc_, field_, LK_HELP), FMERR_NOLOOKUP);
  FFfield(field_)->binding.summaryOp = 0;
  EXPECT_TRUE(browsed_.empty());
}

TEST_F(LookupFill, MasterTableLookupCopiesTheLinkKeys) {
  // KUNDEN with AUFTRAG as its detail: the order's Kundennr from the master table.
  addOrders({{10, 1}});
  TABLELINK *m = open(true);
  TABLELINK *d = m->oneToMany;
  ASSERT_EQ(FMFIRSTRECORD(m), 0);
  ASSERT_EQ(FMFIRSTRECORD(d), 0);
  auto *f = FFfield(add(doc_, &FieldClass, 0, 0, 1440, 360));
  f->binding.kind = FR_FIELD;
  f->binding.link = d;
  f->binding.field = 1;
  f->binding.valueType = FT_LONG;
  EXPECT_TRUE(FMfieldHasLookup(&f->obj));
  doc_->runFlags |= RF_CODEATTACHED;
  choose_ = 1; // customer 20
  EXPECT_EQ(FDMlookupHelp(doc_, &f->obj, LK_MASTER), 0);
  EXPECT_EQ(browsed_.size(), 1u) << "the master table is browsed";
  post();
  EXPECT_EQ(stored("AUFTRAG"), (datatest::Rows{{20, "1"}})) << "the order belongs to the chosen customer";
}

TEST_F(LookupFill, ALookupTableNameWithoutItsZeroIsReadWithinBounds) {
  TABLELINK *l = orders();
  ASSERT_NE(l->vchks, nullptr);
  VCHKDESC *v = l->vchks[0];
  ASSERT_NE(v, nullptr);
  std::memset(v->lookupTable, 'X', sizeof v->lookupTable); // no zero anywhere
  choose_ = 0;
  uint16_t e = FDMlookupHelp(doc_, field_, LK_HELP);
  EXPECT_NE(e, 0) << "a table of that name does not exist";
  EXPECT_TRUE(browsed_.empty());
}

} // namespace
