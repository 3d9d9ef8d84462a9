// The Multirecord in data mode: its neighbours in the grid, the focus
// moving between copies (an edge move up or down becomes a record move,
// left or right at the edge is refused), its language events (action,
// may the focus arrive, arrival, click), scroll-bar requests and metrics,
// rebuilding the copies without losing the focus, and going to a column
// or a row (properties 250 and 251).
//
// Bounds: a chain is walked at most kMaxMembers steps; a thumb proportion
// is computed in 64 bits and is 0 for a track of 0 or less (a tiny region
// or a thumb as large as the track), never a division by zero; scroll-bar
// metrics use unsigned 64-bit arithmetic over the record count.
#include "fmmultirecord.h"

#include "fmactions.h"
#include "fmdatamode.h"
#include "fmevents.h"
#include "fmneighbours.h"
#include "fmrefresh.h"
#include "fmregion.h"
#include "fmservices.h"
#include "multirecord_internal.h"
#include "tablelink.h"

#include <cvwform.h>
#include <engbind.h>

#include <algorithm>

using namespace mr;

namespace {

// The JOVMOVETO reasons, the request codes found in the low four bits of a scroll code, and the
// thumb limits share one unscoped enum, so equal values in different groups are unrelated.
enum : uint16_t {
  kMoveClick = 1,    // JOVMOVETO reason of a click
  kMoveToObject = 2, // JOVMOVETO reason of a move to an object
  kMoveForced = 5,   // JOVMOVETO reason of a forced move
  kDeferredActions = 0x2010,
  kScrollVertical = 0x4000,
  kReqThumb = 4,
  kReqPosition = 11,
  kReqHitZone = 12,
  kReqBarClick = 14,
  kReqMetrics = 15,
  kZoneThumb = 5,
  kThumbMin = 10,
  kProportionScale = 1024,
};

FORMRECORD *masterOf(FORMOBJ *region) { return region ? MRregion(region)->master : nullptr; }
FORMRECORD *asRecord(void *o) { return FRisRecord(o) ? FRrecord(o) : nullptr; }

// Calls the slot found for this very object. An object without the slot answers like one that does
// not handle the action, so callers need only one test.
uint16_t moveFocusOf(void *object, void *from, uint16_t action) {
  auto mf = ownSlot<FO_MOVEFOCUS>(object, FO_moveFocus);
  return mf ? mf(object, from, action) : uint16_t(FMERR_NOTHANDLED2);
}
// Entering an object is expressed as a next-field move with no starting point. A null object
// counts as not handled.
uint16_t firstField(void *object) {
  return object ? moveFocusOf(object, nullptr, ACT_NEXT_FIELD) : uint16_t(FMERR_NOTHANDLED2);
}
// Turns "not handled" into a refusal for moves that must end here; every other result passes
// through unchanged.
uint16_t orNoMove(uint16_t r) { return r == FMERR_NOTHANDLED2 ? uint16_t(FMERR_NOMOVE) : r; }
bool groupMove(FORMMGR *d) { return d && (d->focusMoveFlags & JOVDF_MOVEMARKER); }

// An edge move up or down: the table moves one record.
uint16_t edgeRecordMove(FORMMGR *d, FORMOBJ *current, uint16_t action) {
  if (!current) return FMERR_NOTHANDLED2;
  return FDMDOACTION(d, current, action);
}

// The member of the chain whose next copy is the given one.
FORMRECORD *previousMember(FORMRECORD *head, FORMRECORD *r) {
  // The chain is linked forward only, so the predecessor is found by walking from the head. The
  // head itself, or a copy outside the chain, gives null. A null copy must not be passed: it would
  // match the end of the chain and return the last member.
  int n = 0;
  for (FORMRECORD *m = head; m && n < kMaxMembers; m = m->nextCopy, ++n)
    if (m->nextCopy == r) return m;
  return nullptr;
}

// From the copy as far as the neighbour function leads, then its first field.
uint16_t farthest(FORMOBJ *region, FORMOBJ *from, FORMOBJ *(*step)(FORMOBJ *, FORMOBJ *)) {
  // When there is no neighbour in that direction, the starting copy itself is the farthest one and
  // its first field is entered.
  if (!from) return FMERR_NOTHANDLED2;
  FORMOBJ *last = from;
  for (int n = 0; n < kMaxMembers; ++n) {
    FORMOBJ *next = step(region, last);
    if (!next) break;
    last = next;
  }
  return firstField(last);
}

// A null starting copy means the move comes in from outside the copies: it enters the current
// record's copy during a group move, otherwise the master. From the last copy the answer is "not
// handled", which leaves the next step to the caller.
uint16_t nextField(FORMOBJ *region, FORMMGR *d, FORMRECORD *from, FORMOBJ *current) {
  if (!from) return firstField(current && groupMove(d) ? current : &masterOf(region)->obj);
  return from->nextCopy ? firstField(from->nextCopy) : uint16_t(FMERR_NOTHANDLED2);
}

// Mirror of nextField: stepping back from the master is not handled, and entry from outside goes
// to the last filled copy instead of an empty one. The target receives the previous-field action,
// not firstField, so it can choose its own end.
uint16_t prevField(FORMOBJ *region, FORMMGR *d, FORMRECORD *from, FORMOBJ *current) {
  FORMRECORD *m = masterOf(region);
  if (from == m) return FMERR_NOTHANDLED2;
  if (!from) {
    FORMOBJ *target = current && groupMove(d) ? current : FRlastFilledCopy(&m->obj);
    return target ? moveFocusOf(target, nullptr, ACT_PREV_FIELD) : uint16_t(FMERR_NOTHANDLED2);
  }
  FORMRECORD *prev = previousMember(m, from);
  return prev ? moveFocusOf(prev, nullptr, ACT_PREV_FIELD) : uint16_t(FMERR_NOTHANDLED2);
}

// The index is zero-based in fill order. A cell without a copy, or a copy that handles nothing,
// refuses the move.
uint16_t corner(FORMOBJ *region, int16_t index) {
  FORMOBJ *copy = MRcopyAt(region, index);
  return copy ? orNoMove(firstField(copy)) : uint16_t(FMERR_NOMOVE);
}

// A starting object that is not a Record leaves fromCopy null. The four cell functions then return
// null, so up and down turn into record moves while left and right are refused.
uint16_t moveInside(FORMOBJ *region, FORMMGR *d, FORMOBJ *from, uint16_t action) {
  FORMMULTIREC *m = MRregion(region);
  FORMRECORD *fromCopy = asRecord(from);
  FORMOBJ *current = FRrecordOfCurrentRow(&m->master->obj);
  FORMOBJ *fromObj = fromCopy ? &fromCopy->obj : nullptr;
  switch (action) {
  case ACT_MOVE_UP:
  case ACT_MOVE_DOWN: {
    FORMOBJ *next = action == ACT_MOVE_UP ? MRcellAbove(region, fromObj) : MRcellBelow(region, fromObj);
    if (next) return moveFocusOf(next, nullptr, action);
    if (!current) return FMERR_NOTHANDLED2;
    return edgeRecordMove(d, current, action == ACT_MOVE_UP ? ACT_PREV_RECORD : ACT_NEXT_RECORD);
  }
  case ACT_MOVE_LEFT:
  case ACT_MOVE_RIGHT: {
    FORMOBJ *next = action == ACT_MOVE_LEFT ? MRcellLeft(region, fromObj) : MRcellRight(region, fromObj);
    return next ? moveFocusOf(next, nullptr, action) : uint16_t(FMERR_NOMOVE);
  }
  case ACT_NEXT_FIELD: return nextField(region, d, fromCopy, current);
  case ACT_PREV_FIELD: return prevField(region, d, fromCopy, current);
  case 2818:
  case 2819: return FMERR_NOTHANDLED2;
  case ACT_MOVE_PAGETOP: return orNoMove(firstField(&m->master->obj));
  // The top right and bottom left cells depend on the fill order. With 3 across and 2 down, row
  // order gives index 2 here and 3 for ACT_MOVE_FWD3; column order gives 4 and 1.
  case ACT_MOVE_BACK3:
    return corner(region, int16_t(rowOrder(m) ? across(m) - 1 : (across(m) - 1) * down(m)));
  case ACT_MOVE_FWD3: return corner(region, int16_t(rowOrder(m) ? (down(m) - 1) * across(m) : down(m) - 1));
  // The target is the last filled copy, not the last grid cell, which may hold no record.
  case ACT_MOVE_PAGEBOTTOM: {
    FORMOBJ *last = FRlastFilledCopy(&m->master->obj);
    return last ? orNoMove(firstField(last)) : uint16_t(FMERR_NOMOVE);
  }
  // Line start and line end run vertically here: to the top or the bottom copy of the starting
  // copy's column.
  case ACT_MOVE_LINESTART: return farthest(region, fromObj, MRcellAbove);
  case ACT_MOVE_LINEEND: return farthest(region, fromObj, MRcellBelow);
  default: return callParent<FO_MOVEFOCUS>(FO_moveFocus, region, from, action);
  }
}

uint16_t Multirecord_moveFocus(void *self, void *from, uint16_t action) {
  FORMOBJ *region = FMobj(self);
  FORMMGR *d = docOf(self);
  // The action is mapped before the test below, so the parent class also receives the mapped code.
  action = FOmapNavAction(action);
  if (!masterOf(region) || (!groupMove(d) && from && !FRisRecord(from)))
    return callParent<FO_MOVEFOCUS>(FO_moveFocus, self, from, action);
  return moveInside(region, d, FMobj(from), action);
}

// ---- scrolling ----------------------------------------------------------------------------------

uint16_t barAction(FORMOBJ *region, FORMMGR *d, uint16_t part, uint16_t code, int32_t x, int32_t y,
                   uint16_t state) {
  // Indexed by the bar part, 0 to 3. Part 5 goes to the parent class, and other parts are ignored.
  static const uint16_t kActions[4] = {ACT_SCROLL_LINEUP, ACT_SCROLL_LINEDOWN, ACT_PAGEUP, ACT_PAGEDOWN};
  if (!dataRunning(d)) return 0;
  if (part == 5) return callParent<RS2_SCROLL>(FO_scroll, region, code, x, y, state);
  if (part > 3) return 0;
  FORMRECORD *m = masterOf(region);
  FORMOBJ *target = m ? FRactiveRecordCopy(&m->obj) : nullptr;
  // The action is aimed at the active record copy so that it acts from there; the region stands in
  // when there is none.
  FDMDOACTION(d, target ? target : region, kActions[part]);
  return 0;
}

uint16_t Multirecord_scroll(void *self, uint16_t code, int32_t x, int32_t y, uint16_t state) {
  FORMOBJ *region = FMobj(self);
  FORMMGR *d = docOf(self);
  FORMRECORD *m = masterOf(region);
  // Only vertical requests are treated here; the low four bits of the code then select the
  // request.
  if (!(code & kScrollVertical)) return callParent<RS2_SCROLL>(FO_scroll, self, code, x, y, state);
  switch (code & 0x000F) {
  case kReqThumb: {
    uint16_t r = callParent<RS2_SCROLL>(FO_scroll, self, code, x, y, state);
    // For this request y carries the thumb position and x the free track length. The parent runs
    // first, and its result is returned whatever the table move does.
    if (m && m->link) FMmoveToProportion(self, m->link, MRthumbProportion(y, x));
    return r;
  }
  case kReqPosition: return 0;
  case kReqHitZone: {
    if (inDesign(d)) return 0;
    uint16_t zone = callParent<RS2_SCROLL>(FO_scroll, self, code, x, y, state);
    TABLELINK *l = m ? m->link : nullptr;
    // A loaded table of a non-native type gets a fixed thumb in the middle of the track from
    // MRscrollMetrics, which says nothing about the position, so a hit on it is reported as no
    // zone.
    if (zone == kZoneThumb && l && (l->mode & LM_INFOLOADED) && l->props.tableType != ENG_TT_NATIVE) return 0;
    return zone;
  }
  case kReqBarClick: return barAction(region, d, state & 0x000F, code, x, y, state);
  default: return callParent<RS2_SCROLL>(FO_scroll, self, code, x, y, state);
  }
}

// The constructor of the static object below enters both functions in the class table during
// static initialisation.
struct NavSlots {
  NavSlots() {
    MultirecordClass.slots[FO_moveFocus] = P(Multirecord_moveFocus);
    MultirecordClass.slots[FO_scroll] = P(Multirecord_scroll);
  }
} g_navSlots;

// ---- going to a column or a row -------------------------------------------------------------------

struct Walk {
  FORMRECORD *target = nullptr;
  // True only together with a non-null target.
  bool found = false;
};

// The target copy of a row (byRow) or column move, by walking the chain in fill order.
Walk findTarget(FORMMULTIREC *m, FORMRECORD *focusCopy, uint16_t wanted, bool byRow) {
  Walk w;
  // Row and column count from 1 along the chain. kept is the focus copy's coordinate on the other
  // axis, and its start value 0 matches no cell until that copy has been met.
  int16_t row = 1, column = 1, kept = 0;
  int n = 0;
  for (FORMRECORD *r = m->master; r && n < kMaxMembers; r = r->nextCopy, ++n) {
    int16_t mine = byRow ? row : column, other = byRow ? column : row;
    if (r == focusCopy) {
      kept = other;
      // The walk has already passed the wanted cell, so its place is computed instead. Row order,
      // 3 across, focus in row 2 column 3, wanted row 1: kept is 3, idx is 3 + 3 * 0 = 3, and copy
      // index 2 is row 1 column 3.
      if (wanted < mine) {
        int32_t idx = byRow ? (rowOrder(m) ? kept + across(m) * (wanted - 1) : wanted + down(m) * (kept - 1))
                            : (rowOrder(m) ? wanted + across(m) * (kept - 1) : kept + down(m) * (wanted - 1));
        FORMOBJ *t = MRcopyAt(&m->obj, int16_t(idx - 1));
        w.target = t ? FRrecord(t) : nullptr;
        w.found = w.target != nullptr;
        return w;
      }
    }
    if (mine == int16_t(wanted)) {
      // Each match is remembered, but with a focus copy the walk goes on until the other
      // coordinate agrees too. If the chain ends first, the last match remains as the target.
      w.target = r, w.found = true;
      if (!focusCopy || other == kept) return w;
    }
    // The counters must follow the fill order of the chain: row order wraps after the last column,
    // column order after the last row.
    if (rowOrder(m)) {
      if (++column > across(m)) column = 1, ++row;
    } else if (++row > down(m)) {
      row = 1, ++column;
    }
  }
  return w;
}

uint16_t gotoCell(FORMOBJ *region, uint16_t wanted, bool byRow) {
  // Rows and columns are numbered from 1, so 0 is refused.
  if (!wanted) return FMERR_BADVALUE;
  FORMMULTIREC *m = MRregion(region);
  FORMMGR *d = docOf(region);
  if (!m->master) return FMERR_BADVALUE;
  void *active = d ? d->activeObject : nullptr;
  // The active object may be a copy itself or something inside one. Focus outside the region
  // leaves focusCopy null, and the first copy found in the wanted row or column is taken.
  FORMRECORD *focusCopy = active && Rs2IsObjectWithin(region, active, 0)
                              ? asRecord(FRisRecord(active) ? FMobj(active) : FRfindRecord(FMobj(active)))
                              : nullptr;
  Walk w = findTarget(m, focusCopy, wanted, byRow);
  if (!w.found) return FMERR_BADVALUE;
  // Keeps the user in the same field of the new copy where a counterpart exists; otherwise the
  // first field is entered below.
  if (focusCopy && active != focusCopy)
    if (void *there = FOcorrespondingObject(focusCopy, w.target, active))
      return JOVMOVETO(d, there, kMoveToObject);
  uint16_t r = firstField(w.target);
  // A target copy without a field that takes the focus is reported as not accessible.
  return r == FMERR_NOTHANDLED2 ? uint16_t(FMERR_NOACCESS) : r;
}

} // namespace

// ---- shared helpers ---------------------------------------------------------------------------------

namespace mr {

bool copyInUse(FORMMULTIREC *m) { return m->master && !FRcopiesIdle(&m->master->obj); }

// The error is shown only when there is a document, but the code is returned either way.
uint16_t refuseInUse(FORMMULTIREC *m) {
  if (FORMMGR *d = docOf(m)) FMERROR(d, m, FMERR_OBJECTINUSE, 1);
  return FMERR_OBJECTINUSE;
}

FORMOBJ *currentCopy(FORMMULTIREC *m) { return m->master ? FRrecordOfCurrentRow(&m->master->obj) : nullptr; }

void repaint(void *o, bool erase) {
  if (o) Rs2InvalidateObject(o, erase ? 1 : 0, 0);
}

} // namespace mr

extern "C" {

// The cell functions pass indexes beyond the grid, such as row - down(m) in the first column, and
// rely on the lookup giving null for them.
FORMOBJ *MRcopyAt(FORMOBJ *region, int16_t index) {
  FORMRECORD *m = masterOf(region);
  return m ? FRcopyWithRow(&m->obj, index) : nullptr;
}

void MRcellOfIndex(FORMOBJ *region, int16_t index, int16_t *column, int16_t *row) {
  FORMMULTIREC *m = MRregion(region);
  // Works on the index plus 1, so a remainder of 0 means the last cell of a line. Row order, 3
  // across: index 5 gives i = 6, column 3, row (6 + 2) / 3 = 2; index 3 gives column 1, row 2.
  int32_t i = int32_t(index) + 1;
  int16_t c = 0, r = 0;
  if (rowOrder(m)) {
    c = int16_t(i % across(m) ? i % across(m) : across(m));
    r = int16_t((i + across(m) - 1) / across(m));
  } else {
    r = int16_t(i % down(m) ? i % down(m) : down(m));
    c = int16_t((i + down(m) - 1) / down(m));
  }
  if (column) *column = c;
  if (row) *row = r;
}

FORMOBJ *MRcellLeft(FORMOBJ *region, FORMOBJ *copy) {
  FORMRECORD *r = asRecord(copy);
  if (!region || !r) return nullptr;
  FORMMULTIREC *m = MRregion(region);
  // Neighbours in the fill direction are one index apart, so the edge needs an explicit test or
  // the move would wrap into the previous row. Across the fill direction, the index leaves the
  // grid by itself.
  if (rowOrder(m)) return r->row % across(m) == 0 ? nullptr : MRcopyAt(region, int16_t(r->row - 1));
  return MRcopyAt(region, int16_t(r->row - down(m)));
}

FORMOBJ *MRcellRight(FORMOBJ *region, FORMOBJ *copy) {
  FORMRECORD *r = asRecord(copy);
  if (!region || !r) return nullptr;
  FORMMULTIREC *m = MRregion(region);
  // The right neighbour in row order is simply the next copy in the chain, except in the last
  // column, where that copy starts the next row.
  if (rowOrder(m)) return r->row % across(m) == across(m) - 1 ? nullptr : FMobj(r->nextCopy);
  return MRcopyAt(region, int16_t(r->row + down(m)));
}

FORMOBJ *MRcellAbove(FORMOBJ *region, FORMOBJ *copy) {
  FORMRECORD *r = asRecord(copy);
  if (!region || !r) return nullptr;
  FORMMULTIREC *m = MRregion(region);
  if (rowOrder(m)) return MRcopyAt(region, int16_t(r->row - across(m)));
  // In column order index 0, down(m), 2 * down(m) and so on are tops of columns; the copy before
  // them belongs to the column on the left.
  return r->row % down(m) == 0 ? nullptr : MRcopyAt(region, int16_t(r->row - 1));
}

FORMOBJ *MRcellBelow(FORMOBJ *region, FORMOBJ *copy) {
  FORMRECORD *r = asRecord(copy);
  if (!region || !r) return nullptr;
  FORMMULTIREC *m = MRregion(region);
  if (rowOrder(m)) return MRcopyAt(region, int16_t(r->row + across(m)));
  return r->row % down(m) == down(m) - 1 ? nullptr : FMobj(r->nextCopy);
}

uint16_t MRgotoRow(FORMOBJ *region, uint16_t row) { return gotoCell(region, row, true); }
uint16_t MRgotoColumn(FORMOBJ *region, uint16_t column) { return gotoCell(region, column, false); }

uint16_t MRthumbProportion(int32_t position, int32_t freeTrack) {
  if (freeTrack <= 0 || position <= 0) return 0;
  // Scaled to 1024: position 50 on a free track of 200 gives 256. A position beyond the track is
  // held at 1024.
  int64_t p = int64_t(position) * kProportionScale / freeTrack;
  return uint16_t(std::min<int64_t>(p, kProportionScale));
}

void MRscrollMetrics(FORMOBJ *region, MRSCROLLBAR *bar) {
  if (!region || !bar) return;
  FORMRECORD *m = masterOf(region);
  FORMMGR *d = docOf(region);
  // The usable track excludes both arrows: 0 to 200 with arrows of 20 leaves 160.
  int64_t track = int64_t(bar->trackEnd) - bar->trackStart - 2 * int64_t(bar->arrow);
  TABLELINK *l = m ? m->link : nullptr;
  bool proportional =
      l && !inDesign(d) && l->cursor && (l->mode & LM_INFOLOADED) && l->props.tableType == ENG_TT_NATIVE;
  // Without a loaded native table and an open cursor the thumb is a fixed 10 units, centred: a
  // track of 160 puts it at 75.
  if (!proportional) {
    bar->thumbSize = kThumbMin;
    bar->thumbPos = int16_t(track / 2 - kThumbMin / 2);
    bar->totalExtent = int32_t(std::clamp<int64_t>(2 * int64_t(bar->lineExtent), INT32_MIN, INT32_MAX));
    return;
  }
  // Widening through uint32_t keeps a count with the top bit set from becoming a huge
  // sign-extended value.
  auto n = uint64_t(uint32_t(FMNUMBERRECORDS(l)));
  bool pastEnd = (l->state & RS_EOF) && !(l->state & RS_BOF);
  // Shifts the sequence number from the link's current row to the region's row: number 40 at row 2
  // with region row 0 gives 38. Past the end, the record count itself serves as position.
  int64_t pos = pastEnd ? int64_t(n) : int64_t(FMSEQNO(l)) - l->currentRow + l->regionRow;
  // With no records, or all of them in the rows at once, the bar keeps the values the caller put
  // in.
  if (l->rowCount >= n || n == 0) return;
  bar->totalExtent =
      int32_t(std::min<uint64_t>(n * uint64_t(std::max<int32_t>(m->obj.head.height, 0)), INT32_MAX));
  uint64_t t = uint64_t(std::max<int64_t>(track, 0));
  // Track 160, 5 rows of 100 records: 8 is raised to the minimum of 10, leaving 150 free, so
  // position 40 puts the thumb at 60.
  uint64_t thumb = std::max<uint64_t>(t * l->rowCount / n, kThumbMin);
  // Signed, because the minimum thumb can be longer than a tiny track.
  int64_t free = int64_t(t) - int64_t(thumb);
  bar->thumbSize = int16_t(thumb);
  if (pos <= 1)
    bar->thumbPos = 0;
  else if (uint64_t(pos) >= n)
    bar->thumbPos = int16_t(free + 1);
  else
    bar->thumbPos = int16_t(free > 0 ? uint64_t(free) * uint64_t(pos) / n : 0);
}

void MRsyncCurrentRecord(FORMOBJ *region) {
  FORMMULTIREC *m = region ? MRregion(region) : nullptr;
  FORMMGR *d = docOf(region);
  if (!m || !d || isPrototype(m) || !m->master) return;
  if (!dataRunning(d) && !(d->runModeFlags & kDeferredActions)) return;
  // Paired with FMRELEASEDC at the end; an early return added between them would have to release
  // it too.
  FMGETDC(d);
  TABLELINK *l = m->master->link;
  // Taken before the layout, so that the row can be put back afterwards.
  int16_t saved = l ? l->regionRow : 0;
  void *focus = d->activeObject;
  FORMOBJ *current = currentCopy(m);
  uint16_t index = 0;
  // Focus inside the current copy is remembered as an index in that copy's tree and parked on the
  // region, so that the layout does not work on a copy holding the focus. An index of 0 means
  // nothing to restore.
  if (focus && current && FDMisContainerOf(current, focus)) {
    index = FOindexInTree(current, focus);
    JOVMOVETO(d, region, kMoveForced);
  }
  MRlayoutCopies(region, 1);
  if (l) {
    // The saved row is held within the rows the link has now: saved 5 with 3 rows becomes 2. No
    // rows count as one, so the limit is never negative.
    int16_t last = int16_t(std::max<int>(l->rowCount, 1) - 1);
    saved = std::min(saved, last);
    if (saved >= 0) l->regionRow = saved;
    // The record is repositioned only when the link is valid and stands on a record, not before
    // the first or after the last.
    if ((l->state & RS_VALID) && !(l->state & (RS_BOF | RS_EOF)))
      FMdocumentMoveRecord(d, region, l, std::max<int16_t>(saved, 0), 0, 0x8305);
  }
  // Fetched again after the layout; the pointer taken before it is not used any more.
  FORMOBJ *now = currentCopy(m);
  if (index && now) {
    if (void *o = FOobjectAtIndex(now, index)) JOVMOVETO(d, o, kMoveForced);
  } else if (d->activeObject == region) {
    // The focus still sits on the region with no field to return to, so it is sent on to the next
    // field.
    FDMDOACTION(d, nullptr, ACT_NEXT_FIELD);
  }
  FMRELEASEDC(d);
}

// ---- the language events --------------------------------------------------------------------------

uint32_t MRonAction(FORMOBJ *region, EVENTPACKET *p) {
  FORMMULTIREC *m = MRregion(region);
  FORMMGR *d = docOf(region);
  // An action that already has a result is left alone, and the master Record gets the next chance
  // before the region acts.
  if (FMeventHasResult(0, 0, p)) return 0;
  if (m->master && FRrecordAction(&m->master->obj, p)) return p->result;
  uint16_t code = p->u.action.code, r = 0;
  switch (code) {
  case ACT_MOVE_LINESTART:
  case ACT_MOVE_LINEEND:
  case ACT_MOVE_PAGETOP:
  case ACT_MOVE_FWD3:
  case ACT_MOVE_BACK3:
  // The move starts from the master, not from the focused copy, so line start and line end apply
  // to the first column here.
  case ACT_MOVE_PAGEBOTTOM: r = Multirecord_moveFocus(region, m->master, code); break;
  case 2064:
  case 2066: r = FDMDOACTION(d, region, ACT_PREV_RECORD); break;
  case 2065:
  case 2067: r = FDMDOACTION(d, region, ACT_NEXT_RECORD); break;
  case 2068:
  case 2070:
  case 2072:
  case 2074: r = FDMDOACTION(d, region, ACT_PREV_SET); break;
  case 2069:
  case 2071:
  case 2073:
  case 2075: r = FDMDOACTION(d, region, ACT_NEXT_SET); break;
  // Codes the region does not know travel up to its parent instead of being refused.
  default: return Rs2PassEventUp(region, p);
  }
  return p->result = r;
}

uint32_t MRonCanArrive(FORMOBJ *region, EVENTPACKET *p) {
  // A decision already in the packet stands. Otherwise arrival is refused while the link's
  // snapshot state is set, and FDMbeforeMove decides the rest, even without a link.
  if (p->result) return p->result;
  FORMRECORD *m = masterOf(region);
  TABLELINK *l = m ? m->link : nullptr;
  if (l && (l->state & RS_SNAPSHOT)) return p->result = FMERR_INREFRESH;
  return p->result = FDMbeforeMove(docOf(region), l, region, 1);
}

// Only a move whose own target is the region goes on into the current copy: a
// move into one of the copies' objects arrives in the region on its way.
uint32_t MRonArrive(FORMOBJ *region, EVENTPACKET *p) {
  bool toRegion =
      p->target == region && (p->kind != RS2PK_MOVE || !p->u.moveTarget || p->u.moveTarget == region);
  if (toRegion && (p->subKind == 1 || p->subKind == 2))
    if (FORMOBJ *copy = currentCopy(MRregion(region))) firstField(copy);
  // Whether a field could be entered does not affect the arrival.
  return 0;
}

uint32_t MRonClick(FORMOBJ *region, EVENTPACKET *p) {
  // A click on a region that already has the focus needs no move, nor does one that was already
  // answered.
  if (p->result || (region->head.stateFlags & SF_HASFOCUS)) return 0;
  return JOVMOVETO(docOf(region), region, kMoveClick);
}

uint32_t FMevent_Multirecord(void *object, EVENTPACKET *p) {
  // The kind is tested before the cast, so the handlers below can rely on having a Multirecord and
  // a packet.
  if (!object || !p || !FOisKind(object, CID_MULTIRECORD)) return 0;
  FORMOBJ *region = FMobj(object);
  switch (p->eventId) {
  case JOVEV_ACTION: return MRonAction(region, p);
  case JOVEV_CANARRIVE: return MRonCanArrive(region, p);
  case JOVEV_ARRIVE: return MRonArrive(region, p);
  case JOVEV_CLICK: return MRonClick(region, p);
  default: return 0;
  }
}

} // extern "C"
