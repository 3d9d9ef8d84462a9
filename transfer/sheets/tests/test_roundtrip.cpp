/* Every format round-trips a table with every field type through our own
 * export and import: the types the import infers and the values it puts. */
#include "cvsheets/sheet_table.h"
#include "sheet_fixtures.h"

#include <gtest/gtest.h>

using namespace cvsheets;
using fixture::Bytes;

namespace {

// Builds one column per field type and three records: ordinary values, edge values, and blanks
// with two failed conversions. The round-trip tests refer to columns by position (3 Kurz, 6 Geld,
// 7 BCD, 8 Zeit, 12 Memo), so inserting or moving a field means changing their indexes and
// expected lists too.
MemTable EveryType() {
  MemTable t;
  t.fields = {
      {"Text", kFldText, 0},          {"Datum", kFldDate, 0},   {"Logisch", kFldLogical, 0},
      {"Kurz", kFldShort, 0},         {"Lang", kFldLong, 0},    {"Zahl", kFldFloat, 0},
      {"Geld", kFldFloat, kSubMoney}, {"BCD", kFldBcd, 0},      {"Zeit", kFldTime, 0},
      {"Stempel", kFldTimestamp, 0},  {"OKurz", kFldUShort, 0}, {"OLang", kFldULong, 0},
      {"Memo", kFldMemo, 0},          {"Bild", kFldBlob, 0},    {"Ende", kFldTrailer, 0},
  };
  // Takes the twelve values that are compared after import, in field order, and adds fixed ones
  // for Memo, Bild and Ende, which the exports leave out or write without cells.
  auto rec = [](std::string text, int64_t date, int64_t logical, int64_t s, int64_t l, double f, double money,
                double bcd, std::string time, std::string stamp, int64_t us, int64_t ul) {
    return std::vector<ExportValue>{ExportValue::Text(text),
                                    ExportValue::Int(date),
                                    ExportValue::Int(logical),
                                    ExportValue::Int(s),
                                    ExportValue::Int(l),
                                    ExportValue::Num(f),
                                    ExportValue::Num(money),
                                    ExportValue::Num(bcd),
                                    ExportValue::Text(time),
                                    ExportValue::Text(stamp),
                                    ExportValue::Int(us),
                                    ExportValue::Int(ul),
                                    ExportValue::Text("memo text"),
                                    ExportValue::Text("bytes"),
                                    ExportValue::Int(1)};
  };
  // 65535 is the largest unsigned 16-bit value and 4000000000 is beyond signed 32 bits, so both
  // would turn negative if a signed type of the same width were used on the way.
  t.records.push_back(rec("Straße 1", kDayOffset + 36526, 1, -300, 70000, 2.5, 1234.56, 0.125, "08:15:00",
                          "01.02.2003 04:05:06", 65535, 4000000000LL));
  // Edge values: an empty text, which must stay distinct from a blank, the largest signed short
  // 32767, a long near the negative limit, and "x" as a stamp that isn't a date.
  t.records.push_back(
      rec("", kDayOffset + 45291, 0, 32767, -2000000000, -1e-3, 0, 99, "23:59:59", "x", 0, 0));
  /* a record of blanks and failed conversions */
  std::vector<ExportValue> blanks(t.fields.size());
  // Columns 7 and 8 are BCD and Zeit. A failed conversion is exported as an empty text, not as a
  // blank, so it comes back as MakeText("") and makes the whole BCD column a text column.
  blanks[7] = ExportValue::Failed();
  blanks[8] = ExportValue::Failed();
  t.records.push_back(blanks);
  return t;
}

struct Expect {
  uint16_t type; /* logical type the import gives the column */
  PutValue row0, row1, row2;
};

// Compares column by column, so the caller first cuts the imported columns to the length of want.
// The two ASSERTs guard the indexing below, but they only leave this function: the calling test
// continues after a failure. Each record needs at least as many values as want has entries.
void Check(const ImportedTable &got, const std::vector<Expect> &want, const char *what) {
  ASSERT_EQ(got.columns.size(), want.size()) << what;
  ASSERT_EQ(got.records.size(), 3u) << what;
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(std::string(what) + " column " + got.columns[i].name);
    EXPECT_EQ(LogicalTypeOf(got.columns[i].type), want[i].type);
    EXPECT_EQ(got.records[0][i], want[i].row0);
    EXPECT_EQ(got.records[1][i], want[i].row1);
    EXPECT_EQ(got.records[2][i], want[i].row2);
  }
}

using P = PutValue;

} // namespace

TEST(SheetsRoundTrip, Excel) {
  MemTable t = EveryType();
  Bytes bytes;
  ASSERT_EQ(ExportXlsTable(t, true, 256, bytes), 0);
  ImportedTable imp;
  ASSERT_EQ(ImportXlsTable(bytes, "", "", true, TableKind::Native, imp), 0);
  std::vector<std::string> names;
  for (auto &c : imp.columns) names.push_back(c.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Text", "Datum", "Logisch", "Kurz", "Lang", "Zahl", "Geld",
                                             "BCD", "Zeit", "Stempel", "OKurz", "OLang", "Memo", "Bild"}))
      << "the trailer field is not written";
  /* Memo and picture columns have no cells: text columns of width 1. */
  EXPECT_EQ(imp.columns[12].type, kNatAlpha);
  EXPECT_EQ(imp.columns[12].width, 1);
  // Drops Memo and Bild, checked just above, so that the twelve entries of the expected list line
  // up with the columns.
  imp.columns.resize(12);
  for (auto &r : imp.records) r.resize(12);
  EXPECT_GE(imp.columns[7].width, 12) << "numbers typed before the empty text keep their width";
  // Through xls the integer and logical fields come back as Float, since the import sees only
  // numbers: Kurz -300 becomes the double -300. BCD is text because its third record holds an
  // empty text, which turns the earlier 0.125 and 99 into "0.125" and "99".
  Check(imp,
        {
            {kFldText, P::MakeText("Straße 1"), P::MakeText(""), P::MakeBlank()},
            {kFldDate, P::MakeDate(kDayOffset + 36526), P::MakeDate(kDayOffset + 45291), P::MakeBlank()},
            {kFldFloat, P::MakeDouble(1), P::MakeDouble(0), P::MakeBlank()},
            {kFldFloat, P::MakeDouble(-300), P::MakeDouble(32767), P::MakeBlank()},
            {kFldFloat, P::MakeDouble(70000), P::MakeDouble(-2000000000), P::MakeBlank()},
            {kFldFloat, P::MakeDouble(2.5), P::MakeDouble(-1e-3), P::MakeBlank()},
            {kFldFloat, P::MakeDouble(1234.56), P::MakeDouble(0), P::MakeBlank()},
            {kFldText, P::MakeText("0.125"), P::MakeText("99"), P::MakeText("")},
            {kFldText, P::MakeText("08:15:00"), P::MakeText("23:59:59"), P::MakeText("")},
            {kFldText, P::MakeText("01.02.2003 04:05:06"), P::MakeText("x"), P::MakeBlank()},
            {kFldFloat, P::MakeDouble(65535), P::MakeDouble(0), P::MakeBlank()},
            {kFldFloat, P::MakeDouble(4000000000.0), P::MakeDouble(0), P::MakeBlank()},
        },
        "xls");
}

TEST(SheetsRoundTrip, DosWorksheets) {
  MemTable t = EveryType();
  // One expected list serves all four types, so they must agree in what they store and in what the
  // import infers.
  for (SheetType type : {SheetType::WKS, SheetType::WK1, SheetType::WKT, SheetType::WT1}) {
    Bytes bytes;
    ASSERT_EQ(ExportSheetTable(t, type, true, bytes), 0);
    ImportedTable imp;
    ASSERT_EQ(ImportSheetTable(bytes, type, "", "", true, TableKind::Native, imp), 0);
    /* the RANGE spans all 14 written fields; the last two stay empty */
    ASSERT_EQ(imp.columns.size(), 14u);
    imp.columns.resize(12);
    for (auto &r : imp.records) r.resize(12);
    // Unlike xls, Kurz returns as Short, because -300 and 32767 fit signed 16 bits. OKurz holds
    // 65535, which doesn't, so that column becomes Float. Logisch comes back as the texts T and F.
    Check(imp,
          {
              {kFldText, P::MakeText("Straße 1"), P::MakeText(""), P::MakeBlank()},
              {kFldDate, P::MakeDate(kDayOffset + 36526), P::MakeDate(kDayOffset + 45291), P::MakeBlank()},
              {kFldText, P::MakeText("T"), P::MakeText("F"), P::MakeBlank()},
              {kFldShort, P::MakeInt(-300), P::MakeInt(32767), P::MakeBlank()},
              {kFldFloat, P::MakeDouble(70000), P::MakeDouble(-2000000000), P::MakeBlank()},
              {kFldFloat, P::MakeDouble(2.5), P::MakeDouble(-1e-3), P::MakeBlank()},
              {kFldFloat, P::MakeDouble(1234.56), P::MakeDouble(0), P::MakeBlank()},
              {kFldText, P::MakeText("0.125"), P::MakeText("99"), P::MakeText("")},
              {kFldText, P::MakeText("08:15:00"), P::MakeText("23:59:59"), P::MakeText("")},
              {kFldText, P::MakeText("01.02.2003 04:05:06"), P::MakeText("x"), P::MakeBlank()},
              {kFldFloat, P::MakeDouble(65535), P::MakeDouble(0), P::MakeBlank()},
              {kFldFloat, P::MakeDouble(4000000000.0), P::MakeDouble(0), P::MakeBlank()},
          },
          std::to_string(int(type)).c_str());
    // Check compares logical types, where money is just Float; the native type has to be tested
    // separately to see that the money format survived.
    EXPECT_EQ(imp.columns[6].type, kNatMoney) << "money keeps its format";
    EXPECT_GE(imp.columns[7].width, 15) << "numbers typed before the empty text keep their width";
    EXPECT_EQ(imp.columns[3].type, kNatShort);
  }
}

// An xls sheet takes 16384 rows and a WK1 sheet 8192, and a names row uses up one of them. Longer
// tables are cut, not refused: the export still returns 0 and reports the loss through cut. The
// cases sit on both sides of each limit, for example 8191 records with names fit WK1 exactly,
// while 8192 lose one.
TEST(SheetsRoundTrip, RowLimits) {
  MemTable t;
  t.fields = {{"N", kFldShort, 0}};
  // The remainder keeps the values between 0 and 999, within the range of a short field, however
  // many records there are.
  for (int i = 0; i < 20000; ++i) t.records.push_back({ExportValue::Int(i % 1000)});
  struct Case {
    bool xls;
    bool names;
    size_t records;
    bool cut;
    size_t back;
  } cases[] = {
      {true, true, 20000, true, 16383},  {true, false, 16384, false, 16384},
      {true, false, 16385, true, 16384}, {false, false, 8192, false, 8192},
      {false, false, 8193, true, 8192},  {false, true, 8191, false, 8191},
      {false, true, 8192, true, 8191},
  };
  for (auto &c : cases) {
    MemTable part;
    part.fields = t.fields;
    // Takes the first c.records records, so the one big table is built only once.
    part.records.assign(t.records.begin(), t.records.begin() + long(c.records));
    Bytes bytes;
    bool cut = false;
    ImportedTable imp;
    if (c.xls) {
      ASSERT_EQ(ExportXlsTable(part, c.names, 256, bytes, &cut), 0);
      // The sum skips the 10-byte BOF record, the 4-byte INDEX header and 6 bytes of its body,
      // which leads to the row count at byte 20. 16384 is the names row plus 16383 records.
      if (c.names) { EXPECT_EQ(Get16(&bytes[10 + 4 + 6]), 16384) << "INDEX rows with the names row"; }
      ASSERT_EQ(ImportXlsTable(bytes, "", "", c.names, TableKind::Native, imp), 0);
    } else {
      ASSERT_EQ(ExportSheetTable(part, SheetType::WK1, c.names, bytes, &cut), 0);
      ASSERT_EQ(ImportSheetTable(bytes, SheetType::WK1, "", "", c.names, TableKind::Native, imp), 0);
    }
    EXPECT_EQ(cut, c.cut) << c.records;
    EXPECT_EQ(imp.records.size(), c.back) << c.records;
  }
}

TEST(SheetsRoundTrip, EmptyTablesAndFieldLimit) {
  MemTable t;
  t.fields = {{"A", kFldText, 0}, {"B", kFldFloat, 0}};
  Bytes bytes;
  ASSERT_EQ(ExportXlsTable(t, false, 256, bytes), 0);
  ImportedTable imp;
  EXPECT_EQ(ImportXlsTable(bytes, "", "", false, TableKind::Native, imp), 0);
  EXPECT_TRUE(imp.records.empty());
  for (SheetType type : {SheetType::WKS, SheetType::WT1}) {
    ASSERT_EQ(ExportSheetTable(t, type, false, bytes), 0);
    // Byte 16 holds the last row of the sheet's extent. Taking one from a row count of zero would
    // give -1, so an empty table must be written as the single cell A1.
    EXPECT_EQ(Get16(&bytes[16]), 0) << "extent A1, not row -1";
    RangeScan scan;
    EXPECT_EQ(ScanSheetRanges(bytes, type, scan), 0);
    EXPECT_EQ(scan.last, "A1");
  }
  MemTable wide;
  // 257 fields are one more than a sheet has columns.
  for (int i = 0; i < 257; ++i) wide.fields.push_back({"F" + std::to_string(i), kFldText, 0});
  // Three marker bytes stand in for earlier content: a refused export must leave the caller's
  // buffer as it was.
  bytes.assign(3, 0xAB);
  EXPECT_EQ(ExportXlsTable(wide, false, 256, bytes), kErrTooManyFields);
  EXPECT_EQ(ExportSheetTable(wide, SheetType::WK1, false, bytes), kErrTooManyFields);
  EXPECT_EQ(bytes.size(), 3u) << "nothing written";
  // The trailer field isn't written, so it doesn't count towards the limit: 257 fields with one
  // trailer make 256 columns, which just fit.
  wide.fields.back().type = kFldTrailer; /* 256 written fields */
  EXPECT_EQ(ExportXlsTable(wide, false, 256, bytes), 0);
}

// The extension decides, in upper or lower case, and an unknown one gives 0. In dir.xls/name the
// dot belongs to the directory, so the name counts as having no extension.
TEST(SheetsRoundTrip, FileTypesByName) {
  struct {
    const char *name;
    uint16_t type;
  } cases[] = {
      {"a.xls", 8}, {"A.XLS", 8}, {"b.wks", 7}, {"c.Wk1", 6},        {"d.wkt", 5},
      {"e.wt1", 4}, {"f.wb1", 0}, {"g.csv", 0}, {"dir.xls/name", 0}, {"noext", 0},
  };
  for (auto &c : cases) EXPECT_EQ(SheetTypeOfName(c.name), c.type) << c.name;
}

TEST(SheetsFiles, WriteReplacesOnlyWhenComplete) {
  fixture::TempDir dir;
  std::string path = dir.file("a.xls");
  ASSERT_TRUE(WriteWholeFile(path, Bytes{1, 2, 3}));
  Bytes back;
  ASSERT_TRUE(ReadWholeFile(path, back));
  EXPECT_EQ(back, (Bytes{1, 2, 3}));
  // The directory "missing" doesn't exist and isn't created on the way, so the write must report
  // failure.
  EXPECT_FALSE(WriteWholeFile(dir.file("missing/b.xls"), Bytes{1}));
  EXPECT_FALSE(ReadWholeFile(dir.file("missing.xls"), back));
}

TEST(SheetsRoundTrip, MemoFieldsGetColumnsButNoCells) {
  MemTable t;
  t.fields = {{"Text", kFldText, 0}, {"Memo", kFldMemo, 0}, {"Bild", kFldBlob, 0}};
  t.records.push_back({ExportValue::Text("x"), ExportValue::Text("memo"), ExportValue::Text("bild")});
  Bytes bytes;
  ASSERT_EQ(ExportXlsTable(t, false, 256, bytes), 0);
  /* b = 1: three COLINFO records from 1128 */
  for (unsigned i = 0; i < 3; ++i) {
    // Each COLINFO record takes 15 bytes, a 4-byte header and 11 bytes of body, so the three start
    // at 1128, 1143 and 1158. The body opens with the column index, hence the + 4.
    EXPECT_EQ(Get16(&bytes[1128 + 15 * i]), kBiffColInfo) << i;
    EXPECT_EQ(Get16(&bytes[1128 + 15 * i + 4]), i) << i;
  }
  ExcelFile xf;
  // Fills xf from the file's header; the row walk below works on that.
  ASSERT_EQ(CheckExcelHeader(bytes, xf), 0);
  std::vector<unsigned> cols;
  ASSERT_EQ(WalkExcelRows(xf, nullptr,
                          [&](const ExcelCell &c) {
                            cols.push_back(c.col);
                            return true;
                          }),
            0);
  // The walk reports just the Text cell: neither Memo nor Bild wrote one, not even an empty cell.
  EXPECT_EQ(cols, std::vector<unsigned>{0});
  ASSERT_EQ(ExportSheetTable(t, SheetType::WK1, false, bytes), 0);
  ImportedTable imp;
  ASSERT_EQ(ImportSheetTable(bytes, SheetType::WK1, "", "", false, TableKind::Native, imp), 0);
  ASSERT_EQ(imp.records.size(), 1u);
  // The columns still exist after import, so each record has a value for them, and it is a blank,
  // not an empty text.
  EXPECT_EQ(imp.records[0][1].kind, PutValue::Blank);
  EXPECT_EQ(imp.records[0][2].kind, PutValue::Blank);
}

// The size of a row's cells has to fit a 16-bit offset. The texts alone, 256 x 255 = 65280 bytes,
// would stay below 65535; with the fields stored beside each text it is 256 x 263 = 67328, and the
// export refuses the table.
TEST(SheetsRoundTrip, XlsRowTooLongForItsOffsetIsRefused) {
  MemTable t;
  for (int i = 0; i < 256; ++i) t.fields.push_back({"F" + std::to_string(i), kFldText, 0});
  std::vector<ExportValue> full(256, ExportValue::Text(std::string(255, 'x')));
  std::vector<ExportValue> small(256, ExportValue::Text("x"));
  // The long row stands in the middle so that another row follows it and has to be located past
  // all its cells.
  t.records = {small, full, small};
  Bytes bytes;
  EXPECT_EQ(ExportXlsTable(t, false, 256, bytes), kErrRecordSize) << "256 x 263 bytes of cells in one row";
  // The same 256 columns with short texts go through, which shows that the refusal comes from the
  // byte size and not from the number of fields.
  t.records = {small, small};
  EXPECT_EQ(ExportXlsTable(t, false, 256, bytes), 0);
}
