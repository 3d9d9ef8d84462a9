// Message boxes, beeps and WinHelp.
//
// A message box shows nothing: it asks the dialog driver for the button
// (CvMessageBoxInfo) and, without a driver or with an answer the box does
// not offer, answers its default button: the first button of its kind, or
// the second / third with MB_DEFBUTTON2 / MB_DEFBUTTON3. Every box, beep
// and help call is recorded in CvUiLog.
//
// WinHelp records the call and answers TRUE, except for a help file that a
// test marked unavailable (CvSetWinHelpUnavailable) and for an empty file
// name with a command that needs one.
#include <algorithm>
#include <cstdio>

#include "dlg_internal.h"

namespace cvdlg {
namespace {

std::vector<int> buttons_of(UINT style) {
  switch (style & MB_TYPEMASK) {
  case MB_OKCANCEL: return {IDOK, IDCANCEL};
  case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
  case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
  case MB_YESNO: return {IDYES, IDNO};
  case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
  default: return {IDOK};
  }
}

std::vector<std::string> &unavailable_help() {
  static std::vector<std::string> v;
  return v;
}

std::string hex4(UINT v) {
  char buf[16];
  snprintf(buf, sizeof buf, "0x%04X", v & 0xFFFF);
  return buf;
}

} // namespace
} // namespace cvdlg

using namespace cvdlg;

void CvSetWinHelpUnavailable(const char *file, bool unavailable) {
  auto &v = unavailable_help();
  std::string f = file ? file : "";
  v.erase(std::remove_if(v.begin(), v.end(), [&](const std::string &s) { return equal_ci(s, f); }), v.end());
  if (unavailable) v.push_back(f);
}

extern "C" {

int WINAPI MessageBox(HWND hWndOwner, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
  ensure_classes();
  std::vector<int> buttons = buttons_of(uType);
  size_t defIndex = (uType & MB_DEFMASK) >> 8;
  if (defIndex >= buttons.size()) defIndex = 0;
  CvMessageBoxInfo info;
  info.owner = hWndOwner;
  info.text = lpText ? lpText : "";
  // A null caption is "Fehler", as the system's boxes say.
  info.caption = lpCaption ? lpCaption : "Fehler";
  info.style = uType;
  info.defaultId = buttons[defIndex];
  int answer = 0;
  CvDialogDriver drv = driver();
  if (drv.messageBox) answer = drv.messageBox(info);
  if (std::find(buttons.begin(), buttons.end(), answer) == buttons.end()) answer = info.defaultId;
  ui_log("MessageBox " + quoted(info.caption) + " " + quoted(info.text) + " " + hex4(uType) + " -> " +
         std::to_string(answer));
  return answer;
}

void WINAPI MessageBeep(UINT uType) { ui_log("MessageBeep " + std::to_string(uType)); }

BOOL WINAPI WinHelp(HWND hWndMain, LPCSTR lpszHelp, UINT uCommand, DWORD dwData) {
  std::string file = lpszHelp ? lpszHelp : "";
  ui_log("WinHelp " + quoted(file) + " " + std::to_string(uCommand) + " " + std::to_string(dwData));
  if (uCommand == HELP_QUIT) return TRUE;
  if (file.empty()) return FALSE;
  for (const std::string &u : unavailable_help())
    if (equal_ci(u, file)) return FALSE;
  return TRUE;
}

} // extern "C"
