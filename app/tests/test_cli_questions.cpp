// Questions and warnings of cvhost runs: every message box on stderr with
// title and text, answered by the answer script or --yes, and otherwise
// so that no data is lost (exit code 1 naming the question); a script
// line naming a button the box lacks is an error of the script (exit 2);
// the progress dialog cancelled from a script cancels the transfer.
#include "cli_fixture.h"

namespace {

// Provokes message boxes and the progress dialog with import and export runs, then checks the
// printed text, the exit code and what is left on disk. SetUp makes T.DB with one record, and a
// dump before and after a run tells whether the table was replaced. The two question texts stop at
// the buttons, so that they fit whatever answer follows.
const char kTableQuestion[] = "Warnung: Tabelle bereits vorhanden. Überschreiben? [OK|Abbrechen]";
const char kFileQuestion[] = "Warnung: Datei bereits vorhanden. Überschreiben? [OK|Abbrechen]";
// The box has a single button, so OK is printed with and without --yes; the exit code tells the
// two runs apart.
const char kRowLimit[] = "Die überzähligen Datensätze werden nicht exportiert. [OK] -> OK";

class HostQuestions : public CvhostTest {
 protected:
  void SetUp() override {
    CvhostTest::SetUp();
    // The two files share no value, so a dump shows which of them T.DB was last imported from.
    write("one.txt", "1;alt\n");
    write("two.txt", "2;neu\n3;neu\n");
    ASSERT_EQ(run("import --sep ';' one.txt T.DB", env()).code, 0);
  }
  std::string dump() { return run("table dump T.DB", env()).out; }
};

} // namespace

TEST_F(HostQuestions, OverwritingATableIsAskedAndKeptWithoutAnAnswer) {
  const std::string before = dump();
  write("ok.txt", "box \"vorhanden\" -> OK\n");
  write("cancel.txt", "box * -> CANCEL\n");
  // The first row expects two lines: the box with its answer, then the closing line that names the
  // question left open.
  struct Case {
    const char *options;
    int code;
    const char *stderrText; // besides the question itself
    bool replaced;
  } cases[] = {
      {"", 1,
       "-> Abbrechen (ohne Antwort: nicht bestätigt)\ncvhost: nicht bestätigt: Tabelle bereits vorhanden.",
       false},
      {"--answers cancel.txt", 1, "-> Abbrechen (Antwortdatei)", false},
      {"--answers=ok.txt", 0, "-> OK (Antwortdatei)", true},
      {"--yes", 0, "-> OK (--yes)", true},
      {"-y", 0, "-> OK (--yes)", true},
  };
  for (const Case &c : cases) {
    // A row that replaced the table leaves the records of two.txt, and the next row would then
    // compare against the wrong content. T.DB exists, so the reset itself needs --yes.
    ASSERT_EQ(run("import --yes --sep ';' one.txt T.DB", env()).code, 0); // back to the one record
    CvhostResult r = runErr(std::string("import ") + c.options + " --sep ';' two.txt T.DB", env());
    EXPECT_EQ(r.code, c.code) << c.options << "\n" << r.out;
    EXPECT_NE(r.out.find(kTableQuestion), std::string::npos) << c.options << "\n" << r.out;
    EXPECT_NE(r.out.find(c.stderrText), std::string::npos) << c.options << "\n" << r.out;
    EXPECT_EQ(dump() != before, c.replaced) << c.options << "\n" << dump();
  }
}

TEST_F(HostQuestions, OverwritingAFileIsAskedAndKeptWithoutAnAnswer) {
  write("out.txt", "alt\n");
  CvhostResult r = runErr("export T.DB out.txt", env());
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_NE(r.out.find(kFileQuestion), std::string::npos) << r.out;
  EXPECT_EQ(read("out.txt"), "alt\n");
  EXPECT_EQ(run("export --yes T.DB out.txt", env()).code, 0);
  EXPECT_NE(read("out.txt"), "alt\n");
}

TEST_F(HostQuestions, RowsCutAtASheetsLimitAreNotASilentSuccess) {
  std::string rows;
  // 8200 records are more than the sheet takes, so the export has to leave some out.
  for (int i = 1; i <= 8200; ++i) rows += std::to_string(i) + "\n";
  write("many.txt", rows);
  ASSERT_EQ(run("import many.txt MANY.DB", env()).code, 0);
  CvhostResult r = runErr("export MANY.DB many.wks", env());
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_NE(r.out.find(kRowLimit), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("cvhost: nicht bestätigt: Die zu exportierende Tabelle"), std::string::npos) << r.out;
  // The new file name keeps the overwrite question out, so --yes confirms the row limit alone.
  r = runErr("export --yes MANY.DB many2.wks", env());
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find(kRowLimit), std::string::npos) << "the warning is printed also when confirmed";
}

TEST_F(HostQuestions, AScriptLineNamingAMissingButtonIsAnError) {
  const std::string before = dump();
  write("wrong.txt", "# the box has OK and Cancel only\n"
                     "box \"vorhanden\" -> YES\n");
  CvhostResult r = runErr("import --answers wrong.txt --sep ';' two.txt T.DB", env());
  // 2 stands for a mistake in the script; a question left unanswered gives 1.
  EXPECT_EQ(r.code, 2) << r.out;
  EXPECT_NE(
      r.out.find(
          "wrong.txt:2: das Meldungsfenster \"Warnung\" (\"Tabelle bereits vorhanden. Überschreiben?\") "
          "hat keinen Schalter YES"),
      std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("-> Abbrechen (Fehler in der Antwortdatei)"), std::string::npos) << r.out;
  EXPECT_EQ(dump(), before) << "never the default button";
}

TEST_F(HostQuestions, CancellingTheProgressDialogCancelsTheTransfer) {
  std::string rows;
  for (int i = 1; i <= 300; ++i) rows += std::to_string(i) + ";Zeile " + std::to_string(i) + "\n";
  write("rows.txt", rows);
  ASSERT_EQ(run("import --sep ';' rows.txt ROWS.DB", env()).code, 0);
  ASSERT_EQ(run("export ROWS.DB rows.wk1", env()).code, 0);
  // Taken before cancel.txt is written, so the script is dropped from the later list before the
  // two are compared. BACK.DB in that list would mean the cancelled import left its table.
  const std::vector<std::string> before = files();
  write("cancel.txt", "dialog 1209 | press CANCEL\n");
  CvhostResult r = runErr("import --answers cancel.txt rows.wk1 BACK.DB", env());
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_NE(r.out.find("Abbruch durch Anwender"), std::string::npos) << r.out;
  std::vector<std::string> after = files();
  after.erase(std::remove(after.begin(), after.end(), "cancel.txt"), after.end());
  EXPECT_EQ(after, before) << "no table and no temporary file left";
  // Without the script the same import runs to its end.
  EXPECT_EQ(run("import rows.wk1 BACK.DB", env()).code, 0);
}
