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
  EXPECT_EQ(r.code, 1) << "the second locate next finds nothing: a line failed\n" << r.out;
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

// A replace of the one match ends without "not found" and exit code 0; a
// text that matches nothing is said and the run fails.
TEST_F(FormSearchCli, AReplaceThatSucceededIsNoFailure) {
  struct Case {
    const char *text;
    int code;
    bool notFound;
    const char *table;
  } cases[] = {
      {"Bernd", 0, false, "Kundennr\tName\n1\tAnna\n2\tBerta\n3\tClara\n4\tBert\n"},
      {"Xaver", 1, true, "Kundennr\tName\n1\tAnna\n2\tBerta\n3\tClara\n4\tBert\n"},
  };
  for (const Case &c : cases) {
    write("s.txt", std::string("key F9\n"
                               "key Ctrl+Shift+Z\n"
                               "dialog 504 | select 513 \"Name\" | set 514 \"") +
                       c.text +
                       "\" | set 515 \"Berta\" | press OK\n"
                       "dialog 320 | check 322 | press OK\n");
    CvhostResult r = run("form run k.fsl --script s.txt");
    EXPECT_EQ(r.code, c.code) << c.text << "\n" << r.out;
    EXPECT_EQ(r.out.find("kann nicht gefunden werden") != std::string::npos, c.notFound) << c.text << "\n"
                                                                                         << r.out;
    EXPECT_EQ(run("table dump KUNDEN.DB").out, c.table) << c.text;
  }
}

TEST_F(FormSearchCli, LookupOnAFieldWithoutLookupTableIsRefused) {
  write("s.txt", "key F9\n"
                 "key Ctrl+Space\n");
  CvhostResult r = run("form run k.fsl --script s.txt");
  EXPECT_NE(r.out.find("Nachschlagen ist in diesem Feld nicht verf\xC3\xBCgbar."), std::string::npos)
      << r.out;
}

} // namespace
