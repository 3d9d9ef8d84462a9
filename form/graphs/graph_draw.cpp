// Drawing a Graph: frame and fill, then the chart inside the frame laid
// out and drawn by the chart engine at the document's zoom (1:1 on an
// output device), then the children. Outside design mode the rows are
// gathered first when the data changed or none are held; a failed
// gathering leaves the chart unpainted. When the caps left rows out, the
// form's status text says how many of the source's rows are shown.
//
// The highlight (the element the engine marked: its plot) is inverted
// while the graph has the focus, in twips of the document converted from
// the device rectangle of the last layout. A second inversion restores
// the picture.
#include "fmgraph.h"
#include "graph_internal.h"

#include "cvwform.h"
#include "fgcallbacks.h"
#include "fmservices.h"

#include <cvchart.h>
#include <windows.h>

namespace {

enum : uint16_t { GR_SF2_FOCUSHIGHLIGHT = 0x2000 };

bool inDesign(const FORMMGR *d) { return d && (d->docFlags & DF_DESIGNMODE); }
bool printing(const FORMMGR *d) { return d && (d->objectFlags & DOF_OUTPUTDEVICE); }

RS2RECT innerRect(GRAPHOBJ *g) {
  RS2RECT r;
  Rs2GetObjectFormRect(g, &r);
  auto inner = Rs2Slot<FO_GETINNERRECT>(Rs2Head(g)->cls, FO_getInnerRect);
  if (inner) inner(g, &r);
  return r;
}

RECT toDevice(FORMMGR *d, const RS2RECT &r) {
  int32_t in[4] = {r.left, r.top, r.right, r.bottom}, out[4];
  Rs2FormToDevice(d, out, in, 2);
  return RECT{out[0], out[1], out[2], out[3]};
}

uint32_t scaleOf(const FORMMGR *d) {
  if (printing(d)) return 0x00010001u;
  uint32_t zoom = d->zoomScale > 0 ? uint32_t(d->zoomScale) & 0xFFFF : 1024;
  return zoom << 16 | 1024;
}

bool gatherForPaint(GRAPHOBJ *g, FORMMGR *d) {
  if (inDesign(d)) return true;
  // A summary answer still to be built (the data model opened, or its data
  // changed) is built before the rows are read: the paint shows it.
  if (GRgetKind(g) != GK_TABLE && (g->graphState & GS_ANSWERPENDING) && GRrebuildAnswer(g)) return false;
  if (!(g->graphState & GS_REGATHER) && g->dataMatrix) return true;
  if (GRgather(g, d, nullptr, 1)) return false;
  char note[96];
  GRcappedNote(g, note, sizeof note);
  if (*note && !(d->docFlags & DF_REPORT)) FMCALLSTATUS(d, g, note);
  return true;
}

void drawChart(GRAPHOBJ *g, FORMMGR *d, HDC dc) {
  RECT area = toDevice(d, innerRect(g));
  uint32_t scale = scaleOf(d);
  ChartBeginDraw(reinterpret_cast<HINSTANCE>(GetModuleHandle("CVWFORM")));
  if (ChartLayout(dc, &area, g->chart, 0, 0, scale, FGGETFONT, FGGETFONTTYPE)) {
    UINT align = GetTextAlign(dc);
    ChartDraw(dc, g->chart, scale, FGGETFONT, FGGETFONTTYPE);
    SetTextAlign(dc, align);
    g->chartOrigin[0] = int16_t(area.left);
    g->chartOrigin[1] = int16_t(area.top);
    g->graphState &= uint16_t(~GS_CHARTDIRTY);
  }
  ChartEndDraw();
}

} // namespace

uint16_t GRdrawSlot(void *self, const RS2RECT *rect) {
  GRAPHOBJ *g = GRgraph(self);
  FORMMGR *d = FOdocumentOf(self);
  if (!d) return 0;
  RS2RECT outer;
  Rs2GetObjectFormRect(self, &outer);
  FOBDRAWBOX(self, &outer, g->frameColor, g->fill, g->frame);
  if (g->graphState & GS_LOADED) {
    g->graphState &= uint16_t(~GS_LOADED);
    GRdefaultTitles(g);
    GRapplyTitles(g);
  }
  HDC dc = reinterpret_cast<HDC>(FMGETDC(d));
  if (dc && gatherForPaint(g, d)) drawChart(g, d, dc);
  if (dc && (g->obj.head.stateFlags & GR_SF2_FOCUSHIGHLIGHT) && !inDesign(d) && !printing(d))
    GRinvertHighlight(g);
  FMRELEASEDC(d);
  if (g->obj.head.firstChild)
    if (auto parent = GRparent<FO_DRAW>(FO_draw)) parent(self, rect);
  return 0;
}

void GRinvertHighlight(GRAPHOBJ *g) {
  FORMMGR *d = FOdocumentOf(g);
  if (!d || !g->chart || !g->chart->highlightOn) return;
  // The engine leaves the rectangle in the device coordinates of the DC it
  // laid the chart out on, which are the document's.
  const int16_t *h = g->chart->highlight;
  int32_t in[4] = {h[0], h[1], h[2], h[3]}, out[4];
  Rs2DeviceToForm(d, out, in, 2);
  RS2RECT r{out[0], out[1], out[2], out[3]};
  FOinvertHighlight(g, &r);
}
