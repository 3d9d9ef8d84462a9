// Focus movement in a running document: JOVMOVETO and the six steps it is
// built from (can-depart, can-arrive, depart, arrive, set-focus and
// remove-focus along the container chains of the two objects).
//
// The active object is set only by the arrive chain (each container in
// turn, the target last) and reset by the depart chain (to the document,
// then to the innermost container still arrived). Any object on the way
// refuses a move by answering an event with a non-zero result; the move
// ends at once with that answer, objects already departed stay departed.
//
// Superseding: a forced move (JOVMR_FORCED) raises the document's move
// sequence counter first. Every step reads the counter when it starts and
// compares it after each event it delivers; a change ends the step with
// FMERR_FOCUSREFUSED. A handler may also destroy the object it
// was sent to, or the whole document: after every delivery a step first
// checks that the document and the object are still alive and, when one is
// gone, ends with FMERR_FOCUSREFUSED without touching either again.
//
// Answers: 0 the move or step succeeded; FMERR_NOTHANDLED the
// target or a container does not accept the focus; FMERR_FOCUSREFUSED the
// move was superseded; any other code is a refusal of an object.
#include "focus_internal.h"

#include "cvwform.h"
#include "fmdesign.h"
#include "fmeditor.h"
#include "fmservices.h"
#include "fmhooks.h"

#include <windows.h>

namespace fmfocus {

bool isDoc(const void *o) { return o && (Rs2Head(o)->objFlags & OF_DOCUMENT); }
void *up(const void *o) {
  RS2OBJECT *c = o ? Rs2Head(o)->container : nullptr;
  return c == o ? nullptr : c;
}
bool has(const void *o, uint16_t bit) { return Rs2Head(o)->stateFlags & bit; }
void set(void *o, uint16_t bit) { Rs2Head(o)->stateFlags |= bit; }
void clear(void *o, uint16_t bit) { Rs2Head(o)->stateFlags &= static_cast<uint16_t>(~bit); }
bool alive(const void *o) { return Rs2IsLiveObject(o); }

Move::Move(FORMMGR *document) : d(document), seq(document ? document->moveSequence : 0) {}
bool Move::superseded() const { return !alive(d) || d->moveSequence != seq; }
bool Move::broken(const void *x) const { return !alive(d) || (x && !alive(x)); }

uint32_t deliver(void *x, uint16_t eventId, EVENTPACKET *step) {
  EVENTPACKET p = *step;
  p.result = 0;
  FMCALLMETHOD(x, eventId, &p);
  step->result = p.result;
  return p.result;
}

uint32_t Move::deliver(void *x, uint16_t eventId, EVENTPACKET *step) const {
  void *above = up(x);
  bool wasActive = d && d->activeObject == x;
  uint32_t r = fmfocus::deliver(x, eventId, step);
  if (wasActive && alive(d) && !alive(x) && (!d->activeObject || d->activeObject == x)) {
    d->activeObject = d;
    for (void *c = above; c && alive(c); c = up(c))
      if (has(c, JOVSF_ARRIVED)) {
        d->activeObject = c;
        break;
      }
  }
  return r;
}

} // namespace fmfocus

using namespace fmfocus;

namespace {

uint16_t low(uint32_t r) { return static_cast<uint16_t>(r & 0xFFFF); }

// The document whose counter a step reads: target's document, else from's.
FORMMGR *stepDocument(void *target, void *from) {
  FORMMGR *d = JOVdocumentOf(target);
  return d ? d : JOVdocumentOf(from);
}

uint16_t canArrive(const Move &m, void *x, void *common, EVENTPACKET *packet) {
  if (!x || x == common) return 0;
  if (m.superseded()) return FMERR_FOCUSREFUSED;
  if (uint16_t r = canArrive(m, up(x), common, packet)) return r;
  if (m.broken(x)) return FMERR_FOCUSREFUSED;
  if (!JOVacceptsFocus(x)) return FMERR_NOTHANDLED;
  uint16_t r = low(m.deliver(x, JOVEV_CANARRIVE, packet));
  if (r) return r;
  return m.superseded() ? uint16_t(FMERR_FOCUSREFUSED) : uint16_t(0);
}

// Each container of x from the outermost below common, then x, arrives.
uint16_t arrive(const Move &m, void *x, void *common, EVENTPACKET *packet) {
  if (!x || x == common) return 0;
  if (m.superseded()) return FMERR_FOCUSREFUSED;
  // A container whose arrival was disturbed (another object became active)
  // leaves its children alone: arriving them would put two paths in focus.
  if (uint16_t r = arrive(m, up(x), common, packet)) return r;
  if (m.superseded() || m.broken(x)) return FMERR_FOCUSREFUSED;
  set(x, JOVSF_ARRIVED);
  m.d->activeObject = x;
  m.deliver(x, JOVEV_ARRIVE, packet);
  if (m.broken(x) || m.d->activeObject != x || m.superseded()) return FMERR_FOCUSREFUSED;
  if (JOVwindowHasFocus(m.d)) JOVSETFOCUS(x, nullptr, 0);
  return 0;
}

// Step 1 of the depart chain for x: remove-focus. 0 or the answer.
uint16_t removeFocusStep(const Move &m, void *x) {
  if (JOVwindowHasFocus(m.d) && has(x, JOVSF_KEYFOCUS) && !has(x, JOVSF_REMOVINGFOCUS)) {
    set(x, JOVSF_REMOVINGFOCUS);
    EVENTPACKET p;
    Rs2InitEventPacket(&p);
    uint16_t r = low(m.deliver(x, JOVEV_REMOVEFOCUS, &p));
    if (m.broken(x)) return FMERR_FOCUSREFUSED;
    clear(x, JOVSF_REMOVINGFOCUS);
    if (!r && m.superseded()) r = FMERR_FOCUSREFUSED;
    if (r) return r;
  }
  // Whether told or not (the window may not hold the focus), the object no
  // longer has the keyboard focus once it departs: a later arrival must
  // give it set-focus again.
  clear(x, JOVSF_KEYFOCUS);
  return 0;
}

// Step 2: depart, for an arrived object. 0 or the answer.
uint16_t departStep(const Move &m, void *x, EVENTPACKET *packet) {
  if (!has(x, JOVSF_ARRIVED) || has(x, JOVSF_DEPARTING)) return 0;
  set(x, JOVSF_DEPARTING);
  clear(x, JOVSF_RETARGETED);
  uint16_t r = low(m.deliver(x, JOVEV_DEPART, packet));
  if (m.broken(x)) return FMERR_FOCUSREFUSED;
  clear(x, JOVSF_DEPARTING);
  if (r) {
    if (JOVwindowHasFocus(m.d)) JOVSETFOCUS(x, nullptr, 0);
    return r;
  }
  if (m.superseded()) {
    if (has(x, JOVSF_RETARGETED)) {
      if (JOVwindowHasFocus(m.d)) JOVSETFOCUS(x, nullptr, 0);
    } else if (!has(x, JOVSF_KEYFOCUS)) {
      clear(x, JOVSF_ARRIVED);
    }
    return FMERR_FOCUSREFUSED;
  }
  clear(x, JOVSF_ARRIVED);
  m.d->activeObject = m.d;
  for (void *c = up(x); c; c = up(c))
    if (has(c, JOVSF_ARRIVED)) {
      m.d->activeObject = c;
      break;
    }
  return 0;
}

// Design mode: the move selects the target instead.
uint16_t selectInstead(FORMMGR *d, void *target) {
  FOBSELECTALL(d, 0, 0);
  if (target && !isDoc(target))
    if (auto select = Rs2Slot<FO_SELECT>(Rs2Head(target)->cls, FO_select)) select(target, 3);
  return 0;
}

// The value being edited in a field that is left goes into the record
// before the can-depart methods run, so that they see what the user typed
// (a method refusing an empty name sees the name emptied). A value the
// field refuses keeps the focus there, as the built-in step would.
uint16_t commitEdit(void *from, uint16_t reason) {
  if (reason == JOVMR_ROWMOVE || !FOisKind(from, CID_FIELD)) return 0;
  return FFcanDepart(FMobj(from), 1);
}

uint16_t moveSteps(const Move &m, void *from, void *target, uint16_t reason) {
  FORMMGR *d = m.d;
  if (d->docFlags & DF_DESIGNMODE) return selectInstead(d, target);
  if (from && from == target) {
    set(from, JOVSF_RETARGETED);
    if (JOVwindowHasFocus(d)) JOVSETFOCUS(from, nullptr, 0);
    return 0;
  }
  for (void *x = target; x; x = up(x))
    if (!JOVacceptsFocus(x)) return FMERR_NOTHANDLED;
  void *common = from && target ? JOVCOMMONCONTAINER(from, target) : nullptr;
  if (from) {
    if (uint16_t r = JOVCANDEPART(from, common, target, reason)) return r;
    if (m.superseded()) return FMERR_FOCUSREFUSED;
  }
  if (target) {
    if (uint16_t r = JOVCANARRIVE(target, common, reason)) return r;
    if (m.superseded()) return FMERR_FOCUSREFUSED;
  }
  if (void *active = d->activeObject) {
    if (!alive(active)) return FMERR_FOCUSREFUSED;
    if (!isDoc(active) && FOisFormObj(active)) FMobj(active)->selFlags &= static_cast<uint16_t>(~SEL_CURRENT);
    if (uint16_t r = JOVDEPART(active, common, target, reason)) return r;
    if (m.superseded()) return FMERR_FOCUSREFUSED;
  }
  if (!target) return 0;
  JOVARRIVE(target, common, reason);
  // A target that did not arrive (a handler moved the focus elsewhere, or
  // destroyed it) is no success, superseded by a forced move or not.
  if (m.broken(target) || !has(target, JOVSF_ARRIVED)) return FMERR_FOCUSREFUSED;
  return 0;
}

} // namespace

extern "C" {

int JOVacceptsFocus(const void *object) {
  return object && (isDoc(object) || (Rs2Head(object)->objFlags & OF_HITOUTSIDEDESIGN));
}

int JOVwindowHasFocus(FORMMGR *document) {
  return document && document->window && GetFocus() == reinterpret_cast<HWND>(document->window);
}

uint16_t JOVMOVETO(FORMMGR *d, void *target, uint16_t reason) {
  if (auto hook = fmhook::JOVMOVETO) return hook(d, target, reason);
  if (!d || !alive(d)) return FMERR_FOCUSREFUSED;
  if (target && (!alive(target) || JOVdocumentOf(target) != d)) return FMERR_NOTHANDLED;
  if (reason == JOVMR_FORCED) ++d->moveSequence;
  Move m(d);
  void *from = d->activeObject;
  if (from && !alive(from)) from = nullptr;
  FMGETDC(d);
  uint16_t r = moveSteps(m, from, target, reason);
  if (alive(d)) FMRELEASEDC(d);
  return r;
}

uint16_t JOVCANDEPART(void *from, void *common, void *target, uint16_t reason) {
  FORMMGR *d = stepDocument(target, from);
  if (!from || !d) return 0;
  if (uint16_t r = commitEdit(from, reason)) return r;
  Move m(d);
  EVENTPACKET p;
  Rs2InitMovePacket(&p, reason, target ? target : JOVdocumentOf(from));
  for (void *x = from; x && x != common; x = up(x)) {
    uint16_t r = low(m.deliver(x, JOVEV_CANDEPART, &p));
    if (r || m.superseded()) return r;
    if (m.broken(x)) return FMERR_FOCUSREFUSED;
  }
  return 0;
}

uint16_t JOVCANARRIVE(void *target, void *common, uint16_t reason) {
  FORMMGR *d = JOVdocumentOf(target);
  if (!target || !d) return 0;
  Move m(d);
  EVENTPACKET p;
  Rs2InitMovePacket(&p, reason, target);
  return canArrive(m, target, common, &p);
}

uint16_t JOVDEPART(void *from, void *common, void *target, uint16_t reason) {
  FORMMGR *d = JOVdocumentOf(from);
  if (!from || !d) return 0;
  Move m(d);
  EVENTPACKET p;
  Rs2InitMovePacket(&p, reason, target ? target : d);
  for (void *x = from; x && x != common;) {
    if (uint16_t r = removeFocusStep(m, x)) return r;
    if (uint16_t r = departStep(m, x, &p)) return r;
    x = up(x);
  }
  return 0;
}

uint16_t JOVARRIVE(void *target, void *common, uint16_t reason) {
  FORMMGR *d = JOVdocumentOf(target);
  if (!target || !d) return 0;
  Move m(d);
  EVENTPACKET p;
  Rs2InitMovePacket(&p, reason, target);
  return arrive(m, target, common, &p);
}

uint16_t JOVSETFOCUS(void *x, void *stop, uint16_t) {
  if (!x || x == stop || !alive(x) || has(x, JOVSF_KEYFOCUS)) return 0;
  JOVSETFOCUS(up(x), stop, 0);
  if (!alive(x)) return FMERR_FOCUSREFUSED;
  if (!has(x, JOVSF_ARRIVED) || has(x, JOVSF_KEYFOCUS) || has(x, JOVSF_DEPARTING) ||
      has(x, JOVSF_SETTINGFOCUS))
    return 0;
  set(x, JOVSF_KEYFOCUS | JOVSF_SETTINGFOCUS);
  EVENTPACKET p;
  Rs2InitEventPacket(&p);
  uint16_t r = low(Move(JOVdocumentOf(x)).deliver(x, JOVEV_SETFOCUS, &p));
  if (alive(x)) clear(x, JOVSF_SETTINGFOCUS);
  return r;
}

uint16_t JOVREMOVEFOCUS(void *x, void *stop) {
  for (; x && x != stop && alive(x); x = up(x)) {
    if (!has(x, JOVSF_KEYFOCUS) || has(x, JOVSF_REMOVINGFOCUS)) continue;
    set(x, JOVSF_REMOVINGFOCUS);
    EVENTPACKET p;
    Rs2InitEventPacket(&p);
    Move(JOVdocumentOf(x)).deliver(x, JOVEV_REMOVEFOCUS, &p);
    if (!alive(x)) return FMERR_FOCUSREFUSED;
    clear(x, JOVSF_REMOVINGFOCUS | JOVSF_KEYFOCUS);
  }
  return 0;
}

void *JOVCOMMONCONTAINER(void *a, void *b) {
  for (void *p = a; p; p = up(p))
    for (void *q = b; q; q = up(q))
      if (q == a || q == p) return q;
  return nullptr;
}

uint16_t JOVcanLeaveAll(FORMMGR *d) {
  if (!d || (d->runModeFlags & RMF_LEAVEREQUEST)) return 0;
  EVENTPACKET p;
  Rs2InitMovePacket(&p, JOVMR_LEAVEALL, d);
  void *x = d->activeObject && alive(d->activeObject) ? d->activeObject : d;
  if (uint16_t r = commitEdit(x, JOVMR_LEAVEALL)) return r;
  for (; x; x = up(x)) {
    if (uint16_t r = low(Move(d).deliver(x, JOVEV_CANDEPART, &p))) return r;
    if (!alive(d) || !alive(x)) return FMERR_FOCUSREFUSED;
  }
  return 0;
}

} // extern "C"
