// The TableFrame in data mode: its language events (action, may the focus
// arrive, focus arrived, click), its focus movement between the header,
// the rows and the fields of a row, the record moves and scrolling its
// actions turn into, rotating its columns, and going to a column or a row
// (properties 250 and 251).
//
// Rotating columns moves the focus on field by field until it stands in
// another column; the walk is bounded by the number of columns, so a row
// whose every move fails or stays in the column ends.
#include "fmactions.h"
#include "fmdatamode.h"
#include "fmevents.h"
#include "fmrecord.h"
#include "fmrefresh.h"
#include "tableframe_internal.h"
#include "tablelink.h"

#include <cvwform.h>

using namespace tf;

namespace {

// Answers focus and action events by trying the narrowest handler first: a focus move within the
// frame, then the Record's own action, then a record move, scroll or column rotation, and at last
// the event's parent. FMEVENT results tie the steps together, since FMERR_NOTHANDLED2 means "try
// the next way" while any other value ends the search. Most moves go through TableFrame_moveFocus,
// which picks a row and lets that row's own slot find the field. TFgotoColumn and TFgotoRow use
// the same helpers from outside the event path.
enum : uint16_t {
  kNextField = 2816,
  kPrevField = 2817,
  kRotate = 2829,
  kMoveTo = 2,          // JOVMOVETO reason of a move to an object
  kMoveClick = 1,       // JOVMOVETO reason of a click
  kNavFromRow = 0x0010, // focusMoveFlags: entering a frame goes to the current row
  // Tested in the table link's state, a different word from focusMoveFlags, so the equal value
  // above does not clash.
  kLinkRefreshing = 0x0010,
  kFocusInside = 0x2000, // stateFlags: the focus lies inside
  kPrevRecord = 3073,
  kNextRecord = 3072,
  kPrevSet = 3075,
  kNextSet = 3074,
};

// An object whose class has no such slot answers like one that declines, so callers need only one
// test for their fallback.
uint16_t moveFocusOf(void *object, void *from, uint16_t action) {
  auto mf = slotOf<FO_MOVEFOCUS>(object, FO_moveFocus);
  return mf ? mf(object, from, action) : uint16_t(FMERR_NOTHANDLED2);
}

FORMOBJ *currentRow(FORMTABLE *t) { return t->record ? FRrecordOfCurrentRow(&t->record->obj) : nullptr; }
FORMOBJ *lastFilled(FORMTABLE *t) { return t->record ? FRlastFilledCopy(&t->record->obj) : nullptr; }

// Makes "not handled" final for jumps to a first or last row. Without it, action() would go on to
// offer the same code to the Record.
uint16_t noMove(uint16_t r) { return r == FMERR_NOTHANDLED2 ? uint16_t(FMERR_NOMOVE) : r; }

bool inFrame(FORMOBJ *frame, void *o) { return o && FDMisContainerOf(frame, o); }

// Keeps the focus in the same field while changing rows: the active object's record is found, and
// its counterpart in the given row gets the focus. With the focus outside the frame or in no
// record, or with no counterpart, it answers "not handled" and the caller chooses a field itself.
uint16_t toCounterpart(FORMMGR *d, FORMOBJ *frame, FORMOBJ *row) {
  void *active = d ? d->activeObject : nullptr;
  FORMOBJ *from = inFrame(frame, active) ? FRfindRecord(FMobj(active)) : nullptr;
  void *there = from && row ? FOcorrespondingObject(from, row, active) : nullptr;
  return there ? JOVMOVETO(d, there, kMoveTo) : uint16_t(FMERR_NOTHANDLED2);
}

// Forward follows the copy chain, while backward looks for the copy holding the previous row
// number, so from row 3 it seeks row 2. Row 0, or a missing neighbour, answers "not handled" so
// that the focus can leave the frame.
uint16_t stepThroughCopies(FORMTABLE *t, FORMRECORD *from, uint16_t action) {
  if (action == kNextField) {
    FORMRECORD *next = from->nextCopy;
    return next ? moveFocusOf(next, nullptr, kNextField) : uint16_t(FMERR_NOTHANDLED2);
  }
  if (from->row <= 0) return FMERR_NOTHANDLED2;
  FORMOBJ *prev = FRcopyWithRow(&t->record->obj, int16_t(from->row - 1));
  return prev ? moveFocusOf(prev, nullptr, kPrevField) : uint16_t(FMERR_NOTHANDLED2);
}

uint16_t enterFrame(FORMTABLE *t, FORMMGR *d, uint16_t action) {
  // With this flag the current row is entered directly, and the header is passed over in both
  // directions.
  if (d && (d->focusMoveFlags & kNavFromRow)) {
    FORMOBJ *row = currentRow(t);
    return row ? moveFocusOf(row, nullptr, action) : uint16_t(FMERR_NOTHANDLED2);
  }
  // Only a forward move tries the header first; if it does not accept the focus, the Record is
  // next.
  if (action == kNextField)
    if (FORMOBJ *h = attachedHeader(t))
      if (moveFocusOf(h, nullptr, kNextField) == 0) return 0;
  return t->record ? moveFocusOf(t->record, nullptr, action) : uint16_t(FMERR_NOTHANDLED2);
}

uint16_t TableFrame_moveFocus(void *self, void *from, uint16_t action) {
  FORMOBJ *frame = FMobj(self);
  FORMTABLE *t = TFtable(self);
  FORMMGR *d = docOf(self);
  // The action is mapped before the switch, so the case labels apply to the mapped code, not to
  // the one the caller passed.
  action = FOmapNavAction(action);
  FORMOBJ *row = currentRow(t);
  switch (action) {
  case 2048:
  case 2049:
  case 2050:
  case 2051:
  case 2818:
  case 2819: return FMERR_NOTHANDLED2;
  case 2054:
  case 2821: return row ? moveFocusOf(row, nullptr, kNextField) : uint16_t(FMERR_NOTHANDLED2);
  case 2055:
  case 2822: return row ? moveFocusOf(row, nullptr, kPrevField) : uint16_t(FMERR_NOTHANDLED2);
  case 2056:
    // The same field in row 0 is preferred; when there is none, the fall through enters the Record
    // forwards.
    if (d && inFrame(frame, d->activeObject))
      if (FORMOBJ *there = FRobjectInRow(FMobj(d->activeObject), 0)) return JOVMOVETO(d, there, kMoveTo);
    [[fallthrough]];
  case 2058:
  case 2060:
  case 3105: return t->record ? noMove(moveFocusOf(t->record, nullptr, kNextField)) : uint16_t(FMERR_NOMOVE);
  case 2057:
    if (d && inFrame(frame, d->activeObject) && lastFilled(t)) {
      uint16_t r = toCounterpart(d, frame, lastFilled(t));
      // A refusal other than "not handled" is returned as it is, so a failed move to the
      // counterpart is not followed by a second attempt at another field.
      if (r != FMERR_NOTHANDLED2) return r;
    }
    [[fallthrough]];
  case 2059:
  case 2063:
  case 3106: {
    FORMOBJ *last = lastFilled(t);
    return last ? noMove(moveFocusOf(last, nullptr, kPrevField)) : uint16_t(FMERR_NOMOVE);
  }
  // Enters the last filled row forwards, where the case above enters it backwards; the row is the
  // same, the end of it differs.
  case 2061: {
    FORMOBJ *last = lastFilled(t);
    return last ? noMove(moveFocusOf(last, nullptr, kNextField)) : uint16_t(FMERR_NOMOVE);
  }
  case 2062: return t->record ? noMove(moveFocusOf(t->record, nullptr, kPrevField)) : uint16_t(FMERR_NOMOVE);
  case kNextField:
  case kPrevField:
    // No starting object means the focus comes from outside. A start in one of this frame's own
    // rows, recognised by the chain head, steps to the neighbouring row; any other start leads
    // into the Record.
    if (!from) return enterFrame(t, d, action);
    if (FRisRecord(from) && FRrecord(from)->chainHead == t->record)
      return stepThroughCopies(t, FRrecord(from), action);
    return t->record ? moveFocusOf(t->record, nullptr, action) : uint16_t(FMERR_NOTHANDLED2);
  default: return callParent<FO_MOVEFOCUS>(FO_moveFocus, self, from, action);
  }
}

// ---- events ----------------------------------------------------------------------------------

uint32_t store(EVENTPACKET *p, uint32_t r) { return p->result = r; }

// Moves the focused column to the last place. With the focus in column 2 of 4, the walk first
// looks for a field outside column 2, then column 2 is moved to position 4. No focused column, the
// last column or no Record passes the event up.
uint32_t rotate(FORMOBJ *frame, FORMMGR *d, EVENTPACKET *p) {
  FORMTABLE *t = TFtable(frame);
  void *focus = d ? d->activeObject : nullptr;
  int n = focus ? TFcolumnOfObject(frame, focus) : 0;
  if (!n || n == t->columnCount || !t->record) return Rs2PassEventUp(frame, p);
  p->u.action.code = kNextField;
  for (uint16_t i = 0; i < t->columnCount; ++i) {
    // Cleared for each step, because a result left in the packet would be taken as a failed move
    // and end the walk.
    p->result = 0;
    if (!FRrecordAction(&t->record->obj, p) || p->result) break;
    if (!d->activeObject || TFcolumnOfObject(frame, d->activeObject) != n) break;
  }
  // The packet was borrowed for the field moves, so its own code is put back. The column is moved
  // even if the walk ended without leaving it.
  p->u.action.code = kRotate;
  TFmoveColumn(frame, uint16_t(n), t->columnCount);
  return store(p, 0);
}

uint32_t action(FORMOBJ *frame, EVENTPACKET *p) {
  FORMTABLE *t = TFtable(frame);
  FORMMGR *d = docOf(frame);
  uint16_t code = p->u.action.code;
  // These codes are offered as focus moves before the Record sees them, and any definite answer,
  // including a refusal, settles the event.
  if ((code >= 2054 && code <= 2063) || code == 2821 || code == 2822) {
    uint16_t r = TableFrame_moveFocus(frame, nullptr, code);
    if (r != FMERR_NOTHANDLED2) return store(p, r);
  }
  // Either a nonzero return or a result in the packet means the Record has dealt with the action;
  // both must be clear before the frame's own handling starts.
  if (t->record && (FRrecordAction(&t->record->obj, p) || p->result)) return p->result;
  void *target = p->target ? p->target : frame;
  switch (code) {
  case 2050:
  case 2066:
  case 2823: return store(p, FDMDOACTION(d, target, kPrevRecord));
  case 2051:
  case 2067:
  case 2824: return store(p, FDMDOACTION(d, target, kNextRecord));
  case 2070:
  case 2074: return store(p, FDMDOACTION(d, target, kPrevSet));
  case 2071:
  case 2075: return store(p, FDMDOACTION(d, target, kNextSet));
  case 2060:
  case 2061:
  case 2062:
  case 2063: return store(p, TableFrame_moveFocus(frame, currentRow(t), code));
  case 2064:
  case 2065:
    // The result is 0 even when the class has no scroll slot, so a scroll action does not travel
    // further up.
    if (auto s = slotOf<RS2_SCROLL>(frame, FO_scroll)) s(frame, code == 2064 ? 0x8000 : 0x8001, 0, 0, 0);
    return store(p, 0);
  case 2068:
  case 2072:
    if (auto s = slotOf<RS2_SCROLL>(frame, FO_scroll)) s(frame, 0x8002, 0, 0, 0);
    return store(p, 0);
  case 2069:
  case 2073:
    if (auto s = slotOf<RS2_SCROLL>(frame, FO_scroll)) s(frame, 0x8003, 0, 0, 0);
    return store(p, 0);
  case kRotate: return rotate(frame, d, p);
  default: return Rs2PassEventUp(frame, p);
  }
}

uint32_t canArrive(FORMOBJ *frame, EVENTPACKET *p) {
  FORMTABLE *t = TFtable(frame);
  TABLELINK *l = t->record ? t->record->link : nullptr;
  // The focus is refused while the link is refreshing; otherwise FDMbeforeMove decides, and its
  // answer becomes the event's result.
  if (l && (l->state & kLinkRefreshing)) return store(p, FMERR_INREFRESH);
  return store(p, FDMbeforeMove(docOf(frame), l, frame, 1));
}

uint32_t arrive(FORMOBJ *frame, EVENTPACKET *p) {
  // Only an arrival at the frame itself is passed on to the current row. An arrival at a field
  // inside has another target and must not be redirected. The outcome of the move is not reported.
  if (p->target == frame && (p->subKind == 1 || p->subKind == 2))
    if (FORMOBJ *row = currentRow(TFtable(frame))) moveFocusOf(row, nullptr, kNextField);
  return 0;
}

uint32_t click(FORMOBJ *frame, EVENTPACKET *p) {
  // A click that already has a result, or one while the focus lies inside, must not pull the focus
  // back to the frame.
  if (p->result || (frame->head.stateFlags & kFocusInside)) return 0;
  return JOVMOVETO(docOf(frame), frame, kMoveClick);
}

// Enters the focus method in the class's slot table during program start, through the constructor
// of the static object.
struct EventSlots {
  EventSlots() { TableFrameClass.slots[FO_moveFocus] = reinterpret_cast<RS2PROC>(TableFrame_moveFocus); }
} g_eventSlots;

} // namespace

extern "C" uint32_t FMevent_TableFrame(void *object, EVENTPACKET *p) {
  if (!object || !p || !isKindOf(object, CID_TABLEFRAME)) return 0;
  FORMOBJ *frame = FMobj(object);
  switch (p->eventId) {
  // An action that already carries a result is left alone, so the frame does not carry it out a
  // second time.
  case JOVEV_ACTION: return FMeventHasResult(0, 0, p) ? 0 : action(frame, p);
  case JOVEV_CANARRIVE: return canArrive(frame, p);
  case JOVEV_ARRIVE: return arrive(frame, p);
  case JOVEV_CLICK: return click(frame, p);
  default: return 0;
  }
}

extern "C" uint16_t TFgotoColumn(FORMOBJ *frame, uint16_t n) {
  FORMTABLE *t = TFtable(frame);
  FORMMGR *d = docOf(frame);
  FORMOBJ *row = currentRow(t);
  if (!row) return FMERR_NOACCESS;
  // Nothing moves when the focus is already in this column of the current row; the same column in
  // another row does not count.
  if (d && d->activeObject && FDMisContainerOf(row, d->activeObject) &&
      TFcolumnOfObject(frame, d->activeObject) == n)
    return 0;
  // This value remains when column n holds no child, or when none of its children handles the
  // move.
  uint16_t r = FMERR_BADVALUE;
  for (RS2OBJECT *c = row->head.firstChild; c; c = c->next) {
    if (TFcolumnOfObject(frame, c) != n) continue;
    // A child that can hold the focus gets it directly; other children are asked to pass it to
    // something inside them.
    uint16_t e = (FMobj(c)->foFlags & FOF_FOCUSOBJECT) ? JOVMOVETO(d, c, kMoveTo)
                                                       : moveFocusOf(c, nullptr, kNextField);
    if (e != FMERR_NOTHANDLED2) r = e;
  }
  return r;
}

extern "C" uint16_t TFgotoRow(FORMOBJ *frame, uint16_t n) {
  FORMTABLE *t = TFtable(frame);
  FORMMGR *d = docOf(frame);
  std::vector<FORMRECORD *> chain = recordChain(t);
  // Rows count from 1 along the record chain, so n = 1 is the Record itself and 0 is rejected
  // before the index n - 1 is formed.
  if (n < 1 || n > chain.size()) return FMERR_BADVALUE;
  FORMRECORD *row = chain[n - 1];
  if (d && d->activeObject && FDMisContainerOf(row, d->activeObject)) return 0;
  // Staying in the same field is tried first; only "not handled" leads to entering the row
  // forwards, and if that is not handled either, the caller gets FMERR_NOACCESS.
  uint16_t r = toCounterpart(d, frame, &row->obj);
  if (r != FMERR_NOTHANDLED2) return r;
  r = moveFocusOf(row, nullptr, kNextField);
  return r == FMERR_NOTHANDLED2 ? uint16_t(FMERR_NOACCESS) : r;
}
