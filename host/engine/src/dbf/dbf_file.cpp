// dBASE table file: structure checks, record I/O and field values.
#include "dbf_file.h"

#include <cvcalendar.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

#include "dbt_file.h"

namespace kavro::dbf {

namespace {

// Reads errno, so it must be called straight after the failing call, before another library call
// can overwrite it.
DbfStatus io_fail(const std::string &path) {
  return DbfStatus::fail(io_code_of(errno), path + ": " + fileio::errno_text());
}

DbfStatus corrupt(const std::string &path, const std::string &what) {
  return DbfStatus::fail(DbfCode::corrupt, path + ": " + what);
}

bool is_upper_letter(unsigned char c) { return c >= 'A' && c <= 'Z'; }
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

// Gives the local date in the three-byte form of the header. create and write_header_count both
// stamp the table with it.
void today(uint8_t *y, uint8_t *m, uint8_t *d) {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  *y = uint8_t(tm.tm_year); // years since 1900; 2023 is 123
  *m = uint8_t(tm.tm_mon + 1);
  *d = uint8_t(tm.tm_mday);
}

std::string memo_path_for(const std::string &dbf_path) {
  // The memo file has the table's name with the extension .DBT, in the
  // letter case of the table's own extension.
  size_t slash = dbf_path.find_last_of('/');
  size_t dot = dbf_path.find_last_of('.');
  // A dot starts an extension only when it lies behind the last slash, so a dotted directory name
  // is not cut. In "/data.v1/orders" the dot is at 5 and the slash at 8, and the whole path stays
  // the base.
  std::string base = (dot != std::string::npos && (slash == std::string::npos || dot > slash))
                         ? dbf_path.substr(0, dot)
                         : dbf_path;
  // Only the first letter after the dot decides the case: "orders.dbf" pairs with "orders.dbt",
  // while "orders.Dbf" pairs with "orders.DBT".
  bool lower = dot != std::string::npos && dot + 1 < dbf_path.size() &&
               std::islower(static_cast<unsigned char>(dbf_path[dot + 1]));
  return base + (lower ? ".dbt" : ".DBT");
}

} // namespace

std::string memo_path(const std::string &dbf_path) { return memo_path_for(dbf_path); }

// Letters are folded and tested by ASCII range, so the locale has no influence. On failure *out
// keeps its old value, and out may be null when only the verdict is wanted.
DbfStatus check_field_name(std::string_view name, std::string *out) {
  std::string up;
  for (char ch : name) {
    auto c = static_cast<unsigned char>(ch);
    if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
    up.push_back(char(c));
  }
  // The empty test has to stay in front, because up[0] is looked at in the same expression.
  bool good = !up.empty() && up.size() <= kMaxFieldName && is_upper_letter(static_cast<unsigned char>(up[0]));
  for (size_t i = 1; good && i < up.size(); ++i) {
    auto c = static_cast<unsigned char>(up[i]);
    good = is_upper_letter(c) || is_digit(c) || c == '_';
  }
  if (!good)
    return DbfStatus::fail(DbfCode::bad_name, "invalid dBASE field name \"" + std::string(name) + "\"");
  if (out) *out = up;
  return {};
}

// These are the rules for fields that create writes. validate applies its own checks to existing
// files, with a separate width limit for numbers.
DbfStatus check_field(const DbfField &f) {
  auto bad = [&](const char *why) {
    return DbfStatus::fail(DbfCode::bad_field, "field " + f.name + ": " + why);
  };
  switch (f.type) {
  case 'C':
    if (f.length < 1 || f.length > kMaxCharLength) return bad("character width must be 1 to 254");
    if (f.decimals != 0) return bad("character field with decimals");
    break;
  case 'N':
  case 'F':
    if (f.length < 1 || f.length > kMaxNumLength) return bad("numeric width must be 1 to 20");
    // Two places are reserved for the point and one digit before it. Width 5 with 3 decimals
    // passes (3 + 2 = 5, as in "1.234"), width 4 with 3 decimals does not. With 0 decimals no
    // point is stored, so width 1 is enough.
    if (f.decimals > 0 && f.decimals + 2 > f.length) return bad("too many decimals for the width");
    break;
  case 'D':
    if (f.length != kDateLength) return bad("date width must be 8");
    break;
  case 'L':
    if (f.length != kLogicalLength) return bad("logical width must be 1");
    break;
  case 'M':
    if (f.length != kMemoLength) return bad("memo width must be 10");
    break;
  default:
    return DbfStatus::fail(DbfCode::bad_field,
                           "field " + f.name + ": unknown field type '" + std::string(1, f.type) + "'");
  }
  return {};
}

// ---- create -------------------------------------------------------------

DbfStatus DbfFile::create(const std::string &path, const DbfCreateSpec &spec) {
  if (spec.fields.empty()) return DbfStatus::fail(DbfCode::bad_field, path + ": a table needs a field");
  if (spec.fields.size() > kMaxFields)
    return DbfStatus::fail(DbfCode::bad_field, path + ": more than 255 fields");
  std::vector<DbfField> fields;
  // Starts at 1 because byte 0 of a record is the deletion flag. Fields of 20 and 6 bytes get the
  // offsets 1 and 21, and the record is 27 bytes long.
  size_t reclen = 1;
  bool memo = false;
  for (const DbfField &in : spec.fields) {
    DbfField f = in;
    if (DbfStatus st = check_field_name(in.name, &f.name); !st) return st;
    if (f.type >= 'a' && f.type <= 'z') f.type = char(f.type - 'a' + 'A');
    // These three types have one fixed width, so whatever length the caller gave is replaced
    // before check_field sees it.
    if (f.type == 'D') f.length = kDateLength;
    if (f.type == 'L') f.length = kLogicalLength;
    if (f.type == 'M') f.length = kMemoLength;
    if (DbfStatus st = check_field(f); !st) return st;
    // Compares the upper-cased names, so "Name" and "NAME" count as duplicates.
    for (const DbfField &g : fields)
      if (g.name == f.name)
        return DbfStatus::fail(DbfCode::bad_name, "duplicate field name \"" + f.name + "\"");
    // Taken before the field's own length is added. Even 255 fields of 254 bytes plus the flag
    // come to 64771, so the offset fits 16 bits.
    f.offset = uint16_t(reclen);
    reclen += f.length;
    memo = memo || f.type == 'M';
    fields.push_back(f);
  }
  if (reclen > 0xFFFF) return DbfStatus::fail(DbfCode::bad_field, path + ": record too long");
  // The last byte is the terminator behind the descriptors. With the format's 32-byte header and
  // 32-byte descriptors, two fields give 32 + 64 + 1 = 97.
  size_t headlen = kHeaderSize + kFieldDescSize * fields.size() + 1;

  // Filling with zeros matters: reserved header bytes stay 0, and the rest of each name slot
  // becomes the zero that ends the name for validate. The extra byte holds the end-of-file mark of
  // the empty table.
  std::string data(headlen + 1, '\0');
  auto *h = reinterpret_cast<uint8_t *>(data.data());
  // The version byte is the only record of the memo form, and memo_form() reads it back from
  // there. Without a memo field the requested form is ignored.
  h[kOffVersion] = !memo                                ? kVersionIII
                   : spec.memo_form == MemoForm::dbase4 ? kVersionIVMemo
                                                        : kVersionIIIMemo;
  today(&h[kOffYear], &h[kOffMonth], &h[kOffDay]);
  CvPutLe32(h + kOffRecordCount, 0);
  CvPutLe16(h + kOffHeaderLength, uint16_t(headlen));
  CvPutLe16(h + kOffRecordLength, uint16_t(reclen));
  h[kOffLanguage] = spec.language_id;
  for (size_t i = 0; i < fields.size(); ++i) {
    uint8_t *d = h + kHeaderSize + i * kFieldDescSize;
    // Copies no terminating zero. The name check has limited the name to 10 characters, so at
    // least one zero of the 11-byte slot remains.
    std::memcpy(d, fields[i].name.data(), fields[i].name.size());
    d[kFieldOffType] = uint8_t(fields[i].type);
    d[kFieldOffLength] = fields[i].length;
    d[kFieldOffDecimals] = fields[i].decimals;
  }
  h[headlen - 1] = kHeaderTerminator;
  h[headlen] = kEndOfFile;

  std::string err;
  if (memo) {
    // The memo file comes first, so a failure here returns before anything at the table's own path
    // has been replaced.
    if (DbfStatus st = DbtFile::create(memo_path_for(path), spec.memo_form, path); !st) return st;
  }
  if (!fileio::replace_file(path, data, &err)) return DbfStatus::fail(io_code_of(errno), err);
  return {};
}

// ---- open ---------------------------------------------------------------

DbfStatus DbfFile::open(const std::string &path, bool writable) {
  // Whatever was open is given up first, so after a failed open the object is closed and does not
  // still show the previous table.
  close();
  int fd = ::open(path.c_str(), writable ? O_RDWR : O_RDONLY);
  if (fd < 0) {
    if (errno == ENOENT) return DbfStatus::fail(DbfCode::not_found, path + ": no such table");
    return io_fail(path);
  }
  // The guard owns the descriptor through every early return below. It moves into fd_ only after
  // validation, so is_open() stays false for a refused file.
  fileio::Fd guard(fd);
  int64_t size = fileio::file_size(fd);
  if (size < 0) return io_fail(path);
  if (size < int64_t(kHeaderSize)) return corrupt(path, "file shorter than the table header");
  uint8_t head[kHeaderSize];
  if (!fileio::read_at(fd, head, kHeaderSize, 0)) return io_fail(path);
  uint16_t headlen = CvGetLe16(head + kOffHeaderLength);
  // The header must hold at least its fixed part and a terminator. Bounding it by the file size
  // also keeps the read below inside the file.
  if (headlen < kHeaderSize + 1 || int64_t(headlen) > size)
    return corrupt(path, "header length " + std::to_string(headlen) + " does not fit the file");
  std::string all(headlen, '\0');
  if (!fileio::read_at(fd, all.data(), headlen, 0)) return io_fail(path);
  // Set before validation because validate puts path_ into its messages. It is cleared again if
  // the file is refused.
  path_ = path;
  if (DbfStatus st = validate(reinterpret_cast<const uint8_t *>(all.data()), headlen, size); !st) {
    path_.clear();
    fields_.clear();
    return st;
  }
  fd_ = std::move(guard);
  writable_ = writable;
  return {};
}

// Works on local copies and assigns header_ and fields_ only at the end, once every check has
// passed. Record I/O later relies on these checks for its offsets.
DbfStatus DbfFile::validate(const uint8_t *head, size_t headlen, int64_t size) {
  DbfHeader h;
  h.version = head[kOffVersion];
  // The known foreign formats are told apart before the general version test, so the caller gets a
  // specific code for them instead of plain unsupported.
  if (h.version == kVersionDbase7 || h.version == kVersionDbase7Memo)
    return DbfStatus::fail(DbfCode::dbase7, path_ + ": a dBASE 7 table");
  for (uint8_t fox : kVersionFoxPro)
    if (h.version == fox) return DbfStatus::fail(DbfCode::foxpro, path_ + ": a FoxPro table");
  if (h.version != kVersionIII && h.version != kVersionIIIMemo && h.version != kVersionIVMemo) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", h.version);
    return DbfStatus::fail(DbfCode::unsupported,
                           path_ + ": not a dBASE III/IV table (version byte " + buf + ")");
  }
  h.year = head[kOffYear];
  h.month = head[kOffMonth];
  h.day = head[kOffDay];
  h.record_count = CvGetLe32(head + kOffRecordCount);
  h.header_length = uint16_t(headlen);
  h.record_length = CvGetLe16(head + kOffRecordLength);
  h.mdx_flag = head[kOffMdxFlag];
  h.language_id = head[kOffLanguage];

  std::vector<DbfField> fields;
  size_t pos = kHeaderSize;
  bool terminated = false;
  // Kept in 32 bits so that the sum cannot wrap before it is compared with the record length. That
  // comparison runs for each field, so the next field's offset fits the 16 bits it is stored in.
  uint32_t offset = 1;
  // Only the terminator byte ends this loop well. Reaching the header's end, or having less than a
  // whole descriptor left, leaves terminated false and the file is refused.
  while (pos < headlen) {
    if (head[pos] == kHeaderTerminator) {
      terminated = true;
      break;
    }
    if (pos + kFieldDescSize > headlen) break;
    const uint8_t *d = head + pos;
    DbfField f;
    // A stored name may fill its whole slot without a zero byte, so the scan is bounded by the
    // slot as well.
    size_t n = 0;
    while (n < kFieldNameBytes && d[n] != 0) ++n;
    f.name.assign(reinterpret_cast<const char *>(d), n);
    f.type = char(d[kFieldOffType]);
    f.length = d[kFieldOffLength];
    f.decimals = d[kFieldOffDecimals];
    f.offset = uint16_t(offset);
    if (f.name.empty()) return corrupt(path_, "field " + std::to_string(fields.size() + 1) + " has no name");
    if (f.length == 0) return corrupt(path_, "field " + f.name + " has width 0");
    switch (f.type) {
    case 'C':
    case 'N':
    case 'F':
    case 'D':
    case 'L':
    case 'M': break;
    default:
      return DbfStatus::fail(DbfCode::unsupported, path_ + ": field " + f.name +
                                                       " has the unsupported type '" +
                                                       std::string(1, f.type) + "'");
    }
    if ((f.type == 'N' || f.type == 'F') && f.length > kMaxReadNumLength)
      return corrupt(path_, "numeric field " + f.name + " wider than " + std::to_string(kMaxReadNumLength));
    if (f.type == 'M' && f.length != kMemoLength)
      return corrupt(path_, "memo field " + f.name + " is not 10 wide");
    if (f.type == 'L' && f.length != 1) return corrupt(path_, "logical field " + f.name + " is not 1 wide");
    if (f.type == 'D' && f.length != kDateLength)
      return corrupt(path_, "date field " + f.name + " is not 8 wide");
    if (fields.size() == kMaxFields)
      return DbfStatus::fail(DbfCode::too_large,
                             path_ + ": more than " + std::to_string(kMaxFields) + " fields");
    // Only a sum beyond the record length is refused. A record longer than its fields is accepted,
    // and the bytes behind the last field belong to none.
    offset += f.length;
    if (offset > h.record_length)
      return corrupt(path_,
                     "field " + f.name + " lies beyond the record length " + std::to_string(h.record_length));
    fields.push_back(std::move(f));
    pos += kFieldDescSize;
  }
  if (!terminated) return corrupt(path_, "field descriptors are not terminated");
  if (fields.empty()) return corrupt(path_, "the table has no fields");
  // Computed in 64 bits, since count times length can exceed 32. A header of 97 bytes and 10
  // records of 27 need 367 bytes. The end-of-file byte is not demanded, and a longer file is
  // accepted.
  uint64_t need = uint64_t(headlen) + uint64_t(h.record_count) * h.record_length;
  if (need > uint64_t(size))
    return corrupt(path_, "record count " + std::to_string(h.record_count) + " needs " +
                              std::to_string(need) + " bytes, the file has " + std::to_string(size));
  header_ = h;
  fields_ = std::move(fields);
  return {};
}

void DbfFile::close() {
  fd_.reset();
  path_.clear();
  fields_.clear();
  // The count falls back to 0, so on a closed table the functions that take a record number refuse
  // every number before they use the descriptor.
  header_ = DbfHeader{};
  writable_ = false;
}

bool DbfFile::has_memo_fields() const {
  for (const DbfField &f : fields_)
    if (f.type == 'M') return true;
  return false;
}

// Any version byte other than the dBASE IV memo one answers dbase3, also for a table without memo
// fields. Ask has_memo_fields() first when that matters.
MemoForm DbfFile::memo_form() const {
  return header_.version == kVersionIVMemo ? MemoForm::dbase4 : MemoForm::dbase3;
}

DbfStatus DbfFile::refresh() {
  if (!fd_.valid()) return DbfStatus::fail(DbfCode::io_error, "table is not open");
  if (batch_) return {}; // the header keeps the count of before the batch
  uint8_t b[4];
  if (!fileio::read_at(fd_.get(), b, 4, kOffRecordCount)) return io_fail(path_);
  uint32_t count = CvGetLe32(b);
  int64_t size = fileio::file_size(fd_.get());
  if (size < 0) return io_fail(path_);
  // Tested before the count is stored, so a bad count on disk leaves the last good one in use.
  if (uint64_t(header_.header_length) + uint64_t(count) * header_.record_length > uint64_t(size))
    return corrupt(path_, "record count does not fit the file");
  header_.record_count = count;
  return {};
}

// The space in byte 0 doubles as the live flag, so the result can be appended once its fields are
// filled.
std::string DbfFile::blank_record() const { return std::string(header_.record_length, ' '); }

DbfStatus DbfFile::read_record(uint32_t recno, std::string *raw) const {
  // The limit is the count held in memory. Records appended by another writer become readable only
  // after refresh().
  if (recno < 1 || recno > header_.record_count)
    return DbfStatus::fail(DbfCode::no_record, path_ + ": no record " + std::to_string(recno));
  raw->resize(header_.record_length);
  // Record numbers start at 1, hence the minus 1. With a header of 97 and records of 27 bytes,
  // record 3 starts at 97 + 2 * 27 = 151.
  uint64_t off = header_.header_length + uint64_t(recno - 1) * header_.record_length;
  // Cleared so that a read that merely came up short can be told from a system error: if errno is
  // still 0 afterwards, the file ended too early.
  errno = 0;
  if (!fileio::read_at(fd_.get(), raw->data(), raw->size(), off)) {
    if (errno == 0) return corrupt(path_, "record beyond the end of the file");
    return io_fail(path_);
  }
  return {};
}

DbfStatus DbfFile::write_record(uint32_t recno, std::string_view raw) {
  if (!writable_) return DbfStatus::fail(DbfCode::read_only, path_ + ": opened for reading only");
  // A longer buffer would run into the next record, and a shorter one would leave old bytes at the
  // end of this one. The header's date is not touched by a rewrite.
  if (raw.size() != header_.record_length)
    return DbfStatus::fail(DbfCode::bad_value, path_ + ": record of the wrong length");
  if (recno < 1 || recno > header_.record_count)
    return DbfStatus::fail(DbfCode::no_record, path_ + ": no record " + std::to_string(recno));
  uint64_t off = header_.header_length + uint64_t(recno - 1) * header_.record_length;
  if (!fileio::write_at(fd_.get(), raw.data(), raw.size(), off)) return io_fail(path_);
  return {};
}

DbfStatus DbfFile::append_record(std::string_view raw, uint32_t *recno) {
  if (!writable_) return DbfStatus::fail(DbfCode::read_only, path_ + ": opened for reading only");
  if (raw.size() != header_.record_length)
    return DbfStatus::fail(DbfCode::bad_value, path_ + ": record of the wrong length");
  // Picks up records another writer has appended, so the new one goes behind them. Within a batch
  // this returns at once, because the count in memory is then ahead of the one on disk.
  if (DbfStatus st = refresh(); !st) return st;
  if (header_.record_count == 0xFFFFFFFFu)
    return DbfStatus::fail(DbfCode::bad_value, path_ + ": table is full");
  // The record and the end-of-file byte go past the current last record;
  // until the header says so, readers do not see it.
  std::string buf(raw);
  buf.push_back(char(kEndOfFile));
  // This is where the old end-of-file byte stands, and the new record overwrites it. With 2
  // records of 27 bytes behind a header of 97 that is offset 151.
  uint64_t off = header_.header_length + uint64_t(header_.record_count) * header_.record_length;
  if (!fileio::write_at(fd_.get(), buf.data(), buf.size(), off)) return io_fail(path_);
  header_.record_count++;
  // In a batch only the count in memory rises, which is enough to place the next record. end_batch
  // brings the header up to date.
  if (batch_) {
    if (recno) *recno = header_.record_count;
    return {};
  }
  if (DbfStatus st = write_header_count(); !st) {
    // Takes the step back so that memory again agrees with the header, and the next append reuses
    // the same place.
    header_.record_count--;
    return st;
  }
  if (recno) *recno = header_.record_count;
  return {};
}

DbfStatus DbfFile::write_header_count() {
  // The three date bytes and the four count bytes are neighbours in the header, so one write
  // updates both.
  uint8_t b[7];
  today(&b[0], &b[1], &b[2]);
  CvPutLe32(b + 3, header_.record_count);
  if (!fileio::write_at(fd_.get(), b, sizeof b, kOffYear)) return io_fail(path_);
  header_.year = b[0];
  header_.month = b[1];
  header_.day = b[2];
  return {};
}

DbfStatus DbfFile::begin_batch() {
  // Succeeds without doing anything on a read-only table or inside a running batch, so a second
  // begin does not move batch_start_.
  if (!writable_ || batch_) return {};
  // Must come before batch_ is set, because refresh() skips the disk during a batch and
  // batch_start_ would then rest on an old count.
  if (DbfStatus st = refresh(); !st) return st;
  batch_ = true;
  batch_start_ = header_.record_count;
  return {};
}

DbfStatus DbfFile::end_batch(bool commit, int memo_fd) {
  if (!batch_) return {};
  batch_ = false;
  // Nothing was appended, so there is nothing to sync or to cut, whether committing or not.
  if (header_.record_count == batch_start_) return {};
  DbfStatus result;
  // The order is table sync, memo sync if a descriptor was given, count, then a second table sync
  // for the count itself. A failure at any step leaves its error in result and falls through to
  // the rollback below.
  if (commit) {
    // Records and memos are on the disk before the count that shows them.
    if (::fsync(fd_.get()) != 0 || (memo_fd >= 0 && ::fsync(memo_fd) != 0))
      result = io_fail(path_);
    else if (result = write_header_count(); result && ::fsync(fd_.get()) != 0)
      result = io_fail(path_);
    if (result) return {};
  }
  // The records behind the old count go: the file ends after the old last
  // record as before. Should that fail, the old count still hides them.
  uint64_t end = header_.header_length + uint64_t(batch_start_) * header_.record_length;
  // Has to be put back before the next call, which writes this very value. The header may already
  // hold the new count if only the last sync failed.
  header_.record_count = batch_start_;
  write_header_count();
  char eof = char(kEndOfFile);
  // The mark is written first and the cut follows only if that worked. With 2 old records of 27
  // bytes and a header of 97, the mark goes to offset 151 and the file becomes 152 bytes long.
  if (fileio::write_at(fd_.get(), &eof, 1, end)) {
    int rc = ::ftruncate(fd_.get(), off_t(end + 1));
    (void)rc;
  }
  // Still a success when the caller asked for the rollback. After a failed commit it carries the
  // error that caused it.
  return result;
}

// Changes the flag byte alone, so the field contents survive and clearing the flag brings the
// record back unchanged.
DbfStatus DbfFile::set_deleted(uint32_t recno, bool deleted) {
  if (!writable_) return DbfStatus::fail(DbfCode::read_only, path_ + ": opened for reading only");
  if (recno < 1 || recno > header_.record_count)
    return DbfStatus::fail(DbfCode::no_record, path_ + ": no record " + std::to_string(recno));
  char flag = deleted ? kDeletedFlag : kLiveFlag;
  uint64_t off = header_.header_length + uint64_t(recno - 1) * header_.record_length;
  if (!fileio::write_at(fd_.get(), &flag, 1, off)) return io_fail(path_);
  return {};
}

DbfStatus DbfFile::is_deleted(uint32_t recno, bool *deleted) const {
  if (recno < 1 || recno > header_.record_count)
    return DbfStatus::fail(DbfCode::no_record, path_ + ": no record " + std::to_string(recno));
  char flag = 0;
  uint64_t off = header_.header_length + uint64_t(recno - 1) * header_.record_length;
  if (!fileio::read_at(fd_.get(), &flag, 1, off)) return io_fail(path_);
  *deleted = flag == kDeletedFlag;
  return {};
}

// ---- field values -------------------------------------------------------

std::string_view field_bytes(std::string_view raw, const DbfField &f) {
  // A field that does not fit the buffer yields an empty view instead of an exception. The readers
  // then see it as empty text, a blank number or date, or an unknown logical.
  if (size_t(f.offset) + f.length > raw.size()) return {};
  return raw.substr(f.offset, f.length);
}

// Zero bytes count as blank like spaces, and so does a field that lies outside the buffer.
bool field_is_blank(std::string_view raw, const DbfField &f) {
  for (char c : field_bytes(raw, f))
    if (c != ' ' && c != '\0') return false;
  return true;
}

void blank_field(std::string *raw, const DbfField &f) {
  if (size_t(f.offset) + f.length <= raw->size()) raw->replace(f.offset, f.length, f.length, ' ');
}

// Trims the end only, so leading spaces are kept: "  ab  " gives "  ab".
std::string get_char(std::string_view raw, const DbfField &f) {
  std::string_view b = field_bytes(raw, f);
  size_t n = b.size();
  while (n > 0 && (b[n - 1] == ' ' || b[n - 1] == '\0')) --n;
  return std::string(b.substr(0, n));
}

// Only the text length is checked here, so raw has to be a whole record of the table the field
// belongs to. Padding to the full width clears what a longer earlier value left behind.
DbfStatus put_char(std::string *raw, const DbfField &f, std::string_view text) {
  if (text.size() > f.length)
    return DbfStatus::fail(DbfCode::bad_value, "text longer than the field " + f.name);
  std::string v(text);
  v.resize(f.length, ' ');
  raw->replace(f.offset, f.length, v);
  return {};
}

DbfStatus get_number(std::string_view raw, const DbfField &f, std::optional<double> *out) {
  std::string_view b = field_bytes(raw, f);
  size_t i = 0, n = b.size();
  while (i < n && (b[i] == ' ' || b[i] == '\0')) ++i;
  while (n > i && (b[n - 1] == ' ' || b[n - 1] == '\0')) --n;
  if (i == n) {
    *out = std::nullopt;
    return {};
  }
  std::string s(b.substr(i, n - i));
  // Some writers use a comma as the decimal mark.
  for (char &c : s)
    if (c == ',') c = '.';
  // The scan accepts a sign only in front and at most one point. As commas have become points by
  // now, "1,234.5" has two of them and is refused.
  bool ok = true, digit = false, dot = false;
  for (size_t k = 0; k < s.size() && ok; ++k) {
    char c = s[k];
    if (c >= '0' && c <= '9')
      digit = true;
    else if (c == '.' && !dot)
      dot = true;
    else if ((c == '-' || c == '+') && k == 0) {
    } else if ((c == 'e' || c == 'E') && digit && f.type == 'F') {
      // exponent form of float fields
      size_t e = k + 1;
      // Checks the whole exponent in one go. In an F field "1.5E+3" passes and gives 1500, while
      // the same text in an N field is refused.
      if (e < s.size() && (s[e] == '-' || s[e] == '+')) ++e;
      if (e == s.size()) ok = false;
      for (; e < s.size() && ok; ++e) ok = s[e] >= '0' && s[e] <= '9';
      // Ends the outer loop, since the exponent has been checked to its last character.
      k = s.size();
    } else
      ok = false;
  }
  // The digit flag catches texts such as "-" or ".", which pass the scan but hold no number.
  if (!ok || !digit) {
    // A field of asterisks is dBASE's mark of an overflow: no value.
    bool stars = s.find_first_not_of('*') == std::string::npos;
    if (stars) {
      *out = std::nullopt;
      return {};
    }
    return DbfStatus::fail(DbfCode::bad_value, "field " + f.name + " holds no number: \"" + s + "\"");
  }
  *out = std::strtod(s.c_str(), nullptr);
  return {};
}

DbfStatus put_number(std::string *raw, const DbfField &f, double v) {
  // Infinity and NaN would be formatted as words, which get_number could not read back.
  if (!std::isfinite(v))
    return DbfStatus::fail(DbfCode::bad_value, "field " + f.name + ": not a finite number");
  char buf[64];
  // Rounds to the field's decimals. snprintf returns the length it needed even if the buffer was
  // too small, so the test below must come before n is used as the length of buf.
  int n = std::snprintf(buf, sizeof buf, "%.*f", int(f.decimals), v);
  if (n < 0 || size_t(n) >= sizeof buf)
    return DbfStatus::fail(DbfCode::bad_value, "field " + f.name + ": number too large for the field");
  std::string s(buf, size_t(n));
  // A small negative value can round to zero: -0.001 with 2 decimals gives "-0.00", which is
  // stored as "0.00".
  if (s == "-0" || s.find_first_not_of("-0.") == std::string::npos) {
    if (s[0] == '-') s.erase(0, 1); // no negative zero
  }
  // Dropping the zero saves exactly one place. "-0.50" fits width 4 as "-.50", but "123.45" in
  // width 5 has no zero to give up and is refused rather than cut.
  if (s.size() > f.length) {
    // A leading zero before the point may go ("0.5" stored as ".5").
    if (s.size() == size_t(f.length) + 1 && s.rfind("0.", 0) == 0)
      s.erase(0, 1);
    else if (s.size() == size_t(f.length) + 1 && s.rfind("-0.", 0) == 0)
      s.erase(1, 1);
    else
      return DbfStatus::fail(DbfCode::bad_value, "field " + f.name + ": " + s + " does not fit width " +
                                                     std::to_string(f.length));
  }
  // Numbers are right-aligned: 12.5 in a field of width 6 with 2 decimals is stored as " 12.50".
  std::string v2(f.length - s.size(), ' ');
  v2 += s;
  raw->replace(f.offset, f.length, v2);
  return {};
}

bool valid_date(const DbfDate &d) { return cvcal::valid(d.year, d.month, d.day); }

DbfStatus get_date(std::string_view raw, const DbfField &f, std::optional<DbfDate> *out) {
  if (field_is_blank(raw, f)) {
    *out = std::nullopt;
    return {};
  }
  std::string_view b = field_bytes(raw, f);
  int v[8];
  for (size_t i = 0; i < 8; ++i) {
    if (i >= b.size() || b[i] < '0' || b[i] > '9') {
      return DbfStatus::fail(DbfCode::bad_value, "field " + f.name + " holds no date");
    }
    v[i] = b[i] - '0';
  }
  // The digits are year, month and day in turn: "20240229" gives 2024, 2 and 29.
  DbfDate d{v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3], v[4] * 10 + v[5], v[6] * 10 + v[7]};
  // Eight zeros mean no date, just like blanks. This must come before the validity test, which
  // would turn such a field into an error.
  if (d.year == 0 && d.month == 0 && d.day == 0) {
    *out = std::nullopt;
    return {};
  }
  if (!valid_date(d)) return DbfStatus::fail(DbfCode::bad_value, "field " + f.name + " holds no valid date");
  *out = d;
  return {};
}

DbfStatus put_date(std::string *raw, const DbfField &f, const DbfDate &d) {
  if (!valid_date(d)) return DbfStatus::fail(DbfCode::bad_value, "field " + f.name + ": not a valid date");
  char buf[16];
  // The zero padding makes the eight digits get_date expects: 5 March 2024 becomes "20240305".
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", d.year, d.month, d.day);
  raw->replace(f.offset, 8, buf, 8);
  return {};
}

std::optional<bool> get_logical(std::string_view raw, const DbfField &f) {
  std::string_view b = field_bytes(raw, f);
  if (b.empty()) return std::nullopt;
  switch (b[0]) {
  case 'T':
  case 't':
  case 'Y':
  case 'y': return true;
  case 'F':
  case 'f':
  case 'N':
  case 'n': return false;
  // Unknown covers any other byte as well, so unlike the number and date readers this one has no
  // error to report.
  default: return std::nullopt;
  }
}

// An unknown value is stored as '?', which get_logical reads back as unknown, the same as a blank
// field.
void put_logical(std::string *raw, const DbfField &f, std::optional<bool> v) {
  (*raw)[f.offset] = !v ? '?' : *v ? 'T' : 'F';
}

DbfStatus get_memo_block(std::string_view raw, const DbfField &f, std::optional<uint32_t> *out) {
  std::string_view b = field_bytes(raw, f);
  uint64_t n = 0;
  bool any = false, ended = false;
  for (char c : b) {
    if (c == ' ' || c == '\0') {
      // Blanks may stand before or after the digits but not between them: "       123" is block
      // 123, while "12 3" is refused.
      if (any) ended = true;
      continue;
    }
    if (c < '0' || c > '9' || ended)
      return DbfStatus::fail(DbfCode::bad_memo, "memo field " + f.name + " holds no block number");
    any = true;
    n = n * 10 + uint64_t(c - '0');
    // Tested after each digit, so n is at most 32 bits wide before the next multiplication and
    // cannot overflow its 64 bits.
    if (n > 0xFFFFFFFFull)
      return DbfStatus::fail(DbfCode::bad_memo, "memo field " + f.name + ": block number too large");
  }
  if (!any || n == 0)
    *out = std::nullopt;
  else
    *out = uint32_t(n);
  return {};
}

void put_memo_block(std::string *raw, const DbfField &f, std::optional<uint32_t> block) {
  char buf[16];
  // Right-aligned in ten places. The largest block number, 4294967295, has exactly ten digits, so
  // the value always fits the field.
  if (block && *block != 0)
    std::snprintf(buf, sizeof buf, "%10u", unsigned(*block));
  else
    std::memset(buf, ' ', 10);
  // Swaps f.length bytes for 10, so the record keeps its size only because memo fields are checked
  // to be 10 wide.
  raw->replace(f.offset, f.length, buf, 10);
}

} // namespace kavro::dbf
