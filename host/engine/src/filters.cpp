/*
 * filters.cpp - the filter entries (EngAddFilter, EngActivateFilter,
 * EngDropFilter): filter trees kept with the engine's own cursor at the
 * bottom of a handle's layers.
 *
 * When its filters change, a cursor's active trees are compiled into one
 * condition (filter_sql.h).  A native table's file then reads the cursor's
 * order through its index with that condition added (native_order.h):
 * steps, counts, sequence numbers and seeks go through SQLite and only the
 * records around the position are held.  Where a tree cannot be compiled
 * exactly, or the file keeps no order of its own (dBASE, text files, keys
 * SQLite cannot order), the cursor moves in the engine's own order
 * (cursor.cpp), whose entries hold whole records, and every step, count,
 * sequence and record number, row window and seek passes only records on
 * which every active filter is true (passesFilters).  Either way the
 * cursor's view is exactly the matching records.
 *
 * Errors: ENGERR_INVALIDHNDL for a dead cursor or an unknown filter handle,
 * ENGERR_INVALIDPARAM for a missing or malformed tree or out handle,
 * ENGERR_NOTSUPPORTED for a callback (filters are trees only).
 */
#include "entries_internal.h"
#include "filter_sql.h"

#include <engfilter.h>

namespace kavro {

namespace {

void refilter(Cursor *c) {
  c->filtered = false;
  for (const CursorFilter &f : c->filters) c->filtered = c->filtered || f.active;
  c->sqlFilter = c->filtered ? compileCursorFilters(*c) : nullptr;
  c->window = OrderWindow{}; /* the file's order window is not the view any more */
  c->posHint = SIZE_MAX;
}

} // namespace

ENGRESULT kv_EngAddFilter(ENGCUR h, uint32_t, uint16_t, uint16_t, const void *expr, void *callback,
                          ENGFILTER *filter) {
  CURSOR_ENTRY(EngAddFilter, h);
  if (!filter || !expr) return ENGERR_INVALIDPARAM;
  *filter = 0;
  if (callback) return ENGERR_NOTSUPPORTED;
  Cursor *c = baseOf(h);
  if (!c) return ENGERR_INVALIDHNDL;
  const uint8_t *tree = static_cast<const uint8_t *>(expr);
  size_t size = FtWord(tree, FT_OFF_SIZE);
  if (!filterTreeValid(tree, size, c->table->fields.size())) return ENGERR_INVALIDPARAM;
  ENGFILTER handle = 1;
  for (const CursorFilter &f : c->filters) handle = std::max(handle, f.handle + 1);
  c->filters.push_back(CursorFilter{handle, std::vector<uint8_t>(tree, tree + size), false});
  *filter = handle;
  return ENGERR_NONE;
}

ENGRESULT kv_EngActivateFilter(ENGCUR h, ENGFILTER filter) {
  CURSOR_ENTRY(EngActivateFilter, h);
  Cursor *c = baseOf(h);
  if (!c) return ENGERR_INVALIDHNDL;
  for (CursorFilter &f : c->filters)
    if (f.handle == filter) {
      f.active = true;
      refilter(c);
      c->seek.active = false; /* a pending seek would settle in the new view */
      c->pos = Pos::Bof;
      return ENGERR_NONE;
    }
  return ENGERR_INVALIDHNDL;
}

ENGRESULT kv_EngDropFilter(ENGCUR h, ENGFILTER filter) {
  CURSOR_ENTRY(EngDropFilter, h);
  Cursor *c = baseOf(h);
  if (!c) return ENGERR_INVALIDHNDL;
  if (!filter) {
    c->filters.clear();
  } else {
    auto it = std::find_if(c->filters.begin(), c->filters.end(),
                           [&](const CursorFilter &f) { return f.handle == filter; });
    if (it == c->filters.end()) return ENGERR_INVALIDHNDL;
    c->filters.erase(it);
  }
  refilter(c);
  return ENGERR_NONE;
}

} // namespace kavro
