// filter_compile.cpp - the filter compiler's semantic actions and its
// passes: FLcompileFilterText (build a FILTERTREE, or check the syntax),
// FLcollectFilterFields / FLcollectStructFields (the fields a text uses)
// and the conversion of literal texts into the types of the fields they
// are compared with.
//
// The tree is written in the wire format of engfilter.h: nodes in the
// order the actions make them (an operator's node before the constants of
// its operands), literals (field names, values) in the order of their
// creation, the root node copied into the root slot at the end.
//
// Errors: FMERR_BADFILTER for an invalid text, posted inside its own error frame as
// FMERR_BADFILTERMSG with the first message (string 1100 around it) or as FMERR_BADFILTER alone;
// the failing input position goes to the caller. 0x8101 when memory runs
// out, also for the finished tree (never a success without a tree).
// 0x8102 when a build ends with other than one operand. A text whose tree
// would pass the 16-bit sizes of the format records IDS_FLT_TOOLONG.
#include "filter_parse.h"

#include "cvwform.h"
#include "datamodel.h"
#include "formfield.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace {

// Turns one field's filter text into a tree block while the parser reads it, or just checks the
// text or marks the fields it uses, depending on the mode. The parser's actions work on an operand
// stack: a field is pushed as a finished node, a literal as plain text until an operator shows
// which type it must take. Operators pop their operands, bring them to one type and push the
// result. Nodes and literals grow in two separate areas that finishTree joins behind a header. The
// first recorded message stops building, and the entry points turn it into an error code.
enum : uint16_t { IDS_FLT_INVALID = 1100 };

// Text counts as undecided just like type 0: when the other operand has a type of its own, that
// type wins in unify.
bool typeless(uint16_t type) { return type == 0 || type == ENG_FLD_ZSTRING; }

void putWord(std::vector<uint8_t> &area, size_t at, uint16_t value) {
  FtPutWord(area.data(), uint32_t(at), value);
}
uint16_t word(const std::vector<uint8_t> &area, size_t at) { return FtWord(area.data(), uint32_t(at)); }

// Measures the block exactly as finishTree will lay it out, so the size and offset words written
// there and into the nodes cannot overflow. A refusal records a message, which also switches off
// the later building actions.
bool fits(FilterParse *p, size_t more) {
  if (FT_HEADER_SIZE + p->nodes.size() + p->lits.size() + more <= FT_MAX_SIZE) return true;
  FLfilterError(p, IDS_FLT_TOOLONG, nullptr);
  return false;
}

// Appends a node of `size` bytes (class, operator, further words); its offset or -1.
int32_t appendNode(FilterParse *p, std::initializer_list<uint16_t> words) {
  size_t size = words.size() * 2;
  if (!fits(p, size)) return -1;
  // The result is an offset from the start of the node area, not a pointer, because the resize
  // below may move the area. Words not known yet are passed as 0 and patched by the caller.
  size_t at = p->nodes.size();
  p->nodes.resize(at + size);
  size_t k = at;
  for (uint16_t w : words) {
    putWord(p->nodes, k, w);
    k += 2;
  }
  ++p->nodeCount;
  return int32_t(at);
}

int32_t appendLiteral(FilterParse *p, const void *data, size_t size) {
  if (!fits(p, size)) return -1;
  size_t at = p->lits.size();
  const uint8_t *b = static_cast<const uint8_t *>(data);
  p->lits.insert(p->lits.end(), b, b + size);
  return int32_t(at);
}

// A text in the table's character set.
std::string toTable(FilterParse *p, const std::string &text) {
  std::string out = text;
  // out starts as a copy so that its buffer already has the length handed to the conversion.
  // Without a link or with an empty text the bytes stay as they are.
  if (p->link && p->link->ld && !out.empty())
    EngAnsiToNative(p->link->ld, out.data(), text.c_str(), uint32_t(text.size()), nullptr);
  return out;
}

// ---- conversions ------------------------------------------------------------------------------------

uint16_t defaultFormat(uint16_t kind) {
  uint16_t f = 0;
  SrvDefaultFormat(kind, &f);
  return f;
}

// Matches the whole trimmed word without regard to case: " ja " gives 1, "0" gives 0, and "2" or a
// blank text gives false with value untouched.
bool parseLogical(const char *text, int16_t &value) {
  static const char *const yes[] = {"True", "Wahr", "Ja", "Yes", "T", "J", "Y", "1"};
  static const char *const no[] = {"False", "Falsch", "Nein", "No", "F", "N", "0"};
  std::string s(text);
  s.erase(0, s.find_first_not_of(" \t"));
  s.erase(s.find_last_not_of(" \t") + 1);
  for (const char *y : yes)
    if (strcasecmp(s.c_str(), y) == 0) return value = 1, true;
  for (const char *n : no)
    if (strcasecmp(s.c_str(), n) == 0) return value = 0, true;
  return false;
}

// Reads with the field's format, else (or when that fails) with the default of the kind.
template <class F> bool withFormats(uint16_t format, uint16_t kind, F parse) {
  // A field format that refuses the text is not final; the default of the kind gets a second try.
  // Format 0 means none is set and goes straight to the default.
  if (format && parse(format)) return true;
  return parse(defaultFormat(kind));
}

// bytes is what goes into the literal area, size is what the constant node states. They differ for
// text, whose closing zero is stored but not counted: "abc" has 4 bytes and size 3.
struct Converted {
  std::string bytes;
  uint16_t size = 0;
};

// Keeps the value's raw memory image, so the C++ type of the argument fixes the stored width.
// Callers cast to the exact width of the field type first.
template <class T> void store(Converted &c, T v) {
  c.bytes.assign(reinterpret_cast<const char *>(&v), sizeof v);
  c.size = sizeof v;
}

// The message id of a failed conversion into a type (0: the type takes no filter).
uint16_t conversionMessage(uint16_t type) {
  switch (type) {
  case ENG_FLD_DATE: return IDS_FLT_CONVDATE;
  case ENG_FLD_BOOL: return IDS_FLT_CONVBOOL;
  case ENG_FLD_INT16: return IDS_FLT_CONVINT16;
  case ENG_FLD_INT32: return IDS_FLT_CONVINT32;
  case ENG_FLD_FLOAT:
  case ENG_FLD_BCD: return IDS_FLT_CONVFLOAT;
  case ENG_FLD_TIME: return IDS_FLT_CONVTIME;
  case ENG_FLD_TIMESTAMP: return IDS_FLT_CONVTIMESTAMP;
  case ENG_FLD_UINT16: return IDS_FLT_CONVUINT16;
  case ENG_FLD_UINT32: return IDS_FLT_CONVUINT32;
  // Matches the default case of convertLiteral, which refuses the same types.
  default: return IDS_FLT_NOFILTERTYPE;
  }
}

// A negative field means that no field is involved, so the defaults decide. out is filled only on
// success; on false the caller records the message for the type.
bool convertLiteral(FilterParse *p, const std::string &text, uint16_t type, int32_t field, Converted &out) {
  uint16_t format = field >= 0 ? FLfieldFormat(p->filter, int16_t(field)) : 0;
  const char *t = text.c_str();
  switch (type) {
  case ENG_FLD_ZSTRING:
    out.bytes = toTable(p, text);
    // Only the stated size is capped. The bytes stay whole, so a text too long for the block is
    // refused by appendLiteral instead of being cut.
    out.size = uint16_t(std::min<size_t>(out.bytes.size(), FT_MAX_SIZE));
    out.bytes.push_back(0);
    return true;
  case ENG_FLD_DATE: {
    int32_t d = 0;
    if (!withFormats(format, SRVFMTKIND_DATE, [&](uint16_t f) { return SrvParseDate(t, f, &d) == 0; }))
      return false;
    return store(out, d), true;
  }
  case ENG_FLD_BOOL: {
    int16_t v = 0;
    if (!parseLogical(t, v)) return false;
    return store(out, v), true;
  }
  case ENG_FLD_INT16: {
    int16_t v = 0;
    if (!withFormats(format, SRVFMTKIND_NUMBER, [&](uint16_t f) { return SrvParseShort(t, f, &v) == 0; }))
      return false;
    return store(out, v), true;
  }
  case ENG_FLD_INT32: {
    int32_t v = 0;
    if (!withFormats(format, SRVFMTKIND_NUMBER, [&](uint16_t f) { return SrvParseLong(t, f, &v) == 0; }))
      return false;
    return store(out, v), true;
  }
  case ENG_FLD_UINT16:
  case ENG_FLD_UINT32: {
    // Read as a double because the upper half of the 32-bit range does not fit the signed parser
    // used for ENG_FLD_INT32. The range tests come before the int64_t cast, so huge numbers never
    // reach it; 12.5 then fails because the cast gives 12.
    double d = 0;
    double max = type == ENG_FLD_UINT16 ? 65535.0 : 4294967295.0;
    if (!withFormats(format, SRVFMTKIND_NUMBER,
                     [&](uint16_t f) { return FLparseNumberText(t, f, &d) == 0; }) ||
        d < 0 || d > max || d != double(int64_t(d)))
      return false;
    if (type == ENG_FLD_UINT16) return store(out, uint16_t(d)), true;
    return store(out, uint32_t(d)), true;
  }
  case ENG_FLD_FLOAT:
  case ENG_FLD_BCD: {
    double d = 0;
    if (!withFormats(format, SRVFMTKIND_NUMBER, [&](uint16_t f) { return FLparseNumberText(t, f, &d) == 0; }))
      return false;
    if (type == ENG_FLD_FLOAT) return store(out, d), true;
    ENGBCD bcd{};
    // Field numbers start at 1. With no field, 0 is passed in place of its units2.
    const FLDDESC *fd = field > 0 ? FMFLDDESC(p->link, uint16_t(field)) : nullptr;
    if (EngDoubleToBcd(d, 32, fd ? fd->units2 : 0, &bcd)) return false;
    return store(out, bcd), true;
  }
  case ENG_FLD_TIME: {
    double ts = 0;
    int32_t ms = 0;
    // A text with both date and time is accepted for a time field and loses its day part: 5 *
    // SRV_MS_PER_DAY + 3600000 leaves 3600000. The test for a blank sends a single-part text to
    // the time formats even if the timestamp parser would take it. FLpushNow writes its text in
    // this same default format.
    if (SrvParseTimestamp(t, defaultFormat(SRVFMTKIND_TIMESTAMP), &ts) == 0 && std::strpbrk(t, " \t")) {
      ms = int32_t(ts - double(int64_t(ts / SRV_MS_PER_DAY)) * SRV_MS_PER_DAY);
    } else if (!withFormats(format, SRVFMTKIND_TIME,
                            [&](uint16_t f) { return SrvParseTime(t, f, &ms) == 0; })) {
      return false;
    }
    return store(out, uint32_t(ms)), true;
  }
  case ENG_FLD_TIMESTAMP: {
    double ts = 0;
    if (!withFormats(format, SRVFMTKIND_TIMESTAMP,
                     [&](uint16_t f) { return SrvParseTimestamp(t, f, &ts) == 0; }))
      return false;
    return store(out, ts), true;
  }
  default: return false;
  }
}

// A constant node of the type from a literal text; its offset or -1 (message recorded).
int32_t makeConstant(FilterParse *p, const std::string &text, uint16_t type, int32_t field) {
  Converted c;
  if (!convertLiteral(p, text, type, field, c)) {
    FLfilterError(p, conversionMessage(type), text.c_str());
    return -1;
  }
  // The value word starts as 0 and is patched once the literal has its offset. If the literal does
  // not fit, the node stays behind unused, but the recorded message prevents a tree.
  int32_t node = appendNode(p, {FNC_CONST, FOP_CONST, type, c.size, 0});
  if (node < 0) return -1;
  int32_t value = appendLiteral(p, c.bytes.data(), c.bytes.size());
  if (value < 0) return -1;
  putWord(p->nodes, size_t(node) + FN_CONST_VALUE, uint16_t(value));
  return node;
}

// The operand as a node in the type (FLmakeConstNode).
int32_t makeNode(FilterParse *p, const FilterOperand &o, uint16_t type, int32_t field) {
  // An operand that is already a node is returned unchanged; the type and field matter only for
  // literal text. With neither node nor text the result is -1, and the calling operator then
  // pushes nothing.
  if (o.node >= 0) return o.node;
  if (!o.hasText) return -1;
  return makeConstant(p, o.text, type, field);
}

// The text a constant node holds (its value read as zero-ended text).
std::string constantText(const FilterParse *p, size_t node) {
  size_t at = word(p->nodes, node + FN_CONST_VALUE), size = word(p->nodes, node + FN_CONST_SIZEWORD);
  if (at + size > p->lits.size()) return std::string();
  return std::string(reinterpret_cast<const char *>(p->lits.data() + at), size);
}

// Converts the text constants below a node into the type, in place (FLconvertConstants).
void convertConstants(FilterParse *p, size_t node, uint16_t type, int32_t field, int depth = 0) {
  // Bounds the recursion and makes sure that the class and operator words can be read.
  if (depth > FL_STACKDEPTH || node + 4 > p->nodes.size()) return;
  uint16_t cls = word(p->nodes, node), op = word(p->nodes, node + 2);
  // The walk goes down only through these operators. Field nodes and FNC_COMPARE nodes keep their
  // type, as do constants that already have one. Two text constants under FOP_ADD, for instance,
  // both become ENG_FLD_INT32 when the sum meets a field of that type.
  if (cls == FNC_UNARY && (op == FOP_NOT || op == FOP_MINUS)) {
    convertConstants(p, word(p->nodes, node + FN_UNARY_OPERAND), type, field, depth + 1);
  } else if (cls == FNC_BINARY && ((op >= FOP_EQ && op <= FOP_LE) || (op >= FOP_ADD && op <= 21))) {
    convertConstants(p, word(p->nodes, node + FN_BINARY_LEFT), type, field, depth + 1);
    convertConstants(p, word(p->nodes, node + FN_BINARY_RIGHT), type, field, depth + 1);
  } else if (cls == FNC_CONST && typeless(word(p->nodes, node + FN_CONST_TYPE))) {
    uint16_t from = word(p->nodes, node + FN_CONST_TYPE);
    std::string text = constantText(p, node);
    // The new node is made at the end, copied over the old one, and the
    // node area keeps its previous length; the new value stays in the literal area.
    size_t length = p->nodes.size();
    int32_t fresh = makeConstant(p, text, type, field);
    if (fresh < 0) return;
    // The addresses must be taken after makeConstant, which may have moved the area. A constant
    // node is five words whatever its type, since the value lies among the literals, so the copy
    // fits exactly and the parent's offset to it stays valid.
    std::memcpy(p->nodes.data() + node, p->nodes.data() + fresh, FN_CONST_SIZE);
    p->nodes.resize(length);
    SrvDebugPrint("Walking, converted from type %u to type %u\n\r", unsigned(from), unsigned(type));
  }
}

// The type both operands are written in, and the field whose format is used to read their literal
// text.
struct Unified {
  uint16_t type;
  int32_t field;
};

// The typed side decides; if both are typed, the left one does, and if neither is, both stay text.
// A literal still held as text is only given its target here and converted later by makeNode,
// while a subtree already built is converted at once. Field 3 of type ENG_FLD_INT32 against the
// literal "12" gives ENG_FLD_INT32 and field 3, so "12" is read in that field's format.
Unified unify(FilterParse *p, const FilterOperand &l, const FilterOperand &r) {
  if (typeless(l.type) && typeless(r.type)) return {ENG_FLD_ZSTRING, l.field >= 0 ? l.field : r.field};
  if (typeless(l.type)) {
    if (l.node >= 0) {
      convertConstants(p, size_t(l.node), r.type, r.field);
      return {r.type, r.field};
    }
    return {r.type, l.field >= 0 ? l.field : r.field};
  }
  if (typeless(r.type)) {
    if (r.node >= 0) {
      convertConstants(p, size_t(r.node), l.type, l.field);
      return {l.type, l.field};
    }
    return {l.type, l.field >= 0 ? l.field : r.field};
  }
  return {l.type, l.field >= 0 ? l.field : r.field};
}

// An empty stack yields an operand without node or text, which makeNode answers with -1.
FilterOperand pop(FilterParse *p) {
  if (p->operands.empty()) return FilterOperand{};
  FilterOperand o = std::move(p->operands.back());
  p->operands.pop_back();
  return o;
}

// The result of an operator carries no field number, so a literal compared with it later does not
// pick up a field's format from it.
void pushNode(FilterParse *p, int32_t node, uint16_t type) {
  FilterOperand o;
  o.type = type;
  o.node = node;
  o.pos = p->pos;
  p->operands.push_back(std::move(o));
}

// Once a message is recorded the actions leave the stack alone, so it may no longer match the
// text; nothing may rely on it after an error.
bool building(const FilterParse *p) { return p->mode == FPM_BUILD && !p->messageId; }

// Field n is marked at index n - 1, and only in the collecting mode.
void markUsed(FilterParse *p, uint16_t n) {
  if (p->mode == FPM_COLLECT && p->used && n >= 1 && n <= p->link->props.fieldCount) p->used[n - 1] = 1;
}

void pushFieldNumber(FilterParse *p, uint16_t n) {
  // Must come before the building test, because the collecting mode never builds.
  markUsed(p, n);
  if (!building(p)) return;
  // 0 comes from FLpushField when the name has no number or there is no link.
  if (!n) {
    FLfilterError(p, IDS_FLT_NOFILTERTYPE, nullptr);
    return;
  }
  int32_t node = appendNode(p, {FNC_FIELD, FOP_FIELD, n, 0});
  if (node < 0) return;
  const char *name = FMNAMEOFFIELD(p->link, n);
  std::string own = name ? name : "";
  // The closing zero is stored too, so a field without a name still gets a one-byte literal to
  // point at.
  int32_t at = appendLiteral(p, own.c_str(), own.size() + 1);
  if (at < 0) return;
  putWord(p->nodes, size_t(node) + FN_FIELD_NAME, uint16_t(at));
  FilterOperand o;
  o.type = FMFIELDTYPE(p->link, n);
  o.node = node;
  o.pos = p->pos;
  // Lets unify hand this field's format to a literal on the other side of the operator.
  o.field = n;
  p->operands.push_back(std::move(o));
}

} // namespace

// ---- semantic actions ---------------------------------------------------------------------------------

void FLfilterError(FilterParse *p, uint16_t id, const char *arg) {
  // The first message wins; later ones are mostly consequences of it. The position is set only if
  // the parser has not already noted one of its own.
  if (p->messageId) return;
  p->messageId = id;
  if (!p->errorSeen) p->errorPos = p->pos;
  char format[FL_MESSAGEBUF] = {};
  if (FMloadString(id, format, sizeof format - 1) <= 0)
    std::snprintf(format, sizeof format, "(%u)", unsigned(id));
  if (arg && std::strstr(format, "%s")) {
    // The argument is put in by hand, not by using the loaded text as a printf format, so other
    // percent signs in either text stay literal: "Bad: %s" with "50%" gives "Bad: 50%". The final
    // snprintf cuts the result to the message buffer.
    std::string f(format);
    size_t at = f.find("%s");
    std::string text = f.substr(0, at) + arg + f.substr(at + 2);
    std::snprintf(p->message, sizeof p->message, "%s", text.c_str());
  } else {
    std::snprintf(p->message, sizeof p->message, "%s", format);
  }
}

// Supplies the field the filter text belongs to, for conditions that do not name one.
void FLpushImplicitField(FilterParse *p) { pushFieldNumber(p, p->field); }

void FLpushField(FilterParse *p, const char *name, bool negate) {
  uint16_t n = p->link ? FMFIELDNUMBER(p->link, name, 1) : 0;
  pushFieldNumber(p, n);
  // If the push failed while building, its message is already recorded and FLunary does nothing.
  if (negate) FLunary(p, FOP_MINUS);
}

// No node is made yet: the target type is known only when an operator has both operands. This is
// also why an operator's node precedes its constants.
void FLpushLiteral(FilterParse *p, const char *text, uint16_t type) {
  if (!building(p)) return;
  FilterOperand o;
  o.type = type;
  o.text = text;
  o.hasText = true;
  o.pos = p->pos;
  p->operands.push_back(std::move(o));
}

// The sign becomes part of the text rather than a minus node, so the conversion sees the whole
// number. "-5" is thus refused for an unsigned field by the range test.
void FLpushNegativeValue(FilterParse *p, const char *text) {
  std::string v = std::string("-") + text;
  FLpushLiteral(p, v.c_str(), ENG_FLD_ZSTRING);
}

// Goes through text so that it can be converted like a typed literal, also into another type. The
// day is read at compile time and stays fixed in the tree.
void FLpushToday(FilterParse *p) {
  int32_t day = 0;
  char text[64] = {};
  SrvToday(&day);
  SrvFormatDate(text, 0, day, defaultFormat(SRVFMTKIND_DATE));
  FLpushLiteral(p, text, ENG_FLD_DATE);
}

// Pushed as undecided text, so it takes the type of whatever it is compared with.
void FLpushNow(FilterParse *p) {
  int32_t day = 0, ms = 0;
  ENGTIMESTAMP ts = 0;
  char text[64] = {};
  SrvToday(&day);
  SrvNow(&ms);
  // A nonzero result means the encoding failed; the timestamp is then computed directly as
  // milliseconds, day 2 and 500 ms giving 2 * SRV_MS_PER_DAY + 500.
  if (EngEncodeTimestamp(day, ENGTIME(ms), &ts)) ts = double(day) * SRV_MS_PER_DAY + ms;
  SrvFormatTimestamp(text, 0, ts, defaultFormat(SRVFMTKIND_TIMESTAMP));
  FLpushLiteral(p, text, ENG_FLD_ZSTRING);
}

// For field 3 of type ENG_FLD_INT32 = "12", with R the size of the root slot: the field node was
// put at R (8 bytes), the operator goes to R + 8 (8 bytes) and the constant to R + 16. The left
// word becomes R and the right word R + 16.
void FLbinary(FilterParse *p, uint16_t op) {
  if (!building(p)) return;
  int32_t node = appendNode(p, {FNC_BINARY, op, 0, 0});
  // The right operand was pushed last, so it comes off first.
  FilterOperand r = pop(p), l = pop(p);
  if (node < 0) return;
  Unified u = unify(p, l, r);
  int32_t ln = makeNode(p, l, u.type, u.field), rn = ln >= 0 ? makeNode(p, r, u.type, u.field) : -1;
  if (ln < 0 || rn < 0) return;
  putWord(p->nodes, size_t(node) + FN_BINARY_LEFT, uint16_t(ln));
  putWord(p->nodes, size_t(node) + FN_BINARY_RIGHT, uint16_t(rn));
  // Comparisons and AND/OR yield a truth value; the other operators keep the common type, so a sum
  // can still be compared with a number.
  bool logical = (op >= FOP_EQ && op <= FOP_LE) || op == FOP_AND || op == FOP_OR;
  pushNode(p, node, logical ? uint16_t(ENG_FLD_BOOL) : u.type);
}

// With no partner to take a type from, a literal is written in its own type. Under a minus it may
// stay text until unify meets a typed operand and converts it through the node.
void FLunary(FilterParse *p, uint16_t op) {
  if (!building(p)) return;
  int32_t node = appendNode(p, {FNC_UNARY, op, 0});
  FilterOperand o = pop(p);
  if (node < 0) return;
  int32_t n = makeNode(p, o, o.type, o.field);
  if (n < 0) return;
  putWord(p->nodes, size_t(node) + FN_UNARY_OPERAND, uint16_t(n));
  pushNode(p, node, op == FOP_MINUS ? o.type : uint16_t(ENG_FLD_BOOL));
}

void FLprefix(FilterParse *p) {
  if (!building(p)) return;
  int32_t node = appendNode(p, {FNC_COMPARE, FOP_EQ, 1, 0, 0, 0});
  FilterOperand r = pop(p), l = pop(p);
  if (node < 0) return;
  Unified u = unify(p, l, r);
  int32_t ln = makeNode(p, l, u.type, u.field), rn = ln >= 0 ? makeNode(p, r, u.type, u.field) : -1;
  if (ln < 0 || rn < 0) return;
  auto constSize = [&](int32_t n) -> int32_t {
    return word(p->nodes, size_t(n)) == FNC_CONST ? word(p->nodes, size_t(n) + FN_CONST_SIZEWORD) : -1;
  };
  int32_t ls = constSize(ln), rs = constSize(rn);
  // A side that is not a constant counts as -1, so max picks the size of the only constant; with
  // two constants the shorter one decides. A field against "abc" gives max(-1, 3) = 3, as the size
  // leaves out the closing zero. With no constant the length is stored as 0.
  int32_t length = ls >= 0 && rs >= 0 ? std::min(ls, rs) : std::max(ls, rs);
  putWord(p->nodes, size_t(node) + FN_COMPARE_LENGTH, uint16_t(std::max(length, 0)));
  putWord(p->nodes, size_t(node) + FN_COMPARE_LEFT, uint16_t(ln));
  putWord(p->nodes, size_t(node) + FN_COMPARE_RIGHT, uint16_t(rn));
  pushNode(p, node, ENG_FLD_BOOL);
}

// ---- passes -------------------------------------------------------------------------------------------

namespace {

// Runs the parser over the text; 0 when accepted without a message. A
// refused text is posted into errors unless post is false.
uint16_t runParse(FilterParse &p, SRVERRCTX *errors, uint16_t *errorPos, bool post = true) {
  // Reserves the root slot in front of the first node. Node offsets count from the start of this
  // area and stay right when finishTree fills the slot.
  p.nodes.assign(FT_ROOTSLOT_SIZE, 0);
  p.operands.reserve(FL_OPERAND_STEP);
  FLloadFilterKeywords();
  int failed = FLparseFilter(&p);
  // Tested first, so running out of memory is never reported as an invalid text.
  if (p.outOfMemory) return FMERR_NOMEM;
  if (!failed && !p.messageId) return 0;
  // The noted error position applies if there is one; a refusal without it falls back to where the
  // input stopped.
  if (errorPos) *errorPos = p.errorSeen || p.messageId ? p.errorPos : p.pos;
  if (!post) return FMERR_BADFILTER;
  SrvErrorBegin(errors);
  if (p.messageId) {
    char format[FL_MESSAGEBUF] = {}, text[2 * FL_MESSAGEBUF] = {};
    FMloadString(IDS_FLT_INVALID, format, sizeof format - 1);
    std::string f(format);
    size_t at = f.find("%s");
    std::string full =
        at == std::string::npos ? f + " " + p.message : f.substr(0, at) + p.message + f.substr(at + 2);
    std::snprintf(text, sizeof text, "%s", full.c_str());
    SrvErrorPostText(errors, FMERR_BADFILTERMSG, 0, text);
  } else {
    SrvErrorPost(errors, FMERR_BADFILTER, 0);
  }
  SrvErrorEnd(errors);
  return FMERR_BADFILTER;
}

// The finished tree block, or null when memory runs out.
uint8_t *finishTree(FilterParse &p) {
  // Requires a last operand that holds a node; both callers check that first. The block belongs to
  // the caller and is released with SrvFree.
  const FilterOperand &root = p.operands.back();
  size_t nodes = p.nodes.size(), total = FT_HEADER_SIZE + nodes + p.lits.size();
  uint8_t *tree = static_cast<uint8_t *>(SrvAlloc(total));
  if (!tree) return nullptr;
  FtPutWord(tree, FT_OFF_VERSION, FT_VERSION);
  FtPutWord(tree, FT_OFF_SIZE, uint16_t(total));
  FtPutWord(tree, FT_OFF_NODECOUNT, p.nodeCount);
  FtPutWord(tree, FT_OFF_NODESTART, FT_HEADER_SIZE);
  FtPutWord(tree, FT_OFF_LITSTART, uint16_t(FT_HEADER_SIZE + nodes));
  std::memcpy(tree + FT_HEADER_SIZE, p.nodes.data(), nodes);
  std::memcpy(tree + FT_HEADER_SIZE + nodes, p.lits.data(), p.lits.size());
  // The slot has a fixed size while nodes vary, so the copy may run on into the following node but
  // never past the end of the area. Operand offsets in the copied root need no change because they
  // count from the area's start, not from the node.
  size_t copy = std::min<size_t>(FT_ROOTSLOT_SIZE, nodes - size_t(root.node));
  std::memset(tree + FT_HEADER_SIZE, 0, FT_ROOTSLOT_SIZE);
  std::memcpy(tree + FT_HEADER_SIZE, p.nodes.data() + root.node, copy);
  return tree;
}

std::unique_ptr<FilterParse> newParse(FILTERSTRUCT *filter, uint16_t field, const char *text,
                                      FilterMode mode) {
  // A failed allocation comes back as a null pointer, which each entry point turns into
  // FMERR_NOMEM.
  std::unique_ptr<FilterParse> p(new (std::nothrow) FilterParse);
  if (!p) return p;
  p->filter = filter;
  p->link = filter ? filter->owner : nullptr;
  p->field = field;
  p->mode = mode;
  p->input = text;
  size_t n = std::strlen(text);
  p->length = uint16_t(std::min<size_t>(n, 0xFFFF));
  return p;
}

} // namespace

extern "C" {

// The entry's old tree is freed only when the new one is complete, so any error leaves the entry
// as it was. An empty text returns 0 without touching it. With build set but no entry, the tree is
// made as a full test and freed again.
uint16_t FLcompileFilterText(FILTERFIELD *entry, FILTERSTRUCT *filter, SRVERRCTX *errors, uint16_t field,
                             const char *text, uint16_t build, uint16_t *errorPos) {
  if (!text || !*text) return 0;
  try {
    std::unique_ptr<FilterParse> p = newParse(filter, field, text, build ? FPM_BUILD : FPM_CHECK);
    if (!p) return FMERR_NOMEM;
    // Recorded before parsing, so the parser runs without building and runParse then returns the
    // error even if the shortened text is accepted.
    if (std::strlen(text) > 0xFFFF) { FLfilterError(p.get(), IDS_FLT_TOOLONG, nullptr); }
    if (uint16_t e = runParse(*p, errors, errorPos)) return e;
    if (!build) return 0;
    if (p->operands.size() != 1 || p->operands.back().node < 0) return FMERR_NOTHING;
    uint8_t *tree = finishTree(*p);
    if (!tree) return FMERR_NOMEM;
    if (entry) {
      SrvFree(entry->tree);
      entry->tree = tree;
    } else {
      SrvFree(tree);
    }
    return 0;
  } catch (const std::bad_alloc &) { return FMERR_NOMEM; }
}

// Reports into out instead of posting to an error context. *tree is cleared first and set only on
// success; the caller then owns the block.
uint16_t FLexplainFilterText(FILTERSTRUCT *filter, uint16_t field, const char *text, uint16_t build,
                             FLCOMPILERESULT *out, uint8_t **tree) {
  if (tree) *tree = nullptr;
  if (!out) return FMERR_NOTHING;
  std::memset(out, 0, sizeof *out);
  if (!text || !*text) return 0;
  try {
    std::unique_ptr<FilterParse> p = newParse(filter, field, text, build ? FPM_BUILD : FPM_CHECK);
    if (!p) return out->code = FMERR_NOMEM;
    out->code = runParse(*p, nullptr, &out->position, false);
    out->messageId = p->messageId;
    std::memcpy(out->message, p->message, sizeof out->message);
    if (out->code || !build) return out->code;
    if (p->operands.size() != 1 || p->operands.back().node < 0) return out->code = FMERR_NOTHING;
    uint8_t *t = finishTree(*p);
    if (!t) return out->code = FMERR_NOMEM;
    if (tree)
      *tree = t;
    else
      SrvFree(t);
    return 0;
  } catch (const std::bad_alloc &) { return out->code = FMERR_NOMEM; }
}

// Marks are only added, never cleared, so one array can gather the fields of several texts. It
// needs an entry for each field of the link and must be cleared by the caller beforehand.
uint16_t FLcollectFilterFields(FILTERSTRUCT *filter, uint16_t *used, uint16_t field, const char *text) {
  if (!text || !*text || !filter) return 0;
  try {
    std::unique_ptr<FilterParse> p = newParse(filter, field, text, FPM_COLLECT);
    if (!p) return FMERR_NOMEM;
    p->used = used;
    SRVERRCTX *errors = filter->owner && filter->owner->session ? filter->owner->session : nullptr;
    return runParse(*p, errors, nullptr);
  } catch (const std::bad_alloc &) { return FMERR_NOMEM; }
}

uint16_t FLcollectStructFields(FILTERSTRUCT *filter, uint16_t *used) {
  if (!filter || !filter->fields) return 0;
  for (uint16_t n = 1; n <= filter->fieldCount; ++n) {
    // This array is indexed by the field number itself, unlike formats and used, which start at
    // field 1 with index 0. An error ends the loop but leaves the marks made so far.
    FILTERFIELD *f = filter->fields[n];
    if (!f || !f->text || !*f->text) continue;
    if (uint16_t e = FLcollectFilterFields(filter, used, n, f->text)) return e;
  }
  return 0;
}

uint16_t FLfieldFormat(FILTERSTRUCT *filter, int16_t field) {
  if (field < 0 || !filter) return 0;
  // When the structure has its own formats they alone decide, and a 0 there does not lead to the
  // document search. The callers read 0 as no format set.
  if (filter->formats) return field >= 1 && field <= filter->fieldCount ? filter->formats[field - 1] : 0;
  TABLELINK *link = filter->owner;
  if (!link || !link->document || field < 1) return 0;
  // The display format of the first Field of the document that shows this
  // field of the link, for the field's type.
  int family = FFtypeFamily(FMFIELDTYPE(link, static_cast<uint16_t>(field)));
  // family is used as an index into the formats of a Field object, so values outside 0 to 4 must
  // stop here.
  if (family < 0 || family >= 5) return 0;
  struct Search {
    TABLELINK *link;
    uint16_t field;
    int family;
    bool found;
    uint16_t format;
  } search{link, static_cast<uint16_t>(field), family, false, 0};
  // The callback captures nothing and gets its state through the data pointer. It has no way to
  // end the walk, so found makes it ignore everything after the first match.
  FMcollectDataRefs(
      link->document,
      [](void *data, void *object, TABLELINK *l, uint16_t f) {
        auto *s = static_cast<Search *>(data);
        if (s->found || l != s->link || f != s->field || !FFisField(object)) return;
        s->found = true;
        s->format = FFfield(object)->formats[s->family];
      },
      &search);
  return search.format;
}

} // extern "C"
