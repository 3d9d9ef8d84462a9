// Rescanning marked summaries: one pass over the records of each link that
// has marked (dirty) entries, accumulating every marked entry of that link
// at once.
//
// The pass reads the table through a read-only clone of the link's cursor,
// so the link never moves: no pending edit is posted, cancelled or lost by a
// rescan, and the change callbacks and refresh snapshot of the link stay as
// they are. The records are those the form shows: the link's current
// record with its pending values in place of the stored one, a record
// being inserted in addition to the table's, and for a detail only the
// records tied to its master's current record (the link fields compared by
// their display text). The clone keeps the link's range, index and
// filters, so a summary counts only the records the link shows.
//
// SUMOP_PREVIOUS entries stop taking values when the scan reaches the
// link's current record (or at once when the link stands before its
// first record), and remember where the link stood (FMsumAnchorOf).
//
// A calculated field's summary operand gets its values from the field
// (FFcalcValueForSummary) while FMsumScanRecord names the record being
// read; its aggregate is made from the first typed, non-blank value
// (FFcalcSummaryStart). From the 50th record on the hourglass shows.
//
// A rescan of a link already being rescanned (a calculation reading a
// summary of its own link) does nothing. Errors: the clone's creation
// (the entries then stay marked); the end of the table ends the pass.
#include "fmsummary.h"

#include "ffvalue.h"
#include "fmfilter.h"
#include "fmneighbours.h"
#include "fmobject.h"
#include "fmrecord.h"

#include <eng.h>
#include <engfilter.h>
#include <srv.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

struct Scan {
  TABLELINK *link;
  const void *record;
};
std::vector<Scan> g_scans; // the passes running, innermost last

bool scanning(TABLELINK *l) {
  for (const Scan &s : g_scans)
    if (s.link == l) return true;
  return false;
}

std::string textOf(TABLELINK *l, const void *record, uint16_t n) {
  VALUEREC v;
  Rs2InitValue(&v);
  char text[RS2_VALUE_TEXTMAX] = {0};
  if (FMRECBUFGETVALUEPROPRPONLY(l, const_cast<void *>(record), n, &v) == 0)
    Rs2ValueToText(&v, 0, text, sizeof text);
  Rs2FreeValue(&v);
  return text;
}

// The link fields of a detail: the master's current values, or false when
// the detail shows no records (a master without a record).
struct Tie {
  bool any = true;
  std::vector<std::string> values;
  std::vector<uint16_t> fields;
};
Tie tieOf(TABLELINK *l) {
  Tie t;
  TABLELINK *m = l->master;
  if (!m || !l->pairCount || !l->masterFields || !l->detailFields) return t;
  if (!m->record || !(m->state & RS_VALID) || (m->state & (RS_BOF | RS_EOF))) {
    t.any = false;
    return t;
  }
  for (uint8_t i = 0; i < l->pairCount; ++i) {
    t.values.push_back(textOf(m, m->record, l->masterFields[i]));
    t.fields.push_back(l->detailFields[i]);
  }
  return t;
}
bool tied(TABLELINK *l, const Tie &t, const void *record) {
  for (size_t i = 0; i < t.fields.size(); ++i)
    if (textOf(l, record, t.fields[i]) != t.values[i]) return false;
  return true;
}

// One record into every entry of the pass.
void feed(TABLELINK *l, const std::vector<SUMMARYENTRY *> &entries, const void *record) {
  g_scans.push_back({l, record});
  for (SUMMARYENTRY *e : entries) {
    VALUEREC v;
    Rs2InitValue(&v);
    FORMOBJ *user = e->userCount ? e->users[0] : nullptr;
    if (e->flags & SUMF_OPERAND) {
      if (!user || FFcalcValueForSummary(user, &v, e->operandIndex)) {
        Rs2FreeValue(&v);
        continue;
      }
      if (!e->aggregate) {
        if (v.type && !(v.flags & RS2VF_BLANKMASK))
          FFcalcSummaryStart(user, e, &v, static_cast<uint16_t>(e->reference->summaryOp & SUMOP_MASK));
      } else {
        FMaggAdd(e->aggregate, &v);
      }
    } else if (e->aggregate &&
               FMRECBUFGETVALUEPROPRPONLY(l, const_cast<void *>(record), e->aggregate->field, &v) == 0) {
      FMaggAdd(e->aggregate, &v);
    }
    Rs2FreeValue(&v);
  }
  g_scans.pop_back();
}

// The previous-value entries stop here: the link's current record comes next.
void freezePrevious(const std::vector<SUMMARYENTRY *> &entries) {
  for (SUMMARYENTRY *e : entries)
    if (e->aggregate && e->aggregate->op == SUMOP_PREVIOUS) e->aggregate->frozen = 1;
}

uint16_t scanLink(TABLELINK *l, const std::vector<SUMMARYENTRY *> &entries) {
  uint32_t anchor = FMsumAnchorOf(l);
  for (SUMMARYENTRY *e : entries) {
    FMaggReset(e->aggregate);
    if (e->aggregate) e->aggregate->anchorRec = anchor;
  }
  if (!l->cursor || !l->record || !l->props.recordSize) return 0; // no table: the summaries read blank
  ENGCUR clone = nullptr;
  if (uint16_t e = EngCloneCursor(l->cursor, 1, 0, &clone)) return e;
  Tie tie = tieOf(l);
  bool onRecord = (l->state & RS_VALID) && !(l->state & (RS_BOF | RS_EOF));
  bool inserting = (l->state & RS_INSERTING) != 0;
  uint32_t current = onRecord && !inserting && (l->state & RS_CHANGED) ? anchor : 0;
  if (anchor == SUMANCHOR_START) freezePrevious(entries);
  std::vector<uint8_t> buffer(l->props.recordSize, 0);
  HCURSOR kept = nullptr;
  bool hourglass = false;
  uint32_t records = 0;
  EngMoveToStart(clone);
  while (tie.any) {
    ENGRECPROPS p{};
    if (EngNextRecord(clone, 0, buffer.data(), &p) != 0) break; // the end of the table
    if (!tied(l, tie, buffer.data())) continue;
    if (++records >= SUM_HOURGLASS_RECORDS && !hourglass) {
      kept = SetCursor(LoadCursor(nullptr, IDC_WAIT));
      hourglass = true;
    }
    if (p.recNum == anchor) freezePrevious(entries);
    feed(l, entries, current && p.recNum == current ? l->record : buffer.data());
  }
  if (tie.any && inserting && onRecord) {
    freezePrevious(entries);
    feed(l, entries, l->record);
  }
  EngCloseCursor(&clone);
  if (hourglass) SetCursor(kept);
  return 0;
}

} // namespace

uint32_t FMsumAnchorOf(TABLELINK *l) {
  if (!l) return SUMANCHOR_START;
  if (l->state & RS_INSERTING) return SUMANCHOR_NEW;
  if ((l->state & (RS_EOF | RS_BOF)) == RS_EOF) return SUMANCHOR_END;
  if (!(l->state & RS_VALID) || (l->state & RS_BOF)) return SUMANCHOR_START;
  ENGRECPROPS p{};
  if (!l->cursor || EngReadRecord(l->cursor, 0, nullptr, &p) != 0 || !p.recNum) return SUMANCHOR_START;
  return p.recNum;
}

extern "C" {

const void *FMsumScanRecord(TABLELINK *link) {
  for (auto it = g_scans.rbegin(); it != g_scans.rend(); ++it)
    if (it->link == link) return it->record;
  return nullptr;
}

uint16_t FMsumRescan(TABLELINK *list) {
  if (!list) return 0;
  // The dirty entries by the link they summarise (the list holds the
  // entries of the links of one tuple).
  std::vector<TABLELINK *> links;
  for (SUMMARYENTRY *e = list->summaries; e; e = e->next) {
    TABLELINK *l = e->reference ? e->reference->link : nullptr;
    if (!(e->flags & SUMF_DIRTY) || !l || scanning(l)) continue;
    bool seen = false;
    for (TABLELINK *k : links) seen = seen || k == l;
    if (!seen) links.push_back(l);
  }
  uint16_t result = 0;
  for (TABLELINK *l : links) {
    std::vector<SUMMARYENTRY *> entries;
    for (SUMMARYENTRY *e = list->summaries; e; e = e->next)
      if ((e->flags & SUMF_DIRTY) && e->reference && e->reference->link == l) entries.push_back(e);
    // Clear the marks first: an entry marked again during the pass (a
    // calculation's read) is rescanned next time.
    for (SUMMARYENTRY *e : entries) e->flags &= static_cast<uint16_t>(~SUMF_DIRTY);
    uint16_t e = scanLink(l, entries);
    for (SUMMARYENTRY *x : entries) FMsumUsersChanged(x);
    if (e) {
      for (SUMMARYENTRY *x : entries) x->flags |= SUMF_DIRTY;
      if (!result) result = e;
    }
  }
  return result;
}

uint16_t FMsumRescanTree(TABLELINK *link) {
  uint16_t result = 0;
  for (TABLELINK *l = link; l; l = l->next) {
    if (l->summaries) {
      uint16_t e = FMsumRescan(l);
      if (!result) result = e;
    }
    uint16_t e = FMsumRescanTree(l->oneToOne);
    if (!result) result = e;
    e = FMsumRescanTree(l->oneToMany);
    if (!result) result = e;
  }
  return result;
}

} // extern "C"
