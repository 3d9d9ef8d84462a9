/*
 * load.cpp - finding and loading the engine library, and the binding's
 * small string, path and file helpers.
 *
 * The library is looked for in the directories of WIN.INI [KAVRO] DLLPATH
 * (';'-separated, in order), then loaded by its bare name, which the
 * Windows layer searches in its module path and the system's library path.
 * The current directory is not searched: a library planted there must not
 * be loaded in place of the engine.  Paths have no length limit.
 */
#include "internal.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using engbind::platform;

namespace engbind {

std::string moduleFileName(const char *name) {
  std::string base = name;
  size_t slash = base.find_last_of("/\\");
  if (slash != std::string::npos) base = base.substr(slash + 1);
  size_t dot = base.rfind('.');
  if (dot != std::string::npos) base = base.substr(0, dot);
  for (char &c : base) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return "lib" + base + ".so";
}

} // namespace engbind

namespace {

/* Directory entry + separator + name, as the DLLPATH search builds it. */
std::string candidatePath(const std::string &entry, const std::string &file) {
  std::string path = entry;
  if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
  for (char &c : path)
    if (c == '\\') c = '/';
  return path + file;
}

} // namespace

extern "C" {

EBMODULE EBloadEngineDll(const char *name) {
  const EBPLATFORM &p = platform();
  char value[4096];
  value[0] = 0;
  p.getProfileString("KAVRO", "DLLPATH", "", value, sizeof value);
  if (value[0]) {
    std::string list = value;
    std::string file = engbind::moduleFileName(name);
    size_t start = 0;
    while (start <= list.size()) {
      size_t end = list.find(';', start);
      if (end == std::string::npos) end = list.size();
      std::string entry = list.substr(start, end - start);
      start = end + 1;
      if (entry.empty()) continue;
      std::string path = candidatePath(entry, file);
      if (EBfindFirst(path.c_str(), 0) == 0) {
        EBMODULE module = p.loadLibrary(path.c_str());
        if (module > 32) return module;
      }
    }
  }
  return p.loadLibrary(name);
}

int EBstrEqual(const char *a, const char *b) {
  if (!a || !b) return a == b ? 1 : 0;
  return std::strcmp(a, b) == 0 ? 1 : 0;
}

void EBcopyBounded(char *destination, const char *source, size_t n) {
  if (n == 0) return;
  size_t i = 0;
  for (; i + 1 < n && source[i]; ++i) destination[i] = source[i];
  destination[i] = 0;
}

char EBgetDrive(void) { return 'C'; }

int EBgetCurDir(int drive, char *buffer, size_t size) {
  if (drive != 0 && drive != 3) return -1; /* only the one drive, C: (3) */
  std::vector<char> cwd(4096);
  while (!getcwd(cwd.data(), cwd.size())) {
    if (cwd.size() > (1u << 20)) return -1;
    cwd.resize(cwd.size() * 2);
  }
  std::string dir = cwd.data();
  while (!dir.empty() && dir.front() == '/') dir.erase(dir.begin());
  for (char &c : dir)
    if (c == '/') c = '\\';
  if (dir.size() + 1 > size) return -1;
  std::memcpy(buffer, dir.c_str(), dir.size() + 1);
  return 0;
}

char *EBgetCwdPath(char *buffer, size_t size) {
  if (size < 4) return nullptr;
  buffer[0] = EBgetDrive();
  buffer[1] = ':';
  buffer[2] = '\\';
  if (EBgetCurDir(0, buffer + 3, size - 3) != 0) return nullptr;
  return buffer;
}

void EBjoinPath(char *out, size_t size, const char *directory, const char *name) {
  std::string path = directory;
  if (!path.empty() && path.back() != '\\') path += '\\';
  path += name;
  EBcopyBounded(out, path.c_str(), size);
}

int EBfindFirst(const char *path, uint16_t attributes) {
  std::string native = path;
  if (native.size() >= 2 && native[1] == ':') native = native.substr(2);
  for (char &c : native)
    if (c == '\\') c = '/';
  if (platform().fileExists(native.c_str())) return 0;
  if (attributes & 0x10) { /* directories asked for as well */
    struct stat st;
    if (stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return 0;
  }
  return -1;
}

void *EBallocZeroed(size_t n) { return std::calloc(n ? n : 1, 1); }

void EBfatal(const char *text) { platform().fatal(text); }

} // extern "C"
