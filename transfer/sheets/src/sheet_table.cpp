/*
 * sheet_table.cpp - whole-table export and import on byte buffers, with the
 * rules of the transfer handlers: row limits with the names row, names in
 * the first row, typing scan then value put.
 */
#include "cvsheets/sheet_table.h"

#include <cctype>

namespace cvsheets {

size_t ExportedFieldCount(const std::vector<ExportField> &fields) {
  size_t n = fields.size();
  if (n && fields.back().type == kFldTrailer) --n;
  return n;
}

uint16_t ExportXlsTable(const MemTable &t, bool namesRow, unsigned charFactor, std::vector<uint8_t> &out,
                        bool *cut) {
  const size_t n = ExportedFieldCount(t.fields);
  if (n > kXlsMaxFields) return kErrTooManyFields;
  size_t limit = namesRow ? kXlsMaxRows - 1 : kXlsMaxRows;
  size_t records = std::min(t.records.size(), limit);
  if (cut) *cut = t.records.size() > limit;
  Biff3Writer w;
  if (uint16_t rc = w.Begin(unsigned(n), unsigned(records + (namesRow ? 1 : 0)), charFactor)) return rc;
  std::vector<XlsCell> cells(n);
  unsigned row = 0;
  if (namesRow) {
    for (size_t i = 0; i < n; ++i) {
      cells[i] = XlsCell{};
      cells[i].kind = XlsCell::Label;
      cells[i].text = t.fields[i].name;
      cells[i].xf = 15;
      cells[i].width = uint16_t(std::min<size_t>(t.fields[i].name.size(), 255));
    }
    w.WriteRow(row++, cells);
  }
  for (size_t r = 0; r < records; ++r) {
    const auto &rec = t.records[r];
    for (size_t i = 0; i < n; ++i) cells[i] = i < rec.size() ? XlsCellFor(t.fields[i], rec[i]) : XlsCell{};
    w.WriteRow(row++, cells);
  }
  out = w.Finish();
  if (w.rowTooLong()) return kErrRecordSize;
  return 0;
}

uint16_t ExportSheetTable(const MemTable &t, SheetType type, bool namesRow, std::vector<uint8_t> &out,
                          bool *cut) {
  const size_t n = ExportedFieldCount(t.fields);
  if (n > kWksMaxFields) return kErrTooManyFields;
  SheetWriter w;
  if (!w.Begin(type)) return kErrBadInput;
  size_t rows = t.records.size() + (namesRow ? 1 : 0);
  if (cut) *cut = rows > kWksMaxRows;
  if (rows > kWksMaxRows) rows = kWksMaxRows;
  /* A sheet without rows names the single cell A1 as its extent instead of
   * a row -1 (0xFFFF), so that it reads back as an empty sheet. */
  if (rows == 0 || n == 0)
    w.SetExtent(0, 0);
  else
    w.SetExtent(unsigned(n - 1), unsigned(rows - 1));
  unsigned row = 0;
  if (namesRow) {
    for (size_t i = 0; i < n; ++i) w.Label(unsigned(i), 0, kFmtNameRow, t.fields[i].name);
    row = 1;
  }
  for (size_t r = 0; row < rows; ++r, ++row) {
    const auto &rec = t.records[r];
    for (size_t i = 0; i < n && i < rec.size(); ++i) w.Cell(t.fields[i], rec[i], unsigned(i), row);
  }
  w.End();
  out = w.bytes();
  return 0;
}

uint16_t ImportXlsTable(const std::vector<uint8_t> &bytes, std::string from, std::string to, bool namesRow,
                        TableKind kind, ImportedTable &out) {
  out = ImportedTable{};
  ExcelFile xf;
  if (uint16_t rc = CheckExcelHeader(bytes, xf)) return rc;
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
  std::vector<uint16_t> types, widths;
  for (auto &c : out.columns) {
    types.push_back(LogicalTypeOf(c.type));
    widths.push_back(c.width);
  }
  return ReadExcelRows(xf, block, namesRow, [&](const std::vector<std::optional<ExcelCell>> &cells) {
    std::vector<PutValue> rec(cells.size());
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
    if (data.firstRow == data.lastRow) return 0; /* nothing below the names */
    ++data.firstRow;
  }
  out.records.assign(data.rows(), std::vector<PutValue>(data.columns()));
  std::vector<uint16_t> types;
  for (auto &c : out.columns) types.push_back(LogicalTypeOf(c.type));
  return ReadSheetCells(bytes, type, data, [&](unsigned r, unsigned c, const SheetCell &cell) {
    out.records[r][c] = PutSheetValue(types[c], cell, fmt);
    return true;
  });
}

uint16_t SheetTypeOfName(const std::string &name) {
  size_t dot = name.find_last_of('.');
  size_t slash = name.find_last_of("/\\");
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return 0;
  std::string ext = name.substr(dot + 1);
  for (char &c : ext) c = char(std::toupper(static_cast<unsigned char>(c)));
  if (ext == "XLS") return 8;
  if (ext == "WKS") return 7;
  if (ext == "WK1") return 6;
  if (ext == "WKT") return 5;
  if (ext == "WT1") return 4;
  return 0;
}

} // namespace cvsheets
