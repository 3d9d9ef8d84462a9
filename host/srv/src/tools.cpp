// Services of the runtime for tool windows (the project viewer): window
// classes registered under the host's class ids, activating and closing a
// tool window, the file search of a directory by host kind code, the
// directory checks and the directory choice of a working-directory change,
// and the standard preparation of a library's dialog.
//
// Class ids run from 0 to SRV_MAXCLASSID - 1; the host names class id n
// "CvHostTool<n>" and registers it with the Windows layer as a class of the
// library's instance. File names pass between the runtime and its callers
// in code page 1252 and become UTF-8 only at the file system.
#include "internal.h"

#ifdef CVSRV_WITH_WIN
#include <windows.h>
#endif

#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>

namespace {

struct HostClass {
  bool registered = false;
  char name[24] = {0};
};

HostClass g_classes[SRV_MAXCLASSID];

bool isDirectory(const std::string &path1252) {
  struct stat st;
  return ::stat(srv::ansiToUtf8(path1252).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Whether a file of the directory belongs to a search for `kind`.
bool fileMatches(const std::string &name, uint16_t kind) {
  if (name.empty() || name[0] == '.') return false;
  const char *ext = SrvPathExtension(name.c_str());
  if (srv::ansiEqualNoCase(ext, "LCK")) return false;       // the engine's lock companion of a table
  if (srv::isSaveTemporaryName(name.c_str())) return false; // a save under way, or one killed
  return kind == 0 || SrvIsExtensionOfKind(kind, ext);
}

} // namespace

extern "C" {

uint16_t SrvRegisterClass(uint16_t classId, SRVWNDPROC proc, uint16_t style, HINSTANCE instance,
                          uint16_t extraBytes, const char *cursor, uint16_t background) {
  (void)style;
  if (!proc || classId >= SRV_MAXCLASSID) return SRVERR_FAILED;
  HostClass &c = g_classes[classId];
  std::snprintf(c.name, sizeof c.name, "CvHostTool%u", unsigned(classId));
#ifdef CVSRV_WITH_WIN
  if (c.registered) UnregisterClass(c.name, instance);
  WNDCLASS wc{};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = proc;
  wc.cbWndExtra = extraBytes;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, cursor ? cursor : IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(uintptr_t(background));
  wc.lpszClassName = c.name;
  if (!RegisterClass(&wc)) return SRVERR_FAILED;
#else
  (void)instance, (void)extraBytes, (void)cursor, (void)background;
#endif
  c.registered = true;
  return SRV_OK;
}

const char *SrvClassName(uint16_t classId) {
  if (classId >= SRV_MAXCLASSID || !g_classes[classId].registered) return nullptr;
  return g_classes[classId].name;
}

void SrvActivateWindow(HWND window) {
#ifdef CVSRV_WITH_WIN
  if (!window || !IsWindow(window)) return;
  HWND client = GetParent(window);
  if (client) {
    if (IsIconic(window)) SendMessage(client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(window), 0);
    SendMessage(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(window), 0);
  }
  BringWindowToTop(window);
  SetFocus(window);
#else
  (void)window;
#endif
}

void SrvCloseToolWindow(HWND window) {
  if (!window) return;
  SRVSESSION *session = SrvSessionOfWindow(window);
  SrvRemoveWindow(session, window);
}

const char *SrvWorkingAlias(SRVSESSION *) { return ""; }

uint16_t SrvPrepareFileSearch(SRVSESSION *session, const char *alias, uint16_t kind, SRVFILESEARCH *search) {
  if (!search) return SRVERR_FAILED;
  std::memset(search, 0, sizeof *search);
  search->kind = kind;
  std::string dir;
  if (!alias || !*alias) {
    dir = SrvWorkingDirectory(session);
    if (dir.empty()) dir = ".";
  } else {
    const char *d = SrvAliasDirectory(session, alias);
    if (!d) return SRVERR_NOALIAS;
    dir = d;
  }
  if (dir.size() >= sizeof search->place) return SRVERR_BADNAME;
  std::memcpy(search->place, dir.c_str(), dir.size() + 1);
  return SRV_OK;
}

uint16_t SrvEnumFiles(HWND, SRVENUMFILESPROC callback, void *user, const SRVFILESEARCH *search) {
  if (!callback || !search || !search->place[0]) return SRVERR_FAILED;
  std::string dir(search->place, strnlen(search->place, sizeof search->place));
  DIR *d = ::opendir(srv::ansiToUtf8(dir).c_str());
  if (!d) return SRVERR_NOTFOUND;
  uint16_t rc = SRV_OK;
  while (struct dirent *e = ::readdir(d)) {
    std::string name = srv::utf8ToAnsi(e->d_name);
    if (!fileMatches(name, search->kind)) continue;
    struct stat st;
    std::string full = srv::ansiToUtf8(dir + "/" + name);
    if (::stat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (!callback(user, name.c_str())) break;
  }
  ::closedir(d);
  return rc;
}

int SrvIsServerTableName(SRVSESSION *, const char *) { return 0; }
int SrvIsServerAlias(SRVSESSION *, const char *) { return 0; }
SRVDBINFO *SrvServerDatabaseInfo(SRVSESSION *, uint32_t) { return nullptr; }

uint16_t SrvCheckDirectoryPath(const char *path) {
  if (!path || !*path || std::strlen(path) >= SRV_MAXPATH) return SRVERR_BADNAME;
  return SRV_OK;
}

int SrvDirectoryExists(const char *path) {
  if (!path || !*path) return 0;
  std::string p(path);
  for (char &c : p)
    if (c == '\\') c = '/';
  return isDirectory(p) ? 1 : 0;
}

int SrvMayChangeWorkDir(HWND, uint16_t) { return 1; }

int SrvChooseDirectory(SRVDIRCHOICE *request) {
  if (!request || !request->text || !request->chosen) return 0;
  request->text[SRVDIRCHOICE_TEXTSIZE - 1] = 0;
#ifdef CVSRV_WITH_WIN
  char dir[SRVDIRCHOICE_TEXTSIZE];
  std::memcpy(dir, request->text, sizeof dir);
  if (!CvChooseDirectory(request->owner, nullptr, dir, int(sizeof dir))) {
    request->count = 0;
    return 0;
  }
  char *copy = SrvStrDup(dir);
  if (!copy) {
    request->count = 0;
    return 0;
  }
  *request->chosen = copy;
  request->count = 1;
  return 1;
#else
  request->count = 0;
  return 0;
#endif
}

void SrvInitDialog(HWND dialog) {
#ifdef CVSRV_WITH_WIN
  if (!dialog || !IsWindow(dialog)) return;
  HWND owner = GetWindow(dialog, GW_OWNER);
  if (!owner) owner = GetParent(dialog);
  if (!owner) return;
  RECT o, d;
  GetWindowRect(owner, &o);
  GetWindowRect(dialog, &d);
  int w = d.right - d.left, h = d.bottom - d.top;
  int x = o.left + ((o.right - o.left) - w) / 2, y = o.top + ((o.bottom - o.top) - h) / 2;
  SetWindowPos(dialog, nullptr, x < 0 ? 0 : x, y < 0 ? 0 : y, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
#else
  (void)dialog;
#endif
}

} // extern "C"
