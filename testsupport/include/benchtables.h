// Set-up of the benchmarks that measure the engine and what runs on it:
// the number of rows a run asks for, a temporary folder that is the
// database of the run, tables created from a compact description
// (engtables.h), and a native table filled by SQLite itself in one
// transaction, so that a million rows take seconds and no engine code is
// part of the set-up. The set-up is not measured; a step of it that fails
// stops the program (std::abort), since no number would mean anything.
#pragma once

#include "engbind.h"
#include "engtables.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace benchtables {

// The number in the environment variable, else fallback.
inline int rowsFromEnv(const char *variable, int fallback) {
  const char *value = std::getenv(variable);
  return value ? std::atoi(value) : fallback;
}

// A temporary folder named from prefix and the database on it, removed
// with everything in it when the object goes.
struct BenchFolder {
  std::string dir;
  ENGDB db = 0;
  explicit BenchFolder(const std::string &prefix) {
    std::string tmpl = "/tmp/" + prefix + "_XXXXXX";
    if (!mkdtemp(tmpl.data())) std::abort();
    dir = tmpl;
    if (EngOpenDatabase(dir.c_str(), nullptr, 0, 1, nullptr, 0, nullptr, nullptr, &db)) std::abort();
  }
  ~BenchFolder() {
    EngCloseDatabase(&db);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  BenchFolder(const BenchFolder &) = delete;
  BenchFolder &operator=(const BenchFolder &) = delete;

  // Creates the table (anew) in the folder; its file is path(name + ".DB").
  void create(const engtest::TableDef &t) const {
    if (engtest::createTable(db, t)) std::abort();
  }
  std::string path(const std::string &name) const { return dir + "/" + name; }
};

// Fills the native table in the file with rows 1..rows in one transaction
// of SQLite's: each row's id is its number, and bind(statement, row) binds
// the values of its fields to the parameters 2..columns + 1 (the first is
// the row id). The table's indexes are written as SQLite writes them.
template <class Bind> void sqliteFill(const std::string &file, int rows, int columns, Bind bind) {
  sqlite3 *raw = nullptr;
  if (sqlite3_open(file.c_str(), &raw) != SQLITE_OK) std::abort();
  sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr);
  std::string names = "rid", values = "?";
  for (int c = 1; c <= columns; ++c) names += ", c" + std::to_string(c), values += ", ?";
  sqlite3_stmt *ins = nullptr;
  std::string sql = "INSERT INTO kv_records(" + names + ") VALUES(" + values + ")";
  if (sqlite3_prepare_v2(raw, sql.c_str(), -1, &ins, nullptr) != SQLITE_OK) std::abort();
  for (int i = 1; i <= rows; ++i) {
    sqlite3_bind_int(ins, 1, i);
    bind(ins, i);
    sqlite3_step(ins);
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(raw);
}

} // namespace benchtables
