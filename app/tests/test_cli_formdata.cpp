// cvhost form link and form tables: a KUNDEN/AUFTRAG master/detail model
// saved into a form file, loaded and opened with the detail ranged to the
// master's key; wrong field pairs leave the file as it was; a detail whose
// link field left its table is untied only when the question is confirmed.
#include "cli_fixture.h"

namespace {

// Builds two small tables, then has form link store a data model in k.fsl and form tables open
// that model and report on its cursors. The commands hand their results on through files in the
// test directory, so the tables have to exist before a link names them. Changing the sample rows
// changes the record counts the first test expects.
class HostFormData : public CvhostTest {
 protected:
  void SetUp() override {
    CvhostTest::SetUp();
    ASSERT_EQ(run("table create KUNDEN.DB Kundennr:I Name:A20 --key 1", env()).code, 0);
    // Kundennr leads the two-field key, so one customer can have several orders.
    ASSERT_EQ(run("table create AUFTRAG.DB Kundennr:I Auftragsnr:I Artikel:A20 --key 2", env()).code, 0);
    write("k.tsv", "Kundennr\tName\n1\tAnna\n2\tBernd\n");
    write("a.tsv", "Kundennr\tAuftragsnr\tArtikel\n1\t10\tPinsel\n1\t11\tLeim\n2\t20\tFarbe\n");
    ASSERT_EQ(run("table load KUNDEN.DB k.tsv", env()).code, 0);
    ASSERT_EQ(run("table load AUFTRAG.DB a.tsv", env()).code, 0);
  }
};

} // namespace

TEST_F(HostFormData, MasterDetailSavedLoadedAndOpened) {
  CvhostResult r = run("form link k.fsl --master KUNDEN --detail AUFTRAG --on Kundennr=Kundennr", env());
  ASSERT_EQ(r.code, 0) << r.out;
  r = run("form tables k.fsl", env());
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("1 kunden KUNDEN.DB (Haupttabelle)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("2 auftrag AUFTRAG.DB 1:n über Kundennr=Kundennr"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Cursor offen, 2 Datensätze"), std::string::npos) << r.out;
  // 0x0CA0 has four bits set (0x800, 0x400, 0x80 and 0x20), one for each of the four names in the
  // parentheses.
  EXPECT_NE(r.out.find("Modus 0x0CA0 (Felder gelesen, Verbindungsmodus, Coedit, Aktualisierung), Index"),
            std::string::npos)
      << "the mode word's bits by name\n"
      << r.out;
  // AUFTRAG holds three rows, of which 10 and 11 belong to customer 1, the first master record; an
  // unranged cursor would count 3.
  EXPECT_NE(r.out.find("Cursor verbunden, 2 Datensätze zum ersten Datensatz der Haupttabelle"),
            std::string::npos)
      << r.out;
  r = run("form show k.fsl", env());
  EXPECT_NE(r.out.find("Datenmodell: vorhanden"), std::string::npos) << r.out;
}

TEST_F(HostFormData, WrongUseLeavesTheFileAlone) {
  ASSERT_EQ(run("form link k.fsl --master KUNDEN", env()).code, 0);
  // The master-only model saved above is the baseline that every refused command is compared with.
  std::string before = read("k.fsl");
  struct Case {
    const char *args;
  } cases[] = {{"form link k.fsl --master KUNDEN --detail AUFTRAG --on Kundennr=Fehlt"},
               {"form link k.fsl --master KUNDEN --detail AUFTRAG"},
               {"form link k.fsl --master KUNDEN --detail FEHLT --on Kundennr=Kundennr"},
               {"form link k.fsl --master FEHLT"}};
  for (const Case &c : cases) {
    CvhostResult r = run(c.args, env());
    EXPECT_NE(r.code, 0) << c.args << "\n" << r.out;
    EXPECT_EQ(read("k.fsl"), before) << c.args;
  }
  EXPECT_NE(run("form tables fehlt.fsl", env()).code, 0);
}

TEST_F(HostFormData, ADetailWhoseLinkFieldIsGoneIsUntiedOnlyWhenConfirmed) {
  ASSERT_EQ(run("form link k.fsl --master KUNDEN --detail AUFTRAG --on Kundennr=Kundennr", env()).code, 0);
  // The table is replaced after the link was saved, so k.fsl still names Kundennr while the new
  // AUFTRAG.DB has no such field.
  std::filesystem::remove(std::filesystem::path(dir) / "AUFTRAG.DB");
  ASSERT_EQ(run("table create AUFTRAG.DB Artikel:A20 Auftragsnr:I --key 1", env()).code, 0);
  CvhostResult r = run("form tables k.fsl", env());
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_NE(r.out.find("Verbindung bezieht sich auf Feld Kundennr."), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("nicht bestätigt"), std::string::npos) << r.out;
  // The same command now has its question confirmed by --yes, and the exit code turns from 1 to 0.
  r = run("--yes form tables k.fsl", env());
  EXPECT_EQ(r.code, 0) << r.out;
  // The line break right after the table name matters: a detail still linked would go on with "1:n
  // über".
  EXPECT_NE(r.out.find("  2 auftrag AUFTRAG.DB\n"), std::string::npos) << "a root link now\n" << r.out;
}
