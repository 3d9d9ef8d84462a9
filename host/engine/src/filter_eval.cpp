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
#include "filter_tree.h"

#include <algorithm>
#include <cmath>

namespace kavro {

namespace {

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
bool checkNode(const FilterTree &t, size_t node, size_t fieldCount, int depth, bool root) {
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

template <class T> T loadAs(const void *p) {
  T x{};
  std::memcpy(&x, p, sizeof x);
  return x;
}

/* <0, 0, >0; false when the two cannot be ordered (blank, mixed kinds). */
bool order(const FilterVal &a, const FilterVal &b, const Table *t, int &r) {
  if (a.kind == FilterVal::Blank || b.kind == FilterVal::Blank || a.kind != b.kind) return false;
  if (a.kind == FilterVal::Text)
    r = t && t->collation.compareText ? t->collation.compareText(a.text, b.text, false)
                                      : a.text.compare(b.text);
  else if (a.kind == FilterVal::Bool)
    r = int(a.truth) - int(b.truth);
  else
    r = a.num < b.num ? -1 : (b.num < a.num ? 1 : 0);
  return true;
}

struct Eval {
  const Table &table;
  const FilterTree &t;
  const Row &row;

  FilterVal node(size_t n) const {
    uint16_t cls = t.w(n, FN_OFF_CLASS), op = t.w(n, FN_OFF_OP);
    switch (cls) {
    case FNC_FIELD: {
      uint16_t f = t.w(n, FN_FIELD_NUMBER);
      if (f < 1 || f > row.size() || f > table.fields.size() || row[f - 1].blank) return FilterVal();
      const std::string &d = row[f - 1].data;
      return filterValue(table.fields[f - 1].type, d.data(), d.size());
    }
    case FNC_CONST: return filterConstant(t, n);
    case FNC_UNARY: {
      FilterVal a = node(t.w(n, FN_UNARY_OPERAND));
      switch (op) {
      case FOP_ISBLANK: return filterLogical(a.kind == FilterVal::Blank);
      case FOP_NOTBLANK: return filterLogical(a.kind != FilterVal::Blank);
      case FOP_NOT: return filterLogical(!filterTrue(a));
      default: /* FOP_MINUS */
        if (a.kind == FilterVal::Num)
          a.num = -a.num;
        else
          a = FilterVal();
        return a;
      }
    }
    case FNC_COMPARE: {
      FilterVal a = node(t.w(n, FN_COMPARE_LEFT)), b = node(t.w(n, FN_COMPARE_RIGHT));
      if (a.kind != FilterVal::Text || b.kind != FilterVal::Text) return filterCompare(FOP_EQ, a, b, &table);
      return filterLogical(filterPrefixEqual(a.text.data(), a.text.size(), b.text.data(), b.text.size(),
                                             t.w(n, FN_COMPARE_LENGTH)));
    }
    default: { /* FNC_BINARY */
      if (op == FOP_AND)
        return filterLogical(filterTrue(node(t.w(n, FN_BINARY_LEFT))) &&
                             filterTrue(node(t.w(n, FN_BINARY_RIGHT))));
      if (op == FOP_OR)
        return filterLogical(filterTrue(node(t.w(n, FN_BINARY_LEFT))) ||
                             filterTrue(node(t.w(n, FN_BINARY_RIGHT))));
      FilterVal a = node(t.w(n, FN_BINARY_LEFT)), b = node(t.w(n, FN_BINARY_RIGHT));
      if (op >= FOP_EQ && op <= FOP_LE) return filterCompare(op, a, b, &table);
      return filterArith(op, a, b);
    }
    }
  }
};

} // namespace

bool filterTreeHeader(const uint8_t *tree, size_t size, FilterTree &t) {
  if (!tree || size < FT_HEADER_SIZE + FT_ROOTSLOT_SIZE) return false;
  if (FtWord(tree, FT_OFF_VERSION) != FT_VERSION) return false;
  size_t total = FtWord(tree, FT_OFF_SIZE), ns = FtWord(tree, FT_OFF_NODESTART),
         ls = FtWord(tree, FT_OFF_LITSTART);
  if (total > size || ns != FT_HEADER_SIZE || ls < ns + FT_ROOTSLOT_SIZE || ls > total) return false;
  t = FilterTree{tree, ns, ls - ns, ls, total - ls};
  return true;
}

FilterVal filterValue(uint16_t type, const char *p, size_t len) {
  FilterVal v;
  auto num = [&](double d) {
    v.kind = FilterVal::Num;
    v.num = d;
  };
  switch (type) {
  case ENG_FLD_ZSTRING:
    v.kind = FilterVal::Text;
    v.text.assign(p, strnlen(p, len));
    break;
  case ENG_FLD_BOOL:
    if (len < 2) break;
    v.kind = FilterVal::Bool;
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

FilterVal filterConstant(const FilterTree &t, size_t node) {
  uint16_t type = t.w(node, FN_CONST_TYPE), size = t.w(node, FN_CONST_SIZEWORD);
  return filterValue(type, t.literal(t.w(node, FN_CONST_VALUE)),
                     type == ENG_FLD_ZSTRING ? size_t(size) + 1 : size);
}

FilterVal filterLogical(bool x) {
  FilterVal v;
  v.kind = FilterVal::Bool;
  v.truth = x;
  return v;
}

FilterVal filterCompare(uint16_t op, const FilterVal &a, const FilterVal &b, const Table *t) {
  bool ab = a.kind == FilterVal::Blank, bb = b.kind == FilterVal::Blank;
  if (op == FOP_EQ || op == FOP_NE) {
    bool eq;
    int r = 0;
    if (ab || bb)
      eq = ab && bb;
    else
      eq = order(a, b, t, r) && r == 0;
    return filterLogical(op == FOP_EQ ? eq : !eq);
  }
  int r = 0;
  if (!order(a, b, t, r)) return filterLogical(false);
  switch (op) {
  case FOP_GT: return filterLogical(r > 0);
  case FOP_LT: return filterLogical(r < 0);
  case FOP_GE: return filterLogical(r >= 0);
  default: return filterLogical(r <= 0); /* FOP_LE */
  }
}

FilterVal filterArith(uint16_t op, const FilterVal &a, const FilterVal &b) {
  FilterVal v;
  if (a.kind != FilterVal::Num || b.kind != FilterVal::Num) return v;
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
  v.kind = FilterVal::Num;
  return v;
}

bool filterPrefixEqual(const char *a, size_t an, const char *b, size_t bn, size_t len) {
  // Equal ignoring case: the order's case-blind compare may still tell
  // cases apart to order them, a prefix test must not.
  an = std::min(an, len);
  bn = std::min(bn, len);
  if (an != bn) return false;
  for (size_t k = 0; k < an; ++k)
    if (upper1252(static_cast<unsigned char>(a[k])) != upper1252(static_cast<unsigned char>(b[k])))
      return false;
  return true;
}

bool filterTreeValid(const uint8_t *tree, size_t size, size_t fieldCount) {
  FilterTree t{};
  return filterTreeHeader(tree, size, t) && checkNode(t, 0, fieldCount, 0, true);
}

bool filterMatches(const Table &table, const std::vector<uint8_t> &tree, const Row &row) {
  FilterTree t{};
  if (!filterTreeHeader(tree.data(), tree.size(), t)) return false;
  return filterTrue(Eval{table, t, row}.node(0));
}

} // namespace kavro
