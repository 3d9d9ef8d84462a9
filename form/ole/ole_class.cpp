// The OLE class (class id 37, fmole.h): its slots (create, destroy, load,
// fixup, save, clone, draw, keys, exchange, properties, clipboard, inner
// rectangle, activation, selection, report output, detaching), and the
// object's site and storage management.
//
// Drawing: the frame and fill through FOBDRAWBOX, then, inside the frame's
// inner box, the part through its site: at 100 % on the screen the site's
// plain draw at the part's natural size, else the zoomed draw (OLE_ZOOMFIT
// scales the part to the box). The part's top-left corner moves by the
// scroll position. Without a part the box shows "Undefiniertes
// OLE-Objekt" in design mode and nothing else in data mode.
//
// A loaded object makes no site: it keeps its storage record until it is
// drawn, saved, asked for its value or used through a command.
#include "fmole.h"

#include "cvwform.h"
#include "fieldservices.h"
#include "fmbitmap.h"
#include "fmclipboard.h"
#include "fmerrors.h"
#include "fmhooks.h"
#include "fmneighbours.h"
#include "fmservices.h"
#include "formfield.h"
#include "formfile.h"

#include <rs2value.h>
#include <srv.h>

#include <algorithm>
#include <cstring>

namespace {

// Typed lookup of the inherited slot. The slot table holds untyped procedures, so F must match the
// real signature of the slot. Some callers test the result for null before they call it.
template <class F> F parent(int slot) { return Rs2ParentSlot<F>(&OLEClass, slot); }
typedef uint16_t (*GETINNERRECT)(void *self, RS2RECT *rect);
typedef uint16_t (*SELECT)(void *self, uint16_t mode, uint16_t c);
typedef uint16_t (*ACTIVATE)(void *self, uint16_t on, uint16_t b, uint16_t c);
typedef uint16_t (*KEYDOWN)(void *self, uint16_t key, uint16_t flags, uint16_t repeat);
typedef uint16_t (*CLIPBOARD)(void *self, uint16_t *list, uint16_t request);
typedef uint16_t (*INSTANTIATE)(void *self, void *contIn, int32_t avail, int32_t x, int32_t y,
                                void *container, void **out, void **contOut);
typedef void (*DETACH)(void *self);

bool design(const FORMMGR *d) { return d && (d->docFlags & DF_DESIGNMODE); }
bool printing(const FORMMGR *d) { return d && (d->objectFlags & DOF_OUTPUTDEVICE); }
bool prototype(const FORMOLE *o) { return o->obj.head.stateFlags & 0x0020; }

// The object's rectangle in form units, less its frame. Drawing, content size and scroll limits
// all measure against this box, so a change here moves all three together.
RS2RECT innerBox(FORMOLE *o) {
  RS2RECT r;
  Rs2GetObjectFormRect(o, &r);
  FOBINNERBOX(o, &r, o->frame);
  return r;
}

// Converts two points in one call, left/top and right/bottom. It reads four int32_t values from
// r.left onwards, so it relies on RS2RECT keeping its members in that order without gaps.
RECT deviceRect(FORMMGR *d, const RS2RECT &r) {
  int32_t dev[4];
  Rs2FormToDevice(d, dev, &r.left, 2);
  return RECT{dev[0], dev[1], dev[2], dev[3]};
}

// The cached bitmap handle is held as an integer. Zeroing it after the delete makes a second call
// do nothing.
void dropCache(FORMOLE *o) {
  if (o->cache) DeleteObject(reinterpret_cast<HBITMAP>(o->cache));
  o->cache = 0;
}

void drawUndefined(FORMMGR *d, HDC dc, RECT r) {
  char text[64] = "Undefiniertes OLE-Objekt";
  FMloadString(OLES_UNDEFINED, text, sizeof text);
  HGDIOBJ old = SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
  SetBkMode(dc, TRANSPARENT);
  // DT_VCENTER works only together with DT_SINGLELINE, and DT_NOPREFIX keeps an ampersand in the
  // text from becoming an underline.
  DrawText(dc, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, old);
  (void)d;
}

// ---- slots --------------------------------------------------------------------------

void *OLE_create(void *self, void *ctx, uint16_t a, uint16_t c) {
  void *made = parent<RS2_CREATE>(FO_create)(self, ctx, a, c);
  if (!made) return nullptr;
  FORMOLE *o = FormOLE_of(made);
  o->obj.foFlags = uint16_t((o->obj.foFlags & ~OLEF_NOTHINGVISIBLE) | OLEF_FITFRAME);
  o->obj.head.layoutFlags = uint16_t((o->obj.head.layoutFlags | 0x0003) & ~0x0480);
  o->frame = FRAMEVALUE{};
  o->site = o->parkedSite = nullptr;
  o->storage = o->parkedStore = nullptr;
  o->state = o->linkFlag = 0;
  o->panX = o->panY = o->scrollX = o->scrollY = 0;
  o->cache = 0;
  o->zoom = OLE_ZOOMDEFAULT;
  // Create and clone each add one cursor user and OLE_destroy takes one off. A failed create
  // returns before this line, so it leaves the count alone.
  BMcursorUserAdded();
  return made;
}

// The parent's destroy goes last, because the site, storage and cache released before it are
// reached through members of the object it tears down.
int OLE_destroy(void *self) {
  FORMOLE *o = FormOLE_of(self);
  FormOLE_releaseSite(o);
  dropCache(o);
  BMcursorUserGone();
  return parent<RS2_DESTROY>(FO_destroy)(self);
}

uint16_t OLE_load(void *self, void *stream, uint16_t mode) {
  if (uint16_t e = parent<RS2_LOAD>(FO_load)(self, stream, mode)) return e;
  FORMOLE *o = FormOLE_of(self);
  // Only mode 1 reads OLE records. In other modes the parent's part is the whole load.
  if (mode == 1) {
    uint16_t version = FMGETLOADVERSION(stream, CID_OLE);
    auto *st = static_cast<SRVSTREAM *>(stream);
    uint16_t e =
        SrvStreamReadRecords(st, FOREC_END, [&](const SRVRECORD &rec, const uint8_t *data) -> uint16_t {
          // A record with another tag counts as success, so it does not fail the load. An error
          // from FormOLE_readRecord is passed out through e.
          return rec.tag == OLEREC_OLE ? FormOLE_readRecord(o, data, rec.dataLength, version) : uint16_t{0};
        });
    if (e) return e;
    // Unlike OLE_create this leaves bit 0x0400 as loaded: flags of 0x0480 become 0x0403 here,
    // while OLE_create would make 0x0003 of them.
    o->obj.head.layoutFlags = uint16_t((o->obj.head.layoutFlags | 0x0003) & ~0x0080);
    if (o->storage) o->obj.foFlags |= OLEF_HASCONTENT;
  }
  // Set in every mode that gets this far. OLE_fixup clears it once the content size has been
  // worked out.
  o->state = OLES_LOADED;
  return 0;
}

uint16_t OLE_fixup(void *self, void *arg) {
  uint16_t r = parent<RS2_FIXUP>(FO_fixup)(self, arg);
  FORMOLE *o = FormOLE_of(self);
  // A loaded object has no site yet, so this normally sets the extent to the inner box and starts
  // no server.
  FormOLE_contentSize(o);
  o->state &= uint16_t(~OLES_LOADED);
  return r;
}

uint16_t OLE_save(void *self, void *stream, uint16_t mode) {
  // Mode 11 writes nothing, not even the parent's part, and still reports success.
  if (mode == 11) return SrvDebugPrint("FormOLE_save called for CVCF_OLE"), uint16_t{0};
  if (uint16_t e = parent<RS2_SAVE>(FO_save)(self, stream, mode)) return e;
  if (mode != 1) return 0;
  auto *st = static_cast<SRVSTREAM *>(stream);
  // The OLE record follows the parent's data and the end tag closes the list. OLE_load reads in
  // the same order, parent first and then records up to the end, so the two must change together.
  if (uint16_t e = FormOLE_writeRecord(FormOLE_of(self), st)) return e;
  return FOBTAGENDOFRECORD(st);
}

void *OLE_clone(void *self, uint16_t flags, void *arg) {
  void *made = parent<RS2_CLONE>(FO_clone)(self, flags, arg);
  if (!made) return nullptr;
  FORMOLE *c = FormOLE_of(made), *s = FormOLE_of(self);
  // Site, storage and cache belong to one object each. They are cleared here so that destroying
  // the copy can never release what the source holds.
  c->site = c->parkedSite = nullptr;
  c->storage = c->parkedStore = nullptr;
  c->cache = 0;
  c->frame = s->frame;
  // A source thickness of 0 is replaced by the document's default in the copy only; the source
  // keeps its 0.
  if (c->frame.thickness == 0) c->frame.thickness = int16_t(FMGETDEFAULTTHICKNESS(FOdocumentOf(made)));
  c->zoom = s->zoom;
  c->scrollX = s->scrollX, c->scrollY = s->scrollY;
  // The copy gets a storage record and no site; its site is made when first needed. Reading the
  // source may turn the source's own pending record into a site.
  if (FormOLE_copyStorage(s, c)) c->obj.foFlags |= OLEF_HASCONTENT;
  BMcursorUserAdded();
  return made;
}

void drawPart(FORMOLE *o, FORMMGR *d, HDC dc, RECT inner, POINT origin) {
  // For a loaded object this is often the moment its site is made. Null means there is no content
  // or no site could be made.
  SITECRVNFORM *site = FormOLE_getSite(o);
  if (!site) {
    if (design(d)) drawUndefined(d, dc, inner);
    return;
  }
  // The fill comes before the hidden test, so a hidden part leaves a plain white box instead of
  // what was there before.
  FillRect(dc, &inner, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  if (site->hidden) return;
  // RestoreDC below undoes the clipping and whatever else is changed in the device context while
  // the site draws.
  int saved = SaveDC(dc);
  IntersectClipRect(dc, inner.left, inner.top, inner.right, inner.bottom);
  int16_t zoom = o->zoom;
  // The form's own zoom is a fraction of 1024. A part at 100 on a form with zoomScale 2048 is
  // drawn at 200, and with 512 at 50. The clamp keeps the result at 1 or more and within int16_t.
  // Output devices and OLE_ZOOMFIT take the stored zoom as it is.
  if (zoom != OLE_ZOOMFIT && !printing(d) && d->zoomScale)
    zoom = int16_t(std::clamp<int32_t>(int32_t(zoom) * d->zoomScale / 1024, 1, 32767));
  // The test uses the combined zoom: a part at 50 on a form scaled to 2048 also takes the plain
  // draw. An output device takes the zoomed draw even at 100.
  if (zoom == 100 && !printing(d))
    SITECRVNFORM::DRAW(site, dc, &inner, origin);
  else
    SITECRVNFORM::DRAW(site, dc, &inner, origin, zoom, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  RestoreDC(dc, saved);
}

uint16_t OLE_draw(void *self, const RS2RECT *) {
  FORMOLE *o = FormOLE_of(self);
  FORMMGR *d = FOdocumentOf(self);
  if (!d) return 0;
  RS2RECT outer;
  Rs2GetObjectFormRect(self, &outer);
  FOBDRAWBOX(self, &outer, FM_TRANSPARENT, FILLVALUE{FM_NOCOLOUR, 0, 0}, o->frame);
  HDC dc = reinterpret_cast<HDC>(FMGETDC(d));
  if (dc) {
    RS2RECT in = innerBox(o);
    RECT inner = deviceRect(d, in);
    // The part's corner in form units. With the box at 300 and scrollX at 120 the part starts at
    // 180, left of the box, so the origin passed on is negative and the clipping hides the first
    // 120 units. Without scrolling the origin is 0, 0.
    int32_t scroll[2] = {in.left - o->scrollX, in.top - o->scrollY};
    int32_t at[2];
    Rs2FormToDevice(d, at, scroll, 1);
    drawPart(o, d, dc, inner, POINT{at[0] - inner.left, at[1] - inner.top});
  }
  FMRELEASEDC(d);
  // The highlight is put on after the part has been painted, and output devices get none.
  if (o->obj.ownerObj && (o->obj.selFlags & SEL_CURRENT) && !printing(d))
    FormOLE_markEditing(o->obj.ownerObj, 1, 1);
  return 0;
}

uint16_t OLE_keyDown(void *self, uint16_t key, uint16_t flags, uint16_t repeat) {
  // The arrow keys have consecutive codes from VK_LEFT to VK_DOWN, so one range test finds them.
  // Other keys go to the parent, if it has a handler.
  if (key < VK_LEFT || key > VK_DOWN)
    return parent<KEYDOWN>(FO_keyDown) ? parent<KEYDOWN>(FO_keyDown)(self, key, flags, repeat) : 0;
  int dx = 0, dy = 0;
  // The state of all four arrows is read, so two held together scroll diagonally. Left raises
  // scrollX, which moves the part itself to the left. With left and right both down, right wins
  // because it is tested later; down wins over up likewise.
  if (GetKeyState(VK_LEFT) < 0 || key == VK_LEFT) dx = 1;
  if (GetKeyState(VK_RIGHT) < 0 || key == VK_RIGHT) dx = -1;
  if (GetKeyState(VK_UP) < 0 || key == VK_UP) dy = 1;
  if (GetKeyState(VK_DOWN) < 0 || key == VK_DOWN) dy = -1;
  // A repeat count of 0, or one that is negative as a signed number, counts as 1. Shift multiplies
  // by four, so a repeat of 3 with shift scrolls 12 device pixels.
  int times = int16_t(repeat) > 0 ? int16_t(repeat) : 1;
  if (GetKeyState(VK_SHIFT) < 0) times *= 4;
  if (dx || dy) FormOLE_scrollBy(FormOLE_of(self), dx * times, dy * times, true);
  return 0;
}

uint16_t OLE_setProperty(void *self, uint16_t prop, uint16_t w, void *value) {
  FORMOLE *o = FormOLE_of(self);
  switch (prop) {
  case OLEP_VALUE: {
    auto *v = static_cast<VALUEREC *>(value);
    if (!v) return FMERR_BADVALUE;
    if (v->type != RS2VT_OLE) return FMERR_BADVALUETYPE;
    RS2VALUEBLOB *storage = nullptr;
    if (!(v->flags & RS2VF_BLANKMASK) && v->data.blob) {
      // An owned record is moved, not copied. Pointer and flag are cleared in the caller's value,
      // or the record would have two owners. A record that is not owned is copied, and a blank
      // value leaves storage null, which empties the object.
      if (v->flags & RS2VF_OWNED) {
        storage = v->data.blob;
        v->data.blob = nullptr;
        v->flags &= uint8_t(~RS2VF_OWNED);
      } else if (!(storage = Rs2CreateOleStorage(v->data.blob))) {
        // Returning before FormOLE_setStorage keeps the old content when the copy cannot be made.
        return SRVERR_NOMEM;
      }
    }
    FormOLE_setStorage(&o->obj, storage);
    FormOLE_refit(o);
    Rs2InvalidateObject(self, 0, 0);
    return 0;
  }
  case OLEP_ZOOM: {
    if (!value) return FMERR_BADVALUE;
    int16_t zoom = *static_cast<const int16_t *>(value);
    if (zoom != OLE_ZOOMFIT && (zoom < 1 || zoom > 3200)) return FMERR_BADVALUE;
    o->zoom = zoom;
    o->panX = o->panY = 0;
    if (zoom == OLE_ZOOMFIT) o->obj.foFlags &= uint16_t(~OLEF_FITFRAME);
    FormOLE_refit(o);
    return 0;
  }
  default: return parent<RS2_SETPROP>(FO_setProperty)(self, prop, w, value);
  }
}

uint16_t OLE_getProperty(void *self, uint16_t prop, uint16_t w, void *value) {
  FORMOLE *o = FormOLE_of(self);
  switch (prop) {
  case OLEP_VALUE: {
    auto *v = static_cast<VALUEREC *>(value);
    if (!v) return FMERR_BADVALUE;
    Rs2InitValue(v);
    v->type = RS2VT_OLE;
    SITECRVNFORM *site = FormOLE_getSite(o);
    // If a record is still pending after FormOLE_getSite, no site could be made for it, and the
    // record itself supplies the value.
    RS2VALUEBLOB *saved = site ? SITECRVNFORM::SAVE(site) : o->storage;
    // The caller gets a copy of its own, marked as owned. Handing that value to OLE_setProperty
    // moves the record without another copy. With no record the value is marked blank.
    v->data.blob = Rs2CreateOleStorage(saved);
    v->flags = v->data.blob ? uint8_t(RS2VF_OWNED) : uint8_t(RS2VF_BLANK);
    return 0;
  }
  case OLEP_ZOOM:
    if (!value) return FMERR_BADVALUE;
    *static_cast<int16_t *>(value) = o->zoom;
    return 0;
  default: return parent<RS2_GETPROP>(FO_getProperty)(self, prop, w, value);
  }
}

uint16_t OLE_clipboard(void *self, uint16_t *list, uint16_t request) {
  // Request 2 leaves the list untouched.
  if (request == 2 || !list) return 0;
  FORMOLE *o = FormOLE_of(self);
  int n = 0;
  if (o->site || o->storage) list[n++] = CLIPCODE_OLE;
  if (design(FOdocumentOf(self))) list[n++] = 12, list[n++] = CLIPCODE_NATIVE;
  // The list can reach four entries with this end mark, so the caller's array must have room for
  // at least four.
  list[n] = CLIPCODE_END;
  return 0;
}

void OLE_getInnerRect(void *self, RS2RECT *rect) {
  if (!rect) return;
  // The frame comes off first, so the parent's slot works on the rectangle that is already
  // reduced.
  FOBINNERBOX(self, rect, FormOLE_of(self)->frame);
  if (auto p = parent<GETINNERRECT>(FO_getInnerRect)) p(self, rect);
}

uint16_t OLE_activate(void *self, uint16_t on, uint16_t b, uint16_t c) {
  FORMOLE *o = FormOLE_of(self);
  if (!on) FormOLE_closeInPlace(o);
  auto p = parent<ACTIVATE>(FO_activate);
  return p ? p(self, on, b, c) : 0;
}

uint16_t OLE_select(void *self, uint16_t mode, uint16_t c) {
  FORMOLE *o = FormOLE_of(self);
  // This runs before the pan test, so deselecting ends in-place editing even while a pan keeps the
  // parent's selection from changing.
  if (mode == 0) FormOLE_closeInPlace(o);
  if (o->state & OLES_PAN) return 0;
  return parent<SELECT>(FO_select)(self, mode, c);
}

uint16_t OLE_instantiate(void *self, void *contIn, int32_t avail, int32_t x, int32_t y, void *container,
                         void **out, void **contOut) {
  auto p = parent<INSTANTIATE>(FO_instantiate);
  uint16_t e = p ? p(self, contIn, avail, x, y, container, out, contOut) : uint16_t{0};
  // Copying the scroll position makes the report instance show the same part of the content as
  // this object. It is skipped on an error, or when the result is no OLE object.
  if (!e && out && *out && FormOLE_is(*out)) {
    FormOLE_of(*out)->scrollX = FormOLE_of(self)->scrollX;
    FormOLE_of(*out)->scrollY = FormOLE_of(self)->scrollY;
  }
  return e;
}

void OLE_detach(void *self) {
  if (auto p = parent<DETACH>(FO_detachFromDocument)) p(self);
  // Turns a live site into a storage record. The content survives the detaching, and
  // FormOLE_getSite can build a site from it again.
  FormOLE_storeSite(FormOLE_of(self));
}

template <class F> RS2PROC P(F f) { return reinterpret_cast<RS2PROC>(f); }

// The constructor of g_install fills the class table during static initialisation. The casts drop
// the signatures, so a handler with wrong parameters still compiles and fails only when called.
struct Install {
  Install() {
    OBJCLASS &c = OLEClass;
    c.instanceSize = sizeof(FORMOLE);
    c.slots[FO_create] = P(OLE_create);
    c.slots[FO_destroy] = P(OLE_destroy);
    c.slots[FO_load] = P(OLE_load);
    c.slots[FO_fixup] = P(OLE_fixup);
    c.slots[FO_save] = P(OLE_save);
    c.slots[FO_clone] = P(OLE_clone);
    c.slots[FO_draw] = P(OLE_draw);
    c.slots[FO_keyDown] = P(OLE_keyDown);
    c.slots[FO_exchange] = P(FormOLE_exchange);
    c.slots[FO_setProperty] = P(OLE_setProperty);
    c.slots[FO_getProperty] = P(OLE_getProperty);
    c.slots[FO_clipboard] = P(OLE_clipboard);
    c.slots[FO_getInnerRect] = P(OLE_getInnerRect);
    c.slots[FO_activate] = P(OLE_activate);
    c.slots[FO_select] = P(OLE_select);
    c.slots[FO_instantiate] = P(OLE_instantiate);
    c.slots[FO_detachFromDocument] = P(OLE_detach);
  }
} g_install;

} // namespace

// An unchecked cast. Code that receives an arbitrary object has to ask FormOLE_is first.
FORMOLE *FormOLE_of(void *object) { return static_cast<FORMOLE *>(object); }

bool FormOLE_is(const void *o) { return o && Rs2Head(o)->cls && Rs2IsKindOf(Rs2Head(o)->cls, &OLEClass); }

// ---- size and fit ---------------------------------------------------------------------

void FormOLE_contentSize(FORMOLE *o) {
  FORMMGR *d = FOdocumentOf(o);
  // A document pointer of 1 is treated like none and must be turned away before the conversions
  // below use it.
  if (!d || reinterpret_cast<uintptr_t>(d) == 1) return;
  RS2RECT in = innerBox(o);
  if (!o->site) {
    // Without a site the content is as large as the box, which leaves nothing to scroll. Objects
    // with state bit 0x0020 keep the extent they have.
    if (!prototype(o)) o->obj.head.extentW = in.right - in.left, o->obj.head.extentH = in.bottom - in.top;
    return;
  }
  RECT dev = deviceRect(d, in);
  // GETSIZE packs the width into the low and the height into the high 16 bits: 0x00C80140 is 320
  // wide and 200 high, in pixels.
  uint32_t size =
      SITECRVNFORM::GETSIZE(o->site, nullptr, o->zoom, dev.right - dev.left, dev.bottom - dev.top);
  int32_t px[2] = {int32_t(size & 0xFFFF), int32_t(size >> 16)}, zero[2] = {0, 0}, tw[2], o0[2];
  Rs2DeviceToForm(d, tw, px, 1);
  // The conversion works on positions, so the converted zero point is subtracted to get a distance
  // free of any offset.
  Rs2DeviceToForm(d, o0, zero, 1);
  o->obj.head.extentW = tw[0] - o0[0];
  o->obj.head.extentH = tw[1] - o0[1];
}

void FormOLE_refit(FORMOLE *o) {
  FormOLE_contentSize(o);
  // A bitmap made for the old content or size must not be used again.
  dropCache(o);
}

void FormOLE_newContent(FORMOLE *o) {
  FORMMGR *d = FOdocumentOf(o);
  o->obj.foFlags |= OLEF_HASCONTENT;
  if (d)
    if (auto extent = Rs2Slot<RS2_SETEXTENT>(d->head.cls, SLOT_Form_setExtent)) extent(d, o, nullptr, 1);
  if (design(d)) FMDIRTYDESIGN(d);
  o->obj.head.stateFlags &= uint16_t(~0x0010);
  FormOLE_refit(o);
}

void FormOLE_scrollBy(FORMOLE *o, int32_t dx, int32_t dy, bool device) {
  FORMMGR *d = FOdocumentOf(o);
  if (device && d) {
    int32_t in[2] = {dx, dy}, zero[2] = {0, 0}, tw[2], o0[2];
    // As in FormOLE_contentSize, the converted zero point is taken off to turn positions into a
    // distance.
    Rs2DeviceToForm(d, tw, in, 1);
    Rs2DeviceToForm(d, o0, zero, 1);
    dx = tw[0] - o0[0], dy = tw[1] - o0[1];
  }
  RS2RECT in = innerBox(o);
  // The limit is what sticks out of the box. Content 5000 wide in a box of 3000 gives 2000, so
  // scrollX 1900 plus 300 stops at 2000. Smaller content gives 0, which also keeps the clamp's
  // bounds in order.
  int32_t maxX = std::max(0, o->obj.head.extentW - (in.right - in.left));
  int32_t maxY = std::max(0, o->obj.head.extentH - (in.bottom - in.top));
  o->scrollX = std::clamp(o->scrollX + dx, 0, maxX);
  o->scrollY = std::clamp(o->scrollY + dy, 0, maxY);
  Rs2InvalidateObject(o, 0, 0);
}

void FormOLE_closeInPlace(FORMOLE *o) {
  if (o->site) SITECRVNFORM::CLOSEINPLACE(o->site);
}

// ---- sites and storages ---------------------------------------------------------------

SITECRVNFORM *FormOLE_newSite(FORMOLE *o) {
  if (o->obj.head.stateFlags & 0x0020) return nullptr;
  FORMMGR *d = FOdocumentOf(o);
  // A container supplies its own service; without one the document's service is used. If neither
  // gives a service, no site is made and callers get null.
  auto *c = static_cast<CTNCRVNFORM *>(FormOLE_getContainer(d));
  VOLESERVICE *service = c ? c->service : FormOLE_service(d);
  if (!service) return nullptr;
  SITECRVNFORM *s = SITECRVNFORM::construct(nullptr, o, service, c);
  // This overwrites o->site without releasing it, so the caller must see that it is null.
  // FormOLE_getSite tests for that and FormOLE_initPart parks the old site first.
  o->site = s;
  return s;
}

SITECRVNFORM *FormOLE_getSite(FORMOLE *o) {
  // Content waits in storage or lives in the site. With no record pending the answer is the
  // current site, which may be null.
  if (!o->storage) return o->site;
  SITECRVNFORM *s = o->site ? o->site : FormOLE_newSite(o);
  // The record stays in place when no site can be made, so the content is not lost.
  if (!s) return nullptr;
  RS2VALUEBLOB *storage = o->storage;
  // The object gives up the record before LOAD gets it, so a nested call cannot load it twice and
  // FormOLE_releaseSite cannot free it.
  o->storage = nullptr;
  SITECRVNFORM::LOAD(s, storage);
  return s;
}

void FormOLE_releaseSite(FORMOLE *o) {
  if (SITECRVNFORM *s = o->site) {
    // The object still points to its site during CLOSE, but no longer when the reference is
    // dropped, so nothing reached from RELEASE can find the site through the object.
    SITECRVNFORM::CLOSE(s);
    o->site = nullptr;
    SITECRVNFORM::RELEASE(s);
  }
  Rs2FreeOleStorage(o->storage);
  o->storage = nullptr;
}

RS2VALUEBLOB *FormOLE_storeSite(FORMOLE *o) {
  if (!o->site) return o->storage;
  // The copy has to be made before the release, which lets go of the site and frees o->storage. It
  // is assigned afterwards because the release sets o->storage to null.
  RS2VALUEBLOB *record = Rs2CreateOleStorage(SITECRVNFORM::SAVE(o->site));
  FormOLE_releaseSite(o);
  o->storage = record;
  return record;
}

int FormOLE_copyStorage(FORMOLE *o, FORMOLE *other) {
  SITECRVNFORM *s = FormOLE_getSite(o);
  // Without a site the pending record is copied directly. If there is no record either, the result
  // is 0 and the target stays unchanged.
  RS2VALUEBLOB *from = s ? SITECRVNFORM::SAVE(s) : o->storage;
  if (!from) return 0;
  Rs2FreeOleStorage(other->storage);
  other->storage = Rs2CreateOleStorage(from);
  return other->storage ? 1 : 0;
}

int FormOLE_initPart(FORMOLE *o, VOLEINITINFO *info) {
  // The old content is parked, not released, so that a failed start can put it back. This is what
  // keeps a field's value when an insert or paste fails.
  o->parkedSite = o->site;
  o->parkedStore = o->storage;
  o->site = nullptr;
  o->storage = nullptr;
  SITECRVNFORM *s = FormOLE_newSite(o);
  if (s && SITECRVNFORM::INITPART(s, info)) {
    if (SITECRVNFORM *old = o->parkedSite) SITECRVNFORM::CLOSE(old), SITECRVNFORM::RELEASE(old);
    Rs2FreeOleStorage(o->parkedStore);
    o->parkedSite = nullptr;
    o->parkedStore = nullptr;
    return 1;
  }
  // The new site may be missing or half started. It is dropped before the parked pair returns to
  // its place.
  if (s) SITECRVNFORM::CLOSE(s), SITECRVNFORM::RELEASE(s);
  o->site = o->parkedSite;
  o->storage = o->parkedStore;
  o->parkedSite = nullptr;
  o->parkedStore = nullptr;
  return 0;
}

void FormOLE_setStorage(FORMOBJ *object, void *storage) {
  if (auto hook = fmhook::FormOLE_setStorage) return hook(object, storage);
  // The function takes over the record on this path too: for an object of another class it is
  // freed, so the caller must not use it afterwards.
  if (!FormOLE_is(object)) return Rs2FreeOleStorage(static_cast<RS2VALUEBLOB *>(storage));
  FORMOLE *o = FormOLE_of(object);
  FormOLE_releaseSite(o);
  o->storage = static_cast<RS2VALUEBLOB *>(storage);
  if (o->storage) {
    // The site is made at once here, unlike after a load. If that fails the record simply stays
    // pending.
    FormOLE_getSite(o);
    o->obj.foFlags |= OLEF_HASCONTENT;
  } else {
    o->obj.foFlags &= uint16_t(~OLEF_HASCONTENT);
  }
  o->obj.head.layoutFlags = uint16_t((o->obj.head.layoutFlags | 0x0003) & ~0x0080);
}

void *FormOLE_getStorage(FORMOBJ *object) {
  if (auto hook = fmhook::FormOLE_getStorage) return hook(object);
  if (!FormOLE_is(object)) return nullptr;
  FORMOLE *o = FormOLE_of(object);
  // The record returned still belongs to the object, so the caller must not free it. Asking for it
  // closes a live site, because FormOLE_storeSite replaces the site with its saved record.
  return o->storage ? o->storage : FormOLE_storeSite(o);
}

void FormOLE_detachSite(FORMOLE *o, SITECRVNFORM **out) {
  *out = o->site;
  // The site passes to the caller without a release. Its link to this object is cut first, so it
  // does not point to an object that no longer holds it.
  if (o->site) SITECRVNFORM::CHANGEFO(o->site, nullptr);
  o->site = nullptr;
}

void FormOLE_attachSite(FORMOLE *o, SITECRVNFORM **site) {
  // Old content goes before the new site moves in. The caller's pointer is then cleared, which
  // leaves this object as the one holder.
  FormOLE_releaseSite(o);
  o->site = *site;
  *site = nullptr;
  o->obj.selFlags |= 0x0040;
  if (o->obj.ownerObj) o->obj.ownerObj->selFlags |= 0x0040;
  if (o->site) SITECRVNFORM::CHANGEFO(o->site, o);
}

void FormOLE_postError(FORMMGR *d, uint16_t code) {
  SRVERRCTX *ctx = d ? d->sessionRecord : nullptr;
  if (!ctx) return;
  static const struct {
    uint16_t code;
    const char *text;
  } kTexts[] = {
      {FMERR_OLEVERB, "Die Aktion des OLE-Objekts kann nicht ausgeführt werden."},
      {FMERR_OLEPASTE, "Das OLE-Objekt kann nicht eingefügt werden."},
      {FMERR_OLEPASTELINK, "Die Verbindung kann nicht eingefügt werden."},
      {FMERR_OLEINSERT, "Das Objekt kann nicht eingefügt werden."},
      {FMERR_OLEUPDATE, "Die Verbindung kann nicht aktualisiert werden."},
  };
  const char *text = nullptr;
  // A code that is not in the table is posted without a text.
  for (const auto &t : kTexts)
    if (t.code == code) text = t.text;
  // Severity 1: the runtime never shows severity 0 (a user's cancel), and
  // a failed paste, insert or verb is no cancel.
  SrvErrorBegin(ctx);
  if (text)
    SrvErrorPostText(ctx, code, 1, text);
  else
    SrvErrorPost(ctx, code, 1);
  SrvErrorEnd(ctx);
}
