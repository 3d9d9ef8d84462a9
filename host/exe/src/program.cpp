// Programs: a document's method texts compiled, attached to the document,
// and run through the object system's method hook.
//
// ExeCompileCode walks the document's tree and compiles each object's
// method texts (Rs2GetMethodText); a calculated field's expression (event
// 24) is only checked here, its field compiles it with its own operands.
// ExeAttachDocument files the program under the document and installs the
// hook; the hook (ExeMethodHook) finds the receiver's document, its program
// and the method for (receiver, event) and runs it.
//
// Life of a method during a run: methods are shared records, so a method
// that detaches or frees its own program (an action that ends data mode)
// or changes its own text keeps running on the tree it started with. A text
// changed after the compile is compiled again when its event next comes
// (a compile error then answers the event as a run error).
//
// Errors: a compile error stops ExeCompileCode at the first method that
// does not compile (object, event, line, column in the EXEERROR, kept for
// ExeLastCompileError); a run error answers the event with its code in the
// packet's result (the event counts as handled, the built-in handler does
// not run) and is kept for ExeLastRunError.
#include "lang.h"

#include <cstring>
#include <map>
#include <unordered_map>
#include <unordered_set>

namespace {

struct Method {
  std::string source;
  exe::NodeP tree; // null for an expression (event 24)
};
using MethodP = std::shared_ptr<Method>;
using Key = std::pair<const void *, uint16_t>;

} // namespace

struct EXEPROGRAM {
  void *document = nullptr;
  std::map<Key, MethodP> methods;
};

namespace {

EXEHOSTCALLS g_host{};
bool g_hostSet = false;
std::unordered_map<const void *, EXEPROGRAM *> g_attached;
std::unordered_set<EXEPROGRAM *> g_programs; // every program made and not yet freed
EXEERROR g_lastCompile{};
EXEERROR g_lastRun{};

const uint16_t kCalcEvent = 24;

struct EventName {
  uint16_t id;
  const char *name;
};
// The event ids by name: the JOVEV_ names without the prefix, and "Calc"
// for the expression of a calculated field.
const EventName kEvents[] = {
    {0, "Open"},          {1, "Close"},         {2, "CanArrive"},      {3, "Arrive"},
    {4, "SetFocus"},      {5, "CanDepart"},     {6, "RemoveFocus"},    {7, "Depart"},
    {8, "MouseEnter"},    {9, "MouseLeave"},    {10, "MouseMove"},     {11, "MouseDown"},
    {12, "MouseUp"},      {13, "MouseDouble"},  {14, "RMouseDown"},    {15, "RMouseUp"},
    {16, "RMouseDouble"}, {17, "KeyPhysical"},  {18, "KeyChar"},       {19, "Action"},
    {20, "Menu"},         {22, "Toggle"},       {23, "ValueChanging"}, {24, "Calc"},
    {25, "Run"},          {26, "ValueChanged"}, {28, "Error"},         {29, "Status"},
    {30, "Click"},
};

void *documentOf(void *object) {
  if (!object) return nullptr;
  RS2OBJECT *h = Rs2Head(object);
  return (h->objFlags & RS2OF_DOCUMENT) ? object : h->document;
}

// An expression check for event 24: every operand name is accepted.
uint16_t acceptAll(void *, const EXEOPERANDREF *, uint32_t *id) {
  *id = 0;
  return 0;
}

MethodP compileOne(const char *text, uint16_t eventId) {
  auto m = std::make_shared<Method>();
  m->source = text;
  if (eventId == kCalcEvent) {
    EXERESOLVER any{nullptr, acceptAll, nullptr};
    exe::ExprInfo info;
    info.resolver = &any;
    exe::parseExpr(m->source, info);
  } else {
    m->tree = exe::parseMethod(m->source);
  }
  return m;
}

struct CompileWalk {
  EXEPROGRAM *program;
};

int compileObject(void *object, void *ctx) {
  auto *w = static_cast<CompileWalk *>(ctx);
  uint16_t ids[RS2_METHOD_EVENTS];
  uint16_t n = Rs2GetMethodEvents(object, ids, RS2_METHOD_EVENTS);
  for (uint16_t i = 0; i < n && i < RS2_METHOD_EVENTS; ++i) {
    const char *text = Rs2GetMethodText(object, ids[i]);
    if (!text) continue;
    try {
      w->program->methods[{object, ids[i]}] = compileOne(text, ids[i]);
    } catch (const exe::Failure &f) {
      exe::fillError(&g_lastCompile, f, object, ids[i]);
      return 1;
    }
  }
  return 0;
}

void markCode(EXEPROGRAM *p, int on) {
  for (const auto &[key, m] : p->methods)
    if (Rs2IsLiveObject(key.first)) Rs2SetObjectHasCode(const_cast<void *>(key.first), on);
}

void destroy(EXEPROGRAM *p) {
  g_programs.erase(p);
  delete p;
}

void freeProgram(EXEPROGRAM *p) {
  for (auto it = g_attached.begin(); it != g_attached.end(); ++it)
    if (it->second == p) {
      g_attached.erase(it);
      break;
    }
  destroy(p);
}

// The method for (object, event), compiled again when its text changed.
MethodP methodFor(EXEPROGRAM *p, void *object, uint16_t eventId) {
  const char *text = Rs2GetMethodText(object, eventId);
  auto it = p->methods.find({object, eventId});
  if (!text) {
    if (it != p->methods.end()) p->methods.erase(it);
    return nullptr;
  }
  if (it != p->methods.end() && it->second->source == text) return it->second;
  MethodP m = compileOne(text, eventId); // may throw a compile failure
  p->methods[{object, eventId}] = m;
  return m;
}

} // namespace

namespace exe {
const EXEHOSTCALLS *hostCalls() { return g_hostSet ? &g_host : nullptr; }
} // namespace exe

extern "C" {

void ExeSetHostCalls(const EXEHOSTCALLS *calls) {
  g_hostSet = calls != nullptr;
  g_host = calls ? *calls : EXEHOSTCALLS{};
}

uint16_t ExeEventIdByName(const char *name, uint16_t *id) {
  if (!name || !id) return EXEERR_ARGS;
  for (const EventName &e : kEvents)
    if (exe::equalsFolded(name, e.name)) {
      *id = e.id;
      return 0;
    }
  return EXEERR_UNKNOWNNAME;
}

const char *ExeEventName(uint16_t id) {
  for (const EventName &e : kEvents)
    if (e.id == id) return e.name;
  return "";
}

size_t ExeLastCompileError(char *out, size_t size) { return ExeFormatError(&g_lastCompile, out, size); }

const EXEERROR *ExeLastRunError(void) { return &g_lastRun; }

uint16_t ExeCheckMethod(const char *text, EXEERROR *err) {
  if (err) std::memset(err, 0, sizeof *err), err->eventId = EXE_NO_EVENT;
  if (!text) return EXEERR_ARGS;
  try {
    exe::parseMethod(text);
    return 0;
  } catch (const exe::Failure &f) {
    exe::fillError(err, f, nullptr, EXE_NO_EVENT);
    return f.code;
  }
}

uint16_t ExeCheckEventText(uint16_t eventId, const char *text, EXEERROR *err) {
  if (err) std::memset(err, 0, sizeof *err), err->eventId = eventId;
  if (!text) return EXEERR_ARGS;
  try {
    compileOne(text, eventId);
    return 0;
  } catch (const exe::Failure &f) {
    exe::fillError(err, f, nullptr, eventId);
    return f.code;
  }
}

uint16_t ExeCompileCode(void *document, EXEPROGRAM **program, EXEERROR *err) {
  std::memset(&g_lastCompile, 0, sizeof g_lastCompile);
  if (err) std::memset(err, 0, sizeof *err), err->eventId = EXE_NO_EVENT;
  if (!program) return EXEERR_ARGS;
  *program = nullptr;
  if (!Rs2IsLiveObject(document) || !(Rs2Head(document)->objFlags & RS2OF_DOCUMENT)) return EXEERR_ARGS;
  auto *p = new EXEPROGRAM;
  p->document = document;
  CompileWalk w{p};
  if (Rs2WalkTree(document, 1, compileObject, &w)) {
    delete p;
    if (err) *err = g_lastCompile;
    return g_lastCompile.code;
  }
  g_programs.insert(p);
  *program = p;
  return 0;
}

void ExeFreeCompiledCode(EXEPROGRAM *program) {
  if (!program || !g_programs.count(program)) return; // null, or freed already
  for (const auto &[doc, p] : g_attached)
    if (p == program) markCode(program, 0);
  freeProgram(program);
}

uint16_t ExeAttachDocument(void *document, EXEPROGRAM *program) {
  if (!Rs2IsLiveObject(document) || !program || !g_programs.count(program)) return EXEERR_ARGS;
  for (auto &[doc, p] : g_attached)
    if (p == program && doc != document) return EXEERR_ARGS; // attached to another document
  auto it = g_attached.find(document);
  if (it != g_attached.end() && it->second != program) {
    markCode(it->second, 0);
    destroy(it->second);
  }
  program->document = document;
  g_attached[document] = program;
  markCode(program, 1);
  Rs2SetMethodHook(ExeMethodHook); // again each time: the object system may have been reset
  return 0;
}

uint16_t ExeDetachDocument(void *document) {
  auto it = g_attached.find(document);
  if (it == g_attached.end()) return EXEERR_NOCODE;
  EXEPROGRAM *p = it->second;
  g_attached.erase(it);
  markCode(p, 0);
  destroy(p);
  return 0;
}

uint16_t ExeCompileAndAttach(void *document, EXEERROR *err) {
  EXEPROGRAM *p = nullptr;
  if (uint16_t e = ExeCompileCode(document, &p, err)) return e;
  return ExeAttachDocument(document, p);
}

EXEPROGRAM *ExeAttachedProgram(const void *document) {
  auto it = g_attached.find(document);
  return it == g_attached.end() ? nullptr : it->second;
}

int ExeHasMethod(const EXEPROGRAM *program, const void *object, uint16_t eventId) {
  return program && program->methods.count({object, eventId}) ? 1 : 0;
}

uint16_t ExeRunMethod(EXEPROGRAM *program, void *object, uint16_t eventId, EVENTPACKET *packet, int *handled,
                      EXEERROR *err) {
  if (handled) *handled = 0;
  if (err) std::memset(err, 0, sizeof *err), err->eventId = EXE_NO_EVENT;
  if (!program || !Rs2IsLiveObject(object) || !packet) return EXEERR_ARGS;
  exe::RunCtx ctx;
  ctx.host = exe::hostCalls();
  ctx.document = documentOf(object);
  ctx.self = object;
  ctx.packet = packet;
  ctx.eventId = eventId;
  uint16_t code = 0;
  Rs2SetObjectBusy(object, 1);
  try {
    MethodP m = methodFor(program, object, eventId);
    if (m && m->tree) exe::runMethod(*m->tree, ctx);
  } catch (const exe::Failure &f) {
    exe::fillError(&g_lastRun, f, object, eventId);
    if (err) *err = g_lastRun;
    packet->result = f.code;
    ctx.handled = true;
    code = f.code;
  }
  if (Rs2IsLiveObject(object)) Rs2SetObjectBusy(object, 0);
  if (handled) *handled = ctx.handled ? 1 : 0;
  return code;
}

int ExeMethodHook(void *receiver, uint16_t eventId, EVENTPACKET *packet, uint32_t *result) {
  EXEPROGRAM *p = ExeAttachedProgram(documentOf(receiver));
  if (!p || !packet || eventId == kCalcEvent || !Rs2GetMethodText(receiver, eventId)) return 0;
  int handled = 0;
  ExeRunMethod(p, receiver, eventId, packet, &handled, nullptr);
  if (!handled) return 0;
  if (result) *result = packet->result;
  return 1;
}

} // extern "C"
