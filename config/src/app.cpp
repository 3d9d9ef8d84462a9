/*
 * app.cpp - TCfgApp: the engine start with its fallback, the main window's
 * build, the caption, the shut-down, and the restart loop (see app.h).
 *
 * Headless, nobody closes the window: when the message loop has nothing
 * left to do, the application closes its frame as a user would (the
 * closing question then asks about unsaved changes through the dialog
 * driver); if the frame stays open after that, the run ends all the same.
 */
#include "app.h"

#include "dialogs.h"
#include "frame.h"
#include "pages.h"
#include "resids.h"

#include <engbind.h>
#include <kavrocfg/errors.h>
#include <kavrocfg/files.h>

#include <cstdio>
#include <cstring>

using namespace kavrocfg;

namespace {
TCfgApp *current = nullptr;
} // namespace

TCfgApp *TheApp() { return current; }

TCfgApp::TCfgApp() : TApplication("KAVROCFG") {
  current = this;
  SetErrorReporter(ShowError);
}

TCfgApp::~TCfgApp() {
  if (Loaded) FreeConfigStore();
  CloseActiveConfig();
  if (EngineStarted) EBexitEngine();
  delete Frame; /* destroys its menu and its window */
  delete Client;
  Frame = nullptr;
  Client = nullptr;
  MainWindow = nullptr;
  SetErrorReporter(nullptr);
  if (current == this) current = nullptr;
}

void MakeConfigEnvRecord(const char *path, unsigned char record[ENG_STARTREC_SIZE]) {
  std::memset(record, 0, ENG_STARTREC_SIZE);
  std::strncpy(reinterpret_cast<char *>(record) + ENG_STARTREC_CFGPATH, path,
               ENG_STARTREC_SIZE - ENG_STARTREC_CFGPATH - 1);
}

ENGRESULT StartEngine(uint16_t *usable) {
  *usable = 1;
  ENGRESULT first = EBinitEngine(kEngineInterfaceVersion, nullptr);
  if (first == ENGERR_ALREADYINIT) ShowError(CFGERR_SHARE);
  if (first != ENGERR_NONE && first != ENGERR_NOTINITIALIZED) {
    ShowError(CFGERR_ENGINESTART);
    char path[ENG_STARTREC_SIZE] = {};
    GetProfileString(KAVROCFG_INI_SECTION, KAVROCFG_INI_FALLBACK, KAVROCFG_FALLBACK_PATH, path, sizeof path);
    unsigned char record[ENG_STARTREC_SIZE];
    MakeConfigEnvRecord(path, record);
    if (EBinitEngine(kEngineInterfaceVersion, record) != ENGERR_NONE) *usable = 0;
  }
  return first;
}

void TCfgApp::InitMainWindow() {
  uint16_t usable = 0;
  ENGRESULT first = StartEngine(&usable);
  if (!usable) {
    PostQuitMessage(0);
    return;
  }
  /* Stopped at the end; a start the engine answered "not initialised"
   * counted nothing, and the stop then refuses harmlessly. */
  EngineStarted = true;
  if (first != ENGERR_NONE)
    lstrcpyn(ConfigFileName, LoadString(IDS_DEFAULTCONFIG).c_str(), sizeof ConfigFileName);
  else
    FindSystemConfigFile(ConfigFileName);
  TheStore().count = 0;
  Loaded = static_cast<uint16_t>(OpenConfigFile(nullptr, &ReadOnly));
  Client = new TClientWnd();
  Frame = new TCfgDecFrame(Client);
  MainWindow = Frame;
  if (nCmdShow != SW_SHOWMINIMIZED) nCmdShow = SW_SHOWNORMAL;
  Frame->Attr.W = Frame->FrameWidth;
  Frame->Attr.H = Frame->FrameHeight;
  if (!Frame->Create()) return;
  UpdateCaption(*this);
  Frame->SetIcon(hInstance, IDI_MAIN);
  Frame->AssignMenu(IDM_MAIN);
  EnableCtl3d(true, true);
}

bool TCfgApp::IdleAction(long count) {
  if (count > 0 || !Frame || !Frame->HWindow) return false;
  if (!StartFile.empty()) {
    std::string name = StartFile;
    StartFile.clear();
    Frame->OpenNamed(name);
    return true;
  }
  if (pictureDue_) savePicture();
  if (DriveMenus && !closing_ && GetMenu(Frame->HWindow)) {
    TrackPopupMenu(GetMenu(Frame->HWindow), 0, 0, 0, 0, Frame->HWindow, nullptr);
    MSG m;
    if (PeekMessage(&m, Frame->HWindow, WM_COMMAND, WM_COMMAND, PM_NOREMOVE)) {
      pictureDue_ = !PictureDir.empty();
      return true;
    }
  }
  if (DriveMenus && !closing_ && nextInput_ < CvAnswerScriptInput().size()) {
    if (!runInputStep()) {
      ScriptFailed = true;
      closing_ = true;
      PostQuitMessage(2);
    }
    pictureDue_ = !PictureDir.empty();
    return true;
  }
  if (closing_) {
    PostQuitMessage(0); /* the closing question kept the window: the run ends anyway */
    return true;
  }
  closing_ = true;
  PostMessage(Frame->HWindow, WM_CLOSE, 0, 0);
  return true;
}

// Carries out the script's next window-input line once its menu answers
// are used up: `click "TEXT"` presses the button of that text on the page
// shown (the page buttons: new and delete alias, new and delete driver),
// `command "Menu|Item"` chooses a menu command, `command ID` sends the
// command to the page shown (a button's id there) or else to the frame.
// False, with the line printed, for a line it cannot carry out.
bool TCfgApp::runInputStep() {
  const CvInputStep &step = CvAnswerScriptInput()[nextInput_++];
  HWND frame = Frame->HWindow;
  bool done = false;
  if (step.kind == CvInputStep::Click && !step.from.object.empty() && !step.from.point) {
    done = CvDriverPressText(frame, step.from.object.c_str());
  } else if (step.kind == CvInputStep::Command && !step.text.empty()) {
    done = CvDriverChooseMenu(frame, step.text.c_str());
  } else if (step.kind == CvInputStep::Command) {
    TPanel *panel = Client ? Client->Page(Client->CurrentTab()) : nullptr;
    HWND page = panel ? panel->HWindow : nullptr;
    done = page && GetDlgItem(page, int(step.command)) ? CvDriverPress(page, int(step.command))
                                                       : PostMessage(frame, WM_COMMAND, step.command, 0) != 0;
  }
  if (!done)
    std::fprintf(stderr,
                 "answers: Zeile %d: kann nicht ausgeführt werden (nur click \"Schalter\" und command)\n",
                 step.line);
  return done;
}

void TCfgApp::savePicture() {
  pictureDue_ = false;
  if (!Client || PictureDir.empty()) return;
  std::string tab = LoadString(Client->CurrentTab());
  std::string path = PictureDir + "/kavrocfg_" + tab + ".png";
  UpdateWindow(Frame->HWindow);
  if (!CvSaveWindowPng(Frame->HWindow, path.c_str()))
    std::fprintf(stderr, "%s kann nicht geschrieben werden.\n", path.c_str());
}

void UpdateCaption(TCfgApp &app) {
  if (!app.Frame) return;
  char name[kFileNameLen] = {};
  lstrcpyn(name, app.ConfigFileName, sizeof name); // as written: the file system tells case apart
  std::string title = app.LoadString(IDS_APPTITLE);
  char caption[256];
  wsprintf(caption, "%s - %s", title.c_str(), name);
  app.Frame->SetCaption(caption);
}

int RunConfigApp(const std::string &startFile, bool driveMenus, const std::string &pictureDir) {
  int status = 0;
  bool again = false;
  do {
    auto *app = new TCfgApp();
    app->StartFile = startFile;
    app->DriveMenus = driveMenus;
    app->PictureDir = pictureDir;
    status = app->Run();
    if (app->ScriptFailed) {
      delete app;
      return 2;
    }
    again = false;
    if (status != 0) {
      char text[64];
      wsprintf(text, "%i\nRunAgain?", status);
      again = TApplication::GlobalExceptionBox(text);
    }
    delete app;
  } while (again);
  return status;
}
