// cvhost form calc and form values: calculated fields put into a code file
// and their values in data mode (a row expression, summaries over the
// table, another field's value read by name, the German number formats);
// an expression that does not compile is printed with its position and
// leaves the file as it was; a container file is refused.
#include "cli_fixture.h"

namespace {

class HostFormCalc : public CvhostTest {
 protected:
  void SetUp() override {
    CvhostTest::SetUp();
    ASSERT_EQ(run("table create AUFTRAG.DB Nr:I Artikel:A20 Betrag:N --key 1", env()).code, 0);
    write("auftrag.txt", "Nr\tArtikel\tBetrag\n1\tTisch\t120.5\n2\tStuhl\t40\n3\tLampe\t\n");
    ASSERT_EQ(run("table load AUFTRAG.DB auftrag.txt", env()).code, 0);
    ASSERT_EQ(run("form add a.fsl --table AUFTRAG --field Artikel --display plain", env()).code, 0);
  }
};

} // namespace

TEST_F(HostFormCalc, CalculatedFieldsShowTheirValues) {
  struct Step {
    const char *expr, *name;
  } steps[] = {
      {"Artikel & \": \" & Betrag * 2", nullptr},
      {"Summe(Betrag)", "Gesamt"},
      {"Anzahl(Betrag) & \" von \" & Anzahl(Nr)", nullptr},
      {"Gesamt / 2", nullptr},
  };
  for (const Step &s : steps) {
    std::string args = "form calc a.fsl --expr '" + std::string(s.expr) + "'";
    if (s.name) args += std::string(" --name ") + s.name;
    CvhostResult r = run(args, env());
    ASSERT_EQ(r.code, 0) << args << "\n" << r.out;
  }
  CvhostResult r = run("form values a.fsl --record 1", env());
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("Wert Artikel: Tisch"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Wert Feld 1: Tisch: 241"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Wert Gesamt: 160,5"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Wert Feld 2: 2 von 3"), std::string::npos) << "blank values are not counted\n"
                                                                   << r.out;
  EXPECT_NE(r.out.find("Wert Feld 3: 80,25"), std::string::npos) << r.out;
  r = run("form values a.fsl --record 3", env());
  EXPECT_NE(r.out.find("Wert Feld 1: Lampe: 0"), std::string::npos) << "a blank number counts as 0\n"
                                                                    << r.out;
}

TEST_F(HostFormCalc, ARefusedExpressionLeavesTheFileAlone) {
  std::string before = read("a.fsl");
  CvhostResult r = run("form calc a.fsl --expr 'Betrag * Rabatt'", env());
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_NE(r.out.find("Zeile 1, Spalte 10: Unbekannter Name 'Rabatt'"), std::string::npos) << r.out;
  EXPECT_EQ(read("a.fsl"), before);
  r = run("form calc a.fsv --expr 'Betrag'", env());
  EXPECT_EQ(r.code, 2) << r.out;
  EXPECT_NE(r.out.find("Codedatei"), std::string::npos) << r.out;
}

// A calculation of special values alone changes with the record; one that
// cannot be computed shows its error text, never a blank.
TEST_F(HostFormCalc, SpecialValuesFollowTheRecordAndADivisionByZeroIsAnError) {
  ASSERT_EQ(run("form calc a.fsl --expr '@Datensatz' --name Nummer", env()).code, 0);
  ASSERT_EQ(run("form calc a.fsl --expr 'Betrag / 0' --name Quote", env()).code, 0);
  struct Case {
    int record;
    const char *number, *quote;
  } cases[] = {{1, "Wert Nummer: 1\n", "Wert Quote: #Fehler\n"},
               {2, "Wert Nummer: 2\n", "Wert Quote: #Fehler\n"},
               {3, "Wert Nummer: 3\n", "Wert Quote: #Fehler\n"}};
  for (const Case &c : cases) {
    CvhostResult r = run("form values a.fsl --record " + std::to_string(c.record), env());
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find(c.number), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(c.quote), std::string::npos) << r.out;
  }
}

// A money field shows the money format of [intl] (currency and its
// places), whether placed by form add or by the default layout.
TEST_F(HostFormCalc, MoneyFieldsShowTheMoneyFormat) {
  ASSERT_EQ(run("table create KASSE.DB Nr:I Preis:$ --key 1", env()).code, 0);
  write("kasse.txt", "Nr\tPreis\n1\t188.6\n2\t707\n");
  ASSERT_EQ(run("table load KASSE.DB kasse.txt", env()).code, 0);
  ASSERT_EQ(run("form add k.fsl --table KASSE --field Preis --display plain", env()).code, 0);
  ASSERT_EQ(run("form new l.fsl --table KASSE", env()).code, 0);
  struct Case {
    const char *intl, *args, *shown;
  } cases[] = {
      {"", "form values k.fsl", "Wert Preis: 188,60 DM\n"},
      {"", "form values l.fsl --record 2", "Wert Preis: 707,00 DM\n"},
      {"[intl]\nsCurrency=EUR\niCurrency=3\niCurrDigits=3\n", "form values k.fsl",
       "Wert Preis: 188,600 EUR\n"},
  };
  for (const Case &c : cases) {
    std::filesystem::create_directories(windir());
    write("win/WIN.INI", c.intl);
    CvhostResult r = run(c.args, env());
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find(c.shown), std::string::npos) << c.intl << c.args << "\n" << r.out;
  }
}
