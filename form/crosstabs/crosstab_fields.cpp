// The fields of a Crosstab's three design cells, collected for the
// computation of its grid: the first table-bound Field of the column cell
// (the column Field, which may be missing), the table-bound Fields of the
// category cell and of the summary cell in walk order, and, when asked
// for, one array of copies of their bindings (categories, column,
// summaries). The Fields are marked as a running grid needs them.
//
// Bounds: a list holds at most CT_MAXFIELDS entries; what lies beyond is
// counted, never written, and makes the collection fail with 0x8410.
#include "crosstab_internal.h"

#include "fmerrors.h"
#include "formfield.h"

#include <srv.h>

#include <cstring>

using namespace ct;

namespace {

enum : uint16_t {
  kCollected = 0x0100,       // stateFlags of a cell and of a column Field: collected for the grid
  kSummaryReadOnly = 0x0080, // foFlags of a summary Field in a grid: takes no focus of its own
  kHasLink = 0x0800,         // foFlags of a collected Field: its Crosstab has a link
};

struct Collect {
  FORMCROSSTAB *t;
  CTFIELDLIST *list;
  uint32_t seen; // every table-bound Field met, also those beyond the list
};

void mark(FORMCROSSTAB *t, FORMFIELD *f) {
  if (f->binding.summaryOp) {
    f->obj.foFlags |= kSummaryReadOnly;
    f->fieldFlags |= FFF_READONLY;
  }
  f->obj.foFlags = t->link ? uint16_t(f->obj.foFlags | kHasLink) : uint16_t(f->obj.foFlags & ~kHasLink);
}

int collectTest(void *o, void *data) {
  auto *c = static_cast<Collect *>(data);
  if (!isKind(o, CID_FIELD)) return 0;
  FORMFIELD *f = FFfield(o);
  if (f->binding.kind != FR_FIELD) return -1;
  mark(c->t, f);
  if (c->list->count < CT_MAXFIELDS) c->list->refs[c->list->count++] = &f->binding;
  ++c->seen;
  return -1;
}

uint32_t collect(FORMCROSSTAB *t, FORMCELL *cell, CTFIELDLIST *list) {
  list->count = 0;
  Collect c{t, list, 0};
  for (RS2OBJECT *o = cell->obj.head.firstChild; o; o = o->next) walk(o, collectTest, &c);
  cell->obj.head.stateFlags |= kCollected;
  return c.seen;
}

} // namespace

extern "C" uint16_t CTcollectFieldRefs(FORMOBJ *crosstab, CTFIELDLIST *summaries, CTFIELDLIST *categories,
                                       FORMOBJ **columnField, FIELDREF **fieldRefs) {
  FORMCROSSTAB *t = CTcrosstab(crosstab);
  if (fieldRefs) *fieldRefs = nullptr;
  if (columnField) *columnField = nullptr;
  summaries->count = categories->count = 0;
  if (!t->columnCell || !t->categoryCell || !t->summaryCell) return FMERR_QDINCOMPLETE;
  t->columnCell->obj.head.stateFlags |= kCollected;
  FORMOBJ *column = CTfirstField(t->columnCell, false);
  if (columnField) *columnField = column;
  uint32_t nCategories = collect(t, t->categoryCell, categories);
  uint32_t nSummaries = collect(t, t->summaryCell, summaries);
  uint32_t total = nCategories + (column ? 1 : 0) + nSummaries;
  if ((!nCategories && !column) || !nSummaries) return FMERR_QDINCOMPLETE;
  if (total > CT_MAXFIELDS) return FMERR_QDTOOMANYFIELDS;
  if (fieldRefs) {
    auto *copies = static_cast<FIELDREF *>(SrvAlloc(total * sizeof(FIELDREF)));
    if (!copies) return SRVERR_NOMEM;
    uint16_t i = 0;
    for (uint16_t k = 0; k < categories->count; ++k) copies[i++] = *categories->refs[k];
    if (column) copies[i++] = FFfield(column)->binding;
    for (uint16_t k = 0; k < summaries->count; ++k) copies[i++] = *summaries->refs[k];
    *fieldRefs = copies;
  }
  // The category list goes on with the column binding and the summaries: every field in that order.
  if (column) categories->refs[categories->count++] = &FFfield(column)->binding;
  for (uint16_t k = 0; k < summaries->count; ++k) categories->refs[categories->count++] = summaries->refs[k];
  return 0;
}
