// Files of a text transfer: temporary files and tables beside their
// targets that take the target's name only when complete, and the
// conversion of a text file between its code page and its table's.
#pragma once

#include <cvnrtran.h>

#include <string>

namespace tran {

bool fileExists(const std::string &path);
// Copies a file converting its text between code pages (the host runtime's
// byte tables); characters the target lacks become '?'. False on a read or
// write error.
bool recodeFile(const std::string &from, const std::string &to, uint16_t fromCp, uint16_t toCp);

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
// (ENGERR_LOCKED while another session holds a lock on the old table); a table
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
  // Converts the written text in place between code pages (nothing to do
  // when they are the same).
  bool recode(uint16_t fromCp, uint16_t toCp);
  bool commit();

 private:
  std::string target_, build_;
  bool committed_ = false;
};

} // namespace tran
