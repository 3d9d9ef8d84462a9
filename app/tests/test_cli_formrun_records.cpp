// cvhost form run with the record editing actions: a form on KUNDEN locks,
// posts, deletes and inserts records through its script's actions, keys
// and menu commands; the status line shows each action's text, a refusal
// is printed, and the table holds what the actions left.
#include "cli_fixture.h"

namespace {

class FormRunRecords : public CvhostTest {
 protected:
  void SetUp() override {
    CvhostTest::SetUp();
    kundenForm({"Anna", "Bernd", "Clara"});
  }
  std::string dump() { return run("table dump KUNDEN.DB").out; }
  static bool has(const CvhostResult &r, const char *text) { return r.out.find(text) != std::string::npos; }
};

TEST_F(FormRunRecords, LockPostAndTheLockToggle) {
  write("s.txt", "key F9\n"
                 "action LOCK_RECORD\n"
                 "action POST_RECORD\n"
                 "command 7430\n"   // the menu's lock toggle: locks
                 "command 7430\n"); // ... and posts
  CvhostResult r = run("form run k.fsl --script s.txt");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(has(r, "Zeile 2: KUNDEN.DB: Datensatz 1 von 3")) << r.out;
  EXPECT_TRUE(has(r, "Datensatz für Dateneingabe sperren.")) << r.out;
  EXPECT_TRUE(has(r, "Änderungen bestätigt.")) << r.out;
}

TEST_F(FormRunRecords, DeleteRemovesTheRecordAndUndeleteIsRefused) {
  write("s.txt", "key F9\n"
                 "action NEXT_RECORD\n"
                 "action DELETE_RECORD\n"
                 "action UNDELETE_RECORD\n");
  CvhostResult r = run("form run k.fsl --script s.txt");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(has(r, "Datensatz gelöscht.")) << r.out;
  EXPECT_TRUE(has(r, "Zeile 3: KUNDEN.DB: Datensatz 2 von 2")) << r.out;
  EXPECT_TRUE(has(r, "Die Löschung des Datensatzes kann nicht aufgehoben werden.")) << r.out;
  std::string table = dump();
  EXPECT_EQ(table.find("Bernd"), std::string::npos) << table;
  EXPECT_NE(table.find("Clara"), std::string::npos) << table;
}

TEST_F(FormRunRecords, AnInsertCancelledLeavesTheTableAsItWas) {
  write("s.txt", "key F9\n"
                 "action INSERT_RECORD\n"
                 "action CANCEL_RECORD\n");
  CvhostResult r = run("form run k.fsl --script s.txt");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(has(r, "Datensatz für Dateneingabe einfügen.")) << r.out;
  EXPECT_TRUE(has(r, "Änderungen verworfen.")) << r.out;
  std::string table = dump();
  for (const char *name : {"Anna", "Bernd", "Clara"}) EXPECT_NE(table.find(name), std::string::npos) << table;
}

TEST_F(FormRunRecords, PostWithoutALockIsRefused) {
  write("s.txt", "key F9\n"
                 "key Shift+F5\n"); // post, from the key map: on the document, where nothing is locked
  CvhostResult r = run("form run k.fsl --script s.txt");
  EXPECT_TRUE(has(r, "Datensatz ist nicht gesperrt")) << r.out;
}

} // namespace

// A master/detail form: KUNDEN with its AUFTRAG records in a table frame.
class FormRunMasterDetail : public CvhostTest {
 protected:
  void SetUp() override {
    CvhostTest::SetUp();
    kundenForm({"Anna", "Bernd"});
    ASSERT_EQ(run("table create AUFTRAG.DB Kundennr:I Auftrag:I Menge:I --key 2").code, 0);
    write("a.tsv", "Kundennr\tAuftrag\tMenge\n1\t10\t5\n2\t11\t7\n");
    ASSERT_EQ(run("table load AUFTRAG.DB a.tsv").code, 0);
    CvhostResult r = run("form new m.fsl --table KUNDEN --detail AUFTRAG --on Kundennr=Kundennr");
    ASSERT_EQ(r.code, 0) << r.out;
  }
};

// The new master record starts blank, as on a single-table form: nothing
// of the record shown before is copied into it.
TEST_F(FormRunMasterDetail, InsertOnTheMasterStartsABlankRecord) {
  write("s.txt", "key F9\n"
                 "action INSERT_RECORD\n"
                 "text \"7\"\n"
                 "action POST_RECORD\n");
  CvhostResult r = run("form run m.fsl --script s.txt");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("Zeile 2: KUNDEN.DB: Datensatz 1 von 3, neu, gesperrt"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("einfügen. | Werte: , \n"), std::string::npos) << r.out;
  std::string table = run("table dump KUNDEN.DB").out;
  EXPECT_NE(table.find("7\t\n"), std::string::npos) << table;
  EXPECT_EQ(table.find("7\tAnna"), std::string::npos) << table;
}
