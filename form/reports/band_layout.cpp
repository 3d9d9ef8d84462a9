// The geometry of bands in design mode: label strips (210 twips; a header
// band's at its top, a footer's at its bottom, the record band one at
// each), restacking (each band's top is the sum of the heights above it),
// growth of a band around a child, the placement of a child inside a band
// (the printable width, page breaks), hit zones, dragging and resizing a
// band, and the selection of band pairs.
//
// Restacking walks the document's top-level bands once: O(bands). A
// child never straddles a page break: moving it across one stops it at
// the break.
#include "fmreport.h"

#include "fmdesign.h"
#include "fmwindow.h"

#include <windows.h>
#include "fmneighbours.h"
#include "fmservices.h"

#include <algorithm>

namespace {

// Looks up the handler that BandClass inherits for a slot. The overrides below chain through it,
// because the band's own slots hold the overrides themselves once g_install has run.
template <class F> F parent(int slot) { return Rs2ParentSlot<F>(&BandClass, slot); }
FMBAND *bd(void *o) { return static_cast<FMBAND *>(o); }
FORMMGR *docOf(const void *o) { return FOdocumentOf(o); }

enum : uint16_t {
  DS_BANDSIZING = 0x0080, // the band itself is being moved or resized by its container
  CH_RECT = 0x04,
  CH_DELTA = 0x08,
  CH_VERTICAL = 0x10,
  CH_ASKDOCUMENT = 0x02,
  HANDLE_SIZE = 90, // twips of a selection handle
};

bool reportDesign(const FORMMGR *d) {
  return d && (d->docFlags & DF_DESIGNMODE) && (d->docFlags & DF_REPORT);
}

// Applies a rectangle to a child through the base class's child-rectangle method.
void baseSetRect(void *container, void *child, const RS2RECT &r) {
  // Going to the inherited slot directly bypasses Band_setChildRect, so moving a child this way
  // cannot make the band grow.
  Rs2ParentSlot<RS2_SETCHILDRECT>(&BandClass, FO_setChildRect)(container, child, &r);
}

// The old rectangle is taken by value, so the handler gets the address of a private copy and not
// of the caller's variable.
void sizeChanged(void *o, RS2RECT old) {
  if (auto s = Rs2Slot<FO_SIZECHANGED>(Rs2Head(o)->cls, FO_sizeChanged)) s(o, &old);
}

bool isBreak(const void *o) { return FOisKind(o, CID_PAGEBREAK); }

} // namespace

// ---- strips, stacking, growth ----------------------------------------------------------------------

uint32_t TOGGLEBANDLABLES(FORMMGR *d) {
  if (!d) return 0;
  bool wasShown = d->docFlags & DF_BANDLABELS;
  d->docFlags ^= DF_BANDLABELS;
  uint16_t savedObj = d->objectFlags, savedDesign = d->designState;
  // With this flag set, Band_sizeChanged does not restack after each band. The tops are stale
  // during the loop and are put right by the one RMstackBands call below, which is why the flag is
  // restored after that call.
  d->objectFlags |= DOF_RESTACKING;
  d->designState |= DS_NOAUTOEMBED;
  for (RS2OBJECT *o = d->head.firstChild; o; o = o->next) {
    if (!RMisBand(o) || (bd(o)->bandFlags & BNF_RUNBAND)) continue;
    FMBAND *b = bd(o);
    RS2RECT old;
    Rs2GetObjectRect(b, &old);
    // A record band of height 1000 becomes 1420 when labels appear, with 210 for each of its two
    // strips, while its children move down by 210 for the top one alone. A footer's children stay
    // where they are, since its strip lies below them.
    int32_t strip = b->kind == BAND_KIND_RECORD ? 2 * BAND_LABEL_STRIP : BAND_LABEL_STRIP;
    o->height = wasShown ? std::max<int32_t>(0, o->height - strip) : o->height + strip;
    if ((b->bandFlags & BNF_HEADER) || b->kind == BAND_KIND_RECORD) RMshiftBandChildren(b, wasShown ? 1 : 0);
    sizeChanged(b, old);
  }
  d->designState = savedDesign;
  RMstackBands(d);
  d->objectFlags = savedObj;
  return 0;
}

// Moves the children out of the way of the top strip, or back up when hide is set. Tops are
// clamped at 0, so hiding puts a child at 100 to 0 and not to -110. The bottom is recomputed from
// the height, so the clamp does not shrink the child.
void RMshiftBandChildren(FMBAND *band, uint16_t hide) {
  int32_t dy = hide ? -BAND_LABEL_STRIP : BAND_LABEL_STRIP;
  for (RS2OBJECT *c = band->obj.head.firstChild; c; c = c->next) {
    RS2RECT r;
    Rs2GetObjectRect(c, &r);
    r.top = std::max<int32_t>(0, r.top + dy);
    r.bottom = r.top + c->height;
    baseSetRect(band, c, r);
  }
}

// Heights of 500, 300 and 800 give tops of 0, 500 and 800 and a document extent of 1600. Top-level
// objects that are not bands are passed over and take no space. The flags are saved and restored,
// so a caller that already set DOF_RESTACKING keeps it.
void RMstackBands(FORMMGR *d) {
  if (!d) return;
  uint16_t saved = d->objectFlags;
  d->objectFlags |= DOF_RESTACKING;
  int32_t y = 0;
  for (RS2OBJECT *o = d->head.firstChild; o; o = o->next) {
    if (!RMisBand(o)) continue;
    if (o->top != y) {
      RS2RECT old;
      Rs2GetObjectRect(o, &old);
      // The invalidation comes before the new top is stored, so that it applies to the area the
      // band is leaving.
      Rs2InvalidateObject(o, 0, 0);
      o->top = y;
      sizeChanged(o, old);
    }
    y += o->height;
  }
  d->head.extentH = y;
  d->objectFlags = saved;
  if (static_cast<int16_t>(d->zoom) > 2 && d->dc) FMZOOM(d, static_cast<int16_t>(d->zoom));
}

// Works in band coordinates. With a height of 1000, a top strip of 210 and no bottom strip, a
// child at top 100 with height 950 needs 110 above and 50 below. The band becomes 1160 high and
// the child ends at 210 to 1160. Outside report design mode, or when the child already fits,
// nothing changes.
void RMgrowBandToChild(FMBAND *band, void *child) {
  FORMMGR *d = docOf(band);
  if (!reportDesign(d) || (d->designState & 0x4000) || !child) return;
  RS2OBJECT *c = Rs2Head(child);
  int32_t usableTop = RMtopStrip(band), usableBottom = band->obj.head.height - RMbottomStrip(band);
  int32_t up = std::max<int32_t>(0, usableTop - c->top);
  int32_t down = std::max<int32_t>(0, c->top + c->height - usableBottom);
  if (!up && !down) return;
  // The undo copy must be taken before the tops and the height change, or it would record the
  // grown band.
  if (d->undoList) FMCLONETOUNDOSTACK(d, band);
  if (up) {
    // The band grows upwards: its children move down by the growth.
    for (RS2OBJECT *o = band->obj.head.firstChild; o; o = o->next) o->top += up;
  }
  band->obj.head.height += up + down;
  RMstackBands(d);
}

// Corrects a proposed rectangle in place, along with the delta if there is one, and returns change
// flags, 0 when nothing had to move. The direction comes from the delta as passed in; a null delta
// counts as upward.
uint16_t RMkeepClearOfPageBreaks(FMBAND *band, void *child, RS2POINT *delta, RS2RECT *rect) {
  if (!rect) return 0;
  RS2RECT n = *rect;
  Rs2NormalizeRect(&n);
  int32_t dy = delta ? delta->y : 0;
  uint16_t flags = 0;
  // Keeps the normalized copy in step with the caller's rectangle, so the siblings still to be
  // checked are compared with the corrected position.
  auto shift = [&](int32_t by, bool both, bool upper) {
    if (both || upper) rect->top += by, n.top += by;
    if (both || !upper) rect->bottom += by, n.bottom += by;
    if (delta) delta->y += by;
    flags |= CH_RECT | CH_VERTICAL;
  };
  // An unchanged height means a move, where both edges shift together. Otherwise it is a resize,
  // and just the edge facing the break is pulled back.
  bool moving = n.bottom - n.top == Rs2Head(child)->height;
  for (RS2OBJECT *o = band->obj.head.firstChild; o; o = o->next) {
    if (o == Rs2Head(child)) continue;
    if (isBreak(child)) {
      if (isBreak(o) || !(o->top < n.top && n.top < o->top + o->height)) continue;
      // A page break may not lie inside another object. Against an object from 500 to 900, a break
      // landing at 700 goes to 500 when moving down and to 900 when moving up.
      int32_t to = dy <= 0 ? o->top + o->height : o->top;
      shift(to - n.top, true, true);
    } else if (isBreak(o) && n.top < o->top && o->top < n.bottom) {
      // With a break at 1000, a child of height 300 moved down to 800 is set back to 700 to 1000.
      // Moved up to the same place, it stops below the break at 1000 to 1300.
      if (dy <= 0)
        shift(o->top - n.top, moving, true);
      else
        shift(o->top - n.bottom, moving, false);
    }
  }
  return flags;
}

// ---- band slots ------------------------------------------------------------------------------------------

namespace {

// ---- label strips --------------------------------------------------------------------------------

enum : uint32_t { STRIP_FILL = 0x00E0E0E0, STRIP_TEXT = 0x00000000, BAND_EDGE = 0x00808080 };
enum : int { STRIP_POINTS = 8 };

void drawStrip(FORMMGR *d, HDC dc, const RS2RECT &form, const char *label) {
  int32_t dev[4];
  // Converts two points in one call, reading the rectangle as four consecutive values starting at
  // left.
  Rs2FormToDevice(d, dev, &form.left, 2);
  RECT r{dev[0], dev[1], dev[2], dev[3]};
  HBRUSH fill = CreateSolidBrush(STRIP_FILL);
  FillRect(dc, &r, fill);
  DeleteObject(fill);
  int32_t pt[2] = {0, STRIP_POINTS * 20}, px[2] = {0, 10};
  Rs2FormToDevice(d, px, pt, 1);
  // Eight points are 160 twips, scaled to device units above. A negative height selects by
  // character height and not cell height; the minimum of 1 avoids 0, which would ask for a default
  // size.
  HFONT font =
      CreateFont(-std::max<int32_t>(1, px[1]), 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "Liberation Sans");
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  SetTextColor(dc, STRIP_TEXT);
  SetBkMode(dc, TRANSPARENT);
  DrawText(dc, label, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
  // The font has to be deselected before it is deleted, as GDI requires.
  if (old) SelectObject(dc, old);
  if (font) DeleteObject(font);
}

// A band shows its label in its strips and its lower edge as a line.
uint16_t Band_draw(void *self, const RS2RECT *area) {
  FMBAND *b = bd(self);
  FORMMGR *d = docOf(self);
  if (reportDesign(d) && d->dc) {
    HDC dc = reinterpret_cast<HDC>(d->dc);
    RS2RECT r;
    Rs2GetObjectFormRect(self, &r);
    const char *label = RMbandLabel(b);
    if (int32_t top = RMtopStrip(b)) drawStrip(d, dc, RS2RECT{r.left, r.top, r.right, r.top + top}, label);
    if (int32_t bottom = RMbottomStrip(b))
      drawStrip(d, dc, RS2RECT{r.left, r.bottom - bottom, r.right, r.bottom}, label);
    int32_t edge[4] = {r.left, r.bottom - 1, r.right, r.bottom - 1}, dev[4];
    Rs2FormToDevice(d, dev, edge, 2);
    HPEN pen = CreatePen(PS_DOT, 1, BAND_EDGE);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, dev[0], dev[1], nullptr);
    LineTo(dc, dev[2], dev[3]);
    SelectObject(dc, old);
    DeleteObject(pen);
  }
  // The inherited drawing runs last, so whatever it paints lands over the strips and the edge
  // line.
  auto p = parent<FO_DRAW>(FO_draw);
  return p ? p(self, area) : 0;
}

void Band_sizeChanged(void *self, void *arg) {
  FORMMGR *d = docOf(self);
  // RMstackBands itself reports size changes, so without this test the two would call each other
  // again for each band moved.
  if (d && !(d->objectFlags & DOF_RESTACKING)) RMstackBands(d);
  if (auto p = parent<FO_SIZECHANGED>(FO_sizeChanged)) p(self, arg);
}

uint16_t Band_insertChild(void *self, void *child, uint16_t insert, void *sibling, uint16_t opts) {
  uint16_t r = parent<RS2_INSERTCHILD>(FO_insertChild)(self, child, insert, sibling, opts);
  FORMMGR *d = docOf(self);
  // Growth follows a successful insertion, not a removal, and needs a nonzero opts. The conversion
  // code passes 0 and fits the band once afterwards.
  if (!r && insert && opts && d && !(d->designState & DS_BANDSIZING) && !(d->designState & DS_NOAUTOEMBED))
    RMgrowBandToChild(bd(self), child);
  return r;
}

// With check at 0 the tests here are skipped and the base class decides alone. Both rectangles are
// compared in form coordinates.
uint16_t Band_canEmbed(void *self, void *object, uint16_t check) {
  FMBAND *b = bd(self);
  FORMMGR *d = docOf(self);
  if (check) {
    if (isBreak(object) && b->kind == BAND_KIND_PAGE) return FMERR_PAGEBANDBREAK;
    RS2RECT band, r;
    Rs2GetObjectFormRect(self, &band);
    Rs2GetObjectFormRect(object, &r);
    // The usable width is the printable one; a document without margins uses the band's.
    bool margins = d && d->marginR > d->marginL;
    RS2RECT usable{margins ? d->marginL : band.left, band.top, margins ? d->marginR : band.right,
                   band.bottom};
    // A page break is measured by its vertical position alone, so it takes its own left and right
    // as the limits.
    if (isBreak(object)) usable.left = r.left, usable.right = r.right;
    if (!Rs2RectContainsRect(&usable, &r)) return FMERR_EMBEDTOOBIG;
  }
  return parent<FO_CANEMBED>(FO_canEmbed)(self, object, check);
}

void Band_setChildRect(void *self, void *child, const RS2RECT *rect) {
  // The base class stores the rectangle first, because RMgrowBandToChild reads the child's
  // position from the object.
  parent<RS2_SETCHILDRECT>(FO_setChildRect)(self, child, rect);
  FORMMGR *d = docOf(self);
  if (!d || (d->designState & DS_NOAUTOEMBED) || (d->objectFlags & DOF_RESTACKING)) return;
  RMgrowBandToChild(bd(self), child);
}

uint16_t Band_placeChild(void *self, void *child, RS2POINT *delta, RS2RECT *rect, uint16_t mode) {
  if (!rect) return 0;
  FMBAND *b = bd(self);
  FORMMGR *d = docOf(self);
  uint16_t flags = 0;
  if (isBreak(child)) {
    // A page break moves just vertically: the horizontal part is taken back out of the rectangle
    // and the delta.
    if (delta && delta->x) {
      rect->left -= delta->x, rect->right -= delta->x;
      delta->x = 0;
      flags |= CH_RECT | CH_DELTA;
    }
  } else if (d) {
    bool keeps = rect->right - rect->left == Rs2Head(child)->width &&
                 rect->bottom - rect->top == Rs2Head(child)->height;
    flags |= RMplaceInPrintableWidth(d, delta, rect, keeps, b->obj.head.left);
  }
  bool inside = rect->top >= 0 && rect->top < b->obj.head.height;
  if (!inside && d && (d->designState & DS_MOVING) && mode == 1) {
    // In a band 1000 high, a top of 1200 is pulled back by 201 to 999, the last position still
    // inside, and a negative top goes to 0.
    int32_t to = rect->top < 0 ? 0 : b->obj.head.height - 1;
    int32_t by = to - rect->top;
    rect->top += by, rect->bottom += by;
    if (delta) delta->y += by;
    flags |= CH_RECT | CH_VERTICAL;
  }
  // Page breaks are checked last, against the rectangle as already corrected.
  return flags | RMkeepClearOfPageBreaks(b, child, delta, rect);
}

void Band_getInnerRect(void *self, RS2RECT *rect) {
  FORMMGR *d = docOf(self);
  if (rect && d) {
    rect->right -= d->pixelW;
    rect->top += d->pixelH;
    if (!Rs2Head(self)->next) rect->bottom -= d->pixelH;
  }
  if (auto p = parent<FO_GETINNERRECT>(FO_getInnerRect)) p(self, rect);
}

void *Band_hitTestZone(void *self, const RS2POINT *point, uint16_t *zone) {
  FORMMGR *d = docOf(self);
  if (zone) *zone = ZONE_NONE;
  if (!reportDesign(d) || !point) return nullptr;
  RS2RECT r;
  Rs2GetObjectFormRect(self, &r);
  if (point->x < r.left || point->x >= r.right) return nullptr;
  // A selected band's edges are tested before its children and reach 45 twips to either side, so a
  // point slightly outside the band can still grab it.
  if (bd(self)->obj.selFlags & SEL_SELECTED) {
    if (std::abs(point->y - r.top) <= HANDLE_SIZE / 2) {
      if (zone) *zone = ZONE_TOP;
      return self;
    }
    if (std::abs(point->y - r.bottom) <= HANDLE_SIZE / 2) {
      if (zone) *zone = ZONE_BOTTOM;
      return self;
    }
  }
  if (point->y < r.top || point->y >= r.bottom) return nullptr;
  void *body = nullptr;
  // Walks from the last child to the first and ends at firstChild explicitly, without relying on
  // its prev being null.
  for (RS2OBJECT *c = Rs2LastChild(self) ? Rs2Head(Rs2LastChild(self)) : nullptr; c;
       c = c == Rs2Head(self)->firstChild ? nullptr : c->prev) {
    uint16_t z = ZONE_NONE;
    auto hit = Rs2Slot<FO_HITZONE>(c->cls, FO_hitTestZone);
    void *h = hit ? hit(c, point, &z) : nullptr;
    if (!h) continue;
    // A child's handle wins over a body hit found earlier. Body hits are remembered, and the first
    // one is used if no handle turns up.
    if (z != ZONE_BODY) {
      if (zone) *zone = z;
      return h;
    }
    if (!body) body = h;
  }
  if (zone) *zone = ZONE_BODY;
  return body ? body : self;
}

// Resizing keeps the band's children inside its usable area.
void keepChildrenInside(FMBAND *b, uint16_t zone, RS2POINT *delta, RS2RECT *out, uint16_t &answer) {
  int32_t topStrip = RMtopStrip(b), bottomStrip = RMbottomStrip(b), h = b->obj.head.height;
  int32_t t = h - bottomStrip, bot = topStrip;
  for (RS2OBJECT *c = b->obj.head.firstChild; c; c = c->next) {
    t = std::min(t, c->top);
    bot = std::max(bot, c->top + c->height);
  }
  int32_t top = b->obj.head.top;
  if (zone == ZONE_TOP && out->top + topStrip > top + t) {
    int32_t by = top + t - topStrip - out->top;
    out->top += by;
    if (delta) delta->y += by;
    if (t == topStrip) answer &= ~0x0C;
  } else if (zone != ZONE_TOP && out->bottom - bottomStrip < top + bot) {
    int32_t by = top + bot + bottomStrip - out->bottom;
    out->bottom += by;
    if (delta) delta->y += by;
    if (bot == h - bottomStrip) answer &= ~0x0C;
  }
}

uint16_t Band_dragRect(void *self, uint16_t zone, RS2POINT *delta, RS2RECT *out) {
  FMBAND *b = bd(self);
  FORMMGR *d = docOf(self);
  RS2RECT r;
  Rs2GetObjectRect(self, &r);
  uint16_t answer = parent<FO_DRAGRECT>(FO_dragRect)(self, zone, delta, &r);
  if (zone == ZONE_BODY && d) {
    int32_t dy = delta ? delta->y : 0;
    RMreportPlaceChild(d, self, delta, &r, 1);
    // Placement may change the delta, but the vertical movement handed back stays the one the base
    // class left.
    if (delta) delta->y = dy;
  } else if (zone == ZONE_TOP || zone == ZONE_BOTTOM || zone == ZONE_BOTTOMRIGHT) {
    keepChildrenInside(b, zone, delta, &r, answer);
  }
  if (out) *out = r;
  return answer;
}

uint16_t Band_select(void *self, uint16_t mode) {
  FMBAND *b = bd(self);
  if (!(b->obj.foFlags & FOF_SELECTABLE)) return 0;
  bool selected = b->obj.selFlags & SEL_SELECTED;
  if (mode & 1) {
    if (!selected) FOBSELECTALL(docOf(self), 0, 0);
  } else if (!selected) {
    return 0;
  }
  // The pair is selected together. A band that is its own partner is handled here and skipped on
  // the next line, so it is not selected twice; without a partner, just the next line acts.
  if (b->partner) FOBSELECT(b->partner, mode);
  if (b->partner != b) FOBSELECT(b, mode);
  return 0;
}

// The cast drops the signature, so the compiler cannot check a handler against its slot. Each one
// must match the type callers use to fetch that slot.
template <class F> RS2PROC P(F f) { return reinterpret_cast<RS2PROC>(f); }

// The constructor of g_install fills the slots during static initialization. A new override takes
// effect once it is entered here.
struct Install {
  Install() {
    OBJCLASS &c = BandClass;
    c.slots[FO_draw] = P(Band_draw);
    c.slots[FO_sizeChanged] = P(Band_sizeChanged);
    c.slots[FO_canEmbed] = P(Band_canEmbed);
    c.slots[FO_insertChild] = P(Band_insertChild);
    c.slots[FO_placeChild] = P(Band_placeChild);
    c.slots[FO_setChildRect] = P(Band_setChildRect);
    c.slots[FO_getInnerRect] = P(Band_getInnerRect);
    c.slots[FO_hitTestZone] = P(Band_hitTestZone);
    c.slots[FO_dragRect] = P(Band_dragRect);
    c.slots[FO_select] = P(Band_select);
  }
} g_install;

} // namespace
