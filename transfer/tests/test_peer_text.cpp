// Delimited text between this library and other programs: files written by
// gnumeric's ssconvert and by LibreOffice import with the right values, and
// our exports read back in them with the same values. Skipped when the
// programs are not installed.
#include "transfer_test.h"

using namespace trtest;

namespace {

// Passes small tables through ssconvert or soffice and compares rows and field types as strings.
// Each test first calls have, which relies on the shell's command -v finding the program, and
// skips without it. In the two round trips, text becomes a table, is exported with commas,
// rewritten by the other program with ';' and imported into a second table. One request serves all
// runs, so names and separator must be set before the run they are meant for.
bool have(const char *program) {
  std::string cmd = std::string("command -v ") + program + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

int sh(const std::string &cmd) { return std::system(cmd.c_str()); }

std::string rowsOf(const TableDump &d) {
  std::string s;
  for (const auto &row : d.rows) {
    for (size_t i = 0; i < row.size(); ++i) s += (i ? "|" : "") + row[i];
    s += "\n";
  }
  return s;
}

// Only text fields carry a size, so "1/14,5,7,2" is a text field of 14 followed by three fields
// given by type alone.
std::string typesOf(const TableDump &d) {
  std::string s;
  for (const FLDDESC &f : d.fields) {
    if (!s.empty()) s += ",";
    s += std::to_string(f.type);
    if (f.type == ENG_FLD_ZSTRING) s += "/" + std::to_string(f.units1);
  }
  return s;
}

// The second name holds a comma and quotes, so it survives a comma-separated file only if it is
// quoted properly. Dates are day numbers with a display format: 36525 is shown as 31.12.1999.
const char kSheet[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<gnm:Workbook xmlns:gnm="http://www.gnumeric.org/v10.dtd">
<gnm:SheetNameIndex><gnm:SheetName>S</gnm:SheetName></gnm:SheetNameIndex>
<gnm:Sheets><gnm:Sheet><gnm:Name>S</gnm:Name><gnm:MaxCol>3</gnm:MaxCol><gnm:MaxRow>1</gnm:MaxRow>
<gnm:Cells>
<gnm:Cell Row="0" Col="0" ValueType="60">Anna</gnm:Cell>
<gnm:Cell Row="0" Col="1" ValueType="40">12</gnm:Cell>
<gnm:Cell Row="0" Col="2" ValueType="40">1.5</gnm:Cell>
<gnm:Cell Row="0" Col="3" ValueType="40" ValueFormat="dd.mm.yyyy">36525</gnm:Cell>
<gnm:Cell Row="1" Col="0" ValueType="60">Mueller, "Max"</gnm:Cell>
<gnm:Cell Row="1" Col="1" ValueType="40">7</gnm:Cell>
<gnm:Cell Row="1" Col="2" ValueType="40">2.25</gnm:Cell>
<gnm:Cell Row="1" Col="3" ValueType="40" ValueFormat="dd.mm.yyyy">36526</gnm:Cell>
</gnm:Cells></gnm:Sheet></gnm:Sheets></gnm:Workbook>
)";

// The sheet's values as dumpTable gives them, with dates as year-month-day. Both gnumeric tests
// compare with this text.
const char kRows[] = "Anna|12|1.5|1999-12-31\nMueller, \"Max\"|7|2.25|2000-01-01\n";

class TrPeerText : public TransferTest {
 protected:
  // The sheet as gnumeric writes it: ';' separated, values as shown.
  void gnumericFile(const std::string &out) {
    spit(path("in.gnumeric"), kSheet);
    ASSERT_EQ(sh("cd '" + dir_ +
                 "' && timeout 120 ssconvert --export-type=Gnumeric_stf:stf_assistant "
                 "-O 'separator=; format=preserve' in.gnumeric " +
                 out + " >/dev/null 2>&1"),
              0);
  }
};

TEST_F(TrPeerText, GnumericFileImports) {
  if (!have("ssconvert")) GTEST_SKIP() << "ssconvert is not installed";
  gnumericFile("g.txt");
  setNames("g.txt", "G.DB");
  req_->fileType = TFT_DELIMITED;
  req_->separator = ';';
  ASSERT_EQ(run(true), 0) << ::testing::PrintToString(codes());
  TableDump d = dumpTable(path("G.DB"));
  // The text size follows the longest value: Mueller, "Max" has 14 characters with its comma,
  // blank and quotes.
  EXPECT_EQ(typesOf(d), "1/14,5,7,2");
  EXPECT_EQ(rowsOf(d), kRows);
}

// The path is g.txt, G.DB, ours.csv, back.txt, B.DB. Comparing B.DB with kRows covers our quoting
// and number and date formats as the other program understood them.
TEST_F(TrPeerText, ExportReadsBackInGnumeric) {
  if (!have("ssconvert")) GTEST_SKIP() << "ssconvert is not installed";
  gnumericFile("g.txt");
  setNames("g.txt", "G.DB");
  req_->fileType = TFT_DELIMITED;
  req_->separator = ';';
  ASSERT_EQ(run(true), 0);
  req_->separator = ',';
  setNames("ours.csv", "G.DB");
  ASSERT_EQ(run(false), 0) << ::testing::PrintToString(codes());
  ASSERT_EQ(sh("cd '" + dir_ +
               "' && timeout 120 ssconvert --import-type=Gnumeric_stf:stf_csvtab "
               "--export-type=Gnumeric_stf:stf_assistant -O 'separator=; format=preserve' ours.csv back.txt "
               ">/dev/null 2>&1"),
            0);
  req_->separator = ';';
  setNames("back.txt", "B.DB");
  ASSERT_EQ(run(true), 0) << slurp(path("back.txt"));
  EXPECT_EQ(rowsOf(dumpTable(path("B.DB"))), kRows) << slurp(path("back.txt"));
}

// The input has decimal commas and a ';' inside a quoted name. In the filter options 59 and 34 are
// the character codes of ';' and the double quote. HOME and the profile lie in the test directory,
// apart from the user's own settings, and the separate output directory keeps the result from
// replacing ours.csv, which has the same name.
TEST_F(TrPeerText, LibreOfficeWritesAndReadsBack) {
  if (!have("soffice")) GTEST_SKIP() << "LibreOffice is not installed";
  spit(path("in.txt"), "Anna;12;1,5\r\n\"Mueller; \"\"Max\"\"\";7;2,25\r\n");
  setNames("in.txt", "L.DB");
  req_->fileType = TFT_DELIMITED;
  req_->separator = ';';
  ASSERT_EQ(run(true), 0);
  req_->separator = ',';
  setNames("ours.csv", "L.DB");
  ASSERT_EQ(run(false), 0);
  // LibreOffice reads our export and writes it again, ';' separated.
  ASSERT_EQ(
      sh("cd '" + dir_ + "' && HOME='" + dir_ +
         "' timeout 180 soffice --headless "
         "-env:UserInstallation=file://" +
         dir_ +
         "/lo-profile "
         "--convert-to 'csv:Text - txt - csv (StarCalc):59,34,76,1' --outdir lo ours.csv >/dev/null 2>&1"),
      0);
  // Checked first, so that a conversion without output is not mistaken for a failed import.
  ASSERT_TRUE(fs::exists(path("lo/ours.csv")));
  req_->separator = ';';
  setNames("lo/ours.csv", "R.DB");
  ASSERT_EQ(run(true), 0) << slurp(path("lo/ours.csv"));
  TableDump d = dumpTable(path("R.DB"));
  EXPECT_EQ(rowsOf(d), "Anna|12|1.5\nMueller; \"Max\"|7|2.25\n") << slurp(path("lo/ours.csv"));
  // Comparing with L.DB shows that the types and the text size also survive the trip, not just the
  // printed values.
  EXPECT_EQ(typesOf(d), typesOf(dumpTable(path("L.DB"))));
}

} // namespace
