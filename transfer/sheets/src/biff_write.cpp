/*
 * biff_write.cpp - the BIFF3 sheet writer.
 *
 * The file is built in memory in one pass with a few patches back: BOF, an
 * INDEX whose NAME and XF positions follow from the fixed preamble and
 * whose block entries are filled as blocks start, the preamble of standard
 * records (byte templates below), one COLINFO per field, DIMENSIONS, then
 * the rows in blocks of 32: the block's ROW records reserved in front of
 * its cells and filled in as each row is written, and the epilogue.
 *
 * Layout (b = blocks = rows / 32 + 1, n = fields):
 *   0            BOF
 *   10           INDEX, 12 + 4b data bytes
 *   26 + 4b      preamble; NAME records from 666 + 4b, XF from 756 + 4b
 *   1124 + 4b    n COLINFO records of 15 bytes
 *   ... + 15n    DIMENSIONS (14 bytes), then the row blocks
 */
#include "cvsheets/biff.h"

#include <cstdio>

namespace cvsheets {

namespace {

struct Template {
  uint16_t type;
  const char *hex; /* data bytes */
};

/* The preamble, in file order (the fifth FONT repeats the first). */
const Template kPreamble[] = {
    {0x0042, "0180"},                   /* CODEPAGE */
    {0x000C, "6400"},                   /* CALCCOUNT */
    {0x000D, "0100"},                   /* CALCMODE */
    {0x000E, "0100"},                   /* PRECISION */
    {0x000F, "0100"},                   /* REFMODE */
    {0x0010, "FCA9F1D24D62503F"},       /* DELTA */
    {0x0011, "0000"},                   /* ITERATION */
    {0x0022, "0000"},                   /* 1904 */
    {0x002A, "0000"},                   /* PRINTHEADERS */
    {0x002B, "0100"},                   /* PRINTGRIDLINES */
    {0x005F, "0100"},                   /* SAVERECALC */
    {0x0082, "0000"},                   /* GRIDSET */
    {0x0083, "0000"},                   /* HCENTER */
    {0x0084, "0000"},                   /* VCENTER */
    {0x0080, "00000000"},               /* GUTS */
    {0x0225, "0000FF00"},               /* DEFAULTROWHEIGHT */
    {0x008C, "01000100"},               /* COUNTRY */
    {0x008D, "0000"},                   /* HIDEOBJ */
    {0x0081, "C104"},                   /* WSBOOL */
    {0x0231, "C8000000FF7F0448656C76"}, /* FONT "Helv" */
    {0x0231, "C8000100FF7F0448656C76"},
    {0x0231, "C8000200FF7F0448656C76"},
    {0x0231, "C8000300FF7F0448656C76"},
    {0x0231, "C8000000FF7F0448656C76"},
    {0x0014, "022666"},             /* HEADER "&f" */
    {0x0015, "0750616765202670"},   /* FOOTER "Page &p" */
    {0x0026, "000000000000E83F"},   /* LEFTMARGIN */
    {0x0027, "000000000000E83F"},   /* RIGHTMARGIN */
    {0x0028, "000000000000F03F"},   /* TOPMARGIN */
    {0x0029, "000000000000F03F"},   /* BOTTOMMARGIN */
    {0x0040, "0000"},               /* BACKUP */
    {0x0056, "1700"},               /* FORMATCOUNT */
    {0x001E, "0747656E6572616C"},   /* "General" */
    {0x001E, "0130"},               /* "0" */
    {0x001E, "04302E3030"},         /* "0.00" */
    {0x001E, "05232C2323 30"},      /* "#,##0" */
    {0x001E, "08232C2323302E3030"}, /* "#,##0.00" */
    {0x001E, "17222422232C2323305F293B5C28222422232C2323305C29"},
    {0x001E, "1C222422232C2323305F293B5B5265645D5C28222422232C2323305C29"},
    {0x001E, "1D222422232C2323302E30305F293B5C28222422232C2323302E30305C29"},
    {0x001E, "22222422232C2323302E30305F293B5B5265645D5C28222422232C2323302E30305C29"},
    {0x001E, "023025"},                         /* "0%" */
    {0x001E, "05302E303025"},                   /* "0.00%" */
    {0x001E, "08302E303045 2B3030"},            /* "0.00E+00" */
    {0x001E, "06235C203F2F3F"},                 /* "#\ ?/?" */
    {0x001E, "08235C203F3F2F3F3F"},             /* "#\ ??/??" */
    {0x001E, "066D2F642F7979"},                 /* "m/d/yy" */
    {0x001E, "0A645C2D6D6D6D5C2D7979"},         /* "d\-mmm\-yy" */
    {0x001E, "06645C2D6D6D6D"},                 /* "d\-mmm" */
    {0x001E, "076D6D6D5C2D7979"},               /* "mmm\-yy" */
    {0x001E, "0B683A6D6D5C20414D2F504D"},       /* "h:mm\ AM/PM" */
    {0x001E, "0E683A6D6D3A73735C20414D2F504D"}, /* "h:mm:ss\ AM/PM" */
    {0x001E, "04683A6D6D"},                     /* "h:mm" */
    {0x001E, "07683A6D6D3A7373"},               /* "h:mm:ss" */
    {0x001E, "0C6D2F642F79795C20683A6D6D"},     /* "m/d/yy\ h:mm" */
    {0x0218, "20002F01000005"},                 /* NAME, built-in */
    {0x0218, "20002F01000004"},
    {0x0218, "20002F01000009"},
    {0x0218, "20002F01000006"},
    {0x0218, "20002F01000007"},
    {0x0218, "20002F01000008"},
    {0x0012, "0000"}, /* PROTECT */
    {0x0019, "0000"}, /* WINDOWPROTECT */
    {0x0063, "0000"}, /* OBJPROTECT */
    {0x0013, "0000"}, /* PASSWORD */
};

/* XF records 0..20 in order. The two cell formats that numbers and dates
 * use (XF 19 and 20) have the number-format bit (0x04) of their
 * used-attribute byte set: a reader takes a cell XF's format only when
 * that bit says it is used, else the cell shows its number as "General". */
const char *const kXfT66 = "000005 00F0FF00CE00000000";
const char *const kXfT67 = "010005F4F0FF00CE00000000";
const char *const kXfT68 = "020005F4F0FF00CE00000000";
const char *const kXfT69 = "000005F4F0FF00CE00000000";
const char *const kXfT70 = "000001000000 00CE00000000";
const char *const kXfT71 = "050405F8F0FF00CE00000000";
const char *const kXfT72 = "050805F8F0FF00CE00000000";
const char *const kXfT73 = "050905F8F0FF00CE00000000";
const char *const kXfT74 = "000400 04F0FF00CE00000000";
const char *const kXfT75 = "000E0004F0FF00CE00000000";

const Template kStyles[] = {
    {0x0293, "108003FF"},
    {0x0293, "118004FF"},
    {0x0293, "008000FF"},
    {0x0293, "128005FF"},
};

const Template kEpilogue[] = {
    {0x003D, "78008700DB24631500"},             /* WINDOW1 */
    {0x023E, "B6000000000000000000"},           /* WINDOW2 */
    {0x001D, "030000000000000100000000000000"}, /* SELECTION */
    {0x0094, "01000200FFFF"},
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::vector<uint8_t> FromHex(const char *hex) {
  std::vector<uint8_t> v;
  int hi = -1;
  for (const char *p = hex; *p; ++p) {
    int d = HexDigit(*p);
    if (d < 0) continue; /* spaces group the bytes */
    if (hi < 0)
      hi = d;
    else {
      v.push_back(uint8_t(hi * 16 + d));
      hi = -1;
    }
  }
  return v;
}

void PutRecord(std::vector<uint8_t> &out, uint16_t type, const std::vector<uint8_t> &data) {
  Put16(out, type);
  Put16(out, unsigned(data.size()));
  out.insert(out.end(), data.begin(), data.end());
}

void PutTemplate(std::vector<uint8_t> &out, const Template &t) { PutRecord(out, t.type, FromHex(t.hex)); }

constexpr size_t kRowRecord = 20;
constexpr unsigned kBlockRows = 32;

} // namespace

uint16_t Biff3Writer::Begin(unsigned fields, unsigned rows, unsigned charFactor) {
  if (fields > kXlsMaxFields) return kErrTooManyFields;
  if (rows > kXlsMaxRows) rows = kXlsMaxRows;
  fields_ = fields;
  rows_ = rows;
  factor_ = charFactor ? charFactor : 256;
  blocks_ = rows / kBlockRows + 1;
  const unsigned b = blocks_;
  out_.clear();
  out_.reserve(1200 + 4 * b + 15 * fields + size_t(rows) * (20 + 16 * fields));

  PutRecord(out_, kBiffBof3, FromHex("00001000B904"));
  /* INDEX */
  Put16(out_, kBiffIndex);
  Put16(out_, 12 + 4 * b);
  Put32(out_, 666 + 4 * b);
  Put16(out_, 0);
  Put16(out_, rows);
  Put32(out_, 756 + 4 * b);
  indexEntries_ = out_.size();
  for (unsigned i = 0; i < b; ++i) Put32(out_, 0);

  for (const Template &t : kPreamble) PutTemplate(out_, t);
  PutRecord(out_, kBiffXf3, FromHex(kXfT66));
  for (int i = 0; i < 2; ++i) PutRecord(out_, kBiffXf3, FromHex(kXfT67));
  for (int i = 0; i < 2; ++i) PutRecord(out_, kBiffXf3, FromHex(kXfT68));
  for (int i = 0; i < 10; ++i) PutRecord(out_, kBiffXf3, FromHex(kXfT69));
  PutRecord(out_, kBiffXf3, FromHex(kXfT70));
  PutRecord(out_, kBiffXf3, FromHex(kXfT71));
  PutRecord(out_, kBiffXf3, FromHex(kXfT72));
  PutRecord(out_, kBiffXf3, FromHex(kXfT73));
  PutRecord(out_, kBiffXf3, FromHex(kXfT74));
  PutRecord(out_, kBiffXf3, FromHex(kXfT75));
  for (const Template &t : kStyles) PutTemplate(out_, t);

  colInfo_ = out_.size(); /* 1124 + 4b */
  for (unsigned i = 0; i < fields; ++i) {
    Put16(out_, kBiffColInfo);
    Put16(out_, 11);
    Put16(out_, i);
    Put16(out_, i);
    Put16(out_, 0x0500);
    Put16(out_, 0);
    Put16(out_, 0);
    Put8(out_, 0);
  }
  Put16(out_, kBiffDimensions);
  Put16(out_, 10);
  Put16(out_, 0);
  Put16(out_, rows);
  Put16(out_, 0);
  Put16(out_, fields);
  Put16(out_, 0);

  /* Block 0 starts here even when the sheet has no rows, so its INDEX
   * entry leads to a valid (empty) place. */
  blockIndex_ = 0;
  nextBlockRow_ = 0;
  nextRow_ = 0;
  rowTooLong_ = false;
  if (rows == 0) {
    Set32(out_, indexEntries_, uint32_t(out_.size()));
    blockStart_ = out_.size();
  }
  return 0;
}

void Biff3Writer::Widen(unsigned col, unsigned chars) {
  unsigned long w = (unsigned long)chars * factor_;
  if (w <= 0x0500 || col >= fields_) return;
  if (w > 0xFFFF) w = 0xFFFF;
  size_t at = colInfo_ + 15 * size_t(col) + 4 + 4; /* width word */
  if (Get16(&out_[at]) < w) Set16(out_, at, unsigned(w));
}

void Biff3Writer::WriteRow(unsigned row, const std::vector<XlsCell> &cells) {
  if (row >= rows_ || row < nextRow_) return;
  static const std::vector<XlsCell> kNoCells;
  while (nextRow_ < row) PutRow(nextRow_, kNoCells); /* rows passed over stay valid, empty rows */
  PutRow(row, cells);
}

void Biff3Writer::PutRow(unsigned row, const std::vector<XlsCell> &cells) {
  nextRow_ = row + 1;
  if (row >= nextBlockRow_) {
    /* A new block: its position goes into the next INDEX entry, and its
     * ROW records are reserved in front of its cells. */
    blockIndex_ = row / kBlockRows;
    nextBlockRow_ = (blockIndex_ + 1) * kBlockRows;
    blockStart_ = out_.size();
    if (blockIndex_ < blocks_) Set32(out_, indexEntries_ + 4 * blockIndex_, uint32_t(blockStart_));
    unsigned inBlock = std::min(rows_ - blockIndex_ * kBlockRows, kBlockRows);
    out_.resize(out_.size() + kRowRecord * inBlock, 0);
  }
  size_t slot = blockStart_ + kRowRecord * (row % kBlockRows);
  size_t firstCell = out_.size();
  unsigned offset = (row % kBlockRows == 0) ? unsigned(firstCell - (blockStart_ + kRowRecord))
                                            : unsigned(firstCell - prevFirstCell_);
  if (offset > 0xFFFF) rowTooLong_ = true;
  prevFirstCell_ = firstCell;
  std::vector<uint8_t> rec;
  Put16(rec, kBiffRow);
  Put16(rec, 16);
  Put16(rec, row);
  Put16(rec, 0);
  Put16(rec, fields_);
  Put16(rec, 0x00FF);
  Put16(rec, 0);
  Put16(rec, offset & 0xFFFF);
  Put16(rec, 0);
  Put16(rec, 0x0065);
  std::memcpy(&out_[slot], rec.data(), kRowRecord);

  for (size_t col = 0; col < cells.size() && col < fields_; ++col) {
    const XlsCell &c = cells[col];
    if (c.kind == XlsCell::None) continue;
    if (c.kind == XlsCell::Label) {
      size_t n = std::min<size_t>(c.text.size(), 255);
      Put16(out_, kBiffLabel);
      Put16(out_, unsigned(8 + n));
      Put16(out_, row);
      Put16(out_, unsigned(col));
      Put16(out_, c.xf);
      Put16(out_, unsigned(n));
      out_.insert(out_.end(), c.text.begin(), c.text.begin() + long(n));
    } else {
      Put16(out_, kBiffNumber);
      Put16(out_, 14);
      Put16(out_, row);
      Put16(out_, unsigned(col));
      Put16(out_, c.xf);
      PutDouble(out_, c.number);
    }
    Widen(unsigned(col), c.width);
  }
}

const std::vector<uint8_t> &Biff3Writer::Finish() {
  /* Rows never written still get their ROW record, so no reserved slot is
   * left unwritten. */
  static const std::vector<XlsCell> kNoCells;
  while (nextRow_ < rows_) PutRow(nextRow_, kNoCells);
  for (const Template &t : kEpilogue) PutTemplate(out_, t);
  Put16(out_, kBiffEof);
  Put16(out_, 0);
  return out_;
}

XlsCell XlsCellFor(const ExportField &f, const ExportValue &v) {
  XlsCell c;
  if (v.blank) return c;
  auto label = [&](std::string s) {
    c.kind = XlsCell::Label;
    c.xf = 15;
    c.width = uint16_t(std::min<size_t>(s.size(), 255));
    c.text = std::move(s);
  };
  auto number = [&](double d, uint16_t xf) {
    c.kind = XlsCell::Number;
    c.number = d;
    c.xf = xf;
    unsigned t = unsigned(NumberText(d).size());
    c.width = uint16_t(xf == 19 ? t + (t - 1) / 3 + 3 : t);
  };
  if (v.failed) {
    switch (f.type) {
    case kFldText:
    case kFldBcd:
    case kFldTime:
    case kFldTimestamp: label(""); break;
    default: break;
    }
    return c;
  }
  switch (f.type) {
  case kFldText:
  case kFldTime:
  case kFldTimestamp: label(v.text); break;
  case kFldDate:
    c.kind = XlsCell::Number;
    c.number = double(SheetDayOfDate(int32_t(v.integer)));
    c.xf = 20;
    c.width = 8;
    break;
  case kFldLogical:
  case kFldShort:
  case kFldUShort:
  case kFldLong:
  case kFldULong: number(double(v.integer), 0); break;
  case kFldFloat: number(v.number, f.subtype == kSubMoney ? 19 : 0); break;
  case kFldBcd: number(v.number, 0); break;
  default: break;
  }
  return c;
}

/* ------------------------------------------------------- whole tables */

namespace {
std::vector<ExportField> WrittenFields(const std::vector<ExportField> &fields) {
  std::vector<ExportField> out = fields;
  if (!out.empty() && out.back().type == kFldTrailer) out.pop_back();
  return out;
}
} // namespace

uint16_t XlsTableWriter::Begin(const std::vector<ExportField> &fields, uint32_t records, bool namesRow,
                               unsigned charFactor) {
  fields_ = WrittenFields(fields);
  if (fields_.size() > kXlsMaxFields) return kErrTooManyFields;
  uint32_t limit = namesRow ? kXlsMaxRows - 1 : kXlsMaxRows;
  cut_ = records > limit;
  records_ = cut_ ? limit : records;
  row_ = 0;
  if (uint16_t rc = w_.Begin(unsigned(fields_.size()), unsigned(records_ + (namesRow ? 1 : 0)), charFactor))
    return rc;
  cells_.assign(fields_.size(), XlsCell{});
  if (namesRow) {
    for (size_t i = 0; i < fields_.size(); ++i) {
      XlsCell &c = cells_[i];
      c = XlsCell{};
      c.kind = XlsCell::Label;
      c.text = fields_[i].name;
      c.xf = 15;
      c.width = uint16_t(std::min<size_t>(c.text.size(), 255));
    }
    w_.WriteRow(row_++, cells_);
  }
  return 0;
}

void XlsTableWriter::Record(const std::vector<ExportValue> &values) {
  for (size_t i = 0; i < fields_.size(); ++i)
    cells_[i] = i < values.size() ? XlsCellFor(fields_[i], values[i]) : XlsCell{};
  w_.WriteRow(row_++, cells_);
}

uint16_t XlsTableWriter::Finish(std::vector<uint8_t> &out) {
  out = w_.Finish();
  return w_.rowTooLong() ? kErrRecordSize : 0;
}

} // namespace cvsheets
