// File names and text through cvhost: names are UTF-8 on the command line
// and on disk (1252 inside the system), a name 1252 cannot hold is
// refused; text a table or WIN.INI cannot hold is refused with the field
// and the character named and nothing stored; BCD values load exactly.
#include "cli_fixture.h"

namespace {

using HostText = CvhostTest;

// Sends names and values across the border between UTF-8 and code page 1252 and compares exit
// codes, messages and what was stored. onDisk() compares the raw bytes of the directory entries,
// so a UTF-8 name and its 1252 spelling count as different files. A refusal is checked twice: the
// message must name the cause, and a later listing, dump or read must show the state from before.
bool onDisk(const std::filesystem::path &dir, const std::string &utf8Name) {
  for (const auto &e : std::filesystem::directory_iterator(dir))
    if (e.path().filename().string() == utf8Name) return true;
  return false;
}

} // namespace

TEST_F(HostText, NamesAreUtf8OnTheCommandLineAndOnDisk) {
  ASSERT_EQ(run("table create 'Köln.DB' N:I 'Straße:A20'", env()).code, 0);
  EXPECT_TRUE(onDisk(dir, "Köln.DB")) << "the name's UTF-8 bytes, not its 1252 bytes";
  EXPECT_FALSE(onDisk(dir, "K\xF6ln.DB"));
  // The literal is split because a hex escape swallows every hex digit after it: "\xE4" followed
  // directly by "c" would be read as one escape, and so would "\xDF" followed by "e".
  write("Müller.txt", "1;B\xE4"
                      "ckerstra\xDF"
                      "e\n"); // text files are 1252 (ANSI)
  ASSERT_EQ(run("import --sep ';' 'Müller.txt' 'Müller.DB'", env()).code, 0);
  CvhostResult dump = run("table dump 'Müller.DB'", env());
  EXPECT_NE(dump.out.find("1\tBäckerstraße\n"), std::string::npos) << dump.out;
  ASSERT_EQ(run("export --sep ';' 'Müller.DB' 'Ärger.txt'", env()).code, 0);
  EXPECT_TRUE(onDisk(dir, "Ärger.txt"));
  EXPECT_NE(read("Ärger.txt")
                .find("B\xE4"
                      "ckerstra\xDF"
                      "e"),
            std::string::npos);
  CvhostResult list = run("table list", env());
  // The whole output is compared, so order and the last column count too: 0 for the table just
  // created, 1 for the one imported from a single line.
  EXPECT_EQ(list.out, "Köln.DB\tCORVANE\t0\nMüller.DB\tCORVANE\t1\n");
  EXPECT_NE(run("table info 'köln.db'", env()).out.find("2\tStraße\tA20"), std::string::npos)
      << "case-blind as the system's names are";
}

TEST_F(HostText, ANameOutside1252IsRefused) {
  write("日本.txt", "1\n");
  std::filesystem::create_directory(dir / "日本");
  // Taken after the file and the directory with Japanese names are made, so the comparison below
  // sees only what the commands themselves leave behind.
  const std::vector<std::string> before = files();
  // The test writes no a.txt, yet that import must still complain about the target's name: names
  // are checked before the source is missed.
  struct Case {
    const char *args;
    int code;
  } cases[] = {
      {"table create '日本.DB' N:I", 2}, {"import '日本.txt' T.DB", 2},      {"import a.txt '東京.DB'", 2},
      {"table create T.DB '名:I'", 2},   {"--workdir '日本' table list", 2},
  };
  for (const Case &c : cases) {
    CvhostResult r = runErr(c.args, env());
    EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find("gibt es in Codeseite 1252 nicht"), std::string::npos) << c.args << "\n" << r.out;
  }
  EXPECT_EQ(files(), before) << "nothing made";
  // Such a file already on disk is passed over with a note; the rest is listed.
  write("東京.DB", "x");
  ASSERT_EQ(run("table create A.DB N:I", env()).code, 0);
  CvhostResult r = run("table list", env());
  EXPECT_EQ(r.code, 0);
  // The name holds two characters outside 1252; the note gives the first of them, with its code
  // point.
  EXPECT_NE(r.out.find("Übergangen: Name „東京.DB“: das Zeichen „東“ (U+6771)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("A.DB\tCORVANE\t0"), std::string::npos) << r.out;
}

TEST_F(HostText, TextTheSystemCannotHoldIsRefusedWithFieldAndCharacter) {
  ASSERT_EQ(run("table create T.DB N:I Name:A10 --key 1", env()).code, 0);
  write("ok.tsv", "N\tName\n1\talt\n");
  ASSERT_EQ(run("table load T.DB ok.tsv", env()).code, 0);
  write("inf.tsv", "N\tName\n2\tgut\n3\t8∞\n");
  write("bad.tsv", "N\tName\n2\tM\xFCller\n");
  struct Case {
    const char *args;
    int code;
    const char *text;
  } cases[] = {
      {"table load T.DB inf.tsv", 1,
       "inf.tsv, Zeile 3, Feld Name: das Zeichen „∞“ (U+221E) gibt es in Codeseite 1252 nicht"},
      {"table load T.DB bad.tsv", 1,
       "bad.tsv, Zeile 2, Feld Name: kein gültiges UTF-8 (Byte 0xFC an Stelle 2)"},
      {"table edit T.DB --key 1 --set 'Name=∞'", 2, "--set Name: das Zeichen „∞“ (U+221E)"},
      {"table edit T.DB --key 1 --set 'Name=€uro'", 0, "Datensatz geändert."}, // the euro sign is in 1252
  };
  for (const Case &c : cases) {
    CvhostResult r = run(c.args, env());
    EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.text), std::string::npos) << c.args << "\n" << r.out;
  }
  std::string after = run("table dump T.DB", env()).out;
  EXPECT_EQ(after, "N\tName\n1\t€uro\n") << "only the last edit changed the table";

  ASSERT_EQ(run("ini set Demo Ort 'Köln'", env()).code, 0);
  CvhostResult r = run("ini set Demo Ort '東京'", env());
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.out.find("WERT: das Zeichen „東“ (U+6771) gibt es in Codeseite 1252 nicht"), std::string::npos)
      << r.out;
  // The refused value must not have cleared or replaced the earlier one.
  EXPECT_EQ(run("ini get Demo Ort", env()).out, "Köln\n");
}

TEST_F(HostText, BcdValuesLoadDigitForDigit) {
  // 20 digits in all with 2 after the point leave 18 before it. 123456789012345678.91 fills the
  // field exactly, while the 19 digits of 1234567890123456789 are refused below.
  ASSERT_EQ(run("table create B.DB 'Wert:#20.2'", env()).code, 0);
  // 17 significant digits and more: a double would change the last ones.
  write("b.tsv", "Wert\n123456789012345678.91\n-0.50\n0.10\n99999999999999999.99\n");
  ASSERT_EQ(run("table load B.DB b.tsv", env()).code, 0);
  // Digits are kept but trailing zeros are not: -0.50 comes back as -0.5 and 0.10 as 0.1.
  EXPECT_EQ(run("table dump B.DB", env()).out,
            "Wert\n123456789012345678.91\n-0.5\n0.1\n99999999999999999.99\n");
  struct Case {
    const char *value;
    const char *error;
  } cases[] = {
      {"1.234", "\"1.234\" hat mehr als 2 Nachkommastellen"},
      {"1234567890123456789", "\"1234567890123456789\" hat mehr als 18 Stellen vor dem Komma"},
      {"1e5", "Ungültiger Wert \"1e5\""},
      {"1.", "Ungültiger Wert \"1.\""},
      {"--1", "Ungültiger Wert \"--1\""},
  };
  for (const Case &c : cases) {
    write("x.tsv", std::string("Wert\n") + c.value + "\n");
    CvhostResult r = run("table load B.DB x.tsv", env());
    EXPECT_EQ(r.code, 1) << c.value;
    EXPECT_NE(r.out.find(c.error), std::string::npos) << c.value << "\n" << r.out;
  }
  // The four records of the first load; none of the five refused files added one.
  EXPECT_NE(run("table info B.DB", env()).out.find("Datensätze: 4"), std::string::npos) << "nothing added";
}
