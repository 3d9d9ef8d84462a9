// Report output of a Field (slot 41): the field reads its value for the
// current record and builds plain output objects that show it instead of
// copying itself: a FastText (a text object for formatted memos) for text
// values, a Bitmap or OLE object for pictures, a Box that carries the
// frame, a Box of button copies or with a copy of the list. A labeled
// field wraps label and value into a label Box.
//
// Results: 0 placed (object out set, possibly with a continuation block),
// FMERR_NOFIT does not fit here and may neither be clipped nor split, FMERR_NOOUTPUT no
// output (an unbound plain field, a blank field that suppresses itself),
// FMERR_NOTHERE not for this device, 0x8101 out of memory (the objects made for
// the call are destroyed first), other codes from reading the value.
//
// Objects that are placed through their own slot 41 (skeletons: button
// boxes, labeled fields that stay labeled, frames too high for the page)
// are parked in the design document's holding Box afterwards; the block
// handed back to continue on the next page is {skeleton, the object placed
// by the call, the skeleton's own continuation} (SrvAlloc'ed, owned by the
// caller). A skeleton class without slot 41 is placed as a clone of itself.
// Sizes never divide by a zero width, height or bitmap dimension.
#include "cvwform.h"
#include "fieldservices.h"
#include "fmclipboard.h"
#include "fmneighbours.h"
#include "fmservices.h"
#include "formfield.h"
#include "tablelink.h"

#include <srv.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

template <class F> F ownSlot(const void *o, int slot) { return Rs2Slot<F>(Rs2Head(o)->cls, slot); }
template <class F> RS2PROC P(F f) { return reinterpret_cast<RS2PROC>(f); }

struct CONTBLOCK {
  void *skeleton;
  void *placed;
  void *data;
};

// What one call works with.
struct Output {
  FORMFIELD *f;
  FORMMGR *d;
  void *container;
  int32_t avail, x, y;
  void **out, **cont;
  uint16_t t;
  bool blank = false, fixed = false;
  FIELDVALUE value{};
  bool haveValue = false;
  FORMOBJ *region = nullptr; // edit region of a labeled field
  FORMOBJ *labelBox = nullptr;
  RS2RECT insets{0, 0, 0, 0}; // the field's frame insets
};

void release(Output &o) {
  if (o.haveValue) FFvalueReset(&o.value);
  o.haveValue = false;
}

void destroy(void *&object) {
  if (object && Rs2IsLiveObject(object)) Rs2DestroyObject(object);
  object = nullptr;
}

// The label box has one owner: the call until it is placed or parked.
// Dropping it destroys it and forgets it, so nothing uses it afterwards.
void dropLabelBox(Output &o) {
  void *box = o.labelBox;
  destroy(box);
  o.labelBox = nullptr;
}

uint16_t setProp(void *o, uint16_t id, const void *v, uint16_t cat = 0) {
  auto set = ownSlot<RS2_SETPROP>(o, FO_setProperty);
  return set ? set(o, id, cat, const_cast<void *>(v)) : uint16_t(FMERR_BADPROPERTY);
}

void setRect(void *o, int32_t l, int32_t t, int32_t w, int32_t h) {
  RS2RECT r{l, t, l + std::max<int32_t>(w, 0), t + std::max<int32_t>(h, 0)};
  Rs2SetObjectRect(o, &r);
}

// Colours, frame and pattern of a field or edit region onto an output object.
void takeLook(void *o, const FORMFIELD *f, bool pattern) {
  setProp(o, FFP_COLOR, &f->colors);
  setProp(o, FFP_FRAME, &f->frame);
  if (pattern) setProp(o, FFP_PATTERN, &f->pattern);
}

bool noData(const FORMMGR *d) { return d && (d->reportOptions[0] & FF_REPORT_NODATA); }

bool isMemo(const FORMFIELD *f) { return FFboundToBlob(f, {FST_MEMO, FST_FMTMEMO}); }

uint16_t insertInto(void *container, void *child) {
  auto insert = ownSlot<RS2_INSERTCHILD>(container, FO_insertChild);
  return insert ? insert(container, child, 1, nullptr, 0) : Rs2InsertChild(container, child, nullptr);
}
void takeOut(void *child) {
  if (RS2OBJECT *c = Rs2Head(child)->container) Rs2RemoveChild(c, child);
}

// Places a finished object: clipped to the available height, at the
// position, into the output container.
uint16_t place(Output &o, void *object, bool name) {
  RS2OBJECT *h = Rs2Head(object);
  takeOut(object);
  setRect(object, o.x, o.y, h->width, std::min(h->height, o.avail));
  if (uint16_t e = insertInto(o.container, object)) {
    Rs2DestroyObject(object);
    return e;
  }
  if (FOisFormObj(object)) FMobj(object)->head.stateFlags |= SF_OUTPUTCOPY;
  *o.cont = nullptr;
  *o.out = object;
  if (name) FFnameOutputObject(FMobj(object), &o.f->obj, 0);
  return 0;
}

// ---- the value -------------------------------------------------------------------------------

uint16_t readValue(Output &o) {
  FORMFIELD *f = o.f;
  if (f->binding.kind == FR_FIELD && noData(o.d)) {
    o.blank = true;
    return (f->fieldFlags & FFF_SUPPRESSBLANK) ? uint16_t(FMERR_NOOUTPUT) : uint16_t(0);
  }
  auto get = ownSlot<RS2_GETPROP>(f, FO_getProperty);
  uint16_t e = get ? get(f, FFP_VALUE, 0, &o.value) : uint16_t(FMERR_NOTREADABLE);
  if (e) return e;
  o.haveValue = true;
  if (o.value.flags & FVF_BLANK) o.blank = true;
  if (o.blank || o.t == FDT_RADIO || o.t == FDT_CHECKBOX) {
    if (o.blank) release(o);
    if (o.blank && f->binding.kind == FR_FIELD && (f->fieldFlags & FFF_SUPPRESSBLANK)) return FMERR_NOOUTPUT;
  }
  return 0;
}

// ---- the output objects ---------------------------------------------------------------------

FORMOBJ *newObject(FORMMGR *d, OBJCLASS *cls) {
  auto *o = static_cast<FORMOBJ *>(FMCREATEOBJECTOFCLASS(d, cls));
  if (o) o->head.stateFlags |= SF_OUTPUTCOPY;
  return o;
}

std::string valueText(const FIELDVALUE &v) {
  char text[4096] = {0};
  if (FFconvertToText(&v, text, sizeof text)) text[0] = 0;
  return text;
}

// The output object of a text value, sized like the edit region (labeled)
// or the field.
FORMOBJ *makeOutputText(Output &o) {
  FORMFIELD *f = o.f;
  bool textObject = FFboundToBlob(f, {FST_FMTMEMO});
  FORMOBJ *made = textObject ? static_cast<FORMOBJ *>(Rs2CreateObject(nullptr, Rs2TextClass(nullptr)))
                             : newObject(o.d, &FastTextClass);
  if (!made) return nullptr;
  if (o.region) {
    setRect(made, o.region->head.left, o.region->head.top, o.region->head.width, o.region->head.height);
    if (o.labelBox) Rs2InsertChild(o.labelBox, made, nullptr);
  } else {
    setRect(made, 0, 0, f->obj.head.width, f->obj.head.height);
  }
  if (FOisFormObj(made)) {
    made->ownerObj = &f->obj; // its design object
    made->head.layoutFlags = f->obj.head.layoutFlags;
  }
  takeLook(made, f, !o.region);
  setProp(made, FFP_FONT, &f->font);
  std::string text = o.haveValue ? valueText(o.value) : std::string();
  FTsetText(made, text.c_str());
  if (f->obj.head.layoutFlags & OUT_FITBOTH) FTfitSize(made, made->head.height);
  return made;
}

// The label box of a labeled field: a Box with the field's look and size
// and a FastText of the label at the label's place.
FORMOBJ *outputLabelBox(FORMMGR *d, FORMFIELD *f, FORMOBJ **label, const int32_t size[2]) {
  FORMOBJ *box = newObject(d, &BoxClass);
  if (!box) return nullptr;
  box->head.classLayoutFlags &= ~(LAY_RECORDREAD | 0x0400);
  takeLook(box, f, true);
  box->head.layoutFlags = f->obj.head.layoutFlags | OUT_LABELBOX;
  setRect(box, 0, 0, size[0], size[1]);
  FORMOBJ *text = newObject(d, &FastTextClass);
  if (!text) {
    Rs2DestroyObject(box);
    return nullptr;
  }
  if (RS2OBJECT *l = f->child ? Rs2Head(f->child) : nullptr) {
    setRect(text, l->left, l->top, l->width, l->height);
    text->head.layoutFlags = l->layoutFlags | 0x0001;
    char caption[256] = {0};
    auto get = ownSlot<RS2_GETPROP>(f->child, FO_getProperty);
    if (get && get(f->child, FFP_VALUETEXT, 0, caption)) caption[0] = 0;
    caption[254] = 0;
    FTsetText(text, caption);
    if (l->layoutFlags & OUT_FITBOTH) FTfitSize(text, text->head.height);
  }
  text->ownerObj = &f->obj;
  Rs2InsertChild(box, text, nullptr);
  if (label) *label = text;
  return box;
}

// ---- skeletons ----------------------------------------------------------------------------------

void *holdingBox(FORMMGR *d) {
  if (!d->outputHoldBox) d->outputHoldBox = FMCREATEOBJECTOFCLASS(d, &BoxClass);
  return d->outputHoldBox;
}

// Places a skeleton through its own slot 41, standing in the field's place
// of the design tree while it does; a class without slot 41 places a
// clone of the skeleton.
uint16_t placeSkeleton(Output &o, void *skeleton, void *skeletonCont, void **placed, void **skeletonOut) {
  FOfitToChildren(skeleton);
  takeOut(skeleton);
  setRect(skeleton, o.f->obj.head.left, o.f->obj.head.top, Rs2Head(skeleton)->width,
          Rs2Head(skeleton)->height);
  auto instantiate = ownSlot<FF_INSTANTIATE>(skeleton, FO_instantiate);
  RS2OBJECT *container = o.f->obj.head.container;
  void *next = o.f->obj.head.next;
  if (container) {
    Rs2RemoveChild(container, o.f);
    Rs2InsertChild(container, skeleton, next);
  }
  uint16_t r = 0;
  *skeletonOut = nullptr;
  if (instantiate) {
    r = instantiate(skeleton, skeletonCont, o.avail, o.x, o.y, o.container, placed, skeletonOut);
  } else {
    auto clone = ownSlot<RS2_CLONE>(skeleton, FO_clone);
    void *copy = clone ? clone(skeleton, 0, o.container) : nullptr;
    if (!copy) {
      r = SRVERR_NOMEM;
    } else {
      setRect(copy, o.x, o.y, Rs2Head(skeleton)->width, std::min(Rs2Head(skeleton)->height, o.avail));
      r = insertInto(o.container, copy);
      if (r)
        Rs2DestroyObject(copy);
      else
        *placed = copy;
    }
  }
  if (container) {
    Rs2RemoveChild(container, skeleton);
    Rs2InsertChild(container, o.f, next);
  }
  return r;
}

uint16_t skeletonPath(Output &o, void *skeleton, bool continuation, void *skeletonCont, bool name) {
  if (name) FFnameOutputObject(FMobj(skeleton), &o.f->obj, 0);
  void *placed = nullptr, *next = nullptr;
  uint16_t r = placeSkeleton(o, skeleton, skeletonCont, &placed, &next);
  if (r) {
    if (!continuation) Rs2DestroyObject(skeleton);
    return r;
  }
  if (continuation && (o.f->fieldFlags & FFF_NOTIFYOUTPUT)) {
    NOTIFYPACKET p{};
    p.type = NP_FORWARD23;
    p.object = o.f;
    FOnotify(o.container, &p);
  }
  Rs2Head(skeleton)->stateFlags |= 0x0006;
  void *hold = holdingBox(o.d);
  if (!hold || (Rs2Head(skeleton)->container != hold && Rs2InsertChild(hold, skeleton, nullptr))) {
    destroy(placed);
    Rs2DestroyObject(skeleton);
    *o.out = nullptr;
    return SRVERR_NOMEM;
  }
  *o.out = placed;
  *o.cont = nullptr;
  if (next) {
    auto *b = static_cast<CONTBLOCK *>(SrvAlloc(sizeof(CONTBLOCK)));
    if (b) *b = CONTBLOCK{skeleton, placed, next};
    *o.cont = b;
  }
  return 0;
}

// ---- by display type ---------------------------------------------------------------------------

// Frame only: a Box with the look of the field (or, labeled, of the edit
// region inside the label box).
uint16_t frameOnly(Output &o) {
  FORMFIELD *f = o.f;
  FORMOBJ *box = newObject(o.d, &BoxClass);
  if (!box) {
    dropLabelBox(o);
    return SRVERR_NOMEM;
  }
  void *object = box;
  if (o.labelBox && o.region) {
    RS2OBJECT *r = &o.region->head;
    setRect(box, r->left, r->top, r->width, r->height);
    Rs2InsertChild(o.labelBox, box, nullptr);
    int32_t limit = o.avail + o.insets.bottom;
    if ((f->obj.head.layoutFlags & OUT_FITHEIGHT) && r->top + r->height > limit) {
      if (r->top >= o.avail) {
        dropLabelBox(o);
        return FMERR_NOFIT;
      }
      setRect(box, r->left, r->top, r->width, limit - r->top);
      setRect(o.labelBox, 0, 0, Rs2Head(o.labelBox)->width, o.avail);
    }
    o.labelBox->head.classLayoutFlags |= LAY_RECORDREAD;
    object = o.labelBox;
  } else {
    takeLook(box, f, true);
    int32_t h = f->obj.head.height;
    if ((f->obj.head.layoutFlags & OUT_FITHEIGHT) && h > o.avail) h = o.avail;
    setRect(box, 0, 0, f->obj.head.width, h);
  }
  Rs2Head(object)->layoutFlags = f->obj.head.layoutFlags;
  if (Rs2Head(object)->height > o.avail && !o.fixed) {
    if (Rs2InsertChild(f, object, nullptr)) return Rs2DestroyObject(object), SRVERR_NOMEM;
    setRect(object, 0, 0, Rs2Head(object)->width, Rs2Head(object)->height);
    return skeletonPath(o, object, false, nullptr, false);
  }
  return place(o, object, false);
}

uint16_t textOutput(Output &o) {
  FORMFIELD *f = o.f;
  // Without data only special fields outside a record region print a value.
  if (o.blank || (noData(o.d) && (FRfindRecord(&f->obj) || f->binding.kind != FR_SPECIAL)))
    return frameOnly(o);
  FORMOBJ *made = makeOutputText(o);
  release(o);
  if (!made) {
    dropLabelBox(o);
    return SRVERR_NOMEM;
  }
  void *object = o.labelBox ? static_cast<void *>(o.labelBox) : made;
  bool fit = f->obj.head.layoutFlags & OUT_FITBOTH;
  if (fit && o.labelBox) {
    RS2OBJECT *b = Rs2Head(o.labelBox), *m = &made->head, *r = &o.region->head;
    int32_t below = std::max<int32_t>(0, f->obj.head.height - (r->top + r->height));
    int32_t right = std::max<int32_t>(0, f->obj.head.width - (r->left + r->width));
    if (f->obj.head.layoutFlags & OUT_FITHEIGHT) b->height = std::max(b->height, m->top + m->height + below);
    if (f->obj.head.layoutFlags & OUT_FITWIDTH) b->width = std::max(b->width, m->left + m->width + right);
  }
  int32_t height = Rs2Head(object)->height;
  if (height > o.avail && !o.fixed) {
    bool mayBreak = (f->fieldFlags & FFF_MEMO) && (f->obj.head.layoutFlags & OUT_MAYBREAK);
    if (mayBreak || !fit) {
      if (Rs2InsertChild(f, object, nullptr)) return Rs2DestroyObject(object), SRVERR_NOMEM;
      return skeletonPath(o, object, false, nullptr, true);
    }
    Rs2DestroyObject(object);
    return FMERR_NOFIT;
  }
  return place(o, object, true);
}

// The size of a picture of bw x bh device pixels in a field of dw x dh
// device pixels at magnification m (percent; -1 fits the field keeping the
// picture's proportions). Zero sizes give zero, never a division by zero.
void pictureSize(int32_t dw, int32_t dh, int32_t bw, int32_t bh, int16_t m, int32_t out[2]) {
  if (bw <= 0 || bh <= 0) {
    out[0] = out[1] = 0;
    return;
  }
  int32_t mag = m;
  if (m == FF_MAGNIFY_FIT) {
    int32_t mx = static_cast<int32_t>(100LL * std::max(dw, 0) / bw);
    int32_t my = static_cast<int32_t>(100LL * std::max(dh, 0) / bh);
    mag = std::min<int32_t>(std::min(mx, my), 0x7FFF);
  }
  out[0] = static_cast<int32_t>(int64_t(bw) * mag / 100);
  out[1] = static_cast<int32_t>(int64_t(bh) * mag / 100);
}

uint16_t pictureOutput(Output &o) {
  FORMFIELD *f = o.f;
  bool fitH = f->obj.head.layoutFlags & OUT_FITHEIGHT;
  if (noData(o.d) || o.blank || !o.haveValue || !(o.value.type == FV_PICTURE || o.value.type == FV_OLE))
    return frameOnly(o);
  if (!fitH && !o.fixed && f->obj.head.height > o.avail) {
    dropLabelBox(o);
    return FMERR_NOFIT;
  }
  OBJCLASS *cls = o.t == FDT_GRAPHIC ? &BitmapClass : &OLEClass;
  FORMOBJ *made = newObject(o.d, cls);
  uint16_t e = made ? (o.t == FDT_GRAPHIC ? BMsetFromValue(made, &o.value) : 0) : SRVERR_NOMEM;
  if (made && o.t == FDT_OLE) FormOLE_setStorage(made, o.value.data.text);
  if (e) {
    void *m = made;
    destroy(m);
    dropLabelBox(o);
    return SRVERR_NOMEM;
  }
  o.haveValue = false; // the picture belongs to the new object now
  RS2OBJECT *src = o.region ? &o.region->head : &f->obj.head;
  setRect(made, o.region ? src->left : 0, o.region ? src->top : 0, src->width, src->height);
  setProp(made, FFP_MAGNIFY, &f->magnification);
  if (o.t == FDT_GRAPHIC) setProp(made, FFP_RASTEROP, &f->rasterOp);
  void *object = made;
  if (o.labelBox) {
    Rs2InsertChild(o.labelBox, made, nullptr);
    object = o.labelBox;
  } else {
    setProp(made, FFP_FRAME, &f->frame);
  }
  return place(o, object, false);
}

uint16_t listOutput(Output &o) {
  FORMFIELD *f = o.f;
  bool fitH = f->obj.head.layoutFlags & OUT_FITHEIGHT;
  int32_t needed = fitH && f->child ? Rs2Head(f->child)->height : f->obj.head.height;
  if (needed > o.avail && !o.fixed) return release(o), FMERR_NOFIT;
  FORMOBJ *box = newObject(o.d, &BoxClass);
  if (!box) return release(o), SRVERR_NOMEM;
  takeLook(box, f, true);
  box->head.layoutFlags = f->obj.head.layoutFlags;
  setRect(box, 0, 0, f->obj.head.width, std::min(f->obj.head.height, o.avail));
  if (f->child) {
    if (!o.blank && !noData(o.d)) FFselectListValue(&f->obj, &o.value);
    auto clone = ownSlot<RS2_CLONE>(f->child, FO_clone);
    void *copy = clone ? clone(f->child, 0, box) : nullptr;
    if (!copy) {
      release(o);
      Rs2DestroyObject(box);
      return SRVERR_NOMEM;
    }
    AFTERCLONE(copy, 1);
    if (FOisFormObj(copy)) FMobj(copy)->ownerObj = &f->obj;
    Rs2InsertChild(box, copy, nullptr);
    RS2OBJECT *c = Rs2Head(copy);
    if (fitH)
      box->head.height = c->height - FFframeInsets(box).bottom;
    else
      c->height = f->obj.head.height;
  }
  release(o);
  return place(o, box, true);
}

uint16_t buttonsOutput(Output &o) {
  FORMFIELD *f = o.f;
  FORMMGR *d = o.d;
  uint16_t saved = d->reportOptions[0];
  if (o.blank) d->reportOptions[0] |= FF_REPORT_NODATA;
  FFcheckButtons(&f->obj, 0);
  d->reportOptions[0] = saved;
  FORMOBJ *box = newObject(d, &BoxClass);
  if (!box) return SRVERR_NOMEM;
  takeLook(box, f, true);
  box->head.layoutFlags = f->obj.head.layoutFlags;
  setRect(box, 0, 0, f->obj.head.width, f->obj.head.height);
  int32_t right = 0, bottom = 0;
  for (RS2OBJECT *c = f->obj.head.firstChild; c; c = c->next) {
    auto clone = Rs2Slot<RS2_CLONE>(c->cls, FO_clone);
    void *copy = clone ? clone(c, 0, box) : nullptr;
    if (!copy) return Rs2DestroyObject(box), SRVERR_NOMEM;
    AFTERCLONE(copy, 1);
    Rs2InsertChild(box, copy, nullptr);
    right = std::max(right, c->left + c->width);
    bottom = std::max(bottom, c->top + c->height);
  }
  RS2RECT in = FFframeInsets(box);
  if (f->obj.head.layoutFlags & OUT_FITWIDTH) box->head.width = std::max(f->obj.head.width, right - in.right);
  if (f->obj.head.layoutFlags & OUT_FITHEIGHT)
    box->head.height = std::max(f->obj.head.height, bottom - in.bottom);
  Rs2InsertChild(f, box, nullptr);
  return skeletonPath(o, box, false, nullptr, true);
}

// ---- the slot ----------------------------------------------------------------------------------

uint16_t firstCall(Output &o) {
  FORMFIELD *f = o.f;
  if (f->binding.kind == FR_UNBOUND) {
    if (f->displayType <= FDT_DROPDOWN || (f->fieldFlags & FFF_SUPPRESSBLANK)) return FMERR_NOOUTPUT;
    o.blank = true;
  }
  if (!o.blank && ((f->fieldFlags & FFF_NOTIFYOUTPUT) || (o.t != FDT_RADIO && o.t != FDT_CHECKBOX)))
    if (uint16_t e = readValue(o)) return e;
  bool fit = f->obj.head.layoutFlags & OUT_FITBOTH;
  if (f->fieldFlags & FFF_NOTIFYOUTPUT) {
    if (o.blank && f->displayType <= FDT_DROPDOWN && fit) return FMERR_NOOUTPUT;
    if (!o.blank && (f->binding.kind == FR_FIELD || f->binding.kind == FR_FORMULA)) {
      NOTIFYPACKET p{};
      p.type = NP_FORWARD23;
      p.object = f;
      FOnotify(o.container, &p);
    }
  }
  if (f->binding.kind == FR_FORMULA && !o.blank && o.t == FDT_PLAIN && o.haveValue) {
    if (o.value.type == FV_PICTURE) o.t = FDT_GRAPHIC;
    if (o.value.type == FV_OLE) o.t = FDT_OLE;
  }
  if (o.blank && f->displayType <= FDT_DROPDOWN && fit) return FMERR_NOOUTPUT;
  if (uint16_t e = CAN_INSTANTIATE(f, o.container, o.avail)) return e;
  if (isMemo(f)) f->fieldFlags |= FFF_MEMO;
  if (!(f->fieldFlags & FFF_MEMO)) f->obj.head.layoutFlags &= ~OUT_MAYBREAK;
  RS2OBJECT *c = Rs2Head(o.container);
  RS2RECT cin = FFframeInsets(o.container);
  o.fixed = !(c->layoutFlags & OUT_FITHEIGHT) && int64_t(o.y) + o.avail >= int64_t(c->height) + cin.bottom;
  o.region = FFfindEditRegion(&f->obj);
  if (o.region) {
    int32_t size[2] = {f->obj.head.width, f->obj.head.height};
    o.labelBox = outputLabelBox(o.d, f, nullptr, size);
    if (!o.labelBox) return SRVERR_NOMEM;
  }
  switch (o.t) {
  case FDT_PLAIN:
  case FDT_DROPDOWN: return textOutput(o);
  case FDT_GRAPHIC:
  case FDT_OLE: return pictureOutput(o);
  case FDT_LIST: return dropLabelBox(o), listOutput(o);
  case FDT_RADIO:
  case FDT_CHECKBOX: return dropLabelBox(o), buttonsOutput(o);
  default:
    if (!o.labelBox) return frameOnly(o);
    Rs2InsertChild(f, o.labelBox, nullptr);
    return skeletonPath(o, o.labelBox, false, nullptr, true);
  }
}

uint16_t Field_instantiate(void *self, void *contIn, int32_t avail, int32_t x, int32_t y, void *container,
                           void **out, void **contOut) {
  void *scratchOut = nullptr, *scratchCont = nullptr;
  Output o{FFfield(self),
           FFdocument(FFfield(self)),
           container,
           avail,
           x,
           y,
           out ? out : &scratchOut,
           contOut ? contOut : &scratchCont,
           FFREALDISPLAYTYPE(FMobj(self))};
  *o.out = nullptr;
  *o.cont = nullptr;
  if (!o.d || !container) return FMERR_NOTHING;
  o.insets = FFframeInsets(self);
  uint16_t r;
  if (auto *block = static_cast<CONTBLOCK *>(contIn)) {
    r = skeletonPath(o, block->skeleton, true, block->data, false);
  } else {
    r = firstCall(o);
  }
  release(o);
  return r;
}

uint16_t g_outputCounter = 0;

} // namespace

extern "C" FORMOBJ *FFoutputLabelBox(FORMMGR *document, FORMOBJ *field, FORMOBJ **label,
                                     const int32_t size[2], uint16_t insert) {
  FORMOBJ *box = outputLabelBox(document, FFfield(field), label, size);
  if (box && insert) Rs2InsertChild(field, box, nullptr);
  return box;
}

extern "C" void FFnameOutputObject(FORMOBJ *output, FORMOBJ *field, uint16_t onlyWhenNamed) {
  const char *name = Rs2GetObjectName(field);
  if (onlyWhenNamed && !*name) return;
  output->head.rs2Word = ++g_outputCounter;
  char text[RS2_NAME_MAX];
  std::snprintf(text, sizeof text, "%.200s%u", name, unsigned(output->head.rs2Word));
  Rs2SetObjectName(output, text);
}

void FFpictureSize(int32_t dw, int32_t dh, int32_t bw, int32_t bh, int16_t m, int32_t out[2]) {
  pictureSize(dw, dh, bw, bh, m, out);
}

void FFinstallOutputSlots(OBJCLASS &c) { c.slots[FO_instantiate] = P(Field_instantiate); }
