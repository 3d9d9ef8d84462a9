// cvhost form add: fields bound to KUNDEN put into a form file, shown by
// form show with their binding and display type; an unknown field or table
// and wrong options leave the file as it was.
#include "cli_fixture.h"

namespace {

class HostFormField : public CvhostTest {
 protected:
  void SetUp() override {
    CvhostTest::SetUp();
    ASSERT_EQ(run("table create KUNDEN.DB Kundennr:I Name:A20 Ort:A30 --key 1", env()).code, 0);
  }
};

} // namespace

TEST_F(HostFormField, FieldsAreAddedAndShown) {
  CvhostResult r =
      run("form add k.fsl --class field --table KUNDEN --field Name --at 720,360 --display plain", env());
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("Feld hinzugefügt: KUNDEN.Name (plain) bei 720, 360"), std::string::npos) << r.out;
  ASSERT_EQ(run("form add k.fsl --table KUNDEN --field Ort --at 720,1080", env()).code, 0);
  r = run("form show k.fsl", env());
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("Field \"Name\" (720, 360,"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Anzeige = 0 Unbeschriftet"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Field \"Ort\" (720, 1080,"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Anzeige = 5 Beschriftet"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("in KUNDEN.DB, Feld 3"), std::string::npos) << r.out;
}

TEST_F(HostFormField, WrongUseLeavesTheFileAlone) {
  ASSERT_EQ(run("form add k.fsl --table KUNDEN --field Name", env()).code, 0);
  std::string before = read("k.fsl");
  struct Case {
    const char *args;
    int code;
  } cases[] = {{"form add k.fsl --table KUNDEN --field Fehlt", 1},
               {"form add k.fsl --table FEHLT --field Name", 1},
               {"form add k.fsl --table KUNDEN --field Name --at 10", 2},
               {"form add k.fsl --table KUNDEN --field Name --display rund", 2},
               {"form add k.fsl --class kreis --table KUNDEN --field Name", 2},
               {"form add k.fsl --field Name", 2},
               {"form add k.fsl --class field --table KUNDEN", 2}};
  for (const Case &c : cases) {
    CvhostResult r = run(c.args, env());
    EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.out;
    EXPECT_EQ(read("k.fsl"), before) << c.args;
  }
}

namespace {

// A KUNDEN with a field of every type that shows a text, one record.
class HostFormFieldTypes : public CvhostTest {
 protected:
  void SetUp() override {
    CvhostTest::SetUp();
    ASSERT_EQ(run("table create KUNDEN.DB Kundennr:I Name:A20 Seit:D Stamm:L Rabatt:S Umsatz:$ Punkte:N "
                  "Anteil:#8.2 Zeit:T Stempel:@ Notiz:M --key 1",
                  env())
                  .code,
              0);
    write("k.tsv", "Kundennr\tName\tSeit\tStamm\tRabatt\tUmsatz\tPunkte\tAnteil\tZeit\tStempel\tNotiz\n"
                   "7\tAnna M\xC3\xBCller\t1995-05-03\tTrue\t3\t1234.5\t12.25\t4.5\t13:45:10\t"
                   "2001-02-03 04:05:06\tStammkunde\n");
    ASSERT_EQ(run("table load KUNDEN.DB k.tsv", env()).code, 0);
  }
  // The cells of the dump's heading and of its first record.
  std::vector<std::vector<std::string>> dump() {
    CvhostResult r = run("table dump KUNDEN.DB", env());
    std::vector<std::vector<std::string>> rows(1);
    std::string cell;
    for (char c : r.out) {
      if (c == '\t' || c == '\n') rows.back().push_back(cell), cell.clear();
      if (c == '\n') rows.emplace_back();
      if (c != '\t' && c != '\n') cell += c;
    }
    return rows;
  }
};

// The text a field of the type shows for the dump's text, in the display
// formats of a German system: d.m.y dates, "Wahr"/"Falsch", a decimal
// comma with thousands points.
std::string asShown(char type, const std::string &dumped) {
  auto date = [](const std::string &ymd) {
    return ymd.substr(8, 2) + "." + ymd.substr(5, 2) + "." + ymd.substr(0, 4);
  };
  switch (type) {
  case 'D': return date(dumped);
  case '@': return date(dumped.substr(0, 10)) + dumped.substr(10);
  case 'L': return dumped == "True" ? "Wahr" : "Falsch";
  case 'M': return "[MEMO] . . . "; // a memo without an in-record part shows its mark
  case 'N':
  case '$': {
    size_t dot = dumped.find('.');
    std::string whole = dumped.substr(0, dot), shown,
                places = dot == std::string::npos ? "" : dumped.substr(dot + 1);
    for (size_t i = 0; i < whole.size(); ++i) {
      if (i && (whole.size() - i) % 3 == 0) shown += '.';
      shown += whole[i];
    }
    if (type == '$') return shown + "," + (places + "00").substr(0, 2) + " DM"; // money: two places, currency
    return places.empty() ? shown : shown + "," + places;
  }
  default: return dumped;
  }
}

} // namespace

// A labeled and a plain field of each field type, drawn in data mode on
// the first record: each draws the text of its value that table dump
// gives (in the display formats); the memo draws its mark.
TEST_F(HostFormFieldTypes, TheDrawnTextsAreTheFirstRecordsValues) {
  // How each field shows (the table's order): '=' as dumped, N a number
  // (also BCD), $ money, D a date, L logical, @ a timestamp, M a memo.
  const char kinds[] = "==DL=$NN=@M";
  std::vector<std::vector<std::string>> rows = dump();
  ASSERT_GE(rows.size(), 2u);
  const std::vector<std::string> &names = rows[0], &values = rows[1];
  ASSERT_EQ(names.size(), sizeof kinds - 1);
  int y = 360;
  for (const std::string &name : names) {
    for (const char *display : {"labeled", "plain"}) {
      std::string at = std::string(display[0] == 'l' ? "360," : "6480,") + std::to_string(y);
      CvhostResult r = run(
          "form add f.fsl --table KUNDEN --field " + name + " --display " + display + " --at " + at, env());
      ASSERT_EQ(r.code, 0) << r.out;
    }
    y += 480;
  }
  CvhostResult r = run("form render f.fsl --data --texts --png f.png", env());
  ASSERT_EQ(r.code, 0) << r.out;
  std::string expected;
  for (size_t i = 0; i < names.size(); ++i) {
    std::string line = "Wert " + names[i] + ": " + asShown(kinds[i], values[i]) + "\n";
    expected += line + line; // labeled, then plain
  }
  EXPECT_EQ(r.out.substr(0, r.out.find("Bild:")), expected);
}
