// Running a calculated field: FFcalcEvaluate (exported as CALLFFCALCEVAL)
// evaluates the compiled expression for the current record with the
// values of its operands and keeps the result in the field's value; the
// summaries of the calculation are registered with the document's summary
// registry (FFcalcSetupSummaries) and fed record by record while it
// rescans (FFcalcValueForSummary, FFcalcSummaryStart); FFfreeCalc frees
// the working data.
//
// Operand values: a field operand reads its link's record at the row the
// field shows (FFoperandRow; while the registry rescans the link, the
// record being scanned, without moving the link); a logical field arrives
// as a logical (1 or 0 in arithmetic); a summary group reads its summary;
// an object operand the object's value (property 88); a special value is
// computed here. Blank fields arrive blank.
//
// The result: numbers become RS2VT_NUMBER, texts RS2VT_TEXT (owned),
// dates RS2VT_DATE, logicals RS2VT_LOGICAL. A failed evaluation (an
// operand's error, a division by zero, a calculation that depends on
// itself) leaves an error value (blank cleared, RS2VF_ERROR set) and
// answers its code. Evaluating one summary group (group > 0) leaves the
// field's shown result alone: the group's value is kept on its own.
//
// Re-entry: a field evaluating already answers FMERR_CALCRECURSION.
#include "field_calc_internal.h"

#include "ffvalue.h"
#include "fmclasses.h"
#include "fmprint.h"
#include "fmrecord.h"
#include "fmservices.h"

#include <srv.h>
#include <windows.h>

#include <cctype>
#include <cstring>
#include <unordered_map>

namespace {

std::unordered_map<const FORMOBJ *, CalcState *> g_states;
EXEERROR g_lastError{};

bool running(const FORMMGR *d) { return d && !(d->docFlags & DF_DESIGNMODE); }

// ---- values between the record layer and the executor ------------------------------------
struct Evaluating {
  FORMFIELD *field;
  FORMMGR *document;
  CalcState *state;
  std::string text; // the last operand text handed to the executor
};

uint16_t toExe(Evaluating &c, VALUEREC &v, EXEVALUE *out) {
  *out = EXEVALUE{};
  bool blank = (v.flags & RS2VF_BLANKMASK) != 0;
  switch (v.type) {
  case RS2VT_TEXT:
  case RS2VT_FMTTEXT:
    c.text = blank || !v.data.text ? "" : v.data.text;
    *out = {EXEVT_TEXT, 0, 0, c.text.c_str(), uint32_t(c.text.size())};
    break;
  case RS2VT_DATE: *out = {EXEVT_DATE, 0, double(v.data.i32), nullptr, 0}; break;
  case RS2VT_LOGICAL: *out = {EXEVT_LOGICAL, 0, v.data.i16 ? 1.0 : 0.0, nullptr, 0}; break;
  case RS2VT_SHORT: *out = {EXEVT_NUMBER, 0, double(v.data.i16), nullptr, 0}; break;
  case RS2VT_USHORT: *out = {EXEVT_NUMBER, 0, double(v.data.u16), nullptr, 0}; break;
  case RS2VT_LONG: *out = {EXEVT_NUMBER, 0, double(v.data.i32), nullptr, 0}; break;
  case RS2VT_ULONG: *out = {EXEVT_NUMBER, 0, double(v.data.u32), nullptr, 0}; break;
  case RS2VT_BCD:
  case RS2VT_NUMBER:
  case RS2VT_MONEY: *out = {EXEVT_NUMBER, 0, v.data.number, nullptr, 0}; break;
  case RS2VT_TIME:
  case RS2VT_TIMESTAMP: { // times take part as their display text
    char text[RS2_VALUE_TEXTMAX] = {0};
    if (!blank) Rs2ValueToText(&v, 0, text, sizeof text);
    c.text = text;
    *out = {EXEVT_TEXT, 0, 0, c.text.c_str(), uint32_t(c.text.size())};
    break;
  }
  default: *out = {EXEVT_NONE, EXEVF_BLANK, 0, nullptr, 0}; break;
  }
  if (blank) out->flags |= EXEVF_BLANK;
  return 0;
}

// The executor's value as a kept value (owned text).
uint16_t fromExe(const EXEVALUE &r, VALUEREC *out) {
  Rs2InitValue(out);
  out->flags = 0;
  switch (r.type) {
  case EXEVT_NUMBER:
    out->type = RS2VT_NUMBER;
    out->data.number = r.number;
    break;
  case EXEVT_DATE:
    out->type = RS2VT_DATE;
    out->data.i32 = int32_t(r.number);
    break;
  case EXEVT_LOGICAL:
    out->type = RS2VT_LOGICAL;
    out->data.i16 = r.number ? 1 : 0;
    break;
  case EXEVT_TEXT: {
    std::string t(r.text ? r.text : "", r.length);
    if (t.size() >= RS2_VALUE_TEXTMAX * 16u)
      t.resize(RS2_VALUE_TEXTMAX * 16u); // a shown text, not a document
    if (uint16_t e = Rs2SetTextValue(out, t.c_str())) return e;
    break;
  }
  default: out->flags = RS2VF_BLANK; return 0;
  }
  if (r.flags & EXEVF_BLANK) out->flags |= RS2VF_BLANK;
  return 0;
}

uint16_t specialValue(Evaluating &c, uint16_t id, EXEVALUE *out) {
  FORMMGR *d = c.document;
  TABLELINK *l = d ? d->dataModel : nullptr;
  VALUEREC v;
  Rs2InitValue(&v);
  v.flags = 0;
  switch (id) {
  case SPF_PAGENO:
  case SPF_PAGECOUNT: {
    int32_t n = d ? d->printValues[id == SPF_PAGENO ? 0 : 1] : 0;
    RMrunPageValue(d, id == SPF_PAGENO ? RM_PAGEVALUE_NUMBER : RM_PAGEVALUE_COUNT, &n);
    *out = {EXEVT_NUMBER, 0, double(n > 0 ? n : 1), nullptr, 0};
    return 0;
  }
  case SPF_RECNO: *out = {EXEVT_NUMBER, 0, double(l ? FMRECNO(l) : 0), nullptr, 0}; return 0;
  case SPF_RECCOUNT: {
    int32_t n = l ? FMNUMBERRECORDS(FOlinkTop(l)) : 0;
    *out = {EXEVT_NUMBER, uint16_t(n < 0 ? EXEVF_BLANK : 0), double(n < 0 ? 0 : n), nullptr, 0};
    return 0;
  }
  case SPF_FIELDCOUNT: *out = {EXEVT_NUMBER, 0, double(l ? l->props.fieldCount : 0), nullptr, 0}; return 0;
  case SPF_TIME: {
    int32_t ms = 0;
    SrvNow(&ms);
    v.type = RS2VT_TIME;
    v.data.u32 = uint32_t(ms);
    return toExe(c, v, out);
  }
  case SPF_TABLENAME: {
    std::string name = l && l->tableName ? l->tableName : "";
    size_t cut = name.find_last_of("/\\:");
    if (cut != std::string::npos) name.erase(0, cut + 1);
    name = name.substr(0, name.find('.'));
    for (char &ch : name) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    c.text = name;
    *out = {EXEVT_TEXT, 0, 0, c.text.c_str(), uint32_t(c.text.size())};
    return 0;
  }
  default: return FMERR_CALCSYNTAX;
  }
}

uint16_t objectValue(Evaluating &c, const CALCOPERAND &e, EXEVALUE *out) {
  FORMOBJ *o = FFcalcObjectOperand(c.document, &c.field->obj, e.first);
  if (!o) return FMERR_CALCSYNTAX;
  VALUEREC v;
  Rs2InitValue(&v);
  uint16_t status = 0;
  if (FFisField(o)) {
    FORMFIELD *other = FFfield(o);
    if (other->binding.kind == FR_FORMULA && (other->eventGuard & FEG_CALCULATING))
      return FMERR_CALCRECURSION;
    status = FFgetValue(o, &v);
    if (!status && other->binding.kind == FR_FORMULA && (v.flags & RS2VF_ERROR)) {
      CalcState *s = FFcalcStateOf(o, false);
      status = s && s->lastStatus ? s->lastStatus : uint16_t{FMERR_CALCSYNTAX};
    }
  } else if (auto get = Rs2Slot<RS2_GETPROP>(Rs2Head(o)->cls, FO_getProperty)) {
    uint32_t property = uint32_t(e.second) | (uint32_t(e.third) << 16);
    status = get(o, property, 0, &v);
  } else {
    status = FMERR_CALCSYNTAX;
  }
  if (!status) toExe(c, v, out);
  Rs2FreeValue(&v);
  return status;
}

uint16_t fieldValue(Evaluating &c, const CALCOPERAND &e, EXEVALUE *out) {
  TABLELINK *l = FFcalcEntryLink(c.field, e);
  if (!l) return FMERR_NOTHING;
  VALUEREC v;
  Rs2InitValue(&v);
  uint16_t status;
  if (const void *scanned = FMsumScanRecord(l)) {
    status = FMRECBUFGETVALUEPROPRPONLY(l, const_cast<void *>(scanned), e.second, &v);
  } else {
    if (c.document) FMdocumentMoveRecord(c.document, c.field, l, FFoperandRow(&c.field->obj, l), 0, MV_SYNC);
    status = FMFIELDGETVALUEPROP(l, e.second, &v);
  }
  if (!status) toExe(c, v, out);
  Rs2FreeValue(&v);
  return status;
}

uint16_t operandValue(void *ctx, uint32_t id, EXEVALUE *out) {
  auto &c = *static_cast<Evaluating *>(ctx);
  if (id >= c.state->entries.size()) return FMERR_CALCSYNTAX;
  const CALCOPERAND &e = c.state->entries[id];
  switch (e.kind) {
  case CALC_FIELD: return fieldValue(c, e, out);
  case CALC_OBJECT: return objectValue(c, e, out);
  case CALC_SPECIAL: return specialValue(c, e.first, out);
  case CALC_GROUP: {
    VALUEREC v;
    Rs2InitValue(&v);
    uint16_t status = id < c.state->refs.size() ? FMsumGetValue(&c.state->refs[id], 0, &v) : 0;
    if (id >= c.state->refs.size()) v.flags = RS2VF_BLANK; // summaries not set up: blank
    if (!status) toExe(c, v, out);
    Rs2FreeValue(&v);
    return status;
  }
  default: return FMERR_CALCSYNTAX;
  }
}

void markError(FORMFIELD *f) {
  uint8_t type = f->value.type;
  Rs2FreeValue(&f->value);
  Rs2InitValue(&f->value);
  f->value.type = type;
  f->value.flags = RS2VF_ERROR;
}

// The first field operand among a group's members.
const CALCOPERAND *firstFieldMember(const CalcState &s, size_t group) {
  size_t end = group + 1 + s.entries[group].first;
  for (size_t j = group + 1; j < end && j < s.entries.size(); ++j)
    if (s.entries[j].kind == CALC_FIELD) return &s.entries[j];
  return nullptr;
}

// A group whose argument is one plain field: the registry can share it.
bool plainFieldGroup(const CalcState &s, size_t g) {
  if (s.entries[g].first != 1 || g + 1 >= s.entries.size() || s.entries[g + 1].kind != CALC_FIELD)
    return false;
  std::string arg;
  for (char ch : s.argument[g])
    if (ch != ' ' && ch != '\t' && ch != '[' && ch != ']') arg += ch;
  std::string name;
  for (char ch : s.name[g + 1])
    if (ch != '[' && ch != ']') name += ch;
  return lstrcmpi(arg.c_str(), name.c_str()) == 0;
}

void registerSummaries(FORMFIELD *f, CalcState &s) {
  FORMMGR *d = FFdocument(f);
  if (!d || FFisReportOutput(d)) return;
  FMsumUnregisterField(&f->obj, d->dataModel);
  s.refs.assign(s.entries.size(), FIELDREF{});
  bool any = false;
  for (size_t i = 0; i < s.entries.size(); ++i) {
    const CALCOPERAND &g = s.entries[i];
    if (g.kind != CALC_GROUP || !(g.flags & CALC_OPMASK)) continue;
    const CALCOPERAND *member = firstFieldMember(s, i);
    FIELDREF &r = s.refs[i];
    r.kind = FR_FIELD;
    r.link = member ? FFcalcEntryLink(f, *member) : d->dataModel;
    r.field = member ? member->second : 0;
    r.summaryOp = static_cast<uint8_t>(g.flags & CALC_OPMASK);
    r.row = -1;
    any = true;
    if (plainFieldGroup(s, i) && r.link)
      FMsumRegisterField(&f->obj, &r, f->obj.recordObj);
    else
      FMsumRegisterOperand(&f->obj, &r, f->obj.recordObj, static_cast<uint16_t>(i + 1));
  }
  if (any) f->valueFlags |= FVL_SUMMARIES;
}

uint16_t evaluate(FORMFIELD *f, CalcState &s, uint16_t group, VALUEREC *into) {
  Evaluating c{f, FFdocument(f), &s, {}};
  EXERESOLVER resolver{&c, nullptr, operandValue};
  EXEVALUE result{};
  EXEERROR err{};
  uint16_t status = group ? ExeEvalExprGroup(s.expr, group, &resolver, &result, &err)
                          : ExeEvalExpr(s.expr, &resolver, &result, &err);
  if (status) {
    g_lastError = err;
    if (!g_lastError.code) g_lastError.code = status;
    return status;
  }
  Rs2FreeValue(into);
  return fromExe(result, into);
}

} // namespace

CalcState::~CalcState() {
  ExeFreeExpr(expr);
  Rs2FreeValue(&groupValue);
}

CalcState *FFcalcStateOf(FORMOBJ *o, bool compile) {
  auto it = g_states.find(o);
  if (it != g_states.end()) return it->second;
  if (!compile || !FFisField(o) || FFfield(o)->binding.kind != FR_FORMULA) return nullptr;
  const char *text = Rs2GetMethodText(o, CALC_METHOD);
  if (!text || !*text) return nullptr;
  EXEERROR err{};
  CalcState *s = FFcalcCompile(FFfield(o), text, &err);
  if (!s) return nullptr;
  g_states[o] = s;
  o->head.objFlags |= OF_CALCSTALE;
  if (running(FFdocument(FFfield(o)))) registerSummaries(FFfield(o), *s);
  return s;
}

void FFcalcInstall(FORMFIELD *f, CalcState *next) {
  FFcalcDrop(f);
  g_states[&f->obj] = next;
  f->obj.head.objFlags |= OF_CALCSTALE;
  if (running(FFdocument(f))) registerSummaries(f, *next);
}

void FFcalcDrop(FORMFIELD *f) {
  auto it = g_states.find(&f->obj);
  if (it == g_states.end()) return;
  FORMMGR *d = FFdocument(f);
  if (d) FMsumUnregisterField(&f->obj, d->dataModel); // before the references go
  delete it->second;
  g_states.erase(it);
  f->valueFlags &= static_cast<uint16_t>(~FVL_SUMMARIES);
}

void FFcalcSetLastError(const EXEERROR *err) {
  if (err)
    g_lastError = *err;
  else
    g_lastError = EXEERROR{};
}

TABLELINK *FFcalcEntryLink(FORMFIELD *f, const CALCOPERAND &e) {
  return e.kind == CALC_FIELD ? FFtableFromId(FFdocument(f), e.first) : nullptr;
}

extern "C" {

uint16_t FFcalcEvaluate(FORMOBJ *o, uint16_t group) {
  if (!o || !FFisField(o)) return FMERR_NOTHING;
  FORMFIELD *f = FFfield(o);
  // A group is evaluated record by record while the registry rescans, which
  // a whole evaluation of the same field may have started: each of the two
  // has its own guard.
  if (!group && (f->eventGuard & FEG_CALCULATING)) return FMERR_CALCRECURSION;
  if (!running(FFdocument(f))) return FMERR_NOTDATAMODE;
  CalcState *s = FFcalcStateOf(o, true);
  if (!s) return FMERR_CALCSYNTAX;
  if (group && s->groupRunning) return FMERR_CALCRECURSION;
  uint16_t k = 0;
  if (group) {
    if (group > s->entries.size() || s->entries[group - 1].kind != CALC_GROUP) return FMERR_CALCSYNTAX;
    k = s->groupOf[group - 1];
  }
  // Summaries set up before the document ran (the data model's opening
  // notice comes first) are registered at the first evaluation.
  if (s->refs.size() != s->entries.size()) registerSummaries(f, *s);
  uint16_t kept = f->eventGuard;
  if (group)
    s->groupRunning = true;
  else
    f->eventGuard |= FEG_CALCULATING;
  uint16_t status = evaluate(f, *s, k, group ? &s->groupValue : &f->value);
  if (group)
    s->groupRunning = false;
  else
    f->eventGuard = static_cast<uint16_t>(kept & ~FEG_CALCULATING);
  if (!group) {
    s->lastStatus = status;
    o->head.objFlags &= static_cast<uint16_t>(~OF_CALCSTALE);
    if (status) markError(f);
  } else if (status) {
    Rs2FreeValue(&s->groupValue);
    Rs2InitValue(&s->groupValue);
    s->groupValue.flags = RS2VF_BLANK | RS2VF_ERROR;
  }
  return status;
}

uint16_t CALLFFCALCEVAL(FORMOBJ *field, uint16_t group) { return FFcalcEvaluate(field, group); }

uint16_t FFcalcValueForSummary(FORMOBJ *o, void *out, uint16_t operand) {
  auto *v = static_cast<VALUEREC *>(out);
  if (!v) return FMERR_NOTHING;
  Rs2InitValue(v);
  uint16_t status = FFcalcEvaluate(o, operand);
  CalcState *s = status ? nullptr : FFcalcStateOf(o, false);
  if (s) status = Rs2CopyValue(v, &s->groupValue);
  if (!status && v->type == RS2VT_NONE) v->flags = RS2VF_BLANK | RS2VF_ERROR;
  return status;
}

uint16_t FFcalcSummaryStart(FORMOBJ *, SUMMARYENTRY *entry, void *value, uint16_t op) {
  auto *v = static_cast<VALUEREC *>(value);
  if (!entry || !v || !entry->reference) return FMERR_NOTHING;
  bool keepsType = op == SUMOP_MIN || op == SUMOP_MAX || op >= SUMOP_FIRST;
  uint8_t type = keepsType ? v->type : uint8_t{RS2VT_NUMBER};
  entry->aggregate = FMaggNew(static_cast<uint8_t>(op), entry->reference->link, 0, type);
  if (!entry->aggregate) return FMERR_NOMEM;
  FMaggAdd(entry->aggregate, v);
  return 0;
}

void FFcalcSetupSummaries(FORMOBJ *o) {
  if (!o || !FFisField(o) || FFfield(o)->binding.kind != FR_FORMULA) return;
  FORMFIELD *f = FFfield(o);
  // The data model is numbered for the run: the operands are bound again.
  const char *text = Rs2GetMethodText(o, CALC_METHOD);

  EXEERROR err{};
  CalcState *fresh = text && *text ? FFcalcCompile(f, text, &err) : nullptr;
  if (fresh) {
    FFcalcInstall(f, fresh);
    return;
  }
  if (CalcState *s = FFcalcStateOf(o, false))
    if (running(FFdocument(f))) registerSummaries(f, *s);
}

void FFfreeCalc(FORMOBJ *o, uint16_t changed) {
  if (!o || !FFisField(o)) return;
  FORMFIELD *f = FFfield(o);
  FFcalcDrop(f);
  if (changed)
    if (FORMMGR *d = FFdocument(f)) FMSETNEEDSCOMPILE(d, 1);
  if (f->binding.kind == FR_FORMULA) {
    Rs2FreeValue(&f->value);
    Rs2InitValue(&f->value);
  }
}

TABLELINK *FFtableFromId(FORMMGR *d, uint16_t id) { return d && id ? FMTABLEFROMID(d, id) : nullptr; }

FORMOBJ *FFcalcObjectOperand(FORMMGR *, FORMOBJ *field, uint16_t id) {
  CalcState *s = FFcalcStateOf(field, false);
  if (!s || !id || id > s->objects.size()) return nullptr;
  FORMOBJ *o = s->objects[id - 1];
  return Rs2IsLiveObject(o) ? o : nullptr;
}

int16_t FFoperandRow(FORMOBJ *field, TABLELINK *link) {
  TABLELINK *top = FOlinkTop(link);
  if (!top) return 0;
  if (field && field->recordObj && FFisField(field) && FFfield(field)->binding.row >= 0)
    return FFfield(field)->binding.row;
  return top->currentRow;
}

const CALCOPERAND *FFcalcOperands(FORMOBJ *field, uint16_t *count) {
  CalcState *s = FFcalcStateOf(field, false);
  if (count) *count = s ? static_cast<uint16_t>(s->entries.size()) : 0;
  return s && !s->entries.empty() ? s->entries.data() : nullptr;
}

int FFcalcIsCompiled(FORMOBJ *field) { return FFcalcStateOf(field, false) ? 1 : 0; }

const EXEERROR *FFcalcLastError(void) { return &g_lastError; }

} // extern "C"
