// The worksheet transfers (Excel XLS and the DOS worksheets WKS, WK1, WKT,
// WT1) as format handlers of the transfer library. The file formats
// themselves live in cvsheets; this side reads and writes the engine's
// tables and posts the errors to the request.
//
// What the handlers share: the file's bytes, the range list of a scan,
// one field value of an engine record as an export value, an import value
// put into a field, and the table an import builds.
#pragma once

#include "internal.h"

#include <cvsheets/biff.h>
#include <cvsheets/lotus.h>

#include <string>
#include <vector>

extern "C" {
CVNRTRAN_API uint16_t EXCELSCANFORRANGES(TransferRequest *request);
CVNRTRAN_API uint16_t SHEETSCANFORRANGES(TransferRequest *request);
CVNRTRAN_API int16_t SOULOFTHEMACHINE(TransferJob *job);
CVNRTRAN_API int16_t SOULOFTHEEXPORT(TransferJob *job);
}

namespace tran {

uint16_t ImportExcelSheet(TransferRequest *r);
uint16_t ExportExcelSheet(TransferRequest *r);
uint16_t ImportWorksheet(TransferRequest *r);
uint16_t ExportWorksheet(TransferRequest *r);

// The DOS worksheet type of a file type (WT1..WKS); XLS for any other.
cvsheets::SheetType sheetTypeOf(uint16_t fileType);

// Full path of the request's file, checked (TE_FILENAME) and read whole
// (TE_FILEOPEN); errors are posted.
uint16_t readSheetFile(TransferRequest *r, std::string *path, std::vector<uint8_t> *bytes);

// The request's file read whole for a range scan, and the scan's corners
// from the request (0, or the code posted).
uint16_t readSheetForScan(TransferRequest *r, std::vector<uint8_t> *bytes, cvsheets::RangeScan *scan);

// Fills empty range texts from a scan and hangs its list on the request:
// the head "(keine)" with the range texts, then one node per named range
// (a node that cannot be allocated is left out). A list the request
// already holds is freed first. TE_* or SRVERR_NOMEM (posted).
uint16_t applyRangeScan(TransferRequest *r, const cvsheets::RangeScan &scan);

// The block of a sheet import from the request's corners, which the range
// scan fills first when the request is silent (no range dialog ran). The
// corners are written back in their order. A sheet holds rows 1..maxRows
// only: a block starting past them is too big (TE_RANGETOOBIG), one
// reaching past them ends at the last (a RANGE record may claim 65,535
// rows for one cell). 0 or the code (posted).
uint16_t importBlock(TransferRequest *r, uint16_t (*scanRanges)(TransferRequest *), unsigned maxRows,
                     cvsheets::CellRange *block);

// A field of an open cursor's record as an export value: text, time and
// timestamp as text (time and timestamp in the user's default formats),
// dates, logicals and integers as integers, floating point and BCD as
// doubles. toAnsi converts texts from the table's character set to ANSI;
// a text holding a character ANSI lacks is noted in *lacking (when given):
// the first such character's byte in the table's set.
struct LackingChar {
  bool found = false;
  char byte = 0;
};
cvsheets::ExportValue readFieldValue(ENGCUR c, const FLDDESC &f, const void *buf, ENGLD ld, bool toAnsi,
                                     LackingChar *lacking = nullptr);

// Puts an import value into a field of the record buffer by the field's
// logical type (texts cut to the field's width; fromAnsi converts them
// into the table's character set). Blank values blank the field. Answers
// the engine's code.
uint16_t putFieldValue(ENGCUR c, const FLDDESC &f, void *buf, const cvsheets::PutValue &v, ENGLD ld,
                       bool fromAnsi);

// Descriptors in the handlers' codes from the columns of an import scan.
std::vector<FLDDESC> columnDescs(const std::vector<cvsheets::ColumnGuess> &cols);

// An open table of an import: database, cursor, descriptors and a record
// buffer; closes everything when it goes.
struct ImportTarget {
  TransferRequest *r = nullptr;
  Db db;
  Cur cur;
  std::vector<FLDDESC> descs;
  std::vector<uint8_t> buf;
  ENGLD ld = nullptr;
  // Opens the table at path with driver for writing (TE_DBOPEN,
  // TE_TABLEOPEN, TE_CURPROPS, TE_FIELDDESCS, SRVERR_NOMEM; posted).
  uint16_t open(const std::string &path, const std::string &driver);
};

// Creates a table from descriptors (handlers' codes) under createPath;
// names the engine refuses are replaced by FELD%03d and the creation tried
// once more. Answers the engine's code (posted with TE_TABLECREATE unless
// the request is silent).
uint16_t createTableFromDescs(TransferRequest *r, std::vector<FLDDESC> descs, const std::string &tablePath,
                              const std::string &createPath);

// Writes a finished file over its target only when complete (TE_FILEWRITE,
// posted): a failed export leaves the old file as it was.
uint16_t writeSheetFile(TransferRequest *r, const std::string &path, const std::vector<uint8_t> &bytes);

// An open table of an export: shared, locked for the export, with its
// descriptors (the trailer field dropped), a blank record buffer and the
// record count.
struct ExportSource {
  TransferRequest *r = nullptr;
  Db db;
  Cur cur;
  std::string name, driver;
  bool locked = false;
  std::vector<FLDDESC> descs;
  std::vector<uint8_t> buf;
  uint32_t records = 0;
  ENGLD ld = nullptr;
  bool keepBlobs = false; // false: memo and blob fields are left out of descs
  ~ExportSource();
  // maxFields: more fields give TE_EXPORT256 (posted) before anything is
  // written.
  uint16_t open(const std::string &tablePath, size_t maxFields);
  std::vector<cvsheets::ExportField> fields() const;
};

// The target of a worksheet import: with the append flag an existing
// table is appended to (no question asked; a missing one is made), else an
// existing table needs the user's consent to be replaced. *appendTo says
// whether the table exists and is appended to. Answers 0 or the code, which
// has been posted (or 1 when the user declined).
uint16_t PrepareImportTarget(TransferRequest *r, const std::string &tablePath, const std::string &driver,
                             bool *appendTo);

// Texts of cells put into text fields, in the user's default formats.
cvsheets::SheetTextFormats hostTextFormats();

// Copies the records of the table built by an import behind those of the
// existing table (fields in order, values converted by the engine).
uint16_t appendRecords(TransferRequest *r, const std::string &from, const std::string &to,
                       const std::string &drv);

} // namespace tran
