/*
 * cells.cpp - the cells of a notebook: decoding, the format class by style,
 * page-qualified range texts, the range scan, the column typing and the
 * cell stream of the import.
 *
 * Every decoder checks the record's length against the fields it reads. A
 * record the reader could not read (an object that failed) ends the typing
 * and the cell stream with kErrBadInput, so an import never reports success
 * over cells it did not reach; the range scan merely stops there.
 */
#include "cvnotebook/notebook.h"

#include <cvsheets/lotus.h>

#include <cctype>

namespace cvnotebook {

using cvsheets::CellText;
using cvsheets::ColumnLetters;
using cvsheets::Get16;
using cvsheets::GetDouble;
using cvsheets::kErrBadInput;
using cvsheets::kErrPassword;
using cvsheets::kErrRead;

namespace {

/* A zero-terminated text inside a record from offset at. */
std::string TextAt(const NbRecord &rec, size_t at) {
  size_t n = 0;
  while (at + n < rec.length && rec.data[at + n]) ++n;
  return std::string(reinterpret_cast<const char *>(rec.data + at), n);
}

} // namespace

bool DecodeNotebookCell(const NbRecord &rec, NbCell &c) {
  c = NbCell{};
  if (!IsCellRecord(rec.type) || rec.length < 6) return false;
  const uint8_t *d = rec.data;
  c.type = rec.type;
  c.col = d[0];
  c.page = d[1];
  c.row = Get16(d + 2);
  c.format = Get16(d + 4);
  switch (rec.type) {
  case kNbBlank: return true;
  case kNbInteger:
    if (rec.length < 8) return false;
    c.integer = int16_t(Get16(d + 6));
    return true;
  case kNbNumber:
    if (rec.length < 14) return false;
    c.number = GetDouble(d + 6);
    return true;
  case kNbLabel:
    if (rec.length < 7) return false;
    c.text = TextAt(rec, 7);
    return true;
  case kNbFormula:
    if (rec.length < 14) return false;
    c.number = GetDouble(d + 6);
    c.textResult = (Get16(d + 12) & 0x7FF0) == 0x7FF0;
    if (c.textResult && Get16(d + 10) == 3) {
      c.intResult = true;
      c.integer = int16_t(Get16(d + 6));
    }
    return true;
  }
  return false;
}

bool DecodeNotebookString(const NbRecord &rec, std::string &text) {
  if (rec.type != kNbString || rec.length < 7) return false;
  text = TextAt(rec, 7);
  return true;
}

NumFormat StyleFormatClass(uint16_t formatWord, const StyleTable *styles) {
  const unsigned style = formatWord >> 3;
  if (style == 0 || !styles || style > styles->size() || style > kNbMaxStyles) return NumFormat::Plain;
  const uint8_t code = (*styles)[style - 1];
  const unsigned hi = code >> 4, lo = code & 0x0F;
  if ((hi == 0 || hi == 6) && lo >= 5 && lo <= 9) return NumFormat::Date;
  if (hi == 3) return NumFormat::Currency;
  return NumFormat::Plain;
}

/* ---------------------------------------------------------- range texts */

int LettersToNumber(const std::string &letters) {
  auto p = [](char ch) { return std::toupper(static_cast<unsigned char>(ch)) - 'A'; };
  auto isLetter = [](char ch) { return std::isalpha(static_cast<unsigned char>(ch)) != 0; };
  if (letters.size() == 1 && isLetter(letters[0])) return p(letters[0]);
  if (letters.size() == 2 && isLetter(letters[0]) && isLetter(letters[1]))
    return (p(letters[0]) + 1) * 26 + p(letters[1]);
  return -1;
}

std::string NotebookCellText(const std::string &page, unsigned col, unsigned row0) {
  return page + ":" + CellText(col, row0);
}

std::string PagePart(const std::string &text) {
  size_t colon = text.find(':');
  return colon == std::string::npos ? std::string() : text.substr(0, colon);
}

std::string CellPart(const std::string &text) {
  size_t colon = text.find(':');
  return colon == std::string::npos ? text : text.substr(colon + 1);
}

uint16_t ParseNotebookRange(const std::string &from, const std::string &to,
                            const std::function<int(const std::string &)> &pageOf, NbBlock &out) {
  if (from.empty() || to.empty()) return cvsheets::kErrCellOrder;
  int p1 = pageOf(from), p2 = pageOf(to);
  if (p1 < 0) p1 = 0;
  if (p2 < 0) p2 = 0;
  std::string c1 = CellPart(from), c2 = CellPart(to);
  cvsheets::CellRange cells;
  if (uint16_t rc = cvsheets::ParseCellRange(c1, c2, cells)) return rc;
  if (p1 > p2) std::swap(p1, p2);
  out.firstPage = uint8_t(p1);
  out.lastPage = uint8_t(p2);
  out.firstCol = cells.firstCol;
  out.lastCol = cells.lastCol;
  out.firstRow = cells.firstRow;
  out.lastRow = cells.lastRow;
  return 0;
}

/* ------------------------------------------------------------- the scan */

namespace {

/* The smallest block holding the page's cells: from the record after the
 * page's name (or the record that came instead of one) to its page end. */
void PageUsedRange(NotebookReader &r, NbRecord &rec, bool recordPending, unsigned &c1, unsigned &r1,
                   unsigned &c2, unsigned &r2) {
  c1 = 255, r1 = 8191, c2 = 0, r2 = 0;
  for (;;) {
    if (!recordPending && !r.Read(rec)) return;
    recordPending = false;
    if (rec.type == kNbPageEnd) return;
    NbCell cell;
    if (!IsCellRecord(rec.type) || !DecodeNotebookCell(rec, cell)) continue;
    c1 = std::min<unsigned>(c1, cell.col);
    c2 = std::max<unsigned>(c2, cell.col);
    r1 = std::min<unsigned>(r1, cell.row);
    r2 = std::max<unsigned>(r2, cell.row);
  }
}

/* A named block (record 11): false when the record is too short for it. */
bool NamedBlock(const NbRecord &rec, NamedRange &out) {
  if (rec.length < 5) return false;
  size_t term = 4;
  while (term < rec.length && rec.data[term]) ++term;
  const size_t at = term + 3; /* the kind byte, one further byte, then the corners */
  if (term + 1 >= rec.length) return false;
  const uint8_t kind = rec.data[term + 1];
  if (kind != 0x10 && kind != 0) return false;
  const size_t need = at + (kind == 0x10 ? 8 : 4);
  if (need > rec.length) return false;
  const uint8_t *d = rec.data + at;
  out.name = std::string(reinterpret_cast<const char *>(rec.data + 4), term - 4);
  out.first = NotebookCellText(ColumnLetters(d[1]), d[0], Get16(d + 2));
  out.last = kind == 0x10 ? NotebookCellText(ColumnLetters(d[5]), d[4], Get16(d + 6)) : out.first;
  return true;
}

} // namespace

namespace {

/* A notebook of a later version than this reader's (BOF version word above
 * the one written here) keeps its cells in records read otherwise: it is
 * refused, not read as blanks. */
bool NotebookBofKnown(const NbRecord &bof) { return bof.length < 2 || Get16(bof.data) <= kNbVersion; }

} // namespace

uint16_t ScanNotebookBytes(const std::vector<uint8_t> &bytes, const std::string &pagePrefix, NbScan &scan) {
  NotebookReader r(bytes);
  NbRecord rec;
  if (!r.Read(rec)) return kErrRead;
  if (rec.type != kNbBof || rec.skipped || !NotebookBofKnown(rec)) return kErrBadInput;
  if (!r.Read(rec)) return kErrRead;
  if (rec.type == kNbPassword || (rec.type == kNbPassword2 && rec.length >= 2 && Get16(rec.data) != 0))
    return kErrPassword;
  while (r.Read(rec)) {
    switch (rec.type) {
    case kNbDimensions:
      if (rec.length < 8) break;
      scan.first = NotebookCellText(ColumnLetters(rec.data[1]), rec.data[0], Get16(rec.data + 2));
      scan.last = NotebookCellText(ColumnLetters(rec.data[5]), rec.data[4], Get16(rec.data + 6));
      break;
    case kNbStyle:
      if (rec.length >= 1 && scan.styles.size() < kNbMaxStyles) scan.styles.push_back(rec.data[0]);
      break;
    case kNbPageBegin: {
      if (rec.length < 1) break;
      const unsigned page = rec.data[0];
      std::string name = ColumnLetters(page);
      bool pending = false;
      if (r.Read(rec)) {
        if (rec.type == kNbPageName)
          name = TextAt(rec, 0);
        else
          pending = true; /* no name: this record already belongs to the page */
      }
      if (name.size() > kNbPageNameMax) name.resize(kNbPageNameMax);
      scan.pageNames[page] = name;
      unsigned c1, r1, c2, r2;
      PageUsedRange(r, rec, pending, c1, r1, c2, r2);
      scan.ranges.push_back(
          {pagePrefix + name, NotebookCellText(name, c1, r1), NotebookCellText(name, c2, r2)});
      break;
    }
    case kNbNamedBlock: {
      NamedRange nr;
      if (NamedBlock(rec, nr)) scan.ranges.push_back(nr);
      break;
    }
    default: break;
    }
  }
  return 0;
}

/* ------------------------------------------------------- typing, stream */

namespace {

/* Resolves a FORMULA for typing and putting: an integer result becomes an
 * INTEGER, a text result a LABEL with its STRING's text (the STRING is
 * consumed), an ordinary result a NUMBER. False (the reader back after the
 * FORMULA) when a text result has no STRING; lies when the STRING does. */
bool ResolveFormula(NotebookReader &r, NbCell &c, bool &lies) {
  lies = false;
  if (c.type != kNbFormula) return true;
  if (c.intResult) {
    c.type = kNbInteger;
    return true;
  }
  if (!c.textResult) {
    c.type = kNbNumber;
    return true;
  }
  const size_t back = r.pos();
  NbRecord s;
  if (r.Read(s) && s.type == kNbString) {
    if (!DecodeNotebookString(s, c.text)) {
      lies = true;
      return false;
    }
    c.type = kNbLabel;
    return true;
  }
  if (r.status()) {
    lies = true; /* the record after it could not be read at all */
    return false;
  }
  r.Seek(back);
  return false;
}

uint16_t CheckBof(NotebookReader &r) {
  NbRecord rec;
  if (!r.Read(rec)) return kErrRead;
  if (rec.type != kNbBof || rec.skipped || !NotebookBofKnown(rec)) return kErrBadInput;
  return 0;
}

} // namespace

uint16_t InferNotebookColumns(const std::vector<uint8_t> &bytes, const NbBlock &block, bool namesRow,
                              TableKind kind, const StyleTable *styles, std::vector<ColumnGuess> &cols) {
  cols.assign(block.columns(), ColumnGuess{});
  NotebookReader r(bytes);
  if (uint16_t rc = CheckBof(r)) return rc;
  NbRecord rec;
  while (r.Read(rec)) {
    if (!IsCellRecord(rec.type)) continue;
    NbCell c;
    if (!DecodeNotebookCell(rec, c)) return kErrBadInput;
    if (block.beyond(c.page, c.col, c.row)) break;
    if (!block.contains(c.page, c.col, c.row)) continue;
    const size_t k = c.col - block.firstCol;
    if (namesRow && c.row == block.firstRow) {
      /* The names row of every page is neither data nor typed; only the
       * first page's labels name the columns. */
      if (c.page == block.firstPage && c.type == kNbLabel) cols[k].name = c.text.substr(0, 31);
      continue;
    }
    bool lies = false;
    if (!ResolveFormula(r, c, lies)) {
      if (lies) return kErrBadInput;
      continue;
    }
    cvsheets::LotusFoldCell(cols[k], c.type, StyleFormatClass(c.format, styles), c.text.size(), kind);
  }
  if (r.status()) return kErrBadInput;
  cvsheets::FinishColumns(cols, kind);
  return 0;
}

uint16_t NbCellStream::Start() { return CheckBof(reader_); }

int NbCellStream::Next(uint32_t &index, unsigned &col, NbCell &c) {
  NbRecord rec;
  while (reader_.Read(rec)) {
    if (!IsCellRecord(rec.type)) continue;
    if (!DecodeNotebookCell(rec, c)) return kErrBadInput;
    if (block_.beyond(c.page, c.col, c.row)) return 0;
    if (!block_.contains(c.page, c.col, c.row)) continue;
    bool lies = false;
    if (!ResolveFormula(reader_, c, lies)) {
      if (lies) return kErrBadInput;
      c.type = kNbBlank; /* a text formula without its STRING puts a blank */
    }
    index = uint32_t(c.row - block_.firstRow) + uint32_t(c.page - block_.firstPage) * block_.rows();
    col = c.col - block_.firstCol;
    return 1;
  }
  return reader_.status() ? kErrBadInput : 0;
}

PutValue PutNotebookValue(uint16_t fieldType, const NbCell &c, const StyleTable *styles,
                          const cvsheets::SheetTextFormats &fmt) {
  cvsheets::SheetCell s;
  s.type = c.type; /* the record types of the two families agree (12 to 15) */
  s.integer = c.integer;
  s.number = c.number;
  s.text = c.text;
  return cvsheets::PutCellValue(fieldType, s, StyleFormatClass(c.format, styles), fmt);
}

} // namespace cvnotebook
