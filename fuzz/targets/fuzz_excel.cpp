/*
 * fuzz_excel.cpp - the BIFF3/BIFF4 reader on any bytes: the header and
 * index check, the used area, the named ranges, the range scan, the field
 * scan and the row walk over the whole used area. None may crash, hang or
 * read outside the input.
 */
#include <cvsheets/biff.h>

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using namespace cvsheets;
  const std::vector<uint8_t> bytes(data, data + size);
  RangeScan scan;
  ScanExcelRanges(bytes, scan);
  ExcelFile xf;
  if (CheckExcelHeader(bytes, xf) != 0) return 0;
  if (ExcelUsedArea(xf) != 0) return 0;
  std::vector<NamedRange> names;
  bool listed = false;
  ExcelNamedRanges(xf, names, listed);
  CellRange block;
  block.firstCol = xf.firstCol;
  block.lastCol = xf.lastCol < xf.firstCol ? xf.firstCol : xf.lastCol;
  block.firstRow = xf.firstRow;
  block.lastRow = xf.lastRow < xf.firstRow ? xf.firstRow : xf.lastRow;
  for (TableKind kind : {TableKind::Native, TableKind::DBase}) {
    std::vector<ColumnGuess> cols;
    ScanExcelFields(xf, block, kind == TableKind::Native, kind, cols);
  }
  size_t rows = 0;
  ReadExcelRows(xf, block, true, [&](const std::vector<std::optional<ExcelCell>> &cells) {
    for (const auto &c : cells)
      if (c)
        for (uint16_t type :
             {kFldText, kFldDate, kFldLogical, kFldShort, kFldLong, kFldFloat, kFldTime, kFldTimestamp})
          PutExcelValue(type, 20, *c);
    return ++rows < 100000;
  });
  return 0;
}
