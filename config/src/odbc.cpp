/*
 * odbc.cpp - the driver manager's entries, found by name in libodbc.so.2
 * (see odbc.h).  The published ODBC types and constants are spelled out
 * here, so this file needs no ODBC header: directions SQL_FETCH_FIRST (2)
 * and SQL_FETCH_NEXT (1); SQL_SUCCESS (0) and SQL_SUCCESS_WITH_INFO (1)
 * deliver an item, SQL_NO_DATA (100) ends a list, anything else stops it.
 */
#include "odbc.h"

#include <dlfcn.h>

#include <cstdlib>

namespace kavrocfg::odbc {

namespace {

typedef short SQLRETURN;
typedef void *SQLHANDLE;
typedef short SQLSMALLINT;
typedef unsigned short SQLUSMALLINT;
typedef int SQLINTEGER;

constexpr SQLSMALLINT kHandleEnv = 1, kHandleDbc = 2;
constexpr SQLUSMALLINT kFetchFirst = 2, kFetchNext = 1;
// This attribute and the value 3 declare ODBC 3 behaviour. The value is a long because it travels
// inside a pointer argument.
constexpr SQLINTEGER kAttrOdbcVersion = 200;
constexpr long kOdbc3 = 3;
constexpr SQLUSMALLINT kInfoDmVersion = 171;
constexpr SQLSMALLINT kBufferSize = 256;

typedef SQLRETURN (*AllocHandleFn)(SQLSMALLINT, SQLHANDLE, SQLHANDLE *);
typedef SQLRETURN (*FreeHandleFn)(SQLSMALLINT, SQLHANDLE);
typedef SQLRETURN (*SetEnvAttrFn)(SQLHANDLE, SQLINTEGER, void *, SQLINTEGER);
// SQLDrivers and SQLDataSources share this signature: a direction, then two text buffers, each
// with its size and returned length.
typedef SQLRETURN (*ListFn)(SQLHANDLE, SQLUSMALLINT, unsigned char *, SQLSMALLINT, SQLSMALLINT *,
                            unsigned char *, SQLSMALLINT, SQLSMALLINT *);
typedef SQLRETURN (*GetInfoFn)(SQLHANDLE, SQLUSMALLINT, void *, SQLSMALLINT, SQLSMALLINT *);

bool delivers(SQLRETURN r) { return r == 0 || r == 1; }

// A missing library and a missing entry both give null, so callers need just one test and work
// without a successful Load.
template <class F> F entry(void *lib, const char *name) {
  return lib ? reinterpret_cast<F>(dlsym(lib, name)) : nullptr;
}

} // namespace

DriverManager::~DriverManager() {
  if (env_)
    if (auto freeHandle = entry<FreeHandleFn>(lib_, "SQLFreeHandle")) freeHandle(kHandleEnv, env_);
}

/* Loaded once and kept: the driver manager and its drivers keep caches of
 * their own for the life of the process. */
bool DriverManager::Load() {
  // The static makes dlopen run once per process for all managers. A failed attempt is remembered
  // as well and is not repeated.
  static void *library = dlopen(kDriverManager, RTLD_NOW | RTLD_LOCAL);
  lib_ = library;
  return lib_ != nullptr;
}

// The environment is made on first use and then kept until the destructor. Load has to come first,
// because the entries are looked up through lib_.
bool DriverManager::environment() {
  if (env_) return true;
  auto alloc = entry<AllocHandleFn>(lib_, "SQLAllocHandle");
  auto setAttr = entry<SetEnvAttrFn>(lib_, "SQLSetEnvAttr");
  if (!alloc || !setAttr || !delivers(alloc(kHandleEnv, nullptr, &env_))) {
    // Resetting the handle lets a later call try again and keeps the destructor from freeing a
    // handle that was never delivered.
    env_ = nullptr;
    return false;
  }
  // The version must be set before a connection handle is allocated. The number itself is passed
  // in the pointer, not its address.
  setAttr(env_, kAttrOdbcVersion, reinterpret_cast<void *>(kOdbc3), 0);
  return true;
}

std::vector<std::string> DriverManager::Drivers() {
  std::vector<std::string> out;
  auto list = entry<ListFn>(lib_, "SQLDrivers");
  if (!list || !environment()) return out;
  unsigned char description[kBufferSize], attributes[kBufferSize];
  SQLSMALLINT n1 = 0, n2 = 0;
  // The first call starts the list over and later ones continue it. Both buffers are reused on
  // each pass, so the text is copied into the vector at once.
  for (SQLUSMALLINT dir = kFetchFirst;
       delivers(list(env_, dir, description, kBufferSize, &n1, attributes, kBufferSize, &n2));
       dir = kFetchNext)
    out.emplace_back(reinterpret_cast<char *>(description));
  return out;
}

std::vector<std::pair<std::string, std::string>> DriverManager::DataSources() {
  std::vector<std::pair<std::string, std::string>> out;
  auto list = entry<ListFn>(lib_, "SQLDataSources");
  if (!list || !environment()) return out;
  unsigned char name[kBufferSize], description[kBufferSize];
  SQLSMALLINT n1 = 0, n2 = 0;
  for (SQLUSMALLINT dir = kFetchFirst;
       delivers(list(env_, dir, name, kBufferSize, &n1, description, kBufferSize, &n2)); dir = kFetchNext)
    out.emplace_back(reinterpret_cast<char *>(name), reinterpret_cast<char *>(description));
  return out;
}

int DriverManager::MajorVersion() {
  auto alloc = entry<AllocHandleFn>(lib_, "SQLAllocHandle");
  auto freeHandle = entry<FreeHandleFn>(lib_, "SQLFreeHandle");
  auto info = entry<GetInfoFn>(lib_, "SQLGetInfo");
  if (!alloc || !freeHandle || !info || !environment()) return 0;
  // The version is asked on a connection handle that is never connected, because the driver
  // manager answers this item itself.
  SQLHANDLE dbc = nullptr;
  if (!delivers(alloc(kHandleDbc, env_, &dbc))) return 0;
  char version[64] = {};
  SQLSMALLINT n = 0;
  // atoi stops at the dot, so "03.52" gives 3.
  int major = delivers(info(dbc, kInfoDmVersion, version, sizeof version, &n)) ? std::atoi(version) : 0;
  // The connection handle has to go before the environment it belongs to, which the destructor
  // frees later.
  freeHandle(kHandleDbc, dbc);
  return major;
}

} // namespace kavrocfg::odbc
