// Field references (FIELDREF): the allocator, the display texts of a
// reference by its kind (table field, unbound, formula, special field,
// each optionally with its table part and summary operator), and the
// parser of the text form "operator(table.field)" with its bracketed and
// quoted variants.
//
// Every text is cut to the caller's maximum; a null reference gives an
// empty text. The parser never reads past the end of its text; table and
// field parts longer than 255 characters are cut.
#include "fieldref.h"
#include "tablelink.h"

#include "srv.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Indexed by summary operator minus one: 1 is "Summe", 10 is "Vorheriger". FMfieldRefDisplayName
// prints from this table and FMparseSummaryOp reads from it, and both count ten entries in their
// own code, so a change here needs both changed.
const char *const kOperators[] = {"Summe", "Anzahl", "Min",    "Max",     "Mittel",
                                  "Std",   "Var",    "Erster", "Letzter", "Vorheriger"};
// Indexed directly by the reference's special number. FMfieldRefDisplayName treats positions 2 to
// 5 differently from the rest, so the order must stay.
const char *const kSpecials[] = {"Heutiges Datum", "Aktuelle Uhrzeit", "Tabellenname",
                                 "Datensatz-Nr.",  "Datensatzanzahl",  "Feldanzahl",
                                 "Seitennummer",   "Seitenanzahl",     "Datum/Zeit"};
constexpr uint16_t kSpecialCount = 9;

// max counts the closing zero, and the answer does not: "Kunden" with max 5 gives "Kund" and 4.
// Without a buffer or room nothing is written.
int copyOut(const std::string &s, char *out, int max) {
  if (!out || max <= 0) return 0;
  size_t n = s.size() < static_cast<size_t>(max) ? s.size() : static_cast<size_t>(max - 1);
  std::memcpy(out, s.data(), n);
  out[n] = 0;
  return static_cast<int>(n);
}

std::string tablePart(TABLELINK *link, uint16_t flags) {
  char buf[TL_FULLNAMEMAX + 32];
  FMlinkDisplayName(link, buf, sizeof buf, flags);
  return buf;
}

// An empty table part drops the dot as well: "Kunden" and "Name" give "[Kunden.Name]" with
// brackets, but an empty table gives "[Name]".
std::string join(const std::string &table, const std::string &name, uint16_t flags) {
  if ((flags & FR_NAME_TABLE) && !table.empty())
    return (flags & FR_NAME_BRACKETS) ? "[" + table + "." + name + "]" : table + "." + name;
  return (flags & FR_NAME_BRACKETS) ? "[" + name + "]" : name;
}

std::string unquote(std::string s) {
  std::string r;
  for (char c : s)
    if (c != '"') r += c;
  return r;
}

// The parser's output buffers must hold 256 bytes each, as this limit is fixed and no size comes
// from the caller.
void putPart(const std::string &s, char *out) { copyOut(unquote(s), out, 256); }

} // namespace

extern "C" {

FIELDREF *FMnewFieldRef(TABLELINK *link, uint16_t field, uint16_t op) {
  auto *r = static_cast<FIELDREF *>(SrvAlloc(sizeof(FIELDREF)));
  if (!r) return nullptr;
  std::memset(r, 0, sizeof *r);
  r->kind = FR_FIELD;
  r->link = link;
  r->field = field;
  // Just the low byte is kept; modifiers stay zero from the memset.
  r->summaryOp = static_cast<uint8_t>(op & 0xFF);
  // The summary's own result type comes with the summaries; until then a
  // summarised reference keeps the field's type.
  r->valueType = FMFIELDTYPE(link, field);
  return r;
}

int FMlinkDisplayName(TABLELINK *link, char *out, int max, uint16_t flags) {
  if (out && max > 0) out[0] = 0;
  if (!(flags & FR_NAME_TABLE) || !link) return 0;
  // A moniker goes out as it stands, without the path shortening and the removal of the extension
  // below.
  if ((flags & FR_NAME_MONIKER) && link->monikerText) return copyOut(link->monikerText, out, max);
  const char *n = link->homeTableName ? link->homeTableName : link->tableName;
  if (!n) return 0;
  std::string name = n;
  // With neither flag set, "C:\Daten\Verkauf\Kunden.db" has 26 characters, so it becomes
  // "Kunden.db" here and "Kunden" below. A name of exactly 20 characters keeps its path.
  if (!(flags & FR_NAME_FULLTABLE) && name.size() > 20) {
    // Shortened for display: the file part when the path is too long.
    size_t slash = name.find_last_of(":\\/");
    if (slash != std::string::npos) name = name.substr(slash + 1);
  }
  if (!(flags & FR_NAME_KEEPEXT) && !(link->mode & LM_SERVER)) {
    // A dot counts as an extension only behind the last separator, so a dot in a directory name
    // does not cut the path.
    size_t dot = name.rfind('.'), slash = name.find_last_of(":\\/");
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.resize(dot);
  }
  return copyOut(name, out, max);
}

int FMjoinTableAndName(const char *table, const char *name, char *out, int max, uint16_t flags) {
  return copyOut(join(table ? table : "", name ? name : "", flags), out, max);
}

int FMfieldRefDisplayName(const FIELDREF *ref, char *out, int max, uint16_t flags) {
  if (out && max > 0) out[0] = 0;
  if (!ref || !out || max <= 0) return 0;
  std::string table = tablePart(ref->link, flags);
  std::string text;
  uint8_t kind = ref->kind;
  char name[ENG_NAMELEN];
  // This test also fills name, which the FR_FIELD case then reads. A reference without link or
  // number, or whose name lookup fails, is shown as unbound instead of failing.
  if (kind == FR_FIELD && !(ref->link && ref->field && FMFIELDNAME(ref->link, ref->field, name) == 0))
    kind = FR_UNBOUND;
  switch (kind) {
  case FR_FIELD: {
    std::string field = name;
    if (flags & FR_NAME_TYPE) {
      char type[16];
      FMFIELDTYPESTRING(ref->link, ref->field, type);
      // The type is added before the join, so it stands inside the outer brackets: "[Kunden.Name
      // [A20]]".
      field += std::string(" [") + type + "]";
    }
    text = join(table, field, flags);
    // Operator 0 means no summary; the range check also guards the index into kOperators. The
    // operator wraps the finished text, as in "Summe(Kunden.Umsatz)".
    if ((flags & FR_NAME_SUMMARY) && ref->summaryOp >= 1 && ref->summaryOp <= 10) {
      std::string mod;
      if (flags & FR_NAME_MODIFIER)
        mod = (ref->summaryMods & SUMOP_UNIQUE)       ? "eindeutig"
              : (ref->summaryMods & SUMOP_CUMULATIVE) ? "Kum"
                                                      : "";
      text = mod + kOperators[ref->summaryOp - 1] + "(" + text + ")";
    }
    break;
  }
  case FR_UNBOUND:
    text = join(table, (flags & FR_NAME_UNDEFINED) ? "Undefiniertes Feld" : "(Keine)", flags);
    break;
  case FR_FORMULA: text = join(table, "[Formel]", flags); break;
  case FR_SPECIAL: {
    if (!(flags & FR_NAME_SPECIAL) || ref->special >= kSpecialCount) return 0;
    std::string caption = kSpecials[ref->special];
    if (ref->special == 2 && (flags & FR_NAME_ANGLES) && ref->link) caption = table;
    // Record number, record count and field count belong to one table and so carry its name; the
    // other captions stand alone.
    text = (ref->special >= 3 && ref->special <= 5) ? join(table, caption, flags) : caption;
    if (flags & FR_NAME_ANGLES) text = "<" + text + ">";
    break;
  }
  default: return 0;
  }
  return copyOut(text, out, max);
}

// Answers the position behind the last character that is not a blank. Each output may be null.
// "Summe(Kunden.Umsatz)" gives operator 1, table "Kunden" and field "Umsatz".
const char *FMparseSummaryOp(const char *text, char *table, char *field, uint16_t *op) {
  if (table) table[0] = 0;
  if (field) field[0] = 0;
  if (op) *op = 0;
  if (!text) return text;
  const char *p = text;
  while (*p == ' ') ++p;
  const char *end = p + std::strlen(p);
  while (end > p && end[-1] == ' ') --end;
  std::string s(p, end);
  size_t pos = 0;
  bool inOperator = false;
  for (uint16_t i = 0; i < 10; ++i) {
    size_t len = std::strlen(kOperators[i]);
    // A matching start is not enough: the text must end in ")" and the next character after blanks
    // must be "(". So "Minimum(x)" is not taken for "Min".
    if (s.size() > len && strncasecmp(s.c_str(), kOperators[i], len) == 0 && s.back() == ')') {
      size_t k = len;
      while (k < s.size() && s[k] == ' ') ++k;
      if (k < s.size() && s[k] == '(') {
        if (op) *op = static_cast<uint16_t>(i + 1);
        pos = k + 1;
        inOperator = true;
        break;
      }
    }
  }
  // Leaves out the closing parenthesis: for "Summe(A.B)" pos is 6 and the length 10 - 1 - 6 = 3,
  // which is "A.B".
  std::string body = s.substr(pos, inOperator ? s.size() - 1 - pos : std::string::npos);
  size_t b = 0;
  while (b < body.size() && body[b] == ' ') ++b;
  bool bracketed = b < body.size() && body[b] == '[';
  if (bracketed) ++b;
  body = body.substr(b);
  if (bracketed) {
    size_t close = body.rfind(']');
    if (close != std::string::npos) body.resize(close);
  }
  // The table part ends at "->", at a closing quote followed by ".", or at
  // the last "." outside quotes.
  size_t split = std::string::npos, skip = 0;
  size_t arrow = body.find("->");
  if (arrow != std::string::npos) {
    split = arrow, skip = 2;
  } else {
    bool quoted = false;
    // Each later dot replaces the earlier one, so "Alias.Kunden.Name" splits before "Name". In a
    // quoted "Kunden.db" followed by .Name the inner dot is passed over.
    for (size_t i = 0; i < body.size(); ++i) {
      if (body[i] == '"')
        quoted = !quoted;
      else if (body[i] == '.' && !quoted)
        split = i, skip = 1;
    }
  }
  // A text without separator goes to the table output, even if it was meant as a field; the field
  // stays empty.
  if (split == std::string::npos) {
    if (table) putPart(body, table);
  } else {
    if (table) putPart(body.substr(0, split), table);
    if (field) putPart(body.substr(split + skip), field);
  }
  return p + s.size();
}

} // extern "C"
