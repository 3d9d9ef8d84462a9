// Placeholders of the design-input entries declared in fmdesign.h. Each is
// a weak definition: the design-input code defines the strong one, which
// the linker takes instead. A placeholder does nothing and answers 0 or
// null, so a document window already opens and closes before design input
// exists; painting draws the objects straight onto the window.
#include "fmdesign.h"

#include <windows.h>

#define FM_PENDING     extern "C" __attribute__((weak, visibility("default")))
#define FM_PENDING_CXX __attribute__((weak))

FM_PENDING void *FMHITTEST(void *, const RS2POINT *, uint16_t *zone) {
  if (zone) *zone = 0;
  return nullptr;
}
FM_PENDING uint16_t FMACTIVATE(void *, void *, uint16_t, const RS2POINT *) { return FMACT_DONE; }
FM_PENDING void FMSHOWCURSOR(void *, uint16_t) {}
FM_PENDING uint16_t FOBSELECT(void *, uint16_t) { return 0; }
FM_PENDING void FOBSELECTALL(void *, uint16_t, uint16_t) {}
FM_PENDING uint16_t FOBREFRESHTEAROFF(void *, uint16_t, uint16_t) { return 0; }

FM_PENDING_CXX void FMmouseDispatch(FORMMGR *, uint16_t, RS2POINT, uint16_t) {}
FM_PENDING_CXX void FMmouseMove(FORMMGR *, uint16_t, RS2POINT) {}
FM_PENDING_CXX void FMkeyDispatch(FORMMGR *, uint16_t, uint16_t, uint32_t) {}
// Paints straight onto the window: the background, then the document's
// draw slot with the paint rectangle, then the grid when it is shown.
FM_PENDING_CXX void FMpaint(FORMMGR *document) {
  if (!document) return;
  HWND w = reinterpret_cast<HWND>(document->window);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w, &ps);
  if (!dc) return;
  if (!(document->objectFlags & 0x0001)) {
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(dc, &ps.rcPaint, white);
    DeleteObject(white);
    uintptr_t held = document->dc;
    uint16_t nesting = document->dcNesting;
    document->dc = reinterpret_cast<uintptr_t>(dc);
    document->dcNesting = 1;
    Rs2SetDeviceMapping(document, document->dc, FMdeviceScale(document));
    int32_t dev[4] = {ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right, ps.rcPaint.bottom};
    RS2RECT r;
    Rs2DeviceToForm(document, &r.left, dev, 2);
    typedef uint16_t (*DRAW)(void *, const RS2RECT *);
    if (auto draw = reinterpret_cast<DRAW>(Rs2ResolveSlot(document->head.cls, 6))) draw(document, &r);
    if ((document->docFlags & DF_DESIGNMODE) && (document->viewFlags[0] & VF_SHOWGRID))
      FMpaintGrid(document, document->dc, &r);
    document->dc = held;
    document->dcNesting = nesting;
  }
  EndPaint(w, &ps);
}
FM_PENDING_CXX void FMpaintGrid(FORMMGR *, uintptr_t, const RS2RECT *) {}
FM_PENDING_CXX void FMsetWaitCursor(FORMMGR *, uint16_t) {}
FM_PENDING_CXX void FMcursorPoint(FORMMGR *, RS2POINT *out) {
  if (out) *out = {0, 0};
}
FM_PENDING_CXX void FMgridSetup(FORMMGR *, uint16_t) {}
