// cvhost form new, form show and form tools: a document made with objects
// is saved as a container and shown back; a damaged or missing file is
// refused with its message and exit code 1; style sheets are listed and
// saved.
#include "cli_fixture.h"

namespace {

// Runs the cvhost command line and judges it by exit code, printed text and the files left in the
// test directory. Each test makes its own documents with form new before it shows, damages or
// overwrites them, so no test needs another's files. The fixture adds nothing to CvhostTest.
class FormCli : public CvhostTest {};

TEST_F(FormCli, NewSavesAndShowPrintsTheObjects) {
  CvhostResult made =
      run("form new Kunden.fsv --object Box:720,720,2880,1440:Rahmen --object Line:0,0,100,0");
  ASSERT_EQ(made.code, 0) << made.out;
  EXPECT_NE(made.out.find("Gespeichert: Kunden.fsv"), std::string::npos) << made.out;
  CvhostResult shown = run("form show Kunden.fsv");
  ASSERT_EQ(shown.code, 0) << shown.out;
  // The object is given as left, top, width and height but shown as two corners: 720 + 2880 = 3600
  // and 720 + 1440 = 2160.
  EXPECT_NE(shown.out.find("Box \"Rahmen\" (720, 720, 3600, 2160)"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("Line \"\" (0, 0, 100, 0)"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("66 = 4154 (0x103A)"), std::string::npos)
      << "FormObj flags after create, less the nothing-visible bit the Box clears";
  // Differs from the Box's value in one bit only: 0x103A - 0x1032 = 0x0008.
  EXPECT_NE(shown.out.find("66 = 4146 (0x1032)"), std::string::npos)
      << "the Line is no container and takes no text input";
  EXPECT_NE(shown.out.find("Datenmodell"), std::string::npos);
}

TEST_F(FormCli, DamagedAndMissingFilesAreRefused) {
  ASSERT_EQ(run("form new Gut.fsv --object Box:0,0,100,100").code, 0);
  std::string good = dir.string() + "/Gut.fsv";
  std::ifstream in(good, std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(in), {}};
  // The temporary stream closes at the end of this statement, so the cut file is fully on disk
  // before form show opens it.
  std::ofstream(dir.string() + "/Kaputt.fsv", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  CvhostResult cut = run("form show Kaputt.fsv");
  EXPECT_EQ(cut.code, 1) << cut.out;
  EXPECT_NE(cut.out.find("0x8416"), std::string::npos) << cut.out;
  CvhostResult missing = run("form show Fehlt.fsv");
  EXPECT_EQ(missing.code, 1);
  EXPECT_NE(missing.out.find("Fehlt.fsv kann nicht gefunden werden."), std::string::npos) << missing.out;
  // An object text without class and coordinates is a usage error with code 2, unlike the code 1
  // of a file that cannot be read.
  EXPECT_EQ(run("form new --object Unsinn").code, 2);
}

// A code file takes the extension of its kind: the command prints, and
// asks about, the file it writes, never the name given.
TEST_F(FormCli, NewSavesUnderTheNameItPrintsAndAsksAboutThatFile) {
  struct Case {
    const char *args, *saved;
  } cases[] = {{"form new b.fsl --kind report", "b.rsl"},
               {"form new s.fsl --kind script", "s.ssl"},
               {"form new f.fsl", "f.fsl"},
               {"form new c.fsv --kind report", "c.fsv"}};
  // The last case shows that a container name keeps its extension even with --kind report.
  for (const Case &c : cases) {
    CvhostResult made = run(c.args);
    ASSERT_EQ(made.code, 0) << c.args << made.out;
    EXPECT_NE(made.out.find(std::string("Gespeichert: ") + c.saved), std::string::npos) << c.args << made.out;
    EXPECT_TRUE(std::filesystem::exists(dir / c.saved)) << c.args;
  }
  // Marks the b.rsl left by the first case. No b.fsl exists, so a check of the name as given would
  // find nothing to ask about and the marker would be lost.
  write("b.rsl", "edited");
  CvhostResult kept = run("form new b.fsl --kind report");
  EXPECT_EQ(kept.code, 1) << kept.out;
  EXPECT_NE(kept.out.find("Abgebrochen"), std::string::npos) << kept.out;
  EXPECT_EQ(read("b.rsl"), "edited") << "an existing report is replaced only when the question is answered";
  EXPECT_EQ(run("form new b.fsl --kind report --yes").code, 0);
  EXPECT_NE(read("b.rsl"), "edited");
  EXPECT_FALSE(std::filesystem::exists(dir / "b.fsl"));
}

TEST_F(FormCli, ToolsListAndSaveTheDefaultSheet) {
  CvhostResult r = run("form tools --save Eigene");
  ASSERT_EQ(r.code, 0) << r.out;
  // The name is given without an extension, and the command adds .F.
  EXPECT_NE(r.out.find("Formatvorlage gespeichert: Eigene.F"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("CVTOOLS.FT"), std::string::npos);
  EXPECT_NE(r.out.find("8 Field"), std::string::npos) << "the prototypes of the default sheet";
}

} // namespace
