/*
 * notebook.h - the Windows spreadsheet notebook format (.WB1).
 *
 * A notebook is a stream of records framed like the DOS worksheets' (16-bit
 * type, 16-bit length, data, little-endian) holding several pages, styles,
 * named blocks, settings and embedded objects (graphs, pictures, buttons).
 * The import needs the cells only; everything else is passed over. Most
 * records are passed over by their length; the records 803 to 1000 (but 901
 * and 902) hold an object whose extent is given by its description, so they
 * are read by the description-driven object reader (descriptions.cpp). An
 * object of type 30 is followed by the settings run (records 730, 731, 799),
 * whose LZW-compressed block tells how many embedded items follow it.
 *
 * This header fixes what is read and written: the records and limits, the
 * record reader with its object reader, the settings block and its LZW
 * expansion, cell decoding and the cell's format class by its style, the
 * range scan, the column typing, the cell stream of the import, page-
 * qualified range texts, and the byte-exact writer of the export.
 *
 * Bounds: the reader works on the file's bytes in memory and never reads
 * past their end. Every length taken from the file is bounded by its record
 * and by the block it fills: a text longer than its block is cut and the
 * rest passed over, an object that runs past the end of the file fails with
 * kObjShort. Style numbers beyond the 4096-entry table have no style.
 *
 * Errors: the record reader answers false for a failed read (a header cut
 * short, or an object that could not be read); the object reader answers the
 * kObj* codes; the scans answer the transfer codes of sheet_common.h.
 */
#ifndef CVNOTEBOOK_NOTEBOOK_H
#define CVNOTEBOOK_NOTEBOOK_H

#include <cvsheets/lotus.h>
#include <cvsheets/sheet_common.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace cvnotebook {

using cvsheets::ColumnGuess;
using cvsheets::ExportField;
using cvsheets::ExportValue;
using cvsheets::NamedRange;
using cvsheets::NumFormat;
using cvsheets::PutValue;
using cvsheets::TableKind;

/* ------------------------------------------------------------- records */

enum : uint16_t {
  kNbBof = 0,
  kNbEof = 1,
  kNbDimensions = 6,
  kNbNamedBlock = 11,
  kNbBlank = 12,
  kNbInteger = 13,
  kNbNumber = 14,
  kNbLabel = 15,
  kNbFormula = 16,
  kNbString = 51,
  kNbPassword = 75,    /* as second record: refused */
  kNbPassword2 = 76,   /* as second record with a non-zero first word: refused */
  kNbWriterMark = 201, /* written with the value 1 */
  kNbPageBegin = 202,
  kNbPageEnd = 203,
  kNbPageName = 204,
  kNbStyle = 206,
  kNbSettingsData = 730, /* the settings block, LZW-compressed */
  kNbSettingsRefs = 731, /* 30-byte reference entries */
  kNbSettingsEnd = 799,
  kNbAttachment = 740,
  kNbObjectFirst = 803, /* object containers 803..1000 */
  kNbObjectLast = 1000,
  kNbPlainA = 901, /* ... except these two, read by their length */
  kNbPlainB = 902,
};

constexpr uint16_t kNbVersion = 0x1001;    /* BOF version word written */
constexpr size_t kNbMaxRecord = 2080;      /* longer records are passed over */
constexpr unsigned kNbMaxStyles = 4096;    /* entries of the style table */
constexpr size_t kNbStyleTableSize = 8192; /* bytes: 4096 16-bit entries */
constexpr unsigned kNbRowsPerPage = 8192;
constexpr unsigned kNbMaxPages = 256;
constexpr unsigned kNbMaxFields = 256;
constexpr size_t kNbPageNameMax = 15; /* characters of a page name kept */

inline bool IsObjectRecord(uint16_t type) {
  return type >= kNbObjectFirst && type <= kNbObjectLast && type != kNbPlainA && type != kNbPlainB;
}
inline bool IsCellRecord(uint16_t type) { return type >= kNbBlank && type <= kNbFormula; }

/* One record as the reader gives it; data is followed by a zero byte. */
struct NbRecord {
  uint16_t type = 0;
  uint16_t length = 0;
  const uint8_t *data = nullptr;
  bool skipped = false; /* an over-long or cut record passed over (type 0) */
};

/* Results of the object reader. */
enum : uint16_t {
  kObjRead = 0,          /* the object was read in full */
  kObjNone = 1,          /* no object here: type 0 or no description */
  kObjShort = 0xFFFF,    /* a read came short, or a 32-bit count of 64 KB or more */
  kObjNoMemory = 0xFFFE, /* out of memory */
  kObjSettings = 0xFFFD, /* the settings run could not be read */
  kObjRefused = 0xFFFC,  /* an object of type 104 */
};

class NotebookReader {
 public:
  explicit NotebookReader(const std::vector<uint8_t> &bytes) : bytes_(bytes) {}
  NotebookReader(std::vector<uint8_t> &&) = delete; /* the bytes must outlive the reader */

  /* The next record. An object container whose object has a description is
   * read through the object reader and given as type 0, length 0; one
   * without is read by its length. A record longer than kNbMaxRecord, or
   * one whose data runs past the end, is passed over as type 0. False when
   * the header cannot be read or the object reader failed (status() says
   * with which code). */
  bool Read(NbRecord &rec);

  /* Reads one object at the current position (its type word first): the
   * kObj* codes. Every failure inside unwinds to here; the block of the
   * object is released on the way. */
  uint16_t ReadObject();

  /* Reads the settings run that follows a type-30 object (up to record 799)
   * into a kSettingsSize block; false on a read failure. */
  bool ReadSettings(std::vector<uint8_t> &block);

  uint16_t status() const { return status_; } /* last object reader failure, 0 none */
  size_t pos() const { return pos_; }
  void Seek(size_t p) { pos_ = p > bytes_.size() ? bytes_.size() : p; }
  size_t size() const { return bytes_.size(); }

  /* Stream primitives of the object reader (public for the handlers in
   * descriptions.cpp); they throw ObjectAbort on a short read. */
  void Take(void *out, size_t n);
  uint16_t Word();
  uint32_t Dword();
  uint8_t Byte();
  void Skip(uint64_t n);
  void SkipLength(); /* a 16-bit length, then that many bytes */
  void SkipEmbeddedItem();
  void Back(size_t n) { pos_ = n > pos_ ? 0 : pos_ - n; }

 private:
  uint16_t ReadObjectUnguarded();
  const std::vector<uint8_t> &bytes_;
  size_t pos_ = 0;
  uint16_t status_ = 0;
  std::vector<uint8_t> buf_; /* data of the current record and a zero byte */
};

/* Thrown by the stream primitives and handlers; caught by the entry points. */
struct ObjectAbort {
  uint16_t code;
};

/* --------------------------------------------------------- descriptions */

/* One item of an object description (see descriptions.cpp for the
 * notation). */
struct ObjectItem {
  enum Kind : uint8_t { Bytes, Word, Dword, Byte, Skip, Text, Flag, Picture, Rest } kind;
  uint16_t count;  /* Bytes and Rest: number of bytes */
  uint16_t offset; /* where in the block the value goes */
};

/* The handlers that run after a description's items. */
enum class ObjectHandler : uint8_t { None, H1, H2, H3, H4, H5, H6a, H6b, H7, H8, H9, H10, H11, H12, H13 };

constexpr int kDescB1 = 1001; /* base descriptions no object type names */
constexpr int kDescB2 = 1002;
constexpr int kDescNoParent = -1;
constexpr unsigned kMaxDescLevels = 20;
constexpr uint16_t kMaxObjectType = 366;

struct ObjectDesc {
  int type;
  int parent;    /* kDescNoParent for none */
  uint16_t size; /* bytes of the decoded block */
  std::vector<ObjectItem> items;
  ObjectHandler handler;
  bool bare; /* neither parent nor items: refused like a type without description */
};

/* The description of a type or base id; null for none. */
const ObjectDesc *FindObjectDesc(int type);
/* Every description (for the tests that check the table). */
const std::vector<ObjectDesc> &ObjectDescriptions();
/* Runs a handler on the block just read. */
void RunObjectHandler(ObjectHandler h, NotebookReader &r, std::vector<uint8_t> &block);

/* ------------------------------------------------------------- settings */

constexpr size_t kSettingsSize = 4703;
constexpr size_t kSettingsXorWords = 2351;
constexpr unsigned kReferenceWords = 115;
constexpr size_t kReferenceEntrySize = 30;
constexpr uint16_t kRefItemFirst = 0x1000; /* values 0x1000..0x2FFF: an embedded item follows */
constexpr uint16_t kRefItemLast = 0x2FFF;

/* Block offsets of the 115 reference words, in their order. */
const std::array<uint16_t, kReferenceWords> &ReferenceWordOffsets();
/* The reference value a 30-byte entry of record 731 gives. */
uint16_t ReferenceValue(const uint8_t *entry);

/* LZW: 9- to 12-bit codes packed most significant bit first, clear 256,
 * end 257, first free code 258; the width grows when the next free code
 * reaches the mask (one code earlier than the classic scheme). */
enum : uint16_t { kLzwClear = 256, kLzwEnd = 257, kLzwFirstFree = 258, kLzwMaxCode = 4095 };
constexpr size_t kLzwStack = 4000;

/* Expands a code stream into out (at most cap bytes). Answers the number of
 * bytes written, or -1 for a stream the tables cannot hold: no clear code
 * first, a code above the next free one or above 4095, a chain longer than
 * the stack, an expansion longer than cap, or no end code before the data
 * (and three zero bytes behind it) ran out. */
long ExpandLzwBlock(const uint8_t *in, size_t length, uint8_t *out, size_t cap);

/* ---------------------------------------------------------------- cells */

/* A decoded cell record. */
struct NbCell {
  uint16_t type = 0; /* kNbBlank .. kNbFormula; a FORMULA resolved by the stream */
  uint8_t col = 0, page = 0;
  uint16_t row = 0;
  uint16_t format = 0; /* format word: style number << 3 */
  int16_t integer = 0;
  double number = 0;
  bool textResult = false; /* FORMULA whose result is not a number */
  bool intResult = false;  /* ... and is marked as an integer (word at 10 is 3) */
  std::string text;        /* LABEL text after the prefix */
};

/* Decodes a cell record (12 to 16): false when it is too short. */
bool DecodeNotebookCell(const NbRecord &rec, NbCell &cell);
/* Text of a STRING record (at offset 7): false when it is too short. */
bool DecodeNotebookString(const NbRecord &rec, std::string &text);

/* The style table: entry i holds the format code of style i + 1. */
using StyleTable = std::vector<uint8_t>;
/* Format class of a cell by its format word and the styles (null: none):
 * date when the code's high nibble is 0 or 6 and its low nibble 5 to 9,
 * currency when its high nibble is 3. */
NumFormat StyleFormatClass(uint16_t formatWord, const StyleTable *styles);

/* The block of a notebook import. */
struct NbBlock {
  uint8_t firstPage = 0, lastPage = 0, firstCol = 0, lastCol = 0;
  uint16_t firstRow = 0, lastRow = 0;
  unsigned pages() const { return unsigned(lastPage) - firstPage + 1; }
  unsigned columns() const { return unsigned(lastCol) - firstCol + 1; }
  unsigned rows() const { return unsigned(lastRow) - firstRow + 1; }
  bool contains(unsigned page, unsigned col, unsigned row) const {
    return page >= firstPage && page <= lastPage && col >= firstCol && col <= lastCol && row >= firstRow &&
           row <= lastRow;
  }
  bool beyond(unsigned page, unsigned col, unsigned row) const {
    return page > lastPage && col > lastCol && row > lastRow;
  }
};

/* ------------------------------------------------------------ range texts */

/* Letters as a number: one letter p(first), two (p(first) + 1) * 26 +
 * p(second), A = 0; upper-cased first. -1 when the text is not one or two
 * letters. */
int LettersToNumber(const std::string &letters);
/* "page:B3": the page part, a colon and the cell text. */
std::string NotebookCellText(const std::string &page, unsigned col, unsigned row0);
/* Page part of a range text (before its first colon) and the cell part
 * (after it, or the whole text). */
std::string PagePart(const std::string &text);
std::string CellPart(const std::string &text);

/* Parses a from and a to text ("page:B3"); pageOf gives a page part's page
 * number (-1 not found, which counts as page 0). The cell parts as
 * cvsheets::ParseCellRange takes them. 0, kErrCellOrder or kErrRangeTooBig;
 * the corners are ordered. */
uint16_t ParseNotebookRange(const std::string &from, const std::string &to,
                            const std::function<int(const std::string &)> &pageOf, NbBlock &out);

/* --------------------------------------------------------------- the scan */

/* What a scan of a notebook gives. */
struct NbScan {
  std::string first, last;                        /* corners of the dimensions record, with page letters */
  StyleTable styles;                              /* format codes of the styles, in their order */
  std::array<std::string, kNbMaxPages> pageNames; /* names of the pages seen */
  std::vector<NamedRange> ranges;                 /* pages ("[Seite] name") and named blocks in order */
};

/* Scans a notebook: 0, kErrRead (first or second record cannot be read),
 * kErrBadInput (no BOF first), kErrPassword. pagePrefix is put before
 * each page's name in its range entry. Cell texts of named blocks carry
 * page letters; pages carry their names. */
uint16_t ScanNotebookBytes(const std::vector<uint8_t> &bytes, const std::string &pagePrefix, NbScan &scan);

/* --------------------------------------------------------------- typing */

/* The typing scan over the block: one guess per column. With namesRow the
 * LABELs of the block's first row on its first page name their columns and
 * the first row of every page is left out. Names are not made unique (the
 * caller converts them first). 0, kErrRead, kErrBadInput (no BOF, or the
 * reader failed inside). */
uint16_t InferNotebookColumns(const std::vector<uint8_t> &bytes, const NbBlock &block, bool namesRow,
                              TableKind kind, const StyleTable *styles, std::vector<ColumnGuess> &cols);

/* The cells inside a block in file order, as the import's step reads them.
 * A FORMULA comes as a NUMBER, as an INTEGER when its result is marked so,
 * as a LABEL with its STRING's text, or without a STRING as a BLANK. */
class NbCellStream {
 public:
  NbCellStream(const std::vector<uint8_t> &bytes, const NbBlock &block) : reader_(bytes), block_(block) {}
  NbCellStream(std::vector<uint8_t> &&, const NbBlock &) = delete;
  /* Checks the BOF: 0, kErrRead or kErrBadInput. */
  uint16_t Start();
  /* 1 with the next cell inside the block (its record index: row in the
   * page's block plus the page in the block times rowsPerPage), 0 at the
   * end (end of file, a cell beyond the block), else kErrBadInput for a
   * record that lies or an object that could not be read. */
  int Next(uint32_t &index, unsigned &col, NbCell &cell);

 private:
  NotebookReader reader_;
  NbBlock block_;
};

/* The value a cell puts into a field of logical type fieldType. */
PutValue PutNotebookValue(uint16_t fieldType, const NbCell &cell, const StyleTable *styles,
                          const cvsheets::SheetTextFormats &fmt);

/* --------------------------------------------------------------- writer */

/* Format words of the cells written: styles 1 (labels), 0 (numbers), 11
 * (money), 12 (dates). */
enum : uint16_t { kNbFmtLabel = 0x0001, kNbFmtNumber = 0x0002, kNbFmtMoney = 0x0058, kNbFmtDate = 0x0063 };

/* Writes a notebook into memory. */
class NotebookWriter {
 public:
  /* The header (BOF, record 201, the dimensions) and the twelve styles. */
  void Begin(unsigned lastCol, unsigned lastPage, unsigned lastRow);
  void PageBegin(unsigned page);
  void PageEnd(unsigned page);
  void Label(unsigned col, unsigned page, unsigned row, const std::string &text);
  void Number(unsigned col, unsigned page, unsigned row, uint16_t format, double value);
  void Integer(unsigned col, unsigned page, unsigned row, int16_t value);
  /* One field value as its cell: nothing for blank values, binary and
   * blob fields; an empty LABEL for a value that failed to convert. */
  void Cell(const ExportField &field, const ExportValue &value, unsigned col, unsigned page, unsigned row);
  void End();
  const std::vector<uint8_t> &bytes() const { return out_; }

 private:
  void Head(uint16_t type, unsigned length, unsigned col, unsigned page, unsigned row, uint16_t format);
  std::vector<uint8_t> out_;
};

/* Pages of an export of n records: the last page and the dimensions' last
 * row (0xFFFF for an empty table without a names row). */
struct NbExtent {
  unsigned lastPage = 0;
  unsigned lastRow = 0;
};
NbExtent NotebookExtent(uint32_t records, bool namesRow);
/* Most records an export writes. */
inline uint32_t NotebookRecordLimit(bool namesRow) {
  return kNbMaxPages * (namesRow ? kNbRowsPerPage - 1 : kNbRowsPerPage);
}

} // namespace cvnotebook

#endif
