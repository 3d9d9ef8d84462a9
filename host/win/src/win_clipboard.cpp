// The clipboard: one set of formats with their global memory blocks (or
// GDI handles for CF_BITMAP and CF_PALETTE), owned by the clipboard once
// set. Formats keep the order they were set in; EnumClipboardFormats walks
// that order. Registered format names share the atom table of registered
// window messages (ids from 0xC000, names case-blind), as on the original
// system. A format set with NULL data is rendered on demand: GetClipboardData
// sends WM_RENDERFORMAT to the clipboard owner.
//
// Shared clipboard (CvShareClipboard): the formats held in global memory
// are also kept in a store file DIR/clipboard, written at the close of an
// opening that changed the clipboard (to a temporary file renamed over the
// store, so a reader never sees half a store) and read whenever the store
// differs from the one this process last wrote or read. Store layout
// (little-endian): "CVCLIP1" and a zero, dword count n (at most
// kMaxShared), then n formats: word standard id (0 for a registered one),
// word name length m (at most 255), m bytes of the name, dword size s, s
// bytes. The store comes from another process and is checked: a store
// whose counts or lengths do not fit its size is ignored as a whole.
#include <windows.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "win/le.h"
#include "wm.h"

extern "C" __attribute__((weak)) BOOL DeleteObject(HGDIOBJ obj);

using namespace cvwin;

namespace {

struct Clip {
  bool open = false;
  HWND openedBy = nullptr;
  HWND owner = nullptr;
  std::vector<std::pair<UINT, HANDLE>> formats;
  // The shared store: its path, whether this opening changed the
  // clipboard, and the identity of the store last written or read.
  std::string store;
  bool changed = false;
  struct timespec seen {};
  ino_t seenInode = 0;
  off_t seenSize = -1;
};

constexpr uint32_t kMaxShared = 1024;
constexpr char kMagic[8] = {'C', 'V', 'C', 'L', 'I', 'P', '1', 0};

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

bool gdi_format(UINT fmt) {
  return fmt == CF_BITMAP || fmt == CF_PALETTE || fmt == CF_DSPBITMAP || fmt == CF_METAFILEPICT ||
         (fmt >= CF_GDIOBJFIRST && fmt <= CF_GDIOBJLAST);
}

bool same_store(const Clip &c, const struct stat &st) {
  return st.st_ino == c.seenInode && st.st_size == c.seenSize && st.st_mtim.tv_sec == c.seen.tv_sec &&
         st.st_mtim.tv_nsec == c.seen.tv_nsec;
}

void note_store(Clip &c) {
  struct stat st {};
  if (::stat(c.store.c_str(), &st) != 0) return;
  c.seen = st.st_mtim, c.seenInode = st.st_ino, c.seenSize = st.st_size;
}

void write_store(Clip &c) {
  std::string b(kMagic, sizeof kMagic);
  std::string body;
  uint32_t n = 0;
  for (auto &f : c.formats) {
    if (!f.second || gdi_format(f.first) || n >= kMaxShared) continue;
    std::string name;
    if (f.first >= 0xC000) {
      const std::string *a = atom_name(f.first);
      if (!a) continue;
      name = a->substr(0, 255);
    }
    const void *p = GlobalLock(f.second);
    DWORD size = GlobalSize(f.second);
    CvAppendLe16(body, f.first >= 0xC000 ? 0 : f.first);
    CvAppendLe16(body, static_cast<uint32_t>(name.size()));
    body += name;
    CvAppendLe32(body, size);
    if (p && size) body.append(static_cast<const char *>(p), size);
    GlobalUnlock(f.second);
    ++n;
  }
  CvAppendLe32(b, n);
  b += body;
  std::string tmp = c.store + ".tmp." + std::to_string(::getpid());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return;
  bool ok = ::write(fd, b.data(), b.size()) == static_cast<ssize_t>(b.size());
  ok = ::close(fd) == 0 && ok;
  if (ok && ::rename(tmp.c_str(), c.store.c_str()) == 0)
    note_store(c);
  else
    ::unlink(tmp.c_str());
}

struct Loaded {
  UINT format;
  std::string data;
};

// The formats of a store, or false when it is no store or does not fit.
bool parse_store(const std::string &b, std::vector<Loaded> &out) {
  if (b.size() < sizeof kMagic + 4 || std::memcmp(b.data(), kMagic, sizeof kMagic) != 0) return false;
  size_t at = sizeof kMagic;
  auto u = [&](size_t bytes, uint32_t &v) {
    if (b.size() - at < bytes) return false;
    v = 0;
    for (size_t i = 0; i < bytes; ++i) v |= uint32_t(static_cast<unsigned char>(b[at + i])) << (8 * i);
    at += bytes;
    return true;
  };
  uint32_t n = 0;
  if (!u(4, n) || n > kMaxShared) return false;
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t id = 0, len = 0, size = 0;
    if (!u(2, id) || !u(2, len) || len > 255 || b.size() - at < len) return false;
    std::string name = b.substr(at, len);
    at += len;
    if (!u(4, size) || b.size() - at < size) return false;
    UINT fmt = id ? id : (name.empty() ? 0 : register_atom_name(name.c_str()));
    if (fmt && !gdi_format(fmt)) out.push_back({fmt, b.substr(at, size)});
    at += size;
  }
  return at == b.size();
}

// Takes over a store another process wrote.
void read_store(Clip &c) {
  if (c.store.empty()) return;
  struct stat st {};
  if (::stat(c.store.c_str(), &st) != 0 || same_store(c, st)) return;
  c.seen = st.st_mtim, c.seenInode = st.st_ino, c.seenSize = st.st_size;
  FILE *f = std::fopen(c.store.c_str(), "rb");
  if (!f) return;
  std::string b;
  char buf[65536];
  size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) b.append(buf, got);
  std::fclose(f);
  std::vector<Loaded> loaded;
  if (!parse_store(b, loaded)) return;
  for (auto &x : c.formats) free_data(x.first, x.second);
  c.formats.clear();
  c.owner = nullptr;
  for (Loaded &l : loaded) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(l.data.size() ? l.data.size() : 1));
    if (!h) continue;
    if (void *p = GlobalLock(h)) {
      if (!l.data.empty()) std::memcpy(p, l.data.data(), l.data.size());
      GlobalUnlock(h);
    }
    c.formats.emplace_back(l.format, h);
  }
}

} // namespace

extern "C" {

BOOL CvShareClipboard(LPCSTR directory) {
  Clip &c = clip();
  if (!directory || !*directory) {
    c.store.clear();
    return TRUE;
  }
  struct stat st {};
  if (::stat(directory, &st) != 0 || !S_ISDIR(st.st_mode)) return FALSE;
  c.store = std::string(directory) + "/clipboard";
  c.seenSize = -1;
  read_store(c);
  return TRUE;
}

BOOL OpenClipboard(HWND hwnd) {
  Clip &c = clip();
  if (c.open) return FALSE;
  if (hwnd && !IsWindow(hwnd)) return FALSE;
  read_store(c);
  c.open = true;
  c.openedBy = hwnd;
  c.changed = false;
  return TRUE;
}

BOOL CloseClipboard(void) {
  Clip &c = clip();
  if (!c.open) return FALSE;
  c.open = false;
  c.openedBy = nullptr;
  if (c.changed && !c.store.empty()) write_store(c);
  c.changed = false;
  return TRUE;
}

BOOL EmptyClipboard(void) {
  Clip &c = clip();
  if (!c.open) return FALSE;
  if (c.owner && IsWindow(c.owner)) SendMessage(c.owner, WM_DESTROYCLIPBOARD, 0, 0);
  for (auto &f : c.formats) free_data(f.first, f.second);
  c.formats.clear();
  c.owner = c.openedBy;
  c.changed = true;
  return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
  Clip &c = clip();
  if (!c.open || format == 0) return nullptr;
  c.changed = true;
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
  if (!clip().open) read_store(clip());
  for (auto &f : clip().formats)
    if (f.first == format) return TRUE;
  return FALSE;
}

int CountClipboardFormats(void) {
  if (!clip().open) read_store(clip());
  return static_cast<int>(clip().formats.size());
}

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
