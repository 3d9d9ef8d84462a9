// The host's design frame around a document window and the runner of a
// script's window input (design_frame.h).
//
// The frame learns of every mouse event of its document through message
// 7001; the press is the document's last hit (object, zone and anchor
// point, kept by the document's mouse dispatcher), the release is the
// point of the message. A press within the grab size of a handle of a
// selected object sizes that object; a press on an object's body moves
// the selection; a press on nothing draws a rubber band. Moves and sizes
// go through the objects' drag slot (grid snap, container rules) and
// their container's placement, then the object may move into the
// container under it; the document is marked changed.
//
// The runner turns each script step into the window messages a person
// would cause (button and key states held as the layer's key state), posts
// them to the document window and lets the queue run dry after each step,
// so that dialogs met on the way are answered by the script's answer lines.
#include "design_frame.h"

#include <fmdesign.h>
#include <fmdesignsvc.h>
#include <fmneighbours.h>
#include <fmservices.h>
#include <win/testhooks.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

const char kCvDesignFrameClass[] = "CvDesignFrame";

namespace {

enum : UINT { FMMSG_MOUSE = 7001 };

struct Press {
  bool down = false;
  void *object = nullptr;
  uint16_t zone = 0;
  RS2POINT at{0, 0};
  bool shift = false;
};
struct FrameState {
  FORMMGR *document = nullptr;
  Press press;
};
std::map<HWND, FrameState> &frames() {
  static std::map<HWND, FrameState> all;
  return all;
}

template <class F> F slot(const void *o, int k) { return Rs2Slot<F>(Rs2Head(o)->cls, k); }
bool isDoc(const void *o) { return o && (Rs2Head(o)->objFlags & OF_DOCUMENT); }
bool selected(const void *o) {
  return !isDoc(o) && (static_cast<const FORMOBJ *>(o)->selFlags & SEL_SELECTED);
}

RS2POINT deviceToTwips(FORMMGR *d, int x, int y) {
  int32_t in[2] = {x, y}, out[2];
  Rs2DeviceToForm(d, out, in, 1);
  return {out[0], out[1]};
}

// The handle of the object's form rectangle under the point (2-9), or 0.
uint16_t handleAt(FORMMGR *d, void *o, RS2POINT p) {
  RS2RECT r;
  Rs2GetObjectFormRect(o, &r);
  int32_t g = FMgrabSize(d);
  int32_t xs[3] = {r.left, (r.left + r.right) / 2, r.right},
          ys[3] = {r.top, (r.top + r.bottom) / 2, r.bottom};
  static const uint16_t zones[3][3] = {{ZONE_TOPLEFT, ZONE_TOP, ZONE_TOPRIGHT},
                                       {ZONE_LEFT, 0, ZONE_RIGHT},
                                       {ZONE_BOTTOMLEFT, ZONE_BOTTOM, ZONE_BOTTOMRIGHT}};
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col)
      if (zones[row][col] && std::abs(p.x - xs[col]) <= g && std::abs(p.y - ys[row]) <= g)
        return zones[row][col];
  return 0;
}

void setRect(void *o, const RS2RECT &r) {
  if (RS2OBJECT *c = Rs2Head(o)->container) {
    if (auto set = slot<RS2_SETCHILDRECT>(c, FO_setChildRect)) set(c, o, &r);
  } else {
    Rs2SetObjectRect(o, &r);
  }
}

// A handle dragged across the opposite edge: the object learns of its new
// rectangle while the resize lasts (a Line's end then keeps following the
// handle), and the rectangle is made normal again.
void normalizeAfterResize(FORMMGR *d, void *o, const RS2RECT &old) {
  RS2RECT r;
  Rs2GetObjectRect(o, &r);
  if (r.right >= r.left && r.bottom >= r.top) return;
  uint16_t saved = d ? d->designState : 0;
  if (d) d->designState |= DS_RESIZING;
  RS2RECT before = old;
  if (auto sized = slot<FO_SIZECHANGED>(o, FO_sizeChanged)) sized(o, &before);
  if (d) d->designState = saved;
  Rs2NormalizeRect(&r);
  setRect(o, r);
}

// Moves or sizes one object by the drag, as a position property does.
void applyDrag(FORMMGR *d, void *o, uint16_t zone, RS2POINT delta) {
  RS2RECT r, old;
  Rs2GetObjectRect(o, &old);
  auto drag = slot<FO_DRAGRECT>(o, FO_dragRect);
  if (!drag || !drag(o, zone, &delta, &r)) return;
  Rs2InvalidateObject(o, 0, 0);
  if (RS2OBJECT *c = Rs2Head(o)->container)
    if (auto place = slot<RS2_PLACECHILD>(c, FO_placeChild)) place(c, o, &delta, &r, 1);
  setRect(o, r);
  if (zone != ZONE_BODY) normalizeAfterResize(d, o, old);
  FMAUTOEMBEDSELF(o, 2, nullptr);
  Rs2InvalidateObject(o, 0, 0);
}

// The handle under the point of a selected object: the object's own zone
// test when it draws handles of its own (a Line has only its two ends),
// else the handles of its rectangle.
uint16_t pressedHandle(FORMMGR *d, void *o, RS2POINT p) {
  if (Rs2Head(o)->cls->id != CID_LINE) return handleAt(d, o, p);
  uint16_t zone = 0;
  auto hz = slot<FO_HITZONE>(o, FO_hitTestZone);
  if (!hz || hz(o, &p, &zone) != o) return 0;
  return zone >= ZONE_TOPLEFT && zone <= ZONE_LEFT ? zone : 0;
}

void pressed(FORMMGR *d, Press &p) {
  p.down = true;
  p.object = d->lastHit;
  p.zone = d->lastHitZone;
  p.at = d->lastClick;
  p.shift = GetKeyState(VK_SHIFT) & 0x8000;
  void *o = p.object;
  if (!o || isDoc(o)) {
    p.object = nullptr;
    if (!p.shift) FOBSELECTALL(d, SELMODE_OFF, 0);
    return;
  }
  if (selected(o))
    if (uint16_t h = pressedHandle(d, o, p.at)) p.zone = h;
  if (p.shift) {
    FOBSELECT(o, selected(o) ? SELMODE_OFF : SELMODE_ON);
    p.object = nullptr; // Shift changes the selection only
    return;
  }
  if (!selected(o)) {
    FOBSELECTALL(d, SELMODE_OFF, 0);
    FOBSELECT(o, SELMODE_MARKED);
  }
}

void selectInBand(FORMMGR *d, RS2RECT band) {
  Rs2NormalizeRect(&band);
  for (RS2OBJECT *o = d->head.firstChild; o; o = o->next) {
    RS2RECT r;
    Rs2GetObjectFormRect(o, &r);
    if (Rs2RectContainsRect(&band, &r)) FOBSELECT(o, SELMODE_ON);
  }
}

void released(FORMMGR *d, Press &p, RS2POINT at) {
  p.down = false;
  RS2POINT delta{at.x - p.at.x, at.y - p.at.y};
  if (!p.object) {
    if (!p.shift || delta.x || delta.y) selectInBand(d, {p.at.x, p.at.y, at.x, at.y});
    return;
  }
  if (!delta.x && !delta.y) return;
  std::vector<void *> moving;
  if (p.zone >= ZONE_TOPLEFT && p.zone <= ZONE_LEFT) {
    moving.push_back(p.object);
  } else {
    Rs2WalkTree(
        d, 0,
        [](void *o, void *v) -> int {
          if (selected(o)) static_cast<std::vector<void *> *>(v)->push_back(o);
          return 0;
        },
        &moving);
  }
  uint16_t zone = p.zone >= ZONE_TOPLEFT && p.zone <= ZONE_LEFT ? p.zone : uint16_t(ZONE_BODY);
  for (void *o : moving)
    if (Rs2IsLiveObject(o)) applyDrag(d, o, zone, delta);
  FMSETCHANGED(d, 1);
  InvalidateRect(reinterpret_cast<HWND>(d->window), nullptr, TRUE);
}

LRESULT CALLBACK frameProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_NCDESTROY) frames().erase(w);
  if (m != FMMSG_MOUSE) return DefWindowProc(w, m, wp, lp);
  auto it = frames().find(w);
  if (it == frames().end() || !it->second.document) return 0;
  FrameState &f = it->second;
  FORMMGR *d = f.document;
  bool left = GetKeyState(VK_LBUTTON) & 0x8000;
  if (left && !f.press.down)
    pressed(d, f.press);
  else if (!left && f.press.down)
    released(d, f.press, deviceToTwips(d, int16_t(LOWORD(lp)), int16_t(HIWORD(lp))));
  return 0;
}

// ---- the runner ---------------------------------------------------------------------------

// The form point of a target; false when its object is missing.
bool pointOf(FORMMGR *d, const CvInputTarget &t, RS2POINT from, RS2POINT *out) {
  if (t.point) {
    *out = t.relative ? RS2POINT{from.x + t.x, from.y + t.y} : RS2POINT{t.x, t.y};
    return true;
  }
  void *o = Rs2FindObjectInForm(d, t.object.c_str());
  if (!o || isDoc(o)) return false;
  RS2RECT r;
  Rs2GetObjectFormRect(o, &r);
  // Handles are pressed half a grab size inside the edges, so that the
  // point stays on the object after it is rounded to a device pixel.
  int32_t in = std::max<int32_t>(1, FMgrabSize(d) / 2);
  int32_t mx = (r.left + r.right) / 2, my = (r.top + r.bottom) / 2;
  int32_t x0 = r.left + in, y0 = r.top + in, x1 = r.right - in, y1 = r.bottom - in;
  switch (t.zone) {
  case ZONE_TOPLEFT: *out = {x0, y0}; break;
  case ZONE_TOP: *out = {mx, y0}; break;
  case ZONE_TOPRIGHT: *out = {x1, y0}; break;
  case ZONE_RIGHT: *out = {x1, my}; break;
  case ZONE_BOTTOMRIGHT: *out = {x1, y1}; break;
  case ZONE_BOTTOM: *out = {mx, y1}; break;
  case ZONE_BOTTOMLEFT: *out = {x0, y1}; break;
  case ZONE_LEFT: *out = {x0, my}; break;
  default: *out = {mx, my}; break;
  }
  return true;
}

LPARAM deviceOf(FORMMGR *d, RS2POINT p) {
  int32_t in[2] = {p.x, p.y}, out[2];
  Rs2FormToDevice(d, out, in, 1);
  return MAKELPARAM(uint16_t(int16_t(out[0])), uint16_t(int16_t(out[1])));
}

struct Keys {
  bool shift, ctrl, alt;
  void hold(bool on) const {
    if (shift) CvTestSetKeyState(VK_SHIFT, on, FALSE);
    if (ctrl) CvTestSetKeyState(VK_CONTROL, on, FALSE);
    if (alt) CvTestSetKeyState(VK_MENU, on, FALSE);
  }
  WPARAM mk() const { return (shift ? MK_SHIFT : 0) | (ctrl ? MK_CONTROL : 0); }
};

void button(HWND w, UINT message, int vk, bool down, WPARAM mk, LPARAM at) {
  CvTestSetKeyState(vk, down, FALSE);
  WPARAM held = mk | (down ? (vk == VK_LBUTTON ? MK_LBUTTON : MK_RBUTTON) : 0);
  PostMessage(w, message, held, at);
  CvTestPumpUntilIdle(0);
}

void click(HWND w, LPARAM at, bool right, bool twice, const Keys &k) {
  k.hold(true);
  if (right) {
    button(w, WM_RBUTTONDOWN, VK_RBUTTON, true, k.mk(), at);
    button(w, WM_RBUTTONUP, VK_RBUTTON, false, k.mk(), at);
  } else {
    button(w, WM_LBUTTONDOWN, VK_LBUTTON, true, k.mk(), at);
    button(w, WM_LBUTTONUP, VK_LBUTTON, false, k.mk(), at);
    if (twice) {
      button(w, WM_LBUTTONDBLCLK, VK_LBUTTON, true, k.mk(), at);
      button(w, WM_LBUTTONUP, VK_LBUTTON, false, k.mk(), at);
    }
  }
  k.hold(false);
}

void drag(HWND w, FORMMGR *d, RS2POINT from, RS2POINT to, const Keys &k) {
  k.hold(true);
  button(w, WM_LBUTTONDOWN, VK_LBUTTON, true, k.mk(), deviceOf(d, from));
  const int steps = 4;
  for (int i = 1; i <= steps; ++i) {
    RS2POINT p{from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps};
    PostMessage(w, WM_MOUSEMOVE, k.mk() | MK_LBUTTON, deviceOf(d, p));
    CvTestPumpUntilIdle(0);
  }
  button(w, WM_LBUTTONUP, VK_LBUTTON, false, k.mk(), deviceOf(d, to));
  k.hold(false);
}

// Whether the key types a character, and which (the layer's WM_CHAR).
int typed(const CvInputStep &s) {
  if (s.ctrl || s.alt) return 0;
  if (s.vk >= 'A' && s.vk <= 'Z') return s.shift ? int(s.vk) : int(s.vk) + 32;
  if (s.vk >= '0' && s.vk <= '9') return int(s.vk);
  if (s.vk == VK_RETURN || s.vk == VK_TAB || s.vk == VK_SPACE || s.vk == VK_BACK) return int(s.vk);
  return 0;
}

void key(HWND w, const CvInputStep &s) {
  Keys k{s.shift, s.ctrl, s.alt};
  k.hold(true);
  CvTestSetKeyState(int(s.vk), TRUE, FALSE);
  LPARAM data = 1 | (s.alt ? 0x20000000 : 0);
  PostMessage(w, s.alt ? WM_SYSKEYDOWN : WM_KEYDOWN, s.vk, data);
  if (int ch = typed(s)) PostMessage(w, WM_CHAR, WPARAM(ch), data);
  CvTestSetKeyState(int(s.vk), FALSE, FALSE);
  PostMessage(w, s.alt ? WM_SYSKEYDOWN + 1 : WM_KEYUP, s.vk, data | 0xC0000000);
  CvTestPumpUntilIdle(0);
  k.hold(false);
}

} // namespace

bool cvRegisterDesignFrame() {
  static bool done = false;
  if (done) return true;
  WNDCLASS wc{};
  wc.lpfnWndProc = frameProc;
  wc.lpszClassName = kCvDesignFrameClass;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  done = RegisterClass(&wc) != 0;
  return done;
}

void cvAttachDesignFrame(HWND frame, FORMMGR *document) { frames()[frame].document = document; }

int cvRunWindowInput(CvHost &host, FORMMGR *d, const std::vector<CvInputStep> &steps,
                     const std::string &script) {
  for (const CvInputStep &s : steps) {
    HWND w = reinterpret_cast<HWND>(d->window);
    if (!IsWindow(w)) return cvScriptError(script, s.line, "das Dokumentfenster ist nicht mehr da");
    RS2POINT from{0, 0}, to{0, 0};
    if ((s.kind == CvInputStep::Click || s.kind == CvInputStep::DoubleClick || s.kind == CvInputStep::Drag ||
         s.kind == CvInputStep::Drop) &&
        !pointOf(d, s.from, from, &from))
      return cvScriptError(script, s.line, "das Dokument hat kein Objekt \"" + s.from.object + "\"");
    if (s.kind == CvInputStep::Drag && !pointOf(d, s.to, from, &to))
      return cvScriptError(script, s.line, "das Dokument hat kein Objekt \"" + s.to.object + "\"");
    Keys k{s.shift, s.ctrl, s.alt};
    switch (s.kind) {
    case CvInputStep::Click: click(w, deviceOf(d, from), s.right, false, k); break;
    case CvInputStep::DoubleClick: click(w, deviceOf(d, from), false, true, k); break;
    case CvInputStep::Drag: drag(w, d, from, to, k); break;
    case CvInputStep::Key: key(w, s); break;
    case CvInputStep::Text:
      for (unsigned char c : s.text) PostMessage(w, WM_CHAR, c, 1);
      CvTestPumpUntilIdle(0);
      break;
    case CvInputStep::Action:
      return cvScriptError(script, s.line, "Aktionen gibt es nur im Datenmodus (form run)");
    case CvInputStep::Wait: return cvScriptError(script, s.line, "wait gibt es nur im Datenmodus (form run)");
    case CvInputStep::Drop:
      cvDropFile(host, d, from, s.text);
      CvTestPumpUntilIdle(0);
      break;
    case CvInputStep::Command:
      if (!s.text.empty()) {
        HWND menuOwner = GetMenu(w) ? w : GetParent(w);
        if (!CvDriverChooseMenu(menuOwner, s.text.c_str()))
          return cvScriptError(script, s.line, "kein Menüeintrag \"" + s.text + "\"");
      } else {
        PostMessage(w, WM_COMMAND, s.command, 0);
      }
      CvTestPumpUntilIdle(0);
      break;
    }
    host.note("Eingabe Zeile " + std::to_string(s.line) + " ausgeführt");
    if (CvAnswerScriptErrors()) return CV_EXIT_USAGE;
  }
  return CV_EXIT_OK;
}
