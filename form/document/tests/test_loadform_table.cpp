// LOADFORM on a table name: a form without a data model gets a link to the
// table as its model, a form with a model has its master pointed at the
// table, and the document keeps the name. The table is only named by the
// load; a table that is missing or cannot be opened is met when the
// document opens its tables, and a name the model cannot take fails the
// load with no document left behind.
#include "formloadsave.h"
#include "tablestest.h"

#include <win/dialogs.h>

#include <fstream>
#include <optional>
#include <string>

using namespace formtest;

namespace {

class LoadOnTable : public FormFixture {
 protected:
  void SetUp() override {
    FormFixture::SetUp();
    posted_.emplace();
    work_ = std::make_unique<cvtest::WorkDir>("loadform_table");
    SRVSESSION *s = SrvSessionOfWindow(nullptr);
    oldDir_ = SrvWorkingDirectory(s) ? SrvWorkingDirectory(s) : "";
    SrvSetWorkingDirectory(s, work_->path().c_str());
    ASSERT_EQ(EngOpenDatabase(nullptr, nullptr, 0, 0, nullptr, 0, nullptr, nullptr, &db_), 0);
    for (const char *name : {"KUNDEN", "AUFTRAG", "LIEFERANT"}) {
      engtest::TableDef def{name,
                            ENG_DRV_NATIVE,
                            {{"Nr", ENG_FLD_INT32}, {"Name", ENG_FLD_ZSTRING, 20}},
                            {engtest::primaryKey(1)}};
      ASSERT_EQ(engtest::createTable(db_, def), 0);
    }
    CvDialogDriver driver;
    driver.messageBox = [](const CvMessageBoxInfo &) { return IDNO; }; // no other table is chosen
    CvInstallDialogDriver(driver);
  }
  void TearDown() override {
    CvRemoveDialogDriver();
    EngCloseDatabase(&db_);
    SrvSetWorkingDirectory(SrvSessionOfWindow(nullptr), oldDir_.c_str());
    posted_.reset();
    FormFixture::TearDown();
    work_.reset();
  }
  // A saved form with one box; with a model, KUNDEN and its detail AUFTRAG.
  std::string savedForm(const char *file, bool withModel) {
    FORMMGR *d = makeDoc();
    add(d, &BoxClass, 720, 720, 2880, 1440);
    if (withModel) tablestest::setModel(d, tablestest::masterDetail(session_));
    std::string path = work_->path() + "/" + file;
    EXPECT_EQ(SAVEFORM(d, path.c_str(), 0), 1);
    return path;
  }
  FORMMGR *load(const std::string &path, const char *table) {
    auto *d = FMdoc(LOADFORM(0, path.c_str(), FMKIND_CONTAINER, DT_FORM, table));
    if (d) docs_.push_back(d);
    return d;
  }
  std::unique_ptr<cvtest::WorkDir> work_;
  std::string oldDir_;
  ENGDB db_ = 0;
  std::optional<PostedErrors> posted_;
};

TEST_F(LoadOnTable, AFormWithoutModelGetsALinkToTheTable) {
  std::string path = savedForm("Leer.fsv", false);
  struct Case {
    const char *table;
    uint16_t flags; // link flags beyond those of a new link
  } cases[] = {{"KUNDEN", TL_PRIMARY}, {"Abfrage.QBE", TL_PRIMARY | TL_QUERY}};
  FORMMGR *onKunden = nullptr;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.table);
    FORMMGR *d = load(path, c.table);
    ASSERT_NE(d, nullptr);
    TABLELINK *l = d->dataModel;
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->next, nullptr);
    EXPECT_STREQ(l->tableName, c.table);
    EXPECT_EQ(l->linkFlags & (TL_PRIMARY | TL_QUERY), c.flags);
    EXPECT_EQ(l->document, d);
    EXPECT_EQ(l->session, d->sessionRecord);
    ASSERT_NE(d->tableName, nullptr);
    EXPECT_STREQ(d->tableName, c.table);
    EXPECT_NE(d->tableName, l->tableName) << "the document keeps its own copy";
    if (!onKunden) onKunden = d;
  }
  EXPECT_TRUE(posted_->codes.empty());
  // The new link opens on the engine table.
  FORMMGR *d = onKunden;
  EXPECT_EQ(FMOPENALLTABLES(d), 0);
  EXPECT_NE(d->dataModel->cursor, nullptr);
  FMCLOSEALLTABLES(d);
}

TEST_F(LoadOnTable, AFormWithModelHasItsMasterPointedAtTheTable) {
  std::string path = savedForm("Kunden.fsv", true);
  FORMMGR *d = load(path, "LIEFERANT");
  ASSERT_NE(d, nullptr);
  TABLELINK *m = d->dataModel;
  ASSERT_NE(m, nullptr);
  EXPECT_STREQ(m->tableName, "LIEFERANT");
  ASSERT_NE(m->oneToMany, nullptr) << "the detail stays";
  EXPECT_STREQ(m->oneToMany->tableName, "AUFTRAG");
  EXPECT_STREQ(d->tableName, "LIEFERANT");
  EXPECT_TRUE(d->docFlags2 & DF2_CHANGED) << "the form now shows another table";
  EXPECT_EQ(FMOPENALLTABLES(d), 0);
  EXPECT_NE(m->cursor, nullptr);
  FMCLOSEALLTABLES(d);
  // Without a table name the model is the stored one.
  FORMMGR *plain = load(path, nullptr);
  ASSERT_NE(plain, nullptr);
  EXPECT_STREQ(plain->dataModel->tableName, "KUNDEN");
  EXPECT_EQ(plain->tableName, nullptr);
  EXPECT_TRUE(posted_->codes.empty());
}

TEST_F(LoadOnTable, ADesignKeptWithItsCodeOpensOnTheTableToo) {
  FORMMGR *d = makeDoc();
  d->fileName = SrvStrDup((work_->path() + "/Leer").c_str());
  ASSERT_EQ(SAVEDESIGN(d, 1), 1);
  auto *back = FMdoc(LOADFORM(0, d->fileName, FMKIND_UNKNOWN, DT_FORM, "KUNDEN"));
  ASSERT_NE(back, nullptr);
  docs_.push_back(back);
  ASSERT_NE(back->dataModel, nullptr);
  EXPECT_STREQ(back->dataModel->tableName, "KUNDEN");
  EXPECT_STREQ(back->tableName, "KUNDEN");
}

TEST_F(LoadOnTable, ATableTheModelCannotTakeFailsTheLoadLeavingNothing) {
  // The detail already shows AUFTRAG: the master cannot show it too.
  std::string path = savedForm("Kunden.fsv", true);
  size_t live = Rs2LiveObjectCount();
  EXPECT_EQ(load(path, "AUFTRAG"), nullptr);
  EXPECT_EQ(posted_->codes, std::vector<uint16_t>{FMERR_LINKTABLE});
  EXPECT_EQ(Rs2LiveObjectCount(), live) << "no half document";
}

TEST_F(LoadOnTable, AMissingOrUnreadableTableIsMetWhenTheTablesOpen) {
  std::ofstream(work_->path() + "/KAPUTT.DB", std::ios::binary) << "kein Tabellenkopf";
  std::string path = savedForm("Leer.fsv", false);
  for (const char *table : {"FEHLT", "KAPUTT"}) {
    SCOPED_TRACE(table);
    posted_->codes.clear();
    FORMMGR *d = load(path, table);
    ASSERT_NE(d, nullptr) << "the load only names the table";
    EXPECT_TRUE(posted_->codes.empty());
    EXPECT_NE(FMOPENALLTABLES(d), 0) << "the open answers the error for its caller to show";
    EXPECT_EQ(d->dataModel == nullptr || d->dataModel->cursor == nullptr, true) << "nothing is left open";
    EXPECT_STREQ(d->tableName, table);
  }
}

} // namespace
