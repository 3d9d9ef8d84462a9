// Query generation over real engine tables: the lines the generator writes
// for a virtual tuple, a master/detail tree, summaries, ranges and a
// descending order, as golden text (the engine's readable form of the
// lines, the working directory written $DIR), each query's answer compared
// with the same question asked of SQLite; the description's entry rules;
// literal quoting, the 255-byte limit and answer names past "Z"; a hostile
// range value that reaches the answer as data only.
#include "queryrows.h"
#include "tablelinktest.h"

#include "fieldref.h"
#include "fmhooks.h"
#include "fmquery.h"

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

using namespace formtest;
using engtest::Rows;

// The report layer's sort list of a section, as the test's sections have them.
void *sortListOfSection(FORMOBJ *section);

namespace {

// Builds query descriptions by hand or through the library, generates engine queries from them and
// checks two things: the readable text of the lines, and the rows of the answer table ANTWORT
// against SQLite. The shared state is one description, an in-memory SQLite database holding the
// reference rows, and a list of links to free at the end. A typical test opens a link, adds its
// table and then its fields to the description, and calls the run helper, which generates, reads
// the text, names the answer and executes. Tables must be added before fields, because a field
// entry names its table by index. Tests that go through several cases zero the description between
// them.
class QueryGeneration : public tltest::TableLinkFixture {
 protected:
  void SetUp() override {
    TableLinkFixture::SetUp();
    // The sort list lookup of record sections goes through this hook; without it FLGETRECORDSORT
    // and FLISSORTED would find no list for the test's sections.
    FMsetHook_RMrecordBandSortList(sortListOfSection);
    ASSERT_EQ(sqlite3_open(":memory:", &ref_), SQLITE_OK);
    // These rows have to agree with the engine tables of the base fixture, since the answers are
    // compared row by row. Customer 3 has no orders on purpose: it is the row that tells an outer
    // join from an inner one.
    sqlite3_exec(ref_,
                 "CREATE TABLE kunden(kundennr INTEGER, name TEXT);"
                 "INSERT INTO kunden VALUES(1, NULL), (2, NULL), (3, NULL);"
                 "CREATE TABLE auftrag(kundennr INTEGER, auftragsnr INTEGER, artikel TEXT);"
                 "INSERT INTO auftrag VALUES(1, 10, NULL), (1, 11, NULL), (2, 20, NULL), (2, 21, NULL), (2, "
                 "22, NULL);",
                 nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    FMsetHook_RMrecordBandSortList(nullptr);
    for (TABLELINK *l : links_) FMFREETABLELINK(l);
    if (desc_) FLfreeQueryDesc(desc_);
    sqlite3_close(ref_);
    TableLinkFixture::TearDown();
  }
  // The link is entered in the list before it is opened, so TearDown frees it even when the open
  // fails. The check is an EXPECT because an ASSERT cannot be used in a function that returns a
  // value.
  TABLELINK *open(const char *name) {
    TABLELINK *l = FMCREATETABLELINK(session_, name);
    links_.push_back(l);
    EXPECT_EQ(FMOPENTABLE(l, OT_DATA), 0) << name;
    return l;
  }
  // The readable text of a prepared query, the working directory as $DIR.
  std::string text(ENGQUERY q) {
    char *t = nullptr;
    EXPECT_EQ(FLqueryText(q, &t), 1);
    std::string s = t ? t : "";
    SrvFree(t);
    std::string dir = work_->path();
    // The search starts again from the front after each replacement. It ends because the inserted
    // $DIR does not itself contain the directory path.
    for (size_t at; (at = s.find(dir)) != std::string::npos;) s.replace(at, dir.size(), "$DIR");
    return s;
  }
  // Generates, names the answer ANTWORT and runs it; the readable text.
  std::string run(uint16_t mode = 0, const char *copy = nullptr, const std::vector<uint16_t> &order = {}) {
    // The text is taken before EngSetQueryAnswer, so an order passed in here never shows up in the
    // returned lines. When generation fails there is no query to free and the result is an empty
    // string. The answer always goes to ANTWORT, so a test must read the rows of one run before
    // starting the next.
    ENGQUERY q = 0;
    uint16_t r = FLgenerateQuery(desc_, 0, &q, db_, mode, copy);
    EXPECT_EQ(r, 0);
    if (r) return {};
    std::string t = text(q);
    EXPECT_EQ(EngSetQueryAnswer(q, "ANTWORT", static_cast<uint16_t>(order.size()), order.data()), 0);
    EXPECT_EQ(EngRunQuery(q), 0);
    EngFreeQuery(&q);
    return t;
  }
  sqlite3 *ref_ = nullptr;
  QUERYDESC *desc_ = FLnewQueryDesc();
  // Holds top links. A detail hung under another link with FMADDTABLELINK is not entered here
  // itself.
  std::vector<TABLELINK *> links_;
};

TEST_F(QueryGeneration, VirtualTupleJoinsTheOneToOneChild) {
  // AUFTRAG with KUNDEN as its one-to-one detail on Kundennr.
  TABLELINK *a = FMCREATETABLELINK(session_, "AUFTRAG");
  TABLELINK *k = FMCREATETABLELINK(session_, "KUNDEN");
  // One field pair joins the tables, so both arrays hold a single 16-bit number, which is the 2
  // bytes allocated. Field numbers count from 1: Kundennr is field 1 on both sides.
  k->pairCount = 1;
  k->masterFields = static_cast<uint16_t *>(SrvAlloc(2));
  k->detailFields = static_cast<uint16_t *>(SrvAlloc(2));
  k->masterFields[0] = k->detailFields[0] = 1;
  FMADDTABLELINK(k, a, TL_ONETOONE);
  links_.push_back(a);
  ASSERT_EQ(FMOPENTABLE(a, OT_DATA | OT_RECURSE), 0);
  EXPECT_EQ(FLTOPOFVTUPLE(k), a);
  ASSERT_EQ(FLvtupleSpec(desc_, a), 0);
  EXPECT_EQ(desc_->tableCount, 2);
  // The two lines of AUFTRAG are checked and give the answer its two fields. The KUNDEN line
  // carries just the join example _Verbindung1 and adds no answer field.
  EXPECT_EQ(run(), "query 0\n"
                   "\"$DIR/AUFTRAG.DB\" 1 \"Kundennr\" check _Verbindung1!\n"
                   "\"$DIR/AUFTRAG.DB\" 1 \"Auftragsnr\" check\n"
                   "\"$DIR/KUNDEN.DB\" 1 \"Kundennr\" none _Verbindung1\n");
  EXPECT_EQ(engtest::tableRows(db_, "ANTWORT"),
            engtest::sqliteRows(ref_, "SELECT a.kundennr, a.auftragsnr FROM auftrag a LEFT JOIN kunden k "
                                      "ON k.kundennr = a.kundennr ORDER BY 1, 2"));
  // The answer maps back to its sources.
  TABLELINK *link = nullptr;
  // The start value 9 lies outside the operator range 0 to 7, so the later comparison with 0 shows
  // that the call really wrote it.
  uint16_t field = 0, op = 9;
  ASSERT_EQ(FLMAPQUERYFIELDTOSOURCE(desc_, 2, &link, &field, &op), 0);
  EXPECT_EQ(link, a);
  EXPECT_EQ(field, 2);
  EXPECT_EQ(op, 0);
  // Two checked entries give positions 1 and 2, so 3 is the first number out of range.
  EXPECT_EQ(FLMAPQUERYFIELDTOSOURCE(desc_, 3, &link, &field, &op), FMERR_NOTHING);
  EXPECT_EQ(FLMAPFIELDTOQUERYFIELD(desc_, a, 2, 0), 2);
  // Kundennr of KUNDEN is in the description but unchecked, so it has no position and the result
  // is 0. Kundennr of AUFTRAG has the same field number but does not match, because the link is
  // compared too.
  EXPECT_EQ(FLMAPFIELDTOQUERYFIELD(desc_, k, 1, 0), 0);
}

TEST_F(QueryGeneration, TreeQueryOfAMasterDetailModel) {
  masterDetail();
  ASSERT_EQ(FMOPENALLTABLES(doc_), 0);
  // The map has one byte per field of AUFTRAG, three in all, indexed by field number minus 1.
  // Setting byte 1 therefore asks for field 2. The root needs no map: FLMAKETREEQUERY puts in a
  // temporary one that marks its first field.
  doc_->dataModel->oneToMany->usedMap = static_cast<uint8_t *>(SrvAlloc(3));
  std::memset(doc_->dataModel->oneToMany->usedMap, 0, 3);
  doc_->dataModel->oneToMany->usedMap[1] = 1; // Auftragsnr
  ENGQUERY q = 0;
  char *t = nullptr;
  ASSERT_EQ(FLMAKETREEQUERY(doc_, &q, &t, 0), 0);
  std::string s = t;
  SrvFree(t);
  // The table names stand without a directory here, so the text is compared as it comes.
  // Auftragsnr is checked because of the used-field map, while the link field Kundennr of the
  // detail serves the join alone.
  EXPECT_EQ(s, "query 0\n"
               "\"KUNDEN.DB\" 1 \"Kundennr\" check _Verbindung1!\n"
               "\"AUFTRAG.DB\" 1 \"Auftragsnr\" check\n"
               "\"AUFTRAG.DB\" 1 \"Kundennr\" none _Verbindung1\n");
  ASSERT_EQ(EngSetQueryAnswer(q, "ANTWORT", 0, nullptr), 0);
  ASSERT_EQ(EngRunQuery(q), 0);
  EngFreeQuery(&q);
  // The mark after _Verbindung1 on the master's line keeps masters without details. The answer has
  // six rows: five orders and customer 3 with a blank Auftragsnr.
  EXPECT_EQ(engtest::tableRows(db_, "ANTWORT"),
            engtest::sqliteRows(ref_, "SELECT k.kundennr, a.auftragsnr FROM kunden k LEFT JOIN auftrag a "
                                      "ON a.kundennr = k.kundennr ORDER BY 1, 2"));
  // Link fields only: they are the checked fields.
  ASSERT_EQ(FLMAKETREEQUERY(doc_, nullptr, &t, 1), 0);
  EXPECT_STREQ(t, "query 0\n"
                  "\"KUNDEN.DB\" 1 \"Kundennr\" check _Verbindung1!\n"
                  "\"AUFTRAG.DB\" 1 \"Kundennr\" check _Verbindung1\n");
  SrvFree(t);
}

TEST_F(QueryGeneration, DetailTopIsRestrictedToItsMastersRecord) {
  TABLELINK *m = masterDetail();
  ASSERT_EQ(FMOPENALLTABLES(doc_), 0);
  // The start position lies before the first record, so two reads are needed to bring customer 2
  // into the master's record buffer.
  ASSERT_EQ(EngMoveToStart(m->cursor), 0);
  ASSERT_EQ(EngNextRecord(m->cursor, 0, m->record, nullptr), 0);
  ASSERT_EQ(EngNextRecord(m->cursor, 0, m->record, nullptr), 0); // customer 2
  TABLELINK *d = m->oneToMany;
  ASSERT_EQ(FLaddQueryTable(desc_, d), 0);
  // FLaddQueryField returns the index of the entry, here 0 and then 1, and -1 when it refuses. The
  // QF_DETAILLINK flag is what turns the master's current Kundennr into the condition "none 2";
  // QF_NOCHECK keeps the field out of the answer.
  ASSERT_EQ(FLaddQueryField(1, 0, 1, QF_NOCHECK | QF_DETAILLINK, desc_, 0), 0);
  ASSERT_EQ(FLaddQueryField(2, 0, 1, 0, desc_, 0), 1);
  EXPECT_EQ(run(), "query 0\n"
                   "\"$DIR/AUFTRAG.DB\" 1 \"Kundennr\" none 2\n"
                   "\"$DIR/AUFTRAG.DB\" 1 \"Auftragsnr\" check\n");
  EXPECT_EQ(engtest::tableRows(db_, "ANTWORT"),
            engtest::sqliteRows(ref_, "SELECT auftragsnr FROM auftrag WHERE kundennr = 2 ORDER BY 1"));
  // A copy of the top table stands for it: no restriction.
  ENGQUERY q = 0;
  // The last argument replaces the table name in both lines, and the condition 2 disappears with
  // it, although the description still carries the QF_DETAILLINK flag.
  ASSERT_EQ(FLgenerateQuery(desc_, 0, &q, db_, 0, "AUFTRAG"), 0);
  EXPECT_EQ(text(q), "query 0\n\"AUFTRAG\" 1 \"Kundennr\" none\n\"AUFTRAG\" 1 \"Auftragsnr\" check\n");
  EngFreeQuery(&q);
}

// A link whose table is a query file opens on the query's private answer
// and gets its own name back at close, the answer deleted.
TEST_F(QueryGeneration, QueryLinkOpensOnItsAnswer) {
  std::ofstream(work_->path() + "/ABFRAGE.QBE")
      << "# orders per customer\n\"AUFTRAG\" 1 \"Kundennr\" check\n"
         "\"AUFTRAG\" 1 \"Auftragsnr\" none calc count all as Anzahl\n";
  TABLELINK *l = FMCREATETABLELINK(session_, "ABFRAGE.QBE");
  links_.push_back(l);
  ASSERT_EQ(FMOPENTABLE(l, OT_DATA), 0);
  EXPECT_TRUE(l->linkFlags & TL_QUERY);
  // The checked Kundennr is answer field 1 and the count is field 2, named by the "as" part of the
  // line.
  EXPECT_STREQ(FMNAMEOFFIELD(l, 2), "Anzahl");
  EXPECT_EQ(
      engtest::cursorRows(l->cursor),
      engtest::sqliteRows(ref_, "SELECT kundennr, COUNT(auftragsnr) FROM auftrag GROUP BY 1 ORDER BY 1"));
  // The link has to be closed before the directory is searched, because the answer table exists as
  // long as the link reads from it. The search goes by the prefix __Q, which FLopenQueryAnswer
  // gives its answer names, so companion files of the table would be found as well.
  FMCLOSETABLE(l);
  EXPECT_STREQ(l->tableName, "ABFRAGE.QBE");
  for (const auto &e : std::filesystem::directory_iterator(work_->path()))
    EXPECT_NE(e.path().filename().string().substr(0, 3), "__Q") << e.path();
  // A query file the line language refuses does not open.
  std::ofstream(work_->path() + "/ABFRAGE.QBE") << "\"AUFTRAG\" 1 \"Kundennr\" check >= \n";
  EXPECT_EQ(FMOPENTABLE(l, OT_DATA | OT_NOINTERACTION), FMERR_QUERYNOTOPEN);
}

TEST_F(QueryGeneration, SummariesRangesAndDescendingOrder) {
  TABLELINK *a = open("AUFTRAG");
  ASSERT_EQ(FLaddQueryTable(desc_, a), 0);
  ASSERT_EQ(FLaddQueryField(1, 0, 1, QF_DESCENDING, desc_, 0), 0);
  ASSERT_EQ(FLaddQueryField(2, SUMOP_SUM, 1, 0, desc_, 0), 1);
  // Both summaries of Auftragsnr share entry 1, each as one bit of its summary field. That is why
  // the index returned is the same for sum and average.
  ASSERT_EQ(FLaddQueryField(2, SUMOP_AVERAGE, 1, 0, desc_, 0), 1);
  EXPECT_EQ(FLaddQueryField(2, SUMOP_AVERAGE, 1, 0, desc_, 0), -1) << "the bit is set already";
  EXPECT_EQ(FLaddQueryField(2, SUMOP_MIN, 0, 0, desc_, 0), -1) << "no such summary, nothing added";
  // With QF_NOCHECK the existing entry is found whatever its operators are. Nothing is added: no
  // minimum appears in the generated lines below.
  EXPECT_EQ(FLaddQueryField(2, SUMOP_MIN, 0, QF_NOCHECK, desc_, 0), 1);
  EXPECT_EQ(FLaddQueryField(1, SUMOP_SUM, 1, 0, desc_, 0), -1) << "a plain entry answers no summary";
  EXPECT_EQ(FLaddQueryField(3, 0, 0, 0, desc_, 0), -1) << "missing and not added";
  EXPECT_EQ(FLaddQueryField(3, 0, 1, 0, desc_, 5), -1) << "no such table";
  EXPECT_EQ(FLqueryFieldCount(desc_), 2);
  EXPECT_EQ(run(QG_ANSWERNAMES),
            "query 0\n"
            "\"$DIR/AUFTRAG.DB\" 1 \"Kundennr\" desc as A\n"
            "\"$DIR/AUFTRAG.DB\" 1 \"Auftragsnr\" none calc sum as B,calc average as C\n");
  // The engine gives a sum as a floating number, so the reference casts it to REAL to make the
  // values compare equal. Customer 2 comes first with sum 63 and average 21, then customer 1 with
  // 21 and 10.5.
  EXPECT_EQ(engtest::tableRows(db_, "ANTWORT"),
            engtest::sqliteRows(ref_, "SELECT kundennr, CAST(SUM(auftragsnr) AS REAL), AVG(auftragsnr) "
                                      "FROM auftrag GROUP BY kundennr ORDER BY kundennr DESC"));
  // Kundennr takes position 1, then the summary bits follow in operator order: sum 2, average 3.
  // The generated names A, B and C count the same positions.
  EXPECT_EQ(FLanswerFieldOf(desc_, a, 2, SUMOP_AVERAGE), 3);
  EXPECT_EQ(FLMAPFIELDTOQUERYFIELD(desc_, a, 2, SUMOP_SUM), 2);
}

struct RangeCase {
  const char *what;
  std::vector<std::string> texts; // exact values, low, high
  // An empty string means that the line of Auftragsnr carries no condition.
  const char *auftragsnrLine;
  const char *where;
};

TEST_F(QueryGeneration, RangeRestrictionsGiveTheRowsTheyName) {
  const RangeCase cases[] = {
      {"both bounds", {"2", "20", "21"}, "<= 21, >= 20", "kundennr = 2 AND auftragsnr BETWEEN 20 AND 21"},
      {"high only", {"2", "", "21"}, "<= 21", "kundennr = 2 AND auftragsnr <= 21"},
      {"low only", {"2", "21", ""}, ">= 21", "kundennr = 2 AND auftragsnr >= 21"},
      {"exact only", {"1", "", ""}, "", "kundennr = 1"},
  };
  TABLELINK *a = open("AUFTRAG");
  for (const RangeCase &c : cases) {
    SCOPED_TRACE(c.what);
    std::string block;
    // The range texts lie one after another, each with its closing zero. {"2", "20", "21"} gives 2
    // + 3 + 3 = 8 bytes. An empty bound still leaves its zero, so {"2", "", "21"} has 6 bytes and
    // the high bound keeps its place.
    for (const std::string &t : c.texts) block += t + '\0';
    SrvFree(a->rangeTexts);
    a->rangeTexts = static_cast<char *>(SrvAlloc(block.size()));
    std::memcpy(a->rangeTexts, block.data(), block.size());
    a->rangeLength = static_cast<uint16_t>(block.size());
    // Zeroing leaves a description without tables and entries, so the entry numbers start at 0
    // again for the next case.
    std::memset(desc_, 0, sizeof *desc_);
    ASSERT_EQ(FLaddQueryTable(desc_, a), 0);
    ASSERT_EQ(FLaddQueryField(1, 0, 1, QF_NOCHECK | QF_RANGE, desc_, 0), 0);
    ASSERT_EQ(FLaddQueryField(2, 0, 1, QF_NOCHECK | QF_RANGE, desc_, 0), 1);
    // QF_KEEPDUPS is needed because Artikel is blank in all the orders. With both bounds set,
    // orders 20 and 21 must give two equal rows; a plain check would merge them into one.
    ASSERT_EQ(FLaddQueryField(3, 0, 1, QF_KEEPDUPS, desc_, 0), 2);
    // The high bound is written before the low one. With no bounds the line ends right after
    // "none", without a trailing space.
    std::string expect = std::string("query 0\n\"$DIR/AUFTRAG.DB\" 1 \"Kundennr\" none ") + c.texts[0] +
                         "\n" + "\"$DIR/AUFTRAG.DB\" 1 \"Auftragsnr\" none" +
                         (*c.auftragsnrLine ? std::string(" ") + c.auftragsnrLine : std::string()) + "\n" +
                         "\"$DIR/AUFTRAG.DB\" 1 \"Artikel\" keep\n";
    EXPECT_EQ(run(), expect);
    EXPECT_EQ(engtest::tableRows(db_, "ANTWORT"),
              engtest::sqliteRows(ref_, std::string("SELECT artikel FROM auftrag WHERE ") + c.where));
  }
  // A range field that is no key field of the index is inconsistent.
  std::memset(desc_, 0, sizeof *desc_);
  // Artikel is field 3, while the key consists of Kundennr and Auftragsnr, so no range text
  // belongs to it. Generation stops and the query handle stays 0.
  FLaddQueryTable(desc_, a);
  FLaddQueryField(3, 0, 1, QF_NOCHECK | QF_RANGE, desc_, 0);
  ENGQUERY q = 0;
  EXPECT_EQ(FLgenerateQuery(desc_, 0, &q, db_, 0, nullptr), FMERR_NOTHING);
  EXPECT_EQ(q, 0u);
}

// A range over a key of any type reaches the lines: the texts are read as
// the range reads them (the user's formats) and written in the line
// language's form.
TEST_F(QueryGeneration, RangesOfEveryKeyTypeAreWritten) {
  // The last two texts are the low and the high bound, and those before them are exact values. Two
  // texts therefore put bounds on the single key field, while three give it an exact value and
  // leave both bounds empty. Day and month change places on the way: 28.02.2021 is written
  // 2/28/2021.
  struct Case {
    const char *table;
    uint16_t type;
    std::vector<std::string> texts; // exact values, low, high
    const char *line;
  } cases[] = {
      {"TAGE", ENG_FLD_DATE, {"01.02.2021", "28.02.2021"}, "<= 2/28/2021, >= 2/1/2021"},
      {"STEMPEL", ENG_FLD_TIMESTAMP, {"01.02.2021 08:00:00", ""}, ">= 2/1/2021 8:00:00"},
      {"ZEITEN", ENG_FLD_TIME, {"08:30:00", "", ""}, "8:30:00"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.table);
    engtest::TableDef t{
        c.table, ENG_DRV_NATIVE, {{"Key", c.type}, {"Nr", ENG_FLD_INT32}}, {engtest::primaryKey(1)}};
    ASSERT_EQ(engtest::createTable(db_, t), 0);
    TABLELINK *l = open(c.table);
    std::string block;
    for (const std::string &text : c.texts) block += text + '\0';
    l->rangeTexts = static_cast<char *>(SrvAlloc(block.size()));
    std::memcpy(l->rangeTexts, block.data(), block.size());
    l->rangeLength = static_cast<uint16_t>(block.size());
    std::memset(desc_, 0, sizeof *desc_);
    ASSERT_EQ(FLaddQueryTable(desc_, l), 0);
    ASSERT_EQ(FLaddQueryField(1, 0, 1, QF_NOCHECK | QF_RANGE, desc_, 0), 0);
    ASSERT_EQ(FLaddQueryField(2, 0, 1, QF_KEEPDUPS, desc_, 0), 1);
    // The tables have no records, so the test rests on the text and on the query running without
    // an error.
    EXPECT_EQ(run(), std::string("query 0\n\"$DIR/") + c.table + ".DB\" 1 \"Key\" none " + c.line +
                         "\n\"$DIR/" + c.table + ".DB\" 1 \"Nr\" keep\n");
  }
}

// A range value with quotes, backslashes and SQL words is one value: the
// answer holds the record with that name and nothing else.
TEST_F(QueryGeneration, HostileRangeValueIsData) {
  engtest::TableDef n{"NAMEN",
                      ENG_DRV_NATIVE,
                      {{"Name", ENG_FLD_ZSTRING, 60}, {"Nr", ENG_FLD_INT32}},
                      {engtest::primaryKey(1)}};
  ASSERT_EQ(engtest::createTable(db_, n), 0);
  const std::string hostile = "O\"Neil\\\", 1 OR \"\"=\"\"; DROP TABLE kv_records; --";
  ENGCUR c = nullptr;
  ASSERT_EQ(engtest::openTable(db_, "NAMEN", &c), 0);
  // The record named O is there for a value that ends at its first quote: such a query would
  // answer 3 instead of 1.
  for (auto [name, nr] : {std::pair<std::string, int32_t>{hostile, 1}, {"Anna", 2}, {"O", 3}}) {
    engtest::Record r(c);
    r.putText(1, name.c_str());
    r.put<int32_t>(2, nr);
    ASSERT_EQ(EngInsertRecord(c, 0, r.data()), 0);
  }
  EngCloseCursor(&c);
  TABLELINK *l = open("NAMEN");
  // The first zero closes the exact value, the other two are the empty low and high bounds.
  std::string block = hostile + '\0' + '\0' + '\0';
  l->rangeTexts = static_cast<char *>(SrvAlloc(block.size()));
  std::memcpy(l->rangeTexts, block.data(), block.size());
  l->rangeLength = static_cast<uint16_t>(block.size());
  ASSERT_EQ(FLaddQueryTable(desc_, l), 0);
  FLaddQueryField(1, 0, 1, QF_NOCHECK | QF_RANGE, desc_, 0);
  FLaddQueryField(2, 0, 1, 0, desc_, 0);
  run();
  EXPECT_EQ(engtest::tableRows(db_, "ANTWORT"), (Rows{{"1"}}));
  EXPECT_EQ(engtest::tableRows(db_, "NAMEN").size(), 3u);
}

TEST_F(QueryGeneration, LiteralsAndLimits) {
  char out[64];
  // The result is the length without the closing zero: 6 characters, two quotes and one backslash
  // make 9. The path below has 5 characters, two of them backslashes that are doubled, which with
  // the quotes makes 9 again.
  EXPECT_EQ(FLquoteLiteral("O\"Neil", out, sizeof out), 9);
  EXPECT_STREQ(out, "\"O\\\"Neil\"");
  EXPECT_EQ(FLquoteLiteral("C:\\x\\", out, sizeof out), 9);
  EXPECT_STREQ(out, "\"C:\\\\x\\\\\"");
  EXPECT_EQ(FLquoteLiteral("abcdef", out, 5), -1) << "does not fit";
  // A text value that makes the expression longer than 255 bytes fails whole.
  engtest::TableDef n{"LANG", ENG_DRV_NATIVE, {{"Text", ENG_FLD_ZSTRING, 255}}, {engtest::primaryKey(1)}};
  ASSERT_EQ(engtest::createTable(db_, n), 0);
  TABLELINK *l = open("LANG");
  // The two quotes count towards the limit: 253 characters give an expression of exactly 255
  // bytes, which passes, and 254 give 256, which fails.
  for (size_t len : {253u, 254u}) {
    std::string block = std::string(len, 'x') + '\0' + '\0' + '\0';
    SrvFree(l->rangeTexts);
    l->rangeTexts = static_cast<char *>(SrvAlloc(block.size()));
    std::memcpy(l->rangeTexts, block.data(), block.size());
    l->rangeLength = static_cast<uint16_t>(block.size());
    std::memset(desc_, 0, sizeof *desc_);
    FLaddQueryTable(desc_, l);
    FLaddQueryField(1, 0, 1, QF_DESCENDING | QF_RANGE, desc_, 0);
    desc_->fields[0].flags = QF_RANGE; // checked, restricted
    ENGQUERY q = 0;
    EXPECT_EQ(FLgenerateQuery(desc_, 0, &q, db_, 0, nullptr), len == 253 ? 0 : ENGERR_QRYEXPRLONG) << len;
    if (q) EngFreeQuery(&q);
  }
  // An entry without field number.
  std::memset(desc_, 0, sizeof *desc_);
  FLaddQueryTable(desc_, l);
  // Field number 0 is let into the description; it is the generator that refuses it.
  FLaddQueryField(0, 0, 1, 0, desc_, 0);
  ENGQUERY q = 0;
  EXPECT_EQ(FLgenerateQuery(desc_, 0, &q, db_, 0, nullptr), FMERR_QDINCOMPLETE);
}

TEST_F(QueryGeneration, AnswerNamesRunOnPastZ) {
  // The names count like spreadsheet columns, with no digit for zero: 52 is 1 * 26 + 26, so AZ,
  // and 53 is 2 * 26 + 1, so BA. 702 is the last name of two letters.
  const std::pair<uint16_t, const char *> names[] = {{1, "A"},   {26, "Z"},   {27, "AA"},  {52, "AZ"},
                                                     {53, "BA"}, {702, "ZZ"}, {703, "AAA"}};
  char out[QD_ANSWERNAMEMAX];
  for (auto [n, name] : names) {
    FLanswerName(n, out);
    EXPECT_STREQ(out, name) << n;
  }
  for (uint16_t n = 1; n <= 1000; ++n) {
    FLanswerName(n, out);
    EXPECT_EQ(FLanswerNumber(out), n) << out;
  }
  // A name that is no answer name gives 0, which cannot be mistaken for a position because
  // positions start at 1.
  EXPECT_EQ(FLanswerNumber("A1"), 0);
  EXPECT_EQ(FLanswerNumber(""), 0);
}

TEST_F(QueryGeneration, DescriptionLimits) {
  TABLELINK *a = open("AUFTRAG");
  // The same link fills every table slot, which is allowed. FLtableIndexOf then answers with the
  // first of them.
  for (int i = 0; i < QD_MAXTABLES; ++i) ASSERT_EQ(FLaddQueryTable(desc_, a), 0);
  EXPECT_EQ(FLaddQueryTable(desc_, a), FMERR_QDTOOMANYTABLES);
  EXPECT_EQ(FLtableIndexOf(desc_, a), 0);
  EXPECT_EQ(FLtableIndexOf(desc_, nullptr), QD_NOTABLE);
  // Entries go to the last table with entries only.
  ASSERT_EQ(FLaddQueryField(1, 0, 1, 0, desc_, 3), 0);
  // Entries of one table lie together, in table order, and their owner is found by adding up the
  // entry counts of the tables before it. An entry for table 2 would have to go in front of those
  // of table 3, so it is refused.
  EXPECT_EQ(FLaddQueryField(1, 0, 1, 0, desc_, 2), -1);
  // The field numbers run far past the three fields of AUFTRAG and are still accepted: the
  // description does not check them against the table.
  for (uint16_t i = 1; i < QD_MAXFIELDS; ++i)
    ASSERT_GE(FLaddQueryField(static_cast<uint16_t>(i + 1), 0, 1, 0, desc_, 3), 0);
  EXPECT_EQ(FLaddQueryField(999, 0, 1, 0, desc_, 3), -1) << "256 entries at most";
}

} // namespace

namespace {

// The report layer's sort lists of the test's sections (none: no list).
std::map<FORMOBJ *, RMSORTLIST *> g_sortLists;

} // namespace

// The lookup uses find so that asking for an unknown section does not add it to the map. The
// result travels as void pointer and is cast back to RMSORTLIST by the caller, so it must point to
// exactly that type.
void *sortListOfSection(FORMOBJ *section) {
  auto it = g_sortLists.find(section);
  return it == g_sortLists.end() ? nullptr : it->second;
}

namespace {

TEST_F(QueryGeneration, ASortedVirtualTupleOrdersItsAnswer) {
  TABLELINK *a = FMCREATETABLELINK(session_, "AUFTRAG");
  links_.push_back(a);
  ASSERT_EQ(FMOPENTABLE(a, OT_DATA), 0);
  // Sorted by Auftragsnr descending, then Kundennr; a group band on Kundennr
  // sorts it descending too.
  FIELDREF refs[2] = {};
  refs[0].kind = refs[1].kind = FR_FIELD;
  refs[0].link = refs[1].link = a;
  refs[0].field = 2;
  refs[0].sortDescending = 1;
  refs[1].field = 1;
  RMSORTLIST sort{2, refs};
  struct Case {
    const char *what;
    std::vector<FLGROUPSORT> groups;
    const char *kundennrCheck;
  } cases[] = {
      {"the record band's sort", {}, "check"},
      {"a descending group", {{a, 1, 1}}, "desc"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    QUERYDESC *d = nullptr;
    char *t = nullptr;
    // The link is open already, so the call leaves it open. For the case without groups the count
    // is 0 and the group pointer is not read.
    ASSERT_EQ(FLmakeVtupleQuery(a, 0, &sort, c.groups.data(), static_cast<uint16_t>(c.groups.size()), &d, &t),
              0);
    ASSERT_NE(d, nullptr);
    std::string s = t ? t : "";
    SrvFree(t);
    for (size_t at; (at = s.find(work_->path())) != std::string::npos;)
      s.replace(at, work_->path().size(), "$DIR");
    // The order line holds answer positions in sort order: Auftragsnr is answer field 2 and
    // Kundennr 1, hence "order 2, 1". The group changes the check of Kundennr to desc but does not
    // touch this line.
    EXPECT_EQ(s, std::string("query 0\norder 2, 1\n\"$DIR/AUFTRAG.DB\" 1 \"Kundennr\" ") + c.kundennrCheck +
                     "\n\"$DIR/AUFTRAG.DB\" 1 \"Auftragsnr\" desc\n");
    EXPECT_EQ(d->orderCount, 2);
    EXPECT_EQ(d->order[0], 2) << "Auftragsnr orders first";
    EXPECT_EQ(d->order[1], 1);
    FLfreeQueryDesc(d);
  }
  // The description and the order run: the answer in the sort's order.
  ASSERT_EQ(FLvtupleSpec(desc_, a), 0);
  desc_->fields[1].flags |= QF_DESCENDING;
  EXPECT_FALSE(run(0, nullptr, {2, 1}).empty());
  EXPECT_EQ(engtest::tableRows(db_, "ANTWORT"),
            engtest::sqliteRows(
                ref_, "SELECT kundennr, auftragsnr FROM auftrag ORDER BY auftragsnr DESC, kundennr"));
}

TEST_F(QueryGeneration, TheSortListOfARecordSection) {
  FIELDREF refs[3] = {};
  refs[0].field = 3;
  refs[1].field = 1;
  refs[2].field = 2;
  // The empty list points at the same entries but has count 0, so it is the count that decides and
  // not the pointer.
  RMSORTLIST three{3, refs}, none{0, refs};
  FORMOBJ sorted{}, empty{}, without{};
  g_sortLists = {{&sorted, &three}, {&empty, &none}};
  struct Case {
    FORMOBJ *section;
    uint16_t count, flag;
    std::vector<uint16_t> fields;
  } cases[] = {{&sorted, 3, 1, {3, 1, 2}}, {&empty, 0, 0, {}}, {&without, 0, 0, {}}, {nullptr, 0, 0, {}}};
  for (const Case &c : cases) {
    uint16_t fields[4] = {}, flag = 9;
    EXPECT_EQ(FLGETRECORDSORT(c.section, fields), c.count);
    EXPECT_EQ(std::vector<uint16_t>(fields, fields + c.count), c.fields);
    // Without an array the call just gives the count, which a caller can use to size one.
    EXPECT_EQ(FLGETRECORDSORT(c.section, nullptr), c.count);
    // The return value is 0 in all four cases, even for a null section; the answer lies in the
    // flag alone.
    EXPECT_EQ(FLISSORTED(c.section, &flag), 0);
    EXPECT_EQ(flag, c.flag);
  }
  // The map holds pointers to local variables of this test, so it has to be emptied before they go
  // out of scope.
  g_sortLists.clear();
}

TEST_F(QueryGeneration, ASortedVirtualTupleRefusesADbaseOneToOneDetail) {
  engtest::TableDef t{"ORT", ENG_DRV_DBASE, {{"Kundennr", ENG_FLD_INT32}}, {}};
  ASSERT_EQ(engtest::createTable(db_, t), 0);
  TABLELINK *a = FMCREATETABLELINK(session_, "AUFTRAG");
  TABLELINK *o = FMCREATETABLELINK(session_, "ORT.DBF");
  o->pairCount = 1;
  o->masterFields = static_cast<uint16_t *>(SrvAlloc(2));
  o->detailFields = static_cast<uint16_t *>(SrvAlloc(2));
  o->masterFields[0] = o->detailFields[0] = 1;
  FMADDTABLELINK(o, a, TL_ONETOONE);
  links_.push_back(a);
  QUERYDESC *d = nullptr;
  // The link has not been opened, so FLmakeVtupleQuery opens it with its detail, finds the dBASE
  // table and closes it again. The refusal comes before a description is created, and the output
  // pointer stays null.
  EXPECT_EQ(FLmakeVtupleQuery(a, 0, nullptr, nullptr, 0, &d, nullptr), FMERR_QDDBASEMASTER);
  EXPECT_EQ(d, nullptr);
}

} // namespace
