// The runtime's table dialogs: the password question of a protected table
// (its answer goes to the engine's session passwords) and the file dialog
// of a table choice.
//
// Both run through the Windows layer's dialogs, so an answer script (or a
// test's dialog driver) answers them: the password dialog by its caption
// "Kennwort" (`dialog "Kennwort" | set 101 "..." | press OK`), the table
// choice as a `file open` line. Without the Windows layer both answer 0.
// The password never leaves the dialog's buffer but for the engine call,
// and the buffer is cleared before the dialog returns.
#include <srv.h>

#include "internal.h"

#include <eng.h>

#ifdef CVSRV_WITH_WIN
#include <windows.h>
#endif

#include <cstdio>
#include <cstring>
#include <string>
#include <win/le.h>

namespace {

#ifdef CVSRV_WITH_WIN

enum : uint16_t { kTextId = 100, kLabelId = 102 };

// One control of an in-memory dialog template (win/restempl.h layout).
void addText(std::string &t, const char *s) { t.append(s, std::strlen(s) + 1); }
void addControl(std::string &t, int16_t x, int16_t y, int16_t cx, int16_t cy, uint16_t id, uint32_t style,
                const char *cls, const char *text) {
  for (int16_t v : {x, y, cx, cy}) CvAppendLe16(t, static_cast<uint16_t>(v));
  CvAppendLe16(t, id);
  CvAppendLe32(t, style | WS_CHILD | WS_VISIBLE);
  CvAppendLe32(t, 0);
  addText(t, cls);
  addText(t, text);
}

std::string passwordTemplate() {
  std::string t;
  CvAppendLe32(t, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT);
  CvAppendLe32(t, 0);
  CvAppendLe16(t, 5);
  for (int16_t v : {40, 40, 200, 74}) CvAppendLe16(t, static_cast<uint16_t>(v));
  addText(t, "");
  addText(t, "");
  addText(t, "Kennwort");
  CvAppendLe16(t, 8);
  addText(t, "MS Sans Serif");
  addControl(t, 8, 6, 184, 18, kTextId, SS_LEFT, "STATIC", "");
  addControl(t, 8, 30, 50, 10, kLabelId, SS_LEFT, "STATIC", "&Kennwort:");
  addControl(t, 60, 28, 132, 12, SRV_PWD_EDIT, WS_BORDER | WS_TABSTOP | ES_PASSWORD | ES_AUTOHSCROLL, "EDIT",
             "");
  addControl(t, 60, 52, 60, 16, IDOK, WS_TABSTOP | BS_DEFPUSHBUTTON, "BUTTON", "OK");
  addControl(t, 132, 52, 60, 16, IDCANCEL, WS_TABSTOP | BS_PUSHBUTTON, "BUTTON", "Abbruch");
  return t;
}

struct PasswordAsk {
  const char *table;
  char password[ENG_NAMELEN];
};
PasswordAsk *g_ask = nullptr; // the modal dialog running (one at a time)

BOOL CALLBACK passwordProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
  case WM_INITDIALOG: {
    char text[SRV_MAXPATH + 64];
    std::snprintf(text, sizeof text, "Die Tabelle %s ist durch ein Kennwort gesch\xFCtzt.",
                  g_ask && g_ask->table ? g_ask->table : "");
    SetDlgItemText(dialog, kTextId, text);
    SrvInitDialog(dialog);
    return TRUE;
  }
  case WM_COMMAND:
    if (LOWORD(wParam) == IDOK && g_ask)
      GetDlgItemText(dialog, SRV_PWD_EDIT, g_ask->password, sizeof g_ask->password);
    if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
      EndDialog(dialog, LOWORD(wParam));
      return TRUE;
    }
    return FALSE;
  default: return FALSE;
  }
}

#endif

} // namespace

extern "C" {

uint16_t SrvAskTablePassword(SRVSESSION *session, const char *tableName) {
#ifdef CVSRV_WITH_WIN
  auto add = reinterpret_cast<ENGFN_EngAddPassword *>(srv::engineEntry(ENGORD_EngAddPassword));
  if (!add || g_ask) return 0;
  if (!session) session = SrvDefaultSession();
  PasswordAsk ask{tableName, {}};
  g_ask = &ask;
  std::string templ = passwordTemplate();
  int answer = DialogBoxIndirectParam(nullptr, templ.data(), session->desktopWindow, passwordProc, 0);
  g_ask = nullptr;
  uint16_t taken = answer == IDOK && ask.password[0] && add(ask.password) == 0;
  volatile char *p = ask.password;
  for (size_t i = 0; i < sizeof ask.password; ++i) p[i] = 0;
  return taken;
#else
  (void)session, (void)tableName;
  return 0;
#endif
}

SRVFILEDIALOG *SrvNewFileDialogRecord(HWND owner, uint16_t kind, uint16_t mode, uint16_t, uint16_t) {
  auto *r = static_cast<SRVFILEDIALOG *>(SrvAlloc(sizeof(SRVFILEDIALOG)));
  if (!r) return nullptr;
  std::memset(r, 0, sizeof *r);
  r->owner = owner;
  r->kind = kind;
  r->mode = mode;
  r->fileType = &r->fileTypeWord;
  return r;
}

namespace {

#ifdef CVSRV_WITH_WIN
// Runs the open or save dialog of the record in the session's working
// directory, its owner disabled meanwhile: nonzero with the path in name.
uint16_t runFileDialog(SRVSESSION *session, SRVFILEDIALOG *record, bool save) {
  if (!session) session = SrvDefaultSession();
  bool pictures = record->kind == SRV_FILEDLG_PICTURES;
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = record->owner;
  ofn.lpstrFilter =
      record->kind == SRV_FILEDLG_TABLES ? "Tabellen (*.DB;*.DBF)\0*.DB;*.DBF\0"
      : pictures && save
          ? "PNG (*.PNG)\0*.PNG\0BMP (*.BMP)\0*.BMP\0JPEG (*.JPG)\0*.JPG\0TIFF (*.TIF)\0*.TIF\0"
      : pictures ? "Grafiken (*.BMP;*.PNG;*.JPG;*.GIF;*.TIF)\0*.BMP;*.PNG;*.JPG;*.JPEG;*.GIF;*.TIF;*.TIFF\0"
                 : "*.*\0*.*\0";
  ofn.nFilterIndex = 1;
  char path[SRV_MAXPATH] = {0};
  std::snprintf(path, sizeof path, "%s", record->name);
  ofn.lpstrFile = path;
  ofn.nMaxFile = sizeof path;
  ofn.lpstrInitialDir = SrvWorkingDirectory(session);
  ofn.lpstrTitle = record->title       ? record->title
                   : pictures          ? nullptr
                   : record->mode == 2 ? "Tabelle w\xE4hlen"
                                       : "Weitere Tabelle w\xE4hlen";
  ofn.Flags = (save ? 0 : OFN_FILEMUSTEXIST) | OFN_HIDEREADONLY;
  ofn.lpstrDefExt = pictures ? (save ? "PNG" : nullptr) : "DB";
  bool wasEnabled = record->owner && IsWindowEnabled(record->owner);
  if (wasEnabled) EnableWindow(record->owner, FALSE);
  BOOL chosen = save ? GetSaveFileName(&ofn) : GetOpenFileName(&ofn);
  if (wasEnabled) EnableWindow(record->owner, TRUE);
  if (!chosen) return 0;
  std::snprintf(record->name, sizeof record->name, "%s", path);
  return 1;
}
#endif

} // namespace

uint16_t SrvOpenFileDialog(SRVSESSION *session, SRVFILEDIALOG *record) {
  if (!record) return 0;
#ifdef CVSRV_WITH_WIN
  return runFileDialog(session, record, false);
#else
  (void)session;
  return 0;
#endif
}

uint16_t SrvSaveFileDialog(SRVSESSION *session, SRVFILEDIALOG *record) {
  if (!record) return 0;
#ifdef CVSRV_WITH_WIN
  return runFileDialog(session, record, true);
#else
  (void)session;
  return 0;
#endif
}

void SrvFreeFileDialogRecord(SRVFILEDIALOG *record) { SrvFree(record); }

} // extern "C"
