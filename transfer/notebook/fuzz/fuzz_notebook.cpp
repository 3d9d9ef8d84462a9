/*
 * fuzz_notebook.cpp - fuzz target over the notebook reader: the record and
 * object readers, the range scan, the column typing, the cell stream and
 * the LZW expansion all run on the input; none may crash, hang or read
 * outside it. Built as a libFuzzer entry point; mutation_driver.cpp runs it
 * without libFuzzer.
 */
#include <cvnotebook/notebook.h>

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using namespace cvnotebook;
  const std::vector<uint8_t> bytes(data, data + size);

  NotebookReader r(bytes);
  NbRecord rec;
  size_t guard = 0;
  while (r.Read(rec) && ++guard < 1000000) {
    NbCell cell;
    if (IsCellRecord(rec.type)) DecodeNotebookCell(rec, cell);
  }

  NbScan scan;
  ScanNotebookBytes(bytes, "[Seite] ", scan);

  NbBlock block;
  block.lastPage = 3;
  block.lastCol = 7;
  block.lastRow = 40;
  std::vector<ColumnGuess> cols;
  InferNotebookColumns(bytes, block, true, TableKind::Native, &scan.styles, cols);

  NbCellStream cells(bytes, block);
  if (cells.Start() == 0) {
    uint32_t index;
    unsigned col;
    NbCell cell;
    while (cells.Next(index, col, cell) == 1) {}
  }

  std::vector<uint8_t> out(kSettingsSize);
  ExpandLzwBlock(data, size, out.data(), out.size());
  return 0;
}
