// Containment: FormObj's slots 27 to 30 (may an object enter or leave a
// container, insert or remove a child, place a child, set a child's
// rectangle), the report rules for page breaks, the data-binding rule of
// embedding, the nesting of Record regions, automatic embedding into the
// innermost container, and the container services (content extent,
// overlap, moving and deleting the children in a rectangle, walk
// positions).
//
// Codes of slot 27: FMERR_EMBEDCONTAINER (not a container or a dead one),
// FMERR_EMBEDDATA (data binding refused), FMERR_PAGEBREAK (report rules),
// SRVERR_FAILED (an object may not leave its owner). Slot 28 answers
// SRVERR_FAILED when a bound object inside an inserted child refuses its
// new binding context; the child stays inserted and the caller undoes.
#include "cvwform.h"
#include "fmneighbours.h"
#include "fmobject.h"
#include "fmreport.h"
#include "fmservices.h"
#include "fmtableframe.h"

#include <srv.h>

#include <algorithm>
#include <climits>
#include <vector>

namespace {

// The slots below reach the inherited behaviour through this class: they run its version of the
// slot and add FormObj's own rules before or after it.
OBJCLASS *base() { return FormObjClass.parent; }
// Looks the slot up in the object's actual class, so an override in a derived class is honoured.
// The result can be null when the class leaves the slot empty, which is why most callers test it
// first.
template <class F> F own(const void *o, int slot) { return Rs2Slot<F>(Rs2Head(o)->cls, slot); }
bool isDoc(const void *o) { return o && (Rs2Head(o)->objFlags & OF_DOCUMENT); }
bool isDead(const void *o) { return Rs2Head(o)->objFlags & OF_DEAD; }
bool isReportDoc(const FORMMGR *d) { return d && (d->docFlags & DF_REPORT); }
bool isDesign(const FORMMGR *d) { return d && (d->docFlags & DF_DESIGNMODE); }
constexpr uint16_t kSplittable = 0x10; // layout flag: may be split across pages (holds page breaks)
constexpr uint8_t kPageBand = 1;

int32_t docExtentWidth(const FORMMGR *d) { return d ? d->head.extentW : 0; }

uint8_t bandKind(const RS2OBJECT *band) { return FMbandKind(band); }

// Content extent after a child change, for containers that ask for it.
void refitIfAsked(void *container) {
  // Both bits are tested together: 0x0400 asks for the refit and 0x0080 cancels it, so a container
  // with both set (0x0480) keeps its extent.
  if ((Rs2Head(container)->classLayoutFlags & 0x0480) == 0x0400) FOfitToChildren(container);
}

// Data-bound objects: request 5 repeated, asked of the object itself
// (self) or of each of its children in turn.
template <class F> void forEachBound(void *subtree, bool self, F &&fn) {
  // One packet serves the whole walk. Its object field carries the position from one request to
  // the next, so it is reset for each asker but kept between requests, while answer is cleared
  // before every request.
  NOTIFYPACKET p{};
  p.type = NP_NEXTBOUND;
  std::vector<void *> askers;
  // The children are gathered before the first request, so a callback that relinks the child list
  // does not change who is asked.
  if (self)
    askers.push_back(subtree);
  else
    for (RS2OBJECT *c = Rs2Head(subtree)->firstChild; c; c = c->next) askers.push_back(c);
  for (void *c : askers) {
    p.object = nullptr;
    for (;;) {
      p.answer = nullptr;
      uint32_t kind = FOnotify(c, &p);
      // Neither a link nor an object means this asker has nothing more. A link without an object
      // is still handed to fn, but it ends the asker as well, because there is no position to
      // continue from.
      if (!p.answer && !p.object) break;
      // A false answer from fn ends the walk for all remaining askers, not just the current one.
      if (!fn(static_cast<TABLELINK *>(p.answer), p.object, kind)) return;
      if (!p.object) break;
    }
  }
}

// Climbs one-to-one links to the link they hang from. With A as root, B one-to-many under A and C
// one-to-one under B, C yields B and B yields itself. Null stays null.
TABLELINK *passThrough(TABLELINK *l) {
  while (l && (FMtableFlags(l) & TL_ONETOONE) && FMlinkMaster(l)) l = FMlinkMaster(l);
  return l;
}

bool isWithin(const void *outer, const void *inner) {
  return outer && inner && Rs2IsObjectWithin(outer, inner, 0);
}

} // namespace

// ---- links -------------------------------------------------------------------------

TABLELINK *FOlinkTop(TABLELINK *l) {
  // The step limit ends the climb after 1000 masters, so a chain that loops back on itself cannot
  // hang the caller.
  for (int guard = 0; l && (FMtableFlags(l) & TL_ONETOONE) && FMlinkMaster(l) && guard < 1000; ++guard)
    l = FMlinkMaster(l);
  return l;
}

// Climbs through every kind of link, unlike FOlinkTop. Callers compare the result with the
// document's dataModel to see whether a link belongs to the document's own set of tables.
TABLELINK *FOlinkRoot(TABLELINK *l) {
  for (int guard = 0; l && FMlinkMaster(l) && guard < 1000; ++guard) l = FMlinkMaster(l);
  return l;
}

// ---- slot 27 ----------------------------------------------------------------------

int FOcanEmbedKind(void *object, void *container, int32_t y) {
  // Here y is the object's top in the container's coordinates, while the height comes from the
  // object itself. Documents that are not reports have no page rules and accept everything.
  FORMMGR *d = FOdocumentOf(container);
  if (!isReportDoc(d)) return 1;
  RS2OBJECT *o = Rs2Head(object), *c = Rs2Head(container);
  int32_t h = o->height;
  // A sibling within 3 twips of the document's width counts as spanning the page: with an extent
  // of 9000, a width of 8997 is enough.
  int32_t wide = docExtentWidth(d) - 3;
  if (FOisKind(o, CID_PAGEBREAK)) {
    if (!(c->layoutFlags & kSplittable)) return 0;
    // The nearest enclosing band decides. The climb stops there, so a page band further out has no
    // say.
    for (RS2OBJECT *b = c; b && !isDoc(b); b = b->container)
      if (FOisKind(b, CID_BAND)) {
        if (bandKind(b) == kPageBand) return 0;
        break;
      }
    // A page break may touch a sibling's edge but not cut through it. With a sibling at top 100
    // and height 50, y = 100 and y = 150 pass and y = 120 is refused.
    for (RS2OBJECT *k = c->firstChild; k; k = k->next)
      if (k != o && k->top < y && y < k->top + k->height) return 0;
  }
  for (RS2OBJECT *k = c->firstChild; k; k = k->next) {
    if (k == o) continue;
    if (FOisKind(k, CID_PAGEBREAK)) {
      // The reverse case: the object may not straddle a break that is already there. With a break
      // at 500, an object of height 200 is refused at y = 400 but accepted at y = 500 or y = 300.
      if (y < k->top && k->top < y + h) return 0;
    } else if (k->width >= wide && k->top < y + h && k->top + k->height > y &&
               (k->layoutFlags & kSplittable)) {
      // A page-wide splittable sibling can hold breaks of its own at the same height, so the test
      // repeats inside it with y in its coordinates: y = 700 over a sibling at 500 becomes 200.
      if (!FOcanEmbedKind(object, k, y - k->top)) return 0;
    }
  }
  return 1;
}

// Answers 1 when every bound object in the subtree accepts the binding context it would get inside
// the container. It changes no binding itself, so it can serve as a trial before an insert.
int FOcanEmbedData(void *container, void *object) {
  NOTIFYPACKET first{};
  first.type = NP_NEXTBOUND;
  FOnotify(object, &first);
  // An object with nothing bound in it fits any context, so the container is not even asked for
  // one.
  if (!first.answer && !first.object) return 1;
  TABLELINK *a = nullptr;
  void *b = nullptr;
  uint32_t w = FOaskContext(container, &a, &b);
  RS2OBJECT *current = Rs2Head(object)->container;
  if (current) {
    // The object sits directly on the document and the target's context is also the top level, so
    // its bindings would not change and need no test.
    if (isDoc(current) && (w & BC_TOPLEVEL)) return 1;
    if (!isDoc(current)) {
      void *b2 = nullptr;
      FOaskContext(current, nullptr, &b2);
      // Both containers lead to the same context object, so the move leaves the bindings as they
      // are.
      if (b2 && b2 == b) return 1;
    }
  }
  FORMMGR *d = FOdocumentOf(container);
  TABLELINK *root = d ? d->dataModel : nullptr;
  // The context counts as foreign when the container supplies no link, or when its link does not
  // lead up to the document's data model.
  uint16_t f = (!a || FOlinkRoot(passThrough(a)) != root) ? BF_FOREIGN : 0;
  bool allowed = true;
  forEachBound(object, true, [&](TABLELINK *n, void *who, uint32_t kind) {
    if (!who) return true;
    // The flags are shared by all rounds of the walk, so the answer for the previous bound object
    // has to be cleared first.
    f &= ~BF_REGIONTRAVELS;
    if (!isReportDoc(d)) {
      // Starts at the record object of the bound object and climbs container by container.
      // Reaching the moved object means the region travels along with it; reaching the target
      // context b first means it stays behind.
      for (FORMOBJ *r = FMobj(who)->recordObj; r;
           r = r->head.container && !isDoc(r->head.container) ? FMobj(r->head.container) : nullptr) {
        if (r == object) {
          f |= BF_REGIONTRAVELS;
          break;
        }
        if (r == b) break;
      }
    }
    auto canBind = own<FO_CANBIND>(who, FO_canBind);
    if (canBind && !canBind(who, b, passThrough(n), a, uint16_t(kind), uint16_t(w), f)) {
      // One refusal settles the result, so the remaining bound objects are not asked.
      allowed = false;
      return false;
    }
    return true;
  });
  return allowed ? 1 : 0;
}

uint16_t FOcanEmbedSlot(void *container, void *object, uint16_t entering) {
  FORMOBJ *c = FMobj(container);
  // Tested before the inherited slot, so a dead container reports FMERR_EMBEDCONTAINER whatever
  // the base class would say.
  if (!(c->foFlags & FOF_CONTAINER) || isDead(c)) return FMERR_EMBEDCONTAINER;
  if (auto parent = Rs2Slot<FO_CANEMBED>(base(), FO_canEmbed))
    if (uint16_t e = parent(container, object, entering)) return e;
  // With entering 0 the question is whether the object may leave. Only its owner holds it back;
  // the page and data rules below apply to entering alone.
  if (!entering) return FMobj(object)->ownerObj == container ? SRVERR_FAILED : 0;
  FORMMGR *d = FOdocumentOf(container);
  // Page rules concern only containers that span the page; a narrower one skips them here.
  if (d && c->head.extentW >= docExtentWidth(d) - 3) {
    RS2RECT of, cf;
    Rs2GetObjectFormRect(object, &of);
    Rs2GetObjectFormRect(container, &cf);
    if (!FOcanEmbedKind(object, container, of.top - cf.top)) return FMERR_PAGEBREAK;
  }
  // Moving within the same container leaves the binding context alone, so the data rule is
  // skipped. The page rules have already run by then, because a new position can violate them.
  if (Rs2Head(object)->container == &c->head) return 0;
  return FOcanEmbedData(container, object) ? 0 : FMERR_EMBEDDATA;
}

// ---- slot 28 ----------------------------------------------------------------------

uint16_t FOinsertChildSlot(void *self, void *child, uint16_t insert, void *sibling, uint16_t opts) {
  FORMOBJ *c = FMobj(self);
  FORMMGR *d = FOdocumentOf(c);
  bool closing = d && (d->objectFlags & DOF_DESTROYING);
  // Cases in which bindings are left alone after the child change. A missing document is one of
  // them, so the code after the later test of skip can use d without checking it again.
  bool skip =
      !d || closing || (c->selFlags & SEL_OUTPUTCOPY) || (d->windowState & WSF_SHEETDOCUMENT) ||
      ((d->runFlags & RF_LANGEVENTS) && FOisFormObj(child) && (FMobj(child)->selFlags & SEL_TEMPORARY));
  uint16_t r = Rs2Slot<RS2_INSERTCHILD>(base(), FO_insertChild)(self, child, insert, sibling, opts);
  // While the document is being destroyed only the inherited unlinking runs; no refit, dirty mark
  // or notification follows.
  if (closing) return r;
  if (!r && d) {
    refitIfAsked(c);
    FMDIRTYDESIGN(d);
    FORMOBJ *k = FMobj(child);
    // Taking out a child calls for a recompile, except when the design state forbids it or the
    // child is a run, output or record copy or a temporary selection object.
    if (!insert && !(d->designState & DS_NORECOMPILE) &&
        !(k->head.stateFlags & (SF_RUNCOPY | SF_OUTPUTCOPY | SF_RECORDCOPY)) &&
        !(FOisFormObj(k) && (k->selFlags & SEL_TEMPORARY)))
      FMSETNEEDSCOMPILE(d, 1);
    if (d->sessionRecord && !(d->docFlags2 & DF2_NONOTIFY) &&
        !(d->designState & (DS_NOPROPNOTIFY | DS_SELCHANGING))) {
      SRVNOTIFYPACKET p{k->head.cls->id, 0, k};
      SrvNotify(d->sessionRecord, 7, &p);
    }
  }
  if (r || skip) return r;
  // Removal from a report needs no rebinding, so only an insertion goes on to the context work
  // below.
  if (!insert && isReportDoc(d)) return 0;
  TABLELINK *a = nullptr;
  void *b = nullptr;
  FOaskContext(c, &a, &b);
  if (!b) return 0;
  if (!insert) {
    // Objects bound through the removed child get a new record object within the context that
    // stays behind.
    FOrebindRecordObjects(b, child);
    return 0;
  }
  // The value is 5 when the container has no link or its link leads to another root than the
  // document's data model, and 4 otherwise.
  uint16_t f = (!a || FOlinkRoot(passThrough(a)) != d->dataModel) ? 5 : 4;
  uint16_t result = 0;
  TABLELINK *ctxLink = a;
  void *ctxObj = b;
  uint32_t w = FOaskContext(c, nullptr, nullptr);
  forEachBound(child, true, [&](TABLELINK *n, void *who, uint32_t kind) {
    if (!who) return true;
    auto canBind = own<FO_CANBIND>(who, FO_canBind);
    if (canBind && !canBind(who, ctxObj, n, ctxLink, uint16_t(kind), uint16_t(w), f)) {
      result = SRVERR_FAILED;
      return false;
    }
    // Once a bound object's link is related to the document's data model, the objects asked after
    // it are tested with 4, even if the walk began with 5. The order of the walk therefore
    // matters.
    if (n && d->dataModel && FMlinkRelation(n, d->dataModel)) f = 4;
    return true;
  });
  return result;
}

// ---- slots 29 and 30 ----------------------------------------------------------------

int FOsetRectAndEmbed(void *child, RS2RECT rect) {
  // A trial placement: answers 1 when the container found under the new rectangle is acceptable
  // and 0 when the caller must take the rectangle back. The child's rectangle and container are
  // the same afterwards.
  RS2OBJECT *h = Rs2Head(child);
  RS2RECT old;
  Rs2GetObjectRect(child, &old);
  Rs2NormalizeRect(&rect);
  // FMAUTOEMBEDSELF reads the rectangle from the object, so the candidate is stored for the search
  // and the old one is put back right after. Flag 1 lacks the move bit 0x0002, so the child is not
  // re-embedded.
  Rs2SetObjectRect(child, &rect);
  void *found = FMAUTOEMBEDSELF(child, 1, nullptr);
  Rs2SetObjectRect(child, &old);
  if (!found || isDoc(found)) return 0;
  FORMMGR *d = FOdocumentOf(child);
  if (isReportDoc(d)) return 1;
  void *ctx = nullptr;
  if (h->container && !isDoc(h->container))
    FOaskContext(h->container, nullptr, &ctx);
  else
    ctx = d;
  // A container found inside the present context, or a context that is the document itself, raises
  // no nesting question.
  if (ctx && (ctx == found || (!isDoc(ctx) && isWithin(ctx, found)) || isDoc(ctx))) return 1;
  // Outside the present context the move is refused only when a dependant object would lose its
  // nesting, which is answer 2.
  return FOcheckRecordNesting(child) == 2 ? 0 : 1;
}

// The inherited slot places the child. When its answer has bit 0x0002 set, the new position must
// also pass the embedding trial, or the placement is repeated from the caller's original values
// with flag 1.
uint16_t FOplaceChildSlot(void *self, void *child, RS2POINT *delta, RS2RECT *rect, uint16_t flag) {
  FORMMGR *d = FOdocumentOf(self);
  // Kept before the clamping below alters rect and delta, so a repeated placement starts from what
  // the caller passed.
  RS2RECT keptRect = rect ? *rect : RS2RECT{};
  RS2POINT keptDelta = delta ? *delta : RS2POINT{};
  RS2OBJECT *k = Rs2Head(child);
  if (rect && delta && isDesign(d) && (d->designState & DS_RESIZING) && k->firstChild) {
    if ((k->classLayoutFlags & 0x0001) && rect->left >= rect->right) {
      // Keeps a resized object with children at least one unit wide. With left 500, right 480 and
      // delta 30, dd is 21: left becomes 479 and delta 9, so delta still equals the distance the
      // edge really moved.
      int32_t dd = rect->left - rect->right + 1;
      if (delta->x > 0) {
        rect->left = rect->right - 1;
        delta->x -= dd;
      } else {
        // The right edge was dragged past the left one. With left 100, right 90 and delta -40, dd
        // is 11: right becomes 101 and delta -29.
        rect->right = rect->left + 1;
        delta->x += dd;
      }
    }
    // The same clamp for the vertical axis, switched on by its own layout bit.
    if ((k->classLayoutFlags & 0x0002) && rect->top >= rect->bottom) {
      int32_t dd = rect->top - rect->bottom + 1;
      if (delta->y > 0) {
        rect->top = rect->bottom - 1;
        delta->y -= dd;
      } else {
        rect->bottom = rect->top + 1;
        delta->y += dd;
      }
    }
  }
  uint16_t r = Rs2Slot<RS2_PLACECHILD>(base(), FO_placeChild)(self, child, delta, rect, flag);
  // The trial runs for flag 1 too, but its refusal then has no effect. That ends the repetition
  // after one extra pass.
  if ((r & 0x0002) && rect && !FOsetRectAndEmbed(child, *rect) && flag != 1) {
    *rect = keptRect;
    if (delta) *delta = keptDelta;
    // Goes through the object's own class, so an override of the slot also sees the repeated
    // placement.
    r = own<RS2_PLACECHILD>(self, FO_placeChild)(self, child, delta, rect, 1);
  }
  return r;
}

// The refit has to follow the inherited slot, because FOfitToChildren reads the rectangle that
// slot has just set.
void FOsetChildRectSlot(void *self, void *child, const RS2RECT *rect) {
  Rs2Slot<RS2_SETCHILDRECT>(base(), FO_setChildRect)(self, child, rect);
  refitIfAsked(self);
  if (FORMMGR *d = FOdocumentOf(self)) FMDIRTYDESIGN(d);
}

// ---- record nesting -----------------------------------------------------------------

namespace {
// Searches the subtree, the object included, for a Record region. An explicit stack replaces
// recursion, so deep nesting does not use up the call stack.
bool holdsRecord(void *object) {
  struct Ctx {
    bool found = false;
  } ctx;
  std::vector<void *> stack{object};
  while (!stack.empty()) {
    void *o = stack.back();
    stack.pop_back();
    if (FOisKind(o, CID_RECORD)) return true;
    // Crosstabs and cells inside the object are not entered, so a Record below them does not
    // count. The starting object is exempt and is searched even if it is one of these kinds.
    if (o != object && (FOisKind(o, CID_CROSSTAB) || FOisKind(o, CID_CELL))) continue;
    for (RS2OBJECT *c = Rs2Head(o)->firstChild; c; c = c->next) stack.push_back(c);
  }
  return ctx.found;
}

// Tells whether a bound object outside the moved one stays valid when its record object moves into
// the context of ctxLink.
bool checkDependant(void *o, TABLELINK *l, void *moved, TABLELINK *ctxLink) {
  switch (FMlinkNestingLevel(l, ctxLink, 1)) {
  case 1: return true;
  case 3: return false;
  case 2: {
    NOTIFYPACKET p{};
    p.type = NP_NEXTBOUND;
    // At this level the object remains valid unless it reports a binding at field level. The fresh
    // packet makes it report its first binding.
    return !(FOnotify(o, &p) & BK_FIELDLEVEL);
  }
  default:
    if (FMtableFlags(l) & TL_ONETOMANY) return false;
    // Every record object around o must move along. The chain can end in an object that names
    // itself, so that case is tested to stop the loop.
    for (FORMOBJ *r = FMobj(o)->recordObj; r; r = r->recordObj) {
      if (!isWithin(moved, r)) return false;
      if (r->recordObj == r) break;
    }
    return true;
  }
}
} // namespace

// Answers 0 when no object outside depends on a record inside the moved object, 1 when such
// objects exist and all stay valid, and 2 when at least one would not. Missing contexts and
// objects without a Record region give 0.
int FOcheckRecordNesting(void *object) {
  RS2OBJECT *c = Rs2Head(object)->container;
  if (!c || !holdsRecord(object)) return 0;
  void *ctx = nullptr;
  TABLELINK *link = nullptr;
  if (isDoc(c)) {
    ctx = c;
    link = FMdoc(c)->dataModel;
  } else {
    FOaskContext(c, &link, &ctx);
    link = passThrough(link);
  }
  if (!ctx || !link) return 0;
  struct Dep {
    void *who;
    TABLELINK *link;
  };
  std::vector<Dep> deps;
  forEachBound(ctx, false, [&](TABLELINK *n, void *who, uint32_t) {
    // A dependant lies outside the moved object but has its record object inside it. Such pairs
    // are collected first, so the nesting checks do not send requests in the middle of this walk.
    if (who && !isWithin(object, who) && FMobj(who)->recordObj && isWithin(object, FMobj(who)->recordObj))
      deps.push_back({who, n});
    return true;
  });
  for (const Dep &dep : deps)
    if (!checkDependant(dep.who, dep.link, object, link)) return 2;
  return deps.empty() ? 0 : 1;
}

// ---- automatic embedding --------------------------------------------------------------

void *FMAUTOEMBEDSELF(void *object, uint16_t flags, void *container) {
  // Finds the innermost container that accepts the object at its present position. With bit 0x0002
  // in flags it also moves the object there; without it the object stays put and only the
  // candidate is returned.
  FORMOBJ *o = FMobj(object);
  RS2OBJECT *current = o->head.container;
  if (!FOisFormObj(o) || !(o->foFlags & FOF_EMBEDDABLE)) return current;
  void *start = container ? container : o->head.document;
  if (!start) return current;
  RS2RECT of;
  // Taken in form coordinates before anything moves, because the rectangle relative to the new
  // container is computed from it after the object has left the old one.
  Rs2GetObjectFormRect(o, &of);
  void *taker = nullptr;
  std::vector<RS2OBJECT *> stack;
  for (RS2OBJECT *c = Rs2Head(start)->firstChild; c; c = c->next) stack.insert(stack.begin(), c);
  // Depth first, back to front children pushed so the front-most is tried last.
  std::vector<RS2OBJECT *> order;
  while (!stack.empty()) {
    RS2OBJECT *k = stack.back();
    stack.pop_back();
    // Skipping the object itself also skips its subtree, so it can never be embedded in one of its
    // own children.
    if (k == &o->head || isDoc(k) || ((k->objFlags & OF_DESTROYING) && !(k->objFlags & OF_INFRAME))) continue;
    RS2RECT kr, x;
    Rs2GetObjectFormRect(k, &kr);
    // A container that does not touch the object is dropped together with everything inside it.
    if (!Rs2IntersectRect(&x, &kr, &of)) continue;
    order.push_back(k);
    std::vector<RS2OBJECT *> kids;
    for (RS2OBJECT *c = k->firstChild; c; c = c->next) kids.push_back(c);
    // Pushed in reverse, so the first child is popped first and parents come before their children
    // in order.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(*it);
  }
  // Releasing (mode 3) looks for a container elsewhere: the present one and
  // those around it are passed over; finding keeps the present one a candidate.
  bool release = (flags & 0x0003) == 0x0003;
  for (RS2OBJECT *k : order) {
    if (current && !isDoc(current) && isWithin(k, current) && !FOisKind(k, CID_GROUP) &&
        (release || k != current))
      continue;
    auto can = own<FO_CANEMBED>(k, FO_canEmbed);
    // The last container to accept wins. Since order lists a parent before its children and
    // earlier siblings before later ones, a frame inside a region beats the region, and a later
    // sibling beats an earlier one.
    if (can && can(k, o, 1) == 0) taker = k;
  }
  // With no taker the object falls back to the document, also when the search began at a given
  // container.
  if (!taker) taker = o->head.document;
  if ((flags & 0x0002) && taker && taker != current) {
    // The object leaves its old container before its rectangle is converted, so the new
    // coordinates are never read against the old parent.
    if (current)
      if (auto ins = own<RS2_INSERTCHILD>(current, FO_insertChild)) ins(current, o, 0, nullptr, 0);
    RS2RECT fr = of, tr{0, 0, 0, 0};
    if (!isDoc(taker)) Rs2GetObjectFormRect(taker, &tr);
    // From form to container coordinates: a left of 1500 in a taker whose left is 1000 becomes
    // 500. The document itself is the origin, so nothing is subtracted there.
    Rs2OffsetRect(&fr, -tr.left, -tr.top);
    Rs2SetObjectRect(o, &fr);
    if (auto ins = own<RS2_INSERTCHILD>(taker, FO_insertChild)) ins(taker, o, 1, nullptr, 0);
    // A selection never holds an object together with one of its containers.
    for (RS2OBJECT *k = o->head.container; k && !isDoc(k); k = k->container)
      if (FOisFormObj(k) && (FMobj(k)->selFlags & SEL_SELECTED) && (o->selFlags & SEL_SELECTED)) {
        if (auto sel = own<FO_SELECT>(o, FO_select)) sel(o, 0);
        break;
      }
  }
  return taker;
}

// ---- container services ----------------------------------------------------------------

void FOfitToChildren(void *container) {
  // The inner box, moved to the origin, sets the smallest extent; live children can only enlarge
  // it. An extent left over from earlier children is not kept.
  RS2RECT inner;
  Rs2GetObjectRect(container, &inner);
  Rs2OffsetRect(&inner, -inner.left, -inner.top);
  if (auto get = own<FO_GETINNERRECT>(container, FO_getInnerRect)) get(container, &inner);
  int64_t w = int64_t(inner.right) - inner.left, h = int64_t(inner.bottom) - inner.top;
  for (RS2OBJECT *c = Rs2Head(container)->firstChild; c; c = c->next) {
    if (isDead(c)) continue;
    RS2RECT r;
    Rs2GetObjectRect(c, &r);
    // The extent stays one beyond the outermost edge. With w = 1000, a child ending at 999 changes
    // nothing and one ending at 1000 makes it 1001. The 64-bit sum keeps INT32_MAX + 1 from
    // overflowing before the clamp below.
    if (r.right >= w) w = int64_t(r.right) + 1;
    if (r.bottom >= h) h = int64_t(r.bottom) + 1;
  }
  Rs2Head(container)->extentW = static_cast<int32_t>(std::min<int64_t>(w, INT32_MAX));
  Rs2Head(container)->extentH = static_cast<int32_t>(std::min<int64_t>(h, INT32_MAX));
}

// Rectangles that only share an edge do not overlap: 0 to 100 and 100 to 200 give 0. An empty
// rectangle lying strictly inside the other one does count. A null pointer gives 0.
int FOrectsOverlap(const RS2RECT *a, const RS2RECT *b) {
  return a && b && a->left < b->right && a->right > b->left && a->top < b->bottom && a->bottom > b->top;
}

namespace {
// Compares in the container's coordinates, with no rectangle meaning every child. The services
// below all inherit that rule.
bool childOverlaps(RS2OBJECT *c, const RS2RECT *rect) {
  if (!rect) return true;
  RS2RECT r;
  Rs2GetObjectRect(c, &r);
  return FOrectsOverlap(&r, rect);
}
} // namespace

// Gives the child only when exactly one overlaps; a second hit resets the result to null, so
// callers cannot tell none from several.
void *FOfindUniqueChild(void *container, const RS2RECT *rect, void **out) {
  void *found = nullptr;
  for (RS2OBJECT *c = Rs2Head(container)->firstChild; c; c = c->next)
    if (childOverlaps(c, rect)) {
      if (found) {
        found = nullptr;
        break;
      }
      found = c;
    }
  if (out) *out = found;
  return found;
}

// Shifts the overlapping children by delta and keeps them in the container. It calls the inherited
// slot directly, so the refit and dirty mark of FOsetChildRectSlot do not run from here.
void FOremoveChildrenIn(void *container, const RS2RECT *rect, const RS2POINT *delta) {
  auto set = Rs2Slot<RS2_SETCHILDRECT>(base(), FO_setChildRect);
  for (RS2OBJECT *c = Rs2Head(container)->firstChild; c; c = c->next) {
    if (!childOverlaps(c, rect)) continue;
    RS2RECT r;
    Rs2GetObjectRect(c, &r);
    if (delta) Rs2OffsetRect(&r, delta->x, delta->y);
    if (!FOisFormObj(c)) {
      set(container, c, &r);
      continue;
    }
    FORMOBJ *k = FMobj(c);
    uint16_t had = k->foFlags & FOF_DEFAULT20;
    // The flag is off while the rectangle is set and comes back only if it was on before.
    k->foFlags &= ~FOF_DEFAULT20;
    set(container, c, &r);
    k->foFlags |= had;
  }
}

// Answers 0 as soon as a child survives its destruction. Children handled earlier are already gone
// by then, and later ones are left untouched.
int FOdeleteChildrenIn(void *container, const RS2RECT *rect) {
  FORMMGR *d = FOdocumentOf(container);
  for (RS2OBJECT *c = Rs2Head(container)->firstChild; c;) {
    // Read before the deletion, since c may no longer be valid or linked afterwards.
    RS2OBJECT *next = c->next;
    if (childOverlaps(c, rect)) {
      if (d && d->undoList) {
        FMDELETETOUNDOSTACK(0, 0, c);
      } else {
        Rs2DestroyObject(c);
        if (Rs2IsLiveObject(c)) return 0; // refused or deferred
      }
    }
    c = next;
  }
  return 1;
}

int FOchildrenExtent(void *container, const RS2RECT *rect, RS2RECT *out) {
  bool any = false;
  RS2RECT u{0, 0, 0, 0};
  for (RS2OBJECT *c = Rs2Head(container)->firstChild; c; c = c->next) {
    if (!childOverlaps(c, rect)) continue;
    RS2RECT r;
    Rs2GetObjectRect(c, &r);
    // The first rectangle seeds the union. Starting from the zero rectangle could pull the origin
    // into the result.
    if (any)
      Rs2UnionRect(&u, &u, &r);
    else
      u = r;
    any = true;
  }
  // With no child the extent is empty and sits at the top left corner of the searched rectangle,
  // so callers that ignore the answer still get defined values.
  if (!any) u = rect ? RS2RECT{rect->left, rect->top, rect->left, rect->top} : RS2RECT{0, 0, 0, 0};
  if (out) *out = u;
  return any ? 1 : 0;
}

uint16_t FOchildrenInRect(void *container, const RS2RECT *rect) {
  uint16_t n = 0;
  for (RS2OBJECT *c = Rs2Head(container)->firstChild; c; c = c->next)
    if (childOverlaps(c, rect)) ++n;
  return n;
}

namespace {
// Live objects of a tree in walk order, its root first.
std::vector<void *> walk(void *tree) {
  std::vector<void *> v;
  Rs2WalkTree(
      tree, 1,
      [](void *o, void *p) -> int {
        // Dead objects take no position, so the numbering used by the two functions below counts
        // live objects only.
        if (!isDead(o)) static_cast<std::vector<void *> *>(p)->push_back(o);
        return 0;
      },
      &v);
  return v;
}
} // namespace

// Positions start at 1, the root itself; 0 means not found or no tree. FOobjectAtIndex turns the
// number back into an object.
uint16_t FOindexInTree(void *tree, void *object) {
  if (!tree || !object) return 0;
  auto v = walk(tree);
  auto it = std::find(v.begin(), v.end(), object);
  return it == v.end() ? 0 : static_cast<uint16_t>(it - v.begin() + 1);
}

void *FOobjectAtIndex(void *tree, uint16_t position) {
  if (!tree || !position) return nullptr;
  auto v = walk(tree);
  return position <= v.size() ? v[position - 1] : nullptr;
}

// Matches by position in the walk, so source and copy must hold the same live objects in the same
// order. An object that is not in source has position 0 and gives null.
void *FOcorrespondingObject(void *source, void *copy, void *object) {
  if (source == copy || !source || !copy) return object;
  return FOobjectAtIndex(copy, FOindexInTree(source, object));
}

// ---- record and edit regions ---------------------------------------------------------

namespace {
constexpr int32_t kHeaderInset = 75; // a Header region's area leaves 75 twips above and below
} // namespace

// Answers 1 when the new rectangle sticks out of the area the child may use. It gives 0 when the
// rectangle fits, when it lies wholly outside, or when region, child or rect is missing.
int FOresizeRegionChildren(void *region, void *tableFrame, void *child, RS2POINT *delta, RS2RECT *rect,
                           const RS2RECT *area) {
  if (!region || !child || !rect) return 0;
  RS2OBJECT *rg = Rs2Head(region);
  RS2RECT n = *rect, cur;
  Rs2NormalizeRect(&n);
  Rs2GetObjectRect(child, &cur);
  RS2RECT a{0, 0, rg->extentW, rg->extentH};
  if (tableFrame) {
    RS2RECT col{0, 0, 0, 0};
    int found = 0;
    // In a pure resize one edge stays put, and the column at that edge is the one that counts,
    // even if the moving edge already reaches into the next column.
    if (rect->right - rect->left != cur.right - cur.left) {
      if (rect->left == cur.left)
        found = TFcolumnAtX(FMobj(tableFrame), rect->left, &col);
      else if (rect->right == cur.right)
        found = TFcolumnAtX(FMobj(tableFrame), rect->right, &col);
    }
    // Without a fixed edge, or with no column found there, the columns touched by the whole
    // rectangle set the area.
    if (!found) found = TFcolumnsInRect(FMobj(tableFrame), &col, &n);
    if (found) {
      a = {col.left, 0, col.right, rg->extentH};
      if (FOisKind(region, CID_HEADER)) a.top = kHeaderInset, a.bottom = rg->extentH - kHeaderInset;
    }
  }
  // An area given by the caller overrides both the region's extent and the column.
  if (area) a = *area;
  FORMMGR *d = FOdocumentOf(region);
  // The allowed part is also limited to a window of the region's own size placed at rs2Values;
  // while restacking, the whole extent counts instead.
  RS2RECT k = (d && (d->objectFlags & DOF_RESTACKING))
                  ? RS2RECT{0, 0, rg->extentW, rg->extentH}
                  : RS2RECT{rg->rs2Values[0], rg->rs2Values[1], rg->rs2Values[0] + rg->width,
                            rg->rs2Values[1] + rg->height};
  RS2RECT x;
  if (!Rs2IntersectRect(&x, &n, &a) || !Rs2IntersectRect(&x, &x, &k) || Rs2RectContainsRect(&x, &n)) return 0;
  // Both edges of an axis changed, so this is a move and not a resize.
  bool moved = (rect->left != cur.left && rect->right != cur.right) ||
               (rect->top != cur.top && rect->bottom != cur.bottom);
  // With a single child in the area, the move is taken back instead: left 160 with delta 60
  // returns to 100. Only edges that changed are corrected, and delta becomes zero to match.
  if (delta && moved && FOchildrenInRect(region, &a) == 1) {
    if (delta->x) {
      if (rect->left != cur.left) rect->left -= delta->x;
      if (rect->right != cur.right) rect->right -= delta->x;
    }
    if (delta->y) {
      if (rect->top != cur.top) rect->top -= delta->y;
      if (rect->bottom != cur.bottom) rect->bottom -= delta->y;
    }
    *delta = {0, 0};
  }
  return 1;
}

// Makes room in the region for target: first by shifting the children into free space within ref,
// then by growing the region for what is left. Both target and the child's stored rectangle end up
// shifted by the same amount.
void FOstretchRegion(void *region, void *tableFrame, void *child, RS2RECT *target, const RS2RECT *ref) {
  if (!region || !child || !target || !ref) return;
  RS2OBJECT *rg = Rs2Head(region);
  FORMMGR *d = FOdocumentOf(region);
  RS2RECT probe = *ref, u;
  // Extends the search downwards without limit, so children below ref also count towards the space
  // needed.
  probe.bottom = INT32_MAX;
  if (!FOchildrenExtent(region, &probe, &u)) u = *target;
  Rs2UnionRect(&u, &u, target);
  // Positive values are overhang beyond ref, negative ones free space. The bottom keeps one extra
  // unit, like the extent in FOfitToChildren.
  int64_t dL = int64_t(ref->left) - u.left, dT = int64_t(ref->top) - u.top;
  int64_t dR = int64_t(u.right) - ref->right, dB = int64_t(u.bottom) - ref->bottom + 1;
  // Overhang at the leading side pushes everything inwards. Overhang at the trailing side pulls it
  // back, but no further than the free space in front: lead -50 and trail 100 give -50.
  auto move = [](int64_t lead, int64_t trail) -> int64_t {
    if (lead > 0) return lead;
    if (trail > 0) return std::max(-trail, lead);
    return 0;
  };
  int64_t mx = move(dL, dR), my = move(dT, dB);
  // What the shift could not absorb becomes growth: a right overhang of 100 with a shift of -50
  // leaves 50, and with a shift of -100 leaves none.
  int64_t gx = std::max<int64_t>(0, mx + dR), gy = std::max<int64_t>(0, my + dB);
  auto redraw = [&](void *o) {
    if (!d) return;
    if (auto ext = Rs2Slot<RS2_SETEXTENT>(d->head.cls, SLOT_Form_setExtent)) ext(d, o, nullptr, 1);
  };
  if (gx || gy) {
    if (d && d->undoList) FMCLONETOUNDOSTACK(d, region);
    if (tableFrame && FOisFormObj(child)) {
      FORMOBJ *k = FMobj(child);
      uint16_t had = k->foFlags & FOF_DEFAULT20;
      int32_t width = k->head.width;
      k->foFlags &= ~FOF_DEFAULT20;
      // The child is narrowed by the growth only while the columns are laid out; its width and
      // flag are restored below.
      if (gx > 0) k->head.width = static_cast<int32_t>(width - gx);
      const int32_t point[2] = {ref->right, rg->top};
      const int32_t growth[2] = {static_cast<int32_t>(gx), static_cast<int32_t>(gy)};
      TFlayoutColumns(FMobj(tableFrame), point, growth, 1);
      redraw(tableFrame);
      redraw(region);
      k->head.width = width;
      k->foFlags |= had;
    } else {
      // Without a table frame only the region's content extent grows, added in 64 bits and capped
      // at INT32_MAX.
      rg->extentW = static_cast<int32_t>(std::min<int64_t>(INT32_MAX, rg->extentW + gx));
      rg->extentH = static_cast<int32_t>(std::min<int64_t>(INT32_MAX, rg->extentH + gy));
    }
  }
  if (mx || my) {
    if (d && d->undoList) FMCLONETOUNDOSTACK(d, region);
    RS2POINT m{static_cast<int32_t>(mx), static_cast<int32_t>(my)};
    FOremoveChildrenIn(region, ref, &m);
    redraw(region);
  }
  Rs2OffsetRect(target, static_cast<int32_t>(mx), static_cast<int32_t>(my));
  Rs2Slot<RS2_SETCHILDRECT>(base(), FO_setChildRect)(region, child, target);
}
