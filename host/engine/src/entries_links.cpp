/*
 * entries_links.cpp - link mode (a detail cursor limited to the records
 * matching its master's current record) and cursor layers pushed onto and
 * popped off a cursor handle.
 *
 * Entries are kv_<entry> in namespace kavro (entries_internal.h declares
 * them all); helpers of this file only are file-local.
 */
#include "entries_internal.h"

namespace kavro {

namespace {

// Clears both sides of a link. Link mode itself stays on, so the cursor can be linked again, and a
// cursor without a master passes through harmlessly. The position goes back to before the first
// record, because the old one belonged to the linked set.
void unlink(Cursor *d) {
  if (d->master) d->master->details.erase(d);
  d->master = nullptr;
  d->masterFields.clear();
  d->detailFields.clear();
  d->linkExpr.clear();
  d->seek.active = false;
  d->pos = Pos::Bof;
}

// Does every check before the first change, so a refused link leaves the detail's earlier link as
// it was. Master fields are 1-based field numbers, paired by position with the detail fields.
ENGRESULT link(Cursor *m, Cursor *d, std::vector<uint16_t> mf, std::vector<uint16_t> df) {
  if (!m->linkMode || !d->linkMode) return ENGERR_NOTINSTATE;
  if (m == d || mf.empty() || mf.size() != df.size()) return ENGERR_INVALIDPARAM;
  for (uint16_t f : mf)
    if (f < 1 || f > m->fields.size()) return ENGERR_INVALIDPARAM;
  /* The detail's current index must lead with the detail fields. */
  if (d->orderSpec.fields.size() < df.size()) return ENGERR_NOSUCHINDEX;
  // The fields must match from the front and in order: an index on fields 2, 5, 1 accepts detail
  // fields 2 or 2, 5 but refuses 5 or 5, 2.
  for (size_t i = 0; i < df.size(); ++i)
    if (d->orderSpec.fields[i] != df[i]) return ENGERR_NOSUCHINDEX;
  // A detail has one master at a time. Without this step the old master's set would keep pointing
  // at the detail.
  if (d->master) unlink(d);
  d->master = m;
  d->masterFields = std::move(mf);
  d->detailFields = std::move(df);
  m->details.insert(d);
  d->seek.active = false;
  d->pos = Pos::Bof;
  return ENGERR_NONE;
}

} // namespace

ENGRESULT kv_EngEnterLinkMode(ENGCUR *pc) {
  ENTRY(EngEnterLinkMode);
  if (!pc) return ENGERR_INVALIDPARAM;
  Cursor *b = baseOf(*pc);
  if (!b) return ENGERR_INVALIDHNDL;
  b->linkMode = true;
  return ENGERR_NONE;
}

ENGRESULT kv_EngLeaveLinkMode(ENGCUR *pc) {
  ENTRY(EngLeaveLinkMode);
  if (!pc) return ENGERR_INVALIDPARAM;
  Cursor *b = baseOf(*pc);
  if (!b) return ENGERR_INVALIDHNDL;
  if (!b->linkMode) return ENGERR_NOTINSTATE;
  // Walks a copy of the set, since unlink erases from the original and would invalidate the
  // iterator.
  for (Cursor *d : std::vector<Cursor *>(b->details.begin(), b->details.end())) unlink(d);
  // In a chain of links this cursor can be a detail as well as a master, so its own link goes too.
  if (b->master) unlink(b);
  b->linkMode = false;
  return ENGERR_NONE;
}

ENGRESULT kv_EngLinkDetail(ENGCUR master, ENGCUR detail, uint16_t n, const uint16_t *mf, const uint16_t *df) {
  ENTRY(EngLinkDetail);
  Cursor *m = baseOf(master), *d = baseOf(detail);
  if (!m || !d) return ENGERR_INVALIDHNDL;
  if (!n || !mf || !df) return ENGERR_INVALIDPARAM;
  return link(m, d, std::vector<uint16_t>(mf, mf + n), std::vector<uint16_t>(df, df + n));
}

// The expression is not evaluated: it must equal the name of a master field, ignoring case. The
// link then pairs that field with the first field of the detail's current index.
ENGRESULT kv_EngLinkDetailExpr(ENGCUR master, ENGCUR detail, uint16_t, const char *expr) {
  ENTRY(EngLinkDetailExpr);
  Cursor *m = baseOf(master), *d = baseOf(detail);
  if (!m || !d) return ENGERR_INVALIDHNDL;
  std::string e = str(expr);
  uint16_t mf = 0;
  for (size_t i = 0; i < m->fields.size(); ++i) {
    const std::string &n = m->fields[i].name;
    bool eq = n.size() == e.size();
    for (size_t k = 0; eq && k < n.size(); ++k)
      eq = upper1252(static_cast<unsigned char>(n[k])) == upper1252(static_cast<unsigned char>(e[k]));
    // Stores a 1-based number, which leaves 0 to mean that no name matched.
    if (eq) mf = static_cast<uint16_t>(i + 1);
  }
  if (!mf) return ENGERR_INVALIDPARAM;
  if (d->orderSpec.fields.empty()) return ENGERR_NOSUCHINDEX;
  ENGRESULT r = link(m, d, {mf}, {d->orderSpec.fields[0]});
  // Set only after link succeeds, because dropping an earlier link inside it clears linkExpr.
  if (r == ENGERR_NONE) d->linkExpr = e;
  return r;
}

ENGRESULT kv_EngUnlinkDetail(ENGCUR detail) {
  ENTRY(EngUnlinkDetail);
  Cursor *d = baseOf(detail);
  if (!d) return ENGERR_INVALIDHNDL;
  if (!d->master) return ENGERR_NOTINSTATE;
  unlink(d);
  return ENGERR_NONE;
}

// Puts a new record on top of the caller's handle and replaces the handle with it. The layer's
// private bytes follow the head in the same zeroed block.
ENGRESULT kv_EngPushCursorLayer(ENGCUR *pc, uint16_t kind, uint16_t id, const ENGMETHOD *methods,
                                uint16_t privateSize) {
  ENTRY(EngPushCursorLayer);
  if (!pc || !liveCursor(*pc)) return ENGERR_INVALIDHNDL;
  if (!methods || kind == ENG_LAYER_BASE) return ENGERR_INVALIDPARAM;
  size_t size = sizeof(ENGLAYERHEAD) + privateSize;
  void *mem = std::calloc(1, size);
  auto *table = static_cast<ENGMETHODTABLE *>(std::calloc(1, sizeof(ENGMETHODTABLE)));
  if (!mem || !table) {
    std::free(mem);
    std::free(table);
    return ENGERR_NOMEMORY;
  }
  // Methods the layer leaves null are filled with pass-through ones, so those calls reach the
  // layer below.
  for (int i = 0; i < ENG_METHOD_SLOTS; ++i) table->slot[i] = methods[i] ? methods[i] : passThrough().slot[i];
  auto *h = static_cast<ENGLAYERHEAD *>(mem);
  h->methods = table;
  h->self = h;
  h->id = id;
  h->kind = kind;
  h->session = (*pc)->session;
  h->lower = *pc;
  h->privateSize = privateSize;
  registerCursor(h);
  *pc = h;
  return ENGERR_NONE;
}

// Takes off one layer and hands back the handle below it. A base cursor is refused, since it has
// nothing underneath.
ENGRESULT kv_EngPopCursorLayer(ENGCUR *pc) {
  ENTRY(EngPopCursorLayer);
  if (!pc || !liveCursor(*pc)) return ENGERR_INVALIDHNDL;
  ENGCUR h = *pc;
  if (h->kind == ENG_LAYER_BASE) return ENGERR_NOTINSTATE;
  *pc = h->lower;
  /* The record stays allocated so a stale handle reads a cleared self. */
  unregisterCursor(h);
  return ENGERR_NONE;
}

} // namespace kavro
