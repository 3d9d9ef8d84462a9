// The Page class (class id 14): a form's top-level objects, which hold its
// other objects. This file gives the class its slots (create, load and
// save of its record, clone, draw, hit tests, properties, placement of its
// children, joining and leaving a document) and keeps the page count of
// the form with them. Page management (numbering, going to a page, the
// arrangements, re-stacking) is pages.cpp.
//
// Sound behaviour where a shrunk page would lose objects: each child that
// no longer fits is named in a question ("... paßt nicht auf die Seite.
// Löschen?", default No) and is destroyed only when the user says Yes;
// declined children stay where they are.
//
// Errors: property codes as fmpages.h lists them; stream errors of the
// record pass through; SRVERR_OLDVERSION when the stored Page version is
// not readable.
#include "fmpages.h"

#include "cvwform.h"
#include "fmneighbours.h"
#include "fmservices.h"
#include "formfile.h"
#include "lebytes.h"

#include <srv.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The lookup starts from PageClass, not from the object's own class, so an override below reaches
// the inherited behaviour instead of calling itself. F must be the exact signature of the slot.
template <class F> F parent(int slot) { return Rs2ParentSlot<F>(&PageClass, slot); }
// Takes the slot from the object's actual class, so an override in a class derived from Page, or
// in a child of another class, is the one that runs.
template <class F> F own(const void *o, int slot) { return Rs2Slot<F>(Rs2Head(o)->cls, slot); }

FMPAGE *pg(void *o) { return static_cast<FMPAGE *>(o); }
bool design(const FORMMGR *d) { return d && (d->docFlags & DF_DESIGNMODE); }
// In this view only the current page is drawn and hit. A null document answers false, so a page
// without one is treated like a page in a view with several pages.
bool single(const FORMMGR *d) { return d && (d->viewFlags[0] & VF_PAGESFREE); }
bool report(const FORMMGR *d) { return d && (d->docFlags & DF_REPORT); }
bool current(const void *p) { return pg(const_cast<void *>(p))->word & PGW_CURRENT; }
bool topLevel(const FORMMGR *d, const void *o) { return d && Rs2Head(o)->container == &d->head; }

// Changes one page only; keeping a single current page is up to the caller, which must clear the
// others. Switching off drops PGSF_SHOWN just in single-page view, because in the other
// arrangements a page stays shown when it is not current.
void setCurrent(FORMMGR *d, FMPAGE *p, bool on) {
  if (on) {
    p->word |= PGW_CURRENT;
    p->obj.head.stateFlags |= PGSF_SHOWN;
  } else {
    p->word &= ~PGW_CURRENT;
    if (single(d)) p->obj.head.stateFlags &= ~PGSF_SHOWN;
  }
}

// ---- create, load, save, clone --------------------------------------------------

void *Page_create(void *self, void *ctx, uint16_t a, uint16_t b) {
  void *made = parent<RS2_CREATE>(FO_create)(self, ctx, a, b);
  if (!made) return nullptr;
  FMPAGE *p = pg(made);
  p->obj.foFlags &= ~(FOF_OUTLINE | FOF_TEXTINPUT | FOF_EMBEDDABLE);
  p->obj.head.classLayoutFlags |= PGCL_LAYOUT;
  p->obj.head.objFlags |= OF_SELBOUNDARY | OF_NODRAGX | OF_NODRAGY;
  // Page_draw takes this colour as plain, so a new page leaves no background on an output device.
  p->colour = FM_TRANSPARENT;
  return made;
}

// Reads 11 bytes: a 4-byte colour, 5 fill bytes and a 2-byte word, in the order Page_save writes
// them. The fields go to locals first, so a record that is too short answers FMERR_READ and leaves
// the page unchanged.
uint16_t readPageRecord(FMPAGE *p, const uint8_t *data, size_t size, uint16_t version) {
  FmByteReader r(data, size);
  uint32_t colour = r.u32();
  uint8_t fill[5] = {};
  for (uint8_t &b : fill) b = r.u8();
  uint16_t word = r.u16();
  if (r.failed()) return FMERR_READ;
  p->colour = colour;
  std::memcpy(p->fill, fill, sizeof fill);
  // Files older than PG_VERSION_FILL do not count on the fifth byte. With 0 there, Page_draw
  // treats the page as plain whatever its colour.
  if (version < PG_VERSION_FILL) p->fill[4] = 0;
  p->word = version < PG_VERSION_WORD ? 0 : word;
  return 0;
}

uint16_t Page_load(void *self, void *stream, uint16_t pass) {
  FMPAGE *p = pg(self);
  if (uint16_t e = parent<RS2_LOAD>(FO_load)(self, stream, pass)) return e;
  // The page's own record belongs to pass 1; in other passes only the inherited part is read.
  if (pass != 1) return 0;
  uint16_t version = FMGETLOADVERSION(stream, CID_PAGE);
  if (!version) return SRVERR_OLDVERSION;
  auto *st = static_cast<SRVSTREAM *>(stream);
  uint16_t e =
      SrvStreamReadRecords(st, FOREC_END, [&](const SRVRECORD &rec, const uint8_t *data) -> uint16_t {
        // Records with another tag are passed over with 0, which lets the reading go on instead of
        // failing.
        return rec.tag == PGREC_PAGE ? readPageRecord(p, data, rec.dataLength, version) : 0;
      });
  if (e) return e;
  p->obj.foFlags &= ~FOF_EMBEDDABLE;
  // Set on each page while loading, since a single page does not know how many others there are.
  // Page_fixup takes it off again when the document has just one page.
  p->obj.foFlags |= FOF_MULTIPAGE;
  // In these older files a page at the origin (0,0) becomes the current one, unless it carries
  // PGOF_NOPAGEHIT, which is then dropped. This must come after the records are read, because
  // readPageRecord overwrites the whole word and would wipe the bit.
  if (version < PG_VERSION_ORIGIN && p->obj.head.left == 0 && p->obj.head.top == 0) {
    if (p->obj.head.objFlags & PGOF_NOPAGEHIT)
      p->obj.head.objFlags &= ~PGOF_NOPAGEHIT;
    else
      p->word |= PGW_CURRENT;
  }
  return 0;
}

uint16_t Page_save(void *self, void *stream, uint16_t pass) {
  FMPAGE *p = pg(self);
  if (uint16_t e = parent<RS2_SAVE>(FO_save)(self, stream, pass)) return e;
  if (pass != 1) return 0;
  // Field order and widths must match readPageRecord. A change here needs a new Page version and a
  // test for it on loading, or existing files are read wrongly.
  FmByteWriter w;
  w.u32(p->colour);
  w.bytes(p->fill, sizeof p->fill);
  w.u16(p->word);
  auto *st = static_cast<SRVSTREAM *>(stream);
  if (uint16_t e = SrvStreamWriteRecord(st, PGREC_PAGE, w.take())) return e;
  return FOBTAGENDOFRECORD(st);
}

uint16_t Page_fixup(void *self, void *arg) {
  uint16_t r = parent<RS2_FIXUP>(FO_fixup)(self, arg);
  FORMMGR *d = FOdocumentOf(self);
  // Undoes the flag that Page_load sets on each page, for a document whose only page this is.
  if (d && d->pageCount == 1) pg(self)->obj.foFlags &= ~FOF_MULTIPAGE;
  return r;
}

void *Page_clone(void *self, uint16_t flags, void *arg) {
  void *made = parent<RS2_CLONE>(FO_clone)(self, flags, arg);
  if (!made) return nullptr;
  FMPAGE *c = pg(made), *s = pg(self);
  c->colour = s->colour;
  std::memcpy(c->fill, s->fill, sizeof c->fill);
  // The copy must not inherit PGW_CURRENT, or two pages could be marked current, and
  // FMcurrentPageIndex answers the first one it meets.
  c->word = 0;
  // Without bit 0x0002 in the flags the result is marked as a page copy; with it, the clone
  // carries no such mark from here.
  if (!(flags & 0x0002)) c->obj.head.objFlags |= OF_PAGECOPY;
  return made;
}

// ---- drawing and hits ------------------------------------------------------------------

uint16_t Page_draw(void *self, const RS2RECT *area) {
  FMPAGE *p = pg(self);
  FORMMGR *d = FOdocumentOf(self);
  // Leaving before the inherited draw keeps back the contents of the hidden page too, not only its
  // background.
  if (single(d) && !current(p)) return 0;
  // Either condition is enough: a transparent colour, or a fill pattern of 0. A plain page is
  // still painted on the screen, but skipped on an output device.
  bool plain = p->colour == FM_TRANSPARENT || !p->fill[4];
  if (d && d->dc && !((d->objectFlags & DOF_OUTPUTDEVICE) && plain)) {
    RS2RECT r, cut;
    Rs2GetObjectFormRect(p, &r);
    if (!area || Rs2IntersectRect(&cut, &r, area)) {
      // The intersection fills cut only when an area is given; without one the whole page is
      // painted.
      if (!area) cut = r;
      int32_t dev[4];
      Rs2FormToDevice(d, dev, &cut.left, 2);
      // The frame starts one device pixel outside the page's top left corner. Where the page runs
      // on past the area, the right or bottom edge is pushed 2 further, so the frame does not end
      // at the cut. For a page reaching to 500 and an area ending at 300, the cut is at 300 and
      // its device edge moves on by 2.
      dev[0] -= 1, dev[1] -= 1;
      if (area && r.right > area->right) dev[2] += 2;
      if (area && r.bottom > area->bottom) dev[3] += 2;
      SRVFILL fill{};
      // The first four fill bytes are the fill colour and the fifth is the pattern, the same split
      // that the stored record uses.
      std::memcpy(&fill.colour, p->fill, 4);
      fill.pattern = p->fill[4];
      SrvDrawFrame(d->dc, dev, p->colour, fill, SRVFRAME{FS_NONE, 0, 0});
    }
  }
  return parent<FO_DRAW>(FO_draw)(self, area);
}

void *Page_hitTest(void *self, const RS2POINT *point) {
  FORMMGR *d = FOdocumentOf(self);
  if (single(d) && !current(self)) return nullptr;
  return parent<FO_HITTEST>(FO_hitTest)(self, point);
}

bool isFirstPage(FORMMGR *d, void *p) { return FMpageByIndex(d, 1) == p; }

void *Page_hitTestZone(void *self, const RS2POINT *point, uint16_t *zone) {
  FORMMGR *d = FOdocumentOf(self);
  if (single(d) && !current(self)) {
    if (zone) *zone = ZONE_NONE;
    return nullptr;
  }
  pg(self)->obj.selFlags |= SEL_CONTAINSSEL;
  uint16_t z = 0;
  void *hit = parent<FO_HITZONE>(FO_hitTestZone)(self, point, &z);
  // The page size is changed through the first page, as setSize does. In single-page view a hit on
  // an edge or corner is therefore handed to the first page, which may not be the one on view; in
  // the other views the edges of later pages count as body, so only the first page can be sized.
  if (design(d) && hit && FMisPage(hit) && z >= ZONE_TOPLEFT && z <= ZONE_LEFT) {
    if (single(d))
      hit = FMpageByIndex(d, 1);
    else if (!isFirstPage(d, hit))
      z = ZONE_BODY;
  }
  if (zone) *zone = z;
  return hit;
}

// Objects of this page and the following ones that reach the given edge.
bool contentReaches(FORMMGR *d, void *page, bool horizontal, int32_t edge) {
  for (RS2OBJECT *p = Rs2Head(page); p; p = p->next) {
    if (!FMisPage(p)) continue;
    for (RS2OBJECT *c = p->firstChild; c; c = c->next)
      if ((horizontal ? c->left + c->width : c->top + c->height) >= edge) return true;
    if (!d) break;
  }
  return false;
}

uint16_t Page_dragRect(void *self, uint16_t zone, RS2POINT *delta, RS2RECT *out) {
  RS2RECT mine;
  Rs2GetObjectRect(self, &mine);
  // Dragging these edges alone would move the page's origin, so the page's own rectangle, a zero
  // delta and an answer of 0 are given back.
  if (zone == ZONE_TOP || zone == ZONE_LEFT) {
    if (out) *out = mine;
    if (delta) delta->x = delta->y = 0;
    return 0;
  }
  RS2RECT r = mine;
  uint16_t answer = parent<FO_DRAGRECT>(FO_dragRect)(self, zone, delta, &r);
  // The top-left corner stays.
  int32_t w = r.right - r.left, h = r.bottom - r.top;
  // A corner drag may still shift the origin. The new size is kept and laid from the old top left
  // corner: if a page from 0 to 100 comes back as 20 to 100, the result is 0 to 80. The delta of
  // the shifted direction becomes 0, and the answer bits of a direction without delta (0x0003
  // horizontal, 0x000C vertical) are cleared.
  if (r.left != mine.left || r.top != mine.top) {
    if (delta) {
      RS2POINT *dl = delta;
      if (r.left != mine.left) dl->x = 0;
      if (r.top != mine.top) dl->y = 0;
      if (!dl->x) answer &= ~0x0003;
      if (!dl->y) answer &= ~0x000C;
    }
    r = RS2RECT{mine.left, mine.top, mine.left + w, mine.top + h};
  }
  FORMMGR *d = FOdocumentOf(self);
  // A size that some child would reach is refused by going back to the old edge, each direction on
  // its own. With a new width of 300, a child at left 250 and width 60 reaches 310 and the old
  // right edge stays. The following pages are checked too, because re-stacking gives them the same
  // size.
  if (contentReaches(d, self, true, r.right - r.left)) r.right = mine.right;
  if (contentReaches(d, self, false, r.bottom - r.top)) r.bottom = mine.bottom;
  if (out) *out = r;
  return answer;
}

uint16_t Page_select(void *self, uint16_t mode) {
  uint16_t r = parent<FO_SELECT>(FO_select)(self, mode);
  FMPAGE *p = pg(self);
  FORMMGR *d = FOdocumentOf(self);
  // Selecting makes a top-level page current. A page that is current already stops here, which
  // also ends the chain when FMshowPage selects the page it has just made current.
  if (!d || !topLevel(d, self) || !(p->obj.selFlags & SEL_SELECTED) || current(p)) return r;
  setCurrent(d, p, true);
  for (RS2OBJECT *o = d->head.firstChild; o; o = o->next) {
    if (o == &p->obj.head || !FMisPage(o)) continue;
    setCurrent(d, pg(o), false);
    // In single-page view only the page on view may take objects, so the container flag moves with
    // the current mark: off here, and on for the selected page below.
    if (single(d)) pg(o)->obj.foFlags &= ~FOF_CONTAINER;
  }
  if (single(d)) {
    Rs2InvalidateObject(d, 0, 0);
    p->obj.foFlags |= FOF_CONTAINER;
    FMupdateExtent(d);
  }
  return r;
}

uint16_t Page_makeVisible(void *self, const RS2RECT *rect, RS2RECT *device) {
  FORMMGR *d = FOdocumentOf(self);
  // A hidden page draws nothing in single-page view, so its page is brought up first; scrolling to
  // the rectangle alone would show another page.
  if (single(d) && !current(self)) FORMPAGEGOTO(d, FORMPAGEBYOBJECT(d, self));
  auto p = parent<FO_MAKEVISIBLE>(FO_makeVisible);
  return p ? p(self, rect, device) : 0;
}

uint16_t Page_moveFocus(void *self, void *origin, uint16_t action) {
  auto p = Rs2ParentSlot<uint16_t (*)(void *, void *, uint16_t)>(&PageClass, FO_moveFocus);
  uint16_t r = p ? p(self, origin, action) : uint16_t(FMERR_NOTHANDLED);
  FORMMGR *d = FOdocumentOf(self);
  // In single-page view outside reports, an unhandled action from 2048 to 2051 ends as
  // FMERR_NOMOVE instead of being reported as not handled. Other results pass through unchanged.
  if ((r == FMERR_NOTHANDLED2 || r == FMERR_NOTHANDLED) && single(d) && !report(d) && action >= 2048 &&
      action <= 2051)
    return FMERR_NOMOVE;
  return r;
}

void Page_getInnerRect(void *self, RS2RECT *rect) {
  FORMMGR *d = FOdocumentOf(self);
  if (rect && d) {
    // The rectangle is reduced by one pixelW or pixelH on each side before the inherited slot sees
    // it, so both reductions add up. Page_placeChild uses the result as the limits for children.
    rect->left += d->pixelW, rect->top += d->pixelH;
    rect->right -= d->pixelW, rect->bottom -= d->pixelH;
  }
  if (auto p = parent<FO_GETINNERRECT>(FO_getInnerRect)) p(self, rect);
}

uint16_t Page_canEmbed(void *self, void *object, uint16_t entering) {
  FMPAGE *p = pg(self);
  FORMMGR *d = FOdocumentOf(self);
  uint16_t saved = p->obj.foFlags;
  // Hidden pages have lost FOF_CONTAINER, so the flag is lent for the length of the inherited
  // check. Afterwards the whole saved word is put back, which also undoes other changes to foFlags
  // made during the check.
  if (single(d) && (d->objectFlags & PGDOF_EMBEDPAGES) && !current(p)) p->obj.foFlags |= FOF_CONTAINER;
  uint16_t r = parent<FO_CANEMBED>(FO_canEmbed)(self, object, entering);
  p->obj.foFlags = saved;
  return r;
}

uint16_t Page_filterMenu(void *self, uint16_t a, uint16_t b, uint16_t phase, void *entry) {
  FORMMGR *d = FOdocumentOf(self);
  RS2OBJECT *child = Rs2Head(self)->firstChild;
  // In a wrapped document the first child stands in for the page: menu filter, setting and reading
  // of properties all go to the child's own class. An empty page falls through to the normal path.
  if (d && (d->objectFlags & PGDOF_WRAPPED) && child)
    return own<RS2_FILTERMENU>(child, FO_filterPropertyMenu)(child, a, b, phase, entry);
  if (phase == 2) {
    if (entry) static_cast<uint8_t *>(entry)[58] |= 0x80;
    return 0;
  }
  return parent<RS2_FILTERMENU>(FO_filterPropertyMenu)(self, a, b, phase, entry);
}

// ---- properties ----------------------------------------------------------------------------

// Properties a page has not, in both directions.
bool refused(uint16_t flags, uint16_t prop) {
  // Category 9 is refused entirely, category 8 except for property 50. Flags of 0x28 give category
  // 8, since 0x28 & 0x1F is 8: property 51 is refused, while 50 goes on to the list below and
  // passes.
  uint16_t category = flags & 0x1F; // the caller's property category
  if (category == 9 || (category == 8 && prop != 50)) return true;
  switch (prop) {
  case 33:
  case 127:
  case 129:
  case 130:
  case 139: return true;
  default: return false;
  }
}

void Page_sizeChanged(void *self, void *arg);

// Whichever page is asked, the size is set on the first page and spread from there, so the pages
// keep one common size. Without a document the page sizes itself alone and no re-stacking follows.
uint16_t setSize(FMPAGE *self, uint16_t flags, void *value) {
  FORMMGR *d = FOdocumentOf(self);
  FMPAGE *first = d ? FMpageByIndex(d, 1) : self;
  if (!first) return FMERR_NOACCESS;
  RS2RECT old;
  Rs2GetObjectRect(first, &old);
  uint16_t r = parent<RS2_SETPROP>(FO_setProperty)(first, FOP_SIZE, flags, value);
  if (r || !d) return r;
  uint16_t savedCapture = d->captureFlags;
  void *savedChanging = d->changingObject;
  // The flag and changingObject together make Page_sizeChanged take its branch that adopts the
  // size for the document and re-stacks the pages. Both are put back afterwards, so a change
  // already going on around this call keeps its state.
  d->captureFlags |= CF_APPLYINGRECT;
  d->changingObject = first;
  Page_sizeChanged(first, &old);
  d->captureFlags = savedCapture;
  d->changingObject = savedChanging;
  return 0;
}

uint16_t Page_setProperty(void *self, uint16_t prop, uint16_t flags, void *value) {
  FORMMGR *d = FOdocumentOf(self);
  RS2OBJECT *child = Rs2Head(self)->firstChild;
  if (d && (d->objectFlags & PGDOF_WRAPPED) && child)
    return own<RS2_SETPROP>(child, FO_setProperty)(child, prop, flags, value);
  // This test comes after the wrapped case, so the list of refused properties limits the page
  // itself and not the child standing in for it.
  if (refused(flags, prop)) return FMERR_BADPROPERTY;
  switch (prop) {
  case FOP_POSITION: return FMERR_NOTSETTABLE;
  case FOP_SIZE: return setSize(pg(self), flags, value);
  case PGP_POSITION:
    if (!value) return FMERR_BADVALUE;
    // The value is a 16-bit position counted from 1; FMmovePageTo checks its range and also
    // refuses a missing document or a page that is not at top level.
    return FMmovePageTo(d, pg(self), *static_cast<const int16_t *>(value));
  default: return parent<RS2_SETPROP>(FO_setProperty)(self, prop, flags, value);
  }
}

uint16_t Page_getProperty(void *self, uint16_t prop, uint16_t flags, void *value) {
  FORMMGR *d = FOdocumentOf(self);
  RS2OBJECT *child = Rs2Head(self)->firstChild;
  if (d && (d->objectFlags & PGDOF_WRAPPED) && child)
    return own<RS2_GETPROP>(child, FO_getProperty)(child, prop, flags, value);
  if (refused(flags, prop)) return FMERR_BADPROPERTY;
  if (prop == PGP_POSITION) {
    if (!d || !topLevel(d, self) || !value) return FMERR_NOACCESS;
    int16_t n = 0;
    for (RS2OBJECT *o = d->head.firstChild; o; o = o->next) {
      ++n;
      if (o == Rs2Head(self)) break;
    }
    *static_cast<int16_t *>(value) = n;
    return 0;
  }
  return parent<RS2_GETPROP>(FO_getProperty)(self, prop, flags, value);
}

// ---- size changes and the children that no longer fit ------------------------------------

// Asks whether a child that no longer fits may go; No keeps it.
bool mayDestroyChild(FORMMGR *d, void *child) {
  char fmt[128], text[400];
  // If the text cannot be loaded, the format becomes a bare "%s" (the doubled percent sign yields
  // one), so the question still names the object.
  if (FMloadString(PG_STRING_TOOBIG, fmt, sizeof fmt) <= 0) std::snprintf(fmt, sizeof fmt, "%%s");
  std::snprintf(text, sizeof text, fmt, Rs2GetObjectName(child));
  HWND owner = reinterpret_cast<HWND>(d->window);
  return MessageBox(owner, text, nullptr, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

void Page_sizeChanged(void *self, void *arg) {
  if (auto p = parent<FO_SIZECHANGED>(FO_sizeChanged)) p(self, arg);
  FMPAGE *page = pg(self);
  FORMMGR *d = FOdocumentOf(self);
  auto *old = static_cast<const RS2RECT *>(arg);
  if (!design(d) || !old) return;
  // Reached for the page whose size is being applied, as in setSize. The document takes over the
  // page size, which FORMPAGEADD uses for new pages, and the following pages are re-stacked. For
  // those this slot runs again, but as changingObject is another page they go on to the check of
  // their children.
  if ((d->captureFlags & CF_APPLYINGRECT) && d->changingObject == self) {
    if (auto ext = Rs2Slot<RS2_SETEXTENT>(d->head.cls, SLOT_Form_setExtent)) ext(d, nullptr, old, 1);
    d->pageW = page->obj.head.width;
    d->pageH = page->obj.head.height;
    FMrestackFromPage(d, page);
    return;
  }
  int32_t w = page->obj.head.width, h = page->obj.head.height;
  // Only a page that got narrower or lower can lose children; growth asks nothing.
  if (w >= old->right - old->left && h >= old->bottom - old->top) return;
  for (RS2OBJECT *c = page->obj.head.firstChild; c;) {
    // The next sibling is fetched first, because the child may be destroyed in this round.
    RS2OBJECT *next = c->next;
    // On a page now 300 wide, a child at left 250 with width 60 ends at 310 and is asked about.
    // With DOF_NOSTATUS set there is no question and the child stays.
    if ((c->left + c->width > w || c->top + c->height > h) && !(d->objectFlags & DOF_NOSTATUS) &&
        mayDestroyChild(d, c))
      Rs2DestroyObject(c);
    c = next;
  }
}

// ---- placing children ---------------------------------------------------------------------------

// Offers a child dragged wholly past an edge to the container under its
// new place; true when one that is not a document takes it.
bool offerToNeighbour(void *child, bool horizontal, const RS2RECT &r) {
  RS2OBJECT *h = Rs2Head(child);
  int32_t pos = horizontal ? h->left : h->top, ext = horizontal ? h->width : h->height;
  (horizontal ? h->left : h->top) = horizontal ? r.left : r.top;
  (horizontal ? h->width : h->height) = horizontal ? r.right - r.left : r.bottom - r.top;
  void *found = FMAUTOEMBEDSELF(child, 1, nullptr);
  (horizontal ? h->left : h->top) = pos;
  (horizontal ? h->width : h->height) = ext;
  return found && !(Rs2Head(found)->objFlags & OF_DOCUMENT);
}

// One direction of the placement: low and high edge of r against the
// inner edges; answers the bits of that direction.
uint16_t placeAxis(void *self, void *child, bool horizontal, bool neighbours, RS2RECT &r, int32_t &delta,
                   int32_t innerLow, int32_t innerHigh) {
  uint16_t dir = horizontal ? uint16_t(0x0008) : uint16_t(0x0010);
  int32_t &low = horizontal ? r.left : r.top, &high = horizontal ? r.right : r.bottom;
  FORMMGR *d = FOdocumentOf(self);
  if (low < innerLow) {
    // A neighbour is tried only when the child lies wholly outside and there is an object on that
    // side: the page is not the first child here, or has a next one for the high edge.
    if (neighbours && high < innerLow && d->head.firstChild != Rs2Head(self) &&
        offerToNeighbour(child, horizontal, r))
      return static_cast<uint16_t>(dir | 0x0002);
    delta += innerLow - low;
    low = innerLow;
    return static_cast<uint16_t>(dir | 0x0006);
  }
  if (high > innerHigh) {
    if (neighbours && Rs2Head(self)->next && low > innerHigh && offerToNeighbour(child, horizontal, r))
      return static_cast<uint16_t>(dir | 0x0002);
    delta += innerHigh - high;
    high = innerHigh;
    return static_cast<uint16_t>(dir | 0x0006);
  }
  return 0;
}

uint16_t Page_placeChild(void *self, void *child, RS2POINT *delta, RS2RECT *rect, uint16_t flag) {
  FORMMGR *d = FOdocumentOf(self);
  if (d && (d->objectFlags & PGDOF_WRAPPED)) return 0;
  auto base = parent<RS2_PLACECHILD>(FO_placeChild);
  // Where no other page can take the child, the inherited placement does the work.
  if (!d || single(d) || d->pageCount == 1 || flag == 1) return base(self, child, delta, rect, 1);
  if (!rect) return 0;
  RS2RECT inner{0, 0, Rs2Head(self)->width, Rs2Head(self)->height};
  if (auto in = own<FO_GETINNERRECT>(self, FO_getInnerRect)) in(self, &inner);
  // The caller's rectangle may run backwards. The checks work on an ordered copy, and the flips
  // are put back before it is returned.
  bool flipX = rect->left > rect->right, flipY = rect->top > rect->bottom;
  RS2RECT r = *rect;
  Rs2NormalizeRect(&r);
  RS2POINT dl = delta ? *delta : RS2POINT{0, 0};
  // Pages lie next to each other in one direction only, so a neighbour is sought along that
  // direction, and in the other the child is just held at the edge.
  bool across = d->viewFlags[0] & VF_PAGESACROSS;
  uint16_t bits = placeAxis(self, child, true, across, r, dl.x, inner.left, inner.right);
  bits |= placeAxis(self, child, false, !across, r, dl.y, inner.top, inner.bottom);
  if (!bits) return 0;
  if (delta) *delta = dl;
  if (flipX) std::swap(r.left, r.right);
  if (flipY) std::swap(r.top, r.bottom);
  *rect = r;
  return bits;
}

void Page_setChildRect(void *self, void *child, const RS2RECT *rect) {
  parent<RS2_SETCHILDRECT>(FO_setChildRect)(self, child, rect);
  FORMMGR *d = FOdocumentOf(self);
  if (!d || !(d->objectFlags & PGDOF_WRAPPED) || !child) return;
  RS2OBJECT *c = Rs2Head(child), *p = Rs2Head(self);
  // In a wrapped document the child sits at the page's origin and the page's height follows it. A
  // child of height 100 on a page of 80 gives the page 101. With page and document both 200 high
  // and a child of 50, the page becomes 199. A lower page that already holds the child keeps its
  // size.
  c->left = c->top = 0;
  RS2RECT r;
  Rs2GetObjectRect(self, &r);
  if (c->height >= p->height)
    r.bottom = r.top + c->height + 1;
  else if (p->height >= d->head.height)
    r.bottom = r.top + std::max(c->height + 1, d->head.height - 1);
  else
    return;
  if (auto set = Rs2Slot<RS2_SETCHILDRECT>(d->head.cls, FO_setChildRect)) set(d, self, &r);
}

// ---- joining and leaving a document ----------------------------------------------------------

void Page_detach(void *self) {
  FMPAGE *p = pg(self);
  FORMMGR *d = FOdocumentOf(self);
  // Pages of reports and run-time copies are not part of the page count, so their leaving must not
  // lower it.
  bool counted = d && !report(d) && !(p->obj.head.stateFlags & (SF_OUTPUTCOPY | SF_RECORDCOPY));
  if (counted && topLevel(d, self)) {
    --d->pageCount;
    FMPAGE *next = nullptr;
    // The last remaining page loses its multi-page flag and becomes current. With more pages left,
    // a successor is needed only if the current page goes: the next object when it was first,
    // otherwise the one before it.
    if (d->pageCount == 1) {
      for (RS2OBJECT *o = d->head.firstChild; o && !next; o = o->next)
        if (o != &p->obj.head && FMisPage(o)) next = pg(o);
      if (next) next->obj.foFlags &= ~FOF_MULTIPAGE;
    } else if (current(p)) {
      RS2OBJECT *o = (d->head.firstChild == &p->obj.head) ? p->obj.head.next : p->obj.head.prev;
      if (o && o != &p->obj.head && FMisPage(o)) next = pg(o);
    }
    if (next) {
      setCurrent(d, next, true);
      next->obj.foFlags |= FOF_CONTAINER;
    }
  }
  // The inherited detach comes last, because the steps above still read the page's siblings,
  // container and document.
  if (auto pd = parent<FO_DETACH>(FO_detachFromDocument)) pd(self);
}

uint16_t Page_attach(void *self, void *arg) {
  FORMMGR *d = FOdocumentOf(self);
  if (d && d != self) ++d->pageCount;
  auto pa = parent<FO_ATTACH>(FO_attachToDocument);
  return pa ? pa(self, arg) : 0;
}

// The slot table holds one common function type, so the compiler cannot check the signature; it
// must agree with the type through which parent and own read the slot.
template <class F> RS2PROC P(F f) { return reinterpret_cast<RS2PROC>(f); }

// The constructor of the static object g_install fills the class during static initialisation. The
// instance size must be that of FMPAGE, because pg casts made objects to it.
struct Install {
  Install() {
    OBJCLASS &c = PageClass;
    c.instanceSize = sizeof(FMPAGE);
    c.slots[FO_create] = P(Page_create);
    c.slots[FO_load] = P(Page_load);
    c.slots[FO_fixup] = P(Page_fixup);
    c.slots[FO_save] = P(Page_save);
    c.slots[FO_clone] = P(Page_clone);
    c.slots[FO_draw] = P(Page_draw);
    c.slots[FO_hitTest] = P(Page_hitTest);
    c.slots[FO_sizeChanged] = P(Page_sizeChanged);
    c.slots[FO_setProperty] = P(Page_setProperty);
    c.slots[FO_getProperty] = P(Page_getProperty);
    c.slots[FO_filterPropertyMenu] = P(Page_filterMenu);
    c.slots[FO_canEmbed] = P(Page_canEmbed);
    c.slots[FO_getInnerRect] = P(Page_getInnerRect);
    c.slots[FO_makeVisible] = P(Page_makeVisible);
    c.slots[FO_moveFocus] = P(Page_moveFocus);
    c.slots[FO_hitTestZone] = P(Page_hitTestZone);
    c.slots[FO_dragRect] = P(Page_dragRect);
    c.slots[FO_select] = P(Page_select);
    c.slots[FO_placeChild] = P(Page_placeChild);
    c.slots[FO_setChildRect] = P(Page_setChildRect);
    c.slots[FO_detachFromDocument] = P(Page_detach);
    c.slots[FO_attachToDocument] = P(Page_attach);
  }
} g_install;

} // namespace

// Objects of classes derived from Page count as pages too; null and an object without a class do
// not.
bool FMisPage(const void *o) { return o && Rs2Head(o)->cls && Rs2IsKindOf(Rs2Head(o)->cls, &PageClass); }

// ---- language events of the class --------------------------------------------------------------

extern "C" uint32_t FMevent_Page(void *object, EVENTPACKET *packet) {
  FORMMGR *d = FOdocumentOf(object);
  if (!d || !packet) return 0;
  switch (packet->eventId) {
  // Shows the page directly. FMgoToPage could hand the request to JOVMOVETO in a running form
  // instead of switching the page.
  case 3: FMshowPage(d, FORMPAGEBYOBJECT(d, object)); return 0;
  case 30:
    if (!single(d) && !report(d)) return JOVMOVETO(d, object, 1);
    return 0;
  default: return 0;
  }
}
