// The program's dialogs and start, driven through the dialog driver: the
// error box with its numbered texts, the questions and the work their Yes
// does, the WIN.INI upkeep, the engine start with its fallback, the
// caption, and the frame's file commands with their questions.
#include "apptest.h"

#include <kavrocfg/files.h>

namespace {

using namespace kavrocfg;
using apptest::Program;
using apptest::Step;

// The boxes' texts collect in errors in the order of the calls, so errors[i] belongs to cases[i].
// Number 8 has an empty text but still opens a box, which is why five entries are expected.
TEST_F(Program, ErrorBoxShowsStringThousandPlusN) {
  // The long text is split after \xDF because a hex escape takes in all hex digits that follow:
  // the "e" of "gr\xF6\xDFe" would become part of the character.
  struct Case {
    uint16_t n;
    const char *text;
  } cases[] = {
      {0, "Fehler beim Initialisieren von KAVRO"},
      {7, "Minimale Pfuffergr\xF6\xDF"
          "e darf nicht gr\xF6\xDF"
          "er als die maximale sein."},
      {19, "Ung\xFCltiges Format der Konfigurationsdatei"},
      {45, "Maximale Treiberanzahl installiert"},
      {8, ""},
  };
  for (const Case &c : cases) ShowError(c.n);
  ASSERT_EQ(errors.size(), 5u);
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(errors[i], cases[i].text) << cases[i].n;
}

TEST_F(Program, QuestionsAnswerTheirButtonsAndOpenTheirHelp) {
  struct Case {
    // The dialog is built inside the function, so it does not exist until its step has been
    // queued.
    std::function<int()> run;
    const char *dialog;
    int button, result;
  } cases[] = {
      {[] { return TOverwriteWarningDlg(nullptr).Execute(); }, "OVERWRITEWARN_DLG", 1, 1},
      {[] { return TOverwriteWarningDlg(nullptr).Execute(); }, "OVERWRITEWARN_DLG", 2, 2},
      {[] { return TDeleteAliasWarningDlg(nullptr).Execute(); }, "DELALIASWARN_DLG", 2, 2},
      {[] { return TWarningDlg(nullptr, "EXITWARN_DLG").Execute(); }, "EXITWARN_DLG", ANSWER_NO, 7},
      {[] { return TWarningDlg(nullptr, "EXITWARN_DLG").Execute(); }, "EXITWARN_DLG", 2, 2},
  };
  for (const Case &c : cases) {
    steps.push_back({c.dialog, press(c.button)});
    EXPECT_EQ(c.run(), c.result) << c.dialog << " " << c.button;
  }
  // Help leaves the dialog open, so the step has to press a second button to end Execute.
  steps.push_back({"DELDRIVERWARN_DLG", [](HWND h) {
                     CvDriverPress(h, IDC_HELP);
                     CvDriverPress(h, 2);
                   }});
  TDeleteDriverWarningDlg(nullptr).Execute();
  steps.push_back({"DELALIASWARN_DLG", [](HWND h) {
                     CvDriverPress(h, IDC_HELP);
                     CvDriverPress(h, 2);
                   }});
  TDeleteAliasWarningDlg(nullptr).Execute();
  std::vector<std::string> help = helpCalls();
  // The table above pressed no help button, so just these two calls are in the log. The driver
  // question opens another help file than the alias question.
  ASSERT_EQ(help.size(), 2u);
  EXPECT_EQ(help[0], "WinHelp \"kvapter.HLP\" 3 0");
  EXPECT_EQ(help[1], "WinHelp \"kavrocfg.HLP\" 1 19");
}

TEST_F(Program, EngineStartFallsBackToTheDefaultsThroughTheSetting) {
  // Stands in for the engine's start and stop. The functions are static because they are handed
  // out as plain pointers, and the state sits in function-local statics because a local class
  // cannot have static data members.
  struct Fake {
    // Logs the version and the configuration path read out of the start record, or "-" when there
    // is no record. Answers are used up in order; once they run out the start succeeds with 0.
    static ENGRESULT start(uint16_t version, const void *record) {
      starts().push_back({version, record
                                       ? std::string(static_cast<const char *>(record) + ENG_STARTREC_CFGPATH)
                                       : std::string("-")});
      ENGRESULT r = answers().empty() ? 0 : answers().front();
      if (!answers().empty()) answers().pop_front();
      return r;
    }
    static std::deque<ENGRESULT> &answers() {
      static std::deque<ENGRESULT> a;
      return a;
    }
    static std::vector<std::pair<uint16_t, std::string>> &starts() {
      static std::vector<std::pair<uint16_t, std::string>> s;
      return s;
    }
    static ENGRESULT stop() { return 0; }
    // Replaces only the start and stop exports; other names still resolve to the default
    // platform's functions.
    static void *proc(EBMODULE m, const char *name) {
      if (std::strcmp(name, ENG_EXPORT_START) == 0) return reinterpret_cast<void *>(&start);
      if (std::strcmp(name, ENG_EXPORT_STOP) == 0) return reinterpret_cast<void *>(&stop);
      return EBdefaultPlatform()->getProcByName(m, name);
    }
  };
  // A start still in effect is ended before the platform is exchanged, so that the starts below go
  // through the fake.
  EBexitEngine();
  EBPLATFORM platform = *EBdefaultPlatform();
  platform.getProcByName = &Fake::proc;
  EBsetPlatform(&platform);
  // The file need not exist: the fake never opens it, and the path only has to turn up in the
  // second start's record.
  WriteProfileString("KAVRO", "FALLBACKCONFIG", path("nie/da.kol").c_str());
  // With ENGERR_ALREADYINIT and then 0, the first start fails, the second one with the fallback
  // path works: two boxes, usable 1, and the first result is still what StartEngine returns.
  // ENGERR_CFGINVALID twice gives one box and usable 0. ENGERR_NOTINITIALIZED counts as usable at
  // once, with neither a box nor a second start.
  struct Case {
    std::vector<ENGRESULT> answers;
    ENGRESULT first;
    uint16_t usable;
    std::vector<std::string> errorBoxes;
    size_t starts;
  } cases[] = {
      {{0}, 0, 1, {}, 1},
      {{ENGERR_NOTINITIALIZED}, ENGERR_NOTINITIALIZED, 1, {}, 1},
      {{ENGERR_ALREADYINIT, 0}, ENGERR_ALREADYINIT, 1, {"ERROR_DLG", "ERROR_DLG"}, 2},
      {{ENGERR_CFGINVALID, ENGERR_CFGINVALID}, ENGERR_CFGINVALID, 0, {"ERROR_DLG"}, 2},
  };
  for (const Case &c : cases) {
    Fake::answers().assign(c.answers.begin(), c.answers.end());
    Fake::starts().clear();
    seen.clear();
    // 9 is neither of the expected results, so a StartEngine that leaves the flag unset is
    // noticed.
    uint16_t usable = 9;
    EXPECT_EQ(StartEngine(&usable), c.first);
    EXPECT_EQ(usable, c.usable);
    EXPECT_EQ(seen, c.errorBoxes);
    ASSERT_EQ(Fake::starts().size(), c.starts);
    // The first start passes no record; only the fallback start names a file.
    EXPECT_EQ(Fake::starts()[0], (std::pair<uint16_t, std::string>{0x77, "-"}));
    if (c.starts == 2) { EXPECT_EQ(Fake::starts()[1].second, path("nie/da.kol")); }
    // Undoes the row's starts so that the next row begins from zero. The limit of three keeps a
    // count that does not fall from hanging the test.
    for (int i = 0; i < 3 && EBstartCount(); ++i) EBexitEngine();
  }
  // Unlike seen, errors is not cleared between rows: two texts come from the ENGERR_ALREADYINIT
  // row and one from the last. The first names the cause, the second is the text of error 0.
  EXPECT_EQ(errors.size(), 3u);
  EXPECT_EQ(errors[0].substr(0, 5), "Share");
  EXPECT_EQ(errors[1], "Fehler beim Initialisieren von KAVRO");
  // Must happen before the function ends, because platform is a local variable and later tests in
  // this process need the engine without the fake.
  EBsetPlatform(nullptr);
  // The path is a macro fixed at build time; a line break in it would become part of the file
  // name.
  EXPECT_EQ(std::string(KAVROCFG_FALLBACK_PATH).find('\n'), std::string::npos);
}

TEST_F(Program, StartLoadsTheRegisteredFileAndNamesItInTheCaptionAsWritten) {
  std::string file = makeSmall("mein.cfg");
  startApp(file);
  EXPECT_EQ(app->Loaded, 1);
  EXPECT_EQ(app->ReadOnly, 0);
  EXPECT_EQ(std::string(app->ConfigFileName), file);
  EXPECT_EQ(app->Frame->GetCaption(), std::string("KAVRO-Konfigurationsprogramm - ") + file);
  EXPECT_GT(app->Frame->FrameWidth, app->Frame->FrameHeight); // 281 wide, 200 high in dialog units
  // A start that goes well opens no dialog at all.
  EXPECT_TRUE(seen.empty());
}

TEST_F(Program, ClosingWithChangesSavesAndOffersWinIni) {
  std::string file = makeSmall("mein.cfg");
  std::string other = makeSmall("ANDERS.CFG");
  startApp(file);
  ASSERT_EQ(SetParamValue("\\SYSTEM\\INIT", "VERSION", "7.0"), 0);
  // Another file is opened: the question saves the changes first.
  steps.push_back({"EXITWARN_DLG", press(1)});
  // The pending 7.0 has to be written to the first file before the second one replaces it in the
  // store.
  app->Frame->OpenNamed(other);
  EXPECT_EQ(std::string(app->ConfigFileName), other);
  ASSERT_EQ(SetParamValue("\\SYSTEM\\INIT", "VERSION", "8.0"), 0);
  steps.push_back({"EXITWARN_DLG", press(1)});
  // The WIN.INI question follows the save question because the file now open is not the registered
  // one.
  steps.push_back({"INIWARN_DLG", press(1)});
  app->Frame->EvClose();
  EXPECT_EQ(seen, (std::vector<std::string>{"EXITWARN_DLG", "EXITWARN_DLG", "INIWARN_DLG"}));
  char registered[256] = {};
  GetProfileString("KAVRO", "CONFIGFILE01", "", registered, sizeof registered);
  EXPECT_EQ(std::string(registered), other);
  for (auto [name, version] : {std::pair<std::string, const char *>{file, "7.0"}, {other, "8.0"}}) {
    char n[256];
    std::strcpy(n, name.c_str());
    // The store is emptied before each load, so the value compared comes from the file and not
    // from what the program still held.
    FreeConfigStore();
    ASSERT_EQ(LoadConfig(n), 0);
    char value[kValueLen];
    ASSERT_EQ(GetParamValue("\\SYSTEM\\INIT", "VERSION", value), 0);
    EXPECT_STREQ(value, version) << name;
  }
}

TEST_F(Program, WinIniQuestionOnlyForAnUnregisteredFile) {
  std::string file = makeSmall("mein.cfg");
  startApp(file);
  std::string upperAll = file;
  // The cast to unsigned char is needed because toupper is undefined for negative values other
  // than EOF.
  for (char &c : upperAll) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The question depends on the name and the registered entry, both compared without regard to
  // case. The default configuration's name is not asked about even when nothing is registered.
  struct Case {
    std::string configName, registered;
    bool asked;
  } cases[] = {
      {"Default Konfiguration", "", false},
      {"default konfiguration", "", false},
      {file, file, false},
      {file, "", true},
      {file, path("ANDERS.CFG"), true},
      {file, upperAll, false}, // the same file in other letter case
  };
  for (const Case &c : cases) {
    seen.clear();
    lstrcpyn(app->ConfigFileName, c.configName.c_str(), sizeof app->ConfigFileName);
    WriteProfileString("KAVRO", "CONFIGFILE01", c.registered.c_str());
    // Queued for rows that expect no question too, so that an unwanted one is answered No and then
    // fails the comparison.
    steps.push_back({"INIWARN_DLG", press(2)});
    CheckWinIniEntry(app->Frame);
    EXPECT_EQ(!seen.empty(), c.asked) << c.configName << " / " << c.registered;
    // An unused step would otherwise stay in the queue for the next row.
    if (seen.empty()) steps.clear();
  }
}

TEST_F(Program, FailedSaveIsReportedAndKeepsTheEdits) {
  std::string file = makeSmall("mein.cfg");
  startApp(file);
  ASSERT_EQ(SetParamValue("\\SYSTEM\\INIT", "VERSION", "7.0"), 0);
  // Makes the engine's node write fail. It is armed only here, yet the save on closing further
  // down has to fail as well.
  ASSERT_EQ(EngTestFailNext("EngConfigModifyNode", ENGERR_CFGWRITE, 2), 0);
  app->Frame->CmSave();
  EXPECT_EQ(seen, (std::vector<std::string>{"ERROR_DLG"}));
  EXPECT_EQ(errors[0], "KAVRO-Konfigurationsdatei konnte nicht ver\xE4ndert werden.");
  EXPECT_TRUE(HasUnsavedChanges());
  // The closing question's Yes fails the same way: the window stays open.
  seen.clear();
  steps.push_back({"EXITWARN_DLG", press(1)});
  app->Frame->EvClose();
  EXPECT_EQ(seen, (std::vector<std::string>{"EXITWARN_DLG", "ERROR_DLG"}));
  MSG m;
  // A closed main window would have posted WM_QUIT; the message is only looked for, not taken out
  // of the queue.
  EXPECT_FALSE(PeekMessage(&m, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
  EXPECT_TRUE(HasUnsavedChanges());
}

TEST_F(Program, MergeAnsweredNoChangesNothingAndSaysSo) {
  std::string file = makeSmall("mein.cfg");
  // The full configuration has the CORVANE driver, which the small one lacks, so its TYPE
  // parameter tells whether the merge took place.
  std::string source = makeConfig("QUELLE.CFG");
  startApp(file);
  // Supplies the name the file dialog returns; it is used up by one CmMerge, so the second merge
  // queues it again.
  files.push_back(source);
  steps.push_back({"MERGEWARN_DLG", press(2)});
  app->Frame->CmMerge();
  EXPECT_EQ(seen, (std::vector<std::string>{"MERGEWARN_DLG", "ERROR_DLG"}));
  EXPECT_EQ(errors, (std::vector<std::string>{"Datei wurde nicht gemischt."}));
  char value[kValueLen];
  EXPECT_NE(GetParamValue("\\DRIVERS\\CORVANE\\INIT", "TYPE", value), 0); // not merged
  // Yes, and No at the save question: merged, the unsaved change dropped.
  ASSERT_EQ(SetParamValue("\\SYSTEM\\INIT", "VERSION", "7.0"), 0);
  seen.clear();
  errors.clear();
  files.push_back(source);
  steps.push_back({"MERGEWARN_DLG", press(1)});
  app->Frame->CmMerge();
  EXPECT_EQ(seen, (std::vector<std::string>{"MERGEWARN_DLG"})); // its Yes saved the change
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(GetParamValue("\\DRIVERS\\CORVANE\\INIT", "TYPE", value), 0);
  ASSERT_EQ(GetParamValue("\\SYSTEM\\INIT", "VERSION", value), 0);
  // The edit to 7.0 was saved before the merge, yet 2.0 from the source replaces it.
  EXPECT_STREQ(value, "2.0"); // the source's value wins in the merge
}

TEST_F(Program, HelpModeShowsTheCommandsHelpInsteadOfRunningIt) {
  std::string file = makeSmall("mein.cfg");
  startApp(file);
  // A pending edit makes a save visible: had the command run, HasUnsavedChanges would be false at
  // the end.
  ASSERT_EQ(SetParamValue("\\SYSTEM\\INIT", "VERSION", "7.0"), 0);
  app->Frame->HelpMode = true;
  SendMessage(app->Frame->HWindow, WM_COMMAND, CM_SAVE, 0);
  EXPECT_EQ(helpCalls(), (std::vector<std::string>{"WinHelp \"kavrocfg.HLP\" 1 3"}));
  // Help mode covers one command and then switches itself off, so the next one runs normally.
  EXPECT_FALSE(app->Frame->HelpMode);
  EXPECT_TRUE(HasUnsavedChanges()); // nothing saved
}

} // namespace
