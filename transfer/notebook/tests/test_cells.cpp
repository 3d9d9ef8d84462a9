// Cells, pages and ranges of a notebook: the range scan (pages named and by
// letters, empty pages, named blocks, passwords), page-qualified range
// texts, the format class by style, the column typing over several pages
// with a names row, and the cell stream that stacks the pages.
#include "nb_fixtures.h"

#include <gtest/gtest.h>

using namespace cvnotebook;
using namespace nbfix;
using cvsheets::kNatAlpha;
using cvsheets::kNatDate;
using cvsheets::kNatMoney;
using cvsheets::kNatNumber;
using cvsheets::kNatShort;

namespace {

std::string Ranges(const NbScan &s) {
  std::string out;
  for (const NamedRange &r : s.ranges) out += r.name + "=" + r.first + ".." + r.last + ";";
  return out;
}

/* Three pages of two columns and ten rows: page p, row r holds p * 100 + r
 * in column A and a label in column B; names in the first row of each. */
Bytes ThreePages() {
  Bytes b = Cat({Bof(), Mark(), Dims(0, 0, 0, 1, 2, 9)});
  for (unsigned p = 0; p < 3; ++p) {
    Append(b, PageBegin(p));
    if (p == 0) Append(b, PageName("Umsatz"));
    Append(b, Label(0, p, 0, p == 0 ? "Wert" : "Kopf"));
    Append(b, Label(1, p, 0, p == 0 ? "Text" : "Kopf2"));
    for (unsigned r = 1; r < 10; ++r) Append(b, Int(0, p, r, int16_t(p * 100 + r)));
    for (unsigned r = 1; r < 10; ++r) Append(b, Label(1, p, r, "t" + std::to_string(p) + std::to_string(r)));
    Append(b, PageEnd(p));
  }
  Append(b, Eof());
  return b;
}

} // namespace

TEST(NbScan, PagesNamedBlocksAndDimensions) {
  Bytes b = Cat({Bof(), Mark(), Dims(1, 0, 2, 3, 2, 40), Style(0x08), Style(0x30),
                 Named("LISTE", 0x10, {1, 0, 2, 3, 1, 9}), Named("ZELLE", 0, {2, 2, 4}),
                 Named("ANDERS", 0x20, {0, 0, 0}),
                 /* a named page */
                 PageBegin(0), PageName("Umsatz"), Int(1, 0, 4, 1), Int(3, 0, 1, 2), PageEnd(0),
                 /* a page without a name whose first record is a cell */
                 PageBegin(1), Int(5, 1, 7, 3), Int(2, 1, 9, 4), PageEnd(1),
                 /* an empty page without a name: it must not take the next page */
                 PageBegin(2), PageEnd(2),
                 /* an empty named page */
                 PageBegin(3), PageName("Leer"), PageEnd(3), Eof()});
  NbScan s;
  ASSERT_EQ(ScanNotebookBytes(b, "[Seite] ", s), 0);
  EXPECT_EQ(s.first, "A:B3");
  EXPECT_EQ(s.last, "C:D41");
  EXPECT_EQ(s.styles, (StyleTable{0x08, 0x30}));
  EXPECT_EQ(Ranges(s), "LISTE=A:B3..B:D10;ZELLE=C:C5..C:C5;"
                       "[Seite] Umsatz=Umsatz:B2..Umsatz:D5;"
                       "[Seite] B=B:C8..B:F10;"
                       "[Seite] C=C:IV8192..C:A1;"
                       "[Seite] Leer=Leer:IV8192..Leer:A1;");
  EXPECT_EQ(s.pageNames[0], "Umsatz");
  EXPECT_EQ(s.pageNames[1], "B");
  EXPECT_EQ(s.pageNames[3], "Leer");
}

TEST(NbScan, RefusedFiles) {
  struct Case {
    const char *what;
    Bytes bytes;
    uint16_t code;
  };
  const Case cases[] = {
      {"empty file", {}, cvsheets::kErrRead},
      {"no second record", Bof(), cvsheets::kErrRead},
      {"not a notebook", Cat({Rec(9, Zeros(4)), Eof()}), cvsheets::kErrBadInput},
      {"a later version", Cat({Rec(kNbBof, W({0x1002})), Mark(), Eof()}), cvsheets::kErrBadInput},
      {"password record 75", Cat({Bof(), Rec(kNbPassword, Zeros(16)), Eof()}), cvsheets::kErrPassword},
      {"password record 76 with a word", Cat({Bof(), Rec(kNbPassword2, W({1})), Eof()}),
       cvsheets::kErrPassword},
      {"76 with a zero word is no password", Cat({Bof(), Rec(kNbPassword2, W({0})), Eof()}), 0},
      {"a password record later is no password", Cat({Bof(), Mark(), Rec(kNbPassword, Zeros(4)), Eof()}), 0},
  };
  for (const Case &c : cases) {
    NbScan s;
    EXPECT_EQ(ScanNotebookBytes(c.bytes, "", s), c.code) << c.what;
  }
}

TEST(NbScan, StylesStopAtTheTablesSize) {
  Bytes b = Cat({Bof(), Mark()});
  for (unsigned i = 0; i < kNbMaxStyles + 3; ++i) Append(b, Style(uint8_t(i)));
  Append(b, Eof());
  NbScan s;
  ASSERT_EQ(ScanNotebookBytes(b, "", s), 0);
  EXPECT_EQ(s.styles.size(), kNbMaxStyles);
}

TEST(NbRange, LettersAndTexts) {
  const std::pair<const char *, int> letters[] = {{"A", 0}, {"z", 25},  {"AA", 26}, {"IV", 255},
                                                  {"", -1}, {"A1", -1}, {"ABC", -1}};
  for (auto [t, n] : letters) EXPECT_EQ(LettersToNumber(t), n) << t;
  EXPECT_EQ(NotebookCellText("Umsatz", 27, 4), "Umsatz:AB5");

  auto pageOf = [](const std::string &t) {
    const std::string p = PagePart(t);
    return p == "Umsatz" ? 0 : p == "Kosten" ? 1 : p == "C" ? 2 : -1;
  };
  struct Case {
    const char *from, *to;
    uint16_t code;
    NbBlock block;
  };
  const Case cases[] = {
      {"Umsatz:A1", "C:B10", 0, {0, 2, 0, 1, 0, 9}},
      {"C:B10", "Umsatz:A1", 0, {0, 2, 0, 1, 0, 9}}, /* corners ordered */
      {"A1", "C3", 0, {0, 0, 0, 2, 0, 2}},           /* no page: page 0 */
      {"Kosten:C3", "Unbekannt:D4", 0, {0, 1, 2, 3, 2, 3}},
      {"", "A1", cvsheets::kErrCellOrder, {}},
      {"Umsatz:A0", "Umsatz:B3", cvsheets::kErrCellOrder, {}},
      {"Umsatz:A", "Umsatz:B3", cvsheets::kErrCellOrder, {}},
      {"Umsatz:A1", "Umsatz:IV3", cvsheets::kErrRangeTooBig, {}},
  };
  for (const Case &c : cases) {
    NbBlock b;
    ASSERT_EQ(ParseNotebookRange(c.from, c.to, pageOf, b), c.code) << c.from << " " << c.to;
    if (c.code) continue;
    EXPECT_EQ(b.firstPage, c.block.firstPage) << c.from;
    EXPECT_EQ(b.lastPage, c.block.lastPage) << c.from;
    EXPECT_EQ(b.firstCol, c.block.firstCol) << c.from;
    EXPECT_EQ(b.lastCol, c.block.lastCol) << c.from;
    EXPECT_EQ(b.firstRow, c.block.firstRow) << c.from;
    EXPECT_EQ(b.lastRow, c.block.lastRow) << c.from;
  }
}

TEST(NbCells, FormatClassByStyle) {
  const StyleTable styles{0x08, 0x30, 0x65, 0x69, 0x6A, 0x04, 0x35, 0x15};
  struct Case {
    unsigned style;
    NumFormat f;
  };
  const Case cases[] = {{0, NumFormat::Plain},    {1, NumFormat::Date},
                        {2, NumFormat::Currency}, {3, NumFormat::Date},
                        {4, NumFormat::Date},     {5, NumFormat::Plain},
                        {6, NumFormat::Plain},    {7, NumFormat::Currency},
                        {8, NumFormat::Plain},    {9, NumFormat::Plain} /* beyond the table */,
                        {8191, NumFormat::Plain}};
  for (const Case &c : cases)
    EXPECT_EQ(StyleFormatClass(uint16_t(c.style << 3 | 2), &styles), c.f) << c.style;
  EXPECT_EQ(StyleFormatClass(1 << 3, nullptr), NumFormat::Plain);
}

TEST(NbCells, TypingOverPagesWithANamesRow) {
  const Bytes b = ThreePages();
  NbBlock block{0, 2, 0, 1, 0, 9};
  std::vector<ColumnGuess> cols;
  ASSERT_EQ(InferNotebookColumns(b, block, true, TableKind::Native, nullptr, cols), 0);
  ASSERT_EQ(cols.size(), 2u);
  /* The labels "Kopf" in the first row of pages B and C neither name nor
   * type the columns. */
  EXPECT_EQ(cols[0].name, "Wert");
  EXPECT_EQ(cols[0].type, kNatShort);
  EXPECT_EQ(cols[1].name, "Text");
  EXPECT_EQ(cols[1].type, kNatAlpha);
  EXPECT_EQ(cols[1].width, 3);
  /* Without the names row the labels are data: column A becomes text. */
  ASSERT_EQ(InferNotebookColumns(b, block, false, TableKind::Native, nullptr, cols), 0);
  EXPECT_EQ(cols[0].type, kNatAlpha);
  EXPECT_EQ(cols[0].name, "FELD001");
}

TEST(NbCells, TypingByStyleAndFormulas) {
  const StyleTable styles{0x08, 0x30};
  Bytes b = Cat({Bof(), Mark(), PageBegin(0), Num(0, 0, 0, 35000, 1 << 3 | 2), /* date by style 1 */
                 Num(1, 0, 0, 2.5, 2 << 3 | 2),                                /* currency by style 2 */
                 Formula(2, 0, 0, 0, true, true, 17),                          /* an integer result */
                 Formula(3, 0, 0, 0, true), String(3, 0, 0, "Text"),           /* a text result */
                 Formula(4, 0, 0, 0, true), Int(9, 0, 9, 1), /* a text result without STRING */
                 PageEnd(0), Eof()});
  NbBlock block{0, 0, 0, 4, 0, 0};
  std::vector<ColumnGuess> cols;
  ASSERT_EQ(InferNotebookColumns(b, block, false, TableKind::Native, &styles, cols), 0);
  EXPECT_EQ(cols[0].type, kNatDate);
  EXPECT_EQ(cols[1].type, kNatMoney);
  EXPECT_EQ(cols[2].type, kNatShort);
  EXPECT_EQ(cols[3].type, kNatAlpha);
  EXPECT_EQ(cols[3].width, 4);
  EXPECT_EQ(cols[4].width, 1) << "untyped: text of width 1";
  /* Without a style table nothing is a date or currency. */
  ASSERT_EQ(InferNotebookColumns(b, block, false, TableKind::Native, nullptr, cols), 0);
  EXPECT_EQ(cols[0].type, kNatNumber);
  EXPECT_EQ(cols[1].type, kNatNumber);

  NbCellStream s(b, block);
  ASSERT_EQ(s.Start(), 0);
  uint32_t index;
  unsigned col;
  NbCell c;
  const uint16_t fieldTypes[] = {cvsheets::kFldDate, cvsheets::kFldFloat, cvsheets::kFldShort,
                                 cvsheets::kFldText, cvsheets::kFldText};
  std::vector<std::string> got;
  while (s.Next(index, col, c) == 1) {
    PutValue v = PutNotebookValue(fieldTypes[col], c, &styles, cvsheets::DefaultSheetTextFormats());
    std::string value = v.kind == PutValue::Text      ? v.text
                        : v.kind == PutValue::Date    ? std::to_string(v.date)
                        : v.kind == PutValue::Integer ? std::to_string(v.integer)
                                                      : cvsheets::NumberText(v.number);
    got.push_back(std::to_string(col) + ":" + std::to_string(v.kind) + ":" + value);
  }
  /* Kinds: 0 blank, 1 text, 2 date, 3 integer, 4 double. */
  EXPECT_EQ(got, (std::vector<std::string>{"0:2:" + std::to_string(35000 + cvsheets::kDayOffset), "1:4:2.5",
                                           "2:3:17", "3:1:Text", "4:0:0"}));
}

TEST(NbCells, StreamStacksThePages) {
  /* The block A:A1..C:B10 (three pages, two columns, ten rows): the cells
   * of page B land in records 10 to 19 (11 to 20 counted from 1). */
  const Bytes b = ThreePages();
  NbBlock block{0, 2, 0, 1, 0, 9};
  NbCellStream s(b, block);
  ASSERT_EQ(s.Start(), 0);
  uint32_t index;
  unsigned col;
  NbCell c;
  std::vector<uint32_t> pageB;
  unsigned n = 0;
  while (s.Next(index, col, c) == 1) {
    ++n;
    if (c.page == 1) pageB.push_back(index);
  }
  EXPECT_EQ(n, 60u);
  ASSERT_EQ(pageB.size(), 20u);
  EXPECT_EQ(*std::min_element(pageB.begin(), pageB.end()), 10u);
  EXPECT_EQ(*std::max_element(pageB.begin(), pageB.end()), 19u);
}

TEST(NbCells, UnreadableObjectFailsTypingAndStream) {
  /* A type-104 object between the cells: what follows it cannot be reached,
   * so the import must not report success. */
  Bytes b =
      Cat({Bof(), Int(0, 0, 0, 1), Object(803, Cat({ObjHead(104), Zeros(30)}), 0), Int(0, 0, 1, 2), Eof()});
  NbBlock block{0, 0, 0, 0, 0, 1};
  std::vector<ColumnGuess> cols;
  EXPECT_EQ(InferNotebookColumns(b, block, false, TableKind::Native, nullptr, cols), cvsheets::kErrBadInput);
  NbCellStream s(b, block);
  ASSERT_EQ(s.Start(), 0);
  uint32_t index;
  unsigned col;
  NbCell c;
  EXPECT_EQ(s.Next(index, col, c), 1);
  EXPECT_EQ(s.Next(index, col, c), int(cvsheets::kErrBadInput));
}
