// Our notebooks read by other programs: libwps-tools' wks2csv and, where it
// is installed, LibreOffice headless, each giving the values the table
// holds. Skipped when the programs are not installed.
#include "transfer_test.h"

using namespace trtest;

namespace {

bool have(const char *program) {
  std::string cmd = std::string("command -v ") + program + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

int sh(const std::string &cmd) { return std::system(cmd.c_str()); }

// The lines of a CSV text without its first line when that is wks2csv's
// column header, quotes removed.
std::vector<std::string> csvLines(const std::string &text, bool dropHeader) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    std::string plain;
    for (char c : line)
      if (c != '"') plain += c;
    out.push_back(plain);
  }
  if (dropHeader && !out.empty() && out[0].rfind("Col1", 0) == 0) out.erase(out.begin());
  return out;
}

class TrPeerWb1 : public TransferTest {
 protected:
  // A table of text (with an umlaut), number, short and date, written as a
  // notebook with a row of names.
  void exportSample() {
    ASSERT_EQ(importText("\"Schraube\";0,25;1200;31.12.1999\n\"M\xF6rtel\";0,1;-8;29.02.2000\n"), 0);
    setNames("OUT.WB1", "T.DB");
    req_->fileType = TFT_WB1;
    req_->fieldNamesRow = 1;
    ASSERT_EQ(run(false), 0) << ::testing::PrintToString(codes());
  }
};

} // namespace

TEST_F(TrPeerWb1, Wks2csvReadsOurNotebook) {
  if (!have("wks2csv")) GTEST_SKIP() << "wks2csv (libwps-tools) not installed";
  exportSample();
  ASSERT_EQ(sh("cd '" + dir_ + "' && wks2csv OUT.WB1 > out.csv 2> err.txt"), 0) << slurp(path("err.txt"));
  std::vector<std::string> lines = csvLines(slurp(path("out.csv")), true);
  /* Dates as the program shows a date-formatted cell (mm/dd/yy). */
  EXPECT_EQ(lines, (std::vector<std::string>{"FELD001,FELD002,FELD003,FELD004", "Schraube,0.25,1200,12/31/99",
                                             "M\xC3\xB6rtel,0.1,-8,02/29/00"}));
}

TEST_F(TrPeerWb1, LibreOfficeReadsOurNotebook) {
  const char *office = have("soffice") ? "soffice" : have("libreoffice") ? "libreoffice" : nullptr;
  if (!office) GTEST_SKIP() << "LibreOffice not installed";
  exportSample();
  ASSERT_EQ(
      sh("cd '" + dir_ + "' && HOME='" + dir_ + "' " + office +
         " --headless --convert-to csv:\"Text - txt - csv (StarCalc)\":44,34,76 --outdir . OUT.WB1 > lo.txt "
         "2>&1"),
      0)
      << slurp(path("lo.txt"));
  std::vector<std::string> lines = csvLines(slurp(path("OUT.csv")), false);
  ASSERT_EQ(lines.size(), 3u) << slurp(path("lo.txt"));
  EXPECT_EQ(lines[0], "FELD001,FELD002,FELD003,FELD004");
  EXPECT_EQ(lines[1].substr(0, 19), "Schraube,0.25,1200,");
  /* LibreOffice takes a notebook's texts for DOS code-page text (0xF6 is
   * then a division sign); the values stand as written. */
  EXPECT_EQ(lines[2].substr(0, 1), "M");
  EXPECT_NE(lines[2].find("rtel,0.1,-8,"), std::string::npos) << lines[2];
}
