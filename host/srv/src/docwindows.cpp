// Document windows of a desktop and the page of its printer.
//
// A desktop lists the windows of its documents (SrvAddWindow with kind
// SRVWIN_DOCUMENT) and remembers which of them is current, so that the
// host's menus and commands go to that document. The printer's page is a
// US Letter page with the unprintable edges of the host's printer
// (SrvPageSetup). Nothing here fails except on null arguments.
#include "internal.h"

#include <map>

#ifdef CVSRV_WITH_WIN
#include <windows.h>
#endif

namespace {

std::map<SRVSESSION *, HWND> g_active; // current document window per desktop

constexpr int32_t kLetterWidth = 12240, kLetterHeight = 15840; // twips

} // namespace

extern "C" {

uint16_t SrvAddDocumentWindow(HWND desktop, HWND window) {
  return SrvAddWindow(SrvSessionOfWindow(desktop ? desktop : window), window, SRVWIN_DOCUMENT);
}

void SrvActivateDocumentWindow(HWND desktop, HWND window) {
  g_active[SrvSessionOfWindow(desktop ? desktop : window)] = window;
}

HWND SrvActiveDocumentWindow(HWND desktop) {
  auto it = g_active.find(SrvSessionOfWindow(desktop));
  return it == g_active.end() ? nullptr : it->second;
}

int SrvDesktopKeepsDocument(HWND desktop, HWND window) {
  if (!window) return 0;
  SRVSESSION *s = SrvSessionOfWindow(desktop ? desktop : window);
  for (uint16_t i = 0, n = SrvWindowCount(s); i < n; ++i) {
    uint16_t kind = 0;
    if (SrvWindowAt(s, i, &kind) == window) return kind == SRVWIN_DOCUMENT;
  }
  return 0;
}

HWND SrvDocumentWindowOf(HWND window) {
#ifdef CVSRV_WITH_WIN
  HWND frame = SrvDesktopWindowOf(window);
  HWND w = window;
  while (w) {
    HWND parent = GetParent(w);
    if (!parent || parent == frame) return w;
    char cls[32] = {};
    GetClassName(parent, cls, sizeof cls);
    if (lstrcmpi(cls, "MDICLIENT") == 0) return w;
    w = parent;
  }
#endif
  return window;
}

int SrvWindowBusy(HWND) { return 0; }

uint16_t SrvPageLayout(HWND, SRVPAGELAYOUT *page) {
  if (!page) return SRVERR_FAILED;
  *page = SRVPAGELAYOUT{};
  page->kind = 2;
  page->width = kLetterWidth;
  page->height = kLetterHeight;
  SrvPageSetup(nullptr, page->edge); // no printer: no edges
  page->printable[0] = page->edge[0];
  page->printable[1] = page->edge[1];
  page->printable[2] = kLetterWidth - page->edge[2];
  page->printable[3] = kLetterHeight - page->edge[3];
  return SRV_OK;
}

} // extern "C"
