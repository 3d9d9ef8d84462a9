/*
 * query_entries.cpp - the query entries (EngNewQuery ... EngAnswerToTable):
 * query handles, their lines and options, preparing, running into answer
 * tables and cursors, answer properties and the readable query text.
 *
 * A query handle names a record of this file (1, 2, ...; never reused while
 * the engine is loaded).  Adding a line or setting an option unprepares the
 * query; EngPrepareQuery checks every line against its table and fixes the
 * answer's fields (EngQueryAnswerProps / Fields describe them before any
 * run).  A run plans the statement again over the tables as they are then,
 * writes the answer next to its target and puts it in place whole, so an
 * old answer stays intact when a run fails.
 *
 * Answers: a named answer is a native table of the query's database (an
 * existing table of that name is replaced; one with another driver's
 * extension is refused with ENGERR_INVALIDPARAM); without a name the
 * answer is a private table in TMPDIR, removed when the query is freed or,
 * for EngRunQueryCursor, when the cursor closes.
 *
 * Errors: ENGERR_INVALIDHNDL for an unknown query or database,
 * ENGERR_INVALIDPARAM for missing arguments or a check kind above 3,
 * ENGERR_QRYTOOMANYLINES for more than ENG_QUERY_MAXLINES lines,
 * ENGERR_QRYOCCURRENCE for an occurrence above ENG_QUERY_MAXOCCURRENCE,
 * ENGERR_QRYEXPRLONG / ENGERR_QRYSYNTAX for a line's expression, ENGERR_QRYNOTPREPARED, ENGERR_QRYORDER, and the
 * planner's codes (query_sql.cpp).
 */
#include "entries_internal.h"
#include "query.h"

#include <memory>

namespace kavro {

namespace {

struct QueryRec {
  ENGDB db = 0;
  uint32_t session = 0;
  std::string name;
  QueryDoc doc;
  QueryOptions opts;
  uint8_t dateFmt[ENG_QUERY_DATEFMT_SIZE] = {'/', 0, 0, 0, 0, 0, 1, 1, 1};
  uint8_t numFmt[ENG_QUERY_NUMFMT_SIZE] = {'.', ',', 2, 1};
  bool prepared = false;
  std::vector<FieldSpec> answer; /* after a prepare */
  const ENGLDOBJ *ld = nullptr;
  std::string text;        /* the text EngQueryTextLength measured */
  std::string privatePath; /* the private answer of the last run ("" none) */
};

std::map<ENGQUERY, std::unique_ptr<QueryRec>> &queries() {
  static std::map<ENGQUERY, std::unique_ptr<QueryRec>> m;
  return m;
}
ENGQUERY g_nextQuery = 1;

QueryRec *find(ENGQUERY q) {
  auto it = queries().find(q);
  return it == queries().end() ? nullptr : it->second.get();
}

#define QUERY_ENTRY(name, q, rec)                                                                            \
  ENTRY(name);                                                                                               \
  QueryRec *rec = find(q);                                                                                   \
  if (!rec) return ENGERR_INVALIDHNDL

bool openHere(const std::string &path) {
  for (ENGLAYERHEAD *h : st().live) {
    if (h->kind != ENG_LAYER_BASE) continue;
    Cursor *c = static_cast<Cursor *>(h);
    if (c->table && c->table->path == path) return true;
  }
  return false;
}

void dropPrivate(QueryRec &r) {
  if (r.privatePath.empty()) return;
  if (!openHere(r.privatePath))
    if (TableDriver *d = findDriverByName(ENG_DRV_NATIVE)) d->remove(r.privatePath);
  r.privatePath.clear();
}

std::string privateAnswerPath() {
  return temporaryDir() + "/kvq" + std::to_string(getpid()) + "_" + std::to_string(++st().tempCounter) +
         ".DB";
}

/* Where the answer goes: a named native table, or a new private one. */
ENGRESULT answerPath(QueryRec &r, const std::string &name, std::string &path, bool &isPrivate) {
  isPrivate = name.empty();
  if (isPrivate) {
    dropPrivate(r);
    path = privateAnswerPath();
    return ENGERR_NONE;
  }
  TableDriver *driver = nullptr;
  path = resolveTablePath(databaseDir(r.db), name, ENG_DRV_NATIVE, &driver);
  if (!driver || std::string(driver->name()) != ENG_DRV_NATIVE) return ENGERR_INVALIDPARAM;
  return ENGERR_NONE;
}

/* Plans the query over the tables as they are and writes the answer at path. */
ENGRESULT run(QueryRec &r, const std::string &path) {
  if (!r.prepared) return ENGERR_QRYNOTPREPARED;
  Plan plan;
  if (ENGRESULT e = planQuery(databaseDir(r.db), r.doc, r.opts, r.session, plan)) return e;
  sqlite3 *db = nullptr;
  ENGRESULT e = openQueryConnection(&db);
  if (!e) e = bindSources(db, plan);
  std::string tmp = path + ".answer-" + std::to_string(getpid());
  TableDriver *driver = findDriverByName(ENG_DRV_NATIVE);
  if (!e) {
    driver->remove(tmp);
    e = writeAnswer(db, plan, r.doc.order, tmp);
  }
  sqlite3_close(db);
  releasePlan(plan);
  if (!e) {
    e = replaceTable(*driver, path, tmp, r.session, openHere(path));
    if (e) driver->remove(tmp);
  }
  return e;
}

/* The 1-based text line of query line n (0-based) of a query text. */
int textLineOf(const std::string &text, size_t n) {
  int lineNo = 0;
  size_t seen = 0, start = 0;
  while (start <= text.size()) {
    size_t nl = text.find('\n', start);
    std::string l = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    start = nl == std::string::npos ? text.size() + 1 : nl + 1;
    ++lineNo;
    size_t a = l.find_first_not_of(" \t");
    if (a != std::string::npos && l[a] == '"' && seen++ == n) return lineNo;
  }
  return lineNo;
}

} // namespace

ENGRESULT kv_EngNewQuery(ENGDB db, const char *name, uint16_t kind, ENGQUERY *query) {
  ENTRY(EngNewQuery);
  if (!query) return ENGERR_INVALIDPARAM;
  *query = 0;
  if (!knownDb(db)) return ENGERR_INVALIDHNDL;
  if (kind > ENG_QUERYKIND_LAST) return ENGERR_INVALIDPARAM;
  auto rec = std::make_unique<QueryRec>();
  rec->db = db;
  rec->session = st().current;
  rec->name = str(name);
  rec->doc.kind = kind;
  ENGQUERY h = g_nextQuery++;
  queries()[h] = std::move(rec);
  *query = h;
  return ENGERR_NONE;
}

ENGRESULT kv_EngReadQueryText(ENGDB db, const char *text, const char *answer, ENGQUERY *query,
                              uint16_t *errLine) {
  ENTRY(EngReadQueryText);
  if (errLine) *errLine = 0;
  if (!query || !text) return ENGERR_INVALIDPARAM;
  *query = 0;
  if (!knownDb(db)) return ENGERR_INVALIDHNDL;
  QueryDoc doc;
  int line = 0;
  ENGRESULT e = parseQueryText(text, doc, &line);
  for (size_t i = 0; !e && i < doc.lines.size(); ++i) {
    std::vector<Element> elems;
    const QueryLine &l = doc.lines[i];
    if (l.expr.size() > ENG_QUERY_MAXEXPR) e = ENGERR_QRYEXPRLONG;
    if (!e) e = parseExpression(l.expr, elems);
    if (e) line = -1 - static_cast<int>(i);
  }
  if (e) {
    if (errLine) *errLine = static_cast<uint16_t>(line < 0 ? textLineOf(text, -1 - line) : line);
    return e;
  }
  auto rec = std::make_unique<QueryRec>();
  rec->db = db;
  rec->session = st().current;
  rec->doc = doc;
  if (answer) rec->doc.answer = answer;
  ENGQUERY h = g_nextQuery++;
  queries()[h] = std::move(rec);
  *query = h;
  return ENGERR_NONE;
}

ENGRESULT kv_EngSetQueryOption(ENGQUERY q, uint16_t option, const void *value) {
  QUERY_ENTRY(EngSetQueryOption, q, r);
  if (!value) return ENGERR_INVALIDPARAM;
  const char *v = static_cast<const char *>(value);
  switch (option) {
  case ENG_QUERYOPT_LANGUAGE: r->opts.language.assign(v, strnlen(v, ENG_NAMELEN - 1)); break;
  case ENG_QUERYOPT_DATEFMT: {
    std::string sep(v, strnlen(v, 4));
    if (sep.empty()) return ENGERR_INVALIDPARAM;
    std::memcpy(r->dateFmt, v, sizeof r->dateFmt);
    r->opts.dateSeparator = sep;
    break;
  }
  case ENG_QUERYOPT_NUMFMT:
    if (!v[0] || v[0] == v[1]) return ENGERR_INVALIDPARAM;
    std::memcpy(r->numFmt, v, sizeof r->numFmt);
    r->opts.decimalPoint = v[0];
    r->opts.thousands = v[1];
    break;
  default: return ENGERR_INVALIDOPTION;
  }
  r->prepared = false;
  return ENGERR_NONE;
}

ENGRESULT kv_EngGetQueryOption(ENGQUERY q, uint16_t option, void *value) {
  QUERY_ENTRY(EngGetQueryOption, q, r);
  if (!value) return ENGERR_INVALIDPARAM;
  char *v = static_cast<char *>(value);
  switch (option) {
  case ENG_QUERYOPT_LANGUAGE: copyName(v, ENG_NAMELEN, r->opts.language.c_str()); break;
  case ENG_QUERYOPT_DATEFMT: std::memcpy(v, r->dateFmt, sizeof r->dateFmt); break;
  case ENG_QUERYOPT_NUMFMT: std::memcpy(v, r->numFmt, sizeof r->numFmt); break;
  case ENG_QUERYOPT_KIND: std::memcpy(v, &r->doc.kind, sizeof r->doc.kind); break;
  case ENG_QUERYOPT_LDNAME: copyName(v, ENG_NAMELEN, r->prepared && r->ld ? r->ld->name : ""); break;
  default: return ENGERR_INVALIDOPTION;
  }
  return ENGERR_NONE;
}

ENGRESULT kv_EngAddQueryLine(ENGQUERY q, const char *table, uint16_t, uint16_t, const char *field,
                             uint16_t occurrence, uint16_t checkKind, const char *expr) {
  QUERY_ENTRY(EngAddQueryLine, q, r);
  if (!table || !*table || !field || !*field || occurrence < 1 || checkKind > ENG_CHECK_DESCENDING)
    return ENGERR_INVALIDPARAM;
  if (occurrence > ENG_QUERY_MAXOCCURRENCE) return ENGERR_QRYOCCURRENCE;
  if (r->doc.lines.size() >= ENG_QUERY_MAXLINES) return ENGERR_QRYTOOMANYLINES;
  QueryLine l;
  l.table = table;
  l.field = field;
  l.occurrence = occurrence;
  l.check = checkKind;
  l.expr = str(expr);
  std::vector<Element> elems;
  if (ENGRESULT e = parseExpression(l.expr, elems)) return e;
  r->doc.lines.push_back(l);
  r->prepared = false;
  return ENGERR_NONE;
}

ENGRESULT kv_EngPrepareQuery(ENGQUERY q) {
  QUERY_ENTRY(EngPrepareQuery, q, r);
  Plan plan;
  r->prepared = false;
  if (ENGRESULT e = planQuery(databaseDir(r->db), r->doc, r->opts, r->session, plan)) return e;
  r->answer = plan.answer;
  r->ld = plan.ld;
  releasePlan(plan);
  for (uint16_t n : r->doc.order)
    if (n < 1 || n > r->answer.size()) return ENGERR_QRYORDER;
  r->prepared = true;
  return ENGERR_NONE;
}

ENGRESULT kv_EngFreeQuery(ENGQUERY *q) {
  ENTRY(EngFreeQuery);
  if (!q) return ENGERR_INVALIDPARAM;
  QueryRec *r = find(*q);
  if (!r) return ENGERR_INVALIDHNDL;
  dropPrivate(*r);
  queries().erase(*q);
  *q = 0;
  return ENGERR_NONE;
}

ENGRESULT kv_EngQueryAnswerProps(ENGQUERY q, uint16_t, uint16_t, CURPROPS *props) {
  QUERY_ENTRY(EngQueryAnswerProps, q, r);
  if (!props) return ENGERR_INVALIDPARAM;
  if (!r->prepared) return ENGERR_QRYNOTPREPARED;
  std::memset(props, 0, sizeof *props);
  std::string name = r->doc.answer.empty() ? "ANSWER.DB" : r->doc.answer;
  copyName(props->tableName, sizeof props->tableName, name.c_str());
  copyName(props->driverType, sizeof props->driverType, ENG_DRV_NATIVE);
  props->fieldCount = static_cast<uint16_t>(r->answer.size());
  props->recordSize = static_cast<uint16_t>(recordBytes(r->answer, false));
  props->bookmarkSize = 16;
  props->stableBookmarks = 1;
  props->seqNums = 1;
  props->xltMode = ENG_XLT_FIELD;
  props->rightsLevel = 15;
  props->tableLevel = 7;
  props->tableType = ENG_TT_NATIVE;
  for (const FieldSpec &f : r->answer)
    if (f.type == ENG_FLD_BLOB) ++props->blobCount;
  copyName(props->ldName, sizeof props->ldName, r->ld ? r->ld->name : "");
  return ENGERR_NONE;
}

ENGRESULT kv_EngQueryAnswerFields(ENGQUERY q, FLDDESC *descs) {
  QUERY_ENTRY(EngQueryAnswerFields, q, r);
  if (!descs) return ENGERR_INVALIDPARAM;
  if (!r->prepared) return ENGERR_QRYNOTPREPARED;
  std::vector<FieldSlot> slots;
  uint16_t size = 0;
  if (ENGRESULT e = layoutFields(r->answer, false, slots, size)) return e;
  for (size_t i = 0; i < r->answer.size(); ++i) {
    const FieldSpec &f = r->answer[i];
    FLDDESC &d = descs[i];
    std::memset(&d, 0, sizeof d);
    d.fieldNum = static_cast<uint16_t>(i + 1);
    copyName(d.name, sizeof d.name, f.name.c_str());
    d.type = f.type;
    d.subType = f.subType;
    d.units1 = f.size;
    d.units2 = f.decimals;
    d.offset = slots[i].offset;
    d.length = slots[i].length;
    d.nullOffset = slots[i].nullOffset;
  }
  return ENGERR_NONE;
}

ENGRESULT kv_EngSetQueryAnswer(ENGQUERY q, const char *name, uint16_t orderCount, const uint16_t *order) {
  QUERY_ENTRY(EngSetQueryAnswer, q, r);
  if (orderCount && !order) return ENGERR_INVALIDPARAM;
  std::vector<uint16_t> list(order, order + orderCount);
  for (uint16_t n : list)
    if (n < 1 || (r->prepared && n > r->answer.size())) return ENGERR_QRYORDER;
  r->doc.answer = str(name);
  r->doc.order = list;
  return ENGERR_NONE;
}

ENGRESULT kv_EngRunQuery(ENGQUERY q) {
  QUERY_ENTRY(EngRunQuery, q, r);
  std::string path;
  bool isPrivate;
  if (ENGRESULT e = answerPath(*r, r->doc.answer, path, isPrivate)) return e;
  ENGRESULT e = run(*r, path);
  if (!e && isPrivate) r->privatePath = path;
  return e;
}

ENGRESULT kv_EngRunQueryCursor(ENGQUERY q, ENGCUR *cur) {
  QUERY_ENTRY(EngRunQueryCursor, q, r);
  if (!cur) return ENGERR_INVALIDPARAM;
  *cur = nullptr;
  std::string path;
  bool isPrivate;
  if (ENGRESULT e = answerPath(*r, r->doc.answer, path, isPrivate)) return e;
  if (ENGRESULT e = run(*r, path)) return e;
  if (!isPrivate)
    return openCursor(r->db, r->doc.answer.c_str(), ENG_DRV_NATIVE, nullptr, nullptr, 0, ENG_OPEN_READWRITE,
                      ENG_SHARE_SHARED, ENG_XLT_FIELD, cur);
  /* A private answer is the cursor's own: removed when it closes. */
  return openTemporaryCursor(path, ENG_DRV_NATIVE, findDriverByName(ENG_DRV_NATIVE), cur);
}

ENGRESULT kv_EngAnswerToTable(ENGQUERY q, ENGDB db, const char *table) {
  QUERY_ENTRY(EngAnswerToTable, q, r);
  if (!table || !*table) return ENGERR_INVALIDPARAM;
  if (!knownDb(db)) return ENGERR_INVALIDHNDL;
  ENGDB own = r->db;
  r->db = db;
  std::string path;
  bool isPrivate;
  ENGRESULT e = answerPath(*r, table, path, isPrivate);
  r->db = own;
  return e ? e : run(*r, path);
}

ENGRESULT kv_EngQueryTextLength(ENGQUERY q, uint16_t form, uint16_t, uint32_t *length) {
  QUERY_ENTRY(EngQueryTextLength, q, r);
  if (!length || form != ENG_QUERYTEXT_FORM80) return ENGERR_INVALIDPARAM;
  r->text = queryText(r->doc);
  *length = static_cast<uint32_t>(r->text.size());
  return ENGERR_NONE;
}

ENGRESULT kv_EngGetQueryText(ENGQUERY q, char *text) {
  QUERY_ENTRY(EngGetQueryText, q, r);
  if (!text) return ENGERR_INVALIDPARAM;
  /* The text measured last: the caller's block has its length. */
  if (r->text.empty()) r->text = queryText(r->doc);
  std::memcpy(text, r->text.c_str(), r->text.size() + 1);
  return ENGERR_NONE;
}

} // namespace kavro
