// The clipboard: one set of formats with their global memory blocks (or
// GDI handles for CF_BITMAP and CF_PALETTE), owned by the clipboard once
// set. Formats keep the order they were set in; EnumClipboardFormats walks
// that order. Registered format names share the atom table of registered
// window messages (ids from 0xC000, names case-blind), as on the original
// system. A format set with NULL data is rendered on demand: GetClipboardData
// sends WM_RENDERFORMAT to the clipboard owner.
#include <windows.h>

#include <cstring>
#include <utility>
#include <vector>

#include "wm.h"

extern "C" __attribute__((weak)) BOOL DeleteObject(HGDIOBJ obj);

using namespace cvwin;

namespace {

struct Clip {
  bool open = false;
  HWND openedBy = nullptr;
  HWND owner = nullptr;
  std::vector<std::pair<UINT, HANDLE>> formats;
};

Clip &clip() {
  static Clip *c = new Clip();
  return *c;
}

void free_data(UINT fmt, HANDLE h) {
  if (!h) return;
  if (fmt == CF_BITMAP || fmt == CF_PALETTE || fmt == CF_DSPBITMAP ||
      (fmt >= CF_GDIOBJFIRST && fmt <= CF_GDIOBJLAST)) {
    if (DeleteObject) DeleteObject(h);
    return;
  }
  GlobalFree(h);
}

} // namespace

extern "C" {

BOOL OpenClipboard(HWND hwnd) {
  Clip &c = clip();
  if (c.open) return FALSE;
  if (hwnd && !IsWindow(hwnd)) return FALSE;
  c.open = true;
  c.openedBy = hwnd;
  return TRUE;
}

BOOL CloseClipboard(void) {
  Clip &c = clip();
  if (!c.open) return FALSE;
  c.open = false;
  c.openedBy = nullptr;
  return TRUE;
}

BOOL EmptyClipboard(void) {
  Clip &c = clip();
  if (!c.open) return FALSE;
  if (c.owner && IsWindow(c.owner)) SendMessage(c.owner, WM_DESTROYCLIPBOARD, 0, 0);
  for (auto &f : c.formats) free_data(f.first, f.second);
  c.formats.clear();
  c.owner = c.openedBy;
  return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
  Clip &c = clip();
  if (!c.open || format == 0) return nullptr;
  for (auto &f : c.formats)
    if (f.first == format) {
      if (f.second != data) free_data(format, f.second);
      f.second = data;
      return data ? data : reinterpret_cast<HANDLE>(1);
    }
  c.formats.emplace_back(format, data);
  return data ? data : reinterpret_cast<HANDLE>(1);
}

HANDLE GetClipboardData(UINT format) {
  Clip &c = clip();
  if (!c.open) return nullptr;
  for (auto &f : c.formats) {
    if (f.first != format) continue;
    if (!f.second && c.owner && IsWindow(c.owner)) {
      SendMessage(c.owner, WM_RENDERFORMAT, format, 0);
      for (auto &g : c.formats)
        if (g.first == format) return g.second;
      return nullptr;
    }
    return f.second;
  }
  return nullptr;
}

BOOL IsClipboardFormatAvailable(UINT format) {
  for (auto &f : clip().formats)
    if (f.first == format) return TRUE;
  return FALSE;
}

int CountClipboardFormats(void) { return static_cast<int>(clip().formats.size()); }

UINT EnumClipboardFormats(UINT format) {
  Clip &c = clip();
  if (!c.open) return 0;
  if (format == 0) return c.formats.empty() ? 0 : c.formats.front().first;
  for (size_t i = 0; i < c.formats.size(); ++i)
    if (c.formats[i].first == format) return i + 1 < c.formats.size() ? c.formats[i + 1].first : 0;
  return 0;
}

UINT RegisterClipboardFormat(LPCSTR name) { return register_atom_name(name); }

int GetClipboardFormatName(UINT format, LPSTR buf, int cchMax) {
  const std::string *n = atom_name(format);
  if (!n || !buf || cchMax <= 0) return 0;
  int len = static_cast<int>(n->size());
  if (len > cchMax - 1) len = cchMax - 1;
  memcpy(buf, n->data(), static_cast<size_t>(len));
  buf[len] = 0;
  return len;
}

HWND GetClipboardOwner(void) { return IsWindow(clip().owner) ? clip().owner : nullptr; }

HWND GetOpenClipboardWindow(void) { return clip().open ? clip().openedBy : nullptr; }

} // extern "C"
