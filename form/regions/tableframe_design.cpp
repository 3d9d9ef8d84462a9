// The TableFrame in design mode: the drags of the header height, the row
// height, a column's width, the column order and the column selection
// (zones 11 to 15 that the Header and Record report to the document's hit
// test), the limits the frame puts on dragging its own edges, keeping a
// detached header in step, following the frame's own resize, and the
// Insert key.
//
// A drag lives from the left button's press to its release; its positions
// are kept in a tracking record (allocated at the start, freed at the end).
// Each step answers 1 when it changed them (the feedback to draw), else 0.
#include "fmdesign.h"
#include "fmdesignsvc.h"
#include "tableframe_internal.h"

#include <cvwform.h>
#include <srv.h>

#include <algorithm>
#include <cstring>

using namespace tf;

namespace {

constexpr int32_t kMinExtent = 120;    // a column or band never gets narrower or lower
constexpr int32_t kDeleteMargin = 7;   // a column edge dragged this close to its left edge deletes it
constexpr int32_t kMinFitColumn = 240; // with fit-to-columns, the last column keeps at least this
constexpr int32_t kResizeExtra = 60;   // the remembered width of a design resize exceeds the width by this
enum : uint16_t {
  kStart = ME_DOWN | ME_LEFT,
  kEnd = ME_UP | ME_LEFT,
  kExtend = 0x0004, // key flag of a click that toggles the column's selection (MK_SHIFT)
  kVkInsert = 45,
  kDocResizing = 0x0010, // designState bit: an object is being resized
  kSnapsToGrid = 0x0040, // view flag: drags snap to the design grid
};

// Positions of a drag in progress (frame content coordinates, twips).
struct TRACK {
  int32_t minimum;                 // zone 13: smallest right edge; zones 11, 12: smallest bottom
  int32_t deleteAt;                // zone 13: at or left of it the column is deleted
  int32_t oldEdge;                 // right edge (13) or bottom (11, 12) at the start
  int32_t newEdge;                 // the same now
  int32_t start;                   // x (13, 14) or y (11, 12) of the press
  uint16_t target;                 // zone 14: the drop column
  int32_t markerLeft, markerRight; // zone 14: the drop marker's strip
};

void *bandOf(FORMTABLE *t, uint16_t zone) {
  return zone == TFZ_HEADERBOTTOM ? static_cast<void *>(attachedHeader(t)) : static_cast<void *>(t->record);
}

int32_t lowestChild(void *band) {
  int32_t low = 0;
  for (RS2OBJECT *c = Rs2Head(band)->firstChild; c; c = c->next) low = std::max(low, c->top + c->height);
  return low;
}

int32_t contentsMinWidth(FORMTABLE *t, const RS2RECT &col) {
  (void)t, (void)col;
  return kMinExtent;
}

void initTrack(FORMTABLE *t, TRACK *k, uint16_t zone, RS2POINT p) {
  *k = TRACK{};
  if (zone == TFZ_COLUMNEDGE) {
    RS2RECT col{0, 0, 0, 0};
    TFcolumnRect(&t->obj, t->trackColumn ? t->trackColumn : 1, &col);
    k->minimum = col.left + std::max(kMinExtent, contentsMinWidth(t, col));
    k->deleteAt = col.left + kDeleteMargin;
    k->oldEdge = k->newEdge = t->trackColumn ? col.right : col.left;
    k->start = p.x;
  } else if (zone == TFZ_COLUMNMOVE) {
    k->target = t->trackColumn;
    k->start = p.x;
  } else if (void *band = bandOf(t, zone)) {
    RS2OBJECT *b = Rs2Head(band);
    k->minimum = std::max(b->top + lowestChild(band) + 1, b->top + kMinExtent);
    k->oldEdge = k->newEdge = b->top + b->height;
    k->start = p.y;
  }
}

int step(FORMOBJ *frame, TRACK *k, RS2POINT p) {
  FORMTABLE *t = TFtable(frame);
  FORMMGR *d = docOf(frame);
  p.x += frame->head.rs2Values[0], p.y += frame->head.rs2Values[1];
  TRACK was = *k;
  switch (t->trackZone) {
  case TFZ_COLUMNEDGE: {
    int32_t dx = p.x - k->start;
    int32_t edge = k->oldEdge + (t->trackColumn ? dx : -dx);
    if (d && (d->viewFlags[0] & kSnapsToGrid)) edge = FMgridSnapX(d, edge);
    if (t->trackColumn) {
      if (edge < k->deleteAt)
        edge = k->deleteAt;
      else if (edge < k->minimum && edge > k->deleteAt)
        edge = k->minimum;
    }
    k->newEdge = edge;
    break;
  }
  case TFZ_COLUMNMOVE: {
    int n = TFcolumnAtX(frame, p.x, nullptr);
    RS2RECT own{0, 0, 0, 0}, col{0, 0, 0, 0};
    TFcolumnRect(frame, t->trackColumn, &own);
    if (p.x > own.right && n < t->columnCount) ++n;
    if (p.x > own.right && TFcolumnAtX(frame, p.x, nullptr) == t->columnCount) n = t->columnCount;
    TFcolumnRect(frame, n, &col);
    k->target = uint16_t(n);
    bool last = n == t->columnCount;
    k->markerLeft = col.right, k->markerRight = col.right + (last ? TF_GAPX : 2 * TF_GAPX);
    break;
  }
  default: {
    int32_t bottom = k->oldEdge + (p.y - k->start);
    if (d && (d->viewFlags[0] & kSnapsToGrid)) bottom = FMgridSnapY(d, bottom);
    k->newEdge = std::max(bottom, k->minimum);
    break;
  }
  }
  return std::memcmp(&was, k, sizeof was) != 0;
}

void endTrack(FORMOBJ *frame, TRACK *k) {
  FORMTABLE *t = TFtable(frame);
  switch (t->trackZone) {
  case TFZ_COLUMNEDGE:
    if (!t->trackColumn || k->newEdge > k->deleteAt)
      TFresizeColumn(frame, t->trackColumn ? k->newEdge - k->oldEdge : k->oldEdge - k->newEdge);
    else
      TFinsertOrDeleteColumn(frame, std::max<uint16_t>(t->trackColumn, 1), 0);
    break;
  case TFZ_COLUMNMOVE: TFmoveColumn(frame, t->trackColumn, k->target); break;
  case TFZ_HEADERBOTTOM:
  case TFZ_RECORDBOTTOM:
    if (void *band = bandOf(t, t->trackZone)) TFresizeBand(frame, band, k->newEdge - k->oldEdge);
    break;
  default: break;
  }
}

void takeUndoCopies(FORMTABLE *t) {
  FORMMGR *d = docOf(&t->obj);
  t->frameFlags &= ~TFF_UNDOPENDING;
  if (!d) return;
  FMCLEARUNDOSTACK(d);
  FMCLONETOUNDOSTACK(d, &t->obj);
  if (FORMOBJ *h = detachedHeader(t)) FMCLONETOUNDOSTACK(d, h);
}

void finish(FORMOBJ *frame) {
  FORMTABLE *t = TFtable(frame);
  SrvFree(t->track);
  t->track = nullptr;
  t->trackZone = 0;
  FORMMGR *d = docOf(frame);
  FMsetStatusText(d, "");
  FMDIRTYDESIGN(d);
}

uint16_t TableFrame_trackMouse(void *self, uint16_t code, const RS2POINT *point, uint16_t keys) {
  FORMOBJ *frame = FMobj(self);
  FORMTABLE *t = TFtable(self);
  FORMMGR *d = docOf(self);
  RS2POINT p = point ? *point : RS2POINT{0, 0};
  if (code == kStart) {
    uint16_t zone = d ? d->lastHitZone : 0;
    if (zone == TFZ_COLUMNCLICK) {
      TFselectColumn(frame, t->trackColumn, !(keys & kExtend));
      repaint(frame);
      if (keys & kExtend) return 0;
      zone = TFZ_COLUMNMOVE;
    }
    if (zone < TFZ_HEADERBOTTOM || zone > TFZ_COLUMNMOVE) return 0;
    auto *k = static_cast<TRACK *>(SrvAlloc(sizeof(TRACK)));
    if (!k) return 0;
    t->trackZone = zone;
    initTrack(t, k, zone, RS2POINT{p.x + frame->head.rs2Values[0], p.y + frame->head.rs2Values[1]});
    t->track = k;
    t->frameFlags |= TFF_UNDOPENDING;
    return 1;
  }
  if (!t->track) return 0;
  if (t->frameFlags & TFF_UNDOPENDING) takeUndoCopies(t);
  auto *k = static_cast<TRACK *>(t->track);
  int changed = step(frame, k, p);
  if (code == kEnd) {
    endTrack(frame, k);
    finish(frame);
  }
  return uint16_t(changed);
}

uint16_t TableFrame_keyDown(void *self, uint16_t vk, uint16_t ch, uint32_t data) {
  FORMOBJ *frame = FMobj(self);
  FORMTABLE *t = TFtable(self);
  if (vk != kVkInsert || !t->columnCount) {
    auto parent = parentSlot<FO_KEYDOWN>(FO_keyDown);
    return parent ? parent(self, vk, ch, data) : 0;
  }
  FORMMGR *d = docOf(self);
  if (d) {
    FMCLEARUNDOSTACK(d);
    FMCLONETOUNDOSTACK(d, frame);
  }
  return TFinsertOrDeleteColumn(frame, TFcurrentColumn(frame), TF_INSERTWIDTH);
}

// ---- keeping a detached header in step ----------------------------------------------------

uint16_t TableFrame_updateLayout(void *self) {
  FORMOBJ *frame = FMobj(self);
  FORMTABLE *t = TFtable(self);
  auto parent = parentSlot<FO_UPDATELAYOUT>(FO_updateLayout);
  uint16_t r = parent ? parent(self) : 0;
  FORMOBJ *h = detachedHeader(t);
  FORMMGR *d = docOf(self);
  if (!h || (t->frameFlags & TFF_INSTEP) || (h->head.stateFlags & SF_OUTPUTCOPY) || !d ||
      !(d->docFlags & DF_DESIGNMODE))
    return r;
  int32_t fl = frame->head.left, fr = fl + frame->head.width;
  if (h->head.left == fl && h->head.left + h->head.width == fr) return r;
  t->frameFlags |= TFF_INSTEP;
  bool quiet = t->frameFlags & TFF_RESIZING;
  FORMOBJ *moved = (t->frameFlags & TFF_HEADERMOVED) ? frame : h;
  if (!quiet) repaint(moved);
  if (moved == frame) {
    HDheader(h)->hdrFlags |= HDF_INSTEP;
    frame->head.left = h->head.left, frame->head.width = h->head.width;
    HDheader(h)->hdrFlags &= ~HDF_INSTEP;
  } else {
    undoCopy(h);
    h->head.left = fl, h->head.width = fr - fl;
    HDheader(h)->hdrFlags |= HDF_FRAMECHANGED;
  }
  if (!quiet) repaint(moved);
  t->frameFlags &= ~TFF_INSTEP;
  return r;
}

void TableFrame_sizeChanged(void *self, void *arg) {
  FORMOBJ *frame = FMobj(self);
  FORMTABLE *t = TFtable(self);
  auto *old = static_cast<const RS2RECT *>(arg);
  TFfollowFrameResize(frame, frame, old);
  if (auto parent = parentSlot<FO_SIZECHANGED>(FO_sizeChanged)) parent(self, arg);
  FORMMGR *d = docOf(self);
  if (d && (d->docFlags & DF_DESIGNMODE) && !(d->designState & kDocResizing) && !t->record &&
      (d->designState & 0x0002))
    TFbuildDefaultColumns(frame);
  if (old && old->bottom - old->top != frame->head.height) TFsyncCurrentRow(frame);
}

uint16_t TableFrame_dragRect(void *self, uint16_t zone, RS2POINT *delta, RS2RECT *out) {
  auto parent = parentSlot<FO_DRAGRECT>(FO_dragRect);
  uint16_t answer = parent ? parent(self, zone, delta, out) : 0;
  return TFlimitDrag(FMobj(self), self, zone, answer, delta, out);
}

uint16_t TableFrame_showOutline(void *self, uint16_t on) {
  typedef uint16_t (*OUTLINE)(void *, uint16_t);
  FORMTABLE *t = TFtable(self);
  if (FORMOBJ *h = detachedHeader(t))
    if (!(h->head.stateFlags & SF_OUTPUTCOPY))
      if (auto base = Rs2Slot<OUTLINE>(&FormObjClass, FO_showOutline)) base(h, on);
  auto parent = parentSlot<OUTLINE>(FO_showOutline);
  return parent ? parent(self, on) : 0;
}

struct DesignSlots {
  DesignSlots() {
    OBJCLASS &c = TableFrameClass;
    c.slots[FO_trackMouse] = reinterpret_cast<RS2PROC>(TableFrame_trackMouse);
    c.slots[FO_keyDown] = reinterpret_cast<RS2PROC>(TableFrame_keyDown);
    c.slots[FO_updateLayout] = reinterpret_cast<RS2PROC>(TableFrame_updateLayout);
    c.slots[FO_sizeChanged] = reinterpret_cast<RS2PROC>(TableFrame_sizeChanged);
    c.slots[FO_dragRect] = reinterpret_cast<RS2PROC>(TableFrame_dragRect);
    c.slots[FO_showOutline] = reinterpret_cast<RS2PROC>(TableFrame_showOutline);
  }
} g_designSlots;

} // namespace

extern "C" uint16_t TFlimitDrag(FORMOBJ *frame, void *dragged, uint16_t zone, uint16_t answer,
                                RS2POINT *delta, RS2RECT *rect) {
  FORMTABLE *t = TFtable(frame);
  bool left = zone == ZONE_TOPLEFT || zone == ZONE_BOTTOMLEFT || zone == ZONE_LEFT;
  bool right = zone == ZONE_TOPRIGHT || zone == ZONE_RIGHT || zone == ZONE_BOTTOMRIGHT;
  if (!left && !right) return answer;
  t->trackColumn = left ? 0 : t->columnCount;
  if (!(frame->foFlags & TFB_FITCOLUMNS) || !t->columnCount || !rect) return answer;
  int32_t ml, mr;
  innerMargins(frame, &ml, &mr);
  RS2RECT col{0, 0, 0, 0};
  TFcolumnRect(frame, left ? 1 : t->columnCount, &col);
  int32_t cut = std::max(kMinFitColumn, contentsMinWidth(t, col));
  int32_t least = lastBound(t) + ml + mr - std::max(0, (col.right - col.left) - cut);
  int32_t width = rect->right - rect->left;
  (void)dragged;
  if (width < least) {
    int32_t grow = least - width;
    if (left) {
      rect->left -= grow;
      if (delta) delta->x -= grow;
    } else {
      rect->right += grow;
      if (delta) delta->x += grow;
    }
    if (frame->head.width == least) answer &= ~0x0003;
  }
  return answer;
}

extern "C" void TFfollowFrameResize(FORMOBJ *frame, void *resized, const RS2RECT *old) {
  FORMTABLE *t = TFtable(frame);
  FORMMGR *d = docOf(frame);
  if (!old || !t->columnCount || !t->record || (t->frameFlags & TFF_FITTING)) return;
  RS2OBJECT *r = Rs2Head(resized);
  int32_t oldWidth = old->right - old->left;
  if (r->width == oldWidth) return;
  bool atLeft = r->left + r->width == old->right;
  if (frame->foFlags & TFB_FITCOLUMNS) {
    int32_t ml, mr;
    innerMargins(frame, &ml, &mr);
    uint16_t kept = t->trackColumn;
    t->trackColumn = atLeft ? 0 : t->columnCount;
    frame->foFlags &= ~TFB_FITCOLUMNS;
    TFresizeColumn(frame, (frame->head.width - ml - mr) - lastBound(t));
    frame->foFlags |= TFB_FITCOLUMNS;
    t->trackColumn = kept;
  } else {
    TFfitToColumns(frame, atLeft);
  }
  if (d && (d->designState & kDocResizing) && d->activeObject == resized) {
    t->frameFlags |= TFF_RESIZING;
    t->rememberedWidth = oldWidth + kResizeExtra;
  } else if (t->frameFlags & TFF_RESIZING) {
    t->frameFlags &= ~TFF_RESIZING;
    repaint(resized == frame ? static_cast<void *>(detachedHeader(t)) : static_cast<void *>(frame));
  }
}
