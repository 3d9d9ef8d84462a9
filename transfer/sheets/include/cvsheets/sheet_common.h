/*
 * sheet_common.h - what the worksheet formats share.
 *
 * The transfer library moves tables into and out of worksheet files: Excel
 * BIFF3/BIFF4 (biff.h) and the DOS worksheet formats WKS, WK1, WKT and WT1
 * (lotus.h). This header holds the pieces both families use:
 *
 *  - the error codes of the transfer category (0x8F..) that the format code
 *    returns; the caller posts them to the request's error context;
 *  - cell-address texts ("B3", "IV8192"), the block of an import
 *    (CellRange) and the parser of a from/to pair of texts;
 *  - the column guesses an import scan builds (driver type code, width,
 *    decimals, name) and the naming rules applied after the scan;
 *  - the value model: a table field as the engine describes it and one
 *    field value of a record (export), a cell as read from a sheet and the
 *    value put into a field (import);
 *  - little-endian byte helpers used by every reader and writer.
 *
 * All texts are bytes in the table's or file's character set; converting
 * between OEM, ANSI and a table's driver is the caller's business.
 */
#ifndef CVSHEETS_SHEET_COMMON_H
#define CVSHEETS_SHEET_COMMON_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#include <win/le.h>

namespace cvsheets {

/* Transfer error codes (category 0x8F) and the host's memory code. */
enum : uint16_t {
  kErrCellOrder = 0x8F01,   /* bad cell text */
  kErrRangeTooBig = 0x8F02, /* block too wide for an import */
  kErrBadInput = 0x8F05,    /* not a worksheet, or a record that lies */
  kErrPassword = 0x8F06,    /* password-protected file */
  kErrCreate = 0x8F07,
  kErrOpen = 0x8F08,
  kErrClose = 0x8F09,
  kErrRead = 0x8F10,
  kErrWrite = 0x8F11,
  kErrNoIndex = 0x8F27,  /* Excel sheet without INDEX record */
  kErrNotExcel = 0x8F28, /* not BIFF3/BIFF4, or a record that lies */
  kErrBadFileName = 0x8F30,
  kErrRecordSize = 0x8F37,    /* a record too large for the file */
  kErrTooManyFields = 0x8F39, /* more than 256 fields to export */
  kErrMemory = 0x8101,
};

/* Table kinds of the target of an import. */
enum class TableKind : uint16_t { Native = 1, DBase = 2 };

/* TransferFileType codes of the worksheet formats. */
enum class SheetType : uint16_t { WT1 = 4, WKT = 5, WK1 = 6, WKS = 7, XLS = 8 };

/* Engine date = spreadsheet day number + this, from 1 March 1900 on. */
constexpr int32_t kDayOffset = 693594;
/* The sheets' day numbers count a 29 February 1900 (day 60) that the
 * calendar lacks: days before it lie one number lower than kDayOffset
 * says. */
constexpr int32_t kSheetLeapDay = 60;

/* The spreadsheet day number of an engine date. */
constexpr int32_t SheetDayOfDate(int32_t date) {
  const int32_t serial = date - kDayOffset;
  return serial <= kSheetLeapDay ? serial - 1 : serial;
}
/* The engine date of a spreadsheet day number (day 60, the sheets' own
 * 29 February 1900, reads as 28 February). */
constexpr int32_t DateOfSheetDay(int32_t serial) {
  return serial < kSheetLeapDay ? serial + kDayOffset + 1 : serial + kDayOffset;
}

/* Engine logical field types as table descriptors report them. */
enum : uint16_t {
  kFldText = 1,
  kFldDate = 2,
  kFldBlob = 3,
  kFldLogical = 4,
  kFldShort = 5,
  kFldLong = 6,
  kFldFloat = 7,
  kFldBcd = 8,
  kFldMemo = 9,
  kFldTime = 10,
  kFldTimestamp = 11,
  kFldUShort = 12,
  kFldULong = 13,
  kFldTrailer = 16,
};
constexpr uint16_t kSubMoney = 21; /* float subtype: money */

/* Driver type codes of the import scans (type word of a guess). */
enum : uint16_t {
  kNatAlpha = 0x0101,
  kNatNumber = 0x0102,
  kNatMoney = 0x0103,
  kNatDate = 0x0104,
  kNatShort = 0x0105,
  kDbChar = 0x0201,
  kDbLogical = 0x0204,
  kDbDate = 0x0205,
  kDbFloat = 0x0206,
};

/* The block of an import: columns 0..255, rows 0-based. */
struct CellRange {
  uint8_t firstCol = 0;
  uint8_t lastCol = 0;
  uint16_t firstRow = 0;
  uint16_t lastRow = 0;
  unsigned columns() const { return unsigned(lastCol) - firstCol + 1; }
  unsigned rows() const { return unsigned(lastRow) - firstRow + 1; }
  bool contains(unsigned col, unsigned row) const {
    return col >= firstCol && col <= lastCol && row >= firstRow && row <= lastRow;
  }
};

/* A named range of a sheet, as a range scan lists it. */
struct NamedRange {
  std::string name;
  std::string first; /* cell text of the first corner, "A1" */
  std::string last;  /* cell text of the last corner */
};

/* What a range scan gives: the whole sheet's corners as default texts
 * (filled only where the caller's texts are empty) and the list, whose
 * head node "(keine)" carries the default texts and is followed by the
 * named ranges. */
struct RangeScan {
  std::string first, last;
  bool listed = false;            /* a list was built */
  std::vector<NamedRange> ranges; /* the named ranges, without the head */
};

/* Column letters of column n (0..255): 0 A, 25 Z, 26 AA, 255 IV. Columns
 * past 255 give an empty text. */
std::string ColumnLetters(unsigned col);
/* Letters of the column followed by the 1-based row (row0 + 1). */
std::string CellText(unsigned col, unsigned row0);

/* Parses a from and a to cell text into a block. Both texts are upper-cased
 * in place. Returns 0, kErrCellOrder when a text is empty, does not begin
 * with a letter or has no row number (or row 0), kErrRangeTooBig when a
 * column lies past IV, a row past 65536, or the block spans all 256
 * columns. The corners are ordered. */
uint16_t ParseCellRange(std::string &from, std::string &to, CellRange &out);

/* A column as an import scan infers it. */
struct ColumnGuess {
  std::string name;         /* empty: not named yet */
  uint16_t type = 0;        /* driver type code, 0 = nothing seen */
  uint16_t width = 0;       /* characters of a text column */
  uint16_t decimals = 0;    /* dBASE number decimals */
  uint16_t numberWidth = 0; /* longest number text seen (NumberText), for a column turning to text */
};

/* "FELD%03d" with the 1-based position. */
std::string GenericFieldName(unsigned position1);
/* Names unnamed columns, gives untyped ones text of width 1 and caps text
 * widths at 255 (native) or 254 (dBASE). */
void FinishColumns(std::vector<ColumnGuess> &cols, TableKind kind);
/* Resolves equal names: for every pair j < k with equal names (compared
 * without regard to ASCII case), the later gets the letter 'A' + n appended
 * when it is shorter than the limit (25 native, 10 dBASE), n counting the
 * letters appended so far; otherwise the earlier becomes FELD%03d. */
void ResolveDuplicateNames(std::vector<ColumnGuess> &cols, TableKind kind);
/* Name limit of a table kind. */
inline size_t NameLimit(TableKind kind) { return kind == TableKind::DBase ? 10 : 25; }
/* Text width limit of a table kind. */
inline uint16_t WidthLimit(TableKind kind) { return kind == TableKind::DBase ? 254 : 255; }

/* A table field as the export sees it. */
struct ExportField {
  std::string name;
  uint16_t type = kFldText; /* engine logical type */
  uint16_t subtype = 0;     /* kSubMoney marks money */
};

/* One field value of a record. Which member holds the value depends on the
 * field's type: text, time and timestamp in text (already formatted by the
 * host for time and timestamp), date (engine day number), logical and the
 * integer types in integer, float and BCD (converted) in number. failed
 * marks a value that could not be converted or formatted: it is written as
 * an empty text cell. */
struct ExportValue {
  bool blank = true;
  bool failed = false;
  std::string text;
  int64_t integer = 0;
  double number = 0;

  static ExportValue Blank() { return {}; }
  static ExportValue Text(std::string s) {
    ExportValue v;
    v.blank = false;
    v.text = std::move(s);
    return v;
  }
  static ExportValue Int(int64_t i) {
    ExportValue v;
    v.blank = false;
    v.integer = i;
    return v;
  }
  static ExportValue Num(double d) {
    ExportValue v;
    v.blank = false;
    v.number = d;
    return v;
  }
  static ExportValue Failed() {
    ExportValue v;
    v.blank = false;
    v.failed = true;
    return v;
  }
};

/* Format class of a numeric cell. */
enum class NumFormat : uint8_t { Plain, Date, Currency };

/* A value put into a field by an import. */
struct PutValue {
  enum Kind : uint8_t { Blank, Text, Date, Integer, Double } kind = Blank;
  std::string text;    /* Text */
  int32_t date = 0;    /* Date: engine day number */
  int64_t integer = 0; /* Integer (16-bit logical and short fields) */
  double number = 0;   /* Double */

  static PutValue MakeBlank() { return {}; }
  static PutValue MakeText(std::string s) {
    PutValue v;
    v.kind = Text;
    v.text = std::move(s);
    return v;
  }
  static PutValue MakeDate(int32_t d) {
    PutValue v;
    v.kind = Date;
    v.date = d;
    return v;
  }
  static PutValue MakeInt(int64_t i) {
    PutValue v;
    v.kind = Integer;
    v.integer = i;
    return v;
  }
  static PutValue MakeDouble(double d) {
    PutValue v;
    v.kind = Double;
    v.number = d;
    return v;
  }
  bool operator==(const PutValue &o) const = default;
};

/* Engine logical field type that a driver type code of a scan becomes. */
uint16_t LogicalTypeOf(uint16_t driverType);

/* A number written with at most 12 significant digits ("%.12g"). */
std::string NumberText(double d);

/* Little-endian helpers. Reads are only made after the caller checked the
 * length. */
inline uint16_t Get16(const uint8_t *p) { return CvGetLe16(p); }
inline uint32_t Get32(const uint8_t *p) { return CvGetLe32(p); }
inline double GetDouble(const uint8_t *p) {
  uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | p[i];
  double d;
  std::memcpy(&d, &bits, 8);
  return d;
}
inline void Put8(std::vector<uint8_t> &out, unsigned v) { out.push_back(uint8_t(v)); }
inline void Put16(std::vector<uint8_t> &out, unsigned v) { CvAppendLe16(out, uint16_t(v)); }
inline void Put32(std::vector<uint8_t> &out, uint32_t v) { CvAppendLe32(out, v); }
inline void PutDouble(std::vector<uint8_t> &out, double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, 8);
  for (int i = 0; i < 8; ++i) out.push_back(uint8_t(bits >> (8 * i)));
}
inline void Set16(std::vector<uint8_t> &out, size_t at, unsigned v) { CvPutLe16(&out[at], uint16_t(v)); }
inline void Set32(std::vector<uint8_t> &out, size_t at, uint32_t v) { CvPutLe32(&out[at], v); }

/* Reads a whole file; false when it cannot be opened or read. */
bool ReadWholeFile(const std::string &path, std::vector<uint8_t> &out);
/* Writes bytes to a file through a temporary beside it, replacing the file
 * only when everything was written; false on any failure (the old file is
 * then left as it was). */
bool WriteWholeFile(const std::string &path, const std::vector<uint8_t> &bytes);

} // namespace cvsheets

#endif
