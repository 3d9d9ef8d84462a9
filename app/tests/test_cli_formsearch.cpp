// cvhost form run reaches the search actions and their dialogs: locate a
// value (Ctrl+Z, dialog 503), locate next (Ctrl+A) up to the reported end,
// the record number (dialog 501), locate and replace in edit mode
// (Ctrl+Shift+Z, dialog 504 and the question 320, replacing every match),
// and a lookup on a field without a lookup table, which is refused.
#include "cli_fixture.h"

namespace {

class FormSearchCli : public CvhostTest {
 protected:
  void SetUp() override {
    CvhostTest::SetUp();
    kundenForm({"Anna", "Bernd", "Clara", "Bert"});
  }
};

TEST_F(FormSearchCli, LocateLocateNextAndRecordNumber) {
  write("s.txt", "key Ctrl+Z\n"
                 "dialog 503 | select 513 \"Name\" | set 514 \"be..\" | check 518 | press OK\n"
                 "key Ctrl+A\n"
                 "key Ctrl+A\n"
                 "action LOCATE_RECNO\n"
                 "dialog 501 | set 511 \"1\" | press OK\n");
  CvhostResult r = run("form run k.fsl --script s.txt");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("Zeile 1: KUNDEN.DB: Datensatz 2 von 4"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Zeile 3: KUNDEN.DB: Datensatz 4 von 4"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"be..\" kann nicht gefunden werden."), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Zeile 5: KUNDEN.DB: Datensatz 1 von 4"), std::string::npos) << r.out;
}

TEST_F(FormSearchCli, ReplaceEveryMatchInEditMode) {
  write("s.txt",
        "key F9\n"
        "key Ctrl+Shift+Z\n"
        "dialog 504 | select 513 \"Name\" | set 514 \"B..\" | set 515 \"Berta\" | check 518 | press OK\n"
        "dialog 320 | check 323 | press OK\n");
  CvhostResult r = run("form run k.fsl --script s.txt");
  ASSERT_EQ(r.code, 0) << r.out;
  CvhostResult dump = run("table dump KUNDEN.DB");
  EXPECT_EQ(dump.out, "Kundennr\tName\n1\tAnna\n2\tBerta\n3\tClara\n4\tBerta\n") << r.out;
}

TEST_F(FormSearchCli, LookupOnAFieldWithoutLookupTableIsRefused) {
  write("s.txt", "key F9\n"
                 "key Ctrl+Space\n");
  CvhostResult r = run("form run k.fsl --script s.txt");
  EXPECT_NE(r.out.find("Nachschlagen ist in diesem Feld nicht verf\xC3\xBCgbar."), std::string::npos)
      << r.out;
}

} // namespace
