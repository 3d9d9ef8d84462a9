// Journaled replacement of a table's files; see dbf_replace.h.
#include "dbf_replace.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "file_io.h"

namespace kavro::dbf {

namespace {

// A bare name gives "." and a file in the root keeps the slash: "T.DBF" gives ".", "/T.DBF" gives
// "/", "/d/T.DBF" gives "/d".
std::string dir_of(const std::string &path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

std::string base_of(const std::string &path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Tab and newline separate the journal's fields and lines, and a slash would lead out of the
// directory, so a name holding one of them is refused.
bool plain_name(const std::string &n) {
  return !n.empty() && n != "." && n != ".." && n.find('/') == std::string::npos &&
         n.find('\t') == std::string::npos && n.find('\n') == std::string::npos;
}

// Makes renames and new names in the directory durable, as far as the system allows: a failure
// here is not reported.
void sync_dir(const std::string &dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

DbfStatus sync_file(const std::string &path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return DbfStatus::fail(io_code_of(errno), path + ": " + fileio::errno_text());
  fileio::Fd guard(fd);
  if (::fsync(fd) != 0) return DbfStatus::fail(io_code_of(errno), path + ": " + fileio::errno_text());
  return {};
}

// One journal line per move: "<from>\t<to>\n", from "-" for a removal.
void apply(const std::string &dir, const std::string &from, const std::string &to) {
  std::string target = dir + "/" + to;
  if (from == "-") {
    ::unlink(target.c_str());
    return;
  }
  std::string source = dir + "/" + from;
  // A source that is gone was renamed by an earlier, interrupted run, so the target already holds
  // the new file.
  if (fileio::file_exists(source)) ::rename(source.c_str(), target.c_str());
}

} // namespace

std::string replace_journal_path(const std::string &target) {
  return dir_of(target) + "/.~" + base_of(target) + ".swap";
}

DbfStatus replace_files(const std::string &target, const std::vector<FileMove> &moves) {
  const std::string dir = dir_of(target);
  std::string journal;
  std::vector<std::pair<std::string, std::string>> steps;
  for (const FileMove &m : moves) {
    bool present = !m.from.empty() && fileio::file_exists(m.from);
    if (present) {
      // The data must be on disk before the journal names the file, since finish_replace moves it
      // without looking at its content.
      if (DbfStatus st = sync_file(m.from); !st) return st;
    }
    std::string from = present ? base_of(m.from) : "-", to = base_of(m.to);
    // Directories are compared as text, so "/d" and "/d/." count as different.
    if (dir_of(m.to) != dir || (present && dir_of(m.from) != dir) || !plain_name(from) || !plain_name(to))
      return DbfStatus::fail(DbfCode::bad_value, target + ": files of a replacement in other directories");
    journal += from + "\t" + to + "\n";
    steps.emplace_back(from, to);
  }
  std::string err;
  const std::string jpath = replace_journal_path(target);
  // No file of the table has changed yet, so a failure up to here leaves the old group whole.
  if (!fileio::replace_file(jpath, journal, &err)) return DbfStatus::fail(io_code_of(errno), err);
  // The journal's name must be durable before the first rename, or a crash could leave some files
  // moved and no record of the rest.
  sync_dir(dir);
  for (const auto &s : steps) apply(dir, s.first, s.second);
  sync_dir(dir);
  ::unlink(jpath.c_str());
  return {};
}

bool finish_replace(const std::string &target) {
  const std::string jpath = replace_journal_path(target);
  int fd = ::open(jpath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  fileio::Fd guard(fd);
  int64_t size = fileio::file_size(fd);
  std::string text(size > 0 && size < 65536 ? size_t(size) : 0, '\0');
  if (!text.empty() && !fileio::read_at(fd, text.data(), text.size(), 0)) text.clear();
  const std::string dir = dir_of(target);
  std::vector<std::pair<std::string, std::string>> steps;
  size_t pos = 0;
  // The final newline shows that the last line is whole, and it lets the search for '\n' below
  // succeed on every pass.
  bool good = !text.empty() && text.back() == '\n';
  while (good && pos < text.size()) {
    size_t tab = text.find('\t', pos), nl = text.find('\n', pos);
    if (tab == std::string::npos || tab > nl) {
      good = false;
      break;
    }
    std::string from = text.substr(pos, tab - pos), to = text.substr(tab + 1, nl - tab - 1);
    good = (from == "-" || plain_name(from)) && plain_name(to);
    steps.emplace_back(from, to);
    pos = nl + 1;
  }
  // Moves start only after the whole journal has parsed, so one bad line means that none of them
  // is made.
  if (good)
    for (const auto &s : steps) apply(dir, s.first, s.second);
  sync_dir(dir);
  ::unlink(jpath.c_str());
  // True says that a journal was found, also when its content was refused.
  return true;
}

} // namespace kavro::dbf
