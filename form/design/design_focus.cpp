// Focus movement among the objects of a container (FormObj's slot 34):
// Tab and Shift+Tab in reading order or along explicit tab links, the
// group moves between group stops, and the spatial moves to the nearest
// focus object in a direction. Containers of other classes override the
// slot for their own children and fall back to this one.
//
// A field move uses the container's kept order (its order list, or the
// document's for the top level), built once in reading order and dropped by
// FMmarkLayoutDirty whenever objects come, go or move; spatial lists are
// built for each move. The sorts are the in-place quicksort of the original
// (last entry as pivot, not stable) with a work stack that may fail to be
// allocated (0x8101 inside; the move then finds nothing).
//
// Answers: 0 moved; FMERR_NOTHANDLED2 nothing to move to here (the caller
// passes the action up); FMERR_NOTHANDLED a refusal of the object (never
// stops a walk); any other code ends the search and is returned.
#include "fmactions.h"
#include "fmdesignsvc.h"
#include "fmneighbours.h"
#include "fmservices.h"

#include <srv.h>

#include <cstdlib>

namespace {

FOMOVETOPROC g_moveTo = nullptr;

uint16_t moveTo(FORMMGR *d, void *object) {
  uint16_t mode = (d && (d->runFlags & RF_LANGEVENTS)) ? 3 : 1;
  return g_moveTo ? g_moveTo(d, object, mode) : JOVMOVETO(d, object, mode);
}

bool isDoc(const void *o) { return o && (Rs2Head(o)->objFlags & OF_DOCUMENT); }
bool isFocusObject(const void *o) {
  return FOisFormObj(o) && (FMobj(const_cast<void *>(o))->foFlags & FOF_FOCUSOBJECT);
}
bool hasFocus(const void *o) { return Rs2Head(o)->stateFlags & SF_HASFOCUS; }
bool isDead(const void *o) { return Rs2Head(o)->objFlags & OF_DEAD; }
bool runVisible(const void *o) { return Rs2Head(o)->objFlags & OF_HITOUTSIDEDESIGN; }
bool groupStop(const void *o) { return Rs2Head(o)->layoutFlags & LF_GROUPSTOP; }
bool notHandled(uint16_t r) { return r == FMERR_NOTHANDLED2 || r == FMERR_NOTHANDLED; }
enum : uint16_t { CLF_CLIPSCHILDREN = 0x0080 };
enum : uint16_t { ERR_NOWORKSTACK = 0x8101 };

bool isSpatial(uint16_t a) { return a >= ACT_MOVE_LEFT && a <= ACT_MOVE_DOWN; }
bool isFieldMove(uint16_t a) { return a == ACT_NEXT_FIELD || a == ACT_PREV_FIELD; }
bool isGroupMove(uint16_t a) { return a == ACT_NEXT_GROUP || a == ACT_PREV_GROUP; }
bool isForward(uint16_t a) {
  return a == ACT_MOVE_RIGHT || a == ACT_MOVE_DOWN || a == ACT_NEXT_FIELD || a == ACT_NEXT_GROUP;
}
bool isVertical(uint16_t a) { return a == ACT_MOVE_UP || a == ACT_MOVE_DOWN; }

RS2POINT formPos(const void *o) {
  RS2RECT r;
  Rs2GetObjectFormRect(o, &r);
  return {r.left, r.top};
}

// A labelled field takes part through its edit region.
FORMOBJ *focusStandIn(FORMOBJ *o) {
  if (o && FOisKind(o, CID_FIELD))
    if (FORMOBJ *e = FFfindEditRegion(o)) return e;
  return o;
}
// An edit region found in a list stands for its field.
void *entryTarget(void *o) {
  return FOisKind(o, CID_EDITREGION) && Rs2Head(o)->container ? Rs2Head(o)->container : o;
}

// The direct child of container on the way down to object, or null.
void *childOnPath(void *container, void *object) {
  for (RS2OBJECT *o = Rs2Head(object); o && o != Rs2Head(container); o = o->container)
    if (o->container == Rs2Head(container)) return o;
  return nullptr;
}

FORMOBJ **keptListOf(void *container) {
  if (isDoc(container)) return FMdoc(container)->focusOrder;
  return FOisFormObj(container) ? static_cast<FORMOBJ **>(FMobj(container)->orderList) : nullptr;
}
void setKeptList(void *container, FORMOBJ **list) {
  if (isDoc(container)) {
    SrvFree(FMdoc(container)->focusOrder);
    FMdoc(container)->focusOrder = list;
  } else {
    SrvFree(FMobj(container)->orderList);
    FMobj(container)->orderList = list;
  }
}
// Reports keep their layout entries in the order lists; their objects take
// no focus, so no field order is kept for them.
bool mayKeepList(void *container) {
  FORMMGR *d = FOdocumentOf(container);
  return d && !(d->docFlags & DF_REPORT) && (isDoc(container) || FOisFormObj(container));
}

// ---- the sort ------------------------------------------------------------------------

template <class Before> uint16_t quicksort(std::vector<FOFOCUSENTRY> &v, Before before) {
  if (v.size() < 2) return 0;
  auto *stack = static_cast<int32_t *>(SrvAlloc(4 * v.size() + 8));
  if (!stack) return ERR_NOWORKSTACK;
  int top = 0;
  int lo = 0, hi = int(v.size()) - 1;
  for (;;) {
    while (lo < hi) {
      FOFOCUSENTRY pivot = v[hi];
      int store = lo;
      for (int i = lo; i < hi; ++i)
        if (before(v[i], pivot)) std::swap(v[i], v[store++]);
      std::swap(v[store], v[hi]);
      // The smaller part next; the larger waits on the stack.
      int llo = lo, lhi = store - 1, rlo = store + 1, rhi = hi;
      if (lhi - llo < rhi - rlo) {
        stack[top++] = (rlo << 16) | rhi;
        lo = llo, hi = lhi;
      } else {
        stack[top++] = (llo << 16) | (lhi & 0xFFFF);
        lo = rlo, hi = rhi;
      }
    }
    if (!top) break;
    int32_t w = stack[--top];
    lo = w >> 16, hi = int16_t(w & 0xFFFF);
  }
  SrvFree(stack);
  return 0;
}

// ---- spatial candidates ----------------------------------------------------------------

struct SpatialWalk {
  void *container;
  void *origin;
  FOFOCUSENTRY current;
  int forward, horizontal;
  std::vector<FOFOCUSENTRY> *out;
};

bool overlaps(const RS2RECT &a, const RS2RECT &b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The walk answer for the visited object: 0 go on, -1 pass over its subtree.
int candidate(void *o, SpatialWalk &w) {
  if (o == w.container) return 0;
  if (!runVisible(o)) return -1;
  if (w.origin && Rs2IsObjectWithin(o, w.origin, 0) && Rs2IsObjectWithin(w.origin, w.current.object, 0)) {
    w.out->push_back(w.current);
    return -1;
  }
  void *top = childOnPath(w.container, o);
  if (top && top != o) {
    bool clipped = true;
    for (RS2OBJECT *k = Rs2Head(o)->container; k && k != Rs2Head(top); k = k->container)
      if (!(k->classLayoutFlags & CLF_CLIPSCHILDREN)) clipped = false;
    if (!clipped) {
      RS2RECT ro, rt;
      Rs2GetObjectFormRect(o, &ro);
      Rs2GetObjectFormRect(top, &rt);
      if (!overlaps(ro, rt)) return -1;
    }
  }
  if (!isFocusObject(o)) return 0;
  FORMOBJ *x = focusStandIn(FMobj(o));
  FOFOCUSENTRY e{x, formPos(x)};
  if (FOisInDirection(x, e.pos, w.current.object, w.current.pos, w.forward, w.horizontal))
    w.out->push_back(e);
  return -1;
}

void walkCandidates(void *o, SpatialWalk &w) {
  for (RS2OBJECT *c = Rs2Head(o)->firstChild; c; c = c->next) {
    if (candidate(c, w) == 0) walkCandidates(c, w);
  }
}

// Does the subtree (through run-visible objects) hold a focus object or,
// for group moves, a group stop?
bool holdsTarget(void *o, bool group) {
  if (!runVisible(o)) return false;
  if (group ? groupStop(o) : isFocusObject(o)) return true;
  for (RS2OBJECT *c = Rs2Head(o)->firstChild; c; c = c->next)
    if (holdsTarget(c, group)) return true;
  return false;
}

FOFOCUSORDER spatialOrder(void *k, void *p, FORMOBJ *c, uint16_t a) {
  FOFOCUSORDER order;
  FORMOBJ *cur = focusStandIn(c);
  SpatialWalk w{k, p, {cur, formPos(cur)}, isForward(a), !isVertical(a), &order.entries};
  walkCandidates(k, w);
  auto &v = order.entries;
  if (v.size() > 1) {
    FOFOCUSENTRY cc = w.current;
    int vertical = isVertical(a), forward = isForward(a);
    if (quicksort(v, [&](const FOFOCUSENTRY &x, const FOFOCUSENTRY &y) {
          return FOspatialBefore(x, y, cc, vertical, forward) != 0;
        })) {
      v.clear();
      return order;
    }
  }
  order.start = (!v.empty() && v[0].object == cur) ? 1 : 0;
  return order;
}

FOFOCUSORDER fieldOrder(void *k, void *p, uint16_t a) {
  FOFOCUSORDER order;
  bool group = isGroupMove(a);
  for (RS2OBJECT *c = Rs2Head(k)->firstChild; c; c = c->next)
    if (c == p || holdsTarget(c, group)) order.entries.push_back({FMobj(c), formPos(c)});
  auto &v = order.entries;
  bool keep = isFieldMove(a) && mayKeepList(k);
  uint16_t sorted = quicksort(v, [](const FOFOCUSENTRY &x, const FOFOCUSENTRY &y) {
    return !FOreadingOrderAfter(x.object, y.object);
  });
  int n = int(v.size());
  if (sorted) {
    order.start = isForward(a) ? n : 0;
    return order;
  }
  if (keep) {
    auto *list = static_cast<FORMOBJ **>(SrvAlloc(sizeof(FORMOBJ *) * (n + 1)));
    if (list) {
      for (int i = 0; i < n; ++i) list[i] = v[i].object;
      list[n] = nullptr;
      setKeptList(k, list);
      order.kept = true;
      if (FORMMGR *d = FOdocumentOf(k)) d->docFlags2 &= ~DF2_FOCUSSTALE;
    }
  }
  if (p)
    order.start = FOindexInFocusList(v, FMobj(p), isForward(a), group);
  else
    order.start = isForward(a) ? 0 : n - 1;
  return order;
}

// ---- the walk ---------------------------------------------------------------------------

uint16_t askContainer(void *x, uint16_t a) {
  uint16_t inner = a;
  if (a == ACT_NEXT_GROUP) inner = ACT_NEXT_FIELD;
  if (a == ACT_PREV_GROUP) inner = ACT_PREV_FIELD;
  auto move = Rs2Slot<FO_MOVEFOCUS>(Rs2Head(x)->cls, FO_moveFocus);
  return move ? move(x, nullptr, inner) : uint16_t(FMERR_NOTHANDLED2);
}

// Tries entry x; answers true with *result when the walk ends there.
bool tryEntry(void *x, void *p, uint16_t a, uint16_t *result) {
  FORMMGR *d = FOdocumentOf(x);
  x = entryTarget(x);
  if (!x || isDead(x)) return false;
  if (isFocusObject(x)) {
    if (hasFocus(x)) {
      *result = p ? FMERR_NOTHANDLED2 : 0;
      return true;
    }
    uint16_t r = moveTo(d, x);
    *result = r;
    return r != FMERR_NOTHANDLED;
  }
  if (Rs2Head(x)->firstChild || (Rs2Head(x)->objFlags & OF_CONTAINER)) {
    uint16_t r = askContainer(x, a);
    *result = r;
    return !notHandled(r);
  }
  return false;
}

uint16_t walkKeptList(FORMOBJ **kept, void *p, uint16_t a) {
  // A copy: moving the focus may drop the kept list.
  std::vector<FORMOBJ *> list;
  int n = 0, at = -1;
  for (; kept[n]; ++n) {
    if (kept[n] == p) at = n;
    list.push_back(kept[n]);
  }
  bool forward = a == ACT_NEXT_FIELD;
  int i;
  if (forward) {
    i = at < 0 ? 0 : at + 1;
  } else {
    if (at == 0) return FMERR_NOTHANDLED2;
    i = at < 0 ? n - 1 : at - 1;
  }
  uint16_t result = FMERR_NOTHANDLED2;
  for (; i >= 0 && i < n; i += forward ? 1 : -1)
    if (tryEntry(list[i], p, a, &result)) return result;
  return result;
}

} // namespace

void FOsetMoveToProc(FOMOVETOPROC proc) { g_moveTo = proc; }

FORMOBJ **FOkeptFocusOrder(const FORMOBJ *container) { return keptListOf(const_cast<FORMOBJ *>(container)); }

int FOisInDirection(const FORMOBJ *o, RS2POINT op, const FORMOBJ *c, RS2POINT cp, int forward,
                    int horizontal) {
  int32_t ow = horizontal ? o->head.width : o->head.height, cw = horizontal ? c->head.width : c->head.height;
  int32_t ov = horizontal ? op.x : op.y, cv = horizontal ? cp.x : cp.y;
  int32_t overlap;
  if (forward) {
    if (!(ov > cv)) return 0;
    overlap = cv + cw - ov;
  } else {
    if (!(ov < cv)) return 0;
    overlap = ov + ow - cv;
  }
  return overlap < ow / 2 && overlap < cw / 2;
}

int FOspanBefore(const int32_t a[2], const int32_t b[2], const int32_t c[2], int32_t d) {
  auto aligned = [&](const int32_t s[2]) {
    return (s[0] <= c[0] && s[1] >= c[1]) || (s[0] >= c[0] && s[1] <= c[1]);
  };
  auto gap = [&](const int32_t s[2]) -> int32_t {
    if (s[0] > c[0]) return s[0] - std::min(c[1], s[1]);
    if (c[0] > s[1]) return c[0] - s[1];
    return c[0] - std::min(c[1], s[1]);
  };
  if (aligned(a)) return 1;
  int32_t ga = gap(a), gb = gap(b);
  int32_t lenA = a[1] - a[0], lenC = c[1] - c[0];
  if (aligned(b)) {
    if (ga > 0) return 0;
    if (-ga < lenA / 2 && -ga < lenC / 2) return 0;
  }
  if (ga <= gb) return 1;
  if (int64_t(ga) - gb <= d) return 1;
  return std::llabs(int64_t(lenA) + ga) <= d ? 1 : 0;
}

int FOspatialBefore(const FOFOCUSENTRY &a, const FOFOCUSENTRY &b, const FOFOCUSENTRY &c, int vertical,
                    int forward) {
  auto along = [&](const FOFOCUSENTRY &e) { return vertical ? e.pos.y : e.pos.x; };
  auto span = [&](const FOFOCUSENTRY &e, int32_t s[2]) {
    s[0] = vertical ? e.pos.x : e.pos.y;
    s[1] = s[0] + (vertical ? e.object->head.width : e.object->head.height);
  };
  int32_t sa[2], sb[2], sc[2];
  span(a, sa), span(b, sb), span(c, sc);
  int64_t d = forward ? int64_t(along(b)) - along(a) : int64_t(along(a)) - along(b);
  if (d >= 0) return FOspanBefore(sa, sb, sc, int32_t(std::min<int64_t>(d, INT32_MAX)));
  return !FOspanBefore(sb, sa, sc, int32_t(std::min<int64_t>(-d, INT32_MAX)));
}

int FOreadingOrderAfter(const FORMOBJ *a, const FORMOBJ *b) {
  RS2RECT ra, rb;
  Rs2GetObjectRect(a, &ra);
  Rs2GetObjectRect(b, &rb);
  if (ra.top > rb.top) {
    if (ra.left > rb.left || ra.top >= rb.bottom || (rb.bottom - rb.top) / 2 > rb.bottom - ra.top) return 1;
    return ra.right >= rb.right;
  }
  if (ra.left <= rb.left || rb.top >= ra.bottom || (ra.bottom - ra.top) / 2 > ra.bottom - rb.top) return 0;
  return ra.right > rb.right;
}

int FOindexInFocusList(const std::vector<FOFOCUSENTRY> &list, const FORMOBJ *p, int forward, int group) {
  int n = int(list.size());
  for (int i = 0; i < n; ++i)
    if (list[i].object == p) return forward ? i + 1 : i - 1;
  if (group)
    for (int i = 0; i < n; ++i) {
      bool after = FOreadingOrderAfter(p, list[i].object);
      if (forward ? !after : after) return i;
    }
  return forward ? n : -1;
}

FOFOCUSORDER FObuildFocusOrder(void *k, void *p, uint16_t a) {
  FORMMGR *d = FOdocumentOf(k);
  auto *c = d ? static_cast<FORMOBJ *>(d->activeObject) : nullptr;
  if (c && !FOisFormObj(c)) c = nullptr;
  if (!c && isSpatial(a)) a = ACT_NEXT_FIELD;
  return isSpatial(a) ? spatialOrder(k, p, c, a) : fieldOrder(k, p, a);
}

uint16_t FOmoveFocusSlot(void *k, void *p, uint16_t a) {
  a = FOmapNavAction(a);
  FORMMGR *d = FOdocumentOf(k);
  if (p && p != k && Rs2IsObjectWithin(k, p, 0)) {
    void *below = p;
    for (RS2OBJECT *c = Rs2Head(p)->container; c && c != Rs2Head(k); c = c->container) {
      auto move = Rs2Slot<FO_MOVEFOCUS>(c->cls, FO_moveFocus);
      uint16_t r = move ? move(c, below, a) : uint16_t(FMERR_NOTHANDLED2);
      if (!notHandled(r)) return r;
      below = c;
    }
  }
  if (p && FOisFormObj(p)) {
    FORMOBJ *s = nullptr;
    if (a == ACT_NEXT_FIELD) s = FMobj(p)->tabNext;
    if (a == ACT_PREV_FIELD) s = FMobj(p)->tabPrev;
    if (s && !hasFocus(s)) {
      uint16_t r = moveTo(d, s);
      if (r != FMERR_NOTHANDLED) return r;
    }
  }
  // The container's own list sees the origin as its child on the way down.
  void *own = p && p != k ? childOnPath(k, p) : nullptr;
  if (p && !own) own = p;
  if (isFieldMove(a))
    if (FORMOBJ **kept = keptListOf(k)) return walkKeptList(kept, own, a);
  FOFOCUSORDER order = FObuildFocusOrder(k, own, a);
  bool backward = a == ACT_PREV_FIELD || a == ACT_PREV_GROUP;
  uint16_t result = FMERR_NOTHANDLED2;
  int n = int(order.entries.size());
  for (int i = order.start; i >= 0 && i < n; i += backward ? -1 : 1)
    if (tryEntry(order.entries[i].object, own, a, &result)) return result;
  return result;
}
