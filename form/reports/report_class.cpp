// The Report document class (class id 19, parent Form): its constructor
// marks the document a report design, its command handler adds group
// pairs (7406) and opens the sort dialog (7407, enabled by RMcanSort), and
// its child placement keeps bands in their order and objects inside the
// printable width and inside the band under them. The memo stretch of a
// quick report (FMquickReportFix) is here too.
#include "fmreport.h"

#include "cvwform.h"
#include "fieldservices.h"
#include "fmneighbours.h"
#include "fmplace.h"
#include "fmservices.h"
#include "fmwindow.h"
#include "formfield.h"

#include <algorithm>

namespace {

// Gives the report document its behaviour by replacing four slots of ReportClass when the program
// starts. Each replacement does the report's part, and what it doesn't settle goes on to the
// parent class's slot. Placement has the longest path: a band is checked against the first band of
// the stack, while an object is held between the margins, kept clear of page breaks in band
// coordinates and handed to the parent only when it lies directly in the document. The CH_ bits
// returned tell the caller what changed in the rectangle and delta it passed in.
template <class F> F parent(int slot) { return Rs2ParentSlot<F>(&ReportClass, slot); }
FMBAND *bd(void *o) { return static_cast<FMBAND *>(o); }

// CH_RESET is the three other bits together, 0x04 + 0x08 + 0x10 = 0x1C: rectangle and delta were
// both put back.
enum : uint16_t { CH_RECT = 0x04, CH_DELTA = 0x08, CH_VERTICAL = 0x10, CH_RESET = 0x1C };

void *Report_create(void *self, void *ctx, uint16_t a, uint16_t b) {
  void *made = parent<RS2_CREATE>(FO_create)(self, ctx, a, b);
  if (made) FMdoc(made)->docFlags |= DF_DESIGNMODE | DF_REPORT;
  return made;
}

uint32_t addGroup(FORMMGR *d) {
  if (!d->dataModel) {
    FMERROR(d, nullptr, FMERR_NOGROUPTABLE, 1);
    return 0;
  }
  // RMCREATEBAND posts its own errors, so null needs no message here. The undo stack is dropped
  // only once the pair is in the document.
  if (RMCREATEBAND(d, 1)) {
    FMCLEARUNDOSTACK(d);
    Rs2InvalidateObject(d, 0, 0);
  }
  return 0;
}

uint32_t Report_command(void *self, uint16_t command, void *param) {
  FORMMGR *d = FMdoc(self);
  if (command == RM_CMD_ADDGROUP) return addGroup(d);
  if (command == RM_CMD_SORT) {
    auto *record = bd(FMrecordBand(d));
    // Without a record band or a sortable table the command counts as handled and doesn't reach
    // the parent.
    if (!record || !RMcanSort(d)) return 0;
    if (uint16_t e = RMsortDialog(record)) FMERROR(d, nullptr, e, 1);
    return 0;
  }
  return parent<FO_COMMAND>(FO_command)(self, command, param);
}

uint16_t Report_placeChild(void *self, void *child, RS2POINT *delta, RS2RECT *rect, uint16_t mode) {
  return RMreportPlaceChild(FMdoc(self), child, delta, rect, mode);
}

uint16_t Report_setExtent(void *self, void *object, const RS2RECT *rect, uint16_t flag) {
  FORMMGR *d = FMdoc(self);
  if (d->objectFlags & (DOF_NOSTATUS | DOF_DESTROYING)) return 0;
  return parent<RS2_SETEXTENT>(SLOT_Form_setExtent)(self, object, rect, flag);
}

// A band being moved stays in its part of the stack.
uint16_t placeBand(FORMMGR *d, RS2POINT *delta, RS2RECT *rect) {
  if (!(d->designState & DS_MOVING)) return 0;
  auto *first = bd(d->head.firstChild);
  if (!first || !RMisBand(first)) return 0;
  // The limit is the middle of the first band. With top 0 and height 720 it is 360, so a band
  // dragged to top 200 under a header is pushed down by 160.
  int32_t m = first->obj.head.top + first->obj.head.height / 2;
  int32_t minY = std::min(rect->top, rect->bottom);
  if (first->kind == BAND_KIND_GROUP || first->kind == BAND_KIND_RECORD) return 0;
  int32_t by = 0;
  if (first->bandFlags & BNF_HEADER) {
    if (m <= minY) return 0;
    by = m - minY;
  } else {
    if (rect->bottom <= m) return 0;
    by = m - rect->bottom;
  }
  rect->top += by, rect->bottom += by;
  if (delta) delta->y += by;
  return CH_RECT | CH_VERTICAL;
}

} // namespace

uint16_t RMplaceInPrintableWidth(FORMMGR *d, RS2POINT *delta, RS2RECT *rect, bool keepsSize,
                                 int32_t offsetX) {
  // lo and hi are references to the smaller and larger edge, so a rectangle drawn from right to
  // left is corrected in place without being turned round.
  int32_t &lo = rect->left <= rect->right ? rect->left : rect->right;
  int32_t &hi = rect->left <= rect->right ? rect->right : rect->left;
  int32_t left = d->marginL - offsetX, right = d->marginR - offsetX;
  uint16_t flags = 0;
  if (lo < left) {
    int32_t by = left - lo;
    lo += by;
    // A moved object shifts both edges; a resized one gives way only at the edge that crossed the
    // margin. With a left margin of 360, a moved 100..1100 becomes 360..1360, a resized one
    // 360..1100.
    if (keepsSize) hi += by;
    if (delta) delta->x += by;
    flags |= CH_RECT | CH_DELTA;
  }
  if (hi > right) {
    int32_t by = right - hi;
    hi += by;
    if (keepsSize) lo += by;
    if (delta) delta->x += by;
    flags |= CH_RECT | CH_DELTA;
  }
  return flags;
}

uint16_t RMreportPlaceChild(FORMMGR *d, void *child, RS2POINT *delta, RS2RECT *rect, uint16_t mode) {
  if (!d || !rect) return 0;
  if (RMisBand(child)) {
    if (d->captureFlags & 0x0008) return 0;
    return placeBand(d, delta, rect);
  }
  int32_t minY = std::min(rect->top, rect->bottom);
  FMBAND *band = RMbandAtY(d, minY);
  if (!band) {
    // Outside the bands there is nowhere to drop the object, so it returns to its present
    // rectangle with no movement.
    Rs2GetObjectRect(child, rect);
    if (delta) *delta = RS2POINT{0, 0};
    return CH_RESET;
  }
  uint16_t flags = 0;
  if (!FOisKind(child, CID_PAGEBREAK)) {
    // An unchanged size means a move; anything else is treated as a resize.
    bool keeps = rect->right - rect->left == Rs2Head(child)->width &&
                 rect->bottom - rect->top == Rs2Head(child)->height;
    flags |= RMplaceInPrintableWidth(d, delta, rect, keeps, 0);
  }
  RS2RECT local = *rect;
  Rs2OffsetRect(&local, -band->obj.head.left, -band->obj.head.top);
  flags |= RMkeepClearOfPageBreaks(band, child, delta, &local);
  Rs2OffsetRect(&local, band->obj.head.left, band->obj.head.top);
  *rect = local;
  if (Rs2Head(child)->container == &d->head)
    flags |= parent<RS2_PLACECHILD>(FO_placeChild)(d, child, delta, rect, 1);
  (void)mode;
  return flags;
}

namespace {
int stretchMemo(void *o, void *) {
  if (!FOisKind(o, CID_FIELD)) return 0;
  auto *f = static_cast<FORMFIELD *>(o);
  // A memo field of the record band grows with its text and may break over pages.
  if (f->fieldFlags & FFF_MEMO) f->obj.head.layoutFlags |= uint16_t(LF_SPLIT) | uint16_t(OUT_FITHEIGHT);
  return 0;
}
} // namespace

// Only the tree under the record band is visited; memo fields in other bands keep their flags, and
// a report without a record band is left alone.
void FMquickReportFix(FORMMGR *report) {
  auto *record = FMrecordBand(report);
  if (record) Rs2WalkTree(record, 0, stretchMemo, nullptr);
}

namespace {
template <class F> RS2PROC P(F f) { return reinterpret_cast<RS2PROC>(f); }

struct Install {
  Install() {
    OBJCLASS &c = ReportClass;
    c.slots[FO_create] = P(Report_create);
    c.slots[FO_command] = P(Report_command);
    c.slots[FO_placeChild] = P(Report_placeChild);
    c.slots[SLOT_Form_setExtent] = P(Report_setExtent);
  }
} g_install;
} // namespace
