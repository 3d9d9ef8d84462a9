// Notification packets and the data-binding checks: FormObj's routing of
// requests through the object tree (slot 42), may an object bind to a link
// where it lies (slot 47, FOcanBindTo), re-checking a changed link
// (FOBLINKCHANGE), the comparison of bound siblings in one container
// (FOfindBindingRecord), a context object taking over the binding of its
// content (FOcheckBindingLevel), and the slots that tie an object to its
// document (45 detach, 46 attach, 48 prototype).
//
// The table links are seen only through the link functions of fmobject.h
// (master chain, flags, nesting level, relation, resolution); the answer
// words and binding flags are the BK_, BC_ and BF_ names there.
#include "cvwform.h"
#include "fmneighbours.h"
#include "fmobject.h"
#include "fmservices.h"

#include <vector>

namespace {

// Routes packets through the object tree and uses them to decide which objects may bind to which
// table links. FOnotify delivers a packet to a document or to an object's class slot; FOnotifySlot
// then sends context requests up through the containers and most others down to the children.
// Answers come back both in the return word and in the packet's fields, so callers read both. The
// binding checks collect context and bound neighbours this way, then leave the verdict to the
// canBind slot of the class. Detaching an object removes the document's and the links' references
// to it.
template <class F> F own(const void *o, int slot) { return Rs2Slot<F>(Rs2Head(o)->cls, slot); }
bool isDoc(const void *o) { return o && (Rs2Head(o)->objFlags & OF_DOCUMENT); }
// Unlike isDoc, this needs a non-null object.
bool isDead(const void *o) { return Rs2Head(o)->objFlags & OF_DEAD; }

} // namespace

uint32_t FOnotify(void *object, NOTIFYPACKET *packet) {
  if (!object || !packet) return 0;
  // Documents carry an object head too, so they must be sorted out before the class slot is looked
  // up.
  if (isDoc(object)) return FMNOTIFY(FMdoc(object), packet);
  auto n = own<FO_NOTIFY>(object, FO_notify);
  return n ? n(object, packet) : 0;
}

// Both outputs are optional. For a null object they become null and the word is 0, since the
// packet starts zeroed.
uint32_t FOaskContext(void *object, TABLELINK **link, void **who) {
  NOTIFYPACKET p{};
  p.type = NP_CONTEXT;
  uint32_t w = 0;
  if (object && isDoc(object)) {
    // The document gives its own top level.
    p.answer = FMdoc(object)->dataModel;
    p.object = object;
    w = BC_TOPLEVEL | (p.answer ? 0u : uint32_t(BC_NOLINK));
  } else if (object) {
    w = FOnotify(object, &p);
  }
  if (link) *link = static_cast<TABLELINK *>(p.answer);
  if (who) *who = p.object;
  return w;
}

// ---- slot 42 ----------------------------------------------------------------------

uint32_t FOnotifySlot(void *self, NOTIFYPACKET *p) {
  FORMOBJ *o = FMobj(self);
  // A dead object neither answers nor passes the packet on, so its children do not see it either.
  if (!p || isDead(o)) return 0;
  switch (p->type) {
  case NP_DATAMODEL:
    p->answer = nullptr;
    p->valueWord = 0;
    p->value = 0;
    return 0;
  case NP_CONTEXT:
  case NP_FORWARD17:
  case NP_FORWARD19:
  case NP_FORWARD23: {
    RS2OBJECT *c = o->head.container;
    // Each container repeats this step until the outermost one, whose container is a document or
    // null, gives the answer.
    if (c && !isDoc(c)) return FOnotify(c, p);
    if (p->type == NP_CONTEXT) {
      if (c) {
        p->object = c;
        p->answer = FMdoc(c)->dataModel;
      } else {
        // Without any container the object names itself and has no link, which yields BC_TOPLEVEL
        // | BC_NOLINK for NP_CONTEXT.
        p->object = o;
        p->answer = nullptr;
      }
    }
    return BC_TOPLEVEL | (p->answer ? 0u : uint32_t(BC_NOLINK));
  }
  case NP_RECORDREPLACED: {
    // Moves recordObj to the replacement if both records have the same origin, then falls out to
    // the child loop so that the subtree is updated too.
    auto *subject = static_cast<FORMOBJ *>(p->object);
    if (subject && subject != o && FOisKind(subject, CID_RECORD) && o->recordObj &&
        FOisKind(o->recordObj, CID_RECORD) && FRrecordOrigin(o->recordObj) == FRrecordOrigin(subject))
      o->recordObj = subject;
    break;
  }
  default: break;
  }
  uint32_t ored = 0;
  for (RS2OBJECT *c = o->head.firstChild; c;) {
    // Fetched before the call, because the receiver may delete c.
    RS2OBJECT *next = c->next;
    if (!isDead(c)) {
      uint32_t a = FOnotify(c, p);
      // NP_NEXTBOUND stops at the first child that fills in p->answer, whatever its return word.
      // NP_GIVEUP, NP_BIND and NP_RECHECK stop at the first non-zero word. Other types reach all
      // live children, and their words are combined: 1 and 4 give 5.
      if (p->type == NP_NEXTBOUND) {
        if (p->answer) return a;
      } else if (p->type == NP_GIVEUP || p->type == NP_BIND || p->type == NP_RECHECK) {
        if (a) return a;
      } else {
        ored |= a;
      }
    }
    // The call may also have deleted the saved sibling; the walk then ends rather than follow a
    // stale pointer.
    c = Rs2IsLiveObject(next) ? next : nullptr;
  }
  return ored;
}

// ---- slot 47 and the checks behind it ---------------------------------------------------

int FOcanBindTo(void *object, void *contextObject, uint32_t w) {
  if (w & BC_NOBIND) return 0;
  if (contextObject && FOisKind(contextObject, CID_FIELD)) return 0;
  FORMMGR *d = FOdocumentOf(object);
  if (d && ((d->windowState & WSF_DISPLAYDESTROYED) || (d->objectFlags & DOF_DESTROYING))) return 0;
  if ((w & BC_FIELDSONLY) && !FOisKind(object, CID_FIELD) && !FOisKind(object, CID_CELL)) return 0;
  return 1;
}

uint16_t FOcanBindSlot(void *self, void *contextObject, TABLELINK *link, TABLELINK *, uint16_t, uint16_t w,
                       uint16_t) {
  // This slot accepts no link at all: a non-null link is refused, and a null one must still pass
  // the context checks.
  if (link) return 0;
  return static_cast<uint16_t>(FOcanBindTo(self, contextObject, w));
}

// With check set, nothing is changed and the result tells whether the binding may stay. Otherwise
// a refused object is told to give up its binding, and 0 is returned in either case.
FMAPI uint16_t FOBLINKCHANGE(void *object, TABLELINK *link, uint16_t kind, uint16_t check) {
  FORMMGR *d = FOdocumentOf(object);
  TABLELINK *root = d ? d->dataModel : nullptr;
  uint16_t f = check ? BF_CHECKONLY : BF_APPLY;
  if (check) {
    // A check compares links as resolved against the document's data model; one that cannot be
    // resolved is refused at once.
    link = FMresolveObjectLink(root, link);
    if (!link) return FOBLC_REFUSED;
  }
  link = FOlinkTop(link);
  TABLELINK *ctxLink = nullptr;
  void *ctxObj = nullptr;
  uint32_t w = 0;
  // Climbs to the nearest container that supplies a link. BC_NOLINK ends the climb early, while a
  // null link without that flag moves on to the next container.
  for (RS2OBJECT *c = Rs2Head(object)->container;; c = c->container) {
    if (!c) return 0; // nothing to check against
    if (isDoc(c)) {
      ctxLink = root;
      w = BC_TOPLEVEL;
      ctxObj = c;
      break;
    }
    w = FOaskContext(c, &ctxLink, &ctxObj);
    if (w & BC_NOLINK) break;
    if (check) ctxLink = FMresolveObjectLink(root, ctxLink);
    if (ctxLink) break;
  }
  if (ctxLink) {
    ctxLink = FOlinkTop(ctxLink);
    // Foreign means that the context link is neither the document's root nor related to it; having
    // no context link counts as foreign too.
    if (!FMlinkRelation(ctxLink, root) && ctxLink != root) f |= BF_FOREIGN;
  } else {
    f |= BF_FOREIGN;
  }
  auto canBind = own<FO_CANBIND>(object, FO_canBind);
  if (canBind && canBind(object, ctxObj, link, ctxLink, kind, uint16_t(w), f | BF_LINKCHANGE)) return 0;
  if (check) return FOBLC_REFUSED;
  // The undo copy must be taken before NP_GIVEUP, which may change the object's binding.
  if (d && d->undoList) FMCLONETOUNDOSTACK(d, object);
  NOTIFYPACKET p{};
  p.type = NP_GIVEUP;
  p.object = object;
  FOnotify(object, &p);
  return 0;
}

// Compares link with the bound objects reported by the container's children. It returns 2 for a
// conflict, 1 for a suitable level, 3 if a distance of three levels remains in either direction,
// and otherwise 0. With assign set it also connects recordObj pointers along the way, and those
// made before a later conflict stay.
uint16_t FOfindBindingRecord(void *object, void *container, TABLELINK *link, uint16_t resolve, uint16_t v,
                             uint16_t strict, uint16_t assign) {
  FORMOBJ *o = FMobj(object);
  FORMMGR *d = FOdocumentOf(container);
  TABLELINK *root = d ? d->dataModel : nullptr;
  uint16_t upper = 0, lower = 0;
  bool isRecord = FOisKind(o, CID_RECORD);
  for (RS2OBJECT *c = Rs2Head(container)->firstChild; c; c = c->next) {
    NOTIFYPACKET p{};
    p.type = NP_NEXTBOUND;
    // NP_NEXTBOUND works as an iterator: p.object keeps the last object found, so the next call
    // can continue after it. Just the answer is cleared. The receiver must return a null object at
    // the end, or the loop goes on.
    for (;;) {
      p.answer = nullptr;
      uint32_t k = FOnotify(c, &p);
      if (!p.answer && !p.object) break;
      auto *x = static_cast<TABLELINK *>(p.answer);
      auto *y = static_cast<FORMOBJ *>(p.object);
      // An object is not compared with its own contents, nor with one that asks for no comparison.
      bool pass = !y || (k & BK_NOCOMPARE) || Rs2IsObjectWithin(o, y, 0);
      if (!pass && resolve) {
        x = FMresolveObjectLink(root, x);
        pass = !x;
      }
      if (!pass) {
        x = FOlinkTop(x);
        // Nesting is measured from link to x first, and the other way round if that gives 0; upper
        // and lower keep the two directions apart.
        uint16_t lv = FMlinkNestingLevel(link, x, 1);
        bool yRecord = FOisKind(y, CID_RECORD);
        if (lv) {
          if (strict) {
            // Strict mode wants level 2 for v = 0 and level 1 for v = 1, and refuses v = 2
            // outright. So v = 1 with lv = 2 is a conflict, as is any neighbour at record level.
            if ((k & BK_RECORDLEVEL) || v == 2 || (v == 1 && lv != 1) || (v == 0 && lv != 2)) return 2;
          } else if ((k & BK_RECORDLEVEL) && yRecord) {
            // An exact match ends the search, so later siblings are not examined.
            if (lv == v) {
              if (assign) o->recordObj = y;
              return 1;
            }
            if (lv == 1 && v == 0 && isRecord) return 2;
          } else if ((k & BK_FIELDLEVEL) && lv == 1 && assign && isRecord) {
            y->recordObj = o;
          }
          if (lv == 2) {
            // Level 2 replaces an earlier 3, and a later 3 cannot replace it, so the order of
            // siblings does not matter here.
            upper = 2;
            if (assign && v != 1 && yRecord) o->recordObj = y;
          } else if (lv == 3 && upper != 2) {
            upper = 3;
          }
        } else {
          uint16_t lv2 = FMlinkNestingLevel(x, link, 1);
          if (lv2 >= 2) {
            if (strict) {
              // The one case strict mode tolerates is v = 1 with lv2 = 2 and a neighbour not at
              // field level. Otherwise it is a conflict, unless assign is set while the document
              // is notifying: then the neighbour gives up its binding and the search continues.
              if (!(v == 1 && lv2 == 2 && !(k & BK_FIELDLEVEL))) {
                if (!assign || !(d && (d->windowState & WSF_NOTIFYING))) return 2;
                NOTIFYPACKET g{};
                g.type = NP_GIVEUP;
                g.object = y;
                FOnotify(y, &g);
              }
            } else if (lv2 == 2 && (k & BK_RECORDLEVEL)) {
              lower = 2;
              if (assign && isRecord) y->recordObj = o;
            } else if (lv2 == 3 && lower != 2) {
              lower = 3;
            }
          }
        }
      }
      if (!p.object && !(k & BK_NOLINK)) break;
      if (!p.object) break;
    }
  }
  if (upper == 3 || lower == 3) return 3;
  if (v == 0 && upper == 2) return 1;
  return 0;
}

// Returns 1 if the context object may take over a binding derived from its content. A return of 0
// does not mean the outputs are untouched, as they are written before the slot is asked.
int FOcheckBindingLevel(void *object, void *contextObject, TABLELINK *n, TABLELINK **contextLink,
                        uint16_t kind, uint32_t *w, uint16_t *flags) {
  uint32_t word = w ? *w : 0;
  if (word & BC_TOPLEVEL) return 0;
  uint16_t f = static_cast<uint16_t>((flags ? *flags : 0) & ~BF_LINKCHANGE);
  FORMMGR *d = FOdocumentOf(object);
  TABLELINK *root = d ? d->dataModel : nullptr;
  void *o = object;
  uint32_t k = kind;
  // When not applying, the first child with a link decides. If it belongs to another object, that
  // object's link and level replace those passed in.
  if (!(f & BF_APPLY)) {
    for (RS2OBJECT *c = Rs2Head(contextObject)->firstChild; c; c = c->next) {
      NOTIFYPACKET p{};
      p.type = NP_NEXTBOUND;
      uint32_t a = FOnotify(c, &p);
      auto *l = static_cast<TABLELINK *>(p.answer);
      if ((f & BF_CHECKONLY) && l) l = FMresolveObjectLink(root, l);
      if (!l) continue;
      if (p.object != o) {
        o = p.object;
        n = FOlinkTop(l);
        k = a;
        f &= ~BF_REGIONTRAVELS;
      }
      break;
    }
  }
  if (f & BF_REGIONTRAVELS) {
    FORMOBJ *r = FMobj(o)->recordObj;
    // Follows recordObj to the end of the chain. The guard stops after 1000 steps, in case the
    // pointers form a ring.
    for (int guard = 0; r && r->recordObj && r->recordObj != r && guard < 1000; ++guard) r = r->recordObj;
    if (r) {
      NOTIFYPACKET p{};
      p.type = NP_NEXTBOUND;
      k = FOnotify(r, &p);
      n = static_cast<TABLELINK *>(p.answer);
    }
  }
  TABLELINK *pl = nullptr;
  // Content at field level gives the context its own link; other content gives the master of its
  // link. A field on a detail table binds the context to the detail, a record there to the master.
  // Without a master there is nothing to take over.
  if ((k & BK_FIELDLEVEL) || (word & BC_FIELDSONLY)) {
    pl = n;
  } else {
    pl = n ? FMlinkMaster(n) : nullptr;
    if (!pl) return 0;
  }
  pl = FOlinkTop(pl);
  if (w) *w &= ~BC_NOLINK;
  if (pl && root && FMlinkRelation(pl, root)) {
    f &= ~BF_FOREIGN;
    if (flags) *flags &= ~BF_FOREIGN;
  }
  if (contextLink) *contextLink = pl;
  TABLELINK *ctxLink2 = nullptr;
  void *ctxObj2 = nullptr;
  uint32_t w2;
  RS2OBJECT *bc = Rs2Head(contextObject)->container;
  if (!bc || isDoc(bc)) {
    w2 = BC_TOPLEVEL;
    FORMMGR *bd = FOdocumentOf(contextObject);
    ctxLink2 = bd ? bd->dataModel : nullptr;
    ctxObj2 = bd;
  } else {
    w2 = FOaskContext(bc, &ctxLink2, &ctxObj2);
    if (ctxLink2 && FOlinkRoot(ctxLink2) == root) f &= ~BF_FOREIGN;
  }
  f &= ~BF_REGIONTRAVELS;
  auto canBind = own<FO_CANBIND>(contextObject, FO_canBind);
  // The context object now takes the role of the bound object: its own word is passed as the kind,
  // and its container's word w2 as the context word.
  if (canBind && !canBind(contextObject, ctxObj2, pl, ctxLink2, uint16_t(w ? *w : word), uint16_t(w2), f))
    return 0;
  // NP_BIND is sent after acceptance, so a refusal leaves the context's binding alone.
  if (f & BF_APPLY) {
    NOTIFYPACKET p{};
    p.type = NP_BIND;
    p.answer = pl;
    p.object = contextObject;
    FOnotify(contextObject, &p);
  }
  return 1;
}

// Clears the references to object in the link tree, using an explicit stack instead of recursion.
// The guard ends the walk after 100000 links even if they form a cycle.
void FOforgetBoundRegion(TABLELINK *link, void *object) {
  std::vector<TABLELINK *> stack;
  if (link) stack.push_back(link);
  for (size_t guard = 0; !stack.empty() && guard < 100000; ++guard) {
    TABLELINK *l = stack.back();
    stack.pop_back();
    if (FMlinkBoundRegion(l) == object) FMsetLinkBoundRegion(l, nullptr);
    if (TABLELINK *x = FMlinkNextSibling(l)) stack.push_back(x);
    if (TABLELINK *x = FMlinkFirstOneToOne(l)) stack.push_back(x);
    if (TABLELINK *x = FMlinkFirstOneToMany(l)) stack.push_back(x);
  }
}

void FOrebindRecordObjects(void *container, void *removed) {
  if (!container || !removed) return;
  Rs2WalkTree(
      container, 0,
      [](void *o, void *ctx) -> int {
        if (isDoc(o) || !FOisFormObj(o)) return 0;
        FORMOBJ *x = FMobj(o);
        // Clears pointers that lead from outside into the removed subtree; those between two
        // objects inside it are kept.
        if (x->recordObj && Rs2IsObjectWithin(ctx, x->recordObj, 0) && !Rs2IsObjectWithin(ctx, o, 0))
          x->recordObj = nullptr;
        return 0;
      },
      removed);
}

// ---- slots 45, 46, 48 ----------------------------------------------------------------

void FOdetachSlot(void *self) {
  FORMOBJ *o = FMobj(self);
  FORMMGR *d = FOdocumentOf(o);
  if (!d || d == static_cast<void *>(o)) return;
  // The document holds plain pointers to its objects, and any left behind would dangle once this
  // one is gone.
  auto clear = [o](void *&field) {
    if (field == o) field = nullptr;
  };
  clear(d->activeObject);
  clear(d->scrollingObject);
  clear(d->firstPlaced);
  clear(d->mouseObject);
  clear(d->lastHit);
  clear(d->selfPainted);
  clear(d->inspectedObject);
  if (d->lastSelected == o) d->lastSelected = nullptr;
  // The others stay selected: only this object leaves the count.
  if ((o->selFlags & SEL_SELECTED) && d->selectedCount) --d->selectedCount;
  // With RF_LANGEVENTS the container inherits a pending button press; otherwise the press is
  // forgotten.
  void *up = (d->runFlags & RF_LANGEVENTS) ? static_cast<void *>(o->head.container) : nullptr;
  if (d->leftDownObject == o) d->leftDownObject = up;
  if (d->rightDownObject == o) d->rightDownObject = up;
  // Layout is left alone while the document is being destroyed and for output or record copies.
  // Beyond that, it is marked for objects of a report or for focus objects.
  if (!(d->objectFlags & DOF_DESTROYING) && !(o->head.stateFlags & (SF_OUTPUTCOPY | SF_RECORDCOPY)) &&
      (d->head.cls->id == CID_REPORT || (o->foFlags & FOF_FOCUSOBJECT)))
    FMmarkLayoutDirty(d, o);
  FOforgetBoundRegion(d->dataModel, o);
}

uint16_t FOattachSlot(void *, void *) { return 0; }

void *FOgetPrototypeSlot(void *self) {
  FORMMGR *d = FOdocumentOf(self);
  return d ? FMGETPROTO(d, Rs2Head(self)->cls) : nullptr;
}
