// cvhost form run and form render --data: a form on KUNDEN runs in data
// mode, its script's keys and actions move through the records and print
// the record status line after each step (with the field that has the
// focus); a field's method that refuses leaving it while it is empty shows
// its refusal, keeps the focus and the record is not posted; the data-mode
// picture is drawn.
#include "cli_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

class FormRunCli : public CvhostTest {
 protected:
  void SetUp() override {
    CvhostTest::SetUp();
    kundenForm({"Anna", "Bernd", "Clara"});
  }
  // The records of KUNDEN (the dump's lines after its heading).
  int records() {
    CvhostResult r = run("table dump KUNDEN.DB");
    int lines = 0;
    for (char c : r.out) lines += c == '\n';
    return lines - 1;
  }
};

TEST_F(FormRunCli, KeysAndActionsMoveThroughTheRecords) {
  write("s.txt", "key F12\n"
                 "action NEXT_RECORD\n"
                 "key Ctrl+Up\n"
                 "key F9\n");
  CvhostResult r = run("form run k.fsl --script s.txt");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("Start: KUNDEN.DB: Datensatz 1 von 3"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Zeile 1: KUNDEN.DB: Datensatz 2 von 3"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Zeile 2: KUNDEN.DB: Datensatz 3 von 3"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Zeile 3: KUNDEN.DB: Datensatz 1 von 3"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Zeile 4: KUNDEN.DB: Datensatz 1 von 3 | Editieren"), std::string::npos) << r.out;
}

// A filtered form's status line counts the records the filter lets through.
TEST_F(FormRunCli, AFilteredFormsStatusLineShowsRealNumbers) {
  ASSERT_EQ(run("form filter k.fsl --table KUNDEN --field Name --text '>= B'").code, 0);
  write("s.txt", "key F12\n");
  CvhostResult r = run("form run k.fsl --script s.txt");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("Start: KUNDEN.DB: Datensatz 1 von 2 |"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Zeile 1: KUNDEN.DB: Datensatz 2 von 2 |"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("-1"), std::string::npos) << r.out;
}

TEST_F(FormRunCli, AnUnknownActionStopsTheScript) {
  write("s.txt", "action FLY_AWAY\n");
  CvhostResult r = run("form run k.fsl --script s.txt");
  EXPECT_EQ(r.code, 2) << r.out;
  EXPECT_NE(r.out.find("keine Aktion \"FLY_AWAY\""), std::string::npos) << r.out;
}

// The field Kundennr's method refuses to let the focus go while the field
// is empty: on a new record (Insert in edit mode) Tab stays on the field
// with the method's message, leaving data mode shows it once more and asks
// whether to discard the record, nobody agrees, the window closes without
// asking the field again, and KUNDEN keeps its three records.
TEST_F(FormRunCli, AFieldRefusingToBeLeftEmptyKeepsTheRecordUnposted) {
  write("leer.txt", "if IsBlank(Kundennr) then\n"
                    "  message \"Bitte eine Kundennummer eingeben.\", \"Kunden\"\n"
                    "  refuse\n"
                    "end if\n");
  CvhostResult code = run("form code k.fsl --object Kundennr --event CanDepart --text leer.txt");
  ASSERT_EQ(code.code, 0) << code.out;
  write("s.txt", "key F9\n"
                 "key Insert\n"
                 "key Tab\n");
  CvhostResult r = run("form run k.fsl --script s.txt");
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_NE(r.out.find("Start: KUNDEN.DB: Datensatz 1 von 3 | Anzeigen | Feld \"Kundennr\""),
            std::string::npos)
      << "the first field has the focus\n"
      << r.out;
  EXPECT_NE(r.out.find("Zeile 2: KUNDEN.DB: Datensatz 1 von 4, neu"), std::string::npos) << r.out;
  EXPECT_NE(
      r.out.find("Zeile 3: KUNDEN.DB: Datensatz 1 von 4, neu, gesperrt | Editieren | Feld \"Kundennr\""),
      std::string::npos)
      << "Tab is refused: the focus stays on the field\n"
      << r.out;
  EXPECT_NE(r.out.find("Bitte eine Kundennummer eingeben."), std::string::npos) << "the refusal is shown\n"
                                                                                << r.out;
  EXPECT_EQ(r.out.find("Fehler 0x887D"), std::string::npos) << "a refusal is no error\n" << r.out;
  EXPECT_NE(r.out.find("verwerfen?"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Datensatz nicht eingetragen"), std::string::npos) << r.out;
  size_t shown = 0;
  for (size_t at = r.out.find("Kundennummer eingeben"); at != std::string::npos;
       at = r.out.find("Kundennummer eingeben", at + 1))
    ++shown;
  EXPECT_EQ(shown, 2u) << "once at Tab, once leaving data mode; closing the window asks nobody\n" << r.out;
  EXPECT_EQ(records(), 3) << "no record was posted";
  // Without a refusal Tab goes on to the next field.
  write("s.txt", "key Tab\n");
  r = run("form run k.fsl --script s.txt");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("Zeile 1: KUNDEN.DB: Datensatz 1 von 3 | Anzeigen | Feld \"Name\""), std::string::npos)
      << r.out;
  // Answered Yes, the new record is discarded and the run ends normally.
  write("s.txt", "key F9\nkey Insert\nbox \"verwerfen\" -> YES\n");
  r = run("form run k.fsl --script s.txt");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(records(), 3);
}

// The validation example of docs/language.md on a record that has a name:
// the method sees the name the user has just deleted, refuses, and the
// record keeps its name.
TEST_F(FormRunCli, ACanDepartMethodSeesTheValueBeingEdited) {
  write("leer.txt", "// Ohne Namen geht es nicht weiter\n"
                    "if Name = \"\" then\n"
                    "  message \"Bitte einen Namen eingeben.\", \"Kunden\"\n"
                    "  refuse\n"
                    "end if\n");
  ASSERT_EQ(run("form code k.fsl --object Name --event CanDepart --text leer.txt").code, 0);
  write("s.txt", "key F9\n"
                 "key Tab\n"
                 "key Delete\n"
                 "key Tab\n");
  CvhostResult r = run("form run k.fsl --script s.txt");
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_NE(r.out.find("Bitte einen Namen eingeben."), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Zeile 4: KUNDEN.DB: Datensatz 1 von 3, gesperrt | Editieren | Feld \"Name\""),
            std::string::npos)
      << "the focus stays on the emptied field\n"
      << r.out;
  EXPECT_NE(run("table dump KUNDEN.DB").out.find("1\tAnna"), std::string::npos);
}

// The script's texts are 1252, the file's name on disk UTF-8: a wait for
// a file named with umlauts sees it (it once waited its 30 seconds).
TEST_F(FormRunCli, AWaitForAFileNamedWithUmlautsSeesIt) {
  write("fertig-ü.flag", "");
  write("s.txt", "wait \"fertig-ü.flag\"\nkey F12\n");
  CvhostResult r = run("form run k.fsl --script s.txt");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("Zeile 2: KUNDEN.DB: Datensatz 2 von 3"), std::string::npos) << r.out;
}

// Ctrl-C while a wait line waits for a file that never comes: the break is
// seen at the next poll (not after the wait's 30 seconds), the half-typed
// name is dropped as a cancel drops it, and the table keeps its record.
TEST_F(FormRunCli, CtrlCDuringAWaitDropsTheHalfTypedRecord) {
  write("s.txt", "key F9\n"
                 "key Tab\n"
                 "text \"Zorro\"\n"
                 "wait \"nie.flag\"\n");
  const std::string started = "for i in $(seq 200); do grep -q 'Zeile 3' out.txt && break; sleep 0.05; done";
  CvhostResult r =
      shell("cd '" + dir.string() + "' && { (" + command("form run k.fsl --script s.txt", "") +
            ") >out.txt 2>&1 & pid=$!; " + started + "; kill -INT $pid; wait $pid; echo rc=$?; }");
  EXPECT_NE(r.out.find("rc=130"), std::string::npos) << r.out << read("out.txt");
  EXPECT_NE(read("out.txt").find("abgebrochen (Strg+C)"), std::string::npos) << read("out.txt");
  std::string table = run("table dump KUNDEN.DB").out;
  EXPECT_EQ(table.find("Zorro"), std::string::npos) << table;
  EXPECT_NE(table.find("1\tAnna"), std::string::npos) << table;
}

// Every action name of the form's action table is listed where a user
// looks: docs/answers.md and `form run --help`.
TEST_F(FormRunCli, TheActionNamesAreListedInTheDocsAndTheHelp) {
  const char *source = std::getenv("CV_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  auto text = [](const std::filesystem::path &p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  };
  const std::string table = text(std::filesystem::path(source) / "form/datamode/action_table.cpp");
  const std::string docs = text(std::filesystem::path(source) / "docs/answers.md");
  CvhostResult help = run("form run --help");
  ASSERT_EQ(help.code, 0) << help.out;
  int names = 0;
  for (size_t at = table.find("{\""); at != std::string::npos; at = table.find("{\"", at + 1)) {
    size_t end = table.find('"', at + 2);
    if (table.compare(end, 6, "\", ACT") != 0) continue;
    const std::string name = table.substr(at + 2, end - at - 2);
    ++names;
    EXPECT_NE(docs.find("`" + name + "`"), std::string::npos) << name << " in docs/answers.md";
    EXPECT_NE(help.out.find(" " + name + (name == "NOTE_RESYNCHED" ? "\n" : "")), std::string::npos)
        << name << " in form run --help";
  }
  EXPECT_GT(names, 100);
}

TEST_F(FormRunCli, RenderInDataModeDrawsARecord) {
  CvhostResult r = run("form render k.fsl --data --record 2 --png d.png");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("Bild: d.png"), std::string::npos) << r.out;
  EXPECT_GT(read("d.png").size(), 100u);
  EXPECT_NE(run("form render k.fsl --data --record 9 --png e.png").code, 0) << "there is no record 9";
}

} // namespace
