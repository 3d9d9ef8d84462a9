// The opening and closing broadcasts of a running document, the question
// whether the focus may leave every object, the container-chain walks of
// focus movement and the focus moves by action code (first and last
// object, Tab and Shift+Tab with the remembered objects, group moves).
//
// A Tab move first tries the object the last Tab from here moved to (the
// remembered next object), then the container's own order; the object it
// reaches is remembered for the next Tab. Remembered objects are weak: one
// that was destroyed, or that belongs to another document, is not used.
//
// Answers: 0 moved; FMERR_NOMOVE nothing lies in that direction;
// FMERR_NOTSUPPORTED for the three-step moves; FMERR_NOTHANDLED
// the target does not take the focus; any other code is a
// refusal of an object on the way.
#include "focus_internal.h"

#include "cvwform.h"
#include "fmactions.h"
#include "fmdatamode.h"
#include "fmneighbours.h"
#include "fmservices.h"

namespace {

using namespace fmfocus;

bool toFirst(uint16_t a) {
  switch (a) {
  case ACT_MOVE_WORDLEFT:
  case ACT_MOVE_HOME:
  case ACT_MOVE_LINESTART:
  case ACT_MOVE_TOP:
  case ACT_MOVE_PAGETOP:
  case ACT_FIELD_FIRST: return true;
  default: return false;
  }
}

bool toLast(uint16_t a) {
  switch (a) {
  case ACT_MOVE_WORDRIGHT:
  case ACT_MOVE_END:
  case ACT_MOVE_LINEEND:
  case ACT_MOVE_BOTTOM:
  case ACT_MOVE_PAGEBOTTOM:
  case ACT_FIELD_LAST: return true;
  default: return false;
  }
}

uint16_t moveSlot(void *container, void *origin, uint16_t action) {
  auto move = Rs2Slot<FO_MOVEFOCUS>(Rs2Head(container)->cls, FO_moveFocus);
  return move ? move(container, origin, action) : uint16_t(FMERR_NOTHANDLED2);
}

FORMOBJ *formObj(void *o) { return o && !isDoc(o) && FOisFormObj(o) ? FMobj(o) : nullptr; }

// A remembered object that may still be moved to.
void *usable(FORMMGR *d, FORMOBJ *remembered) {
  return remembered && alive(remembered) && JOVdocumentOf(remembered) == d ? remembered : nullptr;
}

uint16_t fieldReason(FORMMGR *d) {
  return (d->runModeFlags & RMF_FIRSTFOCUS) ? JOVMR_FIRSTFOCUS : JOVMR_ORDINARY;
}

// Tab (next) and Shift+Tab (previous) from x.
uint16_t fieldMove(FORMMGR *d, void *x, uint16_t action) {
  bool next = action == ACT_NEXT_FIELD;
  if (!x) return moveSlot(d, nullptr, action);
  FORMOBJ *o = formObj(x);
  if (!o) return FOpassActionUp(x, nullptr, action);
  if (void *kept = usable(d, next ? o->rememberedNext : o->rememberedPrev)) {
    uint16_t r = JOVMOVETO(d, kept, fieldReason(d));
    if (r != FMERR_NOTHANDLED) return r;
  }
  bool hadKept = usable(d, next ? o->rememberedNext : o->rememberedPrev);
  uint16_t r = FOpassActionUp(x, nullptr, action);
  if (r || !alive(d) || !alive(o)) return r;
  void *reached = d->activeObject;
  if (next && !hadKept && reached != o && formObj(reached)) {
    o->rememberedNext = FMobj(reached);
    d->docFlags2 &= static_cast<uint16_t>(~DF2_FOCUSSTALE);
  } else if (!next && reached != o) {
    FDMrememberPrevious(o, reached);
  }
  return r;
}

uint16_t byAction(FORMMGR *d, uint16_t action, void *x) {
  if (toFirst(action) || toLast(action)) {
    void *p = x ? FOfindFocusContainer(x) : d;
    return moveSlot(p, nullptr, toFirst(action) ? ACT_NEXT_FIELD : ACT_PREV_FIELD);
  }
  if (action == ACT_MOVE_FWD3 || action == ACT_MOVE_BACK3) return FMERR_NOTSUPPORTED;
  if (action == ACT_NEXT_FIELD || action == ACT_PREV_FIELD) return fieldMove(d, x, action);
  return x ? FOpassActionUp(x, nullptr, action) : moveSlot(d, nullptr, action);
}

// Delivers the open or close event to the document with the broadcast
// flag set, then clears the selection.
uint16_t broadcast(FORMMGR *d, uint16_t eventId) {
  uint16_t was = d->focusMoveFlags & JOVDF_BROADCAST;
  d->focusMoveFlags |= JOVDF_BROADCAST;
  EVENTPACKET p;
  Rs2InitEventPacket(&p);
  uint16_t r = FMCALLMETHOD(d, eventId, &p);
  if (!alive(d)) return r;
  FMclearSelection(d);
  if (!was) d->focusMoveFlags &= static_cast<uint16_t>(~JOVDF_BROADCAST);
  return r;
}

} // namespace

extern "C" {

uint16_t JOVOPENALL(FORMMGR *d) {
  if (!d) return 0;
  FMerrorFrameBegin(d);
  uint16_t r = broadcast(d, JOVEV_OPEN);
  if (alive(d)) FMerrorFrameEnd(d);
  return r;
}

uint16_t JOVCLOSEALL(FORMMGR *d) { return d ? broadcast(d, JOVEV_CLOSE) : 0; }

uint16_t FDMmoveByAction(FORMMGR *d, uint16_t action, void *x) {
  if (!d) return 0;
  if (!x) x = d->activeObject;
  if (x && !alive(x)) x = nullptr;
  bool group = action == ACT_NEXT_GROUP || action == ACT_PREV_GROUP;
  uint16_t was = d->focusMoveFlags & JOVDF_MOVEMARKER;
  if (group) d->focusMoveFlags |= JOVDF_MOVEMARKER;
  uint16_t r = byAction(d, action, x);
  if (group && !was && alive(d)) d->focusMoveFlags &= static_cast<uint16_t>(~JOVDF_MOVEMARKER);
  return r == FMERR_NOTHANDLED2 ? uint16_t(FMERR_NOMOVE) : r;
}

void FDMrememberPrevious(void *from, void *to) {
  FORMOBJ *o = formObj(from);
  if (!o || !formObj(to)) return;
  void *row = FDMrowContainerOf(from);
  if (!row || row != FDMrowContainerOf(to)) return;
  o->rememberedPrev = FMobj(to);
  if (FORMMGR *d = JOVdocumentOf(from)) d->docFlags2 &= static_cast<uint16_t>(~DF2_FOCUSSTALE);
}

void *FDMrecordOf(void *object) {
  for (void *c = up(object); c && !isDoc(c); c = up(c))
    if (FOisKind(c, CID_RECORD)) return c;
  return nullptr;
}

void *FDMrowContainerOf(void *object) {
  for (void *c = up(object); c && !isDoc(c); c = up(c))
    if (FOisKind(c, CID_RECORD) || FOisKind(c, CID_CELL)) return c;
  return nullptr;
}

int FDMisContainerOf(const void *a, const void *p) { return a && p && a != p && Rs2IsObjectWithin(a, p, 0); }

} // extern "C"
