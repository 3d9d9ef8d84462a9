// cvhost form add --class box|line|ellipse|button puts each shape on a
// form with its look; a design script drags a line's end across the other
// and sizes an ellipse; a Field of radio buttons and one with a check box
// are made with --values, and a run script that clicks them writes the
// record, read back with table dump.
#include "cli_fixture.h"

namespace {

class FormShapesCli : public CvhostTest {};

TEST_F(FormShapesCli, EachShapeIsAddedWithItsLook) {
  struct Step {
    const char *line, *said;
  } steps[] = {
      {"--class box --at 360,360 --size 2880,1440 --colour FFFF00 --pattern 3 --frame 0,45 --name Rahmen",
       "Objekt hinzugefügt: Box bei 360, 360 (2880 x 1440 Twips)"},
      {"--class line --at 3600,360 --arrows 2 --ends BL --name Pfeil",
       "Objekt hinzugefügt: Line bei 3600, 360"},
      {"--class ellipse --at 360,2160 --colour 80C0FF --name Oval",
       "Objekt hinzugefügt: Ellipse bei 360, 2160"},
      {"--class button --at 3600,2160 --text OK --name Knopf",
       "Objekt hinzugefügt: Button bei 3600, 2160 (1440 x 360"},
      {"--class button --kind check --at 3600,2700 --size 1800,300 --text Bezahlt",
       "Objekt hinzugefügt: Button"},
  };
  for (const Step &s : steps) {
    CvhostResult r = run(std::string("form add F.fsv ") + s.line);
    ASSERT_EQ(r.code, 0) << s.line << "\n" << r.out;
    EXPECT_NE(r.out.find(s.said), std::string::npos) << r.out;
  }
  CvhostResult shown = run("form show F.fsv");
  ASSERT_EQ(shown.code, 0) << shown.out;
  for (const char *want : {"Box \"Rahmen\" (360, 360, 3240, 1800)", "Line \"Pfeil\" (3600, 360, 6480, 1800)",
                           "Ellipse \"Oval\"", "Button \"Knopf\""})
    EXPECT_NE(shown.out.find(want), std::string::npos) << want << "\n" << shown.out;
  EXPECT_EQ(run("form render F.fsv --png F.png").code, 0);
  CvhostResult refused = run("form add F.fsv --class box --frame 2,45");
  EXPECT_EQ(refused.code, 1) << "a broken frame style thicker than a pixel";
  EXPECT_NE(refused.out.find("0x8442"), std::string::npos) << refused.out;
}

TEST_F(FormShapesCli, ADesignScriptDragsALinesEndAcrossTheOther) {
  ASSERT_EQ(run("form add F.fsv --class line --at 1440,1440 --size 2880,1440 --name Linie").code, 0);
  ASSERT_EQ(run("form add F.fsv --class ellipse --at 1440,4320 --size 2880,1440 --name Oval").code, 0);
  // Select the line, then drag its second end (bottom right) left past its
  // first end: the line now runs from (1440, 1440) down to the left. The
  // ellipse is moved and sized at its handle.
  write("s.txt", "click 2880,2160\n"
                 "drag 4320,2880 to 720,2880\n"
                 "click \"Oval\"\n"
                 "drag \"Oval\" to +720,0\n"
                 "drag \"Oval\" bottomright to +720,720\n");
  CvhostResult r = run("form design F.fsv --script s.txt --save G.fsv");
  ASSERT_EQ(r.code, 0) << r.out;
  CvhostResult shown = run("form show G.fsv");
  EXPECT_NE(shown.out.find("Line \"Linie\" (720, 1440, 1440, 2880)"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("176 = 1440, 1440"), std::string::npos) << "the first end stays" << shown.out;
  EXPECT_NE(shown.out.find("177 = 720, 2880"), std::string::npos) << "the second end followed" << shown.out;
  EXPECT_NE(shown.out.find("Ellipse \"Oval\" (2160, 4320, 5760, 6480)"), std::string::npos) << shown.out;
}

TEST_F(FormShapesCli, ClickingTheButtonsOfBoundFieldsWritesTheRecord) {
  ASSERT_EQ(run("table create KUNDEN.DB Kundennr:I Name:A20 Ort:A20 --key 1").code, 0);
  write("k.tsv", "Kundennr\tName\tOrt\n1\tAbel\tBerlin\n2\tBaum\tHamburg\n");
  ASSERT_EQ(run("table load KUNDEN.DB k.tsv").code, 0);
  CvhostResult radio = run(
      "form add F.fsv --table KUNDEN --field Ort --display radio --values Berlin,Hamburg,Köln --at 360,360");
  ASSERT_EQ(radio.code, 0) << radio.out;
  ASSERT_EQ(
      run("form add F.fsv --table KUNDEN --field Name --display checkbox --values Baum,Abel --at 4320,360")
          .code,
      0);
  // Edit mode, the radio button "Hamburg" (the second, 460 twips below the
  // first), the check box (on for Abel: clicked off, Baum), Tab (leaving
  // the field writes the check box's value), then post.
  write("s.txt", "key F9\nclick 500,1100\nclick 4440,640\nkey Tab\naction POST_RECORD\n");
  CvhostResult r = run("form run F.fsv --script s.txt");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("Werte: 1, Baum, Hamburg"), std::string::npos) << "the record as posted\n" << r.out;
  CvhostResult dump = run("table dump KUNDEN.DB");
  EXPECT_NE(dump.out.find("1\tBaum\tHamburg"), std::string::npos) << r.out << dump.out;
  CvhostResult bad =
      run("form add F.fsv --table KUNDEN --field Name --display checkbox --values Nur --at 0,3000");
  EXPECT_EQ(bad.code, 1) << "a check box takes exactly two values";
}

} // namespace
