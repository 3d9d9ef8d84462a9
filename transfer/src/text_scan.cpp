// The scan of a delimited text file before its import: how many fields a
// record has (from the first line) and which field type fits every value of
// each column. The file is read in chunks of 16384 bytes and every byte
// walks through one state machine, so a line may span chunks; a value keeps
// at most 255 characters (254 for a dBASE target), the rest is dropped.
//
// A value's kind is found by trying, in order: date, logical, time,
// timestamp, short integer, long integer, money, number. What counts as a
// value of a kind is what the engine's text driver reads back as that kind
// (DD.MM.YYYY, D.M.YY, M/D/YYYY and YYYY-MM-DD dates; H:MM[:SS[.mmm]]
// times; "Wahr"/"Falsch", "ja"/"nein", "true"/"false", "yes"/"no"; decimal
// numbers with '.' or ',' as decimal mark), so a column typed here is
// copied without losing values.
#include "internal.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace tran {

namespace {

constexpr size_t kChunk = 16384;
constexpr size_t kMaxValue = 255; // bytes of a value the scan keeps

enum Kind : uint16_t {
  K_NONE = 0,
  K_DATE = 1,
  K_LOGICAL = 2,
  K_TIME = 3,
  K_TIMESTAMP = 4,
  K_SHORT = 5,
  K_LONG = 6,
  K_MONEY = 7,
  K_NUMBER = 8,
  K_TEXT = 9
};

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool digitsOf(std::string_view s, size_t maxLen, int *out) {
  if (s.empty() || s.size() > maxLen) return false;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  *out = v;
  return true;
}

bool split3(std::string_view s, char sep, std::string_view *a, std::string_view *b, std::string_view *c) {
  size_t p1 = s.find(sep);
  if (p1 == std::string_view::npos) return false;
  size_t p2 = s.find(sep, p1 + 1);
  if (p2 == std::string_view::npos || s.find(sep, p2 + 1) != std::string_view::npos) return false;
  *a = s.substr(0, p1);
  *b = s.substr(p1 + 1, p2 - p1 - 1);
  *c = s.substr(p2 + 1);
  return true;
}

bool isDate(std::string_view text) {
  std::string_view s = trim(text), a, b, c;
  int y = 0, m = 0, d = 0;
  bool ok = false;
  if (split3(s, '.', &a, &b, &c)) {
    ok = digitsOf(a, 2, &d) && digitsOf(b, 2, &m) && (c.size() == 2 || c.size() == 4) && digitsOf(c, 4, &y);
    if (ok && c.size() == 2) y += y < 50 ? 2000 : 1900;
  } else if (split3(s, '/', &a, &b, &c)) {
    ok = digitsOf(a, 2, &m) && digitsOf(b, 2, &d) && (c.size() == 2 || c.size() == 4) && digitsOf(c, 4, &y);
    if (ok && c.size() == 2) y += y < 50 ? 2000 : 1900;
  } else if (split3(s, '-', &a, &b, &c)) {
    ok = a.size() == 4 && digitsOf(a, 4, &y) && digitsOf(b, 2, &m) && digitsOf(c, 2, &d);
  }
  return ok && SrvDayFromDate(y, m, d) != 0;
}

bool isTime(std::string_view text) {
  std::string_view s = trim(text);
  size_t p1 = s.find(':');
  if (p1 == std::string_view::npos) return false;
  int h = 0, mi = 0, se = 0, ms = 0;
  if (!digitsOf(s.substr(0, p1), 2, &h)) return false;
  std::string_view rest = s.substr(p1 + 1);
  size_t p2 = rest.find(':');
  std::string_view mm = p2 == std::string_view::npos ? rest : rest.substr(0, p2);
  if (mm.size() != 2 || !digitsOf(mm, 2, &mi)) return false;
  if (p2 != std::string_view::npos) {
    std::string_view ss = rest.substr(p2 + 1);
    size_t dot = ss.find_first_of(".,");
    std::string_view sec = dot == std::string_view::npos ? ss : ss.substr(0, dot);
    if (sec.size() != 2 || !digitsOf(sec, 2, &se)) return false;
    if (dot != std::string_view::npos && !digitsOf(ss.substr(dot + 1), 3, &ms)) return false;
  }
  return h <= 23 && mi <= 59 && se <= 59;
}

bool isTimestamp(std::string_view text) {
  std::string_view s = trim(text);
  size_t sp = s.find(' ');
  if (sp == std::string_view::npos) return false;
  return isDate(s.substr(0, sp)) && isTime(s.substr(sp + 1));
}

bool isLogical(std::string_view text) {
  std::string_view s = trim(text);
  static const std::string_view kWords[] = {"wahr", "falsch", "true", "false", "ja", "nein", "yes", "no"};
  for (std::string_view w : kWords) {
    if (w.size() != s.size()) continue;
    size_t i = 0;
    while (i < w.size() && std::tolower(static_cast<unsigned char>(s[i])) == w[i]) ++i;
    if (i == w.size()) return true;
  }
  return false;
}

// Digits with at most one '.' and an optional sign, nothing else: a number
// of every reading, and no date, time or logical.
bool plainDecimal(std::string_view s) {
  size_t i = !s.empty() && (s[0] == '-' || s[0] == '+') ? 1 : 0;
  bool digit = false, dot = false;
  for (; i < s.size(); ++i) {
    if (s[i] >= '0' && s[i] <= '9')
      digit = true;
    else if (s[i] == '.' && !dot)
      dot = true;
    else
      return false;
  }
  return digit;
}

bool integerOf(std::string_view text, long long *out) {
  std::string_view s = trim(text);
  size_t i = 0;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) i = 1;
  if (i == s.size() || s.size() - i > 10) return false;
  long long v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  *out = s[0] == '-' ? -v : v;
  return true;
}

// Two or more digits of which the first is 0 ("01067"), nothing else.
bool leadingZero(std::string_view text) {
  std::string_view s = trim(text);
  if (s.size() < 2 || s[0] != '0') return false;
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A number as the engine's text driver reads it: digits with '.' or ',' as
// the decimal mark (the last of them when both appear, the others being
// thousands marks), an optional sign and exponent; spaces, '$', the euro
// sign and an apostrophe are ignored, and "DM" before or after.
bool engineNumber(std::string_view text) {
  if (text.size() > kMaxValue) return false;
  char kept[kMaxValue + 1], t[kMaxValue + 1]; // a value is at most kMaxValue bytes
  size_t n = 0;
  for (char c : text)
    if (c != ' ' && c != '$' && c != '\x80' && c != '\'') kept[n++] = c;
  std::string_view s(kept, n);
  if (s.size() >= 2 && s.substr(0, 2) == "DM") s.remove_prefix(2);
  if (s.size() >= 2 && s.substr(s.size() - 2) == "DM") s.remove_suffix(2);
  size_t dot = s.rfind('.'), comma = s.rfind(',');
  char mark;
  if (dot != std::string_view::npos && comma != std::string_view::npos)
    mark = dot > comma ? '.' : ',';
  else if (comma != std::string_view::npos)
    mark = s.find(',') == comma ? ',' : 0;
  else
    mark = '.';
  size_t m = 0;
  for (char c : s) {
    if (c == mark)
      t[m++] = '.';
    else if (c == '.' || c == ',')
      continue;
    else if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == 'e' || c == 'E')
      t[m++] = c;
    else
      return false;
  }
  if (m == 0) return false;
  t[m] = '\0';
  char *end = nullptr;
  double v = std::strtod(t, &end);
  return end != t && *end == '\0' && std::isfinite(v);
}

struct Scanner {
  TransferRequest *r;
  uint16_t limit;           // longest value kept (255 native, 254 dBASE)
  FLDDESC *descs = nullptr; // count entries; type = kind, units1 = text width
  uint16_t count = 0;
  std::vector<uint16_t> widest; // longest value seen per column
  uint32_t line = 1;
  bool lineError = false;
  // What the scan notes for the user (first line of each, and how often):
  uint32_t cutLine = 0, cutValues = 0;    // values longer than `limit`, cut
  uint32_t shortLine = 0, shortLines = 0; // lines with fewer fields than the first
  uint16_t shortFields = 0;               // fields of the first short line
  uint32_t strayLine = 0;                 // a byte after a closing quote that is no separator
  char stray = 0;

  void noteCut() {
    if (!cutValues++) cutLine = line;
  }
  void noteFields(uint16_t fields) {
    if (fields == 0 || fields >= count) return;
    if (!shortLines++) {
      shortLine = line;
      shortFields = fields;
    }
  }

  void takeText(uint16_t i, size_t len) {
    descs[i].type = K_TEXT;
    if (len < 1) len = 1;
    if (descs[i].units1 < len) descs[i].units1 = uint16_t(len);
  }

  void classify(uint16_t i, const std::string &v, bool wasQuoted) {
    FLDDESC &d = descs[i];
    if (widest[i] < v.size()) widest[i] = uint16_t(v.size());
    if (wasQuoted && !r->quoteAll) return takeText(i, v.size());
    // A text column stays text whatever comes.
    if (d.type == K_TEXT) return takeText(i, v.size());
    auto to = [&](uint16_t kind, std::initializer_list<uint16_t> keep) {
      // A short-integer column that meets a larger integer grows to long.
      if (d.type == K_NONE || (kind == K_LONG && d.type == K_SHORT)) {
        d.type = kind;
        return;
      }
      for (uint16_t k : keep)
        if (d.type == k) return;
      takeText(i, v.size());
    };
    long long n = 0;
    // Digits with a leading zero (postcodes, article numbers) are text: a
    // number would lose the zero.
    if (leadingZero(v)) return takeText(i, v.size());
    // An integer or a plain decimal is none of the kinds with separators or
    // words (dates, times, logicals), so those tests are left out for them.
    bool integer = integerOf(v, &n);
    bool plain = !integer && plainDecimal(v);
    if (!integer && !plain) {
      if (isDate(v)) return to(K_DATE, {K_DATE});
      if (isLogical(v)) return to(K_LOGICAL, {K_LOGICAL});
      if (isTime(v)) return to(K_TIME, {K_TIME});
      if (isTimestamp(v)) return to(K_TIMESTAMP, {K_TIMESTAMP});
    }
    if (integer && n >= -32767 && n <= 32767) return to(K_SHORT, {K_SHORT, K_LONG, K_MONEY, K_NUMBER});
    if (integer && n >= INT32_MIN && n <= INT32_MAX && n != -32768)
      return to(K_LONG, {K_LONG, K_MONEY, K_NUMBER});
    // The number test: currency signs (noted) and thousands separators out.
    bool money = r->currency && v.find(r->currency) != std::string::npos;
    bool marks = r->thousands && v.find(r->thousands) != std::string::npos;
    bool number;
    if (!money && !marks) {
      number = plain || engineNumber(v);
    } else {
      std::string bare, noCurrency;
      for (char c : v) {
        if (r->currency && c == r->currency) continue;
        noCurrency.push_back(c);
        if (!(r->thousands && c == r->thousands)) bare.push_back(c);
      }
      number = engineNumber(bare) && engineNumber(noCurrency) && engineNumber(v);
    }
    if (number && money) return to(K_MONEY, {K_MONEY, K_NUMBER});
    if (number || (integer && n == -32768)) {
      if (d.type == K_NONE)
        d.type = K_NUMBER;
      else if (d.type == K_MONEY)
        return;
      else if (d.type == K_SHORT || d.type == K_LONG || d.type == K_NUMBER)
        d.type = K_NUMBER;
      else
        takeText(i, v.size());
      return;
    }
    takeText(i, v.size());
  }
};

enum State { S_START, S_FIELDSTART, S_QUOTED, S_QUOTESEEN, S_AFTERQUOTES, S_UNQUOTED, S_SKIPLINE, S_FAILED };

// One chunk of the file as read, with a spare byte after it.
struct Chunk {
  char *buf;  // kChunk + 1 bytes
  size_t got; // bytes read into buf
  bool atEnd; // the file ends after this chunk
};

// The state machine every byte of the file walks through: fields and
// quotes of one line after another, each value handed to the scanner.
struct LineMachine {
  TransferRequest *r;
  Scanner &sc;
  State st = S_START;
  uint16_t field = 0;
  std::string value;
  bool wasQuoted = false;
  uint16_t failure = 0;

  // The steps after a value ends: classify it, then the next field or line.
  void complete(bool fromLineEnd) {
    if (!value.empty()) {
      if (field >= sc.count) {
        st = fromLineEnd ? S_FIELDSTART : S_SKIPLINE;
      } else {
        sc.classify(field, value, wasQuoted);
        ++field;
      }
    } else {
      ++field;
    }
    value.clear();
    wasQuoted = false;
    cut = false;
    if (fromLineEnd) {
      sc.noteFields(field);
      field = 0;
      ++sc.line;
      st = S_FIELDSTART;
    } else if (st != S_SKIPLINE) {
      st = S_FIELDSTART;
    }
  }
  void endOfLine() {
    if (!value.empty() && value.back() == '\r') value.pop_back();
    complete(true);
  }
  void append(char c) {
    if (value.size() < sc.limit)
      value.push_back(c);
    else if (value.size() == sc.limit && !cut)
      cut = true, sc.noteCut();
  }
  bool cut = false; // the value being read was cut at the limit
  void fail(uint16_t code) {
    failure = code;
    st = S_FAILED;
  }
  // Inside a value (quoted or not), the bytes up to the next one that
  // matters to the state (line end, quote, for an unquoted value also the
  // separator) are taken at once, as step() would take them one by one.
  // Answers where that byte is (end when the chunk has none).
  size_t takeRun(const char *buf, size_t i, size_t end) {
    const char q = r->quote, sep = r->separator;
    size_t j = i;
    if (st == S_QUOTED) {
      while (j < end && buf[j] != '\n' && buf[j] != q) ++j;
    } else {
      while (j < end && buf[j] != '\n' && buf[j] != sep && !(q && buf[j] == q)) ++j;
      if (j > i) wasQuoted = false;
    }
    size_t room = value.size() < sc.limit ? sc.limit - value.size() : 0;
    value.append(buf + i, std::min(j - i, room));
    if (j - i > room && !cut) {
      cut = true;
      sc.noteCut();
    }
    return j;
  }

  // The first line: how many fields every record has.
  void begin(Chunk &ch, size_t i) {
    sc.count = CountDelimitedFields(r, ch.buf + i, ch.got - i);
    // A file that is one line without its end: the line counts to the end
    // of the file.
    if (sc.count == 0 && ch.atEnd) {
      ch.buf[ch.got] = '\n';
      sc.count = CountDelimitedFields(r, ch.buf + i, ch.got + 1 - i);
      ch.buf[ch.got] = 0;
    }
    if (sc.count == 0) return fail(TE_RECORDLENGTH);
    sc.descs = static_cast<FLDDESC *>(SrvAlloc(sizeof(FLDDESC) * sc.count));
    if (!sc.descs) return fail(SRVERR_NOMEM);
    sc.widest.assign(sc.count, 0);
    field = 0;
    st = S_FIELDSTART;
  }

  // One byte in the current state; true when the byte is to be looked at
  // again in the state it led to.
  bool step(char c, Chunk &ch, size_t i) {
    switch (st) {
    case S_START:
      if (c == '\n' || c == '\r') return false;
      begin(ch, i);
      return st != S_FAILED;
    case S_FIELDSTART:
      if (r->quote && c == r->quote) {
        value.clear();
        st = S_QUOTED;
      } else if (c == r->separator) {
        value.clear();
        complete(false);
      } else if (c == '\n') {
        endOfLine();
      } else if (static_cast<unsigned char>(c) > 0x20 && !r->quoteAll) {
        value.clear();
        st = S_UNQUOTED;
        return true;
      }
      return false;
    case S_QUOTED:
      if (c == '\n') {
        sc.lineError = true;
        st = S_FAILED;
      } else if (c == r->quote) {
        st = S_QUOTESEEN;
      } else {
        append(c);
      }
      return false;
    case S_QUOTESEEN:
      if (c == r->quote) {
        append(c);
        st = S_QUOTED;
        return false;
      }
      wasQuoted = true;
      st = S_AFTERQUOTES;
      return true;
    case S_AFTERQUOTES:
      if (c == r->separator)
        complete(false);
      else if (r->quote && c == r->quote)
        st = S_SKIPLINE;
      else if (c == '\n' || c == 0)
        endOfLine();
      else if (c != ' ' && c != '\t' && c != '\r' && !sc.strayLine) {
        // Text after the closing quote would be lost: most often the file
        // is separated by another character than the one asked for.
        sc.strayLine = sc.line;
        sc.stray = c;
      }
      return false;
    case S_UNQUOTED:
      if (r->quote && c == r->quote) {
        sc.lineError = true;
        st = S_FAILED;
      } else if (c == '\n') {
        endOfLine();
      } else if (c == r->separator) {
        complete(false);
      } else {
        append(c);
        wasQuoted = false;
      }
      return false;
    case S_SKIPLINE:
      if (c == '\n') {
        value.clear();
        wasQuoted = false;
        field = 0;
        ++sc.line;
        st = S_FIELDSTART;
      }
      return false;
    case S_FAILED: return false;
    }
    return false;
  }

  // A last line without its end still counts: its values take part in the
  // typing like those of every other line (the engine copies them too).
  void finish() {
    if (failure || sc.lineError) return;
    if (st == S_QUOTESEEN) wasQuoted = true;
    if (st == S_UNQUOTED || st == S_QUOTESEEN || st == S_AFTERQUOTES || (st == S_FIELDSTART && field > 0))
      endOfLine();
  }
};

// Reads the file chunk by chunk through the machine; the result is the
// machine's failure, or a read failure.
uint16_t scanFile(FILE *f, char *buf, LineMachine &m) {
  bool first = true;
  for (;;) {
    size_t got = std::fread(buf, 1, kChunk, f);
    if (got == 0) {
      if (first) m.failure = TE_FILEREAD;
      break;
    }
    first = false;
    buf[got] = 0;
    Chunk ch{buf, got, got < kChunk && std::feof(f) != 0};
    for (size_t i = 0; i < got && m.st != S_FAILED; ++i) {
      if ((m.st == S_QUOTED || m.st == S_UNQUOTED) && (i = m.takeRun(buf, i, got)) == got) break;
      while (m.step(buf[i], ch, i) && m.st != S_FAILED) {}
    }
    if (m.st == S_FAILED) break;
  }
  m.finish();
  if (std::ferror(f) && !m.failure && !m.sc.lineError) m.failure = TE_FILEREAD;
  if (!m.failure && !m.sc.lineError && m.st == S_START) m.failure = TE_FILEREAD; // nothing but line ends
  if (!m.failure && !m.sc.lineError && m.st == S_QUOTED) m.failure = TE_BADINPUT;
  return m.failure;
}

// The field descriptor of column i from the kind and widths the scan found.
void describeColumn(const Scanner &sc, uint16_t i, bool native, const std::string &namePattern, FLDDESC &d) {
  uint16_t kind = d.type;
  uint16_t width = d.units1;
  std::memset(&d, 0, sizeof d);
  d.fieldNum = uint16_t(i + 1);
  std::snprintf(d.name, sizeof d.name, namePattern.c_str(), unsigned(i + 1));
  // Text columns are as wide as their longest value, whatever kind the
  // other values had.
  if (kind == K_TEXT && sc.widest[i] > width) width = sc.widest[i];
  switch (kind) {
  case K_NONE:
    d.type = native ? FT_ALPHA : FT_DBCHAR;
    d.units1 = 1;
    break;
  case K_DATE: d.type = native ? FT_DATE : FT_DBDATE; break;
  case K_LOGICAL: d.type = native ? FT_LOGICAL : FT_DBLOGICAL; break;
  case K_TIME:
  case K_TIMESTAMP:
    if (native) {
      d.type = kind == K_TIME ? FT_TIME : FT_TIMESTAMP;
    } else {
      d.type = FT_DBCHAR;
      d.units1 = sc.widest[i] >= 1 ? sc.widest[i] : 15;
      if (d.units1 < 15) d.units1 = 15;
    }
    break;
  case K_SHORT:
    d.type = native ? FT_SHORT : FT_DBNUMERIC;
    if (!native) d.units1 = 6;
    break;
  case K_LONG:
    d.type = native ? FT_LONG : FT_DBNUMERIC;
    if (!native) d.units1 = 11;
    break;
  case K_MONEY:
  case K_NUMBER:
    if (native) {
      d.type = kind == K_MONEY ? FT_MONEY : FT_NUMBER;
    } else {
      d.type = FT_DBFLOAT;
      d.units1 = 10;
      d.units2 = 2;
    }
    break;
  default:
    d.type = native ? FT_ALPHA : FT_DBCHAR;
    d.units1 = width >= 1 ? width : 15;
    break;
  }
}

// What the user must know of a scan that went through: a byte after a
// closing quote refuses the file (its text would be lost); cut values and
// short lines are warnings, posted, and the import goes on. 0 or the code.
uint16_t reportScan(TransferRequest *r, const Scanner &sc) {
  char text[400];
  if (sc.strayLine) {
    std::snprintf(text, sizeof text,
                  "Falsche Eingabedatei: in Zeile %lu folgt \x84%c\x93 auf einen Text in "
                  "Anf\xFChrungszeichen statt des "
                  "Feldtrenners \x84%c\x93 (ist die Datei mit \x84%c\x93 getrennt?).",
                  static_cast<unsigned long>(sc.strayLine), sc.stray, r->separator, sc.stray);
    SrvErrorPostText(errorContext(r), TE_BADINPUT, 1, text);
    return TE_BADINPUT;
  }
  if (sc.cutValues) {
    std::snprintf(
        text, sizeof text,
        "String konnte nicht konvertiert werden: Zeile %lu. Ein Text ist l\xE4nger als %u Zeichen und wird "
        "gek\xFCrzt (%lu Werte).",
        static_cast<unsigned long>(sc.cutLine), unsigned(sc.limit), static_cast<unsigned long>(sc.cutValues));
    SrvErrorPostText(errorContext(r), TE_STRINGCONVERT, 1, text);
  }
  if (sc.shortLines) {
    std::snprintf(
        text, sizeof text,
        "Ung\xFCltige Datensatzl\xE4nge: Zeile %lu hat %u von %u Feldern; die fehlenden bleiben leer (%lu "
        "Zeilen).",
        static_cast<unsigned long>(sc.shortLine), unsigned(sc.shortFields), unsigned(sc.count),
        static_cast<unsigned long>(sc.shortLines));
    SrvErrorPostText(errorContext(r), TE_RECORDLENGTH, 1, text);
  }
  return 0;
}

} // namespace

uint16_t CountDelimitedFields(const TransferRequest *r, const char *text, size_t length) {
  const char *lf = static_cast<const char *>(std::memchr(text, '\n', length));
  if (!lf) return 0;
  unsigned quotes = 0, fields = 1;
  for (const char *p = text; p < lf; ++p) {
    if (r->quote && *p == r->quote)
      ++quotes;
    else if (*p == r->separator && (!r->quote || quotes % 2 == 0))
      ++fields;
    if (fields > 0xFFFF) return 0;
  }
  return uint16_t(fields);
}

uint16_t ScanDelimitedText(TransferRequest *r, FLDDESC **descsOut, uint16_t *countOut) {
  *descsOut = nullptr;
  *countOut = 0;
  std::string path;
  if (uint16_t rc = fullPath(r, r->fileName, &path)) return rc;
  if (!pathValid(path)) return post(r, TE_FILENAME);
  char *buf = static_cast<char *>(SrvAlloc(kChunk + 1));
  if (!buf) return post(r, SRVERR_NOMEM);
  FILE *f = OpenTransferFile(toEngine(path).c_str(), kReadTextFile);
  if (!f) {
    SrvFree(buf);
    return post(r, TE_FILEOPEN);
  }
  Scanner sc{r, uint16_t(r->tableKind == TTK_NATIVE ? 255 : 254)};
  LineMachine m{r, sc};
  uint16_t failure = scanFile(f, buf, m);
  std::fclose(f);
  SrvFree(buf);

  if (!sc.lineError && !failure) failure = reportScan(r, sc);
  if (failure == TE_FILEREAD && !sc.lineError) {
    // An empty file, or one of empty lines, is said to be so.
    SrvErrorPostText(errorContext(r), TE_FILEREAD, 1,
                     (loadString(TE_FILEREAD) +
                      (sc.line > 1 || m.st == S_START ? " Die Datei enth\xE4lt keine Daten." : ""))
                         .c_str());
    SrvFree(sc.descs);
    return TE_FILEREAD;
  }
  if (sc.lineError) {
    std::string pattern = loadString(IDS_LINEERROR);
    char text[256];
    std::snprintf(text, sizeof text, pattern.c_str(), static_cast<unsigned long>(sc.line));
    SrvErrorPostText(errorContext(r), SRVERR_FAILED, 1, text);
    failure = TE_BADINPUT;
  }
  if (failure) {
    SrvFree(sc.descs);
    return post(r, failure);
  }
  std::string pattern = toEngine(loadString(IDS_FIELDPATTERN));
  for (uint16_t i = 0; i < sc.count; ++i)
    describeColumn(sc, i, r->tableKind == TTK_NATIVE, pattern, sc.descs[i]);
  *descsOut = sc.descs;
  *countOut = sc.count;
  return 0;
}

} // namespace tran
