// cvhost form add --class crosstab and the crosstab in design: a crosstab
// over AUFTRAG is added with its three cells and their Fields, a design
// script drags a cell edge and the other cells follow, the design is
// drawn; fields a crosstab cannot use and wrong options leave the file as
// it was.
#include "cli_fixture.h"

namespace {

class HostCrosstab : public CvhostTest {
 protected:
  void SetUp() override {
    CvhostTest::SetUp();
    ASSERT_EQ(
        run("table create AUFTRAG.DB Kundennr:I Auftragsnr:I Artikel:A20 Menge:S Notiz:M --key 2", env())
            .code,
        0);
  }
};

} // namespace

TEST_F(HostCrosstab, ACrosstabIsAddedWithItsCellsAndFields) {
  CvhostResult r = run("form add x.fsv --class crosstab --table AUFTRAG --column Artikel --category Kundennr "
                       "--summary sum:Menge --summary count:Auftragsnr --at 360,360 --size 7200,3600",
                       env());
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("Kreuztabelle hinzugefügt: AUFTRAG, Spalte Artikel, Kategorien Kundennr, "
                       "Zusammenfassungen sum:Menge, count:Auftragsnr bei 360, 360 (7200 x 3600 Twips)"),
            std::string::npos)
      << r.out;
  r = run("form show x.fsv", env());
  ASSERT_EQ(r.code, 0) << r.out;
  for (const char *what :
       {"Crosstab", "Cell \"Spalte\"", "Cell \"Kategorien\"", "Cell \"Zusammenfassungen\"",
        "Field \"Artikel\"", "Field \"Kundennr\"", "Field \"Menge\"", "Field \"Auftragsnr\""})
    EXPECT_NE(r.out.find(what), std::string::npos) << what << "\n" << r.out;
  r = run("form render x.fsv --png x.png", env());
  ASSERT_EQ(r.code, 0) << r.out;
}

TEST_F(HostCrosstab, ADesignScriptDragsTheColumnWidthAndTheSummariesFollow) {
  ASSERT_EQ(
      run("form add x.fsv --class crosstab --table AUFTRAG --summary sum:Menge --at 360,360 --size 7200,3600",
          env())
          .code,
      0);
  // Default cells: the summary cell spans 2100..3690 in the document, its row 900..1290.
  write("drag.txt", "drag 3720,1100 to +600,0\ndrag 2500,1320 to +0,300\n");
  CvhostResult r = run("form design x.fsv --script drag.txt --save y.fsv", env());
  ASSERT_EQ(r.code, 0) << r.out;
  // The column width and the row height moved; each cell pulled the others along.
  for (const char *line :
       {"Cell \"Spalte\" (1740, 75, 3930, 465)", "Cell \"Kategorien\" (75, 540, 1665, 1230)",
        "Cell \"Zusammenfassungen\" (1740, 540, 3930, 1230)"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
}

TEST_F(HostCrosstab, WithoutFieldsTheCrosstabChoosesItsOwn) {
  CvhostResult r = run("form add x.fsv --class crosstab --table AUFTRAG", env());
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("Kreuztabelle hinzugefügt: AUFTRAG, Spalte Kundennr, Kategorien Auftragsnr, "
                       "Zusammenfassungen count:Artikel"),
            std::string::npos)
      << r.out;
}

TEST_F(HostCrosstab, FieldsACrosstabCannotUseAndWrongOptionsLeaveTheFileAlone) {
  ASSERT_EQ(run("form add x.fsv --class crosstab --table AUFTRAG", env()).code, 0);
  std::string before = read("x.fsv");
  struct Case {
    const char *args;
    int code;
  } cases[] = {
      {"--table AUFTRAG --category Notiz", 1},                    // a memo
      {"--table AUFTRAG --column Fehlt", 1},                      // no such field
      {"--table AUFTRAG --column Artikel --category Artikel", 1}, // twice in the header cells
      {"--table AUFTRAG --summary std:Menge", 2},                 // not an operator of a crosstab
      {"--table AUFTRAG --summary Menge", 2},                     // no operator
      {"--table FEHLT", 1},                                       // no such table
      {"--column Artikel", 2},                                    // no table
      {"--table AUFTRAG --size 0,10", 2},
  };
  for (const Case &c : cases) {
    CvhostResult r = run(std::string("form add x.fsv --class crosstab ") + c.args, env());
    EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.out;
    EXPECT_EQ(read("x.fsv"), before) << c.args;
  }
}
