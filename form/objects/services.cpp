// Form-manager services that objects and the window controller call on a
// document: the notification walk (FMNOTIFY, FOMNOTIFY), the nested device
// context, the window title, unique names of report output copies,
// creating an object of a class from its prototype, the default line
// thickness, the mapping tables of design types, the changed and
// needs-compile flags, the undo list of deleted objects, the property menu,
// switching a document's class, finding the first object of a class and
// marking the layout dirty.
//
// Nothing here fails loudly: services on a null document do nothing; the
// undo list keeps no copies (FMCLONETOUNDOSTACK answers 0).
#include "cvwform.h"
#include "fmneighbours.h"
#include "fmdatamode.h"
#include "fmdesign.h"
#include "fmfilter.h"
#include "fmrefresh.h"
#include "fmservices.h"
#include "fmrecord.h"
#include "fmsummary.h"
#include "fmtableframe.h"

#include <srv.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Reads the handler from the class the object has at this moment, so a derived class or a switched
// document class answers with its own slot. The object must not be null; the handler may be, and
// the callers in these services test it before the call.
template <class F> F own(const void *o, int slot) { return Rs2Slot<F>(Rs2Head(o)->cls, slot); }
bool isDoc(const void *o) { return o && (Rs2Head(o)->objFlags & OF_DOCUMENT); }
HWND hwnd(uintptr_t w) { return reinterpret_cast<HWND>(w); }

// What a change of a link's data means to the summaries of the model: a
// put (with the record image from before it) updates them, the other
// changes mark them (24, 25, 36, 41 only those of the links below).
void summaryAnswer(FORMMGR *d, NOTIFYPACKET *p) {
  // In these notices p->answer comes in as the link whose data changed. For packet types not
  // listed below it may hold something else, and the pointer is then left unused.
  auto *link = static_cast<TABLELINK *>(p->answer);
  switch (p->type) {
  case NP_FIELDPUT:
  case NP_INDEXFIELDPUT: FMsumNotifyTree(d->dataModel, link, p->valueWord, p->object, 0); return;
  case 24:
  case 25:
  case 36:
  case NP_POSTEDMOVED: FMsumNotifyTree(d->dataModel, link, 0, nullptr, 1); return;
  case NP_RECORDCANCELLED:
  case NP_INSERTCANCELLED:
  case 31:
  case 38:
  case 40: FMsumNotifyTree(d->dataModel, link, 0, nullptr, 0); return;
  default: return;
  }
}

// The document's own answer to a request before its objects see it.
uint32_t documentAnswer(FORMMGR *d, NOTIFYPACKET *p) {
  if (d->dataModel && p->answer) summaryAnswer(d, p);
  switch (p->type) {
  case NP_DATAMODEL: p->answer = d->dataModel; return 0;
  case NP_DESIGNCHANGED:
    // A design change makes the deleted objects kept for undo stale, so they go, and the document
    // counts as changed. In run mode the notice has no effect here.
    if (d->docFlags & DF_DESIGNMODE) {
      if (d->undoList) FMCLEARUNDOSTACK(d);
      FMSETCHANGED(d, 1);
    }
    return 0;
  case FDMNP_TABLECHANGED:
  case NP_LINKRETIED:
  case FDMNP_OTHERNOTICE:
    if (!(d->docFlags & DF_DESIGNMODE))
      FDMlinkChangedNotice(d, static_cast<TABLELINK *>(p->answer), p->type == FDMNP_OTHERNOTICE ? 1 : 0);
    return 0;
  default: return 0;
  }
}

// The objects of a document, depth first, documents left out.
std::vector<void *> objectsOf(FORMMGR *d) {
  // The list is a snapshot of borrowed pointers. It holds only as long as none of the objects is
  // destroyed, so callers use it at once and take a new one next time.
  std::vector<void *> v;
  Rs2WalkTree(
      d, 0,
      [](void *o, void *p) -> int {
        if (!isDoc(o) && FOisFormObj(o)) static_cast<std::vector<void *> *>(p)->push_back(o);
        return 0;
      },
      &v);
  return v;
}

} // namespace

extern "C" {

// The document answers first, then its direct children in order, and all result bits are joined
// with OR. Passing the packet further down is left to each child's own notify handler. Since the
// children share one packet, a later one sees what an earlier one wrote into it.
uint32_t FMNOTIFY(FORMMGR *d, NOTIFYPACKET *p) {
  if (!d || !p) return 0;
  uint32_t result = documentAnswer(d, p);
  // Handlers may send another notification to the same document. The inner call finds the flag set
  // and leaves it, so it stays up until the outermost walk ends.
  bool was = d->windowState & WSF_NOTIFYING;
  d->windowState |= WSF_NOTIFYING;
  for (RS2OBJECT *o = d->head.firstChild; o;) {
    // The successor is read before the handler runs, because the handler or the destruction below
    // may free this object.
    RS2OBJECT *next = o->next;
    if (auto n = own<FO_NOTIFY>(o, FO_notify)) result |= n(o, p);
    // Objects that were marked dead during the walk are destroyed here. A busy one is still in use
    // further up the call stack and is left for later.
    if (Rs2IsLiveObject(o) && (o->objFlags & OF_DEAD) && !Rs2IsObjectBusy(o)) Rs2DestroyObject(o);
    // A handler may also have destroyed the successor. The walk then ends early, as the saved
    // pointer no longer leads anywhere.
    o = Rs2IsLiveObject(next) ? next : nullptr;
  }
  if (!was) d->windowState &= ~WSF_NOTIFYING;
  return result;
}

// Asks one object alone. Given a document, it returns the document's own answer without walking
// the children, which is the difference from FMNOTIFY.
uint32_t FOMNOTIFY(void *record, NOTIFYPACKET *p) {
  if (!record) return 0;
  if (isDoc(record)) return documentAnswer(FMdoc(record), p);
  auto n = own<FO_NOTIFY>(record, FO_notify);
  return n ? n(record, p) : 0;
}

uintptr_t FMGETDC(FORMMGR *d) {
  if (!d) return 0;
  if (d->dc) {
    ++d->dcNesting;
    return d->dc;
  }
  HDC dc = GetDC(hwnd(d->window));
  // On failure the count stays as it was, so a caller that got 0 holds nothing and must not call
  // FMRELEASEDC.
  if (!dc) return 0;
  d->dc = reinterpret_cast<uintptr_t>(dc);
  d->dcNesting = 1;
  // The measuring device and the mapping are set only when the context is first taken. Nested
  // users share both, so one that changes the mapping changes it for the outer users too.
  SrvSetMeasureDevice(0, (d->viewFlags[0] & VF_SCREEN) ? 1 : 2);
  Rs2SetDeviceMapping(d, d->dc, FMdeviceScale(d));
  return d->dc;
}

// Returns 1 when no context is held afterwards and 0 while outer users remain. After three FMGETDC
// calls the count is 3, and three releases answer 0, 0 and 1; the window's context goes back at
// the last.
uint16_t FMRELEASEDC(FORMMGR *d) {
  if (!d) return 1;
  if (!d->dc) {
    d->dcNesting = 0;
    return 1;
  }
  if (d->dcNesting > 1) {
    --d->dcNesting;
    return 0;
  }
  ReleaseDC(hwnd(d->window), reinterpret_cast<HDC>(d->dc));
  d->dc = 0;
  d->dcNesting = 0;
  return 1;
}

void FMSETTITLE(FORMMGR *d, const char *title) {
  if (!d || (d->objectFlags & 0x000C) || !IsWindow(hwnd(d->frameWindow)) || (d->options & 0x0002)) return;
  char text[300];
  // A title given by the caller wins over the caption, and the caption over the document's own
  // title. Only the last is decorated with the design or edit state.
  if (title)
    std::snprintf(text, sizeof text, "%s", title);
  else if (d->caption)
    std::snprintf(text, sizeof text, "%s", d->caption);
  else {
    char base[81];
    std::snprintf(base, sizeof base, "%s", Rs2GetDocumentTitle(d));
    // The plain format stays in force when no state text applies, and it is used again below if
    // the loaded string comes back empty. The loaded string serves as the format, with the base
    // title as its one argument.
    char fmt[64] = "%s";
    bool design = d->docFlags & DF_DESIGNMODE;
    if (design && (d->docFlags2 & DF2_CHANGED))
      FMloadString(389, fmt, sizeof fmt);
    else if (!design && (d->runFlags & RF_EDITMODE))
      FMloadString(388, fmt, sizeof fmt);
    std::snprintf(text, sizeof text, fmt[0] ? fmt : "%s", base);
  }
  SetWindowText(hwnd(d->frameWindow), text);
}

// The new object belongs to no document when it is returned from a prototype; placing it in a
// container is up to the caller. Null comes back for a null class or when creation or cloning
// fails.
void *FMCREATEOBJECTOFCLASS(FORMMGR *d, OBJCLASS *cls) {
  if (!cls) return nullptr;
  void *made = nullptr;
  if (!d) {
    made = Rs2CreateObject(nullptr, cls);
  } else {
    void *proto = FMGETPROTO(d, cls);
    if (proto) {
      RS2OBJECT *ph = Rs2Head(proto);
      // The prototype belongs to the style sheet and has no document. It is lent this one while it
      // is cloned and gets null back afterwards, since the same prototype serves later calls.
      ph->document = &d->head;
      auto clone = own<RS2_CLONE>(proto, FO_clone);
      made = clone ? clone(proto, 7, nullptr) : nullptr;
      // Cloning may leave a link between prototype and copy. It is cut here so that the shared
      // prototype does not point at an object that can be deleted.
      if (FOisFormObj(proto)) FMobj(proto)->cloneLink = nullptr;
      ph->document = nullptr;
      if (made) {
        Rs2Head(made)->document = nullptr;
        // The copy is an ordinary object, no longer a detached prototype.
        Rs2WalkTree(
            made, 1,
            [](void *o, void *) -> int {
              Rs2Head(o)->objFlags &= ~OF_DETACHED;
              return 0;
            },
            nullptr);
      }
    } else {
      made = Rs2CreateObject(nullptr, cls);
    }
  }
  if (!made) return nullptr;
  bool report = d && (d->docFlags & DF_REPORT);
  uint16_t id = cls->id;
  // Outside reports, a new field, button or graph makes the focus order stale. In a report being
  // designed any class does, and in a running report none.
  if ((!report && (id == CID_FIELD || id == CID_BUTTON || id == CID_GRAPH)) ||
      (report && (d->docFlags & DF_DESIGNMODE)))
    FMmarkLayoutDirty(d, nullptr);
  return made;
}

int32_t FMGETDEFAULTTHICKNESS(FORMMGR *d) {
  if (d && !(d->viewFlags[0] & VF_SCREEN)) return 20;
  // One screen pixel in twips: at 96 pixels per inch 1440 / 96 gives 15. The lower limit of 1
  // avoids a division by zero. A null document is treated like a screen document.
  return 1440 / std::max(1, SrvScreenPixelsPerInch());
}

uint16_t FMDESIGNTOFILETYPE(uint16_t t) {
  switch (t) {
  case DT_FORM: return FILEKIND_FORM;
  case DT_REPORT: return FILEKIND_REPORT;
  case DT_SCRIPT: return FILEKIND_SCRIPT;
  case DT_LIBRARY: return FILEKIND_LIBRARY;
  default: return 0;
  }
}

uint16_t FMTOOLBARRESID(FORMMGR *d, uint16_t kind) {
  uint16_t t = d ? d->designType : 0;
  if (kind == 2) return t == DT_FORM ? 100 : t == DT_REPORT ? 200 : t == DT_LIBRARY ? 400 : 0;
  if (kind == 1) return t == DT_FORM ? 101 : t == DT_REPORT ? 202 : 0;
  if (kind == 3) return t == DT_REPORT ? 201 : 0;
  return 0;
}

uint16_t FMCTNCLASS(FORMMGR *d) {
  switch (d ? d->designType : 0) {
  case DT_REPORT: return 28;
  case DT_SCRIPT: return 29;
  case DT_LIBRARY: return 30;
  default: return 27;
  }
}

uint16_t FMAFTERCREATE(void *object) {
  FORMMGR *d = FOdocumentOf(object);
  if (d && !(d->runFlags & RF_LANGEVENTS)) return 0;
  bool armed = false;
  for (RS2OBJECT *c = Rs2Head(object)->container; c && !isDoc(c); c = c->container) {
    if (FOisKind(c, CID_RECORD)) {
      // Bit 0 of the Record's region flag byte (after its link and origin).
      armed = true;
    } else if (FOisKind(c, CID_TABLEFRAME) || FOisKind(c, CID_MULTIRECORD)) {
      if (armed) {
        Rs2Head(object)->objFlags |= OF_HITOUTSIDEDESIGN;
        if (FOisKind(c, CID_TABLEFRAME))
          TFsyncCurrentRow(FMobj(c));
        else
          MRsyncCurrentRecord(FMobj(c));
      }
      // One Record serves the nearest table frame or multi-record above it. For an object in a
      // Record in a multi-record in a table frame, the multi-record is synchronized and the frame
      // is passed over, unless another Record lies between the two.
      armed = false;
    }
  }
  return 0;
}

void FMSETNEEDSCOMPILE(FORMMGR *d, uint16_t flag) {
  if (!d) return;
  d->docFlags2 =
      static_cast<uint16_t>(flag ? d->docFlags2 | DF2_NEEDSCOMPILE : d->docFlags2 & ~DF2_NEEDSCOMPILE);
}

void FMSETCHANGED(FORMMGR *d, uint16_t changed) {
  if (!d) return;
  d->docFlags2 = static_cast<uint16_t>(changed ? d->docFlags2 | DF2_CHANGED : d->docFlags2 & ~DF2_CHANGED);
}

void FMCLEARUNDOSTACK(FORMMGR *d) {
  if (!d) return;
  // Remembers which flags were clear on entry. Only those are cleared at the end, so a caller that
  // had already switched off notices or capture keeps it that way.
  bool notices = !(d->docFlags2 & DF2_NONOTIFY), capture = !(d->captureFlags & 0x8000);
  d->docFlags2 |= DF2_NONOTIFY;
  d->captureFlags |= 0x8000;
  std::vector<RS2OBJECT *> list;
  // The list is copied first because destroying an object breaks its next pointer. The limit ends
  // the loop even if the pointers form a ring.
  for (auto *o = static_cast<RS2OBJECT *>(d->undoList); o && list.size() < 100000; o = o->next)
    list.push_back(o);
  // The head is cleared before any object goes. A design-change notice sent during the destruction
  // then finds no undo list and does not enter this function again.
  d->undoList = nullptr;
  // Copied-from links into the deleted objects are cleared before they go.
  for (size_t i = 0; i < list.size(); ++i)
    for (size_t j = i + 1; j < list.size(); ++j)
      Rs2WalkTree(
          list[j], 1,
          [](void *o, void *into) -> int {
            if (!FOisFormObj(o)) return 0;
            FORMOBJ *x = FMobj(o);
            // Entries are destroyed from front to back, so only later ones can still point into
            // entry i when it goes. With three entries, the second and third are cleared of links
            // into the first, then the third of links into the second.
            if (x->cloneLink && Rs2IsObjectWithin(into, x->cloneLink, 0)) x->cloneLink = nullptr;
            return 0;
          },
          list[i]);
  for (RS2OBJECT *o : list) {
    if (FOisFormObj(o)) FMobj(o)->cloneLink = nullptr;
    // The entry is cut from its old container and neighbours, so that its destruction does not
    // reach into a tree it no longer belongs to.
    o->container = nullptr;
    o->next = o->prev = nullptr;
    Rs2DestroyObject(o);
  }
  if (notices) d->docFlags2 &= ~DF2_NONOTIFY;
  if (capture) d->captureFlags &= ~0x8000;
  // Objects still in the document may have been copied from deleted ones, so their links are
  // dropped as well.
  for (void *o : objectsOf(d)) FMobj(o)->cloneLink = nullptr;
}

uint16_t FMDELETETOUNDOSTACK(uint16_t, uint16_t, void *object) {
  if (object) Rs2DestroyObject(object);
  return 0;
}

uint16_t FMCLONETOUNDOSTACK(FORMMGR *, void *) { return 0; }

void *FMGETPROTO(FORMMGR *d, OBJCLASS *cls) {
  if (!d || !cls) return nullptr;
  // A null result, with no sheet or no prototype, makes FMCREATEOBJECTOFCLASS create the object
  // directly from its class.
  STYLESHEET *sheet = FMsessionSheet(d->hostWindow, d->sheetIndex);
  return sheet ? FMprotoOfClass(sheet, cls->id) : nullptr;
}

uint16_t FMPROPERTYDIALOGFOROBJECT(FORMMGR *d, void *object) {
  if (!d || !object || object == d) return 0;
  d->inspectedObject = object;
  d->captureFlags |= 0x0080;
  d->windowState |= WSF_PROPMENU;
  uint8_t menu[84] = {};
  auto filter = own<RS2_FILTERMENU>(object, FO_filterPropertyMenu);
  uint16_t r = 0;
  if (filter) {
    // The first call asks whether the object deals with the request itself. A nonzero answer ends
    // it: the later steps and the purge are skipped, and both flags are taken back here. The
    // inspected object stays recorded.
    if ((r = filter(object, 0, 0, 0, menu))) {
      d->captureFlags &= ~0x0080;
      d->windowState &= ~WSF_PROPMENU;
      return r;
    }
    filter(object, 0, 0, 1, menu);
    filter(object, 0, 0, 4, menu);
    // The capture flag is down before the last filter step, while the property menu flag stays up
    // until after it.
    d->captureFlags &= ~0x0080;
    filter(object, 0, 0, 5, menu);
  }
  d->captureFlags &= ~0x0080;
  d->windowState &= ~WSF_PROPMENU;
  // The purge may free objects, so it follows the last use of the object passed in.
  FMpurgeDeletedObjects(d);
  return 0;
}

} // extern "C"

void FMuniqueObjectName(void *object, void *source, uint16_t flag) {
  if (!object || !source) return;
  if (flag && !Rs2Head(source)->nameWord) return;
  char name[RS2_NAME_MAX + 16];
  Rs2GetObjectPathName(source, name, RS2_NAME_MAX);
  char full[RS2_NAME_MAX + 32];
  // The object's number keeps copies of one source apart: path "Box1" and number 12 give
  // "Box1$$12". A long path is shortened first, so that the number at the end is kept.
  std::snprintf(full, sizeof full, "%.*s$$%u", RS2_NAME_MAX - 16, name, unsigned(Rs2Head(object)->rs2Word));
  if (auto set = own<RS2_SETPROP>(object, FO_setProperty)) set(object, FOP_NAME, 0, full);
}

uint16_t FMsetDocumentClass(FORMMGR *d, OBJCLASS *cls) {
  if (!d || !cls) return 0;
  uint16_t saved = d->windowState & WSF_CHANGINGCLASS;
  d->windowState |= WSF_CHANGINGCLASS;
  // The class is replaced before the slot is looked up, so it is the new class's run-mode handler
  // that is called. The saved bit lets a nested switch leave the outer one's flag standing.
  d->head.cls = cls;
  uint16_t r = 0;
  if (auto run = own<RS2_SETRUNMODE>(d, FO_setRunMode)) r = run(d, 1);
  for (void *o : objectsOf(d)) FMobj(o)->cloneLink = nullptr;
  d->windowState = static_cast<uint16_t>((d->windowState & ~WSF_CHANGINGCLASS) | saved);
  return r;
}

void *FMfindObjectOfClass(FORMMGR *d, uint16_t classId) {
  if (!d) return nullptr;
  for (void *o : objectsOf(d))
    if (Rs2Head(o)->cls->id == classId) return o;
  return nullptr;
}

void FMmarkLayoutDirty(FORMMGR *d, void *object) {
  if (!d || (d->mouseBusy & MB_REBUILDING)) return;
  bool report = d->docFlags & DF_REPORT;
  // With the order already stale there is nothing more to drop, except in a form with a given
  // object: tab links to that object must still be cut.
  if ((d->docFlags2 & (0x0008 | DF2_FOCUSSTALE)) && (report || !object)) return;
  std::vector<void *> stack;
  for (RS2OBJECT *c = d->head.firstChild; c; c = c->next) stack.push_back(c);
  while (!stack.empty()) {
    void *o = stack.back();
    stack.pop_back();
    // Skipping happens before the children are pushed, so everything inside the given object, a
    // dead object or a nested document is left out as well.
    if (o == object || (Rs2Head(o)->objFlags & OF_DEAD) || isDoc(o) || !FOisFormObj(o)) continue;
    FORMOBJ *x = FMobj(o);
    if (!(x->foFlags & FOF_HASTABNEXT) || x->tabNext == object) {
      // A fixed tab successor survives unless it is the given object. The test for a non-null
      // object keeps the flag when both pointers are null.
      if (x->tabNext == object && object) x->foFlags &= ~FOF_HASTABNEXT;
      if (!(x->foFlags & FOF_HASTABNEXT)) x->tabNext = nullptr;
    }
    if (!(x->foFlags & FOF_TABTARGET) || x->tabPrev == object) x->tabPrev = nullptr;
    SrvFree(x->orderList);
    x->orderList = nullptr;
    for (RS2OBJECT *c = Rs2Head(o)->firstChild; c; c = c->next) stack.push_back(c);
  }
  SrvFree(d->focusOrder);
  d->focusOrder = nullptr;
  // The lists freed above are now missing, and this flag records that they need to be built again.
  d->docFlags2 |= DF2_FOCUSSTALE;
}

int32_t FMgrabSize(FORMMGR *d) {
  if (!d) return 100;
  int32_t in[2] = {100, 100}, px[2];
  Rs2FormToDevice(d, px, in, 1);
  // The handle stays between 4 and 20 pixels at any zoom. With 50 twips to a pixel, 100 twips are
  // 2 pixels, raised to 4, and the answer is 200 twips.
  int32_t p = std::clamp(px[0], 4, 20);
  int32_t dev[2] = {p, p}, tw[2];
  Rs2DeviceToForm(d, tw, dev, 1);
  return tw[0];
}
