// A new user's mistakes with the form commands, on a table and a form
// named with umlauts: a name or text that code page 1252 cannot hold is
// refused with the character named (never stored as "?"), a wrong value
// (an unknown field, a value the field cannot take) says what is wrong
// (exit 2), a missing, damaged or unreadable file (or a record number past
// the table) is reported once with its name (exit 1),
// and none of it changes the form or the table.
#include "cli_fixture.h"

namespace {

// Runs cvhost with wrong input against tables and forms that SetUp builds afresh, and checks exit
// code, message and files. Three of the four tests are lists of command lines sharing one
// directory: a snapshot is taken, the rows run in order, and the files are compared with it. A row
// that wrote something would also change what later rows start from. In the last test the order of
// rows matters, since its final two replace the form.
class NewUserMistakes : public CvhostTest {
 protected:
  // Tables come before the forms made from their fields. A failed ASSERT ends SetUp and the test
  // body is then skipped, so no test runs on half a set of files.
  void SetUp() override {
    CvhostTest::SetUp();
    ASSERT_EQ(run("table create KÜNDEN.DB Nr:I Straße:A30 Größe:N --key 1", env()).code, 0);
    // With two records, 3 is the first record number past the end. The file writes 2.5 with a
    // point; form values prints it as 2,5.
    write("k.tsv", "Nr\tStraße\tGröße\n1\tMüllerstraße\t1.5\n2\tÖdweg\t2.5\n");
    ASSERT_EQ(run("table load KÜNDEN.DB k.tsv", env()).code, 0);
    ASSERT_EQ(run("table create LEER.DB Nr:I --key 1", env()).code, 0);
    // Keyed on its own number: no index that Kunde leads ties it to KÜNDEN.
    ASSERT_EQ(run("table create AUFTRÄGE.DB Nr:I Kunde:I --key 1", env()).code, 0);
    for (const char *args : {"form new k.fsl --table KÜNDEN", "form new leer.fsl --table LEER"}) {
      CvhostResult r = run(args, env());
      ASSERT_EQ(r.code, 0) << args << "\n" << r.out;
    }
    // The first 200 bytes of a good form: the file exists but cannot be read to its end, which
    // must give 0x8418 and not the 0x8483 of a missing file.
    write("kaputt.fsl", read("k.fsl").substr(0, 200));
    // A folder in place of a file: the name exists, so it must be reported as unreadable, not as
    // missing.
    std::filesystem::create_directory(dir / "ordner");
    write("s.txt", "key Tab\n");
  }
  // Moves on one byte after a match, so overlapping matches count too. The part must not be empty,
  // since an empty string is found at every position.
  static size_t count(const std::string &text, const std::string &part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }
};

// A row that got through would leave n.fsl or x.png behind or change k.fsl, so both the list of
// files and the form's bytes are kept for comparison.
TEST_F(NewUserMistakes, WrongValuesAreRefusedNamingWhatIsWrong) {
  const std::string form = read("k.fsl");
  const std::vector<std::string> before = files();
  const char *const kNoSuchChar = "das Zeichen „∞“ (U+221E) gibt es in Codeseite 1252 nicht";
  struct Case {
    const char *args;
    const char *says; // besides the usage line
  } cases[] = {
      {"form calc k.fsl --expr 'Summe(Gr∞)'", "„Summe(Gr∞)“: "},
      {"form calc k.fsl --expr Nr --name 'N∞'", "„N∞“: "},
      {"form calc k.fsl --expr ' '", "--expr: der Ausdruck ist leer"},
      {"form calc k.fsl --expr 'Nr * 2' --name Straße", "--name Straße: ein Objekt dieses Namens hat"},
      {"form calc k.fsl --expr Nr --at 720,1x", "--at 720,1x: X,Y in Twips erwartet"},
      {"form add k.fsl --table 'K∞' --field Nr", "„K∞“: "},
      {"form add k.fsl --table KÜNDEN --field Nr --at 720", "--at 720: X,Y in Twips erwartet"},
      {"form new n.fsl --table 'KÜNDEN∞'", "„KÜNDEN∞“: "},
      {"form new n.fsl --table KÜNDEN --detail KÜNDEN", "1 --detail, aber 0 --on"},
      {"form new n.fsl --table KÜNDEN --detail KÜNDEN --on Nr=Nrx",
       "--on Nr=Nrx: Feld \"Nrx\" gibt es in KÜNDEN.DB nicht"},
      {"form new n.fsl --table KÜNDEN --detail KÜNDEN --on Nr", "\"Nr\" ist kein Paar MASTERFELD=DETAILFELD"},
      {"form link k.fsl --master KÜNDEN --detail KÜNDEN --on Nr=Nrx",
       "--on Nr=Nrx: Feld \"Nrx\" gibt es in KÜNDEN.DB nicht"},
      {"filter compile KÜNDEN Straße '\"∞\"'", "„\"∞\"“: "},
      {"form filter k.fsl --table KÜNDEN --field Straße --text '\"∞\"'", "„\"∞\"“: "},
      {"form render k.fsl --record 2 --png x.png", "--record gilt nur mit --data"},
      {"form show 'k∞.fsl'", "„k∞.fsl“: "},
      // An unknown field or a value it cannot take is the same mistake in
      // every command that names a field.
      {"filter compile KÜNDEN Strasse '\"a\"'", "Strasse: kein Feld von KÜNDEN"},
      {"form filter k.fsl --table KÜNDEN --field Strasse --text '\"a\"'", "--field Strasse: kein Feld von"},
      {"table find KÜNDEN.DB --field Strasse --value a", "Feld \"Strasse\" gibt es in KÜNDEN.DB nicht"},
      {"table find KÜNDEN.DB --field Nr --value abc", "Feld Nr: Ungültiger Wert \"abc\""},
      {"table find KÜNDEN.DB --field Straße --value '∞..' --pattern", "Feld Straße: das Zeichen „∞“"},
  };
  for (const Case &c : cases) {
    CvhostResult r = runErr(c.args, env());
    EXPECT_EQ(r.code, 2) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
    // A text that opens with the low quotation mark marks a code page row: for "„N∞“: " find
    // returns 0 and the message about the character is required as well. The last row has the mark
    // further on, after "Feld Straße: das Zeichen ", so its own text is the whole check.
    if (std::string(c.says).find("„") == 0) {
      EXPECT_NE(r.out.find(kNoSuchChar), std::string::npos) << c.args << "\n" << r.out;
    }
    EXPECT_NE(r.out.find("Aufruf: cvhost "), std::string::npos) << c.args << "\n" << r.out;
  }
  // Checked once after the loop: a failure here says that some row wrote, not which one.
  EXPECT_EQ(read("k.fsl"), form) << "the form stays as it was";
  EXPECT_EQ(files(), before) << "nothing was written";
}

TEST_F(NewUserMistakes, BadFilesAndValuesAreReportedOnceWithTheirName) {
  const std::vector<std::string> before = files();
  struct Case {
    const char *args;
    // The two --record rows hold just the bracketed end of the line, so they check the number and
    // the table's size but not the error code.
    const char *error; // the one error line
  } cases[] = {
      {"form values kaputt.fsl", "Fehler 0x8418: Fehler beim Lesen der Datei. (kaputt.fsl)"},
      {"form calc kaputt.fsl --expr Nr", "Fehler 0x8418: Fehler beim Lesen der Datei. (kaputt.fsl)"},
      {"form add kaputt.fsl --table KÜNDEN --field Nr",
       "Fehler 0x8418: Fehler beim Lesen der Datei. (kaputt.fsl)"},
      {"form show ordner", "Fehler 0x8418: Fehler beim Lesen der Datei. (ordner)"},
      {"form run fehlt.fsl --script s.txt", "Fehler 0x8483: fehlt.fsl kann nicht gefunden werden."},
      {"form calc fehlt.fsl --expr Nr", "Fehler 0x8483: fehlt.fsl kann nicht gefunden werden."},
      {"form values k.fsl --record 9", "(--record 9: KÜNDEN.DB hat 2 Datensätze)"},
      {"form render k.fsl --data --record 3 --png x.png", "(--record 3: KÜNDEN.DB hat 2 Datensätze)"},
      {"form new fehlt/n.fsl --table KÜNDEN",
       "Fehler 0x8419: In die Datei konnte nicht geschrieben werden. (fehlt/n.fsl)"},
      {"form code k.fsl --object Nr --event Arrive --text ordner", "Datei ordner kann nicht gelesen werden."},
      {"import fehlt.txt NEU", "Fehler 0x8F08: Datei konnte nicht geöffnet werden. (fehlt.txt → NEU)"},
      {"export FEHLT aus.txt", "Fehler 0x2728: Tabelle existiert nicht. (FEHLT → aus.txt)"},
      {"table load KÜNDEN.DB ordner", "Datei ordner kann nicht gelesen werden."},
      {"query run fehlt.qbe --answer ANT", "Datei fehlt.qbe kann nicht gelesen werden."},
      {"sheet ranges fehlt.xls", "Fehler 0x8F08: Datei konnte nicht geöffnet werden. (fehlt.xls)"},
      // A detail that could not open tied to its master is not saved.
      {"form new n.fsl --table KÜNDEN --detail AUFTRÄGE --on Nr=Kunde",
       "Fehler 0x846B: Der zur Tabellenverbindung benutzte Index ist nicht mehr gültig. (n.fsl)"},
      {"form link n.fsl --master KÜNDEN --detail AUFTRÄGE --on Nr=Kunde",
       "Fehler 0x846B: Der zur Tabellenverbindung benutzte Index ist nicht mehr gültig. (AUFTRÄGE)"},
  };
  for (const Case &c : cases) {
    CvhostResult r = runErr(c.args, env());
    EXPECT_EQ(r.code, 1) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.error), std::string::npos) << c.args << "\n" << r.out;
    // Fails on 0, when the error is missing, and on 2, when the same line is printed twice.
    EXPECT_EQ(count(r.out, c.error), 1u) << "once\n" << c.args << "\n" << r.out;
    // The count above sees repeats of the same text only. A general error printed besides the
    // exact one has other words, so these two codes are excluded by number.
    EXPECT_EQ(r.out.find("0x8102"), std::string::npos) << "no second, vaguer error\n"
                                                       << c.args << "\n"
                                                       << r.out;
    EXPECT_EQ(r.out.find("0x8112"), std::string::npos) << "no second, vaguer error\n"
                                                       << c.args << "\n"
                                                       << r.out;
  }
  EXPECT_EQ(files(), before) << "nothing was written";
}

// An empty table is no mistake, so the exit code stays 0. The whole output is compared, and an
// extra line would fail the test.
TEST_F(NewUserMistakes, ValuesOfAFormWithoutRecordsSayThereIsNone) {
  CvhostResult r = run("form values leer.fsl", env());
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(r.out, "Wert Nr: (kein Datensatz)\n");
  r = run("form values k.fsl --record 2", env());
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(r.out, "Wert Nr: 2\nWert Straße: Ödweg\nWert Größe: 2,5\n");
}

} // namespace

namespace {

// A new document over an existing file (which may hold methods the user
// wrote) is a question: unanswered the file stays, the answer script or
// --yes replace it; every box is printed.
TEST_F(NewUserMistakes, ANewDocumentOverAnExistingFileIsAsked) {
  // Gives the form a method that a newly made one lacks. Without it, form new could write the same
  // bytes again and the comparison in the loop would not notice the replacement.
  write("arrive.txt", "message \"Hallo\"\n");
  ASSERT_EQ(run("form code k.fsl --object Nr --event Arrive --text arrive.txt", env()).code, 0);
  const std::string form = read("k.fsl");
  write("ok.txt", "box \"vorhanden\" -> OK\n");
  write("cancel.txt", "box * -> CANCEL\n");
  // The six refused rows come first and start from the same k.fsl. A refused row placed after the
  // two that replace it would fail the comparison with the snapshot.
  struct Case {
    const char *args;
    int code;
    const char *answer;
  } cases[] = {
      {"form new k.fsl --table KÜNDEN", 1, "-> Abbrechen (ohne Antwort: nicht bestätigt)"},
      {"form new k.fsl --object Box:0,0,100,100", 1, "-> Abbrechen (ohne Antwort: nicht bestätigt)"},
      {"--answers cancel.txt form new k.fsl --table KÜNDEN", 1, "-> Abbrechen (Antwortdatei)"},
      {"form convert leer.fsl --to report k.fsl", 1, "-> Abbrechen (ohne Antwort: nicht bestätigt)"},
      {"form run leer.fsl --script s.txt --save k.fsl", 1, "-> Abbrechen (ohne Antwort: nicht bestätigt)"},
      {"form design leer.fsl --script s.txt --save k.fsl", 1, "-> Abbrechen (ohne Antwort: nicht bestätigt)"},
      {"--answers ok.txt form new k.fsl --table KÜNDEN", 0, "-> OK (Antwortdatei)"},
      {"--yes form new k.fsl --table LEER", 0, "-> OK (--yes)"},
  };
  for (const Case &c : cases) {
    CvhostResult r = runErr(c.args, env());
    EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.out;
    // Question and answer are searched as one string, so the answer found is the one given to this
    // box, with its source in brackets.
    EXPECT_NE(r.out.find("Warnung: Datei bereits vorhanden. Überschreiben? [OK|Abbrechen] " +
                         std::string(c.answer)),
              std::string::npos)
        << c.args << "\n"
        << r.out;
    // With code 1 the bytes must equal the snapshot, with code 0 they must differ.
    EXPECT_EQ(read("k.fsl") == form, c.code != 0) << c.args;
  }
  // The row before the last has already changed k.fsl, so the comparison above cannot show that
  // --yes wrote it again. The missing record does, since KÜNDEN has two.
  EXPECT_EQ(run("form values k.fsl", env()).out, "Wert Nr: (kein Datensatz)\n") << "now a form on LEER";
}

} // namespace
