/*
 * filter_eval.cpp - checking and evaluating a filter tree (engfilter.h) on
 * one record of a table.
 *
 * A tree is checked once, when it is added to a cursor: every node
 * reachable from the root slot lies inside the node area and off the root
 * slot, has a known class and operator, names a field of the table or a
 * value inside the literal area (a text with its zero), and the depth stays
 * within FT_MAX_DEPTH.  Evaluation then reads the block without further
 * bounds tests on offsets.
 *
 * Values during evaluation are blank, a number (every numeric, date, time
 * and timestamp type, as a double: dates in days, times and timestamps in
 * milliseconds), a text (the table's character set) or a logical.  The
 * rules for blanks, mixed kinds and texts are those of engfilter.h.
 */
#include "engine.h"

#include <engfilter.h>

#include <cmath>

namespace kavro {

namespace {

struct Tree {
  const uint8_t *b;
  size_t nodeStart, nodeSize, litStart, litSize;
  uint16_t w(size_t node, size_t off) const {
    return FtWord(b, static_cast<uint32_t>(nodeStart + node + off));
  }
};

bool header(const uint8_t *tree, size_t size, Tree &t) {
  if (!tree || size < FT_HEADER_SIZE + FT_ROOTSLOT_SIZE) return false;
  if (FtWord(tree, FT_OFF_VERSION) != FT_VERSION) return false;
  size_t total = FtWord(tree, FT_OFF_SIZE), ns = FtWord(tree, FT_OFF_NODESTART),
         ls = FtWord(tree, FT_OFF_LITSTART);
  if (total > size || ns != FT_HEADER_SIZE || ls < ns + FT_ROOTSLOT_SIZE || ls > total) return false;
  t = Tree{tree, ns, ls - ns, ls, total - ls};
  return true;
}

size_t nodeSize(uint16_t cls) {
  switch (cls) {
  case FNC_UNARY: return FN_UNARY_SIZE;
  case FNC_BINARY: return FN_BINARY_SIZE;
  case FNC_COMPARE: return FN_COMPARE_SIZE;
  case FNC_FIELD: return FN_FIELD_SIZE;
  case FNC_CONST: return FN_CONST_SIZE;
  default: return 0;
  }
}

bool knownConstType(uint16_t type, uint16_t size) {
  switch (type) {
  case ENG_FLD_ZSTRING: return true;
  case ENG_FLD_DATE: return size == FT_SIZE_DATE;
  case ENG_FLD_BOOL: return size == FT_SIZE_BOOL;
  case ENG_FLD_INT16:
  case ENG_FLD_UINT16: return size == FT_SIZE_INT16;
  case ENG_FLD_INT32:
  case ENG_FLD_UINT32: return size == FT_SIZE_INT32;
  case ENG_FLD_FLOAT: return size == FT_SIZE_FLOAT;
  case ENG_FLD_BCD: return size == FT_SIZE_BCD;
  case ENG_FLD_TIME: return size == FT_SIZE_TIME;
  case ENG_FLD_TIMESTAMP: return size == FT_SIZE_TIMESTAMP;
  default: return false;
  }
}

/* Node at `node` (offset in the node area) and below; root: the root slot itself. */
bool checkNode(const Tree &t, size_t node, size_t fieldCount, int depth, bool root) {
  if (depth > FT_MAX_DEPTH) return false;
  if (!root && node < FT_ROOTSLOT_SIZE) return false;
  if (node + 4 > t.nodeSize) return false;
  uint16_t cls = t.w(node, FN_OFF_CLASS), op = t.w(node, FN_OFF_OP);
  size_t size = nodeSize(cls);
  if (!size || node + size > t.nodeSize) return false;
  auto sub = [&](size_t off) { return checkNode(t, t.w(node, off), fieldCount, depth + 1, false); };
  switch (cls) {
  case FNC_UNARY:
    if (op != FOP_ISBLANK && op != FOP_NOTBLANK && op != FOP_NOT && op != FOP_MINUS) return false;
    return sub(FN_UNARY_OPERAND);
  case FNC_BINARY:
    if (!((op >= FOP_EQ && op <= FOP_LE) || op == FOP_AND || op == FOP_OR ||
          (op >= FOP_ADD && op <= FOP_MOD)))
      return false;
    return sub(FN_BINARY_LEFT) && sub(FN_BINARY_RIGHT);
  case FNC_COMPARE: return op == FOP_EQ && sub(FN_COMPARE_LEFT) && sub(FN_COMPARE_RIGHT);
  case FNC_FIELD: {
    uint16_t n = t.w(node, FN_FIELD_NUMBER);
    return op == FOP_FIELD && n >= 1 && n <= fieldCount;
  }
  case FNC_CONST: {
    uint16_t type = t.w(node, FN_CONST_TYPE), vs = t.w(node, FN_CONST_SIZEWORD),
             at = t.w(node, FN_CONST_VALUE);
    if (op != FOP_CONST || !knownConstType(type, vs)) return false;
    size_t need = type == ENG_FLD_ZSTRING ? size_t(vs) + 1 : vs;
    if (at + need > t.litSize) return false;
    return type != ENG_FLD_ZSTRING || t.b[t.litStart + at + vs] == 0;
  }
  }
  return false;
}

/* ---- values ----------------------------------------------------------------- */

struct Val {
  enum Kind { Blank, Num, Text, Bool } kind = Blank;
  double num = 0;
  std::string text;
  bool truth = false;
};

template <class T> T loadAs(const void *p) {
  T x{};
  std::memcpy(&x, p, sizeof x);
  return x;
}

/* A value in a type's engine representation (len bytes at p). */
Val fromBytes(uint16_t type, const char *p, size_t len) {
  Val v;
  auto num = [&](double d) {
    v.kind = Val::Num;
    v.num = d;
  };
  switch (type) {
  case ENG_FLD_ZSTRING:
    v.kind = Val::Text;
    v.text.assign(p, strnlen(p, len));
    break;
  case ENG_FLD_BOOL:
    if (len < 2) break;
    v.kind = Val::Bool;
    v.truth = loadAs<int16_t>(p) != 0;
    break;
  case ENG_FLD_INT16:
    if (len >= 2) num(loadAs<int16_t>(p));
    break;
  case ENG_FLD_UINT16:
    if (len >= 2) num(loadAs<uint16_t>(p));
    break;
  case ENG_FLD_INT32:
  case ENG_FLD_DATE:
    if (len >= 4) num(loadAs<int32_t>(p));
    break;
  case ENG_FLD_UINT32:
  case ENG_FLD_TIME:
    if (len >= 4) num(loadAs<uint32_t>(p));
    break;
  case ENG_FLD_FLOAT:
  case ENG_FLD_FLOATIEEE:
  case ENG_FLD_TIMESTAMP:
    if (len >= 8) num(loadAs<double>(p));
    break;
  case ENG_FLD_BCD:
    if (len >= sizeof(ENGBCD)) num(bcdToDouble(loadAs<ENGBCD>(p)));
    break;
  default: break; /* types that take no filter read as blank */
  }
  return v;
}

struct Eval {
  const Table &table;
  const Tree &t;
  const Row &row;

  int compareText(const std::string &a, const std::string &b, bool ci) const {
    if (table.collation.compareText) return table.collation.compareText(a, b, ci);
    return a.compare(b);
  }

  /* <0, 0, >0; false when the two cannot be ordered (blank, mixed kinds). */
  bool order(const Val &a, const Val &b, int &r) const {
    if (a.kind == Val::Blank || b.kind == Val::Blank || a.kind != b.kind) return false;
    if (a.kind == Val::Text)
      r = compareText(a.text, b.text, false);
    else if (a.kind == Val::Bool)
      r = int(a.truth) - int(b.truth);
    else
      r = a.num < b.num ? -1 : (b.num < a.num ? 1 : 0);
    return true;
  }

  Val logical(bool x) const {
    Val v;
    v.kind = Val::Bool;
    v.truth = x;
    return v;
  }
  static bool isTrue(const Val &v) { return v.kind == Val::Bool && v.truth; }

  Val compare(uint16_t op, const Val &a, const Val &b) const {
    bool ab = a.kind == Val::Blank, bb = b.kind == Val::Blank;
    if (op == FOP_EQ || op == FOP_NE) {
      bool eq;
      int r = 0;
      if (ab || bb)
        eq = ab && bb;
      else
        eq = order(a, b, r) && r == 0;
      return logical(op == FOP_EQ ? eq : !eq);
    }
    int r = 0;
    if (!order(a, b, r)) return logical(false);
    switch (op) {
    case FOP_GT: return logical(r > 0);
    case FOP_LT: return logical(r < 0);
    case FOP_GE: return logical(r >= 0);
    default: return logical(r <= 0); /* FOP_LE */
    }
  }

  Val arith(uint16_t op, const Val &a, const Val &b) const {
    Val v;
    if (a.kind != Val::Num || b.kind != Val::Num) return v;
    double x = a.num, y = b.num;
    switch (op) {
    case FOP_ADD: v.num = x + y; break;
    case FOP_SUB: v.num = x - y; break;
    case FOP_MUL: v.num = x * y; break;
    case FOP_DIV:
      if (y == 0) return v;
      v.num = x / y;
      break;
    default: /* FOP_MOD */
      if (y == 0) return v;
      v.num = std::fmod(x, y);
      break;
    }
    v.kind = Val::Num;
    return v;
  }

  Val node(size_t n) const {
    uint16_t cls = t.w(n, FN_OFF_CLASS), op = t.w(n, FN_OFF_OP);
    switch (cls) {
    case FNC_FIELD: {
      uint16_t f = t.w(n, FN_FIELD_NUMBER);
      if (f < 1 || f > row.size() || f > table.fields.size() || row[f - 1].blank) return Val();
      const std::string &d = row[f - 1].data;
      return fromBytes(table.fields[f - 1].type, d.data(), d.size());
    }
    case FNC_CONST: {
      uint16_t type = t.w(n, FN_CONST_TYPE), size = t.w(n, FN_CONST_SIZEWORD);
      const char *p = reinterpret_cast<const char *>(t.b + t.litStart + t.w(n, FN_CONST_VALUE));
      return fromBytes(type, p, type == ENG_FLD_ZSTRING ? size_t(size) + 1 : size);
    }
    case FNC_UNARY: {
      Val a = node(t.w(n, FN_UNARY_OPERAND));
      switch (op) {
      case FOP_ISBLANK: return logical(a.kind == Val::Blank);
      case FOP_NOTBLANK: return logical(a.kind != Val::Blank);
      case FOP_NOT: return logical(!isTrue(a));
      default: /* FOP_MINUS */
        if (a.kind == Val::Num)
          a.num = -a.num;
        else
          a = Val();
        return a;
      }
    }
    case FNC_COMPARE: {
      Val a = node(t.w(n, FN_COMPARE_LEFT)), b = node(t.w(n, FN_COMPARE_RIGHT));
      size_t len = t.w(n, FN_COMPARE_LENGTH);
      if (a.kind != Val::Text || b.kind != Val::Text) return compare(FOP_EQ, a, b);
      if (a.text.size() > len) a.text.resize(len);
      if (b.text.size() > len) b.text.resize(len);
      // Equal ignoring case: the order's case-blind compare may still tell
      // cases apart to order them, a prefix test must not.
      if (a.text.size() != b.text.size()) return logical(false);
      for (size_t k = 0; k < a.text.size(); ++k)
        if (upper1252(static_cast<unsigned char>(a.text[k])) !=
            upper1252(static_cast<unsigned char>(b.text[k])))
          return logical(false);
      return logical(true);
    }
    default: { /* FNC_BINARY */
      if (op == FOP_AND)
        return logical(isTrue(node(t.w(n, FN_BINARY_LEFT))) && isTrue(node(t.w(n, FN_BINARY_RIGHT))));
      if (op == FOP_OR)
        return logical(isTrue(node(t.w(n, FN_BINARY_LEFT))) || isTrue(node(t.w(n, FN_BINARY_RIGHT))));
      Val a = node(t.w(n, FN_BINARY_LEFT)), b = node(t.w(n, FN_BINARY_RIGHT));
      if (op >= FOP_EQ && op <= FOP_LE) return compare(op, a, b);
      return arith(op, a, b);
    }
    }
  }
};

} // namespace

bool filterTreeValid(const uint8_t *tree, size_t size, size_t fieldCount) {
  Tree t{};
  return header(tree, size, t) && checkNode(t, 0, fieldCount, 0, true);
}

bool filterMatches(const Table &table, const std::vector<uint8_t> &tree, const Row &row) {
  Tree t{};
  if (!header(tree.data(), tree.size(), t)) return false;
  return Eval::isTrue(Eval{table, t, row}.node(0));
}

} // namespace kavro
