// query_vtuple.cpp - the query of a sorted virtual tuple: the records of a
// link with its one-to-one details, ordered by a report section's sort
// fields (its record band's sort list, descending where the entry says
// so, and the group bands that group by a field), as the engine's query
// processor writes them (FLmakeVtupleQuery); and the sort list of a record
// section as the report layer keeps it (FLGETRECORDSORT, FLISSORTED).
//
// The report layer's record sections are not part of this tree: the
// section's sort list comes from RMrecordBandSortList, which answers "no
// sort list" until a report layer defines it. FLmakeVtupleQuery takes the
// section's link, query kind and sorts directly.
//
// A sort field the description has no plain entry for cannot order the
// answer and is left out of the order list.
//
// Errors: FMERR_QDDBASEMASTER when the link's first one-to-one detail is a dBASE table;
// 0x8101 out of memory; 0x9201 a link without a database handle; the codes
// of FLvtupleSpec and FLgenerateQuery; engine codes of the answer order.
#include "fmquery.h"

#include "fieldref.h"
#include "fmneighbours.h"
#include "fmrecord.h"
#include "tablelink.h"

#include <srv.h>

#include <vector>

namespace {

// The plain (checked, no summary) entry of a field of a table, or -1.
int plainEntry(const QUERYDESC *d, TABLELINK *link, uint16_t field) {
  uint16_t t = FLtableIndexOf(d, link);
  if (t == QD_NOTABLE) return -1;
  uint16_t first = 0;
  for (uint16_t k = 0; k < t; ++k) first = static_cast<uint16_t>(first + d->tableFields[k]);
  for (uint16_t i = first; i < first + d->tableFields[t]; ++i) {
    const QUERYFIELD &e = d->fields[i];
    if (e.field == field && !e.summary && e.flags < QF_NOCHECK) return i;
  }
  return -1;
}

void markDescending(QUERYDESC *d, TABLELINK *link, uint16_t field) {
  int i = plainEntry(d, link, field);
  if (i >= 0) d->fields[i].flags |= QF_DESCENDING;
}

// The descending sort fields and groups get flag 0x10.
void applyRecordSort(QUERYDESC *d, const RMSORTLIST *sort, const FLGROUPSORT *groups, uint16_t groupCount) {
  for (uint16_t i = 0; sort && i < sort->count; ++i)
    if (sort->entries[i].sortDescending) markDescending(d, sort->entries[i].link, sort->entries[i].field);
  for (uint16_t i = 0; groups && i < groupCount; ++i)
    if (groups[i].descending) markDescending(d, groups[i].link, groups[i].field);
}

// The answer positions of the sort entries, in sort order.
std::vector<uint16_t> orderOf(const QUERYDESC *d, const RMSORTLIST *sort) {
  std::vector<uint16_t> order;
  for (uint16_t i = 0; sort && i < sort->count; ++i) {
    uint16_t at = FLanswerFieldOf(d, sort->entries[i].link, sort->entries[i].field, 0);
    if (at) order.push_back(at);
  }
  return order;
}

uint16_t buildQuery(QUERYDESC *desc, TABLELINK *link, uint16_t kind, const RMSORTLIST *sort,
                    const FLGROUPSORT *groups, uint16_t groupCount, char **text) {
  if (uint16_t e = FLvtupleSpec(desc, link)) return e;
  applyRecordSort(desc, sort, groups, groupCount);
  if (!link->database) return FMERR_QDNODATABASE;
  ENGQUERY q = 0;
  if (uint16_t e = FLgenerateQuery(desc, kind, &q, link->database, 0, nullptr)) return e;
  uint16_t e = 0;
  if (sort && sort->count) {
    std::vector<uint16_t> order = orderOf(desc, sort);
    desc->orderCount = static_cast<uint16_t>(order.size());
    for (size_t i = 0; i < order.size(); ++i) desc->order[i] = order[i];
    e = EngSetQueryAnswer(q, nullptr, desc->orderCount, order.data());
  }
  if (!e && text && !FLqueryText(q, text)) e = FMERR_NOMEM;
  EngFreeQuery(&q);
  return e;
}

const RMSORTLIST *sortListOf(FORMOBJ *section) {
  return section ? static_cast<const RMSORTLIST *>(RMrecordBandSortList(section)) : nullptr;
}

} // namespace

extern "C" {

uint16_t FLmakeVtupleQuery(TABLELINK *link, uint16_t kind, const RMSORTLIST *sort, const FLGROUPSORT *groups,
                           uint16_t groupCount, QUERYDESC **desc, char **text) {
  if (desc) *desc = nullptr;
  if (text) *text = nullptr;
  if (!link) return FMERR_BADTABLE;
  bool opened = false;
  if (!link->cursor) {
    if (uint16_t e = FMOPENTABLE(link, OT_DATA | OT_RECURSE)) return e;
    opened = true;
  }
  QUERYDESC *d = nullptr;
  uint16_t e = 0;
  if (link->oneToOne && FMISXBASE(link->oneToOne))
    e = FMERR_QDDBASEMASTER;
  else if (!(d = FLnewQueryDesc()))
    e = FMERR_NOMEM;
  else
    e = buildQuery(d, link, kind, sort, groups, groupCount, text);
  if (opened) FMCLOSETABLE(link);
  if (e && text) {
    SrvFree(*text);
    *text = nullptr;
  }
  if (!e && desc)
    *desc = d;
  else
    FLfreeQueryDesc(d);
  return e;
}

uint16_t FLGETRECORDSORT(FORMOBJ *section, uint16_t *fields) {
  const RMSORTLIST *sort = sortListOf(section);
  if (!sort) return 0;
  for (uint16_t i = 0; fields && i < sort->count; ++i) fields[i] = sort->entries[i].field;
  return sort->count;
}

uint16_t FLISSORTED(FORMOBJ *section, uint16_t *flag) {
  const RMSORTLIST *sort = sortListOf(section);
  if (flag) *flag = sort && sort->count ? 1 : 0;
  return 0;
}

} // extern "C"
