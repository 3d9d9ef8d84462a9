// The library's short forms of the host runtime's transfer services: the
// progress dialog run, the existence check of a table, table locks, the
// standard language drivers and the private alias.
#include "internal.h"

namespace tran {

int RunDialog(HWND owner, unsigned templateId, DLGPROC proc, LPARAM param) {
  return SrvRunDialog(instance(), 0, uint16_t(templateId), owner, proc, param);
}

uint16_t OpenTableChecked(const std::string &fullName, const char *driver, ENGDB *db, ENGCUR *cur) {
  void *cursor = nullptr;
  uint32_t database = 0;
  uint16_t rc = SrvOpenTable(SrvDefaultSession(), fullName.c_str(), driver, 0, &database, &cursor, 1);
  *db = rc ? 0 : database;
  *cur = rc ? nullptr : static_cast<ENGCUR>(cursor);
  return rc;
}

uint16_t LockTable(ENGDB db, const std::string &table, const std::string &driver, uint16_t kind) {
  // The lock is taken for the database the copy runs in.
  return SrvLockTable(SrvDefaultSession(), table.c_str(), db, driver.empty() ? nullptr : driver.c_str(),
                      kind ? 2 : 0, 0);
}

ENGLD DefaultLangDriver() { return static_cast<ENGLD>(SrvDefaultLangDriver()); }
ENGLD AltLangDriver() { return static_cast<ENGLD>(SrvAltLangDriver()); }

std::string PrivateAlias(SRVSESSION *s) { return SrvPrivateAlias(s); }

} // namespace tran
