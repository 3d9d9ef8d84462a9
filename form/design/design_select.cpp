// Selection of objects in design mode. FOBSELECT is the one routine that
// changes an object's selection bits (it is FormObj's slot 40, which
// subclasses call for the common part); FOBSELECTALL re-marks or clears the
// selected objects below an object; FOmarkSelectionPath keeps the marker
// (SEL_CONTAINSSEL) on every container that holds a selected object, so
// that hit tests go inside such containers.
//
// The document keeps the last selected object and the count of selected
// objects. Selecting an object clears the selection below it, the nearest
// selected container above it and, for an object inside a container, every
// top-level object: so a selection never holds an object together with one
// of its containers. The outermost call of a nested selection change sends
// the one desktop notice; DF2_NONOTIFY marks the change while it runs.
// Nothing here fails: every call answers 0.
#include "fmdesignsvc.h"
#include "fmneighbours.h"
#include "fmservices.h"

#include <srv.h>

namespace {

bool isDoc(const void *o) { return o && (Rs2Head(o)->objFlags & OF_DOCUMENT); }
bool isSelected(const void *o) {
  return FOisFormObj(o) && (FMobj(const_cast<void *>(o))->selFlags & SEL_SELECTED);
}

uint16_t selectSlot(void *o, uint16_t mode) {
  auto s = Rs2Slot<FO_SELECT>(Rs2Head(o)->cls, FO_select);
  return s ? s(o, mode) : 0;
}

// The first selected object of the document's tree in walk order.
void *firstSelected(FORMMGR *d) {
  void *found = nullptr;
  Rs2WalkTree(
      d, 0,
      [](void *o, void *ctx) -> int {
        if (isDoc(o) || !isSelected(o)) return 0;
        *static_cast<void **>(ctx) = o;
        return 1;
      },
      &found);
  return found;
}

void notifyDesktop(FORMMGR *d, FORMOBJ *o) {
  if (!d->sessionRecord || (d->docFlags2 & DF2_NONOTIFY)) return;
  SRVNOTIFYPACKET p{o->head.cls->id, uint16_t((o->selFlags & SEL_SELECTED) ? 1 : 0), o};
  SrvNotify(d->sessionRecord, FMNOTE_SELECTION, &p);
}

void selectionGained(FORMMGR *d, FORMOBJ *o) {
  uint16_t wasBelow = d->windowState & WSF_DESELECTINGBELOW;
  d->windowState |= WSF_DESELECTINGBELOW;
  FOBSELECTALL(o, SELMODE_OFF, 0);
  RS2OBJECT *c = o->head.container;
  if (c && !isDoc(c)) {
    for (RS2OBJECT *k = c; k && !isDoc(k); k = k->container)
      if (isSelected(k)) {
        selectSlot(k, SELMODE_OFF);
        break;
      }
    for (RS2OBJECT *top = d->head.firstChild; top;) {
      RS2OBJECT *next = top->next;
      selectSlot(top, SELMODE_OFF);
      top = next;
    }
  }
  d->lastSelected = o;
  ++d->selectedCount;
  if (!wasBelow) d->windowState &= ~WSF_DESELECTINGBELOW;
}

void selectionLost(FORMMGR *d, FORMOBJ *o) {
  if (d->selectedCount >= 1) --d->selectedCount;
  if (d->lastSelected != o) return;
  d->lastSelected = nullptr;
  if (d->selectedCount > 0) {
    d->lastSelected = firstSelected(d);
    if (!d->lastSelected) d->selectedCount = 0;
  }
}

struct SelectAll {
  uint16_t mode, toggle;
  void *root;
};

} // namespace

extern "C" uint16_t FOBSELECT(void *object, uint16_t mode) {
  if (!object || !FOisFormObj(object)) return 0;
  FORMOBJ *o = FMobj(object);
  FORMMGR *d = FOdocumentOf(o);
  if (isDoc(o)) return 0;
  uint16_t change = (o->selFlags ^ mode) & (SEL_SELECTED | SEL_MARKED);
  o->selFlags = uint16_t((o->selFlags & ~(SEL_SELECTED | SEL_MARKED)) | (mode & (SEL_SELECTED | SEL_MARKED)));
  if (change & SEL_SELECTED) {
    if (d) {
      bool nested = d->docFlags2 & DF2_NONOTIFY;
      d->docFlags2 |= DF2_NONOTIFY;
      if (mode & SEL_SELECTED)
        selectionGained(d, o);
      else
        selectionLost(d, o);
      if (!nested) {
        d->docFlags2 &= ~DF2_NONOTIFY;
        notifyDesktop(d, o);
      }
    }
    FOBREFRESHTEAROFF(o, 0, mode);
  } else if ((o->selFlags & SEL_SELECTED) && d) {
    d->lastSelected = o;
  }
  FOmarkSelectionPath(o, mode & SEL_SELECTED);
  return 0;
}

extern "C" void FOBSELECTALL(void *object, uint16_t mode, uint16_t toggle) {
  if (!object) return;
  FORMMGR *d = FOdocumentOf(object);
  bool tookDc = d && !d->dc;
  if (tookDc) FMGETDC(d);
  SelectAll ctx{mode, toggle, object};
  Rs2WalkTree(
      object, 0,
      [](void *o, void *p) -> int {
        auto *c = static_cast<SelectAll *>(p);
        if (!isSelected(o)) return 0;
        FORMOBJ *x = FMobj(o);
        if (c->toggle && (x->selFlags & SEL_MARKED) == (c->mode & SEL_MARKED)) x->selFlags ^= SEL_MARKED;
        selectSlot(o, c->mode);
        return 0;
      },
      &ctx);
  if (tookDc) FMRELEASEDC(d);
}

void FOmarkSelectionPath(void *object, uint16_t on) {
  for (RS2OBJECT *o = Rs2Head(object); o && !isDoc(o); o = o->container) {
    if (!FOisFormObj(o)) return;
    FORMOBJ *x = FMobj(o);
    bool boundary = o->objFlags & OF_SELBOUNDARY;
    if (on) {
      x->selFlags |= SEL_CONTAINSSEL;
      if (boundary) return;
      continue;
    }
    if (x->selFlags & SEL_SELECTED) return;
    for (RS2OBJECT *c = o->firstChild; c; c = c->next)
      if (FOisFormObj(c) && (FMobj(c)->selFlags & SEL_CONTAINSSEL)) return;
    x->selFlags &= ~SEL_CONTAINSSEL;
    if (boundary) return; // the marker stopped here on its way up
  }
}

// The document's scrolling and commands clear the whole selection.
extern "C" void FMclearSelection(FORMMGR *document) {
  if (document) FOBSELECTALL(document, SELMODE_OFF, 0);
}
