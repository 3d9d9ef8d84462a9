/*
 * biff_read.cpp - reading BIFF3/BIFF4 sheets through their INDEX record.
 *
 * The header check finds the INDEX record; from it the row blocks are
 * visited in order, each block's ROW records read, and every row's cells
 * reached through the ROW record's offset word; a sheet whose INDEX leads
 * to no ROW record has its cell records scanned in file order instead.
 * Nothing is read without a
 * length check against the record and the file: a ROW offset that leads
 * outside the file or a cell record too short for its fields refuses the
 * file with kErrNotExcel.
 */
#include <cvcalendar.h>
#include "cvsheets/biff.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace cvsheets {

double DecodeRk(uint32_t rk) {
  double d;
  if (rk & 2) {
    int32_t i = int32_t(rk) >> 2; /* arithmetic shift keeps the sign */
    d = double(i);
  } else {
    uint64_t bits = uint64_t(rk & 0xFFFFFFFCu) << 32;
    std::memcpy(&d, &bits, 8);
  }
  if (rk & 1) d /= 100.0;
  return d;
}

uint16_t Biff4ToBiff3Format(uint16_t f) {
  if (f >= 5 && f <= 8) return uint16_t(f + 18);
  if (f >= 9 && f <= 26) return uint16_t(f - 4);
  return f;
}

NumFormat BiffFormatClass(uint16_t f) {
  if (f >= 5 && f <= 8) return NumFormat::Currency;
  if (f >= 14 && f <= 17) return NumFormat::Date;
  return NumFormat::Plain;
}

bool BiffReader::Read(BiffRecord &rec) {
  if (pos_ + 4 > bytes_.size()) {
    if (pos_ < bytes_.size()) truncated_ = true; /* a header cut short */
    return false;
  }
  const uint8_t *p = bytes_.data() + pos_;
  uint16_t type = Get16(p);
  uint16_t len = Get16(p + 2);
  if (len == 0 || len > kBiffMaxRecord) return false;
  if (pos_ + 4 + len > bytes_.size()) {
    truncated_ = true;
    return false;
  }
  rec.type = type;
  rec.length = len;
  rec.data = p + 4;
  pos_ += 4 + size_t(len);
  return true;
}

namespace {

/* Days between the two date systems: serial 0 of 1904 is serial 1462 of 1900. */
constexpr double k1904Offset = 1462;
/* BOF sheet types (second word): a worksheet; a BIFF4 workbook of sheets. */
constexpr uint16_t kBofWorksheet = 0x0010;
constexpr uint16_t kBofWorkbook = 0x0100;
/* BUNDLESHEET of a BIFF4 workbook: the stream position of a sheet's BOF. */
constexpr uint16_t kBiffBundleSheet = 0x008F;

/* The first sheet of a BIFF4 workbook: the reader at its BOF record, read
 * into rec. False when the workbook names none or it is no BIFF4 sheet. */
bool FirstSheetOfWorkbook(BiffReader &r, BiffRecord &rec) {
  while (r.Read(rec)) {
    if (rec.type == kBiffEof) return false;
    if (rec.type != kBiffBundleSheet || rec.length < 4) continue;
    if (!r.Seek(Get32(rec.data)) || !r.Read(rec)) return false;
    return rec.type == kBiffBof4 && rec.length >= 4 && Get16(rec.data + 2) == kBofWorksheet;
  }
  return false;
}

/* The records of the sheet's globals after the INDEX, up to its first row or
 * cell: a DATEMODE there sets the date system. Read errors end the look. */
void ReadDateMode(BiffReader &r, ExcelFile &xf) {
  BiffRecord rec;
  while (r.Read(rec)) {
    if (rec.type == kBiffRow || rec.type == kBiffDimensions || rec.type == kBiffEof) return;
    if (rec.type == kBiffDateMode && rec.length >= 2) xf.date1904 = Get16(rec.data) == 1;
  }
}

} // namespace

uint16_t CheckExcelHeader(const std::vector<uint8_t> &bytes, ExcelFile &xf) {
  xf = ExcelFile{};
  xf.bytes = &bytes;
  BiffReader r(bytes);
  BiffRecord rec;
  /* Whatever does not start with a BIFF3 or BIFF4 BOF (BIFF2, the OLE
   * compound files of BIFF5 and BIFF8, XLSX, an empty file) is no sheet of
   * ours. A BIFF4 workbook holds its sheets as streams within the file: its
   * first sheet is read. */
  if (!r.Read(rec)) return kErrNotExcel;
  if (rec.type != kBiffBof3 && rec.type != kBiffBof4) return kErrNotExcel;
  if (rec.type == kBiffBof4 && rec.length >= 4 && Get16(rec.data + 2) == kBofWorkbook &&
      !FirstSheetOfWorkbook(r, rec))
    return kErrNotExcel;
  xf.biff4 = rec.type == kBiffBof4;
  while (r.Read(rec)) {
    if (rec.type == kBiffFilepass) return kErrPassword;
    if (rec.type == kBiffDateMode && rec.length >= 2) xf.date1904 = Get16(rec.data) == 1;
    if (rec.type == kBiffIndex) {
      if (rec.length < 12) return kErrNotExcel;
      const uint8_t *d = rec.data;
      xf.namePos = Get32(d);
      uint16_t first = Get16(d + 4);
      uint16_t after = Get16(d + 6);
      xf.firstRow = first == 0xFFFF ? 1 : uint16_t(first + 1);
      xf.lastRow = after == 0 ? 1 : after;
      xf.xfPos = Get32(d + 8);
      size_t n = (rec.length - 12) / 4;
      for (size_t i = 0; i < n; ++i) xf.blocks.push_back(Get32(d + 12 + 4 * i));
      xf.cellsFrom = uint32_t(r.pos());
      ReadDateMode(r, xf);
      return 0;
    }
  }
  if (r.truncated()) return kErrNotExcel;
  return kErrNoIndex;
}

namespace {

bool IsCellRecord(uint16_t type) {
  switch (type) {
  case kBiffBlank:
  case kBiffNumber:
  case kBiffLabel:
  case kBiffBoolErr:
  case kBiffFormula3:
  case kBiffFormula4:
  case kBiffRk: return true;
  default: return false;
  }
}

/* Format class of an XF index: the XF record at xfPos + 16 x xf. A
 * position outside the file or a record that is no XF counts as plain. */
NumFormat XfClass(const ExcelFile &xf, uint16_t index) {
  const std::vector<uint8_t> &b = *xf.bytes;
  if (xf.xfPos == 0) return NumFormat::Plain;
  uint64_t at = uint64_t(xf.xfPos) + 16ull * index;
  if (at + 6 > b.size()) return NumFormat::Plain;
  uint16_t type = Get16(&b[at]);
  uint16_t len = Get16(&b[at + 2]);
  if ((type != kBiffXf3 && type != kBiffXf4) || len < 2) return NumFormat::Plain;
  uint16_t f = b[at + 5];
  if (type == kBiffXf4) f = Biff4ToBiff3Format(f);
  return BiffFormatClass(f);
}

uint16_t Variant(uint16_t base, NumFormat f) {
  return uint16_t(base + (f == NumFormat::Date ? 1 : f == NumFormat::Currency ? 2 : 0));
}

/* A date of a sheet in the 1904 system as a serial day of the 1900 one. */
void ToDateSystem1900(const ExcelFile &xf, ExcelCell &c) {
  if (xf.date1904 && (c.cls == kClsRkDate || c.cls == kClsNumDate || c.cls == kClsFmlDate))
    c.number += k1904Offset;
}

/* Decodes one cell record; false when the record is too short for its
 * fields (the file lies). */
bool DecodeCell(const ExcelFile &xf, const BiffRecord &rec, BiffReader &r, ExcelCell &c) {
  if (rec.length < 6) return false;
  const uint8_t *d = rec.data;
  c = ExcelCell{};
  c.row = Get16(d);
  c.col = Get16(d + 2);
  c.xf = Get16(d + 4);
  switch (rec.type) {
  case kBiffBlank: c.cls = kClsBlank; return true;
  case kBiffRk:
    if (rec.length < 10) return false;
    c.number = DecodeRk(Get32(d + 6));
    c.cls = Variant(kClsRkPlain, XfClass(xf, c.xf));
    ToDateSystem1900(xf, c);
    return true;
  case kBiffNumber:
    if (rec.length < 14) return false;
    c.number = GetDouble(d + 6);
    c.cls = Variant(kClsNumPlain, XfClass(xf, c.xf));
    ToDateSystem1900(xf, c);
    return true;
  case kBiffLabel: {
    if (rec.length < 8) return false;
    uint16_t n = Get16(d + 6);
    if (size_t(n) + 8 > rec.length) return false;
    c.text.assign(reinterpret_cast<const char *>(d + 8), n);
    c.cls = kClsLabel;
    return true;
  }
  case kBiffBoolErr:
    if (rec.length < 8) return false;
    c.flag = d[6];
    if (d[7]) {
      c.cls = kClsError;
    } else {
      c.cls = kClsLogical;
      c.number = c.flag ? 1 : 0;
    }
    return true;
  case kBiffFormula3:
  case kBiffFormula4: {
    if (rec.length < 14) return false;
    if (Get16(d + 12) == 0xFFFF) {
      uint8_t kind = d[6];
      if (kind == 0) {
        c.cls = kClsFmlText;
        /* The text follows in a STRING record; anything else leaves the
           * text empty and is read again as the next record. */
        size_t back = r.pos();
        BiffRecord s;
        if (r.Read(s) && s.type == kBiffString) {
          if (s.length < 2) return false;
          uint16_t n = Get16(s.data);
          if (size_t(n) + 2 > s.length) return false;
          c.text.assign(reinterpret_cast<const char *>(s.data + 2), n);
        } else {
          if (r.truncated()) return false;
          r.Seek(back);
        }
      } else if (kind == 1) {
        c.cls = kClsFmlLogical;
        c.flag = d[8];
        c.number = c.flag ? 1 : 0;
      } else {
        c.cls = kClsFmlError;
        c.flag = d[8];
      }
    } else {
      c.number = GetDouble(d + 6);
      c.cls = Variant(kClsFmlPlain, XfClass(xf, c.xf));
      ToDateSystem1900(xf, c);
    }
    return true;
  }
  default: return false;
  }
}

} // namespace

namespace {

/* The rows of a sheet whose INDEX leads to no ROW record: the cell records
 * from the INDEX on, in file order, up to the sheet's EOF. */
uint16_t ScanCellRecords(const ExcelFile &xf, const std::function<bool(uint16_t, uint16_t, uint16_t)> &onRow,
                         const std::function<bool(const ExcelCell &)> &onCell) {
  BiffReader r(*xf.bytes);
  if (!r.Seek(xf.cellsFrom)) return kErrNotExcel;
  std::vector<ExcelCell> row;
  /* One row's cells to the callbacks; false when they stop the walk. */
  auto flush = [&] {
    if (row.empty()) return true;
    uint16_t lo = 0xFFFF, end = 0;
    for (const ExcelCell &c : row) {
      lo = std::min(lo, c.col);
      end = std::max<uint16_t>(end, uint16_t(c.col + 1));
    }
    if (onRow && !onRow(row[0].row, lo, end)) return false;
    if (onCell)
      for (const ExcelCell &c : row)
        if (!onCell(c)) return false;
    row.clear();
    return true;
  };
  BiffRecord rec;
  while (r.Read(rec) && rec.type != kBiffEof) {
    if (!IsCellRecord(rec.type)) continue;
    ExcelCell c;
    if (!DecodeCell(xf, rec, r, c)) return kErrNotExcel;
    if (!row.empty() && c.row != row[0].row && !flush()) return 0;
    row.push_back(std::move(c));
  }
  if (r.truncated()) return kErrNotExcel;
  flush();
  return 0;
}

} // namespace

uint16_t WalkExcelRows(const ExcelFile &xf, const std::function<bool(uint16_t, uint16_t, uint16_t)> &onRow,
                       const std::function<bool(const ExcelCell &)> &onCell) {
  const std::vector<uint8_t> &b = *xf.bytes;
  bool sawRow = false;
  BiffReader rows(b);
  BiffReader cells(b);
  uint32_t prev = 0xFFFFFFFFu;
  for (size_t i = 0; i < xf.blocks.size(); ++i) {
    uint32_t at = xf.blocks[i];
    if (at == prev) continue;
    prev = at;
    if (at == 0) continue; /* a block never started */
    if (!rows.Seek(at)) return kErrNotExcel;
    BiffRecord rec;
    bool firstInBlock = true;
    uint64_t cellPos = 0;
    while (rows.Read(rec) && rec.type == kBiffRow) {
      sawRow = true;
      if (rec.length < 12) return kErrNotExcel;
      uint16_t row = Get16(rec.data);
      uint16_t firstCol = Get16(rec.data + 2);
      uint16_t endCol = Get16(rec.data + 4);
      uint16_t offset = Get16(rec.data + 10);
      cellPos = (firstInBlock ? rows.pos() : cellPos) + offset;
      firstInBlock = false;
      if (cellPos > b.size()) return kErrNotExcel;
      if (onRow && !onRow(row, firstCol, endCol)) return 0;
      if (!onCell) continue;
      cells.Seek(size_t(cellPos));
      BiffRecord crec;
      while (cells.Read(crec) && IsCellRecord(crec.type)) {
        ExcelCell c;
        if (!DecodeCell(xf, crec, cells, c)) return kErrNotExcel;
        if (c.row != row) break;
        if (!onCell(c)) return 0;
      }
      if (cells.truncated()) return kErrNotExcel;
    }
    if (rows.truncated()) return kErrNotExcel;
  }
  return sawRow ? 0 : ScanCellRecords(xf, onRow, onCell);
}

uint16_t ExcelUsedArea(ExcelFile &xf) {
  unsigned lo = 255, hi = 0;
  unsigned firstRow = 0xFFFF, lastRow = 0;
  bool any = false;
  uint16_t rc = WalkExcelRows(
      xf,
      [&](uint16_t row, uint16_t first, uint16_t end) {
        if (end == 0 || end <= first) return true;
        firstRow = std::min<unsigned>(firstRow, row + 1u);
        lastRow = std::max<unsigned>(lastRow, row + 1u);
        any = true;
        if (first < lo) lo = first;
        if (unsigned(end - 1) > hi) hi = end - 1u;
        return true;
      },
      nullptr);
  if (rc) return rc;
  if (!any) lo = hi = 0;
  /* Rows with cells outside the INDEX's bounds (an INDEX left 0) widen them. */
  if (any && lastRow > xf.lastRow) xf.lastRow = uint16_t(std::min<unsigned>(lastRow, 0xFFFF));
  if (any && firstRow < xf.firstRow) xf.firstRow = uint16_t(firstRow);
  if (lo > 255) lo = 255;
  if (hi > 255) hi = 255;
  xf.firstCol = uint8_t(lo);
  xf.lastCol = uint8_t(hi);
  return 0;
}

uint16_t ExcelNamedRanges(const ExcelFile &xf, std::vector<NamedRange> &out, bool &listed) {
  out.clear();
  listed = xf.namePos != 0;
  if (!listed) return 0;
  BiffReader r(*xf.bytes);
  if (!r.Seek(xf.namePos)) return kErrNotExcel;
  BiffRecord rec;
  while (r.Read(rec) && rec.type == kBiffName) {
    if (rec.length < 6) return kErrNotExcel;
    const uint8_t *d = rec.data;
    uint16_t option = Get16(d);
    size_t nameLen = d[3];
    size_t fmlLen = Get16(d + 4);
    if (6 + nameLen + fmlLen > rec.length) return kErrNotExcel;
    if (option != 0) continue;
    const uint8_t *f = d + 6 + nameLen;
    NamedRange nr;
    nr.name.assign(reinterpret_cast<const char *>(d + 6), nameLen);
    if (fmlLen == 7) {
      unsigned r1 = ((Get16(f + 1) + 1u) & 0x3FFF), r2 = ((Get16(f + 3) + 1u) & 0x3FFF);
      nr.first = ColumnLetters(f[5]) + std::to_string(r1);
      nr.last = ColumnLetters(f[6]) + std::to_string(r2);
    } else if (fmlLen >= 4) {
      unsigned r1 = ((Get16(f + 1) + 1u) & 0x3FFF);
      nr.first = nr.last = ColumnLetters(f[3]) + std::to_string(r1);
    } else {
      continue; /* no cell reference: nothing to offer */
    }
    out.push_back(std::move(nr));
  }
  if (r.truncated()) return kErrNotExcel;
  return 0;
}

uint16_t ScanExcelRanges(const std::vector<uint8_t> &bytes, RangeScan &scan) {
  ExcelFile xf;
  uint16_t rc = CheckExcelHeader(bytes, xf);
  if (rc) return rc;
  rc = ExcelUsedArea(xf);
  if (rc) return rc;
  if (scan.first.empty()) scan.first = ColumnLetters(xf.firstCol) + std::to_string(xf.firstRow);
  if (scan.last.empty()) scan.last = ColumnLetters(xf.lastCol) + std::to_string(xf.lastRow);
  return ExcelNamedRanges(xf, scan.ranges, scan.listed);
}

/* --------------------------------------------------------------- typing */

namespace {
bool IsPlainNumber(uint16_t c) { return c == kClsRkPlain || c == kClsNumPlain || c == kClsFmlPlain; }
bool IsDateNumber(uint16_t c) { return c == kClsRkDate || c == kClsNumDate || c == kClsFmlDate; }
bool IsCurrencyNumber(uint16_t c) {
  return c == kClsRkCurrency || c == kClsNumCurrency || c == kClsFmlCurrency;
}
bool IsText(uint16_t c) { return c == kClsLabel || c == kClsFmlText; }
bool IsLogical(uint16_t c) { return c == kClsLogical || c == kClsFmlLogical; }
void AtLeast(uint16_t &w, size_t n) {
  if (n > 0xFFFF) n = 0xFFFF;
  if (w < n) w = uint16_t(n);
}
} // namespace

void ExcelFoldCell(ColumnGuess &col, uint16_t cls, size_t textLen, TableKind kind) {
  const bool db = kind == TableKind::DBase;
  const uint16_t text = db ? kDbChar : kNatAlpha;
  auto toFloat = [&] {
    col.type = kDbFloat;
    col.width = 20;
    col.decimals = 4;
  };
  /* A column that turns into text from another type must hold the values
   * already typed: its longest number text (at least 12 characters, a
   * four-digit-year date) and no decimals, which a text field has none of. */
  const bool isNumber = IsPlainNumber(cls) || IsCurrencyNumber(cls);
  if (isNumber) AtLeast(col.numberWidth, textLen);
  const size_t numbers = col.numberWidth > 12 ? col.numberWidth : 12;
  auto toText = [&] {
    col.type = text;
    col.decimals = 0;
    AtLeast(col.width, numbers);
  };
  if (cls == kClsBlank) {
    if (col.type == 0) {
      col.type = text;
      AtLeast(col.width, 1);
    }
  } else if (IsPlainNumber(cls) || (db && IsCurrencyNumber(cls))) {
    if (col.type == text)
      AtLeast(col.width, numbers);
    else if (db) {
      if (col.type != kDbFloat) toFloat();
    } else
      col.type = kNatNumber;
  } else if (IsDateNumber(cls)) {
    uint16_t date = db ? kDbDate : kNatDate;
    if (col.type == 0 || col.type == date)
      col.type = date;
    else if (col.type == text)
      AtLeast(col.width, 12);
    else
      toText();
  } else if (IsCurrencyNumber(cls)) { /* native only */
    if (col.type == 0 || col.type == kNatMoney)
      col.type = kNatMoney;
    else if (col.type == kNatAlpha)
      AtLeast(col.width, numbers);
    else
      col.type = kNatNumber;
  } else if (IsText(cls)) {
    if (col.type != 0 && col.type != text) toText(); /* numbers and dates seen so far stay whole */
    col.type = text;
    AtLeast(col.width, textLen < 1 ? 1 : textLen);
  } else if (IsLogical(cls)) {
    if (db) {
      if (col.type == 0 || col.type == kDbLogical)
        col.type = kDbLogical;
      else if (col.type == kDbChar)
        AtLeast(col.width, 8);
      else
        toFloat();
    } else {
      if (col.type == 0 || col.type == kNatShort)
        col.type = kNatShort;
      else if (col.type == kNatAlpha)
        AtLeast(col.width, 8); /* TRUE / FALSE */
      else if (col.type == kNatDate)
        toText(); /* the dates seen so far stay whole */
      else
        col.type = kNatNumber;
    }
  }
  /* errors change nothing */
}

std::string ExcelSerialDateText(double serial) {
  if (!std::isfinite(serial) || serial > 2958465.0) serial = 0;
  long days = long(std::floor(serial));
  int y, m, d;
  if (days < 1) {
    y = 1900;
    m = 1;
    d = 0; /* day 0 reads as 0 January 1900 */
  } else if (days == 60) {
    y = 1900;
    m = 2;
    d = 29; /* the sheets' 29 February 1900 */
  } else {
    /* serial 1 = 1 January 1900; past day 60 one day less for the
     * February 29 that 1900 did not have. */
    long n = days < 60 ? days - 1 : days - 2; /* days since 1900-01-01 */
    cvcal::civilOf(n + cvcal::toDays(1900, 1, 1), y, m, d);
  }
  char buf[32];
  if (y < 2000)
    std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", m, d, y - 1900);
  else
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", m, d, y);
  return buf;
}

PutValue PutExcelValue(uint16_t fieldType, uint16_t width, const ExcelCell &c) {
  const uint16_t cls = c.cls;
  const bool number = IsPlainNumber(cls) || IsCurrencyNumber(cls);
  switch (fieldType) {
  case kFldText: {
    std::string s;
    if (number)
      s = NumberText(c.number);
    else if (IsDateNumber(cls))
      s = ExcelSerialDateText(c.number);
    else if (IsText(cls))
      s = c.text;
    else if (IsLogical(cls))
      s = c.flag ? "TRUE" : "FALSE";
    if (s.size() > width && width > 0) s.resize(width);
    return PutValue::MakeText(s);
  }
  case kFldDate:
    if (IsDateNumber(cls) && std::isfinite(c.number) && std::fabs(c.number) < 3.0e6)
      return PutValue::MakeDate(DateOfSheetDay(int32_t(c.number)));
    return PutValue::MakeBlank();
  case kFldLogical:
  case kFldShort:
    if (IsLogical(cls)) return PutValue::MakeInt(c.flag ? 1 : 0);
    return PutValue::MakeBlank();
  case kFldFloat:
    if (number || IsLogical(cls)) return PutValue::MakeDouble(c.number);
    return PutValue::MakeBlank();
  default: return PutValue::MakeBlank();
  }
}

/* ---------------------------------------------------------- field scan */

uint16_t ScanExcelFields(const ExcelFile &xf, const CellRange &block, bool namesRow, TableKind kind,
                         std::vector<ColumnGuess> &cols) {
  cols.assign(block.columns(), ColumnGuess{});
  bool sawFirstRow = false;
  bool inNames = false;
  std::vector<bool> named(cols.size(), false);
  uint16_t rc = WalkExcelRows(
      xf,
      [&](uint16_t row, uint16_t, uint16_t) {
        inNames = false;
        if (row < block.firstRow || row > block.lastRow) return true;
        if (!sawFirstRow) {
          sawFirstRow = true;
          inNames = namesRow;
        }
        return true;
      },
      [&](const ExcelCell &c) {
        if (!block.contains(c.col, c.row)) return true;
        size_t k = c.col - block.firstCol;
        if (inNames) {
          if (IsText(c.cls) && !c.text.empty()) {
            std::string n = c.text.substr(0, NameLimit(kind));
            if (kind == TableKind::DBase && c.cls == kClsLabel)
              for (char &ch : n)
                if (ch == ' ') ch = '_';
            cols[k].name = n;
          } else {
            cols[k].name = GenericFieldName(unsigned(k + 1));
          }
          named[k] = true;
          return true;
        }
        bool number = IsPlainNumber(c.cls) || IsCurrencyNumber(c.cls);
        ExcelFoldCell(cols[k], c.cls, number ? NumberText(c.number).size() : c.text.size(), kind);
        return true;
      });
  if (rc) return rc;
  FinishColumns(cols, kind);
  ResolveDuplicateNames(cols, kind);
  return 0;
}

uint16_t ReadExcelRows(const ExcelFile &xf, const CellRange &block, bool namesRow,
                       const std::function<bool(const std::vector<std::optional<ExcelCell>> &)> &onRow) {
  std::vector<std::optional<ExcelCell>> cells(block.columns());
  bool sawFirstRow = false;
  bool active = false;
  bool stop = false;
  auto flush = [&] {
    if (active) {
      active = false;
      if (!onRow(cells)) stop = true;
    }
  };
  uint16_t rc = WalkExcelRows(
      xf,
      [&](uint16_t row, uint16_t, uint16_t) {
        flush();
        if (stop) return false;
        if (row < block.firstRow || row > block.lastRow) return true;
        bool names = !sawFirstRow && namesRow;
        sawFirstRow = true;
        if (names) return true;
        for (auto &c : cells) c.reset();
        active = true;
        return true;
      },
      [&](const ExcelCell &c) {
        if (active && block.contains(c.col, c.row)) cells[c.col - block.firstCol] = c;
        return true;
      });
  if (rc) return rc;
  if (!stop) flush();
  return 0;
}

unsigned XlsCharFactor(int ave, int max) {
  if (ave <= 0) return 256;
  return unsigned(((ave + max) / (2 * ave)) * 256);
}

} // namespace cvsheets
