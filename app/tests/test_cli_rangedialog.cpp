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

} // namespace
