// Answers as text rows, for the tests of queries and summary answers: the
// records of an engine cursor or table, and the rows of a hand-written
// SQLite statement, both as one string per value ("<blank>" for a blank,
// integers in decimal, floats with six decimals), so an answer of the
// engine can be compared with the same question asked of SQLite.
#pragma once

#include "engtest.h"

#include <sqlite3.h>

#include <cstdio>
#include <string>
#include <vector>

namespace engtest {

using Rows = std::vector<std::vector<std::string>>;

inline std::string fmtReal(double d) {
  char b[64];
  std::snprintf(b, sizeof b, "%.6f", d);
  return b;
}

// Every record of a cursor from its start.
inline Rows cursorRows(ENGCUR c) {
  Rows out;
  CURPROPS p{};
  EXPECT_EQ(EngGetCurProps(c, &p), 0);
  std::vector<FLDDESC> d(p.fieldCount);
  EXPECT_EQ(EngGetFieldDescs(c, d.data()), 0);
  EXPECT_EQ(EngMoveToStart(c), 0);
  std::vector<uint8_t> buf(p.recordSize + 16);
  while (EngNextRecord(c, 0, buf.data(), nullptr) == 0) {
    std::vector<std::string> row;
    for (const FLDDESC &f : d) {
      uint8_t v[512] = {0};
      uint16_t blank = 0;
      EXPECT_EQ(EngGetFieldValue(c, f.fieldNum, buf.data(), v, &blank), 0);
      if (blank) {
        row.push_back("<blank>");
        continue;
      }
      switch (f.type) {
      case ENG_FLD_ZSTRING: row.push_back(reinterpret_cast<char *>(v)); break;
      case ENG_FLD_INT16:
      case ENG_FLD_BOOL: {
        int16_t x;
        std::memcpy(&x, v, 2);
        row.push_back(std::to_string(x));
        break;
      }
      case ENG_FLD_INT32:
      case ENG_FLD_DATE:
      case ENG_FLD_TIME: {
        int32_t x;
        std::memcpy(&x, v, 4);
        row.push_back(std::to_string(x));
        break;
      }
      case ENG_FLD_FLOAT:
      case ENG_FLD_TIMESTAMP: {
        double x;
        std::memcpy(&x, v, 8);
        row.push_back(fmtReal(x));
        break;
      }
      case ENG_FLD_BCD: {
        double x = 0;
        EngBcdToDouble(reinterpret_cast<const ENGBCD *>(v), &x);
        row.push_back(fmtReal(x));
        break;
      }
      default: row.push_back("?");
      }
    }
    out.push_back(row);
  }
  return out;
}

// Every record of a table of a database.
inline Rows tableRows(ENGDB db, const std::string &name) {
  ENGCUR c = nullptr;
  EXPECT_EQ(openTable(db, name, &c), 0) << name;
  if (!c) return {};
  Rows r = cursorRows(c);
  EngCloseCursor(&c);
  return r;
}

// The rows of a statement on a SQLite connection.
inline Rows sqliteRows(sqlite3 *db, const std::string &sql) {
  Rows out;
  sqlite3_stmt *s = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr), SQLITE_OK)
      << sql << ": " << sqlite3_errmsg(db);
  while (s && sqlite3_step(s) == SQLITE_ROW) {
    std::vector<std::string> row;
    for (int i = 0; i < sqlite3_column_count(s); ++i) {
      switch (sqlite3_column_type(s, i)) {
      case SQLITE_NULL: row.push_back("<blank>"); break;
      case SQLITE_INTEGER: row.push_back(std::to_string(sqlite3_column_int64(s, i))); break;
      case SQLITE_FLOAT: row.push_back(fmtReal(sqlite3_column_double(s, i))); break;
      default: row.push_back(reinterpret_cast<const char *>(sqlite3_column_text(s, i)));
      }
    }
    out.push_back(row);
  }
  sqlite3_finalize(s);
  return out;
}

} // namespace engtest
