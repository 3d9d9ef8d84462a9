// The document's operand values (FormData's slot 42): the current value of
// an input that a calculated field or condition names — a constant, a
// table field of the current record (or its summary), a constant converted
// to its own type, or a special value (today, the time, a table's name, the
// record number and count, the field count, the page number and count,
// date and time as text).
//
// The value goes into the caller's value record, texts as owned copies;
// the blank flags get the value's blank bits, and OPB_UNKNOWN for a record
// number or count the link cannot tell. Today and the time are also kept
// as the document's print date and time. An operand that needs a link and
// has none, or an unknown kind or code, writes nothing and answers 0.
#include "cvwform.h"
#include "datamode_recactions_internal.h"
#include "fieldref.h"
#include "ffvalue.h"
#include "fmclasses.h"
#include "fmobject.h"
#include "fmpages.h"
#include "fmsummary.h"

#include <srv.h>
#include <windows.h>

#include <cstring>
#include <string>

namespace {

enum : int { kNameMax = 256 };
constexpr uint16_t kNameFlags = FR_NAME_TABLE | FR_NAME_ALIASFORM; // the table name as the user sees it

void blankBits(const VALUEREC *v, uint16_t *blank) { *blank |= uint16_t(v->flags & RS2VF_BLANKMASK); }

void setLong(VALUEREC *v, int32_t n, uint16_t *blank) {
  v->type = RS2VT_LONG;
  v->data.i32 = n;
  if (n == -1) *blank = OPB_UNKNOWN;
}

void setShort(VALUEREC *v, int32_t n) {
  v->type = RS2VT_SHORT;
  v->data.i16 = int16_t(n);
}

int32_t today(FORMMGR *d) {
  int32_t day = 0;
  SrvToday(&day);
  return d->printDate = day;
}

int32_t now(FORMMGR *d) {
  int32_t ms = 0;
  SrvNow(&ms);
  return d->printTime = ms;
}

// The page number of the object: the Pages of the document counted in list
// order up to the first that holds it (all of them when none does), from
// the document's first print value on.
int32_t pageOf(FORMMGR *d, void *object) {
  int32_t count = 0;
  for (RS2OBJECT *o = d->head.firstChild; o; o = o->next) {
    if (!FMisPage(o)) continue;
    ++count;
    if (object && Rs2IsObjectWithin(o, object, 0)) break;
  }
  return d->printValue + count - 1;
}

uint16_t tableName(TABLELINK *l, VALUEREC *v) {
  char name[kNameMax] = {0};
  FMlinkDisplayName(l, name, kNameMax, kNameFlags);
  AnsiUpper(name);
  return Rs2SetTextValue(v, name);
}

uint16_t dateTime(FORMMGR *d, VALUEREC *v) {
  char date[RS2_VALUE_TEXTMAX] = {0}, time[RS2_VALUE_TEXTMAX] = {0};
  SrvFormatDate(date, 0, today(d), 0);
  SrvFormatTime(time, 0, now(d), 0);
  return Rs2SetTextValue(v, (std::string(date) + " " + time).c_str());
}

uint16_t special(FORMMGR *d, void *object, const FMOPERAND *op, VALUEREC *v, uint16_t *blank) {
  TABLELINK *l = op->link;
  bool needsLink = op->special >= OPS_TABLENAME && op->special <= OPS_FIELDCOUNT;
  if (needsLink && !l) return 0;
  switch (op->special) {
  case OPS_TODAY:
    v->type = RS2VT_DATE;
    v->data.i32 = today(d);
    return 0;
  case OPS_NOW:
    v->type = RS2VT_TIME;
    v->data.u32 = uint32_t(now(d));
    return 0;
  case OPS_TABLENAME: return tableName(l, v);
  case OPS_RECNO: setLong(v, FMRECNO(l), blank); return 0;
  case OPS_RECCOUNT: setLong(v, FMNUMBERRECORDS(FOlinkTop(l)), blank); return 0;
  case OPS_FIELDCOUNT: setShort(v, l->props.fieldCount); return 0;
  case OPS_PAGE: setShort(v, pageOf(d, object)); return 0;
  case OPS_PAGECOUNT: setShort(v, d->pageCount); return 0;
  case OPS_DATETIME: return dateTime(d, v);
  default: return 0;
  }
}

uint16_t tableField(const FMOPERAND *op, VALUEREC *v, uint16_t *blank) {
  if (op->summary && !op->reference) return 0;
  if (!op->summary && !op->link) return 0;
  uint16_t e = op->summary ? FMsumGetValue(op->reference, 0, v) : FMFIELDGETVALUEPROP(op->link, op->field, v);
  blankBits(v, blank);
  return e;
}

} // namespace

uint16_t FormData_operandValue(void *document, void *object, const FMOPERAND *op, VALUEREC *v, uint32_t,
                               uint16_t *blank) {
  uint16_t ignored = 0;
  if (!blank) blank = &ignored;
  *blank = 0;
  FORMMGR *d = FMdoc(document);
  if (!d || !op || !v) return FMERR_NOTHING;
  switch (op->kind) {
  case OPK_CONSTANT: {
    uint16_t e = Rs2CopyValue(v, &op->value);
    blankBits(v, blank);
    return e;
  }
  case OPK_FIELD: return tableField(op, v, blank);
  case OPK_TYPED: {
    uint16_t e = Rs2ConvertValue(&op->value, v, op->value.type, 0, reinterpret_cast<HWND>(d->window));
    blankBits(v, blank);
    return e;
  }
  case OPK_SPECIAL: return special(d, object, op, v, blank);
  default: return 0;
  }
}
