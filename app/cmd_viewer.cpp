// cvhost viewer: opens the project viewer in the host frame as the host
// application does (the library's entry with message 0, then message 10
// with the request for "ProjectViewer"), lets the window set itself up,
// and prints what its file pane lists; `viewer list` prints the same
// object list grouped by object kind.
//
//   viewer                      the viewer over the working directory
//   viewer list                 its object list by kind
//
// With --screenshot-dir the viewer window is saved there as viewer.png.
// The viewer library is reached only through its module and the names of
// its export table (the transfer library exports an entry of the same
// name), so the commands load "CVNRFVW" and ask it for VOLTANEENTRY.
//
// The demo step opens the viewer over the demo working directory, imports
// a file through the import command while it is open (the tool callback
// makes the new table appear in its list) and saves the picture of the
// viewer as viewer.png in the folder CV_DOCS_DIR names (make demo: docs/).
#include <cvhost/command.h>
#include <cvhost/frame.h>

#include <cvnrfvw.h>
#include <win/testhooks.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

typedef uint32_t (*EntryFn)(uint16_t, uint16_t, uint16_t, void *);

const char *const kKindNames[] = {
    "Andere",  "Tabellen",     "Formulare",   "Abfragen",    "Reports",
    "Skripte", "Bibliotheken", "SQL-Dateien", "Textdateien", "Tabellenkalkulationen"};

EntryFn viewerEntry() {
  HINSTANCE module = GetModuleHandle("CVNRFVW");
  if (!module) module = LoadLibrary("CVNRFVW.DLL");
  if (reinterpret_cast<uintptr_t>(module) <= 32) return nullptr;
  return reinterpret_cast<EntryFn>(reinterpret_cast<void *>(GetProcAddress(module, "VOLTANEENTRY")));
}

// Opens (or finds) the viewer of the host's frame; null when it cannot.
HWND openViewer(CvHost &host) {
  EntryFn entry = viewerEntry();
  HWND frame = host.frameWindow();
  if (!entry || !frame) return nullptr;
  uint16_t handle = uint16_t(reinterpret_cast<uintptr_t>(frame));
  if (entry(handle, VOLTANE_MSG_INIT, 0, nullptr) != VOLTANE_HANDSHAKE) return nullptr;
  ShowWindow(frame, SW_SHOWNORMAL);
  HOSTTOOLREQUEST request{};
  request.toolName = FV_TOOLNAME;
  request.cx = 400;
  request.cy = 300;
  entry(handle, VOLTANE_MSG_OPENTOOL, 0, &request);
  CvTestPumpUntilIdle(0);
  SRVSESSION *session = SrvSessionRecord(frame);
  return session ? session->viewerWindow : nullptr;
}

const TAGFILEVIEWINFO *infoOf(HWND viewer) {
  return reinterpret_cast<const TAGFILEVIEWINFO *>(GetWindowLongPtr(viewer, 0));
}

template <typename Fn> void forEachEntry(const TAGFILEVIEWINFO *info, Fn fn) {
  const FVOBJECTENTRY *e = info->first;
  while (e) {
    fn(*e);
    e = e->next == info->first ? nullptr : e->next;
  }
}

void closeViewer(CvHost &host, HWND viewer) {
  if (!IsWindow(viewer)) return;
  if (!host.options().screenshotDir.empty()) {
    CvTestPumpUntilIdle(0);
    CvSaveWindowPng(viewer, (host.options().screenshotDir + "/viewer.png").c_str());
  }
  SendMessage(host.frameWindow(), WM_MDIDESTROY, reinterpret_cast<WPARAM>(viewer), 0);
}

int failToOpen(CvHost &host) { return host.fail(SRVERR_FAILED, "Projektfenster (CVNRFVW)"); }

int runViewer(CvHost &host, const CvArgs &) {
  HWND viewer = openViewer(host);
  if (!viewer) return failToOpen(host);
  const TAGFILEVIEWINFO *info = infoOf(viewer);
  host.out("Projektfenster: " + cvToUtf8(info->slots[0]) + " (" + std::to_string(info->count) + " Objekte)");
  forEachEntry(info, [&](const FVOBJECTENTRY &e) { host.outAnsi(e.name); });
  closeViewer(host, viewer);
  return host.showPendingErrors();
}

int runViewerList(CvHost &host, const CvArgs &) {
  HWND viewer = openViewer(host);
  if (!viewer) return failToOpen(host);
  const TAGFILEVIEWINFO *info = infoOf(viewer);
  for (uint16_t kind = FVKIND_OTHER; kind <= FVKIND_SHEET; ++kind) {
    std::vector<std::string> names;
    forEachEntry(info, [&](const FVOBJECTENTRY &e) {
      if (e.kind == kind) names.push_back(cvToUtf8(e.name));
    });
    if (names.empty()) continue;
    host.out(std::string(kKindNames[kind]) + ":");
    for (const std::string &n : names) host.out("  " + n);
  }
  closeViewer(host, viewer);
  return host.showPendingErrors();
}

bool listed(HWND viewer, const char *name) {
  bool found = false;
  forEachEntry(infoOf(viewer), [&](const FVOBJECTENTRY &e) { found = found || lstrcmpi(e.name, name) == 0; });
  return found;
}

int demoViewer(CvHost &host) {
  HWND viewer = openViewer(host);
  if (!viewer) return failToOpen(host);
  host.out("  Projektfenster mit " + std::to_string(infoOf(viewer)->count) + " Objekten");
  const std::string dir = host.workdir() + "/";
  int rc = cvRunCommand(host, {"export", "KUNDEN.DB", dir + "kunden_liste.txt"});
  if (!rc) rc = cvRunCommand(host, {"import", dir + "kunden_liste.txt", "KUNDLIST.DB"});
  if (!rc) {
    bool shown = IsWindow(viewer) && listed(viewer, "KUNDLIST.DB");
    host.out(std::string("  nach dem Import: KUNDLIST.DB ") +
             (shown ? "erscheint im Projektfenster" : "FEHLT"));
    if (!shown) rc = host.fail(SRVERR_FAILED, "KUNDLIST.DB");
  }
  // make demo names the source tree's docs folder; other runs keep their
  // pictures only in --screenshot-dir.
  const char *docs = std::getenv("CV_DOCS_DIR");
  std::error_code ec;
  if (!rc && docs && *docs && std::filesystem::is_directory(docs, ec)) {
    CvTestPumpUntilIdle(0);
    std::string png = std::string(docs) + "/viewer.png";
    if (CvSaveWindowPng(viewer, png.c_str())) host.out("  Bild: " + png);
  }
  closeViewer(host, viewer);
  return rc;
}

} // namespace

CV_HOST_COMMAND_SPEC("viewer", "das Projektfenster über dem Arbeitsverzeichnis öffnen und seine Liste zeigen",
                     runViewer, {});
CV_HOST_COMMAND_SPEC("viewer list", "die Objekte des Projektfensters nach Art", runViewerList, {});
CV_DEMO_STEP(900, "Projektfenster: Objekte des Arbeitsverzeichnisses, ein Import erscheint darin",
             demoViewer);
