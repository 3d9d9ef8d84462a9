// The viewer's extension entry and how the viewer window is opened.
//
// VOLTANEENTRY message 0 marks the viewer available in the host's session
// record and stores ShowViewerCallback there (every time it is sent), and
// registers the three window classes with the host (only the first time in
// the library's life); message 8 answers the memory query; message 10
// opens the tool named "ProjectViewer" (compared case-sensitively) or
// brings the open viewer forward. At most one viewer exists per session:
// every way of opening checks the session's viewer window first.
#include "internal.h"

#include <cstring>

namespace {

unsigned g_registrations = 0; // calls of message 0 that registered the classes

void ShowViewerCallback(HWND window);

void RegisterViewerClasses(uint16_t handle) {
  HWND owner = reinterpret_cast<HWND>(uintptr_t(handle));
  if (SRVSESSION *session = SrvSessionRecord(owner)) {
    session->viewerAvailable = 1;
    session->viewerWindow = nullptr;
    session->showViewer = ShowViewerCallback;
  }
  if (g_registrations++) return;
  HINSTANCE inst = fvw::instance();
  SrvRegisterClass(FV_CLASS_FRAME, FVWNDPROC, 4, inst, FV_FRAME_EXTRA, IDC_ARROW, COLOR_BTNFACE + 1);
  SrvRegisterClass(FV_CLASS_LIST, FVLISTWNDPROC, 4, inst, 0, IDC_ARROW, COLOR_WINDOW + 1);
  SrvRegisterClass(FV_CLASS_FILES, FVFILEWNDPROC, 4, inst, 0, IDC_ARROW, COLOR_WINDOW + 1);
}

uint32_t OpenViewerTool(uint16_t handle, const HOSTTOOLREQUEST *request) {
  if (!request || !request->toolName || std::strcmp(request->toolName, FV_TOOLNAME) != 0) return 0;
  HWND window = reinterpret_cast<HWND>(uintptr_t(handle));
  SRVSESSION *session = SrvSessionRecord(SrvDesktopWindowOf(window));
  if (session && session->viewerWindow) {
    SrvActivateWindow(session->viewerWindow);
    return 0;
  }
  return uint32_t(reinterpret_cast<uintptr_t>(fvw::CreateViewerWindow(window, request)));
}

void ShowViewerCallback(HWND window) {
  SRVSESSION *session = SrvSessionRecord(SrvDesktopWindowOf(window));
  if (!session || !session->viewerAvailable) return;
  if (session->viewerWindow)
    SrvActivateWindow(session->viewerWindow);
  else
    fvw::CreateViewerWindow(window, nullptr);
}

} // namespace

namespace fvw {

HWND CreateViewerWindow(HWND window, const HOSTTOOLREQUEST *request) {
  SRVSESSION *session = SrvSessionRecord(window);
  if (session && !session->viewerAvailable) return nullptr;
  const char *className = SrvClassName(FV_CLASS_FRAME);
  if (!className) return nullptr;
  std::string title = loadString(FVS_TITLE);
  MDICREATESTRUCT mcs{};
  mcs.szClass = className;
  mcs.szTitle = title.c_str();
  mcs.hOwner = instance();
  mcs.style = LONG(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU |
                   WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
  if (request) {
    mcs.x = request->x;
    mcs.y = request->y;
    mcs.cx = request->cx;
    mcs.cy = request->cy;
    mcs.lParam = LPARAM(MAKELONG(request->view, request->referencesOnly));
  } else {
    mcs.x = mcs.y = mcs.cx = mcs.cy = CW_USEDEFAULT;
    mcs.lParam = LPARAM(MAKELONG(0, ReadReferencesOnly(window)));
  }
  HWND viewer = reinterpret_cast<HWND>(SendMessage(window, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
  if (viewer && session) session->viewerWindow = viewer;
  return viewer;
}

uint16_t ReadReferencesOnly(HWND window) {
  char *section = SrvStrDup("ProjectViewer");
  char *key = SrvStrDup("ReferencesOnly");
  uint16_t on = 0;
  if (section && key) {
    bool found = false;
    std::string value = readSetting(SrvDesktopWindowOf(window), section, key, &found, HOSTSETTING_PROFILE);
    on = found && lstrcmpi(value.c_str(), "True") == 0 ? 1 : 0;
  }
  SrvFree(section);
  SrvFree(key);
  return on;
}

} // namespace fvw

extern "C" uint32_t VOLTANEENTRY(uint16_t handle, uint16_t message, uint16_t, void *pointer) {
  switch (message) {
  case VOLTANE_MSG_INIT: RegisterViewerClasses(handle); return VOLTANE_HANDSHAKE;
  case VOLTANE_MSG_MEMORY: {
    UINT largest = LocalCompact(0xFFFF);
    if (largest > 0xFFFF) largest = 0xFFFF;
    return uint32_t(VOLTANE_MEMMARKER) | (uint32_t(largest) << 16);
  }
  case VOLTANE_MSG_OPENTOOL: return OpenViewerTool(handle, static_cast<const HOSTTOOLREQUEST *>(pointer));
  default: return 0;
  }
}
