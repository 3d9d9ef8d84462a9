// Revalidation of a data model against tables that changed after the
// used fields were taken: objects bound to a moved field get its new
// number, objects of a dropped field become undefined after one message
// per field (Cancel stops the load), a detail whose link field is gone
// becomes an independent root link, and an unchanged table causes no
// notification at all.
#include "boundtest.h"
#include "tablelinktest.h"

#include <map>
#include <memory>
#include <vector>

using namespace formtest;

namespace {

class Validation : public tltest::TableLinkFixture {
 protected:
  void SetUp() override {
    TableLinkFixture::SetUp();
    objects_ = std::make_unique<boundtest::BoundObjects>();
  }
  void TearDown() override {
    if (window_) DestroyWindow(window_);
    TableLinkFixture::TearDown();
    objects_.reset();
  }
  void *bind(TABLELINK *l, uint16_t field) {
    FORMOBJ *o = add(doc_, &FieldClass, 0, 0, 100, 100);
    boundtest::bound()[o] = {l, field};
    return o;
  }
  // Questions go to a document with a window.
  void withWindow() {
    window_ = CreateWindow("STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    doc_->window = reinterpret_cast<uintptr_t>(window_);
  }
  // The used fields are taken, the tables closed and AUFTRAG built anew.
  void restructureOrders(const std::vector<engtest::Field> &fields, uint16_t keyFields) {
    ASSERT_EQ(FMbuildAllUsedFields(doc_), 0);
    FMCLOSEALLTABLES(doc_);
    engtest::TableDef t{"AUFTRAG", ENG_DRV_NATIVE, fields, {engtest::primaryKey(keyFields)}};
    ASSERT_EQ(engtest::createTable(db_, t), 0);
    doc_->heldFlags |= RF_HELD;
  }
  std::unique_ptr<boundtest::BoundObjects> objects_;
  HWND window_ = nullptr;
};

TEST_F(Validation, UnchangedTablesNotifyNothing) {
  TABLELINK *m = masterDetail();
  ASSERT_EQ(FMOPENALLTABLES(doc_), 0);
  bind(m, 2);
  bind(m->oneToMany, 3);
  ASSERT_EQ(FMbuildAllUsedFields(doc_), 0);
  EXPECT_EQ(m->used->count, 2) << "Name, and Kundennr as a master field";
  EXPECT_EQ(m->oneToMany->used->count, 2) << "Kundennr as the detail field, Artikel";
  doc_->heldFlags |= RF_HELD;
  withWindow();
  ASSERT_EQ(FMOPENALLTABLES(doc_), 0);
  EXPECT_TRUE(boundtest::told().empty());
  EXPECT_TRUE(questions_.empty());
  EXPECT_FALSE(doc_->heldFlags & RF_HELD);
  EXPECT_EQ(m->used, nullptr) << "the blocks go once the tables are open";
}

TEST_F(Validation, MovedAndDroppedFieldsOfARestructuredTable) {
  struct Case {
    const char *what;
    bool window;
    int answer;
    uint16_t result;
    size_t questions;
  } cases[] = {
      {"told once, OK", true, IDOK, 0, 1},
      {"without a window nothing is asked", false, IDOK, 0, 0},
      {"Cancel stops the load", true, IDCANCEL, FMERR_CANCELLED, 1},
  };
  for (const Case &c : cases) {
    engtest::TableDef orders{
        "AUFTRAG",
        ENG_DRV_NATIVE,
        {{"Kundennr", ENG_FLD_INT32}, {"Auftragsnr", ENG_FLD_INT32}, {"Artikel", ENG_FLD_ZSTRING, 25}},
        {engtest::primaryKey(2)}};
    ASSERT_EQ(engtest::createTable(db_, orders), 0);
    boundtest::bound().clear();
    boundtest::told().clear();
    questions_.clear();
    doc_->docFlags2 &= static_cast<uint16_t>(~DF2_LOADCANCELLED);
    TABLELINK *m = masterDetail();
    TABLELINK *d = m->oneToMany;
    ASSERT_EQ(FMOPENALLTABLES(doc_), 0) << c.what;
    void *order = bind(d, 2), *article = bind(d, 3), *article2 = bind(d, 3), *name = bind(m, 2);
    restructureOrders({{"Kundennr", ENG_FLD_INT32}, {"Datum", ENG_FLD_DATE}, {"Auftragsnr", ENG_FLD_INT32}},
                      1);
    if (c.window) withWindow();
    answer_ = c.answer;
    EXPECT_EQ(FMOPENALLTABLES(doc_), c.result) << c.what;
    EXPECT_EQ(questions_.size(), c.questions) << c.what << ": one message for two objects of one field";
    if (!questions_.empty()) { EXPECT_NE(questions_[0].find("Feld Artikel in Tabelle"), std::string::npos); }
    if (c.result) {
      EXPECT_TRUE(doc_->docFlags2 & DF2_LOADCANCELLED) << c.what;
    } else {
      EXPECT_EQ(boundtest::told()[order], std::vector<std::string>{"field 3"}) << c.what;
      EXPECT_EQ(boundtest::told()[article], std::vector<std::string>{"undefined"}) << c.what;
      EXPECT_EQ(boundtest::told()[article2], std::vector<std::string>{"undefined"}) << c.what;
      EXPECT_TRUE(boundtest::told()[name].empty()) << c.what << ": KUNDEN did not change";
      EXPECT_EQ(d->master, m) << c.what << ": the link field was re-found";
      EXPECT_EQ(d->detailFields[0], 1) << c.what;
      EXPECT_NE(d->cursor, nullptr) << c.what;
    }
    for (auto &[o, b] : boundtest::bound()) Rs2DestroyObject(o);
    FMfreeDataModel(doc_);
    if (window_) DestroyWindow(window_), window_ = nullptr, doc_->window = 0;
  }
}

TEST_F(Validation, DetailWhoseLinkFieldIsGoneBecomesARootLink) {
  TABLELINK *m = masterDetail();
  TABLELINK *d = m->oneToMany;
  ASSERT_EQ(FMOPENALLTABLES(doc_), 0);
  // Field 1 is now a text: not taken for the renamed Kundennr by its number.
  restructureOrders({{"Artikel", ENG_FLD_ZSTRING, 25}, {"Auftragsnr", ENG_FLD_INT32}}, 1);
  withWindow();
  answer_ = IDOK;
  ASSERT_EQ(FMOPENALLTABLES(doc_), 0);
  ASSERT_EQ(questions_.size(), 1u);
  EXPECT_NE(questions_[0].find("Verbindung bezieht sich auf Feld Kundennr."), std::string::npos);
  EXPECT_NE(questions_[0].find("wird die Verbindung aufgehoben"), std::string::npos);
  EXPECT_EQ(m->oneToMany, nullptr);
  EXPECT_EQ(m->next, d) << "the detail keeps its table as a root link";
  EXPECT_EQ(d->master, nullptr);
  EXPECT_EQ(d->pairCount, 0);
  EXPECT_EQ(d->linkFlags & (TL_ONETOONE | TL_ONETOMANY), 0);
  EXPECT_NE(d->cursor, nullptr) << "the model is open again";
  EXPECT_EQ(d->number, 2);
}

} // namespace

namespace {

TEST_F(Validation, RetargetedLinkRefindsItsFieldsInTheNewTable) {
  engtest::TableDef other{"KUNDEN2",
                          ENG_DRV_NATIVE,
                          {{"Name", ENG_FLD_ZSTRING, 20}, {"Kundennr", ENG_FLD_INT32}},
                          {engtest::primaryKey(1)}};
  ASSERT_EQ(engtest::createTable(db_, other), 0);
  TABLELINK *m = FMCREATETABLELINK(session_, "KUNDEN");
  TABLELINK *sibling = FMCREATETABLELINK(session_, "AUFTRAG");
  FMADDTABLELINK(sibling, m, 0);
  doc_->dataModel = m;
  FMSETTABLESESSION(doc_, m);
  ASSERT_EQ(FMOPENALLTABLES(doc_), 0);
  void *name = bind(m, 2);
  ASSERT_EQ(FMretargetTableLink(doc_, m, "KUNDEN2.DB"), 0);
  EXPECT_EQ(m->cursor, nullptr);
  EXPECT_NE(sibling->cursor, nullptr) << "only the retargeted link closes";
  EXPECT_TRUE(doc_->heldFlags & RF_HELD) << "the next open revalidates";
  EXPECT_TRUE(doc_->docFlags2 & DF2_CHANGED);
  ASSERT_EQ(FMOPENALLTABLES(doc_), 0);
  EXPECT_EQ(boundtest::told()[name], std::vector<std::string>{"field 1"});
  EXPECT_EQ(m->props.fieldCount, 2);
}

} // namespace

namespace {

// The used fields were saved while the table had the DOS driver "intl"
// (code page 850: its field names in that set); the table now has the
// ANSI driver. The saved names are read in their own set, so the field
// "Straße" is found again by its name (now field 3) and nobody is told it
// is missing.
TEST_F(Validation, UsedFieldNamesOfAnotherLanguageDriverAreFoundAgain) {
  const char *oemName = "Stra\xE1"
                        "e"; // "Straße" in code page 850
  const char *ansiName = "Stra\xDF"
                         "e"; // and in 1252
  struct Case {
    const char *what;
    const char *savedLd; // the block's driver name ("" names none)
    bool found;
  } cases[] = {
      {"saved under the DOS driver: converted", "intl", true},
      {"saved under the table's own driver: taken as it is", "ANSIINTL", false},
  };
  for (const Case &c : cases) {
    engtest::TableDef dos{"ORTE",
                          ENG_DRV_NATIVE,
                          {{"Nr", ENG_FLD_INT32}, {oemName, ENG_FLD_ZSTRING, 30}},
                          {engtest::primaryKey(1)}};
    dos.ld = "intl";
    ASSERT_EQ(engtest::createTable(db_, dos), 0);
    boundtest::bound().clear();
    boundtest::told().clear();
    questions_.clear();
    TABLELINK *l = FMCREATETABLELINK(session_, "ORTE");
    doc_->dataModel = l;
    FMSETTABLESESSION(doc_, l);
    ASSERT_EQ(FMOPENALLTABLES(doc_), 0);
    char shown[ENG_NAMELEN];
    ASSERT_EQ(FMFIELDNAME(l, 2, shown), 0);
    EXPECT_STREQ(shown, ansiName) << "a name in the table's set is shown in the ANSI set";
    EXPECT_EQ(FMFIELDNUMBER(l, ansiName, 0), 2);
    EXPECT_EQ(FMFIELDNUMBER(l, oemName, 1), 2) << "a name in the table's set";
    void *street = bind(l, 2);
    ASSERT_EQ(FMbuildAllUsedFields(doc_), 0);
    std::snprintf(l->used->ldName, sizeof l->used->ldName, "%s", c.savedLd);
    FMCLOSEALLTABLES(doc_);
    // A number now stands where the street was: only its name finds it.
    engtest::TableDef ansi{"ORTE",
                           ENG_DRV_NATIVE,
                           {{"Nr", ENG_FLD_INT32}, {"Plz", ENG_FLD_INT32}, {ansiName, ENG_FLD_ZSTRING, 30}},
                           {engtest::primaryKey(1)}};
    ansi.ld = "ANSIINTL";
    ASSERT_EQ(engtest::createTable(db_, ansi), 0);
    doc_->heldFlags |= RF_HELD;
    withWindow();
    answer_ = IDOK;
    ASSERT_EQ(FMOPENALLTABLES(doc_), 0) << c.what;
    if (c.found) {
      EXPECT_TRUE(questions_.empty()) << c.what;
      EXPECT_EQ(boundtest::told()[street], std::vector<std::string>{"field 3"}) << c.what;
    } else {
      ASSERT_EQ(questions_.size(), 1u) << c.what;
      EXPECT_EQ(boundtest::told()[street], std::vector<std::string>{"undefined"}) << c.what;
    }
    for (auto &[o, b] : boundtest::bound()) Rs2DestroyObject(o);
    FMfreeDataModel(doc_);
    DestroyWindow(window_), window_ = nullptr, doc_->window = 0;
  }
}

} // namespace
