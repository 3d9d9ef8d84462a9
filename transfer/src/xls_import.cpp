// The Excel worksheet import (BIFF3 and BIFF4) and its range scan.
//
// EXCELSCANFORRANGES lists the sheet's named ranges for the host's range
// dialog and fills in the used area as the default range. ImportExcelSheet
// scans the block once to derive one field per column, builds the table
// and reads the block again row by row, one record per ROW record. A new
// table is built under a temporary name and takes the target's name only
// when every row is in, so a failed import leaves the old table (or none)
// as it was; with the append flag the rows go into the existing table.
#include "wks_shared.h"
#include "textfiles.h"

#include <cstring>

using namespace tran;
using namespace cvsheets;

namespace {

uint16_t postSheet(TransferRequest *r, uint16_t code) { return post(r, code); }

// Field names from the sheet are ANSI; the table's names are in the
// engine's default driver.
void namesToNative(std::vector<ColumnGuess> &cols) {
  ENGLD ld = DefaultLangDriver();
  if (!ld) return;
  for (ColumnGuess &c : cols) {
    if (c.name.empty()) continue;
    std::string n(c.name.size() + 1, '\0');
    uint16_t lossy = 0;
    if (EngAnsiToNative(ld, n.data(), c.name.c_str(), uint32_t(c.name.size()), &lossy) == 0) {
      n.resize(c.name.size());
      c.name = n;
    }
  }
}

// Puts the rows of the block into an open table: one record per ROW record
// inside the block, the names row passed over. fieldOf maps a block column
// to a field index of the target (or -1: not taken).
uint16_t putRows(TransferRequest *r, const ExcelFile &xf, const CellRange &block, ImportTarget &t,
                 const std::vector<int> &fieldOf) {
  uint16_t failure = 0;
  uint16_t rc = ReadExcelRows(xf, block, r->fieldNamesRow != 0,
                              [&](const std::vector<std::optional<ExcelCell>> &cells) {
                                if (uint16_t e = EngBlankRecord(t.cur.h, t.buf.data())) {
                                  failure = post2(r, e, TE_BLANKREC);
                                  return false;
                                }
                                for (size_t k = 0; k < cells.size(); ++k) {
                                  if (!cells[k] || fieldOf[k] < 0) continue;
                                  const FLDDESC &f = t.descs[size_t(fieldOf[k])];
                                  PutValue v = PutExcelValue(f.type, f.units1, *cells[k]);
                                  if (uint16_t e = putFieldValue(t.cur.h, f, t.buf.data(), v, t.ld, true)) {
                                    failure = post2(r, e, TE_FIELDPUT);
                                    return false;
                                  }
                                }
                                if (uint16_t e = EngInsertRecord(t.cur.h, ENG_NOLOCK, t.buf.data())) {
                                  failure = post2(r, e, TE_INSERT);
                                  return false;
                                }
                                return true;
                              });
  if (rc) return postSheet(r, rc);
  return failure;
}

} // namespace

extern "C" uint16_t EXCELSCANFORRANGES(TransferRequest *r) {
  if (!r) return SRVERR_FAILED;
  std::vector<uint8_t> bytes;
  RangeScan scan;
  if (uint16_t rc = readSheetForScan(r, &bytes, &scan)) return rc;
  if (uint16_t rc = ScanExcelRanges(bytes, scan)) return postSheet(r, rc);
  return applyRangeScan(r, scan);
}

namespace tran {

uint16_t ImportExcelSheet(TransferRequest *r) {
  CellRange block;
  if (uint16_t rc = importBlock(r, EXCELSCANFORRANGES, kXlsMaxRows, &block)) return rc;

  std::string filePath;
  std::vector<uint8_t> bytes;
  if (uint16_t rc = readSheetFile(r, &filePath, &bytes)) return rc;
  ExcelFile xf;
  if (uint16_t rc = CheckExcelHeader(bytes, xf)) return postSheet(r, rc);
  const TableKind kind = r->tableKind == TTK_DBASE ? TableKind::DBase : TableKind::Native;
  std::vector<ColumnGuess> cols;
  if (uint16_t rc = ScanExcelFields(xf, block, r->fieldNamesRow != 0, kind, cols)) return postSheet(r, rc);
  namesToNative(cols);

  std::string tablePath;
  if (uint16_t rc = importTablePath(r, &tablePath)) return rc;
  std::string drv = tableDriver(r, tablePath, false);
  bool appendTo = false;
  if (uint16_t rc = PrepareImportTarget(r, tablePath, drv, &appendTo)) return rc;

  if (appendTo) {
    // Rows go into the existing table, column k into field k + 1.
    ImportTarget t{r};
    if (uint16_t rc = t.open(tablePath, drv)) return rc;
    std::vector<int> fieldOf(cols.size(), -1);
    for (size_t k = 0; k < cols.size() && k < t.descs.size(); ++k) fieldOf[k] = int(k);
    return putRows(r, xf, block, t, fieldOf);
  }

  NewTable target(tablePath, drv);
  if (!target.prepare()) return post(r, TE_TABLECREATE);
  if (uint16_t rc = createTableFromDescs(r, columnDescs(cols), tablePath, target.buildPath())) return rc;
  {
    ImportTarget t{r};
    if (uint16_t rc = t.open(target.buildPath(), drv)) return rc;
    std::vector<int> fieldOf(cols.size());
    for (size_t k = 0; k < cols.size(); ++k) fieldOf[k] = k < t.descs.size() ? int(k) : -1;
    if (uint16_t rc = putRows(r, xf, block, t, fieldOf)) return rc;
  }
  if (uint16_t rc = target.commit()) return post(r, rc);
  return 0;
}

} // namespace tran
