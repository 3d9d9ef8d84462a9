/*
 * biff.h - Excel worksheets in the BIFF3 and BIFF4 formats (extension XLS).
 *
 * Reading: a sheet is checked (BOF of BIFF3/BIFF4, INDEX record, no
 * FILEPASS) and then reached only through its INDEX record: the row blocks
 * it lists, the ROW records at the head of each block and the cell records
 * those lead to. Every record length is checked against the record and the
 * file before a byte of it is used; a file that lies is refused with
 * kErrNotExcel. The reader works on the file's bytes in memory.
 *
 * Writing: a complete BIFF3 sheet in one pass over the records, the INDEX
 * positions computed in advance: a fixed preamble of standard records from
 * byte templates, one COLINFO per field, DIMENSIONS, the rows in blocks of
 * 32 (reserved ROW records followed by the cells), a fixed epilogue.
 *
 * Typing: the field scan of an import folds each cell's class into its
 * column (ExcelFoldCell); PutExcelValue turns a cell into the value of a
 * field of the created table.
 */
#ifndef CVSHEETS_BIFF_H
#define CVSHEETS_BIFF_H

#include "cvsheets/sheet_common.h"

#include <functional>
#include <optional>

namespace cvsheets {

/* Record types. */
enum : uint16_t {
  kBiffBof3 = 0x0209,
  kBiffBof4 = 0x0409,
  kBiffIndex = 0x020B,
  kBiffFilepass = 0x002F,
  kBiffName = 0x0218,
  kBiffRow = 0x0208,
  kBiffXf3 = 0x0243,
  kBiffXf4 = 0x0443,
  kBiffBlank = 0x0201,
  kBiffNumber = 0x0203,
  kBiffLabel = 0x0204,
  kBiffBoolErr = 0x0205,
  kBiffFormula3 = 0x0206,
  kBiffFormula4 = 0x0406,
  kBiffString = 0x0207,
  kBiffRk = 0x027E,
  kBiffEof = 0x000A,
  kBiffColInfo = 0x007D,
  kBiffDimensions = 0x0200,
  kBiffDateMode = 0x0022,
};

constexpr size_t kBiffMaxRecord = 2080; /* longest record data read */

/* Cell classes: high byte the record, low byte the variant. */
enum : uint16_t {
  kClsBlank = 0x0101,
  kClsRkPlain = 0x0201,
  kClsRkDate = 0x0202,
  kClsRkCurrency = 0x0203,
  kClsNumPlain = 0x0301,
  kClsNumDate = 0x0302,
  kClsNumCurrency = 0x0303,
  kClsLabel = 0x0401,
  kClsLogical = 0x0501,
  kClsError = 0x0502,
  kClsFmlPlain = 0x0601,
  kClsFmlDate = 0x0602,
  kClsFmlCurrency = 0x0603,
  kClsFmlText = 0x0604,
  kClsFmlLogical = 0x0605,
  kClsFmlError = 0x0606,
};

/* Decodes a 32-bit RK value. */
double DecodeRk(uint32_t rk);
/* Format class of a format index (BIFF3 numbering): 5-8 currency, 14-17
 * date, all others plain. */
NumFormat BiffFormatClass(uint16_t formatIndex);
/* Brings a BIFF4 format index to BIFF3 numbering. */
uint16_t Biff4ToBiff3Format(uint16_t formatIndex);

/* One record inside a byte buffer. */
struct BiffRecord {
  uint16_t type = 0;
  uint16_t length = 0;
  const uint8_t *data = nullptr;
};

/* Reads records at a position of a byte buffer. Read gives false at the
 * end of the buffer, on a header or data that runs past the end, on a
 * length of 0 and on a length above kBiffMaxRecord, so a zero-length record
 * such as EOF ends every reading loop; truncated() tells a lying length. */
class BiffReader {
 public:
  explicit BiffReader(const std::vector<uint8_t> &bytes) : bytes_(bytes) {}
  BiffReader(std::vector<uint8_t> &&) = delete; /* the bytes must outlive the reader */
  bool Read(BiffRecord &rec);
  size_t pos() const { return pos_; }
  bool Seek(size_t pos) {
    if (pos > bytes_.size()) return false;
    pos_ = pos;
    return true;
  }
  bool truncated() const { return truncated_; }
  const std::vector<uint8_t> &bytes() const { return bytes_; }

 private:
  const std::vector<uint8_t> &bytes_;
  size_t pos_ = 0;
  bool truncated_ = false;
};

/* One cell as the row walk reads it. */
struct ExcelCell {
  uint16_t row = 0;
  uint16_t col = 0;
  uint16_t xf = 0;
  uint16_t cls = 0;  /* cell class, with the format variant filled in */
  double number = 0; /* numeric cells; logical 0/1 */
  uint8_t flag = 0;  /* logical value or error code */
  std::string text;  /* LABEL, text formula */
};

/* The reader context of one import or scan. */
struct ExcelFile {
  const std::vector<uint8_t> *bytes = nullptr;
  uint16_t firstRow = 1; /* first used row, 1-based */
  uint16_t lastRow = 1;  /* last used row, 1-based */
  uint8_t firstCol = 0;  /* used area */
  uint8_t lastCol = 0;
  uint32_t namePos = 0;         /* stream position of the first NAME, 0 none */
  uint32_t xfPos = 0;           /* stream position of the first XF */
  std::vector<uint32_t> blocks; /* row-block positions */
  uint32_t cellsFrom = 0;       /* stream position after the INDEX: where a record scan starts */
  bool biff4 = false;
  bool date1904 = false; /* DATEMODE 1: serial days count from 1904 (1462 later) */
};

/* Checks the BOF and finds the INDEX: 0, kErrNotExcel (no BIFF3/BIFF4
 * worksheet: other BIFF versions, OLE compound files, XLSX, an empty or cut
 * file, a BIFF4 workbook without a worksheet first), kErrPassword,
 * kErrNoIndex. Of a BIFF4 workbook the first sheet is taken. Notes the date
 * system of a DATEMODE record. */
uint16_t CheckExcelHeader(const std::vector<uint8_t> &bytes, ExcelFile &xf);

/* Walks the rows of the sheet through the INDEX. onRow gets each ROW
 * record's row, first column and column after the last, and then its
 * cells one by one through onCell (cells of other rows end a row). When
 * the INDEX leads to no ROW record (some writers leave its blocks 0 and
 * write no ROW records), the cell records after the INDEX are scanned in
 * file order instead, each run of cells of one row being a row. A
 * callback result of false stops the walk. Returns 0 or kErrNotExcel when
 * a record lies (a ROW offset or a cell length outside the file). */
uint16_t WalkExcelRows(const ExcelFile &xf,
                       const std::function<bool(uint16_t row, uint16_t firstCol, uint16_t endCol)> &onRow,
                       const std::function<bool(const ExcelCell &)> &onCell);

/* The used area: first and last column over all rows; the INDEX's rows
 * are widened to the rows met. */
uint16_t ExcelUsedArea(ExcelFile &xf);

/* Named ranges: NAME records with option word 0 from the INDEX's NAME
 * position on. listed is false when the INDEX names no NAME record. */
uint16_t ExcelNamedRanges(const ExcelFile &xf, std::vector<NamedRange> &out, bool &listed);

uint16_t ScanExcelRanges(const std::vector<uint8_t> &bytes, RangeScan &scan);

/* Folds one cell into its column (field scan of the import). textLen is
 * the text length of a LABEL or text formula, and of a number's text
 * (NumberText) for number cells: a column that is or turns text is as wide
 * as the longest number text it takes (at least 12), and keeps no
 * decimals. */
void ExcelFoldCell(ColumnGuess &col, uint16_t cls, size_t textLen, TableKind kind);

/* The value a cell gives a field of logical type fieldType (width: the
 * field's width for text). */
PutValue PutExcelValue(uint16_t fieldType, uint16_t width, const ExcelCell &cell);

/* Date text of a serial day number (1 = 1 January 1900, 1900 counted as a
 * leap year as the sheets do): "mm/dd/yy" for years before 2000, "mm/dd/yyyy"
 * from 2000 on. */
std::string ExcelSerialDateText(double serial);

/* The import's view of a block: columns from the field scan, then the rows. */
struct ExcelImport {
  std::vector<ColumnGuess> columns;
};
/* Field scan over the block; the names row is the block's first ROW when
 * namesRow is set. Names are cut to the kind's limit (dBASE: spaces of
 * LABEL names become '_'), finished and made unique. */
uint16_t ScanExcelFields(const ExcelFile &xf, const CellRange &block, bool namesRow, TableKind kind,
                         std::vector<ColumnGuess> &cols);
/* Walks the block's data rows: onRow(cells) with one optional cell per
 * column of the block; the names row is passed over. */
uint16_t ReadExcelRows(const ExcelFile &xf, const CellRange &block, bool namesRow,
                       const std::function<bool(const std::vector<std::optional<ExcelCell>> &)> &onRow);

/* ---------------------------------------------------------------- writing */

constexpr unsigned kXlsMaxFields = 256;
constexpr unsigned kXlsMaxRows = 16384; /* sheet rows, names row included */

/* One cell to write. */
struct XlsCell {
  enum Kind : uint8_t { None, Label, Number } kind = None;
  std::string text;
  double number = 0;
  uint16_t xf = 0;
  uint16_t width = 0; /* characters counted for the column width */
};
/* The cell a field value becomes (LABEL XF 15, NUMBER XF 0/19/20). */
XlsCell XlsCellFor(const ExportField &field, const ExportValue &value);

/* Writes a BIFF3 sheet into memory. Begin with the field count, the number
 * of sheet rows (names row included) and the character factor of the column
 * widths; then rows in rising order through WriteRow (0-based; rows passed
 * over and rows never written become valid rows without cells), and
 * Finish. */
class Biff3Writer {
 public:
  /* kErrTooManyFields above 256 fields; rows are cut to kXlsMaxRows. */
  uint16_t Begin(unsigned fields, unsigned rows, unsigned charFactor);
  void WriteRow(unsigned row, const std::vector<XlsCell> &cells);
  const std::vector<uint8_t> &Finish();
  const std::vector<uint8_t> &bytes() const { return out_; }
  unsigned blocks() const { return blocks_; }
  /* A row whose cells take more than a ROW record's 16-bit offset can
   * span: the file would not lead to the next row's cells. */
  bool rowTooLong() const { return rowTooLong_; }
  unsigned rows() const { return rows_; }

 private:
  void Widen(unsigned col, unsigned chars);
  void PutRow(unsigned row, const std::vector<XlsCell> &cells);
  std::vector<uint8_t> out_;
  unsigned fields_ = 0, rows_ = 0, blocks_ = 0, factor_ = 256;
  size_t indexEntries_ = 0;   /* position of the first block entry */
  size_t colInfo_ = 0;        /* position of the first COLINFO */
  size_t blockStart_ = 0;     /* position of the current block */
  size_t prevFirstCell_ = 0;  /* first cell of the previous row */
  unsigned nextBlockRow_ = 0; /* first row of the next block */
  unsigned blockIndex_ = 0;
  unsigned nextRow_ = 0; /* next row to write */
  bool rowTooLong_ = false;
};

/* The rules of a whole-table XLS export, on top of Biff3Writer: the fields
 * written (a last lock-information field left out, at most 256), the names
 * row of the field names (LABELs with XF 15), the records that fit below it
 * (kXlsMaxRows rows in all; cut() tells that others were left out), one row
 * per record. The transfer's export and the tests both write through it. */
class XlsTableWriter {
 public:
  /* kErrTooManyFields before anything is written. */
  uint16_t Begin(const std::vector<ExportField> &fields, uint32_t records, bool namesRow,
                 unsigned charFactor);
  uint32_t records() const { return records_; } /* records that fit */
  bool cut() const { return cut_; }
  size_t fields() const { return fields_.size(); }
  /* The next record's values (one per field written; missing ones empty). */
  void Record(const std::vector<ExportValue> &values);
  /* The whole file; kErrRecordSize when a row outgrew its offset word. */
  uint16_t Finish(std::vector<uint8_t> &out);

 private:
  Biff3Writer w_;
  std::vector<ExportField> fields_;
  std::vector<XlsCell> cells_;
  uint32_t records_ = 0;
  unsigned row_ = 0;
  bool cut_ = false;
};

/* Character factor of the column widths from average and maximum
 * character widths: ((ave + max) / (2 ave)) x 256 in integer arithmetic. */
unsigned XlsCharFactor(int aveCharWidth, int maxCharWidth);

} // namespace cvsheets

#endif
