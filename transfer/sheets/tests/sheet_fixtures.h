/*
 * sheet_fixtures.h - small worksheet files built byte by byte for the tests,
 * as Excel 3/4 and the DOS spreadsheet programs lay them out: BOF, INDEX,
 * XF records and ROW blocks with RK, NUMBER, LABEL, BOOLERR and FORMULA
 * cells for Excel; BOF, RANGE, NAME and cell records for the DOS formats;
 * and a temporary directory.
 */
#ifndef CVSHEETS_TEST_FIXTURES_H
#define CVSHEETS_TEST_FIXTURES_H

#include "cvsheets/sheet_common.h"

#include <cvtest/files.h>
#include <cvtest/records.h>

#include <map>
#include <string>
#include <vector>

namespace fixture {

using cvsheets::Put16;
using cvsheets::Put32;
using cvsheets::PutDouble;
using cvtest::Append;
using cvtest::Bytes;
using cvtest::Cat;
using cvtest::Rec;

/* One Excel cell record (data only, the builder frames it). */
struct XCell {
  uint16_t type;
  Bytes data;
  Bytes string; /* STRING record data following a text formula */
};

inline Bytes Head(uint16_t row, uint16_t col, uint16_t xf) {
  Bytes d;
  Put16(d, row);
  Put16(d, col);
  Put16(d, xf);
  return d;
}
inline XCell XBlank(uint16_t r, uint16_t c, uint16_t xf = 0) { return {0x0201, Head(r, c, xf), {}}; }
inline XCell XNumber(uint16_t r, uint16_t c, double v, uint16_t xf = 0) {
  Bytes d = Head(r, c, xf);
  PutDouble(d, v);
  return {0x0203, d, {}};
}
inline XCell XRk(uint16_t r, uint16_t c, uint32_t rk, uint16_t xf = 0) {
  Bytes d = Head(r, c, xf);
  Put32(d, rk);
  return {0x027E, d, {}};
}
inline XCell XLabel(uint16_t r, uint16_t c, const std::string &s, uint16_t xf = 0) {
  Bytes d = Head(r, c, xf);
  Put16(d, unsigned(s.size()));
  d.insert(d.end(), s.begin(), s.end());
  return {0x0204, d, {}};
}
inline XCell XBool(uint16_t r, uint16_t c, uint8_t v, uint8_t isErr = 0, uint16_t xf = 0) {
  Bytes d = Head(r, c, xf);
  d.push_back(v);
  d.push_back(isErr);
  return {0x0205, d, {}};
}
/* Numeric formula result, BIFF4 record type when biff4. */
inline XCell XFormulaNum(uint16_t r, uint16_t c, double v, uint16_t xf = 0, bool biff4 = false) {
  Bytes d = Head(r, c, xf);
  PutDouble(d, v);
  Put16(d, 0);    /* options */
  d.push_back(1); /* formula length, one token */
  d.push_back(0x17);
  return {uint16_t(biff4 ? 0x0406 : 0x0206), d, {}};
}
/* Non-numeric result: kind 0 text (with its STRING), 1 logical, 2 error. */
inline XCell XFormulaOther(uint16_t r, uint16_t c, uint8_t kind, uint8_t value, const std::string &text = {},
                           bool biff4 = false) {
  Bytes d = Head(r, c, 0);
  d.push_back(kind);
  d.push_back(0);
  d.push_back(value);
  d.push_back(0);
  d.push_back(0);
  d.push_back(0);
  Put16(d, 0xFFFF);
  Put16(d, 0);
  d.push_back(1);
  d.push_back(0x17);
  XCell x{uint16_t(biff4 ? 0x0406 : 0x0206), d, {}};
  if (kind == 0) {
    Put16(x.string, unsigned(text.size()));
    x.string.insert(x.string.end(), text.begin(), text.end());
  }
  return x;
}

/* A NAME record: option word, name, formula of an area or one cell. */
struct XName {
  uint16_t option;
  std::string name;
  bool area;
  uint16_t r1, r2;
  uint8_t c1, c2;
};

/* Builds a BIFF3 (or BIFF4) sheet as Excel lays it out: BOF, INDEX, the
 * names, the XF records (formats given per XF), DIMENSIONS, the row
 * blocks of 32 rows (ROW records then the rows' cells), WINDOW2, EOF. */
struct XlsBuilder {
  bool biff4 = false;
  std::vector<uint8_t> xfFormats{0}; /* format index of XF 0, 1, ... */
  std::vector<XName> names;
  std::map<uint16_t, std::vector<XCell>> rows;
  bool filepass = false;
  bool noIndex = false;
  int dateMode = -1;      /* >= 0: a DATEMODE record (1: the 1904 date system) */
  size_t base = 0;        /* stream position of the sheet in a file (a workbook's sheet) */
  bool bareCells = false; /* as some library writers do: no ROW records, the INDEX's blocks and rows 0 */

  void Add(const XCell &c) { rows[cvsheets::Get16(c.data.data())].push_back(c); }

  Bytes Build() const {
    Bytes out;
    Bytes bof;
    Put16(bof, 0);
    Put16(bof, 0x10);
    Put16(bof, 0);
    Append(out, Rec(biff4 ? 0x0409 : 0x0209, bof));
    if (filepass) Append(out, Rec(0x002F, Bytes{1, 2, 3, 4}));
    /* Blocks of 32 rows by row number. */
    std::map<unsigned, std::vector<uint16_t>> blocks;
    for (auto &[r, cells] : rows) blocks[r / 32].push_back(r);
    size_t indexAt = out.size();
    unsigned nb = unsigned(blocks.size());
    if (!noIndex) {
      Bytes idx(12 + 4 * nb, 0);
      Append(out, Rec(0x020B, idx));
    }
    if (dateMode >= 0) {
      Bytes dm;
      Put16(dm, unsigned(dateMode));
      Append(out, Rec(0x0022, dm));
    }
    size_t namePos = 0;
    for (const XName &n : names) {
      if (!namePos) namePos = out.size();
      Bytes d;
      Put16(d, n.option);
      d.push_back(0);
      d.push_back(uint8_t(n.name.size()));
      Bytes f;
      if (n.area) {
        f.push_back(0x25);
        Put16(f, n.r1);
        Put16(f, n.r2);
        f.push_back(n.c1);
        f.push_back(n.c2);
      } else {
        f.push_back(0x24);
        Put16(f, n.r1);
        f.push_back(n.c1);
      }
      Put16(d, unsigned(f.size()));
      d.insert(d.end(), n.name.begin(), n.name.end());
      Append(d, f);
      Append(out, Rec(0x0218, d));
    }
    size_t xfPos = out.size();
    for (uint8_t fmt : xfFormats) {
      Bytes d(12, 0);
      d[1] = fmt;
      Append(out, Rec(biff4 ? 0x0443 : 0x0243, d));
    }
    unsigned firstRow = rows.empty() ? 0 : rows.begin()->first;
    unsigned endRow = rows.empty() ? 0 : rows.rbegin()->first + 1u;
    Bytes dim;
    Put16(dim, firstRow);
    Put16(dim, endRow);
    Put16(dim, 0);
    Put16(dim, 0);
    Put16(dim, 0);
    Append(out, Rec(0x0200, dim));
    std::vector<uint32_t> blockPos;
    for (auto &[b, rowList] : blocks) {
      size_t start = out.size();
      blockPos.push_back(uint32_t(start));
      size_t rowsAt = out.size();
      if (bareCells) {
        for (uint16_t r : rowList)
          for (const XCell &c : rows.at(r)) Append(out, Rec(c.type, c.data));
        continue;
      }
      out.resize(out.size() + 20 * rowList.size());
      size_t prevFirst = 0;
      for (size_t i = 0; i < rowList.size(); ++i) {
        uint16_t r = rowList[i];
        size_t first = out.size();
        unsigned lo = 0xFFFF, hi = 0;
        for (const XCell &c : rows.at(r)) {
          Append(out, Rec(c.type, c.data));
          if (!c.string.empty()) Append(out, Rec(0x0207, c.string));
          unsigned col = cvsheets::Get16(c.data.data() + 2);
          lo = std::min(lo, col);
          hi = std::max(hi, col + 1);
        }
        Bytes rr;
        Put16(rr, 0x0208);
        Put16(rr, 16);
        Put16(rr, r);
        Put16(rr, lo == 0xFFFF ? 0 : lo);
        Put16(rr, hi);
        Put16(rr, 0xFF);
        Put16(rr, 0);
        unsigned off = i == 0 ? unsigned(first - (rowsAt + 20)) : unsigned(first - prevFirst);
        Put16(rr, off);
        Put16(rr, 0);
        Put16(rr, 0);
        std::copy(rr.begin(), rr.end(), out.begin() + long(rowsAt + 20 * i));
        prevFirst = first;
      }
    }
    Append(out, Rec(0x023E, Bytes(10, 0)));
    Append(out, Rec(0x000A, {}));
    if (!noIndex) {
      size_t d = indexAt + 4;
      cvsheets::Set32(out, d, uint32_t(namePos ? base + namePos : 0));
      cvsheets::Set16(out, d + 4, rows.empty() || bareCells ? 0xFFFF : firstRow);
      cvsheets::Set16(out, d + 6, bareCells ? 0 : endRow);
      cvsheets::Set32(out, d + 8, uint32_t(base + xfPos));
      for (unsigned i = 0; i < nb && !bareCells; ++i)
        cvsheets::Set32(out, d + 12 + 4 * i, uint32_t(base + blockPos[i]));
    }
    return out;
  }
};

/* A BIFF4 workbook whose first (and only) sheet is the given one: the
 * workbook's BOF, a BUNDLESHEET pointing at the sheet, its EOF, then the
 * sheet's stream. */
inline Bytes Biff4Workbook(XlsBuilder sheet) {
  Bytes head;
  Bytes bof;
  Put16(bof, 0);
  Put16(bof, 0x0100);
  Put16(bof, 0);
  Append(head, Rec(0x0409, bof));
  const size_t bundleLen = 4 + 4 + 2 + 1 + 1, eofLen = 4;
  Bytes bundle;
  uint32_t at = uint32_t(head.size() + bundleLen + eofLen);
  Put16(bundle, at & 0xFFFF);
  Put16(bundle, at >> 16);
  Put16(bundle, 0);
  bundle.push_back(1);
  bundle.push_back('S');
  Append(head, Rec(0x008F, bundle));
  Append(head, Rec(0x000A, {}));
  sheet.biff4 = true;
  sheet.base = head.size();
  Append(head, sheet.Build());
  return head;
}

/* DOS worksheet records. */
inline Bytes WHead(uint8_t fmt, uint16_t col, uint16_t row) {
  Bytes d;
  d.push_back(fmt);
  Put16(d, col);
  Put16(d, row);
  return d;
}
inline Bytes WInteger(uint16_t col, uint16_t row, int16_t v, uint8_t fmt = 0xF1) {
  Bytes d = WHead(fmt, col, row);
  Put16(d, uint16_t(v));
  return Rec(13, d);
}
inline Bytes WNumber(uint16_t col, uint16_t row, double v, uint8_t fmt = 0xF1) {
  Bytes d = WHead(fmt, col, row);
  PutDouble(d, v);
  return Rec(14, d);
}
inline Bytes WLabel(uint16_t col, uint16_t row, const std::string &s, bool wt1 = false, uint8_t fmt = 0xF1) {
  Bytes d = WHead(fmt, col, row);
  d.push_back('\'');
  if (wt1) {
    d.push_back(uint8_t(s.size()));
    d.insert(d.end(), s.begin(), s.end());
  } else {
    d.insert(d.end(), s.begin(), s.end());
    d.push_back(0);
  }
  return Rec(15, d);
}
inline Bytes WBlank(uint16_t col, uint16_t row) { return Rec(12, WHead(0xF1, col, row)); }
inline Bytes WFormula(uint16_t col, uint16_t row, double v, bool text, uint8_t fmt = 0xF1) {
  Bytes d = WHead(fmt, col, row);
  if (text) {
    for (int i = 0; i < 6; ++i) d.push_back(0);
    Put16(d, 0x7FF0 | 0x8000);
  } else {
    PutDouble(d, v);
  }
  Put16(d, 1);
  d.push_back(3); /* one token: end */
  return Rec(16, d);
}
inline Bytes WString(uint16_t col, uint16_t row, const std::string &s, bool wt1 = false) {
  Bytes d = WHead(0xF1, col, row);
  if (wt1) {
    d.push_back(uint8_t(s.size()));
    d.insert(d.end(), s.begin(), s.end());
  } else {
    d.insert(d.end(), s.begin(), s.end());
    d.push_back(0);
  }
  return Rec(51, d);
}
inline Bytes WBof(uint16_t version = 0x0406) {
  Bytes d;
  Put16(d, version);
  return Rec(0, d);
}
inline Bytes WRange(uint8_t c1, uint16_t r1, uint8_t c2, uint16_t r2) {
  Bytes d;
  Put16(d, c1);
  Put16(d, r1);
  Put16(d, c2);
  Put16(d, r2);
  return Rec(6, d);
}
inline Bytes WName(const std::string &name, uint8_t c1, uint16_t r1, uint8_t c2, uint16_t r2,
                   bool wt1 = false, uint16_t type = 11) {
  Bytes d(16, 0);
  if (wt1) {
    d[0] = uint8_t(name.size());
    std::copy(name.begin(), name.end(), d.begin() + 1);
  } else {
    std::copy(name.begin(), name.end(), d.begin());
  }
  Put16(d, c1);
  Put16(d, r1);
  Put16(d, c2);
  Put16(d, r2);
  return Rec(type, d);
}
inline Bytes WEof() { return Rec(1, {}); }

using cvtest::TempDir;

} // namespace fixture

#endif
