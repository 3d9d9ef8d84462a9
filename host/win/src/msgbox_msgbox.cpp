// Message boxes, beeps and WinHelp.
//
// A message box shows nothing: it asks the dialog driver for the button
// (CvMessageBoxInfo) and, without a driver or without an answer the box
// offers, answers its default button: the first button of its kind, or
// the second / third with MB_DEFBUTTON2 / MB_DEFBUTTON3. A driver whose
// script is wrong for the box (CV_DRIVER_SCRIPT_ERROR) gets the declining
// button instead (Cancel, No, Abort), so a broken script never confirms a
// question by accident. Every box, beep and help call is recorded in
// CvUiLog.
//
// WinHelp records the call and answers TRUE, except for a help file that a
// test marked unavailable (CvSetWinHelpUnavailable) and for an empty file
// name with a command that needs one.
#include <algorithm>
#include <cstdio>

#include "dlg_internal.h"
#include "win/gdi.h"

std::vector<int> CvMessageBoxButtons(UINT style) {
  switch (style & MB_TYPEMASK) {
  case MB_OKCANCEL: return {IDOK, IDCANCEL};
  case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
  case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
  case MB_YESNO: return {IDYES, IDNO};
  case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
  default: return {IDOK};
  }
}

int CvMessageBoxDeclineId(UINT style) {
  std::vector<int> buttons = CvMessageBoxButtons(style);
  for (int id : {IDCANCEL, IDNO, IDABORT})
    if (std::find(buttons.begin(), buttons.end(), id) != buttons.end()) return id;
  return buttons[0];
}

namespace cvdlg {
namespace {

std::vector<std::string> &unavailable_help() {
  static std::vector<std::string> v;
  return v;
}

// The box as a window, only so that it is saved like every window when
// screenshots are taken: caption, text and buttons, shown and closed at
// once (nobody clicks it; the driver gave the answer).
void show_box_window(const CvMessageBoxInfo &info, const std::vector<int> &buttons, int answer) {
  static const char *names[] = {"", "OK", "Abbrechen", "Abbruch", "Wiederholen", "Ignorieren", "Ja", "Nein"};
  int lines = 1, longest = 0, run = 0;
  for (char c : info.text) {
    if (c == '\n') {
      ++lines;
      run = 0;
    } else {
      longest = std::max(longest, ++run);
    }
  }
  const int bw = 75, bh = 23, gap = 8;
  int buttonsWidth = int(buttons.size()) * (bw + gap) - gap;
  int w = std::min(600, std::max({200, longest * 7 + 40, buttonsWidth + 40}));
  int textH = lines * 16;
  int h = textH + bh + 3 * 12 + 24; // caption bar and frame included
  HWND box = CreateWindowEx(0, WC_DIALOG_NAME, info.caption.c_str(), WS_POPUP | WS_CAPTION | DS_MODALFRAME,
                            (1024 - w) / 2, (768 - h) / 2, w, h, info.owner, nullptr, nullptr, nullptr);
  if (!box) return;
  RECT c;
  GetClientRect(box, &c);
  CreateWindowEx(0, "STATIC", info.text.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT, 16, 12, c.right - 32, textH,
                 box, nullptr, nullptr, nullptr);
  int x = (c.right - buttonsWidth) / 2;
  for (int id : buttons) {
    DWORD style = WS_CHILD | WS_VISIBLE | (id == answer ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    CreateWindowEx(0, "BUTTON", names[id > 0 && id <= IDNO ? id : 0], style, x, c.bottom - bh - 12, bw, bh,
                   box, reinterpret_cast<HMENU>(uintptr_t(id)), nullptr, nullptr);
    x += bw + gap;
  }
  ShowWindow(box, SW_SHOWNORMAL);
  DestroyWindow(box);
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
  std::vector<int> buttons = CvMessageBoxButtons(uType);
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
  if (answer == CV_DRIVER_SCRIPT_ERROR)
    answer = CvMessageBoxDeclineId(uType);
  else if (std::find(buttons.begin(), buttons.end(), answer) == buttons.end())
    answer = info.defaultId;
  if (CvScreenshotsOn()) show_box_window(info, buttons, answer);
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
