// cvhost table ...: tables of the working directory through the engine.
//
//   table list                                   tables with kind and record count
//   table info TABLE                             fields, types, indexes, record count
//   table create TABLE NAME:TYPE... [--key N] [--kind native|dbase]
//   table dump TABLE                             tab-separated text on stdout
//   table load TABLE FILE                        appends the records of such a text
//
// TYPE is the system's type letter: A<width>, D, L, S, I, N, # (BCD, with
// optional precision and places "#12.2"), Y<size>, T, @, $ (money), + (auto
// increment) and the blob kinds M, F, G, O, B (optionally with the bytes kept
// in the record, "M10"). --key N keys a native table on its first N fields.
//
// Dump format: a header line of field names, then one line per record in
// table order, fields separated by tabs. Text as UTF-8; numbers as the
// shortest decimal that reads back exactly, with '.'; dates YYYY-MM-DD,
// times HH:MM:SS, timestamps "YYYY-MM-DD HH:MM:SS"; logical True/False; a
// blank value is empty; binary values (bytes, binary, graphic and OLE blobs)
// in hexadecimal. Tab, newline and backslash in values are written \t, \n
// and \\. Load reads the same format; a file with an error is refused as a
// whole and nothing of it is added.
#include <cvhost/command.h>

#include <engbind.h>

#include <dirent.h>
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// ---- text conversion --------------------------------------------------

std::string recode(const std::string &in, const char *from, const char *to, bool *lossy = nullptr) {
  // When iconv has no converter for the pair, the text is returned unchanged and *lossy stays as
  // it was, so a caller can't tell this case from a lossless conversion.
  iconv_t cd = iconv_open(to, from);
  if (cd == (iconv_t)-1) return in;
  std::string out;
  char *ip = const_cast<char *>(in.data());
  size_t il = in.size();
  char buf[512];
  // Each pass converts as much as fits into buf. A full buffer (E2BIG) isn't an error: iconv has
  // advanced ip and il, and the next pass goes on from there, so the input may be longer than 512
  // bytes.
  while (il > 0) {
    char *op = buf;
    size_t ol = sizeof buf;
    size_t r = iconv(cd, &ip, &il, &op, &ol);
    out.append(buf, (size_t)(op - buf));
    if (r == (size_t)-1 && errno != E2BIG) {
      if (lossy) *lossy = true;
      out += '?';
      size_t skip = 1;
      while (skip < il && ((unsigned char)ip[skip] & 0xC0) == 0x80) ++skip;
      ip += skip;
      il -= skip;
    }
  }
  iconv_close(cd);
  return out;
}
// Names and texts are Windows-1252 on the engine's side and UTF-8 on the command line, in dumps
// and in messages. toUtf8 and toAnsi are the crossing points, and a string must pass the matching
// one exactly once.
std::string toUtf8(const std::string &s) { return recode(s, "WINDOWS-1252", "UTF-8"); }
std::string toAnsi(const std::string &s, bool *lossy = nullptr) {
  return recode(s, "UTF-8", "WINDOWS-1252", lossy);
}

// Works byte by byte, so it is used on file extensions and Windows-1252 names, where one byte is
// one character. The cast keeps bytes above 127 from reaching toupper as negative values, which
// would be undefined.
std::string upper(std::string s) {
  for (char &c : s) c = (char)std::toupper((unsigned char)c);
  return s;
}

// ---- engine access -----------------------------------------------------

struct Db {
  // 0 means not open, so a failed openDb leaves nothing for the destructor to close. The commands
  // declare their Db before any Cur: destruction runs in reverse order, and thus the cursors are
  // closed while their database is still open.
  ENGDB db = 0;
  ~Db() {
    if (db) EngCloseDatabase(&db);
  }
};

// Owns one cursor and closes it on every return path. It has no copy protection, and a copy would
// close the same cursor twice, so pass it by reference as openTable does.
struct Cur {
  ENGCUR c = nullptr;
  ~Cur() {
    if (c) EngCloseCursor(&c);
  }
};

uint16_t openDb(CvHost &host, Db &db) {
  return EngOpenDatabase(host.workdir().c_str(), nullptr, 0, 1, nullptr, 0, nullptr, nullptr, &db.db);
}

// Takes the name in UTF-8 and converts it for the engine. The cursor lands in cur, whose
// destructor closes it; cur must be fresh, because a cursor already held there would be
// overwritten without being closed.
uint16_t openTable(Db &db, const std::string &name, Cur &cur, bool readOnly) {
  std::string ansi = toAnsi(name);
  return EngOpenTable(db.db, ansi.c_str(), nullptr, nullptr, nullptr, 0,
                      readOnly ? ENG_OPEN_READONLY : ENG_OPEN_READWRITE, ENG_SHARE_SHARED, ENG_XLT_FIELD, 0,
                      nullptr, &cur.c);
}

struct TableInfo {
  CURPROPS props{};
  std::vector<FLDDESC> fields;
};

// Properties come first because fieldCount sizes the vector that EngGetFieldDescs fills. With no
// fields that call is left out and the result is 0. Afterwards fields[i] is addressed by position
// from 0, while the engine's own calls take the descriptor's fieldNum.
uint16_t tableInfo(ENGCUR c, TableInfo &info) {
  if (uint16_t rc = EngGetCurProps(c, &info.props)) return rc;
  info.fields.resize(info.props.fieldCount);
  return info.fields.empty() ? 0 : EngGetFieldDescs(c, info.fields.data());
}

// ---- type letters -------------------------------------------------------

std::string typeText(const FLDDESC &f) {
  // Indexed by the engine's type number, 0 to 16, so the order of the letters is fixed by those
  // numbers and the default branch must not let a larger one through. The types with a width,
  // places or subtype are handled before the table is used.
  static const char *letters = "?ADBLSIN#YT@uUEVK";
  static const char *blobLetters = "MBFOGOB";
  switch (f.type) {
  case ENG_FLD_ZSTRING: return "A" + std::to_string(f.units1);
  case ENG_FLD_BYTES: return "Y" + std::to_string(f.units1);
  case ENG_FLD_BLOB:
    // The second table is indexed by the distance from ENG_SUB_MEMO, hence the range test on both
    // ends. A subtype outside it is shown as plain "B". The size is added only when it isn't 0, so
    // a memo with 10 bytes in the record reads "M10" and one with none reads "M".
    if (f.subType >= ENG_SUB_MEMO && f.subType <= ENG_SUB_TYPEDBINARY) {
      std::string s(1, blobLetters[f.subType - ENG_SUB_MEMO]);
      if (f.units1) s += std::to_string(f.units1);
      return s;
    }
    return "B";
  case ENG_FLD_INT32: return f.subType == ENG_SUB_AUTOINC ? "+" : "I";
  case ENG_FLD_FLOAT: return f.subType == ENG_SUB_MONEY ? "$" : "N";
  case ENG_FLD_BCD: return "#" + std::to_string(f.units1) + "." + std::to_string(f.units2);
  default: return f.type <= 16 ? std::string(1, letters[f.type]) : std::string();
  }
}

// Parses NAME:TYPE into a descriptor; false with a message on error.
bool parseFieldSpec(const std::string &spec, FLDDESC &d, std::string &error) {
  // Splits at the last colon, so a field name may itself contain colons: "A:B:I" is the field
  // "A:B" of type I. An empty name or an empty type is refused.
  size_t colon = spec.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 >= spec.size()) {
    error = "Feld ohne Typ: " + spec;
    return false;
  }
  std::string name = toAnsi(spec.substr(0, colon));
  std::string type = spec.substr(colon + 1);
  // Measured after the conversion, because the descriptor holds Windows-1252 bytes: an umlaut
  // counts once here though it takes two bytes in UTF-8. The strict limit leaves room for the
  // terminating zero, which the memset below provides.
  if (name.size() >= sizeof d.name) {
    error = "Feldname zu lang: " + spec;
    return false;
  }
  std::memset(&d, 0, sizeof d);
  std::strncpy(d.name, name.c_str(), sizeof d.name - 1);
  char letter = (char)std::toupper((unsigned char)type[0]);
  std::string rest = type.substr(1);
  // Accepts one to five decimal digits and nothing else; signs, blanks and an empty text are
  // refused. out is written only on success, so a caller's default survives a refusal.
  auto number = [&](uint16_t &out, const std::string &text) {
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
      return false;
    out = (uint16_t)std::atoi(text.c_str());
    return true;
  };
  // The default for the types that take no size: anything after the letter makes the type invalid,
  // so "D5" fails. The branches for A, Y, # and the blobs replace this value with their own test.
  bool ok = rest.empty();
  switch (letter) {
  case 'A':
    d.type = ENG_FLD_ZSTRING;
    ok = number(d.units1, rest) && d.units1 > 0;
    break;
  case 'Y':
    d.type = ENG_FLD_BYTES;
    ok = number(d.units1, rest) && d.units1 > 0;
    break;
  case 'D': d.type = ENG_FLD_DATE; break;
  case 'L': d.type = ENG_FLD_BOOL; break;
  case 'S': d.type = ENG_FLD_INT16; break;
  case 'I': d.type = ENG_FLD_INT32; break;
  case '+':
    d.type = ENG_FLD_INT32;
    d.subType = ENG_SUB_AUTOINC;
    break;
  case 'N': d.type = ENG_FLD_FLOAT; break;
  case '$':
    d.type = ENG_FLD_FLOAT;
    d.subType = ENG_SUB_MONEY;
    break;
  case 'T': d.type = ENG_FLD_TIME; break;
  case '@': d.type = ENG_FLD_TIMESTAMP; break;
  case '#': {
    d.type = ENG_FLD_BCD;
    // A bare "#" means 32 digits with 2 places. "#12.4" replaces both numbers, "#12" only the
    // first and keeps 2 places, and "#.4" is refused because the text before the dot is empty.
    d.units1 = 32;
    d.units2 = 2;
    ok = true;
    if (!rest.empty()) {
      size_t dot = rest.find('.');
      ok = number(d.units1, rest.substr(0, dot)) &&
           (dot == std::string::npos || number(d.units2, rest.substr(dot + 1)));
    }
    break;
  }
  case 'M':
  case 'F':
  case 'G':
  case 'O':
  case 'B': {
    d.type = ENG_FLD_BLOB;
    d.subType = letter == 'M'   ? ENG_SUB_MEMO
                : letter == 'F' ? ENG_SUB_FMTMEMO
                : letter == 'G' ? ENG_SUB_GRAPHIC
                : letter == 'O' ? ENG_SUB_OLEOBJ
                                : ENG_SUB_BINARY;
    // The size is optional for blobs: "M" leaves units1 at 0, "M10" sets it to 10, and "Mx" is
    // refused.
    ok = rest.empty() || number(d.units1, rest);
    break;
  }
  default: ok = false;
  }
  if (!ok) error = "Unbekannter Feldtyp: " + spec;
  return ok;
}

// ---- values as text --------------------------------------------------------

std::string escape(const std::string &s) {
  // Escaping keeps a record on one line and a value in one column, so cmdLoad can split at
  // newlines and tabs before it decodes anything. The carriage return is included because cmdLoad
  // drops one at the end of a line, which would otherwise eat the last character of a value.
  std::string out;
  for (char c : s) {
    if (c == '\t')
      out += "\\t";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\\')
      out += "\\\\";
    else if (c == '\r')
      out += "\\r";
    else
      out += c;
  }
  return out;
}

// Reverses escape. A backslash at the very end or before any letter other than t, n, r or another
// backslash gives false; out then holds the part decoded so far.
bool unescape(const std::string &s, std::string &out) {
  out.clear();
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\') {
      out += s[i];
      continue;
    }
    if (++i >= s.size()) return false;
    switch (s[i]) {
    case 't': out += '\t'; break;
    case 'n': out += '\n'; break;
    case 'r': out += '\r'; break;
    case '\\': out += '\\'; break;
    default: return false;
    }
  }
  return true;
}

// Tries 1 to 17 significant digits and stops at the first text that reads back to the same double;
// 17 are enough for every finite value. 0.1 is thus written "0.1" and not with its binary rounding
// tail.
std::string shortestDouble(double v) {
  char buf[64];
  for (int p = 1; p <= 17; ++p) {
    std::snprintf(buf, sizeof buf, "%.*g", p, v);
    if (std::strtod(buf, nullptr) == v) break;
  }
  std::string s = buf;
  // No exponent form for ordinary magnitudes.
  if (s.find('e') != std::string::npos && std::fabs(v) < 1e15 && std::fabs(v) >= 1e-6) {
    // "%g" changes to an exponent as soon as the precision is smaller than the number of integer
    // digits: 100 already reads back at one digit as "1e+02". This loop writes such values in
    // fixed form and again takes the shortest that reads back, here "100". If 20 places aren't
    // enough, the exponent form is kept.
    for (int p = 0; p <= 20; ++p) {
      std::snprintf(buf, sizeof buf, "%.*f", p, v);
      if (std::strtod(buf, nullptr) == v) return buf;
    }
  }
  return s;
}

// Two digits are packed in a byte, the high half first; signPlaces has the sign in bit 7 and the
// number of places in its low six bits. Precision 5 with 2 places and the digits 01250 splits into
// "012" and "50" and comes out as "12.5".
std::string bcdText(const ENGBCD &b) {
  // Places are held to the precision so that the substr calls below can't start before the first
  // digit. With places equal to precision the integer part is empty and becomes "0".
  int precision = std::min<int>(b.precision, 64), places = std::min<int>(b.signPlaces & 0x3F, precision);
  std::string digits;
  for (int i = 0; i < precision; ++i) {
    int v = i % 2 == 0 ? b.fraction[i / 2] >> 4 : b.fraction[i / 2] & 0x0F;
    digits += (char)('0' + (v > 9 ? 0 : v));
  }
  std::string ip = digits.substr(0, precision - places), fp = digits.substr(precision - places);
  while (ip.size() > 1 && ip[0] == '0') ip.erase(0, 1);
  if (ip.empty()) ip = "0";
  while (!fp.empty() && fp.back() == '0') fp.pop_back();
  std::string s = fp.empty() ? ip : ip + "." + fp;
  // Zeros are trimmed before this test, so a zero of any precision has become exactly "0" and gets
  // no minus sign.
  return (b.signPlaces & 0x80) && s != "0" ? "-" + s : s;
}

std::string hex(const std::string &bytes) {
  static const char *d = "0123456789abcdef";
  std::string s;
  for (unsigned char c : bytes) {
    s += d[c >> 4];
    s += d[c & 15];
  }
  return s;
}

// Needs an even number of digits and takes both cases, while hex writes lower case only. On a
// wrong digit out is left partly filled, so it is of use only when the answer is true.
bool unhex(const std::string &s, std::string &out) {
  if (s.size() % 2) return false;
  out.clear();
  for (size_t i = 0; i < s.size(); i += 2) {
    auto v = [](char c) {
      return c >= '0' && c <= '9'     ? c - '0'
             : (c >= 'a' && c <= 'f') ? c - 'a' + 10
             : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                      : -1;
    };
    int a = v(s[i]), b = v(s[i + 1]);
    if (a < 0 || b < 0) return false;
    out += (char)(a * 16 + b);
  }
  return true;
}

// Decides between the two text forms of a blob: memo and formatted memo are escaped text, every
// other subtype is hexadecimal. fieldText and parseCell both ask here, which keeps dump and load
// in agreement.
bool binaryBlob(const FLDDESC &f) {
  return f.type == ENG_FLD_BLOB && f.subType != ENG_SUB_MEMO && f.subType != ENG_SUB_FMTMEMO;
}

std::string dateText(ENGDATE d) {
  uint16_t m = 0, day = 0;
  int16_t y = 0;
  // A date the engine can't decode is shown as "?". parseDate doesn't accept that, so such a dump
  // is refused on loading and not read as some other date.
  if (EngDecodeDate(d, &m, &day, &y)) return "?";
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", y, m, day);
  return buf;
}
std::string timeText(ENGTIME t) {
  uint16_t h = 0, m = 0, s = 0;
  if (EngDecodeTime(t, &h, &m, &s)) return "?";
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02u:%02u:%02u", h, m, s);
  return buf;
}

// One field of a record as dump text (UTF-8, escaped).
std::string fieldText(ENGCUR c, const FLDDESC &f, void *buf) {
  // Sized from the field's length with a reserve and filled with zeros, so bytes the engine
  // doesn't write read as zero.
  std::vector<unsigned char> v(f.length + 64, 0);
  uint16_t blank = 0;
  if (EngGetFieldValue(c, f.fieldNum, buf, v.data(), &blank) || blank) return "";
  // The argument serves only to name the type, as in as(int32_t()); its value is overwritten.
  // memcpy is used because a byte buffer mustn't be read through a pointer to another type.
  auto as = [&](auto x) {
    std::memcpy(&x, v.data(), sizeof x);
    return x;
  };
  switch (f.type) {
  case ENG_FLD_ZSTRING:
    // strnlen ends the text at the field width even if no zero follows within it. Conversion comes
    // before escaping, so the backslashes are added to the final UTF-8 text.
    return escape(toUtf8(std::string((const char *)v.data(), strnlen((const char *)v.data(), f.units1))));
  case ENG_FLD_INT16: return std::to_string(as(int16_t()));
  case ENG_FLD_INT32: return std::to_string(as(int32_t()));
  case ENG_FLD_BOOL: return as(int16_t()) ? "True" : "False";
  case ENG_FLD_FLOAT: return shortestDouble(as(double()));
  case ENG_FLD_BCD: return bcdText(as(ENGBCD()));
  case ENG_FLD_DATE: return dateText(as(ENGDATE()));
  case ENG_FLD_TIME: return timeText(as(ENGTIME()));
  case ENG_FLD_TIMESTAMP: {
    ENGDATE d = 0;
    ENGTIME t = 0;
    if (EngDecodeTimestamp(as(double()), &d, &t)) return "?";
    return dateText(d) + " " + timeText(t);
  }
  case ENG_FLD_BYTES: return hex(std::string((const char *)v.data(), f.units1));
  case ENG_FLD_BLOB: {
    uint16_t rc = EngOpenBlob(c, buf, f.fieldNum, ENG_OPEN_READONLY);
    // A blob that is already open for this record buffer can be read just as well, so that code
    // isn't treated as a failure.
    if (rc && rc != ENGERR_BLOBOPENED) return "";
    uint32_t size = 0;
    EngBlobSize(c, buf, f.fieldNum, &size);
    std::string data(size, '\0');
    uint32_t got = 0;
    if (size) EngReadBlob(c, buf, f.fieldNum, 0, size, data.data(), &got);
    // Cut to the number of bytes really read. got stays 0 when the blob is empty and no read takes
    // place, and the result is then an empty value.
    data.resize(got);
    EngCloseBlob(c, buf, f.fieldNum);
    return binaryBlob(f) ? hex(data) : escape(toUtf8(data));
  }
  default: return "";
  }
}

bool parseDate(const std::string &s, ENGDATE &d) {
  int y, m, day;
  char tail;
  // The trailing %c is there to catch leftovers: "2024-01-05" fills three values, "2024-01-05x"
  // fills four and is refused. parseTime uses the same test. Whether the day exists is left to the
  // result of EngEncodeDate.
  if (std::sscanf(s.c_str(), "%4d-%2d-%2d%c", &y, &m, &day, &tail) != 3) return false;
  return EngEncodeDate((uint16_t)m, (uint16_t)day, (int16_t)y, &d) == 0;
}
bool parseTime(const std::string &s, ENGTIME &t) {
  int h, m, sec;
  char tail;
  if (std::sscanf(s.c_str(), "%2d:%2d:%2d%c", &h, &m, &sec, &tail) != 3) return false;
  if (h < 0 || m < 0 || sec < 0) return false;
  return EngEncodeTime((uint16_t)h, (uint16_t)m, (uint16_t)sec, &t) == 0;
}
bool parseNumber(const std::string &s, double &v) {
  if (s.empty()) return false;
  char *end = nullptr;
  errno = 0;
  v = std::strtod(s.c_str(), &end);
  // The whole text has to be consumed. errno catches values out of range, and isfinite catches the
  // words "inf" and "nan", which strtod accepts without an error.
  return end && *end == 0 && errno == 0 && std::isfinite(v);
}
// lo and hi are both allowed values. The check is made on the wide type, so a number too large for
// the field is refused before parseCell narrows it; 40000 for a 16-bit field fails and doesn't
// wrap.
bool parseInteger(const std::string &s, long long lo, long long hi, long long &v) {
  if (s.empty()) return false;
  char *end = nullptr;
  errno = 0;
  v = std::strtoll(s.c_str(), &end, 10);
  return end && *end == 0 && errno == 0 && v >= lo && v <= hi;
}

// A parsed value ready to be put into a record buffer.
struct Cell {
  // While this is true, bytes has no meaning and appendRows leaves the field as EngBlankRecord set
  // it.
  bool blank = true;
  std::string bytes; // the field's value (for blobs the whole blob)
};

bool parseCell(const FLDDESC &f, const std::string &text, Cell &cell, std::string &error) {
  // Resets the cell first, so an empty text gives a blank for every type, text fields included. In
  // the switch, return means finished, and break leads to the common "Ungültiger Wert" message at
  // the end.
  cell = Cell();
  if (text.empty()) return true;
  cell.blank = false;
  auto put = [&](auto x) { cell.bytes.assign((const char *)&x, sizeof x); };
  long long i;
  double d;
  switch (f.type) {
  case ENG_FLD_ZSTRING: {
    std::string raw;
    if (!unescape(text, raw)) break;
    bool lossy = false;
    cell.bytes = toAnsi(raw, &lossy);
    // The width counts Windows-1252 bytes, so the length is tested after conversion: "Müller" is 7
    // bytes in UTF-8 but fits a field of 6. The padding below then gives EngPutFieldValue the full
    // width plus a terminating zero, whatever the length of the text.
    if (cell.bytes.size() > f.units1) {
      error = "Text zu lang";
      return false;
    }
    cell.bytes.resize(f.units1 + 1, '\0');
    return true;
  }
  case ENG_FLD_INT16:
    if (!parseInteger(text, -32768, 32767, i)) break;
    put((int16_t)i);
    return true;
  case ENG_FLD_INT32:
    if (!parseInteger(text, INT32_MIN, INT32_MAX, i)) break;
    put((int32_t)i);
    return true;
  case ENG_FLD_BOOL:
    if (text == "True")
      put((int16_t)1);
    else if (text == "False")
      put((int16_t)0);
    else
      break;
    return true;
  case ENG_FLD_FLOAT:
    if (!parseNumber(text, d)) break;
    put(d);
    return true;
  case ENG_FLD_BCD: {
    if (!parseNumber(text, d)) break;
    // Precision and places come from the field, so the value is stored with the table's number of
    // places and not with that of the text. A precision of 0 is taken as 32, the same default
    // parseFieldSpec uses.
    ENGBCD b{};
    if (EngDoubleToBcd(d, f.units1 ? f.units1 : 32, f.units2, &b)) break;
    put(b);
    return true;
  }
  case ENG_FLD_DATE: {
    ENGDATE x;
    if (!parseDate(text, x)) break;
    put(x);
    return true;
  }
  case ENG_FLD_TIME: {
    ENGTIME x;
    if (!parseTime(text, x)) break;
    put(x);
    return true;
  }
  case ENG_FLD_TIMESTAMP: {
    // Split at the first blank, matching the "date blank time" form fieldText writes. Both halves
    // must be present; a date alone is refused.
    size_t sp = text.find(' ');
    ENGDATE dd;
    ENGTIME tt;
    ENGTIMESTAMP ts;
    if (sp == std::string::npos || !parseDate(text.substr(0, sp), dd) ||
        !parseTime(text.substr(sp + 1), tt) || EngEncodeTimestamp(dd, tt, &ts))
      break;
    put(ts);
    return true;
  }
  case ENG_FLD_BYTES:
    // A shorter value is filled with zero bytes up to the field's size, since the engine is handed
    // a fixed-size block. A longer one is an error and isn't cut.
    if (!unhex(text, cell.bytes) || cell.bytes.size() > f.units1) break;
    cell.bytes.resize(f.units1, '\0');
    return true;
  case ENG_FLD_BLOB:
    if (binaryBlob(f)) {
      if (!unhex(text, cell.bytes)) break;
    } else {
      std::string raw;
      if (!unescape(text, raw)) break;
      cell.bytes = toAnsi(raw);
    }
    return true;
  default: break;
  }
  error = "Ungültiger Wert \"" + text + "\" für " + typeText(f);
  return false;
}

// Empty columns are kept: n tabs always give n + 1 values, and an empty line gives one empty
// value. cmdLoad relies on this when it compares the number of values with the header.
std::vector<std::string> splitTabs(const std::string &line) {
  std::vector<std::string> v;
  size_t p = 0;
  for (;;) {
    size_t t = line.find('\t', p);
    v.push_back(line.substr(p, t == std::string::npos ? std::string::npos : t - p));
    if (t == std::string::npos) break;
    p = t + 1;
  }
  return v;
}

// Appends rows of cells; on a failed insert the records added so far are
// deleted again, so the table keeps what it had. Returns the engine code.
uint16_t appendRows(ENGCUR c, const TableInfo &info, const std::vector<int> &columnField,
                    const std::vector<std::vector<Cell>> &rows, size_t &failedRow) {
  std::vector<unsigned char> buf(info.props.recordSize + 16);
  std::vector<std::vector<unsigned char>> added;
  uint16_t rc = 0;
  for (size_t r = 0; r < rows.size() && !rc; ++r) {
    // The buffer is reused for every row, so it has to be blanked first. Without this, blank cells
    // and fields the file has no column for would keep the values of the previous row.
    EngBlankRecord(c, buf.data());
    // Blobs are put aside and written after the plain fields, through the open, write and close
    // calls, which work on the same record buffer and must be done before the insert. The pointers
    // refer to the cells in rows, which doesn't change during the call.
    std::vector<std::pair<uint16_t, const std::string *>> blobs;
    for (size_t col = 0; col < columnField.size() && !rc; ++col) {
      const FLDDESC &f = info.fields[columnField[col]];
      const Cell &cell = rows[r][col];
      if (cell.blank) continue;
      if (f.type == ENG_FLD_BLOB)
        blobs.emplace_back(f.fieldNum, &cell.bytes);
      else
        rc = EngPutFieldValue(c, f.fieldNum, buf.data(), cell.bytes.data());
    }
    for (auto &b : blobs) {
      if (rc) break;
      rc = EngOpenBlob(c, buf.data(), b.first, ENG_OPEN_READWRITE);
      if (!rc) rc = EngWriteBlob(c, buf.data(), b.first, 0, (uint32_t)b.second->size(), b.second->data());
      EngCloseBlob(c, buf.data(), b.first);
    }
    if (!rc) rc = EngInsertRecord(c, 0, buf.data());
    if (rc) {
      failedRow = r;
      break;
    }
    std::vector<unsigned char> bm(info.props.bookmarkSize);
    // Has to be taken right after the insert, before the next one moves the cursor. It is the only
    // way back to this record if a later row fails.
    EngGetBookmark(c, bm.data());
    added.push_back(std::move(bm));
  }
  if (rc) {
    // The results of these calls aren't put into rc, so the caller gets the code of the failure
    // that started the removal.
    for (auto &bm : added)
      if (EngGotoBookmark(c, bm.data()) == 0) EngDeleteRecord(c, nullptr);
  }
  return rc;
}

// ---- commands ----------------------------------------------------------------

int cmdList(CvHost &host, const CvArgs &) {
  Db db;
  if (uint16_t rc = openDb(host, db)) return host.fail(rc, host.workdir());
  std::vector<std::string> names;
  // A directory that can't be opened gives an empty list and no error. The extension test only
  // picks candidates; whether a file is a table is decided by opening it.
  if (DIR *d = opendir(host.workdir().c_str())) {
    while (dirent *e = readdir(d)) {
      std::string n = e->d_name;
      std::string ext = n.rfind('.') == std::string::npos ? "" : upper(n.substr(n.rfind('.') + 1));
      if (ext == "DB" || ext == "DBF") names.push_back(n);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  for (const std::string &n : names) {
    // Declared inside the loop so that each table is closed before the next one is opened. A file
    // that fails at any of the steps below is left out, and the others are still listed.
    Cur cur;
    if (openTable(db, n, cur, true)) continue; // not a table of ours
    TableInfo info;
    uint32_t count = 0;
    if (tableInfo(cur.c, info) || EngRecordCount(cur.c, &count)) continue;
    host.out(toUtf8(n) + "\t" + info.props.driverType + "\t" + std::to_string(count));
  }
  return CV_EXIT_OK;
}

int cmdInfo(CvHost &host, const CvArgs &a) {
  const std::vector<std::string> &args = a.operands();
  Db db;
  if (uint16_t rc = openDb(host, db)) return host.fail(rc, host.workdir());
  Cur cur;
  if (uint16_t rc = openTable(db, args[0], cur, true)) return host.fail(rc, args[0]);
  TableInfo info;
  uint32_t count = 0;
  if (uint16_t rc = tableInfo(cur.c, info)) return host.fail(rc, args[0]);
  if (uint16_t rc = EngRecordCount(cur.c, &count)) return host.fail(rc, args[0]);
  host.out("Tabelle: " + toUtf8(info.props.tableName) + " (" + info.props.driverType + ", Stufe " +
           std::to_string(info.props.tableLevel) + ")");
  host.out("Datensätze: " + std::to_string(count));
  host.out("Felder:");
  for (const FLDDESC &f : info.fields)
    host.out("  " + std::to_string(f.fieldNum) + "\t" + toUtf8(f.name) + "\t" + typeText(f));
  host.out("Indizes:");
  // The engine numbers indexes from 1. One that can't be read is passed over, so the numbers
  // needn't match the lines printed.
  for (uint16_t i = 1; i <= info.props.indexCount; ++i) {
    INDEXINFO ix{};
    if (EngGetIndexInfo(cur.c, i, &ix)) continue;
    std::string keys;
    for (uint16_t k = 0; k < ix.fldsInKey; ++k) {
      uint16_t n = ix.keyFields[k];
      // keyFields holds field numbers starting at 1, hence the n - 1. A value that matches no
      // field of the table is printed as a number, which also keeps the access within the vector.
      keys += (k ? ", " : "") +
              (n >= 1 && n <= info.fields.size() ? toUtf8(info.fields[n - 1].name) : std::to_string(n));
    }
    std::string name = ix.primary ? "Primärschlüssel" : toUtf8(ix.name);
    std::string flags;
    // Uniqueness is mentioned only for other indexes, as a primary key implies it.
    if (ix.unique && !ix.primary) flags += " Nur einmal";
    if (ix.descending) flags += " Absteigend";
    if (ix.caseInsensitive) flags += " Groß/Klein egal";
    host.out("  " + name + "\t" + keys + flags);
  }
  return CV_EXIT_OK;
}

int cmdCreate(CvHost &host, const CvArgs &args) {
  std::string table = args.operand(0);
  std::string kind = args.get("kind", "native");
  int key = int(args.integer("key", 0));
  std::vector<FLDDESC> fields;
  for (size_t i = 1; i < args.count(); ++i) {
    FLDDESC d;
    std::string error;
    if (!parseFieldSpec(args.operand(i), d, error)) return host.wrongArgs(error);
    // Numbered from 1 in the order given. The key below names its fields by these numbers, 1 to N.
    d.fieldNum = (uint16_t)(fields.size() + 1);
    fields.push_back(d);
  }
  if (key > (int)fields.size()) return host.wrongArgs("--key: mehr Schlüsselfelder als Felder");
  Db db;
  if (uint16_t rc = openDb(host, db)) return host.fail(rc, host.workdir());
  ENGTABLEDESC desc{};
  std::string ansi = toAnsi(table);
  std::strncpy(desc.tableName, ansi.c_str(), sizeof desc.tableName - 1);
  std::strncpy(desc.driverType, kind == "dbase" ? ENG_DRV_DBASE : ENG_DRV_NATIVE, sizeof desc.driverType - 1);
  desc.fieldCount = (uint16_t)fields.size();
  desc.fields = fields.data();
  // desc only points to this structure and to the data of fields, so both have to live until
  // EngCreateTable has returned; that is why it isn't declared inside the if block.
  INDEXINFO primary{};
  if (key > 0) {
    primary.primary = 1;
    primary.unique = 1;
    primary.fldsInKey = (uint16_t)key;
    for (int k = 0; k < key; ++k) primary.keyFields[k] = (uint16_t)(k + 1);
    desc.indexCount = 1;
    desc.indexes = &primary;
  }
  if (uint16_t rc = EngCreateTable(db.db, 0, &desc)) return host.fail(rc, table);
  host.out("Tabelle " + table + " angelegt.");
  return CV_EXIT_OK;
}

int cmdDump(CvHost &host, const CvArgs &a) {
  const std::vector<std::string> &args = a.operands();
  Db db;
  if (uint16_t rc = openDb(host, db)) return host.fail(rc, host.workdir());
  Cur cur;
  if (uint16_t rc = openTable(db, args[0], cur, true)) return host.fail(rc, args[0]);
  TableInfo info;
  if (uint16_t rc = tableInfo(cur.c, info)) return host.fail(rc, args[0]);
  std::string header;
  // Field names are escaped and converted like values, because cmdLoad decodes the header the same
  // way to find the fields again.
  for (const FLDDESC &f : info.fields) header += (header.empty() ? "" : "\t") + escape(toUtf8(f.name));
  host.out(header);
  std::vector<unsigned char> buf(info.props.recordSize + 16);
  EngMoveToStart(cur.c);
  uint16_t rc;
  // EngMoveToStart leaves the cursor before the first record, so the first call here fetches that
  // one. Only ENGERR_EOF is a normal end. After any other code the command fails, though the lines
  // printed up to then are already out.
  while ((rc = EngNextRecord(cur.c, 0, buf.data(), nullptr)) == 0) {
    std::string line;
    for (size_t i = 0; i < info.fields.size(); ++i)
      line += (i ? "\t" : "") + fieldText(cur.c, info.fields[i], buf.data());
    host.out(line);
  }
  if (rc != ENGERR_EOF) return host.fail(rc, args[0]);
  return CV_EXIT_OK;
}

int cmdLoad(CvHost &host, const CvArgs &a) {
  const std::vector<std::string> &args = a.operands();
  std::ifstream in(args[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "Datei %s kann nicht gelesen werden.\n", args[1].c_str());
    return CV_EXIT_FAILURE;
  }
  Db db;
  if (uint16_t rc = openDb(host, db)) return host.fail(rc, host.workdir());
  Cur cur;
  if (uint16_t rc = openTable(db, args[0], cur, false)) return host.fail(rc, args[0]);
  TableInfo info;
  if (uint16_t rc = tableInfo(cur.c, info)) return host.fail(rc, args[0]);

  std::string line;
  if (!std::getline(in, line)) {
    std::fprintf(stderr, "%s: Kopfzeile fehlt.\n", args[1].c_str());
    return CV_EXIT_FAILURE;
  }
  // The file is read in binary mode, so the carriage return of a CRLF line end is still there and
  // must go, or it would become part of the last field name.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // Maps each column of the file to a position in info.fields. The file may therefore have its
  // columns in another order than the table or leave some out; the fields left out stay blank.
  std::vector<int> columnField;
  for (const std::string &name : splitTabs(line)) {
    std::string raw;
    unescape(name, raw);
    std::string want = upper(toAnsi(raw));
    int found = -1;
    for (size_t i = 0; i < info.fields.size(); ++i)
      if (upper(info.fields[i].name) == want) found = (int)i;
    if (found < 0 || std::count(columnField.begin(), columnField.end(), found)) {
      std::fprintf(stderr, "%s: Feld \"%s\" gibt es in %s nicht (oder doppelt).\n", args[1].c_str(),
                   raw.c_str(), args[0].c_str());
      return CV_EXIT_FAILURE;
    }
    columnField.push_back(found);
  }
  // Everything is checked before anything is added.
  std::vector<std::vector<Cell>> rows;
  size_t lineNo = 1;
  while (std::getline(in, line)) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // An empty last line is taken as a trailing newline and not as a record. Elsewhere an empty
    // line is one empty value: a blank record if the file has a single column, otherwise a wrong
    // number of values.
    if (line.empty() && in.peek() == EOF) break;
    std::vector<std::string> cols = splitTabs(line);
    if (cols.size() != columnField.size()) {
      std::fprintf(stderr, "%s, Zeile %zu: %zu statt %zu Werte.\n", args[1].c_str(), lineNo, cols.size(),
                   columnField.size());
      return CV_EXIT_FAILURE;
    }
    std::vector<Cell> row(cols.size());
    for (size_t i = 0; i < cols.size(); ++i) {
      std::string error;
      if (!parseCell(info.fields[columnField[i]], cols[i], row[i], error)) {
        std::fprintf(stderr, "%s, Zeile %zu, Feld %s: %s\n", args[1].c_str(), lineNo,
                     toUtf8(info.fields[columnField[i]].name).c_str(), error.c_str());
        return CV_EXIT_FAILURE;
      }
    }
    rows.push_back(std::move(row));
  }
  size_t failedRow = 0;
  if (uint16_t rc = appendRows(cur.c, info, columnField, rows, failedRow))
    return host.fail(rc, args[1] + ", Zeile " + std::to_string(failedRow + 2));
  host.out(std::to_string(rows.size()) + " Datensätze an " + args[0] + " angefügt.");
  return CV_EXIT_OK;
}

// ---- demo ---------------------------------------------------------------------

// A native table of customers and a detail table of their orders, keyed so
// that the orders of a customer follow each other.
int demoTables(CvHost &host) {
  Db db;
  if (uint16_t rc = openDb(host, db)) return host.fail(rc, host.workdir());
  auto field = [](uint16_t n, const char *name, uint16_t type, uint16_t size = 0, uint16_t sub = 0) {
    FLDDESC d{};
    d.fieldNum = n;
    std::strncpy(d.name, name, sizeof d.name - 1);
    d.type = type;
    d.units1 = size;
    d.subType = sub;
    return d;
  };
  std::vector<FLDDESC> cust = {field(1, "Kundennr", ENG_FLD_INT32),
                               field(2, "Name", ENG_FLD_ZSTRING, 30),
                               field(3, "Ort", ENG_FLD_ZSTRING, 20),
                               field(4, "Seit", ENG_FLD_DATE),
                               field(5, "Umsatz", ENG_FLD_FLOAT, 0, ENG_SUB_MONEY),
                               field(6, "Notiz", ENG_FLD_BLOB, 0, ENG_SUB_MEMO)};
  std::vector<FLDDESC> ord = {
      field(1, "Kundennr", ENG_FLD_INT32), field(2, "Auftragsnr", ENG_FLD_INT32),
      field(3, "Datum", ENG_FLD_DATE),     field(4, "Artikel", ENG_FLD_ZSTRING, 25),
      field(5, "Menge", ENG_FLD_INT16),    field(6, "Betrag", ENG_FLD_FLOAT, 0, ENG_SUB_MONEY)};
  // The descriptor borrows fields and the local key, both alive during the call. The first
  // keyFields fields form the primary key. AUFTRAG needs two, as its order numbers start again at
  // 1 for each customer and only the pair is unique.
  auto create = [&](const char *name, std::vector<FLDDESC> &fields, uint16_t keyFields) {
    ENGTABLEDESC desc{};
    std::strncpy(desc.tableName, name, sizeof desc.tableName - 1);
    std::strncpy(desc.driverType, ENG_DRV_NATIVE, sizeof desc.driverType - 1);
    desc.fieldCount = (uint16_t)fields.size();
    desc.fields = fields.data();
    INDEXINFO key{};
    key.primary = key.unique = 1;
    key.fldsInKey = keyFields;
    for (uint16_t k = 0; k < keyFields; ++k) key.keyFields[k] = (uint16_t)(k + 1);
    desc.indexCount = 1;
    desc.indexes = &key;
    return EngCreateTable(db.db, 1, &desc);
  };
  if (uint16_t rc = create("KUNDEN", cust, 1)) return host.fail(rc, "KUNDEN");
  if (uint16_t rc = create("AUFTRAG", ord, 2)) return host.fail(rc, "AUFTRAG");

  static const char *first[] = {"Anna", "Bernd",  "Clara", "Dieter", "Erika",  "Franz",   "Gisela", "Hans",
                                "Ilse", "Jürgen", "Karin", "Lothar", "Monika", "Norbert", "Olga",   "Peter"};
  static const char *last[] = {"Müller", "Schmidt", "Schneider", "Fischer", "Weber", "Meyer", "Wagner",
                               "Becker", "Schulz",  "Hoffmann",  "Schäfer", "Koch",  "Bauer", "Richter"};
  static const char *towns[] = {"Berlin",     "Hamburg",  "München", "Köln",    "Frankfurt", "Stuttgart",
                                "Düsseldorf", "Dortmund", "Essen",   "Leipzig", "Bremen",    "Dresden"};
  static const char *items[] = {"Schraube M6",   "Mutter M6", "Unterlegscheibe", "Dübel 8mm",   "Holzleim",
                                "Schleifpapier", "Pinsel",    "Farbe weiß",      "Kabelbinder", "Klebeband"};
  Cur kc, ac;
  if (uint16_t rc = openTable(db, "KUNDEN", kc, false)) return host.fail(rc, "KUNDEN");
  if (uint16_t rc = openTable(db, "AUFTRAG", ac, false)) return host.fail(rc, "AUFTRAG");
  TableInfo ki, ai;
  tableInfo(kc.c, ki);
  tableInfo(ac.c, ai);
  std::vector<unsigned char> kb(ki.props.recordSize + 16), ab(ai.props.recordSize + 16);
  uint32_t seed = 12345;
  // A linear congruential generator on wrapping 32-bit arithmetic, started from a fixed seed so
  // that repeated runs give the same tables. The first call turns 12345 into 3554416254; its upper
  // half is 54236, so rnd(16) would answer 12. The upper 16 bits are used because the low ones
  // repeat quickly. Adding or removing a call changes all data after it.
  auto rnd = [&](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  ENGDATE base = 0;
  EngEncodeDate(1, 1, 1990, &base);
  int orders = 0;
  for (int32_t k = 1; k <= 300; ++k) {
    EngBlankRecord(kc.c, kb.data());
    // The arguments of rnd are the lengths of the arrays above, 16 first and 14 last names, and
    // must be changed together with them, as must 12 for the towns and 10 for the items.
    std::string name = toAnsi(std::string(first[rnd(16)]) + " " + last[rnd(14)]);
    std::string town = toAnsi(towns[rnd(12)]);
    ENGDATE since = base + (ENGDATE)rnd(12000);
    // The engine gets bare pointers, so each variable must have exactly the field's type: int32_t
    // for k and a, int16_t for qty, double for the amounts.
    EngPutFieldValue(kc.c, 1, kb.data(), &k);
    EngPutFieldValue(kc.c, 2, kb.data(), name.c_str());
    EngPutFieldValue(kc.c, 3, kb.data(), town.c_str());
    EngPutFieldValue(kc.c, 4, kb.data(), &since);
    double total = 0;
    int n = (int)rnd(6);
    // The orders are inserted before their customer because the customer's turnover is their sum.
    // kb stays half filled meanwhile; the orders use their own buffer and cursor. With n = 0 the
    // customer has no orders and a turnover of 0.
    for (int32_t a = 1; a <= n; ++a) {
      EngBlankRecord(ac.c, ab.data());
      ENGDATE d = since + (ENGDATE)rnd(2000);
      std::string item = toAnsi(items[rnd(10)]);
      int16_t qty = (int16_t)(1 + rnd(50));
      // 1 to 50 pieces at a unit price from 0.50 to 20.49. The amount is rounded to whole cents
      // before it is added up, so that the total agrees with the amounts stored.
      double amount = qty * (0.5 + rnd(2000) / 100.0);
      amount = std::round(amount * 100) / 100;
      total += amount;
      EngPutFieldValue(ac.c, 1, ab.data(), &k);
      EngPutFieldValue(ac.c, 2, ab.data(), &a);
      EngPutFieldValue(ac.c, 3, ab.data(), &d);
      EngPutFieldValue(ac.c, 4, ab.data(), item.c_str());
      EngPutFieldValue(ac.c, 5, ab.data(), &qty);
      EngPutFieldValue(ac.c, 6, ab.data(), &amount);
      if (uint16_t rc = EngInsertRecord(ac.c, 0, ab.data())) return host.fail(rc, "AUFTRAG");
      ++orders;
    }
    total = std::round(total * 100) / 100;
    EngPutFieldValue(kc.c, 5, kb.data(), &total);
    // Every 25th customer gets a note, 12 of the 300. The year is reckoned with 365 days each:
    // 4000 days after the base date give 4000 / 365 = 10, thus 2000. The blob is written into the
    // record buffer's field before the insert, as in appendRows.
    if (k % 25 == 0) {
      std::string note =
          toAnsi("Stammkunde seit " + std::to_string(1990 + (since - base) / 365) + ".\nRabatt 3 %.");
      EngOpenBlob(kc.c, kb.data(), 6, ENG_OPEN_READWRITE);
      EngWriteBlob(kc.c, kb.data(), 6, 0, (uint32_t)note.size(), note.data());
      EngCloseBlob(kc.c, kb.data(), 6);
    }
    if (uint16_t rc = EngInsertRecord(kc.c, 0, kb.data())) return host.fail(rc, "KUNDEN");
  }
  host.out("  KUNDEN: 300 Kunden, AUFTRAG: " + std::to_string(orders) + " Aufträge");
  return CV_EXIT_OK;
}

} // namespace

CV_HOST_COMMAND_SPEC("table list", "Tabellen des Arbeitsverzeichnisses mit Art und Anzahl der Datensätze",
                     cmdList, {});
// cmdInfo and cmdDump read args[0] without checking the count, so min has to stay at 1.
CV_HOST_COMMAND_SPEC("table info", "Felder, Typen, Indizes und Datensatzanzahl einer Tabelle", cmdInfo,
                     {.operands = "TABELLE", .min = 1, .max = 1});
// The minimum of 2 stands for the table and one field, so cmdCreate always has a field to
// describe. The upper limit of --key matters too: cmdCreate fills keyFields up to that number and
// itself compares it only with the number of fields.
CV_HOST_COMMAND_SPEC(
    "table create", "Tabelle anlegen", cmdCreate,
    {.operands = "TABELLE NAME:TYP...",
     .min = 2,
     .max = CV_ANY,
     .options = {cvInteger("key", "N", 0, 16, "Primärschlüssel aus den ersten N Feldern (nur native)"),
                 cvChoice("kind", "native|dbase", "Art der Tabelle (Standard: native)")},
     .details = "TYP: A<Breite> Text, D Datum, L logisch, S kurze Zahl, I lange Zahl, + Zähler, N Zahl,\n"
                "$ Betrag, # BCD (#Stellen.Nachkomma), T Uhrzeit, @ Zeitstempel, Y<Größe> Bytes,\n"
                "M/F/G/O/B Memo, formatiertes Memo, Grafik, OLE, Binär (M10: 10 Bytes im Satz).\n"});
CV_HOST_COMMAND_SPEC("table dump", "Tabelle als tabulatorgetrennten Text ausgeben", cmdDump,
                     {.operands = "TABELLE", .min = 1, .max = 1});
// cmdLoad uses args[0] as the table and args[1] as the file without a check of its own, so both
// operands must be required here.
CV_HOST_COMMAND_SPEC("table load", "Datensätze aus tabulatorgetrenntem Text anfügen", cmdLoad,
                     {.operands = "TABELLE DATEI", .min = 2, .max = 2});
CV_DEMO_STEP(100, "Datenbank: Beispieltabellen KUNDEN und AUFTRAG anlegen", demoTables);
