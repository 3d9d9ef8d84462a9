// Summary answers over real engine tables: the crosstab of a row field, a
// column field and value fields compared with the same question asked of
// SQLite (a GROUP BY, pivoted by the test), the widening past 30 column
// values and the limit of 253, headings ("(Leer)", "Value", cut headings
// made distinct), one-sided ranges of the top table, saving the crosstab,
// and the category sort against a reference model (fixed seed).
#include "queryrows.h"
#include "tablelinktest.h"

#include "fieldref.h"
#include "fmquery.h"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <random>
#include <string>

using namespace formtest;
using engtest::Rows;

namespace {

// Holds no Nr: sales() numbers the rows from 1 in list order, so a condition such as nr <= 2 names
// the first two sales of a test.
struct Sale {
  const char *region; // null: blank
  int32_t year;
  double amount;
};

// Every sale goes both into the engine table and into the SQLite table, so crosstab() and pivot()
// answer the same question from the same data. The fixture owns the answer, the headings and the
// field references, and TearDown releases whatever a test leaves in the members.
class SummaryAnswers : public tltest::TableLinkFixture {
 protected:
  void SetUp() override {
    TableLinkFixture::SetUp();
    ASSERT_EQ(sqlite3_open(":memory:", &ref_), SQLITE_OK);
    sqlite3_exec(ref_, "CREATE TABLE verkauf(nr INTEGER, region TEXT, jahr INTEGER, betrag REAL)", nullptr,
                 nullptr, nullptr);
  }
  void TearDown() override {
    // The answer goes first, while the top link and the session it was made from are still open;
    // the base class takes down its own part last.
    if (desc_) FLcloseTempLink(desc_->answerLink, &desc_);
    SrvFree(headings_);
    for (FIELDREF *r : refs_) SrvFree(r);
    if (link_) FMFREETABLELINK(link_);
    sqlite3_close(ref_);
    TableLinkFixture::TearDown();
  }
  // VERKAUF(Nr key, Region, Jahr, Betrag) with these sales, opened as link_.
  void sales(const std::vector<Sale> &rows, uint16_t regionWidth = 10) {
    engtest::TableDef t{"VERKAUF",
                        ENG_DRV_NATIVE,
                        {{"Nr", ENG_FLD_INT32},
                         {"Region", ENG_FLD_ZSTRING, regionWidth},
                         {"Jahr", ENG_FLD_INT32},
                         {"Betrag", ENG_FLD_FLOAT}},
                        {engtest::primaryKey(1)}};
    ASSERT_EQ(engtest::createTable(db_, t), 0);
    ENGCUR c = nullptr;
    ASSERT_EQ(engtest::openTable(db_, "VERKAUF", &c, nullptr, ENG_OPEN_READWRITE, ENG_SHARE_EXCLUSIVE), 0);
    int32_t nr = 0;
    for (const Sale &s : rows) {
      engtest::Record r(c);
      r.put<int32_t>(1, ++nr);
      // A null region is never put into the engine record and becomes NULL in SQLite, so both
      // sides hold the same blank.
      if (s.region) r.putText(2, s.region);
      r.put<int32_t>(3, s.year);
      r.put<double>(4, s.amount);
      ASSERT_EQ(EngInsertRecord(c, 0, r.data()), 0);
      std::string region = s.region ? "'" + std::string(s.region) + "'" : "NULL";
      std::string sql = "INSERT INTO verkauf VALUES(" + std::to_string(nr) + ", " + region + ", " +
                        std::to_string(s.year) + ", " + engtest::fmtReal(s.amount) + ")";
      ASSERT_EQ(sqlite3_exec(ref_, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    }
    // This cursor holds the table exclusively, so it has to be closed before the link opens the
    // same table.
    EngCloseCursor(&c);
    link_ = FMCREATETABLELINK(session_, "VERKAUF");
    ASSERT_EQ(FMOPENTABLE(link_, OT_DATA), 0);
  }
  // Fields count from 1 (Nr 1, Region 2, Jahr 3, Betrag 4), and an op of 0 is a plain row or
  // column field. The reference stays in refs_ for TearDown to free; requests only borrow it.
  FIELDREF *ref(uint16_t field, uint16_t op = 0) {
    refs_.push_back(FMnewFieldRef(link_, field, op));
    return refs_.back();
  }
  // The request is one flat list: row fields, then the column field, then value fields, with the
  // three counts saying where each group ends. A successful call fills desc_ and headings_, so an
  // earlier answer must be released before asking again.
  uint16_t make(std::vector<FIELDREF *> req, uint16_t rows, uint16_t column, uint16_t values) {
    return FLmakeSummaryAnswer(nullptr, req.data(), rows, column, values, &desc_, &headings_, nullptr);
  }
  // The crosstab's records with its columns in display order (the column map).
  Rows crosstab() {
    Rows raw = engtest::cursorRows(desc_->answerLink->cursor), out;
    for (const auto &r : raw) {
      std::vector<std::string> row;
      // The map lists stored columns in display order, counted from 1, hence the -1. A map of {1,
      // 2, 4, 3} would show the last two stored columns swapped.
      for (uint16_t i = 0; i < desc_->columnCount; ++i) row.push_back(r[desc_->columnMap[i] - 1]);
      out.push_back(row);
    }
    return out;
  }
  std::vector<std::string> columnNames() {
    std::vector<std::string> v;
    for (uint16_t i = 0; i < desc_->columnCount; ++i)
      v.push_back(desc_->answerLink->fields[desc_->columnMap[i] - 1].name);
    return v;
  }
  std::vector<std::string> headingTexts() {
    std::vector<std::string> v;
    // The headings lie end to end, each with its own terminator, and an empty string ends the
    // list: "2019", "2021", "". A null block yields an empty list.
    for (const char *p = headings_; p && *p; p += std::strlen(p) + 1) v.push_back(p);
    return v;
  }
  // The reference pivot: one row per region, one sum per year in year order.
  Rows pivot(const std::string &where = "") {
    // Ordering by region first keeps the rows of a region together, which the loop below needs to
    // build one row per region. SQLite sorts NULL before other values, so a blank region leads.
    Rows g = engtest::sqliteRows(ref_, "SELECT region, jahr, CAST(SUM(betrag) AS REAL) FROM verkauf " +
                                           where + " GROUP BY region, jahr ORDER BY region, jahr");
    std::vector<std::string> years;
    for (const auto &r : g)
      if (std::find(years.begin(), years.end(), r[1]) == years.end()) years.push_back(r[1]);
    // Years arrive as text but are compared as numbers; as text, "10" would come before "9".
    std::sort(years.begin(), years.end(),
              [](const std::string &a, const std::string &b) { return std::stol(a) < std::stol(b); });
    Rows out;
    for (const auto &r : g) {
      // A new region opens a row of one name and one cell per year, blank until a sum arrives. In
      // the first test Nord becomes 1, blank, 12 for 2019 to 2021, the 12 being 5 + 7.
      if (out.empty() || out.back()[0] != r[0]) {
        out.push_back({r[0]});
        out.back().resize(years.size() + 1, "<blank>");
      }
      size_t k = std::find(years.begin(), years.end(), r[1]) - years.begin();
      out.back()[k + 1] = r[2];
    }
    return out;
  }
  sqlite3 *ref_ = nullptr;
  TABLELINK *link_ = nullptr;
  QUERYDESC *desc_ = nullptr;
  char *headings_ = nullptr;
  std::vector<FIELDREF *> refs_;
};

TEST_F(SummaryAnswers, CrosstabOfRowColumnAndSum) {
  sales({{"Nord", 2021, 5}, {"Nord", 2019, 1}, {"Sued", 2020, 2.5}, {"Nord", 2021, 7}, {"Ost", 2019, 3}});
  ASSERT_EQ(make({ref(2), ref(3), ref(4, SUMOP_SUM)}, 1, 1, 1), 0);
  EXPECT_EQ(desc_->columnValues, 3);
  EXPECT_EQ(desc_->columnCount, 4);
  EXPECT_EQ(crosstab(), pivot());
  EXPECT_EQ(columnNames(), (std::vector<std::string>{"Kategorie 1", "2019", "2020", "2021"}));
  // This is the order of the groups, not of the inserts: Nord brings 2019 and 2021, Ost repeats
  // 2019, Sued adds 2020. The inserts would have given 2021, 2019, 2020.
  EXPECT_EQ(headingTexts(), (std::vector<std::string>{"2019", "2021", "2020"})) << "in the order met";
  EXPECT_TRUE(desc_->answerLink->linkFlags & TL_INTERNAL);
  // Saved as a table: the columns in display order.
  ASSERT_EQ(FLsaveCrosstabTable("KREUZ", desc_), 0);
  // Read without the column map, so the sums only match if saving really rearranged the columns.
  Rows saved = engtest::tableRows(db_, "KREUZ");
  EXPECT_EQ(saved, pivot());
  // Only the saved table stays in the working directory.
  for (const auto &e : std::filesystem::directory_iterator(work_->path()))
    EXPECT_NE(e.path().filename().string().substr(0, 3), "__A") << e.path();
}

TEST_F(SummaryAnswers, SeveralValueFieldsAndNoColumnField) {
  sales({{"Nord", 2021, 5}, {"Nord", 2019, 1}, {"Sued", 2020, 2.5}});
  ASSERT_EQ(make({ref(2), ref(4, SUMOP_SUM), ref(4, SUMOP_COUNT)}, 1, 0, 2), 0);
  EXPECT_EQ(crosstab(),
            engtest::sqliteRows(ref_, "SELECT region, CAST(SUM(betrag) AS REAL), COUNT(betrag) FROM "
                                      "verkauf GROUP BY region ORDER BY region"));
  EXPECT_EQ(headingTexts(), (std::vector<std::string>{QD_NOVALUEHEADING}));
  // Two value fields give two result columns, yet without a column field they count as a single
  // column value.
  EXPECT_EQ(desc_->columnValues, 1);
}

TEST_F(SummaryAnswers, BlankColumnValueHeadsLeerAndSortsFirst) {
  // Year is the row field here and region the column field. The group 2020 holds both the blank
  // and Nord, so the order met and the display order agree.
  sales({{"Nord", 2021, 5}, {nullptr, 2020, 1}, {"Nord", 2020, 2}});
  ASSERT_EQ(make({ref(3), ref(2), ref(4, SUMOP_SUM)}, 1, 1, 1), 0);
  EXPECT_EQ(columnNames(), (std::vector<std::string>{"Kategorie 1", QD_BLANKHEADING, "Nord"}));
  EXPECT_EQ(headingTexts(), (std::vector<std::string>{"(Leer)", "Nord"}));
}

TEST_F(SummaryAnswers, HeadingsAlikeIn23CharactersStayDistinct) {
  // The texts have 26 characters and differ only in the last, so the field needs more than the
  // default width of 10. Cut to 23 they are equal, and the second gets a "1" appended.
  sales({{"Abcdefghijklmnopqrstuvwxy1", 1, 1}, {"Abcdefghijklmnopqrstuvwxy2", 1, 2}}, 30);
  ASSERT_EQ(make({ref(3), ref(2), ref(4, SUMOP_SUM)}, 1, 1, 1), 0);
  EXPECT_EQ(columnNames(),
            (std::vector<std::string>{"Kategorie 1", "Abcdefghijklmnopqrstuvw", "Abcdefghijklmnopqrstuvw1"}));
}

TEST_F(SummaryAnswers, WidensPast30ColumnValuesUpTo253) {
  std::vector<Sale> rows;
  // Each year has its own amount, 1 to 40, so a sum that lands in the wrong column during the
  // widening shows up.
  for (int y = 0; y < 40; ++y) rows.push_back({"Nord", 2000 + y, 1.0 + y});
  sales(rows);
  ASSERT_EQ(make({ref(2), ref(3), ref(4, SUMOP_SUM)}, 1, 1, 1), 0);
  EXPECT_EQ(desc_->columnValues, 40);
  EXPECT_EQ(crosstab(), pivot());
}

TEST_F(SummaryAnswers, MoreThan253ColumnValuesFail) {
  std::vector<Sale> rows;
  // Years 0 to 253 are 254 distinct values, one over the limit.
  for (int y = 0; y < 254; ++y) rows.push_back({"Nord", y, 1});
  sales(rows);
  EXPECT_EQ(make({ref(2), ref(3), ref(4, SUMOP_SUM)}, 1, 1, 1), FMERR_QDTOOMANYFIELDS);
  EXPECT_EQ(desc_, nullptr);
  EXPECT_EQ(headings_, nullptr);
  rows.pop_back();
}

TEST_F(SummaryAnswers, OneSidedRangesGiveTheRowsTheyName) {
  sales({{"Nord", 2021, 5}, {"Nord", 2019, 1}, {"Sued", 2020, 2.5}, {"Ost", 2019, 3}});
  struct Case {
    const char *what;
    // The low end and then the high end, each with its terminator; an empty text leaves that side
    // open. The explicit lengths keep the embedded nulls, and the split literals stop "\0"
    // followed by a digit from being read as one octal escape.
    std::string texts;
    const char *where;
  } cases[] = {
      {"high only",
       std::string("\0"
                   "2\0",
                   3),
       "WHERE nr <= 2"},
      {"low only", std::string("3\0\0", 3), "WHERE nr >= 3"},
      {"both",
       std::string("2\0"
                   "3\0",
                   4),
       "WHERE nr BETWEEN 2 AND 3"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The link holds the block between rounds, so it is allocated with SrvAlloc to match this
    // SrvFree. The length counts both terminators: 3 for a one-sided range, 4 for "2" to "3".
    SrvFree(link_->rangeTexts);
    link_->rangeTexts = static_cast<char *>(SrvAlloc(c.texts.size()));
    std::memcpy(link_->rangeTexts, c.texts.data(), c.texts.size());
    link_->rangeLength = static_cast<uint16_t>(c.texts.size());
    ASSERT_EQ(make({ref(2), ref(3), ref(4, SUMOP_SUM)}, 1, 1, 1), 0);
    EXPECT_EQ(crosstab(), pivot(c.where));
    // The next round writes to the same members. TearDown relies on this call having cleared
    // desc_, and headings_ is reset by hand so it is not freed twice.
    FLcloseTempLink(desc_->answerLink, &desc_);
    SrvFree(headings_);
    headings_ = nullptr;
  }
}

// A query link as the top table: its records are copied first ("__C").
TEST_F(SummaryAnswers, QueryLinkTopIsCopiedFirst) {
  std::ofstream(work_->path() + "/PRO_KUNDE.QBE")
      << "\"AUFTRAG\" 1 \"Kundennr\" check\n\"AUFTRAG\" 1 \"Auftragsnr\" none calc count all as Anzahl\n";
  link_ = FMCREATETABLELINK(session_, "PRO_KUNDE.QBE");
  ASSERT_EQ(FMOPENTABLE(link_, OT_DATA), 0);
  // The query already yields one record per customer, with Anzahl as field 2, so each sum covers a
  // single record and equals that customer's count.
  ASSERT_EQ(make({ref(1), ref(2, SUMOP_SUM)}, 1, 0, 1), 0);
  EXPECT_EQ(crosstab(), (Rows{{"1", "2.000000"}, {"2", "3.000000"}}));
  // Checked while the answer is still open: the copy must be gone once the answer is made, not
  // just at teardown.
  for (const auto &e : std::filesystem::directory_iterator(work_->path()))
    EXPECT_NE(e.path().filename().string().substr(0, 3), "__C") << e.path();
}

TEST_F(SummaryAnswers, IncompleteRequests) {
  sales({{"Nord", 2021, 5}});
  // The first request lacks a value field, the second a row field.
  EXPECT_EQ(make({ref(2), ref(3)}, 1, 1, 0), FMERR_QDINCOMPLETE);
  EXPECT_EQ(make({ref(4, SUMOP_SUM)}, 0, 0, 1), FMERR_QDINCOMPLETE);
  // A value field without operator is no valid request.
  EXPECT_EQ(make({ref(2), ref(4)}, 1, 0, 1), FMERR_QDREJECTED);
  // A field of a link outside the top link's tree.
  TABLELINK *other = FMCREATETABLELINK(session_, "KUNDEN");
  ASSERT_EQ(FMOPENTABLE(other, OT_DATA), 0);
  FIELDREF *foreign = FMnewFieldRef(other, 1, SUMOP_SUM);
  EXPECT_EQ(make({ref(2), foreign}, 1, 0, 1), FMERR_NOTHING);
  // This reference did not come from ref(), so TearDown does not know it; it is freed here, before
  // its link.
  SrvFree(foreign);
  FMFREETABLELINK(other);
}

// The category sort against std::stable_sort: every value once, equal
// values in the order met, blanks first.
TEST(CategorySort, AgreesWithAStableSortAndKeepsEveryValue) {
  // The raw generator is used with % because its sequence is fixed by the standard, while the
  // library's distributions may differ between implementations.
  std::mt19937 rng(145);
  for (int round = 0; round < 50; ++round) {
    uint16_t n = static_cast<uint16_t>(1 + rng() % 40);
    std::vector<int32_t> v(n);
    std::vector<uint8_t> blank(n);
    for (uint16_t i = 0; i < n; ++i) {
      // Only -4 to 3 occur, so ties are frequent and a sort that reorders equal values is caught.
      // Blank entries keep their random number, which must not influence their place.
      v[i] = static_cast<int32_t>(rng() % 8) - 4; // many equal values
      blank[i] = rng() % 6 == 0;
    }
    std::vector<uint16_t> got(n), want(n);
    // The 4 is the size of one value and has to match the int32_t elements. The result is a list
    // of positions counted from 1, not the sorted values.
    FLsortCategories(nullptr, v.data(), blank.data(), 4, n, ENG_FLD_INT32, got.data());
    std::iota(want.begin(), want.end(), uint16_t{1});
    std::stable_sort(want.begin(), want.end(), [&](uint16_t a, uint16_t b) {
      // Two blanks compare as equal and so keep their order; a blank precedes any value, whatever
      // number lies beneath it.
      if (blank[a - 1] || blank[b - 1]) return blank[a - 1] && !blank[b - 1];
      return v[a - 1] < v[b - 1];
    });
    EXPECT_EQ(got, want) << "round " << round;
  }
  // The expected order is A, a, B, b. Plain byte order would give 4, 2, 3, 1, and a stable sort
  // that ignores case altogether would give 3, 4, 1, 2, so the result rules out both.
  const char texts[][8] = {"b", "B", "a", "A"};
  uint8_t none[4] = {};
  uint16_t order[4];
  FLsortCategories(nullptr, texts, none, 8, 4, ENG_FLD_ZSTRING, order);
  EXPECT_EQ(std::vector<uint16_t>(order, order + 4), (std::vector<uint16_t>{4, 3, 2, 1}))
      << "case-blind, then case";
}

TEST(LinkUsers, AtMost32PerLink) {
  TABLELINK link{};
  // Only the addresses matter: 33 distinct users, one more than a link takes.
  int objects[33];
  for (int i = 0; i < 32; ++i) EXPECT_EQ(FLregisterLinkUser(&objects[i], &link), 0);
  EXPECT_EQ(FLregisterLinkUser(&objects[32], &link), FMERR_NOMEM);
  // Unregistering names the link alone, not the user, and one call must free a place for the user
  // just refused.
  FLunregisterLinkUser(&link);
  EXPECT_EQ(FLregisterLinkUser(&objects[32], &link), 0);
  FLunregisterLinkUser(&link);
}

} // namespace
