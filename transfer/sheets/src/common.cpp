/*
 * common.cpp - cell addresses, column naming and file helpers shared by the
 * Excel and DOS worksheet formats.
 */
#include "cvsheets/sheet_common.h"

#include <cctype>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cvsheets {

// Columns are 0-based, and the letters count without a zero digit, so each 26 taken off moves the
// first letter on by one. Column 27 gives m = 28, then 2 with count 1, hence "AB"; 255 gives "IV".
// A column above 255 yields an empty string.
std::string ColumnLetters(unsigned col) {
  if (col > 255) return {};
  unsigned m = col + 1;
  unsigned count = 0;
  while (m > 26) {
    m -= 26;
    ++count;
  }
  std::string s;
  if (count) s.push_back(char('A' + count - 1));
  s.push_back(char('A' + m - 1));
  return s;
}

std::string CellText(unsigned col, unsigned row0) { return ColumnLetters(col) + std::to_string(row0 + 1); }

namespace {

/* One cell text: letters then a 1-based row. The column is kept wide so
 * that letters past IV are seen and refused instead of wrapping. */
uint16_t ParseOneCell(std::string &text, unsigned &col, unsigned &row) {
  // Upper-casing happens in the caller's string, so the text given to ParseCellRange comes back
  // folded even when the cell is refused.
  for (char &c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
  if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0]))) return kErrCellOrder;
  size_t i = 1;
  if (text.size() > 1 && std::isalpha(static_cast<unsigned char>(text[1]))) {
    // With 'A' as 1 in both places, "AB" is 1 * 26 + 2 - 1 = 27 and "IV" is 9 * 26 + 22 - 1 = 255,
    // the inverse of ColumnLetters.
    col = unsigned(text[0] - 64) * 26 + unsigned(text[1] - 64) - 1;
    i = 2;
  } else {
    col = unsigned(text[0] - 65);
  }
  if (i < text.size() && std::isalpha(static_cast<unsigned char>(text[i])))
    return kErrRangeTooBig; /* three letters */
  unsigned long n = 0;
  size_t digits = 0;
  // Eight digits keep n at 99999999 or less, which fits even a 32-bit unsigned long.
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && digits < 8) {
    n = n * 10 + unsigned(text[i] - '0');
    ++i;
    ++digits;
  }
  // Rows count from 1, so row 0 and a text without digits both end here.
  if (n == 0) return kErrCellOrder;
  if (col > 255 || n > 65536) return kErrRangeTooBig;
  row = unsigned(n - 1);
  return 0;
}

} // namespace

// Both corners are parsed before either result is judged, so a malformed cell wins over one that
// is too big, whichever of the two it is. Opposite corners are put in order: "C5" and "A9" give
// columns 0..2 and rows 4..8.
uint16_t ParseCellRange(std::string &from, std::string &to, CellRange &out) {
  unsigned c1 = 0, r1 = 0, c2 = 0, r2 = 0;
  uint16_t e1 = ParseOneCell(from, c1, r1);
  uint16_t e2 = ParseOneCell(to, c2, r2);
  if (e1 == kErrCellOrder || e2 == kErrCellOrder) return kErrCellOrder;
  if (e1 || e2) return kErrRangeTooBig;
  if (c1 > c2) std::swap(c1, c2);
  if (r1 > r2) std::swap(r1, r2);
  out.firstCol = uint8_t(c1);
  out.lastCol = uint8_t(c2);
  out.firstRow = uint16_t(r1);
  out.lastRow = uint16_t(r2);
  // A block of all 256 columns is refused, but out has already been filled by then.
  if (c1 == 0 && c2 == 255) return kErrRangeTooBig;
  return 0;
}

std::string GenericFieldName(unsigned position1) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "FELD%03u", position1);
  return buf;
}

// Runs after all cells are folded. Type 0 means that no cell gave the column a type; it becomes a
// text column of width 1.
void FinishColumns(std::vector<ColumnGuess> &cols, TableKind kind) {
  for (size_t i = 0; i < cols.size(); ++i) {
    ColumnGuess &c = cols[i];
    if (c.name.empty()) c.name = GenericFieldName(unsigned(i + 1));
    if (c.type == 0) {
      c.type = kind == TableKind::DBase ? kDbChar : kNatAlpha;
      c.width = 1;
    }
    if ((c.type == kNatAlpha || c.type == kDbChar) && c.width > WidthLimit(kind)) c.width = WidthLimit(kind);
    // Text columns leave with a width of at least 1.
    if ((c.type == kNatAlpha || c.type == kDbChar) && c.width == 0) c.width = 1;
  }
}

namespace {
bool SameName(const std::string &a, const std::string &b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}
} // namespace

// Names are compared without regard to case. A later duplicate gets a letter while it has room, so
// three columns "X" become "X", "XA" and "XB"; at the length limit the earlier column takes its
// positional name instead.
void ResolveDuplicateNames(std::vector<ColumnGuess> &cols, TableKind kind) {
  size_t limit = NameLimit(kind);
  // The letter counter runs on across the whole table, not per name, and returns to A after Z.
  unsigned appended = 0;
  for (size_t j = 0; j < cols.size(); ++j) {
    for (size_t k = j + 1; k < cols.size(); ++k) {
      if (!SameName(cols[j].name, cols[k].name)) continue;
      if (cols[k].name.size() < limit) {
        cols[k].name.push_back(char('A' + (appended % 26)));
        ++appended;
      } else {
        cols[j].name = GenericFieldName(unsigned(j + 1));
      }
    }
  }
}

uint16_t LogicalTypeOf(uint16_t t) {
  switch (t) {
  case kNatAlpha:
  case kDbChar: return kFldText;
  case kNatNumber:
  case kNatMoney:
  case kDbFloat: return kFldFloat;
  case kNatDate:
  case kDbDate: return kFldDate;
  case kNatShort: return kFldShort;
  case kDbLogical: return kFldLogical;
  default: return 0;
  }
}

// Twelve significant digits hide binary rounding: 0.1 + 0.2 gives "0.3".
std::string NumberText(double d) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.12g", d);
  return buf;
}

// False means that the file could not be opened or that reading broke off; in the second case out
// keeps the bytes read so far. An empty file succeeds with an empty out.
bool ReadWholeFile(const std::string &path, std::vector<uint8_t> &out) {
  out.clear();
  std::FILE *f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

bool WriteWholeFile(const std::string &path, const std::vector<uint8_t> &bytes) {
  // The temporary file lies beside the target, so the rename stays within one directory and the
  // old file remains in place until the new bytes are written.
  std::string tmp = path + ".tmp~";
  std::FILE *f = std::fopen(tmp.c_str(), "wb");
  if (!f) return false;
  bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // The call stands left of the && so that it runs even after a failed write; the same order makes
  // sure that the file is closed.
  ok = (std::fflush(f) == 0) && ok;
  ok = (std::fclose(f) == 0) && ok;
  if (ok) {
    struct stat st;
    // The rename brings the temporary file's own mode along, so an existing target's permission
    // bits are copied first.
    if (::stat(path.c_str(), &st) == 0) ::chmod(tmp.c_str(), st.st_mode & 07777);
    ok = std::rename(tmp.c_str(), path.c_str()) == 0;
  }
  if (!ok) std::remove(tmp.c_str());
  return ok;
}

} // namespace cvsheets
