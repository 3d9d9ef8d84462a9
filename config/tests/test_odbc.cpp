// ODBC-bridge drivers: the driver manager (unixODBC) lists drivers and data
// sources from this test's own odbcinst.ini and odbc.ini with the SQLite
// ODBC driver as a real driver; the new-driver dialog checks its name and
// adds the bridge's nodes before the aliases; a new alias of that type
// made through the pages lands in the configuration file.
#include "apptest.h"

#include "odbc.h"
#include "pages.h"

#include <fstream>

namespace {

using namespace kavrocfg;
using apptest::Program;
using apptest::Step;

class Odbc : public Program {
 protected:
  // The driver manager reads its ini files once per process (it keeps them
  // loaded), so the process has one pair of them, made on first use.
  static const std::string &odbcDir() {
    static const std::string dir = [] {
      std::string d = "/tmp/kavrocfg_odbc_" + std::to_string(getpid());
      std::filesystem::create_directories(d);
      std::ofstream(d + "/odbcinst.ini")
          << "[SQLite3]\nDescription=SQLite3 ODBC Driver\nDriver=libsqlite3odbc.so\n"
             "[Anderer]\nDriver=libnichtda.so\n";
      std::ofstream(d + "/odbc.ini") << "[Kunden]\nDriver=SQLite3\nDatabase=" << d << "/k.db\n"
                                     << "[Lager]\nDriver=SQLite3\nDatabase=" << d << "/l.db\n"
                                     << "[Fremd]\nDriver=Anderer\n";
      setenv("ODBCSYSINI", d.c_str(), 1);
      setenv("ODBCINI", (d + "/odbc.ini").c_str(), 1);
      std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all("/tmp/kavrocfg_odbc_" + std::to_string(getpid()), ec);
      });
      return d;
    }();
    return dir;
  }
  void SetUp() override {
    Program::SetUp();
    odbcDir();
    odbc::DriverManager probe;
    available_ = probe.Load() && !probe.Drivers().empty();
  }
  void TearDown() override { Program::TearDown(); }
  // The bridge library on WIN.INI [KAVRO] DLLPATH.
  void installBridge() {
    std::filesystem::create_directories(path("bridge"));
    std::ofstream(path("bridge/KVODBC01.DLL")) << "bridge";
    WriteProfileString("KAVRO", "DLLPATH", ("/nirgends;" + path("bridge")).c_str());
  }
  void start() {
    startApp(makeConfig("mein.cfg"));
    file_ = app->ConfigFileName;
  }
  TListPanel &page(unsigned tab) { return *static_cast<TListPanel *>(app->Client->Page(tab)); }
  bool available_ = false;
  std::string file_;
};

TEST_F(Odbc, DriverManagerListsTheDriversAndDataSourcesOfItsIniFiles) {
  if (!available_) GTEST_SKIP() << "unixODBC is not installed";
  odbc::DriverManager m;
  ASSERT_TRUE(m.Load());
  std::vector<std::string> drivers = m.Drivers();
  EXPECT_NE(std::find(drivers.begin(), drivers.end(), "SQLite3"), drivers.end());
  EXPECT_NE(std::find(drivers.begin(), drivers.end(), "Anderer"), drivers.end());
  auto sources = m.DataSources();
  EXPECT_NE(
      std::find(sources.begin(), sources.end(), std::make_pair(std::string("Lager"), std::string("SQLite3"))),
      sources.end());
  EXPECT_GE(m.MajorVersion(), 3);
}

TEST_F(Odbc, NewDriverNeedsTheBridgeOnTheDllPath) {
  if (!available_) GTEST_SKIP() << "unixODBC is not installed";
  WriteProfileString("KAVRO", "DLLPATH", path("leer").c_str());
  EXPECT_EQ(CheckOdbcInstalled(), CFGERR_NOODBC);
  installBridge();
  EXPECT_EQ(CheckOdbcInstalled(), 0);
  std::string found;
  EXPECT_TRUE(FindFileInPath(("/nirgends;" + path("bridge") + "/").c_str(), "kvodbc01.dll", found));
  EXPECT_EQ(found, path("bridge") + "/kvodbc01.dll");
}

TEST_F(Odbc, NewDriverIsCheckedAndAddedBeforeTheAliases) {
  if (!available_) GTEST_SKIP() << "unixODBC is not installed";
  installBridge();
  start();
  std::vector<std::string> listed, sources;
  steps.push_back({"NEWDRIVER_DLG", [&](HWND h) {
                     char t[256];
                     for (int i = 0; SendDlgItemMessage(h, IDC_ODBCDRIVER, CB_GETLBTEXT, i, (LPARAM)t) > 0;
                          ++i)
                       listed.push_back(t);
                     CvDriverPress(h, IDOK); // no name: error 28
                     CvDriverType(h, IDC_ODBCNAME, "A\\B");
                     CvDriverPress(h, IDOK); // a separator: error 28
                     CvDriverType(h, IDC_ODBCNAME, "KUNDEN");
                     CvDriverPress(h, IDOK); // no ODBC driver chosen: error 35
                     CvDriverSelect(h, IDC_ODBCDRIVER, "SQLite3");
                     for (int i = 0; SendDlgItemMessage(h, IDC_ODBCDSN, CB_GETLBTEXT, i, (LPARAM)t) > 0; ++i)
                       sources.push_back(t);
                     CvDriverPress(h, IDOK);
                   }});
  SendMessage(page(IDS_TABDRIVERS).HWindow, WM_COMMAND, IDC_NEW, 0);
  EXPECT_EQ(listed, (std::vector<std::string>{"Anderer", "SQLite3"})); // sorted
  EXPECT_EQ(sources, (std::vector<std::string>{"Kunden", "Lager"}));
  EXPECT_EQ(errors.size(), 3u);
  EXPECT_EQ(errors.back(), "ODBC-Treibernamen ausw\xE4hlen");
  char value[kValueLen];
  ASSERT_EQ(GetParamValue("\\DRIVERS\\ODBC_KUNDEN\\INIT", "ODBC DRIVER", value), 0);
  EXPECT_STREQ(value, "SQLite3");
  ASSERT_EQ(GetParamValue("\\DRIVERS\\ODBC_KUNDEN\\DB OPEN", "ODBC DSN", value), 0);
  EXPECT_STREQ(value, "Lager"); // the last data source is selected
  EXPECT_TRUE(IsOdbcDriver("ODBC_KUNDEN"));
  EXPECT_EQ(page(IDS_TABDRIVERS).List().GetCount(), 3);
  // The same name again: error 29.
  errors.clear();
  steps.push_back({"NEWDRIVER_DLG", [&](HWND h) {
                     CvDriverType(h, IDC_ODBCNAME, "kunden");
                     CvDriverPress(h, IDOK);
                     CvDriverPress(h, IDCANCEL);
                   }});
  SendMessage(page(IDS_TABDRIVERS).HWindow, WM_COMMAND, IDC_NEW, 0);
  EXPECT_EQ(errors, (std::vector<std::string>{"Gleiche Treibernamen - Geben Sie einen anderen Namen ein."}));

  // A new alias of the new type gets the driver's open parameters and lands in the file.
  steps.push_back({"NEWALIAS_DLG", [](HWND h) {
                     CvDriverType(h, IDC_ALIASNAME, "LAGERDB");
                     CvDriverSelect(h, IDC_ALIASTYPE, "ODBC_KUNDEN");
                     CvDriverPress(h, IDOK);
                   }});
  SendMessage(page(IDS_TABALIASES).HWindow, WM_COMMAND, IDC_NEW, 0);
  app->Frame->CmSave();
  FreeConfigStore();
  char name[kFileNameLen * 4];
  std::strcpy(name, file_.c_str());
  ASSERT_EQ(LoadConfig(name), 0);
  ASSERT_EQ(GetParamValue("\\DATABASES\\LAGERDB\\DB INFO", "TYPE", value), 0);
  EXPECT_STREQ(value, "ODBC_KUNDEN");
  ASSERT_EQ(GetParamValue("\\DATABASES\\LAGERDB\\DB OPEN", "ODBC DSN", value), 0);
  EXPECT_STREQ(value, "Lager");
  ASSERT_EQ(GetParamValue("\\DRIVERS\\ODBC_KUNDEN\\DB OPEN", "SCHEMA CACHE SIZE", value), 0);
  EXPECT_STREQ(value, "8");
}

TEST_F(Odbc, FullDriverTableRefusesAnotherDriver) {
  start();
  TheDriverTable().count = kDriverSlots - 1;
  SendMessage(page(IDS_TABDRIVERS).HWindow, WM_COMMAND, IDC_NEW, 0);
  EXPECT_EQ(errors, (std::vector<std::string>{"Maximale Treiberanzahl installiert"}));
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "NEWDRIVER_DLG"), 0);
}

} // namespace
