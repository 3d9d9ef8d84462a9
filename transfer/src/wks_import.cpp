// The DOS worksheet import (WKS, WK1, WKT, WT1) and its range scan.
//
// SHEETSCANFORRANGES lists a worksheet's named ranges. ImportWorksheet
// types the block's columns in one scan over the file, builds the table
// with one blank record per block row, and then fills the records cell by
// cell in a cancellable job whose step routine is SOULOFTHEMACHINE: cells
// may come in any order, the cursor moves to each cell's record. The table
// is built under a temporary name and takes the target's name only when
// the job ran to its end without a failure: a cancelled or failed import
// leaves the old table (or none) as it was.
#include "wks_shared.h"
#include "textfiles.h"

#include <cstring>
#include <memory>

using namespace tran;
using namespace cvsheets;

namespace {

// The state of one import job.
struct SheetImportJob {
  TransferRequest *r = nullptr;
  std::vector<uint8_t> bytes;
  SheetType type = SheetType::WK1;
  CellRange block;         // the data rows (names row left out)
  uint32_t rows = 0;       // block rows
  uint32_t currentRow = 0; // 0-based row of the cursor's record
  uint32_t cellsDone = 0;
  uint32_t cellTotal = 0;
  ImportTarget *target = nullptr;
  std::unique_ptr<SheetCellStream> cells;
  SheetTextFormats formats;
  uint16_t failure = 0; // first failure, posted
  bool finished = false;
};

int16_t finish(SheetImportJob *j) {
  if (!j->finished) {
    j->finished = true;
    if (!j->failure) {
      if (uint16_t rc = EngWriteRecord(j->target->cur.h, j->target->buf.data(), 1))
        j->failure = post2(j->r, rc, TE_FIELDPUT);
    }
  }
  return 100;
}

} // namespace

extern "C" uint16_t SHEETSCANFORRANGES(TransferRequest *r) {
  if (!r) return SRVERR_FAILED;
  std::vector<uint8_t> bytes;
  RangeScan scan;
  if (uint16_t rc = readSheetForScan(r, &bytes, &scan)) return rc;
  if (r->fileType == TFT_UNKNOWN) FILETYPEBYNAME(r);
  SheetType type = sheetTypeOf(r->fileType);
  uint16_t rc = ScanSheetRanges(bytes, type, scan);
  // Names are OEM text in the file.
  for (NamedRange &nr : scan.ranges) {
    std::string a(nr.name.size() + 1, '\0');
    OemToAnsiBuff(nr.name.c_str(), a.data(), UINT(nr.name.size()));
    a.resize(nr.name.size());
    nr.name = a;
  }
  if (rc) {
    // A list built before a failure stays attached to the request.
    if (scan.listed) applyRangeScan(r, scan);
    return post(r, rc);
  }
  return applyRangeScan(r, scan);
}

extern "C" int16_t SOULOFTHEMACHINE(TransferJob *job) {
  auto *j = static_cast<SheetImportJob *>(job->context);
  if (!j || j->finished) return 100;
  ImportTarget &t = *j->target;
  unsigned done = 0;
  while (done < 101) {
    unsigned row = 0, col = 0;
    SheetCell cell;
    int n = j->cells->Next(row, col, cell);
    if (n == 0) return finish(j);
    if (n != 1) {
      j->failure = post(j->r, uint16_t(n));
      return finish(j);
    }
    if (row != j->currentRow) {
      if (uint16_t rc = EngWriteRecord(t.cur.h, t.buf.data(), 1)) {
        j->failure = post2(j->r, rc, TE_FIELDPUT);
        return finish(j);
      }
      int32_t moved = 0;
      int32_t by = int32_t(int64_t(row) - int64_t(j->currentRow));
      if (uint16_t rc = EngMoveBy(t.cur.h, by, ENG_NOLOCK, t.buf.data(), nullptr, &moved)) {
        j->failure = post2(j->r, rc, TE_NEXTRECORD);
        return finish(j);
      }
      j->currentRow = row;
    }
    if (col < t.descs.size()) {
      const FLDDESC &f = t.descs[col];
      PutValue v = PutSheetValue(f.type, cell, j->formats);
      if (uint16_t rc = putFieldValue(t.cur.h, f, t.buf.data(), v, t.ld, false)) {
        j->failure = post2(j->r, rc, TE_FIELDPUT);
        return finish(j);
      }
    }
    ++j->cellsDone;
    ++done;
    if (j->cellsDone >= j->cellTotal) return finish(j);
  }
  if (!j->cellTotal) return finish(j);
  return int16_t(uint32_t(j->cellsDone * 100u) / j->cellTotal);
}

namespace tran {

namespace {

// The job's block ends at the last row that a non-blank cell fills. 0 or
// kErrBadInput.
uint16_t trimToFilledRows(SheetImportJob *j) {
  if (!j->rows) return 0;
  uint32_t filled = 0;
  uint16_t rc = ReadSheetCells(j->bytes, j->type, j->block, [&](unsigned row, unsigned, const SheetCell &c) {
    if (c.type != kWksBlank && row + 1 > filled) filled = row + 1;
    return true;
  });
  if (rc) return rc;
  if (filled < j->rows) {
    j->rows = filled;
    if (filled) j->block.lastRow = uint16_t(j->block.firstRow + filled - 1);
  }
  return 0;
}

} // namespace

uint16_t ImportWorksheet(TransferRequest *r) {
  CellRange block;
  if (uint16_t rc = importBlock(r, SHEETSCANFORRANGES, kWksMaxRows, &block)) return rc;

  auto j = std::make_unique<SheetImportJob>();
  j->r = r;
  j->type = sheetTypeOf(r->fileType);
  std::string filePath;
  if (uint16_t rc = readSheetFile(r, &filePath, &j->bytes)) return rc;

  // Typing scan.
  const TableKind kind = r->tableKind == TTK_DBASE ? TableKind::DBase : TableKind::Native;
  if (!r->silent) statusText(r, loadString(IDS_SCANNING).c_str());
  std::vector<ColumnGuess> cols;
  uint16_t rc = InferSheetColumns(j->bytes, j->type, block, r->fieldNamesRow != 0, kind, cols);
  if (!r->silent) statusText(r, "");
  if (rc) return post(r, rc);

  std::string tablePath;
  if (uint16_t e = importTablePath(r, &tablePath)) return e;
  std::string drv = tableDriver(r, tablePath, false);
  bool appendTo = false;
  if (uint16_t rc = PrepareImportTarget(r, tablePath, drv, &appendTo)) return rc;
  // The block is always read into a new table first (the job moves about
  // in it by record); an append then copies its records behind those of
  // the existing table, field by field in order.
  NewTable target(tablePath, drv);
  if (!target.prepare()) return post(r, TE_TABLECREATE);
  if (uint16_t e = createTableFromDescs(r, columnDescs(cols), tablePath, target.buildPath())) return e;

  bool ok = false;
  {
    ImportTarget t{r};
    if (uint16_t e = t.open(target.buildPath(), drv)) return e;
    j->block = block;
    j->rows = block.rows();
    if (r->fieldNamesRow) {
      // The names row is not imported; a block of that row alone has no
      // data rows (its first row must not move past the last, which could
      // wrap at the sheet's last row).
      --j->rows;
      if (j->rows) ++j->block.firstRow;
    }
    // Rows below the last that a cell with a value fills are no records (a
    // range may claim every row of the sheet for a single cell).
    if (uint16_t e = trimToFilledRows(j.get())) return post(r, e);
    // One blank record per block row.
    for (uint32_t i = 0; i < j->rows; ++i) {
      if (uint16_t e = EngInsertRecord(t.cur.h, ENG_NOLOCK, t.buf.data())) return post2(r, e, TE_INSERT);
    }
    if (j->rows == 0) {
      ok = true;
    } else {
      if (uint16_t e = EngMoveToStart(t.cur.h)) return post2(r, e, TE_TOSTART);
      if (uint16_t e = EngNextRecord(t.cur.h, ENG_NOLOCK, t.buf.data(), nullptr))
        return post2(r, e, TE_NEXTRECORD);
      j->currentRow = 0;
      j->cellsDone = 0;
      j->cellTotal = j->rows * j->block.columns();
      j->target = &t;
      j->formats = hostTextFormats();
      j->cells = std::make_unique<SheetCellStream>(j->bytes, j->type, j->block);
      if (uint16_t e = j->cells->Start()) return post(r, e);
      TransferJob job{};
      job.request = r;
      job.context = j.get();
      job.isImport = 1;
      job.step = SOULOFTHEMACHINE;
      if (!RunTransferJob(&job)) {
        SrvErrorPost(errorContext(r), TE_CANCELLED, 0); // the table is not kept
        return TE_CANCELLED;
      }
      if (j->failure) return j->failure;
      ok = true;
    }
  }
  if (!ok) return TE_TABLECREATE;
  if (appendTo) return appendRecords(r, target.buildPath(), tablePath, drv);
  if (uint16_t rc = target.commit()) return post(r, rc);
  return 0;
}

} // namespace tran
