// The TableFrame's table binding: the default columns of a frame without a
// table (unbound fields under "LABEL" headings), the columns of a table
// link (one Field bound to each field of the list, under an automatic
// heading with the field's name) in replace and add mode, unbinding, and
// the frame's name taken from its table.
//
// New Headers, Records, headings and fields come from the TableFrame
// prototype of the document's style sheet when it has them, else from the
// class defaults. The arrays are rebuilt by every bind, never grown.
//
// Errors: 0x8101 when an array or an object cannot be made; the columns
// made so far stay.
#include "fflabel.h"
#include "ffvalue.h"
#include "fieldref.h"
#include "fieldservices.h"
#include "fmdesignsvc.h"
#include "fmlayout.h"
#include "fmneighbours.h"
#include "formfield.h"
#include "tableframe_internal.h"
#include "tablelink.h"

#include <srv.h>

#include <algorithm>
#include <cstring>

using namespace tf;

namespace {

constexpr int32_t kHeaderHeight = 250;  // a new header: label height 100 + 150
constexpr int32_t kLabelHeight = 100;   // a new heading
constexpr int32_t kHeaderExtra = 150;   // header height = label height + this
constexpr int32_t kLabelTop = 75;       // headings stand this far below the header's top
constexpr int32_t kRecordHeight = 100;  // a new record before its fields
constexpr int32_t kFieldExtra = 20;     // record height = field height + this
constexpr int32_t kSampleNarrow = 1336; // a default column is 1440 wide for a narrower sample label
// Sits in the frame's extentW while TFbindTable adds columns; finishBind puts the last boundary
// there once they are all made.
constexpr int32_t kBuildingWidth = 0x7FFFFFFF;
enum : uint16_t {
  kBandFlagsOn = 0x2000,       // foFlags: generated band of the frame
  kHeaderFlagsOff = 0x1010,    // foFlags the header loses
  kRecordFlagsOff = 0x1001,    // foFlags the record loses
  kBandNoDrag = 0x1800,        // objFlags: the band is not dragged by itself
  kRecordOutput = 0x000C,      // output flags: width and height follow the contents
  kFieldFitWidth = 0x0004,     // output flag of a field: width follows the contents
  kFieldSeveralLines = 0x0010, // field flag: the text needs several lines
};

// Takes the first child of the prototype that is of the class. Null without a document, without a
// prototype or when the prototype has no such band; makeBand then falls back to the class
// defaults.
void *protoBand(FORMMGR *d, uint16_t cls) {
  void *proto = d ? FMGETPROTO(d, &TableFrameClass) : nullptr;
  for (RS2OBJECT *b = proto ? Rs2Head(proto)->firstChild : nullptr; b; b = b->next)
    if (isKindOf(b, cls)) return b;
  return nullptr;
}

// Prefers a clone of the prototype's band, so a new band keeps the formatting of the style sheet.
// A failed clone is no error: creation by class is tried next, and only if that fails too does the
// caller see null.
void *makeBand(FORMMGR *d, OBJCLASS *cls) {
  if (void *p = protoBand(d, cls->id)) {
    auto clone = slotOf<RS2_CLONE>(p, FO_clone);
    // Without its children: the columns bring their own objects.
    if (void *c = clone ? clone(p, 7 | 0x0001, d) : nullptr) {
      Rs2Head(c)->document = &d->head;
      // Cleared on both sides, because copyOf in the class code takes two live objects that name
      // each other for a copy and its source. A link left here could make a later relink pick this
      // band.
      FMobj(c)->cloneLink = nullptr;
      FMobj(p)->cloneLink = nullptr;
      return c;
    }
  }
  return FMCREATEOBJECTOFCLASS(d, cls);
}

// Once t->header is set, addFieldColumn makes a heading for each field; with no header it makes
// fields only. The back pointer to the frame has to be set as well, since TFrelinkClone finds the
// frame through it.
FORMOBJ *makeHeader(FORMTABLE *t, FORMMGR *d, int32_t height) {
  auto *h = FMobj(makeBand(d, &HeaderClass));
  if (!h) return nullptr;
  setRect(h, RS2RECT{0, 0, t->obj.head.width, height});
  // A cloned band brings the prototype's flags along, so bits are cleared as well as set: 0x1011
  // becomes 0x3011 and then 0x2001.
  h->foFlags = uint16_t((h->foFlags | kBandFlagsOn) & ~kHeaderFlagsOff);
  h->head.objFlags |= kBandNoDrag;
  HDheader(h)->frame = &t->obj;
  HDheader(h)->hdrFlags &= ~HDF_DETACHED;
  Rs2InsertChild(&t->obj, h, t->obj.head.firstChild);
  t->header = h;
  return h;
}

// The caller passes the header's height as top, which puts the record directly below the header.
FORMRECORD *makeRecord(FORMTABLE *t, FORMMGR *d, int32_t top) {
  auto *r = static_cast<FORMRECORD *>(makeBand(d, &RecordClass));
  if (!r) return nullptr;
  setRect(r, RS2RECT{0, top, t->obj.head.width, top + kRecordHeight});
  r->obj.foFlags = uint16_t((r->obj.foFlags | kBandFlagsOn) & ~kRecordFlagsOff);
  r->obj.head.classLayoutFlags &= ~0x000F;
  r->obj.head.objFlags |= kBandNoDrag;
  r->obj.head.layoutFlags |= kRecordOutput;
  r->recFlags |= RECF_INTABLE;
  r->frame.style = FS_SOLID;
  r->frame.thickness = int16_t(FMGETDEFAULTTHICKNESS(d));
  // A record without copies heads its own chain; Record_fixup restores the same state when no head
  // was stored.
  r->chainHead = r;
  Rs2InsertChild(&t->obj, r, nullptr);
  t->record = r;
  return r;
}

// Always takes the current first child. The removal is what moves the loop on, so it must come
// before the destroy.
void destroyChildren(void *band) {
  while (RS2OBJECT *c = Rs2Head(band)->firstChild) {
    Rs2RemoveChild(band, c);
    Rs2DestroyObject(c);
  }
}

// Measures the frame by handing the slot an empty rectangle. If the slot insets it by 20 on each
// side, left is 20 and right is -20, which gives 40. A field without the slot counts as 0.
int32_t fieldFrameWidth(FORMOBJ *field) {
  RS2RECT r{0, 0, 0, 0};
  if (auto inner = slotOf<FO_GETINNERRECT>(field, FO_getInnerRect)) inner(field, &r);
  return r.left - r.right;
}

// Grows a band to at least the given height.
void growBand(void *band, int32_t height) {
  RS2OBJECT *b = Rs2Head(band);
  // Only ever grows, so after several columns the band has the height the tallest one needs.
  if (b->height < height) b->height = height, b->extentH = std::max(b->extentH, height);
}

// The field and heading of one column at x; the next x (the column's boundary) or -1.
int32_t addFieldColumn(FORMTABLE *t, FORMMGR *d, const FIELDREF &ref, int32_t x) {
  FORMOBJ *f = newField(d);
  void *label = t->header ? newLabel(d) : nullptr;
  // Neither object is in a band yet, so both must be destroyed here, whichever of the two is
  // missing.
  if (!f || (t->header && !label)) {
    Rs2DestroyObject(f);
    Rs2DestroyObject(label);
    return -1;
  }
  FORMFIELD *ff = FFfield(f);
  // Copying the reference overwrites the whole binding, so the field's own picture is saved first
  // and put back afterwards.
  const char *picture = ff->binding.picture;
  ff->binding = ref;
  ff->binding.picture = picture;
  FFnameFromBinding(f);
  FFvalidateFormatId(f);
  int32_t size[2] = {0, 0};
  FMfieldDisplayWidth(size, d, ff->font.id, 0, &ref);
  int32_t fw = size[0] + fieldFrameWidth(f), fh = std::max<int32_t>(size[1], 1);
  int32_t width = fw;
  if (label) {
    char name[40] = "";
    // A nonzero result from FMFIELDNAME counts as no name; the heading then gets the same text as
    // an unbound column.
    if (!ref.link || FMFIELDNAME(ref.link, ref.field, name)) name[0] = 0;
    // The tiny rectangle only fixes the corner. Width and height are read after the text has been
    // set, so the text must come first.
    setRect(label, RS2RECT{x, kLabelTop, x + 1, kLabelTop + 1});
    Rs2InsertChild(t->header, label, nullptr);
    Rs2Head(label)->stateFlags &= ~0x0004;
    FFsetLabelText(label, name[0] ? name : unboundText());
    if (!(t->header->foFlags & FOF_OUTLINE)) growBand(t->header, Rs2Head(label)->height + kHeaderExtra);
    width = std::max(width, Rs2Head(label)->width);
  }
  growBand(t->record, fh + kFieldExtra);
  // The wider of field and heading decides. With x = 500, a field 900 wide and a heading 1200
  // wide, the boundary is 1700 + TF_GAPX, and the next column starts there.
  int32_t boundary = x + width + TF_GAPX;
  if (t->record->obj.head.width < boundary + 1) t->record->obj.head.width = boundary + 1;
  if (label) {
    RS2OBJECT *l = Rs2Head(label);
    RS2RECT old;
    Rs2GetObjectRect(label, &old);
    FFsetLabelWidth(label, width);
    l->height = std::max(t->header->head.height - kHeaderExtra, 1);
    l->extentW = l->width, l->extentH = l->height;
  }
  // The field fills the record but for one unit. Text 200 high makes a new record 220 high and the
  // field 219.
  setRect(f, RS2RECT{x, 0, x + width, std::max(t->record->obj.head.height - 1, 1)});
  Rs2InsertChild(t->record, f, nullptr);
  // Otherwise the field's width would follow its contents and leave the column width just set.
  f->head.layoutFlags &= ~kFieldFitWidth;
  f->recordObj = &t->record->obj;
  return boundary;
}

// Allocates both arrays before freeing the old ones, so a failure leaves the frame's arrays as
// they were. At least one element is requested even for a count of 0. keep must not exceed count;
// boundaries from keep on are not initialised, and columnCount is left to the caller.
uint16_t newArrays(FORMTABLE *t, uint16_t count, uint16_t keep) {
  auto *b = static_cast<int32_t *>(SrvAlloc(size_t(std::max<uint16_t>(count, 1)) * 4));
  auto *s = static_cast<uint8_t *>(SrvAlloc(std::max<uint16_t>(count, 1)));
  if (!b || !s) {
    SrvFree(b);
    SrvFree(s);
    return FMERR_NOMEM;
  }
  std::memset(s, 0, std::max<uint16_t>(count, 1));
  for (uint16_t i = 0; i < keep && t->bounds; ++i) b[i] = t->bounds[i];
  SrvFree(t->bounds);
  SrvFree(t->selection);
  t->bounds = b, t->selection = s;
  return 0;
}

// Brings the frame and its columns to one width. Without TFB_FITCOLUMNS a last boundary that falls
// short is moved out to the frame's width less TF_GAPX; with it, a frame that is too wide shrinks
// to the last boundary + 1. The size-changed slot runs last, so it gets the final rectangle.
void finishBind(FORMTABLE *t, TABLELINK *link, bool hadFit) {
  FORMOBJ *frame = &t->obj;
  int32_t last = lastBound(t);
  if (!(frame->foFlags & TFB_FITCOLUMNS) && t->columnCount && last < frame->head.width - TF_GAPX) {
    t->bounds[t->columnCount - 1] = last = frame->head.width - TF_GAPX;
    t->record->obj.head.width = last;
  }
  if (t->header) {
    t->record->obj.head.width = last;
    t->header->head.width = last;
  }
  if (frame->head.width > last + 1 && (frame->foFlags & TFB_FITCOLUMNS)) frame->head.width = last + 1;
  if (t->header) FOfitToChildren(t->header);
  FOfitToChildren(t->record);
  FOfitToChildren(frame);
  TFsetTableNameProp(frame, link);
  frame->head.extentW = last;
  TFfitToColumns(frame, 0);
  // Applies only when the fit flag was on before the columns were added and has been cleared
  // since.
  if (hadFit && !(frame->foFlags & TFB_FITCOLUMNS)) frame->head.classLayoutFlags |= 0x0004;
  RS2RECT now;
  Rs2GetObjectRect(frame, &now);
  if (auto sc = slotOf<FO_SIZECHANGED>(frame, FO_sizeChanged)) sc(frame, &now);
}

} // namespace

// Searches the master record only, and there only direct children that are fields bound with kind
// FR_FIELD. Links are compared by pointer. A frame without a record answers 0.
extern "C" int TFhasFieldFor(FORMOBJ *frame, const FIELDREF *ref) {
  FORMTABLE *t = TFtable(frame);
  for (RS2OBJECT *c = t->record ? t->record->obj.head.firstChild : nullptr; c; c = c->next) {
    if (!isKindOf(c, CID_FIELD)) continue;
    const FIELDREF &b = FFfield(c)->binding;
    if (b.kind == FR_FIELD && b.link == ref->link && b.field == ref->field) return 1;
  }
  return 0;
}

extern "C" uint16_t TFbuildDefaultColumns(FORMOBJ *frame) {
  FORMTABLE *t = TFtable(frame);
  FORMMGR *d = docOf(frame);
  // A throwaway label with the unbound text is measured first, since its size sets the column
  // width and heading height for the whole frame.
  void *sample = newLabel(d);
  if (!sample) return FMERR_NOMEM;
  FFsetLabelText(sample, unboundText());
  int32_t sw = Rs2Head(sample)->width, sh = Rs2Head(sample)->height;
  Rs2DestroyObject(sample);
  int32_t colWidth = sw < kSampleNarrow ? TF_INSERTWIDTH : sw + TF_GAPX;
  int32_t labelHeight = sh <= kLabelHeight ? kLabelHeight : sh;
  int32_t ml, mr;
  innerMargins(frame, &ml, &mr);
  int32_t width = frame->head.width;
  // A frame 6000 wide with columns of 1440 gets 4; one narrower than a single column still gets 1.
  uint16_t count = uint16_t(std::clamp<int32_t>(width / colWidth, 1, TF_MAXCOLUMNS));
  if (newArrays(t, count, 0)) return FMERR_NOMEM;
  t->columnCount = count;
  for (uint16_t i = 0; i + 1 < count; ++i) t->bounds[i] = TF_GAPX + (i + 1) * colWidth;
  // The last column takes the rest of the width, but its boundary stays at least TF_GAPX beyond
  // the one before. Boundaries must increase, or readBounds refuses the saved frame.
  t->bounds[count - 1] =
      std::max<int32_t>(width - ml - mr, count > 1 ? t->bounds[count - 2] + TF_GAPX : 2 * TF_GAPX);
  FORMOBJ *h = makeHeader(t, d, labelHeight + kHeaderExtra);
  FORMRECORD *r = h ? makeRecord(t, d, h->head.height) : nullptr;
  if (!r) return FMERR_NOMEM;
  for (uint16_t i = 0; i < count; ++i) {
    // The reverse of the sum in addFieldColumn: a column starts at the previous boundary and its
    // contents end TF_GAPX before its own.
    int32_t x = i ? t->bounds[i - 1] : TF_GAPX, w = t->bounds[i] - TF_GAPX - x;
    void *label = newLabel(d);
    FORMOBJ *f = newField(d);
    if (!label || !f) {
      Rs2DestroyObject(label);
      Rs2DestroyObject(f);
      return FMERR_NOMEM;
    }
    setRect(label, RS2RECT{x, kLabelTop, x + w, kLabelTop + labelHeight});
    Rs2InsertChild(h, label, nullptr);
    setupLabel(label, nullptr);
    int32_t size[2] = {0, 0};
    FMfieldDisplayWidth(size, d, FFfield(f)->font.id, 0, &FFfield(f)->binding);
    int32_t fh = std::max<int32_t>(size[1], 1);
    setRect(f, RS2RECT{x, 0, x + w, fh});
    Rs2InsertChild(r, f, nullptr);
    f->recordObj = &r->obj;
    growBand(r, fh + kFieldExtra);
  }
  frame->head.extentW = lastBound(t);
  return 0;
}

// Keeps the columns and gives up only their bindings. Without a record or a link there is nothing
// to do.
extern "C" uint16_t TFunbindTable(FORMOBJ *frame) {
  FORMTABLE *t = TFtable(frame);
  if (!t->record || !t->record->link) return 0;
  for (RS2OBJECT *c = t->header ? t->header->head.firstChild : nullptr; c; c = c->next)
    if ((c->objFlags & TF_LABEL_AUTOMATIC) && docOf(frame) && docOf(frame)->activeObject != c) {
      // Setting the text can resize the label, so the rectangle is saved and restored to keep the
      // heading on its column. Headings not marked automatic, and the active object, keep their
      // text.
      RS2RECT r;
      Rs2GetObjectRect(c, &r);
      FFsetLabelText(c, unboundText());
      Rs2SetObjectRect(c, &r);
    }
  if (t->header) repaint(t->header);
  // Covers the copies in the record chain too, not just the master record.
  for (FORMRECORD *rec : recordChain(t)) {
    for (RS2OBJECT *c = rec->obj.head.firstChild; c; c = c->next) {
      // A nested table frame has a binding of its own, which must survive.
      if (isKindOf(c, CID_TABLEFRAME)) continue;
      // The zeroed packet has no object, which starts the search from the beginning. An answer of
      // 0 means nothing is bound in this child, so it is not asked to give up.
      NOTIFYPACKET ask{};
      ask.type = NP_NEXTBOUND;
      if (!FOnotify(c, &ask)) continue;
      NOTIFYPACKET giveUp{};
      giveUp.type = NP_GIVEUP;
      giveUp.object = c;
      FOnotify(c, &giveUp);
    }
    if (rec != t->record) rec->link = nullptr;
  }
  repaint(frame);
  return 0;
}

// Mode 1 replaces the columns; other modes append the fields not yet shown. With no link or no
// fields, a frame without a record gets default columns, mode 1 unbinds and the other modes change
// nothing.
extern "C" uint16_t TFbindTable(FORMOBJ *frame, TABLELINK *link, const VTFIELD *fields, uint16_t mode) {
  FORMTABLE *t = TFtable(frame);
  FORMMGR *d = docOf(frame);
  bool empty = !fields || !fields->count;
  if (!t->record) {
    if (!link || empty) {
      uint16_t e = TFbuildDefaultColumns(frame);
      if (!e && t->record) t->record->link = link;
      return e;
    }
    FORMOBJ *h = makeHeader(t, d, kHeaderHeight);
    if (!h || !makeRecord(t, d, h->head.height)) return FMERR_NOMEM;
  } else if (mode == 1) {
    if (!link || empty) {
      TABLELINK *kept = t->record->link;
      TFunbindTable(frame);
      if (link) t->record->link = kept;
      return 0;
    }
    // Only the contents go; the bands themselves stay, and with them their formatting and the
    // frame's pointers to them.
    if (t->header) destroyChildren(t->header);
    destroyChildren(t->record);
  } else if (!link || empty) {
    return 0;
  }
  t->record->link = FOlinkTop(link);
  uint16_t add = 0;
  for (uint16_t i = 0; i < fields->count; ++i)
    if (mode == 1 || !TFhasFieldFor(frame, &fields->refs[i])) ++add;
  // With 3 columns and a list of 4 fields, one of them already shown, add mode gives 3 + 3 = 6 and
  // replace mode 4.
  uint16_t keep = mode == 1 ? 0 : t->columnCount;
  uint16_t count = uint16_t(std::min<int>(keep + add, TF_MAXCOLUMNS));
  if (newArrays(t, count, keep)) return FMERR_NOMEM;
  bool hadFit = frame->foFlags & TFB_FITCOLUMNS;
  frame->head.extentW = kBuildingWidth;
  int32_t x = keep ? t->bounds[keep - 1] : TF_GAPX;
  uint16_t n = keep;
  uint16_t savedFlags = d ? d->designState : 0;
  for (uint16_t i = 0; i < fields->count && n < count; ++i) {
    // Asked again because the list may name a field twice: both entries were counted above, but
    // the second is found once the first has its column. So count is only an upper limit, and n
    // becomes the column count.
    if (mode != 1 && TFhasFieldFor(frame, &fields->refs[i])) continue;
    int32_t next = addFieldColumn(t, d, fields->refs[i], x);
    if (next < 0) {
      // Boundaries from n on were never written, so the count must stop at the columns that were
      // finished.
      t->columnCount = n;
      if (d) d->designState = savedFlags;
      return FMERR_NOMEM;
    }
    t->bounds[n++] = x = next;
  }
  t->columnCount = n;
  if (t->header) {
    // The headings of one band are of one height.
    for (RS2OBJECT *c = t->header->head.firstChild; c; c = c->next)
      c->height = std::max(t->header->head.height - kHeaderExtra, 1), c->extentH = c->height;
    // Headings may have raised the header: one 160 high makes a header of 250 grow to 310, and the
    // record has to move down with it.
    t->record->obj.head.top = t->header->head.top + t->header->head.height;
  }
  // A later column may have raised the record after earlier fields were sized, so all are levelled
  // once more.
  for (RS2OBJECT *c = t->record->obj.head.firstChild; c; c = c->next)
    c->height = std::max(t->record->obj.head.height - 1, 1);
  finishBind(t, link, hadFit);
  return 0;
}

// In design mode the frame always takes the name of its table; otherwise an existing name is kept.
// A null link leaves the name alone.
extern "C" void TFsetTableNameProp(void *object, TABLELINK *link) {
  if (!object || !link) return;
  FORMMGR *d = FOdocumentOf(object);
  const char *now = Rs2GetObjectName(object);
  bool design = d && (d->docFlags & DF_DESIGNMODE);
  if (now && now[0] && !design) return;
  char name[256] = "";
  FMlinkDisplayName(link, name, sizeof name, FR_NAME_TABLE);
  Rs2SetObjectName(object, name);
}
