// The host application's frame window: the window the libraries address
// with their HM_ messages. It logs every HM_ message, answers setting reads
// and writes from the host profile, the queries for the MDI client, the
// session and the working directory from what it holds, keeps the status
// texts and pane widths it was sent (printing status texts on stderr when
// verbose), keeps a catalog of temporary files and project references, and
// leaves commands it does not know to the document windows (HM_NOTHANDLED).
//
// For the MDI children of tool libraries (the project viewer) it passes
// WM_MDICREATE and WM_MDIDESTROY on to its MDI client, shows the menu a
// child installs with HM_SETMDIMENU (low word 3: the child's menu in the
// high word; low word 1: the host's own menu, which is none), hands the
// commands and popup initialisation of that menu to the active child
// (HM_CHILDCOMMAND, WM_INITMENUPOPUP), and posts HM_WORKDIRCHANGED to its
// children after a library changed the working directory.
#include <cvhost/frame.h>

#include <cstdio>
#include <cstring>
#include <map>

namespace {

const char kClass[] = "CvHostFrame";
const char kMissing[] = "\x01<missing>\x01"; // default that no stored value equals

std::map<HWND, CvFrame *> &frames() {
  static std::map<HWND, CvFrame *> all;
  return all;
}
CvFrame *g_creating = nullptr; // the frame whose window is being created

// "HM_SETSTATUSTEXT (0x0437)", "WM_PAINT (0x000F)", "0x0512" for the trace.
std::string messageName(UINT message) {
#define N(m)                                                                                                 \
  { m, #m }
  static const struct {
    UINT id;
    const char *name;
  } hostNames[] = {N(HM_SETSTATUSTEXT),    N(HM_SETMDIMENU),     N(HM_MENUCHANGED), N(HM_MAPMENUID),
                   N(HM_QUERYHOSTVALUE),   N(HM_OPENOBJECT),     N(HM_OBJECTMENU),  N(HM_KINDCLICK),
                   N(HM_GETPATHSETTING),   N(HM_SETPATHSETTING), N(HM_SHOWHELP),    N(HM_ADDCATALOGENTRY),
                   N(HM_NEXTCATALOGENTRY), N(HM_FRAMECOMMAND),   N(HM_READSETTING), N(HM_WRITESETTING),
                   N(HM_SETSTATUSPANES),   N(HM_CHILDCOMMAND),   N(HM_HELPREQUEST), N(HM_HOSTKEY),
                   N(HM_SHOWCOMPILEERROR), N(HM_QUERYDOCUMENT),  N(HM_STATUSTEXT),  N(HM_STATUSTEXTFIXED),
                   N(HM_WORKDIRCHANGED),   N(HM_REFRESHNOTIFY)};
#undef N
  const char *name = CvMessageName(message);
  for (const auto &n : hostNames)
    if (n.id == message) name = n.name;
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%04X", message);
  return name ? std::string(name) + " (" + hex + ")" : std::string(hex);
}

LRESULT CALLBACK frameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto it = frames().find(hwnd);
  CvFrame *frame = it != frames().end() ? it->second : nullptr;
  if (!frame && g_creating) {
    frame = g_creating;
    frames()[hwnd] = frame;
  }
  if (message == WM_NCDESTROY) frames().erase(hwnd);
  if (frame && message >= HM_BASE && message < HM_BASE + 0x100) return frame->handle(message, wParam, lParam);
  SrvDebugPrint("cvhost frame: %s wParam 0x%lX lParam 0x%lX\n", messageName(message).c_str(),
                (unsigned long)wParam, (unsigned long)lParam);
  if (frame) {
    LRESULT result = 0;
    if (frame->handleWindowMessage(message, wParam, lParam, &result)) return result;
  }
  if (message == WM_ENTERIDLE) cvHostEngineIdle(); // a modal loop of ours ran out of messages
  return DefWindowProc(hwnd, message, wParam, lParam);
}

std::string utf8(const std::string &ansi) {
  std::string out(SrvAnsiToUtf8(ansi.c_str(), nullptr, 0) + 1, '\0');
  out.resize(SrvAnsiToUtf8(ansi.c_str(), out.data(), out.size()));
  return out;
}

void copyPath(const std::string &path, char *out) {
  size_t n = path.size() < HOSTPATH_SIZE - 1 ? path.size() : HOSTPATH_SIZE - 1;
  std::memcpy(out, path.data(), n);
  out[n] = 0;
}

} // namespace

CvFrame::CvFrame(SRVSESSION *session, std::string profile, std::string workdir, bool verbose)
    : session_(session ? session : SrvDefaultSession()), profile_(std::move(profile)),
      workdir_(std::move(workdir)), verbose_(verbose), status_(4) {}

CvFrame::~CvFrame() {
  if (hwnd_ && IsWindow(hwnd_) && GetMenu(hwnd_) == toolMenu_) SetMenu(hwnd_, nullptr);
  if (toolMenu_) DestroyMenu(toolMenu_);
  toolMenu_ = nullptr;
  if (hwnd_) {
    if (session_->desktopWindow == hwnd_) SrvSetDesktopWindow(session_, nullptr);
    HWND w = hwnd_;
    hwnd_ = nullptr;
    if (IsWindow(w)) DestroyWindow(w);
    frames().erase(w);
  }
}

const char *CvFrame::className() { return kClass; }

bool CvFrame::create() {
  if (hwnd_) return true;
  static bool registered = false;
  HINSTANCE instance = GetModuleHandle(nullptr);
  if (!registered) {
    WNDCLASS wc{};
    wc.lpfnWndProc = frameProc;
    wc.hInstance = instance;
    wc.lpszClassName = kClass;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(uintptr_t(COLOR_APPWORKSPACE + 1));
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    if (!RegisterClass(&wc)) return false;
    registered = true;
  }
  g_creating = this;
  hwnd_ = CreateWindow(kClass, "cvhost", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 800, 600, nullptr,
                       nullptr, instance, nullptr);
  g_creating = nullptr;
  if (!hwnd_) return false;
  frames()[hwnd_] = this;
  CLIENTCREATESTRUCT ccs{};
  ccs.idFirstChild = 0xFF00;
  RECT client{};
  GetClientRect(hwnd_, &client);
  mdiClient_ = CreateWindow("MDICLIENT", nullptr, WS_CHILD | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, client.right,
                            client.bottom, hwnd_, nullptr, instance, &ccs);
  SrvSetDesktopWindow(session_, hwnd_);
  SrvSetWorkingDirectory(session_, workdir_.c_str());
  // Shown as the host shows its main window, so it is drawn (caption,
  // frame, the MDI client's workspace) and saved when screenshots are taken.
  ShowWindow(hwnd_, SW_SHOWNORMAL);
  UpdateWindow(hwnd_);
  return true;
}

void CvFrame::setWorkdir(const std::string &dir) {
  workdir_ = dir;
  SrvSetWorkingDirectory(session_, dir.c_str());
}

std::string CvFrame::statusText(unsigned reason) const {
  return reason < status_.size() ? status_[reason] : "";
}

LRESULT CvFrame::handle(UINT message, WPARAM wParam, LPARAM lParam) {
  Message logged{message, wParam, lParam, {}};
  LRESULT result = 0;
  switch (message) {
  case HM_SETSTATUSTEXT: {
    unsigned reason = unsigned(wParam >> 8) & 0xFF;
    std::string text = lParam ? reinterpret_cast<const char *>(lParam) : "";
    logged.text = text;
    if (reason >= status_.size()) status_.resize(reason + 1);
    status_[reason] = text;
    // A pane cleared (empty text) shows nothing on the terminal.
    if (verbose_ && !text.empty()) std::fprintf(stderr, "Status %u: %s\n", reason, utf8(text).c_str());
    break;
  }
  case HM_SETSTATUSPANES: {
    panes_.clear();
    const auto *widths = reinterpret_cast<const uint16_t *>(lParam);
    if (widths)
      for (WPARAM i = 0; i < wParam && i < 64; ++i) panes_.push_back(widths[i]);
    break;
  }
  case HM_QUERYHOSTVALUE: result = queryHostValue(wParam, lParam); break;
  case HM_READSETTING: {
    auto *s = reinterpret_cast<HostSetting *>(lParam);
    if (s && s->section && s->key) logged.text = std::string(s->section) + "/" + s->key;
    result = readSetting(wParam, s);
    break;
  }
  case HM_WRITESETTING: {
    auto *s = reinterpret_cast<HostSetting *>(lParam);
    if (s && s->section && s->key) logged.text = std::string(s->section) + "/" + s->key;
    result = writeSetting(wParam, s);
    break;
  }
  case HM_SHOWHELP:
    if (verbose_) std::fprintf(stderr, "Hilfe: Kontext %ld\n", long(lParam));
    break;
  case HM_ADDCATALOGENTRY:
    if (lParam) {
      catalog_.push_back(*reinterpret_cast<const HOSTCATALOGENTRY *>(lParam));
      catalog_.back().name[sizeof catalog_.back().name - 1] = 0;
      logged.text = catalog_.back().name;
      result = 1;
    }
    break;
  case HM_NEXTCATALOGENTRY: {
    // lParam: the previous entry handed out (0 for the first).
    const auto *previous = reinterpret_cast<const HOSTCATALOGENTRY *>(lParam);
    // A walk asks for the entry after the one handed out last: that one is
    // checked first, so walking a long catalog stays linear.
    size_t next = 0;
    if (previous) {
      next = catalog_.size();
      if (lastHanded_ < catalog_.size() && &catalog_[lastHanded_] == previous)
        next = lastHanded_ + 1;
      else
        for (size_t i = 0; i < catalog_.size(); ++i)
          if (&catalog_[i] == previous) next = i + 1;
    }
    lastHanded_ = next;
    result = next < catalog_.size() ? reinterpret_cast<LRESULT>(&catalog_[next]) : 0;
    break;
  }
  case HM_FRAMECOMMAND: result = HM_NOTHANDLED; break;
  case HM_MAPMENUID: result = LRESULT(wParam); break;
  case HM_GETPATHSETTING:
    if (wParam == HOSTPATH_WORKDIR && lParam) {
      copyPath(workdir_, reinterpret_cast<char *>(lParam));
      result = 1;
    }
    break;
  case HM_SETPATHSETTING:
    if (wParam == HOSTPATH_WORKDIR && lParam) {
      setWorkdir(reinterpret_cast<const char *>(lParam));
      logged.text = workdir_;
      result = 1;
      announceWorkdir();
    }
    break;
  case HM_SETMDIMENU: setToolMenu(lParam); break;
  case HM_OPENOBJECT:
  case HM_OBJECTMENU:
    // A tool asks to open an object or to show its context menu: kept in
    // the log (the commands that open objects read it) and told on stderr.
    if (lParam) logged.text = reinterpret_cast<const char *>(lParam);
    if (verbose_)
      std::fprintf(stderr, "%s: %s\n",
                   message == HM_OPENOBJECT ? "Objekt \xC3\xB6"
                                              "ffnen"
                                            : "Kontextmen\xC3\xBC",
                   utf8(logged.text).c_str());
    break;
  default:
    // HM_MENUCHANGED, HM_KINDCLICK and the rest: logged.
    break;
  }
  SrvDebugPrint("cvhost frame: %s wParam 0x%lX lParam 0x%lX -> %ld%s%s\n", messageName(message).c_str(),
                (unsigned long)wParam, (unsigned long)lParam, (long)result, logged.text.empty() ? "" : " ",
                logged.text.c_str());
  log_.push_back(std::move(logged));
  return result;
}

LRESULT CvFrame::queryHostValue(WPARAM wParam, LPARAM lParam) {
  if (!lParam) return 0;
  switch (wParam) {
  case HOSTVALUE_MDICLIENT:
    *reinterpret_cast<uint16_t *>(lParam) = uint16_t(reinterpret_cast<uintptr_t>(mdiClient_));
    return 1;
  case HOSTVALUE_SESSION:
    *reinterpret_cast<HOSTSESSIONHANDLE *>(lParam) = reinterpret_cast<HOSTSESSIONHANDLE>(session_);
    return 1;
  case HOSTVALUE_WORKDIR: copyPath(workdir_, reinterpret_cast<char *>(lParam)); return 1;
  default: return 0;
  }
}

LRESULT CvFrame::readSetting(WPARAM, HostSetting *setting) {
  if (!setting || !setting->section || !setting->key) return 0;
  char buf[1024];
  GetPrivateProfileString(setting->section, setting->key, kMissing, buf, sizeof buf, profile_.c_str());
  if (std::strcmp(buf, kMissing) == 0) return 0; // not found: value stays as it came (0)
  char *copy = SrvStrDup(buf);
  if (!copy) return 0;
  setting->value = copy;
  return 1;
}

LRESULT CvFrame::writeSetting(WPARAM, HostSetting *setting) {
  if (!setting || !setting->section || !setting->key) return 0;
  return WritePrivateProfileString(setting->section, setting->key, setting->value, profile_.c_str()) ? 1 : 0;
}

void CvFrame::addReference(const std::string &name, uint16_t kindCode) {
  HOSTCATALOGENTRY entry{};
  std::snprintf(entry.name, sizeof entry.name, "%s", name.c_str());
  entry.words[1] = 1;
  entry.words[HOSTCATALOG_REFERENCE] = 1;
  entry.docType = kindCode;
  entry.spare1 = entry.spare2 = -1;
  catalog_.push_back(entry);
}

HWND CvFrame::activeChild() const {
  if (!mdiClient_) return nullptr;
  LRESULT active = SendMessage(mdiClient_, WM_MDIGETACTIVE, 0, 0);
  return reinterpret_cast<HWND>(uintptr_t(LOWORD(active)));
}

void CvFrame::setToolMenu(LPARAM lParam) {
  HMENU menu = nullptr;
  if (LOWORD(lParam) == 3)
    menu = reinterpret_cast<HMENU>(uintptr_t(HIWORD(lParam)));
  else if (LOWORD(lParam) != 1)
    return; // not a tool's menu request
  if (menu == toolMenu_) return;
  SetMenu(hwnd_, menu);
  if (toolMenu_) DestroyMenu(toolMenu_);
  toolMenu_ = menu;
}

void CvFrame::announceWorkdir() {
  if (!mdiClient_) return;
  for (HWND child = GetWindow(mdiClient_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    PostMessage(child, HM_WORKDIRCHANGED, 1, 0);
}

bool CvFrame::handleWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *result) {
  switch (message) {
  case WM_MDICREATE:
  case WM_MDIDESTROY:
    if (!mdiClient_) return false;
    *result = SendMessage(mdiClient_, message, wParam, lParam);
    return true;
  case WM_COMMAND:
  case WM_INITMENUPOPUP: {
    HWND child = activeChild();
    if (!child || lParam) return false; // a control's notice, or no child to take it
    *result = SendMessage(child, message == WM_COMMAND ? HM_CHILDCOMMAND : WM_INITMENUPOPUP, wParam, lParam);
    return true;
  }
  case WM_SIZE:
    // The MDI client fills the client area, as a frame's default handling does.
    if (mdiClient_) MoveWindow(mdiClient_, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
    return false;
  default: return false;
  }
}
