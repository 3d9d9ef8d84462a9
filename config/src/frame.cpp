/*
 * frame.cpp - the main frame's commands, its closing question and help
 * mode, and the client window's layout (see frame.h).
 */
#include "frame.h"

#include "app.h"
#include "dialogs.h"
#include "pages.h"
#include "resids.h"

#include <kavrocfg/drivers.h>
#include <kavrocfg/errors.h>
#include <kavrocfg/files.h>
#include <kavrocfg/store.h>

#include <cstdlib>
#include <cstring>

using namespace kavrocfg;

namespace {

// Of the two flag sets, this one stays in FileData.Flags; CmSaveAs swaps in the other only while
// its dialog runs. They differ in the bit 0x1000, file must exist, which would forbid typing a new
// name.
constexpr DWORD kOpenFlags = 0x1006;   /* file must exist, no read-only box, confirm overwriting */
constexpr DWORD kSaveAsFlags = 0x0006; /* no read-only box, confirm overwriting */

/* Help contexts of the commands in "kavrocfg.HLP". */
struct CommandHelp {
  UINT command;
  unsigned context;
};
// Commands without an entry here, such as the help index and the about box, run normally even in
// help mode. The page contexts 10 to 13 are also the numbers that SetupWindow hands to the
// settings pages.
constexpr CommandHelp kCommandHelp[] = {
    {CM_OPEN, 2},      {CM_SAVE, 3},        {CM_SAVEAS, 4},      {CM_MERGE, 5},
    {CM_EXIT, 6},      {CM_PAGEALIASES, 8}, {CM_PAGEDRIVERS, 9}, {CM_PAGESYSTEM, 10},
    {CM_PAGEDATE, 11}, {CM_PAGETIME, 12},   {CM_PAGENUMBER, 13},
};

// The tab is named by its string id, not by its position, because SelectPage finds a page by that
// id.
struct PageCommand {
  UINT command;
  unsigned tab;
};
constexpr PageCommand kPageCommands[] = {
    {CM_PAGEALIASES, IDS_TABALIASES}, {CM_PAGEDRIVERS, IDS_TABDRIVERS}, {CM_PAGESYSTEM, IDS_TABSYSTEM},
    {CM_PAGEDATE, IDS_TABDATE},       {CM_PAGETIME, IDS_TABTIME},       {CM_PAGENUMBER, IDS_TABNUMBER},
};

// The buffer has one byte more than max for the terminator, and the result is cut to the length
// LoadString reports. A missing string gives an empty one, which atoi in the frame's constructor
// turns into 0.
std::string loadString(UINT id, int max = 255) {
  std::string s(static_cast<size_t>(max) + 1, '\0');
  int n = LoadString(GetModuleHandle(nullptr), id, s.data(), max + 1);
  s.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return s;
}

// OF_EXIST only tests for the file and closes it again, so there is no handle to release.
bool fileExists(const char *name) {
  OFSTRUCT of{};
  return OpenFile(name, &of, OF_EXIST) != HFILE_ERROR;
}

} // namespace

/* ---- client window ------------------------------------------------------ */

TCfgNotebook::TCfgNotebook(TClientWnd *client, const RECT &rect)
    : TTabControl(client, rect), client_(client) {}

void TCfgNotebook::TabSelected(int index, const std::string &) {
  // kTabIds has six ids at 0 to 5 and a closing 0 at index 6; the range test keeps that end mark
  // from being taken for a page.
  if (index >= 0 && index < 6) client_->SelectPage(TClientWnd::kTabIds[index]);
}

LRESULT TCfgNotebook::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_SIZE) return 0; /* the client window places the strip */
  return TTabControl::WindowProc(msg, wParam, lParam);
}

TClientWnd::TClientWnd() : TWindow(nullptr) {}

TClientWnd::~TClientWnd() {
  // The strip goes first because it holds a raw pointer back to this window and calls SelectPage
  // through it.
  notebook_.reset();
  /* Every page but the current one first, then the current one. */
  for (auto &p : pages_)
    if (p && p->TabId() != currentTab_) p.reset();
  // The loop above leaves null pointers behind, so at this point at most the current page is still
  // alive.
  pages_.clear();
}

// The pointer stays owned by pages_. The result is null for an unknown id and also before
// SetupWindow has made the pages, so callers test it.
TPanel *TClientWnd::Page(unsigned tabId) const {
  for (const auto &p : pages_)
    if (p && p->TabId() == tabId) return p.get();
  return nullptr;
}

// Tabs and pages are created in the same pass over kTabIds, so a page's index in pages_ equals its
// tab's index. SelectPage relies on this when it marks the tab.
void TClientWnd::SetupWindow() {
  RECT rc{};
  GetClientRect(HWindow, &rc);
  int w = 0, h = 0;
  if (TheApp() && TheApp()->Frame) {
    w = TheApp()->Frame->FrameWidth;
    h = TheApp()->Frame->FrameHeight;
  }
  // This size is provisional; the EvSize call at the end of this method puts the strip in its real
  // place.
  notebook_ = std::make_unique<TCfgNotebook>(this, RECT{rc.left, rc.top, rc.left + w + 400, rc.top + h});
  notebook_->Create();
  for (unsigned i = 0; kTabIds[i]; ++i) {
    notebook_->AddTab(loadString(kTabIds[i]).c_str());
    std::unique_ptr<TPanel> page;
    switch (kTabIds[i]) {
    case IDS_TABDRIVERS: page = std::make_unique<TDriverPanel>(this); break;
    case IDS_TABALIASES: page = std::make_unique<TAliasPanel>(this); break;
    case IDS_TABSYSTEM:
      page = std::make_unique<TSettingsPanel>(this, IDS_TABSYSTEM, "\\SYSTEM\\INIT", 10);
      break;
    case IDS_TABDATE:
      page = std::make_unique<TSettingsPanel>(this, IDS_TABDATE, "\\SYSTEM\\FORMATS\\DATE", 11);
      break;
    case IDS_TABTIME:
      page = std::make_unique<TSettingsPanel>(this, IDS_TABTIME, "\\SYSTEM\\FORMATS\\TIME", 12);
      break;
    // The number page is the default case, so an id added to kTabIds without a case of its own
    // would produce a second number page.
    default:
      page = std::make_unique<TSettingsPanel>(this, IDS_TABNUMBER, "\\SYSTEM\\FORMATS\\NUMBER", 13);
      break;
    }
    page->Create();
    pages_.push_back(std::move(page));
  }
  // Without a loaded configuration the pages stay unfilled here; OpenNamed refreshes them after a
  // successful open.
  if (TheApp() && TheApp()->Loaded) RefreshAllPages();
  SelectPage(IDS_TABDRIVERS);
  // The layout is run by hand once the pages exist. A client rectangle starts at 0,0, so right and
  // bottom are its width and height.
  EvSize(0, rc.right, rc.bottom);
}

// Hidden pages are sized too, so switching tabs needs no new layout. At a height of 400 each page
// is 382 high and the strip starts at y = 382.
void TClientWnd::EvSize(UINT, int w, int h) {
  for (auto &p : pages_)
    if (p && p->HWindow) MoveWindow(p->HWindow, 0, 0, w, h - kTabStripHeight, TRUE);
  if (notebook_ && notebook_->HWindow)
    MoveWindow(notebook_->HWindow, 0, h - kTabStripHeight, w, kTabStripHeight, TRUE);
}

void TClientWnd::EvSetFocus(HWND) {
  if (TPanel *p = Page(currentTab_); p && p->HWindow) SetFocus(p->HWindow);
}

// currentTab_ is recorded before the loop and decides where EvSetFocus sends the focus and which
// page the destructor keeps until last. An id that matches no page would hide them all.
void TClientWnd::SelectPage(unsigned tabId) {
  currentTab_ = tabId;
  for (size_t i = 0; i < pages_.size(); ++i) {
    TPanel *p = pages_[i].get();
    if (!p || !p->HWindow) continue;
    ShowWindow(p->HWindow, p->TabId() == tabId ? SW_SHOW : SW_HIDE);
    if (p->TabId() == tabId) {
      SetFocus(p->HWindow);
      if (notebook_) notebook_->SetSelected(static_cast<int>(i));
    }
  }
}

void TClientWnd::RefreshAllPages() {
  for (auto &p : pages_)
    if (p) p->RefreshPage();
}

/* ---- frame ---------------------------------------------------------------- */

TCfgDecFrame::TCfgDecFrame(TClientWnd *client) : TDecoratedFrame(nullptr, "", client, false) {
  FileData.Flags = kOpenFlags;
  FileData.Filter = loadString(IDS_FILTER);
  FileData.DefExt = loadString(IDS_DEFEXT);
  // The loaded flag set here is what the LANGDRIVER rows test before they offer a choice list, so
  // it has to be set before the pages create their rows.
  LangDriversLoaded = LoadLangDrivers() == 1;
  if (LangDriversLoaded) TheLangDrivers().loaded = 1;
  DWORD units = GetDialogBaseUnits();
  unsigned horizontal = LOWORD(units), vertical = HIWORD(units);
  unsigned height = static_cast<unsigned>(std::atoi(loadString(IDS_FRAMEHEIGHT).c_str()));
  unsigned width = static_cast<unsigned>(std::atoi(loadString(IDS_FRAMEWIDTH).c_str()));
  // Multiplying before dividing keeps the integer result exact to the pixel. With base units of 8
  // by 16 and the strings "200" and "281", the height is 200 * 16 / 8 = 400 and the width 281 * 8
  // / 4 = 562.
  FrameHeight = static_cast<uint16_t>(height * vertical / 8);
  FrameWidth = static_cast<uint16_t>(width * horizontal / 4);
  DefaultConfigName = loadString(IDS_DEFAULTCONFIG);
}

TCfgDecFrame::~TCfgDecFrame() { FreeLangDrivers(); }

// While a menu is open the frame gets WM_ENTERIDLE instead of the F1 key itself, so the key state
// is polled here. The posted Return then picks the highlighted item, and its command reaches
// EvCommand with HelpMode set.
LRESULT TCfgDecFrame::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_ENTERIDLE) {
    if (wParam == MSGF_MENU && (GetKeyState(VK_F1) & 0x8000)) {
      HelpMode = true;
      PostMessage(HWindow, WM_KEYDOWN, VK_RETURN, 0);
      return 0;
    }
    return DefaultProcessing();
  }
  return TDecoratedFrame::WindowProc(msg, wParam, lParam);
}

// Help mode lasts for one command: it is cleared before the help opens. The result tells EvCommand
// whether the command was used up by the help.
bool TCfgDecFrame::leaveHelpMode(unsigned context) {
  if (!HelpMode) return false;
  HelpMode = false;
  WinHelp(HWindow, KAVROCFG_HELPFILE, HELP_CONTEXT, context);
  return true;
}

bool TCfgDecFrame::EvCommand(UINT id, HWND, UINT) {
  // The help table is searched before the switch, so in help mode even Exit only shows its help.
  // Outside help mode leaveHelpMode returns false and the command goes on to run.
  for (const CommandHelp &h : kCommandHelp)
    if (h.command == id && leaveHelpMode(h.context)) return true;
  switch (id) {
  case CM_OPEN: CmOpen(); return true;
  case CM_SAVE: CmSave(); return true;
  case CM_SAVEAS: CmSaveAs(); return true;
  case CM_MERGE: CmMerge(); return true;
  case CM_EXIT: CmExit(); return true;
  case CM_HELPINDEX: CmHelpIndex(); return true;
  case CM_ABOUT: CmAbout(); return true;
  case CM_HELPLEAVE1:
  case CM_HELPLEAVE2: HelpMode = false; return true;
  default: break;
  }
  for (const PageCommand &p : kPageCommands)
    if (p.command == id) {
      // The constructor accepts only a TClientWnd as client, which is what makes this cast valid.
      if (auto *client = static_cast<TClientWnd *>(client_)) client->SelectPage(p.tab);
      return true;
    }
  return false;
}

// The dialog starts in the directory of the system configuration file, not that of the open file;
// ConfigDirectory leaves dir empty when there is none. The caller sets FileData.Flags beforehand
// and reads FileData.FileName after a true result.
bool TCfgDecFrame::runFileDialog(UINT titleId) {
  char dir[kFileNameLen] = {};
  ConfigDirectory(dir);
  FileData.InitialDir = dir;
  FileData.FileName.clear();
  TFileOpenDialog dlg(this, FileData, loadString(titleId).c_str());
  return dlg.Execute() == IDOK;
}

int TCfgDecFrame::AskSaveChanges() {
  TCfgApp *app = TheApp();
  // A read-only configuration is closed without the question, since CmSave would refuse to write
  // it anyway. Only Cancel returns 0.
  if (HasUnsavedChanges() && !app->ReadOnly) {
    TWarningDlg dlg(this, "EXITWARN_DLG");
    return dlg.Execute() == ANSWER_CANCEL ? 0 : 1;
  }
  CloseActiveConfig();
  return 1;
}

void TCfgDecFrame::CmOpen() {
  if (!runFileDialog(IDS_OPENTITLE)) return;
  OpenNamed(FileData.FileName);
}

void TCfgDecFrame::OpenNamed(const std::string &chosen) {
  TCfgApp *app = TheApp();
  if (app->Loaded && !AskSaveChanges()) return;
  // OpenConfigFile takes a writable buffer, hence the copy; lstrcpyn cuts a longer name to fit and
  // always terminates it.
  char name[kFileNameLen] = {};
  lstrcpyn(name, chosen.c_str(), sizeof name);
  if (IsConfigFile(name) != 0) {
    ShowError(CFGERR_NOTCONFIG);
    return;
  }
  if (app->Loaded) {
    FreeConfigStore();
    app->Loaded = 0;
  }
  // OpenConfigFile resets ReadOnly before anything else, so the flag describes the new file. A
  // file that cannot be written still loads and counts as a success, with the flag set to 1.
  app->Loaded = static_cast<uint16_t>(OpenConfigFile(name, &app->ReadOnly));
  if (!app->Loaded) {
    app->ConfigFileName[0] = 0;
  } else {
    lstrcpyn(app->ConfigFileName, name, sizeof app->ConfigFileName);
    RebuildDriverTable();
    if (auto *client = static_cast<TClientWnd *>(client_)) client->RefreshAllPages();
    UpdateCaption(*app);
  }
  if (client_ && client_->HWindow) SetFocus(client_->HWindow);
}

void TCfgDecFrame::CmSave() {
  TCfgApp *app = TheApp();
  if (!app->Loaded) return;
  if (app->ReadOnly) {
    ShowError(CFGERR_READONLY);
    return;
  }
  if (SaveConfig(app->ConfigFileName, nullptr) != 0) {
    ShowError(CFGERR_NOTCHANGED); /* the edits stay in the store */
    return;
  }
  CheckWinIniEntry(this);
  // After a successful save the store is read again from the file, so that it starts from what was
  // written and not from the entries as edited.
  FreeConfigStore();
  LoadConfig(app->ConfigFileName);
}

// Read-only is not tested here as in CmSave: a configuration that cannot be written back may still
// be saved under another name.
void TCfgDecFrame::CmSaveAs() {
  TCfgApp *app = TheApp();
  if (!app->Loaded) return;
  FileData.Flags = kSaveAsFlags;
  bool chosen = runFileDialog(IDS_SAVEASTITLE);
  // The open flags come back before the answer is looked at, so a cancelled dialog restores them
  // too.
  FileData.Flags = kOpenFlags;
  if (!chosen) return;
  char target[kFileNameLen] = {};
  lstrcpyn(target, FileData.FileName.c_str(), sizeof target);
  // Existence is tested first because FileWritable also returns false for a missing file, and a
  // new name would then be refused as read-only.
  if (fileExists(target)) {
    if (!FileWritable(target)) {
      ShowError(CFGERR_READONLY);
      return;
    }
    TOverwriteWarningDlg dlg(this);
    if (dlg.Execute() != ANSWER_YES) return;
  }
  // The second argument names the file the store came from; CmSave passes null there because
  // source and target are the same.
  if (SaveConfig(target, app->ConfigFileName) != 0) {
    ShowError(CFGERR_NOTCHANGED);
    return;
  }
  // The comparison ignores case, so saving to the same file spelled differently keeps the name and
  // caption as they were.
  if (lstrcmpi(target, app->ConfigFileName) != 0) {
    lstrcpyn(app->ConfigFileName, target, sizeof app->ConfigFileName);
    UpdateCaption(*app);
  }
  CheckWinIniEntry(this);
  FreeConfigStore();
  LoadConfig(app->ConfigFileName);
}

void TCfgDecFrame::CmMerge() {
  TCfgApp *app = TheApp();
  if (!app->Loaded) return;
  if (app->ReadOnly) {
    ShowError(CFGERR_READONLY);
    return;
  }
  char remembered[kFileNameLen] = {};
  lstrcpyn(remembered, app->ConfigFileName, sizeof remembered);
  if (!runFileDialog(IDS_MERGETITLE)) return;
  char source[kFileNameLen] = {};
  lstrcpyn(source, FileData.FileName.c_str(), sizeof source);
  // Only Cancel, in this question or in the one about unsaved changes, stops the merge. Answering
  // No to the second question goes on with it.
  int answer = TWarningDlg(this, "MERGEWARN_DLG").Execute();
  if (answer == ANSWER_YES) {
    if (HasUnsavedChanges())
      answer = TWarningDlg(this, "EXITWARN_DLG").Execute();
    else
      CloseActiveConfig();
  }
  if (answer == ANSWER_CANCEL) {
    ShowError(CFGERR_NOTMERGED);
    return;
  }
  // The merge works on the two named files, so the store is emptied first and filled again from
  // the result. Reopening through OpenConfigFile also sets the read-only flag anew.
  FreeConfigStore();
  MergeConfig(remembered, source);
  app->Loaded = static_cast<uint16_t>(OpenConfigFile(remembered, &app->ReadOnly));
  if (app->Loaded) {
    RebuildDriverTable();
    if (auto *client = static_cast<TClientWnd *>(client_)) client->RefreshAllPages();
    UpdateCaption(*app);
  }
}

// Exit takes the same way as closing the window, so EvClose asks about unsaved changes in both
// cases.
void TCfgDecFrame::CmExit() { SendMessage(HWindow, WM_CLOSE, 0, 0); }

void TCfgDecFrame::CmHelpIndex() {
  HelpMode = false;
  WinHelp(HWindow, KAVROCFG_HELPFILE, HELP_INDEX, 0);
}

void TCfgDecFrame::CmAbout() {
  HelpMode = false;
  TAboutDialog(this).Execute();
}

void TCfgDecFrame::EvClose() {
  TCfgApp *app = TheApp();
  // Starting with Yes lets the window close without a question when nothing is loaded or the
  // configuration is read-only. Cancel is then the answer that keeps it open.
  int answer = ANSWER_YES;
  if (app->Loaded && !app->ReadOnly) {
    if (HasUnsavedChanges()) {
      answer = TWarningDlg(this, "EXITWARN_DLG").Execute();
      if (answer == ANSWER_YES) CheckWinIniEntry(this);
    } else {
      CloseActiveConfig();
    }
  }
  if (answer == ANSWER_YES || answer == ANSWER_NO) {
    WinHelp(HWindow, KAVROCFG_HELPFILE, HELP_QUIT, 0);
    PostQuitMessage(0);
  }
}
