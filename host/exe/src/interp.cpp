// The interpreter: walks a method's or an expression's syntax tree.
//
// Operators on values: + - * / mod on numbers (logicals count as 1 and 0,
// blanks as 0); a date plus or minus days is a date, a date minus a date is
// days; & joins the text forms; comparisons of two numbers, two dates or
// two texts (byte order of 1252; blank and "" are equal, a blank number is
// 0); and / or / not on truth values, and / or short-circuit.
//
// A method runs with variables of its own (var), the method's object and
// packet, and the host's routines for fields, messages and actions. Every
// statement and every loop round counts one step; beyond EXE_STEP_LIMIT
// steps in one outermost run (nested runs through actions count into it)
// the run stops with EXEERR_STEPLIMIT at the line reached. Every
// EXE_BREAK_INTERVAL steps the host is asked whether the user stopped the
// run (checkBreak); a non-zero answer ends it with that code at the line
// reached. Nested runs are bounded by EXE_MAX_DEPTH.
//
// Errors travel as Failure (lang.h) with the line and column of the node.
#include "lang.h"

#include <cmath>

namespace exe {

namespace {

// Both counters sit outside RunCtx, so a run that an action starts from inside the host counts
// into the same limits as the run around it.
uint32_t g_steps = 0; // steps of the outermost run in progress
int g_runDepth = 0;   // nested method runs

struct Frame {
  // Held by reference: what statements set here, such as handled or lastResult, reaches the caller
  // of runMethod.
  RunCtx &ctx;
  std::vector<std::pair<std::string, Val>> vars;

  // Case-blind linear search; null when the method has no such variable. The pointer holds only
  // until the next variable is added, since vars may then move.
  Val *findVar(const std::string &name) {
    for (auto &[n, v] : vars)
      if (equalsFolded(n, name)) return &v;
    return nullptr;
  }
};

// Stop ends the whole method, not just a block or loop: block and exec hand it upwards unchanged.
enum class Flow { Next, Stop };

[[noreturn]] void typeError(const Node &n, const std::string &msg) {
  fail(EXEERR_TYPE, n.line, n.column, msg);
}

// The blank test comes first, so even a blank text or blank date counts as 0. A text or date with
// a value fails; texts are not parsed into numbers.
double asNumber(const Val &v, const Node &at) {
  if (v.blank) return 0;
  if (v.type == EXEVT_NUMBER || v.type == EXEVT_LOGICAL) return v.num;
  if (v.type == EXEVT_NONE) return 0;
  typeError(at, "Zahl erwartet bei '" + at.op + "'");
}

// Looks at the type alone: a blank text is not numeric here, although asNumber would take it as 0.
bool numeric(const Val &v) {
  return v.type == EXEVT_NUMBER || v.type == EXEVT_LOGICAL || v.type == EXEVT_NONE;
}

// Turns an overflow into an error at the operator's position, so that infinity or NaN does not
// travel on into later values.
Val checked(double d, const Node &at) {
  if (!std::isfinite(d))
    fail(EXEERR_TYPE, at.line, at.column,
         "Zahl au\xDF"
         "erhalb des Zahlenbereichs");
  return Val::number(d);
}

// Date cases are tried before plain numbers, and a blank date does not count as a date: date -
// blank date leaves the first date unchanged. Date + date and number - date match no case and fail
// in asNumber.
Val arithmetic(const Node &n, const Val &a, const Val &b) {
  const std::string &op = n.op;
  if (op == "+" || op == "-") {
    bool ad = a.type == EXEVT_DATE && !a.blank, bd = b.type == EXEVT_DATE && !b.blank;
    if (ad && bd && op == "-") return Val::number(a.num - b.num);
    // The result is cut to a whole day: day 100 + 1.5 gives 101.5 and so day 101.
    if (ad && !bd) return Val::date(std::trunc(a.num + (op == "+" ? 1 : -1) * asNumber(b, n)));
    if (bd && !ad && op == "+") return Val::date(std::trunc(b.num + asNumber(a, n)));
    if (op == "+" && a.type == EXEVT_TEXT && b.type == EXEVT_TEXT) return Val::str(a.text + b.text);
    double x = asNumber(a, n), y = asNumber(b, n);
    return checked(op == "+" ? x + y : x - y, n);
  }
  double x = asNumber(a, n), y = asNumber(b, n);
  if (op == "*") return checked(x * y, n);
  // Stands before both / and mod, so one test covers the two. A blank divisor is 0 as well and
  // ends here.
  if (y == 0) fail(EXEERR_DIVZERO, n.line, n.column, "Division durch Null");
  if (op == "/") return checked(x / y, n);
  // fmod keeps the sign of the dividend and works on fractions: -7 mod 3 is -1, 7.5 mod 2 is 1.5.
  return checked(std::fmod(x, y), n); // mod
}

// -1, 0, 1 for a against b.
int compare(const Node &n, const Val &a, const Val &b) {
  auto cmp = [](auto x, auto y) { return x < y ? -1 : x > y ? 1 : 0; };
  // EXEVT_NONE takes the side of its partner: against a text it compares as text, against a number
  // as 0, against a date as day 0.
  bool at = a.type == EXEVT_TEXT || (a.type == EXEVT_NONE && b.type == EXEVT_TEXT);
  bool bt = b.type == EXEVT_TEXT || (b.type == EXEVT_NONE && a.type == EXEVT_TEXT);
  // string::compare promises only a sign, so cmp brings it to -1, 0 or 1.
  if (at && bt) return cmp(toText(a).compare(toText(b)), 0);
  if (numeric(a) && numeric(b)) return cmp(asNumber(a, n), asNumber(b, n));
  bool ad = a.type == EXEVT_DATE || a.type == EXEVT_NONE, bd = b.type == EXEVT_DATE || b.type == EXEVT_NONE;
  if (ad && bd) return cmp(a.blank ? 0.0 : a.num, b.blank ? 0.0 : b.num);
  // A blank field of any type equals an empty text or another blank.
  if (a.blank && b.blank) return 0;
  // Reached only by values of different kinds: a blank number equals "", but the number 5 against
  // "" goes on to the type error.
  if ((a.blank && b.type == EXEVT_TEXT && b.text.empty()) ||
      (b.blank && a.type == EXEVT_TEXT && a.text.empty()))
    return 0;
  typeError(n, "Werte verschiedener Art verglichen bei '" + n.op + "'");
}

Val binary(const Node &n, Frame &f);
Val eval(const Node &n, Frame &f);

// Names are tried from the narrowest need to the widest: the date needs nothing, the next group a
// packet, then a live object, and last the host. A name answered earlier never reaches the host.
Val special(const Node &n, Frame &f) {
  RunCtx &c = f.ctx;
  const std::string &s = n.name;
  EVENTPACKET *p = c.packet;
  if (equalsFolded(s, "Heute") || equalsFolded(s, "Today")) return callBuiltin(builtinIndex("Today"), {}, n);
  if (p) {
    if (equalsFolded(s, "Ereignis")) return Val::number(c.eventId);
    // Before any action or dodefault has run, this reads the result already in the packet.
    if (equalsFolded(s, "Ergebnis")) return Val::number(c.hasLast ? c.lastResult : p->result);
    if (equalsFolded(s, "Aktion")) return Val::number(p->u.action.code);
    if (equalsFolded(s, "Taste")) return Val::number(p->u.key.vk);
    if (equalsFolded(s, "Ziel"))
      return Val::str(Rs2IsLiveObject(p->target) ? Rs2GetObjectName(p->target) : "");
    if (equalsFolded(s, "Zeichen"))
      return Val::str(p->u.key.ch ? std::string(1, char(p->u.key.ch)) : std::string());
  }
  if (c.self && Rs2IsLiveObject(c.self) && equalsFolded(s, "Objekt"))
    return Val::str(Rs2GetObjectName(c.self));
  // An unknown name from the host falls through to the same error as having no host routine; any
  // other code is passed on as the host gave it.
  if (c.host && c.host->special) {
    EXEVALUE out{};
    uint16_t e = c.host->special(c.host->ctx, c.document, c.self, s.c_str(), &out);
    if (!e) return fromExe(out);
    if (e != EXEERR_UNKNOWNNAME) fail(e, n.line, n.column, "Fehler beim Lesen von '@" + s + "'");
  }
  fail(EXEERR_UNKNOWNNAME, n.line, n.column, "Unbekannter Sonderwert '@" + s + "'");
}

// A null table means the name stood alone in the source; the host receives that null and decides
// where to look. The form with the table, as in table.name, is built only for messages.
Val readField(const Node &n, Frame &f, const char *table) {
  RunCtx &c = f.ctx;
  std::string shown = table ? std::string(table) + "." + n.name : n.name;
  if (!c.host || !c.host->getField)
    fail(EXEERR_NOHOST, n.line, n.column, "Felder sind hier nicht lesbar: '" + shown + "'");
  EXEVALUE out{};
  uint16_t e = c.host->getField(c.host->ctx, c.document, c.self, table, n.name.c_str(), &out);
  if (e == EXEERR_UNKNOWNNAME) fail(e, n.line, n.column, "Unbekannter Name '" + shown + "'");
  if (e) fail(e, n.line, n.column, "Fehler beim Lesen von '" + shown + "'");
  return fromExe(out);
}

// Serves operands and summaries alike through n.id. The argument of a summary, kids[0], is not
// evaluated here.
Val operandValue(const Node &n, Frame &f) {
  const EXERESOLVER *r = f.ctx.resolver;
  if (!r || !r->value) fail(EXEERR_NOHOST, n.line, n.column, "Kein Wert f\xFCr '" + n.name + "'");
  EXEVALUE out{};
  if (uint16_t e = r->value(r->ctx, n.id, &out))
    fail(e, n.line, n.column, "Fehler beim Lesen von '" + n.name + "'");
  return fromExe(out);
}

Val eval(const Node &n, Frame &f) {
  switch (n.kind) {
  case N::Lit: return n.val;
  case N::Name:
    // A variable hides a field of the same name; table.name goes straight to the host and still
    // reaches the field.
    if (Val *v = f.findVar(n.name)) return *v;
    return readField(n, f, nullptr);
  case N::Field: return readField(n, f, n.table.c_str());
  case N::Special: return special(n, f);
  case N::Operand:
  case N::Summary: return operandValue(n, f);
  case N::Call: {
    // Iif is handled before the arguments are evaluated, so only the chosen branch runs: Iif(x =
    // 0, 0, 1 / x) does not divide when x is 0.
    if (equalsFolded(builtinName(n.fn), "Iif")) return eval(*n.kids[isTrue(eval(*n.kids[0], f)) ? 1 : 2], f);
    std::vector<Val> args;
    for (const auto &k : n.kids) args.push_back(eval(*k, f));
    return callBuiltin(n.fn, args, n);
  }
  case N::Unary: {
    Val v = eval(*n.kids[0], f);
    if (n.op == "not") return Val::logical(!isTrue(v));
    // Unary plus converts too: applied to a true logical it gives the number 1.
    double d = asNumber(v, n);
    return Val::number(n.op == "-" ? -d : d);
  }
  case N::Binary: return binary(n, f);
  default: fail(EXEERR_SYNTAX, n.line, n.column, "Ausdruck erwartet");
  }
}

Val binary(const Node &n, Frame &f) {
  const std::string &op = n.op;
  if (op == "and" || op == "or") {
    // The right side is evaluated only when the left does not decide: with x = 0, x <> 0 and 10 /
    // x > 1 is false without a division. The result is a logical even if the operands were numbers
    // or texts.
    bool l = isTrue(eval(*n.kids[0], f));
    if (op == "and" ? !l : l) return Val::logical(l);
    return Val::logical(isTrue(eval(*n.kids[1], f)));
  }
  Val a = eval(*n.kids[0], f), b = eval(*n.kids[1], f);
  if (op == "&") {
    std::string s = toText(a) + toText(b);
    if (s.size() > EXE_MAX_TEXT) fail(EXEERR_TOOLONG, n.line, n.column, "Text zu lang");
    return Val::str(std::move(s));
  }
  if (op == "=" || op == "<>" || op == "<" || op == "<=" || op == ">" || op == ">=") {
    int c = compare(n, a, b);
    bool r = op == "="    ? c == 0
             : op == "<>" ? c != 0
             : op == "<"  ? c < 0
             : op == "<=" ? c <= 0
             : op == ">"  ? c > 0
                          : c >= 0;
    return Val::logical(r);
  }
  return arithmetic(n, a, b);
}

// ---- statements ----
void step(const Node &n, const RunCtx &c) {
  // Counted before the comparison, so exactly EXE_STEP_LIMIT steps run and the next one fails.
  if (++g_steps > EXE_STEP_LIMIT)
    fail(EXEERR_STEPLIMIT, n.line, n.column,
         "Schrittgrenze erreicht (" + std::to_string(EXE_STEP_LIMIT) +
             " Schritte): endet die Schleife nicht?");
  // The last argument 0 asks for a stop request; RunScope passes 1 to drop an old one.
  if (g_steps % EXE_BREAK_INTERVAL == 0 && c.host && c.host->checkBreak)
    if (uint16_t e = c.host->checkBreak(c.host->ctx, c.document, 0))
      fail(e, n.line, n.column, "Abbruch durch den Benutzer");
}

// Refuses instead of rounding or wrapping: 3.5, -1 and 65536 fail, while a blank gives 0.
uint16_t codeOf(const Val &v, const Node &at) {
  double d = asNumber(v, at);
  if (d != std::trunc(d) || d < 0 || d > 65535) typeError(at, "Code zwischen 0 und 65535 erwartet");
  return uint16_t(d);
}

void assign(const Node &target, Frame &f, const Val &v) {
  RunCtx &c = f.ctx;
  // Assigning does not create variables: a name not declared with var is taken as a field and goes
  // to the host.
  if (target.kind == N::Name)
    if (Val *var = f.findVar(target.name)) {
      *var = v;
      return;
    }
  const char *table = target.kind == N::Field ? target.table.c_str() : nullptr;
  std::string shown = table ? target.table + "." + target.name : target.name;
  if (!c.host || !c.host->setField)
    fail(EXEERR_NOHOST, target.line, target.column, "Felder sind hier nicht setzbar: '" + shown + "'");
  // The text in e points into v, which outlives the host call.
  EXEVALUE e = toExe(v);
  uint16_t r = c.host->setField(c.host->ctx, c.document, c.self, table, target.name.c_str(), &e);
  if (r == EXEERR_UNKNOWNNAME) fail(r, target.line, target.column, "Unbekannter Name '" + shown + "'");
  if (r) fail(r, target.line, target.column, "'" + shown + "' l\xE4sst sich nicht setzen");
}

// Without a host routine the handler from the class's event table runs, and a missing handler
// counts as 0. The caller must have checked that c.self is live, because its head is read here.
uint32_t callDefault(RunCtx &c) {
  if (c.host && c.host->callDefault) return c.host->callDefault(c.host->ctx, c.self, c.eventId, c.packet);
  const EVENTDESC *e = Rs2FindEventEntry(Rs2Head(c.self)->cls, c.eventId);
  return e && e->handler ? e->handler(c.self, c.packet) : 0;
}

void action(const Node &n, Frame &f) {
  RunCtx &c = f.ctx;
  uint16_t code = 0;
  std::string name = n.name;
  // kids[0] is present in each action node but null when the action is given by name. A text value
  // is looked up like a name; any other value is the code itself.
  if (n.kids[0]) {
    Val v = eval(*n.kids[0], f);
    if (v.type == EXEVT_TEXT)
      name = v.text;
    else
      code = codeOf(v, n);
  }
  if (!name.empty()) {
    if (!c.host || !c.host->actionCode)
      fail(EXEERR_NOHOST, n.line, n.column, "Aktionen sind hier nicht bekannt: '" + name + "'");
    uint16_t e = c.host->actionCode(c.host->ctx, name.c_str(), &code);
    if (e) fail(EXEERR_UNKNOWNNAME, n.line, n.column, "Unbekannte Aktion '" + name + "'");
  }
  if (!c.host || !c.host->raiseAction)
    fail(EXEERR_NOHOST, n.line, n.column, "Aktionen sind hier nicht m\xF6glich");
  void *target = c.self;
  // Without an object name the action goes to the method's own object.
  if (n.kids.size() > 1) {
    std::string object = toText(eval(*n.kids[1], f));
    target = c.host->findObject ? c.host->findObject(c.host->ctx, c.document, object.c_str())
                                : Rs2FindObjectInForm(c.document, object.c_str());
    if (!target)
      fail(EXEERR_UNKNOWNNAME, n.kids[1]->line, n.kids[1]->column, "Unbekanntes Objekt '" + object + "'");
  }
  // The action's answer is @Ergebnis; it does not answer the method's event.
  c.lastResult = c.host->raiseAction(c.host->ctx, c.document, target, code);
  c.hasLast = true;
}

Flow exec(const Node &n, Frame &f);

Flow block(const Node &b, Frame &f) {
  for (const auto &s : b.kids)
    if (exec(*s, f) == Flow::Stop) return Flow::Stop;
  return Flow::Next;
}

Flow exec(const Node &n, Frame &f) {
  RunCtx &c = f.ctx;
  step(n, c);
  switch (n.kind) {
  case N::Refuse: {
    uint16_t code = n.kids.empty() ? 0 : codeOf(eval(*n.kids[0], f), *n.kids[0]);
    // A missing code or a 0 becomes EXE_REFUSED, because a result of 0 is what allow writes.
    if (c.packet) c.packet->result = code ? code : uint16_t(EXE_REFUSED);
    c.handled = true;
    return Flow::Stop;
  }
  case N::Allow:
    if (c.packet) c.packet->result = 0;
    c.handled = true;
    return Flow::Stop;
  // Leaves handled as it is: after dodefault the event stays answered, otherwise it stays
  // unanswered.
  case N::Return: return Flow::Stop;
  case N::Default: {
    if (!c.packet || !c.self) fail(EXEERR_ARGS, n.line, n.column, "'dodefault' nur in einer Methode");
    // An earlier action in the same method may have destroyed the object.
    if (!Rs2IsLiveObject(c.self))
      fail(EXEERR_ARGS, n.line, n.column, "Das Objekt der Methode gibt es nicht mehr");
    uint32_t r = callDefault(c);
    // A 0 does not overwrite the packet, as the handler may have written its result there itself:
    // with 0 returned and 7 in the packet, lastResult becomes 7.
    if (r) c.packet->result = r;
    c.lastResult = c.packet->result;
    c.hasLast = true;
    c.handled = c.defaulted = true;
    return Flow::Next;
  }
  case N::Var: {
    Val v = n.kids.empty() ? Val{} : eval(*n.kids[0], f);
    if (n.kids.empty()) v.blank = true;
    // Variables belong to the method, not to a block. A var met again, as in a loop, resets the
    // existing entry instead of adding a second one.
    if (Val *old = f.findVar(n.name))
      *old = v;
    else
      f.vars.emplace_back(n.name, v);
    return Flow::Next;
  }
  case N::Set: assign(*n.kids[0], f, eval(*n.kids[1], f)); return Flow::Next;
  case N::If: {
    // Walks pairs of condition and block; an odd last kid is the else. With 5 kids the pairs start
    // at 0 and 2 and i ends at 4, the else; with 4 kids i ends at 4 and nothing is left.
    size_t i = 0;
    for (; i + 1 < n.kids.size(); i += 2)
      if (isTrue(eval(*n.kids[i], f))) return block(*n.kids[i + 1], f);
    return i < n.kids.size() ? block(*n.kids[i], f) : Flow::Next;
  }
  case N::While:
    while (isTrue(eval(*n.kids[0], f))) {
      if (block(*n.kids[1], f) == Flow::Stop) return Flow::Stop;
      // Makes a loop with an empty body reach the limit too. Three rounds over one simple
      // statement cost 7 steps: 1 for the loop, then 2 a round.
      step(n, c);
    }
    return Flow::Next;
  case N::Message: {
    std::string text = toText(eval(*n.kids[0], f));
    std::string caption = n.kids.size() > 1 ? toText(eval(*n.kids[1], f)) : std::string();
    if (!c.host || !c.host->message)
      fail(EXEERR_NOHOST, n.line, n.column, "Meldungen sind hier nicht m\xF6glich");
    if (uint16_t e = c.host->message(c.host->ctx, c.document, text.c_str(), caption.c_str()))
      fail(e, n.line, n.column, "Die Meldung lie\xDF sich nicht zeigen");
    return Flow::Next;
  }
  case N::Action: action(n, f); return Flow::Next;
  case N::Block: return block(n, f);
  default: fail(EXEERR_SYNTAX, n.line, n.column, "Anweisung erwartet");
  }
}

// Counts a nested run and resets the step count for an outermost one.
// An outermost run drops a stop request from before it.
struct RunScope {
  RunScope(const Node &at, const RunCtx &c) {
    // Checked before the increment: when a constructor throws, its destructor does not run, so a
    // depth already counted would stay counted.
    if (g_runDepth >= int(EXE_MAX_DEPTH))
      fail(EXEERR_TOOLONG, at.line, at.column, "Zu viele verschachtelte Methoden");
    if (g_runDepth++ == 0) {
      g_steps = 0;
      if (c.host && c.host->checkBreak) c.host->checkBreak(c.host->ctx, c.document, 1);
    }
  }
  // Runs on a Failure as well, so the next outermost run finds depth 0 again.
  ~RunScope() { --g_runDepth; }
};

} // namespace

// Takes no RunScope: expressions count no steps, and one evaluated during a method leaves that
// method's count alone.
Val evalExpr(const Node &n, RunCtx &ctx) {
  Frame f{ctx, {}};
  return eval(n, f);
}

// The Flow of the block is dropped, since the answer lies in the packet and in ctx. A Failure
// passes through to the caller, and what ctx and the packet had received by then stays.
void runMethod(const Node &b, RunCtx &ctx) {
  RunScope scope(b, ctx);
  Frame f{ctx, {}};
  block(b, f);
}

} // namespace exe
