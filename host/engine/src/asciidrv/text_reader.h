// Reads records from a delimited or fixed-column text file.
//
// The file is read through a 64 KB buffer, once forward; rewind() starts
// again. Each call yields one record as a list of field texts (bytes as in
// the file, no character-set conversion):
//   delimited: fields split at separators outside quotes; a quoted field
//     loses its quotes and a doubled quote inside becomes one; control
//     characters and spaces before a field are skipped (a separator or tab
//     that is the separator counts as one); anything after a closing quote
//     up to the separator is ignored; a line feed inside quotes belongs to
//     the value; a CR before the line feed is dropped; lines that are empty
//     are skipped. With quote_all only quoted values are taken, unquoted
//     bytes are skipped.
//   fixed: each layout column cut from the line; a line shorter than the
//     layout gives the missing columns empty; trailing spaces are dropped.
// A quote left open at the end of the file is refused (bad_input), as are
// records longer than kMaxLine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "../dbf/file_io.h"
#include "text_format.h"

namespace kavro::text {

enum class ReadResult { record, end, bad_input, io_error };

class TextReader {
 public:
  static constexpr size_t kMaxLine = 16u << 20; // 16 MB per record

  // False with *err set when the file cannot be opened.
  bool open(const std::string &path, const TextOptions &options, std::string *err);
  void close();
  bool is_open() const { return fd_.valid(); }
  void set_layout(std::vector<TextColumn> columns) { columns_ = std::move(columns); }
  // Longest record accepted, in bytes (kMaxLine unless set).
  void set_max_record(size_t n) { max_line_ = n; }
  const TextOptions &options() const { return opt_; }

  // Next record; fields holds its values. `line()` is the file line the
  // record started on (1-based), for error texts.
  ReadResult next(std::vector<std::string> *fields, std::string *err);
  void rewind();
  uint64_t line() const { return record_line_; }
  // File offset and line of the next byte; seek() returns there later.
  uint64_t tell() const { return file_off_ - (len_ - pos_); }
  uint64_t next_line() const { return cur_line_; }
  void seek(uint64_t offset, uint64_t line);

 private:
  int get(); // next byte or -1 at the end; -2 on a read error
  void unget() { --pos_; }
  // Appends the buffered bytes from the read position up to the first that
  // is stop1 or stop2 (or the buffer's end) to *value, as get() would hand
  // them out one by one (line ends counted); answers how many.
  size_t take_run(std::string *value, int stop1, int stop2);
  ReadResult next_delimited(std::vector<std::string> *fields, size_t *count, std::string *err);
  ReadResult next_fixed(std::vector<std::string> *fields, size_t *count, std::string *err);
  // The next value's string in fields (emptied), counted in *count.
  static std::string &slot(std::vector<std::string> *fields, size_t *count);

  fileio::Fd fd_;
  std::string path_;
  TextOptions opt_;
  std::vector<TextColumn> columns_;
  std::string buf_;
  std::string line_; // the line of a fixed record, reused
  size_t pos_ = 0, len_ = 0;
  uint64_t file_off_ = 0; // file offset of buf_[len_]
  uint64_t cur_line_ = 1; // line of the next byte
  uint64_t record_line_ = 0;
  bool io_failed_ = false;
  size_t max_line_ = kMaxLine;
};

} // namespace kavro::text
