// dBASE table and memo file layout, shared by the reader and the writer.
//
// A dBASE table is one .DBF file: a 32-byte header record, one 32-byte
// descriptor per field, the terminator byte 0x0D, then the records, each
// led by its deletion flag (' ' live, '*' deleted), and the end-of-file
// byte 0x1A. Memo fields hold a block number (10 ASCII digits) into a .DBT
// file of 512-byte blocks, in the dBASE III form (text ended by 0x1A 0x1A)
// or the dBASE IV form (a block header FF FF 08 00 and a 32-bit length).
// All numbers in the file are little-endian; they are read and written
// byte by byte here, never by copying a struct.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <win/le.h>

namespace kavro::dbf {

// Version byte (header offset 0).
inline constexpr uint8_t kVersionIII = 0x03;     // no memo file
inline constexpr uint8_t kVersionIIIMemo = 0x83; // dBASE III memo file
inline constexpr uint8_t kVersionIVMemo = 0x8B;  // dBASE IV memo file

// Header record (32 bytes).
inline constexpr size_t kHeaderSize = 32;
inline constexpr size_t kOffVersion = 0;
inline constexpr size_t kOffYear = 1;          // year - 1900
inline constexpr size_t kOffMonth = 2;         // 1..12
inline constexpr size_t kOffDay = 3;           // 1..31
inline constexpr size_t kOffRecordCount = 4;   // 32 bits
inline constexpr size_t kOffHeaderLength = 8;  // 16 bits: bytes before record 1
inline constexpr size_t kOffRecordLength = 10; // 16 bits: flag byte + fields
inline constexpr size_t kOffMdxFlag = 28;      // 1: production index exists
inline constexpr size_t kOffLanguage = 29;     // language driver id

// Field descriptor (32 bytes each, from offset 32).
inline constexpr size_t kFieldDescSize = 32;
inline constexpr size_t kFieldNameBytes = 11; // name, zero-padded
inline constexpr size_t kFieldOffType = 11;
inline constexpr size_t kFieldOffLength = 16;
inline constexpr size_t kFieldOffDecimals = 17;

inline constexpr uint8_t kHeaderTerminator = 0x0D;
inline constexpr uint8_t kEndOfFile = 0x1A;
inline constexpr char kLiveFlag = ' ';
inline constexpr char kDeletedFlag = '*';

// Limits of the format.
inline constexpr size_t kMaxFieldName = 10; // characters
inline constexpr unsigned kMaxFields = 255;
inline constexpr unsigned kMaxCharLength = 254; // C field width
inline constexpr unsigned kMaxNumLength = 20;   // N and F field width
inline constexpr unsigned kDateLength = 8;      // YYYYMMDD
inline constexpr unsigned kLogicalLength = 1;
inline constexpr unsigned kMemoLength = 10; // block number digits

// Memo file.
inline constexpr uint32_t kMemoBlockSize = 512;
inline constexpr size_t kMemoOffNextBlock = 0;    // 32 bits: next free block
inline constexpr size_t kMemoOffVersionIII = 16;  // 0x03 in dBASE III memo files
inline constexpr size_t kMemoOffBlockLength = 20; // 16 bits, dBASE IV block size
inline constexpr uint8_t kMemoIVSignature[4] = {0xFF, 0xFF, 0x08, 0x00};
inline constexpr size_t kMemoIVHeader = 8; // signature + 32-bit length

// Result of a file operation. `code` says what failed; `message` names the
// file and the detail, for the engine's error text.
enum class DbfCode {
  ok = 0,
  not_found,   // the file does not exist
  io_error,    // the system refused a read or write
  corrupt,     // the file's structure is inconsistent
  unsupported, // a valid file of a version or field type we do not read
  bad_name,    // a field name the format does not allow
  bad_field,   // a field type, width or decimals the format does not allow
  bad_value,   // a value that does not fit its field
  bad_memo,    // a memo block number or memo block that is not valid
  no_record,   // a record number outside 1..count
  read_only,   // a write on a file opened for reading
  too_large,   // a valid file whose record the engine's buffers cannot hold
  disk_full,   // the file system has no room left for a write
  no_memo,     // a table with memo fields whose memo file is missing
  foxpro,      // a FoxPro table (its own version bytes and field types)
  dbase7,      // a dBASE 7 table (a header of another layout)
};

// Version bytes of the table kinds that are refused by name.
inline constexpr uint8_t kVersionDbase7 = 0x04, kVersionDbase7Memo = 0x8C;
inline constexpr uint8_t kVersionFoxPro[] = {0x30, 0x31, 0x32, 0xF5, 0xFB};
// Widest numeric field read: other programs write numbers wider than the
// 20 characters a new table gets (the field is a character run).
inline constexpr unsigned kMaxReadNumLength = 254;

struct DbfStatus {
  DbfCode code = DbfCode::ok;
  std::string message;
  bool ok() const { return code == DbfCode::ok; }
  explicit operator bool() const { return ok(); }
  static DbfStatus fail(DbfCode c, std::string m) { return {c, std::move(m)}; }
};

// The code of a failed system call by its errno: a full disk or an
// exhausted quota is disk_full, anything else io_error.
inline DbfCode io_code_of(int err) {
  return err == ENOSPC || err == EDQUOT ? DbfCode::disk_full : DbfCode::io_error;
}

} // namespace kavro::dbf
