/*
 * query_sql.cpp - translation of query-by-example lines into one SQL
 * statement, and its run into a native answer table.
 *
 * Each (table, occurrence) of the lines is one alias tK of the statement
 * over the table's records: a native table's file is attached read-only
 * (its kv_records rows, columns c1..cN); a table of another driver is
 * first copied into a temporary table of the connection.  Then:
 *   - example elements shared by lines become join conditions (equality);
 *     the tables join in the order of their first line, each to earlier
 *     ones, LEFT / RIGHT / FULL where "!" marks the side kept whole; a table
 *     joined to none is ENGERR_QRYINVALID (no cross products);
 *   - conditions become WHERE terms (a kept-whole join's other side: ON
 *     terms), every constant a bound parameter in its field's storage form;
 *   - checked fields are the answer's first columns, in line order, and its
 *     default order (descending for check kind 3, texts in the table's
 *     language-driver order); calc operators follow as aggregates, and the
 *     checked fields become the GROUP BY;
 *   - without calc, duplicates are removed (DISTINCT) unless a line keeps
 *     them (check kind 2).
 * The answer is written into a new native table with one INSERT ... SELECT,
 * so its records are in the answer's order.
 *
 * Errors: ENGERR_QRYNOFIELD (no such field), ENGERR_QRYSYNTAX, ENGERR_QRYTYPE
 * (a constant that is no value of the field's type, calc over a type it
 * cannot take), ENGERR_QRYEXAMPLE (an example joining values of different
 * kinds), ENGERR_QRYINVALID, ENGERR_QRYNOANSWER, ENGERR_QRYORDER,
 * ENGERR_TOOMANYFIELDS (more than 255 answer fields); the tables' own open
 * errors pass through.
 */
#include "query.h"

#include "entries_internal.h"
#include "native_order.h"
#include "native_security.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>

namespace fs = std::filesystem;

namespace kavro {

namespace {

constexpr size_t kMaxAnswerFields = 255;
// The limit covers the whole name: addAnswer cuts the base so that an added suffix still fits in
// these 25 bytes.
constexpr size_t kMaxAnswerName = 25; /* bytes of a native field name */

// Gives the case-blind form under code page 1252 used to compare table, field, example and answer
// names. The loop takes bytes as unsigned, so letters above 127 reach upper1252 as positive codes.
std::string upperName(const std::string &s) {
  std::string u;
  for (unsigned char c : s) u += static_cast<char>(upper1252(c));
  return u;
}

// A quote inside the name is doubled, as SQL wants it, so a collation name can hold any character
// and stay one identifier.
std::string quoteIdent(const std::string &s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

bool isText(uint16_t t) { return t == ENG_FLD_ZSTRING; }
// These are also the types that Sum, Average, Std and Var accept in calcColumn.
bool isNumber(uint16_t t) {
  return t == ENG_FLD_INT16 || t == ENG_FLD_INT32 || t == ENG_FLD_FLOAT || t == ENG_FLD_BCD ||
         t == ENG_FLD_UINT16 || t == ENG_FLD_UINT32 || t == ENG_FLD_FLOATIEEE;
}
/* Kinds of values an example may join. */
int kindOf(uint16_t t) {
  if (isText(t)) return 1;
  if (isNumber(t)) return 2;
  // The offset keeps these kinds apart from 1 and 2, so any other type joins only with itself: a
  // date field does not join a timestamp field.
  return 10 + t;
}

/* One (table, occurrence) of the lines. */
struct Alias {
  // Table "orders" in occurrence 2 has the key "ORDERS#2".
  std::string key; /* upper table name + occurrence */
  // Index into plan.sources and plan.tables alike; several aliases may share one source.
  size_t source = 0;
  std::string name;             /* t1 ... */
  // Kept per alias and not yet in a clause: from() puts them in ON or WHERE once it knows the kind
  // of join.
  std::vector<std::string> own; /* its condition terms */
};

struct ExampleUse {
  size_t alias;
  std::string column; /* tK.cN */
  uint16_t type;
  // True where the line's example carried the mark that keeps this side whole.
  bool include;
};

/* ---- constants ----------------------------------------------------------- */

bool parseNumber(const std::string &word, const QueryOptions &o, double &out) {
  // The word is rewritten with "." as its decimal point before strtod reads it. With "." for
  // thousands and "," for decimals, "1.234,5" becomes "1234.5".
  std::string s;
  for (char c : word) {
    // Thousands marks are dropped wherever they stand; their spacing is not checked. If both
    // options name the same character, it counts as the decimal point.
    if (c == o.thousands && o.thousands != o.decimalPoint) continue;
    s += c == o.decimalPoint ? '.' : c;
  }
  if (s.empty()) return false;
  char *end = nullptr;
  out = std::strtod(s.c_str(), &end);
  // The whole word must be used up, so "12x" fails, and the finite test turns away "inf", "nan"
  // and overflows such as "1e999".
  return *end == 0 && std::isfinite(out);
}

// Accepts only unsigned digit groups split by sep; an empty sep makes the whole string one group.
// On false, out may hold the groups read so far.
bool parseInts(const std::string &s, const std::string &sep, std::vector<long> &out) {
  out.clear();
  size_t pos = 0;
  while (true) {
    size_t next = sep.empty() ? std::string::npos : s.find(sep, pos);
    std::string part = s.substr(pos, next == std::string::npos ? std::string::npos : next - pos);
    // An empty group refuses doubled or trailing separators. At most nine digits keeps the value
    // below 2^31, so atol cannot overflow even a 32-bit long.
    if (part.empty() || part.size() > 9) return false;
    for (char c : part)
      if (c < '0' || c > '9') return false;
    out.push_back(std::atol(part.c_str()));
    if (next == std::string::npos) return true;
    pos = next + sep.size();
  }
}

/* Month/day/year with the query's separator, or year-month-day. */
bool parseDate(const std::string &s, const QueryOptions &o, ENGDATE &out) {
  // The first form that splits into three numbers fixes the order of the parts. If validYmd then
  // refuses the date, the other form is not tried. With separator "/", "03/04/2020" is March 4,
  // the same day as "2020-03-04".
  std::vector<long> p;
  int y, m, d;
  if (parseInts(s, o.dateSeparator, p) && p.size() == 3) {
    m = static_cast<int>(p[0]), d = static_cast<int>(p[1]), y = static_cast<int>(p[2]);
  } else if (parseInts(s, "-", p) && p.size() == 3) {
    y = static_cast<int>(p[0]), m = static_cast<int>(p[1]), d = static_cast<int>(p[2]);
  } else {
    return false;
  }
  if (!validYmd(y, m, d)) return false;
  out = dateFromYmd(y, m, d);
  return true;
}

// Hours and minutes are required, seconds optional. The result is milliseconds since midnight:
// "13:45:30" gives (13 * 60 + 45) * 60 + 30 = 49530 seconds, stored as 49530000.
bool parseTime(const std::string &s, ENGTIME &out) {
  std::vector<long> p;
  if (!parseInts(s, ":", p) || p.size() < 2 || p.size() > 3) return false;
  long sec = p.size() == 3 ? p[2] : 0;
  if (p[0] > 23 || p[1] > 59 || sec > 59) return false;
  out = static_cast<ENGTIME>(((p[0] * 60 + p[1]) * 60 + sec) * 1000);
  return true;
}

// The value takes the raw bytes of x, so the type T sets the stored width. Callers must pass
// exactly the type the field stores.
template <class T> void put(Value &v, T x) {
  v.blank = false;
  v.data.assign(reinterpret_cast<const char *>(&x), sizeof x);
}

/* A condition's constant as a value of field f. */
ENGRESULT literalValue(const FieldSpec &f, const Literal &lit, const QueryOptions &o, const ENGLDOBJ *ld,
                       PlanParam &p) {
  // The field goes along with the value because bindParams needs its type to bind the bytes.
  p.field = f;
  const std::string &s = lit.text;
  double d = 0;
  switch (f.type) {
  case ENG_FLD_ZSTRING: {
    // The buffer has the length of the input, and the conversion writes into it in place. If it
    // reports an error, the text is used as typed; the lossy flag is not looked at.
    std::string native(s.size(), '\0');
    uint16_t lossy = 0;
    if (!s.empty() && convertLdText(ld, true, native.data(), s.data(), s.size(), &lossy)) native = s;
    p.value.blank = false;
    p.value.data = native;
    return ENGERR_NONE;
  }
  case ENG_FLD_BYTES:
  case ENG_FLD_BLOB:
    // Raw bytes have no number or word form, so only a quoted constant is taken.
    if (lit.kind != Literal::Quoted) return ENGERR_QRYTYPE;
    p.value.blank = false;
    p.value.data = s;
    return ENGERR_NONE;
  case ENG_FLD_INT16:
  case ENG_FLD_UINT16:
  case ENG_FLD_INT32:
  case ENG_FLD_UINT32: {
    // A fraction is refused and not rounded: 3.0 passes for an integer field, 3.5 does not.
    if (!parseNumber(s, o, d) || d != std::floor(d)) return ENGERR_QRYTYPE;
    double lo = f.type == ENG_FLD_INT16 ? -32768.0 : f.type == ENG_FLD_INT32 ? -2147483648.0 : 0.0;
    double hi = f.type == ENG_FLD_INT16    ? 32767.0
                : f.type == ENG_FLD_UINT16 ? 65535.0
                : f.type == ENG_FLD_INT32  ? 2147483647.0
                                           : 4294967295.0;
    // The range is tested while the value is still a double, because converting an out-of-range
    // double to an integer type is undefined.
    if (d < lo || d > hi) return ENGERR_QRYTYPE;
    // One cast chain serves signed and unsigned fields, as only the bits matter: 65535 becomes
    // int16 -1, stored as FF FF, and -1 in a 32-bit field becomes 4294967295 with the same four
    // bytes.
    if (f.type == ENG_FLD_INT16 || f.type == ENG_FLD_UINT16)
      put(p.value, static_cast<int16_t>(static_cast<int32_t>(d)));
    else
      put(p.value, static_cast<uint32_t>(static_cast<int64_t>(d)));
    return ENGERR_NONE;
  }
  case ENG_FLD_FLOAT:
  case ENG_FLD_FLOATIEEE:
    if (!parseNumber(s, o, d)) return ENGERR_QRYTYPE;
    put(p.value, d);
    return ENGERR_NONE;
  case ENG_FLD_BCD:
    if (!parseNumber(s, o, d)) return ENGERR_QRYTYPE;
    // The constant stays a double, because condition() compares it with kv_bcd(column), which is a
    // double too. The value's data remains empty and bindParams uses real instead.
    p.asReal = true;
    p.real = d;
    p.value.blank = false;
    return ENGERR_NONE;
  case ENG_FLD_BOOL: {
    std::string u = upperName(s);
    if (u == "TRUE" || u == "T" || u == "JA")
      put(p.value, int16_t{1});
    else if (u == "FALSE" || u == "F" || u == "NEIN")
      put(p.value, int16_t{0});
    else
      return ENGERR_QRYTYPE;
    return ENGERR_NONE;
  }
  case ENG_FLD_DATE: {
    ENGDATE dt;
    if (!parseDate(s, o, dt)) return ENGERR_QRYTYPE;
    put(p.value, dt);
    return ENGERR_NONE;
  }
  case ENG_FLD_TIME: {
    ENGTIME t;
    if (!parseTime(s, t)) return ENGERR_QRYTYPE;
    put(p.value, t);
    return ENGERR_NONE;
  }
  case ENG_FLD_TIMESTAMP: {
    // Date and time are parted at the first blank. Without one, substr takes the whole text as the
    // date and the time stays at midnight.
    size_t sp = s.find(' ');
    ENGDATE dt;
    ENGTIME t = 0;
    if (!parseDate(s.substr(0, sp), o, dt)) return ENGERR_QRYTYPE;
    if (sp != std::string::npos && !parseTime(s.substr(sp + 1), t)) return ENGERR_QRYTYPE;
    // A timestamp counts milliseconds: the day number times 86400000 plus the time of day. Day 1
    // at 06:00 is 86400000 + 21600000 = 108000000.
    put(p.value, static_cast<double>(dt) * 86400000.0 + t);
    return ENGERR_NONE;
  }
  default: return ENGERR_QRYTYPE;
  }
}

/* ---- the statement -------------------------------------------------------- */

struct Builder {
  // planQuery fills these first five members by position, so their order must match its
  // initializer. Four of them are references, so a Builder must not outlive the arguments it was
  // made from.
  const std::string &dir;
  const QueryDoc &doc;
  const QueryOptions &opts;
  uint32_t session;
  Plan &plan;

  std::vector<Alias> aliases;
  // Keyed by the upper-case example name; the uses under a name stay in line order, so the first
  // one is the anchor from() joins the others to.
  std::map<std::string, std::vector<ExampleUse>> examples;
  // select runs parallel to plan.answer. groupBy holds source columns (tK.cN), not answer names.
  std::vector<std::string> select, groupBy;
  bool hasCalc = false, keepDups = false;

  ENGRESULT aliasOf(const QueryLine &l, size_t &out);
  // Calc operators are handed back in calcs and not added at once, so that planQuery can place the
  // aggregates after all checked fields.
  ENGRESULT line(const QueryLine &l, std::vector<std::pair<const QueryLine *, std::vector<Element>>> &calcs);
  ENGRESULT condition(const Alias &a, const FieldSpec &f, const std::string &col, const Element &e,
                      const ENGLDOBJ *ld, std::string &term);
  ENGRESULT calcColumn(const QueryLine &l, const Element &e);
  ENGRESULT from(std::string &sql);
  void addAnswer(FieldSpec f, const std::string &name, const std::string &expr, const std::string &orderTerm,
                 bool inDefault, bool desc);
  // num is the field's position from 1, matching the N of column cN. The pointer leads into the
  // table held by the plan and is good only while that table is held.
  const FieldSpec *fieldOf(size_t alias, const std::string &name, uint16_t &num) const;
  std::string collate(size_t alias) const {
    const Table &t = *plan.tables[aliases[alias].source];
    return quoteIdent(collationName(t.ld, false));
  }
};

// Finds the alias of a line or makes it. New aliases are numbered by first appearance, which is
// the order from() joins them in.
ENGRESULT Builder::aliasOf(const QueryLine &l, size_t &out) {
  std::string key = upperName(l.table) + "#" + std::to_string(l.occurrence);
  for (size_t i = 0; i < aliases.size(); ++i)
    if (aliases[i].key == key) return out = i, ENGERR_NONE;
  /* Every (table, occurrence) is one table of the join. */
  if (aliases.size() >= ENG_QUERY_MAXTABLES) return ENGERR_QRYTOOMANYTABLES;
  TableDriver *driver = nullptr;
  std::string path = resolveExistingTablePath(dir, l.table, "", &driver);
  if (!driver) return ENGERR_NOSUCHTABLE;
  // src equal to the number of sources means "not opened yet". A second occurrence of the same
  // path reuses the source, so a self-join opens and attaches its file once.
  size_t src = plan.sources.size();
  for (size_t i = 0; i < plan.sources.size(); ++i)
    if (plan.sources[i].path == path) src = i;
  if (src == plan.sources.size()) {
    ENGRESULT err;
    std::error_code ec;
    if (!fs::exists(path, ec)) return ENGERR_NOSUCHTABLE;
    /* Read-only only where the file is: a read-only hold would refuse the
     * writable opens of cursors while the query runs. */
    auto t = openTable(path, "", !writable(path), false, err);
    if (!t) return err;
    // Stored before the password check, so that releasePlan also gives back a table whose password
    // was refused.
    plan.tables.push_back(t);
    if (ENGRESULT pr = checkTablePassword(*t, session)) return pr;
    // tables and sources must grow together, since one index serves both, here and in bindSources.
    PlanSource s;
    s.path = path;
    s.attach = std::string(driver->name()) == ENG_DRV_NATIVE;
    // A native first source is read as s1.kv_records, a copied second one as temp.kv_src2. The
    // number is the source's, not the alias's.
    s.schema = s.attach ? "s" + std::to_string(src + 1) : "temp";
    s.table = s.attach ? "kv_records" : "kv_src" + std::to_string(src + 1);
    plan.sources.push_back(s);
    // The answer takes the language driver of the first source that has one.
    if (!plan.ld) plan.ld = t->ld;
  }
  Alias a;
  a.key = key;
  a.source = src;
  a.name = "t" + std::to_string(aliases.size() + 1);
  aliases.push_back(a);
  out = aliases.size() - 1;
  return ENGERR_NONE;
}

const FieldSpec *Builder::fieldOf(size_t alias, const std::string &name, uint16_t &num) const {
  const Table &t = *plan.tables[aliases[alias].source];
  std::string u = upperName(name);
  for (size_t i = 0; i < t.fields.size(); ++i)
    if (upperName(t.fields[i].name) == u) {
      num = static_cast<uint16_t>(i + 1);
      return &t.fields[i];
    }
  return nullptr;
}

void Builder::addAnswer(FieldSpec f, const std::string &name, const std::string &expr,
                        const std::string &orderTerm, bool inDefault, bool desc) {
  // Answer names must differ without regard to case. A name used three times gives Name, Name_2,
  // Name_3; a 25-byte name is first cut to 23 bytes to make room for "_2".
  std::string base = name.substr(0, kMaxAnswerName), n = base;
  for (int k = 2;; ++k) {
    bool taken = false;
    for (const FieldSpec &a : plan.answer) taken = taken || upperName(a.name) == upperName(n);
    if (!taken) break;
    std::string suffix = "_" + std::to_string(k);
    n = base.substr(0, kMaxAnswerName - suffix.size()) + suffix;
  }
  f.name = n;
  // These describe the source table's record layout, which does not hold for the answer's.
  f.physType = f.physSize = f.offset = 0;
  // Taken before the push, so qN is the Nth answer column. select, orderTerm, orderDefault,
  // descending and answer each get one entry per call and must stay in step.
  std::string q = "q" + std::to_string(plan.answer.size() + 1);
  select.push_back(expr + " AS " + q);
  std::string term = orderTerm.empty() ? q : orderTerm;
  // "$" in an order term stands for the answer column, whose number the caller does not know:
  // "kv_bcd($)" for the third column becomes "kv_bcd(q3)".
  size_t at;
  while ((at = term.find("$")) != std::string::npos) term.replace(at, 1, q);
  plan.orderTerm.push_back(term);
  plan.orderDefault.push_back(inDefault);
  plan.descending.push_back(desc);
  plan.answer.push_back(f);
}

ENGRESULT Builder::condition(const Alias &a, const FieldSpec &f, const std::string &col, const Element &e,
                             const ENGLDOBJ *ld, std::string &term) {
  (void)a;
  // SQL comparisons with NULL are never true, so a blank constant needs IS NULL and takes no
  // parameter.
  if (e.value.kind == Literal::Blank) {
    term = col + (e.negate ? " IS NOT NULL" : " IS NULL");
    return ENGERR_NONE;
  }
  PlanParam p;
  if (ENGRESULT r = literalValue(f, e.value, opts, ld, p)) return r;
  if ((f.type == ENG_FLD_BLOB || f.type == ENG_FLD_BYTES) && e.op != "=" && e.op != "<>")
    return ENGERR_QRYTYPE;
  // The number is written into the term as ?N, counted from 1 as bindParams binds it. So from()
  // may move terms between ON and WHERE in any order without upsetting the binding.
  plan.params.push_back(p);
  std::string param = "?" + std::to_string(plan.params.size());
  std::string lhs = col, rhs = param;
  // Equality compares the stored values as they are. Order comparisons need the table's sort
  // order, and SQLite applies a collation to TEXT only, so both sides are cast.
  if (isText(f.type) && e.op != "=" && e.op != "<>") {
    std::string coll = quoteIdent(collationName(ld, false));
    lhs = "CAST(" + col + " AS TEXT) COLLATE " + coll;
    rhs = "CAST(" + param + " AS TEXT)";
  } else if (f.type == ENG_FLD_BCD) {
    lhs = "kv_bcd(" + col + ")";
  }
  term = lhs + " " + e.op + " " + rhs;
  // The brackets make NOT cover the whole comparison. On a blank field the comparison is NULL, and
  // so is its negation, so blank fields do not meet a negated condition either.
  if (e.negate) term = "NOT (" + term + ")";
  return ENGERR_NONE;
}

const char *calcWord(Calc c) {
  // Indexed by the value of Calc, so the words must keep the order of that enumeration; they form
  // default names such as "Sum of Qty".
  static const char *const w[] = {"", "Sum", "Count", "Min", "Max", "Average", "Std", "Var"};
  return w[static_cast<int>(c)];
}

ENGRESULT Builder::calcColumn(const QueryLine &l, const Element &e) {
  size_t ai;
  // line() has already handled this same line, so the alias exists and the field is known. That is
  // why neither result is tested here; calcColumn must not run before line().
  aliasOf(l, ai);
  uint16_t num = 0;
  const FieldSpec *f = fieldOf(ai, l.field, num);
  std::string col = aliases[ai].name + ".c" + std::to_string(num);
  std::string value = f->type == ENG_FLD_BCD ? "kv_bcd(" + col + ")" : col;
  FieldSpec out;
  out.type = ENG_FLD_FLOAT;
  // Sum and Average of money stay money; Std and Var drop the subtype below.
  if (f->type == ENG_FLD_FLOAT && f->subType == ENG_SUB_MONEY) out.subType = ENG_SUB_MONEY;
  std::string expr;
  switch (e.calc) {
  case Calc::Count:
    // Starts afresh so that a count over a money field does not come out as money.
    out = FieldSpec();
    out.type = ENG_FLD_INT32;
    // Equal values count once unless all are asked for. COUNT of a column passes over blanks in
    // both forms.
    expr = e.countAll ? "COUNT(" + col + ")" : "COUNT(DISTINCT " + col + ")";
    break;
  case Calc::Min:
  case Calc::Max: {
    const char *fn = e.calc == Calc::Min ? "MIN(" : "MAX(";
    if (isText(f->type)) {
      // The inner cast lets the collation decide which text is smallest or largest; the outer one
      // turns the result back into bytes for the answer's text field.
      out = *f;
      expr = "CAST(" + std::string(fn) + "CAST(" + col + " AS TEXT) COLLATE " + collate(ai) + ") AS BLOB)";
    } else if (f->type == ENG_FLD_BCD) {
      // kv_bcd yields a double, so the answer field stays a float and does not take the source's
      // type.
      expr = fn + value + ")";
    } else if (f->type == ENG_FLD_BLOB) {
      return ENGERR_QRYTYPE;
    } else {
      out = *f;
      // The result is a copied number, so the answer field must not hand out numbers of its own.
      if (out.subType == ENG_SUB_AUTOINC) out.subType = 0;
      expr = fn + col + ")";
    }
    break;
  }
  default:
    if (!isNumber(f->type)) return ENGERR_QRYTYPE;
    // SUM over integers is an integer in SQLite; the cast makes it fit the float answer field. AVG
    // is already a float.
    expr = e.calc == Calc::Sum       ? "CAST(SUM(" + value + ") AS REAL)"
           : e.calc == Calc::Average ? "AVG(" + value + ")"
           : e.calc == Calc::Std     ? "kv_std(" + value + ")"
                                     : "kv_var(" + value + ")";
    if (e.calc == Calc::Std || e.calc == Calc::Var) out.subType = 0;
  }
  std::string name = e.name.empty() ? std::string(calcWord(e.calc)) + " of " + f->name : e.name;
  // Aggregates stay out of the default order; they sort the answer only when the caller's order
  // names them.
  addAnswer(out, name, expr, out.type == ENG_FLD_ZSTRING ? "CAST($ AS TEXT) COLLATE " + collate(ai) : "",
            false, false);
  return ENGERR_NONE;
}

ENGRESULT Builder::line(const QueryLine &l,
                        std::vector<std::pair<const QueryLine *, std::vector<Element>>> &calcs) {
  size_t ai;
  // Even a line without check or expression makes its table part of the join.
  if (ENGRESULT r = aliasOf(l, ai)) return r;
  uint16_t num = 0;
  const FieldSpec *f = fieldOf(ai, l.field, num);
  if (!f) return ENGERR_QRYNOFIELD;
  if (l.check > ENG_CHECK_DESCENDING) return ENGERR_INVALIDPARAM;
  std::vector<Element> elems;
  if (ENGRESULT r = parseExpression(l.expr, elems)) return r;
  const Table &t = *plan.tables[aliases[ai].source];
  std::string col = aliases[ai].name + ".c" + std::to_string(num);
  // The field's own name, unless the expression gives one; with several, the last wins. It matters
  // only if the field is checked.
  std::string name = f->name;
  std::vector<Element> lineCalcs;
  for (const Element &e : elems) {
    switch (e.kind) {
    case Element::AnswerName: name = e.name; break;
    case Element::CalcOp: lineCalcs.push_back(e); break;
    case Element::Example: examples[upperName(e.name)].push_back({ai, col, f->type, e.include}); break;
    case Element::Condition: {
      std::string term;
      if (ENGRESULT r = condition(aliases[ai], *f, col, e, t.ld, term)) return r;
      aliases[ai].own.push_back(term);
      break;
    }
    }
  }
  if (!lineCalcs.empty()) {
    hasCalc = true;
    // The pointer leads into doc.lines, which planQuery holds as const until the calcs are worked
    // off.
    calcs.emplace_back(&l, lineCalcs);
  }
  if (l.check != ENG_CHECK_NONE) {
    // One such line is enough to keep duplicates in the whole answer.
    if (l.check == ENG_CHECK_KEEPDUPS) keepDups = true;
    // Text sorts by the table's collation and BCD by its numeric value, since the raw bytes of
    // either would sort differently. Other types sort by the column itself.
    std::string order = isText(f->type)          ? "CAST($ AS TEXT) COLLATE " + collate(ai)
                        : f->type == ENG_FLD_BCD ? "kv_bcd($)"
                                                 : "";
    FieldSpec a = *f;
    if (a.subType == ENG_SUB_AUTOINC) a.subType = 0; /* the answer's values are copies */
    addAnswer(a, name, col, order, true, l.check == ENG_CHECK_DESCENDING);
    // Gathered for every checked field, but planQuery uses the list only if some line has a calc
    // operator.
    groupBy.push_back(col);
  }
  return ENGERR_NONE;
}

/* The FROM clause: the aliases joined by their examples. */
ENGRESULT Builder::from(std::string &sql) {
  struct Link {
    // Alias indexes of the two ends: a is the example's first use, b a later one. keepA and keepB
    // tell which end is to be kept whole.
    size_t a, b;
    std::string term;
    bool keepA, keepB;
  };
  std::vector<Link> links;
  for (auto &[name, uses] : examples) {
    // Each later use is tied to the first one, not to its neighbour: uses A, B, C give A = B and A
    // = C.
    for (size_t i = 1; i < uses.size(); ++i) {
      if (kindOf(uses[0].type) != kindOf(uses[i].type)) return ENGERR_QRYEXAMPLE;
      // The same example twice on one column would give c = c, which is NULL for blanks and would
      // drop those records.
      if (uses[0].alias == uses[i].alias && uses[0].column == uses[i].column) continue;
      links.push_back({uses[0].alias, uses[i].alias, uses[0].column + " = " + uses[i].column, uses[0].include,
                       uses[i].include});
    }
  }
  std::vector<std::string> where;
  auto src = [&](size_t k) {
    const PlanSource &s = plan.sources[aliases[k].source];
    return s.schema + "." + s.table + " AS " + aliases[k].name;
  };
  sql = " FROM " + src(0);
  for (const std::string &t : aliases[0].own) where.push_back(t);
  for (size_t k = 1; k < aliases.size(); ++k) {
    std::vector<std::string> on;
    bool keepEarlier = false, keepThis = false;
    for (const Link &l : links) {
      // The far end of a link that touches alias k, or k itself if it does not touch it. The next
      // test then keeps only links to earlier aliases: for k = 2, link 0-2 is used now, while link
      // 2-3 waits until k = 3.
      size_t other = l.a == k ? l.b : l.b == k ? l.a : k;
      if (other >= k) continue;
      on.push_back(l.term);
      // Which end is k depends on the link's direction, so the two keep flags are swapped to
      // match.
      keepEarlier = keepEarlier || (l.a == k ? l.keepB : l.keepA);
      keepThis = keepThis || (l.a == k ? l.keepA : l.keepB);
    }
    for (const Link &l : links) /* a link between two tables of one alias */
      if (l.a == k && l.b == k) on.push_back(l.term);
    if (on.empty()) return ENGERR_QRYINVALID;
    // In the SQL the earlier tables stand on the left and alias k on the right, so a mark on the
    // earlier side gives LEFT and one on k gives RIGHT.
    const char *kind = keepEarlier && keepThis ? " FULL JOIN "
                       : keepEarlier           ? " LEFT JOIN "
                       : keepThis              ? " RIGHT JOIN "
                                               : " JOIN ";
    /* The conditions of a side that may be missing go with its join, so the
     * kept side's records stay. */
    if (keepEarlier && !keepThis)
      on.insert(on.end(), aliases[k].own.begin(), aliases[k].own.end());
    else
      where.insert(where.end(), aliases[k].own.begin(), aliases[k].own.end());
    std::string cond;
    for (size_t i = 0; i < on.size(); ++i) cond += (i ? " AND " : "") + on[i];
    sql += kind + src(k) + " ON " + cond;
  }
  // The first table has no ON clause of its own, so its inner links can only go to WHERE.
  for (const Link &l : links) /* examples within the first table */
    if (l.a == 0 && l.b == 0) where.push_back(l.term);
  if (!where.empty()) {
    sql += " WHERE ";
    for (size_t i = 0; i < where.size(); ++i) sql += (i ? " AND " : "") + ("(" + where[i] + ")");
  }
  return ENGERR_NONE;
}

/* ---- SQL functions -------------------------------------------------------- */

void bcdFunction(sqlite3_context *ctx, int, sqlite3_value **argv) {
  // Turns a stored ENGBCD into a double so that SQL can compare, sum and sort it. NULL stays NULL,
  // and a value that is no blob of that size goes through SQLite's own conversion.
  sqlite3_value *v = argv[0];
  int t = sqlite3_value_type(v);
  if (t == SQLITE_NULL) return sqlite3_result_null(ctx);
  if (t == SQLITE_BLOB && sqlite3_value_bytes(v) == static_cast<int>(sizeof(ENGBCD))) {
    ENGBCD b;
    // Copied out, as SQLite does not promise that a blob pointer is aligned for the struct.
    std::memcpy(&b, sqlite3_value_blob(v), sizeof b);
    if (b.signPlaces & 0x40) return sqlite3_result_null(ctx);
    return sqlite3_result_double(ctx, bcdToDouble(b));
  }
  sqlite3_result_double(ctx, sqlite3_value_double(v));
}

// Running state of kv_std and kv_var. SQLite hands it out zeroed and runs no constructor, so all
// zero must remain a valid start.
struct Moments {
  int64_t n;
  double mean, m2;
};
void momentStep(sqlite3_context *ctx, int, sqlite3_value **argv) {
  // Blanks take no part, neither in the sum nor in the count.
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return;
  auto *m = static_cast<Moments *>(sqlite3_aggregate_context(ctx, sizeof(Moments)));
  if (!m) return sqlite3_result_error_nomem(ctx);
  double x = sqlite3_value_double(argv[0]);
  ++m->n;
  // Running mean and sum of squared deviations in one pass, without keeping the values. The last
  // step needs the old deviation and the new mean, so the order matters. For 2 and 4: the mean
  // goes 2, 3; m2 goes 0, 0 + 2 * (4 - 3) = 2; the variance is 2 / 1 = 2.
  double d = x - m->mean;
  m->mean += d / static_cast<double>(m->n);
  m->m2 += d * (x - m->mean);
}
/* Sample variance (n - 1); fewer than two values: blank. */
void varFinal(sqlite3_context *ctx) {
  // Size 0 asks for the existing state without making one, so a group with no values gives a null
  // pointer here.
  auto *m = static_cast<Moments *>(sqlite3_aggregate_context(ctx, 0));
  if (!m || m->n < 2) return sqlite3_result_null(ctx);
  sqlite3_result_double(ctx, m->m2 / static_cast<double>(m->n - 1));
}
void stdFinal(sqlite3_context *ctx) {
  auto *m = static_cast<Moments *>(sqlite3_aggregate_context(ctx, 0));
  // Blank in the same cases as the variance, so both columns of an answer agree.
  if (!m || m->n < 2) return sqlite3_result_null(ctx);
  sqlite3_result_double(ctx, std::sqrt(m->m2 / static_cast<double>(m->n - 1)));
}

/* "file:" URI of a path, read-only. */
std::string readOnlyUri(const std::string &path) {
  // "?" and "#" would end the path and "%" would start an escape, so these are written as hex:
  // "a#1.db" becomes "file:a%231.db?mode=ro".
  std::string u = "file:";
  for (unsigned char c : path) {
    if (c == '%' || c == '?' || c == '#' || c < 0x20) {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      u += buf;
    } else {
      u += static_cast<char>(c);
    }
  }
  return u + "?mode=ro";
}

// Finalizes on every way out of a scope; a null statement is harmless. It must not be copied, or
// the statement would be finalized twice, and it must end before its connection is closed.
struct Stmt {
  sqlite3_stmt *s = nullptr;
  ~Stmt() { sqlite3_finalize(s); }
};

// Every SQLite failure becomes this one code; callers that need another, such as copySource, map
// it themselves.
ENGRESULT exec(sqlite3 *db, const std::string &sql) {
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) return ENGERR_NONE;
  return ENGERR_QRYINVALID;
}

void bindParams(sqlite3_stmt *s, const Plan &plan) {
  for (size_t i = 0; i < plan.params.size(); ++i) {
    const PlanParam &p = plan.params[i];
    // A BCD constant was kept as a double by literalValue; the others are bound in their field's
    // storage form.
    if (p.asReal)
      sqlite3_bind_double(s, static_cast<int>(i + 1), p.real);
    else
      bindNativeValue(s, static_cast<int>(i + 1), p.field, p.value);
  }
}

/* A source of another driver, copied into a temporary table. */
ENGRESULT copySource(sqlite3 *db, const PlanSource &s, Table &t) {
  // The copy has the same c1..cN columns as a native table, so the statement reads both kinds
  // alike. They are declared without a type, so SQLite keeps the values as they were bound.
  std::string cols, qs;
  for (size_t i = 0; i < t.fields.size(); ++i) {
    cols += ", c" + std::to_string(i + 1);
    qs += ", ?";
  }
  if (exec(db, "CREATE TEMP TABLE " + s.table + "(rid INTEGER PRIMARY KEY" + cols + ")"))
    return ENGERR_NOMEMORY;
  Stmt ins;
  if (sqlite3_prepare_v2(db, ("INSERT INTO temp." + s.table + " VALUES(?" + qs + ")").c_str(), -1, &ins.s,
                         nullptr) != SQLITE_OK)
    return ENGERR_NOMEMORY;
  // One transaction for the whole copy, instead of one for each inserted record.
  exec(db, "BEGIN");
  ENGRESULT r =
      t.file->scanEntries([&](uint32_t recNo, const Row &row, bool deleted, ENGRESULT) -> ENGRESULT {
        if (deleted) return ENGERR_NONE;
        sqlite3_bind_int64(ins.s, 1, recNo);
        // Each parameter is bound anew for each record, with a default Value where the row is
        // short, because sqlite3_reset keeps old bindings.
        for (size_t i = 0; i < t.fields.size(); ++i)
          bindNativeValue(ins.s, static_cast<int>(i + 2), t.fields[i], i < row.size() ? row[i] : Value());
        int rc = sqlite3_step(ins.s);
        // Reset before the result is judged, so the statement is ready for the next record; rc
        // keeps the outcome.
        sqlite3_reset(ins.s);
        return rc == SQLITE_DONE ? ENGERR_NONE : ENGERR_NOMEMORY;
      });
  exec(db, r ? "ROLLBACK" : "COMMIT");
  return r;
}

} // namespace

ENGRESULT planQuery(const std::string &dir, const QueryDoc &doc, const QueryOptions &opts, uint32_t session,
                    Plan &out) {
  // The old contents are dropped without releaseTable, so a plan still holding tables must go
  // through releasePlan first.
  out = Plan();
  if (doc.lines.empty()) return ENGERR_QRYNOANSWER;
  Builder b{dir, doc, opts, session, out};
  std::vector<std::pair<const QueryLine *, std::vector<Element>>> calcs;
  ENGRESULT r = ENGERR_NONE;
  // First pass: aliases, conditions, examples and checked fields. It must be complete before the
  // calc columns and the joins are built.
  for (const QueryLine &l : doc.lines)
    if ((r = b.line(l, calcs))) break;
  for (size_t i = 0; !r && i < calcs.size(); ++i)
    for (const Element &e : calcs[i].second)
      if ((r = b.calcColumn(*calcs[i].first, e))) break;
  if (!r && out.answer.empty()) r = ENGERR_QRYNOANSWER;
  if (!r && out.answer.size() > kMaxAnswerFields) r = ENGERR_TOOMANYFIELDS;
  /* An answer name the native table refuses ("as" names): refused now. */
  TableDriver *native = findDriverByName(ENG_DRV_NATIVE);
  for (size_t i = 0; !r && native && i < out.answer.size(); ++i)
    if (!native->fieldNameOk(out.answer[i].name)) r = ENGERR_INVALIDFIELDNAME;
  std::string fromSql;
  // Runs last because it needs the aliases and examples of all lines.
  if (!r) r = b.from(fromSql);
  // On failure the tables are given back here. On success they stay held in the plan, since
  // bindSources still reads them, and the caller must call releasePlan.
  if (r) {
    releasePlan(out);
    return r;
  }
  std::string sql = b.hasCalc || b.keepDups ? "SELECT " : "SELECT DISTINCT ";
  for (size_t i = 0; i < b.select.size(); ++i) sql += (i ? ", " : "") + b.select[i];
  sql += fromSql;
  // With calc but no checked field there is no GROUP BY, and the aggregates run over all records
  // into a single one.
  if (b.hasCalc && !b.groupBy.empty()) {
    sql += " GROUP BY ";
    for (size_t i = 0; i < b.groupBy.size(); ++i) sql += (i ? ", " : "") + b.groupBy[i];
  }
  // Kept without an ORDER BY; planSql adds one, so the same plan can be run in different orders.
  out.core = sql;
  return ENGERR_NONE;
}

void releasePlan(Plan &plan) {
  // The list is emptied afterwards, so a second call releases nothing twice.
  for (auto &t : plan.tables) releaseTable(t);
  plan.tables.clear();
}

std::string planSql(const Plan &plan, const std::vector<uint16_t> &order) {
  std::vector<std::string> terms;
  std::vector<bool> used(plan.answer.size(), false);
  auto add = [&](size_t i) {
    // A column sorts once, at its first place. With three checked fields and order {2}, the terms
    // are q2, q1, q3.
    if (used[i]) return;
    used[i] = true;
    terms.push_back(plan.orderTerm[i] + (plan.descending[i] ? " DESC" : ""));
  };
  // Field numbers count from 1; zero and numbers past the last answer field are passed over.
  for (uint16_t n : order)
    if (n >= 1 && n <= plan.answer.size()) add(n - 1u);
  for (size_t i = 0; i < plan.answer.size(); ++i)
    if (plan.orderDefault[i]) add(i);
  // As a subquery, the core offers its qN names as real columns, which order terms such as
  // kv_bcd(q2) can then use inside expressions.
  std::string sql = "SELECT * FROM (" + plan.core + ")";
  for (size_t i = 0; i < terms.size(); ++i) sql += (i ? ", " : " ORDER BY ") + terms[i];
  return sql;
}

ENGRESULT openQueryConnection(sqlite3 **db) {
  *db = nullptr;
  // The URI flag is what lets bindSources attach "file:" names with mode=ro.
  if (sqlite3_open_v2(":memory:", db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI,
                      nullptr) != SQLITE_OK) {
    // SQLite usually returns a handle even when opening fails, and it has to be closed all the
    // same.
    sqlite3_close(*db);
    *db = nullptr;
    return ENGERR_NOMEMORY;
  }
  // Collations and functions belong to the connection, so they must be registered before any query
  // statement is prepared on it.
  registerCollations(*db);
  int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
  sqlite3_create_function(*db, "kv_bcd", 1, flags, nullptr, bcdFunction, nullptr, nullptr);
  sqlite3_create_function(*db, "kv_std", 1, flags, nullptr, nullptr, momentStep, stdFinal);
  sqlite3_create_function(*db, "kv_var", 1, flags, nullptr, nullptr, momentStep, varFinal);
  sqlite3_busy_timeout(*db, 5000);
  return ENGERR_NONE;
}

// Must run before the statement is prepared, as it makes the schemas and temporary tables named
// there. After a failure, sources already attached stay so until the connection is closed.
ENGRESULT bindSources(sqlite3 *db, const Plan &plan) {
  for (size_t i = 0; i < plan.sources.size(); ++i) {
    const PlanSource &s = plan.sources[i];
    if (!s.attach) {
      if (ENGRESULT r = copySource(db, s, *plan.tables[i])) return r;
      continue;
    }
    Stmt a;
    std::string uri = readOnlyUri(s.path);
    // The path is bound, so it needs no quoting; the schema name is one that aliasOf built itself.
    if (sqlite3_prepare_v2(db, ("ATTACH DATABASE ?1 AS " + s.schema).c_str(), -1, &a.s, nullptr) != SQLITE_OK)
      return ENGERR_NOMEMORY;
    sqlite3_bind_text(a.s, 1, uri.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(a.s) != SQLITE_DONE) return ENGERR_FILELOCKED;
  }
  return ENGERR_NONE;
}

ENGRESULT writeAnswer(sqlite3 *db, const Plan &plan, const std::vector<uint16_t> &order,
                      const std::string &path) {
  TableDriver *driver = findDriverByName(ENG_DRV_NATIVE);
  if (!driver) return ENGERR_NOTSUPPORTED;
  TableSpec spec;
  spec.path = path;
  spec.fields = plan.answer;
  spec.ldName = plan.ld ? plan.ld->name : "";
  spec.driverType = ENG_DRV_NATIVE;
  // Returns before the clean-up at the end, so remove() is not run on a path where create failed.
  if (ENGRESULT r = driver->create(spec, false)) return r;
  ENGRESULT r = ENGERR_NONE;
  {
    // The inner scope finalizes the ATTACH statement before the work on ans begins.
    Stmt a;
    sqlite3_prepare_v2(db, "ATTACH DATABASE ?1 AS ans", -1, &a.s, nullptr);
    sqlite3_bind_text(a.s, 1, path.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(a.s) != SQLITE_DONE) r = ENGERR_FILELOCKED;
  }
  if (!r) {
    /* A new file's first writable open gives it the change log again: its
     * triggers would only double the work of the one insert. */
    exec(db, "DROP TRIGGER ans.kv_log_ins; DROP TRIGGER ans.kv_log_upd; DROP TRIGGER ans.kv_log_del; "
             "DROP TABLE ans.kv_log;");
    // Target columns and the query's qN columns pair up by position, so both must follow
    // plan.answer.
    std::string cols;
    for (size_t i = 0; i < plan.answer.size(); ++i) cols += (i ? ", c" : "c") + std::to_string(i + 1);
    std::string sql = "INSERT INTO ans.kv_records(" + cols + ") " + planSql(plan, order);
    Stmt ins;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &ins.s, nullptr) != SQLITE_OK) {
      r = ENGERR_QRYINVALID;
    } else {
      bindParams(ins.s, plan);
      // One transaction makes the insert all or nothing.
      exec(db, "BEGIN");
      int rc = sqlite3_step(ins.s);
      // The mask strips SQLite's extended codes down to the primary one, so every form of "disk
      // full" is recognised.
      r = rc == SQLITE_DONE            ? ENGRESULT{ENGERR_NONE}
          : (rc & 0xFF) == SQLITE_FULL ? ENGRESULT{ENGERR_DISKFULL}
                                       : ENGRESULT{ENGERR_QRYINVALID};
      exec(db, r ? "ROLLBACK" : "COMMIT");
    }
    // Detached before a possible remove(), so this connection no longer holds the file.
    exec(db, "DETACH DATABASE ans");
  }
  // A failed run leaves no empty answer table behind.
  if (r) driver->remove(path);
  return r;
}

} // namespace kavro
