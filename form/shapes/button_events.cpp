// What a Button does in run mode. A press and release of the mouse on it
// raise the click (30); the click, the Space key and the Enter action
// raise the toggle event (22), and the toggle's default changes the state
// and, for a Button of a Field, the Field's value. Each step is an event
// through FMCALLMETHOD, so the form's code can intercept any of them.
//
// A push button is drawn pressed while the mouse that went down on it is
// over it; sliding off un-presses it and a release outside raises no
// click. A refusal of the focus move or of the Field's edit leaves the
// Button unpressed with that code in the packet.
#include "shapes.h"

#include "cvwform.h"
#include "fieldservices.h"
#include "fmactions.h"
#include "fmclasses.h"
#include "fmevents.h"
#include "fmservices.h"

#include <windows.h>

#include <vector>

namespace {

enum : uint16_t { SPACE = 32, ONTO_OBJECT = 1 };

bool isPush(const FORMBUTTON *b) { return b->kind == BTN_KIND_PUSH; }
// Pending and pressed part ways during a drag: mouseDown sets both, sliding off clears only
// pressed, and the pending bit that stays is what lets the Button be pressed again when the mouse
// comes back.
bool pending(const FORMBUTTON *b) { return b->state & BTS_PENDING; }
bool pressed(const FORMBUTTON *b) { return b->state & BTS_PRESSED; }
bool inRadioField(const FORMBUTTON *b) {
  FORMFIELD *f = BTNfield(b);
  return f && f->displayType == FDT_RADIO;
}
FORMMGR *docOf(FORMBUTTON *b) { return FOdocumentOf(b); }
uint32_t store(EVENTPACKET *p, uint32_t result) {
  p->result = result;
  return result;
}
void setOn(FORMBUTTON *b, bool on) {
  if (on)
    b->state |= BTS_ON;
  else
    b->state &= ~BTS_ON;
}
void setPressed(FORMBUTTON *b, bool on) {
  if (on)
    b->state |= BTS_PRESSED;
  else
    b->state &= ~BTS_PRESSED;
}

// The focus moves before the Field is asked whether it can be edited, and the press is shown only
// when both agree. A Button without a Field takes the focus only if FOF_FOCUSOBJECT is set.
uint32_t mouseDown(FORMBUTTON *b, EVENTPACKET *p) {
  if (p->result) return p->result;
  FORMMGR *d = docOf(b);
  if (d) d->leftDownObject = b;
  FORMFIELD *f = BTNfield(b);
  uint16_t e = 0;
  if (f) {
    if (d) e = JOVMOVETO(d, b, ONTO_OBJECT);
    if (!e) e = FFCANEDIT(&f->obj, 0);
  } else if (d && (b->obj.foFlags & FOF_FOCUSOBJECT)) {
    e = JOVMOVETO(d, b, ONTO_OBJECT);
  }
  if (e) {
    b->state &= ~BTS_PENDING;
    return store(p, e);
  }
  // A radio button that is already on takes the focus but never becomes pending, so mouseUp
  // returns at its first test and no click is raised.
  if (inRadioField(b) && (b->state & BTS_ON)) return 0;
  if (isPush(b)) setOn(b, true);
  b->state |= BTS_PENDING | BTS_PRESSED;
  BTNrepaint(b);
  return 0;
}

uint32_t mouseCrossing(FORMBUTTON *b, EVENTPACKET *p, bool enter) {
  FORMMGR *d = docOf(b);
  // The crossing counts only for the Button that the press began on. Without the leftDownObject
  // test, a drag begun elsewhere could press this one.
  if (p->target != b || !pending(b) || !d || d->leftDownObject != b) return 0;
  if (enter) SetCursor(LoadCursor(nullptr, IDC_ARROW));
  setPressed(b, enter);
  if (isPush(b)) setOn(b, enter);
  BTNrepaint(b);
  return 0;
}

bool inside(FORMBUTTON *b, const EVENTPACKET *p) {
  RS2RECT r;
  Rs2GetObjectFormRect(b, &r);
  RS2POINT q{p->u.mouse.x, p->u.mouse.y};
  return p->u.mouse.inside || Rs2PointInRect(&r, &q);
}

// The click goes out in a packet of its own, and its result replaces the one in the mouse-up
// packet. If the click's default ran, BTNpress has already cleared both bits; the tests below
// clean up after a release outside or a click that was intercepted.
uint32_t mouseUp(FORMBUTTON *b, EVENTPACKET *p) {
  if (!pending(b)) return 0;
  if (inside(b, p) && !p->result && pressed(b)) {
    EVENTPACKET click;
    Rs2InitMousePacket(&click, p->u.mouse.x, p->u.mouse.y, p->u.mouse.keys);
    FDMsetEventTarget(&click, b);
    FMCALLMETHOD(b, JOVEV_CLICK, &click);
    p->result = click.result;
  }
  if (pressed(b)) BTNrelease(b);
  b->obj.selFlags &= ~SEL_HASEDITOR;
  b->state &= ~BTS_PENDING;
  return p->result;
}

uint32_t action(FORMBUTTON *b, EVENTPACKET *p) {
  if (p->result) return p->result;
  uint16_t code = p->u.action.code;
  // In a radio Field the arrow keys only move the focus to a neighbour; no toggle is raised here.
  if (code >= ACT_MOVE_LEFT && code <= ACT_MOVE_DOWN && inRadioField(b)) {
    if (FORMMGR *d = docOf(b)) return store(p, JOVMOVETO(d, BTNnextInGroup(b, code), ONTO_OBJECT));
    return 0;
  }
  if (code == ACT_ENTER) {
    uint16_t e = BTNpress(b);
    if (e) return store(p, e);
    // The press may have moved the focus, so Enter travels further up only while this Button still
    // holds it.
    return (b->obj.head.stateFlags & SF_HASFOCUS) ? Rs2PassEventUp(b, p) : 0;
  }
  return Rs2PassEventUp(b, p);
}

// The default of the toggle event.
uint32_t toggleDefault(FORMBUTTON *b, EVENTPACKET *p) {
  // A result already in the packet cancels the toggle: the Button is released and neither its
  // state nor the Field's value changes.
  if (p->result) {
    BTNrelease(b);
    return p->result;
  }
  FORMFIELD *f = BTNfield(b);
  bool radio = inRadioField(b), wasPending = pending(b);
  if (f)
    if (uint16_t e = FFCANEDIT(&f->obj, 1)) {
      store(p, e);
      if (pressed(b)) BTNrelease(b);
      return p->result;
    }
  // The value written is the one the Button is about to take: a check box that is on writes its
  // off-value. A radio button that is on is skipped, because its own toggle never switches it off.
  if (f && !(f->obj.head.stateFlags & SF_HASFOCUS) && !(radio && (b->state & BTS_ON))) {
    // Written at once: the Field does not hold the focus.
    VALUEREC v;
    Rs2InitValue(&v);
    Rs2CopyValue(&v, (b->state & BTS_ON) ? &b->off : &b->on);
    f->valueFlags |= FVL_READTHROUGH;
    uint16_t e = FFsetValueProperty(&f->obj, &v);
    f->valueFlags &= ~FVL_READTHROUGH;
    Rs2FreeValue(&v);
    if (e) return store(p, e);
  }
  // For a radio Button drawn as a push button, mouseDown set BTS_ON just to show the press. It is
  // taken back here so that the BTNtoggle below goes from off to on instead of on to off.
  if (isPush(b) && radio && (b->state & BTS_ON) && pressed(b)) setOn(b, false);
  bool unboundPush = isPush(b) && !f;
  // No mouse press is under way, as with Space or Enter. An unbound push button is drawn pressed
  // and the form refreshed, so the press can show before the bits are cleared again below.
  if (!wasPending) {
    if (unboundPush && !pressed(b)) {
      setPressed(b, true);
      BTNrepaint(b);
      if (FORMMGR *d = docOf(b))
        if (auto refresh = Rs2Slot<RS2_REFRESH>(d->head.cls, SLOT_Form_refresh)) refresh(d);
    } else if (!(radio && (b->state & BTS_ON))) {
      BTNtoggle(b);
    }
  } else if (pressed(b)) {
    if (unboundPush)
      setOn(b, false);
    else if (!(radio && (b->state & BTS_ON)))
      BTNtoggle(b);
  }
  b->state &= ~(BTS_PENDING | BTS_PRESSED);
  b->obj.selFlags |= SEL_EDITING;
  BTNrepaint(b);
  if (!f) return 0;
  // FFcommitButtons returns at once unless this flag is set on the Field, so without it the toggle
  // would not be written back at commit.
  f->obj.selFlags |= SEL_EDITING;
  f->valueFlags &= ~FVL_STALE;
  FFnotifyValueChanged(&f->obj, 0);
  FFraiseValueChanged(&f->obj, 1);
  return p->result;
}

} // namespace

void BTNrepaint(FORMBUTTON *b) {
  FORMMGR *d = docOf(b);
  if (!d || (d->objectFlags & DOF_DESTROYING)) return;
  if (auto ext = Rs2Slot<RS2_SETEXTENT>(d->head.cls, SLOT_Form_setExtent)) ext(d, b, nullptr, 1);
}

// Click, Space and Enter all end here. The toggling flag stops recursion: a press made while the
// toggle event is still running raises no second one and returns 0.
uint16_t BTNpress(FORMBUTTON *b) {
  if (pending(b) && isPush(b) && !BTNfield(b)) {
    setOn(b, false);
    BTNrepaint(b);
  }
  uint16_t r = 0;
  if (!b->toggling) {
    EVENTPACKET toggle;
    Rs2InitEventPacket(&toggle);
    b->toggling = true;
    FMCALLMETHOD(b, JOVEV_TOGGLE, &toggle);
    b->toggling = false;
    r = static_cast<uint16_t>(toggle.result);
  }
  // Needed when the toggle's default did not run or left early with an error; otherwise the Button
  // would stay drawn pressed.
  if (pressed(b)) BTNrelease(b);
  b->state &= ~BTS_PENDING;
  return r;
}

// Flips the state without raising an event or writing a value. On a push button the pressed bit
// follows the on bit, and a radio button that goes on switches its siblings off.
void BTNtoggle(FORMBUTTON *b) {
  b->state ^= BTS_ON;
  if (isPush(b)) setPressed(b, b->state & BTS_ON);
  b->obj.selFlags |= SEL_EDITING;
  if (FORMFIELD *f = BTNfield(b)) {
    f->obj.selFlags |= SEL_EDITING;
    if ((b->state & BTS_ON) && f->displayType == FDT_RADIO) FFclearOtherButtons(&f->obj, b);
  }
  BTNrepaint(b);
}

void BTNrelease(FORMBUTTON *b) {
  // On a Button of a Field BTS_ON stands for the value, so only an unbound push button loses it on
  // release.
  if (isPush(b) && !BTNfield(b)) setOn(b, false);
  b->state &= ~(BTS_PRESSED | BTS_PENDING);
  BTNrepaint(b);
}

FORMBUTTON *BTNnextInGroup(FORMBUTTON *b, uint16_t act) {
  FORMFIELD *f = BTNfield(b);
  if (!f) return b;
  std::vector<FORMBUTTON *> group;
  for (RS2OBJECT *c = f->obj.head.firstChild; c; c = c->next)
    if (BTNisButton(c)) group.push_back(BTNof(c));
  if (group.size() < 2) return b;
  bool forward = act == ACT_MOVE_RIGHT || act == ACT_MOVE_DOWN;
  // The order wraps at both ends. With three Buttons, forward from index 2 gives (2 + 1) % 3 = 0,
  // and back from index 0 gives (0 + 3 - 1) % 3 = 2; adding the size first keeps the unsigned
  // index from going below zero.
  for (size_t i = 0; i < group.size(); ++i)
    if (group[i] == b) return group[forward ? (i + 1) % group.size() : (i + group.size() - 1) % group.size()];
  return b;
}

extern "C" uint32_t FMevent_Button(void *object, EVENTPACKET *p) {
  if (!object || !p || !BTNisButton(object)) return 0;
  FORMBUTTON *b = BTNof(object);
  switch (p->eventId) {
  case JOVEV_TOGGLE: return toggleDefault(b, p);
  case JOVEV_ACTION: return action(b, p);
  case JOVEV_SETFOCUS:
  case JOVEV_REMOVEFOCUS: BTNrepaint(b); return 0;
  case JOVEV_MOUSEENTER: return mouseCrossing(b, p, true);
  case JOVEV_MOUSELEAVE: return mouseCrossing(b, p, false);
  case JOVEV_MOUSEDOWN: return mouseDown(b, p);
  case JOVEV_MOUSEUP: return mouseUp(b, p);
  case JOVEV_CLICK:
    if (p->result) return BTNrelease(b), p->result;
    return store(p, BTNpress(b));
  case JOVEV_KEYCHAR:
    if (p->u.key.ch == SPACE) return store(p, BTNpress(b));
    return Rs2PassEventUp(b, p);
  default: return 0;
  }
}
