// The viewer's settings dialog (dialog 100, "Projektfenster"): one check
// box, "Projektfenster beim Start öffnen", kept in the host profile as
// "ProjectViewer" / "OpenOnStartup" = "True" (no value when unmarked). The
// host opens the dialog with a record whose hostFrame is the host frame
// (the viewer's own record has that field); the record is kept in the
// window property "l" while the dialog is open ("h" marks it set).
#include "internal.h"

namespace {

const char kSection[] = "ProjectViewer";
const char kKey[] = "OpenOnStartup";

HWND hostFrameOf(HWND dialog) {
  auto *info = reinterpret_cast<TAGFILEVIEWINFO *>(GetProp(dialog, "l"));
  return info ? info->hostFrame : nullptr;
}

void removeProps(HWND dialog) {
  RemoveProp(dialog, "l");
  RemoveProp(dialog, "h");
}

} // namespace

extern "C" BOOL PROJPROPDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_INITDIALOG: {
    SetProp(dialog, "l", reinterpret_cast<HANDLE>(lParam));
    SetProp(dialog, "h", reinterpret_cast<HANDLE>(uintptr_t(1)));
    SrvInitDialog(dialog);
    bool found = false;
    std::string value = fvw::readSetting(hostFrameOf(dialog), kSection, kKey, &found, HOSTSETTING_TOOL);
    CheckDlgButton(dialog, FVID_OPENONSTARTUP, found && lstrcmpi(value.c_str(), "True") == 0 ? 1 : 0);
    return TRUE;
  }
  case WM_COMMAND:
    switch (wParam) {
    case IDOK: {
      bool on = IsDlgButtonChecked(dialog, FVID_OPENONSTARTUP) != 0;
      char *value = on ? SrvStrDup("True") : nullptr;
      fvw::writeSetting(hostFrameOf(dialog), kSection, kKey, value, HOSTSETTING_TOOL);
      SrvFree(value);
      removeProps(dialog);
      EndDialog(dialog, 0);
      return TRUE;
    }
    case IDCANCEL:
      removeProps(dialog);
      EndDialog(dialog, 0);
      return TRUE;
    case FVID_HELP: SendMessage(hostFrameOf(dialog), HM_SHOWHELP, 0, FV_HELP_SETTINGS); return TRUE;
    }
    break;
  case WM_ENTERIDLE:
    if (wParam == MSGF_DIALOGBOX && (GetKeyState(VK_F1) & 0x8000))
      PostMessage(reinterpret_cast<HWND>(lParam), HM_HELPREQUEST, 0, 0);
    break;
  case HM_HELPREQUEST: SendMessage(hostFrameOf(dialog), HM_SHOWHELP, 0, FV_HELP_SETTINGS); return TRUE;
  }
  return FALSE;
}
