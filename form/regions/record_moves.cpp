// Record navigation: the built-in actions that reach a record container
// (event 19) become focus moves inside a row, moves to the neighbouring
// row, or moves of the table link; the focus keeps its column.
//
// A move of the link inside the window of rows moves the focus to the
// same object of the target row (the arrival in the other copy makes the
// link stand on it); a move past the window's edge scrolls the window (a
// TableFrame by one row, sliding the copies' contents) or moves the link
// through the document's move-record slot and puts the focus back into
// the row that then shows the current record.
//
// Results: 0, the engine's ENGERR_BOF / ENGERR_EOF at the ends of the
// table, FMERR_INREFRESH during a refresh snapshot, FMERR_NOTHANDLED when
// the container cannot take the focus, FMERR_NOMOVE when a row cannot be
// entered in the asked direction, and the errors of leaving or posting a
// record (which stop the move before the cursor moves).
#include "fmrecord.h"

#include "cvwform.h"
#include "fmactions.h"
#include "fmdatamode.h"
#include "fmevents.h"
#include "fmrecactions.h"
#include "fmrefresh.h"
#include "fmregion.h"
#include "record_internal.h"
#include "tablelink.h"

#include <eng.h>

namespace {

using namespace frregions;

// The document's run-state bit that a nested action sets: a status is then
// kept as the packet's result instead of being reported.
constexpr uint16_t kRunStateStop = DF2_LOADCANCELLED;

uint16_t moveFocus(void *target, void *from, uint16_t action) {
  auto move = target ? ownSlot<FO_MOVEFOCUS>(target, FO_moveFocus) : nullptr;
  return move ? move(target, from, action) : uint16_t(FMERR_NOTHANDLED2);
}

bool inside(const void *object, const void *container) {
  return object && container && Rs2IsObjectWithin(container, object, 0) && object != container;
}

uint16_t focusTo(FORMMGR *d, void *target, uint16_t reason) {
  return target ? JOVMOVETO(d, target, reason) : uint16_t(0);
}

// The object of the focus: the Field that holds it, else the document's current object.
void *activeObject(FORMMGR *d) {
  if (FORMOBJ *f = FFfindActiveField(d)) return f;
  return currentObject(d);
}

void restoreFlags2(TABLELINK *l, uint16_t bit, bool had) {
  l->flags2 = uint16_t(had ? l->flags2 | bit : l->flags2 & ~bit);
}

// Step 10 of a move: the focus back into the row that shows the current record.
uint16_t refocusRow(FORMMGR *d, void *active, TABLELINK *l) {
  if (!active) return 0;
  int16_t row = l->currentRow < 0 ? 0 : l->currentRow;
  for (;;) {
    void *target = FRisRecord(active) ? FRcopyWithRow(FMobj(active), row) : FRobjectInRow(FMobj(active), row);
    uint16_t r = focusTo(d, target, JOVMR_ORDINARY);
    if (r != ENGERR_EOF || !(l->flags2 & TL2_READONLY) || row <= 0) return r;
    --row;
  }
}

uint16_t moveFlags(uint16_t flags, int16_t distance) {
  uint16_t f = flags;
  f |= (flags & (FRM_FIRST | FRM_LAST)) ? uint16_t(MV_KEEPFROMLAST | MV_KEEPROW) : uint16_t(MV_RELATIVE);
  f |= uint16_t(MV_SYNC) | uint16_t(MV_NOTIFY) | uint16_t(MV_SETWINDOW) | uint16_t(MV_REMEMBER);
  if (distance < -1) f |= MV_KEEPROW;
  return f;
}

// The Multirecord's row and column steps of actions 2064 to 2067.
int16_t multirecordDistance(FORMOBJ *container, uint16_t action) {
  const FORMMULTIREC *m = MRregion(container);
  int16_t across = int16_t(m->across ? m->across : 1), down = int16_t(m->down ? m->down : 1);
  bool filled = m->layoutFlags & MRL_ROWORDER;
  int16_t a = filled ? down : across, b = filled ? across : down;
  switch (action) {
  case ACT_SCROLL_LINELEFT: return int16_t(-a);
  case ACT_SCROLL_LINERIGHT: return a;
  case ACT_SCROLL_LINEUP: return int16_t(-b);
  default: return b;
  }
}

// Focus into the first (2816) or last (2817) field of a row, entered from outside.
uint16_t enterRow(FORMOBJ *row, uint16_t action, bool notHandledIsOk) {
  uint16_t r = moveFocus(row, nullptr, action);
  if (r == FMERR_NOTHANDLED2) return notHandledIsOk ? 0 : uint16_t(FMERR_NOMOVE);
  return r;
}

uint16_t toEnd(FORMRECORD *cur, bool last) {
  uint16_t r = FRmoveRecord(&cur->obj, cur->link, 0, last ? FRM_LAST : FRM_FIRST, 0);
  if (r == ENGERR_BOF || r == ENGERR_EOF) r = 0;
  if (r) return r;
  FORMOBJ *row = last ? FRlastFilledCopy(&cur->obj) : FMobj(headOf(cur));
  return enterRow(row, last ? ACT_PREV_FIELD : ACT_NEXT_FIELD, true);
}

} // namespace

extern "C" {

uint16_t FRmoveRecord(FORMOBJ *record, TABLELINK *link, int16_t distance, uint16_t flags, uint16_t refocus) {
  if (!FRisRecord(record) || !link) return 0;
  FORMRECORD *rec = FRrecord(record);
  FORMMGR *d = docOf(rec);
  void *active = activeObject(d);
  FORMOBJ *container = FRfindRecordContainer(record);
  bool locked = link->state & RS_LOCKED;
  void *current = currentObject(d);
  bool editing = current && FOisFormObj(current) && (FMobj(current)->selFlags & SEL_EDITING);
  if (distance > 0 && !(link->state & (RS_CHANGED | RS_LOCKED)) &&
      (showsNoRecord(rec) || (link->state & RS_EOF)) && !editing)
    return ENGERR_EOF;
  if ((link->state & RS_SNAPSHOT) || (link->mode & LM_REFRESHPENDING)) return FMERR_INREFRESH;
  if (locked) {
    int16_t before = link->currentRow;
    if (uint16_t e = FDMleaveRecord(d, record, link, 0, nullptr)) return e;
    if (FORMOBJ *now = FRrecordOfCurrentRow(record)) rec = FRrecord(now);
    if (distance == 1 && (link->currentRow != before || (link->flags2 & (TL2_MOVEDAFTER | TL2_MOVEDBEFORE))))
      return 0;
  }
  int32_t target = int32_t(rec->row) + distance;
  int32_t rows = link->rowCount ? link->rowCount : 1;
  FORMOBJ *activeRecord =
      active ? (FRisRecord(active) ? FMobj(active) : FRfindRecord(FMobj(active))) : nullptr;
  if (active && container && FRfindRecordContainer(activeRecord) == container &&
      ((distance > 0 && target < rows) || (distance < 0 && target >= 0)))
    return focusTo(d, FRobjectInRow(FMobj(active), int16_t(target)), JOVMR_ORDINARY);
  // The container takes the focus while the link moves; one that cannot
  // take the focus leaves it where it is, and the move goes on without it.
  bool moved = false;
  if (container && (container->head.stateFlags & SF_HASFOCUS)) {
    focusTo(d, container, JOVMR_ORDINARY);
    moved = currentObject(d) == container;
  }
  uint16_t mflags = moveFlags(flags, distance);
  uint16_t r = 0;
  if (!FRscrollTableByOne(container, &rec->obj, link, distance)) {
    bool had = link->flags2 & TL2_READONLY;
    if (distance > 1) link->flags2 |= TL2_READONLY;
    int32_t row = (mflags & (MV_LAST | MV_EOF)) ? rows - 1 : rec->row;
    r = FMdocumentMoveRecord(d, &rec->obj, link, row, distance, mflags);
    if (distance > 1) restoreFlags2(link, TL2_READONLY, had);
  }
  if (auto refresh = d ? Rs2Slot<RS2_REFRESH>(d->head.cls, SLOT_Form_refresh) : nullptr) refresh(d);
  if (container) FDMdeferRedraw(container, FDMDEFER_HORZ, 1);
  uint16_t focus = 0;
  if (refocus && moved)
    focus = refocusRow(d, active, link);
  else if (refocus)
    FMnotifyVtupleMoved(&rec->obj, link);
  return focus ? focus : r;
}

int FRfieldMoveAction(FORMOBJ *record, uint16_t action, uint16_t forward, uint16_t *result) {
  if (result) *result = 0;
  if (!FRisRecord(record)) return 0;
  FORMRECORD *r = FRrecord(record);
  FORMOBJ *container = FRfindRecordContainer(record);
  FORMMGR *d = docOf(r);
  if (r->link && r->link->regionRow != -1)
    if (FORMOBJ *shown = FRcopyWithRow(record, r->link->regionRow)) FRselectRow(shown, 0);
  FORMOBJ *cur = FRrecordOfCurrentRow(record);
  if (!cur) cur = record;
  void *focus = currentObject(d);
  if (focus && focus != cur && !inside(focus, cur)) focus = nullptr;
  uint16_t out = 0;
  if ((action == ACT_NEXT_FIELD || action == ACT_PREV_FIELD) && container && currentObject(d) == container) {
    out = moveFocus(cur, nullptr, action);
    if (out != FMERR_NOTHANDLED2) {
      if (result) *result = out;
      return 1;
    }
  }
  if (!focus) return 1;
  out = moveFocus(cur, focus, action);
  if (out == FMERR_NOTHANDLED2) {
    bool table = FOisKind(container, CID_TABLEFRAME);
    if (table) {
      bool sideways = action == ACT_MOVE_LEFT || action == ACT_MOVE_RIGHT || action == ACT_NEXT_FIELD ||
                      action == ACT_PREV_FIELD || action == ACT_FIELD_LEFT || action == ACT_FIELD_RIGHT;
      bool vertical = action == ACT_MOVE_UP || action == ACT_MOVE_DOWN || action == ACT_FIELD_UP ||
                      action == ACT_FIELD_DOWN;
      if (vertical) return 0;
      if (!sideways) {
        uint16_t c = moveFocus(container, cur, action);
        if (c == FMERR_NOTHANDLED2) return 0;
        if (result) *result = c;
        return 1;
      }
    } else if (container) {
      uint16_t c = moveFocus(container, cur, action);
      if (c != FMERR_NOTHANDLED2) {
        if (result) *result = c;
        return 1;
      }
      int16_t last = int16_t((r->link && r->link->rowCount ? r->link->rowCount : 1) - 1);
      int16_t row = FRrecord(cur)->row;
      if (action != ACT_NEXT_FIELD && action != ACT_PREV_FIELD && row != 0 && row != last) return 1;
    }
    out = FRstepToNeighbourRow(cur, forward);
  }
  if (result) *result = out;
  return 1;
}

uint16_t FRstepToNeighbourRow(FORMOBJ *copy, uint16_t forward) {
  if (!FRisRecord(copy)) return 0;
  FORMRECORD *r = FRrecord(copy);
  TABLELINK *l = r->link;
  FORMMGR *d = docOf(r);
  int16_t last = int16_t((l && l->rowCount ? l->rowCount : 1) - 1);
  bool atEdge = forward ? (r->row >= last || (l && (l->state & RS_LOCKED))) : r->row <= 0;
  FORMOBJ *target = nullptr;
  uint16_t action = 0;
  if (atEdge) {
    if (uint16_t e = focusTo(d, copy, JOVMR_ORDINARY)) return e;
    bool wasPastEnd = l && (l->state & RS_EOF);
    FORMOBJ *container = FRfindRecordContainer(copy);
    action = FDMDOACTION(d, container ? static_cast<void *>(container) : copy,
                         forward ? ACT_NEXT_RECORD : ACT_PREV_RECORD);
    if (forward && action == ENGERR_EOF && !wasPastEnd && l && !(l->flags2 & TL2_READONLY)) action = 0;
    target = FRactiveRecordCopy(copy);
    if (action) forward = !forward;
  } else {
    target = FRcopyWithRow(copy, int16_t(r->row + (forward ? 1 : -1)));
  }
  uint16_t entry = target ? moveFocus(target, nullptr, forward ? ACT_NEXT_FIELD : ACT_PREV_FIELD) : 0;
  if (entry == FMERR_NOTHANDLED2) entry = 0;
  return action ? action : entry;
}

int FRrecordAction(FORMOBJ *record, EVENTPACKET *packet) {
  if (!FRisRecord(record) || !packet) return 0;
  FORMOBJ *curObj = FRrecordOfCurrentRow(record);
  if (!curObj) return 0;
  FORMRECORD *cur = FRrecord(curObj);
  FORMOBJ *container = FRfindRecordContainer(curObj);
  FORMMGR *d = docOf(cur);
  if (d) d->docFlags2 &= uint16_t(~kRunStateStop);
  if (!cur->link) return 0;
  uint16_t code = packet->u.action.code, status = 0;
  int16_t rows = int16_t(cur->link->rowCount ? cur->link->rowCount : 1);
  switch (code) {
  case ACT_MOVE_LEFT:
  case ACT_MOVE_UP:
  case ACT_MOVE_BACK3:
  case ACT_PREV_FIELD:
  case ACT_FIELD_UP:
  case ACT_FIELD_LEFT:
    if (!FRfieldMoveAction(curObj, code, 0, &status)) return 0;
    break;
  case ACT_MOVE_RIGHT:
  case ACT_MOVE_DOWN:
  case ACT_MOVE_FWD3:
  case ACT_NEXT_FIELD:
  case ACT_FIELD_DOWN:
  case ACT_FIELD_RIGHT:
    if (!FRfieldMoveAction(curObj, code, 1, &status)) return 0;
    break;
  case ACT_MOVE_WORDLEFT:
  case ACT_MOVE_HOME:
  case ACT_FIELD_FIRST: status = enterRow(curObj, ACT_NEXT_FIELD, false); break;
  case ACT_MOVE_WORDRIGHT:
  case ACT_MOVE_END:
  case ACT_FIELD_LAST: status = enterRow(curObj, ACT_PREV_FIELD, false); break;
  case ACT_MOVE_LINESTART:
  case ACT_MOVE_LINEEND:
    status = moveFocus(container, curObj, code);
    if (status == FMERR_NOTHANDLED2) return 0;
    break;
  case ACT_MOVE_TOP:
  case ACT_TOP_RECORD: status = toEnd(cur, false); break;
  case ACT_MOVE_BOTTOM:
  case ACT_BOTTOM_RECORD: status = toEnd(cur, true); break;
  case ACT_MOVE_PAGETOP: status = enterRow(FMobj(headOf(cur)), ACT_NEXT_FIELD, false); break;
  case ACT_MOVE_PAGEBOTTOM: status = enterRow(FRlastFilledCopy(curObj), ACT_PREV_FIELD, false); break;
  case ACT_SCROLL_LINELEFT:
  case ACT_SCROLL_LINERIGHT:
  case ACT_SCROLL_LINEUP:
  case ACT_SCROLL_LINEDOWN:
    if (!FOisKind(container, CID_MULTIRECORD)) return 0;
    status = FRmoveRecord(curObj, cur->link, multirecordDistance(container, code), 0, 1);
    break;
  case ACT_NEXT_RECORD: status = FRmoveRecord(curObj, cur->link, 1, 0, 1); break;
  case ACT_PREV_RECORD: status = FRmoveRecord(curObj, cur->link, -1, 0, 1); break;
  case ACT_NEXT_SET:
  case ACT_NEXT_SET10: status = FRmoveRecord(curObj, cur->link, rows, 0, 1); break;
  case ACT_PREV_SET:
  case ACT_PREV_SET10: status = FRmoveRecord(curObj, cur->link, int16_t(-rows), 0, 1); break;
  case ACT_FIRST_RECORD: status = FRmoveRecord(curObj, cur->link, 0, FRM_FIRST, 1); break;
  case ACT_LAST_RECORD: status = FRmoveRecord(curObj, cur->link, 0, FRM_LAST, 1); break;
  case ACT_RECORD_NOTICE: {
    auto *l = static_cast<TABLELINK *>(packet->u.action.arg);
    FRresynchRecord(curObj, l ? l : cur->link); // its answer is no status
    break;
  }
  case ACT_NOTE_MOVED:
  case ACT_NOTE_CHANGED: break;
  default: return 0;
  }
  if (status) {
    if (d && (d->docFlags2 & kRunStateStop))
      packet->result = status;
    else
      FMerrorOnce(d, curObj, packet, status, JOVSEV_NOTICE);
  }
  return 1;
}

} // extern "C"
