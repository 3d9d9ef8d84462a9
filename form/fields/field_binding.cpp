// Binding changes of Fields: the check that a new binding suits the field
// where it stands, its application to the field (and in data mode to the
// field's counterpart in every row of its record region), and what follows
// a change of binding: the bound record (from the field's data context
// and its FO_canBind), summary registration, the page-count counter, the
// clock flag, the read-only and memo bits, the text style of numbers, the
// display formats, the label or display children, the name, the layout.
// Also the small binding services: which summary operators suit which
// types, whether a field depends on the clock, whether it lies in a
// TableFrame row.
//
// A rebinding is all or nothing for each field: what can refuse (a table
// field without a link) or fail (the copy of the new picture text) is
// settled before anything of the old binding is released, so a refused or
// failed rebinding leaves the old binding whole: its kept value, picture
// text, summary registration and calculation. A picture text the new
// binding carries is the field's own copy; a binding that carries the
// field's current picture (or, in a record copy, the picture it shares
// with its source) keeps it as it is, never freeing what it goes on using.
// In data mode a row's error ends the walk over the rows: the rows before
// it are rebound, the failing one and those after it keep their binding.
#include "ffvalue.h"

#include "cvwform.h"
#include "fflabel.h"
#include "fmclasses.h"
#include "fmobject.h"
#include "fmrefresh.h"
#include "fmservices.h"

#include <srv.h>

#include <cstring>

namespace {

constexpr uint16_t kClockFlag = FF_RF_DEPENDSONCLOCK;
constexpr int kMaxRows = 1024; // rows of a record region walked by a rebinding

bool countsPages(const FORMMGR *d) {
  return d && (d->docFlags & (DF_DESIGNMODE | DF_REPORT)) == (DF_DESIGNMODE | DF_REPORT);
}
bool isPageCount(const FIELDREF &b) { return b.kind == FR_SPECIAL && b.special == SPF_PAGECOUNT; }
bool appliedSummary(const FORMFIELD *f) { return FFappliedSummary(f); }

// The kind flags of a binding for FO_canBind.
constexpr uint16_t kFieldLevel = BK_FIELDLEVEL, kSummaryLevel = 0x0200, kCountLevel = 0x0004;
constexpr uint16_t kCalcLevel = 0x0008; // with one of the above: a calculated field
uint16_t kindFlags(const FIELDREF &b) {
  if (b.kind == FR_SPECIAL) return b.special == SPF_RECCOUNT ? kCountLevel : kFieldLevel;
  uint16_t k = b.summaryOp ? kSummaryLevel : kFieldLevel;
  if (b.summaryOp && (b.summaryMods & SUMOP_CUMULATIVE)) k |= kFieldLevel;
  return k;
}

// The new binding suits the field's data context: the field's FO_canBind
// with the context's container and link, changing nothing.
bool fitsContext(FORMOBJ *o, const FIELDREF &next) {
  FORMMGR *d = FFdocument(FFfield(o));
  FMDATACONTEXT c{};
  FMobjectDataContext(d ? d->dataModel : nullptr, o, &c);
  auto canBind = Rs2Slot<FO_CANBIND>(o->head.cls, FO_canBind);
  uint16_t mode = (c.flags & FMDC_FOREIGN) ? uint16_t(BF_FOREIGN) : uint16_t(0);
  return !canBind ||
         canBind(o, c.container, FOlinkTop(next.link), c.link, kindFlags(next), c.kind, mode) != 0;
}

// Releases what the old binding held once the new one is in place.
void releaseOld(FORMFIELD *f, const FIELDREF &old, bool keepPicture) {
  if (old.kind == FR_UNBOUND) FFvalueReset(&f->value);
  if ((old.kind == FR_UNBOUND || old.kind == FR_FIELD) && !keepPicture && old.picture &&
      !(f->obj.head.objFlags & OF_SHARESDATA))
    SrvFree(const_cast<char *>(old.picture));
  if (old.kind == FR_FORMULA) FFfreeCalc(&f->obj, 1);
}

void updatePageCounter(FORMMGR *d, const FIELDREF &old, const FIELDREF &next) {
  if (!countsPages(d)) return;
  if (isPageCount(old) && !isPageCount(next) && d->pageCountFields > 0) --d->pageCountFields;
  if (!isPageCount(old) && isPageCount(next)) ++d->pageCountFields;
}

bool sameSpecial(const FIELDREF &a, const FIELDREF &b) {
  return a.kind == FR_SPECIAL && b.kind == FR_SPECIAL && a.special == b.special && a.link == b.link;
}

// The old binding's read-only argument: a summary or an auto-increment field.
uint16_t forcedReadOnly(const FIELDREF &old) {
  if (old.kind != FR_FIELD) return 0;
  uint16_t type = 0, subtype = 0;
  FFbindingType(&old, &type, &subtype);
  return old.summaryOp || (type == FT_LONG && subtype == FST_UNKNOWN29) ? 1 : 0;
}

} // namespace

extern "C" {

uint16_t FFsetBinding(FORMOBJ *o, const FIELDREF *next) {
  if (!o || !next) return FMERR_NOTHING;
  FORMFIELD *f = FFfield(o);
  FORMMGR *d = FFdocument(f);
  const FIELDREF old = f->binding;
  // Refusals and allocations first: nothing of the old binding is touched yet.
  if (next->kind == FR_FIELD && !next->link) return FMERR_NOACCESS;
  if (isPageCount(old) && isPageCount(*next) && countsPages(d)) return 0;
  if (sameSpecial(old, *next)) return 0;
  bool keepPicture = next->picture == old.picture;
  if (old.kind == FR_UNBOUND && next->kind == FR_UNBOUND) {
    // Unbound again: the kept value and the picture text go, nothing else changes.
    if (d) FMsumUnregisterField(o, d->dataModel);
    releaseOld(f, old, false);
    f->binding.picture = nullptr;
    f->obj.head.objFlags &= static_cast<uint16_t>(~OF_SHARESDATA);
    return 0;
  }
  char *picture = nullptr;
  if (!keepPicture && next->picture && *next->picture) {
    picture = SrvStrDup(next->picture);
    if (!picture) return SRVERR_NOMEM;
  }
  // The change.
  if (d) FMsumUnregisterField(o, d->dataModel);
  releaseOld(f, old, keepPicture);
  updatePageCounter(d, old, *next);
  f->binding = *next;
  if (!keepPicture) {
    f->binding.picture = picture;
    f->obj.head.objFlags &= static_cast<uint16_t>(~OF_SHARESDATA);
  }
  bool changed = true, relabel = true;
  uint16_t readOnly = 0;
  switch (next->kind) {
  case FR_UNBOUND:
    f->fieldFlags &= static_cast<uint16_t>(~FFF_READONLY);
    o->recordObj = nullptr;
    break;
  case FR_FIELD: {
    readOnly = forcedReadOnly(old);
    uint16_t ot = 0, os = 0, nt = 0, ns = 0;
    FFbindingType(&old, &ot, &os);
    FFbindingType(&f->binding, &nt, &ns);
    changed = old.kind != FR_FIELD || ot != nt || os != ns;
    FFcheckBindingContext(o);
    if (appliedSummary(f) && FFinDataMode(f)) FMsumRegisterField(o, &f->binding, o->recordObj);
    break;
  }
  case FR_SPECIAL:
    f->fieldFlags |= FFF_READONLY;
    if (FFbindingNeedsRecord(o))
      FFcheckBindingContext(o);
    else
      o->recordObj = nullptr;
    if (d && (next->special == SPF_TIME || next->special == SPF_DATETIME)) d->runFlags |= kClockFlag;
    break;
  default: // calculated
    f->fieldFlags |= FFF_READONLY;
    o->recordObj = nullptr;
    if (FFinDataMode(f)) {
      FFvalueReset(&f->value);
      if (!FFisReportOutput(d)) FFcalcSetupSummaries(o);
      if (FFdependsOnClock(o)) d->runFlags |= kClockFlag;
    }
    break;
  }
  if (changed) FFvalidateFormatId(o);
  if (f->displayType == FDT_LABELED) {
    if (relabel) f->child = FFcreateLabel(o);
  } else if (FFinTableRow(o)) {
    TFrenameColumnHeading(o);
  } else if (changed) {
    FFsetDisplayType(o, f->displayType, 0);
  }
  FFupdateReadOnly(o, readOnly);
  if (d && !FFinDataMode(f)) FFnameFromBinding(o);
  FFrelayout(o, 1);
  return 0;
}

uint16_t FFrebindOne(FORMOBJ *o, const FIELDREF *next) {
  FORMFIELD *f = FFfield(o);
  FORMMGR *d = FFdocument(f);
  bool moved = d && FFinDataMode(f) && d->activeObject == o && o->head.container &&
               JOVMOVETO(d, o->head.container, 5) == 0;
  uint16_t e = FFsetBinding(o, next);
  FFrepaint(f, 1);
  if (moved) JOVMOVETO(d, o, 5);
  return e;
}

uint16_t FFrebind(FORMOBJ *o, const FIELDREF *next) {
  if (!o || !next) return FMERR_NOTHING;
  FORMFIELD *f = FFfield(o);
  FORMOBJ *record = FFinDataMode(f) ? FRfindRecord(o) : nullptr;
  // Where the field stands (in a document, inside a container) the binding must suit it.
  bool placed = o->head.container && FFdocument(f);
  if (placed && next->link && (next->kind == FR_FIELD || next->kind == FR_SPECIAL) && !fitsContext(o, *next))
    return FMERR_BADFIELD;
  if (!record) return FFrebindOne(o, next);
  FIELDREF row = *next;
  for (int16_t j = 0; j < kMaxRows; ++j) {
    FORMOBJ *copy = FRobjectInRow(o, j);
    if (!copy) break;
    if (!FFisField(copy)) continue;
    row.row = j;
    if (uint16_t e = FFrebindOne(copy, &row)) return e;
  }
  return 0;
}

void FFcheckBindingContext(FORMOBJ *o) {
  FORMFIELD *f = FFfield(o);
  const FIELDREF &b = f->binding;
  if (b.kind == FR_UNBOUND || !b.link || !FFbindingNeedsRecord(o)) {
    o->recordObj = nullptr;
    return;
  }
  uint16_t k = kFieldLevel;
  if (b.kind == FR_FIELD && b.summaryOp)
    k = kindFlags(b);
  else if (b.kind == FR_FORMULA)
    k = (f->valueFlags & FVL_SUMMARIES) ? kSummaryLevel | kCalcLevel : kFieldLevel | kCalcLevel;
  else if (b.kind == FR_SPECIAL && b.special == SPF_RECCOUNT)
    k = kCountLevel;
  // The answer is not used: applying sets the field's bound record.
  FORMMGR *d = FFdocument(f);
  FMDATACONTEXT c{};
  FMobjectDataContext(d ? d->dataModel : nullptr, o, &c);
  auto canBind = Rs2Slot<FO_CANBIND>(o->head.cls, FO_canBind);
  uint16_t mode = BF_APPLY | ((c.flags & FMDC_FOREIGN) ? uint16_t(BF_FOREIGN) : uint16_t(0));
  if (canBind) canBind(o, c.container, b.link, c.link, k, c.kind, mode);
}

void FFupdateReadOnly(FORMOBJ *o, uint16_t oldForced) {
  FORMFIELD *f = FFfield(o);
  const FIELDREF &b = f->binding;
  if (appliedSummary(f) || b.kind != FR_FIELD) {
    if (!(f->valueFlags & FVL_SUMMARYOFF)) o->foFlags &= static_cast<uint16_t>(~FOF_FOCUSOBJECT);
    f->fieldFlags |= FFF_READONLY;
  } else if (oldForced) {
    f->fieldFlags &= static_cast<uint16_t>(~FFF_READONLY);
  }
  if (b.kind == FR_FIELD && b.link && b.field) {
    // A cursor opened only to read (as design mode opens its tables)
    // reports every field read-only: that is no right of the field.
    uint16_t rights = b.link->props.openMode == ENG_OPEN_READONLY ? 0 : FMFIELDRIGHTS(b.link, b.field);
    if (rights != 0 && rights != 3) f->fieldFlags |= FFF_READONLY;
    if (FFboundToBlob(f, {FST_MEMO, FST_FMTMEMO})) f->fieldFlags |= FFF_MEMO;
  }
  if (b.kind == FR_UNBOUND) FFclearBinding(f);
  uint16_t type = 0;
  FFbindingType(&b, &type, nullptr);
  if (b.kind == FR_UNBOUND || b.kind == FR_FORMULA) type = Rs2EngineTypeOfValue(f->value.type);
  switch (type) {
  case FT_SHORT:
  case FT_LONG:
  case FT_FLOAT:
  case 12:
  case 13:
  case 14:
    f->textStyle = 2;
    o->head.layoutFlags &= static_cast<uint16_t>(~OUT_FITWIDTH);
    break;
  default: f->textStyle = 0; break;
  }
}

int FFsummaryAllowed(uint16_t t, uint16_t op) {
  bool number =
      t == FT_SHORT || t == FT_LONG || t == FT_FLOAT || t == FT_BCD || t == 12 || t == 13 || t == 14;
  switch (op) {
  case 0: return 1;
  case SUMOP_SUM:
  case SUMOP_AVERAGE:
  case SUMOP_STD:
  case SUMOP_VAR: return number;
  case SUMOP_COUNT: return t != 0;
  case SUMOP_MIN:
  case SUMOP_MAX: return number || t == FT_TEXT || t == FT_DATE || t == FT_TIME || t == FT_TIMESTAMP;
  case SUMOP_FIRST:
  case SUMOP_LAST:
  case SUMOP_PREVIOUS: return t != 0 && t != FT_BLOB && t != FT_BYTES && t != FT_VARBYTES;
  default: return 0;
  }
}

int FFdependsOnClock(FORMOBJ *o) {
  const FIELDREF &b = FFfield(o)->binding;
  return b.kind == FR_SPECIAL && (b.special == SPF_TIME || b.special == SPF_DATETIME);
}

int FFinTableRow(FORMOBJ *o) {
  FORMOBJ *record = FRfindRecord(o);
  RS2OBJECT *frame = record ? record->head.container : nullptr;
  return frame && FOisKind(frame, CID_TABLEFRAME) ? 1 : 0;
}

} // extern "C"
