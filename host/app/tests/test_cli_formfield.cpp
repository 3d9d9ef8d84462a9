// cvhost form add: fields bound to KUNDEN put into a form file, shown by
// form show with their binding and display type; an unknown field or table
// and wrong options leave the file as it was.
#include "cli_fixture.h"

namespace {

class HostFormField : public CvhostTest {
 protected:
  void SetUp() override {
    CvhostTest::SetUp();
    // Both tests name these fields; Ort comes third, which is the field number the show output is
    // checked for.
    ASSERT_EQ(run("table create KUNDEN.DB Kundennr:I Name:A20 Ort:A30 --key 1", env()).code, 0);
  }
};

} // namespace

TEST_F(HostFormField, FieldsAreAddedAndShown) {
  CvhostResult r =
      run("form add k.fsl --class field --table KUNDEN --field Name --at 720,360 --display plain", env());
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("Feld hinzugefügt: KUNDEN.Name (plain) bei 720, 360"), std::string::npos) << r.out;
  // Leaves out --class and --display, so this also checks the defaults: the field is accepted and
  // shows display type 5, where the explicit plain above shows 0.
  ASSERT_EQ(run("form add k.fsl --table KUNDEN --field Ort --at 720,1080", env()).code, 0);
  r = run("form show k.fsl", env());
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("Field \"Name\" (720, 360,"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Anzeige = 0 Unbeschriftet"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Field \"Ort\" (720, 1080,"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Anzeige = 5 Beschriftet"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("in KUNDEN.DB, Feld 3"), std::string::npos) << r.out;
}

// Exit code 1 is expected for a field or table that does not exist, 2 for options that are wrong
// in themselves, such as --at with one number.
TEST_F(HostFormField, WrongUseLeavesTheFileAlone) {
  ASSERT_EQ(run("form add k.fsl --table KUNDEN --field Name", env()).code, 0);
  // Taken after one successful add, so the comparison runs against a file with content.
  std::string before = read("k.fsl");
  struct Case {
    const char *args;
    int code;
  } cases[] = {{"form add k.fsl --table KUNDEN --field Fehlt", 1},
               {"form add k.fsl --table FEHLT --field Name", 1},
               {"form add k.fsl --table KUNDEN --field Name --at 10", 2},
               {"form add k.fsl --table KUNDEN --field Name --display rund", 2},
               {"form add k.fsl --class box --table KUNDEN --field Name", 2}};
  for (const Case &c : cases) {
    CvhostResult r = run(c.args, env());
    EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.out;
    // Compared after each case, not once at the end, so the first command reported is the one that
    // changed the file.
    EXPECT_EQ(read("k.fsl"), before) << c.args;
  }
}
