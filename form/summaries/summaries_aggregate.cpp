// The aggregate of a summary: the running state of one operator over the
// values of one field (or of a calculation's summary group) of a link's
// records. Values come in one by one (FMaggAdd) and may go out again
// (FMaggRemove, the incremental update of a put or a delete); a min or max
// that would lose its own value, and a first or last, cannot go back
// without the other values and answer 0, which makes the registry rescan.
//
// Blank values are left out of every operator. Numeric operators (sum,
// average, standard deviation, variance) take the numeric value of the
// number, date, time and logical types and leave texts out; count counts
// every non-blank value; min and max compare within the value's own type
// (texts byte by byte). The previous value (SUMOP_PREVIOUS) is the last
// value taken before the scan froze it at the link's current record.
// Variance and standard deviation are those of a
// sample (n - 1) and read blank below two values. Averages, sums and counts
// are doubles; no bound beyond the double's range.
#include "fmsummary.h"

#include <srv.h>

#include <cmath>
#include <cstring>

namespace {

// The numeric value of v, false for types without one.
bool numeric(const VALUEREC &v, double &out) {
  switch (v.type) {
  case RS2VT_LOGICAL:
  case RS2VT_SHORT: out = v.data.i16; return true;
  case RS2VT_USHORT: out = v.data.u16; return true;
  case RS2VT_LONG:
  case RS2VT_DATE: out = v.data.i32; return true;
  case RS2VT_ULONG:
  case RS2VT_TIME: out = v.data.u32; return true;
  case RS2VT_BCD:
  case RS2VT_NUMBER:
  case RS2VT_MONEY:
  case RS2VT_TIMESTAMP: out = v.data.number; return true;
  default: return false;
  }
}

bool blank(const VALUEREC &v) { return v.type == RS2VT_NONE || (v.flags & RS2VF_BLANKMASK); }

// <0, 0, >0 as a is below, equal to or above b (both of one type).
int compare(const VALUEREC &a, const VALUEREC &b) {
  double x = 0, y = 0;
  if (numeric(a, x) && numeric(b, y)) return x < y ? -1 : x > y ? 1 : 0;
  if (a.type == RS2VT_TEXT || a.type == RS2VT_FMTTEXT) {
    int c = std::strcmp(a.data.text ? a.data.text : "", b.data.text ? b.data.text : "");
    return c < 0 ? -1 : c > 0 ? 1 : 0;
  }
  return 0;
}

void keep(VALUEREC &slot, const VALUEREC &v) {
  Rs2FreeValue(&slot);
  Rs2InitValue(&slot);
  Rs2CopyValue(&slot, &v);
}

bool usesNumbers(uint8_t op) {
  return op == SUMOP_SUM || op == SUMOP_AVERAGE || op == SUMOP_STD || op == SUMOP_VAR;
}

void readNumber(VALUEREC *out, uint8_t type, double value) {
  out->type = type == RS2VT_MONEY ? uint8_t{RS2VT_MONEY} : uint8_t{RS2VT_NUMBER};
  out->data.number = value;
}

} // namespace

SUMAGGREGATE *FMaggNew(uint8_t op, TABLELINK *link, uint16_t field, uint8_t valueType) {
  auto *a = static_cast<SUMAGGREGATE *>(SrvAlloc(sizeof(SUMAGGREGATE)));
  if (!a) return nullptr;
  std::memset(a, 0, sizeof *a);
  a->op = op;
  a->valueType = valueType;
  a->link = link;
  a->field = field;
  for (VALUEREC *v : {&a->low, &a->high, &a->first, &a->last}) Rs2InitValue(v);
  return a;
}

void FMaggReset(SUMAGGREGATE *a) {
  if (!a) return;
  a->count = a->sum = a->sumSq = 0;
  a->frozen = 0;
  for (VALUEREC *v : {&a->low, &a->high, &a->first, &a->last}) {
    Rs2FreeValue(v);
    Rs2InitValue(v);
  }
}

void FMaggFree(SUMAGGREGATE *a) {
  if (!a) return;
  FMaggReset(a);
  SrvFree(a);
}

void FMaggAdd(SUMAGGREGATE *a, const VALUEREC *v) {
  if (a && v && a->op == SUMOP_PREVIOUS) {
    // The value before the current record, a blank one too.
    if (!a->frozen) keep(a->last, *v);
    return;
  }
  if (!a || !v || blank(*v)) return;
  double x = 0;
  bool isNumber = numeric(*v, x);
  if (usesNumbers(a->op) && !isNumber) return;
  if (a->count == 0) {
    keep(a->low, *v);
    keep(a->high, *v);
    keep(a->first, *v);
  } else {
    if (compare(*v, a->low) < 0) keep(a->low, *v);
    if (compare(*v, a->high) > 0) keep(a->high, *v);
  }
  keep(a->last, *v);
  a->count += 1;
  if (isNumber) {
    a->sum += x;
    a->sumSq += x * x;
  }
}

int FMaggRemove(SUMAGGREGATE *a, const VALUEREC *v) {
  if (!a || !v || blank(*v)) return 1;
  double x = 0;
  bool isNumber = numeric(*v, x);
  if (usesNumbers(a->op) && !isNumber) return 1;
  if (a->count <= 0) return 0;
  switch (a->op) {
  case SUMOP_MIN:
    if (compare(*v, a->low) <= 0) return 0;
    break;
  case SUMOP_MAX:
    if (compare(*v, a->high) >= 0) return 0;
    break;
  case SUMOP_FIRST:
  case SUMOP_LAST:
  case SUMOP_PREVIOUS: return 0;
  default: break;
  }
  a->count -= 1;
  if (isNumber) {
    a->sum -= x;
    a->sumSq -= x * x;
  }
  if (a->count == 0) FMaggReset(a);
  return 1;
}

void FMaggRead(const SUMAGGREGATE *a, VALUEREC *out) {
  Rs2InitValue(out);
  out->flags = 0;
  if (!a) {
    out->flags = RS2VF_BLANK;
    return;
  }
  uint8_t type = a->valueType;
  double n = a->count;
  switch (a->op) {
  case SUMOP_COUNT: readNumber(out, RS2VT_NUMBER, n); return;
  case SUMOP_SUM:
    readNumber(out, type, a->sum);
    if (n == 0) out->flags = RS2VF_BLANK;
    return;
  case SUMOP_AVERAGE:
    readNumber(out, type, n > 0 ? a->sum / n : 0);
    if (n == 0) out->flags = RS2VF_BLANK;
    return;
  case SUMOP_VAR:
  case SUMOP_STD: {
    double var = n > 1 ? (a->sumSq - a->sum * a->sum / n) / (n - 1) : 0;
    if (var < 0) var = 0; // rounding of the running sums
    readNumber(out, RS2VT_NUMBER, a->op == SUMOP_STD ? std::sqrt(var) : var);
    if (n < 2) out->flags = RS2VF_BLANK;
    return;
  }
  case SUMOP_PREVIOUS:
    if (blank(a->last) || Rs2CopyValue(out, &a->last)) {
      Rs2InitValue(out);
      out->type = type;
      out->flags = RS2VF_BLANK;
    }
    return;
  case SUMOP_MIN:
  case SUMOP_MAX:
  case SUMOP_FIRST:
  case SUMOP_LAST: {
    const VALUEREC &v = a->op == SUMOP_MIN     ? a->low
                        : a->op == SUMOP_MAX   ? a->high
                        : a->op == SUMOP_FIRST ? a->first
                                               : a->last;
    if (n == 0 || Rs2CopyValue(out, &v)) {
      Rs2InitValue(out);
      out->type = type;
      out->flags = RS2VF_BLANK;
    }
    return;
  }
  default:
    out->type = type;
    out->flags = RS2VF_BLANK;
    return;
  }
}
