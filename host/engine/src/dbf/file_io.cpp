// POSIX helpers of the table drivers; see file_io.h.
#include "file_io.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kavro::fileio {

Fd &Fd::operator=(Fd &&o) noexcept {
  // Without this test a self-move would close the descriptor and lose it.
  if (this != &o) {
    reset();
    fd_ = o.fd_;
    // Leaves one owner, so the descriptor is not closed twice.
    o.fd_ = -1;
  }
  return *this;
}

Fd::~Fd() { reset(); }

void Fd::reset() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool read_at(int fd, void *buf, size_t n, uint64_t off) {
  auto *p = static_cast<char *>(buf);
  while (n > 0) {
    ssize_t r = ::pread(fd, p, n, off_t(off));
    if (r < 0) {
      // A signal interrupted the call before any byte was transferred, so the same request is
      // repeated.
      if (errno == EINTR) continue;
      return false;
    }
    if (r == 0) return false; // the file ends before n bytes
    p += r;
    n -= size_t(r);
    off += uint64_t(r);
  }
  return true;
}

bool write_at(int fd, const void *buf, size_t n, uint64_t off) {
  auto *p = static_cast<const char *>(buf);
  while (n > 0) {
    ssize_t r = ::pwrite(fd, p, n, off_t(off));
    if (r < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (r == 0) {
      // A zero result sets no errno, yet callers build their error from it; returning also keeps
      // the loop from spinning without progress.
      errno = EIO;
      return false;
    }
    p += r;
    n -= size_t(r);
    off += uint64_t(r);
  }
  return true;
}

int64_t file_size(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return -1;
  return int64_t(st.st_size);
}

// Any failure of stat counts as absent, including a directory that may not be searched and a link
// whose target is gone.
bool file_exists(const std::string &path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

std::string errno_text() { return std::strerror(errno); }

bool TempFile::open(const std::string &target, std::string *err) {
  // Drops the temporary file of an earlier open, so one object owns at most one.
  discard();
  target_ = target;
  // "<dir>/.~<name>.<pid>.<n>": hidden from listings, and a process that
  // finds the pid gone may remove it (a killed writer leaves it behind).
  static unsigned counter = 0;
  size_t slash = target.find_last_of('/');
  std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  int fd = -1;
  std::string name;
  for (int tries = 0; fd < 0 && tries < 100; ++tries) {
    name = dir + ".~" + base + "." + std::to_string(::getpid()) + "." + std::to_string(++counter);
    // O_EXCL refuses a name that is already taken, and the loop then tries the next counter value.
    // For target "/d/T.DBF", process 41 and counter 1 the name is "/d/.~T.DBF.41.1".
    fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    if (err) *err = target + ": " + errno_text();
    return false;
  }
  fd_ = Fd(fd);
  tmp_ = name;
  return true;
}

bool TempFile::commit(std::string *err) {
  if (!fd_.valid()) {
    if (err) *err = target_ + ": no temporary file";
    return false;
  }
  // The data must reach the disk before the rename, or a crash could leave the target's name on an
  // incomplete file.
  if (::fsync(fd_.get()) != 0) {
    // Saved because the cleanup calls may change errno, which callers turn into a DbfCode after
    // this returns.
    int e = errno;
    if (err) *err = target_ + ": " + errno_text();
    discard();
    errno = e;
    return false;
  }
  fd_.reset();
  if (::rename(tmp_.c_str(), target_.c_str()) != 0) {
    int e = errno;
    if (err) *err = target_ + ": " + errno_text();
    ::unlink(tmp_.c_str());
    tmp_.clear();
    errno = e;
    return false;
  }
  // The temporary name no longer exists; clearing it leaves the destructor nothing to remove.
  tmp_.clear();
  return true;
}

void TempFile::discard() {
  int e = errno; // a caller reports why the write failed
  fd_.reset();
  if (!tmp_.empty()) {
    ::unlink(tmp_.c_str());
    tmp_.clear();
  }
  errno = e;
}

bool replace_file(const std::string &path, const std::string &data, std::string *err) {
  TempFile t;
  if (!t.open(path, err)) return false;
  // The target is untouched until commit renames over it, so a failed write costs only the
  // temporary file.
  if (!write_at(t.fd(), data.data(), data.size(), 0)) {
    int e = errno;
    if (err) *err = path + ": " + errno_text();
    t.discard();
    errno = e;
    return false;
  }
  return t.commit(err);
}

} // namespace kavro::fileio
