// Profile files (WIN.INI and private .INI files) with the original rules.
//
// Sections and keys compare case-blind and the first match wins; a missing
// file reads as empty. A NULL section lists the section names, a NULL key
// lists the keys of the section (each name ends with a NUL, the list with
// a second NUL). Values keep their inner spaces; spaces around them are
// dropped, and one pair of matching quotes around a value is removed.
// Writing a NULL value deletes the key, a NULL key deletes the section.
//
// Files are read on every call, so edits by other programs are seen at
// once. Writes go to a temporary file in the same directory that is then
// renamed over the old one, so a failed write leaves the old file intact.
// Names and values that hold a line break, and keys that hold '=' or
// start with '[' or ';', are refused: they would change other entries.
//
// A file name without a directory lives in the Windows directory
// ($CV_WINDIR, else ~/.config/cvhost); backslashes are taken as slashes and
// an existing file whose name differs only in case is used.
#include <windows.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "wm.h"

using namespace cvwin;

namespace {

std::string windows_dir() {
  const char *d = getenv("CV_WINDIR");
  if (d && *d) return d;
  const char *home = getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.config/cvhost";
}

bool mkdirs(const std::string &dir) {
  if (dir.empty()) return true;
  struct stat st;
  if (stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  size_t slash = dir.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !mkdirs(dir.substr(0, slash))) return false;
  return mkdir(dir.c_str(), 0777) == 0 || errno == EEXIST;
}

// The file an INI name refers to.
std::string resolve(const char *name) {
  std::string n = name ? name : "WIN.INI";
  for (char &c : n)
    if (c == '\\') c = '/';
  std::string dir, base;
  size_t slash = n.find_last_of('/');
  if (slash == std::string::npos) {
    dir = windows_dir();
    base = n;
  } else {
    dir = n.substr(0, slash);
    if (dir.empty()) dir = "/";
    base = n.substr(slash + 1);
  }
  std::string path = dir + "/" + base;
  if (access(path.c_str(), F_OK) == 0) return path;
  if (DIR *d = opendir(dir.c_str())) {
    while (dirent *e = readdir(d)) {
      if (name_equal(e->d_name, base.c_str())) {
        path = dir + "/" + e->d_name;
        break;
      }
    }
    closedir(d);
  }
  return path;
}

struct Ini {
  std::vector<std::string> lines; // without line ends
  bool crlf = false;
  bool finalNewline = true;
};

bool read_ini(const std::string &path, Ini &ini) {
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) return false;
  std::string data;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
  fclose(f);
  size_t pos = 0;
  while (pos < data.size()) {
    size_t e = data.find('\n', pos);
    std::string line = data.substr(pos, e == std::string::npos ? std::string::npos : e - pos);
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
      ini.crlf = true;
    }
    ini.lines.push_back(line);
    if (e == std::string::npos) {
      ini.finalNewline = false;
      break;
    }
    pos = e + 1;
  }
  return true;
}

bool write_ini(const std::string &path, const Ini &ini) {
  size_t slash = path.find_last_of('/');
  std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
  if (!mkdirs(dir)) return false;
  std::string tmpl = path + ".tmpXXXXXX";
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back(0);
  int fd = mkstemp(name.data());
  if (fd < 0) return false;
  std::string out;
  const char *nl = ini.crlf ? "\r\n" : "\n";
  for (const auto &l : ini.lines) {
    out += l;
    out += nl;
  }
  bool ok = true;
  size_t done = 0;
  while (ok && done < out.size()) {
    ssize_t w = write(fd, out.data() + done, out.size() - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      ok = false;
    } else {
      done += static_cast<size_t>(w);
    }
  }
  struct stat st;
  if (ok && stat(path.c_str(), &st) == 0)
    fchmod(fd, st.st_mode & 07777);
  else if (ok)
    fchmod(
        fd, 0666 & ~[] {
          mode_t m = umask(0);
          umask(m);
          return m;
        }());
  if (ok && fsync(fd) != 0) ok = false;
  if (close(fd) != 0) ok = false;
  if (ok && rename(name.data(), path.c_str()) != 0) ok = false;
  if (!ok) unlink(name.data());
  return ok;
}

std::string trim(const std::string &s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
  return s.substr(a, b - a);
}

// Section name of a "[name]" line, or false.
bool section_of(const std::string &line, std::string &name) {
  std::string t = trim(line);
  if (t.empty() || t[0] != '[') return false;
  size_t e = t.find(']');
  name = trim(t.substr(1, e == std::string::npos ? std::string::npos : e - 1));
  return true;
}

// Key and value of a "key=value" line, or false (comments, blank lines).
bool entry_of(const std::string &line, std::string &key, std::string &value) {
  std::string t = trim(line);
  if (t.empty() || t[0] == ';' || t[0] == '[') return false;
  size_t eq = t.find('=');
  if (eq == std::string::npos) return false;
  key = trim(t.substr(0, eq));
  value = trim(t.substr(eq + 1));
  return true;
}

std::string unquote(const std::string &v) {
  if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0]) return v.substr(1, v.size() - 2);
  return v;
}

// [begin, end) line range of the first section called name; begin is the
// header line. false when there is none.
bool find_section(const Ini &ini, const char *name, size_t &begin, size_t &end) {
  std::string s;
  for (size_t i = 0; i < ini.lines.size(); ++i) {
    if (!section_of(ini.lines[i], s) || !name_equal(s.c_str(), name)) continue;
    begin = i;
    end = i + 1;
    std::string other;
    while (end < ini.lines.size() && !section_of(ini.lines[end], other)) ++end;
    return true;
  }
  return false;
}

// Copies a double-NUL list into buf as the original does when it does not
// fit: as many bytes as fit, then two NULs; returns size - 2 then.
int copy_list(const std::vector<std::string> &names, char *buf, int size) {
  if (!buf || size <= 0) return 0;
  std::string all;
  for (const auto &n : names) {
    all += n;
    all.push_back(0);
  }
  if (static_cast<int>(all.size()) + 1 <= size) {
    memcpy(buf, all.data(), all.size());
    buf[all.size()] = 0;
    if (all.empty() && size > 1) buf[1] = 0;
    return static_cast<int>(all.size());
  }
  if (size < 2) {
    buf[0] = 0;
    return 0;
  }
  memcpy(buf, all.data(), static_cast<size_t>(size - 2));
  buf[size - 2] = 0;
  buf[size - 1] = 0;
  return size - 2;
}

int copy_value(const std::string &v, char *buf, int size) {
  if (!buf || size <= 0) return 0;
  int n = static_cast<int>(v.size());
  if (n > size - 1) n = size - 1;
  memcpy(buf, v.data(), static_cast<size_t>(n));
  buf[n] = 0;
  return n;
}

bool safe_text(const char *s) { return !s || (!strchr(s, '\n') && !strchr(s, '\r')); }

} // namespace

extern "C" {

int GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR buf, int size, LPCSTR fileName) {
  Ini ini;
  read_ini(resolve(fileName), ini);
  std::string s, k, v;
  if (!section) {
    std::vector<std::string> names;
    for (const auto &l : ini.lines)
      if (section_of(l, s)) names.push_back(s);
    return copy_list(names, buf, size);
  }
  size_t b, e;
  if (!find_section(ini, section, b, e)) {
    if (!key) return copy_list({}, buf, size);
    return copy_value(trim(def ? def : ""), buf, size);
  }
  if (!key) {
    std::vector<std::string> keys;
    for (size_t i = b + 1; i < e; ++i)
      if (entry_of(ini.lines[i], k, v)) keys.push_back(k);
    return copy_list(keys, buf, size);
  }
  for (size_t i = b + 1; i < e; ++i)
    if (entry_of(ini.lines[i], k, v) && name_equal(k.c_str(), key)) return copy_value(unquote(v), buf, size);
  return copy_value(trim(def ? def : ""), buf, size);
}

UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, int def, LPCSTR fileName) {
  if (!section || !key) return static_cast<UINT>(def);
  char buf[64];
  static const char kMissing[] = "\x01missing";
  GetPrivateProfileString(section, key, kMissing, buf, sizeof buf, fileName);
  if (strcmp(buf, kMissing) == 0) return static_cast<UINT>(def);
  // Leading decimal digits with an optional sign; anything else is 0.
  const char *p = buf;
  bool neg = false;
  if (*p == '-' || *p == '+') neg = *p++ == '-';
  long long v = 0;
  while (*p >= '0' && *p <= '9') {
    v = v * 10 + (*p++ - '0');
    if (v > 0xFFFFFFFFLL) break;
  }
  return static_cast<UINT>(neg ? -v : v);
}

BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
  if (!section) return FALSE;
  if (!safe_text(section) || !safe_text(key) || !safe_text(value)) return FALSE;
  if (strchr(section, ']')) return FALSE;
  if (key) {
    std::string tk = [&] {
      std::string t = key;
      size_t a = t.find_first_not_of(" \t");
      return a == std::string::npos ? std::string() : t.substr(a);
    }();
    if (tk.empty() || strchr(key, '=') || tk[0] == '[' || tk[0] == ';') return FALSE;
  }
  std::string path = resolve(fileName);
  Ini ini;
  bool existed = read_ini(path, ini);
  size_t b, e;
  bool found = find_section(ini, section, b, e);
  std::string k, v;
  if (!key) {
    if (!found) return TRUE;
    ini.lines.erase(ini.lines.begin() + static_cast<long>(b), ini.lines.begin() + static_cast<long>(e));
    return write_ini(path, ini) ? TRUE : FALSE;
  }
  if (found) {
    for (size_t i = b + 1; i < e; ++i) {
      if (!entry_of(ini.lines[i], k, v) || !name_equal(k.c_str(), key)) continue;
      if (!value)
        ini.lines.erase(ini.lines.begin() + static_cast<long>(i));
      else
        ini.lines[i] = k + "=" + value;
      return write_ini(path, ini) ? TRUE : FALSE;
    }
    if (!value) return TRUE;
    // After the section's last non-blank line.
    size_t at = e;
    while (at > b + 1 && trim(ini.lines[at - 1]).empty()) --at;
    ini.lines.insert(ini.lines.begin() + static_cast<long>(at), std::string(key) + "=" + value);
    return write_ini(path, ini) ? TRUE : FALSE;
  }
  if (!value) return TRUE;
  if (existed && !ini.lines.empty() && !trim(ini.lines.back()).empty()) ini.lines.emplace_back();
  ini.lines.push_back("[" + std::string(section) + "]");
  ini.lines.push_back(std::string(key) + "=" + value);
  return write_ini(path, ini) ? TRUE : FALSE;
}

int GetProfileString(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR buf, int size) {
  return GetPrivateProfileString(section, key, def, buf, size, "WIN.INI");
}

UINT GetProfileInt(LPCSTR section, LPCSTR key, int def) {
  return GetPrivateProfileInt(section, key, def, "WIN.INI");
}

BOOL WriteProfileString(LPCSTR section, LPCSTR key, LPCSTR value) {
  return WritePrivateProfileString(section, key, value, "WIN.INI");
}

UINT GetWindowsDirectory(LPSTR buf, UINT size) {
  std::string d = windows_dir();
  if (!buf || size <= d.size()) return static_cast<UINT>(d.size() + 1);
  memcpy(buf, d.c_str(), d.size() + 1);
  return static_cast<UINT>(d.size());
}

UINT GetSystemDirectory(LPSTR buf, UINT size) { return GetWindowsDirectory(buf, size); }

} // extern "C"
