/*
 * lotus.cpp - reading and writing the DOS worksheet formats.
 *
 * The reader hands out one record at a time with a zero byte behind its
 * data; every cell decoder checks the record's length against the fields
 * it reads, so a record that lies is refused (kErrBadInput) instead of
 * read past its end. Over-long records (above 2080 bytes) are passed over
 * as records of type 0, as the DOS programs' own readers did.
 */
#include <cvcalendar.h>
#include "cvsheets/lotus.h"

#include <cmath>
#include <cstdio>

namespace cvsheets {

// The top bit of the format byte does not count: 0xA2 is classed like 0x22, as Currency. The low
// four bits of a currency format are ignored too, so 0x20 to 0x2F are all alike.
NumFormat LotusFormatClass(uint8_t f) {
  uint8_t low = f & 0x7F;
  if (low == 0x72 || low == 0x73 || low == 0x74 || low == 0x79 || low == 0x7A) return NumFormat::Date;
  if ((f & 0x70) == 0x20) return NumFormat::Currency;
  return NumFormat::Plain;
}

// Returns false once fewer than four header bytes are left. rec.data points into the reader's own
// buffer, which the next Read overwrites, so anything needed longer must be copied out.
bool SheetReader::Read(SheetRecord &rec) {
  if (pos_ + 4 > bytes_.size()) {
    pos_ = bytes_.size();
    return false;
  }
  const uint8_t *p = bytes_.data() + pos_;
  uint16_t type = Get16(p);
  uint16_t len = Get16(p + 2);
  pos_ += 4;
  rec.skipped = false;
  if (len == 0) {
    rec.type = type;
    rec.length = 0;
    // Even an empty record gets its one zero byte, so data can be dereferenced.
    buf_.assign(1, 0);
    rec.data = buf_.data();
    return true;
  }
  // A record that claims more bytes than the file holds is passed over like an over-long one. The
  // skipped flag tells both from a real record of type 0.
  if (len > kWksMaxRecord || pos_ + len > bytes_.size()) {
    pos_ = std::min(bytes_.size(), pos_ + len);
    rec.type = 0;
    rec.length = 0;
    rec.skipped = true;
    buf_.assign(1, 0);
    rec.data = buf_.data();
    return true;
  }
  buf_.assign(bytes_.begin() + long(pos_), bytes_.begin() + long(pos_ + len));
  buf_.push_back(0);
  pos_ += len;
  rec.type = type;
  rec.length = len;
  rec.data = buf_.data();
  return true;
}

namespace {

// Relies on the cell codes being consecutive from BLANK to FORMULA. STRING lies outside them,
// which lets ResolveFormula search for it up to the next cell.
bool IsCellType(uint16_t t) { return t >= kWksBlank && t <= kWksFormula; }

/* A text at data offset at: WT1 length byte then the characters, else
 * zero-terminated inside the record. */
bool TextAt(const SheetRecord &rec, size_t at, SheetType type, std::string &out) {
  if (type == SheetType::WT1) {
    if (size_t(rec.length) < at + 1) return false;
    size_t n = rec.data[at];
    // The length byte is checked against the record, so a count running past its end fails instead
    // of being cut.
    if (at + 1 + n > rec.length) return false;
    out.assign(reinterpret_cast<const char *>(rec.data + at + 1), n);
    return true;
  }
  // A record that ends exactly at the offset gives an empty text, not a failure.
  if (size_t(rec.length) < at) return false;
  size_t n = 0;
  while (at + n < rec.length && rec.data[at + n]) ++n;
  out.assign(reinterpret_cast<const char *>(rec.data + at), n);
  return true;
}

} // namespace

// Cells share a five-byte head: format, column word, row word. Only the low byte of the column
// word is taken. On false, c may be partly filled and must not be used.
bool DecodeSheetCell(const SheetRecord &rec, SheetType type, SheetCell &c) {
  c = SheetCell{};
  if (!IsCellType(rec.type) || rec.length < 5) return false;
  const uint8_t *d = rec.data;
  c.type = rec.type;
  c.format = d[0];
  c.col = d[1];
  c.row = Get16(d + 3);
  switch (rec.type) {
  case kWksBlank: return true;
  case kWksInteger:
    if (rec.length < 7) return false;
    c.integer = int16_t(Get16(d + 5));
    return true;
  case kWksNumber:
    if (rec.length < 13) return false;
    c.number = GetDouble(d + 5);
    return true;
  case kWksLabel:
    if (rec.length < 6) return false;
    // The text starts at 6 because byte 5 holds the label's alignment prefix, which is dropped
    // here.
    return TextAt(rec, 6, type, c.text);
  case kWksFormula:
    if (rec.length < 13) return false;
    c.number = GetDouble(d + 5);
    // Bytes 11 and 12 are the top word of the double at 5. All exponent bits set means NaN or
    // infinity, which marks a formula whose result is text: 1.0 has 0x3FF0 there and stays a
    // number, a NaN with 0x7FF8 does not. The text itself comes in a later STRING record.
    c.textResult = (Get16(d + 11) & 0x7FF0) == 0x7FF0;
    return true;
  }
  return false;
}

bool DecodeSheetString(const SheetRecord &rec, SheetType type, std::string &text) {
  if (rec.type != kWksString || rec.length < 5) return false;
  // A STRING record has no alignment prefix, so its text starts one byte earlier than a label's.
  return TextAt(rec, 5, type, text);
}

// Expects BOF, then the sheet's range record, then the run of name records ahead of the cells. The
// password record is looked for only directly behind BOF.
uint16_t ScanSheetRanges(const std::vector<uint8_t> &bytes, SheetType type, RangeScan &scan) {
  SheetReader r(bytes);
  SheetRecord rec;
  if (!r.Read(rec)) return kErrRead;
  if (rec.type != kWksBof || rec.skipped) return kErrBadInput; /* a passed-over record is no BOF */
  if (!SheetBofKnown(rec)) return kErrBadInput;
  if (!r.Read(rec)) return kErrRead;
  if (rec.type == kWksPassword) return kErrPassword;
  while (rec.type != kWksRange) {
    if (!r.Read(rec)) return kErrBadInput;
  }
  if (rec.length < 8) return kErrBadInput;
  // Corners the caller has already set are kept; only empty ones take the sheet's own extent.
  if (scan.first.empty()) scan.first = CellText(rec.data[0], Get16(rec.data + 2));
  if (scan.last.empty()) scan.last = CellText(rec.data[4], Get16(rec.data + 6));
  scan.listed = true;
  scan.ranges.clear();
  /* Up to the first name or cell record. */
  for (;;) {
    // A file that ends before any name or cell is accepted, with an empty list of ranges.
    if (!r.Read(rec)) return 0;
    if (rec.type == kWksName || rec.type == kWksNRange || IsCellType(rec.type)) break;
  }
  while (rec.type == kWksName || rec.type == kWksNRange) {
    // A name takes 16 bytes and its two corners four words, at 16, 18, 20 and 22; hence 24.
    if (rec.length < 24) return kErrBadInput;
    NamedRange nr;
    if (type == SheetType::WT1) {
      // In WT1 the length byte takes one of the 16 name bytes, leaving 15 for characters; the
      // other formats may fill all 16 without a terminator.
      size_t n = std::min<size_t>(rec.data[0], 15);
      nr.name.assign(reinterpret_cast<const char *>(rec.data + 1), n);
    } else {
      size_t n = 0;
      while (n < 16 && rec.data[n]) ++n;
      nr.name.assign(reinterpret_cast<const char *>(rec.data), n);
    }
    nr.first = CellText(rec.data[16], Get16(rec.data + 18));
    nr.last = CellText(rec.data[20], Get16(rec.data + 22));
    scan.ranges.push_back(std::move(nr));
    // The names are one unbroken run: the first other record ends the list, while the end of the
    // file inside the run is an error.
    if (!r.Read(rec)) return kErrBadInput;
  }
  return 0;
}

// Folds one cell into the column's type so that the result can hold every kind seen so far;
// col.type is 0 until the first cell that counts. Natively, an integer 3 gives kNatShort, a number
// 2.5 makes it kNatNumber, and a label "n/a" then makes it text of width 15. Formulas must go
// through ResolveFormula first, as an unresolved one has no effect here.
void LotusFoldCell(ColumnGuess &col, uint16_t recType, NumFormat fmt, size_t textLen, TableKind kind) {
  const bool db = kind == TableKind::DBase;
  const uint16_t text = db ? kDbChar : kNatAlpha;
  const uint16_t date = db ? kDbDate : kNatDate;
  auto widen = [&] { /* a text field has no decimals */
                     col.type = text;
                     col.decimals = 0;
                     // Width 15 leaves room for the numbers and dates that will be put as text; a
                     // wider column keeps its width.
                     if (col.width < 15) col.width = 15;
  };
  auto dbNum = [&](uint16_t w, uint16_t dec) {
    col.type = kDbFloat;
    col.width = w;
    col.decimals = dec;
  };
  const uint16_t cur = col.type;
  if (recType == kWksLabel) {
    if (cur != 0 && cur != text) widen(); /* numbers and dates seen so far stay whole */
    col.type = text;
    // An empty label still asks for width 1, and the cap keeps the length within the 16-bit width.
    size_t n = textLen < 1 ? 1 : std::min<size_t>(textLen, 0xFFFF);
    if (col.width < n) col.width = uint16_t(n);
    return;
  }
  if (recType == kWksInteger) {
    if (cur == 0) {
      if (fmt == NumFormat::Date)
        col.type = date;
      else if (db)
        dbNum(5, 0);
      else
        col.type = fmt == NumFormat::Currency ? kNatMoney : kNatShort;
    } else if (cur == date) {
      if (fmt != NumFormat::Date) widen();
    } else if (cur == kNatMoney) {
      // Money lasts only while every number is in a currency format. One plain number turns it
      // into kNatNumber, and later currency cells do not turn it back.
      if (fmt == NumFormat::Date)
        widen();
      else if (fmt == NumFormat::Plain)
        col.type = kNatNumber;
    } else if (cur == kNatNumber || cur == kNatShort || cur == kDbFloat) {
      // An integer fits any of these numeric types, so only a date format changes the column.
      if (fmt == NumFormat::Date) widen();
    } else if (cur == text) {
      if (fmt != NumFormat::Currency) widen();
    }
    return;
  }
  if (recType == kWksNumber) {
    if (cur == 0) {
      if (fmt == NumFormat::Date)
        col.type = date;
      else if (db)
        dbNum(20, 4);
      else
        col.type = fmt == NumFormat::Currency ? kNatMoney : kNatNumber;
    } else if (cur == kNatShort || cur == kDbFloat) {
      // A fraction no longer fits the integer type, so the native column becomes kNatNumber and a
      // dBASE column grows from 5.0 to 20.4 digits.
      if (fmt == NumFormat::Date)
        widen();
      else if (db)
        dbNum(20, 4);
      else
        col.type = kNatNumber;
    } else if (cur == date) {
      if (fmt != NumFormat::Date) widen();
    } else if (cur == kNatNumber) {
      if (fmt == NumFormat::Date) widen();
    } else if (cur == kNatMoney) {
      if (fmt == NumFormat::Date)
        widen();
      else if (fmt == NumFormat::Plain)
        col.type = kNatNumber;
    } else if (cur == text) {
      widen();
    }
  }
  /* BLANK: no effect */
}

namespace {

/* The cell of a record for typing and putting: a FORMULA becomes a NUMBER
 * or, with its STRING record, a LABEL. Reads ahead for a text formula's
 * STRING past records that are no cells (the spreadsheet program writes
 * others, such as 0x9D, between them) and goes back when the next cell or
 * the end comes first. */
bool ResolveFormula(SheetReader &r, SheetType type, SheetCell &c, bool &lies) {
  // There are three outcomes: true with c typed as NUMBER or LABEL, false with lies unset when no
  // text was found, and false with lies set when the STRING record is malformed. Callers must tell
  // the last two apart.
  lies = false;
  if (c.type != kWksFormula) return true;
  if (!c.textResult) {
    c.type = kWksNumber;
    return true;
  }
  size_t back = r.pos();
  SheetRecord s;
  // A passed-over record comes back as type 0 and does not stop the search.
  while (r.Read(s) && !IsCellType(s.type) && s.type != kWksEof) {
    if (s.type != kWksString) continue;
    if (!DecodeSheetString(s, type, c.text)) {
      lies = true;
      return false;
    }
    c.type = kWksLabel;
    return true;
  }
  // The search has consumed the next cell's record; without going back that cell would be lost to
  // the caller. After a hit the reader stays behind the STRING.
  r.Seek(back);
  return false; /* no text: the column stays as it is, the field blank */
}

} // namespace

// Makes one pass over the cells, folding each into the guess for its column, then completes the
// guesses. Returns 0 or an error code.
uint16_t InferSheetColumns(const std::vector<uint8_t> &bytes, SheetType type, const CellRange &block,
                           bool namesRow, TableKind kind, std::vector<ColumnGuess> &cols) {
  cols.assign(block.columns(), ColumnGuess{});
  SheetReader r(bytes);
  SheetRecord rec;
  if (!r.Read(rec)) return kErrRead;
  if (rec.type != kWksBof || rec.skipped) return kErrBadInput; /* a passed-over record is no BOF */
  if (!SheetBofKnown(rec)) return kErrBadInput;
  while (r.Read(rec)) {
    if (!IsCellType(rec.type)) continue;
    SheetCell c;
    if (!DecodeSheetCell(rec, type, c)) return kErrBadInput;
    // A cell past only one edge proves nothing, since cells of the block may still follow in
    // either row or column order; it is merely skipped by the next test.
    if (c.col > block.lastCol && c.row > block.lastRow) break;
    if (!block.contains(c.col, c.row)) continue;
    size_t k = c.col - block.firstCol;
    // A heading is taken as the name and kept out of the typing; folded in, it would turn a column
    // of numbers into text.
    if (c.row == block.firstRow && namesRow && c.type == kWksLabel) {
      cols[k].name = c.text.substr(0, 31);
      continue;
    }
    bool lies = false;
    if (!ResolveFormula(r, type, c, lies)) {
      if (lies) return kErrBadInput;
      continue;
    }
    LotusFoldCell(cols[k], c.type, LotusFormatClass(c.format), c.text.size(), kind);
  }
  // Missing names must be filled in before duplicates are sought, or all unnamed columns would
  // count as having the same name.
  FinishColumns(cols, kind);
  ResolveDuplicateNames(cols, kind);
  return 0;
}

// Call once before Next. Next passes over BOF as a record that is no cell, so this is where the
// file's kind gets checked.
uint16_t SheetCellStream::Start() {
  SheetRecord rec;
  if (!reader_.Read(rec)) return kErrRead;
  if (rec.type != kWksBof || rec.skipped) return kErrBadInput; /* a passed-over record is no BOF */
  if (!SheetBofKnown(rec)) return kErrBadInput;
  return 0;
}

// Returns 1 with a cell, 0 at the end of the file or block, or an error code. Row and column are
// relative to the block's first cell: C5 in a block starting at B3 gives row 2, column 1.
int SheetCellStream::Next(unsigned &row, unsigned &col, SheetCell &c) {
  SheetRecord rec;
  while (reader_.Read(rec)) {
    if (!IsCellType(rec.type)) continue;
    if (!DecodeSheetCell(rec, type_, c)) return kErrBadInput;
    if (c.col > block_.lastCol && c.row > block_.lastRow) return 0;
    if (!block_.contains(c.col, c.row)) continue;
    bool lies = false;
    if (!ResolveFormula(reader_, type_, c, lies)) {
      if (lies) return kErrBadInput;
      // Unlike InferSheetColumns, which skips such a cell, the stream still delivers it, so the
      // receiver learns of its position.
      c.type = kWksBlank; /* a text formula without its STRING puts a blank */
    }
    row = c.row - block_.firstRow;
    col = c.col - block_.firstCol;
    return 1;
  }
  return 0;
}

// Pushes the cells of SheetCellStream to a callback. A callback that returns false stops the
// reading, and the result is 0 just as at the end of the block.
uint16_t ReadSheetCells(const std::vector<uint8_t> &bytes, SheetType type, const CellRange &block,
                        const std::function<bool(unsigned, unsigned, const SheetCell &)> &onCell) {
  SheetCellStream s(bytes, type, block);
  if (uint16_t rc = s.Start()) return rc;
  unsigned r, c;
  SheetCell cell;
  for (;;) {
    int n = s.Next(r, c, cell);
    if (n == 0) return 0;
    // This rests on no error code being 0 or 1, the two values Next uses for end and cell.
    if (n != 1) return uint16_t(n);
    if (!onCell(r, c, cell)) return 0;
  }
}

std::string EngineDateText(int32_t engineDate) {
  int y, m, d;
  cvcal::civilOf(engineDate, y, m, d);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", m, d, y);
  return buf;
}

SheetTextFormats DefaultSheetTextFormats() {
  SheetTextFormats f;
  f.date = EngineDateText;
  f.money = NumberText;
  f.number = NumberText;
  return f;
}

PutValue PutSheetValue(uint16_t fieldType, const SheetCell &c, const SheetTextFormats &fmt) {
  // The cell's format byte is reduced to its class here, so that PutCellValue also serves callers
  // that already have one.
  return PutCellValue(fieldType, c, LotusFormatClass(c.format), fmt);
}

// The field type and the format class together decide the value. A text field gets formatted text,
// a number goes out as a number or a date, and a label is blank in any field that is not text.
PutValue PutCellValue(uint16_t fieldType, const SheetCell &c, NumFormat nf, const SheetTextFormats &fmt) {
  auto dayOf = [](double d) -> int32_t {
    // Converting a NaN or an out-of-range double to int32_t is undefined, so such values become
    // date 0 first. The cast drops the time of day: 35000.75 counts as day 35000.
    if (!std::isfinite(d) || std::fabs(d) > 3.0e6) return 0;
    return DateOfSheetDay(int32_t(d));
  };
  switch (c.type) {
  case kWksInteger:
    if (fieldType == kFldText) {
      if (nf == NumFormat::Date) return PutValue::MakeText(fmt.date(DateOfSheetDay(int32_t(c.integer))));
      if (nf == NumFormat::Currency) return PutValue::MakeText(fmt.money(c.integer));
      return PutValue::MakeText(std::to_string(c.integer));
    }
    // Tested before the date format, so a float field receives the bare day number of a date cell.
    if (fieldType == kFldFloat) return PutValue::MakeDouble(c.integer);
    if (nf == NumFormat::Date) return PutValue::MakeDate(DateOfSheetDay(int32_t(c.integer)));
    return PutValue::MakeInt(c.integer);
  case kWksNumber:
    if (fieldType == kFldText) {
      if (nf == NumFormat::Date) return PutValue::MakeText(fmt.date(dayOf(c.number)));
      return PutValue::MakeText(nf == NumFormat::Currency ? fmt.money(c.number) : fmt.number(c.number));
    }
    if (nf == NumFormat::Date && fieldType != kFldFloat) return PutValue::MakeDate(dayOf(c.number));
    // A date field takes even a plainly formatted number as a day count.
    if (fieldType == kFldDate) return PutValue::MakeDate(dayOf(c.number));
    return PutValue::MakeDouble(c.number);
  case kWksLabel:
    if (fieldType == kFldText) return PutValue::MakeText(c.text);
    return PutValue::MakeBlank();
  default: return PutValue::MakeBlank();
  }
}

/* ---------------------------------------------------------------- writer */

bool SheetBofKnown(const SheetRecord &bof) {
  // A BOF too short to hold a version word is accepted. Among the words SheetVersionWord gives,
  // only WT1's 0x5120 is not below 0x1000 and has to be named.
  if (bof.length < 2) return true;
  const uint16_t v = Get16(bof.data);
  return v < 0x1000 || v == SheetVersionWord(SheetType::WT1);
}

uint16_t SheetVersionWord(SheetType type) {
  switch (type) {
  case SheetType::WKS: return 0x0404;
  case SheetType::WK1: return 0x0406;
  case SheetType::WKT: return 0x0A0B;
  case SheetType::WT1: return 0x5120;
  // 0 stands for a type that has no version word; SheetWriter::Begin then refuses it.
  default: return 0;
  }
}

// Starts a new sheet, dropping earlier bytes, with BOF and a range record from A1. The last corner
// is unknown here and stays zero until SetExtent patches it.
bool SheetWriter::Begin(SheetType type) {
  uint16_t v = SheetVersionWord(type);
  if (!v) return false;
  type_ = type;
  out_.clear();
  Put16(out_, kWksBof);
  Put16(out_, 2);
  Put16(out_, v);
  Put16(out_, kWksRange);
  Put16(out_, 8);
  Put16(out_, 0);
  Put16(out_, 0);
  // Kept as an offset, here 14 (6 bytes of BOF, 4 of header, 4 of first corner), because a pointer
  // would not survive the vector's growth.
  extentAt_ = out_.size();
  Put16(out_, 0);
  Put16(out_, 0);
  return true;
}

// Needs a preceding Begin, which reserves the four bytes overwritten here.
void SheetWriter::SetExtent(unsigned lastCol, unsigned lastRow) {
  Set16(out_, extentAt_, lastCol & 0xFFFF);
  Set16(out_, extentAt_ + 2, lastRow & 0xFFFF);
}

void SheetWriter::Label(unsigned col, unsigned row, uint8_t format, const std::string &text) {
  /* Texts longer than a length byte can say are cut, in every format alike. */
  size_t n = 0;
  while (n < text.size() && n < 255 && text[n] != '\0') ++n;
  Put16(out_, kWksLabel);
  // Seven bytes go besides the text: format, column word, row word, prefix, and either the length
  // byte or the terminator. "abc" makes a record of 10.
  Put16(out_, unsigned(n + 7));
  Put8(out_, format);
  Put16(out_, col);
  Put16(out_, row);
  // The apostrophe is the prefix for left-aligned text; DecodeSheetCell skips it on reading.
  Put8(out_, '\'');
  if (type_ == SheetType::WT1) {
    Put8(out_, unsigned(n));
    out_.insert(out_.end(), text.begin(), text.begin() + long(n));
  } else {
    out_.insert(out_.end(), text.begin(), text.begin() + long(n));
    Put8(out_, 0);
  }
}

void SheetWriter::Number(unsigned col, unsigned row, uint8_t format, double value) {
  Put16(out_, kWksNumber);
  // One format byte, two words and the eight-byte double make 13, the least that DecodeSheetCell
  // accepts for a NUMBER.
  Put16(out_, 13);
  Put8(out_, format);
  Put16(out_, col);
  Put16(out_, row);
  PutDouble(out_, value);
}

void SheetWriter::Integer(unsigned col, unsigned row, int16_t value) {
  Put16(out_, kWksInteger);
  Put16(out_, 7);
  Put8(out_, kFmtGeneral);
  Put16(out_, col);
  Put16(out_, row);
  // The cast keeps the bit pattern: -2 is stored as 0xFFFE, and the reader's int16_t cast turns it
  // back.
  Put16(out_, uint16_t(value));
}

void SheetWriter::End() {
  Put16(out_, kWksEof);
  Put16(out_, 0);
}

// A blank value writes no record at all. A failed one leaves an empty label for text, BCD, time
// and timestamp fields, and nothing for the others.
void SheetWriter::Cell(const ExportField &f, const ExportValue &v, unsigned col, unsigned row) {
  if (v.blank) return;
  const uint8_t numFmt = f.subtype == kSubMoney ? kFmtMoney : kFmtGeneral;
  if (v.failed) {
    if (f.type == kFldBcd || f.type == kFldTime || f.type == kFldTimestamp || f.type == kFldText)
      Label(col, row, kFmtGeneral, "");
    return;
  }
  switch (f.type) {
  case kFldText:
  case kFldTime:
  case kFldTimestamp: Label(col, row, kFmtGeneral, v.text); break;
  // Dates are written as day numbers; it is the date format that makes LotusFormatClass read them
  // back as dates.
  case kFldDate: Number(col, row, kFmtDate, double(SheetDayOfDate(int32_t(v.integer)))); break;
  case kFldLogical: Label(col, row, kFmtGeneral, v.integer ? "T" : "F"); break;
  case kFldShort: Integer(col, row, int16_t(v.integer)); break;
  // INTEGER records hold 16 signed bits, so an unsigned short such as 40000 has to go out as a
  // double, like the long types.
  case kFldLong:
  case kFldUShort:
  case kFldULong: Number(col, row, numFmt, double(v.integer)); break;
  case kFldFloat:
  case kFldBcd: Number(col, row, numFmt, v.number); break;
  default: break;
  }
}

/* ------------------------------------------------------- whole tables */

uint16_t SheetTableWriter::Begin(SheetType type, const std::vector<ExportField> &fields, uint32_t records,
                                 bool namesRow) {
  // A trailer field is no column of the sheet, so it is dropped before the fields are counted.
  fields_ = fields;
  if (!fields_.empty() && fields_.back().type == kFldTrailer) fields_.pop_back();
  if (fields_.size() > kWksMaxFields) return kErrTooManyFields;
  if (!w_.Begin(type)) return kErrBadInput;
  // The sum is made in 64 bits, as 0xFFFFFFFF records plus the names row would wrap to 0 in 32.
  uint64_t rows = uint64_t(records) + (namesRow ? 1 : 0);
  cut_ = rows > kWksMaxRows;
  if (cut_) rows = kWksMaxRows;
  // The names row uses up one of the sheet's rows: ten records with names make 11 rows and leave
  // records_ at 10. When the table is cut, it is the records that give way.
  records_ = uint32_t(rows - (namesRow && rows ? 1 : 0));
  written_ = 0;
  /* A sheet without rows names the single cell A1 as its extent instead of
   * a row -1 (0xFFFF), so that it reads back as an empty sheet. */
  if (rows == 0 || fields_.empty())
    w_.SetExtent(0, 0);
  else
    w_.SetExtent(unsigned(fields_.size() - 1), unsigned(rows - 1));
  row_ = 0;
  // Names occupy row 0, so the records start at row 1.
  if (namesRow) {
    for (size_t i = 0; i < fields_.size(); ++i) w_.Label(unsigned(i), 0, kFmtNameRow, fields_[i].name);
    row_ = 1;
  }
  return 0;
}

// Returns false, writing nothing, once the number of records settled in Begin is reached. Fields
// without a value leave their cell out, but the row still advances, so later records keep their
// places.
bool SheetTableWriter::Record(const std::vector<ExportValue> &values) {
  if (written_ >= records_) return false;
  for (size_t i = 0; i < fields_.size() && i < values.size(); ++i)
    w_.Cell(fields_[i], values[i], unsigned(i), row_ & 0xFFFF);
  ++row_;
  ++written_;
  return true;
}

const std::vector<uint8_t> &SheetTableWriter::Finish() {
  // Each call appends another end record, so Finish belongs once, after the last Record.
  w_.End();
  return w_.bytes();
}

} // namespace cvsheets
