/*
 * sheet_table.cpp - whole-table export and import on byte buffers for the
 * tests, the benchmark and the sheet tools: the exports write through the
 * table writers the transfer's export handlers use (XlsTableWriter,
 * SheetTableWriter); the imports run the range scan, the typing scan and
 * the value put of the import handlers.
 */
#include "cvsheets/sheet_table.h"

#include <cctype>

namespace cvsheets {

// Writes the table through XlsTableWriter and returns its code. A nonzero code from Begin ends the
// export before cut or out is written. The loop runs to the writer's own record count, not to the
// table's size, so the records written match what the writer settled on in Begin. A null cut means
// the caller does not ask whether the table was shortened.
uint16_t ExportXlsTable(const MemTable &t, bool namesRow, unsigned charFactor, std::vector<uint8_t> &out,
                        bool *cut) {
  XlsTableWriter w;
  if (uint16_t rc = w.Begin(t.fields, uint32_t(t.records.size()), namesRow, charFactor)) return rc;
  if (cut) *cut = w.cut();
  for (uint32_t r = 0; r < w.records(); ++r) w.Record(t.records[r]);
  return w.Finish(out);
}

// Here the writer can also stop the export midway: a Record that returns false ends the loop, and
// the records accepted so far are still finished into out and returned with code 0.
uint16_t ExportSheetTable(const MemTable &t, SheetType type, bool namesRow, std::vector<uint8_t> &out,
                          bool *cut) {
  SheetTableWriter w;
  if (uint16_t rc = w.Begin(type, t.fields, uint32_t(t.records.size()), namesRow)) return rc;
  if (cut) *cut = w.cut();
  for (const auto &rec : t.records)
    if (!w.Record(rec)) break;
  out = w.Finish();
  return 0;
}

uint16_t ImportXlsTable(const std::vector<uint8_t> &bytes, std::string from, std::string to, bool namesRow,
                        TableKind kind, ImportedTable &out) {
  // Old contents go first, so a failing import leaves none of an earlier table behind. A failure
  // after the column scan can still leave columns, or some records, in out.
  out = ImportedTable{};
  ExcelFile xf;
  if (uint16_t rc = CheckExcelHeader(bytes, xf)) return rc;
  // One empty text is enough to run the scan. Both texts are handed over, and the scan fills in
  // just the empty one.
  if (from.empty() || to.empty()) {
    RangeScan scan;
    scan.first = from;
    scan.last = to;
    if (uint16_t rc = ScanExcelRanges(bytes, scan)) return rc;
    from = scan.first;
    to = scan.last;
  }
  CellRange block;
  if (uint16_t rc = ParseCellRange(from, to, block)) return rc;
  if (uint16_t rc = ScanExcelFields(xf, block, namesRow, kind, out.columns)) return rc;
  // The column types are those of the target table kind. The put takes logical field types, so
  // they are translated once here and not again for each cell.
  std::vector<uint16_t> types, widths;
  for (auto &c : out.columns) {
    types.push_back(LogicalTypeOf(c.type));
    widths.push_back(c.width);
  }
  return ReadExcelRows(xf, block, namesRow, [&](const std::vector<std::optional<ExcelCell>> &cells) {
    std::vector<PutValue> rec(cells.size());
    // A cell with no record in the sheet leaves its PutValue as constructed, so every record has
    // one value per column.
    for (size_t i = 0; i < cells.size(); ++i)
      if (cells[i]) rec[i] = PutExcelValue(types[i], widths[i], *cells[i]);
    out.records.push_back(std::move(rec));
    return true;
  });
}

uint16_t ImportSheetTable(const std::vector<uint8_t> &bytes, SheetType type, std::string from, std::string to,
                          bool namesRow, TableKind kind, ImportedTable &out, const SheetTextFormats &fmt) {
  out = ImportedTable{};
  if (from.empty() || to.empty()) {
    RangeScan scan;
    scan.first = from;
    scan.last = to;
    if (uint16_t rc = ScanSheetRanges(bytes, type, scan)) return rc;
    from = scan.first;
    to = scan.last;
  }
  CellRange block;
  if (uint16_t rc = ParseCellRange(from, to, block)) return rc;
  if (uint16_t rc = InferSheetColumns(bytes, type, block, namesRow, kind, out.columns)) return rc;
  CellRange data = block;
  if (namesRow) {
    // Returning here leaves the columns filled and no records, and keeps firstRow from passing
    // lastRow in the row count below.
    if (data.firstRow == data.lastRow) return 0; /* nothing below the names */
    ++data.firstRow;
  }
  // Cells arrive singly with their row and column, so the whole grid must exist before the read.
  // A1:C5 with a names row gives 4 records of 3 values, and positions without a cell keep the
  // default value.
  out.records.assign(data.rows(), std::vector<PutValue>(data.columns()));
  std::vector<uint16_t> types;
  for (auto &c : out.columns) types.push_back(LogicalTypeOf(c.type));
  return ReadSheetCells(bytes, type, data, [&](unsigned r, unsigned c, const SheetCell &cell) {
    out.records[r][c] = PutSheetValue(types[c], cell, fmt);
    return true;
  });
}

// Gives the sheet type for a file name's extension in either letter case, or 0 if it has none or
// an unlisted one. A dot before the last slash belongs to a directory: in "a.wk1/table" the dot is
// at 1 and the slash at 5, so the result is 0.
uint16_t SheetTypeOfName(const std::string &name) {
  size_t dot = name.find_last_of('.');
  size_t slash = name.find_last_of("/\\");
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return 0;
  std::string ext = name.substr(dot + 1);
  // The cast is needed because toupper is undefined for negative char values, which bytes above
  // 127 can be.
  for (char &c : ext) c = char(std::toupper(static_cast<unsigned char>(c)));
  if (ext == "XLS") return 8;
  if (ext == "WKS") return 7;
  if (ext == "WK1") return 6;
  if (ext == "WKT") return 5;
  if (ext == "WT1") return 4;
  return 0;
}

} // namespace cvsheets
