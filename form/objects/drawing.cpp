// Drawing services of every object class: the light-grey design outline,
// the eight XOR selection handles, the painter of a filled and framed box,
// the inner box a frame leaves free, the checks that a frame change leaves
// the object usable, the run-mode highlight, making an object visible and
// the device kind of an object's document, and the names and equality of
// field references (two formulas are equal only with the same text).
//
// Rectangles come in twips in form coordinates and go to the document's DC
// in device pixels through the object system's mapping. Every GDI object
// made here is deleted before the call returns; handles and outlines never
// fail. A frame check refuses (answers 0) a frame that leaves no inner
// space, pushes children out of the object or makes a patterned line
// thicker than one device pixel (5 twips on paper).
#include "cvwform.h"
#include "fieldref.h"
#include "fmobject.h"
#include "fmservices.h"

#include <srv.h>
#include <windows.h>

#include <algorithm>
#include <cstring>

namespace {

bool isDesign(const FORMMGR *d) { return d && (d->docFlags & DF_DESIGNMODE); }
bool forDevice(const FORMMGR *d) { return d && (d->objectFlags & DOF_OUTPUTDEVICE); }
bool screenDoc(const FORMMGR *d) { return d && (d->viewFlags[0] & VF_SCREEN); }

// A twips rectangle of the document in device pixels.
void toDevice(FORMMGR *d, const RS2RECT &r, int32_t out[4]) {
  // The four numbers are two points, the corners, which is why the mapping is asked for a count of
  // 2.
  int32_t in[4] = {r.left, r.top, r.right, r.bottom};
  Rs2FormToDevice(d, out, in, 2);
}
void toForm(FORMMGR *d, const int32_t in[4], RS2RECT &r) {
  int32_t out[4];
  Rs2DeviceToForm(d, out, in, 2);
  r = {out[0], out[1], out[2], out[3]};
}
// A thickness in device pixels, at least one.
int32_t deviceThickness(FORMMGR *d, int32_t twips, bool *raised = nullptr) {
  int32_t in[2] = {twips, twips}, out[2];
  Rs2FormToDevice(d, out, in, 1);
  // A thin line can round to zero pixels and would vanish. The raised flag is only ever set, never
  // cleared, so the caller must start it at false.
  if (out[0] <= 0) {
    out[0] = 1;
    if (raised) *raised = true;
  }
  return out[0];
}

// The DC of a document for the length of one drawing call.
class DocDC {
 public:
  explicit DocDC(FORMMGR *d) : d_(d), dc_(d ? FMGETDC(d) : 0) {}
  // Runs on every way out of the drawing functions, so their early returns need no release of
  // their own. A DC that was never obtained is not released.
  ~DocDC() {
    if (dc_) FMRELEASEDC(d_);
  }
  HDC get() const { return reinterpret_cast<HDC>(dc_); }
  uintptr_t raw() const { return dc_; }

 private:
  FORMMGR *d_;
  uintptr_t dc_;
};

// The property decides what c points to: a whole frame value, a uint8_t style or an int16_t
// thickness. A pointer of the wrong type would be misread. Other properties and a null c leave the
// value as it was.
FRAMEVALUE candidateFrame(const FRAMEVALUE &v, uint16_t prop, const void *c) {
  FRAMEVALUE n = v;
  if (!c) return n;
  switch (prop) {
  case FOPROP_ELLIPSEFRAME:
  case FOPROP_FRAME: n = *static_cast<const FRAMEVALUE *>(c); break;
  case FOPROP_FRAMESTYLE:
  case FOPROP_LINESTYLE: n.style = *static_cast<const uint8_t *>(c); break;
  case FOPROP_FRAMETHICKNESS: n.thickness = *static_cast<const int16_t *>(c); break;
  default: break;
  }
  return n;
}

bool patterned(uint8_t style) { return style >= FS_PATTERNFIRST && style <= FS_PATTERNLAST; }

} // namespace

FMAPI uint16_t FOBGETDEVICE(void *object) {
  FORMMGR *d = FOdocumentOf(object);
  if (!d) return FODEV_NONE;
  return screenDoc(d) ? FODEV_SCREEN : FODEV_PRINTER;
}

int32_t FOpatternLimit(void *object) {
  if (FOBGETDEVICE(object) == FODEV_PRINTER) return FO_PRINTER_PATTERN_LIMIT;
  // Twips in one screen pixel: 1440 twips per inch at 96 pixels per inch give 15. The lower bound
  // of 1 avoids a division by zero.
  return 1440 / std::max(1, SrvScreenPixelsPerInch());
}

// Draws only in design mode with outlines switched on, and never on an output device. The answer 1
// means the outline was drawn.
FMAPI uint16_t FOBFRAMEOBJECT(void *object, const RS2RECT *rect) {
  FORMMGR *d = FOdocumentOf(object);
  if (!d || !rect || !(d->viewFlags[0] & VF_OUTLINES) || !isDesign(d) || forDevice(d)) return 0;
  DocDC dc(d);
  if (!dc.raw()) return 0;
  int32_t r[4];
  toDevice(d, *rect, r);
  RECT gr{r[0], r[1], r[2], r[3]};
  HBRUSH b = CreateSolidBrush(FM_OUTLINE_RGB);
  FrameRect(dc.get(), &gr, b);
  DeleteObject(b);
  return 1;
}

// Inverts the pixels under the handles, so a second call at the same place removes them again.
// Both calls must see the same rectangle and grab size, or traces remain.
FMAPI void FOBDRAWNIBS(void *object) {
  FORMOBJ *o = FMobj(object);
  if (o->selFlags & (SEL_CURRENT | SEL_NOHANDLES)) return;
  FORMMGR *d = FOdocumentOf(o);
  if (!d) return;
  DocDC dc(d);
  if (!dc.raw()) return;
  RS2RECT fr;
  Rs2GetObjectFormRect(o, &fr);
  int32_t D[4];
  toDevice(d, fr, D);
  int32_t W = D[2] - D[0], H = D[3] - D[1];
  int32_t g = FMgrabSize(d);
  int32_t in[2] = {g, g}, sz[2];
  Rs2FormToDevice(d, sz, in, 1);
  int32_t w = std::max(1, sz[0]), h = std::max(1, sz[1]);
  int32_t hw = w >> 1, hh = h >> 1;
  // Shifted by half a handle, so each handle is centred on its point of the outline.
  int32_t x = D[0] - hw, y = D[1] - hh;
  // Steps from the top left corner clockwise to the middle of the left side. Halves are added
  // twice, so an odd width of 101 puts the right handles at 100.
  const int32_t steps[7][2] = {{W >> 1, 0},    {W >> 1, 0},    {0, H >> 1},   {0, H >> 1},
                               {-(W >> 1), 0}, {-(W >> 1), 0}, {0, -(H >> 1)}};
  PatBlt(dc.get(), x, y, w, h, DSTINVERT);
  for (const auto &s : steps) {
    x += s[0], y += s[1];
    PatBlt(dc.get(), x, y, w, h, DSTINVERT);
  }
  if (o->foFlags & FOF_TEXTINPUT) {
    SrvInvertRect(dc.raw(), D);
    int32_t outer[4] = {D[0] - hw, D[1] - hh, 0, 0};
    // Uses the same halved steps as the handles, so the outer rectangle ends exactly at the far
    // edge of the last ones, also for odd sizes.
    outer[2] = outer[0] + 2 * (W >> 1) + w;
    outer[3] = outer[1] + 2 * (H >> 1) + h;
    SrvInvertRect(dc.raw(), outer);
  }
}

FMAPI uint16_t FOBDRAWBOX(void *object, const RS2RECT *rect, uint32_t background, FILLVALUE fill,
                          FRAMEVALUE frame) {
  FORMOBJ *o = FMobj(object);
  bool transparent = background == FM_TRANSPARENT;
  bool noFill = fill.colour == FM_NOCOLOUR || fill.pattern == 0;
  bool noFrame = frame.colour == FM_NOCOLOUR || frame.style == FS_NONE || frame.thickness == 0;
  // Nothing visible would be painted, so the object is marked as needing its outline and the
  // answer is 0. The flag is settled before rect and document are checked and is therefore current
  // even when nothing can be drawn.
  if (transparent && noFill && noFrame) {
    o->foFlags |= FOF_OUTLINE;
    return 0;
  }
  o->foFlags &= ~FOF_OUTLINE;
  FORMMGR *d = FOdocumentOf(o);
  if (!rect || !d) return 1;
  DocDC dc(d);
  if (!dc.raw()) return 1;
  SRVFRAME f{frame.style, frame.colour, static_cast<int16_t>(deviceThickness(d, frame.thickness))};
  int32_t r[4];
  toDevice(d, *rect, r);
  if (forDevice(d)) {
    if (SrvOutputDeviceKind(reinterpret_cast<HWND>(d->hostWindow)) == FODEV_PRINTER) {
      // fill and background are passed by value, so the adjustments for the output device stay
      // within this call.
      if (transparent && (fill.pattern & 0x03)) background = FM_NOCOLOUR;
    } else {
      int32_t info[2];
      // When the device gives its information and either value is 150 or less, the pattern gets
      // the extra bit 0x80.
      if (SrvOutputDeviceInfo(reinterpret_cast<HWND>(d->hostWindow), info) != SRVERR_NODEVICEINFO &&
          (info[0] <= 150 || info[1] <= 150))
        fill.pattern |= 0x80;
    }
  }
  SrvDrawFrame(dc.raw(), r, background, SRVFILL{fill.colour, fill.pattern, fill.extra}, f);
  return 1;
}

// Replaces rect by the space inside the frame, computed in device pixels and mapped back. The
// answer is 1 when the thickness had to be raised to one pixel.
FMAPI uint16_t FOBINNERBOXDRAWN(void *object, RS2RECT *rect, FRAMEVALUE frame) {
  FORMMGR *d = FOdocumentOf(object);
  if (!d || !rect) return 0;
  bool raised = false;
  int32_t t = deviceThickness(d, frame.thickness, &raised);
  int32_t r[4];
  toDevice(d, *rect, r);
  if ((d->dataModeFlags & 0x0004) && frame.style != FS_NONE) {
    RS2RECT back;
    toForm(d, r, back);
    // Rounding to pixels can make the box larger than the rectangle asked for. Each side that lies
    // outside after mapping back is pulled in by one pixel before the frame is taken off.
    if (!Rs2RectContainsRect(rect, &back)) {
      if (rect->left > back.left) ++r[0];
      if (rect->top > back.top) ++r[1];
      if (rect->right < back.right) --r[2];
      if (rect->bottom < back.bottom) --r[3];
    }
  }
  SrvAdjustFrameRect(r, frame.style, static_cast<int16_t>(t));
  toForm(d, r, *rect);
  return raised ? 1 : 0;
}

FMAPI uint16_t FOBINNERBOX(void *object, RS2RECT *rect, FRAMEVALUE frame) {
  return FOBINNERBOXDRAWN(object, rect, frame);
}

// Only patterned styles have a limit: with 15 twips per screen pixel, 15 passes and 16 is refused.
// The test uses the frame as it would be after the change, so a new style is checked against the
// old thickness.
int FOframeThicknessFits(void *object, const FRAMEVALUE *current, uint16_t prop, const void *candidate) {
  if (!current) return 1;
  FRAMEVALUE n = candidateFrame(*current, prop, candidate);
  return patterned(n.style) && n.thickness > FOpatternLimit(object) ? 0 : 1;
}

int FOsetFrameProperty(void *object, const FRAMEVALUE *current, uint16_t prop, const void *candidate,
                       uint16_t flags) {
  RS2OBJECT *o = Rs2Head(object);
  // A detached object accepts any frame, and its children are not moved.
  if (o->objFlags & OF_DETACHED) return 1;
  if (prop == FOPROP_FRAMECOLOUR || !current) return 1;
  FRAMEVALUE n = candidateFrame(*current, prop, candidate);
  // Starting from an empty rectangle, the inner box yields the frame's insets: positive at left
  // and top, negative at right and bottom. That is why nr and nb below change sign.
  RS2RECT in = {0, 0, 0, 0}, iv = {0, 0, 0, 0};
  FOBINNERBOX(object, &in, n);
  FOBINNERBOX(object, &iv, *current);
  int32_t dl = in.left - iv.left, dt = in.top - iv.top;
  int32_t nl = in.left, nt = in.top, nr = -in.right, nb = -in.bottom;
  if (flags & FOFRAME_CHECK) {
    if ((o->classLayoutFlags & 0x0080) && o->firstChild) {
      RS2RECT ext;
      FOchildrenExtent(object, nullptr, &ext);
      // The children move by the change at the left and must still clear the new right side. With
      // an extent of 900, a shift of 15 and an inset of 30, a width of 940 is refused because 945
      // is needed.
      if (int64_t(ext.right) + dl + nr > o->width || int64_t(ext.bottom) + dt + nb > o->height) return 0;
    } else if (int64_t(o->width) - nl - nr <= 0 || int64_t(o->height) - nt - nb <= 0) {
      return 0;
    }
    if (!FOframeThicknessFits(object, current, prop, candidate)) return 0;
  }
  // Children follow the inner corner and keep their distance from the frame. A failed check has
  // already returned, so a call with both flags moves nothing when it refuses.
  if ((flags & FOFRAME_APPLY) && (dl || dt)) {
    RS2POINT delta{dl, dt};
    FOremoveChildrenIn(object, nullptr, &delta);
  }
  return 1;
}

FMAPI void FOBCHECKFRAMEVALUES(void *object, const FRAMEVALUE *current, uint16_t prop, FRAMECHOICE *choices,
                               uint16_t mode) {
  if (!choices) return;
  bool detached = Rs2Head(object)->objFlags & OF_DETACHED;
  for (FRAMECHOICE *c = choices; c->id != FRAMECHOICE_END; ++c) {
    const void *cand = &c->value;
    // The pointer has to match what candidateFrame reads for this property: the single member
    // here, the whole value otherwise.
    if (prop == FOPROP_FRAMESTYLE || prop == FOPROP_LINESTYLE) cand = &c->value.style;
    if (prop == FOPROP_FRAMETHICKNESS) cand = &c->value.thickness;
    // A non-zero mode tests the pattern limit alone; mode 0 runs the full check, including space
    // and children, without applying anything.
    bool ok = detached || (mode ? FOframeThicknessFits(object, current, prop, cand)
                                : FOsetFrameProperty(object, current, prop, cand, FOFRAME_CHECK));
    if (!detached && prop == FOPROP_FRAMETHICKNESS && current) {
      // Without a frame style a thickness has no meaning, so every thickness is refused.
      if (current->style == FS_NONE) ok = false;
      if (patterned(current->style) && current->thickness <= FOpatternLimit(object)) ok = false;
    }
    // The bit is cleared as well as set, so the same list can be checked again after the frame has
    // changed.
    c->flags = static_cast<uint16_t>(ok ? c->flags & ~FRAMECHOICE_REFUSED : c->flags | FRAMECHOICE_REFUSED);
  }
}

uint16_t FOmakeVisible(void *object) {
  RS2OBJECT *o = Rs2Head(object);
  auto show = Rs2Slot<FO_MAKEVISIBLE>(o->cls, FO_makeVisible);
  if (!show) return 0;
  // The whole object in its own coordinates, with its top left corner at 0,0.
  RS2RECT r{0, 0, o->width, o->height}, device{0, 0, 0, 0};
  return show(object, &r, &device);
}

void FOinvertHighlight(void *object, const RS2RECT *rect) {
  FORMMGR *d = FOdocumentOf(object);
  // Uses the DC the document already holds and does not fetch one, so outside a drawing phase the
  // call does nothing.
  if (!d || !rect || !d->dc) return;
  RS2RECT r = *rect;
  bool window = !(d->objectFlags & 0x0003);
  if (window) {
    RS2RECT visible, inner;
    Rs2GetObjectVisibleRect(object, &visible);
    Rs2GetObjectFormRect(object, &inner);
    if (auto get = Rs2Slot<FO_GETINNERRECT>(Rs2Head(object)->cls, FO_getInnerRect)) {
      RS2RECT ins{0, 0, 0, 0};
      get(object, &ins);
      // The class is given an empty rectangle and answers with insets, which are added to all four
      // sides of the form rectangle.
      inner.left += ins.left, inner.top += ins.top, inner.right += ins.right, inner.bottom += ins.bottom;
    }
    if (!Rs2IntersectRect(&r, &r, &visible) || !Rs2IntersectRect(&r, &r, &inner)) return;
    // Children lie in the highlighted part, so the area is passed to the form's extent slot
    // instead of being inverted here, with a height of at least 45 twips.
    if (Rs2HitTestChildren(d, object, &r)) {
      if (r.bottom - r.top < 45) r.bottom = r.top + 45;
      if (auto ext = Rs2Slot<RS2_SETEXTENT>(d->head.cls, SLOT_Form_setExtent)) ext(d, nullptr, &r, 1);
      return;
    }
  }
  int32_t dr[4];
  toDevice(d, r, dr);
  // Keeps the rectangle at least one pixel in each direction, so a very thin area remains visible.
  if (dr[2] <= dr[0]) dr[2] = dr[0] + 1;
  if (dr[3] <= dr[1]) dr[3] = dr[1] + 1;
  HDC dc = reinterpret_cast<HDC>(d->dc);
  RECT gr{dr[0], dr[1], dr[2], dr[3]};
  if (!window) {
    InvertRect(dc, &gr);
    return;
  }
  HRGN area = CreateRectRgnIndirect(&gr), pending = CreateRectRgn(0, 0, 0, 0);
  GetUpdateRgn(reinterpret_cast<HWND>(d->window), pending, FALSE);
  // Areas still waiting for a repaint are left out, because their pixels are about to be redrawn.
  // Inverting them now would work on outdated content.
  if (CombineRgn(area, area, pending, RGN_DIFF) != NULLREGION) InvertRgn(dc, area);
  DeleteObject(area);
  DeleteObject(pending);
}

// ---- field references ------------------------------------------------------------

FMAPI uint16_t FOBFIELDNAME(const FIELDREF *ref, char *buffer) {
  if (!buffer) return SRVERR_FAILED;
  // Emptied first, so a null reference or a lookup that writes nothing leaves an empty string and
  // is reported as a failure. The buffer must hold 256 characters.
  buffer[0] = 0;
  if (ref) FMfieldRefDisplayName(ref, buffer, 256, FR_NAME_SUMMARY | FR_NAME_SPECIAL | FR_NAME_TABLE);
  return buffer[0] ? 0 : SRVERR_FAILED;
}

FMAPI uint16_t FOBFIELDEQUAL(const FIELDREF *a, const FIELDREF *b) {
  // Two null references are equal; a null and a real one are not.
  if (!a || !b) return a == b;
  if (a->kind != b->kind) return 0;
  switch (a->kind) {
  case FR_FIELD: return a->link == b->link && a->summaryOp == b->summaryOp && a->field == b->field;
  case FR_SPECIAL: return a->special == b->special;
  case FR_FORMULA:
    // Two formulas are the same only with the same text.
    return std::strcmp(a->formula ? a->formula : "", b->formula ? b->formula : "") == 0;
  // Kinds without further data are equal as soon as the kind matches.
  default: return 1;
  }
}
