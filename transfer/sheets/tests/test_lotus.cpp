/* DOS worksheets: record framing, the range scan, cell decoding, the
 * typing rules per record type, the values put into fields, the writer. */
#include "cvsheets/lotus.h"
#include "sheet_fixtures.h"

#include <gtest/gtest.h>

using namespace cvsheets;
using namespace fixture;

TEST(SheetsLotusFormat, DateAndCurrencyBytes) {
  // The top bit does not count: 0x72 and 0xF2 are both dates, 0x22 and 0xA2 both currency. Within
  // the 0x70 group only some low digits are dates; 0x71 and 0x75 stay plain.
  struct {
    uint8_t f;
    NumFormat cls;
  } cases[] = {
      {0x72, NumFormat::Date},     {0xF2, NumFormat::Date},     {0x73, NumFormat::Date},
      {0x74, NumFormat::Date},     {0x79, NumFormat::Date},     {0xFA, NumFormat::Date},
      {0x75, NumFormat::Plain},    {0x71, NumFormat::Plain},    {0x22, NumFormat::Currency},
      {0xA2, NumFormat::Currency}, {0x2F, NumFormat::Currency}, {0xF1, NumFormat::Plain},
      {0xFF, NumFormat::Plain},    {0x02, NumFormat::Plain},    {0x12, NumFormat::Plain},
  };
  for (auto &c : cases) EXPECT_EQ(LotusFormatClass(c.f), c.cls) << std::hex << int(c.f);
}

TEST(SheetsLotusRecords, FramingAndOverlongRecords) {
  Bytes big = Rec(14, Bytes(2100, 7));
  // In order: a normal BOF, a record whose 2100 bytes exceed the limit, a cell that shows reading
  // is in step again, an EOF without data, and one stray byte.
  Bytes file = Cat({WBof(), big, WInteger(0, 0, 5), Rec(1, {}), Bytes{0x10}});
  SheetReader r(file);
  SheetRecord rec;
  ASSERT_TRUE(r.Read(rec));
  EXPECT_EQ(rec.type, 0);
  EXPECT_EQ(rec.length, 2);
  ASSERT_TRUE(r.Read(rec)); /* over 2080 bytes: passed over as type 0 */
  EXPECT_EQ(rec.type, 0);
  // A BOF is type 0 too, so only length 0 tells a record passed over from a real BOF.
  EXPECT_EQ(rec.length, 0);
  ASSERT_TRUE(r.Read(rec));
  EXPECT_EQ(rec.type, kWksInteger);
  EXPECT_EQ(rec.data[rec.length], 0); /* a zero byte behind the data */
  ASSERT_TRUE(r.Read(rec));           /* EOF: zero length is success */
  EXPECT_EQ(rec.type, kWksEof);
  EXPECT_FALSE(r.Read(rec)); /* one byte left: the header cannot be read */

  /* data running past the end of the file is passed over too */
  Bytes cut = Cat({WBof(), WNumber(0, 0, 1.5)});
  // The header still promises the full data but three bytes are missing. Read reports success with
  // type 0 once and only the next call fails, so a loop over records must cope with type 0 in
  // between.
  cut.resize(cut.size() - 3);
  SheetReader r2(cut);
  ASSERT_TRUE(r2.Read(rec));
  ASSERT_TRUE(r2.Read(rec));
  EXPECT_EQ(rec.type, 0);
  EXPECT_FALSE(r2.Read(rec));
}

TEST(SheetsLotusCells, DecodeAndLies) {
  SheetRecord rec;
  SheetCell c;
  // A cell record starts with a format byte and two bytes each for column and row, then the value.
  // An integer therefore needs 7 bytes and a number 13; the short cases have 6 and 8. A WT1 label
  // states its length, here 40 with 2 characters present, and is refused. In the other formats a
  // label may lack its closing zero.
  struct Case {
    const char *what;
    Bytes record;
    SheetType type;
    bool ok;
  } cases[] = {
      {"integer", WInteger(3, 9, -7), SheetType::WK1, true},
      {"short integer", Rec(13, Bytes{0xF1, 3, 0, 9, 0, 1}), SheetType::WK1, false},
      {"short number", Rec(14, Bytes{0xF1, 3, 0, 9, 0, 1, 2, 3}), SheetType::WK1, false},
      {"no header", Rec(12, Bytes{0xF1, 3}), SheetType::WK1, false},
      {"wt1 label", WLabel(1, 2, "abc", true), SheetType::WT1, true},
      {"wt1 label length lies", Rec(15, Bytes{0xF1, 1, 0, 2, 0, '\'', 40, 'a', 'b'}), SheetType::WT1, false},
      {"label without zero", Rec(15, Bytes{0xF1, 1, 0, 2, 0, '\'', 'a', 'b'}), SheetType::WKS, true},
  };
  for (auto &k : cases) {
    SCOPED_TRACE(k.what);
    SheetReader r(k.record);
    ASSERT_TRUE(r.Read(rec)) << k.what;
    EXPECT_EQ(DecodeSheetCell(rec, k.type, c), k.ok) << k.what;
  }
  Bytes intRec = WInteger(3, 9, -7);
  SheetReader r(intRec);
  r.Read(rec);
  ASSERT_TRUE(DecodeSheetCell(rec, SheetType::WK1, c));
  EXPECT_EQ(c.col, 3);
  EXPECT_EQ(c.row, 9);
  EXPECT_EQ(c.integer, -7);
  // The reader puts a zero behind the data, which ends this label although the record has none of
  // its own.
  Bytes labelRec = Rec(15, Bytes{0xF1, 1, 0, 2, 0, '\'', 'a', 'b'});
  SheetReader r2(labelRec);
  r2.Read(rec);
  ASSERT_TRUE(DecodeSheetCell(rec, SheetType::WKS, c));
  EXPECT_EQ(c.text, "ab"); /* ends at the record's end */
}

TEST(SheetsLotusRanges, Scan) {
  // KOSTEN comes under record type 71 and is listed like the other names. The records of type 2
  // and 7 around the RANGE are skipped. The integer cell ends the scan, which is why SPAET is left
  // out.
  Bytes withNames = Cat({WBof(), Rec(2, Bytes{0, 0}), WRange(0, 0, 4, 99), Rec(7, Bytes(10, 0)),
                         WName("UMSATZ", 1, 2, 3, 9), WName("KOSTEN", 0, 0, 0, 0, false, 71),
                         WInteger(0, 0, 1), WName("SPAET", 0, 0, 1, 1), WEof()});
  RangeScan scan;
  ASSERT_EQ(ScanSheetRanges(withNames, SheetType::WK1, scan), 0);
  EXPECT_EQ(scan.first, "A1");
  EXPECT_EQ(scan.last, "E100");
  ASSERT_EQ(scan.ranges.size(), 2u); /* names after the first cell are not listed */
  EXPECT_EQ(scan.ranges[0].name, "UMSATZ");
  EXPECT_EQ(scan.ranges[0].first, "B3");
  EXPECT_EQ(scan.ranges[0].last, "D10");
  EXPECT_EQ(scan.ranges[1].name, "KOSTEN");

  /* WT1 names carry a length byte */
  Bytes wt1 = Cat({WBof(0x5120), WRange(0, 0, 1, 1), WName("Liste", 0, 0, 1, 1, true), WEof()});
  RangeScan s1;
  // The sheet type passed in chooses how the name bytes are read, so it must match the file.
  ASSERT_EQ(ScanSheetRanges(wt1, SheetType::WT1, s1), 0);
  ASSERT_EQ(s1.ranges.size(), 1u);
  EXPECT_EQ(s1.ranges[0].name, "Liste");

  /* texts already given stay; no names gives just the head */
  RangeScan given;
  // Without the given text the scan would put A1 here. The last corner is still empty and is
  // filled from the RANGE record, whose end at column 2, row 2 is C3.
  given.first = "C3";
  ASSERT_EQ(
      ScanSheetRanges(Cat({WBof(), WRange(0, 0, 2, 2), WInteger(0, 0, 1), WEof()}), SheetType::WKS, given),
      0);
  EXPECT_EQ(given.first, "C3");
  EXPECT_EQ(given.last, "C3");
  // listed is set even when no name was found, so an empty list can be told from a scan not yet
  // made.
  EXPECT_TRUE(given.listed);
  EXPECT_TRUE(given.ranges.empty());
}

TEST(SheetsLotusRanges, Errors) {
  // Running out of records before RANGE gives kErrRead; running out after it, among the names,
  // gives kErrBadInput. In the text file the length field reads "t " as 0x2074, or 8308, so the
  // record is passed over as type 0 with length 0. That must not count as a BOF, and neither may
  // the over-long first record of type 0. After a valid BOF such a record is merely skipped.
  struct Case {
    const char *what;
    Bytes file;
    uint16_t rc;
  } cases[] = {
      {"empty", Bytes{}, kErrRead},
      {"no BOF first", Cat({WRange(0, 0, 1, 1), WBof(), WEof()}), kErrBadInput},
      {"password", Cat({WBof(), Rec(75, Bytes{1, 2, 3, 4}), WRange(0, 0, 1, 1)}), kErrPassword},
      {"no RANGE", Cat({WBof(), WInteger(0, 0, 1), WEof()}), kErrBadInput},
      {"BOF alone", WBof(), kErrRead},
      {"text file", Bytes{'n', 'o', 't', ' ', 'a', ' ', 's', 'h', 'e', 'e', 't'}, kErrBadInput},
      {"over-long first record", Cat({Rec(0, Bytes(3000, 0)), WRange(0, 0, 1, 1), WEof()}), kErrBadInput},
      {"short RANGE", Cat({WBof(), Rec(6, Bytes{0, 0, 0, 0}), WEof()}), kErrBadInput},
      {"short NAME", Cat({WBof(), WRange(0, 0, 1, 1), Rec(11, Bytes(10, 'A')), WEof()}), kErrBadInput},
      {"file ends in the names", Cat({WBof(), WRange(0, 0, 1, 1), WName("A", 0, 0, 0, 0)}), kErrBadInput},
      {"record over 2080 bytes skipped", Cat({WBof(), Rec(3, Bytes(3000, 1)), WRange(0, 0, 1, 1), WEof()}),
       0},
  };
  for (auto &c : cases) {
    RangeScan scan;
    EXPECT_EQ(ScanSheetRanges(c.file, SheetType::WK1, scan), c.rc) << c.what;
  }
}

TEST(SheetsLotusTyping, IntegerTable) {
  const NumFormat D = NumFormat::Date, C = NumFormat::Currency, P = NumFormat::Plain;
  // type and width are the guess before the cell, with type 0 for a column without values so far;
  // the out fields are the guess after it. A date meeting a number turns the column into text of
  // at least 15 characters, and a larger width is kept: dBASE 20 stays 20, native 40 stays 40.
  // dBASE guesses have no money type, so currency becomes a float.
  struct Case {
    TableKind kind;
    uint16_t type, width;
    NumFormat f;
    uint16_t outType, outWidth, outDec;
  } cases[] = {
      {TableKind::Native, 0, 0, D, kNatDate, 0, 0},
      {TableKind::Native, 0, 0, C, kNatMoney, 0, 0},
      {TableKind::Native, 0, 0, P, kNatShort, 0, 0},
      {TableKind::DBase, 0, 0, D, kDbDate, 0, 0},
      {TableKind::DBase, 0, 0, C, kDbFloat, 5, 0},
      {TableKind::DBase, 0, 0, P, kDbFloat, 5, 0},
      {TableKind::Native, kNatDate, 0, D, kNatDate, 0, 0},
      {TableKind::Native, kNatDate, 0, C, kNatAlpha, 15, 0},
      {TableKind::Native, kNatDate, 0, P, kNatAlpha, 15, 0},
      {TableKind::Native, kNatMoney, 0, D, kNatAlpha, 15, 0},
      {TableKind::Native, kNatMoney, 0, C, kNatMoney, 0, 0},
      {TableKind::Native, kNatMoney, 0, P, kNatNumber, 0, 0},
      {TableKind::Native, kNatShort, 0, D, kNatAlpha, 15, 0},
      {TableKind::Native, kNatShort, 0, C, kNatShort, 0, 0},
      {TableKind::Native, kNatNumber, 0, P, kNatNumber, 0, 0},
      {TableKind::DBase, kDbFloat, 5, P, kDbFloat, 5, 0},
      {TableKind::DBase, kDbFloat, 20, D, kDbChar, 20, 0},
      {TableKind::Native, kNatAlpha, 3, P, kNatAlpha, 15, 0},
      {TableKind::Native, kNatAlpha, 40, D, kNatAlpha, 40, 0},
      {TableKind::Native, kNatAlpha, 3, C, kNatAlpha, 3, 0}, /* TEXT + C: unchanged */
  };
  for (auto &c : cases) {
    ColumnGuess g{"", c.type, c.width, 0};
    // One call folds one cell into the guess, so the order of cells matters: money followed by a
    // plain integer gives kNatNumber, a plain integer followed by money stays kNatShort.
    LotusFoldCell(g, kWksInteger, c.f, 0, c.kind);
    EXPECT_EQ(g.type, c.outType) << std::hex << c.type << " " << int(c.f);
    EXPECT_EQ(g.width, c.outWidth) << std::hex << c.type << " " << int(c.f);
    EXPECT_EQ(g.decimals, c.outDec) << std::hex << c.type << " " << int(c.f);
  }
}

TEST(SheetsLotusTyping, NumberLabelAndBlankTable) {
  const NumFormat D = NumFormat::Date, C = NumFormat::Currency, P = NumFormat::Plain;
  // As in the integer table, with the record type and label length added. A NUMBER record lifts
  // kNatShort to kNatNumber and dBASE 5/0 to 20/4, since fractions may come. A label sets the
  // width to the largest of its own length, the width so far and, where numbers came before, 15. A
  // blank changes nothing, not even an undecided type.
  struct Case {
    TableKind kind;
    uint16_t rec;
    uint16_t type, width, dec;
    NumFormat f;
    size_t len;
    uint16_t outType, outWidth, outDec;
  } cases[] = {
      {TableKind::Native, kWksNumber, 0, 0, 0, D, 0, kNatDate, 0, 0},
      {TableKind::Native, kWksNumber, 0, 0, 0, C, 0, kNatMoney, 0, 0},
      {TableKind::Native, kWksNumber, 0, 0, 0, P, 0, kNatNumber, 0, 0},
      {TableKind::DBase, kWksNumber, 0, 0, 0, C, 0, kDbFloat, 20, 4},
      {TableKind::DBase, kWksNumber, 0, 0, 0, P, 0, kDbFloat, 20, 4},
      {TableKind::Native, kWksNumber, kNatShort, 0, 0, D, 0, kNatAlpha, 15, 0},
      {TableKind::Native, kWksNumber, kNatShort, 0, 0, C, 0, kNatNumber, 0, 0},
      {TableKind::Native, kWksNumber, kNatShort, 0, 0, P, 0, kNatNumber, 0, 0},
      {TableKind::DBase, kWksNumber, kDbFloat, 5, 0, P, 0, kDbFloat, 20, 4},
      {TableKind::DBase, kWksNumber, kDbFloat, 5, 0, C, 0, kDbFloat, 20, 4},
      {TableKind::Native, kWksNumber, kNatDate, 0, 0, D, 0, kNatDate, 0, 0},
      {TableKind::Native, kWksNumber, kNatDate, 0, 0, P, 0, kNatAlpha, 15, 0},
      {TableKind::Native, kWksNumber, kNatNumber, 0, 0, D, 0, kNatAlpha, 15, 0},
      {TableKind::Native, kWksNumber, kNatNumber, 0, 0, C, 0, kNatNumber, 0, 0},
      {TableKind::Native, kWksNumber, kNatMoney, 0, 0, P, 0, kNatNumber, 0, 0},
      {TableKind::Native, kWksNumber, kNatMoney, 0, 0, C, 0, kNatMoney, 0, 0},
      {TableKind::Native, kWksNumber, kNatAlpha, 4, 0, C, 0, kNatAlpha, 15, 0}, /* TEXT + C widens */
      {TableKind::Native, kWksLabel, 0, 0, 0, P, 40, kNatAlpha, 40, 0},
      {TableKind::Native, kWksLabel, kNatNumber, 0, 0, P, 0, kNatAlpha, 15, 0}, /* numbers seen must fit */
      {TableKind::Native, kWksLabel, kNatAlpha, 3, 0, P, 2, kNatAlpha, 3, 0},
      {TableKind::DBase, kWksLabel, kDbChar, 30, 0, P, 12, kDbChar, 30, 0},
      {TableKind::Native, kWksLabel, 0, 0, 0, P, 300, kNatAlpha, 300, 0}, /* capped later */
      {TableKind::Native, kWksBlank, 0, 0, 0, P, 0, 0, 0, 0},
      {TableKind::Native, kWksBlank, kNatShort, 0, 0, D, 0, kNatShort, 0, 0},
  };
  for (auto &c : cases) {
    ColumnGuess g{"", c.type, c.width, c.dec};
    // No upper limit applies here: a label of 300 gives width 300, and FinishColumns cuts it once
    // all cells are folded.
    LotusFoldCell(g, c.rec, c.f, c.len, c.kind);
    EXPECT_EQ(g.type, c.outType) << c.rec << " " << std::hex << c.type << " " << int(c.f);
    EXPECT_EQ(g.width, c.outWidth) << c.rec << " " << std::hex << c.type << " " << int(c.f);
    EXPECT_EQ(g.decimals, c.outDec) << c.rec << " " << std::hex << c.type << " " << int(c.f);
  }
}

namespace {

// Parses the block, runs the column scan and returns the guesses. Without rcOut the scan must
// succeed; with it the code is handed over unchecked, and the caller has to test it before using
// the columns.
std::vector<ColumnGuess> Infer(const Bytes &file, SheetType type, const char *from, const char *to,
                               bool names, TableKind kind, uint16_t *rcOut = nullptr) {
  // ParseCellRange needs strings it can change, not the literals passed in.
  std::string a = from, b = to;
  CellRange block;
  EXPECT_EQ(ParseCellRange(a, b, block), 0);
  std::vector<ColumnGuess> cols;
  uint16_t rc = InferSheetColumns(file, type, block, names, kind, cols);
  if (rcOut)
    *rcOut = rc;
  else
    EXPECT_EQ(rc, 0);
  return cols;
}

} // namespace

TEST(SheetsLotusImport, ColumnScanEdgeCases) {
  /* A: all blank; B: integers and one date integer; C: money then plain;
   * D: plain then money; E: a 40-character label; F: 300 characters. */
  std::string l40(40, 'x'), l300(250, 'y');
  Bytes file =
      Cat({WBof(), WRange(0, 0, 5, 2), WBlank(0, 0), WInteger(1, 0, 5), WInteger(2, 0, 5, 0xA2),
           WInteger(3, 0, 5), WLabel(4, 0, l40), WLabel(5, 0, l300 + std::string(50, 'z')), WBlank(0, 1),
           WInteger(1, 1, 200, 0xF2), WInteger(2, 1, 6), WInteger(3, 1, 6, 0xA2), WEof()});
  auto cols = Infer(file, SheetType::WK1, "A1", "F3", false, TableKind::Native);
  ASSERT_EQ(cols.size(), 6u);
  EXPECT_EQ(cols[0].type, kNatAlpha);
  EXPECT_EQ(cols[0].width, 1);
  EXPECT_EQ(cols[0].name, "FELD001");
  EXPECT_EQ(cols[1].type, kNatAlpha);
  // The plain 5 first makes column B a short, then the date in row 1 turns it into text of width
  // 15, and the later integer cannot turn it back.
  EXPECT_EQ(cols[1].width, 15);
  EXPECT_EQ(cols[2].type, kNatNumber);
  // Column D is C in reverse: the short is settled first and currency does not change it.
  EXPECT_EQ(cols[3].type, kNatShort);
  EXPECT_EQ(cols[4].width, 40);
  EXPECT_EQ(cols[5].width, 255); /* a label over 255 characters */

  /* dBASE: integers 5/0, then a NUMBER makes 20/4 */
  Bytes db = Cat({WBof(), WRange(0, 0, 0, 2), WInteger(0, 0, 1), WInteger(0, 1, 2), WEof()});
  // The block reaches row 3 but only two rows hold cells; the empty row leaves the guess alone.
  auto c1 = Infer(db, SheetType::WKS, "A1", "A3", false, TableKind::DBase);
  EXPECT_EQ(c1[0].type, kDbFloat);
  EXPECT_EQ(c1[0].width, 5);
  EXPECT_EQ(c1[0].decimals, 0);
  Bytes db2 = Cat({WBof(), WRange(0, 0, 0, 2), WInteger(0, 0, 1), WNumber(0, 1, 2.5), WEof()});
  auto c2 = Infer(db2, SheetType::WKS, "A1", "A3", false, TableKind::DBase);
  EXPECT_EQ(c2[0].width, 20);
  EXPECT_EQ(c2[0].decimals, 4);
}

TEST(SheetsLotusImport, NamesRowFormulasAndOrder) {
  // The BOF is the same for all four types, so reading is led by the type argument alone. Only the
  // WT1 texts are laid out differently, which wt1 passes on to the fixtures.
  for (SheetType t : {SheetType::WKS, SheetType::WK1, SheetType::WKT, SheetType::WT1}) {
    bool wt1 = t == SheetType::WT1;
    Bytes file = Cat({WBof(), WRange(0, 0, 2, 3), WLabel(0, 0, "Name", wt1), WNumber(1, 0, 7),
                      WLabel(2, 0, "Name", wt1),
                      /* cells out of order, a text formula with its STRING, one without */
                      WFormula(0, 2, 0, true), WString(0, 2, "Formeltext", wt1), WLabel(0, 1, "abc", wt1),
                      WFormula(1, 1, 2.5, false), WFormula(2, 1, 0, true), WInteger(2, 2, 4),
                      WInteger(9, 9, 1), /* right of and below the block: ends the scan */
                      WLabel(0, 3, std::string(80, 'q'), wt1), WEof()});
    // With names set, row 0 supplies the names. Column 1 has a number there and keeps its generic
    // name; column 2 repeats "Name" and becomes NameA.
    auto cols = Infer(file, t, "A1", "C3", true, TableKind::Native);
    ASSERT_EQ(cols.size(), 3u);
    EXPECT_EQ(cols[0].name, "Name");
    EXPECT_EQ(cols[1].name, "FELD002");
    EXPECT_EQ(cols[2].name, "NameA");
    EXPECT_EQ(cols[0].type, kNatAlpha);
    EXPECT_EQ(cols[0].width, 10);        /* the formula text */
    EXPECT_EQ(cols[1].type, kNatNumber); /* the number in the names row typed it too */
    // The label used as a name does not type its column, or this would be text; the formula
    // without a STRING does not either, which leaves the integer to decide.
    EXPECT_EQ(cols[2].type, kNatShort);

    /* the data rows as the import step sees them */
    CellRange data{0, 2, 1, 2};
    // The block is columns 0 to 2 and rows 1 to 2, as CellRange takes both columns before both
    // rows. Row numbers reach the callback counted from the block's start, so sheet row 2 arrives
    // as 1.
    std::vector<std::tuple<unsigned, unsigned, PutValue>> got;
    SheetTextFormats fmt = DefaultSheetTextFormats();
    ASSERT_EQ(ReadSheetCells(file, t, data,
                             [&](unsigned r, unsigned c, const SheetCell &cell) {
                               // The guessed type is first mapped to a field type, which then
                               // decides how the cell's value is converted.
                               got.emplace_back(r, c, PutSheetValue(LogicalTypeOf(cols[c].type), cell, fmt));
                               return true;
                             }),
              0);
    // Cells arrive in file order, not sorted: the formula of sheet row 2 comes before the label of
    // row 1. A caller must place each value by its row and column.
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[0], std::make_tuple(1u, 0u, PutValue::MakeText("Formeltext")));
    EXPECT_EQ(got[1], std::make_tuple(0u, 0u, PutValue::MakeText("abc")));
    EXPECT_EQ(got[2], std::make_tuple(0u, 1u, PutValue::MakeDouble(2.5)));
    EXPECT_EQ(got[3], std::make_tuple(0u, 2u, PutValue::MakeBlank())); /* no STRING follows */
    EXPECT_EQ(got[4], std::make_tuple(1u, 2u, PutValue::MakeInt(4)));
  }
}

/* The spreadsheet program writes other records (0x9D and the like) between
 * a text formula and its STRING: the STRING is still its text; a cell
 * before any STRING leaves the formula without one. */
TEST(SheetsLotusImport, StringFoundPastRecordsBetween) {
  for (SheetType t : {SheetType::WK1, SheetType::WT1}) {
    bool wt1 = t == SheetType::WT1;
    Bytes file = Cat({WBof(), WRange(0, 0, 0, 2), WFormula(0, 0, 0, true), Rec(0x9D, Bytes{1, 2, 3}),
                      Rec(0x9C, Bytes{4}), WString(0, 0, "Formeltext", wt1), WFormula(0, 1, 0, true),
                      Rec(0x9D, Bytes{1}), WInteger(0, 2, 4), WString(0, 1, "zu spaet", wt1), WEof()});
    // Column 0 only, rows 0 to 2.
    CellRange block{0, 0, 0, 2};
    std::vector<std::pair<unsigned, PutValue>> got;
    SheetTextFormats fmt = DefaultSheetTextFormats();
    ASSERT_EQ(ReadSheetCells(file, t, block,
                             [&](unsigned r, unsigned, const SheetCell &cell) {
                               got.emplace_back(r, PutSheetValue(kFldText, cell, fmt));
                               return true;
                             }),
              0);
    // Three cells, not four: a STRING does not count as a cell, and the late one neither adds an
    // entry nor fills in the formula it names.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], std::make_pair(0u, PutValue::MakeText("Formeltext")));
    EXPECT_EQ(got[1], std::make_pair(1u, PutValue::MakeBlank()));
    EXPECT_EQ(got[2], std::make_pair(2u, PutValue::MakeText("4")));
  }
}

TEST(SheetsLotusImport, LyingCellIsRefused) {
  // The NUMBER record has one byte of its value instead of eight. One such cell fails the whole
  // scan rather than being left out.
  Bytes file = Cat({WBof(), WRange(0, 0, 0, 0), Rec(14, Bytes{0xF1, 0, 0, 0, 0, 1}), WEof()});
  uint16_t rc = 0;
  Infer(file, SheetType::WK1, "A1", "A1", false, TableKind::Native, &rc);
  EXPECT_EQ(rc, kErrBadInput);
  // The file starts with RANGE, so it is refused for its missing BOF before any column is judged.
  Bytes notSheet = Cat({WRange(0, 0, 0, 0), WEof()});
  Infer(notSheet, SheetType::WK1, "A1", "A1", false, TableKind::Native, &rc);
  EXPECT_EQ(rc, kErrBadInput);
}

TEST(SheetsLotusValues, PutByFieldType) {
  // Fills both number fields; the record type decides which one PutSheetValue reads, so a case
  // sets the other to 0.
  auto cell = [](uint16_t type, uint8_t fmt, int16_t i, double d, const char *text = "") {
    SheetCell c;
    c.type = type;
    c.format = fmt;
    c.integer = i;
    c.number = d;
    c.text = text;
    return c;
  };
  SheetTextFormats fmt = DefaultSheetTextFormats();
  // Replaces the money formatter to make its use visible. Only a currency cell going into a text
  // field passes through it; in a float field the bare number 2.25 arrives.
  fmt.money = [](double d) { return "DM " + NumberText(d); };
  // Early dates add 693595, so 2 gives 693597. After February 1900 the sum is one less, because
  // the sheets count a 29 February 1900 that never existed: 30000 gives 693594 + 30000 = 723594,
  // 18 February 1982. Fractions are cut, not rounded: 3.7 counts as day 3 and 36585.9 as 36585.
  struct Case {
    const char *what;
    uint16_t field;
    SheetCell c;
    PutValue want;
  } cases[] = {
      {"int date text", kFldText, cell(kWksInteger, 0xF2, 30000, 0), PutValue::MakeText("02/18/1982")},
      {"int date", kFldDate, cell(kWksInteger, 0xF2, 2, 0), PutValue::MakeDate(693597)}, /* 2 January 1900 */
      {"int money text", kFldText, cell(kWksInteger, 0xA2, 5, 0), PutValue::MakeText("DM 5")},
      {"int text", kFldText, cell(kWksInteger, 0xF1, -5, 0), PutValue::MakeText("-5")},
      {"int float", kFldFloat, cell(kWksInteger, 0xF1, 9, 0), PutValue::MakeDouble(9)},
      {"int short", kFldShort, cell(kWksInteger, 0xF1, 9, 0), PutValue::MakeInt(9)},
      {"num date text", kFldText, cell(kWksNumber, 0x72, 0, 36585.9), PutValue::MakeText("02/29/2000")},
      {"num date", kFldDate, cell(kWksNumber, 0xF2, 0, 3.7), PutValue::MakeDate(693598)},
      {"num money", kFldFloat, cell(kWksNumber, 0xA2, 0, 2.25), PutValue::MakeDouble(2.25)},
      {"num text", kFldText, cell(kWksNumber, 0xF1, 0, 0.5), PutValue::MakeText("0.5")},
      {"label", kFldText, cell(kWksLabel, 0xF1, 0, 0, "Haus"), PutValue::MakeText("Haus")},
      {"blank", kFldText, cell(kWksBlank, 0xF1, 0, 0), PutValue::MakeBlank()},
  };
  for (auto &c : cases) EXPECT_EQ(PutSheetValue(c.field, c.c, fmt), c.want) << c.what;
  // The engine counts days from 1 January of year 1, which is day 1.
  EXPECT_EQ(EngineDateText(1), "01/01/0001");
  EXPECT_EQ(EngineDateText(693594 + 1), "12/31/1899"); /* day 1 of the DOS sheets' count */
}

TEST(SheetsLotusWriter, BytesPerFormat) {
  // The version is given as the bytes in the file, low byte first: "2051" is 0x5120.
  struct Case {
    SheetType t;
    const char *version;
  } cases[] = {
      {SheetType::WKS, "0404"},
      {SheetType::WK1, "0604"},
      {SheetType::WKT, "0B0A"},
      {SheetType::WT1, "2051"},
  };
  for (auto &c : cases) {
    SheetWriter w;
    ASSERT_TRUE(w.Begin(c.t));
    // The last column and last row, written as 0200FFFF; the first corner is always written as
    // zeros.
    w.SetExtent(2, 0xFFFF);
    w.Label(0, 0, kFmtNameRow, "ab");
    w.Number(1, 3, kFmtMoney, 1.5);
    w.Integer(2, 4, -2);
    w.End();
    std::string hex;
    for (uint8_t b : w.bytes()) {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%02X", b);
      hex += buf;
    }
    // Both layouts take 9 data bytes and differ only behind the apostrophe (27): WT1 puts the
    // length 02 before "ab", the others a zero after it.
    std::string label = c.t == SheetType::WT1 ? "0F000900FF0000000027026162" : "0F000900FF0000000027616200";
    // Multi-byte values go low byte first: 1.5 ends in F83F and -2 is FEFF. Integer takes no
    // format argument and writes F1.
    EXPECT_EQ(hex, std::string("00000200") + c.version + "0600080000000000" + "0200FFFF" + label +
                       "0E000D00A201000300000000000000F83F" + "0D000700F102000400FEFF" + "01000000")
        << int(c.t);
  }
  SheetWriter w;
  // XLS has no DOS record layout, so Begin refuses it; those sheets come from Biff3Writer.
  EXPECT_FALSE(w.Begin(SheetType::XLS));
}
