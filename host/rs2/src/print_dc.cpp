// Drawing a document for an output device: its view origin and the
// preparation of its mapped DC (rs2.h, Rs2PrepareDC).
//
// Objects draw at their form coordinates mapped to device pixels without
// any origin (Rs2FormToDevice); a printed page shows a part of the
// document whose top-left corner is the view origin. Preparing the DC
// saves its state (SaveDC) and sets its window origin to the view origin in
// device pixels, so everything the objects draw lands on the page where it
// belongs; restoring goes back to the saved level, whatever the drawing
// code left selected or clipped.
#include <rs2.h>
#include <srv.h>

#include "internal.h"

#include <windows.h>

extern "C" {

void Rs2SetViewOrigin(void *document, int32_t x, int32_t y) {
  if (RS2DOCREC *rec = Rs2DocumentRecordOf(document)) rec->viewX = x, rec->viewY = y;
}

RS2POINT Rs2GetViewOrigin(const void *document) {
  const RS2DOCREC *rec = Rs2DocumentRecordOf(document);
  return rec ? RS2POINT{rec->viewX, rec->viewY} : RS2POINT{0, 0};
}

uint16_t Rs2PrepareDC(void *document) {
  RS2DOCREC *rec = Rs2DocumentRecordOf(document);
  if (!rec || !rec->dc) return SRVERR_FAILED;
  HDC dc = reinterpret_cast<HDC>(rec->dc);
  if (rec->savedDc) return 0;
  int level = SaveDC(dc);
  if (level <= 0) return SRVERR_FAILED;
  rec->savedDc = level;
  int32_t in[2] = {rec->viewX, rec->viewY}, out[2];
  Rs2FormToDevice(document, out, in, 1);
  SetMapMode(dc, MM_TEXT);
  SetWindowOrgEx(dc, out[0], out[1], nullptr);
  SetViewportOrgEx(dc, 0, 0, nullptr);
  return 0;
}

void Rs2RestoreDC(void *document) {
  RS2DOCREC *rec = Rs2DocumentRecordOf(document);
  if (!rec || !rec->savedDc) return;
  if (rec->dc) RestoreDC(reinterpret_cast<HDC>(rec->dc), rec->savedDc);
  rec->savedDc = 0;
}

} // extern "C"
