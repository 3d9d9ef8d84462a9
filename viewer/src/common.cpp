// Helpers every part of the viewer uses: the module's strings, the record
// of a window, the minimized test, the host's status line and profile
// settings, and bounded copies into the record's fixed buffers.
#include "internal.h"

#include <cvmodule.h>

#include <cstring>

namespace fvw {

// Gives the rest of the viewer its route from a window handle to its record, and its small
// exchanges with the host window. Lookups answer null for a missing window, and the status and
// minimized helpers accept that null. Settings travel by SendMessage in a HostSetting on the
// stack, which is valid only until the call returns.
HINSTANCE instance() { return CV_THIS_MODULE(); }

std::string loadString(unsigned id) {
  char buf[256];
  int n = LoadString(instance(), id, buf, sizeof buf);
  return n > 0 ? std::string(buf, size_t(n)) : std::string();
}

TAGFILEVIEWINFO *infoOfViewer(HWND viewer) {
  if (!viewer || !IsWindow(viewer)) return nullptr;
  return reinterpret_cast<TAGFILEVIEWINFO *>(GetWindowLongPtr(viewer, 0));
}

TAGFILEVIEWINFO *infoOfChild(HWND child) { return infoOfViewer(child ? GetParent(child) : nullptr); }

bool viewerMinimized(const TAGFILEVIEWINFO *info) {
  // The walk includes the parents, so a minimized host counts as well as a minimized viewer.
  for (HWND w = info ? info->viewer : nullptr; w; w = GetParent(w))
    if (IsIconic(w)) return true;
  return false;
}

void setStatus(const TAGFILEVIEWINFO *info, const char *text) {
  if (!info || !info->hostFrame) return;
  SendMessage(info->hostFrame, HM_SETSTATUSTEXT, 0, reinterpret_cast<LPARAM>(text && *text ? text : nullptr));
}

void copySlot(char *slot, const char *text) {
  // The slot must hold FV_SLOTSIZE bytes: 143 characters at most plus the terminator. Null text
  // gives an empty slot.
  size_t n = text ? strnlen(text, FV_SLOTSIZE - 1) : 0;
  if (n) std::memcpy(slot, text, n);
  slot[n] = 0;
}

std::string trimmed(const char *text) {
  std::string s = text ? text : "";
  size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  size_t b = s.find_last_not_of(' ');
  return s.substr(a, b - a + 1);
}

std::string readSetting(HWND hostFrame, const char *section, const char *key, bool *found, uint16_t flags) {
  HostSetting s{section, key, nullptr, flags};
  LRESULT r = SendMessage(hostFrame, HM_READSETTING, flags, reinterpret_cast<LPARAM>(&s));
  // The value is copied before SrvFree releases the host's buffer.
  std::string value = r && s.value ? s.value : "";
  if (found) *found = r != 0;
  SrvFree(s.value);
  return value;
}

bool writeSetting(HWND hostFrame, const char *section, const char *key, const char *value, uint16_t flags) {
  HostSetting s{section, key, const_cast<char *>(value), flags};
  return SendMessage(hostFrame, HM_WRITESETTING, flags, reinterpret_cast<LPARAM>(&s)) != 0;
}

} // namespace fvw

namespace fvw {

void drawIcon(HDC dc, HBITMAP bitmap, int size, int row, int x, int y) {
  if (!bitmap) return;
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, bitmap);
  int y0 = (size + 1) * row + 1;
  // Black mask pixels turn the target white, then SRCAND puts the image there. Size 11 and row 2
  // read from y 25.
  BitBlt(dc, x, y, size, size, mem, size + 2, y0, MERGEPAINT);
  BitBlt(dc, x, y, size, size, mem, 1, y0, SRCAND);
  SelectObject(mem, old);
  DeleteDC(mem);
}

} // namespace fvw
