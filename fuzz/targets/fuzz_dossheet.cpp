/*
 * fuzz_dossheet.cpp - the DOS worksheet readers (WKS, WK1, WKT, WT1) on any
 * bytes: the range scan, the column typing and the cell walk over the
 * sheet's whole area, and the values the cells give every field type.
 */
#include <cvsheets/lotus.h>

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using namespace cvsheets;
  const std::vector<uint8_t> bytes(data, data + size);
  static const SheetTextFormats formats = DefaultSheetTextFormats();
  for (SheetType type : {SheetType::WKS, SheetType::WK1, SheetType::WKT, SheetType::WT1}) {
    RangeScan scan;
    ScanSheetRanges(bytes, type, scan);
    CellRange block;
    block.lastCol = 40;
    block.lastRow = 400;
    std::vector<ColumnGuess> cols;
    InferSheetColumns(bytes, type, block, true, TableKind::Native, cols);
    size_t cells = 0;
    ReadSheetCells(bytes, type, block, [&](unsigned, unsigned, const SheetCell &cell) {
      for (uint16_t f : {kFldText, kFldDate, kFldLogical, kFldShort, kFldLong, kFldFloat, kFldTime,
                         kFldTimestamp, kFldBcd})
        PutSheetValue(f, cell, formats);
      return ++cells < 100000;
    });
  }
  return 0;
}
