// The field lists of virtual tuples, for the default layout of a Record
// and for the language's field lists: which fields of a link count (not
// the fields that tie a detail to its master, not the fields the user may
// not see), their references in order, and the list of one entry per
// virtual tuple of a link tree (a link that is no one-to-one child starts
// one; its one-to-one children's fields belong to its entry).
//
// Entry order: a link, its later siblings (with their subtrees), then its
// one-to-one children, then its one-to-many children. The list grows by
// one entry at a time. When memory runs short the list keeps every entry
// it had, with its count (the new entry is not added), and the answer is
// SRVERR_NOMEM; an entry whose field array could not be allocated keeps
// count 0 and no array. The caller frees each entry's array, then the
// entry array (SrvFree).
#include "fmrecord.h"

#include "record_internal.h"
#include "tablelink.h"

#include <srv.h>

#include <cstring>

namespace {

// The rights value of a field the user may not see.
constexpr uint16_t kRightsHidden = 2;
// Deepest link tree walked (a tree that loops ends there).
constexpr int kMaxDepth = 64;

bool isOneToOneChild(const TABLELINK *l) { return l->master && (l->linkFlags & TL_ONETOONE); }

bool counts(TABLELINK *l, uint16_t n) {
  if (l->master && FMwordInList(n, l->detailFields, l->pairCount)) return false;
  return FMFIELDRIGHTS(l, n) != kRightsHidden;
}

int32_t countOf(TABLELINK *l, int depth) {
  if (!l || depth > kMaxDepth) return 0;
  int32_t n = 0;
  for (uint16_t f = 1; f <= l->props.fieldCount; ++f)
    if (counts(l, f)) ++n;
  if (isOneToOneChild(l)) n += countOf(l->next, depth + 1);
  return n + countOf(l->oneToOne, depth + 1);
}

FIELDREF *fill(TABLELINK *l, FIELDREF *out, int depth) {
  if (!l || depth > kMaxDepth) return out;
  for (uint16_t f = 1; f <= l->props.fieldCount; ++f) {
    if (!counts(l, f)) continue;
    std::memset(out, 0, sizeof *out);
    out->kind = FR_FIELD;
    out->valueType = FMFIELDTYPE(l, f);
    out->link = l;
    out->field = f;
    ++out;
  }
  if (isOneToOneChild(l)) out = fill(l->next, out, depth + 1);
  return fill(l->oneToOne, out, depth + 1);
}

uint16_t addEntry(TABLELINK *l, VTLIST *list) {
  size_t bytes = (size_t(list->count) + 1) * sizeof(VTFIELD);
  auto *grown = static_cast<VTFIELD *>(list->entries ? SrvRealloc(list->entries, bytes) : SrvAlloc(bytes));
  if (!grown) return SRVERR_NOMEM; // the list keeps what it had
  list->entries = grown;
  VTFIELD &e = grown[list->count++];
  e.link = l;
  e.count = 0;
  e.refs = nullptr;
  int32_t n = countOf(l, 0);
  if (n <= 0) return 0;
  e.refs = static_cast<FIELDREF *>(SrvAlloc(size_t(n) * sizeof(FIELDREF)));
  if (!e.refs) return SRVERR_NOMEM;
  fill(l, e.refs, 0);
  e.count = uint16_t(n > 0xFFFF ? 0xFFFF : n);
  return 0;
}

uint16_t collect(TABLELINK *l, VTLIST *list, int depth) {
  if (!l || depth > kMaxDepth) return 0;
  if (!(l->linkFlags & TL_ONETOONE))
    if (uint16_t e = addEntry(l, list)) return e;
  if (uint16_t e = collect(l->next, list, depth + 1)) return e;
  if (uint16_t e = collect(l->oneToOne, list, depth + 1)) return e;
  return collect(l->oneToMany, list, depth + 1);
}

} // namespace

extern "C" {

int32_t FRcountTupleFields(TABLELINK *link) { return countOf(link, 0); }

void FRfillTupleFields(TABLELINK *link, FIELDREF *refs) {
  if (refs) fill(link, refs, 0);
}

uint16_t FRcollectVtList(TABLELINK *link, VTLIST *list) { return list ? collect(link, list, 0) : 0; }

} // extern "C"
