// The Line (class 4): a straight line or a quarter-ellipse curve between
// two corners of its rectangle, with a pen (style, colour, thickness) and
// arrow heads. Two direction flags say which corners the ends occupy; the
// rectangle itself is always normal.
//
// Stored form (mode 1): FormObj's records, then 11 raw bytes: pen style
// (8), pen colour (32), thickness (16, twips), line kind (8), arrows (8),
// the two directions (signed 8 each). Version 1 of the class wrote 16
// further bytes after them, which are skipped; a stored version that
// cannot be read fails the load with SRVERR_OLDVERSION.
//
// Properties: 37 colour, 44 style, 45 kind, 46 arrows, 40 thickness, 176
// and 177 the two end points (two int32, container coordinates), 50 the
// state word, 51, 52, 55, 56 output bits. 56 (breakable) is refused with
// FMERR_NOACCESS on a curve, which never breaks. The ids 33, 53, 54, 97,
// 127, 139, 141, 144, 181 and 187 give FMERR_BADPROPERTY.
#include "shapes.h"

#include "cvwform.h"
#include "fmclasses.h"
#include "formfile.h"
#include "fmneighbours.h"
#include "fmservices.h"

#include <srv.h>
#include <win/le.h>

#include <algorithm>
#include <cstring>

namespace {

template <class F> F parentSlot(int slot) { return Rs2ParentSlot<F>(&LineClass, slot); }
template <class F> F ownSlot(const void *o, int slot) { return Rs2Slot<F>(Rs2Head(o)->cls, slot); }
template <class F> RS2PROC P(F f) { return reinterpret_cast<RS2PROC>(f); }
FORMLINE *lineOf(void *o) { return static_cast<FORMLINE *>(o); }

enum : uint16_t {
  CREATE_FOFLAGS_OFF = FOF_OUTLINE | FOF_TEXTINPUT | FOF_CONTAINER,
  CLONE_RESETDIRS = 0x0020
};

void *Line_create(void *self, void *ctx, uint16_t a, uint16_t b) {
  auto parent = parentSlot<RS2_CREATE>(FO_create);
  void *made = parent ? parent(self, ctx, a, b) : self;
  if (!made) return nullptr;
  FORMLINE *l = lineOf(made);
  l->pen = FRAMEVALUE{FS_SOLID, 0, 0};
  l->kind = SHP_LINE_STRAIGHT;
  l->arrows = SHP_ARROWS_NONE;
  l->dirX = l->dirY = 1;
  l->obj.foFlags &= static_cast<uint16_t>(~CREATE_FOFLAGS_OFF);
  return made;
}

void pack(const FORMLINE *l, uint8_t out[LINE_STORED_BYTES]) {
  out[0] = l->pen.style;
  CvPutLe32(out + 1, l->pen.colour);
  CvPutLe16(out + 5, static_cast<uint16_t>(l->pen.thickness));
  out[7] = l->kind;
  out[8] = l->arrows;
  out[9] = static_cast<uint8_t>(l->dirX);
  out[10] = static_cast<uint8_t>(l->dirY);
}

// Directions other than -1 stand for +1: a line always has two ends.
int8_t direction(uint8_t b) { return static_cast<int8_t>(b) < 0 ? int8_t(-1) : int8_t(1); }

void unpack(FORMLINE *l, const uint8_t in[LINE_STORED_BYTES]) {
  l->pen.style = in[0];
  l->pen.colour = CvGetLe32(in + 1);
  l->pen.thickness = static_cast<int16_t>(CvGetLe16(in + 5));
  l->kind = in[7];
  l->arrows = in[8];
  l->dirX = direction(in[9]);
  l->dirY = direction(in[10]);
}

uint16_t Line_save(void *self, void *stream, uint16_t mode) {
  if (uint16_t e = parentSlot<RS2_SAVE>(FO_save)(self, stream, mode)) return e;
  if (mode != 1) return 0;
  uint8_t raw[LINE_STORED_BYTES];
  pack(lineOf(self), raw);
  return SrvStreamWrite(static_cast<SRVSTREAM *>(stream), raw, sizeof raw);
}

uint16_t Line_load(void *self, void *stream, uint16_t mode) {
  if (mode != 1) return 0;
  if (uint16_t e = parentSlot<RS2_LOAD>(FO_load)(self, stream, mode)) return e;
  uint16_t version = FMGETLOADVERSION(stream, CID_LINE);
  if (!version) return SRVERR_OLDVERSION;
  auto *st = static_cast<SRVSTREAM *>(stream);
  uint8_t raw[LINE_STORED_BYTES];
  uint16_t e = SrvStreamRead(st, raw, sizeof raw);
  if (e) return e;
  unpack(lineOf(self), raw);
  if (version < 2) {
    uint8_t skipped[LINE_V1_EXTRA];
    if (uint16_t s = SrvStreamRead(st, skipped, sizeof skipped)) return s;
  }
  return 0;
}

void *Line_clone(void *self, uint16_t mode, void *target) {
  auto parent = parentSlot<RS2_CLONE>(FO_clone);
  void *copy = parent ? parent(self, mode, target) : nullptr;
  if (!copy) return nullptr;
  FORMLINE *from = lineOf(self), *to = lineOf(copy);
  to->pen = from->pen;
  to->kind = from->kind;
  to->arrows = from->arrows;
  to->dirX = from->dirX;
  to->dirY = from->dirY;
  SHPdefaultThickness(copy, &to->pen);
  if ((mode & CLONE_RESETDIRS) || (from->obj.head.objFlags & OF_DETACHED)) to->dirX = to->dirY = 1;
  return copy;
}

// ---- properties ---------------------------------------------------------------------------------

bool refused(uint16_t id) {
  switch (id) {
  case 33:
  case 53:
  case 54:
  case 97:
  case 127:
  case 139:
  case 141:
  case 144:
  case 181:
  case 187: return true;
  default: return false;
  }
}

void invalidate(void *o) {
  if (auto inv = ownSlot<RS2_INVALIDATE>(o, FO_invalidate)) inv(o, nullptr);
}

// The corner zone of the end (first or second) and the horizontal zone.
uint16_t endZone(const FORMLINE *l, bool first) {
  bool left = (l->dirX > 0) == first, top = (l->dirY > 0) == first;
  if (top) return left ? ZONE_TOPLEFT : ZONE_TOPRIGHT;
  return left ? ZONE_BOTTOMLEFT : ZONE_BOTTOMRIGHT;
}

// Moves one end to a point in container coordinates, as dragging its
// handle does; an end dragged past the other flips the direction.
uint16_t moveEnd(FORMLINE *l, bool first, const int32_t *to) {
  if (l->obj.head.objFlags & OF_DETACHED) return 0;
  RS2RECT r;
  Rs2GetObjectRect(l, &r);
  RS2POINT p0, p1;
  SHPlineEnds(r, l->dirX, l->dirY, &p0, &p1);
  RS2POINT at = first ? p0 : p1;
  RS2POINT delta{to[0] - at.x, to[1] - at.y};
  uint16_t zone = endZone(l, first);
  invalidate(l);
  RS2RECT next = r;
  if (auto drag = ownSlot<FO_DRAGRECT>(l, FO_dragRect)) drag(l, zone, &delta, &next);
  RS2OBJECT *c = l->obj.head.container;
  FORMMGR *d = FOdocumentOf(l);
  uint16_t saved = d ? d->designState : 0;
  if (d) d->designState |= DS_NOLAYOUTMARK | DS_NOAUTOEMBED;
  if (c)
    if (auto place = ownSlot<RS2_PLACECHILD>(c, FO_placeChild)) place(c, l, &delta, &next, 1);
  if (next.right < next.left) l->dirX = int8_t(-l->dirX);
  if (next.bottom < next.top) l->dirY = int8_t(-l->dirY);
  Rs2NormalizeRect(&next);
  if (auto set = c ? ownSlot<RS2_SETCHILDRECT>(c, FO_setChildRect) : nullptr)
    set(c, l, &next);
  else
    Rs2SetObjectRect(l, &next);
  if (d) d->designState = saved;
  invalidate(l);
  return 0;
}

uint16_t inherited(int slot, void *self, uint16_t id, uint16_t part, void *v) {
  auto parent = parentSlot<RS2_SETPROP>(slot);
  return parent ? parent(self, id, part, v) : uint16_t{FMERR_BADPROPERTY};
}

uint16_t setByte(uint8_t *field, const void *v) {
  if (!v) return FMERR_BADVALUE;
  *field = *static_cast<const uint8_t *>(v);
  return 0;
}

uint16_t Line_setProperty(void *self, uint16_t id, uint16_t part, void *v) {
  FORMLINE *l = lineOf(self);
  if (refused(id)) return FMERR_BADPROPERTY;
  uint16_t r = 0;
  switch (id) {
  case SHP_P_FIRSTEND:
  case SHP_P_SECONDEND:
    if (!v) return FMERR_BADVALUE;
    return moveEnd(l, id == SHP_P_FIRSTEND, static_cast<const int32_t *>(v));
  case SHP_P_THICKNESS: {
    if (!v) return FMERR_BADVALUE;
    int16_t t = *static_cast<const int16_t *>(v);
    if (t < 0) return FMERR_BADVALUE;
    if (l->pen.thickness > t) invalidate(self);
    l->pen.thickness = t;
    break;
  }
  case 56:
    if (l->kind == SHP_LINE_CURVE) {
      l->obj.head.layoutFlags &= static_cast<uint16_t>(~OUTF_BREAKABLE);
      return FMERR_NOACCESS;
    }
    SHPsetCommon(self, id, v, &r);
    return r;
  case SHP_P_COLOUR:
    if (!v) return FMERR_BADVALUE;
    l->pen.colour = *static_cast<const uint32_t *>(v);
    break;
  case SHP_P_LINESTYLE:
    if ((r = setByte(&l->pen.style, v))) return r;
    break;
  case SHP_P_LINEKIND:
    if ((r = setByte(&l->kind, v))) return r;
    if (l->kind == SHP_LINE_CURVE) l->obj.head.layoutFlags &= static_cast<uint16_t>(~OUTF_BREAKABLE);
    break;
  case SHP_P_ARROWS:
    if ((r = setByte(&l->arrows, v))) return r;
    break;
  default:
    if (SHPsetCommon(self, id, v, &r)) return r;
    return inherited(FO_setProperty, self, id, part, v);
  }
  invalidate(self);
  if (FORMMGR *d = FOdocumentOf(self)) FMDIRTYDESIGN(d);
  return 0;
}

uint16_t Line_getProperty(void *self, uint16_t id, uint16_t part, void *v) {
  FORMLINE *l = lineOf(self);
  if (refused(id)) return FMERR_BADPROPERTY;
  uint16_t r = 0;
  if (SHPgetCommon(self, id, v, &r)) return r;
  if (!v && (id == SHP_P_FIRSTEND || id == SHP_P_SECONDEND || id == SHP_P_COLOUR || id == SHP_P_LINESTYLE ||
             id == SHP_P_LINEKIND || id == SHP_P_ARROWS || id == SHP_P_THICKNESS))
    return FMERR_NOTREADABLE;
  switch (id) {
  case SHP_P_FIRSTEND:
  case SHP_P_SECONDEND: {
    RS2RECT rect;
    Rs2GetObjectRect(l, &rect);
    RS2POINT p0, p1;
    SHPlineEnds(rect, l->dirX, l->dirY, &p0, &p1);
    RS2POINT p = id == SHP_P_FIRSTEND ? p0 : p1;
    static_cast<int32_t *>(v)[0] = p.x;
    static_cast<int32_t *>(v)[1] = p.y;
    return 0;
  }
  case SHP_P_COLOUR: *static_cast<uint32_t *>(v) = l->pen.colour; return 0;
  case SHP_P_LINESTYLE: *static_cast<uint8_t *>(v) = l->pen.style; return 0;
  case SHP_P_LINEKIND: *static_cast<uint8_t *>(v) = l->kind; return 0;
  case SHP_P_ARROWS: *static_cast<uint8_t *>(v) = l->arrows; return 0;
  case SHP_P_THICKNESS: *static_cast<int16_t *>(v) = l->pen.thickness; return 0;
  default: return inherited(FO_getProperty, self, id, part, v);
  }
}

// ---- selection and size changes -------------------------------------------------------------

uint16_t Line_select(void *self, uint16_t mode) {
  if (!(FMobj(self)->foFlags & FOF_SELECTABLE)) return 0;
  return FOBSELECT(self, mode);
}

bool sign(int32_t v) { return v < 0; }

// While a resize is in progress an end dragged across the other keeps
// following the handle: the direction of that axis flips.
void Line_sizeChanged(void *self, void *arg) {
  if (auto parent = parentSlot<FO_SIZECHANGED>(FO_sizeChanged)) parent(self, arg);
  FORMMGR *d = FOdocumentOf(self);
  auto *old = static_cast<const RS2RECT *>(arg);
  if (!d || !old || !(d->designState & DS_RESIZING)) return;
  FORMLINE *l = lineOf(self);
  RS2OBJECT *h = &l->obj.head;
  if (sign(h->width) != sign(old->right - old->left)) l->dirX = int8_t(-l->dirX);
  if (sign(h->height) != sign(old->bottom - old->top)) l->dirY = int8_t(-l->dirY);
}

// The value menu of the line kind: {text id, value, 0, 1} per value.
const uint16_t kKindMenu[] = {5510, SHP_LINE_STRAIGHT, 0, 1, 5512, SHP_LINE_CURVE, 0, 1, 0xFFFF};

const PROPDESC kProps[] = {
    {176, 0, nullptr, RS2PT_PAIR, 0x03},  {177, 0, nullptr, RS2PT_PAIR, 0x03},
    {37, 0, nullptr, RS2PT_LONG, 0x0B},   {44, 0, nullptr, RS2PT_WORD, 0x0B},
    {45, 0, kKindMenu, RS2PT_WORD, 0x0B}, {46, 0, nullptr, RS2PT_WORD, 0x0B},
    {40, 0, nullptr, RS2PT_WORD, 0x0B},   {51, 0, nullptr, RS2PT_BOOL, 0x03},
    {52, 0, nullptr, RS2PT_BOOL, 0x03},   {56, 0, nullptr, RS2PT_BOOL, 0x03},
    {55, 0, nullptr, RS2PT_BOOL, 0x03},   {50, offsetof(FORMOBJ, head.objFlags), nullptr, RS2PT_WORD, 0x0B},
};
static_assert(sizeof kProps / sizeof kProps[0] == 12, "the Line has 12 properties");

struct LineInit {
  LineInit() { SHPinstallLine(); }
} g_lineInit;

} // namespace

void SHPinstallLine() {
  OBJCLASS &c = LineClass;
  c.instanceSize = std::max<uint16_t>(c.instanceSize, sizeof(FORMLINE));
  c.slots[FO_create] = P(Line_create);
  c.slots[FO_load] = P(Line_load);
  c.slots[FO_save] = P(Line_save);
  c.slots[FO_clone] = P(Line_clone);
  c.slots[FO_sizeChanged] = P(Line_sizeChanged);
  c.slots[FO_setProperty] = P(Line_setProperty);
  c.slots[FO_getProperty] = P(Line_getProperty);
  c.slots[FO_select] = P(Line_select);
  SHPinstallLineDrawing(c);
  c.props = kProps;
  c.propCount = sizeof kProps / sizeof kProps[0];
}
