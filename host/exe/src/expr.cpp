// Expressions on their own: calculated fields and conditions. The compile
// binds each operand through the caller's resolver (parser.cpp); the
// evaluation asks the resolver for each bound operand's value. A summary's
// argument is kept as its group, so a summary registry can evaluate it
// record by record (ExeEvalExprGroup) while the whole expression reads the
// summary's aggregate through the resolver.
//
// A result's text lives in the expression handle until its next
// evaluation. Errors: those of the parser (compile) and the interpreter
// (evaluation), with line and column; EXEERR_ARGS for a null handle or a
// group number the expression does not have.
#include "lang.h"

#include <cstring>

struct EXEEXPR {
  std::string source;
  exe::NodeP tree;
  exe::ExprInfo info;
  exe::Val result; // the last result, whose text the caller reads
};

namespace {

void clear(EXEERROR *err) {
  if (!err) return;
  std::memset(err, 0, sizeof *err);
  err->eventId = EXE_NO_EVENT;
}

uint16_t evaluate(EXEEXPR *expr, const exe::Node *node, const EXERESOLVER *resolver, EXEVALUE *result,
                  EXEERROR *err) {
  exe::RunCtx ctx;
  ctx.resolver = resolver;
  ctx.host = exe::hostCalls();
  try {
    expr->result = exe::evalExpr(*node, ctx);
    if (result) *result = exe::toExe(expr->result);
    return 0;
  } catch (const exe::Failure &f) {
    exe::fillError(err, f, nullptr, EXE_NO_EVENT);
    if (result) *result = EXEVALUE{};
    return f.code;
  }
}

} // namespace

extern "C" {

uint16_t ExeCompileExpr(const char *text, const EXERESOLVER *resolver, EXEEXPR **expr, EXEERROR *err) {
  clear(err);
  if (!expr) return EXEERR_ARGS;
  *expr = nullptr;
  if (!text) return EXEERR_ARGS;
  auto *e = new EXEEXPR;
  e->source = text;
  e->info.resolver = resolver;
  try {
    e->tree = exe::parseExpr(e->source, e->info);
  } catch (const exe::Failure &f) {
    delete e;
    exe::fillError(err, f, nullptr, EXE_NO_EVENT);
    return f.code;
  }
  e->info.resolver = nullptr; // the resolver of the compile is not kept
  *expr = e;
  return 0;
}

void ExeFreeExpr(EXEEXPR *expr) { delete expr; }

uint16_t ExeEvalExpr(EXEEXPR *expr, const EXERESOLVER *resolver, EXEVALUE *result, EXEERROR *err) {
  clear(err);
  if (!expr) return EXEERR_ARGS;
  return evaluate(expr, expr->tree.get(), resolver, result, err);
}

uint16_t ExeEvalExprGroup(EXEEXPR *expr, uint16_t group, const EXERESOLVER *resolver, EXEVALUE *result,
                          EXEERROR *err) {
  clear(err);
  if (!expr || group == 0 || group > expr->info.groups.size()) return EXEERR_ARGS;
  return evaluate(expr, expr->info.groups[group - 1], resolver, result, err);
}

uint16_t ExeExprGroupCount(const EXEEXPR *expr) { return expr ? uint16_t(expr->info.groups.size()) : 0; }

uint16_t ExeExprOperandCount(const EXEEXPR *expr) { return expr ? uint16_t(expr->info.ids.size()) : 0; }

uint16_t ExeExprOperand(const EXEEXPR *expr, uint16_t index, uint16_t *kind, uint16_t *group, uint32_t *id) {
  if (!expr || index >= expr->info.ids.size()) return EXEERR_ARGS;
  if (kind) *kind = expr->info.kinds[index].first;
  if (group) *group = expr->info.kinds[index].second;
  if (id) *id = expr->info.ids[index];
  return 0;
}

} // extern "C"
