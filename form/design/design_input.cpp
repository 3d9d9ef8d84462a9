// Design-mode input and painting of a document window: the hit test of a
// point (FMHITTEST), making an object the current one (FMACTIVATE), the
// mouse and key dispatchers the window procedure calls, the document's own
// key slot (scrolling, page keys), painting through an off-screen buffer,
// the purge of objects whose deletion was deferred, and the cursor
// services.
//
// Dragging, sizing and selecting are the work of the objects' tracking
// slots and of the frame window, which receives every mouse event of the
// document as message 7001; this file only decides who gets an event.
// Coordinates are twips unless called device points (client pixels).
// Mouse events never fail; a clipboard key whose check fails posts that
// error (severity 1) instead of sending its command.
#include "cvwform.h"
#include "fmclipboard.h"
#include "fmdesign.h"
#include "fmdesignsvc.h"
#include "fmneighbours.h"
#include "fmpages.h"
#include "fmservices.h"
#include "fmhooks.h"

#include <srv.h>
#include <windows.h>

namespace {

HWND hwnd(uintptr_t w) { return reinterpret_cast<HWND>(w); }
template <class F> F slot(const void *o, int k) { return Rs2Slot<F>(Rs2Head(o)->cls, k); }
bool isDoc(const void *o) { return o && (Rs2Head(o)->objFlags & OF_DOCUMENT); }

bool autoScrolling(const FORMMGR *d) { return d->dataModeFlags & DMF_AUTOSCROLL; }
bool tracking(const FORMMGR *d) { return d->captureFlags & MS_TRACKING; }
uint16_t kindOf(uint16_t event) { return event & ME_KINDS; }
uint16_t buttonOf(uint16_t event) { return event & ME_BUTTONS; }
bool scrollZone(uint16_t zone) { return zone & HZ_SCROLLBITS; }
enum : uint16_t { MS_TRACKEXTRA = 0x0020 | 0x0200 }; // tracking states cleared at a left down
enum : uint16_t { MS_NOLASTHIT = 0x0010 | 0x0080 };  // no right-button hit test while set
enum : uint16_t { SCROLL_TRACKED = 12 };             // scroll slot code: where the tracking goes
enum : uint16_t { FMMSG_MOUSE = 7001 };
enum : uint16_t { WSF_NOPURGE = 0x0400, WSF_PURGEPENDING = 0x0010 };
enum : uint16_t { CMD_UNDO = 150, CMD_CUT = 151, CMD_COPY = 152, CMD_PASTE = 153 };
enum : uint16_t { FOSCROLL_HORZ = 0x0001, FOSCROLL_VERT = 0x0002 };

// Rs2DeviceToForm works on flat arrays of x, y pairs and takes the number of points, so one point
// goes in as two values with count 1; paintBuffered converts a rectangle as two points the same
// way.
RS2POINT toTwips(FORMMGR *d, RS2POINT device) {
  int32_t in[2] = {device.x, device.y}, out[2];
  Rs2DeviceToForm(d, out, in, 1);
  return {out[0], out[1]};
}

void resetCursor() { SetCursor(LoadCursor(nullptr, IDC_ARROW)); }

// Right-button events count only in the host's active document.
bool isActiveDocument(FORMMGR *d) {
  // The answer is yes when the active MDI child is this document's frame or contains it. With a
  // client but no active child the answer is no, and FMmouseDispatch then drops the right-button
  // event before it touches any state.
  HWND client = FMqueryMDIClient(d);
  if (!client) return true; // no MDI host: the document is its own window
  HWND active = reinterpret_cast<HWND>(SendMessage(client, WM_MDIGETACTIVE, 0, 0));
  HWND frame = hwnd(d->frameWindow ? d->frameWindow : d->window);
  return active && (active == frame || IsChild(active, frame));
}

bool anyButton(uint16_t keys) { return keys & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON); }

// The flag MS_CAPTURED pairs SetCapture with ReleaseCapture. The capture starts at the first left
// or right press and ends at a left or right release that leaves no button down. Left down, right
// down, left up keeps it, because keys still holds MK_RBUTTON; the right up then ends it.
void capture(FORMMGR *d, uint16_t keys, uint16_t event) {
  uint16_t b = buttonOf(event);
  if (!(b & (ME_LEFT | ME_RIGHT))) return;
  if (kindOf(event) == ME_DOWN && !(d->captureFlags & MS_CAPTURED)) {
    SetCapture(hwnd(d->window));
    d->captureFlags |= MS_CAPTURED;
  } else if (kindOf(event) == ME_UP && !anyButton(keys) && (d->captureFlags & MS_CAPTURED)) {
    ReleaseCapture();
    d->captureFlags &= ~MS_CAPTURED;
  }
}

// The current object takes the event itself (point relative to it).
bool handToCurrent(FORMMGR *d, uint16_t keys, RS2POINT p, uint16_t event) {
  // A true answer consumes the event: FMmouseDispatch returns at once, so neither leftDown nor the
  // frame's message 7001 follows. Tracking, auto-scrolling and other buttons are left to the
  // normal path.
  void *cur = d->activeObject;
  if (!cur || tracking(d) || autoScrolling(d) || buttonOf(event) != ME_LEFT) return false;
  bool leftUp = kindOf(event) == ME_UP;
  uint16_t zone = 0;
  // A left release skips the hit test and goes to the current object wherever the pointer is, so
  // an object that took the press also learns of the release. lastHitZone then keeps the value
  // from the press.
  if (!leftUp) {
    if (kindOf(event) != ME_DOWN && kindOf(event) != ME_DOUBLE && kindOf(event) != ME_AFTERDOUBLE)
      return false;
    void *hit = FMHITTEST(d, &p, &zone);
    // A press must land on the current object itself, in its body or in one of its own zones from
    // HZ_OBJECTFIRST up. Sizing handles and scroll zones fail here and take the normal path.
    if (hit != cur || scrollZone(zone) || !(zone == ZONE_BODY || zone >= HZ_OBJECTFIRST)) return false;
    if (d->trackMode != 0 && d->trackMode != 4) return false;
  }
  if (!leftUp) d->lastHitZone = zone;
  RS2RECT r;
  Rs2GetObjectFormRect(cur, &r);
  // With the object at (1440, 720) in the form, a click at (1500, 900) is passed on as (60, 180).
  RS2POINT rel{p.x - r.left, p.y - r.top};
  if (auto track = slot<FO_TRACKMOUSE>(cur, FO_trackMouse)) track(cur, event, &rel, keys);
  return true;
}

void leftDown(FORMMGR *d, RS2POINT p) {
  d->captureFlags &= ~MS_TRACKEXTRA;
  uint16_t zone = 0;
  d->lastHit = FMHITTEST(d, &p, &zone);
  d->lastHitZone = zone;
  d->lastClick = p;
  // scrollingObject is set before the scrolling starts, since FMHITTEST answers with it while
  // auto-scrolling is on. The last argument of FMSCROLLING follows the drag: 0 here at the press,
  // 1 from FMmouseMove, 2 from FMmouseDispatch at the release.
  if (d->trackMode == 0 && scrollZone(zone) && d->lastHit) {
    d->scrollingObject = d->lastHit;
    FMSCROLLING(d, &p, 0);
  }
}

// ---- keys -----------------------------------------------------------------------------

bool down(int vk) { return GetKeyState(vk) & 0x8000; }

// The clipboard keys: true when the key was one (handled either way).
bool clipboardKey(FORMMGR *d, uint16_t vk, uint32_t keyData) {
  bool shift = down(VK_SHIFT), ctrl = down(VK_CONTROL), alt = (keyData & 0x20000000) || down(VK_MENU);
  uint16_t command = 0;
  int op = -1;
  // The order of the tests decides mixed chords: with Ctrl and Shift both held, Insert copies,
  // because the Ctrl test comes before the paste test. Undo leaves op at -1 and so skips the
  // clipboard check below.
  if (alt && vk == VK_BACK)
    command = CMD_UNDO;
  else if ((shift && vk == VK_DELETE) || (ctrl && vk == 'X'))
    command = CMD_CUT, op = 0;
  else if ((ctrl && vk == VK_INSERT) || (ctrl && vk == 'C'))
    command = CMD_COPY, op = 1;
  else if ((shift && vk == VK_INSERT) || (ctrl && vk == 'V'))
    command = CMD_PASTE, op = 2;
  if (!command) return false;
  if (op >= 0)
    if (uint16_t e = FMCUTCOPYPASTE(d, uint16_t(op))) {
      FMERROR(d, nullptr, e, 1);
      return true;
    }
  // SendMessage returns only after the window has handled the command, so the work is finished
  // before the key dispatch ends.
  SendMessage(hwnd(d->window), WM_COMMAND, command, 0);
  return true;
}

// Whether the object scrolls in the direction of the code (0x8000 sideways).
bool scrollsThatWay(void *o, uint16_t code) {
  if (!o || !FOisFormObj(o)) return false;
  uint16_t want = (code & 0x8000) ? FOSCROLL_HORZ : FOSCROLL_VERT;
  return Rs2Head(o)->classLayoutFlags & want;
}

uint16_t scrollCode(uint16_t vk) {
  switch (vk) {
  case VK_PRIOR: return 2;
  case VK_NEXT: return 3;
  case VK_HOME: return 6;
  case VK_END: return 7;
  default: return 0;
  }
}

// Answers 1 when the key was used and 0 when it was not. FMkeyDispatch calls this slot directly
// only when no object is active, as the document is then the target.
uint16_t Form_keyDown(void *self, uint16_t vk, uint16_t, uint32_t) {
  FORMMGR *d = FMdoc(self);
  if (uint16_t code = scrollCode(vk)) {
    // The direction bit is added to the code: Ctrl+Page Down gives 3 | 0x8000 = 0x8003, sideways,
    // and Page Down alone gives 0x4003. The active object scrolls if it can go that way, then a
    // single selected object, and otherwise the document.
    code |= down(VK_CONTROL) ? 0x8000 : 0x4000;
    void *target = d;
    void *focus = d->activeObject;
    if (scrollsThatWay(focus, code))
      target = focus;
    else if (d->selectedCount == 1 && scrollsThatWay(d->lastSelected, code))
      target = d->lastSelected;
    if (auto scroll = slot<RS2_SCROLL>(target, FO_scroll)) scroll(target, code, 0, 0, 0);
    d->lastClick = {0, 0};
    return 1;
  }
  // VK_F3 + 1 is F4: Shift+F3 goes one page back and Shift+F4 one forward. On page 1 the step back
  // stays at 1, so no page change is asked for, yet the key still counts as used.
  if ((vk == VK_F3 || vk == VK_F3 + 1) && down(VK_SHIFT)) {
    uint16_t page = FMcurrentPageIndex(d);
    uint16_t to = vk == VK_F3 ? uint16_t(page > 1 ? page - 1 : 1) : uint16_t(page + 1);
    if (to != page) FORMPAGEGOTO(d, to);
    return 1;
  }
  return 0;
}

// ---- painting ---------------------------------------------------------------------------

void drawInto(FORMMGR *d, HDC dc, const RS2RECT &twips) {
  // The draw slot receives no device context; paintBuffered has already put its memory DC into
  // d->dc when it calls this.
  void *what = d;
  if (auto draw = slot<FO_DRAW>(what, FO_draw)) draw(what, &twips);
  (void)dc;
}

void paintBuffered(FORMMGR *d, HDC paintDc, const RECT &r) {
  int w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return;
  HDC mem = CreateCompatibleDC(paintDc);
  HBITMAP bmp = CreateCompatibleBitmap(paintDc, w, h);
  HGDIOBJ old = SelectObject(mem, bmp);
  // Moves the origin so that client coordinates stay valid on a bitmap only as large as the update
  // rectangle: client pixel (r.left, r.top) falls on bitmap pixel (0, 0).
  SetWindowOrgEx(mem, r.left, r.top, nullptr);
  // Keeps 8-pixel brush patterns aligned between paints of different rectangles. With r.left = 19
  // and an offset of 0 the origin is 8 - 3 = 5, which is client pixel 24, a multiple of 8.
  SetBrushOrgEx(mem, 8 - (r.left + d->head.rs2Values[0]) % 8, 8 - (r.top + d->head.rs2Values[1]) % 8,
                nullptr);
  RECT all = r;
  FillRect(mem, &all, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  // From here until FMpaint clears both fields, the document draws into the memory DC. The count
  // of 1 stands for this function's own hold on it.
  d->dc = reinterpret_cast<uintptr_t>(mem);
  d->dcNesting = 1;
  Rs2SetDeviceMapping(d, d->dc, FMdeviceScale(d));
  int32_t dev[4] = {r.left, r.top, r.right, r.bottom}, tw[4];
  Rs2DeviceToForm(d, tw, dev, 2);
  RS2RECT twips{tw[0], tw[1], tw[2], tw[3]};
  // The grid is painted before the objects, so they cover its points.
  if ((d->docFlags & DF_DESIGNMODE) && (d->viewFlags[0] & VF_SHOWGRID)) FMpaintGrid(d, d->dc, &twips);
  if (!(d->objectFlags & DOF_NOTSHOWN)) drawInto(d, mem, twips);
  // Undoes the shifted origin, because BitBlt reads the source from (0, 0), the bitmap's first
  // pixel.
  SetWindowOrgEx(mem, 0, 0, nullptr);
  BitBlt(paintDc, r.left, r.top, w, h, mem, 0, 0, SRCCOPY);
  // The bitmap has to leave the DC before it is deleted; GDI does not delete a bitmap that is
  // still selected.
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
}

struct PurgeCtx {
  std::vector<void *> dead;
};

} // namespace

// ---- exported entries --------------------------------------------------------------------

extern "C" {

void *FMHITTEST(void *document, const RS2POINT *point, uint16_t *zone) {
  uint16_t z = 0;
  if (zone) *zone = 0;
  FORMMGR *d = FMdoc(document);
  if (!d || !point) return nullptr;
  // During auto-scrolling the pointer's place does not choose the object: the scrolling object
  // gets the point through its scroll slot and is the answer, with the zone remembered from the
  // press.
  if (autoScrolling(d) && d->scrollingObject) {
    void *o = d->scrollingObject;
    if (auto scroll = slot<RS2_SCROLL>(o, FO_scroll))
      scroll(o, uint16_t(SCROLL_TRACKED | (d->scrollState & HZ_SCROLLBITS)), point->x, point->y, 0);
    if (zone) *zone = d->lastHitZone;
    return o;
  }
  if (void *cur = d->dataModeObject)
    if (auto hit = slot<FO_HITZONE>(cur, FO_hitTestZone))
      if (void *o = hit(cur, point, &z)) {
        if (zone) *zone = z;
        return o;
      }
  if (auto scroll = slot<RS2_SCROLL>(d, FO_scroll))
    if (uint16_t vz = scroll(d, FO_SCROLL_HITZONE, point->x, point->y, 0)) {
      if (zone) *zone = vz;
      return d;
    }
  void *body = nullptr;
  RS2OBJECT *first = d->head.firstChild;
  if (!first) return nullptr;
  // The prev links are circular while the next links end in null, so the first child's prev is the
  // last child. The loop runs backwards and stops after it has tested the first.
  RS2OBJECT *o = first->prev; // the last, drawn on top
  for (;;) {
    if (auto hit = slot<FO_HITZONE>(o, FO_hitTestZone)) {
      z = 0;
      if (void *found = hit(o, point, &z)) {
        // Any zone other than the body wins at once, even when a body higher up was already found.
        // A handle that lies under another object's body can therefore still be grabbed; the
        // topmost body is the answer only when no such zone is hit.
        if (z != ZONE_BODY) {
          if (zone) *zone = z;
          return found;
        }
        if (!body) body = found;
      }
    }
    if (o == first) break;
    o = o->prev;
  }
  if (body && zone) *zone = ZONE_BODY;
  return body;
}

uint16_t FMACTIVATE(void *document, void *object, uint16_t mode, const RS2POINT *point) {
  FORMMGR *d = FMdoc(document);
  if (!d) return FMACT_DONE;
  FMGETDC(d);
  FMSHOWCURSOR(d, 1);
  uint16_t result = FMACT_DONE;
  if (void *old = d->activeObject) {
    auto act = slot<FO_ACTIVATE>(old, FO_activate);
    // Answers of 0 and 1 both accept; only a value above 1 refuses, and then the old object stays
    // current.
    if (act && act(old, 0, 0, 0) > 1) {
      FMRELEASEDC(d);
      return FMACT_OLDREFUSED;
    }
    // The slot just called may have destroyed the old object, so it is checked for life before its
    // flags are touched.
    if (Rs2IsLiveObject(old) && FOisFormObj(old)) FMobj(old)->selFlags &= ~SEL_CURRENT;
    if (d->activeObject != old) result = FMACT_OLDGONE;
    d->activeObject = nullptr;
  }
  if (object) {
    auto act = slot<FO_ACTIVATE>(object, FO_activate);
    uint16_t px = point ? uint16_t(point->x) : 0, py = point ? uint16_t(point->y) : 0;
    (void)mode;
    // When the new object refuses, the document is left with no current object: the old one has
    // already been let go and is not brought back.
    if (act && act(object, 1, px, py) > 1) {
      if (FOisFormObj(object)) FMobj(object)->selFlags &= ~SEL_CURRENT;
      FMRELEASEDC(d);
      return FMACT_NEWREFUSED;
    }
    d->activeObject = object;
    if (FOisFormObj(object) && (FMobj(object)->foFlags & FOF_SELECTABLE))
      if (auto sel = slot<FO_SELECT>(object, FO_select)) sel(object, SELMODE_MARKED);
    Rs2GetObjectFormRect(object, &d->currentRect);
    resetCursor();
  }
  FMRELEASEDC(d);
  return result;
}

void FMSHOWCURSOR(void *document, uint16_t show) {
  FORMMGR *d = FMdoc(document);
  if (!d) return;
  if (show) {
    // Windows counts ShowCursor calls, so the flag makes sure that one hide is matched by one
    // show, however often this is called.
    if (d->captureFlags & MS_CURSORHIDDEN) {
      ShowCursor(TRUE);
      d->captureFlags &= ~MS_CURSORHIDDEN;
    }
    return;
  }
  if (d->captureFlags & MS_CURSORHIDDEN) return;
  POINT p;
  RECT client;
  HWND w = hwnd(d->window);
  if (!GetCursorPos(&p) || !ScreenToClient(w, &p) || !GetClientRect(w, &client)) return;
  if (!PtInRect(&client, p)) return;
  ShowCursor(FALSE);
  d->captureFlags |= MS_CURSORHIDDEN;
}

} // extern "C"

// ---- the window's input ----------------------------------------------------------------------

void FMmouseDispatch(FORMMGR *d, uint16_t keys, RS2POINT device, uint16_t event) {
  if (auto hook = fmhook::FMmouseDispatch) return hook(d, keys, device, event);
  if (!d) return;
  if ((buttonOf(event) & ME_RIGHT) && !isActiveDocument(d)) return;
  FMGETDC(d);
  FMSHOWCURSOR(d, 1);
  capture(d, keys, event);
  RS2POINT p = toTwips(d, device);
  if (buttonOf(event) == ME_LEFT) {
    // The flag lasts from a left double click until the next plain left press.
    if (kindOf(event) == ME_DOUBLE) d->inputFlags |= IF_DOUBLECLICK;
    if (kindOf(event) == ME_DOWN) d->inputFlags &= ~IF_DOUBLECLICK;
  }
  if (handToCurrent(d, keys, p, event)) {
    FMRELEASEDC(d);
    return;
  }
  // While IF_TRACKDOUBLE is set, a double click counts as a press and the release after it as a
  // left up. The flag is off while leftDown runs and is then put back.
  bool trackDouble = d->inputFlags & IF_TRACKDOUBLE;
  if (event == (ME_LEFT | ME_DOWN) || (trackDouble && event == (ME_LEFT | ME_DOUBLE))) {
    d->inputFlags &= ~IF_TRACKDOUBLE;
    leftDown(d, p);
    if (trackDouble) d->inputFlags |= IF_TRACKDOUBLE;
  }
  bool leftUp = event == (ME_LEFT | ME_UP) || (trackDouble && event == (ME_LEFT | ME_AFTERDOUBLE));
  if (leftUp && autoScrolling(d)) FMSCROLLING(d, &p, 2);
  if (event == (ME_RIGHT | ME_DOWN) && !(d->captureFlags & MS_NOLASTHIT))
    if (auto hit = slot<FO_HITTEST>(d, FO_hitTest)) {
      // The target of the property menu's commands (Form_command).
      d->lastHit = hit(d, &p);
      d->rightDownObject = d->lastHit;
    }
  // The frame receives the point in device pixels, not in the twips used above.
  if (!(d->objectFlags & DOF_DESTROYING))
    FMsendToFrame(d, FMMSG_MOUSE, d->captureFlags & MS_TOFRAME, MAKELPARAM(device.x, device.y));
  FMRELEASEDC(d);
}

void FMmouseMove(FORMMGR *d, uint16_t keys, RS2POINT device) {
  if (!d) return;
  if ((d->captureFlags & MS_CURSORHIDDEN) && !tracking(d)) FMSHOWCURSOR(d, 1);
  if (d->inputFlags & IF_CLEARSTATUS) {
    d->inputFlags &= ~IF_CLEARSTATUS;
    FMsetStatusText(d, "");
  }
  // The made-up release is a left one even if the right button began the capture; capture()
  // accepts either, since keys shows no button down.
  if (!anyButton(keys) && (d->captureFlags & MS_CAPTURED)) {
    // A button-up message got lost: the capture still ends.
    FMmouseDispatch(d, keys, device, ME_LEFT | ME_UP);
    return;
  }
  resetCursor();
  if (autoScrolling(d)) {
    RS2POINT p = toTwips(d, device);
    FMSCROLLING(d, &p, 1);
  }
}

void FMkeyDispatch(FORMMGR *d, uint16_t vk, uint16_t ch, uint32_t keyData) {
  if (auto hook = fmhook::FMkeyDispatch) return hook(d, vk, ch, keyData);
  if (!d) return;
  // Clipboard keys are tested first, so they work even while the mouse is captured; other keys are
  // dropped during a capture.
  if (vk && clipboardKey(d, vk, keyData)) return;
  if (vk == VK_SHIFT || vk == VK_CONTROL || (d->captureFlags & MS_CAPTURED) || !IsWindow(hwnd(d->window)))
    return;
  void *target = d->activeObject ? d->activeObject : static_cast<void *>(d);
  if (FOisKind(target, CID_TEXT) && vk != VK_SHIFT) FMSHOWCURSOR(d, 0);
  if (auto key = slot<FO_KEYDOWN>(target, FO_keyDown)) key(target, vk, ch, keyData);
}

void FMpaint(FORMMGR *d) {
  if (auto hook = fmhook::FMpaint) return hook(d);
  if (!d) return;
  HWND w = hwnd(d->window);
  PAINTSTRUCT ps;
  if ((d->objectFlags & DOF_OUTPUTDEVICE) || (d->windowState & WSF_CREATINGWINDOW)) {
    // The empty paint pair marks the area as painted; without it Windows would keep sending paint
    // messages.
    if (BeginPaint(w, &ps)) EndPaint(w, &ps);
    return;
  }
  uint16_t nesting = d->dcNesting;
  uintptr_t held = d->dc;
  if (held) {
    // A DC held by callers is given up for the paint. With a nesting of 3, the count is cut to 1
    // so that one release is enough, and it is set back to 3 after the new FMGETDC, so the
    // callers' own releases still balance.
    d->dcNesting = 1;
    FMRELEASEDC(d);
  }
  HDC dc = BeginPaint(w, &ps);
  if (dc) {
    paintBuffered(d, dc, ps.rcPaint);
    d->dc = 0;
    d->dcNesting = 0;
    if (d->runFlags & RF_LANGEVENTS)
      if (FORMOBJ *f = FFfindActiveField(d)) FFupdateFocusLook(f);
    EndPaint(w, &ps);
  }
  if (held) {
    FMGETDC(d);
    d->dcNesting = nesting;
  }
  d->inputFlags |= IF_PAINTEDONCE;
}

void FMsetWaitCursor(FORMMGR *d, uint16_t wait) {
  SetCursor(LoadCursor(nullptr, wait ? IDC_WAIT : IDC_ARROW));
  if (!wait && d) FMSHOWCURSOR(d, 1);
}

void FMcursorPoint(FORMMGR *d, RS2POINT *out) {
  if (!out) return;
  *out = {0, 0};
  if (!d) return;
  POINT p;
  if (!GetCursorPos(&p) || !ScreenToClient(hwnd(d->window), &p)) return;
  *out = toTwips(d, {p.x, p.y});
}

void FMpurgeDeletedObjects(FORMMGR *d) {
  if (!d || (d->windowState & WSF_NOPURGE) || !(d->windowState & WSF_DEFERREDDELETE)) return;
  // The request is cleared before the work, so that a busy object below can set WSF_DEFERREDDELETE
  // again and be tried at a later purge.
  d->windowState &= uint16_t(~(uint16_t(WSF_PURGEPENDING) | uint16_t(WSF_DEFERREDDELETE)));
  PurgeCtx ctx;
  // Depth first, the outermost dead object of a branch only: its
  // descendants go with it.
  Rs2WalkTree(
      d, 0,
      [](void *o, void *p) -> int {
        if (Rs2Head(o)->objFlags & OF_DEAD) {
          // Objects are only collected here and destroyed after the walk, which would otherwise
          // lose the links it follows. The document itself is never collected.
          if (!isDoc(o)) static_cast<PurgeCtx *>(p)->dead.push_back(o);
        }
        return 0;
      },
      &ctx);
  for (void *o : ctx.dead) {
    if (!Rs2IsLiveObject(o)) continue; // went with a dead container
    if (Rs2IsObjectBusy(o)) {
      d->windowState |= WSF_DEFERREDDELETE; // language code still runs on it
      continue;
    }
    // The area is invalidated while the object still exists, since its place is gone once it is
    // destroyed.
    if (auto inval = slot<RS2_INVALIDATE>(o, FO_invalidate)) inval(o, nullptr);
    Rs2DestroyObject(o);
  }
}

// The Form class's key slot, and its focus slot: the top level of a
// document moves the focus as any container does.
void FMinstallDesignInputSlots() {
  FormClass.slots[FO_keyDown] = reinterpret_cast<RS2PROC>(Form_keyDown);
  FormClass.slots[FO_moveFocus] = reinterpret_cast<RS2PROC>(FOmoveFocusSlot);
}
