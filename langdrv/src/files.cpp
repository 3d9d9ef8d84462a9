/*
 * files.cpp - driver files on the native file system.
 *
 * Driver paths come from LDPATH (a DOS-style directory) or from callers.
 * Backslashes become slashes, and a name that does not exist with its exact
 * case is matched case-blind inside its directory, as the DOS file system
 * did not distinguish letter case.
 */
#include "ldinternal.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kld {

namespace {

std::string nativePath(const char *path) {
  std::string p(path);
  std::replace(p.begin(), p.end(), '\\', '/');
  return p;
}

/* Case-blind match of the last component inside its directory. */
bool resolveCaseBlind(const std::string &path, std::string *out) {
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
  if (leaf.empty()) return false;
  DIR *d = opendir(dir.c_str());
  if (!d) return false;
  bool found = false;
  while (dirent *e = readdir(d)) {
    if (strcasecmp(e->d_name, leaf.c_str()) == 0) {
      *out = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + e->d_name;
      found = true;
      break;
    }
  }
  closedir(d);
  return found;
}

} // namespace

int fileOpen(const char *path, int *err) {
  std::string p = nativePath(path);
  int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    std::string alt;
    if (resolveCaseBlind(p, &alt)) fd = ::open(alt.c_str(), O_RDONLY | O_CLOEXEC);
  }
  if (fd < 0) {
    *err = errno ? errno : ENOENT;
    return -1;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    *err = EISDIR;
    return -1;
  }
  if (fd == 0) { /* 0 marks a closed file in the object */
    int again = fcntl(fd, F_DUPFD_CLOEXEC, 1);
    ::close(fd);
    fd = again;
    if (fd < 0) {
      *err = errno;
      return -1;
    }
  }
  if (fd > 0xFFFF) {
    ::close(fd);
    *err = EMFILE;
    return -1;
  }
  return fd;
}

void fileClose(int fd) {
  if (fd > 0) ::close(fd);
}

bool fileSeek(int fd, uint32_t pos) { return ::lseek(fd, (off_t)pos, SEEK_SET) == (off_t)pos; }

long fileRead(int fd, void *buf, uint32_t n) {
  uint8_t *p = static_cast<uint8_t *>(buf);
  uint32_t got = 0;
  while (got < n) {
    ssize_t r = ::read(fd, p + got, n - got);
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (r == 0) break;
    got += (uint32_t)r;
  }
  return (long)got;
}

long fileSize(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return -1;
  return (long)st.st_size;
}

std::string joinDriverPath(const std::string &dir, const char *stem, const char *ext) {
  std::string p = dir;
  if (!p.empty() && p.back() != '\\' && p.back() != '/') p += '\\';
  p += stem;
  p += ext;
  return p;
}

bool listDriverFiles(const std::string &dir, std::vector<std::string> *stems) {
  stems->clear();
  const std::string d = dir.empty() ? std::string(".") : nativePath(dir.c_str());
  DIR *h = opendir(d.c_str());
  if (!h) return false;
  while (dirent *e = readdir(h)) {
    std::string n = e->d_name;
    if (n.size() < 4 || strcasecmp(n.c_str() + n.size() - 3, ".ld") != 0) continue;
    std::string full = d + "/" + n;
    struct stat st;
    if (stat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue; /* normal files only */
    stems->push_back(n.substr(0, n.find('.')));
  }
  closedir(h);
  std::sort(stems->begin(), stems->end());
  return true;
}

bool validDriverName(const char *name) {
  if (!name) return false;
  size_t n = 0;
  for (const char *p = name; *p; ++p, ++n) {
    unsigned char c = (unsigned char)*p;
    if (n >= 8 || c == '/' || c == '\\' || c == '.' || c == ':' || c < 0x20) return false;
  }
  return n > 0;
}

} // namespace kld
