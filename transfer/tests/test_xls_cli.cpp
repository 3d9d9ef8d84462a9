// cvhost with spreadsheets: sheet ranges lists a file's ranges, import
// takes --range by corners or by name and --names, the worksheet types
// come from the file name or --type, export writes the names row.
#include "transfer_test.h"

#include "../sheets/tests/sheet_fixtures.h"

using namespace trtest;
using namespace fixture;

namespace {

class SheetCli : public CliTest {
 protected:
  void write(const std::string &name, const Bytes &b) { spit(path(name), std::string(b.begin(), b.end())); }
};

Bytes Sheet() {
  return Cat({WBof(), WRange(0, 0, 1, 2), WName("UMSATZ", 1, 0, 1, 2), WLabel(0, 0, "Name"),
              WLabel(1, 0, "Wert"), WLabel(0, 1, "a"), WNumber(1, 1, 2.5), WLabel(0, 2, "b"),
              WNumber(1, 2, 7.25), WEof()});
}

} // namespace

TEST_F(SheetCli, RangesImportAndExport) {
  write("n.wk1", Sheet());
  int rc = cvhost("sheet ranges n.wk1");
  if (rc == -1) GTEST_SKIP() << "cvhost is not built";
  EXPECT_EQ(rc, 0) << out_;
  EXPECT_EQ(out_, "(keine) A1:B3\nUMSATZ B1:B3\n");

  EXPECT_EQ(cvhost("import --names --range umsatz n.wk1 R.DB"), 0) << out_;
  TableDump byName = dumpTable(path("R.DB"));
  ASSERT_EQ(byName.status, 0);
  ASSERT_EQ(byName.fields.size(), 1u);
  EXPECT_STREQ(byName.fields[0].name, "Wert");
  EXPECT_EQ(byName.rows, (std::vector<std::vector<std::string>>{{"2.5"}, {"7.25"}}));

  EXPECT_EQ(cvhost("import --range A2:A3 n.wk1 C.DB"), 0) << out_;
  EXPECT_EQ(dumpTable(path("C.DB")).rows, (std::vector<std::vector<std::string>>{{"a"}, {"b"}}));

  /* the whole sheet, then back out as Excel with the names row and in again */
  EXPECT_EQ(cvhost("import --names n.wk1 W.DB"), 0) << out_;
  EXPECT_EQ(cvhost("export --names W.DB w.xls"), 0) << out_;
  EXPECT_NE(out_.find("Export erfolgreich beendet."), std::string::npos) << out_;
  EXPECT_EQ(cvhost("sheet ranges w.xls"), 0) << out_;
  EXPECT_EQ(out_, "(keine) A1:B3\n");
  EXPECT_EQ(cvhost("import --names w.xls X.DB"), 0) << out_;
  EXPECT_EQ(dumpTable(path("X.DB")).rows, dumpTable(path("W.DB")).rows);

  /* a type given overrides the name; WT1 texts carry a length byte */
  EXPECT_EQ(cvhost("export --type wt1 W.DB w.dat"), 0) << out_;
  EXPECT_EQ(cvhost("import --type wt1 w.dat Y.DB"), 0) << out_;
  EXPECT_EQ(dumpTable(path("Y.DB")).rows, dumpTable(path("W.DB")).rows);
}

TEST_F(SheetCli, Failures) {
  write("n.wk1", Sheet());
  int rc = cvhost("import --range NOPE n.wk1 R.DB");
  if (rc == -1) GTEST_SKIP() << "cvhost is not built";
  EXPECT_EQ(rc, 2) << out_;
  EXPECT_NE(out_.find("NOPE"), std::string::npos) << out_;
  EXPECT_EQ(cvhost("import --range A1:IV3 n.wk1 R.DB"), 1) << out_;
  EXPECT_NE(out_.find("0x8F02"), std::string::npos) << out_;
  EXPECT_FALSE(fs::exists(path("R.DB")));
  spit(path("bad.xls"), "no sheet at all");
  EXPECT_EQ(cvhost("sheet ranges bad.xls"), 1) << out_;
  EXPECT_NE(out_.find("0x8F28"), std::string::npos) << out_; // "Keine Excel-Datei."
  EXPECT_EQ(cvhost("sheet ranges n.txt"), 2) << out_;
}
