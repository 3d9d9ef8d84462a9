/*
 * filter_sql.h - a cursor's filter trees (engfilter.h) as one condition of
 * the statements that read a native table's order (native_order.h), so
 * that a filtered cursor walks, counts and seeks through SQLite like an
 * unfiltered one, holding no more of the table than the records around its
 * position (filter_sql.cpp).
 *
 * A condition is SQL over the columns of kv_records (c1 ... cN) with '?'
 * parameters for every value the trees carry: no value of a tree is ever
 * part of the statement's text.  A tree whose answer SQLite would not give
 * exactly as the engine's evaluator (filter_eval.cpp) does is not compiled;
 * a cursor with such a tree among its active filters keeps the engine's own
 * order and evaluates its trees there, record by record.
 */
#ifndef KAVRO_FILTER_SQL_H
#define KAVRO_FILTER_SQL_H

#include "engine.h"

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kavro {

/* A value bound to a condition's parameter. */
struct SqlParam {
  enum Kind : uint8_t { Int, Real, Text } kind = Int;
  int64_t i = 0;
  double r = 0;
  std::string t; /* the table's character set */
};

/* The active filters of a cursor as one condition. */
struct SqlFilter {
  std::string where;            /* over c1 ... cN; true for the records every filter passes */
  std::vector<SqlParam> params; /* one per '?' of where, in order */
  uint64_t serial = 0;          /* one per compile: the file's orders made for it are known by it */
  uint64_t restructVersion = 0; /* the table's structure it was compiled for */
};

/* One tree as a condition (where, with its parameters appended to params);
 * false when it cannot be given exactly (the engine's evaluator then
 * decides). */
bool compileFilterTree(const Table &t, const std::vector<uint8_t> &tree, std::string &where,
                       std::vector<SqlParam> &params);

/* Every active filter of the cursor as one condition; null when none is
 * active or one of them cannot be compiled. */
std::shared_ptr<const SqlFilter> compileCursorFilters(const Cursor &c);

/* The order the cursor moves in under its compiled filters (the file's
 * order of its index, seeing only matching records), or null where the
 * engine keeps the order and evaluates the filters itself. */
FileOrder *filteredFileOrder(const Cursor *c);

/* Binds the parameters to statement parameters after+1, after+2, ...;
 * returns the last one bound (after when there are none). */
int bindSqlParams(sqlite3_stmt *s, int after, const std::vector<SqlParam> &params);

/* The SQL functions conditions call (arithmetic, compares of computed
 * numbers, the partial text compare), on a connection. */
void registerFilterFunctions(sqlite3 *db);

/* Whether a connection accepts the condition (a statement over it prepares). */
bool filterPrepares(sqlite3 *db, const SqlFilter &f);

} // namespace kavro

#endif /* KAVRO_FILTER_SQL_H */
