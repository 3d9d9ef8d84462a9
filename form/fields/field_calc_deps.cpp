// What the Field's notification handling asks of a calculation: which
// links and fields its operands read (so that a change of them makes the
// result out of date and repaints the field), the walk over its field
// operands of the data-reference claims, the first field operand, and the
// re-mapping of operand links when the data model is rebuilt or copied.
//
// An operand's table id that no link of the document holds reads as no
// link: FFcalcResolveLinks then answers FMERR_NOTHING (the field lets the
// calculation go); nothing here reads beyond the operand entries.
//
// The binding check of a document with a table-id map (report runs) has no
// such map in this runtime: FFcalcCheckBinding answers 0.
#include "field_calc_internal.h"

#include "ffvalue.h"
#include "fmrecord.h"

namespace {

TABLELINK *packetLink(const NOTIFYPACKET *p) { return static_cast<TABLELINK *>(p->answer); }

bool related(TABLELINK *a, TABLELINK *b) {
  return a && b && (a == b || FMlinkRelation(a, b) || FMlinkRelation(b, a));
}

// The 1-based positions of summary operands: the entries inside a group
// with an operator.
std::vector<bool> insideSummary(const CalcState &s) {
  std::vector<bool> in(s.entries.size(), false);
  for (size_t g = 0; g < s.entries.size(); ++g) {
    if (s.entries[g].kind != CALC_GROUP || !(s.entries[g].flags & CALC_OPMASK)) continue;
    for (size_t j = g + 1; j <= g + s.entries[g].first && j < s.entries.size(); ++j) in[j] = true;
  }
  return in;
}

bool readsLink(FORMFIELD *f, const CalcState &s, TABLELINK *link, uint16_t field) {
  for (const CALCOPERAND &e : s.entries) {
    if (e.kind != CALC_FIELD) continue;
    TABLELINK *l = FFcalcEntryLink(f, e);
    if (l == link && (!field || e.second == field)) return true;
    if (l != link && related(l, link)) return true; // a master's change moves the detail's records
  }
  return false;
}

bool affected(FORMFIELD *f, const CalcState &s, NOTIFYPACKET *p) {
  TABLELINK *link = packetLink(p);
  switch (p->type) {
  case 21:
  case 39:
  case 42:
    for (FORMOBJ *o : s.objects)
      if (o == p->object) return true;
    if (p->type == 39) return false;
    return readsLink(f, s, link, p->valueWord);
  case 24:
  case 25:
  case 26:
  case 27:
  case 28:
  case 31:
  case 36:
  case 37:
  case 40:
  case 41:
    for (const CALCOPERAND &e : s.entries) {
      if (e.kind == CALC_FIELD && related(FFcalcEntryLink(f, e), link)) return true;
      // A special value (the record number or count, the table's name)
      // changes with every move and change of the records.
      if (e.kind == CALC_SPECIAL) return true;
    }
    for (FORMOBJ *o : s.objects)
      if (FFisField(o) && FFfield(o)->binding.link && related(FFfield(o)->binding.link, link)) return true;
    return false;
  default: return false;
  }
}

} // namespace

extern "C" {

uint16_t FFcalcNotify(FORMOBJ *o, NOTIFYPACKET *p) {
  CalcState *s = FFcalcStateOf(o, true);
  if (!s || !p || !affected(FFfield(o), *s, p)) return 0;
  o->head.objFlags |= OF_CALCSTALE;
  FFrepaint(FFfield(o), 0);
  return 0;
}

uint32_t FFcalcUsesLink(FORMOBJ *o, TABLELINK *link) {
  CalcState *s = FFcalcStateOf(o, false);
  if (!s || !link) return 0;
  for (const CALCOPERAND &e : s->entries)
    if (e.kind == CALC_FIELD && FFcalcEntryLink(FFfield(o), e) == link) return 2;
  return 0;
}

int FFcalcHasFieldOperand(FORMOBJ *o) {
  CalcState *s = FFcalcStateOf(o, false);
  if (!s) return 0;
  for (const CALCOPERAND &e : s->entries)
    if (e.kind == CALC_FIELD) return 1;
  return 0;
}

int FFcalcRefersToObject(FORMOBJ *o, FORMOBJ *object) {
  CalcState *s = FFcalcStateOf(o, false);
  if (!s) return 0;
  for (FORMOBJ *x : s->objects)
    if (x == object) return 1;
  return 0;
}

void FFcalcFirstFieldOperand(FORMOBJ *o, TABLELINK **link, uint16_t *n, int16_t *row) {
  if (link) *link = nullptr;
  if (n) *n = 0;
  if (row) *row = 0;
  CalcState *s = FFcalcStateOf(o, false);
  if (!s) return;
  for (const CALCOPERAND &e : s->entries) {
    if (e.kind != CALC_FIELD) continue;
    TABLELINK *l = FFcalcEntryLink(FFfield(o), e);
    if (link) *link = l;
    if (n) *n = e.second;
    if (row) *row = l ? FFoperandRow(o, l) : 0;
    return;
  }
}

uint32_t FFcalcNextOperand(FORMOBJ *o, NOTIFYPACKET *p) {
  CalcState *s = FFcalcStateOf(o, false);
  if (!s || !p) return 0;
  if (p->object != o) s->position = 0;
  std::vector<bool> summary = insideSummary(*s);
  for (size_t i = s->position; i < s->entries.size(); ++i) {
    const CALCOPERAND &e = s->entries[i];
    if (e.kind != CALC_FIELD) continue;
    s->position = static_cast<uint16_t>(i + 1);
    p->object = o;
    p->answer = FFcalcEntryLink(FFfield(o), e);
    p->valueWord = e.second;
    return summary[i] ? 0x208 : 0x88;
  }
  s->position = 0;
  if (p->object == o) p->object = nullptr;
  return 0;
}

void FFcalcSetOperandField(FORMOBJ *o, NOTIFYPACKET *p) {
  CalcState *s = FFcalcStateOf(o, false);
  if (!s || !p || !s->position || s->position > s->entries.size()) return;
  CALCOPERAND &e = s->entries[s->position - 1];
  if (e.kind != CALC_FIELD) return;
  e.second = p->valueWord;
  e.third = 0;
}

uint32_t FFcalcCheckBinding(FORMOBJ *, uint16_t, uint16_t) { return 0; }

uint16_t FFcalcResolveLinks(FORMOBJ *o, TABLELINK *) {
  CalcState *s = FFcalcStateOf(o, false);
  if (!s) return 0;
  for (const CALCOPERAND &e : s->entries)
    if (e.kind == CALC_FIELD && !FFcalcEntryLink(FFfield(o), e)) return FMERR_NOTHING;
  return 0;
}

uint32_t FFcalcRemapLinks(FORMOBJ *o, TABLELINK *model) {
  CalcState *s = FFcalcStateOf(o, false);
  if (!s) return FMERR_CALCSYNTAX;
  for (CALCOPERAND &e : s->entries) {
    if (e.kind != CALC_FIELD) continue;
    TABLELINK *l = FFcalcEntryLink(FFfield(o), e);
    TABLELINK *like = l && model ? FMfindLinkLike(model, l) : nullptr;
    if (like && like->number) e.first = like->number;
  }
  return 0;
}

uint32_t FFvisitOperandLinks(FORMOBJ *o, NOTIFYPACKET *p) {
  CalcState *s = FFcalcStateOf(o, false);
  if (!s || !p || !p->visit) return 0;
  for (size_t i = 0; i < s->entries.size(); ++i) {
    const CALCOPERAND &e = s->entries[i];
    if (e.kind != CALC_FIELD) continue;
    TABLELINK *l = FFcalcEntryLink(FFfield(o), e);
    s->position = static_cast<uint16_t>(i + 1);
    p->answer = l;
    p->valueWord = e.second;
    p->value = static_cast<uint32_t>(static_cast<int32_t>(l ? FFoperandRow(o, l) : 0));
    if (uint32_t r = p->visit(o, p)) {
      s->position = 0;
      return r;
    }
  }
  s->position = 0;
  return 0;
}

} // extern "C"
