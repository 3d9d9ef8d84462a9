// cvhost form print: a form's pages become a PDF on the form's paper; an
// existing PDF is replaced only when the question is answered so; a wrong
// range and a report are refused.
#include "cli_fixture.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace {

class FormPrintCli : public CvhostTest {
 protected:
  // Only standard output is collected, a buffer at a time. If the PDF is missing or the command
  // fails, the result carries no page data, so the caller's find fails and the test reports it.
  std::string pdfinfo(const std::string &name) {
    std::string out;
    std::string cmd = "pdfinfo '" + (dir / name).string() + "' 2>/dev/null";
    if (FILE *p = popen(cmd.c_str(), "r")) {
      char buf[256];
      while (fgets(buf, sizeof buf, p)) out += buf;
      pclose(p);
    }
    return out;
  }
  // A file that cannot be opened reads as an empty string, so a comparison with expected bytes
  // fails instead of throwing.
  std::string contents(const std::string &name) {
    std::ifstream in(dir / name, std::ios::binary);
    return std::string{std::istreambuf_iterator<char>(in), {}};
  }
};

TEST_F(FormPrintCli, TheFormsPagesBecomeAPdfOnItsPaper) {
  // Without the tool pdfinfo() would return nothing and look like a bad PDF, so the test is
  // skipped.
  if (std::system("command -v pdfinfo >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdfinfo missing";
  ASSERT_EQ(run("form new F.fsv --object Box:360,360,4320,720").code, 0);
  CvhostResult r = run("form print F.fsv --pdf F.pdf");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("PDF: F.pdf"), std::string::npos) << r.out;
  std::string info = pdfinfo("F.pdf");
  EXPECT_NE(info.find("Pages:           1"), std::string::npos) << info;
  // PDF points are 1/72 inch: 612 / 72 = 8.5 and 792 / 72 = 11 inches.
  EXPECT_NE(info.find("612 x 792 pts (letter)"), std::string::npos) << "the form's page size: " << info;
}

TEST_F(FormPrintCli, AnExistingPdfIsReplacedOnlyWhenAnswered) {
  ASSERT_EQ(run("form new F.fsv --object Box:360,360,4320,720").code, 0);
  {
    // The inner block closes the stream, so "alt" is on disk before cvhost looks for the file.
    std::ofstream old(dir / "F.pdf");
    old << "alt";
  }
  CvhostResult kept = run("form print F.fsv --pdf F.pdf");
  EXPECT_EQ(kept.code, 1) << kept.out;
  EXPECT_NE(kept.out.find("bereits vorhanden"), std::string::npos) << "the question is printed: " << kept.out;
  EXPECT_EQ(contents("F.pdf"), "alt");
  CvhostResult replaced = run("--yes form print F.fsv --pdf F.pdf");
  EXPECT_EQ(replaced.code, 0) << replaced.out;
  EXPECT_EQ(contents("F.pdf").substr(0, 5), "%PDF-");
  EXPECT_FALSE(std::filesystem::exists(dir / "F.pdf.part")) << "no temporary file is left";
}

TEST_F(FormPrintCli, AWrongRangeAndAReportAreRefused) {
  ASSERT_EQ(run("form new F.fsv").code, 0);
  // Zero as first page, reversed ends, no number, no ends, one end too many: each exits with 2,
  // while the refused report below exits with 1.
  for (const char *range : {"0-2", "5-3", "x", "-", "1-2-3"})
    EXPECT_EQ(run(std::string("form print F.fsv --pdf F.pdf --pages ") + range).code, 2) << range;
  ASSERT_EQ(run("form new R.rsl --kind report").code, 0);
  CvhostResult report = run("form print R.rsl --pdf R.pdf");
  EXPECT_EQ(report.code, 1) << report.out;
  EXPECT_NE(report.out.find("report print"), std::string::npos) << report.out;
  EXPECT_FALSE(std::filesystem::exists(dir / "R.pdf"));
}

} // namespace
