/*
 * files.cpp - the system configuration file, opening a configuration file
 * for the store with its write test, and the byte copy before a save under
 * another name (see kavrocfg/files.h).
 *
 * The write test decides only the read-only flag: the file is loaded either
 * way.  A file counts as writable when it opens for writing and carries a
 * write permission (the read-only attribute of the file system), so the
 * test means the same for every user.
 *
 * The copy reads the source in blocks of 512 bytes into a temporary file
 * beside the target and renames it over the target at the end: a source
 * that cannot be read, or a write that fails, leaves the target as it was.
 */
#include <kavrocfg/drivers.h>
#include <kavrocfg/errors.h>
#include <kavrocfg/files.h>
#include <kavrocfg/store.h>

#include <windows.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace kavrocfg {

namespace {

/* A DOS-style name as a native path (backslashes as slashes). */
std::string nativeName(const char *name) {
  std::string p = name;
  for (char &c : p)
    if (c == '\\') c = '/';
  return p;
}

bool fileExists(const char *name) {
  OFSTRUCT of{};
  return OpenFile(name, &of, OF_EXIST) != HFILE_ERROR;
}

std::string ansiOf(const char *oem) {
  std::string s(std::strlen(oem) + 1, '\0');
  OemToAnsi(oem, s.data());
  s.resize(std::strlen(s.c_str()));
  return s;
}

bool writeAll(int fd, const char *p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

} // namespace

uint16_t FindSystemConfigFile(char *out) {
  char configured[kFileNameLen] = {};
  GetProfileString(KAVROCFG_INI_SECTION, KAVROCFG_INI_CONFIG, "", configured, sizeof configured);
  if (configured[0] && fileExists(configured)) {
    lstrcpyn(out, configured, kFileNameLen);
    return 0;
  }
  char dir[kFileNameLen] = {};
  GetSystemDirectory(dir, sizeof dir);
  /* A native directory gets a native separator. */
  std::string candidate = std::string(dir) + (std::strchr(dir, '/') ? "/" : "\\") + KAVROCFG_SYSTEM_CONFIG;
  if (candidate.size() < kFileNameLen && fileExists(candidate.c_str())) {
    lstrcpyn(out, candidate.c_str(), kFileNameLen);
    return 0;
  }
  out[0] = 0;
  return 1;
}

void ConfigDirectory(char *out) {
  if (FindSystemConfigFile(out) != 0) return;
  char *cut = std::strrchr(out, '\\');
  char *slash = std::strrchr(out, '/');
  if (slash > cut) cut = slash;
  if (cut) *cut = 0;
}

bool FileWritable(const char *ansiName) {
  std::string path = nativeName(ansiName);
  OFSTRUCT of{};
  if (OpenFile(ansiName, &of, OF_EXIST) != HFILE_ERROR) path = of.szPathName;
  struct stat sb {};
  if (::stat(path.c_str(), &sb) != 0 || (sb.st_mode & 0222) == 0) return false;
  int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

int OpenConfigFile(char *name, uint16_t *readOnly) {
  *readOnly = 0;
  if (!name || !*name) {
    char found[kFileNameLen] = {};
    if (FindSystemConfigFile(found) != 0) {
      ReportError(CFGERR_NOSYSTEMFILE);
      return 0;
    }
    if (!FileWritable(found)) {
      ReportError(CFGERR_READONLY);
      *readOnly = 1;
    }
  } else if (!FileWritable(name)) {
    ReportError(CFGERR_READONLY);
    *readOnly = 1;
  }
  uint16_t r = LoadConfig(name && *name ? name : nullptr);
  if (r != 0) {
    ReportError(r);
    return 0;
  }
  RebuildDriverTable();
  return 1;
}

uint16_t CopyConfigFile(const char *source, const char *target) {
  std::string from = nativeName(ansiOf(source).c_str());
  std::string to = nativeName(ansiOf(target).c_str());
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return 1; /* nothing to copy: the target stays as it was */
  std::string temp = to + ".tmp" + std::to_string(::getpid());
  int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  bool ok = out >= 0;
  char block[512];
  for (;;) {
    if (!ok) break;
    ssize_t n = ::read(in, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(in);
      ::close(out);
      ::unlink(temp.c_str());
      return 1;
    }
    if (n == 0) break;
    ok = writeAll(out, block, static_cast<size_t>(n));
  }
  ::close(in);
  if (out >= 0) ok = ::close(out) == 0 && ok;
  if (ok) ok = ::rename(temp.c_str(), to.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    ReportError(CFGERR_WRITEFILE);
    return 1;
  }
  return 0;
}

} // namespace kavrocfg
