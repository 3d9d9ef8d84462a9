// Writes records to a delimited or fixed-column text file.
//
// Records go to a temporary file beside the target, which starts as a copy
// of the target's present contents; commit() syncs it and renames it over
// the target. Until then the target is untouched, so a failed or abandoned
// write leaves the old file as it was. Lines end in CR LF.
//   delimited: fields joined by the separator; a field marked for quoting
//     (or every field with quote_all) is enclosed in the quote character with
//     quotes inside doubled. Without a quote character nothing is quoted.
//   fixed: each value placed at its column and padded with spaces to its
//     width (numbers right-aligned), cut when longer; gaps are spaces.
#pragma once

#include <string>
#include <vector>

#include "../dbf/file_io.h"
#include "text_format.h"

namespace kavro::text {

struct TextCell {
  std::string text;
  bool quote = false;       // text-like value: quoted when a quote is set
  bool right_align = false; // fixed layouts: numbers
};

class TextWriter {
 public:
  bool open(const std::string &path, const TextOptions &options, std::string *err);
  void set_layout(std::vector<TextColumn> columns) { columns_ = std::move(columns); }
  bool write(const std::vector<TextCell> &cells, std::string *err);
  bool commit(std::string *err);
  void discard();
  bool is_open() const { return tmp_.fd() >= 0; }
  bool pending() const { return is_open(); }

  // One record as the writer puts it into the file, without the line end.
  std::string format(const std::vector<TextCell> &cells) const;

 private:
  // Appends the record's line (without its end) to *out.
  void append_record(const std::vector<TextCell> &cells, std::string *out) const;
  bool flush_buffer(std::string *err);

  fileio::TempFile tmp_;
  std::string path_;
  TextOptions opt_;
  std::vector<TextColumn> columns_;
  std::string out_;
  uint64_t off_ = 0;
};

} // namespace kavro::text
