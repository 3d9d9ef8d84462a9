// cvhost form add --display dropdown|list with choices: the List child
// shown by form show, wrong uses that leave the file alone, and form run
// scripts that choose a value in a drop-down (the button, Alt+Down, arrow
// keys, Enter) and in a list (a click on a row, a first letter), read back
// by table dump. A table of choices of more than 2500 records is refused.
#include "cli_fixture.h"

namespace {

class HostFormLists : public CvhostTest {
 protected:
  void SetUp() override {
    CvhostTest::SetUp();
    ASSERT_EQ(run("table create KUNDE.DB Nr:I Name:A20 Ort:A20 --key 1", env()).code, 0);
    ASSERT_EQ(run("table create ORTE.DB Ort:A20", env()).code, 0);
    write("k.tsv", "Nr\tName\tOrt\n1\tAbel\tBonn\n2\tBerg\tK\xC3\xB6ln\n");
    write("o.tsv", "Ort\nAachen\nBonn\nBremen\nK\xC3\xB6ln\nMainz\n");
    ASSERT_EQ(run("table load KUNDE.DB k.tsv", env()).code, 0);
    ASSERT_EQ(run("table load ORTE.DB o.tsv", env()).code, 0);
  }
  void makeForm() {
    for (const char *line :
         {"form add k.fsl --table KUNDE --field Nr --display plain --at 360,360",
          "form add k.fsl --table KUNDE --field Ort --display dropdown --choices-from ORTE "
          "--at 360,900",
          "form add k.fsl --table KUNDE --field Name --display list --choices "
          "Abel,Berg,Claus,Dorn,Ernst,Fink,Graf --at 3600,900"}) {
      CvhostResult r = run(line, env());
      ASSERT_EQ(r.code, 0) << line << "\n" << r.out;
    }
  }
  std::string dump() { return run("table dump KUNDE.DB", env()).out; }
};

} // namespace

TEST_F(HostFormLists, ChoicesAreGivenAndShown) {
  makeForm();
  CvhostResult r = run("form show k.fsl", env());
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("Form = Dropdown, Einträge = 5, gewählt = 0"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Werte = Aachen, Bonn, Bremen, Köln, Mainz"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Form = Liste, Einträge = 7"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Werte = Abel, Berg, Claus, Dorn, Ernst, Fink, Graf"), std::string::npos) << r.out;
}

TEST_F(HostFormLists, WrongChoicesLeaveTheFileAlone) {
  makeForm();
  std::string before = read("k.fsl");
  struct Case {
    const char *args;
    int code;
  } cases[] = {
      {"form add k.fsl --table KUNDE --field Name --display plain --choices A,B", 2},
      {"form add k.fsl --table KUNDE --field Name --display list --choices A --choices-from ORTE", 2},
      {"form add k.fsl --table KUNDE --field Name --display list --choices-from FEHLT", 1},
      {"form add k.fsl --table KUNDE --field Name --display list --choices-from ORTE.Fehlt", 1}};
  for (const Case &c : cases) {
    CvhostResult r = run(c.args, env());
    EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.out;
    EXPECT_EQ(read("k.fsl"), before) << c.args;
  }
}

TEST_F(HostFormLists, AScriptChoosesInADropDownAndInAList) {
  makeForm();
  // One after another on record 1: each starts from what the one before wrote.
  struct Case {
    const char *what, *script, *dumped;
  } cases[] = {
      {"the button, two rows down, Enter", "key F9\nclick 2100,1027\nkey Down\nkey Down\nkey Enter\n",
       "1\tAbel\tK\xC3\xB6ln"},
      {"Alt+Down on the field, a row up, Enter", "key F9\nkey Tab\nkey Alt+Down\nkey Up\nkey Enter\n",
       "1\tAbel\tBremen"},
      {"a click on a row of the list", "key F9\nclick 4000,1460\n", "1\tClaus\tBremen"},
      {"a first letter in the list", "key F9\nclick 4000,1000\ntext \"f\"\n", "1\tFink\tBremen"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    write("s.txt", std::string(c.script) + "action POST_RECORD\n");
    CvhostResult r = run("form run k.fsl --script s.txt", env());
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(dump().find(c.dumped), std::string::npos) << dump() << r.out;
  }
}

TEST_F(HostFormLists, MoreThan2500ChoicesAreRefused) {
  std::string tsv = "Ort\n";
  for (int i = 0; i < 2501; ++i) tsv += "Ort " + std::to_string(i) + "\n";
  write("viele.tsv", tsv);
  ASSERT_EQ(run("table create VIELE.DB Ort:A20", env()).code, 0);
  ASSERT_EQ(run("table load VIELE.DB viele.tsv", env()).code, 0);
  CvhostResult r =
      run("form add k.fsl --table KUNDE --field Ort --display dropdown --choices-from VIELE", env());
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_NE(r.out.find("2500"), std::string::npos) << r.out;
  EXPECT_FALSE(std::filesystem::exists(dir / "k.fsl"));
}
