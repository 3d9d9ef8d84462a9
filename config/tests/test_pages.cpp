// The configuration pages: rows and choice lists by parameter name, the
// page help, a new alias made through the alias page that lands in the
// configuration file, the refusals of the new-alias dialog, and deleting.
#include "apptest.h"

#include "pages.h"

namespace {

using namespace kavrocfg;
using apptest::Program;
using apptest::Step;

// Fixture that runs the program on a configuration with an ODBC alias, LAGER, and its driver,
// ODBC_LAGER, and gives the tests typed access to the two list pages.
class Pages : public Program {
 protected:
  void start() {
    // The callback adds its nodes through the engine handle while the file is being made, so the
    // program already finds them when startApp loads it. The alias's TYPE must equal the driver's
    // node name.
    std::string file = makeConfig("mein.cfg", [](uint32_t h) {
      cfgtest::Params info{{"TYPE", "ODBC_LAGER"}, {"PATH", ""}};
      EngConfigAddNode(h, "\\DATABASES\\LAGER\\DB INFO", 2, info.descs.data(), info.slots.data());
      cfgtest::Params odbc{{"VERSION", "1.0"}, {"DLL", "KVODBC01.DLL"}};
      EngConfigAddNode(h, "\\DRIVERS\\ODBC_LAGER\\INIT", 2, odbc.descs.data(), odbc.slots.data());
    });
    startApp(file);
    file_ = file;
  }
  // The cast is unchecked: it holds only while the page under this tab id is a TListPanel. The
  // same goes for drivers().
  TListPanel &aliases() { return *static_cast<TListPanel *>(app->Client->Page(IDS_TABALIASES)); }
  TListPanel &drivers() { return *static_cast<TListPanel *>(app->Client->Page(IDS_TABDRIVERS)); }
  std::vector<std::string> rowNames(TPanel &p) {
    std::vector<std::string> v;
    for (TProp *r : p.Properties()->Rows) v.push_back(r->Name);
    return v;
  }
  std::string file_;
};

TEST_F(Pages, DriverPageIsFirstAndShowsTheInitAndCreateParameters) {
  start();
  EXPECT_EQ(app->Client->CurrentTab(), IDS_TABDRIVERS);
  EXPECT_TRUE(IsWindowVisible(drivers().HWindow));
  EXPECT_FALSE(IsWindowVisible(aliases().HWindow));
  EXPECT_EQ(drivers().SelectedName(), "CORVANE");
  std::vector<std::string> rows = rowNames(drivers());
  // Asserted, not just expected, because the next lines index into the vector.
  ASSERT_GE(rows.size(), 8u);
  EXPECT_EQ(rows[0], "VERSION");
  EXPECT_EQ(rows[4], "LEVEL"); // the TABLE CREATE node follows INIT
  SendMessage(app->Frame->HWindow, WM_COMMAND, CM_PAGEALIASES, 0);
  EXPECT_EQ(app->Client->CurrentTab(), IDS_TABALIASES);
  // The notebook counts tabs from zero, so 1 is the second tab, whereas CurrentTab gives the
  // page's string id.
  EXPECT_EQ(app->Client->Notebook()->Selected(), 1);
  EXPECT_TRUE(IsWindowVisible(aliases().HWindow));
  // Enter in the list does not close the page.
  SendMessage(aliases().HWindow, WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(IsWindow(aliases().HWindow));
}

TEST_F(Pages, RowsOfferChoicesByParameterName) {
  start();
  // Rows need an owner window; this one has no parent and lets them be built without a page.
  PropertiesWindow probe(nullptr, nullptr, 0, 0, 10, 10);
  // The lower-case "local share" shows that the name is matched without regard to case. A row with
  // no choices and no directory flag, such as MAXBUFSIZE, is plain text.
  struct Case {
    const char *node, *name;
    std::vector<std::string> choices;
    bool directory;
  } cases[] = {
      {"\\SYSTEM\\INIT", "local share", {"TRUE", "FALSE"}, false},
      {"\\DATABASES\\X\\DB OPEN", "OPEN MODE", {"READ/WRITE", "READ ONLY", " "}, false},
      {"\\SYSTEM\\FORMATS\\TIME", "MILSECONDS", {"TRUE", "FALSE"}, false},
      {"\\SYSTEM\\INIT", "NET DIR", {}, true},
      {"\\SYSTEM\\INIT", "MAXBUFSIZE", {}, false},
  };
  for (const Case &c : cases) {
    TCfgProp row(&probe, c.name, c.node, nullptr);
    EXPECT_EQ(std::vector<std::string>(row.Choices.begin(), row.Choices.end()), c.choices) << c.name;
    EXPECT_EQ(row.HasList, c.choices.empty() ? 0 : 1) << c.name;
    EXPECT_EQ(row.IsDirectory, c.directory ? 1 : 0) << c.name;
  }
  TCfgProp system(&probe, "LANGDRIVER", "\\SYSTEM\\INIT", nullptr);
  // The system row offers the whole language driver table, the DBASE row only entries of kind
  // kLdKindDbase. Both numbers come from the loaded table, so the test does not depend on how many
  // drivers are installed.
  EXPECT_EQ(system.Choices.size(), TheLangDrivers().count);
  TCfgProp dbase(&probe, "LANGDRIVER", "\\DRIVERS\\DBASE\\INIT", nullptr);
  size_t dbaseDrivers = 0;
  for (uint16_t i = 0; i < TheLangDrivers().count; ++i)
    dbaseDrivers += TheLangDrivers().entries[i].kind == kLdKindDbase;
  EXPECT_EQ(dbase.Choices.size(), dbaseDrivers);
  // A LANGDRIVER value shows as its description and is stored back as the name.
  system.Load("LANGDRIVER");
  char description[kValueLen] = "ANSIINTL";
  LdNameToDescription(description);
  EXPECT_STREQ(system.Value, description);
  // Storing the text just shown must turn the description back into the same name. If the
  // description itself were stored, the value would differ and count as an unsaved change.
  system.Store(system.Value);
  EXPECT_FALSE(HasUnsavedChanges());
}

TEST_F(Pages, HelpOfThePagesByAliasTypeAndDriver) {
  start();
  // Only the last number changes with the selection: the alias of type ODBC_LAGER leads to 23, the
  // driver of that name to 28, and CORVANE and DBASE have their own, 14 and 15.
  struct Case {
    TListPanel *page;
    const char *select;
    std::string help;
  } cases[] = {
      {&aliases(), "LAGER", "WinHelp \"kavrocfg.HLP\" 1 23"},
      {&drivers(), "CORVANE", "WinHelp \"kavrocfg.HLP\" 1 14"},
      {&drivers(), "DBASE", "WinHelp \"kavrocfg.HLP\" 1 15"},
      {&drivers(), "ODBC_LAGER", "WinHelp \"kavrocfg.HLP\" 1 28"},
  };
  for (const Case &c : cases) {
    // Emptied for each row, so that helpCalls returns this row's call alone.
    CvClearUiLog();
    CvDriverSelect(c.page->HWindow, IDC_LIST, c.select);
    SendMessage(c.page->HWindow, WM_COMMAND, IDC_HELP, 0);
    EXPECT_EQ(helpCalls(), (std::vector<std::string>{c.help})) << c.select;
  }
  // The name matches the DLL value given in start, KVODBC01.DLL, with the extension .hlp. DBASE
  // yields an empty string.
  EXPECT_EQ(DriverHelpFile("ODBC_LAGER"), "KVODBC01.hlp");
  EXPECT_EQ(DriverHelpFile("dbase"), "");
}

TEST_F(Pages, NewAliasLandsInTheConfigurationFile) {
  start();
  int before = aliases().List().GetCount();
  // The dialog runs inside the SendMessage below, which returns only after it closes, so its step
  // has to be queued beforehand.
  steps.push_back({"NEWALIAS_DLG", [](HWND h) {
                     CvDriverType(h, IDC_ALIASNAME, "lager");
                     CvDriverPress(h, IDOK); // the same name in other case: error 27, the dialog stays
                     EXPECT_TRUE(IsWindow(h));
                     CvDriverPress(h, IDCANCEL);
                   }});
  // The error box opens during the IDOK press of the step above, so its own step comes second in
  // the queue.
  steps.push_back({"ERROR_DLG", press(IDOK)});
  SendMessage(aliases().HWindow, WM_COMMAND, IDC_NEW, 0);
  EXPECT_EQ(errors, (std::vector<std::string>{"Gleiche Aliasnamen - Geben Sie einen anderen Namen ein."}));
  errors.clear();
  std::vector<std::string> types;
  steps.push_back({"NEWALIAS_DLG", [&types](HWND h) {
                     char t[64];
                     // CB_GETLBTEXT returns the text length, or a negative value past the last
                     // entry, which ends the loop.
                     for (int i = 0; SendDlgItemMessage(h, IDC_ALIASTYPE, CB_GETLBTEXT, i, (LPARAM)t) > 0;
                          ++i)
                       types.push_back(t);
                     CvDriverType(h, IDC_ALIASNAME, "M\xFCller_2");
                     CvDriverSelect(h, IDC_ALIASTYPE, "STANDARD");
                     CvDriverPress(h, IDOK);
                   }});
  SendMessage(aliases().HWindow, WM_COMMAND, IDC_NEW, 0);
  EXPECT_TRUE(errors.empty());
  // CORVANE and DBASE are on the driver page but are not offered as alias types.
  EXPECT_EQ(types, (std::vector<std::string>{"STANDARD", "ODBC_LAGER"}));
  EXPECT_EQ(aliases().List().GetCount(), before + 1);
  char value[kValueLen];
  ASSERT_EQ(GetParamValue("\\DATABASES\\M\xFCller_2\\DB INFO", "TYPE", value), 0);
  EXPECT_STREQ(value, "STANDARD");
  // A STANDARD alias has no open parameters, so even entry 0 is absent.
  EXPECT_EQ(NthNodeEntry("\\DATABASES\\M\xFCller_2\\DB OPEN", 0), nullptr);
  app->Frame->CmSave();
  uint32_t h = 0;
  // Reads the saved file through the engine, not through the program's store, which would show the
  // alias even if the save had written nothing.
  ASSERT_EQ(EngConfigOpen(file_.c_str(), 0, &h), 0);
  char oem[64];
  // The file keeps node names in the OEM character set, where the umlaut has a different byte than
  // in ANSI; the unconverted path would not match.
  AnsiToOem("\\DATABASES\\M\xFCller_2\\DB INFO", oem);
  std::vector<FLDDESC> d(17);
  std::vector<char> v(17 * ENG_CFG_VALUESLOT);
  // Goes in as the room in both buffers, 17 entries, and comes back as the number read, here 2.
  uint16_t count = 17;
  EXPECT_EQ(EngConfigReadNode(h, oem, &count, d.data(), v.data()), 0);
  EXPECT_EQ(count, 2);
  EngConfigClose(&h, 0, 0);
}

TEST_F(Pages, AliasNamesWithBlanksAndPunctuationAreRefused) {
  // Letters including umlauts, digits and the underscore pass; an empty name, blank, tab, hyphen
  // or dot does not.
  struct Case {
    const char *name;
    bool valid;
  } cases[] = {{"KUNDEN", true}, {"K_2", true},  {"M\xFCller", true}, {"", false},
               {"A B", false},   {"A-B", false}, {"A.B", false},      {"A\tB", false}};
  for (const Case &c : cases) EXPECT_EQ(IsValidAliasName(c.name), c.valid) << c.name;
}

TEST_F(Pages, OnlyOdbcDriversCanBeDeleted) {
  start();
  // A built-in driver is refused with an error before a question is asked, so no warning step is
  // queued here.
  CvDriverSelect(drivers().HWindow, IDC_LIST, "DBASE");
  SendMessage(drivers().HWindow, WM_COMMAND, IDC_DELETE, 0);
  EXPECT_EQ(errors, (std::vector<std::string>{"Es k\xF6nnen nur ODBC-Treiber gel\xF6scht werden."}));
  CvDriverSelect(drivers().HWindow, IDC_LIST, "ODBC_LAGER");
  steps.push_back({"DELDRIVERWARN_DLG", press(IDOK)});
  SendMessage(drivers().HWindow, WM_COMMAND, IDC_DELETE, 0);
  EXPECT_EQ(drivers().List().GetCount(), 2);
  // The list on the page and the driver table behind it must shrink together.
  EXPECT_EQ(TheDriverTable().count, 2);
  steps.push_back({"DELALIASWARN_DLG", press(2)}); // No keeps the alias
  SendMessage(aliases().HWindow, WM_COMMAND, IDC_DELETE, 0);
  EXPECT_EQ(aliases().List().GetCount(), 1);
}

} // namespace
