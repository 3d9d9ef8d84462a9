// Field lists of the default layout: the deep copy the layout works on (so
// that the caller's list is never written, not even the field numbers the
// layout clears to skip a field already shown) and the entry of every
// field of one link, as a quick report or `cvhost form new` hands it in.
//
// Blocks come from the host runtime's allocator (SrvAlloc); a copy that
// runs out of memory frees what it made and answers null.
#include "fmlayout.h"
#include "tablelink.h"

#include <srv.h>

#include <cstring>

VTLIST *FMcopyFieldList(const VTLIST *list) {
  auto *copy = static_cast<VTLIST *>(SrvAlloc(sizeof(VTLIST)));
  if (!copy) return nullptr;
  std::memset(copy, 0, sizeof *copy);
  uint16_t n = list && list->entries ? list->count : 0;
  if (!n) return copy;
  copy->entries = static_cast<VTFIELD *>(SrvAlloc(sizeof(VTFIELD) * n));
  if (!copy->entries) {
    SrvFree(copy);
    return nullptr;
  }
  std::memset(copy->entries, 0, sizeof(VTFIELD) * n);
  copy->count = n;
  for (uint16_t i = 0; i < n; ++i) {
    const VTFIELD &from = list->entries[i];
    VTFIELD &to = copy->entries[i];
    to.link = from.link;
    if (!from.count || !from.refs) continue;
    to.refs = static_cast<FIELDREF *>(SrvAlloc(sizeof(FIELDREF) * from.count));
    if (!to.refs) {
      FMfreeFieldList(copy);
      return nullptr;
    }
    std::memcpy(to.refs, from.refs, sizeof(FIELDREF) * from.count);
    to.count = from.count;
  }
  return copy;
}

void FMfreeFieldList(VTLIST *list) {
  if (!list) return;
  for (uint16_t i = 0; list->entries && i < list->count; ++i) SrvFree(list->entries[i].refs);
  SrvFree(list->entries);
  SrvFree(list);
}

uint16_t FMfieldEntryOfLink(TABLELINK *link, VTFIELD *out) {
  std::memset(out, 0, sizeof *out);
  if (!link) return FMERR_NOTHING;
  out->link = link;
  uint16_t n = link->props.fieldCount;
  if (!n) return 0;
  out->refs = static_cast<FIELDREF *>(SrvAlloc(sizeof(FIELDREF) * n));
  if (!out->refs) return FMERR_NOMEM;
  std::memset(out->refs, 0, sizeof(FIELDREF) * n);
  for (uint16_t i = 0; i < n; ++i) {
    FIELDREF &r = out->refs[i];
    r.kind = FR_FIELD;
    r.link = link;
    r.field = uint16_t(i + 1);
    r.valueType = FMFIELDTYPE(link, r.field);
  }
  out->count = n;
  return 0;
}

FMAPI VTFIELD *JOVNEWVTF(TABLELINK *link) {
  auto *entry = static_cast<VTFIELD *>(SrvAlloc(sizeof(VTFIELD)));
  if (!entry) return nullptr;
  if (FMfieldEntryOfLink(link, entry) == 0) return entry;
  SrvFree(entry);
  return nullptr;
}
