// cvhost filter compile and form filter: a tree printed in hex and as an
// expression, a refused text with its message and position, and a field
// filter set in a document that `form tables` then shows and applies;
// a refused text leaves the document as it was.
#include "cli_fixture.h"

#include <fstream>

namespace {

class HostFilter : public CvhostTest {
 protected:
  void SetUp() override {
    CvhostTest::SetUp();
    ASSERT_EQ(run("table create KUNDEN.DB Nr:I Name:A20 Ort:A20 --key 1").code, 0);
    ASSERT_EQ(run("table create AUFTRAG.DB Nr:I Pos:I Betrag:N --key 2").code, 0);
    std::ofstream(dir / "k.tsv", std::ios::binary)
        << "Nr\tName\tOrt\n1\tSmith\tBonn\n2\tMiller\tKöln\n3\tNeil\tBonn\n";
    std::ofstream(dir / "a.tsv", std::ios::binary) << "Nr\tPos\tBetrag\n1\t1\t10.5\n1\t2\t200\n2\t1\t5\n";
    ASSERT_EQ(run("table load KUNDEN.DB k.tsv").code, 0);
    ASSERT_EQ(run("table load AUFTRAG.DB a.tsv").code, 0);
  }
  std::string read(const std::string &name) {
    std::ifstream in(dir / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(HostFilter, CompilePrintsTheTreeOrTheError) {
  CvhostResult r = run("filter compile KUNDEN Nr '> 1, < 3'");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("Filterbaum (96 Bytes, 7 Knoten):"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  00 00 60 00 07 00 0a 00 52 00 02 00 0a 00 14 00"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("((1 < [Nr]) AND (3 > [Nr]))"), std::string::npos) << r.out;
  r = run("filter compile KUNDEN Name 'a > b > c'");
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_NE(r.out.find("Feld oder Wert nach >-Operator erwartet"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Position 7:"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  a > b > c\n        ^"), std::string::npos) << r.out;
  EXPECT_EQ(run("filter compile KUNDEN Fehlt 'x'").code, 2);
  EXPECT_EQ(run("filter compile FEHLT Nr 'x'").code, 1);
}

TEST_F(HostFilter, FormFilterIsSavedShownAndApplied) {
  ASSERT_EQ(run("form link k.fsl --master KUNDEN --detail AUFTRAG --on Nr=Nr").code, 0);
  CvhostResult r = run("form filter k.fsl --table KUNDEN --field Ort --text Bonn");
  ASSERT_EQ(r.code, 0) << r.out;
  ASSERT_EQ(run("form filter k.fsl --table AUFTRAG --field Betrag --text '> 50'").code, 0);
  r = run("form tables k.fsl");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("Filter Ort: Bonn"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Filter Betrag: > 50"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Cursor offen, 2 Datensätze"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("1 Datensätze zum ersten Datensatz"), std::string::npos) << r.out;
  // A refused text changes nothing.
  std::string before = read("k.fsl");
  r = run("form filter k.fsl --table KUNDEN --field Ort --text '<> Bo..'");
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_EQ(read("k.fsl"), before);
  // An empty text removes the filter.
  ASSERT_EQ(run("form filter k.fsl --table KUNDEN --field Ort --text ''").code, 0);
  r = run("form tables k.fsl");
  EXPECT_EQ(r.out.find("Filter Ort"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Cursor offen, 3 Datensätze"), std::string::npos) << r.out;
}

// A filter on a second field keeps the one saved on the first: the saved
// filters are the link's when the command changes them.
TEST_F(HostFilter, ASecondFieldsFilterKeepsTheFirst) {
  ASSERT_EQ(run("form new a.fsl --table AUFTRAG").code, 0);
  ASSERT_EQ(run("form filter a.fsl --table AUFTRAG --field Nr --text '>= 2'").code, 0);
  ASSERT_EQ(run("form filter a.fsl --table AUFTRAG --field Betrag --text '< 100'").code, 0);
  CvhostResult r = run("form tables a.fsl");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("Filter Nr: >= 2"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Filter Betrag: < 100"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("1 Datensätze"), std::string::npos) << r.out;
}

} // namespace
