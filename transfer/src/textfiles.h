// Files of a text transfer: temporary files and tables beside their
// targets that take the target's name only when complete, and the
// conversion of a text file between its code page and its table's.
#pragma once

#include <cvnrtran.h>

#include <string>

namespace tran {

bool fileExists(const std::string &path);
// Where a conversion met a character the target page lacks: its line
// (1-based) and its byte in the source page.
struct RecodeLoss {
  unsigned long line = 0; // 0: nothing lost
  char byte = 0;
};

// Copies a file converting its text between code pages (the host runtime's
// byte tables). False on a read or write error, and, when `loss` is given,
// at the first character the target lacks (noted there; the copy is
// removed); without it such characters become '?'.
bool recodeFile(const std::string &from, const std::string &to, uint16_t fromCp, uint16_t toCp,
                RecodeLoss *loss = nullptr);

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
  // when they are the same); false on an error or at a character the
  // target lacks (then noted in `loss`).
  bool recode(uint16_t fromCp, uint16_t toCp, RecodeLoss *loss);
  bool commit();

 private:
  std::string target_, build_;
  bool committed_ = false;
};

// Rewrites the file of a delimited import into a scratch file beside the
// table when the scan could not read it as it is: UTF-16 and UTF-8 text
// (by byte-order mark, by the request's charset, or found valid UTF-8 when
// ANSI was asked) become ANSI, lone CRs line ends. *rewritten tells whether
// the scratch file holds the text (the request's charset is then ANSI).
// 0, or the code posted (a character ANSI lacks, bytes invalid in the
// charset).
uint16_t PrepareTextInput(TransferRequest *r, const std::string &filePath, const std::string &tablePath,
                          TempFile *scratch, bool *rewritten);

} // namespace tran
