// The cvhost table commands, run as the program: create, load, dump, info
// and list, with the dump format's edge cases and refused loads.
#include <gtest/gtest.h>
#include <cvtest/files.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class TableCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.ok());
    dir_ = tmp_.path();
    exe_ = std::string(std::getenv("CV_BUILD_DIR") ? std::getenv("CV_BUILD_DIR") : ".") + "/bin/cvhost";
    if (!fs::exists(exe_)) GTEST_SKIP() << "no cvhost program";
  }
  // Runs cvhost with the arguments; stdout into out, the exit code returned.
  int run(const std::string &args, std::string *out = nullptr) {
    std::string cmd = "CV_WINDIR='" + dir_ + "' '" + exe_ + "' --workdir '" + dir_ + "' " + args + " 2>'" +
                      dir_ + "/err.txt'";
    FILE *p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
    int status = pclose(p);
    if (out) *out = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string file(const std::string &name, const std::string &content) {
    std::ofstream(dir_ + "/" + name, std::ios::binary) << content;
    return "'" + dir_ + "/" + name + "'";
  }
  std::string errors() {
    std::ifstream in(dir_ + "/err.txt");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  cvtest::TempDir tmp_{"kavro_cmd"}; // removed after TearDown
  std::string dir_, exe_;
};

// A dBASE file as other programs write it: version byte, one field, one
// record of that field's text.
std::string rawDbf(uint8_t version, char type, uint8_t width, const std::string &value) {
  std::string h(32, '\0');
  h[0] = char(version);
  h[4] = 1; // one record
  const uint16_t headLen = 32 + 32 + 1, recLen = uint16_t(1 + width);
  h[8] = char(headLen & 0xFF), h[9] = char(headLen >> 8);
  h[10] = char(recLen & 0xFF), h[11] = char(recLen >> 8);
  std::string d(32, '\0');
  d.replace(0, 4, "WERT");
  d[11] = type;
  d[16] = char(width);
  std::string rec = " " + std::string(width - value.size(), ' ') + value;
  return h + d + "\x0D" + rec + "\x1A";
}

// dBASE files that other readers read are read, and those that are not
// read say what they are: the memo file that is missing, the kind of table.
TEST_F(TableCommand, DbaseFilesOfOtherProgramsAreReadOrNamed) {
  std::string out;
  file("BREIT.DBF", rawDbf(0x03, 'N', 63, "12345"));
  ASSERT_EQ(run("table dump BREIT.DBF", &out), 0) << errors();
  EXPECT_EQ(out, "WERT\n12345\n");
  const struct {
    const char *name;
    std::string bytes;
    const char *said;
  } cases[] = {
      {"MEMO.DBF", rawDbf(0x83, 'M', 10, "1"), "Die Memodatei (.DBT) der dBASE-Tabelle fehlt."},
      {"FOX.DBF", rawDbf(0x30, 'C', 4, "abcd"), "FoxPro-Tabellen werden nicht gelesen"},
      {"SIEBEN.DBF", rawDbf(0x04, 'C', 4, "abcd"), "dBASE-7-Tabellen werden nicht gelesen"},
  };
  for (const auto &c : cases) {
    file(c.name, c.bytes);
    EXPECT_EQ(run(std::string("table dump ") + c.name, &out), 1) << c.name;
    EXPECT_NE(errors().find(c.said), std::string::npos) << c.name << ": " << errors();
  }
}

TEST_F(TableCommand, LoadAndDumpRoundTripEveryType) {
  ASSERT_EQ(run("table create ALLES Nr:I Name:A12 Preis:$ Zahl:N Datum:D Zeit:T Stempel:@ Ja:L Klein:S "
                "Bcd:#10.2 Notiz:M Bild:G Roh:Y2 --key 1"),
            0)
      << errors();
  const std::string text =
      "Nr\tName\tPreis\tZahl\tDatum\tZeit\tStempel\tJa\tKlein\tBcd\tNotiz\tBild\tRoh\n"
      "1\tMüller\\tTab\t12.5\t0.1\t2024-02-29\t13:45:07\t2024-02-29 23:59:59\tTrue\t-32768\t123.45\t"
      "Zeile 1\\nZeile 2 \\\\ Ende\t89504e47\t0aff\n"
      "2\t\t\t-1e-07\t0001-01-01\t00:00:00\t1899-12-30 00:00:00\tFalse\t32767\t-0.5\t\t\t\n"
      "3\tÄÖÜäöüß\t1234567.89\t123456789.125\t9999-12-31\t23:59:59\t\t\t0\t0\t\t\t\n";
  ASSERT_EQ(run("table load ALLES " + file("in.txt", text)), 0) << errors();
  std::string out;
  ASSERT_EQ(run("table dump ALLES", &out), 0) << errors();
  EXPECT_EQ(out, text);
  ASSERT_EQ(run("table info ALLES", &out), 0);
  EXPECT_NE(out.find("Datensätze: 3"), std::string::npos) << out;
  EXPECT_NE(out.find("Bcd\t#10.2"), std::string::npos) << out;
  EXPECT_NE(out.find("Notiz\tM"), std::string::npos) << out;
  EXPECT_NE(out.find("Primärschlüssel\tNr"), std::string::npos) << out;
  ASSERT_EQ(run("table list", &out), 0);
  EXPECT_EQ(out, "ALLES.DB\tCORVANE\t3\n");
}

TEST_F(TableCommand, BadInputIsRefusedAndAddsNothing) {
  ASSERT_EQ(run("table create T Nr:I Name:A3 Tag:D --key 1"), 0) << errors();
  ASSERT_EQ(run("table load T " + file("ok.txt", "Nr\tName\n1\tabc\n")), 0) << errors();
  struct Case {
    const char *what, *content;
  } cases[] = {
      {"text too long", "Nr\tName\n2\tabcd\n"},
      {"not a number", "Nr\n2\n3x\n"},
      {"no such date", "Nr\tTag\n2\t2023-02-29\n"},
      {"unknown field", "Nr\tWer\n2\tx\n"},
      {"too few values", "Nr\tName\n2\n"},
      {"bad escape", "Nr\tName\n2\ta\\q\n"},
      {"duplicate key late in the file", "Nr\n5\n6\n1\n"},
  };
  for (const Case &k : cases) {
    EXPECT_NE(run("table load T " + file("bad.txt", k.content)), 0) << k.what;
    std::string out;
    ASSERT_EQ(run("table dump T", &out), 0);
    EXPECT_EQ(out, "Nr\tName\tTag\n1\tabc\t\n") << k.what;
  }
}

// A load adds its records as it reads them; a line refused after many
// good ones takes them all back, in either kind of table: the table keeps
// its records, and a dBASE file gains no deleted ones either.
TEST_F(TableCommand, LateRefusalTakesBackEveryAddedRecord) {
  struct Case {
    const char *create, *table, *list;
  } cases[] = {
      {"table create N Nr:I Notiz:M --key 1", "N", "N.DB\tCORVANE\t1\n"},
      {"table create D.DBF Nr:N Notiz:M --kind dbase", "D.DBF", "D.DBF\tDBASE\t1\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.table);
    ASSERT_EQ(run(c.create), 0) << errors();
    ASSERT_EQ(run(std::string("table load ") + c.table + " " + file("ok.txt", "Nr\tNotiz\n1\talt\n")), 0)
        << errors();
    std::string before, text = "Nr\tNotiz\n";
    ASSERT_EQ(run(std::string("table dump ") + c.table, &before), 0);
    for (int i = 2; i <= 100; ++i) text += std::to_string(i) + "\tMemo " + std::to_string(i) + "\n";
    text += "kaputt\tx\n";
    EXPECT_EQ(run(std::string("table load ") + c.table + " " + file("bad.txt", text)), 1);
    EXPECT_NE(errors().find("Zeile 101"), std::string::npos) << errors();
    std::string after, list;
    ASSERT_EQ(run(std::string("table dump ") + c.table, &after), 0);
    EXPECT_EQ(after, before);
    ASSERT_EQ(run("table list", &list), 0);
    EXPECT_NE(list.find(c.list), std::string::npos) << list;
    fs::remove(dir_ + "/" + (std::string(c.table) == "N" ? "N.DB" : "D.DBF"));
  }
}

TEST_F(TableCommand, CreationArgumentsAndErrors) {
  EXPECT_EQ(run("table create"), 2);
  EXPECT_EQ(run("table create X Nr"), 2);   // no type
  EXPECT_EQ(run("table create X Nr:Q"), 2); // unknown type
  EXPECT_EQ(run("table create X Nr:A"), 2); // text needs a width
  EXPECT_EQ(run("table create X Nr:I --key 2"), 2);
  EXPECT_EQ(run("table create X Na[me:A5"), 1); // the engine refuses the name
  EXPECT_NE(errors().find("0x2736"), std::string::npos) << errors();
  EXPECT_FALSE(fs::exists(dir_ + "/X.DB"));
  ASSERT_EQ(run("table create X Nr:I"), 0);
  EXPECT_EQ(run("table create X Nr:I"), 1); // exists
  EXPECT_EQ(run("table dump NICHTDA"), 1);
  EXPECT_NE(errors().find("0x2728"), std::string::npos) << errors();
}

TEST_F(TableCommand, DbaseTables) {
  ASSERT_EQ(run("table create ADRESSEN.DBF NAME:A20 PLZ:N GEB:D AKTIV:L NOTIZ:M --kind dbase"), 0)
      << errors();
  EXPECT_TRUE(fs::exists(dir_ + "/ADRESSEN.DBF"));
  const std::string text = "NAME\tPLZ\tGEB\tAKTIV\tNOTIZ\nMeier\t12345\t1970-01-31\tTrue\tLang\\nMemo\n";
  ASSERT_EQ(run("table load ADRESSEN.DBF " + file("a.txt", text)), 0) << errors();
  std::string out;
  ASSERT_EQ(run("table dump ADRESSEN.DBF", &out), 0) << errors();
  EXPECT_EQ(out, text);
  ASSERT_EQ(run("table list", &out), 0);
  EXPECT_NE(out.find("ADRESSEN.DBF\tDBASE\t1"), std::string::npos) << out;
}

// A table is found by the name it was created with: a dBASE table made
// without its extension is loaded and dumped by that name; a native table
// of the same name comes first.
TEST_F(TableCommand, ADbaseTableIsFoundByTheNameItWasCreatedWith) {
  ASSERT_EQ(run("table create KDBF NAME:A20 --kind dbase"), 0) << errors();
  EXPECT_TRUE(fs::exists(dir_ + "/KDBF.DBF"));
  const std::string text = "NAME\nMeier\n";
  ASSERT_EQ(run("table load KDBF " + file("k.txt", text)), 0) << errors();
  std::string out;
  ASSERT_EQ(run("table dump KDBF", &out), 0) << errors();
  EXPECT_EQ(out, text);
  ASSERT_EQ(run("table info KDBF", &out), 0) << errors();
  EXPECT_NE(out.find("DBASE"), std::string::npos) << out;
  ASSERT_EQ(run("table create KDBF NAME:A20"), 0) << errors(); // the native one, beside it
  ASSERT_EQ(run("table dump KDBF", &out), 0) << errors();
  EXPECT_EQ(out, "NAME\n");
}

// Files of the test folder, hidden ones too (a rebuild leaves none behind).
std::vector<std::string> filesIn(const std::string &dir) {
  std::vector<std::string> names;
  for (const auto &e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Deleting, renaming and indexing a table: each keeps the records, a
// failed one leaves the table as it was, a delete is asked.
TEST_F(TableCommand, TablesAreDeletedRenamedAndIndexed) {
  ASSERT_EQ(run("table create K Nr:I Name:A20 Ort:A10 Notiz:M --key 1"), 0) << errors();
  const std::string text =
      "Nr\tName\tOrt\tNotiz\n1\tMeier\tBerlin\tlang\\ntext\n2\tAbel\tBonn\t\n3\tZorn\tBerlin\tx\n";
  ASSERT_EQ(run("table load K " + file("k.txt", text)), 0) << errors();
  std::string out;
  ASSERT_EQ(run("table index add K NachOrt Ort Name --case-blind", &out), 0) << errors();
  ASSERT_EQ(run("table info K", &out), 0);
  EXPECT_NE(out.find("NachOrt\tOrt, Name Gro\xC3\x9F/Klein egal"), std::string::npos) << out;
  // A unique index the records break: refused, the table as it was.
  EXPECT_EQ(run("table index add K EinOrt Ort --unique"), 1);
  EXPECT_NE(errors().find("0x2601"), std::string::npos) << errors();
  ASSERT_EQ(run("table info K", &out), 0);
  EXPECT_EQ(out.find("EinOrt"), std::string::npos) << out;
  struct Refused {
    const char *args;
    int code;
  } refused[] = {
      {"table index add K NachOrt Name", 2}, // the name is taken
      {"table index add K X Fehlt", 2},      // no such field
      {"table index drop K Fehlt", 2},       // no such index
      {"table rename K K.DB", 1},            // the target exists
      {"table rename FEHLT ANDERS", 1},      // no such table
  };
  for (const Refused &r : refused) EXPECT_EQ(run(r.args), r.code) << r.args;
  ASSERT_EQ(run("table dump K", &out), 0);
  EXPECT_EQ(out, text);
  ASSERT_EQ(run("table rename K KUNDEN"), 0) << errors();
  EXPECT_FALSE(fs::exists(dir_ + "/K.DB"));
  ASSERT_EQ(run("table dump KUNDEN", &out), 0) << errors();
  EXPECT_EQ(out, text);
  ASSERT_EQ(run("table info KUNDEN", &out), 0);
  EXPECT_NE(out.find("NachOrt"), std::string::npos) << out;
  ASSERT_EQ(run("table index drop KUNDEN NachOrt"), 0) << errors();
  ASSERT_EQ(run("table info KUNDEN", &out), 0);
  EXPECT_EQ(out.find("NachOrt"), std::string::npos) << out;
  // Unanswered, the delete keeps the table; --yes deletes it.
  EXPECT_EQ(run("table delete KUNDEN"), 1);
  EXPECT_TRUE(fs::exists(dir_ + "/KUNDEN.DB"));
  EXPECT_EQ(run("--yes table delete KUNDEN"), 0) << errors();
  EXPECT_EQ(filesIn(dir_), (std::vector<std::string>{"err.txt", "k.txt"}));
}

// table list names a table it cannot read, with the reason, and exits 1.
TEST_F(TableCommand, ListNamesAnUnreadableTable) {
  ASSERT_EQ(run("table create GUT A:A5"), 0) << errors();
  file("KAPUTT.DB", "this is no table at all");
  std::string out;
  EXPECT_EQ(run("table list", &out), 1) << errors();
  EXPECT_NE(out.find("GUT.DB\tCORVANE"), std::string::npos) << out;
  EXPECT_NE(out.find("KAPUTT.DB\tunlesbar"), std::string::npos) << out;
  EXPECT_NE(errors().find("KAPUTT.DB"), std::string::npos) << errors();
}

} // namespace

// Engine codes reach the user with the engine's German text and the code.
TEST_F(TableCommand, EngineErrorsPrintTheirGermanText) {
  struct Case {
    const char *args;
    const char *line;
  } cases[] = {
      {"table info NOSUCH", "Fehler 0x2728: Tabelle existiert nicht."},
      {"table dump NOSUCH", "Fehler 0x2728: Tabelle existiert nicht."},
      {"table create DOPPELT A:A5 A:A5", "Fehler 0x2736: Ungültiger Feldname."},
      {"table create BREIT A:A300", "Fehler 0x2716: Ungültiger Feldtyp."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_NE(run(c.args), 0);
    std::string err = errors();
    EXPECT_NE(err.find(c.line), std::string::npos) << err;
    EXPECT_EQ(err.find("Unbekannter Fehler"), std::string::npos) << err;
  }
}
