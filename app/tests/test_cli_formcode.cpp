// cvhost form code: method texts given to objects of a document file, kept
// across saving and loading (form show lists them, a second run adds to
// them), and a text that does not compile, an unknown object or event
// leaving the file as it was.
#include "cli_fixture.h"

namespace {

class HostFormCode : public CvhostTest {
 protected:
  void SetUp() override {
    CvhostTest::SetUp();
    ASSERT_EQ(
        run("form new k.fsl --object Field:720,720,2880,300:Name --object Field:720,1440,2880,300:Ort", env())
            .code,
        0);
    write("leer.txt",
          "// Ohne Namen geht es nicht weiter\nif Name = \"\" then\n  message \"Bitte einen Namen "
          "eingeben.\"\n  refuse\nend if\n");
    write("offen.txt", "message \"Grüß Gott\"");
  }
};

} // namespace

TEST_F(HostFormCode, MethodsAreKeptAcrossSaveAndLoad) {
  CvhostResult r = run("form code k.fsl --object Name --event candepart --text leer.txt", env());
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("Methode gesetzt: Name, Ereignis CanDepart"), std::string::npos) << r.out;
  r = run("form code k.fsl --object form --event Open --text offen.txt", env());
  ASSERT_EQ(r.code, 0) << r.out;
  write("summe.txt", "Menge * Preis");
  r = run("form code k.fsl --object Ort --event Calc --text summe.txt", env());
  ASSERT_EQ(r.code, 0) << "an expression, not a method: " << r.out;
  r = run("form show k.fsl", env());
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("Methode Calc (1 Zeile)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Methode Open (1 Zeile)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Methode CanDepart (5 Zeilen)"), std::string::npos) << r.out;
  // An empty text removes the method; the others stay.
  write("nichts.txt", "");
  ASSERT_EQ(run("form code k.fsl --object Name --event CanDepart --text nichts.txt", env()).code, 0);
  r = run("form show k.fsl", env());
  EXPECT_EQ(r.out.find("Methode CanDepart"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Methode Open (1 Zeile)"), std::string::npos) << r.out;
}

TEST_F(HostFormCode, WrongTextsAndNamesLeaveTheFileAlone) {
  ASSERT_EQ(run("form code k.fsl --object Name --event Arrive --text offen.txt", env()).code, 0);
  std::string before = read("k.fsl");
  write("kaputt.txt", "if Name = \"\" then\n  refuse\nelse\n  message (1 +\nend if\n");
  struct Case {
    const char *args;
    int code;
    const char *shown;
  } cases[] = {
      {"form code k.fsl --object Name --event CanDepart --text kaputt.txt", 1, "Zeile 5, Spalte 1"},
      {"form code k.fsl --object Fehlt --event CanDepart --text leer.txt", 1, "Fehlt"},
      {"form code k.fsl --object Name --event Verlassen --text leer.txt", 2, "Verlassen"},
      {"form code k.fsl --object Name --event Arrive --text fehlt.txt", 1, "fehlt.txt"},
  };
  for (const Case &c : cases) {
    CvhostResult r = run(c.args, env());
    EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.shown), std::string::npos) << c.args << "\n" << r.out;
    EXPECT_EQ(read("k.fsl"), before) << c.args;
  }
}

// A container holds the design alone: every command that saves a document
// keeps its methods in a code file and refuses a container name rather
// than drop them; commands that change a document read code files too.
TEST_F(HostFormCode, SavesKeepTheMethodsOrRefuseAContainer) {
  ASSERT_EQ(run("form code k.fsl --object Name --event Arrive --text offen.txt", env()).code, 0);
  write("s.txt", "");
  CvhostResult r = run("form design k.fsl --script s.txt --save k2.fsv", env());
  EXPECT_EQ(r.code, 2) << r.out;
  EXPECT_NE(r.out.find("Methoden"), std::string::npos) << r.out;
  EXPECT_FALSE(std::filesystem::exists(dir / "k2.fsv"));
  r = run("form design k.fsl --script s.txt --save k2.fsl", env());
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(run("form show k2.fsl", env()).out.find("Methode Arrive"), std::string::npos);

  ASSERT_EQ(run("table create KUNDEN.DB Kundennr:I Name:A20 --key 1", env()).code, 0);
  r = run("form add k.fsl --table KUNDEN --field Name --at 720,2160", env());
  ASSERT_EQ(r.code, 0) << "a code file is a document to add to: " << r.out;
  r = run("form show k.fsl", env());
  EXPECT_NE(r.out.find("Methode Arrive"), std::string::npos) << r.out;

  ASSERT_EQ(run("form new c.fsv --object Field:720,720,2880,300:Name", env()).code, 0);
  std::string before = read("c.fsv");
  r = run("form code c.fsv --object Name --event Arrive --text offen.txt", env());
  EXPECT_EQ(r.code, 2) << r.out;
  EXPECT_EQ(read("c.fsv"), before);
}
