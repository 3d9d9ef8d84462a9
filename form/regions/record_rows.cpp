// The rows of a Record's chain: making the link stand on the record a copy
// shows, whether a row of the window can hold a record, the record-state
// properties a Record answers for its own row, and how the contents of the
// copies slide when the window of rows scrolls (the copies keep their
// rows; their children, fills and no-record marks move between them, so a
// scroll re-reads only the rows that came into view).
//
// A record-state property of a copy is answered only for that copy's own
// record: when the link cannot be made to stand on the copy's row the
// answer is an error (or "no record"), never the values of another record.
#include "fmrecord.h"

#include "fmrefresh.h"
#include "fmservices.h"
#include "record_internal.h"
#include "tablelink.h"

#include <eng.h>
#include <srv.h>

#include <cstring>
#include <utility>
#include <vector>

namespace {

using namespace frregions;

constexpr int kMaxMembers = 0x7FFF;
// The move of a one-row scroll: relative, synchronised, the window re-set and remembered.
constexpr uint16_t kScrollMove =
    uint16_t(MV_SYNC) | uint16_t(MV_RELATIVE) | uint16_t(MV_SETWINDOW) | uint16_t(MV_REMEMBER);

uint16_t moveRecord(FORMMGR *d, void *object, TABLELINK *l, int32_t row, int16_t n, uint16_t flags) {
  return FMdocumentMoveRecord(d, object, l, row, n, flags);
}

uint16_t putWord(void *out, uint16_t w) {
  if (!out) return FMERR_NOTREADABLE;
  std::memcpy(out, &w, 2);
  return 0;
}
uint16_t putLong(void *out, int32_t v) {
  if (!out) return FMERR_NOTREADABLE;
  std::memcpy(out, &v, 4);
  return 0;
}
uint16_t putText(void *out, const char *text) {
  if (!out) return FMERR_NOTREADABLE;
  // The caller's buffer holds a table name: TL_NAMEMAX characters and the end.
  char *o = static_cast<char *>(out);
  size_t n = text ? std::strlen(text) : 0;
  if (n > TL_NAMEMAX) n = TL_NAMEMAX;
  if (n) std::memcpy(o, text, n);
  o[n] = 0;
  return 0;
}

bool isLogical(uint16_t id) {
  switch (id) {
  case RP_NRECORDS:
  case RP_SEQNO:
  case RP_RECNO:
  case RP_ROW:
  case RP_TABLE: return false;
  default: return true;
  }
}

// The value of a record-state property of link l for member r.
uint16_t recordValue(FORMRECORD *r, TABLELINK *l, uint16_t id, void *out) {
  switch (id) {
  case RP_INDEXMOVED: return putWord(out, (l->flags2 & (TL2_MOVEDAFTER | TL2_MOVEDBEFORE)) ? 1 : 0);
  case RP_READONLY:
    return putWord(out, ((l->linkFlags & TL_READONLY) || l->props.openMode == ENG_OPEN_READONLY) ? 1 : 0);
  case RP_TABLE: return putText(out, l->monikerText && *l->monikerText ? l->monikerText : l->tableName);
  case RP_FLAG400: return putWord(out, (l->flags2 & TL2_MAYEDIT) ? 1 : 0);
  case RP_NRECORDS: return putLong(out, FMNUMBERRECORDS(l));
  case RP_SEQNO: return putLong(out, FMSEQNO(l));
  case RP_ROW: return putWord(out, showsNoRecord(r) ? 0 : uint16_t(r->row + 1));
  case RP_CHANGED: return putWord(out, (l->state & RS_CHANGED) ? 1 : 0);
  case RP_LOCKED: return putWord(out, (l->state & RS_LOCKED) ? 1 : 0);
  case RP_RECNO: return putLong(out, FMRECNO(l));
  case RP_ATEND: return putWord(out, ((l->state & RS_EOF) || showsNoRecord(r)) ? 1 : 0);
  case RP_INSERTING: return putWord(out, (l->state & RS_INSERTING) ? 1 : 0);
  case RP_DELETED: return putWord(out, FMRECDELETED(l) ? 1 : 0);
  case RP_FLAG200: return putWord(out, (l->flags2 & TL2_NOTICERUNNING) ? 1 : 0);
  case RP_EDITABLE: return putWord(out, (l->linkFlags & TL_NOEDIT) ? 0 : 1);
  default: return FMERR_BADPROPERTY;
  }
}

// The member with row in the chain from head.
FORMRECORD *member(FORMRECORD *head, int16_t row) {
  int n = 0;
  for (FORMRECORD *m = head; m && n < kMaxMembers; m = m->nextCopy, ++n)
    if (m->row == row) return m;
  return nullptr;
}

} // namespace

extern "C" {

uint16_t FRselectRow(FORMOBJ *copy, uint16_t leave) {
  if (!FRisRecord(copy) || !FRrecord(copy)->link) return 0;
  FORMRECORD *r = FRrecord(copy);
  TABLELINK *l = r->link;
  FORMMGR *d = docOf(r);
  if (r->row != l->currentRow && (l->mode & LM_REFRESHPENDING)) FDMENTERREFRESH(l);
  bool snapshot = l->state & RS_SNAPSHOT;
  uint16_t flags = MV_SYNC;
  if (!leave && (l->state & RS_LOCKED) && !snapshot && l->currentRow != r->row) return FMERR_NOTHANDLED;
  if (leave && l->regionRow >= 0 && l->regionRow != l->currentRow && !snapshot &&
      FManyLinkState(l, RS_LOCKED)) {
    if (uint16_t e = FDMleaveRecord(d, copy, l, 0, nullptr)) return e;
    moveRecord(d, copy, l, l->regionRow, 0, MV_SYNC);
    flags = MV_USUAL;
  }
  uint16_t e = moveRecord(d, copy, l, r->row, 0, flags);
  setNoRecord(r, !(e == 0 && (l->state & RS_VALID)));
  return e;
}

int FRrowReachable(TABLELINK *link, int32_t row, uint16_t insert) {
  if (!link) return 0;
  int32_t n = row - link->currentRow;
  if (n < INT16_MIN || n > INT16_MAX || FMcheckRowMove(link, int16_t(n))) return 0;
  // The records after the current one count from the row the cursor stands on.
  int16_t below = FMrowsBelowCurrent(link);
  if (below == -1 || link->regionRow == -1 || link->currentRow < 0) return 1;
  int32_t last = int32_t(link->currentRow) + below;
  if (insert && !(link->flags2 & TL2_READONLY)) ++last;
  int32_t rows = link->rowCount ? link->rowCount : 1;
  if (last > rows - 1) last = rows - 1;
  return row > last ? 0 : 1;
}

uint16_t FRgetRecordProp(FORMOBJ *record, uint16_t id, void *out) {
  if (!FRisRecord(record)) return FMERR_NOACCESS;
  FORMRECORD *r = FRrecord(record);
  if (id != RP_TABLE && !isLogical(id) && id != RP_NRECORDS && id != RP_SEQNO && id != RP_RECNO &&
      id != RP_ROW)
    return FMERR_BADPROPERTY;
  TABLELINK *l = r->link;
  if (!l)
    return id == RP_TABLE                  ? putText(out, "")
           : isLogical(id) || id == RP_ROW ? putWord(out, 0)
                                           : putLong(out, 0);
  // The values are those of the record the copy shows: a copy whose row
  // the link cannot stand on shows no record and answers nothing else's.
  uint16_t moved = inFormData(docOf(r)) ? FRselectRow(record, 0) : 0;
  bool own = moved == 0 && !showsNoRecord(r) && (!inFormData(docOf(r)) || l->currentRow == r->row);
  if (!own && id != RP_TABLE && id != RP_READONLY && id != RP_EDITABLE && id != RP_NRECORDS) {
    if (id == RP_ATEND) return putWord(out, 1);
    if (id == RP_ROW || isLogical(id)) return putWord(out, 0);
    return moved ? moved : uint16_t(FMERR_NOACCESS);
  }
  return recordValue(r, l, id, out);
}

void FRswapCopyContents(FORMOBJ *a, FORMOBJ *b) {
  if (!FRisRecord(a) || !FRisRecord(b) || a == b) return;
  FORMRECORD *ra = FRrecord(a), *rb = FRrecord(b);
  ra->fill = rb->fill;
  std::memcpy(ra->pattern, rb->pattern, sizeof ra->pattern);
  ra->frame = rb->frame;
  setNoRecord(ra, showsNoRecord(rb));
  RS2OBJECT *ca = a->head.firstChild, *cb = b->head.firstChild;
  a->head.firstChild = cb;
  b->head.firstChild = ca;
  for (RS2OBJECT *c = cb; c; c = c->next) c->container = &a->head;
  for (RS2OBJECT *c = ca; c; c = c->next) c->container = &b->head;
  for (FORMOBJ *o : {a, b}) {
    SrvFree(o->orderList);
    o->orderList = nullptr;
  }
}

void FRswapCopyChains(FORMOBJ *a, FORMOBJ *b, int16_t counter) {
  // The deepest pair first, so that contents move down without a row being
  // overwritten before it was passed on.
  std::vector<std::pair<FORMRECORD *, FORMRECORD *>> pairs;
  FORMRECORD *p = FRisRecord(a) ? FRrecord(a) : nullptr, *q = FRisRecord(b) ? FRrecord(b) : nullptr;
  for (int n = 0; p && q && n <= counter && n < kMaxMembers; p = p->nextCopy, q = q->nextCopy, ++n)
    pairs.emplace_back(p, q);
  for (auto it = pairs.rbegin(); it != pairs.rend(); ++it)
    FRswapCopyContents(&it->first->obj, &it->second->obj);
}

void FRscrollCopies(FORMOBJ *record, int16_t n) {
  if (!FRisRecord(record) || n == 0 || !FRrecord(record)->link) return;
  FORMRECORD *head = headOf(FRrecord(record));
  int32_t rows = head->link->rowCount ? head->link->rowCount : 1;
  int32_t size = n < 0 ? -int32_t(n) : n;
  if (size >= rows) return;
  int16_t k = int16_t(rows - size);
  FORMRECORD *p = member(head, 0);
  if (n < 0) {
    FORMRECORD *q = p ? member(head, int16_t(p->row - n)) : nullptr;
    if (p && q) FRswapCopyChains(&q->obj, &p->obj, int16_t(k - 1));
  } else {
    FORMRECORD *q = member(head, n);
    while (k-- && p && q) {
      FRswapCopyContents(&p->obj, &q->obj);
      p = p->nextCopy;
      q = q->nextCopy;
    }
  }
  int count = 0;
  for (FORMRECORD *m = head; m && count < kMaxMembers; m = m->nextCopy, ++count)
    FRsetRowNumber(&m->obj, m->row);
  if (FORMMGR *d = docOf(head)) FMSETNEEDSCOMPILE(d, 1);
}

int FRscrollTableByOne(FORMOBJ *container, FORMOBJ *record, TABLELINK *link, int16_t n) {
  if (!container || !FOisKind(container, CID_TABLEFRAME) || !link || !FRisRecord(record)) return 0;
  int16_t last = int16_t((link->rowCount ? link->rowCount : 1) - 1);
  if (!((n == -1 && link->regionRow == 0) || (n == 1 && link->regionRow == last))) return 0;
  FORMMGR *d = docOf(record);
  if (auto refresh = d ? Rs2Slot<RS2_REFRESH>(d->head.cls, SLOT_Form_refresh) : nullptr) refresh(d);
  uint16_t r = moveRecord(d, record, link, n < 0 ? 0 : last, n, kScrollMove);
  if (r && !(n == 1 && (link->state & RS_EOF))) return 0;
  const uint16_t kScrollLine = 0x4000;
  if (auto scroll = Rs2Slot<RS2_SCROLL>(container->head.cls, FO_scroll))
    scroll(container, uint16_t(kScrollLine | (n > 0 ? 1 : 0)), 0, 0, 0);
  FRscrollCopies(record, n);
  NOTIFYPACKET p{};
  p.type = NP_ROWSSCROLLED;
  p.answer = link;
  p.value = uint32_t(int32_t(n));
  p.valueWord = uint16_t(n);
  if (d) FMNOTIFY(d, &p);
  return 1;
}

} // extern "C"
