// Services of the runtime for the transfer library: running a dialog of a
// library module, opening a table to see that it exists, table locks, the
// engine's standard language drivers and the private alias.
//
// The runtime reaches the database engine the way every client does: the
// module "KAVRO01" (already loaded by a client, else loaded here by its
// name) and its entries by ordinal. Handles are the engine's, so a client
// closes a cursor it got here with its own binding.
#include <srv.h>

#include "internal.h"

#include <eng.h>

#ifdef CVSRV_WITH_WIN
#include <windows.h>
#endif

#include <cstring>
#include <map>
#include <string>

#ifdef CVSRV_WITH_WIN
HINSTANCE srv::engineModule() {
  static HINSTANCE module = nullptr;
  if (module && GetModuleUsage(module) > 0) return module;
  module = GetModuleHandle("KAVRO01");
  if (!module) {
    HINSTANCE loaded = LoadLibrary("KAVRO01.DLL");
    module = reinterpret_cast<uintptr_t>(loaded) > 32 ? loaded : nullptr;
  }
  return module;
}

void *srv::engineEntry(uint16_t ordinal) {
  HINSTANCE module = engineModule();
  if (!module) return nullptr;
  return reinterpret_cast<void *>(GetProcAddress(module, MAKEINTRESOURCE(ordinal)));
}
#else
HINSTANCE srv::engineModule() { return nullptr; }
void *srv::engineEntry(uint16_t) { return nullptr; }
#endif

namespace {

#ifdef CVSRV_WITH_WIN

using srv::engineModule;

// The runtime's own database handle of each session, opened for locks
// asked without one.
std::map<SRVSESSION *, ENGDB> &ownDatabases() {
  static std::map<SRVSESSION *, ENGDB> dbs;
  return dbs;
}

#endif

} // namespace

extern "C" {

int SrvRunDialog(HINSTANCE instance, uint16_t reserved, uint16_t templateId, HWND owner, SRVDLGPROC proc,
                 intptr_t lParam) {
  (void)reserved;
#ifdef CVSRV_WITH_WIN
  return DialogBoxParam(instance, MAKEINTRESOURCE(templateId), owner, proc, lParam);
#else
  (void)instance, (void)templateId, (void)owner, (void)proc, (void)lParam;
  return -1;
#endif
}

uint16_t SrvOpenTable(SRVSESSION *session, const char *fullName, const char *driverType, uint16_t reserved,
                      uint32_t *database, void **cursor, uint16_t flags) {
  (void)session, (void)reserved, (void)flags;
  if (database) *database = 0;
  if (cursor) *cursor = nullptr;
  if (!fullName || !*fullName || !database || !cursor) return SRVERR_FAILED;
#ifdef CVSRV_WITH_WIN
  auto openDb = ENGINE_ENTRY(EngOpenDatabase);
  auto closeDb = ENGINE_ENTRY(EngCloseDatabase);
  auto openTable = ENGINE_ENTRY(EngOpenTable);
  if (!openDb || !closeDb || !openTable) return engineModule() ? ENGERR_NOTSUPPORTED_ORD : ENGERR_NOENGINE;
  ENGDB db = 0;
  if (uint16_t rc = openDb(nullptr, nullptr, 0, 1, nullptr, 0, nullptr, nullptr, &db)) return rc;
  char name[SRV_MAXPATH] = {0};
  std::strncpy(name, fullName, sizeof name - 1);
  SrvNameToEngine(name, name);
  ENGCUR cur = nullptr;
  uint16_t rc = openTable(db, name, driverType, nullptr, nullptr, 0, ENG_OPEN_READONLY, ENG_SHARE_SHARED,
                          ENG_XLT_FIELD, 0, nullptr, &cur);
  if (rc) {
    closeDb(&db);
    return rc;
  }
  *database = db;
  *cursor = cur;
  return 0;
#else
  return SRVERR_FAILED;
#endif
}

uint16_t SrvLockTable(SRVSESSION *session, const char *table, uint32_t database, const char *driverType,
                      uint16_t lockKind, uint16_t reserved) {
  (void)reserved;
  if (!table || !*table) return SRVERR_FAILED;
#ifdef CVSRV_WITH_WIN
  if (!session) session = SrvDefaultSession();
  ENGDB db = database;
  if (!db) {
    ENGDB &own = ownDatabases()[session];
    if (!own) {
      auto openDb = ENGINE_ENTRY(EngOpenDatabase);
      if (!openDb) return ENGERR_NOENGINE;
      if (uint16_t rc = openDb(nullptr, nullptr, 0, 1, nullptr, 0, nullptr, nullptr, &own)) {
        own = 0;
        return rc;
      }
    }
    db = own;
  }
  if (lockKind) {
    auto lock = ENGINE_ENTRY(EngLockTable);
    if (!lock) return ENGERR_NOENGINE;
    return lock(db, table, driverType, ENG_WRITELOCK);
  }
  auto unlock = ENGINE_ENTRY(EngUnlockTable);
  if (!unlock) return ENGERR_NOENGINE;
  return unlock(db, table, driverType, ENG_WRITELOCK);
#else
  (void)session, (void)database, (void)driverType, (void)lockKind;
  return SRVERR_FAILED;
#endif
}

const char *SrvPrivateAlias(SRVSESSION *session) {
  return SrvAliasDirectory(session ? session : SrvDefaultSession(), "PRIV") ? "PRIV" : "";
}

const void *SrvDefaultLangDriver(void) {
#ifdef CVSRV_WITH_WIN
  auto defaultLd = ENGINE_ENTRY(EngDefaultLd);
  ENGLD ld = nullptr;
  if (!defaultLd || defaultLd(&ld)) return nullptr;
  return ld;
#else
  return nullptr;
#endif
}

const void *SrvAltLangDriver(void) {
#ifdef CVSRV_WITH_WIN
  // The OEM driver of the standard pair goes by the name "intl".
  auto byName = ENGINE_ENTRY(EngLdByName);
  ENGLD ld = nullptr;
  if (!byName || byName("intl", &ld)) return nullptr;
  return ld;
#else
  return nullptr;
#endif
}

} // extern "C"
