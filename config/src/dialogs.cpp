/*
 * dialogs.cpp - the question dialogs, the error box, the about box and the
 * WIN.INI upkeep after a save (see dialogs.h).
 */
#include "dialogs.h"

#include "app.h"
#include "resids.h"

#include <kavrocfg/errors.h>
#include <kavrocfg/files.h>
#include <kavrocfg/store.h>

#include <cstdio>
#include <string>

namespace {

constexpr int kErrorTextMax = 127;

/* 1252 text as UTF-8 for the terminal (the texts use Latin-1 letters only). */
std::string utf8Of(const char *ansi) {
  std::string out;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(ansi); *p; ++p) {
    if (*p < 0x80) {
      out += static_cast<char>(*p);
    } else {
      out += static_cast<char>(0xC0 | *p >> 6);
      out += static_cast<char>(0x80 | (*p & 0x3F));
    }
  }
  return out;
}

} // namespace

bool TQuestionDlg::EvCommand(UINT id, HWND, UINT) {
  switch (id) {
  case IDOK: Yes(); return true;
  case ANSWER_NO: CloseWindow(ANSWER_NO); return true;
  case IDC_HELP: WinHelp(HWindow, helpFile_, helpCommand_, helpContext_); return true;
  default: return false;
  }
}

void TWarningDlg::Yes() {
  TCfgApp *app = TheApp();
  uint16_t r = app ? kavrocfg::SaveConfig(app->ConfigFileName, nullptr) : 1;
  if (r != 0) {
    /* The edits stay in the store: the caller must not go on as after a save. */
    ShowErrorFor(kavrocfg::CFGERR_NOTCHANGED, this);
    CloseWindow(ANSWER_CANCEL);
    return;
  }
  CloseWindow(ANSWER_YES);
}

void TWinIniDlg::Yes() {
  if (TCfgApp *app = TheApp())
    WriteProfileString(KAVROCFG_INI_SECTION, KAVROCFG_INI_CONFIG, app->ConfigFileName);
  CloseWindow(ANSWER_YES);
}

void ReportErrorDlg::SetupWindow() {
  char text[kErrorTextMax + 1] = {};
  LoadString(Instance(), kavrocfg::kErrorTextBase + error_, text, sizeof text);
  SetDlgItemText(HWindow, IDC_ERRORTEXT, text);
  /* Nobody may be there to read it: the text goes to stderr too. */
  std::fprintf(stderr, "KAVROCFG-Fehler %u: %s\n", error_, utf8Of(text).c_str());
}

bool ReportErrorDlg::EvCommand(UINT id, HWND, UINT) {
  if (id != IDC_HELP) return false;
  WinHelp(HWindow, KAVROCFG_HELPFILE, HELP_CONTEXT, HELP_ERROR);
  return true;
}

void TAboutDialog::SetupWindow() {
  char title[128] = {};
  LoadString(Instance(), IDS_APPTITLE, title, sizeof title);
  const char *lines[] = {title,
                         "Version 2.0",
                         "Einstellungen der Datenbankbibliothek:",
                         "Treiber, Aliase, System und Formate",
                         "in Konfigurationsdateien.",
                         "",
                         ""};
  for (int i = 0; i < 7; ++i) SetDlgItemText(HWindow, IDC_ABOUT1 + i, lines[i]);
}

void ShowErrorFor(uint16_t error, TWindow *parent) {
  ReportErrorDlg dlg(parent, error);
  dlg.Execute();
}

void ShowError(uint16_t error) {
  TCfgApp *app = TheApp();
  ShowErrorFor(error, app ? app->MainWindow : nullptr);
}

void CheckWinIniEntry(TWindow *frame) {
  TCfgApp *app = TheApp();
  if (!app) return;
  char defaultName[kavrocfg::kFileNameLen] = {};
  LoadString(app->hInstance, IDS_DEFAULTCONFIG, defaultName, sizeof defaultName);
  if (lstrcmpi(app->ConfigFileName, defaultName) == 0) return;
  char registered[kavrocfg::kFileNameLen] = {};
  GetProfileString(KAVROCFG_INI_SECTION, KAVROCFG_INI_CONFIG, "", registered, sizeof registered);
  if (registered[0] && lstrcmpi(registered, app->ConfigFileName) == 0) return;
  TWinIniDlg dlg(frame);
  dlg.Execute();
}
