/* Our exported sheets as other programs read them: python3-xlrd (which
 * also reports the BIFF version), gnumeric's ssconvert, FreeXL, libwps'
 * wks2csv and LibreOffice headless. A program that is not installed skips
 * its check. */
#include "cvsheets/sheet_table.h"
#include "sheet_fixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>

#ifdef CV_HAVE_FREEXL
#include <freexl.h>
#endif

using namespace cvsheets;
using fixture::Bytes;
using fixture::TempDir;

namespace {

// Asks the shell's command -v, which exits with 0 when the name resolves, and throws its output
// away. The name goes into the command line unquoted, so pass a plain program name.
bool Have(const char *program) {
  std::string cmd = std::string("command -v ") + program + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// Collects standard output in pieces of up to 4096 bytes; stderr is dropped so that warnings don't
// mix into the compared text. pclose waits for the child, so a file the command writes is finished
// when this returns. status receives the raw wait status: 0 means a normal exit with code 0, but
// other values are not plain exit codes (exit 1 arrives as 256 on Linux).
std::string Shell(const std::string &cmd, int *status = nullptr) {
  std::string out;
  FILE *p = popen((cmd + " 2>/dev/null").c_str(), "r");
  if (!p) return out;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  int rc = pclose(p);
  if (status) *status = rc;
  return out;
}

// Reads in binary so the bytes arrive unchanged, leaving CR LF endings to Lines(). A file that
// can't be opened gives an empty string, which then fails a check on the number of lines.
std::string Slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

/* Texts in plain ASCII so every reader prints them alike. */
MemTable Sample() {
  MemTable t;
  t.fields = {{"Name", kFldText, 0},  {"Zahl", kFldFloat, 0},         {"Datum", kFldDate, 0},
              {"Kurz", kFldShort, 0}, {"Geld", kFldFloat, kSubMoney}, {"Lang", kFldLong, 0},
              {"Ja", kFldLogical, 0}};
  // Dates are day serials shifted by kDayOffset: readers show 36526 as 2000-01-01 and, in the next
  // record, 45291 as 2023-12-31. 70000 lies outside the 16-bit range, so Lang needs a wider number
  // cell than Kurz.
  t.records.push_back({ExportValue::Text("Hallo"), ExportValue::Num(2.5),
                       ExportValue::Int(kDayOffset + 36526), ExportValue::Int(-7), ExportValue::Num(1234.5),
                       ExportValue::Int(70000), ExportValue::Int(1)});
  // The blank Zahl checks that an empty cell keeps its place and doesn't shift the later columns
  // to the left.
  t.records.push_back({ExportValue::Text("Welt"), ExportValue::Blank(), ExportValue::Int(kDayOffset + 45291),
                       ExportValue::Int(300), ExportValue::Num(0.25), ExportValue::Int(-1),
                       ExportValue::Int(0)});
  // The last pass has i = 37 and gives R37, 37 / 4.0 = 9.25, day 40037 (2009-08-12), 37000 and 37
  // % 2 = 1. Below the names row it lands in zero-based row 40, which several tests read to reach
  // the second block.
  for (int i = 0; i < 38; ++i) /* 40 records: two row blocks */
    t.records.push_back({ExportValue::Text("R" + std::to_string(i)), ExportValue::Num(i / 4.0),
                         ExportValue::Int(kDayOffset + 40000 + i), ExportValue::Int(i), ExportValue::Num(i),
                         ExportValue::Int(i * 1000), ExportValue::Int(i % 2)});
  return t;
}

// Exports with a names row, so record n sits in zero-based row n + 1. gtest's ASSERT macros need a
// void function, hence EXPECT here: after a failed export or write the path is still returned and
// the caller goes on.
std::string WriteXls(const TempDir &dir, const MemTable &t, const char *name) {
  Bytes bytes;
  EXPECT_EQ(ExportXlsTable(t, true, 256, bytes), 0);
  std::string path = dir.file(name);
  EXPECT_TRUE(WriteWholeFile(path, bytes));
  return path;
}

// The format comes from type alone, while name only sets where the file goes; the caller has to
// keep the extension in step with the type.
std::string WriteSheet(const TempDir &dir, const MemTable &t, SheetType type, const char *name) {
  Bytes bytes;
  EXPECT_EQ(ExportSheetTable(t, type, true, bytes), 0);
  std::string path = dir.file(name);
  EXPECT_TRUE(WriteWholeFile(path, bytes));
  return path;
}

// A final line end adds no extra entry, but an empty line in between counts as one:
// "a\r\n\r\nb\r\n" gives "a", "" and "b". The exact line counts in the tests rely on this.
std::vector<std::string> Lines(const std::string &text) {
  std::vector<std::string> out;
  std::stringstream ss(text);
  std::string line;
  while (std::getline(ss, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
  }
  return out;
}

const char *kPython = "/usr/bin/python3";

} // namespace

TEST(SheetsPeer, XlrdReadsValuesTypesAndVersion) {
  // Have() would only find the interpreter; importing the module also shows that this same python3
  // has xlrd.
  if (std::system("/usr/bin/python3 -c 'import xlrd' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "python3-xlrd missing";
  TempDir dir;
  std::string path = WriteXls(dir, Sample(), "probe.xls");
  std::string script = dir.file("read.py");
  // The stream is a temporary, destroyed at the end of the statement. That flushes and closes the
  // script before Python opens it.
  std::ofstream(script) << "import sys, xlrd\n"
                           "b = xlrd.open_workbook(sys.argv[1], formatting_info=True)\n"
                           "print('biff', b.biff_version)\n"
                           "s = b.sheet_by_index(0)\n"
                           "print('size', s.nrows, s.ncols)\n"
                           "for r in range(3):\n"
                           "    print('|'.join('%d:%r' % (c.ctype, c.value) for c in s.row(r)))\n"
                           "print('last', s.cell_value(39 + 1, 0), s.cell_value(40, 5))\n"
                           "print('date', xlrd.xldate_as_tuple(s.cell_value(1, 2), b.datemode))\n";
  int status = 0;
  auto lines = Lines(Shell(std::string(kPython) + " " + script + " " + path, &status));
  ASSERT_EQ(status, 0);
  // One line each for the version and size, three for the rows, one each for the last record and
  // the date.
  ASSERT_EQ(lines.size(), 7u);
  // xlrd gives the version times ten, so 30 is BIFF3.
  EXPECT_EQ(lines[0], "biff 30");
  EXPECT_EQ(lines[1], "size 41 7");
  EXPECT_EQ(lines[2], "1:'Name'|1:'Zahl'|1:'Datum'|1:'Kurz'|1:'Geld'|1:'Lang'|1:'Ja'");
  // The digit before the colon is xlrd's cell type: 0 empty, 1 text, 2 number, 3 date. Ja comes
  // back as the number 1.0, not as a boolean, since the xls export writes logicals as numbers.
  EXPECT_EQ(lines[3], "1:'Hallo'|2:2.5|3:36526.0|2:-7.0|2:1234.5|2:70000.0|2:1.0");
  EXPECT_EQ(lines[4], "1:'Welt'|0:''|3:45291.0|2:300.0|2:0.25|2:-1.0|2:0.0");
  EXPECT_EQ(lines[5], "last R37 37000.0");
  EXPECT_EQ(lines[6], "date (2000, 1, 1, 0, 0, 0)");
}

TEST(SheetsPeer, SsconvertReadsXlsAndDosSheets) {
  if (!Have("ssconvert")) GTEST_SKIP() << "gnumeric missing";
  TempDir dir;
  MemTable t = Sample();
  struct Case {
    std::string path;
  } cases[] = {
      {WriteXls(dir, t, "a.xls")},
      {WriteSheet(dir, t, SheetType::WKS, "a.wks")},
      {WriteSheet(dir, t, SheetType::WK1, "a.wk1")},
  };
  for (auto &c : cases) {
    // Appending to the full name keeps the results apart: a.xls.csv, a.wks.csv and a.wk1.csv.
    std::string csv = c.path + ".csv";
    int status = 0;
    Shell("ssconvert -T Gnumeric_stf:stf_csv '" + c.path + "' '" + csv + "'", &status);
    ASSERT_EQ(status, 0) << c.path;
    auto lines = Lines(Slurp(csv));
    ASSERT_EQ(lines.size(), 41u) << c.path;
    // Logicals are the one difference between the formats: numbers 1 and 0 in xls, the letters T
    // and F in the DOS sheets.
    bool xls = c.path.ends_with(".xls");
    EXPECT_EQ(lines[0], "Name,Zahl,Datum,Kurz,Geld,Lang,Ja") << c.path;
    EXPECT_EQ(lines[1], std::string("Hallo,2.5,2000/01/01,-7,1234.5,70000,") + (xls ? "1" : "T")) << c.path;
    EXPECT_EQ(lines[2], std::string("Welt,,2023/12/31,300,0.25,-1,") + (xls ? "0" : "F")) << c.path;
    EXPECT_EQ(lines[40], std::string("R37,9.25,2009/08/12,37,37,37000,") + (xls ? "1" : "T")) << c.path;
  }
}

// With no records and no names row the sheet has no cells at all. The reader must still accept the
// file, and its output may hold nothing but line ends.
TEST(SheetsPeer, SsconvertReadsEmptySheets) {
  if (!Have("ssconvert")) GTEST_SKIP() << "gnumeric missing";
  TempDir dir;
  MemTable t;
  t.fields = {{"A", kFldText, 0}};
  Bytes bytes;
  ASSERT_EQ(ExportXlsTable(t, false, 256, bytes), 0);
  ASSERT_TRUE(WriteWholeFile(dir.file("e.xls"), bytes));
  ASSERT_EQ(ExportSheetTable(t, SheetType::WK1, false, bytes), 0);
  ASSERT_TRUE(WriteWholeFile(dir.file("e.wk1"), bytes));
  for (const char *name : {"e.xls", "e.wk1"}) {
    int status = 0;
    Shell("ssconvert -T Gnumeric_stf:stf_csv '" + dir.file(name) + "' '" + dir.file(name) + ".csv'", &status);
    EXPECT_EQ(status, 0) << name;
    std::string csv = Slurp(dir.file(name) + ".csv");
    EXPECT_EQ(csv.find_first_not_of("\r\n"), std::string::npos) << name << ": " << csv;
  }
}

#ifdef CV_HAVE_FREEXL
TEST(SheetsPeer, FreeXlReadsValuesAndTypes) {
  TempDir dir;
  std::string path = WriteXls(dir, Sample(), "f.xls");
  const void *h = nullptr;
  // The order matters to FreeXL: open the workbook, select a worksheet, then ask for dimensions
  // and cells. Text values point into memory owned by the handle, so they are compared before
  // freexl_close.
  ASSERT_EQ(freexl_open(path.c_str(), &h), FREEXL_OK);
  unsigned int version = 0;
  ASSERT_EQ(freexl_get_info(h, FREEXL_BIFF_VERSION, &version), FREEXL_OK);
  // FreeXL reports BIFF3 as plain 3, where xlrd says 30.
  EXPECT_EQ(version, 3u);
  ASSERT_EQ(freexl_select_active_worksheet(h, 0), FREEXL_OK);
  unsigned int rows = 0;
  unsigned short cols = 0;
  ASSERT_EQ(freexl_worksheet_dimensions(h, &rows, &cols), FREEXL_OK);
  EXPECT_EQ(rows, 41u);
  EXPECT_EQ(cols, 7u);
  FreeXL_CellValue v;
  ASSERT_EQ(freexl_get_cell_value(h, 1, 0, &v), FREEXL_OK);
  EXPECT_EQ(v.type, FREEXL_CELL_TEXT);
  EXPECT_STREQ(v.value.text_value, "Hallo");
  ASSERT_EQ(freexl_get_cell_value(h, 1, 1, &v), FREEXL_OK);
  EXPECT_EQ(v.type, FREEXL_CELL_DOUBLE);
  EXPECT_DOUBLE_EQ(v.value.double_value, 2.5);
  ASSERT_EQ(freexl_get_cell_value(h, 1, 2, &v), FREEXL_OK);
  EXPECT_EQ(v.type, FREEXL_CELL_DATE);
  EXPECT_STREQ(v.value.text_value, "2000-01-01");
  ASSERT_EQ(freexl_get_cell_value(h, 2, 1, &v), FREEXL_OK);
  EXPECT_EQ(v.type, FREEXL_CELL_NULL);
  ASSERT_EQ(freexl_get_cell_value(h, 40, 5, &v), FREEXL_OK);
  // A whole number may arrive as an integer or as a double, depending on how the cell is stored,
  // so the type tag picks the union member to read.
  EXPECT_DOUBLE_EQ(v.type == FREEXL_CELL_INT ? v.value.int_value : v.value.double_value, 37000);
  freexl_close(h);
}
#endif

TEST(SheetsPeer, Wks2csvReadsDosSheets) {
  if (!Have("wks2csv")) GTEST_SKIP() << "libwps-tools missing";
  TempDir dir;
  MemTable t = Sample();
  for (auto [type, name] : {std::pair{SheetType::WKS, "w.wks"}, std::pair{SheetType::WK1, "w.wk1"}}) {
    std::string path = WriteSheet(dir, t, type, name);
    int status = 0;
    auto lines = Lines(Shell("wks2csv '" + path + "'", &status));
    ASSERT_EQ(status, 0) << name;
    // wks2csv prints one line ahead of the table, so the names are in lines[1] and 41 rows need at
    // least 42 lines.
    ASSERT_GE(lines.size(), 42u) << name;
    EXPECT_EQ(lines[1], "\"Name\",\"Zahl\",\"Datum\",\"Kurz\",\"Geld\",\"Lang\",\"Ja\"") << name;
    EXPECT_EQ(lines[2], "\"Hallo\",\"2.5\",\"01/01/00\",\"-7\",\"1234.5\",\"70000\",\"T\"") << name;
    EXPECT_EQ(lines[3], "\"Welt\",\"\",\"12/31/23\",\"300\",\"0.25\",\"-1\",\"F\"") << name;
  }
}

TEST(SheetsPeer, LibreOfficeReadsAllFormats) {
  if (!Have("soffice")) GTEST_SKIP() << "LibreOffice missing";
  TempDir dir;
  MemTable t = Sample();
  std::vector<std::string> files = {WriteXls(dir, t, "l.xls"), WriteSheet(dir, t, SheetType::WKS, "l.wks"),
                                    WriteSheet(dir, t, SheetType::WK1, "l.wk1")};
  std::string out = dir.file("out");
  int status = 0;
  for (auto &f : files) {
    // The three inputs all convert to l.csv, so each gets its own directory named after its
    // extension without the dot, such as out/wk1.
    std::string sub = out + "/" + std::filesystem::path(f).extension().string().substr(1);
    // HOME points into the temporary directory so that LibreOffice uses a fresh profile there
    // instead of the user's. timeout ends a hung conversion after 120 seconds with a nonzero
    // status, which fails the check below.
    Shell("cd '" + dir.path() + "' && HOME='" + dir.path() +
              "' timeout 120 soffice --headless --norestore --convert-to csv --outdir '" + sub + "' '" + f +
              "'",
          &status);
    ASSERT_EQ(status, 0) << f;
    auto lines = Lines(Slurp(sub + "/l.csv"));
    ASSERT_EQ(lines.size(), 41u) << f;
    EXPECT_EQ(lines[0], "Name,Zahl,Datum,Kurz,Geld,Lang,Ja") << f;
    // Only the first two columns are compared here; the rest of the row is left open.
    EXPECT_TRUE(lines[1].starts_with("Hallo,2.5,")) << f << ": " << lines[1];
    EXPECT_TRUE(lines[2].starts_with("Welt,,")) << f << ": " << lines[2];
  }
}
