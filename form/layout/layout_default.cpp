// The default layout of a new form or report: its entry (FMdefaultLayout),
// the laying out of one table link into a container (the step repeated for
// nested details), and the geometry the field placement and the detail
// regions share (usable area, margins, next free origin, link depth).
//
// The entry works on its own copy of the caller's field list. The master's
// fields go straight into the container (DL_SINGLE), into a table frame
// (DL_MASTERTABLE) or into a multi-record region; with DL_FLATDETAILS every
// detail becomes a region directly in the container. While it runs the
// document carries its layout-running bits and the placement chain (first
// and last placed object), which is closed into a ring of tab successors
// at the end; a form's last page that stayed empty is removed, and every
// object re-checks its binding (notification 11).
//
// In report documents the container hears of each region (notification
// 17: the region and its number of record copies, or the container itself
// and 1 when no region of its own was made).
//
// Errors: 0x8101 when a region, prototype or the list copy cannot be made
// (posted; the layout still finishes); 0x8102 for a missing link. Errors of
// one link are collected in one error frame.
#include "fmlayout.h"
#include "layout_util.h"

#include "cvwform.h"
#include "fmneighbours.h"
#include "fmpages.h"
#include "fmregion.h"
#include "fmservices.h"
#include "tablelink.h"
#include "fmtableframe.h"

#include <algorithm>

namespace {

using namespace layoututil;

enum : int32_t {
  kInch = 1440,
  kTwoInches = 2880,
};

FORMMGR *docOf(const void *o) { return FOdocumentOf(o); }

// Notification 17 of a report's container: a region and its record
// copies, or the container itself and 1.
void tellReport(FORMMGR *d, FORMOBJ *container, void *object, uint32_t value) {
  if (!(d->docFlags & DF_REPORT)) return;
  NOTIFYPACKET p{};
  p.type = DL_NP_REGION;
  p.object = object;
  p.value = value;
  FOnotify(container, &p);
}

void destroy(void *o) { Rs2DestroyObject(o); }

// The master in a multi-record region filling the usable area.
void masterRegion(FORMMGR *d, FORMOBJ *container, const RS2RECT &area, uint16_t options, TABLELINK *root,
                  VTLIST *list) {
  int32_t w = area.right - area.left, h = area.bottom - area.top;
  FORMOBJ *mr =
      FMlayoutMultirecord(container, options, RS2POINT{area.left, area.top}, h, w, RS2POINT{w >> 8, h >> 8});
  if (!mr) {
    FMERROR(d, nullptr, FMERR_NOMEM, 1);
    tellReport(d, container, container, 1);
    return;
  }
  FORMRECORD *record = MRregion(mr)->master;
  if (record) {
    record->link = root;
    FMlayoutLink(root, &record->obj, options, list->count, list->entries);
  }
  if (!record || !record->obj.head.firstChild) {
    destroy(mr);
    tellReport(d, container, container, 1);
    return;
  }
  FMsizeMultirecord(mr, options, area.bottom - area.top);
  FORMMULTIREC *m = MRregion(mr);
  uint32_t copies =
      (mr->head.layoutFlags & (DL_LAY_STRETCHW | DL_LAY_FILLH)) ? 0u : uint32_t(m->across) * m->down;
  tellReport(d, container, mr, copies);
}

// The master as a table frame down the usable area.
void masterTable(FORMMGR *d, FORMOBJ *container, const RS2RECT &area, TABLELINK *root, VTLIST *list) {
  VTFIELD *entry = entryOf(root, list->count, list->entries);
  if (!entry || !entry->count) {
    tellReport(d, container, container, 1);
    return;
  }
  auto *tf = static_cast<FORMOBJ *>(FMCREATEOBJECTOFCLASS(d, &TableFrameClass));
  if (!tf) {
    FMERROR(d, nullptr, FMERR_NOMEM, 1);
    tellReport(d, container, container, 1);
    return;
  }
  int32_t w = area.right - area.left, h = area.bottom - area.top;
  int32_t left = std::max(area.left, std::min(w >> 6, int32_t(DL_FRAME_INSET_MAX)));
  int32_t top = std::max(area.top, std::min(h >> 6, int32_t(DL_FRAME_INSET_MAX)));
  RS2RECT r{left, top, left + 100, std::max(top, area.bottom - 1)};
  Rs2SetObjectRect(tf, &r);
  if (auto insert = Rs2Slot<RS2_INSERTCHILD>(container->head.cls, FO_insertChild))
    insert(container, tf, 1, nullptr, 0);
  TFbindTable(tf, root, entry, 1);
  FORMRECORD *row = TFtable(tf)->record;
  if (!row || !row->link) {
    destroy(tf);
    tellReport(d, container, container, 1);
    return;
  }
  RS2RECT insets{0, 0, 0, 0};
  if (auto inner = Rs2Slot<FO_GETINNERRECT>(tf->head.cls, FO_getInnerRect)) inner(tf, &insets);
  int32_t width = std::min(tf->head.extentW - insets.left - insets.right, area.right - left - 2);
  if (d->objectFlags & DL_DOF_STRETCH) tf->head.layoutFlags |= DL_LAY_STRETCHW;
  int32_t rowH = row->obj.head.height + DL_ROW_EXTRA;
  int32_t rows = FMtableFrameRows(rowH, 10);
  r.right = left + std::max(width, 0);
  r.bottom = r.top + std::min(r.bottom - r.top, rows * rowH);
  Rs2SetObjectRect(tf, &r);
  tf->head.layoutFlags |= DL_LAY_FILLH;
  tellReport(d, container, row, 0);
}

// Closes the placement chain into a ring of tab successors.
void closeRing(FORMMGR *d) {
  auto *first = static_cast<FORMOBJ *>(d->firstPlaced), *last = static_cast<FORMOBJ *>(d->lastPlaced);
  if (!first || !last) return;
  last->tabNext = first;
  last->foFlags |= FOF_HASTABNEXT;
  first->tabPrev = last;
  first->foFlags |= FOF_TABTARGET;
}

void finish(FORMMGR *d) {
  closeRing(d);
  d->firstPlaced = d->lastPlaced = nullptr;
  d->docFlags2 &= ~DL_DF2_RUNNING;
  if (!(d->docFlags & DF_REPORT)) {
    FMPAGE *first = FMpageByIndex(d, 1), *last = FMpageByIndex(d, INT32_MAX);
    if (last && last != first && !last->obj.head.firstChild) destroy(last);
  }
  d->windowState &= ~DL_WSF_RUNNING;
  NOTIFYPACKET p{};
  p.type = DL_NP_RECHECK;
  FMNOTIFY(d, &p);
}

} // namespace

extern "C" void FMlayoutArea(FORMOBJ *container, RS2RECT *out) {
  Rs2GetObjectRect(container, out);
  Rs2OffsetRect(out, -out->left, -out->top);
  if (auto inner = Rs2Slot<FO_GETINNERRECT>(container->head.cls, FO_getInnerRect)) inner(container, out);
  if (!pageLike(container)) return;
  FORMMGR *d = docOf(container);
  if (!d) return;
  out->left = std::max(out->left, d->marginL);
  out->right = std::min(out->right, d->marginR);
  if (d->docFlags & DF_REPORT) return;
  out->top = std::max(out->top, d->marginT);
  out->bottom = std::min(out->bottom, d->marginB);
}

extern "C" void FMlayoutMargins(RS2POINT *gap, FORMOBJ *container, RS2POINT *origin) {
  int32_t w = container->head.width, h = container->head.height;
  origin->x = std::min(w >> 6, int32_t(DL_MARGIN_MAX));
  origin->y = std::min(h >> 6, int32_t(DL_MARGIN_MAX));
  // A page-like container starts inside its printable area: left, and (as
  // its usable area, except in reports) top.
  if (pageLike(container))
    if (FORMMGR *d = docOf(container)) {
      origin->x = std::max(origin->x, d->marginL);
      if (!(d->docFlags & DF_REPORT)) origin->y = std::max(origin->y, d->marginT);
    }
  gap->x = std::min(w >> 8, int32_t(DL_MARGIN_MAX));
  gap->y = std::min(h >> 8, int32_t(DL_MARGIN_MAX));
}

extern "C" uint16_t FMlinkDepth(TABLELINK *link) {
  if (!link) return 0;
  uint16_t depth = 1;
  if (link->oneToMany) depth = (link->linkFlags & TL_ONETOMANY) || FMlinkDepth(link->oneToMany) != 1 ? 3 : 2;
  if (link->master) {
    uint16_t sibling = FMlinkDepth(link->next);
    if (sibling == 3) return 3;
    depth = std::max(depth, sibling);
  }
  return std::max(depth, FMlinkDepth(link->oneToOne));
}

extern "C" void FMnextFreeOrigin(TABLELINK *link, RS2POINT origin, RS2POINT gap, FORMOBJ *container,
                                 RS2POINT *out) {
  RS2POINT start = origin;
  for (RS2OBJECT *c = container->head.firstChild; c; c = c->next) {
    origin.x = std::max(origin.x, c->left + c->width + gap.x);
    origin.y = std::max(origin.y, c->top + c->height + gap.y);
  }
  uint16_t depth = FMlinkDepth(link);
  int64_t factor = depth == 2 ? 2 : depth == 3 ? 4 : 1;
  int32_t availW, availH;
  FORMMGR *d = docOf(container);
  if (isKind(container, CID_BAND) && d) {
    availW = d->marginR - origin.x;
    availH = d->marginB - origin.y;
  } else {
    availW = container->head.width - origin.x - (pageLike(container) ? gap.x : 0);
    availH = container->head.height - origin.y - gap.y;
  }
  bool below;
  if (availW < kInch)
    below = true;
  else if (origin.x * factor < availW)
    below = false;
  else if (availW <= kTwoInches)
    below = true;
  else
    below = std::min(origin.y, int32_t(kTwoInches)) <= availH;
  if (below)
    origin.x = start.x;
  else
    origin.y = start.y;
  *out = origin;
}

extern "C" uint16_t FMlayoutLink(TABLELINK *link, FORMOBJ *container, uint16_t options, uint16_t n,
                                 VTFIELD *entries) {
  if (!link || !container) return FMERR_NOTHING;
  FORMMGR *d = docOf(container);
  if (!d) return FMERR_NOTHING;
  d->objectFlags |= DL_DOF_LINKRUNNING;
  RS2POINT origin, gap;
  FMlayoutMargins(&gap, container, &origin);
  if (!(options & DL_FRESH)) FMnextFreeOrigin(link, origin, gap, container, &origin);
  VTFIELD *entry = entryOf(link, n, entries);
  FMerrorFrameBegin(d);
  uint16_t e = 0;
  FORMOBJ *target = container;
  if (!(options & DL_DETAILS) || (options & DL_FLATDETAILS)) {
    if (entry) e = FMlayoutFields(entry, target, &origin, gap, options);
  } else if (options & DL_MASTERFIRST) {
    if (entry) e = FMlayoutFields(entry, target, &origin, gap, options);
    if (!e) {
      target = lastPage(d, target);
      e = FMlayoutDetails(link, &target, &origin, gap, options, n, entries);
    }
  } else {
    e = FMlayoutDetails(link, &target, &origin, gap, options, n, entries);
    if (!e && entry) e = FMlayoutFields(entry, lastPage(d, target), &origin, gap, options);
  }
  if (!e && (isKind(container, CID_RECORD) || isKind(container, CID_MULTIRECORD))) {
    FORMOBJ *region = isKind(container, CID_RECORD) ? FRfindRecordContainer(container) : container;
    TFsetTableNameProp(region, link);
    d->lastPlaced = nullptr;
  }
  FMerrorFrameEnd(d);
  d->objectFlags &= ~DL_DOF_LINKRUNNING;
  return e;
}

extern "C" void FMdefaultLayout(const VTLIST *fields, uint16_t options, FORMOBJ *container, TABLELINK *root) {
  if ((options & DL_SKIP) || !fields || !fields->count || !fields->entries || !container) return;
  FORMMGR *d = docOf(container);
  if (!d) return;
  VTLIST *list = FMcopyFieldList(fields);
  if (!list) {
    FMERROR(d, nullptr, FMERR_NOMEM, 1);
    return;
  }
  RS2RECT area;
  FMlayoutArea(container, &area);
  d->firstPlaced = d->lastPlaced = nullptr;
  d->windowState |= DL_WSF_RUNNING;
  d->docFlags2 |= DL_DF2_RUNNING;
  if (!(options & DL_DETAILS)) options &= ~DL_FLATDETAILS;
  if (options & DL_FLATDETAILS) {
    FMlayoutFlat(root, container, options, list->count, list->entries);
  } else if (options & DL_SINGLE) {
    FMlayoutLink(root, container, options, list->count, list->entries);
    tellReport(d, container, container, 1);
  } else if (options & DL_MASTERTABLE) {
    masterTable(d, container, area, root, list);
  } else {
    masterRegion(d, container, area, options, root, list);
  }
  FMfreeFieldList(list);
  finish(d);
}
