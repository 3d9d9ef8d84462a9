/*
 * odbc.h - the ODBC driver manager as the new-driver command uses it: the
 * installed ODBC drivers (SQLDrivers), the data sources with their drivers
 * (SQLDataSources) and the driver manager's version.
 *
 * The driver manager is unixODBC's library libodbc.so.2, loaded at run
 * time by its soname, so the dynamic loader takes it from the system
 * library path and never from the current directory; it stays loaded for
 * the rest of the process.  Its entries are
 * looked up by name; a missing entry lists nothing.  Which odbcinst.ini
 * and odbc.ini it reads is the driver manager's business (ODBCSYSINI,
 * ODBCINI).
 */
#ifndef KAVROCFG_ODBC_H
#define KAVROCFG_ODBC_H

#include <string>
#include <utility>
#include <vector>

namespace kavrocfg::odbc {

constexpr const char *kDriverManager = "libodbc.so.2";

class DriverManager {
 public:
  DriverManager() = default;
  ~DriverManager();
  DriverManager(const DriverManager &) = delete;
  DriverManager &operator=(const DriverManager &) = delete;

  bool Load();
  bool Loaded() const { return lib_ != nullptr; }
  /* Descriptions of the installed drivers, in the manager's order. */
  std::vector<std::string> Drivers();
  /* (data source name, driver description) of every data source. */
  std::vector<std::pair<std::string, std::string>> DataSources();
  /* The major version of the driver manager (SQL_DM_VER), 0 when unknown. */
  int MajorVersion();

 private:
  void *lib_ = nullptr;
  void *env_ = nullptr;
  bool environment();
};

} // namespace kavrocfg::odbc

#endif /* KAVROCFG_ODBC_H */
