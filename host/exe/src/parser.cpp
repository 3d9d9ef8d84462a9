// The parser: tokens into a syntax tree, by recursive descent. A method is
// a block of statements, one per line; an expression stands alone. In an
// expression every operand is handed to the caller's resolver as it is met
// (a summary before the operands of its argument), which binds it to an id.
//
// Statements (keywords case-blind; see docs/language.md):
//   refuse [code] | allow | dodefault | return
//   var NAME [= expr] | [set] TARGET = expr
//   if expr then ... {elseif expr then ...} [else ...] end if  ("else if" = elseif)
//   while expr [do] ... end while
//   message expr [, caption] | action NAME [, object] | action expr [, object]
// Expressions, loosest first: or; and; not; comparison (= <> < <= > >=);
// & (concatenation); + -; * / mod; unary - +; operands.
//
// Errors: EXEERR_SYNTAX at the token where the text stops making sense,
// EXEERR_UNKNOWNNAME where an expression's resolver refuses an operand or a
// method calls a function there is none of, EXEERR_TOOLONG for nesting
// deeper than EXE_MAX_DEPTH.
#include "lang.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>

namespace exe {

namespace {

// Reserved as bare words only: isKeyword lets a bracketed one through, so [end] or [message] can
// still name a variable, a field or an assignment target.
const char *const kKeywords[] = {"refuse",   "allow",   "dodefault", "return", "var",   "set",   "if",
                                 "then",     "elseif",  "else",      "end",    "endif", "while", "do",
                                 "endwhile", "message", "action",    "and",    "or",    "not",   "mod",
                                 "true",     "false",   "wahr",      "falsch"};

bool isKeyword(const Token &t) {
  if (t.kind != Tok::Name || t.bracketed) return false;
  for (const char *k : kKeywords)
    if (equalsFolded(t.text, k)) return true;
  return false;
}

// Builtin specials an expression may use when its resolver does not know them.
bool ownSpecial(const std::string &name) {
  return equalsFolded(name, "Heute") || equalsFolded(name, "Today");
}

// A null info_ means method mode: names and fields stay in the tree as text and an unknown
// function is an error. With info_ set, each operand is bound through the resolver as it is read
// and an unknown function is tried as a summary. toks_ does not change once the constructor is
// done, so the Token references held across next() stay valid.
class Parser {
 public:
  Parser(const std::string &src, ExprInfo *info) : src_(src), toks_(lex(src)), info_(info) {
    // An expression stands alone: its line ends are blanks.
    if (info_) std::erase_if(toks_, [](const Token &t) { return t.kind == Tok::Newline; });
  }

  // With no enders the block runs to the end of the text, so a stray "end if" is not skipped: it
  // reaches statement(), which refuses it as a keyword.
  NodeP method() {
    NodeP b = block({});
    if (peek().kind != Tok::End) error(peek(), "Anweisung erwartet");
    return b;
  }

  NodeP expression() {
    skipNewlines();
    NodeP e = expr();
    skipNewlines();
    if (peek().kind != Tok::End) error(peek(), "Ende des Ausdrucks erwartet");
    return e;
  }

 private:
  // ---- tokens ----
  const Token &peek(size_t k = 0) const { return toks_[std::min(pos_ + k, toks_.size() - 1)]; }
  // Stays on the last token instead of running off the list, so the end token can be read any
  // number of times. The returned token is the one stepped over, not the new current one.
  const Token &next() {
    const Token &t = peek();
    if (pos_ < toks_.size() - 1) ++pos_;
    return t;
  }
  bool isWord(const Token &t, const char *w) const {
    return t.kind == Tok::Name && !t.bracketed && equalsFolded(t.text, w);
  }
  bool isOp(const Token &t, const char *op) const { return t.kind == Tok::Op && t.text == op; }
  bool acceptWord(const char *w) {
    if (!isWord(peek(), w)) return false;
    next();
    return true;
  }
  bool acceptOp(const char *op) {
    if (!isOp(peek(), op)) return false;
    next();
    return true;
  }
  // Does not return, since fail throws. Callers rely on that: they need no return of their own
  // after it, and the cases in primary() cannot fall through.
  [[noreturn]] void error(const Token &t, const std::string &msg) {
    fail(EXEERR_SYNTAX, t.line, t.column,
         msg + (t.kind == Tok::End || t.kind == Tok::Newline ? " (Zeilenende)" : ""));
  }
  void expectWord(const char *w) {
    if (!acceptWord(w)) error(peek(), std::string("'") + w + "' erwartet");
  }
  void expectOp(const char *op) {
    if (!acceptOp(op)) error(peek(), std::string("'") + op + "' erwartet");
  }
  // Takes one line end but leaves the end token in place, so the last statement needs no line end
  // and block() still sees where the text stops.
  void endOfStatement() {
    if (peek().kind == Tok::Newline) {
      next();
      return;
    }
    if (peek().kind != Tok::End) error(peek(), "Zeilenende erwartet");
  }
  void skipNewlines() {
    while (peek().kind == Tok::Newline) next();
  }
  NodeP make(N kind, const Token &at) {
    auto n = std::make_unique<Node>();
    n->kind = kind;
    n->line = at.line;
    n->column = at.column;
    return n;
  }
  // Bounds the recursion, and with it the stack, for hostile or runaway nesting. It is held by
  // block, expr, notExpr and unary, the places where the grammar re-enters itself: "((1))" counts
  // three, one for the whole expression and one for each parenthesis.
  struct Depth {
    explicit Depth(Parser &p, const Token &at) : p_(p) {
      if (++p_.depth_ > int(EXE_MAX_DEPTH)) fail(EXEERR_TOOLONG, at.line, at.column, "Zu tief verschachtelt");
    }
    ~Depth() { --p_.depth_; }
    Parser &p_;
  };

  // ---- statements ----
  // Statements up to (not including) a line that starts with one of the
  // words that end the block.
  NodeP block(std::initializer_list<const char *> enders) {
    Depth d(*this, peek());
    NodeP b = make(N::Block, peek());
    for (;;) {
      skipNewlines();
      // The end of the text ends the block even when an ender was due. The caller reports that,
      // because it knows the opening "if" or "while" to point at.
      if (peek().kind == Tok::End) return b;
      for (const char *w : enders)
        if (isWord(peek(), w)) return b;
      b->kids.push_back(statement());
    }
  }

  // Statement words are tested before assignment, so "allow = 1" fails after "allow", while
  // "[allow] = 1" assigns to a name.
  NodeP statement() {
    const Token &t = peek();
    if (isWord(t, "refuse")) {
      next();
      NodeP n = make(N::Refuse, t);
      if (peek().kind != Tok::Newline && peek().kind != Tok::End) n->kids.push_back(expr());
      endOfStatement();
      return n;
    }
    for (auto [w, k] : {std::pair{"allow", N::Allow}, {"dodefault", N::Default}, {"return", N::Return}})
      if (isWord(t, w)) {
        next();
        NodeP n = make(k, t);
        endOfStatement();
        return n;
      }
    if (isWord(t, "var")) {
      next();
      const Token &name = next();
      if (name.kind != Tok::Name || isKeyword(name)) error(name, "Variablenname erwartet");
      // Placed at the variable's name, not at "var". Without "=" the node has no kids.
      NodeP n = make(N::Var, name);
      n->name = name.text;
      if (acceptOp("=")) n->kids.push_back(expr());
      endOfStatement();
      return n;
    }
    if (isWord(t, "if")) return ifStatement();
    if (isWord(t, "while")) return whileStatement();
    if (isWord(t, "message")) {
      next();
      NodeP n = make(N::Message, t);
      n->kids.push_back(expr());
      if (acceptOp(",")) n->kids.push_back(expr());
      endOfStatement();
      return n;
    }
    if (isWord(t, "action")) {
      next();
      NodeP n = make(N::Action, t);
      // A lone name, followed by the line end or a comma, is taken as the action's name and not
      // evaluated: "action n" means the action called n, while "action (n)" or "action n + 1"
      // computes a code.
      const Token &a = peek();
      if (a.kind == Tok::Name && !isKeyword(a) &&
          (peek(1).kind == Tok::Newline || peek(1).kind == Tok::End || isOp(peek(1), ","))) {
        next();
        n->name = a.text;
        // Keeps the object at kids[1] in both forms. Whoever walks the kids must expect this null.
        n->kids.push_back(nullptr); // no code expression
      } else {
        n->kids.push_back(expr());
      }
      if (acceptOp(",")) n->kids.push_back(expr()); // the object the action is for
      endOfStatement();
      return n;
    }
    // The word is optional and leaves no trace: "set x = 1" and "x = 1" give the same tree.
    acceptWord("set");
    const Token &tt = peek();
    if (tt.kind != Tok::Name || isKeyword(tt)) error(tt, "Anweisung erwartet");
    NodeP n = make(N::Set, tt);
    // The target is read on its own because expr() would take "=" as a comparison. Only the first
    // "=" assigns: "a = b = 2" stores in a the result of comparing b with 2.
    n->kids.push_back(target());
    expectOp("=");
    n->kids.push_back(expr());
    endOfStatement();
    return n;
  }

  // The caller has checked that the first token is a usable name. After the dot a keyword is
  // accepted too, so "T.end" is a valid field.
  NodeP target() {
    const Token &t = next();
    if (isOp(peek(), ".")) {
      next();
      const Token &f = next();
      if (f.kind != Tok::Name) error(f, "Feldname erwartet");
      NodeP n = make(N::Field, t);
      n->table = t.text;
      n->name = f.text;
      return n;
    }
    NodeP n = make(N::Name, t);
    n->name = t.text;
    return n;
  }

  // The kids alternate condition and block, with a final block for "else". An odd count therefore
  // means there is an "else": if, elseif and else together give five kids, if and elseif alone
  // give four.
  NodeP ifStatement() {
    NodeP n = make(N::If, next());
    n->kids.push_back(expr());
    expectWord("then");
    // The body must start on a new line; "if a then x = 1" on one line is an error.
    endOfStatement();
    n->kids.push_back(block({"elseif", "else", "end", "endif"}));
    for (;;) {
      const Token &t = peek();
      // "else if" on one line is "elseif".
      bool elseIf = isWord(t, "else") && isWord(peek(1), "if");
      // Steps over "else" so that the "if" behind it is current. t still refers to the "else"
      // token, which is why elseIf is worked out beforehand.
      if (elseIf) next();
      if (elseIf ? acceptWord("if") : acceptWord("elseif")) {
        n->kids.push_back(expr());
        expectWord("then");
        endOfStatement();
        n->kids.push_back(block({"elseif", "else", "end", "endif"}));
      } else if (acceptWord("else")) {
        endOfStatement();
        // "elseif" and "else" are no enders here, so a branch after the "else" is refused by
        // statement().
        n->kids.push_back(block({"end", "endif"}));
        closeBlock(n.get(), "if", "endif");
        return n;
      } else if (isWord(t, "end") || isWord(t, "endif")) {
        closeBlock(n.get(), "if", "endif");
        return n;
      } else {
        // Reached only at the end of the text, as block() stops nowhere else without an ender. The
        // error points at the "if" left open.
        fail(EXEERR_SYNTAX, n->line, n->column, "'end if' fehlt zu diesem 'if'");
      }
    }
  }

  NodeP whileStatement() {
    NodeP n = make(N::While, next());
    n->kids.push_back(expr());
    acceptWord("do");
    endOfStatement();
    n->kids.push_back(block({"end", "endwhile"}));
    closeBlock(n.get(), "while", "endwhile");
    return n;
  }

  // Accepts the joined word or the two separate ones. In the second form the word must fit the
  // opening, so "end while" cannot close an "if".
  void closeBlock(const Node *opened, const char *word, const char *joined) {
    if (peek().kind == Tok::End)
      fail(EXEERR_SYNTAX, opened->line, opened->column,
           std::string("'end ") + word + "' fehlt zu diesem '" + word + "'");
    if (!acceptWord(joined)) {
      expectWord("end");
      expectWord(word);
    }
    endOfStatement();
  }

  // ---- expressions ----
  NodeP binary(NodeP l, const Token &at, std::string op, NodeP r) {
    // The node takes the operator's position, not that of its left operand.
    NodeP n = make(N::Binary, at);
    n->op = std::move(op);
    n->kids.push_back(std::move(l));
    n->kids.push_back(std::move(r));
    return n;
  }

  NodeP expr() {
    Depth d(*this, peek());
    return chain(0);
  }

  // The left-associative levels of binary operators, loosest first; "not"
  // and the comparisons (which do not chain) stand between "and" and "&".
  static constexpr const char *kLevels[][3] = {{"or"}, {"and"}, {"&"}, {"+", "-"}, {"*", "/", "mod"}};
  // The index of "and" in kLevels. Below it the descent leaves the table for notExpr() and
  // comparison(), which re-enters at the next index, "&"; a level inserted before "and" must move
  // this number.
  static constexpr size_t kAfterAnd = 1;

  // The operator of the level that t is, or null.
  const char *operatorAt(size_t level, const Token &t) const {
    // Rows shorter than three are filled with nulls, hence the test of op. Operators made of
    // letters arrive as names and match in any case; symbols must match exactly.
    for (const char *op : kLevels[level])
      if (op && (std::isalpha(static_cast<unsigned char>(op[0])) ? isWord(t, op) : isOp(t, op))) return op;
    return nullptr;
  }
  // Folds each further operator of the level into the left side: "10 - 4 - 3" becomes (10 - 4) -
  // 3, which is 3. The right operand comes from the tighter level, so "2 + 3 * 4" keeps the
  // product together.
  NodeP chain(size_t level) {
    NodeP l = tighter(level);
    while (const char *op = operatorAt(level, peek())) {
      const Token &t = next();
      l = binary(std::move(l), t, op, tighter(level));
    }
    return l;
  }
  NodeP tighter(size_t level) {
    if (level == kAfterAnd) return notExpr();
    return level + 1 < std::size(kLevels) ? chain(level + 1) : unary();
  }
  // Stands looser than the comparisons: "not a = b" negates the whole comparison. As an operand it
  // needs parentheses, since "a = not b" ends in primary(), which refuses the keyword.
  NodeP notExpr() {
    if (isWord(peek(), "not")) {
      Depth d(*this, peek());
      NodeP n = make(N::Unary, next());
      n->op = "not";
      n->kids.push_back(notExpr());
      return n;
    }
    return comparison();
  }
  NodeP comparison() {
    static constexpr const char *kCompare[] = {"=", "<>", "<=", ">=", "<", ">"};
    NodeP l = chain(kAfterAnd + 1);
    for (const char *op : kCompare)
      if (isOp(peek(), op)) {
        const Token &t = next();
        l = binary(std::move(l), t, op, chain(kAfterAnd + 1));
        // "a < b < c" is refused at the second sign; "(a < b) = c" passes, because the parentheses
        // make a single operand.
        for (const char *again : kCompare)
          if (isOp(peek(), again)) error(peek(), "Vergleiche lassen sich nicht verketten: 'and' verwenden");
        break;
      }
    return l;
  }
  NodeP unary() {
    if (isOp(peek(), "-") || isOp(peek(), "+")) {
      Depth d(*this, peek());
      NodeP n = make(N::Unary, next());
      // The sign that next() has just stepped over.
      n->op = toks_[pos_ - 1].text;
      n->kids.push_back(unary());
      return n;
    }
    return primary();
  }

  NodeP literal(const Token &t, Val v) {
    NodeP n = make(N::Lit, t);
    n->val = std::move(v);
    return n;
  }

  NodeP primary() {
    const Token &t = peek();
    switch (t.kind) {
    case Tok::Number: next(); return literal(t, Val::number(t.num));
    case Tok::Text: next(); return literal(t, Val::str(t.text));
    case Tok::Date: next(); return literal(t, Val::date(t.num));
    case Tok::Special: next(); return special(t);
    case Tok::Op:
      if (isOp(t, "(")) {
        next();
        // Parentheses leave no node; the grouping survives only in the shape of the tree.
        NodeP e = expr();
        expectOp(")");
        return e;
      }
      error(t, "Ausdruck erwartet");
    case Tok::Name: break;
    default: error(t, "Ausdruck erwartet");
    }
    if (isWord(t, "true") || isWord(t, "wahr")) return next(), literal(t, Val::logical(true));
    if (isWord(t, "false") || isWord(t, "falsch")) return next(), literal(t, Val::logical(false));
    if (isKeyword(t)) error(t, "Ausdruck erwartet");
    next();
    // A bracketed name is not a function, so the "(" after it is left over and fails in the
    // caller.
    if (isOp(peek(), "(") && !t.bracketed) return call(t);
    if (isOp(peek(), ".")) {
      next();
      const Token &f = next();
      if (f.kind != Tok::Name) error(f, "Feldname erwartet");
      NodeP n = make(N::Field, t);
      n->table = t.text;
      n->name = f.text;
      return info_ ? bind(std::move(n), EXEOK_FIELD) : std::move(n);
    }
    NodeP n = make(N::Name, t);
    n->name = t.text;
    return info_ ? bind(std::move(n), EXEOK_NAME) : std::move(n);
  }

  NodeP special(const Token &t) {
    NodeP n = make(N::Special, t);
    n->name = t.text;
    if (!info_) return n;
    EXEOPERANDREF ref{EXEOK_SPECIAL, group_, 0, nullptr, nullptr, n->name.c_str(), t.line, t.column};
    uint32_t id = 0;
    uint16_t e = resolve(ref, &id);
    // The resolver is asked first and may define these words itself. Only its "unknown name" falls
    // back to the built-in ones; the node then stays a Special and gets no entry in info_. Other
    // codes are reported as they are.
    if (e == EXEERR_UNKNOWNNAME && ownSpecial(n->name)) return n;
    if (e) fail(e, t.line, t.column, "Unbekannter Sonderwert '@" + n->name + "'");
    return operand(std::move(n), EXEOK_SPECIAL, id);
  }

  // Gives 0 when bound. A missing resolver answers like one that knows no names, so the built-in
  // specials work without one.
  uint16_t resolve(const EXEOPERANDREF &ref, uint32_t *id) {
    const EXERESOLVER *r = info_->resolver;
    return r && r->bind ? r->bind(r->ctx, &ref, id) : uint16_t(EXEERR_UNKNOWNNAME);
  }

  // kinds and ids grow together, so the same index in both describes one operand, in the order
  // met. A repeated name is bound again: "a + a" makes two entries.
  NodeP operand(NodeP n, uint16_t kind, uint32_t id) {
    n->kind = N::Operand;
    n->id = id;
    n->group = group_;
    info_->kinds.push_back({kind, group_});
    info_->ids.push_back(id);
    return n;
  }

  NodeP bind(NodeP n, uint16_t kind) {
    EXEOPERANDREF ref{
        kind,    group_,   0, nullptr, kind == EXEOK_FIELD ? n->table.c_str() : nullptr, n->name.c_str(),
        n->line, n->column};
    uint32_t id = 0;
    if (uint16_t e = resolve(ref, &id)) {
      std::string shown = kind == EXEOK_FIELD ? n->table + "." + n->name : n->name;
      fail(e, n->line, n->column, "Unbekannter Name '" + shown + "'");
    }
    return operand(std::move(n), kind, id);
  }

  // Built-ins are looked up first, so a summary cannot take over the name of one.
  NodeP call(const Token &fn) {
    int index = builtinIndex(fn.text);
    if (index < 0) {
      if (!info_) fail(EXEERR_UNKNOWNNAME, fn.line, fn.column, "Unbekannte Funktion '" + fn.text + "'");
      return summary(fn);
    }
    NodeP n = make(N::Call, fn);
    n->fn = index;
    n->name = fn.text;
    expectOp("(");
    if (!isOp(peek(), ")")) {
      n->kids.push_back(expr());
      while (acceptOp(",")) n->kids.push_back(expr());
    }
    expectOp(")");
    int lo, hi;
    builtinArity(index, &lo, &hi);
    // Checked once the arguments are counted; an empty list is left to this test as well.
    if (int(n->kids.size()) < lo || int(n->kids.size()) > hi)
      fail(EXEERR_SYNTAX, fn.line, fn.column,
           std::string("Falsche Anzahl Argumente f\xFCr '") + builtinName(index) + "'");
    return n;
  }

  // FUNC(argument) that is no built-in: a summary of the caller's. The
  // summary is bound first with its argument's text, then the argument's
  // operands as members of its group.
  NodeP summary(const Token &fn) {
    const Token &open = peek();
    expectOp("(");
    size_t close = pos_;
    // Counts parentheses by token, so one inside a quoted text does not matter. With "F(a * (b +
    // 1))" the depth goes 1, 2, 1, 0 and close ends one past the matching ")".
    for (int depth = 1; depth > 0; ++close) {
      if (toks_[close].kind == Tok::End) error(open, "')' fehlt");
      if (isOp(toks_[close], "(")) ++depth;
      if (isOp(toks_[close], ")")) --depth;
    }
    --close; // the matching ')'
    if (close == pos_) error(peek(), "Ausdruck erwartet");
    // Cut from the source, so the resolver gets the argument as written: "F( a + b )" passes "a +
    // b".
    std::string arg = src_.substr(toks_[pos_].at, toks_[close].at - toks_[pos_].at);
    while (!arg.empty() && (arg.back() == ' ' || arg.back() == '\t')) arg.pop_back();
    // Groups count from 1, as 0 stands for operands outside a summary.
    uint16_t own = uint16_t(info_->groups.size() + 1);
    EXEOPERANDREF ref{EXEOK_SUMMARY, group_, own, fn.text.c_str(), nullptr, arg.c_str(), fn.line, fn.column};
    uint32_t id = 0;
    if (uint16_t e = resolve(ref, &id)) fail(e, fn.line, fn.column, "Unbekannte Funktion '" + fn.text + "'");
    NodeP n = make(N::Summary, fn);
    n->name = fn.text;
    n->id = id;
    n->group = own;
    info_->kinds.push_back({EXEOK_SUMMARY, group_});
    info_->ids.push_back(id);
    // Reserves the slot before the argument is read, so a nested summary gets the next number: in
    // "F(G(x))" F is group 1, G is group 2 and x belongs to 2.
    info_->groups.push_back(nullptr);
    uint16_t outer = group_;
    group_ = own;
    n->kids.push_back(expr());
    group_ = outer;
    if (isOp(peek(), ",")) error(peek(), "Eine Zusammenfassung nimmt ein Argument");
    expectOp(")");
    // Set by index, because nested summaries may have moved the list. The pointer is not owned: it
    // is good only while the returned tree lives.
    info_->groups[own - 1] = n->kids[0].get();
    return n;
  }

  const std::string &src_;
  std::vector<Token> toks_;
  size_t pos_ = 0;
  ExprInfo *info_;
  // The summary whose argument is being read, or 0; summary() saves and restores it around the
  // argument.
  uint16_t group_ = 0;
  int depth_ = 0;
};

} // namespace

NodeP parseMethod(const std::string &source) { return Parser(source, nullptr).method(); }

// The resolver must be set in info beforehand. Entries are appended, not reset, and a failure
// leaves those made so far.
NodeP parseExpr(const std::string &source, ExprInfo &info) { return Parser(source, &info).expression(); }

} // namespace exe
