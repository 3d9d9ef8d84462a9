// The common file dialogs (GetOpenFileName, GetSaveFileName), GetFileTitle
// and the directory chooser.
//
// The dialog asks the driver for a path (CvFileDialogInfo). Without a
// driver, or when the driver declines, the dialog is cancelled (FALSE with
// CommDlgExtendedError 0). A chosen path is checked as the real dialog
// checks what a user types, and a failed check shows its message box (so a
// driver sees it too) and asks the driver again:
//   OFN_FILEMUSTEXIST   the file must exist ("... Datei nicht gefunden.")
//   OFN_PATHMUSTEXIST   its directory must exist
//   OFN_OVERWRITEPROMPT (save) an existing file is replaced only after Yes
//   OFN_CREATEPROMPT    (open) a missing file is created only after Yes
// The same path answered twice in a row after a failed check cancels, so a
// driver that insists cannot loop. A relative path is taken in
// lpstrInitialDir; a name without extension gets lpstrDefExt. The result
// fills lpstrFile (FNERR_BUFFERTOOSMALL when it does not fit, with the
// needed size in its first two bytes), nFileOffset, nFileExtension and
// lpstrFileTitle.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "dlg_internal.h"

namespace cvdlg {
namespace {

DWORD g_lastError = 0;

bool exists(const std::string &p) {
  struct stat sb;
  return stat(p.c_str(), &sb) == 0;
}

bool is_dir(const std::string &p) {
  struct stat sb;
  return stat(p.c_str(), &sb) == 0 && S_ISDIR(sb.st_mode);
}

std::string dir_of(const std::string &p) {
  size_t s = p.rfind('/');
  if (s == std::string::npos) return ".";
  return s == 0 ? "/" : p.substr(0, s);
}

size_t name_offset(const std::string &p) {
  size_t s = p.rfind('/');
  return s == std::string::npos ? 0 : s + 1;
}

std::vector<std::pair<std::string, std::string>> parse_filters(LPCSTR f) {
  std::vector<std::pair<std::string, std::string>> out;
  if (!f) return out;
  while (*f) {
    std::string desc = f;
    f += desc.size() + 1;
    std::string pat = f;
    f += pat.size() + 1;
    out.push_back({desc, pat});
    if (pat.empty()) break;
  }
  return out;
}

bool run(OPENFILENAME *ofn, bool save) {
  g_lastError = 0;
  if (!ofn) {
    g_lastError = CDERR_INITIALIZATION;
    return false;
  }
  if (ofn->lStructSize != sizeof(OPENFILENAME)) {
    g_lastError = CDERR_STRUCTSIZE;
    return false;
  }
  CvFileDialogInfo info;
  info.save = save;
  info.owner = ofn->hwndOwner;
  info.title = ofn->lpstrTitle ? ofn->lpstrTitle
                               : (save ? "Speichern unter"
                                       : "\xD6"
                                         "ffnen");
  info.initialDir = ofn->lpstrInitialDir ? ofn->lpstrInitialDir : "";
  info.initialFile =
      ofn->lpstrFile ? std::string(ofn->lpstrFile, strnlen(ofn->lpstrFile, ofn->nMaxFile)) : "";
  info.defExt = ofn->lpstrDefExt ? ofn->lpstrDefExt : "";
  info.filters = parse_filters(ofn->lpstrFilter);
  info.filterIndex = ofn->nFilterIndex;
  info.flags = ofn->Flags;
  std::string kind = save ? "save" : "open";
  std::string refused;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string path;
    CvDialogDriver drv = driver();
    if (!drv.fileDialog || !drv.fileDialog(info, path) || path.empty()) break;
    for (char &c : path)
      if (c == '\\') c = '/';
    if (path[0] != '/' && !info.initialDir.empty()) path = info.initialDir + "/" + path;
    size_t off = name_offset(path);
    if (path.find('.', off) == std::string::npos && !info.defExt.empty()) path += "." + info.defExt;
    if (path == refused) break;
    std::string title = info.title;
    bool ok = true;
    if ((ofn->Flags & OFN_PATHMUSTEXIST) && !is_dir(dir_of(path))) {
      MessageBox(ofn->hwndOwner, (path + "\nDer Pfad wurde nicht gefunden.").c_str(), title.c_str(),
                 MB_OK | MB_ICONEXCLAMATION);
      ok = false;
    } else if (!save && (ofn->Flags & OFN_FILEMUSTEXIST) && !exists(path)) {
      MessageBox(ofn->hwndOwner,
                 (path + "\nDatei nicht gefunden.\n\xDC"
                         "berpr\xFC"
                         "fen Sie, ob der richtige Dateiname angegeben wurde.")
                     .c_str(),
                 title.c_str(), MB_OK | MB_ICONEXCLAMATION);
      ok = false;
    } else if (!save && (ofn->Flags & OFN_CREATEPROMPT) && !exists(path)) {
      ok = MessageBox(ofn->hwndOwner,
                      (path + "\nDiese Datei existiert nicht.\nSoll sie erstellt werden?").c_str(),
                      title.c_str(), MB_YESNO | MB_ICONQUESTION) == IDYES;
    } else if (save && (ofn->Flags & OFN_OVERWRITEPROMPT) && exists(path)) {
      ok = MessageBox(ofn->hwndOwner,
                      (path + " existiert bereits.\nM\xF6"
                              "chten Sie die Datei ersetzen?")
                          .c_str(),
                      title.c_str(), MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
    }
    if (!ok) {
      refused = path;
      continue;
    }
    if (ofn->lpstrFile) {
      if (path.size() + 1 > ofn->nMaxFile) {
        g_lastError = FNERR_BUFFERTOOSMALL;
        if (ofn->nMaxFile >= 2) {
          ofn->lpstrFile[0] = (char)((path.size() + 1) & 0xFF);
          ofn->lpstrFile[1] = (char)(((path.size() + 1) >> 8) & 0xFF);
        }
        ui_log("FileDialog " + kind + " " + quoted(info.title) + " -> error");
        return false;
      }
      memcpy(ofn->lpstrFile, path.c_str(), path.size() + 1);
    }
    off = name_offset(path);
    size_t dot = path.rfind('.');
    ofn->nFileOffset = (UINT)off;
    ofn->nFileExtension = (dot != std::string::npos && dot > off) ? (UINT)(dot + 1) : 0;
    ofn->Flags &= ~(DWORD)(OFN_READONLY | OFN_EXTENSIONDIFFERENT);
    if (!info.defExt.empty() && ofn->nFileExtension &&
        !equal_ci(path.substr(ofn->nFileExtension), info.defExt))
      ofn->Flags |= OFN_EXTENSIONDIFFERENT;
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
      std::string t = path.substr(off);
      size_t n = std::min(t.size(), (size_t)ofn->nMaxFileTitle - 1);
      memcpy(ofn->lpstrFileTitle, t.data(), n);
      ofn->lpstrFileTitle[n] = 0;
    }
    ui_log("FileDialog " + kind + " " + quoted(info.title) + " -> " + quoted(path));
    return true;
  }
  ui_log("FileDialog " + kind + " " + quoted(info.title) + " -> cancel");
  return false;
}

} // namespace
} // namespace cvdlg

using namespace cvdlg;

extern "C" {

BOOL WINAPI GetOpenFileName(OPENFILENAME *lpofn) { return run(lpofn, false) ? TRUE : FALSE; }
BOOL WINAPI GetSaveFileName(OPENFILENAME *lpofn) { return run(lpofn, true) ? TRUE : FALSE; }
DWORD WINAPI CommDlgExtendedError(void) { return g_lastError; }

short WINAPI GetFileTitle(LPCSTR lpszFile, LPSTR lpszTitle, WORD cbBuf) {
  if (!lpszFile) return -1;
  std::string p = lpszFile;
  size_t off = p.find_last_of("/\\:");
  std::string t = off == std::string::npos ? p : p.substr(off + 1);
  if (t.empty()) return -1;
  if (!lpszTitle || cbBuf < t.size() + 1) return (short)(t.size() + 1);
  memcpy(lpszTitle, t.c_str(), t.size() + 1);
  return 0;
}

BOOL WINAPI CvChooseDirectory(HWND hwndOwner, LPCSTR lpszTitle, LPSTR lpszDir, int cchDir) {
  (void)hwndOwner;
  (void)lpszTitle;
  std::string initial = lpszDir ? lpszDir : "";
  std::string path;
  CvDialogDriver drv = driver();
  bool ok = drv.directory && drv.directory(initial, path) && !path.empty();
  if (ok && (!lpszDir || (int)path.size() + 1 > cchDir)) ok = false;
  if (ok) memcpy(lpszDir, path.c_str(), path.size() + 1);
  ui_log("Directory " + quoted(initial) + " -> " + (ok ? quoted(path) : std::string("cancel")));
  return ok ? TRUE : FALSE;
}

} // extern "C"
