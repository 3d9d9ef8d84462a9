// The dialog driver beyond single calls: a progress dialog that works by
// posted steps, answer scripts, file and directory dialogs.
#include <gtest/gtest.h>
#include <cvtest/files.h>
#include <unistd.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "win/testhooks.h"

namespace {

// Runs dialogs, message boxes and file choosers with nobody at the screen: by messages a dialog
// posts to itself, by an answer script, or by a driver object made of lambdas. The fixture removes
// the driver around each test and provides a temporary directory for scripts and data files.
// Answers must be installed before the dialog opens, because the opening call returns when the
// dialog is over. The dialog procedures report through a Job or Seen that the caller passes as
// lParam and owns, so it must outlive the dialog.
HINSTANCE self() { return GetModuleHandle(nullptr); }

class Driver : public ::testing::Test {
 protected:
  cvtest::TempDir tmp_{"cvdlg"}; // removed after TearDown
  std::string dir;
  void SetUp() override {
    CvTestResetWindows();
    CvTestResetKeyState();
    CvRemoveDialogDriver();
    CvClearUiLog();
    CvRegisterHostClasses(self());
    ASSERT_TRUE(tmp_.ok());
    dir = tmp_.path();
  }
  void TearDown() override { CvRemoveDialogDriver(); }
  // Returns the full path. The stream is a temporary and closes at the end of its statement, so
  // the text is in the file before the caller uses the path.
  std::string write(const std::string &name, const std::string &text) {
    std::string p = dir + "/" + name;
    std::ofstream(p) << text;
    return p;
  }
};

// ---- a job that advances by posted messages (progress dialog) ----------

struct Job {
  std::vector<int> percents; // returned by the steps, in order
  size_t steps = 0;
  int cancelAfter = -1; // "Abbruch" is clicked after this step
  int shown = -1;       // thermometer text after the last step
};

// Each step handles one WM_USER + 1 message and posts the next one, with the Job pointer in
// lParam, so the dialog stays open to other input between steps and needs no global.
BOOL ProgressProc(HWND dlg, UINT msg, WPARAM, LPARAM lParam) {
  switch (msg) {
  case WM_INITDIALOG:
    SetWindowText(dlg, "Importieren...");
    // Posted, not sent, so the first step runs after WM_INITDIALOG has returned.
    PostMessage(dlg, WM_USER + 1, 0, lParam);
    return TRUE;
  case WM_COMMAND: return TRUE;
  case WM_USER + 1: {
    Job *job = (Job *)lParam;
    // Past the end of the list the last percentage repeats; the list must not be empty.
    int p = job->percents[std::min(job->steps, job->percents.size() - 1)];
    ++job->steps;
    SetDlgItemInt(dlg, 1327, (UINT)p, TRUE);
    job->shown = (int)GetDlgItemInt(dlg, 1327, nullptr, TRUE);
    // Clicks Cancel with the two mouse messages a user's click makes. They are queued here, and
    // the loop below delivers them within the same step. steps was raised before this test, so
    // cancelAfter 2 means after the second step.
    if ((int)job->steps == job->cancelAfter) {
      HWND b = GetDlgItem(dlg, 2);
      PostMessage(b, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
      PostMessage(b, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    }
    MSG m;
    // Takes messages for any window until the queue is empty. The next step is posted after this
    // loop, so steps never nest.
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (!IsDialogMessage(dlg, &m)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
      }
    }
    // Values above 100 end the job too. After a cancel the last branch still posts a step, which
    // goes away with the dialog.
    if (p >= 100)
      EndDialog(dlg, 1);
    else
      PostMessage(dlg, WM_USER + 1, 0, lParam);
    return TRUE;
  }
  }
  return FALSE;
}

// The procedure ends the dialog itself on IDOK/IDCANCEL, like the runner.
BOOL ProgressProcWithButtons(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND && (wParam == IDOK || wParam == IDCANCEL)) {
    EndDialog(dlg, wParam == IDOK ? 1 : 0);
    return TRUE;
  }
  return ProgressProc(dlg, msg, wParam, lParam);
}

TEST_F(Driver, ProgressDialogRunsItsStepsWithoutADriver) {
  // The second case starts below zero and ends at 120, the third holds at 0 and passes 99, so the
  // job ends on reaching 100 and not before. The step count shows that the job ran through, since
  // the default button would also give 1.
  struct Case {
    std::vector<int> percents;
    size_t steps;
    int shown;
  } cases[] = {{{100}, 1, 100}, {{-5, 10, 50, 120}, 4, 120}, {{0, 0, 99, 100}, 4, 100}};
  for (auto &c : cases) {
    Job job;
    job.percents = c.percents;
    EXPECT_EQ(DialogBoxParam(self(), MAKEINTRESOURCE(1209), nullptr, ProgressProcWithButtons, (LPARAM)&job),
              1);
    EXPECT_EQ(job.steps, c.steps);
    EXPECT_EQ(job.shown, c.shown);
  }
  EXPECT_EQ(CvUiLog().back(), "Dialog 1209 \"Importieren...\" -> 1");
}

TEST_F(Driver, CancelBetweenTwoStepsStopsTheJob) {
  Job job;
  // The steps show 10 and 20; the click after the second reaches IDCANCEL, which ends the dialog
  // with 0, and 30 is never shown.
  job.percents = {10, 20, 30, 40, 100};
  job.cancelAfter = 2;
  EXPECT_EQ(DialogBoxParam(self(), MAKEINTRESOURCE(1209), nullptr, ProgressProcWithButtons, (LPARAM)&job), 0);
  EXPECT_EQ(job.steps, 2u); // the step still queued is dropped with the dialog
  CvTestPumpUntilIdle(100);
  EXPECT_EQ(job.steps, 2u);
}

// ---- answer scripts -------------------------------------------------------

struct Seen {
  std::string text;
  UINT check = 0;
  std::string list, combo;
  std::vector<int> commands;
};
Seen *g_seen = nullptr;

// Copies the controls into Seen when the dialog ends, by OK, Cancel or a double click in list 303.
// The result is 0 for Cancel and otherwise the control id, so a double click returns 303.
BOOL FormProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
  case WM_INITDIALOG:
    g_seen = (Seen *)lParam;
    for (const char *s : {"Kunde", "Artikel", "Rechnung"})
      SendDlgItemMessage(dlg, 303, LB_ADDSTRING, 0, (LPARAM)s);
    for (const char *s : {"M\xFC"
                          "nchen",
                          "Berlin"})
      SendDlgItemMessage(dlg, 304, CB_ADDSTRING, 0, (LPARAM)s);
    return TRUE;
  case WM_COMMAND:
    if (HIWORD(lParam) == BN_CLICKED || HIWORD(lParam) == LBN_DBLCLK) g_seen->commands.push_back((int)wParam);
    if (wParam == IDOK || wParam == IDCANCEL || (wParam == 303 && HIWORD(lParam) == LBN_DBLCLK)) {
      char buf[128];
      GetDlgItemText(dlg, 301, buf, sizeof buf);
      g_seen->text = buf;
      g_seen->check = IsDlgButtonChecked(dlg, 302);
      int i = (int)SendDlgItemMessage(dlg, 303, LB_GETCURSEL, 0, 0);
      if (i >= 0) {
        SendDlgItemMessage(dlg, 303, LB_GETTEXT, i, (LPARAM)buf);
        g_seen->list = buf;
      }
      GetDlgItemText(dlg, 304, buf, sizeof buf);
      g_seen->combo = buf;
      EndDialog(dlg, wParam == IDCANCEL ? 0 : (int)wParam);
    }
    return TRUE;
  }
  return FALSE;
}

TEST_F(Driver, AnswerScriptDrivesDialogsBoxesFilesAndMenus) {
  // Each line answers one request of its kind, and the first unused line that matches is taken. So
  // the "file open" line serves the open call although "file save" stands before it, and box
  // "Datei" matches part of "Keine Datei". Text is UTF-8 in the script and reaches the controls in
  // code page 1252.
  std::string script = write("a.txt", "# answers for one run\n"
                                      "\n"
                                      "dialog 300 | set 301 \"Müller\" | check 302 | select 303 \"art\" | "
                                      "set 304 \"Köln\" | press OK\n"
                                      "dialog \"ERSETZEN\" | dblclick 303 #2\n"
                                      "dialog * | press CANCEL\n"
                                      "box \"Datei\" -> NO\n"
                                      "box * -> IDRETRY\n"
                                      "file save \"neu.txt\"\n"
                                      "file open cancel\n"
                                      "dir \"/tmp\"\n"
                                      "menu \"Zwei\"\n");
  ASSERT_TRUE(CvInstallAnswerFile(script.c_str()));
  Seen a, b, c, d;
  EXPECT_EQ(DialogBoxParam(self(), MAKEINTRESOURCE(300), nullptr, FormProc, (LPARAM)&a), IDOK);
  EXPECT_EQ(a.text, "M\xFCller");
  EXPECT_EQ(a.check, 1u);
  // "art" picks "Artikel": a beginning is enough and case does not count.
  EXPECT_EQ(a.list, "Artikel");
  EXPECT_EQ(a.combo, "K\xF6ln");
  // The second line matches the caption, case-blind; a double click ends it.
  EXPECT_EQ(DialogBoxParam(self(), MAKEINTRESOURCE(300), nullptr, FormProc, (LPARAM)&b), 303);
  // The #2 in the script counts from 0, so it is the third entry.
  EXPECT_EQ(b.list, "Rechnung");
  EXPECT_EQ(DialogBoxParam(self(), MAKEINTRESOURCE(300), nullptr, FormProc, (LPARAM)&c), 0);
  // Every line is used once: the next dialog gets the default button.
  EXPECT_EQ(DialogBoxParam(self(), MAKEINTRESOURCE(300), nullptr, FormProc, (LPARAM)&d), IDOK);
  EXPECT_EQ(d.text, "");

  EXPECT_EQ(MessageBox(nullptr, "Keine Datei", "x", MB_YESNO), IDNO);
  EXPECT_EQ(MessageBox(nullptr, "Was nun?", "x", MB_ABORTRETRYIGNORE), IDRETRY);
  EXPECT_EQ(MessageBox(nullptr, "Noch einmal", "x", MB_YESNO), IDYES); // lines used up

  char file[256] = "";
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrInitialDir = dir.c_str();
  EXPECT_FALSE(GetOpenFileName(&ofn)); // "file open cancel"
  EXPECT_TRUE(GetSaveFileName(&ofn));
  EXPECT_EQ(std::string(file), dir + "/neu.txt");
  char where[256] = "/home";
  EXPECT_TRUE(CvChooseDirectory(nullptr, "Verzeichnis", where, sizeof where));
  EXPECT_STREQ(where, "/tmp");

  HWND owner = CreateWindow("STATIC", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, self(), nullptr);
  HMENU m = CreatePopupMenu();
  AppendMenu(m, MF_STRING, 1, "&Eins");
  AppendMenu(m, MF_STRING, 2, "&Zwei");
  // The script names the item without its ampersand; the choice is read from the log.
  TrackPopupMenu(m, 0, 0, 0, 0, owner, nullptr);
  EXPECT_EQ(CvUiLog().back(), "PopupMenu -> 2");
  DestroyMenu(m);
}

TEST_F(Driver, AnswerScriptStepsAcrossIdleMoments) {
  std::string script = write("b.txt", "dialog 300 | set 301 \"eins\" | next | set 301 \"zwei\" | press 1\n");
  ASSERT_TRUE(CvInstallAnswerFile(script.c_str()));
  Seen a;
  // A set action replaces the text, so after "eins" and "zwei" the edit holds "zwei" when button
  // 1, which is OK, is pressed.
  EXPECT_EQ(DialogBoxParam(self(), MAKEINTRESOURCE(300), nullptr, FormProc, (LPARAM)&a), IDOK);
  EXPECT_EQ(a.text, "zwei");
}

TEST_F(Driver, BadAnswerScriptsAreRefusedWithTheLine) {
  const char *bad[] = {
      "dialog 300 | set 301\n",                               // text missing
      "dialog 300 press 1\n",                                 // '|' missing
      "dialog 300 | frobnicate 3\n",                          // unknown action
      "box \"x\" -> MAYBE\n",                                 // unknown answer
      "box \"x\"\n",                                          // no answer
      "file copy \"a\"\n",                                    // open or save
      "menu\n",                                               // item missing
      "window 3\n",                                           // unknown kind
      "dialog \"offen | press 1\n",                           // unterminated text
      "dialog 300 | check 302 7\n",                           // bad state
      "dialog 300 | set 301 \"\xE2\x82\xAC \xE2\x88\x9E\"\n", // infinity is not in 1252
  };
  int k = 0;
  for (const char *text : bad) {
    std::string p = write("bad" + std::to_string(k++) + ".txt", std::string("# ok\n") + text);
    EXPECT_FALSE(CvInstallAnswerFile(p.c_str())) << text;
  }
  EXPECT_FALSE(CvInstallAnswerFile((dir + "/missing.txt").c_str()));
  // A refused script installs nothing: dialogs keep their defaults.
  Seen a;
  EXPECT_EQ(DialogBoxParam(self(), MAKEINTRESOURCE(300), nullptr, FormProc, (LPARAM)&a), IDOK);
  EXPECT_EQ(a.text, "");
  // The euro sign exists in code page 1252, as 0x80, so it is accepted where the infinity sign is
  // refused. An answer may also be given as a number, as in the box line here.
  std::string euro = write("euro.txt", "box * -> 1\ndialog 300 | set 301 \"5 \xE2\x82\xAC\"\n");
  EXPECT_TRUE(CvInstallAnswerFile(euro.c_str()));
  EXPECT_EQ(DialogBoxParam(self(), MAKEINTRESOURCE(300), nullptr, FormProc, (LPARAM)&a), IDOK);
  EXPECT_EQ(a.text, "5 \x80");
}

TEST_F(Driver, AnswerScriptCarriesWindowInputInFileOrder) {
  std::string script = write("input.txt", "click \"Rahmen\"\n"
                                          "dialog 260 | set 261 \"Kunde\" | press OK\n"
                                          "click 720,1440 right shift\n"
                                          "dblclick \"Feld\" topleft\n"
                                          "drag \"Rahmen\" bottomright to +90,-45 ctrl\n"
                                          "drag 100,100 to \"Ziel\"\n"
                                          "key Shift+Tab\n"
                                          "key ctrl+c\n"
                                          "key F4\n"
                                          "text \"Müller\"\n"
                                          "command 7212\n"
                                          "command \"Ansicht|Raster\"\n"
                                          "drop \"bild.png\" on \"Foto\"\n");
  ASSERT_TRUE(CvInstallAnswerFile(script.c_str()));
  const std::vector<CvInputStep> &in = CvAnswerScriptInput();
  ASSERT_EQ(in.size(), 12u) << "the dialog line is an answer, not input";
  EXPECT_EQ(in[0].kind, CvInputStep::Click);
  EXPECT_EQ(in[0].from.object, "Rahmen");
  // A target without a corner word has zone 1; topleft gives 2 and bottomright 6.
  EXPECT_EQ(in[0].from.zone, 1u);
  EXPECT_EQ(in[0].line, 1);
  EXPECT_TRUE(in[1].from.point && !in[1].from.relative);
  EXPECT_EQ(in[1].from.x, 720);
  EXPECT_EQ(in[1].from.y, 1440);
  EXPECT_TRUE(in[1].right && in[1].shift && !in[1].ctrl);
  EXPECT_EQ(in[1].line, 3);
  EXPECT_EQ(in[2].kind, CvInputStep::DoubleClick);
  EXPECT_EQ(in[2].from.zone, 2u);
  EXPECT_EQ(in[3].kind, CvInputStep::Drag);
  EXPECT_EQ(in[3].from.zone, 6u);
  // Signs make the pair relative: +90,-45 is an offset, whereas 720,1440 above is a point.
  EXPECT_TRUE(in[3].to.relative);
  EXPECT_EQ(in[3].to.x, 90);
  EXPECT_EQ(in[3].to.y, -45);
  EXPECT_TRUE(in[3].ctrl);
  EXPECT_EQ(in[4].to.object, "Ziel");
  EXPECT_EQ(in[5].vk, 0x09u);
  EXPECT_TRUE(in[5].shift);
  EXPECT_EQ(in[6].vk, unsigned('C'));
  EXPECT_TRUE(in[6].ctrl);
  EXPECT_EQ(in[7].vk, 0x73u);
  EXPECT_EQ(in[8].text, "M\xFCller") << "text in 1252";
  EXPECT_EQ(in[9].command, 7212u);
  EXPECT_EQ(in[10].text, "Ansicht|Raster");
  EXPECT_EQ(in[11].kind, CvInputStep::Drop);
  EXPECT_EQ(in[11].text, "bild.png");
  EXPECT_EQ(in[11].from.object, "Foto");
  Seen a;
  EXPECT_EQ(DialogBoxParam(self(), MAKEINTRESOURCE(300), nullptr, FormProc, (LPARAM)&a), IDOK)
      << "the answers still answer";
}

TEST_F(Driver, BadWindowInputIsRefusedWithTheLine) {
  const char *bad[] = {
      "click\n",                         // target missing
      "click +10,10\n",                  // an offset is no point of the document
      "click \"A\" twice\n",             // unknown word
      "drag \"A\" \"B\"\n",              // 'to' missing
      "drag +5,5 to 10,10\n",            // starts at an offset
      "key Hyper+Tab\n",                 // unknown modifier
      "key Tabulator\n",                 // unknown key
      "key F13\n",                       // no such function key
      "text Müller\n",                   // not quoted
      "command 0\n",                     // no command 0
      "command seven\n",                 // not a number
      "drop \"a.png\" \"B\"\n",          // 'on' missing
      "drop a.png on \"B\"\n",           // the file not quoted
      "drop \"a.png\" on +5,5\n",        // an offset is no point of the document
      "drop \"a.png\" on \"B\" twice\n", // nothing after the target
  };
  int k = 0;
  for (const char *text : bad) {
    std::string p = write("badin" + std::to_string(k++) + ".txt", text);
    EXPECT_FALSE(CvInstallAnswerFile(p.c_str())) << text;
  }
}

// ---- file dialogs -----------------------------------------------------

TEST_F(Driver, FileDialogChecksWhatTheDriverAnswers) {
  write("da.txt", "x");
  std::vector<std::string> answers;
  size_t next = 0;
  std::vector<CvFileDialogInfo> asked;
  std::vector<std::string> boxes;
  int boxAnswer = IDYES;
  CvDialogDriver d;
  // Hands out answers in order and returns false, which cancels, when they run out. Each block
  // below must therefore reset next along with answers.
  d.fileDialog = [&](const CvFileDialogInfo &info, std::string &path) {
    asked.push_back(info);
    if (next >= answers.size()) return false;
    path = answers[next++];
    return true;
  };
  d.messageBox = [&](const CvMessageBoxInfo &info) {
    boxes.push_back(info.text);
    return boxAnswer;
  };
  CvInstallDialogDriver(d);
  char file[256];
  char title[32];
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  // Label and pattern alternate, each closed by a zero byte; the literal's own zero byte supplies
  // the second one that ends the list. nFilterIndex counts from 1, so 2 means "*.*".
  ofn.lpstrFilter = "Texte (*.txt)\0*.txt\0Alle Dateien\0*.*\0";
  ofn.nFilterIndex = 2;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrFileTitle = title;
  ofn.nMaxFileTitle = sizeof title;
  ofn.lpstrInitialDir = dir.c_str();
  ofn.lpstrDefExt = "txt";
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
  strcpy(file, "start.txt");

  // A missing file is refused with a box, the next answer is taken.
  answers = {"fehlt", "da"};
  ASSERT_TRUE(GetOpenFileName(&ofn));
  EXPECT_EQ(std::string(file), dir + "/da.txt");
  EXPECT_EQ(file + ofn.nFileOffset, std::string("da.txt"));
  EXPECT_EQ(file + ofn.nFileExtension, std::string("txt"));
  EXPECT_STREQ(title, "da.txt");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("fehlt.txt"), std::string::npos);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_FALSE(asked[0].save);
  EXPECT_EQ(asked[0].initialFile, "start.txt");
  ASSERT_EQ(asked[0].filters.size(), 2u);
  EXPECT_EQ(asked[0].filters[1].second, "*.*");
  EXPECT_EQ(asked[0].filterIndex, 2u);
  // No lpstrTitle was set, so the default title appears. The literal is split because f is a hex
  // digit and would be read into the escape.
  EXPECT_EQ(asked[0].title, "\xD6"
                            "ffnen");

  // The same refused path twice cancels.
  answers = {"fehlt", "fehlt"};
  next = 0;
  EXPECT_FALSE(GetOpenFileName(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), 0u);

  // Overwrite prompt: No asks again, Yes takes the file.
  ofn.Flags = OFN_OVERWRITEPROMPT;
  // da.txt exists and the box is answered No, so the driver is asked again; "neu" becomes neu.txt,
  // which does not exist and needs no box. That leaves one box.
  answers = {"da.txt", "neu"};
  next = 0;
  boxes.clear();
  boxAnswer = IDNO;
  ASSERT_TRUE(GetSaveFileName(&ofn));
  EXPECT_EQ(std::string(file), dir + "/neu.txt");
  EXPECT_EQ(boxes.size(), 1u);
  answers = {"da.txt"};
  next = 0;
  boxAnswer = IDYES;
  EXPECT_TRUE(GetSaveFileName(&ofn));
  EXPECT_EQ(std::string(file), dir + "/da.txt");

  // A result that does not fit the buffer.
  ofn.nMaxFile = 5;
  answers = {"langer-name.txt"};
  next = 0;
  EXPECT_FALSE(GetSaveFileName(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), (DWORD)FNERR_BUFFERTOOSMALL);
  // nMaxFile is still too small and the answers are used up, yet the structure size is the error
  // reported, so it is checked first.
  ofn.lStructSize = 3;
  EXPECT_FALSE(GetSaveFileName(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), (DWORD)CDERR_STRUCTSIZE);

  // Without a driver the dialog is cancelled.
  CvRemoveDialogDriver();
  ofn.lStructSize = sizeof ofn;
  ofn.nMaxFile = sizeof file;
  EXPECT_FALSE(GetOpenFileName(&ofn));
  EXPECT_EQ(CvUiLog().back(), "FileDialog open \"\xD6"
                              "ffnen\" -> cancel");
  char t[16];
  // 0 means success, with backslash and slash both taken as separators. If the buffer is too
  // small, the size needed is returned: lang.txt has 8 characters plus the zero byte, so 9.
  EXPECT_EQ(GetFileTitle("C:\\DATEN\\KUNDE.DB", t, sizeof t), 0);
  EXPECT_STREQ(t, "KUNDE.DB");
  EXPECT_EQ(GetFileTitle("/a/lang.txt", t, 3), 9);
}

} // namespace
