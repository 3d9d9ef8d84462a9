/*
 * entries_locks.cpp - read and write locks of a whole table by name, held
 * per session (counted: each lock needs its unlock); the table stays open
 * in the engine while a session holds a lock on it.
 *
 * Entries are kv_<entry> in namespace kavro (entries_internal.h declares
 * them all); helpers of this file only are file-local.
 */
#include "entries_internal.h"

namespace kavro {

namespace {

ENGRESULT tableForLock(ENGDB db, const char *table, const char *driverType, std::shared_ptr<Table> &t,
                       std::string &path) {
  if (!knownDb(db)) return ENGERR_INVALIDHNDL;
  if (!table || !*table) return ENGERR_INVALIDPARAM;
  TableDriver *driver = nullptr;
  path = resolveExistingTablePath(databaseDir(db), table, str(driverType), &driver);
  if (!driver) return ENGERR_NOSUCHTABLE;
  std::error_code ec;
  if (!fs::exists(path, ec)) return ENGERR_NOSUCHTABLE;
  ENGRESULT err;
  t = openTable(path, str(driverType).empty() ? driver->name() : str(driverType), !writable(path), false,
                err);
  return t ? ENGRESULT{ENGERR_NONE} : err;
}

} // namespace

ENGRESULT kv_EngLockTable(ENGDB db, const char *table, const char *driverType, uint16_t kind) {
  ENTRY(EngLockTable);
  std::shared_ptr<Table> t;
  std::string path;
  ENGRESULT r = tableForLock(db, table, driverType, t, path);
  if (r) return r;
  r = lockTableFile(*t, st().current, kind);
  if (r) {
    releaseTable(t);
    return r;
  }
  /* The table stays open while the lock is held. */
  st().tableLockRefs[{st().current, path + "#" + std::to_string(kind)}] = t;
  return ENGERR_NONE;
}

ENGRESULT kv_EngUnlockTable(ENGDB db, const char *table, const char *driverType, uint16_t kind) {
  ENTRY(EngUnlockTable);
  std::shared_ptr<Table> t;
  std::string path;
  ENGRESULT r = tableForLock(db, table, driverType, t, path);
  if (r) return r;
  r = unlockTableFile(*t, st().current, kind);
  releaseTable(t);
  if (r == ENGERR_NONE) {
    auto key = std::make_pair(st().current, path + "#" + std::to_string(kind));
    auto it = st().tableLockRefs.find(key);
    if (it != st().tableLockRefs.end()) {
      bool still = false;
      auto lk = t->tableLocks.find(st().current);
      if (lk != t->tableLocks.end())
        still = kind == ENG_READLOCK ? (lk->second & 0xFFFF) > 0 : (lk->second >> 16) > 0;
      if (!still) {
        releaseTable(it->second);
        st().tableLockRefs.erase(it);
      }
    }
  }
  return r;
}

} // namespace kavro
