// Notebooks through the transfer library: a notebook written by another
// program imported with its values, blocks spanning pages stacked into one
// table, page letters turned into page names, the refusals that leave no
// table, and the export read back page by page.
#include "transfer_test.h"

#include "../notebook/tests/nb_fixtures.h"
#include "wb1_shared.h"

using namespace trtest;
using namespace nbfix;
using namespace cvnotebook;

namespace {

class Wb1Transfer : public TransferTest {
 protected:
  uint16_t importNotebook(const Bytes &bytes, const char *from = "", const char *to = "",
                          const std::string &table = "T.DB") {
    setCells(from, to);
    return importFile(bytes, "IN.WB1", TFT_WB1, table);
  }
  void TearDown() override {
    SrvFree(req_->styleTable);
    req_->styleTable = nullptr;
    TransferTest::TearDown();
  }
};

/* Three pages, two columns, ten rows; page p row r: (p * 100 + r, "p.r"),
 * names in row 0 of every page; page 0 is named "Umsatz". */
Bytes ThreePages() {
  Bytes b = Cat({Bof(), Mark(), Dims(0, 0, 0, 1, 2, 9)});
  for (unsigned p = 0; p < 3; ++p) {
    Append(b, PageBegin(p));
    if (p == 0) Append(b, PageName("Umsatz"));
    Append(b, Label(0, p, 0, p == 0 ? "Wert" : "Kopf"));
    Append(b, Label(1, p, 0, p == 0 ? "Text" : "Kopf"));
    for (unsigned r = 1; r < 10; ++r) {
      Append(b, Int(0, p, r, int16_t(p * 100 + r)));
      Append(b, Label(1, p, r, std::to_string(p) + "." + std::to_string(r)));
    }
    Append(b, PageEnd(p));
  }
  Append(b, Eof());
  return b;
}

std::string column(const TableDump &d, size_t c) {
  std::string s;
  for (const auto &row : d.rows) s += row[c] + " ";
  return s;
}

} // namespace

TEST_F(Wb1Transfer, NotebookOfAnotherProgram) {
  Bytes b = ReadFile(std::string(CV_TRANSFER_SOURCE_DIR) + "/notebook/tests/fixtures/testQuattro.wb1");
  ASSERT_FALSE(b.empty());
  req_->fieldNamesRow = 1;
  ASSERT_EQ(importNotebook(b), 0) << ::testing::PrintToString(codes());
  EXPECT_STREQ(req_->firstCell, "A:A1");
  EXPECT_STREQ(req_->lastCell, "A:C11");
  TableDump d = dumpTable(path("T.DB"));
  ASSERT_EQ(d.status, 0);
  EXPECT_EQ(names(d), "X,Y,Z");
  EXPECT_EQ(sigs(d), "S,S,N");
  EXPECT_EQ(rowsText(d),
            "1|10|10\n2|9|18\n3|8|24\n4|7|28\n5|6|30\n6|5|30\n7|4|28\n8|3|24\n9|2|18\n10|1|10\n");
}

TEST_F(Wb1Transfer, PagesStackIntoOneTable) {
  /* A:A1 to C:B10 without names: two fields, 30 records, page B's cells
   * in records 11 to 20; the first rows' labels make both columns text. */
  ASSERT_EQ(importNotebook(ThreePages(), "A:A1", "C:B10"), 0) << ::testing::PrintToString(codes());
  TableDump d = dumpTable(path("T.DB"));
  ASSERT_EQ(d.rows.size(), 30u);
  EXPECT_EQ(sigs(d), "A15,A4") << "numbers, then labels: text of at least 15";
  EXPECT_EQ(d.rows[0][0], "Wert");
  EXPECT_EQ(d.rows[10][0], "Kopf");
  EXPECT_EQ(d.rows[11][1], "1.1");
  EXPECT_EQ(d.rows[19][1], "1.9");
  EXPECT_EQ(d.rows[20][0], "Kopf");
  /* The page letters of the texts became page names. */
  EXPECT_STREQ(req_->firstCell, "Umsatz:A1");
  EXPECT_STREQ(req_->lastCell, "C:B10");
}

TEST_F(Wb1Transfer, NamesRowOfEveryPageIsLeftOut) {
  req_->fieldNamesRow = 1;
  ASSERT_EQ(importNotebook(ThreePages(), "Umsatz:A1", "C:B10"), 0) << ::testing::PrintToString(codes());
  TableDump d = dumpTable(path("T.DB"));
  EXPECT_EQ(names(d), "Wert,Text");
  EXPECT_EQ(sigs(d), "S,A3");
  ASSERT_EQ(d.rows.size(), 27u);
  EXPECT_EQ(column(d, 0), "1 2 3 4 5 6 7 8 9 101 102 103 104 105 106 107 108 109 "
                          "201 202 203 204 205 206 207 208 209 ");
}

TEST_F(Wb1Transfer, DatesAndMoneyByStyle) {
  Bytes b = Cat({Bof(), Mark(), Style(0x08), Style(0x30), PageBegin(0), Label(0, 0, 0, "Tag"),
                 Label(1, 0, 0, "Preis"), Num(0, 0, 1, 35000, 1 << 3), Num(1, 0, 1, 2.5, 2 << 3), PageEnd(0),
                 Eof()});
  req_->fieldNamesRow = 1;
  ASSERT_EQ(importNotebook(b, "A:A1", "A:B2"), 0) << ::testing::PrintToString(codes());
  TableDump d = dumpTable(path("T.DB"));
  EXPECT_EQ(sigs(d), "D,$");
  EXPECT_EQ(rowsText(d), "1995-10-28|2.5\n");
}

TEST_F(Wb1Transfer, RefusalsLeaveNoTable) {
  struct Case {
    const char *what;
    Bytes bytes;
    const char *from, *to;
    uint16_t code;
  };
  const Case cases[] = {
      {"password", Cat({Bof(), Rec(kNbPassword, Zeros(16)), Int(0, 0, 0, 1), Eof()}), "", "", TE_PASSWORD},
      {"not a notebook", Cat({Rec(7, Zeros(2)), Eof()}), "A1", "A1", TE_BADINPUT},
      {"no range", Cat({Bof(), Mark(), Eof()}), "", "", TE_CELLORDER},
      {"all 256 columns", Cat({Bof(), Mark(), Eof()}), "A:A1", "A:IV2", TE_RANGETOOBIG},
      {"an object that cannot be read",
       Cat({Bof(), Mark(), Int(0, 0, 0, 1), Object(803, Cat({ObjHead(104), Zeros(30)}), 0), Int(0, 0, 1, 2),
            Eof()}),
       "A:A1", "A:A2", TE_BADINPUT},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(importNotebook(c.bytes, c.from, c.to), c.code) << c.what << ::testing::PrintToString(codes());
    EXPECT_EQ(files(), std::vector<std::string>{"IN.WB1"}) << c.what;
  }
}

TEST_F(Wb1Transfer, ScanListsPagesAndBlocks) {
  Bytes b = Cat({Bof(), Mark(), Dims(0, 0, 0, 1, 1, 3), Named("LISTE", 0x10, {0, 1, 0, 1, 1, 3}),
                 PageBegin(0), PageName("Umsatz"), Int(0, 0, 0, 1), PageEnd(0), PageBegin(1), Int(1, 1, 3, 1),
                 PageEnd(1), Eof()});
  spit(path("IN.WB1"), std::string(b.begin(), b.end()));
  setNames("IN.WB1", "T.DB");
  req_->fileType = TFT_WB1;
  ASSERT_EQ(ScanNotebook(req_), 0);
  std::vector<std::string> got;
  for (const RangeNode *n = req_->ranges; n; n = n->next)
    got.push_back(std::string(n->name) + " " + n->firstCell + " " + n->lastCell);
  EXPECT_EQ(got, (std::vector<std::string>{"(keine) Umsatz:A1 B:B4", "LISTE B:A1 B:B4",
                                           "[Seite] Umsatz Umsatz:A1 Umsatz:A1", "[Seite] B B:B4 B:B4"}));
  EXPECT_EQ(tran::FindPageIndex(req_, "Umsatz"), 0);
  EXPECT_EQ(tran::FindPageIndex(req_, "B:A1"), 1);
  CLEANUPLINKEDLIST(nullptr, req_);
}

TEST_F(Wb1Transfer, ExportReadsBack) {
  ASSERT_EQ(importText("\"Schraube\";0,25;1200;31.12.1999\n\"M\xF6rtel\";0,1;-8;29.02.2000\n;;;\n"), 0);
  setNames("OUT.WB1", "T.DB");
  req_->fileType = TFT_WB1;
  req_->fieldNamesRow = 1;
  ASSERT_EQ(run(false), 0) << ::testing::PrintToString(codes());
  Bytes out = ReadFile(path("OUT.WB1"));
  /* The header: dimensions up to column D, page 0, row 3 (names and three records). */
  ASSERT_GE(out.size(), 24u);
  EXPECT_EQ(Bytes(out.begin() + 20, out.begin() + 24), (Bytes{3, 0, 3, 0}));
  ASSERT_EQ(importNotebook(out, "", "", "BACK.DB"), 0) << ::testing::PrintToString(codes());
  TableDump back = dumpTable(path("BACK.DB"));
  EXPECT_EQ(names(back), "FELD001,FELD002,FELD003,FELD004");
  EXPECT_EQ(sigs(back), "A8,N,S,D");
  // The blank last record has no cell in the notebook: no row comes back for it.
  EXPECT_EQ(rowsText(back), "Schraube|0.25|1200|1999-12-31\nM\xF6rtel|0.1|-8|2000-02-29\n");
}

TEST_F(Wb1Transfer, ExportFillsPagesOf8192Rows) {
  /* 8193 records below a names row: page 0 takes 8191, page 1 the other
   * two, each page opened with its names. */
  std::string text;
  for (int i = 0; i < 8193; ++i) text += std::to_string(i) + "\n";
  ASSERT_EQ(importText(text), 0);
  setNames("OUT.WB1", "T.DB");
  req_->fileType = TFT_WB1;
  req_->fieldNamesRow = 1;
  ASSERT_EQ(run(false), 0) << ::testing::PrintToString(codes());
  Bytes out = ReadFile(path("OUT.WB1"));
  EXPECT_EQ(Bytes(out.begin() + 20, out.begin() + 24), (Bytes{0, 1, 0xFF, 0x1F}));
  NotebookReader r(out);
  NbRecord rec;
  std::string pages;
  unsigned perPage[2] = {0, 0};
  while (r.Read(rec)) {
    if (rec.type == kNbPageBegin) pages += "<" + std::to_string(rec.data[0]);
    if (rec.type == kNbPageEnd) pages += std::to_string(rec.data[0]) + ">";
    NbCell c;
    if (IsCellRecord(rec.type) && DecodeNotebookCell(rec, c)) {
      ++perPage[c.page];
      if (c.row == 0) pages += c.type == kNbLabel ? "[" + c.text + "]" : "?";
    }
  }
  EXPECT_EQ(pages, "<0[FELD001]0><1[FELD001]1>");
  EXPECT_EQ(perPage[0], 8192u);
  EXPECT_EQ(perPage[1], 3u);
  /* Both pages read back in order, the names rows left out. */
  NbBlock block{0, 1, 0, 0, 1, 8191};
  NbCellStream cells(out, block);
  ASSERT_EQ(cells.Start(), 0);
  uint32_t index;
  unsigned col;
  NbCell c;
  std::vector<int> values;
  while (cells.Next(index, col, c) == 1) {
    ASSERT_EQ(index, values.size());
    values.push_back(c.type == kNbInteger ? c.integer : int(c.number));
  }
  ASSERT_EQ(values.size(), 8191u + 2);
  for (int i = 0; i < 8193; ++i) ASSERT_EQ(values[i], i) << i;
  /* Imported whole, the notebook gives the records written: the rows of
   * the last page below its last cell are no records. */
  req_->fieldNamesRow = 1;
  ASSERT_EQ(importNotebook(out, "", "", "BACK.DB"), 0) << ::testing::PrintToString(codes());
  TableDump back = dumpTable(path("BACK.DB"));
  ASSERT_EQ(back.rows.size(), 8193u);
  EXPECT_EQ(back.rows.back(), (std::vector<std::string>{"8192"}));
}

TEST_F(Wb1Transfer, StringsOfTheNotebookTransfers) {
  char buf[64];
  ASSERT_GT(LoadString(tran::instance(), tran::IDS_PAGEPREFIX, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "[Seite] ");
  ASSERT_GT(LoadString(tran::instance(), tran::IDS_BUILDINGTABLE, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "Tabelle wird erstellt...");
}
