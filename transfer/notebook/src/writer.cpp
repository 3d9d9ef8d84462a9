/*
 * writer.cpp - the byte-exact notebook writer of the export.
 *
 * The header is fixed: BOF with version 0x1001, record 201 with the value
 * 1, the dimensions (first corner 0, last corner filled in by Begin), then
 * twelve style records. Cells use the styles written: numbers style 0
 * (format word 2), money style 11, dates style 12, labels word 1. A LABEL's
 * length is kept even: one zero byte behind the text when text length + 7
 * is odd, else two.
 */
#include "cvnotebook/notebook.h"

namespace cvnotebook {

using cvsheets::Put16;
using cvsheets::Put8;
using cvsheets::PutDouble;
using cvsheets::SheetDayOfDate;

namespace {

const uint8_t kStyles[12][8] = {
    {0x02, 0x00, 0x03, 0x30, 0x01, 0x00, 0xFE, 0x00}, {0x52, 0x00, 0x03, 0x30, 0x01, 0x00, 0x02, 0x00},
    {0x32, 0x00, 0x03, 0x30, 0x01, 0x00, 0x02, 0x00}, {0x42, 0x00, 0x03, 0x30, 0x01, 0x00, 0x02, 0x00},
    {0x12, 0x00, 0x03, 0x30, 0x01, 0x00, 0x02, 0x00}, {0x32, 0x00, 0x03, 0x30, 0x01, 0x00, 0x02, 0x00},
    {0x02, 0x00, 0x03, 0x30, 0x02, 0x00, 0x10, 0x00}, {0x02, 0x00, 0x03, 0x30, 0x03, 0x00, 0x10, 0x00},
    {0x02, 0x00, 0x03, 0x30, 0x01, 0x08, 0x20, 0x00}, {0x50, 0x00, 0x03, 0x30, 0x01, 0x00, 0x02, 0x00},
    {0x30, 0x00, 0x03, 0x30, 0x01, 0x00, 0x02, 0x00}, {0x08, 0x00, 0x03, 0x30, 0x01, 0x00, 0x02, 0x01},
};

/* Longest label text whose record stays within the reader's limit. */
constexpr size_t kMaxLabel = kNbMaxRecord - 9;

} // namespace

void NotebookWriter::Begin(unsigned lastCol, unsigned lastPage, unsigned lastRow) {
  out_.clear();
  Put16(out_, kNbBof);
  Put16(out_, 2);
  Put16(out_, kNbVersion);
  Put16(out_, kNbWriterMark);
  Put16(out_, 2);
  Put16(out_, 1);
  Put16(out_, kNbDimensions);
  Put16(out_, 8);
  Put16(out_, 0);
  Put16(out_, 0);
  Put8(out_, lastCol);
  Put8(out_, lastPage);
  Put16(out_, lastRow);
  for (const auto &style : kStyles) {
    Put16(out_, kNbStyle);
    Put16(out_, sizeof style);
    out_.insert(out_.end(), style, style + sizeof style);
  }
}

void NotebookWriter::PageBegin(unsigned page) {
  Put16(out_, kNbPageBegin);
  Put16(out_, 1);
  Put8(out_, page);
}

void NotebookWriter::PageEnd(unsigned page) {
  Put16(out_, kNbPageEnd);
  Put16(out_, 1);
  Put8(out_, page);
}

void NotebookWriter::Head(uint16_t type, unsigned length, unsigned col, unsigned page, unsigned row,
                          uint16_t format) {
  Put16(out_, type);
  Put16(out_, length);
  Put8(out_, col);
  Put8(out_, page);
  Put16(out_, row);
  Put16(out_, format);
}

void NotebookWriter::Label(unsigned col, unsigned page, unsigned row, const std::string &text) {
  size_t n = 0;
  while (n < text.size() && n < kMaxLabel && text[n] != '\0') ++n;
  const size_t pad = (n + 7) % 2 ? 1 : 2;
  Head(kNbLabel, unsigned(n + 7 + pad), col, page, row, kNbFmtLabel);
  Put8(out_, '\'');
  out_.insert(out_.end(), text.begin(), text.begin() + long(n));
  out_.insert(out_.end(), pad, 0);
}

void NotebookWriter::Number(unsigned col, unsigned page, unsigned row, uint16_t format, double value) {
  Head(kNbNumber, 14, col, page, row, format);
  PutDouble(out_, value);
}

void NotebookWriter::Integer(unsigned col, unsigned page, unsigned row, int16_t value) {
  Head(kNbInteger, 8, col, page, row, kNbFmtNumber);
  Put16(out_, uint16_t(value));
}

void NotebookWriter::Cell(const ExportField &f, const ExportValue &v, unsigned col, unsigned page,
                          unsigned row) {
  using namespace cvsheets;
  if (v.blank) return;
  const uint16_t numFmt = f.subtype == kSubMoney ? kNbFmtMoney : kNbFmtNumber;
  if (v.failed) {
    if (f.type == kFldBcd || f.type == kFldTime || f.type == kFldTimestamp || f.type == kFldText)
      Label(col, page, row, "");
    return;
  }
  switch (f.type) {
  case kFldText:
  case kFldTime:
  case kFldTimestamp: Label(col, page, row, v.text); break;
  case kFldDate: Number(col, page, row, kNbFmtDate, double(SheetDayOfDate(int32_t(v.integer)))); break;
  case kFldLogical: Label(col, page, row, v.integer ? "T" : "F"); break;
  case kFldShort: Integer(col, page, row, int16_t(v.integer)); break;
  case kFldLong:
  case kFldUShort:
  case kFldULong: Number(col, page, row, numFmt, double(v.integer)); break;
  case kFldFloat:
  case kFldBcd: Number(col, page, row, numFmt, v.number); break;
  default: break; /* binary and blob fields write nothing */
  }
}

void NotebookWriter::End() {
  Put16(out_, kNbEof);
  Put16(out_, 0);
}

NbExtent NotebookExtent(uint32_t records, bool namesRow) {
  const uint32_t perPage = namesRow ? kNbRowsPerPage - 1 : kNbRowsPerPage;
  NbExtent e;
  e.lastPage = records ? (records - 1) / perPage : 0;
  if (e.lastPage > 0)
    e.lastRow = kNbRowsPerPage - 1;
  else
    e.lastRow = (namesRow ? records : records - 1) & 0xFFFF;
  return e;
}

} // namespace cvnotebook
