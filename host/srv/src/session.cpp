// Sessions and desktops. A session record stands for one desktop of the
// host: its frame window, the windows the host lists, its working directory
// and aliases, and its error context (the session record itself). A window
// belongs to the desktop whose frame is the window or one of its parents or
// owners; windows of no registered desktop fall to the default session.
//
// Also here: notices to the desktop, the tool callbacks a tool window asks
// for when files change, the recorded release of transfer databases, and
// the trace output.
#include "internal.h"

#ifdef CVSRV_WITH_WIN
#include <windows.h>
#endif

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <new>

namespace {

// Keeps the process-wide list of sessions and finds the one a call is meant for, from a session
// pointer or from a window. Calls that take a session go through orDefault, where null means the
// default session, and then reach its window list, directory and aliases through srv::state. Calls
// that take a window climb to a registered frame, so SrvSetDesktopWindow has to run before windows
// resolve to a session other than the default. Hooks, tool callbacks, tracing, the measure device
// and the interrupt flag are shared by all sessions.
std::vector<SRVSESSION *> &sessions() {
  static std::vector<SRVSESSION *> all;
  return all;
}

SRVSESSION *g_default = nullptr;

struct ToolCallback {
  HWND frame;
  SRVTOOLCALLBACK callback;
  uint16_t dataSegment;
  void *record;
};
std::vector<ToolCallback> &toolCallbacks() {
  static std::vector<ToolCallback> all;
  return all;
}

SRVNOTIFYHOOK g_notifyHook = nullptr;
SRVALIASRESOLVER g_aliasResolver = nullptr; // the host's: aliases of the engine's configuration
void *g_notifyUser = nullptr;

unsigned g_closedDatabases = 0;
// Stays 0 until the first SrvCloseDatabase, so only the count tells whether a handle of 0 was
// really closed.
uint32_t g_lastClosedDatabase = 0;

uint16_t g_measureDevice = 1; // 1 screen, 2 printer

int g_tracing = -1;                           // -1: not decided yet (read CV_TRACE on first use)
volatile std::sig_atomic_t g_interrupted = 0; // set from a signal handler

// The session owns the SessionState behind internal; SrvSessionFree deletes the two together.
SRVSESSION *makeSession() {
  auto *s = new SRVSESSION{};
  s->internal = new srv::SessionState;
  sessions().push_back(s);
  return s;
}

// A null frame must not be searched for: sessions without a frame hold a null desktopWindow and
// would match it.
SRVSESSION *sessionOfFrame(HWND frame) {
  if (!frame) return nullptr;
  for (SRVSESSION *s : sessions())
    if (s->desktopWindow == frame) return s;
  return nullptr;
}

SRVSESSION *orDefault(SRVSESSION *s) { return s ? s : SrvDefaultSession(); }

} // namespace

namespace srv {
// The reference points into the session and dies with it in SrvSessionFree.
SessionState &state(SRVSESSION *session) {
  session = orDefault(session);
  return *static_cast<SessionState *>(session->internal);
}
} // namespace srv

extern "C" {

// Made on first need and kept from then on, since SrvSessionFree refuses it; the window lookups
// rely on this to return a session in every case.
SRVSESSION *SrvDefaultSession(void) {
  if (!g_default) g_default = makeSession();
  return g_default;
}

SRVSESSION *SrvSessionNew(void) { return makeSession(); }

// The pointer is looked up in the list before it is dereferenced, so one that is no longer
// registered is ignored. Windows under the freed session's frame resolve to the default session
// afterwards.
void SrvSessionFree(SRVSESSION *session) {
  if (!session || session == g_default) return;
  auto &all = sessions();
  auto it = std::find(all.begin(), all.end(), session);
  if (it == all.end()) return;
  all.erase(it);
  delete static_cast<srv::SessionState *>(session->internal);
  delete session;
}

// A null frame detaches the session from its desktop and leaves the other sessions' frames alone.
void SrvSetDesktopWindow(SRVSESSION *session, HWND frame) {
  session = orDefault(session);
  // A frame belongs to one desktop at a time.
  for (SRVSESSION *s : sessions())
    if (s != session && frame && s->desktopWindow == frame) s->desktopWindow = nullptr;
  session->desktopWindow = frame;
}

SRVSESSION *SrvSessionOfWindow(HWND window) {
#ifdef CVSRV_WITH_WIN
  // Walk parents and owners; the chain is short, and a limit guards
  // against a broken one.
  HWND w = window;
  for (int depth = 0; w && depth < 64; ++depth) {
    // Compared before IsWindow, so a frame that is already destroyed still finds its session.
    if (SRVSESSION *s = sessionOfFrame(w)) return s;
    if (!IsWindow(w)) break;
    HWND next = GetParent(w);
    // GetParent gives the owner only for popup windows; other owned top-level windows need
    // GW_OWNER to continue the climb.
    if (!next) next = GetWindow(w, GW_OWNER);
    w = next;
  }
#else
  if (SRVSESSION *s = sessionOfFrame(window)) return s;
#endif
  return SrvDefaultSession();
}

SRVSESSION *SrvSessionRecord(HWND window) { return SrvSessionOfWindow(window); }

HWND SrvDesktopWindowOf(HWND window) { return SrvSessionOfWindow(window)->desktopWindow; }

SRVSESSION *SrvErrorContextOf(HWND window) { return SrvSessionOfWindow(window); }

uint16_t SrvAddWindow(SRVSESSION *session, HWND window, uint16_t kind) {
  if (!window) return SRVERR_FAILED;
  auto &list = srv::state(session).windows;
  for (auto &w : list)
    if (w.window == window) {
      // Adding a listed window again changes its kind but keeps its place, so indexes for
      // SrvWindowAt stay valid.
      w.kind = kind;
      return SRV_OK;
    }
  try {
    list.push_back({window, kind});
  } catch (const std::bad_alloc &) { return SRVERR_NOMEM; }
  return SRV_OK;
}

uint16_t SrvRemoveWindow(SRVSESSION *session, HWND window) {
  auto &list = srv::state(session).windows;
  for (auto it = list.begin(); it != list.end(); ++it)
    if (it->window == window) {
      // Later windows move down by one: after index 1 is removed, the old index 2 answers at 1. A
      // loop that removes by index has to run from the end.
      list.erase(it);
      return SRV_OK;
    }
  return SRVERR_FAILED;
}

uint16_t SrvWindowCount(SRVSESSION *session) { return uint16_t(srv::state(session).windows.size()); }

// Past the end the result is null and kind is left untouched.
HWND SrvWindowAt(SRVSESSION *session, uint16_t index, uint16_t *kind) {
  auto &list = srv::state(session).windows;
  if (index >= list.size()) return nullptr;
  if (kind) *kind = list[index].kind;
  return list[index].window;
}

// The text is normalised before it is measured: "C:\Data\" is kept as "C:/Data", while a lone "\"
// becomes "/" and survives because the trim stops at one character. The length must stay below
// SRV_MAXPATH, which leaves room for the ending zero.
uint16_t SrvSetWorkingDirectory(SRVSESSION *session, const char *directory) {
  if (!directory) return SRVERR_BADNAME;
  std::string d(directory);
  for (char &c : d)
    if (c == '\\') c = '/';
  while (d.size() > 1 && d.back() == '/') d.pop_back();
  if (d.size() >= SRV_MAXPATH) return SRVERR_BADNAME;
  srv::state(session).workdir = d;
  return SRV_OK;
}

// The pointer is into the session's own string and holds only until the directory is set again or
// the session is freed.
const char *SrvWorkingDirectory(SRVSESSION *session) { return srv::state(session).workdir.c_str(); }

// Names are stored in upper case, so lookups ignore case. A null directory removes the alias, and
// removing an unknown one also succeeds.
uint16_t SrvSetAlias(SRVSESSION *session, const char *alias, const char *directory) {
  if (!alias || !*alias || std::strchr(alias, ':')) return SRVERR_BADNAME;
  auto &aliases = srv::state(session).aliases;
  std::string key = srv::ansiUpperText(alias);
  if (!directory) {
    aliases.erase(key);
    return SRV_OK;
  }
  std::string d(directory);
  for (char &c : d)
    if (c == '\\') c = '/';
  while (d.size() > 1 && d.back() == '/') d.pop_back();
  aliases[key] = d;
  return SRV_OK;
}

// The session's own aliases win; only a miss asks the resolver, and its answer is stored in the
// session. Later lookups therefore don't see a change in the resolver's configuration until the
// alias is removed with SrvSetAlias.
const char *SrvAliasDirectory(SRVSESSION *session, const char *alias) {
  if (!alias) return nullptr;
  auto &aliases = srv::state(session).aliases;
  auto it = aliases.find(srv::ansiUpperText(alias));
  if (it != aliases.end()) return it->second.c_str();
  char dir[SRV_MAXPATH] = {0};
  if (!g_aliasResolver || !g_aliasResolver(alias, dir, sizeof dir) || !dir[0]) return nullptr;
  if (SrvSetAlias(session, alias, dir) != SRV_OK) return nullptr;
  // Looked up again to return the normalised text that the session holds, as dir ends with this
  // call.
  it = aliases.find(srv::ansiUpperText(alias));
  return it == aliases.end() ? nullptr : it->second.c_str();
}

void SrvSetAliasResolver(SRVALIASRESOLVER resolver) { g_aliasResolver = resolver; }

void SrvSetNotifyHook(SRVNOTIFYHOOK hook, void *user) {
  g_notifyHook = hook;
  g_notifyUser = user;
}

// The hook gets the default session in place of null, and a notice without a hook still counts as
// delivered.
uint16_t SrvNotify(SRVSESSION *session, uint16_t code, const SRVNOTIFYPACKET *packet) {
  if (g_notifyHook) g_notifyHook(g_notifyUser, orDefault(session), code, packet);
  return SRV_OK;
}

// Frame, callback and record identify an entry. Adding the same three again succeeds but keeps the
// first dataSegment.
uint16_t SrvAddToolCallback(HWND frame, SRVTOOLCALLBACK callback, uint16_t dataSegment, void *record) {
  if (!callback) return SRVERR_FAILED;
  auto &all = toolCallbacks();
  for (const auto &t : all)
    if (t.frame == frame && t.callback == callback && t.record == record) return SRV_OK;
  try {
    all.push_back({frame, callback, dataSegment, record});
  } catch (const std::bad_alloc &) { return SRVERR_NOMEM; }
  return SRV_OK;
}

uint16_t SrvRemoveToolCallback(HWND frame, SRVTOOLCALLBACK callback, void *record) {
  auto &all = toolCallbacks();
  for (auto it = all.begin(); it != all.end(); ++it)
    if (it->frame == frame && it->callback == callback && it->record == record) {
      all.erase(it);
      return SRV_OK;
    }
  return SRVERR_FAILED;
}

uint16_t SrvNotifyFilesChanged(HWND frame, uint16_t flag, uint16_t kind, const char *name) {
  // Callbacks of the frame's desktop; a callback may remove itself, so
  // work on a copy of the list.
  HWND desktop = frame ? SrvDesktopWindowOf(frame) : nullptr;
  // Without a desktop frame the notice goes only to callbacks registered for the given frame
  // itself.
  if (!desktop) desktop = frame;
  // Entries removed during the round are still called from the copy, and entries added wait for
  // the next notice.
  std::vector<ToolCallback> copy = toolCallbacks();
  for (const auto &t : copy) {
    if (t.frame != desktop && t.frame != frame) continue;
    t.callback(t.record, flag, kind, name);
  }
  return SRV_OK;
}

void SrvPrepareErrorDisplay(HWND hostWindow) {
#ifdef CVSRV_WITH_WIN
  // Pending paints first, so that the error shows over current windows.
  HWND desktop = SrvDesktopWindowOf(hostWindow);
  // The stored handle can outlive its window, hence the IsWindow test.
  if (desktop && IsWindow(desktop)) UpdateWindow(desktop);
#else
  (void)hostWindow;
#endif
}

uint16_t SrvStatusText(SRVERRCTX *, uint16_t, const char *) { return 0; }

int SrvPostMessage(HWND window, unsigned message, uintptr_t wParam, intptr_t lParam) {
#ifdef CVSRV_WITH_WIN
  return PostMessage(window, message, wParam, lParam) ? 1 : 0;
#else
  (void)window, (void)message, (void)wParam, (void)lParam;
  return 0;
#endif
}

// The host window picks the session whose list is searched; without one, the window's own parents
// and owners decide.
uint16_t SrvRemoveDocumentWindow(HWND hostWindow, HWND window) {
  if (!window) return SRV_OK;
  return SrvRemoveWindow(SrvSessionOfWindow(hostWindow ? hostWindow : window), window);
}

void SrvSetMeasureDevice(uint16_t, uint16_t device) { g_measureDevice = device; }

uint16_t SrvMeasureDevice(void) { return g_measureDevice; }

// Only records the handle and traces it; SrvClosedDatabaseCount reads the record back.
uint16_t SrvCloseDatabase(SRVSESSION *, uint32_t database) {
  ++g_closedDatabases;
  g_lastClosedDatabase = database;
  SrvDebugPrint("SrvCloseDatabase %u\n", unsigned(database));
  return SRV_OK;
}

unsigned SrvClosedDatabaseCount(uint32_t *lastHandle) {
  if (lastHandle) *lastHandle = g_lastClosedDatabase;
  return g_closedDatabases;
}

void SrvSetTracing(int on) { g_tracing = on ? 1 : 0; }

// Does nothing but store a sig_atomic_t, which a signal handler may do.
void SrvRequestInterrupt(void) { g_interrupted = 1; }
int SrvInterruptRequested(void) { return g_interrupted ? 1 : 0; }
// Asking does not reset the flag. Until this call, SrvPrintReportStart refuses new jobs with
// SRVERR_CANCELLED and SrvPrintJobEnd aborts open ones.
void SrvClearInterrupt(void) { g_interrupted = 0; }

void SrvDebugPrint(const char *format, ...) {
  // CV_TRACE is read once; a SrvSetTracing call before the first trace keeps it from being read at
  // all.
  if (g_tracing < 0) {
    const char *env = std::getenv("CV_TRACE");
    g_tracing = env && std::strcmp(env, "1") == 0 ? 1 : 0;
  }
  if (!g_tracing || !format) return;
  char buf[2048];
  va_list ap;
  va_start(ap, format);
  // Longer output is cut to 2047 bytes and a zero. The cut comes before the conversion, so it
  // cannot split a UTF-8 sequence.
  std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  std::string text = srv::ansiToUtf8(buf);
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
}

} // extern "C"
