// Reading a Field's value: FFgetValue and what it needs to know of the
// binding (value type, engine type, the row the field shows), and the push
// of the current value into display children that are out of date.
//
// Where the value comes from:
// - design mode: the binding's display text, from the document's operand
//   operation (a table field's name in brackets, a formula, a special
//   field's name), always as text;
// - a field with an open editor (and not reading through): what the user
//   sees, from the value object or the List child;
// - an unbound field: its own kept value, converted into its own type with
//   the field's format;
// - a calculated field: its last result (evaluated first when out of date);
// - a table field: the field of the link's current record at the field's
//   row (FMFIELDGETVALUEPROP's read);
// - a special field: today, now, the table name in capitals, the record
//   number, the record count of the top one-to-one master, the field
//   count, the page number and count, date and time.
// The value always leaves filled in: blank on failure, with an empty text
// where the type has text, so that callers can draw it. A summary of a
// table field reads its entry of the summary registry (FMsumGetValue).
#include "ffvalue.h"
#include "fmprint.h"

#include "cvwform.h"
#include "fmclasses.h"
#include "fmobject.h"
#include "fmrecactions.h"
#include "fmservices.h"
#include "fmsummary.h"

#include <eng.h>
#include <srv.h>

#include <cctype>
#include <cstring>

namespace {

bool running(const FORMMGR *d) { return d && !(d->docFlags & DF_DESIGNMODE); }
HWND windowOf(const FORMMGR *d) { return d ? reinterpret_cast<HWND>(d->window) : nullptr; }

// Design mode: the binding's display text into v (an owned text of at
// most FF_VALUETEXT_MAX bytes), through the document's operand slot.
uint16_t readDisplayText(FORMMGR *d, FORMFIELD *f, VALUEREC *v, uint16_t *flags) {
  RS2PROC slot = d ? Rs2ResolveSlot(Rs2Head(d)->cls, SLOT_Form_getOperandValue) : nullptr;
  if (!slot) return FMERR_NOTHING;
  FMOPERAND op{};
  op.kind = f->binding.kind;
  op.link = f->binding.link;
  op.field = f->binding.field;
  op.special = f->binding.special;
  op.reference = &f->binding;
  return reinterpret_cast<FM_OPERANDVALUE>(slot)(d, f, &op, v, FF_VALUETEXT_MAX, flags);
}

// The value of a special field (data mode) into v, whose type is set.
uint16_t readSpecial(FORMMGR *d, FORMFIELD *f, VALUEREC *v) {
  TABLELINK *l = f->binding.link;
  v->flags = 0;
  switch (f->binding.special) {
  case SPF_TODAY: return SrvToday(&v->data.i32);
  case SPF_TIME: {
    int32_t ms = 0;
    uint16_t e = SrvNow(&ms);
    v->data.u32 = static_cast<uint32_t>(ms);
    return e;
  }
  case SPF_DATETIME: {
    int32_t day = 0, ms = 0;
    SrvToday(&day);
    SrvNow(&ms);
    v->data.number = double(day) * SRV_MS_PER_DAY + ms;
    return 0;
  }
  case SPF_TABLENAME: {
    if (!l || !l->tableName) return FMERR_NOTHING;
    // The table's own name: without directory and extension, in capitals.
    const char *name = l->tableName;
    for (const char *c = name; *c; ++c)
      if (*c == '/' || *c == '\\' || *c == ':') name = c + 1;
    char upper[TL_FULLNAMEMAX] = {0};
    for (size_t i = 0; name[i] && name[i] != '.' && i + 1 < sizeof upper; ++i)
      upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
    return Rs2SetTextValue(v, upper);
  }
  case SPF_RECNO:
    if (!l) return FMERR_NOTHING;
    v->data.i32 = FMRECNO(l);
    return 0;
  case SPF_RECCOUNT: {
    if (!l) return FMERR_NOTHING;
    int32_t n = FMNUMBERRECORDS(FOlinkTop(l));
    if (n < 0) v->flags = RS2VF_BLANK; // an unknown count shows nothing
    v->data.i32 = n < 0 ? 0 : n;
    return 0;
  }
  case SPF_FIELDCOUNT:
    if (!l) return FMERR_NOTHING;
    v->data.i32 = l->props.fieldCount;
    return 0;
  case SPF_PAGENO:
  case SPF_PAGECOUNT: {
    int32_t page = 1, count = 1;
    if (d && d->printValues[0] > 0) page = d->printValues[0];
    if (d && d->printValues[1] > 0) count = d->printValues[1];
    bool number = f->binding.special == SPF_PAGENO;
    int32_t run = 0; // in a report run: the run's page counter and count
    if (RMrunPageValue(d, number ? RM_PAGEVALUE_NUMBER : RM_PAGEVALUE_COUNT, &run)) page = count = run;
    v->data.i32 = number ? page : count;
    return 0;
  }
  default: return FMERR_NOTHING;
  }
}

// Run mode with an open editor: the value the user sees; false when the
// display type leaves the read to the data.
bool readFromEditor(FORMFIELD *f, VALUEREC *v, uint16_t *e) {
  void *source = nullptr;
  if (f->valueObject && (f->valueFlags & FVL_VALUEOBJECT))
    source = f->valueObject;
  else if (f->displayType == FDT_LIST && f->child)
    source = f->child;
  if (!source) return false;
  auto get = Rs2Slot<RS2_GETPROP>(Rs2Head(source)->cls, FO_getProperty);
  Rs2InitValue(v);
  *e = get ? get(source, FFP_VALUE, 0, v) : uint16_t{FMERR_NOTHING};
  return true;
}

// Step of every read's end: formats, flags, blank data.
uint16_t finish(FORMFIELD *f, VALUEREC *v, uint16_t e, uint16_t readFlags) {
  FFdisplayFormats(f, v->formats);
  v->flags |= static_cast<uint8_t>(readFlags & RS2VF_READMASK);
  if (e || (readFlags & FR_BLANK)) {
    if (e) Rs2FreeValue(v);
    v->flags |= RS2VF_BLANK;
  }
  if ((v->type == RS2VT_TEXT || v->type == RS2VT_FMTTEXT) && !v->data.text) {
    uint8_t type = v->type;
    v->flags &= static_cast<uint8_t>(~RS2VF_OWNED);
    v->data.text = const_cast<char *>("");
    v->type = type;
  }
  return e;
}

} // namespace

extern "C" {

uint16_t FFgetValue(FORMOBJ *o, FIELDVALUE *v) {
  if (!v) return FMERR_NOTHING;
  if (!o) return Rs2InitValue(v), uint16_t{FMERR_NOTHING};
  FORMFIELD *f = FFfield(o);
  FORMMGR *d = FFdocument(f);
  bool run = running(d);
  uint16_t e = 0, readFlags = 0;
  const FIELDREF &b = f->binding;
  if (run) {
    FFrefreshDisplay(o);
    if ((o->selFlags & SEL_HASEDITOR) && !(f->valueFlags & FVL_READTHROUGH) && readFromEditor(f, v, &e))
      return finish(f, v, e, 0);
    if (b.kind == FR_UNBOUND) {
      Rs2InitValue(v);
      e = Rs2ConvertValue(&f->value, v, f->value.type ? f->value.type : uint16_t{RS2VT_TEXT},
                          FFgetFormatId(o), windowOf(d));
      return finish(f, v, e, 0);
    }
    if (b.kind == FR_FORMULA) {
      if (!FFisReportOutput(d) && (o->head.objFlags & OF_CALCSTALE)) FFcalcEvaluate(o, 0);
      Rs2InitValue(v);
      return finish(f, v, Rs2CopyValue(v, &f->value), 0);
    }
  }
  Rs2InitValue(v);
  v->type = static_cast<uint8_t>(FFvalueTypeOfBinding(o, run ? 1 : 0));
  if (!run) {
    e = readDisplayText(d, f, v, &readFlags);
    return finish(f, v, e, readFlags);
  }
  if (b.kind == FR_SPECIAL) {
    e = readSpecial(d, f, v);
    if (b.special == SPF_RECNO) {
      uint16_t state = FFrefreshValueState(o, 0);
      if (!e) e = state;
    }
    return finish(f, v, e, 0);
  }
  if (b.kind != FR_FIELD || !b.link) return finish(f, v, FMERR_NOTHING, 0);
  if (FFappliedSummary(f)) return finish(f, v, FMsumGetValue(&b, 0, v), 0);
  e = FFrefreshValueState(o, 0);
  if (!e) {
    FMdocumentMoveRecord(d, o, b.link, FFrowOfField(o), 0, MV_SYNC);
    e = FMFIELDGETVALUEPROP(b.link, b.field, v);
  }
  return finish(f, v, e, 0);
}

uint16_t FFvalueTypeOfBinding(FORMOBJ *o, uint16_t run) {
  if (!run) return RS2VT_TEXT;
  FORMFIELD *f = FFfield(o);
  const FIELDREF &b = f->binding;
  if (b.kind == FR_UNBOUND || b.kind == FR_FORMULA) return f->value.type;
  uint16_t type = b.valueType, subtype = 0;
  if (b.kind == FR_FIELD && b.link && b.field) FFbindingType(&b, &type, &subtype);
  return Rs2ValueTypeOfField(type, subtype);
}

uint16_t FFbindingType(const FIELDREF *b, uint16_t *type, uint16_t *subtype) {
  uint16_t t = 0, s = 0;
  if (b && b->kind != FR_FIELD) {
    t = b->valueType;
  } else if (b && b->link && b->field) {
    t = FMFIELDTYPE(b->link, b->field);
    s = FMFIELDSUBTYPE(b->link, b->field);
    if (b->summaryOp == SUMOP_COUNT)
      t = FT_LONG, s = 0;
    else if (b->summaryOp == SUMOP_SUM || (b->summaryOp >= SUMOP_AVERAGE && b->summaryOp <= SUMOP_VAR))
      t = FT_FLOAT, s = s == ENG_SUB_MONEY ? s : 0;
  } else if (b) {
    t = b->valueType;
  }
  if (type) *type = t;
  if (subtype) *subtype = s;
  return t;
}

int FFbindingNeedsRecord(FORMOBJ *o) {
  const FIELDREF &b = FFfield(o)->binding;
  if (b.kind == FR_FIELD || b.kind == FR_FORMULA) return 1;
  return b.kind == FR_SPECIAL && (b.special == SPF_RECNO || b.special == SPF_RECCOUNT);
}

int16_t FFrowOfField(FORMOBJ *o) {
  FORMFIELD *f = FFfield(o);
  TABLELINK *l = f->binding.link;
  if ((o->selFlags & SEL_ROWFROMLINK) && l && !(l->master && (l->linkFlags & TL_ONETOONE)))
    return l->currentRow;
  return f->binding.row;
}

void FFrefreshDisplay(FORMOBJ *o) {
  FORMFIELD *f = FFfield(o);
  if (!running(FFdocument(f)) || !(f->valueFlags & FVL_STALE)) return;
  f->valueFlags &= static_cast<uint16_t>(~FVL_STALE);
  uint16_t type = FFREALDISPLAYTYPE(o);
  if (f->valueObject && (f->valueFlags & FVL_VALUEOBJECT)) {
    uint16_t kept = f->valueFlags;
    f->valueFlags = static_cast<uint16_t>((kept & ~FVL_VALUEOBJECT) | FVL_READTHROUGH);
    VALUEREC v;
    FFgetValue(o, &v);
    f->valueFlags = static_cast<uint16_t>((f->valueFlags & ~(FVL_VALUEOBJECT | FVL_READTHROUGH)) |
                                          (kept & (FVL_VALUEOBJECT | FVL_READTHROUGH)));
    v.flags |= RS2VF_PUSHING;
    if (auto set = Rs2Slot<RS2_SETPROP>(Rs2Head(f->valueObject)->cls, FO_setProperty))
      set(f->valueObject, FFP_VALUE, 0, &v);
    FMobj(f->valueObject)->selFlags &= static_cast<uint16_t>(~SEL_EDITING);
    Rs2FreeValue(&v);
  }
  if (type == FDT_DROPDOWN || type == FDT_LIST) {
    FFsyncListSelection(o);
    if (f->child) FMobj(f->child)->selFlags &= static_cast<uint16_t>(~SEL_EDITING);
  } else if (type == FDT_RADIO || type == FDT_CHECKBOX) {
    FFcheckButtons(o, 1);
  }
  f->valueFlags &= static_cast<uint16_t>(~FVL_STALE);
  o->selFlags &= static_cast<uint16_t>(~SEL_EDITING);
}

} // extern "C"
