// The language's inner records, shared by the lexer, the parser and the
// interpreter: values, tokens, the syntax tree, and the error that travels
// as a C++ exception inside the executor (every exported entry catches it
// and turns it into an EXEERROR). Single-threaded.
#pragma once

#include "exe_lang.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace exe {

// ---- values -----------------------------------------------------------------
struct Val {
  uint16_t type = EXEVT_NONE; // EXEVT_*
  bool blank = false;         // an empty field
  double num = 0;             // number, day number or 0/1
  std::string text;           // EXEVT_TEXT

  static Val number(double d) { return {EXEVT_NUMBER, false, d, {}}; }
  static Val logical(bool b) { return {EXEVT_LOGICAL, false, b ? 1.0 : 0.0, {}}; }
  static Val date(double d) { return {EXEVT_DATE, false, d, {}}; }
  static Val str(std::string s) { return {EXEVT_TEXT, false, 0, std::move(s)}; }
};

Val fromExe(const EXEVALUE &v);
// The EXEVALUE of a value; its text points into v (valid while v lives).
EXEVALUE toExe(const Val &v);
// The text form of a value: numbers with a decimal comma and up to 15
// significant digits, dates as dd.mm.yyyy, logicals "Wahr" / "Falsch".
std::string toText(const Val &v);
bool isTrue(const Val &v);
// Case folding of code page 1252 and case-blind equality.
unsigned char fold(unsigned char c);
bool equalsFolded(const std::string &a, const std::string &b);
std::string upper(const std::string &s);
std::string lower(const std::string &s);

// ---- errors -------------------------------------------------------------------
struct Failure {
  uint16_t code;
  uint16_t line, column;
  std::string message;
};
[[noreturn]] void fail(uint16_t code, uint16_t line, uint16_t column, std::string message);
void fillError(EXEERROR *err, const Failure &f, void *object, uint16_t eventId);

// ---- tokens -------------------------------------------------------------------
enum class Tok {
  End,
  Newline, // also ';'
  Number,
  Text,
  Date,
  Name,    // identifier or [bracketed name]
  Special, // @name
  Op,      // + - * / & = <> < <= > >= ( ) , .
};

struct Token {
  Tok kind;
  std::string text; // name, operator or literal text
  double num = 0;   // Number, Date (day number)
  uint16_t line, column;
  bool bracketed = false; // a [name]: never a keyword
  size_t at = 0, end = 0; // byte offsets in the source
};

std::vector<Token> lex(const std::string &source);

// ---- syntax tree -----------------------------------------------------------------
enum class N {
  // expressions
  Lit,     // val
  Name,    // name: a variable or a field (methods)
  Field,   // table.name (methods)
  Special, // @name
  Operand, // a bound operand of an expression: id
  Summary, // a summary (expressions): id, group, kids[0] its argument
  Call,    // built-in function fn, kids its arguments
  Unary,   // op kids[0]
  Binary,  // op kids[0] kids[1]
  // statements
  Block,   // kids
  Refuse,  // kids[0] optional code
  Allow,   //
  Default, // dodefault
  Return,  //
  Var,     // name, kids[0] optional value
  Set,     // kids[0] the target (Name or Field), kids[1] the value
  If,      // kids: cond, block, [cond, block]..., [block] (else)
  While,   // kids[0] cond, kids[1] block
  Message, // kids[0] text, kids[1] optional caption
  Action,  // name (by name, kids[0] null) or kids[0] (by code); kids[1] optional: the object's name
};

struct Node {
  N kind;
  uint16_t line = 0, column = 0;
  std::string op; // Unary / Binary operator, lower case ("and", "+", ...)
  std::string name, table;
  Val val;
  int fn = -1;     // Call: built-in function index
  uint32_t id = 0; // Operand / Summary: the resolver's id
  uint16_t group = 0;
  std::vector<std::unique_ptr<Node>> kids;
};
using NodeP = std::unique_ptr<Node>;

// Parses a method (a block of statements) or an expression. For an
// expression a resolver binds its operands; groups gets each summary's
// argument node in group order (owned by the tree).
struct ExprInfo {
  const EXERESOLVER *resolver = nullptr;
  std::vector<const Node *> groups;                 // group k at k-1
  std::vector<std::pair<uint16_t, uint16_t>> kinds; // kind, group of each operand
  std::vector<uint32_t> ids;                        // id of each operand
};
NodeP parseMethod(const std::string &source);
NodeP parseExpr(const std::string &source, ExprInfo &info);

// Built-in functions: index by name (case-blind), -1 when none.
int builtinIndex(const std::string &name);
const char *builtinName(int index);
// Argument count bounds of a built-in.
void builtinArity(int index, int *min, int *max);
Val callBuiltin(int index, const std::vector<Val> &args, const Node &at);

// ---- interpreter -------------------------------------------------------------------
// What a run may reach: the host, the method's object and packet, or the
// resolver of an expression.
struct RunCtx {
  const EXEHOSTCALLS *host = nullptr;
  void *document = nullptr;
  void *self = nullptr;
  EVENTPACKET *packet = nullptr;
  uint16_t eventId = EXE_NO_EVENT;
  const EXERESOLVER *resolver = nullptr;
  bool handled = false;    // the method answered the event
  bool defaulted = false;  // dodefault ran
  bool hasLast = false;    // an action or dodefault ran: @Ergebnis is lastResult
  uint32_t lastResult = 0; // the answer of the last action or dodefault
};
Val evalExpr(const Node &n, RunCtx &ctx);
void runMethod(const Node &block, RunCtx &ctx);

// The executor's host routines (exe_host.cpp).
const EXEHOSTCALLS *hostCalls();

} // namespace exe
