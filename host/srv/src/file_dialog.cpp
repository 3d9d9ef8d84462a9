// The calls that run the runtime's file dialog record (table_dialogs.cpp
// makes and frees it) inside a caller's dialog template: the record's name goes into the name field on
// start and comes back on OK, where an empty name or a directory keeps
// the dialog open. The record of a running dialog hangs at the window
// properties "FSL"/"FSH" (the whole pointer under the first name).
#include <srv.h>

#ifdef CVSRV_WITH_WIN
#include <windows.h>
#endif

#include <sys/stat.h>

#include <cstring>

extern "C" {

#ifdef CVSRV_WITH_WIN
void SrvFileDialogInit(HWND dialog, SRVFILEDIALOG *r) {
  if (!dialog || !r) return;
  SetProp(dialog, "FSL", reinterpret_cast<HANDLE>(r));
  SetProp(dialog, "FSH", reinterpret_cast<HANDLE>(1));
  SetDlgItemText(dialog, SRVFD_NAME, r->name);
  if (r->title) SetWindowText(dialog, r->title);
}

int SrvFileDialogCommand(HWND dialog, uint16_t id, unsigned, SRVFILEDIALOG *r) {
  if (!dialog || !r || id != IDOK) return 0;
  char name[SRV_MAXPATH] = {0};
  GetDlgItemText(dialog, SRVFD_NAME, name, sizeof name);
  size_t n = std::strlen(name);
  while (n && name[n - 1] == ' ') name[--n] = 0;
  struct stat st {};
  char native[SRV_MAXPATH * 3];
  SrvPathToNative(name, native, sizeof native);
  if (!n || (stat(native, &st) == 0 && S_ISDIR(st.st_mode))) return 1;
  std::memcpy(r->name, name, n + 1);
  return 0;
}

SRVFILEDIALOG *SrvFileDialogRecordOf(HWND dialog) {
  if (!dialog || !GetProp(dialog, "FSH")) return nullptr;
  return static_cast<SRVFILEDIALOG *>(GetProp(dialog, "FSL"));
}

void SrvFileDialogDone(HWND dialog) {
  if (!dialog) return;
  RemoveProp(dialog, "FSL");
  RemoveProp(dialog, "FSH");
}
#else
void SrvFileDialogInit(HWND, SRVFILEDIALOG *) {}
int SrvFileDialogCommand(HWND, uint16_t, unsigned, SRVFILEDIALOG *) { return 1; }
SRVFILEDIALOG *SrvFileDialogRecordOf(HWND) { return nullptr; }
void SrvFileDialogDone(HWND) {}
#endif

} // extern "C"
