// The line generator: one query-by-example line per entry of a QUERYDESC,
// written through the engine's query entries (EngNewQuery "temp.qbe", the
// number and date formats, EngAddQueryLine, EngPrepareQuery), and the
// queries built on it: the virtual tuple of a record section and the tree
// of a document's data model.
//
// Literals: every value the generator writes is either a number, date or
// time in the query's fixed formats or a quoted literal (FLquoteLiteral: a
// backslash before every backslash and double quote), so a value typed by a
// user is always one value of the query. An expression that would pass
// QD_MAXEXPR bytes fails with ENGERR_QRYEXPRLONG; it is never cut.
//
// Answer names: " as A", " as B" ... in the order the generator writes them;
// past "Z" they run on as "AA", "AB" ... (FLanswerName), so a query with more
// than 26 answer fields keeps distinct names that FLanswerNumber reads back.
//
// Results: 0; FMERR_QDINCOMPLETE (an entry without field number);
// FMERR_NOTHING (a range field outside the index's key, a master field
// missing); FMERR_QDNOFIELDNAME (an empty master restriction);
// FMERR_QDREJECTED (the engine rejects the lines, class 0x2E code 0x28);
// ENGERR_QRYEXPRLONG; engine codes pass through. On failure the query is
// freed and *query is 0.
#include "range_texts.h"
#include "fmquery.h"

#include "tablelink.h"

#include <srv.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace {

const char *const kCalcTexts[QS_OPERATORS] = {"calc sum",     "calc count all", "calc min", "calc max",
                                              "calc average", "calc std",       "calc var"};

// A value as the line language writes it: quoted text, numbers with '.',
// dates month/day/year with '/', times h:m:s, "BLANK" for a blank.
std::string valueText(uint16_t type, const void *v, bool blank) {
  if (blank) return QD_BLANK;
  char buf[300];
  switch (type) {
  case ENG_FLD_ZSTRING: {
    const char *s = static_cast<const char *>(v);
    std::vector<char> out(std::strlen(s) * 2 + 3);
    FLquoteLiteral(s, out.data(), static_cast<int>(out.size()));
    return out.data();
  }
  case ENG_FLD_INT16:
  case ENG_FLD_BOOL: {
    int16_t x;
    std::memcpy(&x, v, 2);
    if (type == ENG_FLD_BOOL) return x ? "True" : "False";
    return std::to_string(x);
  }
  case ENG_FLD_INT32: {
    int32_t x;
    std::memcpy(&x, v, 4);
    return std::to_string(x);
  }
  case ENG_FLD_FLOAT:
  case ENG_FLD_BCD: {
    double x = 0;
    if (type == ENG_FLD_BCD)
      EngBcdToDouble(static_cast<const ENGBCD *>(v), &x);
    else
      std::memcpy(&x, v, 8);
    std::snprintf(buf, sizeof buf, "%.15g", x);
    return buf;
  }
  case ENG_FLD_DATE: {
    ENGDATE d;
    std::memcpy(&d, v, 4);
    uint16_t m = 0, day = 0;
    int16_t y = 0;
    if (EngDecodeDate(d, &m, &day, &y)) return {};
    std::snprintf(buf, sizeof buf, "%u/%u/%d", m, day, y);
    return buf;
  }
  case ENG_FLD_TIME: {
    ENGTIME t;
    std::memcpy(&t, v, 4);
    std::snprintf(buf, sizeof buf, "%u:%02u:%02u", t / 3600000u, t / 60000u % 60u, t / 1000u % 60u);
    return buf;
  }
  case ENG_FLD_TIMESTAMP: { // "date time"
    ENGTIMESTAMP ts;
    std::memcpy(&ts, v, 8);
    ENGDATE day = 0;
    ENGTIME t = 0;
    if (EngDecodeTimestamp(ts, &day, &t)) return {};
    std::string date = valueText(ENG_FLD_DATE, &day, false);
    return date.empty() ? date : date + " " + valueText(ENG_FLD_TIME, &t, false);
  }
  default: return {};
  }
}

// A range text of a key field written for the line: text quoted, any other
// key type read as the range reads it (the user's formats) and written in
// the line language's form; the conversion's code for a text that is no
// value of the field.
uint16_t rangeValueText(TABLELINK *l, uint16_t field, const std::string &text, std::string &out) {
  uint16_t type = FMFIELDTYPE(l, field);
  if (type == ENG_FLD_ZSTRING) {
    out = valueText(type, text.c_str(), false);
    return 0;
  }
  FMRANGEVALUE v;
  if (uint16_t e = FMrangeTextValue(l, field, text.c_str(), &v)) return e;
  out = valueText(type, &v, false);
  return out.empty() ? uint16_t(ENGERR_INVALIDPARAM) : uint16_t(0);
}

// The text a line of table t names its table by.
std::string tableNameOf(const QUERYDESC *d, uint16_t t, uint16_t mode, const char *copyName) {
  TABLELINK *l = d->tables[t];
  char buf[SRV_MAXPATH];
  if (t == 0 && copyName) {
    SrvNameToEngine(copyName, buf);
    return buf;
  }
  bool server = (l->mode & LM_SERVER) != 0;
  if ((mode & QG_FULLNAMES) && l->tableName) {
    char full[SRV_MAXPATH];
    if (!server && l->fullName && SrvFullPathName(l->session, l->tableName, full) == 0 &&
        strcasecmp(full, l->fullName) != 0)
      return l->fullName;
    return l->tableName;
  }
  if (server && l->tableName) return l->tableName;
  char full[TL_FULLNAMEMAX];
  if (FMFULLTABLENAME(l, full, 0) != 0) return l->tableName ? l->tableName : "";
  SrvNameToEngine(full, buf);
  return buf;
}

// The state of one generation.
struct Writer {
  QUERYDESC *d;
  uint16_t mode;
  const char *copyName;
  uint16_t answer = 0;  // answer names given so far
  int example = 0;      // example numbers given so far
  std::string expr;     // the current entry's expression
  bool tooLong = false; // it would have passed QD_MAXEXPR

  void add(const std::string &text) {
    if (expr.size() + text.size() > QD_MAXEXPR) tooLong = true;
    if (!tooLong) expr += text;
  }
  void comma() {
    if (!expr.empty()) add(",");
  }
  void answerName() {
    if (!(mode & QG_ANSWERNAMES)) return;
    char name[QD_ANSWERNAMEMAX];
    FLanswerName(++answer, name);
    add(std::string(" as ") + name);
  }
  uint16_t entry(uint16_t i, uint16_t &check);
  uint16_t masterRestriction(const QUERYFIELD &e);
  uint16_t rangeRestriction(const QUERYFIELD &e);
};

uint16_t Writer::masterRestriction(const QUERYFIELD &e) {
  TABLELINK *l = d->tables[0];
  TABLELINK *m = l->master;
  if (!m || !m->cursor || !m->record) return FMERR_QDNOFIELDNAME;
  for (uint8_t k = 0; k < l->pairCount; ++k) {
    if (l->detailFields[k] != e.field) continue;
    uint8_t value[512] = {0};
    uint16_t blank = 0;
    uint16_t type = FMFIELDTYPE(m, l->masterFields[k]);
    if (uint16_t r = EngGetFieldValue(m->cursor, l->masterFields[k], m->record, value, &blank)) return r;
    if (type == ENG_FLD_ZSTRING && !blank && m->ld) {
      // The master's text in ANSI, as every literal of the query.
      std::vector<char> ansi(std::strlen(reinterpret_cast<char *>(value)) + 1);
      EngNativeToAnsi(m->ld, ansi.data(), reinterpret_cast<char *>(value), ansi.size(), nullptr);
      std::memcpy(value, ansi.data(), ansi.size());
    }
    std::string text = valueText(type, value, blank != 0);
    if (text.empty()) return FMERR_QDNOFIELDNAME;
    comma();
    add(text);
  }
  return expr.empty() ? FMERR_QDNOFIELDNAME : 0;
}

uint16_t Writer::rangeRestriction(const QUERYFIELD &e) {
  TABLELINK *l = d->tables[e.table];
  std::vector<std::string> texts = FMsplitRangeTexts(l->rangeTexts, l->rangeLength);
  uint16_t k = 0;
  while (k < l->index.fldsInKey && k < 16 && l->index.keyFields[k] != e.field) ++k;
  if (k >= l->index.fldsInKey || k >= 16 || texts.size() < 2) return FMERR_NOTHING;
  size_t exact = texts.size() - 2;
  std::string v;
  if (k < exact) {
    if (uint16_t r = rangeValueText(l, e.field, texts[k], v)) return r;
    comma();
    add(v);
    return 0;
  }
  if (k > exact) return FMERR_NOTHING;
  // The last pair: a missing bound restricts nothing on its side.
  const std::string &low = texts[exact], &high = texts[exact + 1];
  if (!high.empty()) {
    if (uint16_t r = rangeValueText(l, e.field, high, v)) return r;
    comma();
    add(" <= " + v);
  }
  if (!low.empty()) {
    if (uint16_t r = rangeValueText(l, e.field, low, v)) return r;
    comma();
    add(" >= " + v);
  }
  return 0;
}

uint16_t Writer::entry(uint16_t i, uint16_t &check) {
  QUERYFIELD &e = d->fields[i];
  expr.clear();
  if (e.field == 0) return FMERR_QDINCOMPLETE;
  check = ENG_CHECK_NONE;
  if (e.summary) {
    for (uint16_t op = 0; op < QS_OPERATORS; ++op)
      if (e.summary & (1u << op)) {
        comma();
        add(kCalcTexts[op]);
        answerName();
      }
  } else if (e.flags < QF_NOCHECK) {
    check = (e.flags & QF_DESCENDING) ? ENG_CHECK_DESCENDING
            : (e.flags & QF_KEEPDUPS) ? ENG_CHECK_KEEPDUPS
                                      : ENG_CHECK_PLAIN;
    answerName();
  } else {
    check = (e.flags & QF_NOCHECK)      ? ENG_CHECK_NONE
            : (e.flags & QF_DESCENDING) ? ENG_CHECK_DESCENDING
                                        : ENG_CHECK_PLAIN;
    if (check) answerName();
  }
  if (e.flags >= QF_NOCHECK) {
    char ex[32];
    if (e.flags & QF_JOINSET) {
      std::snprintf(ex, sizeof ex, QD_EXAMPLEFMT, e.join);
      comma();
      add(ex);
    }
    uint16_t total = FLqueryFieldCount(d);
    for (uint16_t j = static_cast<uint16_t>(i + 1); j < total; ++j) {
      QUERYFIELD &r = d->fields[j];
      if (r.join != i + 1 || (r.flags & QF_JOINSET)) continue;
      std::snprintf(ex, sizeof ex, QD_EXAMPLEFMT, ++example);
      comma();
      add(std::string(ex) + (e.table == 0 ? QD_INCLUDEMARK : ""));
      r.flags |= QF_JOINSET;
      r.join = static_cast<uint8_t>(example);
    }
  }
  TABLELINK *top = d->tables[0];
  if ((e.flags & QF_DETAILLINK) && e.table == 0 && !copyName && top->master)
    if (uint16_t r = masterRestriction(e)) return r;
  if ((e.flags & QF_RANGE) && !copyName)
    if (uint16_t r = rangeRestriction(e)) return r;
  return tooLong ? ENGERR_QRYEXPRLONG : 0;
}

} // namespace

extern "C" {

int FLquoteLiteral(const char *value, char *out, int size) {
  int n = 0;
  auto put = [&](char c) {
    if (n + 1 < size) out[n] = c;
    ++n;
  };
  put('"');
  for (const char *p = value ? value : ""; *p; ++p) {
    if (*p == '"' || *p == '\\') put('\\');
    put(*p);
  }
  put('"');
  if (size > 0) out[n < size ? n : size - 1] = 0;
  return n < size ? n : -1;
}

void FLanswerName(uint16_t n, char *out) {
  char rev[QD_ANSWERNAMEMAX];
  int k = 0;
  for (unsigned v = n; v > 0 && k < QD_ANSWERNAMEMAX - 1; v = (v - 1) / 26)
    rev[k++] = static_cast<char>('A' + (v - 1) % 26);
  for (int i = 0; i < k; ++i) out[i] = rev[k - 1 - i];
  out[k] = 0;
}

uint16_t FLanswerNumber(const char *name) {
  unsigned v = 0;
  if (!name || !*name) return 0;
  for (const char *p = name; *p; ++p) {
    if (*p < 'A' || *p > 'Z' || v > 0xFFFF / 26) return 0;
    v = v * 26 + static_cast<unsigned>(*p - 'A' + 1);
  }
  return v <= 0xFFFF ? static_cast<uint16_t>(v) : 0;
}

uint16_t FLgenerateQuery(QUERYDESC *desc, uint16_t kind, ENGQUERY *query, ENGDB db, uint16_t mode,
                         const char *copyName) {
  if (!desc || !query || !desc->tableCount) return FMERR_NOTHING;
  *query = 0;
  ENGQUERY q = 0;
  uint16_t r = EngNewQuery(db, QD_QUERYNAME, kind, &q);
  if (!r) r = EngSetQueryOption(q, ENG_QUERYOPT_NUMFMT, kQdNumberFormat);
  if (!r) r = EngSetQueryOption(q, ENG_QUERYOPT_DATEFMT, kQdDateFormat);
  std::vector<std::string> names;
  for (uint16_t t = 0; !r && t < desc->tableCount; ++t) names.push_back(tableNameOf(desc, t, mode, copyName));
  Writer w{desc, mode, copyName};
  uint16_t i = 0;
  for (uint16_t t = 0; !r && t < desc->tableCount; ++t) {
    uint16_t occurrence = 1;
    for (uint16_t u = 0; u < t; ++u)
      occurrence = static_cast<uint16_t>(occurrence + (strcasecmp(names[u].c_str(), names[t].c_str()) == 0));
    for (uint16_t k = 0; !r && k < desc->tableFields[t]; ++k, ++i) {
      uint16_t check = 0;
      r = w.entry(i, check);
      const char *field = r ? nullptr : FMNAMEOFFIELD(desc->tables[t], desc->fields[i].field);
      if (!r && !field) r = FMERR_NOTHING;
      if (!r) r = EngAddQueryLine(q, names[t].c_str(), 0, 0, field, occurrence, check, w.expr.c_str());
    }
  }
  if (!r) {
    r = EngPrepareQuery(q);
    if ((r >> 8) == 0x2E && (r & 0xFF) == 0x28) r = FMERR_QDREJECTED;
  }
  if (r) {
    if (q) EngFreeQuery(&q);
    return r;
  }
  *query = q;
  return 0;
}

uint16_t FLqueryText(ENGQUERY query, char **text) {
  if (!text) return 0;
  *text = nullptr;
  uint32_t n = 0;
  if (EngQueryTextLength(query, ENG_QUERYTEXT_FORM80, 0, &n) != 0) return 0;
  char *block = static_cast<char *>(SrvAlloc(n + 1));
  if (!block) return 0;
  if (EngGetQueryText(query, block) != 0) {
    SrvFree(block);
    return 0;
  }
  *text = block;
  return 1;
}

} // extern "C"
