// Moving a document's data model to the position of another cursor
// (FMRESYNCHDATAMODEL, FMRESYNCHTOPOSITION), used by searches, filters,
// lookups and the scroll thumb; re-reading a link's cursor properties
// after an index change (FMNEWCURPROPS, FMNEWINDEX); and the checks these
// need (FMsameTableStructure, FMrowOfPosition). Taking over a source's
// index, range and filter is FMINHERITFILTER's (filter_inherit.cpp).
//
// Before the link moves, the record being edited is left (posted): a
// refused post ends the call and nothing moves. A link that cannot reach
// the new position keeps its old one with RD_KEEPOLD (its dependants are
// invalidated so that they re-read) or loses it; every failure is posted
// to the document's error context.
//
// Results: 0, FMERR_BADTABLE (no link, or no object to tell),
// FMERR_INREFRESH (the link is inside a refresh snapshot),
// FMERR_TABLESNOTEQUIV (the source's table has another structure), the
// post's refusal, or the engine's result of the move.
#include "datamode_refresh_internal.h"

#include "cvwform.h"
#include "fmclasses.h"
#include "fmevents.h"
#include "fmfilter.h"
#include "fmneighbours.h"
#include "fmobject.h"
#include "fmservices.h"
#include "fmwindow.h"

#include <srv.h>

#include <cstring>
#include <strings.h>

namespace {

// The three flags that make FMRESYNCHDATAMODEL touch the index, range or filter. Tests against
// this mask succeed when at least one of them is set.
constexpr uint16_t kCloneForSearch = CL_BUFFER | CL_CURSOR | CL_READONLY; // 0x010A
constexpr uint16_t RD_INDEXFILTER = RD_COPYINDEXRANGE | RD_COPYRANGE | RD_FILTER;

enum class Where { Before, On, After };

bool isDocument(const void *o) { return o && (Rs2Head(o)->objFlags & OF_DOCUMENT); }

// The read passes no buffer and serves only for its result code. A code other than BOF or EOF,
// errors included, counts as standing on a record.
Where positionOf(TABLELINK *source) {
  uint16_t e = EngReadRecord(source->cursor, 0, nullptr, nullptr);
  return e == ENGERR_BOF ? Where::Before : e == ENGERR_EOF ? Where::After : Where::On;
}

// The three engine codes beside 0 are refusals the callers tolerate: they go on with the
// properties re-read, as after a success. Any other code is a real failure.
bool indexSwitched(uint16_t e) {
  return e == 0 || e == ENGERR_NOTINSTATE || e == ENGERR_INDEXUNUSABLE || e == ENGERR_SWITCHREFUSED;
}

// The walk starts at o itself, so a record answers itself. It stops at the document, and null
// means that o lies in no record.
void *recordAround(void *o) {
  for (RS2OBJECT *h = o ? Rs2Head(o) : nullptr; h && !(h->objFlags & OF_DOCUMENT); h = h->container)
    if (FOisKind(h, CID_RECORD)) return h;
  return nullptr;
}

void notifyIndexChanged(FORMMGR *d, TABLELINK *l) {
  NOTIFYPACKET p{};
  p.type = NP_LINKRETIED;
  p.answer = l;
  FMNOTIFY(d, &p);
}

void refreshSlot(FORMMGR *d) {
  if (auto refresh = Rs2Slot<RS2_REFRESH>(d->head.cls, SLOT_Form_refresh)) refresh(d);
}

// Step 9: the link's cursor moves to the source's position and is re-read.
uint16_t moveToSource(FORMMGR *d, void *object, TABLELINK *l, TABLELINK *source, Where w, uint16_t flags) {
  // The way back is saved only when the source stands on a record. Moves to either end have no
  // bookmark and are not undone.
  void *kept = (flags & RD_KEEPOLD) && w == Where::On ? FMsaveBookmark(l) : nullptr;
  uint16_t e;
  if (w == Where::Before) {
    e = EngMoveToStart(l->cursor);
    l->state |= RS_ATSTART;
  } else {
    e = w == Where::After ? EngMoveToEnd(l->cursor) : EngMoveToCursor(l->cursor, source->cursor);
    l->state &= static_cast<uint16_t>(~(RS_ATSTART | RS_ROWCHANGED));
  }
  if (!e) {
    // The move can succeed and the record still be unreadable, so while a bookmark is held the
    // record is read before anything is shown. BOF and EOF do not count as failures here.
    uint16_t read = kept ? EngReadRecord(l->cursor, 0, nullptr, nullptr) : 0;
    if (kept && read && read != ENGERR_BOF && read != ENGERR_EOF) {
      EngGotoBookmark(l->cursor, kept);
      // The link is back on its old record, but its one-to-one and one-to-many dependants may no
      // longer match it, so both lists are marked for re-reading.
      for (TABLELINK *list : {l->oneToOne, l->oneToMany})
        for (TABLELINK *c = list; c; c = c->next) FMsetLinkState(c, RS_BOF, RS_VALID);
      FMinvalidateLinksOf(l, l, 1);
      e = read;
    } else {
      FMsetLinkState(l, 0, RS_VALID | RS_WINDOWSET);
      FMinvalidateLinksOf(l, l, 1);
      // The end shows in the window's last row: with 5 rows regionRow becomes 4. A rowCount of 0
      // is taken as 1 and gives row 0.
      if (w == Where::After) l->regionRow = static_cast<int16_t>((l->rowCount ? l->rowCount : 1) - 1);
      if (w == Where::Before) l->regionRow = 0;
      l->currentRow = l->regionRow;
      FMRESYNCHRECORD(l, 0);
      uint16_t show = w == Where::Before  ? MV_USUAL | MV_LEFTWINDOW | MV_FIRST
                      : w == Where::After ? MV_USUAL | MV_LEFTWINDOW | MV_LAST
                                          : MV_USUAL | MV_LEFTWINDOW;
      uint16_t s = FMdocumentMoveRecord(d, object, l, l->regionRow, 0, show);
      // A failure to show the record is reported only under RD_KEEPOLD; otherwise the result stays
      // 0.
      if (s && (flags & RD_KEEPOLD)) e = s;
    }
  }
  SrvFree(kept);
  return e;
}

} // namespace

extern "C" {

// Fields are compared position by position, so the same fields in another order do not match.
// Driver and field names are compared without regard to case.
int FMsameTableStructure(TABLELINK *a, TABLELINK *b) {
  if (!a || !b) return 0;
  const CURPROPS &p = a->props, &q = b->props;
  if (p.keyFieldCount != q.keyFieldCount || p.recordSize != q.recordSize || p.fieldCount != q.fieldCount)
    return 0;
  if ((a->flags3 & TL3_TEMPTABLE) != (b->flags3 & TL3_TEMPTABLE)) return 0;
  if (strcasecmp(p.driverType, q.driverType) != 0) return 0;
  for (uint16_t i = 1; i <= p.fieldCount; ++i) {
    const FLDDESC *x = FMFLDDESC(a, i), *y = FMFLDDESC(b, i);
    if (!x || !y) return 0;
    if (x->type != y->type) return 0;
    // Types 6 and 7 match on the type alone; for the others the subtype must agree too.
    if (x->type != 6 && x->type != 7 && x->subType != y->subType) return 0;
    if (strcasecmp(x->name, y->name) != 0) return 0;
  }
  return 1;
}

// Looks for the source's record among the rows the link's window already shows and answers its
// row, or -1. The walk uses a cloned cursor, so the link's own position does not change. A window
// of one row is not searched.
int16_t FMrowOfPosition(TABLELINK *source, TABLELINK *l) {
  if (!source || !l || l->rowCount <= 1) return -1;
  TABLELINK *clone = FMCREATECLONEDCURSOR(l, kCloneForSearch);
  void *wanted = FMsaveBookmark(source);
  // At least one byte is asked for, so a null buffer means that the clone, the bookmark or the
  // memory is missing. The loop then does not run and the answer is -1.
  void *here = clone && wanted ? SrvAlloc(l->props.bookmarkSize ? l->props.bookmarkSize : 1) : nullptr;
  int16_t found = -1;
  for (int16_t row = 0; here && row < l->rowCount; ++row) {
    // Steps are relative to the clone's current row: a clone starting on row 2 first moves by -2
    // to reach row 0. A shorter move than asked means the records ran out before the rows did.
    int16_t step = static_cast<int16_t>(row - clone->currentRow), moved = 0;
    if (FMMOVERECORD(clone, step, &moved) != 0 || moved != step) break;
    int16_t cmp = ENG_CMP_NOTCOMPARABLE;
    if (EngGetBookmark(clone->cursor, here) != 0 ||
        EngCompareBookmarks(clone->cursor, here, wanted, &cmp) != 0)
      break;
    if (cmp == ENG_CMP_EQUAL) {
      found = row;
      break;
    }
    // Rows follow the cursor's order, so once one lies after the wanted record no later row can
    // match.
    if (cmp == ENG_CMP_AFTER) break;
  }
  SrvFree(here);
  SrvFree(wanted);
  if (clone) FMDELETECLONEDCURSOR(clone);
  return found;
}

FMAPI uint16_t FMNEWCURPROPS(TABLELINK *l) {
  if (!l || !l->cursor) return FMERR_BADTABLE;
  uint16_t e = EngGetCurProps(l->cursor, &l->props);
  if (!e) FMresetPositions(l, 0);
  return e;
}

// There are three ways to the new position. If the record is already in a window row and the focus
// lies within the object, moving the focus to that row is enough. If it is in a row and the focus
// is in no record, the link moves within its window. Otherwise the index and filter are taken over
// as asked and the cursor itself moves.
FMAPI uint16_t FMRESYNCHDATAMODEL(void *object, TABLELINK *l, TABLELINK *source, uint16_t flags) {
  if (!l || !source || !source->cursor) return FMERR_BADTABLE;
  if ((l->state & RS_SNAPSHOT) || (l->flags3 & TL3_REFRESHREQ)) return FMERR_INREFRESH;
  FORMMGR *d = l->document ? l->document : object ? FOdocumentOf(object) : nullptr;
  TABLELINK *top = FOlinkTop(l);
  if (!object) object = top->boundRegion ? top->boundRegion : static_cast<void *>(d);
  if (!d || !object) return FMERR_BADTABLE;
  FmErrorFrame frame(d);
  FORMOBJ *field = FFfindActiveField(d);
  void *remembered = field ? static_cast<void *>(field) : d->activeObject;
  Where w = positionOf(source);
  if (!l->cursor)
    if (uint16_t e = FMOPENALLTABLES(d)) return e;
  if (!FMsameTableStructure(l, source)) {
    FMpostError(d, FMERR_TABLESNOTEQUIV, 1);
    return FMERR_TABLESNOTEQUIV;
  }
  if (uint16_t e = DMleaveRecord(d, nullptr, nullptr, 0)) return e;
  // A link with a master takes over neither index nor range from the source. RD_FILTER stays, so
  // the filter can still be inherited.
  if (l->master) flags &= static_cast<uint16_t>(~(RD_COPYINDEXRANGE | RD_COPYRANGE));
  // The rows on show are of no use when the index or range is about to change, or when the source
  // stands on no record; -1 then leads to the full move.
  int16_t row =
      (flags & (RD_COPYINDEXRANGE | RD_COPYRANGE)) || w != Where::On ? -1 : FMrowOfPosition(source, l);
  FMGETDC(d);
  uint16_t e = 0;
  bool within = remembered && !isDocument(object) && Rs2IsObjectWithin(object, remembered, 0);
  void *record = recordAround(remembered);
  if (within && row >= 0) {
    FORMOBJ *there = FRobjectInRow(FMobj(remembered), row);
    e = JOVMOVETO(d, there ? static_cast<void *>(there) : remembered, JOVMR_ORDINARY);
    FMRELEASEDC(d);
    return e;
  }
  bool focusParked = false;
  if (record) {
    // The focus is settled before the cursor moves, so a refusal ends the call with the link still
    // in place. With JOVMR_ROWMOVE, JOVCANDEPART does not commit the field's edit again;
    // DMleaveRecord has already left the record.
    if ((e = JOVMOVETO(d, remembered, JOVMR_ROWMOVE)) != 0) {
      FMRELEASEDC(d);
      return e;
    }
    focusParked = true;
  } else if (row >= 0) {
    e = FMdocumentMoveRecord(d, object, l, row, 0, MV_USUAL);
    FMRELEASEDC(d);
    return e;
  }
  if (flags & RD_INDEXFILTER) {
    FMINHERITFILTER(l, source, flags & RD_COPYINDEXRANGE, (flags & RD_COPYRANGE) ? 1 : 0);
    uint16_t s = FMSWITCHINDEX(l, (flags & RD_SWITCHINDEX) ? 1 : 0);
    if (!indexSwitched(s))
      e = s;
    else
      FMNEWCURPROPS(l);
  }
  if (!e) e = moveToSource(d, object, l, source, w, flags);
  // This and the refresh below run after a failed switch or move too, because the link may have
  // changed by then.
  if (flags & RD_INDEXFILTER) notifyIndexChanged(d, l);
  refreshSlot(d);
  if (focusParked) {
    // moveToSource may have put the link on another row, so the focus goes to the remembered
    // object's counterpart there, or to the object itself if that row has none.
    FORMOBJ *there = FRobjectInRow(FMobj(remembered), l->regionRow);
    JOVMOVETO(d, there ? static_cast<void *>(there) : remembered, JOVMR_ROWMOVE);
  } else if (flags & RD_FOCUS) {
    JOVMOVETO(d, object, JOVMR_ORDINARY);
  }
  if (!(focusParked && FOisKind(object, CID_RECORD))) FMnotifyVtupleMoved(object, l);
  FMRELEASEDC(d);
  if (e) FMpostError(d, e, 1);
  return e;
}

// Climbs from the object to the first one whose link is not internal, and passes that container on
// instead of the original object. The document is the last candidate.
FMAPI uint16_t FMRESYNCHTOPOSITION(void *object, TABLELINK *source, uint16_t flags) {
  for (RS2OBJECT *o = object ? Rs2Head(object) : nullptr; o; o = o->container) {
    TABLELINK *l = FMGETOBJECTTABLE(o);
    if (l && !(l->linkFlags & TL_INTERNAL)) return FMRESYNCHDATAMODEL(o, l, source, flags);
    if (o->objFlags & OF_DOCUMENT) break;
  }
  return FMERR_BADTABLE;
}

FMAPI uint16_t FMNEWINDEX(FORMMGR *d) {
  TABLELINK *root = d ? d->dataModel : nullptr;
  if (!root) return FMERR_BADTABLE;
  if (uint16_t e = DMleaveRecord(d, nullptr, nullptr, 0)) return e;
  uint16_t e = FMSWITCHINDEX(root, 1);
  // A tolerated refusal is overwritten by the results of the next two calls, so the caller sees 0
  // if they succeed. The range is set only after the properties were re-read.
  if (indexSwitched(e)) {
    e = FMNEWCURPROPS(root);
    if (!e) e = FMSETRANGECURSOR(root);
  }
  notifyIndexChanged(d, root);
  return e;
}

} // extern "C"
