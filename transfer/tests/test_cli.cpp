// cvhost import and export: the command fills the request from its
// options, prints the library's German result text, and fails with the
// error text and a non-zero exit code.
#include "transfer_test.h"

using namespace trtest;

namespace {

using TrCli = CliTest;

TEST_F(TrCli, ImportAndExport) {
  spit(path("k.txt"), "1;Anna;2,5\r\n2;B\xFC"
                      "ttner;3\r\n");
  int rc = cvhost("import --sep ';' k.txt K.DB");
  if (rc == -1) GTEST_SKIP() << "cvhost is not built";
  EXPECT_EQ(rc, 0) << out_;
  EXPECT_NE(out_.find("Import erfolgreich beendet."), std::string::npos) << out_;
  EXPECT_EQ(cvhost("export --sep , --quote none K.DB out.txt"), 0) << out_;
  EXPECT_NE(out_.find("Export erfolgreich beendet."), std::string::npos) << out_;
  EXPECT_EQ(slurp(path("out.txt")), "1,Anna,2.5\r\n2,B\xFCttner,3\r\n");
  EXPECT_EQ(cvhost("export --charset oem --silent K.DB oem.txt"), 0) << out_;
  EXPECT_EQ(out_.find("erfolgreich"), std::string::npos) << "silent: " << out_;
  EXPECT_NE(slurp(path("oem.txt")).find("B\x81ttner"), std::string::npos);
}

TEST_F(TrCli, Failures) {
  spit(path("empty.txt"), "");
  int rc = cvhost("import empty.txt E.DB");
  if (rc == -1) GTEST_SKIP() << "cvhost is not built";
  EXPECT_EQ(rc, 1);
  EXPECT_NE(out_.find("0x8F10"), std::string::npos) << out_;
  EXPECT_NE(out_.find("Aus der Datei konnte nicht gelesen werden."), std::string::npos) << out_;
  EXPECT_FALSE(fs::exists(path("E.DB")));
  EXPECT_EQ(cvhost("import --sep ';;' a b"), 2) << out_;
  EXPECT_EQ(cvhost("import only-one"), 2) << out_;
  EXPECT_EQ(cvhost("export MISSING.DB x.txt"), 1) << out_;
  EXPECT_FALSE(fs::exists(path("x.txt")));
}

// Text files have no names row: --names there is a wrong argument, not
// silently ignored; an export onto the table itself fails and writes
// nothing. (A file type without a handler: TrDispatch.)
TEST_F(TrCli, RefusedRequests) {
  spit(path("k.txt"), "1;Anna\r\n");
  int rc = cvhost("import --names --sep ';' k.txt K.DB");
  if (rc == -1) GTEST_SKIP() << "cvhost is not built";
  EXPECT_EQ(rc, 2) << out_;
  EXPECT_FALSE(fs::exists(path("K.DB")));
  EXPECT_EQ(cvhost("import --names --type fixed k.txt K.DB"), 2) << out_;
  ASSERT_EQ(cvhost("import --sep ';' k.txt K.DB"), 0) << out_;
  EXPECT_EQ(cvhost("export --names K.DB out.txt"), 2) << out_;
  const std::string table = slurp(path("K.DB"));
  EXPECT_EQ(cvhost("export K k.db"), 1) << out_;
  EXPECT_NE(out_.find("0x8F30"), std::string::npos) << out_;
  EXPECT_EQ(cvhost("export --type delimited k K.DB"), 1) << out_;
  EXPECT_EQ(slurp(path("K.DB")), table);
  /* A ".db" target is the DOS-table export; onto its own table, also
   * named without the extension, it is refused. */
  EXPECT_EQ(cvhost("export K.DB k"), 0) << out_ << "(a delimited file k)";
  EXPECT_EQ(cvhost("export --type dos-table K.DB k"), 1) << out_;
  EXPECT_NE(out_.find("0x8F30"), std::string::npos) << out_;
  EXPECT_EQ(slurp(path("K.DB")), table);
}

// Worksheet files get the UTF-8 name typed, and hold no column of a memo
// field: read back, they give the other fields only.
TEST_F(TrCli, WorksheetExportsNameTheirFilesInUtf8AndLeaveOutMemos) {
  int rc = cvhost("table create S.DB Name:A10 Notiz:M Menge:S");
  if (rc == -1) GTEST_SKIP() << "cvhost is not built";
  ASSERT_EQ(rc, 0) << out_;
  spit(path("r.tsv"), "Name\tNotiz\tMenge\nab\tlang\t3\n");
  ASSERT_EQ(cvhost("table load S.DB r.tsv"), 0) << out_;
  for (const char *type : {"xls", "wk1", "wks", "wb1"}) {
    const std::string file = std::string("Gr\xC3\xB6\xC3\x9F"
                                         "e.") +
                             type;
    ASSERT_EQ(cvhost("export --type " + std::string(type) + " S.DB '" + file + "'"), 0) << type << out_;
    EXPECT_TRUE(fs::exists(path(file))) << type;
    ASSERT_EQ(cvhost("import --yes --type " + std::string(type) + " '" + file + "' BACK.DB"), 0)
        << type << out_;
    ASSERT_EQ(cvhost("table dump BACK.DB"), 0);
    EXPECT_EQ(out_, "FELD001\tFELD002\nab\t3\n") << type;
  }
}

// An append asks whether to append, not whether to overwrite; records the
// table cannot take are counted, and the command fails instead of saying
// the import went well.
TEST_F(TrCli, AppendAsksToAppendAndCountsTheRecordsItSkips) {
  int rc = cvhost("table create T.DB N:S W:A5");
  if (rc == -1) GTEST_SKIP() << "cvhost is not built";
  ASSERT_EQ(rc, 0) << out_;
  spit(path("a.txt"), "1;a\r\n70000;b\r\n2;c\r\n80000;d\r\n");
  EXPECT_EQ(cvhost("import --append --sep ';' a.txt T.DB"), 1) << out_;
  EXPECT_NE(out_.find("Tabelle bereits vorhanden. Datens\xC3\xA4tze anf\xC3\xBCgen?"), std::string::npos)
      << out_;
  EXPECT_EQ(out_.find("berschreiben"), std::string::npos) << out_;
  EXPECT_EQ(cvhost("table dump T.DB"), 0);
  EXPECT_EQ(out_, "N\tW\n") << "declined: nothing appended";
  EXPECT_EQ(cvhost("--yes import --append --sep ';' a.txt T.DB"), 1) << out_;
  EXPECT_NE(out_.find("0x8F36"), std::string::npos) << out_;
  EXPECT_NE(out_.find("(2 Datens\xC3\xA4tze \xC3\xBC"
                      "bersprungen)"),
            std::string::npos)
      << out_;
  EXPECT_EQ(out_.find("erfolgreich"), std::string::npos) << out_;
  EXPECT_EQ(cvhost("table dump T.DB"), 0);
  EXPECT_EQ(out_, "N\tW\n1\ta\n2\tc\n");
}

} // namespace
