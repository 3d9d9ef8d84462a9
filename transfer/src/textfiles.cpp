// Temporary files and tables of the text transfers, and code-page
// conversion of text files; see textfiles.h.
#include "textfiles.h"

#include "internal.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <set>
#include <vector>

namespace tran {

namespace {

std::string native(const std::string &path) {
  char buf[SRV_MAXPATH * 3];
  if (!SrvPathToNative(path.c_str(), buf, sizeof buf)) return path;
  return buf;
}

std::string dirOf(const std::string &p) {
  size_t s = p.find_last_of('/');
  return s == std::string::npos ? "." : p.substr(0, s);
}

std::string baseOf(const std::string &p) {
  size_t s = p.find_last_of('/');
  return s == std::string::npos ? p : p.substr(s + 1);
}

// The memo file of a dBASE table ("X.DBF" -> "X.DBT", letter case kept).
std::string memoOf(const std::string &dbf) {
  std::string m = dbf;
  if (m.size() >= 4) {
    char last = m.back();
    m.back() = (last >= 'a' && last <= 'z') ? 't' : 'T';
  }
  return m;
}

} // namespace

bool fileExists(const std::string &path) {
  struct stat st;
  return ::stat(native(path).c_str(), &st) == 0;
}

namespace {

// The first byte of buf whose character toCp lacks, or -1.
long lostAt(const char *buf, size_t n, uint16_t fromCp, uint16_t toCp) {
  for (size_t i = 0; i < n; ++i) {
    char c = buf[i];
    if (static_cast<unsigned char>(c) >= 0x80 && !SrvRecodeBytes(fromCp, toCp, &c, 1)) return long(i);
  }
  return -1;
}

} // namespace

bool recodeFile(const std::string &from, const std::string &to, uint16_t fromCp, uint16_t toCp,
                RecodeLoss *loss) {
  FILE *in = std::fopen(native(from).c_str(), "rb");
  if (!in) return false;
  FILE *out = std::fopen(native(to).c_str(), "wb");
  if (!out) {
    std::fclose(in);
    return false;
  }
  bool ok = true;
  std::vector<char> buf(65536);
  unsigned long line = 1;
  while (ok) {
    size_t got = std::fread(buf.data(), 1, buf.size(), in);
    if (got == 0) break;
    // Single-byte code pages: every byte converts on its own.
    if (!SrvRecodeBytes(fromCp, toCp, buf.data(), got) && loss) {
      // Read the chunk again as it was to find the character and its line.
      std::fseek(in, -long(got), SEEK_CUR);
      if (std::fread(buf.data(), 1, got, in) != got) break;
      long at = lostAt(buf.data(), got, fromCp, toCp);
      loss->byte = at >= 0 ? buf[size_t(at)] : '?';
      loss->line = line + std::count(buf.begin(), buf.begin() + (at >= 0 ? at : 0), '\n');
      ok = false;
      break;
    }
    line += std::count(buf.begin(), buf.begin() + long(got), '\n');
    if (std::fwrite(buf.data(), 1, got, out) != got) ok = false;
  }
  if (std::ferror(in)) ok = false;
  std::fclose(in);
  if (std::fclose(out) != 0) ok = false;
  if (!ok) ::unlink(native(to).c_str());
  return ok;
}

// Whether a name is a temporary sibling of a process that is gone:
// ".~<name>.<pid>.<n>.<ext>" and the files beside it (".LCK", ".cp").
bool staleSibling(const std::string &name) {
  if (name.rfind(".~", 0) != 0) return false;
  // The pid is the first all-digit part after the name, followed by the
  // counter (another all-digit part).
  std::vector<std::string> parts;
  size_t from = 2;
  for (size_t dot; (dot = name.find('.', from)) != std::string::npos; from = dot + 1)
    parts.push_back(name.substr(from, dot - from));
  parts.push_back(name.substr(from));
  auto digits = [](const std::string &s) {
    return !s.empty() && s.size() <= 9 && s.find_first_not_of("0123456789") == std::string::npos;
  };
  for (size_t i = 1; i + 1 < parts.size(); ++i) {
    if (!digits(parts[i]) || !digits(parts[i + 1])) continue;
    pid_t pid = pid_t(std::stol(parts[i]));
    return pid > 0 && pid != getpid() && ::kill(pid, 0) != 0 && errno == ESRCH;
  }
  return false;
}

// Removes, once per directory and process, what killed transfers left.
void sweepStaleSiblings(const std::string &dir) {
  static std::set<std::string> swept;
  if (!swept.insert(dir).second) return;
  DIR *d = ::opendir(native(dir).c_str());
  if (!d) return;
  std::vector<std::string> stale;
  while (dirent *e = ::readdir(d))
    if (staleSibling(e->d_name)) stale.push_back(e->d_name);
  ::closedir(d);
  for (const std::string &n : stale) ::unlink((native(dir) + "/" + n).c_str());
}

std::string siblingPath(const std::string &target, const std::string &ext) {
  static unsigned counter = 0;
  sweepStaleSiblings(dirOf(target));
  std::string base = baseOf(target);
  size_t dot = base.rfind('.');
  if (dot != std::string::npos && dot > 0) base.resize(dot);
  return dirOf(target) + "/.~" + base + "." + std::to_string(getpid()) + "." + std::to_string(++counter) +
         "." + ext;
}

TempFile::~TempFile() {
  if (!path_.empty()) ::unlink(native(path_).c_str());
}

bool TempFile::makeBeside(const std::string &target, const std::string &ext) {
  path_ = siblingPath(target, ext);
  return true;
}

NewTable::NewTable(std::string target, std::string driver)
    : target_(std::move(target)), driver_(std::move(driver)) {
  std::string ext = SrvPathExtension(target_.c_str());
  build_ = siblingPath(target_, ext.empty() ? "db" : ext);
}

NewTable::~NewTable() {
  if (committed_) return;
  ::unlink(native(build_).c_str());
  if (driver_ == ENG_DRV_DBASE) ::unlink(native(memoOf(build_)).c_str());
  ::unlink(native(build_ + ".LCK").c_str());
}

bool NewTable::prepare() { return true; }

uint16_t NewTable::commit() {
  // The engine swaps the table in whole (a dBASE table with its memo file)
  // and refuses while another session holds a lock on the old one.
  uint16_t rc = EngReplaceTable(0, toEngine(target_).c_str(), toEngine(build_).c_str(),
                                driver_.empty() ? nullptr : driver_.c_str());
  if (rc) return rc;
  committed_ = true;
  return 0;
}

NewFile::NewFile(std::string target) : target_(std::move(target)) {
  std::string ext = SrvPathExtension(target_.c_str());
  build_ = siblingPath(target_, ext.empty() ? "txt" : ext);
}

NewFile::~NewFile() {
  if (!committed_) ::unlink(native(build_).c_str());
}

bool NewFile::create() {
  FILE *f = CreateTransferFile(build_.c_str(), 0);
  if (!f) return false;
  return std::fclose(f) == 0;
}

bool NewFile::recode(uint16_t fromCp, uint16_t toCp, RecodeLoss *loss) {
  if (fromCp == toCp) return true;
  std::string tmp = build_ + ".cp";
  if (!recodeFile(build_, tmp, fromCp, toCp, loss)) return false;
  return ::rename(native(tmp).c_str(), native(build_).c_str()) == 0;
}

bool NewFile::commit() {
  // The new file keeps the mode of the file it replaces.
  struct stat st;
  if (::stat(native(target_).c_str(), &st) == 0) ::chmod(native(build_).c_str(), st.st_mode & 07777);
  if (::rename(native(build_).c_str(), native(target_).c_str()) != 0) return false;
  committed_ = true;
  return true;
}

} // namespace tran
