// File handles of the 16-bit API over POSIX file descriptors: OpenFile,
// _lopen, _lcreat, _lread, _lwrite, _llseek, _lclose.
//
// Names may carry DOS separators; an existing file whose last component
// differs only in letter case is found. OpenFile with OF_EXIST and
// OF_PARSE opens nothing that stays open.
#include <windows.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "wm.h"

using namespace cvwin;

namespace {

// Tries the converted name first and scans the directory only if nothing exists under it. Only the
// last component is matched without regard to case; a misspelt directory makes opendir fail. With
// no match the converted name comes back unchanged, so creating calls can still make a new file.
// NULL becomes an empty name.
std::string native(const char *name) {
  std::string n = name ? name : "";
  for (char &c : n)
    if (c == '\\') c = '/';
  if (access(n.c_str(), F_OK) == 0) return n;
  size_t slash = n.find_last_of('/');
  // "FOO.TXT" scans ".", "/FOO.TXT" scans "/" and "a/b/FOO.TXT" scans "a/b".
  std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : n.substr(0, slash));
  std::string base = slash == std::string::npos ? n : n.substr(slash + 1);
  if (DIR *d = opendir(dir.c_str())) {
    while (dirent *e = readdir(d)) {
      if (name_equal(e->d_name, base.c_str())) {
        // The prefix stays as given and the last part takes the spelling on disk: "data/FOO.TXT"
        // becomes "data/foo.txt".
        n = (slash == std::string::npos ? std::string() : n.substr(0, slash + 1)) + e->d_name;
        break;
      }
    }
    closedir(d);
  }
  return n;
}

// Only the low two bits choose the access, so other OpenFile style bits may be passed along; any
// value but write or read-write gives read-only.
int open_flags(UINT mode) {
  switch (mode & 3) {
  case OF_WRITE: return O_WRONLY;
  case OF_READWRITE: return O_RDWR;
  }
  return O_RDONLY;
}

WORD dos_error(int e) {
  switch (e) {
  case ENOENT: return 2;
  case ENOTDIR: return 3;
  case EACCES:
  case EPERM:
  case EISDIR: return 5;
  case EMFILE: return 4;
  }
  return 5;
}

} // namespace

extern "C" {

HFILE OpenFile(LPCSTR fileName, OFSTRUCT *of, UINT style) {
  OFSTRUCT dummy;
  if (!of) of = &dummy;
  // Clearing first leaves nErrCode at 0 unless a failure below sets it.
  memset(of, 0, sizeof *of);
  of->cBytes = sizeof *of;
  of->fFixedDisk = 1;
  if (!fileName) {
    of->nErrCode = 2;
    return HFILE_ERROR;
  }
  std::string path = native(fileName);
  lstrcpyn(of->szPathName, path.c_str(), OFS_MAXPATHNAME);
  // The order of the tests matters: OF_PARSE wins over OF_DELETE, and OF_DELETE over creating or
  // opening.
  if (style & OF_PARSE) return 0;
  if (style & OF_DELETE) {
    if (unlink(path.c_str()) != 0) {
      of->nErrCode = dos_error(errno);
      return HFILE_ERROR;
    }
    return 1;
  }
  int flags = open_flags(style);
  // OF_CREATE overrides the access bits and empties an existing file, even when OF_EXIST is set
  // too.
  if (style & OF_CREATE) flags = O_RDWR | O_CREAT | O_TRUNC;
  int fd = open(path.c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0) {
    of->nErrCode = dos_error(errno);
    return HFILE_ERROR;
  }
  struct stat st;
  // POSIX lets a directory be opened for reading, so it is refused here with the code dos_error
  // gives for EISDIR.
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    close(fd);
    of->nErrCode = 5;
    return HFILE_ERROR;
  }
  if (style & OF_EXIST) {
    close(fd);
    // 1 only signals success; the descriptor is already closed.
    return 1;
  }
  return fd;
}

HFILE _lopen(LPCSTR path, int mode) {
  if (!path) return HFILE_ERROR;
  int fd = open(native(path).c_str(), open_flags(static_cast<UINT>(mode)) | O_CLOEXEC);
  return fd < 0 ? HFILE_ERROR : fd;
}

// The attribute argument is ignored. An existing file that differs only in case is emptied instead
// of a second one being made.
HFILE _lcreat(LPCSTR path, int) {
  if (!path) return HFILE_ERROR;
  int fd = open(native(path).c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  return fd < 0 ? HFILE_ERROR : fd;
}

HFILE _lclose(HFILE file) { return close(file) == 0 ? 0 : HFILE_ERROR; }

UINT _lread(HFILE file, LPVOID buf, UINT bytes) {
  if (!buf && bytes) return static_cast<UINT>(HFILE_ERROR);
  size_t done = 0;
  // read may deliver less than asked, so the loop goes on until the buffer is full or the file
  // ends: asking for 100 bytes with 60 left returns 60.
  while (done < bytes) {
    ssize_t r = read(file, static_cast<char *>(buf) + done, bytes - done);
    if (r < 0) {
      if (errno == EINTR) continue;
      return static_cast<UINT>(HFILE_ERROR);
    }
    if (r == 0) break;
    done += static_cast<size_t>(r);
  }
  return static_cast<UINT>(done);
}

UINT _lwrite(HFILE file, LPCVOID buf, UINT bytes) {
  if (!buf && bytes) return static_cast<UINT>(HFILE_ERROR);
  if (bytes == 0) {
    // Writing 0 bytes cuts the file at the current position.
    off_t pos = lseek(file, 0, SEEK_CUR);
    // A position beyond the end lengthens the file instead of cutting it.
    if (pos < 0 || ftruncate(file, pos) != 0) return static_cast<UINT>(HFILE_ERROR);
    return 0;
  }
  size_t done = 0;
  while (done < bytes) {
    ssize_t r = write(file, static_cast<const char *>(buf) + done, bytes - done);
    if (r < 0) {
      if (errno == EINTR) continue;
      return static_cast<UINT>(HFILE_ERROR);
    }
    done += static_cast<size_t>(r);
  }
  return static_cast<UINT>(done);
}

LONG _llseek(HFILE file, LONG offset, int origin) {
  // An origin other than 1 or 2 counts from the start of the file.
  int whence = origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : SEEK_SET;
  off_t r = lseek(file, offset, whence);
  if (r < 0 || r > LONG_MAX) return -1;
  return static_cast<LONG>(r);
}

} // extern "C"
