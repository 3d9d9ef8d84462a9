/*
 * entries_internal.h - what the engine's entry files share: the engine's
 * process-wide state, the entry prologue macros (the engine mutex, the test
 * hook of planned failures, handle checks and pending notices) and the
 * declarations of every entry kv_<entry> (one per name of ENG_ENTRIES, with
 * its public signature), which entries.cpp binds to the export table.
 *
 * Entry functions have hidden visibility (the engine's objects are built
 * so); they are reached only through the export table, so they never
 * collide with the binding's stubs of the same public names.
 */
#ifndef KAVRO_ENTRIES_INTERNAL_H
#define KAVRO_ENTRIES_INTERNAL_H

#include "engine.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace kavro {

namespace fs = std::filesystem;

/* The engine's state in this process. */
struct EngineState {
  std::set<ENGLAYERHEAD *> live;       /* every live cursor and layer record */
  std::vector<ENGLAYERHEAD *> records; /* every record ever made: kept, never freed */
  std::set<uint32_t> sessions{0};      /* 0: the default session */
  uint32_t nextSession = 1;
  uint32_t current = 0;
  std::map<ENGDB, std::string> databases; /* handle -> directory ("" = working directory) */
  ENGDB nextDb = 1;
  std::map<std::string, std::pair<ENGRESULT, uint16_t>> planned; /* test hook */
  std::map<std::pair<uint32_t, std::string>, std::shared_ptr<Table>> tableLockRefs;
  size_t ldEnum = 0;
  int clients = 0;
  int starts = 0;
  unsigned tempCounter = 0;
};
EngineState &st();

/* A layer's method table whose every slot passes the call to the layer below. */
const ENGMETHODTABLE &passThrough();

template <class F> F slotOf(ENGCUR c, int n) { return reinterpret_cast<F>(c->methods->slot[n]); }

#define LOCKED std::lock_guard<std::recursive_mutex> engineLock_(engineMutex())
#define HOOK(name)                                                                                           \
  do {                                                                                                       \
    ENGRESULT planned_;                                                                                      \
    if (plannedFailure(name, planned_)) return planned_;                                                     \
  } while (0)
#define ENTRY(name)                                                                                          \
  LOCKED;                                                                                                    \
  HOOK(#name)
/* Cursor entries: a live handle, pending notices fired, then the top slot. */
#define CURSOR_ENTRY(name, c)                                                                                \
  ENTRY(name);                                                                                               \
  if (!liveCursor(c)) return ENGERR_INVALIDHNDL;                                                             \
  checkNotify(c->kind == ENG_LAYER_BASE ? static_cast<Cursor *>(c) : baseOf(c))
/* An empty slot answers ENGERR_NOTSUPPORTED (as an ENGRESULT, so both arms
 * of the conditional have one type). */
#define CALL(c, S_, T_, ...)                                                                                 \
  (c->methods->slot[S_] ? slotOf<T_>(c, S_)(c, __VA_ARGS__) : ENGRESULT{ENGERR_NOTSUPPORTED})
#define CALL0(c, S_, T_) (c->methods->slot[S_] ? slotOf<T_>(c, S_)(c) : ENGRESULT{ENGERR_NOTSUPPORTED})

inline std::string str(const char *s) { return s ? std::string(s) : std::string(); }
inline bool writable(const std::string &path) { return access(path.c_str(), W_OK) == 0; }
/* 0 is the default database (the working directory). */
inline bool knownDb(ENGDB db) { return db == 0 || st().databases.count(db); }
inline bool isDbase(const Table &t) { return t.driver && std::string(t.driver->name()) == ENG_DRV_DBASE; }

/* Opens a base cursor on a table of a database (EngOpenTable, list tables). */
ENGRESULT openCursor(ENGDB db, const char *table, const char *driverType, const char *indexName,
                     const char *indexTag, uint16_t indexId, uint16_t openMode, uint16_t shareMode,
                     uint16_t xltMode, ENGCUR *out);
/* Opens the cursor of its own on a table just made at path (a temporary
 * table, a private query answer): exclusive, in record order, and the
 * table removed when the cursor closes. A table that does not open, or
 * whose records the record buffer cannot hold, is removed at once (by
 * `owner`, the driver that made it, when there is one). */
ENGRESULT openTemporaryCursor(const std::string &path, const char *driverType, TableDriver *owner,
                              ENGCUR *out);
/* The folder of temporary tables and private answers: TMPDIR, else /tmp. */
std::string temporaryDir();

/* Every entry, with its public signature. */
#define KAVRO_DECLARE_ENTRY(ord, name, params, args) ENGFN_##name kv_##name;
ENG_ENTRIES(KAVRO_DECLARE_ENTRY)
#undef KAVRO_DECLARE_ENTRY

} // namespace kavro

#endif /* KAVRO_ENTRIES_INTERNAL_H */
