// Attaching and detaching the TableFrame's Header (property 178). An
// attached header is the frame's first child above the Record; a detached
// one stands on the form by itself above the frame, which keeps it in step.
// Attaching builds a header with one automatic heading per column when the
// frame has none (the heading's text is the name of the column's field).
//
// Errors: 0x8443 without a Record; 0x8101 when the header or a heading
// cannot be made (what was made is destroyed).
#include "fflabel.h"
#include "fieldref.h"
#include "fmdesign.h"
#include "formfield.h"
#include "tableframe_internal.h"
#include "tablelink.h"

#include <algorithm>
#include <cstring>

using namespace tf;

namespace {

constexpr int32_t kHeaderHeight = 250; // a new header: headings of 100 + 150
constexpr int32_t kLabelHeight = 100;
constexpr int32_t kLabelTop = 75;
constexpr int32_t kHeaderExtra = 150;
enum : uint16_t {
  kBandFlagsOn = 0x2000,
  kDetachedFlags = 0x1010, // foFlags of a detached header
  kBandNoDrag = 0x1800,
  kLayoutAttached = 0x0080,
  kLayoutDetached = 0x0001,
  kSelectHeader = 3,
};

// The name of the first table field of the record that lies in column n, or "".
void columnFieldName(FORMTABLE *t, int n, char out[40]) {
  out[0] = 0;
  for (RS2OBJECT *c = t->record->obj.head.firstChild; c; c = c->next) {
    if (!isKindOf(c, CID_FIELD) || TFcolumnOfObject(&t->obj, c) != n) continue;
    const FIELDREF &b = FFfield(c)->binding;
    if (b.kind == FR_FIELD && b.link && !FMFIELDNAME(b.link, b.field, out)) return;
  }
  out[0] = 0;
}

FORMOBJ *buildHeader(FORMTABLE *t) {
  FORMMGR *d = docOf(&t->obj);
  auto *h = FMobj(FMCREATEOBJECTOFCLASS(d, &HeaderClass));
  if (!h) return nullptr;
  setRect(h, RS2RECT{0, 0, t->record->obj.head.width, kHeaderHeight});
  int32_t labelHeight = kLabelHeight;
  for (uint16_t n = 1; n <= t->columnCount; ++n) {
    RS2RECT col{0, 0, 0, 0};
    TFcolumnRect(&t->obj, n, &col);
    void *label = newLabel(d);
    if (!label) {
      Rs2DestroyObject(h);
      return nullptr;
    }
    char name[40];
    columnFieldName(t, n, name);
    setRect(label, RS2RECT{col.left, kLabelTop, col.right, kLabelTop + labelHeight});
    Rs2InsertChild(h, label, nullptr);
    setupLabel(label, name[0] ? name : nullptr);
    labelHeight = std::max(labelHeight, Rs2Head(label)->height);
  }
  h->head.height = labelHeight + kHeaderExtra;
  for (RS2OBJECT *c = h->head.firstChild; c; c = c->next) c->height = labelHeight;
  HDheader(h)->frame = &t->obj;
  t->header = h;
  return h;
}

} // namespace

extern "C" uint16_t TFattachHeader(FORMOBJ *frame) {
  FORMTABLE *t = TFtable(frame);
  if (!t->record) return FMERR_NOACCESS;
  repaint(frame);
  FORMOBJ *h = t->header;
  if (!h || (h->head.stateFlags & SF_OUTPUTCOPY)) {
    h = buildHeader(t);
    if (!h) return FMERR_NOMEM;
  } else {
    repaint(h);
    undoCopy(h);
  }
  int32_t room = h->head.height - TF_GAPY;
  frame->head.top -= room;
  frame->head.height += room;
  for (RS2OBJECT *c = frame->head.firstChild; c; c = c->next) c->top += h->head.height;
  h->foFlags = uint16_t((h->foFlags | kBandFlagsOn) & ~kDetachedFlags);
  HDheader(h)->hdrFlags &= ~HDF_DETACHED;
  h->head.objFlags |= kBandNoDrag;
  if (h->head.container) Rs2RemoveChild(h->head.container, h);
  setRect(h, RS2RECT{0, 0, h->head.width, h->head.height});
  h->head.rs2Values[0] = h->head.rs2Values[1] = 0;
  Rs2InsertChild(frame, h, frame->head.firstChild);
  if (HDheader(h)->fill == t->fill) HDheader(h)->fill = FM_TRANSPARENT;
  h->head.extentW = h->head.width, h->head.extentH = h->head.height;
  h->head.classLayoutFlags = uint16_t((h->head.classLayoutFlags | kLayoutAttached) & ~kLayoutDetached);
  FOfitToChildren(frame);
  repaint(frame);
  return 0;
}

extern "C" uint16_t TFdetachHeader(FORMOBJ *frame) {
  FORMTABLE *t = TFtable(frame);
  FORMOBJ *h = attachedHeader(t);
  FORMMGR *d = docOf(frame);
  if (!h) return FMERR_NOACCESS;
  repaint(frame);
  void *container = frame->head.container;
  h->head.classLayoutFlags = uint16_t((h->head.classLayoutFlags & ~kLayoutAttached) | kLayoutDetached);
  HDheader(h)->hdrFlags |= HDF_DETACHED;
  h->foFlags = uint16_t((h->foFlags & ~kBandFlagsOn) | kDetachedFlags);
  h->head.objFlags &= ~kBandNoDrag;
  if (HDheader(h)->fill == FM_TRANSPARENT) HDheader(h)->fill = t->fill;
  Rs2RemoveChild(frame, h);
  int32_t room = h->head.height - TF_GAPY;
  setRect(h, RS2RECT{frame->head.left + frame->head.rs2Values[0], frame->head.top,
                     frame->head.left + frame->head.rs2Values[0] + frame->head.width,
                     frame->head.top + h->head.height});
  h->head.rs2Values[0] = frame->head.rs2Values[0];
  if (container) Rs2InsertChild(container, h, nullptr);
  frame->head.top += room;
  frame->head.height = std::max(frame->head.height - room, 1);
  for (RS2OBJECT *c = frame->head.firstChild; c; c = c->next) c->top = std::max(c->top - h->head.height, 0);
  FOfitToChildren(frame);
  repaint(h);
  if (d && d->docFlags & DF_DESIGNMODE) {
    FMACTIVATE(d, nullptr, 0, nullptr);
    if (auto sel = slotOf<FO_SELECT>(h, FO_select)) return sel(h, kSelectHeader);
  }
  return 0;
}
