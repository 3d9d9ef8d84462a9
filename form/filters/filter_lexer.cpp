// filter_lexer.cpp - the lexer of the filter language (filter_parse.h):
// one token per call, its text kept in the compilation's token buffer.
//
// Tokens: quoted values ("..." with backslash escapes), field names in
// brackets, the comparison operators, the punctuation characters, literals
// (timestamp, time, date, number, each as the runtime's parsers read them
// with the default formats), and words: keywords (strings 771-782, English
// and German, any case), prefixes ("abc.."), field names of the link and
// values, which may run over blanks until a keyword or a field name starts.
//
// Literals are complete ones only: a date needs day, month and year, a
// timestamp a date and a time, so that "1.5" is the number 1.5 and never
// the beginning of a date. Numbers are German ("1.234,5"); a text that
// German reading refuses but that is a plain decimal with a point ("1.5")
// is read with the point (FLparseNumberText).
//
// Bounds: the texts of all tokens of one text share FL_TOKENBUF bytes; a
// text whose tokens need more records IDS_FLT_TOOLONG and ends (token 0),
// never writing past the buffer.
#include "filter_parse.h"

#include "cvwform.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

// Class bits of a character (the runtime's character classes).
enum : uint16_t { CC_BLANK = 0x0001, CC_NOTOKEN = 0x0020 };

uint16_t charClass(unsigned char c) {
  if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') return CC_BLANK;
  if (c < 0x20 || c == 0x7F) return CC_NOTOKEN;
  return 0;
}

bool wordStop(unsigned char c) {
  return !c || (charClass(c) & (CC_BLANK | CC_NOTOKEN)) || std::strchr("\"%()*+,-/<=>[]", c);
}

struct Keyword {
  const char *text;
  uint16_t token;
};

Keyword gKeywords[FL_KEYWORD_COUNT];
char gKeywordArea[FL_KEYWORD_AREA];
std::once_flag gKeywordsLoaded;

void loadKeywords() {
  static const uint16_t tokens[FL_KEYWORD_COUNT] = {TOK_AND, TOK_OR, TOK_NOT, TOK_TODAY, TOK_NOW, TOK_BLANK,
                                                    TOK_AND, TOK_OR, TOK_NOT, TOK_TODAY, TOK_NOW, TOK_BLANK};
  size_t used = 0;
  for (unsigned i = 0; i < FL_KEYWORD_COUNT; ++i) {
    char *at = gKeywordArea + used;
    int room = static_cast<int>(sizeof gKeywordArea - used);
    int n = room > 1 ? FMloadString(IDS_KW_AND + i, at, room) : 0;
    if (n < 0) n = 0;
    at[n < room ? n : room - 1] = 0;
    gKeywords[i] = Keyword{at, tokens[i]};
    used += static_cast<size_t>(n) + 1;
    if (used >= sizeof gKeywordArea) used = sizeof gKeywordArea - 1;
  }
}

// ---- the token buffer --------------------------------------------------------------------------------

// Starts a token; false (and the text ended) when the buffer is full.
bool beginToken(FilterParse *p) {
  p->tokenStart = p->tokenFill;
  if (p->tokenFill >= FL_TOKENBUF) {
    FLfilterError(p, IDS_FLT_TOOLONG, nullptr);
    return false;
  }
  return true;
}
bool putChar(FilterParse *p, char c) {
  if (p->tokenFill + 1 >= FL_TOKENBUF) { // room for the terminating zero stays
    FLfilterError(p, IDS_FLT_TOOLONG, nullptr);
    return false;
  }
  p->tokens[p->tokenFill++] = c;
  return true;
}
const char *endToken(FilterParse *p) {
  p->tokens[p->tokenFill++] = 0;
  return p->tokens + p->tokenStart;
}
void trimToken(FilterParse *p) {
  while (p->tokenFill > p->tokenStart &&
         (charClass(static_cast<unsigned char>(p->tokens[p->tokenFill - 1])) & CC_BLANK))
    --p->tokenFill;
}

// ---- literals --------------------------------------------------------------------------------------------

enum LiteralKind { LIT_TIMESTAMP, LIT_TIME, LIT_DATE, LIT_NUMBER };

bool parsesAs(LiteralKind kind, const std::string &s) {
  uint16_t format = 0;
  switch (kind) {
  case LIT_TIMESTAMP: {
    double ts;
    SrvDefaultFormat(SRVFMTKIND_TIMESTAMP, &format);
    // A timestamp is a date and a time; a date alone is a date.
    size_t blank = s.find_first_of(" \t");
    if (blank == std::string::npos || s.find_first_not_of(" \t", blank) == std::string::npos) return false;
    return SrvParseTimestamp(s.c_str(), format, &ts) == 0;
  }
  case LIT_TIME: {
    int32_t ms;
    SrvDefaultFormat(SRVFMTKIND_TIME, &format);
    return SrvParseTime(s.c_str(), format, &ms) == 0;
  }
  case LIT_DATE: {
    int32_t day;
    SrvDefaultFormat(SRVFMTKIND_DATE, &format);
    return SrvParseDate(s.c_str(), format, &day) == 0;
  }
  case LIT_NUMBER: {
    double d;
    SrvDefaultFormat(SRVFMTKIND_NUMBER, &format);
    return FLparseNumberText(s.c_str(), format, &d) == 0;
  }
  }
  return false;
}

// Characters of the longest literal of the kind at the start of text (0: none).
size_t scanLiteral(LiteralKind kind, const char *text, size_t length) {
  if (!length || (charClass(static_cast<unsigned char>(*text)) & CC_BLANK)) return 0;
  // Literals are short; the limit keeps the scan linear in the text.
  size_t longest = length < 64 ? length : 64;
  for (size_t n = longest; n > 0; --n) {
    if (charClass(static_cast<unsigned char>(text[n - 1])) & CC_BLANK) continue;
    // A comma after a number separates conditions; it never ends the number.
    if (kind == LIT_NUMBER && (text[n - 1] == ',' || text[n - 1] == '.')) continue;
    if (parsesAs(kind, std::string(text, n))) return n;
  }
  return 0;
}

// ---- words ------------------------------------------------------------------------------------------

// Copies the word at the position into the token; its length.
size_t readWord(FilterParse *p) {
  size_t n = 0;
  while (p->pos < p->length && !wordStop(static_cast<unsigned char>(p->input[p->pos]))) {
    if (!putChar(p, p->input[p->pos])) return n;
    ++p->pos;
    ++n;
  }
  return n;
}

// Whether the name is a field of the link; in normal mode the name in the
// buffer takes the field's own spelling when that fits in place.
bool isFieldName(FilterParse *p, char *name) {
  if (p->rewrite) {
    char *found = FMrefindFieldName(p->link, name, 0);
    bool ok = found != nullptr;
    SrvFree(found);
    return ok;
  }
  uint16_t n = FMFIELDNUMBER(p->link, name, 0);
  if (!n) return false;
  char own[ENG_NAMELEN];
  if (FMFIELDNAME(p->link, n, own) == 0 && std::strlen(own) == std::strlen(name)) std::strcpy(name, own);
  return true;
}

bool endsInDots(const FilterParse *p, size_t from) {
  size_t n = p->tokenFill - from;
  return n >= 3 && p->tokens[p->tokenFill - 1] == '.' && p->tokens[p->tokenFill - 2] == '.';
}

// Classifies a word just copied (from: where it begins in the buffer):
// a keyword, a prefix, a field name or 0 (a value).
int classifyWord(FilterParse *p, uint16_t from) {
  std::string word(p->tokens + from, p->tokenFill - from);
  if (uint16_t k = FLkeywordToken(word.c_str())) return k;
  if (p->tokenFill - p->tokenStart >= 3 && endsInDots(p, p->tokenStart) && word.size() >= 2 &&
      word.compare(word.size() - 2, 2, "..") == 0)
    return TOK_PREFIX;
  if (isFieldName(p, word.data())) return TOK_FIELD;
  return 0;
}

int lexWord(FilterParse *p, const char **text) {
  readWord(p);
  if (p->messageId) return TOK_END;
  int kind = classifyWord(p, p->tokenStart);
  if (kind == TOK_PREFIX) {
    p->tokenFill -= 2;
    *text = endToken(p);
    return TOK_PREFIX;
  }
  if (kind) {
    if (kind == TOK_FIELD) {
      // The field's own spelling.
      std::string word(p->tokens + p->tokenStart, p->tokenFill - p->tokenStart);
      isFieldName(p, word.data());
      std::memcpy(p->tokens + p->tokenStart, word.data(), word.size());
    }
    *text = endToken(p);
    return kind;
  }
  // A value: on over blanks while the next word is neither keyword nor field name.
  for (;;) {
    uint16_t back = p->pos, fillBefore = p->tokenFill;
    while (p->pos < p->length && (charClass(static_cast<unsigned char>(p->input[p->pos])) & CC_BLANK))
      ++p->pos;
    if (p->pos >= p->length || wordStop(static_cast<unsigned char>(p->input[p->pos]))) {
      p->pos = back;
      break;
    }
    for (uint16_t k = back; k < p->pos; ++k)
      if (!putChar(p, p->input[k])) return TOK_END;
    uint16_t wordFrom = p->tokenFill;
    readWord(p);
    if (p->messageId) return TOK_END;
    int next = classifyWord(p, wordFrom);
    if (next == TOK_PREFIX) {
      p->tokenFill -= 2;
      *text = endToken(p);
      return TOK_PREFIX;
    }
    if (next) { // a keyword or a field: read again as the next token
      p->pos = back;
      p->tokenFill = fillBefore;
      break;
    }
  }
  if (p->pos >= p->length) trimToken(p);
  *text = endToken(p);
  return TOK_VALUE;
}

int lexQuoted(FilterParse *p, const char **text) {
  ++p->pos; // the opening quote
  while (p->pos < p->length && p->input[p->pos] != '"') {
    char c = p->input[p->pos++];
    if (c == '\\' && p->pos < p->length) c = p->input[p->pos++];
    if (!putChar(p, c)) return TOK_END;
  }
  if (p->pos >= p->length) {
    *text = endToken(p);
    return TOK_BADSTRING;
  }
  ++p->pos; // the closing quote
  *text = endToken(p);
  return TOK_VALUE;
}

int lexBracketed(FilterParse *p, const char **text) {
  ++p->pos;
  while (p->pos < p->length && p->input[p->pos] != ']')
    if (!putChar(p, p->input[p->pos++])) return TOK_END;
  if (p->pos < p->length) ++p->pos; // the closing bracket
  *text = endToken(p);
  return isFieldName(p, const_cast<char *>(*text)) ? TOK_FIELD : TOK_VALUE;
}

} // namespace

void FLloadFilterKeywords(void) { std::call_once(gKeywordsLoaded, loadKeywords); }

uint16_t FLkeywordToken(const char *word) {
  FLloadFilterKeywords();
  for (const Keyword &k : gKeywords)
    if (*k.text && strcasecmp(k.text, word) == 0) return k.token;
  return 0;
}

uint16_t FLparseNumberText(const char *text, uint16_t format, double *value) {
  if (SrvParseNumber(text, format, value) == 0) return 0;
  // A plain decimal with a point: sign, digits, one point, digits.
  const char *s = text;
  while (charClass(static_cast<unsigned char>(*s)) & CC_BLANK) ++s;
  const char *q = s;
  if (*q == '+' || *q == '-') ++q;
  size_t before = 0, after = 0;
  while (std::isdigit(static_cast<unsigned char>(*q))) ++q, ++before;
  if (*q != '.') return SRVERR_BADNUMBER;
  ++q;
  while (std::isdigit(static_cast<unsigned char>(*q))) ++q, ++after;
  while (charClass(static_cast<unsigned char>(*q)) & CC_BLANK) ++q;
  if (!before || !after || *q) return SRVERR_BADNUMBER;
  *value = std::strtod(s, nullptr);
  return 0;
}

int FLfilterLex(FilterParse *p, const char **text) {
  *text = "";
  while (p->pos < p->length && (charClass(static_cast<unsigned char>(p->input[p->pos])) & CC_BLANK)) ++p->pos;
  if (p->pos >= p->length || p->messageId) return TOK_END;
  if (!beginToken(p)) return TOK_END;
  unsigned char c = static_cast<unsigned char>(p->input[p->pos]);
  if (c == '"') return lexQuoted(p, text);
  if (c == '[') return lexBracketed(p, text);
  if (c == '<' || c == '>' || c == '=') {
    ++p->pos;
    char next = p->pos < p->length ? p->input[p->pos] : 0;
    int token = c == '<' ? TOK_LT : c == '>' ? TOK_GT : TOK_EQ;
    putChar(p, static_cast<char>(c));
    if (c != '=' && next == '=') {
      token = c == '<' ? TOK_LE : TOK_GE;
      putChar(p, next);
      ++p->pos;
    } else if (c == '<' && next == '>') {
      token = TOK_NE;
      putChar(p, next);
      ++p->pos;
    }
    *text = endToken(p);
    return token;
  }
  if (std::strchr(",*/%+()-", c) || (charClass(c) & CC_NOTOKEN)) {
    ++p->pos;
    putChar(p, static_cast<char>(c));
    *text = endToken(p);
    return c;
  }
  static const struct {
    LiteralKind kind;
    int token;
  } literals[] = {
      {LIT_TIMESTAMP, TOK_TIMESTAMP}, {LIT_TIME, TOK_TIME}, {LIT_DATE, TOK_DATE}, {LIT_NUMBER, TOK_VALUE}};
  for (const auto &l : literals) {
    size_t n = scanLiteral(l.kind, p->input + p->pos, p->length - p->pos);
    if (!n) continue;
    for (size_t k = 0; k < n; ++k)
      if (!putChar(p, p->input[p->pos + k])) return TOK_END;
    p->pos = static_cast<uint16_t>(p->pos + n);
    *text = endToken(p);
    return l.token;
  }
  return lexWord(p, text);
}
