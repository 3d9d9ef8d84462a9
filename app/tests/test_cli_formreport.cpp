// cvhost form new --kind report: the band skeleton, the default layout in
// the record band, groups on fields by --group, and what form show prints
// of bands; a report without a table gets its bands too.
#include "cli_fixture.h"

namespace {

class FormReportCli : public CvhostTest {
 protected:
  void SetUp() override {
    CvhostTest::SetUp();
    ASSERT_EQ(run("table create KUNDEN Kundennr:I Name:A20 Ort:A12 --key 1").code, 0);
  }
};

TEST_F(FormReportCli, AReportOnATableGroupedByAField) {
  CvhostResult made = run("form new Kunden.rsl --kind report --table KUNDEN --group Ort");
  ASSERT_EQ(made.code, 0) << made.out;
  CvhostResult shown = run("form show Kunden.rsl");
  ASSERT_EQ(shown.code, 0) << shown.out;
  const std::string &out = shown.out;
  size_t header = out.find("Abschnitt: Gruppenbereich, Kopf"),
         record = out.find("Abschnitt: Datensatzbereich"), footer = out.find("Abschnitt: Gruppenbereich, Fu");
  ASSERT_NE(header, std::string::npos) << out;
  ASSERT_NE(record, std::string::npos) << out;
  ASSERT_NE(footer, std::string::npos) << out;
  EXPECT_LT(header, record);
  EXPECT_LT(record, footer) << "the pair lies around the record band";
  EXPECT_NE(out.find("Gruppe: nach KUNDEN"), std::string::npos) << out;
  // The fields lie in the record band, after its line and before the footer's.
  size_t field = out.find("Field \"Name\"");
  EXPECT_GT(field, record) << out;
  EXPECT_LT(field, footer) << out;
}

TEST_F(FormReportCli, AGroupOnAFieldTheTableHasNotIsRefused) {
  CvhostResult made = run("form new Kunden.rsl --kind report --table KUNDEN --group Fehlt");
  EXPECT_NE(made.code, 0) << made.out;
}

TEST_F(FormReportCli, AReportWithoutATableHasItsFiveBands) {
  ASSERT_EQ(run("form new Leer.rsl --kind report").code, 0);
  CvhostResult shown = run("form show Leer.rsl");
  size_t bands = 0;
  for (size_t at = shown.out.find("Abschnitt:"); at != std::string::npos;
       at = shown.out.find("Abschnitt:", at + 1))
    ++bands;
  EXPECT_EQ(bands, 5u) << shown.out;
}

TEST_F(FormReportCli, ADesignScriptAddsAGroupPairAndSortsTheRecordBand) {
  ASSERT_EQ(run("form new Kunden.rsl --kind report --table KUNDEN").code, 0);
  // The second field of the list, added to the order and turned descending.
  write("sort.txt", "command 7406\n"
                    "command 7407\n"
                    "dialog 210 | select 258 #1 | press 207 | press 214 | press OK\n");
  CvhostResult designed = run("form design Kunden.rsl --script sort.txt --save Sortiert.rsl");
  ASSERT_EQ(designed.code, 0) << designed.out;
  EXPECT_EQ(designed.out.find("answers:"), std::string::npos) << designed.out;
  CvhostResult shown = run("form show Sortiert.rsl");
  EXPECT_NE(shown.out.find("Sortierung: - KUNDEN"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("Abschnitt: Gruppenbereich, Kopf"), std::string::npos) << shown.out;
  // Cancel leaves the order as it was.
  write("cancel.txt", "command 7407\n"
                      "dialog 210 | press 212 | press CANCEL\n");
  ASSERT_EQ(run("form design Sortiert.rsl --script cancel.txt --save Abgebrochen.rsl").code, 0);
  EXPECT_NE(run("form show Abgebrochen.rsl").out.find("Sortierung: - KUNDEN"), std::string::npos);
}

TEST_F(FormReportCli, PageBreaksGoIntoBandsButNotIntoPageBands) {
  ASSERT_EQ(run("form new Leer.rsl --kind report").code, 0);
  // Without a table the bands keep their label strips: record band 1860..4950, page footer below.
  CvhostResult in = run("form add Leer.rsl --class pagebreak --at 0,3000 --yes");
  ASSERT_EQ(in.code, 0) << in.out;
  CvhostResult page = run("form add Leer.rsl --class pagebreak --at 0,5200 --yes");
  EXPECT_NE(page.code, 0);
  EXPECT_NE(page.out.find("0x8510"), std::string::npos) << page.out;
  CvhostResult shown = run("form show Leer.rsl");
  size_t breaks = 0;
  for (size_t at = shown.out.find("PageBreak"); at != std::string::npos;
       at = shown.out.find("PageBreak", at + 1))
    ++breaks;
  EXPECT_EQ(breaks, 1u) << shown.out;
}

} // namespace
