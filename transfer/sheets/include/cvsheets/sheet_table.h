/*
 * sheet_table.h - whole tables to and from worksheet bytes.
 *
 * The transfer handlers move records one by one between the engine and a
 * file; these helpers do the same between an in-memory table and a byte
 * buffer, through the same table writers (limits, names row, values) and
 * the same scans (typing, values). The tests' round trips, the benchmarks
 * and the command line's sheet tools use them.
 */
#ifndef CVSHEETS_SHEET_TABLE_H
#define CVSHEETS_SHEET_TABLE_H

#include "cvsheets/biff.h"
#include "cvsheets/lotus.h"

namespace cvsheets {

/* A table as the export reads it: fields and records of field values. */
struct MemTable {
  std::vector<ExportField> fields;
  std::vector<std::vector<ExportValue>> records;
};

/* An imported table: the columns the scan inferred and the values put. */
struct ImportedTable {
  std::vector<ColumnGuess> columns;
  std::vector<std::vector<PutValue>> records;
};

/* Exports into XLS bytes; cut tells that records past the row limit were
 * left out. kErrTooManyFields before anything is written. */
uint16_t ExportXlsTable(const MemTable &t, bool namesRow, unsigned charFactor, std::vector<uint8_t> &out,
                        bool *cut = nullptr);
/* Exports into DOS worksheet bytes of a type. */
uint16_t ExportSheetTable(const MemTable &t, SheetType type, bool namesRow, std::vector<uint8_t> &out,
                          bool *cut = nullptr);

/* Imports the block from..to (empty texts: the whole sheet). */
uint16_t ImportXlsTable(const std::vector<uint8_t> &bytes, std::string from, std::string to, bool namesRow,
                        TableKind kind, ImportedTable &out);
uint16_t ImportSheetTable(const std::vector<uint8_t> &bytes, SheetType type, std::string from, std::string to,
                          bool namesRow, TableKind kind, ImportedTable &out,
                          const SheetTextFormats &fmt = DefaultSheetTextFormats());

/* File type from a file name's extension: XLS, WKS, WK1, WKT, WT1; 0 for
 * anything else. */
uint16_t SheetTypeOfName(const std::string &name);

} // namespace cvsheets

#endif
