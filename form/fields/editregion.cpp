// The EditRegion (class 43): the rectangle inside a labeled Field in which
// the value is shown and edited. It is a generated child of its field and
// has a frame and colours of its own; otherwise it is a window onto the
// field: most properties set or read on it are the field's, its drawing
// shows the field's value, and its prototype comes from the field's.
//
// Stored form (mode 1): what FormObj stores, then 13 raw bytes: colours
// (32-bit), frame (style 8, colour 32, thickness 16), format word (16). A
// record that ends before the 13 bytes (a region written before they were
// stored) keeps the values of creation.
//
// Errors: FMERR_NOACCESS for a forwarded property without a Field container,
// FMERR_BADPROPERTY for the ids the region never has (55, 127, 181), FMERR_BADVALUE for a
// frame value the frame rules refuse.
#include "fmeditor.h"

#include "cvwform.h"
#include "fmclasses.h"
#include "fmdesignsvc.h"
#include "fmobject.h"
#include "fmservices.h"
#include "ffvalue.h"

#include <srv.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <win/le.h>

namespace {

// Looks up the inherited handler starting from EditRegionClass itself, not from the object's
// class. A handler here that calls up therefore reaches what lies above the EditRegion and not
// itself, even when the object belongs to a class derived from it.
template <class F> F parentSlot(int slot) { return Rs2ParentSlot<F>(&EditRegionClass, slot); }
// Dispatches by the object's actual class, so a call through it runs whatever handler that class
// has installed. It can come back null, and callers test for that.
template <class F> F ownSlot(const void *o, int slot) { return Rs2Slot<F>(Rs2Head(o)->cls, slot); }
template <class F> RS2PROC P(F f) { return reinterpret_cast<RS2PROC>(f); }

FORMEDITREGION *regionOf(void *o) { return static_cast<FORMEDITREGION *>(o); }
// Answers null when the region has no container or when the container is not a Field. Both happen
// in normal use, so each caller decides what a region without a field does: refuse, fall back to
// the inherited behaviour or skip the step.
FORMFIELD *fieldOf(void *region) {
  void *c = Rs2Head(region)->container;
  return c && FFisField(c) ? FFfield(c) : nullptr;
}
bool among(uint16_t id, std::initializer_list<uint16_t> ids) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

enum : uint16_t {
  P_CATEGORY_FONT = FFP_CATEGORY_FONT,
  NOT_FOR_REGION_1 = 55,
  NOT_FOR_REGION_2 = 127,
  NOT_FOR_REGION_3 = 181,
  P_SIZE = 32,
  // Despite its prefix this is a bit of foFlags and not a property id; it is tested on the
  // container in setFrame and on the field in keepInnerSize.
  P_BEHAVIOUR_FIT = FOF_FITCONTENTS,
  FOF_DEFAULT1000 = 0x1000,
  CLONE_NOFORMAT = 0x0020,
  HIGHWORD_144 = 0x0001, // bits of the colours' high word
  HIGHWORD_187 = 0x0002,
};

// Decides which sets go to the field. The colour property is split by category: in the font
// category it is the field's colour, in every other category it is the region's own and is handled
// in EditRegion_setProperty. The remaining ids are forwarded whatever the category.
bool forwardedSet(uint16_t id, uint16_t cat) {
  if (id == FFP_COLOR) return cat == P_CATEGORY_FONT;
  return among(id, {3,   6,   41,  42,  43,  65,  70,  84,  85,  86,  87,  88,  89, 97,
                    128, 131, 134, 135, 138, 139, 141, 142, 143, 144, 187, 188, 206});
}
// Reading forwards everything that setting forwards, and 252 as well, which is taken from the
// field but is not sent to it on a set.
bool forwardedGet(uint16_t id, uint16_t cat) { return forwardedSet(id, cat) || id == 252; }

// ---- creation, streams, cloning ---------------------------------------------------------------------

void *EditRegion_create(void *self, void *ctx, uint16_t a, uint16_t b) {
  // Without an inherited create handler the memory passed in is used as it is. With one, the
  // object it returns is the one to initialise, and null from it ends the creation.
  auto parent = parentSlot<RS2_CREATE>(FO_create);
  void *made = parent ? parent(self, ctx, a, b) : self;
  if (!made) return nullptr;
  FORMEDITREGION *e = regionOf(made);
  // These starting values also serve old streams: EditRegion_load leaves them in place when the
  // record has no bytes for them.
  e->colors = FM_TRANSPARENT;
  e->frame = FRAMEVALUE{ER_FRAME_STYLE, 0, 0};
  e->formatWord = 0;
  e->obj.foFlags = uint16_t((e->obj.foFlags & ~ER_CREATE_FOFLAGS_OFF) | FOF_UNGROUPABLE);
  e->obj.head.layoutFlags |= ER_CREATE_OUTPUT_ON;
  return made;
}

// Writes the members one by one at fixed little-endian offsets, so structure padding and the
// machine's byte order never reach the stream: colours at 0 to 3, style at 4, frame colour at 5 to
// 8, thickness at 9 and 10, format word at 11 and 12. unpack must mirror any change made here.
void pack(const FORMEDITREGION *e, uint8_t out[ER_STORED_BYTES]) {
  CvPutLe32(out, e->colors);
  out[4] = e->frame.style;
  CvPutLe32(out + 5, e->frame.colour);
  CvPutLe16(out + 9, uint16_t(e->frame.thickness));
  CvPutLe16(out + 11, e->formatWord);
}

void unpack(FORMEDITREGION *e, const uint8_t in[ER_STORED_BYTES]) {
  e->colors = CvGetLe32(in);
  e->frame.style = in[4];
  e->frame.colour = CvGetLe32(in + 5);
  // The thickness is signed but stored as 16 raw bits; the cast restores the sign, so 0xFFFF comes
  // back as -1.
  e->frame.thickness = int16_t(CvGetLe16(in + 9));
  e->formatWord = CvGetLe16(in + 11);
}

uint16_t EditRegion_save(void *self, void *stream, uint16_t mode) {
  // Any other mode counts as success with nothing written; EditRegion_load skips the same modes,
  // which keeps the two in step.
  if (mode != 1) return 0;
  // The inherited part goes first because loading reads it first. An error there stops the save
  // before the region's own bytes are written.
  if (uint16_t e = parentSlot<RS2_SAVE>(FO_save)(self, stream, mode)) return e;
  uint8_t raw[ER_STORED_BYTES];
  pack(regionOf(self), raw);
  return SrvStreamWrite(static_cast<SRVSTREAM *>(stream), raw, sizeof raw);
}

uint16_t EditRegion_load(void *self, void *stream, uint16_t mode) {
  if (mode != 1) return 0;
  if (uint16_t e = parentSlot<RS2_LOAD>(FO_load)(self, stream, mode)) return e;
  auto *st = static_cast<SRVSTREAM *>(stream);
  // Inside a record, fewer than 13 remaining bytes are not an error: none of them is read, so the
  // members are never half filled. Outside a record there is no length to test, and the bytes are
  // simply read.
  if (SrvStreamRecordDepth(st) && SrvStreamRecordRemaining(st) < ER_STORED_BYTES) return 0;
  uint8_t raw[ER_STORED_BYTES];
  // Reading into a local buffer first means that a failed read leaves the region's members
  // untouched.
  if (uint16_t e = SrvStreamRead(st, raw, sizeof raw)) return e;
  unpack(regionOf(self), raw);
  return 0;
}

void *EditRegion_clone(void *self, uint16_t flags, void *arg) {
  auto parent = parentSlot<RS2_CLONE>(FO_clone);
  void *copy = parent ? parent(self, flags, arg) : nullptr;
  if (!copy) return nullptr;
  FORMEDITREGION *from = regionOf(self), *to = regionOf(copy);
  to->obj.foFlags &= uint16_t(~FOF_DEFAULT1000);
  to->colors = from->colors;
  to->frame = from->frame;
  // A copy does not keep a thickness of 0: it takes the document's default thickness instead. Only
  // when the region belongs to no document does the 0 stay.
  if (!to->frame.thickness)
    if (FORMMGR *d = FOdocumentOf(self)) to->frame.thickness = int16_t(FMGETDEFAULTTHICKNESS(d));
  // With the 0x0020 flag the copy starts with an empty format word; the colours and the frame are
  // copied in either case.
  to->formatWord = (flags & CLONE_NOFORMAT) ? uint16_t(0) : from->formatWord;
  return copy;
}

// ---- drawing -----------------------------------------------------------------------------------------

bool frameInvisible(const FORMEDITREGION *e) {
  // A frame cannot be seen when it has the region's own colour or no thickness. This alone does
  // not make the region invisible; the caller also compares the region's colour with the field's.
  return e->frame.colour == e->colors || e->frame.thickness == 0;
}

// Paints from back to front: the box with its frame, then the field's text inside the frame, then
// the inherited drawing clipped to the inner rectangle. Without a rectangle or a document only the
// inherited drawing runs.
uint16_t EditRegion_draw(void *self, const RS2RECT *rect) {
  FORMEDITREGION *e = regionOf(self);
  FORMFIELD *f = fieldOf(self);
  FORMMGR *d = FOdocumentOf(self);
  if (!rect || !d) return parentSlot<FO_DRAW>(FO_draw)(self, rect);
  // When the region has the field's colour and its frame does not show, the box would leave no
  // visible mark, so it is not drawn and the region is flagged instead.
  if (f && e->colors == f->colors && frameInvisible(e))
    e->obj.foFlags |= FOF_NOTHINGVISIBLE;
  else
    FOBDRAWBOX(self, rect, e->colors, FILLVALUE{FM_TRANSPARENT, 0, 0}, e->frame);
  RS2RECT inner = *rect;
  FOBINNERBOX(self, &inner, e->frame);
  uintptr_t dc = FMGETDC(d);
  // The text is left out when the field's flags say that its children paint the value, since it
  // would otherwise appear twice.
  if (f && dc && !(f->fieldFlags & FFF_CHILDPAINTS)) {
    char text[FF_VALUETEXT_MAX];
    // In design there is no value to show, so the name of the bound reference stands in its place;
    // in data mode it is the value as the field shows it.
    if (FFinDesign(f))
      FMfieldRefDisplayName(&f->binding, text, sizeof text, 0x0BEC);
    else
      FFshownValueText(&f->obj, text, sizeof text);
    if (*text) {
      int32_t in[4] = {inner.left, inner.top, inner.right, inner.bottom}, dev[4];
      // The rectangle is converted as two points, left-top and right-bottom, which is why the
      // count is 2 for four numbers.
      Rs2FormToDevice(d, dev, in, 2);
      FFtellDrawnText(&f->obj, text);
      JOVDRAWTEXT(&f->obj, dc, text, dev);
    }
  }
  uint16_t r = 0;
  if (dc) {
    HDC h = reinterpret_cast<HDC>(dc);
    // The clipping set below must not outlast this call, because the device context is shared with
    // the drawing that follows; RestoreDC takes it back.
    int saved = SaveDC(h);
    int32_t in[4] = {inner.left, inner.top, inner.right, inner.bottom}, dev[4];
    Rs2FormToDevice(d, dev, in, 2);
    // An empty intersection means that nothing inside the frame can be seen, so the inherited
    // drawing is skipped and the result stays 0.
    if (IntersectClipRect(h, dev[0], dev[1], dev[2], dev[3]) != NULLREGION)
      r = parentSlot<FO_DRAW>(FO_draw)(self, rect);
    RestoreDC(h, saved);
    FMRELEASEDC(d);
  } else {
    // Without a device context there is nothing to clip, but the inherited handler still gets its
    // call.
    r = parentSlot<FO_DRAW>(FO_draw)(self, rect);
  }
  uint16_t lay = e->obj.head.classLayoutFlags;
  if (auto scroll = ownSlot<RS2_SCROLL>(self, FO_scroll)) {
    // The whole mask has to be set, not just one of its bits; hence the comparison with the mask
    // instead of a plain test for non-zero.
    if ((lay & ER_LAY_CLOSEH) == ER_LAY_CLOSEH) scroll(self, ER_SCROLL_H, 0, 0, 0);
    if ((lay & ER_LAY_CLOSEV) == ER_LAY_CLOSEV) scroll(self, ER_SCROLL_V, 0, 0, 0);
  }
  if (f) f->valueFlags &= uint16_t(~FVL_HIGHLIGHT);
  return r;
}

void EditRegion_getInnerRect(void *self, RS2RECT *rect) {
  if (!rect) return;
  // The frame is taken off first, and the inherited handler goes on from the rectangle that is
  // left. The caller's rectangle is changed in place.
  FOBINNERBOX(self, rect, regionOf(self)->frame);
  if (auto parent = parentSlot<FO_GETINNERRECT>(FO_getInnerRect)) parent(self, rect);
}

// ---- properties -----------------------------------------------------------------------------------------

uint16_t inheritedSet(void *self, uint16_t id, uint16_t cat, void *v) {
  auto parent = parentSlot<RS2_SETPROP>(FO_setProperty);
  return parent ? parent(self, id, cat, v) : uint16_t{FMERR_BADPROPERTY};
}
uint16_t inheritedGet(void *self, uint16_t id, uint16_t cat, void *v) {
  auto parent = parentSlot<RS2_GETPROP>(FO_getProperty);
  return parent ? parent(self, id, cat, v) : uint16_t{FMERR_BADPROPERTY};
}

// Carries a set over to the containing field through the field's own handler, so the field's
// checks apply. The undo copy is taken before the change, since afterwards the old value would be
// gone.
uint16_t setOnField(void *self, uint16_t id, uint16_t cat, void *v) {
  FORMFIELD *f = fieldOf(self);
  if (!f) return FMERR_NOACCESS;
  if (FORMMGR *d = FFdocument(f)) FMCLONETOUNDOSTACK(d, f);
  auto set = ownSlot<RS2_SETPROP>(f, FO_setProperty);
  return set ? set(f, id, cat, v) : uint16_t{FMERR_NOACCESS};
}

// Measures in the region's own coordinates, starting at 0,0, so moving the region does not affect
// the result and two calls can be compared by size.
RS2RECT innerOf(void *self) {
  RS2RECT r{0, 0, Rs2Head(self)->width, Rs2Head(self)->height};
  EditRegion_getInnerRect(self, &r);
  return r;
}

// In a field that follows its contents a change of the frame or of the
// scroll-bar and picture-option bits keeps the inner rectangle's size:
// the region grows or shrinks by the difference and the field re-lays out.
void keepInnerSize(void *self, const RS2RECT &before) {
  FORMEDITREGION *e = regionOf(self);
  FORMFIELD *f = fieldOf(self);
  if (f) FFrepaint(f, 0);
  if (!f || !(f->obj.foFlags & P_BEHAVIOUR_FIT) || (e->obj.head.objFlags & OF_DETACHED)) return;
  RS2RECT after = innerOf(self);
  // For example, if the inner width was 1000 before the change and is 960 after it, the region
  // becomes 40 wider and the inner width is 1000 again. A thinner frame gives a negative
  // difference and the region shrinks.
  e->obj.head.width += (before.right - before.left) - (after.right - after.left);
  e->obj.head.height += (before.bottom - before.top) - (after.bottom - after.top);
  FFrelayout(&f->obj, 0);
}

uint16_t setLayoutBit(void *self, uint16_t id, uint16_t cat, void *v) {
  // The inner rectangle has to be measured before the inherited set, because the changed bit may
  // alter it. When the set is refused nothing is resized.
  RS2RECT before = innerOf(self);
  uint16_t r = inheritedSet(self, id, cat, v);
  if (!r) keepInnerSize(self, before);
  return r;
}

uint16_t setFrame(void *self, uint16_t id, uint16_t cat, void *v) {
  FORMEDITREGION *e = regionOf(self);
  if (Rs2Head(self)->container) {
    void *c = Rs2Head(self)->container;
    bool fit = FOisFormObj(c) && (FMobj(c)->foFlags & P_BEHAVIOUR_FIT);
    // Only a container that does not follow its contents asks for FOFRAME_CHECK; one that does can
    // adapt its size to the frame.
    uint16_t mode = fit ? FOFRAME_APPLY : FOFRAME_APPLY | FOFRAME_CHECK;
    if (!v || !FOsetFrameProperty(self, &e->frame, id, v, mode)) return FMERR_BADVALUE;
  }
  if (!v) return FMERR_BADVALUE;
  RS2RECT before = innerOf(self);
  // The value's type depends on the id: a complete FRAMEVALUE for the frame, a 16-bit word for the
  // style or the width. The style keeps only the low 8 bits of its word.
  if (id == FFP_FRAME)
    e->frame = *static_cast<const FRAMEVALUE *>(v);
  else if (id == FFP_FRAMESTYLE)
    e->frame.style = uint8_t(*static_cast<const uint16_t *>(v));
  else
    e->frame.thickness = int16_t(*static_cast<const uint16_t *>(v));
  keepInnerSize(self, before);
  return 0;
}

uint16_t EditRegion_setProperty(void *self, uint16_t id, uint16_t cat, void *v) {
  FORMEDITREGION *e = regionOf(self);
  if (forwardedSet(id, cat)) return setOnField(self, id, cat, v);
  switch (id) {
  // These four are kept on the region and on its container alike. The region goes first, and if it
  // refuses, the container is neither copied for undo nor changed. The container's own answer does
  // not alter the result.
  case 53:
  case 54:
  case 56:
  case 66: {
    uint16_t r = inheritedSet(self, id, cat, v);
    void *c = Rs2Head(self)->container;
    if (r || !c) return r;
    if (FORMMGR *d = FOdocumentOf(self)) FMCLONETOUNDOSTACK(d, c);
    if (auto set = ownSlot<RS2_SETPROP>(c, FO_setProperty)) set(c, id, cat, v);
    return 0;
  }
  case FFP_FRAME:
  case FFP_FRAMESTYLE:
  case FFP_FRAMEWIDTH: return setFrame(self, id, cat, v);
  case FFP_HSCROLL:
  case FFP_VSCROLL:
  case 265: return setLayoutBit(self, id, cat, v);
  case P_SIZE: {
    FORMFIELD *f = fieldOf(self);
    void *vo = f ? FFvalueObject(&f->obj) : nullptr;
    // While the field has the keyboard focus, its value object takes the new value first, and a
    // refusal there leaves the region as it was. During a commit the value object is passed over.
    if (f && vo && (f->obj.head.stateFlags & SF_KEYFOCUS) && !(f->valueFlags & FVL_COMMITTING))
      if (auto set = ownSlot<RS2_SETPROP>(vo, FO_setProperty))
        if (uint16_t r = set(vo, id, cat, v)) return r;
    return inheritedSet(self, id, cat, v);
  }
  case NOT_FOR_REGION_1:
  case NOT_FOR_REGION_2:
  case NOT_FOR_REGION_3: return FMERR_BADPROPERTY;
  case FFP_COLOR:
    if (!v) return FMERR_BADVALUE;
    e->colors = *static_cast<const uint32_t *>(v);
    return 0;
  case FFP_COLORTOP:
    if (!v) return FMERR_BADVALUE;
    // Replaces only the top byte of the colours and keeps the lower 24 bits: 0x00123456 with the
    // value 2 becomes 0x02123456.
    e->colors = (e->colors & 0x00FFFFFFu) | (uint32_t(*static_cast<const uint8_t *>(v)) << 24);
    return 0;
  default: return inheritedSet(self, id, cat, v);
  }
}

uint16_t EditRegion_getProperty(void *self, uint16_t id, uint16_t cat, void *v) {
  FORMEDITREGION *e = regionOf(self);
  FORMFIELD *f = fieldOf(self);
  // Answered before the forwarding test, so a region in a field always reports the labeled type. A
  // null target is accepted here and only tells whether there is a field.
  if (id == FFP_DISPLAYTYPE) {
    if (!f) return FMERR_NOACCESS;
    if (v) *static_cast<uint16_t *>(v) = FDT_LABELED;
    return 0;
  }
  if (forwardedGet(id, cat)) {
    if (!f) return FMERR_NOACCESS;
    auto get = ownSlot<RS2_GETPROP>(f, FO_getProperty);
    return get ? get(f, id, cat, v) : uint16_t{FMERR_NOACCESS};
  }
  switch (id) {
  case NOT_FOR_REGION_1:
  case NOT_FOR_REGION_2:
  case NOT_FOR_REGION_3: return FMERR_BADPROPERTY;
  case FFP_COLOR:
    if (!v) return FMERR_BADVALUE;
    *static_cast<uint32_t *>(v) = e->colors;
    return 0;
  case FFP_COLORTOP:
    if (!v) return FMERR_BADVALUE;
    *static_cast<uint8_t *>(v) = uint8_t(e->colors >> 24);
    return 0;
  case FFP_FRAME:
    if (!v) return FMERR_BADVALUE;
    *static_cast<FRAMEVALUE *>(v) = e->frame;
    return 0;
  default: return inheritedGet(self, id, cat, v);
  }
}

uint16_t EditRegion_getPropertyType(void *self, uint16_t id, uint16_t cat) {
  typedef uint16_t (*GETTYPE)(void *, uint16_t, uint16_t);
  // The type of the value follows from the field's binding; without a field the question goes to
  // the inherited handler like any other id.
  if (id == FFP_VALUE)
    if (FORMFIELD *f = fieldOf(self)) return FFvalueTypeOfBinding(&f->obj, 1);
  auto parent = parentSlot<GETTYPE>(FO_getPropertyType);
  return parent ? parent(self, id, cat) : 0;
}

// ---- the property menu ------------------------------------------------------------------------------------

uint16_t removed(uint8_t *e) {
  // Adds the leave-out bit and keeps the entry's other flags. The 0 lets a caller return this call
  // directly as its own result.
  CvPutLe16(e + PMENTRY_FLAGS, CvGetLe16(e + PMENTRY_FLAGS) | PME_LEAVEOUT);
  return 0;
}

uint16_t EditRegion_filterPropertyMenu(void *self, uint16_t a, uint16_t b, uint16_t phase, void *entry) {
  auto inherited = [&] {
    auto parent = parentSlot<RS2_FILTERMENU>(FO_filterPropertyMenu);
    return parent ? parent(self, a, b, phase, entry) : uint16_t{0};
  };
  auto *e = static_cast<uint8_t *>(entry);
  // Only the filter phase with an entry at hand is decided here; every other call passes through
  // unchanged.
  if (phase != PROPMENU_FILTER || !e) return inherited();
  FORMFIELD *f = fieldOf(self);
  FORMMGR *d = FOdocumentOf(self);
  uint16_t id = CvGetLe16(e + PMENTRY_PROPID);
  bool fieldProto = f && (f->obj.head.objFlags & OF_DETACHED);
  // The shared rule for memo-related entries. The order matters: a field that is itself detached
  // keeps the entry before its display type or binding is looked at. Otherwise only plain and
  // labeled fields qualify, and a graphic or OLE binding removes the entry.
  auto memoRule = [&]() -> uint16_t {
    if (!f) return removed(e);
    if (fieldProto) return inherited();
    if (f->displayType != FDT_PLAIN && f->displayType != FDT_LABELED) return removed(e);
    if (FFboundToBlob(f, {FST_GRAPHIC, FST_OLE, FST_OLE2})) return removed(e);
    if (FFboundToBlob(f, {FST_MEMO, FST_FMTMEMO})) {
      // For a field bound to a memo, filtering the menu also changes the field: its memo flag is
      // switched on, and the entry is marked to match.
      f->fieldFlags |= FFF_MEMO;
      CvPutLe16(e + PMENTRY_STATE, CvGetLe16(e + PMENTRY_STATE) | PMS_CHECKSHOWN);
    }
    return inherited();
  };
  switch (id) {
  case FFP_FONT:
  case FFP_TEXTSTYLE:
    if (!Rs2Head(self)->container) return removed(e);
    // Font and text style are left out for a formatted memo that is edited as RTF, whether the
    // field's flag or the document's flag says so. This test has to come before the memo rule,
    // which would keep the entry.
    if (f && FFboundToBlob(f, {FST_FMTMEMO}) &&
        ((f->fieldFlags & FFF_RTFEDIT) || (d && (d->docFlags & 0x0008))))
      return removed(e);
    return memoRule();
  case FFP_MEMOFLAG: return memoRule();
  case 6:
  case 56:
  case 70:
  case 85:
  case 86:
  case 87:
  case 97:
  case 135:
  case 139:
  case 141:
  case 142:
  case 143:
  case 144: {
    // These entries describe the field, so the field's own filter decides on them; the region's
    // inherited filter is used only when there is no field.
    if (!f) return inherited();
    auto filter = ownSlot<RS2_FILTERMENU>(f, FO_filterPropertyMenu);
    return filter ? filter(f, a, b, phase, entry) : 0;
  }
  case FFP_FRAMESTYLE:
  case FFP_FRAMEWIDTH:
    if ((e[PMENTRY_SUBKIND] & 0x1F) == 5) {
      // The choice list holds one real entry, the current frame under the requested id, and a
      // second one that marks its end.
      FRAMECHOICE choice[2]{};
      choice[0].id = id;
      choice[0].value = regionOf(self)->frame;
      choice[1].id = FRAMECHOICE_END;
      FOBCHECKFRAMEVALUES(self, &regionOf(self)->frame, id, choice, 0);
    }
    return inherited();
  case FFP_MAGNIFY: return f && FFboundToBlob(f, {FST_GRAPHIC, FST_OLE, FST_OLE2}) ? inherited() : removed(e);
  case FFP_FLAG187: return f && FFboundToBlob(f, {FST_MEMO, FST_FMTMEMO}) ? inherited() : removed(e);
  case FFP_RASTEROP: return f && FFboundToBlob(f, {FST_GRAPHIC}) ? inherited() : removed(e);
  // Leaves out the three ids that setting and reading refuse, and also both scroll-bar entries,
  // although EditRegion_setProperty still accepts those.
  case NOT_FOR_REGION_1:
  case FFP_HSCROLL:
  case FFP_VSCROLL:
  case NOT_FOR_REGION_2:
  case NOT_FOR_REGION_3: return removed(e);
  default: return inherited();
  }
}

// ---- binding and prototype ------------------------------------------------------------------------------------

uint16_t EditRegion_canBind(void *self, void *context, TABLELINK *link, TABLELINK *contextLink, uint16_t kind,
                            uint16_t contextWord, uint16_t flags) {
  void *c = Rs2Head(self)->container;
  // The region raises no objection of its own and answers 1 when no field can be asked. The same
  // holds when the container is the context of the question, so the question is not handed back to
  // it.
  if (!c || !FFisField(c) || c == context) return 1;
  auto can = ownSlot<FO_CANBIND>(c, FO_canBind);
  return can ? can(c, context, link, contextLink, kind, contextWord, flags) : 1;
}

// Accepts null, so the callers can pass on the result of a prototype lookup without testing it.
// Only a labeled field is searched, and the first region in child order is taken.
FORMOBJ *firstRegionOf(void *field) {
  if (!field || !FFisField(field) || FFfield(field)->displayType != FDT_LABELED) return nullptr;
  for (RS2OBJECT *c = Rs2Head(field)->firstChild; c; c = c->next)
    if (FOisKind(c, CID_EDITREGION)) return FMobj(c);
  return nullptr;
}

// Looks for a prototype from the specific to the general: the region inside the prototype of the
// containing field, then the region inside the document's Field prototype, and finally what the
// inherited handler finds.
void *EditRegion_getPrototype(void *self) {
  FORMMGR *d = FOdocumentOf(self);
  if (!d) return nullptr;
  void *c = Rs2Head(self)->container;
  void *proto = nullptr;
  if (c && FFisField(c))
    if (auto get = ownSlot<FO_GETPROTO>(c, FO_getPrototype)) proto = get(c);
  FORMOBJ *found = firstRegionOf(proto);
  if (!found) found = firstRegionOf(FMGETPROTO(d, &FieldClass));
  if (found) return found;
  auto parent = parentSlot<FO_GETPROTO>(FO_getPrototype);
  return parent ? parent(self) : nullptr;
}

// The property table: where each of the region's 28 properties lives.
const PROPDESC kProps[] = {
    {135, 0, nullptr, RS2PT_WORD, 1},
    {37, offsetof(FORMEDITREGION, colors), nullptr, RS2PT_LONG, 1},
    {36, 0, nullptr, RS2PT_WORD, 1},
    {5, 0, nullptr, RS2PT_WORD, 1},
    {3, 0, nullptr, RS2PT_WORD, 1},
    {131, 0, nullptr, RS2PT_BOOL, 1},
    {84, 0, nullptr, RS2PT_WORD, 1},
    {138, 0, nullptr, RS2PT_WORD, 1},
    {206, 0, nullptr, RS2PT_LONG, 1},
    {70, 0, nullptr, RS2PT_WORD, 1},
    {6, offsetof(FORMEDITREGION, formatWord), nullptr, RS2PT_WORD, 1},
    {65, 0, nullptr, RS2PT_TEXT, 1},
    {188, 0, nullptr, RS2PT_TEXT, 1},
    {88, 0, nullptr, RS2PT_WORD, 1},
    {51, 0, nullptr, RS2PT_BOOL, 1},
    {52, 0, nullptr, RS2PT_BOOL, 1},
    {53, 0, nullptr, RS2PT_BOOL, 1},
    {54, 0, nullptr, RS2PT_BOOL, 1},
    {56, 0, nullptr, RS2PT_BOOL, 1},
    {50, 0, nullptr, RS2PT_BOOL, 1},
    {97, 0, nullptr, RS2PT_BOOL, 1},
    {141, 0, nullptr, RS2PT_BOOL, 1},
    {144, 0, nullptr, RS2PT_BOOL, 1},
    {187, 0, nullptr, RS2PT_BOOL, 1},
    {57, 0, nullptr, RS2PT_BOOL, 1},
    {58, 0, nullptr, RS2PT_BOOL, 1},
    {265, 0, nullptr, RS2PT_BOOL, 1},
    {252, 0, nullptr, RS2PT_WORD, 1},
};
// Stops the build when a row is added or lost without this count being changed with it.
static_assert(sizeof kProps / sizeof kProps[0] == 28, "the EditRegion has 28 properties");

// Its constructor installs the handlers during static initialisation, so no start-up code has to
// make the call.
struct EditRegionInit {
  EditRegionInit() { FFinstallEditRegionSlots(); }
} g_editRegionInit;

} // namespace

void FFinstallEditRegionSlots() {
  OBJCLASS &c = EditRegionClass;
  // The instance size must cover the members that follow the FormObj part, because
  // EditRegion_create writes to them. A larger size already set is kept, and running the function
  // again changes nothing.
  c.instanceSize = std::max<uint16_t>(c.instanceSize, sizeof(FORMEDITREGION));
  c.slots[FO_create] = P(EditRegion_create);
  c.slots[FO_load] = P(EditRegion_load);
  c.slots[FO_save] = P(EditRegion_save);
  c.slots[FO_clone] = P(EditRegion_clone);
  c.slots[FO_draw] = P(EditRegion_draw);
  c.slots[FO_setProperty] = P(EditRegion_setProperty);
  c.slots[FO_getProperty] = P(EditRegion_getProperty);
  c.slots[FO_getPropertyType] = P(EditRegion_getPropertyType);
  c.slots[FO_filterPropertyMenu] = P(EditRegion_filterPropertyMenu);
  c.slots[FO_getInnerRect] = P(EditRegion_getInnerRect);
  c.slots[FO_canBind] = P(EditRegion_canBind);
  c.slots[FO_getPrototype] = P(EditRegion_getPrototype);
  c.props = kProps;
  c.propCount = sizeof kProps / sizeof kProps[0];
}
