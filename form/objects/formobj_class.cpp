// FormObj, the base class of every object in a form or report: its slot
// defaults (create, destroy, load, save, fix-up, clone, draw, hit tests,
// layout marks, properties, run mode, commands, zones, activation) and the
// open and close broadcasts of containers.
//
// Every default hands the inherited part to the object system's slot
// through FormObj's parent pointer, never through the object's own class,
// so a subclass that calls FormObj's default does not recurse. The file
// records of the class (21, 48, 50, 49, 0) are encoded in formobj_records.cpp.
//
// Errors: FMERR_BADVALUE (negative size, tab successor not a focus object),
// FMERR_NOACCESS (tab properties of an object that is not a focus object),
// SRVERR_OLDVERSION (stored FormObj version unusable: nothing is read);
// stream errors pass through unchanged.
#include "cvwform.h"
#include "fmneighbours.h"
#include "fmdesignsvc.h"
#include "formfile.h"
#include "fmobject.h"
#include "fmservices.h"

#include <srv.h>
#include <windows.h>

#include <algorithm>
#include <cstring>

namespace {

OBJCLASS *base() { return FormObjClass.parent; }
template <class F> F parentSlot(int slot) { return Rs2Slot<F>(base(), slot); }
// Looks the slot up in the object's real class, so a subclass's override runs. parentSlot goes the
// other way and starts above FormObj. A class may leave a slot empty, so callers of this one test
// the result before they call it.
template <class F> F ownSlot(const void *o, int slot) { return Rs2Slot<F>(Rs2Head(o)->cls, slot); }

bool isDesign(const FORMMGR *d) { return d && (d->docFlags & DF_DESIGNMODE); }
bool isRunning(const FORMMGR *d) { return d && (d->runFlags & RF_LANGEVENTS); }
bool closing(const FORMMGR *d) { return d && (d->objectFlags & DOF_DESTROYING); }
bool hasSink(const FORMMGR *d) { return d && d->sessionRecord && !(d->docFlags2 & DF2_NONOTIFY); }
// True when at least one bit of the mask is set, not only when all are. Callers pass several copy
// kinds at once and mean any of them.
bool isRunCopy(const FORMOBJ *o, uint16_t mask) { return o->head.stateFlags & mask; }
bool isTemporary(const FORMOBJ *o) { return o->selFlags & SEL_TEMPORARY; }
bool isFocusObject(const FORMOBJ *o) { return o->foFlags & FOF_FOCUSOBJECT; }

void desktopNotice(FORMMGR *d, uint16_t code, FORMOBJ *o, uint16_t word) {
  if (!hasSink(d)) return;
  SRVNOTIFYPACKET p{o->head.cls->id, word, o};
  SrvNotify(d->sessionRecord, code, &p);
}

// Goes through the object's own class, so an overridden selection runs. Mode 0 takes the selection
// away, and a class without the slot answers 0.
uint16_t select(void *o, uint16_t mode) {
  auto s = ownSlot<FO_SELECT>(o, FO_select);
  return s ? s(o, mode) : 0;
}

// ---- create, destroy -------------------------------------------------------------

void *FO_create_(void *self, void *ctx, uint16_t a, uint16_t b) {
  void *made = parentSlot<RS2_CREATE>(FO_create)(self, ctx, a, b);
  // The flags are assigned, not merged, so whatever the parent's create left in foFlags is
  // replaced. A failed create returns null and nothing is touched.
  if (made) FMobj(made)->foFlags = FOF_CREATED;
  return made;
}

// The object that gives the binding of the place the object leaves, when
// the object holds Record regions whose dependants must re-check.
void *recheckTarget(FORMMGR *d, FORMOBJ *o) {
  // Null means that no dependants need a re-check. An object directly in the document, or without
  // a container, gives the document. Otherwise the container is asked for its context, with the
  // document as the fallback. The answer depends on the container link, so it must be taken while
  // the object is still in its place.
  if (FOcheckRecordNesting(o) == 0) return nullptr;
  RS2OBJECT *c = o->head.container;
  if (!c || (c->objFlags & OF_DOCUMENT)) return d;
  void *who = nullptr;
  FOaskContext(c, nullptr, &who);
  return who ? who : d;
}

int forgetRemembered(void *object, void *gone) {
  // The walk can meet objects that are not FormObjs and have no such fields, so the kind is tested
  // first. The departing object is only compared by address, never read.
  if (FOisFormObj(object)) {
    FORMOBJ *x = FMobj(object);
    if (x->rememberedNext == gone) x->rememberedNext = nullptr;
    if (x->rememberedPrev == gone) x->rememberedPrev = nullptr;
  }
  return 0;
}

// Two paths return 0 before the parent's destroy runs. A refused focus move leaves the object as
// it was, while a busy object has already been detached and is marked dead for a later purge. A
// caller cannot tell these apart by the result, only by the object's flags.
int FO_destroy_(void *self) {
  FORMOBJ *o = FMobj(self);
  FORMMGR *d = FOdocumentOf(o);
  // A refusable focus move decides first: an object that keeps the focus
  // stays whole, unannounced and selected as it was.
  if (d && !closing(d) && (o->head.stateFlags & SF_HASFOCUS) && isRunning(d) &&
      !(d->designState & DS_SHUTTING))
    if (JOVMOVETO(d, o->head.container, 2) != 0) return 0;
  // The desktop hears of a deletion once, also of a deferred one purged later.
  if (d && !(o->head.stateFlags & SF_DELETENOTIFIED) && !(d->designState & DS_SELCHANGING) &&
      !isTemporary(o) && hasSink(d)) {
    // The flag is set before the notice goes out, so a destroy that re-enters during the
    // notification does not announce the object again.
    o->head.stateFlags |= SF_DELETENOTIFIED;
    desktopNotice(d, 4, o, 0);
  }
  void *target = nullptr;
  if (d && !closing(d)) {
    // Set before any of the clean-up below, which can call into other objects. FO_hitTestZone_
    // answers null for an object with this flag, so the mouse no longer finds it.
    o->head.objFlags |= OF_DESTROYING;
    if (!isRunCopy(o, SF_RUNCOPY | SF_OUTPUTCOPY | SF_RECORDCOPY) && !isTemporary(o) &&
        !(d->mouseBusy & MB_REBUILDING))
      FMSETNEEDSCOMPILE(d, 1);
    if (isDesign(d)) {
      // Deselecting comes before the detach, while the object still has its container and
      // document. Output and record copies are left out, as is an object without a container.
      if ((o->selFlags & SEL_SELECTED) && !isRunCopy(o, SF_OUTPUTCOPY | SF_RECORDCOPY) && o->head.container)
        select(o, 0);
      if (FOisReportOutput(d))
        RMfreePageTable(d);
      else if (!isRunCopy(o, SF_OUTPUTCOPY) && !(d->windowState & WSF_SHEETDOCUMENT))
        target = recheckTarget(d, o);
    }
    // The detach must come after recheckTarget, which reads the container link, and before the
    // parent's destroy ends the object.
    if (auto detach = ownSlot<FO_DETACH>(o, FO_detachFromDocument)) detach(o);
    // Tab and Shift+Tab remember the objects they reached by pointer: no
    // object keeps one to an object that goes.
    if (isRunning(d)) Rs2WalkTree(d, 0, forgetRemembered, o);
    // The partner's link is cleared only if it points back here. Take A, cloned first to an output
    // copy B and then to C: B still points to A, but A now points to C. Destroying B must leave
    // the pair A and C alone.
    if (o->cloneLink && Rs2IsLiveObject(o->cloneLink) && o->cloneLink->cloneLink == o)
      o->cloneLink->cloneLink = nullptr;
  }
  SrvFree(o->orderList);
  // Cleared because a deferred object passes through this function again when it is purged, and
  // the list must not be freed a second time.
  o->orderList = nullptr;
  // A running document may still be executing a method of this object, so its memory has to stay.
  // The document is flagged as holding deferred deletions, and the companion stays attached until
  // the real destroy.
  if (d && isRunning(d) && Rs2IsObjectBusy(o)) {
    o->head.objFlags |= OF_DEAD | OF_DESTROYING;
    d->windowState |= WSF_DEFERREDDELETE;
    return 0;
  }
  // Taken out of the object now, because the object's memory cannot be read after the parent's
  // destroy. The companion may have gone along with the object, hence the live check before it is
  // destroyed in turn.
  FORMOBJ *companion = o->companion;
  o->companion = nullptr;
  int r = parentSlot<RS2_DESTROY>(FO_destroy)(o);
  // The dependants are told only after the object is gone, so they re-check against the tree
  // without it. The destroy may have taken the target too, so it is tested first.
  if (target && Rs2IsLiveObject(target)) {
    for (RS2OBJECT *c = Rs2Head(target)->firstChild; c; c = c->next) {
      NOTIFYPACKET p{};
      p.type = NP_APPLY;
      FOnotify(c, &p);
    }
  }
  if (companion && Rs2IsLiveObject(companion)) Rs2DestroyObject(companion);
  return r;
}

// ---- load, save, fix-up ----------------------------------------------------------

uint16_t FO_load_(void *self, void *stream, uint16_t pass) {
  // All FormObj records belong to pass 1. In other passes nothing is read and the parent's load is
  // not called from here.
  if (pass != 1) return 0;
  FORMOBJ *o = FMobj(self);
  auto *st = static_cast<SRVSTREAM *>(stream);
  parentSlot<RS2_LOAD>(FO_load)(o, stream, 1);
  uint16_t version = FMGETLOADVERSION(stream, CID_FORMOBJ);
  if (!version) return SRVERR_OLDVERSION;
  return SrvStreamReadRecords(st, FOREC_END, [&](const SRVRECORD &rec, const uint8_t *data) -> uint16_t {
    switch (rec.tag) {
    case FOREC_FLAGS: return FOreadFlagsRecord(o, data, rec.dataLength, version);
    // What is stored is an object index, and it is kept in the pointer field itself. Until
    // FO_fixup_ has run, tabNext and tabPrev are numbers and must not be followed.
    case FOREC_TABNEXT: return FOreadIndexRecord(&o->tabNext, data, rec.dataLength);
    case FOREC_TABPREV: return FOreadIndexRecord(&o->tabPrev, data, rec.dataLength);
    case FOREC_LAYOUT: return FOreadLayoutRecord(o, data, rec.dataLength);
    default: return 0; // records of later versions are passed over
    }
  });
}

std::vector<uint8_t> indexRecord(const void *object) {
  // The index is written low byte first whatever the machine's byte order: 300 (0x012C) becomes
  // the bytes 2C 01.
  uint16_t i = Rs2ObjectToIndex(object, 0);
  return {uint8_t(i), uint8_t(i >> 8)};
}

uint16_t FO_save_(void *self, void *stream, uint16_t pass) {
  FORMOBJ *o = FMobj(self);
  auto *st = static_cast<SRVSTREAM *>(stream);
  // The parent saves in every pass, FormObj's own records follow in pass 1 only. The first error
  // ends the save, so the end record that stops FO_load_ is written only after all the others
  // succeeded.
  if (uint16_t e = parentSlot<RS2_SAVE>(FO_save)(o, stream, pass)) return e;
  if (pass != 1) return 0;
  if (uint16_t e = SrvStreamWriteRecord(st, FOREC_FLAGS, FOwriteFlagsRecord(o))) return e;
  if (uint16_t e = SrvStreamWriteRecord(st, FOREC_TABNEXT, indexRecord(o->tabNext))) return e;
  if (uint16_t e = SrvStreamWriteRecord(st, FOREC_TABPREV, indexRecord(o->tabPrev))) return e;
  if (o->orderList && FOisReportOutput(FOdocumentOf(o)))
    if (uint16_t e = SrvStreamWriteRecord(st, FOREC_LAYOUT, FOwriteLayoutRecord(o))) return e;
  return FOBTAGENDOFRECORD(st);
}

template <class T> void fix(T *&field, const FOFIXUPTABLE *t) {
  // Reads the field's value as an index and replaces it with the object's address. It must
  // therefore run exactly once per load, since a second run would take addresses for indexes.
  // Without a table the lookup gets a null list and a count of 0.
  field = static_cast<T *>(
      FOobjectFromIndex(t ? t->objects : nullptr, t ? t->count : 0, reinterpret_cast<uintptr_t>(field)));
}

uint16_t FO_fixup_(void *self, void *arg) {
  FORMOBJ *o = FMobj(self);
  parentSlot<RS2_FIXUP>(FO_fixup)(o, arg);
  auto *t = static_cast<const FOFIXUPTABLE *>(arg);
  fix(o->ownerObj, t);
  fix(o->recordObj, t);
  fix(o->tabNext, t);
  fix(o->tabPrev, t);
  // The list has no stored length and ends at the entry flagged LE_END, whose own object field is
  // not converted. Entries without an object are skipped.
  if (auto *e = static_cast<FOLAYOUTENTRY *>(o->orderList))
    for (; !(e->flags & LE_END); ++e)
      if (e->object) fix(e->object, t);
  return 0;
}

// ---- clone -----------------------------------------------------------------------

void *FO_clone_(void *self, uint16_t flags, void *target) {
  FORMOBJ *o = FMobj(self);
  FORMMGR *d = target ? FOdocumentOf(target) : FOdocumentOf(o);
  uint16_t saved = d ? d->designState : 0;
  // The mark tells other code that a copy is being made; FO_sizeChanged_, for one, embeds nothing
  // while it is set.
  if (d) d->designState |= DS_CLONING;
  void *made = parentSlot<RS2_CLONE>(FO_clone)(o, flags, target);
  // Only the cloning bit goes back to its earlier value, and other state changed during the clone
  // is kept. In a nested clone the bit was already set and so stays set for the outer one. This
  // runs before the null test, so a failed clone does not leave the mark behind.
  if (d) d->designState = static_cast<uint16_t>((d->designState & ~DS_CLONING) | (saved & DS_CLONING));
  if (!made) return nullptr;
  FORMOBJ *c = FMobj(made);
  c->foFlags = o->foFlags;
  // The copy owns nothing of the source: its order list and companion
  // stay with the source.
  c->orderList = nullptr;
  // FO_destroy_ frees the order list and destroys the companion, so a copy that shared them would
  // release them a second time.
  c->companion = nullptr;
  // The source can pair with one copy at a time, so an earlier partner loses its link here. Output
  // and record copies keep theirs and can still find their source.
  if (o->cloneLink && Rs2IsLiveObject(o->cloneLink) &&
      !isRunCopy(o->cloneLink, SF_OUTPUTCOPY | SF_RECORDCOPY))
    o->cloneLink->cloneLink = nullptr;
  c->cloneLink = o;
  o->cloneLink = c;
  // Unless the caller passes 0x0040, the copy starts without tab neighbours, so that it does not
  // lead into the tab order of the source.
  if (!(flags & 0x0040)) c->tabNext = c->tabPrev = nullptr;
  return c;
}

// ---- drawing and hit tests ---------------------------------------------------------

uint16_t FO_draw_(void *self, const RS2RECT *rect) {
  auto parent = parentSlot<FO_DRAW>(FO_draw);
  uint16_t r = parent ? parent(self, rect) : 0;
  // The frame is drawn after the parent's drawing and so lies on top of it. Its result then
  // replaces the parent's.
  if (FMobj(self)->foFlags & FOF_OUTLINE) return FOBFRAMEOBJECT(self, rect);
  return r;
}

bool outsideIn(const FORMMGR *d) { return d && (d->designState & DS_OUTSIDEIN); }

void *FO_hitTest_(void *self, const RS2POINT *p) {
  FORMOBJ *o = FMobj(self);
  RS2RECT r;
  Rs2GetObjectRect(o, &r);
  if (!p || !Rs2PointInRect(&r, p)) return nullptr;
  bool boundary = o->head.objFlags & OF_SELBOUNDARY;
  // A selected object takes the hit itself, ahead of its children. A selection boundary never does
  // so and always leaves the search to the parent's hit test.
  if ((o->selFlags & SEL_SELECTED) && !boundary) return o;
  // When selecting from the outside in, an object that is neither selected nor holds the selection
  // hides its children. Once it is selected or contains the selection, the search can go deeper.
  if (!(o->selFlags & (SEL_SELECTED | SEL_CONTAINSSEL)) && outsideIn(FOdocumentOf(o)) && !boundary) return o;
  auto parent = parentSlot<FO_HITTEST>(FO_hitTest);
  return parent ? parent(self, p) : nullptr;
}

void *FO_hitTestZone_(void *self, const RS2POINT *p, uint16_t *zone) {
  FORMOBJ *o = FMobj(self);
  FORMMGR *d = FOdocumentOf(o);
  if (!p || (o->head.objFlags & OF_DESTROYING)) return nullptr;
  if (!isDesign(d) && !(o->head.objFlags & OF_HITOUTSIDEDESIGN)) return nullptr;
  RS2RECT r;
  Rs2GetObjectFormRect(o, &r);
  if (!Rs2PointInRect(&r, p)) {
    if (!(o->selFlags & SEL_ZONEOUTSIDE)) return nullptr;
    if (zone) *zone = ZONE_BODY;
    return o;
  }
  // The object's own scroll parts are asked before its children, so a child lying under a scroll
  // bar does not take the hit. A zone of 0 means that no such part was met.
  if (auto scroll = ownSlot<RS2_SCROLL>(o, FO_scroll))
    if (uint16_t z = scroll(o, FO_SCROLL_HITZONE, p->x, p->y, 0)) {
      if (zone) *zone = z;
      return o;
    }
  if (outsideIn(d) && !(o->selFlags & SEL_CONTAINSSEL) && (o->foFlags & FOF_SELECTABLE) && isDesign(d) &&
      !(o->head.objFlags & OF_SELBOUNDARY)) {
    if (zone) *zone = ZONE_BODY;
    return o;
  }
  void *remembered = nullptr;
  RS2OBJECT *first = o->head.firstChild;
  // The siblings form a ring, so the first child's prev is the last child. The walk runs backwards
  // from there and stops after the first: children A, B, C are tried as C, B, A.
  for (RS2OBJECT *c = first ? first->prev : nullptr; c;) {
    if (auto hz = ownSlot<FO_HITZONE>(c, FO_hitTestZone)) {
      uint16_t z = 0;
      if (void *hit = hz(c, p, &z)) {
        // In design mode a hit on a child's body is only remembered, because a handle of a sibling
        // further on must win. If C is hit in its body and B at its top left handle, B is
        // returned. Outside design mode the first hit ends the search.
        if (z != ZONE_BODY || !isDesign(d)) {
          if (zone) *zone = z;
          return hit;
        }
        if (!remembered) remembered = hit;
      }
    }
    if (c == first) break;
    c = c->prev;
  }
  if (zone) *zone = ZONE_BODY;
  // Without a handle hit, the first body hit of the walk wins, which is the child latest in the
  // ring. If no child was hit, the object itself is the answer.
  return remembered ? remembered : o;
}

uint16_t FO_setZoneCursor_(void *self, uint16_t zone) {
  FORMOBJ *o = FMobj(self);
  LPCSTR cursor = nullptr;
  // The viewport mark is a bit that can be combined with other values, so it is tested before the
  // switch, which compares whole zones.
  if (zone & ZONE_VIEWPORT)
    cursor = IDC_ARROW;
  else
    switch (zone) {
    case ZONE_BODY:
      if ((o->foFlags & FOF_TEXTINPUT) && (o->selFlags & (SEL_SELECTED | SEL_CURRENT))) cursor = IDC_IBEAM;
      break;
    case ZONE_TOPLEFT:
    case ZONE_BOTTOMRIGHT: cursor = IDC_SIZENWSE; break;
    case ZONE_TOPRIGHT:
    case ZONE_BOTTOMLEFT: cursor = IDC_SIZENESW; break;
    case ZONE_TOP:
    case ZONE_BOTTOM: cursor = IDC_SIZENS; break;
    case ZONE_RIGHT:
    case ZONE_LEFT: cursor = IDC_SIZEWE; break;
    case ZONE_SPECIAL: cursor = IDC_UPARROW; break;
    default: break;
    }
  // With 0 the cursor is left as it was, so the caller can still choose one.
  if (!cursor) return 0;
  SetCursor(LoadCursor(nullptr, cursor));
  return 1;
}

uint16_t FO_activate_(void *self, uint16_t on, uint16_t, uint16_t) {
  FORMOBJ *o = FMobj(self);
  if (!on) {
    select(o, 0);
    o->selFlags &= ~(SEL_CURRENT | SEL_NOHANDLES);
  } else {
    // The current mark is off during the first select call and on during the second. An object
    // that was already selected is deselected first and then selected again with mode 3, now as
    // the current one.
    o->selFlags &= ~SEL_CURRENT;
    select(o, (o->selFlags & SEL_SELECTED) ? 0 : 1);
    o->selFlags |= SEL_CURRENT;
    select(o, 3);
  }
  // The answer tells whether the object takes text input. It does not depend on whether it was
  // switched on or off.
  return (o->foFlags & FOF_TEXTINPUT) ? 1 : 0;
}

// ---- layout marks and size changes --------------------------------------------------

uint16_t FO_updateLayout_(void *self) {
  FORMOBJ *o = FMobj(self);
  FORMMGR *d = FOdocumentOf(o);
  // In a report every object can make the layout stale, in other documents only focus objects. The
  // parent's update runs whether or not the mark was set.
  if (!(o->head.stateFlags & SF_NORELAYOUT) && d && !closing(d) && !(d->designState & DS_NOLAYOUTMARK) &&
      (d->head.cls->id == CID_REPORT || isFocusObject(o)))
    FMmarkLayoutDirty(d, nullptr);
  auto parent = parentSlot<FO_UPDATELAYOUT>(FO_updateLayout);
  return parent ? parent(self) : 0;
}

void FO_sizeChanged_(void *self, void *arg) {
  FORMOBJ *o = FMobj(self);
  if (auto parent = parentSlot<FO_SIZECHANGED>(FO_sizeChanged)) parent(self, arg);
  FORMMGR *d = FOdocumentOf(o);
  // Only moving or resizing in design mode can bring siblings into this object. Size changes from
  // cloning, or while marking or automatic embedding is off, end here.
  if (!isDesign(d) || !(d->designState & (DS_MOVING | DS_RESIZING))) return;
  if (d->designState & (DS_CLONING | DS_NOLAYOUTMARK | DS_NOAUTOEMBED)) return;
  RS2OBJECT *c = o->head.container;
  for (RS2OBJECT *s = c ? c->firstChild : nullptr; s;) {
    // Fetched before the embedding, which can move the sibling into another container and so
    // change its next pointer.
    RS2OBJECT *next = s->next;
    FORMOBJ *sib = FMobj(s);
    // A sibling must be embeddable and free to move in both directions. During a move, selected
    // siblings are left out because they travel along with the object. During a resize they stay
    // candidates.
    if (s != &o->head && FOisFormObj(s) && (sib->foFlags & FOF_EMBEDDABLE) &&
        !(s->objFlags & (OF_NODRAGX | OF_NODRAGY)) &&
        !((sib->selFlags & SEL_SELECTED) && (d->designState & DS_MOVING)))
      FMAUTOEMBEDSELF(sib, 2, o);
    s = next;
  }
}

// ---- run mode and commands -------------------------------------------------------------

uint16_t FO_setRunMode_(void *self, uint16_t mode) {
  FORMOBJ *o = FMobj(self);
  if (mode) {
    // Entering run mode clears the bits 0x4F of the selection flags and, on the next line, 0x6000
    // of the state flags: a selFlags value of 0x00FF becomes 0x00B0. Mode 0 changes none of these
    // and goes straight to the parent.
    o->selFlags &= 0xFFB0;
    o->head.stateFlags &= 0x9FFF;
    o->head.objFlags |= OF_DATAMODE;
    FOBSETLINK2CURRENT(o);
  }
  return parentSlot<RS2_SETRUNMODE>(FO_setRunMode)(self, mode);
}

uint32_t FO_command_(void *self, uint16_t command, void *param) {
  FORMOBJ *o = FMobj(self);
  FORMMGR *d = FOdocumentOf(o);
  if (command == FOCMD_INSERTPOINT && param) {
    auto *pt = static_cast<RS2POINT *>(param);
    RS2POINT p = d ? d->lastClick : RS2POINT{0, 0};
    RS2RECT r, f{0, 0, 0, 0};
    Rs2GetObjectFormRect(o, &r);
    if (d) Rs2GetObjectRect(d, &f);
    if (!Rs2PointInRect(&r, &p)) {
      // When the last click lies outside the object, the point is a quarter of the way in, at most
      // 1440 units. With left 1000 and a width of 8000, the quarter is 2000, so x becomes 1000 +
      // 1440 = 2440. A height of 2000 gives top + 500.
      p.x = r.left + std::min<int32_t>((r.right - r.left) / 4, 1440);
      p.y = r.top + std::min<int32_t>((r.bottom - r.top) / 4, 1440);
    }
    if (d && !Rs2PointInRect(&f, &p)) {
      Rs2IntersectRect(&r, &r, &f);
      p.x = std::max(p.x, r.left);
      p.y = std::max(p.y, r.top);
    }
    *pt = p;
    return 1;
  }
  // Only a detached object applies property commands itself, and it reports them as handled
  // whatever the outcome. For others they go on to the parent.
  if (command >= FOCMD_PROPFIRST && command <= FOCMD_PROPLAST && (o->head.objFlags & OF_DETACHED)) {
    FMapplyPropertyCommand(o, d ? d->window : 0, command);
    return 1;
  }
  auto parent = parentSlot<FO_COMMAND>(FO_command);
  return parent ? parent(self, command, param) : 0;
}

uint16_t FO_clipboard_(void *, uint16_t *, uint16_t) { return 0; }

// Moving (zone 1) or resizing (a handle) a rectangle by a delta; the
// dragging layer refines this with grid and limits.

template <class F> RS2PROC P(F f) { return reinterpret_cast<RS2PROC>(f); }

const PROPDESC kProps[] = {
    {9, 0, nullptr, 7, 0x03},
    {FOP_OUTPUT, static_cast<uint16_t>(offsetof(FORMOBJ, foFlags)), nullptr, 36, 0x03},
    {8, 0, nullptr, 4, 0x03},
    {FOP_OWNER, static_cast<uint16_t>(offsetof(FORMOBJ, ownerObj)), nullptr, 1, 0x01},
    {FOP_RECORD, static_cast<uint16_t>(offsetof(FORMOBJ, recordObj)), nullptr, 0, 0x01},
    {FOP_SELECTED, static_cast<uint16_t>(offsetof(FORMOBJ, selFlags)), nullptr, 3, 0x03},
    {FOP_TABNEXTNAME, 0, nullptr, 3, 0x07},
    {FOP_INSETLEFT, 0, nullptr, 1, 0x01},
    {FOP_INSETRIGHT, 0, nullptr, 1, 0x01},
    {FOP_INSETTOP, 0, nullptr, 1, 0x01},
    {FOP_INSETBOTTOM, 0, nullptr, 1, 0x01},
};

} // namespace

uint16_t FOsetProperty(void *self, uint16_t prop, uint16_t flags, void *value);
uint16_t FOgetProperty(void *self, uint16_t prop, uint16_t flags, void *value);
uint32_t FOnotifySlot(void *self, NOTIFYPACKET *packet);
uint16_t FOcanBindSlot(void *self, void *contextObject, TABLELINK *link, TABLELINK *contextLink,
                       uint16_t kind, uint16_t contextWord, uint16_t flags);
void FOdetachSlot(void *self);
uint16_t FOattachSlot(void *self, void *arg);
void *FOgetPrototypeSlot(void *self);
uint16_t FOcanEmbedSlot(void *container, void *object, uint16_t entering);
uint16_t FOinsertChildSlot(void *self, void *child, uint16_t insert, void *sibling, uint16_t opts);
uint16_t FOplaceChildSlot(void *self, void *child, RS2POINT *delta, RS2RECT *rect, uint16_t flag);
void FOsetChildRectSlot(void *self, void *child, const RS2RECT *rect);

// P casts each function to one common pointer type, so the compiler does not check signatures
// here. Each must match the type with which callers fetch the slot through Rs2Slot. The table has
// to be filled before any FormObj slot is called.
void FOinstallSlots() {
  OBJCLASS &c = FormObjClass;
  c.props = kProps;
  // Derived from the array, so a new row in kProps needs no change here.
  c.propCount = sizeof kProps / sizeof kProps[0];
  c.slots[FO_create] = P(FO_create_);
  c.slots[FO_destroy] = P(FO_destroy_);
  c.slots[FO_load] = P(FO_load_);
  c.slots[FO_fixup] = P(FO_fixup_);
  c.slots[FO_save] = P(FO_save_);
  c.slots[FO_clone] = P(FO_clone_);
  c.slots[FO_draw] = P(FO_draw_);
  c.slots[FO_hitTest] = P(FO_hitTest_);
  c.slots[FO_updateLayout] = P(FO_updateLayout_);
  c.slots[FO_sizeChanged] = P(FO_sizeChanged_);
  c.slots[FO_setProperty] = P(FOsetProperty);
  c.slots[FO_getProperty] = P(FOgetProperty);
  c.slots[FO_setRunMode] = P(FO_setRunMode_);
  c.slots[FO_command] = P(FO_command_);
  c.slots[FO_clipboard] = P(FO_clipboard_);
  c.slots[FO_canEmbed] = P(FOcanEmbedSlot);
  c.slots[FO_insertChild] = P(FOinsertChildSlot);
  c.slots[FO_placeChild] = P(FOplaceChildSlot);
  c.slots[FO_setChildRect] = P(FOsetChildRectSlot);
  c.slots[FO_hitTestZone] = P(FO_hitTestZone_);
  c.slots[FO_setZoneCursor] = P(FO_setZoneCursor_);
  c.slots[FO_activate] = P(FO_activate_);
  c.slots[FO_dragRect] = P(FOdragRectSlot);
  c.slots[FO_select] = P(FOBSELECT);
  c.slots[FO_moveFocus] = P(FOmoveFocusSlot);
  c.slots[FO_filterPropertyMenu] = P(FOfilterPropertyMenuSlot);
  c.slots[FO_notify] = P(FOnotifySlot);
  c.slots[FO_detachFromDocument] = P(FOdetachSlot);
  c.slots[FO_attachToDocument] = P(FOattachSlot);
  c.slots[FO_canBind] = P(FOcanBindSlot);
  c.slots[FO_getPrototype] = P(FOgetPrototypeSlot);
}

// ---- open and close broadcasts of containers ---------------------------------------

namespace {
uint32_t broadcast(void *object, EVENTPACKET *packet, uint16_t eventId) {
  uint32_t result = 0;
  for (RS2OBJECT *c = Rs2Head(object)->firstChild; c;) {
    // An event method can destroy objects, this child included, so the next one is fetched before
    // the call and checked for life afterwards. If it is gone, the walk ends there.
    RS2OBJECT *next = c->next;
    EVENTPACKET p;
    // Each child gets a fresh packet, so no result or forwarding flag carries over from the child
    // before it. The first result other than 0 stops the broadcast and becomes its answer.
    Rs2InitEventPacket(&p);
    result = FMCALLMETHOD(c, eventId, &p);
    if (result) break;
    if (eventId == 0) {
      FORMMGR *cd = FOdocumentOf(c);
      // An open method can answer 0 and still have closed the display. The remaining children are
      // then not opened, and the opener learns of it through FMERR_CANCELLED.
      if (cd && (cd->windowState & WSF_DISPLAYDESTROYED)) {
        result = FMERR_CANCELLED;
        break;
      }
    }
    c = Rs2IsLiveObject(next) ? next : nullptr;
  }
  if (packet) packet->result = result;
  return result;
}
} // namespace

extern "C" uint32_t FObroadcastEvent0(void *object, EVENTPACKET *packet) {
  return broadcast(object, packet, 0);
}
extern "C" uint32_t FObroadcastEvent1(void *object, EVENTPACKET *packet) {
  return broadcast(object, packet, 1);
}

// ---- small shared helpers --------------------------------------------------------------

FORMMGR *FOdocumentOf(const void *object) {
  // Unlike JOVdocumentOf, this does not look at the container: an object without a document link
  // of its own gives null.
  if (!object) return nullptr;
  const RS2OBJECT *h = Rs2Head(object);
  if (h->objFlags & OF_DOCUMENT) return FMdoc(const_cast<void *>(object));
  return h->document ? FMdoc(h->document) : nullptr;
}

bool FOisKind(const void *object, uint16_t classId) {
  // Matches the exact class only. FOisFormObj below also accepts subclasses.
  return object && Rs2Head(object)->cls && Rs2Head(object)->cls->id == classId;
}

bool FOisFormObj(const void *object) {
  return object && Rs2Head(object)->cls && Rs2IsKindOf(Rs2Head(object)->cls, &FormObjClass);
}

bool FOisReportOutput(const FORMMGR *d) { return d && d->head.cls && d->head.cls->id == CID_REPORTPRINT; }

uint16_t FOlayoutEntryCount(const FORMOBJ *o) {
  uint16_t n = 0;
  // Counts the entries before the end mark: three entries and the LE_END one give 3. A missing
  // object or list gives 0.
  if (auto *e = static_cast<const FOLAYOUTENTRY *>(o ? o->orderList : nullptr))
    for (; !(e->flags & LE_END); ++e) ++n;
  return n;
}
