// Small POSIX file helpers for the table drivers: whole reads and writes at
// an offset that retry short transfers, and replacing a file through a
// temporary file in the same directory and a rename, so that a reader never
// sees a half-written file and a failed write leaves the old file intact.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kavro::fileio {

// An open file descriptor, closed on destruction.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd &) = delete;
  Fd &operator=(const Fd &) = delete;
  Fd(Fd &&o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  Fd &operator=(Fd &&o) noexcept;
  ~Fd();
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  void reset();

 private:
  int fd_ = -1;
};

// Reads exactly n bytes at off; false on error or when the file ends first.
bool read_at(int fd, void *buf, size_t n, uint64_t off);
// Writes exactly n bytes at off with as few system calls as the kernel allows.
bool write_at(int fd, const void *buf, size_t n, uint64_t off);
// Size of the open file, or -1.
int64_t file_size(int fd);
bool file_exists(const std::string &path);

// Writes `data` to a temporary file beside `path`, syncs it and renames it
// over `path`. On failure the temporary file is removed and `err` says why.
bool replace_file(const std::string &path, const std::string &data, std::string *err);

// A temporary file beside a target ("<dir>/.~<name>.<pid>.<n>", hidden, its
// process named), renamed over the target by commit() and removed by the
// destructor when not committed.
class TempFile {
 public:
  bool open(const std::string &target, std::string *err);
  int fd() const { return fd_.get(); }
  bool commit(std::string *err); // fsync, close, rename
  void discard();
  ~TempFile() { discard(); }
  const std::string &path() const { return tmp_; }

 private:
  Fd fd_;
  std::string target_;
  std::string tmp_;
};

std::string errno_text();

} // namespace kavro::fileio
