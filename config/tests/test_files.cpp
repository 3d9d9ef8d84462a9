// Configuration files: finding the system configuration file, the
// directory of the file dialogs, opening a file with its write test, and
// the copy before a save under another name.
#include "cfgtest.h"

#include <kavrocfg/files.h>

#include <fstream>

namespace {

using namespace kavrocfg;
using cfgtest::ConfigTest;

// Fixture adding raw byte access to files in the test directory: write plants content for the code
// under test, read fetches what it left behind. Both open in binary mode, so contents compare byte
// for byte.
class Files : public ConfigTest {
 protected:
  void write(const std::string &name, const std::string &bytes) {
    // The stream is a temporary that closes at the end of the statement, so the bytes are on file
    // before the caller goes on. An existing file is truncated.
    std::ofstream(path(name), std::ios::binary) << bytes;
  }
  std::string read(const std::string &name) {
    std::ifstream in(path(name), std::ios::binary);
    // A missing file reads as an empty string and raises no failure of its own.
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(Files, SystemConfigurationFileIsTheRegisteredOneElseKavroCfg) {
  struct Case {
    const char *what;
    const char *registered; /* CONFIGFILE01, relative to the test directory; "" none */
    std::vector<std::string> present;
    uint16_t result;
    const char *found; /* relative; "" none */
  } cases[] = {
      {"registered and there", "MEIN.CFG", {"MEIN.CFG", "KAVRO.CFG"}, 0, "MEIN.CFG"},
      {"registered but gone", "WEG.CFG", {"KAVRO.CFG"}, 0, "KAVRO.CFG"},
      {"nothing registered", "", {"KAVRO.CFG"}, 0, "KAVRO.CFG"},
      {"neither", "WEG.CFG", {}, 1, ""},
  };
  for (const Case &c : cases) {
    // The cases share one directory; a KAVRO.CFG left by an earlier row would be found in the
    // "neither" row.
    std::filesystem::remove(path("MEIN.CFG"));
    std::filesystem::remove(path("KAVRO.CFG"));
    for (const std::string &f : c.present) makeConfig(f);
    WriteProfileString("KAVRO", "CONFIGFILE01", *c.registered ? path(c.registered).c_str() : "");
    // Starts as "x" so that the "neither" row proves the function empties the name itself.
    char out[kFileNameLen] = "x";
    EXPECT_EQ(FindSystemConfigFile(out), c.result) << c.what;
    EXPECT_EQ(std::string(out), *c.found ? path(c.found) : std::string()) << c.what;
  }
  char dirOut[kFileNameLen];
  // The last row left neither file behind, so KAVRO.CFG is made again before the directory is
  // asked for.
  makeConfig("KAVRO.CFG");
  ConfigDirectory(dirOut);
  EXPECT_EQ(std::string(dirOut), dir_);
}

TEST_F(Files, ReadOnlyFileLoadsWithOneWarning) {
  std::string p = makeConfig("NUR.CFG");
  chmod(p.c_str(), 0444);
  char name[kFileNameLen * 4];
  std::strcpy(name, p.c_str());
  uint16_t readOnly = 0;
  // 1 means the file was loaded. That it is read-only comes back through the second argument and a
  // single report, which the exact vector comparison checks.
  EXPECT_EQ(OpenConfigFile(name, &readOnly), 1);
  EXPECT_EQ(readOnly, 1);
  EXPECT_EQ(cfgtest::reported(), (std::vector<uint16_t>{CFGERR_READONLY}));
  EXPECT_GT(TheStore().count, 0);
  EXPECT_GT(TheDriverTable().count, 0); // rebuilt after the load
}

TEST_F(Files, OpenReportsMissingAndForeignFiles) {
  uint16_t readOnly = 0;
  EXPECT_EQ(OpenConfigFile(nullptr, &readOnly), 0);
  EXPECT_EQ(cfgtest::reported(), (std::vector<uint16_t>{CFGERR_NOSYSTEMFILE}));
  // Reports accumulate, so the first one is dropped before the second open is judged.
  cfgtest::reported().clear();
  write("TEXT.CFG", "kein Format");
  char name[kFileNameLen * 4];
  std::strcpy(name, path("TEXT.CFG").c_str());
  EXPECT_EQ(OpenConfigFile(name, &readOnly), 0);
  EXPECT_EQ(cfgtest::reported(), (std::vector<uint16_t>{CFGERR_NOTCONFIG}));
}

TEST_F(Files, CopyReplacesTheTargetOnlyWhenTheWholeSourceWasCopied) {
  std::string big(5000, 'x');
  // The marks at offset 511 and on the last byte make a shifted or cut copy differ; in a run of
  // equal letters a shift would go unseen.
  big[511] = 'a';
  big[4999] = 'z';
  write("QUELLE", big);
  write("ZIEL", "alt");
  EXPECT_EQ(CopyConfigFile(path("QUELLE").c_str(), path("ZIEL").c_str()), 0);
  EXPECT_EQ(read("ZIEL"), big);
  write("ZIEL", "alt");
  // A missing source returns 1 without a report and leaves the old target content alone.
  EXPECT_EQ(CopyConfigFile(path("FEHLT").c_str(), path("ZIEL").c_str()), 1);
  EXPECT_EQ(read("ZIEL"), "alt");
  EXPECT_TRUE(cfgtest::reported().empty());
  // The directory "kein" does not exist, so the target cannot be created; unlike the missing
  // source, this is reported.
  EXPECT_EQ(CopyConfigFile(path("QUELLE").c_str(), path("kein/ZIEL").c_str()), 1);
  EXPECT_EQ(cfgtest::reported(), (std::vector<uint16_t>{CFGERR_WRITEFILE}));
  for (const auto &e : std::filesystem::directory_iterator(dir_))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

TEST_F(Files, LanguageDriverNamesAndDescriptionsTranslateInListOrder) {
  LangDriverList &l = TheLangDrivers();
  l.entries = new LangDriverInfo[kLangDrivers]();
  l.count = 3;
  auto set = [&](int i, const char *name, const char *description) {
    std::strcpy(l.entries[i].name, name);
    std::strcpy(l.entries[i].description, description);
  };
  set(0, "DEUTSCH", "Deutsch");
  set(1, "GERMAN2", "Deutsch"); // a second driver with the same description
  set(2, "ascii", "ASCII");
  // Matching ignores case and takes the first hit: "deutsch" gives DEUTSCH, not GERMAN2. Text
  // without a match stays as it is. GERMAN2 therefore does not survive a round trip, since its
  // description leads back to DEUTSCH.
  struct Case {
    bool toName;
    const char *in, *out;
  } cases[] = {
      {true, "Deutsch", "DEUTSCH"},     {true, "deutsch", "DEUTSCH"}, {true, "", ""},
      {true, "UNBEKANNT", "UNBEKANNT"}, {false, "ASCII", "ASCII"},    {false, "german2", "Deutsch"},
  };
  for (const Case &c : cases) {
    char text[kValueLen];
    std::strcpy(text, c.in);
    if (c.toName)
      LdDescriptionToName(text);
    else
      LdNameToDescription(text);
    EXPECT_STREQ(text, c.out) << c.in;
  }
}

} // namespace
