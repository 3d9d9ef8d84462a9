// filter_parse.h - the state of one compilation of a filter text, shared
// by the lexer (filter_lexer.cpp), the generated parser (filter_grammar.y),
// the semantic actions and the driver (filter_compile.cpp) and the
// rewriting pass (filter_rewrite.cpp).
//
// The node and literal areas, the operand stack and the token buffer are
// bounded: node and literal areas by the tree's 16-bit sizes, the token
// texts of one compilation by FL_TOKENBUF bytes. Running past a bound
// records IDS_FLT_TOOLONG and ends the text; running out of memory sets
// outOfMemory, which the driver answers with FMERR_NOMEM.
#pragma once

#include "fmfilter.h"

#include <cstdint>
#include <string>
#include <vector>

struct FilterOperand {
  uint16_t type = 1;    // engine field type; 1 for untyped text
  std::string text;     // own copy of the literal's text while it has no node
  bool hasText = false; // a literal (text valid)
  int32_t node = -1;    // offset in the node area, -1 for a literal without node
  uint16_t pos = 0;     // input position at which it was pushed
  int32_t field = -1;   // field number, -1 when no field
};

enum FilterMode : uint8_t { FPM_CHECK = 0, FPM_BUILD = 1, FPM_COLLECT = 2 };

struct FilterParse {
  // The tree under construction.
  std::vector<uint8_t> nodes; // starts with the root slot
  uint16_t nodeCount = 0;
  std::vector<uint8_t> lits;
  std::vector<FilterOperand> operands;
  // What the text belongs to.
  TABLELINK *link = nullptr;
  FILTERSTRUCT *filter = nullptr;
  uint16_t field = 0; // the implicit field
  FilterMode mode = FPM_CHECK;
  bool rewrite = false;     // field names through FMrefindFieldName
  uint16_t *used = nullptr; // collection pass
  // The first message (string id and formatted text).
  uint16_t messageId = 0;
  char message[FL_MESSAGEBUF] = {};
  uint16_t errorPos = 0;
  bool errorSeen = false; // the parser met a syntax error (errorPos holds where)
  bool outOfMemory = false;
  // The lexer.
  const char *input = nullptr;
  uint16_t pos = 0, length = 0;
  char tokens[FL_TOKENBUF] = {};
  uint16_t tokenFill = 0;
  uint16_t tokenStart = 0;
  uint16_t lastToken = 0; // the token the lexer gave last
};

// The lexer: the next token (filtertree.h TOK_, or a character), its text in *text.
int FLfilterLex(FilterParse *p, const char **text);
// Records the first message: string id, formatted with arg in place of %s when given.
void FLfilterError(FilterParse *p, uint16_t id, const char *arg);
// Runs the generated parser; 0 when the text was accepted, else nonzero.
int FLparseFilter(FilterParse *p);
// A number as the filter language reads it: the runtime's (German) number,
// else a plain decimal with a point ("1.5"). 0 or SRVERR_BADNUMBER.
uint16_t FLparseNumberText(const char *text, uint16_t format, double *value);
// Loads the keyword table; the token of a keyword (case-insensitive) or 0.
uint16_t FLkeywordToken(const char *word);

// Semantic actions (filter_compile.cpp); each acts by the pass's mode.
void FLpushImplicitField(FilterParse *p);
void FLpushField(FilterParse *p, const char *name, bool negate);
void FLpushLiteral(FilterParse *p, const char *text, uint16_t type);
void FLpushNegativeValue(FilterParse *p, const char *text);
void FLpushToday(FilterParse *p);
void FLpushNow(FilterParse *p);
void FLbinary(FilterParse *p, uint16_t op);
void FLunary(FilterParse *p, uint16_t op);
void FLprefix(FilterParse *p);
