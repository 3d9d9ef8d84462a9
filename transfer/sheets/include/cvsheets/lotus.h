/*
 * lotus.h - the DOS worksheet formats WKS, WK1, WKT and WT1.
 *
 * All four share one record framing (16-bit type, 16-bit length, data) and
 * the same cell records, each opening with a 5-byte header (format byte,
 * column, row). WT1 stores texts as a length byte and the characters; the
 * others as zero-terminated texts. This header fixes the subset read and
 * written: the record reader, the range scan, cell decoding, the column
 * typing of the import, the value a cell puts into a field, and the
 * byte-exact writer of the export.
 */
#ifndef CVSHEETS_LOTUS_H
#define CVSHEETS_LOTUS_H

#include "cvsheets/sheet_common.h"

#include <functional>

namespace cvsheets {

enum : uint16_t {
  kWksBof = 0,
  kWksEof = 1,
  kWksRange = 6,
  kWksName = 11,
  kWksBlank = 12,
  kWksInteger = 13,
  kWksNumber = 14,
  kWksLabel = 15,
  kWksFormula = 16,
  kWksString = 51,
  kWksNRange = 71,
  kWksPassword = 75,
};

constexpr size_t kWksMaxRecord = 2080;
constexpr unsigned kWksMaxRows = 8192;
constexpr unsigned kWksMaxFields = 256;

/* Format bytes written. */
enum : uint8_t { kFmtNameRow = 0xFF, kFmtGeneral = 0xF1, kFmtMoney = 0xA2, kFmtDate = 0xF2 };

/* Date-formatted: low seven bits 0x72, 0x73, 0x74, 0x79, 0x7A; currency:
 * not a date and bits 4-6 = 2. */
NumFormat LotusFormatClass(uint8_t format);

/* One record as the reader gives it; data is followed by a zero byte. */
struct SheetRecord {
  uint16_t type = 0;
  uint16_t length = 0;
  const uint8_t *data = nullptr;
  bool skipped = false; /* an over-long or cut record passed over (type 0) */
};

/* The record reader. Read gives false when the 4-byte header cannot be
 * read. A record longer than kWksMaxRecord, or one whose data runs past
 * the end of the file, is passed over and given as type 0, length 0. */
class SheetReader {
 public:
  explicit SheetReader(const std::vector<uint8_t> &bytes) : bytes_(bytes) {}
  SheetReader(std::vector<uint8_t> &&) = delete; /* the bytes must outlive the reader */
  bool Read(SheetRecord &rec);
  size_t pos() const { return pos_; }
  void Seek(size_t p) { pos_ = p > bytes_.size() ? bytes_.size() : p; }

 private:
  const std::vector<uint8_t> &bytes_;
  size_t pos_ = 0;
  std::vector<uint8_t> buf_; /* data of the current record and a zero byte */
};

/* A decoded cell record. */
struct SheetCell {
  uint16_t type = 0; /* kWksBlank .. kWksFormula */
  uint8_t format = 0;
  uint8_t col = 0;
  uint16_t row = 0;
  int16_t integer = 0;     /* INTEGER */
  double number = 0;       /* NUMBER, numeric FORMULA result */
  bool textResult = false; /* FORMULA whose result is text */
  std::string text;        /* LABEL text after the prefix */
};

/* Decodes a cell record (types 12 to 16): false when the record is too
 * short for its fields or a WT1 length byte runs past it. */
bool DecodeSheetCell(const SheetRecord &rec, SheetType type, SheetCell &cell);

/* Text of a STRING record (the text result of the FORMULA before it);
 * false when it lies. */
bool DecodeSheetString(const SheetRecord &rec, SheetType type, std::string &text);

/* Lists the named ranges (NAME and NRANGE records) and the whole-sheet
 * corners from the RANGE record: 0, kErrRead, kErrBadInput (no BOF first,
 * no RANGE, a name record that lies), kErrPassword. */
uint16_t ScanSheetRanges(const std::vector<uint8_t> &bytes, SheetType type, RangeScan &scan);

/* Folds one cell (record type 13, 14 or 15 as given; a numeric FORMULA
 * counts as 14, a text one as 15) into its column. */
void LotusFoldCell(ColumnGuess &col, uint16_t recType, NumFormat fmt, size_t textLen, TableKind kind);

/* The typing scan over the block: one guess per column. When namesRow is
 * set, LABELs of the block's first row name their columns (other cells
 * there are typed). Finishes the columns (names, untyped as text of width
 * 1, width caps) and makes the names unique. */
uint16_t InferSheetColumns(const std::vector<uint8_t> &bytes, SheetType type, const CellRange &block,
                           bool namesRow, TableKind kind, std::vector<ColumnGuess> &cols);

/* The cells inside a block, one at a time, in file order (the import's
 * step routine reads them a slice at a time). A FORMULA comes as a NUMBER,
 * as a LABEL with its STRING's text, or, without a STRING, as a BLANK. */
class SheetCellStream {
 public:
  SheetCellStream(const std::vector<uint8_t> &bytes, SheetType type, const CellRange &block)
      : reader_(bytes), type_(type), block_(block) {}
  SheetCellStream(std::vector<uint8_t> &&, SheetType, const CellRange &) = delete;
  /* Checks the BOF: 0, kErrRead or kErrBadInput. */
  uint16_t Start();
  /* 1 with the next cell inside the block (row and column counted in the
   * block), 0 at the end (end of file, or a cell right of and below the
   * block), else kErrBadInput for a record that lies. */
  int Next(unsigned &row, unsigned &col, SheetCell &cell);

 private:
  SheetReader reader_;
  SheetType type_;
  CellRange block_;
};

/* Reads the cells that lie inside the block (its data rows) in file order;
 * onCell(row in block, column in block, cell) with text formulas carrying
 * their STRING text. The walk ends at the end of the file or at the first
 * cell right of and below the block. Returns 0, kErrRead, kErrBadInput. */
uint16_t ReadSheetCells(const std::vector<uint8_t> &bytes, SheetType type, const CellRange &block,
                        const std::function<bool(unsigned, unsigned, const SheetCell &)> &onCell);

/* Texts the host formats for cells put into text fields. */
struct SheetTextFormats {
  std::function<std::string(int32_t engineDate)> date;
  std::function<std::string(double)> money;
  std::function<std::string(double)> number;
};
/* Default formats: dates "mm/dd/yyyy", numbers with 12 significant digits. */
SheetTextFormats DefaultSheetTextFormats();
/* Date text of an engine day number, "mm/dd/yyyy". */
std::string EngineDateText(int32_t engineDate);

/* The value a cell puts into a field of logical type fieldType. */
PutValue PutSheetValue(uint16_t fieldType, const SheetCell &cell, const SheetTextFormats &fmt);
/* The same for a cell whose format class is known (a notebook's cells take
 * it from their style, not from a format byte). */
PutValue PutCellValue(uint16_t fieldType, const SheetCell &cell, NumFormat nf, const SheetTextFormats &fmt);

/* Writes a DOS worksheet into memory. */
class SheetWriter {
 public:
  /* BOF and the first half of RANGE; false for a type that is not a DOS
   * worksheet. */
  bool Begin(SheetType type);
  /* The rest of RANGE: last column and last row (16 bits each). */
  void SetExtent(unsigned lastCol, unsigned lastRow);
  void Label(unsigned col, unsigned row, uint8_t format, const std::string &text);
  void Number(unsigned col, unsigned row, uint8_t format, double value);
  void Integer(unsigned col, unsigned row, int16_t value);
  void End();
  const std::vector<uint8_t> &bytes() const { return out_; }
  /* Writes one field value as its cell (nothing for blank values and
   * fields that are not written). */
  void Cell(const ExportField &field, const ExportValue &value, unsigned col, unsigned row);

 private:
  std::vector<uint8_t> out_;
  SheetType type_ = SheetType::WKS;
  size_t extentAt_ = 0;
};

/* The rules of a whole-table DOS worksheet export, on top of SheetWriter:
 * the fields written (a last lock-information field left out, at most
 * 256), the names row (LABELs in the names-row format), the sheet's extent
 * (A1 for a sheet without rows), the records that fit below the names row
 * (kWksMaxRows rows in all; cut() tells that others were left out), one
 * row per record. The transfer's export job and the tests write through it. */
class SheetTableWriter {
 public:
  /* kErrTooManyFields, or kErrBadInput for a type that is no DOS sheet. */
  uint16_t Begin(SheetType type, const std::vector<ExportField> &fields, uint32_t records, bool namesRow);
  uint32_t records() const { return records_; } /* records that fit */
  bool cut() const { return cut_; }
  /* The next record's values; false (nothing written) once the sheet is full. */
  bool Record(const std::vector<ExportValue> &values);
  /* The end record; the file. */
  const std::vector<uint8_t> &Finish();

 private:
  SheetWriter w_;
  std::vector<ExportField> fields_;
  uint32_t records_ = 0, written_ = 0;
  unsigned row_ = 0;
  bool cut_ = false;
};

/* Version word of the BOF record of a type (0 for other types). */
uint16_t SheetVersionWord(SheetType type);

/* Whether a BOF record opens a sheet these readers know: the version words
 * of the one-sheet DOS formats lie below 0x1000, and 0x5120 (WT1); the
 * multi-sheet formats of later versions (0x1000 on) hold their cells in
 * other records and would read as blanks. A BOF too short for a version
 * word is taken. */
bool SheetBofKnown(const SheetRecord &bof);

} // namespace cvsheets

#endif
