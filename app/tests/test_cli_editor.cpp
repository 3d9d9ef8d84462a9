// cvhost form run typing into fields: in edit mode the typed text replaces
// a field's value (plain and labeled fields alike), leaving data mode
// posts it, and the table holds the new value; outside edit mode the typing
// is refused and the table keeps what it had.
#include "cli_fixture.h"

namespace {

class FormEditCli : public CvhostTest {
 protected:
  void SetUp() override {
    CvhostTest::SetUp();
    ASSERT_EQ(run("table create KUNDEN.DB Kundennr:I Name:A20 Ort:A12 --key 1").code, 0);
    write("k.tsv", "Kundennr\tName\tOrt\n1\tAnna\tBonn\n2\tBernd\tKiel\n");
    ASSERT_EQ(run("table load KUNDEN.DB k.tsv").code, 0);
  }
  // A form with one field on the table field, of the display type.
  void form(const std::string &file, const std::string &field, const std::string &display) {
    CvhostResult r = run("form add " + file + " --class field --table KUNDEN.DB --field " + field +
                         " --display " + display);
    ASSERT_EQ(r.code, 0) << r.out;
  }
  std::string dump() { return run("table dump KUNDEN.DB").out; }
};

TEST_F(FormEditCli, TypedTextIsPostedOnEveryTextDisplayType) {
  struct Case {
    const char *display, *field, *typed, *line;
  } cases[] = {
      {"plain", "Name", "Zimmer", "1\tZimmer\tBonn"},
      {"labeled", "Ort", "Ulm", "1\tAnna\tUlm"},
      {"dropdown", "Name", "Dora", "1\tDora\tBonn"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.display);
    std::string file = std::string(c.display) + ".fsl";
    form(file, c.field, c.display);
    write("s.txt", std::string("key F9\ntext \"") + c.typed + "\"\n");
    CvhostResult r = run("form run " + file + " --script s.txt");
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_NE(dump().find(c.line), std::string::npos) << dump();
    // Back as it was for the next case.
    write("s.txt",
          std::string("key F9\ntext \"") + (std::string(c.field) == "Name" ? "Anna" : "Bonn") + "\"\n");
    ASSERT_EQ(run("form run " + file + " --script s.txt").code, 0);
  }
  EXPECT_NE(dump().find("1\tAnna\tBonn"), std::string::npos) << dump();
}

TEST_F(FormEditCli, TypingOutsideEditModeIsRefusedAndChangesNothing) {
  form("p.fsl", "Name", "plain");
  write("s.txt", "text \"Zimmer\"\n");
  CvhostResult r = run("form run p.fsl --script s.txt");
  EXPECT_NE(r.out.find("F9"), std::string::npos) << "the refusal is shown\n" << r.out;
  EXPECT_NE(dump().find("1\tAnna\tBonn"), std::string::npos) << dump();
}

TEST_F(FormEditCli, FieldViewEditsAtTheEnd) {
  form("p.fsl", "Name", "plain");
  write("s.txt", "key F9\nkey F2\ntext \"lena\"\nkey Backspace\n");
  CvhostResult r = run("form run p.fsl --script s.txt");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(dump().find("1\tAnnalen\tBonn"), std::string::npos) << dump();
}

} // namespace
