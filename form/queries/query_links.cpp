// Answer fields and query links: the map between the fields of a query's
// answer and the source fields of its description, the answer names of
// summary answers read back from a prepared query, the query over a
// document's whole link tree, and the opening of a query link (a link whose
// table is a query file) as a private answer table.
//
// Answer positions: the checked entries come first, in entry order, then
// one field per summary bit, in entry order and operator order; entries
// flagged QF_NOCHECK give no answer field. (The order the engine gives its
// answer fields, host/engine/docs/queries.md.)
//
// Results: 0; FMERR_NOTHING (an answer field number out of range, a link
// that is not a query); FMERR_NOMEM; FMERR_BADTABLE (no data model);
// FMERR_QDQUERYLINK (a query link as the root of a tree query);
// FMERR_QDNOTHING (nothing to query); FMERR_QUERYNOTOPEN (the query file
// cannot be read); engine codes pass through.
#include "fmquery.h"

#include "fmrecord.h"
#include "formobj.h"
#include "tablelink.h"

#include <srv.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

bool checked(const QUERYFIELD &e) { return !e.summary && !(e.flags & QF_NOCHECK); }

// The link of the table an entry belongs to.
TABLELINK *linkOfEntry(const QUERYDESC *d, uint16_t i) {
  uint16_t first = 0;
  for (uint16_t t = 0; t < d->tableCount; ++t) {
    if (i < first + d->tableFields[t]) return d->tables[t];
    first = static_cast<uint16_t>(first + d->tableFields[t]);
  }
  return nullptr;
}

// Walks the answer positions: fn(entry index, operator 0..7, position); true stops.
template <class F> void eachAnswer(const QUERYDESC *d, F fn) {
  uint16_t total = FLqueryFieldCount(d), pos = 0;
  for (uint16_t i = 0; i < total; ++i)
    if (checked(d->fields[i]) && fn(i, 0, ++pos)) return;
  for (uint16_t i = 0; i < total; ++i)
    for (uint16_t op = 1; op <= QS_OPERATORS; ++op)
      if ((d->fields[i].summary & (1u << (op - 1))) && fn(i, op, ++pos)) return;
}

bool entryMatches(const QUERYDESC *d, uint16_t i, uint16_t op, TABLELINK *link, uint16_t field,
                  uint16_t want) {
  return d->fields[i].field == field && linkOfEntry(d, i) == link && op == want;
}

} // namespace

extern "C" {

uint16_t FLMAPQUERYFIELDTOSOURCE(const QUERYDESC *desc, uint16_t answerField, TABLELINK **link,
                                 uint16_t *field, uint16_t *op) {
  if (!desc) return FMERR_NOTHING;
  bool found = false;
  eachAnswer(desc, [&](uint16_t i, uint16_t o, uint16_t pos) {
    if (pos != answerField) return false;
    found = true;
    if (link) {
      *link = linkOfEntry(desc, i);
      if (field) *field = desc->fields[i].field;
      if (op) *op = o;
    }
    return true;
  });
  return found ? 0 : FMERR_NOTHING;
}

uint16_t FLMAPFIELDTOQUERYFIELD(const QUERYDESC *desc, TABLELINK *link, uint16_t field, uint16_t op) {
  uint16_t answer = 0;
  if (!desc) return 0;
  eachAnswer(desc, [&](uint16_t i, uint16_t o, uint16_t pos) {
    if (!entryMatches(desc, i, o, link, field, op)) return false;
    answer = pos;
    return true;
  });
  return answer;
}

uint16_t FLanswerFieldOf(const QUERYDESC *desc, TABLELINK *link, uint16_t field, uint16_t op) {
  if (!desc) return 0;
  uint16_t total = FLqueryFieldCount(desc), pos = 0;
  for (uint16_t i = 0; i < total; ++i) {
    const QUERYFIELD &e = desc->fields[i];
    if (e.summary) {
      for (uint16_t o = 1; o <= QS_OPERATORS; ++o)
        if (e.summary & (1u << (o - 1))) {
          ++pos;
          if (entryMatches(desc, i, o, link, field, op)) return pos;
        }
    } else if (!(e.flags & QF_NOCHECK)) {
      ++pos;
      if (entryMatches(desc, i, 0, link, field, op)) return pos;
    }
  }
  return 0;
}

uint16_t FLmapAnswerNames(QUERYDESC *desc, ENGQUERY query) {
  if (!desc) return FMERR_NOTHING;
  CURPROPS p{};
  if (uint16_t r = EngQueryAnswerProps(query, 0, 0, &p)) return r;
  FLDDESC *fields = static_cast<FLDDESC *>(SrvAlloc(sizeof(FLDDESC) * (p.fieldCount ? p.fieldCount : 1)));
  if (!fields) return FMERR_NOMEM;
  uint16_t r = EngQueryAnswerFields(query, fields);
  uint16_t mapped[QD_MAXFIELDS] = {0};
  uint16_t n = 0;
  for (uint16_t i = 0; !r && i < desc->orderCount && n < QD_MAXFIELDS; ++i)
    for (uint16_t f = 0; f < p.fieldCount; ++f)
      if (FLanswerNumber(fields[f].name) == desc->order[i]) {
        mapped[n++] = static_cast<uint16_t>(f + 1);
        break;
      }
  SrvFree(fields);
  if (r) return r;
  std::memcpy(desc->order, mapped, sizeof mapped);
  desc->orderCount = n;
  return 0;
}

uint16_t FLMAKETREEQUERY(void *object, ENGQUERY *query, char **text, uint16_t linkFieldsOnly) {
  if (query) *query = 0;
  if (text) *text = nullptr;
  FORMMGR *doc = static_cast<FORMMGR *>(object);
  TABLELINK *root = doc ? doc->dataModel : nullptr;
  if (!root) return FMERR_BADTABLE;
  if (root->linkFlags & TL_QUERY) return FMERR_QDQUERYLINK;
  QUERYDESC *desc = FLnewQueryDesc();
  uint8_t *map = root->props.fieldCount ? static_cast<uint8_t *>(SrvAlloc(root->props.fieldCount)) : nullptr;
  if (!desc || (root->props.fieldCount && !map)) {
    FLfreeQueryDesc(desc);
    SrvFree(map);
    return FMERR_NOMEM;
  }
  // The root answers with its first field (and its link fields); its own
  // used-field map is kept and put back.
  uint8_t *own = root->usedMap;
  if (map) {
    std::memset(map, 0, root->props.fieldCount);
    map[0] = 1;
  }
  root->usedMap = map;
  uint16_t r = FLtreeSpec(desc, root, linkFieldsOnly ? 0 : 1, 1);
  root->usedMap = own;
  SrvFree(map);
  if (!r && !FLqueryFieldCount(desc)) r = FMERR_QDNOTHING;
  ENGQUERY q = 0;
  if (!r) r = FLgenerateQuery(desc, 0, &q, root->database, QG_FULLNAMES, nullptr);
  FLfreeQueryDesc(desc);
  if (r) return r;
  if (text) FLqueryText(q, text);
  if (query)
    *query = q;
  else
    EngFreeQuery(&q);
  return 0;
}

uint16_t FLopenQueryAnswer(TABLELINK *link) {
  if (!link || !(link->linkFlags & TL_QUERY)) return FMERR_NOTHING;
  // The query's text: the link's own, or the query file it names.
  std::string text;
  if (link->queryText) {
    text = link->queryText;
  } else {
    char full[TL_FULLNAMEMAX], native[SRV_MAXPATH];
    if (FMFULLTABLENAME(link, full, 0) != 0 || !SrvPathToNative(full, native, sizeof native))
      return FMERR_QUERYNOTOPEN;
    std::ifstream in(native, std::ios::binary);
    if (!in) return FMERR_QUERYNOTOPEN;
    std::stringstream ss;
    ss << in.rdbuf();
    text = ss.str();
  }
  const char *dir = SrvWorkingDirectory(link->session);
  ENGDB db = link->database;
  if (!db && EngOpenDatabase(dir, nullptr, 0, 0, nullptr, 0, nullptr, nullptr, &db) != 0)
    return FMERR_QUERYNOTOPEN;
  link->database = db;
  ENGQUERY q = 0;
  uint16_t line = 0;
  static unsigned counter = 0;
  std::string name = std::string(dir ? dir : ".") + "/__Q" + std::to_string(getpid() % 100000) + "_" +
                     std::to_string(++counter) + ".DB";
  uint16_t r = EngReadQueryText(db, text.c_str(), name.c_str(), &q, &line);
  if (!r) r = EngPrepareQuery(q);
  ENGCUR cur = nullptr;
  if (!r) r = EngRunQueryCursor(q, &cur);
  if (r) {
    if (q) EngFreeQuery(&q);
    return r;
  }
  // The link reads the answer from now on; its own name comes back at close.
  if (!link->homeTableName)
    link->homeTableName = link->tableName;
  else
    SrvFree(link->tableName);
  link->tableName = SrvStrDup(name.c_str());
  SrvFree(link->fullName);
  link->fullName = nullptr;
  link->query = q;
  link->flags3 |= TL3_TEMPTABLE;
  link->mode &= static_cast<uint16_t>(~LM_INFOLOADED);
  SrvFree(link->fields);
  link->fields = nullptr;
  FMfreeVchkDescs(link);
  INDEXINFO keep = link->index;
  r = FMGETTABLEINFO(link, cur, 0);
  link->index = keep;
  if (!r) FMSWITCHINDEX(link, 1); // a failure of this last step does not fail the open
  return r;
}

} // extern "C"
