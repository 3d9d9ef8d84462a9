// The memo file (.DBT) of a dBASE table.
//
// Block 0 is the header; its first 32 bits name the next free block. A memo
// starts at a block boundary and may span blocks:
//   dBASE III form: the text, then 0x1A 0x1A;
//   dBASE IV form:  FF FF 08 00, a 32-bit length that counts these 8 bytes,
//                   then the text.
// New memos are appended at the next free block and the header is raised
// after the data is written, so a failed write never touches another memo.
// A block number that points at the header or past the end of the file, or
// a dBASE IV block without its signature or with a length past the end, is
// refused; a read never goes past the end of the file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "dbf_file.h"
#include "file_io.h"

namespace kavro::dbf {

class DbtFile {
 public:
  // Writes an empty memo file (header block only) through a temporary file.
  // table_path names the table, whose base name the dBASE IV header keeps.
  static DbfStatus create(const std::string &path, MemoForm form, const std::string &table_path);

  DbfStatus open(const std::string &path, MemoForm form, bool writable);
  void close();
  bool is_open() const { return fd_.valid(); }
  MemoForm form() const { return form_; }
  uint32_t block_size() const { return block_size_; }
  int fd() const { return fd_.get(); }

  DbfStatus read(uint32_t block, std::string *text) const;
  // Stores text as a new memo; *block receives its first block.
  DbfStatus append(std::string_view text, uint32_t *block);

 private:
  fileio::Fd fd_;
  std::string path_;
  MemoForm form_ = MemoForm::dbase3;
  uint32_t block_size_ = kMemoBlockSize;
  bool writable_ = false;
};

} // namespace kavro::dbf
