// The record band's sort list: the fields, each with a direction, that
// order the records of the report's master virtual tuple; which fields
// may be sorted on; and its upkeep when links or group fields change.
//
// The list is {count, entries} with entries an SrvAlloc'ed array of count
// FIELDREF records; an emptied list is freed and the band holds 0. An
// entry is removed by moving the following ones down, one entry per call
// of RMsortListRemoveField. An entry whose link left the master's virtual
// tuple, or that has no link, is the first to go.
#include "fmreport.h"

#include "fmhooks.h"
#include "fmneighbours.h"
#include "fmservices.h"
#include "tablelink.h"

#include <srv.h>

#include <cstring>
#include <vector>

namespace {

FMBAND *recordBandOf(FORMMGR *d) { return static_cast<FMBAND *>(FMrecordBand(d)); }

FORMMGR *reportOf(FORMOBJ *o) {
  if (!o) return nullptr;
  if (o->head.objFlags & OF_DOCUMENT) return FMdoc(o);
  return FOdocumentOf(o);
}

enum : uint16_t { RIGHTS_NONE = 2, TYPE_MEMO = 3 };

bool isGroupField(FORMMGR *d, TABLELINK *link, uint16_t field) {
  for (RS2OBJECT *o = d->head.firstChild; o; o = o->next) {
    if (!RMisBand(o)) continue;
    auto *b = static_cast<FMBAND *>(static_cast<void *>(o));
    if (b->kind == BAND_KIND_RECORD) return false;
    if (b->kind == BAND_KIND_GROUP && b->groupKind != GK_RECORDS && b->groupLink == link &&
        b->groupField == field)
      return true;
  }
  return false;
}

bool inList(const RMSORTLIST *l, TABLELINK *link, uint16_t field) {
  for (uint16_t i = 0; l && i < l->count; ++i)
    if (l->entries[i].link == link && l->entries[i].field == field) return true;
  return false;
}

struct SortWalk {
  FORMMGR *d;
  const RMSORTLIST *leaveOut;
  std::vector<FIELDREF> *out;
  uint16_t sortable = 0, candidates = 0;
  bool stopEarly;
};

bool enough(const SortWalk &w) { return w.stopEarly && w.candidates > 1 && w.sortable > 0; }

void walkLink(SortWalk &w, TABLELINK *link, bool detail) {
  for (uint16_t n = 1; n <= link->props.fieldCount && !enough(w); ++n) {
    if (FMFIELDRIGHTS(link, n) == RIGHTS_NONE) continue;
    if (detail && link->detailFields && FMwordInList(n, link->detailFields, link->pairCount)) continue;
    if (isGroupField(w.d, link, n)) continue;
    if (w.leaveOut && inList(w.leaveOut, link, n)) continue;
    ++w.candidates;
    uint16_t type = FMFIELDTYPE(link, n);
    if (type == TYPE_MEMO) continue;
    ++w.sortable;
    if (w.out) {
      FIELDREF f{};
      f.kind = FR_FIELD;
      f.valueType = type;
      f.link = link;
      f.field = n;
      f.row = -1;
      w.out->push_back(f);
    }
  }
}

// The master and the links reached from it through one-to-one links.
void walkTree(SortWalk &w, TABLELINK *link, bool detail) {
  for (; link && !enough(w); link = detail ? link->next : nullptr) {
    walkLink(w, link, detail);
    if (link->oneToOne) walkTree(w, link->oneToOne, true);
  }
}

} // namespace

void *RMrecordBandSortList(FORMOBJ *section) {
  if (auto hook = fmhook::RMrecordBandSortList) return hook(section);
  FORMMGR *d = reportOf(section);
  FMBAND *b = d ? recordBandOf(d) : nullptr;
  return b ? b->sortList : nullptr;
}

void RMfreeSortList(RMSORTLIST *l) {
  if (!l) return;
  SrvFree(l->entries);
  SrvFree(l);
}

RMSORTLIST *RMcopySortList(const RMSORTLIST *l) {
  if (!l || !l->count) return nullptr;
  auto *c = static_cast<RMSORTLIST *>(SrvAlloc(sizeof(RMSORTLIST)));
  auto *e = static_cast<FIELDREF *>(SrvAlloc(l->count * sizeof(FIELDREF)));
  if (!c || !e) {
    SrvFree(c), SrvFree(e);
    return nullptr;
  }
  std::memcpy(e, l->entries, l->count * sizeof(FIELDREF));
  c->count = l->count;
  c->entries = e;
  return c;
}

uint16_t RMsortListRemoveField(FORMMGR *d, TABLELINK *link, uint16_t field) {
  FMBAND *b = d ? recordBandOf(d) : nullptr;
  RMSORTLIST *l = b ? b->sortList : nullptr;
  if (!l) return 0;
  TABLELINK *m = d->dataModel;
  int at = -1;
  for (uint16_t i = 0; i < l->count && at < 0; ++i) {
    const FIELDREF &e = l->entries[i];
    if (!e.link || FLTOPOFVTUPLE(e.link) != m || (link && e.link == link && e.field == field)) at = i;
  }
  if (at < 0) return 0;
  std::memmove(&l->entries[at], &l->entries[at + 1], (l->count - at - 1) * sizeof(FIELDREF));
  if (--l->count == 0) {
    RMfreeSortList(l);
    b->sortList = nullptr;
  }
  return 0;
}

uint16_t RMcountSortFields(TABLELINK *link, FORMMGR *d, uint16_t *candidates) {
  if (!link || !d) return 0;
  SortWalk w{d, nullptr, nullptr, 0, 0, true};
  walkTree(w, link, false);
  if (candidates) *candidates = w.candidates;
  return w.sortable;
}

std::vector<FIELDREF> RMsortableFields(TABLELINK *link, FORMMGR *d, const RMSORTLIST *leaveOut) {
  std::vector<FIELDREF> out;
  if (!link || !d) return out;
  SortWalk w{d, leaveOut, &out, 0, 0, false};
  walkTree(w, link, false);
  return out;
}

void RMfillSortFields(TABLELINK *link, FORMMGR *d, FIELDREF **out, const RMSORTLIST *leaveOut) {
  if (!out || !*out) return;
  for (const FIELDREF &f : RMsortableFields(link, d, leaveOut)) *(*out)++ = f;
}

int RMcanSort(FORMMGR *d) {
  if (!d || !d->dataModel) return 0;
  if (d->dataModel->oneToOne && RMlookupTreeHasXBase(d->dataModel->oneToOne)) return 0;
  uint16_t candidates = 0;
  return RMcountSortFields(d->dataModel, d, &candidates) > 0 && candidates > 1;
}
