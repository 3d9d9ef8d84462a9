// Streams of tagged records on files and in memory.
//
// A stream holds its bytes in memory: a reading stream loads the whole file
// (or a copy of the caller's bytes) when it opens, a writing stream collects
// what is written and, for a file, writes it to a temporary file beside the
// target that replaces the target only when the stream closes without
// error, synced (file and folder) before and after the rename; a temporary
// file that a killed writer left is swept by the next save of the target.
// So a failed save never leaves a half-written file, and a reader
// can check every length against what really is there before it trusts it.
//
// Record framing: word tag, word length of the whole record (header
// included). A record longer than 0xFFFF bytes is written in the long form:
// length word 0, then a dword with the whole length including the 8 header
// bytes. The writer does not know the length when a record opens, so it
// writes the short header and, when the record closes and turns out too
// long, inserts the dword behind it (the buffer is in memory, so the move is
// cheap next to the file write).
//
// Bounds: while reading, the innermost open record limits every read,
// record header, record data request and seek; a record must also fit into
// its parent. A request that crosses the limit is refused and moves nothing:
// SRVERR_TRUNCATED when the data itself ends too early, SRVERR_BADRECORD
// when a parent record ends first (or a length word is impossible).
#include "internal.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <win/le.h>

struct SRVSTREAM {
  struct Open {
    size_t start;        // offset of the record header
    size_t contentStart; // offset of the first content byte
    size_t end;          // reading: offset just past the record
    SRVRECORD header;    // as read (reading)
  };

  bool reading = false;
  bool isFile = false;
  bool failed = false; // a write failed: the close discards everything
  std::string target;  // native path of the file (writing)
  std::string temp;    // native path of the temporary file (writing)
  int tempFd = -1;
  mode_t fileMode = 0644; // mode the written file gets (that of the old file, if any)
  HWND window = nullptr;
  uint16_t formatVersion = 0;
  std::vector<unsigned char> data;
  size_t pos = 0;
  std::vector<Open> stack;
};

namespace {

uint16_t errnoToStatus(int e, bool writing) {
  switch (e) {
  case ENOENT:
  case ENOTDIR: return SRVERR_NOTFOUND;
  case EACCES:
  case EPERM: return SRVERR_ACCESS;
  case EROFS: return SRVERR_READONLY;
  case ENOMEM: return SRVERR_NOMEM;
  default: return writing ? SRVERR_WRITE : SRVERR_FAILED;
  }
}

// Where reading may go: the end of the innermost record, or of the data.
size_t readLimit(const SRVSTREAM *s) { return s->stack.empty() ? s->data.size() : s->stack.back().end; }

// Status of a read of count bytes at the current position (0 when it fits).
uint16_t checkRead(const SRVSTREAM *s, size_t count) {
  size_t limit = readLimit(s);
  if (s->pos <= limit && count <= limit - s->pos) return SRV_OK;
  // Crossing the end of a record that itself lies inside the data is a
  // damaged structure; running out of data is truncation.
  if (!s->stack.empty() && limit < s->data.size()) return SRVERR_BADRECORD;
  return SRVERR_TRUNCATED;
}

uint16_t writeBytes(SRVSTREAM *s, const void *buffer, size_t count) {
  if (!s || s->reading) return SRVERR_BADSTREAM;
  if (s->failed) return SRVERR_WRITE;
  if (count == 0) return SRV_OK;
  if (!buffer) return SRVERR_FAILED;
  try {
    const auto *p = static_cast<const unsigned char *>(buffer);
    size_t overlap = s->pos < s->data.size() ? std::min(count, s->data.size() - s->pos) : 0;
    if (overlap) std::memcpy(s->data.data() + s->pos, p, overlap);
    s->data.insert(s->data.end(), p + overlap, p + count);
    s->pos += count;
  } catch (const std::bad_alloc &) {
    s->failed = true;
    return SRVERR_NOMEM;
  }
  return SRV_OK;
}

bool writeAll(int fd, const unsigned char *p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= size_t(w);
  }
  return true;
}

uint16_t loadFile(const std::string &path, std::vector<unsigned char> &out) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errnoToStatus(errno, false);
  struct stat st;
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return S_ISDIR(st.st_mode) ? SRVERR_ACCESS : SRVERR_FAILED;
  }
  try {
    out.clear();
    unsigned char buf[65536];
    for (;;) {
      ssize_t r = ::read(fd, buf, sizeof buf);
      if (r < 0) {
        if (errno == EINTR) continue;
        ::close(fd);
        return SRVERR_FAILED;
      }
      if (r == 0) break;
      out.insert(out.end(), buf, buf + r);
    }
  } catch (const std::bad_alloc &) {
    ::close(fd);
    return SRVERR_NOMEM;
  }
  ::close(fd);
  return SRV_OK;
}

// A temporary file of a save: TARGET.cvtmpPID.XXXXXX.
constexpr const char kTempMark[] = ".cvtmp";

// The process id after the mark of a temporary name (digits, then the end
// or a dot); 0 when the text after the mark does not parse.
long tempNamePid(const char *digits) {
  char *end = nullptr;
  long pid = std::strtol(digits, &end, 10);
  if (end == digits || pid <= 0 || (*end && *end != '.')) return 0;
  return pid;
}

// Removes the temporary files of saves of target whose process is gone (a
// save killed between its last write and its rename): the name's process
// id answers ESRCH. Files of live processes, and names that do not parse,
// stay.
void sweepStaleTemps(const std::string &target) {
  size_t slash = target.rfind('/');
  std::string folder = slash == std::string::npos ? "." : target.substr(0, slash ? slash : 1);
  std::string prefix = (slash == std::string::npos ? target : target.substr(slash + 1)) + kTempMark;
  DIR *dir = ::opendir(folder.c_str());
  if (!dir) return;
  while (const dirent *e = ::readdir(dir)) {
    if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) != 0) continue;
    long pid = tempNamePid(e->d_name + prefix.size());
    if (!pid) continue;
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    ::unlink((folder + "/" + e->d_name).c_str());
  }
  ::closedir(dir);
}

// Syncs the folder that holds path, so that a rename in it is durable.
void syncFolderOf(const std::string &path) {
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : path.substr(0, slash ? slash : 1);
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

} // namespace

namespace srv {

bool isSaveTemporaryName(const char *name, long *pid) {
  if (!name) return false;
  // The last mark counts: a target's own name may hold the mark too.
  const char *mark = nullptr;
  for (const char *at = std::strstr(name, kTempMark); at; at = std::strstr(at + 1, kTempMark)) mark = at;
  if (!mark || mark == name) return false;
  long found = tempNamePid(mark + sizeof kTempMark - 1);
  if (!found) return false;
  if (pid) *pid = found;
  return true;
}

} // namespace srv

extern "C" {

uint16_t SrvStreamOpen(SRVSTREAM **stream, HWND window, const char *name, uint16_t mode) {
  if (!stream) return SRVERR_FAILED;
  *stream = nullptr;
  if (!name || !*name) return SRVERR_BADNAME;
  bool reading = (mode & SRVSTREAM_READ) != 0;
  bool writing = (mode & SRVSTREAM_WRITE) != 0;
  // Other mode bits name sources this runtime does not open by name.
  if (reading == writing || (mode & ~(SRVSTREAM_READ | SRVSTREAM_WRITE))) return SRVERR_BADSTREAM;
  char native[4 * SRV_MAXPATH];
  if (SrvPathToNative(name, native, sizeof native) == 0) return SRVERR_BADNAME;

  SRVSTREAM *s = new (std::nothrow) SRVSTREAM;
  if (!s) return SRVERR_NOMEM;
  s->reading = reading;
  s->isFile = true;
  s->window = window;
  if (reading) {
    uint16_t rc = loadFile(native, s->data);
    if (rc) {
      delete s;
      return rc;
    }
  } else {
    s->target = native;
    struct stat st;
    if (::stat(native, &st) == 0) {
      if (S_ISDIR(st.st_mode)) {
        delete s;
        return SRVERR_ACCESS;
      }
      if (::access(native, W_OK) != 0) {
        delete s;
        return SRVERR_READONLY;
      }
      s->fileMode = st.st_mode & 07777;
    } else {
      mode_t mask = ::umask(0);
      ::umask(mask);
      s->fileMode = 0666 & ~mask;
    }
    // The temporary file lives beside the target so that the final
    // rename stays on one file system. Its name carries the writer's
    // process id: one left by a process that died before its rename is
    // swept by the next save of the target.
    sweepStaleTemps(s->target);
    std::string tmpl = s->target + kTempMark + std::to_string(::getpid()) + ".XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back(0);
    int fd = ::mkstemp(buf.data());
    if (fd < 0) {
      uint16_t rc = errnoToStatus(errno, true);
      delete s;
      return rc;
    }
    s->tempFd = fd;
    s->temp = buf.data();
  }
  *stream = s;
  return SRV_OK;
}

uint16_t SrvStreamOpenMemory(SRVSTREAM **stream, const void *data, size_t size, uint16_t mode) {
  if (!stream) return SRVERR_FAILED;
  *stream = nullptr;
  bool reading = (mode & SRVSTREAM_READ) != 0;
  bool writing = (mode & SRVSTREAM_WRITE) != 0;
  if (reading == writing) return SRVERR_BADSTREAM;
  SRVSTREAM *s = new (std::nothrow) SRVSTREAM;
  if (!s) return SRVERR_NOMEM;
  s->reading = reading;
  if (reading && size > 0) {
    if (!data) {
      delete s;
      return SRVERR_FAILED;
    }
    try {
      const auto *p = static_cast<const unsigned char *>(data);
      s->data.assign(p, p + size);
    } catch (const std::bad_alloc &) {
      delete s;
      return SRVERR_NOMEM;
    }
  }
  *stream = s;
  return SRV_OK;
}

uint16_t SrvStreamMemoryData(SRVSTREAM *stream, const void **data, size_t *size) {
  if (!stream || stream->isFile) return SRVERR_BADSTREAM;
  if (data) *data = stream->data.data();
  if (size) *size = stream->data.size();
  return SRV_OK;
}

void SrvStreamAbandon(SRVSTREAM *s) {
  if (s && !s->reading) s->failed = true;
}

uint16_t SrvStreamClose(SRVSTREAM *s) {
  if (!s) return SRVERR_BADSTREAM;
  uint16_t rc = SRV_OK;
  if (!s->reading && s->isFile) {
    if (s->failed)
      rc = SRVERR_WRITE;
    else if (!s->stack.empty())
      rc = SRVERR_BADRECORD;
    if (rc == SRV_OK) {
      if (!writeAll(s->tempFd, s->data.data(), s->data.size()) || ::fsync(s->tempFd) != 0) rc = SRVERR_WRITE;
    }
    if (::close(s->tempFd) != 0 && rc == SRV_OK) rc = SRVERR_WRITE;
    if (rc == SRV_OK && ::rename(s->temp.c_str(), s->target.c_str()) != 0) rc = errnoToStatus(errno, true);
    if (rc != SRV_OK) {
      ::unlink(s->temp.c_str());
    } else {
      ::chmod(s->target.c_str(), s->fileMode);
      syncFolderOf(s->target); // the rename itself reaches the disk
    }
  }
  delete s;
  return rc;
}

uint16_t SrvStreamWrite(SRVSTREAM *stream, const void *buffer, size_t count) {
  return writeBytes(stream, buffer, count);
}

uint16_t SrvStreamRead(SRVSTREAM *s, void *buffer, size_t count) {
  if (!s || !s->reading) return SRVERR_BADSTREAM;
  if (count == 0) return SRV_OK;
  if (!buffer) return SRVERR_FAILED;
  uint16_t rc = checkRead(s, count);
  if (rc) return rc;
  std::memcpy(buffer, s->data.data() + s->pos, count);
  s->pos += count;
  return SRV_OK;
}

uint16_t SrvStreamBeginRecord(SRVSTREAM *s, SRVRECORD *record) {
  if (!s || !record) return SRVERR_BADSTREAM;
  if (!s->reading) {
    if (s->failed) return SRVERR_WRITE;
    if (s->pos != s->data.size()) return SRVERR_BADSTREAM;
    unsigned char hdr[4];
    CvPutLe16(hdr, record->tag);
    CvPutLe16(hdr + 2, 0);
    size_t start = s->pos;
    uint16_t rc = writeBytes(s, hdr, 4);
    if (rc) return rc;
    try {
      s->stack.push_back({start, start + 4, 0, *record});
    } catch (const std::bad_alloc &) {
      s->failed = true;
      return SRVERR_NOMEM;
    }
    record->length = 0;
    return SRV_OK;
  }
  uint16_t rc = checkRead(s, 4);
  if (rc) return rc;
  const unsigned char *p = s->data.data() + s->pos;
  SRVRECORD h{};
  h.tag = CvGetLe16(p);
  h.length = CvGetLe16(p + 2);
  size_t headerSize = 4;
  size_t total = h.length;
  if (h.length == 0) {
    // Long form: the dword length follows.
    size_t saved = s->pos;
    s->pos += 4;
    rc = checkRead(s, 4);
    s->pos = saved;
    if (rc) return rc;
    total = CvGetLe32(p + 4);
    headerSize = 8;
    if (total < 8) return SRVERR_BADRECORD;
    h.longForm = 1;
  } else if (h.length < 4) {
    return SRVERR_BADRECORD;
  }
  rc = checkRead(s, total);
  if (rc) return rc;
  h.totalLength = uint32_t(total);
  h.dataLength = uint32_t(total - headerSize);
  try {
    s->stack.push_back({s->pos, s->pos + headerSize, s->pos + total, h});
  } catch (const std::bad_alloc &) { return SRVERR_NOMEM; }
  s->pos += headerSize;
  *record = h;
  return SRV_OK;
}

uint16_t SrvStreamEndRecord(SRVSTREAM *s, SRVRECORD *record) {
  if (!s || s->stack.empty()) return SRVERR_BADSTREAM;
  SRVSTREAM::Open top = s->stack.back();
  if (s->reading) {
    s->pos = top.end;
    s->stack.pop_back();
    if (record) *record = top.header;
    return SRV_OK;
  }
  if (s->failed) return SRVERR_WRITE;
  size_t total = s->data.size() - top.start;
  SRVRECORD h = top.header;
  if (total <= 0xFFFF) {
    CvPutLe16(s->data.data() + top.start + 2, uint16_t(total));
    h.length = uint16_t(total);
    h.totalLength = uint32_t(total);
    h.dataLength = uint32_t(total - 4);
    h.longForm = 0;
  } else {
    if (total > 0xFFFFFFFFu - 4) {
      s->failed = true;
      return SRVERR_WRITE;
    }
    unsigned char dw[4];
    CvPutLe32(dw, uint32_t(total + 4));
    try {
      s->data.insert(s->data.begin() + std::ptrdiff_t(top.start + 4), dw, dw + 4);
    } catch (const std::bad_alloc &) {
      s->failed = true;
      return SRVERR_NOMEM;
    }
    h.length = 0;
    h.totalLength = uint32_t(total + 4);
    h.dataLength = uint32_t(total - 4);
    h.longForm = 1;
  }
  s->pos = s->data.size();
  s->stack.pop_back();
  if (record) *record = h;
  return SRV_OK;
}

uint16_t SrvStreamRecordData(SRVSTREAM *s, size_t count, const void **data) {
  if (!s || !s->reading || !data) return SRVERR_BADSTREAM;
  uint16_t rc = checkRead(s, count);
  if (rc) return rc;
  *data = s->data.data() + s->pos;
  s->pos += count;
  return SRV_OK;
}

uint32_t SrvStreamRecordRemaining(SRVSTREAM *s) {
  if (!s || s->stack.empty()) return 0;
  const SRVSTREAM::Open &top = s->stack.back();
  if (s->reading) return uint32_t(top.end > s->pos ? top.end - s->pos : 0);
  return uint32_t(s->data.size() - top.contentStart);
}

int SrvStreamRecordDepth(SRVSTREAM *s) { return s ? int(s->stack.size()) : 0; }

uint32_t SrvStreamTell(SRVSTREAM *s) { return s ? uint32_t(s->pos) : 0; }

uint16_t SrvStreamSeek(SRVSTREAM *s, int32_t offset, int origin) {
  if (!s) return SRVERR_BADSTREAM;
  if (!s->reading && !s->stack.empty()) return SRVERR_BADSTREAM;
  size_t low = 0, high = s->data.size();
  if (s->reading && !s->stack.empty()) {
    low = s->stack.back().contentStart;
    high = s->stack.back().end;
  }
  long long base;
  switch (origin) {
  case SEEK_SET: base = 0; break;
  case SEEK_CUR: base = (long long)s->pos; break;
  case SEEK_END: base = (long long)high; break;
  default: return SRVERR_FAILED;
  }
  long long target = base + offset;
  if (target < (long long)low || target > (long long)high)
    return (target > (long long)s->data.size()) ? SRVERR_TRUNCATED : SRVERR_BADRECORD;
  s->pos = size_t(target);
  return SRV_OK;
}

uint32_t SrvStreamSize(SRVSTREAM *s) { return s ? uint32_t(s->data.size()) : 0; }

void SrvStreamSetFormatVersion(SRVSTREAM *s, uint16_t version) {
  if (s) s->formatVersion = version;
}

uint16_t SrvStreamFormatVersion(SRVSTREAM *s) { return s ? s->formatVersion : 0; }

uint16_t SrvStreamWriteRecord(SRVSTREAM *s, uint16_t tag, const void *data, size_t size) {
  SRVRECORD rec{};
  rec.tag = tag;
  if (uint16_t e = SrvStreamBeginRecord(s, &rec)) return e;
  if (size)
    if (uint16_t e = SrvStreamWrite(s, data, size)) return e;
  return SrvStreamEndRecord(s, &rec);
}

// The bounds are those of SrvStreamBeginRecord: a header whose length does
// not fit into what is left is refused before any of its content is handed out.
uint16_t SrvStreamReadRecords(SRVSTREAM *s, uint16_t endTag, SRVRECORDREADER each, void *context) {
  if (!s || !s->reading || !each) return SRVERR_BADSTREAM;
  for (;;) {
    SRVRECORD rec{};
    if (uint16_t e = SrvStreamBeginRecord(s, &rec)) return e;
    if (rec.tag == endTag) return SrvStreamEndRecord(s, &rec);
    const void *data = nullptr;
    if (rec.dataLength)
      if (uint16_t e = SrvStreamRecordData(s, rec.dataLength, &data)) return e;
    if (uint16_t e = each(context, &rec, data)) return e;
    if (uint16_t e = SrvStreamEndRecord(s, &rec)) return e;
  }
}

} // extern "C"
