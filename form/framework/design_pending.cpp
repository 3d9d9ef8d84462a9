// Placeholders of the design-input entries declared in fmdesign.h. Each is
// a weak definition: the design-input code defines the strong one, which
// the linker takes instead. A placeholder does nothing and answers 0 or
// null, so a document window already opens, paints its background and
// closes before design input exists.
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
// Validates the update region so the window is not asked again.
FM_PENDING_CXX void FMpaint(FORMMGR *document) {
  if (!document) return;
  HWND w = reinterpret_cast<HWND>(document->window);
  PAINTSTRUCT ps;
  if (BeginPaint(w, &ps)) EndPaint(w, &ps);
}
FM_PENDING_CXX void FMsetWaitCursor(FORMMGR *, uint16_t) {}
FM_PENDING_CXX void FMcursorPoint(FORMMGR *, RS2POINT *out) {
  if (out) *out = {0, 0};
}
FM_PENDING_CXX void FMgridSetup(FORMMGR *, uint16_t) {}
