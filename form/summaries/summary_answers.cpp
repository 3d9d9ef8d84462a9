// Summary answers of graphs and crosstabs: a query over the data model
// (row fields, an optional column field, value fields with their summary
// operators) run into a private answer table ("__A"), pivoted into a second
// private table (the description's answer link, "__X") whose records are
// the row values and whose columns are the row fields followed by one column
// per (column value, value field); the column values sorted, the columns
// named, the crosstab savable as a table; and the per-link lists of the
// graphs and crosstabs that draw from a link.
//
// Bounds: at most 254 crosstab columns (rows + values x column values); a
// first build makes room for 30 column values per value field and widens
// (doubling, at most 254 columns) when more occur; more than fit in 254:
// FMERR_QDTOOMANYFIELDS.
//
// Sound forms kept here: a one-sided range of the top table (only a low or
// only a high bound) restricts the answer to the rows it names; the column
// values are sorted by a stable sort that keeps every value (equal values in
// the order met).
//
// Results: 0; FMERR_QDINCOMPLETE, FMERR_QDNOTOPTABLE, FMERR_QDNOTEMPTABLE,
// FMERR_QDTOOMANYTABLES, FMERR_QDTOOMANYFIELDS, FMERR_QDREJECTED,
// FMERR_QDHEADING, FMERR_QDNORECORDS, FMERR_NOMEM, FMERR_NOTHING (a field
// reference outside the top link's tree); engine codes pass through. Every
// private table ("__C", "__A") is deleted on every path.
#include "range_texts.h"
#include "fmquery.h"

#include "fieldref.h"
#include "fmobject.h"
#include "tablelink.h"

#include <srv.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <string>
#include <strings.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint16_t kMaxColumns = 254;
constexpr uint16_t kFirstValues = 30; // column values per value field of the first build
constexpr uint16_t kHeadingCut = 23;  // heading characters of a column name (one value field)
constexpr uint16_t kHeadingCutN = 20; // with more than one value field
constexpr size_t kHeadingMin = 48, kHeadingMax = 256;
// The file's own names of the value columns: native field names take no
// parentheses, so "Val%d(%d)" is a name of the link's descriptors only.
constexpr const char *kValueColumnFile = "Val%d_%d";
constexpr size_t kMaxFieldName = 25;       // bytes of a native field name
constexpr uint8_t kNoticeLinkChanged = 32; // notification to the users of a link whose records changed

struct LinkUsers {
  uint16_t count = 0;
  uint16_t capacity = QD_MAXUSERS;
  void *objects[QD_MAXUSERS] = {};
};
// The user lists by link (the link record keeps no slot of its own for them).
std::vector<std::pair<TABLELINK *, LinkUsers *>> &userLists() {
  static std::vector<std::pair<TABLELINK *, LinkUsers *>> lists;
  return lists;
}

// A private table name in the session's working directory: prefix, a
// number unique in this process, extension.
std::string privateName(SRVSESSION *session, const char *prefix, const char *ext) {
  static unsigned counter = 0;
  const char *dir = SrvWorkingDirectory(session);
  return std::string(dir ? dir : ".") + "/" + prefix + std::to_string(getpid() % 100000) + "_" +
         std::to_string(++counter) + "." + ext;
}

ENGDB openWorkDb(SRVSESSION *session) {
  ENGDB db = 0;
  if (EngOpenDatabase(SrvWorkingDirectory(session), nullptr, 0, 0, nullptr, 0, nullptr, nullptr, &db))
    return 0;
  return db;
}

// ---- the description ----------------------------------------------------------------------------------------

// Adds a reference's link with its chain of masters up to a present link.
uint16_t addChain(QUERYDESC *d, TABLELINK *l) {
  std::vector<TABLELINK *> chain;
  for (TABLELINK *x = l; FLtableIndexOf(d, x) == QD_NOTABLE; x = x->master) {
    if (!x) return FMERR_NOTHING; // not below the top link
    chain.push_back(x);
  }
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    if (FLaddQueryTable(d, *it)) return FMERR_QDTOOMANYTABLES;
  return 0;
}

uint16_t tableFields(QUERYDESC *d, uint16_t t, FIELDREF **req, uint16_t n, uint16_t values) {
  TABLELINK *l = d->tables[t];
  for (uint16_t i = 0; i < n; ++i) {
    if (req[i]->link != l) continue;
    uint16_t op = i >= n - values ? req[i]->summaryOp : 0;
    if (i >= n - values && (op < 1 || op > QS_OPERATORS)) return FMERR_NOTHING;
    if (FLaddQueryField(req[i]->field, op, 1, 0, d, t) < 0) return FMERR_NOTHING;
  }
  if (t == 0 && !l->master && l->index.fldsInKey && l->rangeTexts) {
    std::vector<std::string> texts = FMsplitRangeTexts(l->rangeTexts, l->rangeLength);
    if (texts.size() >= 2) {
      size_t exact = texts.size() - 2;
      // A bound on either side restricts the next key field.
      size_t keys = exact + (!texts[exact].empty() || !texts[exact + 1].empty() ? 1 : 0);
      for (size_t k = 0; k < keys && k < l->index.fldsInKey && k < 16; ++k)
        if (FLaddQueryField(l->index.keyFields[k], 0, 1, QF_NOCHECK | QF_RANGE, d, t) < 0)
          return FMERR_NOTHING;
    }
  }
  for (uint8_t k = 0; k < l->pairCount; ++k) {
    int e = FLaddQueryField(l->detailFields[k], 0, 1, QF_NOCHECK | QF_DETAILLINK, d, t);
    if (e < 0) return FMERR_NOTHING;
    d->fields[e].flags |= QF_NOCHECK | QF_DETAILLINK;
    if (t == 0) continue; // restricted to the master's current values by the generator
    uint16_t m = FLfindQueryField(l->master, l->masterFields[k], d);
    if (!m) return FMERR_NOTHING;
    d->fields[e].join = static_cast<uint8_t>(m);
  }
  for (TABLELINK *c = l->oneToOne; c; c = c->next) {
    if (FLtableIndexOf(d, c) == QD_NOTABLE) continue;
    for (uint8_t k = 0; k < c->pairCount; ++k) {
      int e = FLaddQueryField(c->masterFields[k], 0, 1, QF_NOCHECK | QF_MASTERSIDE, d, t);
      if (e < 0) return FMERR_NOTHING;
      d->fields[e].flags |= QF_MASTERSIDE;
    }
  }
  return 0;
}

uint16_t summarySpec(QUERYDESC *d, TABLELINK *top, FIELDREF **req, uint16_t n, uint16_t values) {
  if (FLaddQueryTable(d, top)) return FMERR_QDTOOMANYTABLES;
  for (uint16_t i = 0; i < n; ++i)
    if (uint16_t e = addChain(d, req[i]->link)) return e;
  // Masters come before their details: every join finds its master's entry.
  for (uint16_t t = 0; t < d->tableCount; ++t)
    if (tableFields(d, t, req, n, values)) return FMERR_QDREJECTED;
  return 0;
}

// ---- the answer query ---------------------------------------------------------------------------------------

// The top link's records copied into a private table, when a plain query
// cannot reach them (a filter, a query link); "" when no copy is needed.
uint16_t copyTopRecords(TABLELINK *top, ENGDB db, std::string &copy) {
  copy.clear();
  if (!top->filter && !(top->linkFlags & TL_QUERY)) return 0;
  if (!top->cursor || !top->fields) return FMERR_NOTHING;
  copy = privateName(top->session, "__C", "DB");
  ENGTABLEDESC td{};
  std::snprintf(td.tableName, sizeof td.tableName, "%s", copy.c_str());
  std::snprintf(td.driverType, sizeof td.driverType, "%s", ENG_DRV_NATIVE);
  td.fieldCount = top->props.fieldCount;
  td.fields = top->fields;
  ENGCUR clone = nullptr, target = nullptr;
  uint16_t r = EngCreateTable(db, 1, &td);
  if (!r) r = EngCloneCursor(top->cursor, 1, 1, &clone);
  if (!r) r = EngMoveToStart(clone);
  if (!r)
    r = EngOpenTable(db, copy.c_str(), ENG_DRV_NATIVE, nullptr, nullptr, 0, ENG_OPEN_READWRITE,
                     ENG_SHARE_EXCLUSIVE, ENG_XLT_FIELD, 0, nullptr, &target);
  uint32_t copied = 0, failed = 0;
  if (!r) r = EngCopyRecords(clone, target, 0, nullptr, nullptr, 0, &copied, &failed, 1);
  if (target) EngCloseCursor(&target);
  if (clone) EngCloseCursor(&clone);
  if (r) {
    EngDeleteTable(db, copy.c_str(), ENG_DRV_NATIVE);
    copy.clear();
  }
  return r;
}

uint16_t runSummaryQuery(QUERYDESC *d, const std::string &answer) {
  TABLELINK *top = d->tables[0];
  ENGDB db = openWorkDb(top->session);
  if (!db) return FMERR_QDNOTEMPTABLE;
  std::string copy;
  uint16_t r = copyTopRecords(top, db, copy);
  ENGQUERY q = 0;
  if (!r) r = FLgenerateQuery(d, 0, &q, db, QG_ANSWERNAMES, copy.empty() ? nullptr : copy.c_str());
  if (!r) r = FLmapAnswerNames(d, q);
  if (!r) r = EngSetQueryAnswer(q, answer.c_str(), d->orderCount, d->order);
  if (!r) r = EngRunQuery(q);
  if (q) EngFreeQuery(&q);
  if (!copy.empty()) EngDeleteTable(db, copy.c_str(), ENG_DRV_NATIVE);
  EngCloseDatabase(&db);
  return r;
}

// ---- the crosstab -------------------------------------------------------------------------------------------

struct Crosstab {
  QUERYDESC *d;
  TABLELINK *answer; // the "__A" answer, open
  TABLELINK *xt;     // the crosstab link
  uint16_t rows, values, col, u;
  uint16_t colType = 0, colWidth = 0;
  std::vector<std::string> colValues; // column values met, their bytes (BCD as a double)
  std::vector<uint8_t> colBlank;

  const FLDDESC &answerField(uint16_t i) const { return answer->fields[d->order[i] - 1]; }
};

// A field's value in a record buffer as bytes of fixed width, and its blank flag.
std::string fieldBytes(TABLELINK *l, uint16_t field, const void *rec, bool &blank) {
  const FLDDESC *f = FMFLDDESC(l, field);
  std::string v(f ? std::max<size_t>(f->length, 8) + 1 : 1, '\0');
  uint16_t b = 0;
  EngGetFieldValue(l->cursor, field, rec, v.data(), &b);
  blank = b != 0;
  if (f && f->type == ENG_FLD_BCD) {
    double x = 0;
    EngBcdToDouble(reinterpret_cast<const ENGBCD *>(v.data()), &x);
    return std::string(reinterpret_cast<const char *>(&x), 8);
  }
  v.resize(f ? f->length : 0);
  return blank ? std::string(v.size(), '\0') : v;
}

uint16_t createCrosstab(Crosstab &x) {
  std::vector<FLDDESC> descs;
  for (uint16_t i = 0; i < x.rows; ++i) descs.push_back(x.answerField(i));
  for (uint16_t j = 1; j <= x.u; ++j)
    for (uint16_t k = 1; k <= x.values; ++k) {
      FLDDESC f = x.answerField(static_cast<uint16_t>(x.rows + x.col + k - 1));
      std::snprintf(f.name, sizeof f.name, kValueColumnFile, j, k);
      descs.push_back(f);
    }
  for (uint16_t i = 0; i < descs.size(); ++i) descs[i].fieldNum = static_cast<uint16_t>(i + 1);
  ENGTABLEDESC td{};
  std::snprintf(td.tableName, sizeof td.tableName, "%s", x.xt->tableName);
  td.fieldCount = static_cast<uint16_t>(descs.size());
  td.fields = descs.data();
  FLDDESC opt{};
  std::snprintf(opt.name, sizeof opt.name, "%s", ENG_OPT_LANGDRIVER);
  opt.type = ENG_FLD_ZSTRING;
  opt.length = static_cast<uint16_t>(std::strlen(x.answer->props.ldName) + 1);
  if (x.answer->props.ldName[0]) {
    td.optParamCount = 1;
    td.optParamDescs = &opt;
    td.optParamValues = x.answer->props.ldName;
  }
  ENGDB db = openWorkDb(x.xt->session);
  if (!db) return FMERR_QDNOTEMPTABLE;
  ENGCUR cur = nullptr;
  uint16_t r = EngCreateTempTable(db, &td, &cur);
  if (r) {
    EngCloseDatabase(&db);
    return r;
  }
  EngSetProperty(cur, ENG_PROP_XLTMODE, ENG_XLT_FIELD);
  x.xt->database = db;
  if (uint16_t r = FMGETTABLEINFO(x.xt, cur, 1)) return r;
  // The link shows the value columns by their crosstab names.
  for (uint16_t j = 1, c = x.rows; j <= x.u; ++j)
    for (uint16_t k = 1; k <= x.values; ++k, ++c)
      std::snprintf(x.xt->fields[c].name, sizeof x.xt->fields[c].name, QD_VALUECOLFMT, j, k);
  return 0;
}

// Index of a column value among those met (added when new): -1 beyond u.
int columnIndex(Crosstab &x, const std::string &v, bool blank) {
  for (size_t i = 0; i < x.colValues.size(); ++i)
    if (x.colBlank[i] == blank && (blank || x.colValues[i] == v)) return static_cast<int>(i);
  if (x.colValues.size() >= x.u) return -1;
  x.colValues.push_back(v);
  x.colBlank.push_back(blank);
  return static_cast<int>(x.colValues.size() - 1);
}

// Copies field `from` of the answer record into field `to` of the crosstab record.
void copyValue(Crosstab &x, uint16_t from, const void *rec, uint16_t to, void *out) {
  std::vector<char> v(std::max<size_t>(FMFIELDLENGTH(x.answer, from), 8) + 64);
  uint16_t blank = 0;
  if (EngGetFieldValue(x.answer->cursor, from, rec, v.data(), &blank) == 0 && !blank)
    EngPutFieldValue(x.xt->cursor, to, out, v.data());
}

uint16_t fillCrosstab(Crosstab &x) {
  std::vector<char> rec(x.answer->props.recordSize + 16), out(x.xt->props.recordSize + 16);
  std::vector<std::string> groupKey;
  bool open = false;
  auto flush = [&]() -> uint16_t {
    if (!open) return 0;
    open = false;
    return EngInsertRecord(x.xt->cursor, 0, out.data());
  };
  EngMoveToStart(x.answer->cursor);
  uint16_t r = 0;
  while (EngNextRecord(x.answer->cursor, 0, rec.data(), nullptr) == 0) {
    std::vector<std::string> key;
    for (uint16_t i = 0; i < x.rows; ++i) {
      bool blank;
      std::string b = fieldBytes(x.answer, x.d->order[i], rec.data(), blank);
      key.push_back(std::string(1, blank ? '\1' : '\0') + b);
    }
    if (!open || !x.col || key != groupKey) {
      if ((r = flush())) return r;
      EngBlankRecord(x.xt->cursor, out.data());
      for (uint16_t i = 0; i < x.rows; ++i)
        copyValue(x, x.d->order[i], rec.data(), static_cast<uint16_t>(i + 1), out.data());
      groupKey = key;
      open = true;
    }
    int c = 0;
    if (x.col) {
      bool blank;
      std::string v = fieldBytes(x.answer, x.d->order[x.rows], rec.data(), blank);
      c = columnIndex(x, v, blank);
      if (c < 0) return FMERR_QDTOOMANYFIELDS;
    }
    for (uint16_t k = 0; k < x.values; ++k)
      copyValue(x, x.d->order[x.rows + x.col + k], rec.data(),
                static_cast<uint16_t>(x.values * c + x.rows + k + 1), out.data());
  }
  return flush();
}

void columnMap(Crosstab &x) {
  uint16_t n = 0;
  for (uint16_t i = 1; i <= x.rows; ++i) x.d->columnMap[n++] = i;
  size_t count = x.col ? x.colValues.size() : 1;
  std::vector<uint16_t> order(count);
  if (x.col && count) {
    std::string flat;
    for (const std::string &v : x.colValues) flat += v;
    FLsortCategories(x.answer->ld, flat.data(), x.colBlank.data(), x.colWidth, static_cast<uint16_t>(count),
                     x.colType, order.data());
  } else {
    order[0] = 1;
  }
  for (uint16_t idx : order)
    for (uint16_t k = 0; k < x.values && n < QD_MAXFIELDS; ++k)
      x.d->columnMap[n++] = static_cast<uint16_t>(x.values * (idx - 1) + x.rows + k + 1);
  x.d->columnCount = n;
}

// A column value as heading text: "(Leer)", the text itself, or the value
// written in display form.
std::string headingOf(const Crosstab &x, size_t i) {
  if (x.colBlank[i]) return QD_BLANKHEADING;
  const std::string &v = x.colValues[i];
  char buf[64];
  switch (x.colType) {
  case ENG_FLD_ZSTRING: return std::string(v.c_str());
  case ENG_FLD_INT16: {
    int16_t s;
    std::memcpy(&s, v.data(), 2);
    return std::to_string(s);
  }
  case ENG_FLD_BOOL: {
    int16_t s;
    std::memcpy(&s, v.data(), 2);
    return s ? "Ja" : "Nein";
  }
  case ENG_FLD_INT32: {
    int32_t s;
    std::memcpy(&s, v.data(), 4);
    return std::to_string(s);
  }
  case ENG_FLD_DATE: {
    ENGDATE dt;
    std::memcpy(&dt, v.data(), 4);
    uint16_t m = 0, d = 0;
    int16_t y = 0;
    if (EngDecodeDate(dt, &m, &d, &y)) return {};
    std::snprintf(buf, sizeof buf, "%02u.%02u.%04d", d, m, y);
    return buf;
  }
  case ENG_FLD_FLOAT:
  case ENG_FLD_BCD: {
    double dv;
    std::memcpy(&dv, v.data(), 8);
    std::snprintf(buf, sizeof buf, "%g", dv);
    return buf;
  }
  default: return {};
  }
}

uint16_t headings(Crosstab &x, char **out) {
  std::string block;
  std::vector<std::string> texts;
  size_t h = std::clamp<size_t>(x.colWidth + 1u, kHeadingMin, kHeadingMax);
  if (!x.col) {
    texts.push_back(QD_NOVALUEHEADING);
  } else {
    for (size_t i = 0; i < x.colValues.size(); ++i) {
      std::string t = headingOf(x, i);
      if (t.empty() && !x.colBlank[i] && x.colType != ENG_FLD_ZSTRING) return FMERR_QDHEADING;
      texts.push_back(t.substr(0, h - 1));
    }
  }
  for (const std::string &t : texts) block += t + '\0';
  block += '\0';
  *out = static_cast<char *>(SrvAlloc(block.size()));
  if (!*out) return FMERR_NOMEM;
  std::memcpy(*out, block.data(), block.size());
  return 0;
}

// The engine's own upper-casing of a name (its field names compare by it,
// so "zoë" and "ZOË" name one field): the first n bytes.
std::string engineUpper(const char *name, size_t n) {
  std::string u(name, strnlen(name, n));
  EngLdStringOp797(nullptr, 1, u.data(), static_cast<uint16_t>(u.size()));
  return u;
}
bool sameEngineName(const char *a, const char *b, size_t n = kMaxFieldName + 1) {
  return engineUpper(a, n) == engineUpper(b, n);
}

// Names the crosstab link's columns: "Kategorie n" for the rows, the
// (cut) heading of each column value for its value columns, made distinct.
void nameColumns(Crosstab &x, const std::vector<std::string> &texts) {
  FLDDESC *f = x.xt->fields;
  for (uint16_t i = 0; i < x.rows; ++i) std::snprintf(f[i].name, sizeof f[i].name, QD_CATEGORYFMT, i + 1);
  size_t cut = x.values > 1 ? kHeadingCutN : kHeadingCut;
  for (size_t j = 0; j < texts.size() && x.col; ++j) {
    std::string base = texts[j].substr(0, cut);
    uint16_t first = static_cast<uint16_t>(x.rows + x.values * j);
    int same = 0;
    for (uint16_t c = 0; c < first; c = static_cast<uint16_t>(c + x.values))
      if (sameEngineName(f[c].name, base.c_str(), cut)) ++same;
    std::string name = same ? base + std::to_string(same) : base;
    for (uint16_t k = 0; k < x.values; ++k) {
      std::string n = x.values > 1 ? name + "(" + std::to_string(k + 1) + ")" : name;
      std::snprintf(f[first + k].name, sizeof f[first + k].name, "%s", n.c_str());
    }
  }
}

void releaseCrosstab(Crosstab &x) {
  FMCLOSETABLE(x.xt); // the temporary table goes with its cursor
  if (x.xt->database) EngCloseDatabase(&x.xt->database);
  SrvFree(x.xt->fields);
  x.xt->fields = nullptr;
  x.xt->mode &= static_cast<uint16_t>(~LM_INFOLOADED);
  x.colValues.clear();
  x.colBlank.clear();
}

uint16_t buildCrosstab(QUERYDESC *d, TABLELINK *xt, char **headingOut) {
  TABLELINK *top = d->tables[0];
  std::string aName = privateName(top->session, "__A", "DB");
  uint16_t r = runSummaryQuery(d, aName);
  TABLELINK *answer = r ? nullptr : FMCREATETABLELINK(top->session, aName.c_str());
  if (!r && !answer) r = FMERR_NOMEM;
  if (!r) r = FMOPENTABLE(answer, OT_DATA);
  if (!r && (!answer->cursor || EngMoveToStart(answer->cursor) ||
             EngNextRecord(answer->cursor, 0, answer->record, nullptr)))
    r = FMERR_QDNORECORDS;
  Crosstab x{d, answer, xt, d->rowCount, d->valueCount, d->columnFlag, 1};
  if (!r && x.col) {
    const FLDDESC &cf = x.answerField(x.rows);
    x.colType = cf.type;
    x.colWidth = cf.type == ENG_FLD_BCD ? 8 : cf.length;
  }
  uint16_t w = static_cast<uint16_t>(std::min<int>(x.rows + kFirstValues * x.values, kMaxColumns));
  while (!r) {
    x.u = x.col ? static_cast<uint16_t>((w - x.rows) / x.values) : 1;
    r = createCrosstab(x);
    if (!r) r = fillCrosstab(x);
    if (r == FMERR_QDTOOMANYFIELDS && w < kMaxColumns) {
      releaseCrosstab(x);
      w = static_cast<uint16_t>(std::min<int>(w * 2, kMaxColumns));
      r = 0;
      continue;
    }
    break;
  }
  if (!r) {
    columnMap(x);
    d->columnValues = static_cast<uint16_t>(x.col ? x.colValues.size() : 1);
    EngMoveToStart(xt->cursor);
    FMsetLinkState(xt, RS_BOF, RS_VALID);
    std::vector<std::string> texts;
    for (size_t i = 0; x.col && i < x.colValues.size(); ++i) texts.push_back(headingOf(x, i));
    nameColumns(x, texts);
    if (headingOut) r = headings(x, headingOut);
  }
  if (answer) FMFREETABLELINK(answer);
  ENGDB db = openWorkDb(top->session);
  if (db) {
    EngDeleteTable(db, aName.c_str(), ENG_DRV_NATIVE);
    EngCloseDatabase(&db);
  }
  if (r) releaseCrosstab(x);
  return r;
}

// A column name as a native table takes it: the characters its field names
// refuse become '_', at most kMaxFieldName bytes, distinct from those taken.
std::string tableFieldName(const char *name, std::vector<std::string> &taken) {
  std::string base;
  for (const char *p = name; *p; ++p)
    base += std::strchr("[]{}()\"", *p) || static_cast<unsigned char>(*p) < 0x20 ? '_' : *p;
  if (base.empty() || base[0] == ' ') base = "_" + base;
  base = base.substr(0, kMaxFieldName);
  std::string n = base;
  for (int k = 2;; ++k) {
    bool clash = false;
    for (const std::string &t : taken) clash = clash || sameEngineName(t.c_str(), n.c_str());
    if (!clash) break;
    std::string suffix = std::to_string(k);
    n = base.substr(0, kMaxFieldName - suffix.size()) + suffix;
  }
  taken.push_back(n);
  return n;
}

// ---- sorting column values ----------------------------------------------------------------------------------

int textCompare(const char *a, const char *b) {
  int c = strcasecmp(a, b);
  if (c) return c < 0 ? -1 : 1;
  c = std::strcmp(a, b);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

template <class T> int cmp(const void *a, const void *b) {
  T x, y;
  std::memcpy(&x, a, sizeof x);
  std::memcpy(&y, b, sizeof y);
  return x < y ? -1 : y < x ? 1 : 0;
}

} // namespace

extern "C" {

uint16_t FLmakeSummaryAnswer(void *owner, FIELDREF **request, uint16_t rows, uint16_t columnFlag,
                             uint16_t values, QUERYDESC **descOut, char **headingOut,
                             const QDFORMATS *formats) {
  (void)formats;
  if (descOut) *descOut = nullptr;
  if (headingOut) *headingOut = nullptr;
  uint16_t n = static_cast<uint16_t>(rows + (columnFlag ? 1 : 0) + values);
  if (!request || !values || (!rows && !columnFlag)) return FMERR_QDINCOMPLETE;
  for (uint16_t i = 0; i < n; ++i)
    if (!request[i] || !request[i]->link) return FMERR_QDINCOMPLETE;
  TABLELINK *top = FLTOPOFVTUPLE(request[0]->link);
  if (!top) return FMERR_QDNOTOPTABLE;
  std::string xName = privateName(top->session, "__X", "DB");
  TABLELINK *xt = FMCREATETABLELINK(top->session, xName.c_str());
  QUERYDESC *d = FLnewQueryDesc();
  if (!xt || !d) {
    FMFREETABLELINK(xt);
    FLfreeQueryDesc(d);
    return FMERR_NOMEM;
  }
  xt->linkFlags |= TL_INTERNAL;
  uint16_t r = summarySpec(d, top, request, n, values);
  if (!r) {
    d->owner = owner;
    d->rowCount = rows;
    d->columnFlag = columnFlag ? 1 : 0;
    d->valueCount = values;
    d->orderCount = n;
    for (uint16_t i = 0; i < n; ++i) {
      uint16_t op = i >= n - values ? request[i]->summaryOp : 0;
      d->order[i] = FLanswerFieldOf(d, request[i]->link, request[i]->field, op);
      if (!d->order[i]) r = FMERR_QDREJECTED;
    }
  }
  if (!r) r = buildCrosstab(d, xt, headingOut);
  if (r) {
    FMFREETABLELINK(xt);
    FLfreeQueryDesc(d);
    return r;
  }
  d->answerLink = xt;
  if (descOut)
    *descOut = d;
  else
    FLcloseTempLink(xt, &d);
  return 0;
}

TABLELINK *FLcloseTempLink(TABLELINK *answer, QUERYDESC **desc) {
  TABLELINK *top = desc && *desc && (*desc)->tableCount ? (*desc)->tables[0] : nullptr;
  if (answer) FMFREETABLELINK(answer);
  if (desc && *desc) {
    FLfreeQueryDesc(*desc);
    *desc = nullptr;
  }
  return top;
}

uint16_t FLsaveCrosstabTable(const char *name, QUERYDESC *desc) {
  if (!name || !*name || !desc || !desc->answerLink || !desc->answerLink->cursor) return FMERR_NOTHING;
  TABLELINK *xt = desc->answerLink;
  char full[SRV_MAXPATH];
  if (SrvFullPathName(xt->session, name, full) != 0) return FMERR_NOTHING;
  SrvNameToEngine(full, full);
  std::vector<FLDDESC> descs;
  std::vector<uint16_t> from, to;
  std::vector<std::string> taken;
  for (uint16_t i = 0; i < desc->columnCount; ++i) {
    FLDDESC f = xt->fields[desc->columnMap[i] - 1];
    if (!f.name[0]) std::snprintf(f.name, sizeof f.name, "%s", QD_BLANKHEADING);
    std::string n = tableFieldName(f.name, taken);
    std::snprintf(f.name, sizeof f.name, "%s", n.c_str());
    f.fieldNum = static_cast<uint16_t>(i + 1);
    descs.push_back(f);
    from.push_back(desc->columnMap[i]);
    to.push_back(static_cast<uint16_t>(i + 1));
  }
  ENGTABLEDESC td{};
  std::snprintf(td.tableName, sizeof td.tableName, "%s", full);
  std::snprintf(td.driverType, sizeof td.driverType, "%s", ENG_DRV_NATIVE);
  td.fieldCount = static_cast<uint16_t>(descs.size());
  td.fields = descs.data();
  ENGDB db = openWorkDb(xt->session);
  if (!db) return FMERR_QDNOTEMPTABLE;
  ENGCUR clone = nullptr, target = nullptr;
  // The crosstab's column names are display names: the table gets them.
  uint16_t r = EngCreateTable(db, 1, &td);
  if (!r) r = EngCloneCursor(xt->cursor, 1, 1, &clone);
  if (!r) r = EngMoveToStart(clone);
  if (!r)
    r = EngOpenTable(db, full, ENG_DRV_NATIVE, nullptr, nullptr, 0, ENG_OPEN_READWRITE, ENG_SHARE_EXCLUSIVE,
                     ENG_XLT_FIELD, 0, nullptr, &target);
  uint32_t copied = 0, failed = 0;
  if (!r)
    r = EngCopyRecords(clone, target, static_cast<uint16_t>(from.size()), from.data(), to.data(), 0, &copied,
                       &failed, 1);
  if (target) EngCloseCursor(&target);
  if (clone) EngCloseCursor(&clone);
  EngCloseDatabase(&db);
  return r;
}

uint16_t FLregisterLinkUser(void *object, TABLELINK *link) {
  if (!link) return FMERR_NOMEM;
  LinkUsers *u = nullptr;
  for (auto &[l, list] : userLists())
    if (l == link) u = list;
  if (!u) {
    u = new (std::nothrow) LinkUsers;
    if (!u) return FMERR_NOMEM;
    userLists().emplace_back(link, u);
  }
  if (u->count >= u->capacity) return FMERR_NOMEM;
  u->objects[u->count++] = object;
  return 0;
}

void FLunregisterLinkUser(TABLELINK *link) {
  auto &lists = userLists();
  for (size_t i = 0; i < lists.size(); ++i)
    if (lists[i].first == link) {
      delete lists[i].second;
      lists.erase(lists.begin() + static_cast<long>(i));
      return;
    }
}

void FLnotifyLinkUsers(TABLELINK *link) {
  for (TABLELINK *l = link; l; l = l->next) {
    for (auto &[k, list] : userLists())
      if (k == l)
        for (uint16_t i = 0; i < list->count; ++i) {
          NOTIFYPACKET p{};
          p.type = kNoticeLinkChanged;
          p.answer = l;
          FOnotify(list->objects[i], &p);
        }
    FLnotifyLinkUsers(l->oneToMany);
  }
}

int FLcompareCategory(ENGLD ld, const void *a, uint16_t blankA, const void *b, uint16_t blankB,
                      uint16_t type) {
  (void)ld;
  if (blankA || blankB) return blankA && blankB ? 0 : blankA ? -1 : 1;
  switch (type) {
  case ENG_FLD_ZSTRING: return textCompare(static_cast<const char *>(a), static_cast<const char *>(b));
  case ENG_FLD_DATE:
  case ENG_FLD_INT32:
  case ENG_FLD_TIME: return cmp<int32_t>(a, b);
  case ENG_FLD_BOOL: {
    int16_t x, y;
    std::memcpy(&x, a, 2);
    std::memcpy(&y, b, 2);
    return (x != 0) == (y != 0) ? 0 : x ? 1 : -1;
  }
  case ENG_FLD_INT16: return cmp<int16_t>(a, b);
  case ENG_FLD_FLOAT:
  case ENG_FLD_BCD:
  case ENG_FLD_TIMESTAMP:
  case ENG_FLD_FLOATIEEE: return cmp<double>(a, b);
  default: return -1;
  }
}

void FLsortCategories(ENGLD ld, const void *values, const uint8_t *blanks, uint16_t width, uint16_t count,
                      uint16_t type, uint16_t *order) {
  std::vector<uint16_t> idx(count);
  std::iota(idx.begin(), idx.end(), uint16_t{0});
  const char *v = static_cast<const char *>(values);
  // A stable sort: every value once, equal values in the order met.
  std::stable_sort(idx.begin(), idx.end(), [&](uint16_t x, uint16_t y) {
    return FLcompareCategory(ld, v + static_cast<size_t>(x) * width, blanks[x],
                             v + static_cast<size_t>(y) * width, blanks[y], type) < 0;
  });
  for (uint16_t i = 0; i < count; ++i) order[i] = static_cast<uint16_t>(idx[i] + 1);
}

} // extern "C"
