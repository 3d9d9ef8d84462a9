// cvhost form add --class tableframe and the table frame in data mode: a
// frame over KUNDEN is added, shown with its Header and Record and drawn
// with one row per record; a form designed on KUNDEN with its AUFTRAG
// details shows every order of the current customer as a row; wrong use
// leaves the file as it was.
#include "cli_fixture.h"

namespace {

class HostTableFrame : public CvhostTest {
 protected:
  void SetUp() override {
    CvhostTest::SetUp();
    ASSERT_EQ(run("table create KUNDEN.DB Kundennr:I Name:A20 Ort:A12 --key 1", env()).code, 0);
    ASSERT_EQ(run("table create AUFTRAG.DB Kundennr:I Auftragsnr:I Artikel:A20 --key 2", env()).code, 0);
    write("k.txt", "Kundennr\tName\tOrt\n1\tMeier\tBerlin\n2\tSchulz\tHamburg\n3\tLehmann\tBonn\n");
    write("a.txt", "Kundennr\tAuftragsnr\tArtikel\n1\t10\tStuhl\n1\t11\tTisch\n1\t12\tLampe\n2\t20\tSofa\n");
    ASSERT_EQ(run("table load KUNDEN.DB k.txt", env()).code, 0);
    ASSERT_EQ(run("table load AUFTRAG.DB a.txt", env()).code, 0);
  }
  static int count(const std::string &text, const std::string &what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
};

} // namespace

TEST_F(HostTableFrame, AFrameIsAddedShownAndDrawnWithItsRows) {
  CvhostResult r =
      run("form add t.fsv --class tableframe --table KUNDEN --at 360,360 --size 8000,2880", env());
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("Tabellenrahmen hinzugefügt: KUNDEN mit 3 Spalten bei 360, 360"), std::string::npos)
      << r.out;
  r = run("form show t.fsv", env());
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("TableFrame \"KUNDEN\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Header"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Field \"Ort\""), std::string::npos) << r.out;
  r = run("form render t.fsv --data --texts --png t.png", env());
  ASSERT_EQ(r.code, 0) << r.out;
  for (const char *name : {"Meier", "Schulz", "Lehmann"})
    EXPECT_EQ(count(r.out, name), 1) << name << " in its own row\n" << r.out;
}

// The detail of a customer shows all of the customer's orders, not only the first.
TEST_F(HostTableFrame, TheDetailShowsEveryRecordOfTheMastersRange) {
  ASSERT_EQ(run("form new md.fsv --table KUNDEN --detail AUFTRAG --on Kundennr=Kundennr", env()).code, 0);
  CvhostResult r = run("form render md.fsv --data --record 1 --texts --png md.png", env());
  ASSERT_EQ(r.code, 0) << r.out;
  for (const char *article : {"Stuhl", "Tisch", "Lampe"})
    EXPECT_EQ(count(r.out, article), 1) << article << "\n" << r.out;
  EXPECT_EQ(count(r.out, "Sofa"), 0) << "another customer's order\n" << r.out;
}

TEST_F(HostTableFrame, WrongUseLeavesTheFileAlone) {
  ASSERT_EQ(run("form add t.fsv --class tableframe --table KUNDEN", env()).code, 0);
  std::string before = read("t.fsv");
  struct Case {
    const char *args;
    int code;
  } cases[] = {{"form add t.fsv --class tableframe --table FEHLT", 1},
               {"form add t.fsv --class tableframe", 2},
               {"form add t.fsv --class tableframe --table KUNDEN --size 0,100", 2},
               {"form add t.fsv --class tableframe --table KUNDEN --at 10", 2}};
  for (const Case &c : cases) {
    CvhostResult r = run(c.args, env());
    EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.out;
    EXPECT_EQ(read("t.fsv"), before) << c.args;
  }
}
