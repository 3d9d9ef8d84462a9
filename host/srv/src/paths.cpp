// The one place where names from documents and users become paths on disk.
//
// Names may carry DOS separators, an alias prefix (":ALIAS:rest") and a
// letter case that differs from the disk. The resolver turns backslashes
// into slashes, replaces the alias by its directory, puts a relative name
// into the session's working directory, folds "." and "..", and spells
// every part that exists on disk (compared case-blind in code page 1252)
// as the disk does; parts that do not exist yet (a file about to be
// written) keep the caller's spelling. Paths stay 1252 text inside the
// system; SrvPathToNative gives the UTF-8 form for the file system.
#include "internal.h"

#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string slashes(const char *name) {
  std::string s(name);
  for (char &c : s)
    if (c == '\\') c = '/';
  return s;
}

std::string native(const std::string &path1252) { return srv::ansiToUtf8(path1252); }

bool exists(const std::string &path1252) {
  struct stat st;
  return ::lstat(native(path1252).c_str(), &st) == 0;
}

bool isDirectory(const std::string &path1252) {
  struct stat st;
  return ::stat(native(path1252).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<std::string> splitParts(const std::string &path) {
  std::vector<std::string> parts;
  size_t i = 0;
  while (i <= path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    if (j > i) parts.push_back(path.substr(i, j - i));
    i = j + 1;
  }
  return parts;
}

// Folds "." and ".."; ".." above the root stays at the root.
std::vector<std::string> foldParts(const std::vector<std::string> &parts, bool absolute) {
  std::vector<std::string> out;
  for (const std::string &p : parts) {
    if (p == ".") continue;
    if (p == "..") {
      if (!out.empty() && out.back() != "..")
        out.pop_back();
      else if (!absolute)
        out.push_back(p);
      continue;
    }
    out.push_back(p);
  }
  return out;
}

// The entry of `dir` whose name equals `part` case-blind, or `part` itself
// when the entry exists as spelt or none matches.
std::string diskSpelling(const std::string &dir, const std::string &part) {
  std::string candidate = dir.empty() ? part : (dir == "/" ? "/" + part : dir + "/" + part);
  if (exists(candidate)) return part;
  std::string where = dir.empty() ? "." : dir;
  DIR *d = ::opendir(native(where).c_str());
  if (!d) return part;
  std::string found = part;
  while (dirent *e = ::readdir(d)) {
    std::string entry = srv::utf8ToAnsi(e->d_name);
    if (srv::ansiEqualNoCase(entry, part)) {
      found = entry;
      break;
    }
  }
  ::closedir(d);
  return found;
}

// Joins parts, matching the letter case of existing ones on disk.
std::string resolveCase(const std::vector<std::string> &parts, bool absolute) {
  std::string path = absolute ? "/" : "";
  bool onDisk = true;
  for (const std::string &p : parts) {
    std::string spelt = p;
    if (onDisk && p != "..") {
      spelt = diskSpelling(path == "/" ? "/" : (path.empty() ? "" : path), p);
      std::string next = path.empty() ? spelt : (path == "/" ? "/" + spelt : path + "/" + spelt);
      if (!exists(next)) onDisk = false;
    }
    if (path.empty())
      path = spelt;
    else if (path == "/")
      path += spelt;
    else
      path += "/" + spelt;
  }
  if (path.empty()) path = ".";
  return path;
}

std::string currentDirectory() {
  char buf[4096];
  if (!::getcwd(buf, sizeof buf)) return "/";
  return srv::utf8ToAnsi(buf);
}

uint16_t copyPath(const std::string &path, char *out) {
  if (path.size() >= SRV_MAXPATH) return SRVERR_BADNAME;
  std::memcpy(out, path.c_str(), path.size() + 1);
  return SRV_OK;
}

struct KindExtensions {
  uint16_t kind;
  const char *extensions[3];
};

const KindExtensions kKinds[] = {
    {SRVKIND_QUERY, {"QBE", nullptr, nullptr}},     {SRVKIND_FORM, {"FSL", "FDL", nullptr}},
    {SRVKIND_REPORT, {"RSL", "RDL", nullptr}},      {SRVKIND_SCRIPT, {"SSL", "SDL", nullptr}},
    {SRVKIND_TABLE, {"DB", nullptr, nullptr}},      {SRVKIND_DBASE, {"DBF", nullptr, nullptr}},
    {SRVKIND_LIBRARY, {"LSL", "LDL", nullptr}},     {SRVKIND_SCREENSHEET, {"FT", nullptr, nullptr}},
    {SRVKIND_PRINTSHEET, {"FP", nullptr, nullptr}},
};

} // namespace

extern "C" {

uint16_t SrvFullPathName(SRVSESSION *session, const char *name, char *out) {
  if (!out) return SRVERR_FAILED;
  out[0] = 0;
  if (!name || !*name) return SRVERR_BADNAME;
  if (!session) session = SrvDefaultSession();
  std::string s = slashes(name);
  std::string base;
  if (s[0] == ':') {
    size_t end = s.find(':', 1);
    if (end == std::string::npos || end == 1) return SRVERR_BADNAME;
    const char *dir = SrvAliasDirectory(session, s.substr(1, end - 1).c_str());
    if (!dir) return SRVERR_NOALIAS;
    base = slashes(dir);
    s = s.substr(end + 1);
    while (!s.empty() && s[0] == '/') s.erase(0, 1); // ":ALIAS:\name" is inside the alias
  } else if (s[0] != '/') {
    base = SrvWorkingDirectory(session);
  }
  std::string joined = s;
  if (s.empty() || s[0] != '/') {
    if (base.empty()) base = currentDirectory();
    if (base[0] != '/') base = currentDirectory() + "/" + base;
    joined = base + "/" + s;
  }
  std::vector<std::string> parts = foldParts(splitParts(joined), true);
  return copyPath(resolveCase(parts, true), out);
}

const char *SrvPathExtension(const char *path) {
  static const char kEmpty[] = "";
  if (!path) return kEmpty;
  const char *last = path;
  for (const char *p = path; *p; ++p)
    if (*p == '/' || *p == '\\') last = p + 1;
  const char *dot = std::strrchr(last, '.');
  return dot ? dot + 1 : kEmpty;
}

int SrvPathValid(int, const char *path, int, int) {
  if (!path || !*path) return 0;
  std::string s = slashes(path);
  if (s.back() == '/') return 0;
  if (isDirectory(s)) return 0;
  size_t slash = s.rfind('/');
  std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : s.substr(0, slash));
  std::string last = slash == std::string::npos ? s : s.substr(slash + 1);
  if (last.empty() || last == "." || last == "..") return 0;
  return isDirectory(dir) ? 1 : 0;
}

uint16_t SrvNameToEngine(const char *source, char *destination) {
  if (!source || !destination) return SRVERR_FAILED;
  std::string s = slashes(source);
  if (s.empty()) {
    destination[0] = 0;
    return SRV_OK;
  }
  bool absolute = s[0] == '/';
  std::vector<std::string> parts = splitParts(s);
  return copyPath(resolveCase(parts, absolute), destination);
}

size_t SrvPathToNative(const char *path, char *out, size_t size) {
  if (!path || !out || size == 0) return 0;
  std::string n = native(path);
  if (n.size() >= size) {
    out[0] = 0;
    return 0;
  }
  std::memcpy(out, n.c_str(), n.size() + 1);
  return n.size();
}

int SrvIsExtensionOfKind(uint16_t kind, const char *extension) {
  if (!extension || !*extension) return 0;
  if (*extension == '.') ++extension;
  for (const KindExtensions &k : kKinds) {
    if (k.kind != kind) continue;
    for (const char *e : k.extensions)
      if (e && srv::ansiEqualNoCase(extension, e)) return 1;
  }
  return 0;
}

} // extern "C"
