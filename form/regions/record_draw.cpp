// How a Record and its copies paint, answer hit tests and walks, keep their
// children inside their rows and the TableFrame's columns, make a child
// visible and place themselves into report output.
//
// A copy whose row lies beyond the last record paints only its fill and
// pattern: its children are not drawn. Copies never answer hit tests, so
// design-mode selection and drags reach the master only.
//
// Report output: the output Record of a RECF_DROPEMPTY Record in which no
// field placed output is dropped again (unlinked from its output region's
// chain and destroyed); the result then says so: FMERR_NOOUTPUT, or
// FMERR_NOFIT (go on with the next page) when a continuation was pending.
// A TableFrame row's continuation is an array of TFROWCONT entries ended by
// an entry whose child is null.
#include "fmrecord.h"

#include "fmplace.h"
#include "fmservices.h"
#include "fmtableframe.h"
#include "record_internal.h"
#include "tablelink.h"

#include <srv.h>

#include <cstring>

namespace {

using namespace frregions;

// The state bit the paint of a Record clears (the object was marked for a repaint).
constexpr uint16_t kPaintPending = 0x0010;
// The document option under which a master Record does not fit itself to its children.
constexpr uint16_t kNoFitOption = 0x0008;
// Output-flag bit of a TableFrame whose rows follow the report's records one per output.
constexpr uint16_t kOneRowOutput = 0x08;
// Widening of a made-visible column, twips.
constexpr int32_t kVisibleMargin = 75;
// The device flag of an output document that an output Record clears when kept.
constexpr uint16_t kOutputDeviceFlag = 0x0100;
// The data-mode walk mode that skips the members not showing the current row.
constexpr uint16_t kWalkCurrentRows = 5;

// One entry of a TableFrame row's continuation.
struct TFROWCONT {
  uint8_t rowOutput[8]; // the TableFrame's row output
  void *child;          // null ends the array
  void *continuation;   // the child's continuation
};

bool filled(const FORMRECORD *r) { return r->fill != FM_TRANSPARENT || r->pattern[4] > 0; }
uint32_t patternColour(const FORMRECORD *r) {
  uint32_t c;
  std::memcpy(&c, r->pattern, 4);
  return c;
}

// ---- painting -------------------------------------------------------------------------------

uint16_t Record_draw(void *self, const RS2RECT *rect) {
  FORMRECORD *r = FRrecord(self);
  FORMMGR *d = docOf(r);
  RS2RECT area = rect ? *rect : RS2RECT{0, 0, 0, 0};
  if (!rect) Rs2GetObjectFormRect(r, &area);
  void *container = containerOf(r);
  if (inTable(r) && container) {
    RS2RECT frame;
    Rs2GetObjectFormRect(container, &frame);
    Rs2IntersectRect(&area, &area, &frame);
  }
  r->recFlags |= RECF_PAINTBODY;
  if (inFormData(d) && r->link) {
    uint16_t e = FRselectRow(&r->obj, 0);
    if (e && r->row > 0 && r->row != r->link->regionRow) r->recFlags &= uint16_t(~RECF_PAINTBODY);
  }
  FILLVALUE pattern{patternColour(r), r->pattern[4], 0};
  auto parentDraw = parentSlot<FO_DRAW>(FO_draw);
  uint16_t result = 0;
  if (inTable(r)) {
    if (filled(r)) FOBDRAWBOX(r, &area, r->fill, pattern, FRAMEVALUE{FS_SOLID, r->fill, 0});
  } else {
    FOBDRAWBOX(r, &area, r->fill, pattern, r->frame);
  }
  if ((r->recFlags & RECF_PAINTBODY) && parentDraw) result = parentDraw(self, rect);
  // Painting never changes which record is current: the link goes back to
  // the row the region shows as current.
  TABLELINK *l = r->link;
  if (inFormData(d) && l && l->regionRow >= 0 && l->currentRow != l->regionRow && !(l->state & RS_LOCKED))
    FMdocumentMoveRecord(d, r, l, l->regionRow, 0, MV_SYNC);
  r->obj.head.stateFlags &= uint16_t(~kPaintPending);
  return result;
}

void *Record_hitTest(void *self, const RS2POINT *p) {
  if (isCopy(FRrecord(self))) return nullptr;
  auto parent = parentSlot<FO_HITTEST>(FO_hitTest);
  return parent ? parent(self, p) : nullptr;
}

// ---- geometry --------------------------------------------------------------------------------

// The rows of a TableFrame that fit below the row (0 for a row height of 0).
uint32_t rowsThatFit(FORMRECORD *r, void *frame) {
  int32_t h = r->obj.head.height;
  if (h <= 0) return 0;
  int64_t room = int64_t(Rs2Head(frame)->height) - r->obj.head.top;
  return room > 0 ? uint32_t(room / h) : 0;
}

void Record_sizeChanged(void *self, void *old) {
  FORMRECORD *r = FRrecord(self);
  if (auto parent = parentSlot<FO_SIZECHANGED>(FO_sizeChanged)) parent(self, old);
  FORMMGR *d = docOf(r);
  if (!isCopy(r) && !inTable(r) && inDesign(d) && !(d->options & kNoFitOption)) FOfitToChildren(r);
  void *frame = containerOf(r);
  if (isReport(d) && inTable(r) && frame && r->link && r->link == d->dataModel &&
      !(Rs2Head(frame)->layoutFlags & kOneRowOutput)) {
    NOTIFYPACKET p{};
    p.type = TF_NP_ROWCOUNT;
    p.object = r;
    p.value = rowsThatFit(r, frame);
    if (auto notify = ownSlot<FO_NOTIFY>(frame, FO_notify)) notify(frame, &p);
  }
}

typedef int (*FO_FOREACH)(void *self, RS2WALKPROC callback, void *data, uint16_t mode, uint16_t order);

// The members a data-mode walk visits: the one showing the current row.
bool walkedInDataMode(FORMRECORD *r) {
  if (!r->link) return !isCopy(r);
  if (r->link->currentRow == r->row) return true;
  return (r->link->state & RS_BOF) && !isCopy(r);
}

int Record_forEach(void *self, RS2WALKPROC callback, void *data, uint16_t mode, uint16_t order) {
  FORMRECORD *r = FRrecord(self);
  FORMMGR *d = docOf(r);
  if (mode == kWalkCurrentRows && inFormData(d) && (r->obj.head.objFlags & OF_DATAMODE) &&
      !walkedInDataMode(r))
    return 0;
  if (auto parent = parentSlot<FO_FOREACH>(FO_forEach)) return parent(self, callback, data, mode, order);
  return callback ? Rs2WalkTree(self, 1, callback, data) : 0;
}

uint16_t Record_canEmbed(void *container, void *object, uint16_t flag) {
  FORMRECORD *r = FRrecord(container);
  if (isCopy(r)) return FMERR_EMBEDCONTAINER;
  // The framework's checks (the data restrictions among them) answer first,
  // so that the refusal names the weightier reason; then a TableFrame row
  // in design takes only what fits the column under its centre.
  auto parent = parentSlot<FO_CANEMBED>(FO_canEmbed);
  if (uint16_t e = parent ? parent(container, object, flag) : 0) return e;
  void *frame = containerOf(r);
  if (flag && inTable(r) && inDesign(docOf(r)) && frame && !TFobjectInColumn(FMobj(frame), object))
    return FMERR_EMBEDTOOBIG;
  return 0;
}

// The answers of a checked move: bits the framework's check may give that
// still let the columns fit the move.
constexpr uint16_t kPlaceFitBits = 0x08 | 0x10, kPlaceNoMove = 0x1C;

uint16_t Record_placeChild(void *self, void *child, RS2POINT *delta, RS2RECT *rect, uint16_t flag) {
  FORMRECORD *r = FRrecord(self);
  auto parent = parentSlot<RS2_PLACECHILD>(FO_placeChild);
  uint16_t result = parent ? parent(self, child, delta, rect, flag) : 0;
  void *frame = containerOf(r);
  if (!inTable(r) || !frame || (result != 0 && !(result & kPlaceFitBits))) return result;
  if (FOresizeRegionChildren(r, frame, child, delta, rect, nullptr))
    return delta && delta->x == 0 && delta->y == 0 ? kPlaceNoMove : uint16_t(0);
  return result;
}

void Record_setChildRect(void *self, void *child, const RS2RECT *rect) {
  FORMRECORD *r = FRrecord(self);
  void *frame = containerOf(r);
  FORMMGR *d = docOf(r);
  auto parent = parentSlot<RS2_SETCHILDRECT>(FO_setChildRect);
  if (inTable(r) && frame && d && !(d->captureFlags & CF_PROVISIONALRECT) && rect) {
    RS2RECT target = *rect;
    RS2POINT delta{0, 0};
    if (FOresizeRegionChildren(r, frame, child, &delta, &target, nullptr) &&
        !(TFtable(frame)->frameFlags & 0x8000)) {
      FOstretchRegion(r, frame, child, &target, rect);
      return;
    }
  }
  if (parent) parent(self, child, rect);
}

void Record_getInnerRect(void *self, RS2RECT *rect) {
  FORMRECORD *r = FRrecord(self);
  bool ownFrame = (!isCopy(r) && !inTable(r)) || (isCopy(r) && !inDesign(docOf(r)));
  if (ownFrame && rect) FOBINNERBOX(r, rect, r->frame);
  if (auto parent = parentSlot<FO_GETINNERRECT>(FO_getInnerRect)) parent(self, rect);
}

uint16_t Record_makeVisible(void *self, const RS2RECT *rect, RS2RECT *device) {
  FORMRECORD *r = FRrecord(self);
  auto parent = parentSlot<FO_MAKEVISIBLE>(FO_makeVisible);
  void *frame = containerOf(r);
  if (!inTable(r) || !frame || !rect) return parent ? parent(self, rect, device) : 0;
  RS2RECT column{0, rect->top, 0, rect->bottom};
  TFcolumnAtX(FMobj(frame), rect->left, &column);
  column.left -= kVisibleMargin;
  column.right += kVisibleMargin;
  column.top = rect->top;
  column.bottom = rect->bottom;
  return parent ? parent(self, &column, device) : 0;
}

// ---- report output -----------------------------------------------------------------------------

void freeRowLinks(void *self, void *list, uint16_t mode) {
  auto *e = static_cast<TFROWCONT *>(list);
  if (!e) return;
  for (TFROWCONT *x = e; x->child; ++x)
    if (x->continuation)
      if (auto free = ownSlot<FO_FREECONT>(x->child, FO_freeContinuations))
        free(x->child, static_cast<FOLAYOUTENTRY *>(x->continuation), mode);
  SrvFree(e);
  (void)self;
}

void Record_freeLinks(void *self, FOLAYOUTENTRY *list, uint16_t mode) {
  if (inTable(FRrecord(self))) return freeRowLinks(self, list, mode);
  if (auto parent = parentSlot<FO_FREECONT>(FO_freeContinuations)) parent(self, list, mode);
}

FOLAYOUTENTRY *Record_copyLinks(void *self, FOLAYOUTENTRY *list) {
  if (!inTable(FRrecord(self))) {
    auto parent = parentSlot<FO_COPYCONT>(FO_copyContinuations);
    return parent ? parent(self, list) : nullptr;
  }
  auto *src = reinterpret_cast<TFROWCONT *>(list);
  if (!src) return nullptr;
  size_t n = 1;
  while (src[n - 1].child) ++n;
  auto *copy = static_cast<TFROWCONT *>(SrvAlloc(n * sizeof(TFROWCONT)));
  if (!copy) return nullptr;
  std::memcpy(copy, src, n * sizeof(TFROWCONT));
  for (size_t i = 0; i + 1 < n; ++i) {
    auto dup = copy[i].continuation ? ownSlot<FO_COPYCONT>(copy[i].child, FO_copyContinuations) : nullptr;
    copy[i].continuation =
        dup ? dup(copy[i].child, static_cast<FOLAYOUTENTRY *>(copy[i].continuation)) : nullptr;
  }
  return reinterpret_cast<FOLAYOUTENTRY *>(copy);
}

// Takes the output Record out of its output region's chain of rows.
void unlinkOutput(FORMRECORD *out, void *container) {
  for (RS2OBJECT *c = container ? Rs2Head(container)->firstChild : nullptr; c; c = c->next) {
    if (!FRisRecord(c) || isCopy(FRrecord(c))) continue;
    int n = 0;
    for (FORMRECORD *m = FRrecord(c); m && n < 0x7FFF; m = m->nextCopy, ++n)
      if (m->nextCopy == out) {
        m->nextCopy = out->nextCopy;
        return;
      }
  }
}

uint16_t Record_instantiate(void *self, FOLAYOUTENTRY *cont, int32_t available, int32_t x, int32_t y,
                            void *container, void **copy, FOLAYOUTENTRY **next) {
  FORMRECORD *r = FRrecord(self);
  void *frame = containerOf(r);
  void *made = nullptr;
  void *contOut = nullptr;
  uint16_t e = 0;
  if (inTable(r) && frame) {
    const int32_t position[2] = {x, y};
    e = TFinstantiateBand(FMobj(frame), self, available, position, 0, container, &made, &contOut);
  } else {
    auto parent = parentSlot<FO_INSTANTIATE>(FO_instantiate);
    FOLAYOUTENTRY *n = nullptr;
    e = parent ? parent(self, cont, available, x, y, container, &made, &n) : 0;
    contOut = n;
  }
  if (copy) *copy = made;
  if (next) *next = static_cast<FOLAYOUTENTRY *>(contOut);
  if (e || !made || !FRisRecord(made)) return e;
  FORMRECORD *out = FRrecord(made);
  bool keep = !(r->recFlags & RECF_DROPEMPTY) ||
              (out->obj.head.firstChild && ((out->recFlags & RECF_HASOUTPUT) || !r->link));
  if (keep) {
    out->nextCopy = nullptr;
    if (FORMMGR *od = docOf(container)) od->objectFlags &= uint16_t(~kOutputDeviceFlag);
    return 0;
  }
  unlinkOutput(out, container);
  Rs2DestroyObject(out);
  if (copy) *copy = nullptr;
  if (contOut) {
    Record_freeLinks(self, static_cast<FOLAYOUTENTRY *>(contOut), 0);
    if (next) *next = nullptr;
    return FMERR_NOFIT;
  }
  return FMERR_NOOUTPUT;
}

} // namespace

void FRinstallDrawSlots(OBJCLASS &c) {
  c.slots[FO_draw] = P(Record_draw);
  c.slots[FO_hitTest] = P(Record_hitTest);
  c.slots[FO_sizeChanged] = P(Record_sizeChanged);
  c.slots[FO_forEach] = P(Record_forEach);
  c.slots[FO_canEmbed] = P(Record_canEmbed);
  c.slots[FO_placeChild] = P(Record_placeChild);
  c.slots[FO_setChildRect] = P(Record_setChildRect);
  c.slots[FO_getInnerRect] = P(Record_getInnerRect);
  c.slots[FO_makeVisible] = P(Record_makeVisible);
  c.slots[FO_instantiate] = P(Record_instantiate);
  c.slots[FO_freeContinuations] = P(Record_freeLinks);
  c.slots[FO_copyContinuations] = P(Record_copyLinks);
}
