// Stand-ins for host runtime services the transfer library needs and the
// host runtime (srv.h) does not offer yet: running a modal dialog of the
// library, opening a table to see whether it exists, table locks, the
// default and alternate language drivers and the private alias. Each does
// what the callers rely on and nothing more; they move to the runtime when
// it offers them.
#include "internal.h"

#include <cstring>

namespace tran {

int RunDialog(HWND owner, unsigned templateId, DLGPROC proc, LPARAM param) {
  return DialogBoxParam(instance(), MAKEINTRESOURCE(templateId), owner, proc, param);
}

uint16_t OpenTableChecked(const std::string& fullName, const char* driver, ENGDB* db, ENGCUR* cur) {
  *db = 0;
  *cur = nullptr;
  if (uint16_t rc = EngOpenDatabase(nullptr, nullptr, 0, 1, nullptr, 0, nullptr, nullptr, db)) return rc;
  std::string name = toEngine(fullName);
  uint16_t rc = EngOpenTable(*db, name.c_str(), driver, nullptr, nullptr, 0, ENG_OPEN_READONLY, ENG_SHARE_SHARED,
                             ENG_XLT_FIELD, 0, nullptr, cur);
  if (rc) {
    EngCloseDatabase(db);
    *db = 0;
    *cur = nullptr;
  }
  return rc;
}

uint16_t LockTable(ENGDB db, const std::string& table, const std::string& driver, uint16_t kind) {
  if (kind) return EngLockTable(db, table.c_str(), driver.empty() ? nullptr : driver.c_str(), kind);
  return EngUnlockTable(db, table.c_str(), driver.empty() ? nullptr : driver.c_str(), ENG_WRITELOCK);
}

ENGLD DefaultLangDriver() {
  ENGLD ld = nullptr;
  if (EngDefaultLd(&ld)) return nullptr;
  return ld;
}

ENGLD AltLangDriver() {
  // The alternate standard driver is the OEM one of the default's pair.
  ENGLD ld = nullptr;
  if (EngLdByName("intl", &ld)) return nullptr;
  return ld;
}

std::string PrivateAlias(SRVSESSION* s) {
  // The alias "PRIV" when the session has one; else "" and the
  // specification tables are looked for in the working directory.
  return SrvAliasDirectory(s, "PRIV") ? "PRIV" : "";
}

}  // namespace tran
