// The picture assistant: a dialog that edits a picture text. The forms
// engine loads the library for one use, calls CreatePixAssist with its host
// window and a 256-byte buffer, and frees the library again. OK copies the
// edited text (at most 255 characters) into the buffer and answers 1;
// Abbruch answers 0 and leaves the buffer as it was; a dialog that cannot
// be made answers 0.
#include "pixassist.h"

#include <cvmodule.h>
#include <windows.h>

#include <cstring>

namespace {

HINSTANCE selfInstance() { return GetModuleHandle("CVDCREAT"); }

BOOL dialogProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_INITDIALOG:
    SetWindowLongPtr(dlg, DWL_USER, lParam);
    SetDlgItemText(dlg, IDC_PIXTEXT, reinterpret_cast<const char *>(lParam));
    return TRUE;
  case WM_COMMAND:
    if (LOWORD(wParam) == IDOK) {
      auto *buffer = reinterpret_cast<char *>(GetWindowLongPtr(dlg, DWL_USER));
      char text[PIXASSIST_BUFFER] = {0};
      GetDlgItemText(dlg, IDC_PIXTEXT, text, PIXASSIST_BUFFER);
      std::memcpy(buffer, text, PIXASSIST_BUFFER);
      buffer[PIXASSIST_BUFFER - 1] = 0;
      EndDialog(dlg, 1);
      return TRUE;
    }
    if (LOWORD(wParam) == IDCANCEL) {
      EndDialog(dlg, 0);
      return TRUE;
    }
    return FALSE;
  default: return FALSE;
  }
}

} // namespace

extern "C" __attribute__((visibility("default"))) int16_t CreatePixAssist(uintptr_t hostWindow,
                                                                          char *picture) {
  if (!picture) return 0;
  picture[PIXASSIST_BUFFER - 1] = 0;
  int r = DialogBoxParam(selfInstance(), MAKEINTRESOURCE(DLG_PIXASSIST), reinterpret_cast<HWND>(hostWindow),
                         dialogProc, reinterpret_cast<LPARAM>(picture));
  return r > 0 ? 1 : 0;
}

static const CvExport kExports[] = {
    {1, PIXASSIST_ENTRY, reinterpret_cast<void *>(&CreatePixAssist)},
};
CV_MODULE("CVDCREAT", kExports);
