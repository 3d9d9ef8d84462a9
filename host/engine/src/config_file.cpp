/*
 * config_file.cpp - reader and writer of the engine's configuration file
 * (layout and limits in config_file.h).
 *
 * The reader loads the whole file (at most kMaxFileSize bytes) and checks
 * every length against the bytes that are really there before it takes
 * them; the writer builds the bytes in memory and hands them to the file in
 * one temporary file that is renamed over the target.
 */
#include "config_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <win/le.h>

namespace kavro::cfg {

namespace {

// Turns a tree of named nodes and parameters into the bytes of a configuration file and back.
// Reading goes from readConfigFile through parseConfig, which checks the header, to readNode,
// which calls itself for each child and takes its bytes through one Reader. Writing goes through
// serializeConfig and writeNode, which must put the fields down in the same order as readNode
// takes them. Names are compared by sameName both when nodes are looked up and when twins are
// refused.
unsigned char asciiUpper(unsigned char c) {
  return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c;
}

template <class V> auto *findByName(V &v, const std::string &name) {
  for (auto &item : v)
    if (sameName(item.name, name)) return &item;
  // The cast gives the null the same pointer type as &item, const or not, as the auto return
  // needs. v[0] is not evaluated, so an empty list is fine.
  return static_cast<decltype(&v[0])>(nullptr);
}

/* ---- reading ------------------------------------------------------------ */

class Reader {
 public:
  explicit Reader(const std::string &bytes) : p_(bytes), pos_(0) {}
  bool u8(uint8_t &v) {
    if (p_.size() - pos_ < 1) return false;
    v = static_cast<uint8_t>(p_[pos_++]);
    return true;
  }
  bool u16(uint16_t &v) {
    if (p_.size() - pos_ < 2) return false;
    v = CvGetLe16(p_.data() + pos_);
    pos_ += 2;
    return true;
  }
  // Low half first: the bytes 10 02 00 00 give lo 0x0210 and hi 0, together 528.
  bool u32(uint32_t &v) {
    uint16_t lo, hi;
    if (!u16(lo) || !u16(hi)) return false;
    v = lo | static_cast<uint32_t>(hi) << 16;
    return true;
  }
  // A zero byte inside the text makes it false, although the position has already moved; callers
  // give up on the first false.
  bool text(size_t n, std::string &out) {
    if (p_.size() - pos_ < n) return false;
    out.assign(p_, pos_, n);
    pos_ += n;
    return out.find('\0') == std::string::npos;
  }
  size_t pos() const { return pos_; }
  size_t size() const { return p_.size(); }

 private:
  // A reference, so the bytes must outlive the reader. pos_ never passes their size, which keeps
  // size() - pos_ from wrapping.
  const std::string &p_;
  size_t pos_;
};

bool readName(Reader &r, std::string &name, bool allowEmpty) {
  uint8_t n;
  if (!r.u8(n) || n > kMaxName || (!allowEmpty && n == 0)) return false;
  if (!r.text(n, name)) return false;
  return name.empty() ? allowEmpty : validName(name);
}

/* Whether two of the records have names that differ at most in case: the
 * engine finds names without regard to case, so it would see only the first
 * of them (and a writer would merge them). */
template <class T> bool caseTwins(const std::vector<T> &v) {
  for (size_t i = 0; i < v.size(); ++i)
    for (size_t j = i + 1; j < v.size(); ++j)
      if (sameName(v[i].name, v[j].name)) return true;
  return false;
}

// Depth 0 is the root, the one node whose name must be empty; every other node needs a valid name.
bool readNode(Reader &r, Node &node, size_t depth) {
  if (!readName(r, node.name, depth == 0)) return false;
  if (depth == 0 && !node.name.empty()) return false;
  uint16_t count;
  // The limit is checked before the resize, so a bad count cannot ask for a huge list.
  if (!r.u16(count) || count > kMaxParams) return false;
  node.params.resize(count);
  for (Param &p : node.params) {
    uint8_t n;
    if (!readName(r, p.name, false) || !r.u8(n) || n > kMaxValue || !r.text(n, p.value)) return false;
  }
  if (caseTwins(node.params)) return false;
  if (!r.u16(count) || count > kMaxChildren) return false;
  // A node at kMaxDepth may exist but may not have children, which also bounds the recursion.
  if (count && depth >= kMaxDepth) return false;
  node.children.resize(count);
  for (Node &c : node.children)
    if (!readNode(r, c, depth + 1)) return false;
  return !caseTwins(node.children);
}

/* ---- writing ------------------------------------------------------------ */

void putText(std::string &out, const std::string &s, size_t max) {
  // The length goes into one byte, so max must not exceed 255. "NET" is written as 03 4E 45 54.
  size_t n = std::min(s.size(), max);
  out += static_cast<char>(n);
  out.append(s, 0, n);
}

void writeNode(std::string &out, const Node &node) {
  putText(out, node.name, kMaxName);
  size_t params = std::min(node.params.size(), kMaxParams);
  CvAppendLe16(out, static_cast<uint16_t>(params));
  for (size_t i = 0; i < params; ++i) {
    putText(out, node.params[i].name, kMaxName);
    putText(out, node.params[i].value, kMaxValue);
  }
  size_t children = std::min(node.children.size(), kMaxChildren);
  CvAppendLe16(out, static_cast<uint16_t>(children));
  for (size_t i = 0; i < children; ++i) writeNode(out, node.children[i]);
}

// write may take only part of the bytes, so it goes on from done until all are out; an interrupted
// call is repeated.
bool writeAll(int fd, const std::string &bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

} // namespace

// Only a to z are folded; bytes beyond ASCII, such as umlauts, must match exactly.
bool sameName(const std::string &a, const std::string &b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (asciiUpper(static_cast<unsigned char>(a[i])) != asciiUpper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

bool validName(const std::string &name) {
  return !name.empty() && name.size() <= kMaxName && name.find('\\') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

// Null when there is no such child. The pointer leads into the children list and is good only
// until that list changes.
Node *Node::child(const std::string &n) { return findByName(children, n); }
const Node *Node::child(const std::string &n) const { return findByName(children, n); }
Param *Node::param(const std::string &n) { return findByName(params, n); }
const Param *Node::param(const std::string &n) const { return findByName(params, n); }

ENGRESULT parseConfig(const std::string &bytes, Node &root) {
  if (bytes.size() < kHeaderSize || std::memcmp(bytes.data(), kSignature, sizeof kSignature) != 0)
    return ENGERR_CFGINVALID;
  Reader r(bytes);
  std::string sig;
  uint16_t version, reserved;
  uint32_t length;
  if (!r.text(sizeof kSignature, sig) || !r.u16(version) || !r.u16(reserved) || !r.u32(length))
    return ENGERR_CFGINVALID;
  // The stored length counts the bytes after the header: with 528 of them it must be 528. The
  // reserved field is read just to step over it.
  if (version != kFormatVersion || length != bytes.size() - kHeaderSize) return ENGERR_CFGINVALID;
  // Read into a tree of its own, so root keeps its contents when the file is refused. Bytes left
  // over after the root node also make it invalid.
  Node tree;
  if (!readNode(r, tree, 0) || r.pos() != r.size()) return ENGERR_CFGINVALID;
  root = std::move(tree);
  return ENGERR_NONE;
}

ENGRESULT readConfigFile(const std::string &path, Node &root) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return ENGERR_CFGNOTFOUND;
  struct stat sb {};
  // A directory or device counts as not found.
  if (fstat(fd, &sb) != 0 || !S_ISREG(sb.st_mode)) {
    ::close(fd);
    return ENGERR_CFGNOTFOUND;
  }
  if (static_cast<uint64_t>(sb.st_size) > kMaxFileSize) {
    ::close(fd);
    return ENGERR_CFGINVALID;
  }
  std::string bytes(static_cast<size_t>(sb.st_size), '\0');
  size_t got = 0;
  while (got < bytes.size()) {
    ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return ENGERR_CFGNOTFOUND;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  // If the file shrank after fstat, only the bytes really read are kept, and the length check in
  // parseConfig then refuses them.
  bytes.resize(got);
  return parseConfig(bytes, root);
}

std::string serializeConfig(const Node &root) {
  // The body is built first because its size goes into the header.
  std::string body;
  writeNode(body, root);
  std::string out(kSignature, sizeof kSignature);
  CvAppendLe16(out, kFormatVersion);
  CvAppendLe16(out, 0);
  CvAppendLe32(out, static_cast<uint32_t>(body.size()));
  return out + body;
}

ENGRESULT writeConfigFile(const std::string &path, const Node &root) {
  std::string bytes = serializeConfig(root);
  // Beside the target, so the rename stays within one file system; the process id keeps two
  // processes from sharing a temporary file.
  std::string temp = path + ".tmp" + std::to_string(::getpid());
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return ENGERR_CFGWRITE;
  // Synced before the rename, so that the target's name does not come to stand for data that has
  // not reached the disk.
  bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
  // close comes first in the condition so that it runs even after a failed write; its own failure
  // counts too.
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = ::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return ENGERR_CFGWRITE;
  }
  return ENGERR_NONE;
}

} // namespace kavro::cfg
