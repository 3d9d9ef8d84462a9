// Mouse input of a running document: mouse messages become mouse events
// (8-16) whose target is the object under the point; the document's
// built-in mouse behaviour (FDMmouseRoute) tracks the object under the
// mouse, sending mouse-leave to the objects the mouse left and mouse-enter
// to those it entered (outermost first), and hands presses, releases and
// moves straight to the pressed object.
//
// One bit of the mouse-busy word per message kind guards against re-entry:
// a message of a kind still being processed is dropped, except a release
// that arrives while its press is processed, which is run once the press
// returns. A release the window never saw (the button went up outside it)
// is synthesised on the next mouse move, so the pressed object always gets
// its release.
#include "cvwform.h"
#include "datamode_internal.h"
#include "fmdatamode.h"
#include "fmdesign.h"
#include "fieldservices.h"
#include "fmevents.h"
#include "fmneighbours.h"
#include "fmservices.h"
#include "fmwindow.h"
#include "formfield.h"
#include "fmhooks.h"

namespace {

HWND hwnd(uintptr_t w) { return reinterpret_cast<HWND>(w); }

bool isDocument(const void *o) { return Rs2Head(o)->objFlags & OF_DOCUMENT; }
void *containerOf(void *o) { return isDocument(o) ? nullptr : Rs2Head(o)->container; }

// True when a is o or one of o's containers.
bool isOrContains(const void *a, void *o) { return a && (a == o || FDMisContainerOf(a, o)); }

uint16_t busyBit(UINT m) {
  switch (m) {
  case WM_LBUTTONDOWN: return MB_LDOWN;
  case WM_LBUTTONUP: return MB_LUP;
  case WM_MOUSEMOVE: return MB_MOVE;
  case WM_RBUTTONDOWN: return MB_RDOWN;
  case WM_RBUTTONUP: return MB_RUP;
  case WM_LBUTTONDBLCLK: return MB_LDOUBLE;
  case WM_RBUTTONDBLCLK: return MB_RDOUBLE;
  default: return 0;
  }
}

RS2POINT originOf(void *o) {
  RS2RECT r{};
  Rs2GetObjectFormRect(o, &r);
  return {r.left, r.top};
}

// The packet's point (relative to its target) in document coordinates.
RS2POINT documentPoint(const EVENTPACKET *p) {
  RS2POINT o = p->target && !isDocument(p->target) ? originOf(p->target) : RS2POINT{0, 0};
  return {p->u.mouse.x + o.x, p->u.mouse.y + o.y};
}

uint32_t direct(EVENTPACKET *p, void *to, uint16_t event) {
  EVENTPACKET copy = *p;
  FDMsetEventTarget(&copy, to);
  FMCALLMETHODDIRECT(to, event, &copy);
  p->result = copy.result;
  return p->result;
}

uint32_t enterLeave(FORMMGR *d, EVENTPACKET *p, void *to, uint16_t event) {
  EVENTPACKET copy = *p;
  FDMsetEventTarget(&copy, to);
  copy.flags &= uint16_t(~EPF_FORWARDED);
  copy.result = 0;
  FMCALLMETHOD(to, event, &copy);
  return copy.result;
}

// Mouse-enter to the containers of x below c, outermost first, then x.
void enterDown(FORMMGR *d, EVENTPACKET *p, void *x, void *c) {
  if (!x || x == c) return;
  enterDown(d, p, containerOf(x), c);
  d->mouseObject = x;
  enterLeave(d, p, x, JOVEV_MOUSEENTER);
}

// Step 2 of the routing: the object under the mouse becomes x.
void track(FORMMGR *d, EVENTPACKET *p, void *x) {
  void *w = d->mouseObject;
  if (x == w) return;
  void *c = (x && w) ? JOVCOMMONCONTAINER(x, w) : nullptr;
  if (w && !isOrContains(w, x))
    for (void *o = w; o && o != c; o = containerOf(o)) enterLeave(d, p, o, JOVEV_MOUSELEAVE);
  if (x && !(w && isOrContains(x, w))) enterDown(d, p, x, c);
  d->mouseObject = x;
}

uint16_t scrollPhase(uint16_t event) {
  return event == JOVEV_MOUSEMOVE ? 1 : (event == JOVEV_MOUSEUP ? 2 : 0);
}

bool zoneHit(const FORMMGR *d) { return d->lastHitZone & HZ_SCROLLBITS; }

} // namespace

namespace {

// A press on another object than the open drop-down list closes the list,
// unless it is the list's own field or that field's editor.
void closeOpenDropDown(FORMMGR *d, void *x) {
  void *open = d->dataModeObject;
  if (!open || open == x || !LSisDroppedDown(FMobj(open))) return;
  void *field = FMobj(open)->ownerObj;
  if (x == field || (field && FFisField(field) && FFfield(field)->valueObject == x)) return;
  LSnotifySelection(FMobj(open), 0);
}

} // namespace

uint32_t FDMmouseRoute(FORMMGR *d, EVENTPACKET *p) {
  if (auto hook = fmhook::FDMmouseRoute) return hook(d, p);
  if (!d || !p) return 0;
  p->flags |= EPF_FORWARDED;
  void *x = p->target ? p->target : d;
  uint16_t event = p->eventId;
  track(d, p, x);
  if (zoneHit(d) && event != JOVEV_RMOUSEDOWN && event != JOVEV_RMOUSEUP && event != JOVEV_RMOUSEDOUBLE) {
    RS2POINT at = documentPoint(p);
    return p->result = FMSCROLLING(d, &at, scrollPhase(event));
  }
  switch (event) {
  case JOVEV_MOUSEMOVE: {
    void *to = d->leftDownObject ? d->leftDownObject : d->rightDownObject ? d->rightDownObject : x;
    return to == d ? p->result : direct(p, to, event);
  }
  case JOVEV_MOUSEDOWN:
  case JOVEV_MOUSEDOUBLE:
    closeOpenDropDown(d, x);
    d->leftDownObject = x;
    return x == d ? p->result : direct(p, x, event);
  case JOVEV_MOUSEUP: {
    void *to = d->leftDownObject;
    return !to || to == d ? p->result : direct(p, to, event);
  }
  case JOVEV_RMOUSEDOWN:
  case JOVEV_RMOUSEDOUBLE:
    closeOpenDropDown(d, x);
    d->rightDownObject = x;
    return x == d ? p->result : direct(p, x, event);
  case JOVEV_RMOUSEUP: {
    void *to = d->rightDownObject;
    d->rightDownObject = nullptr;
    return !to || to == d ? p->result : direct(p, to, event);
  }
  default: return p->result;
  }
}

uint32_t FDMmouseEvent(int32_t x, int32_t y, uint16_t keys, UINT message, uint16_t event, FORMMGR *d) {
  if (!d || !(d->runModeFlags & RMF_EVENTSLIVE)) return 0;
  uint16_t bit = busyBit(message);
  if (message == WM_LBUTTONUP && (d->mouseBusy & MB_LDOWN)) {
    d->mouseBusy |= MB_LUPDEFERRED;
    return 0;
  }
  if (message == WM_RBUTTONUP && (d->mouseBusy & MB_RDOWN)) {
    d->mouseBusy |= MB_RUPDEFERRED;
    return 0;
  }
  if (d->mouseBusy & bit) return 0;
  FmErrorFrame frame(d);
  d->mouseBusy |= bit;
  FDMsetCapture(d, keys & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON), keys);
  int32_t device[2] = {x, y}, form[2] = {0, 0};
  Rs2DeviceToForm(d, form, device, 1);
  RS2POINT at{form[0] - d->head.left, form[1] - d->head.top};
  uint16_t zone = 0;
  void *hit = FMHITTEST(d, &at, &zone);
  d->lastHitZone = zone;
  EVENTPACKET p;
  Rs2InitMousePacket(&p, at.x, at.y, keys);
  p.flags = EPF_FROMWINDOW;
  p.target = d;
  FDMsetEventTarget(&p, hit ? hit : d);
  HWND w = hwnd(d->window);
  FMGETDC(d);
  FMCALLMETHOD(p.target, event, &p);
  if (FMdocumentOfWindow(reinterpret_cast<uintptr_t>(w)) != d)
    return p.result; // the event closed the document
  FMRELEASEDC(d);
  d->mouseBusy &= uint16_t(~bit);
  frame.close();
  if (message == WM_LBUTTONDOWN && (d->mouseBusy & MB_LUPDEFERRED)) {
    d->mouseBusy &= uint16_t(~MB_LUPDEFERRED);
    FDMmouseEvent(x, y, uint16_t(keys & ~MK_LBUTTON), WM_LBUTTONUP, JOVEV_MOUSEUP, d);
  } else if (message == WM_RBUTTONDOWN && (d->mouseBusy & MB_RUPDEFERRED)) {
    d->mouseBusy &= uint16_t(~MB_RUPDEFERRED);
    FDMmouseEvent(x, y, uint16_t(keys & ~MK_RBUTTON), WM_RBUTTONUP, JOVEV_RMOUSEUP, d);
  }
  if (message == WM_LBUTTONUP) d->leftDownObject = nullptr;
  if (message == WM_RBUTTONUP) d->rightDownObject = nullptr;
  if (d->dataModeFlags & DMF_STATUSOWED) FDMstatusLineThrottled(d, 0);
  return p.result;
}

void FDMsetCapture(FORMMGR *d, uint16_t anyButton, uint16_t) {
  HWND w = hwnd(d->window);
  if (anyButton) {
    if (!(d->runModeFlags & RMF_CODERUNNING) && !(d->captureFlags & CF_CAPTURE)) {
      SetCapture(w);
      d->captureFlags |= CF_CAPTURE;
    }
  } else if (d->captureFlags & CF_CAPTURE) {
    d->captureFlags &= uint16_t(~CF_CAPTURE);
    if (GetCapture() == w) ReleaseCapture();
  }
}

void FDMmouseLeft(FORMMGR *d) {
  if (!d || !d->mouseObject) return;
  EVENTPACKET p;
  Rs2InitMousePacket(&p, -1, -1, 0);
  p.flags = EPF_FROMWINDOW;
  p.target = d;
  if (d->mouseObject != d) track(d, &p, d);
  d->mouseObject = nullptr;
}

FMAPI void *FDMHITTESTEVENT(EVENTPACKET *p) {
  if (!p || !p->target) return nullptr;
  FORMMGR *d = FOdocumentOf(p->target);
  if (!d) return nullptr;
  RS2POINT at = documentPoint(p);
  uint16_t zone = 0;
  void *hit = FMHITTEST(d, &at, &zone);
  if (hit) FDMsetEventTarget(p, hit);
  return hit;
}

FMAPI uint16_t JOVMOUSEWITHIN(void *o) {
  if (auto hook = fmhook::JOVMOUSEWITHIN) return hook(o);
  FORMMGR *d = o ? FOdocumentOf(o) : nullptr;
  return d && d->mouseObject && isOrContains(o, d->mouseObject);
}

FMAPI uint16_t JOVMOUSECLICKED(void *o) {
  if (auto hook = fmhook::JOVMOUSECLICKED) return hook(o);
  FORMMGR *d = o ? FOdocumentOf(o) : nullptr;
  return d && d->leftDownObject && isOrContains(o, d->leftDownObject);
}

FMAPI uint16_t JOVMOUSERIGHTCLICKED(void *o) {
  FORMMGR *d = o ? FOdocumentOf(o) : nullptr;
  return d && d->rightDownObject == o;
}

LRESULT FDMmouseMessage(FORMMGR *d, HWND w, UINT m, WPARAM wp, LPARAM lp) {
  int32_t x = int16_t(LOWORD(lp)), y = int16_t(HIWORD(lp));
  uint16_t keys = uint16_t(wp);
  auto inPlace = [&] { return OLE2ISINPLACECTN(d) != 0; };
  switch (m) {
  case WM_MOUSEMOVE:
    if (d->dataModeFlags & DMF_STATUSOWED) FDMstatusLineThrottled(d, 0);
    if (d->leftDownObject && !(keys & MK_LBUTTON)) FDMmouseEvent(x, y, keys, WM_LBUTTONUP, JOVEV_MOUSEUP, d);
    if (d->rightDownObject && !(keys & MK_RBUTTON))
      FDMmouseEvent(x, y, keys, WM_RBUTTONUP, JOVEV_RMOUSEUP, d);
    if (GetFocus() == w) {
      FDMmouseEvent(x, y, keys, m, JOVEV_MOUSEMOVE, d);
    } else {
      SetCursor(LoadCursor(nullptr, IDC_ARROW));
    }
    return 0;
  case WM_LBUTTONDOWN:
  case WM_RBUTTONDOWN:
    FormOLE_deactivate(d);
    if (inPlace()) return 0;
    FMflushPendingStatus(d);
    return FDMmouseEvent(x, y, keys, m, m == WM_LBUTTONDOWN ? JOVEV_MOUSEDOWN : JOVEV_RMOUSEDOWN, d), 0;
  case WM_LBUTTONUP:
  case WM_RBUTTONUP:
  case WM_RBUTTONDBLCLK: {
    if (inPlace()) return 0;
    uint16_t event = m == WM_LBUTTONUP   ? JOVEV_MOUSEUP
                     : m == WM_RBUTTONUP ? JOVEV_RMOUSEUP
                                         : JOVEV_RMOUSEDOUBLE;
    FDMmouseEvent(x, y, keys, m, event, d);
    return 0;
  }
  case WM_LBUTTONDBLCLK:
    if (inPlace()) return 0;
    FMflushPendingStatus(d);
    FDMmouseEvent(x, y, keys, m, JOVEV_MOUSEDOUBLE, d);
    return 0;
  default: return FDM_NOTMOUSE;
  }
}
