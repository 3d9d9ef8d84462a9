// filter_print.cpp - a compiled filter tree written back as an expression
// (for the command line and for traces): fields in brackets, constants in
// the default display formats (texts quoted, with backslashes before
// quotes and backslashes), operators by their symbols, every binary or
// compare node in parentheses. A block whose header or offsets do not hold
// gives 0 and an empty text.
#include "fmfilter.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Reads one tree block through checked offsets. A failed check clears ok instead of stopping: the
// callers go on with zeros or empty strings, so the resulting text counts only if ok is still true
// at the end. FLformatFilterTree fills the first six members by position, so their order must
// stay.
struct Printer {
  const uint8_t *b;
  size_t size, nodes, nodeSize, lits, litSize;
  bool ok = true;

  // Node offsets are 16-bit words relative to the node area, so the sum in size_t cannot wrap
  // before it is compared. The 2 is the width of the word read.
  uint16_t w(size_t node, size_t off) {
    if (node + off + 2 > nodeSize) {
      ok = false;
      return 0;
    }
    return FtWord(b, uint32_t(nodes + node + off));
  }

  static const char *symbol(uint16_t op) {
    switch (op) {
    case FOP_EQ: return "=";
    case FOP_NE: return "<>";
    case FOP_GT: return ">";
    case FOP_LT: return "<";
    case FOP_GE: return ">=";
    case FOP_LE: return "<=";
    case FOP_AND: return "AND";
    case FOP_OR: return "OR";
    case FOP_ADD: return "+";
    case FOP_SUB: return "-";
    case FOP_MUL: return "*";
    case FOP_DIV: return "/";
    case FOP_MOD: return "%";
    // An unknown operator prints as a question mark and leaves ok set, unlike an unknown node
    // class or constant type, which rejects the whole text.
    default: return "?";
    }
  }

  // Copied bytewise because a value in the literal area need not be aligned for T.
  template <class T> T load(size_t at) {
    T v{};
    if (at + sizeof v <= litSize)
      std::memcpy(&v, b + lits + at, sizeof v);
    else
      ok = false;
    return v;
  }

  std::string constant(size_t node) {
    uint16_t type = w(node, FN_CONST_TYPE), vs = w(node, FN_CONST_SIZEWORD), at = w(node, FN_CONST_VALUE);
    char buf[64] = {};
    uint16_t f = 0;
    switch (type) {
    case ENG_FLD_ZSTRING: {
      // Only texts use the size word; the other types read the fixed width of their C type. The
      // comma expression clears ok and returns the empty string.
      if (at + size_t(vs) > litSize) return ok = false, "";
      std::string q = "\"";
      for (size_t k = 0; k < vs; ++k) {
        char c = char(b[lits + at + k]);
        if (c == '"' || c == '\\') q += '\\';
        q += c;
      }
      return q + "\"";
    }
    case ENG_FLD_DATE:
      SrvDefaultFormat(SRVFMTKIND_DATE, &f);
      SrvFormatDate(buf, 0, load<int32_t>(at), f);
      return buf;
    case ENG_FLD_BOOL: return load<int16_t>(at) ? "TRUE" : "FALSE";
    case ENG_FLD_INT16: return std::to_string(load<int16_t>(at));
    case ENG_FLD_UINT16: return std::to_string(load<uint16_t>(at));
    case ENG_FLD_INT32: return std::to_string(load<int32_t>(at));
    case ENG_FLD_UINT32: return std::to_string(load<uint32_t>(at));
    // Fifteen digits keep 0.1 readable as 0.1, where seventeen would print 0.10000000000000001;
    // the derived ranges use seventeen.
    case ENG_FLD_FLOAT: std::snprintf(buf, sizeof buf, "%.15g", load<double>(at)); return buf;
    case ENG_FLD_BCD: {
      ENGBCD bcd = load<ENGBCD>(at);
      double d = 0;
      EngBcdToDouble(&bcd, &d);
      std::snprintf(buf, sizeof buf, "%.15g", d);
      return buf;
    }
    case ENG_FLD_TIME:
      SrvDefaultFormat(SRVFMTKIND_TIME, &f);
      SrvFormatTime(buf, 0, int32_t(load<uint32_t>(at)), f);
      return buf;
    case ENG_FLD_TIMESTAMP:
      SrvDefaultFormat(SRVFMTKIND_TIMESTAMP, &f);
      SrvFormatTimestamp(buf, 0, load<double>(at), f);
      return buf;
    default: ok = false; return "";
    }
  }

  std::string node(size_t n, int depth) {
    // Operand offsets could form a cycle; the depth limit ends it, and once ok is false each
    // pending call returns at once.
    if (!ok || depth > FT_MAX_DEPTH) return ok = false, "";
    uint16_t cls = w(n, FN_OFF_CLASS), op = w(n, FN_OFF_OP);
    switch (cls) {
    case FNC_FIELD: {
      size_t at = w(n, FN_FIELD_NAME);
      if (at >= litSize) return ok = false, "";
      const char *name = reinterpret_cast<const char *>(b + lits + at);
      // The name is zero-terminated in the literal area; strnlen stops at the area's end if the
      // zero is absent.
      return "[" + std::string(name, strnlen(name, litSize - at)) + "]";
    }
    case FNC_CONST: return constant(n);
    case FNC_UNARY: {
      std::string a = node(w(n, FN_UNARY_OPERAND), depth + 1);
      if (op == FOP_ISBLANK) return a + " = BLANK";
      if (op == FOP_NOTBLANK) return a + " <> BLANK";
      if (op == FOP_NOT) return "NOT (" + a + ")";
      return "-" + a;
    }
    case FNC_COMPARE:
      // A partial compare shows its length after the dots: a field Name, the text ab and length 2
      // give ([Name] = "ab".. [2]).
      return "(" + node(w(n, FN_COMPARE_LEFT), depth + 1) + " = " + node(w(n, FN_COMPARE_RIGHT), depth + 1) +
             ".. [" + std::to_string(w(n, FN_COMPARE_LENGTH)) + "])";
    case FNC_BINARY:
      return "(" + node(w(n, FN_BINARY_LEFT), depth + 1) + " " + symbol(op) + " " +
             node(w(n, FN_BINARY_RIGHT), depth + 1) + ")";
    default: ok = false; return "";
    }
  }
};

} // namespace

extern "C" uint16_t FLformatFilterTree(const uint8_t *tree, char *out, uint16_t size) {
  // Emptied first, so every early return leaves a terminated text.
  if (out && size) *out = 0;
  if (!tree || !out || !size) return 0;
  size_t total = FtWord(tree, FT_OFF_SIZE), ns = FtWord(tree, FT_OFF_NODESTART),
         ls = FtWord(tree, FT_OFF_LITSTART);
  if (total < FT_HEADER_SIZE + FT_ROOTSLOT_SIZE || ns != FT_HEADER_SIZE || ls < ns + FT_ROOTSLOT_SIZE ||
      ls > total)
    return 0;
  Printer p{tree, total, ns, ls - ns, ls, total - ls};
  // Offset 0 is the root slot, whose presence the header check has ensured.
  std::string text = p.node(0, 0);
  if (!p.ok) return 0;
  // A long text is cut, not refused: with size 10, 25 characters become 9 plus the zero, and 9 is
  // returned, just as for an exact fit.
  if (text.size() >= size) text.resize(size - 1u);
  std::memcpy(out, text.c_str(), text.size() + 1);
  return uint16_t(text.size());
}
