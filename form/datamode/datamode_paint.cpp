// Painting a running document, and the repaints that wait for a held key.
//
// A paint that arrives while the document's drawing is suspended, while a
// refresh pass runs or before the data model is open is validated and
// marked owed; when the objects need a refresh first, message 290 is posted
// (once) and the refresh runs from the message loop before the paint. While
// a key is held (auto-repeat), record regions defer their repaints and the
// record status line until the key is released, so holding PgDn repaints
// once on release.
#include "cvwform.h"
#include "datamode_internal.h"
#include "fmclasses.h"
#include "fmdatamode.h"
#include "fmdesign.h"
#include "fmneighbours.h"
#include "fmobject.h"
#include "fmservices.h"
#include "fmsummary.h"
#include "fmwindow.h"
#include "fmtableframe.h"

namespace {

HWND hwnd(uintptr_t w) { return reinterpret_cast<HWND>(w); }

void validate(HWND w) { ValidateRect(w, nullptr); }

void owePaint(FORMMGR *d, HWND w) {
  validate(w);
  bool first = !(d->dataModeFlags & DMF_PAINTOWED);
  d->dataModeFlags |= DMF_PAINTOWED;
  if (first)
    if (auto extent = Rs2Slot<RS2_SETEXTENT>(d->head.cls, SLOT_Form_setExtent))
      extent(d, nullptr, nullptr, 1);
}

bool dataOpen(const FORMMGR *d) { return d->runFlags & RF_LANGEVENTS; }

} // namespace

LRESULT FDMpaint(FORMMGR *d, HWND w, WPARAM wp, LPARAM lp) {
  if (IsIconic(w)) return DefWindowProc(w, WM_PAINT, wp, lp);
  if ((d->objectFlags & DOF_PAINTOFF) || (d->runModeFlags & RMF_LEAVEREQUEST)) {
    validate(w);
    return 0;
  }
  if ((d->runFlags & RF_REFRESHING) || !dataOpen(d)) {
    owePaint(d, w);
    return 0;
  }
  if (d->objectFlags & DOF_NEEDSREFRESH) {
    if (d->runModeFlags & RMF_REPAINTPOSTED) {
      validate(w);
      return 0;
    }
    d->runModeFlags |= RMF_REPAINTPOSTED;
    PostMessage(w, FDM_DEFERREDPAINT, 0, 0);
    owePaint(d, w);
    return 0;
  }
  if (d->windowFlags & FW_PAINTING) {
    validate(w);
    return 0;
  }
  d->windowFlags |= FW_PAINTING;
  d->dataModeFlags &= uint16_t(~(DMF_PAINTOWED | DMF_PALETTEOWED));
  FMsumRescanTree(d->dataModel); // marked summaries are read fresh by this paint
  FMpaint(d);
  if (FMdocumentOfWindow(reinterpret_cast<uintptr_t>(w)) != d) return 0;
  d->windowFlags &= uint16_t(~FW_PAINTING);
  if (d->dataModeFlags & DMF_PAINTOWED) InvalidateRect(w, nullptr, FALSE);
  if (d->dataModeFlags & DMF_PALETTEOWED) FDMrealizePalette(d, 0);
  return 0;
}

void FDMdeferredRepaint(FORMMGR *d) {
  d->runModeFlags &= uint16_t(~RMF_REPAINTPOSTED);
  if (auto refresh = Rs2Slot<RS2_REFRESH>(d->head.cls, SLOT_Form_refresh)) refresh(d);
  d->objectFlags &= uint16_t(~DOF_NEEDSREFRESH);
  if (d->dataModeFlags & DMF_PAINTOWED) InvalidateRect(hwnd(d->window), nullptr, FALSE);
}

void FDMrequestRepaint(FORMMGR *d) {
  if (!d || !dataOpen(d) || (d->objectFlags & DOF_NEEDSREFRESH)) return;
  if (d->docFlags & (DF_DESIGNMODE | DF_REPORT)) return;
  d->objectFlags |= DOF_NEEDSREFRESH;
  if ((d->runFlags & RF_REFRESHING) || (d->runModeFlags & RMF_REPAINTPOSTED)) return;
  d->runModeFlags |= RMF_REPAINTPOSTED;
  PostMessage(hwnd(d->window), FDM_DEFERREDPAINT, 0, 0);
}

void FDMrealizePalette(FORMMGR *d, uint16_t repaint) {
  if (!d || !d->window) return;
  HDC dc = GetDC(hwnd(d->window));
  bool palette = GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE;
  ReleaseDC(hwnd(d->window), dc);
  if (!palette) return;
  void *picture = FMfindObjectOfClass(d, CID_BITMAP);
  if (!picture) picture = FMfindObjectOfClass(d, CID_OLE);
  if (!picture) return;
  int changed = FOisKind(picture, CID_BITMAP) ? BMrealizePalette(FMobj(picture))
                                              : FormOLE_realizePalette(FMobj(picture));
  if (changed && repaint) InvalidateRect(hwnd(d->window), nullptr, TRUE);
}

void FDMkeyHeld(FORMMGR *d, uint16_t kind) {
  if (!d) return;
  if (d->dataModeFlags & kind) d->dataModeFlags |= DMF_REPEAT;
  d->dataModeFlags |= kind & (FDMHELD_KEY | FDMHELD_NAV);
}

void FDMkeyReleased(FORMMGR *d, uint16_t kind) {
  if (!d || !(d->dataModeFlags & kind & (FDMHELD_KEY | FDMHELD_NAV))) return;
  d->dataModeFlags &= uint16_t(~(FDMHELD_KEY | FDMHELD_NAV | DMF_REPEAT));
  if ((d->dataModeFlags & (DMF_OWEDVERT | DMF_OWEDHORZ)) && d->deferredObject)
    Rs2InvalidateObject(d->deferredObject, 0, 0);
  if ((d->dataModeFlags & DMF_STATUSOWED) && !(d->dataModeFlags & (DMF_STATUSREDRAW | DMF_STATUSTEXT)))
    FDMstatusLineThrottled(d, 1);
  if ((d->dataModeFlags & DMF_ROWOWED) && d->deferredObject && FOisKind(d->deferredObject, CID_TABLEFRAME))
    TFinvalidateCurrentRow(FMobj(d->deferredObject));
  d->dataModeFlags &= uint16_t(~(DMF_OWEDVERT | DMF_OWEDHORZ | DMF_ROWOWED));
}

void FDMdeferRedraw(void *object, uint16_t kind, uint16_t scroll) {
  FORMMGR *d = object ? FOdocumentOf(object) : nullptr;
  if (!d) return;
  if (!(d->dataModeFlags & (FDMHELD_KEY | FDMHELD_NAV))) {
    Rs2InvalidateObject(object, 0, 0);
    return;
  }
  if (scroll)
    if (auto slot = Rs2Slot<RS2_SCROLL>(Rs2Head(object)->cls, FO_scroll)) slot(object, kind, 0, 0, 0x000D);
  d->deferredObject = object;
  d->dataModeFlags |= kind == FDMDEFER_HORZ ? DMF_OWEDHORZ : DMF_OWEDVERT;
}
