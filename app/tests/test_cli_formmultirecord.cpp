// cvhost form add --class multirecord and the region in data mode: a region
// over a table is added with its grid and fill order, saved and shown; in
// data mode every copy shows one record, each once; a script moves the
// focus down between the copies, past the bottom row to the next record
// and by a set; wrong use leaves the file as it was.
#include "cli_fixture.h"

namespace {

class HostMultirecord : public CvhostTest {
 protected:
  void SetUp() override {
    CvhostTest::SetUp();
    ASSERT_EQ(run("table create NUMMERN.DB Nr:I Name:A8 --key 1", env()).code, 0);
    std::string rows = "Nr\tName\n";
    for (int i = 1; i <= 10; ++i) rows += std::to_string(i) + "\tN" + std::to_string(i) + "\n";
    write("n.txt", rows);
    ASSERT_EQ(run("table load NUMMERN.DB n.txt", env()).code, 0);
  }
  static int count(const std::string &text, const std::string &what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
};

} // namespace

TEST_F(HostMultirecord, ARegionIsAddedShownAndDrawnWithACopyPerRecord) {
  CvhostResult r =
      run("form add m.fsv --class multirecord --table NUMMERN --across 3 --down 2 --by columns", env());
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("Multidatensatz hinzugefügt: NUMMERN mit 3 x 2 Datensätzen (spaltenweise)"),
            std::string::npos)
      << r.out;
  r = run("form show m.fsv", env());
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("Multirecord \"NUMMERN\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Field \"Name\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Tabellenfeld NUMMERN.Name"), std::string::npos) << "the master's fields are bound\n"
                                                                        << r.out;
  r = run("form render m.fsv --data --record 1 --texts --png m.png", env());
  ASSERT_EQ(r.code, 0) << r.out;
  for (int i = 1; i <= 6; ++i)
    EXPECT_EQ(count(r.out, "N" + std::to_string(i) + "\n"), 1) << i << "\n" << r.out;
  EXPECT_EQ(count(r.out, "N7\n"), 0) << "six copies show six records\n" << r.out;
}

TEST_F(HostMultirecord, AScriptMovesBetweenTheCopiesAndByASet) {
  ASSERT_EQ(run("form add m.fsv --class multirecord --table NUMMERN --across 3 --down 2", env()).code, 0);
  write("s.txt", "action MOVE_DOWN\n" // copy 0 -> copy 3 below it
                 "action MOVE_DOWN\n" // below the bottom row: the next record
                 "action PREV_SET\n"
                 "action MOVE_UP\n");
  CvhostResult r = run("form run m.fsv --script s.txt", env());
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("Zeile 1: NUMMERN.DB: Datensatz 4 von 10"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Zeile 2: NUMMERN.DB: Datensatz 5 von 10"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Zeile 3: NUMMERN.DB: Datensatz 1 von 10"), std::string::npos) << r.out;
}

TEST_F(HostMultirecord, WrongUseLeavesTheFileAlone) {
  ASSERT_EQ(run("form add m.fsv --class multirecord --table NUMMERN", env()).code, 0);
  std::string before = read("m.fsv");
  struct Case {
    const char *args;
    int code;
  } cases[] = {{"form add m.fsv --class multirecord --table FEHLT", 1},
               {"form add m.fsv --class multirecord", 2},
               {"form add m.fsv --class multirecord --table NUMMERN --across 0", 2},
               {"form add m.fsv --class multirecord --table NUMMERN --down 31", 2},
               {"form add m.fsv --class multirecord --table NUMMERN --by diagonal", 2}};
  for (const Case &c : cases) {
    CvhostResult r = run(c.args, env());
    EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.out;
    EXPECT_EQ(read("m.fsv"), before) << c.args;
  }
}
