// Compiling a calculated field's expression: the operand resolver that
// turns each name the expression compiler meets into an operand entry
// (CALCOPERAND) of the calculation, and SETUPCALCEDITFIELD, which gives a
// field a new expression only when it compiles.
//
// Names are resolved against the document that holds the field: a plain
// name is a field of the first link of the data model (in link-number
// order) that has a field of that name, else another object of the
// document so named; a qualified name Table.Field names its link by table
// name or moniker (also written as one bracketed name, [Table.Field]);
// @Name a special value; FUNC(argument) a summary group
// whose operands follow as its members. Anything else is an unknown name,
// and the compile fails at its line and column.
//
// A rejected expression changes nothing: the field keeps its previous
// method text, its previous compiled calculation (with its summaries) and
// its previous result. The compile error is posted in an error frame of
// the document: FMERR_FORMCOMPILE with the compiler's text, or
// FFERR_CALCNOTEXT when there is none.
#include "field_calc_internal.h"

#include "cvwform.h"
#include "fieldservices.h"
#include "fmservices.h"

#include <srv.h>

#include <cstdio>
#include <cstring>

namespace {

struct Op {
  const char *de, *en;
  uint8_t op;
};
const Op kSummaryNames[] = {
    {"Summe", "Sum", SUMOP_SUM},          {"Anzahl", "Count", SUMOP_COUNT},
    {"Min", "Minimum", SUMOP_MIN},        {"Max", "Maximum", SUMOP_MAX},
    {"Mittel", "Average", SUMOP_AVERAGE}, {"Durchschnitt", "Avg", SUMOP_AVERAGE},
    {"StdAbw", "Std", SUMOP_STD},         {"Varianz", "Var", SUMOP_VAR},
    {"Erster", "First", SUMOP_FIRST},     {"Letzter", "Last", SUMOP_LAST},
};

struct Special {
  const char *name;
  uint16_t id;
};
const Special kSpecials[] = {
    {"Seite", SPF_PAGENO},
    {"Seiten", SPF_PAGECOUNT},
    {"Datensatz", SPF_RECNO},
    {"Datensaetze", SPF_RECCOUNT},
    {"Datens\xE4tze", SPF_RECCOUNT},
    {"Tabelle", SPF_TABLENAME},
    {"Zeit", SPF_TIME},
    {"Felder", SPF_FIELDCOUNT},
};

struct Compiling {
  FORMFIELD *field;
  FORMMGR *document;
  CalcState *state;
  std::vector<uint16_t> groupEntry;  // entry index of summary group k (1-based k at k - 1)
  std::vector<uint16_t> groupParent; // the group k sits in (0 top level)
};

template <class F> TABLELINK *firstLink(TABLELINK *l, F &&accept) {
  for (; l; l = l->next) {
    if (accept(l)) return l;
    if (TABLELINK *k = firstLink(l->oneToOne, accept)) return k;
    if (TABLELINK *k = firstLink(l->oneToMany, accept)) return k;
  }
  return nullptr;
}

// Counts the new entry into its group and the groups around it.
void countMember(Compiling &c, uint16_t group) {
  for (uint16_t g = group; g && g <= c.groupEntry.size(); g = c.groupParent[g - 1])
    ++c.state->entries[c.groupEntry[g - 1]].first;
}

uint16_t add(Compiling &c, const EXEOPERANDREF *r, CALCOPERAND e, uint32_t *id) {
  CalcState &s = *c.state;
  if (s.entries.size() >= CALC_MAX_OPERANDS) return EXEERR_TOOLONG;
  s.entries.push_back(e);
  s.groupOf.push_back(0);
  s.argument.emplace_back(r->kind == EXEOK_SUMMARY && r->name ? r->name : "");
  std::string written = r->kind == EXEOK_FIELD && r->table ? std::string(r->table) + "." : std::string();
  s.name.push_back(r->kind == EXEOK_SUMMARY ? std::string() : written + (r->name ? r->name : ""));
  *id = static_cast<uint32_t>(s.entries.size() - 1);
  countMember(c, r->group);
  return 0;
}

bool sameName(const char *a, const char *b) { return a && b && lstrcmpi(a, b) == 0; }

uint16_t bindField(Compiling &c, const EXEOPERANDREF *r, uint32_t *id) {
  TABLELINK *model = c.document ? c.document->dataModel : nullptr;
  TABLELINK *link = nullptr;
  uint16_t n = 0;
  if (r->kind == EXEOK_FIELD) {
    link = c.document ? FMTABLEFROMNAME(c.document, r->table, 1) : nullptr;
    n = link ? FMFIELDNUMBER(link, r->name, 0) : 0;
  } else {
    link = firstLink(model, [&](TABLELINK *l) { return FMFIELDNUMBER(l, r->name, 0) != 0; });
    n = link ? FMFIELDNUMBER(link, r->name, 0) : 0;
  }
  if (link && n && link->number) return add(c, r, {CALC_FIELD, 0, link->number, n, 0}, id);
  if (r->kind != EXEOK_NAME || !c.document) return EXEERR_UNKNOWNNAME;
  // "[Kunden.Name]": a bracketed name that holds the table and the field.
  if (const char *dot = r->name ? std::strrchr(r->name, '.') : nullptr) {
    std::string table(r->name, dot);
    link = FMTABLEFROMNAME(c.document, table.c_str(), 1);
    n = link ? FMFIELDNUMBER(link, dot + 1, 0) : 0;
    if (link && n && link->number) return add(c, r, {CALC_FIELD, 0, link->number, n, 0}, id);
  }
  void *object = Rs2FindObjectInForm(c.document, r->name);
  if (!object || object == c.field || !FOisFormObj(object)) return EXEERR_UNKNOWNNAME;
  c.state->objects.push_back(FMobj(object));
  auto objectId = static_cast<uint16_t>(c.state->objects.size());
  return add(c, r, {CALC_OBJECT, 0, objectId, FFP_VALUE, 0}, id);
}

uint16_t bindSummary(Compiling &c, const EXEOPERANDREF *r, uint32_t *id) {
  uint8_t op = 0;
  for (const Op &o : kSummaryNames)
    if (sameName(r->func, o.de) || sameName(r->func, o.en)) op = o.op;
  if (!op) return EXEERR_UNKNOWNNAME;
  if (uint16_t e = add(c, r, {CALC_GROUP, op, 0, 0, 0}, id)) return e;
  // Group numbers come in order of appearance: k is the next one.
  c.groupEntry.push_back(static_cast<uint16_t>(*id));
  c.groupParent.push_back(r->group);
  c.state->groupOf[*id] = r->ownGroup;
  return 0;
}

uint16_t bind(void *ctx, const EXEOPERANDREF *r, uint32_t *id) {
  auto &c = *static_cast<Compiling *>(ctx);
  switch (r->kind) {
  case EXEOK_NAME:
  case EXEOK_FIELD: return bindField(c, r, id);
  case EXEOK_SUMMARY: return bindSummary(c, r, id);
  case EXEOK_SPECIAL:
    for (const Special &s : kSpecials)
      if (sameName(r->name, s.name)) return add(c, r, {CALC_SPECIAL, 0, s.id, 0, 0}, id);
    return EXEERR_UNKNOWNNAME;
  default: return EXEERR_UNKNOWNNAME;
  }
}

// The error as the user reads it: "Zeile L, Spalte C: MESSAGE".
std::string errorText(const EXEERROR &err) {
  char text[EXE_ERRTEXT_MAX + 64];
  if (err.line)
    std::snprintf(text, sizeof text, "Zeile %u, Spalte %u: %s", unsigned(err.line), unsigned(err.column),
                  err.message);
  else
    std::snprintf(text, sizeof text, "%s", err.message);
  return text;
}

void postCompileError(FORMMGR *d, const EXEERROR &err) {
  if (!d) return;
  FmErrorFrame frame(d);
  std::string text = errorText(err);
  if (err.message[0])
    SrvErrorPostText(d->sessionRecord, FMERR_FORMCOMPILE, FF_SEVERITY_ERROR, text.c_str());
  else
    FMpostError(d, FFERR_CALCNOTEXT, FF_SEVERITY_ERROR);
}

} // namespace

CalcState *FFcalcCompile(FORMFIELD *f, const char *text, EXEERROR *err) {
  auto *state = new CalcState;
  Compiling c{f, FFdocument(f), state, {}, {}};
  EXERESOLVER resolver{&c, bind, nullptr};
  uint16_t e = ExeCompileExpr(text, &resolver, &state->expr, err);
  if (e) {
    delete state;
    return nullptr;
  }
  return state;
}

extern "C" {

uint16_t SETUPCALCEDITFIELD(FORMOBJ *o, const char *text) {
  if (!o || !FFisField(o)) return 0;
  FORMFIELD *f = FFfield(o);
  FORMMGR *d = FFdocument(f);
  if (!text || !*text) {
    FFcalcDrop(f);
    Rs2SetMethodText(o, CALC_METHOD, nullptr);
    return 1;
  }
  EXEERROR err{};
  CalcState *next = FFcalcCompile(f, text, &err);
  FFcalcSetLastError(next ? nullptr : &err);
  if (!next) {
    postCompileError(d, err);
    return 0; // the previous text, calculation and result stay
  }
  if (Rs2SetMethodText(o, CALC_METHOD, text) != 0) {
    delete next;
    return 0;
  }
  FFcalcInstall(f, next);
  if (d) FMSETNEEDSCOMPILE(d, 1);
  return 1;
}

} // extern "C"
