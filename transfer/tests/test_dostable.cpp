// The export to a DOS-version native table through cvhost: a level-4 table
// with the DOS language driver, field types converted or left out (each
// named in the warning), values in the right fields when one in the middle
// is left out, fields the level's limits refuse dropped from the end and
// named, and a table without an exportable field refused with nothing made.
#include "transfer_test.h"

using namespace trtest;

namespace tran {
uint16_t ChooseDosLangDriver(char name[20]);
}

namespace {

class DosTable : public CliTest {
 protected:
  // Creates a table with cvhost and loads tab-separated rows (header first).
  bool make(const std::string &table, const std::string &fields, const std::string &rows) {
    if (cvhost("table create " + table + " " + fields) != 0) return false;
    if (rows.empty()) return true;
    spit(path("rows.txt"), rows);
    return cvhost("table load " + table + " rows.txt") == 0;
  }
};

} // namespace

TEST_F(DosTable, ConvertsAndLeavesOutFields) {
  if (cvhost("table list") == -1) GTEST_SKIP() << "cvhost is not built";
  ASSERT_TRUE(make("SRC.DB", "Name:A20 Tag:D Ok:L Roh:Y4 Menge:S Anzahl:I Preis:$ Zeit:T Notiz:M",
                   "Name\tTag\tOk\tRoh\tMenge\tAnzahl\tPreis\tZeit\tNotiz\n"
                   "Schraube\t1995-03-01\tTrue\t\t12\t70000\t1.5\t10:30:00\tlang\n"
                   "Mutter\t1995-03-15\tFalse\t\t-3\t-2\t\t\t\n"))
      << out_;
  ASSERT_EQ(cvhost("--yes export --type dos-table SRC.DB DOS.DB"), 0) << out_;
  EXPECT_NE(out_.find("Nicht in Corvane DOS exportierbare Felder: Roh"), std::string::npos) << out_;
  EXPECT_NE(out_.find("In Corvane DOS umgewandelte Felder: Ok (A1), Anzahl (N), Zeit (A12)."),
            std::string::npos)
      << out_;
  EXPECT_NE(out_.find("Export erfolgreich beendet."), std::string::npos) << out_;
  ASSERT_EQ(cvhost("table info DOS.DB"), 0) << out_;
  EXPECT_NE(out_.find("Stufe 4"), std::string::npos) << out_;
  {
    ENGDB db = 0;
    ENGCUR c = nullptr;
    ASSERT_EQ(EngOpenDatabase(nullptr, nullptr, 0, 1, nullptr, 0, nullptr, nullptr, &db), 0);
    ASSERT_EQ(EngOpenTable(db, path("DOS.DB").c_str(), nullptr, nullptr, nullptr, 0, ENG_OPEN_READONLY,
                           ENG_SHARE_SHARED, ENG_XLT_FIELD, 0, nullptr, &c),
              0);
    ENGLD ld = nullptr;
    ASSERT_EQ(EngCursorLd(c, &ld), 0);
    EXPECT_STREQ(ld->name, "intl") << "the DOS driver";
    EngCloseCursor(&c);
    EngCloseDatabase(&db);
  }
  const char *fields[] = {"1\tName\tA20", "2\tTag\tD",   "3\tOk\tA1",    "4\tMenge\tS",
                          "5\tAnzahl\tN", "6\tPreis\t$", "7\tZeit\tA12", "8\tNotiz\tM"};
  for (const char *f : fields) EXPECT_NE(out_.find(f), std::string::npos) << f << "\n" << out_;
  ASSERT_EQ(cvhost("table dump DOS.DB"), 0) << out_;
  EXPECT_EQ(out_, "Name\tTag\tOk\tMenge\tAnzahl\tPreis\tZeit\tNotiz\n"
                  "Schraube\t1995-03-01\tT\t12\t70000\t1.5\t10:30:00\tlang\n"
                  "Mutter\t1995-03-15\tF\t-3\t-2\t\t\t\n");
}

// The text goes through the drivers into the DOS page; a character that
// page lacks refuses the export, named, and leaves the target as it was.
TEST_F(DosTable, TextIsConvertedAndACharacterTheDosPageLacksIsRefused) {
  if (cvhost("table list") == -1) GTEST_SKIP() << "cvhost is not built";
  ASSERT_TRUE(make("SRC.DB", "Name:A20 Stempel:@", "Name\tStempel\nM\xC3\xBCller\t\n\xC3\x84rger\t\n"))
      << out_;
  ASSERT_EQ(cvhost("--yes export --type dos-table SRC.DB DOS.DB"), 0) << out_;
  EXPECT_NE(out_.find("In Corvane DOS umgewandelte Felder: Stempel (A24)."), std::string::npos) << out_;
  ASSERT_EQ(cvhost("table dump DOS.DB"), 0) << out_;
  EXPECT_EQ(out_, "Name\tStempel\nM\xC3\xBCller\t\n\xC3\x84rger\t\n");
  ASSERT_TRUE(make("EURO.DB", "Name:A20", "Name\nM\xC3\xBCller\n5 \xE2\x82\xAC\n")) << out_;
  EXPECT_EQ(cvhost("--yes export --type dos-table EURO.DB DOS.DB"), 1) << out_;
  EXPECT_NE(
      out_.find("Zeile 2. Feld Name: das Zeichen \xE2\x80\x9E\xE2\x82\xAC\xE2\x80\x9C (U+20AC) gibt es in "
                "Codeseite 850 nicht."),
      std::string::npos)
      << out_;
  ASSERT_EQ(cvhost("table dump DOS.DB"), 0) << out_;
  EXPECT_EQ(out_, "Name\tStempel\nM\xC3\xBCller\t\n\xC3\x84rger\t\n") << "the old target stays";
}

// A table in the DOS page exported as ANSI text or sheet: a character ANSI
// lacks refuses the export, named, instead of becoming '?'.
TEST_F(DosTable, AnsiExportsOfADosTableRefuseWhatAnsiLacks) {
  if (cvhost("table list") == -1) GTEST_SKIP() << "cvhost is not built";
  ASSERT_TRUE(make("SRC.DB", "Name:A10", "Name\nab\n")) << out_;
  ASSERT_EQ(cvhost("--yes export --type dos-table SRC.DB DOS.DB"), 0) << out_;
  spit(path("more.txt"), "Name\nx\xE2\x94\x80y\n"); // a box-drawing line, in the DOS page only
  ASSERT_EQ(cvhost("table load DOS.DB more.txt"), 0) << out_;
  const struct {
    const char *args, *file, *said;
  } cases[] = {
      {"export --type xls DOS.DB out.xls", "out.xls", "Zeile 2. Feld Name: das Zeichen (U+2500)"},
      {"export DOS.DB out.txt", "out.txt", "Zeile 2. Das Zeichen (U+2500)"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(cvhost(c.args), 1) << c.args << "\n" << out_;
    EXPECT_NE(out_.find(std::string(c.said) + " gibt es in Codeseite 1252 nicht."), std::string::npos)
        << out_;
    EXPECT_FALSE(fs::exists(path(c.file))) << c.args;
  }
}

TEST_F(DosTable, FieldsBeyondTheLevelsLimitsAreDroppedAndNamed) {
  if (cvhost("table list") == -1) GTEST_SKIP() << "cvhost is not built";
  std::string fields;
  for (int i = 1; i <= 20; ++i) fields += " F" + std::to_string(i) + ":A255";
  ASSERT_TRUE(make("WIDE.DB", fields, "")) << out_;
  /* Unconfirmed, the warning keeps things as they were: no table. */
  EXPECT_EQ(cvhost("export --type dos-table WIDE.DB DOS.DB"), 1) << out_;
  EXPECT_FALSE(fs::exists(path("DOS.DB")));
  ASSERT_EQ(cvhost("--yes export --type dos-table WIDE.DB DOS.DB"), 0) << out_;
  const size_t at = out_.find("Nicht in Corvane DOS exportierbare Felder: F20, F19");
  EXPECT_NE(at, std::string::npos) << out_;
  ASSERT_EQ(cvhost("table info DOS.DB"), 0) << out_;
  EXPECT_NE(out_.find("\tF1\tA255"), std::string::npos) << out_;
  EXPECT_EQ(out_.find("\tF20\t"), std::string::npos) << out_;
}

TEST_F(DosTable, NothingExportableIsRefused) {
  if (cvhost("table list") == -1) GTEST_SKIP() << "cvhost is not built";
  ASSERT_TRUE(make("RAW.DB", "Roh:Y8 Mehr:Y2", "")) << out_;
  EXPECT_EQ(cvhost("export --type dos-table RAW.DB DOS.DB"), 1) << out_;
  EXPECT_NE(out_.find("Keine Felder in Corvane DOS exportierbar."), std::string::npos) << out_;
  EXPECT_FALSE(fs::exists(path("DOS.DB")));
  /* A target that exists stays as it was. */
  ASSERT_TRUE(make("DOS.DB", "Alt:A5", "Alt\nda\n")) << out_;
  EXPECT_EQ(cvhost("--yes export --type dos-table RAW.DB DOS.DB"), 1) << out_;
  ASSERT_EQ(cvhost("table dump DOS.DB"), 0) << out_;
  EXPECT_EQ(out_, "Alt\nda\n");
  /* Onto itself, also without the extension. */
  EXPECT_EQ(cvhost("export --type dos-table RAW.DB RAW"), 1) << out_;
}

TEST_F(DosTable, ChoosesTheDosDriver) {
  char name[20];
  ASSERT_EQ(tran::ChooseDosLangDriver(name), 0);
  /* The default driver is ANSI (1252); no DOS driver has its code page, so
   * the international one is taken. */
  EXPECT_STREQ(name, "intl");
}
