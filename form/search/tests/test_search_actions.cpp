// The search actions of a form over KUNDEN with Fields bound to its
// fields, the dialogs answered by a driver: locate a value and locate the
// next match (the kept context, no match reported once with the text),
// the replace loop (answers "keep", "replace", "replace all", a cancelled
// question) and replace-all over 10,000 records with a replacement that
// still matches: it ends, puts each matching record once and leaves the
// others as they were; replace-all in the order of an index on the
// replaced field, whose replacements move records earlier and later, and
// a found record another user changes before the loop comes to it; the
// record-number dialog (valid and refused numbers, cancel).
#include "datatest.h"
#include "fieldputs.h"
#include "fmdatamode.h"
#include "fmsearch.h"
#include "formfield.h"

#include <exe_search.h>
#include <win/dialogs.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

// Every field put of the program is counted (fieldputs.h).
[[maybe_unused]] static const bool g_fieldPutsWatched = [] {
  FMsetHook_FMFIELDPUT(countFieldPut);
  return true;
}();

namespace {

using Answer = std::function<void(HWND)>;

class SearchActions : public datatest::DataFixture {
 protected:
  void SetUp() override {
    // Every replaced record is posted, and every post syncs the table's
    // file: the tables live in memory where the machine has a memory file
    // system.
    const char *tmp = std::getenv("TMPDIR");
    oldTmp_ = tmp ? tmp : "";
    if (std::filesystem::is_directory("/dev/shm")) setenv("TMPDIR", "/dev/shm", 1);
    DataFixture::SetUp();
    CvRegisterHostClasses(nullptr);
    CvDialogDriver driver;
    driver.dialog = [this](const CvDialogInfo &info) {
      shown_.push_back(info.templateId);
      auto &queue = answers_[info.templateId];
      if (queue.empty()) {
        CvDriverPress(info.hwnd, IDCANCEL);
        return false;
      }
      Answer a = queue.front();
      queue.erase(queue.begin());
      a(info.hwnd);
      return false;
    };
    driver.messageBox = [this](const CvMessageBoxInfo &info) {
      boxes_.push_back(info.text);
      return boxAnswer_;
    };
    CvInstallDialogDriver(driver);
    g_puts = 0;
  }
  void TearDown() override {
    CvRemoveDialogDriver();
    DataFixture::TearDown();
    if (oldTmp_.empty())
      unsetenv("TMPDIR");
    else
      setenv("TMPDIR", oldTmp_.c_str(), 1);
  }
  // The form: a Field on Name (the active object) and one on Ort.
  void form(TABLELINK *l) {
    name_ = field(l, 2);
    ort_ = field(l, 3);
    doc_->activeObject = name_;
    doc_->runFlags |= RF_CODEATTACHED; // events are delivered
    ASSERT_EQ(FMFIRSTRECORD(l), 0);
  }
  FORMOBJ *field(TABLELINK *l, uint16_t n) {
    auto *f = FFfield(add(doc_, &FieldClass, 0, n * 400, 1440, 360));
    f->binding.kind = FR_FIELD;
    f->binding.link = l;
    f->binding.field = n;
    f->binding.valueType = n == 1 ? FT_LONG : FT_TEXT;
    return &f->obj;
  }
  // Answers the value and replace dialogs.
  void search(uint16_t dialog, const char *text, int radio, const char *replace = nullptr,
              bool caseToo = false) {
    std::string t = text, r = replace ? replace : "";
    answers_[dialog].push_back([=](HWND dlg) {
      CvDriverType(dlg, IDC_SRCH_VALUE, t.c_str());
      if (dialog == DLG_SEARCHREPLACE) CvDriverType(dlg, IDC_SRCH_REPLACE, r.c_str());
      CvDriverCheck(dlg, radio, BST_CHECKED);
      if (caseToo) CvDriverCheck(dlg, IDC_SRCH_CASE, BST_CHECKED);
      CvDriverPress(dlg, IDOK);
    });
  }
  void question(int radio) {
    answers_[DLG_REPLACETHIS].push_back([=](HWND dlg) {
      CvDriverCheck(dlg, radio, BST_CHECKED);
      CvDriverPress(dlg, IDOK);
    });
  }
  uint16_t act(uint16_t code) { return FDMDOACTION(doc_, doc_->activeObject, code); }
  // Posts what the loop left locked.
  void post() {
    TABLELINK *locked = FMfindLockedLink(doc_->dataModel);
    if (locked) { EXPECT_EQ(FMendRecordEdit(doc_, locked, 0), 0); }
  }

  std::map<unsigned, std::vector<Answer>> answers_;
  std::vector<unsigned> shown_;
  std::vector<std::string> boxes_;
  int boxAnswer_ = IDIGNORE;
  std::string oldTmp_;
  FORMOBJ *name_ = nullptr, *ort_ = nullptr;
};

TEST_F(SearchActions, LocateAndLocateNextMoveTheFormAndKeepTheSearch) {
  addCustomers({{1, "Anna"}, {2, "Bernd"}, {3, "Berta"}, {4, "Carl"}, {5, "Bert"}});
  TABLELINK *l = open();
  form(l);
  search(DLG_SEARCHVALUE, "be..", IDC_SRCH_WILDCARDS);
  EXPECT_EQ(act(ACT_LOCATE_VALUE), 0);
  EXPECT_EQ(number(l, 1), 2);
  ASSERT_NE(doc_->searchContext, nullptr) << "kept for locate next";
  EXPECT_EQ(static_cast<SEARCHCTX *>(doc_->searchContext)->handle, nullptr) << "the handle is released";
  EXPECT_EQ(act(ACT_LOCATE_NEXT), 0);
  EXPECT_EQ(number(l, 1), 3);
  EXPECT_EQ(act(ACT_LOCATE_NEXT), 0);
  EXPECT_EQ(number(l, 1), 5);
  EXPECT_EQ(act(ACT_LOCATE_NEXT), FMERR_NOMATCH);
  EXPECT_EQ(posted(), std::vector<uint16_t>{FMERR_NOMATCH}) << "reported once";
  EXPECT_EQ(number(l, 1), 5) << "no match leaves the record";
  EXPECT_EQ(shown_, std::vector<unsigned>{DLG_SEARCHVALUE}) << "locate next asks nothing";
  // A new locate presets the kept search; a cancelled dialog changes nothing.
  EXPECT_EQ(act(ACT_LOCATE_VALUE), FMERR_CANCELLED);
  EXPECT_EQ(posted().size(), 1u) << "a cancel is never shown";
  EXPECT_STREQ(static_cast<SEARCHCTX *>(doc_->searchContext)->text, "be..");
}

TEST_F(SearchActions, LocateNextOnAnotherTableOpensTheValueDialog) {
  addCustomers({{1, "Anna"}, {2, "Bernd"}, {3, "Bernd"}});
  addOrders({{1, 10}});
  TABLELINK *m = open(true);
  form(m);
  FORMOBJ *article = field(m->oneToMany, 3);
  search(DLG_SEARCHVALUE, "Bernd", IDC_SRCH_EXACT);
  EXPECT_EQ(act(ACT_LOCATE_VALUE), 0);
  EXPECT_EQ(number(m, 1), 2);
  // On another field of the same table the kept search goes on.
  doc_->activeObject = ort_;
  EXPECT_EQ(act(ACT_LOCATE_NEXT), 0);
  EXPECT_EQ(number(m, 1), 3);
  EXPECT_EQ(shown_.size(), 1u);
  // On a field of the detail table the value dialog opens (here cancelled).
  doc_->activeObject = article;
  EXPECT_EQ(act(ACT_LOCATE_NEXT), FMERR_CANCELLED);
  EXPECT_EQ(shown_.size(), 2u);
  EXPECT_EQ(number(m, 1), 3);
}

TEST_F(SearchActions, ExactSearchTakesWildcardsAsTheyStand) {
  addCustomers({{1, "B..d"}, {2, "Bernd"}, {3, "B@rt"}, {4, "Bart"}});
  TABLELINK *l = open();
  form(l);
  search(DLG_SEARCHVALUE, "B@rt", IDC_SRCH_EXACT);
  EXPECT_EQ(act(ACT_LOCATE_VALUE), 0);
  EXPECT_EQ(number(l, 1), 3);
  ASSERT_EQ(FMFIRSTRECORD(l), 0);
  search(DLG_SEARCHVALUE, "B@rt", IDC_SRCH_WILDCARDS);
  EXPECT_EQ(act(ACT_LOCATE_VALUE), 0);
  EXPECT_EQ(number(l, 1), 3) << "@ matches itself too";
  EXPECT_EQ(act(ACT_LOCATE_NEXT), 0);
  EXPECT_EQ(number(l, 1), 4);
}

TEST_F(SearchActions, ReplaceLoopAnswersKeepReplaceAndCancel) {
  addCustomers({{1, "Anna"}, {2, "Anton"}, {3, "Albert"}, {4, "Bernd"}});
  TABLELINK *l = open();
  form(l);
  search(DLG_SEARCHREPLACE, "A..", IDC_SRCH_WILDCARDS, "Z");
  question(IDC_REPLACE_KEEP); // Anna stays
  question(IDC_REPLACE_ONE);  // Anton becomes Z
  // the third question is cancelled: Albert stays
  EXPECT_EQ(act(ACT_LOCATE_REPLACE), FMERR_CANCELLED);
  post();
  EXPECT_EQ(stored("KUNDEN"), (datatest::Rows{{1, "Anna"}, {2, "Z"}, {3, "Albert"}, {4, "Bernd"}}));
  EXPECT_TRUE(posted().empty());
}

TEST_F(SearchActions, ReplaceAllEndsSilentlyAtTheLastMatch) {
  addCustomers({{1, "Anna"}, {2, "Bernd"}, {3, "Anton"}});
  TABLELINK *l = open();
  form(l);
  search(DLG_SEARCHREPLACE, "an..", IDC_SRCH_WILDCARDS, "Anke");
  question(IDC_REPLACE_ALL);
  EXPECT_EQ(act(ACT_LOCATE_REPLACE), 0);
  post();
  EXPECT_EQ(stored("KUNDEN"), (datatest::Rows{{1, "Anke"}, {2, "Bernd"}, {3, "Anke"}}));
  EXPECT_TRUE(posted().empty()) << "no message at the end of a replace-all";
  EXPECT_EQ(std::count(shown_.begin(), shown_.end(), DLG_REPLACETHIS), 1);
}

TEST_F(SearchActions, ReplaceOutsideEditModeOnAFieldTheFormDoesNotShowIsRefused) {
  addCustomers({{1, "Anna"}});
  TABLELINK *l = open();
  form(l);
  // The dialog chooses Kundennr, which no Field shows.
  answers_[DLG_SEARCHREPLACE].push_back([](HWND dlg) {
    SendDlgItemMessage(dlg, IDC_SRCH_FIELDCOMBO, CB_SETCURSEL, 0, 0);
    CvDriverType(dlg, IDC_SRCH_VALUE, "1");
    CvDriverPress(dlg, IDOK);
  });
  EXPECT_EQ(act(ACT_LOCATE_REPLACE), FMERR_PRESSF9);
}

TEST_F(SearchActions, ReplaceAllOnTenThousandRecordsPutsEachMatchOnce) {
  const int kRecords = getenv("CV_SEARCH_RECORDS") ? atoi(getenv("CV_SEARCH_RECORDS")) : 10000;
  {
    // One transaction: an exclusive cursor batches its writes until it closes.
    ENGCUR c = nullptr;
    ASSERT_EQ(engtest::openTable(db_, kunden_, &c, nullptr, ENG_OPEN_READWRITE, ENG_SHARE_EXCLUSIVE), 0);
    engtest::Record r(c);
    for (int i = 1; i <= kRecords; ++i) {
      r.blank();
      r.put<int32_t>(1, i);
      r.putText(2, (i % 2 ? "a" + std::to_string(i) : "b" + std::to_string(i)).c_str());
      ASSERT_EQ(EngInsertRecord(c, 0, r.data()), 0);
    }
    ASSERT_EQ(EngCloseCursor(&c), 0);
  }
  TABLELINK *l = open();
  form(l);
  search(DLG_SEARCHREPLACE, "a..", IDC_SRCH_WILDCARDS, "aa"); // "aa" still matches "a.."
  question(IDC_REPLACE_ALL);
  g_puts = 0;
  EXPECT_EQ(act(ACT_LOCATE_REPLACE), 0);
  post();
  EXPECT_EQ(g_puts, kRecords / 2) << "every matching record put once";
  datatest::Rows rows = stored("KUNDEN");
  ASSERT_EQ(rows.size(), static_cast<size_t>(kRecords));
  for (const auto &[key, name] : rows)
    ASSERT_EQ(name, key % 2 ? std::string("aa") : "b" + std::to_string(key)) << key;
}

// A replacement the field refuses: Abort ends the loop (cancelled), Retry
// tries again, Ignore goes on with the next match.
TEST_F(SearchActions, RefusedReplacementOffersAbortRetryAndIgnore) {
  addCustomers({{1, "Anna"}, {2, "Anton"}, {3, "Bernd"}});
  TABLELINK *l = open();
  form(l);
  FFfield(name_)->fieldFlags |= FFF_READONLY;
  for (int answer : {IDABORT, IDIGNORE}) {
    boxes_.clear();
    boxAnswer_ = answer;
    ASSERT_EQ(FMFIRSTRECORD(l), 0);
    search(DLG_SEARCHREPLACE, "an..", IDC_SRCH_WILDCARDS, "Z");
    question(IDC_REPLACE_ALL);
    uint16_t r = act(ACT_LOCATE_REPLACE);
    if (answer == IDABORT) {
      EXPECT_EQ(r, FMERR_CANCELLED);
      EXPECT_EQ(boxes_.size(), 1u);
    } else {
      EXPECT_EQ(r, 0);
      EXPECT_EQ(boxes_.size(), 2u) << "one box per match, each ignored";
    }
  }
  EXPECT_EQ(stored("KUNDEN"), (datatest::Rows{{1, "Anna"}, {2, "Anton"}, {3, "Bernd"}}));
}

TEST_F(SearchActions, RecordNumberDialogMovesToValidNumbersOnly) {
  addCustomers({{10, "Anna"}, {20, "Bernd"}, {30, "Carl"}});
  TABLELINK *l = open();
  form(l);
  std::string count;
  answers_[DLG_SEARCHRECNO].push_back([&](HWND dlg) {
    char text[32] = {0};
    GetDlgItemText(dlg, IDC_SRCH_RECCOUNT, text, sizeof text);
    count = text;
    CvDriverType(dlg, IDC_SRCH_RECNO, "3");
    CvDriverPress(dlg, IDOK);
  });
  EXPECT_EQ(act(ACT_LOCATE_RECNO), 0);
  EXPECT_EQ(count, "3");
  EXPECT_EQ(number(l, 1), 30);
  for (const char *bad : {"0", "4", "x"}) {
    bool enabled = true;
    std::string b = bad;
    answers_[DLG_SEARCHRECNO].push_back([&enabled, b](HWND dlg) {
      CvDriverType(dlg, IDC_SRCH_RECNO, b.c_str());
      enabled = IsWindowEnabled(GetDlgItem(dlg, IDOK));
      CvDriverPress(dlg, IDCANCEL);
    });
    EXPECT_EQ(act(ACT_LOCATE_RECNO), FMERR_CANCELLED) << bad;
    EXPECT_FALSE(enabled) << bad;
    EXPECT_EQ(number(l, 1), 30);
  }
}

} // namespace

namespace {

// Replace-all on a link in the order of a secondary index on the replaced
// field: each replacement moves its record in that order, earlier or later
// (or not at all), and every record that matched is put exactly once. The
// cases are fixed shapes; the seeded ones mix names at random, checked
// against a plain scan of what matched before the loop.
TEST_F(SearchActions, ReplaceAllInTheOrderOfTheReplacedFieldPutsEachMatchOnce) {
  struct Case {
    std::vector<std::string> names;
    const char *pattern, *replacement;
  } cases[] = {
      // "m" sends "ax" and "bx" later, "yx" and "zx" earlier.
      {{"bx", "ax", "c", "yx", "d", "zx", "mx"}, "..x", "m"},
      {{"ax", "bx", "cx", "dx"}, "..x", "zz"},   // every match later, past the rest
      {{"ax", "bx", "cx", "dx"}, "..x", "a"},    // every match earlier, before the rest
      {{"b", "ax", "c", "ax", "d"}, "ax", "ax"}, // the same value: nothing moves
      {{"ma", "mb", "mc"}, "m..", "mm"},         // still matching after the move
  };
  std::vector<Case> all(std::begin(cases), std::end(cases));
  std::mt19937 random(4711);
  for (int round = 0; round < 8; ++round) {
    Case c{{}, "@x..", round % 2 ? "bx" : "k"};
    for (int i = 0; i < 40; ++i) {
      std::string name(1, char('a' + random() % 12));
      if (random() % 2) name += 'x';
      name += char('a' + random() % 26);
      c.names.push_back(name);
    }
    all.push_back(c);
  }
  int table = 0;
  for (const Case &c : all) {
    std::string name = "ORDNUNG" + std::to_string(++table);
    engtest::TableDef t{name,
                        ENG_DRV_NATIVE,
                        {{"Nr", ENG_FLD_INT32}, {"Name", ENG_FLD_ZSTRING, 20}, {"Ort", ENG_FLD_ZSTRING, 12}},
                        {engtest::primaryKey(1), engtest::secondaryIndex("NACHNAME", {2})}};
    ASSERT_EQ(engtest::createTable(db_, t), 0);
    {
      ENGCUR cur = nullptr;
      ASSERT_EQ(engtest::openTable(db_, name, &cur), 0);
      engtest::Record r(cur);
      for (size_t i = 0; i < c.names.size(); ++i) {
        r.blank();
        r.put<int32_t>(1, int32_t(i + 1));
        r.putText(2, c.names[i].c_str());
        ASSERT_EQ(EngInsertRecord(cur, 0, r.data()), 0);
      }
      EngCloseCursor(&cur);
    }
    // What the loop must leave: a plain scan of the names before it runs.
    datatest::Rows want;
    int matches = 0;
    for (size_t i = 0; i < c.names.size(); ++i) {
      bool hit = ExeMatchPattern(c.pattern, c.names[i].c_str(), c.names[i].size(), 1, 0);
      matches += hit;
      want.emplace_back(int32_t(i + 1), hit ? c.replacement : c.names[i]);
    }
    // The previous case's Fields and search go with its model.
    if (name_) Rs2DestroyObject(name_), Rs2DestroyObject(ort_);
    SRCHEND(doc_->searchContext);
    doc_->searchContext = nullptr;
    FMfreeDataModel(doc_);
    TABLELINK *l = model(false, name.c_str());
    std::strcpy(l->index.name, "NACHNAME");
    ASSERT_EQ(FMOPENALLTABLES(doc_), 0);
    form(l);
    search(DLG_SEARCHREPLACE, c.pattern, IDC_SRCH_WILDCARDS, c.replacement);
    question(IDC_REPLACE_ALL);
    g_puts = 0;
    EXPECT_EQ(act(ACT_LOCATE_REPLACE), 0) << name;
    post();
    EXPECT_EQ(g_puts, matches) << name << ": every matching record put once";
    EXPECT_EQ(stored(name), want) << name;
    answers_.clear();
  }
}

// A record found by the loop that another user changes or deletes before
// the loop comes to it is left as that user left it.
TEST_F(SearchActions, ReplaceAllLeavesARecordThatNoLongerMatches) {
  addCustomers({{1, "Anna"}, {2, "Anton"}, {3, "Albert"}, {4, "Arne"}, {5, "Bernd"}});
  TABLELINK *l = open();
  form(l);
  datatest::OtherSession other(db_);
  search(DLG_SEARCHREPLACE, "A..", IDC_SRCH_WILDCARDS, "Z");
  answers_[DLG_REPLACETHIS].push_back([&](HWND dlg) {
    EXPECT_EQ(other.rename(3, "Bruno"), 0);
    EXPECT_EQ(other.remove(4), 0);
    CvDriverCheck(dlg, IDC_REPLACE_ALL, BST_CHECKED);
    CvDriverPress(dlg, IDOK);
  });
  g_puts = 0;
  EXPECT_EQ(act(ACT_LOCATE_REPLACE), 0);
  post();
  EXPECT_EQ(g_puts, 2);
  EXPECT_EQ(stored("KUNDEN"), (datatest::Rows{{1, "Z"}, {2, "Z"}, {3, "Bruno"}, {5, "Bernd"}}));
}

} // namespace
