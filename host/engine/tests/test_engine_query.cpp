// The query processor: query-by-example lines run into answer tables and
// compared with the same question asked of SQLite directly (a reference
// copy of the rows in plain SQLite tables, fixed seed); the line language's
// errors; constants that reach the answer as data only; answer properties,
// cursors on private answers and the readable text.
#include "queryrows.h"

#include "query.h"

#include <random>

using namespace engtest;

namespace {

// Fills a customer table and an order table from one stream of fixed-seed random numbers, once
// through the engine's record calls and once as plain SQL in an in-memory SQLite database, and
// checks queries against that data. The Query fixture holds both sides, db_ for the engine and
// ref_ for SQLite, and refills them for each test. Where only the result matters, a test hands its
// lines to runLines, which takes a query through its whole life, and reads the answer back with
// tableRows. Tests of the call order, the answer's properties and the text form drive the query
// handle step by step.
struct Line {
  const char *table;
  uint16_t occurrence;
  const char *field;
  uint16_t check;
  std::string expr;
};

// Returns the first error of the sequence, or 0. Each step runs only while r is 0, and the handle
// is freed on either path with the result of the free dropped, so a caller learns the first error
// code but not which step gave it.
ENGRESULT runLines(ENGDB db, const std::vector<Line> &lines, const char *answer,
                   const std::vector<uint16_t> &order = {}) {
  ENGQUERY q = 0;
  ENGRESULT r = EngNewQuery(db, "temp.qbe", 0, &q);
  if (r) return r;
  // A refused line leaves the loop with its code in r, which skips the three steps below.
  for (const Line &l : lines)
    if ((r = EngAddQueryLine(q, l.table, 0, 0, l.field, l.occurrence, l.check, l.expr.c_str()))) break;
  if (!r) r = EngPrepareQuery(q);
  // Set after preparing, when the order list can be checked against the answer's columns:
  // RunsNeedAPreparedQuery gets ENGERR_QRYORDER from this call for column 2 of a one-column
  // answer.
  if (!r) r = EngSetQueryAnswer(q, answer, static_cast<uint16_t>(order.size()), order.data());
  if (!r) r = EngRunQuery(q);
  EngFreeQuery(&q);
  return r;
}

const char *const kCities[] = {"Aachen", "Bonn", "Celle", "Dresden", "Essen"};

class Query : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_EQ(sqlite3_open(":memory:", &ref_), SQLITE_OK);
    // The date column is an INTEGER because the reference keeps the engine's own day number, so
    // date conditions compare as plain integers.
    sqlite3_exec(ref_,
                 "CREATE TABLE kunden(nr INTEGER, name TEXT, ort TEXT);"
                 "CREATE TABLE auftrag(nr INTEGER, kundenr INTEGER, betrag REAL, datum INTEGER);",
                 nullptr, nullptr, nullptr);
    TableDef k;
    k.name = "KUNDEN";
    k.fields = {{"Nr", ENG_FLD_INT32}, {"Name", ENG_FLD_ZSTRING, 20}, {"Ort", ENG_FLD_ZSTRING, 15}};
    k.indexes = {primaryKey(1)};
    ASSERT_EQ(createTable(db_, k), 0);
    TableDef a;
    a.name = "AUFTRAG";
    a.fields = {{"Nr", ENG_FLD_INT32},
                {"KundeNr", ENG_FLD_INT32},
                {"Betrag", ENG_FLD_FLOAT},
                {"Datum", ENG_FLD_DATE}};
    a.indexes = {primaryKey(1)};
    ASSERT_EQ(createTable(db_, a), 0);

    // The sequence of std::mt19937 is fixed by the C++ standard, and the values are taken with %
    // rather than a library distribution, whose results may differ between implementations. The
    // same rows therefore come out everywhere.
    std::mt19937 rng(24);
    ENGCUR c = nullptr;
    // Exclusive opens: the inserts are one commit each table.
    ASSERT_EQ(openTable(db_, "KUNDEN", &c, nullptr, ENG_OPEN_READWRITE, ENG_SHARE_EXCLUSIVE), 0);
    for (int i = 1; i <= 30; ++i) {
      Record r(c);
      // Adding 100 keeps the number at three digits, Kunde101 to Kunde130, so sorting by name
      // gives the same order as sorting by Nr.
      std::string name = "Kunde" + std::to_string(100 + i);
      // Drawn for every customer, also those who get no city, so the draws that follow do not
      // depend on the rule of seven below.
      const char *ort = kCities[rng() % 5];
      r.put<int32_t>(1, i);
      r.putText(2, name.c_str());
      // Customers 7, 14, 21 and 28 leave the field unset here and get NULL in the reference. Both
      // sides must use the same test on i.
      if (i % 7) r.putText(3, ort); // every seventh has no city
      ASSERT_EQ(EngInsertRecord(c, 0, r.data()), 0);
      refExec("INSERT INTO kunden VALUES(" + std::to_string(i) + ", '" + name + "', " +
              (i % 7 ? "'" + std::string(ort) + "'" : std::string("NULL")) + ")");
    }
    EngCloseCursor(&c);
    ASSERT_EQ(openTable(db_, "AUFTRAG", &c, nullptr, ENG_OPEN_READWRITE, ENG_SHARE_EXCLUSIVE), 0);
    for (int i = 1; i <= 200; ++i) {
      Record r(c);
      int32_t kunde = static_cast<int32_t>(rng() % 25) + 1; // customers 26-30 order nothing
      // Whole cents from 0.00 to 99.99. Amounts may repeat among the orders, which is what
      // separates a distinct count from a count of all.
      double betrag = static_cast<double>(rng() % 10000) / 100.0;
      // The offset runs from 0 to 59, so the dates go from 1 January to 29 February 2020 and the
      // condition on 15 January splits them.
      ENGDATE datum = kavro::dateFromYmd(2020, 1, 1) + static_cast<int32_t>(rng() % 60);
      r.put<int32_t>(1, i);
      r.put<int32_t>(2, kunde);
      r.put<double>(3, betrag);
      r.put<ENGDATE>(4, datum);
      ASSERT_EQ(EngInsertRecord(c, 0, r.data()), 0);
      refExec("INSERT INTO auftrag VALUES(" + std::to_string(i) + ", " + std::to_string(kunde) + ", " +
              fmtReal(betrag) + ", " + std::to_string(datum) + ")");
    }
    EngCloseCursor(&c);
  }
  void TearDown() override {
    sqlite3_close(ref_);
    EngineTest::TearDown();
  }
  // The SQL text is shown on failure. ASSERT returns from this function only, so the caller goes
  // on with the failure recorded.
  void refExec(const std::string &sql) {
    ASSERT_EQ(sqlite3_exec(ref_, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
  }
  // Null until SetUp opens it. TearDown runs even when SetUp stopped early, and sqlite3_close
  // takes null as a no-op.
  sqlite3 *ref_ = nullptr;
};

// One question asked twice: as query lines with an optional order list, and as SQL. The order list
// holds column numbers of the answer counted from 1; left empty, the checked columns decide the
// order. The SQL is kept as a bare pointer, so its text must outlive the case.
struct Case {
  const char *what;
  std::vector<Line> lines;
  std::vector<uint16_t> order;
  const char *reference;
};

TEST_F(Query, AnswersAgreeWithSqlite) {
  // A named string, since the case table stores only its c_str(). It has to stay alive and
  // unchanged until the loop has ended.
  const std::string date20200115 =
      "SELECT nr FROM auftrag WHERE datum >= " + std::to_string(kavro::dateFromYmd(2020, 1, 15)) +
      " ORDER BY nr";
  // The SQL beside each case spells out the rule it tests. A plain check drops duplicate rows, and
  // blank counts as one value that sorts first. A calc is grouped by the checked columns; "calc
  // count" counts distinct values and "calc count all" counts each non-blank one. The mark in
  // "_k!" keeps customers without a match, so 26 to 30 appear with 0. The order list {2} sorts by
  // nr although ort is the first column.
  const Case cases[] = {
      {"distinct sorted checks",
       {{"KUNDEN", 1, "Ort", ENG_CHECK_PLAIN, ""}},
       {},
       "SELECT DISTINCT ort FROM kunden ORDER BY ort"},
      {"duplicates kept",
       {{"KUNDEN", 1, "Ort", ENG_CHECK_KEEPDUPS, ""}},
       {},
       "SELECT ort FROM kunden ORDER BY ort"},
      {"descending",
       {{"AUFTRAG", 1, "Nr", ENG_CHECK_DESCENDING, ""}, {"AUFTRAG", 1, "Betrag", ENG_CHECK_PLAIN, "> 50"}},
       {},
       "SELECT nr, betrag FROM auftrag WHERE betrag > 50 ORDER BY nr DESC"},
      {"two-sided range",
       {{"AUFTRAG", 1, "Nr", ENG_CHECK_PLAIN, ""}, {"AUFTRAG", 1, "Betrag", ENG_CHECK_NONE, " <= 20, >= 10"}},
       {},
       "SELECT nr FROM auftrag WHERE betrag BETWEEN 10 AND 20 ORDER BY nr"},
      {"one-sided range",
       {{"AUFTRAG", 1, "Nr", ENG_CHECK_PLAIN, "<= 17"}},
       {},
       "SELECT nr FROM auftrag WHERE nr <= 17 ORDER BY nr"},
      {"date condition",
       {{"AUFTRAG", 1, "Nr", ENG_CHECK_PLAIN, ""}, {"AUFTRAG", 1, "Datum", ENG_CHECK_NONE, ">= 1/15/2020"}},
       {},
       date20200115.c_str()},
      {"blank and not blank",
       {{"KUNDEN", 1, "Nr", ENG_CHECK_PLAIN, ""}, {"KUNDEN", 1, "Ort", ENG_CHECK_PLAIN, "BLANK"}},
       {},
       "SELECT nr, ort FROM kunden WHERE ort IS NULL ORDER BY nr"},
      {"join and sum",
       {{"KUNDEN", 1, "Name", ENG_CHECK_PLAIN, ""},
        {"KUNDEN", 1, "Nr", ENG_CHECK_NONE, "_k"},
        {"AUFTRAG", 1, "KundeNr", ENG_CHECK_NONE, "_k"},
        {"AUFTRAG", 1, "Betrag", ENG_CHECK_NONE, "calc sum as A,calc average as B"}},
       {},
       "SELECT k.name, SUM(a.betrag), AVG(a.betrag) FROM kunden k JOIN auftrag a ON a.kundenr = k.nr "
       "GROUP BY k.name ORDER BY k.name"},
      {"inclusion keeps customers without orders",
       {{"KUNDEN", 1, "Nr", ENG_CHECK_PLAIN, "_k!"},
        {"AUFTRAG", 1, "KundeNr", ENG_CHECK_NONE, "_k"},
        {"AUFTRAG", 1, "Nr", ENG_CHECK_NONE, "calc count all"}},
       {},
       "SELECT k.nr, COUNT(a.nr) FROM kunden k LEFT JOIN auftrag a ON a.kundenr = k.nr GROUP BY k.nr ORDER "
       "BY k.nr"},
      {"summaries without groups",
       {{"AUFTRAG", 1, "Betrag", ENG_CHECK_NONE, "calc min, calc max, calc count, calc count all"}},
       {},
       "SELECT MIN(betrag), MAX(betrag), COUNT(DISTINCT betrag), COUNT(betrag) FROM auftrag"},
      {"order list before the checks",
       {{"KUNDEN", 1, "Ort", ENG_CHECK_PLAIN, "not BLANK"}, {"KUNDEN", 1, "Nr", ENG_CHECK_PLAIN, ""}},
       {2},
       "SELECT ort, nr FROM kunden WHERE ort IS NOT NULL ORDER BY nr"},
      {"self join by occurrence",
       {{"KUNDEN", 1, "Nr", ENG_CHECK_PLAIN, "< 4"},
        {"KUNDEN", 1, "Ort", ENG_CHECK_NONE, "_o"},
        {"KUNDEN", 2, "Ort", ENG_CHECK_NONE, "_o"},
        {"KUNDEN", 2, "Nr", ENG_CHECK_NONE, "calc count all as N"}},
       {},
       "SELECT a.nr, COUNT(b.nr) FROM kunden a JOIN kunden b ON a.ort = b.ort WHERE a.nr < 4 GROUP BY a.nr "
       "ORDER BY a.nr"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Every case writes to the same ANTWORT, so a run also has to replace the previous answer.
    // ASSERT ends the test on a failed run, because the table would still hold the rows of the
    // case before.
    ASSERT_EQ(runLines(db_, c.lines, "ANTWORT", c.order), 0);
    // The rows are compared in sequence, so a wrong sort order fails as well as a wrong value.
    EXPECT_EQ(tableRows(db_, "ANTWORT"), sqliteRows(ref_, c.reference));
  }
}

// A dBASE table takes part through a copy; a join across drivers.
TEST_F(Query, DbaseTableJoinsANativeOne) {
  TableDef d;
  d.name = "ORTE.DBF";
  d.driver = ENG_DRV_DBASE;
  d.fields = {{"ORT", ENG_FLD_ZSTRING, 15}, {"LAND", ENG_FLD_ZSTRING, 10}};
  ASSERT_EQ(createTable(db_, d), 0);
  ENGCUR c = nullptr;
  ASSERT_EQ(openTable(db_, "ORTE.DBF", &c, ENG_DRV_DBASE), 0);
  for (auto [ort, land] :
       {std::pair<const char *, const char *>{"Bonn", "NRW"}, {"Celle", "NDS"}, {"Essen", "NRW"}}) {
    Record r(c);
    r.putText(1, ort);
    r.putText(2, land);
    ASSERT_EQ(EngInsertRecord(c, 0, r.data()), 0);
    // sqlite3_exec runs both statements in one call. IF NOT EXISTS lets the table be created on
    // the first pass and left alone on the next two.
    refExec(std::string("CREATE TABLE IF NOT EXISTS orte(ort TEXT, land TEXT); INSERT INTO orte VALUES('") +
            ort + "', '" + land + "')");
  }
  EngCloseCursor(&c);
  // The calc line comes before the checked LAND, yet LAND is expected first: checked columns
  // precede the calculated ones whatever the order of the lines. Customers from Aachen or Dresden,
  // or without a city, find no partner and drop out.
  ASSERT_EQ(runLines(db_,
                     {{"KUNDEN", 1, "Ort", 0, "_o"},
                      {"KUNDEN", 1, "Nr", 0, "calc count all as N"},
                      {"ORTE.DBF", 1, "ORT", 0, "_o"},
                      {"ORTE.DBF", 1, "LAND", 1, ""}},
                     "ANTWORT"),
            0);
  EXPECT_EQ(tableRows(db_, "ANTWORT"),
            sqliteRows(ref_, "SELECT o.land, COUNT(k.nr) FROM kunden k JOIN orte o ON "
                             "o.ort = k.ort GROUP BY o.land ORDER BY o.land"));
}

// A protected table answers only a session that holds its password.
TEST_F(Query, ProtectedTableNeedsItsPassword) {
  TableDef t;
  t.name = "GEHEIM";
  t.fields = {{"Nr", ENG_FLD_INT32}};
  t.password = "Kennwort";
  ASSERT_EQ(createTable(db_, t), 0);
  // Makes sure the session does not hold the password, so the refusal below rests on the table
  // alone. Dropping an absent password is no error.
  EngDropPassword("Kennwort");
  EXPECT_EQ(runLines(db_, {{"GEHEIM", 1, "Nr", 1, ""}}, "ANTWORT"), ENGERR_NOTSUFFRIGHTS);
  ASSERT_EQ(EngAddPassword("Kennwort"), 0);
  EXPECT_EQ(runLines(db_, {{"GEHEIM", 1, "Nr", 1, ""}}, "ANTWORT"), 0);
  EngDropPassword("Kennwort");
}

TEST_F(Query, StdAndVarAreSampleMoments) {
  ASSERT_EQ(runLines(db_, {{"AUFTRAG", 1, "Betrag", 0, "calc std, calc var"}}, "ANTWORT"), 0);
  Rows got = tableRows(db_, "ANTWORT");
  Rows sums = sqliteRows(ref_, "SELECT COUNT(*), SUM(betrag), SUM(betrag * betrag) FROM auftrag");
  double n = std::stod(sums[0][0]), s = std::stod(sums[0][1]), q = std::stod(sums[0][2]);
  // The sample variance from count, sum and sum of squares, divided by n - 1. For the values 1, 2,
  // 3 it is (14 - 36 / 3) / 2 = 1, where dividing by n would give 2/3.
  double var = (q - s * s / n) / (n - 1);
  ASSERT_EQ(got.size(), 1u);
  // The columns follow the order of the calc list, deviation first and variance second. The
  // tolerance allows for sums that were rounded differently.
  EXPECT_NEAR(std::stod(got[0][1]), var, 1e-6);
  EXPECT_NEAR(std::stod(got[0][0]), std::sqrt(var), 1e-6);
}

// A constant with quotes, backslashes and SQL keywords is one value: it
// finds the record that holds it and nothing else, and changes no table.
TEST_F(Query, HostileConstantIsData) {
  const std::string hostile = "O\"Neil'); DROP TABLE kv_records; --\\ OR 1=1";
  ENGCUR c = nullptr;
  ASSERT_EQ(openTable(db_, "KUNDEN", &c), 0);
  Record r(c);
  r.put<int32_t>(1, 99);
  // Cut to the 20 characters of the Name field, which leaves O"Neil'); DROP TABLE with both kinds
  // of quote, the bracket and the semicolon.
  r.putText(2, hostile.substr(0, 20).c_str());
  ASSERT_EQ(EngInsertRecord(c, 0, r.data()), 0);
  EngCloseCursor(&c);
  // The text holds a double quote itself, so it has to be turned into a literal of the line
  // language before it can stand in an expression.
  std::string quoted = kavro::quoteLiteral(hostile.substr(0, 20));
  ASSERT_EQ(runLines(db_, {{"KUNDEN", 1, "Nr", 1, ""}, {"KUNDEN", 1, "Name", 1, "= " + quoted}}, "ANTWORT"),
            0);
  EXPECT_EQ(tableRows(db_, "ANTWORT"), (Rows{{"99", hostile.substr(0, 20)}}));
  // The 30 customers of SetUp and the one inserted here.
  EXPECT_EQ(tableRows(db_, "KUNDEN").size(), 31u);
  // The statement carries a parameter, never the constant.
  kavro::QueryDoc doc;
  doc.lines = {{"KUNDEN", 1, "Name", 1, "= " + quoted}};
  kavro::Plan plan;
  // Goes past the query handle to the planner, since the SQL text can be inspected only in the
  // plan. ?1 is SQLite's notation for its first numbered parameter.
  ASSERT_EQ(kavro::planQuery(dir_, doc, kavro::QueryOptions(), 0, plan), 0);
  EXPECT_EQ(plan.core.find("Neil"), std::string::npos) << plan.core;
  EXPECT_NE(plan.core.find("?1"), std::string::npos) << plan.core;
  kavro::releasePlan(plan);
}

TEST_F(Query, RefusedLines) {
  struct Bad {
    const char *what;
    std::vector<Line> lines;
    ENGRESULT code;
  } cases[] = {
      {"unknown field", {{"KUNDEN", 1, "Telefon", 1, ""}}, ENGERR_QRYNOFIELD},
      {"unknown table", {{"LIEFERANT", 1, "Nr", 1, ""}}, ENGERR_NOSUCHTABLE},
      {"operator without constant", {{"KUNDEN", 1, "Nr", 1, ">= "}}, ENGERR_QRYSYNTAX},
      {"unclosed literal", {{"KUNDEN", 1, "Name", 1, "\"abc"}}, ENGERR_QRYSYNTAX},
      {"unknown calc", {{"KUNDEN", 1, "Nr", 0, "calc median"}}, ENGERR_QRYSYNTAX},
      {"expression too long", {{"KUNDEN", 1, "Name", 1, std::string(256, 'x')}}, ENGERR_QRYEXPRLONG},
      {"number field with text", {{"KUNDEN", 1, "Nr", 1, "= abc"}}, ENGERR_QRYTYPE},
      {"sum of text", {{"KUNDEN", 1, "Name", 0, "calc sum"}}, ENGERR_QRYTYPE},
      {"no answer", {{"KUNDEN", 1, "Nr", 0, "> 3"}}, ENGERR_QRYNOANSWER},
      {"tables joined by nothing",
       {{"KUNDEN", 1, "Nr", 1, ""}, {"AUFTRAG", 1, "Nr", 1, ""}},
       ENGERR_QRYINVALID},
      {"example joining text and number",
       {{"KUNDEN", 1, "Name", 1, "_x"}, {"AUFTRAG", 1, "Nr", 1, "_x"}},
       ENGERR_QRYEXAMPLE},
  };
  std::vector<Line> selfJoins; // 33 occurrences of KUNDEN, each joined to the first
  // Only the first occurrence is checked, so the answer has one column; the others take part
  // through the shared example _n alone.
  for (uint16_t k = 1; k <= 33; ++k) selfJoins.push_back({"KUNDEN", k, "Nr", uint16_t(k == 1 ? 1 : 0), "_n"});
  const Bad limits[] = {
      {"occurrence 256", {{"KUNDEN", 256, "Nr", 1, ""}}, ENGERR_QRYOCCURRENCE},
      {"more tables than a join takes", selfJoins, ENGERR_QRYTOOMANYTABLES},
  };
  for (const Bad &b : limits) {
    SCOPED_TRACE(b.what);
    EXPECT_EQ(runLines(db_, b.lines, "ANTWORT"), b.code);
  }
  selfJoins.pop_back(); // 32 take part
  // Written to SELBST and not to ANTWORT, because the loop below requires that ANTWORT.DB does not
  // exist.
  EXPECT_EQ(runLines(db_, selfJoins, "SELBST"), 0);
  for (const Bad &b : cases) {
    SCOPED_TRACE(b.what);
    EXPECT_EQ(runLines(db_, b.lines, "ANTWORT"), b.code);
    EXPECT_FALSE(std::filesystem::exists(path("ANTWORT.DB")));
  }
  // 255 bytes are an expression still.
  EXPECT_EQ(runLines(db_, {{"KUNDEN", 1, "Name", 1, "= " + std::string(253, 'x')}}, "ANTWORT"), 0);
}

TEST_F(Query, RunsNeedAPreparedQuery) {
  ENGQUERY q = 0;
  EXPECT_EQ(EngNewQuery(db_, "temp.qbe", 4, &q), ENGERR_INVALIDPARAM);
  EXPECT_EQ(EngNewQuery(db_ + 100, "temp.qbe", 0, &q), ENGERR_INVALIDHNDL);
  ASSERT_EQ(EngNewQuery(db_, "temp.qbe", 0, &q), 0);
  ASSERT_EQ(EngAddQueryLine(q, "KUNDEN", 0, 0, "Nr", 1, 1, ""), 0);
  EXPECT_EQ(EngRunQuery(q), ENGERR_QRYNOTPREPARED);
  CURPROPS p{};
  EXPECT_EQ(EngQueryAnswerProps(q, 0, 0, &p), ENGERR_QRYNOTPREPARED);
  ASSERT_EQ(EngPrepareQuery(q), 0);
  // The answer has one column at this point, so 2 is just past the end.
  uint16_t order = 2;
  EXPECT_EQ(EngSetQueryAnswer(q, "X", 1, &order), ENGERR_QRYORDER);
  // A new line unprepares it.
  ASSERT_EQ(EngAddQueryLine(q, "KUNDEN", 0, 0, "Ort", 1, 1, ""), 0);
  EXPECT_EQ(EngRunQuery(q), ENGERR_QRYNOTPREPARED);
  ASSERT_EQ(EngFreeQuery(&q), 0);
  // The free sets the handle to 0, and that is why the second free reports an invalid handle.
  EXPECT_EQ(q, 0u);
  EXPECT_EQ(EngFreeQuery(&q), ENGERR_INVALIDHNDL);
}

TEST_F(Query, AnswerPropertiesDescribeTheAnswer) {
  ENGQUERY q = 0;
  ASSERT_EQ(EngNewQuery(db_, "temp.qbe", 0, &q), 0);
  ASSERT_EQ(EngAddQueryLine(q, "KUNDEN", 0, 0, "Name", 1, 1, "as Wer"), 0);
  ASSERT_EQ(EngAddQueryLine(q, "KUNDEN", 0, 0, "Nr", 1, 0, "calc count all as B"), 0);
  ASSERT_EQ(EngPrepareQuery(q), 0);
  CURPROPS p{};
  ASSERT_EQ(EngQueryAnswerProps(q, 0, 0, &p), 0);
  ASSERT_EQ(p.fieldCount, 2);
  std::vector<FLDDESC> d(2);
  ASSERT_EQ(EngQueryAnswerFields(q, d.data()), 0);
  EXPECT_STREQ(d[0].name, "Wer");
  EXPECT_EQ(d[0].type, ENG_FLD_ZSTRING);
  EXPECT_STREQ(d[1].name, "B");
  EXPECT_EQ(d[1].type, ENG_FLD_INT32);
  // A cursor on the private answer has the same fields; its table goes with it.
  ENGCUR c = nullptr;
  // Runs without EngSetQueryAnswer, so the answer has no name and is reached only through this
  // cursor.
  ASSERT_EQ(EngRunQueryCursor(q, &c), 0);
  CURPROPS cp{};
  ASSERT_EQ(EngGetCurProps(c, &cp), 0);
  EXPECT_EQ(cp.recordSize, p.recordSize);
  std::vector<FLDDESC> cd(2);
  ASSERT_EQ(EngGetFieldDescs(c, cd.data()), 0);
  for (int i = 0; i < 2; ++i) {
    EXPECT_STREQ(cd[i].name, d[i].name);
    EXPECT_EQ(cd[i].offset, d[i].offset);
  }
  // All names differ, so grouping by name gives one row for each of the 30 customers.
  EXPECT_EQ(cursorRows(c).size(), 30u);
  EXPECT_EQ(EngFreeQuery(&q), 0);
  EXPECT_EQ(cursorRows(c).size(), 30u); // the cursor keeps its answer
  EngCloseCursor(&c);
}

TEST_F(Query, FailedRunKeepsTheOldAnswer) {
  ASSERT_EQ(runLines(db_, {{"KUNDEN", 1, "Nr", 1, "< 3"}}, "ANTWORT"), 0);
  // Text against a number field is refused, and the table from the first run must still hold
  // records 1 and 2.
  EXPECT_EQ(runLines(db_, {{"KUNDEN", 1, "Nr", 1, "< x"}}, "ANTWORT"), ENGERR_QRYTYPE);
  EXPECT_EQ(tableRows(db_, "ANTWORT"), (Rows{{"1"}, {"2"}}));
}

TEST_F(Query, TextReadsBackAsTheSameLines) {
  ENGQUERY q = 0;
  ASSERT_EQ(EngNewQuery(db_, "temp.qbe", 2, &q), 0);
  // Without the C++ escapes the expression reads = "a\"b", _v1! and so carries an escaped quote, a
  // comma and an example mark through the text form.
  ASSERT_EQ(EngAddQueryLine(q, "KUNDEN", 0, 0, "Name", 1, 3, "= \"a\\\"b\", _v1!"), 0);
  ASSERT_EQ(EngAddQueryLine(q, "KUNDEN", 0, 0, "Nr", 2, 0, "calc sum as A"), 0);
  uint16_t order = 1;
  ASSERT_EQ(EngSetQueryAnswer(q, "ERG", 1, &order), 0);
  uint32_t n = 0;
  ASSERT_EQ(EngQueryTextLength(q, 80, 0, &n), 0);
  EXPECT_EQ(EngQueryTextLength(q, 72, 0, &n), ENGERR_INVALIDPARAM);
  // Measured again so that n comes from an accepted call, whatever the refused one left in it.
  ASSERT_EQ(EngQueryTextLength(q, 80, 0, &n), 0);
  // The length does not count the terminator: one byte more is reserved for it and cut off again
  // after the call.
  std::string text(n + 1, '\0');
  ASSERT_EQ(EngGetQueryText(q, text.data()), 0);
  text.resize(n);
  // The check value 3 is written as desc and 0 as none. The query was never prepared, so neither
  // the answer settings nor the text depend on that.
  EXPECT_EQ(text, "query 2\nanswer \"ERG\"\norder 1\n"
                  "\"KUNDEN\" 1 \"Name\" desc = \"a\\\"b\", _v1!\n"
                  "\"KUNDEN\" 2 \"Nr\" none calc sum as A\n");
  kavro::QueryDoc doc;
  int line = 0;
  ASSERT_EQ(kavro::parseQueryText(text, doc, &line), 0);
  EXPECT_EQ(kavro::queryText(doc), text);
  EXPECT_EQ(kavro::parseQueryText("query 1\n\"T\" 1 \"F\" maybe\n", doc, &line), ENGERR_QRYSYNTAX);
  EXPECT_EQ(line, 2);
  // Limits name their line: an occurrence beyond 255, the line after the 512th.
  EXPECT_EQ(kavro::parseQueryText("# a comment\n\"T\" 256 \"F\" check\n", doc, &line), ENGERR_QRYOCCURRENCE);
  EXPECT_EQ(line, 2);
  std::string many = "query 0\n";
  for (int i = 0; i < 100000; ++i) many += "\"T\" 1 \"F\" check\n";
  EXPECT_EQ(kavro::parseQueryText(many, doc, &line), ENGERR_QRYTOOMANYLINES);
  EXPECT_EQ(line, 2 + ENG_QUERY_MAXLINES);
  ENGQUERY big = 0;
  uint16_t errLine = 0;
  EXPECT_EQ(EngReadQueryText(db_, many.c_str(), nullptr, &big, &errLine), ENGERR_QRYTOOMANYLINES);
  EXPECT_EQ(errLine, 2 + ENG_QUERY_MAXLINES);
  EngFreeQuery(&q);
}

} // namespace
