// cvhost query run: a query file of the engine's line language run on the
// tables of the working directory, its answer dumped; an existing answer
// kept without --yes; refused lines named by file and line.
#include "cli_fixture.h"

namespace {

class QueryCommand : public CvhostTest {
 protected:
  void SetUp() override {
    CvhostTest::SetUp();
    ASSERT_EQ(run("table create KUNDEN Nr:I Name:A20 Ort:A15 --key 1", env()).code, 0);
    write("k.txt", "Nr\tName\tOrt\n1\tAnna\tBonn\n2\tBernd\tBonn\n3\tO\"Neil\\\\\tCelle\n4\tDora\t\n");
    ASSERT_EQ(run("table load KUNDEN k.txt", env()).code, 0);
  }
};

TEST_F(QueryCommand, RunsAFileIntoAnAnswerTable) {
  write("q.qbe", "# customers per city\nquery 0\n\"KUNDEN\" 1 \"Ort\" check not BLANK\n"
                 "\"KUNDEN\" 1 \"Nr\" none calc count all as Anzahl\n");
  CvhostResult r = run("query run q.qbe --answer ANT", env());
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(r.out, "2 Datensätze in ANT\n");
  EXPECT_EQ(run("table dump ANT", env()).out, "Ort\tAnzahl\nBonn\t2\nCelle\t1\n");
  // Again: the answer exists; replacing it is asked, and unanswered it stays.
  r = run("query run q.qbe --answer ANT", env());
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("Warnung: Tabelle bereits vorhanden. Überschreiben? [OK|Abbrechen] -> Abbrechen"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(run("--yes query run q.qbe --answer ANT", env()).code, 0);
  write("ok.txt", "box \"vorhanden\" -> OK\n");
  r = run("--answers ok.txt query run q.qbe --answer ANT", env());
  EXPECT_EQ(r.code, 0) << "the answer script says yes\n" << r.out;
}

// An answer named with umlauts is found as it is on disk: without an
// answer to the question it is kept (it was once replaced unasked).
TEST_F(QueryCommand, AnExistingAnswerWithUmlautsIsKept) {
  write("q.qbe", "\"KUNDEN\" 1 \"Ort\" check\n");
  ASSERT_EQ(run("query run q.qbe --answer ÄNTWORT", env()).code, 0);
  write("q.qbe", "\"KUNDEN\" 1 \"Name\" check\n");
  CvhostResult r = run("query run q.qbe --answer ÄNTWORT", env());
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_EQ(run("table dump ÄNTWORT", env()).out, "Ort\n\nBonn\nCelle\n") << "the first answer stays";
  r = run("query summary KUNDEN --row Ort --value count:Nr --answer ÄNTWORT", env());
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_NE(r.out.find("Tabelle bereits vorhanden"), std::string::npos) << r.out;
}

TEST_F(QueryCommand, QuotedValueIsOneValue) {
  write("q.qbe", "\"KUNDEN\" 1 \"Nr\" check\n\"KUNDEN\" 1 \"Name\" check = \"O\\\"Neil\\\\\"\n");
  CvhostResult r = run("query run q.qbe --answer ANT", env());
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(run("table dump ANT", env()).out, "Nr\tName\n3\tO\"Neil\\\\\n");
}

TEST_F(QueryCommand, RefusedFilesNameTheLine) {
  write("bad.qbe", "query 0\n\n\"KUNDEN\" 1 \"Name\" check = \"abc\n");
  CvhostResult r = run("query run bad.qbe --answer ANT", env());
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("0x2E01"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("bad.qbe:3"), std::string::npos) << r.out;
  write("bad.qbe", "\"KUNDEN\" 1 \"Telefon\" check\n");
  EXPECT_NE(run("query run bad.qbe --answer ANT", env()).out.find("0x2E02"), std::string::npos);
  CvhostResult missing = run("query run missing.qbe --answer ANT", env());
  EXPECT_EQ(missing.code, 1) << "a missing file is a failed operation, as elsewhere\n" << missing.out;
  EXPECT_NE(missing.out.find("Datei missing.qbe kann nicht gelesen werden."), std::string::npos)
      << missing.out;
  std::filesystem::create_directory(dir / "ordner.qbe");
  CvhostResult folder = run("query run ordner.qbe --answer ANT", env());
  EXPECT_EQ(folder.code, 1) << "a folder is no empty query\n" << folder.out;
  EXPECT_NE(folder.out.find("Datei ordner.qbe kann nicht gelesen werden."), std::string::npos) << folder.out;
  EXPECT_EQ(run("query run bad.qbe", env()).code, 2); // --answer is required
  EXPECT_FALSE(std::filesystem::exists(dir / "ANT.DB"));
}

} // namespace

namespace {

class SummaryCommand : public CvhostTest {};

TEST_F(SummaryCommand, WritesTheCrosstabOfATable) {
  ASSERT_EQ(run("table create VERKAUF Nr:I Region:A10 Jahr:I Betrag:N --key 1", env()).code, 0);
  write(
      "v.txt",
      "Nr\tRegion\tJahr\tBetrag\n1\tNord\t2021\t5\n2\tNord\t2019\t1\n3\tSued\t2020\t2.5\n4\tNord\t2021\t7\n");
  ASSERT_EQ(run("table load VERKAUF v.txt", env()).code, 0);
  CvhostResult r =
      run("query summary VERKAUF --row Region --column Jahr --value sum:Betrag --answer KREUZ", env());
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(r.out, "3 Spaltenwerte (2019, 2021, 2020) in KREUZ\n");
  EXPECT_EQ(run("table dump KREUZ", env()).out,
            "Kategorie 1\t2019\t2020\t2021\nNord\t1\t\t12\nSued\t\t2.5\t\n");
  EXPECT_EQ(run("query summary VERKAUF --row Region --value median:Betrag --answer K2", env()).code, 2);
  EXPECT_EQ(run("query summary VERKAUF --row Ort --value sum:Betrag --answer K2", env()).code, 2);
  r = run("query summary VERKAUF --row Region --column Jahr --value sum:Betrag --answer KREUZ", env());
  EXPECT_EQ(r.code, 1) << "the answer exists";
  for (const std::string &f : files()) EXPECT_NE(f.substr(0, 2), "__") << f; // no private table left
}

// Column values that differ only in the case of a non-ASCII letter are two
// columns: their names are made distinct by the engine's own upper-casing,
// under which the engine compares field names.
TEST_F(SummaryCommand, ColumnValuesDifferingInTheCaseOfAnUmlautAreTwoColumns) {
  ASSERT_EQ(run("table create V Ort:A12 Art:A10 Menge:I", env()).code, 0);
  write("v.txt", "Ort\tArt\tMenge\nZug\tzoë\t1\nBern\tZOË\t2\n");
  ASSERT_EQ(run("table load V v.txt", env()).code, 0);
  CvhostResult r = run("query summary V --row Ort --column Art --value sum:Menge --answer K", env());
  ASSERT_EQ(r.code, 0) << r.out;
  std::string table = run("table dump K", env()).out;
  EXPECT_EQ(table.substr(0, table.find('\n')), "Kategorie 1\tZOË\tzoë1") << table;
}

} // namespace
