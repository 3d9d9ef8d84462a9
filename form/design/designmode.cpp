// Design mode, the zoom of a document window and the document extent, and
// the messages a document sends to its frame window.
//
// The zoom mode word of the document (-2 .. 5) names a fixed scale (25 %
// to 400 %) or a fit to the window's client area; the scale itself (1024
// = 100 %) is kept in the document and handed to the object system's
// device mapping, which every conversion between twips and device pixels
// uses. Fit scales divide the available client length by the objects'
// extent, which counts at most 92160 twips (64 inches) and at least 5.
//
// FMsendToFrame answers 1 (and sends nothing) when the document has no
// frame window of its own, the frame is gone, or the document is being
// destroyed or hidden from its frame. FMDESIGNMODE answers the table
// opening's error (a user cancel counts as success); a delivered document
// or one shown as a dialog cannot be designed and has its display closed.
#include "cvwform.h"
#include "fmdatamode.h"
#include "fmdesign.h"
#include "fmneighbours.h"
#include "fmservices.h"
#include "fmwindow.h"
#include "tablelink.h"

#include <windows.h>

#include <algorithm>

namespace {

HWND hwnd(uintptr_t w) { return reinterpret_cast<HWND>(w); }

constexpr uint16_t kHScrolls = 0x0004, kVScrolls = 0x0008; // scroll-bar and view option word
constexpr uint16_t kRelayout = 0x0020;                     // window state while slot 11 re-lays out
constexpr uint16_t kDesignSwitch = 0x0800;                 // object flag while switching to design
constexpr uint16_t kTablesReopened = 0x0080;               // object flag: tables reopened for design
constexpr uint16_t kPagesSingle = 0x2000;                  // page arrangement: one page at a time
constexpr uint16_t kScrollToPoint = 0xC00B;                // document scroll slot: scroll to a point

// The available client size of the window in twips at 100 %.
void clientTwips(FORMMGR *d, int32_t *w, int32_t *h) {
  RECT rc{0, 0, 0, 0};
  GetClientRect(hwnd(d->window), &rc);
  int32_t px[2] = {rc.right - rc.left, rc.bottom - rc.top};
  if (px[0] < 0) px[0] = px[1] = 100;
  int32_t tw[2];
  Rs2DeviceToForm(d, tw, px, 1);
  *w = tw[0], *h = tw[1];
}

void setScale(FORMMGR *d, int32_t scale) {
  d->zoomScale = scale;
  Rs2SetDeviceMapping(d, d->dc, static_cast<uint16_t>(std::clamp<int32_t>(scale, 1, 0xFFFF)));
}

void *currentPage(FORMMGR *d) {
  for (RS2OBJECT *o = d->head.firstChild; o; o = o->next)
    if (Rs2IsKindOf(o->cls, &PageClass) && (FMobj(o)->selFlags & SEL_CURRENT)) return o;
  return nullptr;
}

uint16_t reapplyExtent(FORMMGR *d) {
  auto ext = Rs2Slot<RS2_SETEXTENT>(d->head.cls, SLOT_Form_setExtent);
  return ext ? ext(d, nullptr, nullptr, 1) : 0;
}

// Scroll bars follow the zoom mode: fit modes of an axis switch its bar off.
void applyScrollBars(FORMMGR *d, int16_t mode) {
  HWND w = hwnd(d->window);
  if (!IsWindow(w)) return;
  bool changed = false;
  if (d->viewOptions & kHScrolls) {
    bool on = mode != ZM_FITWIDTH && mode != ZM_FITBOTH;
    if (on != bool(GetWindowLong(w, GWL_STYLE) & WS_HSCROLL)) ShowScrollBar(w, SB_HORZ, on), changed = true;
  }
  if (d->viewOptions & kVScrolls) {
    bool on = mode != ZM_FITHEIGHT && mode != ZM_FITBOTH;
    if (on != bool(GetWindowLong(w, GWL_STYLE) & WS_VSCROLL)) ShowScrollBar(w, SB_VERT, on), changed = true;
  }
  if (changed) FMsendToFrame(d, FRM_SCROLLBARS, 0, 0);
}

OBJCLASS *designClassOf(const FORMMGR *d) {
  if (d->designType == DT_SCRIPT) return &ScriptClass;
  if (d->designType == DT_LIBRARY) return &LibraryClass;
  return &FormClass;
}

} // namespace

// ---- scales ---------------------------------------------------------------------------

int32_t FMzoomScale(int16_t mode) {
  if (mode < -2 || mode > 2) return 0;
  return mode <= 0 ? FM_SCALE100 >> -mode : FM_SCALE100 << mode;
}

int32_t FMfitScale(int32_t available, int32_t edge) {
  int64_t e = std::clamp<int32_t>(edge, FM_FITMINEDGE, FM_FITLIMIT);
  int64_t s = int64_t(available) * FM_SCALE100 / e;
  return static_cast<int32_t>(std::clamp<int64_t>(s, 1, INT32_MAX));
}

void FMtopLevelEdges(FORMMGR *d, int32_t *right, int32_t *bottom, bool *any) {
  int32_t r = 0, b = 0;
  bool found = false;
  for (RS2OBJECT *o = d->head.firstChild; o; o = o->next) {
    RS2RECT rc;
    Rs2GetObjectRect(o, &rc);
    r = found ? std::max(r, rc.right) : rc.right;
    b = found ? std::max(b, rc.bottom) : rc.bottom;
    found = true;
  }
  if (!found) r = d->pageW, b = d->pageH;
  if (right) *right = r;
  if (bottom) *bottom = b;
  if (any) *any = found;
}

// ---- frame messages ---------------------------------------------------------------------

FMAPI uint32_t FMsendToFrame(FORMMGR *d, unsigned message, uintptr_t wParam, intptr_t lParam) {
  if (!d || !d->frameWindow || d->frameWindow == d->window) return 1;
  if (!IsWindow(hwnd(d->frameWindow)) || (d->objectFlags & DOF_NOFRAMEMSG)) return 1;
  return static_cast<uint32_t>(SendMessage(hwnd(d->frameWindow), message, wParam, lParam));
}

// ---- extent -----------------------------------------------------------------------------

void FMupdateExtent(FORMMGR *d) {
  if (!d || !IsWindow(hwnd(d->window)) || (d->objectFlags & DOF_HIDEFROMLAYOUT)) return;
  int32_t cw, ch;
  clientTwips(d, &cw, &ch);
  int32_t w = cw, h = ch;
  for (RS2OBJECT *o = d->head.firstChild; o; o = o->next) {
    RS2RECT rc;
    Rs2GetObjectRect(o, &rc);
    w = std::max(w, rc.right), h = std::max(h, rc.bottom);
  }
  d->head.width = cw, d->head.height = ch;
  d->head.extentW = w, d->head.extentH = h;
  Rs2ObjectResized(d);
}

// ---- zoom -------------------------------------------------------------------------------

FMAPI int32_t FMZOOM(FORMMGR *d, int16_t mode) {
  if (!d) return 0;
  d->zoom = static_cast<uint16_t>(mode);
  if (d->objectFlags & DOF_PAINTOFF) return 0;
  // The scroll bars change the client size (WM_SIZE): that size is what
  // the scale below is computed for, so the nested re-zoom is left out.
  uint16_t nested = d->windowFlags & FW_ZOOMING;
  d->windowFlags |= FW_ZOOMING;
  applyScrollBars(d, mode);
  d->windowFlags = uint16_t((d->windowFlags & ~FW_ZOOMING) | nested);
  int32_t scale = FMzoomScale(mode);
  if (!scale) {
    setScale(d, FM_SCALE100);
    int32_t cw, ch, right, bottom;
    clientTwips(d, &cw, &ch);
    FMtopLevelEdges(d, &right, &bottom, nullptr);
    int32_t fitW = FMfitScale(cw, right), fitH = FMfitScale(ch, bottom);
    scale = mode == ZM_FITWIDTH ? fitW : mode == ZM_FITHEIGHT ? fitH : std::min(fitW, fitH);
  }
  setScale(d, scale);
  int32_t one[2] = {1, 1}, tw[2];
  Rs2DeviceToForm(d, tw, one, 1);
  d->pixelW = std::max(tw[0], 1), d->pixelH = std::max(tw[1], 1);
  FMsendToFrame(d, FRM_ZOOM, 0, reinterpret_cast<intptr_t>(&d->zoomScale));
  FMsendToFrame(d, FRM_GRIDORIGIN, 0, reinterpret_cast<intptr_t>(&d->grid.originX));
  if (d->auxWindows[0] && d->auxWindows[1])
    for (uintptr_t r : d->auxWindows) SrvPostMessage(hwnd(r), FM_RULERS, 0, reinterpret_cast<intptr_t>(d));
  FMupdateExtent(d);
  if (auto relayout = Rs2Slot<FO_UPDATELAYOUT>(d->head.cls, FO_updateLayout)) {
    d->windowState |= kRelayout;
    relayout(d);
    d->windowState &= ~kRelayout;
  }
  if (!(d->docFlags & DF_REPORT) && !(d->viewFlags[0] & kPagesSingle))
    if (void *page = currentPage(d))
      if (auto scroll = Rs2Slot<RS2_SCROLL>(d->head.cls, FO_scroll))
        scroll(d, kScrollToPoint, Rs2Head(page)->left, Rs2Head(page)->top, 0);
  return reapplyExtent(d);
}

// ---- design mode ------------------------------------------------------------------------

FMAPI uint16_t FMDESIGNMODE(FORMMGR *d) {
  if (!d) return SRVERR_FAILED;
  OBJCLASS *cls = designClassOf(d);
  Rs2SetObjectBusy(d, 1);
  if (!(d->docFlags & DF_DESIGNMODE)) FDMEXITDATAMODE(d, 1);
  ExeStopDocumentCode(d);
  d->docFlags = static_cast<uint16_t>((d->docFlags | DF_DESIGNMODE) & ~DF_REPORT);
  d->objectFlags |= kDesignSwitch;
  d->captureFlags &= ~MS_TRACKING;
  FMsetDocumentClass(d, cls);
  if ((d->docFlags & DF_DELIVERED) || (d->windowState & WSF_MODAL)) {
    Rs2SetObjectBusy(d, 0);
    JOVDESTROYDISPLAY(d->window, 0);
    return 0;
  }
  d->objectFlags &= ~kDesignSwitch;
  d->windowState &= ~WSF_PROPMENU;
  FMFORMATSTATUSLINE(d);
  d->activeObject = nullptr;
  d->rightDownObject = nullptr;
  d->dataModeObject = nullptr;
  d->lastClick = {0, 0};
  FOBSELECTALL(d, 0, 0);
  if (d->designType == DT_SCRIPT) {
    Rs2SetObjectBusy(d, 0);
    return (d->objectFlags & DOF_HIDDEN) ? 0 : SRVERR_FAILED;
  }
  d->objectFlags |= kTablesReopened;
  FMCLOSEALLTABLES(d);
  uint16_t e = FMOPENALLTABLES(d);
  if (e == FMERR_CANCELLED) e = 0;
  Rs2SetObjectBusy(d, 0);
  HWND frame = hwnd(d->frameWindow);
  if (IsWindow(frame) && !IsWindowVisible(frame) && !(d->objectFlags & DOF_HIDDEN))
    ShowWindow(frame, SW_SHOW);
  reapplyExtent(d);
  FMSETTITLE(d, nullptr);
  FMsendToFrame(d, FRM_DESIGN, 1, reinterpret_cast<intptr_t>(d->fileName));
  return e;
}
