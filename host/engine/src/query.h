/*
 * query.h - the engine's query processor: query-by-example lines, their
 * expressions, the readable query text, and the plan that turns the lines
 * into one SQL statement (query_lines.cpp, query_sql.cpp; the entries in
 * query_entries.cpp).  The line language is documented in
 * host/engine/docs/queries.md.
 *
 * A query's lines name a table (with an occurrence number, so one table can
 * take part twice), a field, a check kind and an expression: a comma-
 * separated list of elements (calc operators, an answer name, example
 * elements that join lines, conditions).  Constants of conditions never
 * reach the SQL text: each becomes a bound parameter in the field's own
 * storage form.
 */
#ifndef KAVRO_QUERY_H
#define KAVRO_QUERY_H

#include "engine.h"

#include <sqlite3.h>

#include <string>
#include <vector>

namespace kavro {

/* ---- lines and their expressions (query_lines.cpp) --------------------- */

struct QueryLine {
  std::string table;       /* as given (1252) */
  uint16_t occurrence = 1; /* 1.. : the same table taking part again */
  std::string field;       /* field name (1252) */
  uint16_t check = ENG_CHECK_NONE;
  std::string expr; /* at most ENG_QUERY_MAXEXPR bytes */
};

/* Calc operators in their line-language order (the SUMOP numbers of the
 * system: 1 sum .. 7 var). */
enum class Calc : uint8_t { None = 0, Sum = 1, Count = 2, Min = 3, Max = 4, Average = 5, Std = 6, Var = 7 };

/* A constant of a condition as written. */
struct Literal {
  enum Kind : uint8_t { Quoted, Word, Blank } kind = Word;
  std::string text; /* Quoted: the unescaped bytes; Word: the word as written */
};

struct Element {
  enum Kind : uint8_t { CalcOp, AnswerName, Example, Condition } kind = Condition;
  Calc calc = Calc::None;
  bool countAll = false; /* "calc count all": every value, not distinct ones */
  std::string name;      /* CalcOp / AnswerName: the answer name ("" none); Example: the element */
  bool include = false;  /* Example: "!" keeps this table's records without a match */
  std::string op;        /* Condition: "=", "<>", "<", "<=", ">", ">=" */
  bool negate = false;   /* Condition: "not" */
  Literal value;
};

/* Splits an expression into its elements; ENGERR_QRYSYNTAX for one the
 * language does not have (the element's text in *bad). */
ENGRESULT parseExpression(const std::string &expr, std::vector<Element> &out, std::string *bad = nullptr);
/* A quoted literal: a double quote, the bytes with a backslash before every
 * backslash and double quote (and \n, \r for line breaks), a double quote. */
std::string quoteLiteral(const std::string &bytes);

/* A whole query as the readable text and the query files give it. */
struct QueryDoc {
  uint16_t kind = ENG_QUERYKIND_ANSWER;
  std::string answer;          /* answer table name ("" none) */
  std::vector<uint16_t> order; /* answer field numbers */
  std::vector<QueryLine> lines;
};
/* The readable text (form 80): one text line per query line. */
std::string queryText(const QueryDoc &doc);
/* Reads such a text; on error *errLine is the 1-based line. */
ENGRESULT parseQueryText(const std::string &text, QueryDoc &out, int *errLine);

/* ---- options ----------------------------------------------------------- */

struct QueryOptions {
  char decimalPoint = '.';
  char thousands = ',';
  std::string dateSeparator = "/";
  std::string language;
};

/* ---- the plan (query_sql.cpp) ------------------------------------------ */

/* One source table of a plan. */
struct PlanSource {
  std::string path;   /* full path on disk */
  bool attach = true; /* native: the file is attached; else copied into a temporary table */
  std::string schema; /* "s1" ... (attached) or "temp" */
  std::string table;  /* "kv_records" or the copy's name */
};

/* A bound constant: the value in the storage form of its field. */
struct PlanParam {
  FieldSpec field;
  Value value;
  bool asReal = false; /* BCD fields compare as numbers: the value is bound as a double */
  double real = 0;
};

struct Plan {
  std::vector<PlanSource> sources;
  std::vector<std::shared_ptr<Table>> tables; /* one per source, open while the plan lives */
  std::string core;                           /* SELECT ... giving the answer columns q1..qN */
  std::vector<PlanParam> params;              /* ?1 .. ?N of core */
  std::vector<FieldSpec> answer;              /* answer fields */
  std::vector<std::string> orderTerm;         /* per answer column: its ORDER BY term over qN */
  std::vector<bool> orderDefault;             /* per answer column: in the default order (checked) */
  std::vector<bool> descending;
  const ENGLDOBJ *ld = nullptr; /* the first table's driver: the answer's */
};

/* Checks the lines against their tables (in database directory dir) and
 * builds the plan.  Tables are opened for reading (a password-protected
 * native table needs the session's password). */
ENGRESULT planQuery(const std::string &dir, const QueryDoc &doc, const QueryOptions &opts, uint32_t session,
                    Plan &out);
/* Releases the plan's tables. */
void releasePlan(Plan &plan);
/* The SQL of a run: core, ordered by `order` (answer field numbers) and
 * then the default order. */
std::string planSql(const Plan &plan, const std::vector<uint16_t> &order);
/* Opens a connection for running plans: collations and the engine's SQL
 * functions (kv_bcd, kv_std, kv_var) registered. */
ENGRESULT openQueryConnection(sqlite3 **db);
/* Attaches or copies the plan's sources into the connection. */
ENGRESULT bindSources(sqlite3 *db, const Plan &plan);
/* Writes the answer (the plan's SQL) into a new native table at path,
 * which must not exist; nothing is left behind on failure. */
ENGRESULT writeAnswer(sqlite3 *db, const Plan &plan, const std::vector<uint16_t> &order,
                      const std::string &path);

} // namespace kavro

#endif /* KAVRO_QUERY_H */
