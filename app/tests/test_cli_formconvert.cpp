// cvhost form convert: a form saved as a report and back keeps its
// objects; a file of the kind asked for already is refused.
#include "cli_fixture.h"

namespace {

// Each test drives the cvhost command line and judges it by exit code and printed German text. A
// file written by one command is the input of the next, so the steps that create and convert files
// use ASSERT and end the test at the first failure.
class FormConvertCli : public CvhostTest {};

TEST_F(FormConvertCli, AFormBecomesAReportAndBackAgain) {
  // The four numbers are left, top, width and height, so the box reaches from 720,720 to
  // 3600,2160.
  ASSERT_EQ(run("form new Kunden.fsv --object Box:720,720,2880,1440:Rahmen").code, 0);
  CvhostResult report = run("form convert Kunden.fsv --to report Kunden.rsv");
  ASSERT_EQ(report.code, 0) << report.out;
  EXPECT_NE(report.out.find("Report: 1 Objekte im Datensatzbereich"), std::string::npos) << report.out;
  CvhostResult shown = run("form show Kunden.rsv");
  ASSERT_EQ(shown.code, 0) << shown.out;
  EXPECT_NE(shown.out.find("Dokument: Report"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("Box \"Rahmen\""), std::string::npos) << shown.out;

  CvhostResult form = run("form convert Kunden.rsv --to form Zurueck.fsv");
  ASSERT_EQ(form.code, 0) << form.out;
  EXPECT_NE(form.out.find("Formular: 1 Seiten"), std::string::npos) << form.out;
  CvhostResult back = run("form show Zurueck.fsv");
  EXPECT_NE(back.out.find("Page \"\""), std::string::npos) << back.out;
  EXPECT_NE(back.out.find("Box \"Rahmen\""), std::string::npos) << back.out;
}

TEST_F(FormConvertCli, AFileOfTheKindAskedForIsRefused) {
  ASSERT_EQ(run("form new Kunden.fsv --object Box:0,0,100,100").code, 0);
  CvhostResult same = run("form convert Kunden.fsv --to form Neu.fsv");
  // A valid command line that the file's own kind rules out ends with 1; an unknown kind or a
  // missing --to ends with 2.
  EXPECT_EQ(same.code, 1);
  EXPECT_NE(same.out.find("0x8507"), std::string::npos) << same.out;
  EXPECT_EQ(run("form convert Kunden.fsv --to bericht Neu.fsv").code, 2);
  EXPECT_EQ(run("form convert Kunden.fsv Neu.fsv").code, 2) << "--to is required";
}

} // namespace
