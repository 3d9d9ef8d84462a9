// filter_ranges.cpp - the index and range a filter structure puts on its
// link: the index switch by the structure's index choice, the range of key
// values derived from the compiled filters, and the opposite conversion of
// a link's range into filter texts (for the query generator).
//
// A derived range is only a narrowing of what the engine reads: the filters
// stay installed and decide which records are shown, so a derived range must
// never exclude a record that every filter accepts. Hence:
//  - a comparison whose key field stands under a unary minus is read with
//    the minus applied (-K > 5 bounds K below -5), never as if it were absent;
//  - date keys are written as dates (the range texts read them back), never
//    left empty (an empty exact value would shift the later key values);
//  - values the range texts cannot carry (the word blank, an empty text,
//    types the range reader does not take) and ordering comparisons of texts
//    on a case-insensitive index end the range at that key field;
//  - a range text that would pass FL_RANGETOOLONG bytes ends before the value
//    that does not fit.
// Converting a range into filter texts escapes backslashes as well as double
// quotes, so that the filter reads back exactly the range's values.
//
// Errors: 0x8101 out of memory; the index switch's engine codes.
#include "range_texts.h"
#include "fmfilter.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct KeyValue {
  bool set = false;
  uint16_t type = 0;
  std::string bytes; // the engine representation (text without its zero)
};

struct KeyBound {
  KeyValue exact, lower, upper;
};

struct TreeView {
  const uint8_t *b;
  size_t nodes, nodeSize, lits, litSize;
  uint16_t w(size_t node, size_t off) const {
    return node + off + 2 <= nodeSize ? FtWord(b, uint32_t(nodes + node + off)) : 0;
  }
};

TreeView viewOf(const uint8_t *tree) {
  size_t size = FtWord(tree, FT_OFF_SIZE), ns = FtWord(tree, FT_OFF_NODESTART),
         ls = FtWord(tree, FT_OFF_LITSTART);
  if (ls > size || ns > ls) ls = ns = size;
  return TreeView{tree, ns, ls - ns, ls, size - ls};
}

uint16_t mirror(uint16_t op) {
  switch (op) {
  case FOP_GT: return FOP_LT;
  case FOP_LT: return FOP_GT;
  case FOP_GE: return FOP_LE;
  case FOP_LE: return FOP_GE;
  default: return op;
  }
}
uint16_t negate(uint16_t op) {
  switch (op) {
  case FOP_EQ: return FOP_NE;
  case FOP_NE: return FOP_EQ;
  case FOP_GT: return FOP_LE;
  case FOP_LE: return FOP_GT;
  case FOP_LT: return FOP_GE;
  default: return FOP_LT; // FOP_GE
  }
}

template <class T> T load(const std::string &s) {
  T v{};
  std::memcpy(&v, s.data(), std::min(sizeof v, s.size()));
  return v;
}
template <class T> std::string bytesOf(T v) {
  return std::string(reinterpret_cast<const char *>(&v), sizeof v);
}

// -value in the value's type; false when it has none (or it would overflow).
bool negateValue(KeyValue &v) {
  switch (v.type) {
  case ENG_FLD_INT16: {
    int16_t x = load<int16_t>(v.bytes);
    if (x == INT16_MIN) return false;
    v.bytes = bytesOf<int16_t>(int16_t(-x));
    return true;
  }
  case ENG_FLD_INT32: {
    int32_t x = load<int32_t>(v.bytes);
    if (x == INT32_MIN) return false;
    v.bytes = bytesOf<int32_t>(-x);
    return true;
  }
  case ENG_FLD_FLOAT: v.bytes = bytesOf<double>(-load<double>(v.bytes)); return true;
  default: return false;
  }
}

struct Deriver {
  TABLELINK *link;
  const INDEXINFO *index;
  uint16_t keyField, keyType;
  KeyBound bound;

  bool isKey(const TreeView &t, size_t node, bool &minus) const {
    uint16_t cls = t.w(node, FN_OFF_CLASS);
    if (cls == FNC_FIELD) return t.w(node, FN_FIELD_NUMBER) == keyField;
    if (cls == FNC_UNARY && t.w(node, FN_OFF_OP) == FOP_MINUS) {
      minus = !minus;
      return isKey(t, t.w(node, FN_UNARY_OPERAND), minus);
    }
    return false;
  }

  bool constant(const TreeView &t, size_t node, KeyValue &v) const {
    if (t.w(node, FN_OFF_CLASS) != FNC_CONST) return false;
    v.type = t.w(node, FN_CONST_TYPE);
    size_t size = t.w(node, FN_CONST_SIZEWORD), at = t.w(node, FN_CONST_VALUE);
    if (at + size > t.litSize) return false;
    v.bytes.assign(reinterpret_cast<const char *>(t.b + t.lits + at), size);
    v.set = true;
    return true;
  }

  void examine(const TreeView &t, size_t node, uint16_t op, bool underNot) {
    size_t left = t.w(node, FN_BINARY_LEFT), right = t.w(node, FN_BINARY_RIGHT);
    bool minus = false;
    KeyValue v;
    if (isKey(t, left, minus) && constant(t, right, v)) {
    } else if (minus = false; isKey(t, right, minus) && constant(t, left, v)) {
      op = mirror(op); // the constant came first
    } else {
      return;
    }
    if (v.type != keyType) return;
    if (minus) { // -K op c  is  K mirror(op) -c
      if (!negateValue(v)) return;
      op = mirror(op);
    }
    if (underNot) op = negate(op);
    if (keyType == ENG_FLD_ZSTRING && index->caseInsensitive && op != FOP_EQ) return;
    if (bound.exact.set) return;
    switch (op) {
    case FOP_EQ: bound.exact = v; break;
    case FOP_GT:
    case FOP_GE: bound.lower = v; break;
    case FOP_LT:
    case FOP_LE: bound.upper = v; break;
    default: break; // unequal narrows nothing
    }
  }

  void scan(const TreeView &t, size_t node, bool underNot, int depth) {
    if (depth > FT_MAX_DEPTH) return;
    uint16_t cls = t.w(node, FN_OFF_CLASS), op = t.w(node, FN_OFF_OP);
    if (cls == FNC_UNARY) {
      if (op == FOP_NOT) scan(t, t.w(node, FN_UNARY_OPERAND), !underNot, depth + 1);
      return;
    }
    if (cls != FNC_BINARY) return; // blank tests, partial compares: nothing
    if ((op == FOP_AND && !underNot) || (op == FOP_OR && underNot)) {
      scan(t, t.w(node, FN_BINARY_LEFT), underNot, depth + 1);
      scan(t, t.w(node, FN_BINARY_RIGHT), underNot, depth + 1);
    } else if (op >= FOP_EQ && op <= FOP_LE) {
      examine(t, node, op, underNot);
    }
  }
};

// The value as a range text; false when the range texts cannot carry it.
bool valueText(TABLELINK *link, uint16_t field, const KeyValue &v, std::string &out) {
  char buf[64] = {};
  switch (v.type) {
  case ENG_FLD_ZSTRING: {
    const FLDDESC *d = FMFLDDESC(link, field);
    out = v.bytes;
    if (d && d->length && out.size() > size_t(d->length - 1)) out.resize(d->length - 1);
    return !out.empty() && strcasecmp(out.c_str(), "blank") != 0;
  }
  case ENG_FLD_INT16: out = std::to_string(load<int16_t>(v.bytes)); return true;
  case ENG_FLD_INT32: out = std::to_string(load<int32_t>(v.bytes)); return true;
  case ENG_FLD_FLOAT:
    std::snprintf(buf, sizeof buf, "%.17g", load<double>(v.bytes));
    out = buf;
    return true;
  case ENG_FLD_DATE: {
    uint16_t format = 0;
    SrvDefaultFormat(SRVFMTKIND_DATE, &format);
    if (SrvFormatDate(buf, 0, load<int32_t>(v.bytes), format)) return false;
    out = buf;
    return true;
  }
  default: return false;
  }
}

bool append(std::string &range, const std::string &text) {
  if (range.size() + text.size() + 1 > FL_RANGETEXTMAX) return false;
  range += text;
  range += '\0';
  return true;
}

std::string escaped(const std::string &value) {
  std::string q = "\"";
  for (char c : value) {
    if (c == '"' || c == '\\') q += '\\';
    q += c;
  }
  return q + "\"";
}

} // namespace

extern "C" {

uint16_t FLbuildDerivedRange(TABLELINK *link, FILTERSTRUCT *filter, const INDEXINFO *index, char **text,
                             uint16_t *length) {
  *text = nullptr;
  *length = 0;
  if (!link || !filter || !index || !index->fldsInKey) return 0;
  std::string range;
  bool bounded = false; // low and high were written
  try {
    for (uint16_t k = 0; k < index->fldsInKey && k < 16; ++k) {
      uint16_t field = index->keyFields[k];
      if (field < 1) break;
      Deriver d{link, index, field, FMFIELDTYPE(link, field), {}};
      for (uint16_t n = 1; n <= filter->fieldCount; ++n) {
        FILTERFIELD *f = filter->fields ? filter->fields[n] : nullptr;
        if (f && f->tree) d.scan(viewOf(f->tree), 0, false, 0);
      }
      std::string exact, low, high;
      if (d.bound.exact.set && valueText(link, field, d.bound.exact, exact) && append(range, exact)) continue;
      bool hasLow = d.bound.lower.set && valueText(link, field, d.bound.lower, low);
      bool hasHigh = d.bound.upper.set && valueText(link, field, d.bound.upper, high);
      if (!hasLow) low.clear();
      if (!hasHigh) high.clear();
      if (!hasLow && !hasHigh && k == 0) return 0; // nothing on the first key: no range
      size_t before = range.size();
      if (!append(range, low) || !append(range, high)) {
        range.resize(before);
        low.clear();
        high.clear();
        append(range, low);
        append(range, high);
      }
      bounded = true;
      break;
    }
    if (range.empty()) return 0;
    if (!bounded && (!append(range, "") || !append(range, ""))) {
      // The exact values fill the text: drop the last one for the empty bounds.
      std::vector<std::string> parts = FMsplitRangeTexts(range.data(), uint16_t(range.size()));
      range.clear();
      for (size_t i = 0; i + 1 < parts.size(); ++i) append(range, parts[i]);
      if (range.empty()) return 0;
      append(range, "");
      append(range, "");
    }
  } catch (const std::bad_alloc &) { return FMERR_NOMEM; }
  char *block = static_cast<char *>(SrvAlloc(range.size()));
  if (!block) return FMERR_NOMEM;
  std::memcpy(block, range.data(), range.size());
  *text = block;
  *length = uint16_t(range.size());
  return 0;
}

uint16_t FLswitchIndexAndRange(TABLELINK *link, FILTERSTRUCT *filter) {
  if (!link || !filter) return 0;
  uint16_t choice = filter->flags & FS_INDEXMASK;
  if (choice == FS_LEAVEINDEX) return 0;
  INDEXINFO chosen = link->index;
  if (choice == FS_NOINDEX) {
    if (link->index.fldsInKey) std::memset(&chosen, 0, sizeof chosen);
    SrvFree(filter->rangeText);
    filter->rangeText = nullptr;
    filter->rangeLength = 0;
    filter->flags |= FS_RANGECHANGED;
  } else if (choice == FS_OWNINDEX && filter->index) {
    bool bothWithoutKeys = !filter->index->fldsInKey && !link->index.fldsInKey && !filter->index->expIdx &&
                           !link->index.expIdx && !filter->index->condExpr && !link->index.condExpr;
    if (!bothWithoutKeys) chosen = *filter->index;
  }
  // What the link had, put back on failure.
  INDEXINFO savedIndex = link->index;
  char *savedText = link->rangeTexts;
  uint16_t savedLength = link->rangeLength, savedFlags = link->linkFlags, saved3 = link->flags3;
  bool derived = false;
  if (choice != FS_NOINDEX && chosen.fldsInKey && !chosen.expIdx && !chosen.condExpr &&
      !(filter->flags & FS_EXPLICITRANGE)) {
    char *text = nullptr;
    uint16_t length = 0;
    if (uint16_t e = FLbuildDerivedRange(link, filter, &chosen, &text, &length)) return e;
    bool same =
        length == filter->rangeLength && (!length || std::memcmp(text, filter->rangeText, length) == 0);
    SrvFree(filter->rangeText);
    filter->rangeText = text;
    filter->rangeLength = length;
    filter->rangeFlag = 0;
    if (!same || !(link->flags3 & TL3_DERIVEDRANGE)) filter->flags |= FS_RANGECHANGED;
    derived = true;
  }
  bool indexChanged =
      !FMsameIndex(link, &savedIndex, &chosen) || std::memcmp(&savedIndex, &chosen, sizeof chosen);
  link->index = chosen;
  if (indexChanged && choice == FS_NOINDEX) filter->flags &= static_cast<uint16_t>(~FS_EXPLICITRANGE);
  bool rangeChanged = (filter->flags & FS_RANGECHANGED) || (link->flags3 & TL3_DERIVEDRANGE);
  uint16_t e = 0;
  if (rangeChanged) {
    link->rangeTexts = nullptr;
    link->rangeLength = 0;
    if (filter->rangeLength && filter->rangeText) {
      link->rangeTexts = static_cast<char *>(SrvAlloc(filter->rangeLength));
      if (!link->rangeTexts)
        e = FMERR_NOMEM;
      else {
        std::memcpy(link->rangeTexts, filter->rangeText, filter->rangeLength);
        link->rangeLength = filter->rangeLength;
      }
    }
    if (filter->rangeFlag)
      link->linkFlags |= TL_FILTERRANGE;
    else
      link->linkFlags &= static_cast<uint16_t>(~TL_FILTERRANGE);
    if (derived && filter->rangeLength)
      link->flags3 |= TL3_DERIVEDRANGE;
    else
      link->flags3 &= static_cast<uint16_t>(~TL3_DERIVEDRANGE);
  }
  if (!e && (indexChanged || rangeChanged)) e = FMSWITCHINDEX(link, 1);
  if (e) {
    if (link->rangeTexts != savedText) SrvFree(link->rangeTexts);
    link->index = savedIndex;
    link->rangeTexts = savedText;
    link->rangeLength = savedLength;
    link->linkFlags = savedFlags;
    link->flags3 = saved3;
    return e;
  }
  if (rangeChanged && savedText != link->rangeTexts) SrvFree(savedText);
  filter->flags &= static_cast<uint16_t>(~FS_RANGECHANGED);
  if (!filter->index) filter->index = static_cast<INDEXINFO *>(SrvAlloc(sizeof(INDEXINFO)));
  if (filter->index) *filter->index = link->index;
  return 0;
}

uint16_t FLrangeToFilters(TABLELINK *link, FILTERSTRUCT *filter, SRVERRCTX *errors) {
  if (!link || !filter || !link->rangeTexts || link->rangeLength < 3) return 0;
  try {
    std::vector<std::string> texts = FMsplitRangeTexts(link->rangeTexts, link->rangeLength);
    if (texts.size() < 2) return 0;
    size_t exact = texts.size() - 2;
    auto current = [&](uint16_t field) {
      const char *t = FLGETFLDFILTEREXPR(filter, field);
      return std::string(t ? t : "");
    };
    size_t k = 0;
    for (; k < exact && k < link->index.fldsInKey; ++k) {
      uint16_t field = link->index.keyFields[k];
      const std::string &v = texts[k];
      if (v.empty()) continue; // an empty value restricts nothing
      std::string value = strcasecmp(v.c_str(), "blank") == 0 ? std::string("BLANK") : escaped(v);
      std::string old = current(field);
      std::string text = old.empty() ? value : "(" + old + ") AND " + value;
      if (uint16_t e = FLSETFLDFILTEREXPR(filter, errors, field, text.c_str(), nullptr)) return e;
    }
    if (k >= link->index.fldsInKey) return 0;
    uint16_t field = link->index.keyFields[k];
    const char *ops[2] = {">=", "<="};
    for (int i = 0; i < 2; ++i) {
      const std::string &v = texts[exact + size_t(i)];
      if (v.empty() || strcasecmp(v.c_str(), "blank") == 0) continue;
      std::string old = current(field);
      std::string text =
          "(" + (old.empty() ? std::string() : old + ") AND ( ") + ops[i] + " " + escaped(v) + ")";
      if (uint16_t e = FLSETFLDFILTEREXPR(filter, errors, field, text.c_str(), nullptr)) return e;
    }
    return 0;
  } catch (const std::bad_alloc &) { return FMERR_NOMEM; }
}

} // extern "C"
