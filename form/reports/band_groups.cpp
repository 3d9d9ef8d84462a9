// Group band operations: the group field, the group kind and its
// interval, grouping by a number of records, the consistency rules of
// range groups (only one range or interval group in the chain of pairs, no
// value group inside it, no field group below a range group), moving a
// pair to another nesting level, the default group kind after a field's
// type changed, and unbinding the regions that an every-n-records group
// makes meaningless. Every operation works on both bands of a pair; a
// refused one leaves both as they were.
#include "fmreport.h"

#include "fmneighbours.h"
#include "fmservices.h"
#include "tablelink.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

// The cast is unchecked, so callers test RMisBand first.
FMBAND *bd(void *o) { return static_cast<FMBAND *>(o); }
FORMMGR *docOf(const void *o) { return FOdocumentOf(o); }

enum : uint16_t { GO_FIELD = 0x02, GO_RANGE = 0x04 };
enum : uint16_t {
  T_TEXT = 1,
  T_DATE = 2,
  T_SHORT = 5,
  T_LONG = 6,
  T_FLOAT = 7,
  T_BCD = 8,
  T_TIMESTAMP = 11,
  T_AUTOINC = 13,
  T_SHORT2 = 12,
  T_NUMBER = 14,
};
enum : uint16_t { PROP_BINDING = 134 };

// Date, short, long and character intervals count as range kinds too, so the chain rules treat
// them all alike.
bool isRangeKind(uint8_t k) { return k != GK_VALUE && k != GK_RECORDS; }
// A null document counts as not in design mode, which lets callers use the document pointer freely
// once this test has passed.
bool design(const FORMMGR *d) { return d && (d->docFlags & DF_DESIGNMODE); }
FMBAND *headerOf(FMBAND *b) { return (b->bandFlags & BNF_HEADER) || !b->partner ? b : b->partner; }

// Whether the field type allows a group kind (the group-kinds table).
bool typeAllows(uint8_t kind, uint16_t type) {
  switch (kind) {
  case GK_VALUE: return true;
  case GK_RANGE: return type == T_FLOAT || type == T_BCD || type == T_NUMBER;
  case GK_DATE: return type == T_DATE || type == T_TIMESTAMP;
  case GK_SHORT: return type == T_SHORT || type == T_SHORT2;
  case GK_CHARS: return type == T_TEXT;
  case GK_LONG: return type == T_LONG || type == T_AUTOINC;
  default: return false;
  }
}

// Label texts are cached on the band, so a new field, kind or value shows up only after the old
// text is dropped. RMbandLabel then builds it again on demand.
void finish(FMBAND *b) {
  FORMMGR *d = docOf(b);
  for (FMBAND *x : {b, b->partner}) {
    if (!x) continue;
    RMdropLabel(x);
    Rs2InvalidateObject(x, 0, 0);
  }
  if (d) FMDIRTYDESIGN(d);
}

void setPair(FMBAND *b, uint8_t kind, BANDVALUE v) {
  for (FMBAND *x : {b, b->partner}) {
    if (!x) continue;
    x->groupKind = kind;
    x->value = v;
  }
}

// The link and field are cleared on both bands because a group by record count has no field;
// fieldType then yields 0 for it.
void countGroup(FMBAND *b, int32_t n) {
  BANDVALUE v{};
  v.records = n;
  setPair(b, GK_RECORDS, v);
  for (FMBAND *x : {b, b->partner})
    if (x) x->groupLink = nullptr, x->groupField = 0;
}

uint16_t refusal(FMBAND *b) {
  if (!b || b->kind != BAND_KIND_GROUP) return FMERR_BADPROPERTY;
  return design(docOf(b)) ? 0 : FMERR_NOACCESS;
}

// An unlinked group gives type 0, for which rangeKindFor returns 0xFF, so such a group gets no
// range kind.
uint16_t fieldType(const FMBAND *b) { return b->groupLink ? FMFIELDTYPE(b->groupLink, b->groupField) : 0; }

// The value of property 235 for a group kind; false when out of its range.
bool intervalValue(uint8_t kind, double x, BANDVALUE &v) {
  v = BANDVALUE{};
  switch (kind) {
  case GK_RANGE:
    // Written as a negation so that NaN is refused along with zero and negative numbers.
    if (!(x > 0)) return false;
    v.range = x;
    return true;
  case GK_DATE:
    if (x < 0 || x > 4 || x != std::floor(x)) return false;
    v.count = static_cast<int16_t>(x);
    return true;
  case GK_SHORT:
  case GK_CHARS:
    if (x < 1 || x > 32767 || x != std::floor(x)) return false;
    v.count = static_cast<int16_t>(x);
    return true;
  case GK_RECORDS:
  case GK_LONG:
    if (x < 1 || x > 2147483647.0 || x != std::floor(x)) return false;
    v.records = static_cast<int32_t>(x);
    return true;
  default: return false;
  }
}

// The range kind a group by field value takes for its field's type, 0xFF for none.
uint8_t rangeKindFor(uint16_t type) {
  switch (type) {
  case T_TEXT: return GK_CHARS;
  case T_DATE:
  case T_TIMESTAMP: return GK_DATE;
  case T_SHORT: return GK_SHORT;
  case T_LONG: return GK_LONG;
  case T_FLOAT:
  case T_BCD:
  case T_NUMBER: return GK_RANGE;
  default: return 0xFF;
  }
}

struct Unbind {
  TABLELINK *master;
};
// Handles crosstabs, and graphs that have flag 0x0800. The object is asked for its data model by
// notification, and one that answers with a table other than the master keeps its binding.
int unbindStep(void *o, void *ctx) {
  auto *u = static_cast<Unbind *>(ctx);
  bool crosstab = FOisKind(o, CID_CROSSTAB), graph = FOisKind(o, CID_GRAPH) && (FMobj(o)->foFlags & 0x0800);
  if (!crosstab && !graph) return 0;
  NOTIFYPACKET p{};
  p.type = NP_DATAMODEL;
  FOnotify(o, &p);
  if (p.answer != u->master) return 0;
  char empty[1] = {0};
  if (auto set = Rs2Slot<RS2_SETPROP>(Rs2Head(o)->cls, FO_setProperty)) set(o, PROP_BINDING, 0, empty);
  return 0;
}

} // namespace

// Walks the bands from the top down to the record band, so groups met before this pair's header
// enclose it and later ones lie inside it. With a value group A around a date group B, A gets
// GO_FIELD alone, while B gets both bits. Groups by record count restrict nothing.
uint16_t RMgroupOptions(FMBAND *band) {
  uint16_t options = GO_FIELD | GO_RANGE;
  FORMMGR *d = docOf(band);
  FMBAND *h = headerOf(band);
  bool after = false;
  for (RS2OBJECT *o = d ? d->head.firstChild : nullptr; o; o = o->next) {
    if (!RMisBand(o)) continue;
    FMBAND *s = bd(o);
    if (s->kind == BAND_KIND_RECORD) break;
    if (s == h) {
      after = true;
      continue;
    }
    if (s->kind != BAND_KIND_GROUP) continue;
    // An enclosing range group rules out both choices, whatever follows, so the walk can end here.
    if (!after && isRangeKind(s->groupKind)) return options & ~(GO_FIELD | GO_RANGE);
    if (after && s->groupKind == GK_VALUE) options &= ~GO_RANGE;
    if (after && isRangeKind(s->groupKind)) return options & ~GO_RANGE;
  }
  return options;
}

uint16_t RMsetGroupField(FMBAND *b, TABLELINK *link, uint16_t field) {
  if (!b || b->kind != BAND_KIND_GROUP) return FMERR_BADPROPERTY;
  uint16_t options = RMgroupOptions(b);
  if (!(options & GO_FIELD)) return FMERR_BADVALUE;
  if (!design(docOf(b))) return FMERR_NOACCESS;
  if (!link || !field) return FMERR_BADFIELD;
  // The present kind survives a change of field if a range is allowed here and the new type suits
  // it. A GK_CHARS group given a date field falls back to GK_VALUE, and so does a group by record
  // count.
  uint8_t kind = (options & GO_RANGE) ? b->groupKind : uint8_t(GK_VALUE);
  uint16_t type = FMFIELDTYPE(link, field);
  if (kind == GK_RECORDS || !typeAllows(kind, type)) kind = GK_VALUE;
  for (FMBAND *x : {b, b->partner}) {
    if (!x) continue;
    x->groupLink = link;
    x->groupField = field;
    x->groupKind = kind;
  }
  finish(b);
  RMsortListRemoveField(docOf(b), link, field);
  return 0;
}

// Accepts "table:field" or a bare field name, split at the first colon. Empty or null text removes
// the field and leaves a group of one record.
uint16_t RMsetGroupFieldByName(FMBAND *b, const char *text) {
  if (uint16_t e = refusal(b)) return e;
  FORMMGR *d = docOf(b);
  if (!text || !*text) {
    countGroup(b, 1);
    finish(b);
    RMunbindGroupRegions(b);
    return 0;
  }
  std::string t = text, table, field = t;
  size_t colon = t.find(':');
  if (t.find('(') != std::string::npos) return FMERR_BADVALUE; // a summary operator
  if (colon != std::string::npos) table = t.substr(0, colon), field = t.substr(colon + 1);
  if (field.empty()) return FMERR_BADFIELD;
  TABLELINK *m = d ? d->dataModel : nullptr, *link = nullptr;
  if (!table.empty()) {
    link = FMTABLEFROMNAME(d, table.c_str(), 0);
    // The named table must lead up to the document's own master table; a table from another data
    // model is refused.
    if (!link || FLTOPOFVTUPLE(link) != m) return FMERR_BADTABLE;
  } else if (b->groupLink && FLTOPOFVTUPLE(b->groupLink) == m &&
             FMFIELDNUMBER(b->groupLink, field.c_str(), 0)) {
    link = b->groupLink;
  } else {
    link = m;
  }
  uint16_t n = link ? FMFIELDNUMBER(link, field.c_str(), 0) : 0;
  if (!n) return FMERR_BADFIELD;
  return RMsetGroupField(b, link, n);
}

// The value points to a double whose meaning depends on the group kind. A value group first
// switches to the range kind of its field type: on a date field, 2 gives GK_DATE with count 2,
// while 7 is refused before either band changes.
uint16_t RMsetGroupInterval(FMBAND *b, const void *value) {
  if (!b || b->kind != BAND_KIND_GROUP) return FMERR_BADPROPERTY;
  if (!(RMgroupOptions(b) & GO_RANGE) || !design(docOf(b))) return FMERR_NOACCESS;
  if (!value) return FMERR_BADVALUE;
  double x = *static_cast<const double *>(value);
  uint8_t kind = b->groupKind;
  if (kind == GK_VALUE) {
    kind = rangeKindFor(fieldType(b));
    if (kind == 0xFF) return FMERR_NOACCESS;
  }
  BANDVALUE v;
  if (!intervalValue(kind, x, v)) return FMERR_BADVALUE;
  setPair(b, kind, v);
  finish(b);
  return 0;
}

uint16_t RMsetRecordsPerGroup(FMBAND *b, int32_t n) {
  if (!b || b->kind != BAND_KIND_GROUP) return FMERR_BADPROPERTY;
  if (n <= 0) return FMERR_BADVALUE;
  if (!design(docOf(b))) return FMERR_NOACCESS;
  countGroup(b, n);
  finish(b);
  RMunbindGroupRegions(b);
  return 0;
}

// Carries the old interval size over where the new kind can use it, so it reads b->groupKind
// before setPair overwrites it. A timestamp field, or a type without a range kind, ends as a group
// of one record.
void RMdefaultGroupKind(FMBAND *b) {
  if (!b || b->kind != BAND_KIND_GROUP) return;
  uint16_t type = fieldType(b);
  uint8_t kind = rangeKindFor(type);
  if (type == T_SHORT2) kind = GK_SHORT;
  if (type == T_AUTOINC) kind = GK_LONG;
  if (type == T_TIMESTAMP) kind = 0xFF;
  BANDVALUE v = b->value;
  switch (kind) {
  case GK_DATE:
    if (v.count > RM_INTERVAL_YEAR || v.count < 0) v.count = RM_INTERVAL_YEAR;
    break;
  case GK_RANGE:
    // A group that already was a range keeps its range. Otherwise the old count becomes the range:
    // 3 characters turn into a range of 3, and a count of 0 into 1.
    if (b->groupKind != GK_RANGE) v.range = v.count > 0 ? v.count : 1;
    break;
  case GK_SHORT:
  case GK_CHARS:
    if (b->groupKind == GK_RANGE || v.count < 1) v.count = 1;
    break;
  case GK_LONG:
    if (b->groupKind != GK_LONG && b->groupKind != GK_RECORDS) v.records = v.count > 0 ? v.count : 1;
    if (v.records < 1) v.records = 1;
    break;
  default: countGroup(b, 1); return;
  }
  setPair(b, kind, v);
  RMdropLabel(b);
  RMdropLabel(b->partner);
}

// Starts at the pair's header and goes inward through the consecutive group bands, covering both
// halves of each pair. Returns the innermost group reached, or the starting band if that is not a
// group. The band must not be null.
FMBAND *RMunbindGroupRegions(FMBAND *band) {
  FORMMGR *d = docOf(band);
  Unbind u{d ? d->dataModel : nullptr};
  FMBAND *cur = headerOf(band), *last = cur;
  while (cur && cur->kind == BAND_KIND_GROUP) {
    Rs2WalkTree(cur, 0, unbindStep, &u);
    if (cur->partner && cur->partner != cur) Rs2WalkTree(cur->partner, 0, unbindStep, &u);
    last = cur;
    RS2OBJECT *n = cur->obj.head.next;
    while (n && !RMisBand(n)) n = n->next;
    cur = n ? bd(n) : nullptr;
  }
  return last;
}

// Finding the outermost group by record count is enough, because RMunbindGroupRegions continues
// from there through the groups that follow it.
void RMunbindFirstCountGroup(FORMMGR *d) {
  for (RS2OBJECT *o = d ? d->head.firstChild : nullptr; o; o = o->next) {
    if (!RMisBand(o)) continue;
    FMBAND *b = bd(o);
    if (b->kind == BAND_KIND_RECORD) return;
    if (b->kind == BAND_KIND_GROUP && b->groupKind == GK_RECORDS) {
      RMunbindGroupRegions(b);
      return;
    }
  }
}

// ---- moving a pair ------------------------------------------------------------------------------------

namespace {

// Where a pair may go: the band it is linked in before, or an error.
struct MoveWalk {
  FMBAND *before = nullptr;
  // Remains set until a place is found, so a position that matches no band is refused.
  uint16_t error = FMERR_BADVALUE;
  bool nothing = false;
};

// Positions count bands from 1, leaving out the pair being moved. With report, page, group A,
// group B and record bands, moving A to 4 makes B number 3 and the record band number 4, so A
// lands before the record band, inside B.
MoveWalk findPlace(FMBAND *b, uint16_t position) {
  MoveWalk w;
  FORMMGR *d = docOf(b);
  uint16_t i = 1, allowed = GO_FIELD | GO_RANGE;
  bool above = true, noRangeAbove = true;
  bool ranged = isRangeKind(b->groupKind);
  for (RS2OBJECT *o = d->head.firstChild; o; o = o->next) {
    if (!RMisBand(o)) continue;
    FMBAND *s = bd(o);
    // The partner is no valid stopping point; the walk passes it without counting, and the next
    // band is tested against the same number.
    if (i == position && s != b->partner) {
      if (s == b) {
        w.nothing = true;
        return w;
      }
      if (ranged && above) {
        // Above the record band, everything from the chosen place down to it would lie inside the
        // moved range group, so a value or range group found there refuses the move.
        for (RS2OBJECT *x = o; x; x = x->next) {
          if (!RMisBand(x) || bd(x)->kind == BAND_KIND_RECORD) break;
          FMBAND *g = bd(x);
          if (g->kind == BAND_KIND_GROUP && g != b && g != b->partner && g->groupKind != GK_RECORDS) return w;
        }
      }
      if (ranged && !above && !(allowed & GO_RANGE)) return w;
      if (b->groupKind == GK_VALUE && !(allowed & GO_FIELD)) return w;
      w.before = s;
      w.error = 0;
      return w;
    }
    // This comes after the position test, so a pair can still be placed directly before the page
    // footer but not beyond it.
    if (s->kind == BAND_KIND_PAGE && !(s->bandFlags & BNF_HEADER)) return w;
    if (s == b || s == b->partner) continue;
    ++i;
    if (s->kind == BAND_KIND_RECORD) {
      // The record band takes two numbers: if it is 4, the next counted band is 6.
      ++i;
      above = false;
      // Below the record band the order runs from inner to outer, so the permissions start afresh.
      // A range is possible until a value group has been passed, and a field group is possible if
      // no range group was seen above.
      allowed = static_cast<uint16_t>(GO_RANGE | (noRangeAbove ? GO_FIELD : 0));
    } else if (s->kind == BAND_KIND_GROUP && isRangeKind(s->groupKind)) {
      // Above the record band, passing a range group means entering it, so no field group fits any
      // more. Below, passing it means leaving it, which allows field groups again.
      allowed = above ? 0 : static_cast<uint16_t>(allowed | GO_FIELD);
      noRangeAbove = false;
    } else if (s->kind == BAND_KIND_GROUP && s->groupKind == GK_VALUE && !above) {
      allowed &= ~GO_RANGE;
    }
  }
  return w;
}

bool aboveRecord(FORMMGR *d, FMBAND *s) {
  for (RS2OBJECT *o = d->head.firstChild; o; o = o->next) {
    // Tested before the record check, so a place directly in front of the record band itself
    // counts as above it.
    if (o == &s->obj.head) return true;
    if (RMisBand(o) && bd(o)->kind == BAND_KIND_RECORD) return false;
  }
  return false;
}

FMBAND *prevBand(FMBAND *b) {
  FORMMGR *d = docOf(b);
  FMBAND *prev = nullptr;
  for (RS2OBJECT *o = d->head.firstChild; o && o != &b->obj.head; o = o->next)
    if (RMisBand(o)) prev = bd(o);
  return prev;
}

} // namespace

uint16_t RMmoveGroupBand(FMBAND *b, uint16_t position) {
  if (!b || b->kind != BAND_KIND_GROUP) return FMERR_BADPROPERTY;
  if (position <= 2) return FMERR_BADVALUE;
  FORMMGR *d = docOf(b);
  if (!design(d)) return FMERR_NOACCESS;
  MoveWalk w = findPlace(b, position);
  // Must precede the error test, because w.error still holds its initial value when the pair is
  // already in place.
  if (w.nothing) return 0;
  if (w.error || !w.before) return w.error ? w.error : uint16_t(FMERR_BADVALUE);
  FMBAND *p = b->partner;
  bool wasHeader = b->bandFlags & BNF_HEADER;
  bool nowHeader = aboveRecord(d, w.before);
  // findPlace returns neither b nor its partner as w.before, so the insertion point stays linked
  // while both are taken out.
  Rs2RemoveChild(d, b);
  if (p && p != b) Rs2RemoveChild(d, p);
  // Crossing the record band swaps the roles of the two halves. Headers carry their label strip at
  // the top and footers at the bottom, so with labels shown the children have to shift as well.
  if (wasHeader != nowHeader) {
    b->bandFlags ^= BNF_HEADER;
    if (p) p->bandFlags ^= BNF_HEADER;
    if (d->docFlags & DF_BANDLABELS) {
      RMshiftBandChildren(b, nowHeader ? 0 : 1);
      if (p) RMshiftBandChildren(p, nowHeader ? 1 : 0);
    }
  }
  Rs2InsertChild(d, b, w.before);
  if (p && p != b) {
    // Looked up after b is linked in. If A now follows B's header, A's partner goes directly
    // before B's footer.
    FMBAND *prev = prevBand(b);
    // Pairs stay nested: the partner goes before the partner of the band now above.
    Rs2InsertChild(d, p, prev && prev->partner ? prev->partner : nullptr);
  }
  // The move may have put other groups inside a group by record count, so their regions are
  // checked again.
  RMunbindFirstCountGroup(d);
  RMstackBands(d);
  Rs2InvalidateObject(d, 0, 0);
  FMDIRTYDESIGN(d);
  return 0;
}
