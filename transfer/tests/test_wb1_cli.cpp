// cvhost with notebooks: sheet ranges lists pages and named blocks, import
// takes page-qualified corners (by page letters or names, with the middle
// colon or "..") and page or block names, export --type wb1 writes one.
#include "transfer_test.h"

#include "../notebook/tests/nb_fixtures.h"

using namespace trtest;
using namespace nbfix;

namespace {

/* Two pages "Nord" and "Sued", names and two rows each; a named block. */
Bytes TwoPages() {
  // Block corners read column, page, row: OBEN from {0, 0, 0} to {1, 1, 1} is Nord:A1 to Sued:B2,
  // so it cuts the last row off both pages.
  Bytes b = Cat({Bof(), Mark(), Dims(0, 0, 0, 1, 1, 2), Named("OBEN", 0x10, {0, 0, 0, 1, 1, 1})});
  const char *names[] = {"Nord", "Sued"};
  for (unsigned p = 0; p < 2; ++p) {
    Append(b, Cat({PageBegin(p), PageName(names[p]), Label(0, p, 0, "Ort"), Label(1, p, 0, "Wert")}));
    // Text and value both tell page and row: page 1, row 2 holds "Sued2" and 12, so a record from
    // the wrong page or row shows in the dump.
    for (unsigned r = 1; r < 3; ++r)
      Append(b, Cat({Label(0, p, r, std::string(names[p]) + std::to_string(r)),
                     Int(1, p, r, int16_t(10 * p + r))}));
    Append(b, PageEnd(p));
  }
  Append(b, Eof());
  return b;
}

class Wb1Cli : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    Bytes b = TwoPages();
    spit(path("n.wb1"), std::string(b.begin(), b.end()));
  }
  // The exit code is not looked at; a dump that fails shows up as a text other than the expected
  // one.
  std::string dump(const std::string &table) {
    cvhost("table dump " + table);
    return out_;
  }
};

} // namespace

TEST_F(Wb1Cli, RangesAndImports) {
  int rc = cvhost("sheet ranges n.wb1");
  // The first call of each test finds out whether the program exists, before any result is judged.
  if (rc == -1) GTEST_SKIP() << "cvhost is not built";
  EXPECT_EQ(rc, 0) << out_;
  EXPECT_EQ(out_, "(keine) Nord:A1:Sued:B3\nOBEN Nord:A1:Sued:B2\n[Seite] Nord Nord:A1:Nord:B3\n"
                  "[Seite] Sued Sued:A1:Sued:B3\n");
  struct Case {
    const char *range;
    const char *rows;
  };
  // The names row is dropped on each page the range touches: OBEN spans two rows on two pages,
  // which leaves Nord1 and Sued1. An empty range takes the whole notebook.
  const Case cases[] = {
      {"", "Nord1\t1\nNord2\t2\nSued1\t11\nSued2\t12\n"},
      {"A:A1:B:B3", "Nord1\t1\nNord2\t2\nSued1\t11\nSued2\t12\n"},
      {"Sued:A1..Sued:B2", "Sued1\t11\n"},
      {"Sued", "Sued1\t11\nSued2\t12\n"},
      {"[Seite] Nord", "Nord1\t1\nNord2\t2\n"},
      {"OBEN", "Nord1\t1\nSued1\t11\n"},
  };
  for (const Case &c : cases) {
    // The quotes keep "[Seite] Nord" with its blank one argument.
    std::string range = *c.range ? std::string("--range '") + c.range + "' " : "";
    // Every case writes the same table, so from the second on T.DB already exists, hence --yes.
    ASSERT_EQ(cvhost("import --yes --names " + range + "n.wb1 T.DB"), 0) << c.range << ": " << out_;
    EXPECT_EQ(dump("T.DB"), std::string("Ort\tWert\n") + c.rows) << c.range;
  }
  EXPECT_EQ(cvhost("import --range WEST n.wb1 T.DB"), 2) << out_;
  EXPECT_NE(out_.find("WEST"), std::string::npos) << out_;
}

TEST_F(Wb1Cli, ExportAndBack) {
  int rc = cvhost("import --names n.wb1 T.DB");
  if (rc == -1) GTEST_SKIP() << "cvhost is not built";
  ASSERT_EQ(rc, 0) << out_;
  // No --type is given here; the import below names wb1 explicitly and so checks which format was
  // written.
  ASSERT_EQ(cvhost("export --names T.DB out.wb1"), 0) << out_;
  EXPECT_NE(out_.find("Export erfolgreich beendet."), std::string::npos) << out_;
  ASSERT_EQ(cvhost("import --type wb1 --names out.wb1 BACK.DB"), 0) << out_;
  EXPECT_EQ(dump("BACK.DB"), "Ort\tWert\nNord1\t1\nNord2\t2\nSued1\t11\nSued2\t12\n");
  /* A password-protected notebook is refused with its text. */
  Bytes locked = Cat({Bof(), Rec(cvnotebook::kNbPassword, Zeros(16)), Eof()});
  spit(path("p.wb1"), std::string(locked.begin(), locked.end()));
  EXPECT_EQ(cvhost("import p.wb1 P.DB"), 1) << out_;
  EXPECT_NE(out_.find("Eingabedatei ist pa\xC3\x9F"
                      "wortgesch\xC3\xBCtzt."),
            std::string::npos)
      << out_;
  // The refusal must come without leaving a table behind.
  EXPECT_FALSE(fs::exists(path("P.DB")));
}
