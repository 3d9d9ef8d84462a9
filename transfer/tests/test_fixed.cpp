// Fixed-length text through layout tables: descriptors built from
// the type letters, duplicate and shortened names, the columns read and
// written, and the errors of layouts that do not fit the table.
#include "transfer_test.h"

using namespace trtest;

namespace {

// Imports fixed-width text or exports a table through a layout built by makeSpec, then compares
// the table dumped from disk, or the text written, with literal values. Each makeSpec row gives
// name, type letters, first column counted from 1 and width; the last argument is true for an
// export layout. All runs of a test share req_, so a run uses the layout of the latest makeSpec,
// unless the test sets specTable itself, and the names of the latest setNames. Tests of refused
// runs also check that no table appears or that an older text file keeps its content.
class TrFixedText : public TransferTest {
 protected:
  // Returns the code of the run, 0 on success. IN.TXT is rewritten on each call, and the file type
  // stays set in req_, so a following run(false) exports fixed text without setting it again.
  uint16_t importFixed(const std::string &text, const std::string &table = "F.DB") {
    spit(path("IN.TXT"), text);
    setNames("IN.TXT", table);
    req_->fileType = TFT_FIXED;
    return run(true);
  }
};

// Name, engine type and both units go into one string, such as "PLZ:7/0.0", so a single comparison
// also covers the number and order of the fields.
std::string fieldsOf(const TableDump &d) {
  std::string s;
  for (const FLDDESC &f : d.fields) {
    if (!s.empty()) s += ",";
    s += std::string(f.name) + ":" + std::to_string(f.type) + "/" + std::to_string(f.units1) + "." +
         std::to_string(f.units2);
  }
  return s;
}

// An empty value leaves nothing beside its bar: "Carla|" is a row whose second field is blank.
std::string rowsOf(const TableDump &d) {
  std::string s;
  for (const auto &row : d.rows) {
    for (size_t i = 0; i < row.size(); ++i) s += (i ? "|" : "") + row[i];
    s += "\n";
  }
  return s;
}

// PLZ starts at column 21, so the names are padded to 20. The blank line makes no record. The last
// line has no line end and stops before column 21, yet gives a row with an empty PLZ.
TEST_F(TrFixedText, ImportByColumns) {
  makeSpec("IMP.DB", {{"NAME", "A20", 1, 20}, {"PLZ", "N", 21, 5}}, false);
  ASSERT_EQ(importFixed("Anna                12345\r\nBernd               7\r\n\r\nCarla"), 0)
      << ::testing::PrintToString(codes());
  TableDump d = dumpTable(path("F.DB"));
  EXPECT_EQ(fieldsOf(d), "NAME:1/20.0,PLZ:7/0.0");
  EXPECT_EQ(rowsOf(d), "Anna|12345\nBernd|7\nCarla|\n");
}

// Type letters and their descriptors (native and dBASE targets).
struct LetterCase {
  const char *type;
  // Sets the size of a text field only when the type has no digits: at width 20, "A5" gives 5 and
  // "A" gives 20.
  int16_t width;
  uint16_t kind;
  const char *expect; // engine type / size . decimals after creation
  const char *sample; // a line of the text file
};

// WithParamInterface adds only GetParam; TestWithParam would bring in a second testing::Test
// beside the one from TransferTest.
class TrFixedLetters : public TrFixedText, public ::testing::WithParamInterface<LetterCase> {};

// For dBASE the decimals of N shrink with the width: 8 gives 8.2, 3 gives 3.1 and 2 gives 2.0. An
// F of width 30 is held to 20. The date samples differ too: day first for kind 1, year first
// without dots for kind 2.
const LetterCase kLetters[] = {
    {"A5", 20, 1, "1/5.0", "abc"}, {"A", 20, 1, "1/20.0", "abc"},       {"S", 5, 1, "5/0.0", "1"},
    {"I", 5, 1, "6/0.0", "1"},     {"D", 10, 1, "2/0.0", "01.02.2003"}, {"L", 5, 1, "4/0.0", "Wahr"},
    {"N", 8, 2, "7/8.2", "1"},     {"N", 3, 2, "7/3.1", "1"},           {"N", 2, 2, "7/2.0", "1"},
    {"F", 30, 2, "7/20.2", "1"},   {"C", 12, 2, "1/12.0", "abc"},       {"D", 8, 2, "2/8.0", "20030201"},
};

TEST_P(TrFixedLetters, Descriptor) {
  const LetterCase &c = GetParam();
  makeSpec("IMP.DB", {{"X", c.type, 1, c.width}}, false);
  req_->tableKind = c.kind;
  std::string table = c.kind == 2 ? "F.DBF" : "F.DB";
  ASSERT_EQ(importFixed(std::string(c.sample) + "\r\n", table), 0) << ::testing::PrintToString(codes());
  TableDump d = dumpTable(path(table));
  ASSERT_EQ(d.fields.size(), 1u);
  std::string got = std::to_string(d.fields[0].type) + "/" + std::to_string(d.fields[0].units1) + "." +
                    std::to_string(d.fields[0].units2);
  // In native tables only text sizes are compared. Other types have their units replaced by 0.0,
  // so just the type number counts.
  if (c.kind == 1 && d.fields[0].type != ENG_FLD_ZSTRING) got = std::to_string(d.fields[0].type) + "/0.0";
  EXPECT_EQ(got, c.expect);
}

INSTANTIATE_TEST_SUITE_P(TrLetters, TrFixedLetters, ::testing::ValuesIn(kLetters));

// The row "abc|def" shows that both columns keep their own data after the renaming.
TEST_F(TrFixedText, DuplicateNamesGetALetter) {
  makeSpec("IMP.DB", {{"KUNDE", "A3", 1, 3}, {"KUNDE", "A3", 4, 3}}, false);
  ASSERT_EQ(importFixed("abcdef\r\n"), 0);
  TableDump d = dumpTable(path("F.DB"));
  ASSERT_EQ(d.fields.size(), 2u);
  EXPECT_STREQ(d.fields[0].name, "KUNDE");
  EXPECT_STREQ(d.fields[1].name, "KUNDEA");
  EXPECT_EQ(rowsOf(d), "abc|def\n");
}

// The first ten characters are "KUNDEN NR " with its trailing blank, and both blanks become
// underscores.
TEST_F(TrFixedText, DbaseNamesCutAndSpacesReplaced) {
  makeSpec("IMP.DB", {{"KUNDEN NR LANG", "C5", 1, 5}}, false);
  req_->tableKind = TTK_DBASE;
  ASSERT_EQ(importFixed("12345\r\n", "F.DBF"), 0);
  TableDump d = dumpTable(path("F.DBF"));
  ASSERT_EQ(d.fields.size(), 1u);
  EXPECT_STREQ(d.fields[0].name, "KUNDEN_NR_");
}

// The export layout reverses the fields. PLZ is right-aligned in columns 1 to 6, column 7 belongs
// to no field and stays blank, and NAME has 4 columns from 8, so "Bernd" is cut to "Bern".
TEST_F(TrFixedText, ExportByColumns) {
  makeSpec("IMP.DB", {{"NAME", "A10", 1, 10}, {"PLZ", "S", 11, 5}}, false);
  ASSERT_EQ(importFixed("Anna      12345\r\nBernd         7\r\n"), 0);
  makeSpec("EXP.DB", {{"PLZ", "", 1, 6}, {"NAME", "", 8, 4}}, true);
  setNames("OUT.TXT", "F.DB");
  ASSERT_EQ(run(false), 0) << ::testing::PrintToString(codes());
  EXPECT_EQ(slurp(path("OUT.TXT")), " 12345 Anna\r\n     7 Bern\r\n");
}

TEST_F(TrFixedText, ExportOfUnknownFieldFails) {
  makeSpec("IMP.DB", {{"NAME", "A10", 1, 10}}, false);
  ASSERT_EQ(importFixed("Anna\r\n"), 0);
  makeSpec("EXP.DB", {{"NAME", "", 1, 10}, {"ORT", "", 11, 10}}, true);
  // Old content shows whether the failed export touched the file; ORT is in the layout but not in
  // F.DB.
  spit(path("OUT.TXT"), "old\n");
  setNames("OUT.TXT", "F.DB");
  EXPECT_EQ(run(false), ENGERR_INVALIDFIELDNAME);
  EXPECT_EQ(codes(), std::vector<uint16_t>{ENGERR_INVALIDFIELDNAME});
  EXPECT_EQ(slurp(path("OUT.TXT")), "old\n");
}

TEST_F(TrFixedText, MissingSpecTableFails) {
  // There is no makeSpec here, so the path is put into the request by hand, bounded by the size of
  // the array.
  std::snprintf(req_->specTable, sizeof req_->specTable, "%s", path("NONE.DB").c_str());
  EXPECT_NE(importFixed("x\r\n"), 0);
  EXPECT_FALSE(fs::exists(path("F.DB")));
}

} // namespace

namespace {

TEST_F(TrFixedText, RefusedNamesBecomeGeneric) {
  // A name the engine refuses (empty) becomes generic; the other stays.
  makeSpec("IMP.DB", {{"", "A3", 1, 3}, {"B", "A3", 4, 3}}, false);
  ASSERT_EQ(importFixed("abcdef\r\n"), 0) << ::testing::PrintToString(codes());
  TableDump d = dumpTable(path("F.DB"));
  ASSERT_EQ(d.fields.size(), 2u);
  EXPECT_STREQ(d.fields[0].name, "FELD001");
  EXPECT_STREQ(d.fields[1].name, "B");
}

} // namespace

namespace {

TEST_F(TrFixedText, WrongKindOfLayoutTable) {
  makeSpec("IMP.DB", {{"NAME", "A10", 1, 10}}, false);
  ASSERT_EQ(importFixed("Anna\r\n"), 0);
  spit(path("OUT.TXT"), "old\n");
  setNames("OUT.TXT", "F.DB");
  EXPECT_EQ(run(false), TE_NOTEXPORTSPEC); // an import layout given for an export
  EXPECT_EQ(slurp(path("OUT.TXT")), "old\n");
  makeSpec("EXP.DB", {{"NAME", "", 1, 10}}, true);
  // G.DB is a new name because F.DB exists from the first import and could not show that nothing
  // was made.
  EXPECT_EQ(importFixed("Anna\r\n", "G.DB"), TE_NOTIMPORTSPEC);
  EXPECT_FALSE(fs::exists(path("G.DB")));
}

} // namespace

namespace {

// Byte 0x81 in the OEM text is stored as 0xFC in the table and turned back on export. NAME starts
// at column 3, hence the two leading blanks; the unused end of its 8 columns is not written.
TEST_F(TrFixedText, OemTextBothWays) {
  makeSpec("IMP.DB", {{"NAME", "A10", 1, 10}}, false);
  req_->ansi = 0;
  ASSERT_EQ(importFixed("M\x81ller\r\n"), 0);
  EXPECT_EQ(rowsOf(dumpTable(path("F.DB"))), "M\xFCller\n");
  makeSpec("EXP.DB", {{"NAME", "", 3, 8}}, true);
  setNames("OUT.TXT", "F.DB");
  ASSERT_EQ(run(false), 0) << ::testing::PrintToString(codes());
  EXPECT_EQ(slurp(path("OUT.TXT")), "  M\x81ller\r\n");
}

TEST_F(TrFixedText, OverlongLineRefused) {
  makeSpec("IMP.DB", {{"NAME", "A10", 1, 10}}, false);
  EXPECT_EQ(importFixed("ok\r\n" + std::string(40000, 'x') + "\r\n"), TE_RECORDSIZE);
  EXPECT_FALSE(fs::exists(path("F.DB")));
  // The good first line must not leave a partial table or a work file, so only the layout and the
  // input may remain.
  EXPECT_EQ(files(), (std::vector<std::string>{"IMP.DB", "IN.TXT"}));
}

} // namespace

namespace {

// A request that is not silent and names no layout table takes the
// host's IMPORT.DB or EXPORT.DB: in the private alias's directory when the
// session has one, else in the working directory.
TEST_F(TrFixedText, HostLayoutTablesByName) {
  fs::create_directory(path("priv"));
  struct Case {
    const char *what;
    bool alias;
    const char *importSpec;
    const char *exportSpec;
  } cases[] = {
      {"private alias", true, "priv/IMPORT.DB", "priv/EXPORT.DB"},
      {"working directory", false, "IMPORT.DB", "EXPORT.DB"},
  };
  for (const Case &c : cases) {
    SrvSetAlias(SrvDefaultSession(), "PRIV", c.alias ? path("priv").c_str() : nullptr);
    makeSpec(c.importSpec, {{"NAME", "A6", 1, 6}, {"NR", "S", 7, 3}}, false);
    makeSpec(c.exportSpec, {{"NR", "", 1, 4}, {"NAME", "", 5, 6}}, true);
    // Cleared after both makeSpec calls, so that the run has to look for the host's tables by
    // name.
    req_->specTable[0] = 0;
    req_->silent = 0;
    fs::remove(path("F.DB"));
    ASSERT_EQ(importFixed("Anna    7\r\nBernd  12\r\n"), 0) << c.what << ::testing::PrintToString(codes());
    EXPECT_EQ(rowsOf(dumpTable(path("F.DB"))), "Anna|7\nBernd|12\n") << c.what;
    fs::remove(path("OUT.TXT"));
    setNames("OUT.TXT", "F.DB");
    ASSERT_EQ(run(false), 0) << c.what << ::testing::PrintToString(codes());
    EXPECT_EQ(slurp(path("OUT.TXT")), "   7Anna\r\n  12Bernd\r\n") << c.what;
    fs::remove(path(c.importSpec));
    fs::remove(path(c.exportSpec));
  }
  // With the alias gone and the loop's layouts removed, the last import finds no layout in either
  // place.
  SrvSetAlias(SrvDefaultSession(), "PRIV", nullptr);
  // Neither table there: the import fails and leaves no table.
  req_->specTable[0] = 0;
  fs::remove(path("F.DB"));
  EXPECT_NE(importFixed("Anna    7\r\n"), 0);
  EXPECT_FALSE(fs::exists(path("F.DB")));
}

// A layout of more records than the entry block holds (1985) is
// refused before anything is made.
TEST_F(TrFixedText, OversizedLayoutTableRefused) {
  std::vector<SpecRow> rows;
  // 1986 rows are one too many. Start columns cycle from 1 to 30 and the text line has 30
  // characters, so every field fits and only the count is wrong.
  for (int i = 0; i < 1986; ++i) rows.push_back({"F" + std::to_string(i), "A1", int16_t(i % 30 + 1), 1});
  makeSpec("BIG.DB", rows, false);
  EXPECT_EQ(importFixed("abcdefghijklmnopqrstuvwxyz0123\r\n"), TE_SPECTABLE);
  EXPECT_EQ(codes(), std::vector<uint16_t>{TE_SPECTABLE});
  EXPECT_FALSE(fs::exists(path("F.DB")));
}

} // namespace
