/*
 * filter_sql.cpp - filter trees compiled to conditions of the native
 * order's statements (filter_sql.h).
 *
 * Each node becomes an SQL expression whose value is the node's value as
 * the engine's evaluator (filter_eval.cpp) computes it on the record:
 *   - a field is its column: NULL is blank; numbers, dates, times and
 *     timestamps are INTEGER or REAL, which SQLite compares exactly as the
 *     doubles the evaluator makes of them; a text (stored as BLOB) is
 *     CAST(cN AS TEXT) and compares under the collation of the table's
 *     language driver, the one its indexes are ordered by; a logical is
 *     (cN <> 0); bytes and blobs are always blank (NULL);
 *   - a constant is a parameter (a text, a number as REAL, a logical 0/1);
 *   - the kind of every node (number, text, logical or always blank) is
 *     known from the tree, so mixed kinds, which never order, compile to
 *     their fixed answers;
 *   - compares are NULL-aware: EQ is IS (two blanks equal), NE IS NOT,
 *     GT/LT/GE/LE COALESCE(..., 0) (false with a blank); a logical
 *     operand counts only when it is a true logical;
 *   - arithmetic, and compares of its results, are the SQL functions
 *     kv_arith, kv_neg and kv_cmp, which call the evaluator's own rules:
 *     SQLite's operators divide integers as integers, take the modulo of
 *     integers only and turn NaN into NULL, where the evaluator computes in
 *     doubles; a NaN travels between these functions as the text 'nan';
 *   - the partial compare is kv_prefix, the evaluator's case-blind test.
 * Values are placed into the text as markers while a tree is compiled and
 * become '?' parameters in the order the finished text names them (an
 * expression named twice binds its values twice).
 *
 * Not compiled (the engine's own order and evaluator decide): trees that
 * read a BCD field (SQLite holds the 34-byte value as a BLOB it cannot
 * compute with), a NaN constant (SQLite would bind it as NULL), trees
 * deeper than kMaxDepth and conditions SQLite refuses to prepare.
 * Compiled conditions assume the file's columns hold what the driver
 * writes (integers of the field's width, REALs, texts without zero bytes).
 */
#include "filter_sql.h"

#include "filter_tree.h"

#include <atomic>
#include <cmath>
#include <cstring>

namespace kavro {

namespace {

std::atomic<uint64_t> g_serial{0};

constexpr int kMaxDepth = 100;              /* tree levels compiled (SQLite's expressions nest 1000 deep) */
constexpr size_t kMaxSql = size_t{1} << 20; /* bytes of a condition */
constexpr char kMark = '\x01';              /* a parameter's marker in the text being built */
const char *const kNan = "nan";             /* a NaN between the arithmetic functions */

enum class Kind { Blank, Num, Text, Bool };

struct Expr {
  std::string sql; /* the value; NULL for blank */
  std::string raw; /* a text's bytes as stored (the column itself, or the parameter) */
  Kind kind = Kind::Blank;
  bool maybeBlank = false; /* may be NULL on a record */
  bool maybeNan = false;   /* may be the NaN marker (a result of arithmetic) */
};

Expr blank() { return Expr{"NULL", "NULL", Kind::Blank, true, false}; }
Expr logical(std::string sql) { return Expr{sql, sql, Kind::Bool, false, false}; }

const char *opSql(uint16_t op) {
  switch (op) {
  case FOP_EQ: return "3";
  case FOP_NE: return "4";
  case FOP_GT: return "5";
  case FOP_LT: return "6";
  case FOP_GE: return "7";
  case FOP_LE: return "8";
  case FOP_ADD: return "16";
  case FOP_SUB: return "17";
  case FOP_MUL: return "18";
  case FOP_DIV: return "19";
  default: return "20"; /* FOP_MOD */
  }
}

class Compiler {
 public:
  Compiler(const Table &table, const FilterTree &t, std::vector<SqlParam> &params)
      : table_(table), t_(t), params_(params), collate_(" COLLATE " + collationName(table.ld, false)) {}

  bool ok() const { return ok_; }

  /* The node's truth: 1 only where it is a true logical, never NULL. */
  std::string truth(const Expr &e) const {
    if (e.kind != Kind::Bool) return "0";
    return e.maybeBlank ? "COALESCE(" + e.sql + ", 0)" : e.sql;
  }

  Expr node(size_t n, int depth) {
    if (!ok_ || depth > kMaxDepth) {
      ok_ = false;
      return blank();
    }
    uint16_t cls = t_.w(n, FN_OFF_CLASS), op = t_.w(n, FN_OFF_OP);
    switch (cls) {
    case FNC_FIELD: return field(t_.w(n, FN_FIELD_NUMBER));
    case FNC_CONST: return constant(n);
    case FNC_UNARY: return unary(op, node(t_.w(n, FN_UNARY_OPERAND), depth + 1));
    case FNC_COMPARE: {
      Expr a = node(t_.w(n, FN_COMPARE_LEFT), depth + 1), b = node(t_.w(n, FN_COMPARE_RIGHT), depth + 1);
      if (a.kind != Kind::Text || b.kind != Kind::Text) return compare(FOP_EQ, a, b);
      SqlParam len;
      len.i = t_.w(n, FN_COMPARE_LENGTH);
      std::string test = "kv_prefix(" + a.raw + ", " + b.raw + ", " + param(std::move(len)) + ")";
      if (!a.maybeBlank && !b.maybeBlank) return logical(test);
      return logical("COALESCE(" + test + ", " + bothBlank(a, b) + ")");
    }
    default: { /* FNC_BINARY */
      Expr a = node(t_.w(n, FN_BINARY_LEFT), depth + 1), b = node(t_.w(n, FN_BINARY_RIGHT), depth + 1);
      if (op == FOP_AND || op == FOP_OR)
        return logical("(" + truth(a) + (op == FOP_AND ? " AND " : " OR ") + truth(b) + ")");
      if (op >= FOP_EQ && op <= FOP_LE) return compare(op, a, b);
      if (a.kind != Kind::Num || b.kind != Kind::Num) return blank();
      return Expr{"kv_arith(" + std::string(opSql(op)) + ", " + a.sql + ", " + b.sql + ")", "", Kind::Num,
                  true, true};
    }
    }
  }

 private:
  std::string param(SqlParam p) {
    params_.push_back(std::move(p));
    return std::string(1, kMark) + std::to_string(params_.size() - 1) + kMark;
  }

  Expr field(uint16_t f) {
    if (f < 1 || f > table_.fields.size()) return blank();
    std::string col = "c" + std::to_string(f);
    switch (table_.fields[f - 1].type) {
    case ENG_FLD_ZSTRING: return Expr{"CAST(" + col + " AS TEXT)", col, Kind::Text, true, false};
    case ENG_FLD_BOOL: return Expr{"(" + col + " <> 0)", col, Kind::Bool, true, false};
    case ENG_FLD_INT16:
    case ENG_FLD_UINT16:
    case ENG_FLD_INT32:
    case ENG_FLD_UINT32:
    case ENG_FLD_DATE:
    case ENG_FLD_TIME:
    case ENG_FLD_FLOAT:
    case ENG_FLD_FLOATIEEE:
    case ENG_FLD_TIMESTAMP: return Expr{col, col, Kind::Num, true, false};
    case ENG_FLD_BCD: ok_ = false; return blank();
    default: return blank(); /* bytes and blobs read as blank */
    }
  }

  Expr constant(size_t n) {
    FilterVal v = filterConstant(t_, n);
    SqlParam p;
    switch (v.kind) {
    case FilterVal::Text: {
      p.kind = SqlParam::Text;
      p.t = v.text;
      std::string at = param(std::move(p));
      return Expr{at, at, Kind::Text, false, false};
    }
    case FilterVal::Bool: p.i = v.truth ? 1 : 0; return logical(param(std::move(p)));
    case FilterVal::Num: {
      if (std::isnan(v.num)) {
        ok_ = false;
        return blank();
      }
      p.kind = SqlParam::Real;
      p.r = v.num;
      std::string at = param(std::move(p));
      return Expr{at, at, Kind::Num, false, false};
    }
    default: return blank();
    }
  }

  Expr unary(uint16_t op, const Expr &a) {
    switch (op) {
    case FOP_ISBLANK: return logical(isBlank(a));
    case FOP_NOTBLANK: return logical("(NOT " + isBlank(a) + ")");
    case FOP_NOT: return logical("(NOT " + truth(a) + ")");
    default: /* FOP_MINUS */
      if (a.kind != Kind::Num) return blank();
      return Expr{a.maybeNan ? "kv_neg(" + a.sql + ")" : "(-" + a.sql + ")", "", Kind::Num, a.maybeBlank,
                  a.maybeNan};
    }
  }

  static std::string isBlank(const Expr &e) {
    if (e.kind == Kind::Blank) return "1";
    return e.maybeBlank ? "(" + e.sql + " IS NULL)" : "0";
  }
  static std::string bothBlank(const Expr &a, const Expr &b) {
    return "(" + isBlank(a) + " AND " + isBlank(b) + ")";
  }

  Expr compare(uint16_t op, const Expr &a, const Expr &b) {
    if (a.kind == Kind::Blank || b.kind == Kind::Blank || a.kind != b.kind) {
      /* No order: equal only when both are blank. */
      if (op == FOP_EQ) return logical(bothBlank(a, b));
      if (op == FOP_NE) return logical("(NOT " + bothBlank(a, b) + ")");
      return logical("0");
    }
    if (a.maybeNan || b.maybeNan)
      return logical("kv_cmp(" + std::string(opSql(op)) + ", " + a.sql + ", " + b.sql + ")");
    std::string l = a.kind == Kind::Text ? a.sql + collate_ : a.sql;
    if (op == FOP_EQ) return logical("(" + l + " IS " + b.sql + ")");
    if (op == FOP_NE) return logical("(" + l + " IS NOT " + b.sql + ")");
    const char *sym = op == FOP_GT ? " > " : op == FOP_LT ? " < " : op == FOP_GE ? " >= " : " <= ";
    std::string test = l + sym + b.sql;
    return logical(a.maybeBlank || b.maybeBlank ? "COALESCE(" + test + ", 0)" : "(" + test + ")");
  }

  const Table &table_;
  const FilterTree &t_;
  std::vector<SqlParam> &params_;
  std::string collate_;
  bool ok_ = true;
};

/* The markers of a finished text as '?', the parameters in their order. */
void placeParams(const std::string &marked, const std::vector<SqlParam> &made, std::string &where,
                 std::vector<SqlParam> &params) {
  where.reserve(where.size() + marked.size());
  for (size_t i = 0; i < marked.size(); ++i) {
    if (marked[i] != kMark) {
      where += marked[i];
      continue;
    }
    size_t end = marked.find(kMark, i + 1);
    params.push_back(made[std::stoul(marked.substr(i + 1, end - i - 1))]);
    where += '?';
    i = end;
  }
}

/* ---- the SQL functions ----------------------------------------------------- */

FilterVal numberArg(sqlite3_value *v) {
  FilterVal x;
  switch (sqlite3_value_type(v)) {
  case SQLITE_NULL: return x;
  case SQLITE_TEXT: /* the NaN marker */
    x.kind = FilterVal::Num;
    x.num = std::nan("");
    return x;
  default:
    x.kind = FilterVal::Num;
    x.num = sqlite3_value_double(v);
    return x;
  }
}

void numberResult(sqlite3_context *ctx, const FilterVal &v) {
  if (v.kind != FilterVal::Num)
    sqlite3_result_null(ctx);
  else if (std::isnan(v.num))
    sqlite3_result_text(ctx, kNan, -1, SQLITE_STATIC);
  else
    sqlite3_result_double(ctx, v.num);
}

void fnArith(sqlite3_context *ctx, int, sqlite3_value **argv) {
  auto op = static_cast<uint16_t>(sqlite3_value_int(argv[0]));
  numberResult(ctx, filterArith(op, numberArg(argv[1]), numberArg(argv[2])));
}

void fnNeg(sqlite3_context *ctx, int, sqlite3_value **argv) {
  FilterVal v = numberArg(argv[0]);
  if (v.kind == FilterVal::Num) v.num = -v.num;
  numberResult(ctx, v);
}

void fnCmp(sqlite3_context *ctx, int, sqlite3_value **argv) {
  auto op = static_cast<uint16_t>(sqlite3_value_int(argv[0]));
  FilterVal r = filterCompare(op, numberArg(argv[1]), numberArg(argv[2]), nullptr);
  sqlite3_result_int(ctx, filterTrue(r) ? 1 : 0);
}

void fnPrefix(sqlite3_context *ctx, int, sqlite3_value **argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  auto bytes = [](sqlite3_value *v, size_t &n) {
    const char *p = static_cast<const char *>(sqlite3_value_blob(v));
    n = p ? strnlen(p, static_cast<size_t>(sqlite3_value_bytes(v))) : 0;
    return p ? p : "";
  };
  size_t an = 0, bn = 0;
  const char *a = bytes(argv[0], an), *b = bytes(argv[1], bn);
  auto len = static_cast<size_t>(std::max<sqlite3_int64>(0, sqlite3_value_int64(argv[2])));
  sqlite3_result_int(ctx, filterPrefixEqual(a, an, b, bn, len) ? 1 : 0);
}

} // namespace

bool compileFilterTree(const Table &t, const std::vector<uint8_t> &tree, std::string &where,
                       std::vector<SqlParam> &params) {
  FilterTree ft{};
  if (!filterTreeHeader(tree.data(), tree.size(), ft)) return false;
  std::vector<SqlParam> made;
  Compiler c(t, ft, made);
  std::string marked = c.truth(c.node(0, 0));
  if (!c.ok() || marked.size() > kMaxSql) return false;
  placeParams(marked, made, where, params);
  return true;
}

std::shared_ptr<const SqlFilter> compileCursorFilters(const Cursor &c) {
  if (!c.table) return nullptr;
  auto f = std::make_shared<SqlFilter>();
  for (const CursorFilter &cf : c.filters) {
    if (!cf.active) continue;
    std::string where;
    if (!compileFilterTree(*c.table, cf.tree, where, f->params)) return nullptr;
    f->where += (f->where.empty() ? "(" : " AND (") + where + ")";
  }
  if (f->where.empty()) return nullptr;
  f->serial = ++g_serial;
  f->restructVersion = c.table->restructVersion;
  return f;
}

FileOrder *filteredFileOrder(const Cursor *c) {
  const SqlFilter *f = c->sqlFilter.get();
  if (!f || f->restructVersion != c->table->restructVersion) return nullptr;
  return c->table->file->filteredOrder(c->orderSpec.fields, c->orderSpec.caseInsensitive,
                                       c->orderSpec.descending, c->sqlFilter);
}

int bindSqlParams(sqlite3_stmt *s, int after, const std::vector<SqlParam> &params) {
  int n = after;
  for (const SqlParam &p : params) {
    ++n;
    switch (p.kind) {
    case SqlParam::Int: sqlite3_bind_int64(s, n, p.i); break;
    case SqlParam::Real: sqlite3_bind_double(s, n, p.r); break;
    case SqlParam::Text:
      sqlite3_bind_text(s, n, p.t.data(), static_cast<int>(p.t.size()),
                        SQLITE_STATIC); /* the order keeps it */
      break;
    }
  }
  return n;
}

void registerFilterFunctions(sqlite3 *db) {
  const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
  sqlite3_create_function_v2(db, "kv_arith", 3, flags, nullptr, fnArith, nullptr, nullptr, nullptr);
  sqlite3_create_function_v2(db, "kv_neg", 1, flags, nullptr, fnNeg, nullptr, nullptr, nullptr);
  sqlite3_create_function_v2(db, "kv_cmp", 3, flags, nullptr, fnCmp, nullptr, nullptr, nullptr);
  sqlite3_create_function_v2(db, "kv_prefix", 3, flags, nullptr, fnPrefix, nullptr, nullptr, nullptr);
}

bool filterPrepares(sqlite3 *db, const SqlFilter &f) {
  sqlite3_stmt *s = nullptr;
  bool ok = sqlite3_prepare_v2(db, ("SELECT rid FROM kv_records WHERE " + f.where).c_str(), -1, &s,
                               nullptr) == SQLITE_OK &&
            sqlite3_bind_parameter_count(s) == static_cast<int>(f.params.size());
  sqlite3_finalize(s);
  return ok;
}

} // namespace kavro
