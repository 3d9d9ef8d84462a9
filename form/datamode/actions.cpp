// Routing of focus-movement actions up the container chain, the mapping of
// the Alt+arrow field moves onto plain moves, and the focus container of
// an object. The moving itself is each container's slot 34.
#include "fmactions.h"

namespace {

bool isDoc(const void *o) { return o && (Rs2Head(o)->objFlags & OF_DOCUMENT); }
bool groupStop(const void *o) { return Rs2Head(o)->layoutFlags & LF_GROUPSTOP; }

uint16_t askSlot(void *x, void *origin, uint16_t action) {
  auto move = Rs2Slot<FO_MOVEFOCUS>(Rs2Head(x)->cls, FO_moveFocus);
  return move ? move(x, origin, action) : uint16_t(FMERR_NOTHANDLED2);
}

bool notHandled(uint16_t r) { return r == FMERR_NOTHANDLED2 || r == FMERR_NOTHANDLED; }

} // namespace

uint16_t FOmapNavAction(uint16_t action) {
  switch (action) {
  case ACT_FIELD_UP: return ACT_MOVE_UP;
  case ACT_FIELD_DOWN: return ACT_MOVE_DOWN;
  case ACT_FIELD_LEFT: return ACT_MOVE_LEFT;
  case ACT_FIELD_RIGHT: return ACT_MOVE_RIGHT;
  default: return action;
  }
}

void *FOfindFocusContainer(void *object) {
  void *top = object;
  for (void *o = object; o && !isDoc(o); o = Rs2Head(o)->container) {
    if (groupStop(o)) return o;
    top = o;
  }
  return top;
}

uint16_t FOpassActionUp(void *x, void *origin, uint16_t action) {
  action = FOmapNavAction(action);
  for (int guard = 0; x && guard < 1000; ++guard) {
    if (!origin) {
      FORMMGR *d = FOdocumentOf(x);
      void *active = d ? d->activeObject : nullptr;
      if (active && active != x) {
        // Start again at x with its child on the way down to the active object.
        void *child = nullptr;
        for (RS2OBJECT *c = Rs2Head(active); c && !isDoc(c); c = c->container)
          if (c->container == Rs2Head(x)) {
            child = c;
            break;
          }
        if (child) {
          origin = child;
          continue;
        }
      } else if (!isDoc(x) && Rs2Head(x)->container) {
        origin = x;
        x = Rs2Head(x)->container;
        continue;
      }
    }
    uint16_t r = askSlot(x, origin, action);
    if (!notHandled(r)) return r;
    if (FOisKind(x, CID_FORMDATA)) {
      if (origin) {
        uint16_t again = askSlot(x, nullptr, action);
        return notHandled(again) ? uint16_t(FMERR_NOMOVE) : again;
      }
      return FMERR_NOMOVE;
    }
    if (isDoc(x)) return r;
    if (groupStop(x)) {
      if (action == ACT_NEXT_GROUP) action = ACT_NEXT_FIELD;
      if (action == ACT_PREV_GROUP) action = ACT_PREV_FIELD;
    }
    origin = x;
    x = Rs2Head(x)->container;
  }
  return FMERR_NOMOVE;
}
