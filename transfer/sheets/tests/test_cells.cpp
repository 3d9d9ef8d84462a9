/* Cell addresses, block parsing and the naming of imported columns. */
#include "cvsheets/sheet_common.h"

#include <gtest/gtest.h>

using namespace cvsheets;

TEST(SheetsColumnLetters, Table) {
  // Letters count without a zero digit: 25 is Z, 26 is AA, and 255 is the last valid column, IV.
  // From 256 on the text is empty, so callers can tell an invalid column.
  struct {
    unsigned col;
    const char *text;
  } cases[] = {
      {0, "A"},   {1, "B"},   {25, "Z"},   {26, "AA"},  {27, "AB"}, {51, "AZ"}, {52, "BA"},
      {77, "BZ"}, {78, "CA"}, {254, "IU"}, {255, "IV"}, {256, ""},  {1000, ""},
  };
  for (auto &c : cases) EXPECT_EQ(ColumnLetters(c.col), c.text) << c.col;
  // The column comes first and both numbers start at zero: column 1, row 2 is B3.
  EXPECT_EQ(CellText(1, 2), "B3");
  EXPECT_EQ(CellText(255, 8191), "IV8192");
}

TEST(SheetsParseCellRange, Table) {
  // Expected corners are zero-based and matter only where rc is 0. Columns and rows are ordered
  // separately: IV1 with IU8192 keeps its rows but swaps its columns, giving 254 to 255 and 0 to
  // 8191. Column IV alone is valid, yet a block over all 256 columns is too big.
  struct Case {
    const char *from;
    const char *to;
    uint16_t rc;
    unsigned c1, r1, c2, r2;
  } cases[] = {
      {"A1", "C5", 0, 0, 0, 2, 4},
      {"C5", "A1", 0, 0, 0, 2, 4}, /* corners ordered */
      {"c5", "a1", 0, 0, 0, 2, 4}, /* lower case */
      {"B3", "B3", 0, 1, 2, 1, 2},
      {"IV1", "IU8192", 0, 254, 0, 255, 8191},
      {"AA10", "AZ12", 0, 26, 9, 51, 11},
      {"A1x", "B2", 0, 0, 0, 1, 1}, /* digits lead, the rest is ignored */
      {"A65536", "B1", 0, 0, 0, 1, 65535},
      {"", "A1", kErrCellOrder, 0, 0, 0, 0},
      {"A1", "", kErrCellOrder, 0, 0, 0, 0},
      {"1A", "B2", kErrCellOrder, 0, 0, 0, 0},
      {"A0", "B2", kErrCellOrder, 0, 0, 0, 0},
      {"AB", "B2", kErrCellOrder, 0, 0, 0, 0}, /* letters only */
      {"A", "B2", kErrCellOrder, 0, 0, 0, 0},
      {"A1", "IV10", kErrRangeTooBig, 0, 0, 0, 0}, /* all 256 columns */
      {"ZZ1", "A1", kErrRangeTooBig, 0, 0, 0, 0},  /* past IV: refused, not wrapped */
      {"IW1", "A1", kErrRangeTooBig, 0, 0, 0, 0},
      {"ABC1", "A1", kErrRangeTooBig, 0, 0, 0, 0},
      {"A65537", "A1", kErrRangeTooBig, 0, 0, 0, 0},
  };
  for (auto &c : cases) {
    // ParseCellRange changes its texts, so it gets copies and the messages show the table's
    // spelling.
    std::string from = c.from, to = c.to;
    CellRange r;
    uint16_t rc = ParseCellRange(from, to, r);
    EXPECT_EQ(rc, c.rc) << c.from << ":" << c.to;
    if (rc == 0) {
      EXPECT_EQ(r.firstCol, c.c1) << c.from;
      EXPECT_EQ(r.firstRow, c.r1) << c.from;
      EXPECT_EQ(r.lastCol, c.c2) << c.from;
      EXPECT_EQ(r.lastRow, c.r2) << c.from;
    }
  }
}

TEST(SheetsParseCellRange, UpperCasesTheTextsInPlace) {
  std::string from = "b2", to = "ab7";
  CellRange r;
  ASSERT_EQ(ParseCellRange(from, to, r), 0);
  EXPECT_EQ(from, "B2");
  EXPECT_EQ(to, "AB7");
}

TEST(SheetsColumnNames, FinishGivesNamesTypesAndCaps) {
  // Column 1 is left untouched: without a type it becomes text of width 1, and its name is built
  // from its one-based position, FELD002. Widths are cut to 255 for native tables and 254 for
  // dBASE.
  std::vector<ColumnGuess> cols(3);
  cols[0].name = "Preis";
  cols[0].type = kNatNumber;
  cols[2].type = kNatAlpha;
  cols[2].width = 400;
  FinishColumns(cols, TableKind::Native);
  EXPECT_EQ(cols[0].name, "Preis");
  EXPECT_EQ(cols[1].name, "FELD002");
  EXPECT_EQ(cols[1].type, kNatAlpha);
  EXPECT_EQ(cols[1].width, 1);
  EXPECT_EQ(cols[2].name, "FELD003");
  EXPECT_EQ(cols[2].width, 255);

  std::vector<ColumnGuess> db(1);
  db[0].type = kDbChar;
  db[0].width = 300;
  FinishColumns(db, TableKind::DBase);
  EXPECT_EQ(db[0].width, 254);
}

TEST(SheetsColumnNames, DuplicatesGetLettersOrGenericNames) {
  // Names are compared without regard to case, and the later duplicate gets the letter: NAME after
  // Name becomes NAMEA. With 10 characters in dBASE there is no room for a letter, so the earlier
  // column falls back to its generic name.
  struct Case {
    TableKind kind;
    std::vector<std::string> in, out;
  } cases[] = {
      {TableKind::Native, {"A", "B", "C"}, {"A", "B", "C"}},
      {TableKind::Native, {"Name", "Name", "Name"}, {"Name", "NameA", "NameB"}},
      {TableKind::Native, {"Name", "NAME"}, {"Name", "NAMEA"}},
      /* dBASE limit 10: a full-length duplicate renames the earlier one */
      {TableKind::DBase, {"ABCDEFGHIJ", "ABCDEFGHIJ"}, {"FELD001", "ABCDEFGHIJ"}},
      {TableKind::DBase, {"Ort", "Ort"}, {"Ort", "OrtA"}},
  };
  for (auto &c : cases) {
    std::vector<ColumnGuess> cols;
    for (auto &n : c.in) cols.push_back(ColumnGuess{n, kNatAlpha, 1, 0});
    ResolveDuplicateNames(cols, c.kind);
    std::vector<std::string> got;
    for (auto &g : cols) got.push_back(g.name);
    EXPECT_EQ(got, c.out);
  }
}

TEST(SheetsNumberText, TwelveSignificantDigits) {
  // Rounding to 12 digits hides binary noise such as 0.30000000000000004; a number with 15 digits
  // before the point switches to exponent form and loses its tail.
  EXPECT_EQ(NumberText(12), "12");
  EXPECT_EQ(NumberText(0.1 + 0.2), "0.3");
  EXPECT_EQ(NumberText(123456789012345.0), "1.23456789012e+14");
  EXPECT_EQ(NumberText(-2.5), "-2.5");
}
