/*
 * entries_lists.cpp - list tables: cursors over rows the engine makes in
 * memory (the indexes of a table, the language drivers, validity checks),
 * read-only, one raw record per row.
 *
 * Entries are kv_<entry> in namespace kavro (entries_internal.h declares
 * them all); helpers of this file only are file-local.
 */
#include "entries_internal.h"
#include "native_security.h"

namespace kavro {

namespace {

ENGRESULT listCursor(uint16_t recordSize, std::vector<std::string> records, ENGCUR *out) {
  auto t = memoryTable(recordSize, std::move(records));
  Cursor *c = newCursor(t, st().current);
  c->isList = true;
  c->readOnly = true;
  c->fields = t->fields;
  computeLayout(c); /* one raw field of at most 65535 bytes: always fits */
  *out = c;
  return ENGERR_NONE;
}

} // namespace

ENGRESULT kv_EngOpenIndexList(ENGDB db, const char *table, const char *driverType, ENGCUR *list) {
  ENTRY(EngOpenIndexList);
  if (!list) return ENGERR_INVALIDPARAM;
  ENGCUR c = nullptr;
  ENGRESULT r = openCursor(db, table, driverType, nullptr, nullptr, 0, ENG_OPEN_READONLY, ENG_SHARE_SHARED,
                           ENG_XLT_FIELD, &c);
  if (r) return r;
  Cursor *base = static_cast<Cursor *>(c);
  std::vector<std::string> records;
  for (size_t i = 0; i < base->table->indexes.size(); ++i) {
    INDEXINFO info;
    fillIndexInfo(*base->table, static_cast<int>(i), &info);
    records.emplace_back(reinterpret_cast<const char *>(&info), sizeof info);
  }
  slotOf<ENGM_VOID>(c, ENGSLOT_CLOSE)(c);
  return listCursor(sizeof(INDEXINFO), std::move(records), list);
}

ENGRESULT kv_EngOpenLdList(ENGCUR *list) {
  ENTRY(EngOpenLdList);
  if (!list) return ENGERR_INVALIDPARAM;
  std::vector<std::string> records;
  for (const ENGLDOBJ *ld : allLds()) records.emplace_back(reinterpret_cast<const char *>(ld), sizeof *ld);
  return listCursor(sizeof(ENGLDOBJ), std::move(records), list);
}

ENGRESULT kv_EngOpenVchkList(ENGDB db, const char *table, const char *driverType, uint16_t, ENGCUR *list) {
  ENTRY(EngOpenVchkList);
  if (!list) return ENGERR_INVALIDPARAM;
  ENGCUR c = nullptr;
  ENGRESULT r = openCursor(db, table, driverType, nullptr, nullptr, 0, ENG_OPEN_READONLY, ENG_SHARE_SHARED,
                           ENG_XLT_FIELD, &c);
  if (r) return r;
  std::vector<std::string> records;
  r = checkListRecords(c, records);
  slotOf<ENGM_VOID>(c, ENGSLOT_CLOSE)(c);
  if (r) return r;
  return listCursor(sizeof(VCHKDESC), std::move(records), list);
}

ENGRESULT kv_EngGetRefIntegrity(ENGCUR c, uint16_t, void *) {
  CURSOR_ENTRY(EngGetRefIntegrity, c);
  return ENGERR_INVALIDPARAM;
}

} // namespace kavro
