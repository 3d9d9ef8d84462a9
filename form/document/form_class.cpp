// The Form class: the document's own method slots (create, destroy, load
// and save of its records, clone, run-mode switch, child placement of
// stacked pages, extent, refresh, scrolling) and the auto-scroll service.
//
// A clone either duplicates the document's caption, file name, strings and
// data model or shares them (runtime flag DRF_SHARED, and then its destroy
// frees none of them). What a destroy releases besides that (compiled code,
// undo list, search context, auxiliary object, OLE container) is never
// shared: a clone starts without them.
#include "fmreportrun.h"
#include "cvwform.h"
#include "datamodel.h"
#include "fmclipboard.h"
#include "fmdesignsvc.h"
#include "fmneighbours.h"
#include "fmsearch.h"
#include "fmservices.h"
#include "fmwindow.h"
#include "formrecords.h"
#include <srv.h>

#include <srv.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

HWND hwnd(uintptr_t w) { return reinterpret_cast<HWND>(w); }

// Reads the slot from Rs2DocumentBaseClass() instead of from FormClass's parent. The overrides
// below differ in which of the two they continue to, so keep the lookup a slot already uses.
template <class F> F base(int slot) { return Rs2Slot<F>(Rs2DocumentBaseClass(), slot); }

bool notifications(FORMMGR *d) { return d->sessionRecord && !(d->docFlags2 & DF2_NONOTIFY); }

// Does nothing without a session record or while DF2_NONOTIFY is set. In this code, word 0 goes
// out when a destroy starts and word 2 when run mode is entered.
void notifyDesktop(FORMMGR *d, uint16_t word) {
  if (!notifications(d)) return;
  SRVNOTIFYPACKET p{d->head.cls->id, word, d};
  SrvNotify(d->sessionRecord, 1, &p);
}

// ---- stacked pages ---------------------------------------------------------------
bool isPage(const void *o) { return o && Rs2IsKindOf(Rs2Head(o)->cls, &PageClass); }

// A report stacks its pages whatever its view flags say; VF_PAGESFREE frees the pages of other
// documents only.
bool pagesStacked(const FORMMGR *d) { return (d->docFlags & DF_REPORT) || !(d->viewFlags[0] & VF_PAGESFREE); }

// The container test makes the answer depend on the child's current links, so it can change across
// an insert or a removal.
bool isStackedPage(const FORMMGR *d, const void *child) {
  return isPage(child) && Rs2Head(child)->container == &d->head && pagesStacked(d);
}

bool across(const FORMMGR *d) { return d->viewFlags[0] & VF_PAGESACROSS; }
// posOf and extOf pick the same axis from VF_PAGESACROSS, which lets the stacking code calculate
// in one dimension for both layouts.
int32_t posOf(const FORMMGR *d, const void *p) { return across(d) ? Rs2Head(p)->left : Rs2Head(p)->top; }
int32_t extOf(const FORMMGR *d, const void *p) { return across(d) ? Rs2Head(p)->width : Rs2Head(p)->height; }

void invalidateBelow(FORMMGR *d) {
  if (d->objectFlags & DOF_NOSTATUS) return;
  Rs2InvalidateObject(d, 0x4000, d->scrollingObject ? d->scrollState : 0);
}

// Passes no rectangle, so Form_setExtent works the area out from the object itself.
void redrawArea(FORMMGR *d, void *object) {
  if (auto ext = Rs2Slot<RS2_SETEXTENT>(d->head.cls, SLOT_Form_setExtent)) ext(d, object, nullptr, 1);
}

// Shifts a page along the stacking axis only. The new rectangle goes through the class's
// setChildRect slot; for a Form that is Form_setChildRect, which restacks from this page on.
// Moving one page therefore carries the pages after it along.
void movePage(FORMMGR *d, void *page, int32_t distance) {
  RS2RECT r;
  Rs2GetObjectRect(page, &r);
  if (across(d))
    Rs2OffsetRect(&r, distance, 0);
  else
    Rs2OffsetRect(&r, 0, distance);
  // Called before and after the rectangle changes, so that both the old place and the new one are
  // covered.
  redrawArea(d, page);
  if (auto set = Rs2Slot<RS2_SETCHILDRECT>(d->head.cls, FO_setChildRect)) set(d, page, &r);
  redrawArea(d, page);
}

// A notification walk of one request type with the subject in the answer field.
void notifyAll(FORMMGR *d, uint8_t type, void *subject) {
  NOTIFYPACKET p{};
  p.answer = subject;
  p.type = type;
  FMNOTIFY(d, &p);
}

void freeString(char *&s) {
  SrvFree(s);
  s = nullptr;
}

// A null string counts as success. On failure the field is already null, because the result
// overwrites it before the test; the copy is then no longer pointing at the source's string.
bool dupString(char *&s) {
  if (!s) return true;
  s = SrvStrDup(s);
  return s != nullptr;
}

// ---- slots --------------------------------------------------------------------------

void *Form_create(void *self, void *ctx, uint16_t a, uint16_t b) {
  void *made = Rs2ParentSlot<RS2_CREATE>(&FormClass, FO_create)(self, ctx, a, b);
  if (!made) return nullptr;
  FORMMGR *d = FMdoc(made);
  auto *info = static_cast<const FMCREATEINFO *>(ctx);
  d->viewOptions = 0x007F;
  d->docFlags = DF_DEFAULT;
  d->pageW = 12240, d->pageH = 15840;
  d->marginL = d->marginT = 0;
  // Needs pageW and pageH set first: the right and bottom values start equal to the page size,
  // with left and top at 0.
  d->marginR = d->pageW, d->marginB = d->pageH;
  d->printValue = 1;
  d->grid.colour = 0x00808080;
  d->viewFlags[0] = VF_DEFAULT0, d->viewFlags[1] = VF_DEFAULT1, d->viewFlags[2] = VF_DEFAULT2;
  // A missing FMCREATEINFO and a design type of 0 both give DT_FORM.
  d->designType = info && info->designType ? info->designType : uint16_t(DT_FORM);
  d->reportOptions[1] = 207;
  d->errorNesting = 0;
  // A negative index means that no style sheet was chosen; Form_save then writes no sheet record.
  d->sheetIndex = -1;
  if (info) {
    d->hostWindow = info->hostWindow;
    // Until a window of its own is assigned, the document uses the host's. Form_destroy compares
    // the two fields to decide whether there is a window to remove.
    d->window = info->hostWindow;
    d->sessionRecord = info->session;
  }
  d->codeContext = ExeCreateCodeContext(d);
  d->rs2Doc = Rs2NewDocumentRecord(d);
  if (!d->rs2Doc) {
    ExeFreeCodeContext(d->codeContext);
    d->codeContext = nullptr;
    return nullptr;
  }
  FMsetupGrid(d);
  return d;
}

// Tears the document down in a fixed order: the desktop is told first, while everything still
// exists, then the document's own resources go, then the parent slot runs. Fields are set to null
// as their contents are released, so later steps do not find stale pointers.
int Form_destroy(void *self) {
  FORMMGR *d = FMdoc(self);
  notifyDesktop(d, 0);
  ExeSyncState(d);
  if (d->searchContext) {
    SRCHEND(d->searchContext);
    d->searchContext = nullptr;
  }
  d->objectFlags |= DOF_DESTROYING;
  if (!(d->head.objFlags & DRF_SHARED)) {
    // The model is taken off the document during the walk, so receivers see a document without one
    // and get the outgoing model as the subject. It is put back afterwards because FMfreeDataModel
    // works from the document.
    TABLELINK *model = d->dataModel;
    d->dataModel = nullptr;
    notifyAll(d, NP_DESIGNCHANGED, model);
    d->dataModel = model;
    ExeStopDocumentCode(d);
    FMfreeDataModel(d);
    d->dataModel = nullptr;
    freeString(d->caption);
    freeString(d->fileName);
    freeString(d->ownedStrings[0]);
    freeString(d->ownedStrings[1]);
    freeString(d->tableName);
  } else {
    // A shared document (a run's output document) borrows the data model
    // but numbers its links into an array of its own.
    SrvFree(d->links);
    d->links = nullptr;
    d->linkCount = 0;
  }
  SrvFree(d->focusOrder);
  d->focusOrder = nullptr;
  ExeReleaseDocument(d);
  Rs2FreeDocumentRecord(d->rs2Doc);
  d->rs2Doc = nullptr;
  if (d->codeHandle) ExeFreeCodeHandle(d->codeHandle);
  d->codeHandle = nullptr;
  FMCLEARUNDOSTACK(d);
  if (d->auxObject) Rs2DestroyObject(d->auxObject);
  d->auxObject = nullptr;
  RMfreeRun(d);
  if (d->outputHoldBox) Rs2DestroyObject(d->outputHoldBox);
  d->outputHoldBox = nullptr;
  // The capture is released only when the flag says this document holds it; otherwise another
  // window could lose its capture.
  if (d->captureFlags & CF_CAPTURE) {
    ReleaseCapture();
    d->captureFlags &= ~CF_CAPTURE;
  }
  if (d->window && d->window != d->hostWindow) SrvRemoveDocumentWindow(hwnd(d->hostWindow), hwnd(d->window));
  // Kept in a local so the container can be destroyed after the parent slot has run, without
  // reading the document again at that point.
  void *ole = d->oleContainer;
  d->oleContainer = nullptr;
  Rs2ParentSlot<RS2_DESTROY>(&FormClass, FO_destroy)(d);
  if (ole) FormOLE_destroyContainer(ole);
  return 1;
}

// Only mode 1 is accepted. The parent's data comes first, then the document's tagged records and
// the data model, and the first error ends the save.
uint16_t Form_save(void *self, void *stream, uint16_t mode) {
  if (mode != 1) return FMERR_NOSELECTION;
  FORMMGR *d = FMdoc(self);
  if (uint16_t e = Rs2ParentSlot<RS2_SAVE>(&FormClass, FO_save)(d, stream, mode)) return e;
  auto *st = static_cast<SRVSTREAM *>(stream);
  if (uint16_t e = SrvStreamWriteRecord(st, FMREC_MAIN, FMwriteMainRecord(d, Rs2GetDocumentWord(d))))
    return e;
  if (d->caption)
    if (uint16_t e = SrvStreamWriteRecord(st, FMREC_CAPTION, FMwriteCaptionRecord(d->caption))) return e;
  if (uint16_t e = SrvStreamWriteRecord(st, FMREC_DESIGN, FMwriteDesignRecord(d))) return e;
  // The sheet is stored by file name, since the index only has meaning for the current host
  // window. Form_load registers the name again and takes whatever index it gets. A sheet without a
  // name is left out and is not an error.
  if (d->sheetIndex >= 0) {
    char name[SRV_MAXPATH];
    if (FMsheetFileName(d->hostWindow, d->sheetIndex, name, sizeof name) > 0)
      if (uint16_t e = SrvStreamWriteRecord(st, FMREC_SHEET, FMwriteSheetRecord(name))) return e;
  }
  if (uint16_t e = FMsaveDataModel(d, stream)) return e;
  // An empty record with tag 0 closes the section; Form_load passes the same tag to its record
  // reader.
  return SrvStreamWriteRecord(st, 0, nullptr, 0);
}

// One record of the document's own section.
uint16_t readFormRecord(FORMMGR *d, void *stream, const SRVRECORD &rec, const uint8_t *data, uint16_t version,
                        FMMAINEXTRA *extra) {
  switch (rec.tag) {
  case FMREC_MAIN: return FMreadMainRecord(d, data, rec.dataLength, version, extra);
  case FMREC_CAPTION: {
    std::string caption;
    if (uint16_t err = FMreadCaptionRecord(data, rec.dataLength, &caption)) return err;
    // The new caption is allocated before the old one is freed, so running out of memory leaves
    // the document with its former caption.
    char *copy = SrvStrDup(caption.c_str());
    if (!copy) return SRVERR_NOMEM;
    SrvFree(d->caption);
    d->caption = copy;
    return 0;
  }
  case FMREC_DESIGN: return FMreadDesignRecord(d, data, rec.dataLength);
  case FMREC_SHEET: {
    // Only a style-sheet file is taken as the document's sheet; any
    // other name is left alone and the default sheet stays in use.
    std::string name;
    if (FMreadSheetRecord(data, rec.dataLength, &name) == 0) {
      int16_t index = -1;
      if (FMregisterSheetNameOf(d->hostWindow, name.c_str(), &index) == 0) d->sheetIndex = index;
    }
    // Failing to read or register the sheet name does not fail the load.
    return 0;
  }
  case DM_REC_LINK:
  case DM_REC_USEDFIELD:
  case DM_REC_USEDBATCH:
  case DM_REC_MONIKER:
  case DM_REC_FILTER:
  case DM_REC_LDNAME: return FMloadDataModelRecord(d, stream, rec.tag, data, rec.dataLength, version);
  default: return 0; // unknown records are skipped
  }
}

// Loads in the order Form_save wrote: the parent's data, then records up to the closing tag, each
// handed to readFormRecord. The settings after the loop are applied only when every record was
// read without error.
uint16_t Form_load(void *self, void *stream, uint16_t mode) {
  if (mode != 1) return FMERR_NOPASTE;
  FORMMGR *d = FMdoc(self);
  auto *st = static_cast<SRVSTREAM *>(stream);
  if (uint16_t e = Rs2ParentSlot<RS2_LOAD>(&FormClass, FO_load)(d, stream, 1)) return e;
  uint16_t version = FMGETLOADVERSION(stream, CID_FORM);
  if (!version) return SRVERR_OLDVERSION;
  // Starts with the current document word, so a stream whose main record does not supply one
  // leaves the word unchanged when it is set after the loop.
  FMMAINEXTRA extra{Rs2GetDocumentWord(d)};
  uint16_t err = SrvStreamReadRecords(st, 0, [&](const SRVRECORD &rec, const uint8_t *data) {
    return readFormRecord(d, stream, rec, data, version, &extra);
  });
  if (err) return err;
  Rs2SetDocumentWord(d, extra.documentWord);
  SrvSetMeasureDevice(0, (d->viewFlags[0] & VF_SCREEN) ? uint16_t(1) : uint16_t(2));
  d->docFlags2 |= DF2_LOADED;
  // Comes after the records so that reading them cannot overwrite the bit. Version 22 gets it,
  // version 23 does not.
  if (version < 23) d->options |= 0x0001;
  return 0;
}

// Bit 0 of flags asks for a copy without children; bit 1 asks for the strings and the data model
// to be duplicated instead of shared. A failure on the way destroys the partial copy and returns
// null.
void *Form_clone(void *self, uint16_t flags, void *arg) {
  FORMMGR *src = FMdoc(self);
  auto parentClone = Rs2ParentSlot<RS2_CLONE>(&FormClass, FO_clone);
  // The object system copies the record alone (its clone flag bit 0); the
  // top-level objects are cloned below, unless flag bit 0 asks for none.
  FORMMGR *c = FMdoc(parentClone(src, static_cast<uint16_t>((flags & 0xFF) | 0x1201), arg));
  if (!c) return nullptr;
  // The copy has no window of its own yet, and nothing that a destroy
  // releases is carried over from the source.
  c->window = src->hostWindow;
  c->dc = 0;
  c->dcNesting = 0;
  c->frameWindow = 0;
  c->codeHandle = nullptr;
  c->codeContext = nullptr;
  c->undoList = nullptr;
  c->searchContext = nullptr;
  c->oleContainer = nullptr;
  c->auxObject = nullptr;
  c->outputHoldBox = nullptr;
  c->reportRun = nullptr;
  c->auxWindows[0] = c->auxWindows[1] = 0;
  // These pointers refer to objects in the source's tree, so the copy must not keep them.
  c->activeObject = c->scrollingObject = c->dataModeObject = c->inspectedObject = nullptr;
  c->changingObject = c->lastSelected = c->mouseObject = c->selfPainted = c->firstPlaced = nullptr;
  c->leftDownObject = c->rightDownObject = nullptr;
  c->links = nullptr;
  c->linkCount = 0;
  c->holdCount = 0;
  c->selectedCount = 0;
  c->fileStamp = 0;
  c->rs2Doc = nullptr;
  c->errorNesting = 0;
  c->eventGuard = 0;
  c->captureFlags &= ~CF_CAPTURE;
  c->windowState &= ~(WSF_WINDOWCREATED | WSF_CREATINGWINDOW);
  // The source may itself be a sharing clone. The flag is cleared here and set again below only if
  // this copy shares.
  c->head.objFlags &= ~DRF_SHARED;
  if (flags & 0x0002) {
    // The chain stops at the first failure. If fileName cannot be duplicated, caption is already
    // the copy's own, fileName is null, and the two owned strings and tableName still equal the
    // source's.
    bool ok = dupString(c->caption) && dupString(c->fileName) && dupString(c->ownedStrings[0]) &&
              dupString(c->ownedStrings[1]) && dupString(c->tableName);
    TABLELINK *model = nullptr;
    if (ok && src->dataModel) {
      c->dataModel = nullptr;
      FMNUMBERTABLELINKS(src->dataModel, src, 0);
      model = FMCLONETABLELINK(src->dataModel, c);
      ok = model != nullptr;
    }
    // Assigned on success and on failure alike, so the copy never keeps the source's model pointer
    // in this branch.
    c->dataModel = model;
    if (!ok) {
      // Strings not yet duplicated still point at the source's: clear
      // them so the copy's destroy frees only its own.
      if (c->caption == src->caption) c->caption = nullptr;
      if (c->fileName == src->fileName) c->fileName = nullptr;
      if (c->tableName == src->tableName) c->tableName = nullptr;
      for (int i = 0; i < 2; ++i)
        if (c->ownedStrings[i] == src->ownedStrings[i]) c->ownedStrings[i] = nullptr;
      c->rs2Doc = Rs2NewDocumentRecord(c);
      Rs2DestroyObject(c);
      return nullptr;
    }
  } else {
    // The copied record still holds the source's string and model pointers. The flag keeps
    // Form_destroy from freeing them, and the source has to outlive the copy.
    c->head.objFlags |= DRF_SHARED;
  }
  c->rs2Doc = Rs2CopyDocumentRecord(c, src->rs2Doc);
  if (!c->rs2Doc) {
    Rs2DestroyObject(c);
    return nullptr;
  }
  if (!(flags & 0x0001)) {
    // The children get the same flags and argument as the document. One child that cannot be
    // cloned gives up the whole copy, including the children already inserted.
    for (RS2OBJECT *o = src->head.firstChild; o; o = o->next) {
      auto clone = Rs2Slot<RS2_CLONE>(o->cls, FO_clone);
      void *oc = clone ? clone(o, flags, arg) : nullptr;
      if (!oc) {
        Rs2DestroyObject(c);
        return nullptr;
      }
      Rs2InsertChild(c, oc, nullptr);
    }
    // Must wait until all children are in: a reference from one child to another can only be
    // redirected once both copies exist. The 0 leaves the clone links in place.
    AFTERCLONE(c, 0);
  }
  c->codeContext = ExeCreateCodeContext(c);
  notifyAll(c, NP_DESIGNCHANGED, nullptr);
  notifyAll(c, NP_APPLY, nullptr);
  return c;
}

// The flag is reset and the desktop told before the parent slot switches the mode; leaving run
// mode goes straight to the parent.
uint16_t Form_setRunMode(void *self, uint16_t flag) {
  FORMMGR *d = FMdoc(self);
  if (flag) {
    d->docFlags2 &= ~DF2_FOCUSSTALE;
    notifyDesktop(d, 2);
  }
  return Rs2ParentSlot<RS2_SETRUNMODE>(&FormClass, FO_setRunMode)(d, flag);
}

// Phase 2 is answered here and does not reach the parent: it marks the entry, if there is one, and
// returns 0.
uint16_t Form_filterPropertyMenu(void *self, uint16_t a, uint16_t b, uint16_t phase, void *entry) {
  if (phase == 2) {
    if (entry) static_cast<uint8_t *>(entry)[58] |= 0x80;
    return 0;
  }
  return Rs2ParentSlot<RS2_FILTERMENU>(&FormClass, FO_filterPropertyMenu)(self, a, b, phase, entry);
}

// Serves both directions: insert non-zero puts the child in, zero takes it out. Either way the
// neighbouring pages are closed up, then the extent is updated and the design marked as changed.
uint16_t Form_insertChild(void *self, void *child, uint16_t insert, void *sibling, uint16_t opts) {
  FORMMGR *d = FMdoc(self);
  bool stacked = isStackedPage(d, child);
  int32_t notedPos = 0;
  RS2OBJECT *notedNext = nullptr;
  // On removal the position and the next sibling must be noted before the base slot runs, since
  // the child is no longer linked into the document afterwards.
  if (stacked && !insert) {
    notedPos = posOf(d, child);
    notedNext = Rs2Head(child)->next;
  }
  uint16_t r = base<RS2_INSERTCHILD>(FO_insertChild)(d, child, insert, sibling, opts);
  // Tested again here because the child's container may become this document only through the
  // insertion.
  if (insert && isStackedPage(d, child)) {
    FMrestackPages(d, FMobj(child));
  } else if (stacked && !insert) {
    RS2OBJECT *p = notedNext;
    while (p && !isPage(p)) p = p->next;
    // The next page moves to where the removed one began. With pages at 0, 1000 and 2000, removing
    // the second gives 1000 - 2000 = -1000 for the third. Pages further on follow through the
    // setChildRect slot, and removing the last page moves nothing.
    if (p) {
      movePage(d, p, notedPos - posOf(d, p));
      invalidateBelow(d);
    }
  }
  FMupdateExtent(d);
  FMDIRTYDESIGN(d);
  return r;
}

// While CF_APPLYINGRECT is set, pages lying directly in the document are answered with 0 and the
// base slot is not asked. In other cases it gets 1 as its last argument, whatever the caller
// passed.
uint16_t Form_placeChild(void *self, void *child, RS2POINT *delta, RS2RECT *rect, uint16_t) {
  FORMMGR *d = FMdoc(self);
  if (child && Rs2Head(child)->container == &d->head && isPage(child) && (d->captureFlags & CF_APPLYINGRECT))
    return 0;
  return base<RS2_PLACECHILD>(FO_placeChild)(d, child, delta, rect, 1);
}

void Form_setChildRect(void *self, void *child, const RS2RECT *rect) {
  FORMMGR *d = FMdoc(self);
  base<RS2_SETCHILDRECT>(FO_setChildRect)(d, child, rect);
  // A provisional rectangle is passed to the base slot but causes no restacking, extent update or
  // change mark.
  if (d->captureFlags & CF_PROVISIONALRECT) return;
  // Runs after the base slot so that the stacking starts from the new rectangle. FMrestackPages
  // itself turns away pages that are not stacked.
  if (isPage(child)) FMrestackPages(d, FMobj(child));
  FMupdateExtent(d);
  FMDIRTYDESIGN(d);
}

uint16_t Form_scroll(void *self, uint16_t code, int32_t x, int32_t y, uint16_t state) {
  FORMMGR *d = FMdoc(self);
  uint16_t r = Rs2ParentSlot<RS2_SCROLL>(&FormClass, FO_scroll)(d, code, x, y, state);
  // The low four bits of code select the action. After 10 and 11 the frame is sent the scroll
  // position as it stands once the parent has run, with bit 15 of code as a 0 or 1: 0x800A sends
  // 1, 0x000A sends 0.
  if ((code & 0x000F) == 10 || (code & 0x000F) == 11)
    FMsendToFrame(d, 7003, (code >> 15) & 1, reinterpret_cast<intptr_t>(d->scrollPos));
  return r;
}

// Settles the area before the base slot sees it: the given rectangle, else that of the object,
// else that of the document. During a class change, or with either of the two object flags set,
// nothing is done.
uint16_t Form_setExtent(void *self, void *object, const RS2RECT *rect, uint16_t flag) {
  FORMMGR *d = FMdoc(self);
  if ((d->windowState & WSF_CHANGINGCLASS) || (d->objectFlags & 0x0009)) return 0;
  RS2RECT area;
  if (rect)
    area = *rect;
  else if (object && object != self)
    Rs2GetObjectFormRect(object, &area);
  else
    Rs2GetObjectRect(d, &area);
  // If either side is smaller than its pixel measure, the area is inflated in both directions, so
  // that a very thin object does not yield an empty area. The subtraction is done in 64 bits
  // because the difference of two 32-bit coordinates can overflow.
  if (int64_t(area.right) - area.left < d->pixelW || int64_t(area.bottom) - area.top < d->pixelH)
    Rs2InflateRect(&area, d->pixelW, d->pixelH);
  return base<RS2_SETEXTENT>(SLOT_Form_setExtent)(d, object, &area, flag);
}

uint16_t Form_refresh(void *self) {
  FORMMGR *d = FMdoc(self);
  // The extra windows are repainted before the base slot handles the document; IsWindow skips
  // handles whose window no longer exists.
  for (uintptr_t w : d->auxWindows)
    if (w && IsWindow(hwnd(w))) UpdateWindow(hwnd(w));
  return base<RS2_REFRESH>(SLOT_Form_refresh)(d);
}

// The cast drops the signature, and the compiler cannot check it against the type a caller names
// in Rs2Slot. A slot function's parameters must be kept in step with that type by hand.
template <class F> RS2PROC P(F f) { return reinterpret_cast<RS2PROC>(f); }

} // namespace

uint16_t FMformGetProperty(void *self, uint16_t prop, uint16_t w, void *value);
uint16_t FMformSetProperty(void *self, uint16_t prop, uint16_t w, void *value);

extern const PROPDESC FMformProps[];
extern const uint16_t FMformPropCount;

void FMinstallLibrarySlots();
extern "C" void FMinstallFormDataSlots(); // fmdatamode.h

// Fills in the Form class's slots, then runs the other installers. They come last, so an entry one
// of them sets for the same slot replaces the one made here.
void FMinstallFormSlots() {
  OBJCLASS &c = FormClass;
  c.props = FMformProps;
  c.propCount = FMformPropCount;
  c.slots[FO_create] = P(Form_create);
  c.slots[FO_destroy] = P(Form_destroy);
  c.slots[FO_load] = P(Form_load);
  c.slots[FO_save] = P(Form_save);
  c.slots[FO_clone] = P(Form_clone);
  c.slots[FO_setProperty] = P(FMformSetProperty);
  c.slots[FO_getProperty] = P(FMformGetProperty);
  c.slots[FO_setRunMode] = P(Form_setRunMode);
  c.slots[FO_filterPropertyMenu] = P(Form_filterPropertyMenu);
  c.slots[FO_insertChild] = P(Form_insertChild);
  c.slots[FO_placeChild] = P(Form_placeChild);
  c.slots[FO_setChildRect] = P(Form_setChildRect);
  c.slots[FO_scroll] = P(Form_scroll);
  c.slots[SLOT_Form_setExtent] = P(Form_setExtent);
  c.slots[SLOT_Form_refresh] = P(Form_refresh);
  // A library keeps Form's extent slot explicitly.
  LibraryClass.slots[SLOT_Form_setExtent] = P(Form_setExtent);
  FMinstallLibrarySlots();
  FMinstallFormDataSlots();
  FMinstallScriptSlots();
  FMinstallWindowSlots();
  FMinstallDesignInputSlots();
}

// Puts a page directly behind the page before it and pulls the following page up against it.
// Non-page siblings are skipped in both directions. It re-enters itself through movePage and
// Form_setChildRect, and the chain ends once pages already stand at their targets.
void FMrestackPages(FORMMGR *d, FORMOBJ *page) {
  if (!d || !page) return;
  // Only pages lying directly in the document are stacked; a page held by
  // another object keeps its place (walking its siblings would never meet
  // the document's first child).
  if (!isStackedPage(d, page)) return;
  if ((d->objectFlags & DOF_DESTROYING) || (d->docFlags2 & DF2_BUILDINGLAYOUT) || !pagesStacked(d)) return;
  // Each nested call restores the flags it found, so the restacking flag stays set until the
  // outermost call is done.
  uint16_t saved = d->objectFlags;
  d->objectFlags |= DOF_RESTACKING;
  RS2OBJECT *first = d->head.firstChild;
  RS2OBJECT *self = &page->head;
  RS2OBJECT *prev = nullptr;
  // Stops at the document's first child before following its prev link, so nothing here relies on
  // that link being null.
  for (RS2OBJECT *p = self; p != first && p->prev;) {
    p = p->prev;
    if (isPage(p)) {
      prev = p;
      break;
    }
  }
  RS2OBJECT *next = self->next;
  while (next && !isPage(next)) next = next->next;
  // The first page starts at 0. After a page at 1000 with an extent of 500 the target is 1500, and
  // a page found at 1400 is moved by 100.
  int32_t target = prev ? posOf(d, prev) + extOf(d, prev) : 0;
  if (posOf(d, self) != target) movePage(d, self, target - posOf(d, self));
  // Only the next page is moved here; its own restacking takes care of the one after it.
  if (next && posOf(d, next) != posOf(d, self) + extOf(d, self))
    movePage(d, next, posOf(d, self) + extOf(d, self) - posOf(d, next));
  invalidateBelow(d);
  // The zoom is compared as a signed value, so a stored 0xFFFF counts as -1 and is not applied
  // again.
  if (int16_t(d->zoom) > 2) FMZOOM(d, int16_t(d->zoom));
  d->objectFlags = saved;
}

// Drives a scroll by phases: 0 starts it, 1 and 3 continue it, 2 ends it. Between steps it posts
// command 7360 to the document's window instead of looping, so other messages are handled in
// between. Without a scrolling object every phase returns at once.
FMAPI uint16_t FMSCROLLING(void *document, const RS2POINT *point, uint16_t phase) {
  FORMMGR *d = FMdoc(document);
  if (!d || !d->scrollingObject || phase > 3) return 0;
  void *scroller = d->scrollingObject;
  auto scroll = Rs2Slot<RS2_SCROLL>(Rs2Head(scroller)->cls, FO_scroll);
  int32_t x = point ? point->x : 0, y = point ? point->y : 0;
  bool design = d->docFlags & DF_DESIGNMODE;
  bool scrollerIsDoc = Rs2Head(scroller)->objFlags & OF_DOCUMENT;
  // The low four bits of scrollState are the zone; the codes sent to the scroll slot replace them
  // and keep the upper bits. State 0x8003 gives zone 3 and, in phase 0, code 0x8009.
  uint16_t zone = d->scrollState & 0x000F;
  switch (phase) {
  case 0:
    if (design && d->activeObject && d->activeObject != scroller) FMACTIVATE(d, nullptr, 0, nullptr);
    if (!design && d->dataModeObject && d->dataModeObject != scroller)
      LSnotifySelection(FMobj(d->dataModeObject), 0);
    if (!scrollerIsDoc) FMclearSelection(d);
    FDMkeyHeld(d, 4);
    d->autoScrollStart = GetCurrentTime();
    if (scroll) scroll(scroller, static_cast<uint16_t>((d->scrollState & 0xFFF0) | 9), x, y, d->scrollState);
    // Zone 5 gets the first scroll call but no auto-scroll: neither the flag nor the command is
    // set up.
    if (zone == 5) return 0;
    d->dataModeFlags |= DMF_AUTOSCROLL;
    SrvPostMessage(hwnd(d->window), WM_COMMAND, 7360, 0);
    return 0;
  case 1:
  case 3:
    // Continuing needs both the flag from phase 0 and the left button still down. The state is not
    // cleaned up here; that is left to phase 2.
    if (!(d->dataModeFlags & DMF_AUTOSCROLL) || !(GetAsyncKeyState(VK_LBUTTON) & 0x8000)) return 0;
    if (zone != 5 && !(d->dataModeFlags & 0x0020)) {
      if (auto refresh = Rs2Slot<RS2_REFRESH>(d->head.cls, SLOT_Form_refresh)) refresh(d);
      // Holds back the repeat for the first 200 ms after phase 0: the command is posted again
      // without scrolling, at 150 ms for example. Bit 0x0020 of dataModeFlags skips the wait.
      if (GetCurrentTime() - d->autoScrollStart < 200) {
        SrvPostMessage(hwnd(d->window), WM_COMMAND, 7360, 0);
        return 0;
      }
    }
    if (scroll) scroll(scroller, static_cast<uint16_t>((d->scrollState & 0xFFF0) | 14), x, y, d->scrollState);
    if (auto refresh = Rs2Slot<RS2_REFRESH>(d->head.cls, SLOT_Form_refresh)) refresh(d);
    FDMkeyHeld(d, 4);
    {
      // The zone under the point decides whether the scroll goes on.
      uint16_t now = scroll ? scroll(scroller, static_cast<uint16_t>((d->scrollState & 0xC000) | 12), x, y,
                                     d->scrollState)
                            : 0;
      // When the point has left the zone, no further command is posted and the scroll pauses. The
      // flag stays set, so a later call in phase 1 or 3 can resume it.
      if ((now & 0x000F) == zone) {
        d->dataModeFlags |= DMF_AUTOSCROLL;
        SrvPostMessage(hwnd(d->window), WM_COMMAND, 7360, 0);
      }
    }
    return 0;
  case 2:
    if (scroll) scroll(scroller, static_cast<uint16_t>((d->scrollState & 0xFFF0) | 8), x, y, d->scrollState);
    FDMkeyReleased(d, 4);
    // Phase 0 cleared the selection for a scroller that is not the document, so in design mode the
    // scroller is selected here.
    if (design && !scrollerIsDoc) {
      auto select = Rs2Slot<uint16_t (*)(void *, uint16_t)>(Rs2Head(scroller)->cls, FO_select);
      if (select) select(scroller, (FMobj(scroller)->foFlags & FOF_TEXTINPUT) ? 1 : 3);
      if (d->viewFlags[0] & VF_SHOWGRID) Rs2InvalidateObject(scroller, 0, 0);
    }
    // Cleared only after the last scroll call. A later call then stops at the check at the top
    // until a new scrolling object is set.
    d->scrollingObject = nullptr;
    d->dataModeFlags &= ~DMF_AUTOSCROLL;
    if (auto refresh = Rs2Slot<RS2_REFRESH>(d->head.cls, SLOT_Form_refresh)) refresh(d);
    d->autoScrollDX = d->autoScrollDY = 0;
    return 0;
  }
  return 0;
}
