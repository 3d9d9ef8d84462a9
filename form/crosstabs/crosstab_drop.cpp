// The Crosstab's binding and drop tests: whether the Crosstab may take a
// new table binding where it stands (slot 47), and whether a Field dragged
// over it may go into one of its cells (CTfieldDropTest): table fields
// only, no BLOB, one column field, no field twice in the column and
// category cells, and only the summary operators a crosstab computes (sum,
// count, min, max, average; never standard deviation or variance).
//
// The document's design-freedom bit (DF2_DESIGNFREEDOM) skips the type and
// operator checks and decides the place by containment.
#include "crosstab_internal.h"

#include "fieldservices.h"
#include "fmquery.h"
#include "fmreport.h"
#include "formfield.h"
#include "tablelink.h"

using namespace ct;

namespace {

enum : uint16_t { kValueBlob = FT_BLOB, kValueType14 = 14 };
enum : uint16_t { kCanBindApply = BF_APPLY, kCanBindOneToOne = BF_FOREIGN };
enum : uint16_t { kContextForeign = 0x0001, kContextRecord = 0x0100 };

struct SameField {
  void *leftOut;
  TABLELINK *link;
  uint16_t field;
  uint16_t result;
};

int sameFieldCallback(void *o, void *data) {
  auto *w = static_cast<SameField *>(data);
  if (!isKind(o, CID_FIELD)) return 0;
  const FIELDREF &b = FFfield(o)->binding;
  if (o == w->leftOut || b.kind != FR_FIELD) return -1;
  if (b.link == w->link && b.field == w->field) return w->result = 0, -2;
  return -1;
}

bool designFreedom(const FORMMGR *d) { return d && (d->docFlags2 & DF2_DESIGNFREEDOM); }

// The area cell the object lies in (by containment or by rectangles), null when none.
bool liesIn(void *object, FORMCELL *cell, bool byContainment) {
  if (!cell) return false;
  if (byContainment) return Rs2IsObjectWithin(cell, object, 0) != 0;
  RS2RECT o, c, cut;
  Rs2GetObjectFormRect(object, &o);
  Rs2GetObjectFormRect(cell, &c);
  return Rs2IntersectRect(&cut, &o, &c) && Rs2RectContainsRect(&c, &o);
}

void *leftOutFor(void *field, FORMCELL *cell) {
  return Rs2IsObjectWithin(cell, field, 0) ? field : static_cast<void *>(cell);
}

bool isBlob(const FORMFIELD *f) { return FFboundToAnyBlob(f); }

} // namespace

extern "C" int CTfieldAlreadyUsed(FORMOBJ *crosstab, void *leftOut, TABLELINK *link, uint16_t field) {
  FORMCROSSTAB *t = CTcrosstab(crosstab);
  SameField w{leftOut, link, field, 1};
  for (FORMCELL *c : {t->columnCell, t->categoryCell})
    if (c && (walk(c, sameFieldCallback, &w), !w.result)) return 0;
  bool inHeader = leftOut && ((t->columnCell && Rs2IsObjectWithin(t->columnCell, leftOut, 0)) ||
                              (t->categoryCell && Rs2IsObjectWithin(t->categoryCell, leftOut, 0)));
  if (inHeader && t->summaryCell && (walk(t->summaryCell, sameFieldCallback, &w), !w.result)) return 0;
  return 1;
}

extern "C" int CTfieldDropTest(FORMOBJ *crosstab, FORMOBJ *object, uint16_t flags, uint16_t containment) {
  FORMCROSSTAB *t = CTcrosstab(crosstab);
  if (isKind(object, CID_CELL)) return 1;
  if (!isKind(object, CID_FIELD)) return 0;
  FORMFIELD *f = FFfield(object);
  FORMMGR *d = FOdocumentOf(t);
  bool free = designFreedom(d), asSummary = flags & CT_DROP_ASSUMMARY;
  const FIELDREF &b = f->binding;
  bool unbound = b.kind == FR_UNBOUND, plain = f->displayType == FDT_PLAIN;
  bool toSummary = false;
  if (!free) {
    if (unbound && plain) return 1;
    if (unbound)
      toSummary = true;
    else if (b.kind != FR_FIELD || (b.summaryOp & ~(SUMOP_UNIQUE | SUMOP_CUMULATIVE)) >= SUMOP_STD ||
             isBlob(f))
      return 0;
  }
  bool byContainment = free || containment;
  if (!toSummary && liesIn(object, t->categoryCell, byContainment)) {
    if (!plain || asSummary) return 0;
    if (free) return 1;
    if (b.valueType == kValueBlob) return 0;
    return CTfieldAlreadyUsed(crosstab, leftOutFor(object, t->categoryCell), b.link, b.field);
  }
  if (!toSummary && liesIn(object, t->columnCell, byContainment)) {
    if (!plain) return 0;
    FORMOBJ *held = CTfirstField(t->columnCell, true);
    if (held && held != object) return 0;
    if (asSummary) return 0;
    if (free && !containment) return 1;
    if (b.valueType == kValueBlob || b.valueType == kValueType14) return 0;
    return CTfieldAlreadyUsed(crosstab, leftOutFor(object, t->columnCell), b.link, b.field);
  }
  if (!liesIn(object, t->summaryCell, byContainment)) return 0;
  if (unbound) return 1;
  if (!asSummary) return 0;
  uint8_t op = b.summaryOp & ~(SUMOP_UNIQUE | SUMOP_CUMULATIVE);
  // A summary may show a field the header cells show too (counting the
  // records of each category, say): only the header cells hold each field once.
  return op == SUMOP_STD || op == SUMOP_VAR ? 0 : 1;
}

namespace {

// The band the object stands in, null when none.
const RS2OBJECT *bandOf(const void *object) {
  for (const RS2OBJECT *c = Rs2Head(object)->container; c && !(c->objFlags & OF_DOCUMENT); c = c->container)
    if (RMisBand(c)) return c;
  return nullptr;
}

uint16_t Crosstab_canBind(void *self, void *container, TABLELINK *link, TABLELINK *oldLink, uint16_t word,
                          uint16_t contextWord, uint16_t flags) {
  FORMCROSSTAB *t = CTcrosstab(self);
  FORMMGR *d = FOdocumentOf(t);
  if (!FOcanBindTo(t, container, contextWord)) return 0;
  bool report = isReport(d);
  if (report && link && d) {
    const RS2OBJECT *band =
        container ? (RMisBand(container) ? Rs2Head(container) : bandOf(container)) : nullptr;
    if ((!band || FMbandKind(band) == BAND_KIND_PAGE) && FLTOPOFVTUPLE(link) == d->dataModel) return 0;
  }
  if (!link) return 1;
  if (contextWord & BC_NOLINK) {
    TABLELINK *ctx = oldLink;
    uint32_t cw = contextWord;
    uint16_t f = flags;
    if (!FOcheckBindingLevel(t, container, link, &ctx, word, &cw, &f)) return 0;
  }
  if (flags & kCanBindApply)
    t->obj.recordObj = container && isKind(container, CID_RECORD) ? FMobj(container) : nullptr;
  if (link == oldLink) return (contextWord & (uint32_t(kContextForeign) | BC_TOPLEVEL)) ? 1 : 0;
  uint16_t rel = oldLink ? FMlinkRelation(link, oldLink) : 0;
  if (rel == 2)
    return FMlinkNestingLevel(link, d ? d->dataModel : nullptr, 1) == 2 &&
                   !(report && (contextWord & kContextRecord) && (contextWord & BC_TOPLEVEL))
               ? 1
               : 0;
  if (!(contextWord & BC_TOPLEVEL) && oldLink && FMlinkRelation(oldLink, link) > 0) return 0;
  if (flags & kCanBindOneToOne) return 0;
  if (FMlinkMaster(link)) return 0;
  return 1;
}

} // namespace

void CTinstallCrosstabDrop() { CrosstabClass.slots[FO_canBind] = P(Crosstab_canBind); }
