// cvhost form design: a script's clicks and drags select, move and size the
// objects of a document in its design window, the dialogs met on the
// way are answered by the script's answer lines, and the design is saved;
// a line naming a missing object or a bad script stops with exit code 2
// and saves nothing.
#include "cli_fixture.h"

#include <algorithm>
#include <filesystem>

namespace {

class FormDesignCli : public CvhostTest {
 protected:
  void SetUp() override {
    CvhostTest::SetUp();
    ASSERT_EQ(run("form new Entwurf.fsv --object Box:720,720,2880,1440:Rahmen "
                  "--object Box:5040,720,1440,1440:Klein")
                  .code,
              0);
  }
};

TEST_F(FormDesignCli, DragsMoveAndSizeAndTheDesignIsSaved) {
  write("s.txt", "click \"Rahmen\"\n"
                 "drag \"Rahmen\" to +1440,720\n"
                 "drag \"Klein\" to +0,2880\n"
                 "drag \"Klein\" bottomright to +720,0\n");
  CvhostResult r = run("form design Entwurf.fsv --script s.txt --save Neu.fsv");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("Gespeichert: Neu.fsv"), std::string::npos) << r.out;
  CvhostResult shown = run("form show Neu.fsv");
  ASSERT_EQ(shown.code, 0) << shown.out;
  EXPECT_NE(shown.out.find("Box \"Rahmen\" (2160, 1440, 5040, 2880)"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("Box \"Klein\" (5040, 3600, 7200, 5040)"), std::string::npos) << shown.out;
  CvhostResult old = run("form show Entwurf.fsv");
  EXPECT_NE(old.out.find("Box \"Rahmen\" (720, 720, 3600, 2160)"), std::string::npos)
      << "the file itself stays";
}

TEST_F(FormDesignCli, ARubberBandSelectsWhatItHolds) {
  write("s.txt", "drag 360,360 to 4000,2500\n");
  CvhostResult r = run("form design Entwurf.fsv --script s.txt");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("\"Rahmen\" (720, 720, 3600, 2160) ausgewählt"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("\"Klein\" (5040, 720, 6480, 2160) ausgewählt"), std::string::npos) << r.out;
}

TEST_F(FormDesignCli, DialogsOnTheWayTakeTheScriptsAnswers) {
  // The go-to-page dialog: 0 is refused with a box, then 1 is taken.
  write("s.txt", "command 7455\n"
                 "dialog 215 | set 218 \"0\" | press OK | next | set 218 \"1\" | press OK\n"
                 "box \"Seitennnumer\" -> OK\n");
  CvhostResult r = run("form design Entwurf.fsv --script s.txt");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("1 oder gr\xC3\xB6\xC3\x9F"), std::string::npos) << "the box is printed: " << r.out;
  EXPECT_NE(r.out.find("(Antwortdatei)"), std::string::npos) << r.out;
}

TEST_F(FormDesignCli, AMissingObjectOrABadLineStopsTheScript) {
  write("s.txt", "click \"Rahmen\"\nclick \"Fehlt\"\n");
  CvhostResult r = run("form design Entwurf.fsv --script s.txt --save Neu.fsv");
  EXPECT_EQ(r.code, 2) << r.out;
  EXPECT_NE(r.out.find("s.txt:2: das Dokument hat kein Objekt \"Fehlt\""), std::string::npos) << r.out;
  const std::vector<std::string> names = files();
  EXPECT_EQ(std::count(names.begin(), names.end(), "Neu.fsv"), 0) << "nothing saved";
  write("b.txt", "key Hyper+Q\n");
  EXPECT_EQ(run("form design Entwurf.fsv --script b.txt").code, 2);
  EXPECT_EQ(run("form design Entwurf.fsv").code, 2) << "--script is required";
}

// A field of ARTIKEL pasted into the order records of a master/detail form
// is refused (0x845A): the saved design's data model keeps the tables it
// had, without ARTIKEL.
TEST_F(FormDesignCli, ARefusedPasteAddsNoTable) {
  std::filesystem::create_directory(dir / "rt");
  std::filesystem::permissions(dir / "rt", std::filesystem::perms::owner_all);
  const std::string clip = "CV_RUNTIME_DIR='" + (dir / "rt").string() + "'";
  ASSERT_EQ(run("table create KUNDEN.DB Kundennr:I Name:A20 --key 1").code, 0);
  ASSERT_EQ(run("table create AUFTRAG.DB Kundennr:I Auftrag:I Menge:I --key 2").code, 0);
  ASSERT_EQ(run("table create ARTIKEL.DB Art:I Preis:I --key 1").code, 0);
  ASSERT_EQ(run("form new m.fsl --table KUNDEN --detail AUFTRAG --on Kundennr=Kundennr").code, 0);
  ASSERT_EQ(run("form new art.fsl --table ARTIKEL").code, 0);
  write("c.txt", "click \"Preis\"\nkey Ctrl+C\n");
  ASSERT_EQ(run("form design art.fsl --script c.txt", clip).code, 0);
  write("v.txt", "click 500,1200\nkey Ctrl+V\n"); // the detail's field Kundennr in the table frame
  CvhostResult r = run("form design m.fsl --script v.txt --save m2.fsl", clip);
  EXPECT_NE(r.out.find("0x845A"), std::string::npos) << r.out;
  CvhostResult tables = run("form tables m2.fsl");
  ASSERT_EQ(tables.code, 0) << tables.out;
  EXPECT_EQ(tables.out.find("ARTIKEL"), std::string::npos) << tables.out;
  EXPECT_NE(tables.out.find("AUFTRAG.DB"), std::string::npos) << tables.out;
}

} // namespace
