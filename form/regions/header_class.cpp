// The Header: the column-heading row of a TableFrame, attached (a child of
// the frame above its Record, its lower 75 twips the gap under the labels)
// or detached (a sibling of the frame on the form, kept in step with it).
// Most of its operations follow the frame's column geometry: child moves
// are fitted to the columns, painting fills the cells area inside the
// grid's lines, making a child visible uses the column under it, and
// report output places it as one band of the frame.
//
// Stored record (after FormObj's): tag 13, 8 bytes: header flags (16),
// fill colour (32), object index of the frame (16, 0 none); version 1
// has no fill colour (4 bytes: flags, frame index) and the colour is then
// none. Then the end record. The frame index is checked at fix-up: one
// that names no TableFrame of the load fails it with FMERR_READ.
//
// Destroying a Header first makes every frame that points to it forget it,
// so that no frame is left with a pointer to a freed header. A header
// found without its frame when it paints is marked dead and purged after
// the paint, never freed while its container's paint walks it.
#include "fmrecord.h"

#include "fmplace.h"
#include "fmservices.h"
#include "fmsheets.h"
#include "fmtableframe.h"
#include "formfile.h"
#include "lebytes.h"
#include "record_internal.h"

#include <srv.h>
#include <windows.h>

#include <algorithm>
#include <cstring>

namespace {

using namespace frregions;

// kOldLayout and kOldBehaviour mark headers loaded from older streams, kRunBits are the object
// flags a detached header passes to its frame, and the kTrack values drive the replayed drag in
// setHeight. The scroll values match the low four bits of a scroll code, with kHorizontal as its
// top bit.
enum : uint16_t {
  kHeaderRecord = 13,
  kCreateBehaviourOff = 0x0001 | FOF_EMBEDDABLE,
  kOldLayout = 0x0400,    // version < 3
  kOldBehaviour = 0x0002, // version < 4
  kFitWidth = 0x04,       // output flag: fit the width (follows the frame's)
  kAttachedOutputOff = 0x0100 | 0x0200,
  kTrackReplay = 0x0008,
  kTrackBegin = 0x8002,
  kTrackEnd = 2,
  kHorizontal = 0x8000,
  kScrollBy = 10,
  kScrollTo = 11,
  kRunBits = 0x2000 | 0x4000,
};
// Property ids that both the setter and the getter turn down with FMERR_BADPROPERTY before any
// other test, so the parent class is not asked about them.
constexpr uint16_t kRefused[] = {33, 53, 54, 55, 56, 97, 139, 141, 144, 187};

bool refused(uint16_t id) {
  for (uint16_t v : kRefused)
    if (v == id) return true;
  return false;
}
bool detached(const FORMHEADER *h) { return h->hdrFlags & HDF_DETACHED; }
// The liveness test comes before the class test, so the class of a freed object is not read. The
// result may be null and callers have to handle that. Between readHeader and the fix-up the field
// holds an index, so the result means nothing there.
FORMOBJ *frameOf(FORMHEADER *h) {
  return h->frame && Rs2IsLiveObject(h->frame) && FOisKind(h->frame, CID_TABLEFRAME) ? h->frame : nullptr;
}

// ---- create, destroy ---------------------------------------------------------------------------

void *Header_create(void *self, void *ctx, uint16_t a, uint16_t b) {
  void *made = headerParent<RS2_CREATE>(FO_create)(self, ctx, a, b);
  if (!made) return nullptr;
  FORMHEADER *h = HDheader(made);
  // Cleared after the parent's create, so that whatever it set in these bits is undone.
  h->obj.foFlags &= uint16_t(~kCreateBehaviourOff);
  // A plain assignment, not an OR: HDF_DETACHED is off as well, so a new header starts attached.
  // It has no frame until its owner links one.
  h->hdrFlags = HDF_REPEAT;
  h->fill = FM_TRANSPARENT;
  h->frame = nullptr;
  return made;
}

// Every live TableFrame whose header field points to the header forgets it.
int forgetHeader(void *o, void *header) {
  if (FOisKind(o, CID_TABLEFRAME) && TFtable(o)->header == header) TFtable(o)->header = nullptr;
  return 0;
}

// The link from the frame is cut before the parent's destroy, while the header's own fields can
// still be read. The frame pointer is kept in a local because the link may have to be put back.
int Header_destroy(void *self) {
  FORMHEADER *h = HDheader(self);
  FORMOBJ *frame = frameOf(h);
  if (frame && TFtable(frame)->header == &h->obj) TFtable(frame)->header = nullptr;
  // A detached output copy keeps the source frame in its own frame field, so a copied frame that
  // points to it would not be found through frameOf. This walk covers the object itself and the
  // siblings after it.
  if (h->obj.head.stateFlags & (SF_OUTPUTCOPY | SF_RECORDCOPY))
    for (RS2OBJECT *o = &h->obj.head; o; o = o->next) forgetHeader(o, self);
  if (!headerParent<RS2_DESTROY>(FO_destroy)(self)) {
    // The parent refused and the header lives on, so the frame gets its link back, unless its
    // header field has been filled meanwhile.
    if (frame && !TFtable(frame)->header) TFtable(frame)->header = &h->obj;
    return 0;
  }
  return 1;
}

// ---- streams ------------------------------------------------------------------------------------

uint16_t Header_save(void *self, void *stream, uint16_t mode) {
  // The parent's records come first, then tag 13, then the end record; the first error stops the
  // sequence. In a mode other than 1 just the parent's part runs.
  FORMHEADER *h = HDheader(self);
  if (uint16_t e = headerParent<RS2_SAVE>(FO_save)(self, stream, mode)) return e;
  if (mode != 1) return 0;
  auto *st = static_cast<SRVSTREAM *>(stream);
  FmByteWriter w;
  w.u16(h->hdrFlags);
  w.u32(h->fill);
  // Going through frameOf means that a stale pointer is stored as 0, no frame, and not turned into
  // an index.
  w.u16(frameOf(h) ? Rs2ObjectToIndex(h->frame, 0) : 0);
  if (uint16_t e = SrvStreamWriteRecord(st, kHeaderRecord, w.take())) return e;
  return FOBTAGENDOFRECORD(st);
}

// The version, not the record's length, picks the layout: version 1 takes 2 + 2 bytes, later ones
// 2 + 4 + 2. One failed() test after the last read covers all the fields; on failure the flags and
// the colour may already be overwritten, but the frame field is left as it was.
uint16_t readHeader(FORMHEADER *h, const uint8_t *data, size_t size, uint16_t version) {
  FmByteReader in(data, size);
  h->hdrFlags = in.u16();
  h->fill = version == 1 ? uint32_t(FM_TRANSPARENT) : in.u32();
  uintptr_t frame = in.u16();
  if (in.failed()) return FMERR_READ;
  h->frame = reinterpret_cast<FORMOBJ *>(frame); // an index until the fix-up
  return 0;
}

// Leaves the header half linked: the frame field is an index that Header_fixup has to resolve
// before frameOf can be used. A version of 0 is refused before the header's own record is read.
uint16_t Header_load(void *self, void *stream, uint16_t mode) {
  FORMHEADER *h = HDheader(self);
  if (mode != 1) return 0;
  if (uint16_t e = headerParent<RS2_LOAD>(FO_load)(self, stream, 1)) return e;
  uint16_t version = FMGETLOADVERSION(stream, CID_HEADER);
  if (!version) return SRVERR_OLDVERSION;
  // If the stream holds no tag 13 record, the field stays 0 and the fix-up takes it as no frame.
  h->frame = nullptr;
  auto *st = static_cast<SRVSTREAM *>(stream);
  // Records with other tags are passed over without an error.
  uint16_t e = SrvStreamReadRecords(st, 0, [&](const SRVRECORD &rec, const uint8_t *data) -> uint16_t {
    return rec.tag == kHeaderRecord ? readHeader(h, data, rec.dataLength, version) : 0;
  });
  if (e) return e;
  // The two tests add up: versions 1 and 2 get both flags, version 3 just the second, version 4
  // and above neither.
  if (version < 3) h->obj.head.classLayoutFlags |= kOldLayout;
  if (version < 4) h->obj.foFlags |= kOldBehaviour;
  return 0;
}

// Turns the stored index into a pointer, and may run once per load: a second run would take the
// pointer for an index.
uint16_t Header_fixup(void *self, void *arg) {
  FORMHEADER *h = HDheader(self);
  if (uint16_t e = headerParent<RS2_FIXUP>(FO_fixup)(self, arg)) return e;
  auto index = reinterpret_cast<uintptr_t>(h->frame);
  // Cleared before the lookup, so that a failure below leaves null and not a small number posing
  // as a pointer.
  h->frame = nullptr;
  if (!index) return 0;
  auto *t = static_cast<FOFIXUPTABLE *>(arg);
  // A missing table gives null here, so a non-zero index without a table fails like a wrong one.
  void *o = t ? FOobjectFromIndex(t->objects, t->count, index) : nullptr;
  if (!o || !FOisKind(o, CID_TABLEFRAME)) return FMERR_READ;
  h->frame = FMobj(o);
  return 0;
}

// Until the new header is linked frameOf gives null for it, and a paint in that state would mark
// it dead.
void *Header_clone(void *self, uint16_t mode, void *target) {
  void *made = headerParent<RS2_CLONE>(FO_clone)(self, mode, target);
  if (made) HDheader(made)->frame = nullptr; // the cloning frame sets it
  return made;
}

// ---- properties ---------------------------------------------------------------------------------

uint16_t setHeight(FORMHEADER *h, void *v) {
  FORMMGR *d = docOf(h);
  if (!d) return FMERR_NOACCESS;
  if (!v) return FMERR_BADVALUE;
  int32_t size[2];
  std::memcpy(size, v, sizeof size);
  if (size[0] < 0 || size[1] < 0) return FMERR_BADVALUE;
  int32_t dw = size[0] - h->obj.head.width, dh = size[1] - h->obj.head.height;
  FORMOBJ *frame = frameOf(h);
  if (dh && frame) {
    // Both fields belong to the form manager and are shared with real mouse input, so they are
    // saved here and restored after the replay.
    uint16_t flags = d->inputFlags, mode = d->trackMode;
    d->inputFlags |= kTrackReplay;
    d->trackMode = TFZ_HEADERBOTTOM;
    repaint(frame, false);
    typedef uint16_t (*TRACK)(void *, uint16_t, const RS2POINT *);
    auto track = ownSlot<TRACK>(frame, FO_trackMouse);
    auto end = ownSlot<TRACK>(frame, FO_endTrack);
    // The drag starts on the bottom edge, midway across. With top 100, height 500 and a new height
    // of 600, it begins at y = 600 and ends at y = 700.
    RS2POINT p{h->obj.head.width / 2, h->obj.head.top + h->obj.head.height};
    if (track) track(frame, kTrackBegin, &p);
    p.y += dh;
    if (end) end(frame, 0, &p);
    if (track) track(frame, kTrackEnd, &p);
    d->inputFlags = flags;
    d->trackMode = mode;
    repaint(frame, false);
  }
  if (!dw) return 0;
  // The height is read again after the replay, so the parent is given the height the frame settled
  // on and not the one asked for.
  int32_t keep[2] = {size[0], h->obj.head.height};
  return headerParent<RS2_SETPROP>(FO_setProperty)(h, FOP_SIZE, 0, keep);
}

uint16_t Header_setProperty(void *self, uint16_t id, uint16_t cat, void *v) {
  FORMHEADER *h = HDheader(self);
  auto parent = headerParent<RS2_SETPROP>(FO_setProperty);
  if (refused(id)) return FMERR_BADPROPERTY;
  switch (id) {
  // Position and properties 51 and 52 can be set on a detached header; an attached one takes its
  // place from the frame and answers FMERR_NOACCESS.
  case FOP_POSITION:
  case 51:
  case 52: return detached(h) ? parent(self, id, cat, v) : uint16_t(FMERR_NOACCESS);
  case FOP_SIZE: return detached(h) ? parent(self, id, cat, v) : setHeight(h, v);
  case RP_FILL:
    if (!v) return FMERR_BADVALUE;
    std::memcpy(&h->fill, v, 4);
    repaint(h, true);
    return 0;
  case RP_FILLTOP:
    if (!v) return FMERR_BADVALUE;
    // Replaces the top byte of the fill and keeps the low 24 bits. With a fill of 0x00FFCC88, the
    // value 0x0102 is cut to 0x02 and gives 0x02FFCC88.
    h->fill = (h->fill & 0x00FFFFFFu) | (uint32_t(*static_cast<const uint16_t *>(v) & 0xFF) << 24);
    repaint(h, true);
    return 0;
  default: return parent(self, id, cat, v);
  }
}

uint16_t Header_getProperty(void *self, uint16_t id, uint16_t cat, void *out) {
  FORMHEADER *h = HDheader(self);
  if (refused(id)) return FMERR_BADPROPERTY;
  if (id == RP_FILL || id == RP_FILLTOP) {
    if (!out) return FMERR_NOTREADABLE;
    if (id == RP_FILL) {
      std::memcpy(out, &h->fill, 4);
    } else {
      // The reverse of the setter: a fill of 0x02FFCC88 reads back as the 16-bit value 2.
      uint16_t w = uint16_t(h->fill >> 24);
      std::memcpy(out, &w, 2);
    }
    return 0;
  }
  return headerParent<RS2_GETPROP>(FO_getProperty)(self, id, cat, out);
}

// ---- painting and the frame's geometry ------------------------------------------------------------

uint16_t Header_draw(void *self, const RS2RECT *rect) {
  FORMHEADER *h = HDheader(self);
  FORMOBJ *frame = frameOf(h);
  if (!frame) {
    // A header whose frame is gone has nothing to head: it goes, after the
    // paint (the container's paint still walks its children).
    h->obj.head.objFlags |= OF_DEAD | OF_DESTROYING;
    if (FORMMGR *d = docOf(h)) d->windowState |= WSF_DEFERREDDELETE;
    return 0;
  }
  // Header_updateLayout reads this flag to decide which of the two objects follows the other, so a
  // paint ends the period in which the header follows the frame.
  h->hdrFlags &= uint16_t(~HDF_FRAMECHANGED);
  RS2RECT area = rect ? *rect : RS2RECT{0, 0, 0, 0};
  if (!rect) Rs2GetObjectFormRect(h, &area);
  // An attached header's fill may not stick out past the frame's sides: a header from 0 to 1000 in
  // a frame from 20 to 900 is filled from 20 to 900. Top and bottom stay as they are.
  if (!detached(h)) {
    RS2RECT f;
    Rs2GetObjectFormRect(frame, &f);
    area.left = std::max(area.left, f.left);
    area.right = std::min(area.right, f.right);
  }
  if (h->fill != FM_TRANSPARENT) {
    FORMTABLE *t = TFtable(frame);
    uint32_t patternColour = 0;
    std::memcpy(&patternColour, t->pattern, 4);
    // With the 3D grid style the pattern byte is replaced by 0, whatever the table holds.
    FILLVALUE fill{patternColour, t->gridStyle == TFG_3D ? uint8_t(0) : t->pattern[4], 0};
    FOBDRAWBOX(h, &area, h->fill, fill, FRAMEVALUE{FS_NONE, FM_TRANSPARENT, 1});
  }
  auto parent = headerParent<FO_DRAW>(FO_draw);
  uint16_t r = parent ? parent(self, rect) : 0;
  // A detached header is outside the frame, so it draws its own part of the grid, from geometry
  // worked out for the header.
  if (detached(h)) {
    TFGRIDGEOMETRY g{};
    TFgridGeometry(frame, h, &g);
    TFdrawGrid(frame, h, &g);
  }
  return r;
}

// Keeps the left and right edges of a detached header and its frame equal in design mode.
// HDF_FRAMECHANGED picks the side that gives way: with the header at 100 to 5000 and the frame at
// 100 to 4000, the header becomes 100 to 4000 if it is set, otherwise the frame becomes 100 to
// 5000.
uint16_t Header_updateLayout(void *self) {
  FORMHEADER *h = HDheader(self);
  auto parent = headerParent<FO_UPDATELAYOUT>(FO_updateLayout);
  uint16_t result = parent ? parent(self) : 0;
  FORMOBJ *frame = frameOf(h);
  FORMMGR *d = docOf(h);
  if (!frame || !detached(h) || !inDesign(d) || (h->hdrFlags & HDF_INSTEP)) return result;
  RS2RECT hr, fr;
  Rs2GetObjectFormRect(h, &hr);
  Rs2GetObjectFormRect(frame, &fr);
  if (hr.left == fr.left && hr.right == fr.right) return result;
  // Setting a rectangle can lead back into this method; the flag makes such an inner call stop at
  // the guard above. It has to be cleared on the way out, or the two would no longer be aligned.
  h->hdrFlags |= HDF_INSTEP;
  FORMTABLE *t = TFtable(frame);
  if (h->hdrFlags & HDF_FRAMECHANGED) {
    // The whole flag word is put back below, so a frame flag changed while the header's rectangle
    // is being set does not survive.
    uint16_t saved = t->frameFlags;
    t->frameFlags |= TFF_INSTEP;
    RS2RECT own, frameRect;
    Rs2GetObjectRect(h, &own);
    Rs2GetObjectRect(frame, &frameRect);
    own.left = frameRect.left;
    own.right = frameRect.right;
    Rs2SetObjectRect(h, &own);
    t->frameFlags = saved;
    result = FMAUTOEMBEDSELF(h, 2, nullptr) ? 0 : result;
  } else {
    RS2RECT own, frameRect;
    Rs2GetObjectRect(h, &own);
    Rs2GetObjectRect(frame, &frameRect);
    // The undo copy has to be taken before the frame's rectangle changes, or undo would hold the
    // new edges.
    if (d->undoList) FMCLONETOUNDOSTACK(d, frame);
    frameRect.left = own.left;
    frameRect.right = own.right;
    Rs2SetObjectRect(frame, &frameRect);
    // Unlike TFF_INSTEP in the other branch, this flag is left set on return.
    t->frameFlags |= TFF_HEADERMOVED;
    result = FMAUTOEMBEDSELF(frame, 2, nullptr) ? 0 : result;
  }
  // While the frame is being resized both repaints are left out.
  if (!(t->frameFlags & TFF_RESIZING)) {
    repaint(h, true);
    repaint(frame, true);
  }
  h->hdrFlags &= uint16_t(~HDF_INSTEP);
  return result;
}

// The frame reacts before the parent class does, and gets the header's former rectangle to compare
// with the present one.
void Header_sizeChanged(void *self, void *old) {
  FORMHEADER *h = HDheader(self);
  if (FORMOBJ *frame = frameOf(h); frame && detached(h))
    TFfollowFrameResize(frame, h, static_cast<const RS2RECT *>(old));
  if (auto parent = headerParent<FO_SIZECHANGED>(FO_sizeChanged)) parent(self, old);
}

uint16_t Header_invalidate(void *self, const RS2RECT *rect) {
  FORMHEADER *h = HDheader(self);
  FORMOBJ *frame = frameOf(h);
  if (frame && detached(h)) {
    uint16_t before = frame->head.objFlags;
    // The two run bits are copied from the header and the frame's other flags kept: a frame with
    // 0x2000 beside a header with 0x4000 ends with 0x4000. The frame is repainted just when this
    // changed something.
    frame->head.objFlags = uint16_t((before & ~kRunBits) | (h->obj.head.objFlags & kRunBits));
    if (before != frame->head.objFlags) repaint(frame, true);
  }
  auto parent = headerParent<RS2_INVALIDATE>(FO_invalidate);
  return parent ? parent(self, rect) : 0;
}

typedef uint16_t (*FO_SHOWOUTLINE)(void *self, uint16_t show);

// The frame's outline is shown or hidden along with a detached header's. The call goes to the slot
// of the frame's parent class, which bypasses the frame's own override.
uint16_t Header_showOutline(void *self, uint16_t show) {
  FORMHEADER *h = HDheader(self);
  FORMOBJ *frame = frameOf(h);
  if (frame && detached(h))
    if (auto frameParent = Rs2ParentSlot<FO_SHOWOUTLINE>(frame->head.cls, FO_showOutline))
      frameParent(frame, show);
  auto parent = headerParent<FO_SHOWOUTLINE>(FO_showOutline);
  return parent ? parent(self, show) : 0;
}

uint16_t Header_canEmbed(void *self, void *object, uint16_t flag) {
  FORMHEADER *h = HDheader(self);
  FORMOBJ *frame = frameOf(h);
  // With flag set, an object that does not fit a column is refused before the parent class is
  // asked.
  if (flag && frame && !TFobjectInColumn(frame, object)) return FMERR_EMBEDTOOBIG;
  auto parent = headerParent<FO_CANEMBED>(FO_canEmbed);
  return parent ? parent(self, object, flag) : 0;
}

void Header_setChildRect(void *self, void *child, const RS2RECT *rect);

uint16_t Header_insertChild(void *self, void *child, uint16_t insert, void *sibling, uint16_t opts) {
  auto parent = headerParent<RS2_INSERTCHILD>(FO_insertChild);
  if (uint16_t e = parent ? parent(self, child, insert, sibling, opts) : 0) return e;
  // After a successful insert the child's own rectangle is set again through Header_setChildRect,
  // which fits it to the column it landed in. Removals skip this, and so does a header with this
  // selection bit set.
  if (insert && child && !(HDheader(self)->obj.selFlags & 0x0080)) {
    RS2RECT r;
    Rs2GetObjectRect(child, &r);
    Header_setChildRect(self, child, &r);
  }
  return 0;
}

// When the column fitting takes the move, delta and rect have been handled there and the parent is
// not called. A delta of zero in both directions is answered with 0x1C, other moves and a null
// delta with 0.
uint16_t Header_placeChild(void *self, void *child, RS2POINT *delta, RS2RECT *rect, uint16_t flag) {
  FORMHEADER *h = HDheader(self);
  FORMOBJ *frame = frameOf(h);
  if (frame && FOresizeRegionChildren(h, frame, child, delta, rect, nullptr))
    return delta && delta->x == 0 && delta->y == 0 ? uint16_t(0x1C) : uint16_t(0);
  auto parent = headerParent<RS2_PLACECHILD>(FO_placeChild);
  return parent ? parent(self, child, delta, rect, flag) : 0;
}

void Header_setChildRect(void *self, void *child, const RS2RECT *rect) {
  FORMHEADER *h = HDheader(self);
  FORMOBJ *frame = frameOf(h);
  FORMMGR *d = docOf(h);
  if (frame && rect && d && !(d->captureFlags & CF_PROVISIONALRECT)) {
    // The fitting works on a copy, since FOstretchRegion needs both the fitted and the requested
    // rectangle, and the parent's fallback below has to get the request unchanged.
    RS2RECT target = *rect;
    RS2POINT delta{0, 0};
    if (FOresizeRegionChildren(h, frame, child, &delta, &target, nullptr) &&
        !(TFtable(frame)->frameFlags & 0x8000)) {
      FOstretchRegion(h, frame, child, &target, rect);
      return;
    }
  }
  if (auto parent = headerParent<RS2_SETCHILDRECT>(FO_setChildRect)) parent(self, child, rect);
}

// Sideways scrolling of a detached header moves the frame too, so the headings stay over their
// columns. Code 0x800A is passed on; 0x000A, without the horizontal bit, is not. The frame is
// scrolled through its parent class's slot, not its own override.
uint16_t Header_scroll(void *self, uint16_t code, int32_t x, int32_t y, uint16_t state) {
  FORMHEADER *h = HDheader(self);
  FORMOBJ *frame = frameOf(h);
  uint16_t kind = code & 0x000F;
  if (frame && detached(h) && (code & kHorizontal) && (kind == kScrollBy || kind == kScrollTo)) {
    if (auto select = ownSlot<FO_SELECT>(frame, FO_select)) select(frame, 0);
    if (auto scroll = Rs2ParentSlot<RS2_SCROLL>(frame->head.cls, FO_scroll)) scroll(frame, code, x, y, state);
  }
  auto parent = headerParent<RS2_SCROLL>(FO_scroll);
  return parent ? parent(self, code, x, y, state) : 0;
}

// Widens the request to the whole column, plus a gap on both sides, so a label is not shown with
// its column cut off. The left edge alone picks the column; top and bottom come from the request.
uint16_t Header_makeVisible(void *self, const RS2RECT *rect, RS2RECT *device) {
  FORMHEADER *h = HDheader(self);
  FORMOBJ *frame = frameOf(h);
  auto parent = headerParent<FO_MAKEVISIBLE>(FO_makeVisible);
  if (!frame || !rect) return parent ? parent(self, rect, device) : 0;
  RS2RECT column{0, 0, 0, 0};
  TFcolumnAtX(frame, rect->left + h->obj.head.rs2Values[0], &column);
  column.left -= HD_COLUMNGAP;
  column.right += HD_COLUMNGAP;
  column.top = rect->top;
  column.bottom = rect->bottom;
  return parent ? parent(self, &column, device) : 0;
}

void *Header_hitTestZone(void *self, const RS2POINT *p, uint16_t *zone) {
  auto parent = headerParent<FO_HITZONE>(FO_hitTestZone);
  void *hit = parent ? parent(self, p, zone) : nullptr;
  // On an attached header a hit on its edges counts as one on its body, so the edge zones are not
  // offered for dragging. Hits on children keep their zone.
  if (hit == self && !detached(HDheader(self)) && zone) *zone = ZONE_BODY;
  return hit;
}

// Zones 2-4 keep the top 75 twips above the highest label; 6-8 the bottom 75 below the lowest.
void limitToChildren(FORMHEADER *h, uint16_t zone, RS2POINT *delta, RS2RECT *out) {
  // The starting values act as bounds for a header without low or high labels. With height 500 and
  // one label from 200 to 400, highest becomes 200 and lowest 400.
  int32_t height = h->obj.head.height, highest = height - HD_GAP, lowest = HD_GAP;
  for (RS2OBJECT *c = h->obj.head.firstChild; c; c = c->next) {
    highest = std::min(highest, c->top);
    lowest = std::max(lowest, c->top + c->height);
  }
  int32_t h2 = out->bottom - out->top;
  if (zone >= ZONE_TOPLEFT && zone <= ZONE_TOPRIGHT) {
    // For that label the least height is 500 - (200 - 75) = 375. A drag to 300 is 75 short, so the
    // top edge goes back up by 75 and the delta with it; the bottom edge stays put.
    int32_t least = h->obj.head.firstChild ? height - (highest - HD_GAP) : HD_MINHEIGHT;
    if (h2 < least) {
      int32_t fix = least - h2;
      out->top -= fix;
      if (delta) delta->y -= fix;
    }
  } else if (zone >= ZONE_BOTTOMRIGHT && zone <= ZONE_BOTTOMLEFT) {
    // The same label needs 400 + 75 = 475 when the bottom is dragged. An empty header needs twice
    // the gap or HD_MINHEIGHT, whichever is more.
    int32_t least = (h->obj.head.firstChild ? lowest : HD_GAP) + HD_GAP;
    if (!h->obj.head.firstChild) least = std::max(least, int32_t(HD_MINHEIGHT));
    if (h2 < least) {
      int32_t fix = least - h2;
      out->bottom += fix;
      if (delta) delta->y += fix;
    }
  }
}

// Limits are applied in turn: parent, frame, labels. The labels come last because the earlier
// steps may still change the rectangle.
uint16_t Header_dragRect(void *self, uint16_t zone, RS2POINT *delta, RS2RECT *out) {
  FORMHEADER *h = HDheader(self);
  FORMOBJ *frame = frameOf(h);
  auto parent = headerParent<FO_DRAGRECT>(FO_dragRect);
  uint16_t answer = parent ? parent(self, zone, delta, out) : 0;
  if (frame) answer = TFlimitDrag(frame, h, zone, answer, delta, out);
  if (zone == ZONE_BODY || !delta || !out) return answer;
  limitToChildren(h, zone, delta, out);
  // If the limits brought the height back to the present one, these two bits of the answer are
  // dropped.
  if (out->bottom - out->top == h->obj.head.height) answer &= uint16_t(~(0x0004 | 0x0008));
  return answer;
}

// Makes the output copy as a band of the frame. The header does not continue, so next is set to
// null and the band's own continuation is discarded. On an error copy is left unwritten; with no
// error it may still be null.
uint16_t Header_instantiate(void *self, FOLAYOUTENTRY *cont, int32_t available, int32_t x, int32_t y,
                            void *container, void **copy, FOLAYOUTENTRY **next) {
  FORMHEADER *h = HDheader(self);
  FORMOBJ *frame = frameOf(h);
  if (next) *next = nullptr;
  if (!frame) {
    auto parent = headerParent<FO_INSTANTIATE>(FO_instantiate);
    return parent ? parent(self, cont, available, x, y, container, copy, next) : 0;
  }
  // The flags are changed on the source header, and before the band is made, so that the band is
  // built with them.
  uint16_t fit = frame->head.layoutFlags & kFitWidth;
  h->obj.head.layoutFlags = uint16_t((h->obj.head.layoutFlags & ~kFitWidth) | fit);
  if (!detached(h)) h->obj.foFlags &= uint16_t(~kAttachedOutputOff);
  void *made = nullptr, *contOut = nullptr;
  const int32_t position[2] = {x, y};
  if (uint16_t e = TFinstantiateBand(frame, self, available, position, 1, container, &made, &contOut))
    return e;
  if (copy) *copy = made;
  if (!made) return 0;
  if (detached(h)) {
    // A detached copy points to the source frame and is shifted sideways as a whole, keeping its
    // width: with its left at 300 and a wanted 500, it moves by 200.
    HDheader(made)->frame = frame;
    int32_t at = TFbandOutputX(frame, h, made);
    RS2RECT r;
    Rs2GetObjectRect(made, &r);
    Rs2OffsetRect(&r, at - r.left, 0);
    Rs2SetObjectRect(made, &r);
  } else {
    // An attached copy belongs to the copied frame it was placed in; the source frame is the
    // fallback when the container is no TableFrame.
    HDheader(made)->frame = container && FOisKind(container, CID_TABLEFRAME) ? FMobj(container) : frame;
  }
  return 0;
}

// A header's prototype lives inside a TableFrame's prototype, taken from the header's own frame or
// else from the form manager. The first Header child found there is used; if there is none, one is
// made from this header, and the parent's answer is the last resort.
void *Header_getPrototype(void *self) {
  FORMHEADER *h = HDheader(self);
  FORMOBJ *frame = frameOf(h);
  FORMMGR *d = docOf(h);
  void *proto = nullptr;
  if (frame) {
    auto get = ownSlot<FO_GETPROTO>(frame, FO_getPrototype);
    proto = get ? get(frame) : nullptr;
  } else if (d) {
    proto = FMGETPROTO(d, &TableFrameClass);
  }
  if (proto) {
    for (RS2OBJECT *c = Rs2Head(proto)->firstChild; c; c = c->next)
      if (FOisKind(c, CID_HEADER)) return c;
    if (void *made = FMCREATEEMBEDPROTO(proto, self)) return made;
  }
  auto parent = headerParent<FO_GETPROTO>(FO_getPrototype);
  return parent ? parent(self) : nullptr;
}

// This and Header_attach replace the parent's versions and do nothing, so the parent's work for
// these two slots is not run for a header.
uint16_t Header_clipboard(void *, uint16_t *, uint16_t) { return 0; }
uint16_t Header_attach(void *, void *) { return 0; }

// RP_FILLTOP points three bytes into the fill, which on little-endian Windows is the top byte, the
// same one the setter and getter reach by shifting 24 bits.
const PROPDESC kProps[] = {
    {RP_FILL, uint16_t(offsetof(FORMHEADER, fill)), nullptr, 7, 0x03},
    {RP_FILLTOP, uint16_t(offsetof(FORMHEADER, fill) + 3), nullptr, 3, 0x03},
    {51, uint16_t(offsetof(FORMHEADER, obj.head.layoutFlags)), nullptr, 0x23, 0x03},
    {52, uint16_t(offsetof(FORMHEADER, obj.head.layoutFlags)), nullptr, 0x23, 0x03},
    {55, uint16_t(offsetof(FORMHEADER, obj.head.layoutFlags)), nullptr, 0x23, 0x03},
    {RP_STATE, uint16_t(offsetof(FORMHEADER, obj.head.objFlags)), nullptr, 3, 0x03},
};

// The constructor of the one static instance fills in the class table before main runs. Order
// between source files is not fixed, so static constructors elsewhere cannot count on these slots
// being set.
struct HeaderSlots {
  HeaderSlots() {
    OBJCLASS &c = HeaderClass;
    c.instanceSize = sizeof(FORMHEADER);
    c.props = kProps;
    c.propCount = uint16_t(sizeof kProps / sizeof kProps[0]);
    c.slots[FO_create] = P(Header_create);
    c.slots[FO_destroy] = P(Header_destroy);
    c.slots[FO_load] = P(Header_load);
    c.slots[FO_fixup] = P(Header_fixup);
    c.slots[FO_save] = P(Header_save);
    c.slots[FO_clone] = P(Header_clone);
    c.slots[FO_draw] = P(Header_draw);
    c.slots[FO_updateLayout] = P(Header_updateLayout);
    c.slots[FO_sizeChanged] = P(Header_sizeChanged);
    c.slots[FO_setProperty] = P(Header_setProperty);
    c.slots[FO_getProperty] = P(Header_getProperty);
    c.slots[FO_invalidate] = P(Header_invalidate);
    c.slots[FO_clipboard] = P(Header_clipboard);
    c.slots[FO_showOutline] = P(Header_showOutline);
    c.slots[FO_canEmbed] = P(Header_canEmbed);
    c.slots[FO_insertChild] = P(Header_insertChild);
    c.slots[FO_placeChild] = P(Header_placeChild);
    c.slots[FO_setChildRect] = P(Header_setChildRect);
    c.slots[FO_scroll] = P(Header_scroll);
    c.slots[FO_makeVisible] = P(Header_makeVisible);
    c.slots[FO_hitTestZone] = P(Header_hitTestZone);
    c.slots[FO_dragRect] = P(Header_dragRect);
    c.slots[FO_instantiate] = P(Header_instantiate);
    c.slots[FO_attachToDocument] = P(Header_attach);
    c.slots[FO_getPrototype] = P(Header_getPrototype);
  }
} g_headerSlots;

} // namespace
