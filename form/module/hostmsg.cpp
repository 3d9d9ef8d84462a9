// The private messages between a document and the host frame window: the
// requests a document sends (MDI client, help, frame commands, menu,
// catalog entries, settings) and the host messages a document window
// answers by itself (document query, foreign status texts, working
// directory and refresh notices, child commands, keys forwarded by the
// host).
#include "cvwform.h"
#include "fmneighbours.h"
#include <srv.h>

#include <hostmsg.h>
#include <srv.h>
#include <windows.h>

#include <cstring>
#include <strings.h>

namespace {
HWND hwnd(uintptr_t w) { return reinterpret_cast<HWND>(w); }
bool dataMode(const FORMMGR *d) { return !(d->docFlags & DF_DESIGNMODE); }
} // namespace

HWND FMhostFrame(const FORMMGR *d) {
  if (!d) return nullptr;
  if (HWND frame = SrvDesktopWindowOf(hwnd(d->window))) return frame;
  return hwnd(d->hostWindow);
}

HWND FMqueryMDIClient(const FORMMGR *d) {
  HWND frame = FMhostFrame(d);
  if (!frame) return nullptr;
  uint16_t client = 0;
  SendMessage(frame, HM_QUERYHOSTVALUE, HOSTVALUE_MDICLIENT, reinterpret_cast<LPARAM>(&client));
  return reinterpret_cast<HWND>(static_cast<uintptr_t>(client));
}

void FMshowHelp(const FORMMGR *d, uint32_t context) {
  if (HWND frame = FMhostFrame(d)) SendMessage(frame, HM_SHOWHELP, 0, static_cast<LPARAM>(context));
}

LRESULT FMframeCommand(const FORMMGR *d, uint16_t command, LPARAM lParam) {
  HWND frame = FMhostFrame(d);
  return frame ? SendMessage(frame, HM_FRAMECOMMAND, command, lParam) : HM_NOTHANDLED;
}

void FMsetMdiMenu(const FORMMGR *d) {
  HWND frame = FMhostFrame(d);
  if (frame) SendMessage(frame, HM_SETMDIMENU, reinterpret_cast<WPARAM>(hwnd(d->frameWindow)), 0x00010000);
}

void FMaddCatalogEntry(const FORMMGR *d, const char *fileName, uint16_t docType) {
  HWND frame = FMhostFrame(d);
  if (!frame || !fileName) return;
  HOSTCATALOGENTRY entry{};
  std::strncpy(entry.name, fileName, sizeof entry.name - 1);
  entry.words[0] = 0, entry.words[1] = 1, entry.words[2] = 0, entry.words[3] = 0;
  entry.docType = static_cast<uint16_t>(docType + 3);
  entry.spare1 = entry.spare2 = -1;
  SendMessage(frame, HM_ADDCATALOGENTRY, 1, reinterpret_cast<LPARAM>(&entry));
}

bool FMreadHostSetting(HWND host, const char *section, const char *key, std::string *value) {
  if (!host) return false;
  HostSetting setting{section, key, nullptr, HOSTSETTING_PROFILE};
  LRESULT found = SendMessage(host, HM_READSETTING, 0, reinterpret_cast<LPARAM>(&setting));
  if (!found || !setting.value) return false;
  if (value) *value = setting.value;
  SrvFree(setting.value);
  return true;
}

uint16_t FMscrollBarsFromHost(HWND host, uint16_t viewOptions) {
  std::string v;
  bool on =
      FMreadHostSetting(host, "Properties", "ScrollBarsInForms", &v) && strcasecmp(v.c_str(), "True") == 0;
  return on ? static_cast<uint16_t>(viewOptions | 0x003C) : static_cast<uint16_t>(viewOptions & ~0x003C);
}

bool FMhandleHostMessage(FORMMGR *d, UINT message, WPARAM wParam, LPARAM lParam, LRESULT *result) {
  if (!d) return false;
  HWND self = hwnd(d->window);
  LRESULT r = 0;
  switch (message) {
  case HM_QUERYDOCUMENT: r = 1; break;
  case HM_CHILDCOMMAND: r = SendMessage(self, WM_COMMAND, wParam, lParam); break;
  case HM_STATUSTEXT:
    if (dataMode(d) && !(d->foreignStatus & FST_FIXED))
      FMshowStatus(d, reinterpret_cast<const char *>(lParam), 0);
    if (!(d->foreignStatus & FST_FIXED)) d->foreignStatus |= FST_FOREIGN;
    r = 1;
    break;
  case HM_STATUSTEXTFIXED:
    if (!dataMode(d)) return false;
    FMshowStatus(d, reinterpret_cast<const char *>(lParam), 0);
    d->foreignStatus |= FST_FOREIGN | FST_FIXED;
    r = 1;
    break;
  case HM_HOSTKEY:
    // Data mode takes F1 from the host as a key press of its own; every
    // other key, and every key in design mode, stays with the host.
    if (dataMode(d) && wParam == VK_F1) {
      SendMessage(self, WM_KEYDOWN, VK_F1, 0);
      r = 1;
    }
    break;
  case HM_WORKDIRCHANGED:
    if (!dataMode(d)) return false;
    SrvPostMessage(self, WM_COMMAND, wParam ? 7467 : 7466, 0);
    break;
  case HM_REFRESHNOTIFY:
    if (!dataMode(d)) return false;
    SrvPostMessage(self, WM_COMMAND, wParam ? 7469 : 7468, 0);
    break;
  default: return false;
  }
  if (result) *result = r;
  return true;
}
