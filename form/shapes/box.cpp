// The Box (class 5): the rectangle graphic of forms and reports, with a
// frame, a fill colour and a fill pattern; it may hold other objects,
// which its inherited drawing paints inside the frame.
//
// Stored form (mode 1): FormObj's records, then 16 raw bytes: fill colour
// (32), frame style (8), frame colour (32), frame thickness (16, twips),
// pattern colour (32), pattern code (8). Load with another mode reads
// nothing; errors of the stream are returned as they come.
//
// Properties: 37 fill colour, 36 its top byte, 2 the pattern record, 5 the
// frame record with its parts 5:37 colour, 5:38 style and 5:40 thickness
// (a frame that leaves no room or a broken style thicker than one device
// pixel is refused with FMERR_BADVALUE), 50 the state word, 51-56 and 181
// output bits. 0:33, 8:97, 8:141, 8:144, 8:187 and 9:139 cannot be set,
// 33, 97, 139, 141, 144 and 187 cannot be read (FMERR_BADPROPERTY).
#include "shapes.h"

#include "cvwform.h"
#include "fmclasses.h"
#include "fmneighbours.h"
#include "fmservices.h"

#include <srv.h>
#include <win/le.h>

#include <algorithm>
#include <cstring>

namespace {

// Looks up the inherited function starting from BoxClass, not from the object's own class. For an
// object of a derived class, a lookup from its own class could lead back to the Box function that
// is asking.
template <class F> F parentSlot(int slot) { return Rs2ParentSlot<F>(&BoxClass, slot); }
// Erases the signature to fit the slot table. The compiler can no longer compare the function with
// the type a caller names when it fetches the slot, so both must be kept equal by hand.
template <class F> RS2PROC P(F f) { return reinterpret_cast<RS2PROC>(f); }
FORMBOX *boxOf(void *o) { return static_cast<FORMBOX *>(o); }

enum : uint16_t { CREATE_OUTPUT_ON = OUTF_FITWIDTH | OUTF_FITHEIGHT | OUTF_40 };

// The inherited create runs first and its result, not self, is the object that gets the defaults.
// A null result is passed on before any field is touched.
void *Box_create(void *self, void *ctx, uint16_t a, uint16_t b) {
  auto parent = parentSlot<RS2_CREATE>(FO_create);
  void *made = parent ? parent(self, ctx, a, b) : self;
  if (!made) return nullptr;
  FORMBOX *x = boxOf(made);
  x->fill = FM_TRANSPARENT;
  x->frame.style = FS_SOLID;
  x->frame.colour = 0;
  x->pattern = FILLPATTERN{0, SHP_PATTERN_NONE};
  x->obj.foFlags &= static_cast<uint16_t>(~FOF_OUTLINE);
  x->obj.head.layoutFlags |= CREATE_OUTPUT_ON;
  return made;
}

} // namespace

// ---- the 16 stored bytes, shared with the Ellipse ----------------------------------------------

void SHPpackBox(const FORMBOX *b, uint8_t out[BOX_STORED_BYTES]) {
  // Each field is written at a fixed offset in little-endian order instead of copying the structs,
  // so padding and the machine's byte order never reach the file. The offsets are 0 fill, 4 style,
  // 5 frame colour, 9 thickness, 11 pattern colour and 15 pattern code.
  CvPutLe32(out, b->fill);
  out[4] = b->frame.style;
  CvPutLe32(out + 5, b->frame.colour);
  // The thickness is signed in memory and goes through uint16_t: -1 is stored as FF FF, and
  // SHPunpackBox casts it back to -1.
  CvPutLe16(out + 9, static_cast<uint16_t>(b->frame.thickness));
  CvPutLe32(out + 11, b->pattern.colour);
  out[15] = b->pattern.code;
}

// The mirror of SHPpackBox; an offset changed in one must change in the other, and files already
// stored keep the old places.
void SHPunpackBox(FORMBOX *b, const uint8_t in[BOX_STORED_BYTES]) {
  b->fill = CvGetLe32(in);
  b->frame.style = in[4];
  b->frame.colour = CvGetLe32(in + 5);
  b->frame.thickness = static_cast<int16_t>(CvGetLe16(in + 9));
  b->pattern.colour = CvGetLe32(in + 11);
  b->pattern.code = in[15];
}

// cls names the class whose parent is called, so a class other than the Box can share the function
// and still continue with its own parent. The inherited part is saved in whatever mode is given,
// the 16 bytes in mode 1 alone, and they must follow it because SHPloadBox reads in that order.
uint16_t SHPsaveBox(OBJCLASS *cls, void *self, void *stream, uint16_t mode) {
  auto parent = Rs2ParentSlot<RS2_SAVE>(cls, FO_save);
  if (uint16_t e = parent ? parent(self, stream, mode) : 0) return e;
  if (mode != 1) return 0;
  uint8_t raw[BOX_STORED_BYTES];
  SHPpackBox(boxOf(self), raw);
  return SrvStreamWrite(static_cast<SRVSTREAM *>(stream), raw, sizeof raw);
}

uint16_t SHPloadBox(OBJCLASS *cls, void *self, void *stream, uint16_t mode) {
  if (mode != 1) return 0;
  auto parent = Rs2ParentSlot<RS2_LOAD>(cls, FO_load);
  if (uint16_t e = parent ? parent(self, stream, mode) : 0) return e;
  // Reading into a buffer first means that a failed read returns its error with fill, frame and
  // pattern unchanged.
  uint8_t raw[BOX_STORED_BYTES];
  if (uint16_t e = SrvStreamRead(static_cast<SRVSTREAM *>(stream), raw, sizeof raw)) return e;
  SHPunpackBox(boxOf(self), raw);
  return 0;
}

// The inherited clone makes the object and this adds the look on top. Without an inherited clone,
// or when it fails, the result is null and nothing is copied.
void *SHPcloneBox(OBJCLASS *cls, void *self, uint16_t mode, void *target) {
  auto parent = Rs2ParentSlot<RS2_CLONE>(cls, FO_clone);
  void *copy = parent ? parent(self, mode, target) : nullptr;
  if (!copy) return nullptr;
  FORMBOX *from = boxOf(self), *to = boxOf(copy);
  to->fill = from->fill;
  to->frame = from->frame;
  to->pattern = from->pattern;
  // Has to come after the frame is copied, since the assignment would overwrite whatever it
  // changes in the copy's frame.
  SHPdefaultThickness(copy, &to->frame);
  return copy;
}

// Sets the fill, pattern and frame properties the Box and the Ellipse
// share; false for any other id. Frame values come checked.
bool SHPsetLook(FORMBOX *b, uint16_t id, uint16_t part, const void *v, uint16_t *r) {
  *r = 0;
  // True here means that the id was recognised, not that the set succeeded; the outcome is in *r.
  // The caller therefore stops and does not offer the id to the inherited function.
  if (!v && (id == SHP_P_COLOUR || id == SHP_P_FILLTOP || id == SHP_P_PATTERN || id == SHP_P_FRAME)) {
    *r = FMERR_BADVALUE;
    return true;
  }
  // The part decides what an id refers to: 37 with part 5 is the frame's colour, while 37 with
  // part 0 is the fill. An id the frame does not know under this part returns false and goes on to
  // the inherited function.
  if (part == SHP_P_FRAME || part == SHP_P_ELLIPSEFRAME) {
    if (!v) return *r = FMERR_BADVALUE, true;
    switch (id) {
    case SHP_P_COLOUR: b->frame.colour = *static_cast<const uint32_t *>(v); return true;
    case SHP_P_FRAMESTYLE: b->frame.style = *static_cast<const uint8_t *>(v); return true;
    case SHP_P_THICKNESS: b->frame.thickness = *static_cast<const int16_t *>(v); return true;
    default: return false;
    }
  }
  switch (id) {
  case SHP_P_COLOUR: b->fill = *static_cast<const uint32_t *>(v); return true;
  case SHP_P_FILLTOP:
    // Replaces the top byte and keeps the lower three: fill 0x00112233 with byte 0xFF becomes
    // 0xFF112233. The byte is widened to uint32_t before the shift, because as a plain int a value
    // from 0x80 up would be shifted into the sign bit.
    b->fill = (b->fill & 0x00FFFFFFu) | (uint32_t(*static_cast<const uint8_t *>(v)) << 24);
    return true;
  case SHP_P_PATTERN: b->pattern = *static_cast<const FILLPATTERN *>(v); return true;
  case SHP_P_FRAME:
  case SHP_P_ELLIPSEFRAME: b->frame = *static_cast<const FRAMEVALUE *>(v); return true;
  default: return false;
  }
}

bool SHPgetLook(const FORMBOX *b, uint16_t id, uint16_t part, void *v, uint16_t *r) {
  *r = 0;
  // The id is tested before the pointer, so a null v with a foreign id still returns false and
  // reaches the inherited function. Style and thickness pass this test with part 0 too, but match
  // no case in the second switch and also return false.
  bool look = id == SHP_P_COLOUR || id == SHP_P_FILLTOP || id == SHP_P_PATTERN || id == SHP_P_FRAME ||
              id == SHP_P_ELLIPSEFRAME || id == SHP_P_FRAMESTYLE || id == SHP_P_THICKNESS;
  if (!look) return false;
  if (!v) return *r = FMERR_NOTREADABLE, true;
  if (part == SHP_P_FRAME || part == SHP_P_ELLIPSEFRAME) {
    switch (id) {
    case SHP_P_COLOUR: *static_cast<uint32_t *>(v) = b->frame.colour; return true;
    case SHP_P_FRAMESTYLE: *static_cast<uint8_t *>(v) = b->frame.style; return true;
    case SHP_P_THICKNESS: *static_cast<int16_t *>(v) = b->frame.thickness; return true;
    default: return false;
    }
  }
  switch (id) {
  case SHP_P_COLOUR: *static_cast<uint32_t *>(v) = b->fill; return true;
  case SHP_P_FILLTOP: *static_cast<uint8_t *>(v) = uint8_t(b->fill >> 24); return true;
  case SHP_P_PATTERN: *static_cast<FILLPATTERN *>(v) = b->pattern; return true;
  case SHP_P_FRAME:
  case SHP_P_ELLIPSEFRAME: *static_cast<FRAMEVALUE *>(v) = b->frame; return true;
  default: return false;
  }
}

namespace {

uint16_t Box_save(void *self, void *stream, uint16_t mode) {
  return SHPsaveBox(&BoxClass, self, stream, mode);
}
uint16_t Box_load(void *self, void *stream, uint16_t mode) {
  return SHPloadBox(&BoxClass, self, stream, mode);
}
void *Box_clone(void *self, uint16_t mode, void *target) {
  return SHPcloneBox(&BoxClass, self, mode, target);
}

// Both document tests accept null and answer false, so an object without a document is drawn as an
// ordinary Box.
bool isReport(const FORMMGR *d) { return d && (d->docFlags & DF_REPORT); }
bool isDesign(const FORMMGR *d) { return d && (d->docFlags & DF_DESIGNMODE); }

// Paints the Box itself first, then lets the inherited drawing paint the children clipped to the
// inside of the frame. With no rectangle there is nothing to paint or clip, so the call goes
// straight to the inherited function.
uint16_t Box_draw(void *self, const RS2RECT *rect) {
  FORMBOX *b = boxOf(self);
  FORMMGR *d = FOdocumentOf(self);
  if (!rect) return parentSlot<FO_DRAW>(FO_draw)(self, rect);
  if (isReport(d) && (b->obj.head.layoutFlags & OUTF_HIDDEN)) {
    // Shown in design as an inverted rectangle, not drawn at run time.
    if (isDesign(d))
      if (uintptr_t dc = FMGETDC(d)) {
        // Two corner points in form coordinates, converted in one call to device coordinates; the
        // 2 counts points, not numbers.
        int32_t in[4] = {rect->left, rect->top, rect->right, rect->bottom}, dev[4];
        Rs2FormToDevice(d, dev, in, 2);
        SrvInvertRect(dc, dev);
        FMRELEASEDC(d);
      }
  } else {
    FOBDRAWBOX(self, rect, b->fill, FILLVALUE{b->pattern.colour, b->pattern.code, 0}, b->frame);
  }
  // A copy is shrunk by the frame and serves as the clip, while the inherited drawing still
  // receives the full rectangle. A hidden report Box passes through here as well, so its children
  // are handled the same way.
  RS2RECT inner = *rect;
  FOBINNERBOX(self, &inner, b->frame);
  uint16_t r = SHPdrawClipped(self, parentSlot<FO_DRAW>(FO_draw), rect, inner);
  // The design outline of a Box that shows nothing lies on its edge,
  // outside the children's clip.
  if (b->obj.foFlags & FOF_OUTLINE) FOBFRAMEOBJECT(self, rect);
  return r;
}

// Takes the frame off first and hands the smaller rectangle to the inherited function. It must
// also work on an empty rectangle: the report output passes 0,0,0,0 and reads the frame's insets
// from the result.
void Box_getInnerRect(void *self, RS2RECT *rect) {
  if (!rect) return;
  FOBINNERBOX(self, rect, boxOf(self)->frame);
  if (auto parent = parentSlot<FO_GETINNERRECT>(FO_getInnerRect)) parent(self, rect);
}

// Picks the settings that can change how much room the frame takes: the whole record, its style
// and its thickness. The frame's colour takes no room and is not checked.
bool frameKey(uint16_t id, uint16_t part) {
  return (part == 0 && id == SHP_P_FRAME) ||
         (part == SHP_P_FRAME && (id == SHP_P_FRAMESTYLE || id == SHP_P_THICKNESS));
}
// For setting, the part matters: 97 is refused under part 8 but passes on with any other part.
// refusedGet looks at the id alone.
bool refusedSet(uint16_t id, uint16_t part) {
  return (part == 0 && id == 33) || (part == 8 && (id == 97 || id == 141 || id == 144 || id == 187)) ||
         (part == 9 && id == 139);
}
bool refusedGet(uint16_t id) {
  return id == 33 || id == 97 || id == 139 || id == 141 || id == 144 || id == 187;
}

// Serves both setting and getting, as the two slots are called with the same signature. A class
// chain without the slot answers that the property is unknown.
uint16_t inherited(int slot, void *self, uint16_t id, uint16_t part, void *v) {
  auto parent = parentSlot<RS2_SETPROP>(slot);
  return parent ? parent(self, id, part, v) : uint16_t{FMERR_BADPROPERTY};
}

// The order decides the answer. Frame values are checked first, then fixed refusals, then the
// properties common to shapes, then the look, and what remains is inherited. A frame value that
// passes the check does not return here but runs on to SHPsetLook, which stores it in the frame.
uint16_t Box_setProperty(void *self, uint16_t id, uint16_t part, void *v) {
  FORMBOX *b = boxOf(self);
  if (frameKey(id, part) &&
      (!v || !FOsetFrameProperty(self, &b->frame, id, v, FOFRAME_CHECK | FOFRAME_APPLY)))
    return FMERR_BADVALUE;
  if (refusedSet(id, part)) return FMERR_BADPROPERTY;
  uint16_t r = 0;
  if (SHPsetCommon(self, id, v, &r)) return r;
  if (SHPsetLook(b, id, part, v, &r)) {
    // The design is marked as changed only after a successful set; a refused value leaves the
    // document's state alone.
    if (!r)
      if (FORMMGR *d = FOdocumentOf(self)) FMDIRTYDESIGN(d);
    return r;
  }
  return inherited(FO_setProperty, self, id, part, v);
}

uint16_t Box_getProperty(void *self, uint16_t id, uint16_t part, void *v) {
  if (refusedGet(id)) return FMERR_BADPROPERTY;
  uint16_t r = 0;
  // The second getter is asked only when the first does not know the id, so r belongs to whichever
  // one recognised it.
  if (SHPgetCommon(self, id, v, &r) || SHPgetLook(boxOf(self), id, part, v, &r)) return r;
  return inherited(FO_getProperty, self, id, part, v);
}

// The class keeps a pointer to this table, not a copy, so it must have static storage and live as
// long as the class is used.
const PROPDESC kProps[] = {
    {37, offsetof(FORMBOX, fill), nullptr, RS2PT_LONG, 0x0B},
    {36, 0, nullptr, RS2PT_LONG, 0x0B},
    {2, 0, nullptr, RS2PT_TEXT, 0x0B},
    {5, 0, nullptr, RS2PT_TEXT, 0x0B},
    {50, offsetof(FORMOBJ, head.objFlags), nullptr, RS2PT_WORD, 0x0B},
    {51, 0, nullptr, RS2PT_BOOL, 0x03},
    {52, 0, nullptr, RS2PT_BOOL, 0x03},
    {53, 0, nullptr, RS2PT_BOOL, 0x03},
    {54, 0, nullptr, RS2PT_BOOL, 0x03},
    {56, 0, nullptr, RS2PT_BOOL, 0x03},
    {181, 0, nullptr, RS2PT_BOOL, 0x03},
    {55, 0, nullptr, RS2PT_BOOL, 0x03},
};
static_assert(sizeof kProps / sizeof kProps[0] == 12, "the Box has 12 properties");

// The constructor of the global object fills the class's slots during static initialisation,
// before main runs.
struct BoxInit {
  BoxInit() { SHPinstallBox(); }
} g_boxInit;

} // namespace

// Can be called repeatedly: it assigns the same slots again and takes a maximum for the size.
void SHPinstallBox() {
  OBJCLASS &c = BoxClass;
  // Grows the size if needed but never shrinks it, so a larger size set earlier stays.
  c.instanceSize = std::max<uint16_t>(c.instanceSize, sizeof(FORMBOX));
  c.slots[FO_create] = P(Box_create);
  c.slots[FO_load] = P(Box_load);
  c.slots[FO_save] = P(Box_save);
  c.slots[FO_clone] = P(Box_clone);
  c.slots[FO_draw] = P(Box_draw);
  c.slots[FO_setProperty] = P(Box_setProperty);
  c.slots[FO_getProperty] = P(Box_getProperty);
  c.slots[FO_getInnerRect] = P(Box_getInnerRect);
  // These three belong together. The report output hands on BOXCONT records of its own, and only
  // its matching free and copy functions can take them apart; the inherited ones would be given a
  // record where they expect the children's continuation.
  c.slots[FO_instantiate] = P(SHPboxInstantiate);
  c.slots[FO_freeContinuations] = P(SHPboxFreeLinks);
  c.slots[FO_copyContinuations] = P(SHPboxCopyLinks);
  c.props = kProps;
  c.propCount = sizeof kProps / sizeof kProps[0];
}
