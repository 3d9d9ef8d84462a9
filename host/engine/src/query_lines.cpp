/*
 * query_lines.cpp - the line language of the query processor: a line's
 * expression split into its elements, quoted literals, and the readable
 * query text (form 80) that is also the format of query files.
 *
 * An expression is a list of elements separated by commas outside quoted
 * literals:
 *   calc sum | count [all] | min | max | average | std | var  [as NAME]
 *   as NAME                 names the line's checked field in the answer
 *   _name[!]                an example element; "!" keeps the records of
 *                           this line's table that have no match
 *   [not] [= <> < <= > >=] constant
 *                           a condition; constant is a quoted literal, the
 *                           word BLANK, or a word (a number, date, time,
 *                           logical or unquoted text up to the next comma)
 * Keywords are case-blind.  A quoted literal is a double quote, the bytes
 * with a backslash before every backslash and double quote, a double quote;
 * \n and \r stand for line breaks, a backslash before any other byte for
 * that byte.  Every refused element is ENGERR_QRYSYNTAX.
 *
 * The readable text has one text line per query line,
 *   "TABLE" OCCURRENCE "FIELD" none|check|keep|desc EXPRESSION
 * after an optional header ("query KIND", "answer "NAME"", "order N, N");
 * '#' starts a comment line.  Names are quoted literals, the expression is
 * the rest of the line (line breaks inside it written as \n).  A text that
 * is not such a text is ENGERR_QRYSYNTAX with the line number; an
 * occurrence outside 1-255 is ENGERR_QRYOCCURRENCE and a line beyond the
 * 512th ENGERR_QRYTOOMANYLINES, each with its line number.
 */
#include "query.h"

#include <cctype>
#include <cstdlib>

namespace kavro {

namespace {

std::string trim(const std::string &s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
  return s.substr(a, b - a);
}

std::string lower(std::string s) {
  for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

/* The quoted literal at s[pos] (a double quote): its bytes into out, pos
 * behind the closing quote; false when it is not closed. */
bool readQuoted(const std::string &s, size_t &pos, std::string &out) {
  out.clear();
  if (pos >= s.size() || s[pos] != '"') return false;
  for (size_t i = pos + 1; i < s.size(); ++i) {
    char c = s[i];
    if (c == '\\') {
      if (++i >= s.size()) return false;
      char e = s[i];
      out += e == 'n' ? '\n' : e == 'r' ? '\r' : e;
    } else if (c == '"') {
      pos = i + 1;
      return true;
    } else {
      out += c;
    }
  }
  return false;
}

/* The elements of an expression: split at commas outside quoted literals. */
std::vector<std::string> splitElements(const std::string &expr) {
  std::vector<std::string> parts;
  std::string cur;
  bool quoted = false;
  for (size_t i = 0; i < expr.size(); ++i) {
    char c = expr[i];
    if (quoted && c == '\\' && i + 1 < expr.size()) {
      cur += c;
      cur += expr[++i];
      continue;
    }
    if (c == '"') quoted = !quoted;
    if (c == ',' && !quoted) {
      parts.push_back(trim(cur));
      cur.clear();
    } else {
      cur += c;
    }
  }
  parts.push_back(trim(cur));
  return parts;
}

/* First word of s (up to a blank) and the rest, trimmed. */
void firstWord(const std::string &s, std::string &word, std::string &rest) {
  size_t sp = s.find_first_of(" \t");
  word = sp == std::string::npos ? s : s.substr(0, sp);
  rest = sp == std::string::npos ? std::string() : trim(s.substr(sp));
}

/* An answer name: a quoted literal or one word without quotes. */
bool parseName(const std::string &s, std::string &name) {
  if (s.empty()) return false;
  if (s[0] == '"') {
    size_t pos = 0;
    if (!readQuoted(s, pos, name) || pos != s.size()) return false;
  } else {
    if (s.find_first_of(" \t\"") != std::string::npos) return false;
    name = s;
  }
  return !name.empty() && name.size() < ENG_NAMELEN;
}

/* "as NAME" at the end of an element (rest holds what follows the operator). */
bool parseAsName(const std::string &rest, std::string &name) {
  if (rest.empty()) return true;
  std::string w, r;
  firstWord(rest, w, r);
  return lower(w) == "as" && parseName(r, name);
}

bool parseCalc(const std::string &rest, Element &e) {
  std::string w, r;
  firstWord(rest, w, r);
  static const char *const ops[] = {"sum", "count", "min", "max", "average", "std", "var"};
  e.kind = Element::CalcOp;
  std::string lw = lower(w);
  for (int i = 0; i < 7; ++i)
    if (lw == ops[i]) e.calc = static_cast<Calc>(i + 1);
  if (e.calc == Calc::None) return false;
  if (e.calc == Calc::Count) {
    std::string w2, r2;
    firstWord(r, w2, r2);
    if (lower(w2) == "all") {
      e.countAll = true;
      r = r2;
    }
  }
  return parseAsName(r, e.name);
}

bool exampleChar(unsigned char c) { return std::isalnum(c) || c == '_' || c >= 0xC0; }

bool parseExample(const std::string &s, Element &e) {
  e.kind = Element::Example;
  size_t i = 1;
  while (i < s.size() && exampleChar(static_cast<unsigned char>(s[i]))) ++i;
  if (i == 1) return false;
  e.name = s.substr(0, i);
  if (i < s.size() && s[i] == '!') {
    e.include = true;
    ++i;
  }
  return i == s.size();
}

bool parseCondition(std::string s, Element &e) {
  e.kind = Element::Condition;
  std::string w, r;
  firstWord(s, w, r);
  if (lower(w) == "not" && !r.empty()) {
    e.negate = true;
    s = r;
  }
  static const char *const ops[] = {"<>", "<=", ">=", "<", ">", "="};
  e.op = "=";
  for (const char *op : ops) {
    size_t n = std::strlen(op);
    if (s.compare(0, n, op) == 0) {
      e.op = op;
      s = trim(s.substr(n));
      break;
    }
  }
  if (s.empty()) return false; /* an operator without its constant */
  if (s[0] == '"') {
    size_t pos = 0;
    e.value.kind = Literal::Quoted;
    return readQuoted(s, pos, e.value.text) && pos == s.size();
  }
  if (s.find('"') != std::string::npos) return false;
  if (lower(s) == "blank") {
    e.value.kind = Literal::Blank;
    return e.op == "=";
  }
  e.value.kind = Literal::Word;
  e.value.text = s;
  return true;
}

const char *const kCheckWords[] = {"none", "check", "keep", "desc"};

/* Line breaks of an expression as \n, \r (inside literals they unescape back). */
std::string oneLine(const std::string &s) {
  std::string out;
  for (char c : s) {
    if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else
      out += c;
  }
  return out;
}

} // namespace

std::string quoteLiteral(const std::string &bytes) {
  std::string out = "\"";
  for (char c : bytes) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

ENGRESULT parseExpression(const std::string &expr, std::vector<Element> &out, std::string *bad) {
  out.clear();
  if (expr.size() > ENG_QUERY_MAXEXPR) return ENGERR_QRYEXPRLONG;
  if (trim(expr).empty()) return ENGERR_NONE;
  for (const std::string &part : splitElements(expr)) {
    if (part.empty()) continue;
    Element e;
    std::string w, r;
    firstWord(part, w, r);
    std::string lw = lower(w);
    bool ok;
    if (lw == "calc")
      ok = parseCalc(r, e);
    else if (lw == "as") {
      e.kind = Element::AnswerName;
      ok = parseName(r, e.name);
    } else if (part[0] == '_')
      ok = parseExample(part, e);
    else
      ok = parseCondition(part, e);
    if (!ok) {
      if (bad) *bad = part;
      return ENGERR_QRYSYNTAX;
    }
    out.push_back(e);
  }
  return ENGERR_NONE;
}

std::string queryText(const QueryDoc &doc) {
  std::string t = "query " + std::to_string(doc.kind) + "\n";
  if (!doc.answer.empty()) t += "answer " + quoteLiteral(doc.answer) + "\n";
  if (!doc.order.empty()) {
    t += "order ";
    for (size_t i = 0; i < doc.order.size(); ++i) t += (i ? ", " : "") + std::to_string(doc.order[i]);
    t += "\n";
  }
  for (const QueryLine &l : doc.lines) {
    t += quoteLiteral(l.table) + " " + std::to_string(l.occurrence) + " " + quoteLiteral(l.field) + " " +
         kCheckWords[l.check <= ENG_CHECK_DESCENDING ? l.check : 0];
    std::string e = trim(l.expr);
    if (!e.empty()) t += " " + oneLine(e);
    t += "\n";
  }
  return t;
}

ENGRESULT parseQueryText(const std::string &text, QueryDoc &out, int *errLine) {
  out = QueryDoc();
  size_t start = 0;
  int lineNo = 0;
  auto fail = [&](ENGRESULT code) {
    if (errLine) *errLine = lineNo;
    return code;
  };
  while (start <= text.size()) {
    size_t nl = text.find('\n', start);
    std::string line = trim(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
    start = nl == std::string::npos ? text.size() + 1 : nl + 1;
    ++lineNo;
    if (line.empty() || line[0] == '#') continue;
    if (line[0] != '"') {
      std::string w, r;
      firstWord(line, w, r);
      std::string lw = lower(w);
      if (lw == "query") {
        char *end = nullptr;
        long k = std::strtol(r.c_str(), &end, 10);
        if (r.empty() || *end || k < 0 || k > ENG_QUERYKIND_LAST) return fail(ENGERR_QRYSYNTAX);
        out.kind = static_cast<uint16_t>(k);
      } else if (lw == "answer") {
        size_t pos = 0;
        if (!readQuoted(r, pos, out.answer) || pos != r.size()) return fail(ENGERR_QRYSYNTAX);
      } else if (lw == "order") {
        for (const std::string &n : splitElements(r)) {
          char *end = nullptr;
          long v = std::strtol(n.c_str(), &end, 10);
          if (n.empty() || *end || v < 1 || v > 255) return fail(ENGERR_QRYSYNTAX);
          out.order.push_back(static_cast<uint16_t>(v));
        }
      } else {
        return fail(ENGERR_QRYSYNTAX);
      }
      continue;
    }
    QueryLine q;
    size_t pos = 0;
    if (!readQuoted(line, pos, q.table) || q.table.empty()) return fail(ENGERR_QRYSYNTAX);
    std::string rest = trim(line.substr(pos)), w, r;
    firstWord(rest, w, r);
    char *end = nullptr;
    long occ = std::strtol(w.c_str(), &end, 10);
    if (w.empty() || *end) return fail(ENGERR_QRYSYNTAX);
    if (occ < 1 || occ > ENG_QUERY_MAXOCCURRENCE) return fail(ENGERR_QRYOCCURRENCE);
    q.occurrence = static_cast<uint16_t>(occ);
    pos = 0;
    if (!readQuoted(r, pos, q.field) || q.field.empty()) return fail(ENGERR_QRYSYNTAX);
    rest = trim(r.substr(pos));
    firstWord(rest, w, r);
    std::string lw = lower(w);
    q.check = 0xFFFF;
    for (uint16_t k = 0; k < 4; ++k)
      if (lw == kCheckWords[k]) q.check = k;
    if (q.check == 0xFFFF) return fail(ENGERR_QRYSYNTAX);
    q.expr = r; /* its length is checked where the line is added */
    /* A text of too many lines is refused at the first line beyond them. */
    if (out.lines.size() >= ENG_QUERY_MAXLINES) return fail(ENGERR_QRYTOOMANYLINES);
    out.lines.push_back(q);
  }
  return ENGERR_NONE;
}

} // namespace kavro
