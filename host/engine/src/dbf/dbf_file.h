// A dBASE table file (.DBF): open with validation, create, read and write
// records by record number, soft delete and undelete.
//
// Opening checks the whole structure against the file size before any
// record is touched: header length, record length, record count, field
// descriptors and their widths must agree, or the file is refused as
// corrupt. Records are read and written whole by their 1-based record
// number: one pread, one pwrite. Appending writes the record and the
// end-of-file byte past the last record first and only then raises the
// count in the header, so a failed append leaves the table as it was; a
// batch of appends raises the count once, after its records are synced. A
// new table is written to a temporary file and renamed into place.
//
// Records are raw bytes of record_length(): byte 0 the deletion flag, then
// each field at its offset. The value helpers below turn field bytes into
// values and back; the memo text itself lives in the .DBT (dbt_file.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dbf_format.h"
#include "file_io.h"

namespace kavro::dbf {

// One field as declared in the header.
struct DbfField {
  std::string name;     // up to 11 bytes as stored (upper case when we write)
  char type = 'C';      // C, N, F, D, L, M
  uint8_t length = 0;   // width in bytes, 1..254
  uint8_t decimals = 0; // N and F only
  uint16_t offset = 0;  // byte offset in the record, >= 1 (after the flag)
};

// The header fields a caller may want to see.
struct DbfHeader {
  uint8_t version = kVersionIII;
  uint8_t year = 0, month = 0, day = 0; // last update (year - 1900)
  uint32_t record_count = 0;
  uint16_t header_length = 0;
  uint16_t record_length = 0;
  uint8_t mdx_flag = 0;
  uint8_t language_id = 0;
};

// Which memo form a table with memo fields gets when created.
enum class MemoForm { dbase3, dbase4 };

// What a new table is made of.
struct DbfCreateSpec {
  std::vector<DbfField> fields; // offsets are computed; names are checked
  MemoForm memo_form = MemoForm::dbase3;
  uint8_t language_id = 0;
};

// Checks a field name: 1..10 characters, a letter first, then letters,
// digits and '_'; lower case is accepted and upper-cased into *out.
DbfStatus check_field_name(std::string_view name, std::string *out);
// Checks a field's type, width and decimals.
DbfStatus check_field(const DbfField &f);

// The memo file beside a table: its name with the extension .DBT.
std::string memo_path(const std::string &dbf_path);

class DbfFile {
 public:
  DbfFile() = default;
  DbfFile(const DbfFile &) = delete;
  DbfFile &operator=(const DbfFile &) = delete;
  DbfFile(DbfFile &&) = default;
  DbfFile &operator=(DbfFile &&) = default;

  // Creates the table (and its .DBT when a memo field exists) at path,
  // replacing any file of that name only once the new one is complete.
  static DbfStatus create(const std::string &path, const DbfCreateSpec &spec);

  DbfStatus open(const std::string &path, bool writable);
  void close();
  bool is_open() const { return fd_.valid(); }
  bool writable() const { return writable_; }
  const std::string &path() const { return path_; }

  const DbfHeader &header() const { return header_; }
  const std::vector<DbfField> &fields() const { return fields_; }
  uint32_t record_count() const { return header_.record_count; }
  uint16_t record_length() const { return header_.record_length; }
  bool has_memo_fields() const;
  // The memo form the version byte names (dBASE IV for 0x8B).
  MemoForm memo_form() const;

  // Re-reads the record count from the header (another writer may have
  // appended); refuses a count the file size does not hold.
  DbfStatus refresh();

  // A record of spaces with a live flag.
  std::string blank_record() const;

  // recno is 1-based. The record is record_length() bytes.
  DbfStatus read_record(uint32_t recno, std::string *raw) const;
  DbfStatus write_record(uint32_t recno, std::string_view raw);
  DbfStatus append_record(std::string_view raw, uint32_t *recno);
  DbfStatus set_deleted(uint32_t recno, bool deleted);
  DbfStatus is_deleted(uint32_t recno, bool *deleted) const;

  // A batch of appends: the records go behind the last one as usual, but
  // the header's count stays until end_batch(true), which syncs the
  // records (and memo_fd, when given) and then raises the count once, so
  // a job killed or failed half-way leaves the table as it was.
  // end_batch(false) drops the records written since begin_batch.
  DbfStatus begin_batch();
  DbfStatus end_batch(bool commit, int memo_fd = -1);
  bool in_batch() const { return batch_; }

 private:
  DbfStatus validate(const uint8_t *head, size_t head_len, int64_t size);
  DbfStatus write_header_count();

  fileio::Fd fd_;
  std::string path_;
  bool writable_ = false;
  DbfHeader header_;
  std::vector<DbfField> fields_;
  bool batch_ = false;
  uint32_t batch_start_ = 0; // the header's count when the batch began
};

// ---- field values -------------------------------------------------------
// `raw` is a whole record; f a field of it.

std::string_view field_bytes(std::string_view raw, const DbfField &f);
bool field_is_blank(std::string_view raw, const DbfField &f);
void blank_field(std::string *raw, const DbfField &f);

// C: the text without trailing spaces.
std::string get_char(std::string_view raw, const DbfField &f);
// Stores text left-aligned, padded with spaces; longer text is refused.
DbfStatus put_char(std::string *raw, const DbfField &f, std::string_view text);

// N and F: nullopt for a blank field; bad_value for text that is no number.
DbfStatus get_number(std::string_view raw, const DbfField &f, std::optional<double> *out);
// Right-aligned with the field's decimals; a value that needs more digits
// than the width holds is refused (dBASE would store asterisks).
DbfStatus put_number(std::string *raw, const DbfField &f, double v);

struct DbfDate {
  int year = 0, month = 0, day = 0;
};
// D: nullopt for a blank field; bad_value for digits that are no date.
DbfStatus get_date(std::string_view raw, const DbfField &f, std::optional<DbfDate> *out);
DbfStatus put_date(std::string *raw, const DbfField &f, const DbfDate &d);
bool valid_date(const DbfDate &d);

// L: T t Y y true, F f N n false, ' ' and '?' unknown.
std::optional<bool> get_logical(std::string_view raw, const DbfField &f);
void put_logical(std::string *raw, const DbfField &f, std::optional<bool> v);

// M: the memo's first block, nullopt when the field is blank or 0;
// bad_memo for anything but digits and spaces.
DbfStatus get_memo_block(std::string_view raw, const DbfField &f, std::optional<uint32_t> *out);
void put_memo_block(std::string *raw, const DbfField &f, std::optional<uint32_t> block);

} // namespace kavro::dbf
