// The TableFrame's rows: the row height and count, the record copies that
// data mode stacks below the Record (one per row that fits the frame),
// the current row kept in step after the frame changes, the vertical
// scroll bar from the record count, scrolling through columns and rows,
// and the frame's preparation when its document changes mode.
//
// Costs: building the rows clones the Record once per visible row; the
// scroll-bar information asks the link for its record count and sequence
// number once (the engine answers both without a pass over the table).
//
// Bounds: a thumb position is computed in 64 bits over a track that may
// be 0 or negative (a tiny frame), so no division by zero or overflow;
// the number of rows is at most 0x7FFF.
#include "fmclipboard.h"
#include "fmdatamode.h"
#include "fmevents.h"
#include "fmrecord.h"
#include "tableframe_internal.h"
#include "tablelink.h"

#include <engbind.h>
#include <srv.h>
#include <win/gdi.h>

#include <algorithm>

using namespace tf;

namespace {

constexpr int kMaxRows = 0x7FFF;
enum : uint16_t {
  kCloneRow = 0x0012,        // clone flags of a record copy
  kRunCopy = 0x0002,         // stateFlags of a record copy: made for the run
  kPlacingMark = 0x0100,     // selFlags a copy loses
  kDocBuildingRows = 0x0080, // docFlags2 while the rows are rebuilt
  kFocusMoveInto = 5,        // JOVMOVETO reason: a forced move into the row
  kActionNextField = 2816,
  kActionLineUp = 2066,
  kActionLineDown = 2067,
  kActionPageUp = 2074,
  kActionPageDown = 2075,
  kScrollHorizontal = 0x8000,
  kScrollVertical = 0x4000,
  kReqLineBack = 0,
  kReqLineForward = 1,
  kReqPageBack = 2,
  kReqPageForward = 3,
  kReqThumb = 4,
  kReqToPosition = 11,
  kReqBarClick = 14,
  kThumbMin = 10,
  kProportionScale = 1024,
  kCloneForSteps = CL_BUFFER | CL_CURSOR | CL_READONLY, // a cursor copy that only steps
};

int32_t toPixels(FORMMGR *d, int32_t twips) {
  if (!d) return twips / 15;
  int32_t in[4] = {0, 0, 0, twips}, out[4] = {0, 0, 0, 0};
  Rs2FormToDevice(d, out, in, 2);
  return out[3] - out[1];
}

int32_t toTwips(FORMMGR *d, int32_t pixels) {
  if (!d) return pixels * 15;
  int32_t in[4] = {0, 0, 0, pixels}, out[4] = {0, 0, 0, 0};
  Rs2DeviceToForm(d, out, in, 2);
  return out[3] - out[1];
}

bool inDataMode(FORMMGR *d) { return d && !(d->docFlags & DF_DESIGNMODE); }

void tellRow(FORMRECORD *copy, int16_t row) {
  copy->row = row;
  NOTIFYPACKET p{};
  p.type = NP_RECORDREPLACED;
  p.answer = copy->link;
  p.value = uint32_t(row);
  for (RS2OBJECT *c = copy->obj.head.firstChild; c; c = c->next) FOnotify(c, &p);
}

// One record copy of the master at the rectangle, as the given row; null when none can be made.
FORMRECORD *makeCopy(FORMTABLE *t, const RS2RECT &r, int16_t row, FORMRECORD *previous) {
  FORMRECORD *master = t->record;
  auto clone = slotOf<RS2_CLONE>(master, FO_clone);
  auto *c = static_cast<FORMRECORD *>(clone ? clone(master, kCloneRow, &t->obj) : nullptr);
  if (!c) return nullptr;
  AFTERCLONE(c, 0);
  c->recFlags |= RECF_COPY;
  c->obj.head.stateFlags |= kRunCopy;
  c->obj.selFlags &= ~kPlacingMark;
  c->chainHead = master, c->nextCopy = nullptr;
  Rs2InsertChild(&t->obj, c, nullptr);
  setRect(c, r);
  tellRow(c, row);
  if (master->link) master->link->rowCount = uint16_t(row + 1);
  previous->nextCopy = c;
  c->obj.recordObj = &master->obj;
  NOTIFYPACKET apply{};
  apply.type = NP_APPLY;
  FOnotify(c, &apply);
  Rs2SetObjectName(c, Rs2GetObjectName(master));
  // The fields of a row are named as those of the Record they copy.
  for (RS2OBJECT *a = master->obj.head.firstChild, *b = c->obj.head.firstChild; a && b;
       a = a->next, b = b->next)
    if (*Rs2GetObjectName(a)) Rs2SetObjectName(b, Rs2GetObjectName(a));
  return c;
}

int32_t innerHeight(FORMOBJ *frame) {
  RS2RECT r{0, 0, frame->head.width, frame->head.height};
  if (auto inner = slotOf<FO_GETINNERRECT>(frame, FO_getInnerRect)) inner(frame, &r);
  return r.bottom - r.top;
}

} // namespace

extern "C" int32_t TFrowHeight(FORMOBJ *frame, int32_t *size) {
  FORMTABLE *t = TFtable(frame);
  if (!t->record) {
    if (size) size[0] = size[1] = 0;
    return 0;
  }
  FORMMGR *d = docOf(frame);
  int32_t h = t->record->obj.head.extentH ? t->record->obj.head.extentH : t->record->obj.head.height;
  int32_t half = toTwips(d, 1) / 2;
  int32_t row = toTwips(d, toPixels(d, h + half));
  if (row <= 0) row = std::max(h, 1);
  if (size) size[0] = t->record->obj.head.width, size[1] = row;
  return row;
}

extern "C" uint16_t TFrowCount(FORMOBJ *frame, uint16_t recompute) {
  FORMTABLE *t = TFtable(frame);
  if (!t->record) return 0;
  if (recompute || !inDataMode(docOf(frame))) {
    int32_t limit = innerHeight(frame) - TF_GAPY;
    int32_t bottom = t->record->obj.head.top + t->record->obj.head.height, row = TFrowHeight(frame, nullptr);
    if (bottom > limit) return 1;
    int64_t n = 1 + (row > 0 ? (int64_t(limit) - bottom) / row : 0);
    return uint16_t(std::min<int64_t>(n, kMaxRows));
  }
  return uint16_t(recordChain(t).size());
}

extern "C" void TFrowsAreaRect(FORMOBJ *frame, RS2RECT *rows, RS2RECT *rule) {
  FORMTABLE *t = TFtable(frame);
  RS2RECT none{0, 0, 0, 0};
  if (rows) *rows = none;
  if (rule) *rule = none;
  if (!t->record) return;
  std::vector<FORMRECORD *> chain = recordChain(t);
  RS2RECT f;
  Rs2GetObjectFormRect(frame, &f);
  int32_t top = f.top + t->record->obj.head.top - frame->head.rs2Values[1];
  int32_t bottom =
      f.top + chain.back()->obj.head.top + chain.back()->obj.head.height - frame->head.rs2Values[1];
  if (rows) *rows = RS2RECT{f.left, std::max(top, f.top), f.right, std::min(bottom, f.bottom)};
  if (rule && t->rowRule && bottom + TF_GAPY <= f.bottom) {
    FORMMGR *d = docOf(frame);
    int32_t in[4] = {f.left, bottom, f.left + lastBound(t), bottom + toTwips(d, 1)}, out[4] = {0, 0, 0, 0};
    if (d) Rs2FormToDevice(d, out, in, 2);
    *rule = RS2RECT{out[0], out[1], out[2], out[3]};
  }
}

extern "C" void TFinvalidateCurrentRow(FORMOBJ *frame) {
  if (!isKindOf(frame, CID_TABLEFRAME)) return;
  RS2RECT rule;
  TFrowsAreaRect(frame, nullptr, &rule);
  FORMMGR *d = docOf(frame);
  if (d && d->window && !Rs2IsRectEmpty(&rule))
    InvalidateRect(HWND(d->window), reinterpret_cast<RECT *>(&rule), 0);
}

extern "C" void TFresetRows(FORMOBJ *frame) {
  FORMTABLE *t = TFtable(frame);
  FORMMGR *d = docOf(frame);
  uint16_t kept = d ? d->docFlags2 : 0;
  if (d) d->docFlags2 |= kDocBuildingRows;
  for (RS2OBJECT *c = frame->head.firstChild; c;) {
    RS2OBJECT *next = c->next;
    if (isKindOf(c, CID_RECORD) && (FRrecord(c)->recFlags & RECF_COPY)) {
      Rs2RemoveChild(frame, c);
      Rs2DestroyObject(c);
    }
    c = next;
  }
  if (t->record) {
    t->record->nextCopy = nullptr;
    if (t->record->link) t->record->link->rowCount = 1;
  }
  if (d) d->docFlags2 = uint16_t((d->docFlags2 & ~kDocBuildingRows) | (kept & kDocBuildingRows));
}

extern "C" uint16_t TFbuildRows(FORMOBJ *frame) {
  FORMTABLE *t = TFtable(frame);
  TFresetRows(frame);
  FORMRECORD *master = t->record;
  if (!master) return 0;
  if (master->link) {
    master->link = FOlinkTop(master->link);
    master->link->rowCount = 1;
  }
  int32_t limit = innerHeight(frame) - TF_GAPY, row = TFrowHeight(frame, nullptr);
  if (row <= 0) return 0;
  t->frameFlags |= TFF_RELAYOUT;
  master->obj.head.height = master->obj.head.extentH = row;
  RS2RECT r;
  Rs2GetObjectRect(master, &r);
  FORMRECORD *previous = master;
  uint16_t e = 0;
  for (int16_t n = 1; n < kMaxRows; ++n) {
    Rs2OffsetRect(&r, 0, row);
    if (r.bottom > limit) break;
    FORMRECORD *c = makeCopy(t, r, n, previous);
    if (!c) {
      e = FMERR_NOMEM;
      break;
    }
    previous = c;
  }
  t->frameFlags &= ~TFF_RELAYOUT;
  return e;
}

extern "C" void TFsyncCurrentRow(FORMOBJ *frame) {
  FORMTABLE *t = TFtable(frame);
  FORMMGR *d = docOf(frame);
  if (!t->record || !inDataMode(d)) return;
  FMGETDC(d);
  void *focus = d->activeObject;
  FORMOBJ *current = FRrecordOfCurrentRow(&t->record->obj);
  uint16_t index = 0;
  if (focus && current && FDMisContainerOf(current, focus)) {
    index = FOindexInTree(current, focus);
    JOVMOVETO(d, frame, kFocusMoveInto);
  }
  TFbuildRows(frame);
  TABLELINK *l = t->record->link;
  if (l) {
    int16_t last = int16_t(std::max<int>(l->rowCount, 1) - 1);
    if (l->regionRow >= last) l->regionRow = last;
    // A link without a record to stand on (a new master's empty detail) stays where it is.
    if ((l->state & RS_VALID) && !(l->state & (RS_BOF | RS_EOF)))
      FMdocumentMoveRecord(d, frame, l, std::max<int16_t>(l->regionRow, 0), 0, 0x8305);
  }
  FORMOBJ *now = FRrecordOfCurrentRow(&t->record->obj);
  if (index && now) {
    if (void *o = FOobjectAtIndex(now, index)) JOVMOVETO(d, o, kFocusMoveInto);
  } else if (d->activeObject == frame) {
    FDMDOACTION(d, frame, kActionNextField);
  }
  FMRELEASEDC(d);
}

namespace {

// The position of the link's current record for the thumb. Near the end it
// is the record count less the records after it (a few steps of a cursor
// copy), so a frame at the end of a large table does not count every
// record before its position.
int64_t positionOf(TABLELINK *l) {
  int64_t n = FMNUMBERRECORDS(l);
  int64_t window = std::max<int64_t>(l->rowCount, 1) + 1, after = 0;
  if (TABLELINK *clone = n > window ? FMCREATECLONEDCURSOR(l, kCloneForSteps) : nullptr) {
    while (after <= window && EngNextRecord(clone->cursor, 0, nullptr, nullptr) == 0) ++after;
    FMDELETECLONEDCURSOR(clone);
    if (after <= window) return n - after - l->currentRow + l->regionRow;
  }
  return int64_t(FMSEQNO(l)) - l->currentRow + l->regionRow;
}

} // namespace

extern "C" void TFscrollBarInfo(FORMOBJ *frame, TFSCROLLBAR *bar) {
  FORMTABLE *t = TFtable(frame);
  FORMMGR *d = docOf(frame);
  ++bar->updates[0], ++bar->updates[1];
  if (FORMOBJ *h = attachedHeader(t)) {
    int32_t px = toPixels(d, h->head.height);
    bar->top += px;
    bar->extent -= h->head.height;
  }
  int64_t track = int64_t(bar->bottom) - bar->top - 2 * int64_t(bar->arrow);
  TABLELINK *l = t->record ? t->record->link : nullptr;
  bool relative = !l || !inDataMode(d) || !l->cursor || !(l->mode & LM_INFOLOADED) ||
                  l->props.tableType != ENG_TT_NATIVE || (l->flags2 & 0x0080) || l->filter;
  if (relative) {
    bar->thumbSize = kThumbMin;
    bar->thumbPos = int32_t(track / 2 - kThumbMin / 2);
    bar->range = int32_t(std::min<int64_t>(2 * int64_t(bar->extent), INT32_MAX));
    return;
  }
  int64_t n = FMNUMBERRECORDS(l);
  int64_t pos = (l->state & RS_EOF) && !(l->state & RS_BOF) ? n : positionOf(l);
  if (l->rowCount >= n || n <= 0) return;
  bar->range = int32_t(std::min<int64_t>(n * TFrowHeight(frame, nullptr), INT32_MAX));
  int64_t thumb = std::max<int64_t>(track * l->rowCount / n, kThumbMin);
  int64_t free = track - thumb;
  bar->thumbSize = int32_t(thumb);
  bar->thumbPos = pos <= 1 ? 0 : pos >= n ? int32_t(free + 1) : int32_t(free > 0 ? free * pos / n : 0);
}

// The thumb position (pixels into the free track) as the proportion FMmoveToProportion takes.
extern "C" uint16_t TFthumbProportion(int32_t position, int32_t freeTrack) {
  if (freeTrack <= 0 || position <= 0) return 0;
  int64_t p = int64_t(position) * kProportionScale / freeTrack;
  return uint16_t(std::min<int64_t>(p, kProportionScale));
}

namespace {

// The horizontal scroll offset of the column starting at or after the frame's x.
int32_t columnStart(FORMOBJ *frame, int n) {
  RS2RECT r{0, 0, 0, 0};
  n = TFcolumnRect(frame, n, &r);
  return n <= 1 ? 0 : r.left - TF_GAPX;
}

int32_t horizontalTarget(FORMOBJ *frame, uint16_t request) {
  FORMTABLE *t = TFtable(frame);
  int32_t at = frame->head.rs2Values[0];
  int32_t ml, mr;
  innerMargins(frame, &ml, &mr);
  int32_t width = frame->head.width - ml - mr;
  int current = TFcolumnAtX(frame, at + TF_GAPX, nullptr);
  switch (request) {
  case kReqLineBack:
    return columnStart(frame, std::max(current - (columnStart(frame, current) >= at ? 1 : 0), 1));
  case kReqLineForward: return columnStart(frame, TFcolumnAtX(frame, at + 2 * TF_GAPX, nullptr) + 1);
  case kReqPageBack: {
    int n = current;
    while (n > 1 && at - columnStart(frame, n - 1) <= width) --n;
    return columnStart(frame, n);
  }
  default: return columnStart(frame, std::min<int>(TFcolumnAtX(frame, at + width, nullptr), t->columnCount));
  }
}

uint16_t TableFrame_scroll(void *self, uint16_t code, int32_t x, int32_t y, uint16_t state) {
  FORMOBJ *frame = FMobj(self);
  FORMTABLE *t = TFtable(self);
  auto parent = parentSlot<RS2_SCROLL>(FO_scroll);
  uint16_t request = code & 0x000F;
  FORMMGR *d = docOf(self);
  if ((code & kScrollHorizontal) && request <= kReqPageForward && t->columnCount) {
    int32_t target = horizontalTarget(frame, request);
    return parent ? parent(self, kScrollHorizontal | kReqToPosition, target, 0, state) : 0;
  }
  if ((code & kScrollVertical) && request == kReqBarClick) {
    if (!inDataMode(d)) return 0;
    static const uint16_t kActions[4] = {kActionLineUp, kActionLineDown, kActionPageUp, kActionPageDown};
    uint16_t part = state & 0x000F;
    if (part > 3) return part == 5 && parent ? parent(self, code, x, y, state) : 0;
    void *target = t->record ? FRactiveRecordCopy(frame) : nullptr;
    FDMDOACTION(d, target ? target : self, kActions[part]);
    return 0;
  }
  uint16_t r = parent ? parent(self, code, x, y, state) : 0;
  if ((code & kScrollVertical) && request == kReqThumb && t->record && t->record->link)
    FMmoveToProportion(self, t->record->link, TFthumbProportion(y, x));
  return r;
}

uint16_t TableFrame_setRunMode(void *self, uint16_t mode) {
  uint16_t e = callParent<RS2_SETRUNMODE>(FO_setRunMode, self, mode);
  if (!mode) return e;
  FORMMGR *d = docOf(self);
  if (!d) return e;
  bool design = d->docFlags & DF_DESIGNMODE;
  bool report = d->designType == DT_REPORT;
  uint16_t r = 0;
  if (report && design)
    r = TFgroupColumns(FMobj(self), 0);
  else if (design)
    TFresetRows(FMobj(self));
  else if (report)
    r = TFgroupColumns(FMobj(self), 1);
  else
    r = TFbuildRows(FMobj(self));
  return e ? e : r;
}

void TableFrame_getInnerRect(void *self, RS2RECT *r) {
  callParent<FO_GETINNERRECT>(FO_getInnerRect, self, r);
  FORMMGR *d = docOf(self);
  if ((FMobj(self)->head.classLayoutFlags & 0x0020) && d) r->right -= std::max(d->pixelW, 1);
}

struct RowSlots {
  RowSlots() {
    OBJCLASS &c = TableFrameClass;
    c.slots[FO_scroll] = reinterpret_cast<RS2PROC>(TableFrame_scroll);
    c.slots[FO_setRunMode] = reinterpret_cast<RS2PROC>(TableFrame_setRunMode);
    c.slots[FO_getInnerRect] = reinterpret_cast<RS2PROC>(TableFrame_getInnerRect);
  }
} g_rowSlots;

} // namespace
