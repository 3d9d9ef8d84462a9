// FormObj's set and get property slots (14, 15): position and size through
// the drag and placement slots, the output restriction, the container and
// selectable flags, selection, the tab successor by object and by name, and
// the insets of the inner rectangle.
//
// Values: 31 and 32 take two int32 (twips); 66 a word whose second byte
// carries the restriction bits; 127, 159, 217 a word; 253 an object
// pointer; 255 a zero-ended text to set and a buffer of 256 bytes to read;
// 267-270 read an int32. Refusals leave the object unchanged:
// FMERR_BADVALUE for a negative size or a tab successor that is not a focus
// object, FMERR_NOACCESS for tab properties of an object that is not one.
#include "cvwform.h"
#include "fmneighbours.h"
#include "fmobject.h"
#include "fmservices.h"

#include <srv.h>
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

// Serves reads and writes of one form object's properties: a write enters at FOsetProperty and is
// carried out by setProp, while FOgetProperty answers a read directly. What neither switch handles
// goes to the class above FormObj. Selection, dragging and repainting run through the slots of the
// object's own class, and placement through those of its container, so other classes can change
// them. The tab link is held at both ends, tabNext here and tabPrev on the successor, with a flag
// at each, and so has to change through setSuccessor or dropSuccessor.
OBJCLASS *base() { return FormObjClass.parent; }
bool isFocusObject(const void *o) {
  return o && FOisFormObj(o) && (FMobj(const_cast<void *>(o))->foFlags & FOF_FOCUSOBJECT);
}
bool isDead(const void *o) { return Rs2Head(o)->objFlags & OF_DEAD; }

// Looks the slot up in the class of the object itself, not in FormObj. The result can be null, so
// callers test it before the call.
template <class F> F own(const void *o, int slot) { return Rs2Slot<F>(Rs2Head(o)->cls, slot); }

void invalidate(void *o) {
  if (auto inv = own<RS2_INVALIDATE>(o, FO_invalidate)) inv(o, nullptr);
}

// Clears the tab predecessor of o and of every object inside it.
void clearTabPrevIn(FORMOBJ *o) {
  Rs2WalkTree(
      o, 1,
      [](void *x, void *) -> int {
        if (!(Rs2Head(x)->objFlags & OF_DOCUMENT) && FOisFormObj(x)) FMobj(x)->tabPrev = nullptr;
        return 0;
      },
      nullptr);
}
// Link and flag go together. setSuccessor runs this before it writes o's own link, so a successor
// of o replaces those of the objects inside it.
void clearTabNextInside(FORMOBJ *o) {
  Rs2WalkTree(
      o, 0,
      [](void *x, void *) -> int {
        if (!(Rs2Head(x)->objFlags & OF_DOCUMENT) && FOisFormObj(x)) {
          FMobj(x)->tabNext = nullptr;
          FMobj(x)->foFlags &= ~FOF_HASTABNEXT;
        }
        return 0;
      },
      nullptr);
}

// The old successor is written to only if it is still live, but o's pointer is cleared either way.
// FOF_HASTABNEXT is left alone, so both callers settle that flag themselves.
void dropSuccessor(FORMOBJ *o) {
  if (FORMOBJ *old = o->tabNext) {
    if (Rs2IsLiveObject(old)) {
      clearTabPrevIn(old);
      old->foFlags &= ~FOF_TABTARGET;
    }
    o->tabNext = nullptr;
  }
}

// The old link must go before the new one is written: if next is already the successor,
// dropSuccessor clears its tabPrev and FOF_TABTARGET, and run last it would break the link just
// made. The callers have checked next beforehand.
uint16_t setSuccessor(FORMOBJ *o, FORMOBJ *next) {
  dropSuccessor(o);
  clearTabNextInside(o);
  if (next) {
    o->tabNext = next;
    o->foFlags |= FOF_HASTABNEXT;
    next->tabPrev = o;
    next->foFlags |= FOF_TABTARGET;
  } else {
    o->foFlags &= ~FOF_HASTABNEXT;
  }
  return 0;
}

// Searches outward from the nearest container, so of two objects with the same name the nearer one
// wins. The search of the whole form is the last resort.
void *findByName(FORMOBJ *o, const char *name) {
  for (RS2OBJECT *c = o->head.container; c; c = c->container) {
    if (void *f = Rs2FindObjectInContainer(c, name)) return f;
    if (c->objFlags & OF_DOCUMENT) break;
  }
  return o->head.document ? Rs2FindObjectInForm(o->head.document, name) : nullptr;
}

// Turns the new values into a difference and applies it like a drag. With flags 0, a width going
// from 1000 to 1500 gives a delta of 500 in the bottom-right zone; a left going from 300 to 200
// gives -100 in the body zone.
uint16_t setGeometry(FORMOBJ *o, uint16_t prop, uint16_t flags, const int32_t *v) {
  FORMMGR *d = FOdocumentOf(o);
  bool resize = prop == FOP_SIZE && flags == 0;
  if (resize && (v[0] < 0 || v[1] < 0)) return FMERR_BADVALUE;
  RS2POINT delta = resize ? RS2POINT{v[0] - o->head.width, v[1] - o->head.height}
                          : RS2POINT{v[0] - o->head.left, v[1] - o->head.top};
  uint16_t zone = resize ? ZONE_BOTTOMRIGHT : ZONE_BODY;
  uint16_t savedState = d ? d->designState : 0;
  void *savedChanging = d ? d->changingObject : nullptr;
  if (d) {
    if (resize) d->designState |= DS_RESIZING;
    d->changingObject = o;
  }
  // Called for the old rectangle here and for the new one at the end, so that both areas are
  // repainted.
  invalidate(o);
  RS2RECT r;
  if (auto drag = own<FO_DRAGRECT>(o, FO_dragRect)) drag(o, zone, &delta, &r);
  RS2OBJECT *c = o->head.container;
  if (c) {
    // Both container slots get the same r, so whatever placeChild writes into it is what
    // setChildRect receives.
    if (auto place = own<RS2_PLACECHILD>(c, FO_placeChild)) place(c, o, &delta, &r, 1);
    if (auto set = own<RS2_SETCHILDRECT>(c, FO_setChildRect)) set(c, o, &r);
  } else {
    Rs2SetObjectRect(o, &r);
  }
  if (d) {
    // Only the resizing bit returns to its value on entry; other bits of designState that the
    // slots changed meanwhile are kept.
    d->designState = static_cast<uint16_t>((d->designState & ~DS_RESIZING) | (savedState & DS_RESIZING));
    d->changingObject = savedChanging;
  }
  invalidate(o);
  return 0;
}

void setContainerFlag(FORMOBJ *o, uint16_t on) {
  RS2OBJECT *c = o->head.container;
  if (on) {
    o->foFlags |= FOF_CONTAINER;
    if (o->head.objFlags & OF_DETACHED) return;
    for (RS2OBJECT *s = c ? c->firstChild : nullptr; s;) {
      // Fetched before the call, because embedding can move s to another child list, where s->next
      // would lead the loop astray.
      RS2OBJECT *next = s->next;
      if (s != &o->head && FOisFormObj(s) && (FMobj(s)->foFlags & FOF_EMBEDDABLE) &&
          !(s->objFlags & (OF_NODRAGX | OF_NODRAGY))) {
        RS2OBJECT *was = s->container;
        FMAUTOEMBEDSELF(s, 2, o);
        if (Rs2IsLiveObject(s) && s->container != was) invalidate(s);
      }
      s = next;
    }
    return;
  }
  o->foFlags &= ~FOF_CONTAINER;
  if (o->head.objFlags & OF_DETACHED) return;
  for (RS2OBJECT *k = o->head.firstChild; k;) {
    RS2OBJECT *next = k->next;
    FMAUTOEMBEDSELF(k, 3, nullptr);
    // Still a child after the attempt, so it could not be moved out: the user gets a beep and a
    // status text, and the container flag stays off. If string 423 cannot be loaded, fmt becomes
    // "%s" and the text is the bare object name.
    if (Rs2IsLiveObject(k) && k->container == &o->head) {
      char fmt[128], text[400];
      if (FMloadString(423, fmt, sizeof fmt) <= 0) std::snprintf(fmt, sizeof fmt, "%%s");
      std::snprintf(text, sizeof text, fmt, Rs2GetObjectName(k));
      MessageBeep(0);
      FMsetStatusText(FOdocumentOf(o), text);
    } else if (Rs2IsLiveObject(k)) {
      invalidate(k);
    }
    k = next;
  }
}

uint16_t setProp(FORMOBJ *o, uint16_t prop, uint16_t flags, void *value) {
  FORMMGR *d = FOdocumentOf(o);
  // A null value counts as 0, so it switches a flag property off instead of being refused.
  auto word = [value] { return value ? *static_cast<const uint16_t *>(value) : uint16_t(0); };
  switch (prop) {
  case FOP_POSITION:
  case FOP_SIZE:
    if (!value) return FMERR_BADVALUE;
    return setGeometry(o, prop, flags, static_cast<const int32_t *>(value));
  case FOP_NAME: {
    // The class above decides first; a refused name returns before the compile mark and the
    // notification.
    uint16_t r = Rs2Slot<RS2_SETPROP>(base(), FO_setProperty)(o, prop, flags, value);
    if (r) return r;
    if (d) {
      FMSETNEEDSCOMPILE(d, 1);
      if (d->sessionRecord && !(d->designState & (DS_NOPROPNOTIFY | DS_SELCHANGING)) &&
          !(d->docFlags2 & DF2_NONOTIFY)) {
        SRVNOTIFYPACKET p{o->head.cls->id, 0, o};
        SrvNotify(d->sessionRecord, 7, &p);
      }
    }
    return 0;
  }
  case 50:
  case 51:
  case 52:
  case 53:
  case 54:
  case 141:
    FMmarkLayoutDirty(d, nullptr);
    return Rs2Slot<RS2_SETPROP>(base(), FO_setProperty)(o, prop, flags, value);
  case FOP_OUTPUT: {
    if (!value) return FMERR_BADVALUE;
    // The word is little-endian, so byte 1 is its high byte: 0x0200 gives high = 2 and sets
    // FOF_NOSCREENDEVICE alone, 0x0300 sets both restrictions.
    uint8_t high = static_cast<const uint8_t *>(value)[1];
    o->foFlags =
        static_cast<uint16_t>((o->foFlags & ~(FOF_NOPRINTDEVICE | FOF_NOSCREENDEVICE)) |
                              ((high & 1) ? FOF_NOPRINTDEVICE : 0) | ((high & 2) ? FOF_NOSCREENDEVICE : 0));
    return 0;
  }
  case FOP_OWNER:
  case FOP_RECORD: return FMERR_NOTSETTABLE;
  case FOP_CONTAINER: setContainerFlag(o, word()); return 0;
  case FOP_SELECTABLE:
    if (word()) {
      o->foFlags |= FOF_SELECTABLE;
    } else {
      // Deselected first, so that no object stays selected after it has stopped being selectable.
      if (auto s = own<FO_SELECT>(o, FO_select)) s(o, 0);
      o->foFlags &= ~FOF_SELECTABLE;
    }
    return 0;
  case FOP_SELECTED:
    if (auto s = own<FO_SELECT>(o, FO_select)) {
      if (word()) {
        if (d && d->activeObject != o) FMACTIVATE(d, nullptr, 0, nullptr);
        s(o, 3);
      } else {
        s(o, 0);
      }
    }
    return 0;
  case FOP_TABNEXT: {
    if (!isFocusObject(o)) return FMERR_NOACCESS;
    // The value points to an object pointer; a null value and a null pointer stored there both
    // clear the successor.
    FORMOBJ *next = value ? *static_cast<FORMOBJ **>(value) : nullptr;
    if (next && (!isFocusObject(next) || isDead(next))) return FMERR_BADVALUE;
    return setSuccessor(o, next);
  }
  case FOP_TABNEXTNAME: {
    if (!isFocusObject(o)) return FMERR_NOACCESS;
    const char *name = static_cast<const char *>(value);
    if (!name || !*name) {
      clearTabNextInside(o);
      o->foFlags &= ~FOF_HASTABNEXT;
      dropSuccessor(o);
      return 0;
    }
    void *found = findByName(o, name);
    if (!found || !isFocusObject(found)) return FMERR_BADVALUE;
    return setSuccessor(o, FMobj(found));
  }
  // Uses the parent of FormObj, not of o's class: for a class derived directly from FormObj the
  // latter would be FormObj again, and the call would come back here without end.
  default: return Rs2Slot<RS2_SETPROP>(base(), FO_setProperty)(o, prop, flags, value);
  }
}

} // namespace

uint16_t FOsetProperty(void *self, uint16_t prop, uint16_t flags, void *value) {
  FORMOBJ *o = FMobj(self);
  uint16_t r = setProp(o, prop, flags, value);
  // A refusal does not mark the design, and neither does a change of position or size, even when
  // it succeeds.
  if (!r && prop != FOP_POSITION && prop != FOP_SIZE)
    if (FORMMGR *d = FOdocumentOf(o)) FMDIRTYDESIGN(d);
  return r;
}

uint16_t FOgetProperty(void *self, uint16_t prop, uint16_t flags, void *value) {
  FORMOBJ *o = FMobj(self);
  switch (prop) {
  case FOP_OUTPUT:
    if (!value) return FMERR_NOTREADABLE;
    *static_cast<uint16_t *>(value) = o->foFlags;
    return 0;
  case FOP_OWNER:
  case FOP_RECORD:
    if (!value) return FMERR_NOTREADABLE;
    *static_cast<FORMOBJ **>(value) = prop == FOP_OWNER ? o->ownerObj : o->recordObj;
    return 0;
  case FOP_SELECTED:
    if (!value) return FMERR_NOTREADABLE;
    *static_cast<uint16_t *>(value) = o->selFlags & SEL_SELECTED;
    return 0;
  case FOP_SELECTABLE:
    if (!value) return FMERR_NOTREADABLE;
    *static_cast<uint16_t *>(value) = o->foFlags & FOF_SELECTABLE;
    return 0;
  case FOP_TABNEXT:
    // Tested before the buffer, so an object that takes no focus answers FMERR_NOACCESS even when
    // value is null.
    if (!isFocusObject(o)) return FMERR_NOACCESS;
    if (!value) return FMERR_NOTREADABLE;
    *static_cast<FORMOBJ **>(value) = o->tabNext;
    return 0;
  case FOP_TABNEXTNAME:
    if (!isFocusObject(o)) return FMERR_NOACCESS;
    if (!value) return FMERR_NOTREADABLE;
    Rs2GetObjectPathName(o->tabNext, static_cast<char *>(value), RS2_NAME_MAX);
    return 0;
  case FOP_INSETTOP:
  case FOP_INSETLEFT:
  case FOP_INSETRIGHT:
  case FOP_INSETBOTTOM: {
    if (!value) return FMERR_NOTREADABLE;
    RS2RECT r{0, 0, 0, 0};
    if (auto inner = own<FO_GETINNERRECT>(o, FO_getInnerRect)) inner(o, &r);
    // Right and bottom are negated: an inner rectangle with right at -30 reads as an inset of 30.
    // Without the slot, r stays zero and so do all four insets.
    int32_t v = prop == FOP_INSETTOP     ? r.top
                : prop == FOP_INSETLEFT  ? r.left
                : prop == FOP_INSETRIGHT ? -r.right
                                         : -r.bottom;
    *static_cast<int32_t *>(value) = v;
    return 0;
  }
  default: return Rs2Slot<RS2_GETPROP>(base(), FO_getProperty)(o, prop, flags, value);
  }
}
