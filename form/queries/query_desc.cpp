// Query descriptions (QUERYDESC): the tables of one query and, per table,
// its field entries; filled from a virtual tuple (a link and its
// one-to-one details) or from a link tree (with the one-to-many details).
//
// Entries are kept table by table: the entries of table k follow those of
// tables 0..k-1, so an entry is only ever appended to the last table that
// has entries. A detail's link fields are joined to its master's entries
// (join = 1 + the master entry's index); the line generator turns each
// join into an example element.
//
// Results: 0, FMERR_QDTOOMANYTABLES (more than QD_MAXTABLES tables, or a
// virtual tuple that would pass QD_MAXFIELDS entries), FMERR_QDTOOMANYFIELDS
// (a tree that would), FMERR_NOTHING (a master field without an entry),
// FMERR_QDEXPRLINK (a tree link tied by an expression), engine codes of the
// index list.
#include "fmquery.h"

#include "fmfilter.h"
#include "tablelink.h"

#include <srv.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

uint16_t totalEntries(const QUERYDESC *d) {
  uint16_t n = 0;
  for (uint16_t t = 0; t < d->tableCount; ++t) n = static_cast<uint16_t>(n + d->tableFields[t]);
  return n;
}

uint16_t firstEntryOf(const QUERYDESC *d, uint16_t table) {
  uint16_t n = 0;
  for (uint16_t t = 0; t < table; ++t) n = static_cast<uint16_t>(n + d->tableFields[t]);
  return n;
}

// The link's primary index: its current index when that is one, else the
// first primary index of its table; false when there is none (or the list
// cannot be read).
bool primaryIndex(TABLELINK *l, INDEXINFO &out) {
  if (l->index.primary) {
    out = l->index;
    return true;
  }
  if (l->cursor) {
    for (uint16_t i = 1; i <= l->props.indexCount; ++i) {
      INDEXINFO ix{};
      if (EngGetIndexInfo(l->cursor, i, &ix) != 0) return false;
      if (ix.primary) return (out = ix), true;
    }
    return false;
  }
  char full[TL_FULLNAMEMAX];
  ENGCUR list = nullptr;
  if (!l->database || FMFULLTABLENAME(l, full, 0) != 0 ||
      EngOpenIndexList(l->database, full, l->driverType[0] ? l->driverType : nullptr, &list) != 0)
    return false;
  CURPROPS p{};
  EngGetCurProps(list, &p);
  std::string buf(p.recordSize > sizeof(INDEXINFO) ? p.recordSize : sizeof(INDEXINFO), '\0');
  bool found = false;
  while (!found && EngNextRecord(list, 0, buf.data(), nullptr) == 0) {
    std::memcpy(&out, buf.data(), sizeof out);
    found = out.primary != 0;
  }
  EngCloseCursor(&list);
  return found;
}

// The link's link fields (detail side), joined to the master's entries.
uint16_t joinLinkFields(QUERYDESC *d, TABLELINK *l, uint16_t table, uint8_t flags) {
  for (uint8_t k = 0; k < l->pairCount; ++k) {
    int e = FLaddQueryField(l->detailFields[k], 0, 1, flags, d, table);
    if (e < 0) return FMERR_NOTHING;
    uint16_t master = FLfindQueryField(l->master, l->masterFields[k], d);
    if (!master) return FMERR_NOTHING;
    d->fields[e].join = static_cast<uint8_t>(master);
    // The detail's copy of the master's value answers nothing of its own.
    d->fields[e].flags |= static_cast<uint8_t>(QF_DETAILLINK | (flags & QF_NOCHECK));
  }
  return 0;
}

// The master link fields of each child in a list, as entries of this table.
uint16_t addChildMasterFields(QUERYDESC *d, TABLELINK *child, uint16_t table, uint8_t flags) {
  for (TABLELINK *c = child; c; c = c->next)
    for (uint8_t k = 0; k < c->pairCount; ++k) {
      int e = FLaddQueryField(c->masterFields[k], 0, 1, flags, d, table);
      if (e < 0) return FMERR_NOTHING;
      d->fields[e].flags |= QF_MASTERSIDE;
    }
  return 0;
}

} // namespace

extern "C" {

QUERYDESC *FLnewQueryDesc(void) {
  void *p = SrvAlloc(sizeof(QUERYDESC));
  if (p) std::memset(p, 0, sizeof(QUERYDESC));
  return static_cast<QUERYDESC *>(p);
}

void FLfreeQueryDesc(QUERYDESC *desc) { SrvFree(desc); }

TABLELINK *FLTOPOFVTUPLE(TABLELINK *link) {
  while (link && (link->linkFlags & TL_ONETOONE) && link->master) link = link->master;
  return link;
}

int FLaddQueryField(uint16_t field, uint16_t op, uint16_t add, uint8_t flags, QUERYDESC *desc,
                    uint16_t table) {
  if (!desc || table >= desc->tableCount || op > QS_OPERATORS) return -1;
  uint8_t bit = op ? static_cast<uint8_t>(1u << (op - 1)) : 0;
  uint16_t first = firstEntryOf(desc, table);
  for (uint16_t i = first; i < first + desc->tableFields[table]; ++i) {
    QUERYFIELD &e = desc->fields[i];
    if (e.field != field) continue;
    if (e.summary) {
      if (add && bit) {
        if (e.summary & bit) return -1;
        e.summary |= bit;
        return i;
      }
      return (bit && (e.summary & bit)) || (flags & QF_NOCHECK) ? i : -1;
    }
    return bit ? -1 : i;
  }
  uint16_t total = totalEntries(desc);
  if (!add || total >= QD_MAXFIELDS) return -1;
  for (uint16_t t = static_cast<uint16_t>(table + 1); t < desc->tableCount; ++t)
    if (desc->tableFields[t]) return -1;
  desc->fields[total] = QUERYFIELD{field, static_cast<uint8_t>(table), bit, 0, flags};
  ++desc->tableFields[table];
  return total;
}

uint16_t FLtableIndexOf(const QUERYDESC *desc, const TABLELINK *link) {
  for (uint16_t t = 0; desc && link && t < desc->tableCount; ++t)
    if (desc->tables[t] == link) return t;
  return QD_NOTABLE;
}

uint16_t FLfindQueryField(TABLELINK *link, uint16_t field, const QUERYDESC *desc) {
  uint16_t t = FLtableIndexOf(desc, link);
  if (t == QD_NOTABLE) return 0;
  uint16_t first = firstEntryOf(desc, t);
  for (uint16_t i = first; i < first + desc->tableFields[t]; ++i)
    if (desc->fields[i].field == field) return static_cast<uint16_t>(i + 1);
  return 0;
}

uint16_t FLqueryFieldCount(const QUERYDESC *desc) { return desc ? totalEntries(desc) : 0; }

uint16_t FLaddQueryTable(QUERYDESC *desc, TABLELINK *link) {
  if (!desc || !link) return FMERR_NOTHING;
  if (desc->tableCount >= QD_MAXTABLES) return FMERR_QDTOOMANYTABLES;
  desc->tables[desc->tableCount] = link;
  desc->tableFields[desc->tableCount] = 0;
  ++desc->tableCount;
  return 0;
}

uint16_t FLvtupleSpec(QUERYDESC *desc, TABLELINK *link) {
  if (!desc || !link) return 0;
  if (desc->tableCount >= QD_MAXTABLES || totalEntries(desc) + link->props.fieldCount >= QD_MAXFIELDS)
    return FMERR_QDTOOMANYTABLES;
  uint16_t table = desc->tableCount;
  if (uint16_t e = FLaddQueryTable(desc, link)) return e;
  INDEXINFO key{};
  if (primaryIndex(link, key)) {
    for (uint16_t k = 0; k < key.fldsInKey && k < 16; ++k)
      if (key.keyFields[k] >= 1) FLaddQueryField(key.keyFields[k], 0, 1, 0, desc, table);
  } else {
    // No key: every field, duplicates kept, so that no record is lost.
    for (uint16_t f = 1; f <= link->props.fieldCount; ++f)
      if (FMFIELDTYPE(link, f) != ENG_FLD_LOCKINFO) FLaddQueryField(f, 0, 1, QF_KEEPDUPS, desc, table);
  }
  // The fields the document uses and those a filter text of the link names.
  std::vector<uint16_t> filtered(link->props.fieldCount + 1u, 0);
  if (link->filter && FLcollectStructFields(link->filter, filtered.data()) != 0)
    std::fill(filtered.begin(), filtered.end(), 0);
  for (uint16_t f = 1; f <= link->props.fieldCount; ++f)
    if (((link->usedMap && link->usedMap[f - 1]) || filtered[f - 1]) &&
        FMFIELDTYPE(link, f) != ENG_FLD_LOCKINFO)
      FLaddQueryField(f, 0, 1, 0, desc, table);
  if (table > 0)
    if (uint16_t e = joinLinkFields(desc, link, table, QF_NOCHECK)) return e;
  if (uint16_t e = addChildMasterFields(desc, link->oneToOne, table, QF_NOCHECK)) return e;
  for (TABLELINK *c = link->oneToOne; c; c = c->next)
    if (uint16_t e = FLvtupleSpec(desc, c)) return e;
  return 0;
}

uint16_t FLtreeSpec(QUERYDESC *desc, TABLELINK *link, uint16_t usedFields, uint16_t withDetails) {
  if (!desc || !link) return 0;
  if (desc->tableCount >= QD_MAXTABLES) return FMERR_QDTOOMANYTABLES;
  if (totalEntries(desc) + link->props.fieldCount >= QD_MAXFIELDS) return FMERR_QDTOOMANYFIELDS;
  uint16_t table = desc->tableCount;
  if (uint16_t e = FLaddQueryTable(desc, link)) return e;
  for (uint16_t f = 1; usedFields && link->usedMap && f <= link->props.fieldCount; ++f)
    if (link->usedMap[f - 1]) FLaddQueryField(f, 0, 1, 0, desc, table);
  uint8_t linkFlags = usedFields ? QF_NOCHECK : 0;
  if (table > 0) {
    if (link->masterExpr || link->index.expIdx || link->index.condExpr) return FMERR_QDEXPRLINK;
    if (uint16_t e = joinLinkFields(desc, link, table, linkFlags)) return e;
  }
  if (uint16_t e = addChildMasterFields(desc, link->oneToOne, table, linkFlags)) return e;
  if (withDetails)
    if (uint16_t e = addChildMasterFields(desc, link->oneToMany, table, linkFlags)) return e;
  for (TABLELINK *c = link->oneToOne; c; c = c->next)
    if (uint16_t e = FLtreeSpec(desc, c, usedFields, withDetails)) return e;
  for (TABLELINK *c = withDetails ? link->oneToMany : nullptr; c; c = c->next)
    if (uint16_t e = FLtreeSpec(desc, c, usedFields, withDetails)) return e;
  return 0;
}

} // extern "C"
