// Files of a text transfer: temporary files and tables beside their
// targets that take the target's name only when complete, and the
// conversion of OEM text to and from the system's ANSI text.
#pragma once

#include <cvnrtran.h>

#include <string>

namespace tran {

bool fileExists(const std::string &path);
// The OEM code page of a request's text ("CP850" unless the table's
// driver names another OEM page).
const char *oemCodePage(const TransferRequest *r);
// Copies a file converting its text between code pages (iconv names);
// characters the target lacks become '?'. False on a read or write error.
bool recodeFile(const std::string &from, const std::string &to, const char *fromCp, const char *toCp);

// A unique path beside `target` ("<dir>/.~<name>.<pid>.<n>.<ext>"). The
// first call for a directory removes the siblings (and their lock and
// conversion files) of processes that are gone: a killed transfer leaves
// them, and they are never tables of the user.
std::string siblingPath(const std::string &target, const std::string &ext);

// A scratch file removed when the holder goes.
class TempFile {
 public:
  ~TempFile();
  bool makeBeside(const std::string &target, const std::string &ext);
  const std::string &path() const { return path_; }

 private:
  std::string path_;
};

// A table built under a temporary name; commit() gives it the target's
// name (replacing an existing table) and answers 0 or the engine's code
// (0x3302 while another session holds a lock on the old table); a table
// not committed is deleted.
class NewTable {
 public:
  NewTable(std::string target, std::string driver);
  ~NewTable();
  bool prepare();
  const std::string &buildPath() const { return build_; }
  const std::string &driver() const { return driver_; }
  uint16_t commit();

 private:
  std::string target_, driver_, build_;
  bool committed_ = false;
};

// A text file written under a temporary name; commit() renames it over the
// target, else it is removed and the target stays as it was.
class NewFile {
 public:
  explicit NewFile(std::string target);
  ~NewFile();
  bool create();
  const std::string &buildPath() const { return build_; }
  // Converts the written text in place between code pages.
  bool recode(const char *fromCp, const char *toCp);
  bool commit();

 private:
  std::string target_, build_;
  bool committed_ = false;
};

} // namespace tran
