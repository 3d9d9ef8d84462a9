// The cvhost program as a user runs it: --help, ini get/set on WIN.INI in
// $CV_WINDIR, errors with their German text and code, exit codes, demo.
#include "cli_fixture.h"

#include <fstream>

namespace fs = std::filesystem;

using HostCli = CvhostTest;
using Result = CvhostResult;

TEST_F(HostCli, HelpListsTheCommands) {
  Result r = run("--help");
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.out.find("Aufruf: cvhost"), std::string::npos);
  EXPECT_NE(r.out.find("  ini "), std::string::npos);
  EXPECT_NE(r.out.find("  demo "), std::string::npos);
  // The list of commands is a success only when asked for; a bare call exits with 2.
  EXPECT_EQ(run("").code, 2) << "no command is a usage error";
}

TEST_F(HostCli, IniSetAndGetWithWindowsRules) {
  // The single quotes keep the shell from taking the backslashes, which are single ones once the
  // C++ literal is read.
  EXPECT_EQ(run("ini set KAVRO CONFIGFILE01 'C:\\KAVRO\\KAVRO.CFG'", env()).code, 0);
  // The fixture only names the win directory and does not create it, so this also shows that the
  // first set makes it.
  EXPECT_TRUE(fs::exists(windir() + "/WIN.INI"));
  // Section and key are asked for in another case than they were written in, and must still be
  // found.
  Result r = run("ini get kavro configfile01", env());
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "C:\\KAVRO\\KAVRO.CFG\n");
  // Non-ASCII text goes in and out as UTF-8 and is stored as 1252.
  EXPECT_EQ(run("ini set Demo Stadt 'Köln'", env()).code, 0);
  EXPECT_EQ(run("ini get demo stadt", env()).out, "Köln\n");
  std::ifstream f(windir() + "/WIN.INI", std::ios::binary);
  std::string raw((std::istreambuf_iterator<char>(f)), {});
  // In code page 1252 "ö" is the single byte F6; stored as UTF-8 it would be C3 B6 and this search
  // would fail. The file is read raw because ini get converts back and would hide the difference.
  EXPECT_NE(raw.find("K\xF6ln"), std::string::npos);
  // Removing a key.
  EXPECT_EQ(run("ini set Demo Stadt", env()).code, 0);
  // A set without a value deletes the key, so the read fails with 1, the code for a well-formed
  // command that did not succeed, not the 2 of wrong use.
  EXPECT_EQ(run("ini get Demo Stadt", env()).code, 1);
}

TEST_F(HostCli, AFamilyNameAloneListsItsCommands) {
  // Multi-word commands of other folders are there when they are built;
  // the demo is always there and has no family.
  Result r = run("--help");
  // Entries of the help are found by a line break and two spaces of indent.
  size_t pos = r.out.find("\n  ");
  std::string family;
  for (; pos != std::string::npos; pos = r.out.find("\n  ", pos + 1)) {
    // Skips the three characters of the match and takes the rest of the line. For "\n  ini get"
    // the entry begins at "ini".
    std::string line = r.out.substr(pos + 3, r.out.find('\n', pos + 1) - pos - 3);
    size_t space = line.find(' ');
    // One space followed by a letter means a second command word, as in "ini get". Two or more
    // spaces are the padding before a description, so a one-word command such as demo is passed
    // over, and a leading '-' marks an option.
    if (space != std::string::npos && space + 1 < line.size() && line[space + 1] != ' ' && line[0] != '-') {
      family = line.substr(0, space);
      break;
    }
  }
  // Which families exist depends on the build, so finding none skips the test instead of failing
  // it.
  if (family.empty()) GTEST_SKIP() << "no multi-word command built";
  Result f = run(family);
  // The list is printed, yet a family without a command is still wrong use.
  EXPECT_EQ(f.code, 2);
  EXPECT_NE(f.out.find("Befehle zu " + family + ":"), std::string::npos) << f.out;
}

TEST_F(HostCli, WindowsDirectoryDefaultsUnderHome) {
  // Run without env(): the fixture unsets CV_WINDIR and XDG_CONFIG_HOME and points HOME at the
  // test directory, so the default location is used and stays inside it.
  EXPECT_EQ(run("ini set A B C").code, 0);
  EXPECT_TRUE(fs::exists(dir / ".config" / "cvhost" / "WIN.INI"));
}

// Exit code 2 stands for a line that cannot be used, 1 for a valid line whose work failed. A
// missing --workdir directory is therefore 1, but --workdir without a value is 2, and so is an
// answers file that cannot be used.
TEST_F(HostCli, WrongUseAndErrors) {
  struct Case {
    const char *args;
    int code;
    const char *text;
  } cases[] = {
      {"gibtsnicht", 2, "Unbekannter Befehl: gibtsnicht"},
      {"ini get NurAbschnitt", 2, "Aufruf: cvhost ini"},
      {"ini tausche A B", 2, "Aufruf: cvhost ini"},
      {"ini get Fehlt Auch", 1, "nicht eingetragen"},
      {"--workdir /gibt/es/nicht ini get A B", 1, "Fehler 0x8112: Datei oder Verzeichnis nicht gefunden."},
      {"--workdir", 2, "braucht einen Wert"},
      {"--answers gibtsnicht.txt ini get A B", 2, "Die Antwortdatei kann nicht verwendet werden"},
  };
  for (const Case &c : cases) {
    Result r = run(c.args, env());
    EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.text), std::string::npos) << c.args << "\n" << r.out;
  }
}

TEST_F(HostCli, DemoRunsEveryStepInItsOwnDirectory) {
  // No CV_WINDIR is given, so a demo that fell back to the default directory would leave a .config
  // here and fail the last check.
  Result r = run("demo");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("[1/"), std::string::npos);
  EXPECT_NE(r.out.find("Schritte erfolgreich"), std::string::npos) << r.out;
  EXPECT_TRUE(fs::exists(dir / "cvdemo" / "windows" / "WIN.INI"));
  EXPECT_FALSE(fs::exists(dir / ".config")) << "the demo keeps its WIN.INI inside its directory";
}

TEST_F(HostCli, EveryOptionTakesBothValueForms) {
  // The same table made with "--opt value" and "--opt=value", options
  // before and after the operands and the global ones after the command.
  ASSERT_EQ(run("table create --key 1 --kind native A.DB N:I T:A10", env()).code, 0);
  ASSERT_EQ(run("table create B.DB N:I T:A10 --key=1 --kind=native --workdir=.", env()).code, 0);
  auto fields = [&](const char *table) {
    std::string info = run(std::string("table info ") + table, env()).out;
    // The first line differs between A.DB and B.DB by design; everything after it must be equal.
    return info.substr(info.find('\n')); // without the line naming the table
  };
  EXPECT_EQ(fields("A.DB"), fields("B.DB"));
  // Two equally wrong tables would pass the comparison above, so this pins that --key 1 really
  // made N the key.
  EXPECT_NE(fields("A.DB").find("Primärschlüssel\tN"), std::string::npos) << fields("A.DB");
  std::ofstream(dir / "a.txt") << "1;x\n";
  // The quotes are for the shell, which would otherwise end the command at the semicolon.
  EXPECT_EQ(run("import --sep=';' a.txt C.DB", env()).code, 0);
  EXPECT_EQ(run("import --sep ';' a.txt D.DB", env()).code, 0);
  // A dump starts with the field names and does not name its table, so both outputs can be
  // compared whole.
  EXPECT_EQ(run("table dump C.DB", env()).out, run("table dump D.DB", env()).out);
}

// Each way of asking for help exits with 0: before the command, after it, as the word help, or as
// -h. "table --help" differs in this from a bare "table", which is wrong use.
TEST_F(HostCli, HelpPerCommandAndFamilyAndVersion) {
  struct Case {
    const char *args;
    const char *text;
  } cases[] = {
      {"table create --help",
       "Aufruf: cvhost table create [--key N] [--kind native|dbase] TABELLE NAME:TYP..."},
      {"--help table create", "--kind native|dbase  Art der Tabelle"},
      {"help import", "--charset ansi|oem"},
      {"table --help", "Befehle zu table:\n"},
      {"ld --help", "  ld soundex"},
      {"ini set -h", "Aufruf: cvhost ini set ABSCHNITT SCHLÜSSEL [WERT]"},
      {"--version", "cvhost "},
  };
  for (const Case &c : cases) {
    Result r = run(c.args, env());
    EXPECT_EQ(r.code, 0) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.text), std::string::npos) << c.args << "\n" << r.out;
  }
}

// A refused line prints its error and the usage of the command it belongs to; a fault in a global
// option before the command gets the general usage instead. Neither a.txt nor a table T exists
// here, so code 2 for the import, export and edit lines shows that the options are checked before
// any file is opened.
TEST_F(HostCli, WrongOptionsGiveTheUsageLine) {
  struct Case {
    const char *args;
    const char *error;
    const char *usage;
  } cases[] = {
      {"table create T N:I --bogus", "cvhost table create: Unbekannte Option --bogus",
       "Aufruf: cvhost table create [--key N]"},
      {"table create T N:I --key=x", "Ungültiger Wert für --key: \"x\"", "Aufruf: cvhost table create"},
      {"table create T N:I --kind paradox", "(erlaubt: native|dbase)", "Aufruf: cvhost table create"},
      {"table create T N:Q", "Unbekannter Feldtyp: N:Q", "Aufruf: cvhost table create"},
      {"import --type=csv a.txt T", "Ungültiger Wert für --type",
       "Aufruf: cvhost import [Optionen] DATEI TABELLE"},
      {"import --sep ';;' a.txt T", "--sep: ein Zeichen", "Aufruf: cvhost import"},
      {"export T", "Zu wenige Argumente", "Aufruf: cvhost export [Optionen] TABELLE DATEI"},
      {"table edit T --set A=1", "Option --key fehlt", "Aufruf: cvhost table edit --key WERT..."},
      {"table edit T --key 1 --set A=1 --hold=-1", "Ungültiger Wert für --hold", "Aufruf: cvhost table edit"},
      {"ld convert DEUTSCH", "Option --to fehlt", "Aufruf: cvhost ld convert --to alternate|primary NAME"},
      {"ini get A", "Zu wenige Argumente", "Aufruf: cvhost ini get ABSCHNITT SCHLÜSSEL"},
      {"ini get A B C", "Zu viele Argumente (\"C\")", "Aufruf: cvhost ini get"},
      {"--bogus ini get A B", "cvhost: Unbekannte Option --bogus", "Aufruf: cvhost [Optionen] BEFEHL"},
      {"--verbose=1 ini get A B", "Option --verbose nimmt keinen Wert", "Aufruf: cvhost [Optionen] BEFEHL"},
      {"table frob", "Unbekannter Befehl: table frob", "   oder cvhost table list"},
  };
  for (const Case &c : cases) {
    Result r = run(c.args, env());
    EXPECT_EQ(r.code, 2) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.error), std::string::npos) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.usage), std::string::npos) << c.args << "\n" << r.out;
  }
  EXPECT_FALSE(fs::exists(dir / "T.DB")) << "a refused line changes nothing";
}
