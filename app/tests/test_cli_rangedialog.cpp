// cvhost form run with an answer script that drives the table filter
// dialog (219) and its range dialog (700): the records of the form's table
// afterwards are those of the range; a range value the key field cannot
// take keeps the range dialog open, and its cancel leaves the table whole.
#include "cli_fixture.h"

namespace {

class RangeDialogCli : public CvhostTest {
 protected:
  void SetUp() override {
    CvhostTest::SetUp();
    kundenForm({"Anna", "Bernd", "Clara", "Dora"});
  }
};

TEST_F(RangeDialogCli, TheScriptsRangeRestrictsTheRecords) {
  struct Case {
    const char *what;
    const char *rangeLine; // the answer to dialog 700
    const char *after;     // the status line after the dialogs
  } cases[] = {
      {"an exact value", "dialog 700 | set 721 \"3\" | press OK\n", "Zeile 1: KUNDEN.DB: Datensatz 1 von 1"},
      {"a low and a high value", "dialog 700 | set 721 \"2\" | check 711 | set 707 \"3\" | press OK\n",
       "Zeile 1: KUNDEN.DB: Datensatz 1 von 2"},
      {"a value the key field refuses", "dialog 700 | set 721 \"zwei\" | press OK | next | press CANCEL\n",
       "Zeile 1: KUNDEN.DB: Datensatz 1 von 4"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    write("s.txt", std::string("action FILTER_TABLES\n"
                               "dialog 219 | press 248 | next | press OK\n") +
                       c.rangeLine);
    CvhostResult r = run("form run k.fsl --script s.txt");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find(c.after), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Fehler"), std::string::npos) << r.out;
  }
}

// Range values are read in the user's number format, as the form shows
// numbers: "1.000" is a thousand and "1,5" one and a half.
TEST_F(RangeDialogCli, RangeValuesAreReadInTheUsersNumberFormat) {
  ASSERT_EQ(run("table create N.DB Nr:I Wert:N --key 1").code, 0);
  write("n.tsv", "Nr\tWert\n500\t1\n1000\t2\n1500\t3\n2000\t4\n2500\t5\n");
  ASSERT_EQ(run("table load N.DB n.tsv").code, 0);
  ASSERT_EQ(run("form new n.fsl --table N").code, 0);
  ASSERT_EQ(run("table create W.DB Wert:N Name:A10 --key 1").code, 0);
  write("w.tsv", "Wert\tName\n1\teins\n1.5\tanderthalb\n2\tzwei\n");
  ASSERT_EQ(run("table load W.DB w.tsv").code, 0);
  ASSERT_EQ(run("form new w.fsl --table W").code, 0);
  struct Case {
    const char *form, *rangeLine, *after;
  } cases[] = {
      {"n.fsl", "dialog 700 | set 721 \"1.000\" | check 711 | set 707 \"2.000\" | press OK\n",
       "Zeile 1: N.DB: Datensatz 1 von 3 | Anzeigen | Feld \"Nr\" | 1 von 5 [N.DB] | Werte: 1000, 2"},
      {"w.fsl", "dialog 700 | set 721 \"1,5\" | press OK\n", "Zeile 1: W.DB: Datensatz 1 von 1"},
      {"w.fsl", "dialog 700 | set 721 \"1,5\" | check 711 | set 707 \"2\" | press OK\n",
       "Zeile 1: W.DB: Datensatz 1 von 2"},
  };
  for (const Case &c : cases) {
    write("s.txt", std::string("action FILTER_TABLES\n"
                               "dialog 219 | press 248 | next | press OK\n") +
                       c.rangeLine);
    CvhostResult r = run(std::string("form run ") + c.form + " --script s.txt");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find(c.after), std::string::npos) << c.rangeLine << r.out;
  }
}

} // namespace
